// The DC web provider called as the trading module calls it (preparation, delivery per
// unit, final call, result read per unit) against the stand-in of the service: what
// reaches the service in which order, the accepted bids coming back into the offered
// bands, the reserve blocks, the price and plan reads, the changed-plan check and the
// connection test of the set-up window (TLS with the CA file of the settings).
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include "document/KVSubData.h"
#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/DateUtils.h"
#include "providers/web/DcWsProvider.h"
#include "tests/foundation/SettingsFixture.h"
#include "tests/providers/DcWsStandIn.h"
#include "tests/support/SystemPython.h"
#include "tests/trading/TradingFixture.h"
#include "timeseries/ExtCondData.h"
#include "trading/KmarktNotifications.h"

#include <QtCore/QTimeZone>

namespace kx {
namespace dc_provider_test {

using test::DcWsStandIn;

const QString User = QStringLiteral("trader");
const QString Pass = QStringLiteral("Web-Pa55word!");
const TDateTime Day = EncodeDate(2024, 3, 5);
constexpr double Hour = 1.0 / 24;

QJsonObject Users() { return QJsonObject{{"users", QJsonObject{{User, Pass}}}}; }

QJsonObject Step(int index, double eur) { return QJsonObject{{"priceIndex", index}, {"priceEuro", QJsonObject{{"value", eur}}}}; }

struct SimulatedClock {
    explicit SimulatedClock(TDateTime Now)
    {
        SimulatedNow = Now;
        SimulatedTimeTestMode = true;
    }
    ~SimulatedClock() { SimulatedTimeTestMode = false; }
};

// A provider on the stand-in with the traded units named, their items made.
void SetUpProvider(TDataProviderDcWeb& p, const DcWsStandIn& service, const QStringList& units)
{
    p.FData.WSURL = service.Url();
    p.FData.WSUser = User;
    p.FData.WSPass.SetClear(Pass);
    p.FData.PlantId = QStringLiteral("P9");
    for (const QString& u : units) {
        TDcTradeUnitItem& item = p.TradedUnits().Add();
        item.FData.Name = u;
        item.FData.UnitIdStr = QStringLiteral("id-") + u;
    }
    p.EnsureProviders();
}

const TDcTradeUnitData& Unit(TDataProviderDcWeb& p, int i) { return p.TradedUnits().GetItems(i).FData; }

QJsonObject PutBody(const DcWsStandIn& service, const QString& unitId)
{
    for (const QJsonValue& c : service.Calls())
        if (c["method"].toString() == "PUT" && c["path"].toString().contains("/" + unitId + "/"))
            return QJsonDocument::fromJson(c["body"].toString().toUtf8()).object();
    return {};
}

TEST(DcWebProvider, SettingsItemsAndDeadlines)
{
    TDataProviderDcWeb p;
    EXPECT_EQ(p.RegulatingDeadlineMinutes(), 52);
    EXPECT_EQ(p.FData.PriceArea, "DK1");
    EXPECT_TRUE(p.FData.UseNewProdPlanAPI);
    ASSERT_EQ(p.ProviderItems().Count(), 1);
    EXPECT_EQ(p.ProviderItems().GetItems(0).Name(), "Spot price prognosis");
    EXPECT_EQ(p.ProviderItems().GetItems(0).UID(), p.FData.SpotPrognosisUID);
    EXPECT_TRUE(p.SupportsPriceDepHourlyBids(false));
    EXPECT_TRUE(p.SupportsRegulatingReserve(false));
    EXPECT_FALSE(p.SupportsDayAheadProg(false));
    EXPECT_EQ(p.DayAheadDeadLine(EncodeDateTime(2024, 3, 5, 17, 45, 0, 0)), EncodeDateTime(2024, 3, 5, 10, 59, 0, 0));
    EXPECT_EQ(p.PrimaryDeadLine(EncodeDateTime(2024, 3, 5, 1, 0, 0, 0)), EncodeDateTime(2024, 3, 5, 14, 0, 0, 0));

    TDcTradeUnitItem& unit = p.TradedUnits().Add();
    unit.FData.Name = "CHP 1";
    p.EnsureProviders();
    const TDcTradeUnitData& u = unit.FData;
    EXPECT_EQ(p.ProviderItems().GetItem(p.FData.GasPriceUID)->Name(), "Gas price");
    EXPECT_EQ(p.ProviderItems().GetItem(p.FData.GasPriceCheapestUID)->Name(), "Gas cheapest price");
    EXPECT_EQ(p.DayAheadItems().GetItem(u.DayAheadUID)->Name(), "Day-ahead CHP 1");
    EXPECT_EQ(p.ProviderItems().GetItem(u.ProdSchedUID)->Name(), "Prod. plan CHP 1");
    EXPECT_EQ(p.PriceAmountItems().GetItem(u.RegUID)->Name(), "Regulating CHP 1");
    EXPECT_EQ(p.PriceAmountItems().GetItem(u.RegReserveUID)->Name(), "Regulating Reserve CHP 1");
    EXPECT_EQ(p.PriceAmountItems().GetItem(u.PrimaryUID)->Name(), "Primary CHP 1");
    // A second call makes nothing twice; a renamed unit renames its items.
    unit.FData.Name = "CHP 2";
    p.EnsureProviders();
    EXPECT_EQ(p.ProviderItems().Count(), 4);
    EXPECT_EQ(p.PriceAmountItems().Count(), 3);
    EXPECT_EQ(p.PriceAmountItems().GetItem(u.PrimaryUID)->Name(), "Primary CHP 2");

    // Onto another DC provider: the settings and units only.
    p.FData.WSPass.SetClear(Pass);
    TDataProviderDcWeb q;
    q.Assign(p);
    EXPECT_EQ(q.FData.WSPass.Clear(), Pass);
    EXPECT_EQ(q.FData.GasPriceUID, p.FData.GasPriceUID);
    ASSERT_EQ(q.TradedUnits().Count(), 1);
    EXPECT_EQ(q.TradedUnits().GetItems(0).FData.PrimaryUID, u.PrimaryUID);
    EXPECT_EQ(q.ProviderItems().Count(), 1);
}

TEST(DcWebProvider, ADayAheadSendingOfTwoUnitsComesBackIntoTheOfferedBands)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    QJsonObject config = Users();
    config["steps"] = QJsonObject{{"DK1", QJsonArray{Step(3, 60), Step(1, 20), Step(2, 40)}}};
    service.Configure(config);
    TDataProviderDcWeb p;
    SetUpProvider(p, service, {"A", "B"});

