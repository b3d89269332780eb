// The town plant's SCADA history on a real MariaDB server that the test starts for itself.
#include "providers/sql/MySqlProviders.h"

#include "document/ObjectStreaming.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/Streams.h"
#include "providers/sql/SqlHelpers.h"
#include "tests/providers/StalledServer.h"
#include "tests/providers/ZoneGuard.h"
#include "tests/support/MariaDbServer.h"

#include <QtCore/QTimeZone>
#include <QtCore/QElapsedTimer>
#include <csignal>
#include <sys/types.h>

#include <gtest/gtest.h>

namespace kx {
namespace ovniktest {

using test::MariaDbServer;

const char* const SetupSql = R"(
CREATE DATABASE Ovnik_Ostevad;
CREATE DATABASE plant;
CREATE TABLE Ovnik_Ostevad.Historik (ID INT AUTO_INCREMENT PRIMARY KEY, `TimeStamp` DATETIME NOT NULL,
  T1 DECIMAL(10,3), `Flow ``x``` DOUBLE);
INSERT INTO Ovnik_Ostevad.Historik (`TimeStamp`, T1, `Flow ``x```) VALUES
  ('2024-01-09 12:00:00', 9, 9), ('2024-01-10 23:00:00', 1.5, 20.25), ('2024-01-11 00:00:00', 2.125, NULL),
  ('2024-01-11 10:00:00', 3, 30);
CREATE USER 'kx'@'127.0.0.1' IDENTIFIED BY 'Maria-Pw-1';
GRANT SELECT ON *.* TO 'kx'@'127.0.0.1';
)";

class OvnikDb : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new MariaDbServer;
        if (server->Started()) ready = server->Sql(QString::fromUtf8(SetupSql));
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server->Started() && ready) << server->Error().toStdString(); }
    static QString Port() { return QString::number(server->Port()); }
    static void Connection(TDataProviderSroOvnik& p)
    {
        p.SetURL("127.0.0.1");
        p.SetPORT(Port());
        p.SetDatabase("plant");  // the table is read from Ovnik_Ostevad whatever this says
        p.SetUser("kx");
        p.SetPass("Maria-Pw-1");
    }
    static inline MariaDbServer* server = nullptr;
    static inline bool ready = false;
};

TEST_F(OvnikDb, SignalsAreTheColumnsButTimeStampAndID)
{
    TDataProviderSroOvnik p;
    QString emsg;
    ASSERT_TRUE(p.GetList("127.0.0.1", Port(), "plant", "kx", "Maria-Pw-1", "/no/such/folder", emsg))
        << emsg.toStdString();
    EXPECT_EQ(p.AvailVars(), QStringList({"T1", "Flow `x`"}));
    EXPECT_EQ(p.TestConnect("127.0.0.1", Port(), "plant", "kx", "Maria-Pw-1", ""), "");
    // The driver finds its client library itself: an existing folder is kept as a
    // setting but the process's search path stays as it was.
    const QByteArray path = qgetenv("PATH");
    EXPECT_EQ(p.TestConnect("127.0.0.1", Port(), "plant", "kx", "Maria-Pw-1", QDir::tempPath()), "");
    EXPECT_EQ(qgetenv("PATH"), path);

    // A wrong password: the server's refusal, never the password.
    const QString answer = p.TestConnect("127.0.0.1", Port(), "plant", "kx", "Wrong-Maria-7", "");
    EXPECT_TRUE(answer.startsWith("Unable to connect to database: 127.0.0.1")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("Access denied")) << answer.toStdString();
    EXPECT_FALSE(answer.contains("Wrong-Maria-7"));
    EXPECT_FALSE(p.GetList("127.0.0.1", Port(), "plant", "kx", "Wrong-Maria-7", "", emsg));
    EXPECT_EQ(p.AvailVars(), QStringList({"T1", "Flow `x`"}));  // kept: no list came
    EXPECT_FALSE(emsg.contains("Wrong-Maria-7"));
}

