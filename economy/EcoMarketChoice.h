// Where the unit priced by a net production cost trades a carrier at the step being
// priced, when that market changes from step to step (a unit that reaches several
// markets of a carrier buys and sells at the step's best one). The priority path sets it
// for one unit and one step at a time on the thread that prices; without it, or for a
// carrier and direction it does not name, "Import"/"Export" price by the fixed rule
// (the unit's own market of the carrier, else the one at its site, ...).
#pragma once

#include <cstdint>

namespace kx {

class TEcoNPCMarketChoice {
public:
    TEcoNPCMarketChoice() : FOuter(Current()) { Current() = this; }
    ~TEcoNPCMarketChoice() { Current() = FOuter; }
    TEcoNPCMarketChoice(const TEcoNPCMarketChoice&) = delete;
    TEcoNPCMarketChoice& operator=(const TEcoNPCMarketChoice&) = delete;

    // The market index (of the wholesale markets) the priced unit's flow of Fuel goes to
    // (Export) or comes from; -1 forgets it.
    void Set(uint32_t Fuel, bool Export, int32_t Market)
    {
        // The entries fill from the front: a carrier's entry comes before the free ones.
        for (TEntry& e : FEntries)
            if (e.Fuel == Fuel || e.Fuel == 0) {
                e.Fuel = Fuel;
                e.Market[Export ? 1 : 0] = Market;
                return;
            }
    }
    void Clear()
    {
        for (TEntry& e : FEntries) e = TEntry{};
    }

    // The innermost choice's market of Fuel in that direction; -1 where none is set.
    static int32_t MarketOf(uint32_t Fuel, bool Export)
    {
        const TEcoNPCMarketChoice* c = Current();
        if (!c || Fuel == 0) return -1;
        for (const TEntry& e : c->FEntries)
            if (e.Fuel == Fuel) return e.Market[Export ? 1 : 0];
        return -1;
    }

private:
    struct TEntry {
        uint32_t Fuel = 0;
        int32_t Market[2] = {-1, -1};
    };
    // A unit trades few carriers.
    TEntry FEntries[8];
    TEcoNPCMarketChoice* FOuter;
    static TEcoNPCMarketChoice*& Current()
    {
        thread_local TEcoNPCMarketChoice* current = nullptr;
        return current;
    }
};

}  // namespace kx
