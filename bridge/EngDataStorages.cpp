// A storage with inlet and outlet in a period's model: the engine storage with its
// capacity, start content, end target and losses, the demand of its outflow and the
// supply of its inflow, its inlet, outlet and inlet-demand units with their load
// lines, priorities or costs, availability and charging restrictions, their mutual
// exclusions; and the store's tariff priorities on a user-defined fixed-tariff market.
#include "bridge/EngDataCalc.h"
#include "bridge/EngDataLinkSources.h"
#include "bridge/EngDataStoreRow.h"

#include "document/KVBaseData.h"
#include "engine/EngCalculation.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "units/EnergyPlant.h"

#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "formula/KXArtExpression.h"
#include "platform/rtl/RtlMath.h"

#include "sites/PriorityPeriods.h"
#include "sites/SitesServices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kx {

namespace {

// The moves of the levels From .. Last (From >= 0), range by range, in order: on a range
// the walk of each level takes the same pieces whole (the level that takes the first k
// whole only falls as k grows), so their gains are summed once. A range either moves
// each level by the same amount with the same gain (Shift(c0, c1, d, g): to = c + d) or
// ends each level at one level part-way through a piece (Fixed(c0, c1, t, gain of c)).
// The same sums in the same order as a walk of each level, the same moves to the last
// bit, at a fraction of its time.
template <class TShift, class TFixed>
void StoreMovesOf(const std::vector<TStorePiece>& Up, const std::vector<TStorePiece>& Down, int32_t K, int32_t Shift,
                  int32_t From, int32_t Last, TShift&& ShiftRange, TFixed&& FixedRange)
{
    const size_t nUp = Up.size(), nDown = Down.size();
    // Up: W the widths of the first k pieces, G what they cost whole, F the highest level
    // that takes them whole (each piece whole up to its best level).
    thread_local std::vector<int32_t> W, F;
    thread_local std::vector<double> G;
    W.assign(std::max(nUp, nDown) + 1, 0);
    F.assign(std::max(nUp, nDown) + 1, std::numeric_limits<int32_t>::max());
    G.assign(std::max(nUp, nDown) + 1, 0.0);
    auto target = [&](size_t k) { return std::min(Up[k].Best + Shift, K); };
    int32_t c = From;
    if (nUp > 0) {
        for (size_t k = 0; k < nUp; ++k) {
            W[k + 1] = W[k] + Up[k].Width;
            F[k + 1] = std::min(F[k], target(k) - W[k + 1]);
            G[k + 1] = G[k] - Up[k].Worth * Up[k].Width;
        }
        // Below the first piece's best level the step charges.
        const int32_t end = std::min(Last, target(0) - 1);
        size_t m = nUp;
        while (c <= end) {
            while (m > 0 && c > F[m]) --m;
            const int32_t r = std::min(end, F[m]);  // the levels that take m pieces whole
            if (m == nUp) {
                ShiftRange(c, r, W[m], G[m]);
                c = r + 1;
                continue;
            }
            // Part-way through piece m below t - W[m], at its end above.
            const int32_t t = target(m), w = W[m];
            const double g = G[m], worth = Up[m].Worth;
            const int32_t p = std::min(r, t - w - 1);
            if (c <= p) FixedRange(c, p, t, [=](int32_t x) { return g - worth * (t - (x + w)); });
            c = std::max(c, p + 1);
            if (c <= r) ShiftRange(c, r, w, g);
            c = r + 1;
        }
    }
    // Down from the rest: W as above, G what the whole pieces earn, F the lowest level
    // that gives them whole.
    F.assign(nDown + 1, std::numeric_limits<int32_t>::min());
    for (size_t k = 0; k < nDown; ++k) {
        W[k + 1] = W[k] + Down[k].Width;
        F[k + 1] = std::max(F[k], Down[k].Best + Shift + W[k + 1]);
        G[k + 1] = G[k] + Down[k].Worth * Down[k].Width;
    }
    size_t m = 0;
    while (c <= Last) {
        while (m < nDown && c >= F[m + 1]) ++m;
        if (m == nDown) {
            ShiftRange(c, Last, -W[m], G[m]);
            break;
        }
        const int32_t r = std::min(Last, F[m + 1] - 1);  // the levels that give m pieces whole
        // Stopped at the end of the whole pieces up to t + W[m], part-way through piece m
        // above.
        const int32_t t = Down[m].Best + Shift, w = W[m];
        const double g = G[m], worth = Down[m].Worth;
        const int32_t p = std::min(r, t + w);
        if (c <= p) ShiftRange(c, p, -w, g);
        c = std::max(c, p + 1);
        if (c <= r) FixedRange(c, r, t, [=](int32_t x) { return g + worth * ((x - w) - t); });
        c = r + 1;
    }
}

}  // namespace

