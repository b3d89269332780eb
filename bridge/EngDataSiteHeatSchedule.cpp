// The schedule of a site's heat stores with charging limits on the priority path
// (bridge/EngDataSiteHeatSchedule.h): the site's heat in each step, a lone store's
// programme on a grid of its content, the joint programme of all the site's stores, and
// the flows handed to the engine.
#include "bridge/EngDataSiteHeatSchedule.h"

#include "bridge/EngDataStoreProgramme.h"
#include "bridge/EngDataStoreRow.h"
#include "bridge/EngDataStoreUnits.h"

#include "engine/EngCalculation.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "units/EnergyPlant.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace kx {

namespace {

// The sites whose units meet a store's site's heat: the store's own and every site a
// line of the carrier joins to it (one line each way at most), with the lines' limits.
using TSiteHeatScheduled = TSiteHeatSchedule::TPlanned;

struct TSiteHeatSite {
    TeEngNode* Node = nullptr;
    TeEngNodeEnergyTypeSpecific* Balance = nullptr;
    TeEngTransmission* ToStore = nullptr;    // the line into the store's site
    TeEngTransmission* FromStore = nullptr;  // the line from it
    std::vector<const TeEngTransmission*> Incoming;  // every line into the site: their losses
    std::vector<TSiteHeatScheduled> Scheduled;       // the stores at the site planned before
};
// A production unit of one of the sites with an output of the carrier.
struct TSiteHeatMaker {
    size_t Site;
    TeEngEnergyConversionUnit* Unit;
    TeEngOutput* Output;
};
struct TSiteHeatArea {
    TeEngEnergyType* Carrier = nullptr;
    std::vector<TSiteHeatSite> Sites;  // the store's site first
    std::vector<TSiteHeatMaker> Makers;  // site by site, in the nodes' order
};

TSiteHeatArea SiteHeatArea(TeEngCalculation& Model, TeEngNode& Node, TeEngNodeEnergyTypeSpecific& Balance,
                           TeEngEnergyType* Carrier, const std::vector<TSiteHeatScheduled>& Scheduled)
{
    TSiteHeatArea area;
    area.Carrier = Carrier;
    area.Sites.push_back({&Node, &Balance, nullptr, nullptr, {}, {}});
    auto site = [&](TeEngNode* N) -> TSiteHeatSite* {
        for (TSiteHeatSite& x : area.Sites)
            if (x.Node == N) return &x;
        TeEngNodeEnergyTypeSpecific* b = N->EnergyTypes().GetItemByEnergyType(Carrier);
        if (!b) return nullptr;
        area.Sites.push_back({N, b, nullptr, nullptr, {}, {}});
        return &area.Sites.back();
    };
    TeEngTransmissionList& lines = Model.Transmissions();
    for (int32_t i = 0; i < lines.Count(); ++i) {
        TeEngTransmission* t = lines.Items(i);
        if (t->EnergyType() != Carrier || !t->NodeFrom() || !t->NodeTo() || t->NodeFrom() == t->NodeTo()) continue;
        if (t->NodeFrom() == &Node) {
            if (TSiteHeatSite* x = site(t->NodeTo()); x && !x->FromStore) x->FromStore = t;
        } else if (t->NodeTo() == &Node) {
            if (TSiteHeatSite* x = site(t->NodeFrom()); x && !x->ToStore) x->ToStore = t;
        }
    }
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const TeEngTransmission* t = lines.Items(i);
        if (t->EnergyType() != Carrier || !t->LossDefined()) continue;
        for (TSiteHeatSite& x : area.Sites)
            if (t->NodeTo() == x.Node) x.Incoming.push_back(t);
    }
    for (const TSiteHeatScheduled& st : Scheduled)
        for (TSiteHeatSite& x : area.Sites)
            if (st.Node == x.Node) x.Scheduled.push_back(st);
    // The units are the same in every step: found once, not in each step.
    for (size_t x = 0; x < area.Sites.size(); ++x) {
        TeEngNode* node = area.Sites[x].Node;
        for (int32_t k = 0; node && k < node->EnergyConversionUnits().Count(); ++k) {
            TeEngEnergyConversionUnit* u = node->EnergyConversionUnits().Items(k);
            if (!dynamic_cast<const TEnergyPlant*>(u->OwnerObject())) continue;
            TeEngECUEnergyTypeSpecific* part = u->EnergyTypes().GetItemByEnergyTypeNoAdd(Carrier);
            if (part && part->Output()) area.Makers.push_back({x, u, part->Output()});
        }
    }
    return area;
}

// A scheduled store unit's flow of the carrier in step s (its fixed full load where it
// is on).
double ScheduledFlow(const TeEngEnergyConversionUnit& U, TeEngEnergyType* Carrier, bool Input, int32_t s)
{
    if (!(U.GetDelta(s) > 0)) return 0;
    TeEngECUEnergyTypeSpecific* part = U.EnergyTypes().GetItemByEnergyTypeNoAdd(Carrier);
    TeEngBaseDataLoads* line = !part   ? nullptr
                               : Input ? static_cast<TeEngBaseDataLoads*>(part->Input())
                                       : part->Output();
    if (!line) return 0;
    const std::span<const double> row = line->StoredRow(s);
    return row.empty() ? 0 : std::max(row[0], 0.0);
}

// A site's heat need of step s: its demand and the losses its incoming lines take there,
// and what the stores planned before take in less what they give (negative where they
// give more than the site needs: that heat goes on over the lines).
double SiteHeatNeed(const TSiteHeatSite& S, TeEngEnergyType* Carrier, int32_t s)
{
    double need = S.Balance->GetDE(s);
    for (const TeEngTransmission* t : S.Incoming) need += t->GetLoss(s);
    for (const TSiteHeatScheduled& st : S.Scheduled)
        need += ScheduledFlow(*st.Inlet, Carrier, true, s) - ScheduledFlow(*st.Outlet, Carrier, false, s);
    return need;
}

// A unit that makes the carrier for the store's site in one step.
struct TSiteHeatUnit {
    double Prio, Cap;
    size_t Site;
    double Min = 0;  // its heat at its minimum load: it runs at least that much or not at all
};

// The units of step s, in the order of their priorities.
std::vector<TSiteHeatUnit> SiteHeatUnitsAt(const TSiteHeatArea& A, int32_t s)
{
    std::vector<TSiteHeatUnit> units;
    units.reserve(A.Makers.size());
    for (const TSiteHeatMaker& m : A.Makers) {
        TeEngEnergyConversionUnit* u = m.Unit;
        const std::span<const double> row = m.Output->StoredRow(s);
        const double prio = u->GetPriority(0, s);
        if (row.empty() || !(row[0] > EngCompareEpsilon) || EngSameValue(prio, EngPriorityBlocked)) continue;
        const double minDelta = u->GetMinDelta(s);
        const double min = minDelta > 0 ? std::min(m.Output->GetLoad(s, minDelta), row[0]) : 0.0;
        units.push_back({prio, row[0], m.Site, std::max(min, 0.0)});
    }
    std::stable_sort(units.begin(), units.end(),
                     [](const TSiteHeatUnit& a, const TSiteHeatUnit& b) { return a.Prio < b.Prio; });
    return units;
}

