/*
 * Lets the user choose conversion units, storages, transmissions and wholesale markets, enter an
 * upper value, a specific investment and a lifetime for them, and have optimal capacities
 * calculated. ShowOptimizer creates the form and loads the table; OK writes the entries back to
 * the data objects, and Calculate does the same before it runs CalculateOPTI and reads the results
 * into the visible rows. Table rows hold no pointers: the unique ID in each row is looked up again
 * whenever the data object is needed. FLoading keeps writes made by the program from being handled
 * as user input, and fCalculated tells whether the results still belong to the present inputs.
 */
#include "calcrun/ui/OptimizerFrm.h"

#include "calcrun/ui/OptimizerReportFrm.h"
#include "document/Calculation.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "document/ui/kALODataModule.h"
#include "economy/EcoDataCalc.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "units/SolarUnitData.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace kx {

// The first four texts are also the keys by which rows are told apart: AddRow writes one into the
// type column, and storing, calculating and labelling compare against it. They must therefore stay
// different from each other. The last two are the market direction entries and are compared as
// text in the same way.
const QString kOptiConversionUnit = QStringLiteral("Conversion unit");
const QString kOptiStorage = QStringLiteral("Storage");
const QString kOptiTransmission = QStringLiteral("Transmission");
const QString kOptiMarket = QStringLiteral("Market");
const QString kOptiImportCapacity = QStringLiteral("Import capacity");
const QString kOptiExportCapacity = QStringLiteral("Export capacity");

namespace {

// True only while btnCalculateClick is inside CalculateOPTI; other code reads it through
// OptiCalculationInProgress.
bool GOptiCalculating = false;

const QString kYears = QStringLiteral("years");
const QString kHighLowHint = QStringLiteral("Optimization will not work properly when calculation priority set to HIGH or LOW !");
const QString kHydroHint = QStringLiteral("Optimizer does not support hydro stores");

// The range test depends on the order of the enumerators: a type placed between puCHP and
// puHeatExchanger automatically gets the energy type combo box and the handling in
// EnergyTypeChanged.
bool HasChoiceOfEnergyType(TProductionUnitType T)
{
    return (T >= puCHP && T <= puHeatExchanger) || T == puElHeatPump;
}

// The first curve row stands for the whole unit when carriers, units and capacities are read. The
// pointer refers into the unit's own curve and is not owned by the caller; a unit without a state
// or with an empty curve gives null.
TPowerCurve* FirstCurveRow(TEnergyPlant& Unit)
{
    TOperState* s = Unit.State0();
    return s && s->PowerCurve().Count() > 0 ? &s->PowerCurve().Items(0) : nullptr;
}

// Without economy data the text is empty, so a cost label then starts with the slash: "/MW" in
// place of, say, "EUR/MW".
QString OptiCurrency()
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    return eco ? eco->GetCurrency() : QString();
}

QString Num(double V) { return FloatToStr(V); }

// Null means either that no storage has this ID or that the one found is not a TStStorageFuelData;
// callers cannot tell the two apart.
TStStorageFuelData* StorageOfUID(uint32_t UID)
{
    TStorageDataCalc* st = GetStorageDataCalc();
    for (int32_t i = 0; st && i < st->GetDataCount(); ++i)
        if (st->GetData(i)->UniqueID() == UID) return dynamic_cast<TStStorageFuelData*>(st->GetData(i));
    return nullptr;
}

// Searches the wholesale markets only, the same set from which the market list and the market rows
// are filled.
TPriorityPeriods* MarketOfUID(uint32_t UID)
{
    TPriorityPeriodsCalc* pp = GetPriorityPeriodsCalc();
    for (int32_t i = 0; pp && i < pp->GetMarketCount(mmtWholesale); ++i)
        if (pp->GetData(mmtWholesale, i)->UniqueID() == UID) return pp->GetData(mmtWholesale, i);
    return nullptr;
}

// Like the two lookups after it, gives null when the calculation object does not exist, so each
// caller has to test the result before using it.
TTransmissionData* TransmissionOfUID(uint32_t UID)
{
    TTransmissionCalc* tc = GetTransmissionCalc();
    return tc ? tc->UIDToData(UID) : nullptr;
}

TEnergyPlant* UnitOfUID(uint32_t UID)
{
    TEnergyPlantCalc* pc = GetEnergyPlantCalc();
    return pc ? pc->UIDToEnergyPlantData(UID) : nullptr;
}

TFuels* FuelOfUID(uint32_t UID)
{
    TFuelDataCalc* fc = GetFuelDataCalc();
    return fc ? fc->GetDataUID(UID) : nullptr;
}

// The text a unit list shows for a stored unit key; the key itself when the list lacks it.
QString ShownUnit(const char* List, const QString& Key)
{
    const TUnitSelectionList* l = kAloDM().UnitItem(QLatin1String(List));
    const QString shown = l ? GetConvAbbrev(*l, Key) : QString();
    return shown.isEmpty() ? Key : shown;
}

// A volume store is sized in its volume unit, every other store in its capacity unit.
QString StorageUnit(TStStorageFuelData& S)
{
    return S.CapacityType() == ctVolume ? ShownUnit("cboVolumenRep", S.VolumeUnitStr()) : S.CapacityUnitStr();
}

// An ID without a fuel gives an empty name, which the capacity and unit lookups accept and answer
// with 0 and "---".
QString FuelNameOfUID(uint32_t UID)
{
    TFuels* f = FuelOfUID(UID);
    return f ? f->GetDataName() : QString();
}

// Packs a cell position into one map key with the column in the low eight bits, so columns must
// stay below 256. Row 3, column 5 gives 3 * 256 + 5 = 773.
qint64 Key(int Row, int Col) { return (qint64(Row) << 8) | Col; }

}  // namespace

bool OptiCalculationInProgress() { return GOptiCalculating; }

// Takes the carrier's maximum from the first curve row. The input side is tried first, so a
// carrier found there yields its maximum consumption, and the maximum production is used only
// otherwise. An empty or unknown carrier, or a unit without a curve, gives 0, and callers must
// check for that before dividing.
double CapacityFromOrgPowerCurve(TEnergyPlant& Unit, const QString& E)
{
    TFuelDataCalc* fc = GetFuelDataCalc();
    if (E.isEmpty() || !fc || !fc->DataNameToData(E)) return 0;
    TPowerCurve* row = FirstCurveRow(Unit);
    if (!row) return 0;
    TEnergyTypesColl& et = row->energyTypes();
    if (et.CanUseThisInputType(E))
        if (TenergyType* t = et.getItemByTypeName(E)) return t->MaxConsRec.Value;
    if (et.CanUseThisOutputType(E))
        if (TenergyType* t = et.getItemByTypeName(E)) return t->MaxProdRec.Value;
    return 0;
}

