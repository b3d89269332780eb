#include "app/ui/KXRibbon.h"

#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QResizeEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidgetAction>

#include <cstdlib>

namespace kx {

// --- groups ------------------------------------------------------------------------------

namespace {

// A button's own look (as its maker set it) and the look the group last gave it: a look
// that differs from the one given was set by the maker since.
const char* const OwnStyleProperty = "kxOwnButtonStyle";
const char* const GivenStyleProperty = "kxGivenButtonStyle";

// An item of a collapsed group in its drop-down menu, lent to the menu while the menu
// holds the action and given back to the group when the action leaves it.
class TLentItemAction : public QWidgetAction {
public:
    TLentItemAction(QWidget* Item, QWidget* Home, QObject* parent)
        : QWidgetAction(parent), FItem(Item), FHome(Home)
    {
    }
    // The group goes: the item goes with the menu.
    void Forget() { FHome = nullptr; }

protected:
    QWidget* createWidget(QWidget* parent) override
    {
        auto* holder = new QWidget(parent);
        auto* l = new QHBoxLayout(holder);
        l->setContentsMargins(6, 2, 6, 2);
        if (FItem) {
            const bool shown = !FItem->isHidden();
            FItem->setParent(holder);
            l->addWidget(FItem);
            FItem->setVisible(shown);
        }
        return holder;
    }
    void deleteWidget(QWidget* Widget) override
    {
        if (FItem && FHome && FItem->parentWidget() == Widget) {
            // Hidden by the program while it was lent, it stays hidden.
            const bool shown = !FItem->isHidden();
            FItem->setParent(FHome);
            FItem->setVisible(shown);
        }
        delete Widget;
    }

private:
    QPointer<QWidget> FItem;
    QPointer<QWidget> FHome;
};

}  // namespace

TKXRibbonGroup::TKXRibbonGroup(const QString& Caption, TKXRibbon& Ribbon, QWidget* parent)
    : QGroupBox(Caption, parent), FRibbon(Ribbon), FCaption(Caption)
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(0);
    FBody = new QWidget(this);
    FRow = new QHBoxLayout(FBody);
    FRow->setContentsMargins(0, 0, 0, 0);
    FRow->setSpacing(2);
    outer->addWidget(FBody);
    FDropButton = new QToolButton(this);
    FDropButton->setObjectName(QStringLiteral("ribbonGroupDropDown"));
    // A long caption in two lines, to keep the collapsed group narrow.
    QString twoLines = Caption;
    if (Caption.size() > 12) {
        int best = -1;
        for (int i = 0; i < Caption.size(); ++i)
            if (Caption[i] == QLatin1Char(' ') && (best < 0 || std::abs(i - Caption.size() / 2) < std::abs(best - Caption.size() / 2)))
                best = i;
        if (best > 0) twoLines[best] = QLatin1Char('\n');
    }
    FDropButton->setText(twoLines);
    FDropButton->setAccessibleName(Caption);
    FDropButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    FDropButton->setIconSize(QSize(24, 24));
    FDropButton->setAutoRaise(true);
    FDropButton->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    FDropButton->setPopupMode(QToolButton::InstantPopup);
    FMenu = new QMenu(FDropButton);
    FMenu->setObjectName(QStringLiteral("ribbonGroupDropDownMenu"));
    FDropButton->setMenu(FMenu);
    // A fit waits while the menu is open (it would take the rows away under the pointer).
    connect(FMenu, &QMenu::aboutToHide, this, [this] { FRibbon.PostFit(); });
    FDropButton->hide();
    outer->addWidget(FDropButton);
    // An empty group stays out of sight until it gets a shown item.
    setVisible(false);
}

TKXRibbonGroup::~TKXRibbonGroup()
{
    // The lent items go down with the menu.
    FArranging = true;
    for (QAction* a : FMenu->actions())
        if (auto* lent = dynamic_cast<TLentItemAction*>(a)) lent->Forget();
}

void TKXRibbonGroup::Adopt(QWidget* Item)
{
    // An item added again moves to its new place.
    for (auto& column : FColumns) column.removeAll(Item);
    FColumns.removeIf([](const QList<QPointer<QWidget>>& Column) { return Column.isEmpty(); });
    // A widget that was shown before keeps being shown in its new place.
    const bool shown = !Item->isHidden();
    FArranging = true;
    Item->setParent(FBody);
    if (shown) Item->setVisible(true);
    FArranging = false;
    Item->installEventFilter(this);
    if (auto* b = qobject_cast<QToolButton*>(Item)) {
        // Icons of commands added later: the theme's, where it has one for the command.
        if (QAction* a = b->defaultAction(); a && a->icon().isNull()) {
            const QIcon icon = RibbonIcon(a->objectName());
            if (!icon.isNull()) a->setIcon(icon);
        }
    }
}

