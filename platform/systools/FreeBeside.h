// Objects a caller no longer needs, freed on a thread of their own.
//
// Freeing a structure of many small blocks (a parallel run's period records) costs its
// caller the walk over every block and the allocator's locks; where nothing the caller
// does next needs the memory back, the caller hands the structure over and goes on.
// Only self-contained objects go this way: a destructor that reads or writes anything
// another thread uses, or that an owner may free meanwhile, must run where it did
// before. Large blocks the allocator mapped on their own stay with their owner: giving
// them back holds the process's memory map while the owner's thread faults in new pages.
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