// The store's site's heat in step s with Extra MW more (a charge) or less (a discharge)
// to meet at the store's site. The units of all sites in the order of their priorities
// each meet their own site's need first and then, over the line, that of the store's
// site or, from the store's site, of the other sites; a unit the need left for it cannot
// run at its minimum load stays off, as the dispatch leaves it. The step's price is that
// of the cheapest running unit that could still bring heat to the store's site (what it
// has left and the line lets through is the inlet's room); the outlet, whose heat may go
// on the lines too, may replace what the cheaper units make for the store's site and
// over its lines, and a far unit's heat for its own site as far as the line from the
// store's site has room.
TSiteHeatStep SiteHeatFill(const TSiteHeatArea& A, const std::vector<TSiteHeatUnit>& Units, int32_t s, double Extra)
{
    struct TUnit {
        double Prio, Cap;
        size_t Site;
        double Min;
        double Used = 0, Replaceable = 0;  // what the store's outlet could give in its place
        double Own = 0;  // a far unit's heat for its own site
        bool Off = false;  // the need left for it lies below its minimum load
    };
    TSiteHeatStep h;
    if (Units.empty()) return h;
    // Scratch kept between the calls: a schedule fills every step several times.
    thread_local std::vector<TUnit> units;
    thread_local std::vector<double> need, lineIn, lineOut, room, through;
    units.clear();
    for (const TSiteHeatUnit& u : Units) units.push_back({u.Prio, u.Cap, u.Site, u.Min});
    need.assign(A.Sites.size(), 0.0), lineIn.assign(A.Sites.size(), 0.0), lineOut.assign(A.Sites.size(), 0.0);
    for (size_t x = 0; x < A.Sites.size(); ++x) {
        need[x] = SiteHeatNeed(A.Sites[x], A.Carrier, s);
        lineIn[x] = A.Sites[x].ToStore ? std::max(A.Sites[x].ToStore->GetTRmax(s), 0.0) : 0;
        lineOut[x] = A.Sites[x].FromStore ? std::max(A.Sites[x].FromStore->GetTRmax(s), 0.0) : 0;
    }
    // A store planned before that gives more than its own site needs sends the rest over
    // the lines: from a far site to the store's site, from the store's site to the others.
    for (size_t x = 1; x < A.Sites.size(); ++x)
        if (need[x] < 0) {
            const double g = std::min(-need[x], lineIn[x]);
            need[0] -= g, lineIn[x] -= g, need[x] = 0;
        }
    for (size_t x = 1; x < A.Sites.size() && need[0] < 0; ++x) {
        const double g = std::min({-need[0], lineOut[x], need[x]});
        need[x] -= g, lineOut[x] -= g, need[0] += g;
    }
    for (size_t x = 0; x < A.Sites.size(); ++x) need[x] = std::max(need[x] + (x == 0 ? Extra : 0.0), 0.0);
    auto give = [](double& Left, double& Need, double Limit) {
        const double g = std::min({Left, Need, Limit});
        Left -= g, Need -= g;
        return g;
    };
    for (TUnit& u : units) {
        double left = u.Cap;
        if (u.Min > EngCompareEpsilon) {
            double reach = u.Site == 0 ? need[0] : need[u.Site] + std::min(need[0], lineIn[u.Site]);
            for (size_t x = 1; u.Site == 0 && x < A.Sites.size(); ++x) reach += std::min(need[x], std::max(lineOut[x], 0.0));
            if (std::min(reach, u.Cap) < u.Min - EngCompareEpsilon) {
                u.Off = true;
                continue;
            }
        }
        if (u.Site == 0) {
            give(left, need[0], left);
            for (size_t x = 1; x < A.Sites.size() && left > 0; ++x) lineOut[x] -= give(left, need[x], lineOut[x]);
            u.Replaceable = u.Cap - left;
        } else {
            u.Own = give(left, need[u.Site], left);
            const double g = give(left, need[0], lineIn[u.Site]);
            lineIn[u.Site] -= g;
            u.Replaceable = g;
        }
        u.Used = u.Cap - left;
        h.Cost += u.Prio * u.Used;
    }
    // Which units are kept off matters only beside a unit with a minimum load.
    if (std::any_of(units.begin(), units.end(), [](const TUnit& u) { return u.Min > EngCompareEpsilon; })) {
        h.Off.reserve(units.size());
        for (const TUnit& u : units) h.Off.push_back(u.Off);
    }
    // What the outlet may replace of the units up to End, dearest first: their heat for
    // the store's site and, as far as the line from the store's site has room left, a far
    // unit's heat for its own site (the store's heat can go over the line in its place).
    auto replace = [&](size_t End) {
        room = lineOut;
        for (size_t j = End + 1; j-- > 0;) {
            const TUnit& w = units[j];
            if (w.Off) continue;
            double r = w.Replaceable;
            if (w.Site != 0 && w.Own > 0) {
                const double over = std::min({w.Own, std::max(room[w.Site], 0.0), std::max(w.Used - w.Min - r, 0.0)});
                room[w.Site] -= over;
                r += over;
            }
            // Replaced down to its minimum load at most: below it the unit stops (the
            // options below the stop say what that is worth).
            r = std::min(r, std::max(w.Used - w.Min, 0.0));
            if (r > EngCompareEpsilon) h.Replace.emplace_back(w.Prio, r);
        }
    };
    h.Unmet = need[0];
    for (size_t x = 1; x < A.Sites.size(); ++x) h.Unmet += std::min(need[x], std::max(lineOut[x], 0.0));
    if (!(h.Unmet > EngCompareEpsilon)) h.Unmet = 0;
    // The units cannot meet the store's site's need: the dearest that reaches it runs.
    // A unit kept off by its minimum load brings no heat here: a charge that would start
    // it is an option of its own.
    const TUnit* last = nullptr;
    for (size_t i = 0; i < units.size(); ++i) {
        const TUnit& u = units[i];
        if (u.Off) continue;
        const double reach =
            u.Site == 0 ? u.Cap - u.Used : std::min(u.Cap - u.Used, lineIn[u.Site]);
        if (reach > EngCompareEpsilon) {
            h.Price = u.Prio;
            through = lineIn;
            for (size_t j = i; j < units.size(); ++j) {
                const TUnit& w = units[j];
                if (w.Off) continue;
                const double r = w.Site == 0 ? w.Cap - w.Used : std::min(w.Cap - w.Used, through[w.Site]);
                if (w.Site != 0) through[w.Site] -= std::max(r, 0.0);
                if (r > EngCompareEpsilon) h.Supply.emplace_back(w.Prio, r);
            }
            replace(i);
            return h;
        }
        if (u.Site == 0 || A.Sites[u.Site].ToStore) last = &u;
    }
    if (last) {
        h.Price = last->Prio;
        replace(size_t(last - units.data()));
    }
    return h;
}

