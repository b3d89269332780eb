/*
 * Reads prognoses and effect plans from a trading party's web service into the provider's items
 * and reports plans that moved. Items are recognised by UID: four are created in the constructor
 * and remembered in FData, and the units' plans are found through the traded units.
 * ReadProviderData fetches into temporary series, applies them at the end and passes unit plans
 * with their former values to CheckPlanChange. Day-ahead and reserve reads ask no service but put
 * zeros into the requested days, and both deliveries refuse. The service calls run inside
 * RunPartyCallGuarded, which reports a failure through the message text.
 */
#include "providers/web/DataProviderEnergiDk.h"

#include <QtCore/QDateTime>
#include <cmath>
#include <exception>

#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "formula/KVCUtils.h"
#include "foundation/QELVerRegDm.h"
#include "platform/stream/TypInfo.h"
#include "timeseries/ZoneTimes.h"
#include "providers/web/EnergiDkWs.h"
#include "providers/web/PartyCallGuard.h"
#include "providers/web/TradedUnitItems.h"
#include "timeseries/ExtCondCalc.h"
#include "trading/KaloriMarktData.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/KmarktNotifications.h"
#include "trading/providers/DataProviderFileLineReader.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TEnergiDkTradeUnitItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TDataProviderEnergiDkWeb, TDataProviderBaseData)

#define KX_EDK_UNIT_FIELD(Name)                                             \
    p.Prop(                                                                 \
        #Name, [](const TEnergiDkTradeUnitItem& o) { return o.Data.Name; }, \
        [](TEnergiDkTradeUnitItem& o, decltype(TEnergiDkTradeUnitData::Name) v) { o.Data.Name = std::move(v); })

void TEnergiDkTradeUnitItem::DeclareProperties(TPropertyDecl<TEnergiDkTradeUnitItem>& p)
{
    // The macro makes the field's name the property's name, so renaming a field in
    // TEnergiDkTradeUnitData also changes what the stream contains.
    KX_EDK_UNIT_FIELD(Name);
    KX_EDK_UNIT_FIELD(DayAheadUID);
    KX_EDK_UNIT_FIELD(ProdSchedUID);
    KX_EDK_UNIT_FIELD(RegUID);
    KX_EDK_UNIT_FIELD(PrimaryUID);
    KX_EDK_UNIT_FIELD(UnitIdStr);
    KX_EDK_UNIT_FIELD(ConsumptionUnit);
}
#undef KX_EDK_UNIT_FIELD

void TEnergiDkTradeUnitItem::AssignTo(TPersistent& Dest) const
{
    // Data is copied as a whole, so a field added to the record is covered without a change here.
    // A target of another class is left to the base.
    if (auto* d = dynamic_cast<TEnergiDkTradeUnitItem*>(&Dest)) {
        d->Data = Data;
        return;
    }
    TPersistent::AssignTo(Dest);
}

namespace {

// The day's points of a series replaced by one 0 at its midnight.
void EdkClearDay(TTimeValue& TV, TDateTime Day)
{
    // The deletion reaches 23:59:59, so a point on the next midnight stays. The 0 goes in
    // afterwards, since the deletion would take it away again.
    TV.DeletePeriod(Day, IncSecond(Day + 1, -1), nullptr);
    TV.InsertTimeValue(Day, 0);
}

}  // namespace

// The four lookups differ in the UID field they compare. Callers take a null result as an unknown
// unit or as an item that is no unit's plan.
TEnergiDkTradeUnitItem* TEnergiDkTradeUnitItems::GetItemFromDayAhead(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TEnergiDkTradeUnitItem& u) { return u.Data.DayAheadUID == lUID; });
}
TEnergiDkTradeUnitItem* TEnergiDkTradeUnitItems::GetItemFromProdSched(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TEnergiDkTradeUnitItem& u) { return u.Data.ProdSchedUID == lUID; });
}
TEnergiDkTradeUnitItem* TEnergiDkTradeUnitItems::GetItemFromReg(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TEnergiDkTradeUnitItem& u) { return u.Data.RegUID == lUID; });
}
TEnergiDkTradeUnitItem* TEnergiDkTradeUnitItems::GetItemFromPrimary(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TEnergiDkTradeUnitItem& u) { return u.Data.PrimaryUID == lUID; });
}

