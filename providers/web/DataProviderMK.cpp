/*
 * Exchanges data with a trading party and keeps plans and bids in a local SQLite store.
 * ReadProviderData fetches the spot prognosis and the units' production schedules through TMKFtp,
 * while day-ahead and reserve data are read back from the store. The two deliveries check the
 * unit, make sure that the store can be reached, send day by day through TMKWs and write the store
 * last. SetUpSqliteStore has to come before FStore is used, as it hands over the current path and
 * item collections. Units are found by the UID of the provider item they are linked to.
 */
#include "providers/web/DataProviderMK.h"

#include <exception>

#include "platform/stream/TypInfo.h"
#include "timeseries/ZoneTimes.h"
#include "providers/web/MKFtp.h"
#include "providers/web/MKPlannerPort.h"
#include "providers/web/PartyCallGuard.h"
#include "providers/web/TradedUnitItems.h"
#include "timeseries/ExtCondCalc.h"
#include "trading/KaloriMarktData.h"
#include "trading/KaloriMarktDataCalc.h"
#include "trading/providers/DataProviderCalc.h"
#include "trading/providers/DataProviderFileLineReader.h"

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TMKTradeUnitItem, TPersistent)
KX_DEFINE_PERSISTENT_CLASS(TDataProviderMK, TDataProviderBaseData)

// A field of the unit's record as a streamed property.
#define KX_MK_UNIT_FIELD(Name)                                        \
    p.Prop(                                                           \
        #Name, [](const TMKTradeUnitItem& o) { return o.Data.Name; }, \
        [](TMKTradeUnitItem& o, decltype(TMKTradeUnitData::Name) v) { o.Data.Name = std::move(v); })

void TMKTradeUnitItem::DeclareProperties(TPropertyDecl<TMKTradeUnitItem>& p)
{
    // Besides the UIDs that link a unit to its items, the record streams the codes used when
    // sending. The field's own name becomes the property's name, so a renamed field no longer
    // matches older streams.
    KX_MK_UNIT_FIELD(Name);
    KX_MK_UNIT_FIELD(DayAheadUID);
    KX_MK_UNIT_FIELD(ProdSchedUID);
    KX_MK_UNIT_FIELD(RegUID);
    KX_MK_UNIT_FIELD(PrimaryUID);
    KX_MK_UNIT_FIELD(UnitIdStr);
    KX_MK_UNIT_FIELD(UnitCodeStr);
    KX_MK_UNIT_FIELD(RegGrpCodeStr);
    KX_MK_UNIT_FIELD(PrimGrpCodeStr);
    KX_MK_UNIT_FIELD(BusinessType);
}
#undef KX_MK_UNIT_FIELD

void TMKTradeUnitItem::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TMKTradeUnitItem*>(&Dest)) {
        // The record is copied in one step, UIDs included, so the copy refers to the same item
        // numbers as the source.
        d->Data = Data;
        return;
    }
    TPersistent::AssignTo(Dest);
}

namespace {

// The points of Source from lStart to lEnd, both included.
void MKCopyPoints(const TTimeValue& Source, TDateTime lStart, TDateTime lEnd, TTimeValue& Dest)
{
    // Points are added to what Dest already holds, so callers pass a fresh series. A value still
    // holding from before lStart is not turned into a point: with points at 22:00 and at 02:00 the
    // next day, copying that next day gives just the one at 02:00.
    const auto& t = Source.Times();
    const auto& v = Source.ValuesArray();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i] >= lStart && t[i] <= lEnd) Dest.InsertTimeValue(t[i], v[i]);
}

// For a D at midnight this is 23:59:59 of the same day. MKCopyPoints includes its end, so ending
// at D + 1 would put a point on the next midnight into both days.
TDateTime MKDayEnd(TDateTime D)
{
    return IncSecond(D + 1, -1);
}

}  // namespace

// Null when no unit carries the UID; DeliverDayAheadData turns that into its error text.
TMKTradeUnitItem* TMKTradeUnitItems::GetItemFromDayAhead(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TMKTradeUnitItem& u) { return u.Data.DayAheadUID == lUID; });
}

TMKTradeUnitItem* TMKTradeUnitItems::GetItemFromProdSched(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TMKTradeUnitItem& u) { return u.Data.ProdSchedUID == lUID; });
}

TMKTradeUnitItem* TMKTradeUnitItems::GetItemFromReg(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TMKTradeUnitItem& u) { return u.Data.RegUID == lUID; });
}

TMKTradeUnitItem* TMKTradeUnitItems::GetItemFromPrimary(uint32_t lUID)
{
    return FirstTradedUnit(*this, [lUID](const TMKTradeUnitItem& u) { return u.Data.PrimaryUID == lUID; });
}

