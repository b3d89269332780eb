/*
 * Talks to the NEAS service over HTTP, turns its JSON answers into time series and keeps a list of
 * bids that can be edited and sent back. Connect comes first: it puts the token into a header of
 * the one HTTP client that later calls share. The series fetches build a path with UTC times, run
 * it through Get and hand the answer to a reader, which adds the points of the first list element
 * to the caller's series. Those series lie on the grid, while bids use local times. FetchBids
 * fills a TNeasBidList, its methods change it, and SendBids posts it whole.
 */
#include "providers/web/NeasWs.h"

#include "foundation/GridClock.h"

#include "formula/KVCUtils.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ZoneTimes.h"
#include "providers/web/NeasWsHttp.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

namespace kx {

namespace {

// The first element of a list answer whose elements each hold their list of points under
// Points, every point of the first with the fields of Point ("[]": none, false).
bool FirstElement(const TServiceAnswer& Answer, const char* Points, const TElementForm& Point, QJsonObject& First)
{
    // Both form checks run before a reader adds a point to its series: first that the elements
    // hold a list under Points, then that the points of the first element have their fields. Later
    // elements are not read, so an answer of three elements gives the points of element 1 alone.
    const QJsonArray list = AnswerList(Answer, {{Points, TFieldKind::List}});
    if (list.isEmpty()) return false;
    First = list.first().toObject();
    CheckListForm(Answer, First.value(QLatin1String(Points)).toArray(), Point,
                  QStringLiteral("the \"%1\" of element 1").arg(QLatin1String(Points)));
    return true;
}

// A body alone, as the text forms of the readers take it.
TServiceAnswer BodyOnly(const QString& Text)
{
    return {Text.toUtf8(), QString(), QString(), QString()};
}

// Makes a message line of a refusal, whatever JSON kind it comes as. Seventeen significant digits
// identify a double exactly, so 0.1 reads 0.10000000000000001; what is neither scalar nor null is
// written as compact JSON.
QString TextOf(const QJsonValue& v)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull() || v.isUndefined()) return QStringLiteral("null");
    const QJsonDocument d = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
    return QString::fromUtf8(d.toJson(QJsonDocument::Compact));
}

}  // namespace

namespace {

// No zone is applied here: the caller must already have brought the time to UTC, since the Z is
// written in any case. The fields are zero-padded, so 5 milliseconds come out as .005.
QString UtcText(TDateTime utc)
{
    uint16_t y, mo, d, h, mi, s, ms;
    DecodeDateTime(utc, y, mo, d, h, mi, s, ms);
    return QString::asprintf("%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", y, mo, d, h, mi, s, ms);
}

}  // namespace

QString NeasLocalToUtcText(TDateTime Local, const TTZI& Tzi) { return UtcText(ZoneLocalToUtc(Local, Tzi)); }

namespace {
// A text without an offset is UTC; one with an offset is brought to UTC.
TDateTime NeasUtcOf(const QString& Text)
{
    // A member missing from the answer arrives here as an empty text and takes the same path as a
    // malformed one; it is not replaced by a default time.
    TSourceTime t;
    if (!ReadIsoSourceTime(Text, t)) throw EConvertError(QStringLiteral("'%1' is not a valid ISO 8601 time").arg(Text));
    return t.Time;
}
}  // namespace

TDateTime NeasUtcTextToLocal(const QString& Text, const TTZI& Tzi) { return ZoneUtcToLocal(NeasUtcOf(Text), Tzi); }

// In a zone one hour ahead of UTC with one hour of summer time, 2024-07-01T10:00Z is 11:00 on the
// grid but 12:00 from NeasUtcTextToLocal. The two must not be mixed in one series.
TDateTime NeasUtcTextToGrid(const QString& Text, const TTZI& Tzi) { return UtcToGridTime(NeasUtcOf(Text), Tzi); }

// The grid has no clock change, so in the zone of one hour ahead grid 11:00 is 10:00Z in July and
// in January alike. Request periods built this way match the points that NeasUtcTextToGrid gives
// back.
QString NeasGridToUtcText(TDateTime Grid, const TTZI& Tzi) { return UtcText(GridTimeToUtc(Grid, Tzi)); }

