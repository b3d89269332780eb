// The joint least-cost programme of the heat stores with charging limits at one site: a
// linear programme over the period's steps (each store's charge, discharge and content,
// the pieces of the site's heat curve in each step), solved by an interior-point method
// whose work grows with the steps.
#pragma once

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace kx {

// A linear programme over the steps of a period: every variable and every row belongs to
// a step, and a row touches only the variables of its own step and of the step before
// it. It minimises the variables' costs, each variable between 0 and its upper bound
// (infinite: none), every row an equation. Solved by a primal-dual interior-point method
// (Mehrotra's predictor and corrector): the normal equations of such a programme are
// block-tridiagonal by step, one small block a step, so an iteration costs the steps
// times the cube of a step's rows.
class TStepLp {
public:
    static constexpr double Unbounded = std::numeric_limits<double>::infinity();

    int32_t AddVariable(int32_t Step, double Cost, double Upper);
    // Rows come in the order of their steps.
    int32_t AddRow(int32_t Step, double Rhs);
    void Add(int32_t Row, int32_t Variable, double Coefficient);

    int32_t Variables() const { return int32_t(FCost.size()); }
    int32_t Rows() const { return int32_t(FRhs.size()); }

    // The optimum's variables in X; false where the method did not converge (a row that
    // touches a variable two steps away, or no solution within its iterations).
    bool Solve(std::vector<double>& X) const;
    // The iterations of the last Solve (for the tests' look at the method).
    int32_t Iterations() const { return FIterations; }

private:
    struct TEntry {
        int32_t Row;
        double Coef;
    };
    std::vector<double> FCost, FUpper;
    std::vector<std::vector<TEntry>> FColumns;
    std::vector<double> FRhs;
    std::vector<int32_t> FRowStep;
    mutable int32_t FIterations = 0;
};

// One step of the site's heat as the stores meet it: what a further MWh of charge costs
// piece by piece (price, MW; cheapest first) and what a MWh given back is worth (worth,
// MW; the dearest first, heat that would go unmet at its worth).
struct TJointStoreStep {
    std::vector<std::pair<double, double>> Supply, Replace;
};

// One store of the programme, per step 1 .. n - 1 (entry 0 lies before the period): what
// its content may hold at the step's end (MWh), the heat its inlet may take and its
// outlet give (MW of the site's heat), its loss (MW) as the engine takes it from the
// content at the step's start (LossEmpty + LossRatio x content) and its outflow (MW).
// The content starts at Start and ends the period's last step between EndLow and
// EndHigh, as far as it can.
struct TJointStore {
    double Start = 0, EndLow = 0, EndHigh = 0;
    double EtaIn = 1, EtaOut = 1;
    std::vector<double> Room, In, Out, LossEmpty, LossRatio, Drain;
};

// The stores' least-cost flows against the steps' heat (Steps, one entry a step as the
// stores'), every store planned with the others, the step Hours long: each step's heat
// taken by each store's inlet (Charge) and given by its outlet (Discharge), MW of the
// site's heat. An outflow or loss the content cannot give, an end content out of its
// bounds and heat given where no unit's heat is replaced cost ShortWorth a MWh. The
// period's last step (n - 1) lies after the end content. False where the programme found
// no solution.
bool EngJointStoreFlows(const std::vector<TJointStoreStep>& Steps, const std::vector<TJointStore>& Stores,
                        double Hours, double ShortWorth, std::vector<std::vector<double>>& Charge,
                        std::vector<std::vector<double>>& Discharge);

}  // namespace kx