// Tries input before output just as CapacityFromOrgPowerCurve does; keep the two in step, or the
// unit shown could belong to the other side than the number beside it. "---" is shown where no
// unit can be found.
QString EnergyTypePowerUnit(TEnergyPlant& Unit, const QString& E)
{
    const QString none = QStringLiteral("---");
    TFuelDataCalc* fc = GetFuelDataCalc();
    if (E.isEmpty() || !fc || !fc->DataNameToData(E)) return none;
    TPowerCurve* row = FirstCurveRow(Unit);
    if (!row) return none;
    TEnergyTypesColl& et = row->energyTypes();
    if (et.CanUseThisInputType(E))
        if (TPowerCurveElement* in = et.getInputelementByType(E)) return in->puAsString();
    if (et.CanUseThisOutputType(E))
        if (TPowerCurveElement* out = et.getOutputelementByType(E)) return out->puAsString();
    return none;
}

QString TOptimizerform::InfoText()
{
    return QStringLiteral("The assets will be optimized without considering minimum load or partload power curves.") +
           QStringLiteral(" It is assumed that the conversion units will be able to partload down to zero using the "
                          "maximum load efficiencies.") +
           QStringLiteral(" The length of the optimization period is set to a year.") + QStringLiteral("\t\r\t\r") +
           QStringLiteral("See the result of the calculation by selecting the Print button.") +
           QStringLiteral(" For the operational results select any of the reports and production graphic");
}

// Builds the controls but loads no project values into them. YearsInCalc and the project-changed
// hook are set by ShowOptimizer after construction, so LoadOptimizerTable has to be a separate,
// later call.
TOptimizerform::TOptimizerform(QWidget* Parent) : TKVOverviewBaseFormDialog(Parent)
{
    setObjectName(QStringLiteral("Optimizerform"));
    setWindowTitle(QStringLiteral("OPTIMIZE"));
    HelpContext = 1600;
    cxGroupBox1->setTitle(QStringLiteral("Update optimal capacities"));
    auto* v = new QVBoxLayout(Panel1);
    v->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Year used for optimizing"), Panel1));
    cboSelectYear = new QComboBox(Panel1);
    cboSelectYear->setObjectName(QStringLiteral("cboSelectYear"));
    top->addWidget(cboSelectYear);
    top->addWidget(new QLabel(QStringLiteral("Interest rate used for annuity"), Panel1));
    curedInterestRateforAnnuity = new QLineEdit(Panel1);
    curedInterestRateforAnnuity->setObjectName(QStringLiteral("curedInterestRateforAnnuity"));
    top->addWidget(curedInterestRateforAnnuity);
    top->addWidget(new QLabel(QStringLiteral("%"), Panel1));
    btnCalculate = new QPushButton(QStringLiteral("Calculate optimal capacities"), Panel1);
    btnCalculate->setObjectName(QStringLiteral("btnCalculate"));
    top->addWidget(btnCalculate);
    v->addLayout(top);

    laOptiInfo = new QLabel(Panel1);
    laOptiInfo->setObjectName(QStringLiteral("laOptiInfo"));
    laOptiInfo->setWordWrap(true);
    v->addWidget(laOptiInfo);

    v->addWidget(new QLabel(QStringLiteral("Select elements to be optimized"), Panel1));
    auto* lists = new QHBoxLayout;
    // Creates one of the four check lists, puts it in the shared row and connects it, so that all
    // four react to a tick in the same way.
    auto list = [&](const char* Name, const char* Empty) {
        auto* l = new QListWidget(Panel1);
        l->setObjectName(QLatin1String(Name));
        l->setToolTip(QLatin1String(Empty));
        l->setMaximumHeight(110);
        lists->addWidget(l);
        // itemChanged also fires while FillOptimizerSelections sets flags and check marks. Without
        // the FLoading test each of these would filter a table that is still being rebuilt.
        connect(l, &QListWidget::itemChanged, this, [this] {
            if (FLoading) return;
            fCalculated = false;
            ApplyFilter();
        });
        return l;
    };
    ccbEnergyUnits = list("ccbEnergyUnits", "select energy unit(s)");
    ccbStorages = list("ccbStorages", "select storage(s)");
    ccbTransmissions = list("ccbTransmissions", "select transmission(s)");
    ccbElecImpExp = list("ccbElecImpExp", "select electricity market(s)");
    v->addLayout(lists);

    tvOptiBand = new QTableWidget(0, kOptiColumnCount, Panel1);
    tvOptiBand->setObjectName(QStringLiteral("tvOptiBand"));
    // Titles are assigned by position, so their order must follow the column constants. The empty
    // ones head the columns that hold the unit of the value to their left.
    const QStringList bands = {QStringLiteral("Type"),
                               QStringLiteral("Name"),
                               QStringLiteral("Energy type"),
                               QStringLiteral("Upper value"),
                               QString(),
                               QStringLiteral("Specific investment"),
                               QString(),
                               QStringLiteral("Expected lifetime"),
                               QString(),
                               QStringLiteral("Calculated optimal\ncapacity"),
                               QString(),
                               QStringLiteral("Capacity in PC"),
                               QStringLiteral("Optifac"),
                               QStringLiteral("UID"),
                               QStringLiteral("Warning")};
    tvOptiBand->setHorizontalHeaderLabels(bands);
    tvOptiBand->setColumnWidth(colMainTech, 145);
    tvOptiBand->setColumnWidth(colTechnology, 159);
    tvOptiBand->setColumnWidth(colEnergyType, 124);
    // The capacity and factor columns stay hidden and serve as working values of the row. The
    // warning column is hidden only at first: a row with warning value 0 brings it into view.
    tvOptiBand->setColumnHidden(colCapfromOrgPowerCurve, true);
    tvOptiBand->setColumnHidden(colOptifac, true);
    tvOptiBand->setColumnHidden(colInfo, true);
    tvOptiBand->verticalHeader()->hide();
    v->addWidget(tvOptiBand, 1);
    // cellChanged is raised by program writes as well as by typing; SetCell raises FLoading so
    // that CellChanged can ignore the former.
    connect(tvOptiBand, &QTableWidget::cellChanged, this, [this](int R, int C) { CellChanged(R, C); });

    connect(cboSelectYear, &QComboBox::currentIndexChanged, this, [this] {
        if (!FLoading) fCalculated = false;
    });
    // textEdited is raised by typing but not by setText, so loading the stored rate needs no
    // FLoading test here.
    connect(curedInterestRateforAnnuity, &QLineEdit::textEdited, this, [this] { fCalculated = false; });
    connect(btnCalculate, &QPushButton::clicked, this, [this] { btnCalculateClick(); });

    // Only OK, print, copy as image and help of the base's buttons.
    buUpdate->hide();
    CancelBtn->hide();
    for (QPushButton* b : {buSingleGraph, buMultipleGraphs, buCarpet, buDurationCurve, buExportTSToClipbord, btnOpen,
                           buFx, buFxTest})
        b->hide();
    btnPrint->show();
    copyWindowButton->show();
    SetClickHandler(btnPrint, [this] { btnPrintClick(); });
    SetClickHandler(copyWindowButton, [this] { copyWindowButtonClick(); });
    // Removes the connections from the OK button to this form, so that a click runs only the
    // handler below: store first, then close. A lifetime of 0 does not keep the window open, since
    // InputIsOk is tested only before a calculation.
    disconnect(OKBtn, nullptr, this, nullptr);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        OKBtnClick();
        accept();
    });

    TFuelDataCalc* fc = GetFuelDataCalc();
    // Each name maps to itself because the dictionary is used only to test whether a carrier
    // exists. It is filled once per window.
    for (int32_t i = 0; fc && i < fc->FuelCount(); ++i) eTypeDic.insert(fc->FuelName(i), fc->FuelName(i));
    resize(1250, 640);
}

