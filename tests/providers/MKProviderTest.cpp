// Markedskraft (MK): the planning documents posted to the SOAP stand-in and read back with
// xmllint, the plan and prognosis files over pyftpdlib, and the provider's deliveries as
// the trading module calls them, with the local SQLite store read by the sqlite3 program.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/Streams.h"
#include "providers/web/DataProviderMK.h"
#include "providers/web/MKFtp.h"
#include "providers/web/MKPlannerPort.h"
#include "tests/providers/FtpServer.h"
#include "tests/providers/SoapStandIn.h"
#include "tests/providers/ZoneGuard.h"
#include "tests/trading/TradingFixture.h"
#include "timeseries/ExtCondData.h"
#include "trading/providers/DataProviderCalc.h"

namespace kx::test::mk {
namespace {

// Gives a date-time that carries no zone of its own: each test decides, through ZoneGuard or a
// zone argument, which zone the value is read in. Left-out parts are zero, so a call with three
// numbers is midnight.
TDateTime At(int y, int m, int d, int h = 0, int n = 0, int s = 0)
{
    return EncodeDateTime(y, m, d, h, n, s, 0);
}

// The user and password here have to match those given to Connect or set on the provider, or the
// login is refused. The password holds characters that XML reserves, and Reason is the answer text
// on which the client decides between success and an exception.
QJsonObject MkConfig(const QString& Reason = QStringLiteral("Message fully accepted"))
{
    return QJsonObject{{"mk", QJsonObject{{"user", "planner"}, {"password", "mk-Pa55<&>"}, {"reason", Reason}}}};
}

// Without a zone argument the conversion depends on the computer's zone, so the guard is created
// first and lives to the end of the test.
TEST(MKDocuments, IntervalTextIsUtcToTheMinuteInTheComputersZone)
{
    const ZoneGuard zone("Europe/Copenhagen");
    // Copenhagen is one hour ahead of UTC in winter: midnight on 1 March becomes 23:00Z on 29
    // February 2024, a leap day. The end, 23:59:59, becomes 22:59:59Z, and its seconds are cut off
    // rather than rounded up to 23:00Z.
    EXPECT_EQ(MKIntervalText(At(2024, 3, 1), At(2024, 3, 1, 23, 59, 59)), "2024-02-29T23:00Z/2024-03-01T22:59Z");
    // The clock-change days: 23 and 25 hours; the repeated hour goes as its first pass.
    EXPECT_EQ(MKIntervalText(At(2024, 3, 31), At(2024, 3, 31, 23, 59, 59)), "2024-03-30T23:00Z/2024-03-31T21:59Z");
    // The day starts two hours ahead of UTC and ends one hour ahead, so from 22:00Z to the end of
    // the 22:59 minute there are 25 hours.
    EXPECT_EQ(MKIntervalText(At(2024, 10, 27), At(2024, 10, 27, 23, 59, 59)), "2024-10-26T22:00Z/2024-10-27T22:59Z");
    // 03:00 is the first wall-clock time after the spring gap, one UTC hour after 01:59 has begun
    // its last minute.
    EXPECT_EQ(MKUtcMinuteText(At(2024, 3, 31, 3)), "2024-03-31T01:00Z");
    // 02:30 happens at 00:30Z and again at 01:30Z; a plain local time cannot tell them apart and
    // the earlier one is taken. For that reason 03:00 on the next line is already 02:00Z, two UTC
    // hours after the first 02:00.
    EXPECT_EQ(MKUtcMinuteText(At(2024, 10, 27, 2, 30)), "2024-10-27T00:30Z");
    EXPECT_EQ(MKUtcMinuteText(At(2024, 10, 27, 3)), "2024-10-27T02:00Z");
}

// Both documents are built without sending them, so the entries can be compared directly. The
// series are keyed by wall-clock time while the entries are counted in UTC hours, which is why the
// same 24 points give 23, 24 or 25 entries.
TEST(MKDocuments, TheChangeDaysCarryOneEntryPerUtcHourAndFiveMinuteStep)
{
    const ZoneGuard zone("Europe/Copenhagen");
    // Local hour h plans h + 1 MW at 10 h DKK; five-minute plan steps count up.
    TTimeValue plan, price, steps;
    const struct {
        TDateTime Day;
        int Hours;
        // Only the leading entries are listed. In spring the value 3 is left out because local
        // 02:00 does not occur (1, 2, 4, 5); in autumn it comes twice, once for each pass of that
        // hour (1, 2, 3, 3, 4).
        std::vector<double> Quantities;  // the entries' plans near the change
    } days[] = {{At(2024, 3, 31), 23, {1, 2, 4, 5}}, {At(2024, 10, 27), 25, {1, 2, 3, 3, 4}},
                {At(2024, 3, 1), 24, {1, 2, 3, 4}}};
    for (const auto& d : days) {
        // The series are declared outside the loop, so the points of the previous day have to go
        // before the next day is filled in.
        plan.Clear();
        price.Clear();
        steps.Clear();
        // The series gets 24 points on the change days too. The spring's 02:00 point is stored
        // under a time that does not exist there, and no entry may pick it up.
        for (int h = 0; h < 24; ++h) {
            plan.InsertTimeValue(d.Day + h / 24.0, h + 1);
            price.InsertTimeValue(d.Day + h / 24.0, 10 * h);
        }
        // 288 steps of 300 seconds cover 24 wall-clock hours, and the value is the step's own
        // index, so 287 identifies 23:55.
        for (int i = 0; i < 288; ++i) steps.InsertTimeValue(IncSecond(d.Day, 300 * i), i);
        // The two fixed dates cancel out and leave only 23:59:59 as a fraction of a day, which is
        // added to the day under test.
        const TDateTime end = At(2024, 1, 1, 23, 59, 59) - At(2024, 1, 1) + d.Day;
        const TMKBidDocument bid = TMKWs::ReserveBidDocument(d.Day, end, "U1", "G1", 5, 5, plan, price);
        const auto& entries = bid.BidMessages.at(0).Intervals;
        ASSERT_EQ(entries.size(), size_t(d.Hours));
        for (size_t i = 0; i < d.Quantities.size(); ++i) EXPECT_EQ(entries[i].Quantity, d.Quantities[i]) << i;
        // The last entry is local hour 23, worth 24, on each of the three days. Its position
        // counts the entries from 1 without a gap, so it is 23 in spring and 25 in autumn, not the
        // wall-clock hour plus one.
        EXPECT_EQ(entries.back().Quantity, 24);
        EXPECT_EQ(entries.back().Position, d.Hours);
        const TMKOperationalScheduleDocument sched = TMKWs::ProductionPlanDocument(d.Day, end, "U1", "A01", steps);
        const auto& points = sched.TimeSeries.at(0).Intervals;
        // Twelve steps an hour and one closing point: 277 in spring, 301 in autumn and 289 on the
        // ordinary day.
        ASSERT_EQ(points.size(), size_t(d.Hours * 12 + 1));  // and the day's end point
        // The last point stands for the following midnight, so the one before it is the day's own
        // last step.
        EXPECT_EQ(points[size_t(points.size() - 2)].Quantity, 287);  // 23:55 local
    }
}

// With the project's zone given, the days' local times go out as that zone's instants on a
// computer of any zone: Copenhagen's change days from a computer in UTC and one in Tokyo.
TEST(MKDocuments, WithTheProjectsZoneTheIntervalsAreItsInstantsWhateverTheComputersZone)
{
    // Holds the zone's offsets and change dates for the one year 2024, which both documents below
    // fall in. It is handed over by pointer and so has to outlive the calls.
    const TTZI dk = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2024);
    TTimeValue plan, price;
    for (int h = 0; h < 24; ++h) plan.InsertTimeValue(At(2024, 10, 27, h), h + 1);
    // Neither zone has a clock change in 2024, so the change days can only come out right if the
    // given zone is used and the computer's is not.
    for (const char* computer : {"UTC", "Asia/Tokyo"}) {
        const ZoneGuard zone(computer);
        EXPECT_EQ(MKIntervalText(At(2024, 3, 31), At(2024, 3, 31, 23, 59, 59), &dk), "2024-03-30T23:00Z/2024-03-31T21:59Z")
            << computer;
        const TMKBidDocument bid =
            TMKWs::ReserveBidDocument(At(2024, 10, 27), At(2024, 10, 27, 23, 59, 59), "U1", "G1", 5, 5, plan, price, &dk);
        EXPECT_EQ(bid.MessageHeader.ScheduleTimeInterval, "2024-10-26T22:00Z/2024-10-27T22:59Z") << computer;
        ASSERT_EQ(bid.BidMessages.at(0).Intervals.size(), 25u) << computer;
        // The entries start at 22:00Z: index 0 is local 00:00, 1 is 01:00, 2 is 02:00 at 00:00Z
        // and 3 is 02:00 again at 01:00Z. Both passes read the same plan point, 2 + 1 = 3.
        EXPECT_EQ(bid.BidMessages.at(0).Intervals[3].Quantity, 3) << "the repeated 02:00's second pass";
        // The plan holds October points only; the number of entries follows from the interval and
        // the zone, not from the points in the series: 23 hours of 12 steps and the end point.
        const TMKOperationalScheduleDocument sched =
            TMKWs::ProductionPlanDocument(At(2024, 3, 31), At(2024, 3, 31, 23, 59, 59), "U1", "A01", plan, &dk);
        EXPECT_EQ(sched.TimeSeries.at(0).Intervals.size(), 23u * 12 + 1) << computer;
    }
}

// Covers two ways of reading: text without an offset keeps its digits, even in an hour the clock
// skips, while text with Z or an offset is first an instant and then the computer's local time.
TEST(MKFtpFiles, PlanTimesWithoutAZoneAreTakenAsWrittenAndWithOneInTheComputersZone)
{
    const ZoneGuard zone("Europe/Copenhagen");
    // The last case shows the sum: 12:00 at -05:30 is 17:30Z, which is 19:30 in the Danish summer.
    // 00:30Z and 01:30Z in October both give 02:30, so the way back to the instant is lost there.
    const struct {
        const char* Text;
        TDateTime Local;
    } cases[] = {
        {"2024-03-31T02:00:00", At(2024, 3, 31, 2)},  // the spring's missing hour: as written
        {"2024-03-31T02:30", At(2024, 3, 31, 2, 30)},
        {"2024-10-27T02:30:00", At(2024, 10, 27, 2, 30)},
        {"2024-03-31T01:00:00Z", At(2024, 3, 31, 3)},
        {"2024-03-31T00:59:00Z", At(2024, 3, 31, 1, 59)},
        {"2024-10-27T00:30:00Z", At(2024, 10, 27, 2, 30)},
        {"2024-10-27T01:30:00Z", At(2024, 10, 27, 2, 30)},
        {"2024-10-27T02:00:00+00:00", At(2024, 10, 27, 3)},
        {"2024-03-31T03:00:00+02:00", At(2024, 3, 31, 3)},
        {"2024-07-01T12:00:00-05:30", At(2024, 7, 1, 19, 30)},
    };
    // The tolerance is in days and amounts to just under a millisecond, enough for rounding in the
    // fractions but far less than a second.
    for (const auto& c : cases)
        EXPECT_NEAR(TMKFtp::XmlDateTimeToLocal(c.Text), c.Local, 1e-8) << c.Text;
}

// Sends one document of each kind and then looks at the bodies as they arrived, so the values are
// checked after the XML has been written and not in the client's own structures.
TEST(MKDocuments, PlansAndBidsArePostedAsTheOperatorsDocuments)
{
    SoapStandIn standIn;
    ASSERT_TRUE(standIn.Started());
    standIn.SetConfig(MkConfig());
    TMKWs ws;
    ws.Connect(standIn.Url("/mk"), "planner", "mk-Pa55<&>");
    TTimeValue plan;
    // Three points are enough: the first step, the last step of the day and the next midnight. The
    // last lies after the interval's end of 23:59:59 but still has to arrive, as position 289.
    plan.InsertTimeValue(At(2024, 3, 5), 1.5);
    plan.InsertTimeValue(At(2024, 3, 5, 23, 55), 2.5);
    plan.InsertTimeValue(At(2024, 3, 6), 7.25);
    ws.ProductionPlanSend(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), "U1", "Z05", plan);
    TTimeValue amount, price;
    amount.InsertTimeValue(At(2024, 3, 5), 3);
    amount.InsertTimeValue(At(2024, 3, 5, 23), 4);
    price.InsertTimeValue(At(2024, 3, 5), 120.5);
    // The flag selects the upward direction. This call takes no gradients, whereas the manual one
    // below is given 5 and 5.
    ws.FreqPlanSend(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), "U1", "G1", true, amount, price);
    ws.ManualPlanSend(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), "U1", "G1", 5, 5, true, amount, price);

    // The records come in the order of sending, so 0 is the schedule, 1 the frequency bid and 2
    // the manual bid. Checking the size first keeps the indexing below within range.
    const std::vector<QJsonObject> r = standIn.Records();
    ASSERT_EQ(r.size(), 3u);
    for (const QJsonObject& o : r) EXPECT_TRUE(o["problems"].toArray().isEmpty()) << o["problems"].toArray().size();
    const QString schedule = standIn.BodyFile(r[0], "schedule");
    // The elements are in namespaces, so an XPath with bare element names would match nothing;
    // local-name() compares without the namespace. The count is 24 * 12 + 1.
    EXPECT_EQ(XmlLint(schedule, "count(//*[local-name()='Period']/*[local-name()='Interval'])"), "289");
    EXPECT_EQ(XmlLint(schedule,
                      "string(//*[local-name()='Interval'][*[local-name()='Position']/@v='289']"
                      "/*[local-name()='Quantity']/@v)"),
              "7.25")
        << "position 289 is the day's end point";
    // XPath counts from 1, so 288 is the step that starts at 23:55 and takes the second plan
    // point.
    EXPECT_EQ(XmlLint(schedule, "string(//*[local-name()='Interval'][288]/*[local-name()='Quantity']/@v)"), "2.5");
    EXPECT_EQ(XmlLint(schedule, "string(//*[local-name()='TimeSeriesIdentification']/@v)"), "U1_Z05");
    EXPECT_EQ(XmlLint(schedule, "string(//*[local-name()='Resolution']/@v)"), "PT5M");
    EXPECT_EQ(XmlLint(schedule, "string(//*[local-name()='SenderIdentification']/@codingScheme)"), "A10");
    EXPECT_EQ(XmlLint(schedule, "count(//*[local-name()='UnitTypeIdentification'])"), "0");
    // The local-name() queries would pass with a wrong namespace as well, so the namespace is
    // checked on its own here, and for the bid further down.
    EXPECT_EQ(XmlLint(schedule, "string(namespace-uri(//*[local-name()='MessageHeader']))"), mkns::MessageHeader);
    EXPECT_EQ(XmlLint(schedule, "string-length(//*[local-name()='DocumentIdentification']/@v)"), "32");

    const QString freq = standIn.BodyFile(r[1], "freq");
    // The two kinds of bid join the group code and the direction differently: with an underscore
    // for the frequency bid, without one for the manual bid. Making them alike would change the
    // identification sent.
    EXPECT_EQ(r[1]["bid"].toString(), "G1_Up");
    EXPECT_EQ(r[2]["bid"].toString(), "G1Up");
    EXPECT_EQ(XmlLint(freq, "count(//*[local-name()='Interval'])"), "24");
    // Entry 24 is the hour from 23:00, where the amount changes from 3 to 4.
    EXPECT_EQ(XmlLint(freq, "string(//*[local-name()='Interval'][24]/*[local-name()='Quantity']/@v)"), "4");
    EXPECT_EQ(XmlLint(freq, "string(//*[local-name()='Interval'][1]/*[local-name()='Price']/@v)"), "120.5");
    // The frequency bid still carries the gradient elements, filled with 0, because its call has
    // no gradient arguments.
    EXPECT_EQ(XmlLint(freq, "string(//*[local-name()='StartGradient']/@v)"), "0");
    EXPECT_EQ(XmlLint(freq, "string(namespace-uri(/*/*/*))"), mkns::Document);
    const QString manual = standIn.BodyFile(r[2], "manual");
    EXPECT_EQ(XmlLint(manual, "string(//*[local-name()='StopGradient']/@v)"), "5");
    EXPECT_EQ(XmlLint(manual, "string(//*[local-name()='ContractIdentification']/@v)"), "MAKDK-W-B-2007-1");
    EXPECT_FALSE(r[2]["body"].toString().contains("mk-Pa55")) << "the password goes in the HTTP login only";
}

