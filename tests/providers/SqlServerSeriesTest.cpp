// The SQL Server store of series and the SCADA history readers against the TDS stand-in:
// the statements and bound values that reach the server, the commits of a long write,
// and how rows become points.
#include "providers/sql/SqlServerSeries.h"

#include "platform/rtl/DateUtils.h"
#include "tests/providers/StalledServer.h"
#include "tests/providers/TdsStandIn.h"
#include "tests/providers/ZoneGuard.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

namespace kx {
namespace seriestest {

using test::TdsStandIn;

QJsonObject Rows(const char* match, QJsonArray columns, QJsonArray rows, const char* when = nullptr)
{
    QJsonObject o{{"match", match}, {"columns", columns}, {"rows", rows}};
    if (when) o["when"] = when;
    return o;
}

QJsonArray StoreCanned()
{
    const QJsonArray tv{QJsonArray{"TimeStamp", "datetime"}, QJsonArray{"Value", "float"}};
    return QJsonArray{
        Rows("WHERE TABLE_NAME = @P1", {QJsonArray{"TABLE_NAME", "nvarchar"}}, {QJsonArray{"Heat"}}, "Heat"),
        Rows("TABLE_TYPE='BASE TABLE'", {QJsonArray{"TABLE_NAME", "nvarchar"}},
             {QJsonArray{"Heat"}, QJsonArray{"Unused"}, QJsonArray{"a b'c"}}),
        Rows("FROM [Heat]", tv, {QJsonArray{"2024-03-01 01:00:00", 4.5}, QJsonArray{"2024-03-01 02:00:00", 5}}),
        QJsonObject{{"match", "INSERT INTO [Broken]"}, {"error", "The INSERT statement conflicted."}},
    };
}

struct StoreDb : ::testing::Test {
    StoreDb() : server("kx", "pw", StoreCanned()) {}
    TdsStandIn server;
    void SetUp(TDataProviderQelStoreMsSql& p) const
    {
        p.SetURL(server.Server());
        p.SetDatabase("store");
        p.SetUser("kx");
        p.SetPass("pw");
    }
    // The statements received, batches and calls alike, and the transaction requests
    // ("commit", "rollback") in between.
    QStringList Trail() const
    {
        QStringList out;
        for (const auto& v : server.Records()) {
            const QJsonObject r = v.toObject();
            const QString kind = r["kind"].toString();
            if (kind == "batch") out << r["sql"].toString();
            else if (kind == "rpc" && !r["statement"].toString().startsWith('[')) out << r["statement"].toString();
            else if (kind == "transaction") {
                const int q = r["request"].toInt();
                out << (q == 7 ? "commit" : q == 8 ? "rollback" : q == 5 ? "begin" : QStringLiteral("tm %1").arg(q));
            }
        }
        return out;
    }
};

TEST_F(StoreDb, ReadingCreatesAMissingTableAndExcludesTheStart)
{
    ASSERT_TRUE(server.Started());
    TDataProviderQelStoreMsSql p;
    SetUp(p);
    p.ProviderItems().Add("Heat", 0).TS().InsertTimeValue(1, 1);
    p.ProviderItems().Add("a b'c", 0).TS().InsertTimeValue(1, 1);
    QString emsg;
    const TDateTime from = EncodeDate(2024, 3, 1), to = EncodeDate(2024, 3, 2);
    ASSERT_TRUE(p.UpdateProviderData(from, to, emsg)) << emsg.toStdString();
    const TTimeValue& heat = p.ProviderItems().GetItems(0).TS();
    ASSERT_EQ(heat.Count(), 2);
    EXPECT_EQ(heat.At(0).Time, EncodeDateTime(2024, 3, 1, 1, 0, 0, 0));
    EXPECT_EQ(heat.At(0).Value, 4.5);
    EXPECT_EQ(p.ProviderItems().GetItems(1).TS().Count(), 0);  // a new, empty table
    const QStringList trail = Trail();
    EXPECT_EQ(trail.filter("CREATE TABLE").size(), 1);  // only the missing one
    EXPECT_TRUE(trail.filter("CREATE TABLE").value(0).startsWith(
        "CREATE TABLE [a b'c] ([TimeStamp] DATETIME NOT NULL PRIMARY KEY, [Value] FLOAT NOT NULL)"));
    EXPECT_EQ(trail.filter("FROM [a b'c] WHERE [TimeStamp] > @P1 AND [TimeStamp] <= @P2").size(), 1)
        << trail.join("\n").toStdString();
    // The name reached the server as a bound value, the bounds as date-times.
    bool nameBound = false, boundsBound = false;
    for (const auto& v : server.Records("rpc")) {
        const QString params = QJsonDocument(v.toObject()["params"].toArray()).toJson(QJsonDocument::Compact);
        if (params.contains("\"a b'c\"")) nameBound = true;
        if (params.contains("2024-03-01 00:00:00") && params.contains("2024-03-02 00:00:00")) boundsBound = true;
    }
    EXPECT_TRUE(nameBound);
    EXPECT_TRUE(boundsBound);

    QStringList ids;
    ASSERT_TRUE(p.GetList(server.Server(), "store", "kx", "pw", ids, emsg));
    EXPECT_EQ(ids, QStringList({"Heat", "Unused", "a b'c"}));
}

TEST_F(StoreDb, AWriteCommitsEvery500RowsAndOnlyThePeriodsPoints)
{
    ASSERT_TRUE(server.Started());
    TDataProviderQelStoreMsSql p;
    SetUp(p);
    const uint32_t uid = p.ProviderItems().Add("Heat", 0).UID();
    const TDateTime from = EncodeDate(2024, 1, 1);
    TTimeValue tv;
    tv.InsertTimeValue(from - 1, 9);  // before the period: not written
    for (int i = 0; i < 1234; ++i) tv.InsertTimeValue(from + i / 24.0, i);
    const TDateTime to = from + 1233 / 24.0;
    tv.InsertTimeValue(to + 1 / 24.0, 9);  // after it
    QString emsg;
    ASSERT_TRUE(p.WriteDeliverData(uid, from, to, tv, emsg)) << emsg.toStdString();
    const QStringList trail = Trail();
    const int del = int(trail.indexOf(QRegularExpression("^DELETE FROM \\[Heat\\] WHERE \\[TimeStamp\\] >= @P1 AND "
                                                         "\\[TimeStamp\\] <= @P2")));
    ASSERT_GE(del, 0) << trail.join("\n").toStdString();
    // The inserts counted between the commits after the delete.
    QList<int> batches;
    int inserts = 0;
    for (int i = del + 1; i < trail.size(); ++i) {
        if (trail[i].startsWith("INSERT INTO [Heat] ([TimeStamp], [Value]) VALUES (@P1, @P2)")) ++inserts;
        else if (trail[i] == "commit") batches << inserts;
    }
    EXPECT_EQ(batches, (QList<int>{500, 1000, 1234})) << trail.mid(del, 8).join("\n").toStdString();

    // An id that no item has writes nothing and says so.
    const qsizetype before = server.Records().size();
    EXPECT_FALSE(p.WriteDeliverData(uid + 1, from, to, tv, emsg));
    EXPECT_FALSE(emsg.isEmpty());
    EXPECT_EQ(server.Records().size(), before);
}

TEST_F(StoreDb, AFailingWriteIsRolledBackAndReported)
{
    ASSERT_TRUE(server.Started());
    TDataProviderQelStoreMsSql p;
    SetUp(p);
    const uint32_t uid = p.ProviderItems().Add("Broken", 0).UID();
    TTimeValue tv;
    tv.InsertTimeValue(EncodeDate(2024, 1, 1), 1);
    QString emsg;
    EXPECT_FALSE(p.WriteDeliverData(uid, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), tv, emsg));
    EXPECT_TRUE(emsg.contains("conflicted")) << emsg.toStdString();
    const QStringList trail = Trail();
    EXPECT_FALSE(trail.contains("commit"));
    EXPECT_TRUE(trail.contains("rollback")) << trail.join("\n").toStdString();
}

// ---- the clock-change days in Danish time --------------------------------------------------

// The UTC hours of a Danish day: 23 on the spring change, 25 on the autumn one.
struct ChangeDay {
    TDateTime FirstUtc;
    int Hours;
};
const ChangeDay SpringDay{EncodeDateTime(2024, 3, 30, 23, 0, 0, 0), 23};
const ChangeDay AutumnDay{EncodeDateTime(2024, 10, 26, 22, 0, 0, 0), 25};

TDateTime HourOf(const ChangeDay& d, int i) { return IncMinute(d.FirstUtc, 60 * i); }

TEST_F(StoreDb, TheChangeDaysAreWrittenAndReadBackHourByHourInDanishTime)
{
    // The 02:00 row of 31 March is an ordinary UTC hour but no local one here. "Flow" has
    // no canned answer: its table is the stand-in's own.
    const test::ZoneGuard zone("Europe/Copenhagen");
    ASSERT_TRUE(server.Started());
    TDataProviderQelStoreMsSql p;
    SetUp(p);
    const uint32_t uid = p.ProviderItems().Add("Flow", 0).UID();
    for (const ChangeDay& day : {SpringDay, AutumnDay}) {
        TTimeValue tv;
        for (int i = 0; i < day.Hours; ++i) tv.InsertTimeValue(HourOf(day, i), 10 + i);
        QString emsg;
        const TDateTime last = HourOf(day, day.Hours - 1);
        ASSERT_TRUE(p.WriteDeliverData(uid, day.FirstUtc, last, tv, emsg)) << emsg.toStdString();
        // Read from just before the first hour (the start is excluded) to the last.
        ASSERT_TRUE(p.UpdateProviderData(day.FirstUtc - 1.0 / 86400, last, emsg)) << emsg.toStdString();
        const TTimeValue& back = p.ProviderItems().GetItems(0).TS();
        ASSERT_EQ(back.Count(), day.Hours);
        for (int i = 0; i < day.Hours; ++i) {
            EXPECT_EQ(DateTimeToMilliseconds(back.At(i).Time), DateTimeToMilliseconds(HourOf(day, i))) << i;
            EXPECT_EQ(back.At(i).Value, 10 + i);
        }
    }
    // None of them went as NULL: the key refuses it.
    for (const auto& v : server.Records("fault")) ADD_FAILURE() << v.toObject()["what"].toString().toStdString();
}

TEST(StoreTables, TheStandInRefusesWhatSqlServerRefuses)
{
    TdsStandIn server("kx", "pw", {});
    ASSERT_TRUE(server.Started());
    TTimeValue tv;
    tv.InsertTimeValue(EncodeDate(2024, 1, 1), 1);
    {
        TQelStoreSQLHandler h(server.Server(), "store", "kx", "pw", TTZI{});
        h.SetValuesForId("Heat", EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2), tv);
    }
    // Python's pytds, an outside client, meets the same refusals on the table the store made.
    QProcess py;
    py.setProcessChannelMode(QProcess::MergedChannels);
    py.start("/usr/bin/python3",
             {"-c", QStringLiteral("import pytds, datetime\n"
                                   "c = pytds.connect(server='127.0.0.1', port=%1, user='kx', password='pw', "
                                   "autocommit=True)\n"
                                   "cur = c.cursor()\n"
                                   "t = datetime.datetime(2024, 1, 1)\n"
                                   "for v in ((t, 2.0), (None, 2.0), (datetime.datetime(2024, 1, 2), 'warm'), "
                                   "(datetime.datetime(2024, 1, 3), 3.5)):\n"
                                   "    try:\n"
                                   "        cur.execute('INSERT INTO [Heat] ([TimeStamp], [Value]) '\n"
                                   "                    'VALUES (%s, %s)', v)\n"
                                   "        print('ok')\n"
                                   "    except pytds.Error as e:\n"
                                   "        print(e.msg_no)\n"
                                   "cur.execute('SELECT [TimeStamp], [Value] FROM [Heat] ORDER BY [TimeStamp]')\n"
                                   "print([(r[0].isoformat(), r[1]) for r in cur.fetchall()])\n")
                        .arg(server.Port())});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(QString::fromUtf8(py.readAll()).trimmed(),
              "2627\n515\n8114\nok\n[('2024-01-01T00:00:00', 1.0), ('2024-01-03T00:00:00', 3.5)]");

