// The NEAS web-service client and provider against the NEAS stand-in on 127.0.0.1
// (tests/providers/neas_standin.py, which checks the login form, the bearer token and
// every posted bid, and keeps the bids posted so that they are read back): the addresses
// as configured, the UTC texts at the clock changes, the market data in kroner, the 13:00
// rule of the effect plan, the price steps, the bids from signed amounts, the reserves,
// the refused login's text, TLS with the CA file of the settings, and curl as an outside
// client of the stand-in.
#include "providers/web/DataProviderNEAS.h"
#include "providers/web/NeasWs.h"

#include "document/ObjectStreaming.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/Streams.h"
#include "tests/providers/WsStandIn.h"

#include <QtCore/QProcess>
#include <QtCore/QTimeZone>
#include <cstdio>
#include <functional>
#include <QtCore/QUrlQuery>

namespace kx::test::neas {
namespace {

// Seconds and milliseconds are fixed at 0, so the times built here lose nothing when T prints them
// to the minute.
TDateTime At(int y, int m, int d, int h = 0, int n = 0)
{
    return EncodeDateTime(y, m, d, h, n, 0, 0);
}

// Times are compared as this text rather than as doubles: a TDateTime counts in days, so a time
// derived by fractions such as h / 24.0 need not be equal to the last bit. What lies below a
// minute is not seen by these checks.
QString T(TDateTime t)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), t);
}

// One text per point in the order of the series, for example "2024-03-01 10:00=74.5". A single
// comparison of lists then checks the count, the order, the times and the values, and a failure
// prints both series.
QStringList Points(const TTimeValue& TV)
{
    QStringList out;
    for (int32_t i = 0; i < TV.Count(); ++i) out << QStringLiteral("%1=%2").arg(T(TV.At(i).Time)).arg(TV.At(i).Value);
    return out;
}

// The change dates are those of 2024, so the times converted with it must lie in that year.
TTZI Copenhagen()
{
    return TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2024);
}

// The bids the stand-in holds for a unit, as "type dir from-to qty@price" in UTC.
QStringList StoredBids(const WsStandIn& S, const QString& Unit)
{
    QStringList out;
    // Qt gives an empty object or array for a missing key, so a unit without bids, or one the
    // server has never heard of, yields an empty list and not an error.
    for (const QJsonValue& v : S.Record()["bids"].toObject()[Unit].toArray()) {
        const QJsonObject b = v.toObject();
        // mid(11, 5) cuts the hours and minutes out of the ISO text: "2024-03-01T05:00:00.000Z"
        // becomes "05:00". The date is dropped, so a bid that ends at the next midnight reads
        // "20:00-00:00", and bids of different days look alike.
        out << QStringLiteral("%1 %2 %3-%4 %5@%6")
                   .arg(b["BidType"].toObject()["Name"].toString(), b["MarketDirection"].toString(),
                        b["FromUtc"].toString().mid(11, 5), b["ToUtc"].toString().mid(11, 5))
                   .arg(b["TotalQuantityMw"].toDouble())
                   .arg(b["Price"].toDouble());
    }
    return out;
}

// Builds one bid in the service's JSON with a single asset, so the same quantity stands in both
// QuantityMW and TotalQuantityMw. It serves as the expected value, as a bid preloaded into the
// server and as the body that curl posts. Compared as a QJsonObject, the order of the members does
// not matter.
QJsonObject AssetBid(const QString& Unit, const QString& Type, const QString& Dir, const QString& From,
                     const QString& To, double Qty, double Price)
{
    return QJsonObject{{"Assets", QJsonArray{QJsonObject{{"AssetType", "Unit"}, {"Id", Unit}, {"QuantityMW", Qty}}}},
                       {"FromUtc", From}, {"ToUtc", To}, {"BidType", QJsonObject{{"Name", Type}}},
                       {"Currency", "DKK"}, {"MarketDirection", Dir}, {"Price", Price}, {"TotalQuantityMw", Qty}};
}

// One server process is shared by the whole suite, because starting it for each test would be
// slow. What keeps the tests apart is the Configure call in SetUp; a test that needs special
// answers calls Configure again, which also starts the list of recorded calls afresh.
class NeasWs : public WsSettingsFixture {
protected:
    static void SetUpTestSuite() { Server = new WsStandIn("neas_standin.py"); }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override
    {
        WsSettingsFixture::SetUp();
        Server->Configure({});
    }
    void TearDown() override
    {
        // The switch is global and outlives the fixture object. TearDown also runs after a failed
        // ASSERT has left the test early, so the tests that follow are back on the real clock in
        // that case too.
        SimulatedTimeTestMode = false;
        WsSettingsFixture::TearDown();
    }
    // A provider on the stand-in with one traded unit "U7" ("Boiler 7").
    std::unique_ptr<TDataProviderNEAS> Provider() const
    {
        auto p = std::make_unique<TDataProviderNEAS>();
        p->SetWSURL(Server->Url("/"));
        p->SetWSUser(WsUser);
        p->SetWSPass(WsPass);
        p->SetSiteId("S1");
        TNEASTradeUnitItem& u = p->TradedUnits().Add();
        u.Name = "Boiler 7";
        u.UnitIdStr = "U7";
        // Comes after the unit has its name and id: the provider items made for a unit carry its
        // name, as in "Prod. plan Boiler 7", which a test looks up by that text.
        p->EnsureProviders();
        return p;
    }
    // Static because gtest creates a new fixture object for each test, while the server has to
    // last from SetUpTestSuite to TearDownTestSuite.
    static inline WsStandIn* Server = nullptr;
};

