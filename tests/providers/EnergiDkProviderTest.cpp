// Energi Danmark: the PBA producer service's requests (WS-Security header, namespaces,
// field and enumeration forms) posted to the SOAP stand-in and read with xmllint, its
// answers and faults read back, the client's day loops and rules, and the provider.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>

#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "formula/KVCUtils.h"
#include "foundation/QELTimeZoneRules.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/Streams.h"
#include "providers/web/DataProviderEnergiDk.h"
#include "providers/web/EnergiDkWs.h"
#include "tests/providers/SoapStandIn.h"
#include "tests/trading/TradingFixture.h"
#include "timeseries/ExtCondData.h"
#include "trading/KmarktNotifications.h"

namespace kx::test::energidk {
namespace {

// Unset time parts default to zero and milliseconds are fixed at 0, so At(2024, 3, 1) is exactly
// midnight. Expected times can therefore be compared as whole seconds.
TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return EncodeDateTime(y, m, d, h, n, s, 0);
}

// UTC+1 all year: the project's zone of these tests.
TTZI PlusOne()
{
    // The bias is what must be added to local time to reach UTC, hence the minus sign: with -60,
    // local 2024-03-01 00:00 is 2024-02-29 23:00 UTC. Many expected strings below are one hour
    // earlier than the local time passed in for this reason.
    TTZI t;
    t.Bias = -60;
    return t;
}

const QString User = QStringLiteral("producer");
// The password holds characters that XML has to escape, so a header that inserted it raw would
// give a malformed request or a different password.
const QString Pass = QStringLiteral("pba<&>\"Pa55");

QJsonObject Answers(const QJsonObject& A)
{
    return QJsonObject{{"pba", QJsonObject{{"user", User}, {"password", Pass}, {"answers", A}}}};
}

QJsonObject Result(const QString& Xml)
{
    return QJsonObject{{"result", Xml}};
}

QString MarketData(const QString& TimeUtc, double Q, double Price)
{
    // The chained arg calls each fill the lowest numbered marker left, so their order must follow
    // the numbering: price, quantity, time. The parameters come in a different order, time first.
    return QStringLiteral(
               "<d:MarketData><d:Price>%1</d:Price><d:QuantityMW>%2</d:QuantityMW><d:TimeUTC>%3</d:TimeUTC>"
               "</d:MarketData>")
        .arg(Price)
        .arg(Q)
        .arg(TimeUtc);
}

QString MarketResult(const QString& SerieType, const QString& Data)
{
    // The two-argument arg fills both markers in one pass. Data is itself generated XML, and text
    // inserted for %1 is not searched again for markers.
    return QStringLiteral(
               "<d:MarketDataResult><d:MarketData>%1</d:MarketData><d:SerieType>%2</d:SerieType>"
               "</d:MarketDataResult>")
        .arg(Data, SerieType);
}

// Turns a series into "day hour:minute=value" texts, so one comparison covers the count, order,
// times and values. Month, year and seconds are not shown, and QString::number keeps six
// significant digits; expected values have to be distinguishable within that.
QStringList Points(const TTimeValue& TV)
{
    QStringList out;
    for (int32_t i = 0; i < TV.Count(); ++i)
        out << FormatDateTime("dd hh:nn", TV.At(i).Time) + "=" + QString::number(TV.At(i).Value);
    return out;
}

QStringList Operations(const SoapStandIn& S)
{
    QStringList out;
    for (const QJsonObject& r : S.Records()) out << r["operation"].toString();
    return out;
}

struct Client {
    SoapStandIn standIn;
    TEnergiDkWs ws{standIn.Url("/pba"), PlusOne()};
    Client() { ws.Connect(User, Pass); }
};

TEST(PBAProducerService, EveryRequestCarriesTheSecurityHeaderAndTheContractsForms)
{
    Client c;
    ASSERT_TRUE(c.standIn.Started());
    c.standIn.SetConfig(Answers({{"GetSpotPricePrognosisUTC",
                                  Result("<d:LastChangedUTC>2024-03-01T08:00:00Z</d:LastChangedUTC><d:PowerPricesUTC>"
                                         "<d:PowerPriceUTC><d:Price>412.5</d:Price><d:TimeUTC>2024-02-29T23:00:00Z"
                                         "</d:TimeUTC></d:PowerPriceUTC><d:PowerPriceUTC><d:Price>398</d:Price>"
                                         "</d:PowerPriceUTC></d:PowerPricesUTC>")}}));
    TTimeValue tv;
    // The 15:00 is there on purpose: the request must carry the day's midnight, as checked below.
    // The flag picks the operation, true for the prognosis and false for the spot price. Both
    // calls share tv, and the second has no configured answer, so the price checked at the end
    // must also survive an answer without points.
    c.ws.GetSpotPriceSingleDay(At(2024, 3, 1, 15), true, tv);
    c.ws.GetSpotPriceSingleDay(At(2024, 3, 2), false, tv);
    const std::vector<QJsonObject> r = c.standIn.Records();
    ASSERT_EQ(r.size(), 2u);
    for (const QJsonObject& o : r)
        EXPECT_EQ(o["problems"].toArray().size(), 0) << o["problems"].toArray()[0].toString().toStdString();
    EXPECT_EQ(r[0]["token"].toString(), PBATokenId);
    EXPECT_EQ(r[1]["token"].toString(), PBATokenId) << "the same token identifier in every request";
    EXPECT_EQ(Operations(c.standIn), QStringList({"GetSpotPricePrognosisUTC", "GetSpotPriceUTC"}));
    // Compared as raw text, because an XML reader would undo the escaping that is being checked.
    // The line break after the closing tag is part of the expected text too.
    EXPECT_TRUE(
        r[0]["body"].toString().contains("<o:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
                                         "oasis-200401-wss-username-token-profile-1.0#PasswordText\">"
                                         "pba&lt;&amp;&gt;&quot;Pa55</o:Password>\r\n"));
    const QString body = c.standIn.BodyFile(r[0], "prognosis");
    // The value is the local calendar day's midnight with a "Z" appended, not a converted instant:
    // converted to UTC, the start of 1 March in this zone would read 2024-02-29T23:00. Matching on
    // local-name() keeps the query independent of prefixes, so the namespaces are checked
    // separately.
    EXPECT_EQ(XmlLint(body, "string(//*[local-name()='requestParameters']/*[local-name()='DateInLocaltime'])"),
              "2024-03-01T00:00:00.000Z");
    EXPECT_EQ(XmlLint(body, "string(namespace-uri(//*[local-name()='DateInLocaltime']))"), pbans::DataContract);
    EXPECT_EQ(XmlLint(body, "string(namespace-uri(//*[local-name()='requestParameters']))"), pbans::Service);
    // The UTC answer in the project's local time; a point without time would lie at 0.
    EXPECT_DOUBLE_EQ(tv.Value(At(2024, 3, 1)), 412.5);
}

TEST(PBAProducerService, BothPrognosisOperationsAndTheMarketFormsAreTheContracts)
{
    SoapStandIn s;
    ASSERT_TRUE(s.Started());
    // Two operations differ by one letter, and both exist. They get different answers here, one
    // price against nil, so a call that went to the wrong one of the two would show in the results
    // as well as in the recorded action.
    s.SetConfig(Answers({{"GetSpotPricePrognois", Result("<d:PowerPrices><d:PowerPrice><d:Price>1</d:Price>"
                                                         "</d:PowerPrice></d:PowerPrices>")},
                         {"GetSpotPricePrognosis", QJsonObject{{"nil", true}}},
                         {"GetMarketResults", QJsonObject{{"fault", "Too late"}, {"detail", "PBATimeLimitFault"}}},
                         {"SendMarketBids", QJsonObject{{"fault", "Bid is wrong"}}}}));
    auto transport = std::make_shared<TSoapTransport>();
    transport->Url = s.Url("/pba");
    // The proxy is used directly here, without TEnergiDkWs, so the test has to hook in the
    // security header itself. It is inserted into each request just before sending, which gives
    // every request its own current time.
    transport->BeforeSend = [](QByteArray& R) { PBAInsertSecurityHeader(R, User, Pass, QDateTime::currentDateTime()); };
    std::unique_ptr<IPBAProducerService> service = GetPBAProducerService(transport);
    const TPBADateTime day{QDateTime(QDate(2024, 3, 1), QTime(0, 0)), true};
    ASSERT_TRUE(service->GetSpotPricePrognois(day));
    // This repeats the call of the line before, so the operation is recorded twice. The indexes
    // further down depend on it: r[0] and r[1] are this operation, r[2] the other spelling, r[3]
    // the market results and r[4] the bids.
    EXPECT_EQ(service->GetSpotPricePrognois(day)->PowerPrices.size(), 1u);
    EXPECT_FALSE(service->GetSpotPricePrognosis(day)) << "a nil result gives no result";
    // ADD_FAILURE is reached if the call returns normally; without it a fault that was swallowed
    // would let the test pass. The name in the fault's detail becomes Kind, the fault text becomes
    // Message.
    try {
        service->GetMarketResults("FrequencyReserve", {QDateTime(QDate(2024, 3, 1), QTime(0, 0)), false}, "U7");
        ADD_FAILURE();
    } catch (const EPBAServiceFault& f) {
        EXPECT_EQ(f.Kind(), "PBATimeLimitFault");
        EXPECT_EQ(f.Message(), "Too late");
    }
    TPBAMarketDataBid bid;
    bid.SerieType = "FreqencyReserveUp";
    // The list is optional, so it must be created before an entry can be added. The one entry gets
    // a price and nothing else, which is what the element counts at the end of the test rely on.
    bid.MarketData.emplace();
    TPBAMarketData m;
    m.Price = 10;
    bid.MarketData->push_back(m);
    try {
        service->SendMarketBids({bid}, day, "U7");
        ADD_FAILURE();
    } catch (const EPBAServiceFault& f) {
        // A fault without a detail is still raised as EPBAServiceFault, with an empty Kind, so
        // callers can tell it from the service's named faults.
        EXPECT_EQ(f.Kind(), "");
        EXPECT_EQ(f.Message(), "Bid is wrong");
    }
    const std::vector<QJsonObject> r = s.Records();
    ASSERT_EQ(r.size(), 5u);
    for (const QJsonObject& o : r) EXPECT_EQ(o["problems"].toArray().size(), 0);
    EXPECT_EQ(r[0]["action"].toString(), pbans::Service + "IPBAProducerService/GetSpotPricePrognois");
    EXPECT_EQ(r[2]["action"].toString(), pbans::Service + "IPBAProducerService/GetSpotPricePrognosis");
    const QString market = s.BodyFile(r[3], "market");
    EXPECT_EQ(XmlLint(market, "local-name(//*[local-name()='GetMarketResults']/*[1])"), "type");
    // This day was passed with its flag false, unlike the others. Six characters are enough to
    // hold a whole offset such as "+01:00", and a "Z" at the end is accepted as well, so the check
    // does not depend on the zone of the machine running it.
    EXPECT_EQ(XmlLint(market, "string(//*[local-name()='dateInLocaltime'])")
                  .right(6)
                  .contains(QRegularExpression("Z|[+-]\\d\\d:\\d\\d")),
              true);
    const QString bids = s.BodyFile(r[4], "bids");
    EXPECT_EQ(XmlLint(bids, "string(//*[local-name()='MarketDataBid']/*[local-name()='SerieType'])"),
              "FreqencyReserveUp");
    // The two children are the MarketData list and SerieType; unset optional fields must leave no
    // element behind. In the next query the name MarketData occurs twice because the list and its
    // entries are both called that, and the single child counted is Price.
    EXPECT_EQ(XmlLint(bids, "count(//*[local-name()='MarketDataBid']/*)"), "2") << "only the fields set are written";
    EXPECT_EQ(XmlLint(bids, "count(//*[local-name()='MarketData']/*[local-name()='MarketData']/*)"), "1");
}

TEST(PBAProducerService, EveryOperationPostsItsElementsInTheContractsOrder)
{
    SoapStandIn s;
    ASSERT_TRUE(s.Started());
    // Watchdog is the one operation given an answer, since its returned value is checked. For the
    // others it is the posted request that matters, and their results are ignored.
    s.SetConfig(Answers({{"Watchdog", Result("true")}}));
    auto transport = std::make_shared<TSoapTransport>();
    transport->Url = s.Url("/pba");
    transport->BeforeSend = [](QByteArray& R) { PBAInsertSecurityHeader(R, User, Pass, QDateTime::currentDateTime()); };
    std::unique_ptr<IPBAProducerService> v = GetPBAProducerService(transport);
    const TPBADateTime d{QDateTime(QDate(2024, 3, 1), QTime(0, 0)), true};
    const TPBARequestParameters rp{d};
    TPBAPowerDataUTC point{2.5, QDateTime(QDate(2024, 3, 1), QTime(1, 0), Qt::UTC)};
    TPBAEffectData effect{std::vector<TPBAPowerDataUTC>{point}};
    // The order of the calls from here to SendOperatorPlan is the order of the expected list and
    // of the record indexes below. A call added or moved here changes both.
    v->SendProductionPlan({QStringLiteral("Production"), std::vector<TPBAPowerDataUTC>{point}}, d, "U7");
    v->GetSpotPriceUTC(rp);
    v->GetSpotPricePrognosisUTC(rp);
    v->GetRegulationPriceUTC(rp);
    v->GetProductionPlanUTC(rp);
    v->GetOperatorPlanUTC({d, QStringLiteral("OriginalPlan")});
    v->Version();
    v->GetSpotPrice(d);
    v->GetSpotPricePrognois(d);
    v->GetSpotPricePrognosis(d);
    v->GetRegulationPrice(d);
    v->GetProductionPlan(d);
    v->GetOperatorPlan(d, "PlanWithIntraday");
    v->CheckForUpdates({"SpotPrognosis", "AccuTankFillingForecast"});
    v->GetReadings({"HeatDelivery"}, d, d);
    EXPECT_TRUE(v->Watchdog("Warning", "slow"));
    v->SendEffectPlan(effect, d, "U7");
    v->SendReadings({{QStringLiteral("Accumulator"), point.TimeUTC, 7.0}});
    v->GetProducerSeries({"TotalMax"}, "U7", d);
    v->GetProducerSeriesForDays({"CapacityMin"}, "U7", d, 3);
    v->SendProducerSeries({{QStringLiteral("U7"), {point}, QStringLiteral("HeatNeedForecast"), std::nullopt}});
    v->GetMarketResults("LFCReserve", d, "U7");
    v->SendMarketBids({}, d, "U7");
    v->SendOperatorPlan(effect, d);
    // The enumeration value is checked before anything is posted: the record count that follows is
    // 24, one for each call above and none for this one.
    EXPECT_THROW(v->Watchdog("Fine", ""), Exception) << "a value outside its enumeration is not sent";

    const std::vector<QJsonObject> r = s.Records();
    ASSERT_EQ(r.size(), 24u);
    QStringList firstParams;
    for (size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i]["problems"].toArray().size(), 0) << r[i]["operation"].toString().toStdString();
        const QString file = s.BodyFile(r[i], QStringLiteral("op%1").arg(i));
        // The path walks from the envelope to its second child, the body after the header, then to
        // the operation element and its first parameter. Version takes no parameters, so its entry
        // ends at the colon.
        firstParams << r[i]["operation"].toString() + ":" + XmlLint(file, "local-name(/*/*[2]/*[1]/*[1])");
    }
    EXPECT_EQ(firstParams, QStringList({"SendProductionPlan:plannedPower",
                                        "GetSpotPriceUTC:requestParameters",
                                        "GetSpotPricePrognosisUTC:requestParameters",
                                        "GetRegulationPriceUTC:requestParameters",
                                        "GetProductionPlanUTC:requestParameters",
                                        "GetOperatorPlanUTC:operatorPlanRequest",
                                        "Version:",
                                        "GetSpotPrice:date",
                                        "GetSpotPricePrognois:date",
                                        "GetSpotPricePrognosis:date",
                                        "GetRegulationPrice:date",
                                        "GetProductionPlan:date",
                                        "GetOperatorPlan:date",
                                        "CheckForUpdates:types",
                                        "GetReadings:readingTypes",
                                        "Watchdog:status",
                                        "SendEffectPlan:effect",
                                        "SendReadings:readingData",
                                        "GetProducerSeries:types",
                                        "GetProducerSeriesForDays:types",
                                        "SendProducerSeries:serieData",
                                        "GetMarketResults:type",
                                        "SendMarketBids:data",
                                        "SendOperatorPlan:operatorData"}));
    // The point's time was built as UTC and must go out unchanged at 01:00. The element step "*"
    // stands for the entry level between the PowerDataUTC list and its fields.
    EXPECT_EQ(
        XmlLint(s.BodyFile(r[0], "plan"),
                "string(//*[local-name()='plannedPower']/*[local-name()='PowerDataUTC']/*/*[local-name()='TimeUTC'])"),
        "2024-03-01T01:00:00.000Z");
    EXPECT_EQ(XmlLint(s.BodyFile(r[13], "updates"), "string(//*[local-name()='types']/*[2])"),
              "AccuTankFillingForecast");
    EXPECT_EQ(XmlLint(s.BodyFile(r[19], "days"), "string(//*[local-name()='days'])"), "3");
}

