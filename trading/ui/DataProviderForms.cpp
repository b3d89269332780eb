/*
 * Builds the windows for setting up data providers and connects providers to the series editor.
 * GetData copies the provider's settings into the controls, SetData copies them back unless _Exit
 * is set, and changes to variables, text reader settings or checked items mark the provider
 * through SetCalcChanged. The windows hold no provider of their own: they cast Data() on each use
 * and do nothing when the type does not fit. The text reader window adds a check list, where a
 * checked name exists as a provider item and an unchecked one does not. RegisterTradingUi makes
 * the forms known by class name and sets the hooks through which the series editor lists providers
 * and fetches points; it has to run before those names or hooks are used.
 */
#include "trading/ui/DataProviderForms.h"
#include "trading/ui/SendBidsForms.h"
#include "trading/ui/kMarktRegCalcSetupForm.h"
#include "trading/ui/KmarktMainForm.h"
#include "trading/ui/PrognosesForm.h"

#include "document/KVMain.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/FormatSettings.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ui/TimeSeriesUi.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/providers/DataProviderFileLineReader.h"
#include "trading/ui/KaloriMarktForms.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace kx {

// ---- the variables grid ------------------------------------------------------------------------

void TVarsDataSource::SetVars(TDataProviderBaseBaseData* Owner)
{
    // Both pointers change inside the reset, so the view never asks for rows while they belong to
    // different owners. FVars points into the owner's own collection and is valid only as long as
    // the owner lives; a null owner leaves an empty grid.
    beginResetModel();
    FOwner = Owner;
    FVars = Owner ? &Owner->VarItems() : nullptr;
    endResetModel();
}

// Needed after the collection itself was changed, as the two button handlers do, because the view
// is not told about it otherwise. The full reset also drops the selection, so a deleted row's
// number cannot linger as the selected one.
void TVarsDataSource::Refresh()
{
    beginResetModel();
    endResetModel();
}

int TVarsDataSource::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() || !FVars ? 0 : FVars->Count();
}

int TVarsDataSource::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QString TVarsDataSource::Cell(int row, int col) const
{
    // A row that no longer exists gives empty text instead of an access past the end of the
    // collection.
    if (!FVars || row < 0 || row >= FVars->Count()) return QString();
    const TDatProvVariableItem& v = FVars->GetItems(row);
    return col == 0 ? v.VarName() : col == 1 ? v.Value() : QString();
}

QVariant TVarsDataSource::data(const QModelIndex& index, int role) const
{
    // The edit role returns the same text as the display role, so an in-place editor opens with
    // the current value rather than blank.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return Cell(index.row(), index.column());
}

bool TVarsDataSource::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // False tells the view that the edit was not taken. Both columns are handled as plain text; no
    // check is made for empty or duplicate names.
    if (role != Qt::EditRole || !FVars || index.row() < 0 || index.row() >= FVars->Count()) return false;
    TDatProvVariableItem& v = FVars->GetItems(index.row());
    const QString text = value.toString();
    if (index.column() == 0) {
        // Opening a cell and leaving it with the same text counts as success but does not mark the
        // provider changed. Typing "A" over "A" returns here, before SetCalcChanged and
        // dataChanged.
        if (v.VarName() == text) return true;
        v.SetVarName(text);
    } else if (index.column() == 1) {
        if (v.Value() == text) return true;
        v.SetValue(text);
    } else {
        return false;
    }
    if (FOwner) FOwner->SetCalcChanged(true);
    emit dataChanged(index, index);
    return true;
}

QVariant TVarsDataSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    return section == 0 ? QStringLiteral("Name") : QStringLiteral("Value");
}