    // Two points a millisecond apart are one DATETIME key: the write is refused and rolled
    // back, the rows before it stay.
    TTimeValue close;
    close.InsertTimeValue(EncodeDateTime(2024, 1, 3, 0, 0, 0, 0), 7);
    close.InsertTimeValue(EncodeDateTime(2024, 1, 3, 0, 0, 0, 1), 8);
    TQelStoreSQLHandler h(server.Server(), "store", "kx", "pw", TTZI{});
    try {
        h.SetValuesForId("Heat", EncodeDate(2024, 1, 2), EncodeDate(2024, 1, 4), close);
        ADD_FAILURE() << "a duplicate key was taken";
    } catch (const EMSSQLError& e) {
        EXPECT_TRUE(e.Message().contains("PRIMARY KEY")) << e.Message().toStdString();
    }
    TTimeValue back;
    h.GetValuesFromId("Heat", EncodeDate(2023, 12, 31), EncodeDate(2024, 1, 9), back);
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.At(1).Value, 3.5);
}

// ---- SCADA history ------------------------------------------------------------------------

QJsonArray ScadaCanned()
{
    return QJsonArray{
        Rows("RB_HistoryConfig", {QJsonArray{"HistoryLogSource", "nvarchar"}},
             {QJsonArray{"Flow"}, QJsonArray{"Temp 'A'"}}),
        Rows("FROM ObjectViewWithName", {QJsonArray{"VALUE", "float"}, QJsonArray{"Updated", "datetime"}},
             {QJsonArray{7.5, "2024-03-02 10:00:00"}, QJsonArray{1, "2024-02-20 10:00:00"}}),
        Rows("FROM HistoryViewWithName", {QJsonArray{"Value", "float"}, QJsonArray{"LocalTime", "datetime"}},
             {QJsonArray{3, "2024-03-01 06:00:00"}}),
        Rows("[LOG].[dbo].[LOG] WHERE", {QJsonArray{"DVAL", "float"}, QJsonArray{"DATE", "datetime"}},
             {QJsonArray{2, "2024-01-10 23:00:00"}}),
        Rows("Distinct ENAME", {QJsonArray{"ENAME", "nvarchar"}}, {QJsonArray{"P1"}, QJsonArray{"P2"}}),
    };
}