void TDataProviderEnergiDkWeb::DeclareProperties(TPropertyDecl<TDataProviderEnergiDkWeb>& p)
{
    using T = TDataProviderEnergiDkWeb;
    p.Prop(
        "WSURL", [](const T& o) { return o.FData.WSURL; }, [](T& o, const QString& v) { o.FData.WSURL = v; });
    p.Prop(
        "WSUser", [](const T& o) { return o.FData.WSUser; }, [](T& o, const QString& v) { o.FData.WSUser = v; });
    // The password is streamed in its sealed form; the clear text is asked for when
    // ReadProviderData connects.
    p.Prop("WSPass", &T::WSPassSealed, &T::SetWSPassSealed);
    // The four UIDs are streamed because they are the link between an item and its meaning:
    // ReadProviderData compares them with item.UID() to choose the service call.
    p.Prop(
        "SpotPrognosisUID", [](const T& o) { return o.FData.SpotPrognosisUID; },
        [](T& o, uint32_t v) { o.FData.SpotPrognosisUID = v; });
    p.Prop(
        "HeatPrognosisUID", [](const T& o) { return o.FData.HeatPrognosisUID; },
        [](T& o, uint32_t v) { o.FData.HeatPrognosisUID = v; });
    p.Prop(
        "EffectPlanProdUID", [](const T& o) { return o.FData.EffectPlanProdUID; },
        [](T& o, uint32_t v) { o.FData.EffectPlanProdUID = v; });
    p.Prop(
        "EffectPlanConsUID", [](const T& o) { return o.FData.EffectPlanConsUID; },
        [](T& o, uint32_t v) { o.FData.EffectPlanConsUID = v; });
    p.Prop("TradedUnits", &T::FTradedUnits);
}

TDataProviderEnergiDkWeb::TDataProviderEnergiDkWeb()
{
    FRegulatingDeadlineMinutes = 57;
    // What Add returns is remembered by UID and not by position, so the items can be told apart
    // whatever their order. Loading a stream replaces these values through the properties.
    FData.SpotPrognosisUID = ProviderItems().Add(QStringLiteral("Spot price prognosis"), 0).UID();
    FData.HeatPrognosisUID = ProviderItems().Add(QStringLiteral("Heat prognosis"), 0).UID();
    FData.EffectPlanProdUID = ProviderItems().Add(QStringLiteral("Total effect plan production"), 0).UID();
    FData.EffectPlanConsUID = ProviderItems().Add(QStringLiteral("Total effect plan consumption"), 0).UID();
}

TDataProviderEnergiDkWeb::~TDataProviderEnergiDkWeb() = default;