TEST(NeasTimes, UtcOnTheWireLocalInsideWithTheRulesAtTheClockChanges)
{
    const TTZI dk = Copenhagen();
    // Used in both directions: the first table converts Local to Utc, the second Utc to Local.
    struct Case {
        const char* Why;
        TDateTime Local;
        const char* Utc;
    };
    // Danish time is one hour ahead of UTC in winter and two in summer, so 12:00 on 1 July goes
    // out as 10:00Z. In the doubled hour a local 02:30 can't tell which pass it means; it goes out
    // as the first one, 00:30Z.
    const Case out[] = {
        {"winter", At(2024, 3, 1), "2024-02-29T23:00:00.000Z"},
        {"summer", At(2024, 7, 1, 12), "2024-07-01T10:00:00.000Z"},
        {"the first 02:30 of the doubled hour, tested on the local value (summer time)", At(2024, 10, 27, 2, 30),
         "2024-10-27T00:30:00.000Z"},
        {"the hour after the clocks went forward", At(2024, 3, 31, 3), "2024-03-31T01:00:00.000Z"},
    };
    for (const Case& c : out) EXPECT_EQ(NeasLocalToUtcText(c.Local, dk), c.Utc) << c.Why;
    // The way in is not the exact reverse of the way out: both 00:30Z and 01:30Z on 27 October
    // become 02:30, so 01:30Z read in and sent out again would come back as 00:30Z.
    const Case in[] = {
        {"winter", At(2024, 3, 1), "2024-02-29T23:00:00Z"},
        {"an offset in the text is applied", At(2024, 3, 1, 1), "2024-03-01T01:00:00+01:00"},
        {"no offset means UTC", At(2024, 7, 1, 12), "2024-07-01T10:00:00"},
        {"UTC 00:30 on the day the clocks go back tests as summer time", At(2024, 10, 27, 2, 30),
         "2024-10-27T00:30:00.000Z"},
        {"UTC 01:30 that day is the second pass through 02:30, in winter time", At(2024, 10, 27, 2, 30),
         "2024-10-27T01:30:00.000Z"},
        {"UTC 02:00 that day is 03:00", At(2024, 10, 27, 3), "2024-10-27T02:00:00.000Z"},
        {"UTC 01:30 when the clocks went forward is 03:30 summer time", At(2024, 3, 31, 3, 30), "2024-03-31T01:30:00Z"},
        {"UTC 00:59 that day is still winter time", At(2024, 3, 31, 1, 59), "2024-03-31T00:59:00Z"},
    };
    for (const Case& c : in) EXPECT_EQ(T(NeasUtcTextToLocal(c.Utc, dk)), T(c.Local)) << c.Why;
    // A text that is no time must raise. Returned as a zero date it would enter a series as a real
    // point.
    EXPECT_THROW(NeasUtcTextToLocal("yesterday", dk), Exception);
}

TEST_F(NeasWs, TheAddressIsUsedAsConfiguredAndTheLoginFormThenTheBearerToken)
{
    // Without the trailing "/" the path is glued to the last segment.
    TNEASWs ws(Server->Url("/neas"), TTZI{}, 0, QString());
    // The zone passed above is a zeroed TTZI with no bias and no change dates, so local and UTC
    // times are equal here and the addresses below can be read without conversion.
    ws.Connect(WsUser, WsPass);
    EXPECT_TRUE(ws.HasToken());
    TTimeValue tv;
    TDateTime prognosis = 0;
    ws.FetchMarketData(At(2024, 3, 1), At(2024, 3, 2), "598435", tv, prognosis);
    ws.Connect(WsUser, WsPass);  // a token held: no second login
    const QJsonArray calls = Server->Calls();
    // Exactly one login and one data request. A third entry would mean that the second Connect had
    // logged in again.
    ASSERT_EQ(calls.size(), 2);
    const QJsonObject login = calls[0].toObject();
    EXPECT_EQ(login["path"].toString(), "/neasauth/token");
    // The login body is a URL-encoded form, which has the syntax of a query string, so QUrlQuery
    // can take it apart and decode it.
    const QUrlQuery form(login["body"].toString());
    EXPECT_EQ(form.queryItemValue("grant_type"), "password");
    EXPECT_EQ(form.queryItemValue("username"), WsUser);
    EXPECT_EQ(form.queryItemValue("client_id"), "QuilTor");
    EXPECT_EQ(login["accept"].toString(), "application/json");
    // The login goes out without an Authorization header; the token appears first on the market
    // request below.
    EXPECT_EQ(login["auth"].toString(), "");
    const QJsonObject market = calls[1].toObject();
    EXPECT_EQ(market["path"].toString(),
              "/neasv1/MarketData/598435/newest?timeZone=UTC&start=2024-03-01T00:00:00.000Z&end=2024-03-02T00:00:00.000Z");
    EXPECT_EQ(market["auth"].toString(), "bearer neas-token-7f3a");
    EXPECT_EQ(market["type"].toString(), "application/json");

    // An empty login answer: no token, no error, and the next request goes without one.
    Server->Configure({{"login_empty", true}});
    TNEASWs empty(Server->Url("/"), TTZI{}, 0, QString());
    empty.Connect(WsUser, WsPass);
    EXPECT_FALSE(empty.HasToken());
    std::vector<double> steps;
    // The server refuses a request without a token, so the fetch throws, yet the request is still
    // recorded. It has index 1, after the login at index 0, because Configure emptied the list.
    EXPECT_THROW(empty.FetchHourlyPriceSteps("DK1", "DKK", steps), QELHttpException);
    EXPECT_EQ(Server->Calls()[1].toObject()["auth"].toString(), "");
}

