#include "providers/sql/MSSQLHandler.h"

#include "platform/rtl/DateUtils.h"
#include "tests/providers/TdsStandIn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QProcess>
#include <QtSql/QSqlRecord>

namespace kx {
namespace {

using test::TdsStandIn;

QJsonArray ProcNames()
{
    return QJsonArray{QJsonObject{{"match", "sysobjects"},
                                  {"columns", QJsonArray{QJsonArray{"NAME", "nvarchar"}}},
                                  {"rows", QJsonArray{QJsonArray{"GetValues"}, QJsonArray{"GetHeaders"}}}}};
}

// The password of the stand-in's login: every character that could end or add an ODBC
// or OLE DB attribute.
const QString Tricky = QStringLiteral("pa;ss\"w}o'rd=x");

TEST(MSSQLHandler, ConnectionStringForms)
{
    const TTZI utc{};
    TMSSQLHandler none("srv", "db", "", "", utc);
    EXPECT_EQ(none.ConnectionString(), "Initial Catalog=db;Data Source=srv");
    EXPECT_EQ(none.DBProvider(), "SQLOLEDB.1");
    TMSSQLHandler passOnly("srv", "db", "", "pw", utc);
    EXPECT_EQ(passOnly.ConnectionString(),
              "Persist Security Info=False;User ID=;Password=pw;Initial Catalog=db;Data Source=srv");
    TMSSQLHandler quoted("srv", "db", "u", "a;b\"c", utc);
    EXPECT_EQ(quoted.ConnectionString(),
              "Persist Security Info=False;User ID=u;Password=\"a;b\"\"c\";Initial Catalog=db;Data Source=srv");
    TMSSQLHandler odbc("tcp:host,1444", "d}b", "u", "p;w}", utc);
    const QString s = odbc.OdbcConnectionString();
    EXPECT_TRUE(s.contains("SERVER={host};PORT={1444};DATABASE={d}b};UID={u};PWD={p;w}}")) << s.toStdString();
    // Braces cannot hold "};": refused, without showing the value.
    TMSSQLHandler inject("srv", "db", "u", "x};SERVER=elsewhere", utc);
    try {
        inject.OdbcConnectionString();
        FAIL();
    } catch (const EMSSQLError& e) {
        EXPECT_TRUE(e.Message().contains("password"));
        EXPECT_FALSE(e.Message().contains("elsewhere"));
    }
    EXPECT_EQ(TMSSQLHandler::QuoteIdentifier("a]b"), "[a]]b]");
}

TEST(MSSQLHandler, ThroughOdbcAndFreeTdsAgainstTheStandIn)
{
    TdsStandIn server("kx", Tricky, ProcNames());
    ASSERT_TRUE(server.Started());
    {
        TMSSQLHandler h(server.Server(), "plant", "kx", Tricky, TTZI{});
        ASSERT_NO_THROW(h.Connect()) << QJsonDocument(server.Records()).toJson().toStdString();
        TSqlRows q = h.Query("Select [NAME] from sysobjects where type = 'P'");
        const int c = q.record().indexOf("NAME");
        QStringList names;
        while (q.next()) names << q.value(c).toString();
        EXPECT_EQ(names, QStringList({"GetValues", "GetHeaders"}));
    }
    // The password reached the server unchanged: no character of it split an attribute.
    const QJsonArray logins = server.Records("login");
    ASSERT_FALSE(logins.isEmpty());
    EXPECT_EQ(logins[0]["password"].toString(), Tricky);
    EXPECT_EQ(logins[0]["database"].toString(), "plant");

    // A refused login: the server's message, without the password.
    TMSSQLHandler wrong(server.Server(), "plant", "kx", "Secret-wrong-1", TTZI{});
    try {
        wrong.Connect();
        FAIL() << "a wrong password connected";
    } catch (const EMSSQLError& e) {
        EXPECT_TRUE(e.Message().contains("Login failed for user 'kx'")) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains("Secret-wrong-1"));
    }
    EXPECT_FALSE(wrong.Connected());
}

TEST(MSSQLHandler, OutsideClientsReadTheSameRowsFromTheStandIn)
{
    TdsStandIn server("kx", "pw", ProcNames());
    ASSERT_TRUE(server.Started());
    QProcess tsql;
    tsql.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TDSVER", "7.4");
    tsql.setProcessEnvironment(env);
    tsql.start("tsql", {"-H", "127.0.0.1", "-p", QString::number(server.Port()), "-U", "kx", "-P", "pw"});
    ASSERT_TRUE(tsql.waitForStarted());
    tsql.write("Select [NAME] from sysobjects\ngo\nquit\n");
    tsql.closeWriteChannel();
    ASSERT_TRUE(tsql.waitForFinished(test::WaitLimitMs));
    const QString out = QString::fromUtf8(tsql.readAll());
    EXPECT_TRUE(out.contains("GetValues\nGetHeaders\n")) << out.toStdString();

    QProcess py;
    py.setProcessChannelMode(QProcess::MergedChannels);
    py.start("/usr/bin/python3",
             {"-c", QStringLiteral("import pytds\n"
                                   "c = pytds.connect(server='127.0.0.1', port=%1, user='kx', password='pw', "
                                   "autocommit=True)\n"
                                   "cur = c.cursor(); cur.execute('Select [NAME] from sysobjects')\n"
                                   "print(','.join(r[0] for r in cur.fetchall()))\n")
                        .arg(server.Port())});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(QString::fromUtf8(py.readAll()).trimmed(), "GetValues,GetHeaders");
}

TEST(MSSQLHandler, UnreachableServerAndIntegratedLoginGiveMessages)
{
    int port = 0;
    {  // a port nobody listens on: the stand-in's, once it has gone
        TdsStandIn gone("kx", "pw", {});
        ASSERT_TRUE(gone.Started());
        port = gone.Port();
    }
    TMSSQLHandler::SetLoginTimeout(5);
    TMSSQLHandler closed(QStringLiteral("127.0.0.1,%1").arg(port), "db", "kx",
                         "Secret-pass-2", TTZI{});
    try {
        closed.Connect();
        FAIL() << "connected to a closed port";
    } catch (const EMSSQLError& e) {
        EXPECT_TRUE(e.Message().contains("20009"))
            << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains("Secret-pass-2"));
    }
    EXPECT_FALSE(closed.Connected());