TEST(PBAProducerService, OverTlsTheCertificateIsChecked)
{
    SoapStandIn s(true);
    ASSERT_TRUE(s.Started());
    s.SetConfig(Answers({}));
    for (const bool trusted : {false, true}) {
        TEnergiDkWs ws(s.Url("/pba"), PlusOne());
        if (trusted) ws.Transport().CaFile = s.Cert();
        ws.Connect(User, Pass);
        TTimeValue tv;
        QString raised;
        try {
            ws.GetSpotPriceSingleDay(At(2024, 3, 1), true, tv);
        } catch (const Exception& e) {
            raised = e.Message();
        }
        if (trusted)
            EXPECT_EQ(raised, "");
        else
            EXPECT_TRUE(raised.contains("could not be reached")) << raised.toStdString();
        // Checked in both passes: an error text may be shown or logged, so the password must not
        // be part of it.
        EXPECT_FALSE(raised.contains(Pass));
    }
    EXPECT_EQ(s.Records().size(), 1u) << "nothing goes to a server whose certificate fails";
}

TEST(EnergiDkWs, DayLoopsAndTheAvailabilityOfTomorrowsPlan)
{
    Client c;
    ASSERT_TRUE(c.standIn.Started());
    c.standIn.SetConfig(Answers({}));
    TTimeValue tv;
    c.ws.GetHeatPrognosis(At(2024, 3, 1, 10), At(2024, 3, 1), tv);
    EXPECT_EQ(c.standIn.Records().size(), 0u) << "an end at the start's midnight asks nothing";
    // The end is before the start's 10:00 but after that day's midnight, and one day is still
    // asked for. The loop thus counts whole days from the start's midnight while they lie before
    // the end, and the start's own time of day plays no part.
    c.ws.GetHeatPrognosis(At(2024, 3, 1, 10), At(2024, 3, 1, 6), tv);
    EXPECT_EQ(c.standIn.Records().size(), 1u);

    // The simulated clock is global state, so it is switched off again at the end of the test. The
    // checks in between are EXPECTs, which do not leave the function early and skip that.
    SimulatedTimeTestMode = true;
    struct Case {
        TDateTime Now;
        int Days;
    };
    // From 4 to 9 March there are five days to ask for, but the plan is cut off by the clock. One
    // second before 13:15 on the 5th, the 4th and 5th are asked for; at 13:15:00 sharp the 6th
    // joins them.
    for (const Case& k : {Case{At(2024, 3, 5, 13, 14, 59), 2}, Case{At(2024, 3, 5, 13, 15, 0), 3}}) {
        SimulatedNow = k.Now;
        c.standIn.ClearRecords();
        TTimeValue plan;
        c.ws.GetEffectPlan2(At(2024, 3, 4), At(2024, 3, 9), plan, "U7", true);
        EXPECT_EQ(int(c.standIn.Records().size()), k.Days) << FormatDateTime("hh:nn:ss", k.Now).toStdString();
    }
    SimulatedTimeTestMode = false;
}

