/*
 * Exchanges spot prognoses, production schedules, day-ahead bids and reserve bids with the NEAS
 * web service. A UID from the caller is first matched to a traded unit or a prognosis item; then a
 * fresh service object is made, logged in and used for that one call. Bids are handled one local
 * day at a time through a bid list that is emptied before each day's fetch. Delivery fetches the
 * day's bids, removes the types it is about to write, adds the new ones and sends the list back,
 * so the fetch must come before the removal and the send last.
 */
#include "providers/web/DataProviderNEAS.h"

#include "foundation/QELVerRegDm.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/RtlMath.h"
#include "timeseries/ZoneTimes.h"
#include "providers/web/NeasWs.h"
#include "providers/web/NeasWsHttp.h"
#include "providers/web/TradedUnitItems.h"
#include "timeseries/ExtCondCalc.h"
#include "trading/providers/DataProviderFileLineReader.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TNEASTradeUnitItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TDataProviderNEAS, TDataProviderBaseData)

void TNEASTradeUnitItem::DeclareProperties(TPropertyDecl<TNEASTradeUnitItem>& p)
{
    using T = TNEASTradeUnitItem;
    // The quoted names identify the values in the stream, so they have to stay as they are for
    // settings already saved, even if a member is renamed. A new field needs a line here and one
    // in AssignTo, or it is lost on saving or on copying.
    p.Prop("Name", &T::Name);
    p.Prop("DayAheadUID", &T::DayAheadUID);
    p.Prop("ProdSchedUID", &T::ProdSchedUID);
    p.Prop("RegUID", &T::RegUID);
    p.Prop("PrimaryUID", &T::PrimaryUID);
    p.Prop("UnitIdStr", &T::UnitIdStr);
    p.Prop("ConsumptionUnit", &T::ConsumptionUnit);
}

void TNEASTradeUnitItem::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TNEASTradeUnitItem*>(&Dest)) {
        d->Name = Name;
        d->DayAheadUID = DayAheadUID;
        d->ProdSchedUID = ProdSchedUID;
        d->RegUID = RegUID;
        d->PrimaryUID = PrimaryUID;
        d->UnitIdStr = UnitIdStr;
        d->ConsumptionUnit = ConsumptionUnit;
        return;
    }
    // A destination of another type is left to the base class to deal with.
    TPersistent::AssignTo(Dest);
}

namespace {

// The same-value test against 0 with the default tolerance.
bool IsZeroAmount(double v)
{
    // The tolerance catches rounding residue: 0.1 + 0.2 - 0.3 gives about 5.6e-17 and counts as
    // zero, while an amount of 0.001 does not.
    return std::fabs(v) <= 1e-12;
}

// The text must never be empty, because the callers report success as Emsg.isEmpty(). An exception
// without a message would otherwise pass for a completed call.
QString NeasMessageOf(const std::exception& e)
{
    const QString m = QString::fromUtf8(e.what());
    return m.isEmpty() ? QStringLiteral("Unknown error") : m;
}


}  // namespace

// A unit carries four UIDs, one for each kind of item, and each lookup compares only its own
// field. The caller therefore has to know which kind of UID it holds. Callers test the result for
// null, which means that no unit has the UID.
TNEASTradeUnitItem* TNEASTradeUnitItems::GetItemFromDayAhead(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TNEASTradeUnitItem& u) { return u.DayAheadUID == lUID; });
}

TNEASTradeUnitItem* TNEASTradeUnitItems::GetItemFromProdSched(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TNEASTradeUnitItem& u) { return u.ProdSchedUID == lUID; });
}

TNEASTradeUnitItem* TNEASTradeUnitItems::GetItemFromReg(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TNEASTradeUnitItem& u) { return u.RegUID == lUID; });
}

TNEASTradeUnitItem* TNEASTradeUnitItems::GetItemFromPrimary(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TNEASTradeUnitItem& u) { return u.PrimaryUID == lUID; });
}

// Both the service object and the bid lists take their zone from here, so that times are converted
// the same way on fetching and on sending. Without a TExtCondCalc a default TTZI is used.
TTZI ProviderProjectTimeZone()
{
    if (TExtCondCalc* ext = GetExtCondCalc()) return ext->TimeZoneInfo();
    return TTZI{};
}

