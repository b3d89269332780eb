// A storage with inlet and outlet in a period's model: the engine storage with its
// capacity, start content, end target and losses, the demand of its outflow and the
// supply of its inflow, its inlet, outlet and inlet-demand units with their load
// lines, priorities or costs, availability and charging restrictions, their mutual
// exclusions; and the store's tariff priorities on a user-defined fixed-tariff market.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataLinkSources.h"
#include "bridge/EngDataSiteHeatSchedule.h"
#include "bridge/EngDataStoreRow.h"
#include "bridge/EngDataStoreUnits.h"

#include "document/KVBaseData.h"
#include "engine/EngCalculation.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"

#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/RtlMath.h"

#include "sites/PriorityPeriods.h"
#include "sites/SitesServices.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

// Priorities of the store's units under a user-defined strategy.
constexpr double kStoreOutletUserPrio = 2050000000.0;
constexpr double kStoreInletUserPrio = 2050000001.0;

void StoreSetRowPriority(TeEngEnergyConversionUnit* U, int32_t Steps, double V)
{
    for (int32_t s = 0; s < Steps; ++s) U->SetPriority(0, s, V);
}

// A store whose inlet takes its site's own carrier (a heat store with charging limits):
// no market's electricity goes in or comes out of it.
bool StoreChargesFromSite(const TBridgeInletOutletStore& Store, const TBridgeElecMarket* Market, const QString& Elec)
{
    return Store.MyElecEnergyType != Elec && (!Market || Store.MyElecEnergyType != Market->EnergyTypeName);
}

// The calculation log's lines for electricity stores that stay off their markets, short
// enough for the log's page.
QStringList StoresKeptFromTheirMarketsNote(const QStringList& Stores)
{
    QStringList lines;
    for (const QString& s : Stores)
        lines << s + QStringLiteral(": does not trade on its market under the user-defined operation strategy");
    lines << QStringLiteral("An electricity store keeps its priorities there and charges only from its site's units;")
          << QStringLiteral("least net production costs or the MILP solver let it trade on its market.");
    return lines;
}

// The rows of a store that trades electricity on its market, scheduled against the
// market's step prices (the store's own payments included): the market takes and gives
// any amount, so each step has one price each way (EngMarketStoreSchedule). As for the
// heat stores the store's units are handed to the engine as fixed flows. Charger is the
// unit that charges from the market (the inlet-demand unit where the store has one).
// Returns each step's outflow and loss the content does not give (MWh; empty where the
// store has no room to plan).
std::vector<double> MarketStoreRows(TeEngEnergyConversionUnit& Charger, TeEngEnergyConversionUnit& Outlet, TeEngEnergyType* Elec,
                     const TeEngStorage& Storage, const TeEngNodeEnergyTypeSpecific& Kept,
                     const std::vector<double>& Buy, const std::vector<double>& Worth, double EtaIn, double EtaOut,
                     double Hours)
{
    const int32_t n = int32_t(Buy.size());  // N + 1 entries, step 0 before the period
    std::vector<TMarketStoreStep> steps(static_cast<size_t>(n));
    for (int32_t s = 0; s < n; ++s) {
        TMarketStoreStep& x = steps[size_t(s)];
        x.Room = std::max(Storage.GetSTmax(s), 0.0);
        if (s == 0 || !(Hours > 0)) continue;
        x.Buy = Buy[size_t(s)];
        x.Worth = s < int32_t(Worth.size()) ? Worth[size_t(s)] : 0.0;
        x.Up = StoreUnitLoad(Charger, Elec, true, s) * EtaIn * Hours;
        x.Down = StoreUnitLoad(Outlet, Elec, false, s) / EtaOut * Hours;
        x.Net = (Kept.GetSU(s) - Kept.GetDE(s)) * Hours;
    }
    std::function<double(int32_t, double)> loss;
    if (Storage.LossDefined()) loss = [&](int32_t s, double MWh) { return Storage.GetLossAt(s, MWh) * Hours; };
    std::vector<double> shortOf;
    // The period's steps end before the model's last one (which the bridge gives no
    // flows): the wanted end content is the content after the period's last step, as
    // the mixed-integer model's end row takes it; the last step stays idle.
    if (n > 2) steps.pop_back();
    const std::vector<double> moves =
        EngMarketStoreSchedule(steps, EtaIn, EtaOut, Storage.GetSTu(0), Storage.UltimoMinDesired(),
                               std::max(Storage.UltimoMaxDesired(), Storage.GetSTu(0)), loss, &shortOf);
    for (int32_t s = 0; s < n; ++s) {
        Charger.SetPriorityOfAllStates(s, EngPriorityBlocked);
        Outlet.SetPriorityOfAllStates(s, EngPriorityBlocked);
        const double m = s < int32_t(moves.size()) && Hours > 0 ? moves[size_t(s)] : 0.0;
        // Off in every other step, locked too: a search for a supplier or a consumer
        // would otherwise try them there.
        if (m > 1e-9) StoreFixFlow(Charger, s, m / EtaIn / Hours, m / Hours);
        else StoreLock(&Charger, s);
        if (m < -1e-9) StoreFixFlow(Outlet, s, -m / Hours, -m * EtaOut / Hours);
        else StoreLock(&Outlet, s);
    }
    if (!shortOf.empty()) shortOf.resize(size_t(n), 0.0);
    return shortOf;
}

