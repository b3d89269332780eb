/*
 * Cuts block bids where the price prognosis crosses a balance price, merges bids of the same
 * period and price, and sums, deletes or copies bids by time. A split starts in the collection,
 * which asks each bid for cut points; the bid lays its period out as hours, sets a marker at every
 * crossing and lets the marker list find blocks that are too short. The bid itself stays unchanged
 * until the collection replaces it by its pieces. Period tests allow one second of tolerance, so
 * that rounded date values still match.
 */
#include "trading/DayAheadBlockBids.h"

#include "formula/KVCTimeValue.h"

#include <QtCore/QRandomGenerator>

#include <cmath>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDayAheadBlockBidItem, TPersistent)

uint32_t NewRandomUID()
{
    return QRandomGenerator::global()->bounded(2147483647u);
}

namespace {

// The one-second tolerance of the period tests.
TDateTime PlusSecond(TDateTime T) { return IncMilliSecond(T, MSecsPerSec); }
TDateTime MinusSecond(TDateTime T) { return IncMilliSecond(T, -MSecsPerSec); }

// One entry per whole hour of the block, each with the price in force at its start.
TBlockTimeSteps HoursOf(const TDayAheadBlockBidData& D, const TTimeValue& lPrice)
{
    TBlockTimeSteps steps;
    if (!(D.EndTime > D.StartTime)) return steps;
    const int64_t n = HoursBetween(D.StartTime, D.EndTime);
    steps.reserve(size_t(n));
    for (int64_t k = 0; k < n; ++k) {
        TBlockTimeStep s;
        // Counted from the block's start each time, so rounding does not add up over a long block.
        s.TS = IncMinute(D.StartTime, k * 60);
        s.Prognosis = lPrice.Value(s.TS);
        steps.push_back(s);
    }
    return steps;
}

// The balance price lies strictly between the prognoses of hours k-1 and k.
bool Crossing(const TBlockTimeSteps& S, size_t k, double Balance)
{
    // With a balance price of 50, hours at 60 and 40 cross in either order, while 60 and 55 do
    // not.
    const double p = S[k].Prognosis, q = S[k - 1].Prognosis;
    return (Balance > p && Balance < q) || (Balance < p && Balance > q);
}

}  // namespace

// ---- the bid ----------------------------------------------------------------------------------

TDayAheadBlockBidItem::TDayAheadBlockBidItem() { FData.UID = NewRandomUID(); }

void TDayAheadBlockBidItem::DeclareProperties(TPropertyDecl<TDayAheadBlockBidItem>& p)
{
    using T = TDayAheadBlockBidItem;
    p.Prop("UID", &T::UID, &T::SetUID);
    p.Prop("Price", &T::Price, &T::SetPrice);
    p.Prop("Amount", &T::Amount, &T::SetAmount);
    p.Prop("StartTime", &T::StartTime, &T::SetStartTime);
    p.Prop("EndTime", &T::EndTime, &T::SetEndTime);
    p.Prop("ConvertedToNoPrice", &T::ConvertedToNoPrice, &T::SetConvertedToNoPrice);
}

void TDayAheadBlockBidItem::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDayAheadBlockBidItem*>(&Dest)) {
        d->FData = FData;
        return;
    }
    TPersistent::AssignTo(Dest);
}

