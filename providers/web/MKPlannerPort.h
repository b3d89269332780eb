// Markedskraft's SOAP planning service: the documents of the Danish operator's
// balance-responsible-party schemas (version 13) on the ETSO core components, the
// service interface MKPlannerPort (document/literal, SOAP action "#" + operation), and
// the client TMKWs that fills the documents from the program's series and sends them.
// Every document is answered by an acknowledgement; anything but "Message fully
// accepted" is raised with the party's reason text.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "formula/KVCTimeValue.h"
#include "foundation/QELTimeZoneRules.h"
#include "platform/rtl/DateUtils.h"
#include "providers/web/soap/SoapClient.h"

class QXmlStreamWriter;

namespace kx {

namespace mkns {
// The planning service's schema namespace (of the interface and of jaxbObject) ...
inline const QString Service = QStringLiteral("http://mkplanner.markedskraft.dk/webservices");
// ... and the same with https, of FrequencyPlanDocument and ManualPlanDocument.
inline const QString Document = QStringLiteral("https://mkplanner.markedskraft.dk/webservices");
inline const QString MessageHeader = QStringLiteral("un:unece:260:data:EEM-DK_MessageHeader:v13");
inline const QString BidDocument = QStringLiteral("un:unece:260:data:EEM-DK_BidDocument:v13");
inline const QString Schedule = QStringLiteral("un:unece:260:data:EEM-DK_OperationalScheduleDocument:v13");
inline const QString Acknowledgement = QStringLiteral("un:unece:260:data:EEM-DK_AcknowledgementDocument:v13");
inline const QString CodeLists = QStringLiteral("un:unece:260:data:EEM-DK_BalRespCodeLists");
inline const QString Core = QStringLiteral("etso-core-cmpts.xsd");
inline const QString EtsoCodeLists = QStringLiteral("etso-code-lists.xsd");
}  // namespace mkns

// The code lists, in their order.
const QStringList& MKUnitOfMeasureTypeList();
const QStringList& MKRoleTypeList();
const QStringList& MKCodingSchemeType();
const QStringList& MKCurrencyTypeList();
const QStringList& MKUnitIdentificationList();

struct TMKMessageHeader {
    QString DocumentIdentification;
    int DocumentVersion = 1;
    QString DocumentType;
    QString ProcessType;
    QString SenderIdentification, SenderCodingScheme, SenderRole;
    QString ReceiverIdentification, ReceiverCodingScheme, ReceiverRole;
    QString DocumentDateTime;
    std::optional<QString> ScheduleTimeInterval;
    std::optional<QString> Domain;
    QString DomainCodingScheme;
};

struct TMKBidInterval {
    int Position = 0;
    double Price = 0;
    double Quantity = 0;
};

struct TMKBidMessage {
    QString BidIdentification, ContractIdentification, BusinessType;
    QString MeasurementUnitQuantity, MeasurementUnitPrice, Currency;
    std::optional<QString> UnitIdentification;
    double StartGradient = 0, StopGradient = 0;
    QString DeadTime;
    // Period
    QString BidInterval, Resolution;
    std::vector<TMKBidInterval> Intervals;
};

struct TMKBidDocument {
    TMKMessageHeader MessageHeader;
    std::vector<TMKBidMessage> BidMessages;
};

// FrequencyPlanDocument and ManualPlanDocument: a BidDocument in the MK document namespace.
struct TMKFrequencyPlanDocument {
    TMKBidDocument BidDocument;
};
struct TMKManualPlanDocument {
    TMKBidDocument BidDocument;
};

struct TMKScheduleInterval {
    int Position = 0;
    double Quantity = 0;
};

struct TMKScheduleTimeSeries {
    QString TimeSeriesIdentification;
    int TimeSeriesVersion = 1;
    QString BusinessType, Product, MeasurementUnit;
    std::optional<QString> UnitIdentification, UnitTypeIdentification;
    QString TimeInterval, Resolution;
    std::vector<TMKScheduleInterval> Intervals;
};

struct TMKOperationalScheduleDocument {
    TMKMessageHeader MessageHeader;
    std::vector<TMKScheduleTimeSeries> TimeSeries;
};

struct TMKReason {
    QString ReasonCode, ReasonText;
    bool HasText = false;
};

struct TMKAcknowledgementDocument {
    QString ReceivingDocumentIdentification;
    int ReceivingDocumentVersion = 0;
    QString ReceivingDocumentType;
    TMKReason Reason;
    bool HasReason = false;
};

// The SOAP envelopes of the three requests, and the answer read back.
QByteArray MKEnvelope(const TMKFrequencyPlanDocument& Doc);
QByteArray MKEnvelope(const TMKManualPlanDocument& Doc);
QByteArray MKEnvelope(const TMKOperationalScheduleDocument& Doc);
// The document's element (no envelope) into a writer that has its namespaces.
void WriteMKOperationalScheduleDocument(QXmlStreamWriter& W, const TMKOperationalScheduleDocument& Doc);
// Raises when the body holds no AcknowledgementDocument.
TMKAcknowledgementDocument ReadMKAcknowledgement(const QDomElement& Body);

class MKPlannerPort {
public:
    virtual ~MKPlannerPort() = default;
    virtual TMKAcknowledgementDocument FrequencyPlanSend(const TMKFrequencyPlanDocument& parameter) = 0;
    virtual TMKAcknowledgementDocument ManualPlanSend(const TMKManualPlanDocument& parameter) = 0;
    virtual TMKAcknowledgementDocument ProductionPlanSend(const TMKOperationalScheduleDocument& parameter) = 0;
};

// The party's defaults when no address is given.
inline const QString MKDefaultWsdl = QStringLiteral("https://mkplanner.markedskraft.dk/webservices/Mkplanner?wsdl");
inline const QString MKDefaultEndpoint = QStringLiteral("https://mkplanner.markedskraft.dk/webservices/Mkplanner");

// The interface over HTTPRIO (a new transport when none). With UseWSDL the address is
// the service description's, whose endpoint is the address without its query.
std::unique_ptr<MKPlannerPort> GetMKPlannerPort(bool UseWSDL, const QString& Addr,
                                                std::shared_ptr<TSoapTransport> HTTPRIO = nullptr);

// The computer's time-zone rule in the year of a time: MK's times are the computer's
// local times.
TTZI MKComputerZone(TDateTime Time);
// A local time as "yyyy-mm-ddThh:nnZ" in UTC by Zone (the project's; without one the
// computer's zone at that time: seconds dropped; the repeated autumn hour its first pass,
// exact at both clock changes), and the period "start/end".
QString MKUtcMinuteText(TDateTime LocalTime, const TTZI* Zone = nullptr);
QString MKIntervalText(TDateTime lStartTime, TDateTime lEndTime, const TTZI* Zone = nullptr);
// The UTC starts of the Seconds-long steps of a local interval (its end the last second
// before the next step): a day has 24 hours, the days the clocks change 23 and 25.
std::vector<TDateTime> MKUtcSteps(TDateTime lStartTime, TDateTime lEndTime, const TTZI& Zone, int Seconds);
// A new GUID as 32 lower-case hexadecimal digits.
QString MKNewDocumentId();
// A number as an XML decimal ("." and no exponent).
QString MKDecimalText(double Value);

class TMKWs {
public:
    TMKWs();
    ~TMKWs();
    TMKWs(const TMKWs&) = delete;
    TMKWs& operator=(const TMKWs&) = delete;

