/*
 * Implements the energy plant of a project: its stored keys, its set-up by type, copying, change
 * flags and trading plan. The parts for solar, wind, heat pump, electrolyser, storage and
 * rejection are created with the plant whatever its type, and the predicates decide which of them
 * are written. Initialize sets the type and, for a production unit, builds the first operation
 * state, which State0 returns and much of the code here depends on. Most setters go through
 * StorePlantValue and mark the calculation as outdated just on a real change. The trading plan
 * bypasses the keys and is stored as a binary block whose reader and writer must match field by
 * field.
 */
#include "units/EnergyPlant.h"

#include <QtCore/QCoreApplication>
#include <cstring>

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "platform/stream/Filer.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "timeseries/ExtCondServices.h"
#include "units/UnitsServices.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TMarketProd, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TEnergyPlant, TPeriodRestrictedBaseData)

namespace {
// The translation is looked up at each call under the fixed context EnergyPlant, so the result
// follows the installed translator; without a translation the English text comes back.
QString PlantText(const char* S)
{
    return QCoreApplication::translate("EnergyPlant", S);
}
}  // namespace

// There is no default branch, so a compiler can warn when a new type has no text. A value outside
// the enumeration falls through to the empty string.
QString EnergyPlantTypeText(TEnergyPlantType AType)
{
    switch (AType) {
        case eptProdUnit: return PlantText("Production unit");
        case eptHeatStorage: return PlantText("Thermal store");
        case eptHeatBlowOff: return PlantText("Heat rejection");
        case eptStorage: return PlantText("Storage");
        case eptRejection: return PlantText("Energy rejection");
    }
    return QString();
}

// More than a display text: Initialize searches the fuels for the carrier with this name, so a
// changed wording also changes which carrier a new solar unit finds.
QString UnitDemandTypeText(TDemandType AType)
{
    switch (AType) {
        case dtHeat: return PlantText("Heat");
        case dtElectricity: return PlantText("Electricity");
        case dtCooling: return PlantText("Cooling");
        case dtProcHeat: return PlantText("Process Heat");
    }
    return QString();
}

void TMarketProd::DeclareProperties(TPropertyDecl<TMarketProd>& p)
{
    using T = TMarketProd;
    // Stored(false) keeps these keys declared without writing them out with the project.
    p.Prop("MElecPurchaseNew", &T::MElecPurchaseNew).Stored(false);
    p.Prop("MElecSaleNew", &T::MElecSaleNew).Stored(false);
    p.Prop("MElecPurchasePeak", &T::MElecPurchasePeak).Stored(false);
    p.Prop("MElecSalePeak", &T::MElecSalePeak).Stored(false);
    p.Prop("MElDelivXPOPTimeSNew", &T::MElDelivXPOPTimeSNew).Stored(false);
    p.Prop("MElReceiXPOPTimeSNew", &T::MElReceiXPOPTimeSNew).Stored(false);
}

// --- keys ---------------------------------------------------------------------------------------

