// The economy's formula functions: the key figures, calendar, weather and index
// functions, the quantities of fuels, demands, storages, transmissions and units, the
// emission factors, the functions of the environment methods and the registration of
// all of them (methods of TEconomyDataCalc). The market, peak, capacity, private-wire
// and premium functions are in EcoMarketFunctions.cpp. Every function answers by the
// kind of evaluation set on its formula object and 0 in the kinds it does not name.
#include "document/ConversionUnits.h"
#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "economy/EcoFunctionSupport.h"
#include "economy/EcoInvestData.h"
#include "economy/EcoStepLookups.h"
#include "economy/EnvironmentMethods.h"
#include "formula/ArtFormula.h"
#include "sites/EnergyCarrierIds.h"
#include "platform/rtl/RtlMath.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/PowerCurveData.h"

#include <QtCore/QSet>

#include <array>
#include <atomic>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <span>
#include <unordered_map>

namespace kx {
namespace ecofn {

// --- shared helpers ----------------------------------------------------------------------------------------

uint32_t IdArg(double Value)
{
    const int64_t r = RoundSaturating<int64_t>(Value);
    return r > 0 && r <= int64_t(std::numeric_limits<uint32_t>::max()) ? uint32_t(r) : 0;
}

bool SameStepTime(TDateTime A, TDateTime B) { return std::fabs(A - B) < 0.5 / 86400.0; }

bool IsSolverKind(TEcoCalcType Kind) { return Kind >= ectSolver && Kind <= ectSolverLoadChange; }

namespace {
TProjectID* FnProjectID()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid ? pid->GetData() : nullptr;
}
}  // namespace

int32_t StepsPerHour() { return EcoTimestepsPerHour(); }

double StepHours() { return double(EcoCalcPeriodLengthMinutes()) / 60.0; }

bool InvestOrBudgetModule()
{
    const TProjectID* p = FnProjectID();
    return p && (p->InvestModuleSelected() || p->BudgetModuleSelected());
}

bool UseMilpSolver()
{
    const TProjectID* p = FnProjectID();
    return p && p->UseMilpSolver();
}

QString ElectricityPowerUnit()
{
    const TSettings* s = Settings();
    return s ? s->puElectricityStr : QStringLiteral("kW");
}

QString ElectricityEnergyUnit()
{
    const TSettings* s = Settings();
    return s ? s->euElectricityStr : QStringLiteral("kWh");
}

TConvType ConvTypeOf(const QString& Key)
{
    InitKXConvUnits();
    return KXConvType(Key);
}

double ConvertUnits(double Value, const QString& From, const QString& To)
{
    if (From == To) return Value;
    const TConvType from = ConvTypeOf(From);
    const TConvType to = ConvTypeOf(To);
    try {
        if (from != CIllegalConvType && to != CIllegalConvType) return Convert(Value, from, to);
    } catch (const EConversionError&) {
    }
    // Reported once per pair: the functions run at every step.
    static std::mutex lock;
    static QSet<QString> reported;
    const QString text = QStringLiteral("Conversion error: ") + From + QLatin1Char(' ') + To;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (reported.contains(text)) return Value;
        reported.insert(text);
    }
    EcoCalculationMessage(text);
    return Value;
}

QString ReportPowerUnitOf(const TEnv& E, uint32_t Fuel)
{
    return E.Src.Fuels ? PowerUnitOfEnergyUnit(E.Src.Fuels->ReportEnergyUnit(Fuel)) : QString();
}

int32_t UnitNdx(const TEnv& E, uint32_t Unit) { return Unit && E.Src.Units ? E.Src.Units->UIDToNdx(Unit) : -1; }

int32_t MarketNdx(const TEnv& E, uint32_t Market)
{
    return Market && E.Src.Markets ? E.Src.Markets->UidToIndex(Market) : -1;
}

double FacPowerToEnergy(const TEnv& E, uint32_t Fuel)
{
    return E.Src.Fuels && E.Src.Fuels->Item(Fuel) ? E.Src.Fuels->FacPowerToEnergy(Fuel) : 0.0;
}

double NominalCapacityOf(const TEnv& E, int32_t UnitNdx, uint32_t Fuel, bool Output)
{
    double value = 0;
    QString unit;
    if (UnitNdx < 0 || !E.Src.Units || !E.Src.Units->NominalCapacity(UnitNdx, Fuel, Output, value, unit)) return 0;
    return ConvertUnits(value, unit, ReportPowerUnitOf(E, Fuel));
}

namespace {
std::atomic<uint64_t>& PeakCacheGeneration()
{
    static std::atomic<uint64_t> generation{0};
    return generation;
}
}  // namespace

void InvalidatePeakCaches() { PeakCacheGeneration().fetch_add(1, std::memory_order_relaxed); }

bool PeakSearch(const TTimeValue& S, int32_t Mndx, double& Peak, TDateTime& PeakTime)
{
    if (S.Count() == 0) return false;
    // The searches are asked at every step of a month: the last answer is kept per
    // thread for the series as it stands.
    struct TPeakCache {
        const TTimeValue* Series = nullptr;
        uint64_t Generation = ~uint64_t(0);
        int32_t Mndx = 0;
        int32_t Count = -1;
        TDateTime LastTime = 0;
        bool Found = false;
        double Peak = 0;
        TDateTime PeakTime = 0;
    };
    thread_local TPeakCache cache;
    const TDateTime lastTime = S.At(S.Count() - 1).Time;
    const uint64_t generation = PeakCacheGeneration().load(std::memory_order_relaxed);
    if (cache.Series == &S && cache.Generation == generation && cache.Mndx == Mndx && cache.Count == S.Count() &&
        cache.LastTime == lastTime) {
        Peak = cache.Peak;
        PeakTime = cache.PeakTime;
        return cache.Found;
    }
    const int32_t step = EcoCalcPeriodLengthMinutes();
    const TDateTime calcEnd = EcoCalcEndTime();
    TTimeValue& series = const_cast<TTimeValue&>(S);  // the statistics do not change the points
    TDateTime begin = S.At(0).Time;
    TDateTime end = 0;
    if (Mndx < 0) {
        Peak = series.MaxValue(0, 0);
        end = IncMinute(std::min(lastTime, calcEnd), -step);
    } else {
        begin = EcoMonthNdxToTime(Mndx);
        end = IncMinute(std::min(IncMonth(begin, 1), calcEnd), -step);
        Peak = series.MaxValuePer(begin, end);
    }
    // Back from the end, one step at a time, to the last step that reaches the peak;
    // the search ends at the span's begin.
    bool found = false;
    const double tolerance = 1e-12 * std::max(1.0, std::fabs(Peak));
    for (TDateTime t = end; t >= begin - 0.5 / 86400.0; t = IncMinute(t, -step))
        if (std::fabs(S.Value(t) - Peak) <= tolerance) {
            PeakTime = t;
            found = true;
            break;
        }
    cache = TPeakCache{&S, generation, Mndx, S.Count(), lastTime, found, Peak, PeakTime};
    return found;
}

