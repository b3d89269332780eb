// The charging-availability options of electric-car storages with their display names
// and descriptions, as the storages overview shows and reads them. (The storages'
// inlet/outlet interface joins this unit with the storages.)
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <cstdint>

#include "platform/stream/TypInfo.h"

namespace kx {

KX_ENUM(TChargingRestrictions, crNone, crOutflowOnOff, crOutflowLinear, crTimeSeries)

// No option matched a text.
inline constexpr int32_t kNoChargingRestriction = 255;

QString ChargingRestrictionName(TChargingRestrictions AValue);
QString ChargingRestrictionDescription(TChargingRestrictions AValue);
// The four names in enumeration order.
QStringList ChargingRestrictionNames();
// The last option whose name or description equals the text, both lower-cased with
// the user's locale; kNoChargingRestriction when none does.
int32_t ChargingRestrictionFromText(const QString& AText);

}  // namespace kx