    // A bids its amounts whatever the price, with one block; B bids 10 MW at 200 DKK
    // (between the steps of 149 and 298 DKK) in the morning and buys 10 MW afterwards.
    TDayAheadData a, b;
    for (int h = 0; h < 24; ++h) {
        a.HourlyBids().Amount().InsertTimeValue(Day + h * Hour, h == 5 ? 0 : h + 1.5);
        b.HourlyBids().Amount().InsertTimeValue(Day + h * Hour, h < 12 ? 10 : -10);
    }
    b.HourlyBids().Price().InsertTimeValue(Day, 200);
    a.BlockBids().Add(500, 3, Day + 6 * Hour, Day + 10 * Hour, 0, false);
    a.BlockBids().Add(900, 1, Day + 1 + 6 * Hour, Day + 1 + 10 * Hour, 0, false);  // the next day's: not sent

    QString emsg = "old";
    p.PrepareDayAheadDelivery(Day, Day + 1);
    ASSERT_TRUE(p.DeliverDayAheadData(Unit(p, 0).DayAheadUID, Day, Day + 1, a, false, false, emsg));
    EXPECT_TRUE(emsg.isEmpty());
    ASSERT_TRUE(p.DeliverDayAheadData(Unit(p, 1).DayAheadUID, Day, Day + 1, b, true, false, emsg));
    EXPECT_EQ(service.Requests(), QStringList({"POST authentication/login", "POST authentication/login",
                                               "GET marketData/prices/power/priceLimitationSteps"}));
    ASSERT_EQ(p.PreparedSpotBids().size(), 1u);
    EXPECT_EQ(p.PreparedSpotBids()[0].size(), 48u);
    // The price-independent unit's price-limitation bids: effect 0 at index 2.
    for (int h = 0; h < 24; ++h) {
        EXPECT_EQ(p.PreparedHourLimBids()[0][size_t(h)].PriceIndex, 2);
        EXPECT_EQ(p.PreparedHourLimBids()[0][size_t(h)].Effect, 0);
    }
    service.Configure(config);
    ASSERT_TRUE(p.DeliverDayAheadDataFinal(emsg)) << emsg.toStdString();
    EXPECT_TRUE(p.PreparedSpotBids().empty());  // the final call clears the delivery
    // One login, then one document per unit.
    EXPECT_EQ(service.Requests(), QStringList({"POST authentication/login",
                                               "PUT unitPlans/units/id-A/deliveryDates/2024-03-05",
                                               "PUT unitPlans/units/id-B/deliveryDates/2024-03-05"}));
    const QJsonObject docA = PutBody(service, "id-A"), docB = PutBody(service, "id-B");
    EXPECT_EQ(docA["spotBids"].toArray().size(), 23);  // the hour of 0 stays out
    EXPECT_EQ(docA["priceLimitationBids"].toArray(), QJsonArray());
    ASSERT_EQ(docA["blockBids"].toArray().size(), 1);
    EXPECT_EQ(docA["blockBids"][0]["price"]["value"].toString(), "500.00");
    EXPECT_EQ(docB["spotBids"].toArray(), QJsonArray());
    EXPECT_EQ(docB["blockBids"].toArray(), QJsonArray());  // a day without block bids
    const QJsonArray lim = docB["priceLimitationBids"].toArray();
    ASSERT_EQ(lim.size(), 24);
    EXPECT_EQ(lim[0]["priceLimitationIndex"]["index"].toInt(), 2);  // selling: the higher step
    EXPECT_EQ(lim[0]["effect"]["direction"].toString(), "Up");
    EXPECT_EQ(lim[23]["priceLimitationIndex"]["index"].toInt(), 1);  // buying: the lower step
    EXPECT_EQ(lim[23]["effect"]["value"].toString(), "-10.00");
    EXPECT_EQ(lim[23]["start"].toString(), "2024-03-05T23:00:00.000Z");