double PeakAtEvalTime(const TTimeValue* S, const TKXArtExpression& X)
{
    double peak = 0;
    TDateTime at = 0;
    if (!S || !PeakSearch(*S, X.Mndx(), peak, at)) return 0;
    return SameStepTime(at, X.EvalTime()) ? peak * StepsPerHour() : 0.0;
}

double MonthMeanOf(const TEnv& E, const TKXArtExpression& X, uint32_t Weather)
{
    const TExtCondWeather* w = E.ExtCond ? E.ExtCond->GetWeatherUID(Weather) : nullptr;
    if (!w || X.Mndx() < 0) return 0;
    return w->MTSMean().GetItem(X.Mndx());
}

namespace {

// --- key figures ----------------------------------------------------------------------------------------

double KeyFigure(const TEnv& E, const TKXArtExpression& X, double TRepAnnualRec::*Field, bool ModuleBound)
{
    if (X.ecoCalcType() != ectKeyFigures || (ModuleBound && !InvestOrBudgetModule())) return 0;
    const TRepAnnual& rows = E.Eco->RepAnnual();
    const int64_t row = int64_t(X.Yndx()) + 1;
    return row >= 0 && row < int64_t(rows.size()) ? rows[size_t(row)].*Field : 0.0;
}

double TransferredResult(const TEnv& E, const TKXArtExpression& X)
{
    if (X.ecoCalcType() != ectKeyFigures || !InvestOrBudgetModule()) return 0;
    const TRepAnnual& rows = E.Eco->RepAnnual();
    // The results after tax of the report years before year Yndx: rows 1 .. Yndx (row 0
    // is the opening, row Yndx + 1 the year itself).
    double sum = 0;
    for (int32_t r = 1; r <= X.Yndx() && size_t(r) < rows.size(); ++r)
        sum += rows[size_t(r)].IncomeStatementBT - rows[size_t(r)].TaxAnnual;
    return sum;
}

// --- calendar, weather and index ------------------------------------------------------------------------

double IfMonth(const TKXArtExpression& X, double Month)
{
    if (X.ecoCalcType() == ectKeyFigures || X.Mndx() == -99999) return 0;
    return MonthOf(EcoMonthNdxToTime(X.Mndx())) == int32_t(std::lround(Month)) ? 1.0 : 0.0;
}

// The cached means of the month before the calculation are shared by all periods.
std::mutex& MonthOffsetLock()
{
    static std::mutex m;
    return m;
}

double MonthMeanOffset(const TEnv& E, const TKXArtExpression& X, uint32_t Weather, double Offset)
{
    if (X.ecoCalcType() == ectKeyFigures) return 0;
    TExtCondWeather* w = E.ExtCond ? E.ExtCond->GetWeatherUID(Weather) : nullptr;
    if (!w) return 0;
    const int32_t n = int32_t(std::lround(Offset));
    const int64_t target = int64_t(X.Mndx()) + n;
    const TDoubleAr& means = w->MTSMean();
    if (target >= 0 && target < means.Count()) return means.GetItem(int32_t(target));
    if (target >= means.Count()) return means.GetItem(means.Count() - 1);
    const TDateTime start = EcoCalcStartTime();
    std::lock_guard<std::mutex> guard(MonthOffsetLock());
    if (X.EvalTime() > start) return w->MonthMinIfOffsetMinus1;
    const TDateTime from = IncMonth(start, n);
    const TDateTime to = IncMonth(start, n + 1);
    // The mean over the month before the calculation, on a copy of the series that the
    // weather's preceding data complete (the shared series is not changed).
    TTimeValue span(w->CalcWeatherData());
    TDateTime first = 0;
    double v = 0;
    if (span.First(first, v) && from < first)
        if (const auto& fill = EconomyServices().PrecedentWeatherData) fill(*w, from, to, span);
    w->MonthMinIfOffsetMinus1 = span.MeanValue(from, to);
    return w->MonthMinIfOffsetMinus1;
}

double IndexFn(const TEnv& E, const TKXArtExpression& X, uint32_t Index)
{
    const int32_t ndx = E.ExtCond ? E.ExtCond->UIDToNdxIndex(Index) : -1;
    const TIndexData* i = ndx >= 0 ? E.ExtCond->GetIndexData(ndx) : nullptr;
    return i ? i->CalcIndexvalues().Value(EcoMonthNdxToTime(X.Mndx())) : 0.0;
}

// --- fuels, demands, storages, transmissions, rejection -----------------------------------------------------

double CalorificValue(const TEnv& E, uint32_t Fuel)
{
    return E.Src.Fuels && E.Src.Fuels->Item(Fuel) ? E.Src.Fuels->CalorificValue(Fuel) : 0.0;
}

double UnitOfDemand(const TEnv& E, uint32_t Demand)
{
    uint32_t fuel = 0;
    QString unit;
    if (!E.Src.Demands || !E.Src.Fuels || !E.Src.Demands->Demand(Demand, fuel, unit)) return 0;
    return E.Src.Fuels->EnergyUnitScaleFactor(fuel, unit);
}

double DemandFn(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C)
{
    const int32_t n = VarCount(C);
    if (n < 1 || !E.Src.Demands) return 0;
    const TEcoCalcType kind = X.ecoCalcType();
    if (kind == ectTest) return 1;
    const uint32_t x = IdArg(VarArg(C, n - 1));  // only the last argument counts
    uint32_t fuel = 0;
    QString unit;
    std::vector<uint32_t> demands;
    if (E.Src.Demands->Demand(x, fuel, unit)) {
        demands.push_back(x);
    } else {
        if (!E.Src.Fuels || !E.Src.Fuels->Item(x)) return 0;
        fuel = x;
        demands = E.Src.Demands->DemandsOfFuel(fuel);
    }
    const QString powerUnit = E.Src.Fuels ? PowerUnitOfEnergyUnit(E.Src.Fuels->EnergyUnit(fuel)) : QString();
    double sum = 0;
    switch (kind) {
    case ectEconomy: {
        const double f = FacPowerToEnergy(E, fuel);
        for (uint32_t d : demands) sum += At(E.Src.Demands->CalcDemandSeries(d, X.Yndx()), X.EvalTime()) * f;
        return sum;
    }
    case ectKeyFigures:
    case ectEnvirMethodsAnnual:
        for (uint32_t d : demands) sum += E.Src.Demands->ADemand(d, X.Yndx());
        return kind == ectKeyFigures ? sum : ConvertUnits(sum, powerUnit, QStringLiteral("kW"));
    case ectEnvirMethodsMonthly:
        for (uint32_t d : demands) sum += E.Src.Demands->MDemand(d, X.Mndx());
        return ConvertUnits(sum, powerUnit, QStringLiteral("kW"));
    case ectUnitConvert:
        if (E.Src.Fuels) X.SetConvertUnit(ConvTypeOf(E.Src.Fuels->EnergyUnit(fuel)));
        return 0;
    default: return 0;
    }
}

double StorageFlow(const TEnv& E, TKXArtExpression& X, uint32_t Storage, bool Input)
{
    uint32_t fuel = 0;
    bool fuelStorage = false;
    if (!E.Src.Storages || !E.Src.Storages->Storage(Storage, fuel, fuelStorage)) return 0;
    switch (X.ecoCalcType()) {
    case ectEconomy: return At(E.Src.Storages->FlowSeries(Storage, X.Yndx(), Input), X.EvalTime());
    case ectEnvirMethodsMonthly: {
        const double v = At(E.Src.Storages->FlowSeries(Storage, X.Yndx(), Input), X.EvalTime());
        return E.Src.Fuels ? ConvertUnits(v, E.Src.Fuels->EnergyUnit(fuel), QStringLiteral("kWh")) : v;
    }
    case ectUnitConvert: X.SetConvertUnit(ConvTypeOf(ReportPowerUnitOf(E, fuel))); return 0;
    case ectSolver:
        return Storage == X.ProdUnitID() && (Input ? X.IOType() == ioIsInput : X.IOType() == ioIsOutput) ? 1.0 : 0.0;
    default: return 0;
    }
}

double TransmissionFn(const TEnv& E, TKXArtExpression& X, uint32_t Fuel, uint32_t A, uint32_t B)
{
    if (!E.Src.Transmissions) return 0;
    const int32_t n = E.Src.Transmissions->Count();
    for (int32_t i = 0; i < n; ++i) {
        const TEcoTransmissionFacts t = E.Src.Transmissions->Facts(i);
        if (t.Fuel != Fuel) continue;
        const bool ab = t.SiteA == A && t.SiteB == B && t.CanAToB;
        const bool ba = t.SiteB == A && t.SiteA == B && t.CanBToA;
        if (!ab && !ba) continue;
        switch (X.ecoCalcType()) {
        case ectEconomy: return At(E.Src.Transmissions->Transmitted(i, ab, X.Yndx()), X.EvalTime());
        case ectSolverTransmissionCost:
            return t.ID == X.TransID() && (ab ? t.SiteA : t.SiteB) == X.StartSiteID() ? 1.0 : 0.0;
        default: return 0;
        }
    }
    return 0;
}

double WorkOfPumps(const TEnv& E, const TKXArtExpression& X, uint32_t Transmission)
{
    if (!E.Src.Transmissions || X.ecoCalcType() != ectEconomy) return 0;
    for (int32_t i = 0; i < E.Src.Transmissions->Count(); ++i) {
        const TEcoTransmissionFacts t = E.Src.Transmissions->Facts(i);
        if (t.ID == Transmission)
            return t.Hydraulic ? At(E.Src.Transmissions->WorkOfPumps(i, X.Yndx()), X.EvalTime()) : 0.0;
    }
    return 0;
}

double Rejection(const TEnv& E, const TKXArtExpression& X, uint32_t Fuel, uint32_t Site)
{
    const TEcoCalcType kind = X.ecoCalcType();
    if (kind == ectSolverRejectionCosts) return Fuel == X.FuelID() ? 1.0 : 0.0;
    if ((kind != ectEconomy && kind != ectKeyFigures) || !E.Src.Units) return 0;
    const int32_t sites = E.Src.Sites ? E.Src.Sites->SiteCount() : 0;
    const int32_t one = E.Src.Sites && Site ? E.Src.Sites->UIDToSiteNdx(Site) : -1;
    double sum = 0;
    for (int32_t s = 0; s < sites; ++s) {
        if (one >= 0 && s != one) continue;
        sum += kind == ectEconomy ? At(E.Src.Units->BlowOffSeries(Fuel, X.Yndx(), s), X.EvalTime())
                                  : E.Src.Units->ABlowOff(Fuel, X.Yndx(), s);
    }
    return sum;
}

// --- units ------------------------------------------------------------------------------------------------

// The priced unit's flow of a carrier at the load point the evaluation prices (the
// formula object's data object), per unit of the point's main product: heat and process
// heat, or cooling. A net production cost compares units of any size by what a unit of
// heat (cooling) costs them; a point without that product gives the flow per hour.
double NPCPointFlow(const TEnv& E, const TKXArtExpression& X, uint32_t Fuel, bool Output, bool Cooling)
{
    double flow = 0;
    if (!E.Src.Units->PointFlow(X.DataObj(), Fuel, Output, flow)) return 0;
    flow *= FacPowerToEnergy(E, Fuel);
    double product = 0;
    static constexpr uint32_t heat[] = {kHeatFuelID, kProcHeatFuelID}, cooling[] = {kCoolingFuelID};
    for (const uint32_t main : Cooling ? std::span<const uint32_t>(cooling) : std::span<const uint32_t>(heat)) {
        double v = 0;
        if (E.Src.Fuels->Item(main) && E.Src.Units->PointFlow(X.DataObj(), main, true, v))
            product += v * FacPowerToEnergy(E, main);
    }
    return product > 0 ? flow / product : flow;
}

// --- "Output" and "Input" bound for a step look-up scope ---------------------------------------------------
//
// The payments evaluate their unit flows for every unit at every step of a period. Within
// a step look-up scope (economy/EcoStepLookups.h) what a call's arguments name stays as it
// is: the units' indices, the carrier, its factor, the units' series of the year (the
// collation) or the load point's elements (the priorities). The first call of a scope
// finds them as the unbound path does and keeps them; the next calls with the same
// arguments read only the values. The arithmetic is the unbound path's, in its order.
// A call with a failed conversion or a missing series is not kept (it is found, and
// reported, anew).

struct TBoundElement {
    const TPowerCurveElement* Element = nullptr;  // none: the flow is 0
    double Factor = 0, ToEnergy = 0;
    double Flow() const { return Element ? Element->Value() * Factor : 0.0; }
};

// What a call's answer depends on besides the scope's data.
struct TUnitFlowKey {
    static constexpr int32_t kMaxArgs = 8;
    uint64_t Epoch = 0, Generation = 0;
    const TEnv* Env = nullptr;
    const TPersistent* Point = nullptr;
    int32_t Year = 0, PricedUnit = -1, Count = 0;
    TEcoCalcType Kind = ectNone;
    bool Output = false;
    double Args[kMaxArgs];  // the first Count are set

