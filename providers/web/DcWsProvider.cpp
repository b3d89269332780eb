/*
 * Connects the trading program's provider items and delivery calls to the DC web service, turning
 * time series into bids and bid results back into series. Each operation gets a fresh logged-in
 * client from LoggedInClient and drops it at the end. Deliveries take three steps in fixed order:
 * a Prepare call makes one slot per day, Deliver calls add each unit's bids to those slots, and a
 * Final call sends them and empties the slots. Unit settings map the caller's item UIDs to the
 * service's unit ids. Problems with the arguments come back as false with a text in Emsg, while
 * service and login errors leave as exceptions, except in TestWSConnect, which turns them into
 * text.
 */
#include "providers/web/DcWsProvider.h"

#include "document/ProjectIDDataCalc.h"
#include "formula/KVCUtils.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/RtlMath.h"
#include "timeseries/ZoneTimes.h"
#include "providers/web/TradedUnitItems.h"
#include "timeseries/ExtCondCalc.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktNotifications.h"
#include "trading/providers/DataProviderFileLineReader.h"

#include <cmath>
#include <vector>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TDcTradeUnitItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TDataProviderDcWeb, TDataProviderBaseData)

namespace {

// The market names reserve bids are sent under. UpdateReserveMarketData asks for results under
// different names, so the two sets cannot be swapped for one another.
const QString ManualReserveBid = QStringLiteral("ManualReserveBid");
const QString PrimaryReserveBid = QStringLiteral("PrimaryReserveBid");
// A TDateTime counts days, so a second and an hour are fractions of 1.
constexpr double DcSecond = 1.0 / SecsPerDay;
constexpr double DcHour = 1.0 / 24;

// Drops the time of day: 14:30 on a day becomes that day's midnight.
TDateTime DcUnitDay(TDateTime T) { return std::floor(T); }

// Counts the days touched by the range, starting with the whole day of the start. From 18:00 on
// the 10th to midnight of the 12th gives 2, the 10th and 11th; an end at 06:00 on the 12th gives
// 3. The delivery loops step the same way, so this count equals the number of slots they index.
int32_t DayCount(TDateTime lStartTime, TDateTime lEndTime)
{
    int32_t n = 0;
    for (TDateTime d = DcUnitDay(lStartTime); d < lEndTime; d += 1) ++n;
    return n;
}

// A day of a series back to 0 before its results are read into it.
void DcResetDay(TTimeValue& TV, TDateTime Day)
{
    // Stops a second before the next midnight, so that a point already standing at the start of
    // the following day survives.
    TV.DeletePeriod(Day, Day + 1 - DcSecond, nullptr);
    TV.InsertTimeValue(Day, 0);
}

// Shared by the delivery and result methods, so that a UID matching no unit is reported in the
// same words everywhere.
QString UnknownUnit() { return QStringLiteral("Unknown unit"); }

}  // namespace

// ---- the traded units ------------------------------------------------------------------------------

void TDcTradeUnitItem::DeclareProperties(TPropertyDecl<TDcTradeUnitItem>& p)
{
    using T = TDcTradeUnitItem;
    // The properties read and write FData directly, and AssignTo copies FData as a whole, so a
    // setting added there is copied without a change to AssignTo.
    p.Prop("Name", [](const T& o) { return o.FData.Name; }, [](T& o, const QString& v) { o.FData.Name = v; });
    p.Prop("DayAheadUID", [](const T& o) { return o.FData.DayAheadUID; },
           [](T& o, uint32_t v) { o.FData.DayAheadUID = v; });
    p.Prop("ProdSchedUID", [](const T& o) { return o.FData.ProdSchedUID; },
           [](T& o, uint32_t v) { o.FData.ProdSchedUID = v; });
    p.Prop("RegUID", [](const T& o) { return o.FData.RegUID; }, [](T& o, uint32_t v) { o.FData.RegUID = v; });
    p.Prop("RegReserveUID", [](const T& o) { return o.FData.RegReserveUID; },
           [](T& o, uint32_t v) { o.FData.RegReserveUID = v; });
    p.Prop("PrimaryUID", [](const T& o) { return o.FData.PrimaryUID; },
           [](T& o, uint32_t v) { o.FData.PrimaryUID = v; });
    p.Prop("UnitIdStr", [](const T& o) { return o.FData.UnitIdStr; },
           [](T& o, const QString& v) { o.FData.UnitIdStr = v; });
    p.Prop("ConsumptionUnit", [](const T& o) { return o.FData.ConsumptionUnit; },
           [](T& o, bool v) { o.FData.ConsumptionUnit = v; });
}