// ---- the bid list ---------------------------------------------------------------------------

void TNeasBidList::AddBid(const QString& lUnitId, double lAmount, TDateTime lFromDt, TDateTime lToDt,
                          const QString& lBidType, const QString& lMarketDir, double lPrice)
{
    // Each end is converted by itself, so a period across a clock change keeps its real length:
    // 00:00 to 06:00 local on a day that loses an hour at night becomes five hours of UTC.
    AddBidUtc(lUnitId, lAmount, ZoneLocalToUtc(lFromDt, FLocalTZI), ZoneLocalToUtc(lToDt, FLocalTZI), lBidType,
              lMarketDir, lPrice);
}

void TNeasBidList::AddBidUtc(const QString& lUnitId, double lAmount, TDateTime lFromUtc, TDateTime lToUtc,
                             const QString& lBidType, const QString& lMarketDir, double lPrice)
{
    // One asset carries the whole bid, so QuantityMW and TotalQuantityMw get the same number.
    // FillBids reads the total back and takes the sign from MarketDirection.
    const QJsonObject asset{{"AssetType", "Unit"}, {"Id", lUnitId}, {"QuantityMW", lAmount}};
    FAssetBidsList.append(QJsonObject{{"Assets", QJsonArray{asset}},
                                      {"FromUtc", UtcText(lFromUtc)},
                                      {"ToUtc", UtcText(lToUtc)},
                                      {"BidType", QJsonObject{{"Name", lBidType}}},
                                      {"Currency", "DKK"},
                                      {"MarketDirection", lMarketDir},
                                      {"Price", lPrice},
                                      {"TotalQuantityMw", lAmount}});
}

namespace {

// A missing BidType or Name gives an empty text instead of an error, so such a bid simply matches
// no named type.
QString BidTypeOf(const QJsonObject& Bid)
{
    return Bid.value(QStringLiteral("BidType")).toObject().value(QStringLiteral("Name")).toString();
}

// Only the first asset decides whose bid it is; a bid without assets gives an empty id.
QString UnitIdOf(const QJsonObject& Bid)
{
    return Bid.value(QStringLiteral("Assets")).toArray().first().toObject().value(QStringLiteral("Id")).toString();
}

}  // namespace

void TNeasBidList::RemoveAllFromBidType(const QString& bidType)
{
    // Walks from the end because removeAt shifts the bids behind it. With the wanted type at 0 and
    // 1, a forward walk would remove 0, move the second bid to 0 and go on at 1, missing it.
    for (qsizetype i = FAssetBidsList.size() - 1; i >= 0; --i)
        if (BidTypeOf(FAssetBidsList.at(i).toObject()) == bidType) FAssetBidsList.removeAt(i);
}

void TNeasBidList::FillBids(const QString& lUnitId, const QString& lBidType, TTimeValue* amountUpTV,
                            TTimeValue* priceUpTV, TTimeValue* amountDownTV, TTimeValue* priceDownTV,
                            TNeasBlockBids& blockBids) const
{
    // The block list is emptied for every type, so an hourly call also drops the blocks of an
    // earlier call. The series are not cleared; bids are added to what they hold.
    blockBids.clear();
    const bool block = lBidType == QLatin1String("Block");
    for (const QJsonValue& v : FAssetBidsList) {
        const QJsonObject bid = v.toObject();
        if (BidTypeOf(bid) != lBidType || UnitIdOf(bid) != lUnitId) continue;
        const TDateTime start = NeasUtcTextToLocal(bid.value(QStringLiteral("FromUtc")).toString(), FLocalTZI);
        const TDateTime end = NeasUtcTextToLocal(bid.value(QStringLiteral("ToUtc")).toString(), FLocalTZI);
        const double amount = bid.value(QStringLiteral("TotalQuantityMw")).toDouble();
        const double price = bid.value(QStringLiteral("Price")).toDouble();
        // The direction is compared without regard to case, and whatever is not "up" counts as
        // downward.
        const bool up = bid.value(QStringLiteral("MarketDirection")).toString().toLower() == QLatin1String("up");
        // Blocks become records and never reach the series, since blocks of one unit may overlap
        // and a series could not keep them apart.
        if (block) {
            blockBids.push_back({start, end, price, up ? amount : -amount});
            continue;
        }
        // The amount series alone decides for both: without amountDownTV the price of a downward
        // bid goes to priceUpTV too, even if priceDownTV is given. A downward bid of 10 at 200 is
        // -10 in the chosen amount series and 200 in the price series.
        TTimeValue* amountTV = up || !amountDownTV ? amountUpTV : amountDownTV;
        TTimeValue* priceTV = up || !amountDownTV ? priceUpTV : priceDownTV;
        if (amountTV) amountTV->InsertPeriodValue(start, end, up ? amount : -amount);
        if (priceTV) priceTV->InsertPeriodValue(start, end, price);
    }
}

