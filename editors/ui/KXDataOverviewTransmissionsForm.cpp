/*
 * Fills a grid with transmission lines and writes edited cells back to them. FillEditorLists reads
 * the project settings into two flags, hydraulic constraints and operation restrictions, which
 * then decide both what ShowDataInNode writes and which editor a cell offers. A row is therefore
 * either hydraulic (pipe data and calculated results) or plain (capacity and loss with units).
 * Edits travel through the set of changed cells: ValidateChangedCells checks those cells and
 * ApplyNodeToData stores them, leaving the unchanged data of a line alone. A change of resource
 * also adjusts the unit cells of its row and records them as changed.
 */
#include "editors/ui/KXDataOverviewTransmissionsForm.h"

#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "editors/ui/TransmissionForm.h"
#include "formula/FunctionList.h"
#include "formula/KVCUtils.h"
#include "foundation/axsDialogs.h"
#include "foundation/ui/SelectFromListDlg.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "platform/rtl/NumFormat.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"

#include <QtWidgets/QTreeView>

#include <cmath>

namespace kx {

namespace {

// Takes a pointer to member, so one helper serves the power unit and the temperature unit alike.
// Without settings the result is empty and the number is shown with no unit text.
QString SettingUnit(QString TSettings::*Field)
{
    const TSettings* s = Settings();
    return s ? UnitDisplayText(s->*Field, QString()) : QString();
}

// The moment at which the calculated hydraulic columns are evaluated; 0 when there is no external
// conditions object.
TDateTime GridCalcStart()
{
    TExtCondCalc* ext = GetExtCondCalc();
    return ext ? ext->CalcStartTime() : 0;
}

// Id 0 stands for "no resource" and gives null without a lookup, so callers can pass the result of
// RowFuelId directly.
TFuels* FuelById(uint32_t Id)
{
    TFuelDataCalc* calc = GetFuelDataCalc();
    return calc && Id ? calc->GetDataUID(Id) : nullptr;
}

// Case is ignored, so a unit cell that differs from the list in case alone counts as valid and is
// not replaced by EnergyTypeChanged.
bool UnitListed(const TUnitEntries& L, const QString& S)
{
    for (const TUnitEntry& e : L)
        if (e.Text.compare(S, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Brings the site data up to date first and the line data second. It runs before site names or
// free connections are read, and again after a line was added; a calculation object that does not
// exist is skipped.
void RefreshLines()
{
    if (TSitesDataCalc* s = GetSitesDataCalc()) s->UpdateInternalData(0, 0);
    if (TTransmissionCalc* t = GetTransmissionCalc()) t->UpdateInternalData(0, 0);
}

}  // namespace

TKXDataOverviewTransmissionsForm::TKXDataOverviewTransmissionsForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewTransmissionsForm"));
    FormCreate();
    // The add button comes from AddOwnRibbonItems instead, because a new line first needs a
    // resource chosen by the user.
    FUseDefaultAddRibbon = false;
    FEnergyTypeDM = new TEnergyTypeSelectionModule(this);
    FEnergyTypeDM->AllowOnlyRestricted();
    // The id handed over is ignored: EnergyTypeChanged works on the focused row and finds the
    // resource from that row's own cell.
    FEnergyTypeDM->OnEnergyTypeChanged = [this](uint32_t) { EnergyTypeChanged(Grid()->FocusedRow()); };
    TKXOverviewModel* m = Grid()->Model();
    // The colour column is hidden in the model and in the view, and FillEditorLists repeats both
    // steps after the base class has filled its lists.
    m->Column(colColor).Visible = false;
    Grid()->setColumnHidden(colColor, true);
    // Each index returned here is the key for reading, writing and validating that column later. A
    // unit column has no caption and directly follows the column of its value.
    colEnergyType = AddColumn(QStringLiteral("colEnergyType"), QStringLiteral("Type"), &erTypeCombo);
    colSiteA = AddColumn(QStringLiteral("colSiteA"), QStringLiteral("Site A"), &erCboSites);
    colSiteB = AddColumn(QStringLiteral("colSiteB"), QStringLiteral("Site B"), &erCboSites);
    colAtoB = AddColumn(QStringLiteral("colAtoB"), QStringLiteral("A to B"), &erCheck);
    colBtoA = AddColumn(QStringLiteral("colBtoA"), QStringLiteral("B to A"), &erCheck);
    colCapacity = AddColumn(QStringLiteral("colCapacity"), QStringLiteral("Capacity"), &erFormulaTextEdit);
    ColCapacityUnit = AddColumn(QStringLiteral("ColCapacityUnit"), QString(), &erPowerUnitCombo);
    colLoss = AddColumn(QStringLiteral("colLoss"), QStringLiteral("Loss"), &erFormulaTextEdit);
    colLossUnit = AddColumn(QStringLiteral("colLossUnit"), QString(), &erPowerUnitCombo);
    colZoneNdx = AddColumn(QStringLiteral("colZoneNdx"), QStringLiteral("Zoneindex"), &erShown);
    colSuplyTemp = AddColumn(QStringLiteral("colSuplyTemp"), QStringLiteral("Flow temperature"), &erShown);
    colRetrurnTemp = AddColumn(QStringLiteral("colRetrurnTemp"), QStringLiteral("Return temperature"), &erShown);
    colPipeLength = AddColumn(QStringLiteral("colPipeLength"), QStringLiteral("Length"), &erLength);
    colInternalDiameter = AddColumn(QStringLiteral("colInternalDiameter"), QStringLiteral("Internal diameter"), &erDiameter);
    colPipeRoughness = AddColumn(QStringLiteral("colPipeRoughness"), QStringLiteral("Pipe roughness"), &erRoughness);
    colHeatLoss = AddColumn(QStringLiteral("colHeatLoss"), QStringLiteral("Specific heat loss"), &erHeatLoss);
    colVelocity = AddColumn(QStringLiteral("colVelocity"), QStringLiteral("Max. velocity"), &erVelocity);
    colPressure = AddColumn(QStringLiteral("colPressure"), QStringLiteral("Max. pressure gradient"), &erPressure);
    colGroundTemp = AddColumn(QStringLiteral("colGroundTemp"), QStringLiteral("Ground temperature"), &erFormulaTextEdit);
    colGroundTempUnit = AddColumn(QStringLiteral("colGroundTempUnit"), QString(), &erBlankTextEdit);
    colTransCapacity = AddColumn(QStringLiteral("colTransCapacity"), QStringLiteral("Transmission capacity"), &erShown);
    colTransLoss = AddColumn(QStringLiteral("colTransLoss"), QStringLiteral("Transmission losses"), &erShown);
    colNonAvailPeriods =
        AddColumn(QStringLiteral("colNonAvailPeriods"), QStringLiteral("Non availability periods"), &erShownCheck);
    colOperationFrom = AddColumn(QStringLiteral("colOperationFrom"), QStringLiteral("Operation restricted from"), &erDate);
    colOperationTo = AddColumn(QStringLiteral("colOperationTo"), QStringLiteral("To"), &erDate);

    // Gives a column its editor on rows of one kind and a blank cell on the other. A line counts
    // as hydraulic when its own type says so and the project includes transmission constraints.
    // With the constraints off, a ttHydraulic line yields hydraulic == false, so Capacity gets the
    // formula editor and Length stays blank. Props is kept as a pointer, so it must point to
    // something that lives as long as the form, such as a member.
    const auto byKind = [this, m](int Col, bool Hydraulic, const TKXEditorProps* Props) {
        m->Column(Col).GetEditProperties = [this, Hydraulic, Props](TKXOverviewRow* Row) -> const TKXEditorProps* {
            const TTransmissionData* t = LineOf(Row);
            if (!t) return &erBlankTextEdit;
            const bool hydraulic = FHasHydraulicSettings && t->TransType() == ttHydraulic;
            return hydraulic == Hydraulic ? Props : &erBlankTextEdit;
        };
    };
    for (int c : {colCapacity, colLoss}) byKind(c, false, &erFormulaTextEdit);
    // One combo is shared by both unit columns and all rows, and its items are rebuilt for the row
    // asked about. The returned pointer therefore describes the latest row asked about, so the
    // list must not be kept for another row.
    for (int c : {ColCapacityUnit, colLossUnit})
        m->Column(c).GetEditProperties = [this](TKXOverviewRow* Row) -> const TKXEditorProps* {
            const TTransmissionData* t = LineOf(Row);
            if (!t || (FHasHydraulicSettings && t->TransType() == ttHydraulic)) return &erBlankTextEdit;
            erPowerUnitCombo.Items.clear();
            for (const TUnitEntry& e : PowerUnitsOf(FuelById(RowFuelId(Row)))) erPowerUnitCombo.Items << e.Text;
            return &erPowerUnitCombo;
        };
    byKind(colPipeLength, true, &erLength);
    byKind(colInternalDiameter, true, &erDiameter);
    byKind(colPipeRoughness, true, &erRoughness);
    byKind(colHeatLoss, true, &erHeatLoss);
    byKind(colVelocity, true, &erVelocity);
    byKind(colPressure, true, &erPressure);
    byKind(colGroundTemp, true, &erFormulaTextEdit);
    // Unlike the columns above, the dates depend on the project flag and not on the kind of line,
    // so hydraulic and plain rows can both have them.
    for (int c : {colOperationFrom, colOperationTo})
        m->Column(c).GetEditProperties = [this](TKXOverviewRow* Row) -> const TKXEditorProps* {
            return LineOf(Row) && FHasOperationRestrictions ? &erDate : &erBlankTextEdit;
        };
    // These cells exist for both kinds of line; a row without a line behind it gets blank cells.
    for (int c : {colEnergyType, colSiteA, colSiteB, colAtoB, colBtoA})
        m->Column(c).GetEditProperties = [this, c](TKXOverviewRow* Row) -> const TKXEditorProps* {
            if (!LineOf(Row)) return &erBlankTextEdit;
            if (c == colEnergyType) return &erTypeCombo;
            return c == colSiteA || c == colSiteB ? &erCboSites : &erCheck;
        };

    connect(Grid()->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FocusedNodeChanged(); });
    // The handler already installed is kept and called first, then the resource change is dealt
    // with. Replacing it without this call would lose what it does for every edited cell.
    std::function<void(TKXOverviewRow*, int)> record = m->OnValueEdited;
    m->OnValueEdited = [this, record](TKXOverviewRow* Row, int Col) {
        if (record) record(Row, Col);
        if (Row && Col == colEnergyType) EnergyTypeChanged(Row);
    };
    // The frozen columns are a separate view, so both views are connected; DblClick then reads the
    // focused cell from the main grid whichever view was clicked.
    for (QTreeView* v : {static_cast<QTreeView*>(Grid()), static_cast<QTreeView*>(Grid()->Frozen())})
        connect(v, &QTreeView::doubleClicked, this, [this] { DblClick(); });
}

TKXDataOverviewTransmissionsForm::~TKXDataOverviewTransmissionsForm() = default;

// Null for a missing row, a row without data, or data that is not a transmission line. The other
// methods use it as their test for whether a row may be treated as a line.
TTransmissionData* TKXDataOverviewTransmissionsForm::LineOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data ? dynamic_cast<TTransmissionData*>(Row->Data->BaseData()) : nullptr;
}

// The cell text wins over the stored resource, so a choice that is not applied yet already counts.
// If the line holds resource 5 and the cell now names resource 9, the unit lists are those of 9.
// An empty or unknown name falls back to the line's own id, and without a line the result is 0.
uint32_t TKXDataOverviewTransmissionsForm::RowFuelId(const TKXOverviewRow* Row) const
{
    const QString name = Row ? Row->Value(colEnergyType).toString() : QString();
    if (TFuelDataCalc* calc = GetFuelDataCalc(); calc && !name.isEmpty())
        if (const uint32_t id = calc->DataNameToUid(name)) return id;
    const TTransmissionData* t = LineOf(Row);
    return t ? t->FuelId() : 0;
}

void TKXDataOverviewTransmissionsForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    // The line's colour is edited in its editor and the diagram.
    Grid()->Model()->Column(colColor).Visible = false;
    Grid()->setColumnHidden(colColor, true);
    TProjectIDCalc* pidCalc = GetProjectIDCalc();
    const TProjectID* pid = pidCalc ? pidCalc->GetData() : nullptr;
    // Both flags must be set before rows are shown, since ShowDataInNode and the editor callbacks
    // read them. Either of the two modules is enough to open the date columns; without project
    // data both flags are false and all lines appear as plain ones.
    FHasOperationRestrictions = pid && (pid->BudgetModuleSelected() || pid->InvestModuleSelected());
    FHasHydraulicSettings = pid && pid->IncludeTransmissionConstraints();
    RefreshLines();
    erCboSites.Items.clear();
    if (TSitesDataCalc* sites = GetSitesDataCalc()) {
        TObjectStringList names;
        sites->SiteNames(names);
        erCboSites.Items = names.Strings;
    }
    // The module's resource list is refreshed before it is copied, otherwise the combo would offer
    // the previous names.
    FEnergyTypeDM->RefreshFuels();
    erTypeCombo.Items.clear();
    for (const TCarrierEntry& e : FEnergyTypeDM->EnergyTypes()) erTypeCombo.Items << e.Name;
}