// The pieces of a curve up to Total MW.
void CutPieces(std::vector<std::pair<double, double>>& Pieces, double Total)
{
    for (size_t k = 0; k < Pieces.size(); ++k) {
        Pieces[k].second = std::min(Pieces[k].second, Total);
        Total -= Pieces[k].second;
        if (!(Pieces[k].second > EngCompareEpsilon)) {
            Pieces.resize(k);
            return;
        }
    }
}

// The store's site's heat in step s with the options past the starts and stops of units
// with a minimum load, as far as the inlet (up to InMax MW) and the outlet (OutMax) go.
// A stretch ends where the set of units kept off changes (found by bisection to a
// thousandth of a MW); its curve goes no further than that.
TSiteHeatStep SiteHeatStepAt(const TSiteHeatArea& A, int32_t s, double InMax, double OutMax)
{
    const std::vector<TSiteHeatUnit> units = SiteHeatUnitsAt(A, s);
    TSiteHeatStep h = SiteHeatFill(A, units, s, 0);
    const auto hasMin = [](const TSiteHeatUnit& u) { return u.Min > EngCompareEpsilon; };
    if (h.Unmet > 0 || std::none_of(units.begin(), units.end(), hasMin)) return h;
    constexpr double tolerance = 1e-3;  // MW
    constexpr int maxOptions = 3;       // each way
    // The first flow past From towards Limit (the sign gives the way) where the units
    // kept off differ from those at From; NaN: none.
    auto nextChange = [&](double From, const std::vector<bool>& Off, double Limit) {
        if (std::abs(Limit - From) <= tolerance || SiteHeatFill(A, units, s, Limit).Off == Off)
            return std::numeric_limits<double>::quiet_NaN();
        double a = From, b = Limit;
        while (std::abs(b - a) > tolerance) {
            const double m = 0.5 * (a + b);
            if (SiteHeatFill(A, units, s, m).Off == Off) a = m;
            else b = m;
        }
        return b;
    };
    // Each way: the first stretch is the step's own curves, cut at the first change.
    for (const int way : {1, -1}) {
        const double limit = way > 0 ? std::max(InMax, 0.0) : -std::max(OutMax, 0.0);
        double from = 0;
        std::vector<bool> off = h.Off;
        for (int k = 0; k <= maxOptions; ++k) {
            const double change = nextChange(from, off, limit);
            const double end = std::isnan(change) ? limit : change - way * tolerance;
            auto& curve = way > 0 ? (k == 0 ? h.Supply : h.Options.back().Supply)
                                  : (k == 0 ? h.Replace : h.Options.back().Replace);
            CutPieces(curve, std::max(way * (end - from), 0.0));
            if (std::isnan(change) || k == maxOptions) break;
            const TSiteHeatStep at = SiteHeatFill(A, units, s, change);
            if (at.Unmet > 0) break;
            TSiteHeatOption o;
            o.Flow = change;
            o.Gain = h.Cost - at.Cost;
            (way > 0 ? o.Supply : o.Replace) = way > 0 ? at.Supply : at.Replace;
            h.Options.push_back(std::move(o));
            from = change;
            off = at.Off;
        }
    }
    return h;
}

// The content the engine will hold, followed step by step as each step's flows are
// fixed: the step's loss taken from the content at its start, its outflow, its charge
// and discharge (MWh into and out of the content) as far as the room and the content
// allow. A loss or outflow the content cannot bear is brought in by the inlet (the
// store's loss at empty storage goes on while nothing is charged); what it cannot
// bring is short. The units run only in their step's fixed flow and are locked off in
// every other step (a search for a supplier or a consumer would otherwise try them
// there, each trial over the rest of the period).
class TContentForward {
public:
    TContentForward(TeEngEnergyConversionUnit& Inlet, TeEngEnergyConversionUnit& Outlet, const TeEngStorage& Storage,
                    TeEngEnergyType* Carrier, double EtaIn, double EtaOut, double Hours)
        : FInlet(Inlet), FOutlet(Outlet), FStorage(Storage), FCarrier(Carrier), FEtaIn(EtaIn), FEtaOut(EtaOut),
          FHours(Hours)
    {
        double top = 0;
        for (int32_t s = 0; s <= Storage.NumberOfPeriods(); ++s) top = std::max(top, Storage.GetSTmax(s));
        Content = std::clamp(Storage.GetSTu(0), 0.0, top);
        StoreLock(&Inlet, 0);
        StoreLock(&Outlet, 0);
    }
    // Step s with Charge and Discharge MWh into and out of the content, its Loss and
    // Drain (outflow) MWh: the MWh the content and the inlet leave short.
    double Step(int32_t s, double Charge, double Discharge, double Loss, double Drain)
    {
        const double room = std::max(FStorage.GetSTmax(s), 0.0);
        double charge = Charge > 0 ? std::min(Charge, std::max(room - Content + Loss + Drain, 0.0)) : 0.0;
        const double discharge = Discharge > 0 ? std::min(Discharge, std::max(Content - Loss - Drain, 0.0)) : 0.0;
        if (Content + charge - discharge - Loss - Drain < 0 && discharge == 0)
            charge = std::min(Loss + Drain - Content, StoreUnitLoad(FInlet, FCarrier, true, s) * FEtaIn * FHours);
        if (charge > 0) StoreFixFlow(FInlet, s, charge / FEtaIn / FHours, charge / FHours);
        else StoreLock(&FInlet, s);
        if (discharge > 0) StoreFixFlow(FOutlet, s, discharge / FHours, discharge * FEtaOut / FHours);
        else StoreLock(&FOutlet, s);
        const double after = Content + charge - discharge - Loss - Drain;
        Content = std::clamp(after, 0.0, room);
        return std::max(-after, 0.0);
    }
    double Content = 0;  // MWh

private:
    TeEngEnergyConversionUnit &FInlet, &FOutlet;
    const TeEngStorage& FStorage;
    TeEngEnergyType* FCarrier;
    double FEtaIn, FEtaOut, FHours;
};

// Heat given where demand would go unmet, and a store's outflow, are worth more than any
// cycle of a store could earn elsewhere: ten times the dearest price of the period over
// both efficiencies.
double UnmetWorthOf(const std::vector<TSiteHeatStep>& Steps, double EtaInEtaOut)
{
    double topPrice = 1;
    for (const TSiteHeatStep& st : Steps) {
        for (const auto& [price, mw] : st.Supply) topPrice = std::max(topPrice, std::abs(price));
        for (const auto& [price, mw] : st.Replace) topPrice = std::max(topPrice, std::abs(price));
    }
    return 10 * topPrice / EtaInEtaOut;
}

