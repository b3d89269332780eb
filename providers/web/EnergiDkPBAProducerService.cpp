/*
 * Turns typed calls to the PBA producer service into SOAP requests and reads the answers back into
 * plain structs. Each operation builds its own TPBAWriter, writes its parameters, and passes it to
 * Call, which sends the finished bytes through the shared transport and returns the result
 * element, or a null one. Shared helpers then read that element by field name, so a missing or nil
 * field ends as an empty optional and a missing list as an empty vector. Enumerated values are
 * plain strings, checked against the lists at the top before a request leaves. The security header
 * is put in by a separate step on the finished bytes, which relies on the exact text of the body
 * tag the writer makes.
 */
#include "providers/web/EnergiDkPBAProducerService.h"

#include <QtCore/QBuffer>
#include <QtCore/QTimeZone>
#include <QtCore/QXmlStreamWriter>

#include "foundation/GridClock.h"
#include "platform/rtl/NumFormat.h"

namespace kx {

// Values that both operator plan requests accept. As in the lists below, the strings go into the
// request exactly as spelled here, so altering one alters what the service receives. The
// function-local static is built on first use and lives until the program ends, so the returned
// reference stays valid.
const QStringList& PBAOperatorPlanType()
{
    static const QStringList l{"OriginalPlan", "PlanWithIntraday", "PlanWithIntradayAndActivation"};
    return l;
}
// Checked for the plan type of SendProductionPlan, and only when the caller has set one.
const QStringList& PBAPlanType()
{
    static const QStringList l{"Production", "Consumption"};
    return l;
}
// What GetMarketResults can be asked for. The RequestedType of its answer is not held against this
// list but kept as text.
const QStringList& PBAMarketRequestType()
{
    static const QStringList l{"NordPoolBidResult", "ManualReserve",       "FrequencyReserve",
                               "IntradayTrade",     "ActivatedRegulation", "LFCReserve"};
    return l;
}
// The states Watchdog may report; another text throws before anything is sent.
const QStringList& PBASystemStatus()
{
    static const QStringList l{"Ok", "Warning", "Error", "FatalError"};
    return l;
}
// Used in both directions of the producer series: for the types asked for and for the SerieType of
// series that are sent.
const QStringList& PBAProducerSerieType()
{
    static const QStringList l{"CapacityMax", "CapacityMin",      "TotalMax",
                               "TotalMin",    "HeatNeedForecast", "AccuTankFillingForecast"};
    return l;
}
// Kinds of data CheckForUpdates can ask the change time of. Today's and tomorrow's plans are
// separate values, so a caller interested in both must list both.
const QStringList& PBAUpdateTimeType()
{
    static const QStringList l{"SpotPrognosis",           "SpotPrice",
                               "RegulationPrice",         "NordpoolBidResults",
                               "ManualReservesBidResult", "FreqReservesBidResult",
                               "EffectPlanToday",         "EffectPlanTomorrow",
                               "IntradayTraded",          "ManualRegulationActivation",
                               "OperatorPlanToday",       "OperatorPlanTomorrow",
                               "HeatNeedForecast",        "AccuTankFillingForecast"};
    return l;
}
// Shared by GetReadings, where the values are the filter, and SendReadings, where each reading may
// name its own.
const QStringList& PBAReadingType()
{
    static const QStringList l{"ElProduction",           "ElConsumption", "ElProductionEnergiNet",
                               "ElConsumptionEnergiNet", "Accumulator",   "HeatDelivery"};
    return l;
}
// Kinds of bid for SendMarketBids. The direction is part of the value, as in RegulationUp and
// RegulationDown, so it need not be told from the sign of a quantity.
const QStringList& PBAMarketSerieBidType()
{
    static const QStringList l{"NordpoolHourBids",        "BlockbidPurchase",    "BlockbidSale",
                               "FreqencyReserveUp",       "FreqencyReserveDown", "RegulationUp",
                               "RegulationDown",          "ManualReserveBidUp",  "ManualReserveBidDown",
                               "ProfileBlockbidPurchase", "ProfileBlockbidSale", "FlexibleBidPurchase",
                               "FlexibleBidSale"};
    return l;
}
const QStringList& PBAMarketSerieType()
{
    static const QStringList l{"Up", "Down", "Sold", "Purchased", "Sum"};
    return l;
}

// Writes the date and time fields as they stand, with milliseconds, and adds a designator; the
// clock fields are never converted. With ZForm the caller must therefore hand in fields that are
// already UTC, which UtcZ sees to.
QString PBADateTimeText(const QDateTime& Value, bool ZForm)
{
    const QString fields = Value.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T') +
                           Value.time().toString(QStringLiteral("HH:mm:ss.zzz"));
    if (ZForm) return fields + QLatin1Char('Z');
    // A value of a stated offset or zone goes with it; any other with the computer's offset.
    const bool stated = Value.timeSpec() == Qt::OffsetFromUTC || Value.timeSpec() == Qt::TimeZone;
    // Qt gives the offset in seconds, the text needs minutes. For a value without a stated zone
    // the offset is looked up for that very date, so a computer on Danish time gives 60 in January
    // and 120 in July.
    const int offset =
        (stated ? Value.offsetFromUtc() : QDateTime(Value.date(), Value.time(), Qt::LocalTime).offsetFromUtc()) / 60;
    // A zero offset takes the short form, so the result equals that of ZForm for the same fields.
    if (offset == 0) return fields + QLatin1Char('Z');
    // The sign is split off first, since dividing a negative number would put a minus into both
    // parts. An offset of -90 gives a = 90, then 90 / 60 = 1 and 90 % 60 = 30, written as -01:30.
    const int a = std::abs(offset);
    return fields + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2").arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
}

// Gives back a UTC value whatever offset the text had: 14:00 with +02:00 comes out as 12:00 UTC.
// Callers that show local time have to convert it.
QDateTime PBAReadDateTime(const QString& Text)
{
    // An instant: its designator applied, none meaning UTC.
    TSourceTime t;
    // Text that can't be parsed, an empty one included, is an error here and not a missing value;
    // the optional readers must sort out absent fields before they call this.
    if (!ReadIsoSourceTime(Text, t)) throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(Text));
    return DateTimeToQDateTime(t.Time, QTimeZone::utc());
}

