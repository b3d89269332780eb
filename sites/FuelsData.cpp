// The fuel item: stored keys, setters, unit texts and conversions, validation, copy.
// The preparation of the deliveries lives in FuelsDeliveries.cpp.
#include "sites/FuelsData.h"

#include <array>

#include <QtCore/QCoreApplication>

#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/EnergyTypeUnitData.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesServices.h"
#include "sites/UnitUpdateService.h"
#include "timeseries/ExtCondCalc.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TFuelUnitItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TFuelUnitCollection, TCollection)
KX_DEFINE_PERSISTENT_CLASS(TFuels, TKVBaseData)

void TFuelUnitItem::DeclareProperties(TPropertyDecl<TFuelUnitItem>& p)
{
    p.Prop("NameStr", &TFuelUnitItem::NameStr);
    p.Prop("Value", &TFuelUnitItem::Value);
}

// A destination of another type is left untouched.
void TFuelUnitItem::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TFuelUnitItem*>(&Dest)) {
        d->NameStr = NameStr;
        d->Value = Value;
    }
}

void TFuels::DeclareProperties(TPropertyDecl<TFuels>& p)
{
    using T = TFuels;
    // Several keys are read through getters that compute their answer, so the text given out can
    // differ from the field: without a user unit, UnitName yields the energy unit.
    // CopyStoredValuesTo takes the fields instead.
    p.Prop("UnitName", &T::GetUnitName, &T::SetUnitName);
    p.Prop("ThermalValue", &T::GetThermalValue, &T::SetThermalValue);
    p.Prop("ThermalValueEx", &T::FThermalValueEx, &T::SetThermalValueEx).Stored(false);
    p.Prop("euFuelEnergyStr", &T::GeteuFuelEnergyStr, &T::SeteuFuelEnergyStr);
    p.Prop("euHeatUnitStr", &T::FeuHeatUnitStr, &T::SeteuHeatUnitStr);
    p.Prop("UseUserUnit", &T::FUseUserUnit, &T::SetUseUserUnit);
    p.Prop("HeatValueChecked", &T::GetHeatValueChecked, &T::SetHeatValueChecked);
    p.Prop("MoreUnits", &T::fMoreUnits);
    p.Prop("GraphUnitStr", &T::GetGraphUnitStr, &T::SetGraphUnitStr);
    p.Prop("euReportUnitStr", &T::GeteuReportUnitStr, &T::SeteuReportUnitStr);
    p.Prop("Advanced", &T::FAdvanced, &T::SetAdvanced);
    p.Prop("FuelAmount", &T::FFuelAmount).Stored(&T::IsAdvancedStored);
    p.Prop("FuelInputType", &T::FFuelInputType, &T::SetFuelInputType);
    p.Prop("_Deliveries", &T::F_Deliveries).Stored(&T::IsDeliveriesStored);
    p.Prop("MFuelDelivery", &T::FMFuelDelivery);
    p.Prop("MFuelConsumption", &T::FMFuelConsumption);
    p.Prop("MFuelProduction", &T::FMFuelProduction);
    p.Prop("MFuelConsumptionPeak", &T::FMFuelConsumptionPeak);
    p.Prop("MFuelProductionPeak", &T::FMFuelProductionPeak);
    // Keys given a field on both sides, like this one and the Opti keys, are assigned directly and
    // pass no setter that would mark the item as changed.
    p.Prop("FullPeriodCalculated", &T::FFullPeriodCalculated, &T::FFullPeriodCalculated);
    p.Prop("VisibleInProductionGraphic", &T::FVisibleInProductionGraphic, &T::SetVisibleInProductionGraphic);
    p.Prop("VisibleStorageInProductionGraphic", &T::FVisibleStorageInProductionGraphic,
           &T::SetVisibleStorageInProductionGraphic);
    p.Prop("VisibleProductionCostInProductionGraphic", &T::FVisibleProductionCostInProductionGraphic,
           &T::SetVisibleProductionCostInProductionGraphic);
    p.Prop("UseWeekConservation", &T::FUseWeekConservation, &T::SetUseWeekConservation);
    p.Prop("FuncFormular", &T::FFuncFormular, &T::SetFuncFormular).Stored(&T::IsAdvancedStored);
    p.Prop("EnergyUnit", &T::FEnergyUnit, &T::SetEnergyUnit).Stored(false);
    p.Prop("RestrictedTransmission", &T::FRestrictedTransmission, &T::SetRestrictedTransmission);
    p.Prop("OptiUsed", &T::FOptiUsed, &T::FOptiUsed);
    p.Prop("OptiLifeTime", &T::FOptiLifeTime, &T::FOptiLifeTime);
    p.Prop("OptiUpperValue", &T::FOptiUpperValue, &T::FOptiUpperValue);
    p.Prop("OptiSpecInvestmentPerUnit", &T::FOptiSpecInvestmentPerUnit, &T::FOptiSpecInvestmentPerUnit);
    p.Prop("OptiResultSize", &T::FOptiResultSize, &T::FOptiResultSize);
}