TEST(ScadaDb, BrumoListsSignalsAndReadsCurrentAndHistoryValues)
{
    TdsStandIn server("kx", "pw", ScadaCanned());
    ASSERT_TRUE(server.Started());
    TDataProviderBrumoSro p;
    QString emsg;
    ASSERT_TRUE(p.GetList(server.Server(), "sro", "kx", "pw", emsg)) << emsg.toStdString();
    EXPECT_EQ(p.AvailVars(), QStringList({"Flow", "Temp 'A'"}));
    p.SetURL(server.Server());
    p.SetDatabase("sro");
    p.SetUser("kx");
    p.SetPass("pw");
    p.ProviderItems().Add("Temp 'A'", 0);
    ASSERT_TRUE(p.UpdateProviderData(EncodeDate(2024, 3, 1), EncodeDateTime(2024, 3, 2, 12, 0, 0, 0), emsg))
        << emsg.toStdString();
    const TTimeValue& tv = p.ProviderItems().GetItems(0).TS();
    ASSERT_EQ(tv.Count(), 2);  // the history row and the current value updated in the period
    EXPECT_EQ(tv.At(0).Value, 3);
    EXPECT_EQ(tv.At(1).Time, EncodeDateTime(2024, 3, 2, 10, 0, 0, 0));
    // The history is asked from the start date to the end date, both at midnight; the
    // name with its quote went as a value.
    QJsonArray hist;
    for (const auto& v : server.Records("rpc"))
        if (v.toObject()["statement"].toString().contains("HistoryViewWithName"))
            for (const auto& x : v.toObject()["params"].toArray()) hist.append(x.toObject()["value"]);
    ASSERT_GE(hist.size(), 3);
    EXPECT_EQ(hist[hist.size() - 3], "Temp 'A'");
    EXPECT_TRUE(hist[hist.size() - 2].toString().startsWith("2024-03-01 00:00:00")) << hist[hist.size() - 2].toString().toStdString();
    EXPECT_TRUE(hist[hist.size() - 1].toString().startsWith("2024-03-02 00:00:00"));

    // A database without the configuration table: false, its message, an empty list.
    TdsStandIn bare("kx", "pw", {QJsonObject{{"match", "RB_HistoryConfig"}, {"error", "Invalid object name 'RB_HistoryConfig'."}}});
    EXPECT_FALSE(p.GetList(bare.Server(), "sro", "kx", "pw", emsg));
    EXPECT_TRUE(emsg.contains("Invalid object name")) << emsg.toStdString();
    EXPECT_TRUE(p.AvailVars().isEmpty());
}

