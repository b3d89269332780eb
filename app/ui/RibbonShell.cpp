/*
 * Builds a ribbon on top of a tab widget, using captions as the keys for tabs and groups.
 * AddButton goes through Group and Group through Tab, so naming a missing tab or group creates it.
 * The visibility and activation methods only look a tab up and do nothing for an unknown caption.
 */
#include "app/ui/RibbonShell.h"

#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QToolButton>

namespace kx {

TKXRibbonShell::TKXRibbonShell(QWidget* parent) : QTabWidget(parent)
{
    setObjectName(QStringLiteral("ribbonMain"));
    setDocumentMode(true);
    FAppButton = new QToolButton(this);
    FAppButton->setObjectName(QStringLiteral("ribbonApplicationButton"));
    FAppButton->setText(QStringLiteral("File"));
    setCornerWidget(FAppButton, Qt::TopLeftCorner);
    setMaximumHeight(120);
}

// Matches the whole caption, case included. The first of several equal captions wins, and -1 means
// there is none.
int TKXRibbonShell::IndexOfTab(const QString& Caption) const
{
    for (int i = 0; i < count(); ++i)
        if (tabText(i) == Caption) return i;
    return -1;
}

QWidget* TKXRibbonShell::Tab(const QString& Caption)
{
    const int i = IndexOfTab(Caption);
    if (i >= 0) return widget(i);
    auto* page = new QWidget(this);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(2, 2, 2, 2);
    // The stretch must stay the last entry of the row: it keeps the groups packed to the left, and
    // Group inserts in front of it.
    row->addStretch(1);
    addTab(page, Caption);
    return page;
}

QGroupBox* TKXRibbonShell::Group(const QString& TabCaption, const QString& GroupCaption)
{
    QWidget* page = Tab(TabCaption);
    for (QGroupBox* g : page->findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly))
        if (g->title() == GroupCaption) return g;
    auto* g = new QGroupBox(GroupCaption, page);
    new QHBoxLayout(g);
    // The cast relies on the page coming from Tab, which gives it a QHBoxLayout. A new page has
    // count() 1, so its first group goes in at 0 and the second at 1.
    auto* row = static_cast<QHBoxLayout*>(page->layout());
    row->insertWidget(row->count() - 1, g);  // before the stretch
    return g;
}

QToolButton* TKXRibbonShell::AddButton(const QString& TabCaption, const QString& GroupCaption,
                                       const QString& ObjectName, const QString& Caption)
{
    QGroupBox* g = Group(TabCaption, GroupCaption);
    auto* b = new QToolButton(g);
    b->setObjectName(ObjectName);
    b->setText(Caption);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    g->layout()->addWidget(b);
    return b;
}

void TKXRibbonShell::SetTabVisible(const QString& Caption, bool Visible)
{
    const int i = IndexOfTab(Caption);
    if (i >= 0) setTabVisible(i, Visible);
}

bool TKXRibbonShell::IsTabVisible(const QString& Caption) const
{
    const int i = IndexOfTab(Caption);
    return i >= 0 && isTabVisible(i);
}

void TKXRibbonShell::ActivateTab(const QString& Caption)
{
    const int i = IndexOfTab(Caption);
    if (i >= 0) setCurrentIndex(i);
}

QString TKXRibbonShell::ActiveTabCaption() const { return currentIndex() >= 0 ? tabText(currentIndex()) : QString(); }

}  // namespace kx
