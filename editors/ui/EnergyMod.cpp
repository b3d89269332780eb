/*
 * Shows the operational setup of an energy conversion unit as a table, lets the user edit it and
 * writes the choices back. The row list FRows is the working copy: FillOperationalSetup builds it
 * from the unit, RefreshSetupTable draws it, and edits in the table go back into it through
 * SetSetupCheck and SetSetupText. The unit gets the choices when LocSetData runs; until then a
 * changed check mark is only tried on the unit for a warning and taken back. A table row's number
 * is its index in FRows, and FTableFilling keeps the table's own updates from being taken for
 * edits.
 */
#include "editors/ui/EnergyMod.h"

#include "document/KVConnection.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "editors/ui/AnnualNonAvailForm.h"
#include "foundation/KXEventMessagelog.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "sites/StrategyData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/StorageDataCalc.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

namespace {

// The site an item stood on before it was overwritten from another alternative.
uint32_t FoldSiteId = 0;

// The position in this list is the number of the priority type: FillOperationalSetup uses the type
// as an index and LocSetData casts the index back. Another order would give units a different
// priority from the one shown.
const QStringList& PriorityTexts()
{
    static const QStringList t = {QStringLiteral("Calculated"), QStringLiteral("High"), QStringLiteral("Low")};
    return t;
}

TProjectID* Project()
{
    TProjectIDCalc* p = GetProjectIDCalc();
    return p ? p->GetData() : nullptr;
}

// Leaves zeros out, so the stored form of an empty list, a single 0, comes back as an empty
// vector.
std::vector<uint32_t> IdsOf(const TLongWordAr& L)
{
    std::vector<uint32_t> v;
    for (int32_t i = 0; i < L.Count(); ++i)
        if (L.GetItem(i) != 0) v.push_back(L.GetItem(i));
    return v;
}

// An id list in its stored form: the ids in order, 0 alone for none.
void WriteIds(TLongWordAr& L, const std::vector<uint32_t>& Ids)
{
    // At least one entry is kept: with no ids the loop below writes nothing and that entry stands
    // for none.
    L.SetCount(std::max<int32_t>(1, int32_t(Ids.size())));
    L.Clear();
    for (size_t i = 0; i < Ids.size(); ++i) L.SetItem(int32_t(i), Ids[i]);
}

// Keeps the zeros, unlike IdsOf. LocSetData compares the result with lists from SetControlFlags,
// which also hold a single 0 for none; without the zeros an unchanged empty list would look
// changed.
std::vector<uint32_t> StoredIds(const TLongWordAr& L)
{
    std::vector<uint32_t> v;
    for (int32_t i = 0; i < L.Count(); ++i) v.push_back(L.GetItem(i));
    return v;
}

// Gives an empty text for id 0, for an unknown fuel and when there is no fuel data, so a caption
// can be put together without a check.
QString FuelName(uint32_t Id)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    TFuels* f = fuels && Id ? fuels->GetDataUID(Id) : nullptr;
    return f ? f->GetDataName() : QString();
}

// Columns from colEditor to colID are hidden by a loop in the constructor, so they must stay next
// to each other in this order.
enum { colName = 0, colValue = 1, colEditor = 2, colstrategyItem = 3, colID = 4 };

}  // namespace

// --- the set-data hooks -----------------------------------------------------------------------

void StoreOldSiteID(TEnergyPlant& Item)
{
    // There is one slot for all units, so the matching MoveDiagramComponentToNewSite must run
    // before the next unit's site is stored here.
    FoldSiteId = Item.GetSiteID();
}

// Finds the diagram component by the site remembered in StoreOldSiteID, since the component still
// carries that one, and gives it the unit's present site. For example, after a move from site 3 to
// site 5 the component found under 3 gets 5. A unit whose site is unchanged, or which has no
// component there, is left alone.
void MoveDiagramComponentToNewSite(TEnergyPlant& Item)
{
    if (Item.GetSiteID() == FoldSiteId) return;
    if (TKVGraphComponent* c = Item.GetPrimaryGraphComponents().GetItemBySiteId(FoldSiteId))
        c->SiteID = Item.GetSiteID();
}

