/*
 * Writes a window's placement to the settings and puts it back. Save stores the normal rectangle,
 * the show command, the screen scaling and a save counter; Restore reads them, checks them and
 * applies geometry first and window state last. Rectangles are stored as left, top, right, bottom
 * relative to the primary work area, so both directions shift by its top left corner. The free
 * functions wrap a short-lived TQELFormState around one call.
 */
#include "foundation/ui/QELFormState.h"

#include "foundation/QELVerRegDm.h"
#include "foundation/ui/QELUiUtils.h"
#include "platform/rtl/NumFormat.h"

#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QWidget>

namespace kx {

namespace {

// Show commands of the stored state.
constexpr int32_t kShowNormal = 1;
constexpr int32_t kShowMinimized = 2;
constexpr int32_t kShowMaximized = 3;
constexpr int32_t kShowMinNoActive = 6;
constexpr int32_t kFlagSetMinPosition = 1;

bool parseInt(const QString& s, int& out)
{
    // The out value is written only on success, so a caller's preset survives text that is not a
    // number.
    int32_t v = 0;
    if (!TryStrToInt(s, v))
        return false;
    out = v;
    return true;
}

// A window the user can resize (a fixed-size dialog keeps its size).
bool sizeable(const QWidget* w)
{
    // A fixed size in Qt is a minimum size equal to the maximum size.
    return w->minimumSize() != w->maximumSize();
}

}  // namespace

void TQELFormState::Restore(const QString& Section)
{
    // A form embedded in another widget is no window of its own: its position belongs to its
    // container, so it is neither restored nor saved.
    if (!FFrm || FClass.isEmpty() || !FFrm->isWindow())
        return;
    const QString key = Key(Section);
    // The current scaling is also the default of the read below, so a state without the entry
    // passes the check.
    const int32_t ppi = FFrm->logicalDpiY();
    // A state saved at another scaling would put the window at a wrong size.
    if (QELVerReg()->AXReadInteger(key, QStringLiteral("PixelsPerInch"), ppi, false) != ppi)
        return;
    QELVerReg()->AXReadInteger(key, QStringLiteral("Flags"), 0, false);  // no counterpart in the window system
    const QString normalPos = QELVerReg()->AXReadString(key, QStringLiteral("NormalPos"), QString(), false);
    if (normalPos.isEmpty())
        return;
    const QStringList parts = normalPos.split(QLatin1Char(','));
    if (parts.size() != 4)
        return;
    // Stored in work-area coordinates of the primary monitor.
    const QRect work = PrimaryWorkArea();
    // The present placement in stored coordinates, used edge by edge as fallback. With a work area
    // starting at y 40, a window at y 100 has top 60.
    const QRect current = FFrm->geometry().translated(-work.topLeft());
    int left = current.left();
    int top = current.top();
    // Right and bottom are left plus width and top plus height, as Save writes them;
    // QRect::right() would be one pixel less.
    int right = current.left() + current.width();
    int bottom = current.top() + current.height();
    if (!parseInt(parts[0], left))
        left = current.left();
    if (!parseInt(parts[1], top))
        top = current.top();
    if (!parseInt(parts[2], right))
        right = current.left() + current.width();
    if (!parseInt(parts[3], bottom))
        bottom = current.top() + current.height();
    // Only the position is taken over here: the stored right and bottom give way to the current
    // size.
    if (!sizeable(FFrm)) {
        right = left + current.width();
        bottom = top + current.height();
    }
    // A rectangle without positive width is ignored, but the show command below still applies.
    // With the work area at (0, 40), "100,60,500,360" becomes position (100, 100) and size 400 x
    // 300.
    if (left < right) {
        FFrm->setGeometry(QRect(left + work.left(), top + work.top(), right - left, bottom - top));
        const QRect desktop = DesktopRect();
        const QRect placed(left + work.left(), top + work.top(), right - left, bottom - top);
        // One edge outside the desktop is enough to centre the window in the primary work area.
        if (placed.left() + placed.width() > desktop.left() + desktop.width() || placed.left() < desktop.left() ||
            placed.top() < desktop.top() || placed.top() + placed.height() > desktop.top() + desktop.height()) {
            // Read back from the window, because its minimum and maximum size may have changed the
            // requested size.
            const int w = FFrm->width();
            const int h = FFrm->height();
            FFrm->move(work.left() + work.width() / 2 - w / 2, work.top() + work.height() / 2 - h / 2);
        }
    }
    const int32_t show = QELVerReg()->AXReadInteger(key, QStringLiteral("ShowCmd"), kShowNormal, false);
    // Only these two bits are replaced; other state bits stay. A missing or unknown show command
    // leaves both cleared, which means normal.
    Qt::WindowStates state = FFrm->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (show == kShowMinimized || show == kShowMinNoActive)
        state |= Qt::WindowMinimized;
    else if (show == kShowMaximized)
        state |= Qt::WindowMaximized;
    // Set after the geometry, so that a maximized window has the restored rectangle to return to.
    FFrm->setWindowState(state);
}

void TQELFormState::Save(const QString& Section)
{
    if (!FFrm || !FFrm->isWindow())
        return;
    const QString key = Key(Section);
    const Qt::WindowStates state = FFrm->windowState();
    int32_t flags = 0;
    int32_t show = kShowNormal;
    if (state & Qt::WindowMinimized) {
        show = kShowMinimized;
        if (qobject_cast<QMdiSubWindow*>(FFrm->parentWidget()))
            flags |= kFlagSetMinPosition;
    } else if (state & Qt::WindowMaximized) {
        show = kShowMaximized;
    }
    // A full-screen window counts as not normal too: its normalGeometry is stored, while the show
    // command stays kShowNormal.
    const bool normal = !(state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    const QRect r = (normal ? FFrm->geometry() : FFrm->normalGeometry()).translated(-PrimaryWorkArea().topLeft());
    QELVerReg()->AXWriteInteger(key, QStringLiteral("Flags"), flags);
    QELVerReg()->AXWriteString(key, QStringLiteral("NormalPos"),
                   QStringLiteral("%1,%2,%3,%4")
                       .arg(r.left())
                       .arg(r.top())
                       .arg(r.left() + r.width())
                       .arg(r.top() + r.height()));
    QELVerReg()->AXWriteInteger(key, QStringLiteral("ShowCmd"), show);
    QELVerReg()->AXWriteInteger(key, QStringLiteral("PixelsPerInch"), FFrm->logicalDpiY());
    // The counter grows with each Save, not with Restore: a missing entry reads 0, so the first
    // Save writes 1.
    QELVerReg()->AXWriteInteger(key, QStringLiteral("ViewCount"), ViewCount(Section) + 1);
}

int32_t TQELFormState::ViewCount(const QString& Section) const
{
    return QELVerReg()->AXReadInteger(Key(Section), QStringLiteral("ViewCount"), 0, false);
}

void RestoreFormState(const QString& Name, QWidget* Control, const QString& Section)
{
    TQELFormState(Name, Control).Restore(Section);
}

void SaveFormState(const QString& Name, QWidget* Form, const QString& Section)
{
    TQELFormState(Name, Form).Save(Section);
}

}  // namespace kx