void EngStoreLosslessRow(const std::vector<TStorePiece>& Up, const std::vector<TStorePiece>& Down, int32_t K,
                         int32_t Top, double None, const std::vector<double>& Next, std::vector<double>& Cur)
{
    StoreMovesOf(
        Up, Down, K, 0, 0, Top,
        [&](int32_t c0, int32_t c1, int32_t d, double g) {
            for (int32_t c = c0; c <= c1; ++c) {
                const double v = Next[size_t(c + d)];
                Cur[size_t(c)] = v <= None ? None : v + g;
            }
        },
        [&](int32_t c0, int32_t c1, int32_t t, auto gain) {
            const double v = Next[size_t(t)];
            for (int32_t c = c0; c <= c1; ++c) Cur[size_t(c)] = v <= None ? None : v + gain(c);
        });
}

void EngStoreMoves(const std::vector<TStorePiece>& Up, const std::vector<TStorePiece>& Down, int32_t K, int32_t Shift,
                   int32_t From, int32_t Last, std::vector<int32_t>& To, std::vector<double>& Gain)
{
    StoreMovesOf(
        Up, Down, K, Shift, From, Last,
        [&](int32_t c0, int32_t c1, int32_t d, double g) {
            for (int32_t c = c0; c <= c1; ++c) {
                To[size_t(c)] = c + d;
                Gain[size_t(c)] = g;
            }
        },
        [&](int32_t c0, int32_t c1, int32_t t, auto gain) {
            for (int32_t c = c0; c <= c1; ++c) {
                To[size_t(c)] = t;
                Gain[size_t(c)] = gain(c);
            }
        });
}

TStoreSlopes TStoreSlopes::Flat(int32_t From, int32_t To)
{
    TStoreSlopes v;
    v.Lo = From, v.Hi = To;
    if (To > From) v.Runs.emplace_back(0.0, To - From);
    return v;
}

bool TStoreSlopes::Merges(const std::vector<TStorePiece>& Up, const std::vector<TStorePiece>& Down)
{
    for (size_t k = 1; k < Up.size(); ++k)
        if (Up[k].Worth < Up[k - 1].Worth) return false;
    for (size_t k = 1; k < Down.size(); ++k)
        if (Down[k].Worth > Down[k - 1].Worth) return false;
    return Up.empty() || Down.empty() || Up[0].Worth >= Down[0].Worth;
}

int32_t TStoreSlopes::Best(double A) const
{
    int32_t at = Lo;
    for (const auto& [slope, width] : Runs) {
        if (!(slope - A > 1e-9)) break;
        at += width;
    }
    return std::min(at, Hi);
}

void TStoreSlopes::Step(const std::vector<TStorePiece>& Up, const std::vector<TStorePiece>& Down, int32_t Top)
{
    if (Empty()) return;
    // From the lowest level that still reaches the row, every charge piece is bought, the
    // dearest given up first as the level rises; past the row's top every discharge
    // piece is given, the best worth first: the pieces' worths, steepest first.
    thread_local std::vector<std::pair<double, int32_t>> merged;
    merged.clear();
    int64_t lo = Lo, hi = Hi;
    auto put = [&](double Slope, int32_t Width) {
        if (!merged.empty() && merged.back().first == Slope) merged.back().second += Width;
        else merged.emplace_back(Slope, Width);
    };
    size_t i = 0, u = Up.size(), d = 0;
    for (const TStorePiece& p : Up) lo -= p.Width;
    for (const TStorePiece& p : Down) hi += p.Width;
    while (i < Runs.size() || u > 0 || d < Down.size()) {
        const bool piece = u > 0 || d < Down.size();
        const double w = u > 0 ? Up[u - 1].Worth : piece ? Down[d].Worth : 0.0;
        if (i < Runs.size() && (!piece || Runs[i].first >= w)) {
            put(Runs[i].first, Runs[i].second);
            ++i;
        } else if (u > 0) {
            put(w, Up[u - 1].Width);
            --u;
        } else {
            put(w, Down[d].Width);
            ++d;
        }
    }
    // The levels below empty and above the top are none.
    if (lo < 0) {
        int64_t drop = -lo;
        size_t k = 0;
        while (k < merged.size() && drop >= merged[k].second) drop -= merged[k++].second;
        merged.erase(merged.begin(), merged.begin() + ptrdiff_t(k));
        if (!merged.empty()) merged.front().second -= int32_t(drop);
        lo = 0;
    }
    if (hi > Top) {
        int64_t drop = hi - std::max<int64_t>(Top, lo);
        while (!merged.empty() && drop >= merged.back().second) drop -= merged.back().second, merged.pop_back();
        if (!merged.empty()) merged.back().second -= int32_t(drop);
        hi = Top;
    }
    Lo = int32_t(lo), Hi = int32_t(hi);
    if (Empty()) merged.clear();
    Runs.assign(merged.begin(), merged.end());
}