void TDataProviderNEAS::DeclareProperties(TPropertyDecl<TDataProviderNEAS>& p)
{
    using T = TDataProviderNEAS;
    p.Prop("WSURL", &T::FWSURL);
    p.Prop("WSUser", &T::FWSUser);
    // The password is bound through a getter and setter instead of its field, so the stream holds
    // what PassSealed returns and not the clear text that Connect is given.
    p.Prop("WSPass", &T::PassSealed, &T::SetPassSealed);
    p.Prop("SiteId", &T::FSiteId);
    p.Prop("WestSpotPrognosisUID", &T::FWestSpotPrognosisUID);
    p.Prop("HeatTakeOffPrognosisUID", &T::FHeatTakeOffPrognosisUID);
    p.Prop("TempPrognosisUID", &T::FTempPrognosisUID);
    p.Prop("WindPrognosisUID", &T::FWindPrognosisUID);
    p.Prop("SolarPrognosisUID", &T::FSolarPrognosisUID);
    p.Prop("TradedUnits", &T::FTradedUnits);
}

// Creates the five fixed prognosis items and remembers their UIDs. ReadProviderData recognises an
// item by these UIDs alone, so the captions can change without affecting which data is fetched.
TDataProviderNEAS::TDataProviderNEAS()
{
    SetRegulatingDeadlineMinutes(57);
    FWestSpotPrognosisUID = ProviderItems().Add(QStringLiteral("DK-West Spot price prognosis"), 0).UID();
    FHeatTakeOffPrognosisUID = ProviderItems().Add(QStringLiteral("Heat delivery prognosis"), 0).UID();
    FTempPrognosisUID = ProviderItems().Add(QStringLiteral("Temperature prognosis"), 0).UID();
    FWindPrognosisUID = ProviderItems().Add(QStringLiteral("Wind prognosis"), 0).UID();
    FSolarPrognosisUID = ProviderItems().Add(QStringLiteral("Solar prognosis"), 0).UID();
}

TDataProviderNEAS::~TDataProviderNEAS() = default;

void TDataProviderNEAS::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderNEAS*>(&Dest)) {
        d->FWSURL = FWSURL;
        d->FWSUser = FWSUser;
        d->FWSPass = FWSPass;
        d->FSiteId = FSiteId;
        d->FWestSpotPrognosisUID = FWestSpotPrognosisUID;
        d->FHeatTakeOffPrognosisUID = FHeatTakeOffPrognosisUID;
        d->FTempPrognosisUID = FTempPrognosisUID;
        d->FWindPrognosisUID = FWindPrognosisUID;
        d->FSolarPrognosisUID = FSolarPrognosisUID;
        d->FTradedUnits.Assign(FTradedUnits);
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

// True for either argument: DeliverDayAheadData sends price-dependent bids as type "Hour" and the
// others as "Spot".
bool TDataProviderNEAS::SupportsPriceDepHourlyBids(bool) const
{
    return true;
}

TDateTime TDataProviderNEAS::DayAheadDeadLine(TDateTime lDate) const
{
    // 11.5 / 24 of a day is 11:30. The time part of lDate is dropped first, so 14:00 and 00:00 on
    // the same date give the same deadline.
    return DateOf(lDate) + 11.5 / 24.0;
}

// The caller owns the returned object and must call Connect on it before fetching or sending. The
// address and proxy are read anew each time, so changed settings apply from the next call.
std::unique_ptr<TNEASWs> TDataProviderNEAS::GetNeasWs() const
{
    int port = 0;
    QString server;
    WebServiceProxy(port, server);
    return std::make_unique<TNEASWs>(FWSURL, ProviderProjectTimeZone(), port, server);
}

// Refills every provider item in turn, choosing the fetch by the item's UID. An exception ends the
// loop: items already passed keep their new data, while those not yet reached keep their old.
bool TDataProviderNEAS::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    Emsg.clear();
    try {
        std::unique_ptr<TNEASWs> ws = GetNeasWs();
        ws->Connect(FWSUser, FWSPass.Clear());
        for (int32_t i = 0; i < ProviderItems().Count(); ++i) {
            TDataProviderItem& item = ProviderItems().GetItems(i);
            // Cleared before the UID is examined, so an item that matches no prognosis and no
            // production schedule ends up empty.
            item.TS().Clear();
            TDateTime prognosis = 0;
            const uint32_t uid = item.UID();
            if (uid == FWestSpotPrognosisUID) {
                // This id is used when there is no version register; otherwise the string read
                // from the register takes its place.
                QString market = QStringLiteral("598435");
                if (TQELVerReg* reg = QELVerRegOrNil())
                    market = reg->AXReadString(QStringLiteral("kmarkt"), QStringLiteral("NEASPrognosisID"), market, true);
                ws->FetchMarketData(lStartTime, lEndTime, market, item.TS(), prognosis);
            } else if (uid == FHeatTakeOffPrognosisUID) {
                ws->FetchHeatOffTakeProg(lStartTime, lEndTime, FSiteId, item.TS(), prognosis);
            } else if (uid == FTempPrognosisUID) {
                ws->FetchTempProg(lStartTime, lEndTime, FSiteId, item.TS(), prognosis);
            } else if (uid == FWindPrognosisUID) {
                ws->FetchWindProg(lStartTime, lEndTime, FSiteId, item.TS(), prognosis);
            } else if (uid == FSolarPrognosisUID) {
                ws->FetchSolarProg(lStartTime, lEndTime, FSiteId, item.TS(), prognosis);
            } else if (TNEASTradeUnitItem* unit = FTradedUnits.GetItemFromProdSched(uid)) {
                ws->FetchProdSched(lStartTime, lEndTime, unit->UnitIdStr, item.TS());
            }
            // Both times 0 means no period limit, and then all that was fetched is kept.
            if (lStartTime != 0 || lEndTime != 0) KeepPeriodOnly(item.TS(), lStartTime, lEndTime);
            // The prognosis time only moves forward. A production schedule fetch reports none, so
            // the 0 set above leaves the item's time alone.
            if (prognosis > item.PrognosisTime()) item.SetPrognosisTime(prognosis);
        }
    } catch (const std::exception& e) {
        Emsg = NeasMessageOf(e);
    }
    return Emsg.isEmpty();
}