// --- life cycle ---------------------------------------------------------------------------------------

TFuels::TFuels() : fMoreUnits(std::make_unique<TFuelUnitCollection>())
{
    const TSettings* settings = Settings();
    // Settings may be absent, in which case MWh is the starting unit.
    FeuFuelEnergyStr = settings ? settings->euFuelStr : QStringLiteral("MWh");
    // A new carrier shows its balance in the production graphic, so that the window opens
    // on the carriers' charts; the flag is always written, so stored projects keep theirs.
    FVisibleInProductionGraphic = true;
}

TFuels::~TFuels() = default;

void TFuels::GetDeprecatedDataPropertyNames(QStringList& SL) const
{
    TKVBaseData::GetDeprecatedDataPropertyNames(SL);
    // None of these names is declared in DeclareProperties; they are added to whatever the base
    // class already lists.
    SL << QStringLiteral("FuelStorageEx") << QStringLiteral("FuelContentPrimo") << QStringLiteral("FuelContentPrimoEx")
       << QStringLiteral("FuelContentUltimo") << QStringLiteral("FuelContentUltimoEx") << QStringLiteral("FuelStorage")
       << QStringLiteral("MFuelStoreDisplacement") << QStringLiteral("MFuelStoreDisplacement.TDoubleAr")
       << QStringLiteral("muCO2Str") << QStringLiteral("CO2Factor") << QStringLiteral("IsCO2FactorHeatValueUnit")
       << QStringLiteral("CO2FactorChecked") << QStringLiteral("MCO2") << QStringLiteral("MCO2.TDoubleAr")
       << QStringLiteral("UseMeassureUnit") << QStringLiteral("UseUnitInGraph") << QStringLiteral("PrimEnergyFactor")
       << QStringLiteral("PESfactorChecked") << QStringLiteral("Comment");
}

