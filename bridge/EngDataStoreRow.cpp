// The site-heat store's programme by ranges of levels and the programme of a store that
// trades on its market (bridge/EngDataStoreRow.h).
#include "bridge/EngDataStoreRow.h"

#include "engine/EngBase.h"

#include <algorithm>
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

void EngRowUsableLevels(const std::vector<double>& Row, double None, int32_t& Lo, int32_t& Hi)
{
    const int32_t K = int32_t(Row.size()) - 1;
    Lo = 0, Hi = K;
    while (Lo <= K && Row[size_t(Lo)] <= None) ++Lo;
    while (Hi >= Lo && Row[size_t(Hi)] <= None) --Hi;
}

int32_t EngRowBestLevel(const std::vector<double>& Row, int32_t Lo, int32_t Hi, double A)
{
    int32_t a = Lo, b = Hi;
    while (a < b) {
        const int32_t m = a + (b - a) / 2;
        if (Row[size_t(m) + 1] - Row[size_t(m)] - A > 1e-9) a = m + 1;
        else b = m;
    }
    return a;
}

double EngRowValueAt(const std::vector<double>& Row, int32_t Hi, double X)
{
    const int32_t i = std::min(int32_t(X), Hi);
    const double f = X - i;
    return f > 0 && i < Hi ? Row[size_t(i)] + f * (Row[size_t(i) + 1] - Row[size_t(i)]) : Row[size_t(i)];
}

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
    int32_t lo = 0, hi = -1;
    EngRowUsableLevels(Row, None, lo, hi);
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
        int32_t lo = 0, hi = -1;
        EngRowUsableLevels(next, none, lo, hi);
        std::fill(cur.begin(), cur.end(), none);
        if (lo > hi) {
            std::swap(cur, next);
            continue;
        }
        // The level of the row next - A * c that pays best.
        auto best = [&](double A) { return double(EngRowBestLevel(next, lo, hi, A)); };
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
            return EngRowValueAt(next, hi, X) - cost;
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

}  // namespace kx
