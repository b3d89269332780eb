// The store programme's step, range by range, against the walk of each level on its own
// (the form it replaced): the same row and the same moves to the last bit.
#include "bridge/EngDataStoreRow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace kx {
namespace {

// A level walks the charge pieces up, or where it charges nothing the discharge pieces
// down, each to its best level (Shift higher) as far as its width goes.
void WalkFrom(const std::vector<TStorePiece>& Up, const std::vector<TStorePiece>& Down, int32_t K, int32_t Shift,
              int32_t c, int32_t& to, double& g)
{
    to = c;
    g = 0;
    for (const TStorePiece& p : Up) {
        const int32_t t = std::min(p.Best + Shift, K);
        if (to >= t) break;
        const int32_t full = to + p.Width, nt = std::min(t, full);
        g -= p.Worth * (nt - to);
        to = nt;
        if (nt < full) break;
    }
    if (to == c)
        for (const TStorePiece& p : Down) {
            const int32_t t = p.Best + Shift;
            if (to <= t) break;
            const int32_t full = to - p.Width, nt = std::max(t, full);
            g += p.Worth * (to - nt);
            to = nt;
            if (nt > full) break;
        }
}

void WalkEachLevel(const std::vector<TStorePiece>& Up, const std::vector<TStorePiece>& Down, int32_t K, int32_t Top,
                   double None, const std::vector<double>& Next, std::vector<double>& Cur)
{
    for (int32_t c = 0; c <= Top; ++c) {
        int32_t to = 0;
        double g = 0;
        WalkFrom(Up, Down, K, 0, c, to, g);
        const double v = Next[size_t(to)];
        Cur[size_t(c)] = v <= None ? None : v + g;
    }
}

TEST(EngDataStoreRow, RangeByRangeGivesTheWalkOfEachLevelToTheLastBit)
{
    std::mt19937 rng(20261231);
    auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const double none = -1e300;
    int32_t charged = 0, discharged = 0, idle = 0;
    for (int32_t trial = 0; trial < 4000; ++trial) {
        const int32_t K = trial % 10 == 0 ? 2000 : uniform(1, 60);
        // A row of the end: unreachable levels at both ends (a run of reachable ones
        // between, as the programme has them), values of any sign and slope.
        std::vector<double> next(size_t(K) + 1, none);
        const int32_t lo = uniform(0, K), hi = uniform(lo, K);
        for (int32_t c = lo; c <= hi; ++c) next[size_t(c)] = trial % 3 == 0 ? -0.25 * (c - lo) * (c - lo) : real(-50, 50);
        if (trial % 7 == 0) std::fill(next.begin(), next.end(), 0.0);
        // Pieces in the order the programme walks them: the charge's best levels fall as
        // their prices rise, the discharge's rise as their worth falls; sometimes not.
        auto pieces = [&](bool up) {
            std::vector<TStorePiece> v(size_t(uniform(0, 4)));
            for (TStorePiece& p : v) {
                p.Best = uniform(0, K);
                p.Width = uniform(1, std::max(1, trial % 5 == 0 ? 2 * K : K / 3));
                p.Worth = trial % 11 == 0 ? 0.0 : real(0, 9) + (trial % 13 == 0 ? -3 : 0);
            }
            if (trial % 4 != 0)
                std::sort(v.begin(), v.end(), [up](const TStorePiece& a, const TStorePiece& b) {
                    return up ? a.Best > b.Best : a.Best < b.Best;
                });
            return v;
        };
        const std::vector<TStorePiece> upP = pieces(true), downP = pieces(false);
        const int32_t top = trial % 9 == 0 ? K : uniform(0, K);
        std::vector<double> fast(size_t(K) + 1, 7.0), walk(size_t(K) + 1, 7.0);
        EngStoreLosslessRow(upP, downP, K, top, none, next, fast);
        WalkEachLevel(upP, downP, K, top, none, next, walk);
        ASSERT_EQ(0, std::memcmp(fast.data(), walk.data(), fast.size() * sizeof(double)))
            << "trial " << trial << ": K " << K << ", top " << top << ", " << upP.size() << " charge and "
            << downP.size() << " discharge pieces";
        // Levels above the top are left alone.
        for (int32_t c = top + 1; c <= K; ++c) ASSERT_EQ(fast[size_t(c)], 7.0);
        // The moves of a range of levels with the best levels shifted by a loss (or a
        // gain), as the programme makes them with losses.
        const int32_t shift = uniform(-3, 6), from = uniform(0, top), last = uniform(from, top);
        std::vector<int32_t> to(size_t(K) + 1, -99);
        std::vector<double> gain(size_t(K) + 1, 7.0);
        EngStoreMoves(upP, downP, K, shift, from, last, to, gain);
        for (int32_t c = 0; c <= K; ++c) {
            if (c < from || c > last) {
                ASSERT_EQ(to[size_t(c)], -99);
                continue;
            }
            int32_t t = 0;
            double g = 0;
            WalkFrom(upP, downP, K, shift, c, t, g);
            ASSERT_EQ(to[size_t(c)], t) << "trial " << trial << ", level " << c << ", shift " << shift;
            ASSERT_EQ(0, std::memcmp(&gain[size_t(c)], &g, sizeof g)) << "trial " << trial << ", level " << c;
        }
        for (int32_t c = 0; c <= top; ++c) {
            if (fast[size_t(c)] <= none) continue;
            if (!upP.empty() && c < std::min(upP[0].Best, K)) ++charged;
            else if (!downP.empty() && c > downP[0].Best) ++discharged;
            else ++idle;
        }
    }
    // The cases met every kind of move.
    EXPECT_GT(charged, 1000);
    EXPECT_GT(discharged, 1000);
    EXPECT_GT(idle, 1000);
}

// The row kept as its slopes against the grid's row over a chain of steps: the same
// usable levels and the same best level for every piece's worth at every step, the
// pieces of each step priced as a site's heat prices them (charges dearer piece by
// piece than any discharge earns).
TEST(EngDataStoreRow, SlopesGiveTheGridsBestLevelsStepByStep)
{
    std::mt19937 rng(20270101);
    auto uniform = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    const double none = -1e300;
    int32_t checked = 0, inside = 0;
    for (int32_t chain = 0; chain < 60; ++chain) {
        const int32_t K = chain % 4 == 0 ? 2000 : uniform(2, 80);
        const int32_t endLow = uniform(0, K / 2), endHigh = uniform(endLow, K);
        TStoreSlopes slopes = TStoreSlopes::Flat(endLow, endHigh);
        std::vector<double> next(size_t(K) + 1, none), cur(size_t(K) + 1, none);
        for (int32_t c = endLow; c <= endHigh; ++c) next[size_t(c)] = 0;
        for (int32_t step = 0; step < 200; ++step) {
            int32_t lo = 0, hi = K;
            while (lo <= K && next[size_t(lo)] <= none) ++lo;
            while (hi >= lo && next[size_t(hi)] <= none) --hi;
            ASSERT_EQ(lo > hi, slopes.Empty()) << "chain " << chain << ", step " << step;
            if (lo > hi) break;
            ASSERT_EQ(slopes.Lo, lo) << "chain " << chain << ", step " << step;
            ASSERT_EQ(slopes.Hi, hi) << "chain " << chain << ", step " << step;
            auto gridBest = [&](double A) {
                int32_t a = lo, b = hi;
                while (a < b) {
                    const int32_t m = a + (b - a) / 2;
                    if (next[size_t(m) + 1] - next[size_t(m)] - A > 1e-9) a = m + 1;
                    else b = m;
                }
                return a;
            };
            // A price between 20 and 60 a step; charge pieces dearer in turn, discharge
            // pieces cheaper in turn below it; sometimes none either way.
            const double price = real(20, 60);
            std::vector<TStorePiece> up(size_t(uniform(0, 3))), down(size_t(uniform(0, 3)));
            double w = price;
            for (TStorePiece& p : up) {
                p.Worth = w, w += real(0, 10);
                p.Width = uniform(1, std::max(1, K / 4));
            }
            w = price * (step % 5 == 0 ? 1.0 : real(0.6, 1.0));
            for (TStorePiece& p : down) {
                p.Worth = w, w -= real(0, 10);
                p.Width = uniform(1, std::max(1, K / 4));
            }
            ASSERT_TRUE(TStoreSlopes::Merges(up, down));
            for (TStorePiece& p : up) {
                p.Best = gridBest(p.Worth);
                ASSERT_EQ(slopes.Best(p.Worth), p.Best) << "chain " << chain << ", step " << step;
                inside += p.Best > lo && p.Best < hi;
                ++checked;
            }
            for (TStorePiece& p : down) {
                p.Best = gridBest(p.Worth);
                ASSERT_EQ(slopes.Best(p.Worth), p.Best) << "chain " << chain << ", step " << step;
                inside += p.Best > lo && p.Best < hi;
                ++checked;
            }
            const int32_t top = step % 3 == 0 ? K : uniform(K / 2, K);
            std::fill(cur.begin(), cur.end(), none);
            EngStoreLosslessRow(up, down, K, top, none, next, cur);
            std::swap(cur, next);
            slopes.Step(up, down, top);
        }
    }
    EXPECT_GT(checked, 10000);
    EXPECT_GT(inside, checked / 4);
}

// A row back from the grid: runs as they were, a row whose steps rise refused.
TEST(EngDataStoreRow, AGridRowComesBackAsSlopesOnlyWhereConcave)
{
    const double none = -1e300;
    TStoreSlopes a;
    a.Lo = 2, a.Hi = 9;
    a.Runs = {{5.0, 3}, {1.5, 2}, {-2.0, 2}};
    std::vector<double> row(12);
    a.Row(none, row);
    EXPECT_EQ(row[1], none);
    EXPECT_EQ(row[10], none);
    TStoreSlopes b;
    ASSERT_TRUE(TStoreSlopes::FromRow(row, none, b));
    EXPECT_EQ(b.Lo, 2);
    EXPECT_EQ(b.Hi, 9);
    EXPECT_EQ(b.Runs, a.Runs);
    row[6] += 5;  // the step into level 6 now gains more than the one before
    TStoreSlopes c = a;
    EXPECT_FALSE(TStoreSlopes::FromRow(row, none, c));
    EXPECT_EQ(c.Runs, a.Runs);
    // Steps within 1e-9 of each other are one run; a single usable level has none.
    std::vector<double> flat = {none, 1.0, 3.0, 5.0 + 1e-10, 7.0, none};
    ASSERT_TRUE(TStoreSlopes::FromRow(flat, none, b));
    ASSERT_EQ(b.Runs.size(), 1u);
    EXPECT_EQ(b.Runs[0].second, 3);
    ASSERT_TRUE(TStoreSlopes::FromRow({none, 4.0, none}, none, b));
    EXPECT_EQ(b.Lo, 1);
    EXPECT_EQ(b.Hi, 1);
    EXPECT_TRUE(b.Runs.empty());
}

}  // namespace
}  // namespace kx