void TEnergyPlant::DeclareProperties(TPropertyDecl<TEnergyPlant>& p)
{
    using T = TEnergyPlant;
    // Where a setter is named, an assignment through the key runs it and can mark the plant as
    // changed; keys bound to a field alone have no such effect.
    p.Prop("AutoPrioType", &T::FAutoPrioType, &T::SetAutoPrioType);
    p.Prop("EnergyPlantName", &T::FEnergyPlantName, &T::SetEnergyPlantName);
    p.Prop("EnergyPlantType", &T::FEnergyPlantType, &T::SetEnergyPlantType);
    p.Prop("NonOperHours", &T::FNonOperHours).Stored(false);
    p.Prop("StorageVolume", &T::GetStorageVolume, &T::SetStorageVolume).Stored(false);
    p.Prop("TempDiff", &T::GetTempDiff, &T::SetTempDiff).Stored(false);
    p.Prop("StorageUtilization", &T::GetStorageUtilization, &T::SetStorageUtilization).Stored(false);
    // The start and end contents are written for the two store types alone, as IsPrimoUltimoStored
    // decides.
    p.Prop("PrimoStorage", &T::FPrimoStorage, &T::SetPrimoStorage).Stored(&T::IsPrimoUltimoStored);
    p.Prop("UltimoStorage", &T::FUltimoStorage, &T::SetUltimoStorage).Stored(&T::IsPrimoUltimoStored);
    p.Prop("HeatStorageData", &T::FHeatStorageData).Stored(false);
    p.Prop("StorageType", &T::FStorageType, &T::SetStorageType);
    p.Prop("OperState", &T::FOperState);
    // In pairs such as MFuelConsumption and MFuelConsumption2 the first is not written and the
    // second is. This is no general rule: MFuelConsumptionPeak and MFuelConsumptionCap are written
    // beside their numbered partners, so look at each key before changing one.
    p.Prop("MFuelConsumption", &T::FMFuelConsumption).Stored(false);
    p.Prop("MFuelConsumption2", &T::FMFuelConsumption2);
    p.Prop("MFuelProduction", &T::FMFuelProduction).Stored(false);
    p.Prop("MFuelProduction2", &T::FMFuelProduction2);
    p.Prop("MHeatProduction", &T::FMHeatProduction);
    p.Prop("MProcHeatProduction", &T::FMProcHeatProduction);
    p.Prop("MElecProduction", &T::FMElecProduction);
    p.Prop("MElecConsumption", &T::FMElecConsumption);
    p.Prop("MHeatConsumption", &T::FMHeatConsumption);
    p.Prop("MProcHeatConsumption", &T::FMProcHeatConsumption);
    p.Prop("MCoolingProduction", &T::FMCoolingProduction);
    p.Prop("MCO2Prod", &T::FMCO2Prod);
    p.Prop("MCO2Consum", &T::FMCO2Consum);
    p.Prop("MOperTime", &T::FMOperTime);
    p.Prop("MTurnOns", &T::FMTurnOns);
    p.Prop("MStops", &T::FMStops);
    p.Prop("MLoadChanges", &T::FMLoadChanges);
    p.Prop("MFullLoadHours", &T::FMFullLoadHours);
    p.Prop("MHeatBlowOff", &T::FMHeatBlowOff);
    p.Prop("MProcHeatBlowOff", &T::FMProcHeatBlowOff);
    p.Prop("MCoolingBlowOff", &T::FMCoolingBlowOff);
    p.Prop("MHeatBlowOffElecCons", &T::FMHeatBlowOffElecCons).Stored(false);
    p.Prop("MHeatBlowOffElecConsNew", &T::FMHeatBlowOffElecConsNew);
    p.Prop("MProcHeatBlowOffElecCons", &T::FMProcHeatBlowOffElecCons);
    p.Prop("MCoolingBlowOffElecCons", &T::FMCoolingBlowOffElecCons);
    p.Prop("MStorageInput", &T::FMStorageInput);
    p.Prop("MStorageOutput", &T::FMStorageOutput);
    p.Prop("MFuelConsumptionPeak", &T::FMFuelConsumptionPeak);
    p.Prop("MFuelConsumptionPeak2", &T::FMFuelConsumptionPeak2);
    p.Prop("MFuelConsumptionCap", &T::FMFuelConsumptionCap);
    p.Prop("MFuelConsumptionCap2", &T::FMFuelConsumptionCap2);
    p.Prop("MFuelProductionPeak2", &T::FMFuelProductionPeak2);
    p.Prop("MFuelProdCap", &T::FMFuelProdCap).Stored(false);
    p.Prop("MFuelProdCap2", &T::FMFuelProdCap2);
    p.Prop("MHeatProductionPeak", &T::FMHeatProductionPeak);
    p.Prop("MHeatProductionCap", &T::FMHeatProductionCap);
    p.Prop("MProcHeatProductionPeak", &T::FMProcHeatProductionPeak);
    p.Prop("MProcHeatProductionCap", &T::FMProcHeatProductionCap);
    p.Prop("MHeatConsumptionPeak", &T::FMHeatConsumptionPeak);
    p.Prop("MHeatConsumptionCap", &T::FMHeatConsumptionCap);
    p.Prop("MProcHeatConsumptionPeak", &T::FMProcHeatConsumptionPeak);
    p.Prop("MProcHeatConsumptionCap", &T::FMProcHeatConsumptionCap);
    p.Prop("MCoolingProductionPeak", &T::FMCoolingProductionPeak);
    p.Prop("MCoolingProductionCap", &T::FMCoolingProductionCap);
    p.Prop("MElecProductionPeakP", &T::FMElecProductionPeakP);
    p.Prop("MElecProductionCap", &T::FMElecProductionCap);
    p.Prop("MElecConsumptionPeakP", &T::FMElecConsumptionPeakP);
    p.Prop("MElecConsumptionCap", &T::FMElecConsumptionCap);
    p.Prop("FullPeriodCalculated", &T::FFullPeriodCalculated);
    p.Prop("StartUpPeriod", &T::FStartUpPeriod, &T::SetStartUpPeriod);
    p.Prop("ShutDownPeriod", &T::FShutDownPeriod, &T::SetShutDownPeriod);
    // The stored id (the getter's fall-back to the first site is not written).
    p.Prop("SiteID", &T::FSiteID, &T::SetSiteID);
    p.Prop("MinimumOperatingTime", &T::FMinimumOperatingTime, &T::SetMinimumOperatingTime);
    p.Prop("MinimumNonOperatingTime", &T::FMinimumNonOperatingTime, &T::SetMinimumNonOperatingTime);
    p.Prop("LoadChangeFrequency", &T::FLoadChangeFrequency, &T::SetLoadChangeFrequency);
    p.Prop("TaxFormula", &T::FTaxFormula).Stored(false);
    p.Prop("ElectricityMarketID", &T::FElectricityMarketID, &T::SetElectricityMarketID);
    // Which part is written follows the plant type and the unit type of the first operation state
    // at the time of saving. The parts themselves exist in every plant.
    p.Prop("SolarUnit", &T::FSolarUnit).Stored(&T::IsSolarStored);
    p.Prop("WindFarm", &T::FWindFarm).Stored(&T::IsWindFarmStored);
    p.Prop("HeatPump", &T::FHeatPump).Stored(&T::IsHeatPumpStored);
    p.Prop("Electrolyzer", &T::FElectrolyzer).Stored(&T::IsElectrolyzerStored);
    p.Prop("HydroStore", &T::FHydroStore).Stored(&T::IsHydroStoreStored);
    p.Prop("ConnectedMarkets", &T::FConnectedMarkets);
    p.Prop("OperationInFixedPeriods", &T::FOperationInFixedPeriods, &T::SetOperationInFixedPeriods);
    p.Prop("MustRunUnit", &T::FMustRunUnit, &T::SetMustRunUnit);
    p.Prop("MustRunUnitTSUID", &T::FMustRunUnitTSUID, &T::SetMustRunUnitTSUID);
    p.Prop("TSHistElProd", &T::FTSHistElProd, &T::SetTSHistElProd).Stored(false);
    p.Prop("TSHistHeatProd", &T::FTSHistHeatProd, &T::SetTSHistHeatProd).Stored(false);
    p.Prop("TSHistMapList", &T::FTSHistMapList);
    p.Prop("TradePriceIndep", &T::FTradePriceIndep, &T::SetTradePriceIndep);
    p.Prop("TradeMaxEffectCalc", &T::FTradeMaxEffectCalc, &T::SetTradeMaxEffectCalc);
    p.Prop("TradeDayAheadParticipate", &T::FTradeDayAheadParticipate, &T::SetTradeDayAheadParticipate);
    // The EEG keys share a predicate that asks the project, not the plant, so they are written for
    // all plants or for none.
    p.Prop("EEGMarketID", &T::FEEGMarketID, &T::SetEEGMarketID).Stored(&T::IsEEGStored);
    p.Prop("EEGUmlage", &T::FEEGUmlage, &T::SetEEGUmlage).Stored(&T::IsEEGStored);
    p.Prop("EEGUmlagePriority", &T::FEEGUmlagePriority, &T::SetEEGUmlagePriority).Stored(&T::IsEEGStored);
    p.Prop("MEEGNetUmlage", &T::FMEEGNetUmlage).Stored(&T::IsEEGStored);
    p.Prop("MEEGNetUmlage2018", &T::FMEEGNetUmlage2018).Stored(&T::IsEEGStored);
    p.Prop("MEEGFullUmlage", &T::FMEEGFullUmlage).Stored(&T::IsEEGStored);
    p.Prop("MEEGExport", &T::FMEEGExport).Stored(&T::IsEEGStored);
    p.Prop("MImport", &T::FMImport);
    p.Prop("MUsedOwnProd", &T::FMUsedOwnProd);
    p.Prop("MEEGExport2018", &T::FMEEGExport2018).Stored(&T::IsEEGStored);
    p.Prop("MEEGCoveringOwnDemand", &T::FMEEGCoveringOwnDemand).Stored(&T::IsEEGStored);
    p.Prop("MEEGFullLoadHours", &T::FMEEGFullLoadHours).Stored(&T::IsEEGStored);
    p.Prop("MEEGFullLoadHoursWithSpotPriceRestriction", &T::FMEEGFullLoadHoursWithSpotPriceRestriction)
        .Stored(&T::IsEEGStored);
    p.Prop("RejectionData", &T::FRejectionData).Stored(&T::IsRejectionStored);
    p.Prop("UseInBoilerSubstitutionKaloriMarkt", &T::FUseInBoilerSubstitutionKaloriMarkt,
           &T::SetUseInBoilerSubstitutionKaloriMarkt);
    p.Prop("MEEGFullLoadHours2018", &T::FMEEGFullLoadHours2018).Stored(false);
    p.Prop("HeatBlowOffData", &T::FHeatBlowOffData).Stored(false);
    p.Prop("PowerUnit", &T::FPowerUnit).Stored(false);
    p.Prop("MElecSale", &T::FMElecSale).Stored(false);
    p.Prop("MElecPurchase", &T::FMElecPurchase).Stored(false);
    p.Prop("MElecSalePeakP", &T::FMElecSalePeakP).Stored(false);
    p.Prop("MElecPurchasePeakP", &T::FMElecPurchasePeakP).Stored(false);
    p.Prop("MElDelivXPOPTimeS", &T::FMElDelivXPOPTimeS).Stored(false);
    p.Prop("MElReceiXPOPTimeS", &T::FMElReceiXPOPTimeS).Stored(false);
    p.Prop("MarketProdMonthly", &T::FMarketProdMonthly).Stored(false);
    // These four keys share the one array FDumDAr, so it holds whatever was assigned last through
    // any of them; none of them is written.
    p.Prop("MElecProductionPeak", &T::FDumDAr).Stored(false);
    p.Prop("MElecConsumptionPeak", &T::FDumDAr).Stored(false);
    p.Prop("MElecSalePeak", &T::FDumDAr).Stored(false);
    p.Prop("MElecPurchasePeak", &T::FDumDAr).Stored(false);
    p.Prop("BlowOffCapacity", &T::FBlowOffCapacity, &T::SetBlowOffCapacity).Stored(false);
    p.Prop("OwnElDemand", &T::FOwnElDemand, &T::SetOwnElDemand).Stored(false);
    p.Prop("BlowOffStrategy", &T::FBlowOffStrategy, &T::SetBlowOffStrategy).Stored(false);
    p.Prop("HeatBlowOffStrategy", &T::FHeatBlowOffStrategy, &T::SetHeatBlowOffStrategy);
    p.Prop("ProcHeatBlowOffStrategy", &T::FProcHeatBlowOffStrategy, &T::SetProcHeatBlowOffStrategy);
    p.Prop("CoolingBlowOffStrategy", &T::FCoolingBlowOffStrategy, &T::SetCoolingBlowOffStrategy);
    // The getter lends out the object; the plant keeps ownership through its unique_ptr.
    p.Object("NonAvailableTimes", [](T& o) { return o.FNonAvailableTimes.get(); });
    p.Prop("WindID", &T::FWindID, &T::SetWindID).Stored(false);
    p.Prop("WindAmountMWh", &T::FWindAmountMWh, &T::SetWindAmountMWh).Stored(false);
    p.Prop("WindProdVariation", &T::FWindProdVariation, &T::SetWindProdVariation).Stored(false);
    p.Prop("PCTableCollumnWidth", &T::FPCTableCollumnWidth).Stored(false);
    p.Prop("NonOperTimes", &T::FNonOperTimes).Stored(false);
    p.Prop("OptiUsed", &T::FOptiUsed);
    p.Prop("OptiEnergyType", &T::FOptiEnergyType);
    p.Prop("OptiLifeTime", &T::FOptiLifeTime);
    p.Prop("OptiUpperValue", &T::FOptiUpperValue);
    p.Prop("OptiSpecInvestmentPerUnit", &T::FOptiSpecInvestmentPerUnit);
    p.Prop("OptiResultDelta", &T::FOptiResultDelta);
}