    // Raises "Failed to connect Markedskraft webservice: " + lURL without an interface.
    void Connect(const QString& lURL, const QString& lUser, const QString& lPass);
    bool Connected() const { return bool(FMKPlannerPort); }
    // The zone of the local times sent (the project's), so that they go out as their UTC
    // instants whatever the computer's zone; without one the computer's.
    void SetZone(const TTZI& Zone) { FZone = Zone; }

    // One day's production plan in five-minute steps (289 positions).
    void ProductionPlanSend(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr,
                            const QString& lBusinessType, const TTimeValue& plan);
    // A manual (regulating) reserve bid of one direction for one day.
    void ManualPlanSend(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr, const QString& lGroupStr,
                        double lStartGrad, double lEndGrad, bool lUp, const TTimeValue& plan, const TTimeValue& price);
    // A frequency (primary) reserve bid of one direction for one day.
    void FreqPlanSend(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr, const QString& lGroupStr,
                      bool lUp, const TTimeValue& plan, const TTimeValue& price);

    // The documents as they are filled (the send operations use them), the local times of Zone.
    static TMKMessageHeader MessageHeader(TDateTime lStartTime, TDateTime lEndTime, const TTZI* Zone = nullptr);
    static TMKBidDocument ReserveBidDocument(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr,
                                             const QString& lBidId, double lStartGrad, double lEndGrad,
                                             const TTimeValue& plan, const TTimeValue& price,
                                             const TTZI* Zone = nullptr);
    static TMKOperationalScheduleDocument ProductionPlanDocument(TDateTime lStartTime, TDateTime lEndTime,
                                                                 const QString& lunitStr, const QString& lBusinessType,
                                                                 const TTimeValue& plan, const TTZI* Zone = nullptr);
    // Raises the reason text unless it is exactly "Message fully accepted".
    static void CheckAcknowledgement(const TMKAcknowledgementDocument& Ack);

private:
    const TTZI* Zone() const { return FZone ? &*FZone : nullptr; }

    std::shared_ptr<TSoapTransport> FHTTPRIO;
    std::unique_ptr<MKPlannerPort> FMKPlannerPort;
    std::optional<TTZI> FZone;
};

}  // namespace kx