    bool operator==(const TUnitFlowKey& K) const
    {
        if (Epoch != K.Epoch || Env != K.Env || Point != K.Point || Year != K.Year || PricedUnit != K.PricedUnit ||
            Count != K.Count || Kind != K.Kind || Output != K.Output || Generation != K.Generation)
            return false;
        for (int32_t k = 0; k < Count; ++k)
            if (!(Args[k] == K.Args[k])) return false;
        return true;
    }
};

struct TUnitFlowBinding {
    static constexpr int32_t kMaxArgs = TUnitFlowKey::kMaxArgs;
    TUnitFlowKey Key;
    // The collation: each named unit's series (in argument order) and the carrier's factor.
    int32_t Terms = 0;
    std::array<const TTimeValue*, kMaxArgs> Series{};
    double ToEnergy = 0;
    // The priorities: how often the priced unit is named, and its point's elements.
    bool IsPoint = false;
    TBoundElement Flow;
    int32_t Mains = 0;
    std::array<TBoundElement, 2> Main{};
};

struct TUnitFlowBindings {
    std::array<TUnitFlowBinding, 16> Items;
    // The binding each of "Input" and "Output" used last (a payment's amounts alternate).
    size_t Last[2] = {0, 0}, Next = 0;
};

TUnitFlowBindings& ThreadUnitFlowBindings()
{
    thread_local TUnitFlowBindings bindings;
    return bindings;
}

// NPCPointFlow on a unit source that shows its elements, keeping what it read in B.
double NPCPointFlowBinding(const TEnv& E, const TKXArtExpression& X, uint32_t Fuel, bool Output, bool Cooling,
                           TUnitFlowBinding& B, bool& Keep)
{
    B.IsPoint = false;
    B.Mains = 0;
    TBoundElement& f = B.Flow;
    if (!E.Src.Units->PointFlowElement(X.DataObj(), Fuel, Output, f.Element, f.Factor)) return 0;
    B.IsPoint = true;
    double flow = f.Flow();
    Keep = Keep && (!f.Element || f.Factor != 0);
    f.ToEnergy = FacPowerToEnergy(E, Fuel);
    Keep = Keep && f.ToEnergy != 0;
    flow *= f.ToEnergy;
    double product = 0;
    static constexpr uint32_t heat[] = {kHeatFuelID, kProcHeatFuelID}, cooling[] = {kCoolingFuelID};
    for (const uint32_t main : Cooling ? std::span<const uint32_t>(cooling) : std::span<const uint32_t>(heat)) {
        TBoundElement m;
        if (E.Src.Fuels->Item(main) && E.Src.Units->PointFlowElement(X.DataObj(), main, true, m.Element, m.Factor)) {
            const double v = m.Flow();
            Keep = Keep && (!m.Element || m.Factor != 0);
            m.ToEnergy = FacPowerToEnergy(E, main);
            Keep = Keep && m.ToEnergy != 0;
            product += v * m.ToEnergy;
            B.Main[size_t(B.Mains++)] = m;
        }
    }
    return product > 0 ? flow / product : flow;
}

double BoundNPCPointFlow(const TUnitFlowBinding& B)
{
    if (!B.IsPoint) return 0;
    double flow = B.Flow.Flow();
    flow *= B.Flow.ToEnergy;
    double product = 0;
    for (int32_t k = 0; k < B.Mains; ++k) {
        const TBoundElement& m = B.Main[size_t(k)];
        const double v = m.Flow();
        product += v * m.ToEnergy;
    }
    return product > 0 ? flow / product : flow;
}

// Walks: one per series, for a caller that reads the bound series at rising times (the
// same values as the look-ups).
double BoundUnitFlow(const TUnitFlowBinding& B, const TKXArtExpression& X, TTimeValue::TValueWalk* Walks = nullptr)
{
    double sum = 0;
    if (B.Key.Kind == ectEconomy && Walks) {
        const TDateTime t = X.EvalTime();
        for (int32_t k = 0; k < B.Terms; ++k) sum += Walks[k].Value(*B.Series[size_t(k)], t) * B.ToEnergy;
    } else if (B.Key.Kind == ectEconomy) {
        if (B.Terms == 1) return sum + B.Series[0]->Value(X.EvalTime()) * B.ToEnergy;
        // The units' series at one time: the look-up's second made once.
        TTimeValue::TLookUp at(X.EvalTime());
        for (int32_t k = 0; k < B.Terms; ++k) sum += B.Series[size_t(k)]->Value(at) * B.ToEnergy;
    } else {
        for (int32_t k = 0; k < B.Terms; ++k) sum += BoundNPCPointFlow(B);
    }
    return sum;
}

// A call's arguments as "Output" and "Input" read them: from the value stack (the
// general body; a text converts where it is read) or the plain numbers of a run on
// numbers (the body on numbers alone).
class TFlowArgs {
public:
    explicit TFlowArgs(TFormulaCalc& C) : FC(&C) {}
    TFlowArgs(const double* Values, int32_t Count) : FValues(Values), FCount(Count) {}
    int32_t Count() const { return FC ? VarCount(*FC) : FCount; }
    double At(int32_t K) const { return FC ? VarArg(*FC, K) : FValues[K]; }
    // Argument K of N as a number as it stands; false for a text.
    bool Number(int32_t N, int32_t K, double& Value) const
    {
        if (!FC) {
            Value = FValues[K];
            return true;
        }
        const TCalcItem& arg = *FC->Item(N - K);
        if (arg.typ != fdtnumber) return false;
        Value = arg.data;
        return true;
    }

private:
    TFormulaCalc* FC = nullptr;
    const double* FValues = nullptr;
    int32_t FCount = 0;
};

// Whether K is the key ScopedUnitFlow builds for the call, read in place (the binding a
// call used last usually is its binding).
bool KeyOfCall(const TUnitFlowKey& K, uint64_t Epoch, const TEnv& E, const TKXArtExpression& X, const TFlowArgs& C,
               bool Output, TEcoCalcType Kind, bool Npc, int32_t N)
{
    if (K.Epoch != Epoch || K.Env != &E || K.Kind != Kind || K.Output != Output || K.Count != N) return false;
    if (Npc ? K.Year != 0 || K.PricedUnit != X.NPCProdUnitNdx() || K.Point != X.DataObj()
            : K.Year != X.Yndx() || K.PricedUnit != -1 || K.Point != nullptr)
        return false;
    for (int32_t k = 0; k < N; ++k) {
        double v = 0;
        if (!C.Number(N, k, v) || !(v == K.Args[k])) return false;
    }
    static const std::atomic<uint64_t>& generation = ConversionRegistryGenerationCounter();
    return K.Generation == generation.load(std::memory_order_acquire);
}

// The key ScopedUnitFlow keeps the call's binding under (C's N arguments); false where
// an argument is a text (it converts, or fails, where the unbound path reads it).
bool KeyFor(uint64_t Epoch, const TEnv& E, const TKXArtExpression& X, const TFlowArgs& C, bool Output,
            TEcoCalcType Kind, bool Npc, int32_t N, TUnitFlowKey& Key)
{
    Key.Epoch = Epoch;
    Key.Generation = ConversionRegistryGeneration();
    Key.Env = &E;
    Key.Kind = Kind;
    Key.Output = Output;
    Key.Year = Npc ? 0 : X.Yndx();
    Key.PricedUnit = Npc ? X.NPCProdUnitNdx() : -1;
    Key.Point = Npc ? X.DataObj() : nullptr;
    Key.Count = N;
    for (int32_t k = 0; k < N; ++k)
        if (!C.Number(N, k, Key.Args[k])) return false;
    return true;
}

// The index of the binding kept under Key (Hint asked first), or Items.size().
size_t KeptBinding(const TUnitFlowBindings& Bound, const TUnitFlowKey& Key, size_t Hint)
{
    if (Bound.Items[Hint].Key == Key) return Hint;
    for (size_t i = 0; i < Bound.Items.size(); ++i)
        if (Bound.Items[i].Key == Key) return i;
    return Bound.Items.size();
}

// The flows of the collation (ectEconomy) and of the priorities (ectNPO, ectNPOCool)
// within a step look-up scope; false where the call is evaluated unbound.
bool ScopedUnitFlow(const TEnv& E, const TKXArtExpression& X, const TFlowArgs& C, bool Output, TEcoCalcType Kind,
                    int32_t N, double& Sum)
{
    const bool npc = Kind == ectNPO || Kind == ectNPOCool;
    if ((Kind != ectEconomy && !npc) || N > TUnitFlowBinding::kMaxArgs) return false;
    if (npc && !E.Src.Units->HasPointFlowElements()) return false;
    const uint64_t epoch = TEcoStepLookupScope::Epoch();
    if (!epoch) return false;
    TUnitFlowBindings& bound = ThreadUnitFlowBindings();
    size_t& last = bound.Last[Output ? 1 : 0];
    if (KeyOfCall(bound.Items[last].Key, epoch, E, X, C, Output, Kind, npc, N)) {
        Sum = BoundUnitFlow(bound.Items[last], X);
        return true;
    }
    TUnitFlowKey key;
    if (!KeyFor(epoch, E, X, C, Output, Kind, npc, N, key)) return false;
    if (const size_t i = KeptBinding(bound, key, last); i < bound.Items.size()) {
        last = i;
        Sum = BoundUnitFlow(bound.Items[i], X);
        return true;
    }

    // The first call of the scope: the unbound path's steps, kept as they go.
    Sum = 0;
    const uint32_t fuel = IdArg(key.Args[N - 1]);
    if (!E.Src.Fuels || !E.Src.Fuels->Item(fuel)) return true;  // 0, not kept: asked anew
    bool keep = true;
    TUnitFlowBinding b;
    b.Key = key;
    for (int32_t k = 0; k + 1 < N; ++k) {
        const int32_t u = UnitNdx(E, IdArg(key.Args[k]));
        if (u < 0) continue;
        if (!npc) {
            const TTimeValue* s = E.Src.Units->PowerSeries(u, fuel, X.Yndx(), Output);
            const double f = FacPowerToEnergy(E, fuel);
            Sum += At(s, X.EvalTime()) * f;
            keep = keep && s && f != 0 && (b.Terms == 0 || f == b.ToEnergy);
            b.ToEnergy = f;
            b.Series[size_t(b.Terms++)] = s;
        } else if (u == X.NPCProdUnitNdx()) {
            Sum += NPCPointFlowBinding(E, X, fuel, Output, Kind == ectNPOCool, b, keep);
            ++b.Terms;
        }
    }
    if (keep) {
        bound.Items[bound.Next] = b;
        last = bound.Next;
        bound.Next = (bound.Next + 1) % bound.Items.size();
    }
    return true;
}

double UnitFlow(const TEnv& E, TKXArtExpression& X, const TFlowArgs& C, bool Output)
{
    const int32_t n = C.Count();
    const TEcoCalcType kind = X.ecoCalcType();
    if (kind == ectTest && !Output) {
        // The formula check of "Input" insists on conversion units.
        for (int32_t k = 0; k + 1 < n; ++k)
            if (UnitNdx(E, IdArg(C.At(k))) < 0)
                throw EEcoFunctionError(QStringLiteral("Invalid floating point operation"));
        return 0;
    }
    if (n < 2 || !E.Src.Units) return 0;
    if (double sum = 0; ScopedUnitFlow(E, X, C, Output, kind, n, sum)) return sum;
    const uint32_t fuel = IdArg(C.At(n - 1));
    if (!E.Src.Fuels || !E.Src.Fuels->Item(fuel)) return 0;
    const bool npc = kind == ectNPO || kind == ectNPOCool;
    if (fuel != X.FuelID() && kind != ectEconomy && kind != ectEnvirMethodsMonthly && kind != ectEnvirMethodsAnnual &&
        !npc)
        return 0;
    double sum = 0;
    for (int32_t k = 0; k + 1 < n; ++k) {
        const int32_t u = UnitNdx(E, IdArg(C.At(k)));
        if (u < 0) continue;
        switch (kind) {
        case ectEconomy:
            sum += At(E.Src.Units->PowerSeries(u, fuel, X.Yndx(), Output), X.EvalTime()) * FacPowerToEnergy(E, fuel);
            break;
        case ectUnitConvert: X.SetConvertUnit(ConvTypeOf(ReportPowerUnitOf(E, fuel))); break;
        case ectNPO:
        case ectNPOCool:
            if (u == X.NPCProdUnitNdx()) sum += NPCPointFlow(E, X, fuel, Output, kind == ectNPOCool);
            break;
        case ectSolver:
            if (u == X.NPCProdUnitNdx() && X.Energytype() == (Output ? tetOut : tetIn) &&
                E.Src.Units->CanUse(u, fuel, Output))
                sum += 1;
            break;
        case ectEnvirMethodsMonthly:
        case ectEnvirMethodsAnnual: {
            const double v = kind == ectEnvirMethodsMonthly
                                 ? E.Src.Units->MFuel(u, fuel, X.Mndx(), TEcoFlowKind::All, Output)
                                 : E.Src.Units->AFuel(u, fuel, X.Yndx(), TEcoFlowKind::All, Output);
            const double scale = E.Src.Fuels->EnergyUnitScaleFactor(fuel, QStringLiteral("kWh"));
            sum += scale != 0 ? v / scale : 0.0;
            break;
        }
        default: break;
        }
    }
    return sum;
}

double FCAnnualMWh(const TEnv& E, const TKXArtExpression& X, uint32_t Unit)
{
    if (X.ecoCalcType() != ectKeyFigures || !E.Src.Units) return 0;
    auto use = [&](int32_t u) { return E.Src.Units->AFuel(u, 0, X.Yndx(), TEcoFlowKind::Energy, false); };
    if (Unit == 0) {
        double sum = 0;
        for (int32_t u = 0; u < E.Src.Units->ProductionUnitCount(); ++u) sum += use(u);
        return sum;
    }
    const int32_t u = UnitNdx(E, Unit);
    return u >= 0 ? use(u) : 0.0;
}

// "Turnons", "Turnoffs", "LoadChange": the event series x steps per hour, so that the
// collation books a step's events once.
double UnitEvent(const TEnv& E, const TKXArtExpression& X, uint32_t Unit, TEcoUnitSeries Series,
                 TEcoUnitAnnual Annual, TEcoCalcType SolverKind, bool HasAnnual)
{
    const TEcoCalcType kind = X.ecoCalcType();
    if (kind == SolverKind) return Unit == X.ProdUnitID() ? 1.0 : 0.0;
    const int32_t u = UnitNdx(E, Unit);
    if (u < 0) return 0;
    if (kind == ectEconomy) return At(E.Src.Units->EventSeries(u, Series, X.Yndx()), X.EvalTime()) * StepsPerHour();
    if (kind == ectKeyFigures && HasAnnual) return E.Src.Units->Annual(u, Annual, X.Yndx());
    return 0;
}

double HoursOfOperation(const TEnv& E, const TKXArtExpression& X, uint32_t Unit)
{
    const int32_t u = UnitNdx(E, Unit);
    if (u < 0) return 0;
    switch (X.ecoCalcType()) {
    case ectEconomy: return At(E.Src.Units->EventSeries(u, TEcoUnitSeries::HoursOfOperation, X.Yndx()), X.EvalTime());
    case ectKeyFigures: return E.Src.Units->Annual(u, TEcoUnitAnnual::OperatingTime, X.Yndx());
    case ectSolverOperHoursCosts: return u == X.NPCProdUnitNdx() ? StepHours() : 0.0;
    default: return 0;
    }
}

double FullLoadHours(const TEnv& E, const TKXArtExpression& X, uint32_t Unit)
{
    const int32_t u = UnitNdx(E, Unit);
    if (u < 0) return 0;
    switch (X.ecoCalcType()) {
    case ectEconomy: return At(E.Src.Units->EventSeries(u, TEcoUnitSeries::FullLoadHours, X.Yndx()), X.EvalTime());
    case ectKeyFigures: return E.Src.Units->Annual(u, TEcoUnitAnnual::FullLoadHours, X.Yndx());
    default: return 0;  // the other kinds have no figure of their own
    }
}

double FullLoadHoursAcc(const TEnv& E, const TKXArtExpression& X, uint32_t Unit, bool AllYears)
{
    const_cast<TEconomyDataCalc*>(E.Eco)->SetExceedMonthFlag(true);
    const int32_t u = UnitNdx(E, Unit);
    if (u < 0) return 0;
    if (X.ecoCalcType() == ectEconomy) {
        double sum = At(E.Src.Units->EventSeries(u, TEcoUnitSeries::FullLoadHoursAcc, X.Yndx()), X.EvalTime());
        if (AllYears)
            for (int32_t y = 0; y < X.Yndx(); ++y)
                if (const TTimeValue* s = E.Src.Units->EventSeries(u, TEcoUnitSeries::FullLoadHoursAcc, y);
                    s && s->Count() > 0)
                    sum += s->At(s->Count() - 1).Value;
        return sum;
    }
    const int32_t m = X.Mndx();
    const int32_t first = AllYears ? 0 : (m / 12) * 12;
    if (m <= first) return 0;  // the first month (of the year, or of the calculation) counts none
    double sum = 0;
    for (int32_t k = first; k <= m; ++k) sum += E.Src.Units->MFullLoadHours(u, k);
    return sum;
}

// --- emission factors -----------------------------------------------------------------------------------

double EmissionFactor(const TEnv& E, const TKXArtExpression& X, uint32_t Id, bool Import)
{
    if (const auto* m = dynamic_cast<const TEnvirMethodsData*>(X.DataObj())) return m->GetPEForCO2Factor(Id, Import);
    const int32_t market = MarketNdx(E, Id);
    return market >= 0 ? At(E.Src.Markets->CO2Series(market, X.Yndx(), Import), X.EvalTime()) : 0.0;
}

double TimeStepsInMonth(const TKXArtExpression& X) { return double(DaysInMonth(X.EvalTime())) * 24.0; }

// --- environment methods ----------------------------------------------------------------------------------

const TEnvirMethodsData* MethodOf(const TKXArtExpression& X, const TEnvirMethodsData* Registered)
{
    if (const auto* m = dynamic_cast<const TEnvirMethodsData*>(X.DataObj())) return m;
    return Registered;
}

// P / C of a unit: the production of the heat carriers (or of the electricity outputs)
// over 0.1 plus the consumption of the fuel inputs, each in kWh.
double Efficiency(const TEnv& E, const TKXArtExpression& X, const TEnvirMethodsData* M, uint32_t Unit, bool Thermal)
{
    const int32_t u = UnitNdx(E, Unit);
    if (!M || u < 0 || !E.Src.Fuels) return 0;
    const TEcoCalcType kind = X.ecoCalcType();
    const bool monthly = kind == ectEnvirMethodsMonthly;
    if (!monthly && kind != ectEnvirMethodsAnnual) return 0;
    auto amount = [&](uint32_t fuel, bool output) {
        const double v = monthly ? E.Src.Units->MFuelFuelUnit(u, fuel, X.Mndx(), output)
                                 : E.Src.Units->AFuelFuelUnit(u, fuel, X.Yndx(), output);
        return v * E.Src.Fuels->EnergyUnitScaleFactor(fuel, QStringLiteral("kWh"));
    };
    double p = 0;
    for (uint32_t f : Thermal ? M->DemandedFuelIDs() : M->ElecOutputIDs(Unit)) p += amount(f, true);
    double c = 0.1;
    for (uint32_t f : M->FuelInputIDs(Unit)) c += amount(f, false);
    return p / c;
}

double PrimaryEnergySaving(const TEnv& E, const TKXArtExpression& X, const TEnvirMethodsData* M, uint32_t Unit)
{
    if (!M) return 0;
    const double thRef = M->RefCHPth() / 100;
    const double elRef = M->RefCHPel() / 100;
    // A reference of 0 adds no share; without any share there is no saving.
    const double shares = (thRef != 0 ? Efficiency(E, X, M, Unit, true) / thRef : 0.0) +
                          (elRef != 0 ? Efficiency(E, X, M, Unit, false) / elRef : 0.0);
    return shares != 0 ? 1 - 1 / shares : 0.0;
}

// A function's name and its upper-case form, made once per thread for each name: every
// payment's formula object of every build registers the same some seventy names.
struct TFnName {
    QString Name, Upper;
};
const TFnName& FnName(const char* Name)
{
    thread_local std::unordered_map<const char*, TFnName> names;
    auto [it, made] = names.try_emplace(Name);
    if (made) {
        it->second.Name = QString::fromUtf8(Name);
        it->second.Upper = UpperCaseAscii(it->second.Name);
    }
    return it->second;
}

// One call through the formula's table per evaluation: the body is bound in the table's
// own function object, not in a second one. The environment is the formula object's
// (KeepAlive), so a body with no state of its own fits in the function object.
template <class TBody>
PTableItem AddFn(TKXArtExpression& Expr, const TEnv* Env, const char* Name, int32_t Args, TBody Body)
{
    const TFnName& n = FnName(Name);
    return Expr.AddUserFunction(n.Name, n.Upper, Args, [Env, Body = std::move(Body)](TFormulaCalc& C) {
        TKXArtExpression* x = TKXArtExpression::Of(C);
        return NumberItem(x ? Body(*Env, *x, C) : 0.0);
    });
}

// The environment of one object's functions, alive as long as the object.
const TEnv* KeptEnv(TKXArtExpression& Expr, TEnv Env)
{
    auto kept = std::make_shared<const TEnv>(std::move(Env));
    const TEnv* e = kept.get();
    Expr.KeepAlive(std::move(kept));
    return e;
}

// "Output" and "Input" on plain numbers, which code on numbers calls without the value
// stack (the payments' amounts, for every unit at every step): the general body's answer.
// The environment is the one the general body keeps.
template <bool Output>
double UnitFlowOnNumbers(void* Env, TArtFormula& Running, const double* Args, int Count)
{
    TKXArtExpression* x = TKXArtExpression::Of(&Running);
    return x ? UnitFlow(*static_cast<const TEnv*>(Env), *x, TFlowArgs(Args, Count), Output) : 0.0;
}

}  // namespace