// The rows of a store charged from the site's heat. Which steps charge and which give
// back, and how much, comes from the store's own least-cost schedule against the steps'
// heat prices (a dynamic programme over its content, from its start content to what the
// period's end allows): the units' priorities alone would start the store in every step
// with a price difference, and the cheap steps of a day would then take the content the
// dear ones pay for. A step's charge and discharge are priced along its supply curve:
// with the marginal unit's room alone, an hour whose cheap CHP unit was nearly full
// left a heat pump beside it, cheaper than the boiler hours to come, unused for the
// store. The inlet runs only in the scheduled steps, up to the scheduled heat, at what
// the dearest heat it needs costs once given back (price / both efficiencies), so that
// every outlet it serves may start it as its supplier; the outlet runs only in its
// scheduled steps, up to the scheduled heat, just before the cheapest unit whose heat
// it replaces. Without a price difference the store stays idle.
bool SiteHeatStoreProgramme(TeEngEnergyConversionUnit& Inlet, TeEngEnergyConversionUnit& Outlet, TeEngEnergyType* Carrier,
                            const TeEngStorage& Storage, const std::vector<TSiteHeatStep>& Steps, double EtaIn,
                            double EtaOut, double Hours, bool SoftEnd)
{
    const int32_t n = int32_t(Steps.size());  // N + 1 entries, step 0 before the period
    auto block = [&](int32_t s) {
        Inlet.SetPriorityOfAllStates(s, EngPriorityBlocked);
        Outlet.SetPriorityOfAllStates(s, EngPriorityBlocked);
    };
    double top = 0;
    for (int32_t s = 0; s < n; ++s) top = std::max(top, Storage.GetSTmax(s));
    if (!(top > EngCompareEpsilon) || !(EtaIn > 0) || !(EtaOut > 0) || !(Hours > 0) || n < 2) {
        for (int32_t s = 0; s < n; ++s) block(s);
        return true;
    }
    // The content on a grid of K levels; a level's value is what the rest of the period
    // earns from it. Concave in the content (the pieces' prices rise with the charge and
    // fall with the discharge), so a step's best move takes piece after piece towards the
    // level that pays best for that piece's price, as far as the step's limits go. The
    // grid is fine enough for a step's full charge or discharge to span some twenty
    // levels: a large store with a small inlet, at 15-minute steps, moved by two or three
    // levels a step, each move rounded by a tenth of it. At least 8,000 levels: a step's
    // pieces are counted in whole levels, and on a coarser grid what a run of small moves
    // loses to that (below) still decided a year's store use by a few tenths of a percent.
    double fullMove = std::numeric_limits<double>::infinity();
    for (int32_t s = 1; s < n; ++s) {
        const double in = StoreUnitLoad(Inlet, Carrier, true, s) * EtaIn * Hours;
        const double out = StoreUnitLoad(Outlet, Carrier, false, s) / EtaOut * Hours;
        if (in > EngCompareEpsilon) fullMove = std::min(fullMove, in);
        if (out > EngCompareEpsilon) fullMove = std::min(fullMove, out);
    }
    const int32_t K =
        std::isfinite(fullMove) ? int32_t(std::clamp(std::ceil(20 * top / fullMove), 8000.0, 20000.0)) : 8000;
    const double level = top / K;
    const double none = -1e300;
    auto levels = [&](double MWh) { return int32_t(std::clamp(std::floor(MWh / level + 1e-9), 0.0, double(K))); };
    // (The start content, handed on from the period before, lies off the grid as the
    // forward schedule's content does: its level is the one at or below it.)
    const int32_t first = std::clamp(int32_t(std::floor(Storage.GetSTu(0) / level + 1e-9)), 0, K);
    const int32_t endHigh = levels(std::max(Storage.UltimoMaxDesired(), Storage.GetSTu(0)));
    const int32_t endLow = std::min(int32_t(std::ceil(Storage.UltimoMinDesired() / level - 1e-9)), endHigh);
    std::vector<int32_t> cap(size_t(n), 0);
    // Heat given where demand would go unmet is worth more than any cycle of the store
    // could earn elsewhere: the store holds nothing back while demand is not met.
    const double unmetWorth = UnmetWorthOf(Steps, EtaIn * EtaOut);
    // A step's charge in pieces of rising price (each unit's room in turn, up to the
    // inlet's load) and its discharge in pieces of falling worth (up to the outlet's);
    // past a start or stop of a unit with a minimum load, a further option: a move of
    // Shift levels at least, worth Gain, and its pieces onwards (one way only).
    // Each piece with the level that pays best for its price (once the backward pass
    // has priced the option's step: Priced), and the heat the curve has at its end (MW,
    // from no flow on): a move that takes it whole moves that heat, not its levels'.
    struct TLevelPiece {
        double Price = 0;
        int32_t Levels = 0, Best = 0;
        double Heat = 0;
    };
    struct TStepOption {
        int32_t Shift = 0;
        double Flow = 0;  // MW, the forced move's heat either way
        double Gain = 0;
        std::vector<TLevelPiece> Up, Down;
        bool Priced = false;
    };
    std::vector<std::vector<TStepOption>> options(static_cast<size_t>(n));
    // The pieces of a curve from a move of FromMW (FromLevels on the grid) on, each the
    // levels its heat reaches in all (rounded to the nearest level) less those before it;
    // the schedule hands over the curve's own heat where a move takes a piece whole, so
    // the engine never gets more than the curve has there.
    // The primary option's pieces carry the part of a level their count leaves on to the
    // same piece of the next step (Carry, by the pieces' order), so that a run of steps
    // that each take their whole piece moves as many levels as its heat: a charge counted
    // down (never more levels than its heat), a discharge counted up (never fewer than its
    // heat needs). Each step rounded on its own, a run of 80.75-level charges was planned
    // as 81 and of 15.79-level discharges as 16: a store planned to give heat it never
    // took, and the year's use of it off by some of its worth.
    std::vector<double> carryUp, carryDown;
    auto curvePieces = [&](std::vector<TLevelPiece>& Out,
                           const std::vector<std::pair<double, double>>& In, double Limit, double PerMW, double FromMW,
                           int32_t FromLevels, std::vector<double>* Carry = nullptr, bool Up = false) {
        double at = FromMW;
        int32_t done = FromLevels;
        if (Carry && Carry->size() < In.size()) Carry->resize(In.size(), 0.0);
        for (size_t k = 0; k < In.size(); ++k) {
            const double take = std::min(Limit, In[k].second);
            Limit -= take;
            at += take;
            const double exact = PerMW * at * Hours / level;
            double l = 0;
            if (Carry) {
                // rest is the fraction of a level the steps before left, in [0, 1).
                double& rest = (*Carry)[k];
                const double total = rest + exact;
                l = Up ? std::floor(total + 1e-9) : std::ceil(total - 1e-9) - (rest > 1e-9 ? 1 : 0);
                rest = std::max(0.0, total - std::floor(total + 1e-9));
            } else {
                l = std::round(exact);
            }
            const int32_t whole = int32_t(std::clamp(l, 0.0, double(K)));
            if (whole > done) Out.push_back({In[k].first, whole - done, 0, at});
            done = std::max(done, whole);
        }
    };
    bool anyOption = false;
    std::vector<std::pair<double, double>> down;
    for (int32_t s = 0; s < n; ++s) {
        cap[size_t(s)] = levels(Storage.GetSTmax(s));
        const TSiteHeatStep& st = Steps[size_t(s)];
        std::vector<TStepOption>& os = options[size_t(s)];
        os.emplace_back();
        if (s == 0 || std::isnan(st.Price)) continue;
        const double load = StoreUnitLoad(Inlet, Carrier, true, s);
        const double give = StoreUnitLoad(Outlet, Carrier, false, s);
        curvePieces(os[0].Up, st.Supply, load, EtaIn, 0, 0, &carryUp, true);
        down.clear();
        if (st.Unmet > 0) down.emplace_back(unmetWorth, st.Unmet);
        down.insert(down.end(), st.Replace.begin(), st.Replace.end());
        curvePieces(os[0].Down, down, give, 1 / EtaOut, 0, 0, &carryDown);
        for (const TSiteHeatOption& o : st.Options) {
            TStepOption x;
            x.Gain = o.Gain * Hours;
            x.Flow = std::abs(o.Flow);
            if (o.Flow > 0) {
                if (o.Flow > load + EngCompareEpsilon) continue;
                x.Shift = int32_t(std::ceil(EtaIn * o.Flow * Hours / level - 1e-9));
                curvePieces(x.Up, o.Supply, load - o.Flow, EtaIn, o.Flow, x.Shift);
            } else {
                if (-o.Flow > give + EngCompareEpsilon) continue;
                x.Shift = -int32_t(std::ceil(-o.Flow * Hours / EtaOut / level - 1e-9));
                curvePieces(x.Down, o.Replace, give + o.Flow, 1 / EtaOut, -o.Flow, -x.Shift);
            }
            if (x.Shift == 0 || std::abs(x.Shift) > K) continue;
            os.push_back(std::move(x));
            anyOption = true;
        }
    }
    // The store's loss in step s from the content at the step's start, in levels (the
    // engine takes it from that content, as the step's flows go in and out).
    const bool lossy = Storage.LossDefined();
    auto lossLevels = [&](int32_t s, double Levels) {
        return lossy ? Storage.GetLossAt(s, Levels * level) * Hours / level : 0.0;
    };
    // The move of step s from level c with the value row V of the step's end: the level
    // it ends at before the step's loss. The same rule builds the values backwards and
    // the schedule forwards. The best levels are those of the content after the loss:
    // the loss Shift (levels) is charged on top of them.
    // Which option each level of a step with options takes (the backward pass decides,
    // the schedule follows).
    std::vector<std::vector<uint8_t>> choice(anyOption ? static_cast<size_t>(n) : 0);
    // The move of option O from level c: its shift, then piece after piece towards its
    // best level (each shifted by the step's loss Shift); the primary option charges or,
    // if it does not, discharges. Returns the level reached and adds the worth to Gain;
    // Heat (MW into or out of the store) is the curve's heat where the move ends with a
    // whole piece (or its forced move), NaN where it stops within one at a level.
    auto walk = [&](const TStepOption& O, int32_t c, int32_t Shift, double& Gain, double* Heat = nullptr) {
        int32_t to = c + O.Shift;
        Gain += O.Gain;
        double heat = O.Flow;
        if (O.Shift >= 0)
            for (size_t k = 0; k < O.Up.size() && O.Priced; ++k) {
                const int32_t t = std::min(O.Up[k].Best + Shift, K);
                if (to >= t) break;
                const int32_t full = to + O.Up[k].Levels, nt = std::min(t, full);
                Gain -= O.Up[k].Price / EtaIn * level * (nt - to);
                to = nt;
                heat = nt < full ? std::numeric_limits<double>::quiet_NaN() : O.Up[k].Heat;
                if (nt < full) break;
            }
        if (O.Shift < 0 || (O.Shift == 0 && to == c))
            for (size_t k = 0; k < O.Down.size() && O.Priced; ++k) {
                const int32_t t = O.Down[k].Best + Shift;
                if (to <= t) break;
                const int32_t full = to - O.Down[k].Levels, nt = std::max(t, full);
                Gain += O.Down[k].Price * EtaOut * level * (to - nt);
                to = nt;
                heat = nt > full ? std::numeric_limits<double>::quiet_NaN() : O.Down[k].Heat;
                if (nt > full) break;
            }
        if (Heat) *Heat = heat;
        return to;
    };
    // Most: the heat (MW) the chosen option's discharge curve has in all.
    auto move = [&](int32_t s, int32_t c, int32_t Shift, double& Heat, double& Most) {
        const std::vector<TStepOption>& os = options[size_t(s)];
        size_t o = 0;
        if (!choice.empty() && size_t(c) < choice[size_t(s)].size())
            o = std::min<size_t>(choice[size_t(s)][size_t(c)], os.size() - 1);
        Most = os[o].Down.empty() ? os[o].Flow : os[o].Down.back().Heat;
        double g = 0;
        const int32_t to = walk(os[o], c, Shift, g, &Heat);
        if (to < 0 || to > K) Heat = std::numeric_limits<double>::quiet_NaN();
        return std::clamp(to, 0, K);
    };
    std::vector<TStorePiece> upP, downP;
    // The pieces of the primary option of step s, each at its best level.
    auto primaryPieces = [&](int32_t s) {
        const TStepOption& o0 = options[size_t(s)][0];
        const size_t nUp = o0.Up.size(), nDown = o0.Down.size();
        upP.resize(nUp);
        downP.resize(nDown);
        for (size_t k = 0; k < nUp; ++k) upP[k] = {o0.Up[k].Best, o0.Up[k].Levels, o0.Up[k].Price / EtaIn * level};
        for (size_t k = 0; k < nDown; ++k)
            downP[k] = {o0.Down[k].Best, o0.Down[k].Levels, o0.Down[k].Price * EtaOut * level};
    };
    // Without losses and options the rows are kept as their slopes (a few runs instead of
    // the grid's levels in every step) wherever a step's charge costs at least what its
    // discharge earns: the same best levels, at a fraction of the time. A step that does
    // not (heat with a negative price) is done on the grid, and its row taken back as
    // slopes where it is concave.
    const bool slopesFit = !lossy && !anyOption && !SoftEnd;
    bool bySlopes = slopesFit;
    TStoreSlopes row = TStoreSlopes::Flat(endLow, std::min(endHigh, cap[size_t(n) - 1]));
    std::vector<double> next(size_t(K) + 1, none), cur(size_t(K) + 1, none);
    std::vector<double> lossAt(size_t(K) + 1), gainAt(size_t(K) + 1);
    std::vector<int32_t> shiftAt(size_t(K) + 1), toAt(size_t(K) + 1);
    for (int32_t c = endLow; !bySlopes && c <= std::min(endHigh, cap[size_t(n) - 1]); ++c) next[size_t(c)] = 0;
    // A soft end: every level of the last step, each MWh off the wanted content at the
    // worth of heat not met.
    for (int32_t c = 0; SoftEnd && c <= cap[size_t(n) - 1]; ++c)
        next[size_t(c)] = -unmetWorth * level * std::max({endLow - c, c - endHigh, 0});
    for (int32_t s = n - 1; s >= 1; --s) {
        if (bySlopes) {
            if (row.Empty()) break;
            primaryPieces(s);
            if (TStoreSlopes::Merges(upP, downP)) {
                TStepOption& o = options[size_t(s)][0];
                for (size_t k = 0; k < o.Up.size(); ++k) o.Up[k].Best = row.Best(upP[k].Worth);
                for (size_t k = 0; k < o.Down.size(); ++k) o.Down[k].Best = row.Best(downP[k].Worth);
                o.Priced = true;
                primaryPieces(s);
                row.Step(upP, downP, std::min(cap[size_t(s) - 1], K));
                continue;
            }
            row.Row(none, next);
            bySlopes = false;
        }
        // The levels the rest of the period can still use (one run of them).
        int32_t lo = 0, hi = -1;
        EngRowUsableLevels(next, none, lo, hi);
        if (lo > hi) {
            std::fill(cur.begin(), cur.end(), none);
            std::swap(cur, next);
            continue;
        }
        // The level of the row next - a * c that pays best: on the concave row the first
        // whose step to the level above gains no more than a. Among levels of the same
        // worth the least is taken in and the most given back now: the period's last day
        // is a look-ahead the next period calculates again, where heat parked for it
        // would wait unused.
        auto best = [&](double A) { return EngRowBestLevel(next, lo, hi, A); };
        for (TStepOption& o : options[size_t(s)]) {
            for (size_t k = 0; k < o.Up.size(); ++k) o.Up[k].Best = best(o.Up[k].Price / EtaIn * level);
            for (size_t k = 0; k < o.Down.size(); ++k) o.Down[k].Best = best(o.Down[k].Price * EtaOut * level);
            o.Priced = true;
        }
        // What the store holds after the step's loss, between the grid's levels: a content
        // the loss would take below empty is refilled by the inlet at the step's price.
        const double p = Steps[size_t(s)].Price;
        const double refill = std::isnan(p) ? 0.0 : p / EtaIn * level;
        auto after = [&](double X) {
            double cost = 0;
            if (X < 0) cost = -X * refill, X = 0;
            if (X < lo) X = X > lo - 1 ? lo : X;
            if (X > hi) X = X < hi + 1 ? hi : X;
            if (X < lo || X > hi) return none;
            return EngRowValueAt(next, hi, X) - cost;
        };
        // Every level's move and what it earns by the step's own pieces (the primary
        // option), the pieces walked in turn as move walks them (the widths, best levels
        // and worth per level of each piece at hand).
        const std::vector<TStepOption>& os = options[size_t(s)];
        primaryPieces(s);
        const int32_t top1 = std::min(cap[size_t(s) - 1], K);
        for (int32_t c = top1 + 1; c <= K; ++c) cur[size_t(c)] = none;
        if (!lossy) {
            EngStoreLosslessRow(upP, downP, K, top1, none, next, cur);
        } else {
            // With losses each level's move starts from its content after the step's
            // loss, the best levels shifted by it (in whole levels): the levels of one
            // shift move as without losses, range by range.
            for (int32_t c = 0; c <= top1; ++c) {
                lossAt[size_t(c)] = lossLevels(s, c);
                shiftAt[size_t(c)] = int32_t(std::lround(lossAt[size_t(c)]));
            }
            for (int32_t a = 0; a <= top1;) {
                int32_t b = a;
                while (b < top1 && shiftAt[size_t(b) + 1] == shiftAt[size_t(a)]) ++b;
                EngStoreMoves(upP, downP, K, shiftAt[size_t(a)], a, b, toAt, gainAt);
                a = b + 1;
            }
            for (int32_t c = 0; c <= top1; ++c) {
                const double v = after(toAt[size_t(c)] - lossAt[size_t(c)]);
                cur[size_t(c)] = v <= none ? none : v + gainAt[size_t(c)];
            }
        }
        // The further options of a step beside a unit with a minimum load, walked level
        // by level (few steps have them): a level takes the best, and the schedule
        // forwards follows its choice.
        if (os.size() > 1) {
            choice[size_t(s)].assign(size_t(top1) + 1, 0);
            for (int32_t c = 0; c <= top1; ++c) {
                // The step's loss from this level, as the primary option's pass took it.
                const double loss = lossy ? lossAt[size_t(c)] : 0.0;
                const int32_t shift = lossy ? shiftAt[size_t(c)] : 0;
                for (size_t o = 1; o < os.size(); ++o) {
                    if (c + os[o].Shift < 0 || c + os[o].Shift > K) continue;
                    double g = 0;
                    const int32_t to = walk(os[o], c, shift, g);
                    const double v = lossy ? after(to - loss) : next[size_t(to)];
                    if (v <= none || !(v + g > cur[size_t(c)])) continue;
                    cur[size_t(c)] = v + g;
                    choice[size_t(s)][size_t(c)] = uint8_t(o);
                }
            }
        }
        std::swap(cur, next);
        if (slopesFit) bySlopes = TStoreSlopes::FromRow(next, none, row);
    }
    // A start from which no schedule reaches the wanted end content (a lossy store that
    // is to end full loses in the model's last step, which has no flows): planned again
    // with a soft end.
    if (bySlopes ? row.Empty() || first < row.Lo || first > row.Hi : next[size_t(first)] <= none) return false;
    block(0);
    // The schedule forwards on the content the engine will hold, the step's loss taken
    // as it takes it. The content lies off the grid (a whole piece's heat handed over,
    // the start content), between a level and the one above: a discharge is decided at
    // the level above it, a charge at the level below, and a move that stops at a level
    // ends there. Decided at the level below alone, the content's rest above it went
    // with no move: a store that was to run empty kept up to a level until a charge to
    // full took it in place of cheap heat, while the boiler made what it could have
    // given (a lone 20 MWh store beside a CHP unit lay 9.1 EUR a year above the
    // least-cost dispatch, some tenths of a euro in each of the summer's runs). Read as
    // the nearest level instead, a content up to half a level short of the wanted end
    // content counted as reaching it: a store that was to end half full ended 0.005 MWh
    // short, the year cheaper than the least-cost dispatch that fills it. A move that
    // ends with a whole piece of the step's curve moves that piece's heat, not its levels':
    // rounded down to the grid, a store that met a small demand at 15-minute steps
    // (0.6 MW, 15.8 levels a step) left a twentieth of it to the boiler in every step it
    // discharged, and the value rows, whose moves were as short, let it give heat early
    // that it then lacked at the end of its run. Each step's charge and discharge are
    // handed to the engine as fixed flows (the store's units locked at them): the
    // schedule has decided them, and units the engine would try again after every start
    // of any other unit cost it most of its time.
    TContentForward forward(Inlet, Outlet, Storage, Carrier, EtaIn, EtaOut, Hours);
    int32_t c = first;
    for (int32_t s = 1; s < n; ++s) {
        const double loss = lossLevels(s, forward.Content / level);
        const int32_t shift = int32_t(std::lround(loss));
        double heat = 0, most = 0;
        int32_t from = c, to = move(s, c, shift, heat, most);
        if (to <= c && c < std::min(cap[size_t(s) - 1], K) && forward.Content > (c + 1e-6) * level) {
            double heatAbove = 0, mostAbove = 0;
            if (const int32_t below = move(s, c + 1, shift, heatAbove, mostAbove); below <= c) {
                from = c + 1;
                to = below;
                heat = heatAbove;
                most = mostAbove;
            }
        }
        block(s);
        const bool exact = std::isfinite(heat);
        // (A discharge no further than the step's curve takes heat.)
        const double charge = to > from ? (exact ? EtaIn * heat * Hours : std::max(to * level - forward.Content, 0.0)) : 0.0;
        const double discharge =
            to < from ? (exact ? heat / EtaOut * Hours
                               : std::min(std::max(forward.Content - to * level, 0.0), most / EtaOut * Hours))
                      : 0.0;
        forward.Step(s, charge, discharge, loss * level, 0.0);
        c = std::clamp(int32_t(std::floor(forward.Content / level + 1e-9)), 0, K);
    }
    return true;
}