TOptimizerform::~TOptimizerform() = default;

void TOptimizerform::helpButtonClick()
{
    if (OverviewDialogHooks().ShowHelpContext) OverviewDialogHooks().ShowHelpContext(1600);
}

QString TOptimizerform::Cell(int Row, int Col) const
{
    // In a row with a combo box the user's choice changes the box and not the table item beneath
    // it, so the box has to be asked first.
    if (QComboBox* c = Col == colEnergyType ? EnergyTypeEditor(Row) : nullptr) return c->currentText();
    const QTableWidgetItem* it = tvOptiBand->item(Row, Col);
    return it ? it->text() : QString();
}

// The one way in which the program writes a cell. It creates a missing item, mutes the change
// handlers and records the text as the last accepted one, to which CellChanged returns after a
// refused entry.
void TOptimizerform::SetCell(int Row, int Col, const QString& Text)
{
    // The former state is put back at the end instead of false, because SetCell also runs inside
    // LoadOptimizerTable, where FLoading must stay raised until the whole table is filled.
    const bool wasLoading = FLoading;
    FLoading = true;
    if (Col == colEnergyType)
        if (QComboBox* c = EnergyTypeEditor(Row)) {
            // Blocks currentTextChanged for this write. The box is not editable, so setCurrentText
            // selects a matching entry and leaves the selection alone when there is none.
            const QSignalBlocker block(c);
            c->setCurrentText(Text);
        }
    QTableWidgetItem* it = tvOptiBand->item(Row, Col);
    if (!it) {
        it = new QTableWidgetItem;
        // Only the three input columns can be edited. The flag is set when the item is created,
        // which is why AddRow writes an empty text into every cell first: a cell without an item
        // would be editable by default.
        const bool editable = Col == colUpperValue || Col == colSpecCostValue || Col == colExpectedLifetime;
        if (!editable) it->setFlags(it->flags() & ~Qt::ItemIsEditable);
        if (Col == colUpperValue || Col == colSpecCostValue || Col == colExpectedLifetime || Col == colOptimalCapacity)
            it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        tvOptiBand->setItem(Row, Col, it);
    }
    it->setText(Text);
    FLastText.insert(Key(Row, Col), Text);
    FLoading = wasLoading;
}

// Gives null for rows whose energy type is fixed and shown as plain text; callers use this to tell
// the two sorts of row apart.
QComboBox* TOptimizerform::EnergyTypeEditor(int Row) const
{
    return qobject_cast<QComboBox*>(tvOptiBand->cellWidget(Row, colEnergyType));
}

// Upper and lower case are ignored and the first item of that name decides. A name that is not in
// the list counts as not checked.
bool TOptimizerform::IsChecked(const QListWidget* List, const QString& Name) const
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->text().compare(Name, Qt::CaseInsensitive) == 0)
            return List->item(i)->checkState() == Qt::Checked;
    return false;
}

// Sets every item of that name. Outside loading, a state that really changes raises itemChanged,
// which filters the table again and marks the results as out of date.
void TOptimizerform::SetChecked(QListWidget* List, const QString& Name, bool On)
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->text().compare(Name, Qt::CaseInsensitive) == 0)
            List->item(i)->setCheckState(On ? Qt::Checked : Qt::Unchecked);
}

// Compares the ID as text, since the table keeps it that way; -1 when no row has it.
int TOptimizerform::RowOfUID(uint32_t UID) const
{
    for (int r = 0; r < tvOptiBand->rowCount(); ++r)
        if (Cell(r, colUID) == QString::number(UID)) return r;
    return -1;
}

std::vector<int> TOptimizerform::ShownRows() const
{
    std::vector<int> rows;
    for (int r = 0; r < tvOptiBand->rowCount(); ++r)
        if (!tvOptiBand->isRowHidden(r)) rows.push_back(r);
    return rows;
}

// Shows a row when a checked item in one of the four lists has exactly its name. Rows are hidden
// and not removed, so the entries of unchecked elements survive and OKBtnClick still stores them.
void TOptimizerform::ApplyFilter()
{
    for (int r = 0; r < tvOptiBand->rowCount(); ++r) {
        const QString name = Cell(r, colTechnology);
        bool shown = false;
        for (const QListWidget* l : {ccbEnergyUnits, ccbStorages, ccbTransmissions, ccbElecImpExp})
            for (int i = 0; i < l->count() && !shown; ++i)
                shown = l->item(i)->checkState() == Qt::Checked && l->item(i)->text() == name;
        tvOptiBand->setRowHidden(r, !shown);
    }
}

// Reads a cell as a number after dropping thousand separators: with a comma as separator, "1,250"
// gives 1250. A blank cell is valid and counts as 1 for the lifetime and 0 elsewhere. False means
// that the text is no number.
bool TOptimizerform::ReadNumber(int Row, int Col, double& Value) const
{
    QString t = Cell(Row, Col).trimmed();
    t.remove(FormatSettings().ThousandSeparator);
    if (t.isEmpty()) {
        Value = Col == colExpectedLifetime ? 1 : 0;
        return true;
    }
    return TryStrToFloat(t, Value);
}

