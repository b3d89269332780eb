// The DC trading party's web provider: the spot-price forecast, two gas prices and the
// traded units' production plans read into its items; day-ahead bids (spot,
// price-limitation and block bids) and manual-reserve bids delivered per unit and day;
// the bids' results read back into the trading module's series. Each operation makes
// its own client, logs in once and frees it at its end.
#pragma once

#include "providers/web/DcWs.h"
#include "trading/providers/DataProviderBase.h"

#include <memory>

namespace kx {

class TKmarktChangedProdPlanNotification;

struct TDcTradeUnitData {
    QString Name;
    uint32_t DayAheadUID = 0;
    uint32_t ProdSchedUID = 0;
    uint32_t RegUID = 0;
    uint32_t RegReserveUID = 0;
    uint32_t PrimaryUID = 0;
    QString UnitIdStr;
    bool ConsumptionUnit = false;
};

// One traded unit of the provider; a UID of 0: its item is not made yet.
class TDcTradeUnitItem : public TPersistent {
    KX_STREAMED_CLASS(TDcTradeUnitItem)
public:
    TDcTradeUnitData FData;

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TDcTradeUnitItems : public TCollectionOf<TDcTradeUnitItem> {
public:
    TDcTradeUnitItem* GetItemFromDayAhead(uint32_t UID);
    TDcTradeUnitItem* GetItemFromProdSched(uint32_t UID);
    TDcTradeUnitItem* GetItemFromReg(uint32_t UID);
    TDcTradeUnitItem* GetItemFromRegReserve(uint32_t UID);
    TDcTradeUnitItem* GetItemFromPrimary(uint32_t UID);
    TDcTradeUnitItem& GetItems(int32_t Inx) { return Items(CheckedIndex(*this, Inx)); }
};

struct TDataProviderDcData {
    QString WSURL;
    QString WSUser;
    TProviderSecret WSPass;
    QString PlantId;
    QString PriceArea = QStringLiteral("DK1");
    uint32_t SpotPrognosisUID = 0;
    uint32_t GasPriceUID = 0;
    uint32_t GasPriceCheapestUID = 0;
    bool UseNewProdPlanAPI = true;
};

class TDataProviderDcWeb : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderDcWeb)
public:
    TDataProviderDcWeb();
    ~TDataProviderDcWeb() override;

    TDataProviderDcData FData;
    TDcTradeUnitItems& TradedUnits() { return FTradedUnits; }
    const TDcTradeUnitItems& TradedUnits() const { return FTradedUnits; }

    // A new client on the settings (the caller frees it): the project's time zone, the
    // debugging proxy of "FiddlerDebug" and the CA file of "WebServiceCAFile" (both of
    // section "kMarkt").
    std::unique_ptr<TDcWs> GetDcWs() const;

    bool SupportsPriceDepHourlyBids(bool consUnit) const override;
    bool SupportsRegulatingReserve(bool consUnit) const override;
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    void PrepareDayAheadDelivery(TDateTime lStartTime, TDateTime lEndTime) override;
    bool DeliverDayAheadDataFinal(QString& Emsg) override;
    void PrepareReserveDelivery(TDateTime lStartTime, TDateTime lEndTime) override;
    bool DeliverReserveFinal(QString& Emsg) override;
    bool ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, TDayAheadData& dayAheadData,
                            bool prog, QString& Emsg) override;
    bool DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                             const TDayAheadData& dayAheadData, bool priceDep, bool prog, QString& Emsg) override;
    // 10:59 of the day.
    TDateTime DayAheadDeadLine(TDateTime lDate) const override;
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

    // The set-up window's connection test: keeps lWSUrl as the address, logs in and reads
    // today's spot forecast; empty on success, else the error's message.
    QString TestWSConnect(const QString& lWSUrl, const QString& lWSUser, const QString& lWSPass);
    // Makes the items that the provider and its traded units lack.
    void EnsureProviders();
    void UpdateProviderNames(TDcTradeUnitItem& lUnit);

    // The changed-plan check of one unit's new production plan against the old one: a
    // notification listing every point from Now up to the old plan's last time that
    // moved by more than 0.1 and more than Threshold, or none.
    static std::unique_ptr<TKmarktChangedProdPlanNotification> ComparePlans(const TTimeValue& OldPlan,
                                                                            const TTimeValue& NewPlan, TDateTime Now,
                                                                            double Threshold, const QString& Name);

    // The prepared delivery (per day of the range), for the tests of the delivery order.
    const std::vector<TDcBids>& PreparedSpotBids() const { return FspotBids; }
    const std::vector<TDcBids>& PreparedHourLimBids() const { return FHourLimBids; }
    const std::vector<TDcBids>& PreparedBlockBids() const { return FblockBidsDc; }
    const std::vector<TDcBids>& PreparedReserveBids() const { return FReserveBids; }
    const QString& ReserveMarket() const { return FReserveMarket; }

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    QString WSPassSealed() const { return FData.WSPass.Sealed(); }
    void SetWSPassSealed(const QString& Value) { FData.WSPass.SetSealed(Value); }
    std::unique_ptr<TDcWs> LoggedInClient() const;

    TDcTradeUnitItems FTradedUnits;
    std::vector<TDcBids> FspotBids;
    std::vector<TDcBids> FHourLimBids;
    std::vector<TDcBids> FblockBidsDc;
    std::vector<TDcBids> FReserveBids;
    std::vector<TDateTime> FBidDays;
    QString FReserveMarket;
};

// Streaming and the provider register's entry ("DC web service").
void RegisterDcWebProvider();

}  // namespace kx