void TKXRibbonGroup::AddItem(QWidget* Item, bool BeginsNewColumn)
{
    Adopt(Item);
    if (BeginsNewColumn || FColumns.isEmpty()) FColumns.append(QList<QPointer<QWidget>>());
    FColumns.last().append(Item);
    Arrange();
    FRibbon.ItemVisibilityChanged();
}

void TKXRibbonGroup::InsertItem(int Index, QWidget* Item)
{
    Adopt(Item);
    FColumns.insert(Index < 0 || Index > FColumns.size() ? FColumns.size() : Index, QList<QPointer<QWidget>>{Item});
    Arrange();
    FRibbon.ItemVisibilityChanged();
}

bool TKXRibbonGroup::TakeItem(QWidget* Item)
{
    bool found = false;
    for (auto& column : FColumns) found = column.removeAll(Item) > 0 || found;
    if (!found) return false;
    EmptyMenu();
    FArranging = true;
    Item->removeEventFilter(this);
    Item->hide();
    Item->setParent(nullptr);
    FArranging = false;
    Arrange();
    FRibbon.ItemVisibilityChanged();
    return true;
}

void TKXRibbonGroup::ClearItems()
{
    EmptyMenu();
    FArranging = true;
    for (QWidget* w : Items()) {
        w->removeEventFilter(this);
        w->hide();
        w->deleteLater();
    }
    FArranging = false;
    FColumns.clear();
    Arrange();
    FRibbon.ItemVisibilityChanged();
}

QList<QWidget*> TKXRibbonGroup::Items() const
{
    QList<QWidget*> items;
    for (const auto& column : FColumns)
        for (const QPointer<QWidget>& w : column)
            if (w) items << w;
    return items;
}

void TKXRibbonGroup::SetGroupHidden(bool Value)
{
    if (FGroupHidden == Value) return;
    FGroupHidden = Value;
    FRibbon.ItemVisibilityChanged();
}

int TKXRibbonGroup::ShownItemCount() const
{
    int n = 0;
    for (QWidget* w : Items())
        if (!w->isHidden()) ++n;
    return n;
}

int TKXRibbonGroup::EnabledShownItemCount() const
{
    int n = 0;
    for (QWidget* w : Items())
        if (!w->isHidden() && w->isEnabledTo(const_cast<TKXRibbonGroup*>(this))) ++n;
    return n;
}

void TKXRibbonGroup::SetSize(TRibbonGroupSize Value)
{
    if (FSize == Value) return;
    FSize = Value;
    Arrange();
}

void TKXRibbonGroup::EmptyMenu()
{
    // Removing a lent item's action gives the item back.
    for (QAction* a : FMenu->actions()) {
        FMenu->removeAction(a);
        if (a->parent() == this) delete a;
    }
}

