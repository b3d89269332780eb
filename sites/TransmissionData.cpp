/*
 * Holds one transmission line between two sites: its ends and directions, its capacity and loss as
 * number or formula, its pipe data and its calculated results. Values enter through setters or,
 * when read from a file, partly through Loaded, which applies the keys that influence each other.
 * GetStatus checks the input, and the calculation asks for capacity, loss and availability at a
 * given time. InitializeResultArray must size the per-year series before Put can store into them;
 * the sums, peaks and the pressure calculation then read those series. The pipe rules apply only
 * to a hydraulic line while the project includes transmission constraints.
 */
#include "sites/TransmissionData.h"

#include <QtCore/QCoreApplication>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/NumFormat.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/SitesServices.h"
#include "sites/TransmissionDataCalc.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TTransmissionData, TEnergyTypeUnitData)

std::function<void(TTransmissionData&)> OnTransmissionPreSetData;
// Like the hook before it, it may stay empty; PreSetData and PostSetData test for that before
// calling.
std::function<void(TTransmissionData&)> OnTransmissionPostSetData;
// While this is true the constructor neither demands two existing sites nor picks default ends.
bool LoadingSitesFromFile = false;

namespace {

QString TransText(const char* S)
{
    return QCoreApplication::translate("TransmissionData", S);
}

TProjectID* TransProjectID()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid ? pid->GetData() : nullptr;
}

// Gives false when there is no project, so a hydraulic line is then treated by the plain capacity
// and loss rules.
bool TransConstraints()
{
    const TProjectID* p = TransProjectID();
    return p && p->IncludeTransmissionConstraints();
}

// Calculation step in minutes, with one hour as the fallback when no project is present.
int32_t TransStepMinutes()
{
    const TProjectID* p = TransProjectID();
    return p ? p->CalcPeriodLengthForCalculation() : 60;
}

}  // namespace

// Field selects which unit text of the settings is read. The fallback serves both when there are
// no settings and when the text is empty, so callers always have a unit name to convert with.
QString TransSettingUnit(QString TSettings::*Field, const char* Fallback)
{
    const TSettings* s = Settings();
    const QString v = s ? s->*Field : QString();
    return v.isEmpty() ? QString::fromLatin1(Fallback) : v;
}

// Equal unit names return the value untouched, without looking either of them up. A conversion
// that throws is logged and yields 0, so a caller can't tell a failed conversion from a real zero.
double TransConvert(double Value, const QString& FromUnit, const QString& ToUnit)
{
    if (FromUnit == ToUnit) return Value;
    try {
        return Convert(Value, KXConvType(FromUnit), KXConvType(ToUnit));
    } catch (const std::exception&) {
        SitesCalcLogWarning(QStringLiteral("Conversion error: %1 %2").arg(FromUnit, ToUnit));
        return 0;
    }
}

void TTransmissionData::DeclareProperties(TPropertyDecl<TTransmissionData>& p)
{
    using T = TTransmissionData;
    p.Prop("SiteA", &T::FSiteA, &T::SetSiteA);
    p.Prop("SiteB", &T::FSiteB, &T::SetSiteB);
    p.Prop("SiteACanTransmitToB", &T::FSiteACanTransmitToB, &T::SetSiteACanTransmitToB);
    p.Prop("SiteBCanTransmitToA", &T::FSiteBCanTransmitToA, &T::SetSiteBCanTransmitToA);
    p.Prop("DemandType", &T::FDemandType, &T::SetDemandType);
    p.Prop("CapPowerUnitStr", &T::FCapPowerUnitStr, &T::SetCapPowerUnitStr);
    // The number, formula and switch keys are kept as read and applied by Loaded(): their
    // setters act on each other, so the order of the keys must not decide.
    p.Prop("Capacity", &T::GetCapacity, [](T& o, float v) { o.FReadCapacity.Number = v; });
    // The getter delivers the plain number as text when no formula is in use. A stored CapacityEx
    // is therefore no proof of a formula; ReadUseCapacityEx sorts that out on loading.
    p.Prop("CapacityEx", &T::GetCapacityEx, [](T& o, const QString& v) { o.FReadCapacity.Formula = v; });
    p.Prop("UseCapacityEx", &T::FUseCapacityEx, [](T& o, bool v) { o.FReadCapacity.Use = v; });
    p.Prop("LossPowerUnitStr", &T::FLossPowerUnitStr, &T::SetLossPowerUnitStr);
    p.Prop("Loss", &T::GetLoss, [](T& o, float v) { o.FReadLoss.Number = v; });
    p.Prop("LossEx", &T::FLossEx, [](T& o, const QString& v) { o.FReadLoss.Formula = v; });
    p.Prop("UseLossEx", &T::FUseLossEx, [](T& o, bool v) { o.FReadLoss.Use = v; });
    p.Prop("OperationalFrom", &T::FOperationalFrom, &T::SetOperationalFrom);
    p.Prop("OperationalTo", &T::FOperationalTo, &T::SetOperationalTo);
    p.Prop("NonAvailableTimes", &T::FNonAvailTimes);
    p.Prop("MLossAB", &T::FMLossAB);
    p.Prop("MTransmittedAB", &T::FMTransmittedAB);
    p.Prop("MWorkOfPumps", &T::FMWorkOfPumps);
    p.Prop("FullPeriodCalculated", &T::FFullPeriodCalculated, &T::FFullPeriodCalculated);
    p.Prop("MLossBA", &T::FMLossBA);
    p.Prop("MTransmittedBA", &T::FMTransmittedBA);
    p.Prop("MMaxTransmitted", &T::FMMaxTransmitted);
    p.Prop("MMaxTransmittedAB", &T::FMMaxTransmittedAB);
    p.Prop("MMaxTransmittedBA", &T::FMMaxTransmittedBA);
    p.Prop("LengthOfTransmission", &T::FLengthOfTransmission, &T::SetLengthOfTransmission);
    p.Prop("InternalDiameter", &T::FInternalDiameter, &T::SetInternalDiameter);
    p.Prop("SpecificHeatloss", &T::FSpecificHeatloss, &T::SetSpecificHeatloss);
    p.Prop("PipeRoughness", &T::FPipeRoughness, &T::SetPipeRoughness);
    // Deferred like capacity and loss, because SetGroundTemp switches the formula off and
    // SetGroundTempEx switches it on.
    p.Prop("GroundTemp", &T::FGroundTemp, [](T& o, double v) { o.FReadGroundTemp.Number = v; });
    p.Prop("GroundTempEx", &T::FGroundTempEx, [](T& o, const QString& v) { o.FReadGroundTemp.Formula = v; });
    p.Prop("UseGroundTempEx", &T::FUseGroundTempEx, [](T& o, bool v) { o.FReadGroundTemp.Use = v; });
    p.Prop("MaxVelocity", &T::FMaxVelocity, &T::SetMaxVelocity);
    p.Prop("MaxPressureGradient", &T::FMaxPressureGradient, &T::SetMaxPressureGradient);
    p.Prop("OptiLifeTime", &T::FOptiLifeTime, &T::FOptiLifeTime);
    p.Prop("OptiUpperValue", &T::FOptiUpperValue, &T::FOptiUpperValue);
    p.Prop("OptiSpecInvestmentPerUnit", &T::FOptiSpecInvestmentPerUnit, &T::FOptiSpecInvestmentPerUnit);
    p.Prop("OptiUsed", &T::FOptiUsed, &T::FOptiUsed);
    p.Prop("OptiResultSize", &T::FOptiResultSize, &T::FOptiResultSize);
    p.Prop("TransType", &T::FTransType, &T::SetTransType);
    p.Prop("CapacityPowerUnit", &T::FCapPowerUnit, &T::FCapPowerUnit).Stored(false);
    p.Prop("LossPowerUnit", &T::FLossPowerUnit, &T::FLossPowerUnit).Stored(false);
    p.Prop("ElectricityMarketID", &T::FElectricityMarketID, &T::SetElectricityMarketID);
}