TEST(EnergiDkWs, MarketResultsPlansAndTheirRules)
{
    Client c;
    ASSERT_TRUE(c.standIn.Started());
    // In the client's UTC+1 zone these are 00:00 and 01:00 on 5 March, the hours the expected
    // texts show.
    const QString t0 = "2024-03-04T23:00:00Z", t1 = "2024-03-05T00:00:00Z";
    struct Case {
        const char* Name;
        QString Results;
        TEnergiDkMarketType Type;
        bool Sold;
        QStringList Amounts;
    };
    const std::vector<Case> cases{
        {"one entry counts whatever its kind",
         MarketResult("Purchased", MarketData(t0, 2, 300)),
         edmtSpot,
         true,
         {"05 00:00=-2"}},
        {"of two only the wanted one",
         MarketResult("Purchased", MarketData(t0, 2, 300)) + MarketResult("Sold", MarketData(t1, 3, 310)),
         edmtSpot,
         false,
         {"05 00:00=2"}},
        {"sold spot is negated",
         MarketResult("Sold", MarketData(t0, 4, 300)) + MarketResult("Up", MarketData(t1, 9, 1)),
         edmtSpot,
         true,
         {"05 00:00=-4"}},
        {"sold reserve is not",
         MarketResult("Sold", MarketData(t0, 4, 300)) + MarketResult("Up", MarketData(t1, 9, 1)),
         edmtManual,
         true,
         {"05 00:00=4"}},
    };
    for (const Case& k : cases) {
        c.standIn.SetConfig(Answers({{"GetMarketResults", Result(k.Results)}}));
        TTimeValue price, amount;
        c.ws.GetMarketResultSingleDay(At(2024, 3, 5), k.Type, price, amount, "U7", k.Sold, true);
        EXPECT_EQ(Points(amount), k.Amounts) << k.Name;
    }

    // The UTC plan: production above 0 only, consumption all but exact zeros, each list
    // closed 300 s after its last kept point.
    const auto power = [](const QString& T, double Q) {
        return QStringLiteral(
                   "<d:PowerDataUTC><d:QuantityMW>%1</d:QuantityMW><d:TimeUTC>%2</d:TimeUTC></d:PowerDataUTC>")
            .arg(Q)
            .arg(T);
    };
    // Both lists hold an exact zero and a negative point. Consumption drops the zero and keeps
    // -1.5 at 01:00, followed by a 0 at 01:05. Production drops both, since neither 0 nor -2 is
    // above 0. The second, empty series in GetProducerSeries is deliberate as well.
    c.standIn.SetConfig(
        Answers({{"GetProductionPlanUTC", Result("<d:PowerDataConsumption>" + power(t0, 0) + power(t1, -1.5) +
                                                 "</d:PowerDataConsumption><d:PowerDataProduction>" + power(t0, 0) +
                                                 power(t1, -2) + "</d:PowerDataProduction>")},
                 {"GetProductionPlan", QJsonObject{{"nil", true}}},
                 {"GetProducerSeries", Result("<d:ProducerSerieData><d:SerieData>" + power(t0, 5) +
                                              "</d:SerieData></d:ProducerSerieData><d:ProducerSerieData/>")}}));
    TTimeValue prod, cons;
    c.ws.GetEffectPlanUTCSingleDay(At(2024, 3, 5), prod, cons);
    EXPECT_EQ(Points(prod), QStringList()) << "nothing kept, no closing point";
    EXPECT_EQ(Points(cons), QStringList({"05 01:00=-1.5", "05 01:05=0"}));
    TTimeValue lp, lc;
    // The nil answer for the local plan behaves differently from an emptied UTC plan: both series
    // still get a closing 0 at the following midnight, here the 6th at 00:00.
    c.ws.GetEffectPlanLocalSingleDay(At(2024, 3, 5), lp, lc);
    EXPECT_EQ(Points(lp), QStringList({"06 00:00=0"}));
    EXPECT_EQ(Points(lc), QStringList({"06 00:00=0"}));
    TTimeValue heat;
    c.ws.GetHeatPrognosisSingleDay(At(2024, 3, 5), heat);
    // The first series does hold a value of 5, but with two in the answer the client does not pick
    // one, so even a trailing empty series makes the result empty.
    EXPECT_EQ(heat.Count(), 0) << "two series give nothing";

    // Three bids make one with three entries; the end time never travels.
    c.standIn.ClearRecords();
    TEnergiDkBids bids;
    // The bids adjoin: each ends where the next starts. The request carries start times alone, the
    // first being local 00:00 on 5 March, sent as 23:00 UTC the day before.
    for (int h = 0; h < 3; ++h) bids.push_back({At(2024, 3, 5, h), At(2024, 3, 5, h + 1), 1.5 + h, "U7", 200.0 + h});
    c.ws.SendSpotBids(bids);
    const std::vector<QJsonObject> r = c.standIn.Records();
    ASSERT_EQ(r.size(), 1u);
    const QString file = c.standIn.BodyFile(r[0], "spot");
    EXPECT_EQ(XmlLint(file, "count(//*[local-name()='MarketDataBid'])"), "1");
    EXPECT_EQ(XmlLint(file, "count(//*[local-name()='MarketDataBid']/*[local-name()='MarketData']/*)"), "3");
    EXPECT_EQ(
        XmlLint(
            file,
            "string(//*[local-name()='MarketDataBid']/*[local-name()='MarketData']/*[1]/*[local-name()='TimeUTC'])"),
        "2024-03-04T23:00:00.000Z");
    EXPECT_EQ(XmlLint(file, "string(//*[local-name()='MarketDataBid']/*[local-name()='SerieType'])"),
              "NordpoolHourBids");
    EXPECT_EQ(XmlLint(file, "count(//*[local-name()='ExternalId'])"), "0");
    // An empty list of bids is an error for the caller to handle, not a silent request without
    // entries.
    EXPECT_THROW(c.ws.SendSpotBids({}), Exception);
}

