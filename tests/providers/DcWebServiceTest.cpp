// The DC trading party's web-service client against a stand-in of the service
// (tests/providers/dc_ws_standin.py on 127.0.0.1, plain and over TLS): login and the
// headers of every request, the time forms of the wire, the day ranges of the market
// data, the unit-plan documents sent and read back, the send errors, and certificate
// checks that stay on. curl reads back what the client stored, as a second client.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/DateUtils.h"
#include "providers/web/DcWs.h"
#include "foundation/ServiceAnswer.h"
#include "tests/providers/DcWsStandIn.h"
#include "tests/support/TestSupport.h"

namespace kx {
namespace dc_service_test {

using test::CallHasHeader;
using test::CallHeader;
using test::DcWsStandIn;

// The expected token in the login test and the header handed to curl are both built as "tok-" plus
// this name, so a new name carries through without touching the checks.
const QString User = QStringLiteral("plant7");
const QString Pass = QStringLiteral("Dc-Pa55word!");

// Central European time: UTC+1, summer UTC+2 from the last Sunday of March 02:00 to the
// last Sunday of October 03:00.
TTZI Cet()
{
    // Biases are minutes to add to local time to reach UTC, hence negative east of Greenwich: -60
    // in winter, -60 + -60 = -120 in summer. The change dates run year, month, weekday, day, hour;
    // year 0 repeats each year, weekday 0 is Sunday and day 5 means the last one of the month.
    TTZI t;
    t.Bias = -60;
    t.DaylightBias = -60;
    t.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    t.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    return t;
}

// Base of the configurations below: one account, name mapped to password. Tests add their own keys
// to the returned object before handing it to Configure.
QJsonObject Users() { return QJsonObject{{"users", QJsonObject{{User, Pass}}}}; }

// Sets the process-wide simulated time for the life of the object. The destructor switches only
// the test mode off and leaves SimulatedNow as it was, so two of these must not overlap: the inner
// one's end would put the outer scope back on the real clock.
struct SimulatedClock {
    explicit SimulatedClock(TDateTime Now)
    {
        SimulatedNow = Now;
        SimulatedTimeTestMode = true;
    }
    // Runs also when an ASSERT returns early from the test, so the simulated time does not leak
    // into the tests that follow.
    ~SimulatedClock() { SimulatedTimeTestMode = false; }
};

// A request body that is not a JSON object comes out as an empty object here, so a comparison with
// the expected fields fails instead of crashing.
QJsonObject Body(const QJsonValue& Call) { return QJsonDocument::fromJson(Call["body"].toString().toUtf8()).object(); }

// Amounts on the wire are wrapped in an object of their own; a refusal therefore names the field
// by its path, "price/value".
QJsonObject Price(double v) { return QJsonObject{{"value", v}}; }

TEST(DcWsLogin, CredentialsGoInTheBodyAndTheTokenWithEveryLaterRequest)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    service.Configure(Users());
    TDcWs ws(service.Url(), Cet(), 0, QString());
    // Configure came before this login, so the login is itself among the recorded calls. Tests
    // that want to see only the later requests call Configure a second time after Connect.
    ws.Connect(User, Pass);
    ASSERT_TRUE(ws.HasToken());
    ws.Connect(User, Pass);  // logged in already: no second login
    TTimeValue tv;
    ws.GetSpotPriceSingleDay("DK1", EncodeDate(2024, 3, 1), false, tv);

    const QJsonArray calls = service.Calls();
    // One login and one price read. A third call would mean that the second Connect did not notice
    // the token it already held.
    ASSERT_EQ(calls.size(), 2);
    const QJsonValue login = calls[0];
    EXPECT_EQ(login["method"].toString(), "POST");
    EXPECT_EQ(login["path"].toString(), "authentication/login");
    EXPECT_EQ(Body(login), (QJsonObject{{"username", User}, {"password", Pass}}));
    EXPECT_EQ(CallHeader(login, "Content-Type"), "application/json");
    EXPECT_EQ(CallHeader(login, "Accept"), "application/json");
    EXPECT_FALSE(CallHasHeader(login, "token"));

