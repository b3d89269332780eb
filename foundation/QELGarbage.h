// Deferred destruction: objects handed over are freed between one and two
// intervals later, on the main thread, so that code still running on their
// behalf (a handler that closes its own window) finishes first.
#pragma once

#include "foundation/SharedTimer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

class TGarbage {
public:
    explicit TGarbage(uint32_t Interval);
    ~TGarbage();
    TGarbage(const TGarbage&) = delete;
    TGarbage& operator=(const TGarbage&) = delete;

    template <typename T>
    void AddObject(T* Obj)
    {
        if (Obj)
            AddOwned(TOwned(Obj, [](void* p) { delete static_cast<T*>(p); }));
    }

    int Count() const { return int(ObjList.size()); }
    // One tick of the timer: frees every object handed over more than Interval ms ago.
    void Collect();

private:
    using TOwned = std::unique_ptr<void, void (*)(void*)>;
    void AddOwned(TOwned obj);

    std::unique_ptr<TSharedTimer> Timer;
    std::vector<TOwned> ObjList;
    std::vector<int64_t> TickList;  // when each object was handed over
    uint32_t FInterval;
};

// The process-wide instance (interval 60,000 ms), created at start-up on the
// main thread and freed with its unit.
TGarbage& Garbage();
void FreeGarbage();

}  // namespace kx
