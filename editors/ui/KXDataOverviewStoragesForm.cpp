/*
 * Shows each store as a row whose usable cells depend on its capacity type and on its inlet/outlet
 * and loss switches. The choosers set up in the constructor read those three from the stored
 * TStStorageFuelData, not from the cells. An edit to one of them is therefore confirmed, written
 * to the store and applied at once, while other edits wait in ChangedCells for
 * ValidateChangedCells and ApplyNodeToData. Unit cells follow their value cells through
 * SetUnitColumns, which is used both when a row is shown and when a resource or energy unit is
 * chosen. Rows whose data is no TStStorageFuelData are legacy rows and show little more than a
 * marker text.
 */
#include "editors/ui/KXDataOverviewStoragesForm.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/kALODataModule.h"
#include "editors/DemandProfiles.h"
#include "formula/FunctionList.h"
#include "foundation/axsDialogs.h"
#include "foundation/ui/SelectFromListDlg.h"
#include "overviews/ui/EnergyTypeSelectionModule.h"
#include "sites/StStorageInletOutletInterface.h"
#include "document/Setting.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/StStorageFuelData.h"

#include <QtWidgets/QTreeView>

namespace kx {

namespace {

// Tries QVariant's own conversion first and the local number format second, so both a stored
// double and a typed text can be read. An unreadable text such as "abc" gives 0.0 and sets Ok to
// false; the number check at the end of ValidateChangedCells depends on that flag.
double StoreCellNumber(const QVariant& V, bool* Ok = nullptr)
{
    bool ok = false;
    double d = V.toDouble(&ok);
    if (!ok) ok = TryStrToFloat(V.toString().trimmed(), d);
    if (Ok) *Ok = ok;
    return ok ? d : 0.0;
}

// The abbreviation of a stored unit string in one of the shared unit lists, and back.
QString StoreUnitAbbrev(const char* List, const QString& Stored)
{
    // A missing list and a text the list lacks end the same way: the stored text is shown
    // unchanged, so the cell never goes blank for a unit that is set.
    const TUnitSelectionList* l = kAloDM().UnitItem(QLatin1String(List));
    const QString t = l ? GetConvAbbrev(*l, Stored) : QString();
    return t.isEmpty() ? Stored : t;
}

// Reverse of StoreUnitAbbrev with the same fallback: a text the list cannot translate is returned
// as it is. Use the same list name in both directions, or a unit would not come back as it was
// stored.
QString StoreUnitFromAbbrev(const char* List, const QString& Abbrev)
{
    const TUnitSelectionList* l = kAloDM().UnitItem(QLatin1String(List));
    const QString t = l ? SetConvAbbrev(*l, Abbrev) : QString();
    return t.isEmpty() ? Abbrev : t;
}

// A list that cannot be found gives an empty result, and the combo then offers nothing.
QStringList StoreUnitTexts(const char* List)
{
    QStringList out;
    if (const TUnitSelectionList* l = kAloDM().UnitItem(QLatin1String(List)))
        for (const TUnitListItem& i : l->Items) out << i.Text;
    return out;
}

QString StoreVolumeAbbrev(const QString& Stored) { return StoreUnitAbbrev("cboVolumenRep", Stored); }

// Uid 0 stands for "no such resource". A missing calculation object, an empty name and an unknown
// name all give null, so callers test the pointer alone.
TFuels* StoreFuelNamed(const QString& Name)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const uint32_t id = fuels && !Name.isEmpty() ? fuels->DataNameToUid(Name) : 0;
    return id ? fuels->GetDataUID(id) : nullptr;
}

// The energy units depend on the resource of the store, so the list is built anew for each store
// and cannot be filled once like the other unit lists.
QStringList StoreEnergyUnitTexts(const TStStorageFuelData& S)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    QStringList out;
    for (const TUnitEntry& e : EnergyUnitsOf(fuels ? fuels->GetDataUID(S.FuelId()) : nullptr)) out << e.Text;
    return out;
}

// The new-data callback of a generic store: the chosen resource.
void StoreSetNewFuelId(TKVBaseData* Item, TKVSubData*, void* FuelId)
{
    // FuelId points to a uint32_t local to AddGenericStore, so it must be read during that call
    // and never kept.
    if (auto* s = dynamic_cast<TStStorageFuelData*>(Item)) s->SetFuelId(*static_cast<uint32_t*>(FuelId));
}

// These two kinds hold their size as a plain volume number. The editors, the formula checks and
// the storing of the capacity cell all branch on this test, so a new volume kind has to be added
// here.
bool IsVolumeType(TCapacityType T) { return T == ctVolume || T == ctHydro; }

}  // namespace

