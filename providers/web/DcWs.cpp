/*
 * Talks to a JSON web service about assets, prices, effect plans and bids, with one HTTP client
 * shared by all requests. Connect belongs first: it obtains the token that later requests carry as
 * a header. Market data is read through ReadRequest, which raises on a status outside 2xx, and
 * ReadList, which has the form of the elements checked; the bid operations call Request themselves
 * and judge the status on their own. The service is addressed by day, so periods are cut into
 * days. Its times arrive as UTC text and become grid time for series and local time for bid
 * results. Outgoing plans are written as JSON text from TUnitPlanDoc, which keeps their lists in a
 * fixed order.
 */
#include "providers/web/DcWs.h"

#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "foundation/GridClock.h"
#include "foundation/QELHttp.h"
#include "timeseries/ZoneTimes.h"
#include "providers/web/NeasWsHttp.h"
#include "foundation/ServiceAnswer.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QUrl>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace kx {

namespace {

// Request joins it to FURL with no separator but its own leading slash, so the configured address
// has to end without a slash and without a version.
const QString ApiVersion = QStringLiteral("/v4");

// Escapes a value for use as one path segment or query value: a "/" inside an id becomes "%2F" and
// does not split the path. The encoded bytes are plain ASCII, so fromLatin1 loses nothing.
QString Enc(const QString& Part) { return QString::fromLatin1(QUrl::toPercentEncoding(Part)); }

// The midnight that begins the day of T, on whatever clock T is given in: 45000.75 gives 45000.
TDateTime DcDayOf(TDateTime T) { return std::floor(T); }

QJsonDocument ParseJson(const QByteArray& Bytes, bool& Ok)
{
    // An empty body counts as a parse error too, so callers get Ok = false for it and never an
    // empty document that looks valid.
    QJsonParseError err;
    QJsonDocument doc = QJsonDocument::fromJson(Bytes, &err);
    Ok = err.error == QJsonParseError::NoError && !doc.isNull();
    return doc;
}

// The "description" of the first entry of an error body's "errors" list.
QString ErrorDescription(const QJsonDocument& Doc)
{
    // Each step gives an empty value when a key is missing or has another type, so any valid JSON
    // can be passed in and an unexpected shape ends in an empty text, for which the callers have a
    // fallback.
    const QJsonArray errors = Doc.object().value(QStringLiteral("errors")).toArray();
    if (errors.isEmpty()) return QString();
    return errors.first().toObject().value(QStringLiteral("description")).toString();
}

// ---- JSON text with the members in the order the service documents them ----------------

QByteArray JsonString(const QString& S)
{
    // Qt writes a text only inside a document, so it is put into a one-element array and the two
    // brackets are cut off again. The quotes and escapes stay: the array text ["a"] becomes "a"
    // with its quotes.
    const QByteArray a = QJsonDocument(QJsonArray{S}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

using TMembers = std::vector<std::pair<QString, QByteArray>>;  // name, JSON text of the value

// Written by hand because QJsonObject sorts its members by name, while here they keep the order
// given. The values are inserted as they are and so must already be valid JSON text; only the
// names are quoted and escaped here.
QByteArray JsonObjectText(const TMembers& Members)
{
    QByteArray out("{");
    for (size_t i = 0; i < Members.size(); ++i) {
        if (i) out += ',';
        out += JsonString(Members[i].first);
        out += ':';
        out += Members[i].second;
    }
    out += '}';
    return out;
}

// A unit plan: its lists by key, in order; a list that is nullopt is written null.
struct TUnitPlanDoc {
    // A list has three states: nullopt is written as null, an empty vector as [], and a filled one
    // with its entries. Null and [] are different texts to the service, so the two must not be
    // merged.
    std::vector<std::pair<QString, std::optional<std::vector<QByteArray>>>> Lists;

    // A null pointer means the key is unknown; a pointer to an empty optional means the key exists
    // and its list is null. The pointer reaches into Lists and is valid only until Lists grows.
    std::optional<std::vector<QByteArray>>* Find(const QString& Key)
    {
        for (auto& l : Lists)
            if (l.first == Key) return &l.second;
        return nullptr;
    }
    // Turns a null list into a real one with its first entry, which DeleteBidsSingleDay relies on
    // since all its lists begin as null. An entry for a key the document does not have is dropped
    // without a message.
    void Append(const QString& Key, const QByteArray& Entry)
    {
        std::optional<std::vector<QByteArray>>* l = Find(Key);
        if (!l) return;
        if (!*l) *l = std::vector<QByteArray>();
        (*l)->push_back(Entry);
    }
    QByteArray Text() const
    {
        TMembers m;
        for (const auto& l : Lists) {
            if (!l.second) {
                m.emplace_back(l.first, QByteArray("null"));
                continue;
            }
            QByteArray list("[");
            for (size_t i = 0; i < l.second->size(); ++i) {
                if (i) list += ',';
                list += (*l.second)[i];
            }
            list += ']';
            m.emplace_back(l.first, list);
        }
        return JsonObjectText(m);
    }
};

// The order counts twice: it is the order in the sent text, and NewDayAheadPlan picks the three
// day-ahead lists by position. A new key must go after the third place, or one of those three
// would start as null.
const QStringList PlanKeys = {
    QStringLiteral("spotBids"),        QStringLiteral("blockBids"),      QStringLiteral("priceLimitationBids"),
    QStringLiteral("mFrrEnergyBids"),  QStringLiteral("mFrrCapacityBids"), QStringLiteral("aFrrEnergyBids"),
    QStringLiteral("aFrrCapacityBids"), QStringLiteral("intradayBids"),   QStringLiteral("fcrBids"),
    QStringLiteral("fcrDEarlyBids"),   QStringLiteral("fcrDLateBids"),   QStringLiteral("fcrNEarlyBids"),
    QStringLiteral("fcrNLateBids"),    QStringLiteral("ffrBids"),        QStringLiteral("effectBids")};

// The first three keys start as empty lists and the rest as null. A unit whose bids are all zero
// therefore sends [] for its spot, block and price limitation bids.
TUnitPlanDoc NewDayAheadPlan()
{
    TUnitPlanDoc d;
    for (int i = 0; i < PlanKeys.size(); ++i)
        d.Lists.emplace_back(PlanKeys[i], i < 3 ? std::optional<std::vector<QByteArray>>(std::vector<QByteArray>())
                                                : std::nullopt);
    return d;
}

// Only the list that SendReserveBids fills starts as an empty list; the others are written as
// null.
TUnitPlanDoc NewReservePlan()
{
    TUnitPlanDoc d;
    for (int i = 0; i < PlanKeys.size(); ++i)
        d.Lists.emplace_back(PlanKeys[i], PlanKeys[i] == QLatin1String("mFrrEnergyBids")
                                              ? std::optional<std::vector<QByteArray>>(std::vector<QByteArray>())
                                              : std::nullopt);
    return d;
}

// Numbers of the documents always with "." (QString::number ignores the locale).
QByteArray TwoDecimals(double V) { return JsonString(QString::number(V, 'f', 2)); }

// The documents of several units, kept in the order of their first bid.
struct TUnitPlans {
    // QMap iterates by sorted key, so the order of first appearance is kept separately. Get adds a
    // unit to both members at once, which is why the senders can look up each entry of Order in
    // Docs.
    std::vector<QString> Order;
    QMap<QString, TUnitPlanDoc> Docs;
    // Reserve matters only when the unit is new; a later call gives back the existing document
    // whatever it says. Calling this is enough to have a plan sent for the unit, even if no bid is
    // appended.
    TUnitPlanDoc& Get(const QString& UnitId, bool Reserve)
    {
        auto it = Docs.find(UnitId);
        if (it == Docs.end()) {
            Order.push_back(UnitId);
            it = Docs.insert(UnitId, Reserve ? NewReservePlan() : NewDayAheadPlan());
        }
        return *it;
    }
};

}  // namespace

// Accepts a JSON number or a number written as text, so 12.5 and " 12.5 " both give 12.5. Anything
// else, such as null, a missing member or "12,5", gives 0 with Ok false; a caller that must tell a
// real 0 from an unreadable value has to pass Ok.
double DcJsonNumber(const QJsonValue& Value, bool* Ok)
{
    bool ok = false;
    double v = 0;
    if (Value.isDouble()) {
        v = Value.toDouble();
        ok = true;
    } else if (Value.isString()) {
        v = Value.toString().trimmed().toDouble(&ok);  // QString::toDouble reads "." whatever the locale
    }
    if (Ok) *Ok = ok;
    return ok ? v : 0;
}

// ---- construction and requests --------------------------------------------------------------

TDcWs::TDcWs(const QString& lURL, const TTZI& iLocalTZI, int32_t proxyPort, const QString& proxyServer)
    : FURL(lURL), FHTTP(std::make_shared<TQELHttp>()), FLocalTZI(iLocalTZI)
{
    // The content type and accept headers are set once on the shared client, so every request made
    // through it carries them.
    FHTTP->Request()->SetContentType(QStringLiteral("application/json"));
    FHTTP->Request()->SetAccept(QStringLiteral("application/json"));
    // The service answers its errors with bodies of its own, which the operations read.
    FHTTP->SetAnyStatusAnswers(true);
    // Without a server name the mode is direct, whatever port is given.
    FHTTP->SetProxy(proxyServer.isEmpty() ? TQELHttp::TProxyMode::pmDirect : TQELHttp::TProxyMode::pmFixed,
                    proxyServer + QLatin1Char(':') + QString::number(proxyPort));
    // Two market names lead to the same list, so deleting or reading one of them covers the bids
    // of the other. The empty key gives the same result as an unknown name: the operations that
    // look it up return without a request.
    const std::pair<const char*, const char*> markets[] = {
        {"SpotBid", "spotBids"},           {"HourLimitationBid", "priceLimitationBids"},
        {"BlockBid", "blockBids"},         {"RegulationBid", "mFrrEnergyBids"},
        {"PrimaryReserve", ""},            {"ManualReserveAuction", "mFrrEnergyBids"}};
    for (const auto& m : markets) FOldMarketTypeMapper.insert(QLatin1String(m.first), QLatin1String(m.second));
}

TDcWs::~TDcWs() = default;

void TDcWs::SetCAFile(const QString& FileName) { FHTTP->SetCAFile(FileName); }

// Gives back the body whatever the status, so callers must look at FHTTP->ResponseCode() before
// the next request replaces it. Any method other than GET, POST and PUT is sent as a delete, with
// the body.
QByteArray TDcWs::Request(const QByteArray& Method, const QString& Path, const QByteArray& Body)
{
    const QString url = FURL + ApiVersion + QLatin1Char('/') + Path;
    return RunBesideTheWindow(FHTTP, url, [Method, url, Body](TQELHttp& Http, QIODevice& out) {
        // What a lambda captures by value is const in its body, and QBuffer needs a byte array it
        // may write to, hence the copy. It lives as long as the buffer that reads from it.
        QByteArray body = Body;
        QBuffer in(&body);
        in.open(QIODevice::ReadOnly);
        if (Method == "GET")
            Http.Get(url, out);
        else if (Method == "POST")
            Http.Post(url, in, out);
        else if (Method == "PUT")
            Http.Put(url, in, out);
        else
            Http.Delete(url, in, out);
    });
}

// Integer division groups the statuses: 200, 201 and 204 all give 2 and return the body. A 404
// raises its own type, which the day loops for prices take as the end of the data; every other
// status raises the general error. The message takes the service's description first and the
// status line when there is none.
QByteArray TDcWs::ReadRequest(const QString& Path)
{
    const QByteArray reply = Request("GET", Path);
    const int32_t status = FHTTP->ResponseCode();
    if (status / 100 == 2) return reply;
    bool ok = false;
    const QJsonDocument doc = ParseJson(reply, ok);
    QString why = ok ? ErrorDescription(doc) : QString();
    if (why.isEmpty()) why = FHTTP->Response()->ResponseText();
    const QString text = QStringLiteral("%1 answered HTTP status %2%3")
                             .arg(TQELHttp::AnalyseUrl(FURL).Host)
                             .arg(status)
                             .arg(why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    if (status == 404) throw EDcWsNoData(text);
    throw EDcWsError(text);
}

QJsonArray TDcWs::ReadList(const QString& Path, const TElementForm& Form, TServiceAnswer* Answer)
{
    const QByteArray reply = ReadRequest(Path);
    const TServiceAnswer answer = AnswerOf(*FHTTP, FURL, reply);
    // Handed out before the list is checked, so the caller can name the same answer when it later
    // refuses a single element.
    if (Answer) *Answer = answer;
    return AnswerList(answer, Form);
}

TDateTime TDcWs::PeriodStartOnGrid(const TServiceAnswer& Answer, const QJsonObject& Element, qsizetype Index,
                                   const QString& Where) const
{
    // A missing or non-text member becomes an empty string, fails to read as a time and ends in
    // the refusal below. Index counts from 0 and the message from 1, so index 0 is reported as
    // element 1.
    const QString text = Element.value(QStringLiteral("periodStart")).toString();
    TDateTime t = 0;
    if (!ServiceToGrid(text, t))
        RefuseAnswer(Answer, QStringLiteral("element %1 of %2 holds no time in \"periodStart\" (\"%3\")")
                                 .arg(Index + 1)
                                 .arg(Where, text));
    return t;
}

void TDcWs::Connect(const QString& lUser, const QString& lPass)
{
    // Once a token is held, further calls do nothing, even with another user. This also keeps the
    // three headers below from being added a second time; a different login needs a new object.
    if (!FToken.isEmpty()) return;
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("username"), lUser},
                                                      {QStringLiteral("password"), lPass}})
                                .toJson(QJsonDocument::Compact);
    const QByteArray reply = Request("POST", QStringLiteral("authentication/login"), body);
    if (reply.trimmed().isEmpty()) return;
    bool ok = false;
    const QJsonDocument doc = ParseJson(reply, ok);
    if (!ok) throw EDcWsError(QStringLiteral("Login error"));
    const QString token = doc.object().value(QStringLiteral("token")).toString();
    if (token.isEmpty()) {
        // A refusal: the service's own words, but never the password should it echo it.
        QString why = ErrorDescription(doc);
        // The test for an empty password is needed because replacing an empty text matches at
        // every position: "no" would come out as "***n***o***".
        if (!lPass.isEmpty()) why.replace(lPass, QStringLiteral("***"));
        throw EDcWsError(why.isEmpty() ? QStringLiteral("Login error") : QStringLiteral("Login error: ") + why);
    }
    // Set only after the login has been accepted, so after a refusal the next Connect tries again.
    FToken = token;
    TQELHttpCustomHeaders* h = FHTTP->Request()->CustomHeaders();
    h->AddValue(QStringLiteral("token"), FToken);
    h->AddValue(QStringLiteral("x-client-system"), QStringLiteral("KaloriMARKT"));
    h->AddValue(QStringLiteral("x-client-system-version"), QStringLiteral("4.9"));
}