TEST_F(OvnikDb, OnlyTheExactNamesTimeStampAndIDAreLeftOut)
{
    // MySQL's column names ignore case, so the other spelling is made by renaming.
    ASSERT_TRUE(server->Sql("ALTER TABLE Ovnik_Ostevad.Historik RENAME COLUMN `TimeStamp` TO `timestamp`;"));
    TDataProviderSroOvnik p;
    QString emsg;
    const bool ok = p.GetList("127.0.0.1", Port(), "plant", "kx", "Maria-Pw-1", "", emsg);
    ASSERT_TRUE(server->Sql("ALTER TABLE Ovnik_Ostevad.Historik RENAME COLUMN `timestamp` TO `TimeStamp`;"));
    ASSERT_TRUE(ok) << emsg.toStdString();
    EXPECT_EQ(p.AvailVars(), QStringList({"timestamp", "T1", "Flow `x`"}));
}

TEST_F(OvnikDb, ValuesFromTheStartDateToTheEndDateWithAndWithoutConversion)
{
    TDataProviderSroOvnik p;
    Connection(p);
    p.ProviderItems().Add("T1", 0);
    p.ProviderItems().Add("Flow `x`", 0);
    QString emsg;
    const TDateTime from = EncodeDateTime(2024, 1, 10, 6, 0, 0, 0), to = EncodeDateTime(2024, 1, 11, 12, 0, 0, 0);
    ASSERT_TRUE(p.UpdateProviderData(from, to, emsg)) << emsg.toStdString();
    const TTimeValue& t1 = p.ProviderItems().GetItems(0).TS();
    // 10 January 00:00 to 11 January 00:00, both included: the 10:00 row of the 11th is not.
    ASSERT_EQ(t1.Count(), 2);
    EXPECT_EQ(t1.At(0).Time, EncodeDateTime(2024, 1, 10, 23, 0, 0, 0));
    EXPECT_EQ(t1.At(0).Value, 1.5);
    EXPECT_EQ(t1.At(1).Value, 2.125);  // a DECIMAL column as a double
    const TTimeValue& flow = p.ProviderItems().GetItems(1).TS();
    ASSERT_EQ(flow.Count(), 1);  // its NULL left no point
    EXPECT_EQ(flow.At(0).Value, 20.25);

    // Times taken as UTC: the period's dates are asked as their instants (9 January 23:00
    // to 10 January 23:00 UTC): 23:00 UTC is midnight of the 11th at UTC+1, the period's last
    // hour; the UTC midnight row would lie an hour past it and is not read.
    TTZI cet;
    cet.Bias = -60;
    cet.DaylightBias = -60;
    cet.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    cet.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    TTimeValue tv;
    TSROOvnikMySQLHandler("127.0.0.1", Port(), "plant", "kx", "Maria-Pw-1", "", cet, true)
        .GetValuesFromAccessName("T1", from, to, tv);
    ASSERT_EQ(tv.Count(), 1);
    EXPECT_EQ(tv.At(0).Time, EncodeDate(2024, 1, 11));
    EXPECT_EQ(tv.At(0).Value, 1.5);

    // A signal the table lacks: the server's message, the items read before keep theirs.
    p.ProviderItems().Add("Gone", 0);
    EXPECT_FALSE(p.UpdateProviderData(from, to, emsg));
    EXPECT_TRUE(emsg.contains("Gone")) << emsg.toStdString();
    EXPECT_EQ(p.ProviderItems().GetItems(0).TS().Count(), 2);
}