// The answer's reason text decides the outcome: anything but the exact sentence becomes the
// exception's message, unchanged.
TEST(MKDocuments, OnlyFullAcceptanceLetsTheSendingPass)
{
    SoapStandIn standIn;
    ASSERT_TRUE(standIn.Started());
    // Stays empty throughout: a plan without points is sent like any other and, when accepted,
    // raises nothing.
    TTimeValue plan;
    // The second text differs from the first only in the case of one letter and is already
    // refused, so the comparison is case-sensitive.
    for (const char* reason : {"Message fully accepted", "message fully accepted", "Message partly accepted"}) {
        standIn.SetConfig(MkConfig(QLatin1String(reason)));
        TMKWs ws;
        ws.Connect(standIn.Url("/mk"), "planner", "mk-Pa55<&>");
        // An empty text after the try block means that nothing was raised, which lets one
        // comparison cover both outcomes.
        QString raised;
        try {
            ws.ProductionPlanSend(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), "U1", "Z05", plan);
        } catch (const Exception& e) {
            raised = e.Message();
        }
        EXPECT_EQ(raised,
                  QLatin1String(reason) == QLatin1String("Message fully accepted") ? QString() : QString(reason));
    }
    // A refused login and a fault are raised with the transport's and the party's texts.
    standIn.SetConfig(QJsonObject{{"mk", QJsonObject{{"user", "planner"}, {"password", "other"}}}});
    TMKWs ws;
    // Stands outside the try block because connecting does not raise even though the password is
    // wrong; the refusal comes with the first document.
    ws.Connect(standIn.Url("/mk"), "planner", "mk-Pa55<&>");
    try {
        ws.ProductionPlanSend(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), "U1", "Z05", plan);
        ADD_FAILURE() << "a refused login raises";
    } catch (const Exception& e) {
        // 401 is the HTTP status for a refused login. The message may name it but must not repeat
        // the password.
        EXPECT_TRUE(e.Message().contains("401")) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains("mk-Pa55"));
    }
    // The same client is used again after the refusal. This time the login matches, and the
    // fault's text has to arrive as the whole message, with nothing put before or after it.
    standIn.SetConfig(
        QJsonObject{{"mk", QJsonObject{{"user", "planner"}, {"password", "mk-Pa55<&>"}, {"fault", "Unit unknown"}}}});
    try {
        ws.ProductionPlanSend(At(2024, 3, 5), At(2024, 3, 5, 23, 59, 59), "U1", "Z05", plan);
        ADD_FAILURE() << "a fault raises";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unit unknown");
    }
}