// --- life cycle -------------------------------------------------------------------------------------------

TTransmissionData::TTransmissionData() : FNonAvailTimes(std::make_unique<TNonAvailableTimesData>(this))
{
    // A line created by the user needs two sites and starts between the first two. During loading
    // the sites may not be there yet, so the check is skipped.
    if (!LoadingSitesFromFile) {
        TKVMain* m = CurrentKVMain();
        TKVSubData* sites = m ? m->SubDataById(ridSitesDataCalc) : nullptr;
        if (!sites || sites->SubData().Count() < 2)
            throw Exception(TransText("Transmissions can only be created when there are minimum 2 sites"));
        // An entry without base data gives 0, the ID that TransSiteById treats as no site.
        FSiteA = sites->SubData().Items(0).BaseData() ? sites->SubData().Items(0).BaseData()->UniqueID() : 0;
        FSiteB = sites->SubData().Items(1).BaseData() ? sites->SubData().Items(1).BaseData()->UniqueID() : 0;
    }
    // The pipe defaults are fixed in one known unit and converted, because the fields hold values
    // in the units of the settings. GeneratePressureTV converts the roughness back from that same
    // setting.
    FSpecificHeatloss = TransConvert(0.04, QStringLiteral("W/(m*K)"),
                                     TransSettingUnit(&TSettings::cuSpecificHeatLossStr, "W/(m*K)"));
    FPipeRoughness =
        TransConvert(0.45, QStringLiteral("Millimeters"), TransSettingUnit(&TSettings::duSmallStr, "Millimeters"));
    FGroundTemp = TransConvert(8, QStringLiteral("Celsius"), TransSettingUnit(&TSettings::tuTemperatureStr, "Celsius"));
    FMaxVelocity = TransConvert(2, QStringLiteral("m/s"), TransSettingUnit(&TSettings::veuVelocityStr, "m/s"));
    FMaxPressureGradient = TransConvert(100, QStringLiteral("pascalPerMeter"),
                                        TransSettingUnit(&TSettings::prguPressureGradientStr, "pascalPerMeter"));
}

TTransmissionData::~TTransmissionData() = default;

// Sets carrier, ends, demand type and units of a new line. A DType of -1 means heat; other values
// are taken as the carrier ID itself.
void TTransmissionData::Initialize(int32_t DType)
{
    const uint32_t fuel = DType == -1 ? kHeatFuelID : uint32_t(DType);
    SetFuelId(fuel);
    if (TTransmissionCalc* calc = GetTransmissionCalc()) {
        uint32_t a = FSiteA, b = FSiteB;
        calc->GetNextPossibleTransmission(fuel, a, b);
        // The search starts from the present ends. If both come back as 0, the line keeps the ends
        // it had.
        if (a != 0 || b != 0) {
            SetSiteA(a);
            SetSiteB(b);
        }
    }
    switch (fuel) {
        case kElectricityFuelID:
            SetDemandType(dtElectricity);
            break;
        case kCoolingFuelID:
            SetDemandType(dtCooling);
            break;
        case kProcHeatFuelID:
            SetDemandType(dtProcHeat);
            break;
        // Carriers other than electricity, cooling and process heat count as heat demand.
        default:
            SetDemandType(dtHeat);
    }
    const TFuels* f = GetFuelData();
    const QString pu = f ? f->GetDefaultPowerUnit() : QStringLiteral("MW");
    SetCapPowerUnitStr(pu);
    SetLossPowerUnitStr(pu);
}

void TTransmissionData::PreSetData()
{
    if (OnTransmissionPreSetData) OnTransmissionPreSetData(*this);
}
void TTransmissionData::PostSetData()
{
    if (OnTransmissionPostSetData) OnTransmissionPostSetData(*this);
}

// Copies field by field instead of through the setters, since those undo each other: SetCapacity,
// for instance, would clear the formula text copied along with the number. A destination of
// another type is left to the base class.
void TTransmissionData::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TTransmissionData*>(&Dest)) {
        d->FSiteA = FSiteA;
        d->FSiteB = FSiteB;
        d->FSiteACanTransmitToB = FSiteACanTransmitToB;
        d->FSiteBCanTransmitToA = FSiteBCanTransmitToA;
        d->FElectricityMarketID = FElectricityMarketID;
        d->FDemandType = FDemandType;
        d->FCapacity = FCapacity;
        d->FCapacityEx = FCapacityEx;
        d->FUseCapacityEx = FUseCapacityEx;
        d->FLoss = FLoss;
        d->FLossEx = FLossEx;
        d->FUseLossEx = FUseLossEx;
        d->FCapPowerUnit = FCapPowerUnit;
        d->FCapPowerUnitStr = FCapPowerUnitStr;
        d->FLossPowerUnit = FLossPowerUnit;
        d->FLossPowerUnitStr = FLossPowerUnitStr;
        d->FOperationalFrom = FOperationalFrom;
        d->FOperationalTo = FOperationalTo;
        d->FNonAvailTimes->Assign(*FNonAvailTimes);
        // The copied table must refer to the destination line, not to the line it was copied from.
        d->FNonAvailTimes->SetDataOwner(d);
        d->FMLossAB.Assign(FMLossAB);
        d->FMTransmittedAB.Assign(FMTransmittedAB);
        d->FMLossBA.Assign(FMLossBA);
        d->FMTransmittedBA.Assign(FMTransmittedBA);
        d->FMMaxTransmitted.Assign(FMMaxTransmitted);
        d->FMWorkOfPumps.Assign(FMWorkOfPumps);
        d->FLengthOfTransmission = FLengthOfTransmission;
        d->FInternalDiameter = FInternalDiameter;
        d->FSpecificHeatloss = FSpecificHeatloss;
        d->FPipeRoughness = FPipeRoughness;
        d->FGroundTemp = FGroundTemp;
        d->FMaxVelocity = FMaxVelocity;
        d->FMaxPressureGradient = FMaxPressureGradient;
        d->FOptiUpperValue = FOptiUpperValue;
        d->FOptiLifeTime = FOptiLifeTime;
        d->FOptiSpecInvestmentPerUnit = FOptiSpecInvestmentPerUnit;
        d->FOptiUsed = FOptiUsed;
        d->FOptiResultSize = FOptiResultSize;
        d->FTransType = FTransType;
        d->SetFuelId(FuelId());
        // The generic property copy of the base would run the twin setters on computed
        // reads (CapacityEx gives the number as text, which would switch a formula on).
        AssignBaseFieldsTo(*d);
        return;
    }
    TEnergyTypeUnitData::AssignTo(Dest);
}