    // The results, read per unit into fresh records.
    TDayAheadData backA, backB;
    backA.HourlyBids().Amount().InsertTimeValue(Day + 3 * Hour, 99);  // an old value of the day goes
    ASSERT_TRUE(p.UpdateDayAheadData(Unit(p, 0).DayAheadUID, Day, Day + 1, backA, false, emsg));
    ASSERT_TRUE(p.UpdateDayAheadData(Unit(p, 1).DayAheadUID, Day, Day + 1, backB, false, emsg));
    for (int h = 0; h < 24; ++h) {
        const TDateTime t = Day + h * Hour + 1.0 / SecsPerDay;
        EXPECT_DOUBLE_EQ(backA.HourlyBids().Amount().Value(t), a.HourlyBids().Amount().Value(t)) << h;
        EXPECT_DOUBLE_EQ(backB.HourlyBids().Amount().Value(t), b.HourlyBids().Amount().Value(t)) << h;
        // The step's EUR price in DKK: 40 or 20 EUR at 7.45.
        EXPECT_DOUBLE_EQ(backB.HourlyBids().Price().Value(t), h < 12 ? 298 : 149) << h;
    }
    ASSERT_EQ(backA.BlockBids().Count(), 1);
    EXPECT_DOUBLE_EQ(backA.BlockBids().GetItems(0).Price(), 500);
    EXPECT_DOUBLE_EQ(backA.BlockBids().GetItems(0).Amount(), 3);
    EXPECT_NEAR(backA.BlockBids().GetItems(0).StartTime(), Day + 6 * Hour, 1e-9);
    EXPECT_NEAR(backA.BlockBids().GetItems(0).EndTime(), Day + 10 * Hour, 1e-9);
    EXPECT_EQ(backB.BlockBids().Count(), 0);
}

TEST(DcWebProvider, UnknownUnitsAndUnpreparedDaysEndInAMessage)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    service.Configure(Users());
    TDataProviderDcWeb p;
    SetUpProvider(p, service, {"A"});
    TDayAheadData d;
    TPriceAmountData up, down;
    QString emsg;
    EXPECT_FALSE(p.DeliverDayAheadData(12345, Day, Day + 1, d, false, false, emsg));
    EXPECT_EQ(emsg, "Unknown unit");
    EXPECT_FALSE(p.UpdateDayAheadData(0, Day, Day + 1, d, false, emsg));  // 0: an item not made yet
    EXPECT_EQ(emsg, "Unknown unit");
    EXPECT_FALSE(p.UpdateReserveMarketData(Unit(p, 0).DayAheadUID, Day, Day + 1, {&up, &down}, emsg));
    EXPECT_EQ(emsg, "Unknown unit");
    // The regulating-reserve item serves the results only.
    EXPECT_FALSE(p.DeliverReserveMarketData(Unit(p, 0).RegReserveUID, Day, Day + 1, {&up, &down}, emsg));
    EXPECT_EQ(emsg, "Unknown unit");
    EXPECT_TRUE(service.Calls().isEmpty());