// Which unit of the store a builder makes.
enum class TStoreUnitKind { Inlet, Outlet, InletDemand };

}  // namespace

namespace {

// The working values of one store's part of the model.
struct TStoreBuild {
    TeEngDataCalc& Bridge;
    TeEngDataCalcContext& Ctx;
    TEngBridgeSources& Src;
    TeEngCalculation& Model;
    TBridgeInletOutletStore& Store;
    int32_t NodeNdx = 0;
    int32_t YearNdx = 0;
    TDateTime StartDt = 0;
    const TBridgeElecMarket* Market = nullptr;
    TMarketType MarketType = mtNone;
    const TTimeValue* PeriodSeries = nullptr;
    const TTimeValue* SpotSeries = nullptr;
    int32_t ElecType = -1, MyElecType = -1, StoreType = -1;
    double Factor = 1;
    bool InputIgnored = false;
    TeEngDemand* Outflow = nullptr;
    int32_t RestrictionWeather = -1;
    double RestrictionScale = 1;
    double RestrictionMax = 0;
    TeEngEnergyConversionUnit *Inlet = nullptr, *Outlet = nullptr, *InletDemand = nullptr;

    int32_t N() const { return Model.NumberOfPeriods(); }
    // Every entry of a unit's step arrays (0 .. N): the priorities and capacity formulas
    // cover the last step too, which would otherwise keep priority 0.
    int32_t UnitSteps() const { return Model.NumberOfPeriods() + 1; }
    TDateTime StepStart(int32_t s) const { return EngModelStepStart(Model, s); }
    TeEngEnergyType* Type(int32_t i) const { return Model.EnergyTypes().Items(i); }

    void AddStorage(bool Optimising, bool Transfer)
    {
        const double minPct = Store.MinStorageCapPct;
        const double cap0 = Store.StorageCapacity(StepStart(0));
        TeEngStorage* st = Model.AddStorage(NodeNdx, StoreType, true, false, cap0 - cap0 * minPct / 100);
        const std::vector<TBridgeStorage*> named = Src.Storages();
        if (Store.StorageNdx >= 0 && size_t(Store.StorageNdx) < named.size() && named[size_t(Store.StorageNdx)] &&
            !named[size_t(Store.StorageNdx)]->Name.isEmpty())
            st->SetName(named[size_t(Store.StorageNdx)]->Name);
        if (Optimising && Store.OptiUsed) {
            st->SetSTu(0, 0);
            st->SetUltimoMaxDesired(0);
            st->SetUltimoMinDesired(0);
            if (Store.OptiAnnuitizedInvestCost > 0) {
                st->SetCapacityCost(Store.OptiAnnuitizedInvestCost);
                st->SetMaxCapacity(Store.CapacityUnitScale * Store.OptiUpperValue);
            }
            return;
        }
        const int32_t m = Ctx.fMonthNdx;
        if (m != 0 && m % 12 != 0 && Transfer)
            st->SetSTu(0, Store.LastContent(m - 1));
        else
            st->SetSTu(0, Store.PrimoContent(StartDt) - Store.StorageCapacity(StartDt) * minPct / 100);
        const bool losses = Store.IsFuelStorage && Store.IncludeLoss;
        const int32_t sNdx = Store.StorageNdx;
        TKXArtExpression* full = sNdx >= 0 && size_t(sNdx) < Ctx.fLossFullArtExpr.size()
                                     ? Ctx.fLossFullArtExpr[size_t(sNdx)].get()
                                     : nullptr;
        TKXArtExpression* empty = sNdx >= 0 && size_t(sNdx) < Ctx.fLossEmptyArtExpr.size()
                                      ? Ctx.fLossEmptyArtExpr[size_t(sNdx)].get()
                                      : nullptr;
        for (int32_t s = 0; s <= N(); ++s) {
            const TDateTime t = StepStart(s);
            st->SetSTmax(s, Store.StorageCapacity(t) * (1 - minPct / 100));
            if (losses) {
                st->SetLossFullStorage(s, Store.LossFull(t, full));
                st->SetLossEmptyStorage(s, Store.LossEmpty(t, empty));
            }
        }
        const TDateTime tN = StepStart(N());
        st->SetWantedEndContent(Store.UltimoContent(tN) - Store.StorageCapacity(tN) * minPct / 100);
    }