// The joint programme's view of a step of the site's heat: heat that would go unmet is
// the first piece a discharge replaces, at UnmetWorth.
TJointStoreStep JointStep(const TSiteHeatStep& H, double UnmetWorth)
{
    TJointStoreStep j;
    if (std::isnan(H.Price)) return j;
    j.Supply = H.Supply;
    if (H.Unmet > 0) j.Replace.emplace_back(UnmetWorth, H.Unmet);
    j.Replace.insert(j.Replace.end(), H.Replace.begin(), H.Replace.end());
    // A MWh given back is worth no more than one a unit with room could still make: the
    // programme would otherwise buy heat only to give it back (unmet heat at a site that
    // only a line from a third site could reach).
    if (!j.Supply.empty())
        for (auto& [worth, mw] : j.Replace) worth = std::min(worth, j.Supply.front().first);
    return j;
}

}  // namespace

TSiteHeatSchedule::TSiteHeatSchedule(TeEngCalculation& Model, TeEngNode& Node, TeEngNodeEnergyTypeSpecific& Balance,
                                     TeEngEnergyType* Carrier)
    : FModel(Model), FNode(Node), FBalance(Balance), FCarrier(Carrier), FHours(Model.PeriodLength())
{
}

void TSiteHeatSchedule::Add(const TStore& Store)
{
    FStores.push_back(Store);
}