// Works in two stages: a marker at every crossing, then moves or deletions until no block is too
// short. With ten hours, a balance price of 50 and prognoses of 60, 60 and then 40, the crossing
// is at hour 2; the first block is too short, so the marker moves to hour 3 and the cut is made
// there.
bool TDayAheadBlockBidItem::Split2(const TTimeValue& lPrice, double lBalancePrice,
                                   std::vector<TDateTime>& splitPoints) const
{
    const double balance = lBalancePrice == -1 ? FData.Price : lBalancePrice;
    splitPoints.clear();
    TBlockMarkerList list(balance);
    list.TimeSteps = HoursOf(FData, lPrice);
    const int32_t n = int32_t(list.TimeSteps.size());
    // Segments must keep three hours each: a block of less than six is left whole.
    if (n <= 5) return false;
    for (int32_t k = 1; k < n; ++k)
        if (Crossing(list.TimeSteps, size_t(k), balance)) {
            // Hours are added in ascending order, which the block lengths of the marker list rely
            // on.
            list.Add(k);
            list.TimeSteps[size_t(k)].Marker = true;
        }
    // Lengthen the short blocks, nearest the balance price first. Each step lengthens a
    // short block by one hour and leaves the others at three hours at least, so it ends.
    bool left = false;
    for (int32_t f = list.GetNextFailMarker(left); f >= 0; f = list.GetNextFailMarker(left)) {
        const double diff = list.ProgDiffValNdx(f);
        // Moving a marker later takes an hour from the block after it, so that block needs four
        // hours to keep three.
        auto later = [&](int32_t m) {
            if (list.GetBlockLenRight(m) < 4) return false;
            ++list.Items(m).Pos;
            return true;
        };
        auto earlier = [&](int32_t m) {
            if (list.GetBlockLenLeft(m) < 4) return false;
            --list.Items(m).Pos;
            return true;
        };
        bool moved;
        if (left) {
            if (f == 0)
                moved = later(f);
            else if (diff < list.ProgDiffValNdx(f - 1))
                moved = later(f) || earlier(f - 1);
            else
                moved = earlier(f - 1) || later(f);
        } else {
            if (f == list.Count() - 1)
                moved = earlier(f);
            else if (diff < list.ProgDiffValNdx(f + 1))
                moved = earlier(f) || later(f + 1);
            else
                moved = later(f + 1) || earlier(f);
        }
        // Neither neighbour can spare an hour, so the marker goes and the two blocks beside it
        // become one.
        if (!moved) list.Delete(f);
    }
    for (int32_t i = 0; i < list.Count(); ++i) splitPoints.push_back(list.TimeSteps[size_t(list.Items(i).Pos)].TS);
    return !splitPoints.empty();
}

// Makes one pass from the first hour and pushes marks that come too early to later hours. In ten
// hours with a single mark at hour 1, the mark moves to 2 and then to 3, where it is far enough
// from the start.
bool TDayAheadBlockBidItem::Split(const TTimeValue& lPrice, double lBalancePrice,
                                  std::vector<TDateTime>& splitPoints) const
{
    splitPoints.clear();
    TBlockTimeSteps steps = HoursOf(FData, lPrice);
    const int32_t n = int32_t(steps.size());
    for (int32_t k = 1; k < n; ++k)
        if (Crossing(steps, size_t(k), lBalancePrice)) steps[size_t(k)].Marker = true;
    auto previousMark = [&](int32_t j) {
        for (int32_t m = j - 1; m >= 1; --m)
            if (steps[size_t(m)].Marker) return m;
        return 0;
    };
    auto nextMark = [&](int32_t from) {
        for (int32_t m = from; m < n; ++m)
            if (steps[size_t(m)].Marker) return m;
        return n - 1;
    };
    for (int32_t k = 0; k < n; ++k) {
        if (!steps[size_t(k)].Marker || k - previousMark(k) >= 3) continue;
        for (int32_t j = k;;) {
            if (j - previousMark(j) > 2) break;
            steps[size_t(j)].Marker = false;
            if (j + 1 >= n) break;  // nowhere to move: the mark is dropped
            steps[size_t(j + 1)].Marker = true;
            // The mark may move on while three hours remain up to the next mark or the last hour;
            // otherwise it is dropped.
            if (nextMark(j + 2) - (j + 1) >= 3) {
                ++j;
                continue;
            }
            steps[size_t(j + 1)].Marker = false;
            break;
        }
    }
    for (const TBlockTimeStep& s : steps)
        if (s.Marker) splitPoints.push_back(s.TS);
    return !splitPoints.empty();
}

// ---- the marker list --------------------------------------------------------------------------

TBlockMarker2& TBlockMarkerList::Add(int32_t Pos)
{
    TBlockMarker2 m;
    m.Pos = m.OrigPos = Pos;
    FMarkers.push_back(m);
    return FMarkers.back();
}

double TBlockMarkerList::ProgDiffVal(int32_t ndx) const
{
    // Here ndx is an hour of the block, not a marker index as in ProgDiffValNdx.
    return std::abs(BalPrice - TimeSteps.at(size_t(ndx)).Prognosis);
}