// Handles what the user types into the three input columns: refuse or accept, bring the text into
// its normal form, remember it, and mark the results as out of date. The data objects get these
// inputs only in OKBtnClick.
void TOptimizerform::CellChanged(int Row, int Col)
{
    if (FLoading) return;
    if (Col != colUpperValue && Col != colSpecCostValue && Col != colExpectedLifetime) return;
    double v = 0;
    const QString typed = Cell(Row, Col);
    // The isfinite test also refuses text that parses as infinity or not-a-number, which would
    // otherwise spread through the factor and the stored inputs.
    if (!ReadNumber(Row, Col, v) || !std::isfinite(v)) {
        // A refused text goes back to the last accepted value; nothing is written.
        SetCell(Row, Col, FLastText.value(Key(Row, Col)));
        axsShowMessage(QStringLiteral("'%1' is not a valid number.").arg(typed));
        return;
    }
    // Writes the default chosen by ReadNumber into a cleared cell, so that the user sees the value
    // that will be stored.
    if (typed.trimmed().isEmpty()) SetCell(Row, Col, Num(v));
    // Lifetimes are stored as whole years: 7.6 becomes 8. An entry of 0.4 becomes 0, which is
    // accepted here but stops a later calculation if the element is checked.
    if (Col == colExpectedLifetime) SetCell(Row, Col, Num(std::round(v)));
    FLastText.insert(Key(Row, Col), Cell(Row, Col));
    fCalculated = false;
    // The hidden factor is upper value divided by curve capacity, so a new upper value has to run
    // through EnergyTypeChanged with the carrier unchanged.
    if (Col == colUpperValue && Cell(Row, colMainTech) == kOptiConversionUnit)
        EnergyTypeChanged(Row, Cell(Row, colEnergyType));
}

// Rebuilds the four check lists from the stored "used" flags. It expects FLoading to be raised by
// its caller, because every item it adds raises itemChanged.
void TOptimizerform::FillOptimizerSelections()
{
    for (QListWidget* l : {ccbEnergyUnits, ccbStorages, ccbTransmissions, ccbElecImpExp}) l->clear();
    auto add = [](QListWidget* L, const QString& Name, bool On) {
        // Creating the item with the list as parent both inserts it and hands its ownership to the
        // list.
        auto* it = new QListWidgetItem(Name, L);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(On ? Qt::Checked : Qt::Unchecked);
    };
    TEnergyPlantCalc* pc = GetEnergyPlantCalc();
    int units = 0;
    // Must-run units are left out here and, by the same condition, in LoadOptimizerTable; change
    // both together, or a row would have no check box to show it.
    for (int32_t i = 0; pc && i < pc->ProductionUnitCount(); ++i)
        if (TEnergyPlant* u = pc->GetProdUnit(i); u && !u->MustRunUnit()) {
            add(ccbEnergyUnits, u->GetDataName(), u->OptiUsed());
            ++units;
        }
    ccbEnergyUnits->setVisible(units > 0);
    TStorageDataCalc* st = GetStorageDataCalc();
    for (int32_t i = 0; st && i < st->GetDataCount(); ++i)
        add(ccbStorages, st->GetData(i)->GetDataName(), st->GetData(i)->OptiUsed());
    TFuelDataCalc* fc = GetFuelDataCalc();
    ccbStorages->setVisible((st ? st->GetDataCount() : 0) + (fc ? fc->FuelCountRestricted() : 0) > 0);
    TTransmissionCalc* tc = GetTransmissionCalc();
    for (int32_t i = 0; tc && i < tc->GetDataCount(); ++i)
        add(ccbTransmissions, tc->GetData(i)->GetDataName(), tc->GetData(i)->OptiUsed());
    ccbTransmissions->setVisible(tc && tc->GetDataCount() > 0);
    TPriorityPeriodsCalc* pp = GetPriorityPeriodsCalc();
    for (int32_t i = 0; pp && i < pp->GetMarketCount(mmtWholesale); ++i)
        add(ccbElecImpExp, pp->GetData(mmtWholesale, i)->GetDataName(), pp->GetData(mmtWholesale, i)->OptiUsed);
    ccbElecImpExp->setVisible(pp && pp->AnyMarketWithMarktRestrictionsPresent());
}

// Appends one row for any kind of element. Type, ID and the common values must be in place before
// the last call, because SetOptiEnergyTypetoTable reads the type and the ID back from the cells to
// find the object.
void TOptimizerform::AddRow(const QString& Kind, uint32_t UID, const QString& Name, double Upper, double Spec,
                            int32_t Life, double OptCap)
{
    const int r = tvOptiBand->rowCount();
    tvOptiBand->insertRow(r);
    for (int c = 0; c < kOptiColumnCount; ++c) SetCell(r, c, QString());
    SetCell(r, colMainTech, Kind);
    SetCell(r, colTechnology, Name);
    SetCell(r, colUID, QString::number(UID));
    SetCell(r, colUpperValue, Num(Upper));
    SetCell(r, colSpecCostValue, Num(Spec));
    SetCell(r, colExpectedLifetime, QString::number(Life));
    SetCell(r, colExpectedLifeTimeLabel, kYears);
    // The stored optimum is shown only while the alternative's calculation data is unchanged;
    // after a change the cell stays blank, since the number would belong to older data. Without a
    // current alternative the stored number is shown.
    TKVMain* alt = CurrentKVMain();
    if (!(alt && alt->CalcDataChanged()))
        SetCell(r, colOptimalCapacity, FormatFloat(QStringLiteral("0.000;-,0.000"), OptCap));
    SetOptiEnergyTypetoTable(r);
}