    const QJsonValue spot = calls[1];
    EXPECT_EQ(spot["path"].toString(), "marketData/prices/power/spot");
    // Query values are arrays because a parameter can occur more than once in an address. The
    // whole object is compared, so a parameter too many fails as well as a missing one.
    EXPECT_EQ(spot["query"].toObject(), (QJsonObject{{"priceArea", QJsonArray{"DK1"}},
                                                     {"productionDate", QJsonArray{"2024-03-01"}}}));
    EXPECT_EQ(CallHeader(spot, "token"), "tok-" + User);  // the token itself, no scheme word
    EXPECT_EQ(CallHeader(spot, "x-client-system"), "KaloriMARKT");
    EXPECT_EQ(CallHeader(spot, "x-client-system-version"), "4.9");
}

TEST(DcWsLogin, RepliesThatAreNoTokenNeverPassForALogin)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    struct Case {
        const char* mode;
        QString password;
        QString error;  // empty: no error
    } cases[] = {
        {"empty", Pass, ""},
        {"notjson", Pass, "Login error"},
        {"", "wrong-" + Pass, "Login error: Invalid username or password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QJsonObject config = Users();
        config["login"] = QString::fromLatin1(c.mode);
        service.Configure(config);
        TDcWs ws(service.Url(), Cet(), 0, QString());
        // Stays a null string when nothing is raised; Qt compares null and empty strings as equal,
        // so the "no error" case matches too.
        QString error;
        try {
            ws.Connect(User, c.password);
        } catch (const EDcWsError& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error);
        // Login errors end up in front of users and in logs, so the password tried must not be
        // quoted in them.
        EXPECT_FALSE(error.contains(c.password));
        EXPECT_FALSE(ws.HasToken());
        // The two failing logins are finished here. Only the empty reply goes on, since Connect
        // returned normally there and just HasToken tells that no login took place.
        if (!c.error.isEmpty()) continue;
        // An empty login reply: the next requests carry no token header, and the refusal of
        // the read is an error, not a day without prices.
        TTimeValue tv;
        // Refused for want of a token, with status 401. The flag true asks for the forecast
        // prices, where the login test above read the settled ones with false.
        try {
            ws.GetSpotPriceSingleDay("DK1", EncodeDate(2024, 3, 1), true, tv);
            ADD_FAILURE() << "a refused read passed";
        } catch (const EDcWsError& e) {
            EXPECT_TRUE(e.Message().contains("401")) << e.Message().toStdString();
        }
        EXPECT_FALSE(CallHasHeader(service.Calls().last(), "token"));
        EXPECT_EQ(tv.Count(), 0);
    }
}

TEST(DcWsTimes, WireTimesAreUtcWithMillisecondsAndReadWithOrWithoutOffset)
{
    // Only the conversions are called, which send no request, so nothing has to listen at this
    // address.
    TDcWs ws("http://127.0.0.1:1", Cet(), 0, QString());
    // Worked through: 10:00Z is 11:00 in March (+1) and 12:00 in July (+2). 12:30+02:00 is 10:30Z
    // and so 12:30 local again. On 27 October the clocks go back at 03:00 summer time, which is
    // 01:00Z, so 00:00Z still takes +2 and gives 02:00.
    struct Case {
        const char* iso;
        TDateTime local;
    } reads[] = {
        {"2024-03-01T10:00:00.000Z", EncodeDateTime(2024, 3, 1, 11, 0, 0, 0)},
        {"2024-07-01T10:00:00Z", EncodeDateTime(2024, 7, 1, 12, 0, 0, 0)},
        {"2024-07-01T12:30:00+02:00", EncodeDateTime(2024, 7, 1, 12, 30, 0, 0)},
        {"2024-07-01T10:15:00", EncodeDateTime(2024, 7, 1, 12, 15, 0, 0)},  // no offset: UTC
        // The night the clocks go back, still in summer time.
        {"2024-10-27T00:00:00.000Z", EncodeDateTime(2024, 10, 27, 2, 0, 0, 0)},
    };
    for (const Case& c : reads) {
        TDateTime t = 0;
        ASSERT_TRUE(ws.ServiceToLocal(c.iso, t)) << c.iso;
        // Times are days as floating point, so they are compared with a tolerance: 1e-9 day is
        // about 0.09 ms, finer than the milliseconds of the wire.
        EXPECT_NEAR(t, c.local, 1e-9) << c.iso;
    }
    TDateTime t = 0;
    // Text that is no time is reported by the return value, not by an exception; callers have to
    // check it before using the time.
    EXPECT_FALSE(ws.ServiceToLocal("yesterday", t));
    EXPECT_EQ(ws.LocalToService(EncodeDateTime(2024, 3, 1, 11, 0, 0, 0)), "2024-03-01T10:00:00.000Z");
    // Local midnight in summer lies on the day before in UTC, 22:00 on 30 June. A day taken from
    // the converted time would thus be the wrong one.
    EXPECT_EQ(ws.LocalToService(EncodeDateTime(2024, 7, 1, 0, 0, 0, 0)), "2024-06-30T22:00:00.000Z");
    // The day sent in queries and paths is the local calendar day: the time of day is dropped
    // without any zone conversion, so 23:59 stays on 1 July.
    EXPECT_EQ(TDcWs::DayText(EncodeDateTime(2024, 7, 1, 23, 59, 0, 0)), "2024-07-01");
}

TEST(DcWsMarketData, DayRangesFetchWholeDaysADayWithoutPricesEndsTheRangeACutAnswerFails)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    QJsonObject config = Users();
    // Makes the price list of one day with a single point at its midnight. The clients of this
    // test run with a zero bias, so that midnight is also the local one.
    auto day = [](const char* d, double v) {
        return QJsonArray{QJsonObject{{"periodStart", QString("%1T00:00:00.000Z").arg(d)}, {"price", Price(v)}}};
    };
    // Keys are price area and day. The 4th has a price on purpose: if the range did not stop at
    // the 3rd, 70 would show up in the result.
    config["spotForecast"] = QJsonObject{{"DK1|2024-03-01", day("2024-03-01", 50.5)},
                                         {"DK1|2024-03-02", day("2024-03-02", 60)},
                                         {"DK1|2024-03-04", day("2024-03-04", 70)}};
    config["missingDays"] = QJsonArray{"2024-03-03"};
    // Gas is keyed by day and the text of the "cheapest" flag. Two prices are listed for the day
    // to show which of them is taken.
    config["gas"] = QJsonObject{{"2024-03-01|True", QJsonArray{QJsonObject{{"price", Price(3.25)}},
                                                               QJsonObject{{"price", Price(9)}}}}};
    service.Configure(config);
    TDcWs ws(service.Url(), TTZI{}, 0, QString());
    ws.Connect(User, Pass);

