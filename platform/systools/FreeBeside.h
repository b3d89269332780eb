// Objects a caller no longer needs, freed on a thread of their own.
//
// Freeing a large structure (the last run's result series, a run's period records) costs
// its caller the walk over every block and the allocator's locks; where nothing the
// caller does next needs the memory back, the caller hands the structure over and goes
// on. Only self-contained objects go this way: a destructor that reads or writes
// anything another thread uses, or that an owner may free meanwhile, must run where it
// did before.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace kx {

struct TFreedBeside {
    virtual ~TFreedBeside() = default;
};

// Frees Held on the freeing thread, in the order handed over; at once where no thread
// can be had. The process's end frees what is still waiting.
void FreeBeside(std::unique_ptr<TFreedBeside> Held);

template <class T>
    requires(!std::is_lvalue_reference_v<T>)
void FreeBeside(T&& Value)
{
    struct THeld final : TFreedBeside {
        explicit THeld(T&& V) : Value(std::move(V)) {}
        T Value;
    };
    FreeBeside(std::unique_ptr<TFreedBeside>(new THeld(std::move(Value))));
}

// Returns when everything handed over before the call has been freed.
void WaitForFreesBeside();

}  // namespace kx
