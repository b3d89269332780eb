// One step of the least-cost programme of a store charged from its site's heat: the
// value row of the step's start from the row of its end, without losses.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace kx {

// One price piece of a step's charge or discharge in the store's programme: the level
// of the end row that pays best for its price (0 .. K), its width in levels (at least
// one) and its worth per level.
struct TStorePiece {
    int32_t Best = 0, Width = 0;
    double Worth = 0;
};

// The levels of a value row that the rest of the period can still use: one run Lo .. Hi
// of levels above None (Lo > Hi: none).
void EngRowUsableLevels(const std::vector<double>& Row, double None, int32_t& Lo, int32_t& Hi);
// The level of the concave row Row - A x c over Lo .. Hi that pays best: the first whose
// step to the level above gains no more than A (by 1e-9).
int32_t EngRowBestLevel(const std::vector<double>& Row, int32_t Lo, int32_t Hi, double A);

// The row's value at X (within its usable levels, at most Hi) read on the line between
// the two levels around it.
double EngRowValueAt(const std::vector<double>& Row, int32_t Hi, double X);

// The value of each level c in 0 .. Top of the step's start (Cur) from the row Next of
// its end (levels 0 .. K): from c the step takes its charge pieces Up in turn, each up
// to its best level (at most K) and as far as its width goes; where it charges nothing,
// its discharge pieces Down the same way down. What it ends at is Next's value there
// plus what the pieces earn (minus what they cost); None in Next stays None. Levels above
// Top are left as they are.
void EngStoreLosslessRow(const std::vector<TStorePiece>& Up, const std::vector<TStorePiece>& Down, int32_t K,
                         int32_t Top, double None, const std::vector<double>& Next, std::vector<double>& Cur);

// The moves of that walk from the levels From .. Last (From >= 0) with every best level
// Shift levels higher (a step's loss): the level each ends at (To) and what its pieces
// earn (Gain, negative for a charge), at the levels' places.
void EngStoreMoves(const std::vector<TStorePiece>& Up, const std::vector<TStorePiece>& Down, int32_t K, int32_t Shift,
                   int32_t From, int32_t Last, std::vector<int32_t>& To, std::vector<double>& Gain);

// The same value row as its slopes: the usable levels Lo .. Hi (none where Lo > Hi) and
// from Lo up, runs of levels each gaining the same over the level below it (Slope per
// level, levels), the steepest first (the row is concave). Where a step's pieces cost
// at least what they earn (each charge piece no cheaper than the one before and than
// any discharge piece, each discharge piece worth no more than the one before), its
// best move from each level makes the row whose slopes are the end row's and the
// pieces' worths merged: the step's work grows with the runs, not with the levels.
struct TStoreSlopes {
    int32_t Lo = 0, Hi = -1;
    std::vector<std::pair<double, int32_t>> Runs;

    // The row of the period's end: the levels From .. To, all worth the same.
    static TStoreSlopes Flat(int32_t From, int32_t To);
    // Whether the step's pieces allow the merge (see above).
    static bool Merges(const std::vector<TStorePiece>& Up, const std::vector<TStorePiece>& Down);
    bool Empty() const { return Lo > Hi; }
    // The level that pays best for a move worth A per level: the first whose step to the
    // level above gains no more than A (by 1e-9), Hi if none; as the grid's bisection.
    int32_t Best(double A) const;
    // The row of the step's start over the levels 0 .. Top from this row of its end.
    void Step(const std::vector<TStorePiece>& Up, const std::vector<TStorePiece>& Down, int32_t Top);
    // The row on the grid (Lo worth 0, None outside Lo .. Hi), and back from a grid row
    // whose usable levels are one run: false where it is not concave (its steps to the
    // level above rise by more than 1e-9), Out then unchanged. Steps within 1e-9 of a
    // run's first are that run.
    void Row(double None, std::vector<double>& Out) const;
    static bool FromRow(const std::vector<double>& Row, double None, TStoreSlopes& Out);
};

// One step of a store that trades on a market which takes and gives any amount: what a
// MWh of electricity bought costs (Buy) and one given back earns (Worth), the MWh its
// charging may bring into the content (Up) and its discharging take out (Down), its
// inflow less its outflow (Net, MWh) and what the content may hold at the step's end
// (Room, MWh).
struct TMarketStoreStep {
    double Buy = 0, Worth = 0, Up = 0, Down = 0, Net = 0, Room = 0;
};

// The store's least-cost schedule over steps 1 .. n - 1 (entry 0 lies before the
// period): each step's move in MWh of content (a charge positive, a discharge negative),
// from the content Start to an end content between EndLow and EndHigh. Loss(s, MWh) is
// the step's loss from the content at its start (empty: none). An outflow the content
// cannot give is worth ten times the dearest price over both efficiencies, an inflow that
// finds the store full is spilled. Short (if given) gets each step's outflow and loss the
// content does not give (MWh).
std::vector<double> EngMarketStoreSchedule(const std::vector<TMarketStoreStep>& Steps, double EtaIn, double EtaOut,
                                           double Start, double EndLow, double EndHigh,
                                           const std::function<double(int32_t, double)>& Loss,
                                           std::vector<double>* Short = nullptr);

}  // namespace kx
