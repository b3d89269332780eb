// The trading party DC's stored procedures against the TDS stand-in: what each call sends
// (parameters in order, the series texts), how its rows are read, and the provider's
// reading and delivery as the trading module calls them.
#include "providers/sql/DCSQLHandler.h"

#include "document/ObjectStreaming.h"
#include "formula/KVCUtils.h"
#include "platform/rtl/DateUtils.h"
#include "platform/stream/Streams.h"
#include "tests/providers/TdsStandIn.h"
#include "document/KVSubData.h"
#include "tests/providers/ZoneGuard.h"
#include "tests/trading/TradingFixture.h"
#include "timeseries/ExtCondData.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

#include <vector>

namespace kx {
namespace dctest {

using test::TdsStandIn;

QJsonObject Rows(const char* match, QJsonArray columns, QJsonArray rows, const char* when = nullptr)
{
    QJsonObject o{{"match", match}, {"columns", columns}, {"rows", rows}};
    if (when) o["when"] = when;
    return o;
}

QJsonObject Status(const char* match, const char* status, const char* when = nullptr)
{
    QJsonObject o{{"match", match}, {"output", status}};
    if (when) o["when"] = when;
    return o;
}

// 24 hourly rows of a day from its UTC midnight, value base + hour.
QJsonArray Hours(const char* day, double base)
{
    QJsonArray rows;
    for (int h = 0; h < 24; ++h)
        rows.append(QJsonArray{QStringLiteral("%1 %2:00:00").arg(QLatin1String(day)).arg(h, 2, 10, QChar(u'0')),
                               base + h});
    return rows;
}

QJsonArray Canned()
{
    const QJsonArray fc{QJsonArray{"DeliveryDateTimeUTC", "datetime"}, QJsonArray{"Price", "float"}};
    return QJsonArray{
        // 1 May: both forecasts, the later one wins; 2 May: only the 08:30 one.
        Rows("[spGetSpotForecasts]", fc, Hours("2024-05-01", 10), "2024-05-01 08:30"),
        Rows("[spGetSpotForecasts]", fc, Hours("2024-05-01", 20), "2024-05-01 10:00"),
        Rows("[spGetSpotForecasts]", fc, Hours("2024-05-02", 30), "2024-05-02 08:30"),
        Rows("[spGetSpotForecasts]", fc, {}, "2024-05-02 10:00"),
        Rows("[spGetProductionSchedule]", {QJsonArray{"PeriodBeginUtc", "datetime"}, QJsonArray{"Value", "float"}},
             {QJsonArray{"2024-05-01 06:00:00", 4}, QJsonArray{QJsonValue(), 99}, QJsonArray{"2024-05-02 12:00:00", 7}}),
        Rows("[spGetSpotProductions]", {QJsonArray{"PeriodBeginUTC", "datetime"}, QJsonArray{"Volume", "float"}},
             {QJsonArray{"2024-05-01 07:00:00", 12.5}}),
        Rows("[spGetBlockBids]",
             {QJsonArray{"DeliveryBeginUTC", "datetime"}, QJsonArray{"DeliveryEndUTC", "datetime"},
              QJsonArray{"Volume", "float"}, QJsonArray{"Price", "float"}},
             {QJsonArray{"2024-05-01 08:00:00", "2024-05-01 11:00:00", 5, 300},
              QJsonArray{"2024-05-01 08:00:00", "2024-05-01 11:00:00", 6, 310},  // same pair: skipped
              QJsonArray{"2024-05-01 12:00:00", "2024-05-01 16:00:00", 0, 320},  // no volume: none
              QJsonArray{"2024-05-01 12:00:00", "2024-05-01 16:00:00", 2, 330}}),
        Rows("[spGetReserveAuctions]",
             {QJsonArray{"PeriodBeginUTC", "datetime"}, QJsonArray{"VolumeUp", "float"}, QJsonArray{"PriceUp", "float"},
              QJsonArray{"VolumeDown", "float"}, QJsonArray{"PriceDown", "float"}},
             {QJsonArray{"2024-05-01 05:00:00", 8, 90, -3, 40}}),
        Status("[spInsertSpotProductions]", "succes", "2024-05-01"),
        Status("[spInsertSpotProductions]", "SUCCESS", "2024-05-02"),
        Status("[spInsertSpotProductions]", "", "2024-05-03"),
        Status("[spInsertBlockBids]", "SUCCES"),
        Status("[spInsertReserveAuctions]", "SUCCES"),
    };
}

struct DCDb : ::testing::Test {
    DCDb() : server("kx", "pw", Canned()) {}
    ~DCDb() override { SimulatedTimeTestMode = false; }
    TdsStandIn server;