void TStoreSlopes::Row(double None, std::vector<double>& Out) const
{
    std::fill(Out.begin(), Out.end(), None);
    if (Empty()) return;
    int32_t c = Lo;
    double v = 0;
    Out[size_t(c)] = v;
    for (const auto& [slope, width] : Runs)
        for (int32_t k = 0; k < width; ++k) Out[size_t(++c)] = (v += slope);
}

bool TStoreSlopes::FromRow(const std::vector<double>& Row, double None, TStoreSlopes& Out)
{
    const int32_t K = int32_t(Row.size()) - 1;
    int32_t lo = 0, hi = K;
    while (lo <= K && Row[size_t(lo)] <= None) ++lo;
    while (hi >= lo && Row[size_t(hi)] <= None) --hi;
    TStoreSlopes v;
    v.Lo = lo, v.Hi = hi;
    for (int32_t c = lo; c < hi; ++c) {
        if (Row[size_t(c) + 1] <= None) return false;
        const double d = Row[size_t(c) + 1] - Row[size_t(c)];
        if (!v.Runs.empty() && std::abs(d - v.Runs.back().first) <= 1e-9) {
            ++v.Runs.back().second;
            continue;
        }
        if (!v.Runs.empty() && d > v.Runs.back().first) return false;
        v.Runs.emplace_back(d, 1);
    }
    Out = std::move(v);
    return true;
}