Qt::ItemFlags TVarsDataSource::flags(const QModelIndex& index) const
{
    // Adds editing to both columns; without this flag the view would not open an editor and
    // setData would not be reached from the grid.
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// ---- the group window ----------------------------------------------------------------------------

TDataProviderBaseForm::TDataProviderBaseForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("DataProviderBaseForm"));
    FNewLevel = true;
    // These class names are looked up as strings, so the form name has to be spelled exactly as it
    // is registered in RegisterTradingUi.
    DefFormClassName = QStringLiteral("TDataProviderBaseDataForm");
    DefDataClassName = QStringLiteral("TDataProviderBaseData");
    FileExt = QStringLiteral(".pro");
    DefName = QStringLiteral("Data provider");
    DefNew = QStringLiteral("New");

    VarsDataSource = new TVarsDataSource(this);
    gbVariables = new QGroupBox(QStringLiteral("Variables"), gboxBase);
    gbVariables->setObjectName(QStringLiteral("gbVariables"));
    auto* l = new QVBoxLayout(gbVariables);
    grVars = new QTableView(gbVariables);
    grVars->setObjectName(QStringLiteral("grVars"));
    grVars->setModel(VarsDataSource);
    grVars->setSelectionBehavior(QAbstractItemView::SelectRows);
    grVars->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(grVars, 1);
    auto* buttons = new QHBoxLayout;
    btAddUnit = new QPushButton(QStringLiteral("Add"), gbVariables);
    btAddUnit->setObjectName(QStringLiteral("btAddUnit"));
    btDeleteUnit = new QPushButton(QStringLiteral("Delete"), gbVariables);
    btDeleteUnit->setObjectName(QStringLiteral("btDeleteUnit"));
    buttons->addWidget(btAddUnit);
    buttons->addWidget(btDeleteUnit);
    buttons->addStretch(1);
    l->addLayout(buttons);
    // The unchecked cast relies on the base form having given gboxBase a QVBoxLayout; another kind
    // of layout there would make this call undefined.
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(gbVariables, 1);
    connect(btAddUnit, &QPushButton::clicked, this, [this] { btAddUnitClick(); });
    connect(btDeleteUnit, &QPushButton::clicked, this, [this] { btDeleteUnitClick(); });

    // The "Add" submenu: one entry per provider kind that may be added, in register order.
    QMenu* menu = PopupMenu();
    auto* sub = new QMenu(QStringLiteral("Add"), menu);
    sub->setObjectName(QStringLiteral("AddProviderMenu"));
    const TDataProviderRegList& reg = GetDataProviderRegList();
    // The number kept with each entry is the position in the register, not in the menu. If entry 0
    // may not be added and entry 1 may, the first menu line carries 1, and AddProvider reads
    // register entry 1.
    for (int32_t i = 0; i < reg.Count(); ++i) {
        const TDataProviderReg e = reg.GetItem(i);
        if (!e.AvailableForAdd) continue;
        QAction* a = sub->addAction(e.Name);
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] { AddProvider(i); });
    }
    AddMenu = sub->menuAction();
    AddMenu->setObjectName(QStringLiteral("AddProvider"));
    // The submenu goes to the top of the popup menu. For an empty menu the null pointer makes
    // insertAction append instead.
    QAction* before = menu->actions().isEmpty() ? nullptr : menu->actions().first();
    menu->insertAction(before, AddMenu);
}

// Null when no data is attached or when it is of another type; callers test for this before
// touching the variables.
TDataProviderBaseBaseData* TDataProviderBaseForm::Item() const
{
    return dynamic_cast<TDataProviderBaseBaseData*>(Data());
}

void TDataProviderBaseForm::SetUpMenuLocal()
{
    TKVBaseSiteForm::SetUpMenuLocal();
    // The general add entry is hidden because here a new item needs a provider kind, which only
    // the submenu supplies.
    if (QAction* a = MenuItem(QStringLiteral("AddItem"))) a->setVisible(false);
    AddMenu->setVisible(true);
}

void TDataProviderBaseForm::GetData()
{
    // The base runs first, and the grid is then bound to the item that Data() returns. A null item
    // empties the grid, so it does not keep pointing at the variables of an item shown before.
    TKVBaseSiteForm::GetData();
    TDataProviderBaseBaseData* item = Item();
    VarsDataSource->SetVars(item);
}

void TDataProviderBaseForm::btAddUnitClick()
{
    TDataProviderBaseBaseData* item = Item();
    if (!item) return;
    // The placeholders are meant to be overwritten in the grid. The collection is changed
    // directly, past the model, hence the explicit change mark and Refresh.
    item->VarItems().Add(QStringLiteral("Name here"), QStringLiteral("Value here"));
    item->SetCalcChanged(true);
    VarsDataSource->Refresh();
}