// Sets a hook only where none is set yet, so repeated calls change nothing and a handler installed
// earlier stays. The two hooks work as a pair: the second needs the site that the first
// remembered.
void InstallEnergyPlantSetDataHooks()
{
    if (!TEnergyPlant::OnPreSetData) TEnergyPlant::OnPreSetData = [](TEnergyPlant& I) { StoreOldSiteID(I); };
    if (!TEnergyPlant::OnPostSetData)
        TEnergyPlant::OnPostSetData = [](TEnergyPlant& I) { MoveDiagramComponentToNewSite(I); };
}

QString MilpRegionsBoilerWarningText()
{
    return TProjectIDCalc::MilpRegionsBoilerWarning(QString());
}

// --- the form ----------------------------------------------------------------------------------

TEnergyUnits::TEnergyUnits(QWidget* parent) : TKVBaseSiteForm(parent)
{
    setObjectName(QStringLiteral("EnergyUnits"));
    paTopPanel->show();
    paColorBase->show();
    FNewLevel = false;
    DefName = QStringLiteral("Energy conversion unit");
    DefNew = QStringLiteral("New");
    FileExt = QStringLiteral("eun");

    pcTechAndOper = new QTabWidget(gboxBase);
    pcTechAndOper->setObjectName(QStringLiteral("pcTechAndOper"));
    // Relies on the base form having given gboxBase a QVBoxLayout; the stretch of 1 lets the tabs
    // take up the free height.
    static_cast<QVBoxLayout*>(gboxBase->layout())->addWidget(pcTechAndOper, 1);
    tsTech = new QWidget();
    tsTech->setObjectName(QStringLiteral("tsTech"));
    tsOper = new QWidget();
    tsOper->setObjectName(QStringLiteral("tsOper"));
    pcTechAndOper->addTab(tsTech, QStringLiteral("Technical"));
    pcTechAndOper->addTab(tsOper, QStringLiteral("Operational"));

    // The group boxes of the Operational page carry no caption and no border.
    auto group = [this](QGroupBox*& B, const char* Name, QWidget* Parent) {
        // B refers to the form's own pointer, so a call both makes the box and sets the field.
        B = new QGroupBox(Parent);
        B->setObjectName(QLatin1String(Name));
        B->setFlat(true);
        return B;
    };
    auto* oper = new QGridLayout(tsOper);
    group(gbOperationalSetUpGenerel, "gbOperationalSetUpGenerel", tsOper);
    auto* gl = new QVBoxLayout(gbOperationalSetUpGenerel);
    gl->setContentsMargins(0, 0, 0, 0);
    tvOperSetUp = new QTableWidget(0, 5, gbOperationalSetUpGenerel);
    tvOperSetUp->setObjectName(QStringLiteral("tvOperSetUp"));
    tvOperSetUp->setHorizontalHeaderLabels({QStringLiteral("Operational  Unit Setup"), QString(), QString(),
                                            QString(), QString()});
    // The hidden columns repeat the editor kind, row kind and fuel id as text. Edits are resolved
    // through FRows, not through these cells.
    for (int c = colEditor; c <= colID; ++c) tvOperSetUp->setColumnHidden(c, true);
    tvOperSetUp->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tvOperSetUp->verticalHeader()->hide();
    // Sorting must stay off: it would move table rows away from the FRows entries with the same
    // number.
    tvOperSetUp->setSortingEnabled(false);
    gl->addWidget(tvOperSetUp);
    oper->addWidget(gbOperationalSetUpGenerel, 0, 0, 2, 1);
    group(gbOperationalSetuplocal, "gbOperationalSetuplocal", tsOper);
    new QVBoxLayout(gbOperationalSetuplocal);
    oper->addWidget(gbOperationalSetuplocal, 0, 1);
    group(gbTimeRestrictions, "gbTimeRestrictions", tsOper);
    auto* tr = new QVBoxLayout(gbTimeRestrictions);
    tr->setContentsMargins(0, 0, 0, 0);
    group(gbTimeRestrictionLocal, "gbTimeRestrictionLocal", gbTimeRestrictions);
    new QVBoxLayout(gbTimeRestrictionLocal);
    tr->addWidget(gbTimeRestrictionLocal);
    group(gbTimeRestrictionGeneral, "gbTimeRestrictionGeneral", gbTimeRestrictions);
    auto* gen = new QVBoxLayout(gbTimeRestrictionGeneral);
    gen->setContentsMargins(0, 0, 0, 0);
    NonAvailPanel = new QWidget(gbTimeRestrictionGeneral);
    NonAvailPanel->setObjectName(QStringLiteral("NonAvailPanel"));
    gen->addWidget(NonAvailPanel, 1);
    tr->addWidget(gbTimeRestrictionGeneral, 1);
    oper->addWidget(gbTimeRestrictions, 1, 1);
    group(gbOperationRestricted, "gbOperationRestricted", tsOper);
    new QVBoxLayout(gbOperationRestricted);
    oper->addWidget(gbOperationRestricted, 2, 0, 1, 2);
    oper->setColumnStretch(0, 1);
    oper->setColumnStretch(1, 1);

    // The non-availability editor's group box goes into the panel, filling it.
    FAnnualNonAvailFrm = new TAnnualNonAvailForm(NonAvailPanel);
    // The editor form itself stays hidden. Its group box becomes a child of NonAvailPanel when it
    // is added to the layout below, so the box can be seen without the form.
    FAnnualNonAvailFrm->hide();
    auto* np = new QVBoxLayout(NonAvailPanel);
    np->setContentsMargins(0, 0, 0, 0);
    np->addWidget(FAnnualNonAvailFrm->cxGroupBox1);

    // The signal also comes when the code sets an item, hence the FTableFilling test. Only check
    // box rows are handled here; the combo boxes report through their own connection made in
    // RefreshSetupTable.
    connect(tvOperSetUp, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* I) {
        if (FTableFilling || I->column() != colValue) return;
        const int row = I->data(Qt::UserRole).toInt();
        if (row >= 0 && size_t(row) < FRows.size() && FRows[size_t(row)].Editor == QLatin1String("CheckBox"))
            SetSetupCheck(row, I->checkState() == Qt::Checked);
    });
}