struct ProviderFixture {
    SoapStandIn standIn;
    TDataProviderEnergiDkWeb p;
    ProviderFixture()
    {
        p.FData.WSURL = standIn.Url("/pba");
        p.FData.WSUser = User;
        p.FData.WSPass.SetClear(Pass);
    }
    // The unit is named before EnsureProviders runs, because the items it creates take their names
    // from the unit. The data is then read again from the collection, so the result carries the
    // UIDs assigned there. Callers that keep it while adding more units store a copy.
    TEnergiDkTradeUnitData& AddUnit(const QString& Name, bool Consumption)
    {
        TEnergiDkTradeUnitData& d = p.TradedUnits().Add().Data;
        d.Name = Name;
        d.UnitIdStr = Name + "-id";
        d.ConsumptionUnit = Consumption;
        p.EnsureProviders();
        return p.TradedUnits().GetItems(p.TradedUnits().Count() - 1).Data;
    }
};

TEST(EnergiDkProvider, ConstructionDeadlinesAndDeliveries)
{
    TDataProviderEnergiDkWeb p;
    EXPECT_EQ(p.RegulatingDeadlineMinutes(), 57);
    // The deadline is 10:50 on the day passed in, whatever its time of day: a 14:00 argument gives
    // a result that lies before it.
    EXPECT_EQ(p.DayAheadDeadLine(At(2024, 3, 1, 14)), At(2024, 3, 1, 10, 50));
    QStringList names;
    for (int32_t i = 0; i < p.ProviderItems().Count(); ++i) names << p.ProviderItems().GetItems(i).Name();
    // The order matters as well as the names, since the next check takes the heat prognosis by its
    // index 1.
    EXPECT_EQ(names, QStringList({"Spot price prognosis", "Heat prognosis", "Total effect plan production",
                                  "Total effect plan consumption"}));
    EXPECT_EQ(p.FData.HeatPrognosisUID, p.ProviderItems().GetItems(1).UID());
    QString emsg;
    TDayAheadData data;
    EXPECT_FALSE(p.DeliverDayAheadData(1, 0, 1, data, false, false, emsg));
    EXPECT_EQ(emsg, "Delivery of data not implemented yet");
    // Cleared so that the second message is known to come from the second call and not to be left
    // over from the first.
    emsg.clear();
    EXPECT_FALSE(p.DeliverReserveMarketData(1, 0, 1, {}, emsg));
    EXPECT_EQ(emsg, "Delivery of data not implemented yet");
    EXPECT_FALSE(p.SupportsPriceDepHourlyBids(false));

    TEnergiDkTradeUnitData& d = p.TradedUnits().Add().Data;
    d.Name = "HP";
    p.EnsureProviders();
    // EnsureProviders can run any number of times: the second call must keep the unit's UID and
    // add no further item. Four fixed items and one plan make the five. Anything that refers to
    // the plan by UID would otherwise lose it.
    const uint32_t plan = p.TradedUnits().GetItems(0).Data.ProdSchedUID;
    p.EnsureProviders();
    EXPECT_EQ(p.TradedUnits().GetItems(0).Data.ProdSchedUID, plan);
    EXPECT_EQ(p.ProviderItems().Count(), 5);
    EXPECT_EQ(p.ProviderItems().GetItem(plan)->Name(), "Prod. plan HP");

    p.FData.WSPass.SetClear("edk-Secret-3");
    // Writes the provider out and reads it into a second one. The password must not be readable in
    // the bytes, yet come back in full, so the stored form has to be reversible. The position is
    // reset in between because reading starts where writing stopped.
    TMemoryStream out;
    WriteObjectToStream(out, p);
    EXPECT_FALSE(out.Bytes().contains("edk-Secret-3"));
    out.SetPosition(0);
    TDataProviderEnergiDkWeb back;
    ReadObjectFromStream(out, back, false);
    EXPECT_EQ(back.FData.WSPass.Clear(), "edk-Secret-3");
    EXPECT_EQ(back.FData.HeatPrognosisUID, p.FData.HeatPrognosisUID);
}