void TDataProviderEnergiDkWeb::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderEnergiDkWeb*>(&Dest)) {
        d->FData = FData;
        // The traded units are kept outside FData, so copying the record alone would miss them.
        d->FTradedUnits.Assign(FTradedUnits);
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

std::unique_ptr<TEnergiDkWs> TDataProviderEnergiDkWeb::GetEnergiDkWs()
{
    // Without a register object the flag is false and the client connects without the debugging
    // proxy.
    TQELVerReg* reg = QELVerRegOrNil();
    const bool fiddler =
        reg && reg->AXReadBoolean(QStringLiteral("kMarkt"), QStringLiteral("FiddlerDebug"), false, true);
    // Stays default-constructed when there is no calculation to ask for the project's zone.
    TTZI tzi;
    if (TExtCondCalc* ext = GetExtCondCalc()) tzi = ext->TimeZoneInfo();
    return fiddler ? std::make_unique<TEnergiDkWs>(FData.WSURL, tzi, 8888, QStringLiteral("127.0.0.1"))
                   : std::make_unique<TEnergiDkWs>(FData.WSURL, tzi);
}

bool TDataProviderEnergiDkWeb::SupportsPriceDepHourlyBids(bool) const
{
    // The answer is the same for production and consumption units, so the parameter is unnamed.
    return false;
}

bool TDataProviderEnergiDkWeb::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    Emsg.clear();
    return RunPartyCallGuarded(Emsg, [&] {
        std::unique_ptr<TEnergiDkWs> ws = GetEnergiDkWs();
        ws->Connect(FData.WSUser, FData.WSPass.Clear());
        // Every item is read into a fresh series first; the items take them only when the whole read went
        // through, so a failing service leaves every item as it was.
        struct Fresh {
            // Item points into ProviderItems(), so that collection must not change until the last
            // loop has used the pointer. PlanOfUnit marks the series that are checked for changes
            // afterwards.
            TDataProviderItem* Item;
            TTimeValue Series;
            bool PlanOfUnit;
        };
        std::vector<Fresh> fresh;
        // An item adds one entry at most, so the vector does not grow during the loop and the
        // references to a Series stay valid while they are being filled.
        fresh.reserve(size_t(ProviderItems().Count()));
        for (int32_t i = 0; i < ProviderItems().Count(); ++i) {
            TDataProviderItem& item = ProviderItems().GetItems(i);
            const uint32_t uid = item.UID();
            // GetEffectPlanLocal fills production and consumption in one call; the half the
            // current item does not want lands here and is dropped.
            TTimeValue other;
            if (uid == FData.SpotPrognosisUID) {
                ws->GetSpotPrice(lStartTime, lEndTime, true, fresh.emplace_back(&item, TTimeValue(), false).Series);
            } else if (uid == FData.HeatPrognosisUID) {
                ws->GetHeatPrognosis(lStartTime, lEndTime, fresh.emplace_back(&item, TTimeValue(), false).Series);
            } else if (uid == FData.EffectPlanProdUID) {
                ws->GetEffectPlanLocal(lStartTime, lEndTime, fresh.emplace_back(&item, TTimeValue(), false).Series,
                                       other);
            } else if (uid == FData.EffectPlanConsUID) {
                ws->GetEffectPlanLocal(lStartTime, lEndTime, other,
                                       fresh.emplace_back(&item, TTimeValue(), false).Series);
            } else if (TEnergiDkTradeUnitItem* unit = FTradedUnits.GetItemFromProdSched(uid)) {
                TTimeValue plan;
                ws->GetEffectPlan2(lStartTime, lEndTime, plan, unit->Data.UnitIdStr, !unit->Data.ConsumptionUnit);
                TTimeValue& series = fresh.emplace_back(&item, TTimeValue(), true).Series;
                const auto& t = plan.Times();
                const auto& v = plan.ValuesArray();
                // A consumption unit's plan is kept with the opposite sign: a fetched 12.5 is
                // stored as -12.5, while for a production unit it stays 12.5.
                const double sign = unit->Data.ConsumptionUnit ? -1 : 1;
                for (size_t k = 0; k < t.size(); ++k) series.InsertTimeValue(t[k], sign * v[k]);
            }
        }
        // The step on which the old plan is copied for the comparison: 60 minutes unless a project
        // gives its own calculation period.
        int32_t step = 60;
        if (TProjectIDCalc* pc = GetProjectIDCalc())
            if (TProjectID* pid = pc->GetData()) step = pid->CalcPeriodLengthMinutes();
        // The period's points only: the value holding at its start moves there, nothing lies beyond it.
        if (lStartTime != 0 || lEndTime != 0)
            for (Fresh& f : fresh) KeepPeriodOnly(f.Series, lStartTime, lEndTime);
        // The plans lie on the grid; the wall clock's now is brought there to compare.
        const TDateTime gridNow = ZoneLocalToGrid(CurrentOrSimulatedTime(), ws->LocalTZI());
        // The fetching is over here. Items that matched none of the branches above have no entry
        // and keep their series.
        for (Fresh& f : fresh) {
            // The old plan has to be copied before Assign overwrites it. It is taken from midnight
            // of the start day on, and stays empty for series that are no unit's plan.
            TTimeValue old;
            if (f.PlanOfUnit)
                old.CopyTimeSeries(f.Item->TS(), false, DateOf(lStartTime), lEndTime, step, true, nullptr, 0, 0);
            f.Item->TS().Assign(f.Series);
            if (f.PlanOfUnit) CheckPlanChange(*f.Item, old, gridNow);
        }
    });
}

