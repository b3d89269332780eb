/*
 * Fills one table row per time series of the external-conditions calculation and lets the user
 * pick a prognosis series for it. GetData builds the rows and the parallel TimeseriesUsedList, an
 * edited name is turned into an id in a hidden column, and SetData writes those ids back to the
 * series. Row number, index in TimeseriesUsedList and index of the series are the same number
 * throughout, so rows must not be sorted, skipped or removed singly. GetData has to run before
 * SetData or the graph button can find anything.
 */
#include "trading/ui/PrognosesForm.h"

#include "document/KVMain.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/PrognosesData.h"

#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolButton>

namespace kx {

namespace {

// The prognosis cell: the series' names to choose from, or a name typed in.
class TPrognosisDelegate : public QStyledItemDelegate {
public:
    // Keeps a pointer to the form's name list, not a copy, so an editor opened after GetData has
    // refilled the list offers the new names. The list must outlive any use of the delegate.
    TPrognosisDelegate(const QStringList* Names, QObject* parent) : QStyledItemDelegate(parent), FNames(Names) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("cbPrognosisName"));
        box->setEditable(true);
        // Text typed by the user stays in the edit field and does not become an extra entry of the
        // box.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(*FNames);
        return box;
    }
    // A text that is not among the names goes into the edit field. Otherwise merely opening and
    // closing the editor would replace it with the box's first entry.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* box = static_cast<QComboBox*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        const int at = box->findText(text);
        if (at >= 0)
            box->setCurrentIndex(at);
        else
            box->setEditText(text);
    }
    // Stores the text whether chosen or typed; the model's itemChanged signal then leads to
    // RecordChanged, which looks up the id.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

private:
    const QStringList* FNames;
};

// EditRole keeps the value's own type, so ids can be read back with toUInt, and QStandardItem
// shows the same value as display text. Cells are read-only by default because the table opens
// editors on every trigger.
QStandardItem* Cell(const QVariant& V, bool Editable = false)
{
    auto* c = new QStandardItem;
    c->setData(V, Qt::EditRole);
    c->setEditable(Editable);
    return c;
}

}  // namespace

TPrognosesBaseForm::TPrognosesBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("PrognosesBaseForm"));
    paTopPanel->show();
    FNewLevel = false;
    DefName = QStringLiteral("Prognoses");
    DefFormClassName = QStringLiteral("TPrognosesBaseForm");
    DefDataClassName = QStringLiteral("TPrognosesBaseData");
    // These entries of the inherited menu are hidden here; an entry the base form does not have is
    // passed over.
    for (const char* a : {"AddItem", "CopyItem", "RenameItem", "DeleteItem", "LoadItem", "SaveItem"})
        if (QAction* m = MenuItem(QLatin1String(a))) m->setVisible(false);

    FModel = new QStandardItemModel(0, ColumnCount, this);
    FModel->setHorizontalHeaderLabels(
        {QStringLiteral("Items"), QStringLiteral("Time series"), QString(), QString(), QStringLiteral("Prognoses"),
         QString(), QString()});
    tvPrognoses = new QTableView(gboxBase);
    tvPrognoses->setObjectName(QStringLiteral("tvPrognoses"));
    tvPrognoses->setModel(FModel);
    // Sorting would break the rule that row i belongs to series i.
    tvPrognoses->setSortingEnabled(false);
    tvPrognoses->setTabKeyNavigation(true);
    tvPrognoses->setWordWrap(true);
    tvPrognoses->setItemDelegateForColumn(colPrognosisName, new TPrognosisDelegate(&FPrognosisNames, tvPrognoses));
    tvPrognoses->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The hidden columns carry the used flag and the two ids, which the other methods read instead
    // of the visible names.
    for (int c : {colUsed, colTSNameID, colPrognosisNameID}) tvPrognoses->setColumnHidden(c, true);
    QHeaderView* h = tvPrognoses->horizontalHeader();
    h->setMinimumSectionSize(25);
    h->setSectionResizeMode(QHeaderView::Interactive);
    tvPrognoses->setColumnWidth(colItemsUsedIn, 231);
    tvPrognoses->setColumnWidth(colTSName, 230);
    tvPrognoses->setColumnWidth(colPrognosisName, 272);
    tvPrognoses->setColumnWidth(ColAsGraphic, 25);
    // The modes of single columns must follow the call for the whole header, which would overwrite
    // them. They also need the model to be set already, since the header has no sections before
    // that.
    h->setSectionResizeMode(colPrognosisName, QHeaderView::Stretch);
    h->setSectionResizeMode(ColAsGraphic, QHeaderView::Fixed);
    tvPrognoses->verticalHeader()->setMinimumSectionSize(21);
    // Caps a row at about ten text lines, as the items cell has one line per item: with a line
    // spacing of 16 pixels the limit is 10 * 16 + 8 = 168.
    tvPrognoses->verticalHeader()->setMaximumSectionSize(10 * fontMetrics().lineSpacing() + 8);
    tvPrognoses->verticalHeader()->hide();
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(tvPrognoses, 1);
    // Only edits by the user should reach RecordChanged; FFilling is true while the code itself
    // writes cells.
    connect(FModel, &QStandardItemModel::itemChanged, this, [this](QStandardItem* I) {
        if (!FFilling) RecordChanged(I->row(), I->column());
    });
}