// ---- the provider -------------------------------------------------------------------------------

void TDataProviderMK::DeclareProperties(TPropertyDecl<TDataProviderMK>& p)
{
    using T = TDataProviderMK;
    p.Prop("WSURL", &T::WSURL);
    p.Prop("WSUser", &T::WSUser);
    // Both passwords enter the stream in their sealed form; the clear text is asked for where a
    // client connects.
    p.Prop("WSPass", &T::WSPassSealed, &T::SetWSPassSealed);
    p.Prop("FTPURL", &T::FTPURL);
    p.Prop("FTPUser", &T::FTPUser);
    p.Prop("FTPPass", &T::FTPPassSealed, &T::SetFTPPassSealed);
    p.Prop("PrognosisUID", &T::PrognosisUID);
    p.Prop("IsWestPrognosis", &T::IsWestPrognosis);
    p.Prop("SqlitePath", &T::SqlitePath);
    p.Prop("TradedUnits", &T::FTradedUnits);
}

TDataProviderMK::TDataProviderMK() : FStore(std::make_unique<TDataProviderQelStoreSqlite>())
{
    // ReadProviderData recognises the prognosis by this UID and not by the item's name. A loaded
    // stream replaces it through the property.
    PrognosisUID = ProviderItems().Add(QStringLiteral("Spot price prognosis"), 0).UID();
}

TDataProviderMK::~TDataProviderMK() = default;

void TDataProviderMK::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TDataProviderMK*>(&Dest)) {
        // FStore is not among the copied members: the target keeps its own store object, which
        // SetUpSqliteStore points at the copied SqlitePath before its next use.
        d->WSURL = WSURL;
        d->WSUser = WSUser;
        d->WSPass = WSPass;
        d->FTPURL = FTPURL;
        d->FTPUser = FTPUser;
        d->FTPPass = FTPPass;
        d->PrognosisUID = PrognosisUID;
        d->IsWestPrognosis = IsWestPrognosis;
        d->SqlitePath = SqlitePath;
        d->FTradedUnits.Assign(FTradedUnits);
        return;
    }
    TDataProviderBaseData::AssignTo(Dest);
}

void TDataProviderMK::SetUpSqliteStore()
{
    // SqlitePath is a plain field that can change between calls, and the constructor does not set
    // up the store, so the methods that use the store call this first.
    FStore->SetOwnedStoreFile(SqlitePath, QStringLiteral("MKDB"));
    FStore->SetProviderItems(ProviderItems());
    FStore->SetDayAheadItems(DayAheadItems());
    FStore->SetPriceAmountItems(PriceAmountItems());
}

bool TDataProviderMK::ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg)
{
    Emsg.clear();
    return RunPartyCallGuarded(Emsg, [&] {
        // One client serves the whole read. Its grid zone is set before the fetches, and is left
        // alone when there is no calculation to ask.
        TMKFtp ftp;
        // The points land on the project's grid.
        if (TExtCondCalc* ext = GetExtCondCalc()) ftp.SetGridZone(ext->TimeZoneInfo());
        ftp.Connect(FTPURL, FTPUser, FTPPass.Clear());
        for (int32_t i = 0; i < ProviderItems().Count(); ++i) {
            TDataProviderItem& item = ProviderItems().GetItems(i);
            item.TS().Clear();
            if (item.UID() == PrognosisUID) {
                TDateTime progTime = 0;
                ftp.FetchSpotProg(lStartTime, lEndTime, IsWestPrognosis, item.TS(), progTime);
                // The stamp moves forward only: an older prognosis leaves it as it is, and so does
                // the initial 0 if the fetch reports no time.
                if (progTime > item.PrognosisTime()) item.SetPrognosisTime(progTime);
            } else if (TMKTradeUnitItem* unit = FTradedUnits.GetItemFromProdSched(item.UID())) {
                // The schedule is fetched by UnitIdStr, whereas the sending methods name the unit
                // by UnitCodeStr.
                ftp.FetchProdSched(lStartTime, lEndTime, unit->Data.UnitIdStr, item.TS());
            } else {
                continue;
            }
            // Both times being 0 stands for no given period, so the series is not trimmed then;
            // one of them set is enough to trim.
            if (lStartTime != 0 || lEndTime != 0) KeepPeriodOnly(item.TS(), lStartTime, lEndTime);
        }
    });
}