// --- setters ---------------------------------------------------------------------------------------------


void TTransmissionData::SetSiteA(uint32_t Value) { StoreCalc(FSiteA, Value); }
void TTransmissionData::SetSiteB(uint32_t Value) { StoreCalc(FSiteB, Value); }
void TTransmissionData::SetSiteACanTransmitToB(bool Value) { StoreCalc(FSiteACanTransmitToB, Value); }
void TTransmissionData::SetSiteBCanTransmitToA(bool Value) { StoreCalc(FSiteBCanTransmitToA, Value); }
void TTransmissionData::SetDemandType(TDemandType Value) { StoreCalc(FDemandType, Value); }
void TTransmissionData::SetElectricityMarketID(uint32_t Value) { StoreCalc(FElectricityMarketID, Value); }
void TTransmissionData::SetTransType(TTransType Value) { StoreCalc(FTransType, Value); }
void TTransmissionData::SetCapPowerUnitStr(const QString& Value) { StoreCalc(FCapPowerUnitStr, Value); }
void TTransmissionData::SetLossPowerUnitStr(const QString& Value) { StoreCalc(FLossPowerUnitStr, Value); }
void TTransmissionData::SetOperationalFrom(TDateTime Value) { StoreCalc(FOperationalFrom, Value); }
void TTransmissionData::SetOperationalTo(TDateTime Value) { StoreCalc(FOperationalTo, Value); }
void TTransmissionData::SetLengthOfTransmission(double Value) { StoreCalc(FLengthOfTransmission, Value); }
void TTransmissionData::SetInternalDiameter(double Value) { StoreCalc(FInternalDiameter, Value); }
void TTransmissionData::SetSpecificHeatloss(double Value) { StoreCalc(FSpecificHeatloss, Value); }
void TTransmissionData::SetPipeRoughness(double Value) { StoreCalc(FPipeRoughness, Value); }
void TTransmissionData::SetMaxVelocity(double Value) { StoreCalc(FMaxVelocity, Value); }
void TTransmissionData::SetMaxPressureGradient(double Value) { StoreCalc(FMaxPressureGradient, Value); }

// Number and formula exclude each other, so entering a number drops the formula text and its
// switch.
void TTransmissionData::SetCapacity(float Value)
{
    FCapacityEx.clear();
    FUseCapacityEx = false;
    StoreCalc(FCapacity, Value);
}

// A non-empty formula takes over: the number becomes 0, the switch goes on and the unit becomes
// puMW. An empty text is only stored and leaves number, switch and unit as they are.
void TTransmissionData::SetCapacityEx(const QString& Value)
{
    StoreCalc(FCapacityEx, Value);
    if (Value.isEmpty()) return;
    FCapacity = 0;
    FUseCapacityEx = true;
    FCapPowerUnit = puMW;
}

// Same exclusion as for the capacity: a number discards the loss formula.
void TTransmissionData::SetLoss(float Value)
{
    FLossEx.clear();
    FUseLossEx = false;
    StoreCalc(FLoss, Value);
}

// Follows the rule of SetCapacityEx: only a non-empty text switches the loss to formula, with puMW
// as its unit.
void TTransmissionData::SetLossEx(const QString& Value)
{
    StoreCalc(FLossEx, Value);
    if (Value.isEmpty()) return;
    FLoss = 0;
    FUseLossEx = true;
    FLossPowerUnit = puMW;
}

// Unlike SetCapacity this keeps the formula text and only turns its switch off. The switch is
// written only when it really changes.
void TTransmissionData::SetGroundTemp(double Value)
{
    StoreCalc(FGroundTemp, Value);
    if (FUseGroundTempEx) StoreCalc(FUseGroundTempEx, false);
}

// Any text turns the switch on, even an empty one, whereas the capacity and loss setters ignore an
// empty text. The number is kept.
void TTransmissionData::SetGroundTempEx(const QString& Value)
{
    StoreCalc(FGroundTempEx, Value);
    if (!FUseGroundTempEx) StoreCalc(FUseGroundTempEx, true);
}

// Applies the keys held back while reading, after the base class has finished its own loading. The
// capacity switch needs ReadUseCapacityEx because its formula key may hold a mere number. The loss
// and ground temperature keys are declared on the raw formula text, so their switches can be set
// directly.
void TTransmissionData::Loaded()
{
    TKVBaseData::Loaded();
    FReadCapacity.Apply([this](float v) { SetCapacity(v); }, [this](const QString& v) { SetCapacityEx(v); },
                        [this](bool v) { ReadUseCapacityEx(v); });
    FReadLoss.Apply([this](float v) { SetLoss(v); }, [this](const QString& v) { SetLossEx(v); },
                    [this](bool v) { FUseLossEx = v; });
    FReadGroundTemp.Apply([this](double v) { SetGroundTemp(v); }, [this](const QString& v) { SetGroundTempEx(v); },
                          [this](bool v) { FUseGroundTempEx = v; });
}

// Undoes what SetCapacityEx did to a text that was never a formula. With CapacityEx "5" and the
// switch read as false, the setter has put the number to 0 and the switch on; here 5 is parsed
// back into FCapacity and the text cleared. A text that is no number leaves FCapacity as it is.
void TTransmissionData::ReadUseCapacityEx(bool Value)
{
    if (!Value && FUseCapacityEx) {
        double number = 0;
        if (TryStrToFloat(FCapacityEx, number)) FCapacity = float(number);
        FCapacityEx.clear();
    }
    FUseCapacityEx = Value;
}

QString TTransmissionData::GetCapacityEx() const
{
    return FUseCapacityEx ? FCapacityEx : FloatToStr(double(FCapacity));
}