// Fills the cells that depend on the kind of element: carrier or direction, units, curve capacity,
// factor and warning. If the object is not found, the row keeps just the common values from
// AddRow.
void TOptimizerform::SetOptiEnergyTypetoTable(int Row)
{
    const QString kind = Cell(Row, colMainTech);
    const uint32_t uid = Cell(Row, colUID).toUInt();
    const QString cur = OptiCurrency();
    // Upper value and optimal capacity always share one unit; only the cost has a unit of its own.
    auto units = [&](const QString& U, const QString& SpecU) {
        SetCell(Row, colUpperValueLabel, U);
        SetCell(Row, colSpecCostLabel, SpecU);
        SetCell(Row, colOptimalCapacityLabel, U);
    };
    // Value 0 stands for a real warning and 1 for information. A single 0 reveals the column for
    // the whole table, and the hint is also kept under the element's ID.
    auto warning = [&](int Value, const QString& Hint) {
        SetCell(Row, colInfo, QString::number(Value));
        if (QTableWidgetItem* it = tvOptiBand->item(Row, colInfo)) {
            it->setIcon(style()->standardIcon(Value == 0 ? QStyle::SP_MessageBoxWarning : QStyle::SP_MessageBoxInformation));
            it->setToolTip(Hint);
        }
        HintDic.insert(uid, Hint);
        if (Value == 0) tvOptiBand->setColumnHidden(colInfo, false);
    };
    if (kind == kOptiConversionUnit) {
        TEnergyPlant* u = UnitOfUID(uid);
        if (!u) return;
        const TProductionUnitType t = u->PUType();
        QString E, U;
        double M = u->optiMaxVal;
        bool known = true;
        // Finds the unit's carrier by type: the single output of its first state, the electricity
        // input of an electrolyzer, or the stored choice for types that offer one. Other types are
        // reported and keep an empty carrier and the maximum stored so far.
        switch (t) {
        case puWindfarm:
        case puSolarCollector:
        case puTubeSolarCollector:
        case puSolarPV:
            if (u->State0()) u->State0()->TryGetSingleFuelOutput(E);
            break;
        case puElectrolyzer:
            E = FuelNameOfUID(u->Electrolyzer().ElectricityInputID());
            break;
        default:
            if (HasChoiceOfEnergyType(t))
                E = eTypeDic.contains(u->OptiEnergyType()) ? u->OptiEnergyType() : QString();
            else
                known = false;
        }
        if (!known) {
            axsShowMessage(QStringLiteral("production unit type not implemented in SetOptiEnergyTypetoTable"));
        } else {
            // Collectors are sized by their area, PV by its installed electric capacity.
            const bool collector = t == puSolarCollector || t == puTubeSolarCollector;
            U = collector ? ShownUnit("cboAreaRep", u->SolarUnit().TotalAreaUnitStr()) : EnergyTypePowerUnit(*u, E);
            M = t == puSolarPV ? u->SolarUnit().InstalledElecCapacity() : CapacityFromOrgPowerCurve(*u, E);
            // Written to the unit at once, not at OK, so loading the table already updates this
            // value.
            u->optiMaxVal = M;
        }
        if (HasChoiceOfEnergyType(t)) {
            // The choice: every carrier the first curve row takes in, then every one it gives out.
            auto* cbo = new QComboBox(tvOptiBand);
            cbo->setObjectName(QStringLiteral("cboEP"));
            if (TPowerCurve* row = FirstCurveRow(*u)) {
                TFuelDataCalc* fc = GetFuelDataCalc();
                for (int pass = 0; pass < 2; ++pass)
                    for (int32_t i = 0; fc && i < fc->FuelCount(); ++i) {
                        const QString n = fc->FuelName(i);
                        if (pass == 0 ? row->energyTypes().CanUseThisInputType(n) : row->energyTypes().CanUseThisOutputType(n))
                            cbo->addItem(n);
                    }
            }
            // An empty or unlisted carrier gives index -1, which leaves the box without a
            // selection. The signal is connected only further down, so filling the box calls no
            // handler.
            cbo->setCurrentIndex(cbo->findText(E));
            tvOptiBand->setCellWidget(Row, colEnergyType, cbo);
            // Looks for the row that holds this box when the signal comes, so the handler does not
            // depend on the row number at the time of creation.
            connect(cbo, &QComboBox::currentTextChanged, this, [this, cbo](const QString& Text) {
                for (int r = 0; r < tvOptiBand->rowCount(); ++r)
                    if (EnergyTypeEditor(r) == cbo) EnergyTypeChanged(r, Text);
            });
        }
        SetCell(Row, colEnergyType, E);
        units(U, cur + QLatin1Char('/') + U);
        SetCell(Row, colCapfromOrgPowerCurve, Num(M));
        // Upper value as a multiple of the curve capacity: 6 over 4 gives 1.5. A capacity of 0
        // gives 0 and avoids the division.
        SetCell(Row, colOptifac, Num(M != 0 ? u->OptiUpperValue() / M : 0));
        // Any priority other than the calculated one gets value 0, which shows the warning column
        // with the hint about HIGH and LOW.
        if (u->AutoPrioType() != aptCalc)
            warning(0, kHighLowHint);
        else
            warning(1, QString());
    } else if (kind == kOptiStorage) {
        TStStorageFuelData* s = StorageOfUID(uid);
        if (!s) return;
        const QString U = StorageUnit(*s);
        SetCell(Row, colEnergyType, FuelNameOfUID(s->FuelId()));
        units(U, cur + QLatin1Char('/') + U);
        warning(1, s->CapacityType() == ctHydro ? kHydroHint : QString());
    } else if (kind == kOptiTransmission) {
        TTransmissionData* tr = TransmissionOfUID(uid);
        if (!tr) return;
        SetCell(Row, colEnergyType, tr->GetEnergyTypeName());
        if (tr->TransType() == ttSimple) {
            units(tr->CapPowerUnitStr(), cur + QLatin1Char('/') + tr->CapPowerUnitStr());
        } else {
            // A transmission that is not of the simple type is sized by its diameter, and its cost
            // is per diameter and length. With EUR, mm and m as settings the cost label reads
            // "EUR/mm/m".
            const QString diameter = Settings()->duSmallStr, length = Settings()->duLargeStr;
            units(diameter, cur + QLatin1Char('/') + diameter + QLatin1Char('/') + length);
        }
        warning(1, QString());
    } else if (kind == kOptiMarket) {
        TPriorityPeriods* m = MarketOfUID(uid);
        if (!m) return;
        if (!EnergyTypeEditor(Row)) {
            auto* cbo = new QComboBox(tvOptiBand);
            cbo->setObjectName(QStringLiteral("cboElecImpExp"));
            cbo->addItems({kOptiImportCapacity, kOptiExportCapacity});
            tvOptiBand->setCellWidget(Row, colEnergyType, cbo);
            connect(cbo, &QComboBox::currentTextChanged, this, [this, cbo](const QString& Text) {
                for (int r = 0; r < tvOptiBand->rowCount(); ++r)
                    if (EnergyTypeEditor(r) == cbo) MarketDirectionChanged(r, Text);
            });
        }
        const bool import = m->OptiCapacityDir == etDirImport;
        // SetCell selects the entry with signals blocked, so showing the stored direction does not
        // count as a change by the user.
        SetCell(Row, colEnergyType, import ? kOptiImportCapacity : kOptiExportCapacity);
        const QString U = import ? m->puMaxImportCapacityAsStr() : m->puMaxExportCapacityAsStr();
        units(U, cur + QLatin1Char('/') + U);
        warning(1, QString());
    }
}