    // A range whose end is not after the whole day of its start sends nothing.
    TTimeValue none;
    // Sent again unchanged just to forget the login call, so that an empty call list below means
    // the range itself sent nothing.
    service.Configure(config);
    ws.GetSpotPrice(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 1), "DK1", true, none);
    EXPECT_TRUE(service.Calls().isEmpty());

    TTimeValue spot;
    // The start at 13:30 is taken back to its day: the point at 00:00 of the 1st, before the
    // start, is still in the result.
    ws.GetSpotPrice(EncodeDateTime(2024, 3, 1, 13, 30, 0, 0), EncodeDate(2024, 3, 5), "DK1", true, spot);
    QStringList days;
    for (const QJsonValue& c : service.Calls()) days << c["query"]["productionDate"][0].toString();
    EXPECT_EQ(days, QStringList({"2024-03-01", "2024-03-02", "2024-03-03"}));  // the 4th is never asked
    EXPECT_EQ(spot.Times(), (std::vector<double>{EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 2)}));
    EXPECT_EQ(spot.ValuesArray(), (std::vector<double>{50.5, 60}));

    // A cut answer is no day without prices: the read fails.
    QJsonObject cut = config;
    // The 3rd moves from the days without prices to the days that fail. The list is emptied
    // explicitly because Configure merges: a key left out would keep its former value.
    cut["missingDays"] = QJsonArray{};
    cut["failDays"] = QJsonArray{"2024-03-03"};
    service.Configure(cut);
    TTimeValue failed;
    // The 1st and the 2nd can still be read; the failure at the 3rd must nevertheless reach the
    // caller, who would otherwise take the shorter series for complete.
    EXPECT_THROW(ws.GetSpotPrice(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 5), "DK1", true, failed), Exception);

    service.Configure(config);
    TTimeValue gas;
    ws.GetGasPrice(EncodeDateTime(2024, 3, 1, 6, 0, 0, 0), EncodeDate(2024, 3, 3), true, gas);
    const QJsonArray calls = service.Calls();
    // The 1st and the 2nd are asked, the end day itself is not. No price is configured for the
    // 2nd, so it adds no point.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[0]["path"].toString(), "marketData/prices/gas");
    EXPECT_EQ(calls[0]["query"].toObject(),
              (QJsonObject{{"currency", QJsonArray{"DKK"}}, {"unit", QJsonArray{"Nm3"}},
                           {"productionDate", QJsonArray{"2024-03-01"}}, {"cheapest", QJsonArray{"True"}}}));
    EXPECT_EQ(gas.Times(), (std::vector<double>{EncodeDate(2024, 3, 1)}));  // one value a day, the first listed
    EXPECT_EQ(gas.ValuesArray(), (std::vector<double>{3.25}));
}

TEST(DcWsMarketData, PriceStepsComeInDkkSortedByPriceAndAssetsWithTheirUnits)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    QJsonObject config = Users();
    // Steps arrive in euro, each with the index under which bids refer to it. The index belongs to
    // the price and must move with it when the list is sorted.
    auto step = [](int i, double eur) { return QJsonObject{{"priceIndex", i}, {"priceEuro", Price(eur)}}; };
    config["steps"] = QJsonObject{{"DK2", QJsonArray{step(1, 300), step(2, 100), step(3, 200)}}};
    // Plant A names only u1 among its unit ids while its unit list holds u1 and u2. Both are
    // expected below: the ids only decide whether the units are asked for, the unit list says what
    // they are.
    config["assets"] = QJsonArray{QJsonObject{{"name", "Plant A"}, {"assetId", "A1"}, {"unitIds", QJsonArray{"u1"}}},
                                  QJsonObject{{"name", "Plant B"}, {"assetId", "B1"}, {"unitIds", QJsonArray{}}}};
    config["units"] = QJsonObject{{"A1", QJsonArray{QJsonObject{{"name", "Boiler"}, {"unitId", "u1"}},
                                                    QJsonObject{{"name", "CHP"}, {"unitId", "u2"}}}}};
    service.Configure(config);
    TDcWs ws(service.Url(), TTZI{}, 0, QString());
    ws.Connect(User, Pass);
    // Starts with a step of its own, so that a size of 3 afterwards shows the list was replaced
    // and not added to.
    TDcPriceSteps steps{{1, 1}};
    ws.GetHourlimitationPriceSteps("DK2", steps);
    ASSERT_EQ(steps.size(), 3u);
    // At 7.45 DKK per euro the steps 300, 100, 200 become 2235, 745, 1490; sorted by price their
    // indexes read 2, 3, 1.
    EXPECT_EQ(steps[0].Index, 2);
    EXPECT_DOUBLE_EQ(steps[0].Price, 745);
    EXPECT_EQ(steps[1].Index, 3);
    EXPECT_DOUBLE_EQ(steps[1].Price, 1490);
    EXPECT_EQ(steps[2].Index, 1);

    TDcPlants plants;
    ws.FetchPlants(plants);
    ASSERT_EQ(plants.size(), 2u);
    EXPECT_EQ(plants[0].Id, "A1");
    ASSERT_EQ(plants[0].Units.size(), 2u);
    EXPECT_EQ(plants[0].Units[1].Name, "CHP");
    EXPECT_EQ(plants[0].Units[1].Id, "u2");
    EXPECT_TRUE(plants[1].Units.empty());
    EXPECT_FALSE(service.Requests().contains("GET assets/B1/units"));  // no unit ids: not asked
}