// The market takes and gives any amount, so each step has one price each way and the
// value of the content (a dynamic programme on a grid of levels, concave in it) tells
// each step the content that pays best at its purchase price and at its sale price: the
// step charges towards the first, gives back towards the second, as far as its loads
// go. Among contents of the same worth the least is taken in and the most given back
// now: the period's last day is a look-ahead the next period calculates again.
std::vector<double> EngMarketStoreSchedule(const std::vector<TMarketStoreStep>& Steps, double EtaIn, double EtaOut,
                                           double Start, double EndLow, double EndHigh,
                                           const std::function<double(int32_t, double)>& Loss,
                                           std::vector<double>* Short)
{
    const int32_t n = int32_t(Steps.size());
    std::vector<double> moves(static_cast<size_t>(std::max(n, 0)), 0.0);
    if (Short) Short->clear();
    double top = 0;
    for (const TMarketStoreStep& x : Steps) top = std::max(top, x.Room);
    if (!(top > EngCompareEpsilon) || !(EtaIn > 0) || !(EtaOut > 0) || n < 2) return moves;
    if (Short) Short->assign(moves.size(), 0.0);
    constexpr int32_t K = 2000;
    const double level = top / K;
    const double none = -1e300;
    auto levels = [&](double MWh) { return int32_t(std::clamp(std::floor(MWh / level + 1e-9), 0.0, double(K))); };
    std::vector<int32_t> cap(size_t(n), 0);
    double topPrice = 1;
    for (int32_t s = 0; s < n; ++s) {
        cap[size_t(s)] = levels(Steps[size_t(s)].Room);
        if (s > 0) topPrice = std::max({topPrice, std::abs(Steps[size_t(s)].Buy), std::abs(Steps[size_t(s)].Worth)});
    }
    const double unmet = 10 * topPrice / (EtaIn * EtaOut) * level;  // per level of outflow not served
    auto lossLevels = [&](int32_t s, double Levels) { return Loss ? Loss(s, Levels * level) / level : 0.0; };
    const int32_t endHigh = levels(EndHigh);
    const int32_t endLow = std::min(int32_t(std::ceil(EndLow / level - 1e-9)), endHigh);
    // Each step's targets (levels): the content it charges up to and the one it gives
    // back down to; the backward pass finds them, the schedule forwards follows them.
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> toUp(size_t(n), -inf), toDown(size_t(n), inf);
    // The move of step s from the content Y after its loss and net flow: the content it
    // reaches (below 0: outflow not served); adds the step's money to Gain.
    auto move = [&](int32_t s, double Y, double& Gain) {
        const TMarketStoreStep& x = Steps[size_t(s)];
        double to = Y;
        if (Y < toUp[size_t(s)]) {
            to = std::max(std::min({toUp[size_t(s)], Y + x.Up / level, double(cap[size_t(s)])}), Y);
            Gain -= x.Buy / EtaIn * level * (to - Y);
        } else if (Y > toDown[size_t(s)]) {
            to = std::min(std::max({toDown[size_t(s)], Y - x.Down / level, 0.0}), Y);
            Gain += x.Worth * EtaOut * level * (Y - to);
        }
        return to;
    };
    std::vector<double> next(size_t(K) + 1, none), cur(size_t(K) + 1, none);
    for (int32_t c = std::max(endLow, 0); c <= std::min(endHigh, cap[size_t(n) - 1]); ++c) next[size_t(c)] = 0;
    for (int32_t s = n - 1; s >= 1; --s) {
        int32_t lo = 0, hi = K;
        while (lo <= K && next[size_t(lo)] <= none) ++lo;
        while (hi >= lo && next[size_t(hi)] <= none) --hi;
        std::fill(cur.begin(), cur.end(), none);
        if (lo > hi) {
            std::swap(cur, next);
            continue;
        }
        // The level of the row next - A * c that pays best: the first whose step to the
        // level above gains no more than A.
        auto best = [&](double A) {
            int32_t a = lo, b = hi;
            while (a < b) {
                const int32_t m = a + (b - a) / 2;
                if (next[size_t(m) + 1] - next[size_t(m)] - A > 1e-9) a = m + 1;
                else b = m;
            }
            return double(a);
        };
        const TMarketStoreStep& x = Steps[size_t(s)];
        toUp[size_t(s)] = best(x.Buy / EtaIn * level);
        toDown[size_t(s)] = best(x.Worth * EtaOut * level);
        // What the rest of the period earns from the content X after the step: an
        // outflow not served below empty, an inflow spilled above full.
        auto after = [&](double X) {
            double cost = 0;
            if (X < 0) cost = -X * unmet, X = 0;
            X = std::min(X, double(cap[size_t(s)]));
            if (X < lo) X = X > lo - 1e-6 ? lo : X;
            if (X > hi) X = X < hi + 1e-6 ? hi : X;
            if (X < lo || X > hi) return none;
            const int32_t i = std::min(int32_t(X), hi);
            const double f = X - i;
            const double v = f > 0 && i < hi ? next[size_t(i)] + f * (next[size_t(i) + 1] - next[size_t(i)])
                                             : next[size_t(i)];
            return v - cost;
        };
        const int32_t top1 = std::min(cap[size_t(s) - 1], K);
        for (int32_t c = 0; c <= top1; ++c) {
            double g = 0;
            const double v = after(move(s, c - lossLevels(s, c) + x.Net / level, g));
            cur[size_t(c)] = v <= none ? none : v + g;
        }
        std::swap(cur, next);
    }
    // The schedule forwards on the content the engine will hold.
    double content = std::clamp(Start, 0.0, top);  // MWh
    for (int32_t s = 1; s < n; ++s) {
        const double y = content / level - lossLevels(s, content / level) + Steps[size_t(s)].Net / level;
        double g = 0;
        const double to = move(s, y, g);
        moves[size_t(s)] = (to - y) * level;
        if (Short && to < 0) (*Short)[size_t(s)] = -to * level;
        content = std::clamp(to * level, 0.0, Steps[size_t(s)].Room);
    }
    return moves;
}