TEST_F(OvnikDb, TheChangeDaysInDanishTimeReadHourByHour)
{
    // Rows at every UTC hour of the two Danish change days: 23 and 25 of them; the 02:00
    // row of 31 March is no local time here.
    const test::ZoneGuard zone("Europe/Copenhagen");
    const TTZI dk = TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2024);
    const struct {
        TDateTime FirstUtc;
        int Hours;
    } days[] = {{EncodeDateTime(2024, 3, 30, 23, 0, 0, 0), 23}, {EncodeDateTime(2024, 10, 26, 22, 0, 0, 0), 25}};
    for (const auto& d : days) {
        QStringList values;
        for (int i = 0; i < d.Hours; ++i)
            values << QStringLiteral("('%1', %2)")
                          .arg(FormatDateTime("yyyy-mm-dd hh:nn:ss", IncMinute(d.FirstUtc, 60 * i)))
                          .arg(i);
        ASSERT_TRUE(server->Sql("DELETE FROM Ovnik_Ostevad.Historik WHERE `TimeStamp` > '2024-02-01';"
                                "INSERT INTO Ovnik_Ostevad.Historik (`TimeStamp`, T1) VALUES " +
                                values.join(", ") + ";"));
        const TDateTime last = IncMinute(d.FirstUtc, 60 * (d.Hours - 1));
        TTimeValue tv;
        TSROOvnikMySQLHandler("127.0.0.1", Port(), "plant", "kx", "Maria-Pw-1", "", dk, false)
            .GetValuesFromAccessName("T1", d.FirstUtc, last + 1, tv);  // whole dates
        ASSERT_EQ(tv.Count(), d.Hours);
        for (int i = 0; i < d.Hours; ++i) {
            EXPECT_EQ(DateTimeToMilliseconds(tv.At(i).Time), DateTimeToMilliseconds(IncMinute(d.FirstUtc, 60 * i)));
            EXPECT_EQ(tv.At(i).Value, i);
        }
        // Taken as UTC ("Convert to local time"): every row on its own hour of the grid's
        // standard time (UTC+1), the autumn's two 02:00 of the wall clock at 01:00 and 02:00.
        TSROOvnikMySQLHandler("127.0.0.1", Port(), "plant", "kx", "Maria-Pw-1", "", dk, true)
            .GetValuesFromAccessName("T1", d.FirstUtc, last + 1, tv);  // whole dates
        ASSERT_EQ(tv.Count(), d.Hours);
        for (int i = 0; i < d.Hours; ++i) {
            EXPECT_EQ(DateTimeToMilliseconds(tv.At(i).Time), DateTimeToMilliseconds(IncMinute(d.FirstUtc, 60 * (i + 1))));
            EXPECT_EQ(tv.At(i).Value, i);
        }
        const TDateTime day = DateOf(d.FirstUtc) + 1;
        if (d.Hours == 25) {
            EXPECT_EQ(tv.Value(day + 1.0 / 24), 2);  // UTC 00:00, the first 02:00 on the wall
            EXPECT_EQ(tv.Value(day + 2.0 / 24), 3);  // UTC 01:00, the second
        }
    }
    // A whole year of UTC rows, and some hours on either side, read by a Copenhagen, a New
    // York and a Tokyo project: with the flag the period (1 January to 1 January, both
    // midnights included) is asked as its instants, so the grid's first hour holds the UTC row
    // of the zone's standard offset before midnight (31 December 23:00 in Danish time) and
    // its last the one a year later; without it the rows are read at their stamps.
    QStringList year;
    const TDateTime jan1 = EncodeDate(2025, 1, 1);
    for (int h = -10; h <= 8770; ++h)
        year << QStringLiteral("('%1', %2)").arg(FormatDateTime("yyyy-mm-dd hh:nn:ss", IncHour(jan1, h))).arg(h);
    ASSERT_TRUE(server->Sql("DELETE FROM Ovnik_Ostevad.Historik WHERE `TimeStamp` > '2024-02-01';"
                            "INSERT INTO Ovnik_Ostevad.Historik (`TimeStamp`, T1) VALUES " +
                            year.join(", ") + ";"));
    for (const char* zoneName : {"Europe/Copenhagen", "America/New_York", "Asia/Tokyo"}) {
        const QTimeZone qz(zoneName);
        const int ahead = qz.standardTimeOffset(QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc())) / 3600;
        const struct {
            bool Convert;
            int FirstRow, LastRow;  // the rows (hours from 1 January 2025 00:00 UTC) at the first and last grid hour
        } flags[] = {{true, -ahead, 8760 - ahead}, {false, 0, 8760}};
        for (const auto& f : flags) {
            SCOPED_TRACE(testing::Message() << zoneName << " " << f.Convert);
            TTimeValue tv;
            TSROOvnikMySQLHandler("127.0.0.1", Port(), "plant", "kx", "Maria-Pw-1", "", TimeZoneInfoForYear(qz, 2025), f.Convert)
                .GetValuesFromAccessName("T1", jan1, EncodeDateTime(2026, 1, 1, 12, 0, 0, 0), tv);
            ASSERT_EQ(tv.Count(), 8761);
            EXPECT_EQ(DateTimeToMilliseconds(tv.At(0).Time), DateTimeToMilliseconds(jan1));
            EXPECT_EQ(tv.At(0).Value, f.FirstRow);
            EXPECT_EQ(DateTimeToMilliseconds(tv.At(8760).Time), DateTimeToMilliseconds(EncodeDate(2026, 1, 1)));
            EXPECT_EQ(tv.At(8760).Value, f.LastRow);
        }
    }
    year.clear();
    for (int h = 0; h < 8760; ++h)
        year << QStringLiteral("('%1', %2)").arg(FormatDateTime("yyyy-mm-dd hh:nn:ss", IncHour(jan1, h))).arg(h);
    ASSERT_TRUE(server->Sql("DELETE FROM Ovnik_Ostevad.Historik WHERE `TimeStamp` > '2024-02-01';"
                            "INSERT INTO Ovnik_Ostevad.Historik (`TimeStamp`, T1) VALUES " +
                            year.join(", ") + ";"));
    TTimeValue tv;
    TSROOvnikMySQLHandler("127.0.0.1", Port(), "plant", "kx", "Maria-Pw-1", "", dk, true)
        .GetValuesFromAccessName("T1", jan1, EncodeDate(2026, 1, 1), tv);
    ASSERT_EQ(tv.Count(), 8760);
    for (int h = 0; h < 8760; ++h) {
        ASSERT_EQ(DateTimeToMilliseconds(tv.At(h).Time), DateTimeToMilliseconds(IncHour(jan1, h + 1))) << h;
        ASSERT_EQ(tv.At(h).Value, h);
    }
    ASSERT_TRUE(server->Sql("DELETE FROM Ovnik_Ostevad.Historik WHERE `TimeStamp` > '2024-02-01';"));
}