// Sets up columns first, then the unit pairs and editor choosers that use the column indexes, and
// last the edit, focus and double-click handlers.
TKXDataOverviewStoragesForm::TKXDataOverviewStoragesForm(QWidget* parent) : TKXDataOverviewBaseForm(parent)
{
    setObjectName(QStringLiteral("TKXDataOverviewStoragesForm"));
    FormCreate();
    // The add group holds one button per storage kind instead.
    FUseDefaultAddRibbon = false;
    erTypeComboBox.Items = CapacityTypeDisplayTexts();
    // The first restriction name is left out of the choices. ValidateChangedCells checks against
    // this same list, so it also refuses that name in an edited cell.
    erDDemandComboBox.Items = ChargingRestrictionNames().mid(1);
    cboVolumenRep.Items = StoreUnitTexts("cboVolumenRep");
    cboTemperatureRep.Items = StoreUnitTexts("cboTemperatureRep");
    FEnergyTypeDM = new TEnergyTypeSelectionModule(this);
    Grid()->BandCaptions = {QString(), QStringLiteral("Capacity"), QStringLiteral("Charging/Discharging"),
                            QStringLiteral("Content"), QStringLiteral("Losses"), QStringLiteral("Miscellaneous")};
    int band = 1;
    // Takes band by reference, so each later assignment to it moves the columns that follow into
    // another band. With band = 2, for instance, they come under "Charging/Discharging", entry 2
    // of BandCaptions counted from 0.
    auto add = [this, &band](const char* Name, const QString& Caption, const TKXEditorProps* P) {
        return AddColumn(QLatin1String(Name), Caption, P, band);
    };
    colType = add("colType", QStringLiteral("Resource"), &erResourceCombo);
    colSite = add("colSite", QStringLiteral("Site"), &erBlankTextEdit);
    colCapType = add("colCapType", QStringLiteral("Capacity type"), &erTypeComboBox);
    colVolume = add("colVolume", QStringLiteral("Max capacity / Volume"), &erFormulaTextEdit);
    colVolumeUnit = add("colVolumeUnit", QStringLiteral("Unit"), &erBlankTextEdit);
    colTempTop = add("colTempTop", QStringLiteral("Temperature in top"), &erFormulaTextEdit);
    colTempTopUnit = add("colTempTopUnit", QString(), &cboTemperatureRep);
    colTempBottom = add("colTempBottom", QStringLiteral("Temperature in bottom"), &erFormulaTextEdit);
    colTempBottomUnit = add("colTempBottomUnit", QString(), &erBlankTextEdit);
    colHeightDifference = add("colHeightDifference", QStringLiteral("Height difference"), &erHeightDiff);
    colUtilization = add("colUtilization", QStringLiteral("Utilization"), &erPercent);
    colCapacity = add("colCapacity", QStringLiteral("Capacity"), &erShownNumber);
    colCapacityUnit = add("colCapacityUnit", QStringLiteral("Capacity unit"), &repEnergyUnit);
    band = 2;
    colUseInletOutlet = add("colUseInletOutlet", QStringLiteral("Inlet/Outlet"), &erCheckBox);
    colChargingCap = add("colChargingCap", QStringLiteral("Charging capacity"), &erFormulaTextEdit);
    ColChargingCapUnit = add("ColChargingCapUnit", QString(), &erBlankTextEdit);
    colChargingEff = add("colChargingEff", QStringLiteral("Charging efficiency"), &erPercent);
    colDischargingCap = add("colDischargingCap", QStringLiteral("Discharging capacity"), &erFormulaTextEdit);
    colDischargingCapUnit = add("colDischargingCapUnit", QString(), &erBlankTextEdit);
    colDischargingEff = add("colDischargingEff", QStringLiteral("Discharging efficiency"), &erPercent);
    band = 3;
    colMinStoContent = add("colMinStoContent", QStringLiteral("Min. storage content"), &erNumber);
    colPrimoUltimoContent =
        add("colPrimoUltimoContent", QStringLiteral("Storage content at start and end"), &erFormulaTextEdit);
    colPrimoUltimoContentUnit = add("colPrimoUltimoContentUnit", QString(), &erBlankTextEdit);
    band = 4;
    colLoss = add("colLoss", QStringLiteral("Storage loss"), &erCheckBox);
    colHeight = add("colHeight", QStringLiteral("Height"), &erWhole);
    colHeightUnit = add("colHeightUnit", QString(), &cboDistanceRep);
    colInsulation = add("colInsulation", QStringLiteral("Insulation"), &erWhole);
    colInsulationUnit = add("colInsulationUnit", QString(), &cboinsulationThicknessRep);
    colConductivity = add("colConductivity", QStringLiteral("Conductivity"), &erConductivity);
    colConductivityUnit = add("colConductivityUnit", QString(), &cboConductivityRep);
    colAmbientTemp = add("colAmbientTemp", QStringLiteral("Ambient temperature"), &erBlankTextEdit);
    // Shown only: the ambient temperature's unit is the store's temperature unit.
    colAmbientTempUnit = add("colAmbientTempUnit", QString(), &erBlankTextEdit);
    colLossAtFull = add("colLossAtFull", QStringLiteral("Loss at full store"), &erFormulaTextEdit);
    colLossAtFullUnit = add("colLossAtFullUnit", QString(), &erBlankTextEdit);
    colLossAtEmpty = add("colLossAtEmpty", QStringLiteral("Loss at empty store"), &erFormulaTextEdit);
    colLossAtEmptyUnit = add("colLossAtEmptyUnit", QString(), &erBlankTextEdit);
    band = 5;
    colWaterInletTS = add("colWaterInletTS", QStringLiteral("Water inlet time series"), &erTimeSeriesComboBox);
    colDrivingDemandTS =
        add("colDrivingDemandTS", QStringLiteral("Driving demand as time series"), &erTimeSeriesComboBox);
    colAvailability = add("colAvailability", QStringLiteral("Availability"), &erDDemandComboBox);
    // Each entry names a unit column, the value column it belongs to, and whether it shows the
    // energy unit (true) or the power unit (false). SetUnitColumns walks this table. It copies the
    // indexes, so it has to be filled after the columns exist.
    FUnitColumns = {{colCapacityUnit, colVolume, true},
                    {colVolumeUnit, colVolume, true},
                    {ColChargingCapUnit, colChargingCap, false},
                    {colDischargingCapUnit, colDischargingCap, false},
                    {colLossAtFullUnit, colLossAtFull, false},
                    {colLossAtEmptyUnit, colLossAtEmpty, false},
                    {colPrimoUltimoContentUnit, colPrimoUltimoContent, true}};

    TKXOverviewModel* m = Grid()->Model();
    // F receives the store by reference and is called only when the row has one; legacy rows fall
    // through to the blank editor. Both F and the editors are looked up each time the grid asks,
    // so the choice follows the current state of the store.
    auto chooser = [this, m](int Col, std::function<const TKXEditorProps*(TStStorageFuelData&)> F) {
        m->Column(Col).GetEditProperties = [this, F](TKXOverviewRow* Row) -> const TKXEditorProps* {
            TStStorageFuelData* s = StoreOf(Row);
            return NotEditableWhenBold(Row, s ? F(*s) : &erBlankTextEdit);
        };
    };
    // Legacy rows take no type-specific editor.
    for (auto [c, p] : std::initializer_list<std::pair<int, const TKXEditorProps*>>{
             {colType, &erResourceCombo}, {colCapType, &erTypeComboBox},
             {colPrimoUltimoContent, &erFormulaTextEdit}, {colLoss, &erCheckBox}})
        chooser(c, [p](TStStorageFuelData&) { return p; });
    // A volume kind takes a plain number, a battery nothing, and the other kinds a formula.
    // ApplyNodeToData makes the same three-way split when it stores the cell, so the two must
    // change together.
    chooser(colVolume, [this](TStStorageFuelData& S) -> const TKXEditorProps* {
        if (IsVolumeType(S.CapacityType())) return &erNumber;
        return S.CapacityType() == ctBattery ? &erBlankTextEdit : &erFormulaTextEdit;
    });
    // The meaning of this cell changes with the type: a volume unit for a thermal store, an energy
    // unit for the simple and demand types, and nothing to choose for the rest.
    chooser(colVolumeUnit, [this](TStStorageFuelData& S) -> const TKXEditorProps* {
        if (S.CapacityType() == ctVolume) return &cboVolumenRep;
        if (S.CapacityType() == ctSimple || S.CapacityType() == ctDemand) {
            repEnergyUnit.Items = StoreEnergyUnitTexts(S);
            return &repEnergyUnit;
        }
        return &erBlankTextEdit;
    });
    chooser(colCapacityUnit, [this](TStStorageFuelData& S) -> const TKXEditorProps* {
        // The combo is shared by all rows and by the volume unit column, so its list is refilled
        // on every request and fits the row asked about last.
        repEnergyUnit.Items = StoreEnergyUnitTexts(S);
        return &repEnergyUnit;
    });
    // Makes a chooser that offers P for a thermal store and the blank editor for the others. P is
    // copied into the inner lambda because that one outlives this call.
    auto thermal = [this](const TKXEditorProps* P) {
        return [this, P](TStStorageFuelData& S) { return S.CapacityType() == ctVolume ? P : &erBlankTextEdit; };
    };
    chooser(colTempTop, thermal(&erFormulaTextEdit));
    chooser(colTempBottom, thermal(&erFormulaTextEdit));
    chooser(colTempTopUnit, thermal(&cboTemperatureRep));
    chooser(colMinStoContent, thermal(&erNumber));
    chooser(colHeightDifference,
            [this](TStStorageFuelData& S) { return S.CapacityType() == ctHydro ? &erHeightDiff : &erBlankTextEdit; });
    chooser(colUtilization, [this](TStStorageFuelData& S) {
        return S.CapacityType() == ctSimple || IsVolumeType(S.CapacityType()) ? &erPercent : &erBlankTextEdit;
    });
    // EVs and hydro stations always charge through their inlet.
    chooser(colUseInletOutlet, [this](TStStorageFuelData& S) {
        // The check is shown but cannot be changed for these two types. CapacityTypeEdited turns
        // charging on when one of them is chosen, which keeps the fixed check true.
        return S.CapacityType() == ctDemand || S.CapacityType() == ctHydro ? &erShownCheck : &erCheckBox;
    });
    // ApplyNodeToData stores these cells under the same UsesInletOutlet() condition, so a cell
    // that opens here is also one that gets written.
    for (int c : {colChargingCap, colDischargingCap})
        chooser(c, [this](TStStorageFuelData& S) { return S.UsesInletOutlet() ? &erFormulaTextEdit : &erBlankTextEdit; });
    for (int c : {colChargingEff, colDischargingEff})
        chooser(c, [this](TStStorageFuelData& S) { return S.UsesInletOutlet() ? &erPercent : &erBlankTextEdit; });
    for (int c : {colLossAtFull, colLossAtEmpty})
        chooser(c, [this](TStStorageFuelData& S) { return S.IncludeLoss() ? &erFormulaTextEdit : &erBlankTextEdit; });
    // The geometry of a thermal store's loss edits only while its loss is on.
    for (auto [c, p] : std::initializer_list<std::pair<int, const TKXEditorProps*>>{
             {colHeight, &erWhole}, {colHeightUnit, &cboDistanceRep}, {colInsulation, &erWhole},
             {colInsulationUnit, &cboinsulationThicknessRep}, {colConductivity, &erConductivity},
             {colConductivityUnit, &cboConductivityRep}})
        chooser(c, [this, p](TStStorageFuelData& S) {
            // Needs both conditions, as in ShowDataInNode and ApplyNodeToData: another type has no
            // such geometry here, and a thermal store without loss has these cells empty.
            return S.CapacityType() == ctVolume && S.IncludeLoss() ? p : &erBlankTextEdit;
        });
    chooser(colWaterInletTS, [this](TStStorageFuelData& S) {
        return S.CapacityType() == ctHydro ? &erTimeSeriesComboBox : &erBlankTextEdit;
    });
    chooser(colDrivingDemandTS, [this](TStStorageFuelData& S) {
        return S.CapacityType() == ctDemand ? &erTimeSeriesComboBox : &erBlankTextEdit;
    });
    chooser(colAvailability, [this](TStStorageFuelData& S) {
        return S.CapacityType() == ctDemand ? &erDDemandComboBox : &erBlankTextEdit;
    });

    // The capacity type decides which cells the row has: it cannot wait for Apply.
    std::function<void(TKXOverviewRow*, int)> record = m->OnValueEdited;
    // Runs the earlier handler first, then reacts to the columns that affect other cells. A
    // resource name that cannot be found changes nothing.
    m->OnValueEdited = [this, record](TKXOverviewRow* Row, int Col) {
        if (record) record(Row, Col);
        if (Col == colCapType) CapacityTypeEdited(Row);
        else if (Col == colLoss || Col == colUseInletOutlet) SwitchEdited(Row, Col);
        else if (Col == colType) {
            if (TFuels* f = StoreFuelNamed(Row->Value(colType).toString())) ResourceChanged(Row, f->UniqueID());
        } else if (Col == colCapacityUnit || (Col == colVolumeUnit && StoreOf(Row) &&
                                               !IsVolumeType(StoreOf(Row)->CapacityType())))
            EnergyUnitChosen(Row, Row->Value(Col).toString());
    };
    connect(Grid()->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // The module follows the focused row's resource.
        TKXOverviewRow* row = Grid()->FocusedRow();
        if (!StoreOf(row)) return;
        if (TFuels* f = StoreFuelNamed(row->Value(colType).toString())) FEnergyTypeDM->SelectEnergyType(f->UniqueID());
    });
    // The frozen columns are a view of their own, so a double click there would not be noticed by
    // the main grid's connection. Both connections ask the main grid for the focused cell.
    for (QTreeView* v : {static_cast<QTreeView*>(Grid()), static_cast<QTreeView*>(Grid()->Frozen())})
        connect(v, &QTreeView::doubleClicked, this, [this] {
            TKXOverviewRow* row = Grid()->FocusedRow();
            const int col = Grid()->FocusedColumn();
            if (!row) return;
            // The function list opens with the context that fits the column. Loss and storage
            // content also pass the row's data, the same columns for which ValidateChangedCells
            // passes the node.
            if (col == colVolume || col == colChargingCap || col == colDischargingCap)
                ShowFunctionListForm(row, col, flInletOutlet, nullptr);
            else if (col == colTempTop || col == colTempBottom)
                ShowFunctionListForm(row, col, FlTemperature, nullptr);
            else if (col == colLossAtFull || col == colLossAtEmpty)
                ShowFunctionListForm(row, col, FlStorageLoss, row->Data);
            else if (col == colPrimoUltimoContent)
                ShowFunctionListForm(row, col, flStorageContent, row->Data);
        });
}

