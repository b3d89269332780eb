/*
 * Turns the entry list for the two callbacks into menu items, each action handing its tag to the
 * unit or the rejection callback when clicked.
 */
#include "editors/ui/ECUMenu.h"

#include "editors/ECUCallbackMethods.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace kx {

void BuildAddUnitMenu(QMenu* Menu, const std::function<void(int32_t)>& UnitClick,
                      const std::function<void(int32_t)>& RejectionClick, bool ShowCaptions)
{
    if (!Menu) return;
    for (const TAddUnitMenuEntry& e : AddUnitMenuEntries(bool(UnitClick), bool(RejectionClick))) {
        if (e.Kind == TAddUnitMenuEntry::Separator) {
            QAction* s = ShowCaptions ? Menu->addSection(e.Caption) : Menu->addSeparator();
            s->setData(e.Group);
            continue;
        }
        QAction* a = Menu->addAction(e.Caption);
        a->setData(e.Tag);
        const std::function<void(int32_t)> click = e.Kind == TAddUnitMenuEntry::Unit ? UnitClick : RejectionClick;
        const int32_t tag = e.Tag;
        // The lambda holds its own copies of callback and tag, so it stays valid after this
        // function returns; with Menu as context, the connection ends when the menu is destroyed.
        QObject::connect(a, &QAction::triggered, Menu, [click, tag] { click(tag); });
    }
}

}  // namespace kx