QByteArray TNeasBidList::ToJson() const
{
    // The members in the order the service documents them.
    static const QStringList order{"AssetBids", "Assets", "AssetType", "Id", "QuantityMW", "FromUtc", "ToUtc",
                                   "BidType", "Name", "Currency", "MarketDirection", "Price", "TotalQuantityMw"};
    // The one order list serves the nested objects as well, which is why the members of an asset
    // and of BidType stand in it beside those of the bid.
    return OrderedJson(QJsonObject{{"AssetBids", FAssetBidsList}}, order);
}

// ---- the client -------------------------------------------------------------------------------

TNEASWs::TNEASWs(const QString& lURL, const TTZI& iLocalTZI, int proxyPort, const QString& proxyServer)
    : FURL(lURL), FHTTP(std::make_shared<TQELHttp>()), FLocalTZI(iLocalTZI)
{
    // The proxy and CA file are set before any request. The form content type is for the login
    // alone; Connect changes it to JSON once it holds a token.
    SetUpWebServiceHttp(*FHTTP, proxyPort, proxyServer);
    FHTTP->Request()->SetAccept(QStringLiteral("application/json"));
    FHTTP->Request()->SetContentType(QStringLiteral("application/x-www-form-urlencoded"));
}

TServiceAnswer TNEASWs::Get(const QString& Path)
{
    const QString url = FURL + Path;
    // The client is reused for every call, so the last response is dropped first and AnswerOf
    // describes this call, not the one before.
    FHTTP->ForgetResponse();
    const QByteArray body =
        RunBesideTheWindow(FHTTP, url, [url](TQELHttp& Http, QIODevice& Answer) { Http.Get(url, Answer); });
    return AnswerOf(*FHTTP, url, body);
}

void TNEASWs::Connect(const QString& lUser, const QString& lPass)
{
    // Nothing in the class clears the token, so one successful login serves the object for its
    // whole life.
    if (!FToken.isEmpty()) return;
    const QString url = FURL + QStringLiteral("auth/token");
    const QStringList form{QStringLiteral("grant_type=password"), QStringLiteral("username=") + lUser,
                           QStringLiteral("password=") + lPass, QStringLiteral("client_id=QuilTor")};
    FHTTP->ForgetResponse();
    const QByteArray text = RunBesideTheWindow(
        FHTTP, url, [url, form](TQELHttp& Http, QIODevice& Answer) { Http.Post(url, form, Answer); });
    // An empty body is no error here: the caller learns from HasToken that there was no login.
    if (text.isEmpty()) return;
    QJsonObject token;
    try {
        token = AnswerObject(AnswerOf(*FHTTP, url, text));
    } catch (const EServiceAnswer& e) {
        // Only a failed answer check gets the prefix; a failure of the request itself passes
        // through with its own message.
        throw Exception(QStringLiteral("Login error: ") + e.Message());
    }
    // An object without access_token ends like an empty body. The headers are still untouched
    // then, so a later Connect posts its form with the form content type again.
    FToken = token.value(QStringLiteral("access_token")).toString();
    if (FToken.isEmpty()) return;
    FHTTP->Request()->CustomHeaders()->SetValue(QStringLiteral("Authorization"), QStringLiteral("bearer ") + FToken);
    FHTTP->Request()->SetContentType(QStringLiteral("application/json"));
}