// A null result is what the rest of the class treats as a legacy row, or as no row at all. Edits
// made through the returned pointer change the document's store directly.
TStStorageFuelData* TKXDataOverviewStoragesForm::StoreOf(const TKXOverviewRow* Row)
{
    return Row && Row->Data ? dynamic_cast<TStStorageFuelData*>(Row->Data->BaseData()) : nullptr;
}

void TKXDataOverviewStoragesForm::FillEditorLists()
{
    TKXDataOverviewBaseForm::FillEditorLists();
    // Copies the list the base class holds, so the base call has to come first.
    // ValidateChangedCells later compares an edited resource with this copy.
    erResourceCombo.Items = erEnergyTypeComboBox.Items;
    // Cleared before the lookup, so that without a calculation object the combo is empty and does
    // not keep names from an earlier fill.
    erTimeSeriesComboBox.Items.clear();
    if (TExtCondCalc* ext = GetExtCondCalc()) {
        TObjectStringList names;
        ext->WeatherNames(names);
        erTimeSeriesComboBox.Items = names.Strings;
    }
    cboDistanceRep.Items = StoreUnitTexts("cboDistanceRep");
    cboinsulationThicknessRep.Items = StoreUnitTexts("cboinsulationThicknessRep");
    cboConductivityRep.Items = StoreUnitTexts("cboConductivityRep");
    FEnergyTypeDM->RefreshFuels();
}