// ---- the FTP files ----

QByteArray PlanFile(const QString& Made, const QString& Start, double FirstQuantity)
{
    // Builds a plan with one header and one period. Made is the time the plan was drawn up, which
    // decides whether tomorrow's plan counts, and Start is the time of position 1. The header
    // elements have a namespace prefix and the others have none, so a reader must cope with both.
    QByteArray x =
        "<?xml version=\"1.0\"?>\n<OperationalScheduleDocument xmlns:ns2=\"urn:x\">"
        "<ns2:MessageHeader><ns2:DocumentDateTime v=\"" +
        Made.toUtf8() +
        "\"/></ns2:MessageHeader>"
        "<OperationalScheduleTimeSeries><Period><TimeInterval v=\"" +
        Start.toUtf8() + "\"/>";
    // Position 1 gets the caller's quantity and the others 1000 times their number. The reader
    // divides by 1000, so position 2 comes out as 2.0 and a shifted position would show in the
    // value.
    for (int p = 1; p <= 289; ++p)
        x += "<Interval><Position v=\"" + QByteArray::number(p) + "\"/><Quantity v=\"" +
             QByteArray::number(p == 1 ? FirstQuantity : 1000.0 * p, 'f', 1) + "\"/></Interval>";
    return x + "</Period></OperationalScheduleTimeSeries></OperationalScheduleDocument>";
}

TEST(MKFtpFiles, NamesFollowTheParty)
{
    // The date goes into the names as eight digits without separators. In the prognosis names the
    // flag chooses between the two areas: true gives Vest, false gives Ost.
    EXPECT_EQ(TMKFtp::PlanFileName("ABC", At(2024, 3, 5)), "prodplan_ABC_20240305.xml");
    EXPECT_EQ(TMKFtp::PrognosisFileName(true, At(2024, 3, 5)), "ElspotPrisProgVest20240305.txt");
    EXPECT_EQ(TMKFtp::PrognosisFileName(false, At(2024, 3, 5)), "ElspotPrisProgOst20240305.txt");
}