// Runs after a new choice in the combo box and after a new upper value. It refreshes the three
// unit labels, the curve capacity and the factor; the chosen carrier itself is stored by
// OKBtnClick.
void TOptimizerform::EnergyTypeChanged(int Row, const QString& NewType)
{
    if (FLoading || Row < 0) return;
    fCalculated = false;
    if (Cell(Row, colMainTech) != kOptiConversionUnit) return;
    TEnergyPlant* u = UnitOfUID(Cell(Row, colUID).toUInt());
    // Types with a fixed carrier stop here, so their labels, capacity and factor stay as they were
    // loaded.
    if (!u || !HasChoiceOfEnergyType(u->PUType())) return;
    const QString U = EnergyTypePowerUnit(*u, NewType);
    SetCell(Row, colUpperValueLabel, U);
    SetCell(Row, colOptimalCapacityLabel, U);
    SetCell(Row, colSpecCostLabel, OptiCurrency() + QLatin1Char('/') + U);
    const double C = CapacityFromOrgPowerCurve(*u, NewType);
    SetCell(Row, colCapfromOrgPowerCurve, Num(C));
    double upper = 0;
    // With a capacity of 0 the division is skipped, and both the unit's maximum and the shown
    // factor keep their former values. Otherwise an upper value of 6 and a capacity of 4 give 1.5.
    if (C != 0 && ReadNumber(Row, colUpperValue, upper)) {
        u->optiMaxVal = C;
        SetCell(Row, colOptifac, Num(upper / C));
    }
}

// Import and export limits may have different units, so the labels follow the direction. The
// direction itself reaches the market only in OKBtnClick.
void TOptimizerform::MarketDirectionChanged(int Row, const QString& NewDirection)
{
    if (FLoading || Row < 0) return;
    fCalculated = false;
    TPriorityPeriods* m = MarketOfUID(Cell(Row, colUID).toUInt());
    if (!m) return;
    const QString U = NewDirection == kOptiImportCapacity ? m->puMaxImportCapacityAsStr() : m->puMaxExportCapacityAsStr();
    SetCell(Row, colUpperValueLabel, U);
    SetCell(Row, colOptimalCapacityLabel, U);
    SetCell(Row, colSpecCostLabel, OptiCurrency() + QLatin1Char('/') + U);
}

// Fills the year, the interest rate, the check lists and the table from the project. YearsInCalc
// must be set beforehand, because it decides how many years are offered.
void TOptimizerform::LoadOptimizerTable()
{
    FLoading = true;
    // Lowers the flag on every way out, also after an exception; if it stayed raised, the form
    // would ignore all further edits of the table.
    TFinally loaded([this] { FLoading = false; });
    TProjectIDCalc* pidc = GetProjectIDCalc();
    TProjectID* pid = pidc ? pidc->GetData() : nullptr;
    TExtCondCalc* ec = GetExtCondCalc();
    cboSelectYear->clear();
    for (int32_t y = 0; ec && y < YearsInCalc; ++y) cboSelectYear->addItem(ec->StartTimeStr(y));
    const int32_t year = pid ? pid->OptiYearNdx() : 0;
    // Keeps a stored index inside the years on offer: index 4 with two years selects 1. With no
    // years at all the upper bound is held at 0, since clamp needs a range that is not reversed.
    cboSelectYear->setCurrentIndex(std::clamp(year, 0, std::max(0, cboSelectYear->count() - 1)));
    const TDateTime start = ec && ec->GetData() ? ec->GetData()->GetCalcStart() : 0;
    // Each year moves the start by twelve months, so index 2 starts 24 months after the
    // calculation start. An empty box reports -1, which counts as the first year.
    lCalcStart = IncMonth(start, 12 * std::max(0, cboSelectYear->currentIndex()));
    lCalcEnd = IncMonth(lCalcStart, 12);
    curedInterestRateforAnnuity->setText(FormatFloat(QStringLiteral("0.0"), pid ? pid->OptiAnnuityInterestRate() : 0));

    FillOptimizerSelections();
    tvOptiBand->setRowCount(0);
    // The remembered texts are keyed by row number. As the numbers are used again for the new
    // rows, old entries must not remain.
    FLastText.clear();
    HintDic.clear();
    TEnergyPlantCalc* pc = GetEnergyPlantCalc();
    for (int32_t i = 0; pc && i < pc->ProductionUnitCount(); ++i)
        if (TEnergyPlant* u = pc->GetProdUnit(i); u && !u->MustRunUnit()) {
            u->PowerCurveMaxValuesEX(lCalcStart, IncMonth(lCalcStart, 12));
            AddRow(kOptiConversionUnit, u->UniqueID(), u->GetDataName(), u->OptiUpperValue(),
                   u->OptiSpecInvestmentPerUnit(), u->OptiLifeTime(), u->OptiCapCalculated);
        }
    TStorageDataCalc* st = GetStorageDataCalc();
    for (int32_t i = 0; st && i < st->GetDataCount(); ++i) {
        TStStorageBaseData* s = st->GetData(i);
        AddRow(kOptiStorage, s->UniqueID(), s->GetDataName(), s->OptiUpperValue(), s->OptiSpecInvestmentPerUnit(),
               s->OptiLifeTime(), s->FOptiCapCalculated);
    }
    TTransmissionCalc* tc = GetTransmissionCalc();
    for (int32_t i = 0; tc && i < tc->GetDataCount(); ++i) {
        TTransmissionData* t = tc->GetData(i);
        AddRow(kOptiTransmission, t->UniqueID(), t->GetDataName(), t->OptiUpperValue(), t->OptiSpecInvestmentPerUnit(),
               t->OptiLifeTime(), t->FOptiCapCalculated);
    }
    TPriorityPeriodsCalc* pp = GetPriorityPeriodsCalc();
    for (int32_t i = 0; pp && i < pp->GetMarketCount(mmtWholesale); ++i) {
        TPriorityPeriods* m = pp->GetData(mmtWholesale, i);
        // A market without restrictions gets no row, so OKBtnClick leaves its stored inputs
        // untouched.
        if (!m->IsMarketRestrictionsPresent()) continue;
        AddRow(kOptiMarket, m->UniqueID(), m->GetDataName(), m->OptiUpperValue, m->OptiSpecInvestmentPerUnit,
               m->OptiLifeTime, m->OptiCalculated());
    }
    // Filtering comes last because the check lists could not trigger it while FLoading was raised.
    ApplyFilter();
}