    p.PrepareDayAheadDelivery(Day, Day + 1);
    EXPECT_FALSE(p.DeliverDayAheadData(Unit(p, 0).DayAheadUID, Day, Day + 2, d, false, false, emsg));
    EXPECT_FALSE(emsg.isEmpty());
    p.PrepareReserveDelivery(Day, Day + 1);
    EXPECT_FALSE(p.DeliverReserveMarketData(Unit(p, 0).RegUID, Day, Day + 3, {&up, &down}, emsg));
    EXPECT_FALSE(emsg.isEmpty());
    // A price-dependent unit without price steps at the service: said clearly.
    try {
        p.DeliverDayAheadData(Unit(p, 0).DayAheadUID, Day, Day + 1, d, true, false, emsg);
        ADD_FAILURE() << "no error";
    } catch (const EDcWsError& e) {
        EXPECT_EQ(e.Message(), "The web service gave no price-limitation steps for the price area \"DK1\"");
    }
    service.Configure(Users());
    // Nothing delivered: the final calls send nothing and log in nowhere.
    EXPECT_TRUE(p.DeliverDayAheadDataFinal(emsg));
    EXPECT_TRUE(p.DeliverReserveFinal(emsg));
    EXPECT_TRUE(service.Calls().isEmpty());
}

TEST(DcWebProvider, ReserveBidsByTheHourOrInFourHourBlocksAndTheirResults)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    service.Configure(Users());
    TDataProviderDcWeb p;
    SetUpProvider(p, service, {"M", "Q", "R"});
    TPriceAmountData mUp, mDown, qUp, qDown;
    mUp.Amount().InsertTimeValue(Day, 0);
    mUp.Amount().InsertPeriodValue(Day + 8 * Hour, Day + 9 * Hour, 5);
    mUp.Amount().InsertPeriodValue(Day + 10 * Hour, Day + 11 * Hour, 0.0000000000001);
    mUp.Price().InsertTimeValue(Day, 410);
    mDown.Amount().InsertTimeValue(Day, 0);
    mDown.Amount().InsertPeriodValue(Day + 12 * Hour, Day + 13 * Hour, 2);
    mDown.Price().InsertTimeValue(Day, 90);
    qUp.Amount().InsertTimeValue(Day, 1);
    qUp.Price().InsertTimeValue(Day, 55);

    QString emsg;
    p.PrepareReserveDelivery(Day, Day + 1);
    ASSERT_TRUE(p.DeliverReserveMarketData(Unit(p, 0).RegUID, Day, Day + 1, {&mUp, &mDown}, emsg));
    EXPECT_EQ(p.ReserveMarket(), "ManualReserveBid");
    ASSERT_EQ(p.PreparedReserveBids().size(), 1u);
    const TDcBids manual = p.PreparedReserveBids()[0];
    ASSERT_EQ(manual.size(), 2u);
    EXPECT_NEAR(manual[0].StartTime, Day + 8 * Hour, 1e-9);
    EXPECT_NEAR(manual[0].EndTime, Day + 9 * Hour, 1e-9);
    EXPECT_EQ(manual[0].Direction, 1);
    EXPECT_DOUBLE_EQ(manual[0].Effect, 5);
    EXPECT_DOUBLE_EQ(manual[0].Price, 410);
    EXPECT_EQ(manual[1].Direction, 0);
    EXPECT_NEAR(manual[1].StartTime, Day + 12 * Hour, 1e-9);

    ASSERT_TRUE(p.DeliverReserveMarketData(Unit(p, 1).PrimaryUID, Day, Day + 1, {&qUp, &qDown}, emsg));
    EXPECT_EQ(p.ReserveMarket(), "PrimaryReserveBid");
    const TDcBids all = p.PreparedReserveBids()[0];
    ASSERT_EQ(all.size(), 8u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(all[size_t(2 + k)].StartTime, Day + 4 * k * Hour, 1e-9) << k;
        EXPECT_NEAR(all[size_t(2 + k)].EndTime, Day + 4 * (k + 1) * Hour, 1e-9) << k;
    }
    service.Configure(Users());
    ASSERT_TRUE(p.DeliverReserveFinal(emsg)) << emsg.toStdString();
    EXPECT_EQ(service.Requests(), QStringList({"POST authentication/login",
                                               "GET unitPlans/units/id-M/deliveryDates/2024-03-05",
                                               "DELETE unitPlans/units/id-M/deliveryDates/2024-03-05",
                                               "POST unitPlans/units/id-M/deliveryDates/2024-03-05",
                                               "GET unitPlans/units/id-Q/deliveryDates/2024-03-05",
                                               "DELETE unitPlans/units/id-Q/deliveryDates/2024-03-05",
                                               "POST unitPlans/units/id-Q/deliveryDates/2024-03-05"}));

    // The results: a regulating unit takes its bids of every state, the
    // regulating-reserve unit only the won ones.
    auto bid = [](int hour, const char* state, const char* direction, double mw) {
        return QJsonObject{{"start", QString("2024-03-05T%1:00:00.000Z").arg(hour, 2, 10, QChar('0'))},
                           {"end", QString("2024-03-05T%1:00:00.000Z").arg(hour + 1, 2, 10, QChar('0'))},
                           {"effect", QJsonObject{{"value", QString::number(mw)}, {"direction", direction}}},
                           {"price", QJsonObject{{"value", "100"}, {"currency", "DKK"}}},
                           {"state", state},
                           {"activeState", "Active"}};
    };
    QJsonObject config = Users();
    config["plans"] = QJsonObject{
        {"id-R|2024-03-05", QJsonObject{{"mFrrEnergyBids", QJsonArray{bid(1, "Lost", "Up", 4), bid(2, "Accepted", "Up", 4),
                                                                       bid(3, "Won", "Up", 4), bid(4, "PartiallyWon", "Down", 3)}}}}};
    service.Configure(config);
    TPriceAmountData rUp, rDown, gotUp, gotDown;
    ASSERT_TRUE(p.UpdateReserveMarketData(Unit(p, 2).RegReserveUID, Day, Day + 1, {&rUp, &rDown}, emsg));
    EXPECT_EQ(rUp.Amount().Times(), (std::vector<double>{Day, Day + 3 * Hour, Day + 4 * Hour}));
    EXPECT_EQ(rUp.Amount().ValuesArray(), (std::vector<double>{0, 4, 0}));
    EXPECT_DOUBLE_EQ(rDown.Amount().Value(Day + 4 * Hour + 1e-6), -3);
    ASSERT_TRUE(p.UpdateReserveMarketData(Unit(p, 0).RegUID, Day, Day + 1, {&gotUp, &gotDown}, emsg));
    EXPECT_DOUBLE_EQ(gotUp.Amount().Value(Day + 8 * Hour + 1e-6), 5);
    EXPECT_DOUBLE_EQ(gotUp.Price().Value(Day + 8 * Hour + 1e-6), 410);
    EXPECT_DOUBLE_EQ(gotUp.Amount().Value(Day + 9 * Hour + 1e-6), 0);
    // The stored down bid comes back as a down amount, negative.
    EXPECT_DOUBLE_EQ(gotDown.Amount().Value(Day + 12 * Hour + 1e-6), -2);
    // The primary market has no list at the service: its days stay at 0 and nothing is asked.
    TPriceAmountData pUp, pDown;
    service.Configure(config);
    ASSERT_TRUE(p.UpdateReserveMarketData(Unit(p, 1).PrimaryUID, Day, Day + 1, {&pUp, &pDown}, emsg));
    EXPECT_EQ(pUp.Amount().ValuesArray(), (std::vector<double>{0}));
    EXPECT_EQ(service.Requests(), QStringList({"POST authentication/login"}));
}

