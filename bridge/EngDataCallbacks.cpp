// The engine's callbacks into the bridge (commit handler, unit priority in a step), the
// absorption-chiller priorities, the current-power queries and the store series
// integral, on the bridge's context and sources.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataLinkSources.h"
#include "bridge/EngDataPowerQueries.h"
#include "bridge/EngDataStoreSeries.h"

#include "formula/KVCTimeValue.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/RtlMath.h"
#include "platform/rtl/SysUtils.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"

#include <algorithm>

namespace kx {

namespace {

// The engine unit whose owner is the data item with that id (nullptr when none).
TeEngEnergyConversionUnit* CallbackUnitOfOwner(TeEngCalculation& Model, const TPersistent* Owner)
{
    // Without this test a null owner would match the first engine unit that has no owner object.
    if (!Owner) return nullptr;
    for (int32_t n = 0; n < Model.Nodes().Count(); ++n) {
        TeEngEnergyConversionUnitList& units = Model.Nodes().Items(n)->EnergyConversionUnits();
        for (int32_t u = 0; u < units.Count(); ++u)
            if (units.Items(u)->OwnerObject() == Owner) return units.Items(u);
    }
    return nullptr;
}

// Null entries, items that are not a TEnergyPlant and plants without a State0 are passed over, so
// a plant of the type without a state does not count as found.
bool CallbackAnyUnitOfType(const std::vector<TBridgeProductionUnit*>& Units, TProductionUnitType T)
{
    for (const TBridgeProductionUnit* u : Units)
        if (const auto* p = dynamic_cast<const TEnergyPlant*>(u ? u->Item : nullptr); p && p->State0() &&
                                                                                      p->PUType() == T)
            return true;
    return false;
}

template <class T>
T CallbackMonthEntry(const std::vector<T>& v, int32_t Month)
{
    // A month outside the list yields a value-initialised T instead of reading past the end.
    return Month >= 0 && size_t(Month) < v.size() ? v[size_t(Month)] : T{};
}

}  // namespace

// Collects what the engine's callbacks need into FCommitSources and FPrioritySources before
// solving starts. The lambdas copy the small lists they use, but hold Src by reference and this by
// pointer, so the sources, this object and the items behind the copied pointers must outlive the
// solving.
void TeEngDataCalc::PrepareEngineCallbacks()
{
    TeEngDataCalcContext& Ctx = *FContext;
    TeEngCalculation* Model = Calc();
    if (!Model) return;
    TEngBridgeSources& Src = Sources();
    const TBridgeProjectFlags& flags = Flags();
    const std::vector<TBridgeProductionUnit*> units = Src.ProductionUnits();
    const std::vector<TBridgeMarket> markets = Src.WholesaleMarkets();
    const std::vector<TBridgeInletOutletStore*> stores = Src.InletOutletStores(-1);
    // Created once and then kept, because the commit sources hold a raw pointer to this vector.
    // ModifyingAbsorpCoolerPriorities fills the same object.
    if (!Ctx.fBestChillerECUList) Ctx.fBestChillerECUList = std::make_unique<std::vector<TeEngEnergyConversionUnit*>>();

    TEngCommitSources& S = FCommitSources;
    // Starts from empty sources; otherwise a second preparation would append its units and stores
    // behind the earlier ones.
    S = TEngCommitSources{};
    S.MinimizeNPC = flags.StrategyMode == bsmMinimizeNPC;
    S.TradingModule = flags.TradingIsMainApp;
    S.PrivateWireEnabled = flags.PrivateWireOperationEnabled;
    S.IslandOperMode = TIslandOperMode(int32_t(flags.IslandOperMode));
    // A project without wholesale markets counts as island operation too, whatever its mode says.
    S.IslandOperation = flags.IslandOperMode != biomNone || markets.empty();
    S.AbsorptionChillerFound = CallbackAnyUnitOfType(units, puAbsorpCool);
    S.ElectricalChillerFoundAuto = CallbackAnyUnitOfType(units, puElectricalCool);
    S.ElecName = Src.BuiltInFuelName(bdtElectricity);
    S.HeatName = Src.BuiltInFuelName(bdtHeat);
    S.ProcHeatName = Src.BuiltInFuelName(bdtProcHeat);
    S.CoolName = Src.BuiltInFuelName(bdtCooling);
    S.ElecDemand = Src.ElecDemandSeries(Ctx.fYearNdx);
    S.ElecDemandMarketId = Src.ElecDemandMarketId();
    // An entry is pushed for every unit, with default values if it is not a TEnergyPlant, so
    // positions in S.Units match those in the bridge's unit list.
    for (TBridgeProductionUnit* u : units) {
        TEngCommitSources::TUnit r;
        if (auto* p = dynamic_cast<TEnergyPlant*>(u ? u->Item : nullptr)) {
            r.ECU = CallbackUnitOfOwner(*Model, p);
            r.MarketId = p->ElectricityMarketID();
            r.ElProduction = p->Elproduction();
            r.ElConsumption = p->ElConsumption();
            r.PrivateWire = p->HasPrivateWire();
            r.Type = p->PUType();
            r.AutoPrio = p->AutoPrioType();
            r.PrioBand = p->GetPrioBand();
        }
        S.Units.push_back(r);
    }
    const TInletOutletMapping* map = Ctx.fInletOutLetMapping.get();
    for (TBridgeInletOutletStore* st : stores) {
        TEngCommitSources::TStore r;
        r.UniqueId = st->UID;
        // Without a mapping the store is still listed, with its engine units left at their
        // defaults, so S.Stores keeps the order of the stores list that the lambdas below index.
        if (map) {
            r.Inlet = map->InletECUList.value(st->UID, nullptr);
            r.Outlet = map->OutletECUList.value(st->UID, nullptr);
        }
        r.OutletCapacity = st->OutletCapacity();
        S.Stores.push_back(r);
    }
    // A local copy lets the lambda capture the plain id instead of reaching into FCommitSources.
    const uint32_t demandMarket = S.ElecDemandMarketId;
    // Looks up the market by the unit's owner: no owner means the market of the electricity
    // demand, a plant or a store gives its own market, and an unknown owner gives 0.
    S.UnitMarketId = [stores, demandMarket](const TeEngEnergyConversionUnit& E) -> uint32_t {
        const TPersistent* owner = E.OwnerObject();
        if (!owner) return demandMarket;
        if (const auto* p = dynamic_cast<const TEnergyPlant*>(owner)) return p->ElectricityMarketID();
        for (const TBridgeInletOutletStore* st : stores)
            if (st->Item == owner) return st->ElectricityMarketID;
        return 0;
    };
    // Turns a market id into its position in the wholesale list, or -1. With the ids 12 and 7, id
    // 7 gives 1. IsPrivateWire and MarketUid take such a position.
    S.MarketIndex = [markets](uint32_t id) -> int32_t {
        for (size_t i = 0; i < markets.size(); ++i)
            if (markets[i].UID == id) return int32_t(i);
        return -1;
    };
    // Runs parallel to markets; one without an electricity market record is entered as false to
    // keep the positions aligned.
    std::vector<bool> privateWire;
    for (const TBridgeMarket& m : markets) {
        const TBridgeElecMarket* em = Src.ElecMarket(m.UID);
        privateWire.push_back(em && em->PrivateWire);
    }
    S.AnyPrivateWireMarket = std::find(privateWire.begin(), privateWire.end(), true) != privateWire.end();
    // The range check lets callers pass the -1 of MarketIndex directly and get false.
    S.IsPrivateWire = [privateWire](int32_t i) { return i >= 0 && size_t(i) < privateWire.size() && privateWire[size_t(i)]; };
    S.MarketUid = [markets](int32_t i) { return i >= 0 && size_t(i) < markets.size() ? markets[size_t(i)].UID : 0u; };
    S.PlantOperational = [&Src](int32_t p, TDateTime t) { return Src.ProductionUnitOperational(p, t); };
    // The index is not checked here or in StoreOutflowOn: s must be a valid position in the stores
    // list.
    S.StoreInOperation = [stores](int32_t s, TDateTime t) { return stores[size_t(s)]->InOperation(t); };
    const int32_t year = Ctx.fYearNdx;
    // True in steps where the outflow series is above 0, and only for stores restricted to outflow
    // on/off that have such a series. An unknown series counts as off.
    S.StoreOutflowOn = [stores, &Src, year](int32_t s, TDateTime t) {
        const TBridgeInletOutletStore* st = stores[size_t(s)];
        if (st->Restriction != crOutflowOnOff || st->OutflowSeries == 0) return false;
        const int32_t w = Src.WeatherIndex(st->OutflowSeries);
        return w >= 0 && Src.WeatherValue(w, year, t) > 0;
    };
    // Leads from the commit handler back into this object, which prices the unit with
    // FPrioritySources.
    S.UpdatePriorityInPeriod = [this](TDateTime t, TeEngEnergyConversionUnit* u, double L, bool cover) {
        UpdatePriorityInPeriod(t, u, L, cover);
    };
    // Passed by address, so the handler reads the priorities as they stand when it runs, not as
    // they were at preparation.
    S.TransformerPriorities = &Ctx.fTransformerPriorities;
    S.BestChillers = Ctx.fBestChillerECUList.get();
    S.CoolingRankedByCost = Ctx.fCoolingRankedByCost;

    TEngUnitPrioritySources& P = FPrioritySources;
    P = TEngUnitPrioritySources{};
    P.AnyPaymentFormula = !Ctx.fPayAmountArtExpr.empty();
    P.ElecName = S.ElecName;
    P.HeatName = S.HeatName;
    P.ProcHeatName = S.ProcHeatName;
    P.CoolName = S.CoolName;
    P.HeatId = BridgeBuiltInFuelIds[bdtHeat];
    P.ProcHeatId = BridgeBuiltInFuelIds[bdtProcHeat];
    P.CoolId = BridgeBuiltInFuelIds[bdtCooling];
    std::vector<TEnergyPlant*> plants;
    // Units that are not plants leave a null entry, which keeps each plant's position equal to its
    // unit index for HighLowPrio.
    for (TBridgeProductionUnit* u : units) plants.push_back(dynamic_cast<TEnergyPlant*>(u ? u->Item : nullptr));
    auto unitIndex = [plants](const TEnergyPlant& p) {
        const auto it = std::find(plants.begin(), plants.end(), &p);
        return it == plants.end() ? -1 : int32_t(it - plants.begin());
    };
    // Taken once: the flags read the power curves' dictionaries, which the solving
    // thread must not touch.
    std::vector<std::pair<const TPersistent*, TEngPriorityUnit>> infos;
    for (TEnergyPlant* p : plants)
        if (p) infos.emplace_back(p, EngPriorityUnitOf(*p));
    // Finds the prepared record through the engine unit's owner. If there is none it returns false
    // and leaves out untouched.
    P.UnitOf = [infos](TeEngEnergyConversionUnit* u, TEngPriorityUnit& out) {
        for (const auto& [owner, info] : infos)
            if (owner == u->OwnerObject()) {
                out = info;
                return true;
            }
        return false;
    };
    P.HighLowPrio = [unitIndex](const TEngPriorityUnit& p) {
        return HighLowPrioValue(p.AutoPrio, p.Plant->PUType(), unitIndex(*p.Plant));
    };
    // The spot price series of each unit's market, taken now (not on the solving thread).
    std::vector<std::pair<const TEnergyPlant*, const TTimeValue*>> spots;
    for (TEnergyPlant* p : plants)
        if (p) spots.emplace_back(p, UnitSpotPriceSeries(*p));
    // Ranked by their cost of cooling, the chillers are re-priced without their band too.
    const bool withoutBand = Ctx.fCoolingRankedByCost;
    // Prices a plant at a point in time. A missing plant gives 0, a plant without a usable curve
    // gives EngPriorityBlocked. Month and formulas are read from the context at the time of the
    // call, while the spot series and the band rule were fixed at preparation.
    P.NPCPriority = [this, spots, withoutBand](const TEngNPCRequest& r) {
        TeEngDataCalcContext& C = *FContext;
        TPowerCurve* curve = nullptr;
        if (!r.Plant) return 0.0;
        // The working curve is the one CalcPowerCurve fills for the current load, so it has to be
        // calculated before a request asks for it. Without it the first curve of State0 is used.
        if (r.WorkingCurve && C.fPowercurve) curve = C.fPowercurve.get();
        else if (TOperState* s0 = r.Plant->State0(); s0 && s0->PowerCurve().Count() > 0)
            curve = &s0->PowerCurve().Items(0);
        // A unit without power curve has nothing to price.
        if (!curve) return EngPriorityBlocked;
        // The amount formulas are shared by all plants, so the electricity period of this plant
        // has to be set on them before each pricing.
        for (const TFormulaObject& a : C.fPayAmountArtExpr)
            if (a) a->SetNPCElecPeriodNdx(CallbackMonthEntry(r.Plant->NPCElecPeriodAr, C.fMonthNdx));
        const TTimeValue* spot = nullptr;
        for (const auto& [p, s] : spots)
            if (p == r.Plant) spot = s;
        std::vector<double> scratch;
        const double v = UnitNPCAt(*r.Plant, *curve, r.Time, spot, r.ResDemand, r.CoverOwnDemand, scratch);
        const bool banded = r.Plant->AutoPrioType() == aptCalc && r.Plant->GetPrioBand() != 0;
        // The band is taken off only for calculated priorities that have one: 120 with a band of
        // 20 becomes 100. The blocked value is a marker and must come through unchanged, or it
        // would no longer compare equal.
        return withoutBand && banded && v != EngPriorityBlocked ? v - r.Plant->GetPrioBand() : v;
    };
    P.CalcPowerCurve = [this](TeEngEnergyConversionUnit* u, double L, int32_t k, bool residual) {
        if (u && FContext->fPowercurve) CalcPowerCurve(*u, L, k, *FContext->fPowercurve, residual);
    };
    P.BlowOffCount = [&Src](uint32_t fuel) { return Src.BlowOffCountByType(fuel); };
    // Set last, once both sets of sources are complete, because ECUInserted and
    // UpdatePriorityInPeriod do their work only when it is true.
    FCallbacksPrepared = true;
}

bool TeEngDataCalc::EngineUnitInserted(TSortInfo* Item, bool /*fullCommit*/) { return ECUInserted(Item); }

bool TeEngDataCalc::ECUInserted(TSortInfo* Item)
{
    // Without prepared sources (a model built without the transmission step) there is
    // nothing to re-price: reading the calculation-side objects here, on the solving
    // thread, would race the other periods.
    if (!Item || !Calc() || !FCallbacksPrepared) return false;
    // The handler is a temporary, so anything that must last from one insertion to the next has to
    // live in the model or in what FCommitSources points to.
    return TEngCommitHandler(*Calc(), FCommitSources).ECUInserted(*Item);
}

void TeEngDataCalc::RepriceInletOutletPair(TeEngEnergyConversionUnit* Inlet, TeEngEnergyConversionUnit* Outlet,
                                           int32_t k, int32_t Row, double U)
{
    // Stays 0 if no store matches. One matching side is enough, and a null side is ignored so that
    // it cannot match a store whose own pointer is null.
    double capacity = 0;
    for (const auto& st : FCommitSources.Stores)
        if ((Outlet && st.Outlet == Outlet) || (Inlet && st.Inlet == Inlet)) capacity = st.OutletCapacity;
    EngRepriceInletOutletPair(Inlet, Outlet, k, EngTransformerPair(FContext->fTransformerPriorities, Row, k), U,
                              capacity, FCommitSources.IslandOperation);
}

void TeEngDataCalc::UpdatePriorityInPeriod(TDateTime ATime, TeEngEnergyConversionUnit* AUnit, double ALoad,
                                           bool ACoverOwnDemand)
{
    // Same condition as in ECUInserted: without prepared sources the priority stays as it is.
    if (!Calc() || !FCallbacksPrepared) return;
    EngUpdatePriorityInPeriod(*Calc(), FPrioritySources, ATime, AUnit, ALoad, ACoverOwnDemand);
}

bool TeEngDataCalc::NeedsAbsorpCoolerPriorities()
{
    return CallbackAnyUnitOfType(Sources().ProductionUnits(), puAbsorpCool);
}

// Gathers the engine units with their plants, supplies two lookups, the cooling ratio and the
// user's priority limit, and lets EngModifyAbsorpCoolerPriorities work on the model and the best
// chiller list.
void TeEngDataCalc::ModifyingAbsorpCoolerPriorities()
{
    TeEngDataCalcContext& Ctx = *FContext;
    TeEngCalculation* Model = Calc();
    if (!Model) return;
    // Ranked by the cost of their heat already (AddingPriorityPathPriorities).
    if (Ctx.fCoolingRankedByCost) return;
    TEngBridgeSources& Src = Sources();
    const std::vector<TBridgeProductionUnit*> units = Src.ProductionUnits();
    TEngChillerSources S;
    S.Mode = Flags().StrategyMode == bsmMinimizeNPC ? smMinimizeNPC : smUserDefined;
    // Judged from the bridge's whole unit list, not from the engine units collected below.
    S.ElectricalChillerFound = CallbackAnyUnitOfType(units, puElectricalCool);
    // Node by node, each node's units in order.
    for (int32_t n = 0; n < Model->Nodes().Count(); ++n) {
        TeEngEnergyConversionUnitList& list = Model->Nodes().Items(n)->EnergyConversionUnits();
        for (int32_t u = 0; u < list.Count(); ++u) {
            auto* p = dynamic_cast<TEnergyPlant*>(list.Items(u)->OwnerObject());
            // Engine units owned by something other than a plant, or by a plant without a state,
            // take no part in the ranking.
            if (!p || !p->State0()) continue;
            S.Units.push_back({list.Items(u), p, p->PUType(), p->AutoPrioType()});
        }
    }
    TKXArtExpression* curveExpr = Ctx.fPCurveArtExpr.get();
    // Cooling produced per unit of heat consumed, from the first power curve of State0. Heat of 60
    // plus process heat of 40 with 70 of cooling gives 0.7; no curve or no heat gives 0 instead of
    // a division by zero.
    S.CoolingRatio = [Model, curveExpr](const TEngChillerUnit& A, int32_t k) {
        const TOperState* s0 = A.Plant->State0();
        if (!s0 || s0->PowerCurve().Count() == 0) return 0.0;
        const TPowerCurve& pc = s0->PowerCurve().Items(0);
        const TDateTime t = EngModelStepStart(*Model, k);
        auto value = [&](TPowerValue pv) -> double {
            // A column given as a function is evaluated for the start of step k; otherwise, or
            // without a curve expression, the stored number is used.
            if (pc.UseFunctionInPowerCurve(pv) && curveExpr) return curveExpr->ComputeStrN(t, pc.ColumnEx(pv));
            return pc.ColumnValue(pv);
        };
        const double h = value(pvHeatCon) + value(pvProcHeatCon);
        return h == 0 ? 0.0 : value(pvCoolProd) / h;
    };
    TKXArtExpression* general = Ctx.fArtExpr.get();
    // Two units are involved: the limit is read from the state of A, while the market of B decides
    // how it is looked up. Market types other than the two handled below give 0.
    S.UserMaxAllowed = [&Src, general](const TEngChillerUnit& A, const TEngChillerUnit& B, TDateTime t) -> double {
        TOperState* s0 = A.Plant->State0();
        if (!s0) return 0;
        const TBridgeElecMarket* m = Src.ElecMarket(B.Plant->ElectricityMarketID());
        if (m && m->MarketType == mtFixedTariffsUserDef) {
            const TTimeValue* tv = m->PeriodSeries();
            // The series gives the number of the tariff period, used as index into the limits: a
            // value of 2.0 picks the third entry. A missing series counts as period 0, and a
            // number outside the list gives 0.
            const int64_t g = Round(tv ? tv->Value(t) : 0.0);
            TDoubleAr& ar = s0->MaxAllowedPrioNew();
            return g >= 0 && g < ar.Count() ? ar.GetItem(int32_t(g)) : 0.0;
        }
        // A unit without a market is treated like one on the user-defined spot market: its limit
        // comes from the formula text.
        if (!m || m->MarketType == mtSpotMarketUserDef) {
            if (!general) return 0;
            // The time has to be set before the evaluation, since the expression object is shared
            // and would otherwise keep the time of an earlier use.
            general->SetEvalTime(t);
            return general->ComputeStrN(t, s0->MaxAllowedFunc());
        }
        return 0;
    };
    if (!Ctx.fBestChillerECUList) Ctx.fBestChillerECUList = std::make_unique<std::vector<TeEngEnergyConversionUnit*>>();
    EngModifyAbsorpCoolerPriorities(*Model, S, *Ctx.fBestChillerECUList);
}

// The result replaces the value in lStore; it is not added to it.
void TeEngDataCalc::CollateStoreTS(TDateTime DtFrom, TDateTime DTTo, const TTimeValue& TS, double& lStore) const
{
    lStore = EngStoreSeriesIntegral(DtFrom, DTTo, TS);
}

double TeEngDataCalc::ConsPowerNow(uint32_t lUID, const QString& AEnergyType, bool aIsInput, bool /*aIsFuel*/) const
{
    // The step, unit and highest priority in question are not parameters. They come from the
    // context, so the answer depends on what was put there before the query.
    const TeEngDataCalcContext& Ctx = *FContext;
    return EngConsPowerNow(Calc(), {Ctx.fNdxForPAPFunctions, Ctx.fUidForPAPFunctions, Ctx.fMaxPrioForPAPFunctions},
                           lUID, AEnergyType, aIsInput);
}

// Unit ids arrive as double and are converted by EngQueryUid. The first flag passed on picks the
// side: false asks for the unit's output, true for its input.
double TeEngDataCalc::HeatPowerNow(double lEA) const
{
    return ConsPowerNow(EngQueryUid(lEA), Sources().BuiltInFuelName(bdtHeat), false, false);
}
double TeEngDataCalc::HeatConsPowerNow(double lEA) const
{
    return ConsPowerNow(EngQueryUid(lEA), Sources().BuiltInFuelName(bdtHeat), true, false);
}
double TeEngDataCalc::ProcHeatPowerNow(double lEA) const
{
    return ConsPowerNow(EngQueryUid(lEA), Sources().BuiltInFuelName(bdtProcHeat), false, false);
}
double TeEngDataCalc::CoolingPowerNow(double lEA) const
{
    return ConsPowerNow(EngQueryUid(lEA), Sources().BuiltInFuelName(bdtCooling), false, false);
}

namespace {

// The own electricity carrier of the production unit with the id; the built-in
// electricity carrier's name for an id without production unit.
QString CallbackUnitElecName(TEngBridgeSources& Src, uint32_t uid)
{
    // An id that belongs to a unit which is not a TEnergyPlant falls through to the built-in name
    // as well.
    for (const TBridgeProductionUnit* u : Src.ProductionUnits())
        if (u && u->UID == uid)
            if (const auto* p = dynamic_cast<const TEnergyPlant*>(u->Item)) return p->getMyElecEnergyType();
    return Src.BuiltInFuelName(bdtElectricity);
}

}  // namespace

// Unlike heat and cooling, electricity may run under a carrier name of the unit's own, so the name
// is looked up per unit first.
double TeEngDataCalc::ElecProdPowerNow(double lEA) const
{
    const uint32_t uid = EngQueryUid(lEA);
    return ConsPowerNow(uid, CallbackUnitElecName(Sources(), uid), false, false);
}
double TeEngDataCalc::ElecConsPowerNow(double lEA) const
{
    const uint32_t uid = EngQueryUid(lEA);
    return ConsPowerNow(uid, CallbackUnitElecName(Sources(), uid), true, false);
}
double TeEngDataCalc::FuelPowerNow(double lEA, double lFUid) const
{
    const uint32_t uid = EngQueryUid(lEA);
    const uint32_t fuel = EngQueryUid(lFUid);
    // Fuel use is queried under the fuel's data name with a suffix, so a fuel named Gas is asked
    // for as Gas_FuelCons. An unknown fuel id leaves just the suffix as name.
    QString name;
    for (const TBridgeFuel& f : Sources().Fuels())
        if (f.UID == fuel) name = f.DataName;
    return ConsPowerNow(uid, name + QStringLiteral("_FuelCons"), true, true);
}

namespace {

// Fetches the entry stored under key 0. A missing key and a null entry raise the same error, so
// callers get a usable pointer or an exception.
TeEngEnergyConversionUnit* CallbackKeyZero(const QHash<uint32_t, TeEngEnergyConversionUnit*>& H)
{
    const auto it = H.constFind(0);
    if (it == H.constEnd() || !it.value()) throw EListError(QStringLiteral("Item not found"));
    return it.value();
}

}  // namespace

// Works on the pair that belongs to exported electricity, for the step index held in the context.
// The name is not used, and a missing mapping raises the same error as a missing entry.
double TeEngDataCalc::AInternalELConsPowerNow(const QString& /*AName*/)
{
    TExternalElectricityMapping* m = FContext->fExternalElectricityMapping.get();
    if (!m) throw EListError(QStringLiteral("Item not found"));
    return EngInternalElPowerNow(CallbackKeyZero(m->ImportTheExportedECUList), CallbackKeyZero(m->ExportECUList),
                                 FContext->fNdxForPAPFunctions);
}

// Mirror of AInternalELConsPowerNow for the pair that belongs to imported electricity.
double TeEngDataCalc::AInternalELProdPowerNow(const QString& /*AName*/)
{
    TExternalElectricityMapping* m = FContext->fExternalElectricityMapping.get();
    if (!m) throw EListError(QStringLiteral("Item not found"));
    return EngInternalElPowerNow(CallbackKeyZero(m->ExportTheImportedECUList), CallbackKeyZero(m->ImportECUList),
                                 FContext->fNdxForPAPFunctions);
}

}  // namespace kx
