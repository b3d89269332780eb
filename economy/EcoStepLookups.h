// Look-ups the payment formulas make at every step of a period (a carrier's conversion
// factor, a load point's element of a carrier with its factor, the units' series a unit
// flow reads, the payment groups' items) answered from the first asking while a scope
// lasts. Within a scope the carriers' data, the units, the payment tree, the units'
// result series of the years asked for (as objects) and the set of elements of the load
// points asked for stay as they are (the elements' and series' values may change from
// step to step): a period's net-production-cost priorities and its collated payments
// (which run after the month's units' series are collated).
#pragma once

#include <atomic>
#include <cstdint>

namespace kx {

class TEcoStepLookupScope {
public:
    TEcoStepLookupScope() : FOuter(Current()) { Current() = Next().fetch_add(1, std::memory_order_relaxed) + 1; }
    ~TEcoStepLookupScope() { Current() = FOuter; }
    TEcoStepLookupScope(const TEcoStepLookupScope&) = delete;
    TEcoStepLookupScope& operator=(const TEcoStepLookupScope&) = delete;

    // The innermost scope of the calling thread; 0 outside every scope. Each scope has
    // its own number, so what one scope found is never taken for another's.
    static uint64_t Epoch() { return Current(); }

private:
    static uint64_t& Current()
    {
        thread_local uint64_t epoch = 0;
        return epoch;
    }
    static std::atomic<uint64_t>& Next()
    {
        static std::atomic<uint64_t> next{0};
        return next;
    }
    uint64_t FOuter;
};

}  // namespace kx
