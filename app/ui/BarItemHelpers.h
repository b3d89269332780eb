// Helpers over the ribbon's bar items: combo-box edit items by index, a bar button set
// up in one call, and the quick-access toolbar's layout kept in the settings (one line
// per link: the item's name, "," and -1 for a visible or 0 for a hidden link).
#pragma once

#include "app/ui/RibbonTabBase.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>

class QAction;
class QToolBar;
class QToolButton;

namespace kx {

class TKXRibbon;

// --- combo-box edit items ------------------------------------------------------------------
// The index of the value in the own list (in the shared list while the own one is empty);
// -1 when the value is empty or not found.
int BarComboItemIndex(const TKXBarEditItem& Item);
int BarComboIndexOf(const TKXBarEditItem& Item, const QString& Text);
// Empty for an index outside the list.
QString BarComboItemText(const TKXBarEditItem& Item, int Index);
// Sets the value to the entry's text (an index outside the list empties it).
void SetBarComboItemIndex(TKXBarEditItem& Item, int Index);
bool BarComboHasValidValue(const TKXBarEditItem& Item);
void BarComboAddItem(TKXBarEditItem& Item, const QString& Text);
void BarComboAddItems(TKXBarEditItem& Item, const QStringList& Texts);

// --- a bar button in one call ----------------------------------------------------------------
// The style when given (else the ribbon's button style), the caption when not empty, the
// click handler when given and the tag (the action's data) when not -1.
void SetupBarButton(QToolButton& Item, const QString& Caption, const std::function<void()>& ClickHandler,
                    int Tag = -1, Qt::ToolButtonStyle Style = Qt::ToolButtonTextUnderIcon);

// --- the quick-access toolbar -------------------------------------------------------------------
// One stored line: a component name and whether its link is visible.
struct TQuickAccessItem {
    QString name;
    bool isVisible = true;
    // False for a line without a second field or one that is no Boolean text.
    static bool create(const QString& Line, TQuickAccessItem& Item);
};

// The command a link of the toolbar stands for (a hidden link is a stand-in of its own).
QAction* QuickAccessLinkItem(QAction* Link);
bool QuickAccessLinkVisible(const QAction* Link);
void SetQuickAccessLinkVisible(QToolBar& Toolbar, QAction* Link, bool Visible);

// Stores the toolbar's links in order under Name (settings string list below the product).
void SaveQuickAccessToolbar(const QString& Name, const QToolBar& Toolbar);
// Applies a stored list: the visibility of the links of each line's name; when no link
// has that name, a link for each command of that name in the bar manager is appended.
void LoadQuickAccessToolbar(const QString& Name, QToolBar& Toolbar, const TKXRibbon& BarManager);
// The stored list under Name; when there is none, the names of an older ini file
// ("[QuickAccess]" with "Count" and "Item0".."), which are then stored under Name.
QStringList QuickAccessLines(const QString& Name, const QString& OldIniFile);

}  // namespace kx