// ---- time forms -------------------------------------------------------------------------------------

bool TDcWs::ServiceToUtc(const QString& Iso, TDateTime& Utc)
{
    // A text without offset is the service's UTC, never this machine's local time.
    TSourceTime t;
    // On failure Utc keeps its old value, so callers have to test the result and not the time.
    if (!ReadIsoSourceTime(Iso, t)) return false;
    Utc = t.Time;
    return true;
}

// The local clock cannot tell the repeated autumn hour apart: in a zone like Denmark's, 00:30Z and
// 01:30Z on the changeover night both become 02:30. Bid results use this form; values that go into
// series take ServiceToGrid instead.
bool TDcWs::ServiceToLocal(const QString& Iso, TDateTime& Local) const
{
    TDateTime u = 0;
    if (!ServiceToUtc(Iso, u)) return false;
    Local = ZoneUtcToLocal(u, FLocalTZI);
    return true;
}

// Converts in place, but ServiceToUtc writes Grid only when the text reads, so a failure leaves it
// unchanged.
bool TDcWs::ServiceToGrid(const QString& Iso, TDateTime& Grid) const
{
    if (!ServiceToUtc(Iso, Grid)) return false;
    Grid = UtcToGridTime(Grid, FLocalTZI);
    return true;
}

// The counterpart of ServiceToLocal: it takes local clock time, not grid time. In a zone two hours
// ahead of UTC, 14:00 on 1 July 2024 becomes "2024-07-01T12:00:00.000Z".
QString TDcWs::LocalToService(TDateTime Local) const
{
    const TDateTime u = ZoneLocalToUtc(Local, FLocalTZI);
    uint16_t y, mo, d, h, mi, s, ms;
    DecodeDateTime(u, y, mo, d, h, mi, s, ms);
    return QString::asprintf("%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned(y), unsigned(mo), unsigned(d), unsigned(h),
                             unsigned(mi), unsigned(s), unsigned(ms));
}