double NPCPointFlowOf(const TEnv& E, const TKXArtExpression& X, uint32_t Fuel, bool Output, bool Cooling)
{
    return NPCPointFlow(E, X, Fuel, Output, Cooling);
}

bool IsUnitFlowFunction(const FTableItem& Fn)
{
    return Fn.numericCall == &UnitFlowOnNumbers<true> || Fn.numericCall == &UnitFlowOnNumbers<false>;
}

struct TEconomyFlowCall {
    bool Bound = false;
    const FTableItem* Fn = nullptr;
    TUnitFlowBinding Binding;  // its key holds the call's arguments
    // The amount whose compiled call a full check found to be Fn on the key's arguments.
    // An item's steps run one compiled formula: the next checks compare only what can
    // change between steps (the scope, the year, the kind and the conversions).
    mutable const TKXArtExpression* Checked = nullptr;
    // The collation reads the bound series at rising times: each one's point in force is
    // walked on from the last one found (the values Value finds).
    mutable std::array<TTimeValue::TValueWalk, TUnitFlowBinding::kMaxArgs> Walks{};
};

namespace {
const TEnv& EnvOf(const FTableItem& Fn) { return *static_cast<const TEnv*>(Fn.numericCallContext); }
bool IsOutput(const FTableItem& Fn) { return Fn.numericCall == &UnitFlowOnNumbers<true>; }
}  // namespace

}  // namespace ecofn