TEST(DcWebProvider, PricesAndPlansFillTheItems)
{
    DcWsStandIn service;
    ASSERT_TRUE(service.Started());
    QJsonObject config = Users();
    config["spotForecast"] = QJsonObject{
        {"DK2|2024-03-05", QJsonArray{QJsonObject{{"periodStart", "2024-03-05T10:00:00.000Z"}, {"price", QJsonObject{{"value", 81.5}}}}}}};
    config["gas"] = QJsonObject{{"2024-03-05|False", QJsonArray{QJsonObject{{"price", QJsonObject{{"value", 2.5}}}}}},
                                {"2024-03-05|True", QJsonArray{QJsonObject{{"price", QJsonObject{{"value", 2.25}}}}}}};
    const QJsonArray series{QJsonObject{{"periodStart", "2024-03-06T05:00:00.000Z"}, {"effectMw", 7}}};
    config["effect"] = QJsonObject{{"P9|2024-03-06", QJsonArray{QJsonObject{{"unitId", "id-A"}, {"timeSeries", series}}}}};
    service.Configure(config);
    TDataProviderDcWeb p;
    SetUpProvider(p, service, {"A"});
    p.FData.PriceArea = "DK2";
    SimulatedClock clock(Day + EncodeTime(14, 0, 0, 0));
    QString emsg = "old";
    ASSERT_TRUE(p.UpdateProviderData(Day, Day + 3, emsg));
    EXPECT_TRUE(emsg.isEmpty());
    auto values = [&](uint32_t uid) { return p.ProviderItems().GetItem(uid)->TS().ValuesArray(); };
    EXPECT_EQ(values(p.FData.SpotPrognosisUID), (std::vector<double>{81.5}));
    EXPECT_EQ(values(p.FData.GasPriceUID), (std::vector<double>{2.5}));
    EXPECT_EQ(values(p.FData.GasPriceCheapestUID), (std::vector<double>{2.25}));
    const TTimeValue& plan = p.ProviderItems().GetItem(Unit(p, 0).ProdSchedUID)->TS();
    EXPECT_EQ(plan.Times(), (std::vector<double>{Day + 1, Day + 1 + 5 * Hour, Day + 2}));
    EXPECT_EQ(plan.ValuesArray(), (std::vector<double>{0, 7, 0}));
}