TEnergyUnits::~TEnergyUnits() = default;

// Null when the form holds no data or data of another type, so callers test the result before
// using it.
TEnergyPlant* TEnergyUnits::Unit() const
{
    return dynamic_cast<TEnergyPlant*>(Data());
}

bool TEnergyUnits::UseMilp()
{
    const TProjectID* p = Project();
    return p && p->UseMilpSolver();
}

// Falls back to 60 minutes without a project or with a length that is not positive, so the result
// can be used as a divisor: 15 stays 15, 0 becomes 60.
int32_t TEnergyUnits::StepMinutes()
{
    const TProjectID* p = Project();
    const int32_t m = p ? p->CalcPeriodLengthMinutes() : 60;
    return m > 0 ? m : 60;
}

QString TEnergyUnits::LanguageCode()
{
    return TSettings::LanguageExt();
}

QWidget* TEnergyUnits::GetOperationRestrictionControlParent()
{
    return gbOperationRestricted;
}

QPixmap TEnergyUnits::GetKXFormImage()
{
    return grab();
}

void TEnergyUnits::GetData()
{
    TKVBaseSiteForm::GetData();
    TEnergyPlant* u = Unit();
    if (!u) return;
    TopPanelUpDate(u->GetSiteID(), true, true);
    pcTechAndOper->setCurrentIndex(0);
    FillOperationalSetup();
    TExtCondCalc* ext = GetExtCondCalc();
    // Without external conditions both ends of the calculation period are passed as 0.
    FAnnualNonAvailFrm->GetData(u->NonAvailableTimes(), ext ? ext->CalcStartTime() : 0, ext ? ext->CalcEndTime() : 0);
}