// Fills the cells that apply to the store's type and switches and leaves the others empty. That
// emptiness has a use: SetUnitColumns shows no unit beside a value cell that is empty.
void TKXDataOverviewStoragesForm::ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ShowDataInNode(Row, Data);
    if (Data->HasBoldData()) return;
    TKXOverviewModel* m = Grid()->Model();
    // The item's colour, the one its diagram components are drawn in.
    if (Data->BaseData()) m->SetValue(Row, colColor, Data->BaseData()->Color());
    TStStorageFuelData* s = StoreOf(Row);
    // A legacy row gets the marker text as its capacity type and nothing more from here.
    if (!s) {
        if (Data->BaseData()) m->SetValue(Row, colCapType, QLatin1String(LegacyStorageText));
        return;
    }
    const QString carrier = s->GetEnergyTypeName();
    // The placeholder is not a resource name. It causes no error while the cell is untouched,
    // because validation looks at changed cells only.
    m->SetValue(Row, colType, carrier.isEmpty() ? QStringLiteral("None selected") : carrier);
    if (TSitesDataCalc* sites = GetSitesDataCalc()) m->SetValue(Row, colSite, sites->UidToSiteName(s->GetSiteID()));
    m->SetValue(Row, colPrimoUltimoContent, DemandFormulaToEdit(s->PrimoStorageEx()));
    TExtCondCalc* ext = GetExtCondCalc();
    const TCapacityType t = s->CapacityType();
    if (t == ctSimple || t == ctDemand) {
        m->SetValue(Row, colVolume, DemandFormulaToEdit(s->MaxCapacityEx()));
    } else if (IsVolumeType(t)) {
        m->SetValue(Row, colVolume, s->StorageVolume());
    }
    if (t == ctVolume) {
        // Shows the formula when one is in use and otherwise the fixed number with two decimals,
        // so 90 appears with two zeros after the local decimal mark. ApplyNodeToData tells the two
        // forms apart again by trying to read the text as a number.
        m->SetValue(Row, colTempTop, s->UseTempTopEx() ? DemandFormulaToEdit(s->TempTopEx())
                                                       : FloatToStrF(s->GetTempTop(), ffFixed, 15, 2));
        m->SetValue(Row, colTempBottom, s->UseTempBottomEx() ? DemandFormulaToEdit(s->TempBottomEx())
                                                             : FloatToStrF(s->GetTempBottom(), ffFixed, 15, 2));
        // The store has one temperature unit for top, bottom and ambient. Only the top cell has a
        // combo for it; the other two repeat the text.
        const QString temp = StoreUnitAbbrev("cboTemperatureRep", s->TempUnitStr());
        m->SetValue(Row, colTempTopUnit, temp);
        m->SetValue(Row, colTempBottomUnit, temp);
        m->SetValue(Row, colMinStoContent, s->MinStorageCapPct());
        if (s->IncludeLoss()) {
            m->SetValue(Row, colHeight, FloatToStrF(s->StorageHeight(), ffFixed, 15, 2));
            m->SetValue(Row, colHeightUnit, StoreUnitAbbrev("cboDistanceRep", s->HeightUnitStr()));
            m->SetValue(Row, colInsulation, FloatToStrF(s->InsulationThichness(), ffFixed, 15, 2));
            m->SetValue(Row, colInsulationUnit,
                        StoreUnitAbbrev("cboinsulationThicknessRep", s->InsulationThichnessUnitStr()));
            m->SetValue(Row, colConductivity, FloatToStrF(s->ThermalConductivity(), ffFixed, 15, 4));
            m->SetValue(Row, colConductivityUnit, StoreUnitAbbrev("cboConductivityRep", s->ConductivityUnitStr()));
            // Shows the name of the time series when the ambient temperature comes from one, and
            // otherwise the constant.
            m->SetValue(Row, colAmbientTemp,
                        s->UseAmbientTemperatureWeather() && ext
                            ? QVariant(ext->WeatherUIDToDataName(s->AmbientTemperatureWeather()))
                            : QVariant(FloatToStr(s->AmbientTemperature())));
            m->SetValue(Row, colAmbientTempUnit, temp);
        }
    }
    if (t == ctHydro) {
        m->SetValue(Row, colHeightDifference, s->HeightDiff());
        if (ext && s->GetInflowTimeSeries())
            m->SetValue(Row, colWaterInletTS, ext->WeatherUIDToDataName(s->GetInflowTimeSeries()));
    }
    if (t == ctDemand) {
        if (ext && s->GetOutflowTimeSeries())
            m->SetValue(Row, colDrivingDemandTS, ext->WeatherUIDToDataName(s->GetOutflowTimeSeries()));
        m->SetValue(Row, colAvailability, ChargingRestrictionName(s->GetChargingRestrictions()));
    }
    if (t == ctSimple || IsVolumeType(t)) m->SetValue(Row, colUtilization, double(s->StorageUtilization()));
    // The capacity at the calculation start, or at the start of operation when later.
    if (ext) {
        // The values 0 and -1 mean that no start of operation is set. With a calculation start of
        // 1 January, a start of operation on 1 March moves the date to 1 March, while one in the
        // year before leaves it at 1 January.
        TDateTime at = ext->CalcStartTime();
        const TDateTime from = s->GetOperationalFrom();
        if (from != 0 && from != -1 && from > at) at = from;
        double c = s->StorageCapacityInStoreUnit(at, true);
        // For a volume kind the figure is multiplied by the thermal value of the resource, so 10
        // with a thermal value of 2 is shown as 20 with two decimals. If the resource cannot be
        // found, the figure stays as it is.
        if (IsVolumeType(t))
            if (TFuelDataCalc* fuels = GetFuelDataCalc())
                if (const TFuels* f = fuels->GetDataUID(s->FuelId())) c *= f->GetThermalValue();
        m->SetValue(Row, colCapacity, FloatToStrF(c, ffFixed, 15, 2));
    }
    m->SetValue(Row, colUseInletOutlet, s->UsesInletOutlet());
    // The charging cells stay empty without inlet/outlet operation, and their unit cells then stay
    // empty too.
    if (s->UsesInletOutlet()) {
        m->SetValue(Row, colChargingCap, DemandFormulaToEdit(s->GetInletCapacityEx()));
        m->SetValue(Row, colChargingEff, s->GetInletEfficiency());
        m->SetValue(Row, colDischargingCap, DemandFormulaToEdit(s->GetOutletCapacityEx()));
        m->SetValue(Row, colDischargingEff, s->GetOutletEfficiency());
    }
    m->SetValue(Row, colLoss, s->IncludeLoss());
    if (s->IncludeLoss()) {
        m->SetValue(Row, colLossAtFull, DemandFormulaToEdit(s->FormularFullStorage()));
        m->SetValue(Row, colLossAtEmpty, DemandFormulaToEdit(s->FormularEmptyStorage()));
    }
    // Has to follow the value cells above, since it looks at them to decide which units to show.
    // Called earlier, it would find them empty and blank the units.
    SetUnitColumns(Row, s->CapacityUnitStr(), s->PowerUnitStr());
    m->SetValue(Row, colCapType, CapacityTypeToText(int32_t(t)));
}