double TBlockMarkerList::ProgDiffValMean(int32_t ndx, int32_t ndx2) const
{
    return (ProgDiffVal(ndx) + ProgDiffVal(ndx2)) / 2;
}

double TBlockMarkerList::ProgDiffValNdx(int32_t ndx) const { return ProgDiffVal(Items(ndx).Pos); }

int32_t TBlockMarkerList::GetBlockLenLeft(int32_t ndx) const
{
    return ndx == 0 ? Items(0).Pos : Items(ndx).Pos - Items(ndx - 1).Pos;
}

int32_t TBlockMarkerList::GetBlockLenRight(int32_t ndx) const
{
    // The last block is measured to the index of the last hour: with ten hours and the last marker
    // at 6 the length is 9 - 6 = 3.
    const int32_t n = int32_t(TimeSteps.size());
    return ndx == Count() - 1 ? n - 1 - Items(ndx).Pos : Items(ndx + 1).Pos - Items(ndx).Pos;
}

// Rates each short block by the mean price distance of its two end hours and takes the smallest. A
// short block between two markers is met first as the right side of the earlier one; its equal
// mean at the later marker does not replace it. On -1 left is not touched.
int32_t TBlockMarkerList::GetNextFailMarker(bool& left) const
{
    double best = 10000000;
    int32_t result = -1;
    const int32_t n = int32_t(TimeSteps.size());
    for (int32_t i = 0; i < Count(); ++i) {
        const int32_t pos = Items(i).Pos;
        const int32_t prev = i == 0 ? 0 : Items(i - 1).Pos;
        if (pos - prev < 3) {
            const double mean = ProgDiffValMean(prev, pos);
            if (mean < best) {
                best = mean;
                result = i;
                left = true;
            }
        }
        int32_t next = n - 1;
        if (i < Count() - 1 && Items(i + 1).Pos < next) next = Items(i + 1).Pos;
        if (next - pos < 3) {
            const double mean = ProgDiffValMean(next, pos);
            if (mean < best) {
                best = mean;
                result = i;
                left = false;
            }
        }
    }
    return result;
}

// ---- the collection ----------------------------------------------------------------------------

TDayAheadBlockBidItem& TDayAheadBlockBids::GetItems(int32_t Inx)
{
    if (Inx < 0 || Inx >= Count()) throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Inx));
    return Items(Inx);
}

const TDayAheadBlockBidItem& TDayAheadBlockBids::GetItems(int32_t Inx) const
{
    return const_cast<TDayAheadBlockBids*>(this)->GetItems(Inx);
}

TDayAheadBlockBidItem& TDayAheadBlockBids::Add(double lprice, double lamount, TDateTime lStartTime,
                                               TDateTime lEndTime, uint32_t lUID, bool lConverted)
{
    TDayAheadBlockBidItem& b = TCollectionOf::Add();
    b.FData.Price = lprice;
    b.FData.Amount = lamount;
    b.FData.StartTime = lStartTime;
    b.FData.EndTime = lEndTime;
    // With 0 the UID drawn by the item's constructor stays.
    if (lUID != 0) b.FData.UID = lUID;
    b.FData.ConvertedToNoPrice = lConverted;
    return b;
}

TDayAheadBlockBidItem& TDayAheadBlockBids::Add(const TDayAheadBlockBidItem& lSource)
{
    TDayAheadBlockBidItem& b = TCollectionOf::Add();
    b.FData = lSource.FData;
    return b;
}

TDayAheadBlockBidItem* TDayAheadBlockBids::GetItem(uint32_t lUID)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).UID() == lUID) return &Items(i);
    return nullptr;
}

void TDayAheadBlockBids::DeleteFromUID(uint32_t lUID)
{
    for (int32_t i = 0; i < Count(); ++i)
        if (Items(i).UID() == lUID) {
            Delete(i);
            return;
        }
}