void TNEASWs::FetchHourlyPriceSteps(const QString& area, const QString& currency, std::vector<double>& prices)
{
    const QJsonArray steps = AnswerList(
        Get(QStringLiteral("v1/bids/hourlypricesteps/") + area + QStringLiteral("?currency=") + currency),
        {{"Price", TFieldKind::Number}});
    // An empty list leaves the caller's old steps in place, and a malformed answer raises before
    // them, so prices is cleared only when there are new ones.
    if (steps.isEmpty()) return;
    prices.clear();
    for (const QJsonValue& v : steps) prices.push_back(v.toObject().value(QStringLiteral("Price")).toDouble());
}

void TNEASWs::FetchMarketData(TDateTime lStartTime, TDateTime lEndTime, const QString& marketStr, TTimeValue& TV,
                              TDateTime& pronosisTime)
{
    ParseMarketData(Get(QStringLiteral("v1/MarketData/") + marketStr + QStringLiteral("/newest?timeZone=UTC&start=")
                        + GridUtc(lStartTime) + QStringLiteral("&end=") + GridUtc(lEndTime)),
                    TV, pronosisTime);
}

void TNEASWs::ParseMarketData(const QString& Answer, TTimeValue& TV, TDateTime& pronosisTime) const
{
    ParseMarketData(BodyOnly(Answer), TV, pronosisTime);
}

void TNEASWs::ParseMarketData(const TServiceAnswer& Answer, TTimeValue& TV, TDateTime& pronosisTime) const
{
    QJsonObject first;
    if (!FirstElement(Answer, "DataPoints", {{"Start", TFieldKind::Text}, {"Value", TFieldKind::Number}}, first)) return;
    // With an empty list the reader has already returned, leaving pronosisTime as the caller
    // passed it; ParseForecast sets it to 0 instead.
    bool any = false;
    TDateTime last = 0;
    for (const QJsonValue& v : first.value(QStringLiteral("DataPoints")).toArray()) {
        const QJsonObject p = v.toObject();
        last = NeasUtcTextToGrid(p.value(QStringLiteral("Start")).toString(), FLocalTZI);
        // Each point overwrites the prognosis time, so the caller gets that of the last point. It
        // is a local time, while the points themselves lie on the grid.
        pronosisTime = NeasUtcTextToLocal(p.value(QStringLiteral("PrognosisTime")).toString(), FLocalTZI);
        // The factor turns the service's prices into DKK: with the default 7.45 a value of 10 is
        // stored as 74.5. SetEuroToDKK must therefore be called before the fetch.
        TV.InsertTimeValue(last, p.value(QStringLiteral("Value")).toDouble() * FEuroToDKK);
        any = true;
    }
    if (any) TV.InsertTimeValue(last, 0);
}

void TNEASWs::FetchForecast(TDateTime lStartTime, TDateTime lEndTime, const QString& siteId, const QString& modelType,
                            const QString& valueStr, TTimeValue& TV, TDateTime& pronosisTime)
{
    QString path = QStringLiteral("v2/Sites/ExternalPowerForecasts?siteIds=") + siteId
                   + QStringLiteral("&getSamples=false&calculationModel=") + modelType;
    // The period is sent only when both ends are given; with either one 0 the request names no
    // period at all.
    if (lStartTime != 0 && lEndTime != 0)
        path += QStringLiteral("&start=") + GridUtc(lStartTime) + QStringLiteral("&end=") + GridUtc(lEndTime);
    ParseForecast(Get(path), valueStr, TV, pronosisTime);
}

void TNEASWs::ParseForecast(const QString& Answer, const QString& valueStr, TTimeValue& TV,
                            TDateTime& pronosisTime) const
{
    ParseForecast(BodyOnly(Answer), valueStr, TV, pronosisTime);
}