    void AddFlows()
    {
        const int32_t steps = Bridge.CalcIncMinutes;
        if (Store.OutflowSeries != 0) {
            Outflow = Model.AddDemand(NodeNdx, StoreType, false, false, 0);
            Outflow->SetDE(0, 0);
            TDateTime from = StartDt;
            for (int32_t s = 1; s < N(); ++s) {
                const TDateTime to = IncMinute(StartDt, int64_t(s) * steps);
                Outflow->SetDE(s, Store.OutFlowMean(from, to, YearNdx) * Factor);
                from = to;
            }
        }
        if (Store.InflowSeries != 0) {
            TeEngSupply* sup = Model.AddSupply(NodeNdx, StoreType, false, false, 0);
            sup->SetSU(0, 0);
            TDateTime from = StartDt;
            for (int32_t s = 1; s < N(); ++s) {
                const TDateTime to = IncMinute(StartDt, int64_t(s) * steps);
                // The series is a power, as the outflow's: its mean over the step, at
                // every step length (divided by the step's hours it gave a 15-minute
                // year four times the inflow of the hourly one).
                sup->SetSU(s, Store.InFlowMean(from, to, YearNdx) * Factor);
                from = to;
            }
        }
    }

    // The costs of the unit's charging (input) or discharging (output) under the
    // net-production-cost strategy, from the payment functions of the solver.
    void AddCosts(TeEngBaseDataLoads* Line, TInPutOutPutType IO)
    {
        for (const auto& e : Ctx.fPayPriceArtExpr) {
            e->SetProdUnitID(Store.UID);
            e->SetFuelID(Store.FuelId);
            e->SetIOType(IO);
        }
        for (const auto& e : Ctx.fPayAmountArtExpr) {
            e->SetProdUnitID(Store.UID);
            e->SetFuelID(Store.FuelId);
            e->SetIOType(IO);
        }
        struct TReset {
            TeEngDataCalc& Bridge;
            ~TReset() { Bridge.ResetPaymentFunctions(); }
        } reset{Bridge};
        Bridge.SetCalcTypePaymentFunctions(ectSolver, Ctx.fMonthNdx);
        TEngBridgeSources::TExprArray P, A;
        for (const auto& e : Ctx.fPayPriceArtExpr) P.push_back(e.get());
        for (const auto& e : Ctx.fPayAmountArtExpr) A.push_back(e.get());
        for (int32_t s = 0; s < N(); ++s) {
            const TDateTime t = StepStart(s);
            if (MarketType == mtFixedTariffsAuto) {
                const int32_t g = int32_t(Round(PeriodSeries ? PeriodSeries->Value(t) : 0.0));
                for (const auto& e : Ctx.fPayAmountArtExpr) e->SetNPCElecPeriodNdx(g);
            } else if (MarketType == mtSpotMarketAuto) {
                const double price = SpotSeries ? SpotSeries->Value(t) : 0.0;
                for (const auto& e : Ctx.fPayAmountArtExpr) {
                    e->SetEvalTime(t);
                    e->SetNPOSpotPrice(price);
                }
                for (const auto& e : Ctx.fPayPriceArtExpr) e->SetNPOSpotPrice(price);
            }
            Line->SetCost(s, -Src.CalcGPEPCUCosts(t, P, A));
        }
    }