TEST(EnergiDkProvider, UpdateFillsTheItemsAndAFailingServiceIsTheUpdatesMessage)
{
    ProviderFixture f;
    ASSERT_TRUE(f.standIn.Started());
    SimulatedTimeTestMode = true;
    // At 09:00 the next day's plan is not yet due, which keeps the update to the one day of the
    // period.
    SimulatedNow = At(2024, 3, 5, 9);
    const TEnergiDkTradeUnitData prod = f.AddUnit("CHP", false);
    const TEnergiDkTradeUnitData cons = f.AddUnit("EB", true);
    // The same answer serves both units and holds both kinds, with different quantities. The
    // production unit has to pick the sold 4 and the consumption unit the purchased 6, so a mix-up
    // shows in the values.
    f.standIn.SetConfig(
        Answers({{"GetMarketResults", Result(MarketResult("Sold", MarketData("2024-03-05T01:00:00Z", 4, 300)) +
                                             MarketResult("Purchased", MarketData("2024-03-05T01:00:00Z", 6, 300)))},
                 {"GetSpotPricePrognosisUTC",
                  Result("<d:PowerPricesUTC><d:PowerPriceUTC><d:Price>77</d:Price><d:TimeUTC>"
                         "2024-03-05T01:00:00Z</d:TimeUTC></d:PowerPriceUTC></d:PowerPricesUTC>")}}));
    // Starts with a leftover text, because a successful update must also clear the message.
    QString emsg = "old";
    EXPECT_TRUE(f.p.UpdateProviderData(At(2024, 3, 5), At(2024, 3, 6), emsg));
    EXPECT_EQ(emsg, "");
    EXPECT_EQ(Points(f.p.ProviderItems().GetItem(prod.ProdSchedUID)->TS()), QStringList({"05 01:00=-4"}))
        << "without a project the times stay UTC";
    EXPECT_EQ(Points(f.p.ProviderItems().GetItem(cons.ProdSchedUID)->TS()), QStringList({"05 01:00=-6"}))
        << "a consumption unit's purchased quantity, negated";
    EXPECT_EQ(Points(f.p.ProviderItems().GetItem(f.p.FData.SpotPrognosisUID)->TS()), QStringList({"05 01:00=77"}));

    // A refused login is the update's failure with the service's words; every item keeps what it had.
    std::vector<QStringList> before;
    // A snapshot taken after a successful update, so most of the compared items hold real points;
    // comparing items that were empty would not show a partial overwrite.
    for (int32_t i = 0; i < f.p.ProviderItems().Count(); ++i) before.push_back(Points(f.p.ProviderItems().GetItems(i).TS()));
    f.p.FData.WSPass.SetClear("wrong");
    EXPECT_FALSE(f.p.UpdateProviderData(At(2024, 3, 5), At(2024, 3, 6), emsg));
    EXPECT_TRUE(emsg.contains("verifying security")) << emsg.toStdString();
    for (int32_t i = 0; i < f.p.ProviderItems().Count(); ++i)
        EXPECT_EQ(Points(f.p.ProviderItems().GetItems(i).TS()), before[size_t(i)]) << i;
    const QString url = f.p.FData.WSURL;
    // A local port where nothing is expected to listen, so the connection itself fails instead of
    // the login. The working address is kept and put back for the connection tests below.
    f.p.FData.WSURL = "http://127.0.0.1:9/pba";
    EXPECT_FALSE(f.p.UpdateProviderData(At(2024, 3, 5), At(2024, 3, 6), emsg));
    EXPECT_FALSE(emsg.isEmpty()) << "an unreachable service is a failed update";
    EXPECT_EQ(Points(f.p.ProviderItems().GetItem(f.p.FData.SpotPrognosisUID)->TS()), QStringList({"05 01:00=77"}));
    f.p.FData.WSURL = url;
    // An empty text means success, anything else is the reason for failure. The login comes from
    // the arguments: the stored password is still "wrong" here, and the second call succeeds
    // nevertheless.
    EXPECT_TRUE(f.p.TestWSConnect(f.p.FData.WSURL, User, "wrong").contains("verifying security"));
    EXPECT_EQ(f.p.TestWSConnect(f.p.FData.WSURL, User, Pass), "");
    SimulatedTimeTestMode = false;
}

