// NEAS in projects of their own zones: the day-ahead bids of the Danish clock-change days,
// one hourly bid per UTC hour of the local day, and the market data asked for the period's
// instants and kept on the calculation grid.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>

#include "document/KVSubData.h"
#include "formula/KVCTimeValue.h"
#include "providers/web/DataProviderNEAS.h"
#include "tests/providers/WsStandIn.h"
#include "tests/trading/TradingFixture.h"
#include "timeseries/ExtCondData.h"
#include "trading/DayAheadBlockBids.h"

namespace kx::test {
namespace {

class NeasChangeDays : public TradingFixture {};

TEST_F(NeasChangeDays, TheSpringDayGoesAs23HourlyBidsAndTheAutumnDayAs25)
{
    RegisterSubDataClasses();
    RegisterExtCondClasses();
    TKVMain& m = AddAlternative();
    TKVSubData& ext = Node(m.Root(), "TExtCond");
    ext.SetBaseID(ridExtCondCalc);
    TTZIPersistent zone;
    zone.SetTimeZoneInfo(TimeZoneInfoForYear(QTimeZone("Europe/Copenhagen"), 2024));
    static_cast<TExtCond*>(ext.BaseData())->SetTimeZoneInfo(zone);
    ASSERT_EQ(ProviderProjectTimeZone(), zone.TimeZoneInfo());

    WsStandIn server("neas_standin.py");
    ASSERT_GT(server.Port(), 0);
    TDataProviderNEAS p;
    p.SetWSURL(server.Url("/"));
    p.SetWSUser(WsUser);
    p.SetWSPass(WsPass);
    p.SetSiteId("S1");
    TNEASTradeUnitItem& u = p.TradedUnits().Add();
    u.Name = "Boiler 7";
    u.UnitIdStr = "U7";
    p.EnsureProviders();
    const struct {
        TDateTime Day;
        QStringList Bids;  // "from-to amount" in UTC
    } days[] = {
        {EncodeDate(2024, 3, 31),
         {"23:00-00:00 1",  "00:00-01:00 2",  "01:00-02:00 4",  "02:00-03:00 5",  "03:00-04:00 6",  "04:00-05:00 7",
          "05:00-06:00 8",  "06:00-07:00 9",  "07:00-08:00 10", "08:00-09:00 11", "09:00-10:00 12", "10:00-11:00 13",
          "11:00-12:00 14", "12:00-13:00 15", "13:00-14:00 16", "14:00-15:00 17", "15:00-16:00 18", "16:00-17:00 19",
          "17:00-18:00 20", "18:00-19:00 21", "19:00-20:00 22", "20:00-21:00 23", "21:00-22:00 24"}},
        {EncodeDate(2024, 10, 27),
         {"22:00-23:00 1",  "23:00-00:00 2",  "00:00-01:00 3",  "01:00-02:00 3",  "02:00-03:00 4",
          "03:00-04:00 5",  "04:00-05:00 6",  "05:00-06:00 7",  "06:00-07:00 8",  "07:00-08:00 9",
          "08:00-09:00 10", "09:00-10:00 11", "10:00-11:00 12", "11:00-12:00 13", "12:00-13:00 14",
          "13:00-14:00 15", "14:00-15:00 16", "15:00-16:00 17", "16:00-17:00 18", "17:00-18:00 19",
          "18:00-19:00 20", "19:00-20:00 21", "20:00-21:00 22", "21:00-22:00 23", "22:00-23:00 24"}},
    };
    for (const auto& d : days) {
        server.Configure({});
        TDayAheadData data;
        // Local hour h bids h + 1 MW.
        for (int h = 0; h < 24; ++h) data.HourlyBids().Amount().InsertTimeValue(d.Day + h / 24.0, h + 1);
        data.HourlyBids().Amount().InsertTimeValue(d.Day + 1, 0);
        p.PrepareDayAheadDelivery(d.Day, d.Day + 1);
        QString emsg;
        ASSERT_TRUE(p.DeliverDayAheadData(u.DayAheadUID, d.Day, d.Day + 1, data, false, false, emsg))
            << emsg.toStdString();
        ASSERT_TRUE(p.DeliverDayAheadDataFinal(emsg)) << emsg.toStdString();
        QStringList bids;
        for (const QJsonValue& v : server.Record()["bids"].toObject()["U7"].toArray()) {
            const QJsonObject b = v.toObject();
            if (b["BidType"].toObject()["Name"].toString() != "Spot") continue;
            bids << QStringLiteral("%1-%2 %3")
                        .arg(b["FromUtc"].toString().mid(11, 5), b["ToUtc"].toString().mid(11, 5))
                        .arg(b["TotalQuantityMw"].toDouble());
        }
        EXPECT_EQ(bids, d.Bids) << bids.join(" | ").toStdString();
    }
}

// The spot prognosis of a summer day: the period's grid start and end go out as their UTC
// instants, the service's UTC hours land on the zone's standard time (Qt's zone database the
// oracle), and of the points the service sends around the period none is kept outside it.
TEST_F(NeasChangeDays, MarketDataAreAskedForThePeriodsInstantsAndKeptOnTheGrid)
{
    RegisterSubDataClasses();
    RegisterExtCondClasses();
    WsStandIn server("neas_standin.py");
    ASSERT_GT(server.Port(), 0);
    for (const TProjectZone& z : ProjectZones) {
        const char* zoneName = z.Zone;
        SCOPED_TRACE(zoneName);
        KVMainList().Clear();
        const QTimeZone qz(zoneName);
        TKVMain& m = AddAlternative();
        TKVSubData& ext = Node(m.Root(), "TExtCond");
        ext.SetBaseID(ridExtCondCalc);
        TTZIPersistent zone;
        zone.SetTimeZoneInfo(TimeZoneInfoForYear(qz, 2024));
        static_cast<TExtCond*>(ext.BaseData())->SetTimeZoneInfo(zone);
        const int standard = qz.standardTimeOffset(QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
        const QDateTime startUtc = QDateTime(QDate(2024, 7, 1), QTime(0, 0), QTimeZone::utc()).addSecs(-standard);
        // UTC hours from three before the period's first to three after its last, hour k
        // priced k euros (a .NET service's seven fraction digits on the first).
        QStringList points;
        for (int k = -3; k < 27; ++k)
            points << QStringLiteral(R"({"Start":"%1","PrognosisTime":"2024-06-30T08:00:00Z","Value":%2})")
                          .arg(startUtc.addSecs(3600 * k).toString(k == -3 ? "yyyy-MM-ddTHH:mm:ss.0000000Z" : "yyyy-MM-ddTHH:mm:ssZ"))
                          .arg(k);
        server.Configure({{"market", "[{\"DataPoints\":[" + points.join(',') + "]}]"}});
        TDataProviderNEAS p;
        p.SetWSURL(server.Url("/"));
        p.SetWSUser(WsUser);
        p.SetWSPass(WsPass);
        p.EnsureProviders();
        const TDateTime start = EncodeDate(2024, 7, 1), end = EncodeDate(2024, 7, 2);
        QString emsg;
        ASSERT_TRUE(p.UpdateProviderData(start, end, emsg)) << emsg.toStdString();
        QString asked;
        for (const QJsonValue& c : server.Calls())
            if (c.toObject()["path"].toString().contains("MarketData")) asked = c.toObject()["path"].toString();
        EXPECT_TRUE(asked.endsWith(QStringLiteral("start=%1.000Z&end=%2.000Z")
                                       .arg(startUtc.toString("yyyy-MM-ddTHH:mm:ss"), startUtc.addSecs(86400).toString("yyyy-MM-ddTHH:mm:ss"))))
            << asked.toStdString();
        const TTimeValue& tv = p.ProviderItems().GetItem(p.WestSpotPrognosisUID())->TS();
        ASSERT_EQ(tv.Count(), 24);
        for (int g = 0; g < 24; ++g) {
            EXPECT_EQ(DateTimeToMilliseconds(tv.Times()[size_t(g)]), DateTimeToMilliseconds(IncHour(start, g))) << g;
            EXPECT_DOUBLE_EQ(tv.ValuesArray()[size_t(g)], g * 7.45) << g;
        }
    }
}

}  // namespace
}  // namespace kx::test
