// The trading party Energi Danmark: the spot-price prognosis, the heat-need forecast,
// the total production and consumption plans and each traded unit's production plan as
// the spot market settled it, read through the PBA producer service; a moved plan is
// notified. It delivers no bids: both deliveries answer that they are not implemented.
#pragma once

#include <memory>

#include "trading/providers/DataProviderBase.h"

namespace kx {

class TEnergiDkWs;
class TKmarktChangedProdPlanNotification;

struct TEnergiDkTradeUnitData {
    QString Name;
    uint32_t DayAheadUID = 0;
    uint32_t ProdSchedUID = 0;
    uint32_t RegUID = 0;
    uint32_t PrimaryUID = 0;
    QString UnitIdStr;
    bool ConsumptionUnit = false;
};

class TEnergiDkTradeUnitItem : public TPersistent {
    KX_STREAMED_CLASS(TEnergiDkTradeUnitItem)
public:
    TEnergiDkTradeUnitData Data;

protected:
    void AssignTo(TPersistent& Dest) const override;
};

class TEnergiDkTradeUnitItems : public TCollectionOf<TEnergiDkTradeUnitItem> {
public:
    TEnergiDkTradeUnitItem& GetItems(int32_t Inx) { return Items(CheckedIndex(*this, Inx)); }
    const TEnergiDkTradeUnitItem& GetItems(int32_t Inx) const { return Items(CheckedIndex(*this, Inx)); }
    TEnergiDkTradeUnitItem* GetItemFromDayAhead(uint32_t lUID);
    TEnergiDkTradeUnitItem* GetItemFromProdSched(uint32_t lUID);
    TEnergiDkTradeUnitItem* GetItemFromReg(uint32_t lUID);
    TEnergiDkTradeUnitItem* GetItemFromPrimary(uint32_t lUID);
};

struct TDataProviderEnergiDkData {
    QString WSURL;
    QString WSUser;
    TProviderSecret WSPass;
    uint32_t SpotPrognosisUID = 0;
    uint32_t HeatPrognosisUID = 0;
    uint32_t EffectPlanProdUID = 0;
    uint32_t EffectPlanConsUID = 0;
};

inline const QString EnergiDkDeliveryNotImplemented = QStringLiteral("Delivery of data not implemented yet");

class TDataProviderEnergiDkWeb : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderEnergiDkWeb)
public:
    TDataProviderEnergiDkWeb();
    ~TDataProviderEnergiDkWeb() override;

    TDataProviderEnergiDkData FData;
    TEnergiDkTradeUnitItems& TradedUnits() { return FTradedUnits; }
    const TEnergiDkTradeUnitItems& TradedUnits() const { return FTradedUnits; }
    void SetTradedUnits(const TEnergiDkTradeUnitItems& Value) { FTradedUnits.Assign(Value); }

    // A new client on WSURL with the project's time zone (through the loopback debugging
    // proxy at port 8888 when "kMarkt"/"FiddlerDebug" is on).
    std::unique_ptr<TEnergiDkWs> GetEnergiDkWs();

    bool SupportsPriceDepHourlyBids(bool consUnit) const override;
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    bool ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, TDayAheadData& dayAheadData,
                            bool prog, QString& Emsg) override;
    bool DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, const TDayAheadData& dayAheadData,
                             bool priceDep, bool prog, QString& Emsg) override;
    // 10:50 of the day.
    TDateTime DayAheadDeadLine(TDateTime lDate) const override;
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

    // Keeps lWSUrl as the address; empty when the service answered, else the message.
    QString TestWSConnect(const QString& lWSUrl, const QString& lWSUser, const QString& lWSPass);
    void EnsureProviders();
    void UpdateProviderNames(TEnergiDkTradeUnitItem& lUnit);
    // Notifies the changes of a unit's plan item against its old plan from GridNow (now on
    // the plans' grid) on.
    void CheckPlanChange(const TDataProviderItem& Item, const TTimeValue& OldPlan, TDateTime GridNow);
    // The changes from Now on up to the old plan's last point that exceed 0.1 and
    // Threshold; none (no notification) when nothing changed or the old plan is empty.
    static std::unique_ptr<TKmarktChangedProdPlanNotification> PlanChanges(const TDataProviderItem& Item,
                                                                           const TTimeValue& OldPlan, double Threshold,
                                                                           TDateTime Now);

    QString WSPassSealed() const { return FData.WSPass.Sealed(); }
    void SetWSPassSealed(const QString& Value) { FData.WSPass.SetSealed(Value); }

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    TEnergiDkTradeUnitItems FTradedUnits;
};

// Streaming and the provider register's entry ("Energi Danmark web service").
void RegisterEnergiDkProvider();

}  // namespace kx