void TKXRibbonGroup::Arrange()
{
    const bool wasArranging = FArranging;
    FArranging = true;
    EmptyMenu();
    while (QLayoutItem* it = FRow->takeAt(0)) delete it;
    const bool collapsed = FSize == TRibbonGroupSize::DropDown;
    auto isButton = [](QWidget* W) { return qobject_cast<QToolButton*>(W) != nullptr; };
    // The buttons' look for the size.
    for (QWidget* w : Items())
        if (auto* b = qobject_cast<QToolButton*>(w)) {
            const QVariant given = b->property(GivenStyleProperty);
            if (!given.isValid() || given.toInt() != int(b->toolButtonStyle()))
                b->setProperty(OwnStyleProperty, int(b->toolButtonStyle()));
            const auto own = Qt::ToolButtonStyle(b->property(OwnStyleProperty).toInt());
            const bool large = FSize == TRibbonGroupSize::Large && own == Qt::ToolButtonTextUnderIcon;
            b->setToolButtonStyle(large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
            b->setProperty(GivenStyleProperty, int(b->toolButtonStyle()));
            b->setAutoRaise(true);
            b->setIconSize(large ? QSize(32, 32) : QSize(16, 16));
            b->setSizePolicy(QSizePolicy::Preferred, large ? QSizePolicy::Expanding : QSizePolicy::Fixed);
        }
    if (!collapsed) {
        QVBoxLayout* stack = nullptr;
        int stacked = 0;
        for (const auto& column : FColumns) {
            QList<QWidget*> items;
            for (const QPointer<QWidget>& w : column)
                if (w) items << w;
            if (items.isEmpty()) continue;
            // Small: single buttons stand three to a column.
            const bool joins = FSize == TRibbonGroupSize::Small && items.size() == 1 && isButton(items.front());
            if (!joins || !stack || stacked == 3) {
                if (stack) stack->addStretch(1);
                stack = new QVBoxLayout();
                stack->setSpacing(1);
                FRow->addLayout(stack);
                stacked = 0;
            }
            for (QWidget* w : items) stack->addWidget(w);
            stacked = joins ? stacked + 1 : 3;
        }
        if (stack) stack->addStretch(1);
    } else {
        // The commands as menu rows on their own actions (hidden commands hide their rows);
        // edit fields and other items are lent to the menu.
        bool first = true;
        QIcon groupIcon = RibbonIcon(QStringLiteral("group:") + FCaption);
        for (const auto& column : FColumns) {
            if (!first) FMenu->addSeparator()->setParent(this);
            first = false;
            for (const QPointer<QWidget>& w : column) {
                if (!w || w->isHidden()) continue;
                auto* b = qobject_cast<QToolButton*>(w.data());
                QAction* a = b ? b->defaultAction() : nullptr;
                if (a && b->menu() && !a->menu()) {
                    // A button with a menu of its own: the menu as a submenu.
                    auto* sub = new QAction(a->icon(), a->text(), this);
                    sub->setMenu(b->menu());
                    FMenu->addAction(sub);
                } else if (a) {
                    // An on/off command shows a tick in the menu: the style would draw its
                    // icon in the tick's place, sunk when on, which reads as no mark.
                    if (a->isCheckable()) a->setIconVisibleInMenu(false);
                    FMenu->addAction(a);
                } else {
                    FMenu->addAction(new TLentItemAction(w, FBody, this));
                }
                if (a && groupIcon.isNull()) groupIcon = a->icon();
            }
        }
        FDropButton->setIcon(groupIcon.isNull() ? RibbonIcon(QStringLiteral("ribbonGroupDropDown")) : groupIcon);
    }
    FBody->setVisible(!collapsed);
    FDropButton->setVisible(collapsed);
    setTitle(collapsed ? QString() : FCaption);
    // The sizes asked for next (fitting the tab) are those of the new arrangement.
    FRow->invalidate();
    FBody->updateGeometry();
    updateGeometry();
    FArranging = wasArranging;
}

bool TKXRibbonGroup::eventFilter(QObject* Watched, QEvent* e)
{
    if (!FArranging &&
        (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent || e->type() == QEvent::EnabledChange)) {
        // A collapsed group's menu lists the shown items only.
        if (e->type() == QEvent::EnabledChange) {
            FRibbon.ItemEnabledChanged(this);
        } else {
            if (FSize == TRibbonGroupSize::DropDown) FRibbon.PostFit();
            FRibbon.ItemVisibilityChanged();
        }
    }
    return QGroupBox::eventFilter(Watched, e);
}

// --- the ribbon --------------------------------------------------------------------------

TKXRibbon::TKXRibbon(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("ribbonMain"));
    setDocumentMode(true);
    FAppButton = new QToolButton(this);
    FAppButton->setObjectName(QStringLiteral("ribbonApplicationButton"));
    FAppButton->setText(QStringLiteral("File"));
    setCornerWidget(FAppButton, Qt::TopLeftCorner);
    FQuickAccess = new QToolBar(this);
    FQuickAccess->setObjectName(QStringLiteral("QuickAccessBar"));
    FQuickAccess->setIconSize(QSize(16, 16));
    FQuickAccess->setToolButtonStyle(Qt::ToolButtonTextOnly);
    setCornerWidget(FQuickAccess, Qt::TopRightCorner);
    setMaximumHeight(120);
    // A tab with many buttons is cut at the window's edge instead of widening the window.
    setMinimumWidth(200);
    connect(this, &QTabWidget::currentChanged, this, [this] { PostFit(); });
}

int TKXRibbon::IndexOfTab(const QString& Caption) const
{
    for (int i = 0; i < count(); ++i)
        if (tabText(i) == Caption) return i;
    return -1;
}

QWidget* TKXRibbon::Tab(const QString& Caption)
{
    const int i = IndexOfTab(Caption);
    if (i >= 0) return widget(i);
    // The groups shrink to the width there is (FitGroups); the page never scrolls.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    row->addStretch(1);
    scroll->setWidget(page);
    addTab(scroll, Caption);
    return scroll;
}

QWidget* TKXRibbon::TabContent(int Index) const
{
    auto* scroll = qobject_cast<QScrollArea*>(widget(Index));
    return scroll ? scroll->widget() : widget(Index);
}