void TOptimizerform::MarkProjectChanged(bool Changed)
{
    // The inputs are stored with the project: a change must not be lost on closing
    // unsaved (the calculation flags stay as they are).
    if (Changed && MarkProjectChangedHook) MarkProjectChangedHook();
}

// Copies the whole form into the project: first year and interest rate, then every row, hidden
// ones included. It notes whether anything differs and reports that once at the end. A missing
// object gives a message and the remaining rows are still stored.
void TOptimizerform::OKBtnClick()
{
    bool changed = false;
    // Assigns a field only when the value differs and remembers that it did. It suits the markets,
    // whose inputs are plain members; the other kinds have setters and are compared beforehand.
    auto put = [&changed](auto& Field, auto Value) {
        if (Field != Value) {
            Field = Value;
            changed = true;
        }
    };
    TProjectIDCalc* pidc = GetProjectIDCalc();
    if (TProjectID* pid = pidc ? pidc->GetData() : nullptr) {
        const int32_t year = std::max(0, cboSelectYear->currentIndex());
        if (pid->OptiYearNdx() != year) {
            pid->SetOptiYearNdx(year);
            changed = true;
        }
        double rate = 0;
        QString rt = curedInterestRateforAnnuity->text().trimmed();
        rt.remove(FormatSettings().ThousandSeparator);
        // An empty rate is stored as 0. Unreadable text keeps the stored rate and shows a message,
        // while the other inputs are still saved.
        if (rt.isEmpty() || TryStrToFloat(rt, rate)) {
            if (pid->OptiAnnuityInterestRate() != rate) {
                pid->SetOptiAnnuityInterestRate(rate);
                changed = true;
            }
        } else {
            axsShowMessage(QStringLiteral("'%1' is not a valid interest rate.").arg(rt));
        }
        TExtCondCalc* ec = GetExtCondCalc();
        // Keeps the twelve-month period in step with the chosen year, by the same rule as in
        // LoadOptimizerTable.
        lCalcStart = IncMonth(ec && ec->GetData() ? ec->GetData()->GetCalcStart() : 0, 12 * year);
        lCalcEnd = IncMonth(lCalcStart, 12);
    }
    struct TIn {
        double Upper = 0, Spec = 0;
        int32_t Life = 0;
    };
    // The results of ReadNumber are not tested here, because CellChanged has already put back the
    // last accepted text in place of anything unreadable.
    auto inputs = [this](int r) {
        TIn in;
        ReadNumber(r, colUpperValue, in.Upper);
        ReadNumber(r, colSpecCostValue, in.Spec);
        double life = 0;
        ReadNumber(r, colExpectedLifetime, life);
        in.Life = int32_t(std::lround(life));
        return in;
    };
    // Only ever lowers InputIsOk, so whoever wants to test it must raise it first, as
    // btnCalculateClick does. A lifetime of 0 matters only for checked elements, since an annuity
    // cannot be spread over 0 years.
    auto checkLife = [this](bool Used, int32_t Life) {
        if (Used && Life == 0) InputIsOk = false;
    };
    for (const QString& kind : {kOptiConversionUnit, kOptiStorage, kOptiTransmission, kOptiMarket})
        for (int r = 0; r < tvOptiBand->rowCount(); ++r) {
            if (Cell(r, colMainTech) != kind) continue;
            const uint32_t uid = Cell(r, colUID).toUInt();
            const TIn in = inputs(r);
            if (kind == kOptiConversionUnit) {
                TEnergyPlant* u = UnitOfUID(uid);
                if (!u) {
                    axsShowMessage(QStringLiteral("Energy Unit Not found"));
                    continue;
                }
                // A carrier that is not in the dictionary is stored as empty, the same rule by
                // which the table drops it on loading.
                const QString e = eTypeDic.contains(Cell(r, colEnergyType)) ? Cell(r, colEnergyType) : QString();
                const bool used = IsChecked(ccbEnergyUnits, u->GetDataName());
                // The comparison has to come before the setters; afterwards the values would be
                // equal and the change would go unnoticed.
                changed = changed || u->OptiUpperValue() != in.Upper || u->OptiSpecInvestmentPerUnit() != in.Spec ||
                          u->OptiLifeTime() != in.Life || u->OptiEnergyType() != e || u->OptiUsed() != used;
                u->SetOptiUpperValue(in.Upper);
                u->SetOptiSpecInvestmentPerUnit(in.Spec);
                u->SetOptiLifeTime(in.Life);
                u->SetOptiEnergyType(e);
                u->SetOptiUsed(used);
                checkLife(used, in.Life);
            } else if (kind == kOptiStorage) {
                TStStorageFuelData* s = StorageOfUID(uid);
                // The row's ID is looked up among the fuels as well as the storages. Whichever is
                // found takes the inputs, and the message appears only when neither exists.
                TFuels* f = FuelOfUID(uid);
                if (!s && !f) {
                    axsShowMessage(QStringLiteral("Storage not found"));
                    continue;
                }
                const bool used = IsChecked(ccbStorages, Cell(r, colTechnology));
                if (s) {
                    changed = changed || s->OptiUpperValue() != in.Upper || s->OptiSpecInvestmentPerUnit() != in.Spec ||
                              s->OptiLifeTime() != in.Life || s->OptiUsed() != used;
                    s->SetOptiUpperValue(in.Upper);
                    s->SetOptiSpecInvestmentPerUnit(in.Spec);
                    s->SetOptiLifeTime(in.Life);
                    s->SetOptiUsed(used);
                }
                if (f) {
                    changed = changed || f->OptiUpperValue() != in.Upper || f->OptiSpecInvestmentPerUnit() != in.Spec ||
                              f->OptiLifeTime() != in.Life || f->OptiUsed() != used;
                    f->SetOptiUpperValue(in.Upper);
                    f->SetOptiSpecInvestmentPerUnit(in.Spec);
                    f->SetOptiLifeTime(in.Life);
                    f->SetOptiUsed(used);
                }
                checkLife(used, in.Life);
            } else if (kind == kOptiTransmission) {
                TTransmissionData* t = TransmissionOfUID(uid);
                if (!t) {
                    axsShowMessage(QStringLiteral("Transmission not found"));
                    continue;
                }
                const bool used = IsChecked(ccbTransmissions, t->GetDataName());
                changed = changed || t->OptiUpperValue() != in.Upper || t->OptiSpecInvestmentPerUnit() != in.Spec ||
                          t->OptiLifeTime() != in.Life || t->OptiUsed() != used;
                t->SetOptiUpperValue(in.Upper);
                t->SetOptiSpecInvestmentPerUnit(in.Spec);
                t->SetOptiLifeTime(in.Life);
                t->SetOptiUsed(used);
                checkLife(used, in.Life);
            } else {
                TPriorityPeriods* m = MarketOfUID(uid);
                if (!m) {
                    axsShowMessage(QStringLiteral("Market not found"));
                    continue;
                }
                const bool used = IsChecked(ccbElecImpExp, m->GetDataName());
                put(m->OptiUpperValue, in.Upper);
                put(m->OptiSpecInvestmentPerUnit, in.Spec);
                put(m->OptiLifeTime, in.Life);
                put(m->OptiUsed, used);
                // Every text other than the import entry is stored as export.
                put(m->OptiCapacityDir, Cell(r, colEnergyType) == kOptiImportCapacity ? etDirImport : etDirExport);
                checkLife(used, in.Life);
            }
        }
    MarkProjectChanged(changed);
}