TEST_F(OvnikDb, AServerThatStopsAnsweringAfterTheLoginEndsTheReadWithAnError)
{
    const int kept = TMySQLHandler::ReadWriteTimeoutSeconds;
    TMySQLHandler::ReadWriteTimeoutSeconds = 2;
    TSROOvnikMySQLHandler h("127.0.0.1", Port(), "plant", "kx", "Maria-Pw-1", "", TTZI(), false);
    // The server is frozen, not gone: the socket stays open and nothing comes back.
    ASSERT_TRUE(test::FreezeProcess(server->Pid()));
    QElapsedTimer t;
    t.start();
    QString raised;
    try {
        TTimeValue tv;
        h.GetValuesFromAccessName("T1", EncodeDate(2024, 1, 10), EncodeDate(2024, 1, 11), tv);
    } catch (const std::exception& e) {
        raised = QString::fromUtf8(e.what());
    }
    const qint64 waited = t.elapsed();
    test::ThawProcess(server->Pid());
    TMySQLHandler::ReadWriteTimeoutSeconds = kept;
    EXPECT_FALSE(raised.isEmpty()) << "a stalled read must fail";
    EXPECT_TRUE(raised.contains("127.0.0.1") && raised.contains("read time-out of 2 s")) << raised.toStdString();
    EXPECT_LT(waited, 15000) << "the read waited " << waited << " ms";
}