// The trading plan: Int32 count, then per record its fields in declaration order,
// little-endian, Booleans as one byte, the spot result as one byte.
namespace {
// Appends the value as it lies in memory, so V sets the stored width. Booleans are therefore
// passed as uint8_t by name, while the other fields use their own type: changing the type of such
// a field in TTradeRecord changes the stored format.
template <class V>
void PutTradeValue(QByteArray& B, V Value)
{
    char buf[sizeof(V)];
    std::memcpy(buf, &Value, sizeof(V));
    B.append(buf, qsizetype(sizeof(V)));
}
// The counterpart of PutTradeValue. The caller names the type, and it must have the width that was
// written, or every later field is read from the wrong place.
template <class V>
V TakeTradeValue(TStream& S)
{
    V v{};
    S.ReadBuffer(&v, sizeof(V));
    return v;
}
// The sum is 91 bytes per record, so a plan of two records takes 4 + 182 = 186 bytes. A field
// added to the reader and writer must be added here too, because ReadTradeAr checks the count
// against it.
constexpr int64_t kTradeRecordBytes = 8 * 4 + 4 + 1 + 8 + 1 + 1 + 8 * 3 + 2 + 8 + 2 + 8;
}  // namespace

void TEnergyPlant::WriteTradeAr(TStream& S) const
{
    // The block is put together in memory and handed to the stream in a single write.
    QByteArray b;
    PutTradeValue<int32_t>(b, int32_t(FTradeAr.size()));
    for (const TTradeRecord& r : FTradeAr) {
        // The order from here on is the format; ReadTradeAr takes the fields back in exactly this
        // sequence.
        PutTradeValue(b, r.TradeDateTime);
        PutTradeValue(b, r.OperationState);
        PutTradeValue(b, r.TRPriority);
        PutTradeValue(b, r.PlannedElecProd);
        PutTradeValue(b, r.PlannedElecProdPrioReduction);
        PutTradeValue<uint8_t>(b, r.UserDefinedBid);
        PutTradeValue(b, r.LimitElecProd);
        PutTradeValue<uint8_t>(b, r.SpotOffered);
        PutTradeValue<uint8_t>(b, uint8_t(r.SpotWon));
        PutTradeValue(b, r.SpotWonMW);
        PutTradeValue(b, r.SpotBoilerSubstMW);
        PutTradeValue(b, r.SpotDelta);
        PutTradeValue<uint8_t>(b, r.SpotWonandCompleted);
        PutTradeValue<uint8_t>(b, r.SpotWonAndDropped);
        PutTradeValue(b, r.SpotBidPrice);
        PutTradeValue<uint8_t>(b, r.UpwardRegWonandCompleted);
        PutTradeValue<uint8_t>(b, r.DownwardRegWonandCompleted);
        PutTradeValue(b, r.RegPowerBidPrice);
    }
    S.WriteBuffer(b.constData(), b.size());
}

