/*
 * Swaps the calculation-period bridge factory for one whose bridges do no real work: building and
 * collating are empty, and solving reports csOK and raises a shared atomic counter. Installing
 * sets the counter to zero first; removing puts EngineDataBridgeFactory() back and leaves the
 * count readable.
 */
#include "tests/app/FakeProgramBridge.h"

#include "app/CalcBridgeRegistry.h"
#include "app/ProgramCalculation.h"

namespace kx::test {

namespace {

std::atomic<int> FakeSolves{0};

class TFakeProgramBridge : public TCalcPeriodBridge {
public:
    void BuildModel(const TEngCalcData&, TeEngDataCalcContext&) override {}
    TCalculationStatus Solve(const TEngCalcData&, TeEngDataCalcContext&) override
    {
        ++FakeSolves;
        return TCalculationStatus::csOK;
    }
    void Collate(const TEngCalcData&, TeEngDataCalcContext&) override {}
};

}  // namespace

void InstallFakeProgramBridge()
{
    FakeSolves = 0;
    SetCalcPeriodBridgeFactory([](const TEngCalcData&) { return std::make_unique<TFakeProgramBridge>(); });
}

void RemoveFakeProgramBridge() { SetCalcPeriodBridgeFactory(EngineDataBridgeFactory()); }

int FakeProgramBridgeSolves() { return FakeSolves; }

bool MakesProgramCalculationRun()
{
    const std::unique_ptr<TCalculation> run = MakeProgramCalculation();
    // A null run gives false here too.
    return dynamic_cast<TKVCalculation*>(run.get()) != nullptr;
}

}  // namespace kx::test