std::vector<uint32_t> TEnergyUnits::GetOutputFuelIDs() const
{
    const TEnergyPlant* u = Unit();
    return u && u->State0() ? IdsOf(u->State0()->FuelOutputIDs()) : std::vector<uint32_t>{};
}

// Kind and fuel are compared together because one fuel can have both a store row and a
// transmission row. The result is also the table row, or -1 when there is no such row.
int TEnergyUnits::SetupRowOf(int32_t Kind, uint32_t FuelID) const
{
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].Kind == Kind && FRows[i].FuelID == FuelID) return int(i);
    return -1;
}

void TEnergyUnits::AddSetupRow(TSetupRow Row)
{
    // Sorted by kind, a new row after those of its kind.
    auto at = std::upper_bound(FRows.begin(), FRows.end(), Row.Kind,
                               [](int32_t K, const TSetupRow& R) { return K < R.Kind; });
    // The search needs FRows to be sorted by kind already, which holds as long as rows are added
    // only here. With kinds 1, 2, 2, 4 a new 2 goes in at index 3. Rows behind it get new numbers,
    // so the table has to be refreshed afterwards.
    FRows.insert(at, std::move(Row));
}

// Decides whether a row is shown and, for several kinds, whether its value is stored, so a change
// here affects both RefreshSetupTable and what LocSetData writes. Kinds not listed stay hidden.
bool TEnergyUnits::RowApplies(const TSetupRow& Row) const
{
    const TEnergyPlant* u = Unit();
    if (!u || !u->State0()) return false;
    const TProjectID* p = Project();
    switch (Row.Kind) {
        case rkPartialLoad: return u->State0()->ProductionUnitType() != puFuelConsumer;
        case rkStore: {
            TStorageDataCalc* st = GetStorageDataCalc();
            return st && st->GetNumberOfStores(-1) >= 1;
        }
        case rkTransmit: {
            TTransmissionCalc* tr = GetTransmissionCalc();
            return tr && tr->GetDataCount() >= 1;
        }
        case rkFromStart: return p && p->OperationModuleSelected();
        case rkForced: return UseMilp();
        case rkPriority: {
            TStrategyDataCalc* sc = GetStrategyDataCalc();
            TStrategyData* s = sc ? sc->GetData() : nullptr;
            return s && s->StrategyMode() == smMinimizeNPC;
        }
        // Meant for units that make heat with no electricity on either side: a fuel-fired boiler
        // gets the row, while a unit that also produces electricity or one that consumes it does
        // not.
        case rkBoilerSubstitution:
            return p && p->MarketModuleSelected() && !u->ContainsFuelOutput(kElectricityFuelID) &&
                   !u->ContainsFuelInput(kElectricityFuelID) && u->ContainsFuelOutput(kHeatFuelID);
        default: return false;
    }
}