bool TDataProviderNEAS::ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                           TDayAheadData& dayAheadData, bool, QString& Emsg)
{
    Emsg.clear();
    TNEASTradeUnitItem* unit = FTradedUnits.GetItemFromDayAhead(lUID);
    if (!unit) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    try {
        std::unique_ptr<TNEASWs> ws = GetNeasWs();
        ws->Connect(FWSUser, FWSPass.Clear());
        TNeasBidList bids(ProviderProjectTimeZone());
        TTimeValue& amount = dayAheadData.HourlyBids().Amount();
        TTimeValue& price = dayAheadData.HourlyBids().Price();
        // Whole days are read, starting at midnight of the start date. From 1 May 10:00 to 3 May
        // 00:00 the loop takes 1 and 2 May, since an end exactly at midnight does not bring in the
        // day it begins.
        for (TDateTime d = DateOf(lStartTime); d < lEndTime; d += 1) {
            // One second before midnight, so that clearing this day leaves a value at the next
            // day's midnight untouched.
            const TDateTime dayEnd = d + 1 - OneSecond;
            for (TTimeValue* tv : {&amount, &price}) {
                tv->DeletePeriod(d, dayEnd, nullptr);
                // The 0 at midnight gives a day without bids a value of its own after the
                // deletion.
                tv->InsertTimeValue(d, 0);
            }
            dayAheadData.BlockBids().DeleteAllInPeriod(d, dayEnd);
            // A day the service answers with nothing must not show the day before's bids.
            bids.SetAssetBidsList({});
            ws->FetchBids(d, d + 1, unit->UnitIdStr, bids);
            TNeasBlockBids blocks;
            // Spot and hourly bids go into the same two series, since the caller's data has one
            // amount and one price for the hour. Block bids are collected in the list only, hence
            // the null series in the third call.
            bids.FillBids(unit->UnitIdStr, QStringLiteral("Spot"), &amount, &price, nullptr, nullptr, blocks);
            bids.FillBids(unit->UnitIdStr, QStringLiteral("Hour"), &amount, &price, nullptr, nullptr, blocks);
            bids.FillBids(unit->UnitIdStr, QStringLiteral("Block"), nullptr, nullptr, nullptr, nullptr, blocks);
            for (const TNeasBlockBidData& b : blocks)
                dayAheadData.BlockBids().Add(b.Price, b.Amount, b.StartTime, b.EndTime, 0, false);
        }
    } catch (const std::exception& e) {
        Emsg = NeasMessageOf(e);
    }
    return Emsg.isEmpty();
}