// Prepares the values the hydraulic columns are calculated from: temperature zones, then flow and
// return temperatures, then ground temperatures. Each check is made after the step before it has
// run, so the checks should not be gathered at the top. False means a step was not possible, for
// example with fewer than two sites; steps already done are not undone. It runs again for each
// hydraulic row shown, so its cost grows with the number of such rows.
bool TKXDataOverviewTransmissionsForm::ComputeHydraulicValues()
{
    TSitesDataCalc* sites = GetSitesDataCalc();
    TTransmissionCalc* lines = GetTransmissionCalc();
    if (!sites || !lines || !sites->CalcTemperatureZonesPossible() || sites->SiteListCount() < 2) return false;
    sites->CalcTemperatureZones();
    if (!sites->PopulateSupplyAndReturnTemperaturesPossible(kHeatFuelID)) return false;
    sites->PopulateSupplyAndReturnTemperatures();
    if (!lines->PopulateAGroundTemperaturesPossible()) return false;
    lines->PopulateAGroundTemperatures();
    return true;
}

void TKXDataOverviewTransmissionsForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    TTransmissionData* t = LineOf(Row);
    // Rows that are not lines, and data flagged as bold, keep what the base class has shown.
    if (!t || Data->HasBoldData()) return;
    TKXOverviewModel* m = Grid()->Model();
    TSitesDataCalc* sites = GetSitesDataCalc();
    // The site lookup answers "-1" for an unknown id; that text is turned into an empty cell.
    const auto siteName = [&](uint32_t Id) {
        const QString n = sites ? sites->UidToSiteName(Id) : QString();
        return n == QLatin1String("-1") ? QString() : n;
    };
    m->SetValue(Row, colColor, t->Color());
    m->SetValue(Row, colEnergyType, t->GetEnergyTypeName());
    m->SetValue(Row, colSiteA, siteName(t->SiteA()));
    m->SetValue(Row, colSiteB, siteName(t->SiteB()));
    m->SetValue(Row, colAtoB, t->SiteACanTransmitToB());
    m->SetValue(Row, colBtoA, t->SiteBCanTransmitToA());
    const QString decimal = FormatSettings().DecimalSeparator;
    // The same test as in the editor callbacks of the constructor. The two must stay in step, or
    // values would land in cells that have no editor.
    if (FHasHydraulicSettings && t->TransType() == ttHydraulic) {
        const TDateTime t0 = GridCalcStart();
        TTransmissionCalc* lines = GetTransmissionCalc();
        const QString power = SettingUnit(&TSettings::puFuelStr), temp = SettingUnit(&TSettings::tuTemperatureStr);
        try {
            // Capacity and loss need the prepared values, so both cells stay empty when the
            // preparation fails; the zone and temperature cells below are still attempted.
            if (lines && ComputeHydraulicValues()) {
                m->SetValue(Row, colTransCapacity,
                            FormatFloat(QStringLiteral("0.##"), lines->CapacityWithTransmissionConstraints(*t, t0, nullptr, false)) +
                                QLatin1Char(' ') + power);
                m->SetValue(Row, colTransLoss,
                            FormatFloat(QStringLiteral("0.##"), lines->LossWithTransmissionConstraints(*t, t0, nullptr, false)) +
                                QLatin1Char(' ') + power);
            }
            // Zones are counted from 0 internally and from 1 on screen: index 0 is shown as "1".
            m->SetValue(Row, colZoneNdx, QString::number(t->hydItemTempZoneNdx() + 1));
            m->SetValue(Row, colSuplyTemp, FormatFloat(QStringLiteral("0"), t->hydItemSupplyTempInZoneTV(t0)) +
                                               QLatin1Char(' ') + temp);
            m->SetValue(Row, colRetrurnTemp, FormatFloat(QStringLiteral("0"), t->hydItemReturnTempInZoneTV(t0)) +
                                                 QLatin1Char(' ') + temp);
        } catch (const std::exception&) {
            // The calculated columns stay empty; the pipe data below are still shown.
        }
        m->SetValue(Row, colPipeLength, t->LengthOfTransmission());
        m->SetValue(Row, colInternalDiameter, t->InternalDiameter());
        m->SetValue(Row, colPipeRoughness, t->PipeRoughness());
        m->SetValue(Row, colHeatLoss, t->SpecificHeatloss());
        m->SetValue(Row, colVelocity, t->MaxVelocity());
        m->SetValue(Row, colPressure, t->MaxPressureGradient());
        // The stored formula holds a tab where a decimal separator belongs. With a comma as
        // separator, 1, tab, 5 is shown as "1,5". The replacement works on a copy, so the line's
        // own text is untouched.
        m->SetValue(Row, colGroundTemp, t->UseGroundTempEx() ? QString(t->GroundTempEx()).replace(QLatin1Char('\t'), decimal)
                                                             : FloatToStr(t->GroundTemp()));
        m->SetValue(Row, colGroundTempUnit, temp);
    } else {
        // A formula is shown as text, a plain number with two decimals. The rounding does not
        // reach the line by itself: a capacity of 12.346 is shown rounded to two decimals but
        // stays 12.346 until this cell is among the changed ones.
        m->SetValue(Row, colCapacity,
                    t->UseCapacityEx() ? t->CapacityExStored() : Format(QStringLiteral("%.2f"), {double(t->GetCapacity())}));
        m->SetValue(Row, colLoss, t->UseLossEx() ? t->GetLossEx() : Format(QStringLiteral("%.2f"), {double(t->GetLoss())}));
        m->SetValue(Row, ColCapacityUnit, t->CapPowerUnitStr());
        m->SetValue(Row, colLossUnit, t->LossPowerUnitStr());
    }
    m->SetValue(Row, colNonAvailPeriods, t->NonAvailableTimes().NonAvailPeriodsUsed());
    if (FHasOperationRestrictions) {
        // Date 0 means no restriction, so the cell is left empty instead of showing a date for 0.
        if (t->OperationalFrom() != 0) m->SetValue(Row, colOperationFrom, double(t->OperationalFrom()));
        if (t->OperationalTo() != 0) m->SetValue(Row, colOperationTo, double(t->OperationalTo()));
    }
}

