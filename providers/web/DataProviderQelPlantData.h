// The maker's plant-data service: a table of series for a period, as JSON or as
// comma-separated text, whose header names the series; the provider keeps exactly one
// item per named series. Reads only; it delivers nothing.
#pragma once

#include "trading/providers/ServiceAnswer.h"
#include "trading/providers/DataProviderBase.h"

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
    // fields) or a header naming no series raises before any item changes; a value that
    // does not read raises on the first one.
    void ParseAnswer(const TServiceAnswer& Answer);
    void ParseAnswer(const QString& Body);
    void parseJsonTable(const TServiceAnswer& Answer);
    void parseJsonTable(const QString& Text);
    void parseCsvTable(const TServiceAnswer& Answer, const QString& Text);
    void parseCsvTable(const QString& Text);

    // The service serves no reserve market: both fail with a message.
    bool UpdateReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                 const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;
    bool DeliverReserveMarketData(uint32_t lUID, TDateTime lStartTime, TDateTime lEndTime,
                                  const TPriceAmountDataList& PriceAmountData, QString& Emsg) override;

protected:
    void AssignTo(TPersistent& Dest) const override;

private:
    // Takes or makes the item of each name (its series cleared) and removes every other.
    std::vector<TDataProviderItem*> TakeHeader(const QStringList& Names);
    QString FBaseURL;
};

// Streaming and the provider register's entry ("Plant-data service").
void RegisterQelPlantDataProvider();

}  // namespace kx
