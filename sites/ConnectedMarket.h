// The markets an energy conversion unit trades on: one record per main market kind,
// naming the market and the unit's bidding price there (a number, a formula or a
// time series). The records live in the unit's ConnectedMarkets collection.
#pragma once

#include <QtCore/QString>
#include <cstdint>
#include <vector>

#include "sites/MarketTypes.h"

namespace kx {

class TTimeValue;

// The outcome of a unit's spot bid.
KX_ENUM(TSpotWon, swAllWon, swPartialWonUpper, swPartialWonLower, swNotWon)

class TConnectedMarket : public TPersistent {
    KX_STREAMED_CLASS(TConnectedMarket)
public:
    TConnectedMarket();

    double BiddingPrice() const { return FBiddingPrice; }
    void SetBiddingPrice(double Value);
    // A formula text in its stored form (TAB as decimal mark).
    const QString& BiddingPriceAsFormula() const { return FBiddingPriceBiddingPriceAsFormula; }
    // A change of letter case alone is no change.
    void SetBiddingPriceAsFormula(const QString& Value);
    bool BiddingPriceAsTimeSeries() const { return FBiddingPriceAsTimeSeries; }
    void SetBiddingPriceAsTimeSeries(bool Value);
    int32_t BiddingPriceAsTimeSeriesID() const { return FBiddingPriceAsTimeSeriesID; }
    void SetBiddingPriceAsTimeSeriesID(int32_t Value);
    int32_t MarketID() const { return FMarketID; }
    void SetMarketID(int32_t Value);
    TMainMarketType MarketType() const { return FMarketType; }
    void SetMarketType(TMainMarketType Value);
    int32_t MinNumOfIntervalsInBid() const { return FMinNumOfIntervalsInBid; }
    void SetMinNumOfIntervalsInBid(int32_t Value);

    bool Lchanged() const { return FLchanged; }
    void SetLchanged(bool Value) { FLchanged = Value; }

    // The bidding-price series of each calculation year (0-based), written by the
    // engine data bridge. The record does not own them: whoever stores a series
    // releases it. A new record has one year without a series. A year out of range
    // raises ERangeError.
    int32_t ASpotBiddingPriceYearCount() const { return int32_t(FASpotBiddingPriceTimeSeries.size()); }
    void SetASpotBiddingPriceYearCount(int32_t Count);
    TTimeValue* GetASpotBiddingPriceTimeSeries(int32_t Year) const;
    void SetASpotBiddingPriceTimeSeries(int32_t Year, TTimeValue* Value);

protected:
    // The stored inputs; not the change flag, not the series. Another class raises the
    // assignment error.
    void AssignTo(TPersistent& Dest) const override;

private:
    double FBiddingPrice = 0;
    bool FBiddingPriceAsTimeSeries = false;
    int32_t FBiddingPriceAsTimeSeriesID = 0;
    TMainMarketType FMarketType = mmtWholesale;
    int32_t FMinNumOfIntervalsInBid = 0;
    QString FBiddingPriceBiddingPriceAsFormula;
    std::vector<TTimeValue*> FASpotBiddingPriceTimeSeries;
    int32_t FMarketID = 0;
    bool FLchanged = false;
};

class TConnectedMarketsColl : public TCollectionOf<TConnectedMarket> {
    KX_PERSISTENT_CLASS()
public:
    TConnectedMarket& GetItems(int32_t Inx) { return Items(Inx); }
    const TConnectedMarket& GetItems(int32_t Inx) const { return Items(Inx); }
};

}  // namespace kx

namespace kx {

// The first record of that main kind that names a market; nullptr when none.
const TConnectedMarket* ConnectedMarketByMainMarket(const TConnectedMarketsColl& Markets, TMainMarketType Kind);

}  // namespace kx
