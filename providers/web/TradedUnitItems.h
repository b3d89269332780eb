// The provider items of a trading party's traded units: each unit owns a day-ahead item, a
// production plan item and its reserve items ("Regulating ", optionally "Regulating Reserve ",
// "Primary "), named after the unit. The parties' providers all keep them the same way.
#pragma once

#include <cstdint>

#include "trading/providers/DataProviderBase.h"

namespace kx {

namespace traded_units_detail {

template <typename TUnitData>
concept HasRegReserve = requires(TUnitData& d)
{
    d.RegReserveUID;
};

inline void RenameItem(TDataProviderItems& items, uint32_t uid, const QString& name)
{
    if (TDataProviderItem* item = items.GetItem(uid)) item->SetName(name);
}

}  // namespace traded_units_detail

// The first unit of Units that Matches, or null.
template <typename TUnits, typename F>
auto* FirstTradedUnit(TUnits& Units, F&& Matches)
{
    for (int32_t i = 0; i < Units.Count(); ++i)
        if (Matches(Units.Items(i))) return &Units.Items(i);
    return static_cast<decltype(&Units.Items(0))>(nullptr);
}

// Names the unit's items after it.
template <typename TUnitData>
void NameTradedUnitItems(TDataProviderBaseData& provider, const TUnitData& d)
{
    using traded_units_detail::RenameItem;
    RenameItem(provider.DayAheadItems(), d.DayAheadUID, QStringLiteral("Day-ahead ") + d.Name);
    RenameItem(provider.ProviderItems(), d.ProdSchedUID, QStringLiteral("Prod. plan ") + d.Name);
    RenameItem(provider.PriceAmountItems(), d.RegUID, QStringLiteral("Regulating ") + d.Name);
    if constexpr (traded_units_detail::HasRegReserve<TUnitData>)
        RenameItem(provider.PriceAmountItems(), d.RegReserveUID, QStringLiteral("Regulating Reserve ") + d.Name);
    RenameItem(provider.PriceAmountItems(), d.PrimaryUID, QStringLiteral("Primary ") + d.Name);
}

// Adds the items a unit lacks (UID 0), in a fixed order so the UIDs come out the same on
// every run, then names them all after the unit.
template <typename TUnitData>
void EnsureTradedUnitItems(TDataProviderBaseData& provider, TUnitData& d)
{
    if (d.DayAheadUID == 0) d.DayAheadUID = provider.DayAheadItems().Add(d.Name, 0).UID();
    if (d.ProdSchedUID == 0) d.ProdSchedUID = provider.ProviderItems().Add(d.Name, 0).UID();
    if (d.RegUID == 0) d.RegUID = provider.PriceAmountItems().Add(QStringLiteral("Regulating ") + d.Name, 0).UID();
    if constexpr (traded_units_detail::HasRegReserve<TUnitData>) {
        if (d.RegReserveUID == 0)
            d.RegReserveUID = provider.PriceAmountItems().Add(QStringLiteral("Regulating Reserve ") + d.Name, 0).UID();
    }
    if (d.PrimaryUID == 0) d.PrimaryUID = provider.PriceAmountItems().Add(QStringLiteral("Primary ") + d.Name, 0).UID();
    NameTradedUnitItems(provider, d);
}

}  // namespace kx
