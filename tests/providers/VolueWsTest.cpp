// The Volue plan-service client and provider against the Volue stand-in on 127.0.0.1
// (tests/providers/volue_standin.py, which checks the token, every plan posted and the
// bid plans deleted, and keeps the plan lists so that they are read back): prices by
// hour, the 13:30 rule, the production-plan and bid-plan entries, the old bid plans
// deleted before the new list is sent, the reserves, and the read-back of a failing day.
#include "providers/web/DataProviderVolue.h"
#include "providers/web/VolueWs.h"

#include "document/ObjectStreaming.h"
#include "foundation/QELDialogsImpl.h"
#include "foundation/axsDialogs.h"
#include "formula/KVCUtils.h"
#include "foundation/GridClock.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/stream/Streams.h"
#include "tests/providers/WsStandIn.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

namespace kx::test::volue {
namespace {

// A TDateTime counts in days, so the tests step g hours with g / 24.0 and a day with 1.
TDateTime At(int y, int m, int d, int h = 0, int n = 0)
{
    return EncodeDateTime(y, m, d, h, n, 0, 0);
}

// Tests compare times through this text, so differences that do not reach the minute shown do not
// count.
QString T(TDateTime t)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), t);
}

// Turns a series into text such as "2024-03-01 10:00=41.5", so that one comparison covers times,
// values, order and number of points.
QStringList Points(const TTimeValue& TV)
{
    QStringList out;
    for (int32_t i = 0; i < TV.Count(); ++i) out << QStringLiteral("%1=%2").arg(T(TV.At(i).Time)).arg(TV.At(i).Value);
    return out;
}

// "minute=amount" of a plan's entries (with "@price" for price entries).
QStringList Entries(const QJsonObject& Plan)
{
    QStringList out;
    for (const QJsonValue& v : Plan["entries"].toArray()) {
        const QJsonObject e = v.toObject();
        // The minute is a string in the service's JSON and the amount a number. A minute sent as a
        // number would read as empty text here and fail the comparison.
        QString s = e["minute"].toString() + "=" + QString::number(e["amountPowerOutputMegawatt"].toDouble());
        if (e.contains("activationPrice")) s += "@" + QString::number(e["activationPrice"].toObject()["amount"].toDouble());
        out << s;
    }
    return out;
}

// Drops the hours in which a bid plan offers nothing. A production plan's closing "1440=0" has no
// price and would stay.
QStringList NonZero(const QStringList& Entries)
{
    QStringList out;
    for (const QString& e : Entries)
        if (!e.endsWith("=0@0")) out << e;
    return out;
}

// One plan as the service lists it. The day's date is the same in every plan made here; the day a
// plan belongs to is told by the key it is stored under, such as "P1/20240301".
QJsonObject ServicePlan(const QString& ClassOf, const QString& BidId, const QJsonArray& Entries = {})
{
    QJsonObject p{{"classOf", ClassOf}, {"plantName", "P1"}, {"day", QJsonObject{{"date", 45352}}},
                  {"status", 1}, {"entries", Entries}};
    // A plan without a bid id lacks the member altogether, instead of holding an empty one.
    if (!BidId.isEmpty()) p["bidId"] = BidId;
    if (ClassOf == "ProductionPlanDTO") p["nameKey"] = "production-plan";
    return p;
}

class VolueWs : public WsSettingsFixture {
protected:
    static void SetUpTestSuite() { Server = new WsStandIn("volue_standin.py"); }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override
    {
        WsSettingsFixture::SetUp();
        RegisterQELDialogsImpl();
        Server->Configure({});
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order, the base class last.
        UnregisterQELDialogsImpl();
        // The simulated clock is global: left on, it would give the next test this test's time.
        SimulatedTimeTestMode = false;
        WsSettingsFixture::TearDown();
    }
    std::unique_ptr<TDataProviderVolue> Provider() const
    {
        auto p = std::make_unique<TDataProviderVolue>();
        p->SetWSURL(Server->Url("/"));
        p->SetWSUser(WsUser);
        p->SetWSPass(WsPass);
        p->SetPriceArea("DK1");
        TVolueTradeUnitItem& u = p->TradedUnits().Add();
        u.Name = "CHP";
        u.PlantIdStr = "P1";
        p->EnsureProviders();
        return p;
    }
    QJsonArray StoredPlans(const QString& Key) const { return Server->Record()["plans"].toObject()[Key].toArray(); }
    static inline WsStandIn* Server = nullptr;
};

