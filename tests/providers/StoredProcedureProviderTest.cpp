#include "providers/sql/MssqlStoredProcedure.h"

#include "document/ObjectStreaming.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/Persistent.h"
#include "platform/stream/Streams.h"
#include "tests/providers/TdsStandIn.h"
#include "tests/support/TestSupport.h"
#include "trading/providers/DataProviderFileLineReader.h"
#include "trading/providers/DataProviderCalc.h"

#include <gtest/gtest.h>

#include <QtCore/QTimeZone>

#include <QtCore/QJsonDocument>

namespace kx {
namespace {

using test::TdsStandIn;

QJsonObject Rows(const char* match, QJsonArray columns, QJsonArray rows)
{
    return QJsonObject{{"match", match}, {"columns", columns}, {"rows", rows}};
}

QJsonArray Canned()
{
    return QJsonArray{
        Rows("sysobjects", {QJsonArray{"NAME", "nvarchar"}}, {QJsonArray{"GetValues"}, QJsonArray{"GetHeaders"}}),
        Rows("[GetHeaders]", {QJsonArray{"COLUMN_NAME", "nvarchar"}},
             {QJsonArray{"Temp_In"}, QJsonArray{"Flow"}, QJsonArray{"OutTemp"}}),
        Rows("[GetValues]", {QJsonArray{"UnixTimestamp", "bigint"}, QJsonArray{"A", "float"}, QJsonArray{"B", "float"}},
             {QJsonArray{0, 1.5, QJsonValue()}, QJsonArray{3600, 2.5, 7}}),
        Rows("[Odd]]Name]", {QJsonArray{"UnixTimestamp", "bigint"}, QJsonArray{"A", "float"}}, {}),
        QJsonObject{{"match", "EXEC []"}, {"error", "Could not find stored procedure ''."}},
        QJsonObject{{"match", "[Slow]"}, {"delay", 4}, {"columns", QJsonArray{QJsonArray{"COLUMN_NAME", "nvarchar"}}},
                    {"rows", QJsonArray{QJsonArray{"late"}}}},
    };
}

struct StoredProcedureDb : ::testing::Test {
    StoredProcedureDb() : server("kx", "pw", Canned()) {}
    TdsStandIn server;
    QJsonObject LastRpc() const
    {
        // The call itself, not the driver's release of the prepared statement after it.
        QJsonObject last;
        for (const auto& r : server.Records("rpc"))
            if (r.toObject()["name"].toString() != "#15") last = r.toObject();
        return last;
    }
    // The values bound to the call, in order (the statement and its declarations left out).
    QJsonArray BoundValues() const
    {
        QJsonArray out;
        for (const auto& p : LastRpc()["params"].toArray())
            out.append(p.toObject()["value"]);
        // sp_prepexec: the handle, the declarations and the statement come first.
        for (int i = 0; i < 3 && !out.isEmpty(); ++i) out.removeFirst();
        return out;
    }
};

TEST_F(StoredProcedureDb, ProcedureNamesAndHeaders)
{
    ASSERT_TRUE(server.Started());
    TDataProviderMssqlStoredProcedureData p;
    QString emsg = "kept";
    ASSERT_TRUE(p.GetStoredProcedureNames(server.Server(), "db", "kx", "pw", emsg));
    EXPECT_EQ(emsg, "kept");  // not cleared on success
    EXPECT_EQ(p.StoredProcedureNames(), QStringList({"GetValues", "GetHeaders"}));
    const QString sql = server.Records("batch").last().toObject()["sql"].toString();
    EXPECT_TRUE(sql.contains("'sp_dropdiagram'") && sql.contains("category = 0")) << sql.toStdString();

    ASSERT_TRUE(p.GetList(server.Server(), "db", "kx", "pw", "GetHeaders", emsg));
    EXPECT_TRUE(emsg.isEmpty());
    EXPECT_EQ(p.AvailVars(), QStringList({"Temp_In", "Flow", "OutTemp"}));

    // An empty headers name: the server's message, and the list is left empty.
    EXPECT_FALSE(p.GetList(server.Server(), "db", "kx", "pw", "", emsg));
    EXPECT_TRUE(emsg.contains("Could not find stored procedure")) << emsg.toStdString();
    EXPECT_TRUE(p.AvailVars().isEmpty());

    // A wrong login: false, a message without the password.
    EXPECT_FALSE(p.GetStoredProcedureNames(server.Server(), "db", "kx", "Wrong-pass-9", emsg));
    EXPECT_TRUE(emsg.contains("Login failed"));
    EXPECT_FALSE(emsg.contains("Wrong-pass-9"));
    EXPECT_EQ(p.StoredProcedureNames(), QStringList({"GetValues", "GetHeaders"}));
}

TEST_F(StoredProcedureDb, ValuesWithoutConversion)
{
    ASSERT_TRUE(server.Started());
    TDataProviderMssqlStoredProcedureData p;
    p.SetURL(server.Server());
    p.SetDatabase("db");
    p.SetUser("kx");
    p.SetPass("pw");
    p.SetStoredProcedureName("GetValues");
    p.ProviderItems().Add("A", 0).TS().InsertTimeValue(100, 1);  // emptied by the fetch
    p.ProviderItems().Add("B", 0);
    QString emsg;
    ASSERT_TRUE(p.UpdateProviderData(EncodeDate(1970, 1, 1), EncodeDate(1970, 1, 2), emsg))
        << emsg.toStdString();
    const TTimeValue& a = p.ProviderItems().GetItems(0).TS();
    const TTimeValue& b = p.ProviderItems().GetItems(1).TS();
    ASSERT_EQ(a.Count(), 2);
    EXPECT_NEAR(a.Times()[0], EncodeDate(1970, 1, 1), 1e-12);  // UnixTimestamp 0
    EXPECT_EQ(a.ValuesArray()[0], 1.5);
    ASSERT_EQ(b.Count(), 1);  // its null left no point
    EXPECT_NEAR(b.Times()[0], EncodeDateTime(1970, 1, 1, 1, 0, 0, 0), 1e-9);
    EXPECT_EQ(BoundValues(), (QJsonArray{0, 86400, "A,B"}));
    EXPECT_TRUE(LastRpc()["statement"].toString().contains("[GetValues] @start_time = @P1, @end_time = @P2, "
                                                          "@field_names = @P3"))
        << LastRpc()["statement"].toString().toStdString();

    // A column missing from the result is an error that becomes the message.
    p.ProviderItems().Add("C", 0);
    EXPECT_FALSE(p.UpdateProviderData(EncodeDate(1970, 1, 1), EncodeDate(1970, 1, 2), emsg));
    EXPECT_TRUE(emsg.contains("C")) << emsg.toStdString();
}

TEST_F(StoredProcedureDb, ConversionAsksForTheUtcPeriodAndQuotesTheName)
{
    ASSERT_TRUE(server.Started());
    TTZI cet;  // one hour ahead of UTC in winter
    cet.Bias = -60;
    cet.DaylightBias = -60;
    cet.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    cet.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    TMssqlStoredProcedureSQLHandler h(server.Server(), "db", "kx", "pw", cet, true);
    TDataProviderItems items;
    items.Add("A", 0);
    h.GetValuesFromAccessName("GetValues", items, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2));
    const int64_t start = (EncodeDateTime(2023, 12, 31, 23, 0, 0, 0) - EncodeDate(1970, 1, 1)) * 86400 + 0.5;
    EXPECT_EQ(BoundValues(), (QJsonArray{qint64(start), qint64(start + 86400), "A"}));
    // The stand-in answers its 1970 rows whatever it is asked: outside the period they are
    // not kept.
    EXPECT_EQ(items.GetItems(0).TS().Count(), 0);
    h.GetValuesFromAccessName("GetValues", items, EncodeDate(1970, 1, 1), EncodeDate(1970, 1, 2));
    ASSERT_EQ(items.GetItems(0).TS().Count(), 2);
    EXPECT_NEAR(items.GetItems(0).TS().Times()[0], EncodeDateTime(1970, 1, 1, 1, 0, 0, 0), 1e-9);  // local