TEcoAmountFlow::TEcoAmountFlow() = default;
TEcoAmountFlow::~TEcoAmountFlow() = default;

namespace ecofn {

void BindEconomyFlow(TEcoAmountFlow& Flow, const TKXArtExpression& Amount)
{
    if (!Flow.Call) Flow.Call = std::make_unique<TEconomyFlowCall>();
    TEconomyFlowCall& c = *Flow.Call;
    c.Bound = false;
    c.Checked = nullptr;
    c.Walks = {};
    const double* args = nullptr;
    int count = 0;
    const FTableItem* fn = Amount.CallOnConstants(&args, &count);
    if (!fn || !IsUnitFlowFunction(*fn) || Amount.ecoCalcType() != ectEconomy || count < 2 ||
        count > TUnitFlowBinding::kMaxArgs)
        return;
    const uint64_t epoch = TEcoStepLookupScope::Epoch();
    if (!epoch) return;
    // The binding the call's run kept, under the key ScopedUnitFlow made for it.
    TUnitFlowKey key;
    KeyFor(epoch, EnvOf(*fn), Amount, TFlowArgs(args, count), IsOutput(*fn), ectEconomy, false, count, key);
    const TUnitFlowBindings& bound = ThreadUnitFlowBindings();
    if (const size_t i = KeptBinding(bound, key, bound.Last[IsOutput(*fn) ? 1 : 0]); i < bound.Items.size()) {
        c.Binding = bound.Items[i];
        c.Fn = fn;
        c.Bound = true;
    }
}

bool EconomyFlowCurrent(const TEconomyFlowCall& Call, const TKXArtExpression& Amount)
{
    if (!Call.Bound) return false;
    if (Call.Checked == &Amount) {
        const TUnitFlowKey& K = Call.Binding.Key;
        static const std::atomic<uint64_t>& generation = ConversionRegistryGenerationCounter();
        return K.Epoch == TEcoStepLookupScope::Epoch() && K.Year == Amount.Yndx() && K.Kind == Amount.ecoCalcType() &&
               K.Generation == generation.load(std::memory_order_acquire);
    }
    // Still the same call (a formula compiled anew is bound anew), and the key its run
    // would look its binding up under now.
    const double* args = nullptr;
    int count = 0;
    if (Amount.CallOnConstants(&args, &count) != Call.Fn) return false;
    const bool current = KeyOfCall(Call.Binding.Key, TEcoStepLookupScope::Epoch(), EnvOf(*Call.Fn), Amount,
                                   TFlowArgs(args, count), IsOutput(*Call.Fn), Amount.ecoCalcType(), false, count);
    if (current) Call.Checked = &Amount;
    return current;
}

double EconomyFlowAt(const TEconomyFlowCall& Call, const TKXArtExpression& Amount)
{
    return BoundUnitFlow(Call.Binding, Amount, Call.Walks.data());
}

}  // namespace ecofn