// The asset list is read as the other market data: a maintenance page, a list cut short
// by a server that announced no length or an object where the list belongs fails with the
// service's text, at the asset list or at a plant's units, and the caller's list stays.
TEST(DcWsMarketData, AnAssetAnswerThatIsNoWholeListFailsAndLeavesThePlantsAsTheyWere)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    QJsonObject config = Users();
    config["assets"] = QJsonArray{QJsonObject{{"name", "Plant A"}, {"assetId", "A1"}, {"unitIds", QJsonArray{"u1"}}}};
    config["units"] = QJsonObject{{"A1", QJsonArray{QJsonObject{{"name", "Boiler"}, {"unitId", "u1"}},
                                                    QJsonObject{{"name", "CHP"}, {"unitId", "u2"}}}}};
    // The list the caller holds beforehand. Its ids occur nowhere in the configuration, so a plant
    // that survives can be told from one that was fetched.
    const TDcPlants before{{"Old plant", "P0", {{"Old unit", "x0"}}}};
    // The path selects which answer is spoiled, the second field how. Spoiling one path leaves the
    // login and the other reads intact, so the failure comes from the read under test.
    struct Case {
        const char* path;
        const char* spoil;
        const char* said;  // what of the answer the message quotes
    } cases[] = {
        {"assets", "page", "Scheduled maintenance"},
        {"assets", "cut", "\"assetId\": \"A1\""},
        {"assets", "object", "items"},
        {"assets/A1/units", "page", "Scheduled maintenance"},
        {"assets/A1/units", "cut", "Boiler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.path, c.spoil).toStdString());
        QJsonObject spoiled = config;
        spoiled["spoil"] = QJsonObject{{c.path, c.spoil}};
        service.Configure(spoiled);
        TDcWs ws(service.Url(), TTZI{}, 0, QString());
        ws.Connect(User, Pass);
        TDcPlants plants = before;
        try {
            ws.FetchPlants(plants);
            ADD_FAILURE() << "the read passed";
        } catch (const Exception& e) {
            // The message has to say which service answered as well as quote part of the answer,
            // so that a proxy's page can be told from a reply of the service.
            EXPECT_TRUE(e.Message().contains("127.0.0.1")) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(c.said)) << e.Message().toStdString();
        }
        // In the last two cases the asset list was read well and the failure came at the units.
        // The old list is still whole, so the fetched plants may replace it only after the last
        // unit list has been read.
        ASSERT_EQ(plants.size(), 1u);
        EXPECT_EQ(plants[0].Id, "P0");
        ASSERT_EQ(plants[0].Units.size(), 1u);
        EXPECT_EQ(plants[0].Units[0].Id, "x0");
    }

    // "[]" is the service's word for no assets: no failure, and the list stays too.
    QJsonObject none = config;
    none["spoil"] = QJsonObject{};
    none["assets"] = QJsonArray{};
    service.Configure(none);
    TDcWs ws(service.Url(), TTZI{}, 0, QString());
    ws.Connect(User, Pass);
    TDcPlants plants = before;
    EXPECT_NO_THROW(ws.FetchPlants(plants));
    ASSERT_EQ(plants.size(), 1u);
    EXPECT_EQ(plants[0].Id, "P0");
}

TEST(DcWsMarketData, PlansReachTomorrowOnlyFrom1315AndEveryDayEndsAtZero)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    QJsonObject config = Users();
    // One point at 06:00, a quarter of a day, which is the today + 0.25 expected below.
    const QJsonArray series{QJsonObject{{"periodStart", "2024-03-05T06:00:00.000Z"}, {"effectMw", 12.5}}};
    // Keyed by asset and day. The other unit comes first with the same series, so taking the first
    // element instead of matching the unit id would go unnoticed in the values but not if the
    // points were added twice.
    config["effect"] = QJsonObject{
        {"P9|2024-03-05", QJsonArray{QJsonObject{{"unitId", "other"}, {"timeSeries", series}},
                                     QJsonObject{{"unitId", "u1"}, {"timeSeries", series}}}}};
    service.Configure(config);
    const TDateTime today = EncodeDate(2024, 3, 5);
    // The minute before 13:15, the minute itself and the last one of the day: 13:15 already counts
    // as open, and tomorrow stays open until midnight.
    struct Case {
        int hour, minute;
        QStringList days;
    } cases[] = {
        {13, 14, {"2024-03-05"}},
        {13, 15, {"2024-03-05", "2024-03-06"}},
        {23, 59, {"2024-03-05", "2024-03-06"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minute);
        // Has to stand before the plan is read, since the client takes "now" from it. It ends with
        // each round, so the next case sets its own time.
        SimulatedClock clock(today + EncodeTime(c.hour, c.minute, 0, 0));
        service.Configure(config);
        TDcWs ws(service.Url(), TTZI{}, 0, QString());
        ws.Connect(User, Pass);
        TTimeValue tv;
        // Asks for ten days ahead, so the number of days read is set by the clock and not by the
        // range. The start at noon does not cut the point at 06:00: today is read whole.
        ws.GetEffectPlan(today + 0.5, today + 10, "P9", "u1", true, tv);
        QStringList days;
        // The login is recorded too, as Connect came after Configure, and is left out here by its
        // path.
        for (const QJsonValue& call : service.Calls())
            if (call["path"].toString() == "effectPlan/assets/P9") days << call["query"]["productionDate"][0].toString();
        EXPECT_EQ(days, c.days);
        // The unit's own point only, and the closing zero of every day read, also of
        // a day without entries.
        std::vector<double> times{today + 0.25, today + 1}, values{12.5, 0};
        // Nothing is configured for the 6th, yet once it is read it closes with a zero at its end,
        // today + 2. Without that zero a plan's last value would seem to run on.
        if (c.days.size() == 2) {
            times.push_back(today + 2);
            values.push_back(0);
        }
        EXPECT_EQ(tv.Times(), times);
        EXPECT_EQ(tv.ValuesArray(), values);
    }
}