    // New York and Tokyo projects ask for their own midnights' instants; without the flag
    // the period goes out as it is.
    for (const char* zoneName : {"America/New_York", "Asia/Tokyo"}) {
        SCOPED_TRACE(zoneName);
        const QTimeZone qz(zoneName);
        const int ahead = qz.standardTimeOffset(QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
        const qint64 midnight = QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
        for (const bool convert : {true, false}) {
            TMssqlStoredProcedureSQLHandler(server.Server(), "db", "kx", "pw", TimeZoneInfoForYear(qz, 2024), convert)
                .GetValuesFromAccessName("GetValues", items, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2));
            const qint64 first = midnight - (convert ? ahead : 0);
            EXPECT_EQ(BoundValues(), (QJsonArray{first, first + 86400, "A"})) << convert;
        }
    }

    // A name holding "]" stays one identifier.
    h.GetValuesFromAccessName("Odd]Name", items, EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2));
    EXPECT_TRUE(LastRpc()["statement"].toString().startsWith("EXEC [Odd]]Name] @start_time"));
}

TEST_F(StoredProcedureDb, AProcedureOverTheCommandTimeOutFails)
{
    ASSERT_TRUE(server.Started());
    TMSSQLHandler::SetCommandTimeout(1);
    TDataProviderMssqlStoredProcedureData p;
    QString emsg;
    const bool ok = p.GetList(server.Server(), "db", "kx", "pw", "Slow", emsg);
    TMSSQLHandler::SetCommandTimeout(300);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(emsg.contains("timeout", Qt::CaseInsensitive)) << emsg.toStdString();
    EXPECT_TRUE(p.AvailVars().isEmpty());
}

