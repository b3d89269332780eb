// NEAS's day-ahead bids of the Danish clock-change days, in a project whose time zone is
// Danish: one hourly bid per UTC hour of the local day.
#include <gtest/gtest.h>

#include <QtCore/QJsonArray>
#include <QtCore/QTimeZone>

#include "document/KVSubData.h"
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

}  // namespace
}  // namespace kx::test