bool TDataProviderMK::ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                         TDayAheadData& dayAheadData, bool prog, QString& Emsg)
{
    // Nothing is fetched from the party here: the data comes from the local store, which
    // DeliverDayAheadData writes.
    SetUpSqliteStore();
    return FStore->UpdateDayAheadData(lUID, lStartTime, lEndTime, dayAheadData, prog, Emsg);
}

bool TDataProviderMK::DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                          const TDayAheadData& dayAheadData, bool priceDep, bool prog, QString& Emsg)
{
    Emsg.clear();
    // Looked up ahead of the guarded part, so an unknown unit ends the call before the store or
    // the party is involved.
    TMKTradeUnitItem* unit = FTradedUnits.GetItemFromDayAhead(lUID);
    if (!unit) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    // Carries a refusal in the dialog out of the day loop, because after a break the code below
    // could not tell it from a normal end.
    bool stopped = false;
    RunPartyCallGuarded(Emsg, [&] {
        // The plans are stored locally after the sending: a store that cannot be used fails before
        // anything reaches the party.
        SetUpSqliteStore();
        FStore->CheckStoreReachable();
        TMKWs ws;
        // The days' local times go out as the project zone's instants.
        if (TExtCondCalc* ext = GetExtCondCalc()) ws.SetZone(ext->TimeZoneInfo());
        ws.Connect(WSURL, WSUser, WSPass.Clear());
        // For the dialog: the traded unit linked to this UID gives the name if there is one,
        // otherwise the unit's own record does.
        QString unitName = unit->Data.Name;
        if (TKaloriMarktDataCalc* calc = GetKaloriMarktDataCalc())
            if (TKmTradedUnit* traded = calc->GetTradedUnitFromDayAheadProviderItemUID(lUID))
                unitName = traded->GetDataName();
        // Goes over whole days; the day of lEndTime is included if lEndTime lies after its
        // midnight. From the 3rd to the 5th 00:00 sends the 3rd and the 4th.
        for (TDateTime D = DateOf(lStartTime); D < lEndTime; D = D + 1) {
            TDayAheadBlockBids bids;
            // ProductionPlanSend below gets hourly amounts but no block bids, so the day's block
            // bids are collected apart and handed to the dialog.
            dayAheadData.BlockBids().CopyItemsInPeriod(D, MKDayEnd(D), bids);
            TTimeValue plan;
            MKCopyPoints(dayAheadData.HourlyBids().Amount(), D, MKDayEnd(D), plan);
            ws.ProductionPlanSend(D, MKDayEnd(D), unit->Data.UnitCodeStr, unit->Data.BusinessType, plan);
            if (bids.Count() > 0) {
                const auto& show = DataProviderServices().ShowBlockBidDialog;
                // Without a dialog nobody could confirm: stop as a cancel would.
                if (!show || !show(unitName, D, bids, false, true)) {
                    stopped = true;
                    break;
                }
            }
        }
        // Leaves the lambda before the store is written, so the store gets the data only when the
        // day loop has run to its end.
        if (stopped) return;
        SetUpSqliteStore();
        FStore->DeliverDayAheadData(lUID, lStartTime, lEndTime, dayAheadData, priceDep, prog, Emsg);
    });
    // The store is given Emsg as well, so the text decides the result here and not the guard's
    // return value.
    return Emsg.isEmpty();
}

TDateTime TDataProviderMK::DayAheadDeadLine(TDateTime lDate) const
{
    // 630 minutes / 1440 are 0.4375 of a day, which is 10:30; without the cast to double an
    // integer division could lose the fraction.
    return DateOf(lDate) + (10 * 60 + 30) / double(MinsPerDay);
}

bool TDataProviderMK::UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                              const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    // As with the day-ahead data, the local store answers and the party is not asked.
    SetUpSqliteStore();
    return FStore->UpdateReserveMarketData(lUID, lStartTime, lEndTime, PriceAmountData, Emsg);
}