// Gives nullptr when the form has no data or data of another class, so callers must test it.
TPrognosesBaseData* TPrognosesBaseForm::Item() const { return dynamic_cast<TPrognosesBaseData*>(Data()); }

// Keeps the hidden id in step with the prognosis name. The series itself is untouched until
// SetData, but the graph button already uses the new id. Without a calculation object the id
// becomes 0.
void TPrognosesBaseForm::RecordChanged(int Row, int Column)
{
    if (Column != colPrognosisName) return;
    TExtCondCalc* ext = GetExtCondCalc();
    const QString name = FModel->item(Row, colPrognosisName)->text();
    const uint32_t id = ext ? ext->WeatherDataNameToUid(name) : 0;
    // Writing the id raises itemChanged again; the flag keeps that nested signal out.
    FFilling = true;
    FModel->item(Row, colPrognosisNameID)->setData(id, Qt::EditRole);
    FFilling = false;
}

void TPrognosesBaseForm::GetData()
{
    TKVBaseSiteForm::GetData();
    TopPanelUpDate(0, false, true);
    TExtCondCalc* ext = GetExtCondCalc();
    TKVMain* alt = Alternative();
    FPrognosisNames.clear();
    if (ext) {
        TObjectStringList names;
        ext->WeatherNames(names);
        FPrognosisNames = names.Strings;
    }
    TimeseriesUsedList = alt ? BuildUsedTSList(*alt) : TUsedTSList();
    FFilling = true;
    // Removing the rows keeps the columns and their headers, which clearing the model would drop.
    FModel->removeRows(0, FModel->rowCount());
    const int32_t n = ext ? ext->GetWeatherCount() : 0;
    for (int32_t i = 0; i < n; ++i) {
        const TExtCondWeather* w = ext->GetWeather(i);
        // The used list may be shorter than the series list; a default entry then stands in.
        const TUsedTS used = size_t(i) < TimeseriesUsedList.size() ? TimeseriesUsedList[size_t(i)] : TUsedTS();
        // A prognosis id of 0 means the series serves as its own prognosis: series 7 with id 0
        // shows its own name and gets 7 in the hidden cell. A nonzero id that finds no series
        // gives an empty name and id 0.
        const TExtCondWeather* prog = w->PrognosisID() ? ext->GetWeatherUID(w->PrognosisID()) : w;
        QList<QStandardItem*> row;
        row << Cell(used.Items.join(QLatin1Char('\n'))) << Cell(w->GetDataName()) << Cell(used.Used)
            << Cell(w->UniqueID()) << Cell(prog ? prog->GetDataName() : QString(), true)
            << Cell(prog ? prog->UniqueID() : 0u) << Cell(QString());
        FModel->appendRow(row);
        // Unused series are hidden rather than left out, so that row i stays series i.
        tvPrognoses->setRowHidden(i, !used.Used);
        auto* b = new QToolButton(tvPrognoses);
        b->setObjectName(QStringLiteral("btGraph%1").arg(i));
        b->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        b->setToolTip(QStringLiteral("Graph"));
        connect(b, &QToolButton::clicked, this, [this, i] { ColAsGraphicPropertiesButtonClick(i); });
        // The index must exist, so this comes after appendRow. The view takes ownership of the
        // button.
        tvPrognoses->setIndexWidget(FModel->index(i, ColAsGraphic), b);
    }
    FFilling = false;
    // Row heights depend on the joined item lines, so they are computed once all the rows are in.
    tvPrognoses->resizeRowsToContents();
}