void TNEASWs::ParseForecast(const TServiceAnswer& Answer, const QString& valueStr, TTimeValue& TV,
                            TDateTime& pronosisTime) const
{
    // Set before anything can fail or return, so 0 tells the caller that no forecast was read.
    pronosisTime = 0;
    QJsonObject first;
    // The bytes need a name of their own: the form gets a pointer into them, which would dangle if
    // the temporary ended before the check.
    const QByteArray value = valueStr.toLatin1();
    if (!FirstElement(Answer, "DataPoints", {{"StartTimeUTC", TFieldKind::Text}, {value.constData(), TFieldKind::Number}},
                      first))
        return;
    // The calculation time stands once on the element, not on each point, and is given in local
    // time.
    pronosisTime = NeasUtcTextToLocal(first.value(QStringLiteral("CalculationTimeUTC")).toString(), FLocalTZI);
    bool any = false;
    TDateTime last = 0;
    for (const QJsonValue& v : first.value(QStringLiteral("DataPoints")).toArray()) {
        const QJsonObject p = v.toObject();
        last = NeasUtcTextToGrid(p.value(QStringLiteral("StartTimeUTC")).toString(), FLocalTZI);
        TV.InsertTimeValue(last, p.value(valueStr).toDouble());
        any = true;
    }
    if (any) TV.InsertTimeValue(last, 0);
}

void TNEASWs::FetchHeatOffTakeProg(TDateTime s, TDateTime e, const QString& siteId, TTimeValue& TV, TDateTime& pt)
{
    // The four forecast calls differ only in the calculation model. The member read is ValueMWh in
    // each, for temperature and wind speed as well.
    FetchForecast(s, e, siteId, QStringLiteral("NeasHeatOfftake"), QStringLiteral("ValueMWh"), TV, pt);
}

void TNEASWs::FetchTempProg(TDateTime s, TDateTime e, const QString& siteId, TTimeValue& TV, TDateTime& pt)
{
    FetchForecast(s, e, siteId, QStringLiteral("PGateParkECTemperature"), QStringLiteral("ValueMWh"), TV, pt);
}

void TNEASWs::FetchWindProg(TDateTime s, TDateTime e, const QString& siteId, TTimeValue& TV, TDateTime& pt)
{
    FetchForecast(s, e, siteId, QStringLiteral("PGateParkECWindspeed"), QStringLiteral("ValueMWh"), TV, pt);
}

void TNEASWs::FetchSolarProg(TDateTime s, TDateTime e, const QString& siteId, TTimeValue& TV, TDateTime& pt)
{
    FetchForecast(s, e, siteId, QStringLiteral("PGateParkECDSWRF"), QStringLiteral("ValueMWh"), TV, pt);
}

void TNEASWs::FetchProdSched(TDateTime lStartTime, TDateTime lEndTime, const QString& unitId, TTimeValue& TV)
{
    // The clock is read here and passed on, so a simulated time also moves the afternoon limit,
    // and the reader itself depends on nothing but its arguments.
    ParseEffectPlan(Get(QStringLiteral("v2/Units/") + unitId
                        + QStringLiteral("/schedules/EffectPlan?resolution=FiveMinute&from=") + GridUtc(lStartTime)
                        + QStringLiteral("&to=") + GridUtc(lEndTime)),
                    TV, CurrentOrSimulatedTime());
}

void TNEASWs::ParseEffectPlan(const QString& Answer, TTimeValue& TV, TDateTime Now) const
{
    ParseEffectPlan(BodyOnly(Answer), TV, Now);
}

