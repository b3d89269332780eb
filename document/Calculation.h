// The base of the project's calculation class: created without arguments for each
// calculation, run once, then asked whether it succeeded and whether it covered
// the full planning period.
#pragma once

#include <functional>
#include <memory>

namespace kx {

class TCalculation {
public:
    TCalculation() = default;
    virtual ~TCalculation() = default;
    TCalculation(const TCalculation&) = delete;
    TCalculation& operator=(const TCalculation&) = delete;

    // The base only decides the period; the program's calculation run overrides it.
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

// Names the class a project calculates with: makes a fresh run.
using TCalculationClass = std::function<std::unique_ptr<TCalculation>()>;

// A run that does nothing and succeeds: what a project calculates with until the
// calculation run is part of the build.
class TNullCalculation : public TCalculation {
public:
    void RunCalculation() override { CalcOk = true; }
};

// The main window's "capacity optimiser is calculating" (false until installed).
extern std::function<bool()> IsCapacityOptimiserCalculating;

}  // namespace kx
