// The unit's parts that live with the sites and the markets (thermal store, wind farm,
// heat pump, electrolyser, pumped hydro, connected markets) and the solar part: their
// set-up, copying and the questions the unit passes on to them; and what the heat-pump
// and electrolyser parts ask of the unit.
#include "sites/FuelDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/WindFarmModifier.h"

#include <QtCore/QCoreApplication>

namespace kx {

namespace {
// Looks the text up in the translation context "EnergyPlant". Without an installed translation Qt
// returns S itself, so the English literal at the call is both the key and the fallback; changing
// its wording detaches it from its translation.
QString PartsText(const char* S)
{
    return QCoreApplication::translate("EnergyPlant", S);
}
}  // namespace

// Leaves the collection with one fresh entry whatever it held before; without the Clear, a
// repeated call would add a further entry each time.
void TEnergyPlant::InitializeConnectedMarkets()
{
    FConnectedMarkets.Clear();
    FConnectedMarkets.Add();
}

void TEnergyPlant::InitializeHeatPumpUnits(const QString& TemperatureUnit)
{
    FHeatPump->SetTemperatureUnitStr(TemperatureUnit);
}

void TEnergyPlant::AssignConnectedMarketsTo(TEnergyPlant& Dest) const
{
    // AssignPartsTo leaves the markets out, so a copy that needs the markets as well as the parts
    // takes both calls.
    Dest.FConnectedMarkets.Assign(FConnectedMarkets);
}

void TEnergyPlant::AssignPartsTo(TEnergyPlant& Dest) const
{
    Dest.FHeatPump->Assign(*FHeatPump);
    Dest.FElectrolyzer->Assign(*FElectrolyzer);
    Dest.FWindFarm->Assign(*FWindFarm);
    Dest.FHydroStore->Assign(*FHydroStore);
    // The destination's thermal store keeps the destination as its owner.
    Dest.FHeatStorageData->Assign(*FHeatStorageData);
    // The owners are set after the copies, so the parts point to Dest whatever Assign has done
    // with that field.
    Dest.FHeatStorageData->SetDataOwner(&Dest);
    Dest.FHeatPump->SetDataOwner(&Dest);
    Dest.FElectrolyzer->SetDataOwner(&Dest);
    Dest.FWindFarm->SetDataOwner(&Dest);
}

// The top is fixed at 90 and the difference goes into the bottom: a Value of 40 gives 90 and 50. A
// top temperature set earlier is overwritten.
void TEnergyPlant::SetTempDiff(float Value)
{
    FHeatStorageData->SetTempTop(90);
    FHeatStorageData->SetTempBottom(90 - Value);
}

void TEnergyPlant::SetHeatStorageData(std::unique_ptr<THeatStorageData> Value)
{
    // A null is ignored, not taken as "no store": PartsChangeTimes, AssignPartsTo and others
    // dereference the part without a test. A store that is accepted comes from outside, so it must
    // be given this unit as its owner.
    if (!Value) return;
    FHeatStorageData = std::move(Value);
    FHeatStorageData->SetDataOwner(this);
    MarkCalc();
}

void TEnergyPlant::SetWindFarm(std::unique_ptr<TWindFarmData> Value)
{
    // The unit keeps its present wind farm on null, because the wind queries below dereference it
    // untested. On replacement, pointers into the old farm, such as the table handed out by
    // WindFarmInputs, no longer hold.
    if (Value) FWindFarm = std::move(Value);
}

void TEnergyPlant::SetHeatPump(std::unique_ptr<THeatPumpData> Value)
{
    if (Value) FHeatPump = std::move(Value);
}

void TEnergyPlant::SetElectrolyzer(std::unique_ptr<TElectrolyzerData> Value)
{
    if (Value) FElectrolyzer = std::move(Value);
}

void TEnergyPlant::SetHydroStore(std::unique_ptr<THydroStorageData> Value)
{
    if (Value) FHydroStore = std::move(Value);
}

// Returns the first entry of the type that has a market behind it; entries of the type with ID 0
// are passed over. The pointer leads into the collection itself, so don't keep it across a Delete,
// Clear or Assign.
TConnectedMarket* TEnergyPlant::ConnectedMarketByMainMarket(TMainMarketType AMainMarket)
{
    for (int32_t i = 0; i < FConnectedMarkets.Count(); ++i) {
        TConnectedMarket& m = FConnectedMarkets.GetItems(i);
        if (m.MarketType() == AMainMarket && m.MarketID() > 0) return &m;
    }
    return nullptr;
}

void TEnergyPlant::ConnectedMarketByMainMarketDelete(TMainMarketType AMainMarket)
{
    // Runs backwards because a deletion moves the later entries down: with matches at 1 and 2, a
    // forward loop would delete 1, find the other now at 1 and step on to 2, missing it. Unlike
    // the lookup above, entries without a market ID go too.
    for (int32_t i = FConnectedMarkets.Count() - 1; i >= 0; --i)
        if (FConnectedMarkets.GetItems(i).MarketType() == AMainMarket) FConnectedMarkets.Delete(i);
}

QStringList TEnergyPlant::ConnectedMarketBiddingFormulas() const
{
    QStringList l;
    for (int32_t i = 0; i < FConnectedMarkets.Count(); ++i) l << FConnectedMarkets.GetItems(i).BiddingPriceAsFormula();
    return l;
}

bool TEnergyPlant::ConnectedMarketsEmpty() const
{
    return FConnectedMarkets.Count() == 0;
}

QStringList TEnergyPlant::HeatPumpFormulaTexts() const
{
    // GetMyUsedTSList and GetMyUsedDemandList search these four texts for symbols, so a further
    // formula in the heat pump has to be added here to count as a use.
    return {FHeatPump->CooledFromExprStr(), FHeatPump->CooledToExprStr(), FHeatPump->HeatedFromExprStr(),
            FHeatPump->HeatedToExprStr()};
}

uint32_t TEnergyPlant::WindFarmTSID() const
{
    return FWindFarm->WindTSID();
}

void TEnergyPlant::HandleWeatherIdInParts(uint32_t OldID, uint32_t NewID, const QString& OldSym,
                                          const QString& NewSym)
{
    // Each reference is tested on its own, since one series may serve several: if OldID is both
    // the ambient and the diffuse series, both move to NewID. The solar fields are signed, hence
    // the casts on both the comparison and the new value.
    if (FWindFarm->WindTSID() == OldID) FWindFarm->SetWindTSID(NewID);
    if (FSolarUnit->AmbientWeatherTSID() == int32_t(OldID)) FSolarUnit->SetAmbientWeatherTSID(int32_t(NewID));
    if (FSolarUnit->DiffuseRadTSID() == int32_t(OldID)) FSolarUnit->SetDiffuseRadTSID(int32_t(NewID));
    if (FSolarUnit->DirectOrAggregatedRadTSID() == int32_t(OldID))
        FSolarUnit->SetDirectOrAggregatedRadTSID(int32_t(NewID));
    FHeatPump->HandleDataIdChange(OldID, NewID, OldSym, NewSym);
}

// The heat pump and the electrolyser report a number, with 0 as the good case, while the solar
// part already answers with a TStatus. A wind farm falls under the default and gives stOk here;
// its problems come from WindFarmStatusMessage.
TStatus TEnergyPlant::PartStatus()
{
    switch (PUType()) {
        case puElHeatPump: return FHeatPump->GetStatus() == 0 ? stOk : stError;
        case puElectrolyzer: return FElectrolyzer->GetStatus() == 0 ? stOk : stError;
        case puSolarCollector:
        case puSolarPV:
        case puTubeSolarCollector: return FSolarUnit->GetStatus();
        default: return stOk;
    }
}

// The tests run from the series over the curve to the factor, and the first that fails gives the
// text, so one problem is told at a time. A null QString means that none of them failed.
QString TEnergyPlant::WindFarmStatusMessage() const
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext || !ext->GetWeatherUID(FWindFarm->WindTSID()))
        return PartsText("No wind speed time series connected to wind farm");
    const TConversion& table = FWindFarm->Conversiontable();
    if (table.MaxValue() <= 0 || table.TableElements().Count() < 2) return PartsText("Wind power curve is undefined");
    // The factor matters only when production is fixed; with another calculation type a factor
    // that was not found is no error.
    if (FWindFarm->ModificationFactor() == kWindModifierNotFound && FWindFarm->WindFarmCalcType() == wProdFixed)
        return PartsText("Not able to calcultate modification factor. Is powercurve and time series correct?");
    return QString();
}

