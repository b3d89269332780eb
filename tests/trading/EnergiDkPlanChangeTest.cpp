// Energi Danmark's production-plan update in a trading set-up: a unit's plan that the
// service moves by more than the notification type's value is filed as one
// "production plans changed" notification with every changed point.
#include <gtest/gtest.h>

#include <QtCore/QJsonObject>

#include "formula/KVCUtils.h"
#include "foundation/QELVerRegDm.h"
#include "providers/web/DataProviderEnergiDk.h"
#include "providers/web/EnergiDkWs.h"
#include "tests/providers/SoapStandIn.h"
#include "tests/trading/TradingFixture.h"
#include "trading/KmarktNotifications.h"

namespace kx::test::energidkplan {
namespace {

class EnergiDkPlanChange : public TradingFixture {};

TDateTime At(int d, int h)
{
    return EncodeDateTime(2024, 3, d, h, 0, 0, 0);
}

TEST_F(EnergiDkPlanChange, AMovedPlanIsNotifiedOnceWithEveryChange)
{
    TKVMain& m = AddAlternative();
    TKaloriMarktDataCalc& calc = Calc(m);
    (void)calc;
    SoapStandIn s;
    ASSERT_TRUE(s.Started());
    // Three hours of 3 MW where the old plan had 2 MW until 18:00 (UTC: no project zone here).
    QString data;
    for (int h = 9; h <= 11; ++h)
        data += QStringLiteral(
                    "<d:MarketData><d:Price>1</d:Price><d:QuantityMW>3</d:QuantityMW><d:TimeUTC>"
                    "2024-03-05T%1:00:00Z</d:TimeUTC></d:MarketData>")
                    .arg(h, 2, 10, QLatin1Char('0'));
    s.SetConfig(QJsonObject{
        {"pba", QJsonObject{
                    {"user", "u"},
                    {"password", "p"},
                    {"answers", QJsonObject{{"GetMarketResults",
                                             QJsonObject{{"result", "<d:MarketDataResult><d:MarketData>" + data +
                                                                        "</d:MarketData></d:MarketDataResult>"}}}}}}}});
    TDataProviderEnergiDkWeb p;
    p.FData.WSURL = s.Url("/pba");
    p.FData.WSUser = "u";
    p.FData.WSPass.SetClear("p");
    TEnergiDkTradeUnitData& d = p.TradedUnits().Add().Data;
    d.Name = "EB";
    d.ConsumptionUnit = true;  // its purchased quantity, negated: -3
    p.EnsureProviders();
    TDataProviderItem* plan = p.ProviderItems().GetItem(p.TradedUnits().GetItems(0).Data.ProdSchedUID);
    ASSERT_TRUE(plan);
    plan->TS().InsertTimeValue(At(5, 0), 2);
    plan->TS().InsertTimeValue(At(5, 18), 2);

    const int32_t before = Setup(m).Notifications().Count();
    SimulatedTimeTestMode = true;
    SimulatedNow = At(5, 9) + 0.5 / 24;
    QString emsg;
    EXPECT_TRUE(p.UpdateProviderData(At(5, 0), At(5, 12), emsg)) << emsg.toStdString();
    SimulatedTimeTestMode = false;
    ASSERT_EQ(Setup(m).Notifications().Count(), before + 1);
    auto* note = dynamic_cast<TKmarktChangedProdPlanNotification*>(
        Setup(m).Notifications().Items(Setup(m).Notifications().Count() - 1));
    ASSERT_TRUE(note);
    // At now (09:30) and at 10:00 and 11:00: -3 against 2.
    EXPECT_EQ(note->Changes.size(), 3) << note->Changes.join(" | ").toStdString();
}

TEST_F(EnergiDkPlanChange, TheDebuggingProxySettingIsWrittenOffAndRoutesToTheLoopback)
{
    AddAlternative();
    TDataProviderEnergiDkWeb p;
    p.FData.WSURL = QStringLiteral("https://pba.example/service");
    EXPECT_EQ(p.GetEnergiDkWs()->Transport().Proxy, "");
    // Written off when missing: reading it again with the other default still gives off.
    EXPECT_FALSE(QELVerReg()->AXReadBoolean("kMarkt", "FiddlerDebug", true, false));
    QELVerReg()->AXWriteBoolean("kMarkt", "FiddlerDebug", true);
    EXPECT_EQ(p.GetEnergiDkWs()->Transport().Proxy, "127.0.0.1:8888");
    EXPECT_EQ(p.GetEnergiDkWs()->Transport().Url, "https://pba.example/service");
}

}  // namespace
}  // namespace kx::test::energidkplan