// Moves a price to one of the service's allowed steps, which must be in ascending order. With
// steps -500, 0 and 100, a price of 30 becomes 100 upward and 0 downward; -700 becomes -500 and
// 250 becomes 100 in either direction. An empty list returns the price unchanged.
double TDataProviderNEAS::PriceStep(const std::vector<double>& Steps, double Price, bool Upward)
{
    if (Steps.empty()) return Price;
    if (Price < Steps.front()) return Steps.front();
    if (Price > Steps.back()) return Steps.back();
    for (size_t i = 0; i + 1 < Steps.size(); ++i)
        if (Steps[i] <= Price && Price <= Steps[i + 1]) return Upward ? Steps[i + 1] : Steps[i];
    // Reached with a single step equal to the price: there is no pair for the loop to test.
    return Steps.front();
}

bool TDataProviderNEAS::DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                            const TDayAheadData& dayAheadData, bool priceDep, bool, QString& Emsg)
{
    Emsg.clear();
    TNEASTradeUnitItem* unit = FTradedUnits.GetItemFromDayAhead(lUID);
    if (!unit) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    std::unique_ptr<TNEASWs> ws = GetNeasWs();
    ws->Connect(FWSUser, FWSPass.Clear());
    QString bidType = QStringLiteral("Spot");
    std::vector<double> steps;
    if (priceDep) {
        ws->FetchHourlyPriceSteps(QStringLiteral("DK1"), QStringLiteral("DKK"), steps);
        // PriceStep would let prices through unrounded on an empty list, so delivery stops here,
        // before any day has been sent.
        if (steps.empty()) throw Exception(QStringLiteral("NEAS sent no hourly price steps for DK1"));
        bidType = QStringLiteral("Hour");
    }
    const TTZI zone = ProviderProjectTimeZone();
    TNeasBidList bids(zone);
    for (TDateTime d = DateOf(lStartTime); d < lEndTime; d += 1) {
        const TDateTime dayEnd = d + 1 - OneSecond;
        TTimeValue amounts, prices;
        dayAheadData.HourlyBids().Amount().Values(amounts, d, dayEnd);
        dayAheadData.HourlyBids().Price().Values(prices, d, dayEnd);
        TDayAheadBlockBids blocks;
        dayAheadData.BlockBids().CopyItemsInPeriod(d, dayEnd, blocks);

        bids.SetAssetBidsList({});
        ws->FetchBids(d, d + 1, unit->UnitIdStr, bids);
        // Only the three day-ahead types are replaced. Other types among the fetched bids, such as
        // reserve bids, stay in the list that is sent back.
        for (const char* type : {"Spot", "Hour", "Block"}) bids.RemoveAllFromBidType(QLatin1String(type));

        // The day's UTC hours: 23 or 25 on the clock-change days; both passes through the
        // repeated hour bid the local hour's values.
        for (const TDateTime utc : ZoneUtcHoursOfLocalDay(d, zone)) {
            // The lookup uses local time, as the series do, while the bid itself is sent in UTC.
            // Rounding removes the conversion's fraction error, and the added second puts the
            // lookup inside the hour instead of on its edge. In a zone two hours ahead, 22:00 UTC
            // is looked up at 00:00:01.
            const TDateTime t = RoundToHour(ZoneUtcToLocal(utc, zone)) + OneSecond;
            const double amount = amounts.Value(t);
            // The price for a day that has no price point inside it: -1500 for a positive amount,
            // 1500 for a negative one. It is not passed through PriceStep, even for
            // price-dependent bids.
            double price = amount > 0 ? -1500 : 1500;
            // The copy holds the values at both ends of the day: a third point is a price
            // inside the day.
            if (prices.Count() > 2) {
                price = prices.Value(t);
                if (priceDep) price = PriceStep(steps, price, amount > 0);
            }
            // The day's old bids are already removed, so skipping a zero hour withdraws any
            // earlier bid for it.
            if (IsZeroAmount(amount)) continue;
            const TDateTime to = IncMinute(utc, 60);
            // Bids carry a positive amount and a direction, so the sign turns into the direction:
            // 5 is sent as 5 "up" and -5 as 5 "down".
            if (amount > 0)
                bids.AddBidUtc(unit->UnitIdStr, amount, utc, to, bidType, QStringLiteral("up"), price);
            else
                bids.AddBidUtc(unit->UnitIdStr, -amount, utc, to, bidType, QStringLiteral("down"), price);
        }
        // Block bids keep their own start and end in local time, so they go through AddBid and not
        // AddBidUtc as the hours do.
        for (int32_t i = 0; i < blocks.Count(); ++i) {
            const TDayAheadBlockBidItem& b = blocks.GetItems(i);
            if (b.Amount() >= 0)
                bids.AddBid(unit->UnitIdStr, b.Amount(), b.StartTime(), b.EndTime(), QStringLiteral("Block"),
                            QStringLiteral("up"), b.Price());
            else
                bids.AddBid(unit->UnitIdStr, -b.Amount(), b.StartTime(), b.EndTime(), QStringLiteral("Block"),
                            QStringLiteral("down"), b.Price());
        }
        // Each day is sent on its own, so a failure on a later day does not undo the days before
        // it.
        ws->SendBids(d, d + 1, unit->UnitIdStr, bids);
    }
    return Emsg.isEmpty();
}