// --- sites --------------------------------------------------------------------------------------------------

namespace {
// Searches the sites of the current document one by one. The result is null for ID 0, for an
// unknown ID and when no document or sites object exists, so callers have to check it.
TSitedata* TransSiteById(uint32_t Id)
{
    if (Id == 0) return nullptr;
    TKVMain* m = CurrentKVMain();
    TKVSubData* sites = m ? m->SubDataById(ridSitesDataCalc) : nullptr;
    if (!sites) return nullptr;
    for (int32_t i = 0; i < sites->SubData().Count(); ++i)
        if (auto* s = dynamic_cast<TSitedata*>(sites->SubData().Items(i).BaseData()))
            if (s->UniqueID() == Id) return s;
    return nullptr;
}
}  // namespace

void TTransmissionData::SetSiteAAsSiteData(const TSitedata* Value) { SetSiteA(Value ? Value->UniqueID() : 0); }
void TTransmissionData::SetSiteBAsSiteData(const TSitedata* Value) { SetSiteB(Value ? Value->UniqueID() : 0); }
TSitedata* TTransmissionData::GetSiteAAsSiteData() const { return TransSiteById(FSiteA); }
TSitedata* TTransmissionData::GetSiteBAsSiteData() const { return TransSiteById(FSiteB); }

// The order of the two IDs doesn't matter, and neither do the permitted directions.
bool TTransmissionData::IsTransmissionBetween(uint32_t aFromUID, uint32_t aToUID) const
{
    return (aFromUID == FSiteA && aToUID == FSiteB) || (aFromUID == FSiteB && aToUID == FSiteA);
}
// A site sends when it is one end and the direction away from it is permitted. For a line from
// site 5 to site 7 with only A to B allowed, site 5 is transmitting from and site 7 is
// transmitting to; the reverse questions give false.
bool TTransmissionData::GetIsTransmittingFrom(uint32_t aSiteId) const
{
    return (aSiteId == FSiteA && FSiteACanTransmitToB) || (aSiteId == FSiteB && FSiteBCanTransmitToA);
}
bool TTransmissionData::GetIsTransmittingTo(uint32_t aSiteId) const
{
    return (aSiteId == FSiteA && FSiteBCanTransmitToA) || (aSiteId == FSiteB && FSiteACanTransmitToB);
}
// Looks up the opposite end. The name is empty if the given site is not an end of this line or the
// other site can't be found.
QString TTransmissionData::GetNameOfToBasedOnFrom(uint32_t aSiteId) const
{
    const TSitedata* s = aSiteId == FSiteA ? GetSiteBAsSiteData() : aSiteId == FSiteB ? GetSiteAAsSiteData() : nullptr;
    return s ? s->GetDataName() : QString();
}
// Finding the opposite end works the same from either side, so the permitted direction is not
// consulted and one lookup serves both.
QString TTransmissionData::GetNameOfFromBasedOnTo(uint32_t aSiteId) const
{
    return GetNameOfToBasedOnFrom(aSiteId);
}

// The carrier list of the base class, without regard to a site. The qualified call is needed
// because the overload taking a SiteID hides the base method of the same name.
std::vector<TFuelColorPair> TTransmissionData::CarrierPairs()
{
    return TEnergyTypeUnitData::GetInputFuels();
}
// The line takes its carrier in at a site that may send, and gives it out at a site that may
// receive. A two-way line therefore lists the carrier as both input and output at each end.
std::vector<TFuelColorPair> TTransmissionData::GetInputFuels(uint32_t SiteID)
{
    return GetIsTransmittingFrom(SiteID) ? CarrierPairs() : std::vector<TFuelColorPair>{};
}
std::vector<TFuelColorPair> TTransmissionData::GetOutputFuels(uint32_t SiteID)
{
    return GetIsTransmittingTo(SiteID) ? CarrierPairs() : std::vector<TFuelColorPair>{};
}

// Keeps the line attached when a site gets a new ID. Only the IDs matter here, since the line
// stores no site names.
void TTransmissionData::HandleSiteDataIdChange(uint32_t oldUID, uint32_t newUID, const QString&, const QString&)
{
    if (FSiteA == oldUID) FSiteA = newUID;
    if (FSiteB == oldUID) FSiteB = newUID;
}

void TTransmissionData::HandleWeatherDataIdChange(uint32_t, uint32_t, const QString& oldSymbol,
                                                  const QString& newSymbol)
{
    // The texts are renamed whether or not their switches are on, so that a formula switched on
    // later still names existing series.
    FCapacityEx = RenameSymbolInFormula(FCapacityEx, oldSymbol, newSymbol);
    FLossEx = RenameSymbolInFormula(FLossEx, oldSymbol, newSymbol);
    // The ground temperature of a hydraulic line names series as well.
    FGroundTempEx = RenameSymbolInFormula(FGroundTempEx, oldSymbol, newSymbol);
}

// Lists the sites at both ends, and for a hydraulic line under constraints also each weather
// series named in the ground temperature formula. Ends that can't be resolved are left out, so the
// list holds no null entries.
QList<TKVBaseData*> TTransmissionData::GetReferencesToOtherBaseData()
{
    QList<TKVBaseData*> refs;
    if (TSitesDataCalc* sites = GetSitesDataCalc()) {
        if (TSitedata* a = sites->UidToData(FSiteA)) refs << a;
        if (TSitedata* b = sites->UidToData(FSiteB)) refs << b;
    }
    if (TransConstraints() && FTransType == ttHydraulic)
        if (TExtCondCalc* ext = GetExtCondCalc())
            for (int32_t w = 0; w < ext->GetWeatherCount(); ++w)
                if (FormulaUsesSymbol(FGroundTempEx, ext->GetWeatherSymbol(w))) refs << ext->GetWeather(w);
    return refs;
}

// --- queries ----------------------------------------------------------------------------------------------

QString TTransmissionData::getMyElecEnergyType() const
{
    // The market lookup is a service that may not be installed; the energy type is empty in that
    // case.
    const auto& f = SitesServices().MarketEnergyType;
    return f ? f(FElectricityMarketID) : QString();
}

// A hydraulic line loses heat through its pipe, so the heat loss coefficient decides. For other
// lines a positive number or any formula text counts as a loss.
bool TTransmissionData::GetLossDefined() const
{
    if (TransConstraints() && FTransType == ttHydraulic) return FSpecificHeatloss != 0;
    return FLoss > 0 || !FLossEx.isEmpty();
}

