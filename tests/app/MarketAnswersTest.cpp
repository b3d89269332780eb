// What the started program's markets and strategy answer around them: a market
// refused is said in the program's message windows; the market offered for a new fuel
// is a fuel market; the market module collates the series as far ahead as the strategy
// optimises.
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/StrategyData.h"
#include "tests/app/StartedPlant.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtWidgets/QLabel>

namespace kx {
namespace {

class MarketAnswers : public test::TStartedPlantTest {
protected:
    MarketAnswers() : TStartedPlantTest(QStringLiteral("marketanswers")) {}
};

TEST_F(MarketAnswers, ARefusedMarketIsSaidInAMessageWindow)
{
    StartWithPlant();
    struct TCase {
        TMainMarketType Market;
        TMarketRestriction Why;
        const char* Text;
        QStringList Buttons;
    };
    const TCase cases[] = {
        // An information with its OK button.
        {mmtWholesale, msgNoMoreEnergyTypes, "A market for all currently available fuels has already been created.",
         {QStringLiteral("OK")}},
        {mmtRegPowerUp, msgMarketModuleSelectedRestriction,
         "You can only have one upward regulation market in a project.", {QStringLiteral("OK")}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        QString text;
        QStringList buttons;
        test::DriveModal([&](QWidget* w) {
            for (QLabel* l : w->findChildren<QLabel*>()) text += l->text();
            buttons = test::ButtonCaptions(w);
            test::ClickButton(w, "OK");
        });
        GetPriorityPeriodsCalc()->AddMarketRestrictionDialog(c.Market, c.Why);
        EXPECT_TRUE(text.contains(QLatin1String(c.Text))) << text.toStdString();
        EXPECT_EQ(buttons, c.Buttons);
    }
    // A combination without a message shows nothing.
    test::TNoModalGuard none;
    GetPriorityPeriodsCalc()->AddMarketRestrictionDialog(mmtPowerOptionUp, msgNoMoreEnergyTypes);
}

TEST_F(MarketAnswers, TheMarketOfferedForANewFuelIsAFuelMarket)
{
    TKVMain& alt = StartWithPlant();
    TKVBaseData* gas = nullptr;
    TKVSubData& fuels = test::Node(alt, ridFuelDataCalc);
    for (int32_t i = 0; i < fuels.SubData().Count(); ++i)
        if (fuels.SubData().Items(i).BaseData()->GetDataName() == test::dh::Gas) gas = fuels.SubData().Items(i).BaseData();
    ASSERT_NE(gas, nullptr);
    TKVSubData& markets = test::Node(alt, ridPriorityPeriodsCalc);
    const int32_t before = markets.SubData().Count();
    // The question, then the new market in the data dialog.
    QString dialog;
    test::DriveModals({[](QWidget* w) { test::ClickButton(w, "Yes"); },
                       [&dialog](QWidget* w) {
                           dialog = w->objectName();
                           test::ClickButton(w, "OK");
                       }});
    AskAddMatchingMarket(gas);
    EXPECT_EQ(dialog, QStringLiteral("KVBaseFormDialog")) << "the market opens in its editor";
    ASSERT_EQ(markets.SubData().Count(), before + 1);
    auto* market = dynamic_cast<TPriorityPeriods*>(markets.SubData().Items(before).BaseData());
    ASSERT_NE(market, nullptr);
    EXPECT_EQ(market->GetDataName(), test::dh::Gas + QStringLiteral(" Market"));
    EXPECT_EQ(market->MarketType(), mtFuelMarket);
}

// With the market module the collated window runs the strategy's days ahead past the
// planning period's end (the project adds no days of its own here).
TEST_F(MarketAnswers, TheMarketModuleCollatesTheDaysTheStrategyLooksAhead)
{
    for (const int days : {3, 7}) {
        SCOPED_TRACE(days);
        TKVMain& alt = StartWithPlant();
        TProjectID& pid = *GetProjectIDCalc()->GetData();
        pid.SetMarketModuleSelected(true);
        pid.SetExtendTSDays(0);
        dynamic_cast<TStrategyData*>(test::Node(alt, ridStrategyDataCalc).BaseData())->SetOptiDaysAhead(days);
        TExtCondCalc& ext = *GetExtCondCalc();
        TExtCondWeather* outdoor = nullptr;
        for (int32_t i = 0; i < ext.GetWeatherCount(); ++i)
            if (ext.GetWeather(i)->Symbol() == test::plant::Outdoor) outdoor = ext.GetWeather(i);
        ASSERT_NE(outdoor, nullptr);
        ext.CollateTS(outdoor, false, 0, 0, false, false);
        ASSERT_GT(outdoor->CalcWeatherData().Count(), 0);
        EXPECT_NEAR(outdoor->CalcWeatherData().Times().back(), ext.CalcEndTime() + days, 1.0 / 24 + 1e-6);
        test::StopProgram(FForm, FStartup);
    }
}

}  // namespace
}  // namespace kx