// Replaces all that stands before the body with a new envelope start and a security header holding
// a timestamp and a user name token. The body and the closing tags are kept byte for byte. Request
// is changed only at the last line, so a throw leaves it as it was.
void PBAInsertSecurityHeader(QByteArray& Request, const QString& UserName, const QString& Password,
                             const QDateTime& Now)
{
    // Matched as raw bytes, not as XML. Another prefix, or an attribute or namespace declaration
    // on the body element, would make the search fail, so this text and the start of TPBAWriter
    // must change together.
    static const QByteArray bodyTag = "<SOAP-ENV:Body>";
    const qsizetype at = Request.indexOf(bodyTag);
    if (at < 0) throw Exception(QStringLiteral("The request has no SOAP body"));
    // User name and password are free text; an unescaped & or < in either would make the request
    // malformed XML.
    const auto escaped = [](const QString& s) { return s.toHtmlEscaped().toUtf8(); };
    // Converted to local time so that the false form below writes it with the computer's own
    // offset.
    const QDateTime local = Now.toLocalTime();
    const QByteArray created = PBADateTimeText(local, false).toUtf8();
    // The header is valid for 300 seconds from Now: created at 12:00:00, it expires at 12:05:00.
    // It has to be made anew for each request, close to the time of sending.
    const QByteArray expires = PBADateTimeText(local.addSecs(300), false).toUtf8();
    QByteArray h;
    const auto line = [&h](const QByteArray& l) { h += l + "\r\n"; };
    // This start tag is closed by the end tag already in Request, so the prefix must be the same
    // as the writer's. Only the two namespaces declared here exist on the envelope; anything the
    // body needs must be declared inside the body.
    line(
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:u=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">");
    line("<SOAP-ENV:Header>");
    line(
        "    <o:Security SOAP-ENV:mustUnderstand=\"1\" "
        "xmlns:o=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\">");
    line("        <u:Timestamp u:Id=\"_0\">");
    line("            <u:Created>" + created + "</u:Created>");
    line("            <u:Expires>" + expires + "</u:Expires>");
    line("        </u:Timestamp>");
    line("        <o:UsernameToken u:Id=\"" + PBATokenId.toUtf8() + "\">");
    line("            <o:Username>" + escaped(UserName) + "</o:Username>");
    line(
        "            <o:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
        "oasis-200401-wss-username-token-profile-1.0#PasswordText\">" +
        escaped(Password) + "</o:Password>");
    line("        </o:UsernameToken>");
    line("    </o:Security>");
    line("</SOAP-ENV:Header>");
    // The cut starts at the body tag itself, so the old XML declaration, the old envelope tag and
    // the declarations on it all go.
    Request = h + Request.mid(at);
}

namespace {

// The invariant settings keep the decimal point whatever the computer's regional settings; with
// Danish ones 12.5 would otherwise become 12,5, which is not a valid XML number.
QString PBADbl(double v)
{
    return FloatToStr(v, TFormatSettings::Invariant());
}

// Builds one request. The constructor opens envelope, body and operation element, the caller adds
// the parameters, and Finish closes all three. An instance serves a single call.
class TPBAWriter {
public:
    // The order of these three members matters: the buffer points at Out and the stream writer at
    // the buffer, so each must be constructed after the one it uses and destroyed before it.
    QByteArray Out;
    QBuffer Buffer{&Out};
    QXmlStreamWriter W{&Buffer};