// Keeps the resource selection of the module in line with the focused row. It goes by the name in
// the cell, so an edit not yet applied is followed too; an unknown name leaves the selection as it
// was.
void TKXDataOverviewTransmissionsForm::FocusedNodeChanged()
{
    TKXOverviewRow* row = Grid()->FocusedRow();
    if (!LineOf(row)) return;
    TFuelDataCalc* calc = GetFuelDataCalc();
    const TFuels* fuel = calc ? calc->DataNameToData(row->Value(colEnergyType).toString()) : nullptr;
    if (fuel) FEnergyTypeDM->SelectEnergyType(fuel->UniqueID());
}

// Fits the two unit cells to the row's current resource. A unit the new resource also lists is
// kept: "MW" stays if the list is "kW" and "MW". Otherwise the cell takes the resource's own power
// unit. The early return comes before screen updates are switched off, so it cannot leave the grid
// frozen.
void TKXDataOverviewTransmissionsForm::EnergyTypeChanged(TKXOverviewRow* Row)
{
    const TTransmissionData* t = LineOf(Row);
    const TFuels* fuel = FuelById(RowFuelId(Row));
    if (!t || !fuel) return;
    Grid()->setUpdatesEnabled(false);
    const TUnitEntries power = PowerUnitsOf(fuel);
    for (int c : {ColCapacityUnit, colLossUnit})
        if (!UnitListed(power, Row->Value(c).toString())) {
            Grid()->Model()->SetValue(Row, c, fuel->PowerUnitStr());
            // The unit was set by code and not typed by the user, so it is recorded here;
            // ApplyNodeToData skips cells that are not in this set.
            ChangedCells().AddRowCol(Row->AbsoluteIndex, c, Row);
        }
    Grid()->setUpdatesEnabled(true);
    Grid()->viewport()->update();
    UpdateControls();
}

