/*
 * Delays the freeing of objects handed over to it: AddOwned stamps each with the current time, and
 * a timer calls Collect, which frees those held longer than the interval.
 */
#include "foundation/QELGarbage.h"

namespace kx {

namespace {

std::unique_ptr<TGarbage>& processGarbage()
{
    static std::unique_ptr<TGarbage> garbage;
    return garbage;
}

}  // namespace

TGarbage::TGarbage(uint32_t Interval) : FInterval(Interval)
{
    Timer = std::make_unique<TSharedTimer>(true, Interval, [this](TSharedTimer*) { Collect(); });
}

TGarbage::~TGarbage()
{
    // Goes first because its callback uses this and both lists.
    Timer.reset();
    ObjList.clear();
    TickList.clear();
}

void TGarbage::AddOwned(TOwned obj)
{
    // Index i must pair an object with its time, so both lists change together.
    ObjList.push_back(std::move(obj));
    TickList.push_back(TSharedTimerManager::Now());
}

void TGarbage::Collect()
{
    const int64_t now = TSharedTimerManager::Now();
    // Backwards, so an erase shifts only entries already visited.
    for (size_t i = ObjList.size(); i-- > 0;) {
        // Strictly greater: with 60000, an age of exactly 60000 waits for a later pass.
        if (now - TickList[i] > int64_t(FInterval)) {
            // Removed from the lists before it is freed, so a destructor that
            // hands over another object cannot disturb the walk.
            TOwned victim = std::move(ObjList[i]);
            ObjList.erase(ObjList.begin() + std::ptrdiff_t(i));
            TickList.erase(TickList.begin() + std::ptrdiff_t(i));
            victim.reset();
        }
    }
}

TGarbage& Garbage()
{
    auto& g = processGarbage();
    if (!g)
        g = std::make_unique<TGarbage>(60000);
    return *g;
}

void FreeGarbage()
{
    // A later Garbage() call creates a new collector.
    processGarbage().reset();
}

}  // namespace kx