// Writes the chosen ids back by row number. The base class runs first, and nothing is written if
// _Exit is set after it or there is no data.
void TPrognosesBaseForm::SetData()
{
    TKVBaseSiteForm::SetData();
    if (_Exit || !Data()) return;
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    for (int32_t i = 0; i < ext->GetWeatherCount() && i < FModel->rowCount(); ++i) {
        // Hidden rows were never open to editing, so their series keep the prognosis id they have.
        if (size_t(i) >= TimeseriesUsedList.size() || !TimeseriesUsedList[size_t(i)].Used) continue;
        if (TExtCondWeather* w = ext->GetWeather(i))
            w->SetPrognosisID(FModel->item(i, colPrognosisNameID)->data(Qt::EditRole).toUInt());
    }
}

// Takes both ids from the hidden cells, so a choice not yet written by SetData is already shown in
// the graph.
void TPrognosesBaseForm::ColAsGraphicPropertiesButtonClick(int Row)
{
    TPrognosesBaseData* item = Item();
    TExtCondCalc* ext = GetExtCondCalc();
    if (!item || !ext || Row < 0 || Row >= FModel->rowCount()) return;
    const uint32_t sid = FModel->item(Row, colTSNameID)->data(Qt::EditRole).toUInt();
    const uint32_t pid = FModel->item(Row, colPrognosisNameID)->data(Qt::EditRole).toUInt();
    const TExtCondWeather* s = ext->GetWeatherUID(sid);
    const TExtCondWeather* p = ext->GetWeatherUID(pid);
    // Without both series there is nothing to compare.
    if (!s || !p) return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QString title = QStringLiteral("Prognosis for time series used in");
    const QStringList items =
        size_t(Row) < TimeseriesUsedList.size() ? TimeseriesUsedList[size_t(Row)].Items : QStringList();
    // Items "A" and "B" give "Prognosis for time series used in A; B".
    for (int k = 0; k < items.size(); ++k) title += (k == 0 ? QStringLiteral(" ") : QStringLiteral("; ")) + items[k];
    item->BuildPrognosisGraphData(sid, pid);
    item->Titles = {s->GetDataName() + QStringLiteral(" [") + s->Symbol() + QStringLiteral("]"),
                    p->GetDataName() + QStringLiteral(" [") + p->Symbol() + QStringLiteral("]")};
    item->GraphTitle = title;
    // Override cursors are stacked, so each set needs its restore; it comes before the graph is
    // shown, so the wait cursor does not stay over it.
    QGuiApplication::restoreOverrideCursor();
    // The hook is optional; without one the data is built but no window opens.
    if (BaseFormHooks().ShowTimeSeriesGraph)
        BaseFormHooks().ShowTimeSeriesGraph(item, nullptr, ext->CalcStartTime(), ext->CalcEndTime(), ctLines, false);
}

void RegisterPrognosesForm()
{
    // The key must equal the string that FormClassName returns and the constructor puts in
    // DefFormClassName.
    RegisterDataFormClass(QStringLiteral("TPrognosesBaseForm"), [] { return new TPrognosesBaseForm(); });
}

}  // namespace kx