// Makes the fixed rows whether or not they apply; RefreshSetupTable hides those that don't.
// Without a unit the table is emptied.
void TEnergyUnits::FillOperationalSetup()
{
    TEnergyPlant* u = Unit();
    FRows.clear();
    if (!u) {
        RefreshSetupTable();
        return;
    }
    const int32_t flags = u->State0() ? u->State0()->ControlFlags() : 0;
    auto check = [this](const QString& Pattern, bool Value, int32_t Kind, uint32_t Fuel) {
        TSetupRow r;
        r.Caption = QString(Pattern).replace(QLatin1String("%s"), FuelName(Fuel));
        r.Kind = Kind;
        r.FuelID = Fuel;
        r.Editor = QStringLiteral("CheckBox");
        r.Checked = Value;
        AddSetupRow(std::move(r));
    };
    check(QStringLiteral("Partial load allowed"), (flags & kCtrlPartialLoad) != 0, rkPartialLoad, 0);
    // This call may already draw the table with the rows made so far; the refresh at the end shows
    // the complete list.
    UpdateStoreTransmissionRows();
    check(QStringLiteral("In operation from start"), (flags & kCtrlOperFromStart) != 0, rkFromStart, 0);
    {
        TSetupRow r;
        r.Caption = QStringLiteral("Forced operation");
        r.Kind = rkForced;
        // Without the mixed-integer method the row stays at this text with no editor, and
        // LocSetData doesn't store it.
        r.Text = QStringLiteral("Off");
        if (UseMilp()) {
            TExtCondCalc* ext = GetExtCondCalc();
            QString series;
            if (u->MustRunUnitTSUID() != 0 && ext)
                for (int32_t i = 0; i < ext->GetWeatherCount(); ++i)
                    if (ext->GetWeather(i)->UniqueID() == u->MustRunUnitTSUID()) series = ext->GetWeather(i)->GetDataName();
            // The name of a time series comes before the plain switch. If the stored series id
            // matches no series, the text falls back to On or Off by the unit's own setting.
            r.Text = !series.isEmpty() ? series : u->MustRunUnit() ? QStringLiteral("On") : QStringLiteral("Off");
            r.Editor = QStringLiteral("ComboBoxMustRun");
        }
        AddSetupRow(std::move(r));
    }
    {
        TSetupRow r;
        r.Caption = QStringLiteral("Selected priority in operation strategy");
        r.Kind = rkPriority;
        r.Editor = QStringLiteral("ComboBoxSPOS");
        // A type outside the list gives an empty text, so the combo box shows no selection and
        // LocSetData leaves the stored type as it is.
        r.Text = PriorityTexts().value(int(u->AutoPrioType()));
        AddSetupRow(std::move(r));
    }
    {
        TSetupRow r;
        r.Caption = QStringLiteral("Use in boiler substitution (KaloriMARKT)");
        r.Kind = rkBoilerSubstitution;
        r.Editor = QStringLiteral("CheckBox");
        // Where the row doesn't apply it keeps this default, which is neither shown nor stored.
        r.Checked = true;
        if (RowApplies(r)) r.Checked = u->UseInBoilerSubstitutionKaloriMarkt();
        AddSetupRow(std::move(r));
    }
    RefreshSetupTable();
}

// Brings the store and transmission rows in line with the output fuels: rows of fuels no longer
// produced go, missing ones are added, and the others keep the user's check marks. Nothing happens
// without a unit or its operating state.
void TEnergyUnits::UpdateStoreTransmissionRows()
{
    TEnergyPlant* u = Unit();
    if (!u || !u->State0()) return;
    const std::vector<uint32_t> L = GetOutputFuelIDs();
    auto in = [&](uint32_t F) { return std::find(L.begin(), L.end(), F) != L.end(); };
    // Runs from the end so that erasing a row doesn't shift those still to be tested.
    for (size_t i = FRows.size(); i-- > 0;)
        if ((FRows[i].Kind == rkStore || FRows[i].Kind == rkTransmit) && !in(FRows[i].FuelID))
            FRows.erase(FRows.begin() + std::ptrdiff_t(i));
    TSitesDataCalc* sites = GetSitesDataCalc();
    const int32_t siteNdx = sites ? sites->UIDToSiteNdx(u->GetSiteID()) : -1;
    TStorageDataCalc* stores = GetStorageDataCalc();
    TTransmissionCalc* trans = GetTransmissionCalc();
    const std::vector<uint32_t> outputs = StoredIds(u->State0()->FuelOutputIDs());
    for (uint32_t f : L) {
        // A fuel that already has a row is passed over, which keeps a choice made in the table but
        // not stored yet.
        if (std::any_of(FRows.begin(), FRows.end(), [f](const TSetupRow& R) { return R.FuelID == f; })) continue;
        if (stores && siteNdx >= 0 && stores->GetNumberOfSimpleStores(f, siteNdx) > 0) {
            TSetupRow r;
            r.Caption = QStringLiteral("Production to %s store allowed").replace(QLatin1String("%s"), FuelName(f));
            r.Kind = rkStore;
            r.FuelID = f;
            r.Editor = QStringLiteral("CheckBox");
            r.Checked = u->GetAllowedStorage(f);
            AddSetupRow(std::move(r));
        }
        if (trans && u->GetSiteID() > 0 && trans->GetDataCountByTypeAndSite(f, u->GetSiteID()) > 0) {
            TSetupRow r;
            r.Caption =
                QStringLiteral("%s transmission to other sites allowed").replace(QLatin1String("%s"), FuelName(f));
            r.Kind = rkTransmit;
            r.FuelID = f;
            r.Editor = QStringLiteral("CheckBox");
            // A fuel that is not among the unit's stored outputs has no saved choice to show, so
            // it starts as allowed.
            r.Checked = u->GetAllowedTransmit(f) ||
                        std::find(outputs.begin(), outputs.end(), f) == outputs.end();
            AddSetupRow(std::move(r));
        }
    }
    if (!FTableFilling) RefreshSetupTable();
}

