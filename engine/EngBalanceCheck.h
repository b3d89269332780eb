// The energy balance of a solved period, checked from what its objects carry: at every
// node, for every carrier that stays in the balance and in every step, what the units
// give, the supply brings, lines bring in and the storage gives back equals what the
// demand and the units take, the dump (blow-off, rejection) takes, lines carry away
// with their losses, and the storage takes in and loses. Whatever solved the period
// (the dispatch by priority or the mixed-integer solver), a break means energy the
// results do not show.
#pragma once

#include <QtCore/QString>

#include <functional>
#include <optional>
#include <vector>

namespace kx {

class TeEngCalculation;
class TeEngEnergyConversionUnit;

struct TEngBalanceBreak {
    int32_t Step = 0;    // the step (1 .. N - 1)
    QString Node;        // the node's name (the site)
    QString EnergyType;  // the carrier
    double Amount = 0;   // MW: what comes in less what goes out
};

class TeEngNode;
class TeEngNodeEnergyTypeSpecific;

// Whether the checks close this balance: not a carrier outside the distribution, nor one
// with a demand or a supply without limit (a market at the node).
bool EngBalanceIsChecked(const TeEngNodeEnergyTypeSpecific& Bal);
// Whether the balance has a supply, or a dump, without limit in every step: a market that
// gives whatever the node lacks, or takes whatever it has over.
bool EngUnlimitedSupply(const TeEngNodeEnergyTypeSpecific& Bal);
bool EngUnlimitedDump(const TeEngNodeEnergyTypeSpecific& Bal);

// A balance's miss in every step (index 1 .. N - 1; 0 at step 0 and in a step without
// limit): what comes in less what goes out (MW), and the flow its tolerance is relative
// to (the larger of 1 MW and the largest flow of the period; at a store's node at least
// its contents over the step's length). Empty for a period without steps. WithoutMarket
// leaves a supply and a dump without limit out (a market the site cannot reach).
struct TEngBalanceMisses {
    std::vector<double> Miss, Scale;
};
TEngBalanceMisses EngBalanceMissesOf(TeEngCalculation& Calc, TeEngNode& Node, TeEngNodeEnergyTypeSpecific& Bal,
                                     bool LossOfEndContent, bool WithoutMarket = false);
// The first step of Misses that misses by more than RelTol of its scale (and by at least
// EngBalanceShownFloor); 0 where none does.
int32_t EngFirstBalanceMiss(const TEngBalanceMisses& Misses, double RelTol);

// The breaks are told to three decimals (MW, MWh): an amount that would read 0.000 is
// within what the solvers' answers and their read-back carry, never a break.
inline constexpr double EngBalanceShownFloor = 5e-4;

// The first step, node and carrier whose balance misses by more than RelTol times the
// larger of 1 MW and the largest flow of that node and carrier in the period (and by at
// least EngBalanceShownFloor); none when every balance closes. Several stores of one
// node and carrier count as one content. A storage loses what the model that solved the period lets it
// lose: on the mixed-integer path (LossOfEndContent) from the content at the step's end.
std::optional<TEngBalanceBreak> EngFindBalanceBreak(TeEngCalculation& Calc, double RelTol,
                                                    bool LossOfEndContent = false);

// A store's content that its own flows do not account for.
struct TEngStoreContentBreak {
    int32_t Step = 0;    // the step (1 .. N - 1)
    QString Store;       // the storage's name (the store)
    QString Node;        // the node's name (the site)
    QString EnergyType;  // the store's carrier
    double Amount = 0;   // MWh: the content after the step less what its flows leave it
    int32_t Stores = 1;  // how many stores of the node and carrier Store names
};

// Whether a unit stands for what nothing makes (the missing production of a carrier):
// its energy may serve the balance's demand and the store's loss, never fill the store.
using TEngStandInUnit = std::function<bool(const TeEngEnergyConversionUnit&)>;

// The first step and store whose content after the step differs from the content
// before it plus what the store takes in from its balance (the units' outputs less
// their inputs, the supply used, lines in less lines out and their losses, less the
// demand and the dump) less its loss, by more than RelTol times the step's flows (the
// larger of 1 MW, the sum of the step's flows and the contents over the step's length,
// the scale the solvers' own tolerances act on; at least EngBalanceShownFloor MWh).
// Several stores of one node and carrier share its flows: their summed content is
// followed, and the break names them all. The stand-in units' energy counts
// only up to the step's demand and loss: what they give beyond it would be content
// from nothing. Balances without limit (a market at the node) and carriers outside the
// distribution are open, as in EngFindBalanceBreak.
std::optional<TEngStoreContentBreak> EngFindStoreContentBreak(TeEngCalculation& Calc, double RelTol,
                                                              bool LossOfEndContent, const TEngStandInUnit& StandIn);

}  // namespace kx