void TDcTradeUnitItem::AssignTo(TPersistent& Dest) const
{
    // Only another traded unit can take FData; any other destination is left to the base class.
    if (auto* d = dynamic_cast<TDcTradeUnitItem*>(&Dest)) {
        d->FData = FData;
        return;
    }
    TPersistent::AssignTo(Dest);
}

namespace {
// The one search behind the five lookups below. Field picks which of a unit's UIDs is compared,
// and nullptr means that no unit has it.
template <class F>
TDcTradeUnitItem* FindUnit(TDcTradeUnitItems& Units, uint32_t UID, F Field)
{
    if (UID == 0) return nullptr;  // 0: an item not made yet, never a unit's
    return FirstTradedUnit(Units, [&](const TDcTradeUnitItem& u) { return Field(u.FData) == UID; });
}
}  // namespace

// A unit has a separate UID for each kind of item, so the caller must choose the lookup that fits
// its operation. The delivery and result methods answer a nullptr with "Unknown unit";
// ReadProviderData just passes over the item.
TDcTradeUnitItem* TDcTradeUnitItems::GetItemFromDayAhead(uint32_t UID)
{
    return FindUnit(*this, UID, [](const TDcTradeUnitData& d) { return d.DayAheadUID; });
}
TDcTradeUnitItem* TDcTradeUnitItems::GetItemFromProdSched(uint32_t UID)
{
    return FindUnit(*this, UID, [](const TDcTradeUnitData& d) { return d.ProdSchedUID; });
}
TDcTradeUnitItem* TDcTradeUnitItems::GetItemFromReg(uint32_t UID)
{
    return FindUnit(*this, UID, [](const TDcTradeUnitData& d) { return d.RegUID; });
}
TDcTradeUnitItem* TDcTradeUnitItems::GetItemFromRegReserve(uint32_t UID)
{
    return FindUnit(*this, UID, [](const TDcTradeUnitData& d) { return d.RegReserveUID; });
}
TDcTradeUnitItem* TDcTradeUnitItems::GetItemFromPrimary(uint32_t UID)
{
    return FindUnit(*this, UID, [](const TDcTradeUnitData& d) { return d.PrimaryUID; });
}

// ---- the provider ---------------------------------------------------------------------------------------

void TDataProviderDcWeb::DeclareProperties(TPropertyDecl<TDataProviderDcWeb>& p)
{
    using T = TDataProviderDcWeb;
    p.Prop("WSURL", [](const T& o) { return o.FData.WSURL; }, [](T& o, const QString& v) { o.FData.WSURL = v; });
    p.Prop("WSUser", [](const T& o) { return o.FData.WSUser; }, [](T& o, const QString& v) { o.FData.WSUser = v; });
    // The password is the one setting that does not go through FData directly: it is read and
    // written in its sealed form.
    p.Prop("WSPass", &T::WSPassSealed, &T::SetWSPassSealed);
    p.Prop("PlantId", [](const T& o) { return o.FData.PlantId; }, [](T& o, const QString& v) { o.FData.PlantId = v; });
    p.Prop("PriceArea", [](const T& o) { return o.FData.PriceArea; },
           [](T& o, const QString& v) { o.FData.PriceArea = v; });
    p.Prop("SpotPrognosisUID", [](const T& o) { return o.FData.SpotPrognosisUID; },
           [](T& o, uint32_t v) { o.FData.SpotPrognosisUID = v; });
    p.Prop("GasPriceUID", [](const T& o) { return o.FData.GasPriceUID; },
           [](T& o, uint32_t v) { o.FData.GasPriceUID = v; });
    p.Prop("GasPriceCheapestUID", [](const T& o) { return o.FData.GasPriceCheapestUID; },
           [](T& o, uint32_t v) { o.FData.GasPriceCheapestUID = v; });
    p.Prop("UseNewProdPlanAPI", [](const T& o) { return o.FData.UseNewProdPlanAPI; },
           [](T& o, bool v) { o.FData.UseNewProdPlanAPI = v; });
    // The units live outside FData, which is why AssignTo has to copy them in a step of their own.
    p.Prop("TradedUnits", &T::FTradedUnits);
}