void TEnergyPlant::ClearPartsCalculationData()
{
    // Both pointers are tested here, so the call also works while a part does not exist.
    // FreeAndNillFormularInPowercurves ends with it.
    if (FHeatPump) FHeatPump->Clear();
    if (FSolarUnit) FSolarUnit->Clear();
}

void TEnergyPlant::PartsChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT)
{
    FHeatStorageData->ChangeTimes(StartTime, EndTime, CT);
}

void TEnergyPlant::InitializePartsResultArrays(int32_t NMonth)
{
    FHeatStorageData->MHeatStorageLoss().SetCount(NMonth);
    FHeatStorageData->MHeatStorageLoss().Clear();
}

// Table is a pointer into the unit's own wind farm, not a copy, so W must not outlive that farm or
// a call of SetWindFarm.
bool TEnergyPlant::WindFarmInputs(TWindFarmInputs& W) const
{
    W.WindTSID = FWindFarm->WindTSID();
    W.HubHeight = FWindFarm->HubHeight();
    W.MeasureHeight = FWindFarm->MeasureHeight();
    W.HellmannExp = FWindFarm->HellmannExp();
    W.Table = &FWindFarm->Conversiontable();
    return true;
}

// --- what the heat-pump and electrolyser parts ask ---------------------------------------------------------