std::vector<TSiteHeatStep> TSiteHeatSchedule::PriceTheSteps(const std::vector<TPlanned>& Planned,
                                                            const std::vector<const TStore*>& Stores) const
{
    // The heat of a step costs what the unit that makes its next MWh at the store's site
    // asks: the units of the site and of the sites its lines join, in the order of their
    // priorities, filled up to the demands and around the stores planned before.
    const TSiteHeatArea area = SiteHeatArea(FModel, FNode, FBalance, FCarrier, Planned);
    const int32_t steps = FModel.NumberOfPeriods() + 1;
    std::vector<TSiteHeatStep> heat(static_cast<size_t>(steps));
    for (int32_t s = 1; s < steps - 1; ++s) {
        double in = 0, out = 0;
        for (const TStore* st : Stores) {
            in += StoreUnitLoad(*st->Inlet, FCarrier, true, s);
            out += StoreUnitLoad(*st->Outlet, FCarrier, false, s);
        }
        heat[size_t(s)] = SiteHeatStepAt(area, s, in, out);
    }
    return heat;
}

bool TSiteHeatSchedule::PlanOnTheGrid(const TStore& Store, const std::vector<TSiteHeatStep>& Steps) const
{
    for (const bool soft : {false, true})
        if (SiteHeatStoreProgramme(*Store.Inlet, *Store.Outlet, FCarrier, *Store.Storage, Steps, Store.EtaIn,
                                   Store.EtaOut, FHours, soft))
            return true;
    return false;
}

