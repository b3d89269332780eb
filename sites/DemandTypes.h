// Enumerations the demand items share with other subsystems: the energy units of the
// older items (in their stored order), the levy treatment of an electricity demand and
// the kinds of the legacy heat and electricity demands.
#pragma once

#include "platform/stream/TypInfo.h"

#include <QtCore/QString>

namespace kx {

KX_ENUM(TEnergyUnit, heMWh, heGJ, heTJ, heGCal, heMJ, hekWh)
KX_ENUM(TEEGUmlageType, eegumFull, eegumNet, eegumNone)
KX_ENUM(THDType, hdtAnnual)
KX_ENUM(TEDType, edtDayVar)

// The unit text of an energy unit: "MWh", "GJ", "TJ", "GCal", "MJ", "kWh".
QString EnergyUnitText(TEnergyUnit Unit);

}  // namespace kx