// The operating dates count only while the budget or investment module is selected, and a date of
// 0 sets no limit. The start is included and the end is not, so a line operating to 1 January is
// already out at midnight of that day. Non-available periods apply in either case.
bool TTransmissionData::InOperation(TDateTime Time) const
{
    const TProjectID* p = TransProjectID();
    if (p && (p->BudgetModuleSelected() || p->InvestModuleSelected())) {
        if (FOperationalFrom > 0 && Time < FOperationalFrom) return false;
        if (FOperationalTo > 0 && Time >= FOperationalTo) return false;
    }
    return !FNonAvailTimes->IsTimeInNonAvailPeriod(Time);
}

// A hydraulic line answers true for any symbol, so ChangeTimes collects the change times of every
// weather series for it. Other lines depend only on the formulas that are switched on.
bool TTransmissionData::SymbolUsed(const QString& S) const
{
    if (TransConstraints() && FTransType == ttHydraulic) return true;
    return (FUseCapacityEx && FormulaUsesSymbol(FCapacityEx, S)) || (FUseLossEx && FormulaUsesSymbol(FLossEx, S));
}

namespace {
void SetupTransExpression(TKXArtExpression& Expr)
{
    if (const auto& setup = SitesServices().CreateVariableListExternCond) setup(Expr);
}
}  // namespace

// The number is returned without any evaluation. A caller that asks for many time steps can pass a
// prepared expression, which saves building and filling one per call.
double TTransmissionData::CapacityValue2(TDateTime DT, TKXArtExpression* AArtExpr)
{
    if (!FUseCapacityEx) return FCapacity;
    if (AArtExpr) return AArtExpr->ComputeStrN(DT, FCapacityEx);
    TKXArtExpression expr;
    SetupTransExpression(expr);
    return expr.ComputeStrN(DT, FCapacityEx);
}

// Differs from the capacity in that the names supplied by SetupFormularsTransmissions are
// registered for this line as well. An expression passed in is used as it is, so the caller must
// have registered the names its loss formula needs.
double TTransmissionData::LossValue2(TDateTime DT, TKXArtExpression* AArtExpr)
{
    if (!FUseLossEx) return FLoss;
    if (AArtExpr) return AArtExpr->ComputeStrN(DT, FLossEx);
    TKXArtExpression expr;
    SetupTransExpression(expr);
    SetupFormularsTransmissions(expr, this);
    return expr.ComputeStrN(DT, FLossEx);
}

// With an empty argument the stored formula is tested silently, as GetStatus does; a text passed
// in is tested with messages. When no formula is in use the answer is true and the text isn't
// looked at.
bool TTransmissionData::CapacityFormularOK(const QString& Astr)
{
    if (!FUseCapacityEx) return true;
    TKXArtExpression expr;
    SetupTransExpression(expr);
    expr.SetSilent(Astr.isEmpty());
    return expr.Test(Astr.isEmpty() ? GetCapacityEx() : Astr);
}

bool TTransmissionData::FormularWithLossOK(const QString& Astr)
{
    if (!FUseLossEx) return true;
    TKXArtExpression expr;
    SetupTransExpression(expr);
    // The loss formula must be tested with the same names that LossValue2 offers, or a valid
    // formula would be rejected.
    SetupFormularsTransmissions(expr, this);
    expr.SetSilent(Astr.isEmpty());
    return expr.Test(Astr.isEmpty() ? GetLossEx() : Astr);
}

// Spreads the specific investment over the lifetime as a yearly cost. For a hydraulic line it is
// priced per length: a factor of 0.1, a cost of 500 and a length of 200 give 10000, against 50 for
// another line. Without a project the interest rate is 0.
double TTransmissionData::optiAnnuitizedSpecInvestCost() const
{
    const TProjectID* p = TransProjectID();
    double v = AnnuityFactor(p ? p->OptiAnnuityInterestRate() : 0.0, FOptiLifeTime) * FOptiSpecInvestmentPerUnit;
    if (TransConstraints() && FTransType == ttHydraulic) v *= FLengthOfTransmission;
    return v;
}

// Site A represents the whole line: zone number, zone temperatures and the pressure calculation
// are all taken from its item for this carrier. Null when site A or such an item doesn't exist.
TSitesHydraulicCollItem* TTransmissionData::HydraulicItemOfSiteA() const
{
    TSitedata* a = GetSiteAAsSiteData();
    return a ? a->HydraulicSiteDataColl().FindItemByFuelID(FuelId()) : nullptr;
}

// 0 is also the answer when there is no hydraulic item, so it doesn't prove that the line belongs
// to zone 0.
int32_t TTransmissionData::hydItemTempZoneNdx() const
{
    const TSitesHydraulicCollItem* it = HydraulicItemOfSiteA();
    return it ? it->TempZoneNdx : 0;
}

double TTransmissionData::HydItemZoneValue(TDateTime aDT, bool Supply) const
{
    const TSitesHydraulicCollItem* it = HydraulicItemOfSiteA();
    if (!it) return 0;
    TExtCondCalc* ext = GetExtCondCalc();
    // A time for which no year is found is answered from the first year.
    const int32_t y = ext ? std::max(0, ext->YearNdx(aDT)) : 0;
    const TTimeValue* tv = Supply ? it->SupplyTempInZoneTV(y) : it->ReturnTempInZoneTV(y);
    return tv ? tv->Value(aDT) : 0;
}
double TTransmissionData::hydItemSupplyTempInZoneTV(TDateTime aDT) const { return HydItemZoneValue(aDT, true); }
double TTransmissionData::hydItemReturnTempInZoneTV(TDateTime aDT) const { return HydItemZoneValue(aDT, false); }

// --- per-year results --------------------------------------------------------------------------------------

TTimeValue* TTransmissionData::At(const TTransYearSeries& S, int32_t Y)
{
    // The slot must exist, but it may be empty, in which case null is returned. The series stays
    // owned by S.
    if (Y < 0 || Y >= int32_t(S.size())) throw ERangeError(QStringLiteral("Range check error"));
    return S[size_t(Y)].get();
}

// Takes over the series and destroys the one that was in the slot, so pointers obtained earlier
// through At for that year become invalid. It doesn't create slots; the arrays must have been
// sized before.
void TTransmissionData::Put(TTransYearSeries& S, int32_t Y, std::unique_ptr<TTimeValue> V)
{
    if (Y < 0 || Y >= int32_t(S.size())) throw ERangeError(QStringLiteral("Range check error"));
    S[size_t(Y)] = std::move(V);
}

// Out of range gives null here instead of the exception thrown by At.
TTimeValue* TTransmissionData::GetGroundTemperatureTimeSeries(int32_t Y) const
{
    return Y >= 0 && Y < int32_t(FGroundTemperatureTV.size()) ? FGroundTemperatureTV[size_t(Y)].get() : nullptr;
}