// Opens the function list for the three columns that accept formulas. The context constants are
// the same ones ValidateChangedCells uses for these columns, so change them in both places.
void TKXDataOverviewTransmissionsForm::DblClick()
{
    TKXOverviewRow* row = Grid()->FocusedRow();
    const int col = Grid()->FocusedColumn();
    if (!row || !LineOf(row)) return;
    if (col == colCapacity) ShowFunctionListForm(row, col, FLTransCapacity, row->Data);
    else if (col == colLoss) ShowFunctionListForm(row, col, FLTransLoss, row->Data);
    else if (col == colGroundTemp) ShowFunctionListForm(row, col, FlTemperature, row->Data);
}

void TKXDataOverviewTransmissionsForm::ValidateChangedCells()
{
    TKXDataOverviewBaseForm::ValidateChangedCells();
    // Collecting the rows in a set means a row with both sites edited is checked once. If Site A
    // and Site B of row 3 changed, the set holds a single 3.
    QSet<int32_t> siteRows;
    for (int c : {colSiteA, colSiteB})
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(c)) siteRows.insert(cell.RowNdx);
    for (int32_t r : siteRows) ValidateCellsDifferentValues(r, colSiteA, colSiteB);
    // The row's data goes along with the context to the formula check; a cell whose row can no
    // longer be found is checked with null data.
    const auto formulas = [this](int Col, int32_t Context) {
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(Col)) {
            TKXOverviewRow* row = RowAt(cell.RowNdx);
            ValidateFormulaCell(cell, Context, row ? row->Data : nullptr);
        }
    };
    formulas(colCapacity, FLTransCapacity);
    formulas(colLoss, FLTransLoss);
    formulas(colGroundTemp, FlTemperature);
    for (int c : {colOperationFrom, colOperationTo})
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(c)) ValidateDateWithinCalcPeriod(cell);
}

