// Multicast events: a list of bound callbacks that a subclass calls in turn.
// A callback is an object and a function taking it, compared by both, so the
// same subscriber registered twice is kept once and can be found again for
// unsubscribing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace kx {

// An untyped bound callback: the object and the code that receives it.
struct TMethod {
    void* Data = nullptr;
    void (*Code)() = nullptr;

    explicit operator bool() const { return Code != nullptr; }
    friend bool operator==(const TMethod& a, const TMethod& b) { return a.Data == b.Data && a.Code == b.Code; }
};

// A typed bound callback. Make one with MakeMethod<&Class::Member>(object) or
// MakeMethod<&function>(); both compare equal to any other made the same way.
template <class... Args>
class TEventMethod {
public:
    using TThunk = void (*)(void* data, Args... args);

    TEventMethod() = default;
    TEventMethod(void* data, TThunk code) : FData(data), FCode(code) {}

    explicit operator bool() const { return FCode != nullptr; }
    void operator()(Args... args) const { FCode(FData, std::forward<Args>(args)...); }

    TMethod Raw() const { return TMethod{FData, reinterpret_cast<void (*)()>(FCode)}; }
    static TEventMethod FromRaw(const TMethod& m) { return TEventMethod(m.Data, reinterpret_cast<TThunk>(m.Code)); }

    friend bool operator==(const TEventMethod& a, const TEventMethod& b)
    {
        return a.FData == b.FData && a.FCode == b.FCode;
    }

private:
    void* FData = nullptr;
    TThunk FCode = nullptr;
};

namespace detail {
template <auto M, class C, class... A>
TEventMethod<A...> makeMemberMethod(C* object, void (C::*)(A...))
{
    struct Thunk {
        static void call(void* d, A... a) { (static_cast<C*>(d)->*M)(std::forward<A>(a)...); }
    };
    return TEventMethod<A...>(static_cast<void*>(object), &Thunk::call);
}
template <auto F, class... A>
TEventMethod<A...> makeFunctionMethod(void (*)(A...))
{
    struct Thunk {
        static void call(void*, A... a) { F(std::forward<A>(a)...); }
    };
    return TEventMethod<A...>(nullptr, &Thunk::call);
}
}  // namespace detail

template <auto M, class C>
auto MakeMethod(C* object)
{
    return detail::makeMemberMethod<M>(object, M);
}
template <auto F>
auto MakeMethod()
{
    return detail::makeFunctionMethod<F>(F);
}

struct TMethodItem {
    TMethod Method;
    bool Active = true;
};

// The subscriber list. Subclasses add typed RegisterPrc/UnRegisterPrc and a
// broadcast operation.
//
// A broadcast calls the subscribers present when it starts, each once, in
// list order; one that is unsubscribed before its turn (by another subscriber
// or by itself) is not called, and one subscribed during the broadcast waits
// for the next. The broadcast runs over a copy so that removals, which sort
// the list, can neither skip a subscriber nor call one twice.
class TDistributeEvent {
public:
    TDistributeEvent() = default;
    virtual ~TDistributeEvent() = default;
    TDistributeEvent(const TDistributeEvent&) = delete;
    TDistributeEvent& operator=(const TDistributeEvent&) = delete;

    // Number of items, inactive ones included.
    int Count() const { return static_cast<int>(Methods.size()); }
    // The method of item Inx; an index past the end gives the last item (an
    // empty list gives a null method).
    TMethod GetItems(int Inx) const;
    // With UsePack, drops the items that removals marked inactive.
    void Pack();

    bool NeedPackFlag() const { return NeedPack; }
    bool IsSorted() const { return Sorted; }

    // Order of items: object, then code (as signed 64-bit numbers), then active
    // before inactive. Returns <0, 0 or >0.
    static int Compare(const TMethodItem& a, const TMethodItem& b);

protected:
    void Add(const TMethod& Method);
    void Remove(const TMethod& Method);
    void SetUsePack(bool Value) { UsePack = Value; }

    // Calls fn(method) for every subscriber as described above.
    template <class Fn>
    void Broadcast(Fn&& fn);

private:
    void Sort();
    void removeFromList(const TMethod& Method);
    struct RunningGuard;

    std::vector<TMethodItem> Methods;
    bool NeedPack = false;
    bool Sorted = false;
    bool UsePack = false;
    // The copies being broadcast (several when broadcasts nest).
    std::vector<std::vector<TMethodItem>*> RunningMethods;
};

struct TDistributeEvent::RunningGuard {
    TDistributeEvent& Owner;
    ~RunningGuard() { Owner.RunningMethods.pop_back(); }
};

template <class Fn>
void TDistributeEvent::Broadcast(Fn&& fn)
{
    if (Methods.empty())
        return;
    std::vector<TMethodItem> copy;
    copy.reserve(Methods.size());
    for (const TMethodItem& item : Methods)
        if (item.Active)
            copy.push_back(item);
    RunningMethods.push_back(&copy);
    RunningGuard guard{*this};
    for (std::size_t i = 0; i < copy.size(); ++i)
        if (copy[i].Active)
            fn(copy[i].Method);
}

}  // namespace kx