void TEnergyPlant::ReadTradeAr(TStream& S)
{
    const int32_t n = TakeTradeValue<int32_t>(S);
    // Tested before anything is allocated, so a damaged count cannot ask for a huge array. The
    // product is formed in 64 bits, since 30 million records already pass the 32-bit range. Three
    // records need 273 bytes; with 272 left the read is refused.
    if (n < 0 || int64_t(n) * kTradeRecordBytes > S.BytesLeft())
        throw EReadError(QStringLiteral("Trading plan: %1 records do not fit the stored data").arg(n));
    // The records go into a local array that replaces FTradeAr at the very end, so an exception on
    // the way leaves the present plan as it was.
    TTradeAr ar(static_cast<size_t>(n));
    for (TTradeRecord& r : ar) {
        r.TradeDateTime = TakeTradeValue<double>(S);
        r.OperationState = TakeTradeValue<double>(S);
        r.TRPriority = TakeTradeValue<double>(S);
        r.PlannedElecProd = TakeTradeValue<double>(S);
        r.PlannedElecProdPrioReduction = TakeTradeValue<int32_t>(S);
        r.UserDefinedBid = TakeTradeValue<uint8_t>(S) != 0;
        r.LimitElecProd = TakeTradeValue<double>(S);
        r.SpotOffered = TakeTradeValue<uint8_t>(S) != 0;
        const uint8_t won = TakeTradeValue<uint8_t>(S);
        // A byte above swNotWon matches no known result and is read as not won, instead of being
        // cast to a value outside the enumeration.
        r.SpotWon = won <= swNotWon ? TSpotWon(won) : swNotWon;
        r.SpotWonMW = TakeTradeValue<double>(S);
        r.SpotBoilerSubstMW = TakeTradeValue<double>(S);
        r.SpotDelta = TakeTradeValue<double>(S);
        r.SpotWonandCompleted = TakeTradeValue<uint8_t>(S) != 0;
        r.SpotWonAndDropped = TakeTradeValue<uint8_t>(S) != 0;
        r.SpotBidPrice = TakeTradeValue<double>(S);
        r.UpwardRegWonandCompleted = TakeTradeValue<uint8_t>(S) != 0;
        r.DownwardRegWonandCompleted = TakeTradeValue<uint8_t>(S) != 0;
        r.RegPowerBidPrice = TakeTradeValue<double>(S);
    }
    FTradeAr = std::move(ar);
}

void TEnergyPlant::DefineProperties(TFiler& Filer)
{
    // The keys of the base class come first, then the binary block. The last argument leaves the
    // block out when the plan is empty.
    TPeriodRestrictedBaseData::DefineProperties(Filer);
    Filer.DefineBinaryProperty(
        QStringLiteral("TradeAr"), [this](TStream& s) { ReadTradeAr(s); }, [this](TStream& s) { WriteTradeAr(s); },
        !FTradeAr.empty());
}

// --- stored-predicates ----------------------------------------------------------------------------

bool TEnergyPlant::IsPrimoUltimoStored() const
{
    return FEnergyPlantType == eptHeatStorage || FEnergyPlantType == eptStorage;
}

bool TEnergyPlant::IsSolarStored() const
{
    // The unit type counts only for a production unit that has a first operation state; a plant
    // without one writes no solar part. The wind, heat pump and electrolyser predicates below
    // follow the same pattern.
    const TProductionUnitType t = PUType();
    return IsProdUnit() && State0() && (t == puSolarCollector || t == puSolarPV || t == puTubeSolarCollector);
}

bool TEnergyPlant::IsWindFarmStored() const
{
    return IsProdUnit() && State0() && PUType() == puWindfarm;
}

bool TEnergyPlant::IsHeatPumpStored() const
{
    return IsProdUnit() && State0() && PUType() == puElHeatPump;
}

bool TEnergyPlant::IsElectrolyzerStored() const
{
    return IsProdUnit() && State0() && PUType() == puElectrolyzer;
}

bool TEnergyPlant::IsHydroStoreStored() const
{
    return FEnergyPlantType == eptStorage;
}