TDataProviderDcWeb::TDataProviderDcWeb()
{
    FRegulatingDeadlineMinutes = 52;
    // This item is made at construction, while the gas price items wait for EnsureProviders.
    // ReadProviderData counts on that: it compares this UID without first testing it for 0.
    FData.SpotPrognosisUID = ProviderItems().Add(QStringLiteral("Spot price prognosis"), 0).UID();
}

TDataProviderDcWeb::~TDataProviderDcWeb() = default;

void TDataProviderDcWeb::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderDcWeb*>(&Dest)) {
        d->FData = FData;
        // Copies the settings and units only. Bids collected for a delivery in progress stay with
        // the source object.
        d->FTradedUnits.Assign(FTradedUnits);
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

// Builds a client that is not logged in yet, from the stored URL, the program's time zone and two
// registry settings. Without a registry the defaults hold: no proxy and the system's certificate
// store. Without an external-conditions calculation the time zone is a default TTZI. The caller
// owns the client.
std::unique_ptr<TDcWs> TDataProviderDcWeb::GetDcWs() const
{
    bool fiddler = false;
    QString caFile;
    if (TQELVerReg* reg = QELVerRegOrNil()) {
        fiddler = reg->AXReadBoolean(QStringLiteral("kMarkt"), QStringLiteral("FiddlerDebug"), false, true);
        caFile = reg->AXReadString(QStringLiteral("kMarkt"), QStringLiteral("WebServiceCAFile"), QString(), false);
    }
    TTZI tzi;
    if (TExtCondCalc* ext = GetExtCondCalc()) tzi = ext->TimeZoneInfo();
    // The debug setting sends the requests through a proxy on the local machine; otherwise the
    // empty server name tells the client to use none.
    auto ws = std::make_unique<TDcWs>(FData.WSURL, tzi, fiddler ? 8888 : 0,
                                      fiddler ? QStringLiteral("127.0.0.1") : QString());
    if (!caFile.isEmpty()) ws->SetCAFile(caFile);
    return ws;
}

// Every operation that talks to the service starts here, apart from TestWSConnect, which must log
// in with the values it is given instead of the stored ones.
std::unique_ptr<TDcWs> TDataProviderDcWeb::LoggedInClient() const
{
    std::unique_ptr<TDcWs> ws = GetDcWs();
    ws->Connect(FData.WSUser, FData.WSPass.Clear());
    return ws;
}

bool TDataProviderDcWeb::SupportsPriceDepHourlyBids(bool) const { return true; }
bool TDataProviderDcWeb::SupportsRegulatingReserve(bool) const { return true; }

TDateTime TDataProviderDcWeb::DayAheadDeadLine(TDateTime lDate) const
{
    // The time part of lDate has no effect: any time on a day gives 10:59 of that same day.
    return DcUnitDay(lDate) + EncodeTime(10, 59, 0, 0);
}

// ---- prices and plans ------------------------------------------------------------------------------------

std::unique_ptr<TKmarktChangedProdPlanNotification> TDataProviderDcWeb::ComparePlans(const TTimeValue& OldPlan,
                                                                                      const TTimeValue& NewPlan,
                                                                                      TDateTime Now, double Threshold,
                                                                                      const QString& Name)
{
    std::unique_ptr<TKmarktChangedProdPlanNotification> n;
    // With no earlier plan there is nothing to compare, so a first read never produces a
    // notification. A null result means "no change worth telling".
    if (OldPlan.Count() == 0) return n;
    // The comparison ends with the old plan: later points of the new plan are an extension, not a
    // change.
    const TDateTime last = OldPlan.Times().back();
    auto check = [&](TDateTime t, double newValue) {
        const double oldValue = OldPlan.Value(t);
        const double diff = std::fabs(newValue - oldValue);
        // The 0.1 is a floor under the configured threshold, so a threshold of 0 still ignores
        // tiny differences. With a threshold of 5, a change from 40 to 44 is passed over and one
        // from 40 to 46 is recorded.
        if (diff > 0.1 && diff > Threshold) {
            if (!n) n = std::make_unique<TKmarktChangedProdPlanNotification>();
            n->AddChanges(t, Name, oldValue, newValue);
        }
    };
    // The value in force now is checked separately, because the loop below takes only points after
    // Now. Without this, a changed step that began at 10:00 would go unnoticed at 10:30.
    if (Now <= last) check(Now, NewPlan.Value(Now));
    const auto& times = NewPlan.Times();
    const auto& values = NewPlan.ValuesArray();
    for (size_t i = 0; i < times.size(); ++i)
        if (times[i] > Now && times[i] <= last) check(times[i], values[i]);
    return n;
}

// Walks the provider's items and fills each from the service according to which setting holds its
// UID; items that match none are left as they are. A failed login or plan read leaves as an
// exception, so Emsg stays empty.
bool TDataProviderDcWeb::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    Emsg.clear();
    std::unique_ptr<TDcWs> ws = LoggedInClient();
    // An hour is the fallback step when there is no project data to give the calculation period.
    int32_t stepMinutes = 60;
    if (TProjectIDCalc* pc = GetProjectIDCalc())
        if (TProjectID* pid = pc->GetData()) stepMinutes = pid->CalcPeriodLengthMinutes();
    std::vector<std::unique_ptr<TKmarktChangedProdPlanNotification>> changes;
    for (int32_t i = 0; i < ProviderItems().Count(); ++i) {
        TDataProviderItem& item = ProviderItems().GetItems(i);
        const uint32_t uid = item.UID();
        if (uid == FData.SpotPrognosisUID) {
            item.TS().Clear();
            ws->GetSpotPrice(lStartTime, lEndTime, FData.PriceArea, true, item.TS());
            // The client reads whole days, so a range starting at 18:00 also brings points from
            // earlier that day; these are cut off here.
            KeepPeriodOnly(item.TS(), lStartTime, lEndTime);
        } else if (FData.GasPriceUID != 0 && uid == FData.GasPriceUID) {
            // The UIDs of the gas items are 0 until EnsureProviders has made them, hence the test
            // for 0 before the comparison.
            item.TS().Clear();
            ws->GetGasPrice(lStartTime, lEndTime, false, item.TS());
            KeepPeriodOnly(item.TS(), lStartTime, lEndTime);
        } else if (FData.GasPriceCheapestUID != 0 && uid == FData.GasPriceCheapestUID) {
            item.TS().Clear();
            ws->GetGasPrice(lStartTime, lEndTime, true, item.TS());
            KeepPeriodOnly(item.TS(), lStartTime, lEndTime);
        } else if (TDcTradeUnitItem* unit = uid != 0 ? FTradedUnits.GetItemFromProdSched(uid) : nullptr) {
            // The old plan has to be copied before the series is cleared, since the read below
            // fills the same series and ComparePlans needs both.
            TTimeValue old;
            if (item.TS().Count() > 0)
                old.CopyTimeSeries(item.TS(), false, DcUnitDay(lStartTime), lEndTime, stepMinutes, false, nullptr, 0, 0);
            item.TS().Clear();
            ws->GetEffectPlan(lStartTime, lEndTime, FData.PlantId, unit->FData.UnitIdStr, FData.UseNewProdPlanAPI,
                              item.TS());
            KeepPeriodOnly(item.TS(), lStartTime, lEndTime);
            // Without notification types the threshold stays 0, which leaves the fixed minimum in
            // ComparePlans as the only filter.
            double threshold = 0;
            if (TKmarktNotificationTypes* types = CurrentKmarktNotificationTypes())
                threshold = types->GetPlanChangedConfValue();
            // The plans lie on the grid; the wall clock's now is brought there to compare.
            std::unique_ptr<TKmarktChangedProdPlanNotification> n = ComparePlans(
                old, item.TS(), ZoneLocalToGrid(CurrentOrSimulatedTime(), ws->LocalTZI()), threshold,
                item.Name());
            if (n) changes.push_back(std::move(n));
        }
    }
    // A changed plan is told only once the whole read went through (a failed one keeps the old plans).
    for (auto& n : changes)
        if (TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc())
            if (TKaloriMarktData* setup = calc->GetData()) setup->Notifications().Add(std::move(n));
    return true;
}

