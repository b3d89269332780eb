// The base of the project's calculation class: whether the last run succeeded and
// whether a run covers the full planning period.
#pragma once

#include <functional>

namespace kx {

class TCalculation {
public:
    TCalculation() = default;
    virtual ~TCalculation() = default;

    // The base only decides the period; the project's calculation class runs.
    virtual void RunCalculation() { CheckCalculationPeriod(); }
    // False when the project identification asks for one year or the capacity
    // optimiser is calculating, else True.
    void CheckCalculationPeriod();

    bool CalculateFullPeriod() const { return FCalculateFullPeriod; }
    void SetCalculateFullPeriod(bool Value) { FCalculateFullPeriod = Value; }
    bool CalcOk = false;
    bool LockAll = false;

private:
    bool FCalculateFullPeriod = true;
};

// The main window's "capacity optimiser is calculating" (false until installed).
extern std::function<bool()> IsCapacityOptimiserCalculating;

}  // namespace kx
