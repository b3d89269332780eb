// A period bridge that hands every phase to the real one; tests derive from it to note
// or hold a phase around the real work.
#pragma once

#include "calcrun/CalcPeriodChain.h"

#include <memory>
#include <utility>

namespace kx::test {

class TForwardingBridge : public TCalcPeriodBridge {
public:
    explicit TForwardingBridge(std::unique_ptr<TCalcPeriodBridge> Real) : FReal(std::move(Real)) {}
    void BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        FReal->BuildModel(Period, Context);
    }
    TCalculationStatus Solve(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        return FReal->Solve(Period, Context);
    }
    void PrepareCollation(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        FReal->PrepareCollation(Period, Context);
    }
    void Collate(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        FReal->Collate(Period, Context);
    }

private:
    std::unique_ptr<TCalcPeriodBridge> FReal;
};

}  // namespace kx::test