// ---- day-ahead ------------------------------------------------------------------------------------------

void TDataProviderDcWeb::PrepareDayAheadDelivery(TDateTime lStartTime, TDateTime lEndTime)
{
    // One empty slot per day in each of the three lists, and index k means the same day in all of
    // them. The slots carry no date: slot 0 is the day of lStartTime, so the deliveries that
    // follow must start on that same day.
    const size_t n = size_t(DayCount(lStartTime, lEndTime));
    FspotBids.assign(n, {});
    FHourLimBids.assign(n, {});
    FblockBidsDc.assign(n, {});
}

// Called once per unit between the Prepare and the Final call. It only collects bids; the login
// here serves to fetch the price steps, and nothing is sent.
bool TDataProviderDcWeb::DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                             const TDayAheadData& dayAheadData, bool priceDep, bool, QString& Emsg)
{
    Emsg.clear();
    TDcTradeUnitItem* unit = FTradedUnits.GetItemFromDayAhead(lUID);
    if (!unit) {
        Emsg = UnknownUnit();
        return false;
    }
    // The bids are kept per prepared day: a range beyond the preparation has nowhere to go.
    if (size_t(DayCount(lStartTime, lEndTime)) > FspotBids.size()) {
        Emsg = QStringLiteral("The day-ahead delivery covers more days than were prepared");
        return false;
    }
    std::unique_ptr<TDcWs> ws = LoggedInClient();
    TDcPriceSteps steps;
    if (priceDep) {
        ws->GetHourlimitationPriceSteps(FData.PriceArea, steps);
        // Stops here with the price area in the message, before FindPriceLimitationIndex would
        // raise a range error on the empty list.
        if (steps.empty())
            throw EDcWsError(QStringLiteral("The web service gave no price-limitation steps for the price area \"%1\"")
                                 .arg(FData.PriceArea));
    }
    const QString& unitId = unit->FData.UnitIdStr;
    const TTimeValue& amounts = dayAheadData.HourlyBids().Amount();
    const TTimeValue& prices = dayAheadData.HourlyBids().Price();
    size_t k = 0;
    for (TDateTime d = DcUnitDay(lStartTime); d < lEndTime; d += 1, ++k) {
        TDayAheadBlockBids blocks;
        // Ends a second before the next midnight, to keep that instant, which belongs to the
        // following day, out of this day's period.
        dayAheadData.BlockBids().CopyItemsInPeriod(d, d + 1 - DcSecond, blocks);
        TDcBids spot, hourLim, block;
        // 24 hours from local midnight, also on a day the clocks change.
        for (int h = 0; h < 24; ++h) {
            // Samples one second inside the hour, so that a rounding error in the day fraction
            // cannot land in the hour before. RoundToHour then removes the second: h = 7 samples
            // at 07:00:01 and gives a bid from 07:00 to 08:00.
            const TDateTime t = d + h * DcHour + DcSecond;
            const double amount = amounts.Value(t);
            TDcBid s;
            s.StartTime = RoundToHour(t);
            s.EndTime = RoundToHour(t + DcHour);
            s.UnitId = unitId;
            // A price-dependent delivery still adds its spot entries, with effect 0. The client
            // takes the plan's day from the first spot bid and refuses a plan without one, and
            // DeliverDayAheadDataFinal sees from the spot list whether a day was delivered.
            s.Effect = priceDep ? 0 : amount;
            spot.push_back(s);
            TDcBid l = s;
            if (priceDep) {
                l.Effect = amount;
                // The sign of the amount decides the rounding of the price. With steps 100 (index
                // 1) and 200 (index 2), a price of 150 gives index 2 for an amount of 10 and index
                // 1 for an amount of -10.
                l.PriceIndex = FindPriceLimitationIndex(prices.Value(t), steps, amount > 0);
            } else {
                // Effect 0 keeps the entry out of the plan that is sent, as the amount already
                // stands in the spot bid.
                l.Effect = 0;
                l.PriceIndex = 2;
            }
            hourLim.push_back(l);
        }
        for (int32_t i = 0; i < blocks.Count(); ++i) {
            const TDayAheadBlockBidItem& b = blocks.GetItems(i);
            TDcBid bb;
            bb.Effect = b.Amount();
            bb.Price = b.Price();
            bb.StartTime = b.StartTime();
            bb.EndTime = b.EndTime();
            bb.UnitId = unitId;
            block.push_back(bb);
        }
        // A unit without block bids gets one whole-day entry. Its effect keeps the default 0, so
        // the client leaves it out of the plan.
        if (block.empty()) {
            TDcBid placeholder;
            placeholder.StartTime = d;
            placeholder.EndTime = d + 1;
            placeholder.UnitId = unitId;
            block.push_back(placeholder);
        }
        // Appends instead of replacing, because several units deliver into the same day. The
        // UnitId in each bid lets the client split the day into one plan per unit again.
        FspotBids[k].insert(FspotBids[k].end(), spot.begin(), spot.end());
        FHourLimBids[k].insert(FHourLimBids[k].end(), hourLim.begin(), hourLim.end());
        FblockBidsDc[k].insert(FblockBidsDc[k].end(), block.begin(), block.end());
    }
    return true;
}

