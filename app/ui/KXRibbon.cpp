#include "app/ui/KXRibbon.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

namespace kx {

// --- groups ------------------------------------------------------------------------------

TKXRibbonGroup::TKXRibbonGroup(const QString& Caption, TKXRibbon& Ribbon, QWidget* parent)
    : QGroupBox(Caption, parent), FRibbon(Ribbon)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    // An empty group stays out of sight until it gets a shown item.
    setVisible(false);
}

namespace {

// Items stacked in one column of a group.
class TKXRibbonColumn : public QWidget {
public:
    explicit TKXRibbonColumn(QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
    }
    QList<QWidget*> Items() const
    {
        QList<QWidget*> items;
        for (int i = 0; i < layout()->count(); ++i)
            if (QWidget* w = layout()->itemAt(i)->widget()) items << w;
        return items;
    }
    // Shown while one of its items is.
    void Follow()
    {
        bool any = false;
        for (QWidget* w : Items()) any = any || !w->isHidden();
        if (isHidden() == any) setVisible(any);
    }
};

}  // namespace

void TKXRibbonGroup::AddItem(QWidget* Item, bool BeginsNewColumn)
{
    auto* row = static_cast<QBoxLayout*>(layout());
    QWidget* last = row->count() > 0 ? row->itemAt(row->count() - 1)->widget() : nullptr;
    if (BeginsNewColumn || !last) {
        InsertItem(-1, Item);
        return;
    }
    auto* column = dynamic_cast<TKXRibbonColumn*>(last);
    if (!column) {
        const bool shown = !last->isHidden();
        column = new TKXRibbonColumn(this);
        // The layout hands back the replaced item: it is ours to free.
        delete row->replaceWidget(last, column);
        last->setParent(column);
        column->layout()->addWidget(last);
        last->setVisible(shown);
    }
    Item->setParent(column);
    Item->installEventFilter(this);
    column->layout()->addWidget(Item);
    column->Follow();
    FRibbon.ItemVisibilityChanged();
}

void TKXRibbonGroup::InsertItem(int Index, QWidget* Item)
{
    Item->setParent(this);
    Item->installEventFilter(this);
    auto* row = static_cast<QBoxLayout*>(layout());
    row->insertWidget(Index < 0 || Index > row->count() ? row->count() : Index, Item);
    FRibbon.ItemVisibilityChanged();
}

QList<QWidget*> TKXRibbonGroup::Items() const
{
    QList<QWidget*> items;
    for (int i = 0; i < layout()->count(); ++i) {
        QWidget* w = layout()->itemAt(i)->widget();
        if (auto* column = dynamic_cast<TKXRibbonColumn*>(w)) items << column->Items();
        else if (w) items << w;
    }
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

bool TKXRibbonGroup::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent || e->type() == QEvent::EnabledChange) {
        if (auto* w = qobject_cast<QWidget*>(Watched))
            if (auto* column = dynamic_cast<TKXRibbonColumn*>(w->parentWidget())) column->Follow();
        FRibbon.ItemVisibilityChanged();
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
    // A tab wider than the window scrolls sideways; its buttons keep their size.
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
        if (g->title() == GroupCaption) return g;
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
    if (FPending) UpdateGroupVisibility();
    setUpdatesEnabled(true);
}

void TKXRibbon::ItemVisibilityChanged()
{
    if (FUpdateDepth > 0) FPending = true;
    else UpdateGroupVisibility();
}

void TKXRibbon::UpdateGroupVisibility()
{
    FPending = false;
    ++FLayoutPasses;
    for (int i = 0; i < count(); ++i) {
        const bool collapse = FCollapsingTabs.contains(tabText(i));
        for (TKXRibbonGroup* g : TabContent(i)->findChildren<TKXRibbonGroup*>(QString(), Qt::FindDirectChildrenOnly))
            g->setVisible(!g->GroupHidden() && (collapse ? g->EnabledShownItemCount() : g->ShownItemCount()) > 0);
    }
}

void TKXRibbon::CollapseDisabledGroups(const QString& TabCaption)
{
    if (!FCollapsingTabs.contains(TabCaption)) FCollapsingTabs << TabCaption;
    ItemVisibilityChanged();
}

}  // namespace kx