TEST(EnergiDkProvider, APlanChangeIsNotifiedAboveBothLimits)
{
    TDataProviderItem item;
    item.SetName("Prod. plan CHP");
    TTimeValue old;
    // The old plan's last point has the same value as its first. It is there to mark where the old
    // plan ends, at 18:00, beyond which there is nothing to compare with.
    old.InsertTimeValue(At(2024, 3, 5), 2);
    old.InsertTimeValue(At(2024, 3, 5, 18), 2);
    const TDateTime now = At(2024, 3, 5, 9, 30);
    item.TS().InsertTimeValue(At(2024, 3, 5), 2.05);
    EXPECT_FALSE(TDataProviderEnergiDkWeb::PlanChanges(item, old, 0, now)) << "0.05 is not above 0.1";
    item.TS().Clear();
    // Points at 0, 5, 10, 15 and 20 o'clock, each 1 above the old plan, which exceeds both the
    // fixed 0.1 and the given 0.5. With now at 09:30 the earlier points are replaced by one change
    // at now, and 20:00 lies after the old plan's end.
    for (int h = 0; h <= 20; h += 5) item.TS().InsertTimeValue(At(2024, 3, 5, h), 3);
    const auto note = TDataProviderEnergiDkWeb::PlanChanges(item, old, 0.5, now);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->Changes.size(), 3) << "now, 10:00, 15:00 and not past 18:00: "
                                       << note->Changes.join("|").toStdString();
    EXPECT_FALSE(TDataProviderEnergiDkWeb::PlanChanges(item, old, 1.5, now)) << "the threshold holds too";
    // With no old plan there is nothing that changed, so a first delivery of a plan does not raise
    // a notification.
    EXPECT_FALSE(TDataProviderEnergiDkWeb::PlanChanges(item, TTimeValue(), 0, now));
}

TEST(EnergiDkProvider, ReadBacksClearTheUnitsDays)
{
    ProviderFixture f;
    const TEnergiDkTradeUnitData u = f.AddUnit("CHP", false);
    TEnergiDkTradeUnitData& other = f.p.TradedUnits().Add().Data;
    other.Name = "Other";
    // Looking up a UID for the reserve market must compare it with the regulating UIDs. With this
    // collision, a lookup that also looked at primary UIDs could find the wrong unit.
    other.PrimaryUID = u.RegUID;  // a primary UID equal to the first unit's regulating one
    TDayAheadData data;
    // Points lie at odd hours inside the period and one lies after it. The read-back removes those
    // inside, puts a 0 at each midnight of the 5th and 6th, and leaves the 8th alone. The end is
    // exclusive: the 7th gets no zero.
    data.HourlyBids().Amount().InsertTimeValue(At(2024, 3, 5, 3), 5);
    data.HourlyBids().Price().InsertTimeValue(At(2024, 3, 6, 7), 50);
    data.HourlyBids().Amount().InsertTimeValue(At(2024, 3, 8), 9);
    data.BlockBids().Add(1, 1, At(2024, 3, 5, 8), At(2024, 3, 5, 12), 0, false);
    QString emsg;
    EXPECT_TRUE(f.p.UpdateDayAheadData(u.DayAheadUID, At(2024, 3, 5), At(2024, 3, 7), data, false, emsg));
    EXPECT_EQ(Points(data.HourlyBids().Amount()), QStringList({"05 00:00=0", "06 00:00=0", "08 00:00=9"}));
    EXPECT_EQ(Points(data.HourlyBids().Price()), QStringList({"05 00:00=0", "06 00:00=0"}));
    EXPECT_EQ(data.BlockBids().Count(), 0);
    // A UID that belongs to no unit is reported by the return value and the message, without an
    // exception.
    EXPECT_FALSE(f.p.UpdateDayAheadData(4242, At(2024, 3, 5), At(2024, 3, 7), data, false, emsg));
    EXPECT_EQ(emsg, "Unknown unit");
    TPriceAmountData up, down;
    up.Amount().InsertTimeValue(At(2024, 3, 5, 3), 5);
    // Both series of the pair are reset, including the one that was empty before: down had no
    // points and still gets its zero at the start of the day.
    EXPECT_TRUE(f.p.UpdateReserveMarketData(u.RegUID, At(2024, 3, 5), At(2024, 3, 6), {&up, &down}, emsg));
    EXPECT_EQ(Points(up.Amount()), QStringList({"05 00:00=0"}));
    EXPECT_EQ(Points(down.Price()), QStringList({"05 00:00=0"}));
}