// A list is data only when each element has its form's fields: an element without them, a time
// that does not read, a plan entry without its amount refuses the day naming the first such
// element, and the series keeps what it had (once such elements were passed over, and a list of
// them emptied every series).
TEST(DcWsMarketData, ElementsWithoutTheirFieldsRefuseTheDay)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    const QJsonObject good{{"periodStart", "2024-03-05T06:00:00.000Z"}, {"price", Price(50)}};
    const QJsonObject entry{{"periodStart", "2024-03-05T06:00:00.000Z"}, {"effectMw", 12.5}};
    // Key names both the configuration entry and the method to call. Elements are counted from 1
    // in the messages. A flaw in another unit's element refuses the day too, and an entry with an
    // unreadable time but no amount is reported for the missing amount: the fields are checked
    // before the time is read.
    struct Case {
        const char* Key;   // of the stand-in's configuration
        QJsonArray List;
        const char* Says;
    } cases[] = {
        {"spotForecast", {good, QJsonObject{{"periodStart", "2024-03-05T07:00:00.000Z"}}},
         "element 2 of the list has no \"price/value\""},
        {"spotForecast", {QJsonObject{{"periodStart", "at seven"}, {"price", Price(50)}}},
         "element 1 of the list holds no time in \"periodStart\" (\"at seven\")"},
        {"effect", {QJsonObject{{"unitId", "u1"}}}, "element 1 of the list has no \"timeSeries\""},
        {"effect", {QJsonObject{{"unitId", "other"}, {"timeSeries", QJsonArray{QJsonObject{{"periodStart", "x"}}}}}},
         "element 1 of the \"timeSeries\" of element 1 has no \"effectMw\""},
        {"effect", {QJsonObject{{"unitId", "u1"}, {"timeSeries", QJsonArray{entry, QJsonObject{{"effectMw", 1}}}}}},
         "element 2 of the \"timeSeries\" of element 1 has no \"periodStart\""},
    };
    // At 08:00 only the plan of the 5th is open, so the effect cases deal with a single day.
    SimulatedClock clock(EncodeDate(2024, 3, 5) + EncodeTime(8, 0, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Says);
        QJsonObject config = Users();
        // Plans are stored under the asset, prices under the price area, hence the two key forms.
        config[QLatin1String(c.Key)] =
            QJsonObject{{QString(QLatin1String(c.Key)) == "effect" ? "P9|2024-03-05" : "DK1|2024-03-05", c.List}};
        service.Configure(config);
        TDcWs ws(service.Url(), TTZI{}, 0, QString());
        ws.Connect(User, Pass);
        TTimeValue tv;
        // A point the series holds beforehand; it must come through the refused read unchanged.
        tv.InsertTimeValue(EncodeDate(2024, 3, 5), 3);
        // Stays empty if the read passes, and then the search for the expected text fails. An
        // exception of another type is not caught and fails the test as well.
        QString raised;
        try {
            if (QString(QLatin1String(c.Key)) == "effect")
                ws.GetEffectPlan(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), "P9", "u1", true, tv);
            else
                ws.GetSpotPrice(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), "DK1", true, tv);
        } catch (const EServiceAnswer& e) {
            raised = e.Message();
        }
        EXPECT_TRUE(raised.contains(QLatin1String(c.Says))) << raised.toStdString();
        // The first case begins with a valid price of 50 at 06:00, and not even that one may
        // arrive: a day is taken over whole or not at all.
        EXPECT_EQ(tv.Times(), std::vector<double>{EncodeDate(2024, 3, 5)});
        EXPECT_EQ(tv.ValuesArray(), std::vector<double>{3});
    }
}