TEST(StoredProcedureProvider, SettingsCopyStreamSealedAndRegister)
{
    TDataProviderMssqlStoredProcedureData p;
    p.SetURL("srv");
    p.SetPass("Clear-Secret-7");
    p.SetStoredProcedureName("V");
    p.StoredProcedureNames() = {"V", "H"};
    p.SetConvertToLocalTime(true);
    TDataProviderMssqlStoredProcedureData q;
    q.Assign(p);
    EXPECT_EQ(q.StoredProcedureNames(), p.StoredProcedureNames());
    EXPECT_TRUE(q.ConvertToLocalTime());
    EXPECT_TRUE(q.URL().isEmpty());  // only the settings its class declares

    // Connection settings copy between SQL Server providers, the password stays sealed
    // in the stream and opens again.
    TDataProviderBaseMsSql base;
    base.Assign(p);
    EXPECT_EQ(base.URL(), "srv");
    EXPECT_EQ(base.Pass(), "Clear-Secret-7");
    // The kinds as the start-up enters them (the trading module's first).
    RegisterTextFileProvider();
    RegisterStoredProcedureProvider();
    TMemoryStream s;
    WriteObjectToStream(s, p);
    const QByteArray bytes(static_cast<const char*>(s.Memory()), int(s.Size()));
    EXPECT_FALSE(bytes.contains("Clear-Secret-7"));
    EXPECT_FALSE(QString::fromUtf8(bytes).contains("Clear-Secret-7"));
    s.SetPosition(0);
    TDataProviderMssqlStoredProcedureData r;
    ReadObjectFromStream(s, r, true);
    EXPECT_EQ(r.Pass(), "Clear-Secret-7");
    EXPECT_EQ(r.StoredProcedureNames(), p.StoredProcedureNames());

    // The register offers the text-file and stored-procedure kinds for adding, never the base.
    QStringList adds;
    const TDataProviderRegList& list = GetDataProviderRegList();
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list.GetItem(i).AvailableForAdd) adds << list.GetItem(i).Name;
    EXPECT_EQ(adds, QStringList({"Text file reader", "MSSQL Stored Procedure database reader"}));
}

}  // namespace
}  // namespace kx
