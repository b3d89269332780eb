/*
 * Carries forecasts, production plans and bids between the provider's series and a plan service
 * that keeps one plan list per plant and day. An operation that reaches the service makes its own
 * client through GetVolueWs and logs in on it, so no login outlives the call. A delivery fetches
 * the day's list, takes out the bids it is about to replace, adds the new ones and sends the list
 * back; the reads fetch the same list and fill the caller's series from it. The UIDs stored in a
 * traded unit decide which plant a call concerns. ReadProviderData and ReadDayAheadData turn
 * exceptions into Emsg, while the deliveries and the reserve read-back let them through.
 */
#include "providers/web/DataProviderVolue.h"

#include "foundation/axsDialogs.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/DateUtils.h"
#include "providers/web/DataProviderNEAS.h"
#include "providers/web/NeasWsHttp.h"
#include "providers/web/TradedUnitItems.h"
#include "providers/web/VolueWs.h"
#include "trading/providers/DataProviderFileLineReader.h"

#include <exception>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TVolueTradeUnitItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TDataProviderVolue, TDataProviderBaseData)

void TVolueTradeUnitItem::DeclareProperties(TPropertyDecl<TVolueTradeUnitItem>& p)
{
    using T = TVolueTradeUnitItem;
    p.Prop("Name", &T::Name);
    p.Prop("DayAheadUID", &T::DayAheadUID);
    p.Prop("ProdSchedUID", &T::ProdSchedUID);
    p.Prop("RegUID", &T::RegUID);
    p.Prop("PrimaryUID", &T::PrimaryUID);
    p.Prop("PlantIdStr", &T::PlantIdStr);
    p.Prop("ConsumptionUnit", &T::ConsumptionUnit);
}

// Fills another unit item; a destination of any other type is left to the base class. The UIDs are
// copied as they stand, so the copy names the same provider items as its source and no new items
// are made here.
void TVolueTradeUnitItem::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TVolueTradeUnitItem*>(&Dest)) {
        d->Name = Name;
        d->DayAheadUID = DayAheadUID;
        d->ProdSchedUID = ProdSchedUID;
        d->RegUID = RegUID;
        d->PrimaryUID = PrimaryUID;
        d->PlantIdStr = PlantIdStr;
        d->ConsumptionUnit = ConsumptionUnit;
        return;
    }
    TPersistent::AssignTo(Dest);
}

namespace {

// Never gives an empty text. The reads report success as Emsg.isEmpty(), so an exception without a
// message would otherwise pass for a successful read.
QString VolueMessageOf(const std::exception& e)
{
    const QString m = QString::fromUtf8(e.what());
    return m.isEmpty() ? QStringLiteral("Unknown error") : m;
}

// The day's list starts empty for the unit's plant and the day, so a reply that is no
// list can never send or show the plans of another day.
void StartDay(TVoluePlan& Plan, const QString& PlantId, TDateTime Day)
{
    Plan.SetPlan({});
    Plan.SetPlantId(PlantId);
    Plan.SetDay(Day);
}

// Leaves the day with a single zero at its midnight. The deletion stops one second before the next
// midnight, so for Day = 45000 a point at 45001, which belongs to the following day, stays.
void ResetDay(TTimeValue& TV, TDateTime Day)
{
    TV.DeletePeriod(Day, Day + 1 - OneSecond, nullptr);
    TV.InsertTimeValue(Day, 0);
}

}  // namespace

// The four lookups differ only in the UID they compare. Each gives the first unit that matches, or
// null, which the callers test before they use it.
TVolueTradeUnitItem* TVolueTradeUnitItems::GetItemFromDayAhead(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TVolueTradeUnitItem& u) { return u.DayAheadUID == lUID; });
}

TVolueTradeUnitItem* TVolueTradeUnitItems::GetItemFromProdSched(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TVolueTradeUnitItem& u) { return u.ProdSchedUID == lUID; });
}

TVolueTradeUnitItem* TVolueTradeUnitItems::GetItemFromReg(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TVolueTradeUnitItem& u) { return u.RegUID == lUID; });
}

TVolueTradeUnitItem* TVolueTradeUnitItems::GetItemFromPrimary(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TVolueTradeUnitItem& u) { return u.PrimaryUID == lUID; });
}

