/*
 * Keeps a unit's trading record for a market and finds the record for a market kind. The setters
 * store a value and raise FLchanged, which stays set until SetLchanged clears it. The yearly price
 * series are kept apart from the stored inputs: they are plain pointers, neither declared as
 * properties nor copied by AssignTo. ConnectedMarketByMainMarket searches a collection of these
 * records.
 */
#include "sites/ConnectedMarket.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TConnectedMarket, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TConnectedMarketsColl, TCollection)

void TConnectedMarket::DeclareProperties(TPropertyDecl<TConnectedMarket>& p)
{
    using T = TConnectedMarket;
    p.Prop("BiddingPrice", &T::FBiddingPrice, &T::SetBiddingPrice);
    p.Prop("BiddingPriceAsFormula", &T::FBiddingPriceBiddingPriceAsFormula, &T::SetBiddingPriceAsFormula);
    p.Prop("BiddingPriceAsTimeSeries", &T::FBiddingPriceAsTimeSeries, &T::SetBiddingPriceAsTimeSeries);
    p.Prop("BiddingPriceAsTimeSeriesID", &T::FBiddingPriceAsTimeSeriesID, &T::SetBiddingPriceAsTimeSeriesID);
    p.Prop("MarketID", &T::FMarketID, &T::SetMarketID);
    p.Prop("MarketType", &T::FMarketType, &T::SetMarketType);
    p.Prop("MinNumOfIntervalsInBid", &T::FMinNumOfIntervalsInBid, &T::SetMinNumOfIntervalsInBid);
}

TConnectedMarket::TConnectedMarket() : FASpotBiddingPriceTimeSeries(1, nullptr) {}

namespace {
// Stores a differing value and marks the record; a NaN always differs.
template <class V>
void StoreConnectedMarketValue(V& Field, const V& Value, bool& Changed)
{
    // An equal value leaves the flag as it is; it is not reset to false.
    if (Field == Value) return;
    Field = Value;
    Changed = true;
}
}  // namespace

void TConnectedMarket::SetBiddingPrice(double Value)
{
    StoreConnectedMarketValue(FBiddingPrice, Value, FLchanged);
}
void TConnectedMarket::SetBiddingPriceAsFormula(const QString& Value)
{
    // With "Max(a)" stored, "MAX(A)" is dropped entirely: the old spelling stays and the flag is
    // not raised.
    if (FBiddingPriceBiddingPriceAsFormula.compare(Value, Qt::CaseInsensitive) == 0) return;
    FBiddingPriceBiddingPriceAsFormula = Value;
    FLchanged = true;
}
void TConnectedMarket::SetBiddingPriceAsTimeSeries(bool Value)
{
    StoreConnectedMarketValue(FBiddingPriceAsTimeSeries, Value, FLchanged);
}
void TConnectedMarket::SetBiddingPriceAsTimeSeriesID(int32_t Value)
{
    StoreConnectedMarketValue(FBiddingPriceAsTimeSeriesID, Value, FLchanged);
}
void TConnectedMarket::SetMarketID(int32_t Value)
{
    StoreConnectedMarketValue(FMarketID, Value, FLchanged);
}
void TConnectedMarket::SetMarketType(TMainMarketType Value)
{
    StoreConnectedMarketValue(FMarketType, Value, FLchanged);
}
void TConnectedMarket::SetMinNumOfIntervalsInBid(int32_t Value)
{
    StoreConnectedMarketValue(FMinNumOfIntervalsInBid, Value, FLchanged);
}

void TConnectedMarket::SetASpotBiddingPriceYearCount(int32_t Count)
{
    // A negative count is taken as 0. Growing adds years without a series; shrinking forgets the
    // pointers but does not delete the series, so their owner must still hold them.
    FASpotBiddingPriceTimeSeries.resize(size_t(std::max(Count, 0)), nullptr);
}

TTimeValue* TConnectedMarket::GetASpotBiddingPriceTimeSeries(int32_t Year) const
{
    // With a count of 1 only year 0 is valid. The check runs before the cast to size_t, which
    // would turn -1 into a huge index.
    if (Year < 0 || Year >= ASpotBiddingPriceYearCount())
        throw ERangeError(QStringLiteral("Bidding-price year %1 out of range").arg(Year));
    return FASpotBiddingPriceTimeSeries[size_t(Year)];
}

void TConnectedMarket::SetASpotBiddingPriceTimeSeries(int32_t Year, TTimeValue* Value)
{
    if (Year < 0 || Year >= ASpotBiddingPriceYearCount())
        throw ERangeError(QStringLiteral("Bidding-price year %1 out of range").arg(Year));
    // Replaces the pointer without releasing the previous series and without raising FLchanged.
    FASpotBiddingPriceTimeSeries[size_t(Year)] = Value;
}

void TConnectedMarket::AssignTo(TPersistent& Dest) const
{
    auto* d = dynamic_cast<TConnectedMarket*>(&Dest);
    if (!d) {
        TPersistent::AssignTo(Dest);
        return;
    }
    // Writes the fields directly and not through the setters, so the target's FLchanged keeps its
    // state even when values differ.
    d->FMarketType = FMarketType;
    d->FMarketID = FMarketID;
    d->FBiddingPrice = FBiddingPrice;
    d->FBiddingPriceAsTimeSeries = FBiddingPriceAsTimeSeries;
    d->FBiddingPriceAsTimeSeriesID = FBiddingPriceAsTimeSeriesID;
    d->FMinNumOfIntervalsInBid = FMinNumOfIntervalsInBid;
    d->FBiddingPriceBiddingPriceAsFormula = FBiddingPriceBiddingPriceAsFormula;
}

}  // namespace kx

namespace kx {

// Returns a pointer into the collection, valid only as long as that record exists.
const TConnectedMarket* ConnectedMarketByMainMarket(const TConnectedMarketsColl& Markets, TMainMarketType Kind)
{
    for (int32_t i = 0; i < Markets.Count(); ++i) {
        const TConnectedMarket& m = Markets.GetItems(i);
        // A MarketID of 0 means that no market is chosen. Of two records of this kind with the ids
        // 0 and 7, the second is returned.
        if (m.MarketType() == Kind && m.MarketID() != 0) return &m;
    }
    return nullptr;
}

}  // namespace kx