bool TEnergyPlant::IsRejectionStored() const
{
    return FEnergyPlantType == eptRejection;
}

bool TEnergyPlant::IsEEGStored() const
{
    // Each step can be missing, and without a project or its data the answer is false, which
    // leaves out all EEG keys.
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && pid->GetData()->AllowPrioritizingOfElecDemand();
}

// --- construction ------------------------------------------------------------------------------------

TEnergyPlant::TEnergyPlant()
    : FHeatStorageData(std::make_unique<THeatStorageData>(this)),
      FSolarUnit(std::make_unique<TSolarUnitData>(this)),
      FWindFarm(std::make_unique<TWindFarmData>(this)),
      FHeatPump(std::make_unique<THeatPumpData>(this)),
      FElectrolyzer(std::make_unique<TElectrolyzerData>(this)),
      FHydroStore(std::make_unique<THydroStorageData>()),
      FRejectionData(std::make_unique<TRejectionData>(this)),
      FHeatBlowOffData(std::make_unique<THeatBlowOffData>(this)),
      FNonAvailableTimes(std::make_unique<TNonAvailableTimesData>(this))
{
    // The thermal store's part starts fully usable.
    FHeatStorageData->SetDataOwner(nullptr);
    // The part has no owner during this call, so its setter has no plant to notify while the
    // constructor is still running.
    FHeatStorageData->SetStorageUtilization(100);
    FHeatStorageData->SetDataOwner(this);
    SetColor(GetNewColor());
    const auto& svc = UnitsServices();
    // Both services are optional and are tested before the call. The id goes straight into the
    // field and not through the setter, so a new plant is not marked for this; without a wholesale
    // market it keeps its initial value.
    if (svc.WholesaleMarketCount && svc.WholesaleMarketCount() > 0 && svc.FirstWholesaleMarketID)
        FElectricityMarketID = svc.FirstWholesaleMarketID();
    if (TSitesDataCalc* sites = GetSitesDataCalc()) FSiteID = sites->GetActiveSiteID();
}

TEnergyPlant::~TEnergyPlant()
{
    // Done in the body because the members, with the operation states among them, are destroyed
    // right after it.
    FreeAndNillFormularInPowercurves();
}

void TEnergyPlant::Initialize(int32_t DType)
{
    TKVBaseData::Initialize(DType);
    // Types 101 and 102 match no case and keep the type the plant already has; their settings
    // further down apply when that is eptProdUnit.
    switch (DType) {
        case 0:
        case 100:
            FEnergyPlantType = eptProdUnit;
            FAutoPrioType = aptCalc;
            break;
        case 1: FEnergyPlantType = eptHeatStorage; break;
        case 3: FEnergyPlantType = eptStorage; break;
        case 20:
        case 21:
        case 22:
        case 23: {
            FEnergyPlantType = eptRejection;
            // 20 is heat, 21 cooling and 22 electricity, which leaves 23 for process heat. The
            // carrier, the colour and the power unit below all follow from this one choice.
            const TDemandType dt = DType == 20 ? dtHeat : DType == 21 ? dtCooling : DType == 22 ? dtElectricity : dtProcHeat;
            const uint32_t fuelId = DemandTypeFuelID(dt);
            FRejectionData->SetFuelID(fuelId);
            // Replaces the colour given by the constructor with that of the carrier; if the
            // carrier is not found, the first colour stays.
            if (TFuelDataCalc* fuels = GetFuelDataCalc())
                if (TFuels* f = fuels->GetDataUID(fuelId)) SetColor(f->Color());
            if (const TSettings* s = Settings()) {
                const QString pu = dt == dtHeat          ? s->puHeatStr
                                   : dt == dtCooling     ? s->puCoolingStr
                                   : dt == dtElectricity ? s->puElectricityStr
                                                         : s->puProcHeatStr;
                FRejectionData->SetRejectionPowerUnitStr(pu);
                FRejectionData->SetElecConsPowerUnitStr(s->puElectricityStr);
            }
            break;
        }
        default: break;
    }
    if (FEnergyPlantType == eptProdUnit) {
        // Earlier operation states are discarded. A production unit leaves here with exactly one
        // state, whose power curve has one entry; with no state at all it would count as changed
        // for good.
        FOperState.Clear();
        TOperState& st = FOperState.Add();
        st.PowerCurve().Clear();
        st.PowerCurve().Add();
        auto outputFuel = [&](TDemandType dt) {
            TFuelDataCalc* fuels = GetFuelDataCalc();
            // Finds the carrier by its displayed name; without a fuels object the id is 0. It goes
            // to position 0 of the outputs of the new state.
            const uint32_t id = fuels ? fuels->DataNameToUid(UnitDemandTypeText(dt)) : 0;
            st.FuelOutputIDs().SetItem(0, id);
        };
        if (DType == 100) {
            st.SetProductionUnitType(puSolarCollector);
            outputFuel(dtHeat);
        } else if (DType == 101) {
            st.SetProductionUnitType(puSolarPV);
            outputFuel(dtElectricity);
        } else if (DType == 102) {
            st.SetProductionUnitType(puTubeSolarCollector);
            outputFuel(dtHeat);
        }
        InitializeConnectedMarkets();
    }
    // Runs for every plant type, since the solar and heat pump parts are always there and need
    // unit texts should the type change later. Without settings the texts stay as they are.
    if (const TSettings* s = Settings()) {
        FSolarUnit->SetArrayShadingHeightUnitStr(s->duLargeStr);
        FSolarUnit->SetArrayShadingDistanceUnitStr(s->duLargeStr);
        FSolarUnit->SetTotalAreaUnitStr(s->auAreaStr);
        FSolarUnit->SetAmbientTempUnitStr(s->tuTemperatureStr);
        FSolarUnit->SetForwardTemperatureUnitStr(s->tuTemperatureStr);
        FSolarUnit->SetReturnTemperatureUnitStr(s->tuTemperatureStr);
        FSolarUnit->SetTempDropOverExchangerUnitStr(s->tuTemperatureStr);
        InitializeHeatPumpUnits(s->tuTemperatureStr);
    }
}