TKXRibbonGroup* TKXRibbon::FindGroup(const QString& TabCaption, const QString& GroupCaption) const
{
    for (TKXRibbonGroup* g : Groups(TabCaption))
        if (g->Caption() == GroupCaption) return g;
    return nullptr;
}

QList<TKXRibbonGroup*> TKXRibbon::Groups(const QString& TabCaption) const
{
    const int i = IndexOfTab(TabCaption);
    if (i < 0) return {};
    return TabContent(i)->findChildren<TKXRibbonGroup*>(QString(), Qt::FindDirectChildrenOnly);
}

TKXRibbonGroup* TKXRibbon::Group(const QString& TabCaption, const QString& GroupCaption)
{
    if (TKXRibbonGroup* g = FindGroup(TabCaption, GroupCaption)) return g;
    QWidget* page = TabContent(indexOf(Tab(TabCaption)));
    auto* g = new TKXRibbonGroup(GroupCaption, *this, page);
    auto* row = static_cast<QHBoxLayout*>(page->layout());
    row->insertWidget(row->count() - 1, g);  // before the stretch
    return g;
}

QAction* TKXRibbon::AddAction(const QString& ObjectName, const QString& Caption)
{
    if (QAction* a = Action(ObjectName)) return a;
    auto* a = new QAction(Caption, this);
    a->setObjectName(ObjectName);
    return a;
}

QAction* TKXRibbon::Action(const QString& ObjectName) const
{
    if (ObjectName.isEmpty()) return nullptr;
    return findChild<QAction*>(ObjectName, Qt::FindDirectChildrenOnly);
}

QList<QAction*> TKXRibbon::Actions() const { return findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly); }

QToolButton* TKXRibbon::AddButton(const QString& TabCaption, const QString& GroupCaption, const QString& ObjectName,
                                  const QString& Caption)
{
    TKXRibbonGroup* g = Group(TabCaption, GroupCaption);
    QAction* a = AddAction(ObjectName, Caption);
    auto* b = new QToolButton(g);
    // The first button of a command carries its name; further ones are copies of it.
    if (!findChild<QToolButton*>(ObjectName)) b->setObjectName(ObjectName);
    b->setDefaultAction(a);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setVisible(a->isVisible());
    // Hiding the command hides every button of it.
    connect(a, &QAction::changed, b, [a, b] {
        if (b->isHidden() == a->isVisible()) b->setVisible(a->isVisible());
    });
    g->AddItem(b);
    return b;
}

void TKXRibbon::SetTabVisible(const QString& Caption, bool Visible)
{
    const int i = IndexOfTab(Caption);
    if (i >= 0) setTabVisible(i, Visible);
}

bool TKXRibbon::IsTabVisible(const QString& Caption) const
{
    const int i = IndexOfTab(Caption);
    return i >= 0 && isTabVisible(i);
}

void TKXRibbon::ActivateTab(const QString& Caption)
{
    const int i = IndexOfTab(Caption);
    if (i >= 0) setCurrentIndex(i);
}

QString TKXRibbon::ActiveTabCaption() const { return currentIndex() >= 0 ? tabText(currentIndex()) : QString(); }

void TKXRibbon::BeginUpdate()
{
    if (FUpdateDepth++ == 0) setUpdatesEnabled(false);
}

void TKXRibbon::EndUpdate()
{
    if (FUpdateDepth == 0) return;
    if (--FUpdateDepth > 0) return;
    if (FPending) UpdateGroupVisibility(FPendingRefit);
    setUpdatesEnabled(true);
}

void TKXRibbon::ItemVisibilityChanged()
{
    if (FUpdateDepth > 0) {
        FPending = true;
        FPendingRefit = true;
    } else
        UpdateGroupVisibility();
}

void TKXRibbon::ItemEnabledChanged(TKXRibbonGroup* Group)
{
    // Freezing the main window disables every item one by one: each looks at its own
    // group only.
    if (FUpdateDepth > 0) {
        FPending = true;
        return;
    }
    if (FCollapsingTabs.isEmpty()) return;
    for (int i = 0; i < count(); ++i) {
        if (Group->parentWidget() != TabContent(i)) continue;
        if (!FCollapsingTabs.contains(tabText(i))) return;
        if (ShowGroup(Group, true)) PostFit();
        return;
    }
}

bool TKXRibbon::ShowGroup(TKXRibbonGroup* Group, bool Collapsing)
{
    const bool shown =
        !Group->GroupHidden() && (Collapsing ? Group->EnabledShownItemCount() : Group->ShownItemCount()) > 0;
    const bool cameOrWent = Group->isHidden() == shown;
    Group->setVisible(shown);
    return cameOrWent;
}