// Copies changed cells to the line. Cells are looked up by the row's absolute index, the same key
// EnergyTypeChanged records, so both must use the same numbering.
void TKXDataOverviewTransmissionsForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    TTransmissionData* t = LineOf(Row);
    if (!t) return;
    const int32_t r = Row->AbsoluteIndex;
    auto changed = [&](int c) { return ChangedCells().HasItem(r, c); };
    auto text = [&](int c) { return Row->Value(c).toString(); };
    TSitesDataCalc* sites = GetSitesDataCalc();
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (changed(colColor)) t->SetColor(Row->Value(colColor).toInt());
    // A name that matches no resource gives id 0, and the line then keeps the resource it had.
    if (changed(colEnergyType) && fuels)
        if (const uint32_t id = fuels->DataNameToUid(text(colEnergyType))) t->SetFuelId(id);
    // The two ends and the two directions are written together as soon as one of them changes. The
    // unchanged cells of the group still hold what ShowDataInNode put there, so they write back
    // the line's current state.
    if (changed(colSiteA) || changed(colSiteB) || changed(colAtoB) || changed(colBtoA)) {
        if (sites) {
            t->SetSiteA(sites->SiteNameToUid(text(colSiteA)));
            t->SetSiteB(sites->SiteNameToUid(text(colSiteB)));
        }
        t->SetSiteACanTransmitToB(Row->Value(colAtoB).toBool());
        t->SetSiteBCanTransmitToA(Row->Value(colBtoA).toBool());
    }
    double v = 0;
    if (changed(colCapacity)) {
        // Text that reads as a number in the user's number format becomes a fixed capacity;
        // anything else is stored as a formula. "250" is a number, "250*2" a formula. Spaces are
        // trimmed for the number test, while a formula is stored as typed. Loss follows the same
        // rule.
        if (TryStrToFloat(text(colCapacity).trimmed(), v, FormatSettings()))
            t->SetCapacity(float(v));
        else
            t->SetCapacityEx(text(colCapacity));
    }
    if (changed(ColCapacityUnit)) t->SetCapPowerUnitStr(text(ColCapacityUnit));
    if (changed(colLoss)) {
        if (TryStrToFloat(text(colLoss).trimmed(), v, FormatSettings()))
            t->SetLoss(float(v));
        else
            t->SetLossEx(text(colLoss));
    }
    if (changed(colLossUnit)) t->SetLossPowerUnitStr(text(colLossUnit));
    if (changed(colPipeLength)) t->SetLengthOfTransmission(Row->Value(colPipeLength).toDouble());
    if (changed(colInternalDiameter)) t->SetInternalDiameter(Row->Value(colInternalDiameter).toDouble());
    if (changed(colPipeRoughness)) t->SetPipeRoughness(Row->Value(colPipeRoughness).toDouble());
    if (changed(colHeatLoss)) t->SetSpecificHeatloss(Row->Value(colHeatLoss).toDouble());
    if (changed(colVelocity)) t->SetMaxVelocity(Row->Value(colVelocity).toDouble());
    if (changed(colPressure)) t->SetMaxPressureGradient(Row->Value(colPressure).toDouble());
    if (changed(colGroundTemp)) {
        // Here the switch between number and formula is set explicitly, because ShowDataInNode
        // decides by UseGroundTempEx which of the two it shows. Setting the value without the
        // switch could leave the old one on screen.
        if (TryStrToFloat(text(colGroundTemp).trimmed(), v, FormatSettings())) {
            t->SetGroundTemp(v);
            t->SetUseGroundTempEx(false);
        } else {
            t->SetGroundTempEx(text(colGroundTemp));
            t->SetUseGroundTempEx(true);
        }
    }
    // An emptied cell converts to 0, which is the value ShowDataInNode treats as no date.
    if (changed(colOperationFrom)) t->SetOperationalFrom(Row->Value(colOperationFrom).toDouble());
    if (changed(colOperationTo)) t->SetOperationalTo(Row->Value(colOperationTo).toDouble());
}

