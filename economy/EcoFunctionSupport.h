// What the economy's formula functions share: the environment a formula object's
// functions read (the economy object and the interfaces of the other calculation
// objects, resolved when the functions are registered), argument and id helpers, the
// unit conversions of their results and the peak search. Internal to the economy.
#pragma once

#include "economy/EcoCalcSources.h"
#include "economy/EcoDataCalc.h"
#include "formula/FormulaCalc.h"
#include "formula/KXArtExpression.h"

#include <QtCore/QString>

#include <cstdint>

namespace kx {

class TEcoAmountFlow;
class TExtCondCalc;

namespace ecofn {

struct TEnv {
    const TEconomyDataCalc* Eco = nullptr;
    TEcoSources Src;
    TExtCondCalc* ExtCond = nullptr;
};

// An id argument: rounded to a whole number; 0 (names nothing) for a value that is no
// valid id.
uint32_t IdArg(double Value);
// Arguments of a function registered with any number of arguments, in formula order.
inline int32_t VarCount(TFormulaCalc& C) { return int32_t(C.ItemN(0)); }
inline double VarArg(TFormulaCalc& C, int32_t K) { return C.ItemN(VarCount(C) - K); }
// Argument K (0 = first) of a function with N arguments.
inline double Arg(TFormulaCalc& C, int32_t N, int32_t K) { return C.ItemN(N - 1 - K); }

inline double At(const TTimeValue* S, TDateTime T) { return S ? S->Value(T) : 0.0; }
// Two times of the step grid are the same step (within half a second).
bool SameStepTime(TDateTime A, TDateTime B);
bool IsSolverKind(TEcoCalcType Kind);

// The project's state as the functions read it.
int32_t StepsPerHour();
double StepHours();
bool InvestOrBudgetModule();
bool UseMilpSolver();
QString ElectricityPowerUnit();
QString ElectricityEnergyUnit();

// Value converted between two unit keys; an unknown key or a failed conversion gives
// the value unchanged (reported once per pair of keys to the calculation log).
double ConvertUnits(double Value, const QString& From, const QString& To);
TConvType ConvTypeOf(const QString& Key);
// The power unit that belongs to the fuel's report energy unit (key).
QString ReportPowerUnitOf(const TEnv& E, uint32_t Fuel);

int32_t UnitNdx(const TEnv& E, uint32_t Unit);
int32_t MarketNdx(const TEnv& E, uint32_t Market);
double FacPowerToEnergy(const TEnv& E, uint32_t Fuel);
// The nominal capacity of a unit for a carrier (first power curve of the first
// operation state) in the power unit of the carrier's report energy unit; 0 without.
double NominalCapacityOf(const TEnv& E, int32_t UnitNdx, uint32_t Fuel, bool Output);

// The peak searches keep their last answer per thread; a new calculation (or year
// window) makes those answers stale, since result series are rebuilt and may reuse
// the memory of the old ones.
void InvalidatePeakCaches();

// The peak of S in month Mndx (Mndx < 0: the whole series) and the last step of the
// span that reaches it; false when no step of the span holds the peak.
bool PeakSearch(const TTimeValue& S, int32_t Mndx, double& Peak, TDateTime& PeakTime);
// Peak x steps per hour when the peak of S in the evaluated month falls on the
// evaluated step, else 0.
double PeakAtEvalTime(const TTimeValue* S, const TKXArtExpression& X);

// Whether Fn is "Output" or "Input" of the economy's formula objects: in a
// net-production-cost evaluation on constant arguments their value is the load point's
// alone (its elements' values, the carriers' factors).
bool IsUnitFlowFunction(const FTableItem& Fn);

// The collation's (ectEconomy) binding of an amount that is one "Output" or "Input" on
// constants. BindEconomyFlow, after the amount's own run at a step, takes the binding that
// run kept in the step look-up scope (none where it kept none, or the amount is no such
// call); EconomyFlowCurrent tells whether the amount's run would use it now (the same
// scope, year and conversions), EconomyFlowAt answers what that run would.
struct TEconomyFlowCall;
void BindEconomyFlow(TEcoAmountFlow& Flow, const TKXArtExpression& Amount);
bool EconomyFlowCurrent(const TEconomyFlowCall& Call, const TKXArtExpression& Amount);
double EconomyFlowAt(const TEconomyFlowCall& Call, const TKXArtExpression& Amount);

// --- the functions of markets, peaks, capacities, private wire and premiums -----------------------
double FnExport(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C, bool Export);
// The market a unit takes the carrier from and gives it to: its own market when that one
// trades the carrier, else the first market of the carrier at its site, else the first
// without a site, else the first of the carrier (-1: none). The priority path's market
// exchange books the unit's flows the same way.
int32_t TradingMarketOfUnit(const TEnv& E, int32_t Unit, uint32_t Fuel);
// The priced unit's flow of a carrier per unit of its main product at the priced point.
double NPCPointFlowOf(const TEnv& E, const TKXArtExpression& X, uint32_t Fuel, bool Output, bool Cooling);
double FnExchangeAcc(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C, bool Export);
double FnExchangePeak(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C, bool Export);
double FnPrivateWire(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C, TEcoPrivateWire Kind);
double FnCapacity(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C, bool Output);
double FnDemandPeak(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C);
double FnFlexPr(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C);
double FnMarktWert(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C);
double FnQI(const TEnv& E, TKXArtExpression& X, TFormulaCalc& C);
// "MonthMean"(w) of the evaluated month (used by "MarktWert" too).
double MonthMeanOf(const TEnv& E, const TKXArtExpression& X, uint32_t Weather);

}  // namespace ecofn
}  // namespace kx
