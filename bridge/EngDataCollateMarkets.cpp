// The market steps of the collation: the month's sale and purchase peaks of every
// electricity market and priority group, and the month's exchange with its CO2, the
// year's export and import series and the month's import and export peaks.
#include "bridge/EngDataCalcContext.h"
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataCollate.h"
#include "bridge/EngDataMarketChoice.h"

#include <algorithm>
#include <cmath>

namespace kx {

namespace {

TeEngBaseDataLoads* CollateMarketLine(TeEngEnergyConversionUnit* U, bool Output)
{
    if (!U || U->EnergyTypes().Count() == 0) return nullptr;
    TeEngECUEnergyTypeSpecific* p = U->EnergyTypes().Items(0);
    return Output ? static_cast<TeEngBaseDataLoads*>(p->Output()) : static_cast<TeEngBaseDataLoads*>(p->Input());
}

}  // namespace

double TeEngDataCollate::ExternalMarketFlow(int32_t m, int32_t k, bool Export) const
{
    const TExternalElectricityMapping* map = FCtx.fExternalElectricityMapping.get();
    if (!map) return 0.0;
    TeEngEnergyConversionUnit* u = (Export ? map->ExportECUList : map->ImportECUList).value(uint32_t(m), nullptr);
    if (!u) return 0.0;
    if (u->EnergyTypes().Count() == 0)
        throw Exception(QStringLiteral("The external market unit \"%1\" has no energy type.").arg(u->Name()));
    TeEngBaseDataLoads* l = CollateMarketLine(u, !Export);
    return l ? l->CachedLoad(k, 1.0) * u->GetDelta(k) : 0.0;
}

const double* TeEngDataCollate::PriorityPathMarketBalance(int32_t k, const std::vector<TeEngEnergyConversionUnit*>& Units)
{
    if (k < 0 || (!FBalanceDone.empty() && Units != FBalanceUnits)) {
        FBalanceRow.assign(2 * size_t(std::max(FT.MarketCount(), 0)), 0.0);
        ComputePriorityPathMarketBalance(k, Units, FBalanceRow.data());
        return FBalanceRow.data();
    }
    if (FBalanceDone.empty()) {
        FBalanceUnits = Units;
        FBalanceMarkets = size_t(std::max(FT.MarketCount(), 0));
        const size_t steps = size_t(std::max(FSteps.N, 0)) + 1;
        FBalanceDone.assign(steps, 0);
        FBalances.assign(steps * 2 * FBalanceMarkets, 0.0);
    }
    const size_t nm = FBalanceMarkets;
    if (size_t(k) >= FBalanceDone.size()) {
        FBalanceDone.resize(size_t(k) + 1, 0);
        FBalances.resize((size_t(k) + 1) * 2 * nm, 0.0);
    }
    double* at = FBalances.data() + size_t(k) * 2 * nm;
    if (!FBalanceDone[size_t(k)]) {
        ComputePriorityPathMarketBalance(k, Units, at);
        FBalanceDone[size_t(k)] = 1;
    }
    return at;
}

void TeEngDataCollate::ComputePriorityPathMarketBalance(int32_t k, const std::vector<TeEngEnergyConversionUnit*>& Units,
                                                         double* Out)
{
    ComputePriorityPathMarketBalance(k, Units, size_t(std::max(FT.MarketCount(), 0)), MarketShares(), Out);
}

void TeEngDataCollate::ComputePriorityPathMarketBalance(int32_t k, const std::vector<TeEngEnergyConversionUnit*>& Units,
                                                        size_t nm, const std::vector<char>& share, double* Out)
{
    const int32_t markets = int32_t(nm);
    const double* P = nullptr;
    const double* C = nullptr;
    double D = 0;
    if (FReads && k >= 0 && size_t(k) < FReads->MarketFlowsDone.size() && FReads->MarketFlowsDone[size_t(k)] &&
        FReads->MarketFlows.size() >= (size_t(k) + 1) * (2 * nm + 1)) {
        const double* at = FReads->MarketFlows.data() + size_t(k) * (2 * nm + 1);
        P = at;
        C = at + nm;
        D = at[2 * nm];
    } else {
        PriorityPathMarketFlows(k, Units, FBalanceP, FBalanceC, D);
        P = FBalanceP.data();
        C = FBalanceC.data();
    }
    const TDateTime t = FSteps.TimeOfStep(k);
    for (int32_t m = 0; m < markets; ++m) {
        // The demand and the blow-off units' use count once, on the first market of their
        // carrier.
        const char s = share[size_t(m)];
        const double B = FBalanceWithoutBlowOff || !(s & 1) ? 0.0 : FT.BlowOffElecCons(FT.MarketFuel(m), t);
        const double Dm = s & 2 ? D : 0.0;
        Out[size_t(m)] = std::max(0.0, P[size_t(m)] - C[size_t(m)] - Dm - B);
        Out[nm + size_t(m)] = std::max(0.0, C[size_t(m)] + Dm - P[size_t(m)] + B);
    }
}

const std::vector<char>& TeEngDataCollate::MarketShares()
{
    const int32_t markets = FT.MarketCount();
    if (FMarketShares.size() == size_t(std::max(markets, 0))) return FMarketShares;
    FMarketShares.assign(size_t(std::max(markets, 0)), 0);
    // Without a known electricity carrier the first market takes the demand.
    const uint32_t elec = FT.ElectricityFuel();
    bool demandPlaced = false;
    for (int32_t m = 0; m < markets; ++m) {
        bool first = true;
        for (int32_t n = 0; n < m && first; ++n) first = FT.MarketFuel(n) != FT.MarketFuel(m);
        if (!first) continue;
        char s = 1;
        if (!demandPlaced && (elec == 0 || FT.MarketFuel(m) == elec)) {
            s |= 2;
            demandPlaced = true;
        }
        FMarketShares[size_t(m)] = s;
    }
    return FMarketShares;
}

void TeEngDataCollate::PriorityPathMarketFlows(int32_t k, const std::vector<TeEngEnergyConversionUnit*>& Units,
                                               std::vector<double>& P, std::vector<double>& C, double& D,
                                               bool WithDemand)
{
    const int32_t markets = FT.MarketCount();
    const size_t nm = size_t(std::max(markets, 0));
    P.assign(nm, 0.0);
    C.assign(nm, 0.0);
    // The carriers, markets, stores and lines do not change while a period is collated:
    // each term's lines are found at the first step.
    if (!FFlowTermsFound || FFlowTermsUnits != Units || FFlowTermsMarkets != nm) {
        FFlowTerms.clear();
        FLossTerms.clear();
        FFlowTermsUnits = Units;
        FFlowTermsMarkets = nm;
        FFlowTermsFound = true;
        std::vector<QString> carrier(nm);
        for (int32_t m = 0; m < markets; ++m)
            for (int32_t i = 0; i < FT.FuelCount(); ++i)
                if (FT.FuelUid(i) == FT.MarketFuel(m)) carrier[size_t(m)] = FT.FuelName(i);
        const std::vector<TPriorityPathMarket>& reachable = FCtx.fPriorityPathMarkets;
        auto term = [this, &reachable](size_t m, bool Output, TeEngEnergyConversionUnit* U, const QString& Carrier,
                                       int32_t Site = -2) {
            if (!U) return;
            TFlowTerm t;
            t.Market = m;
            t.Output = Output;
            t.Unit = U;
            // A unit (not a store) that reaches several markets of the carrier.
            if (Site > -2 && reachable.size() == FFlowTermsMarkets) {
                t.Reach = ReachableMarkets(reachable, int32_t(m), Site);
                if (t.Reach.size() < 2) t.Reach.clear();
            }
            const TeEngECUEnergyTypeSpecificList& parts = U->EnergyTypes();
            for (int32_t i = 0; i < parts.Count(); ++i) {
                TeEngECUEnergyTypeSpecific* p = parts.At(size_t(i));
                TeEngBaseDataLoads* l = Output ? static_cast<TeEngBaseDataLoads*>(p->Output())
                                               : static_cast<TeEngBaseDataLoads*>(p->Input());
                if (l && l->Name() == Carrier) t.Lines.push_back(l);
            }
            if (!t.Lines.empty()) FFlowTerms.push_back(std::move(t));
        };
        // Whatever of a carrier a unit or store takes or gives is exchanged with a market of
        // that carrier: its own market when that one trades the carrier, else the first of
        // the carrier at its site, else the first of the carrier without a site, else the
        // first of the carrier (the solver path links the other sites through their lines).
        auto marketOf = [&](int32_t Own, const QString& Carrier, int32_t Site) -> int32_t {
            if (Carrier.isEmpty()) return -1;
            if (Own >= 0 && Own < markets && carrier[size_t(Own)] == Carrier) return Own;
            int32_t siteLess = -1, any = -1;
            for (int32_t m = 0; m < markets; ++m) {
                if (carrier[size_t(m)] != Carrier) continue;
                const int32_t s = FT.MarketSiteNdx(m);
                if (s == Site && Site >= 0) return m;
                if (s < 0 && siteLess < 0) siteLess = m;
                if (any < 0) any = m;
            }
            return siteLess >= 0 ? siteLess : any;
        };
        auto siteOf = [](TeEngEnergyConversionUnit* U) { return U && U->Node() ? U->Node()->NodeIndex() : -1; };
        for (TCollateStore* S : FT.InletOutletStores()) {
            TeEngEnergyConversionUnit* in = nullptr;
            TeEngEnergyConversionUnit* out = nullptr;
            TeEngEnergyConversionUnit* demand = nullptr;  // charges from the market
            if (const TInletOutletMapping* map = FCtx.fInletOutLetMapping.get()) {
                in = map->InletECUList.value(S->UID, nullptr);
                out = map->OutletECUList.value(S->UID, nullptr);
                demand = map->InletDemandECUList.value(S->UID, nullptr);
            }
            // A store charged from its site's own carrier (a heat store) trades with no
            // market unless some market trades that carrier.
            const int32_t m = marketOf(FT.MarketIndexOfUid(S->ElectricityMarketID), S->ElecEnergyType, S->SiteNdx);
            if (m < 0) continue;
            term(size_t(m), false, in, S->ElecEnergyType);
            term(size_t(m), true, out, S->ElecEnergyType);
            term(size_t(m), false, demand, S->ElecEnergyType);
        }
        // Every unit's flows of every traded carrier (its fuels too).
        std::vector<QString> traded;
        for (const QString& c : carrier)
            if (!c.isEmpty() && std::find(traded.begin(), traded.end(), c) == traded.end()) traded.push_back(c);
        for (int32_t u = 0; u < int32_t(Units.size()); ++u) {
            TeEngEnergyConversionUnit* U = Units[size_t(u)];
            for (const QString& c : traded) {
                const int32_t m = marketOf(FT.UnitMarketIndex(u), c, siteOf(U));
                if (m < 0) continue;
                term(size_t(m), true, U, c, siteOf(U));
                term(size_t(m), false, U, c, siteOf(U));
            }
        }
        // What a node's stand-ins gave or took of a traded carrier in the balance (a site
        // the market reaches only over a line of limited capacity) no market exchanged:
        // the demand not met there is not bought, an excess that could not leave the site
        // is not sold.
        for (int32_t n = 0; n < FEng.Nodes().Count(); ++n) {
            const TeEngEnergyConversionUnitList& standIns = FEng.Nodes().Items(n)->EnergyConversionUnits();
            for (int32_t u = 0; u < standIns.Count(); ++u) {
                TeEngEnergyConversionUnit* U = standIns.Items(u);
                const bool missing = IsMissingEnergyUnit(U->Name());
                if ((!missing && !IsProductionNotPossibleUnit(U->Name())) || U->EnergyTypes().Count() == 0) continue;
                const TeEngEnergyType* type = U->EnergyTypes().Items(0)->EnergyType();
                if (type->IgnoreWhenDistributingEnergy()) continue;
                const int32_t m = marketOf(-1, type->Name(), n);
                if (m >= 0) term(size_t(m), missing, U, type->Name());
            }
        }
        // A line's loss of a traded carrier in the nodes' balances (outside them no line
        // carries it) is taken at its receiving site in every step.
        const TeEngTransmissionList& lines = FEng.Transmissions();
        for (int32_t t = 0; t < lines.Count(); ++t) {
            const TeEngTransmission* line = lines.At(size_t(t));
            const TeEngEnergyType* type = line->EnergyType();
            if (!line->LossDefined() || type->IgnoreWhenDistributingEnergy()) continue;
            const int32_t m = marketOf(-1, type->Name(), line->NodeTo() ? line->NodeTo()->NodeIndex() : -1);
            if (m >= 0) FLossTerms.push_back({size_t(m), line});
        }
    }
    for (const TLossTerm& t : FLossTerms) C[t.Market] += t.Line->GetLoss(k);
    // Each term's lines are summed on their own, then added (as one unit's flow of a
    // carrier always was).
    for (const TFlowTerm& t : FFlowTerms) {
        double sum = 0;
        for (TeEngBaseDataLoads* l : t.Lines) sum += l->CachedLoad(k, t.Unit->GetDelta(k));
        const size_t m = t.Reach.empty() ? t.Market : size_t(MarketAtStep(FCtx.fPriorityPathMarkets, t.Reach, k, t.Output));
        (t.Output ? P : C)[m] += sum;
    }
    if (WithDemand) D = FT.ElectricityDemandAt(FSteps.TimeOfStep(k));
}

void TeEngDataCollate::MarketStepAt(size_t nm, int32_t m, int32_t k, TDateTime t, double& CO2Import, double& CO2Export,
                                    int32_t& Group, bool WithCO2) const
{
    if (FReads && k >= 0 && size_t(k) < FReads->MarketStepsDone.size() && FReads->MarketStepsDone[size_t(k)] &&
        size_t(m) < nm && FReads->MarketSteps.size() >= (size_t(k) + 1) * 3 * nm) {
        const double* at = FReads->MarketSteps.data() + (size_t(k) * nm + size_t(m)) * 3;
        CO2Import = at[0];
        CO2Export = at[1];
        Group = int32_t(at[2]);
        return;
    }
    if (WithCO2) {
        CO2Import = FT.MarketCO2(m, t, true);
        CO2Export = FT.MarketCO2(m, t, false);
    }
    Group = FT.MarketGroupAt(m, t);
}

void TeEngDataCollate::CollateMarketMonth(TDateTime From, TDateTime To, bool Peaks, bool Exchange,
                                          TCollateModelReads::TMarketMonth& R)
{
    const int32_t markets = FT.MarketCount();
    const size_t nm = size_t(std::max(markets, 0));
    R.PeakSale.assign(std::max<size_t>(nm, 1), {});
    R.PeakPurchase.assign(std::max<size_t>(nm, 1), {});
    R.Groups.clear();
    // The groups in their order (market by market) and, for the peaks, a row per group.
    std::vector<size_t> firstGroup(nm + 1, 0);
    std::vector<char> spot(nm);
    std::vector<double> factor(nm, 1.0);
    for (int32_t m = 0; m < markets; ++m) {
        const size_t g = size_t(std::max(FT.MarketGroupCount(m), 1));
        R.PeakSale[size_t(m)].assign(g, 0.0);
        R.PeakPurchase[size_t(m)].assign(g, 0.0);
        spot[size_t(m)] = FT.MarketIsSpot(m);
        for (int32_t i = 0; i < FT.FuelCount(); ++i)
            if (FT.FuelUid(i) == FT.MarketFuel(m)) factor[size_t(m)] = FT.FacPowerToEnergy(i);
        firstGroup[size_t(m) + 1] = firstGroup[size_t(m)] + (Exchange ? g : 0);
    }
    if (markets == 0) return;
    const bool milp = FFlags.UseMilpSolver, island = FFlags.IslandPure;
    Peaks = Peaks && !island;  // pure island operation: no market peaks
    // The priority path has no market units: its exchange is the balance that also gives
    // its peaks. The solver's import and export units may both run in a step (at one
    // price for both its answer is free to cycle 100 MW through the market), but the step
    // books their net alone: no simultaneous import and export is booked, and none is
    // counted for the warning (it told of 7,294 steps of a fleet that exports nothing). A
    // money the gross flows earned is the objective's, which the summary sets beside the
    // payments.
    const bool balanced = !milp && (Peaks || !island);
    const std::vector<TeEngEnergyConversionUnit*> units =
        balanced ? EngineUnits() : std::vector<TeEngEnergyConversionUnit*>{};
    // Before the turn each step is read once: the balance goes to a row of its own, not
    // to the turn's table.
    std::vector<double> row(balanced && FBalanceWithoutBlowOff ? 2 * nm : 0);
    const std::vector<char>& share = MarketShares();
    const double h = 1.0 / double(std::max(60 / std::max(FCal.StepMinutes, 1), 1));
    const size_t groups = firstGroup[nm];
    R.Groups.resize(groups);
    for (int32_t m = 0; m < markets; ++m)
        for (size_t g = firstGroup[size_t(m)]; g < firstGroup[size_t(m) + 1]; ++g) {
            R.Groups[g].Market = m;
            R.Groups[g].Group = int32_t(g - firstGroup[size_t(m)]);
        }
    // The steps' times and each group's values, then their points at once.
    std::vector<double> times;
    std::vector<std::vector<double>> exports(groups), imports(groups);
    if (Exchange) {
        const size_t room = size_t(std::max(FSteps.N, 0));
        times.reserve(room);
        for (size_t gi = 0; gi < groups; ++gi) {
            exports[gi].reserve(room);
            imports[gi].reserve(room);
        }
    }
    for (int32_t k = 1; k <= FSteps.N - 1; ++k) {
        const TDateTime t = FSteps.TimeOfStep(k);
        if (t < From) continue;
        if (!(t < To)) break;
        const double* balance = nullptr;
        if (balanced) {
            if (row.empty()) {
                balance = PriorityPathMarketBalance(k, units);
            } else {
                ComputePriorityPathMarketBalance(k, units, nm, share, row.data());
                balance = row.data();
            }
        }
        if (Exchange) times.push_back(t);
        for (int32_t m = 0; m < markets; ++m) {
            const size_t mi = size_t(m);
            double cI = 0, cE = 0;
            int32_t groupAt = 0;
            if (Exchange || !spot[mi]) MarketStepAt(nm, m, k, t, cI, cE, groupAt, Exchange);
            const int32_t g = spot[mi] ? 0 : groupAt;
            const bool peak = Peaks && g >= 0 && size_t(g) < R.PeakSale[mi].size();
            const bool booked =
                Exchange && (milp || !island) && groupAt >= 0 && size_t(groupAt) < firstGroup[mi + 1] - firstGroup[mi];
            // The step's sale and purchase: the net of the solver's units (read only where
            // a peak or a group takes them), the priority path's balance.
            double X = 0, Y = 0;
            if (milp && (peak || booked)) {
                X = std::max(0.0, ExternalMarketFlow(m, k, true));
                Y = std::max(0.0, ExternalMarketFlow(m, k, false));
            } else if (balance) {
                X = balance[mi];
                Y = balance[nm + mi];
            }
            if (peak) {
                double& sale = R.PeakSale[mi][size_t(g)];
                double& purchase = R.PeakPurchase[mi][size_t(g)];
                sale = std::max(sale, milp ? std::max(0.0, X - Y) : X);
                purchase = std::max(purchase, milp ? std::max(0.0, Y - X) : Y);
            }
            if (!Exchange) continue;
            const double f = factor[mi];
            for (size_t gi = firstGroup[mi]; gi < firstGroup[mi + 1]; ++gi) {
                TCollateModelReads::TMarketMonth::TGroup& G = R.Groups[gi];
                const bool here = booked && groupAt == G.Group;
                const double E = here ? std::max(0.0, X - Y) : 0.0;
                const double I = here ? std::max(0.0, Y - X) : 0.0;
                G.Sale += E * h * f;
                G.Purchase += I * h * f;
                G.CO2Import += I * cI * h;
                G.CO2Export += E * cE * h;
                exports[gi].push_back(E * f);
                imports[gi].push_back(I * f);
            }
        }
    }
    for (size_t gi = 0; gi < groups; ++gi) {
        TCollateModelReads::TMarketMonth::TGroup& G = R.Groups[gi];
        G.Export.Reserve(FSteps.N);
        G.Import.Reserve(FSteps.N);
        G.Export.InsertTimeValues(times.data(), exports[gi].data(), times.size());
        G.Import.InsertTimeValues(times.data(), imports[gi].data(), times.size());
    }
}

void TeEngDataCollate::CollateMarketPeaks(TDateTime From, TDateTime To)
{
    if (FT.MarketCount() == 0) return;
    TCollateModelReads::TMarketMonth own;
    const TCollateModelReads::TMarketMonth* r = MarketMonthReads(From, To);
    if (!r) {
        CollateMarketMonth(From, To, true, false, own);
        r = &own;
    }
    const int32_t M = FCtx.fMonthNdx;
    for (int32_t m = 0; m < FT.MarketCount(); ++m)
        for (size_t g = 0; g < r->PeakSale[size_t(m)].size(); ++g) {
            FT.SetMarketPeak(M, int32_t(g), m, true, r->PeakSale[size_t(m)][g]);
            FT.SetMarketPeak(M, int32_t(g), m, false, r->PeakPurchase[size_t(m)][g]);
        }
}

void TeEngDataCollate::CollateMarketExchange(TDateTime From, TDateTime To)
{
    const int32_t markets = FT.MarketCount();
    const int32_t M = FCtx.fMonthNdx;
    const int32_t Y = FCtx.fYearNdx;
    // The month's figures taken with the reads, group by group in this order.
    TCollateModelReads::TMarketMonth own;
    const TCollateModelReads::TMarketMonth* reads = MarketMonthReads(From, To);
    // The reads hold every group in this order, or the month is taken in turn.
    size_t next = 0;
    for (int32_t m = 0; m < markets && reads; ++m)
        for (int32_t g = 0; g < std::max(FT.MarketGroupCount(m), 1) && reads; ++g, ++next)
            if (next >= reads->Groups.size() || reads->Groups[next].Market != m || reads->Groups[next].Group != g)
                reads = nullptr;
    if (!reads) {
        CollateMarketMonth(From, To, false, true, own);
        for (TCollateModelReads::TMarketMonth::TGroup& x : own.Groups) MarketGroupPeaks(M, x);
        reads = &own;
    }
    next = 0;
    for (int32_t m = 0; m < markets; ++m) {
        for (int32_t g = 0; g < std::max(FT.MarketGroupCount(m), 1); ++g) {
            Status(0, From);
            const TCollateModelReads::TMarketMonth::TGroup* r = &reads->Groups[next++];
            FT.SetMarketMonthly(M, g, m, true, r->Sale);
            FT.SetMarketMonthly(M, g, m, false, r->Purchase);
            FT.SetMarketCO2Monthly(M, m, true, FT.GetMarketCO2Monthly(M, m, true) + r->CO2Import);
            FT.SetMarketCO2Monthly(M, m, false, FT.GetMarketCO2Monthly(M, m, false) + r->CO2Export);
            AddToYear(FT.MarketSeries(m, g, Y, true, true), r->Export, YearStart());
            AddToYear(FT.MarketSeries(m, g, Y, false, true), r->Import, YearStart());
            FT.MarketCO2ImportSeries(m, Y, true);
            FT.SetMarketMonthPeak(m, g, M, false, r->ImportPeak);
            FT.SetMarketMonthPeak(m, g, M, true, r->ExportPeak);
        }
    }
}

void TeEngDataCollate::MarketGroupPeaks(int32_t Month, TCollateModelReads::TMarketMonth::TGroup& G)
{
    G.ImportPeak = G.Import.LastMaxValueInMonth(FCal.CalcStart, Month, FCal.StepMinutes);
    G.ExportPeak = G.Export.LastMaxValueInMonth(FCal.CalcStart, Month, FCal.StepMinutes);
}

const TCollateModelReads::TMarketMonth* TeEngDataCollate::MarketMonthReads(TDateTime From, TDateTime To) const
{
    if (!FReads || FReads->MarketMonths.empty() || !FT.NoBlowOffElecCons()) return nullptr;
    for (const TCollateModelReads::TMarketMonth& r : FReads->MarketMonths)
        if (r.From == From && r.To == To) return r.Month == FCtx.fMonthNdx ? &r : nullptr;
    return nullptr;
}

void TeEngDataCollate::ReadMarketMonths(TDateTime DtFrom, TDateTime DTTo, TCollateModelReads& Reads)
{
    // The month figures as the turn would make them, on the market flows and steps read
    // above and without blow-off units (whose consumption other collations write).
    struct TScope {
        TeEngDataCollate& C;
        ~TScope()
        {
            C.FReads = nullptr;
            C.FBalanceWithoutBlowOff = false;
            C.FBalanceDone.clear();
            C.FBalances.clear();
        }
    } scope{*this};
    FReads = &Reads;
    FBalanceWithoutBlowOff = true;
    for (TDateTime monthStart = DtFrom; monthStart < DTTo; monthStart = IncMonth(StartOfTheMonth(monthStart), 1)) {
        TCollateModelReads::TMarketMonth& r = Reads.MarketMonths.emplace_back();
        r.From = monthStart;
        r.To = std::min(DTTo, IncMonth(StartOfTheMonth(monthStart), 1));
        r.Month = FCal.MonthNdx(monthStart);
        CollateMarketMonth(r.From, r.To, true, true, r);
        for (TCollateModelReads::TMarketMonth::TGroup& x : r.Groups) MarketGroupPeaks(r.Month, x);
    }
}

const TeEngBaseDataLoads* TeEngDataCollate::ExternalMarketCostLine(int32_t FuelNdx, bool IsExport) const
{
    const TExternalElectricityMapping* map = FCtx.fExternalElectricityMapping.get();
    if (FuelNdx < 0 || !map) return nullptr;
    const int32_t market = FT.FuelMarketIndex(FuelNdx);
    if (market < 0) return nullptr;
    TeEngEnergyConversionUnit* u = (IsExport ? map->ExportECUList : map->ImportECUList).value(uint32_t(market), nullptr);
    if (!u || u->EnergyTypes().Count() == 0) return nullptr;
    return u->EnergyTypes().Items(0)->GetLoads();
}

double TeEngDataCollate::ExternalMarketCost(int32_t FuelNdx, bool IsExport, int32_t m) const
{
    const TeEngBaseDataLoads* l = ExternalMarketCostLine(FuelNdx, IsExport);
    return l ? l->GetCost(m) : 0.0;
}

void TeEngDataCollate::ReadUnitCosts(std::vector<TCollateModelReads::TUnitCost>& R)
{
    R.clear();
    // Room for an output of every carrier of every unit: the series are not copied as R grows.
    R.reserve(size_t(std::max(FT.UnitCount(), 0)) * size_t(std::max(FT.FuelCount(), 1)));
    const int32_t N = FSteps.N;
    const size_t n = size_t(std::max(N, 0));
    auto zeroIfUndefined = [](double x) { return EngSameValue(x, EngInfinite) ? 0.0 : x; };
    // Three rows a line (the loads and their costs): the total is SumOfProducts' sum of
    // the rows in their order, taken step by step as the rows come; of the rows only the
    // outputs' loads are kept, for QuotientOrNaN's cost.
    std::vector<double> total, outLoads, times, values;
    std::vector<std::pair<size_t, int32_t>> outputs;
    for (int32_t U = 0; U < FT.UnitCount(); ++U) {
        TeEngEnergyConversionUnit* E = FT.EngineUnit(U, FEng);
        if (!E) continue;
        outputs.clear();
        total.assign(n, 0.0);
        const TeEngECUEnergyTypeSpecificList& parts = E->EnergyTypes();
        outLoads.reserve(size_t(std::max(parts.Count(), 0)) * n);
        outLoads.clear();
        for (int32_t i = 0; i < parts.Count(); ++i) {
            TeEngECUEnergyTypeSpecific* part = parts.At(size_t(i));
            const int32_t F = FT.FuelNdxOfName(part->EnergyType()->Name());
            const bool selfUse = part->EnergyType()->IsSelfUseType();
            for (bool output : {true, false}) {
                TeEngBaseDataLoads* l = output ? static_cast<TeEngBaseDataLoads*>(part->Output())
                                               : static_cast<TeEngBaseDataLoads*>(part->Input());
                if (!l) continue;
                double* kept = nullptr;
                if (output && F >= 0) {
                    outputs.push_back({outLoads.size(), F});
                    outLoads.resize(outLoads.size() + n);
                    kept = outLoads.data() + outputs.back().first;
                }
                // The market unit of the carrier is the same at every step.
                const TeEngBaseDataLoads* market = ExternalMarketCostLine(F, output);
                for (int32_t m = 0; m < N; ++m) {
                    const std::span<double> row = l->GetValue(m);
                    const double full = row.empty() ? 0.0 : row[0];
                    const double c0 = l->GetCost(m);
                    const double l2 = selfUse ? l->GetSelfUseLoad(m) : full;
                    const double c1 =
                        (selfUse ? zeroIfUndefined(l->GetMarketCost(m)) : 0.0) + (market ? market->GetCost(m) : 0.0);
                    const double c2 = zeroIfUndefined(l->GetSelfUseCost(m));
                    double& sum = total[size_t(m)];
                    sum += full * c0;
                    sum += full * c1;
                    sum += l2 * c2;
                    if (kept) kept[m] = full;
                }
            }
        }
        if (outputs.empty()) continue;
        const bool fixed = FT.UnitHasFixedPriority(U);
        for (const auto& [r, F] : outputs) {
            const double* load = outLoads.data() + r;
            TCollateModelReads::TUnitCost& c = R.emplace_back();
            c.Unit = U;
            c.Fuel = F;
            c.Work.Reserve(N);
            times.clear();
            values.clear();
            for (int32_t m = 0; m < N; ++m) {
                const double cost = fixed ? 0.0 : QuotientOrNaN(total[size_t(m)], load[m]);
                if (std::isnan(cost)) continue;
                times.push_back(FSteps.TimeOfStep(m));
                values.push_back(cost);
            }
            c.Work.InsertTimeValues(times.data(), values.data(), times.size());
        }
    }
}

void TeEngDataCollate::CollateUnitCostSeries()
{
    const int32_t Y = FCtx.fYearNdx;
    std::vector<TCollateModelReads::TUnitCost> own;
    if (!FReads) ReadUnitCosts(own);
    for (const TCollateModelReads::TUnitCost& c : FReads ? FReads->Costs : own) {
        TTimeValue* ts = FT.UnitCostSeries(c.Unit, c.Fuel, Y, true);
        if (!ts) continue;
        if (YearStart()) ts->Clear();
        TakeYearRoom(ts, &c.Work, 0);
        ts->AddTimeValue(c.Work, nullptr);
    }
}

void TeEngDataCollate::CollatePrivateWireSolver(TDateTime From, TDateTime To)
{
    const int32_t Y = FCtx.fYearNdx;
    const int32_t M = FCtx.fMonthNdx;
    for (bool output : {true, false}) {
        const TCollPrivateWire kMarket = output ? TCollPrivateWire::Export : TCollPrivateWire::Import;
        const TCollPrivateWire kSelf = output ? TCollPrivateWire::CoveringOwnDemand : TCollPrivateWire::UsedOwnProduction;
        for (int32_t U = 0; U < FT.UnitCount(); ++U) {
            TeEngEnergyConversionUnit* e = FT.EngineUnit(U, FEng);
            TTimeValue* market = FT.PrivateWireSeries(U, kMarket, Y, true);
            TTimeValue* self = FT.PrivateWireSeries(U, kSelf, Y, true);
            if (!e || !market || !self) continue;
            if (YearStart()) {
                market->Clear();
                self->Clear();
            }
            const TeEngECUEnergyTypeSpecificList& parts = e->EnergyTypes();
            for (int32_t i = 0; i < parts.Count(); ++i) {
                TeEngECUEnergyTypeSpecific* p = parts.At(size_t(i));
                TeEngBaseDataLoads* l = output ? static_cast<TeEngBaseDataLoads*>(p->Output())
                                               : static_cast<TeEngBaseDataLoads*>(p->Input());
                if (!l || !p->EnergyType()->IsSelfUseType()) continue;
                for (int32_t k = 1; k <= FSteps.N - 1; ++k) {
                    const TDateTime t = FSteps.TimeOfStep(k);
                    market->InsertTimeValue(t, l->GetMarketLoad(k));
                    self->InsertTimeValue(t, l->GetSelfUseLoad(k));
                }
            }
            FT.SetPrivateWireMonthly(U, kMarket, M, market->MaxValuePer(From, To));
            FT.SetPrivateWireMonthly(U, kSelf, M, self->SumValue(From, To));
        }
    }
}

}  // namespace kx
