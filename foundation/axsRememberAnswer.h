// Remembered answers of "Do not show again", kept in settings section
// "AutoReplies" as one Boolean per answer id.
#pragma once

#include "foundation/QELDialogs.h"

#include <QtCore/QString>

namespace kx {

// mrYes when Ident is not empty and "AutoReplies"\Ident is true, else 0.
TModalResult GetAutoReply(const QString& Ident);
// Stores the answer for Ident (the message form stores true for a Yes given
// with "Do not show again").
void SetAutoReply(const QString& Ident, bool Value);

// Start-up of the unit: installs GetAutoReply as the facade's OnGetAutoReply.
void RegisterRememberAnswer();
void UnregisterRememberAnswer();

}  // namespace kx