// Copies field by field, so the raw values arrive even where a getter would hide them, such as a
// heat value that is switched off. A new stored field has to be added here by hand, as AssignTo
// does not use the generic copy. FUseUserUnit and FRestrictedTransmission are left to AssignTo,
// because their setters have effects outside the item.
void TFuels::CopyStoredValuesTo(TFuels& D) const
{
    D.FUnitName = FUnitName;
    D.FThermalValue = FThermalValue;
    D.FThermalValueEx = FThermalValueEx;
    D.FFuelInputType = FFuelInputType;
    D.FeuFuelEnergyStr = FeuFuelEnergyStr;
    D.FeuHeatUnitStr = FeuHeatUnitStr;
    D.FHeatValueChecked = FHeatValueChecked;
    D.FAdvanced = FAdvanced;
    D.FFuelAmount.Assign(FFuelAmount);
    D.FMFuelDelivery.Assign(FMFuelDelivery);
    D.FMFuelConsumption.Assign(FMFuelConsumption);
    D.FMFuelProduction.Assign(FMFuelProduction);
    D.FMFuelConsumptionPeak.Assign(FMFuelConsumptionPeak);
    D.FMFuelProductionPeak.Assign(FMFuelProductionPeak);
    D.FFuncFormular = FFuncFormular;
    D.F_Deliveries.Assign(F_Deliveries);
    D.FUseWeekConservation = FUseWeekConservation;
    D.FOptiLifeTime = FOptiLifeTime;
    D.FOptiSpecInvestmentPerUnit = FOptiSpecInvestmentPerUnit;
    D.FOptiUpperValue = FOptiUpperValue;
    D.FOptiUsed = FOptiUsed;
    D.FVisibleInProductionGraphic = FVisibleInProductionGraphic;
    D.FVisibleStorageInProductionGraphic = FVisibleStorageInProductionGraphic;
    D.FVisibleProductionCostInProductionGraphic = FVisibleProductionCostInProductionGraphic;
    D.fGraphUnitStr = fGraphUnitStr;
    D.feuReportUnitStr = feuReportUnitStr;
    // Assigned into the destination's own collection, so each fuel keeps its separate list of
    // further units.
    D.fMoreUnits->Assign(*fMoreUnits);
}

void TFuels::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TFuels*>(&Dest);
    if (!d) {
        TKVBaseData::AssignTo(Dest);
        return;
    }
    // The generic copy of the base would run every setter (with the unit update
    // service behind some) on computed reads: only the base's own fields are taken.
    CopyStoredValuesTo(*d);
    // The two setters run after the field copy, so the unit update behind SetUseUserUnit is
    // already given the copied unit name. Each does nothing when the destination has the same
    // flag.
    d->SetUseUserUnit(FUseUserUnit);
    d->SetRestrictedTransmission(FRestrictedTransmission);
    AssignBaseFieldsTo(*d);
}

// --- setters ---------------------------------------------------------------------------------------------

namespace {
// Stores a differing value (a NaN always differs); true when it did.
template <class V>
bool StoreFuelValue(V& Field, const V& Value)
{
    // The comparison is exact, with no tolerance for floats. Setting the present value again
    // returns false, which keeps the setters from marking the item as changed for nothing.
    if (Field == Value) return false;
    Field = Value;
    return true;
}
}  // namespace

// The new name is stored before the unit update runs, and the old one is passed along so that uses
// of it can be found: changing "t" to "kg" calls the update with "t" while the fuel already says
// "kg". Without a user unit the name is kept but nothing refers to it, so the update is skipped.
void TFuels::SetUnitName(const QString& Value)
{
    if (FUnitName == Value) return;
    const QString old = FUnitName;
    FUnitName = Value;
    if (FUseUserUnit) UpdateUserDefinedUnitsOfFuel(UniqueID(), old);
    SetChanged(true);
}

void TFuels::SetUseUserUnit(bool Value)
{
    if (FUseUserUnit == Value) return;
    FUseUserUnit = Value;
    // Only the switch moved, so the name passed is the present one, not an earlier one.
    UpdateUserDefinedUnitsOfFuel(UniqueID(), FUnitName);
}

