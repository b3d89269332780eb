// Whether the energy reports of the current alternative's calculated years add up, from
// the rows they print (beside the calculation's own balance check of the engine model,
// engine/EngBalanceCheck.h): every carrier table of the annual report whose carrier
// something supplies (each site where the report splits by site) closes its demand
// side, missing consumption included, against its supply side, missing production
// included; the carrier's monthly Resources row of the year (consumption and
// production, with the missing energy) closes too; every store with an inlet and an
// outlet of its own shows charging - discharging - losses = change in content, no
// negative losses, at least its standing loss as losses and no content change beyond
// its capacity. The stores on a carrier's node are allowed their capacity of slack, as
// no report shows their content change.
#pragma once

#include <QtCore/QStringList>

namespace kx {

// One line per break, naming the year, the carrier, the site or store and the figures;
// empty when everything closes. RelTol is relative to the larger of 1 MWh and the
// table's total.
QStringList ReportBalanceBreaks(double RelTol = 1e-4);

}  // namespace kx