TEST(ScadaDb, TarselConvertsUtcTimesWhenAsked)
{
    TdsStandIn server("kx", "pw", ScadaCanned());
    ASSERT_TRUE(server.Started());
    TDataProviderSroTarsel p;
    QString emsg;
    ASSERT_TRUE(p.GetList(server.Server(), "log", "kx", "pw", emsg));
    EXPECT_EQ(p.AvailVars(), QStringList({"P1", "P2"}));
    p.SetConvertToLocalTime(true);
    TDataProviderSroTarsel q;
    q.Assign(p);
    EXPECT_EQ(q.AvailVars(), p.AvailVars());
    EXPECT_FALSE(q.ConvertToLocalTime());  // not copied
    TTZI cet;  // UTC+1 in winter
    cet.Bias = -60;
    cet.DaylightBias = -60;
    cet.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    cet.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    TTimeValue tv;
    TSROTarselSQLHandler(server.Server(), "log", "kx", "pw", cet, true)
        .GetValuesFromAccessName("P1", EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 12), tv);
    ASSERT_EQ(tv.Count(), 1);
    EXPECT_EQ(tv.At(0).Time, EncodeDate(2024, 1, 11));  // 23:00 UTC is midnight of the next local day
    // The log is asked for the period's instants: its two midnights on the grid in UTC.
    const auto lastBounds = [&] {
        QStringList b;
        for (const auto& v : server.Records("rpc"))
            if (v.toObject()["statement"].toString().contains("[LOG].[dbo].[LOG] WHERE")) {
                b.clear();
                for (const auto& x : v.toObject()["params"].toArray()) b << x.toObject()["value"].toString().left(19);
            }
        return b.mid(b.size() - 2);
    };
    EXPECT_EQ(lastBounds(), QStringList({"2024-01-09 23:00:00", "2024-01-11 23:00:00"}));
    TSROTarselSQLHandler(server.Server(), "log", "kx", "pw", cet, false)
        .GetValuesFromAccessName("P1", EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 12), tv);
    EXPECT_EQ(tv.At(0).Time, EncodeDateTime(2024, 1, 10, 23, 0, 0, 0));
    EXPECT_EQ(lastBounds(), QStringList({"2024-01-10 00:00:00", "2024-01-12 00:00:00"}));
    // New York and Tokyo projects: their midnights' instants are asked, and the 23:00 UTC row
    // lands on its hour of the zone's standard time.
    for (const char* zoneName : {"America/New_York", "Asia/Tokyo"}) {
        SCOPED_TRACE(zoneName);
        const QTimeZone qz(zoneName);
        const int ahead = qz.standardTimeOffset(QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
        const auto midnightUtc = [&](int Day) {
            return QDateTime(QDate(2024, 1, Day), QTime(0, 0), QTimeZone::utc()).addSecs(-ahead).toString("yyyy-MM-dd HH:mm:ss");
        };
        TSROTarselSQLHandler(server.Server(), "log", "kx", "pw", TimeZoneInfoForYear(qz, 2024), true)
            .GetValuesFromAccessName("P1", EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 12), tv);
        EXPECT_EQ(lastBounds(), QStringList({midnightUtc(10), midnightUtc(12)}));
        ASSERT_EQ(tv.Count(), 1);
        EXPECT_EQ(DateTimeToMilliseconds(tv.At(0).Time), DateTimeToMilliseconds(IncMinute(EncodeDateTime(2024, 1, 10, 23, 0, 0, 0), ahead / 60)));
    }
}