    // The calls of one procedure, in order.
    QList<QJsonObject> Calls(const QString& procedure) const
    {
        QList<QJsonObject> out;
        for (const auto& r : server.Records("rpc"))
            if (r.toObject()["name"].toString() == procedure) out << r.toObject();
        return out;
    }
    static QJsonArray Values(const QJsonObject& call)
    {
        QJsonArray v;
        for (const auto& p : call["params"].toArray()) v.append(p.toObject()["value"]);
        return v;
    }
    std::unique_ptr<TDCSQLHandler> Handler()
    {
        auto h = std::make_unique<TDCSQLHandler>(server.Server(), "dc", "kx", "pw", TTZI{});
        h->Data().Sender = "Plant";
        h->Data().Receiver = "DC";
        h->Data().ProductionUnit = "CHP1";
        return h;
    }
    void SetUp(TDataProviderDC& p) const
    {
        p.SetURL(server.Server());
        p.SetDatabase("dc");
        p.SetUser("kx");
        p.SetPass("pw");
        p.SetPlantName("Plant");
        p.SetUnitName("CHP1");
    }
    static void Now(TDateTime t)
    {
        SimulatedNow = t;
        SimulatedTimeTestMode = true;
    }
};

TEST(DCProvider, ANewProviderItsItemsAndItsDeadline)
{
    TDataProviderDC p;
    EXPECT_EQ(p.DCName(), "DC");
    ASSERT_EQ(p.ProviderItems().Count(), 2);
    EXPECT_EQ(p.ProviderItems().GetItems(0).Name(), "Spot price prognosis");
    EXPECT_EQ(p.ProviderItems().GetItems(0).UID(), p.PrognosisUID());
    EXPECT_EQ(p.ProviderItems().GetItems(1).Name(), "Production schedule");
    EXPECT_EQ(p.ProviderItems().GetItems(1).UID(), p.ProdSchedUID());
    ASSERT_EQ(p.DayAheadItems().Count(), 1);
    EXPECT_EQ(p.DayAheadItems().GetItems(0).Name(), "Day ahead");
    ASSERT_EQ(p.PriceAmountItems().Count(), 2);
    EXPECT_EQ(p.PriceAmountItems().GetItems(0).UID(), p.RegUID());
    EXPECT_EQ(p.PriceAmountItems().GetItems(1).Name(), "Primary");
    for (uint32_t id : {p.PrognosisUID(), p.ProdSchedUID(), p.RegUID(), p.PrimaryUID()}) EXPECT_LE(id, 2147483646u);
    EXPECT_EQ(p.DayAheadDeadLine(EncodeDateTime(2024, 5, 1, 17, 3, 0, 0)), EncodeDateTime(2024, 5, 1, 10, 50, 0, 0));

    // The settings and the ids come back from the stream; the password stays sealed.
    p.SetPlantName("Plant A");
    p.SetPass("Dc-Secret-5");
    TDataProviderDC q;
    q.Assign(p);  // only what the class declares
    EXPECT_EQ(q.PlantName(), "Plant A");
    EXPECT_EQ(q.PrimaryUID(), p.PrimaryUID());
    EXPECT_TRUE(q.Pass().isEmpty());
    TMemoryStream s;
    WriteObjectToStream(s, p);
    EXPECT_FALSE(QByteArray(static_cast<const char*>(s.Memory()), int(s.Size())).contains("Dc-Secret-5"));
    s.SetPosition(0);
    TDataProviderDC r;
    ReadObjectFromStream(s, r, true);
    EXPECT_EQ(r.PlantName(), "Plant A");
    EXPECT_EQ(r.Pass(), "Dc-Secret-5");
    EXPECT_EQ(r.RegUID(), p.RegUID());
    ASSERT_EQ(r.ProviderItems().Count(), 2);
    EXPECT_EQ(r.ProviderItems().GetItems(0).UID(), p.PrognosisUID());
}

TEST_F(DCDb, SeriesTexts)
{
    ASSERT_TRUE(server.Started());
    auto h = Handler();
    const TDateTime day = EncodeDate(2024, 5, 2);
    TDCSQLBlockBids bids{{day + 8 / 24.0, day + 11 / 24.0, 300.5, 5},
                         {day + 21 / 24.0, day + 1, 310, 2}};
    EXPECT_EQ(h->BlockBidsTimeSeriesText(bids), "CHP1;9-11;5;300.5;CHP1;22-24;2;310;");
    EXPECT_EQ(h->BlockBidsTimeSeriesText({}), "CHP1;1;0;0");

    // The value of an hour is the one a second after the hour began.
    TTimeValue power;
    power.InsertTimeValue(day, 1.25);
    power.InsertTimeValue(day + 1 / 24.0 + 1 / 86400.0, 3);  // counts from hour 2 on
    power.InsertTimeValue(day + 23 / 24.0, 0.00001);
    const QString text = h->HourlyTimeSeriesText(day, power, nullptr);
    EXPECT_EQ(text.count(u';'), 24 * 4);
    EXPECT_TRUE(text.startsWith("CHP1;1;1.25;-1500;CHP1;2;3;-1500;")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("CHP1;24;1E-5;-1500;") || text.endsWith("CHP1;24;1e-05;-1500;")) << text.toStdString();

    TTimeValue price;
    price.InsertTimeValue(day, 45);
    EXPECT_EQ(h->PrimaryBlocksTimeSeriesText(day, power, price).left(36), "CHP1;1-4;1.25;45;CHP1;5-8;3;45;CHP1;");
}

TEST_F(DCDb, DeadlinesStatusAndBlockLength)
{
    ASSERT_TRUE(server.Started());
    auto h = Handler();
    const TDateTime may1 = EncodeDate(2024, 5, 1), may2 = EncodeDate(2024, 5, 2), may3 = EncodeDate(2024, 5, 3);
    TTimeValue power;
    power.InsertTimeValue(may1, 2);
    QString msg;

    // 10:30:00 on the day before is in time, a second later it is not, and nothing goes out.
    Now(EncodeDateTime(2024, 4, 30, 10, 30, 0, 0));
    EXPECT_TRUE(h->InsertSpotProductions(may1, power, msg)) << msg.toStdString();  // "succes" counts
    Now(EncodeDateTime(2024, 4, 30, 10, 30, 1, 0));
    EXPECT_FALSE(h->InsertSpotProductions(may1, power, msg));
    EXPECT_TRUE(msg.startsWith("Deadline (") && msg.endsWith(") exceeded")) << msg.toStdString();
    ASSERT_EQ(Calls("spInsertSpotProductions").size(), 1);

    // The parameters in order: the day, the parties, unit, currency, the 24 lines, the status.
    const QJsonArray v = Values(Calls("spInsertSpotProductions")[0]);
    ASSERT_EQ(v.size(), 7);
    EXPECT_EQ(v[0], "2024-05-01");
    EXPECT_EQ(v[1], "Plant");
    EXPECT_EQ(v[2], "DC");
    EXPECT_EQ(v[3], "MW");
    EXPECT_EQ(v[4], "DKK");
    EXPECT_EQ(v[5].toString().count("CHP1;"), 24);

    // A second final S and an empty status are failures, the latter with a message too.
    Now(EncodeDateTime(2024, 4, 1, 9, 0, 0, 0));
    EXPECT_FALSE(h->InsertSpotProductions(may2, power, msg));
    EXPECT_EQ(msg, "SUCCESS");
    EXPECT_FALSE(h->InsertSpotProductions(may3, power, msg));
    EXPECT_FALSE(msg.isEmpty());

    // A block of 2 hours 59 minutes is refused before anything is sent.
    const int before = Calls("spInsertBlockBids").size();
    TDCSQLBlockBids shortBid{{may1 + 8 / 24.0, may1 + 8 / 24.0 + 179 / 1440.0, 100, 1}};
    EXPECT_FALSE(h->InsertBlockBids(may1, shortBid, msg));
    EXPECT_EQ(msg, "Block has to be minimum 3 hours");
    EXPECT_EQ(Calls("spInsertBlockBids").size(), before);
    EXPECT_TRUE(h->InsertBlockBids(may1, {}, msg)) << msg.toStdString();
    EXPECT_EQ(Values(Calls("spInsertBlockBids").last())[5], "CHP1;1;0;0");
}

TEST_F(DCDb, UpdateReadsTwoForecastsAndTheScheduleOfEveryDay)
{
    ASSERT_TRUE(server.Started());
    TDataProviderDC p;
    SetUp(p);
    QString emsg = "old";
    ASSERT_TRUE(p.UpdateProviderData(EncodeDate(2024, 5, 1), EncodeDateTime(2024, 5, 3, 12, 0, 0, 0), emsg))
        << emsg.toStdString();
    const auto fc = Calls("spGetSpotForecasts");
    ASSERT_EQ(fc.size(), 6);
    QStringList times;
    for (const auto& c : fc) times << Values(c)[1].toString();
    EXPECT_EQ(times, QStringList({"2024-05-01 08:30", "2024-05-01 10:00", "2024-05-02 08:30", "2024-05-02 10:00",
                                  "2024-05-03 08:30", "2024-05-03 10:00"}));
    EXPECT_EQ(Values(fc[0])[2], "DC");  // read from DC for the plant
    EXPECT_EQ(Values(fc[0])[3], "Plant");
    EXPECT_EQ(Values(fc[0])[4], "DK1");
    EXPECT_EQ(Calls("spGetProductionSchedule").size(), 3);
    EXPECT_EQ(Values(Calls("spGetProductionSchedule")[0]).last(), "CHP1");

    const TTimeValue& prices = p.ProviderItems().GetItem(p.PrognosisUID())->TS();
    EXPECT_EQ(prices.Value(EncodeDateTime(2024, 5, 1, 5, 0, 0, 0)), 25);  // the 10:00 forecast
    EXPECT_EQ(prices.Value(EncodeDateTime(2024, 5, 2, 5, 0, 0, 0)), 35);  // only the 08:30 one came
    const TTimeValue& sched = p.ProviderItems().GetItem(p.ProdSchedUID())->TS();
    EXPECT_EQ(sched.Value(EncodeDateTime(2024, 5, 1, 6, 0, 0, 0)), 4);
    EXPECT_EQ(sched.Value(EncodeDateTime(2024, 5, 2, 12, 0, 0, 0)), 7);
    for (int32_t i = 0; i < sched.Count(); ++i) EXPECT_NE(sched.At(i).Value, 99);  // the row without a time

    // A wrong password: the message without it, and the series kept.
    p.SetPass("Wrong-Dc-Pass");
    EXPECT_FALSE(p.UpdateProviderData(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 2), emsg));
    EXPECT_TRUE(emsg.contains("Login failed")) << emsg.toStdString();
    EXPECT_FALSE(emsg.contains("Wrong-Dc-Pass"));
    EXPECT_EQ(sched.Value(EncodeDateTime(2024, 5, 1, 6, 0, 0, 0)), 4);
}

TEST_F(DCDb, ADayAheadDeliveryAsTheTradingModuleMakesItAndTheReadBack)
{
    ASSERT_TRUE(server.Started());
    TDataProviderDC p;
    SetUp(p);
    const TDateTime day = EncodeDate(2024, 5, 1);
    Now(EncodeDateTime(2024, 4, 30, 9, 15, 0, 0));
    TDayAheadData bids;
    bids.HourlyBids().Amount().InsertTimeValue(day, 10);
    bids.HourlyBids().Amount().InsertTimeValue(day + 6 / 24.0, 12.5);
    bids.BlockBids().Add(450, 8, day + 8 / 24.0, day + 11 / 24.0, 0, false);
    bids.BlockBids().Add(500, 9, day + 1 + 8 / 24.0, day + 1 + 11 / 24.0, 0, false);  // the next day: not sent
    const uint32_t uid = p.DayAheadItems().GetItems(0).UID();
    QString emsg;
    p.PrepareDayAheadDelivery(day, day + 1);
    ASSERT_TRUE(p.DeliverDayAheadData(uid, day, day + 1, bids, false, false, emsg)) << emsg.toStdString();
    ASSERT_TRUE(p.DeliverDayAheadDataFinal(emsg));
    ASSERT_EQ(Calls("spInsertSpotProductions").size(), 1);
    const QString spot = Values(Calls("spInsertSpotProductions")[0])[5].toString();
    EXPECT_TRUE(spot.startsWith("CHP1;1;10;-1500;")) << spot.toStdString();
    EXPECT_TRUE(spot.contains("CHP1;7;12.5;-1500;"));
    ASSERT_EQ(Calls("spInsertBlockBids").size(), 1);
    EXPECT_EQ(Values(Calls("spInsertBlockBids")[0])[5], "CHP1;9-11;8;450;");

    // Read back: the spot production's hour and the two distinct bids with volume.
    TDayAheadData back;
    back.BlockBids().Add(1, 1, day + 2 / 24.0, day + 5 / 24.0, 0, false);  // replaced
    ASSERT_TRUE(p.UpdateDayAheadData(uid, day, day + 1, back, false, emsg)) << emsg.toStdString();
    EXPECT_EQ(back.HourlyBids().Amount().Value(day + 7.5 / 24), 12.5);
    EXPECT_EQ(back.HourlyBids().Amount().Value(day + 3 / 24.0), 0);
    ASSERT_EQ(back.BlockBids().Count(), 2);
    EXPECT_EQ(back.BlockBids().GetItems(0).Amount(), 5);
    EXPECT_EQ(back.BlockBids().GetItems(1).Price(), 330);

    // Too late: the deadline's message, nothing more sent.
    Now(EncodeDateTime(2024, 4, 30, 11, 0, 0, 0));
    EXPECT_FALSE(p.DeliverDayAheadData(uid, day, day + 1, bids, false, false, emsg));
    EXPECT_TRUE(emsg.startsWith("Deadline")) << emsg.toStdString();
    EXPECT_EQ(Calls("spInsertSpotProductions").size(), 1);
}

TEST_F(DCDb, ReserveAuctions)
{
    ASSERT_TRUE(server.Started());
    TDataProviderDC p;
    SetUp(p);
    const TDateTime day = EncodeDate(2024, 5, 1);
    TPriceAmountData up, down;
    TPriceAmountDataList pad{&up, &down};
    QString emsg;
    p.PriceAmountItems().Add("Other", 777);
    try {
        p.UpdateReserveMarketData(777, day, day + 1, pad, emsg);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Auction type not determined");
    }
    EXPECT_FALSE(p.UpdateReserveMarketData(12345, day, day + 1, pad, emsg));  // no such item: false, no message
    EXPECT_TRUE(emsg.isEmpty());
    ASSERT_TRUE(p.UpdateReserveMarketData(p.PrimaryUID(), day, day + 1, pad, emsg)) << emsg.toStdString();
    EXPECT_EQ(Values(Calls("spGetReserveAuctions")[0])[5], "Primary");
    EXPECT_EQ(up.Amount().Value(day + 5.5 / 24), 8);
    EXPECT_EQ(down.Price().Value(day + 5.5 / 24), 40);

    // Three series are refused before anything is sent.
    auto h = Handler();
    TTimeValue a, b, c;
    EXPECT_FALSE(h->InsertReserveAuctions(day, atManual, {&a, &b, &c}, emsg));
    EXPECT_EQ(emsg, "Invalid input!");
    // A manual bid below DC's allocation (8 MW upward at 05:00) is refused.
    Now(EncodeDateTime(2024, 5, 1, 1, 0, 0, 0));
    TTimeValue ua, upr, da, dpr;
    ua.InsertTimeValue(day, 5);
    da.InsertTimeValue(day, -4);
    EXPECT_FALSE(h->InsertReserveAuctions(day, atManual, {&ua, &upr, &da, &dpr}, emsg));
    EXPECT_TRUE(emsg.startsWith("Invalid input: The manual upward regulation capacity (5) is less than the allocated "
                                "volume (8)"))
        << emsg.toStdString();
    EXPECT_EQ(h->Data().Sender, "Plant");  // swapped back
    EXPECT_EQ(Values(Calls("spGetReserveAuctions").last())[1], "DC");  // the allocation asked from DC's side
    EXPECT_TRUE(Calls("spInsertReserveAuctions").isEmpty());
    // Enough upward capacity: sent as 48 hourly lines without the final ";".
    ua.InsertTimeValue(day, 9);
    ASSERT_TRUE(h->InsertReserveAuctions(day, atManual, {&ua, &upr, &da, &dpr}, emsg)) << emsg.toStdString();
    const QJsonArray v = Values(Calls("spInsertReserveAuctions")[0]);
    EXPECT_EQ(v[5], "Manual");
    EXPECT_EQ(v[6].toString().count("CHP1;"), 48);
    EXPECT_TRUE(v[6].toString().endsWith("CHP1;24;-4;0")) << v[6].toString().toStdString();
}

class DCZones : public test::TradingFixture {
protected:
    // The project's zone as its external conditions hold it.
    void SetProjectZone(const QTimeZone& Zone) { AddAlternativeInZone(Zone, 2025); }
    static void SetUp(TDataProviderDC& p, const TdsStandIn& server)
    {
        p.SetURL(server.Server());
        p.SetDatabase("dc");
        p.SetUser("kx");
        p.SetPass("pw");
        p.SetPlantName("Plant");
        p.SetUnitName("CHP1");
    }
};

// Every UTC hour is traced by its count from the start of 2025 (UTC).
qint64 HourCode(const QDateTime& Utc)
{
    return QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()).secsTo(Utc) / 3600;
}