TEST_F(VolueWs, LoginHeadersThenTheTokenAsItCameAndPricesByHour)
{
    // Hour 0 is priced 41.5 and the next price comes at hour 23. A period from 10:00 therefore
    // starts with a point at 10:00 that holds the price in force then.
    Server->Configure({{"prices", QJsonObject{{"20240301", QJsonArray{QJsonObject{{"hour", 0}, {"priceAmount", 41.5}},
                                                                       QJsonObject{{"hour", 23}, {"priceAmount", 60}}}}}}});
    TVolueWs ws(Server->Url("/"), TTZI{}, 0, QString());
    ws.Connect(WsUser, WsPass);
    ASSERT_TRUE(ws.HasToken());
    TTimeValue tv;
    // The second day has no prices: the reading ends there without an error.
    ws.GetSpotPrice(At(2024, 3, 1, 10), At(2024, 3, 3), "DK1", true, tv);
    EXPECT_EQ(Points(tv), (QStringList{"2024-03-01 10:00=41.5", "2024-03-01 23:00=60"}));  // nothing before the period
    const QJsonArray calls = Server->Calls();
    // The login and one request for each of the two days; the period's end, midnight of 3 March,
    // asks for no third.
    ASSERT_EQ(calls.size(), 3);
    const QJsonObject login = calls[0].toObject();
    EXPECT_EQ(login["path"].toString(), "/login");
    EXPECT_EQ(QJsonDocument::fromJson(login["body"].toString().toUtf8()).object(),
              (QJsonObject{{"userId", WsUser}, {"password", WsPass}}));
    EXPECT_EQ(login["accept"].toString(), "text/plain");
    EXPECT_EQ(login["type"].toString(), "application/json");
    EXPECT_EQ(login["cache"].toString(), "no-cache");
    EXPECT_EQ(calls[1].toObject()["path"].toString(), "/api/prices/forecast/DK1/20240301");
    // The header is the bare token, with no scheme word such as "Bearer" before it.
    EXPECT_EQ(calls[1].toObject()["auth"].toString(), "volue-token-42b9");
    EXPECT_EQ(calls[1].toObject()["accept"].toString(), "application/json");
    EXPECT_EQ(calls[2].toObject()["path"].toString(), "/api/prices/forecast/DK1/20240302");

    // A refused login raises; an empty reply leaves the client without a token.
    TVolueWs wrong(Server->Url("/"), TTZI{}, 0, QString());
    EXPECT_THROW(wrong.Connect(WsUser, "nope"), QELHttpException);
    Server->Configure({{"login_empty", true}});
    TVolueWs empty(Server->Url("/"), TTZI{}, 0, QString());
    empty.Connect(WsUser, WsPass);
    EXPECT_FALSE(empty.HasToken());
}

TEST_F(VolueWs, TheProductionPlanOfTomorrowFrom1330On)
{
    const QJsonArray plan{ServicePlan("ProductionPlanDTO", "", {QJsonObject{{"minute", "0"}, {"amountPowerOutputMegawatt", 7}}})};
    // Plans are stored for the three days asked for, so a day that is absent from the result was
    // held back by the clock and not by a lack of data.
    Server->Configure({{"plans", QJsonObject{{"P1/20240301", plan}, {"P1/20240302", plan}, {"P1/20240303", plan}}}});
    TVolueWs ws(Server->Url("/"), TTZI{}, 0, QString());
    ws.Connect(WsUser, WsPass);
    SimulatedTimeTestMode = true;
    struct Case {
        TDateTime Now;
        const char* LastValue;  // the closing zero
        int Points;
    };
    // A day is 24 * 12 = 288 points, one every five minutes, and the closing zero is one more: 289
    // points at 13:29. One minute later tomorrow's plan counts too, which makes 2 * 288 + 1 = 577,
    // while the plan of 3 March still stays out.
    const Case cases[] = {{At(2024, 3, 1, 13, 29), "2024-03-02 00:00=0", 24 * 12 + 1},
                          {At(2024, 3, 1, 13, 30), "2024-03-03 00:00=0", 2 * 24 * 12 + 1}};
    for (const Case& c : cases) {
        SimulatedNow = c.Now;
        TTimeValue tv;
        ws.GetEffectPlan(At(2024, 3, 1), At(2024, 3, 4), "P1", tv);
        EXPECT_EQ(tv.Count(), c.Points) << T(c.Now).toStdString();
        EXPECT_EQ(Points(tv).last(), c.LastValue);
        EXPECT_EQ(tv.Value(At(2024, 3, 1, 12, 5)), 7);
    }
}

