// Energi Danmark's PBA producer service as the client declares it: SOAP 1.1,
// document/literal with wrapped parameters, the data types of the data-contract
// namespace (every field optional, written only when set), the enumerations by their
// names (misspellings included) and the faults. Every request carries the WS-Security
// header that the transport's before-send hook puts in.
#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "providers/web/soap/SoapClient.h"

namespace kx {

namespace pbans {
inline const QString Service = QStringLiteral("http://pba.energidanmark.dk/ProducerService/");
inline const QString DataContract =
    QStringLiteral("http://schemas.datacontract.org/2004/07/ExternalServiceLibrary.Services");
inline const QString Serialization = QStringLiteral("http://schemas.microsoft.com/2003/10/Serialization/");
inline const QString Instance = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
}  // namespace pbans

// A fault whose detail named one of the service's kinds (PBAConfigurationFault,
// PBAFeatureNotEnabledFault, PBAValidationFault, PBATimeLimitFault), or a general one.
class EPBAServiceFault : public Exception {
public:
    EPBAServiceFault(const QString& Message, const QString& Kind) : Exception(Message), FKind(Kind) {}
    // Empty for a general service error.
    const QString& Kind() const { return FKind; }

private:
    QString FKind;
};

// The enumerations, in order (the position is the value's number).
const QStringList& PBAOperatorPlanType();
const QStringList& PBAPlanType();
const QStringList& PBAMarketRequestType();
const QStringList& PBASystemStatus();
const QStringList& PBAProducerSerieType();
const QStringList& PBAUpdateTimeType();
const QStringList& PBAReadingType();
const QStringList& PBAMarketSerieBidType();
const QStringList& PBAMarketSerieType();

// Date-times are instants; the writer picks the form (Z or the computer's offset).
struct TPBADateTime {
    QDateTime Value;
    bool ZForm = true;
};

struct TPBARequestParameters {
    std::optional<TPBADateTime> DateInLocaltime;
};
struct TPBAOperatorPlanRequestParameters {
    std::optional<TPBADateTime> DateInLocaltime;
    std::optional<QString> OperatorplanType;
};
struct TPBAPowerPriceUTC {
    std::optional<double> Price;
    std::optional<QDateTime> TimeUTC;
};
struct TPBAPriceResultUtc {
    std::optional<QDateTime> LastChangedUTC;
    std::vector<TPBAPowerPriceUTC> PowerPricesUTC;
};
struct TPBAPowerDataUTC {
    std::optional<double> QuantityMW;
    std::optional<QDateTime> TimeUTC;
};
struct TPBAPowerDataResultUtc {
    std::optional<QDateTime> LastChangedUTC;
    std::vector<TPBAPowerDataUTC> PowerDataConsumption;
    std::vector<TPBAPowerDataUTC> PowerDataProduction;
};
struct TPBAPowerData {
    std::optional<double> QuantityMW;
    std::optional<QDateTime> Time;
};
struct TPBAPowerDataResult {
    std::optional<QDateTime> LastChanged;
    std::vector<TPBAPowerData> PowerDataConsumption;
    std::vector<TPBAPowerData> PowerDataProduction;
};
struct TPBAPowerPrice {
    std::optional<double> Price;
    std::optional<QDateTime> Time;
};
struct TPBAPowerPriceResult {
    std::optional<QDateTime> LastChanged;
    std::vector<TPBAPowerPrice> PowerPrices;
};
struct TPBAProducerSerieData {
    std::optional<QString> ExternalUnitId;
    std::vector<TPBAPowerDataUTC> SerieData;
    std::optional<QString> SerieType;
    std::optional<QDateTime> Updated;
};
struct TPBAMarketData {
    std::optional<double> Price;
    std::optional<double> QuantityMW;
    std::optional<TPBADateTime> TimeUTC;
};
struct TPBAMarketDataBid {
    std::optional<int> DataSetIdentifier;
    std::optional<QString> ExternalId;
    std::optional<QString> ExternalIdLink;
    std::optional<QString> Length;  // an xs:duration
    std::optional<std::vector<TPBAMarketData>> MarketData;
    std::optional<QString> SerieType;
};
struct TPBAMarketDataResult {
    std::optional<int> DataSetIdentifier;
    std::optional<QString> ExternalProductionUnitId;
    std::vector<TPBAMarketData> MarketData;
    std::optional<QString> RequestedType;
    std::optional<QString> SerieType;
};

struct TPBARegulationPriceUTC {
    std::optional<int> DominatingDirection;
    std::optional<double> PriceDown;
    std::optional<double> PriceUp;
    std::optional<QDateTime> TimeUTC;
};
struct TPBARegulationPriceResultUtc {
    std::optional<QDateTime> LastChangedUTC;
    std::vector<TPBARegulationPriceUTC> RegulationPricesUTC;
};
struct TPBARegulationPrice {
    std::optional<int> DominatingDirection;
    std::optional<double> PriceDown;
    std::optional<double> PriceUp;
    std::optional<QDateTime> Time;
};
struct TPBARegulationPriceResult {
    std::optional<QDateTime> LastChanged;
    std::vector<TPBARegulationPrice> RegulationPrices;
};
struct TPBAPlanContent {
    std::optional<QString> PlanType;
    std::optional<std::vector<TPBAPowerDataUTC>> PowerDataUTC;
};
struct TPBAEffectData {
    std::optional<std::vector<TPBAPowerDataUTC>> PowerData;
};
struct TPBAUpdateTimeData {
    std::optional<QString> UpdateTimeType;
    std::optional<QDateTime> UpdateTimeUTC;
};
struct TPBAReadingData {
    std::optional<QString> ReadingType;
    std::optional<QDateTime> TimeUTC;
    std::optional<double> ValueMW;
};

// The service's operations in the contract's order, with its element names. A missing or
// nil result element gives no result (nullopt). Date-times written from a QDateTime of
// a data type go in the Z form of their UTC fields.
class IPBAProducerService {
public:
    virtual ~IPBAProducerService() = default;
    virtual void SendProductionPlan(const TPBAPlanContent& plannedPower, const TPBADateTime& dateInLocaltime,
                                    const QString& externalProductionUnitId) = 0;
    virtual std::optional<TPBAPriceResultUtc> GetSpotPriceUTC(const TPBARequestParameters& requestParameters) = 0;
    virtual std::optional<TPBAPriceResultUtc> GetSpotPricePrognosisUTC(
        const TPBARequestParameters& requestParameters) = 0;
    virtual std::optional<TPBARegulationPriceResultUtc> GetRegulationPriceUTC(
        const TPBARequestParameters& requestParameters) = 0;
    virtual std::optional<TPBAPowerDataResultUtc> GetProductionPlanUTC(
        const TPBARequestParameters& requestParameters) = 0;
    virtual std::optional<TPBAPowerDataResultUtc> GetOperatorPlanUTC(
        const TPBAOperatorPlanRequestParameters& operatorPlanRequest) = 0;
    virtual std::optional<QString> Version() = 0;
    virtual std::optional<TPBAPowerPriceResult> GetSpotPrice(const TPBADateTime& date) = 0;
    virtual std::optional<TPBAPowerPriceResult> GetSpotPricePrognois(const TPBADateTime& date) = 0;
    virtual std::optional<TPBAPowerPriceResult> GetSpotPricePrognosis(const TPBADateTime& date) = 0;
    virtual std::optional<TPBARegulationPriceResult> GetRegulationPrice(const TPBADateTime& date) = 0;
    virtual std::optional<TPBAPowerDataResult> GetProductionPlan(const TPBADateTime& date) = 0;
    virtual std::optional<TPBAPowerDataResult> GetOperatorPlan(const TPBADateTime& date,
                                                               const QString& operatorplanType) = 0;
    virtual std::optional<std::vector<TPBAUpdateTimeData>> CheckForUpdates(const QStringList& types) = 0;
    virtual std::optional<std::vector<TPBAReadingData>> GetReadings(const QStringList& readingTypes,
                                                                    const TPBADateTime& fromtimeUTC,
                                                                    const TPBADateTime& totimeUTC) = 0;
    virtual bool Watchdog(const QString& status, const QString& errorMsg) = 0;
    virtual void SendEffectPlan(const TPBAEffectData& effect, const TPBADateTime& dateInLocaltime,
                                const QString& externalProductionUnitId) = 0;
    virtual void SendReadings(const std::vector<TPBAReadingData>& readingData) = 0;
    virtual std::optional<std::vector<TPBAProducerSerieData>> GetProducerSeries(
        const QStringList& types, const QString& externalProductionUnitId, const TPBADateTime& dateInLocaltime) = 0;
    virtual std::optional<std::vector<TPBAProducerSerieData>> GetProducerSeriesForDays(
        const QStringList& types, const QString& externalProductionUnitId, const TPBADateTime& startDateInLocaltime,
        int days) = 0;
    virtual void SendProducerSeries(const std::vector<TPBAProducerSerieData>& serieData) = 0;
    virtual std::optional<std::vector<TPBAMarketDataResult>> GetMarketResults(
        const QString& type, const TPBADateTime& dateInLocaltime, const QString& externalProductionUnitId) = 0;
    virtual void SendMarketBids(const std::vector<TPBAMarketDataBid>& data, const TPBADateTime& dateInLocaltime,
                                const QString& externalProductionUnitId) = 0;
    virtual void SendOperatorPlan(const TPBAEffectData& operatorData, const TPBADateTime& dateInLocaltime) = 0;
};

// The service over a transport (whose before-send hook writes the security header).
std::unique_ptr<IPBAProducerService> GetPBAProducerService(std::shared_ptr<TSoapTransport> Transport);

// "2024-03-01T10:00:00.000" followed by "Z" (ZForm: the value's own fields) or the
// computer's offset at that time ("Z" when it is zero).
QString PBADateTimeText(const QDateTime& Value, bool ZForm);
// An instant read from the service: its designator applied, none (or "Z") is UTC.
QDateTime PBAReadDateTime(const QString& Text);

// The thirteen header lines in place of everything before "<SOAP-ENV:Body>".
void PBAInsertSecurityHeader(QByteArray& Request, const QString& UserName, const QString& Password,
                             const QDateTime& Now);
inline const QString PBATokenId = QStringLiteral("uuid-4f6b1d2e-8a3c-4e71-9b05-c2d7e8f9a013-1");

}  // namespace kx
