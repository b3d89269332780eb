// The maker's plant-data service: a table of series for a period, as JSON or as
// comma-separated text, whose header names the series; the provider keeps exactly one
// item per named series. Reads only; it delivers nothing.
#pragma once

#include "foundation/GridClock.h"
#include "foundation/ServiceAnswer.h"
#include "trading/providers/DataProviderBase.h"

#include <vector>

namespace kx {

class TDataProviderQelPlantData : public TDataProviderBaseData {
    KX_STREAMED_CLASS(TDataProviderQelPlantData)
public:
    TDataProviderQelPlantData();

    // The service's address, with or without a query of its own; a user setting.
    const QString& BaseURL() const { return FBaseURL; }
    void SetBaseURL(const QString& Value) { StoreCalc(FBaseURL, Value); }

    // On failure Emsg holds why; on success it is left as it was.
    bool ReadProviderData(TDateTime lStartTime, TDateTime lEndTime, QString& Emsg) override;
    bool fetchAndParse(const QString& lBaseUrl, TDateTime startTime, TDateTime endTime, QString& Emsg);
    bool fetchAndParse(const QString& aURL, QString& Emsg);
    // lBaseUrl + "?kmarkt=1&start=yyyy-mm-dd&end=yyyy-mm-dd" ("&kmarkt=1..." when it has a query).
    static QString RequestUrl(const QString& lBaseUrl, TDateTime startTime, TDateTime endTime);
    // The answer into the items: "null" changes nothing, "[" begins a JSON table,
    // anything else is comma-separated. A page, a table cut short (a line short of its
    // fields) or a header naming no series raises before any item changes; a value or a time
    // that does not read, or a time repeated where the clock does not repeat it, raises on
    // the first one, naming its line. With a period (its end after its start) the series keep
    // no point outside it.
    void ParseAnswer(const TServiceAnswer& Answer, TDateTime PeriodStart = 0, TDateTime PeriodEnd = 0);
    void ParseAnswer(const QString& Body);
    // Each fills the items of its header and gives them in the header's order.
    std::vector<TDataProviderItem*> parseJsonTable(const TServiceAnswer& Answer);
    std::vector<TDataProviderItem*> parseJsonTable(const QString& Text);
    std::vector<TDataProviderItem*> parseCsvTable(const TServiceAnswer& Answer, const QString& Text);
    std::vector<TDataProviderItem*> parseCsvTable(const QString& Text);

    // The service writes its times on the project's local clock (summer time included) unless
    // a time names its offset or "Z"; they are brought onto the calculation grid.
    static constexpr TSourceClock ServiceClock = TSourceClock::LocalClock;

    // The service serves no reserve market: both fail with a message.
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    bool fetchAndParse(const QString& aURL, QString& Emsg, TDateTime PeriodStart, TDateTime PeriodEnd);
    // Takes or makes the item of each name (its series cleared) and removes every other.
    std::vector<TDataProviderItem*> TakeHeader(const QStringList& Names);
    QString FBaseURL;
};

// Streaming and the provider register's entry ("Plant-data service").
void RegisterQelPlantDataProvider();

}  // namespace kx