class DcWebProviderZones : public test::TradingFixture {
protected:
    // The project's zone as its external conditions hold it.
    void SetProjectZone(const QTimeZone& Zone) { AddAlternativeInZone(Zone, 2024); }
};

// The service's times are UTC and its days local: the period's instants are asked for and
// the points land on the grid (the zone's standard time; Qt's zone database the oracle), the
// first grid hour holding the hour the wall clock shows then, nothing before the period or
// from its end on, and a day's gas price, which starts at local midnight before the period,
// holds from the period's start.
TEST_F(DcWebProviderZones, PricesLandOnTheGridWithThePeriodsFirstAndLastHours)
{
    for (const TProjectZone& z : ProjectZones) {
        const char* zoneName = z.Zone;
        SCOPED_TRACE(zoneName);
        KVMainList().Clear();
        const QTimeZone qz(zoneName);
        SetProjectZone(qz);
        const int standard = qz.standardTimeOffset(QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc()));
        DcWsStandIn service;
        ASSERT_TRUE(service.Started());
        QJsonObject config = Users(), spot, gas;
        // Local day June 30 + k, hour h, is priced 100 k + h, its gas 10 k + 1.
        for (int k = 0; k < 3; ++k) {
            const QDate day = QDate(2024, 6, 30).addDays(k);
            QJsonArray hours;
            for (int h = 0; h < 24; ++h)
                hours << QJsonObject{{"periodStart", QDateTime(day, QTime(h, 0), qz).toUTC().toString(Qt::ISODateWithMs)},
                                     {"price", QJsonObject{{"value", 100 * k + h}}}};
            spot["DK1|" + day.toString(Qt::ISODate)] = hours;
            gas[day.toString(Qt::ISODate) + "|False"] = QJsonArray{QJsonObject{{"price", QJsonObject{{"value", 10 * k + 1}}}}};
        }
        config["spotForecast"] = spot;
        config["gas"] = gas;
        service.Configure(config);
        TDataProviderDcWeb p;
        SetUpProvider(p, service, {});
        p.FData.PriceArea = "DK1";
        const TDateTime start = EncodeDate(2024, 7, 1), end = EncodeDate(2024, 7, 2);
        QString emsg;
        ASSERT_TRUE(p.UpdateProviderData(start, end, emsg)) << emsg.toStdString();
        // Grid hour g of 1 July: its wall-clock hour's price.
        const QDateTime gridStartUtc = QDateTime(QDate(2024, 7, 1), QTime(0, 0), QTimeZone::utc()).addSecs(-standard);
        const TTimeValue& prices = p.ProviderItems().GetItem(p.FData.SpotPrognosisUID)->TS();
        ASSERT_EQ(prices.Count(), 24);
        for (int g = 0; g < 24; ++g) {
            const QDateTime wall = gridStartUtc.addSecs(3600 * g).toTimeZone(qz);
            EXPECT_EQ(DateTimeToMilliseconds(prices.Times()[size_t(g)]), DateTimeToMilliseconds(IncHour(start, g))) << g;
            EXPECT_EQ(prices.ValuesArray()[size_t(g)], 100 * QDate(2024, 6, 30).daysTo(wall.date()) + wall.time().hour()) << g;
        }
        // Gas: 1 July's price from the start, 2 July's from its local midnight on the grid
        // where that lies in the period (not in Tokyo, whose grid is its wall clock).
        const TTimeValue& gasTs = p.ProviderItems().GetItem(p.FData.GasPriceUID)->TS();
        const QDateTime jul2 = QDateTime(QDate(2024, 7, 2), QTime(0, 0), qz).toUTC().addSecs(standard);
        const bool jul2Inside = jul2.date() == QDate(2024, 7, 1);
        EXPECT_EQ(gasTs.ValuesArray(), (jul2Inside ? std::vector<double>{11, 21} : std::vector<double>{11}));
        ASSERT_EQ(gasTs.Count(), jul2Inside ? 2 : 1);
        EXPECT_EQ(DateTimeToMilliseconds(gasTs.Times()[0]), DateTimeToMilliseconds(start));
        if (jul2Inside) {
            EXPECT_EQ(DateTimeToMilliseconds(gasTs.Times()[1]), DateTimeToMilliseconds(IncHour(start, jul2.time().hour())));
        }
    }
}