void TKXDataOverviewStoragesForm::SetUnitColumns(TKXOverviewRow* Row, const QString& EnergyUnit,
                                                 const QString& PowerUnit)
{
    TStStorageFuelData* s = StoreOf(Row);
    if (!s) return;
    TKXOverviewModel* m = Grid()->Model();
    // With units "MWh" and "MW", a filled charging capacity gets "MW" beside it, a filled start
    // content gets "MWh", and an empty discharging capacity gets no unit. A hidden value column
    // counts as empty.
    for (const TUnitColumnPair& p : FUnitColumns) {
        const bool shown = m->Column(p.ValueColumnIndex).Visible && !OverviewValueIsEmpty(Row->Value(p.ValueColumnIndex));
        m->SetValue(Row, p.UnitColumnIndex, shown ? QVariant(p.IsEnergyUnit ? EnergyUnit : PowerUnit) : QVariant());
    }
    // These two always show their volume unit there.
    if (s->CapacityType() == ctVolume) m->SetValue(Row, colVolumeUnit, StoreVolumeAbbrev(s->VolumeUnitStr()));
    else if (s->CapacityType() == ctHydro && Settings())
        m->SetValue(Row, colVolumeUnit, StoreVolumeAbbrev(Settings()->vuVolumeStr));
}

// Decides whether the row's units still suit a newly chosen resource. The store itself is not
// touched; its resource and unit are written in ApplyNodeToData.
void TKXDataOverviewStoragesForm::ResourceChanged(TKXOverviewRow* Row, uint32_t FuelId)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* f = fuels ? fuels->GetDataUID(FuelId) : nullptr;
    if (!f || !StoreOf(Row)) return;
    QStringList units;
    for (const TUnitEntry& e : EnergyUnitsOf(f)) units << e.Text;
    // The present unit is kept when the resource has a heat value and offers that unit. If the
    // cell says "MWh" and the new resource lists it, nothing changes; in any other case the row
    // takes the resource's own unit and default power unit.
    if (f->GetHeatValueChecked() && units.contains(Row->Value(colCapacityUnit).toString())) return;
    SetUnitColumns(Row, f->GetUnitName(), f->GetDefaultPowerUnit());
    // The user edited the resource cell, not this one, so the unit has to be marked here or
    // ApplyNodeToData would not store it.
    ChangedCells().AddRowCol(Row->AbsoluteIndex, colCapacityUnit, Row);
    Grid()->viewport()->update();
    UpdateControls();
}

// Takes the resource from the cell, so a resource chosen but not yet applied counts. The power
// unit is derived from the energy unit, which keeps the charging and loss units in step with the
// capacity unit.
void TKXDataOverviewStoragesForm::EnergyUnitChosen(TKXOverviewRow* Row, const QString& EnergyUnit)
{
    if (const TFuels* f = StoreFuelNamed(Row->Value(colType).toString()))
        SetUnitColumns(Row, EnergyUnit, f->GetPowerUnitFromEnergyUnit(EnergyUnit));
}