TEST_F(NeasWs, MarketDataInKronerForecastsAndTheirClosingZeros)
{
    // The two market points carry different prognosis times, 08:00 and 09:00, so that the check
    // further down can tell which one is reported.
    Server->Configure({{"market", R"([{"DataPoints":[
        {"Start":"2024-03-01T10:00:00Z","PrognosisTime":"2024-02-29T08:00:00Z","Value":10},
        {"Start":"2024-03-01T11:00:00Z","PrognosisTime":"2024-02-29T09:00:00Z","Value":20}]}])"},
                       {"forecast", R"([{"CalculationTimeUTC":"2024-02-29T06:00:00Z","DataPoints":[
        {"StartTimeUTC":"2024-03-01T00:00:00Z","ValueMWh":3.5},{"StartTimeUTC":"2024-03-01T01:00:00Z","ValueMWh":4}]}])"}});
    TNEASWs ws(Server->Url("/"), TTZI{}, 0, QString());
    ws.Connect(WsUser, WsPass);
    TTimeValue tv;
    TDateTime prognosis = 0;
    ws.FetchMarketData(At(2024, 3, 1), At(2024, 3, 2), "5", tv, prognosis);
    // 10 euro is 74.5 kroner; the last point's time closes the series with 0.
    EXPECT_EQ(Points(tv), (QStringList{"2024-03-01 10:00=74.5", "2024-03-01 11:00=0"}));
    EXPECT_EQ(T(prognosis), "2024-02-29 09:00");
    TTimeValue heat;
    ws.FetchHeatOffTakeProg(At(2024, 3, 1), At(2024, 3, 2), "S1", heat, prognosis);
    // Forecasts are energy and not money, so 3.5 stays 3.5. The last point, 4 at 01:00, gives way
    // to the closing zero just as in the market data.
    EXPECT_EQ(Points(heat), (QStringList{"2024-03-01 00:00=3.5", "2024-03-01 01:00=0"}));
    EXPECT_EQ(T(prognosis), "2024-02-29 06:00");
    EXPECT_TRUE(Server->Calls().last().toObject()["path"].toString().startsWith(
        "/v2/Sites/ExternalPowerForecasts?siteIds=S1&getSamples=false&calculationModel=NeasHeatOfftake&start="));
    // No period: no start and end in the address.
    ws.FetchWindProg(0, 0, "S1", heat, prognosis);
    EXPECT_EQ(Server->Calls().last().toObject()["path"].toString(),
              "/v2/Sites/ExternalPowerForecasts?siteIds=S1&getSamples=false&calculationModel=PGateParkECWindspeed");

    // Empty arrays insert nothing, not even the closing zero; anything but a whole list
    // says so, quoting what came (an object was once read as an empty day).
    TTimeValue none;
    ws.ParseMarketData("[]", none, prognosis);
    ws.ParseForecast("[]", "ValueMWh", none, prognosis);
    ws.ParseEffectPlan("[]", none, At(2024, 3, 1, 14));
    EXPECT_EQ(none.Count(), 0);
    // Three kinds of bad answer: no JSON at all, valid JSON that is an object instead of a list,
    // and a list cut off in the middle of a point.
    for (const QString& answer : {QStringLiteral("<html>"), QStringLiteral(R"({"Message":"busy"})"),
                                  QStringLiteral(R"([{"DataPoints":[{"Start":"2024-03-01T09:00:00Z","Va)")}) {
        SCOPED_TRACE(answer.toStdString());
        const std::function<void()> reads[] = {
            [&] { ws.ParseMarketData(answer, none, prognosis); },
            [&] { ws.ParseForecast(answer, "ValueMWh", none, prognosis); },
            [&] { ws.ParseEffectPlan(answer, none, At(2024, 3, 1, 14)); }};
        for (const auto& read : reads) {
            // Only EServiceAnswer is caught. An exception of another type would leave the loop and
            // fail the test, so the type is checked along with the text.
            try {
                read();
                ADD_FAILURE() << "taken as data";
            } catch (const EServiceAnswer& e) {
                // The first 12 characters are enough to recognise the answer; left(12) gives the
                // whole text when it is shorter, as with "<html>".
                EXPECT_TRUE(e.Message().contains(answer.left(12))) << e.Message().toStdString();
            }
        }
        // Holds for the cut-off list too: the part that did arrive must not be taken over as a
        // shorter day.
        EXPECT_EQ(none.Count(), 0);
    }
}

TEST(NeasEffectPlan, TomorrowFrom13OnAndNeverTheDayAfter)
{
    // Only the parser is used, so nothing is sent to this address and no server is needed. The
    // current time is an argument as well, so the simulated clock is not needed either.
    TNEASWs ws("http://127.0.0.1:1/", TTZI{}, 0, QString());
    const QString answer = R"([{"Values":[{"TimeUtc":"2024-03-01T20:00:00Z","Value":4},
        {"TimeUtc":"2024-03-02T06:00:00Z","Value":5},{"TimeUtc":"2024-03-03T06:00:00Z","Value":6}]}])";
    struct Case {
        TDateTime Now;
        QStringList Points;
    };
    // The answer has one point on each of 1, 2 and 3 March. At 12:59 on the 1st only that day's
    // point is kept, from 13:00 on the 2nd is added, and the 3rd is left out in both cases. Unlike
    // the market data, the closing zero comes five minutes after the last kept point, so that
    // point's value survives.
    const Case cases[] = {
        {At(2024, 3, 1, 12, 59), {"2024-03-01 20:00=4", "2024-03-01 20:05=0"}},
        {At(2024, 3, 1, 13), {"2024-03-01 20:00=4", "2024-03-02 06:00=5", "2024-03-02 06:05=0"}},
    };
    for (const Case& c : cases) {
        TTimeValue tv;
        ws.ParseEffectPlan(answer, tv, c.Now);
        EXPECT_EQ(Points(tv), c.Points) << T(c.Now).toStdString();
    }
}