    explicit TPBAWriter(const QString& Operation) : FOperation(Operation)
    {
        Buffer.open(QIODevice::WriteOnly);
        W.writeStartDocument();
        // A namespace written before a start element is declared on that next element. This fixes
        // the prefix SOAP-ENV, which PBAInsertSecurityHeader looks for as text; left to itself the
        // stream writer would make up a prefix.
        W.writeNamespace(QLatin1String(SoapEnvelopeNs), QStringLiteral("SOAP-ENV"));
        W.writeStartElement(QLatin1String(SoapEnvelopeNs), QStringLiteral("Envelope"));
        W.writeStartElement(QLatin1String(SoapEnvelopeNs), QStringLiteral("Body"));
        // Declared on the operation's element: the envelope's start, with everything
        // declared there, is replaced on the way out, and the body's tag stays bare.
        W.writeStartElement(QStringLiteral("tns:") + Operation);
        // With these prefixes known on the operation's element, every element below that is
        // written by namespace finds its prefix here. Without them the stream writer would invent
        // one and repeat the declaration on element after element.
        W.writeNamespace(pbans::Service, QStringLiteral("tns"));
        W.writeNamespace(pbans::DataContract, QStringLiteral("dc"));
        W.writeNamespace(pbans::Instance, QStringLiteral("i"));
    }
    // Closes operation, body and envelope in that order. Nothing may be written to W afterwards,
    // and the bytes are complete only now.
    QByteArray Finish()
    {
        W.writeEndElement();
        W.writeEndElement();
        W.writeEndElement();
        W.writeEndDocument();
        return Out;
    }
    void Text(const QString& Ns, const QString& Name, const QString& V) { W.writeTextElement(Ns, Name, V); }
    void Nil(const QString& Ns, const QString& Name)
    {
        W.writeStartElement(Ns, Name);
        W.writeAttribute(pbans::Instance, QStringLiteral("nil"), QStringLiteral("true"));
        W.writeEndElement();
    }
    // The form travels with the value: each TPBADateTime says itself whether it goes out with Z or
    // with an offset.
    void Date(const QString& Ns, const QString& Name, const TPBADateTime& D)
    {
        Text(Ns, Name, PBADateTimeText(D.Value, D.ZForm));
    }
    const QString& Operation() const { return FOperation; }

private:
    QString FOperation;
};

const QString& PBADc()
{
    return pbans::DataContract;
}

// An exact, case-sensitive comparison: "Up" passes where "Up" is listed, "up" does not. It runs
// while the request is still being built, so a wrong value throws before anything is sent. Name
// serves only the message.
void PBACheckEnum(const QString& V, const QStringList& List, const char* Name)
{
    if (!List.contains(V)) throw Exception(QStringLiteral("'%1' is not a value of %2").arg(V, QLatin1String(Name)));
}

// An unset field leaves its element out altogether, which is not the same as a price of 0, written
// as 0. The elements stand in alphabetical order, the default order of data contract members; a
// new field should go in at its place in that order. The other writers below keep to it too.
void WriteMarketData(TPBAWriter& w, const TPBAMarketData& m)
{
    w.W.writeStartElement(PBADc(), QStringLiteral("MarketData"));
    if (m.Price) w.Text(PBADc(), QStringLiteral("Price"), PBADbl(*m.Price));
    if (m.QuantityMW) w.Text(PBADc(), QStringLiteral("QuantityMW"), PBADbl(*m.QuantityMW));
    if (m.TimeUTC) w.Date(PBADc(), QStringLiteral("TimeUTC"), *m.TimeUTC);
    w.W.writeEndElement();
}

// One bid with its points. The external id and the link to another external id are passed on as
// the caller set them; whether a linked bid exists is not checked here.
void WriteMarketDataBid(TPBAWriter& w, const TPBAMarketDataBid& b)
{
    w.W.writeStartElement(PBADc(), QStringLiteral("MarketDataBid"));
    if (b.DataSetIdentifier)
        w.Text(PBADc(), QStringLiteral("DataSetIdentifier"), QString::number(*b.DataSetIdentifier));
    if (b.ExternalId) w.Text(PBADc(), QStringLiteral("ExternalId"), *b.ExternalId);
    if (b.ExternalIdLink) w.Text(PBADc(), QStringLiteral("ExternalIdLink"), *b.ExternalIdLink);
    if (b.Length) {
        w.W.writeStartElement(PBADc(), QStringLiteral("Length"));
        // The prefix ser occurs only inside the attribute's value, where the stream writer does
        // not see it as a namespace, so it must be declared by hand. The type attribute marks the
        // text as a duration; the text itself goes out as the caller gave it.
        w.W.writeNamespace(pbans::Serialization, QStringLiteral("ser"));
        w.W.writeAttribute(pbans::Instance, QStringLiteral("type"), QStringLiteral("ser:duration"));
        w.W.writeCharacters(*b.Length);
        w.W.writeEndElement();
    }
    // List and items share the name MarketData, so the elements are nested one in the other. A
    // list that is set but empty still gives the outer element, an unset one gives nothing.
    if (b.MarketData) {
        w.W.writeStartElement(PBADc(), QStringLiteral("MarketData"));
        for (const TPBAMarketData& m : *b.MarketData) WriteMarketData(w, m);
        w.W.writeEndElement();
    }
    if (b.SerieType) {
        PBACheckEnum(*b.SerieType, PBAMarketSerieBidType(), "MarketSerieBidType");
        w.Text(PBADc(), QStringLiteral("SerieType"), *b.SerieType);
    }
    w.W.writeEndElement();
}

// ---- reading ----

bool PBAIsNil(const QDomElement& E)
{
    return E.attributeNS(pbans::Instance, QStringLiteral("nil")) == QLatin1String("true");
}

// Makes a nil field look the same as a missing one, so the readers below need a single isNull test
// for both.
QDomElement PBAField(const QDomElement& Parent, const char* Name)
{
    const QDomElement e = SoapChild(Parent, PBADc(), QLatin1String(Name));
    return PBAIsNil(e) ? QDomElement() : e;
}

// The number is read with the invariant settings, as PBADbl writes it, and spaces or line breaks
// around it are dropped first.
std::optional<double> PBAReadDouble(const QDomElement& Parent, const char* Name)
{
    const QDomElement e = PBAField(Parent, Name);
    if (e.isNull()) return std::nullopt;
    return StrToFloat(e.text().trimmed(), TFormatSettings::Invariant());
}

std::optional<int> PBAReadInt(const QDomElement& Parent, const char* Name)
{
    const QDomElement e = PBAField(Parent, Name);
    if (e.isNull()) return std::nullopt;
    return StrToInt(e.text().trimmed());
}

// The text is not trimmed. An element that is present but empty gives an empty string, while a
// missing or nil one gives no value.
std::optional<QString> PBAReadText(const QDomElement& Parent, const char* Name)
{
    const QDomElement e = PBAField(Parent, Name);
    if (e.isNull()) return std::nullopt;
    return e.text();
}

// The value read is always in UTC, also for fields whose name does not say so, such as Time and
// LastChanged.
std::optional<QDateTime> PBAReadTime(const QDomElement& Parent, const char* Name)
{
    const QDomElement e = PBAField(Parent, Name);
    if (e.isNull()) return std::nullopt;
    return PBAReadDateTime(e.text());
}

// Missing, nil and empty lists all give an empty vector, because a null element has no children to
// loop over. Items are matched by local name alone, in whatever namespace, and other children are
// skipped. The order of the answer is kept.
template <typename T, typename F>
std::vector<T> PBAReadList(const QDomElement& Parent, const char* Name, const char* ItemName, F&& ReadItem)
{
    std::vector<T> out;
    const QDomElement list = PBAField(Parent, Name);
    for (QDomElement c = list.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (c.localName() == QLatin1String(ItemName)) out.push_back(ReadItem(c));
    return out;
}

// For the operations that name the time TimeUTC; ReadPowerData does the same for those that name
// it Time. The wrong one of the two would not fail but leave every time empty.
TPBAPowerDataUTC ReadPowerDataUTC(const QDomElement& e)
{
    return {PBAReadDouble(e, "QuantityMW"), PBAReadTime(e, "TimeUTC")};
}

TPBAPowerData ReadPowerData(const QDomElement& e)
{
    return {PBAReadDouble(e, "QuantityMW"), PBAReadTime(e, "Time")};
}

TPBAMarketData ReadMarketData(const QDomElement& e)
{
    TPBAMarketData m;
    m.Price = PBAReadDouble(e, "Price");
    m.QuantityMW = PBAReadDouble(e, "QuantityMW");
    // The time read is UTC, so it is marked for the Z form; if the point is later written in a
    // bid, it goes out as the same instant.
    if (std::optional<QDateTime> t = PBAReadTime(e, "TimeUTC")) m.TimeUTC = TPBADateTime{*t, true};
    return m;
}

// Converts before the Z is added, as PBADateTimeText does not convert: 14:00 at +02:00 becomes
// 12:00Z, where a Z alone would move the instant by two hours.
QString UtcZ(const QDateTime& T)
{
    return PBADateTimeText(T.toUTC(), true);
}

void WritePowerDataUTC(TPBAWriter& w, const char* ItemName, const TPBAPowerDataUTC& d)
{
    w.W.writeStartElement(PBADc(), QLatin1String(ItemName));
    if (d.QuantityMW) w.Text(PBADc(), QStringLiteral("QuantityMW"), PBADbl(*d.QuantityMW));
    if (d.TimeUTC) w.Text(PBADc(), QStringLiteral("TimeUTC"), UtcZ(*d.TimeUTC));
    w.W.writeEndElement();
}

// The list element is written even for an empty L. A caller that wants to tell an unset list from
// an empty one must test before calling, as WriteEffectData does.
void WritePowerList(TPBAWriter& w, const char* Name, const std::vector<TPBAPowerDataUTC>& L)
{
    w.W.writeStartElement(PBADc(), QLatin1String(Name));
    for (const TPBAPowerDataUTC& d : L) WritePowerDataUTC(w, "PowerDataUTC", d);
    w.W.writeEndElement();
}

// A data-type parameter: its element in the service namespace, its fields in the contract's.
template <typename F>
void Param(TPBAWriter& w, const char* Name, F&& Fields)
{
    w.W.writeStartElement(pbans::Service, QLatin1String(Name));
    Fields();
    w.W.writeEndElement();
}

// With PowerData unset the parameter goes out as an empty element; with an empty list it holds an
// empty PowerData element.
void WriteEffectData(TPBAWriter& w, const char* Name, const TPBAEffectData& e)
{
    Param(w, Name, [&] {
        if (e.PowerData) WritePowerList(w, "PowerData", *e.PowerData);
    });
}

// ItemName is both the element name of each value and the name in the error message. No values
// give an empty list element.
void EnumList(TPBAWriter& w, const char* Name, const char* ItemName, const QStringList& Values, const QStringList& Enum)
{
    w.W.writeStartElement(pbans::Service, QLatin1String(Name));
    for (const QString& v : Values) {
        PBACheckEnum(v, Enum, ItemName);
        w.Text(PBADc(), QLatin1String(ItemName), v);
    }
    w.W.writeEndElement();
}

// The time is a plain QDateTime here and is turned into UTC on writing, so a reading stamped in
// local time is accepted.
void WriteReadingData(TPBAWriter& w, const TPBAReadingData& r)
{
    w.W.writeStartElement(PBADc(), QStringLiteral("ReadingData"));
    if (r.ReadingType) {
        PBACheckEnum(*r.ReadingType, PBAReadingType(), "ReadingType");
        w.Text(PBADc(), QStringLiteral("ReadingType"), *r.ReadingType);
    }
    if (r.TimeUTC) w.Text(PBADc(), QStringLiteral("TimeUTC"), UtcZ(*r.TimeUTC));
    if (r.ValueMW) w.Text(PBADc(), QStringLiteral("ValueMW"), PBADbl(*r.ValueMW));
    w.W.writeEndElement();
}

// Unlike the other fields, SerieData is always written, even when it has no points.
void WriteProducerSerieData(TPBAWriter& w, const TPBAProducerSerieData& d)
{
    w.W.writeStartElement(PBADc(), QStringLiteral("ProducerSerieData"));
    if (d.ExternalUnitId) w.Text(PBADc(), QStringLiteral("ExternalUnitId"), *d.ExternalUnitId);
    WritePowerList(w, "SerieData", d.SerieData);
    if (d.SerieType) {
        PBACheckEnum(*d.SerieType, PBAProducerSerieType(), "ProducerSerieType");
        w.Text(PBADc(), QStringLiteral("SerieType"), *d.SerieType);
    }
    if (d.Updated) w.Text(PBADc(), QStringLiteral("Updated"), UtcZ(*d.Updated));
    w.W.writeEndElement();
}

// The items stand directly under the result element and not in a list field, which is why
// PBAReadList is not used for them. SerieType is taken over unchecked, so a value unknown to
// PBAProducerSerieType still reaches the caller.
std::vector<TPBAProducerSerieData> ReadProducerSeries(const QDomElement& r)
{
    std::vector<TPBAProducerSerieData> out;
    for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.localName() != QLatin1String("ProducerSerieData")) continue;
        TPBAProducerSerieData d;
        d.ExternalUnitId = PBAReadText(c, "ExternalUnitId");
        d.SerieData = PBAReadList<TPBAPowerDataUTC>(c, "SerieData", "PowerDataUTC", ReadPowerDataUTC);
        d.SerieType = PBAReadText(c, "SerieType");
        d.Updated = PBAReadTime(c, "Updated");
        out.push_back(std::move(d));
    }
    return out;
}