TEST(EnergiDkWs, TheServicesUtcHoursOfBothDanishChangeDaysLandOnceEach)
{
    // 23 UTC hours make the spring day, 25 the autumn day; the two hours of the repeated
    // autumn hour both show 02:00, and no hour is lost or moved.
    const TEnergiDkWs ws(QStringLiteral("http://127.0.0.1:1/pba"),
                         TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2024));
    // FirstUtc is local midnight of the change day: 23:00 UTC in March, still standard time, and
    // 22:00 UTC in October, still summer time. Local lists the first hours up to just past the
    // change, enough to see 02 missing in spring and doubled in autumn.
    const struct {
        QString FirstUtc;
        int Hours;
        QStringList Local;
    } days[] = {{"2024-03-30T23:00:00Z", 23, {"00", "01", "03", "04"}},
                {"2024-10-26T22:00:00Z", 25, {"00", "01", "02", "02", "03"}}};
    for (const auto& d : days) {
        const QDateTime first = QDateTime::fromString(d.FirstUtc, Qt::ISODate);
        QStringList shown;
        for (int i = 0; i < d.Hours; ++i) {
            const QDateTime utc = first.addSecs(3600 * i);
            const TDateTime local = ws.ServiceToLocal(utc);
            if (i < d.Local.size()) shown << FormatDateTime("hh", local);
            // If an hour were dropped or counted twice along the way, the last one would not end
            // on 23.
            if (i == d.Hours - 1) {
                EXPECT_EQ(FormatDateTime("hh", local), "23") << d.FirstUtc.toStdString();
            }
            // Back to the service: the first pass of a repeated hour, every other hour itself.
            const QDateTime back = ws.LocalToService(local);
            // On the autumn day index 2 is 00:00 UTC and index 3 is 01:00 UTC, and both read 02:00
            // locally. The local value alone cannot tell them apart, so index 3 converts back to
            // index 2 and is left out of this check.
            if (!(d.Hours == 25 && i == 3)) {
                EXPECT_EQ(back.toSecsSinceEpoch(), utc.toSecsSinceEpoch()) << i;
            }
        }
        EXPECT_EQ(shown, d.Local) << d.FirstUtc.toStdString();
    }
}


// The zone has to be held by the project because the provider takes it from there, unlike the
// tests of TEnergiDkWs, which pass one to the constructor.
class EnergiDkZones : public TradingFixture {
protected:
    // The project's zone as its external conditions hold it.
    void SetProjectZone(const QTimeZone& Zone) { AddAlternativeInZone(Zone, 2025); }
};

// Every UTC hour is traced by its count from the start of 2025 (UTC).
qint64 HourCode(const QDateTime& Utc)
{
    // Used as price and quantity, the count makes each value say which hour it belongs to:
    // 2025-01-01 05:00 UTC is 5. Hours before the start of the year count negative, which happens
    // for days next to 1 January.
    return QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).secsTo(Utc) / 3600;
}

// The service's hours of a local day: the UTC hours that start in it (23 on the spring day,
// 25 on the autumn one), as spot prices or as a unit's sold spot quantities.
QString DayHours(const QDate& Day, const QTimeZone& Zone, bool Market)
{
    QString xml;
    // The end is the next local midnight turned into UTC, not 24 hours after the start. That is
    // what gives the loop its 23 or 25 rounds on the change days.
    const QDateTime end = QDateTime(Day.addDays(1), QTime(0, 0), Zone).toUTC();
    for (QDateTime u = QDateTime(Day, QTime(0, 0), Zone).toUTC(); u < end; u = u.addSecs(3600)) {
        const QString t = u.toString(Qt::ISODateWithMs);
        xml += Market ? MarketData(t, double(HourCode(u)), 0)
                      : QStringLiteral("<d:PowerPriceUTC><d:Price>%1</d:Price><d:TimeUTC>%2</d:TimeUTC></d:PowerPriceUTC>")
                            .arg(HourCode(u))
                            .arg(t);
    }
    return Market ? MarketResult("Sold", xml) : "<d:PowerPricesUTC>" + xml + "</d:PowerPricesUTC>";
}