// A plan list is data only when each plan names its class and the plans read hold entries of
// a minute and an amount (a bid or manual plan's also a price): one without them refuses the
// day naming the first such element, and neither a plan read nor a plan sent takes it.
TEST_F(VolueWs, APlanListOfElementsWithoutTheirFieldsIsRefused)
{
    // Complete for a production plan but without a price, so the same entry passes in a
    // ProductionPlanDTO and is refused in a BidPlanDTO.
    const QJsonObject entry{{"minute", "0"}, {"amountPowerOutputMegawatt", 7}};
    struct Case {
        QJsonArray Plans;
        const char* Says;
    } cases[] = {
        {QJsonArray{QJsonObject{{"foo", 1}}}, "element 1 of the list has no \"classOf\""},
        {QJsonArray{ServicePlan("ProductionPlanDTO", "", {entry}), QJsonObject{{"classOf", "ProductionPlanDTO"}}},
         "element 2 of the list has no \"entries\""},
        {QJsonArray{ServicePlan("ProductionPlanDTO", "", {entry, QJsonObject{{"minute", "60"}}})},
         "element 2 of the entries of element 1 of the list has no \"amountPowerOutputMegawatt\""},
        {QJsonArray{ServicePlan("BidPlanDTO", "b-1", {entry})},
         "element 1 of the entries of element 1 of the list has no \"activationPrice/amount\""},
    };
    TVolueWs ws(Server->Url("/"), TTZI{}, 0, QString());
    ws.Connect(WsUser, WsPass);
    SimulatedTimeTestMode = true;
    SimulatedNow = At(2024, 3, 1, 8);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Says);
        Server->Configure({{"plans", QJsonObject{{"P1/20240301", c.Plans}}}});
        TTimeValue tv;
        // A point from before the call. It must be the sole one afterwards, also in the cases
        // where good elements come before the bad one.
        tv.InsertTimeValue(At(2024, 3, 1), 3);
        // Stays empty when nothing is raised, and then the check of the text below fails.
        QString raised;
        try {
            ws.GetEffectPlan(At(2024, 3, 1), At(2024, 3, 2), "P1", tv);
        } catch (const EServiceAnswer& e) {
            raised = e.Message();
        }
        EXPECT_TRUE(raised.contains(QLatin1String(c.Says))) << raised.toStdString();
        EXPECT_EQ(Points(tv), QStringList{"2024-03-01 00:00=3"});
        TVoluePlan plan{TTZI{}};
        // Fetching the list for a plan object meets the same refusal, and the object keeps none of
        // the elements, not even the good ones.
        EXPECT_THROW(ws.FetchPlan(At(2024, 3, 1), "P1", plan), EServiceAnswer);
        EXPECT_TRUE(plan.Plan().isEmpty());
    }
}