void TNEASWs::ParseEffectPlan(const TServiceAnswer& Answer, TTimeValue& TV, TDateTime Now) const
{
    QJsonObject first;
    if (!FirstElement(Answer, "Values", {{"TimeUtc", TFieldKind::Text}, {"Value", TFieldKind::Number}}, first)) return;
    // Adding the day before cutting off the time gives tomorrow's midnight, to be compared with
    // the points' whole days.
    const TDateTime tomorrow = DateOf(Now + 1);
    bool any = false;
    TDateTime last = 0;
    for (const QJsonValue& v : first.value(QStringLiteral("Values")).toArray()) {
        const QJsonObject p = v.toObject();
        const QString utc = p.value(QStringLiteral("TimeUtc")).toString();
        const TDateTime t = NeasUtcTextToGrid(utc, FLocalTZI);
        // A point's day on the wall clock (the plan's days): the whole day plus one second,
        // so a point at midnight closes the day before.
        const TDateTime day = DateOf(IncSecond(NeasUtcTextToLocal(utc, FLocalTZI), 1));
        if (day > tomorrow) continue;
        // With Now at 10:00 on 1 March a point at 00:05 on 2 March is left out; from 13:00 on it
        // is taken. Points of today and of earlier days pass at any hour.
        if (day == tomorrow && HourOf(Now) < 13) continue;
        TV.InsertTimeValue(t, p.value(QStringLiteral("Value")).toDouble());
        last = t;
        any = true;
    }
    // The request asks for five-minute values, so the last point taken holds for 300 seconds: a
    // last value at 14:55 is closed by a 0 at 15:00. If every point was left out, the series stays
    // as it was.
    if (any) TV.InsertTimeValue(IncSecond(last, 300), 0);
}

void TNEASWs::FetchBids(TDateTime lStartTime, TDateTime lEndTime, const QString& unitId, TNeasBidList& bids)
{
    // Bid periods are local times, hence Utc and not GridUtc; in summer the two differ by the
    // daylight-saving hour.
    const TServiceAnswer answer = Get(QStringLiteral("v1/units/") + unitId + QStringLiteral("/bids?start=") +
                                      Utc(lStartTime) + QStringLiteral("&end=") + Utc(lEndTime));
    // An empty body is the service's word for no bids here.
    if (answer.Body.isEmpty()) return;
    // Replaces the whole list, while the empty answer above leaves the old bids standing. A caller
    // that reuses a list must clear it first.
    bids.SetAssetBidsList(AnswerArray(answer));
}

void TNEASWs::SendBids(TDateTime lStartTime, TDateTime lEndTime, const QString& unitId, const TNeasBidList& bids)
{
    // The address names each unit once, the caller's first: for unit A with bids of A, B and B it
    // reads unitIds=A,B. The caller's unit is there even when the list holds no bid, so an emptied
    // list can still be sent for it.
    QStringList ids{unitId};
    for (const QJsonValue& v : bids.AssetBidsList()) {
        const QString id = UnitIdOf(v.toObject());
        if (!ids.contains(id)) ids << id;
    }
    const QByteArray body = bids.ToJson();
    const QString url = FURL + QStringLiteral("v1/bids?unitIds=") + ids.join(u',') + QStringLiteral("&start=")
                        + Utc(lStartTime) + QStringLiteral("&end=") + Utc(lEndTime);
    FHTTP->ForgetResponse();
    const QByteArray answer = RunBesideTheWindow(FHTTP, url, [url, body](TQELHttp& Http, QIODevice& Answer) {
        // QBuffer wants a changeable array, and what the lambda captured is constant, so the body
        // is copied inside.
        QByteArray sent = body;
        QBuffer request(&sent);
        request.open(QIODevice::ReadOnly);
        Http.Post(url, request, Answer);
    });
    // Only an empty answer or the service's list of refusals tells whether the bids were
    // taken; a page or a cut answer is a failure, so the bids are not taken for sent.
    const QJsonDocument doc = SendingAnswer(AnswerOf(*FHTTP, url, answer));
    // Each element of a list, or each member value of an object, counts as one refusal and all are
    // raised together, one to a line. An empty answer gives no lines and so ends without an error.
    QStringList lines;
    if (doc.isArray())
        for (const QJsonValue& v : doc.array()) lines << TextOf(v);
    else
        for (const QJsonValue& v : doc.object()) lines << TextOf(v);
    if (!lines.isEmpty()) throw Exception(lines.join(u'\n'));
}

}  // namespace kx
