/*
 * Swaps the cursor of a control, or of the screen when none is given, for a busy one and puts it
 * back when the object dies. The screen cursor goes through the installed hooks, or through a
 * value in memory where a hook is empty.
 */
#include "foundation/QELHourGlass.h"

#include "foundation/QELUtils.h"
#include "foundation/SharedTimer.h"

namespace kx {

namespace {

TScreenCursorHooks& hooks()
{
    static TScreenCursorHooks h;
    return h;
}
TCursor& headlessCursor()
{
    static TCursor c = crDefault;
    return c;
}

}  // namespace

void SetScreenCursorHooks(TScreenCursorHooks h)
{
    hooks() = std::move(h);
}

const TScreenCursorHooks& ScreenCursorHooks() { return hooks(); }

TCursor ScreenCursor()
{
    return hooks().Get ? hooks().Get() : headlessCursor();
}

void SetScreenCursor(TCursor Cursor)
{
    if (hooks().Set)
        hooks().Set(Cursor);
    else
        headlessCursor() = Cursor;
}

THourGlass::THourGlass(ICursorControl* AControl, TCursor AtmpCursor)
{
    if (!IsMainThread())
        return;
    FActive = true;
    Control = AControl;
    tmpCursor = AtmpCursor;
    OldCursor = Control ? Control->Cursor() : ScreenCursor();
    if (Control)
        Control->SetCursor(tmpCursor);
    else
        SetScreenCursor(tmpCursor);
}

THourGlass::~THourGlass()
{
    if (!FActive || !IsMainThread())
        return;
    if (Control) {
        // Had other code set crArrow meanwhile, the two cursors would differ and crArrow would
        // stay.
        if (Control->Cursor() == tmpCursor)
            Control->SetCursor(OldCursor);
    } else if (ScreenCursor() == tmpCursor) {
        SetScreenCursor(OldCursor);
    }
}

void THourGlass::CreateAutoDestroy(ICursorControl* Control, TCursor tmpCursor)
{
    if (!IsMainThread())
        return;
    auto* glass = new THourGlass(Control, tmpCursor);
    // Freed with the action, whether it ran or was dropped at shutdown.
    TDelayedAction* action = TDelayedAction::Create(2, [](void*) {}, nullptr);
    // The glass keeps a raw pointer to Control, so the control must still exist when the action is
    // destroyed.
    action->onDestroy = [glass](TDelayedAction*) { delete glass; };
}

}  // namespace kx
