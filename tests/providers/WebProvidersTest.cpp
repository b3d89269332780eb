// The maker's price and plant-data services against the web API's stand-in on 127.0.0.1
// (tests/data/web_api_server.py): the addresses asked for, the token only on the API's own
// host, and the answers read into the provider items, with the services' edge cases.
#include "providers/web/DataProviderQelDkPrices.h"
#include "providers/web/DataProviderQelPlantData.h"
#include "providers/files/DataProviderDMIFile.h"
#include "providers/files/DataProviderEnforFile.h"
#include "providers/files/DataProviderTermisFile.h"

#include "document/ObjectStreaming.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/stream/Streams.h"
#include "foundation/QELTimeZoneRules.h"
#include "tests/online_ui/WebApiStandIn.h"
#include "tests/providers/FtpServer.h"
#include "tests/trading/TradingFixture.h"
#include "timeseries/ExtCondData.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimeZone>

#include <functional>

namespace kx::test {
namespace {

TDateTime At(int y, int m, int d, int h = 0, int n = 0)
{
    return EncodeDateTime(y, m, d, h, n, 0, 0);
}

// The points of a series as "yyyy-mm-dd hh:nn=value" texts.
QStringList Points(const TDataProviderItem* Item)
{
    QStringList out;
    if (!Item) return {QStringLiteral("<no item>")};
    for (int32_t i = 0; i < Item->TS().Count(); ++i)
        out << QStringLiteral("%1=%2")
                   .arg(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), Item->TS().At(i).Time))
                   .arg(Item->TS().At(i).Value);
    return out;
}

QStringList Names(const TDataProviderItems& Items)
{
    QStringList out;
    for (int32_t i = 0; i < Items.Count(); ++i) out << Items.GetItems(i).Name();
    return out;
}

class WebProviders : public WebApiFixture {
protected:
    // The one request the stand-in saw: its path and query, and its "X-Auth".
    std::pair<QString, QString> OnlyCall() const
    {
        const QJsonArray calls = Server->Calls();
        if (calls.size() != 1) return {QStringLiteral("%1 calls").arg(calls.size()), QString()};
        return {calls[0].toObject()["path"].toString(), calls[0].toObject()["auth"].toString()};
    }
};

