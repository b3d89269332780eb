// The marks on the streamed string properties of data items that hold the energy unit
// or the power unit in which the user entered the item's numbers. The unit update
// service finds them through the class's property table and rewrites the texts when
// the unit of the item's energy carrier changes. A data class marks a property in its
// DeclareProperties:  p.Prop("DemandEUStr", ...).Marker(EnergyUnitAttr);
#pragma once

#include <cstdint>
#include <vector>

#include "platform/stream/TypInfo.h"

namespace kx {

// Marker bits of TPropInfo::Markers.
inline constexpr uint32_t EnergyUnitAttr = 1u << 0;
inline constexpr uint32_t PowerUnitAttr = 1u << 1;

// Every persistent, writable string property of the class (inherited ones included)
// that carries one of the two marks, in stream order.
std::vector<const TPropInfo*> MarkedUnitStringProperties(const TClassInfo& Class);

}  // namespace kx
