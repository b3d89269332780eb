// The base of the project's calculation class: created without arguments for each
// calculation, run once, then asked whether it succeeded.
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

    // The base checks nothing and calculates nothing; the program's calculation run
    // overrides it.
    virtual void RunCalculation() {}

    bool CalcOk = false;
    bool CalculateFullPeriod = true;
    bool LockAll = false;
};

// Names the class a project calculates with: makes a fresh run.
using TCalculationClass = std::function<std::unique_ptr<TCalculation>()>;

// A run that does nothing and succeeds: what a project calculates with until the
// calculation run is part of the build.
class TNullCalculation : public TCalculation {
public:
    void RunCalculation() override { CalcOk = true; }
};

}  // namespace kx