void TKXDataOverviewTransmissionsForm::AddOwnRibbonItems()
{
    FAddButton =
        AddRibbonButton(QStringLiteral("Add new"), QStringLiteral("Transmission"), [this] { AddTransmissionClick(); }, true);
}

// Asks for a resource, checks that a connection is still possible for it, and then starts the
// editor for a new line. The choice is limited to resources with restricted transmission. A
// cancelled dialog gives an empty name and so id 0, which ends the method without a message.
void TKXDataOverviewTransmissionsForm::AddTransmissionClick()
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    if (!fuels) return;
    TObjectStringList restricted;
    fuels->FuelWithTransRestrictionNames(restricted);
    const QString chosen = SelectFromListDialog(
        QStringLiteral("Please select a resource:"), restricted.Strings,
        QStringLiteral("(Only resources with restricted transmission appear on this list. Change the setting on the "
                       "resource if it does not appear in the dropdown)"));
    const uint32_t id = chosen.isEmpty() ? 0 : fuels->DataNameToUid(chosen);
    if (id == 0) return;
    TKVMain* alt = Alternative();
    TKVSubData* sites = alt ? alt->SubDataById(ridSitesDataCalc) : nullptr;
    TKVSubData* lines = alt ? alt->SubDataById(ridTransmissionCalc) : nullptr;
    if (!lines) return;
    // Exactly one site has its own message, because no line can be drawn at all then. No sites at
    // all falls through to the check below.
    if (sites && sites->SubData().Count() == 1) {
        ShowMessage(QLatin1String(trm::OnlyOneSite));
        return;
    }
    // The line data must be current before the search for a free connection, or a recently added
    // or removed line would be judged wrongly.
    RefreshLines();
    TTransmissionCalc* calc = GetTransmissionCalc();
    uint32_t a = 0, b = 0;
    // Just the yes or no of the search counts here: the pair found in a and b is not passed on to
    // AddNewData.
    if (!calc || !sites || sites->SubData().Count() < 2 || !calc->GetNextPossibleTransmission(id, a, b)) {
        ShowMessage(QLatin1String(trm::AllConnected));
        return;
    }
    AddNewData(lines, int32_t(id), QStringLiteral("Transmission"), QStringLiteral("TTransmissionData"),
               QStringLiteral("TTransmissionForm"));
    // Updates sites and lines once more, so that later calculations include the new line.
    RefreshLines();
}

}  // namespace kx