bool TKXDataOverviewStoragesForm::Asked(const QString& What)
{
    // A modal dialog runs its own event loop, so further cell edits can arrive while it is open.
    // The flag makes SwitchEdited and CapacityTypeEdited ignore them, which prevents a second
    // question; it must be cleared before returning, or both would stay silent.
    FAsking = true;
    const bool yes = axsMessageDlg(QStringLiteral("%1 will require applying current changes to storages, apply changes?")
                                       .arg(What),
                                   mtConfirmation, {mbYes, mbNo}, 0) == mrYes;
    FAsking = false;
    return yes;
}

// Handles the loss and inlet/outlet checks, which decide the cells a row has. There are three
// outcomes: back at the stored value, refused by the user, or written and applied.
void TKXDataOverviewStoragesForm::SwitchEdited(TKXOverviewRow* Row, int Col)
{
    TStStorageFuelData* s = StoreOf(Row);
    if (!s || FAsking) return;
    const bool loss = Col == colLoss;
    const bool stored = loss ? s->IncludeLoss() : s->UsesInletOutlet();
    const bool now = Row->Value(Col).toBool();
    // Clicking a check twice brings it back to the stored value. No change is left then, so the
    // mark is removed and no question is asked.
    if (now == stored) {
        ChangedCells().Remove(Row->AbsoluteIndex, Col);
        UpdateControls();
        return;
    }
    if (!Asked(loss ? QStringLiteral("Enabling/Disabling storage loss")
                    : QStringLiteral("Enabling/Disabling inlet/outlet operation"))) {
        // After a refusal the cell must show the stored value again and lose its mark, otherwise a
        // later Apply would still treat it as an edit.
        Grid()->Model()->SetValue(Row, Col, stored);
        ChangedCells().Remove(Row->AbsoluteIndex, Col);
        UpdateControls();
        return;
    }
    // Written to the store before ApplyChanges, because the checks and ApplyNodeToData ask the
    // store whether loss or inlet/outlet is on. ApplyNodeToData does not write the inlet/outlet
    // switch itself, so without this line that choice would be lost.
    if (loss) s->SetIncludeLoss(now);
    else s->SetUseCharging(now);
    ApplyChanges();
}

// Works like SwitchEdited, but for the type text, which first has to be translated into a capacity
// type.
void TKXDataOverviewStoragesForm::CapacityTypeEdited(TKXOverviewRow* Row)
{
    TStStorageFuelData* s = StoreOf(Row);
    if (!s || FAsking) return;
    const int32_t t = CapacityTypeFromText(Row->Value(colCapType).toString());
    // Covers a text that names no type as well as the type the store already has. Neither needs a
    // question, and both leave the row without a pending change.
    if (t == kNoCapacityType || t == int32_t(s->CapacityType())) {
        // A text that names no type is never stored: the cell shows the stored type again.
        Grid()->Model()->SetValue(Row, colCapType, CapacityTypeToText(int32_t(s->CapacityType())));
        ChangedCells().Remove(Row->AbsoluteIndex, colCapType);
        UpdateControls();
        return;
    }
    if (!Asked(QStringLiteral("Changing storage capacity type"))) {
        Grid()->Model()->SetValue(Row, colCapType, CapacityTypeToText(int32_t(s->CapacityType())));
        ChangedCells().Remove(Row->AbsoluteIndex, colCapType);
        UpdateControls();
        return;
    }
    // The type is set first so that the code run by ApplyChanges already sees it. Demand and hydro
    // stores also get charging turned on here, since their check cell cannot be edited by the
    // user.
    s->SetCapacityType(TCapacityType(t));
    if (t == ctDemand || t == ctHydro) s->SetUseCharging(true);
    ApplyChanges();
}