// Deletes exactly one variable. The grid selects whole rows, so one selected row yields an index
// for each of its two columns; collecting row numbers in a set reduces (2,0) and (2,1) to the
// single row 2. No row or several rows lead to the message and leave the variables alone.
void TDataProviderBaseForm::btDeleteUnitClick()
{
    TDataProviderBaseBaseData* item = Item();
    QSet<int> rows;
    for (const QModelIndex& i : grVars->selectionModel()->selectedIndexes()) rows << i.row();
    if (rows.size() != 1) {
        axsShowMessage(QStringLiteral("Please select a single variable"));
        return;
    }
    const int row = *rows.begin();
    // The row number comes from the view, so it is checked against the collection before deleting.
    if (!item || row < 0 || row >= item->VarItems().Count()) return;
    item->VarItems().Delete(row);
    item->SetCalcChanged(true);
    VarsDataSource->Refresh();
}

// Creates a provider of the chosen register kind below this group and returns what NewData gives,
// or null when there is no main object or no sub data to add to. RegisterIndex has to be a valid
// register position; the menu passes the one it stored. A kind without a data class passes an
// empty class name.
TKVBaseData* TDataProviderBaseForm::AddProvider(int RegisterIndex)
{
    TKVMain* alt = Alternative();
    if (!alt || !FKVSubData) return nullptr;
    const TDataProviderReg e = GetDataProviderRegList().GetItem(RegisterIndex);
    return alt->NewData(FKVSubData, int32_t(kdExtCond), true, QStringLiteral("New"), e.Name,
                        e.DataClass ? e.DataClass->ClassName() : QString(), e.FormClass);
}

// ---- the base provider window ------------------------------------------------------------------

TDataProviderBaseDataForm::TDataProviderBaseDataForm(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("DataProviderBaseDataForm"));
    FNewLevel = false;
    DefFormClassName = QStringLiteral("TDataProviderBaseDataForm");
    DefDataClassName = QStringLiteral("TDataProviderBaseData");
    FileExt = QStringLiteral(".pro");
    DefName = QStringLiteral("Data provider Base");
    DefNew = QStringLiteral("New");
    ShowInSplash = false;
    // The provider's name is typed in the top panel.
    paTopPanel->show();
    // Derived windows append their own controls to this layout, which is why it is kept as a
    // member. They appear below the Enabled box because that is added first.
    FBody = new QVBoxLayout;
    cbEnabled = new QCheckBox(QStringLiteral("Enabled"), gboxBase);
    cbEnabled->setObjectName(QStringLiteral("cbEnabled"));
    FBody->addWidget(cbEnabled);
    static_cast<QVBoxLayout*>(gboxBase->layout())->addLayout(FBody, 1);
}

TDataProviderBaseData* TDataProviderBaseDataForm::Provider() const
{
    return dynamic_cast<TDataProviderBaseData*>(Data());
}

void TDataProviderBaseDataForm::GetData()
{
    TKVBaseSiteForm::GetData();
    TopPanelUpDate(0, false, true);
    if (TDataProviderBaseData* p = Provider()) cbEnabled->setChecked(p->Enabled());
}

// The base may set _Exit; the Enabled state is then not written, and derived windows repeat the
// same test after calling this method.
void TDataProviderBaseDataForm::SetData()
{
    TKVBaseSiteForm::SetData();
    if (_Exit) return;
    if (TDataProviderBaseData* p = Provider()) p->SetEnabled(cbEnabled->isChecked());
}

// Rebuilds the check list from Names, in their order, checking those that already exist as
// provider items. Items whose name is not in Names are not listed, but they stay in the provider.
void FillProviderItemList(QListWidget* List, const QStringList& Names, const TDataProviderItems& Items)
{
    // setCheckState makes the list emit itemChanged, which would run ApplyProviderItemCheck for
    // entries that the user never touched. The blocker restores the earlier signal state when the
    // function ends.
    const QSignalBlocker block(List);
    List->clear();
    for (const QString& n : Names) {
        auto* e = new QListWidgetItem(n, List);
        e->setFlags(e->flags() | Qt::ItemIsUserCheckable);
        e->setCheckState(const_cast<TDataProviderItems&>(Items).GetItemFromName(n) ? Qt::Checked : Qt::Unchecked);
    }
}

// Brings the provider's items in line with one entry's check mark, using the entry's text as the
// key. itemChanged also fires for changes other than the check mark, so an entry that already
// agrees with the items is ignored: a checked name that exists is not added twice and does not
// mark the provider changed.
void ApplyProviderItemCheck(QListWidgetItem* Entry, TDataProviderBaseData& Provider)
{
    TDataProviderItems& items = Provider.ProviderItems();
    const QString name = Entry->text();
    const bool had = items.GetItemFromName(name) != nullptr;
    if (Entry->checkState() == Qt::Checked) {
        if (had) return;
        items.Add(name, 0);
    } else {
        if (!had) return;
        items.DeleteFromName(name);
    }
    Provider.SetCalcChanged(true);
}