bool TEnergyPlant::FirstPowerCurveUnitTexts(QString& HeatProdUnit, QString& ElConUnit) const
{
    const TOperState* st = State0();
    // On false the two texts are left as the caller passed them. On true they come from the first
    // row alone.
    if (!st || st->PowerCurve().Count() == 0) return false;
    HeatProdUnit = st->PowerCurve().Items(0).ColumnUnit(pvHeatProd);
    ElConUnit = st->PowerCurve().Items(0).ColumnUnit(pvElCon);
    return true;
}

void TEnergyPlant::ReplaceFirstStatePowerCurve(const TGeneratedPowerCurve& Curve)
{
    TOperState* st = State0();
    if (!st) return;
    // The old rows go first, and with them their cells and formulas; a TPowerCurve pointer taken
    // before this call must not be used after it. Without a first state nothing has been touched.
    st->PowerCurve().Clear();
    for (const TGeneratedPowerCurveRow& row : Curve.Rows) {
        TPowerCurve& pc = st->PowerCurve().Add();
        for (const TGeneratedPowerCurveEntry& e : row.Entries) {
            TenergyType& et = pc.energyTypes().Add();
            et.SeteName(e.FuelName);
            et.SeteType(kEnergyTypeFuel);
            TPowerCurveElement& cell = e.Input ? et.Input() : et.Output();
            cell.SetUseEX(true);
            cell.SetValueEx(e.ValueEx);
            // An entry flagged this way takes the electricity consumption unit of the row just
            // added, and its own Unit text is then not read.
            cell.SetpuAsString(e.UnitIsRowElConUnit ? pc.ColumnUnit(pvElCon) : e.Unit);
            cell.SetUsepuAsString(e.UseUnit);
        }
    }
    // The list is never left without an element: no IDs give a count of 1, three IDs a count of 3
    // with indices 0 to 2 written. The length must be set first, because SetItem writes by index.
    auto fill = [](TLongWordAr& L, const std::vector<uint32_t>& Ids) {
        L.SetCount(std::max<int32_t>(int32_t(Ids.size()), 1));
        L.Clear();
        for (size_t i = 0; i < Ids.size(); ++i) L.SetItem(int32_t(i), Ids[i]);
    };
    fill(st->FuelInputIDs(), Curve.FuelInputIDs);
    fill(st->FuelOutputIDs(), Curve.FuelOutputIDs);
    SetCalcChanged(true);
}

void TEnergyPlant::RefreshPowerCurveUnits()
{
    UpdateEnergyTypeFuelDic(false);
    if (TOperState* st = State0())
        for (int32_t i = 0; i < st->PowerCurve().Count(); ++i) st->PowerCurve().Items(i).UpDateGetpuUnits();
}

int32_t TEnergyPlant::FirstStatePowerCurveCount() const
{
    return State0() ? State0()->PowerCurve().Count() : 0;
}

bool TEnergyPlant::PowerCurveHasElConFormula(int32_t Row) const
{
    const TOperState* st = State0();
    if (!st || Row < 0 || Row >= st->PowerCurve().Count()) return false;
    const TPowerCurve& pc = st->PowerCurve().Items(Row);
    // A formula in the electricity column settles it, and the carriers are not looked at.
    if (pc.ColumnExpr(pvElCon) != nullptr) return true;
    // Generated curves (the electrolyser's) give the electricity in a carrier's input
    // cell, compiled with the unit's curve functions.
    for (int32_t i = 0; i < pc.energyTypes().Count(); ++i) {
        const TenergyType& t = pc.energyTypes().Items(i);
        // The cell must both be switched to its formula and have it compiled; a formula text alone
        // does not count. Which carrier the cell belongs to is not tested.
        if (t.Input().UseEX() && t.Input().PCElemExpr) return true;
    }
    return false;
}

double TEnergyPlant::PowerCurveCellValue(int32_t Row, const QString& EnergyTypeName, bool Input) const
{
    const TOperState* st = State0();
    if (!st || Row < 0 || Row >= st->PowerCurve().Count()) return 0;
    // The cast lets this const method call the two lookups on the row's collection.
    auto& et = const_cast<TEnergyTypesColl&>(st->PowerCurve().Items(Row).energyTypes());
    const TPowerCurveElement* c = Input ? et.getInputelementByType(EnergyTypeName) : et.getOutputelementByType(EnergyTypeName);
    // 0 also stands for a missing state, a row out of range and a carrier the row does not have,
    // so a caller can't tell these from a cell whose value is 0.
    return c ? c->Value() : 0;
}

}  // namespace kx