TEST(MKFtpFiles, PrognosisFilesNewerFirstWithHour24AndIntegerPrices)
{
    FtpServer server;
    ASSERT_TRUE(server.Started());
    // Two head lines are skipped, then each line is date;hour;price with the hours numbered from
    // 1. This older file reaches into 4 March, so the two files overlap there.
    server.Put("Prisprognoser/ElspotPrisProgVest20240303.txt",
               "head\nhead\n03-03-2024;1;100\n04-03-2024;1;101\n04-03-2024;2;102\n04-03-2024;3;103\n",
               QDateTime(QDate(2024, 3, 3), QTime(9, 0)));
    // Has no hour 1, which must then come from the older file, and holds a line that cannot be
    // read, which is passed over without ending the import.
    server.Put("Prisprognoser/ElspotPrisProgVest20240304.txt",
               "head\nhead\n04-03-2024;2;202\n04-03-2024;3;203\nbad line\n04-03-2024;24;224\n",
               QDateTime(QDate(2024, 3, 4), QTime(9, 30)));
    TMKFtp ftp;
    ftp.Connect(server.Host(), FtpServer::User, FtpServer::Pass);
    TTimeValue tv;
    TDateTime progTime = 0;
    // The period ends before 5 March 00:00. The older file's line for 3 March lies outside it and
    // has to be left out.
    ftp.FetchSpotProg(At(2024, 3, 4), At(2024, 3, 5), true, tv, progTime);
    QStringList points;
    for (int32_t i = 0; i < tv.Count(); ++i)
        points << FormatDateTime("dd hh:nn", tv.At(i).Time) + "=" + QString::number(tv.At(i).Value);
    // Traced: hour 1 exists only in the older file (101); hours 2 and 3 are in both, and the newer
    // 202 and 203 replace 102 and 103; hour 24 becomes 23:00 of the same day.
    EXPECT_EQ(points, QStringList({"04 00:00=101", "04 01:00=202", "04 02:00=203", "04 23:00=224"}))
        << "the 4 March file wins where it has hours; hour 24 is 23:00";
    // The prognosis time is the newer file's modification time on the server, not a time from its
    // contents.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", progTime), "2024-03-04 09:30");

    server.Put("Prisprognoser/ElspotPrisProgOst20240304.txt", "h\nh\n05-03-2024;1;350.5\n");
    TTimeValue east;
    try {
        // A line that does not have the form of a price line is skipped, but a well-formed one
        // whose price is not an integer raises and stops the import.
        ftp.FetchSpotProg(At(2024, 3, 4), At(2024, 3, 5), false, east, progTime);
        ADD_FAILURE() << "350.5 is no integer";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "'350.5' is not a valid integer value");
    }
}

// Which plans count depends on the current time, so the clock is simulated: now is 5 March 10:00,
// which makes 6 March tomorrow and 7 March the day after.
TEST(MKFtpFiles, PlanFilesGiveFiveMinuteValuesAndTomorrowOnlyFrom13)
{
    FtpServer server;
    ASSERT_TRUE(server.Started());
    SimulatedTimeTestMode = true;
    SimulatedNow = At(2024, 3, 5, 10, 0);
    server.Put("mkplant/plans/ABC/prodplan_ABC_20240305.xml",
               PlanFile("2024-03-04T13:05:00", "2024-03-05T00:00:00", 2500));
    // Tomorrow's plan made before 13:00 is not the party's fixed plan yet.
    server.Put("mkplant/plans/ABC/prodplan_ABC_20240306.xml",
               PlanFile("2024-03-05T12:59:00", "2024-03-06T00:00:00", 3000));
    // Drawn up after 13:00 on the day before its own day, so only its distance from the simulated
    // today can keep it out.
    server.Put("mkplant/plans/ABC/prodplan_ABC_20240307.xml",
               PlanFile("2024-03-06T14:00:00", "2024-03-07T00:00:00", 4000));
    TMKFtp ftp;
    ftp.Connect(server.Host(), FtpServer::User, FtpServer::Pass);
    TTimeValue tv;
    // The period covers all three files, so it is not the period that leaves out the two later
    // plans.
    ftp.FetchProdSched(At(2024, 3, 5), At(2024, 3, 8), "ABC", tv);
    ASSERT_GT(tv.Count(), 0);
    EXPECT_EQ(tv.At(0).Time, At(2024, 3, 5));
    // 2500 in the file is 2.5 in the series, and position 2 with 2000 is 2.0 five minutes later.
    EXPECT_DOUBLE_EQ(tv.At(0).Value, 2.5);
    EXPECT_DOUBLE_EQ(tv.Value(At(2024, 3, 5, 0, 5)), 2.0);
    EXPECT_EQ(tv.Times().back(), At(2024, 3, 6)) << "position 289 lies at 24:00 and closes the series with 0";
    // The file has 289000 at position 289, but the series ends there with 0, so the last value
    // does not run on past the plan.
    EXPECT_DOUBLE_EQ(tv.ValuesArray().back(), 0);
    // 288 steps and the closing point. A point from either of the later plans would make it more.
    EXPECT_EQ(tv.Count(), 289);

    // Made at 13:00 it counts; the day after tomorrow never does.
    server.Put("mkplant/plans/ABC/prodplan_ABC_20240306.xml",
               PlanFile("2024-03-05T13:00:00", "2024-03-06T00:00:00", 3000));
    TTimeValue again;
    ftp.FetchProdSched(At(2024, 3, 5), At(2024, 3, 8), "ABC", again);
    // The next day's first value takes the place of the closing 0 at 6 March 00:00, and the
    // closing point moves on to 7 March 00:00.
    EXPECT_DOUBLE_EQ(again.Value(At(2024, 3, 6)), 3.0);
    EXPECT_EQ(again.Times().back(), At(2024, 3, 7));
    // The switch is shared by the whole process; left on, it would give the simulated time to the
    // tests that run afterwards.
    SimulatedTimeTestMode = false;

    // The message names the host and what failed: the connection, or the login.
    struct Case {
        QString Host, Pass, Says;
    };
    // One case reaches the server and is refused at the login, the other finds no server at the
    // port. Both share the first words, and the next ones tell which step failed.
    for (const Case& c : {Case{server.Host(), "wrong", "Failed to connect: FTP login of \"vendor\" at ftp://" + server.Host() + "/ failed: "},
                          Case{"127.0.0.1:1", FtpServer::Pass, "Failed to connect: FTP connection at ftp://127.0.0.1:1/ failed: "}}) {
        TMKFtp refused;
        try {
            refused.Connect(c.Host, FtpServer::User, c.Pass);
            ADD_FAILURE() << c.Host.toStdString();
        } catch (const Exception& e) {
            // Only the beginning is compared, because the rest of the text comes from the server
            // or the system.
            EXPECT_TRUE(e.Message().startsWith(c.Says)) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(FtpServer::Pass));
        }
    }
}

// ---- the provider ----