// DC's rows of a local day: its UTC hours (23 in spring, 25 in autumn), valued by their codes.
QJsonArray DayRows(const QDate& Day, const QTimeZone& Zone, double Sign)
{
    QJsonArray rows;
    const QDateTime end = QDateTime(Day.addDays(1), QTime(0, 0), Zone).toUTC();
    for (QDateTime u = QDateTime(Day, QTime(0, 0), Zone).toUTC(); u < end; u = u.addSecs(3600))
        rows.append(QJsonArray{u.toString("yyyy-MM-dd HH:mm:ss"), Sign * double(HourCode(u))});
    return rows;
}

// The forecast and the schedule land on the grid (the zone's standard time; Qt's zone
// database the oracle): the period's 24 grid hours each hold the UTC hour they stand for,
// the first and the last, both passes of the autumn's repeated hour and the hours around
// the spring gap, nothing outside the period; the delivery days asked for are the local
// days of the period's instants.
TEST_F(DCZones, TheForecastAndTheScheduleLandOnTheGridHourByHour)
{
    const QJsonArray fc{QJsonArray{"DeliveryDateTimeUTC", "datetime"}, QJsonArray{"Price", "float"}};
    const QJsonArray sc{QJsonArray{"PeriodBeginUtc", "datetime"}, QJsonArray{"Value", "float"}};
    for (const TProjectZone& z : ProjectZones) {
        KVMainList().Clear();
        const QTimeZone qz(z.Zone);
        SetProjectZone(qz);
        const int standard = qz.standardTimeOffset(QDateTime(QDate(2025, 1, 1), QTime(0, 0), QTimeZone::utc()));
        for (const QDate& day : {QDate(2025, 1, 1), z.Spring, z.Autumn}) {
            SCOPED_TRACE(std::string(z.Zone) + " " + day.toString(Qt::ISODate).toStdString());
            QJsonArray canned;
            for (int k = -1; k <= 1; ++k) {
                const QDate d = day.addDays(k);
                const QByteArray text = d.toString(Qt::ISODate).toLatin1();
                canned.append(Rows("[spGetSpotForecasts]", fc, DayRows(d, qz, 1), (text + " 10:00").constData()));
                canned.append(Rows("[spGetProductionSchedule]", sc, DayRows(d, qz, -1), text.constData()));
            }
            TdsStandIn server("kx", "pw", canned);
            ASSERT_TRUE(server.Started());
            TDataProviderDC p;
            SetUp(p, server);
            const TDateTime start = EncodeDate(day.year(), day.month(), day.day());
            QString emsg;
            ASSERT_TRUE(p.UpdateProviderData(start, start + 1, emsg)) << emsg.toStdString();
            const QDateTime startUtc = QDateTime(day, QTime(0, 0), QTimeZone::utc()).addSecs(-standard);
            const TTimeValue& prices = p.ProviderItems().GetItem(p.PrognosisUID())->TS();
            const TTimeValue& sched = p.ProviderItems().GetItem(p.ProdSchedUID())->TS();
            ASSERT_EQ(sched.Count(), 24);
            for (int g = 0; g < 24; ++g) {
                const double code = double(HourCode(startUtc.addSecs(3600 * g)));
                EXPECT_EQ(prices.Value(IncMinute(start, 60 * g + 30)), code) << g;
                EXPECT_EQ(DateTimeToMilliseconds(sched.Times()[size_t(g)]), DateTimeToMilliseconds(IncHour(start, g))) << g;
                EXPECT_EQ(sched.ValuesArray()[size_t(g)], -code) << g;
            }
            EXPECT_EQ(DateTimeToMilliseconds(prices.Times().front()), DateTimeToMilliseconds(start));
            EXPECT_LT(DateTimeToMilliseconds(prices.Times().back()), DateTimeToMilliseconds(start + 1));
            // The delivery days: those the period's instants fall in on the wall clock.
            QStringList asked, wanted;
            for (const auto& r : server.Records("rpc"))
                if (r.toObject()["name"].toString() == "spGetProductionSchedule")
                    asked << r.toObject()["params"].toArray().first().toObject()["value"].toString();
            const QDateTime localEnd = startUtc.addSecs(86400).toTimeZone(qz);
            for (QDate d = startUtc.toTimeZone(qz).date(); QDateTime(d, QTime(0, 0), qz) < localEnd; d = d.addDays(1))
                wanted << d.toString(Qt::ISODate);
            EXPECT_EQ(asked, wanted);
        }
    }
}

