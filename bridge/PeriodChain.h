// The run's side of the period chain for periods that call DataToEngine on their own
// threads: the two run-wide semaphores, one "built/solved" and one "collated" semaphore
// per period (held by their period from the start), and the clean-up after a failing
// period, which frees only what that period itself still holds.
#pragma once

#include "bridge/EngDataCalcContext.h"
#include "bridge/MySemaphore.h"

#include <memory>
#include <vector>

namespace kx {

class TBridgePeriodChain {
public:
    // Links the contexts in period order. FirstRun[i]: period i starts a 12-month window
    // and builds without waiting for the previous period's solve.
    void Link(const std::vector<TeEngDataCalcContext*>& Periods, const std::vector<bool>& FirstRun);
    // After DataToEngine of a threaded period raised: frees the period's own semaphores
    // and any run-wide one it still holds, so the following periods are not blocked.
    static void ReleaseAfterFailure(TeEngDataCalcContext& Ctx) noexcept;

    TMySemaphore GlbMutex;
    TMySemaphore GlbPreMutex;

private:
    std::vector<std::unique_ptr<TMySemaphore>> FPre;
    std::vector<std::unique_ptr<TMySemaphore>> FPost;
};

}  // namespace kx