TEST(NeasBidList, AddedBidsInTheServicesFormAndFilledBackBySign)
{
    // No zone offset, so the hours given to AddBid appear unchanged in the JSON.
    TNeasBidList list(TTZI{});
    list.AddBid("U7", 5, At(2024, 3, 1, 8), At(2024, 3, 1, 9), "Spot", "down", 42.5);
    list.AddBid("U7", 2, At(2024, 3, 1, 9), At(2024, 3, 1, 10), "Spot", "up", 40);
    list.AddBid("U8", 1, At(2024, 3, 1, 9), At(2024, 3, 1, 10), "Spot", "up", 1);
    list.AddBid("U7", 3, At(2024, 3, 1, 6), At(2024, 3, 1, 9), "Block", "Down", 30);
    const QJsonObject first = QJsonDocument::fromJson(list.ToJson()).object()["AssetBids"].toArray()[0].toObject();
    // Compared as parsed objects, which ignores the order of the members; the raw text is checked
    // separately below.
    EXPECT_EQ(first, AssetBid("U7", "Spot", "down", "2024-03-01T08:00:00.000Z", "2024-03-01T09:00:00.000Z", 5, 42.5));
    // The members in the service's order, not the JSON library's name order.
    EXPECT_TRUE(list.ToJson().startsWith(
        R"({"AssetBids":[{"Assets":[{"AssetType":"Unit","Id":"U7","QuantityMW":5}],"FromUtc":"2024-03-01T08:00:00.000Z",)"
        R"("ToUtc":"2024-03-01T09:00:00.000Z","BidType":{"Name":"Spot"},"Currency":"DKK","MarketDirection":"down",)"
        R"("Price":42.5,"TotalQuantityMw":5},)"))
        << list.ToJson().toStdString();

    // No down series: the downward 5 MW goes as -5 onto the up series with its price.
    TTimeValue amount, price;
    TNeasBlockBids blocks;
    // The four pointers are the amount and price of the up side, then of the down side. Any of
    // them may be null here.
    list.FillBids("U7", "Spot", &amount, &price, nullptr, nullptr, blocks);
    // Read at half past, inside the bid's hour, since a value holds from its point until the next
    // one.
    EXPECT_EQ(amount.Value(At(2024, 3, 1, 8, 30)), -5);
    EXPECT_EQ(price.Value(At(2024, 3, 1, 8, 30)), 42.5);
    // The 1 MW that U8 bids for the same hour is not added: only the bids of the unit asked for
    // are taken.
    EXPECT_EQ(amount.Value(At(2024, 3, 1, 9, 30)), 2);
    // Block bids go to the block list and not to the hourly series, so all four series can be
    // null.
    list.FillBids("U7", "Block", nullptr, nullptr, nullptr, nullptr, blocks);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].Amount, -3);  // the direction is read without regard to case
    EXPECT_EQ(T(blocks[0].EndTime), "2024-03-01 09:00");
    list.RemoveAllFromBidType("Spot");
    // Spot bids are removed for every unit: three of the four bids added above go, and the block
    // bid is left.
    EXPECT_EQ(list.AssetBidsList().size(), 1);
}

TEST_F(NeasWs, RejectedBidsRaiseOneLinePerTextAndAnEmptyAnswerIsSuccess)
{
    TNEASWs ws(Server->Url("/"), TTZI{}, 0, QString());
    ws.Connect(WsUser, WsPass);
    TNeasBidList list(TTZI{});
    list.AddBid("U7", 1, At(2024, 3, 1), At(2024, 3, 1, 1), "Spot", "up", 1);
    // The server answers an accepted post with nothing, which must pass without an exception; a
    // throw here would fail the test.
    ws.SendBids(At(2024, 3, 1), At(2024, 3, 2), "U7", list);
    Server->Configure({{"reject", QJsonArray{"Bid period is closed", "Unit U7 is not yours"}}});
    try {
        ws.SendBids(At(2024, 3, 1), At(2024, 3, 2), "U7", list);
        ADD_FAILURE() << "a rejection passed";
    } catch (const Exception& e) {
        // Both refusals arrive in one exception, in the order sent and separated by a line break,
        // so the user sees each reason.
        EXPECT_EQ(e.Message(), "Bid period is closed\nUnit U7 is not yours");
    }
    // Bids of other units join the unit list of the address.
    list.AddBid("U8", 1, At(2024, 3, 1), At(2024, 3, 1, 1), "Spot", "up", 1);
    Server->Configure({{"reject", QJsonArray{"x"}}});
    // The refusal is only expected here, not examined. The request is recorded before it is
    // refused, so its address can be checked next: the unit named in the call first, then U8 from
    // the list.
    EXPECT_THROW(ws.SendBids(At(2024, 3, 1), At(2024, 3, 2), "U7", list), Exception);
    EXPECT_TRUE(Server->Calls().last().toObject()["path"].toString().startsWith("/v1/bids?unitIds=U7,U8&start="));
    // An object where a list of bids is due. It must raise, since read as an empty day it would
    // look as if no bids existed.
    Server->Configure({{"bids_answer", "{\"no\": 1}"}});
    EXPECT_THROW(ws.FetchBids(At(2024, 3, 1), At(2024, 3, 2), "U7", list), Exception);
}