// Collects errors for changed cells, going through formulas, combo texts, units and plain numbers
// in turn. Each check applies only where the store's type and switches make the cell count, so a
// leftover mark on a cell that no longer applies is not reported by these checks.
void TKXDataOverviewStoragesForm::ValidateChangedCells()
{
    TKXDataOverviewBaseForm::ValidateChangedCells();
    // Legacy rows have nothing to check; the rows after them still are.
    auto check = [this](int Col, int32_t Context, bool WithNode, const std::function<bool(TStStorageFuelData&)>& When) {
        // StoreOf accepts the null that RowAt may give, so a row that cannot be found is skipped
        // like a legacy row. When is asked only after the store is known to exist.
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(Col)) {
            TKXOverviewRow* row = RowAt(cell.RowNdx);
            TStStorageFuelData* s = StoreOf(row);
            if (s && When(*s)) ValidateFormulaCell(cell, Context, WithNode ? row->Data : nullptr);
        }
    };
    auto always = [](TStStorageFuelData&) { return true; };
    check(colPrimoUltimoContent, flStorageContent, true, always);
    for (int c : {colTempTop, colTempBottom})
        check(c, FlTemperature, false, [](TStStorageFuelData& S) { return S.CapacityType() == ctVolume; });
    for (int c : {colLossAtFull, colLossAtEmpty})
        check(c, FlStorageLoss, true, [](TStStorageFuelData& S) { return S.IncludeLoss(); });
    for (int c : {colChargingCap, colDischargingCap})
        check(c, flInletOutlet, false, [](TStStorageFuelData& S) { return S.UsesInletOutlet(); });
    // The maximum capacity is a formula for every kind but the volume kinds and the
    // battery, with or without inlet/outlet: text that does not compile never replaces it.
    check(colVolume, flInletOutlet, false, [](TStStorageFuelData& S) {
        return S.UsesInletOutlet() && !IsVolumeType(S.CapacityType()) && S.CapacityType() != ctBattery;
    });
    // Complements the check above: a store with a formula capacity falls under exactly one of the
    // two, depending on its inlet/outlet switch, and is checked in the context that belongs to it.
    check(colVolume, flStorageContent, false, [](TStStorageFuelData& S) {
        return !S.UsesInletOutlet() && !IsVolumeType(S.CapacityType()) && S.CapacityType() != ctBattery;
    });
    // A combo text that names nothing listed would be stored as a dangling reference.
    auto combo = [this](int Col, const QStringList& Allowed, const QString& Caption) {
        // The text must match an entry of the list exactly. An emptied cell is refused too, unless
        // the list itself holds an empty entry.
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(Col)) {
            const QString t = CellValue(cell.RowNdx, Col).toString();
            if (StoreOf(RowAt(cell.RowNdx)) && !Allowed.contains(t))
                AddCellError(QStringLiteral("'%1' : '%2' is not a valid choice in the '%3' column.")
                                 .arg(RowName(cell.RowNdx), t, Caption));
        }
    };
    combo(colType, erResourceCombo.Items, QStringLiteral("Resource"));
    combo(colAvailability, erDDemandComboBox.Items, QStringLiteral("Availability"));
    combo(colWaterInletTS, erTimeSeriesComboBox.Items, QStringLiteral("Water inlet time series"));
    combo(colDrivingDemandTS, erTimeSeriesComboBox.Items, QStringLiteral("Driving demand as time series"));
    for (int c : {colTempTopUnit, colHeightUnit, colInsulationUnit, colConductivityUnit}) {
        // The allowed texts come from the column's own editor, the same list the user picks from.
        // Without an editor the list is empty and every text would be refused.
        const TKXOverviewColumn& col = Grid()->Model()->Column(c);
        combo(c, col.Properties ? col.Properties->Items : QStringList(), QStringLiteral("unit"));
    }
    // The volume unit of a thermal store, else the energy units of the row's resource (as
    // the "Resource" cell names it now).
    for (int c : {colVolumeUnit, colCapacityUnit})
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(c)) {
            TStStorageFuelData* s = StoreOf(RowAt(cell.RowNdx));
            if (!s) continue;
            const QString t = CellValue(cell.RowNdx, c).toString();
            QStringList allowed;
            if (c == colVolumeUnit && s->CapacityType() == ctVolume) {
                allowed = cboVolumenRep.Items;
            } else {
                // When resource and unit are edited together, the unit is measured against the new
                // resource and not the stored one. The stored resource serves as a fallback if the
                // cell names none that can be found.
                const TFuels* f = StoreFuelNamed(CellValue(cell.RowNdx, colType).toString());
                TFuelDataCalc* fuels = GetFuelDataCalc();
                if (!f && fuels) f = fuels->GetDataUID(s->FuelId());
                for (const TUnitEntry& e : EnergyUnitsOf(f)) allowed << e.Text;
            }
            if (!allowed.contains(t))
                AddCellError(QStringLiteral("'%1' : '%2' is not a valid choice in the '%3' column.")
                                 .arg(RowName(cell.RowNdx), t, Grid()->Model()->Column(c).Caption));
        }
    for (int c : {colHeightDifference, colMinStoContent, colHeight, colInsulation, colConductivity})
        for (const TKXCellIdentifier& cell : ChangedCells().AllCellsWithColNdx(c)) {
            bool ok = false;
            // Only the flag matters here and the number is dropped. Without this check a mistyped
            // height would reach ApplyNodeToData and be stored as 0.
            StoreCellNumber(CellValue(cell.RowNdx, c), &ok);
            if (StoreOf(RowAt(cell.RowNdx)) && !ok)
                AddCellError(QStringLiteral("'%1' : '%2' is not a number in the '%3' column.")
                                 .arg(RowName(cell.RowNdx), CellValue(cell.RowNdx, c).toString(),
                                      Grid()->Model()->Column(c).Caption));
        }
}