// No zone conversion is made, so Day must already be on the local clock; near midnight a UTC time
// could name the neighbouring day.
QString TDcWs::DayText(TDateTime Day)
{
    uint16_t y, m, d;
    DecodeDate(DcDayOf(Day), y, m, d);
    return QString::asprintf("%04u-%02u-%02u", unsigned(y), unsigned(m), unsigned(d));
}

// ---- market data ----------------------------------------------------------------------------------

void TDcWs::FetchPlants(TDcPlants& plants)
{
    // A page, a cut list or a refusal raises with the service's text; "[]" (no assets)
    // leaves the list as it was.
    const QJsonArray list =
        ReadList(QStringLiteral("assets"), {{"assetId", TFieldKind::Any}, {"name", TFieldKind::Text}});
    if (list.isEmpty()) return;
    // Collected aside and moved over only at the end: if the units request of a later plant
    // raises, the caller keeps its complete old list instead of half of a new one.
    TDcPlants read;
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        TDcPlant p;
        p.Name = o.value(QStringLiteral("name")).toString();
        // Ids may come as numbers or as text, and going through QVariant gives the same string for
        // both: 17 and "17" both become "17". The unit ids below are read the same way.
        p.Id = o.value(QStringLiteral("assetId")).toVariant().toString();
        // The ids listed here are not used; they only tell whether the plant has units. That saves
        // a request for each plant without any, and the names come from the units request.
        if (!o.value(QStringLiteral("unitIds")).toArray().isEmpty()) {
            const QJsonArray units = ReadList(QStringLiteral("assets/") + Enc(p.Id) + QStringLiteral("/units"),
                                              {{"unitId", TFieldKind::Any}, {"name", TFieldKind::Text}});
            for (const QJsonValue& u : units) {
                const QJsonObject uo = u.toObject();
                p.Units.push_back({uo.value(QStringLiteral("name")).toString(),
                                   uo.value(QStringLiteral("unitId")).toVariant().toString()});
            }
        }
        read.push_back(std::move(p));
    }
    plants = std::move(read);
}