    TeEngEnergyConversionUnit* AddUnit(TStoreUnitKind Kind)
    {
        const bool outlet = Kind == TStoreUnitKind::Outlet;
        const QString name = Kind == TStoreUnitKind::Outlet      ? Store.OutletName
                             : Kind == TStoreUnitKind::Inlet     ? Store.InletName
                                                                 : Store.InletName + QStringLiteral("Demand");
        TeEngEnergyConversionUnit* U = Model.AddEnergyConversionUnit(NodeNdx, name, 0);
        TInletOutletMapping& map = *Ctx.fInletOutLetMapping;
        auto& list = Kind == TStoreUnitKind::Outlet ? map.OutletECUList
                     : Kind == TStoreUnitKind::Inlet ? map.InletECUList
                                                     : map.InletDemandECUList;
        if (!list.contains(Store.UID)) list.insert(Store.UID, U);
        U->SetOwnerObject(Store.Item);
        const double inEff = Store.InletEfficiency / 100;
        const double outEff = Store.OutletEfficiency / 100;
        const double inCap = Store.InletCapacity();
        const double outCap = Store.OutletCapacity();
        TeEngInput* in = nullptr;
        TeEngOutput* out = nullptr;
        if (outlet) {
            in = U->AddInput(Type(StoreType), 2, {outCap / outEff, 0});
            out = U->AddOutput(Type(MyElecType), 2, {outCap, 0}, {}, true);
            if (Ctx.fExternalMarketAdded) out->SetCanBeStartedByOthers(false);
        } else {
            in = U->AddInput(Type(MyElecType), 2, {inCap, 0});
            if (Kind == TStoreUnitKind::Inlet) in->SetCanBeStartedByOthers(false);
            // The flag belongs to the whole energy type: the store only ever switches it on.
            if (InputIgnored) in->SetIgnoreWhenDistributingEnergy(true);
            out = U->AddOutput(Type(StoreType), 2, {inCap * inEff, 0}, {}, true);
        }
        U->AddStartGroupLengths({1});
        U->SetPriorityReduction(0);
        U->SetPrioritizeEmptyStorage(false);
        U->SetMinDelta(0);
        if (Kind == TStoreUnitKind::InletDemand) return U;
        U->SetUseReverseChronological(false);

        const QString ex = outlet ? Store.OutletCapacityEx : Store.InletCapacityEx;
        if (!IsNumericFormula(ex) && Ctx.fInletOutletStoreArtExpr) {
            TKXArtExpression& f = *Ctx.fInletOutletStoreArtExpr;
            f.Compile(ex);
            for (int32_t s = 0; s < UnitSteps(); ++s) {
                const double cap = f.ComputeN(StepStart(s)) * Factor;
                StoreSetLine0(in, s, outlet ? cap / outEff : cap);
                StoreSetLine0(out, s, outlet ? cap : cap * inEff);
            }
        }
        const TBridgeProjectFlags& flags = Bridge.Flags();
        const bool island = flags.IslandOperMode != biomNone || Src.WholesaleMarkets().empty();
        if (island) {
            StoreSetRowPriority(U, UnitSteps(), outlet ? 0.0 : -1.0);
        } else if (flags.StrategyMode == bsmMinimizeNPC) {
            U->SetNumberOfPriorityStates(2);
            if (outlet)
                AddCosts(out, ioIsOutput);
            else
                AddCosts(in, ioIsInput);
        } else {
            StoreSetRowPriority(U, UnitSteps(), outlet ? kStoreOutletUserPrio : kStoreInletUserPrio);
        }
        return U;
    }

    void AddInletDemandUnit()
    {
        InletDemand = AddUnit(TStoreUnitKind::InletDemand);
        const double minOut = Outlet->GetMinPriority(0);
        const double maxIn = Inlet->GetMaxPriority(0);
        for (int32_t s = 0; s < UnitSteps(); ++s)
            InletDemand->SetPriority(0, s, Inlet->GetPriority(0, s) - (maxIn - minOut) - 1);
    }

    void LoadRestriction()
    {
        const uint32_t id = Store.Restriction == crOutflowLinear ? Store.OutflowSeries : Store.RestrictionSeries;
        RestrictionWeather = id != 0 ? Src.WeatherIndex(id) : -1;
        RestrictionScale = Store.CapacityUnitScale;
        RestrictionMax = RestrictionWeather >= 0 ? Src.WeatherMax(RestrictionWeather, YearNdx, Bridge.cStartDT,
                                                                   Bridge.cEndDT) *
                                                       RestrictionScale
                                                 : 0.0;
    }

    void ApplyAvailability()
    {
        if (Store.MaxInletCalculated() == 0)
            for (int32_t s = 0; s <= N(); ++s) StoreLock(Inlet, s);
        for (int32_t s = 0; s <= N(); ++s) {
            const TDateTime t = StepStart(s);
            const double outflow = Outflow ? Outflow->GetDE(s) : 0.0;
            const bool off = !Store.InOperation(t) || (Outflow && Store.Restriction == crOutflowOnOff && outflow > 0);
            if (off) {
                StoreLock(Outlet, s);
                StoreLock(Inlet, s);
                StoreLock(InletDemand, s);
                continue;
            }
            double F = 1;
            if (Store.Restriction == crTimeSeries) {
                if (RestrictionMax != 0 && RestrictionWeather >= 0)
                    F = Src.WeatherValue(RestrictionWeather, YearNdx, t) * RestrictionScale / RestrictionMax;
            } else if (Store.Restriction == crOutflowLinear) {
                if (RestrictionMax != 0) F = 1 - outflow / RestrictionMax;
            } else {
                continue;
            }
            ScaleLine0(Inlet, s, F);
            if (InletDemand) CopyLine0(Inlet, InletDemand, s);
            ScaleLine0(Outlet, s, F);
        }
    }

    static void ScaleLine0(TeEngEnergyConversionUnit* U, int32_t s, double F)
    {
        for (int32_t i = 0; i < U->EnergyTypes().Count(); ++i) {
            TeEngECUEnergyTypeSpecific* p = U->EnergyTypes().At(size_t(i));
            if (p->Input()) StoreSetLine0(p->Input(), s, p->Input()->StoredRow(s)[0] * F);
            if (p->Output()) StoreSetLine0(p->Output(), s, p->Output()->StoredRow(s)[0] * F);
        }
    }
    // The inlet-demand unit's parts are made in the inlet's order (input, then output).
    static void CopyLine0(TeEngEnergyConversionUnit* From, TeEngEnergyConversionUnit* To, int32_t s)
    {
        const int32_t n = std::min(From->EnergyTypes().Count(), To->EnergyTypes().Count());
        for (int32_t i = 0; i < n; ++i) {
            TeEngECUEnergyTypeSpecific* a = From->EnergyTypes().At(size_t(i));
            TeEngECUEnergyTypeSpecific* b = To->EnergyTypes().At(size_t(i));
            if (a->Input() && b->Input()) StoreSetLine0(b->Input(), s, a->Input()->StoredRow(s)[0]);
            if (a->Output() && b->Output()) StoreSetLine0(b->Output(), s, a->Output()->StoredRow(s)[0]);
        }
    }