TEST(DcWsBids, PriceLimitationIndexOfAPriceBetweenStepsDependsOnTheDirection)
{
    // Each step is price, then index, in rising order of price as GetHourlimitationPriceSteps
    // delivers them.
    const TDcPriceSteps steps{{100, 1}, {200, 2}, {300, 3}};
    // A price takes the first neighbouring pair of steps that contains it, ends included; up gives
    // the pair's upper index, down the lower. So 200 belongs to 100..200 and gives 2 and 1, and
    // 100 gives 2 upwards, not 1. Outside the steps both directions give the nearest end: 50 gives
    // 1, 350 gives 3.
    struct Case {
        double price;
        int up, down;
    } cases[] = {{50, 1, 1}, {350, 3, 3}, {150, 2, 1}, {100, 2, 1}, {200, 2, 1}, {300, 3, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(FindPriceLimitationIndex(c.price, steps, true), c.up) << c.price;
        EXPECT_EQ(FindPriceLimitationIndex(c.price, steps, false), c.down) << c.price;
    }
    // With a single step there is no pair to search, and its index holds for whatever price. With
    // no step there is no index to return, so the call raises.
    EXPECT_EQ(FindPriceLimitationIndex(999, {{400, 7}}, false), 7);
    EXPECT_THROW(FindPriceLimitationIndex(1, {}, true), ERangeError);
}

// Times are in days, so the hours are divided by 24. Price, price index and direction keep their
// defaults; tests set them afterwards where they matter.
TDcBid Bid(TDateTime start, double hours, double effect, const QString& unit)
{
    TDcBid b;
    b.StartTime = start;
    b.EndTime = start + hours / 24;
    b.Effect = effect;
    b.UnitId = unit;
    return b;
}

TEST(DcWsBids, TheDayAheadPlanGoesOutOneDocumentPerUnitWithSignedTextAmounts)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    service.Configure(Users());
    const TDateTime day = EncodeDate(2024, 3, 5);
    TDcWs ws(service.Url(), Cet(), 0, QString());
    ws.Connect(User, Pass);
    // Four kinds of amount: a negative one, one that rounds to 0.00, an exact 0, and a unit whose
    // bids are all 0. Only the exact zeros are left out of the lists.
    TDcBids spot{Bid(day, 1, -5.5, "u1"), Bid(day + 1.0 / 24, 1, 0.004, "u1"), Bid(day + 2.0 / 24, 1, 0, "u1"),
                 Bid(day, 1, 0, "u2")};
    TDcBids hourLim{Bid(day + 3.0 / 24, 1, 10, "u1")};
    hourLim[0].PriceIndex = 4;
    TDcBids block{Bid(day + 6.0 / 24, 4, 2, "u1"), Bid(day, 24, 0, "u2")};
    block[0].Price = 12.5;
    // Forgets the login, so the calls checked below are those of the send alone.
    service.Configure(Users());
    ws.SendDayAheadBidPlan(spot, hourLim, block);

    const QJsonArray calls = service.Calls();
    ASSERT_EQ(calls.size(), 2);  // one PUT per unit
    // Looked up by path because the order in which the units are sent is not part of what is
    // checked.
    QMap<QString, QJsonValue> byPath;
    for (const QJsonValue& c : calls) {
        EXPECT_EQ(c["method"].toString(), "PUT");
        byPath[c["path"].toString()] = c;
    }
    // The delivery date is the local day, 5 March, although the first bid starts at 23:00Z on the
    // 4th.
    ASSERT_TRUE(byPath.contains("unitPlans/units/u1/deliveryDates/2024-03-05"));
    ASSERT_TRUE(byPath.contains("unitPlans/units/u2/deliveryDates/2024-03-05"));
    const QString text = byPath["unitPlans/units/u1/deliveryDates/2024-03-05"]["body"].toString();
    // The keys in the service's documented order.
    QStringList keys;
    // Searched in the raw text because QJsonObject keeps its keys sorted: once parsed, the order
    // sent is gone.
    const QRegularExpression top("\"(\\w+Bids)\":");
    for (auto it = top.globalMatch(text); it.hasNext();) keys << it.next().captured(1);
    keys.removeDuplicates();
    EXPECT_EQ(keys, QStringList({"spotBids", "blockBids", "priceLimitationBids", "mFrrEnergyBids", "mFrrCapacityBids",
                                 "aFrrEnergyBids", "aFrrCapacityBids", "intradayBids", "fcrBids", "fcrDEarlyBids",
                                 "fcrDLateBids", "fcrNEarlyBids", "fcrNLateBids", "ffrBids", "effectBids"}));
    const QJsonObject u1 = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonArray s = u1["spotBids"].toArray();
    ASSERT_EQ(s.size(), 2);  // the bid of effect 0 stays out
    // Local midnight of 5 March is 23:00Z the day before in winter. The amount is text with two
    // decimals, and its sign is repeated as the direction: -5.5 becomes "-5.50" and Down.
    EXPECT_EQ(s[0].toObject(), (QJsonObject{{"start", "2024-03-04T23:00:00.000Z"},
                                            {"end", "2024-03-05T00:00:00.000Z"},
                                            {"effect", QJsonObject{{"value", "-5.50"}, {"unit", "MW"},
                                                                   {"direction", "Down"}}}}));
    // 0.004 is not zero, so the bid is sent, though its text rounds to "0.00".
    EXPECT_EQ(s[1]["effect"].toObject(), (QJsonObject{{"value", "0.00"}, {"unit", "MW"}, {"direction", "Up"}}));
    EXPECT_EQ(u1["priceLimitationBids"][0]["priceLimitationIndex"].toObject(), (QJsonObject{{"index", 4}}));
    EXPECT_EQ(u1["blockBids"][0]["price"].toObject(), (QJsonObject{{"value", "12.50"}, {"currency", "DKK"}}));
    // The key has to be there with a null: a missing key would read as undefined, for which
    // isNull() is false. A list this send does not deal with is thus told apart from an empty one.
    EXPECT_TRUE(u1["mFrrEnergyBids"].isNull());
    // A unit whose bids are all 0 still gets its document, with empty lists.
    const QJsonObject u2 =
        QJsonDocument::fromJson(byPath["unitPlans/units/u2/deliveryDates/2024-03-05"]["body"].toString().toUtf8()).object();
    EXPECT_EQ(u2["spotBids"].toArray(), QJsonArray());
    EXPECT_EQ(u2["blockBids"].toArray(), QJsonArray());

    // curl, a second client, reads the stored plan of u1 back from the service.
    QProcess curl;
    // With -f curl ends with an error code on an HTTP error status, so exit code 0 below means the
    // plan was really served. The address carries the version prefix that the recorded paths leave
    // out.
    curl.start("curl", {"-s", "-f", "-H", "token: tok-" + User,
                        service.Url() + "/v4/unitPlans/units/u1/deliveryDates/2024-03-05"});
    ASSERT_TRUE(curl.waitForFinished(test::WaitLimitMs));
    ASSERT_EQ(curl.exitCode(), 0);
    const QJsonObject back = QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
    EXPECT_EQ(back["spotBids"].toArray().size(), 2);
    EXPECT_EQ(back["spotBids"][0]["effect"]["direction"].toString(), "Down");

    // Without spot bids the day-ahead plan is refused as a whole, even though the other two lists
    // hold bids. The reverse is allowed: the next test sends spot bids alone.
    EXPECT_THROW(ws.SendDayAheadBidPlan({}, hourLim, block), EDcWsError);
}