void TDcWs::GetHourlimitationPriceSteps(const QString& priceArea, TDcPriceSteps& priceSteps)
{
    // Cleared before the request, so after a failure the caller has no steps at all and not those
    // of another price area.
    priceSteps.clear();
    const QJsonArray list =
        ReadList(QStringLiteral("marketData/prices/power/priceLimitationSteps?priceArea=") + Enc(priceArea),
                 {{"priceIndex", TFieldKind::Numeric}, {"priceEuro/value", TFieldKind::Numeric}});
    for (const QJsonValue& v : list) {
        const QJsonObject o = v.toObject();
        const double index = DcJsonNumber(o.value(QStringLiteral("priceIndex")));
        const double euro = DcJsonNumber(o.value(QStringLiteral("priceEuro")).toObject().value(QStringLiteral("value")));
        // Prices are stored in DKK: with a rate of 7.5, a step of 10 euro becomes 75. The index is
        // rounded to the nearest integer, so a value such as 2.9999999 is not cut down to 2.
        priceSteps.push_back({euro * FEuroToDKK, int32_t(std::lround(index))});
    }
    // FindPriceLimitationIndex takes the first step as the lowest and the last as the highest, so
    // it depends on this order. Steps with equal prices stay in the order of the answer.
    std::stable_sort(priceSteps.begin(), priceSteps.end(),
                     [](const TDcPriceStep& a, const TDcPriceStep& b) { return a.Price - b.Price < 0; });
}

void TDcWs::GetSpotPriceSingleDay(const QString& priceArea, TDateTime day, bool forecast, TTimeValue& TV)
{
    // The pointers from constData() belong to temporaries that live until the end of this
    // statement, so the formatting has to stay in the same expression. Percent signs in the
    // encoded area are harmless as they arrive in an argument, not in the format.
    const QString path = QString::asprintf("%s?priceArea=%s&productionDate=%s",
                                           forecast ? "marketData/prices/power/spotForecast"
                                                    : "marketData/prices/power/spot",
                                           Enc(priceArea).toUtf8().constData(), DayText(day).toUtf8().constData());
    TServiceAnswer answer;
    const QJsonArray list =
        ReadList(path, {{"periodStart", TFieldKind::Text}, {"price/value", TFieldKind::Numeric}}, &answer);
    // The whole day first: an element that does not read leaves the series as it was.
    std::vector<std::pair<TDateTime, double>> points;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject o = list.at(i).toObject();
        points.emplace_back(PeriodStartOnGrid(answer, o, i, QStringLiteral("the list")),
                            DcJsonNumber(o.value(QStringLiteral("price")).toObject().value(QStringLiteral("value"))));
    }
    for (const auto& [t, v] : points) TV.InsertTimeValue(t, v);
}

