// The trading module's calculation-side object of an alternative (id 720): the traded
// units and groups collected from the data tree, lookups by index, id, name and member
// unit, the day's automatic calculation schedule, the planned bids read back from the
// providers, the demand prognoses delivered through them, and the trimming of the
// notification list.
#pragma once

#include "document/RootDataRegister.h"
#include "trading/KaloriMarktData.h"

#include <QtCore/QMap>

#include <vector>
#include <functional>

namespace kx {

class TKVSubData;

// One scheduled automatic calculation of today.
struct TAutoCalcRec {
    TDateTime dt = 0;
    TKmarktDayType SendDayAheadBids = kmdtNO;
    bool SendPrognosis = false;
    TKmarktHourType IncludeRegPowerBids = kmhtNO;
    bool SendRegPowerBids = false;
    TKmarktHourType IncludePrimaryBids = kmhtNO;
    bool SendPrimaryBids = false;
    bool ThisAutoCalcRecUsed = false;
};

class TKaloriMarktDataCalc : public TRootBaseData {
public:
    TKaloriMarktDataCalc() : TRootBaseData(ridKaloriMarktDataCalc) {}

    // The set-up item of the current alternative (level 720), or nullptr.
    TKaloriMarktData* Data() const;
    TKaloriMarktData* GetData() const { return Data(); }

    void Clear() override;
    // Collects the items two levels below the set-up item; with automatic updates on,
    // lets the items changed since the last refresh (all of them for CalcBegin > 0)
    // refresh themselves.
    void UpdateInternalData(TDateTime CalcBegin, TDateTime CalcEnd) override;

    // "Illegal index in storage" outside 0 .. count - 1.
    TKmTradedUnit* GetTradedUnit(int32_t Ndx) const;
    TKmDemandGroup* GetDemandGroup(int32_t Ndx) const;
    TKmHeatProdGroup* GetHeatProdGroup(int32_t Ndx) const;
    TKmTradedUnit* TradedUnit(int32_t Ndx) const { return GetTradedUnit(Ndx); }
    TKmDemandGroup* DemandGroup(int32_t Ndx) const { return GetDemandGroup(Ndx); }
    TKmHeatProdGroup* HeatProdGroup(int32_t Ndx) const { return GetHeatProdGroup(Ndx); }
    int32_t GetTradedUnitCount() const { return int32_t(FTradedUnits.size()); }
    int32_t GetDemandGroupCount() const { return int32_t(FDemandGroups.size()); }
    int32_t GetHeatProdGroupCount() const { return int32_t(FHeatProdGroups.size()); }
    int32_t TradedUnitCount() const { return GetTradedUnitCount(); }
    int32_t DemandGroupCount() const { return GetDemandGroupCount(); }
    int32_t HeatProdGroupCount() const { return GetHeatProdGroupCount(); }

    TKmTradedUnit* GetTradedUnitFromUID(uint32_t lUID) const;
    TKmDemandGroup* GetDemandGroupFromUID(uint32_t lUID) const;
    TKmHeatProdGroup* GetHeatProdGroupFromUID(uint32_t lUID) const;
    // Exact name (case counts).
    TKmTradedUnit* GetTradedUnitFromName(const QString& lName) const;
    TKmTradedUnit* GetTradedUnitFromDayAheadProviderItemUID(uint32_t lUID) const;
    // A traded unit made of this unit alone; a unit of several members never answers.
    TKmTradedUnit* GetTradedUnitFromProdUnit(uint32_t lUID) const;
    bool KaloUnitIncludedInAny(uint32_t lUID) const;
    bool KaloUnitIncludedInAnyHeatProd(uint32_t lUID) const;
    // Some unit's day-ahead bid prices come from the calculation.
    bool AnyPriceDependent() const;
    // The first traded unit's day-ahead provider trades heat.
    bool IsHeatTrader() const;

    // The record of today's schedule that applies at Adt (the last one strictly before
    // it), or -1; rebuilds the schedule once a day, when empty and after an edit.
    int32_t GetLastestAutoCalcSpecRecordNdx(TDateTime Adt);
    std::vector<TAutoCalcRec>& KmarktAutoCalcAr() { return FKmarktAutoCalcAr; }
    QMap<TDateTime, TAutoCalcRec>& KmarktAutoCalcDic() { return FKmarktAutoCalcDic; }

    // Before a day-ahead calculation builds its model: PreCalc of every traded unit's
    // day-ahead provider, enabled or not, once per unit.
    void PreCalcDayAheadProviders();
    // Reads the planned bids of every traded unit back from its enabled providers.
    void UpdatePlannedBids(TDateTime lStart, TDateTime lEnd);
    // Delivers the demand groups' prognoses; the first delivery error ends it in Emsg.
    void UpdateHeatDemandPrognosis(TDateTime lStartTime, TDateTime lEndTime, bool lDuringCalc, QString& Emsg);
    void DeleteNotificationsDataOlderThan(TDateTime lDateTime);
    QString NotificationLogFileName() const { return KmarktNotificationLogFileName(); }

private:
    void RebuildSchedule(const TKaloriMarktData& Setup);

    std::vector<TAutoCalcRec> FKmarktAutoCalcAr;
    std::vector<TKmTradedUnit*> FTradedUnits;
    std::vector<TKmDemandGroup*> FDemandGroups;
    std::vector<TKmHeatProdGroup*> FHeatProdGroups;
    QMap<TDateTime, TAutoCalcRec> FKmarktAutoCalcDic;
};

// The object under id 720 of the current alternative, or nullptr; creates nothing.
// What the set-up windows ask of the trading main window's automatic operation: its
// automatic-calculation timer on or off (empty while no trading main window runs).
struct TKaloriMarktSetupServices {
    std::function<void(bool Enabled)> EnableAutoCalcTimer;
    std::function<void(bool Enabled)> EnableUpdateProvidersTimer;
    // A shown set-up: the two timers on exactly when its flags are, without restarting
    // the calculation's or the provider update's interval.
    std::function<void(bool AutoCalc, bool UpdateProviders)> FollowShownSetup;
};
TKaloriMarktSetupServices& KaloriMarktSetupServices();

TKaloriMarktDataCalc* GetKaloriMarktDataCalc();
// The notification types of the current alternative's set-up, or nullptr.
TKmarktNotificationTypes* CurrentKmarktNotificationTypes();

// The traded units' conversion of data saved up to 4.8.461: their older history ids
// become map entries; the ids of their member units are collected in TradedUnitIds.
// The set-up item's delivered heat series becomes its heat line.
void ConvertTradingHistoryMaps(TKVMain& Alt, TKVSubData& TradingSetUp, QList<uint32_t>& TradedUnitIds);

// The calculation-side object's factory, class registrations and the hooks of the
// program around the set-up; taken back by Finalize.
void RegisterTradingSetup();
void FinalizeTradingSetup();

}  // namespace kx