TEST_F(WebProviders, PricesAskTheirKindsAddressForThePeriodWithTheToken)
{
    const QString table = QStringLiteral("Time;Spot\n2024-03-01-10.00;50\n");
    struct Case {
        TQelOnlineDataType Kind;
        bool Dk2;
        TDateTime Start, End;
        const char* Asked;
    };
    const Case cases[] = {
        {eodElPrices, false, 0, 0, "/prices/v1/electricity/DK1/?kmarkt=1"},
        {eodElPrices, true, At(2024, 3, 1, 10), At(2024, 3, 3),
         "/prices/v1/electricity/DK2/?kmarkt=1&start=2024-03-01&end=2024-03-03"},
        {eodEexGas, false, At(2024, 3, 1, 10), At(2024, 3, 3), "/prices/v1/gas/DK_EEX/?kmarkt=1&start=2024-03-01&end=2024-03-03"},
        {eodEexGas, true, 0, 0, "/prices/v1/gas/DK_EEX/?kmarkt=1"},
        // Taxes never take a period.
        {eodQelTax, false, At(2024, 3, 1), At(2024, 3, 3), "/prices/v1/taxes/DK/?kmarkt=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Asked);
        Server->Configure({{"answers", QJsonObject{{"/prices/v1/electricity/DK1/", table},
                                                   {"/prices/v1/electricity/DK2/", table},
                                                   {"/prices/v1/gas/DK_EEX/", table},
                                                   {"/prices/v1/taxes/DK/", "Date;Tax\n2024-01-01;1"}}}});
        TDataProviderQelDkPrices p;
        p.SetDataType(c.Kind);
        p.SetDk2Prices(c.Dk2);
        QString emsg = QStringLiteral("kept");
        EXPECT_TRUE(p.UpdateProviderData(c.Start, c.End, emsg));
        EXPECT_EQ(emsg, "kept");  // success leaves the caller's message
        EXPECT_EQ(OnlyCall(), std::make_pair(QString::fromLatin1(c.Asked), WebApiToken));
        EXPECT_EQ(p.ProviderItems().Count(), 1);
    }
    // The addresses are settings, written with their default on the API's host.
    EXPECT_EQ(Reg->AXReadString("kMarkt", "QELPricesDK2BaseUrl", "", false),
              Server->Url("/prices/v1/electricity/DK2/"));
    EXPECT_EQ(Reg->AXReadString("kmarkt", "QELTaxBaseUrl", "", false), Server->Url("/prices/v1/taxes/DK/"));
}

TEST_F(WebProviders, TheTokenGoesOnlyToTheApisOwnHostAndFailuresSayWhy)
{
    Server->Configure({{"answers", QJsonObject{{"/prices/v1/taxes/DK/", "Date;Tax\n2024-01-01;7.5"}}}});
    // The same service on another host (localhost is not the API's 127.0.0.1).
    Reg->AXWriteString("kmarkt", "QELTaxBaseUrl",
                       QStringLiteral("http://localhost:%1/other/prices/v1/taxes/DK/").arg(Server->Port()));
    TDataProviderQelDkPrices p;
    p.SetDataType(eodQelTax);
    QString emsg;
    ASSERT_TRUE(p.UpdateProviderData(0, 0, emsg)) << emsg.toStdString();
    EXPECT_EQ(OnlyCall(), std::make_pair(QStringLiteral("/other/prices/v1/taxes/DK/?kmarkt=1"), QString()));
    EXPECT_EQ(Points(p.ProviderItems().GetItemFromName("Tax")), QStringList{"2024-01-01 00:00=7.5"});

    // Without the token the service refuses; the message says so and nothing is read.
    Reg->AXWriteString("OnlineData", "OnlineDataAuthToken", "");
    TDataProviderQelDkPrices el;
    EXPECT_FALSE(el.UpdateProviderData(0, 0, emsg));
    EXPECT_TRUE(emsg.contains("401")) << emsg.toStdString();
    EXPECT_EQ(el.ProviderItems().Count(), 0);

    TDataProviderQelPlantData plant;
    plant.SetBaseURL(Server->Url("/plantdata/nowhere"));
    emsg.clear();
    EXPECT_FALSE(plant.UpdateProviderData(At(2024, 3, 1), At(2024, 3, 2), emsg));
    EXPECT_FALSE(emsg.isEmpty());
    plant.SetBaseURL("");
    emsg.clear();
    EXPECT_FALSE(plant.UpdateProviderData(At(2024, 3, 1), At(2024, 3, 2), emsg));
    EXPECT_EQ(emsg, "The plant-data service has no address");
}

TEST(QelDkPricesAnswer, ZerosSkippedClosingZerosNewItemsAndLocaleFreeNumbers)
{
    struct Case {
        const char* Name;
        bool IncludeZero, DatesOnly;
        const char* Body;
        QStringList A, B, Old;
    };
    const Case cases[] = {
        {"a run of zeros in column 1 keeps its first; other columns keep all", false, false,
         "Time;A;B\n2024-03-01-00.00;0;1\n2024-03-01-01.00;0;2\n2024-03-01-02.00;0;3\n"
         "2024-03-01-03.00;5;4\n2024-03-01-04.00;0;5\n2024-03-01-05.00;0;6\n",
         {"2024-03-01 00:00=0", "2024-03-01 03:00=5", "2024-03-01 04:00=0"},
         {"2024-03-01 00:00=1", "2024-03-01 01:00=2", "2024-03-01 02:00=3", "2024-03-01 03:00=4",
          "2024-03-01 04:00=5", "2024-03-01 05:00=6"},
         {}},
        {"electricity ending at 23:00 gets zeros at the next midnight in every item", true, false,
         "Time;A;B\r\n2024-03-01-22.00;40;41\r\n2024-03-01 23.00;12.5;13\r\n",
         {"2024-03-01 22:00=40", "2024-03-01 23:00=12.5", "2024-03-02 00:00=0"},
         {"2024-03-01 22:00=41", "2024-03-01 23:00=13", "2024-03-02 00:00=0"},
         {"2024-03-02 00:00=0"}},
        {"electricity ending at 00:00 has its last values replaced by 0", true, false,
         "Time;A;B\n2024-03-01-23.00;40;41\n2024-03-02-00.00;42;43",
         {"2024-03-01 23:00=40", "2024-03-02 00:00=0"},
         {"2024-03-01 23:00=41", "2024-03-02 00:00=0"},
         {"2024-03-02 00:00=0"}},
        {"taxes are dates at 00:00, their time ignored; quoted names", false, true,
         "\"Date\";\"A\";\"B\"\n2024-01-01-13.00;1.25;2\n2024-01-02;3;4\n",
         {"2024-01-01 00:00=1.25", "2024-01-02 00:00=3"},
         {"2024-01-01 00:00=2", "2024-01-02 00:00=4"},
         {}},
    };
    // The service writes "." whatever the computer's decimal mark is.
    const TFormatSettings saved = FormatSettings();
    TFormatSettings comma = saved;
    comma.DecimalSeparator = QLatin1Char(',');
    comma.ThousandSeparator = QLatin1Char('.');
    SetFormatSettings(comma);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDataProviderQelDkPrices p;
        p.ProviderItems().Add("Old", 0);
        TDataProviderItem& a = p.ProviderItems().Add("A", 0);
        const uint32_t uidA = a.UID();
        a.TS().InsertTimeValue(At(2020, 1, 1), 9);
        // A named item starts afresh, an item not named keeps its (cleared) series, and
        // the header makes the items it names.
        ASSERT_NO_THROW(p.ParseAnswer(QString::fromUtf8(c.Body), c.IncludeZero, c.DatesOnly));
        EXPECT_EQ(Names(p.ProviderItems()), QStringList({"Old", "A", "B"}));
        EXPECT_EQ(p.ProviderItems().GetItemFromName("A")->UID(), uidA);
        EXPECT_EQ(Points(p.ProviderItems().GetItemFromName("A")), c.A);
        EXPECT_EQ(Points(p.ProviderItems().GetItemFromName("B")), c.B);
        EXPECT_EQ(Points(p.ProviderItems().GetItemFromName("Old")), c.Old);
    }
    SetFormatSettings(saved);
}

