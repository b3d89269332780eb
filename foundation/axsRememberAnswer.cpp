/*
 * Keeps one Boolean per answer id in the settings and hands the facade a function that turns it
 * into a reply.
 */
#include "foundation/axsRememberAnswer.h"

#include "foundation/QELVerRegDm.h"
#include "foundation/axsDialogs.h"

namespace kx {

namespace {
const QString kAutoRepliesSection = QStringLiteral("AutoReplies");
}

TModalResult GetAutoReply(const QString& Ident)
{
    if (Ident.isEmpty())
        return mrNone;
    TQELVerReg* reg = QELVerRegOrNil();
    if (!reg)
        return mrNone;
    // A stored false gives mrNone like a missing settings object, so the question is asked; only a
    // Yes is remembered.
    return reg->AXReadBoolean(kAutoRepliesSection, Ident, false, false) ? mrYes : mrNone;
}

void SetAutoReply(const QString& Ident, bool Value)
{
    if (Ident.isEmpty())
        return;
    QELVerReg()->AXWriteBoolean(kAutoRepliesSection, Ident, Value);
}

void RegisterRememberAnswer()
{
    OnGetAutoReply = &GetAutoReply;
}

void UnregisterRememberAnswer()
{
    OnGetAutoReply = nullptr;
}

}  // namespace kx