// The service's hours and minutes count from the project's local midnight: in Copenhagen, New
// York and Tokyo projects the period's local days are asked for and its grid hours (the zone's
// standard time, Qt's zone database the oracle) hold the hour the wall clock shows then,
// nothing before or after; the Danish autumn day is 25 hours and its plan ends 25 hours on; a
// repeated hour or one past the day's end is refused naming the element, the series untouched.
TEST_F(VolueWs, HoursOfTheLocalDayLandOnTheGridInEveryZone)
{
    for (const char* zoneName : {"Europe/Copenhagen", "America/New_York", "Asia/Tokyo"}) {
        SCOPED_TRACE(zoneName);
        const QTimeZone qz(zoneName);
        // The offset without summer time, in seconds: 3600 for Copenhagen, -18000 for New York and
        // 32400 for Tokyo.
        const int standard = qz.standardTimeOffset(QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
        // Local day 30 June + k, hour h, is priced 100 k + h + 1; the plan is 10 + k MW.
        QJsonObject prices, plans;
        // The service has 30 June to 2 July. The period needs 1 July, and 2 July as well where
        // summer time applies; 30 June is there so that a reading one day off shows by its values,
        // 1 to 24.
        for (int k = 0; k < 3; ++k) {
            QJsonArray day;
            for (int h = 0; h < 24; ++h) day.append(QJsonObject{{"hour", h}, {"priceAmount", 100 * k + h + 1}});
            const QString key = QDate(2024, 6, 30).addDays(k).toString("yyyyMMdd");
            prices[key] = day;
            plans["P1/" + key] = QJsonArray{ServicePlan(
                "ProductionPlanDTO", "", {QJsonObject{{"minute", "0"}, {"amountPowerOutputMegawatt", 10 + k}}})};
        }
        Server->Configure({{"prices", prices}, {"plans", plans}});
        TVolueWs ws(Server->Url("/"), TimeZoneInfoForYear(qz, 2024), 0, QString());
        ws.Connect(WsUser, WsPass);
        const TDateTime start = At(2024, 7, 1), end = At(2024, 7, 2);
        TTimeValue tv;
        // The grid's midnight as an instant. For Copenhagen 1 July 00:00 on the grid is 30 June
        // 23:00 UTC, when the wall clock shows 01:00. In Tokyo, without summer time, grid and wall
        // clock agree.
        ws.GetSpotPrice(start, end, "DK1", true, tv);
        // The local days of the period's instants.
        const QDateTime gridStartUtc = QDateTime(QDate(2024, 7, 1), QTime(0, 0), QTimeZone::utc()).addSecs(-standard);
        QStringList days, asked;
        // The last second of the period, 86399, decides the last day. With 86400 Tokyo would
        // expect a request for 2 July, although its period ends at that day's midnight.
        for (QDate d = gridStartUtc.toTimeZone(qz).date(); d <= gridStartUtc.addSecs(86399).toTimeZone(qz).date();
             d = d.addDays(1))
            days << "/api/prices/forecast/DK1/" + d.toString("yyyyMMdd");
        // The login is among the calls as well, so the price requests are picked out by their
        // path.
        for (const QJsonValue& c : Server->Calls())
            if (c.toObject()["path"].toString().startsWith("/api/prices")) asked << c.toObject()["path"].toString();
        EXPECT_EQ(asked, days);
        ASSERT_EQ(tv.Count(), 24);
        for (int g = 0; g < 24; ++g) {
            const QDateTime wall = gridStartUtc.addSecs(3600 * g).toTimeZone(qz);
            EXPECT_EQ(T(tv.Times()[size_t(g)]), T(IncHour(start, g))) << g;
            // In Copenhagen g = 0 is 01:00 on 1 July, 100 + 1 + 1 = 102, and g = 23 is 00:00 on 2
            // July, 200 + 0 + 1 = 201. In Tokyo the same two hours give 101 and 124.
            EXPECT_EQ(tv.ValuesArray()[size_t(g)], 100 * QDate(2024, 6, 30).daysTo(wall.date()) + wall.time().hour() + 1)
                << g;
        }
        // The plan: every 5 minutes of the period at the plan of its local day, nothing after.
        SimulatedTimeTestMode = true;
        // Days after the period, so that the 13:30 rule holds back no plan.
        SimulatedNow = At(2024, 7, 5, 12);
        TTimeValue plan;
        ws.GetEffectPlan(start, end, "P1", plan);
        // Here the points fill the period to its end, and the end itself gets none: there is no
        // closing zero, unlike where the period runs on past the last plan.
        ASSERT_EQ(plan.Count(), 24 * 12);
        EXPECT_EQ(T(plan.Times().back()), "2024-07-01 23:55");
        for (int g = 0; g < 24; ++g) {
            const QDateTime wall = gridStartUtc.addSecs(3600 * g).toTimeZone(qz);
            // In Copenhagen and New York the last grid hour already belongs to 2 July and has 12
            // MW, the others 11; in Tokyo the 24 hours have 11.
            EXPECT_EQ(plan.Value(IncHour(start, g)), 10 + QDate(2024, 6, 30).daysTo(wall.date())) << g;
        }
    }

    const TTZI dk = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2024);
    QJsonArray autumn;
    // Hours are counted from local midnight and not read off the clock: the day with 02:00 twice
    // runs from 0 to 24.
    for (int h = 0; h < 25; ++h) autumn.append(QJsonObject{{"hour", h}, {"priceAmount", h + 1}});
    // Minute 1440 stands for the end of the day whatever its length. Taken as 24 hours on, it
    // would end this 25-hour day one hour early.
    const QJsonArray endPlan{ServicePlan("ProductionPlanDTO", "",
                                         {QJsonObject{{"minute", "0"}, {"amountPowerOutputMegawatt", 4}},
                                          QJsonObject{{"minute", "1440"}, {"amountPowerOutputMegawatt", 0}}})};
    // The two faulty days each begin with a valid element, so the refusal comes after something
    // good has been read. On 31 March the hours are 0 to 22, which makes 22 the last valid one and
    // 23 the first outside.
    Server->Configure({{"prices", QJsonObject{{"20241027", autumn},
                                               {"20240331", QJsonArray{QJsonObject{{"hour", 22}, {"priceAmount", 1}},
                                                                       QJsonObject{{"hour", 23}, {"priceAmount", 2}}}},
                                               {"20240701", QJsonArray{QJsonObject{{"hour", 1}, {"priceAmount", 1}},
                                                                       QJsonObject{{"hour", 1}, {"priceAmount", 2}}}}}},
                       {"plans", QJsonObject{{"P1/20241027", endPlan}}}});
    TVolueWs ws(Server->Url("/"), dk, 0, QString());
    ws.Connect(WsUser, WsPass);
    TTimeValue tv;
    // Local midnight of 27 October is still summer time and so 23:00 of the day before on the
    // grid. The next local midnight is standard time, 00:00 on the grid, 25 hours later.
    ws.GetSpotPrice(At(2024, 10, 26, 23), At(2024, 10, 28), "DK1", false, tv);
    ASSERT_EQ(tv.Count(), 25);
    for (int g = 0; g < 25; ++g) {
        EXPECT_EQ(T(tv.Times()[size_t(g)]), T(At(2024, 10, 26, 23) + g / 24.0)) << g;
        EXPECT_EQ(tv.ValuesArray()[size_t(g)], g + 1) << g;
    }
    SimulatedTimeTestMode = true;
    // Before 13:30, so the plan of 28 October is not due, though the period below reaches over it.
    SimulatedNow = At(2024, 10, 27, 12);
    TTimeValue plan;
    ws.GetEffectPlan(At(2024, 10, 26, 23), At(2024, 10, 29), "P1", plan);
    EXPECT_EQ(Points(plan).last(), "2024-10-28 00:00=0");  // local midnight, 25 hours on
    // Still 4 in the 25th hour, which on the grid runs from 23:00 to midnight.
    EXPECT_EQ(plan.Value(At(2024, 10, 27, 23, 55)), 4);
    const struct {
        TDateTime Day;
        const char* Says;
    } bad[] = {{At(2024, 3, 31), "Volue's prices of 2024-03-31: element 2 (hour 23) lies outside the day's 23 hours"},
               {At(2024, 7, 1), "Volue's prices of 2024-07-01: element 2 repeats hour 1 of element 1"}};
    for (const auto& b : bad) {
        TTimeValue kept;
        kept.InsertTimeValue(b.Day, 5);
        try {
            // Hours that do not fit the day raise EConvertError, whereas elements that lack a
            // field raise EServiceAnswer. A caller that catches just one of them misses the other.
            ws.GetSpotPrice(b.Day, b.Day + 1, "DK1", false, kept);
            ADD_FAILURE() << "read " << T(b.Day).toStdString();
        } catch (const EConvertError& e) {
            // The messages count elements from 1 and hours from 0, so hour 1 can be in element 1.
            EXPECT_EQ(e.Message(), QString::fromLatin1(b.Says));
        }
        EXPECT_EQ(Points(kept), QStringList{T(b.Day) + "=5"});
    }
}