void TDataProviderVolue::DeclareProperties(TPropertyDecl<TDataProviderVolue>& p)
{
    using T = TDataProviderVolue;
    p.Prop("WSURL", &T::FWSURL);
    p.Prop("WSUser", &T::FWSUser);
    // The password is streamed through PassSealed and SetPassSealed, so the stored form holds the
    // sealed text and not the one that Clear() gives to the login.
    p.Prop("WSPass", &T::PassSealed, &T::SetPassSealed);
    p.Prop("PriceArea", &T::FPriceArea);
    p.Prop("SpotPrognosisUID", &T::FSpotPrognosisUID);
    p.Prop("TradedUnits", &T::FTradedUnits);
}

// The forecast item is made together with the provider and its UID is remembered, because
// ReadProviderData recognises the item by that number and not by its name.
TDataProviderVolue::TDataProviderVolue()
{
    SetRegulatingDeadlineMinutes(57);
    FSpotPrognosisUID = ProviderItems().Add(QStringLiteral("Spot price prognosis"), 0).UID();
}

TDataProviderVolue::~TDataProviderVolue() = default;

void TDataProviderVolue::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderVolue*>(&Dest)) {
        d->FWSURL = FWSURL;
        d->FWSUser = FWSUser;
        d->FWSPass = FWSPass;
        d->FPriceArea = FPriceArea;
        d->FSpotPrognosisUID = FSpotPrognosisUID;
        d->FTradedUnits.Assign(FTradedUnits);
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

// The argument is ignored: the answer is the same for consumption and production units.
bool TDataProviderVolue::SupportsPriceDepHourlyBids(bool) const
{
    return true;
}

// The time of day in lDate is dropped first: 10.5 / 24 is 0.4375 of a day, so any time on a date
// gives 10:30 of that date.
TDateTime TDataProviderVolue::DayAheadDeadLine(TDateTime lDate) const
{
    return DateOf(lDate) + 10.5 / 24.0;
}

// WebServiceProxy fills port and server through its reference parameters, so it has to run before
// the client is made. The caller owns the client and still has to call Connect on it.
std::unique_ptr<TVolueWs> TDataProviderVolue::GetVolueWs() const
{
    int port = 0;
    QString server;
    WebServiceProxy(port, server);
    return std::make_unique<TVolueWs>(FWSURL, ProviderProjectTimeZone(), port, server);
}

// Reads all items over one login. An exception ends the loop: items already read keep their new
// series, the current one may be empty or partly filled, and those after it still hold what they
// had before the call.
bool TDataProviderVolue::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    Emsg.clear();
    try {
        std::unique_ptr<TVolueWs> ws = GetVolueWs();
        ws->Connect(FWSUser, FWSPass.Clear());
        for (int32_t i = 0; i < ProviderItems().Count(); ++i) {
            TDataProviderItem& item = ProviderItems().GetItems(i);
            // Cleared before the item is matched, so an item that is neither the forecast nor some
            // unit's production plan ends up empty instead of keeping old values.
            item.TS().Clear();
            if (item.UID() == FSpotPrognosisUID)
                ws->GetSpotPrice(lStartTime, lEndTime, FPriceArea, true, item.TS());
            else if (TVolueTradeUnitItem* unit = FTradedUnits.GetItemFromProdSched(item.UID()))
                ws->GetEffectPlan(lStartTime, lEndTime, unit->PlantIdStr, item.TS());
        }
    } catch (const std::exception& e) {
        Emsg = VolueMessageOf(e);
    }
    return Emsg.isEmpty();
}