void TEconomyDataCalc::SetUpArtKeyFigureFormulas(TKXArtExpression& AExpr2) const
{
    using namespace ecofn;
    // Some sixty functions here and a few from the setups after it.
    AExpr2.ReserveUserFunctions(64);
    const TEnv* env = KeptEnv(AExpr2, TEnv{this, Sources(), ExtCond()});
    auto add = [&](const char* Name, int32_t Args, auto Body) {
        return AddFn(AExpr2, env, Name, Args, std::move(Body));
    };
    auto figure = [&](const char* Name, double TRepAnnualRec::*Field, bool ModuleBound) {
        add(Name, 0, [Field, ModuleBound](const TEnv& E, TKXArtExpression& X, TFormulaCalc&) {
            return KeyFigure(E, X, Field, ModuleBound);
        });
    };
    auto id1 = [](TFormulaCalc& C) { return IdArg(C.ItemN(0)); };

    figure("Revenues", &TRepAnnualRec::Revenues, false);
    figure("OperationExpenditures", &TRepAnnualRec::OperationExpeditures, false);
    figure("Depreciations", &TRepAnnualRec::Depreciations, true);
    figure("FinancialExpenditures", &TRepAnnualRec::FinancialExpenditures, true);
    figure("ExtraOrdinaryIncome", &TRepAnnualRec::ExtraOrdinaryIncome, true);
    figure("Tax", &TRepAnnualRec::TaxAnnual, true);
    figure("Result", &TRepAnnualRec::IncomeStatementBT, false);
    figure("FixedAssets", &TRepAnnualRec::FixedAssets, true);
    figure("CashAccount", &TRepAnnualRec::CashAccount, true);
    add("TransferredResult", 0, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc&) { return TransferredResult(E, X); });
    figure("Reserves", &TRepAnnualRec::Reserves, true);
    figure("ShortTimeLiabilities", &TRepAnnualRec::ShortTimeLiabilities, true);
    figure("LongTermLiabilities", &TRepAnnualRec::LongTermLiabilities, true);
    figure("OwnersCapital", &TRepAnnualRec::OwnersCapital, true);
    add("FCAnnualMWh", 1, [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FCAnnualMWh(E, X, id1(C)); });
    add("QI", -1, FnQI);
    add("CalorificValue", 1, [id1](const TEnv& E, TKXArtExpression&, TFormulaCalc& C) { return CalorificValue(E, id1(C)); });
    add("UnitOfDemand", 1, [id1](const TEnv& E, TKXArtExpression&, TFormulaCalc& C) { return UnitOfDemand(E, id1(C)); });
    add("IfMonth", 1, [](const TEnv&, TKXArtExpression& X, TFormulaCalc& C) { return IfMonth(X, C.ItemN(0)); });
    add("MonthMeanOffset", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return MonthMeanOffset(E, X, IdArg(Arg(C, 2, 0)), Arg(C, 2, 1));
    });
    add("MonthMean", 1, [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return X.ecoCalcType() == ectKeyFigures ? 0.0 : MonthMeanOf(E, X, id1(C));
    });
    add("Index", 1, [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return IndexFn(E, X, id1(C)); });
    add("FlexPr", 5, FnFlexPr);
    add("MarktWert", 4, FnMarktWert);
    add("PrivateWire_Exported", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return FnPrivateWire(E, X, C, TEcoPrivateWire::Exported);
    });
    add("PrivateWire_CoveringOwnDemand", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return FnPrivateWire(E, X, C, TEcoPrivateWire::CoveringOwnDemand);
    });
    add("PrivateWire_Imported", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return FnPrivateWire(E, X, C, TEcoPrivateWire::Imported);
    });
    add("PrivateWire_UsedOwnProduction", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return FnPrivateWire(E, X, C, TEcoPrivateWire::UsedOwnProduction);
    });
    add("DemandPeak", 1, FnDemandPeak);
    add("Turnons", 1, [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return UnitEvent(E, X, id1(C), TEcoUnitSeries::Starts, TEcoUnitAnnual::Starts, ectSolverStartCosts, true);
    });
    add("Turnoffs", 1, [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return UnitEvent(E, X, id1(C), TEcoUnitSeries::Stops, TEcoUnitAnnual::Stops, ectSolverStopCosts, true);
    });
    add("LoadChange", 1, [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return UnitEvent(E, X, id1(C), TEcoUnitSeries::LoadChanges, TEcoUnitAnnual::Starts, ectSolverLoadChange, false);
    });
    add("HoursOfOperation", 1,
        [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return HoursOfOperation(E, X, id1(C)); });
    add("FullLoadHours", 1,
        [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FullLoadHours(E, X, id1(C)); });
    add("FullLoadHoursAcc", 1,
        [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FullLoadHoursAcc(E, X, id1(C), false); });
    add("FullLoadHoursAccAllYears", 1,
        [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FullLoadHoursAcc(E, X, id1(C), true); });
    add("CO2FactorImport", 1,
        [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return EmissionFactor(E, X, id1(C), true); });
    add("CO2FactorExport", 1,
        [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return EmissionFactor(E, X, id1(C), false); });
    add("PEFFactorImport", 1,
        [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return EmissionFactor(E, X, id1(C), true); });
    add("PEFFactorExport", 1,
        [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return EmissionFactor(E, X, id1(C), false); });
    add("WorkOfPumps", 1,
        [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return WorkOfPumps(E, X, id1(C)); });
    add("TimeStepsInMonth", 0, [](const TEnv&, TKXArtExpression& X, TFormulaCalc&) { return TimeStepsInMonth(X); });
    void* const envOnNumbers = const_cast<TEnv*>(env);  // kept alive by the formula object
    TArtFormula::SetNumericCallBody(add("Output", -1,
                                        [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
                                            return UnitFlow(E, X, TFlowArgs(C), true);
                                        }),
                                    &UnitFlowOnNumbers<true>, envOnNumbers);
    TArtFormula::SetNumericCallBody(add("Input", -1,
                                        [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
                                            return UnitFlow(E, X, TFlowArgs(C), false);
                                        }),
                                    &UnitFlowOnNumbers<false>, envOnNumbers);
    add("OutputCap", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FnCapacity(E, X, C, true); });
    add("InputCap", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FnCapacity(E, X, C, false); });
    add("Demand", -1, DemandFn);
    add("InputStorage", 1,
        [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return StorageFlow(E, X, id1(C), true); });
    add("OutputStorage", 1,
        [id1](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return StorageFlow(E, X, id1(C), false); });
    add("Export", -1, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FnExport(E, X, C, true); });
    add("Import", -1, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FnExport(E, X, C, false); });
    add("ExportAcc", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FnExchangeAcc(E, X, C, true); });
    add("ImportAcc", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FnExchangeAcc(E, X, C, false); });
    add("ExportPeak", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FnExchangePeak(E, X, C, true); });
    add("ImportPeak", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) { return FnExchangePeak(E, X, C, false); });
    add("Transmission", 3, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return TransmissionFn(E, X, IdArg(Arg(C, 3, 0)), IdArg(Arg(C, 3, 1)), IdArg(Arg(C, 3, 2)));
    });
    // The period codes of the accumulated and peak functions. The German names are
    // registered upper-cased in full, as formula texts are compared (else "Jährlich"
    // could never be written).
    AExpr2.AddUserConstant(QStringLiteral("Monthly"), QStringLiteral("888"));
    AExpr2.AddUserConstant(UpperCaseUnits(QStringLiteral("Monatlich")), QStringLiteral("888"));
    AExpr2.AddUserConstant(QStringLiteral("Annual"), QStringLiteral("999"));
    AExpr2.AddUserConstant(UpperCaseUnits(QStringLiteral("Jährlich")), QStringLiteral("999"));
    AExpr2.AddUserConstant(QStringLiteral("PlanningPeriod"), QStringLiteral("777"));
    add("Rejection", 2, [](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return Rejection(E, X, IdArg(Arg(C, 2, 0)), IdArg(Arg(C, 2, 1)));
    });
}