TEST(DcWebProvider, AChangedPlanIsReportedOnlyBeyondThe01AndTheThreshold)
{
    TTimeValue old;
    old.InsertTimeValue(Day, 10);
    old.InsertTimeValue(Day + 2 * Hour, 10);
    old.InsertTimeValue(Day + 4 * Hour, 0);
    TTimeValue slightly, much;
    slightly.InsertTimeValue(Day, 10.05);
    slightly.InsertTimeValue(Day + 4 * Hour, 0);
    much.InsertTimeValue(Day, 12);
    much.InsertTimeValue(Day + 1 * Hour, 13);
    much.InsertTimeValue(Day + 3 * Hour, 10.5);  // within the threshold
    much.InsertTimeValue(Day + 4 * Hour, 2);
    much.InsertTimeValue(Day + 5 * Hour, 8);  // after the old plan's last time
    EXPECT_FALSE(TDataProviderDcWeb::ComparePlans(old, slightly, Day, 0, "Prod. plan A"));
    EXPECT_FALSE(TDataProviderDcWeb::ComparePlans(TTimeValue(), much, Day, 0, "Prod. plan A"));
    auto n = TDataProviderDcWeb::ComparePlans(old, much, Day, 1, "Prod. plan A");
    ASSERT_TRUE(n);
    ASSERT_EQ(n->Changes.size(), 3);  // now, 01:00 and 04:00
    EXPECT_TRUE(n->Changes[0].contains("Prod. plan A"));
    EXPECT_TRUE(n->Changes[2].contains("Old plan"));
}

