/*
 * Gives each period two semaphores and points its context at them, at its predecessor's and at the
 * run-wide pair. Contexts keep raw pointers, so the chain must outlive their use. Another Link
 * destroys the earlier semaphores.
 */
#include "bridge/PeriodChain.h"

#include "platform/rtl/SysUtils.h"

namespace kx {

void TBridgePeriodChain::Link(const std::vector<TeEngDataCalcContext*>& Periods, const std::vector<bool>& FirstRun)
{
    if (FirstRun.size() != Periods.size())
        throw Exception(QStringLiteral("The period chain needs one first-run flag per period."));
    FPre.clear();
    FPost.clear();
    for (size_t i = 0; i < Periods.size(); ++i) {
        TeEngDataCalcContext& Ctx = *Periods[i];
        FPre.push_back(std::make_unique<TMySemaphore>());
        FPost.push_back(std::make_unique<TMySemaphore>());
        // Taken already here, so a successor that tries to acquire it early still waits until it
        // is released.
        FPre.back()->Acquire(Ctx.ChainHolder());
        FPost.back()->Acquire(Ctx.ChainHolder());
        Ctx.MyPreSema = FPre.back().get();
        Ctx.MyPostSema = FPost.back().get();
        // With FirstRun true, false, true only the second period gets a semaphore here, the first
        // one's.
        Ctx.PrePrevSema = i > 0 && !FirstRun[i] ? FPre[i - 1].get() : nullptr;
        Ctx.PostPrevSema = i > 0 ? FPost[i - 1].get() : nullptr;
        Ctx.GlbMutex = &GlbMutex;
        Ctx.GlbPreMutex = &GlbPreMutex;
        Ctx.Prog.Reset();
        Ctx.Threaded = true;
    }
}

void TBridgePeriodChain::ReleaseAfterFailure(TeEngDataCalcContext& Ctx) noexcept
{
    const uintptr_t Me = Ctx.ChainHolder();
    for (TMySemaphore* S : {Ctx.MyPreSema, Ctx.MyPostSema, Ctx.GlbMutex, Ctx.GlbPreMutex})
        if (S) S->ReleaseIfHeldBy(Me);
}

}  // namespace kx
