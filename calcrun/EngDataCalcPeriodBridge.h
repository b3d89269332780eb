// The engine data bridge as the calculation run drives it: each phase of a period runs
// the matching phase of TeEngDataCalc on the context the run hands over; the run does
// the ordering and locking itself (CalculatePeriod).
#pragma once

#include "calcrun/CalcPeriodChain.h"

namespace kx {

class TKVMain;
class TeEngDataCalc;
class TEngBridgeSources;
class TeEngCalculation;
class TKxDSolver;
struct TSpentExpressions;
struct TCollateModelReads;

class TEngDataCalcPeriodBridge : public TCalcPeriodBridge {
public:
    // The alternative the periods calculate (used when a context names none).
    // Sources (optional, not owned) answer in place of the alternative's own objects.
    explicit TEngDataCalcPeriodBridge(TKVMain* Alternative, TEngBridgeSources* Sources = nullptr);
    ~TEngDataCalcPeriodBridge() override;

    void BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context) override;
    TCalculationStatus Solve(const TEngCalcData& Period, TeEngDataCalcContext& Context) override;
    void Collate(const TEngCalcData& Period, TeEngDataCalcContext& Context) override;
    void PrepareCollation(const TEngCalcData& Period, TeEngDataCalcContext& Context) override;

private:
    TeEngDataCalc& Bridge(TeEngDataCalcContext& Context);
    TKVMain* FAlternative;
    TEngBridgeSources* FSources;
    std::unique_ptr<TeEngDataCalc> FBridge;
    // The collated period's model and solver driver, freed with this object (after the
    // period's turn to collate).
    std::unique_ptr<TeEngCalculation> FSpentModel;
    std::unique_ptr<TKxDSolver> FSpentSolver;
    // Its formula objects likewise (freed first), and the reads its collation took
    // before its turn (freed before them).
    std::unique_ptr<TSpentExpressions> FSpentExpressions;
    std::shared_ptr<TCollateModelReads> FSpentReads;
};

// The run's bridge factory for the periods of an alternative.
TCalcPeriodBridgeFactory MakeEngDataCalcBridgeFactory(TKVMain* Alternative, TEngBridgeSources* Sources = nullptr);

}  // namespace kx