// The sending site selects the direction: from site A it is the A to B series, from site B the B
// to A series. Any other site gives null, while a bad year still throws for the two ends.
TTimeValue* TTransmissionData::GetALossTimeSeriesFrom(int32_t Y, uint32_t aSiteId) const
{
    return aSiteId == FSiteA ? GetALossTimeSeriesAB(Y) : aSiteId == FSiteB ? GetALossTimeSeriesBA(Y) : nullptr;
}
TTimeValue* TTransmissionData::GetATransmittedTimeSeriesFrom(int32_t Y, uint32_t aSiteId) const
{
    return aSiteId == FSiteA   ? GetATransmittedTimeSeriesAB(Y)
           : aSiteId == FSiteB ? GetATransmittedTimeSeriesBA(Y)
                               : nullptr;
}
// Mirror of the From variant: what arrives at site A is carried by the B to A series.
TTimeValue* TTransmissionData::GetALossTimeSeriesTo(int32_t Y, uint32_t aSiteId) const
{
    return aSiteId == FSiteA ? GetALossTimeSeriesBA(Y) : aSiteId == FSiteB ? GetALossTimeSeriesAB(Y) : nullptr;
}
TTimeValue* TTransmissionData::GetATransmittedTimeSeriesTo(int32_t Y, uint32_t aSiteId) const
{
    return aSiteId == FSiteA   ? GetATransmittedTimeSeriesBA(Y)
           : aSiteId == FSiteB ? GetATransmittedTimeSeriesAB(Y)
                               : nullptr;
}

namespace {
// Each year's series is asked for the whole interval, so a period crossing a year boundary is
// added up from its parts. Years without a series count as nothing.
double TransYearsSum(const TTransYearSeries& S, TDateTime StartTime, TDateTime EndTime)
{
    double sum = 0;
    for (const auto& tv : S)
        if (tv) sum += tv->SumValue(StartTime, EndTime);
    return sum;
}
}  // namespace

double TTransmissionData::TransmissionABMWh(TDateTime S, TDateTime E) const
{
    return TransYearsSum(FATransmissionTimeSeriesAB, S, E);
}
double TTransmissionData::TransmissionBAMWh(TDateTime S, TDateTime E) const
{
    return TransYearsSum(FATransmissionTimeSeriesBA, S, E);
}
double TTransmissionData::LossABMWh(TDateTime S, TDateTime E) const { return TransYearsSum(FALossTimeSeriesAB, S, E); }
double TTransmissionData::LossBAMWh(TDateTime S, TDateTime E) const { return TransYearsSum(FALossTimeSeriesBA, S, E); }

// Peak of the transmitted power in the interval, reduced by the loss. Only the series of the year
// containing StartTime are examined.
double TTransmissionData::MaxTransmitted(TDateTime StartTime, TDateTime EndTime, TTransDir Direc) const
{
    TExtCondCalc* ext = GetExtCondCalc();
    const int32_t y = ext ? ext->YearNdx(StartTime) : 0;
    auto slot = [y](const TTransYearSeries& S) -> TTimeValue* {
        return y >= 0 && y < int32_t(S.size()) ? S[size_t(y)].get() : nullptr;
    };
    TTimeValue* ab = slot(FATransmissionTimeSeriesAB);
    TTimeValue* ba = slot(FATransmissionTimeSeriesBA);
    if (!ab && !ba) return 0;
    double a = 0, b = 0;
    TDateTime tA = StartTime, tB = StartTime;
    // tA and tB receive the moment of each peak, which is needed below to read the loss at the
    // same time. A direction without a series keeps 0 and StartTime.
    if (ab) a = ab->MaxValuePer(StartTime, EndTime, tA);
    if (ba) b = ba->MaxValuePer(StartTime, EndTime, tB);
    double v;
    TDateTime t;
    switch (Direc) {
        case tdAB:
            v = a, t = tA;
            break;
        case tdBA:
            v = b, t = tB;
            break;
        default:
            v = std::max(a, b);
            // When both peaks are equal, the moment of the B to A peak is used.
            t = a > b ? tA : tB;
    }
    // The loss is read at the moment of the chosen peak, not at its own maximum: a peak of 10 with
    // a loss of 0.4 at that time gives 9.6.
    if (const TTimeValue* l = slot(FALossTimeSeriesAB)) v -= l->Value(t);
    if (const TTimeValue* l = slot(FALossTimeSeriesBA)) v -= l->Value(t);
    return v;
}

// Adds up the losses of the permitted directions only. The result is emptied first and stays empty
// if no permitted direction has a series for that year.
void TTransmissionData::GetACombinedLossTimeSeries(int32_t aYearNdx, TTimeValue& aResTimeSeries, TDateTime StartTime,
                                                   TDateTime EndTime) const
{
    aResTimeSeries.Clear();
    std::vector<const TTimeValue*> taken;
    auto slot = [aYearNdx](const TTransYearSeries& S) -> const TTimeValue* {
        return aYearNdx >= 0 && aYearNdx < int32_t(S.size()) ? S[size_t(aYearNdx)].get() : nullptr;
    };
    if (FSiteACanTransmitToB)
        if (const TTimeValue* l = slot(FALossTimeSeriesAB)) taken.push_back(l);
    if (FSiteBCanTransmitToA)
        if (const TTimeValue* l = slot(FALossTimeSeriesBA)) taken.push_back(l);
    if (taken.empty()) return;
    SumTimeValues(aResTimeSeries, taken, StartTime, EndTime, TransStepMinutes());
}

// Drops earlier results and makes one slot per started year: 12 months give 1 slot, 13 give 2, and
// 0 still gives 1 because the division rounds towards zero. The slots are empty until Put fills
// them.
void TTransmissionData::InitializeResultArray(int32_t NMonth)
{
    const size_t years = size_t(std::max<int32_t>(0, (NMonth - 1) / 12 + 1));
    for (TTransYearSeries* s :
         {&FALossTimeSeriesAB, &FALossTimeSeriesBA, &FATransmissionTimeSeriesAB, &FATransmissionTimeSeriesBA,
          &FAWorkOfPumpsTimeSeries, &FAFlowVelocityTimeSeries, &FAPressureGradientTimeSeries,
          &FAPressureDifferenceTimeSeries, &FAVolumeFlowRateTimeSeries}) {
        // Resizing alone would keep the series of the previous run in the slots that remain.
        s->clear();
        s->resize(years);
    }
    // The monthly arrays get at least one element, even when no month is given.
    const int32_t months = std::max<int32_t>(1, NMonth);
    for (TDoubleAr* a : {&FMLossAB, &FMTransmittedAB, &FMWorkOfPumps, &FMLossBA, &FMTransmittedBA, &FMMaxTransmitted,
                         &FMMaxTransmittedAB, &FMMaxTransmittedBA}) {
        a->SetCount(months);
        a->Clear();
    }
}