// The raw field is compared and stored, so the value can be set and is kept while the heat value
// is switched off and GetThermalValue answers 1.
void TFuels::SetThermalValue(float Value)
{
    if (StoreFuelValue(FThermalValue, Value)) SetCalcChanged(true);
}
void TFuels::SetThermalValueEx(const QString& Value)
{
    if (StoreFuelValue(FThermalValueEx, Value)) SetCalcChanged(true);
}
void TFuels::SeteuFuelEnergyStr(const QString& Value)
{
    if (StoreFuelValue(FeuFuelEnergyStr, Value)) SetCalcChanged(true);
}
void TFuels::SeteuHeatUnitStr(const QString& Value)
{
    if (StoreFuelValue(FeuHeatUnitStr, Value)) SetCalcChanged(true);
}
void TFuels::SetGraphUnitStr(const QString& Value)
{
    if (StoreFuelValue(fGraphUnitStr, Value)) SetCalcChanged(true);
}
void TFuels::SeteuReportUnitStr(const QString& Value)
{
    if (StoreFuelValue(feuReportUnitStr, Value)) SetCalcChanged(true);
}
void TFuels::SetHeatValueChecked(bool Value)
{
    if (StoreFuelValue(FHeatValueChecked, Value)) SetCalcChanged(true);
}
void TFuels::SetAdvanced(bool Value)
{
    if (StoreFuelValue(FAdvanced, Value)) SetCalcChanged(true);
}
void TFuels::SetFuncFormular(const QString& Value)
{
    if (StoreFuelValue(FFuncFormular, Value)) SetCalcChanged(true);
}
void TFuels::SetUseWeekConservation(bool Value)
{
    if (StoreFuelValue(FUseWeekConservation, Value)) SetCalcChanged(true);
}
void TFuels::SetEnergyUnit(TFuelEnergyUnit Value)
{
    if (StoreFuelValue(FEnergyUnit, Value)) SetCalcChanged(true);
}
// This and the next two flags affect the display alone, so they mark a graphical change and leave
// calculated results valid.
void TFuels::SetVisibleInProductionGraphic(bool Value)
{
    if (StoreFuelValue(FVisibleInProductionGraphic, Value)) SetGraphicalChanged(true);
}
void TFuels::SetVisibleStorageInProductionGraphic(bool Value)
{
    if (StoreFuelValue(FVisibleStorageInProductionGraphic, Value)) SetGraphicalChanged(true);
}
void TFuels::SetVisibleProductionCostInProductionGraphic(bool Value)
{
    if (StoreFuelValue(FVisibleProductionCostInProductionGraphic, Value)) SetGraphicalChanged(true);
}

void TFuels::SetRestrictedTransmission(bool Value)
{
    // An unchanged flag must end here, as the calls below reach beyond this item to transmissions
    // and sites.
    if (!StoreFuelValue(FRestrictedTransmission, Value)) return;
    SetCalcChanged(true);
    const TSitesServices& s = SitesServices();
    // The flag is already stored when the services run, so they see the new state if they ask the
    // fuel. Either service may be absent and is then skipped.
    if (s.MoveTransmissionsWithEnergyType) s.MoveTransmissionsWithEnergyType(UniqueID(), Value);
    if (s.UpdateSiteForMarketsWithFuel) s.UpdateSiteForMarketsWithFuel(UniqueID(), Value);
}

void TFuels::SetMoreUnits(std::unique_ptr<TFuelUnitCollection> Value)
{
    // fMoreUnits is never left null, since the other methods use it without a check; a null
    // argument therefore means an empty list.
    if (!Value) Value = std::make_unique<TFuelUnitCollection>();
    // Counts first, then name and value pair by pair, so a mere change of order counts as a
    // difference too.
    bool differ = Value->Count() != fMoreUnits->Count();
    for (int32_t i = 0; !differ && i < Value->Count(); ++i) {
        const TFuelUnitItem &a = Value->GetItems(i), &b = fMoreUnits->GetItems(i);
        differ = a.NameStr != b.NameStr || a.Value != b.Value;
    }
    if (differ) SetCalcChanged(true);
    // The collection is replaced even when its content is equal, so references to the former items
    // end here.
    fMoreUnits = std::move(Value);
}

// --- computed reads ---------------------------------------------------------------------------------------

float TFuels::GetThermalValue() const
{
    return GetHeatValueChecked() ? FThermalValue : 1.0f;
}

// A user unit without a heat value says nothing about energy, so the general energy unit from the
// settings stands in; the fuel's own field is used in all other cases or when there are no
// settings.
QString TFuels::GeteuFuelEnergyStr() const
{
    if (FUseUserUnit && !GetHeatValueChecked()) {
        const TSettings* settings = Settings();
        return settings ? settings->euFuelStr : FeuFuelEnergyStr;
    }
    return FeuFuelEnergyStr;
}

QString TFuels::GetUnitName() const
{
    return FUseUserUnit ? FUnitName : GeteuFuelEnergyStr();
}

