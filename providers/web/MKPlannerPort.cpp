/*
 * Turns power plans and reserve bids from local-time series into SOAP requests and sends them to
 * the planning service. TMKWs fills a document structure, an MKEnvelope overload serialises it,
 * the port posts it through the transport, and the acknowledgement comes back as a structure that
 * CheckAcknowledgement either accepts or raises. Times go out in UTC, while the series are read at
 * the matching local times, which keeps positions right on days the clocks change. TMKWs and its
 * port share one transport object, so the address and login set in Connect serve the later calls.
 * Connect has to come first: without a port the send methods return without sending.
 */
#include "providers/web/MKPlannerPort.h"

#include "timeseries/ZoneTimes.h"

#include <QtCore/QBuffer>
#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <QtCore/QUuid>
#include <QtCore/QXmlStreamWriter>
#include <cmath>

namespace kx {

// The strings are matched exactly by MKCoded before they are written, so a unit missing here makes
// its document fail while the envelope is being built. The bid and schedule documents filled below
// depend on MAW and MWH.
const QStringList& MKUnitOfMeasureTypeList()
{
    static const QStringList l{"MWH", "MAW", "MAH", "MAR", "KWT", "KWH"};
    return l;
}

const QStringList& MKRoleTypeList()
{
    // Built once, on the first call, and handed out by reference afterwards. The number is padded
    // to two digits, so 1 becomes "A01" and 31 becomes "A31"; without the padding "A4" would be
    // listed and the receiver role "A04" refused.
    static const QStringList l = [] {
        QStringList r;
        for (int i = 1; i <= 31; ++i) r << QStringLiteral("A%1").arg(i, 2, 10, QLatin1Char('0'));
        return r;
    }();
    return l;
}

// Values allowed in the codingScheme attribute. MessageHeader below uses A10 for the two parties
// and A01 for the domain, so those two entries must stay.
const QStringList& MKCodingSchemeType()
{
    static const QStringList l{"A01", "A10", "NAD", "NAL", "NAM", "NAT", "NAZ", "NBE", "NBA", "NBG", "NHR", "NCZ",
                               "NDK", "NEE", "NFI", "NFR", "NGE", "NDE", "NGI", "NGR", "NHU", "NIE", "NIT", "NKZ",
                               "NKG", "NLV", "NLI", "NLT", "NLU", "NMK", "NMD", "NMA", "NNL", "NNO", "NPL", "NPT",
                               "NRO", "NRU", "NCS", "NSK", "NSI", "NES", "NSE", "NCH", "NTR", "NUA", "NGB", "NYU"};
    return l;
}

const QStringList& MKCurrencyTypeList()
{
    static const QStringList l{"EUR", "USD", "DKK", "NOK", "CHF", "GBP", "SEK",
                               "PLN", "CZK", "SKK", "SIT", "HRK", "HUF"};
    return l;
}

// Despite the name, this list checks UnitTypeIdentification; UnitIdentification is free text and
// is written unchecked.
const QStringList& MKUnitIdentificationList()
{
    static const QStringList l{"PQ", "PW", "FQ"};
    return l;
}

namespace {

// A code-list value outside its list would be refused by the party: caught here first.
const QString& MKCoded(const QString& Value, const QStringList& List, const char* ListName)
{
    // The comparison is case-sensitive, so "mwh" is refused where "MWH" passes. The port builds
    // the whole envelope before it calls the transport, so this exception means that nothing was
    // sent.
    if (!List.contains(Value))
        throw Exception(QStringLiteral("'%1' is not a value of the code list %2").arg(Value, QLatin1String(ListName)));
    // The result is the caller's own string, not a copy, and must not be kept beyond that string's
    // lifetime.
    return Value;
}

// A member element of a value type: its value in the unqualified attribute "v".
void MKValue(QXmlStreamWriter& W, const QString& Ns, const char* Name, const QString& V)
{
    W.writeStartElement(Ns, QLatin1String(Name));
    W.writeAttribute(QStringLiteral("v"), V);
    W.writeEndElement();
}

// Overload for identifications: V is written as given, only its scheme is checked. The check runs
// when the element is already open, so a refusal leaves half an element in the writer and the
// output has to be dropped, as happens when the exception leaves MKEnvelopeOf.
void MKCoded(QXmlStreamWriter& W, const QString& Ns, const char* Name, const QString& V, const QString& Scheme)
{
    W.writeStartElement(Ns, QLatin1String(Name));
    W.writeAttribute(QStringLiteral("v"), V);
    W.writeAttribute(QStringLiteral("codingScheme"), MKCoded(Scheme, MKCodingSchemeType(), "CodingSchemeType"));
    W.writeEndElement();
}

void MKWriteHeader(QXmlStreamWriter& W, const TMKMessageHeader& H)
{
    // The header and its children keep their own namespace even when nested in a bid or schedule
    // document, so the parent's namespace must not be passed down here.
    const QString& ns = mkns::MessageHeader;
    W.writeStartElement(ns, QStringLiteral("MessageHeader"));
    MKValue(W, ns, "DocumentIdentification", H.DocumentIdentification);
    MKValue(W, ns, "DocumentVersion", QString::number(H.DocumentVersion));
    MKValue(W, ns, "DocumentType", H.DocumentType);
    MKValue(W, ns, "ProcessType", H.ProcessType);
    MKCoded(W, ns, "SenderIdentification", H.SenderIdentification, H.SenderCodingScheme);
    MKValue(W, ns, "SenderRole", MKCoded(H.SenderRole, MKRoleTypeList(), "RoleTypeList"));
    MKCoded(W, ns, "ReceiverIdentification", H.ReceiverIdentification, H.ReceiverCodingScheme);
    MKValue(W, ns, "ReceiverRole", MKCoded(H.ReceiverRole, MKRoleTypeList(), "RoleTypeList"));
    MKValue(W, ns, "DocumentDateTime", H.DocumentDateTime);
    // An unset optional value leaves its element out altogether; it is not written with an empty
    // "v". The domain's coding scheme is checked only when there is a domain.
    if (H.ScheduleTimeInterval) MKValue(W, ns, "ScheduleTimeInterval", *H.ScheduleTimeInterval);
    if (H.Domain) MKCoded(W, ns, "Domain", *H.Domain, H.DomainCodingScheme);
    W.writeEndElement();
}

// Writes the part that frequency and manual plans have in common; the two MKEnvelope overloads add
// the outer element that tells them apart. Units and currency pass through their code lists, and
// prices, quantities and gradients through MKDecimalText, so no exponent or "nan" reaches the XML.
void MKWriteBidDocument(QXmlStreamWriter& W, const TMKBidDocument& D)
{
    const QString& ns = mkns::BidDocument;
    W.writeStartElement(ns, QStringLiteral("BidDocument"));
    MKWriteHeader(W, D.MessageHeader);
    for (const TMKBidMessage& m : D.BidMessages) {
        W.writeStartElement(ns, QStringLiteral("BidMessage"));
        MKValue(W, ns, "BidIdentification", m.BidIdentification);
        MKValue(W, ns, "ContractIdentification", m.ContractIdentification);
        MKValue(W, ns, "BusinessType", m.BusinessType);
        MKValue(W, ns, "MeasurementUnitQuantity",
                MKCoded(m.MeasurementUnitQuantity, MKUnitOfMeasureTypeList(), "UnitOfMeasureTypeList"));
        MKValue(W, ns, "MeasurementUnitPrice",
                MKCoded(m.MeasurementUnitPrice, MKUnitOfMeasureTypeList(), "UnitOfMeasureTypeList"));
        MKValue(W, ns, "Currency", MKCoded(m.Currency, MKCurrencyTypeList(), "CurrencyTypeList"));
        if (m.UnitIdentification) MKValue(W, ns, "UnitIdentification", *m.UnitIdentification);
        MKValue(W, ns, "StartGradient", MKDecimalText(m.StartGradient));
        MKValue(W, ns, "StopGradient", MKDecimalText(m.StopGradient));
        MKValue(W, ns, "DeadTime", m.DeadTime);
        // Period has no structure of its own: its interval, resolution and positions are fields of
        // the bid message, and the nesting arises only here.
        W.writeStartElement(ns, QStringLiteral("Period"));
        MKValue(W, ns, "BidInterval", m.BidInterval);
        MKValue(W, ns, "Resolution", m.Resolution);
        for (const TMKBidInterval& i : m.Intervals) {
            W.writeStartElement(ns, QStringLiteral("Interval"));
            MKValue(W, ns, "Position", QString::number(i.Position));
            MKValue(W, ns, "Price", MKDecimalText(i.Price));
            MKValue(W, ns, "Quantity", MKDecimalText(i.Quantity));
            W.writeEndElement();
        }
        W.writeEndElement();  // Period
        W.writeEndElement();  // BidMessage
    }
    W.writeEndElement();
}

// The envelope around one body element written by Body.
template <typename F>
QByteArray MKEnvelopeOf(F&& Body)
{
    QByteArray out;
    // The buffer writes straight into out and does not own it, so out must be declared before the
    // buffer and the writer and outlive both.
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    w.writeStartDocument();
    // Namespaces declared before the first element are attached to that element, the Envelope, and
    // the elements inside reuse these prefixes. Declared later, they would not cover the Envelope,
    // and the writer would make up prefixes of its own. All of them are declared whichever
    // document follows.
    w.writeNamespace(QLatin1String(SoapEnvelopeNs), QStringLiteral("SOAP-ENV"));
    w.writeNamespace(mkns::Document, QStringLiteral("mkd"));
    w.writeNamespace(mkns::MessageHeader, QStringLiteral("hdr"));
    w.writeNamespace(mkns::BidDocument, QStringLiteral("bid"));
    w.writeNamespace(mkns::Schedule, QStringLiteral("os"));
    w.writeStartElement(QLatin1String(SoapEnvelopeNs), QStringLiteral("Envelope"));
    w.writeStartElement(QLatin1String(SoapEnvelopeNs), QStringLiteral("Body"));
    // Body must close every element it opens. The two end calls after it close whatever is
    // innermost, so an element left open would be closed in place of the SOAP Body.
    Body(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// A null element, a missing attribute and text that is not a number all give 0, so a version of 0
// in an acknowledgement cannot be told from one that was not given.
int MKIntAttr(const QDomElement& E)
{
    bool ok = false;
    const int v = E.attribute(QStringLiteral("v")).toInt(&ok);
    return ok ? v : 0;
}

// The port over SOAP: each operation picks its MKEnvelope overload by the document's type, posts
// it under the action "#" plus the operation's name, and reads the answer as an acknowledgement.
// It does not judge the answer; a refusal is returned like an acceptance, and the caller has to
// run CheckAcknowledgement.
class TMKPlannerPortSoap : public MKPlannerPort {
public:
    explicit TMKPlannerPortSoap(std::shared_ptr<TSoapTransport> T) : FT(std::move(T)) {}
    TMKAcknowledgementDocument FrequencyPlanSend(const TMKFrequencyPlanDocument& p) override
    {
        return ReadMKAcknowledgement(FT->Call(MKEnvelope(p), QStringLiteral("#FrequencyPlanSend")));
    }
    TMKAcknowledgementDocument ManualPlanSend(const TMKManualPlanDocument& p) override
    {
        return ReadMKAcknowledgement(FT->Call(MKEnvelope(p), QStringLiteral("#ManualPlanSend")));
    }
    TMKAcknowledgementDocument ProductionPlanSend(const TMKOperationalScheduleDocument& p) override
    {
        return ReadMKAcknowledgement(FT->Call(MKEnvelope(p), QStringLiteral("#ProductionPlanSend")));
    }

private:
    std::shared_ptr<TSoapTransport> FT;
};

}  // namespace

// The outer element is in the https document namespace, while the BidDocument inside it is in its
// own. The overload for manual plans differs only in the outer element's name.
QByteArray MKEnvelope(const TMKFrequencyPlanDocument& Doc)
{
    return MKEnvelopeOf([&](QXmlStreamWriter& w) {
        w.writeStartElement(mkns::Document, QStringLiteral("FrequencyPlanDocument"));
        MKWriteBidDocument(w, Doc.BidDocument);
        w.writeEndElement();
    });
}

QByteArray MKEnvelope(const TMKManualPlanDocument& Doc)
{
    return MKEnvelopeOf([&](QXmlStreamWriter& w) {
        w.writeStartElement(mkns::Document, QStringLiteral("ManualPlanDocument"));
        MKWriteBidDocument(w, Doc.BidDocument);
        w.writeEndElement();
    });
}

// Kept apart from the envelope so that the bare document can go into another writer. That writer
// must already hold the namespace declarations if the prefixes are to match those in MKEnvelopeOf.
void WriteMKOperationalScheduleDocument(QXmlStreamWriter& w, const TMKOperationalScheduleDocument& Doc)
{
    const QString& ns = mkns::Schedule;
    w.writeStartElement(ns, QStringLiteral("OperationalScheduleDocument"));
    MKWriteHeader(w, Doc.MessageHeader);
    for (const TMKScheduleTimeSeries& s : Doc.TimeSeries) {
        w.writeStartElement(ns, QStringLiteral("OperationalScheduleTimeSeries"));
        MKValue(w, ns, "TimeSeriesIdentification", s.TimeSeriesIdentification);
        MKValue(w, ns, "TimeSeriesVersion", QString::number(s.TimeSeriesVersion));
        MKValue(w, ns, "BusinessType", s.BusinessType);
        MKValue(w, ns, "Product", s.Product);
        MKValue(w, ns, "MeasurementUnit",
                MKCoded(s.MeasurementUnit, MKUnitOfMeasureTypeList(), "UnitOfMeasureTypeList"));
        if (s.UnitIdentification) MKValue(w, ns, "UnitIdentification", *s.UnitIdentification);
        // ProductionPlanDocument leaves this value unset, so its documents carry no such element;
        // a caller that sets it must use an entry of the list.
        if (s.UnitTypeIdentification)
            MKValue(w, ns, "UnitTypeIdentification",
                    MKCoded(*s.UnitTypeIdentification, MKUnitIdentificationList(), "UnitIdentificationList"));
        w.writeStartElement(ns, QStringLiteral("Period"));
        MKValue(w, ns, "TimeInterval", s.TimeInterval);
        MKValue(w, ns, "Resolution", s.Resolution);
        for (const TMKScheduleInterval& i : s.Intervals) {
            w.writeStartElement(ns, QStringLiteral("Interval"));
            MKValue(w, ns, "Position", QString::number(i.Position));
            MKValue(w, ns, "Quantity", MKDecimalText(i.Quantity));
            w.writeEndElement();
        }
        w.writeEndElement();  // Period
        w.writeEndElement();
    }
    w.writeEndElement();
}

// Unlike the two bid documents, the schedule gets no outer element in the document namespace: it
// stands directly in the SOAP Body.
QByteArray MKEnvelope(const TMKOperationalScheduleDocument& Doc)
{
    return MKEnvelopeOf([&](QXmlStreamWriter& w) { WriteMKOperationalScheduleDocument(w, Doc); });
}

TMKAcknowledgementDocument ReadMKAcknowledgement(const QDomElement& Body)
{
    const QString& ns = mkns::Acknowledgement;
    const QDomElement doc = SoapChild(Body, ns, QStringLiteral("AcknowledgementDocument"));
    // Only a missing document is an error here. Details absent further down are left as empty text
    // or 0, and CheckAcknowledgement decides later whether what remains is enough.
    if (doc.isNull()) throw Exception(QStringLiteral("Markedskraft webservice answered without an acknowledgement"));
    TMKAcknowledgementDocument a;
    const QDomElement ack = SoapChild(doc, ns, QStringLiteral("Acknowledgement"));
    a.ReceivingDocumentIdentification =
        SoapChild(ack, ns, QStringLiteral("ReceivingDocumentIdentification")).attribute(QStringLiteral("v"));
    a.ReceivingDocumentVersion = MKIntAttr(SoapChild(ack, ns, QStringLiteral("ReceivingDocumentVersion")));
    a.ReceivingDocumentType =
        SoapChild(ack, ns, QStringLiteral("ReceivingDocumentType")).attribute(QStringLiteral("v"));
    const QDomElement reason = SoapChild(ack, ns, QStringLiteral("Reason"));
    a.HasReason = !reason.isNull();
    if (a.HasReason) {
        a.Reason.ReasonCode = SoapChild(reason, ns, QStringLiteral("ReasonCode")).attribute(QStringLiteral("v"));
        const QDomElement text = SoapChild(reason, ns, QStringLiteral("ReasonText"));
        // HasText records that the "v" attribute exists, not that it has content. A ReasonText
        // with an empty "v" therefore counts as a reason given, and one without "v" does not.
        a.Reason.HasText = !text.isNull() && text.hasAttribute(QStringLiteral("v"));
        a.Reason.ReasonText = text.attribute(QStringLiteral("v"));
    }
    return a;
}

std::unique_ptr<MKPlannerPort> GetMKPlannerPort(bool UseWSDL, const QString& Addr,
                                                std::shared_ptr<TSoapTransport> HTTPRIO)
{
    QString addr = Addr;
    // Only an empty address is replaced by a default. One made of blanks is kept, reaches the test
    // below and gives a null port.
    if (addr.isEmpty()) addr = UseWSDL ? MKDefaultWsdl : MKDefaultEndpoint;
    // The service description names the endpoint at its own address.
    if (UseWSDL) addr = addr.section(u'?', 0, 0);
    // Tested after the query is cut off, so a description address such as "?wsdl", which leaves
    // nothing before the question mark, also gives null. Callers must check the result before
    // using it.
    if (addr.trimmed().isEmpty()) return nullptr;
    if (!HTTPRIO) HTTPRIO = std::make_shared<TSoapTransport>();
    // This overwrites the address in a transport the caller passed in, so everyone sharing that
    // transport moves to the new address with it.
    HTTPRIO->Url = addr;
    return std::make_unique<TMKPlannerPortSoap>(std::move(HTTPRIO));
}

// The rule is that of one year, taken from Time. A period that runs into another year needs the
// rule looked up again for times there.
TTZI MKComputerZone(TDateTime Time) { return TimeZoneInfoForYear(QTimeZone::systemTimeZone(), YearOf(Time)); }

QString MKUtcMinuteText(TDateTime LocalTime, const TTZI* Zone)
{
    // With no Zone, each time is converted by the rule of its own year. At two hours ahead of UTC,
    // 1 July 2024 00:00 becomes "2024-06-30T22:00Z".
    const TDateTime utc = ZoneLocalToUtc(LocalTime, Zone ? *Zone : MKComputerZone(LocalTime));
    // Minutes are "nn" because "mm" means the month, and the quoted characters are copied
    // literally instead of being read as format codes or as the locale's separators.
    return FormatDateTime(QStringLiteral("yyyy'-'mm'-'dd'T'hh':'nn"), utc) + QLatin1Char('Z');
}

std::vector<TDateTime> MKUtcSteps(TDateTime lStartTime, TDateTime lEndTime, const TTZI& Zone, int Seconds)
{
    std::vector<TDateTime> out;
    // Whole milliseconds keep the steps evenly spaced however many are added. The conversion to
    // UTC comes first, so a clock change inside the interval alters the number of steps and not
    // their length.
    const int64_t from = DateTimeToMilliseconds(ZoneLocalToUtc(lStartTime, Zone));
    // The interval's end is the last second of its day: its step ends a second later.
    const int64_t to = DateTimeToMilliseconds(ZoneLocalToUtc(lEndTime, Zone)) + 1000;
    // A step is kept only if it fits completely, so a partial one at the end is dropped. In
    // Denmark 27 October 2024, 00:00:00 to 23:59:59, runs from 22:00Z on the 26th to 23:00Z on the
    // 27th once the second is added: 25 hourly steps. Seconds must be positive, since the loop
    // advances by it.
    for (int64_t t = from; t + int64_t(Seconds) * 1000 <= to; t += int64_t(Seconds) * 1000)
        out.push_back(MillisecondsToDateTime(t));
    return out;
}

QString MKIntervalText(TDateTime lStartTime, TDateTime lEndTime, const TTZI* Zone)
{
    // The end loses its seconds like the start: a Danish winter day ending at 23:59:59 is written
    // with an end of 22:59Z, not 23:00Z.
    return MKUtcMinuteText(lStartTime, Zone) + QLatin1Char('/') + MKUtcMinuteText(lEndTime, Zone);
}

QString MKNewDocumentId()
{
    // Id128 is the form without braces and hyphens. Each call gives a new value, so sending the
    // same plan again produces a document with another identification.
    return QUuid::createUuid().toString(QUuid::Id128).toLower();
}

QString MKDecimalText(double Value)
{
    // XML decimals have no form for infinity or not-a-number, so both are sent as 0 and cannot be
    // told from a real zero afterwards.
    if (!std::isfinite(Value)) Value = 0;
    // Fixed notation with nine decimals, then trimmed: 12.5 goes from "12.500000000" to "12.5".
    // For 100 the trimming of zeros stops at the point, which is removed next, so the zeros of the
    // whole number survive.
    QString s = QString::number(Value, 'f', 9);
    while (s.endsWith(u'0')) s.chop(1);
    if (s.endsWith(u'.')) s.chop(1);
    // A tiny negative such as -0.0000000001 rounds to "-0.000000000" and is trimmed to "-0"; it is
    // sent as plain zero.
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

// ---- the client -----------------------------------------------------------------------------------

TMKWs::TMKWs() : FHTTPRIO(std::make_shared<TSoapTransport>()) {}

TMKWs::~TMKWs() = default;

// Prepares the transport and the port without contacting the service, so a wrong login or address
// first shows when something is sent. An empty lURL selects the default endpoint. If no port
// results, the earlier one is gone too and Connected() becomes false.
void TMKWs::Connect(const QString& lURL, const QString& lUser, const QString& lPass)
{
    FHTTPRIO->Url = lURL;
    FHTTPRIO->UserName = lUser;
    FHTTPRIO->Password = lPass;
    FMKPlannerPort = GetMKPlannerPort(false, lURL, FHTTPRIO);
    if (!FMKPlannerPort) throw Exception(QStringLiteral("Failed to connect Markedskraft webservice: ") + lURL);
}

// Fills the header shared by all three kinds of document. The version stays at 1 because every
// call draws a new identification. Sender and receiver carry the same number and scheme and differ
// only in their role, so the roles must not be swapped.
TMKMessageHeader TMKWs::MessageHeader(TDateTime lStartTime, TDateTime lEndTime, const TTZI* Zone)
{
    TMKMessageHeader h;
    h.DocumentIdentification = MKNewDocumentId();
    h.DocumentVersion = 1;
    h.DocumentType = QStringLiteral("Z01");
    h.ProcessType = QStringLiteral("DK-OP");
    h.SenderIdentification = QStringLiteral("7080000729821");
    h.SenderCodingScheme = QStringLiteral("A10");
    h.SenderRole = QStringLiteral("A08");
    h.ReceiverIdentification = QStringLiteral("7080000729821");
    h.ReceiverCodingScheme = QStringLiteral("A10");
    h.ReceiverRole = QStringLiteral("A04");
    h.Domain = QStringLiteral("10YDK-1--------W");
    h.DomainCodingScheme = QStringLiteral("A01");
    // The moment of filling, in UTC with a trailing "Z"; it does not depend on the plan's period
    // or Zone.
    h.DocumentDateTime = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    h.ScheduleTimeInterval = MKIntervalText(lStartTime, lEndTime, Zone);
    return h;
}

// Builds one bid message with hourly positions; ManualPlanSend and FreqPlanSend differ in the
// identification and gradients they pass. Resolution and the 3600-second step below state the same
// length and must be changed together.
TMKBidDocument TMKWs::ReserveBidDocument(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr,
                                         const QString& lBidId, double lStartGrad, double lEndGrad,
                                         const TTimeValue& plan, const TTimeValue& price, const TTZI* Zone)
{
    TMKBidDocument d;
    d.MessageHeader = MessageHeader(lStartTime, lEndTime, Zone);
    TMKBidMessage m;
    m.BidIdentification = lBidId;
    m.ContractIdentification = QStringLiteral("MAKDK-W-B-2007-1");
    m.BusinessType = QStringLiteral("BID");
    m.MeasurementUnitQuantity = QStringLiteral("MAW");
    m.MeasurementUnitPrice = QStringLiteral("MWH");
    m.Currency = QStringLiteral("DKK");
    m.UnitIdentification = lunitStr;
    m.StartGradient = lStartGrad;
    m.StopGradient = lEndGrad;
    m.DeadTime = QStringLiteral("PT0S");
    m.BidInterval = MKIntervalText(lStartTime, lEndTime, Zone);
    m.Resolution = QStringLiteral("PT1H");
    // One entry per UTC hour of the interval: 23 and 25 on the days the clocks change,
    // both passes through the repeated hour with that local hour's values.
    const TTZI zone = Zone ? *Zone : MKComputerZone(lStartTime);
    const std::vector<TDateTime> hours = MKUtcSteps(lStartTime, lEndTime, zone, 3600);
    for (size_t i = 0; i < hours.size(); ++i) {
        // The series are indexed by local time, so each UTC hour is converted back before the
        // lookup.
        const TDateTime t = ZoneUtcToLocal(hours[i], zone);
        // The order is position, price, quantity, the reverse of the plan and price parameters.
        // Both are plain doubles, so a mix-up would compile unnoticed. Positions start at 1.
        m.Intervals.push_back({int(i) + 1, price.Value(t), plan.Value(t)});
    }
    d.BidMessages.push_back(std::move(m));
    return d;
}

TMKOperationalScheduleDocument TMKWs::ProductionPlanDocument(TDateTime lStartTime, TDateTime lEndTime,
                                                             const QString& lunitStr, const QString& lBusinessType,
                                                             const TTimeValue& plan, const TTZI* Zone)
{
    TMKOperationalScheduleDocument d;
    d.MessageHeader = MessageHeader(lStartTime, lEndTime, Zone);
    TMKScheduleTimeSeries s;
    // Unit "ABC" with business type "X" gives "ABC_X", so series for the same unit stay distinct
    // by business type.
    s.TimeSeriesIdentification = lunitStr + QLatin1Char('_') + lBusinessType;
    s.TimeSeriesVersion = 1;
    s.BusinessType = lBusinessType;
    s.Product = QStringLiteral("8716867000016");
    s.MeasurementUnit = QStringLiteral("MWH");
    s.UnitIdentification = lunitStr;
    s.TimeInterval = MKIntervalText(lStartTime, lEndTime, Zone);
    s.Resolution = QStringLiteral("PT5M");
    // The five-minute steps of the interval in UTC (288 on a day, 276 and 300 on the days
    // the clocks change) and its end point.
    const TTZI zone = Zone ? *Zone : MKComputerZone(lStartTime);
    std::vector<TDateTime> steps = MKUtcSteps(lStartTime, lEndTime, zone, 300);
    // Appends the closing point five minutes after the last step starts. On a normal day step 288
    // starts at 23:55, so position 289 reads the plan at 00:00 of the following day, and the
    // series must be meaningful there as well.
    steps.push_back(IncSecond(steps.empty() ? ZoneLocalToUtc(lStartTime, zone) : steps.back(), 300));
    for (size_t i = 0; i < steps.size(); ++i)
        s.Intervals.push_back({int(i) + 1, plan.Value(ZoneUtcToLocal(steps[i], zone))});
    d.TimeSeries.push_back(std::move(s));
    return d;
}

// An acceptance must also state its reason: an acknowledgement without a reason text is raised as
// an error. The text is compared exactly, so any other wording, even a difference in case, counts
// as a refusal and becomes the exception's message.
void TMKWs::CheckAcknowledgement(const TMKAcknowledgementDocument& Ack)
{
    if (!Ack.HasReason || !Ack.Reason.HasText)
        throw Exception(QStringLiteral("Markedskraft webservice gave no reason in its acknowledgement"));
    if (Ack.Reason.ReasonText != QLatin1String("Message fully accepted")) throw Exception(Ack.Reason.ReasonText);
}

void TMKWs::ProductionPlanSend(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr,
                               const QString& lBusinessType, const TTimeValue& plan)
{
    // Without a connection the call ends silently, as in the other two send methods. A normal
    // return therefore proves acceptance only if Connected() was true.
    if (!FMKPlannerPort) return;
    CheckAcknowledgement(FMKPlannerPort->ProductionPlanSend(
        ProductionPlanDocument(lStartTime, lEndTime, lunitStr, lBusinessType, plan, Zone())));
}

void TMKWs::ManualPlanSend(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr, const QString& lGroupStr,
                           double lStartGrad, double lEndGrad, bool lUp, const TTimeValue& plan,
                           const TTimeValue& price)
{
    if (!FMKPlannerPort) return;
    // The direction is appended directly, so group "G1" gives "G1Up" or "G1Down". The frequency
    // plan puts an underscore in between and gives "G1_Up".
    TMKManualPlanDocument d{ReserveBidDocument(lStartTime, lEndTime, lunitStr,
                                               lGroupStr + (lUp ? QStringLiteral("Up") : QStringLiteral("Down")),
                                               lStartGrad, lEndGrad, plan, price, Zone())};
    CheckAcknowledgement(FMKPlannerPort->ManualPlanSend(d));
}

void TMKWs::FreqPlanSend(TDateTime lStartTime, TDateTime lEndTime, const QString& lunitStr, const QString& lGroupStr,
                         bool lUp, const TTimeValue& plan, const TTimeValue& price)
{
    if (!FMKPlannerPort) return;
    // Frequency bids have no gradients to pass in, so both are written as 0 and the elements still
    // appear in the document.
    TMKFrequencyPlanDocument d{ReserveBidDocument(
        lStartTime, lEndTime, lunitStr,
        lGroupStr + QLatin1Char('_') + (lUp ? QStringLiteral("Up") : QStringLiteral("Down")), 0, 0, plan, price,
        Zone())};
    CheckAcknowledgement(FMKPlannerPort->FrequencyPlanSend(d));
}

}  // namespace kx
