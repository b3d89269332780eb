// The schedule of a site's heat stores with charging limits on the priority path (their
// inlets take the site's own heat into each store's carrier), under minimum net
// production cost: each step's heat priced by the merit order of the site and of the
// sites its lines join, the stores' least-cost flows against it, handed to the engine as
// fixed flows of their inlet and outlet units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace kx {

class TeEngCalculation;
class TeEngEnergyConversionUnit;
class TeEngEnergyType;
class TeEngNode;
class TeEngNodeEnergyTypeSpecific;
class TeEngStorage;

// Where a unit with a minimum load starts or stops as the store's flow grows, the
// step's heat costs jump: a charge that lets a cheap unit start at its minimum load
// makes the site's own heat cheaper too, and a discharge that takes a unit below its
// minimum load hands all of its heat to a dearer one. Each stretch of the flow between
// such points is an option of its own: the flow it starts at, what the units save there
// against no flow, and its supply curve onwards.
struct TSiteHeatOption {
    double Flow = 0;  // MW into the store (negative: out of it)
    double Gain = 0;  // what the units' heat costs less than without the flow (price x MW)
    std::vector<std::pair<double, double>> Supply;   // a further charge (Flow > 0)
    std::vector<std::pair<double, double>> Replace;  // a further discharge (Flow < 0)
};

// What a store charged from its site's heat meets in one step, the site's units filled
// up to the demand in the order of their priorities: the price of the unit that makes
// the step's next MWh (NaN: no unit makes heat there) and the supply curve around it:
// the room of that unit and of every dearer one that could bring heat (a charge past one
// unit's room starts the next, at its price) and the shares of it and the cheaper units
// an outlet could replace (a discharge past one unit's share displaces the next cheaper
// one, worth its price).
struct TSiteHeatStep {
    double Price = std::numeric_limits<double>::quiet_NaN();
    // Every unit that could still bring heat to the store's site, cheapest first (the
    // first is the step's price): what charging beyond that unit's room costs.
    std::vector<std::pair<double, double>> Supply;  // price, MW
    // What the outlet could replace, dearest unit first.
    std::vector<std::pair<double, double>> Replace;  // price, MW
    // The heat no unit can make for the store's site or, over the line from it, for
    // another site (MW): what the outlet gives there first.
    double Unmet = 0;
    // The flows past a start or stop of a unit with a minimum load (empty: none).
    std::vector<TSiteHeatOption> Options;
    // What the units' heat costs (price x MW) and which of them the need left for them
    // keeps below their minimum load, in the order of their priorities.
    double Cost = 0;
    std::vector<bool> Off;
};

// The schedule of the stores of one site and carrier. Plan's steps: the site's heat in
// every step (PriceTheSteps); the programme of all the site's stores together
// (PlanTogether: stores that lose heat, that differ in their efficiencies, a store with
// an outflow, stores beside one on the site's heat node, which it plans with them but
// leaves to the dispatch); or, for stores that lose nothing but one efficiency and
// beside a unit with a minimum load, each store's programme on a grid of its content in
// turn, in an order of their own (PlanInTurn, PlanOnTheGrid: the grid knows where a unit with a
// minimum load starts and stops, and a wanted end content it cannot reach it comes as
// near to as it can); each store's flows handed to the engine (HandOver). The schedule
// does not depend on the order in which the stores were entered; a store never plans on
// heat another one takes or gives.
class TSiteHeatSchedule {
public:
    struct TStore {
        TeEngEnergyConversionUnit* Inlet = nullptr;
        TeEngEnergyConversionUnit* Outlet = nullptr;
        const TeEngStorage* Storage = nullptr;
        // The balance of the store's own carrier: its demand is the store's outflow.
        const TeEngNodeEnergyTypeSpecific* Kept = nullptr;
        double EtaIn = 1, EtaOut = 1;
    };
    // A store whose flows are fixed already, at this site or at one a line joins to it:
    // what its inlet takes is a need of its site, what its outlet gives meets one.
    struct TPlanned {
        TeEngNode* Node = nullptr;
        TeEngEnergyConversionUnit* Inlet = nullptr;
        TeEngEnergyConversionUnit* Outlet = nullptr;
    };

    TSiteHeatSchedule(TeEngCalculation& Model, TeEngNode& Node, TeEngNodeEnergyTypeSpecific& Balance,
                      TeEngEnergyType* Carrier);
    void Add(const TStore& Store);
    // Plans the site's stores around those of Planned and fixes their flows; each store
    // is then one of Planned.
    void Plan(std::vector<TPlanned>& Planned);
    // Per store in the order added: each step's outflow and loss its content does not
    // give (MWh; empty where none).
    const std::vector<std::vector<double>>& Short() const { return FShort; }
    const std::vector<TStore>& Stores() const { return FStores; }

private:
    std::vector<TSiteHeatStep> PriceTheSteps(const std::vector<TPlanned>& Planned,
                                             const std::vector<const TStore*>& Stores) const;
    bool PlanOnTheGrid(const TStore& Store, const std::vector<TSiteHeatStep>& Steps) const;
    bool PlanTogether(const std::vector<TSiteHeatStep>& Steps);
    void PlanInTurn(std::vector<TPlanned> Planned);
    void HandOver(size_t Store, const std::vector<double>& Charge, const std::vector<double>& Discharge);
    // The stores of the site's heat node itself (no charging limits; the dispatch moves them).
    std::vector<const TeEngStorage*> NodeStores() const;

    TeEngCalculation& FModel;
    TeEngNode& FNode;
    TeEngNodeEnergyTypeSpecific& FBalance;
    TeEngEnergyType* FCarrier;
    double FHours;
    std::vector<TStore> FStores;
    std::vector<std::vector<double>> FShort;
};

}  // namespace kx