// A separate report unit counts only when amounts can be converted, that is with a user unit and a
// heat value. Otherwise the energy unit is used.
QString TFuels::GeteuReportUnitStr() const
{
    return FUseUserUnit && GetHeatValueChecked() ? feuReportUnitStr : GeteuFuelEnergyStr();
}

QString TFuels::GetGraphUnitStr() const
{
    // Falls back to GetUnitName, not to the energy unit, so a fuel counted in "t" without a heat
    // value is also drawn in "t".
    return FUseUserUnit && GetHeatValueChecked() ? fGraphUnitStr : GetUnitName();
}

// Three cases: without a user unit the energy unit, with a user unit and a heat value the report
// unit, and with a user unit alone that unit's name.
QString TFuels::UIReportEUStr() const
{
    return !FUseUserUnit || GetHeatValueChecked() ? GeteuReportUnitStr() : FUnitName;
}

QString TFuels::puFuelEnergyStr() const
{
    return PowerUnitOfEnergyUnit(GeteuFuelEnergyStr());
}

QString TFuels::GetDefaultPowerUnit() const
{
    return FUseUserUnit ? PowerUnitStr() : puFuelEnergyStr();
}

QString TFuels::GetPowerUnitFromEnergyUnit(const QString& euStr) const
{
    const QString pu = PowerUnitOfEnergyUnit(euStr);
    return pu.isEmpty() ? PowerUnitStr() : pu;
}

QString TFuels::GraphPUStr() const
{
    const QString pu = PowerUnitOfEnergyUnit(GetGraphUnitStr());
    // A unit that has no matching power unit is shown per hour, such as "t/h" for the user unit
    // "t".
    return pu.isEmpty() ? FUnitName + QStringLiteral("/h") : pu;
}

QString TFuels::UIReportPUStr() const
{
    const QString pu = PowerUnitOfEnergyUnit(GeteuReportUnitStr());
    return pu.isEmpty() ? FUnitName + QStringLiteral("/h") : pu;
}

TConvType TFuels::euFuelEnergy() const
{
    return KXConvType(FUseUserUnit ? GeteuReportUnitStr() : GeteuFuelEnergyStr());
}

TConvType TFuels::euHeatEnergy() const
{
    // An empty heat unit means the heat value is already given in the fuel's energy unit.
    return FeuHeatUnitStr.isEmpty() ? euFuelEnergy() : KXConvType(FeuHeatUnitStr);
}

TConvType TFuels::puFuelEnergy() const
{
    return KXConvType(puFuelEnergyStr());
}

// Converts the heat value from the heat unit to the report unit: 36 GJ per tonne become 10 when
// reporting in MWh. With the heat value switched off it still converts a 1, so a heat unit of GJ
// would give about 0.278; callers therefore ask GetHeatValueChecked first. A failed conversion
// gives 0, which those who divide by the result have to test for.
double TFuels::ThermalValueInSettingUnit() const
{
    return ConvertOrDefault(GetThermalValue(), euHeatEnergy(), KXConvType(GeteuReportUnitStr()), 0);
}

// The bare factor between the two units, without the heat value: about 0.278 from GJ to MWh.
double TFuels::ThermalUnitToSettingUnitScale() const
{
    return ConvertOrDefault(1, euHeatEnergy(), KXConvType(GeteuReportUnitStr()), 0);
}