// Needs no service: it builds a plan list and checks the JSON text, then gives a second plan
// object a list as the service would send it and reads the blocks out of that. With an empty time
// zone the minutes count straight from the day's midnight, 08:00 being 480.
TEST(VoluePlan, ProductionAndBidPlanEntries)
{
    TVoluePlan plan(TTZI{});
    plan.SetPlantId("P1");
    plan.SetDay(At(2024, 3, 1));
    TTimeValue constant, steps;
    constant.InsertTimeValue(At(2024, 3, 1), 10);
    steps.InsertTimeValue(At(2024, 3, 1), 5);
    steps.InsertTimeValue(At(2024, 3, 1, 8), 8);
    plan.AddProdPlan(constant);
    // A second production plan is added to the list as a plan of its own and is not merged with
    // the first.
    plan.AddProdPlan(steps);
    plan.AddBlockBids({{At(2024, 3, 1, 6), At(2024, 3, 1, 9), 30.123456, 4.00005}});
    const QJsonArray list = QJsonDocument::fromJson(plan.ToJson()).array();
    ASSERT_EQ(list.size(), 3);
    // "classOf" first, the members in the service's order.
    QStringList keys;
    static const QRegularExpression key(R"re("(\w+)":)re");
    // The names are taken from the text itself, because a parsed QJsonObject sorts its members and
    // would hide the order they were written in.
    for (auto it = key.globalMatch(QString::fromUtf8(plan.ToJson())); it.hasNext();) keys << it.next().captured(1);
    EXPECT_EQ(keys.mid(0, 10).join(' '),
              "classOf plantName day date approvedTime replacedWith status entries minute classOf");
    EXPECT_TRUE(keys.join(' ').contains("classOf bidId nameKey plantName day date approvedTime replacedWith status "
                                        "startHour endHour production price entries minute classOf "
                                        "amountPowerOutputMegawatt activationPrice amount currency standbyPrice"));
    // A constant needs one entry, as a value holds until the next one; the zero at 1440 ends it
    // with the day.
    EXPECT_EQ(Entries(list[0].toObject()), (QStringList{"0=10", "1440=0"}));
    EXPECT_EQ(Entries(list[1].toObject()), (QStringList{"0=5", "480=8", "1440=0"}));
    const QJsonObject bid = list[2].toObject();
    EXPECT_EQ(bid["classOf"].toString(), "BidPlanDTO");
    EXPECT_EQ(bid["nameKey"].toString(), "bid-plan");
    EXPECT_EQ(bid["day"].toObject()["date"].toDouble(), At(2024, 3, 1));
    // The length of a GUID written with its hyphens and without braces.
    EXPECT_EQ(bid["bidId"].toString().size(), 36);
    // Four decimals, half to even.
    EXPECT_EQ(NonZero(Entries(bid)), (QStringList{"360=4@30.1235", "420=4@30.1235", "480=4@30.1235"}));
    // A bid plan has an entry for each hour, zeros included, and no closing entry at 1440.
    EXPECT_EQ(Entries(bid).size(), 24);

    // Read back: a bid plan non-zero up to the day's end ends at the next midnight.
    TVoluePlan service(TTZI{});
    QJsonArray late;
    for (int h = 0; h < 24; ++h)
        late.append(QJsonObject{{"minute", QString::number(h * 60)}, {"amountPowerOutputMegawatt", h >= 20 ? 3 : 0},
                                {"activationPrice", QJsonObject{{"amount", h >= 20 ? 55 : 0}}}});
    service.SetPlan({ServicePlan("BidPlanDTO", "b1", late), ServicePlan("BidPlanDTO", "b2", late)});
    TVolueBlockBids blocks;
    service.FillBids(At(2024, 3, 1), "BidPlanDTO", nullptr, nullptr, nullptr, nullptr, blocks);
    ASSERT_EQ(blocks.size(), 2u);
    for (const TVolueBlockBidData& b : blocks) {
        // The four equal hours from 20:00 on come back as one block and not as four.
        EXPECT_EQ(T(b.StartTime), "2024-03-01 20:00");
        EXPECT_EQ(T(b.EndTime), "2024-03-02 00:00");  // also the first of two plans
        EXPECT_EQ(b.Amount, 3);
        EXPECT_EQ(b.Price, 55);
    }
}