    void AddExclusions()
    {
        Inlet->AddECUDependency(Outlet, -1, true, 0);
        Outlet->AddECUDependency(Inlet, -1, true, 0);
        if (!InletDemand) return;
        InletDemand->AddECUDependency(Outlet, -1, true, 0);
        InletDemand->AddECUDependency(Inlet, -1, true, 0);
        Inlet->AddECUDependency(InletDemand, -1, true, 0);
        Outlet->AddECUDependency(InletDemand, -1, true, 0);
    }
};

}  // namespace

void TeEngDataCalc::AddingInletOutletStorage(int32_t ANodeNdx, int32_t AStoreNdx, int32_t AYearNdx,
                                             TDateTime AStartDt, int32_t /*AMonthNdx*/, bool /*AFirstRun*/,
                                             bool /*ALastRun*/)
{
    TeEngCalculation* Model = Calc();
    if (!Model) return;
    TeEngDataCalcContext& Ctx = *FContext;
    TEngBridgeSources& Src = Sources();
    const std::vector<TBridgeInletOutletStore*> stores = Src.InletOutletStores(ANodeNdx);
    if (AStoreNdx < 0 || size_t(AStoreNdx) >= stores.size() || !stores[size_t(AStoreNdx)]) return;
    if (!Ctx.fInletOutLetMapping) Ctx.fInletOutLetMapping = std::make_unique<TInletOutletMapping>();
    TStoreBuild B{*this, Ctx, Src, *Model, *stores[size_t(AStoreNdx)]};
    B.NodeNdx = ANodeNdx;
    B.YearNdx = AYearNdx;
    B.StartDt = AStartDt;
    B.Market = Src.ElecMarket(B.Store.ElectricityMarketID);
    if (!B.Market) B.Market = Src.DummyMarket();
    B.MarketType = B.Market ? B.Market->MarketType : mtNone;
    // The mixed-integer solve prices user-defined markets as their automatic types.
    if (SolveMarketsAsAuto()) {
        if (B.MarketType == mtSpotMarketUserDef) B.MarketType = mtSpotMarketAuto;
        if (B.MarketType == mtFixedTariffsUserDef) B.MarketType = mtFixedTariffsAuto;
    }
    if (B.MarketType == mtFixedTariffsUserDef)
        CalcStoreTariffPriorities(ANodeNdx, AStoreNdx);
    else if (B.MarketType == mtFixedTariffsAuto)
        B.PeriodSeries = B.Market->PeriodSeries();
    else if (B.MarketType == mtSpotMarketAuto)
        B.SpotSeries = B.Market->SpotSeries(Ctx.fYearNdx);
    const QString elec = Src.BuiltInFuelName(bdtElectricity);
    B.ElecType = GetETypeNdx(B.Market ? B.Market->EnergyTypeName : elec);
    B.MyElecType = GetETypeNdx(B.Store.MyElecEnergyType);

    const TBridgeProjectFlags& flags = Flags();
    B.InputIgnored = flags.IslandOperMode == biomNone && Src.MarketCount() > 0 && Src.InletOutletStores(-1).empty();
    if (B.InputIgnored) {
        Model->AddSupply(ANodeNdx, B.ElecType, false, true, 0);
        Model->AddDemand(ANodeNdx, B.ElecType, false, true, 0);
    }
    B.Store.CalcMaxInletAndOutLet();
    MaxElecHypImport += B.Store.InletCapacity();
    MaxElecHypExport += B.Store.OutletCapacity();
    B.StoreType = GetETypeNdx(B.Store.EnergyTypeStr);
    Ctx.fInletOutLetMapping->StoreEnergyTypeList.insert(B.Store.UID, Model->EnergyTypes().Items(B.StoreType));

    B.AddStorage(flags.OptiCalculationInProgress, flags.TransferInMonthCalc);
    B.AddFlows();
    B.Inlet = B.AddUnit(TStoreUnitKind::Inlet);
    B.Outlet = B.AddUnit(TStoreUnitKind::Outlet);
    if (B.Store.InflowSeries != 0 && (B.MarketType == mtSpotMarketUserDef || B.MarketType == mtSpotMarketAuto))
        B.AddInletDemandUnit();
    // On the priority path under minimum net production cost the store's rows are its
    // schedule: against its market's prices (AddingMarketStoreSchedules) or, for a store
    // of the site's own heat, against the units' priorities (AddingSiteHeatStorePriorities).
    if (B.Store.Restriction == crOutflowLinear || B.Store.Restriction == crTimeSeries) B.LoadRestriction();
    B.ApplyAvailability();
    B.AddExclusions();
    if (!flags.UseMilpSolver && Ctx.fExternalMarketAdded) {
        OpenMarketSink(*Model, B.ElecType);
        // The market takes electricity only: a store of heat (or of any other carrier
        // than electricity) charges from its site's own balance, where an open sink
        // would take every unit's heat unseen.
        if (B.MyElecType != B.ElecType && B.MyElecType == GetETypeNdx(elec)) OpenMarketSink(*Model, B.MyElecType);
    }
}