TEST_F(NeasWs, DayAheadBidsFromSignedAmountsAndPriceStepsAreReadBack)
{
    // The price steps the service allows: a bid's price has to be one of these, so the prices
    // entered below are moved to a step before they are posted.
    Server->Configure({{"steps", QJsonArray{QJsonObject{{"Price", -500}}, QJsonObject{{"Price", 0}},
                                             QJsonObject{{"Price", 100}}, QJsonObject{{"Price", 3000}}}},
                       // A reserve bid of the day stays and is posted again.
                       {"bids", QJsonObject{{"U7", QJsonArray{AssetBid("U7", "ManualReserve", "up",
                                                                      "2024-03-01T05:00:00.000Z",
                                                                      "2024-03-01T06:00:00.000Z", 1, 9)}}}}});
    auto p = Provider();
    const uint32_t uid = p->TradedUnits().GetItems(0).DayAheadUID;
    TDayAheadData data;
    TTimeValue& a = data.HourlyBids().Amount();
    TTimeValue& pr = data.HourlyBids().Price();
    const TDateTime d = At(2024, 3, 1);
    // 00:00 up at 50, 01:00 down at 50, 02:00 up at 100, 03:00 down at 100, 04:00 up at
    // 4000, 05:00 down at -600, 06:00-07:59 nothing, 08:00 -3 MW at 50, the rest 0.
    const double amounts[] = {2, -2, 4, -4, 6, -6, 0, 0, -3};
    const double prices[] = {50, 50, 100, 100, 4000, -600, 0, 0, 50};
    for (int h = 0; h < 9; ++h) {
        a.InsertTimeValue(d + h / 24.0, amounts[h]);
        pr.InsertTimeValue(d + h / 24.0, prices[h]);
    }
    // Ends the -3 MW of 08:00 after one hour. Without this point the value would hold on and the
    // later hours would bid as well.
    a.InsertTimeValue(d + 9 / 24.0, 0);
    // Price first, then the signed amount. This block has amount 0 and is still posted, as an
    // upward bid, whereas an hour with amount 0 sends no bid.
    data.BlockBids().Add(25, 0, At(2024, 3, 1, 18), At(2024, 3, 1, 22), 0, false);
    data.BlockBids().Add(30, -7, At(2024, 3, 1, 10), At(2024, 3, 1, 14), 0, false);

    // As the trading module calls them: prepare, deliver per unit, final.
    p->PrepareDayAheadDelivery(d, d + 1);
    QString emsg;
    ASSERT_TRUE(p->DeliverDayAheadData(uid, d, d + 1, data, true, false, emsg));
    ASSERT_TRUE(p->DeliverDayAheadDataFinal(emsg));
    // Upward bids take the lowest step at or above their price: 50 becomes 100, 100 stays, and
    // 4000 ends at the top step, 3000. Downward bids take the highest step strictly below: 50 and
    // 100 both become 0, and -600 ends at the bottom step, -500. The price-dependent delivery
    // posts its hourly bids as "Hour".
    EXPECT_EQ(StoredBids(*Server, "U7"),
              (QStringList{"ManualReserve up 05:00-06:00 1@9", "Hour up 00:00-01:00 2@100", "Hour down 01:00-02:00 2@0",
                           "Hour up 02:00-03:00 4@100", "Hour down 03:00-04:00 4@0", "Hour up 04:00-05:00 6@3000",
                           "Hour down 05:00-06:00 6@-500", "Hour down 08:00-09:00 3@0",
                           // the day's copy of the blocks runs from the last to the first
                           "Block down 10:00-14:00 7@30", "Block up 18:00-22:00 0@25"}));
    // The steps were asked once, for DK1 in kroner, then the day's bids, then the post.
    QStringList paths;
    // The query is cut off at the "?", so the comparison covers the order of the requests and not
    // their periods.
    for (const QJsonValue& c : Server->Calls()) paths << c.toObject()["path"].toString().section('?', 0, 0);
    EXPECT_EQ(paths, (QStringList{"/auth/token", "/v1/bids/hourlypricesteps/DK1", "/v1/units/U7/bids", "/v1/bids"}));

    // Read back: the hourly bids signed, the blocks with new UIDs.
    TDayAheadData back;
    // A wrong value at noon, set before the read. The check for 0 at 12:00 below shows that the
    // day was cleared and not merely added to.
    back.HourlyBids().Amount().InsertTimeValue(d + 0.5, 99);  // replaced
    ASSERT_TRUE(p->UpdateDayAheadData(uid, d, d + 1, back, false, emsg)) << emsg.toStdString();
    EXPECT_EQ(back.HourlyBids().Amount().Value(d + 1.5 / 24), -2);
    // The step that was posted comes back, not the 4000 entered: a read after a delivery can
    // change the prices in the data.
    EXPECT_EQ(back.HourlyBids().Price().Value(d + 4.5 / 24), 3000);
    EXPECT_EQ(back.HourlyBids().Amount().Value(d + 8.5 / 24), -3);
    EXPECT_EQ(back.HourlyBids().Amount().Value(d + 12 / 24.0), 0);
    ASSERT_EQ(back.BlockBids().Count(), 2);
    // Posted as "down 7" and negative again on the way back. The blocks come in the order the
    // server holds them, so the one from 10:00 is first.
    EXPECT_EQ(back.BlockBids().GetItems(0).Amount(), -7);
    EXPECT_EQ(T(back.BlockBids().GetItems(0).EndTime()), "2024-03-01 14:00");

    // Without a price inside the day: -1500 for positive amounts, 1500 otherwise, even
    // price-dependently; an unknown unit sends nothing.
    TDayAheadData fixed;
    fixed.HourlyBids().Amount().InsertTimeValue(d + 1, 5);
    fixed.HourlyBids().Amount().InsertTimeValue(d + 1 + 1 / 24.0, -5);
    fixed.HourlyBids().Amount().InsertTimeValue(d + 1 + 2 / 24.0, 0);
    // Neither PrepareDayAheadDelivery nor DeliverDayAheadDataFinal is called for this day, and the
    // bids are on the server after this one call.
    ASSERT_TRUE(p->DeliverDayAheadData(uid, d + 1, d + 2, fixed, true, false, emsg));
    EXPECT_TRUE(StoredBids(*Server, "U7").contains("Hour up 00:00-01:00 5@-1500"));
    EXPECT_TRUE(StoredBids(*Server, "U7").contains("Hour down 01:00-02:00 5@1500"));
    EXPECT_FALSE(p->DeliverDayAheadData(uid + 1, d, d + 1, data, false, false, emsg));
    EXPECT_EQ(emsg, "Unknown unit");
}

