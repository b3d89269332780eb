// The market data provider of the trading party NEAS on its web service (NeasWs.h):
// prognoses and the units' effect plans into the provider items, the placed day-ahead
// and reserve bids read back, new bids placed day by day. Every operation makes its own
// client, logs in and frees it again.
#pragma once

#include "foundation/QELTimeZoneRules.h"
#include "trading/providers/DataProviderBase.h"

#include <memory>
#include <vector>

namespace kx {

class TNEASWs;

class TNEASTradeUnitItem : public TPersistent {
    KX_STREAMED_CLASS(TNEASTradeUnitItem)
public:
    QString Name;
    uint32_t DayAheadUID = 0;
    uint32_t ProdSchedUID = 0;
    uint32_t RegUID = 0;
    uint32_t PrimaryUID = 0;
    QString UnitIdStr;         // the unit's id at the party
    bool ConsumptionUnit = false;  // stored and edited only

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TNEASTradeUnitItems : public TCollectionOf<TNEASTradeUnitItem> {
public:
    TNEASTradeUnitItem& GetItems(int32_t Inx) { return Items(CheckedIndex(*this, Inx)); }
    const TNEASTradeUnitItem& GetItems(int32_t Inx) const { return Items(CheckedIndex(*this, Inx)); }
    // The first unit with that UID, or null.
    TNEASTradeUnitItem* GetItemFromDayAhead(uint32_t lUID);
    TNEASTradeUnitItem* GetItemFromProdSched(uint32_t lUID);
    TNEASTradeUnitItem* GetItemFromReg(uint32_t lUID);
    TNEASTradeUnitItem* GetItemFromPrimary(uint32_t lUID);
};

class TDataProviderNEAS : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderNEAS)
public:
    TDataProviderNEAS();
    ~TDataProviderNEAS() override;

    const QString& WSURL() const { return FWSURL; }
    void SetWSURL(const QString& Value) { StoreCalc(FWSURL, Value); }
    const QString& WSUser() const { return FWSUser; }
    void SetWSUser(const QString& Value) { StoreCalc(FWSUser, Value); }
    const QString& WSPass() const { return FWSPass.Clear(); }
    void SetWSPass(const QString& Value) { StoreSecret(FWSPass, Value); }
    const QString& SiteId() const { return FSiteId; }
    void SetSiteId(const QString& Value) { StoreCalc(FSiteId, Value); }
    uint32_t WestSpotPrognosisUID() const { return FWestSpotPrognosisUID; }
    uint32_t HeatTakeOffPrognosisUID() const { return FHeatTakeOffPrognosisUID; }
    uint32_t TempPrognosisUID() const { return FTempPrognosisUID; }
    uint32_t WindPrognosisUID() const { return FWindPrognosisUID; }
    uint32_t SolarPrognosisUID() const { return FSolarPrognosisUID; }
    TNEASTradeUnitItems& TradedUnits() { return FTradedUnits; }
    const TNEASTradeUnitItems& TradedUnits() const { return FTradedUnits; }

    bool SupportsPriceDepHourlyBids(bool consUnit) const override;
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    bool ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, TDayAheadData& dayAheadData,
                            bool prog, QString& Emsg) override;
    // The client's errors are not caught here: they reach the caller.
    bool DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                             const TDayAheadData& dayAheadData, bool priceDep, bool prog, QString& Emsg) override;
    TDateTime DayAheadDeadLine(TDateTime lDate) const override;
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

    // A client on WSURL with the project's time zone and the debugging proxy when set.
    std::unique_ptr<TNEASWs> GetNeasWs() const;
    // A login and one market-data request at the stored WSURL (lWSUrl is not used);
    // empty on success, else the error's text.
    QString TestWSConnect(const QString& lWSUrl, const QString& lWSUser, const QString& lWSPass) const;
    void EnsureProviders();
    void UpdateProviderNames(TNEASTradeUnitItem& lUnit);

    // The upper step for an upward bid, the lower for any other, of the first pair of
    // steps that holds the price; outside the steps the nearest end.
    static double PriceStep(const std::vector<double>& Steps, double Price, bool Upward);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString PassSealed() const { return FWSPass.Sealed(); }
    void SetPassSealed(const QString& Value) { FWSPass.SetSealed(Value); }

    QString FWSURL;
    QString FWSUser;
    TProviderSecret FWSPass;
    QString FSiteId;
    uint32_t FWestSpotPrognosisUID = 0;
    uint32_t FHeatTakeOffPrognosisUID = 0;
    uint32_t FTempPrognosisUID = 0;
    uint32_t FWindPrognosisUID = 0;
    uint32_t FSolarPrognosisUID = 0;
    TNEASTradeUnitItems FTradedUnits;
};

// The project's time zone (the external conditions'), or no rule without a project.
TTZI ProviderProjectTimeZone();

// Streaming and the provider register's entry ("NEAS web service").
void RegisterNEASProvider();

}  // namespace kx