void TeEngDataCalc::AddingSiteHeatStorePriorities()
{
    TeEngDataCalcContext& Ctx = *FContext;
    if (!Ctx.FCalc || !Ctx.fInletOutLetMapping || FFlags.UseMilpSolver) return;
    TEngBridgeSources& Src = Sources();
    if (FFlags.IslandOperMode != biomNone || Src.WholesaleMarkets().empty()) return;
    TeEngCalculation& model = *Ctx.FCalc;
    const QString elec = Src.BuiltInFuelName(bdtElectricity);
    TInletOutletMapping& map = *Ctx.fInletOutLetMapping;
    map.ScheduledStoreTypes.clear();
    // Site by site, one schedule for all the stores of a carrier there; a site's stores
    // plan around those of the sites before it (the lines join their heat).
    std::vector<TSiteHeatSchedule::TPlanned> planned;
    for (int32_t n = 0; n < model.Nodes().Count(); ++n) {
        TeEngNode* node = model.Nodes().Items(n);
        std::vector<TSiteHeatSchedule> schedules;
        std::vector<TeEngEnergyType*> carriers;
        for (TBridgeInletOutletStore* store : Src.InletOutletStores(n)) {
            if (!store) continue;
            const TBridgeElecMarket* market = Src.ElecMarket(store->ElectricityMarketID);
            if (!market) market = Src.DummyMarket();
            if (!StoreChargesFromSite(*store, market, elec)) continue;
            TeEngEnergyConversionUnit* inlet = map.InletECUList.value(store->UID, nullptr);
            TeEngEnergyConversionUnit* outlet = map.OutletECUList.value(store->UID, nullptr);
            if (!inlet || !outlet) continue;
            TeEngEnergyType* carrier = nullptr;
            for (int32_t i = 0; i < inlet->EnergyTypes().Count() && !carrier; ++i)
                if (inlet->EnergyTypes().At(size_t(i))->Input()) carrier = inlet->EnergyTypes().At(size_t(i))->EnergyType();
            if (!carrier) continue;
            TeEngNodeEnergyTypeSpecific* balance = node->EnergyTypes().GetItemByEnergyType(carrier);
            if (!balance || (balance->Demand() && balance->Demand()->InfiniteInAllPeriods())) continue;
            TeEngStorage* storage = nullptr;
            TeEngNodeEnergyTypeSpecific* kept = nullptr;
            for (int32_t i = 0; i < outlet->EnergyTypes().Count() && !storage; ++i)
                if (outlet->EnergyTypes().At(size_t(i))->Input())
                    if ((kept = node->EnergyTypes().GetItemByEnergyType(outlet->EnergyTypes().At(size_t(i))->EnergyType())))
                        storage = kept->Storage();
            if (!storage) continue;
            const size_t at = size_t(std::find(carriers.begin(), carriers.end(), carrier) - carriers.begin());
            if (at == carriers.size()) {
                carriers.push_back(carrier);
                schedules.emplace_back(model, *node, *balance, carrier);
            }
            schedules[at].Add({inlet, outlet, storage, kept, store->InletEfficiency / 100, store->OutletEfficiency / 100});
        }
        for (TSiteHeatSchedule& schedule : schedules) {
            schedule.Plan(planned);
            const std::vector<std::vector<double>>& shortOf = schedule.Short();
            for (size_t k = 0; k < shortOf.size(); ++k) {
                const TeEngNodeEnergyTypeSpecific* kept = schedule.Stores()[k].Kept;
                // The store's own carrier has nothing else than the fixed flows (no
                // outflow): no stand-in for missing energy there. With an outflow, the
                // stand-in serves it only in the steps the content cannot.
                if (!kept->DemandDefined()) {
                    map.ScheduledStoreTypes.insert(kept->EnergyType());
                    continue;
                }
                std::vector<uint8_t>& open = map.ScheduledShortSteps[kept->EnergyType()];
                open.assign(size_t(model.NumberOfPeriods()) + 1, 0);
                for (size_t s = 0; s < shortOf[k].size() && s < open.size(); ++s) open[s] = shortOf[k][s] > 1e-9;
            }
        }
    }
}