// Sends the collected days one after the other. When a day raises, the days before it have already
// been sent and those after it are not.
bool TDataProviderDcWeb::DeliverDayAheadDataFinal(QString& Emsg)
{
    Emsg.clear();
    // The destructor empties the lists on every way out, including an exception, so no bid is
    // carried into a later delivery. Afterwards there are no slots, and DeliverDayAheadData
    // refuses any days until the next Prepare call.
    struct TClearAtEnd {
        TDataProviderDcWeb* P;
        ~TClearAtEnd()
        {
            P->FspotBids.clear();
            P->FHourLimBids.clear();
            P->FblockBidsDc.clear();
        }
    } clearAtEnd{this};
    bool any = false;
    for (const TDcBids& day : FspotBids) any = any || !day.empty();
    if (!any) return true;  // no unit delivered: nothing to send, no login
    std::unique_ptr<TDcWs> ws = LoggedInClient();
    for (size_t k = 0; k < FspotBids.size(); ++k) {
        // A prepared day no unit delivered for has no document to send.
        if (FspotBids[k].empty()) continue;
        ws->SendDayAheadBidPlan(FspotBids[k], FHourLimBids[k], FblockBidsDc[k]);
    }
    return true;
}

// Rebuilds each day from three requests: spot and hour-limitation results go into the hourly
// series, block results into the block bids.
bool TDataProviderDcWeb::ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                            TDayAheadData& dayAheadData, bool, QString& Emsg)
{
    Emsg.clear();
    TDcTradeUnitItem* unit = FTradedUnits.GetItemFromDayAhead(lUID);
    if (!unit) {
        Emsg = UnknownUnit();
        return false;
    }
    std::unique_ptr<TDcWs> ws = LoggedInClient();
    TTimeValue& amount = dayAheadData.HourlyBids().Amount();
    TTimeValue& price = dayAheadData.HourlyBids().Price();
    for (TDateTime d = DcUnitDay(lStartTime); d < lEndTime; d += 1) {
        // The day starts from 0, so hours for which the service returns no result do not keep
        // amounts or prices from an earlier read.
        DcResetDay(amount, d);
        DcResetDay(price, d);
        // The blocks are appended further down, so reading a day twice would double them without
        // this deletion.
        dayAheadData.BlockBids().DeleteAllInPeriod(d, d + 1);
        TDcBidResults results;
        ws->GetBidResultSingleDay(d, FData.PlantId, unit->FData.UnitIdStr, QStringLiteral("SpotBid"), results);
        for (const TDcBidResult& r : results) {
            amount.InsertPeriodValue(r.StartTime, r.EndTime, r.Effect);
            price.InsertPeriodValue(r.StartTime, r.EndTime, r.Price);
        }
        results.clear();
        ws->GetBidResultSingleDay(d, FData.PlantId, unit->FData.UnitIdStr, QStringLiteral("HourLimitationBid"),
                                  results);
        for (const TDcBidResult& r : results) {
            amount.InsertPeriodValue(r.StartTime, r.EndTime, r.Effect);
            price.InsertPeriodValue(r.StartTime, r.EndTime, r.Price * ws->EuroToDKK());
        }
        results.clear();
        ws->GetBidResultSingleDay(d, FData.PlantId, unit->FData.UnitIdStr, QStringLiteral("BlockBid"), results);
        for (const TDcBidResult& r : results)
            dayAheadData.BlockBids().Add(r.Price, r.Effect, r.StartTime, r.EndTime, 0, false);
    }
    return true;
}