void TEnergyUnits::RefreshSetupTable()
{
    // Creating items and setting check states makes the table send itemChanged; the flag makes the
    // handler ignore it until the fill is done.
    FTableFilling = true;
    // Going down to no rows first removes the old items and combo boxes, whose connections hold
    // row numbers that may no longer fit.
    tvOperSetUp->setRowCount(0);
    tvOperSetUp->setRowCount(int(FRows.size()));
    // The series names follow the fixed entries. A name already in the list, such as a series
    // called "On", is not added a second time.
    QStringList mustRun = {QStringLiteral("Off"), QStringLiteral("On"), QStringLiteral("-----")};
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        TObjectStringList names;
        ext->WeatherNamesSimple(names);
        for (const QString& n : names.Strings)
            if (!mustRun.contains(n)) mustRun << n;
    }
    for (size_t i = 0; i < FRows.size(); ++i) {
        TSetupRow& r = FRows[i];
        r.Shown = RowApplies(r);
        const int row = int(i);
        auto* name = new QTableWidgetItem(r.Caption);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        tvOperSetUp->setItem(row, colName, name);
        auto* value = new QTableWidgetItem();
        // The itemChanged handler reads the FRows index from here.
        value->setData(Qt::UserRole, row);
        value->setFlags(value->flags() & ~Qt::ItemIsEditable);
        tvOperSetUp->setItem(row, colEditor, new QTableWidgetItem(r.Editor));
        tvOperSetUp->setItem(row, colstrategyItem, new QTableWidgetItem(QString::number(r.Kind)));
        tvOperSetUp->setItem(row, colID, new QTableWidgetItem(QString::number(r.FuelID)));
        if (r.Editor == QLatin1String("CheckBox")) {
            value->setFlags(value->flags() | Qt::ItemIsUserCheckable);
            value->setCheckState(r.Checked ? Qt::Checked : Qt::Unchecked);
            tvOperSetUp->setItem(row, colValue, value);
        } else if (r.Editor == QLatin1String("ComboBoxSPOS") || r.Editor == QLatin1String("ComboBoxMustRun")) {
            tvOperSetUp->setItem(row, colValue, value);
            auto* c = new QComboBox();
            c->setObjectName(r.Editor == QLatin1String("ComboBoxSPOS") ? QStringLiteral("cboSelecPriorityInOperStrategy")
                                                                        : QStringLiteral("cboMustRun"));
            c->addItems(r.Editor == QLatin1String("ComboBoxSPOS") ? PriorityTexts() : mustRun);
            // A text that is not in the list, such as an empty one, leaves the combo box without a
            // selection.
            c->setCurrentIndex(c->findText(r.Text));
            // Connected after the selection is set, so the initial choice is not reported as an
            // edit. The captured row number holds until the next refresh, which replaces the combo
            // box.
            connect(c, &QComboBox::currentTextChanged, this, [this, row](const QString& T) { SetSetupText(row, T); });
            tvOperSetUp->setCellWidget(row, colValue, c);
        } else {
            value->setText(r.Text);
            tvOperSetUp->setItem(row, colValue, value);
        }
        // Rows that don't apply are hidden, not left out, so that table rows and FRows keep the
        // same numbering.
        tvOperSetUp->setRowHidden(row, !r.Shown);
    }
    FTableFilling = false;
}

