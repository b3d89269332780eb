// Day-ahead block bids: one amount at one price for every hour of a contiguous period,
// accepted or rejected by the market as a whole, and the owned collection of a traded
// unit's or a provider's block bids with merging, splitting at price crossings,
// deleting, copying and summing.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "platform/stream/TypInfo.h"

#include <QtCore/QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kx {

class TTimeValue;

// A fresh identity of a bid or provider item: uniform over 0 .. 2^31 - 2.
uint32_t NewRandomUID();

struct TDayAheadBlockBidData {
    uint32_t UID = 0;
    double Price = 0;
    double Amount = 0;
    TDateTime StartTime = 0;
    TDateTime EndTime = 0;  // exclusive
    bool ConvertedToNoPrice = false;
};

class TDayAheadBlockBidItem : public TPersistent {
    KX_STREAMED_CLASS(TDayAheadBlockBidItem)
public:
    // Draws a random UID.
    TDayAheadBlockBidItem();

    TDayAheadBlockBidData FData;

    uint32_t UID() const { return FData.UID; }
    void SetUID(uint32_t Value) { FData.UID = Value; }
    double Price() const { return FData.Price; }
    void SetPrice(double Value) { FData.Price = Value; }
    double Amount() const { return FData.Amount; }
    void SetAmount(double Value) { FData.Amount = Value; }
    TDateTime StartTime() const { return FData.StartTime; }
    void SetStartTime(TDateTime Value) { FData.StartTime = Value; }
    TDateTime EndTime() const { return FData.EndTime; }
    void SetEndTime(TDateTime Value) { FData.EndTime = Value; }
    bool ConvertedToNoPrice() const { return FData.ConvertedToNoPrice; }
    void SetConvertedToNoPrice(bool Value) { FData.ConvertedToNoPrice = Value; }

    // Where this block should be cut so that each segment lies on one side of the balance
    // price (-1: the bid's own price) with at least three hours; true when any cut point
    // was found. The bid itself is not changed.
    bool Split2(const TTimeValue& lPrice, double lBalancePrice, std::vector<TDateTime>& splitPoints) const;
    // The older single-pass rule with the same contract (kept, not used by the program).
    bool Split(const TTimeValue& lPrice, double lBalancePrice, std::vector<TDateTime>& splitPoints) const;

protected:
    void AssignTo(TPersistent& Dest) const override;
};

using TSplitPoints = std::vector<TDateTime>;

// One hour of a block while it is split.
struct TBlockTimeStep {
    TDateTime TS = 0;
    double Prognosis = 0;
    bool Marker = false;
};
using TBlockTimeSteps = std::vector<TBlockTimeStep>;

struct TBlockMarker2 {
    int32_t Pos = 0;
    int32_t OrigPos = 0;
    bool TriedLeft = false;
    bool TriedRight = false;
};

// The cut markers of one block in ascending hour order, with the hours and the price
// against which crossings are measured.
class TBlockMarkerList {
public:
    explicit TBlockMarkerList(double lBalPrice) : BalPrice(lBalPrice) {}

    TBlockTimeSteps TimeSteps;
    double BalPrice = 0;

    int32_t Count() const { return int32_t(FMarkers.size()); }
    TBlockMarker2& Items(int32_t Ndx) { return FMarkers.at(size_t(Ndx)); }
    const TBlockMarker2& Items(int32_t Ndx) const { return FMarkers.at(size_t(Ndx)); }
    TBlockMarker2& Add(int32_t Pos);
    void Delete(int32_t Ndx) { FMarkers.erase(FMarkers.begin() + Ndx); }

    double ProgDiffVal(int32_t ndx) const;
    double ProgDiffValMean(int32_t ndx, int32_t ndx2) const;
    double ProgDiffValNdx(int32_t ndx) const;
    int32_t GetBlockLenLeft(int32_t ndx) const;
    int32_t GetBlockLenRight(int32_t ndx) const;
    // The marker with a block shorter than three hours on one side whose short block
    // lies nearest the balance price (Left: the short block is before it); -1 when none.
    int32_t GetNextFailMarker(bool& left) const;

private:
    std::vector<TBlockMarker2> FMarkers;
};

class TDayAheadBlockBids : public TCollectionOf<TDayAheadBlockBidItem> {
public:
    // Index outside the collection raises.
    TDayAheadBlockBidItem& GetItems(int32_t Inx);
    const TDayAheadBlockBidItem& GetItems(int32_t Inx) const;
    // lUID 0 draws a random one.
    TDayAheadBlockBidItem& Add(double lprice, double lamount, TDateTime lStartTime, TDateTime lEndTime, uint32_t lUID,
                               bool lConverted);
    // A copy of lSource, UID included.
    TDayAheadBlockBidItem& Add(const TDayAheadBlockBidItem& lSource);
    TDayAheadBlockBidItem* GetItem(uint32_t lUID);
    void DeleteFromUID(uint32_t lUID);
    void Merge(TDateTime lStartTime, TDateTime lEndTime);
    // Splits every splittable bid (the period is not used); true when any was split.
    bool Split(TDateTime lStartTime, TDateTime lEndTime, const TTimeValue& lPrice, double lBalancePrice);
    double GetAmount(TDateTime lTime) const;
    // excludeList may be null.
    void DeleteAllAfter(TDateTime lTime, const TTimeValue* excludeList);
    void DeleteAllInPeriod(TDateTime lStart, TDateTime lEnd);
    void CopyItemsInPeriod(TDateTime lStartTime, TDateTime lEndTime, TDayAheadBlockBids& lDest) const;
    void WriteToSl(QStringList& SL) const;
};

}  // namespace kx