void TEconomyDataCalc::SetUPEnvironmentMethodfunctions(TKXArtExpression& AExpr2, TEnvirMethodsData* Method) const
{
    using namespace ecofn;
    const TEnv* env = KeptEnv(AExpr2, TEnv{this, Sources(), ExtCond()});
    const TEnvirMethodsData* registered = Method;
    auto add = [&](const char* Name, int32_t Args, auto Body) { AddFn(AExpr2, env, Name, Args, std::move(Body)); };
    add("CF", 0, [registered](const TEnv&, TKXArtExpression& X, TFormulaCalc&) {
        const TEnvirMethodsData* m = MethodOf(X, registered);
        return m ? m->CalcCarnotFactor() : 0.0;
    });
    add("Etath", 1, [registered](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return Efficiency(E, X, MethodOf(X, registered), IdArg(C.ItemN(0)), true);
    });
    add("Etael", 1, [registered](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return Efficiency(E, X, MethodOf(X, registered), IdArg(C.ItemN(0)), false);
    });
    add("PES", 1, [registered](const TEnv& E, TKXArtExpression& X, TFormulaCalc& C) {
        return PrimaryEnergySaving(E, X, MethodOf(X, registered), IdArg(C.ItemN(0)));
    });
    add("Etathref", 0, [registered](const TEnv&, TKXArtExpression& X, TFormulaCalc&) {
        const TEnvirMethodsData* m = MethodOf(X, registered);
        return m ? m->RefCHPth() / 100 : 0.0;
    });
    add("Etaelref", 0, [registered](const TEnv&, TKXArtExpression& X, TFormulaCalc&) {
        const TEnvirMethodsData* m = MethodOf(X, registered);
        return m ? m->RefCHPel() / 100 : 0.0;
    });
}

}  // namespace kx