// Serves both a click in the table and a call from code. FRows is updated first because the
// warning check at the end reads the choices from there. A row number out of range is ignored.
void TEnergyUnits::SetSetupCheck(int Row, bool Checked)
{
    if (Row < 0 || size_t(Row) >= FRows.size()) return;
    FRows[size_t(Row)].Checked = Checked;
    if (QTableWidgetItem* i = tvOperSetUp->item(Row, colValue); i && !FTableFilling) {
        // Setting the check state sends itemChanged, which would call this method again without
        // the flag.
        FTableFilling = true;
        i->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
        FTableFilling = false;
    }
    MyChecBoxPropertiesEditValueChanged();
}

void TEnergyUnits::SetSetupText(int Row, const QString& Text)
{
    if (Row < 0 || size_t(Row) >= FRows.size()) return;
    FRows[size_t(Row)].Text = Text;
    // When the combo box itself made the call, its text already matches and nothing more is done.
    // Otherwise its signals are blocked while it follows, so the change doesn't come back here.
    if (auto* c = qobject_cast<QComboBox*>(tvOperSetUp->cellWidget(Row, colValue)); c && c->currentText() != Text) {
        const QSignalBlocker block(c);
        c->setCurrentIndex(c->findText(Text));
    }
}

// Works out the control flags and the two lists of allowed fuels from the rows without changing
// the unit. Both lists start with all output fuels and lose the unchecked ones, so a fuel without
// a row counts as allowed. With outputs 1 and 2 and the store row of 2 unchecked, Store becomes
// {1}; with both unchecked it becomes {0}. Without a unit or state the lists are left untouched.
int32_t TEnergyUnits::SetControlFlags(std::vector<uint32_t>* Store, std::vector<uint32_t>* Transmit) const
{
    const TEnergyPlant* u = Unit();
    if (!u || !u->State0()) return 0;
    // Starts from the stored flags so that bits without a row here are kept.
    int32_t flags = u->State0()->ControlFlags();
    std::vector<uint32_t> a = GetOutputFuelIDs(), b = GetOutputFuelIDs();
    TStorageDataCalc* st = GetStorageDataCalc();
    TTransmissionCalc* tr = GetTransmissionCalc();
    const bool stores = st && st->GetNumberOfStores(-1) >= 1;
    const bool transmissions = tr && tr->GetDataCount() >= 1;
    auto drop = [](std::vector<uint32_t>& L, uint32_t F) { L.erase(std::remove(L.begin(), L.end(), F), L.end()); };
    for (const TSetupRow& r : FRows) {
        switch (r.Kind) {
            // Taken from the row even when it is hidden: its check mark was read from the same
            // flag, so the old value is written back.
            case rkPartialLoad: flags = r.Checked ? flags | kCtrlPartialLoad : flags & ~kCtrlPartialLoad; break;
            case rkStore:
                if (!r.Checked && stores) drop(a, r.FuelID);
                break;
            case rkTransmit:
                if (!r.Checked && transmissions) drop(b, r.FuelID);
                break;
            case rkFromStart:
                // Where the row doesn't apply, the stored flag is kept.
                if (RowApplies(r)) flags = r.Checked ? flags | kCtrlOperFromStart : flags & ~kCtrlOperFromStart;
                break;
            default: break;
        }
    }
    // An empty list is returned as a single 0, the form in which it is stored, so it can be
    // compared and written directly.
    if (a.empty()) a.push_back(0);
    if (b.empty()) b.push_back(0);
    if (Store) *Store = a;
    if (Transmit) *Transmit = b;
    return flags;
}