void TDataProviderEnergiDkWeb::CheckPlanChange(const TDataProviderItem& Item, const TTimeValue& OldPlan,
                                               TDateTime GridNow)
{
    // On a first read there is nothing to compare with, so a plan that is simply new raises no
    // notification.
    if (OldPlan.Count() == 0) return;
    TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc();
    TKaloriMarktData* set = calc ? calc->GetData() : nullptr;
    // Without market data the threshold is 0, but the result is then dropped below, because there
    // is no list to put it in.
    const double threshold = set ? set->NotificationTypes().GetPlanChangedConfValue() : 0;
    std::unique_ptr<TKmarktChangedProdPlanNotification> note =
        PlanChanges(Item, OldPlan, threshold, GridNow);
    // Ownership of the notification passes to the list.
    if (note && set) set->Notifications().Add(std::move(note));
}

std::unique_ptr<TKmarktChangedProdPlanNotification> TDataProviderEnergiDkWeb::PlanChanges(const TDataProviderItem& Item,
                                                                                          const TTimeValue& OldPlan,
                                                                                          double Threshold,
                                                                                          TDateTime Now)
{
    // Stays null until a first change is found, so one notification gathers the changes of the
    // whole plan, and null tells the caller that nothing moved.
    std::unique_ptr<TKmarktChangedProdPlanNotification> note;
    if (OldPlan.Count() == 0) return note;
    // back() relies on the test for an empty plan above. After this time the old plan has no
    // points, so new points there do not count as changes.
    const TDateTime lastOld = OldPlan.Times().back();
    const auto test = [&](TDateTime At, double New) {
        // The old plan is asked for its value at the new plan's time, so the two need not have
        // points at the same times. With Threshold 2, a move from 10 to 13 is recorded and one
        // from 10 to 11.5 is not; with Threshold 0, a move from 10 to 10.05 is still held back by
        // the 0.1 limit.
        const double old = OldPlan.Value(At);
        const double diff = std::abs(New - old);
        if (diff > 0.1 && At <= lastOld && diff > Threshold) {
            if (!note) note = std::make_unique<TKmarktChangedProdPlanNotification>();
            note->AddChanges(At, Item.Name(), old, New);
        }
    };
    // The value holding at Now may come from an earlier point, which the loop below passes over;
    // this call covers it.
    test(Now, Item.TS().Value(Now));
    const auto& times = Item.TS().Times();
    const auto& values = Item.TS().ValuesArray();
    // Begins strictly after Now, since a point exactly at Now has been tested above and would be
    // added twice.
    for (size_t k = 0; k < times.size(); ++k)
        if (times[k] > Now && times[k] <= lastOld) test(times[k], values[k]);
    return note;
}

bool TDataProviderEnergiDkWeb::ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                  TDayAheadData& dayAheadData, bool, QString& Emsg)
{
    Emsg.clear();
    // The unit has to be known by its day-ahead UID; otherwise dayAheadData is left untouched.
    if (!FTradedUnits.GetItemFromDayAhead(lUID)) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    return RunPartyCallGuarded(Emsg, [&] {
        // Whole days are cleared, even when lStartTime lies within a day. From the 3rd 14:00 to
        // the 5th 00:00 clears the 3rd and the 4th; an end at 00:15 on the 5th would clear the 5th
        // as well.
        for (TDateTime day = DateOf(lStartTime); lEndTime > day; day = day + 1) {
            EdkClearDay(dayAheadData.HourlyBids().Amount(), day);
            EdkClearDay(dayAheadData.HourlyBids().Price(), day);
            // Block bids are removed without a replacement, unlike the two hourly series, which
            // keep a 0 at midnight.
            dayAheadData.BlockBids().DeleteAllInPeriod(day, IncSecond(day + 1, -1));
        }
    });
}

