// The main window's ribbon: tabs of captioned groups of tool buttons, each button on
// a QAction that menus and the quick-access toolbar share; an application button
// ("File") before the tabs and the quick-access toolbar after them. Commands are
// found by their object names. A group without any shown item is hidden; changes
// made inside an update bracket are laid out once, when the outermost bracket ends.
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtGui/QIcon>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QTabWidget>

class QAction;
class QBoxLayout;
class QMenu;
class QToolBar;
class QToolButton;

namespace kx {

class TKXRibbon;

// How much room a group takes: its buttons large (icon above the text), small (icon
// beside the text, three to a column), or one drop-down button with the group's caption
// whose menu holds the whole group.
enum class TRibbonGroupSize { Large, Small, DropDown };

// One group of a tab; its items stand in a row of columns, each item in a column of
// its own unless it is put below the item before it.
class TKXRibbonGroup : public QGroupBox {
    Q_OBJECT
public:
    TKXRibbonGroup(const QString& Caption, TKXRibbon& Ribbon, QWidget* parent);
    ~TKXRibbonGroup() override;
    // The group's caption (the title is not shown while the group is collapsed: its
    // drop-down button carries the caption then).
    QString Caption() const { return FCaption; }
    // BeginsNewColumn false: below the last item, in its column.
    void AddItem(QWidget* Item, bool BeginsNewColumn = true);
    // At position Index of the row (past the end: at its end), in a column of its own.
    void InsertItem(int Index, QWidget* Item);
    // Takes Item out of the group (it stays alive, hidden and without a parent); false
    // when the group does not hold it.
    bool TakeItem(QWidget* Item);
    // Deletes every item (later, as one may be running the command of the change).
    void ClearItems();
    // Items not hidden (whether the group itself is on screen or not); all items in
    // order, column by column.
    int ShownItemCount() const;
    int EnabledShownItemCount() const;
    QList<QWidget*> Items() const;
    // A group the program hides whatever its items are (a tab's group that does not
    // apply to the project).
    void SetGroupHidden(bool Value);
    bool GroupHidden() const { return FGroupHidden; }
    TKXRibbon& Ribbon() const { return FRibbon; }
    void SetSize(TRibbonGroupSize Value);
    TRibbonGroupSize Size() const { return FSize; }
    // The drop-down button of the collapsed group and its menu.
    QToolButton* DropDownButton() const { return FDropButton; }
    QMenu* DropDownMenu() const { return FMenu; }

protected:
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    friend class TKXRibbon;
    void Adopt(QWidget* Item);
    // Lays the items out anew for the group's size.
    void Arrange();
    // Gives the items lent to the drop-down's menu back to the group.
    void EmptyMenu();
    TKXRibbon& FRibbon;
    QString FCaption;
    bool FGroupHidden = false;
    bool FArranging = false;
    TRibbonGroupSize FSize = TRibbonGroupSize::Large;
    // The items column by column, as they were added.
    QList<QList<QPointer<QWidget>>> FColumns;
    // Holds the items while the group is not collapsed.
    QWidget* FBody = nullptr;
    QBoxLayout* FRow = nullptr;
    QToolButton* FDropButton = nullptr;
    QMenu* FMenu = nullptr;
};

class TKXRibbon : public QTabWidget {
    Q_OBJECT
public:
    explicit TKXRibbon(QWidget* parent = nullptr);

    // The tab page of that caption (a sideways-scrolling area), made on first request.
    QWidget* Tab(const QString& Caption);
    TKXRibbonGroup* Group(const QString& TabCaption, const QString& GroupCaption);
    TKXRibbonGroup* FindGroup(const QString& TabCaption, const QString& GroupCaption) const;
    QList<TKXRibbonGroup*> Groups(const QString& TabCaption) const;
    // A tool button in the group on the action of that object name; the action is
    // made when there is none yet, so one command can sit in several groups.
    QToolButton* AddButton(const QString& TabCaption, const QString& GroupCaption, const QString& ObjectName,
                           const QString& Caption);
    QAction* AddAction(const QString& ObjectName, const QString& Caption);
    QAction* Action(const QString& ObjectName) const;
    QList<QAction*> Actions() const;