// ---- reserves ------------------------------------------------------------------------------------------

void TDataProviderDcWeb::PrepareReserveDelivery(TDateTime lStartTime, TDateTime lEndTime)
{
    FReserveMarket.clear();
    FReserveBids.clear();
    FBidDays.clear();
    for (TDateTime d = DcUnitDay(lStartTime); d < lEndTime; d += 1) {
        // FBidDays and FReserveBids grow together and share their index. The date is kept here
        // because SendReserveBids needs the day as an argument, and a day without bids could not
        // supply it.
        FBidDays.push_back(d);
        FReserveBids.emplace_back();
    }
}

bool TDataProviderDcWeb::DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    Emsg.clear();
    // The UID tells the market: a match on RegUID means manual reserve, otherwise one on
    // PrimaryUID means primary reserve.
    TDcTradeUnitItem* unit = FTradedUnits.GetItemFromReg(lUID);
    bool primary = false;
    if (!unit) {
        unit = FTradedUnits.GetItemFromPrimary(lUID);
        primary = unit != nullptr;
    }
    if (!unit) {
        Emsg = UnknownUnit();
        return false;
    }
    // The order in the list is fixed: entry 0 is up regulation, entry 1 down regulation.
    if (PriceAmountData.size() < 2 || !PriceAmountData[0] || !PriceAmountData[1]) {
        Emsg = QStringLiteral("The reserve delivery needs the up and the down regulation");
        return false;
    }
    if (size_t(DayCount(lStartTime, lEndTime)) > FReserveBids.size()) {
        Emsg = QStringLiteral("The reserve delivery covers more days than were prepared");
        return false;
    }
    FReserveMarket = primary ? PrimaryReserveBid : ManualReserveBid;
    const TPriceAmountData& up = *PriceAmountData[0];
    const TPriceAmountData& down = *PriceAmountData[1];
    // Manual reserve by the hour; primary reserve in six blocks of four hours.
    const int blocks = primary ? 6 : 24;
    // Blocks times hours must make 24. Block h = 2 covers 08:00 to 12:00 for primary reserve, but
    // 02:00 to 03:00 for manual reserve.
    const int hours = primary ? 4 : 1;
    size_t k = 0;
    for (TDateTime d = DcUnitDay(lStartTime); d < lEndTime; d += 1, ++k) {
        for (int h = 0; h < blocks; ++h) {
            const TDateTime t = d + h * hours * DcHour + DcSecond;
            for (const auto& [side, direction] : {std::pair{&up, 1}, std::pair{&down, 0}}) {
                // The amount and price found one second into the block stand for the whole block,
                // even when it is four hours long.
                const double amount = side->Amount().Value(t);
                // A zero amount makes no bid, so a block can yield none, one, or both an up and a
                // down bid.
                if (SameValue(amount, 0)) continue;
                TDcBid b;
                b.UnitId = unit->FData.UnitIdStr;
                b.Effect = amount;
                b.StartTime = RoundToHour(t);
                b.EndTime = RoundToHour(t + hours * DcHour);
                b.Price = side->Price().Value(t);
                b.Direction = direction;
                FReserveBids[k].push_back(b);
            }
        }
    }
    return true;
}