TEST_F(NeasWs, ReserveBidsRegulatingNeverBelowZeroUpwardAndPrimaryInFourHourBlocks)
{
    auto p = Provider();
    const TNEASTradeUnitItem& u = p->TradedUnits().GetItems(0);
    TPriceAmountData up, down;
    const TDateTime d = At(2024, 3, 1);
    // A single point at midnight and nothing after it, so the value holds for the whole day and
    // each hour gets a bid.
    up.Amount().InsertTimeValue(d, 5);
    up.Price().InsertTimeValue(d, -20);
    down.Amount().InsertTimeValue(d, -4);
    down.Price().InsertTimeValue(d, -20);
    // The order counts: the upward record first, the downward one second. The same order is used
    // when reading back.
    const TPriceAmountDataList list{&up, &down};
    QString emsg;
    ASSERT_TRUE(p->DeliverReserveMarketData(u.RegUID, d, d + 1, list, emsg)) << emsg.toStdString();
    const QStringList reg = StoredBids(*Server, "U7");
    // 24 hours with one upward and one downward bid each, stored in pairs, hour by hour.
    EXPECT_EQ(reg.size(), 48);
    // The upward price of -20 is raised to 0, while the downward bid beside it keeps its -20.
    EXPECT_EQ(reg[0], "ManualReserve up 00:00-01:00 5@0");
    EXPECT_EQ(reg[1], "ManualReserve down 00:00-01:00 4@-20");

    ASSERT_TRUE(p->DeliverReserveMarketData(u.PrimaryUID, d, d + 1, list, emsg)) << emsg.toStdString();
    // Filtered by type, so that manual reserve bids posted above do not count.
    QStringList primary = StoredBids(*Server, "U7").filter("PrimaryReserve");
    // Six blocks of four hours in two directions. The lower limit of 0 does not apply here: the
    // upward bid keeps its price of -20.
    EXPECT_EQ(primary.size(), 12);
    EXPECT_EQ(primary[0], "PrimaryReserve up 00:00-04:00 5@-20");
    EXPECT_EQ(primary[11], "PrimaryReserve down 20:00-00:00 4@-20");

    // Read back into the two records: down amounts negative again.
    TPriceAmountData rUp, rDown;
    ASSERT_TRUE(p->UpdateReserveMarketData(u.RegUID, d, d + 1, {&rUp, &rDown}, emsg)) << emsg.toStdString();
    EXPECT_EQ(rUp.Amount().Value(d + 0.5), 5);
    // The price as posted, raised to 0, and not the -20 that was entered.
    EXPECT_EQ(rUp.Price().Value(d + 0.5), 0);
    EXPECT_EQ(rDown.Amount().Value(d + 0.5), -4);
    EXPECT_FALSE(p->UpdateReserveMarketData(12345, d, d + 1, {&rUp, &rDown}, emsg));
    EXPECT_EQ(emsg, "Unknown unit");
}

TEST_F(NeasWs, ProviderItemsTheConnectionTestAndAWrongPasswordsText)
{
    // The effect plan depends on the time of day, so the clock is set to 14:00 on the day of the
    // data. TearDown switches the simulation off again.
    SimulatedTimeTestMode = true;
    SimulatedNow = At(2024, 3, 1, 14);
    Server->Configure({{"market", R"([{"DataPoints":[{"Start":"2024-03-01T10:00:00Z","PrognosisTime":"2024-02-29T08:00:00Z","Value":10},
        {"Start":"2024-03-01T11:00:00Z","PrognosisTime":"2024-02-29T08:00:00Z","Value":10}]}])"},
                       {"effectplan", R"([{"Values":[{"TimeUtc":"2024-03-01T06:00:00Z","Value":12}]}])"}});
    auto p = Provider();
    QString emsg;
    ASSERT_TRUE(p->UpdateProviderData(At(2024, 3, 1), At(2024, 3, 2), emsg)) << emsg.toStdString();
    EXPECT_EQ(Points(p->ProviderItems().GetItem(p->WestSpotPrognosisUID())->TS()),
              (QStringList{"2024-03-01 10:00=74.5", "2024-03-01 11:00=0"}));
    EXPECT_EQ(T(p->ProviderItems().GetItem(p->WestSpotPrognosisUID())->PrognosisTime()), "2024-02-29 08:00");
    EXPECT_EQ(Points(p->ProviderItems().GetItemFromName("Prod. plan Boiler 7")->TS()),
              (QStringList{"2024-03-01 06:00=12", "2024-03-01 06:05=0"}));
    // The market id is a setting, written with its default.
    EXPECT_EQ(Reg->AXReadString("kMarkt", "NEASPrognosisID", "", false), "598435");
    EXPECT_FALSE(Reg->AXReadBoolean("kMarkt", "FiddlerDebug", true, false));

    // The first argument is no usable address, and the test still reaches the server through the
    // address set on the provider.
    EXPECT_EQ(p->TestWSConnect("ignored", WsUser, WsPass), "");
    // The connection test asks for market id 5 and not for the id from the settings.
    EXPECT_TRUE(Server->Calls().last().toObject()["path"].toString().startsWith("/v1/MarketData/5/newest?"));
    const QString wrong = p->TestWSConnect("ignored", WsUser, "not-" + WsPass);
    // An exact comparison, so neither the password nor the body of the server's answer can slip
    // into the text.
    EXPECT_EQ(wrong, "HTTP POST request returned errorcode: 400");
    // An update that cannot log in says why, without the password.
    p->SetWSPass("not-" + WsPass);
    EXPECT_FALSE(p->UpdateProviderData(At(2024, 3, 1), At(2024, 3, 2), emsg));
    // The wrong password is "not-" followed by the right one, so this single check covers both.
    EXPECT_FALSE(emsg.contains(WsPass));
    EXPECT_FALSE(emsg.isEmpty());
}