// --- copying ----------------------------------------------------------------------------------------

void TEnergyPlant::AssignTo(TPersistent& Dest) const
{
    // Another class is left to the base. For a plant, the lines below mix setters and direct
    // writes: the setters can mark the destination as changed, the direct writes do not.
    auto* d = dynamic_cast<TEnergyPlant*>(&Dest);
    if (!d) {
        TPeriodRestrictedBaseData::AssignTo(Dest);
        return;
    }
    d->FPowerUnit = FPowerUnit;
    d->SetEnergyPlantType(FEnergyPlantType);
    d->SetEnergyPlantName(FEnergyPlantName);
    d->SetOwnElDemand(FOwnElDemand);
    d->SetStorageVolume(GetStorageVolume());
    d->SetTempDiff(GetTempDiff());
    d->SetBlowOffCapacity(FBlowOffCapacity);
    d->FNonOperTimes.Assign(FNonOperTimes);
    d->FNonOperHours.Assign(FNonOperHours);
    // The content is copied into the object the destination already owns, so the two plants never
    // share a part.
    d->FNonAvailableTimes->Assign(*FNonAvailableTimes);
    AssignConnectedMarketsTo(*d);
    d->FOperState.Assign(FOperState);
    d->FPrimoStorage = FPrimoStorage;
    d->FUltimoStorage = FUltimoStorage;
    // The monthly results are copied by name, and this list is not complete: FMLoadChanges,
    // FMStorageInput and FMStorageOutput, for example, are not in it. A new result array has to be
    // added here if copies are to carry it.
    d->FMFuelConsumption.Assign(FMFuelConsumption);
    d->FMFuelConsumption2.Assign(FMFuelConsumption2);
    d->FMFuelConsumptionPeak2.Assign(FMFuelConsumptionPeak2);
    d->FMFuelConsumptionCap2.Assign(FMFuelConsumptionCap2);
    d->FMFuelProduction.Assign(FMFuelProduction);
    d->FMFuelProduction2.Assign(FMFuelProduction2);
    d->FMFuelProductionPeak2.Assign(FMFuelProductionPeak2);
    d->FMHeatProduction.Assign(FMHeatProduction);
    d->FMProcHeatProduction.Assign(FMProcHeatProduction);
    d->FMElecProduction.Assign(FMElecProduction);
    d->FMElecConsumption.Assign(FMElecConsumption);
    d->FMHeatConsumption.Assign(FMHeatConsumption);
    d->FMCoolingProduction.Assign(FMCoolingProduction);
    d->FMOperTime.Assign(FMOperTime);
    d->FMTurnOns.Assign(FMTurnOns);
    d->FMStops.Assign(FMStops);
    d->FMFullLoadHours.Assign(FMFullLoadHours);
    d->FMHeatBlowOff.Assign(FMHeatBlowOff);
    d->FMProcHeatBlowOff.Assign(FMProcHeatBlowOff);
    d->FMCoolingBlowOff.Assign(FMCoolingBlowOff);
    d->FStartUpPeriod = FStartUpPeriod;
    d->FShutDownPeriod = FShutDownPeriod;
    // The stored id is copied, not the answer of GetSiteID, so a fall-back site does not become
    // the fixed site of the copy.
    d->FSiteID = FSiteID;
    d->FWindID = FWindID;
    d->FWindAmountMWh = FWindAmountMWh;
    d->FWindProdVariation = FWindProdVariation;
    d->FPCTableCollumnWidth.Assign(FPCTableCollumnWidth);
    d->FMinimumOperatingTime = FMinimumOperatingTime;
    d->FMinimumNonOperatingTime = FMinimumNonOperatingTime;
    d->FRejectionData->Assign(*FRejectionData);
    d->FSolarUnit->Assign(*FSolarUnit);
    // An assigned part can bring along the owner of its source, as TElectrolyzerData does, so the
    // owner is set after Assign; the other order could leave the copy pointing at the source
    // plant.
    d->FSolarUnit->SetDataOwner(d);
    AssignPartsTo(*d);
    d->FHeatBlowOffStrategy = FHeatBlowOffStrategy;
    d->FProcHeatBlowOffStrategy = FProcHeatBlowOffStrategy;
    d->FCoolingBlowOffStrategy = FCoolingBlowOffStrategy;
    d->FAutoPrioType = FAutoPrioType;
    d->FElectricityMarketID = FElectricityMarketID;
    d->FTradeAr = FTradeAr;
    d->FOperationInFixedPeriods = FOperationInFixedPeriods;
    d->FMustRunUnit = FMustRunUnit;
    d->FMustRunUnitTSUID = FMustRunUnitTSUID;
    d->FTSHistElProd = FTSHistElProd;
    d->FTSHistHeatProd = FTSHistHeatProd;
    d->FTSHistMapList = FTSHistMapList;
    d->FTradePriceIndep = FTradePriceIndep;
    d->FTradeMaxEffectCalc = FTradeMaxEffectCalc;
    d->FTradeDayAheadParticipate = FTradeDayAheadParticipate;
    d->FEEGUmlage = FEEGUmlage;
    d->FEEGMarketID = FEEGMarketID;
    d->FEEGUmlagePriority = FEEGUmlagePriority;
    d->FUseInBoilerSubstitutionKaloriMarkt = FUseInBoilerSubstitutionKaloriMarkt;
    d->FOptiUpperValue = FOptiUpperValue;
    d->FOptiLifeTime = FOptiLifeTime;
    d->FOptiSpecInvestmentPerUnit = FOptiSpecInvestmentPerUnit;
    d->FOptiEnergyType = FOptiEnergyType;
    d->FOptiUsed = FOptiUsed;
    // The base's own fields and the operational period (not the declared keys of this
    // class, which the list above covers with its exclusions).
    AssignBaseFieldsTo(*d);
    RestrictionRecord().AssignTo(d->RestrictionRecord());
}