    void SetTabVisible(const QString& Caption, bool Visible);
    bool IsTabVisible(const QString& Caption) const;
    void ActivateTab(const QString& Caption);
    QString ActiveTabCaption() const;
    QToolButton* ApplicationButton() const { return FAppButton; }
    QToolBar* QuickAccessBar() const { return FQuickAccess; }

    // The update bracket (nests).
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const { return FUpdateDepth > 0; }
    // Shows each group that has a shown item and hides the others (run at the end of
    // every bracket and at once when an item is shown or hidden outside one). The groups
    // are fitted again where one came or went, or where Refit asks for it.
    void UpdateGroupVisibility(bool Refit = true);
    // From now on each group of the tab is shown only when at least one of its shown
    // items is enabled.
    void CollapseDisabledGroups(const QString& TabCaption);
    // How often the groups were laid out (each bracket once, whatever it changed).
    int LayoutPasses() const { return FLayoutPasses; }
    // Sizes the groups of the shown tab to the ribbon's width: from the last group
    // on, groups go small and then collapse to drop-downs until the tab fits.
    void FitGroups();
    // The width the groups of the shown tab take and the width there is for them.
    int GroupsWidth() const;
    int AvailableWidth() const;
    // Fits the groups once the events now queued are handled (the same request once).
    void PostFit();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    friend class TKXRibbonGroup;
    void ItemVisibilityChanged();
    // An item of Group was enabled or disabled: that changes no group's width, and only
    // whether Group itself is shown where its tab collapses disabled groups.
    void ItemEnabledChanged(TKXRibbonGroup* Group);
    // Shows Group where it has a shown item (an enabled one where its tab collapses
    // disabled groups) and hides it otherwise; whether it came or went.
    bool ShowGroup(TKXRibbonGroup* Group, bool Collapsing);
    int IndexOfTab(const QString& Caption) const;
    // The widget inside tab Index that holds its groups.
    QWidget* TabContent(int Index) const;
    QToolButton* FAppButton = nullptr;
    QToolBar* FQuickAccess = nullptr;
    QStringList FCollapsingTabs;
    int FUpdateDepth = 0;
    int FLayoutPasses = 0;
    bool FPending = false;
    bool FPendingRefit = false;
    bool FFitting = false;
    bool FFitPosted = false;
};

// The icon of a ribbon command of that object name ("group:" and its caption for a
// collapsed group's): the desktop theme's, else the fallback theme's, else the
// program's own drawing; a null icon where none fits.
QIcon RibbonIcon(const QString& ObjectName);

// Opens an update bracket on the ribbon for its lifetime (also when an exception passes).
class TKXRibbonUpdate {
public:
    explicit TKXRibbonUpdate(TKXRibbon& Ribbon) : FRibbon(Ribbon) { FRibbon.BeginUpdate(); }
    ~TKXRibbonUpdate() { FRibbon.EndUpdate(); }
    TKXRibbonUpdate(const TKXRibbonUpdate&) = delete;
    TKXRibbonUpdate& operator=(const TKXRibbonUpdate&) = delete;

private:
    TKXRibbon& FRibbon;
};

// The main window's quick-access toolbar, kept in the settings under "QuickAccess.ini"
// (BarItemHelpers.h); an older ini file of that name (IniFileName, "Count"/"Item0..")
// is read once when the settings hold no layout yet. Names the ribbon does not know
// are passed over.
void LoadQuickAccessBar(const QString& IniFileName, TKXRibbon& Ribbon);
bool SaveQuickAccessBar(const QString& IniFileName, const TKXRibbon& Ribbon);

}  // namespace kx