TEST(ScadaDb, WhileTheServerStallsTheWindowKeepsRunningAndAbortEndsTheWait)
{
    TdsStandIn server("kx", "pw", ScadaCanned());
    ASSERT_TRUE(server.Started());
    TDataProviderSroTarsel p;
    p.SetURL(server.Server());
    p.SetDatabase("log");
    p.SetUser("kx");
    p.SetPass("pw");
    p.ProviderItems().Add("P1", 0);
    QString emsg;
    const TDateTime from = EncodeDate(2024, 1, 10), to = EncodeDate(2024, 1, 12);
    ASSERT_TRUE(p.UpdateProviderData(from, to, emsg)) << emsg.toStdString();
    ASSERT_EQ(p.ProviderItems().GetItems(0).TS().Count(), 1);

    // Bounded waits, so that a client that blocks the main thread fails here soon.
    TMSSQLHandler::SetCommandTimeout(10);
    TMSSQLHandler::SetLoginTimeout(5);
    const QString waiting = "Waiting for the SQL Server " + server.Server();
    const QString aborted = "The call to the SQL Server " + server.Server() + " was aborted by the user";
    // A read on an open connection.
    {
        TSROTarselSQLHandler h(server.Server(), "log", "kx", "pw", TTZI{}, false);
        test::ExpectAStalledReadToAbortAndKeepTheSeries(server.Pid(), waiting, aborted, h, "P1", from, to);
    }
    // An update whose login hangs.
    const test::TStalledCall call = test::CallWhileServerStalls(server.Pid(), waiting, [&] {
        EXPECT_FALSE(p.UpdateProviderData(from, to, emsg));
        return emsg;
    });
    EXPECT_EQ(call.Error, aborted);
    EXPECT_TRUE(call.AtOnce(1500)) << "the wait went on for " << call.AfterAbort
        << " ms after Abort (the main thread lagged up to " << call.Lag << " ms)";
    EXPECT_EQ(p.ProviderItems().GetItems(0).TS().Count(), 1) << "the series stays as it was";

    // The server itself is fine: the next update reads again.
    ASSERT_TRUE(p.UpdateProviderData(from, to, emsg)) << emsg.toStdString();
    EXPECT_EQ(p.ProviderItems().GetItems(0).TS().Count(), 1);

    // Unattended, a login the frozen server never answers ends with the login time-out.
    TMSSQLHandler::SetLoginTimeout(2);
    ASSERT_TRUE(test::FreezeProcess(server.Pid()));
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(p.UpdateProviderData(from, to, emsg));
    const qint64 waited = t.elapsed();
    test::ThawProcess(server.Pid());
    TMSSQLHandler::SetLoginTimeout(15);
    TMSSQLHandler::SetCommandTimeout(300);
    EXPECT_LT(waited, 10000) << "the login waited " << waited << " ms";
    EXPECT_FALSE(emsg.isEmpty());
    EXPECT_NE(emsg, aborted);
}