void TDcWs::GetSpotPrice(TDateTime lStartTime, TDateTime lEndTime, const QString& priceArea, bool forecast,
                         TTimeValue& TV)
{
    // The bounds arrive on the grid and the service counts local days, so they are converted
    // before the days are cut. Whole days are read: a start at noon still brings in the points of
    // that morning. An end exactly at midnight does not ask for the day that begins there.
    const TDateTime from = ZoneGridToLocal(lStartTime, FLocalTZI), to = ZoneGridToLocal(lEndTime, FLocalTZI);
    for (TDateTime d = DcDayOf(from); d < to; d += 1) {
        try {
            GetSpotPriceSingleDay(priceArea, d, forecast, TV);
        } catch (const EDcWsNoData&) {
            break;  // a day the service has no prices of yet ends the range; what was read stays
        }
        // Any other failure is the caller's: a cut answer or a server error is no range without prices.
    }
}

void TDcWs::GetGasPriceSingleDay(TDateTime day, bool cheapest, TTimeValue& TV)
{
    const QString path = QString::asprintf("%s?currency=%s&unit=%s&productionDate=%s&cheapest=%s",
                                           "marketData/prices/gas", "DKK", "Nm3", DayText(day).toUtf8().constData(),
                                           cheapest ? "True" : "False");
    const QJsonArray list = ReadList(path, {{"price/value", TFieldKind::Numeric}});
    // An empty list adds no point, and no exception is raised, so GetGasPrice goes on with the
    // next day.
    if (list.isEmpty()) return;
    const double price =
        DcJsonNumber(list.first().toObject().value(QStringLiteral("price")).toObject().value(QStringLiteral("value")));
    // The whole day gets one point, at its local midnight, taken from the first element. The
    // currency is asked for as DKK, so no conversion follows.
    TV.InsertTimeValue(ZoneLocalToGrid(DcDayOf(day), FLocalTZI), price);
}

void TDcWs::GetGasPrice(TDateTime lStartTime, TDateTime lEndTime, bool cheapest, TTimeValue& TV)
{
    const TDateTime from = ZoneGridToLocal(lStartTime, FLocalTZI), to = ZoneGridToLocal(lEndTime, FLocalTZI);
    for (TDateTime d = DcDayOf(from); d < to; d += 1) {
        try {
            GetGasPriceSingleDay(d, cheapest, TV);
        } catch (const EDcWsNoData&) {
            // A 404 ends the range and keeps what was read, as in GetSpotPrice; other errors leave
            // the loop as exceptions.
            break;
        }
    }
}

// A 404 is caught here and not in GetEffectPlan, so a day without a plan does not stop the days
// after it, unlike in the price loops. Points are collected before any is inserted, so an element
// that does not read leaves TV as it was.
void TDcWs::GetEffectPlanSingleDay(TDateTime day, const QString& plantId, const QString& unitId, bool,
                                   TTimeValue& TV)
{
    const TDateTime d = DcDayOf(day);
    const QString path = QStringLiteral("effectPlan/assets/") + Enc(plantId) + QStringLiteral("?productionDate=") +
                         DayText(d);
    QJsonArray list;
    TServiceAnswer answer;
    try {
        list = ReadList(path, {{"unitId", TFieldKind::Any}, {"timeSeries", TFieldKind::List}}, &answer);
    } catch (const EDcWsNoData&) {
        // no plan of that day: it reads as zero
    }
    std::vector<std::pair<TDateTime, double>> points;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject o = list.at(i).toObject();
        const QJsonArray entries = o.value(QStringLiteral("timeSeries")).toArray();
        const QString where = QStringLiteral("the \"timeSeries\" of element %1").arg(i + 1);
        // Checked before the unit is compared, so a broken series raises even when it belongs to
        // another unit of the plant.
        CheckListForm(answer, entries, {{"periodStart", TFieldKind::Text}, {"effectMw", TFieldKind::Numeric}}, where);
        if (o.value(QStringLiteral("unitId")).toVariant().toString() != unitId) continue;
        for (qsizetype j = 0; j < entries.size(); ++j) {
            const QJsonObject e = entries.at(j).toObject();
            points.emplace_back(PeriodStartOnGrid(answer, e, j, where),
                                DcJsonNumber(e.value(QStringLiteral("effectMw"))));
        }
    }
    for (const auto& [t, v] : points) TV.InsertTimeValue(t, v);
    // The plan drops to zero after the last day read (at the next local midnight).
    TV.InsertTimeValue(ZoneLocalToGrid(d + 1, FLocalTZI), 0);
}