TEST(NeasProvider, SettingsItemsDeadlinesAndThePasswordSealed)
{
    TDataProviderNEAS p;
    EXPECT_EQ(p.RegulatingDeadlineMinutes(), 57);
    EXPECT_TRUE(p.SupportsPriceDepHourlyBids(true));
    EXPECT_FALSE(p.SupportsRegulatingReserve(false));
    QStringList names;
    for (int32_t i = 0; i < p.ProviderItems().Count(); ++i) names << p.ProviderItems().GetItems(i).Name();
    EXPECT_EQ(names, (QStringList{"DK-West Spot price prognosis", "Heat delivery prognosis", "Temperature prognosis",
                                  "Wind prognosis", "Solar prognosis"}));
    // Only the date of the argument is used: 17:45 is already past the deadline, but the result is
    // 11:30 of the same day, not the next one.
    EXPECT_EQ(T(p.DayAheadDeadLine(At(2024, 3, 1, 17, 45))), "2024-03-01 11:30");
    EXPECT_EQ(T(p.PrimaryDeadLine(At(2024, 3, 1, 1))), "2024-03-01 14:00");
    // Upward takes the next step at or above the price, so 50 gives 100. Downward takes the step
    // strictly below, so a price of exactly 100 gives 0.
    EXPECT_EQ(TDataProviderNEAS::PriceStep({-500, 0, 100, 3000}, 50, true), 100);
    EXPECT_EQ(TDataProviderNEAS::PriceStep({-500, 0, 100, 3000}, 100, false), 0);

    p.SetWSURL("https://neas.example/api/");
    p.SetWSPass("Clear-Pass-9");
    TNEASTradeUnitItem& u = p.TradedUnits().Add();
    u.Name = "CHP";
    u.UnitIdStr = "X1";
    p.EnsureProviders();
    EXPECT_EQ(p.DayAheadItems().GetItem(u.DayAheadUID)->Name(), "Day-ahead CHP");
    EXPECT_EQ(p.PriceAmountItems().GetItem(u.PrimaryUID)->Name(), "Primary CHP");
    TMemoryStream s;
    WriteObjectToStream(s, p);
    const QByteArray bytes(static_cast<const char*>(s.Memory()), int(s.Size()));
    EXPECT_FALSE(bytes.contains("Clear-Pass-9"));
    // Writing leaves the position at the end of the stream; without going back to 0 there would be
    // nothing to read.
    s.SetPosition(0);
    TDataProviderNEAS r;
    ReadObjectFromStream(s, r, true);
    // The password is hidden in the bytes but can be recovered by another instance, so saved
    // settings still log in.
    EXPECT_EQ(r.WSPass(), "Clear-Pass-9");
    EXPECT_EQ(r.TradedUnits().GetItems(0).UnitIdStr, "X1");
    // The UIDs must survive saving, because other data refer to the items by them; newly drawn
    // ones would break those links.
    EXPECT_EQ(r.WestSpotPrognosisUID(), p.WestSpotPrognosisUID());
    TDataProviderNEAS copy;
    copy.Assign(p);
    EXPECT_EQ(copy.WSURL(), p.WSURL());
    EXPECT_EQ(copy.TradedUnits().Count(), 1);
}