namespace {

// The regulating or primary unit of a price/amount item and its bid type.
TNEASTradeUnitItem* ReserveUnit(TNEASTradeUnitItems& Units, uint32_t lUID, bool& Primary)
{
    Primary = false;
    if (TNEASTradeUnitItem* u = Units.GetItemFromReg(lUID)) return u;
    Primary = true;
    // Primary is also true when nothing is found, so callers must test the pointer before using
    // the flag.
    return Units.GetItemFromPrimary(lUID);
}

}  // namespace

// Reads the reserve bids back into the caller's records. The list is const, but it holds pointers,
// and the records they point to are overwritten: element 0 receives the upward bids and element 1
// the downward ones.
bool TDataProviderNEAS::UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    Emsg.clear();
    bool primary = false;
    TNEASTradeUnitItem* unit = ReserveUnit(FTradedUnits, lUID, primary);
    if (!unit) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    const QString bidType = primary ? QStringLiteral("PrimaryReserve") : QStringLiteral("ManualReserve");
    try {
        // Thrown inside the try block so that a malformed list comes back as Emsg, before any
        // record has been cleared.
        if (PriceAmountData.size() < 2 || !PriceAmountData[0] || !PriceAmountData[1])
            throw Exception(QStringLiteral("The reserve bids need an upward and a downward record"));
        std::unique_ptr<TNEASWs> ws = GetNeasWs();
        ws->Connect(FWSUser, FWSPass.Clear());
        TNeasBidList bids(ProviderProjectTimeZone());
        TPriceAmountData& up = *PriceAmountData[0];
        TPriceAmountData& down = *PriceAmountData[1];
        for (TDateTime d = DateOf(lStartTime); d < lEndTime; d += 1) {
            for (TPriceAmountData* e : PriceAmountData)
                for (TTimeValue* tv : {&e->Amount(), &e->Price()}) {
                    // The period is emptied and given a 0 at midnight before the fetch, so a
                    // failed fetch leaves the day at 0 and not with its earlier values.
                    tv->DeletePeriod(d, d + 1 - OneSecond, nullptr);
                    tv->InsertTimeValue(d, 0);
                }
            bids.SetAssetBidsList({});
            ws->FetchBids(d, d + 1, unit->UnitIdStr, bids);
            TNeasBlockBids blocks;
            bids.FillBids(unit->UnitIdStr, bidType, &up.Amount(), &up.Price(), &down.Amount(), &down.Price(), blocks);
        }
    } catch (const std::exception& e) {
        Emsg = NeasMessageOf(e);
    }
    return Emsg.isEmpty();
}