bool TSiteHeatSchedule::PlanTogether(const std::vector<TSiteHeatStep>& Steps)
{
    const int32_t n = int32_t(Steps.size());
    double etaEta = 1;
    for (const TStore& st : FStores) etaEta = std::min(etaEta, st.EtaIn * st.EtaOut);
    if (!(etaEta > 0)) return false;
    const double unmetWorth = UnmetWorthOf(Steps, etaEta);
    std::vector<TJointStoreStep> steps(static_cast<size_t>(n));
    for (int32_t s = 0; s < n; ++s) steps[size_t(s)] = JointStep(Steps[size_t(s)], unmetWorth);
    // A store's content, its end and its losses as the engine takes them; a step's flows
    // by the caller.
    const auto joint = [&](const TeEngStorage& S) {
        TJointStore j;
        j.Start = std::max(S.GetSTu(0), 0.0);
        j.EndLow = S.UltimoMinDesired();
        j.EndHigh = std::max({S.UltimoMaxDesired(), S.GetSTu(0), j.EndLow});
        for (auto* v : {&j.Room, &j.In, &j.Out, &j.LossEmpty, &j.LossRatio, &j.Drain}) v->assign(size_t(n), 0.0);
        for (int32_t s = 1; s < n; ++s) {
            const double room = std::max(S.GetSTmax(s), 0.0);
            j.Room[size_t(s)] = room;
            if (S.LossDefined()) {
                j.LossEmpty[size_t(s)] = S.GetLossAt(s, 0);
                j.LossRatio[size_t(s)] = room > 0 ? (S.GetLossAt(s, room) - j.LossEmpty[size_t(s)]) / room : 0.0;
            }
        }
        return j;
    };
    std::vector<TJointStore> stores;
    for (const TStore& st : FStores) {
        TJointStore j = joint(*st.Storage);
        j.EtaIn = st.EtaIn;
        j.EtaOut = st.EtaOut;
        const TeEngDemand* outflow = st.Kept && st.Kept->DemandDefined() ? st.Kept->Demand() : nullptr;
        for (int32_t s = 1; s < n; ++s) {
            j.In[size_t(s)] = StoreUnitLoad(*st.Inlet, FCarrier, true, s);
            j.Out[size_t(s)] = StoreUnitLoad(*st.Outlet, FCarrier, false, s);
            if (outflow) j.Drain[size_t(s)] = std::max(outflow->GetDE(s), 0.0);
        }
        stores.push_back(std::move(j));
    }
    // The stores on the site's heat node take and give the same heat without limits of
    // their own: planned beside them, so that the stores above take only what those
    // leave (planned alone, a store of 80 / 85 % cycled heat that the node's store moves
    // for nothing); their flows stay the dispatch's.
    for (const TeEngStorage* node : NodeStores()) {
        TJointStore j = joint(*node);
        for (int32_t s = 1; s < n; ++s) {
            // Enough to fill or empty it in a step.
            const double room = j.Room[size_t(s)];
            j.In[size_t(s)] = j.Out[size_t(s)] = room / FHours + j.LossEmpty[size_t(s)] + j.LossRatio[size_t(s)] * room;
        }
        stores.push_back(std::move(j));
    }
    std::vector<std::vector<double>> charge, discharge;
    if (!EngJointStoreFlows(steps, stores, FHours, unmetWorth, charge, discharge)) return false;
    for (size_t k = 0; k < FStores.size(); ++k) HandOver(k, charge[k], discharge[k]);
    return true;
}