// --- change flags --------------------------------------------------------------------------------------

bool TEnergyPlant::GetCalcChanged() const
{
    if (TKVBaseData::GetCalcChanged()) return true;
    // A production unit without an operation state has nothing to calculate from and counts as
    // changed. Other plant types may have no state and then depend on the base flag alone.
    if (IsProdUnit() && !State0()) return true;
    return State0() && State0()->GetOperChanged();
}

void TEnergyPlant::SetCalcChanged(bool Value)
{
    TKVBaseData::SetCalcChanged(Value);
    // The flag of the first state is set along with the base flag, because GetCalcChanged reads
    // both; clearing the base alone would leave the plant changed.
    if (TOperState* st = State0()) st->SetOperChanged(Value);
}

bool TEnergyPlant::GetChanged() const
{
    if (TKVBaseData::GetChanged()) return true;
    if (IsProdUnit() && !State0()) return true;
    return State0() && State0()->GetOperChanged();
}

void TEnergyPlant::SetChanged(bool Value)
{
    // Unlike SetCalcChanged this does not reach the operation state. GetChanged therefore stays
    // true after SetChanged(false) for as long as the state is marked, and SetCalcChanged(false)
    // is what clears that mark.
    TKVBaseData::SetChanged(Value);
}

int32_t TEnergyPlant::GetSubDataType() const
{
    const int32_t base = TKVBaseData::GetSubDataType();
    // An answer from the base other than -1 takes precedence over the plant type.
    if (base != -1) return base;
    switch (FEnergyPlantType) {
        case eptProdUnit: return 0;
        case eptHeatStorage: return 1;
        case eptStorage: return 3;
        // These numbers are not all those of Initialize: rejection is 2 here but is created with
        // 20 to 23. A type not listed returns the -1 of the base.
        case eptRejection: return 2;
        default: return base;
    }
}

void TEnergyPlant::PreSetData()
{
    // The handler is optional; without one nothing happens.
    if (OnPreSetData) OnPreSetData(*this);
}

void TEnergyPlant::PostSetData()
{
    if (OnPostSetData) OnPostSetData(*this);
}

// --- setters -------------------------------------------------------------------------------------------

namespace {
// Tells the caller whether the value differed, so that setting the same value again does not make
// finished results outdated. A NaN equals nothing, itself included, and is reported as a change
// each time.
template <class V>
bool StorePlantValue(V& Field, const V& Value)
{
    if (Field == Value) return false;
    Field = Value;
    return true;
}
}  // namespace