TEST(QelDkPricesAnswer, WhatDoesNotReadEndsTheReadAndKeepsWhatWasRead)
{
    const char* const bad[] = {
        "2024-03-01-01.00;x",             // no number
        "2024-03-01-01.00;",              // an empty field is no number either
        "2024-03;1",                      // a date part missing
        "2024-03-01;1",                   // the hour missing for prices
        "2024-03-01-70000.00;1",          // a part beyond 65535
        "2024-13-01-01.00;1",             // no such date
    };
    for (const char* line : bad) {
        SCOPED_TRACE(line);
        TDataProviderQelDkPrices p;
        const QString body = QStringLiteral("Time;A\n2024-03-01-00.00;4\n") + QString::fromLatin1(line) +
                             QStringLiteral("\n2024-03-01-02.00;6\n");
        try {
            p.ParseAnswer(body, false, false);
            ADD_FAILURE() << "read";
        } catch (const Exception& e) {
            // A time that does not read is named with its line.
            if (!QString::fromLatin1(line).startsWith("2024-03-01-01.00;")) {
                EXPECT_TRUE(e.Message().startsWith("Line 3: ")) << e.Message().toStdString();
            }
        }
        EXPECT_EQ(Points(p.ProviderItems().GetItemFromName("A")), QStringList{"2024-03-01 00:00=4"});
    }
    // An answer that is no whole table changes no item at all.
    const char* const noTable[] = {
        "Time;A\n2024-03-01-00.00;4\n\n2024-03-01-02.00;6\n",    // an empty line after the header
        "Time;A\n2024-03-01-00.00;4\n2024-03-01-01.00;1;2\n",     // more fields than the header
        "Time;A\n2024-03-01-00.00;4\n2024-03-01-01.00\n",         // a line cut short
        "<h1>Scheduled maintenance</h1>\n",                       // a header naming no series
        "",                                                        // nothing
    };
    for (const char* body : noTable) {
        SCOPED_TRACE(body);
        TDataProviderQelDkPrices p;
        p.ProviderItems().Add("A", 0).TS().InsertTimeValue(At(2024, 1, 1), 1);
        EXPECT_THROW(p.ParseAnswer(QString::fromLatin1(body), true, false), EServiceAnswer);
        EXPECT_EQ(Names(p.ProviderItems()), QStringList{"A"});
        EXPECT_EQ(Points(p.ProviderItems().GetItemFromName("A")), QStringList{"2024-01-01 00:00=1"});
    }
}