// ---- the text-file provider's window ---------------------------------------------------------

namespace {

// The wide default range matters because a plain QSpinBox allows only 0 to 99 and clamps the rest:
// an offset of -1 would become 0 and a line number of 150 would become 99.
QSpinBox* Spin(QWidget* parent, const char* name, int min = -1000, int max = 100000)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    return s;
}

QLineEdit* Edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

}  // namespace

TDataProviderFileLineReaderForm::TDataProviderFileLineReaderForm(QWidget* parent) : TDataProviderBaseDataForm(parent)
{
    // The base constructor has already set its own defaults, so these assignments replace them and
    // must come after it.
    setObjectName(QStringLiteral("DataProviderFileLineReaderForm"));
    DefFormClassName = QStringLiteral("TDataProviderFileLineReaderForm");
    DefDataClassName = QStringLiteral("TDataProviderFileLineReader");
    DefName = QStringLiteral("Text file reader");

    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;

    gbFilename = new QGroupBox(QStringLiteral("Filename setup"), gboxBase);
    gbFilename->setObjectName(QStringLiteral("gbFilename"));
    auto* fl = new QFormLayout(gbFilename);
    rgSource = new QGroupBox(QStringLiteral("Data source"), gbFilename);
    rgSource->setObjectName(QStringLiteral("rgSource"));
    auto* rl = new QHBoxLayout(rgSource);
    rbFile = new QRadioButton(QStringLiteral("File"), rgSource);
    rbFile->setObjectName(QStringLiteral("rbFile"));
    rbHttp = new QRadioButton(QStringLiteral("HTTP"), rgSource);
    rbHttp->setObjectName(QStringLiteral("rbHttp"));
    rbFile->setChecked(true);
    rl->addWidget(rbFile);
    rl->addWidget(rbHttp);
    fl->addRow(rgSource);
    lFilename = new QLabel(QStringLiteral("Filename:"), gbFilename);
    teFilename = Edit(gbFilename, "teFilename");
    btSelectFile = new QPushButton(QStringLiteral("Select"), gbFilename);
    btSelectFile->setObjectName(QStringLiteral("btSelectFile"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(teFilename, 1);
    nameRow->addWidget(btSelectFile);
    fl->addRow(lFilename, nameRow);
    teFnDateFormat = Edit(gbFilename, "teFnDateFormat");
    fl->addRow(QStringLiteral("Date format:"), teFnDateFormat);
    seFnDateOffset = Spin(gbFilename, "seFnDateOffset");
    fl->addRow(QStringLiteral("Date offset:"), seFnDateOffset);
    cbMoreFilesPerDay = new QCheckBox(QStringLiteral("Wildcard (*) means more files per day"), gbFilename);
    cbMoreFilesPerDay->setObjectName(QStringLiteral("cbMoreFilesPerDay"));
    fl->addRow(cbMoreFilesPerDay);
    left->addWidget(gbFilename);

    gbData = new QGroupBox(QStringLiteral("Data setup"), gboxBase);
    gbData->setObjectName(QStringLiteral("gbData"));
    auto* dl = new QFormLayout(gbData);
    seHeader = Spin(gbData, "seHeader");
    dl->addRow(QStringLiteral("Header line:"), seHeader);
    seData = Spin(gbData, "seData");
    dl->addRow(QStringLiteral("First data line:"), seData);
    cbSep = new QComboBox(gbData);
    cbSep->setObjectName(QStringLiteral("cbSep"));
    // The entry's data holds the real separator character and its text only the label, so that Tab
    // and Space can be read. GetData and ControlsToReader go by the data, never by the label.
    cbSep->addItem(QStringLiteral(";"), QStringLiteral(";"));
    cbSep->addItem(QStringLiteral(","), QStringLiteral(","));
    cbSep->addItem(QStringLiteral("Tab"), QStringLiteral("\t"));
    cbSep->addItem(QStringLiteral("Space"), QStringLiteral(" "));
    dl->addRow(QStringLiteral("Separator:"), cbSep);
    lColDateTime = new QLabel(QStringLiteral("Date time column:"), gbData);
    seColDateTime = Spin(gbData, "seColDateTime");
    dl->addRow(lColDateTime, seColDateTime);
    cbDateTimeInSep = new QCheckBox(QStringLiteral("Date and time in separate columns"), gbData);
    cbDateTimeInSep->setObjectName(QStringLiteral("cbDateTimeInSep"));
    dl->addRow(cbDateTimeInSep);
    lColTime = new QLabel(QStringLiteral("Time column:"), gbData);
    seColTime = Spin(gbData, "seColTime");
    dl->addRow(lColTime, seColTime);
    seDataCol = Spin(gbData, "seDataCol");
    dl->addRow(QStringLiteral("First data column:"), seDataCol);
    teDateFormat = Edit(gbData, "teDateFormat");
    dl->addRow(QStringLiteral("Date format:"), teDateFormat);
    teDateSep = Edit(gbData, "teDateSep");
    dl->addRow(QStringLiteral("Date separator:"), teDateSep);
    teTimeFormat = Edit(gbData, "teTimeFormat");
    dl->addRow(QStringLiteral("Time format:"), teTimeFormat);
    teTimeSep = Edit(gbData, "teTimeSep");
    dl->addRow(QStringLiteral("Time separator:"), teTimeSep);
    seTimeOffset = Spin(gbData, "seTimeOffset");
    dl->addRow(QStringLiteral("Time offset:"), seTimeOffset);
    teDecSep = Edit(gbData, "teDecSep");
    dl->addRow(QStringLiteral("Decimal Separator:"), teDecSep);
    cbReadAll = new QCheckBox(gbData);
    cbReadAll->setObjectName(QStringLiteral("cbReadAll"));
    dl->addRow(QStringLiteral("Read all data:"), cbReadAll);
    left->addWidget(gbData);
    left->addStretch(1);
    columns->addLayout(left, 3);

    gbAvail = new QGroupBox(QStringLiteral("Available data:"), gboxBase);
    gbAvail->setObjectName(QStringLiteral("gbAvail"));
    auto* al = new QVBoxLayout(gbAvail);
    cblVars = new QListWidget(gbAvail);
    cblVars->setObjectName(QStringLiteral("cblVars"));
    al->addWidget(cblVars, 1);
    btUpdateProvider = new QPushButton(QStringLiteral("Update"), gbAvail);
    btUpdateProvider->setObjectName(QStringLiteral("btUpdateProvider"));
    al->addWidget(btUpdateProvider);
    columns->addWidget(gbAvail, 2);
    Body()->addLayout(columns, 1);

    // One connection covers both radio buttons: they exclude each other within rgSource, so rbHttp
    // toggles whichever of the two is clicked.
    connect(rbHttp, &QRadioButton::toggled, this, [this] { SetSourceCaptions(); });
    connect(cbDateTimeInSep, &QCheckBox::toggled, this, [this] { SetSourceCaptions(); });
    connect(btSelectFile, &QPushButton::clicked, this, [this] { btSelectFileClick(); });
    connect(btUpdateProvider, &QPushButton::clicked, this, [this] { btUpdateProviderClick(); });
    connect(cblVars, &QListWidget::itemChanged, this, [this](QListWidgetItem* e) {
        // While the window itself is filling the list, changes are not the user's and must not add
        // or delete provider items.
        if (FFilling) return;
        if (TDataProviderFileLineReader* p = Reader()) ApplyProviderItemCheck(e, *p);
    });
    // The connections do not fire for the initial state, so captions and enabled fields are set
    // once here.
    SetSourceCaptions();
}

TDataProviderFileLineReader* TDataProviderFileLineReaderForm::Reader() const
{
    return dynamic_cast<TDataProviderFileLineReader*>(Data());
}

void TDataProviderFileLineReaderForm::GetData()
{
    TDataProviderBaseDataForm::GetData();
    TDataProviderFileLineReader* p = Reader();
    if (!p) return;
    const TGenericTextReader& r = p->GenTextReader();
    // Only the check list's handler reads this flag. It is cleared again before FillVars, which
    // sets and clears it on its own; the flag does not nest.
    FFilling = true;
    teFilename->setText(r.Filename);
    (r.Source == gtrsFile ? rbFile : rbHttp)->setChecked(true);
    seHeader->setValue(r.LineWithHeader);
    seData->setValue(r.LineWithFirstData);
    // The search goes by the stored character, so a tab finds the entry labelled "Tab". A
    // character that is not offered gives -1, and the first entry is selected.
    const int sep = cbSep->findData(QString(r.Seperator));
    cbSep->setCurrentIndex(sep >= 0 ? sep : 0);
    seColDateTime->setValue(r.ColWithDateTime);
    cbDateTimeInSep->setChecked(r.DateTimeInSeparateCols);
    seColTime->setValue(r.ColWithTime);
    seDataCol->setValue(r.ColWithFirstData);
    teDateFormat->setText(r.ShortDateFormat);
    teDateSep->setText(r.DateSeparator);
    teTimeFormat->setText(r.ShortTimeFormat);
    teTimeSep->setText(r.TimeSeparator);
    seTimeOffset->setValue(r.LocTimeOffset);
    teDecSep->setText(QString(r.DecimalSeparator));
    teFnDateFormat->setText(r.FnDateFormat);
    seFnDateOffset->setValue(r.FnDateOffset);
    cbMoreFilesPerDay->setChecked(r.MoreFilesPerDay);
    cbReadAll->setChecked(r.ReadAllData);
    FFilling = false;
    // The toggled signals fire only when a state really changes, so loading a provider with the
    // same source as the one before would not update the captions without this call.
    SetSourceCaptions();
    FillVars();
}

// Writes the controls into the reader, for SetData and before an update. Settings are compared one
// by one and the provider is marked at most once at the end, so closing an untouched window does
// not by itself trigger a change.
void TDataProviderFileLineReaderForm::ControlsToReader()
{
    TDataProviderFileLineReader* p = Reader();
    if (!p) return;
    TGenericTextReader& r = p->GenTextReader();
    // A setting that differs marks the provider changed, as its own setters do.
    bool changed = false;
    // Takes the field by reference and assigns only on a difference. With LineWithHeader at 1 and
    // the box at 1 nothing happens; with the box at 2 the field becomes 2 and changed stays true
    // whatever follows.
    auto put = [&changed](auto& Field, const auto& Value) {
        if (Field == Value) return;
        Field = Value;
        changed = true;
    };
    put(r.Filename, teFilename->text());
    put(r.Source, rbFile->isChecked() ? gtrsFile : gtrsHttp);
    put(r.LineWithHeader, seHeader->value());
    put(r.LineWithFirstData, seData->value());
    const QString sep = cbSep->currentData().toString();
    // Without a current entry the data is an empty string, and indexing it would be invalid, so a
    // semicolon is used.
    put(r.Seperator, sep.isEmpty() ? QChar(u';') : sep[0]);
    put(r.ColWithDateTime, seColDateTime->value());
    put(r.DateTimeInSeparateCols, cbDateTimeInSep->isChecked());
    put(r.ColWithTime, seColTime->value());
    put(r.ColWithFirstData, seDataCol->value());
    put(r.ShortDateFormat, teDateFormat->text());
    put(r.DateSeparator, teDateSep->text());
    put(r.ShortTimeFormat, teTimeFormat->text());
    put(r.TimeSeparator, teTimeSep->text());
    put(r.LocTimeOffset, seTimeOffset->value());
    // An empty field stores the regional decimal separator, never an empty character.
    const QString dec = teDecSep->text();
    // Only the first character counts: typing ",." stores the comma.
    put(r.DecimalSeparator, dec.isEmpty() ? FormatSettings().DecimalSeparator : dec[0]);
    put(r.FnDateFormat, teFnDateFormat->text());
    put(r.FnDateOffset, seFnDateOffset->value());
    put(r.MoreFilesPerDay, cbMoreFilesPerDay->isChecked());
    put(r.ReadAllData, cbReadAll->isChecked());
    if (changed) p->SetCalcChanged(true);
}

void TDataProviderFileLineReaderForm::SetData()
{
    TDataProviderBaseDataForm::SetData();
    if (_Exit) return;
    ControlsToReader();
}

// Adapts captions and enabled fields to the two switches, without touching stored settings. It
// runs on either toggle and after loading. A disabled time column keeps its number, which
// ControlsToReader still stores, so switching separate columns off and on again loses nothing.
void TDataProviderFileLineReaderForm::SetSourceCaptions()
{
    const bool http = rbHttp->isChecked();
    gbFilename->setTitle(http ? QStringLiteral("HTTP setup") : QStringLiteral("Filename setup"));
    lFilename->setText(http ? QStringLiteral("HTTP URL:") : QStringLiteral("Filename:"));
    btSelectFile->setVisible(!http);
    const bool sep = cbDateTimeInSep->isChecked();
    lColTime->setEnabled(sep);
    seColTime->setEnabled(sep);
    lColDateTime->setText(sep ? QStringLiteral("Date column:") : QStringLiteral("Date time column:"));
}

// Shows the reader's available columns, with check marks taken from the provider items. It has to
// run again whenever either may have changed, as after loading and after an update.
void TDataProviderFileLineReaderForm::FillVars()
{
    TDataProviderFileLineReader* p = Reader();
    if (!p) {
        cblVars->clear();
        return;
    }
    FFilling = true;
    FillProviderItemList(cblVars, p->GenTextReader().AvailCols, p->ProviderItems());
    FFilling = false;
}

// Opens in the folder of the current name, or with no folder given when the field is empty.
// Cancelling keeps the field; a chosen name reaches the reader only with the next
// ControlsToReader.
void TDataProviderFileLineReaderForm::btSelectFileClick()
{
    QString file = teFilename->text();
    const QString dir = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    if (AskOpenFileName(QStringLiteral("All files|*|"), QString(), dir, file)) teFilename->setText(file);
}

void TDataProviderFileLineReaderForm::btUpdateProviderClick()
{
    TDataProviderFileLineReader* p = Reader();
    if (!p) return;
    // The update works with the reader's settings, not the controls, so what is on screen has to
    // be written first. As a result, settings are stored here even if the window is never closed
    // through SetData.
    ControlsToReader();
    QString emsg;
    // A file that cannot be read as set up: say why; the items keep what they had.
    if (!p->UpdateProviderData(0, 0, emsg) && !emsg.isEmpty()) axsShowMessage(emsg);
    // Runs after a failure too, so the list matches the columns and items the provider holds at
    // that point.
    FillVars();
}

// ---- the start/end dialog ------------------------------------------------------------------------

TDataProviderSelStartEndTimeForm::TDataProviderSelStartEndTimeForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DataProviderSelStartEndTimeForm"));
    setWindowTitle(QStringLiteral("Select start and end time"));
    // The whole title shows (the dialog's contents alone made it narrower).
    setMinimumWidth(TitleFittingWidth(*this));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* l = new QFormLayout(this);
    deStart = new QDateTimeEdit(this);
    deStart->setObjectName(QStringLiteral("deStart"));
    deStart->setCalendarPopup(true);
    deEnd = new QDateTimeEdit(this);
    deEnd->setObjectName(QStringLiteral("deEnd"));
    deEnd->setCalendarPopup(true);
    for (QDateTimeEdit* e : {deStart, deEnd}) {
        // UTC has no daylight saving gap, so a time such as 02:30 on the day the clocks go forward
        // can still be entered.
        e->setTimeSpec(Qt::UTC);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    l->addRow(QStringLiteral("Start time:"), deStart);
    l->addRow(QStringLiteral("End time:"), deEnd);
    auto* buttons = new QHBoxLayout;
    btOk = new QPushButton(QStringLiteral("Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btOk->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    l->addRow(buttons);
    connect(btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Asks for a period in a modal dialog, starting from the values passed in. Both references are
// written only after Ok; on Cancel they keep their values and the result is false.
bool SelectStartEndTime(TDateTime& lStart, TDateTime& lEnd)
{
    TDataProviderSelStartEndTimeForm dlg;
    dlg.deStart->setDateTime(DateTimeToQDateTime(lStart));
    dlg.deEnd->setDateTime(DateTimeToQDateTime(lEnd));
    if (dlg.exec() != QDialog::Accepted) return false;
    lStart = QDateTimeToDateTime(dlg.deStart->dateTime());
    lEnd = QDateTimeToDateTime(dlg.deEnd->dateTime());
    return true;
}

namespace {

// Finds a provider by its unique id, updating the calculation's internal data before the search.
// The result may be null, and the hooks look it up anew on each call instead of keeping a pointer
// between calls.
TDataProviderBaseData* ProviderById(uint32_t ProviderID)
{
    TDataProviderCalc* calc = GetDataProviderCalc();
    if (!calc) return nullptr;
    calc->UpdateInternalData(0, 0);
    return calc->GetDataFromId(ProviderID);
}

// The series editor's link to a provider and its "Get data".
void WireSeriesEditorHooks()
{
    // The hooks object is shared, so setting it once serves the editors that use it. The lambdas
    // capture nothing and therefore do not depend on any window staying alive.
    TExtCondFormHooks& h = ExtCondFormHooks();
    h.DataProviders = [] {
        QList<std::pair<QString, uint32_t>> out;
        TDataProviderCalc* calc = GetDataProviderCalc();
        if (!calc) return out;
        calc->UpdateInternalData(0, 0);
        // Each name is paired with the provider's unique id instead of its position, since
        // ProviderById searches by that id.
        for (int32_t i = 0; i < calc->DataCount(); ++i)
            out.append({calc->GetData(i)->GetDataName(), calc->GetData(i)->UniqueID()});
        return out;
    };
    h.DataProviderItems = [](uint32_t ProviderID) {
        QList<std::pair<QString, uint32_t>> out;
        if (TDataProviderBaseData* p = ProviderById(ProviderID))
            for (int32_t i = 0; i < p->ProviderItems().Count(); ++i)
                out.append({p->ProviderItems().GetItems(i).Name(), p->ProviderItems().GetItems(i).UID()});
        return out;
    };
    // Lets the user choose a period, updates the provider for it and appends the chosen item's
    // series to Points. False means that nothing was appended: provider not found, dialog
    // cancelled, update failed or item not found.
    h.FetchProviderData = [](uint32_t ProviderID, uint32_t DataID, TTimeValueAr& Points) {
        TDataProviderBaseData* p = ProviderById(ProviderID);
        if (!p) return false;
        // The calculation's period is only the dialog's starting value; without a calculation the
        // dialog starts from zero for both.
        TDateTime start = 0, end = 0;
        if (TExtCondCalc* ext = GetExtCondCalc()) {
            start = ext->CalcStartTime();
            end = ext->CalcEndTime();
        }
        if (!SelectStartEndTime(start, end)) return false;
        QString emsg;
        // An update can fail by filling emsg or by throwing. Both end up as text in emsg, so one
        // test below handles them and no exception leaves the hook. The return value is not used
        // here; an empty text counts as success.
        try {
            p->UpdateProviderData(start, end, emsg);
        } catch (const std::exception& e) {
            // The library's own Exception carries its text in Message(); other standard exceptions
            // offer only what(), which is read as UTF-8.
            const auto* k = dynamic_cast<const Exception*>(&e);
            emsg = k ? k->Message() : QString::fromUtf8(e.what());
        }
        if (!emsg.isEmpty()) {
            // The provider's failure changes nothing; the user learns why.
            axsMessageDlg(emsg, mtError, TMsgDlgButtons{mbOK}, 0);
            return false;
        }
        // The item is looked up after the update, so no item pointer obtained before it has to
        // stay valid.
        const TDataProviderItem* item = p->ProviderItems().GetItem(DataID);
        if (!item) return false;
        const TTimeValue& ts = item->TS();
        // Times and values are parallel arrays: 24 times need at least 24 values, as the loop is
        // bounded by the times alone. Points already in the target are kept, and the new ones go
        // behind them.
        for (size_t i = 0; i < ts.Times().size(); ++i) Points.push_back({ts.Times()[i], ts.ValuesArray()[i], 0, 0});
        return true;
    };
}

}  // namespace

// Registers the providers, hooks and forms of this part of the program. It belongs before the
// first window is created: a provider group window builds its Add submenu from the register in its
// constructor, so a kind registered later would be missing from a window already built.
void RegisterTradingUi()
{
    RegisterTextFileProvider();
    WireSeriesEditorHooks();
    RegisterKaloriMarktForms();
    RegisterPrognosesForm();
    RegisterRegCalcSetupForm();
    RegisterKmarktMainForm();
    // Each factory creates the form without a parent, so the caller has to take charge of its
    // lifetime. The string is the key by which stored class names find the form and must match the
    // DefFormClassName values.
    RegisterDataFormClass(QStringLiteral("TDataProviderBaseForm"), [] { return new TDataProviderBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TDataProviderBaseDataForm"), [] { return new TDataProviderBaseDataForm(); });
    RegisterDataFormClass(QStringLiteral("TDataProviderFileLineReaderForm"),
                          [] { return new TDataProviderFileLineReaderForm(); });
}

}  // namespace kx