class DcWebConnectionTest : public test::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        SetQELVerReg(Reg.get());
    }
    void TearDown() override { SetQELVerReg(nullptr); }
};

TEST_F(DcWebConnectionTest, TheSetUpTestLogsInOverTlsWithTheCaFileOfTheSettings)
{
    DcWsStandIn service(true);
    ASSERT_TRUE(service.Started());
    service.Configure(Users());
    TDataProviderDcWeb p;
    // Our own certificate is in no store: refused until the settings name it.
    QString answer = p.TestWSConnect(service.Url(), User, Pass);
    EXPECT_FALSE(answer.isEmpty());
    EXPECT_EQ(p.FData.WSURL, service.Url());
    ASSERT_TRUE(Raw("kMarkt", "FiddlerDebug").has_value());  // written with its default
    Reg->AXWriteString("kMarkt", "WebServiceCAFile", service.CAFile());
    service.Configure(Users());
    EXPECT_EQ(p.TestWSConnect(service.Url(), User, Pass), "");
    EXPECT_EQ(service.Requests(),
              QStringList({"POST authentication/login", "GET marketData/prices/power/spotForecast"}));
    // A refused login shows the service's message, never the password.
    answer = p.TestWSConnect(service.Url(), User, "not-" + Pass);
    EXPECT_EQ(answer, "Login error: Invalid username or password");
    // A service that answers the login with nothing gives no token: no success either.
    QJsonObject config = Users();
    config["login"] = "empty";
    service.Configure(config);
    EXPECT_FALSE(p.TestWSConnect(service.Url(), User, Pass).isEmpty());
    EXPECT_TRUE(p.FData.WSPass.IsEmpty());  // the typed password is not kept
}

TEST_F(DcWebConnectionTest, FiddlerDebugSendsThroughTheLocalProxyWithTheChecksStillOn)
{
    QProcess proxy;
    proxy.start(test::Python3(), {QDir(test::DataDir()).filePath("../providers/debug_proxy.py")});
    ASSERT_TRUE(proxy.waitForStarted());
    QByteArray first;
    while (!first.contains('\n') && proxy.waitForReadyRead(test::WaitLimitMs)) first += proxy.readAllStandardOutput();
    if (first.startsWith("BUSY")) GTEST_SKIP() << "something else listens on 127.0.0.1:8888";
    ASSERT_TRUE(first.startsWith("PORT 8888")) << first.toStdString();
    struct TStop {
        QProcess& P;
        ~TStop()
        {
            P.kill();
            P.waitForFinished();
        }
    } stop{proxy};

    DcWsStandIn service(true);
    ASSERT_TRUE(service.Started());
    service.Configure(Users());
    Reg->AXWriteBoolean("kMarkt", "FiddlerDebug", true);
    TDataProviderDcWeb p;
    // Through the proxy the certificate is still checked: our own is refused...
    EXPECT_FALSE(p.TestWSConnect(service.Url(), User, Pass).isEmpty());
    // ... until the settings name it.
    Reg->AXWriteString("kMarkt", "WebServiceCAFile", service.CAFile());
    service.Configure(Users());
    EXPECT_EQ(p.TestWSConnect(service.Url(), User, Pass), "");
    EXPECT_EQ(service.Requests(),
              QStringList({"POST authentication/login", "GET marketData/prices/power/spotForecast"}));
    QByteArray seen = first;
    while (proxy.waitForReadyRead(200)) seen += proxy.readAllStandardOutput();
    seen += proxy.readAllStandardOutput();
    EXPECT_TRUE(seen.contains(QStringLiteral("REQ CONNECT 127.0.0.1:%1 HTTP/1.1").arg(service.Port()).toUtf8()))
        << seen.toStdString();
}

}  // namespace dc_provider_test
}  // namespace kx