TEST_F(OvnikDb, WhileTheServerStallsTheWindowKeepsRunningAndAbortEndsTheWaitAtOnce)
{
    ASSERT_EQ(TMySQLHandler::ReadWriteTimeoutSeconds, 60);
    TDataProviderSroOvnik p;
    Connection(p);
    p.ProviderItems().Add("T1", 0);
    QString emsg;
    const TDateTime from = EncodeDate(2024, 1, 10), to = EncodeDate(2024, 1, 11);
    ASSERT_TRUE(p.UpdateProviderData(from, to, emsg)) << emsg.toStdString();
    ASSERT_EQ(p.ProviderItems().GetItems(0).TS().Count(), 2);

    const QString waiting = "Waiting for the MySQL server 127.0.0.1";
    const QString aborted = "The call to the MySQL server 127.0.0.1 was aborted by the user";

    // A read on an open connection: its socket is shut down and the read ends at once.
    {
        TSROOvnikMySQLHandler h("127.0.0.1", Port(), "plant", "kx", "Maria-Pw-1", "", TTZI(), false);
        test::ExpectAStalledReadToAbortAndKeepTheSeries(server->Pid(), waiting, aborted, h, "T1", from, to);
    }
    // An update whose login hangs: the wait ends, the login is left to its own time-out.
    const test::TStalledCall call = test::CallWhileServerStalls(server->Pid(), waiting, [&] {
        EXPECT_FALSE(p.UpdateProviderData(from, to, emsg));
        return emsg;
    });
    EXPECT_EQ(call.Error, aborted);
    EXPECT_TRUE(call.AtOnce(1500)) << "the wait went on for " << call.AfterAbort
        << " ms after Abort (the main thread lagged up to " << call.Lag << " ms)";
    EXPECT_EQ(p.ProviderItems().GetItems(0).TS().Count(), 2) << "the series stays as it was";

    // The server itself is fine: the next update reads again.
    ASSERT_TRUE(p.UpdateProviderData(from, to, emsg)) << emsg.toStdString();
    EXPECT_EQ(p.ProviderItems().GetItems(0).TS().Count(), 2);
}

TEST(OvnikProvider, SettingsCopyAndStreamSealed)
{
    TDataProviderSroOvnik p;
    p.SetURL("plant-host");
    p.SetPORT("3307");
    p.SetPass("Ovnik-Secret-4");
    p.SetDllPath("/opt/mysql/lib");
    p.AvailVars() = {"T1"};
    p.SetConvertToLocalTime(true);
    TDataProviderSroOvnik q;
    q.Assign(p);
    EXPECT_EQ(q.AvailVars(), p.AvailVars());
    EXPECT_FALSE(q.ConvertToLocalTime());  // not copied
    EXPECT_TRUE(q.URL().isEmpty());        // only the settings its class declares
    TDataProviderBaseMySql base;
    base.Assign(p);
    EXPECT_EQ(base.PORT(), "3307");
    EXPECT_EQ(base.DllPath(), "/opt/mysql/lib");
    TMemoryStream s;
    WriteObjectToStream(s, p);
    EXPECT_FALSE(QByteArray(static_cast<const char*>(s.Memory()), int(s.Size())).contains("Ovnik-Secret-4"));
    s.SetPosition(0);
    TDataProviderSroOvnik r;
    ReadObjectFromStream(s, r, true);
    EXPECT_EQ(r.Pass(), "Ovnik-Secret-4");
    EXPECT_TRUE(r.ConvertToLocalTime());
    EXPECT_EQ(r.DllPath(), "/opt/mysql/lib");
}

}  // namespace ovniktest
}  // namespace kx
