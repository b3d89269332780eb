/*
 * Builds the grid of differences between the alternatives and runs it as a modal window.
 * ShowCompareOverview creates the form, has it collect ChangedModifiedList, fills the grid from
 * that list and only then enters the dialog loop. The list is a snapshot: nothing here refreshes
 * it while the window is open. Grid rows follow the list's order, and the columns are two fixed
 * ones followed by one per alternative in KVMainList order.
 */
#include "compare/ui/CompareOverviewFrm.h"

#include "document/KVMain.h"
#include "platform/rtl/SysUtils.h"

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {
constexpr int coPath = 0;
constexpr int coName = 1;
constexpr int kFixedColumns = 2;
// Set only while ShowCompareOverview runs, from before the list is built until the clean-up.
TCompareOverviewform* GCompareOverview = nullptr;
}  // namespace

TCompareOverviewform* CompareOverviewform()
{
    return GCompareOverview;
}

TCompareOverviewform::TCompareOverviewform(QWidget* Parent) : TKVOverviewBaseFormDialog(Parent)
{
    setObjectName(QStringLiteral("CompareOverviewform"));
    setWindowTitle(QStringLiteral("COMPARE overview"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* v = new QVBoxLayout(Panel1);
    v->setContentsMargins(0, 0, 0, 0);
    tvChangedModified = new QTableWidget(0, kFixedColumns, Panel1);
    tvChangedModified->setObjectName(QStringLiteral("tvChangedModified"));
    tvChangedModified->setHorizontalHeaderLabels({QStringLiteral("Root"), QStringLiteral("Data Name")});
    tvChangedModified->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvChangedModified->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Row r of the grid is record r of ChangedModifiedList, and the cells are written by row
    // number, so the grid must not reorder its rows.
    tvChangedModified->setSortingEnabled(false);
    tvChangedModified->verticalHeader()->hide();
    QHeaderView* header = tvChangedModified->horizontalHeader();
    header->setSectionsMovable(false);
    header->setMinimumSectionSize(80);
    // Root and name share what the alternatives' columns leave.
    for (int c : {coPath, coName}) header->setSectionResizeMode(c, QHeaderView::Stretch);
    v->addWidget(tvChangedModified);

    // Only OK, "Copy as image" and Help of the base's buttons.
    for (QPushButton* b : {buFxTest, buFx, buSingleGraph, buCarpet, buExportTSToClipbord, buUpdate, buDurationCurve,
                           buMultipleGraphs, btnOpen})
        b->hide();
    CancelBtn->hide();
    copyWindowButton->show();
    helpButton->show();
    resize(760, 480);
}

void TCompareOverviewform::helpButtonClick()
{
    TKVOverviewBaseFormDialog::helpButtonClick();
    if (OverviewDialogHooks().ShowHelpContext) OverviewDialogHooks().ShowHelpContext(22000);
}

void TCompareOverviewform::GenerateChangedModifiedList()
{
    // The kx:: qualifier is needed: inside the class the plain name finds this member instead of
    // the free function.
    ChangedModifiedList = kx::GenerateChangedModifiedList();
}

void TCompareOverviewform::FillChangedModifiedGrid()
{
    TKVMainList& list = KVMainList();
    QTableWidget& grid = *tvChangedModified;
    grid.setUpdatesEnabled(false);
    grid.clearContents();
    grid.setRowCount(int(ChangedModifiedList.size()));
    grid.setColumnCount(kFixedColumns + list.Count());
    QStringList captions{QStringLiteral("Root"), QStringLiteral("Data Name")};
    for (int32_t j = 0; j < list.Count(); ++j) captions << list.Items(j)->GetAltName();
    grid.setHorizontalHeaderLabels(captions);
    const auto cell = [&grid](int Row, int Col, const QString& Text) {
        auto* item = new QTableWidgetItem(Text);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid.setItem(Row, Col, item);
    };
    for (int r = 0; r < int(ChangedModifiedList.size()); ++r) {
        const TChangedModifiedRec& rec = ChangedModifiedList[size_t(r)];
        cell(r, coPath, rec.Path);
        cell(r, coName, rec.Name);
        // A record's CMList may be shorter than the list of alternatives; the cells beyond its end
        // stay blank. With 4 alternatives and 3 entries, the last column is empty.
        for (int32_t j = 0; j < list.Count(); ++j)
            cell(r, kFixedColumns + j,
                 j < int32_t(rec.CMList.size()) ? ChangedModifiedText(rec.CMList[size_t(j)]) : QString());
    }
    // Alternative 0 is the reference. Its column is filled but hidden, which keeps the column
    // number at kFixedColumns + j: alternative 1 is in column 3.
    for (int32_t j = 0; j < list.Count(); ++j) {
        grid.setColumnWidth(kFixedColumns + j, 100);
        grid.setColumnHidden(kFixedColumns + j, j == 0);
    }
    grid.setUpdatesEnabled(true);
}

bool ShowCompareOverview(QWidget* Owner)
{
    TKVMain* current = CurrentKVMain();
    TCompareOverviewform* form = new TCompareOverviewform(Owner);
    GCompareOverview = form;
    // The global pointer is cleared before the delete, so CompareOverviewform() cannot hand out a
    // deleted window. The delete is explicit because Owner, as the Qt parent, would otherwise keep
    // the form until its own end.
    TFinally done([form, current, Owner] {
        SetCurrentKVMain(current);
        GCompareOverview = nullptr;
        delete form;
        if (Owner) Owner->activateWindow();
    });
    form->raise();
    form->GenerateChangedModifiedList();
    form->FillChangedModifiedGrid();
    form->exec();
    return true;
}

}  // namespace kx