// A consumption or production list that is missing gives an empty vector, so the caller can't tell
// it from a plan without points.
TPBAPowerDataResult ReadPowerDataResult(const QDomElement& r)
{
    TPBAPowerDataResult out;
    out.LastChanged = PBAReadTime(r, "LastChanged");
    out.PowerDataConsumption = PBAReadList<TPBAPowerData>(r, "PowerDataConsumption", "PowerData", ReadPowerData);
    out.PowerDataProduction = PBAReadList<TPBAPowerData>(r, "PowerDataProduction", "PowerData", ReadPowerData);
    return out;
}

// The SOAP side of the interface. Its only state is the transport; each method has its own writer.
// In the reading methods an empty optional means that the service answered with no result, while a
// fault or a missing answer is thrown by Call. Parameters are written in a fixed order that
// belongs to the request's form.
class TPBAProducerServiceSoap : public IPBAProducerService {
public:
    explicit TPBAProducerServiceSoap(std::shared_ptr<TSoapTransport> T) : FT(std::move(T)) {}

    std::optional<TPBAPriceResultUtc> GetSpotPriceUTC(const TPBARequestParameters& p) override
    {
        return PriceUtc(QStringLiteral("GetSpotPriceUTC"), p);
    }
    std::optional<TPBAPriceResultUtc> GetSpotPricePrognosisUTC(const TPBARequestParameters& p) override
    {
        return PriceUtc(QStringLiteral("GetSpotPricePrognosisUTC"), p);
    }
    std::optional<TPBAPowerDataResultUtc> GetProductionPlanUTC(const TPBARequestParameters& p) override
    {
        TPBAWriter w(QStringLiteral("GetProductionPlanUTC"));
        WriteRequestParameters(w, QStringLiteral("requestParameters"), p);
        return PowerDataUtc(Call(w));
    }
    // The date and the type are both optional and are left out when unset. The element is spelled
    // OperatorplanType, the name in the error message OperatorPlanType; only the former reaches
    // the service.
    std::optional<TPBAPowerDataResultUtc> GetOperatorPlanUTC(const TPBAOperatorPlanRequestParameters& p) override
    {
        TPBAWriter w(QStringLiteral("GetOperatorPlanUTC"));
        w.W.writeStartElement(pbans::Service, QStringLiteral("operatorPlanRequest"));
        if (p.DateInLocaltime) w.Date(PBADc(), QStringLiteral("DateInLocaltime"), *p.DateInLocaltime);
        if (p.OperatorplanType) {
            PBACheckEnum(*p.OperatorplanType, PBAOperatorPlanType(), "OperatorPlanType");
            w.Text(PBADc(), QStringLiteral("OperatorplanType"), *p.OperatorplanType);
        }
        w.W.writeEndElement();
        return PowerDataUtc(Call(w));
    }
    // Takes no parameters, so the request has an empty operation element, and the result's text is
    // the answer itself.
    std::optional<QString> Version() override
    {
        TPBAWriter w(QStringLiteral("Version"));
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        return r.text();
    }
    std::optional<TPBAPowerPriceResult> GetSpotPricePrognois(const TPBADateTime& date) override
    {
        return PowerPrice(QStringLiteral("GetSpotPricePrognois"), date);
    }
    std::optional<TPBAPowerPriceResult> GetSpotPricePrognosis(const TPBADateTime& date) override
    {
        return PowerPrice(QStringLiteral("GetSpotPricePrognosis"), date);
    }
    std::optional<TPBAPowerDataResult> GetProductionPlan(const TPBADateTime& date) override
    {
        TPBAWriter w(QStringLiteral("GetProductionPlan"));
        w.Date(pbans::Service, QStringLiteral("date"), date);
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        TPBAPowerDataResult out;
        out.LastChanged = PBAReadTime(r, "LastChanged");
        out.PowerDataConsumption = PBAReadList<TPBAPowerData>(r, "PowerDataConsumption", "PowerData", ReadPowerData);
        out.PowerDataProduction = PBAReadList<TPBAPowerData>(r, "PowerDataProduction", "PowerData", ReadPowerData);
        return out;
    }
    // The types are checked one by one while being written; one wrong type stops the whole
    // request.
    std::optional<std::vector<TPBAProducerSerieData>> GetProducerSeries(const QStringList& types,
                                                                        const QString& externalProductionUnitId,
                                                                        const TPBADateTime& dateInLocaltime) override
    {
        TPBAWriter w(QStringLiteral("GetProducerSeries"));
        w.W.writeStartElement(pbans::Service, QStringLiteral("types"));
        for (const QString& t : types) {
            PBACheckEnum(t, PBAProducerSerieType(), "ProducerSerieType");
            w.Text(PBADc(), QStringLiteral("ProducerSerieType"), t);
        }
        w.W.writeEndElement();
        w.Text(pbans::Service, QStringLiteral("externalProductionUnitId"), externalProductionUnitId);
        w.Date(pbans::Service, QStringLiteral("dateInLocaltime"), dateInLocaltime);
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        std::vector<TPBAProducerSerieData> out;
        for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.localName() != QLatin1String("ProducerSerieData")) continue;
            TPBAProducerSerieData d;
            d.ExternalUnitId = PBAReadText(c, "ExternalUnitId");
            d.SerieData = PBAReadList<TPBAPowerDataUTC>(c, "SerieData", "PowerDataUTC", ReadPowerDataUTC);
            d.SerieType = PBAReadText(c, "SerieType");
            d.Updated = PBAReadTime(c, "Updated");
            out.push_back(std::move(d));
        }
        return out;
    }
    // Each result carries its own unit id, data set number and direction next to its points, so
    // several results for the one unit and day asked for can be told apart.
    std::optional<std::vector<TPBAMarketDataResult>> GetMarketResults(const QString& type,
                                                                      const TPBADateTime& dateInLocaltime,
                                                                      const QString& externalProductionUnitId) override
    {
        PBACheckEnum(type, PBAMarketRequestType(), "MarketRequestType");
        TPBAWriter w(QStringLiteral("GetMarketResults"));
        w.Text(pbans::Service, QStringLiteral("type"), type);
        w.Date(pbans::Service, QStringLiteral("dateInLocaltime"), dateInLocaltime);
        w.Text(pbans::Service, QStringLiteral("externalProductionUnitId"), externalProductionUnitId);
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        std::vector<TPBAMarketDataResult> out;
        for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.localName() != QLatin1String("MarketDataResult")) continue;
            TPBAMarketDataResult d;
            d.DataSetIdentifier = PBAReadInt(c, "DataSetIdentifier");
            d.ExternalProductionUnitId = PBAReadText(c, "ExternalProductionUnitId");
            // The first name is the list, the second its items; both are MarketData, as in
            // WriteMarketDataBid.
            d.MarketData = PBAReadList<TPBAMarketData>(c, "MarketData", "MarketData", ReadMarketData);
            d.RequestedType = PBAReadText(c, "RequestedType");
            d.SerieType = PBAReadText(c, "SerieType");
            out.push_back(std::move(d));
        }
        return out;
    }
    // All bids go in one request for one unit and one day. A wrong SerieType in any of them throws
    // during writing, so none is sent. An empty vector still sends a request, with an empty data
    // element.
    void SendMarketBids(const std::vector<TPBAMarketDataBid>& data, const TPBADateTime& dateInLocaltime,
                        const QString& externalProductionUnitId) override
    {
        TPBAWriter w(QStringLiteral("SendMarketBids"));
        w.W.writeStartElement(pbans::Service, QStringLiteral("data"));
        for (const TPBAMarketDataBid& b : data) WriteMarketDataBid(w, b);
        w.W.writeEndElement();
        w.Date(pbans::Service, QStringLiteral("dateInLocaltime"), dateInLocaltime);
        w.Text(pbans::Service, QStringLiteral("externalProductionUnitId"), externalProductionUnitId);
        // The result element is ignored, but the call must still come back: a fault or a missing
        // response throws, and returning normally is the only sign of success.
        Call(w);
    }

    // A single plan type goes with one list of points, so production and consumption need a call
    // each.
    void SendProductionPlan(const TPBAPlanContent& plannedPower, const TPBADateTime& dateInLocaltime,
                            const QString& externalProductionUnitId) override
    {
        TPBAWriter w(QStringLiteral("SendProductionPlan"));
        Param(w, "plannedPower", [&] {
            if (plannedPower.PlanType) {
                PBACheckEnum(*plannedPower.PlanType, PBAPlanType(), "PlanType");
                w.Text(PBADc(), QStringLiteral("PlanType"), *plannedPower.PlanType);
            }
            if (plannedPower.PowerDataUTC) WritePowerList(w, "PowerDataUTC", *plannedPower.PowerDataUTC);
        });
        w.Date(pbans::Service, QStringLiteral("dateInLocaltime"), dateInLocaltime);
        w.Text(pbans::Service, QStringLiteral("externalProductionUnitId"), externalProductionUnitId);
        Call(w);
    }
    std::optional<TPBARegulationPriceResultUtc> GetRegulationPriceUTC(const TPBARequestParameters& p) override
    {
        TPBAWriter w(QStringLiteral("GetRegulationPriceUTC"));
        WriteRequestParameters(w, QStringLiteral("requestParameters"), p);
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        TPBARegulationPriceResultUtc out;
        out.LastChangedUTC = PBAReadTime(r, "LastChangedUTC");
        out.RegulationPricesUTC = PBAReadList<TPBARegulationPriceUTC>(
            r, "RegulationPricesUTC", "RegulationPriceUTC", [](const QDomElement& e) {
                // The four fields are read independently; a point lacking, say, PriceUp is still
                // kept with the rest of its values.
                return TPBARegulationPriceUTC{PBAReadInt(e, "DominatingDirection"), PBAReadDouble(e, "PriceDown"),
                                              PBAReadDouble(e, "PriceUp"), PBAReadTime(e, "TimeUTC")};
            });
        return out;
    }
    std::optional<TPBAPowerPriceResult> GetSpotPrice(const TPBADateTime& date) override
    {
        return PowerPrice(QStringLiteral("GetSpotPrice"), date);
    }
    std::optional<TPBARegulationPriceResult> GetRegulationPrice(const TPBADateTime& date) override
    {
        TPBAWriter w(QStringLiteral("GetRegulationPrice"));
        w.Date(pbans::Service, QStringLiteral("date"), date);
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        TPBARegulationPriceResult out;
        out.LastChanged = PBAReadTime(r, "LastChanged");
        out.RegulationPrices =
            PBAReadList<TPBARegulationPrice>(r, "RegulationPrices", "RegulationPrice", [](const QDomElement& e) {
                return TPBARegulationPrice{PBAReadInt(e, "DominatingDirection"), PBAReadDouble(e, "PriceDown"),
                                           PBAReadDouble(e, "PriceUp"), PBAReadTime(e, "Time")};
            });
        return out;
    }
    std::optional<TPBAPowerDataResult> GetOperatorPlan(const TPBADateTime& date,
                                                       const QString& operatorplanType) override
    {
        PBACheckEnum(operatorplanType, PBAOperatorPlanType(), "OperatorPlanType");
        TPBAWriter w(QStringLiteral("GetOperatorPlan"));
        w.Date(pbans::Service, QStringLiteral("date"), date);
        w.Text(pbans::Service, QStringLiteral("operatorplanType"), operatorplanType);
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        return ReadPowerDataResult(r);
    }
    // Answers with a type and a change time for each entry, in the service's order. Match them by
    // type and not by position in the types asked for.
    std::optional<std::vector<TPBAUpdateTimeData>> CheckForUpdates(const QStringList& types) override
    {
        TPBAWriter w(QStringLiteral("CheckForUpdates"));
        EnumList(w, "types", "UpdateTimeType", types, PBAUpdateTimeType());
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        std::vector<TPBAUpdateTimeData> out;
        for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            if (c.localName() == QLatin1String("UpdateTimeData"))
                out.push_back({PBAReadText(c, "UpdateTimeType"), PBAReadTime(c, "UpdateTimeUTC")});
        return out;
    }
    // Both limits go out in the form their TPBADateTime carries; nothing is converted to UTC here,
    // so a limit marked for the Z form must already hold UTC fields.
    std::optional<std::vector<TPBAReadingData>> GetReadings(const QStringList& readingTypes,
                                                            const TPBADateTime& fromtimeUTC,
                                                            const TPBADateTime& totimeUTC) override
    {
        TPBAWriter w(QStringLiteral("GetReadings"));
        EnumList(w, "readingTypes", "ReadingType", readingTypes, PBAReadingType());
        w.Date(pbans::Service, QStringLiteral("fromtimeUTC"), fromtimeUTC);
        w.Date(pbans::Service, QStringLiteral("totimeUTC"), totimeUTC);
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        std::vector<TPBAReadingData> out;
        for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            if (c.localName() == QLatin1String("ReadingData"))
                out.push_back({PBAReadText(c, "ReadingType"), PBAReadTime(c, "TimeUTC"), PBAReadDouble(c, "ValueMW")});
        return out;
    }
    // False covers a nil or missing result and any text other than "true". A failed call does not
    // give false: Call throws, so a caller that polls must handle both.
    bool Watchdog(const QString& status, const QString& errorMsg) override
    {
        PBACheckEnum(status, PBASystemStatus(), "SystemStatus");
        TPBAWriter w(QStringLiteral("Watchdog"));
        w.Text(pbans::Service, QStringLiteral("status"), status);
        w.Text(pbans::Service, QStringLiteral("errorMsg"), errorMsg);
        const QDomElement r = Call(w);
        return !r.isNull() && r.text().trimmed() == QLatin1String("true");
    }
    void SendEffectPlan(const TPBAEffectData& effect, const TPBADateTime& dateInLocaltime,
                        const QString& externalProductionUnitId) override
    {
        TPBAWriter w(QStringLiteral("SendEffectPlan"));
        WriteEffectData(w, "effect", effect);
        w.Date(pbans::Service, QStringLiteral("dateInLocaltime"), dateInLocaltime);
        w.Text(pbans::Service, QStringLiteral("externalProductionUnitId"), externalProductionUnitId);
        Call(w);
    }
    // The readings carry their own type and time, so one call can mix types and days. An empty
    // vector gives an empty readingData element.
    void SendReadings(const std::vector<TPBAReadingData>& readingData) override
    {
        TPBAWriter w(QStringLiteral("SendReadings"));
        Param(w, "readingData", [&] {
            for (const TPBAReadingData& r : readingData) WriteReadingData(w, r);
        });
        Call(w);
    }
    // The start day and the number of days are passed on as given, and the answer is read as one
    // flat list of series, not grouped by day.
    std::optional<std::vector<TPBAProducerSerieData>> GetProducerSeriesForDays(const QStringList& types,
                                                                               const QString& externalProductionUnitId,
                                                                               const TPBADateTime& startDateInLocaltime,
                                                                               int days) override
    {
        TPBAWriter w(QStringLiteral("GetProducerSeriesForDays"));
        EnumList(w, "types", "ProducerSerieType", types, PBAProducerSerieType());
        w.Text(pbans::Service, QStringLiteral("externalProductionUnitId"), externalProductionUnitId);
        w.Date(pbans::Service, QStringLiteral("startDateInLocaltime"), startDateInLocaltime);
        w.Text(pbans::Service, QStringLiteral("days"), QString::number(days));
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        return ReadProducerSeries(r);
    }
    // Takes no unit or day parameter: each series names its unit in ExternalUnitId, and its points
    // carry the times.
    void SendProducerSeries(const std::vector<TPBAProducerSerieData>& serieData) override
    {
        TPBAWriter w(QStringLiteral("SendProducerSeries"));
        Param(w, "serieData", [&] {
            for (const TPBAProducerSerieData& d : serieData) WriteProducerSerieData(w, d);
        });
        Call(w);
    }
    // The operator's plan is sent for a day as a whole, without a unit id, in contrast to
    // SendEffectPlan.
    void SendOperatorPlan(const TPBAEffectData& operatorData, const TPBADateTime& dateInLocaltime) override
    {
        TPBAWriter w(QStringLiteral("SendOperatorPlan"));
        WriteEffectData(w, "operatorData", operatorData);
        w.Date(pbans::Service, QStringLiteral("dateInLocaltime"), dateInLocaltime);
        Call(w);
    }

