// The priority path's markets of a carrier that a unit reaches: a unit buys and sells a
// carrier at whichever of them is the cheaper at each step (as the mixed-integer path's
// market units meet at the node), in its net production cost and in the flows booked on
// the markets alike. A carrier with one market keeps that market.
#pragma once

#include <cstdint>
#include <vector>

namespace kx {

class TTimeValue;

struct TPriorityPathMarket {
    uint32_t Uid = 0;
    uint32_t Fuel = 0;   // the market's carrier
    int32_t Site = -1;   // its site's index; -1: none
    bool Spot = false;   // a spot market (its step prices are Prognosis)
    const TTimeValue* Prognosis = nullptr;
    const TTimeValue* Tariff = nullptr;  // the tariff element of a step of a fixed-tariff market
    // The cost of one unit of the carrier bought (0) and sold (1) at each step, as the
    // market's payments give it (a sale's revenue as a negative cost); empty where the
    // market is no alternative to a unit's own (its exchange is limited).
    std::vector<double> Cost[2];
};

// The market of Fuel a unit with its own market Own (-1: none) at Site (-1: none) trades
// with by the fixed rule: Own when it trades Fuel, else the first of Fuel at Site, else
// the first of Fuel without a site, else the first of Fuel; -1 when no market trades it.
int32_t DefaultMarketOf(const std::vector<TPriorityPathMarket>& Markets, int32_t Own, uint32_t Fuel, int32_t Site);

// The markets of Fuel a unit at Site may use at a step: Default (the market the fixed
// rule gives it) first, then every other market of Fuel at its site or without a site
// whose costs are known. Only Default when there is no other.
std::vector<int32_t> ReachableMarkets(const std::vector<TPriorityPathMarket>& Markets, int32_t Default, int32_t Site);

// Of Reach (Default first) the market of the lowest cost at Step for a purchase or a
// sale; Default on a tie and where a cost is not known.
int32_t MarketAtStep(const std::vector<TPriorityPathMarket>& Markets, const std::vector<int32_t>& Reach, int32_t Step,
                     bool Export);

}  // namespace kx
