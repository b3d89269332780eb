// The small types that data items, their tree and their connections share.
#pragma once

#include "formula/MiscFlags.h"
#include "platform/stream/TypInfo.h"

namespace kx {

KX_ENUM(TKVDataType, kdProjectID, kdExtCond, kdPriority, kdFuel, kdHeatDemand, kdElecDemand, kdEnergyPlant, kdControl,
        kdEconomy, kdNone)
KX_ENUM(TStatus, stOk, stError)
KX_ENUM(TConnectionType, ctNone, ctFuelOutputToStore, ctFuelOutputToFuelConsumer, ctStoreToFuelConsumer, ctSiteToSite)
KX_ENUM(TExpandType, etNone, etAllways, etDepending, etGetList, etCompList)
// Scoped: the plain names would clash with common words in this namespace.
enum class TShowtype : int32_t { Percentage, Number, Header };
// The stored value names of TShowtype.
inline const TEnumInfo& KxEnumInfo(TShowtype)
{
    static const TEnumInfo info("TShowtype", "Percentage, Number, Header");
    return info;
}

}  // namespace kx