void TDcWs::GetEffectPlan(TDateTime lStartTime, TDateTime lEndTime, const QString& plantId, const QString& unitId,
                          bool newApi, TTimeValue& TV)
{
    const TDateTime now = CurrentOrSimulatedTime();
    // The clock may be a simulated one, so what counts as tomorrow follows CurrentOrSimulatedTime
    // and not the machine's time.
    const TDateTime tomorrow = DcDayOf(now) + 1;
    // The service plans tomorrow from 13:15 on (to the millisecond, free of float noise).
    const int64_t msOfDay = std::llround((now - DcDayOf(now)) * MSecsPerDay);
    // The limit is 795 minutes, or 47,700,000 ms. The rounded time of day is compared with >=, so
    // exactly 13:15:00.000 already counts as planned.
    const bool tomorrowPlanned = msOfDay >= int64_t(13 * 60 + 15) * 60 * 1000;
    const TDateTime from = ZoneGridToLocal(lStartTime, FLocalTZI), to = ZoneGridToLocal(lEndTime, FLocalTZI);
    for (TDateTime d = DcDayOf(from); d < to; d += 1) {
        // Nothing is asked beyond tomorrow. Both d and tomorrow are whole day numbers, so the
        // equality test on the next line is exact although they are floating point values.
        if (d > tomorrow) break;
        if (d == tomorrow && !tomorrowPlanned) break;
        GetEffectPlanSingleDay(d, plantId, unitId, newApi, TV);
    }
}

// ---- bids ------------------------------------------------------------------------------------------------

QString TDcWs::UnitPlanPath(const QString& UnitId, TDateTime Day) const
{
    return QString::asprintf("unitPlans/units/%s/deliveryDates/%s", Enc(UnitId).toUtf8().constData(),
                             DayText(Day).toUtf8().constData());
}

// Only a request that raises is written to FLogStrings, which may be null. A refusal by status
// does not raise in Request, so it is judged below and reaches the caller as EDcWsError without a
// log line.
void TDcWs::SendUnitPlan(const QByteArray& Method, const QString& Path, const QByteArray& Text)
{
    QByteArray reply;
    try {
        reply = Request(Method, Path, Text);
    } catch (const Exception& e) {
        if (FLogStrings) FLogStrings->append(QStringLiteral("ERROR: ") + e.Message());
        throw;
    }
    const int32_t status = FHTTP->ResponseCode();
    // Every 2xx is an accepted document (a POST may well answer 201 without a body), unless
    // a page stands in the service's answer.
    if (status / 100 == 2) {
        CheckSendingType(AnswerOf(*FHTTP, FURL + ApiVersion + QLatin1Char('/') + Path, reply));
        return;
    }
    // The reason is sought in three steps: an empty body leaves only the status line, a body that
    // is not JSON adds its beginning, and a JSON body gives the service's own description.
    if (reply.trimmed().isEmpty()) {
        const QString line = FHTTP->Response()->ResponseText();
        throw EDcWsError(line.isEmpty() ? QStringLiteral("HTTP status %1").arg(status) : line);
    }
    bool ok = false;
    const QJsonDocument doc = ParseJson(reply, ok);
    // A body that is no JSON (a gateway's error page) tells nothing of the plan: the sending
    // failed, with the status line and the start of the page.
    if (!ok) {
        // A UTF-8 character takes at most four bytes, so 320 bytes are enough for 80 characters
        // before blanks are folded. simplified() joins the lines of a page, which keeps the
        // message on one line.
        QString start = QString::fromUtf8(reply.left(320)).simplified();
        if (start.size() > 80) start = start.left(80) + QStringLiteral("...");
        const QString line = FHTTP->Response()->ResponseText();
        throw EDcWsError(QStringLiteral("%1: \"%2\"")
                             .arg(line.isEmpty() ? QStringLiteral("HTTP status %1").arg(status) : line, start));
    }
    QString why = ErrorDescription(doc);
    if (why.isEmpty()) why = FHTTP->Response()->ResponseText();
    throw EDcWsError(QStringLiteral("Error Message: ") + why);
}

// Sends one plan per unit, holding all three kinds of bids. All bids must belong to the day of the
// first spot bid, since that day alone goes into the address. The units are sent one after the
// other, so an exception at the second leaves the first one's plan in place.
void TDcWs::SendDayAheadBidPlan(const TDcBids& ASpotBids, const TDcBids& AHourLimBids, const TDcBids& ABlockBids)
{
    if (ASpotBids.empty()) throw EDcWsError(QStringLiteral("No spot bids to send for the day"));
    const TDateTime day = DcDayOf(ASpotBids.front().StartTime);
    TUnitPlans plans;
    // Builds the members common to the three kinds of bids; pass adds the price or the index after
    // them. Amounts are written as quoted text with their sign: -5 becomes "-5.00" with the
    // direction "Down".
    auto entry = [this](const TDcBid& b, const QString& direction) {
        return TMembers{{QStringLiteral("start"), JsonString(LocalToService(b.StartTime))},
                        {QStringLiteral("end"), JsonString(LocalToService(b.EndTime))},
                        {QStringLiteral("effect"), JsonObjectText({{QStringLiteral("value"), TwoDecimals(b.Effect)},
                                                                   {QStringLiteral("unit"), JsonString("MW")},
                                                                   {QStringLiteral("direction"), JsonString(direction)}})}};
    };
    auto pass = [&](const TDcBids& bids, const QString& key, int kind) {
        for (const TDcBid& b : bids) {
            // Called before the test for zero on purpose of effect: a unit with only zero bids
            // still gets a document, and its empty lists are sent. With the two lines swapped,
            // such a unit would not be sent at all.
            TUnitPlanDoc& doc = plans.Get(b.UnitId, false);
            if (b.Effect == 0) continue;
            TMembers m = entry(b, b.Effect >= 0 ? QStringLiteral("Up") : QStringLiteral("Down"));
            if (kind == 1)
                m.emplace_back(QStringLiteral("priceLimitationIndex"),
                               JsonObjectText({{QStringLiteral("index"), QByteArray::number(b.PriceIndex)}}));
            if (kind == 2)
                m.emplace_back(QStringLiteral("price"), JsonObjectText({{QStringLiteral("value"), TwoDecimals(b.Price)},
                                                                         {QStringLiteral("currency"), JsonString("DKK")}}));
            doc.Append(key, JsonObjectText(m));
        }
    };
    // The spot bids go first, so they set the order of the units. A unit that appears only in the
    // later lists is added after them and gets a plan of its own.
    pass(ASpotBids, QStringLiteral("spotBids"), 0);
    pass(AHourLimBids, QStringLiteral("priceLimitationBids"), 1);
    pass(ABlockBids, QStringLiteral("blockBids"), 2);
    for (const QString& unit : plans.Order) SendUnitPlan("PUT", UnitPlanPath(unit, day), plans.Docs[unit].Text());
}