// Stores the inputs, checks them, runs the optimization and brings the results back into both the
// table and the data objects. Gives false when a lifetime is refused, when there is no current
// alternative or when the calculation itself reports failure. The inputs are stored in all of
// these cases.
bool TOptimizerform::btnCalculateClick()
{
    // Must be raised before OKBtnClick, which only lowers it; otherwise one refused lifetime would
    // block every later calculation in this window.
    InputIsOk = true;
    OKBtnClick();
    if (!InputIsOk) {
        axsShowMessage(QStringLiteral("Expected lifetime must be longer than 0 years when calculating annuity"));
        return false;
    }
    TKVMain* alt = CurrentKVMain();
    if (!alt) return false;
    bool ok = false;
    {
        // The enclosing block limits the flag to the calculation itself, and it is cleared even if
        // CalculateOPTI throws.
        GOptiCalculating = true;
        TFinally cleared([] { GOptiCalculating = false; });
        ok = alt->CalculateOPTI();
    }
    auto show = [this](int Row, double Capacity) {
        SetCell(Row, colOptimalCapacity, FormatFloat(QStringLiteral("0.000;-,0.000"), Capacity));
    };
    // Only rows of checked elements take results; hidden rows keep what they had.
    const std::vector<int> rows = ShownRows();
    for (const QString& kind : {kOptiStorage, kOptiConversionUnit, kOptiTransmission, kOptiMarket})
        for (int r : rows) {
            if (Cell(r, colMainTech) != kind) continue;
            const uint32_t uid = Cell(r, colUID).toUInt();
            double upper = 0;
            ReadNumber(r, colUpperValue, upper);
            if (kind == kOptiStorage) {
                TStStorageFuelData* s = StorageOfUID(uid);
                if (!s) continue;
                double c = s->OptiResultSize();
                // For a volume store the result is multiplied by its volume factor, so that it
                // fits the volume unit of the column: a size of 10 and a factor of 2 give 20.
                // Other stores use the result as it is.
                if (s->CapacityType() == ctVolume) c *= s->OptiVolumeEnergyFactor();
                s->FOptiCapCalculated = c;
                show(r, c);
            } else if (kind == kOptiConversionUnit) {
                TEnergyPlant* u = UnitOfUID(uid);
                if (!u) continue;
                // The result is a share of the upper value: 0.4 with an upper value of 50 gives
                // 20. Markets are scaled the same way below.
                u->OptiCapCalculated = u->OptiResultDelta() * upper;
                show(r, u->OptiCapCalculated);
            } else if (kind == kOptiTransmission) {
                TTransmissionData* t = TransmissionOfUID(uid);
                if (!t) continue;
                t->FOptiCapCalculated = t->OptiResultSize();
                TTransmissionCalc* tc = GetTransmissionCalc();
                // With transmission constraints included, the cell shows the matching diameter
                // rounded to a whole number, while the data object keeps the calculated size.
                if (tc && tc->IncludeTransmissionConstraints())
                    show(r, std::round(tc->HydraulicCapacityToDiameter(*t)));
                else
                    show(r, t->FOptiCapCalculated);
            } else {
                TPriorityPeriods* m = MarketOfUID(uid);
                if (!m) continue;
                m->SetOptiCalculated(m->OptiResultDelta * upper);
                show(r, m->OptiCalculated());
            }
        }
    // After a calculation that failed this stays false, so the next print calculates again.
    fCalculated = ok;
    return ok;
}

void TOptimizerform::btnPrintClick()
{
    // Any edit since the last calculation has cleared fCalculated, so the results are brought up
    // to date before the report is assembled from the form.
    if (!fCalculated) btnCalculateClick();
    TOptimizerReportLists lists = AssembleOptimizerReport(*this);
    ShowOptimizerReport(cboSelectYear->currentText(), curedInterestRateforAnnuity->text(), lists.Inputs,
                        lists.Capacities, lists.Economy);
}

// Runs the optimizer as a modal window that lives for the length of this call. The hook and the
// number of years must be set before the table is loaded and the user can store anything.
void ShowOptimizer(QWidget* Parent, const TOptimizerWindowHooks& Hooks)
{
    if (Hooks.HideGraphical) Hooks.HideGraphical();
    TOptimizerform form(Parent);
    form.MarkProjectChangedHook = Hooks.MarkProjectChanged;
    TExtCondCalc* ec = GetExtCondCalc();
    form.YearsInCalc = ec ? ec->YearsInCalculation() : 0;
    form.fCalculated = false;
    form.InputIsOk = true;
    form.laOptiInfo->setText(TOptimizerform::InfoText());
    form.raise();
    form.LoadOptimizerTable();
    {
        // Declared after the form and thus run before the form is destroyed, so it can still read
        // fCalculated once the window has closed. The notice appears only after a successful
        // calculation with a number of alternatives other than one, or a calculation span other
        // than one year.
        TFinally after([&form, ec, Parent] {
            if (form.fCalculated && (KVMainList().Count() != 1 || (ec && ec->YearsInCalculation() != 1)))
                axsShowMessage(QStringLiteral("When planning period is longer than 1 year or when having one or more "
                                              "alternatives it is not possible to see the result of the OPTIMIZE "
                                              "calculation in the reports."));
            if (Parent) Parent->activateWindow();
        });
        form.exec();
    }
}

}  // namespace kx