void TKXRibbon::UpdateGroupVisibility(bool Refit)
{
    FPending = false;
    FPendingRefit = false;
    ++FLayoutPasses;
    bool cameOrWent = false;
    for (int i = 0; i < count(); ++i) {
        const bool collapse = FCollapsingTabs.contains(tabText(i));
        for (TKXRibbonGroup* g : TabContent(i)->findChildren<TKXRibbonGroup*>(QString(), Qt::FindDirectChildrenOnly))
            cameOrWent = ShowGroup(g, collapse) || cameOrWent;
    }
    // Groups that came or went change what fits; items enabled or disabled (the controls
    // frozen while a calculation runs) change nothing else the fit reads.
    if (Refit || cameOrWent) PostFit();
}

void TKXRibbon::CollapseDisabledGroups(const QString& TabCaption)
{
    if (!FCollapsingTabs.contains(TabCaption)) FCollapsingTabs << TabCaption;
    ItemVisibilityChanged();
}

void TKXRibbon::resizeEvent(QResizeEvent* e)
{
    QTabWidget::resizeEvent(e);
    if (e->size().width() != e->oldSize().width()) PostFit();
}

void TKXRibbon::PostFit()
{
    if (FFitPosted) return;
    FFitPosted = true;
    QTimer::singleShot(0, this, [this] {
        FFitPosted = false;
        FitGroups();
    });
}

int TKXRibbon::AvailableWidth() const
{
    const int i = currentIndex();
    if (i < 0) return width();
    QWidget* page = TabContent(i);
    const QMargins m = page->layout()->contentsMargins();
    auto* scroll = qobject_cast<QScrollArea*>(widget(i));
    // Before the first showing the page has no size of its own yet.
    const int outer = scroll && scroll->viewport()->width() > 100 ? scroll->viewport()->width() : width() - 4;
    return outer - m.left() - m.right();
}

int TKXRibbon::GroupsWidth() const
{
    const int i = currentIndex();
    if (i < 0) return 0;
    QWidget* page = TabContent(i);
    const int spacing = page->layout()->spacing();
    int w = 0, n = 0;
    for (TKXRibbonGroup* g : page->findChildren<TKXRibbonGroup*>(QString(), Qt::FindDirectChildrenOnly))
        if (!g->isHidden()) {
            w += g->sizeHint().width();
            ++n;
        }
    return w + std::max(0, n - 1) * spacing;
}

void TKXRibbon::FitGroups()
{
    const int i = currentIndex();
    // A ribbon not on screen has no width of its own to fit.
    if (i < 0 || FFitting || !isVisible()) return;
    FFitting = true;
    QWidget* page = TabContent(i);
    const QList<TKXRibbonGroup*> groups = page->findChildren<TKXRibbonGroup*>(QString(), Qt::FindDirectChildrenOnly);
    for (TKXRibbonGroup* g : groups)
        if (g->DropDownMenu()->isVisible()) {
            FFitting = false;
            return;
        }
    QList<TKXRibbonGroup*> shown;
    for (TKXRibbonGroup* g : groups) {
        // Laid out anew also when the size stays (a collapsed group's menu follows its items).
        g->FSize = TRibbonGroupSize::Large;
        g->Arrange();
        if (!g->isHidden()) shown << g;
    }
    // The groups in the page's order, the last first.
    auto* row = static_cast<QBoxLayout*>(page->layout());
    std::sort(shown.begin(), shown.end(),
              [row](TKXRibbonGroup* a, TKXRibbonGroup* b) { return row->indexOf(a) > row->indexOf(b); });
    const int room = AvailableWidth();
    for (TRibbonGroupSize size : {TRibbonGroupSize::Small, TRibbonGroupSize::DropDown})
        for (TKXRibbonGroup* g : shown) {
            if (GroupsWidth() <= room) break;
            g->SetSize(size);
        }
    // What room is left goes back to the first groups, as far as it reaches: first each
    // collapsed group its small buttons, then each group its large ones (a wide group
    // that had to collapse may leave room for those before it).
    for (auto [from, to] : {std::pair{TRibbonGroupSize::DropDown, TRibbonGroupSize::Small},
                            std::pair{TRibbonGroupSize::Small, TRibbonGroupSize::Large}})
        for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
            TKXRibbonGroup* g = *it;
            if (g->Size() != from) continue;
            g->SetSize(to);
            if (GroupsWidth() > room) g->SetSize(from);
        }
    page->layout()->activate();
    FFitting = false;
}

}  // namespace kx