TEST(DcWsBids, ASendTheServiceRefusesRaisesItsMessage)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    const TDateTime day = EncodeDate(2024, 3, 5);
    // The message comes from the best source at hand: the description in a JSON error answer, else
    // the status line, followed by the body in quotes where there is one. Status 201 counts as
    // success although its body is empty.
    struct Case {
        int status;
        const char* body;
        QString error;  // empty: no error
    } cases[] = {
        {400, R"({"errors":[{"code":"X","description":"Delivery date is closed"}]})", "Error Message: Delivery date is closed"},
        {500, "", "HTTP/1.1 500 Internal Server Error"},
        // A gateway's page: the plan did not reach the service.
        {502, "<html>bad gateway</html>", "HTTP/1.1 502 Bad Gateway: \"<html>bad gateway</html>\""},
        {201, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        QJsonObject config = Users();
        config["sendStatus"] = QJsonObject{{"status", c.status}, {"body", c.body}};
        service.Configure(config);
        TDcWs ws(service.Url(), TTZI{}, 0, QString());
        QStringList log;
        ws.SetLogStrings(&log);
        ws.Connect(User, Pass);
        QString error;
        try {
            ws.SendDayAheadBidPlan({Bid(day, 1, 3, "u1")}, {}, {});
        } catch (const EDcWsError& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(log.isEmpty());  // only a failed connection is logged
    }
    // The connection itself fails: raised, and logged where a log is attached.
    TDcWs gone(QStringLiteral("http://127.0.0.1:1"), TTZI{}, 0, QString());
    QStringList log;
    gone.SetLogStrings(&log);
    EXPECT_THROW(gone.SendDayAheadBidPlan({Bid(day, 1, 3, "u1")}, {}, {}), Exception);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("ERROR: "));
}

TEST(DcWsBids, ResultsReadBackSignedInDkkAndWithoutInactiveBids)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    QJsonObject config = Users();
    // Builds a bid as the service returns it. An empty active state or price leaves its key out
    // altogether, and the value is passed as JSON so that amounts can come as text or as number.
    auto bid = [](const char* state, const char* active, const char* direction, const QJsonValue& value,
                  const QJsonObject& price) {
        QJsonObject b{{"start", "2024-03-05T07:00:00.000Z"},
                      {"end", "2024-03-05T08:00:00Z"},
                      {"effect", QJsonObject{{"value", value}, {"unit", "MW"}, {"direction", direction}}},
                      {"state", state}};
        if (*active) b["activeState"] = active;
        if (!price.isEmpty()) b["price"] = price;
        return b;
    };
    // Four bids, one reason each: euro and Down, no active state, inactive, and a state with no
    // status of its own. The spot list is null, as in a plan without such bids.
    config["plans"] = QJsonObject{
        {"u1|2024-03-05",
         QJsonObject{{"mFrrEnergyBids",
                      QJsonArray{bid("PartiallyWon", "Active", "Down", "5", {{"value", "12.5"}, {"currency", "EUR"}}),
                                 bid("Lost", "", "Up", 2.25, {{"value", 300}, {"currency", "DKK"}}),
                                 bid("Won", "Inactive", "Up", "9", {}),
                                 bid("Sent", "Active", "Up", "1", {})}},
                     {"spotBids", QJsonValue()}}}};
    service.Configure(config);
    TDcWs ws(service.Url(), TTZI{}, 0, QString());
    ws.Connect(User, Pass);
    TDcBidResults results;
    // "RegulationBid" is read from the mFrrEnergyBids list, the one that "ManualReserveBid" is
    // written to further down.
    ws.GetBidResults(EncodeDate(2024, 3, 5), EncodeDate(2024, 3, 6), "ignored", "u1", "RegulationBid", results);
    ASSERT_EQ(results.size(), 3u);
    // A partly won bid counts as won.
    EXPECT_EQ(results[0].Status, TDcBidStatus::Won);
    EXPECT_DOUBLE_EQ(results[0].Effect, -5);
    // 12.5 EUR at 7.45 is 93.125 DKK; the next bid is in DKK already and keeps its 300.
    EXPECT_DOUBLE_EQ(results[0].Price, 93.125);
    EXPECT_NEAR(results[0].StartTime, EncodeDateTime(2024, 3, 5, 7, 0, 0, 0), 1e-9);
    EXPECT_EQ(results[0].UnitId, "u1");
    // This bid carries no active state and is still read: only one marked inactive is dropped,
    // which is why the third bid is absent and the fourth follows here as results[2].
    EXPECT_EQ(results[1].Status, TDcBidStatus::Lost);
    EXPECT_DOUBLE_EQ(results[1].Effect, 2.25);
    EXPECT_DOUBLE_EQ(results[1].Price, 300);
    EXPECT_EQ(results[2].Status, TDcBidStatus::Accepted);  // any other state
    EXPECT_DOUBLE_EQ(results[2].Price, 0);                // no price: 0
    // A market without a list, and a list the plan lacks, read nothing.
    service.Configure(config);
    ws.GetBidResultSingleDay(EncodeDate(2024, 3, 5), "", "u1", "PrimaryReserve", results);
    EXPECT_TRUE(service.Calls().isEmpty());
    ws.GetBidResultSingleDay(EncodeDate(2024, 3, 5), "", "u1", "SpotBid", results);
    // The three results of the earlier read are still there: reading a single day adds to the
    // caller's list and does not clear it.
    EXPECT_EQ(results.size(), 3u);
}

