// The partner exchange's heat-bid choice in a project of the started program: a heat
// demand, an own gas boiler priced by the economy's gas purchase, a boiler sold through the
// one traded unit (so not a candidate), and the partner's curve of the first day read from
// its exchange folder. The trading module's call before a day-ahead calculation sets the
// day's best price and amount; the debug setting writes the candidates into the
// engineering-mode window's memo.
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QPlainTextEdit>
#include <functional>
#include <memory>

#include "app/ui/KXMainFrm.h"
#include "calcrun/ui/EngineeringModeFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "examples/PlantBuilding.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "providers/files/DataProviderQorn.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "trading/KaloriMarktDataCalc.h"
#include "units/PowerCurveData.h"

namespace kx {
namespace {

// How the own boiler is set up in a case.
struct TOwnBoiler {
    const char* Case;
    double Heat;         // MW at its full-load point
    bool HeatByFormula;  // the heat is the series HEATCAP: 6 and 18 MW in turn
    TAutoPrioType Prio;
    double BestAmount, BestPrice;  // MWh a day, per MWh
};

void PrintTo(const TOwnBoiler& Own, std::ostream* Out)
{
    *Out << Own.Case;
}

class HeatBidChoiceProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder(QStringLiteral("heat-bid-choice"));
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
    }
    void TearDown() override { test::StopProgram(FForm, FStartup); }

    // The project of the case; gives the traded unit's curve of the first day after the
    // trading module's call, or nullptr. With Disable the partner is switched off once its
    // curve is read.
    const THeatBidCurveItem* ChooseIn(const TOwnBoiler& Own, bool Disable = false)
    {
        using namespace examples;
        TKVMain& alt = *KVMainList().Items(0);
        const TPlantYear year = PlantYear(2024);
        StartPlantProject(alt, year);
        const uint32_t site = FirstSiteId(alt);
        // The first day's mean is 10 MW (4 and 16 in turn); every later hour 30 MW.
        std::vector<double> demand(year.Outdoor.size(), 30.0);
        for (int h = 0; h < 24; ++h) demand[size_t(h)] = h % 2 ? 16 : 4;
        AddHeatDemand(alt, year.Start, site, QStringLiteral("Town"), demand);
        std::vector<double> cap(year.Outdoor.size());
        for (size_t h = 0; h < cap.size(); ++h) cap[h] = h % 2 ? 18 : 6;
        AddHourlySeries(alt, year.Start, QStringLiteral("Heat capacity"), QStringLiteral("HEATCAP"),
                        QStringLiteral("MW"), cap);
        auto& gas = NewItem<TFuels>(alt, Node(alt, ridFuelDataCalc), 0, "TFuels", plant::Gas);
        TEnergyPlant& own = AddUnit(alt, site, puBoiler, QStringLiteral("Own boiler"), plant::Gas, gas.UniqueID(),
                                    Own.Heat, Own.Heat, [&](TEnergyPlant&, TPowerCurve& pc) {
                                        if (!Own.HeatByFormula) return;
                                        TPowerCurveElement* heat = pc.energyTypes().getOutputelementByType("Heat");
                                        heat->SetUseEX(true);
                                        heat->SetValueEx(QStringLiteral("HEATCAP(_)"));
                                    });
        own.SetAutoPrioType(Own.Prio);
        // Free heat, were it a candidate: it belongs to the traded unit.
        TEnergyPlant& sold =
            AddUnit(alt, site, puBoiler, QStringLiteral("Sold boiler"), plant::Gas, gas.UniqueID(), 20, 20, nullptr);
        AddPayment(alt, QStringLiteral("Operation expenditures"), QStringLiteral("Gas purchase"),
                   QStringLiteral("Input(Own boiler;Gas)"), 300, QString());

        auto& partner = NewItem<TDataProviderQorn>(alt, ExtCondGroup(alt, "TDataProviderBaseBaseData"), 0,
                                                   "TDataProviderQorn", QStringLiteral("Partner"));
        partner.SetQornPath(FDir + QStringLiteral("/exchange"));
        TKVSubData& traded = Node(alt, ridKaloriMarktDataCalc).SubData().Items(0);
        auto& unit = NewItem<TKmTradedUnit>(alt, traded, 0, "TKmTradedUnit", QStringLiteral("Heat sale"));
        unit.IncludeKaloUnit(true, sold.UniqueID());
        unit.SetDayAheadProvider(partner.UniqueID());

        // The partner's curve for 1 January, sent the day before: 144 and 240 MWh at the
        // marginal prices 200 and 400, the averages 150 and 250 (GJ and per GJ in the file).
        QDir().mkpath(FDir + QStringLiteral("/exchange/fra_qorn"));
        QFile f(FDir + QStringLiteral("/exchange/fra_qorn/QORN_ZKW_HEAT_BID_2023-12-31-0800.csv"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "TIME;AMOUNT;AVG;MARG\r\n;GJ;DKK/GJ;DKK/GJ\r\n"
            "1;518,4;41,6666666666667;55,5555555555556\r\n2;864;69,4444444444444;111,111111111111\r\n");
        f.close();

        // What the trading module's run does before its day-ahead calculation: the series
        // brought up to date, the objects refreshed, the planned bids and curves read.
        SetCurrentKVMain(&alt);
        alt.FFullUpdateTimeseriesFlag = true;
        KVMainHooks().PrepareCalculation();
        TExtCondCalc& ext = *GetExtCondCalc();
        alt.RootDataRegister().UpdateInternalData(ext.CalcStartTime(), ext.CalcEndTime());
        TKaloriMarktDataCalc& trading = *GetKaloriMarktDataCalc();
        EXPECT_EQ(trading.GetTradedUnitCount(), 1);
        trading.UpdatePlannedBids(year.Start, year.Start + 1);
        if (Disable) partner.SetEnabled(false);
        trading.PreCalcDayAheadProviders();
        return unit.HeatBidCurve.GetFromDate(year.Start);
    }

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

class HeatBidChoiceCases : public HeatBidChoiceProject, public ::testing::WithParamInterface<TOwnBoiler> {};

TEST_P(HeatBidChoiceCases, TheDaysBestPointIsChosen)
{
    const TOwnBoiler& c = GetParam();
    const THeatBidCurveItem* curve = ChooseIn(c);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->Amount().size(), 2u);
    EXPECT_NEAR(curve->BestAmount, c.BestAmount, 1e-6) << c.Case;
    EXPECT_NEAR(curve->BestPrice, c.BestPrice, 1e-6) << c.Case;
}

// The demand is 10 MW; the curve's steps are 6 MW at 200 and 4 MW at 400, bought before
// any unit.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeatBidChoiceCases,
    ::testing::Values(
        // k = 0: 10 x 300 = 3000; k = 1: 6 x 200 + 4 x 300 = 2400; k = 2: 6 x 200 + 4 x 400 = 2800.
        TOwnBoiler{"12 MW at 300", 12, false, aptCalc, 144, 150},
        // Demand no candidate covers costs nothing: k = 0 costs 6 x 300 = 1800.
        TOwnBoiler{"6 MW at 300", 6, false, aptCalc, 0, 0},
        // The formula's mean over the day is 12 MW (its value at midnight, 6, would choose k = 0).
        TOwnBoiler{"HEATCAP at 300", 12, true, aptCalc, 144, 150},
        // Always running and above the demand: nothing is left to buy.
        TOwnBoiler{"12 MW always running", 12, false, aptHigh, 0, 0},
        // Last in line at 2,000,000: k = 2 costs 2800, the cheapest.
        TOwnBoiler{"12 MW last", 12, false, aptLow, 240, 250}),
    [](const auto& Info) { return std::to_string(Info.index); });