void TeEngDataCalc::AddingMarketStoreSchedules()
{
    TeEngDataCalcContext& Ctx = *FContext;
    if (!Ctx.FCalc || !Ctx.fInletOutLetMapping || FFlags.UseMilpSolver) return;
    TEngBridgeSources& Src = Sources();
    if (FFlags.IslandOperMode != biomNone || Src.WholesaleMarkets().empty()) return;
    TeEngCalculation& model = *Ctx.FCalc;
    const QString elec = Src.BuiltInFuelName(bdtElectricity);
    if (FFlags.StrategyMode != bsmMinimizeNPC) {
        // Under user-defined priorities no market stands beside the sites and no
        // schedule prices a store at its market: it keeps its own priorities and charges
        // only from its site's units. Said once a run (every period's model comes here
        // with the same words).
        QStringList kept;
        for (int32_t n = 0; n < model.Nodes().Count(); ++n)
            for (TBridgeInletOutletStore* store : Src.InletOutletStores(n)) {
                const TBridgeElecMarket* market = store ? Src.ElecMarket(store->ElectricityMarketID) : nullptr;
                if (!market || StoreChargesFromSite(*store, market, elec)) continue;
                const auto* item = dynamic_cast<const TKVBaseData*>(store->Item);
                kept << (item ? item->GetDataName() : store->InletName);
            }
        if (!kept.isEmpty())
            for (const QString& line : StoresKeptFromTheirMarketsNote(kept)) SitesCalcLogWarningOnce(line);
        return;
    }
    if (!Ctx.fExternalMarketAdded) return;
    const int32_t steps = model.NumberOfPeriods() + 1;
    const TInletOutletMapping& map = *Ctx.fInletOutLetMapping;
    std::vector<int32_t> traded;  // the electricity types the stores buy
    for (int32_t n = 0; n < model.Nodes().Count(); ++n) {
        TeEngNode* node = model.Nodes().Items(n);
        for (TBridgeInletOutletStore* store : Src.InletOutletStores(n)) {
            if (!store) continue;
            const TBridgeElecMarket* market = Src.ElecMarket(store->ElectricityMarketID);
            if (!market || StoreChargesFromSite(*store, market, elec)) continue;
            TeEngEnergyConversionUnit* inlet = map.InletECUList.value(store->UID, nullptr);
            TeEngEnergyConversionUnit* outlet = map.OutletECUList.value(store->UID, nullptr);
            TeEngEnergyConversionUnit* demand = map.InletDemandECUList.value(store->UID, nullptr);
            if (!inlet || !outlet) continue;
            const int32_t elecType = GetETypeNdx(store->MyElecEnergyType);
            TeEngEnergyType* carrier = model.EnergyTypes().Items(elecType);
            TeEngStorage* storage = nullptr;
            TeEngNodeEnergyTypeSpecific* kept = nullptr;
            for (int32_t i = 0; i < outlet->EnergyTypes().Count() && !storage; ++i)
                if (outlet->EnergyTypes().At(size_t(i))->Input())
                    if ((kept = node->EnergyTypes().GetItemByEnergyType(outlet->EnergyTypes().At(size_t(i))->EnergyType())))
                        storage = kept->Storage();
            if (!storage) continue;
            std::vector<double> buy, worth;
            if (!MarketStepCosts(store->ElectricityMarketID, steps, buy, worth)) continue;
            // The store's own payments on its charging and discharging come on top.
            const TeEngECUEnergyTypeSpecific* in = inlet->EnergyTypes().GetItemByEnergyTypeNoAdd(carrier);
            const TeEngECUEnergyTypeSpecific* out = outlet->EnergyTypes().GetItemByEnergyTypeNoAdd(carrier);
            for (int32_t s = 0; s < steps; ++s) {
                if (in && in->Input()) buy[size_t(s)] += in->Input()->GetCost(s);
                worth[size_t(s)] = -worth[size_t(s)] - (out && out->Output() ? out->Output()->GetCost(s) : 0.0);
            }
            // A store with an inlet-demand unit charges from the market through it; its
            // inlet (the site's own power) stays off.
            TeEngEnergyConversionUnit& charger = demand ? *demand : *inlet;
            if (demand)
                for (int32_t s = 0; s < steps; ++s) {
                    inlet->SetPriorityOfAllStates(s, EngPriorityBlocked);
                    StoreLock(inlet, s);
                }
            const std::vector<double> shortOf =
                MarketStoreRows(charger, *outlet, carrier, *storage, *kept, buy, worth, store->InletEfficiency / 100,
                                store->OutletEfficiency / 100, model.PeriodLength());
            if (!shortOf.empty()) {
                std::vector<uint8_t>& open = Ctx.fInletOutLetMapping->ScheduledShortSteps[kept->EnergyType()];
                open.assign(shortOf.size(), 0);
                for (size_t s = 0; s < shortOf.size(); ++s) open[s] = shortOf[s] > 0;
            }
            if (std::find(traded.begin(), traded.end(), elecType) == traded.end()) traded.push_back(elecType);
        }
    }
    // The market gives what the stores' charging takes (and every other use of its
    // electricity at the nodes), as its sink takes what they give back: the collation
    // books the exchange from the flows.
    const bool atItsSite = MarketsAtTheirSites();
    const std::vector<int32_t> marketNodes = atItsSite ? MarketNodes() : std::vector<int32_t>{};
    for (const int32_t t : traded) {
        if (model.EnergyTypes().Items(t)->IgnoreWhenDistributingEnergy()) continue;
        for (int32_t n = 0; n < model.Nodes().Count(); ++n) {
            if (atItsSite && std::find(marketNodes.begin(), marketNodes.end(), n) == marketNodes.end()) continue;
            TeEngNodeEnergyTypeSpecific* balance =
                model.Nodes().Items(n)->EnergyTypes().GetItemByEnergyType(model.EnergyTypes().Items(t));
            if (!balance || !balance->SupplyDefined()) model.AddSupply(n, t, false, true, 0);
        }
    }
}

