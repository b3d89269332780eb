// The market data provider of the trading-software vendor Volue on its plan service
// (VolueWs.h): the spot-price forecast and the units' production plans into the provider
// items, each traded unit's day-ahead plan (production plan and block bids) and manual
// reserve written into the plant's daily plan list, and read back. Nothing is kept
// between calls: every delivery call sends at once.
#pragma once

#include "trading/providers/DataProviderBase.h"

#include <memory>

namespace kx {

class TVolueWs;

class TVolueTradeUnitItem : public TPersistent {
    KX_STREAMED_CLASS(TVolueTradeUnitItem)
public:
    QString Name;
    uint32_t DayAheadUID = 0;
    uint32_t ProdSchedUID = 0;
    uint32_t RegUID = 0;
    uint32_t PrimaryUID = 0;
    QString PlantIdStr;            // names the plan list at the service
    bool ConsumptionUnit = false;  // stored and edited only

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TVolueTradeUnitItems : public TCollectionOf<TVolueTradeUnitItem> {
public:
    TVolueTradeUnitItem& GetItems(int32_t Inx) { return Items(CheckedIndex(*this, Inx)); }
    const TVolueTradeUnitItem& GetItems(int32_t Inx) const { return Items(CheckedIndex(*this, Inx)); }
    TVolueTradeUnitItem* GetItemFromDayAhead(uint32_t lUID);
    TVolueTradeUnitItem* GetItemFromProdSched(uint32_t lUID);
    TVolueTradeUnitItem* GetItemFromReg(uint32_t lUID);
    TVolueTradeUnitItem* GetItemFromPrimary(uint32_t lUID);
};

class TDataProviderVolue : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderVolue)
public:
    TDataProviderVolue();
    ~TDataProviderVolue() override;

    const QString& WSURL() const { return FWSURL; }
    void SetWSURL(const QString& Value) { StoreCalc(FWSURL, Value); }
    const QString& WSUser() const { return FWSUser; }
    void SetWSUser(const QString& Value) { StoreCalc(FWSUser, Value); }
    const QString& WSPass() const { return FWSPass.Clear(); }
    void SetWSPass(const QString& Value) { StoreSecret(FWSPass, Value); }
    const QString& PriceArea() const { return FPriceArea; }
    void SetPriceArea(const QString& Value) { StoreCalc(FPriceArea, Value); }
    uint32_t SpotPrognosisUID() const { return FSpotPrognosisUID; }
    TVolueTradeUnitItems& TradedUnits() { return FTradedUnits; }
    const TVolueTradeUnitItems& TradedUnits() const { return FTradedUnits; }

    bool SupportsPriceDepHourlyBids(bool consUnit) const override;
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    bool ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, TDayAheadData& dayAheadData,
                            bool prog, QString& Emsg) override;
    // The deliveries and the reserve read-back let the client's errors through.
    bool DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                             const TDayAheadData& dayAheadData, bool priceDep, bool prog, QString& Emsg) override;
    TDateTime DayAheadDeadLine(TDateTime lDate) const override;
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

    std::unique_ptr<TVolueWs> GetVolueWs() const;
    // A login at the stored WSURL (lWSUrl is not used); empty on success, else why not.
    QString TestWSConnect(const QString& lWSUrl, const QString& lWSUser, const QString& lWSPass) const;
    void EnsureProviders();
    void UpdateProviderNames(TVolueTradeUnitItem& lUnit);

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString PassSealed() const { return FWSPass.Sealed(); }
    void SetPassSealed(const QString& Value) { FWSPass.SetSealed(Value); }

    QString FWSURL;
    QString FWSUser;
    TProviderSecret FWSPass;
    QString FPriceArea;
    uint32_t FSpotPrognosisUID = 0;
    TVolueTradeUnitItems FTradedUnits;
};

// Streaming and the provider register's entry ("Volue plan service").
void RegisterVolueProvider();

}  // namespace kx