TEST(ScadaDb, TarselReadsTheSpringChangeHoursInDanishTime)
{
    const test::ZoneGuard zone("Europe/Copenhagen");
    const QJsonArray log{QJsonArray{"DVAL", "float"}, QJsonArray{"DATE", "datetime"}};
    TdsStandIn server("kx", "pw",
                      {Rows("[LOG].[dbo].[LOG] WHERE", log,
                            {QJsonArray{1, "2024-03-31 01:00:00"}, QJsonArray{2, "2024-03-31 02:00:00"},
                             QJsonArray{3, "2024-03-31 03:00:00"}})});
    ASSERT_TRUE(server.Started());
    const TTZI dk = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2024);
    for (const bool convert : {false, true}) {
        TTimeValue tv;
        TSROTarselSQLHandler(server.Server(), "log", "kx", "pw", dk, convert)
            .GetValuesFromAccessName("P1", EncodeDate(2024, 3, 31), EncodeDate(2024, 4, 1), tv);
        ASSERT_EQ(tv.Count(), 3);
        // As stored; or taken as UTC: 02:00, 03:00 and 04:00 of the grid's standard time
        // (03:00, 04:00 and 05:00 on the summer clock).
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(DateTimeToMilliseconds(tv.At(i).Time),
                      DateTimeToMilliseconds(EncodeDateTime(2024, 3, 31, 1 + i + (convert ? 1 : 0), 0, 0, 0)));
    }
}

}  // namespace seriestest
}  // namespace kx