// Sends one plan list per day. The loop starts at the midnight of lStartTime and leaves out
// lEndTime: 45000.25 to 45002 sends the days 45000 and 45001. Each day goes out before the next is
// fetched, so an exception on the second day leaves the first one delivered.
bool TDataProviderVolue::DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                             const TDayAheadData& dayAheadData, bool, bool, QString& Emsg)
{
    Emsg.clear();
    TVolueTradeUnitItem* unit = FTradedUnits.GetItemFromDayAhead(lUID);
    if (!unit) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    std::unique_ptr<TVolueWs> ws = GetVolueWs();
    ws->Connect(FWSUser, FWSPass.Clear());
    TVoluePlan plan(ProviderProjectTimeZone());
    for (TDateTime d = DateOf(lStartTime); d < lEndTime; d += 1) {
        // The last second of the day, so that a value standing at the next midnight is not taken
        // into this day as well.
        const TDateTime dayEnd = d + 1 - OneSecond;
        TDayAheadBlockBids blocks;
        dayAheadData.BlockBids().CopyItemsInPeriod(d, dayEnd, blocks);
        TTimeValue amounts;
        dayAheadData.HourlyBids().Amount().Values(amounts, d, dayEnd);
        StartDay(plan, unit->PlantIdStr, d);
        // The fetch has to come before the removal and the additions: the list that is sent back
        // is the fetched one with its block bids exchanged, which keeps the entries of other types
        // in it.
        ws->FetchPlan(d, unit->PlantIdStr, plan);
        ws->RemoveAllFromBidType(QStringLiteral("BidPlanDTO"), plan);
        TVolueBlockBids bids;
        for (int32_t i = 0; i < blocks.Count(); ++i) {
            const TDayAheadBlockBidItem& b = blocks.GetItems(i);
            bids.push_back({b.StartTime(), b.EndTime(), b.Price(), b.Amount()});
        }
        plan.AddBlockBids(bids);
        plan.AddProdPlan(amounts);
        ws->SendBids(plan);
    }
    return true;
}

// Replaces the caller's bids day by day. Each day is set to zero and its block bids are deleted
// before the fetch, so nothing old remains on a day whose plan turns out to be empty.
bool TDataProviderVolue::ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                            TDayAheadData& dayAheadData, bool, QString& Emsg)
{
    Emsg.clear();
    TVolueTradeUnitItem* unit = FTradedUnits.GetItemFromDayAhead(lUID);
    if (!unit) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    try {
        std::unique_ptr<TVolueWs> ws = GetVolueWs();
        ws->Connect(FWSUser, FWSPass.Clear());
        TVoluePlan plan(ProviderProjectTimeZone());
        for (TDateTime d = DateOf(lStartTime); d < lEndTime; d += 1) {
            ResetDay(dayAheadData.HourlyBids().Amount(), d);
            ResetDay(dayAheadData.HourlyBids().Price(), d);
            dayAheadData.BlockBids().DeleteAllInPeriod(d, d + 1 - OneSecond);
            StartDay(plan, unit->PlantIdStr, d);
            try {
                ws->FetchPlan(d, unit->PlantIdStr, plan);
            } catch (const QELHttpException&) {
                // Leaves the day loop, not just the handler, and Emsg stays empty, so the call
                // succeeds. The day that was not there has already been reset to zero; the days
                // after it are not touched.
                if (ws->DayNotThere()) break;  // the days not yet planned
                throw;
            }
            // Both FillBids calls collect into this one list. The first also fills the hourly
            // amounts; the second passes null for every series because only its blocks are wanted.
            TVolueBlockBids blocks;
            plan.FillBids(d, QStringLiteral("ProductionPlanDTO"), &dayAheadData.HourlyBids().Amount(), nullptr, nullptr,
                          nullptr, blocks);
            plan.FillBids(d, QStringLiteral("BidPlanDTO"), nullptr, nullptr, nullptr, nullptr, blocks);
            for (const TVolueBlockBidData& b : blocks)
                dayAheadData.BlockBids().Add(b.Price, b.Amount, b.StartTime, b.EndTime, 0, false);
        }
    } catch (const std::exception& e) {
        Emsg = VolueMessageOf(e);
    }
    return Emsg.isEmpty();
}

