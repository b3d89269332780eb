// The priority functions that the switch to a user-defined strategy writes in place of
// the net-production-cost lines: a unit's line over the spot price (NpcLineFormula) and
// an absorption chiller's limit against the cheapest electric chiller
// (NpcMaxAllowedFormula). Both read the lines' coefficients that the last priority
// calculation left on the units, and the current alternative's markets and series.
#pragma once

#include "units/EnergyPlant.h"

#include <QtCore/QString>

#include <functional>

namespace kx {

// Shows a message to the user; the editor passes its message box, tests a recorder.
using TStrategyMessage = std::function<void(const QString&)>;

// RowClass is the priority class chosen in the unit's row (it may differ from the stored
// one until the editor stores). A unit without market is priced on the first wholesale
// market, and ShowMessage names it so that the user checks its function.
QString NpcLineFormula(const TEnergyPlant& Unit, TAutoPrioType RowClass, const TStrategyMessage& ShowMessage = {});

// Empty without an electric chiller; "0" when the reference chiller's market is no spot
// market.
QString NpcMaxAllowedFormula(const TEnergyPlant& AbsorptionChiller, TAutoPrioType RowClass);

// The formula symbol of the price series of a market's spot prices: the symbol of the
// series' prognosis, or of the series itself when it has none; empty when the id names
// no series.
QString SpotPrognosisSymbol(uint32_t ExternID);

}  // namespace kx