struct MKFixture {
    // Declared before the provider, since the constructor puts this server's address into the
    // provider's settings.
    SoapStandIn standIn;
    TDataProviderMK mk;
    QString store;
    MKFixture()
    {
        standIn.SetConfig(MkConfig());
        mk.WSURL = standIn.Url("/mk");
        mk.WSUser = "planner";
        mk.WSPass.SetClear("mk-Pa55<&>");
        // Only the folder exists at this point; the database file does not, and a delivery that
        // succeeds has to create it.
        store = NewTempFolder("mkstore") + "/mk.sqlite";
        mk.SqlitePath = store;
        // A reference to the unit inside the provider, so the assignments below change the stored
        // unit itself. They come before EnsureProviders, which names the items after the unit and
        // fills in its UIDs.
        TMKTradeUnitData& d = mk.TradedUnits().Add().Data;
        d.Name = "CHP";
        d.UnitIdStr = "ABC";
        d.UnitCodeStr = "U-CHP";
        d.RegGrpCodeStr = "RG";
        d.PrimGrpCodeStr = "PG";
        d.BusinessType = "Z05";
        mk.EnsureProviders();
    }
    // Reads the unit from the provider at each call, so the UIDs are those that EnsureProviders
    // assigned.
    const TMKTradeUnitData& Unit() { return mk.TradedUnits().GetItems(0).Data; }
};