TEST_F(VolueWs, RemovingProductionPlansAsksNothingOtherPlansAreDeletedAtTheService)
{
    const QJsonArray stored{ServicePlan("ProductionPlanDTO", ""), ServicePlan("BidPlanDTO", "old-1"),
                            ServicePlan("FrequencyPlanDTO", "f")};
    Server->Configure({{"plans", QJsonObject{{"P1/20240301", stored}}}});
    TVolueWs ws(Server->Url("/"), TTZI{}, 0, QString());
    ws.Connect(WsUser, WsPass);
    TVoluePlan plan(TTZI{});
    ws.FetchPlan(At(2024, 3, 1), "P1", plan);
    EXPECT_EQ(plan.Plan().size(), 3);
    const int before = Server->Calls().size();
    ws.RemoveAllFromBidType("ProductionPlanDTO", plan);
    // Production plans leave just the local list: it shrinks from three to two while the service
    // hears nothing.
    EXPECT_EQ(Server->Calls().size(), before);
    EXPECT_EQ(plan.Plan().size(), 2);
    ws.RemoveAllFromBidType("BidPlanDTO", plan);
    EXPECT_EQ(Server->Calls().last().toObject()["method"].toString(), "DELETE");
    // The path names the plant, the day and the plan's bid id, so a bid plan can be deleted only
    // by the id it was read with.
    EXPECT_EQ(Server->Calls().last().toObject()["path"].toString(), "/api/plants/P1/bidplans/20240301/old-1");
    // The service still has the production plan, which was removed only locally, and the frequency
    // plan, whose class was not asked for.
    EXPECT_EQ(StoredPlans("P1/20240301").size(), 2);
}

TEST_F(VolueWs, ADayAheadSendingDeletesTheOldBidPlansKeepsProductionPlansAndReadsBack)
{
    const QJsonArray stored{ServicePlan("ProductionPlanDTO", "", {QJsonObject{{"minute", "0"}, {"amountPowerOutputMegawatt", 1}}}),
                            ServicePlan("BidPlanDTO", "old-1"), ServicePlan("BidPlanDTO", "old-2")};
    Server->Configure({{"plans", QJsonObject{{"P1/20240301", stored}}}});
    auto p = Provider();
    const uint32_t uid = p->TradedUnits().GetItems(0).DayAheadUID;
    TDayAheadData data;
    data.HourlyBids().Amount().InsertTimeValue(At(2024, 3, 1), 5);
    data.HourlyBids().Amount().InsertTimeValue(At(2024, 3, 1, 8), 8);
    // The amount changes at midnight of 2 March, which gives the second day a plan of its own with
    // 6.
    data.HourlyBids().Amount().InsertTimeValue(At(2024, 3, 2), 6);
    data.BlockBids().Add(30, 4, At(2024, 3, 1, 6), At(2024, 3, 1, 9), 0, false);
    QString emsg;
    // A sending runs in this order: prepare the period, deliver the unit's data, then finish with
    // the final call. The requests are checked after the last of them.
    p->PrepareDayAheadDelivery(At(2024, 3, 1), At(2024, 3, 3));
    ASSERT_TRUE(p->DeliverDayAheadData(uid, At(2024, 3, 1), At(2024, 3, 3), data, true, false, emsg));
    ASSERT_TRUE(p->DeliverDayAheadDataFinal(emsg));

    QStringList asked;
    for (const QJsonValue& c : Server->Calls())
        asked << c.toObject()["method"].toString() + " " + c.toObject()["path"].toString();
    // Old bid plans go before the new list is posted, and from the end of the list: old-2 before
    // old-1. The second day has none stored, so no DELETE appears between its GET and POST.
    EXPECT_EQ(asked, (QStringList{"POST /login", "GET /api/plants/P1/plans/20240301",
                                  "DELETE /api/plants/P1/bidplans/20240301/old-2",
                                  "DELETE /api/plants/P1/bidplans/20240301/old-1", "POST /api/plants/P1/plans/20240301",
                                  "PUT /api/plants/P1/plans/20240301", "GET /api/plants/P1/plans/20240302",
                                  "POST /api/plants/P1/plans/20240302", "PUT /api/plants/P1/plans/20240302"}));
    // Day 1: the service's production plan, the new bid plan and the new production plan.
    const QJsonArray day1 = StoredPlans("P1/20240301");
    ASSERT_EQ(day1.size(), 3);
    EXPECT_EQ(day1[1].toObject()["classOf"].toString(), "BidPlanDTO");
    EXPECT_EQ(Entries(day1[2].toObject()), (QStringList{"0=5", "480=8", "1440=0"}));
    // Day 2 has no block bid: only its production plan.
    const QJsonArray day2 = StoredPlans("P1/20240302");
    ASSERT_EQ(day2.size(), 1);
    EXPECT_EQ(day2[0].toObject()["classOf"].toString(), "ProductionPlanDTO");

    // Read back as the trading module does after the sending.
    TDayAheadData back;
    ASSERT_TRUE(p->UpdateDayAheadData(uid, At(2024, 3, 1), At(2024, 3, 3), back, false, emsg)) << emsg.toStdString();
    // The list now holds two production plans, the service's old one with 1 MW and the new one
    // behind it. The 8 shows that the later plan in the list decides.
    EXPECT_EQ(back.HourlyBids().Amount().Value(At(2024, 3, 1, 9)), 8);
    EXPECT_EQ(back.HourlyBids().Amount().Value(At(2024, 3, 2, 9)), 6);
    ASSERT_EQ(back.BlockBids().Count(), 1);
    EXPECT_EQ(T(back.BlockBids().GetItems(0).StartTime()), "2024-03-01 06:00");
    EXPECT_EQ(T(back.BlockBids().GetItems(0).EndTime()), "2024-03-01 09:00");
    EXPECT_EQ(back.BlockBids().GetItems(0).Price(), 30);

    // A unit the provider does not know is a false with a message, while the failing service below
    // raises; a caller has to handle both.
    EXPECT_FALSE(p->DeliverDayAheadData(uid + 1, At(2024, 3, 1), At(2024, 3, 2), data, false, false, emsg));
    EXPECT_EQ(emsg, "Unknown unit");
    // A failing service passes its error on.
    Server->Configure({{"fail", QJsonArray{"plans/20240301$"}}});
    EXPECT_THROW(p->DeliverDayAheadData(uid, At(2024, 3, 1), At(2024, 3, 2), data, false, false, emsg), Exception);
}