double TFuels::getFacPowerToEnergy() const
{
    // Asked in every hour's payments. The factor depends on the two unit texts alone
    // (and the conversion registry), so each thread keeps its latest answers by those
    // texts; a failed conversion (0) is not kept, so it is reported every time as before.
    const QString energy = GeteuFuelEnergyStr();
    const QString target = FUseUserUnit ? GeteuReportUnitStr() : energy;
    struct TEntry {
        QString Energy, Target;
        uint64_t Generation = 0;
        double Factor = 0;
    };
    // Being thread_local, the cache needs no lock; it is shared by all fuels a thread asks about,
    // which is why the texts and not the fuel form the key.
    thread_local std::array<TEntry, 4> cache;
    thread_local size_t next = 0;
    // Entries filed under another generation are passed over, so a factor does not outlive a
    // change of the conversion registry.
    const uint64_t generation = ConversionRegistryGeneration();
    for (const TEntry& e : cache)
        if (e.Generation == generation && e.Energy == energy && e.Target == target) return e.Factor;
    // One power unit is converted to MW, the same number is taken as MWh, the energy of one hour,
    // and that is converted to the target. For MWh with a GJ target: 1 MW, 1 MWh, 3.6. For kWh
    // with itself as target: 0.001 MW, 0.001 MWh, 1.
    const double factor =
        ConvertOrDefault(ConvertOrDefault(1, KXConvType(PowerUnitOfEnergyUnit(energy)), KXConvType(QStringLiteral("MW")), 0),
                         KXConvType(QStringLiteral("MWh")), KXConvType(target), 0);
    if (factor != 0) {
        cache[next] = TEntry{energy, target, generation, factor};
        // The slots are filled in a ring, so a fifth pair of texts overwrites the oldest entry.
        next = (next + 1) % cache.size();
    }
    return factor;
}

// Value tells how many further units make up one user unit: with 10 MWh per tonne and 1000 kg per
// tonne, one kg counts 10 / 1000 = 0.01 MWh.
double TFuels::FurtherUnitScale(const TFuelUnitItem& Unit) const
{
    // A further unit whose size is not given yet counts as a failed conversion (0, and
    // the fuel's validation names it), not as an infinite factor.
    return Unit.Value == 0 ? 0.0 : ThermalValueInSettingUnit() / Unit.Value;
}

// The fuel's own names are tried before the general conversion, so a user unit or further unit
// wins over a registered unit of the same name. Without a heat value the user unit itself is the
// measure and its factor is 1.
double TFuels::GetEnergyUnitScaleFactor(const QString& UnitStr) const
{
    if (FUseUserUnit && UnitStr == FUnitName) return GetHeatValueChecked() ? ThermalValueInSettingUnit() : 1.0;
    for (int32_t i = 0; i < fMoreUnits->Count(); ++i) {
        const TFuelUnitItem& u = fMoreUnits->GetItems(i);
        if (u.NameStr == UnitStr) return FurtherUnitScale(u);
    }
    try {
        return ConvertOrDefault(1, KXConvType(UnitStr), euFuelEnergy(), 0);
    } catch (const std::exception&) {
        // Only an exception leads to 1; a conversion that fails without one gives the default 0.
        return 1.0;
    }
}

// Follows the same order as the energy version. The factors for the user unit and the further
// units are the same too, as the hour stands on both sides and cancels out. An exception from the
// general conversion reaches the caller here.
double TFuels::GetPowerUnitScaleFactor(const QString& UnitStr) const
{
    if (FUseUserUnit && UnitStr == PowerUnitStr()) return GetHeatValueChecked() ? ThermalValueInSettingUnit() : 1.0;
    for (int32_t i = 0; i < fMoreUnits->Count(); ++i) {
        const TFuelUnitItem& u = fMoreUnits->GetItems(i);
        if (u.GetAsPowerUnitStr() == UnitStr) return FurtherUnitScale(u);
    }
    return ConvertOrDefault(1, KXConvType(UnitStr), puFuelEnergy(), 0);
}

// SL and Kinds are filled together, so an entry's kind is found at the same index. A user unit "t"
// with a heat value in GJ and the further unit "kg" gives three entries. The result tells whether
// there is a choice at all.
bool TFuels::GetUnitStrings(QStringList& SL, QList<int32_t>& Kinds) const
{
    SL.clear();
    Kinds.clear();
    auto add = [&](const QString& S, TFuelUnitKind K) {
        SL << S;
        Kinds << K;
    };
    if (FUseUserUnit) {
        add(FUnitName, fukUserUnit);
        if (GetHeatValueChecked()) add(FeuHeatUnitStr, fukHeatUnit);
        for (int32_t i = 0; i < fMoreUnits->Count(); ++i) add(fMoreUnits->GetItems(i).NameStr, fukFurtherUnit);
    } else {
        add(GeteuFuelEnergyStr(), fukEnergy);
    }
    return SL.size() > 1;
}

