// The energy balance of a solved period, checked from what its objects carry: at every
// node, for every carrier that stays in the balance and in every step, what the units
// give, the supply brings, lines bring in and the storage gives back equals what the
// demand and the units take, the dump (blow-off, rejection) takes, lines carry away
// with their losses, and the storage takes in and loses. Whatever solved the period
// (the dispatch by priority or the mixed-integer solver), a break means energy the
// results do not show.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace kx {

class TeEngCalculation;

struct TEngBalanceBreak {
    int32_t Step = 0;    // the step (1 .. N - 1)
    QString Node;        // the node's name (the site)
    QString EnergyType;  // the carrier
    double Amount = 0;   // MW: what comes in less what goes out
};

// The first step, node and carrier whose balance misses by more than RelTol times the
// larger of 1 MW and the largest flow of that node and carrier in the period; none when
// every balance closes. A storage loses what the model that solved the period lets it
// lose: on the mixed-integer path (LossOfEndContent) from the content at the step's end.
std::optional<TEngBalanceBreak> EngFindBalanceBreak(TeEngCalculation& Calc, double RelTol,
                                                    bool LossOfEndContent = false);

}  // namespace kx