void TEnergyUnits::MyChecBoxPropertiesEditValueChanged()
{
    TEnergyPlant* u = Unit();
    if (!u || !u->State0() || !UseMilp()) return;
    // The warning asks the units' calculation object about the flags as the table shows
    // them; the item gets them only when the form stores.
    TOperState& s = *u->State0();
    const int32_t oldFlags = s.ControlFlags();
    const std::vector<uint32_t> oldStore = StoredIds(s.AllowedToStoreFuelIDs());
    const std::vector<uint32_t> oldTransmit = StoredIds(s.AllowedToTransmitFuelIDs());
    const bool calcChanged = u->GetCalcChanged();
    // Puts back everything the trial touches, including the mark for a new calculation, so that
    // trying a check mark doesn't count as a change to the unit.
    auto restore = [&] {
        s.SetControlFlags(oldFlags);
        WriteIds(s.AllowedToStoreFuelIDs(), oldStore);
        WriteIds(s.AllowedToTransmitFuelIDs(), oldTransmit);
        u->SetCalcChanged(calcChanged);
    };
    try {
        std::vector<uint32_t> store, transmit;
        s.SetControlFlags(SetControlFlags(&store, &transmit));
        WriteIds(s.AllowedToStoreFuelIDs(), store);
        WriteIds(s.AllowedToTransmitFuelIDs(), transmit);
        TEnergyPlantCalc* calc = GetEnergyPlantCalc();
        const bool warn = calc && calc->RaiseMilpRegionBoilerWarning(dtHeat);
        // Done before the message is reported, so the unit holds its stored values again while the
        // message is handled.
        restore();
        if (warn) {
            const QString text = MilpRegionsBoilerWarningText();
            if (!text.isEmpty()) ReportEventMessage(text, etWarning);
        }
    } catch (...) {
        // A failure during the trial must not leave the unstored choices in the unit; the
        // exception is then passed on.
        restore();
        throw;
    }
}

// Writes the table's choices into the unit and marks it for a new calculation where flags, fuel
// lists or non-availability have changed. Rows that don't apply keep their stored values, and
// without a unit nothing is done.
void TEnergyUnits::LocSetData()
{
    TEnergyPlant* u = Unit();
    if (!u) return;
    u->SetSiteID(SetSiteID());
    const int32_t oldFlags = u->State0() ? u->State0()->ControlFlags() : 0;
    std::vector<uint32_t> store, transmit;
    const int32_t newFlags = SetControlFlags(&store, &transmit);
    for (const TSetupRow& r : FRows) {
        const bool applies = RowApplies(r);
        if (r.Kind == rkForced && applies) {
            TExtCondCalc* ext = GetExtCondCalc();
            const uint32_t uid = ext ? ext->WeatherDataNameToUid(r.Text) : 0;
            u->SetMustRunUnitTSUID(uid);
            // Either a series or the plain On makes the unit run. A series with id 7 stores 7 and
            // true, On without a series stores 0 and true, and Off without one stores 0 and false.
            u->SetMustRunUnit(uid != 0 || r.Text == QLatin1String("On"));
        } else if (r.Kind == rkPriority && applies) {
            const int at = int(PriorityTexts().indexOf(r.Text));
            // A text outside the priority list gives -1 and leaves the type unchanged.
            if (at >= 0) u->SetAutoPrioType(TAutoPrioType(at));
        } else if (r.Kind == rkBoilerSubstitution && applies) {
            u->SetUseInBoilerSubstitutionKaloriMarkt(r.Checked);
        }
        // Where forced operation does not apply (no mixed-integer method), the stored
        // choice stays as it is.
    }
    if (TOperState* s = u->State0()) {
        // Cleared on each store and set again only when the control flags differ; changed fuel
        // lists alone set just the mark for a new calculation.
        s->SetOperChanged(false);
        if (newFlags != oldFlags) {
            s->SetControlFlags(newFlags);
            u->SetCalcChanged(true);
            s->SetOperChanged(true);
        }
        // The order of the ids counts in this comparison. If either list differs, both are
        // written.
        if (StoredIds(s->AllowedToStoreFuelIDs()) != store || StoredIds(s->AllowedToTransmitFuelIDs()) != transmit) {
            WriteIds(s->AllowedToStoreFuelIDs(), store);
            WriteIds(s->AllowedToTransmitFuelIDs(), transmit);
            u->SetCalcChanged(true);
        }
    }
    FAnnualNonAvailFrm->SetData(u->NonAvailableTimes());
    // Raises the mark only, so one set earlier by the flags or fuel lists stays.
    if (u->NonAvailableTimes().NonAvailChanged) u->SetCalcChanged(true);
}

}  // namespace kx