// Glues the name to both prefixes: PrimoStorage gives SetPrimoStorage, which compares and writes
// FPrimoStorage. The field and the declared setter must follow this naming.
#define KX_PLANT_CALC_SETTER(Type, Name)                                                                               \
    void TEnergyPlant::Set##Name(Type Value)                                                                           \
    {                                                                                                                  \
        if (StorePlantValue(F##Name, Value)) MarkCalc();                                                               \
    }
// As above, and the plant is also marked as changed itself, not just its calculation.
#define KX_PLANT_BOTH_SETTER(Type, Name)                                                                               \
    void TEnergyPlant::Set##Name(Type Value)                                                                           \
    {                                                                                                                  \
        if (StorePlantValue(F##Name, Value)) {                                                                         \
            MarkCalc();                                                                                                \
            SetChanged(true);                                                                                          \
        }                                                                                                              \
    }

// StorePlantValue deduces one type from field and value together, so the type given here must be
// exactly that of the field, or the setter does not compile. New plain properties belong in this
// list; setters with a condition of their own are written out below.
KX_PLANT_CALC_SETTER(TEnergyPlantType, EnergyPlantType)
KX_PLANT_CALC_SETTER(TAutoPrioType, AutoPrioType)
KX_PLANT_CALC_SETTER(TStoreType, StorageType)
KX_PLANT_CALC_SETTER(double, PrimoStorage)
KX_PLANT_CALC_SETTER(double, UltimoStorage)
KX_PLANT_CALC_SETTER(int32_t, StartUpPeriod)
KX_PLANT_CALC_SETTER(int32_t, ShutDownPeriod)
KX_PLANT_CALC_SETTER(float, MinimumOperatingTime)
KX_PLANT_CALC_SETTER(int32_t, MinimumNonOperatingTime)
KX_PLANT_CALC_SETTER(int32_t, LoadChangeFrequency)
KX_PLANT_CALC_SETTER(uint32_t, ElectricityMarketID)
KX_PLANT_CALC_SETTER(bool, OperationInFixedPeriods)
KX_PLANT_CALC_SETTER(bool, MustRunUnit)
KX_PLANT_CALC_SETTER(uint32_t, MustRunUnitTSUID)
KX_PLANT_CALC_SETTER(uint32_t, EEGMarketID)
KX_PLANT_CALC_SETTER(TEEGUmlageType, EEGUmlage)
KX_PLANT_CALC_SETTER(int32_t, EEGUmlagePriority)
KX_PLANT_CALC_SETTER(TBlowOffStrategy, HeatBlowOffStrategy)
KX_PLANT_CALC_SETTER(TBlowOffStrategy, ProcHeatBlowOffStrategy)
KX_PLANT_CALC_SETTER(TBlowOffStrategy, CoolingBlowOffStrategy)
KX_PLANT_CALC_SETTER(uint32_t, WindID)
KX_PLANT_CALC_SETTER(double, WindAmountMWh)
KX_PLANT_CALC_SETTER(TProductionVariation, WindProdVariation)
KX_PLANT_CALC_SETTER(float, BlowOffCapacity)
KX_PLANT_CALC_SETTER(float, OwnElDemand)
KX_PLANT_BOTH_SETTER(uint32_t, TSHistElProd)
KX_PLANT_BOTH_SETTER(uint32_t, TSHistHeatProd)
KX_PLANT_BOTH_SETTER(bool, TradePriceIndep)
KX_PLANT_BOTH_SETTER(bool, TradeMaxEffectCalc)
KX_PLANT_BOTH_SETTER(bool, TradeDayAheadParticipate)
KX_PLANT_BOTH_SETTER(bool, UseInBoilerSubstitutionKaloriMarkt)

#undef KX_PLANT_CALC_SETTER
#undef KX_PLANT_BOTH_SETTER

void TEnergyPlant::SetEnergyPlantName(const QString& Value)
{
    // A new name marks the plant as changed but not its calculation, since a name does not alter
    // the results.
    if (StorePlantValue(FEnergyPlantName, Value)) SetChanged(true);
}

void TEnergyPlant::SetSiteID(uint32_t Value)
{
    const uint32_t old = FSiteID;
    if (!StorePlantValue(FSiteID, Value)) return;
    // Giving a site to a plant that had none does not make the results outdated: 0 to 7 just
    // stores the id, while 7 to 9 also marks the calculation.
    if (old != 0) MarkCalc();
}

uint32_t TEnergyPlant::GetSiteID() const
{
    TSitesDataCalc* sites = GetSitesDataCalc();
    // The stored id is used if it names an existing site, otherwise the first site in the list
    // stands in. With no site list, or an empty one, the stored id is returned as it is, even if
    // 0. The field itself is never corrected here.
    if (!sites) return FSiteID;
    if (FSiteID != 0 && sites->UIDToSiteNdx(FSiteID) >= 0) return FSiteID;
    if (sites->SiteListCount() > 0) return sites->SiteNdxToUID(0);
    return FSiteID;
}

void TEnergyPlant::SetOperState(const TOperStateColl& Value)
{
    // No comparison is made, so assigning equal states marks the calculation as well.
    FOperState.Assign(Value);
    MarkCalc();
}

void TEnergyPlant::SetNonAvailableTimes(const TNonAvailableTimesData& Value)
{
    FNonAvailableTimes->Assign(Value);
    MarkCalc();
}

void TEnergyPlant::SetSolarUnit(std::unique_ptr<TSolarUnitData> Value)
{
    // A null is ignored, because Initialize and AssignTo use FSolarUnit without testing it. A new
    // part destroys the previous one, so pointers to that must not be kept.
    if (!Value) return;
    FSolarUnit = std::move(Value);
}

void TEnergyPlant::SetAllowedStorage(uint32_t aFuelID, bool Value)
{
    // Applies to the first operation state; in a plant without one the request has no effect.
    if (TOperState* st = State0()) st->SetAllowedStorage(aFuelID, Value);
}

void TEnergyPlant::SetAllowedTransmit(uint32_t aFuelID, bool Value)
{
    if (TOperState* st = State0()) st->SetAllowedTransmit(aFuelID, Value);
}

// --- monthly arrays by key -------------------------------------------------------------------------------

TDoubleAr* TEnergyPlant::MArray(const char* Key)
{
    // Finds a result array by its declared key, for instance MHeatProduction, so callers need no
    // accessor per array. An unknown key, a key that holds no object and an object of another type
    // all give null. The pointer leads to the plant's own array, so writing through it changes the
    // plant.
    const TPropInfo* p = ClassType().Properties().Find(QString::fromLatin1(Key));
    if (!p || p->Kind != TPropKind::pkObject) return nullptr;
    return dynamic_cast<TDoubleAr*>(p->GetObj(*this));
}

TDoubleMat* TEnergyPlant::MMatrix(const char* Key)
{
    // The same search for matrices: a key that holds a plain array gives null here, just as a
    // matrix does in MArray.
    const TPropInfo* p = ClassType().Properties().Find(QString::fromLatin1(Key));
    if (!p || p->Kind != TPropKind::pkObject) return nullptr;
    return dynamic_cast<TDoubleMat*>(p->GetObj(*this));
}

// --- trading plan --------------------------------------------------------------------------------------

void TEnergyPlant::ClearTradeAr(int32_t aLen, TDateTime aCalcStartTime, int32_t aCalcStepsPerHour, bool aClearPlan)
{
    // A negative length gives an empty plan. Records that were already there are kept by resize
    // and reset below, except for TRPriority, PlannedElecProdPrioReduction and LimitElecProd,
    // which keep their old values.
    FTradeAr.resize(size_t(std::max(aLen, 0)));
    // Steps per hour outside 1..60 have no step length of their own: one hour.
    const int32_t stepMinutes = aCalcStepsPerHour >= 1 && aCalcStepsPerHour <= 60 ? 60 / aCalcStepsPerHour : 60;
    for (size_t i = 0; i < FTradeAr.size(); ++i) {
        TTradeRecord& r = FTradeAr[i];
        // Times count in days, so a step of 15 minutes adds 900 / 86400. Each record builds on the
        // one before it, which is why the loop must run upwards.
        r.TradeDateTime = i == 0 ? aCalcStartTime : FTradeAr[i - 1].TradeDateTime + stepMinutes * 60.0 / 86400.0;
        // With aClearPlan the state and the planned production become 0 and -1; without it both
        // become -2, so the two kinds of reset can be told apart afterwards.
        r.OperationState = aClearPlan ? 0 : -2;
        r.PlannedElecProd = aClearPlan ? -1 : -2;
        r.UserDefinedBid = r.SpotOffered = r.SpotWonandCompleted = r.SpotWonAndDropped = false;
        r.UpwardRegWonandCompleted = r.DownwardRegWonandCompleted = false;
        r.SpotWon = swNotWon;
        r.SpotWonMW = r.SpotBoilerSubstMW = r.SpotDelta = 0;
        r.SpotBidPrice = 2147483647.0;
        r.RegPowerBidPrice = -2147483647.0;
    }
}

void RegisterEnergyPlantClasses()
{
    // The power curve classes come first, then the solar part, the market results and the plant
    // itself. Call this before a project with plants is loaded, so that its classes are known to
    // the reader.
    RegisterPowerCurveClasses();
    RegisterClass(TSolarUnitData::StaticClassInfo());
    RegisterClass(TMarketProd::StaticClassInfo());
    RegisterClass(TEnergyPlant::StaticClassInfo());
}

}  // namespace kx