// The prices and a unit's plan land on the grid (the zone's standard time; Qt's zone database
// the oracle): the period's 24 grid hours each hold the UTC hour they stand for, the first and
// the last, both passes of the autumn's repeated hour and the hours around the spring gap;
// nothing lies outside the period, and the days asked for are the local days of its instants,
// written as the service wants them (local midnight with "Z").
TEST_F(EnergiDkZones, PricesAndPlansLandOnTheGridHourByHour)
{
    SimulatedTimeTestMode = true;
    SimulatedNow = At(2026, 6, 1, 12);  // every day of 2025 is planned
    for (const TProjectZone& z : ProjectZones) {
        // Empties the main list so that the zone of the previous round does not stay in force
        // beside the new one.
        KVMainList().Clear();
        const QTimeZone qz(z.Zone);
        SetProjectZone(qz);
        // The grid runs on the zone's standard time all year, so the offset without any summer
        // time is needed, in seconds. It is taken once per zone and used for all three days.
        const int standard = qz.standardTimeOffset(QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()));
        for (const QDate& day : {QDate(2025, 1, 1), z.Spring, z.Autumn}) {
            SCOPED_TRACE(std::string(z.Zone) + " " + day.toString(Qt::ISODate).toStdString());
            ProviderFixture f;
            ASSERT_TRUE(f.standIn.Started());
            const TEnergiDkTradeUnitData unit = f.AddUnit("CHP", false);
            QJsonObject spot, market;
            // The neighbouring days are configured too, because a grid day need not match one
            // local day. In a zone with summer time, the grid's last hour on the spring day
            // already falls on the next local day.
            for (int k = -1; k <= 1; ++k) {
                const QDate d = day.addDays(k);
                spot[d.toString(Qt::ISODate)] = Result(DayHours(d, qz, false));
                market[d.toString(Qt::ISODate)] = Result(DayHours(d, qz, true));
            }
            f.standIn.SetConfig(Answers({{"GetSpotPricePrognosisUTC", QJsonObject{{"days", spot}}},
                                         {"GetMarketResults", QJsonObject{{"days", market}}}}));
            const TDateTime start = EncodeDate(day.year(), day.month(), day.day()), end = start + 1;
            QString emsg;
            ASSERT_TRUE(f.p.UpdateProviderData(start, end, emsg)) << emsg.toStdString();
            // The instant at which the grid day begins: midnight read as UTC, less the standard
            // offset. For UTC+1 that is 23:00 UTC the evening before.
            const QDateTime startUtc = QDateTime(day, QTime(0, 0), QTimeZone::utc()).addSecs(-standard);
            const TTimeValue& prices = f.p.ProviderItems().GetItem(f.p.FData.SpotPrognosisUID)->TS();
            const TTimeValue& plan = f.p.ProviderItems().GetItem(unit.ProdSchedUID)->TS();
            // These are ASSERTs because the loop below indexes 24 entries without checking the
            // size.
            ASSERT_EQ(prices.Count(), 24) << Points(prices).join(' ').toStdString();
            ASSERT_EQ(plan.Count(), 24) << Points(plan).join(' ').toStdString();
            for (int g = 0; g < 24; ++g) {
                const qint64 code = HourCode(startUtc.addSecs(3600 * g));
                // Times are compared as whole milliseconds, since TDateTime is a floating-point
                // count of days and adding hours can leave rounding differences.
                EXPECT_EQ(DateTimeToMilliseconds(prices.Times()[size_t(g)]), DateTimeToMilliseconds(IncHour(start, g))) << g;
                EXPECT_EQ(prices.ValuesArray()[size_t(g)], double(code)) << g;
                EXPECT_EQ(DateTimeToMilliseconds(plan.Times()[size_t(g)]), DateTimeToMilliseconds(IncHour(start, g))) << g;
                // The unit is a production unit and the answers are sold spot quantities, which
                // are stored negated; the prices above keep their sign.
                EXPECT_EQ(plan.ValuesArray()[size_t(g)], -double(code)) << g;
            }
            // The days asked for: those the period's instants fall in on the wall clock.
            QStringList asked, wanted;
            for (const QJsonObject& r : f.standIn.Records())
                if (r["operation"] == "GetSpotPricePrognosisUTC") asked << r["day"].toString();
            const QDateTime localEnd = startUtc.addSecs(86400).toTimeZone(qz);
            // Walks the local days whose midnight lies before the period's end. For Copenhagen on
            // 2025-03-30 the period ends at 01:00 summer time on the 31st, so two days are wanted;
            // on 2025-10-26 it ends exactly at local midnight, and one is enough.
            for (QDate d = startUtc.toTimeZone(qz).date(); QDateTime(d, QTime(0, 0), qz) < localEnd; d = d.addDays(1))
                wanted << d.toString(Qt::ISODate) + "T00:00:00.000Z";
            EXPECT_EQ(asked, wanted);
            // The market day goes as its local midnight with the project zone's offset then.
            QStringList marketDays, wantedMarket;
            for (const QJsonObject& r : f.standIn.Records())
                if (r["operation"] == "GetMarketResults") marketDays << r["day"].toString();
            for (const QString& d : wanted) {
                // The offset is the one in force at that local midnight, so on the autumn day it
                // is still summer time's, "+02:00" in Copenhagen. The sign is written separately
                // from the absolute hours and minutes, so -210 minutes reads "-03:30". left(23)
                // keeps the date and time up to the milliseconds and drops the "Z".
                const int minutes = QDateTime(QDate::fromString(d.left(10), Qt::ISODate), QTime(0, 0), qz).offsetFromUtc() / 60;
                wantedMarket << d.left(23) + QString::asprintf("%c%02d:%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60,
                                                               std::abs(minutes) % 60);
            }
            EXPECT_EQ(marketDays, wantedMarket);
        }
    }
}

// A time the service gives twice (without an offset: UTC, which never repeats) is refused with
// its entry, and every item keeps what it had; an entry without a time leaves no placeholder.
TEST_F(EnergiDkZones, ATimeGivenTwiceIsRefusedAndAnEntryWithoutATimeIsLeftOut)
{
    SetProjectZone(QTimeZone("Europe/Copenhagen"));
    ProviderFixture f;
    ASSERT_TRUE(f.standIn.Started());
    // An empty Time leaves out the whole TimeUTC element, which is different from sending an empty
    // one.
    const auto price = [](const QString& Time, int Value) {
        return QStringLiteral("<d:PowerPriceUTC><d:Price>%1</d:Price>%2</d:PowerPriceUTC>")
            .arg(Value)
            .arg(Time.isEmpty() ? QString() : "<d:TimeUTC>" + Time + "</d:TimeUTC>");
    };
    // The period starts at 23:00 UTC on the 25th. The price of 22:00 UTC therefore lies an hour
    // before it and is moved to its start as 4, while 00:00 and 01:00 UTC become 01:00 and 02:00
    // on the grid. The 5 without a time must appear nowhere.
    f.standIn.SetConfig(Answers({{"GetSpotPricePrognosisUTC",
                                  Result("<d:PowerPricesUTC>" + price("", 5) + price("2025-10-25T22:00:00", 4) +
                                         price("2025-10-26T00:00:00", 7) +
                                         price("2025-10-26T01:00:00", 8) + "</d:PowerPricesUTC>")}}));
    QString emsg;
    ASSERT_TRUE(f.p.UpdateProviderData(At(2025, 10, 26), At(2025, 10, 27), emsg)) << emsg.toStdString();
    EXPECT_EQ(Points(f.p.ProviderItems().GetItem(f.p.FData.SpotPrognosisUID)->TS()),
              QStringList({"26 00:00=4", "26 01:00=7", "26 02:00=8"}))
        << "UTC 00:00 (02:00 summer time) is grid 01:00; the price before the period holds from its start";
    // The third entry has the time of the second but another value. Entries are counted from 1 in
    // the message. The whole answer is refused, including its valid first entry, so the values 4,
    // 7 and 8 of the earlier update must still be there.
    f.standIn.SetConfig(Answers({{"GetSpotPricePrognosisUTC",
                                  Result("<d:PowerPricesUTC>" + price("2025-10-26T00:00:00", 1) +
                                         price("2025-10-26T01:00:00", 2) + price("2025-10-26T01:00:00", 3) +
                                         "</d:PowerPricesUTC>")}}));
    EXPECT_FALSE(f.p.UpdateProviderData(At(2025, 10, 26), At(2025, 10, 27), emsg));
    EXPECT_TRUE(emsg.contains("PowerPricesUTC: entry 3 repeats the time 2025-10-26T01:00:00.000Z")) << emsg.toStdString();
    EXPECT_EQ(Points(f.p.ProviderItems().GetItem(f.p.FData.SpotPrognosisUID)->TS()),
              QStringList({"26 00:00=4", "26 01:00=7", "26 02:00=8"}));
}

}  // namespace
}  // namespace kx::test::energidk