void TeEngDataCalc::OpenMarketSink(TeEngCalculation& Model, int32_t ElecType)
{
    // With a store on the market the electricity stays in the node balances on the
    // priority path (the store's units and the own demand share it), but nothing else in
    // that model stands for the market: every node sells what its units do not use,
    // through an unlimited dump that every electricity output may use in every step.
    TeEngEnergyType* type = Model.EnergyTypes().Items(ElecType);
    if (type->IgnoreWhenDistributingEnergy()) return;
    const int32_t last = Model.NumberOfPeriods();
    // Where the units reach the market only over lines, it takes their power at its own
    // site alone.
    const bool atItsSite = MarketsAtTheirSites();
    const std::vector<int32_t> marketNodes = atItsSite ? MarketNodes() : std::vector<int32_t>{};
    for (int32_t n = 0; n < Model.Nodes().Count(); ++n) {
        TeEngNode* node = Model.Nodes().Items(n);
        TeEngNodeEnergyTypeSpecific* balance = node->EnergyTypes().GetItemByEnergyType(type);
        const bool sink = !atItsSite || std::find(marketNodes.begin(), marketNodes.end(), n) != marketNodes.end();
        if (sink && (!balance || !balance->DumpDefined())) Model.AddDump(n, ElecType, false, true, 0);
        for (int32_t k = 0; k < node->EnergyConversionUnits().Count(); ++k) {
            TeEngECUEnergyTypeSpecific* part =
                node->EnergyConversionUnits().Items(k)->EnergyTypes().GetItemByEnergyTypeNoAdd(type);
            if (!part || !part->Output()) continue;
            for (int32_t i = 0; i <= last; ++i) part->Output()->SetDumpAllowed(i, true);
        }
    }
}

void TeEngDataCalc::CalcStoreTariffPriorities(int32_t aSiteNdx, int32_t aStoreIndex)
{
    TeEngDataCalcContext& Ctx = *FContext;
    TEngBridgeSources& Src = Sources();
    const std::vector<TBridgeInletOutletStore*> stores = Src.InletOutletStores(aSiteNdx);
    if (aStoreIndex < 0 || size_t(aStoreIndex) >= stores.size() || !stores[size_t(aStoreIndex)]) return;
    TBridgeInletOutletStore& st = *stores[size_t(aStoreIndex)];
    const TBridgeElecMarket* market = Src.ElecMarket(st.ElectricityMarketID);
    TEngStoreTariffSources S;
    S.PeriodCount = market ? market->PeriodCount : 0;
    S.InletEfficiency = st.InletEfficiency;
    S.OutletEfficiency = st.OutletEfficiency;
    const int32_t month = Ctx.fMonthNdx;
    TEngBridgeSources::TExprArray prices, amounts;
    for (const auto& e : Ctx.fPayPriceArtExpr) prices.push_back(e.get());
    for (const auto& e : Ctx.fPayAmountArtExpr) amounts.push_back(e.get());
    S.FixedTariff = [&](int32_t Q, bool profit) {
        return Src.CalcGetFixedTariffValue(prices, amounts, month, Q, profit);
    };
    S.StoreCost = [&](int32_t P, bool profit) {
        return Src.CalcInletOutletCosts(prices, amounts, month, st.UID, P, profit);
    };
    S.SetSpotPrice = [&](double v) {
        for (const auto& e : Ctx.fPayPriceArtExpr) e->SetNPOSpotPrice(v);
        for (const auto& e : Ctx.fPayAmountArtExpr) e->SetNPOSpotPrice(v);
    };
    const TEngStoreTariffRows rows = EngStoreTariffPriorities(S);
    st.SetTariffPriorities(rows.Inlet, rows.Outlet, rows.MaxAllowed);
}

}  // namespace kx