TEST_F(HeatBidChoiceProject, TheDebugSettingListsTheCandidatesInTheEngineeringMemo)
{
    QELVerReg()->AXWriteBoolean(QStringLiteral("kMarkt"), QStringLiteral("HeatBidOptimizeDebug"), true);
    // The choice is made whether the partner is enabled or not.
    const THeatBidCurveItem* curve = ChooseIn({"debug", 12, false, aptCalc, 144, 150}, true);
    ASSERT_NE(curve, nullptr);
    EXPECT_NEAR(curve->BestAmount, 144, 1e-6);
    const QStringList lines = GetEngineeringModeForm()->cxMemo1->toPlainText().split(u'\n');
    ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("10"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Bid_0;6;200"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(";-1")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Bid_1;4;400"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Own boiler;12;300"))) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral(";0")));
}

TEST_F(HeatBidChoiceProject, TheDebugSettingIsWrittenOffWhenMissing)
{
    ASSERT_NE(ChooseIn({"quiet", 12, false, aptCalc, 144, 150}), nullptr);
    EXPECT_TRUE(QELVerReg()->AXKeyExists(QStringLiteral("kMarkt"), QStringLiteral("HeatBidOptimizeDebug")));
    EXPECT_FALSE(
        QELVerReg()->AXReadBoolean(QStringLiteral("kMarkt"), QStringLiteral("HeatBidOptimizeDebug"), true, false));
    EXPECT_TRUE(GetEngineeringModeForm()->cxMemo1->toPlainText().isEmpty());
}

}  // namespace
}  // namespace kx
