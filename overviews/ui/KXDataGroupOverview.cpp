#include "overviews/ui/KXDataGroupOverview.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "overviews/ui/KVDataGroupForm.h"

#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

void AddGroupOverviewRows(TKVSubDataColl& Coll, QTreeWidgetItem* Parent, QTreeWidget* Rows)
{
    for (int32_t i = 0; i < Coll.Count(); ++i) {
        TKVSubData& sd = Coll.Items(i);
        if (sd.BaseData() && !sd.BaseData()->IsVisible()) continue;
        auto* row = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Rows);
        row->setText(0, sd.GetName());
        row->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(&sd)));
        AddGroupOverviewRows(sd.SubData(), row, Rows);
    }
}

}  // namespace

TKXDataGroupOverview::TKXDataGroupOverview(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataGroupOverview"));
    FRows = new QTreeWidget(this);
    FRows->setObjectName(QStringLiteral("tlMain"));
    FRows->setHeaderLabel(QStringLiteral("Name"));
    FRows->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FRows, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { ShowContextMenu(p); });
    // A double click opens the item in its window, as an overview's "Edit" does.
    connect(FRows, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Row, int) {
        auto* node = Row ? static_cast<TKVSubData*>(Row->data(0, Qt::UserRole).value<void*>()) : nullptr;
        TKVMain* alt = CurrentKVMain();
        if (FIsReadOnly || !node || !alt || !node->HasEditableData()) return;
        alt->StartEditInDlg(node);
        UpdateData(FNode, true, nullptr);
    });
    FGroupForm = new TKVDataGroupForm(this);
    FGroupForm->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FRows);
}

int TKXDataGroupOverview::GetIdealHeight() const
{
    // Header and rows, at least the base's height.
    const int rows = FRows->topLevelItemCount();
    return std::max(TKXDataOverviewBaseForm::GetIdealHeight(), 40 + rows * 22);
}

void TKXDataGroupOverview::UpdateData(TKVSubData* Node, bool Full, void* ExtraData)
{
    TKXDataOverviewBaseForm::UpdateData(Node, Full, ExtraData);
    FRows->clear();
    if (Node) AddGroupOverviewRows(Node->SubData(), nullptr, FRows);
    FRows->expandAll();
    if (FOnNodeAmountChanged) FOnNodeAmountChanged(this);
}

QTreeView* TKXDataGroupOverview::tlMain() const { return FRows; }

void TKXDataGroupOverview::ClearRows() { FRows->clear(); }

void TKXDataGroupOverview::ShowContextMenu(const QPoint& Pos)
{
    if (FIsReadOnly) return;
    QTreeWidgetItem* row = FRows->itemAt(Pos);
    auto* node = row ? static_cast<TKVSubData*>(row->data(0, Qt::UserRole).value<void*>()) : FNode;
    if (!node) return;
    // Beside the rows the list's own node offers its commands ("Add" puts a new item into it).
    if (row)
        FGroupForm->SetNode(node);
    else
        FGroupForm->SetCategory(node);
    FGroupForm->PopupMenuPopup();
    if (QMenu* m = FGroupForm->PopupMenu()) m->exec(FRows->viewport()->mapToGlobal(Pos));
}

}  // namespace kx