bool TDataProviderDcWeb::DeliverReserveFinal(QString& Emsg)
{
    Emsg.clear();
    // As with the day-ahead bids, the lists are emptied even when sending raises, and a new
    // Prepare call is needed before more can be delivered.
    struct TClearAtEnd {
        TDataProviderDcWeb* P;
        ~TClearAtEnd()
        {
            P->FReserveBids.clear();
            P->FBidDays.clear();
        }
    } clearAtEnd{this};
    bool any = false;
    for (const TDcBids& day : FReserveBids) any = any || !day.empty();
    // Nothing collected on any day means no login and no request, and still counts as success.
    if (!any) return true;
    std::unique_ptr<TDcWs> ws = LoggedInClient();
    // As soon as one day has bids, every prepared day is passed on, also those whose list is
    // empty.
    for (size_t k = 0; k < FReserveBids.size() && k < FBidDays.size(); ++k)
        ws->SendReserveBids(FBidDays[k], FReserveBids[k], FReserveMarket, FData.PlantId);
    return true;
}

// Overwrites the amounts and prices of each day with the service's results. The UID selects both
// the unit and the market to ask for.
bool TDataProviderDcWeb::UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    Emsg.clear();
    QString market;
    // The lookups run in order and the first match wins; each later one is tried only while no
    // unit has been found, so the market always belongs to the unit returned.
    TDcTradeUnitItem* unit = FTradedUnits.GetItemFromReg(lUID);
    if (unit) market = QStringLiteral("RegulationBid");
    if (!unit && (unit = FTradedUnits.GetItemFromPrimary(lUID))) market = QStringLiteral("PrimaryReserve");
    if (!unit && (unit = FTradedUnits.GetItemFromRegReserve(lUID))) market = QStringLiteral("ManualReserveAuction");
    if (!unit) {
        Emsg = UnknownUnit();
        return false;
    }
    if (PriceAmountData.size() < 2 || !PriceAmountData[0] || !PriceAmountData[1]) {
        Emsg = QStringLiteral("The reserve results need the up and the down regulation");
        return false;
    }
    std::unique_ptr<TDcWs> ws = LoggedInClient();
    for (TDateTime d = DcUnitDay(lStartTime); d < lEndTime; d += 1) {
        for (TPriceAmountData* pa : PriceAmountData) {
            // Only the first two entries are known to be set; further ones may be null and are
            // skipped.
            if (!pa) continue;
            DcResetDay(pa->Amount(), d);
            DcResetDay(pa->Price(), d);
        }
        TDcBidResults results;
        ws->GetBidResultSingleDay(d, FData.PlantId, unit->FData.UnitIdStr, market, results);
        for (const TDcBidResult& r : results) {
            // The auction's bids count only once won.
            if (market == QLatin1String("ManualReserveAuction") && r.Status != TDcBidStatus::Won) continue;
            // Results carry their direction in the sign: an effect of 5 goes to the up side, one
            // of -5 to the down side, where it is stored with its minus.
            TPriceAmountData& side = *PriceAmountData[r.Effect > 0 ? 0 : 1];
            side.Amount().InsertPeriodValue(r.StartTime, r.EndTime, r.Effect);
            side.Price().InsertPeriodValue(r.StartTime, r.EndTime, r.Price);
        }
    }
    return true;
}