bool TDataProviderVolue::DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    Emsg.clear();
    TVolueTradeUnitItem* unit = FTradedUnits.GetItemFromReg(lUID);
    // The regulation UID is tried first, so a number that stands in both fields is treated as
    // manual reserve. Only a unit found through its primary UID gets the refusal below.
    const bool manual = unit != nullptr;
    if (!unit) unit = FTradedUnits.GetItemFromPrimary(lUID);
    if (!unit) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    if (!manual) {
        // Primary-reserve plans cannot be sent to the service: the sending fails and nothing goes out.
        Emsg = QStringLiteral("Not implemented");
        return false;
    }
    // Record 0 is upward and record 1 downward, here and in UpdateReserveMarketData. A list
    // without both raises instead of filling Emsg, and does so before any client is made.
    if (PriceAmountData.size() < 2 || !PriceAmountData[0] || !PriceAmountData[1])
        throw Exception(QStringLiteral("The reserve bids need an upward and a downward record"));
    std::unique_ptr<TVolueWs> ws = GetVolueWs();
    ws->Connect(FWSUser, FWSPass.Clear());
    TVoluePlan plan(ProviderProjectTimeZone());
    for (TDateTime d = DateOf(lStartTime); d < lEndTime; d += 1) {
        const TDateTime dayEnd = d + 1 - OneSecond;
        // Declared inside the loop so that each day starts with empty series and no amount or
        // price of the day before can reach this day's bids.
        TTimeValue upA, upP, downA, downP;
        PriceAmountData[0]->Amount().Values(upA, d, dayEnd);
        PriceAmountData[0]->Price().Values(upP, d, dayEnd);
        PriceAmountData[1]->Amount().Values(downA, d, dayEnd);
        PriceAmountData[1]->Price().Values(downP, d, dayEnd);
        StartDay(plan, unit->PlantIdStr, d);
        ws->FetchPlan(d, unit->PlantIdStr, plan);
        ws->RemoveAllFromBidType(QStringLiteral("ManualPlanDTO"), plan);
        plan.AddManualBids(upA, upP, true);
        plan.AddManualBids(downA, downP, false);
        ws->SendBids(plan);
    }
    return true;
}

// Unlike the delivery, this also serves primary units, whose entries stand under another plan
// type. Each day's series are set to zero before the fetch, so when a fetch raises, that day
// already reads zero while later days keep their old values.
bool TDataProviderVolue::UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    Emsg.clear();
    TVolueTradeUnitItem* unit = FTradedUnits.GetItemFromReg(lUID);
    QString planType = QStringLiteral("ManualPlanDTO");
    if (!unit) {
        unit = FTradedUnits.GetItemFromPrimary(lUID);
        planType = QStringLiteral("FrequencyPlanDTO");
    }
    if (!unit) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    if (PriceAmountData.size() < 2 || !PriceAmountData[0] || !PriceAmountData[1])
        throw Exception(QStringLiteral("The reserve bids need an upward and a downward record"));
    std::unique_ptr<TVolueWs> ws = GetVolueWs();
    ws->Connect(FWSUser, FWSPass.Clear());
    TVoluePlan plan(ProviderProjectTimeZone());
    TPriceAmountData& up = *PriceAmountData[0];
    TPriceAmountData& down = *PriceAmountData[1];
    for (TDateTime d = DateOf(lStartTime); d < lEndTime; d += 1) {
        for (TPriceAmountData* e : PriceAmountData) {
            ResetDay(e->Amount(), d);
            ResetDay(e->Price(), d);
        }
        StartDay(plan, unit->PlantIdStr, d);
        ws->FetchPlan(d, unit->PlantIdStr, plan);
        TVolueBlockBids blocks;
        plan.FillBids(d, planType, &up.Amount(), &up.Price(), &down.Amount(), &down.Price(), blocks);
    }
    return true;
}

// Logs in with the user and password passed in, not the stored ones, so an entry can be tried
// before it is saved. The client is a new one and the stored settings do not change.
QString TDataProviderVolue::TestWSConnect(const QString&, const QString& lWSUser, const QString& lWSPass) const
{
    try {
        std::unique_ptr<TVolueWs> ws = GetVolueWs();
        ws->Connect(lWSUser, lWSPass);
    } catch (const std::exception& e) {
        return VolueMessageOf(e);
    }
    return QString();
}

void TDataProviderVolue::EnsureProviders()
{
    for (int32_t i = 0; i < FTradedUnits.Count(); ++i) EnsureTradedUnitItems(*this, FTradedUnits.GetItems(i));
}

void TDataProviderVolue::UpdateProviderNames(TVolueTradeUnitItem& lUnit)
{
    NameTradedUnitItems(*this, lUnit);
}

void RegisterVolueProvider()
{
    // The unit class is registered as well as the provider, since the units are streamed inside
    // the provider's TradedUnits property.
    RegisterClass(TVolueTradeUnitItem::StaticClassInfo());
    RegisterClass(TDataProviderVolue::StaticClassInfo());
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderVolueForm"), &TDataProviderVolue::StaticClassInfo(),
                       QStringLiteral("Volue plan service"), true);
}

}  // namespace kx