// --- other operations --------------------------------------------------------------------------------------

double TFuels::GetMonthlyFuelAmount(int32_t Month) const
{
    // Months are counted from 1 here, unlike the result arrays of TFuelDataCalc: January is 1 and
    // reads entry 0.
    return Month >= 1 && Month <= 12 ? FFuelAmount.GetItem(Month - 1) : 0.0;
}

void TFuels::SetMonthlyFuelAmount(int32_t Month, double Value)
{
    if (Month < 1 || Month > 12) return;
    if (FFuelAmount.GetItem(Month - 1) == Value) return;
    FFuelAmount.SetItem(Month - 1, Value);
    SetCalcChanged(true);
}

void TFuels::InitializeResultArray(int32_t NMonth)
{
    // Started years count in full: 12 months give 1, 13 give 2. For 0 months the division
    // truncates towards zero and still leaves one year; the lower bound catches negative counts.
    const size_t years = size_t(std::max<int32_t>(0, (NMonth - 1) / 12 + 1));
    // Clearing first destroys all earlier series; resize alone would keep those of the years that
    // remain. The new entries are null until a series is set.
    FAFuelConsumption.clear();
    FAFuelProduction.clear();
    FAFuelConsumption.resize(years);
    FAFuelProduction.resize(years);
    // A vector keeps at least one entry.
    const int32_t months = std::max<int32_t>(1, NMonth);
    for (TDoubleAr* a :
         {&FMFuelDelivery, &FMFuelConsumption, &FMFuelProduction, &FMFuelConsumptionPeak, &FMFuelProductionPeak}) {
        a->SetCount(months);
        a->Clear();
    }
}

TTimeValue* TFuels::GetAFuelConsumption(int32_t Y) const
{
    // at raises std::out_of_range for a year beyond the arrays, and for a negative one too, since
    // the cast makes it a huge index. The fuel stays the owner: the pointer is valid until that
    // year is set again or the arrays are initialised.
    return FAFuelConsumption.at(size_t(Y)).get();
}
TTimeValue* TFuels::GetAFuelProduction(int32_t Y) const
{
    return FAFuelProduction.at(size_t(Y)).get();
}
void TFuels::SetAFuelConsumption(int32_t Y, std::unique_ptr<TTimeValue> TV)
{
    // Takes over the new series and destroys the one held before for that year.
    FAFuelConsumption.at(size_t(Y)) = std::move(TV);
}
void TFuels::SetAFuelProduction(int32_t Y, std::unique_ptr<TTimeValue> TV)
{
    FAFuelProduction.at(size_t(Y)) = std::move(TV);
}

// Takes a snapshot for UpdateIfChangedUnitSettings, so it has to be called before the unit
// settings are edited. The fields are read directly, because the getters would mix in the general
// settings.
void TFuels::StoreUnitSettings()
{
    FStoredUnitState.StUserUnit = FUnitName;
    FStoredUnitState.StUseUserUnit = FUseUserUnit;
    FStoredUnitState.StMeasureUnit = FeuFuelEnergyStr;
    FStoredUnitState.StUseMeasureUnit = !FUseUserUnit;
}

void TFuels::UpdateIfChangedUnitSettings()
{
    // Only a changed switch between user and energy unit counts; a mere rename is dealt with in
    // SetUnitName. The service is given the former state, as the fuel already holds the new one.
    if (FUseUserUnit != FStoredUnitState.StUseUserUnit) SwitchBetweenUnitTypesOfFuel(UniqueID(), FStoredUnitState);
}

int32_t TFuels::GetFuelIndex() const
{
    // The position is that in the current alternative's list, so -1 can also mean that this fuel
    // belongs to another alternative.
    const TFuelDataCalc* calc = GetFuelDataCalc();
    return calc ? calc->UIDToNdx(UniqueID()) : -1;
}