TEST(DcWsBids, ReserveBidsReplaceTheActiveOnesOfTheDay)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    QJsonObject config = Users();
    // One active and one inactive bid, so the delete request shows which of the stored bids it
    // picks.
    config["plans"] = QJsonObject{
        {"u1|2024-03-05",
         QJsonObject{{"mFrrEnergyBids",
                      QJsonArray{QJsonObject{{"start", "2024-03-05T07:00:00.000Z"}, {"state", "Accepted"},
                                             {"activeState", "Active"}, {"effect", QJsonObject{{"value", "4.00"}}}},
                                 QJsonObject{{"start", "2024-03-05T09:00:00.000Z"}, {"state", "Lost"},
                                             {"activeState", "Inactive"}}}}}}};
    service.Configure(config);
    const TDateTime day = EncodeDate(2024, 3, 5);
    TDcWs ws(service.Url(), TTZI{}, 0, QString());
    ws.Connect(User, Pass);
    // The third bid has effect 0 and is not sent. The other two differ in Direction, which decides
    // here instead of the sign of the amount.
    TDcBids bids{Bid(day + 8.0 / 24, 1, 5, "u1"), Bid(day + 9.0 / 24, 1, 3, "u1"), Bid(day + 10.0 / 24, 1, 0, "u1")};
    bids[0].Direction = 1;
    bids[0].Price = 410.5;
    bids[1].Direction = 2;
    service.Configure(config);
    ws.SendReserveBids(day, bids, "ManualReserveBid", "plant");
    // The order matters: the read finds the active bids, the delete names them, and only then do
    // the new ones go out. Posting first would leave old and new bids side by side.
    EXPECT_EQ(service.Requests(), QStringList({"GET unitPlans/units/u1/deliveryDates/2024-03-05",
                                               "DELETE unitPlans/units/u1/deliveryDates/2024-03-05",
                                               "POST unitPlans/units/u1/deliveryDates/2024-03-05"}));
    const QJsonArray calls = service.Calls();
    const QJsonObject del = Body(calls[1]);
    EXPECT_EQ(del.size(), 16);
    // The active bid is named by its start and its amount, the amount in the very text that was
    // read ("4.00"). State fields are not sent back, and the inactive bid is not named.
    EXPECT_EQ(del["mFrrEnergyBids"].toArray(),
              (QJsonArray{QJsonObject{{"start", "2024-03-05T07:00:00.000Z"}, {"effect", QJsonObject{{"value", "4.00"}}}}}));
    EXPECT_TRUE(del["spotBids"].isNull());
    const QJsonObject post = Body(calls[2]);
    EXPECT_TRUE(post["spotBids"].isNull());
    const QJsonArray sent = post["mFrrEnergyBids"].toArray();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0]["effect"].toObject(), (QJsonObject{{"value", "5.00"}, {"unit", "MW"}, {"direction", "Up"}}));
    EXPECT_EQ(sent[0]["price"].toObject(), (QJsonObject{{"value", "410.50"}, {"currency", "DKK"}}));
    EXPECT_FALSE(sent[1]["effect"].toObject().contains("direction"));  // direction 2: none

    // A plan read that is no whole plan stops the send before anything is deleted or sent
    // (it named no active bid, and the old bids stayed beside the new ones).
    for (const char* spoil : {"page", "cut"}) {
        SCOPED_TRACE(spoil);
        QJsonObject spoiled = config;
        // The same path serves the read, the delete and the send; the single GET expected below
        // shows that the exchange stops at the first of them.
        spoiled["spoil"] = QJsonObject{{"unitPlans/units/u1/deliveryDates/2024-03-05", spoil}};
        service.Configure(spoiled);
        EXPECT_THROW(ws.SendReserveBids(day, bids, "ManualReserveBid", "plant"), EServiceAnswer);
        EXPECT_EQ(service.Requests(), QStringList({"GET unitPlans/units/u1/deliveryDates/2024-03-05"}));
    }

    service.Configure(config);
    // A market without a list of its own has nothing to delete, and an empty set of bids sends
    // nothing at all, not even the delete. Passing no bids therefore does not withdraw the active
    // ones.
    ws.DeleteBidsSingleDay(day, "u1", "PrimaryReserve");
    ws.SendReserveBids(day, {}, "ManualReserveBid", "plant");
    EXPECT_TRUE(service.Calls().isEmpty());
}

TEST(DcWsTls, CertificatesAreCheckedAgainstTheStoreOrTheNamedFile)
{
    // Starts the service over TLS with a certificate made for this run, valid for the loopback
    // address only.
    DcWsStandIn service(true);
    ASSERT_TRUE(service.Started());
    service.Configure(Users());
    {
        TDcWs ws(service.Url(), TTZI{}, 0, QString());
        EXPECT_THROW(ws.Connect(User, Pass), Exception);  // our own certificate is in no store
    }
    TDcWs ws(service.Url(), TTZI{}, 0, QString());
    // Has to be set before Connect, which opens the first TLS connection. Apart from this line the
    // client is the same as the one that has just failed.
    ws.SetCAFile(service.CAFile());
    ws.Connect(User, Pass);
    EXPECT_TRUE(ws.HasToken());
    // The host name is checked too: "localhost" is not the certificate's name.
    TDcWs byName(QString(service.Url()).replace("127.0.0.1", "localhost"), TTZI{}, 0, QString());
    byName.SetCAFile(service.CAFile());
    EXPECT_THROW(byName.Connect(User, Pass), Exception);
}

}  // namespace dc_service_test
}  // namespace kx