namespace {

// Priorities of the store's units under a user-defined strategy.
constexpr double kStoreOutletUserPrio = 2050000000.0;
constexpr double kStoreInletUserPrio = 2050000001.0;

void StoreSetRowPriority(TeEngEnergyConversionUnit* U, int32_t Steps, double V)
{
    for (int32_t s = 0; s < Steps; ++s) U->SetPriority(0, s, V);
}

void StoreSetLine0(TeEngBaseDataLoads* Line, int32_t s, double V)
{
    const std::span<const double> row = Line->StoredRow(s);
    std::vector<double> v(row.begin(), row.end());
    if (v.empty()) return;
    v[0] = V;
    Line->SetValue(s, v);
}

void StoreLock(TeEngEnergyConversionUnit* U, int32_t s)
{
    if (!U) return;
    U->SetDelta(s, -1);
    U->SetUserLocked(s, true);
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

// Where a unit with a minimum load starts or stops as the store's flow grows, the
// step's heat costs jump: a charge that lets a cheap unit start at its minimum load
// makes the site's own heat cheaper too, and a discharge that takes a unit below its
// minimum load hands all of its heat to a dearer one. Each stretch of the flow between
// such points is an option of its own: the flow it starts at, what the units save there
// against no flow, and its supply curve onwards.
struct TSiteHeatOption {
    double Flow = 0;  // MW into the store (negative: out of it)
    double Gain = 0;  // what the units' heat costs less than without the flow (price x MW)
    std::vector<std::pair<double, double>> Supply;   // a further charge (Flow > 0)
    std::vector<std::pair<double, double>> Replace;  // a further discharge (Flow < 0)
};

// What a store charged from its site's heat meets in one step, the site's units filled
// up to the demand in the order of their priorities: the price of the unit that makes
// the step's next MWh (NaN: no unit makes heat there) and the supply curve around it:
// the room of that unit and of every dearer one that could bring heat (a charge past one
// unit's room starts the next, at its price) and the shares of it and the cheaper units
// an outlet could replace (a discharge past one unit's share displaces the next cheaper
// one, worth its price).
struct TSiteHeatStep {
    double Price = std::numeric_limits<double>::quiet_NaN();
    // Every unit that could still bring heat to the store's site, cheapest first (the
    // first is the step's price): what charging beyond that unit's room costs.
    std::vector<std::pair<double, double>> Supply;  // price, MW
    // What the outlet could replace, dearest unit first.
    std::vector<std::pair<double, double>> Replace;  // price, MW
    // The heat no unit can make for the store's site or, over the line from it, for
    // another site (MW): what the outlet gives there first.
    double Unmet = 0;
    // The flows past a start or stop of a unit with a minimum load (empty: none).
    std::vector<TSiteHeatOption> Options;
    // What the units' heat costs (price x MW) and which of them the need left for them
    // keeps below their minimum load, in the order of their priorities.
    double Cost = 0;
    std::vector<bool> Off;
};

// The sites whose units meet a store's site's heat: the store's own and every site a
// line of the carrier joins to it (one line each way at most), with the lines' limits.
// A store of the carrier whose schedule is fixed already: its inlet and outlet units.
struct TSiteHeatScheduled {
    TeEngNode* Node = nullptr;
    TeEngEnergyConversionUnit* Inlet = nullptr;
    TeEngEnergyConversionUnit* Outlet = nullptr;
};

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

// The heat a unit of the store may move in step s on the carrier's side: the full load
// of its part, nothing where the step is locked.
double StoreUnitLoad(TeEngEnergyConversionUnit& U, TeEngEnergyType* Carrier, bool Input, int32_t s)
{
    if (U.GetUserLocked(s)) return 0;
    TeEngECUEnergyTypeSpecific* part = U.EnergyTypes().GetItemByEnergyTypeNoAdd(Carrier);
    TeEngBaseDataLoads* line = !part ? nullptr : Input ? static_cast<TeEngBaseDataLoads*>(part->Input()) : part->Output();
    if (!line) return 0;
    const std::span<const double> row = line->StoredRow(s);
    return row.empty() ? 0 : std::max(row[0], 0.0);
}

// Sets the full load of the store unit's input and output in step s (its only two parts).
void SetStoreUnitLoad(TeEngEnergyConversionUnit& U, int32_t s, double In, double Out)
{
    for (int32_t i = 0; i < U.EnergyTypes().Count(); ++i) {
        TeEngECUEnergyTypeSpecific* part = U.EnergyTypes().At(size_t(i));
        if (part->Input()) StoreSetLine0(part->Input(), s, In);
        if (part->Output()) StoreSetLine0(part->Output(), s, Out);
    }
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
void SiteHeatStoreRows(TeEngEnergyConversionUnit& Inlet, TeEngEnergyConversionUnit& Outlet, TeEngEnergyType* Carrier,
                       const TeEngStorage& Storage, const std::vector<TSiteHeatStep>& Steps, double EtaIn,
                       double EtaOut, double Hours)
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
        return;
    }
    // The content on a grid of K levels; a level's value is what the rest of the period
    // earns from it. Concave in the content (the pieces' prices rise with the charge and
    // fall with the discharge), so a step's best move takes piece after piece towards the
    // level that pays best for that piece's price, as far as the step's limits go. The
    // grid is fine enough for a step's full charge or discharge to span some twenty
    // levels: a large store with a small inlet, at 15-minute steps, moved by two or three
    // levels a step, each move rounded by a tenth of it.
    double fullMove = std::numeric_limits<double>::infinity();
    for (int32_t s = 1; s < n; ++s) {
        const double in = StoreUnitLoad(Inlet, Carrier, true, s) * EtaIn * Hours;
        const double out = StoreUnitLoad(Outlet, Carrier, false, s) / EtaOut * Hours;
        if (in > EngCompareEpsilon) fullMove = std::min(fullMove, in);
        if (out > EngCompareEpsilon) fullMove = std::min(fullMove, out);
    }
    const int32_t K =
        std::isfinite(fullMove) ? int32_t(std::clamp(std::ceil(20 * top / fullMove), 2000.0, 20000.0)) : 2000;
    const double level = top / K;
    const double none = -1e300;
    auto levels = [&](double MWh) { return int32_t(std::clamp(std::floor(MWh / level + 1e-9), 0.0, double(K))); };
    const int32_t first = std::clamp(int32_t(std::lround(Storage.GetSTu(0) / level)), 0, K);
    const int32_t endHigh = levels(std::max(Storage.UltimoMaxDesired(), Storage.GetSTu(0)));
    const int32_t endLow = std::min(int32_t(std::ceil(Storage.UltimoMinDesired() / level - 1e-9)), endHigh);
    std::vector<int32_t> cap(size_t(n), 0);
    // Heat given where demand would go unmet is worth more than any cycle of the store
    // could earn elsewhere: the store holds nothing back while demand is not met.
    double topPrice = 1;
    for (const TSiteHeatStep& st : Steps) {
        for (const auto& [price, mw] : st.Supply) topPrice = std::max(topPrice, std::abs(price));
        for (const auto& [price, mw] : st.Replace) topPrice = std::max(topPrice, std::abs(price));
    }
    const double unmetWorth = 10 * topPrice / (EtaIn * EtaOut);
    // A step's charge in pieces of rising price (each unit's room in turn, up to the
    // inlet's load) and its discharge in pieces of falling worth (up to the outlet's);
    // past a start or stop of a unit with a minimum load, a further option: a move of
    // Shift levels at least, worth Gain, and its pieces onwards (one way only).
    // Each piece with the level that pays best for its price (once the backward pass
    // has priced the option's step: Priced).
    struct TLevelPiece {
        double Price = 0;
        int32_t Levels = 0, Best = 0;
    };
    struct TStepOption {
        int32_t Shift = 0;
        double Gain = 0;
        std::vector<TLevelPiece> Up, Down;
        bool Priced = false;
    };
    std::vector<std::vector<TStepOption>> options(static_cast<size_t>(n));
    // The pieces of a curve from a move of FromMW (FromLevels on the grid) on, each the
    // levels its heat reaches in all less those before it: a piece never goes past the
    // heat the curve has there.
    auto curvePieces = [&](std::vector<TLevelPiece>& Out,
                           const std::vector<std::pair<double, double>>& In, double Limit, double PerMW, double FromMW,
                           int32_t FromLevels) {
        double at = FromMW;
        int32_t done = FromLevels;
        for (const auto& [price, mw] : In) {
            const double take = std::min(Limit, mw);
            Limit -= take;
            at += take;
            const int32_t l = levels(PerMW * at * Hours);
            if (l > done) Out.push_back({price, l - done, 0});
            done = std::max(done, l);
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
        curvePieces(os[0].Up, st.Supply, load, EtaIn, 0, 0);
        down.clear();
        if (st.Unmet > 0) down.emplace_back(unmetWorth, st.Unmet);
        down.insert(down.end(), st.Replace.begin(), st.Replace.end());
        curvePieces(os[0].Down, down, give, 1 / EtaOut, 0, 0);
        for (const TSiteHeatOption& o : st.Options) {
            TStepOption x;
            x.Gain = o.Gain * Hours;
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
    // if it does not, discharges. Returns the level reached and adds the worth to Gain.
    auto walk = [&](const TStepOption& O, int32_t c, int32_t Shift, double& Gain) {
        int32_t to = c + O.Shift;
        Gain += O.Gain;
        if (O.Shift >= 0)
            for (size_t k = 0; k < O.Up.size() && O.Priced; ++k) {
                const int32_t t = std::min(O.Up[k].Best + Shift, K);
                if (to >= t) break;
                const int32_t full = to + O.Up[k].Levels, nt = std::min(t, full);
                Gain -= O.Up[k].Price / EtaIn * level * (nt - to);
                to = nt;
                if (nt < full) break;
            }
        if (O.Shift < 0 || (O.Shift == 0 && to == c))
            for (size_t k = 0; k < O.Down.size() && O.Priced; ++k) {
                const int32_t t = O.Down[k].Best + Shift;
                if (to <= t) break;
                const int32_t full = to - O.Down[k].Levels, nt = std::max(t, full);
                Gain += O.Down[k].Price * EtaOut * level * (to - nt);
                to = nt;
                if (nt > full) break;
            }
        return to;
    };
    auto move = [&](int32_t s, int32_t c, int32_t Shift) {
        const std::vector<TStepOption>& os = options[size_t(s)];
        size_t o = 0;
        if (!choice.empty() && size_t(c) < choice[size_t(s)].size())
            o = std::min<size_t>(choice[size_t(s)][size_t(c)], os.size() - 1);
        double g = 0;
        return std::clamp(walk(os[o], c, Shift, g), 0, K);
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
    const bool slopesFit = !lossy && !anyOption;
    bool bySlopes = slopesFit;
    TStoreSlopes row = TStoreSlopes::Flat(endLow, std::min(endHigh, cap[size_t(n) - 1]));
    std::vector<double> next(size_t(K) + 1, none), cur(size_t(K) + 1, none);
    std::vector<double> lossAt(size_t(K) + 1), gainAt(size_t(K) + 1);
    std::vector<int32_t> shiftAt(size_t(K) + 1), toAt(size_t(K) + 1);
    for (int32_t c = endLow; !bySlopes && c <= std::min(endHigh, cap[size_t(n) - 1]); ++c) next[size_t(c)] = 0;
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
        int32_t lo = 0, hi = K;
        while (lo <= K && next[size_t(lo)] <= none) ++lo;
        while (hi >= lo && next[size_t(hi)] <= none) --hi;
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
        auto best = [&](double A) {
            int32_t a = lo, b = hi;
            while (a < b) {
                const int32_t m = a + (b - a) / 2;
                if (next[size_t(m) + 1] - next[size_t(m)] - A > 1e-9) a = m + 1;
                else b = m;
            }
            return a;
        };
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
            const int32_t i = std::min(int32_t(X), hi);
            const double f = X - i;
            const double v = f > 0 && i < hi ? next[size_t(i)] + f * (next[size_t(i) + 1] - next[size_t(i)])
                                             : next[size_t(i)];
            return v - cost;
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
    block(0);
    // The schedule forwards on the content the engine will hold, the step's loss taken
    // as it takes it; the grid's level nearest to it decides the step's move. Each
    // step's charge and discharge are handed to the engine as fixed flows (the store's
    // units locked at them): the schedule has decided them, and units the engine would
    // try again after every start of any other unit cost it most of its time.
    double content = std::clamp(Storage.GetSTu(0), 0.0, top);
    int32_t c = first;
    StoreLock(&Inlet, 0);
    StoreLock(&Outlet, 0);
    auto fix = [&](TeEngEnergyConversionUnit& U, int32_t s, double In, double Out) {
        SetStoreUnitLoad(U, s, In, Out);
        U.SetDelta(s, 1.0);
        U.SetUserLocked(s, true);
    };
    for (int32_t s = 1; s < n; ++s) {
        const double loss = lossLevels(s, content / level);
        const int32_t to = move(s, c, int32_t(std::lround(loss)));
        block(s);
        const double lost = loss * level;  // MWh
        const double room = std::max(Storage.GetSTmax(s), 0.0);
        double charge = 0, discharge = 0;  // MWh into and out of the content
        if (to > c) charge = std::min((to - c) * level, std::max(room - content + lost, 0.0));
        if (to < c) discharge = std::min((c - to) * level, std::max(content - lost, 0.0));
        // A loss the content cannot bear is brought in by the inlet: the store's loss at
        // empty storage goes on while nothing is charged.
        if (content + charge - discharge - lost < 0 && discharge == 0)
            charge = std::min(lost - content, StoreUnitLoad(Inlet, Carrier, true, s) * EtaIn * Hours);
        // Off in every other step, locked too: a search for a supplier or a consumer
        // would otherwise try them there, each trial over the rest of the period.
        if (charge > 0) fix(Inlet, s, charge / EtaIn / Hours, charge / Hours);
        else StoreLock(&Inlet, s);
        if (discharge > 0) fix(Outlet, s, discharge / Hours, discharge * EtaOut / Hours);
        else StoreLock(&Outlet, s);
        content = std::clamp(content + charge - discharge - lost, 0.0, room);
        c = std::clamp(int32_t(std::lround(content / level)), 0, K);
    }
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
        auto fix = [&](TeEngEnergyConversionUnit& U, double In, double Out) {
            SetStoreUnitLoad(U, s, In, Out);
            U.SetDelta(s, 1.0);
            U.SetUserLocked(s, true);
        };
        if (m > 1e-9) fix(Charger, m / EtaIn / Hours, m / Hours);
        else StoreLock(&Charger, s);
        if (m < -1e-9) fix(Outlet, -m / Hours, -m * EtaOut / Hours);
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
    const int32_t steps = model.NumberOfPeriods() + 1;
    Ctx.fInletOutLetMapping->ScheduledStoreTypes.clear();
    std::vector<TSiteHeatScheduled> scheduled;
    for (int32_t n = 0; n < model.Nodes().Count(); ++n) {
        TeEngNode* node = model.Nodes().Items(n);
        for (TBridgeInletOutletStore* store : Src.InletOutletStores(n)) {
            if (!store) continue;
            const TBridgeElecMarket* market = Src.ElecMarket(store->ElectricityMarketID);
            if (!market) market = Src.DummyMarket();
            if (!StoreChargesFromSite(*store, market, elec)) continue;
            TeEngEnergyConversionUnit* inlet = Ctx.fInletOutLetMapping->InletECUList.value(store->UID, nullptr);
            TeEngEnergyConversionUnit* outlet = Ctx.fInletOutLetMapping->OutletECUList.value(store->UID, nullptr);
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
            // The heat of a step costs what the unit that makes its next MWh at the
            // store's site asks: the units of the site and of the sites its lines join,
            // in the order of their priorities, filled up to the demands.
            const TSiteHeatArea area = SiteHeatArea(model, *node, *balance, carrier, scheduled);
            std::vector<TSiteHeatStep> heat(static_cast<size_t>(steps));
            for (int32_t s = 1; s < steps - 1; ++s)
                heat[size_t(s)] = SiteHeatStepAt(area, s, StoreUnitLoad(*inlet, carrier, true, s),
                                                 StoreUnitLoad(*outlet, carrier, false, s));
            SiteHeatStoreRows(*inlet, *outlet, carrier, *storage, heat, store->InletEfficiency / 100,
                              store->OutletEfficiency / 100, model.PeriodLength());
            // The store's own carrier has nothing else than the fixed flows (no outflow).
            if (!kept->DemandDefined()) Ctx.fInletOutLetMapping->ScheduledStoreTypes.insert(kept->EnergyType());
            // The next store of the carrier plans around this one's flows: the heat this
            // one takes is a need of its site, the heat it gives meets one, so two stores
            // never plan on the same heat.
            scheduled.push_back({node, inlet, outlet});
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
    Ctx.fInletOutLetMapping->ScheduledShortSteps.clear();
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