TEST_F(NeasWs, TlsTrustsTheSettingsCaFileAndChecksTheHostName)
{
    WsStandIn tls("neas_standin.py", true);
    TNEASWs trusted(tls.Url("/"), TTZI{}, 0, QString());
    EXPECT_THROW(trusted.Connect(WsUser, WsPass), QELHttpException);  // the system's store knows it not
    // Written before the next client is created. The first client shows that the refusal comes
    // from the unknown certificate, as nothing else differs between the two.
    Reg->AXWriteString("kMarkt", "WebServiceCAFile", tls.Cert());
    TNEASWs withCa(tls.Url("/"), TTZI{}, 0, QString());
    withCa.Connect(WsUser, WsPass);
    EXPECT_TRUE(withCa.HasToken());
    // The certificate names 127.0.0.1 only.
    TNEASWs otherName(tls.Url("/", "localhost"), TTZI{}, 0, QString());
    EXPECT_THROW(otherName.Connect(WsUser, WsPass), QELHttpException);
    // A server that speaks nothing newer than TLS 1.1 is refused, its certificate trusted, also
    // on a machine whose own TLS policy would still allow it (a child under such a policy).
    WsStandIn old("neas_standin.py", true, true);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set in the environment of the two child processes and not in this one, whose own TLS setup
    // stays as it was.
    env.insert("OPENSSL_CONF", LowTlsPolicyOpenSslConf());
    QProcess curl;
    curl.setProcessEnvironment(env);
    curl.start("curl", {"-s", "-o", "/dev/null", "-w", "%{http_code}", "--cacert", old.Cert(), old.Url("/")});
    ASSERT_TRUE(curl.waitForFinished(WaitLimitMs));
    // curl prints 000 as the status when it got no HTTP answer. This shows that the server is up
    // and can be reached under the lowered policy; otherwise the refusal below could just as well
    // come from a dead server.
    ASSERT_NE(curl.readAllStandardOutput(), "000") << "curl under the lowered policy did not reach the server";
    std::unique_ptr<QProcess> child(StartChild("neasOldTls", {old.Url("/"), old.Cert()}, env));
    // The child's exit code carries the result: 0 when the client refused the server, 1 when it
    // logged in.
    ASSERT_TRUE(ChildSucceeded(*child)) << "a TLS 1.1 server was accepted";
}

// The child's side of the TLS check above: the NEAS client logs in at args[0], trusting the
// CA file args[1]; success is the refusal.
KX_TEST_CHILD(neasOldTls)
{
    // The child is a process of its own and does not share the fixture's settings, so it makes its
    // own. Locals are destroyed in reverse order, which means reg goes before the store declared
    // ahead of it.
    QString folder;
    std::unique_ptr<TRegistryStore> store;
    std::unique_ptr<TQELVerReg> reg;
    MakeOwnWsSettings(folder, store, reg);
    reg->AXWriteString("kMarkt", "WebServiceCAFile", args.value(1));
    QString refused;
    try {
        TNEASWs ws(args.value(0), TTZI{}, 0, QString());
        ws.Connect(WsUser, WsPass);
    } catch (const std::exception& e) {
        // Any exception counts as a refusal, which is why the parent first proves with curl that
        // the server answers.
        refused = QString::fromUtf8(e.what());
    }
    // The global must be cleared while reg still exists, as reg is destroyed when this function
    // returns.
    SetQELVerReg(nullptr);
    std::printf("%s\n", refused.isEmpty() ? "ACCEPTED" : qPrintable("REFUSED: " + refused));
    return refused.isEmpty() ? 1 : 0;
}

TEST_F(NeasWs, CurlAsAnOutsideClientLogsInAndReadsTheBidsPosted)
{
    // Returns standard output only. With -s and -S curl hides its progress but still writes errors
    // to the error output, so a failed call comes back as an empty or short text that the checks
    // then reject.
    auto curl = [](const QStringList& Args) {
        QProcess c;
        c.start("curl", QStringList{"-s", "-S"} + Args);
        c.waitForFinished(WaitLimitMs);
        return QString::fromUtf8(c.readAllStandardOutput());
    };
    // curl joins the -d parts with "&" into one form body and sends it as a POST, the same form
    // the program's own login uses.
    const QString login = curl({"-d", "grant_type=password", "-d", "username=" + WsUser, "-d", "password=" + WsPass,
                                "-d", "client_id=QuilTor", Server->Url("/auth/token")});
    const QString token = QJsonDocument::fromJson(login.toUtf8()).object()["access_token"].toString();
    ASSERT_FALSE(token.isEmpty()) << login.toStdString();
    // Without the Authorization header the server must refuse, which shows that the token is
    // really checked.
    EXPECT_TRUE(curl({Server->Url("/v1/units/U7/bids?start=2024-03-01T00:00:00.000Z&end=2024-03-02T00:00:00.000Z")})
                    .contains("denied"));
    const QString body = QString::fromUtf8(QJsonDocument(QJsonObject{{"AssetBids", QJsonArray{AssetBid(
        "U7", "Spot", "up", "2024-03-01T10:00:00.000Z", "2024-03-01T11:00:00.000Z", 3, 44)}}}).toJson());
    // The answer is not looked at; whether the bid was stored shows when the provider reads it
    // back below.
    curl({"-H", "Authorization: bearer " + token, "-H", "Content-Type: application/json", "--data-binary", body,
          Server->Url("/v1/bids?unitIds=U7&start=2024-03-01T00:00:00.000Z&end=2024-03-02T00:00:00.000Z")});
    // The program reads what curl posted.
    TDataProviderNEAS p;
    p.SetWSURL(Server->Url("/"));
    p.SetWSUser(WsUser);
    p.SetWSPass(WsPass);
    TNEASTradeUnitItem& u = p.TradedUnits().Add();
    u.UnitIdStr = "U7";
    p.EnsureProviders();
    TDayAheadData back;
    QString emsg;
    // A new provider that has delivered nothing itself, so the values can only come from the
    // server. The bid's type is "Spot", and it lands in the hourly series.
    ASSERT_TRUE(p.UpdateDayAheadData(u.DayAheadUID, At(2024, 3, 1), At(2024, 3, 2), back, false, emsg));
    EXPECT_EQ(back.HourlyBids().Amount().Value(At(2024, 3, 1, 10, 30)), 3);
    EXPECT_EQ(back.HourlyBids().Price().Value(At(2024, 3, 1, 10, 30)), 44);
}

}  // namespace
}  // namespace kx::test::neas