void TDcWs::SendReserveBids(TDateTime day, const TDcBids& bids, const QString&, const QString&)
{
    // No bids means no request, so reserve bids already at the service stay. To empty a unit's
    // list, the caller passes a bid with Effect 0 for it, since such a bid still creates the
    // unit's document.
    if (bids.empty()) return;
    // The new plan is addressed by the first bid's day while the old bids are removed on the day
    // passed in, so the caller has to pass the day its bids lie on.
    const TDateTime addressDay = DcDayOf(bids.front().StartTime);
    TUnitPlans plans;
    for (const TDcBid& b : bids) {
        TUnitPlanDoc& doc = plans.Get(b.UnitId, true);
        if (b.Effect == 0) continue;
        TMembers effect{{QStringLiteral("value"), TwoDecimals(b.Effect)}, {QStringLiteral("unit"), JsonString("MW")}};
        // 0 is down and 1 is up; with any other value the member is left out. The sign of Effect
        // plays no part here, unlike in the day-ahead plan.
        if (b.Direction == 0) effect.emplace_back(QStringLiteral("direction"), JsonString("Down"));
        if (b.Direction == 1) effect.emplace_back(QStringLiteral("direction"), JsonString("Up"));
        doc.Append(QStringLiteral("mFrrEnergyBids"),
                   JsonObjectText({{QStringLiteral("start"), JsonString(LocalToService(b.StartTime))},
                                   {QStringLiteral("end"), JsonString(LocalToService(b.EndTime))},
                                   {QStringLiteral("effect"), JsonObjectText(effect)},
                                   {QStringLiteral("price"),
                                    JsonObjectText({{QStringLiteral("value"), TwoDecimals(b.Price)},
                                                    {QStringLiteral("currency"), JsonString("DKK")}})}}));
    }
    for (const QString& unit : plans.Order) {
        const QByteArray text = plans.Docs[unit].Text();
        // Must come before the POST: the deletion takes every active bid it finds in the list, so
        // in the other order it would also take the new ones. "RegulationBid" maps to the same
        // list that was filled above.
        DeleteBidsSingleDay(day, unit, QStringLiteral("RegulationBid"));
        SendUnitPlan("POST", UnitPlanPath(unit, addressDay), text);
    }
}