TEST_F(VolueWs, ADayNotYetPlannedEndsTheReadBackAFailingDayKeepsTheBidsAndSaysWhy)
{
    // The single entry starts at minute 60, so from 01:00 on the day has 9.
    const QJsonArray plan{ServicePlan("ProductionPlanDTO", "", {QJsonObject{{"minute", "60"}, {"amountPowerOutputMegawatt", 9}}})};
    auto p = Provider();
    const uint32_t uid = p->TradedUnits().GetItems(0).DayAheadUID;
    // Bids from an earlier reading on the second and third day. The checks look at 06:00, an hour
    // after these points, where their values still hold if nothing was written.
    auto oldBids = [](TDayAheadData& back) {
        back.HourlyBids().Amount().InsertTimeValue(At(2024, 3, 2, 5), 77);
        back.HourlyBids().Amount().InsertTimeValue(At(2024, 3, 3, 5), 88);
    };
    // "Not found": the days not yet planned; the day is reset, the later days untouched.
    Server->Configure({{"plans", QJsonObject{{"P1/20240301", plan}}}, {"missing", QJsonArray{"plans/20240302$"}}});
    TDayAheadData back;
    oldBids(back);
    // A text from before, to show that a successful reading clears it.
    QString emsg = "old";
    EXPECT_TRUE(p->UpdateDayAheadData(uid, At(2024, 3, 1), At(2024, 3, 4), back, false, emsg));
    EXPECT_EQ(emsg, "");
    EXPECT_EQ(back.HourlyBids().Amount().Value(At(2024, 3, 1, 2)), 9);
    // The 77 is gone: the day that was not found was reset before the reading ended.
    EXPECT_EQ(back.HourlyBids().Amount().Value(At(2024, 3, 2, 6)), 0);
    EXPECT_EQ(back.HourlyBids().Amount().Value(At(2024, 3, 3, 6)), 88);

    // A server error is no day without plans: false with the service's words, the bids as they were.
    Server->Configure({{"plans", QJsonObject{{"P1/20240301", plan}}}, {"fail", QJsonArray{"plans/20240302$"}}});
    TDayAheadData kept;
    oldBids(kept);
    emsg.clear();
    EXPECT_FALSE(p->UpdateDayAheadData(uid, At(2024, 3, 1), At(2024, 3, 4), kept, false, emsg));
    EXPECT_TRUE(emsg.contains("500")) << emsg.toStdString();
    // Just the two old points are left. The first day could be read, yet nothing of it was
    // written, so a failure later in the period leaves no mix of old and new bids.
    EXPECT_EQ(kept.HourlyBids().Amount().Count(), 2);
    EXPECT_EQ(kept.HourlyBids().Amount().Value(At(2024, 3, 2, 6)), 77);
}

