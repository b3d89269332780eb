/*
 * Keeps the subscriber list as a sorted run with the newest subscription behind it. Adding first
 * removes an equal method, which sorts the list if needed, then appends and marks it unsorted.
 * Removal finds its item by binary search and also switches it off in the copies being broadcast,
 * so a subscriber still waiting for its turn is passed over.
 */
#include "foundation/DistributeEvent.h"

#include <algorithm>

namespace kx {

namespace {

int64_t asSigned(const void* p)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
}

int64_t asSigned(void (*p)())
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
}

}  // namespace

int TDistributeEvent::Compare(const TMethodItem& a, const TMethodItem& b)
{
    const int64_t da = asSigned(a.Method.Data), db = asSigned(b.Method.Data);
    if (da != db)
        return da < db ? -1 : 1;
    const int64_t ca = asSigned(a.Method.Code), cb = asSigned(b.Method.Code);
    if (ca != cb)
        return ca < cb ? -1 : 1;
    // Active comes first so that the search for an active key in removeFromList lands on the
    // active item, ahead of inactive ones with the same method.
    if (a.Active != b.Active)
        return a.Active ? -1 : 1;
    return 0;
}

TMethod TDistributeEvent::GetItems(int Inx) const
{
    // This must come first: with no items last would be -1, an invalid upper bound for clamp.
    if (Methods.empty())
        return TMethod{};
    const int last = Count() - 1;
    return Methods[static_cast<size_t>(std::clamp(Inx, 0, last))].Method;
}

void TDistributeEvent::Sort()
{
    std::stable_sort(Methods.begin(), Methods.end(),
                     [](const TMethodItem& a, const TMethodItem& b) { return Compare(a, b) < 0; });
    Sorted = true;
}

void TDistributeEvent::Add(const TMethod& Method)
{
    // Re-subscribing moves the method to the end; a broadcast in progress
    // still calls it (its copy is left alone).
    removeFromList(Method);
    Methods.push_back(TMethodItem{Method, true});
    Sorted = false;
}

void TDistributeEvent::removeFromList(const TMethod& Method)
{
    if (!Sorted)
        Sort();
    const TMethodItem key{Method, true};
    const auto it = std::lower_bound(Methods.begin(), Methods.end(), key,
                                     [](const TMethodItem& a, const TMethodItem& b) { return Compare(a, b) < 0; });
    if (it != Methods.end() && Compare(*it, key) == 0) {
        // Switching the flag off keeps the list sorted, as equal methods behind this item are
        // already inactive.
        if (UsePack)
            it->Active = false;
        else
            Methods.erase(it);
    }
    NeedPack = true;
}

void TDistributeEvent::Remove(const TMethod& Method)
{
    removeFromList(Method);
    for (std::vector<TMethodItem>* running : RunningMethods)
        for (TMethodItem& item : *running)
            if (item.Active && item.Method == Method)
                item.Active = false;
    NeedPack = true;
}

void TDistributeEvent::Pack()
{
    if (!(NeedPack && UsePack))
        return;
    NeedPack = false;
    std::vector<TMethodItem> active;
    active.reserve(Methods.size());
    for (const TMethodItem& item : Methods)
        if (item.Active)
            active.push_back(item);
    // Dropping items keeps the order of the rest, so Sorted stays valid.
    Methods.swap(active);
}

}  // namespace kx