// Deletes by naming: it reads the unit's plan, copies the active bids of one list into a document
// and sends that as the body of the DELETE. The plantId goes into the path as the unit id.
void TDcWs::DeleteBidsSingleDay(TDateTime day, const QString& plantId, const QString& market)
{
    const QString key = FOldMarketTypeMapper.value(market);
    if (key.isEmpty()) return;
    // Not interchangeable with PlanKeys: the order differs, and the capacity bids are split into
    // an early and a late list. Every non-empty key of the market map must be present, because
    // Append ignores a key it cannot find.
    static const QStringList deleteKeys = {
        QStringLiteral("effectBids"),     QStringLiteral("spotBids"),          QStringLiteral("blockBids"),
        QStringLiteral("priceLimitationBids"), QStringLiteral("mFrrEnergyBids"), QStringLiteral("aFrrEnergyBids"),
        QStringLiteral("aFrrCapacityBids"), QStringLiteral("intradayBids"),   QStringLiteral("fcrBids"),
        QStringLiteral("fcrDEarlyBids"),  QStringLiteral("fcrDLateBids"),      QStringLiteral("fcrNEarlyBids"),
        QStringLiteral("fcrNLateBids"),   QStringLiteral("mFrrCapacityEarlyBids"), QStringLiteral("mFrrCapacityLateBids"),
        QStringLiteral("ffrBids")};
    TUnitPlanDoc doc;
    for (const QString& k : deleteKeys) doc.Lists.emplace_back(k, std::nullopt);
    const QString path = UnitPlanPath(plantId, day);
    const QByteArray reply = Request("GET", path);
    // A plan the service sent must be whole: a page or a cut plan would name no active bid,
    // and the old bids would stay beside the new ones. No plan (404, nothing) has none.
    QJsonObject plan;
    if (FHTTP->ResponseCode() / 100 == 2 && !reply.trimmed().isEmpty())
        plan = AnswerObject(AnswerOf(*FHTTP, FURL + path, reply));
    for (const QJsonValue& v : plan.value(key).toArray()) {
        QJsonObject o = v.toObject();
        // A bid without an "activeState" is skipped as well, since only the exact word "Active"
        // passes.
        if (o.value(QStringLiteral("activeState")).toString() != QLatin1String("Active")) continue;
        // Both state members are taken off, so that the entry sent back holds only the bid's own
        // data.
        o.remove(QStringLiteral("activeState"));
        o.remove(QStringLiteral("state"));
        doc.Append(key, QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    Request("DELETE", path, doc.Text());  // the service's answer to a delete is not examined
}

void TDcWs::DeleteBids(TDateTime lStartTime, TDateTime lEndTime, const QString& plantId, const QString& market)
{
    // No conversion from the grid is made here or in GetBidResults, so the times must already be
    // on the local clock.
    for (TDateTime d = DcDayOf(lStartTime); d < lEndTime; d += 1) DeleteBidsSingleDay(d, plantId, market);
}

void TDcWs::GetBidResultSingleDay(TDateTime day, const QString&, const QString& unitId, const QString& market,
                                  TDcBidResults& results)
{
    const QString key = FOldMarketTypeMapper.value(market);
    if (key.isEmpty()) return;
    const QByteArray reply =
        Request("GET", QStringLiteral("unitPlans/units/") + Enc(unitId) + QStringLiteral("/deliveryDates/") + DayText(day));
    // A day without a plan answers outside 2xx; a plan that came must be a whole one.
    if (FHTTP->ResponseCode() / 100 != 2) return;
    const QJsonObject plan = AnswerObject(AnswerOf(*FHTTP, FURL, reply));
    for (const QJsonValue& v : plan.value(key).toArray()) {
        const QJsonObject o = v.toObject();
        // Looser than the test in DeleteBidsSingleDay: only a bid marked "Inactive" is left out,
        // so one without the member is still reported.
        if (o.value(QStringLiteral("activeState")).toString() == QLatin1String("Inactive")) continue;
        TDcBidResult r;
        r.UnitId = unitId;
        const QJsonObject effect = o.value(QStringLiteral("effect")).toObject();
        bool okEffect = false;
        r.Effect = DcJsonNumber(effect.value(QStringLiteral("value")), &okEffect);
        // A down bid is negative whether the service writes its amount signed or not.
        if (effect.value(QStringLiteral("direction")).toString() == QLatin1String("Down")) r.Effect = -std::fabs(r.Effect);
        // An amount of 0 is kept; only one that does not read is dropped, which is why the flag is
        // tested and not the value.
        if (!okEffect || !ServiceToLocal(o.value(QStringLiteral("start")).toString(), r.StartTime) ||
            !ServiceToLocal(o.value(QStringLiteral("end")).toString(), r.EndTime))
            continue;  // no amount or no period: nothing to put into the series
        const QJsonObject price = o.value(QStringLiteral("price")).toObject();
        r.Price = DcJsonNumber(price.value(QStringLiteral("value")));
        // Brings euro prices to DKK; a price in any other currency, or with none named, is taken
        // as it stands. A missing price reads as 0.
        if (price.value(QStringLiteral("currency")).toString() == QLatin1String("EUR")) r.Price *= FEuroToDKK;
        // A partly won bid counts as won. Any state not named here, a missing one included,
        // becomes Accepted, so a new word from the service does not drop the bid.
        const QString state = o.value(QStringLiteral("state")).toString();
        if (state == QLatin1String("Won") || state == QLatin1String("PartiallyWon"))
            r.Status = TDcBidStatus::Won;
        else if (state == QLatin1String("Lost"))
            r.Status = TDcBidStatus::Lost;
        else
            r.Status = TDcBidStatus::Accepted;
        results.push_back(r);
    }
}

void TDcWs::GetBidResults(TDateTime lStartTime, TDateTime lEndTime, const QString& plantId, const QString& unitId,
                          const QString& market, TDcBidResults& results)
{
    // Cleared once for the whole period; the single-day reads only append, so clearing there would
    // leave just the last day.
    results.clear();
    for (TDateTime d = DcDayOf(lStartTime); d < lEndTime; d += 1)
        GetBidResultSingleDay(d, plantId, unitId, market, results);
}

// Needs steps in ascending price order, as GetHourlimitationPriceSteps leaves them. With prices
// 100, 200 and 300 at indexes 1, 2 and 3, a price of 150 gives 2 when up is true and 1 when it is
// false. Prices outside the range take the nearest end: 50 gives 1 and 350 gives 3.
int32_t FindPriceLimitationIndex(double price, const TDcPriceSteps& steps, bool up)
{
    // Without steps there is no index to give, and front() on an empty vector is undefined, so
    // this test has to stay first.
    if (steps.empty()) throw ERangeError();
    if (price < steps.front().Price) return steps.front().Index;
    if (price > steps.back().Price) return steps.back().Index;
    for (size_t i = 1; i < steps.size(); ++i)
        if (steps[i - 1].Price <= price && price <= steps[i].Price) return up ? steps[i].Index : steps[i - 1].Index;
    return steps.front().Index;  // a single step: every price is at it
}

}  // namespace kx