// The ground temperatures have their own reset with the same year count, since
// InitializeResultArray leaves them untouched.
void TTransmissionData::InitializeHydralicResultTimeSeries(int32_t NMonth)
{
    FGroundTemperatureTV.clear();
    FGroundTemperatureTV.resize(size_t(std::max<int32_t>(0, (NMonth - 1) / 12 + 1)));
}

// Works out flow, velocity, friction, pressure loss and pump power for each calculation step from
// AdtB up to but not including adtE. Input is converted to fixed units once or per step, the whole
// calculation runs in those, and the results go back to the units of the settings on insertion.
void TTransmissionData::GeneratePressureTV(TDateTime AdtB, TDateTime adtE, int32_t AYearNdx, TTimeValue& TVGradient,
                                           TTimeValue& TVDifference, TTimeValue& TVWorkOfPumps,
                                           TTimeValue& TVVolumeFlowRate, TTimeValue& TVFlowVelocity)
{
    TVGradient.Clear();
    TVDifference.Clear();
    const QString tempUnit = TransSettingUnit(&TSettings::tuTemperatureStr, "Celsius");
    const QString heatPower = TransSettingUnit(&TSettings::puHeatStr, "MW");
    const QString gradUnit = TransSettingUnit(&TSettings::prguPressureGradientStr, "pascalPerMeter");
    const QString pressUnit = TransSettingUnit(&TSettings::pruPressureStr, "pascal");
    const QString elecPower = TransSettingUnit(&TSettings::puElectricityStr, "MW");
    const QString velUnit = TransSettingUnit(&TSettings::veuVelocityStr, "m/s");
    // The roughness is held in metres and the diameter in millimetres. The divisions by 1000 and
    // 2000 further down therefore give diameter and radius in metres.
    const double k = TransConvert(FPipeRoughness, TransSettingUnit(&TSettings::duSmallStr, "Millimeters"), "Meters");
    const double D =
        TransConvert(FInternalDiameter, TransSettingUnit(&TSettings::duDiameterStr, "Millimeters"), "Millimeters");
    const double L = TransConvert(FLengthOfTransmission, TransSettingUnit(&TSettings::duLargeStr, "Meters"), "Meters");
    // Relative roughness, without unit: 0.45 mm in a pipe of 100 mm gives 0.0045. A diameter of 0
    // is caught here and in each later division, and then yields zeros.
    const double eps = D > 0 ? k / (D / 1000) : 0;
    const TSitesHydraulicCollItem* hyd = HydraulicItemOfSiteA();
    // A missing temperature series reads as 0 in the loop. If both are missing the temperatures
    // are equal, so the steps get no flow.
    const TTimeValue* sup = hyd ? hyd->SupplyTempInZoneTV(AYearNdx) : nullptr;
    const TTimeValue* ret = hyd ? hyd->ReturnTempInZoneTV(AYearNdx) : nullptr;
    const auto slot = [AYearNdx](const TTransYearSeries& S) -> const TTimeValue* {
        return AYearNdx >= 0 && AYearNdx < int32_t(S.size()) ? S[size_t(AYearNdx)].get() : nullptr;
    };
    const TTimeValue* ab = slot(FATransmissionTimeSeriesAB);
    const TTimeValue* ba = slot(FATransmissionTimeSeriesBA);
    const int32_t step = TransStepMinutes();
    const int64_t startMs = DateTimeToMilliseconds(AdtB);
    bool warned = false;
    TDateTime t = AdtB;
    for (int64_t i = 1; t < adtE; ++i) {
        const double Ts = TransConvert(sup ? sup->Value(t) : 0, tempUnit, "Celsius");
        const double Tr = TransConvert(ret ? ret->Value(t) : 0, tempUnit, "Celsius");
        // Density and heat capacity are taken at the mean of supply and return temperature.
        const double Tm = (Ts + Tr) / 2;
        const double rho = TransWaterDensity(Tm);
        const double cp = TransWaterCp(Tm);
        double P = 0;
        // Both directions are added, because they share the same pipe.
        if (ab) P += TransConvert(ab->Value(t), heatPower, "MW");
        if (ba) P += TransConvert(ba->Value(t), heatPower, "MW");
        const double mu = std::exp((Ts + 273.15) * -0.0139 - 3.016);
        // The absolute difference keeps the flow positive even if the return is warmer than the
        // supply.
        const double dT = std::fabs(Ts - Tr);
        // Mass flow in kg/s from power in MW and heat capacity in kJ/(kg*K). For 1 MW at 80 and 40
        // degrees, the heat capacity at 60 is 4.185, so 1000 / 4.185 / 40 gives about 5.97 kg/s.
        double m = 0;
        if (dT > 0)
            m = P * 1000 / cp / dT;
        else if (P != 0 && !warned) {
            // No temperature difference carries no heat: the step gets no flow.
            SitesCalcLogWarning(
                TransText("%1: supply and return temperature are equal; no flow is calculated").arg(GetDataName()));
            // One warning per call is enough; otherwise each further step would repeat it.
            warned = true;
        }
        const double Q = m / rho;
        // Velocity is volume flow over the pipe's cross-section. The 5.97 kg/s at a density of
        // 983.13 are about 0.00608 m3/s, which in a pipe of 100 mm makes about 0.77 m/s.
        const double v = D > 0 ? Q / (std::numbers::pi * (D / 2000) * (D / 2000)) : 0;
        const double Re = D > 0 ? rho * std::fabs(v) * (D / 1000) / mu : 0;
        const double f = TransFrictionFactor(eps, Re);
        // Darcy-Weisbach pressure loss in Pa per metre. With a friction factor of 0.03, the 0.77
        // m/s in the 100 mm pipe cost roughly 88 Pa/m.
        const double g = D > 0 ? f / (D / 1000) * rho * v * v / 2 : 0;
        const double dp = g * L * 2;
        // Pa times m3/s gives watts, hence the division by 1000 before the conversion from kW.
        const double W = dp * Q;
        TVGradient.InsertTimeValue(t, TransConvert(g, "pascalPerMeter", gradUnit));
        TVDifference.InsertTimeValue(t, TransConvert(dp, "pascal", pressUnit));
        TVWorkOfPumps.InsertTimeValue(t, TransConvert(W / 1000, "kW", elecPower));
        // Always stored in m3/h; unlike the other results it follows no unit setting.
        TVVolumeFlowRate.InsertTimeValue(t, Q * 3600);
        TVFlowVelocity.InsertTimeValue(t, TransConvert(v, "m/s", velUnit));
        // Each time is computed from the start instead of from the previous step, so rounding
        // errors don't build up over a long period. The step has to be positive for the loop to
        // end.
        t = MillisecondsToDateTime(startMs + i * int64_t(step) * 60000);
    }
}