private:
    // The result element of the operation's response, null when missing or nil.
    QDomElement Call(TPBAWriter& w)
    {
        const QString op = w.Operation();
        QDomElement body;
        try {
            body = FT->Call(w.Finish(), pbans::Service + QStringLiteral("IPBAProducerService/") + op);
        } catch (const ESoapFault& f) {
            // Only these four detail types are passed on for callers to branch on; any other fault
            // keeps its message but gets an empty type. Errors that are not SOAP faults go through
            // unchanged.
            static const QStringList kinds{"PBAConfigurationFault", "PBAFeatureNotEnabledFault", "PBAValidationFault",
                                           "PBATimeLimitFault"};
            throw EPBAServiceFault(f.Message(), kinds.contains(f.DetailType()) ? f.DetailType() : QString());
        }
        const QDomElement response = SoapChild(body, pbans::Service, op + QStringLiteral("Response"));
        // Without the response element it is unknown whether the operation was carried out, so
        // this is an error. A response without a result element is accepted, since the sending
        // operations don't need one.
        if (response.isNull()) throw Exception(QStringLiteral("The PBA producer service gave no answer to %1").arg(op));
        const QDomElement result = SoapChild(response, pbans::Service, op + QStringLiteral("Result"));
        return PBAIsNil(result) ? QDomElement() : result;
    }
    // The parameter element is written even when no date is set; only the date inside it is left
    // out.
    void WriteRequestParameters(TPBAWriter& w, const QString& Name, const TPBARequestParameters& p)
    {
        w.W.writeStartElement(pbans::Service, Name);
        if (p.DateInLocaltime) w.Date(PBADc(), QStringLiteral("DateInLocaltime"), *p.DateInLocaltime);
        w.W.writeEndElement();
    }
    // Shared by the spot price and its prognosis, whose requests and answers differ in the
    // operation's name alone.
    std::optional<TPBAPriceResultUtc> PriceUtc(const QString& Op, const TPBARequestParameters& p)
    {
        TPBAWriter w(Op);
        WriteRequestParameters(w, QStringLiteral("requestParameters"), p);
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        TPBAPriceResultUtc out;
        out.LastChangedUTC = PBAReadTime(r, "LastChangedUTC");
        out.PowerPricesUTC =
            PBAReadList<TPBAPowerPriceUTC>(r, "PowerPricesUTC", "PowerPriceUTC", [](const QDomElement& e) {
                return TPBAPowerPriceUTC{PBAReadDouble(e, "Price"), PBAReadTime(e, "TimeUTC")};
            });
        return out;
    }
    // Accepts the null element that Call may return, so callers can pass its result straight on.
    std::optional<TPBAPowerDataResultUtc> PowerDataUtc(const QDomElement& r)
    {
        if (r.isNull()) return std::nullopt;
        TPBAPowerDataResultUtc out;
        out.LastChangedUTC = PBAReadTime(r, "LastChangedUTC");
        out.PowerDataConsumption =
            PBAReadList<TPBAPowerDataUTC>(r, "PowerDataConsumption", "PowerDataUTC", ReadPowerDataUTC);
        out.PowerDataProduction =
            PBAReadList<TPBAPowerDataUTC>(r, "PowerDataProduction", "PowerDataUTC", ReadPowerDataUTC);
        return out;
    }
    // The variant for operations that take a bare date parameter in the service namespace, where
    // PriceUtc wraps the date in requestParameters. Its answer names the fields LastChanged,
    // PowerPrices and Time, without the UTC ending.
    std::optional<TPBAPowerPriceResult> PowerPrice(const QString& Op, const TPBADateTime& date)
    {
        TPBAWriter w(Op);
        w.Date(pbans::Service, QStringLiteral("date"), date);
        const QDomElement r = Call(w);
        if (r.isNull()) return std::nullopt;
        TPBAPowerPriceResult out;
        out.LastChanged = PBAReadTime(r, "LastChanged");
        out.PowerPrices = PBAReadList<TPBAPowerPrice>(r, "PowerPrices", "PowerPrice", [](const QDomElement& e) {
            return TPBAPowerPrice{PBAReadDouble(e, "Price"), PBAReadTime(e, "Time")};
        });
        return out;
    }

    // Shared ownership: the transport lives at least as long as this object and may serve other
    // users at the same time.
    std::shared_ptr<TSoapTransport> FT;
};

}  // namespace

// The caller owns the returned service. Transport must not be null, as the first operation uses it
// without a test; nothing is sent until then.
std::unique_ptr<IPBAProducerService> GetPBAProducerService(std::shared_ptr<TSoapTransport> Transport)
{
    return std::make_unique<TPBAProducerServiceSoap>(std::move(Transport));
}

}  // namespace kx