bool TFuels::IsStandardEnergyType() const
{
    return IsBuiltInFuelID(UniqueID());
}

double TFuels::optiAnnuitizedSpecInvestCost() const
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    TProjectID* data = pid ? pid->GetData() : nullptr;
    // Without project data the interest rate is taken as 0, so the cost can still be worked out.
    return FOptiSpecInvestmentPerUnit * AnnuityFactor(data ? data->OptiAnnuityInterestRate() : 0.0, FOptiLifeTime);
}

std::vector<TFuelColorPair> TFuels::GetInputFuels()
{
    return {FuelColorPairOf(*this)};
}
std::vector<TFuelColorPair> TFuels::GetOutputFuels()
{
    return {FuelColorPairOf(*this)};
}

void TFuels::HandleWeatherDataIdChange(uint32_t, uint32_t, const QString& oldSymbol, const QString& newSymbol)
{
    // Both formula texts may use the symbol, so both are rewritten; the two ids play no part here.
    FFuncFormular = RenameSymbolInFormula(FFuncFormular, oldSymbol, newSymbol);
    FThermalValueEx = RenameSymbolInFormula(FThermalValueEx, oldSymbol, newSymbol);
}

bool TFuels::FormularOK(const QString& Astr, bool Silent) const
{
    // Tries three ways in turn: with the service installed, a fresh expression given its
    // variables; without it, the check of the external conditions; if there are none either, an
    // expression with no variables added here.
    const auto& setup = SitesServices().CreateVariableListExternCond;
    if (!setup)
        if (TExtCondCalc* ext = GetExtCondCalc()) return ext->FormularsArtOkNew(Silent, Astr);
    TKXArtExpression expr;
    if (setup) setup(expr);
    // Has to be set before Test, so that a silent check reports nothing while it runs.
    expr.SetSilent(Silent);
    return expr.Test(Astr);
}

// --- validation ----------------------------------------------------------------------------------------------

TStatus TFuels::GetStatus()
{
    const TStatus base = TKVBaseData::GetStatus();
    if (base != stOk) return base;
    const auto text = [](const char* s) { return QCoreApplication::translate("FuelsData", s); };
    // Filled by TFuelDataCalc::SetUpFunctionsToEconomy when the fuel's name was refused as a
    // formula constant.
    if (!NameOrSymbolError.isEmpty()) {
        ErrorlistAdd(GetDataName(), NameOrSymbolError);
        return stError;
    }
    if (GetUnitName().isEmpty()) {
        // A message is added only for a user unit, where the user has to supply the name; an empty
        // energy unit is an error without text.
        if (FUseUserUnit) ErrorlistAdd(GetDataName(), text("Error, The name of the fuel unit is not filled in"));
        return stError;
    }
    // Tests the raw field together with the switch, so a 0 left over from a heat value that is
    // switched off does no harm.
    if (FThermalValue == 0 && GetHeatValueChecked()) {
        ErrorlistAdd(GetDataName(), text("Heat value must exceed 0"));
        return stError;
    }
    // Further units are checked only while a user unit is in use. A value of 0 would make
    // FurtherUnitScale return 0 and wipe out the amounts.
    for (int32_t i = 0; FUseUserUnit && i < fMoreUnits->Count(); ++i) {
        const TFuelUnitItem& u = fMoreUnits->GetItems(i);
        if (u.Value == 0) {
            ErrorlistAdd(GetDataName(), text("The value of the unit must exceed 0"), u.NameStr);
            return stError;
        }
    }
    // The formula counts only when it is the chosen input of a restricted fuel. The check runs
    // silently because the message is added here.
    if (FAdvanced && FFuelInputType == fitTimesSeriesFunc && !FormularOK(FFuncFormular, true)) {
        ErrorlistAdd(GetDataName(), text("Error in fuel as time series function"));
        return stError;
    }
    return base;
}

}  // namespace kx