// ---- set-up -------------------------------------------------------------------------------------------

QString TDataProviderDcWeb::TestWSConnect(const QString& lWSUrl, const QString& lWSUser, const QString& lWSPass)
{
    // GetDcWs reads the address from the settings, so it has to be stored first, and it stays
    // there after the test. The user and password are used for this login only.
    FData.WSURL = lWSUrl;
    try {
        std::unique_ptr<TDcWs> ws = GetDcWs();
        ws->Connect(lWSUser, lWSPass);
        // An empty login reply raises nothing, but without a token no request is the user's.
        if (!ws->HasToken()) return QStringLiteral("Login error: the service sent no token");
        TTimeValue tv;
        // A real read proves more than the login alone. It uses the single-day form because the
        // range form ends quietly at a day that fails, which would look like success here. The
        // values read are thrown away.
        ws->GetSpotPriceSingleDay(FData.PriceArea, Now(), true, tv);
        return QString();
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// Can be called repeatedly: a UID of 0 marks an item not made yet, so existing gas price items are
// kept and not added twice.
void TDataProviderDcWeb::EnsureProviders()
{
    if (FData.GasPriceUID == 0) FData.GasPriceUID = ProviderItems().Add(QStringLiteral("Gas price"), 0).UID();
    if (FData.GasPriceCheapestUID == 0)
        FData.GasPriceCheapestUID = ProviderItems().Add(QStringLiteral("Gas cheapest price"), 0).UID();
    for (int32_t i = 0; i < FTradedUnits.Count(); ++i) EnsureTradedUnitItems(*this, FTradedUnits.Items(i).FData);
}

void TDataProviderDcWeb::UpdateProviderNames(TDcTradeUnitItem& lUnit)
{
    NameTradedUnitItems(*this, lUnit.FData);
}

void RegisterDcWebProvider()
{
    // Both classes are registered, since a provider's TradedUnits property holds objects of the
    // unit class.
    RegisterClass(TDataProviderDcWeb::StaticClassInfo());
    RegisterClass(TDcTradeUnitItem::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderDcWebForm"), &TDataProviderDcWeb::StaticClassInfo(),
                       QStringLiteral("DC web service"), true);
}

}  // namespace kx