QString Sqlite(const QString& File, const QString& Sql)
{
    // A separate program reads the file, so what it finds has really been written to disk. If the
    // program fails or cannot start, the result is an empty text, which no expected count equals.
    QProcess p;
    p.start("sqlite3", {File, Sql});
    p.waitForFinished(WaitLimitMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(MKProvider, DeadlineItemsAndSealedPasswords)
{
    TDataProviderMK mk;
    // Only the date of the argument counts: 17:45 gives 10:30 on the same day, even though that is
    // already past.
    EXPECT_EQ(mk.DayAheadDeadLine(At(2024, 3, 1, 17, 45)), At(2024, 3, 1, 10, 30));
    // A new provider already has the prognosis item before any unit is added, so a unit's plan
    // item follows at index 1.
    ASSERT_EQ(mk.ProviderItems().Count(), 1);
    EXPECT_EQ(mk.ProviderItems().GetItems(0).Name(), "Spot price prognosis");
    EXPECT_EQ(mk.PrognosisUID, mk.ProviderItems().GetItems(0).UID());
    TMKTradeUnitData& d = mk.TradedUnits().Add().Data;
    d.Name = "Boiler";
    mk.EnsureProviders();
    const uint32_t reg = mk.TradedUnits().GetItems(0).Data.RegUID;
    mk.EnsureProviders();
    EXPECT_EQ(mk.TradedUnits().GetItems(0).Data.RegUID, reg) << "a second run only renames";
    // One unit has two reserve items, addressed by RegUID and PrimaryUID. There are still two
    // after the second run, which therefore added nothing.
    EXPECT_EQ(mk.PriceAmountItems().Count(), 2);
    EXPECT_EQ(mk.ProviderItems().GetItems(1).Name(), "Prod. plan Boiler");
    EXPECT_EQ(mk.DayAheadItems().GetItems(0).Name(), "Day-ahead Boiler");

    mk.WSPass.SetClear("ws-Secret-1");
    mk.FTPPass.SetClear("ftp-Secret-2");
    TMemoryStream out;
    WriteObjectToStream(out, mk);
    const QByteArray& bytes = out.Bytes();
    EXPECT_FALSE(bytes.contains("ws-Secret-1"));
    EXPECT_FALSE(bytes.contains("ftp-Secret-2"));
    // Writing leaves the position at the end; without going back to the start there would be
    // nothing to read.
    out.SetPosition(0);
    TDataProviderMK back;
    ReadObjectFromStream(out, back, false);
    EXPECT_EQ(back.WSPass.Clear(), "ws-Secret-1");
    EXPECT_EQ(back.FTPPass.Clear(), "ftp-Secret-2");
    ASSERT_EQ(back.TradedUnits().Count(), 1);
    // The UIDs are stored with the unit. Were they assigned anew on loading, references to the
    // items kept elsewhere would point to nothing.
    EXPECT_EQ(back.TradedUnits().GetItems(0).Data.RegUID, reg);
}

TEST(MKProvider, DayAheadDeliverySendsPlansThenStoresOnce)
{
    MKFixture f;
    ASSERT_TRUE(f.standIn.Started());
    TDayAheadData data;
    // 48 hours with the values 1 to 48, two whole days, so the first hour of the second day is 1 +
    // 24 = 25.
    for (int h = 0; h < 48; ++h) data.HourlyBids().Amount().InsertTimeValue(At(2024, 3, 5) + h / 24.0, 1 + h);
    int dialogs = 0;
    // The data has no block bids, so the dialog must not open. The counter is captured by
    // reference, and the hook is therefore emptied again before the test ends.
    DataProviderServices().ShowBlockBidDialog = [&](const QString&, TDateTime, TDayAheadBlockBids&, bool, bool) {
        ++dialogs;
        return true;
    };
    // Starts with some text to show that a successful delivery clears the message rather than
    // leaving it alone.
    QString emsg = "old";
    EXPECT_TRUE(
        f.mk.DeliverDayAheadData(f.Unit().DayAheadUID, At(2024, 3, 5), At(2024, 3, 7), data, false, false, emsg));
    EXPECT_EQ(emsg, "");
    EXPECT_EQ(dialogs, 0);
    const std::vector<QJsonObject> r = f.standIn.Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(XmlLint(f.standIn.BodyFile(r[1], "day2"),
                      "string(//*[local-name()='Interval'][1]/*[local-name()='Quantity']/@v)"),
              "25");
    // The store keeps a table for each item, with the UID in its name, and one row for each hour
    // sent.
    EXPECT_EQ(Sqlite(f.store, QStringLiteral("select count(*) from \"NoPrice_%1\"").arg(f.Unit().DayAheadUID)), "48");

    // The local store answers the read-back, whatever the party holds.
    TDayAheadData back;
    EXPECT_TRUE(f.mk.UpdateDayAheadData(f.Unit().DayAheadUID, At(2024, 3, 5), At(2024, 3, 7), back, false, emsg));
    // 01:00 on the second day is hour 25 of the series, so the value is 25 + 1.
    EXPECT_DOUBLE_EQ(back.HourlyBids().Amount().Value(At(2024, 3, 6, 1)), 26);

    EXPECT_FALSE(f.mk.DeliverDayAheadData(777, At(2024, 3, 5), At(2024, 3, 7), data, false, false, emsg));
    EXPECT_EQ(emsg, "Unknown unit");
    DataProviderServices().ShowBlockBidDialog = {};
}

TEST(MKProvider, ACancelledBlockBidDialogStopsTheDaysAndStoresNothing)
{
    MKFixture f;
    ASSERT_TRUE(f.standIn.Started());
    TDayAheadData data;
    data.HourlyBids().Amount().InsertTimeValue(At(2024, 3, 5), 2);
    // One block bid on the first day, from 08:00 to 12:00, is what makes the dialog appear.
    data.BlockBids().Add(300, 5, At(2024, 3, 5, 8), At(2024, 3, 5, 12), 0, false);
    QStringList shown;
    DataProviderServices().ShowBlockBidDialog = [&](const QString& Unit, TDateTime Day, TDayAheadBlockBids& Bids,
                                                    bool Editable, bool Note) {
        // The number of documents received is taken while the dialog is open. It is the only way
        // to see that the day's plan went out before the user was asked.
        shown << QStringLiteral("%1 %2 %3 %4 %5 sent:%6")
                     .arg(Unit, FormatDateTime("yyyy-mm-dd", Day))
                     .arg(Bids.Count())
                     .arg(Editable)
                     .arg(Note)
                     .arg(f.standIn.Records().size());
        // Answers as if the user had cancelled. That is not an error: the delivery below still
        // returns true with an empty message.
        return false;
    };
    QString emsg;
    EXPECT_TRUE(
        f.mk.DeliverDayAheadData(f.Unit().DayAheadUID, At(2024, 3, 5), At(2024, 3, 8), data, false, false, emsg));
    EXPECT_EQ(emsg, "");
    EXPECT_EQ(shown, QStringList({"CHP 2024-03-05 1 0 1 sent:1"})) << "once, read-only, after that day's plan";
    // The period has three days. One document shows that the days after the cancelled one were not
    // sent.
    EXPECT_EQ(f.standIn.Records().size(), 1u) << "no further days";
    // The store may be missing altogether or exist without the table; both mean that nothing was
    // stored. The existence check comes first, so the program is not run on a missing file.
    EXPECT_FALSE(QFileInfo(f.store).exists() && Sqlite(f.store, ".tables").contains("NoPrice"));
    DataProviderServices().ShowBlockBidDialog = {};
}

TEST(MKProvider, ReserveDeliveriesSendTwoDocumentsADay)
{
    MKFixture f;
    ASSERT_TRUE(f.standIn.Started());
    TPriceAmountData up, down;
    up.Amount().InsertTimeValue(At(2024, 3, 5), 4);
    up.Price().InsertTimeValue(At(2024, 3, 5), 250);
    // Downward amounts are negative and are sent with their sign, as the q-3 in the expected texts
    // shows.
    down.Amount().InsertTimeValue(At(2024, 3, 5), -3);
    down.Price().InsertTimeValue(At(2024, 3, 5), 90);
    // The order carries the meaning: the first entry is sent as the upward bid and the second as
    // the downward one. The list holds pointers, so both objects must outlive the deliveries.
    const TPriceAmountDataList list{&up, &down};
    QString emsg;
    EXPECT_TRUE(f.mk.DeliverReserveMarketData(f.Unit().RegUID, At(2024, 3, 5), At(2024, 3, 6), list, emsg))
        << emsg.toStdString();
    EXPECT_TRUE(f.mk.DeliverReserveMarketData(f.Unit().PrimaryUID, At(2024, 3, 5), At(2024, 3, 6), list, emsg))
        << emsg.toStdString();
    const std::vector<QJsonObject> r = f.standIn.Records();
    // One day, two directions and two kinds of delivery.
    ASSERT_EQ(r.size(), 4u);
    QStringList seen;
    for (size_t i = 0; i < r.size(); ++i) {
        const QString file = f.standIn.BodyFile(r[i], QStringLiteral("r%1").arg(i));
        seen << QStringLiteral("%1 %2 %3/%4 q%5 p%6")
                    .arg(r[i]["operation"].toString(), r[i]["bid"].toString(),
                         XmlLint(file, "string(//*[local-name()='StartGradient']/@v)"),
                         XmlLint(file, "string(//*[local-name()='StopGradient']/@v)"),
                         XmlLint(file, "string(//*[local-name()='Interval'][1]/*[local-name()='Quantity']/@v)"),
                         XmlLint(file, "string(//*[local-name()='Interval'][1]/*[local-name()='Price']/@v)"));
    }
    // The item's UID chooses the kind of document: RegUID gives manual plans with the RG code and
    // gradients of 5, PrimaryUID gives frequency plans with the PG code and gradients of 0.
    EXPECT_EQ(seen, QStringList({"ManualPlanSend RGUp 5/5 q4 p250", "ManualPlanSend RGDown 5/5 q-3 p90",
                                 "FrequencyPlanSend PG_Up 0/0 q4 p250", "FrequencyPlanSend PG_Down 0/0 q-3 p90"}));
    EXPECT_FALSE(f.mk.DeliverReserveMarketData(99, At(2024, 3, 5), At(2024, 3, 6), list, emsg));
    EXPECT_EQ(emsg, "Unknown unit");

    // A refused document ends the delivery with the party's text.
    f.standIn.SetConfig(MkConfig("Bid rejected: gradient"));
    // The refusal raised by the client ends here as a false result with the text in emsg; the
    // provider lets no exception through to its caller.
    EXPECT_FALSE(f.mk.DeliverReserveMarketData(f.Unit().RegUID, At(2024, 3, 5), At(2024, 3, 6), list, emsg));
    EXPECT_EQ(emsg, "Bid rejected: gradient");
}

TEST(MKProvider, AStoreThatCannotBeUsedFailsBeforeAnythingIsSentAndAnEmptyFaultIsNamed)
{
    MKFixture f;
    ASSERT_TRUE(f.standIn.Started());
    TDayAheadData data;
    data.HourlyBids().Amount().InsertTimeValue(At(2024, 3, 5), 3);
    TPriceAmountData up, down;
    const TPriceAmountDataList list{&up, &down};
    // An empty path and a path in a folder that does not exist. SQLite creates a missing file but
    // not missing folders, so the second cannot be opened either.
    for (const QString& store : {QString(), NewTempFolder("mkgone") + "/no/such/folder/mk.sqlite"}) {
        f.mk.SqlitePath = store;
        QString emsg;
        EXPECT_FALSE(
            f.mk.DeliverDayAheadData(f.Unit().DayAheadUID, At(2024, 3, 5), At(2024, 3, 6), data, false, false, emsg));
        EXPECT_EQ(emsg, "Unable to connect to local database!");
        // Reserve bids need the store as well, and the check comes before the first document even
        // though both series are empty.
        EXPECT_FALSE(f.mk.DeliverReserveMarketData(f.Unit().RegUID, At(2024, 3, 5), At(2024, 3, 6), list, emsg));
        EXPECT_EQ(emsg, "Unable to connect to local database!");
        EXPECT_EQ(f.standIn.Records().size(), 0u) << "nothing reaches the party: " << store.toStdString();
    }
    // A file that opens but is no database: its schema is read before anything goes out.
    const QString text = NewTempFolder("mktext") + "/notes.txt";
    {
        // The inner block closes the file at its end, so the text is on disk before the provider
        // opens it.
        QFile t(text);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("These are my notes, not a database. They go on for a while so SQLite reads them.\n");
    }
    f.mk.SqlitePath = text;
    QString why;
    // SQLite opens nearly any file without complaint and reports the wrong format only when it
    // first reads. A check that merely opens the store would pass here, and the plan would go out
    // before the failure showed.
    EXPECT_FALSE(f.mk.DeliverDayAheadData(f.Unit().DayAheadUID, At(2024, 3, 5), At(2024, 3, 6), data, false, false, why));
    EXPECT_TRUE(why.contains("file is not a database")) << why.toStdString();
    EXPECT_TRUE(why.contains(text)) << why.toStdString();
    EXPECT_FALSE(f.mk.DeliverReserveMarketData(f.Unit().RegUID, At(2024, 3, 5), At(2024, 3, 6), list, why));
    EXPECT_TRUE(why.contains("file is not a database")) << why.toStdString();
    EXPECT_EQ(f.standIn.Records().size(), 0u) << "a plan was posted to a party whose sending could not be stored";

    f.mk.SqlitePath = f.store;
    QJsonObject cfg = MkConfig();
    // toObject returns a copy, so the changed object has to be put back into the configuration
    // before it is sent.
    QJsonObject mk = cfg["mk"].toObject();
    mk["fault"] = "";
    cfg["mk"] = mk;
    f.standIn.SetConfig(cfg);
    QString emsg;
    EXPECT_FALSE(f.mk.DeliverReserveMarketData(f.Unit().RegUID, At(2024, 3, 5), At(2024, 3, 6), list, emsg));
    // An empty fault text would leave the user with a blank message, so the provider writes one of
    // its own that includes the fault code.
    EXPECT_TRUE(emsg.contains("fault without a reason")) << emsg.toStdString();
    EXPECT_TRUE(emsg.contains("s:Client")) << emsg.toStdString();
}

TEST(MKProvider, UpdateReadsThePrognosisAndThePlansOverFtp)
{
    FtpServer server;
    ASSERT_TRUE(server.Started());
    SimulatedTimeTestMode = true;
    // After 13:00 on the day of the plan. Only a plan for 5 March is on the server, and as today's
    // plan it counts.
    SimulatedNow = At(2024, 3, 5, 14, 0);
    server.Put("Prisprognoser/ElspotPrisProgVest20240305.txt", "h\nh\n05-03-2024;1;410\n",
               QDateTime(QDate(2024, 3, 5), QTime(8, 0)));
    server.Put("mkplant/plans/ABC/prodplan_ABC_20240305.xml",
               PlanFile("2024-03-04T13:05:00", "2024-03-05T00:00:00", 2500));
    MKFixture f;
    f.mk.FTPURL = server.Host();
    f.mk.FTPUser = FtpServer::User;
    f.mk.FTPPass.SetClear(FtpServer::Pass);
    QString emsg;
    EXPECT_TRUE(f.mk.UpdateProviderData(At(2024, 3, 5), At(2024, 3, 6), emsg)) << emsg.toStdString();
    // The item is found by the UID that the provider keeps for it, so the check does not depend on
    // the order of the items.
    const TDataProviderItem* prog = f.mk.ProviderItems().GetItem(f.mk.PrognosisUID);
    ASSERT_TRUE(prog);
    EXPECT_DOUBLE_EQ(prog->TS().Value(At(2024, 3, 5)), 410);
    EXPECT_EQ(FormatDateTime("hh:nn", prog->PrognosisTime()), "08:00");
    // The unit's own plan item is filled by the same update, with 2500 from the file read as 2.5.
    EXPECT_DOUBLE_EQ(f.mk.ProviderItems().GetItem(f.Unit().ProdSchedUID)->TS().Value(At(2024, 3, 5)), 2.5);
    SimulatedTimeTestMode = false;

    f.mk.FTPPass.SetClear("wrong");
    EXPECT_FALSE(f.mk.UpdateProviderData(At(2024, 3, 5), At(2024, 3, 6), emsg));
    EXPECT_TRUE(emsg.startsWith("Failed to connect: FTP login of \"vendor\" at ftp://" + server.Host() + "/"))
        << emsg.toStdString();
    // The provider still holds the wrong password, so the empty text, which stands for success,
    // shows that the arguments are used and not the stored settings.
    EXPECT_EQ(f.mk.TestFTPConnect(server.Host(), FtpServer::User, FtpServer::Pass), "");
}


class MKZones : public TradingFixture {
protected:
    // The project's zone as its external conditions hold it.
    void SetProjectZone(const QTimeZone& Zone) { AddAlternativeInZone(Zone, 2025); }
};

// Every five minutes are traced by their count from the start of 2025 (UTC).
qint64 StepCode(const QDateTime& Utc)
{
    // Gives each instant its own number, so a value found in a series tells which instant it came
    // from: 01:00Z on 1 January is 12, and 23:00Z on the evening before is -12. Dividing by 12
    // gives the number of the hour.
    return QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).secsTo(Utc) / 300;
}

// A prognosis file of a local day as the party writes it: the day's hours on the wall clock,
// numbered from 1, the repeated autumn hour twice in turn, the spring's missing one left out.
QByteArray PrognosisFile(const QDate& Day, const QTimeZone& Zone)
{
    QByteArray x = "head\nhead\n";
    // The limits are turned into UTC so that the loop can go on by real hours; a change day then
    // gives 23 or 25 lines without special handling.
    const QDateTime end = QDateTime(Day.addDays(1), QTime(0, 0), Zone).toUTC();
    // The hour number comes from the wall clock. In Copenhagen on 26 October 2025 both 00:00Z and
    // 01:00Z are 02:00 local, so 3 is written on two lines, with different prices.
    for (QDateTime u = QDateTime(Day, QTime(0, 0), Zone).toUTC(); u < end; u = u.addSecs(3600))
        x += Day.toString("dd-MM-yyyy").toLatin1() + ";" + QByteArray::number(u.toTimeZone(Zone).time().hour() + 1) +
             ";" + QByteArray::number(StepCode(u) / 12) + "\n";
    return x;
}

// A plan file of a local day: from its midnight, written with its offset, every five minutes
// to the next midnight (276 or 300 steps on the change days) and the end point.
QByteArray DayPlanFile(const QDate& Day, const QTimeZone& Zone)
{
    // Midnight to midnight in the given zone, so the distance between them is the day's real
    // length.
    const QDateTime start = QDateTime(Day, QTime(0, 0), Zone), end = QDateTime(Day.addDays(1), QTime(0, 0), Zone);
    QByteArray x = "<?xml version=\"1.0\"?>\n<OperationalScheduleDocument xmlns:ns2=\"urn:x\">"
                   "<ns2:MessageHeader><ns2:DocumentDateTime v=\"2025-01-01T12:00:00\"/></ns2:MessageHeader>"
                   "<OperationalScheduleTimeSeries><Period><TimeInterval v=\"" +
                   start.toString(Qt::ISODate).toLatin1() + "\"/>\n";
    const qint64 steps = start.secsTo(end) / 300;
    // Runs up to and including the last step, which adds the end point: 277, 289 or 301 entries.
    // The quantities are 1000 times the step's number because the reader divides by 1000. Each
    // entry has a line of its own, which the line numbers in the error messages rely on.
    for (qint64 p = 0; p <= steps; ++p)
        x += "<Interval><Position v=\"" + QByteArray::number(p + 1) + "\"/><Quantity v=\"" +
             QByteArray::number(StepCode(start.addSecs(300 * p).toUTC()) * 1000) + "\"/></Interval>\n";
    return x + "</Period></OperationalScheduleTimeSeries></OperationalScheduleDocument>";
}

// The party's files are written on the computer's clock (here the project's zone): the
// prognosis and a unit's plan land on the grid, the period's 24 hours (288 five-minute
// steps) each holding the instant it stands for, the first and the last, both passes of the
// autumn's repeated hour and the hours around the spring gap, nothing outside the period.
TEST_F(MKZones, PrognosisAndPlansLandOnTheGridHourByHour)
{
    SimulatedTimeTestMode = true;
    // Later than all the days tested, so none of the plans is held back as being for tomorrow or
    // later.
    SimulatedNow = At(2026, 6, 1, 12);
    for (const TProjectZone& z : ProjectZones) {
        const ZoneGuard computer(z.Zone);
        // The list outlives a pass of the loop, so the project of the previous zone is removed
        // before the next one is set.
        KVMainList().Clear();
        const QTimeZone qz(z.Zone);
        SetProjectZone(qz);
        // The offset without summer time. The grid keeps to it all year, which is why its days
        // have 24 hours on the change days too.
        const int standard = qz.standardTimeOffset(QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()));
        for (const QDate& day : {QDate(2025, 1, 1), z.Spring, z.Autumn}) {
            SCOPED_TRACE(std::string(z.Zone) + " " + day.toString(Qt::ISODate).toStdString());
            FtpServer server;
            ASSERT_TRUE(server.Started());
            // The grid's day and the local day do not cover the same hours when summer time
            // applies. In Copenhagen on 30 March 2025 the local day ends at 22:00Z and the grid's
            // at 23:00Z, so the last grid hour is in the next day's file.
            for (int k = -1; k <= 1; ++k) {
                const QDate d = day.addDays(k);
                const QString digits = d.toString("yyyyMMdd");
                server.Put("Prisprognoser/ElspotPrisProgVest" + digits + ".txt", PrognosisFile(d, qz),
                           QDateTime(d.addDays(-1), QTime(12, 0)));
                server.Put("mkplant/plans/ABC/prodplan_ABC_" + digits + ".xml", DayPlanFile(d, qz));
            }
            MKFixture f;
            f.mk.FTPURL = server.Host();
            f.mk.FTPUser = FtpServer::User;
            f.mk.FTPPass.SetClear(FtpServer::Pass);
            const TDateTime start = EncodeDate(day.year(), day.month(), day.day());
            QString emsg;
            ASSERT_TRUE(f.mk.UpdateProviderData(start, start + 1, emsg)) << emsg.toStdString();
            // The instant at which the grid's day starts: midnight in standard time. For a zone
            // one hour ahead of UTC that is 23:00Z on the day before.
            const QDateTime startUtc = QDateTime(day, QTime(0, 0), QTimeZone::utc()).addSecs(-standard);
            const TTimeValue& prog = f.mk.ProviderItems().GetItem(f.mk.PrognosisUID)->TS();
            ASSERT_EQ(prog.Count(), 24);
            for (int g = 0; g < 24; ++g) {
                // Compared in whole milliseconds, because times added up from fractions of a day
                // can differ in their last bits.
                EXPECT_EQ(DateTimeToMilliseconds(prog.Times()[size_t(g)]), DateTimeToMilliseconds(IncHour(start, g))) << g;
                // The value tells which instant the price was written for, so a shift by an hour
                // or a swap of the two autumn passes fails even where the times look right.
                EXPECT_EQ(prog.ValuesArray()[size_t(g)], double(StepCode(startUtc.addSecs(3600 * g)) / 12)) << g;
            }
            const TTimeValue& plan = f.mk.ProviderItems().GetItem(f.Unit().ProdSchedUID)->TS();
            // Exactly the day's steps: on the grid there is no closing point at the next midnight.
            ASSERT_EQ(plan.Count(), 288);
            for (int s = 0; s < 288; ++s) {
                ASSERT_EQ(DateTimeToMilliseconds(plan.Times()[size_t(s)]), DateTimeToMilliseconds(IncSecond(start, 300 * s)))
                    << s;
                ASSERT_EQ(plan.ValuesArray()[size_t(s)], double(StepCode(startUtc.addSecs(300 * s)))) << s;
            }
        }
    }
}

