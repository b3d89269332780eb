// The production units of a site in the period's engine model: their carriers, part
// load, start values, start costs and start groups, and in the mixed-integer path their
// cost series per step. Also the payment formula lists those costs are priced with.
#include "bridge/EngDataCalc.h"

#include "formula/KXArtExpression.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"

#include <cmath>
#include <limits>

namespace kx {

namespace {

// Capacity cost for units outside a running optimisation; those taking part get their annuitized
// investment cost instead.
constexpr double UnitsNoCapacityCost = 9.999999933815813e36;

}  // namespace

bool TeEngDataCalc::SetCalcTypePaymentFunctions(int32_t EcoCalcType, int32_t MonthNdx)
{
    // P and A borrow raw pointers in list order; the formula objects stay owned by the context.
    TeEngDataCalcContext& Ctx = *FContext;
    TExprArray P, A;
    for (const TFormulaObject& E : Ctx.fPayPriceArtExpr) P.push_back(E.get());
    for (const TFormulaObject& E : Ctx.fPayAmountArtExpr) A.push_back(E.get());
    return Sources().SetCalcTypePaymentFunctions(EcoCalcType, P, A, MonthNdx);
}

// ResetPaymentFunctions: with the solver costs (EngDataSolverCosts.cpp).

bool TeEngDataCalc::PaymentFunctionLists(int32_t EcoCalcType, TExprArray& P, TExprArray& A)
{
    TeEngDataCalcContext& Ctx = *FContext;
    // Callers reuse the same two vectors for one calculation type after another, so entries of an
    // earlier type must go first.
    P.clear();
    A.clear();
    const bool Any = SetCalcTypePaymentFunctions(EcoCalcType, Ctx.fMonthNdx);
    // The economy reads the pairs by payment number: every pair is handed over, those
    // that do not take part yield nothing.
    const size_t n = std::min(Ctx.fPayPriceArtExpr.size(), Ctx.fPayAmountArtExpr.size());
    // Tells whether at least one amount formula is really evaluated for this type. A null amount
    // is still pushed, which keeps the index equal to the payment number, but it does not count
    // here.
    bool Evaluated = false;
    for (size_t i = 0; i < n; ++i) {
        TKXArtExpression* Amount = Ctx.fPayAmountArtExpr[i].get();
        P.push_back(Ctx.fPayPriceArtExpr[i].get());
        A.push_back(Amount);
        Evaluated = Evaluated || (Amount && !Amount->NoEvaluation());
    }
    // Both conditions are needed: if the sources report a payment but all amounts say
    // NoEvaluation, the result is false and the callers store zeros or keep a start cost of 0.
    return Any && Evaluated;
}

// Counterpart of PaymentFunctionLists. It has to follow each call, also one that returned false,
// because the formulas have been set to a calculation type and the lists filled by then.
void TeEngDataCalc::FreePaymentFunctionLists(TExprArray& P, TExprArray& A)
{
    ResetPaymentFunctions();
    P.clear();
    A.clear();
}

// Returns start block lengths that double from L. With L = 4 and a count of 9 they are 4, 8, 16
// and so on up to 1024.
std::vector<int32_t> TeEngDataCalc::MoreStartBlocksLengths(int32_t L)
{
    TEngBridgeSources& Src = Sources();
    int32_t Count = Src.ReadBetaInt(QStringLiteral("MoreStartBlocksCount"), 7);
    // 7 is also the default of the read, so an absent setting and a stored 7 both end up as 9, and
    // the 9 is written back. Other counts are used as they are.
    if (Count == 7) {
        Count = 9;
        Src.WriteBetaInt(QStringLiteral("MoreStartBlocksCount"), 9);
    }
    std::vector<int32_t> Result;
    // A negative count reserves nothing and skips the loop, which gives an empty list.
    Result.reserve(size_t(std::max(Count, 0)));
    // Kept in 64 bits so that a doubling past the int32_t range is seen by the check below instead
    // of wrapping. L = 8388608 with nine blocks reaches 2147483648 at the last one and throws.
    int64_t Len = L;
    for (int32_t i = 0; i < Count; ++i) {
        if (Len > std::numeric_limits<int32_t>::max()) throw EIntOverflow();
        Result.push_back(int32_t(Len));
        Len *= 2;
    }
    return Result;
}

// Adds the site's units to the node. The order within a unit matters: its carriers are added
// before the per-carrier costs walk EnergyTypes(), and the load change frequency is set before the
// start groups read it back.
void TeEngDataCalc::AddingProductionUnits(int32_t ASiteNdx, int32_t ANodeNdx, TDateTime /*AStartDt*/, bool AFirstRun)
{
    TeEngDataCalcContext& Ctx = *FContext;
    TEngBridgeSources& Src = Sources();
    TeEngCalculation& C = *Calc();
    const uint32_t SiteUID = Src.Sites().at(size_t(ASiteNdx)).UID;
    const int32_t N = C.NumberOfPeriods();
    const std::vector<TBridgeFuel> Fuels = Src.Fuels();
    const std::vector<TBridgeProductionUnit*> Units = Src.ProductionUnits();
    const bool Milp = FFlags.UseMilpSolver;
    // The step times t(0) .. t(N - 1) the mixed-integer path's cost series are priced at.
    std::vector<TDateTime> T(Milp ? size_t(std::max(N, 0)) : 0);
    // T stays empty outside the mixed-integer path, so CostSeries, which indexes it for every
    // step, may be called from the Milp branch only.
    for (size_t i = 0; i < T.size(); ++i) T[i] = TimeOfStep(int32_t(i));
    TExprArray P, A;
    // The units' carriers share the step times and each unit's operational steps.
    FLineSteps = TUnitLineSteps{};
    FLineSteps.Active = true;
    // Clears the shared steps on every way out, including an exception such as the overflow in
    // MoreStartBlocksLengths, so that later calls do not find the steps of these units.
    struct TLineStepsScope {
        TUnitLineSteps& Steps;
        ~TLineStepsScope() { Steps = TUnitLineSteps{}; }
    } LineStepsScope{FLineSteps};

    // A per-step cost series of a calculation type; zeros when no payment takes part.
    const auto CostSeries = [&](int32_t EcoType, uint32_t UnitUID, bool SetProdUnit, auto&& Cost,
                                auto&& Store) {
        // P and A are filled here and freed at the end of the lambda. The cost lambdas capture
        // them by reference and so see the lists of the type being priced.
        const bool Any = PaymentFunctionLists(EcoType, P, A);
        if (Any && SetProdUnit)
            for (TKXArtExpression* E : A) E->SetProdUnitID(UnitUID);
        // Store runs for all N steps even without a payment, so the engine gets an explicit 0 for
        // each step.
        for (int32_t i = 0; i < N; ++i) Store(i, Any ? Cost(T[size_t(i)]) : 0.0);
        FreePaymentFunctionLists(P, A);
    };

    // Counts the units of this site, while i is the position in the whole unit list. For units on
    // sites A, B, A, site A gets i = 0 and 2 but Counter = 0 and 1.
    int32_t Counter = -1;
    for (size_t i = 0; i < Units.size(); ++i) {
        TBridgeProductionUnit& U = *Units[i];
        if (U.SiteUID != SiteUID) continue;
        ++Counter;
        TeEngEnergyConversionUnit* E = C.AddEnergyConversionUnit(ANodeNdx, U.DataName, int32_t(i));
        E->SetOwnerObject(U.Item);
        // A parallel run's periods each have a model of their own: the unit points at none.
        U.SetCalcConnect(ANodeNdx, Counter, double(U.UID), FContext->Threaded ? nullptr : E);
        const bool PrioEmpty = FFlags.MarketModuleSelected ? false : U.PrioritizeEmptyStorage;
        E->SetPrioritizeEmptyStorage(PrioEmpty);
        E->SetAllowPartialLoad(U.PartialLoad);
        const bool Opti = FFlags.OptiCalculationInProgress && U.OptiUsed;
        if (Opti) {
            E->SetCapacityCostAtDeltaEquals1(U.OptiAnnuitizedInvestCost);
            // Overrides the unit's own PartialLoad setting, so the choice below takes the partial
            // load branch and gives a minimum delta of 0.
            E->SetAllowPartialLoad(true);
        } else {
            E->SetCapacityCostAtDeltaEquals1(UnitsNoCapacityCost);
        }
        // The minimum delta follows the number of curve points: 4 points give 0.25, a single point
        // gives 0, and 0 points are raised to 1 and give 1.0. Without partial load the unit runs
        // at 1.0 or not at all.
        if (E->AllowPartialLoad())
            E->SetMinDelta(U.PowerCurvePoints == 1 || Opti ? 0.0 : 1.0 / double(std::max(U.PowerCurvePoints, 1)));
        else
            E->SetMinDelta(1.0);
        for (int32_t j = 0; j < int32_t(Fuels.size()); ++j) {
            if (U.ProducesFuel(j)) AddOutPutValues(E, U, Fuels[size_t(j)].DataName, false, true);
            if (U.ConsumesFuel(j)) AddInPutValues(E, U, Fuels[size_t(j)].DataName, false, true);
        }
        // Start value of step 0: full load on a first run for units in operation from the start,
        // otherwise the delta the unit had at the end of the previous month if transfer is on. In
        // the remaining cases no start value is set here.
        if (AFirstRun && U.OperFromStart)
            E->SetDelta(0, 1.0);
        else if (!AFirstRun && FFlags.TransferInMonthCalc)
            E->SetDelta(0, U.LastDelta(Ctx.fMonthNdx - 1));
        E->SetUseReverseChronological(U.ElConsumption && FFlags.StrategyMode == bsmMinimizeNPC);
        E->SetPrioritizeEmptyStorage(PrioEmpty);

        // Remains 0 when no start payment takes part. It is used twice: negated as priority
        // reduction, and below to choose between one start group and several.
        double StartCost = 0;
        {
            const bool Any = PaymentFunctionLists(ectStartCost, P, A);
            if (Any) StartCost = Src.CalcStartCosts(Ctx.fMonthNdx, U.UID, P, A);
            FreePaymentFunctionLists(P, A);
        }
        E->SetUseReducedStorage(!FFlags.MoreStartBlocksCMD);
        // A start cost of 250 becomes a reduction of -250; the user-defined strategy ignores start
        // costs here.
        E->SetPriorityReduction(FFlags.StrategyMode == bsmUserDefined ? 0.0 : -StartCost);

        if (Milp) {
            const uint32_t Id = U.UID;
            const auto OnUnit = [&](TDateTime t) { return Src.CalcSolverCostonEUnit(t, Id, P, A); };
            CostSeries(ectSolverStartCosts, Id, true, OnUnit, [&](int32_t k, double v) { E->SetStartCost(k, v); });
            CostSeries(ectSolverStopCosts, Id, true, OnUnit, [&](int32_t k, double v) { E->SetStopCost(k, v); });
            // Market units get no costs per carrier; both the bridge's flag and the engine unit's
            // own answer have to say it is none.
            if (!U.IsMarket && !E->IsMarket()) {
                for (int32_t k = 0; k < E->EnergyTypes().Count(); ++k) {
                    TeEngECUEnergyTypeSpecific* Part = E->EnergyTypes().Items(k);
                    const QString& TypeName = Part->EnergyType()->Name();
                    // The engine knows the carrier by name, the cost functions by id. The id stays
                    // 0 if no fuel has that name.
                    uint32_t FuelUID = 0;
                    for (const TBridgeFuel& F : Fuels)
                        if (F.DataName == TypeName) {
                            FuelUID = F.UID;
                            break;
                        }
                    const auto PWFuel = [&](TDateTime t) { return Src.CalcSolverCostonEUnitPWFuel(t, Id, FuelUID, P, A); };
                    if (TeEngOutput* Out = Part->Output())
                        CostSeries(ectSolverPWCoverOwnDemandsCosts, Id, false, PWFuel,
                                   [&](int32_t s, double v) { Out->SetSelfUseCost(s, v); });
                    if (TeEngInput* In = Part->Input())
                        CostSeries(ectSolverPWUseOwnProductionCosts, Id, false, PWFuel,
                                   [&](int32_t s, double v) { In->SetSelfUseCost(s, v); });
                    // An id of 0 means the carrier has no market, and then no export or import
                    // cost is stored.
                    const uint32_t Market = Src.FirstMarketOfFuel(FuelUID);
                    if (Market != 0) {
                        const auto PWMarket = [&](TDateTime t) {
                            return Src.CalcSolverCostonEUnitPWMarket(t, Id, Market, P, A);
                        };
                        if (TeEngOutput* Out = Part->Output())
                            CostSeries(ectSolverPWExportCosts, Id, false, PWMarket,
                                       [&](int32_t s, double v) { Out->SetMarketCost(s, v); });
                        if (TeEngInput* In = Part->Input())
                            CostSeries(ectSolverPWImportCosts, Id, false, PWMarket,
                                       [&](int32_t s, double v) { In->SetMarketCost(s, v); });
                    }
                }
            }
            CostSeries(ectSolverLoadChange, Id, false, OnUnit, [&](int32_t k, double v) { E->SetUnitChangeCost(k, v); });
            // Must come before the start group lengths and the time between starts, which are
            // raised to this frequency below.
            E->SetUnitChangeFrequency(U.LoadChangeFrequency);
            // An existing must-run series decides step by step, with values above 0 meaning on.
            // Without a series, or when its index is not found, the unit's plain flag applies to
            // all periods.
            const int32_t W = U.MustRunUnitTSUID != 0 ? Src.WeatherIndex(U.MustRunUnitTSUID) : -1;
            if (W >= 0) {
                for (int32_t k = 0; k < N; ++k) E->SetMustRun(k, Src.WeatherValue(W, Ctx.fYearNdx, T[size_t(k)]) > 0);
            } else {
                E->SetMustRunAllPeriods(U.MustRunUnit);
            }
            CostSeries(ectSolverOperHoursCosts, Id, false, OnUnit, [&](int32_t k, double v) { E->SetOnCost(k, v); });
        }

        // Rounded and kept at 1 or more, so 0.4 becomes 1 and 6.0 stays 6.
        int32_t L = std::max<int32_t>(1, int32_t(Round(U.MinimumOperatingTime)));
        // Without a noticeable start cost one group is enough. In the mixed-integer path its
        // length is not shorter than the load change frequency: L = 3 with a frequency of 4 gives
        // 4.
        if (!FFlags.MoreStartBlocksCMD || std::fabs(StartCost) < 1e-6) {
            if (Milp) L = std::max(L, E->UnitChangeFrequency());
            E->AddStartGroupLengths({L});
        } else {
            E->AddStartGroupLengths(MoreStartBlocksLengths(L));
        }
        E->SetOperationInFixedPeriods(FFlags.AllowOperationInFixedPeriods ? U.OperationInFixedPeriods : false);
        if (U.OperationInFixedPeriods) {
            E->SetMinTimeBetweenStarts(0);
        } else {
            int32_t Between = std::max<int32_t>(1, int32_t(Round(U.MinimumNonOperatingTime)));
            if (Milp) Between = std::max(Between, E->UnitChangeFrequency());
            E->SetMinTimeBetweenStarts(Between);
        }
    }
}

}  // namespace kx
