/*
 * Shows one alternative as two trees side by side, its data and its reports, and opens a report
 * when a report node is activated. The constructor only builds the widgets; the trees stay empty
 * until Refresh fills them from the alternative. Each report node carries its index in the report
 * register under Qt::UserRole, which the activation handler reads back. The view holds a reference
 * to the alternative, which must outlive it.
 */
#include "app/ui/DataMainView.h"

#include "document/KVMain.h"
#include "document/RepFormDataRegister.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace kx {

namespace {

// Goes depth first, so the tree keeps the order of the collection. A null Parent marks the top
// level, where items are attached to the tree itself.
void AddDataViewNodes(TKVSubDataColl& Coll, QTreeWidgetItem* Parent, QTreeWidget* Tree)
{
    for (int32_t i = 0; i < Coll.Count(); ++i) {
        TKVSubData& sd = Coll.Items(i);
        auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
        item->setText(0, sd.GetName());
        AddDataViewNodes(sd.SubData(), item, Tree);
    }
}

void AddReportViewNodes(const std::vector<TReportTreeNode>& Nodes, QTreeWidgetItem* Parent, QTreeWidget* Tree)
{
    for (const TReportTreeNode& n : Nodes) {
        auto* item = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
        item->setText(0, n.Text);
        item->setData(0, Qt::UserRole, n.Data);
        AddReportViewNodes(n.Children, item, Tree);
    }
}

}  // namespace

TKXDataMainView::TKXDataMainView(TKVMain& Alt, QWidget* parent) : QWidget(parent), FAlt(Alt)
{
    setObjectName(QStringLiteral("TKXDataMainForm"));
    auto* split = new QSplitter(Qt::Horizontal, this);
    FDataTree = new QTreeWidget(split);
    FDataTree->setObjectName(QStringLiteral("tvData"));
    FDataTree->setHeaderLabel(QStringLiteral("Data"));
    FReportTree = new QTreeWidget(split);
    FReportTree->setObjectName(QStringLiteral("tvReports"));
    FReportTree->setHeaderLabel(QStringLiteral("Reports"));
    // A report node opens its report for the year of its position among the year
    // nodes (after an opening-period node, if the report has one).
    connect(FReportTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* Item, int) {
        const int32_t index = Item ? Item->data(0, Qt::UserRole).toInt() : -1;
        const TRepFormDataRegister& reg = RepFormDataRegister();
        // Nodes whose data is no valid register index, such as a negative one, open nothing.
        if (index < 0 || index >= reg.Count()) return;
        int32_t year = 0;
        if (QTreeWidgetItem* parent = Item->parent()) {
            year = parent->indexOfChild(Item);
            // With an opening-period node at position 0, positions 1, 2 and 3 give years 0, 1 and
            // 2; the opening node itself is held at 0. Without one the position is the year. A
            // top-level node keeps year 0.
            if (!reg.Entry(index).PrePeriodText.isEmpty()) year = std::max(0, year - 1);
        }
        TCurrentKVMainGuard keep;
        // OpenReportByID is given no alternative, so this view's own one is made current first.
        SetCurrentKVMain(&FAlt);
        OpenReportByID(reg.Entry(index).RootBaseID, year);
    });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split);
}

void TKXDataMainView::Refresh()
{
    // Clearing deletes the items, so expanded nodes and the selection are lost on each refresh.
    FDataTree->clear();
    AddDataViewNodes(FAlt.Root(), nullptr, FDataTree);
    FReportTree->clear();
    AddReportViewNodes(FAlt.ReportTV().Nodes, nullptr, FReportTree);
}

}  // namespace kx