// A UTC time a procedure answers twice is refused with its rows, the items kept as they were;
// a forecast row without a time leaves no hour at 1899.
TEST_F(DCZones, ATimeAnsweredTwiceIsRefusedWithItsRows)
{
    SetProjectZone(QTimeZone("Europe/Copenhagen"));
    const QJsonArray fc{QJsonArray{"DeliveryDateTimeUTC", "datetime"}, QJsonArray{"Price", "float"}};
    const QJsonArray sc{QJsonArray{"PeriodBeginUtc", "datetime"}, QJsonArray{"Value", "float"}};
    const auto schedule = [&](const QJsonArray& Rows3) {
        return QJsonArray{Rows("[spGetSpotForecasts]", fc,
                               {QJsonArray{QJsonValue(), 9}, QJsonArray{"2025-01-01 00:00:00", 5}}, "2025-01-01 10:00"),
                          Rows("[spGetProductionSchedule]", sc, Rows3, "2025-01-01")};
    };
    TdsStandIn good("kx", "pw", schedule({QJsonArray{"2025-01-01 00:00:00", 2}, QJsonArray{"2025-01-01 05:00:00", 3}}));
    ASSERT_TRUE(good.Started());
    TDataProviderDC p;
    SetUp(p, good);
    QString emsg;
    ASSERT_TRUE(p.UpdateProviderData(EncodeDate(2025, 1, 1), EncodeDate(2025, 1, 2), emsg)) << emsg.toStdString();
    const TTimeValue& prices = p.ProviderItems().GetItem(p.PrognosisUID())->TS();
    const TTimeValue& sched = p.ProviderItems().GetItem(p.ProdSchedUID())->TS();
    ASSERT_EQ(prices.Count(), 2) << "the hour and its end, no hour at 1899";
    EXPECT_EQ(DateTimeToMilliseconds(prices.Times().front()), DateTimeToMilliseconds(EncodeDateTime(2025, 1, 1, 1, 0, 0, 0)))
        << "UTC 00:00 is 01:00 on the grid";
    EXPECT_EQ(sched.ValuesArray(), (std::vector<double>{2, 3}));

    TdsStandIn twice("kx", "pw",
                     schedule({QJsonArray{"2025-01-01 00:00:00", 7}, QJsonArray{"2025-01-01 05:00:00", 8},
                               QJsonArray{"2025-01-01 00:00:00", 9}}));
    ASSERT_TRUE(twice.Started());
    p.SetURL(twice.Server());
    EXPECT_FALSE(p.UpdateProviderData(EncodeDate(2025, 1, 1), EncodeDate(2025, 1, 2), emsg));
    EXPECT_TRUE(emsg.contains("spGetProductionSchedule: row 3 repeats the time 2025-01-01 00:00:00 of row 1"))
        << emsg.toStdString();
    EXPECT_EQ(sched.ValuesArray(), (std::vector<double>{2, 3})) << "the schedule kept as it was";
}

// Python's pytds, an outside client, gets the same status and date-times from the stand-in.
TEST_F(DCDb, AnOutsideClientReadsTheStatusAndTheTimesToo)
{
    ASSERT_TRUE(server.Started());
    QProcess py;
    py.setProcessChannelMode(QProcess::MergedChannels);
    py.start("/usr/bin/python3",
             {"-c", QStringLiteral("import pytds\n"
                                   "c = pytds.connect(server='127.0.0.1', port=%1, user='kx', password='pw', "
                                   "autocommit=True)\n"
                                   "cur = c.cursor()\n"
                                   "o = cur.callproc('spInsertBlockBids', ('2024-05-01', "
                                   "pytds.output(param_type='NVARCHAR(250)')))\n"
                                   "cur.callproc('spGetSpotProductions', ('2024-05-01',))\n"
                                   "print(o[1], cur.fetchall()[0][0].isoformat())\n")
                        .arg(server.Port())});
    ASSERT_TRUE(py.waitForFinished(test::WaitLimitMs));
    EXPECT_EQ(QString::fromUtf8(py.readAll()).trimmed(), "SUCCES 2024-05-01T07:00:00");
}

}  // namespace dctest
}  // namespace kx
