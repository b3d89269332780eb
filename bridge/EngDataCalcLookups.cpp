// The bridge's small shared lookups: step times, energy types by name, the positions of
// carriers inside an engine unit, the engine unit of a production unit, and the two
// array operations of the production-cost collation.
#include "bridge/EngDataCalc.h"

#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

namespace kx {

namespace {

// Minutes of one step of the model (every allowed length is a whole number of minutes).
int64_t LookupStepMinutes(const TeEngCalculation& Calc)
{
    // PeriodLength is in hours; rounding removes floating-point residue, so 0.25 h gives exactly
    // 15 and a 10-minute step stored as 0.1666... h gives 10.
    return Round(Calc.PeriodLength() * 60.0);
}

}  // namespace

// Steps count from 1 at the model's start. With 60-minute steps from 00:00, 03:00 is 0.125 days,
// 180 minutes, so step 4. Rounding goes to the nearest step, so 03:40 already gives 5. The result
// is not limited to the model: a time well before the start gives 0 or less.
int32_t StepIndexOfTime(const TeEngCalculation& Calc, TDateTime T)
{
    const int64_t Step = LookupStepMinutes(Calc);
    if (Step <= 0) throw ERangeError(QStringLiteral("The engine model has no step length."));
    const double Minutes = (T - Calc.CalcStartTime()) * 1440.0;
    return int32_t(Round(Minutes / double(Step))) + 1;
}

// Inverse of StepIndexOfTime on step boundaries: index 1 is the start itself and index 0 lies one
// step before it. Working in whole minutes keeps long periods free of drift.
TDateTime TimeOfStep(const TeEngCalculation& Calc, int32_t Ndx)
{
    return IncMinute(Calc.CalcStartTime(), int64_t(Ndx - 1) * LookupStepMinutes(Calc));
}

// Counts both end points: one day at 1 h steps gives 24 + 1 = 25, and equal times give 1.
int32_t NumberOfSteps(TDateTime Start, TDateTime End, double StepHours)
{
    if (StepHours <= 0) throw ERangeError(QStringLiteral("The calculation step must be longer than 0 minutes."));
    return int32_t(Round((End - Start) * 24.0 / StepHours)) + 1;
}

// Sums over the rows, column by column: rows {1,2},{3,4} with {10,10},{1,1} give {13,24}. Surplus
// rows in B and surplus columns in either are ignored; n of 0 or less gives an empty result.
std::vector<double> SumOfProducts(const std::vector<std::vector<double>>& A, const std::vector<std::vector<double>>& B,
                                  int32_t n)
{
    std::vector<double> Result(size_t(std::max(n, 0)), 0.0);
    if (B.size() < A.size()) throw ERangeError(QStringLiteral("Range check error"));
    for (size_t j = 0; j < A.size(); ++j) {
        if (A[j].size() < Result.size() || B[j].size() < Result.size())
            throw ERangeError(QStringLiteral("Range check error"));
        AddProducts(A[j].data(), B[j].data(), Result.size(), Result.data());
    }
    return Result;
}

std::vector<double> QuotientOrNaN(const std::vector<double>& A, const std::vector<double>& B)
{
    if (B.size() < A.size()) throw ERangeError(QStringLiteral("Range check error"));
    std::vector<double> Result(A.size());
    // Two doubles select the scalar overload, so this is no recursion.
    for (size_t i = 0; i < A.size(); ++i)
        Result[i] = QuotientOrNaN(A[i], B[i]);
    return Result;
}

TDateTime TeEngDataCalc::TimeOfStep(int32_t Ndx) const
{
    // The qualifier is needed: unqualified, the name would find this member and hide the free
    // function.
    return kx::TimeOfStep(*Calc(), Ndx);
}

int32_t TeEngDataCalc::StepIndexOfTime(TDateTime T) const
{
    return kx::StepIndexOfTime(*Calc(), T);
}

// Returns a position in the model's list of energy types and throws when nothing matches, so
// callers can use the result as an index unchecked. The exact pass runs over the whole list first,
// so an earlier prefixed name cannot win over an exact one.
int32_t TeEngDataCalc::GetETypeNdx(const QString& AName) const
{
    TeEngEnergyTypeList& Types = Calc()->EnergyTypes();
    for (int32_t i = 0; i < Types.Count(); ++i)
        if (Types.Items(i)->Name() == AName) return i;
    // The underscore keeps "Heat" from matching "Heating" while still accepting "Heat_1".
    const QString Prefix = AName + QLatin1Char('_');
    for (int32_t i = 0; i < Types.Count(); ++i)
        if (Types.Items(i)->Name().startsWith(Prefix)) return i;
    if (AName == Sources().ElectricityDemandText())
        for (int32_t i = 0; i < Types.Count(); ++i)
            if (Types.Items(i)->Name().contains(QStringLiteral("_Elec"))) return i;
    throw Exception(QStringLiteral("Cannot find resource: \"%1\"").arg(AName));
}

// The results are positions in the unit's own entry list, not in the model's energy types; -1
// means no such entry. Electricity matches by substring, the others by equality, and the last
// match wins.
void TeEngDataCalc::GetEnergyTypeIndexesFromEUnit(const TeEngEnergyConversionUnit* AECUnit, int32_t& ElNdx,
                                                  int32_t& HeatNdx, int32_t& ProcHeatNdx, int32_t& CoolNdx,
                                                  int32_t& FuelINNdx, int32_t& FuelOutNdx) const
{
    ElNdx = HeatNdx = ProcHeatNdx = CoolNdx = FuelINNdx = FuelOutNdx = -1;
    TEngBridgeSources& Src = Sources();
    const QString El = Src.BuiltInFuelName(bdtElectricity);
    const QString Heat = Src.BuiltInFuelName(bdtHeat);
    const QString ProcHeat = Src.BuiltInFuelName(bdtProcHeat);
    const QString Cool = Src.BuiltInFuelName(bdtCooling);
    const TeEngECUEnergyTypeSpecificList& Entries = AECUnit->EnergyTypes();
    for (int32_t k = 0; k < Entries.Count(); ++k) {
        const QString& Name = Entries.Items(k)->EnergyType()->Name();
        if (Name.contains(El)) ElNdx = k;
        if (Name == Heat) HeatNdx = k;
        if (Name == ProcHeat) ProcHeatNdx = k;
        if (Name == Cool) CoolNdx = k;
    }
}

void TeEngDataCalc::GetETypeIndexesFromEUnit(const TeEngEnergyConversionUnit* AECUnit, const QString& /*AEnergyType*/,
                                             int32_t& AInNdx, int32_t& AOutNdx) const
{
    AInNdx = AOutNdx = -1;
    TEngBridgeSources& Src = Sources();
    const TBridgeProductionUnit* Unit = nullptr;
    // Without the null test, an item-less production unit would match an engine unit that has no
    // owner.
    for (const TBridgeProductionUnit* U : Src.ProductionUnits())
        if (U->Item && U->Item == AECUnit->OwnerObject()) Unit = U;
    if (!Unit) return;
    const std::vector<TBridgeFuel> Fuels = Src.Fuels();
    const TeEngECUEnergyTypeSpecificList& Entries = AECUnit->EnergyTypes();
    for (int32_t k = 0; k < Entries.Count(); ++k) {
        const QString& Name = Entries.Items(k)->EnergyType()->Name();
        bool In = false, Out = false;
        for (const TBridgeFuel& F : Fuels) {
            if (F.DataName != Name) continue;
            if (!In && Unit->CanUseInput(F.DataName)) In = true;
            if (!Out && Unit->CanUseOutput(F.DataName)) Out = true;
        }
        // One carrier can set both positions; with several usable carriers the last one stays.
        if (In) AInNdx = k;
        if (Out) AOutNdx = k;
    }
}

// Goes from the id to the data name, then searches every node for an engine unit of that name, the
// last match winning. Callers must expect nullptr: for an unknown id, without a model, or when no
// engine unit bears the name.
TeEngEnergyConversionUnit* TeEngDataCalc::GetEunitFromCalcbyKaloID(uint32_t AEUD) const
{
    QString Name;
    bool Found = false;
    for (const TBridgeProductionUnit* U : Sources().ProductionUnits())
        if (U->UID == AEUD) {
            Name = U->DataName;
            Found = true;
            break;
        }
    if (!Found || !Calc()) return nullptr;
    TeEngEnergyConversionUnit* Result = nullptr;
    TeEngNodeList& Nodes = Calc()->Nodes();
    for (int32_t n = 0; n < Nodes.Count(); ++n) {
        const TeEngEnergyConversionUnitList& Units = Nodes.Items(n)->EnergyConversionUnits();
        for (int32_t u = 0; u < Units.Count(); ++u)
            if (Units.Items(u)->Name() == Name) Result = Units.Items(u);
    }
    return Result;
}

}  // namespace kx