bool TDataProviderMK::DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                               const TPriceAmountDataList& PriceAmountData, QString& Emsg)
{
    Emsg.clear();
    TMKTradeUnitItem* unit = FTradedUnits.GetItemFromReg(lUID);
    // Has to be noted before the fallback below overwrites unit. The regulating link is tried
    // first, so it wins if a UID matches both kinds.
    const bool regulating = unit != nullptr;
    if (!unit) unit = FTradedUnits.GetItemFromPrimary(lUID);
    if (!unit) {
        Emsg = QStringLiteral("Unknown unit");
        return false;
    }
    // Entry 0 is sent as the up direction and entry 1 as the down direction. The size is tested
    // first, so that the two accesses stay in range; further entries are not sent.
    if (PriceAmountData.size() < 2 || !PriceAmountData[0] || !PriceAmountData[1]) {
        Emsg = QStringLiteral("Reserve data of both directions is needed");
        return false;
    }
    return RunPartyCallGuarded(Emsg, [&] {
        SetUpSqliteStore();
        // A store that cannot be reached ends the delivery here, before the first plan goes out.
        FStore->CheckStoreReachable();
        TMKWs ws;
        // The days' local times go out as the project zone's instants.
        if (TExtCondCalc* ext = GetExtCondCalc()) ws.SetZone(ext->TimeZoneInfo());
        ws.Connect(WSURL, WSUser, WSPass.Clear());
        const TMKTradeUnitData& u = unit->Data;
        for (TDateTime D = DateOf(lStartTime); D < lEndTime; D = D + 1) {
            // Declared inside the loop because MKCopyPoints adds to its target; series kept across
            // days would send earlier days again.
            TTimeValue upAmount, upPrice, downAmount, downPrice;
            MKCopyPoints(PriceAmountData[0]->Amount(), D, MKDayEnd(D), upAmount);
            MKCopyPoints(PriceAmountData[0]->Price(), D, MKDayEnd(D), upPrice);
            MKCopyPoints(PriceAmountData[1]->Amount(), D, MKDayEnd(D), downAmount);
            MKCopyPoints(PriceAmountData[1]->Price(), D, MKDayEnd(D), downPrice);
            // A regulating unit sends manual plans with RegGrpCodeStr, a primary one frequency
            // plans with PrimGrpCodeStr. The flag tells up from down, so a period of two days
            // makes four sends.
            if (regulating) {
                ws.ManualPlanSend(D, MKDayEnd(D), u.UnitCodeStr, u.RegGrpCodeStr, 5, 5, true, upAmount, upPrice);
                ws.ManualPlanSend(D, MKDayEnd(D), u.UnitCodeStr, u.RegGrpCodeStr, 5, 5, false, downAmount, downPrice);
            } else {
                ws.FreqPlanSend(D, MKDayEnd(D), u.UnitCodeStr, u.PrimGrpCodeStr, true, upAmount, upPrice);
                ws.FreqPlanSend(D, MKDayEnd(D), u.UnitCodeStr, u.PrimGrpCodeStr, false, downAmount, downPrice);
            }
        }
        SetUpSqliteStore();
        // Gets the whole period in one call, after the last day has been sent; an exception during
        // the sending skips it.
        FStore->DeliverReserveMarketData(lUID, lStartTime, lEndTime, PriceAmountData, Emsg);
    });
}

QString TDataProviderMK::TestWSConnect(const QString& lWSUrl, const QString& lWSUser, const QString& lWSPass)
{
    // The service has no harmless operation to ask: the test checks that a client can
    // be set up for the address, as every sending does.
    QString emsg;
    // The arguments are used as given and the fields stay as they are, so texts can be tested
    // before they are taken over. The guard's message is the answer, empty on success.
    RunPartyCallGuarded(emsg, [&] {
        TMKWs ws;
        ws.Connect(lWSUrl, lWSUser, lWSPass);
    });
    return emsg;
}

QString TDataProviderMK::TestFTPConnect(const QString& lFTPUrl, const QString& lFTPUser, const QString& lFTPPass)
{
    QString emsg;
    RunPartyCallGuarded(emsg, [&] {
        // Connect is the one call made: no prognosis or schedule is fetched, and the provider's
        // items are not touched.
        TMKFtp ftp;
        ftp.Connect(lFTPUrl, lFTPUser, lFTPPass);
    });
    return emsg;
}

void TDataProviderMK::EnsureProviders()
{
    // Goes through the units present now; it has to run again after a unit was added.
    for (int32_t i = 0; i < FTradedUnits.Count(); ++i) EnsureTradedUnitItems(*this, FTradedUnits.GetItems(i).Data);
}

void TDataProviderMK::UpdateProviderNames(TMKTradeUnitItem& lUnit)
{
    // Deals with the given unit alone, so renaming several units takes a call for each of them.
    NameTradedUnitItems(*this, lUnit.Data);
}

void RegisterMKProvider()
{
    // The unit's class comes along because the streamed TradedUnits property contains objects of
    // it.
    RegisterClass(TMKTradeUnitItem::StaticClassInfo());
    RegisterClass(TDataProviderMK::StaticClassInfo());
    // The window is named as text, which keeps this code free of the form's header; the text has
    // to equal the form's registered class name.
    EnsureProviderKind(QString(), QStringLiteral("TDataProviderMKForm"), &TDataProviderMK::StaticClassInfo(),
                       QStringLiteral("Markedskraft"), true);
}

}  // namespace kx