// Adds up the amounts of bids with exactly the same start, end and price: 5 and 3 become one bid
// of 8. As the search runs from the back, the bid with the lower index survives and keeps its UID.
void TDayAheadBlockBids::Merge(TDateTime lStartTime, TDateTime lEndTime)
{
    const TDateTime from = MinusSecond(lStartTime), to = PlusSecond(lEndTime);
    // Each merge starts the search again from the last bid, until none is left to merge.
    for (bool merged = true; merged;) {
        merged = false;
        for (int32_t i = Count() - 1; i >= 0 && !merged; --i) {
            const TDayAheadBlockBidData& b = Items(i).FData;
            if (b.ConvertedToNoPrice || b.StartTime < from || b.EndTime > to) continue;
            for (int32_t j = 0; j < Count(); ++j) {
                if (j == i) continue;
                TDayAheadBlockBidData& o = Items(j).FData;
                if (o.ConvertedToNoPrice || o.StartTime != b.StartTime || o.EndTime != b.EndTime || o.Price != b.Price)
                    continue;
                o.Amount = b.Amount + o.Amount;
                Delete(i);
                merged = true;
                break;
            }
        }
    }
}

// Starts again after each split because the collection has changed; every piece is shorter than
// the bid it came from, so the loop ends. A bid from 0:00 to 10:00 cut at 3:00 becomes 0:00 to
// 3:00 and 3:00 to 10:00, each with the full price and amount.
bool TDayAheadBlockBids::Split(TDateTime, TDateTime, const TTimeValue& lPrice, double lBalancePrice)
{
    bool result = false;
    TSplitPoints points;
    for (bool split = true; split;) {
        split = false;
        for (int32_t i = 0; i < Count(); ++i) {
            if (!Items(i).Split2(lPrice, lBalancePrice, points)) continue;
            // A copy, because pieces are added to the same collection while the bid's values are
            // still being read.
            const TDayAheadBlockBidData b = Items(i).FData;
            TDateTime s = b.StartTime;
            for (TDateTime p : points) {
                Add(b.Price, b.Amount, s, p, 0, false);
                s = p;
            }
            Add(b.Price, b.Amount, s, b.EndTime, 0, false);
            Delete(i);
            result = split = true;
            break;
        }
    }
    return result;
}

// The start counts and the end does not: at 12:00 a bid starting then is included and one ending
// then is not. Bids converted to no price are left out.
double TDayAheadBlockBids::GetAmount(TDateTime lTime) const
{
    const TDateTime t = PlusSecond(lTime);
    double sum = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TDayAheadBlockBidData& b = Items(i).FData;
        if (!b.ConvertedToNoPrice && t >= b.StartTime && t < b.EndTime) sum += b.Amount;
    }
    return sum;
}

// Decides by the start, so a bid that began earlier stays even if it runs past lTime. A nonzero
// value of excludeList at the bid's start also keeps it.
void TDayAheadBlockBids::DeleteAllAfter(TDateTime lTime, const TTimeValue* excludeList)
{
    const TDateTime from = MinusSecond(lTime);
    // Backwards, so that a deletion does not shift the bids still to be tested.
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TDayAheadBlockBidData& b = Items(i).FData;
        if (b.StartTime < from) continue;
        if (excludeList && excludeList->Value(b.StartTime) != 0) continue;
        Delete(i);
    }
}

// A bid goes if it lies wholly inside the period; one that reaches out of it stays.
void TDayAheadBlockBids::DeleteAllInPeriod(TDateTime lStart, TDateTime lEnd)
{
    const TDateTime from = MinusSecond(lStart), to = PlusSecond(lEnd);
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TDayAheadBlockBidData& b = Items(i).FData;
        if (b.StartTime >= from && b.EndTime <= to) Delete(i);
    }
}

// Chooses by the start alone, so a copied bid may end after lEndTime, while one starting at
// lEndTime is left out. The copies keep their UIDs and arrive in reverse order.
void TDayAheadBlockBids::CopyItemsInPeriod(TDateTime lStartTime, TDateTime lEndTime, TDayAheadBlockBids& lDest) const
{
    const TDateTime from = MinusSecond(lStartTime);
    for (int32_t i = Count() - 1; i >= 0; --i) {
        const TDayAheadBlockBidItem& b = Items(i);
        if (b.StartTime() >= from && lEndTime > PlusSecond(b.StartTime())) lDest.Add(b);
    }
}

void TDayAheadBlockBids::WriteToSl(QStringList& SL) const
{
    for (int32_t i = 0; i < Count(); ++i)
        SL.append(TimeToStr(Items(i).StartTime()) + QLatin1Char('\t') + TimeToStr(Items(i).EndTime()));
}

}  // namespace kx