std::vector<const TeEngStorage*> TSiteHeatSchedule::NodeStores() const
{
    // A store of some room in the period and of none without bounds (an unlimited one the
    // programme cannot hold).
    std::vector<const TeEngStorage*> out;
    const int32_t n = FModel.NumberOfPeriods();
    for (int32_t i = 0; i < FBalance.Storages().Count(); ++i) {
        const TeEngStorage* st = FBalance.Storages().Items(i);
        double most = 0;
        for (int32_t s = 1; st && s <= n; ++s) most = std::max(most, st->GetSTmax(s));
        if (most > EngCompareEpsilon && most < 0.5 * EngInfinite) out.push_back(st);
    }
    return out;
}

void TSiteHeatSchedule::HandOver(size_t Store, const std::vector<double>& Charge, const std::vector<double>& Discharge)
{
    const TStore& st = FStores[Store];
    const TeEngStorage& S = *st.Storage;
    const int32_t n = FModel.NumberOfPeriods() + 1;
    const TeEngDemand* outflow = st.Kept && st.Kept->DemandDefined() ? st.Kept->Demand() : nullptr;
    TContentForward forward(*st.Inlet, *st.Outlet, S, FCarrier, st.EtaIn, st.EtaOut, FHours);
    std::vector<double>& shortOf = FShort[Store];
    shortOf.assign(size_t(n), 0.0);
    // Flows below this are the programme's rounding.
    constexpr double noise = 1e-6;  // MW
    for (int32_t s = 0; s < n; ++s) {
        st.Inlet->SetPriorityOfAllStates(s, EngPriorityBlocked);
        st.Outlet->SetPriorityOfAllStates(s, EngPriorityBlocked);
        if (s == 0) continue;
        const double x = s < int32_t(Charge.size()) && Charge[size_t(s)] > noise ? Charge[size_t(s)] : 0.0;
        const double y = s < int32_t(Discharge.size()) && Discharge[size_t(s)] > noise ? Discharge[size_t(s)] : 0.0;
        // The inlet and the outlet never run together: a step that would do both moves
        // the content by the difference alone.
        double charge = st.EtaIn * x * FHours, discharge = y / st.EtaOut * FHours;
        if (charge > 0 && discharge > 0) {
            const double net = charge - discharge;
            charge = std::max(net, 0.0);
            discharge = std::max(-net, 0.0);
        }
        const double loss = S.LossDefined() ? S.GetLossAt(s, forward.Content) * FHours : 0.0;
        const double drain = outflow ? std::max(outflow->GetDE(s), 0.0) * FHours : 0.0;
        shortOf[size_t(s)] = forward.Step(s, charge, discharge, loss, drain);
    }
    if (std::none_of(shortOf.begin(), shortOf.end(), [](double v) { return v > 0; })) shortOf.clear();
}

void TSiteHeatSchedule::PlanInTurn(std::vector<TPlanned> Planned)
{
    // The stores in an order of their own, not in that of their entry: the one that loses
    // least on a cycle first, then by its standing loss, its capacity and its units.
    const auto key = [&](const TStore& S) {
        const double top = S.Storage->GetSTmax(1);
        return std::make_tuple(-S.EtaIn * S.EtaOut, S.Storage->LossDefined() ? S.Storage->GetLossAt(1, top) : 0.0, -top,
                               -StoreUnitLoad(*S.Inlet, FCarrier, true, 1), -StoreUnitLoad(*S.Outlet, FCarrier, false, 1));
    };
    std::vector<size_t> order(FStores.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(FStores[a]) < key(FStores[b]); });
    for (const size_t k : order) {
        const TStore& st = FStores[k];
        // A grid without a schedule leaves the store idle.
        if (!PlanOnTheGrid(st, PriceTheSteps(Planned, {&st}))) HandOver(k, {}, {});
        // The grid knows no outflow: its stand-in may serve it in every step.
        if (st.Kept && st.Kept->DemandDefined()) FShort[k].assign(size_t(FModel.NumberOfPeriods()) + 1, 1.0);
        Planned.push_back({&FNode, st.Inlet, st.Outlet});
    }
}

void TSiteHeatSchedule::Plan(std::vector<TPlanned>& Planned)
{
    FShort.assign(FStores.size(), {});
    if (FStores.empty()) return;
    const bool outflow = std::any_of(FStores.begin(), FStores.end(),
                                     [](const TStore& S) { return S.Kept && S.Kept->DemandDefined(); });
    // Stores that lose nothing but their one efficiency on a cycle value a MWh moved from
    // one step to another alike: a lone one on its grid, several in turn (the largest
    // first, each taking what pays it best and leaving the rest to the next, within a few
    // hundredths of a percent of their joint optimum), at the grid's speed.
    const auto alike = [&] {
        for (const TStore& st : FStores)
            if (st.Storage->LossDefined() ||
                std::abs(st.EtaIn * st.EtaOut - FStores[0].EtaIn * FStores[0].EtaOut) > 1e-12)
                return false;
        return true;
    };
    if (!outflow && alike() && NodeStores().empty()) {
        PlanInTurn(Planned);
    } else {
        std::vector<const TStore*> all;
        for (const TStore& st : FStores) all.push_back(&st);
        const std::vector<TSiteHeatStep> steps = PriceTheSteps(Planned, all);
        // The joint programme knows no minimum loads: beside a unit with one, the stores
        // are planned on their grids, which know where the unit starts and stops (a
        // store's outflow, which the grid does not know, stays the joint programme's).
        const bool minimumLoads =
            std::any_of(steps.begin(), steps.end(), [](const TSiteHeatStep& H) { return !H.Off.empty(); });
        if ((minimumLoads && !outflow) || !PlanTogether(steps)) PlanInTurn(Planned);
    }
    for (const TStore& st : FStores) Planned.push_back({&FNode, st.Inlet, st.Outlet});
}

}  // namespace kx