TEST_F(WebProviders, PlantDataAsksItsAddressForThePeriodAndReadsBothTableForms)
{
    struct Case {
        const char* Name;
        QString BaseUrl;
        const char* Asked;
        const char* Answer;
    };
    const Case cases[] = {
        {"JSON, no query of its own", Server->Url("/plantdata/site7"),
         "/plantdata/site7?kmarkt=1&start=2024-03-01&end=2024-03-03",
         R"([["Time","A","B"],["01-03-2024 10:00:00",1.5,"2"],["01-03-2024 11:00:00","2.5",3]])"},
        {"CSV, a query of its own", Server->Url("/plantdata/site7?plant=7"),
         "/plantdata/site7?plant=7&kmarkt=1&start=2024-03-01&end=2024-03-03",
         "Time,A,B\n2024-03-01 10:00:00,1.5,2\n2024-03-01 11:00:00,2.5,3\n"},
        {"a blank in the address is percent-encoded", Server->Url("/plantdata/site 7"),
         "/plantdata/site%207?kmarkt=1&start=2024-03-01&end=2024-03-03",
         "Time,A,B\r\n2024-03-01 10:00:00,1.5,2\r\n2024-03-01 11:00:00,2.5,3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Server->Configure({{"answers", QJsonObject{{"/plantdata/site7", c.Answer}, {"/plantdata/site 7", c.Answer}}}});
        TDataProviderQelPlantData p;
        p.SetBaseURL(c.BaseUrl);
        TDataProviderItem& a = p.ProviderItems().Add("A", 0);
        const uint32_t uidA = a.UID();
        a.TS().InsertTimeValue(At(2020, 1, 1), 9);
        p.ProviderItems().Add("C", 0);
        QString emsg = "kept";
        ASSERT_TRUE(p.UpdateProviderData(At(2024, 3, 1, 10), At(2024, 3, 3), emsg)) << emsg.toStdString();
        EXPECT_EQ(emsg, "kept");
        EXPECT_EQ(OnlyCall(), std::make_pair(QString::fromLatin1(c.Asked), WebApiToken));
        // Exactly the header's series, the kept one first, C gone.
        EXPECT_EQ(Names(p.ProviderItems()), QStringList({"A", "B"}));
        EXPECT_EQ(p.ProviderItems().GetItems(0).UID(), uidA);
        EXPECT_EQ(Points(p.ProviderItems().GetItemFromName("A")),
                  QStringList({"2024-03-01 10:00=1.5", "2024-03-01 11:00=2.5"}));
        EXPECT_EQ(Points(p.ProviderItems().GetItemFromName("B")), QStringList({"2024-03-01 10:00=2", "2024-03-01 11:00=3"}));
    }
}

TEST(QelPlantDataAnswer, NullChangesNothingAndBadTablesEndTheRead)
{
    TDataProviderQelPlantData p;
    p.ProviderItems().Add("A", 0).TS().InsertTimeValue(At(2024, 1, 1), 1);
    p.ParseAnswer("null");
    EXPECT_EQ(Points(p.ProviderItems().GetItemFromName("A")), QStringList{"2024-01-01 00:00=1"});

    struct Case {
        const char* Name;
        const char* Body;
        QStringList Kept;  // the items after the failed read
    };
    const Case cases[] = {
        {"malformed JSON", R"([["Time","A"],["01-03-2024 00:00:00",1)", {"A"}},
        {"a JSON row longer than its header", R"([["Time","B"],["01-03-2024 00:00:00",1,2]])", {"B"}},
        {"a JSON date in neither of its forms", R"([["Time","B"],["01/03/2024 00:00:00",1]])", {"B"}},
        {"a CSV value that is no number", "Time,B\n2024-03-01 00:00:00,abc\n", {"B"}},
        {"a CSV date written day first", "Time,B\n01-03-2024 00:00:00,1\n", {"B"}},
        // No whole table: nothing changes, not even the items.
        {"a CSV line short of a value (an answer cut short)", "Time,B\n2024-03-01 00:00:00,1\n2024-03-01 01:00:00\n",
         {"A"}},
        {"an empty JSON list (\"null\" is the word for none)", "[]", {"A"}},
        {"a JSON header naming no series", R"([["Time"],["01-03-2024 00:00:00"]])", {"A"}},
        {"a page read as a table names no series", "<h1>Scheduled maintenance</h1>\n", {"A"}},
        {"nothing", "", {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDataProviderQelPlantData q;
        q.ProviderItems().Add("A", 0);
        EXPECT_THROW(q.ParseAnswer(QString::fromUtf8(c.Body)), std::exception);
        EXPECT_EQ(Names(q.ProviderItems()), c.Kept);
    }
}

// A page is no data whatever it holds; the message names the service, its status and
// type, and quotes the start of what came.
TEST(ServiceAnswers, APageOrAnotherFormIsNoDataAndTheMessageQuotesIt)
{
    const TServiceAnswer page{"<html><body><h1>Scheduled maintenance</h1>\nBack at 06:00</body></html>",
                              "text/html; charset=utf-8", "HTTP/1.1 200 OK", "127.0.0.1"};
    TDataProviderQelPlantData plant;
    plant.ProviderItems().Add("A", 0);
    try {
        plant.ParseAnswer(page);
        ADD_FAILURE() << "a page was taken for data";
    } catch (const EServiceAnswer& e) {
        EXPECT_EQ(e.Message(), "127.0.0.1 sent no data: a document of type text/html, not a table (HTTP/1.1 200 OK, "
                               "text/html; charset=utf-8). It began: \"<html><body><h1>Scheduled maintenance</h1> Back "
                               "at 06:00</body></html>\"");
    }
    EXPECT_EQ(Names(plant.ProviderItems()), QStringList{"A"});
    TDataProviderQelDkPrices prices;
    EXPECT_THROW(prices.ParseAnswer(page, true, false), EServiceAnswer);
    EXPECT_EQ(prices.ProviderItems().Count(), 0);

    struct Case {
        const char* Name;
        QByteArray Body;
        const char* Type;
        bool Array;      // what the reader asks for
        bool Taken;
    };
    const Case cases[] = {
        {"a list where a list is read", "[1,2]", "application/json", true, true},
        {"\"[]\": the service's none", "[]", "application/json; charset=utf-8", true, true},
        {"no type named", "[]", "", true, true},
        {"an object where a list is read", R"({"errors":[]})", "application/json", true, false},
        {"a list where an object is read", "[]", "application/json", false, false},
        {"an object where an object is read", R"({"spotBids":[]})", "application/json", false, true},
        {"a list cut short (no length announced)", R"([{"hour":1,"priceAmount":50},{"hour":2,"pri)", "application/json",
         true, false},
        {"nothing", "", "application/json", true, false},
        {"a page", "<h1>Scheduled maintenance</h1>", "text/html", true, false},
        {"JSON sent as a page", "[]", "text/html", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TServiceAnswer a{c.Body, QString::fromLatin1(c.Type), "HTTP/1.1 200 OK", "127.0.0.1"};
        if (c.Taken)
            EXPECT_NO_THROW(c.Array ? (void)AnswerArray(a) : (void)AnswerObject(a));
        else
            EXPECT_THROW(c.Array ? (void)AnswerArray(a) : (void)AnswerObject(a), EServiceAnswer);
    }

    // A SOAP answer: a whole envelope of an XML type.
    const QByteArray envelope = R"(<?xml version="1.0"?><s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/">)"
                                R"(<s:Body><GetSpotPriceUTCResponse/></s:Body></s:Envelope>)";
    struct XmlCase {
        const char* Name;
        QByteArray Body;
        const char* Type;
        bool Taken;
    };
    const XmlCase xmlCases[] = {
        {"an envelope", envelope, "text/xml; charset=utf-8", true},
        {"SOAP 1.2's type", envelope, "application/soap+xml", true},
        {"no type named", envelope, "", true},
        {"an envelope cut short (no length announced)", envelope.left(envelope.size() - 20), "text/xml", false},
        {"a page", "<html><body><h1>Scheduled maintenance</h1></body></html>", "text/html", false},
        {"a page sent as XML", "<html><body/></html>", "text/xml", false},
        {"nothing", "", "text/xml", false},
    };
    for (const XmlCase& c : xmlCases) {
        SCOPED_TRACE(c.Name);
        const TServiceAnswer a{c.Body, QString::fromLatin1(c.Type), "HTTP 200", "127.0.0.1"};
        if (c.Taken)
            EXPECT_NO_THROW(CheckXmlAnswer(a, "Envelope"));
        else
            EXPECT_THROW(CheckXmlAnswer(a, "Envelope"), EServiceAnswer);
    }
}

TEST(QelWebProviders, SettingsStreamAndCopyOnlyTheirOwn)
{
    TDataProviderQelDkPrices p;
    p.SetDataType(eodEexGas);
    p.SetDk2Prices(true);
    p.SetEnabled(false);
    TMemoryStream s;
    WriteObjectToStream(s, p);
    s.SetPosition(0);
    TDataProviderQelDkPrices r;
    ReadObjectFromStream(s, r, true);
    EXPECT_EQ(r.DataType(), eodEexGas);
    EXPECT_TRUE(r.Dk2Prices());
    EXPECT_FALSE(r.Enabled());
    TDataProviderQelDkPrices copy;
    copy.Assign(p);
    EXPECT_EQ(copy.DataType(), eodEexGas);
    EXPECT_TRUE(copy.Enabled());  // the base's settings are not copied

    TDataProviderQelPlantData plant;
    plant.SetBaseURL("https://plants.example/api?site=4");
    TMemoryStream s2;
    WriteObjectToStream(s2, plant);
    s2.SetPosition(0);
    TDataProviderQelPlantData back;
    ReadObjectFromStream(s2, back, true);
    EXPECT_EQ(back.BaseURL(), "https://plants.example/api?site=4");
}

// A project of a zone (its external conditions' record) and the web API's stand-in with the
// settings that lead the two services to it.
class WebProvidersInZones : public TradingFixture {
protected:
    static void SetUpTestSuite() { Service = new WebApiStandIn; }
    static void TearDownTestSuite()
    {
        delete Service;
        Service = nullptr;
    }
    void UseProjectZone(const QTimeZone& Zone)
    {
        KVMainList().Clear();
        AddAlternativeInZone(Zone, 2024);
        Reg->AXWriteString("OnlineData", "WebApiHost", Service->Url());
        Reg->AXWriteString("OnlineData", "OnlineDataAuthToken", WebApiToken);
        Reg->AXWriteString("kmarkt", "QELPricesDK1BaseUrl", Service->Url("/prices/v1/electricity/DK1/"));
    }
    // The service answering Answer; the provider of Kind reads the grid's period from Start to
    // End and gives its item "Spot".
    QString Read(bool Prices, const QString& Answer, TDateTime Start, TDateTime End, TTimeValue& Spot,
                 std::unique_ptr<TDataProviderBaseData>& P)
    {
        Service->Configure({{"answers", QJsonObject{{"/prices/v1/electricity/DK1/", Answer}, {"/plantdata/site7", Answer}}}});
        if (Prices) {
            auto p = std::make_unique<TDataProviderQelDkPrices>();
            p->SetDataType(eodElPrices);
            P = std::move(p);
        } else {
            auto p = std::make_unique<TDataProviderQelPlantData>();
            p->SetBaseURL(Service->Url("/plantdata/site7"));
            P = std::move(p);
        }
        P->ProviderItems().Add("Spot", 0);
        QString emsg;
        if (!P->UpdateProviderData(Start, End, emsg)) return emsg.isEmpty() ? QStringLiteral("failed") : emsg;
        const TDataProviderItem* spot = P->ProviderItems().GetItemFromName("Spot");
        if (!spot) return QStringLiteral("no item Spot");
        Spot = spot->TS();
        return QString();
    }
    static inline WebApiStandIn* Service = nullptr;
};

// The two services' answers, in each of their forms, land on the grid (the zone's standard
// time; Qt's zone database the oracle): the wall clock's hours of the days around the period
// are answered, the period's days on the service's clock are asked for, and the period's
// first grid hour holds the hour the wall clock shows then, its last the one after local
// midnight where summer time puts it there, nothing before or after.
TEST_F(WebProvidersInZones, BothServicesLandOnTheGridWithThePeriodsFirstAndLastHours)
{
    // A line of hour Wall (of the zone) priced Value, in each form.
    struct TForm {
        const char* Name;
        bool Prices;
        const char* Header;
        std::function<QString(const QDateTime& Wall, int Value)> Line;
        bool Json = false;
    };
    const TForm forms[] = {
        {"price service, its own form on the local clock", true, "Time;Spot",
         [](const QDateTime& w, int v) { return w.toString("yyyy-MM-dd-HH.mm") + ";" + QString::number(v); }},
        {"price service, UTC with Z", true, "Time;Spot",
         [](const QDateTime& w, int v) { return w.toUTC().toString("yyyy-MM-ddTHH:mm:ssZ") + ";" + QString::number(v); }},
        {"plant data, comma form on the local clock", false, "Time,Spot",
         [](const QDateTime& w, int v) { return w.toString("yyyy-MM-dd HH:mm:ss") + "," + QString::number(v); }},
        {"plant data, comma form with offsets", false, "Time,Spot",
         [](const QDateTime& w, int v) {
             return w.toOffsetFromUtc(w.offsetFromUtc()).toString(Qt::ISODate) + "," + QString::number(v);
         }},
        {"plant data, JSON on the local clock", false, R"(["Time","Spot"])",
         [](const QDateTime& w, int v) { return "[\"" + w.toString("dd-MM-yyyy HH:mm:ss") + "\"," + QString::number(v) + "]"; },
         true},
    };
    for (const TProjectZone& z : ProjectZones) {
        const char* zoneName = z.Zone;
        const QTimeZone qz(zoneName);
        UseProjectZone(qz);
        const int standard = qz.standardTimeOffset(QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
        for (const TForm& f : forms) {
            SCOPED_TRACE(std::string(zoneName) + ", " + f.Name);
            // Local day 30 June + k, hour h, is priced 100 k + h + 1.
            QStringList lines{QString::fromLatin1(f.Header)};
            for (int k = 0; k < 3; ++k)
                for (int h = 0; h < 24; ++h)
                    lines << f.Line(QDateTime(QDate(2024, 6, 30).addDays(k), QTime(h, 0), qz), 100 * k + h + 1);
            const QString answer = f.Json ? "[" + lines.join(",") + "]" : lines.join("\n") + "\n";
            const TDateTime start = EncodeDate(2024, 7, 1), end = EncodeDate(2024, 7, 2);
            TTimeValue spot;
            std::unique_ptr<TDataProviderBaseData> p;
            ASSERT_EQ(Read(f.Prices, answer, start, end, spot, p), QString());
            const QJsonArray calls = Service->Calls();
            ASSERT_FALSE(calls.isEmpty());
            EXPECT_TRUE(calls.last().toObject()["path"].toString().endsWith("start=2024-07-01&end=2024-07-02"))
                << calls.last().toObject()["path"].toString().toStdString();
            ASSERT_EQ(spot.Count(), 24);
            const QDateTime gridStartUtc = QDateTime(QDate(2024, 7, 1), QTime(0, 0), QTimeZone::utc()).addSecs(-standard);
            for (int g = 0; g < 24; ++g) {
                const QDateTime wall = gridStartUtc.addSecs(3600 * g).toTimeZone(qz);
                EXPECT_EQ(DateTimeToMilliseconds(spot.Times()[size_t(g)]), DateTimeToMilliseconds(IncHour(start, g))) << g;
                EXPECT_EQ(spot.ValuesArray()[size_t(g)],
                          100 * QDate(2024, 6, 30).daysTo(wall.date()) + wall.time().hour() + 1)
                    << g;
            }
        }
    }
}

// The Danish autumn day written on the wall clock (02:00 twice, in order) is its 25 hours; a
// time the clock does not repeat there (02:00 a third time, 01:00 twice in summer) is refused
// with its line.
TEST_F(WebProvidersInZones, TheAutumnHourTwiceIsTwoHoursAndATimeRepeatedElseIsRefusedWithItsLine)
{
    UseProjectZone(QTimeZone("Europe/Copenhagen"));
    const int hours[] = {0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    for (const bool prices : {true, false}) {
        SCOPED_TRACE(prices ? "price service" : "plant data");
        const auto table = [prices](const QDate& Day, const std::vector<int>& Hours) {
            QStringList lines{prices ? "Time;Spot" : "Time,Spot"};
            for (size_t i = 0; i < Hours.size(); ++i)
                lines << QStringLiteral("%1 %2%3%4")
                             .arg(Day.toString("yyyy-MM-dd"))
                             .arg(Hours[i], 2, 10, QLatin1Char('0'))
                             .arg(prices ? ".00;" : ":00:00,")
                             .arg(i + 1);
            return lines.join("\n") + "\n";
        };
        TTimeValue spot;
        std::unique_ptr<TDataProviderBaseData> p;
        // 27 October 2024: local 00:00 is 26 October 23:00 on the grid, the second 02:00 the
        // grid's 02:00.
        ASSERT_EQ(Read(prices, table(QDate(2024, 10, 27), std::vector<int>(std::begin(hours), std::end(hours))),
                       EncodeDate(2024, 10, 26) + 23 / 24.0, EncodeDate(2024, 10, 28), spot, p),
                  QString());
        ASSERT_EQ(spot.Count(), 25);  // the prices' closing 0 at local midnight is the period's end
        for (int g = 0; g < 25; ++g) {
            EXPECT_EQ(DateTimeToMilliseconds(spot.Times()[size_t(g)]),
                      DateTimeToMilliseconds(IncHour(EncodeDate(2024, 10, 26), 23 + g)))
                << g;
            EXPECT_EQ(spot.ValuesArray()[size_t(g)], g + 1) << g;
        }
        struct TBad {
            QDate Day;
            std::vector<int> Hours;
            const char* Says;
        };
        for (const TBad& b : {TBad{QDate(2024, 10, 27), {0, 1, 2, 2, 2, 3}, "Line 6 repeats the time of line 5"},
                              TBad{QDate(2024, 7, 1), {0, 1, 1, 2}, "Line 4 repeats the time of line 3"}}) {
            const QString emsg = Read(prices, table(b.Day, b.Hours), EncodeDate(2024, 6, 1), EncodeDate(2024, 11, 1), spot, p);
            EXPECT_TRUE(emsg.contains(QLatin1String(b.Says))) << emsg.toStdString();
        }
    }
}

// The file providers on the project's wall clock: the network result file (its own form and
// ISO times with offsets), the forecast vendor's files and the weather file (a start hour and
// hour offsets), each read by the provider's update from a real file (the forecast and
// weather files from an FTP server on 127.0.0.1).
class FileProvidersInZones : public WebProvidersInZones {
protected:
    struct TKind {
        const char* Name;
        // The file of local days 30 June to 2 July 2024 (hour h of day k valued 100 k + h + 1),
        // or, with Autumn, the Danish 27 October written on the wall clock (02:00 twice).
        std::function<QByteArray(const QTimeZone& Zone, const std::vector<int>& Hours)> File;
        const char* Item;
    };
    static std::vector<TKind> Kinds()
    {
        const auto wallLines = [](const QTimeZone& z, const std::vector<int>& hours,
                                  const std::function<QString(const QDateTime&, int)>& line) {
            QStringList out;
            if (hours.empty()) {
                for (int k = 0; k < 3; ++k)
                    for (int h = 0; h < 24; ++h) out << line(QDateTime(QDate(2024, 6, 30).addDays(k), QTime(h, 0), z), 100 * k + h + 1);
            } else {
                for (size_t i = 0; i < hours.size(); ++i)
                    out << line(QDateTime(QDate(2024, 10, 27), QTime(hours[i], 0), QTimeZone::utc()), int(i) + 1);
            }
            return out;
        };
        return {
            {"network result file, its own form",
             [wallLines](const QTimeZone& z, const std::vector<int>& hours) {
                 return ("Time;Step;V\n" + wallLines(z, hours, [](const QDateTime& w, int v) {
                             return w.toString("yyyy-MM-dd HH:mm") + ";1;" + QString::number(v);
                         }).join("\n") + "\n").toUtf8();
             },
             "V"},
            {"network result file, ISO with offsets",
             [wallLines](const QTimeZone& z, const std::vector<int>& hours) {
                 if (!hours.empty()) return QByteArray();  // an offset leaves nothing to tell
                 return ("Time;Step;V\n" + wallLines(z, hours, [](const QDateTime& w, int v) {
                             return w.toOffsetFromUtc(w.offsetFromUtc()).toString(Qt::ISODate) + ";1;" + QString::number(v);
                         }).join("\n") + "\n").toUtf8();
             },
             "V"},
            {"forecast vendor's file",
             [wallLines](const QTimeZone& z, const std::vector<int>& hours) {
                 return ("Timestamp,V\r\n" + wallLines(z, hours, [](const QDateTime& w, int v) {
                             return w.toString("yyyyMMddHHmm") + "," + QString::number(v);
                         }).join("\r\n") + "\r\n").toUtf8();
             },
             "x_V"},
            {"weather file",
             [](const QTimeZone&, const std::vector<int>& hours) {
                 // Hours after the first local midnight: on the autumn day its 25 hours.
                 const int n = hours.empty() ? 72 : int(hours.size());
                 QStringList offsets{"00h"}, values{"V", "c"};
                 for (int i = 0; i < n; ++i) {
                     offsets << QString::number(i);
                     values << QString::number(hours.empty() ? 100 * (i / 24) + i % 24 + 1 : i + 1);
                 }
                 return ("Odense " + QString(hours.empty() ? "20240630" : "20241027") + "\n" + offsets.join(" ") +
                         "\n" + values.join(" ") + "\n")
                     .toUtf8();
             },
             "V"},
        };
    }
    // The provider of kind K reads File for the grid's period.
    QString ReadFile(size_t K, const QByteArray& File, TDateTime Start, TDateTime End, TTimeValue& V)
    {
        std::unique_ptr<TDataProviderBaseData> p;
        const TKind kind = Kinds()[K];
        FtpServer server;
        if (K >= 2) {
            if (!server.Started()) return QStringLiteral("no FTP server");
            server.Put(K == 2 ? "x_pload.csv" : "dmi_odense_2024063000", File);
        }
        if (K < 2) {
            QFile f(Dir.path() + "/result.csv");
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QStringLiteral("no file");
            f.write(File);
            f.close();
            auto t = std::make_unique<TDataProviderTermisFile>();
            t->SetFilename(f.fileName());
            p = std::move(t);
        } else if (K == 2) {
            auto e = std::make_unique<TDataProviderEnforFile>();
            e->SetURL("ftp://" + server.Host() + "/");
            p = std::move(e);
        } else {
            auto d = std::make_unique<TDataProviderDMIFile>();
            d->SetURL(server.Host());
            p = std::move(d);
        }
        if (auto* ftp = dynamic_cast<TDataProviderFtpServerBase*>(p.get())) {
            ftp->SetUserName(FtpServer::User);
            ftp->SetPassword(FtpServer::Pass);
        }
        QString emsg;
        if (!p->UpdateProviderData(Start, End, emsg)) return emsg.isEmpty() ? QStringLiteral("failed") : emsg;
        const TDataProviderItem* item = p->ProviderItems().GetItemFromName(kind.Item);
        if (!item) return QStringLiteral("no item");
        V = item->TS();
        return QString();
    }
    QTemporaryDir Dir;
};

// In Copenhagen, New York and Tokyo projects the period's grid hours (the zone's standard
// time; Qt's zone database the oracle) hold the hour the wall clock shows then; the update's
// period does not cut the file, so its other hours stay beside them.
TEST_F(FileProvidersInZones, TheirWallClockLandsOnTheGridHourByHour)
{
    for (const TProjectZone& z : ProjectZones) {
        const char* zoneName = z.Zone;
        const QTimeZone qz(zoneName);
        UseProjectZone(qz);
        const int standard = qz.standardTimeOffset(QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
        const QDateTime gridStartUtc = QDateTime(QDate(2024, 7, 1), QTime(0, 0), QTimeZone::utc()).addSecs(-standard);
        for (size_t k = 0; k < Kinds().size(); ++k) {
            SCOPED_TRACE(std::string(zoneName) + ", " + Kinds()[k].Name);
            const TDateTime start = At(2024, 7, 1);
            TTimeValue v;
            ASSERT_EQ(ReadFile(k, Kinds()[k].File(qz, {}), start, At(2024, 7, 2), v), QString());
            ASSERT_EQ(v.Count(), 72);  // the file's three local days, none cut
            size_t first = 0;
            while (first < size_t(v.Count()) && DateTimeToMilliseconds(v.Times()[first]) != DateTimeToMilliseconds(start)) ++first;
            ASSERT_LE(first + 24, size_t(v.Count()));
            for (int g = 0; g < 24; ++g) {
                const QDateTime wall = gridStartUtc.addSecs(3600 * g).toTimeZone(qz);
                const size_t i = first + size_t(g);
                EXPECT_EQ(DateTimeToMilliseconds(v.Times()[i]), DateTimeToMilliseconds(IncHour(start, g))) << g;
                EXPECT_EQ(v.ValuesArray()[i], 100 * QDate(2024, 6, 30).daysTo(wall.date()) + wall.time().hour() + 1) << g;
            }
        }
    }
}

// The Danish autumn day on the wall clock (02:00 twice, in order) is its 25 grid hours; a
// time the clock does not repeat there is refused naming its line.
TEST_F(FileProvidersInZones, TheAutumnHourTwiceIsTwoHoursAndATimeRepeatedElseIsRefused)
{
    UseProjectZone(QTimeZone("Europe/Copenhagen"));
    const std::vector<int> autumn{0, 1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    for (size_t k = 0; k < Kinds().size(); ++k) {
        if (Kinds()[k].File(QTimeZone::utc(), autumn).isEmpty()) continue;
        SCOPED_TRACE(Kinds()[k].Name);
        TTimeValue v;
        ASSERT_EQ(ReadFile(k, Kinds()[k].File(QTimeZone::utc(), autumn), At(2024, 10, 26, 23), At(2024, 10, 28), v), QString());
        ASSERT_EQ(v.Count(), 25);
        for (int g = 0; g < 25; ++g) {
            EXPECT_EQ(DateTimeToMilliseconds(v.Times()[size_t(g)]), DateTimeToMilliseconds(IncHour(At(2024, 10, 26, 23), g)))
                << g;
            EXPECT_EQ(v.ValuesArray()[size_t(g)], g + 1) << g;
        }
    }
    const struct {
        size_t Kind;
        const char* Says;
    } refused[] = {{0, "Line 6 repeats the time of line 5 (2024-10-27 02:00), which the clock does not repeat there"},
                   {2, "Line 6 repeats the time of line 5 (2024-10-27 02:00), which the clock does not repeat there, "
                       "in file : "}};
    for (const auto& r : refused) {
        SCOPED_TRACE(Kinds()[r.Kind].Name);
        TTimeValue v;
        const QString emsg = ReadFile(r.Kind, Kinds()[r.Kind].File(QTimeZone::utc(), {0, 1, 2, 2, 2, 3}), At(2024, 10, 1),
                                      At(2024, 11, 1), v);
        EXPECT_TRUE(emsg.startsWith(QLatin1String(r.Says))) << emsg.toStdString();
    }
    // The weather file's offsets are hours after its start: one given twice is refused.
    TDataProviderDMIFile weather;
    QFile f(Dir.path() + "/w.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Odense 20241027\n00h 0 1 1 2\nV c 1 2 3 4\n");
    f.close();
    QString emsg;
    EXPECT_FALSE(weather.ReadWeatherFile(f.fileName(), 0, emsg));
    EXPECT_EQ(emsg, "Line 2 repeats the offset of 1 hours");
}

}  // namespace
}  // namespace kx::test