// Appends the moments at which the line's behaviour may change: the start, the operating dates
// inside the interval, changes of weather series it uses, and its non-available periods. Dates of
// 0 are unset and skipped.
void TTransmissionData::ChangeTimes(TDateTime StartTime, TDateTime EndTime, TDateTimeAr& CT) const
{
    TTimeValue points;
    points.InsertTimeValue(StartTime, 0);
    for (TDateTime d : {FOperationalFrom, FOperationalTo})
        if (d > 0 && d >= StartTime && d < EndTime) points.InsertTimeValue(d, 0);
    for (double t : points.Times()) CT.push_back(t);
    if (TExtCondCalc* ext = GetExtCondCalc())
        for (int32_t w = 0; w < ext->GetWeatherCount(); ++w)
            if (SymbolUsed(ext->GetWeatherSymbol(w))) ext->WeatherChangeTimes(w, StartTime, EndTime, CT);
    FNonAvailTimes->ChangeTimes(StartTime, EndTime, CT);
    // Has to come last, since the sources above can each deliver the same moment.
    RemoveDuplicateTimes(CT);
}

// --- validation ------------------------------------------------------------------------------------------------

namespace {
// A value entered as a number (or a formula that is a number) below 0.
bool NegativeNumber(bool UseFormula, const QString& Formula, float Value)
{
    // Only a formula that is a plain number can be judged here: " -5 " is caught, while a formula
    // with symbols passes because its sign is known only on evaluation.
    if (!UseFormula) return Value < 0;
    double number = 0;
    return TryStrToFloat(Formula.trimmed(), number) && number < 0;
}
}  // namespace

// Reports the first problem found and stops there, so the order of the checks decides which
// message appears. Problems of the base class come before those of the line.
TStatus TTransmissionData::GetStatus()
{
    const TStatus base = TKVBaseData::GetStatus();
    if (base != stOk) return base;
    TSitesDataCalc* sites = GetSitesDataCalc();
    TTransmissionCalc* calc = GetTransmissionCalc();
    const TProjectID* pid = TransProjectID();
    const bool hydraulic = pid && pid->IncludeTransmissionConstraints() && FTransType == ttHydraulic;
    const char* msg = nullptr;
    // A missing sites object is reported like an unselected site A, which also keeps the following
    // checks from using a null pointer. Without a transmission calculation the check for an
    // existing connection is skipped.
    if (!sites || sites->UIDToSiteNdx(FSiteA) == -1)
        msg = "SiteA not selected";
    else if (sites->UIDToSiteNdx(FSiteB) == -1)
        msg = "SiteB not selected";
    else if (FSiteA == FSiteB)
        msg = "Same site selected in both ends of a transmission line";
    else if (calc && calc->IsDataOfTypeBetweenSites(FuelId(), FSiteA, FSiteB, this) && UniqueID() != 1)
        msg = "Sites are already connected with this resource";
    else if (!FormularWithLossOK(QString()))
        msg = "Error in loss formula";
    else if (!CapacityFormularOK(QString()))
        msg = "Error in capacity formula";
    // A negative capacity carries nothing while the line still loses; a negative loss
    // would make energy.
    else if (NegativeNumber(FUseCapacityEx, FCapacityEx, FCapacity))
        msg = "Capacity must be greater than or equal to 0";
    else if (NegativeNumber(FUseLossEx, FLossEx, FLoss))
        msg = "Loss must be greater than or equal to 0";
    else if (hydraulic && FLengthOfTransmission < 0)
        msg = "Length of transmission must be greater than or equal to 0";
    else if (hydraulic && FInternalDiameter <= 0)
        msg = "Internal Diameter must be greater than 0";
    else if (hydraulic && FSpecificHeatloss < 0)
        msg = "Specific Heatloss must be greater than or equal to 0";
    else if (hydraulic && FPipeRoughness < 0)
        msg = "Pipe Roughness must be greater than or equal to 0";
    else if (hydraulic && FMaxVelocity < 0)
        msg = "Max Velocity must be greater than or equal to 0";
    else if (hydraulic && FMaxPressureGradient < 0)
        msg = "Max Pressure Gradient must be greater than or equal to 0";
    // The message stays null as long as no check has failed, and exactly one entry reaches the
    // error list otherwise.
    if (!msg) return stOk;
    ErrorlistAdd(GetDataName(), TransText(msg));
    return stError;
}

// --- water and friction --------------------------------------------------------------------------------------

namespace {
// Properties of water every 10 degrees from 0 to 100 Celsius: heat capacity in kJ/(kg*K) and
// density in kg/m3. Entries belong together by index, so the three arrays must keep the same
// length and order.
constexpr double kTransWaterT[11] = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
constexpr double kTransWaterCp[11] = {4.217, 4.192, 4.182, 4.178, 4.179, 4.181, 4.185, 4.19, 4.196, 4.205, 4.216};
constexpr double kTransWaterRho[11] = {999.82, 999.77, 998.29, 995.71, 992.25, 988.02,
                                       983.13, 977.63, 971.6,  965.06, 958.05};
}  // namespace

// Column 0 is the temperature and 1 the heat capacity; any other number gives the density. Each
// pointer leads to 11 values.
const double* TransWaterTable(int32_t Column)
{
    return Column == 0 ? kTransWaterT : Column == 1 ? kTransWaterCp : kTransWaterRho;
}

// Interpolates between neighbouring table entries: at 65 degrees, halfway between 4.185 and 4.19,
// the result is 4.1875.
double TransWaterCp(double aTemp)
{
    return InterpolateLinear(aTemp, kTransWaterT, kTransWaterCp);
}

// Same method on the density column; 65 degrees give 980.38 kg/m3.
double TransWaterDensity(double aTemp)
{
    return InterpolateLinear(aTemp, kTransWaterT, kTransWaterRho);
}

double TransFrictionFactor(double eps, double Re)
{
    // Written as a negation so that a NaN is turned away together with zero and negative values; a
    // line without flow thus has no friction.
    if (!(Re > 0)) return 0;
    const double A = -2 * std::log10(eps / 3.7 + 12 / Re);
    const double B = -2 * std::log10(eps / 3.7 + 2.51 * A / Re);
    const double C = -2 * std::log10(eps / 3.7 + 2.51 * B / Re);
    const double denom = C - 2 * B + A;
    // A converged iteration (denominator 0) is the plain Colebrook value.
    const double x = denom != 0 ? A - (B - A) * (B - A) / denom : A;
    const double f = 1 / (x * x);
    // Extreme input may still end in infinity or NaN, which would spread into all pressure
    // results; 0 is returned instead.
    return std::isfinite(f) ? f : 0;
}

}  // namespace kx