    TMSSQLHandler integrated("127.0.0.1", "db", "", "", TTZI{});
    try {
        integrated.Connect();
        FAIL();
    } catch (const EMSSQLError& e) {
        EXPECT_TRUE(e.Message().contains("not available")) << e.Message().toStdString();
    }
}

TEST(MSSQLHandler, UtcToLocalIsExactAtBothClockChanges)
{
    // Central European rules: UTC+1, summer UTC+2 from the last Sunday of March 02:00
    // to the last Sunday of October 03:00 (local wall-clock times).
    TTZI cet;
    cet.Bias = -60;
    cet.DaylightBias = -60;
    cet.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    cet.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    // 01:00 UTC of 31 March 2024 is the jump: 03:00 local; the old rule gave 02:00 and
    // left 04:00 without an hour.
    struct Case {
        TDateTime Utc, Local;
    } cases[] = {
        {EncodeDateTime(2024, 3, 31, 0, 30, 0, 0), EncodeDateTime(2024, 3, 31, 1, 30, 0, 0)},
        {EncodeDateTime(2024, 3, 31, 1, 0, 0, 0), EncodeDateTime(2024, 3, 31, 3, 0, 0, 0)},
        {EncodeDateTime(2024, 3, 31, 2, 0, 0, 0), EncodeDateTime(2024, 3, 31, 4, 0, 0, 0)},
        {EncodeDateTime(2024, 10, 27, 0, 30, 0, 0), EncodeDateTime(2024, 10, 27, 2, 30, 0, 0)},
        {EncodeDateTime(2024, 10, 27, 1, 30, 0, 0), EncodeDateTime(2024, 10, 27, 2, 30, 0, 0)},
        {EncodeDateTime(2024, 10, 27, 2, 0, 0, 0), EncodeDateTime(2024, 10, 27, 3, 0, 0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TMSSQLHandler::UtcToLocalTime(c.Utc, cet), c.Local, 1e-9) << c.Utc;
    // Back: the repeated hour is its first pass, the missing hour read as standard time.
    EXPECT_NEAR(TMSSQLHandler::LocalToUtcTime(EncodeDateTime(2024, 10, 27, 2, 30, 0, 0), cet),
                EncodeDateTime(2024, 10, 27, 0, 30, 0, 0), 1e-9);
    EXPECT_NEAR(TMSSQLHandler::LocalToUtcTime(EncodeDateTime(2024, 3, 31, 2, 30, 0, 0), cet),
                EncodeDateTime(2024, 3, 31, 1, 30, 0, 0), 1e-9);
    EXPECT_NEAR(TMSSQLHandler::LocalToUtcTime(EncodeDateTime(2024, 1, 1, 0, 0, 0, 0), cet),
                EncodeDateTime(2023, 12, 31, 23, 0, 0, 0), 1e-9);
    EXPECT_NEAR(TMSSQLHandler::UtcToLocalTime(EncodeDateTime(2024, 7, 1, 12, 0, 0, 0), TTZI{}),
                EncodeDateTime(2024, 7, 1, 12, 0, 0, 0), 1e-12);
    EXPECT_EQ(DateTimeToUnixSeconds(EncodeDate(1970, 1, 1)), 0);
    EXPECT_EQ(DateTimeToUnixSeconds(EncodeDateTime(1969, 12, 31, 23, 0, 0, 0)), -3600);
    EXPECT_NEAR(UnixSecondsToDateTime(86400), EncodeDate(1970, 1, 2), 1e-12);
}

}  // namespace
}  // namespace kx