// The order counts: the capacity type is stored before the cells that depend on it, and the
// branches ask the store, not the cells, which properties it has.
void TKXDataOverviewStoragesForm::ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data)
{
    TKXDataOverviewBaseForm::ApplyNodeToData(Row, Data);
    const int32_t r = Row->AbsoluteIndex;
    auto changed = [&](int c) { return ChangedCells().HasItem(r, c); };
    // Done before the test for a store, so that a changed colour is kept for legacy rows as well.
    if (changed(colColor) && Data && Data->BaseData()) Data->BaseData()->SetColor(Row->Value(colColor).toInt());
    TStStorageFuelData* s = StoreOf(Row);
    if (!s) return;
    auto text = [&](int c) { return Row->Value(c).toString(); };
    auto number = [&](int c) { return StoreCellNumber(Row->Value(c)); };
    // Formula texts are stored with the tab in place of the local decimal mark.
    auto formula = [&](int c) { return DemandFormulaFromEdit(text(c)); };
    TExtCondCalc* ext = GetExtCondCalc();
    // An unavailable calculation object gives 0, which ShowDataInNode reads as no time series.
    auto series = [&](int c) { return ext ? ext->WeatherDataNameToUid(text(c)) : 0u; };
    if (changed(colPrimoUltimoContent)) s->SetPrimoStorageEx(formula(colPrimoUltimoContent));
    // Runs even if the cell is unmarked, in which case it sets the type shown. A text that names
    // no type leaves the stored one alone.
    const int32_t t = CapacityTypeFromText(text(colCapType));
    if (t != kNoCapacityType) s->SetCapacityType(TCapacityType(t));
    if (changed(colType))
        if (TFuelDataCalc* fuels = GetFuelDataCalc()) s->SetFuelId(fuels->DataNameToUid(text(colType)));
    // Read back from the store after the step above, so every branch below follows the type now in
    // force.
    const TCapacityType type = s->CapacityType();
    // Volume kinds store a number and the others a formula; for a battery the cell is ignored.
    if (changed(colVolume)) {
        if (IsVolumeType(type)) s->SetStorageVolume(number(colVolume));
        else if (type != ctBattery) s->SetMaxCapacityEx(formula(colVolume));
    }
    if (changed(colUtilization) && (type == ctSimple || IsVolumeType(type)))
        s->SetStorageUtilization(float(number(colUtilization)));
    if (type == ctVolume && changed(colVolumeUnit))
        s->SetVolumeUnitStr(StoreUnitFromAbbrev("cboVolumenRep", text(colVolumeUnit)));
    if (type == ctVolume) {
        // The single temperature unit is taken from the top cell, as the bottom one only repeats
        // it.
        if (changed(colTempTopUnit)) s->SetTempUnitStr(StoreUnitFromAbbrev("cboTemperatureRep", text(colTempTopUnit)));
        for (auto [c, top] : {std::pair{colTempTop, true}, std::pair{colTempBottom, false}}) {
            if (!changed(c)) continue;
            // A plain number in the local format is the temperature; any other text a formula.
            double v = 0;
            // The text "85" goes to SetTempTop as the number 85, whereas a text that is not a
            // number goes to SetTempTopEx as a formula. The bottom cell is split in the same way.
            if (TryStrToFloat(text(c).trimmed(), v)) {
                if (top) s->SetTempTop(v);
                else s->SetTempBottom(v);
            } else if (top) {
                s->SetTempTopEx(formula(c));
            } else {
                s->SetTempBottomEx(formula(c));
            }
        }
        if (changed(colMinStoContent)) s->SetMinStorageCapPct(number(colMinStoContent));
        // Reads the loss switch before the loss cell is written further down. That works for a
        // switch just made, because SwitchEdited has already put it in the store.
        if (s->IncludeLoss()) {
            if (changed(colHeight)) s->SetStorageHeight(float(number(colHeight)));
            if (changed(colHeightUnit)) s->SetHeightUnitStr(StoreUnitFromAbbrev("cboDistanceRep", text(colHeightUnit)));
            if (changed(colInsulation)) s->SetInsulationThichness(float(number(colInsulation)));
            if (changed(colInsulationUnit))
                s->SetInsulationThichnessUnitStr(StoreUnitFromAbbrev("cboinsulationThicknessRep", text(colInsulationUnit)));
            if (changed(colConductivity)) s->SetThermalConductivity(float(number(colConductivity)));
            if (changed(colConductivityUnit))
                s->SetConductivityUnitStr(StoreUnitFromAbbrev("cboConductivityRep", text(colConductivityUnit)));
        }
    }
    if (type == ctHydro) {
        if (changed(colHeightDifference)) s->SetHeightDiff(number(colHeightDifference));
        if (changed(colWaterInletTS)) s->SetInflowTimeSeries(series(colWaterInletTS));
    }
    if (type == ctDemand) {
        if (changed(colDrivingDemandTS)) s->SetOutflowTimeSeries(series(colDrivingDemandTS));
        if (changed(colAvailability)) {
            // A negative result means the text names no restriction, and the stored one is then
            // kept.
            const int32_t c = ChargingRestrictionFromText(text(colAvailability));
            if (c >= 0) s->SetChargingRestrictions(TChargingRestrictions(c));
        }
    }
    if (s->UsesInletOutlet()) {
        if (changed(colChargingCap)) s->SetInletCapacityEx(formula(colChargingCap));
        if (changed(colChargingEff)) s->SetInletEfficiency(number(colChargingEff));
        if (changed(colDischargingCap)) s->SetOutletCapacityEx(formula(colDischargingCap));
        if (changed(colDischargingEff)) s->SetOutletEfficiency(number(colDischargingEff));
    }
    if (changed(colLoss)) s->SetIncludeLoss(Row->Value(colLoss).toBool());
    // Asked after the switch has been written, so loss formulas are stored for a store whose loss
    // is on from this pass onward.
    if (s->IncludeLoss()) {
        if (changed(colLossAtFull)) s->SetFormularFullStorage(formula(colLossAtFull));
        if (changed(colLossAtEmpty)) s->SetFormularEmptyStorage(formula(colLossAtEmpty));
    }
    // EnergyUnitChosen copies an energy unit picked in either column into both, so one cell serves
    // as the source for both. The text is stored without translation, just as ShowDataInNode shows
    // it.
    if (changed(colCapacityUnit) || changed(colVolumeUnit)) s->SetCapacityUnitStr(text(colCapacityUnit));
}

// Adds one button per storage kind in the order of the table, in place of the default add group
// that the constructor turns off.
void TKXDataOverviewStoragesForm::AddOwnRibbonItems()
{
    struct TButton {
        const char* Caption;
        int32_t Kind;
        bool Large;
    };
    const TButton buttons[] = {{"Thermal store", 1, true}, {"Battery", 5, false},
                               {"Generic store", 0, false}, {"EVs", 6, false},
                               {"Cold store", 2, false},    {"Hydro pumping station", 4, false},
                               {"Process heat store", 3, false}};
    // The kind is copied into each lambda, because the table is local and gone by the time a
    // button is clicked.
    for (const TButton& b : buttons)
        AddRibbonButton(QStringLiteral("Add new"), QLatin1String(b.Caption), [this, k = b.Kind] { AddStorageClick(k); },
                        b.Large, b.Kind);
}

// Kind 0 takes a detour, since a generic store needs a resource before it can be created. The
// other kinds are added directly, named after their kind, and nothing happens if there is no
// alternative or it lacks the category.
void TKXDataOverviewStoragesForm::AddStorageClick(int32_t Kind)
{
    if (Kind == 0) {
        AddGenericStore(SelectFromListDialog(QStringLiteral("Please select a resource:"), erEnergyTypeComboBox.Items));
        return;
    }
    TKVMain* kv = Alternative();
    TKVSubData* cat = kv ? kv->SubDataById(650) : nullptr;
    if (!cat) return;
    AddNewData(cat, Kind, StorageKindToText(Kind), QStringLiteral("TStStorageFuelData"),
               QStringLiteral("TStStorageFuelForm"));
}

// An empty or unknown resource name gives uid 0 and ends the call without adding anything, so a
// generic store is not created here without a resource.
void TKXDataOverviewStoragesForm::AddGenericStore(const QString& ResourceName)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    uint32_t id = fuels && !ResourceName.isEmpty() ? fuels->DataNameToUid(ResourceName) : 0;
    if (id == 0) return;
    TKVMain* kv = Alternative();
    TKVSubData* cat = kv ? kv->SubDataById(650) : nullptr;
    if (!cat) return;
    // The new store is named after the resource, a space and the text of kind 0. The callback
    // receives the address of the local id and puts that resource into the new store.
    AddNewData(cat, 0, ResourceName + QLatin1Char(' ') + StorageKindToText(0), QStringLiteral("TStStorageFuelData"),
               QStringLiteral("TStStorageFuelForm"), &StoreSetNewFuelId, &id);
}

}  // namespace kx