TEST_F(VolueWs, ManualReservePlansAndAPrimaryReserveSendingFails)
{
    auto p = Provider();
    const TVolueTradeUnitItem& u = p->TradedUnits().GetItems(0);
    TPriceAmountData up, down;
    up.Amount().InsertTimeValue(At(2024, 3, 1), 5);
    up.Price().InsertTimeValue(At(2024, 3, 1), 120);
    // Downward amounts are negative, and they keep their sign through sending and reading back.
    down.Amount().InsertTimeValue(At(2024, 3, 1), -2);
    down.Price().InsertTimeValue(At(2024, 3, 1), 10);
    QString emsg;
    ASSERT_TRUE(p->DeliverReserveMarketData(u.RegUID, At(2024, 3, 1), At(2024, 3, 2), {&up, &down}, emsg));
    const QJsonArray plans = StoredPlans("P1/20240301");
    ASSERT_EQ(plans.size(), 2);
    EXPECT_TRUE(plans[0].toObject()["up"].toBool());
    EXPECT_EQ(plans[1].toObject()["nameKey"].toString(), "manual-plan-down");
    // The plan has an entry for each hour, so index 3 is 03:00, minute 180, although the series
    // holds one point at midnight.
    EXPECT_EQ(Entries(plans[0].toObject())[3], "180=5@120");

    // Read back: an upward manual plan fills the up series and puts 0 on the down series there.
    TPriceAmountData rUp, rDown;
    // An old amount that the reading must replace.
    rDown.Amount().InsertTimeValue(At(2024, 3, 1, 3), 99);
    ASSERT_TRUE(p->UpdateReserveMarketData(u.RegUID, At(2024, 3, 1), At(2024, 3, 2), {&rUp, &rDown}, emsg));
    EXPECT_EQ(rUp.Amount().Value(At(2024, 3, 1, 3)), 5);
    EXPECT_EQ(rUp.Price().Value(At(2024, 3, 1, 3)), 120);
    EXPECT_EQ(rDown.Amount().Value(At(2024, 3, 1, 3)), -2);

    // Primary: a failed sending with "Not implemented"; nothing goes to the service.
    const qsizetype calls = Server->Calls().size();
    EXPECT_FALSE(p->DeliverReserveMarketData(u.PrimaryUID, At(2024, 3, 1), At(2024, 3, 2), {&up, &down}, emsg));
    EXPECT_EQ(emsg, "Not implemented");
    EXPECT_EQ(Server->Calls().size(), calls);
    EXPECT_EQ(StoredPlans("P1/20240301"), plans);
    EXPECT_FALSE(p->DeliverReserveMarketData(4711, At(2024, 3, 1), At(2024, 3, 2), {&up, &down}, emsg));
    EXPECT_EQ(emsg, "Unknown unit");
}

TEST_F(VolueWs, ProviderSettingsItemsTheConnectionTestAndThePasswordSealed)
{
    SimulatedTimeTestMode = true;
    SimulatedNow = At(2024, 3, 1, 8);
    Server->Configure({{"prices", QJsonObject{{"20240301", QJsonArray{QJsonObject{{"hour", 5}, {"priceAmount", 33}}}}}}});
    auto p = Provider();
    EXPECT_EQ(p->RegulatingDeadlineMinutes(), 57);
    // The time of day given does not matter: 22:10 is past the deadline and still gets that same
    // day's 10:30.
    EXPECT_EQ(T(p->DayAheadDeadLine(At(2024, 3, 1, 22, 10))), "2024-03-01 10:30");
    // The items have a fixed order, the price series first and the unit's plan after it; the
    // checks below find them by index.
    EXPECT_EQ(p->ProviderItems().GetItems(0).Name(), "Spot price prognosis");
    EXPECT_EQ(p->ProviderItems().GetItems(1).Name(), "Prod. plan CHP");
    QString emsg;
    ASSERT_TRUE(p->UpdateProviderData(At(2024, 3, 1), At(2024, 3, 2), emsg)) << emsg.toStdString();
    EXPECT_EQ(Points(p->ProviderItems().GetItems(0).TS()), QStringList{"2024-03-01 05:00=33"});
    // No plan is stored for the day, which reads as 0 and does not make the update fail.
    EXPECT_EQ(p->ProviderItems().GetItems(1).TS().Value(At(2024, 3, 1, 12)), 0);
    EXPECT_EQ(p->TestWSConnect("unused", WsUser, WsPass), "");
    EXPECT_FALSE(p->TestWSConnect("unused", WsUser, "bad").isEmpty());

    TMemoryStream s;
    WriteObjectToStream(s, *p);
    const QByteArray bytes(static_cast<const char*>(s.Memory()), int(s.Size()));
    // The written settings must not contain the password's plain bytes, while reading them back
    // below has to give the same password.
    EXPECT_FALSE(bytes.contains(WsPass.toUtf8()));
    // Writing leaves the position at the end of the stream, where there would be nothing to read.
    s.SetPosition(0);
    TDataProviderVolue r;
    ReadObjectFromStream(s, r, true);
    EXPECT_EQ(r.WSPass(), WsPass);
    EXPECT_EQ(r.TradedUnits().GetItems(0).PlantIdStr, "P1");
    // The UID is stored with the settings, so whatever refers to the price series by it still
    // finds it after loading.
    EXPECT_EQ(r.SpotPrognosisUID(), p->SpotPrognosisUID());
}

}  // namespace
}  // namespace kx::test::volue
