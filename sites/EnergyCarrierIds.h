// The fixed unique ids of the built-in energy carriers of the four demand types, which
// every project has and other items fall back to.
#pragma once

#include <cstdint>

#include "document/Setting.h"

namespace kx {

inline constexpr uint32_t kHeatFuelID = 100;
inline constexpr uint32_t kProcHeatFuelID = 101;
inline constexpr uint32_t kCoolingFuelID = 102;
inline constexpr uint32_t kElectricityFuelID = 103;

// The built-in carrier of a demand type.
constexpr uint32_t DemandTypeFuelID(TDemandType AType)
{
    switch (AType) {
        case dtElectricity:
            return kElectricityFuelID;
        case dtCooling:
            return kCoolingFuelID;
        case dtProcHeat:
            return kProcHeatFuelID;
        case dtHeat:
        default:
            return kHeatFuelID;
    }
}

constexpr bool IsBuiltInFuelID(uint32_t AId)
{
    return AId >= kHeatFuelID && AId <= kElectricityFuelID;
}

}  // namespace kx