// An hour a prognosis file gives twice, or a plan's position given twice, is refused with its
// line; the hours of a file without offsets are read on the computer's clock, whatever the
// project's zone.
TEST_F(MKZones, AnHourOrAPositionGivenTwiceIsRefusedWithItsLine)
{
    SetProjectZone(QTimeZone("Europe/Copenhagen"));
    // The file gives hours without an offset, so the computer's zone decides which instants they
    // are; here it is the same as the project's.
    const ZoneGuard computer("Europe/Copenhagen");
    SimulatedTimeTestMode = true;
    SimulatedNow = At(2026, 6, 1, 12);
    FtpServer server;
    ASSERT_TRUE(server.Started());
    MKFixture f;
    f.mk.FTPURL = server.Host();
    f.mk.FTPUser = FtpServer::User;
    f.mk.FTPPass.SetClear(FtpServer::Pass);
    QString emsg;
    server.Put("Prisprognoser/ElspotPrisProgVest20250701.txt", "h\nh\n01-07-2025;1;10\n01-07-2025;2;20\n01-07-2025;3;30\n");
    ASSERT_TRUE(f.mk.UpdateProviderData(At(2025, 7, 1), At(2025, 7, 2), emsg)) << emsg.toStdString();
    // Summer: 02:00 on the wall clock is 01:00 on the grid; the 00:00 hour lies before the period.
    EXPECT_EQ(f.mk.ProviderItems().GetItem(f.mk.PrognosisUID)->TS().ValuesArray(), (std::vector<double>{20, 30}));
    // The file's hour 3 is 02:00 in summer time and so 01:00 on the grid, the second point of the
    // series.
    EXPECT_EQ(DateTimeToMilliseconds(f.mk.ProviderItems().GetItem(f.mk.PrognosisUID)->TS().Times()[1]),
              DateTimeToMilliseconds(At(2025, 7, 1, 1)));
    server.Put("Prisprognoser/ElspotPrisProgVest20250701.txt", "h\nh\n01-07-2025;1;10\n01-07-2025;5;20\n01-07-2025;5;30\n");
    EXPECT_FALSE(f.mk.UpdateProviderData(At(2025, 7, 1), At(2025, 7, 2), emsg));
    EXPECT_EQ(emsg, "ElspotPrisProgVest20250701.txt: line 5 repeats the hour of line 4");
    // A file without hours removes the prognosis error, so the next failure can only come from the
    // plan.
    server.Put("Prisprognoser/ElspotPrisProgVest20250701.txt", "h\nh\n");
    QByteArray plan = DayPlanFile(QDate(2025, 7, 1), QTimeZone("Europe/Copenhagen"));
    plan.replace("<Position v=\"3\"/>", "<Position v=\"2\"/>");
    server.Put("mkplant/plans/ABC/prodplan_ABC_20250701.xml", plan);
    EXPECT_FALSE(f.mk.UpdateProviderData(At(2025, 7, 1), At(2025, 7, 2), emsg));
    EXPECT_EQ(emsg, "prodplan_ABC_20250701.xml: line 5 repeats the position of line 4");
}

}  // namespace
}  // namespace kx::test::mk
