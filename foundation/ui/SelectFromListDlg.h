// A small modal dialog that asks the user to pick (or type) one text.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace kx {

// The chosen or typed text; empty when the user cancels.
// Preselected: the entry shown first when Items holds it (else the first entry).
QString SelectFromListDialog(const QString& Prompt, const QStringList& Items, const QString& Hint = QString(),
                             const QString& Preselected = QString());

}  // namespace kx