bool TDataProviderEnergiDkWeb::DeliverDayAheadData(uint32_t, TDateTime, TDateTime, const TDayAheadData&, bool, bool,
                                                   QString& Emsg)
{
    // The answer does not depend on the arguments, and nothing is sent or stored.
    Emsg = EnergiDkDeliveryNotImplemented;
    return false;
}

TDateTime TDataProviderEnergiDkWeb::DayAheadDeadLine(TDateTime lDate) const
{
    // A day is 1 in a TDateTime, so 650 minutes / 1440 give about 0.4514. The cast to double keeps
    // that fraction, and DateOf drops a time of day given in lDate.
    return DateOf(lDate) + (10 * 60 + 50) / double(MinsPerDay);
}

bool TDataProviderEnergiDkWeb::UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                                       const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    Emsg.clear();
    // The unit may be linked through its regulating or its primary UID; one match is enough.
    if (!FTradedUnits.GetItemFromReg(lUID) && !FTradedUnits.GetItemFromPrimary(lUID)) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    return RunPartyCallGuarded(Emsg, [&] {
        for (TDateTime day = DateOf(lStartTime); lEndTime > day; day = day + 1)
            for (TPriceAmountData* d : PriceAmountData) {
                // The list may hold null entries; they are passed over and the others are still
                // cleared.
                if (!d) continue;
                EdkClearDay(d->Amount(), day);
                EdkClearDay(d->Price(), day);
            }
    });
}

bool TDataProviderEnergiDkWeb::DeliverReserveMarketData(uint32_t, TDateTime, TDateTime, const TPriceAmountDataList&,
                                                        QString& Emsg)
{
    Emsg = EnergiDkDeliveryNotImplemented;
    return false;
}

QString TDataProviderEnergiDkWeb::TestWSConnect(const QString& lWSUrl, const QString& lWSUser, const QString& lWSPass)
{
    // GetEnergiDkWs takes the address from FData, so it has to be set before that call, and it
    // stays set when the test fails. User and password go straight to Connect and are not kept.
    FData.WSURL = lWSUrl;
    QString emsg;
    RunPartyCallGuarded(emsg, [&] {
        std::unique_ptr<TEnergiDkWs> ws = GetEnergiDkWs();
        ws->Connect(lWSUser, lWSPass);
        // Just a target for the answer: the request itself is the test, and the prices are thrown
        // away.
        TTimeValue tv;
        ws->GetSpotPriceSingleDay(QDateTimeToDateTime(QDateTime::currentDateTime()), true, tv);
    });
    return emsg;
}

void TDataProviderEnergiDkWeb::EnsureProviders()
{
    // Covers the units present at the time of the call, so units added later need another call.
    for (int32_t i = 0; i < FTradedUnits.Count(); ++i) EnsureTradedUnitItems(*this, FTradedUnits.GetItems(i).Data);
}

void TDataProviderEnergiDkWeb::UpdateProviderNames(TEnergiDkTradeUnitItem& lUnit)
{
    NameTradedUnitItems(*this, lUnit.Data);
}

void RegisterEnergiDkProvider()
{
    // The unit's class is registered too, because the streamed TradedUnits property holds objects
    // of it.
    RegisterClass(TEnergiDkTradeUnitItem::StaticClassInfo());
    RegisterClass(TDataProviderEnergiDkWeb::StaticClassInfo());
    // The window is given by its class name as text, so this code does not depend on the form's
    // header; the text has to match the name the form is registered under.
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderEnergiDkWebForm"),
                       &TDataProviderEnergiDkWeb::StaticClassInfo(), QStringLiteral("Energi Danmark web service"),
                       true);
}

}  // namespace kx