bool TDataProviderNEAS::DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    Emsg.clear();
    bool primary = false;
    TNEASTradeUnitItem* unit = ReserveUnit(FTradedUnits, lUID, primary);
    if (!unit) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    try {
        if (PriceAmountData.size() < 2 || !PriceAmountData[0] || !PriceAmountData[1])
            throw Exception(QStringLiteral("The reserve bids need an upward and a downward record"));
        std::unique_ptr<TNEASWs> ws = GetNeasWs();
        ws->Connect(FWSUser, FWSPass.Clear());
        TNeasBidList bids(ProviderProjectTimeZone());
        const QString bidType = primary ? QStringLiteral("PrimaryReserve") : QStringLiteral("ManualReserve");
        // Primary reserve is bid in six blocks of four hours and manual reserve in 24 single
        // hours. Both products must be 24, or part of the day would go without bids.
        const int blocks = primary ? 6 : 24;
        const int hours = primary ? 4 : 1;
        for (TDateTime d = DateOf(lStartTime); d < lEndTime; d += 1) {
            const TDateTime dayEnd = d + 1 - OneSecond;
            TTimeValue upA, upP, downA, downP;
            PriceAmountData[0]->Amount().Values(upA, d, dayEnd);
            PriceAmountData[0]->Price().Values(upP, d, dayEnd);
            PriceAmountData[1]->Amount().Values(downA, d, dayEnd);
            PriceAmountData[1]->Price().Values(downP, d, dayEnd);
            bids.SetAssetBidsList({});
            ws->FetchBids(d, d + 1, unit->UnitIdStr, bids);
            // Just the type being delivered is removed, so the unit's day-ahead bids and its other
            // reserve type remain in the list.
            bids.RemoveAllFromBidType(bidType);
            for (int k = 0; k < blocks; ++k) {
                // For primary reserve, k = 2 gives 08:00:01. The value is looked up there, inside
                // the block, and rounding then gives a bid from 08:00 to 12:00. One value stands
                // for the whole block, so changes within the four hours are not sent.
                const TDateTime t = d + k * hours / 24.0 + OneSecond;
                const TDateTime from = RoundToHour(t);
                const TDateTime to = RoundToHour(IncMinute(t, 60 * hours));
                for (const auto& [a, p] : {std::pair{&upA, &upP}, std::pair{&downA, &downP}}) {
                    const double amount = a->Value(t);
                    const double price = p->Value(t);
                    if (IsZeroAmount(amount)) continue;
                    // The sign of the amount decides the direction, not the record it came from,
                    // so downward amounts have to be negative in the second record.
                    if (amount > 0)
                        // Upward regulation is never offered below 0 on the manual market.
                        bids.AddBid(unit->UnitIdStr, amount, from, to, bidType, QStringLiteral("up"),
                                    primary ? price : std::max(0.0, price));
                    else
                        bids.AddBid(unit->UnitIdStr, -amount, from, to, bidType, QStringLiteral("down"), price);
                }
            }
            ws->SendBids(d, d + 1, unit->UnitIdStr, bids);
        }
    } catch (const std::exception& e) {
        Emsg = NeasMessageOf(e);
    }
    return Emsg.isEmpty();
}

// Logs in with the given user and password, not the stored ones, so they can be tried before being
// saved. The result is empty on success, else the error's message.
QString TDataProviderNEAS::TestWSConnect(const QString&, const QString& lWSUser, const QString& lWSPass) const
{
    try {
        std::unique_ptr<TNEASWs> ws = GetNeasWs();
        ws->Connect(lWSUser, lWSPass);
        TTimeValue scratch;
        TDateTime prognosis = 0;
        const TDateTime now = CurrentOrSimulatedTime();
        // A small fetch over two days shows that data can be read as well as the login made; what
        // it returns is discarded.
        ws->FetchMarketData(now, now + 2, QStringLiteral("5"), scratch, prognosis);
    } catch (const std::exception& e) {
        return NeasMessageOf(e);
    }
    return QString();
}

void TDataProviderNEAS::EnsureProviders()
{
    for (int32_t i = 0; i < FTradedUnits.Count(); ++i) EnsureTradedUnitItems(*this, FTradedUnits.GetItems(i));
}

void TDataProviderNEAS::UpdateProviderNames(TNEASTradeUnitItem& lUnit)
{
    NameTradedUnitItems(*this, lUnit);
}

void RegisterNEASProvider()
{
    RegisterClass(TNEASTradeUnitItem::StaticClassInfo());
    RegisterClass(TDataProviderNEAS::StaticClassInfo());
    // The form is referred to by name, so this code needs no include for it, but the string has to
    // follow if the form is renamed.
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderNEASForm"), &TDataProviderNEAS::StaticClassInfo(),
                       QStringLiteral("NEAS web service"), true);
}

}  // namespace kx
