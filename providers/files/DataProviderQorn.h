// The partner energy company that buys the plant's heat: CSV files in an exchange folder
// both sides reach ("til_qorn" and its history "til_qorn_historisk" going out, "fra_qorn"
// coming in with the heat plans and the daily heat bid curves), and the choice of the
// best point of a day's curve against the plant's own heat production units.
#pragma once

#include "trading/providers/DataProviderBase.h"

#include <vector>

namespace kx {

class TEnergyPlant;

// A candidate of the heat-bid choice: a step of the curve or an own production unit.
struct TProdItem {
    double Prio = 0;    // price per MWh
    double Effect = 0;  // MW
    QString Name;
    bool IsBid = false;
    QString ToProdItemString() const;
};

// Orders by Prio, values within the relative tolerance 1e-12 counting as equal.
struct TProdItemComparer {
    bool operator()(const TProdItem& A, const TProdItem& B) const;
};

class TDataProviderQorn : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderQorn)
public:
    // Heat trader, units not locked to the plan; the five plan items and the day-ahead
    // item "ZKW".
    TDataProviderQorn();

    const QString& QornPath() const { return FQornPath; }
    void SetQornPath(const QString& Value) { StoreCalc(FQornPath, Value); }
    const QString& PlantPrefix() const { return FPlantPrefix; }
    void SetPlantPrefix(const QString& Value) { StoreCalc(FPlantPrefix, Value); }
    uint32_t HeatPriceAvgUid() const { return FHeatPriceAvgUid; }
    uint32_t HeatDeliveryUid() const { return FHeatDeliveryUid; }
    uint32_t HeatProdUid() const { return FHeatProdUid; }
    uint32_t AccTankUid() const { return FAccTankUid; }
    uint32_t ExpAccTankUid() const { return FExpAccTankUid; }
    // QornPath with the provider variables put in and a closing "/".
    QString ExchangeFolder() const;

    bool SupportsBlockBid(bool consUnit) const override;
    bool SupportsPrimary(bool consUnit) const override;
    bool SupportsRegulating(bool consUnit) const override;
    bool SupportsDayAheadProg(bool consUnit) const override;
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    bool ReadDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, TDayAheadData& dayAheadData,
                            bool prog, QString& Emsg) override;
    bool DeliverDayAheadData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                             const TDayAheadData& dayAheadData, bool priceDep, bool prog, QString& Emsg) override;
    TDateTime DayAheadDeadLine(TDateTime lDate) const override;
    bool UpdateHeatBidCurve(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime, THeatBidCurveItems& HeatBidCurve,
                            QString& Emsg) override;
    // No reserve market: false with a message.
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

    // The lines of a delivery file (headings and hours) for the period; Tzi decides the
    // standard-time shift.
    QStringList DeliveryLines(TDateTime lStartTime, TDateTime lEndTime, const TTimeValue& Amount, bool prog,
                              const TTZI& Tzi) const;
    // The best point of a day's curve: BestPrice and BestAmount of the point before the
    // cheapest k (both 0 when buying nothing is cheapest). Units are sorted here.
    static void ChooseBestHeatBid(double HourlyDemand, std::vector<TProdItem> Units, THeatBidCurveItem& Curve,
                                  QStringList* DebugLines = nullptr);
    // The heat-bid choice of the first day of the calculation: the day's mean heat
    // demand against the curve's steps and the heat units that no traded unit holds; sets
    // BestPrice and BestAmount of the one traded unit's curve of that day.
    void PreCalc() override;
    // The heat (MW) the unit gives at its first load point over the day from Day: the
    // output of the heat carrier, a formula's mean of the day's 24 hours.
    static double DailyHeatEffect(TEnergyPlant& Unit, TDateTime Day);

protected:
    void AssignTo(TPersistent& Dest) const override;
    // The time in the outgoing file names: the trading clock's.
    virtual TDateTime CurrentTime() const;

private:
    QString OutgoingFileName(const QString& SubFolder, bool prog) const;

    QString FQornPath;
    QString FPlantPrefix;
    uint32_t FHeatPriceAvgUid = 0;
    uint32_t FHeatDeliveryUid = 0;
    uint32_t FHeatProdUid = 0;
    uint32_t FAccTankUid = 0;
    uint32_t FExpAccTankUid = 0;
};

void RegisterQornProvider();

}  // namespace kx
