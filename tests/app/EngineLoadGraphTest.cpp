// The engine's load graph: a unit's load lines drawn over the operating range, "Calc"
// turning a load back into an operating point (a text that is no number is told), and
// the window opened by the debug window's "Show ECUs" going with the debug window.
#include "calcrun/ui/EngDebugForm.h"
#include "calcrun/ui/EngGraphForm.h"
#include "calcrun/ui/EngLoadGraphForm.h"
#include "engine/EngStorage.h"
#include "engine/EngCalculation.h"
#include "engine/EngLoads.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "formula/ui/ChartUtils.h"
#include "platform/rtl/DateUtils.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QBarSet>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace kx {
namespace {

// One node "Site" with a boiler whose heat line runs from 2 (operating point 0) to 10
// (operating point 1) in every step of ten.
struct TOneUnitModel {
    TOneUnitModel()
    {
        Calc.SetNumberOfPeriods(10);
        Calc.SetPeriodLength(1);
        const int32_t heat = Calc.AddEnergyType(QStringLiteral("Heat"));
        const int32_t node = Calc.AddNode(QStringLiteral("Site"));
        TeEngEnergyConversionUnit* u = Calc.AddEnergyConversionUnit(node, QStringLiteral("Boiler"), 0);
        u->AddOutput(Calc.EnergyTypes().Items(heat), 2, {10, 2});
    }
    TeEngCalculation Calc;
};

std::vector<TeEngLoadGraphForm*> LoadGraphs()
{
    std::vector<TeEngLoadGraphForm*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* g = qobject_cast<TeEngLoadGraphForm*>(w)) found.push_back(g);
    return found;
}

class EngineLoadGraphInProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        FDir = test::NewTempFolder(QStringLiteral("loadgraph"));
        TRegistryStore::SetDefaultFileName(FDir + QStringLiteral("/settings.kxreg"));
        ASSERT_EQ(test::StartProgram(FStartup), 0);
    }
    void TearDown() override { test::StopProgram(FForm, FStartup); }
    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

TEST_F(EngineLoadGraphInProgram, TheLineIsDrawnOverTheRangeAndCalcGivesTheOperatingPoint)
{
    TOneUnitModel m;
    TeEngLoadGraphForm* g = ShowEngineLoadGraph(m.Calc, false);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->windowTitle(), QStringLiteral("rOziLoadGraphForm"));
    EXPECT_EQ(g->cbNode->currentText(), QStringLiteral("Site"));
    EXPECT_EQ(g->cbECU->currentText(), QStringLiteral("Boiler"));
    EXPECT_EQ(g->eTypeComboBox->currentText(), QStringLiteral("Heat"));
    const QList<QAbstractSeries*> series = g->chLoad->series();
    ASSERT_EQ(series.size(), 1);
    const auto* line = static_cast<QLineSeries*>(series.front());
    ASSERT_EQ(line->count(), 1001);
    EXPECT_EQ(line->at(0), QPointF(0, 2));
    EXPECT_EQ(line->at(500), QPointF(0.5, 6));
    EXPECT_EQ(line->at(1000), QPointF(1, 10));
    EXPECT_TRUE(g->MiscMemo->toPlainText().contains(QStringLiteral("Output Heat ignore=0")))
        << g->MiscMemo->toPlainText().toStdString();

    // The operating point of a load: inside the line, at its ends, below and above it.
    struct TCase {
        const char* Load;
        const char* Delta;
    };
    for (const TCase& c : {TCase{"6", "0.5"}, TCase{"4", "0.25"}, TCase{"10", "1"}, TCase{"2", "0"},
                           TCase{"1", "-1"}, TCase{"12", "1"}}) {
        g->loadValueEdit->setText(QLatin1String(c.Load));
        g->calcDeltaButton->click();
        EXPECT_EQ(g->deltaValueLabel->text(), QLatin1String(c.Delta)) << "load " << c.Load;
    }
    // A text that is no number: a message, and the last result stays.
    QString message;
    test::DriveModal([&message](QWidget* W) {
        for (QLabel* l : W->findChildren<QLabel*>()) message += l->text();
        const QStringList buttons = test::ButtonCaptions(W);
        if (!buttons.isEmpty()) test::ClickButton(W, buttons.front());
    });
    g->loadValueEdit->setText(QStringLiteral("six"));
    g->calcDeltaButton->click();
    EXPECT_TRUE(message.contains(QStringLiteral("'six' is not a valid floating point value"))) << message.toStdString();
    EXPECT_EQ(g->deltaValueLabel->text(), QStringLiteral("1"));
    g->close();
    QCoreApplication::processEvents();
}

// "Show ECUs" of the debug window the started program makes for a period opens the load
// graph of that period's model; the graph goes when the debug window goes (the model
// goes with the period).
TEST_F(EngineLoadGraphInProgram, ShowEcusOpensTheGraphOfTheModelAndItClosesWithTheDebugWindow)
{
    TOneUnitModel m;
    ASSERT_TRUE(bool(EngDebugFormFactory()));
    std::unique_ptr<TeEngDebugForm> debug = EngDebugFormFactory()(m.Calc, false);
    auto* window = dynamic_cast<TeEngDebugWindow*>(debug.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(LoadGraphs().empty());
    window->show();  // its buttons are made when it is first shown
    window->showLoadButton->click();
    ASSERT_EQ(LoadGraphs().size(), 1u);
    EXPECT_EQ(LoadGraphs().front()->FCalc, &m.Calc);
    EXPECT_EQ(LoadGraphs().front()->cbECU->currentText(), QStringLiteral("Boiler"));
    debug.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(LoadGraphs().empty());
}

// The node graph of a node with one unit of one priority state and no storage, prices or
// transmissions: the priority and balance charts, each half of the panel; the unit's load
// at step 0 is read from the line of step 1; "New Graph" opens it and the debug window
// closes it.
// Two nodes with a transmission A -> B; at A a boiler of two priority states and a CHP
// unit, a store with losses, a dump, a supply with its price; four steps from
// 1 January 2025 00:00.
struct TTwoNodeModel {
    TTwoNodeModel()
    {
        Calc.SetNumberOfPeriods(N);
        Calc.SetPeriodLength(1);
        Calc.SetCalcStartTime(EncodeDate(2025, 1, 1));
        const int32_t heat = Calc.AddEnergyType(QStringLiteral("Heat"));
        const int32_t a = Calc.AddNode(QStringLiteral("A"));
        const int32_t b = Calc.AddNode(QStringLiteral("B"));
        TeEngEnergyType* h = Calc.EnergyTypes().Items(heat);
        Boiler = Calc.AddEnergyConversionUnit(a, QStringLiteral("Boiler"), 0);
        Boiler->AddOutput(h, 2, {10, 2});
        Boiler->SetNumberOfPriorityStates(2);
        Chp = Calc.AddEnergyConversionUnit(a, QStringLiteral("CHP"), 1);
        Chp->AddOutput(h, 2, {4, 4});
        Chp->SetNumberOfPriorityStates(1);
        for (int32_t j = 0; j <= N; ++j) {
            Boiler->SetDelta(j, 0.5);
            Boiler->MaxDeltaMatrix().Set(0, j, 1);
            Boiler->MaxDeltaMatrix().Set(1, j, 0.25);
            Chp->SetDelta(j, 1);
            Boiler->EnergyTypes().Items(0)->Output()->SetCost(j, 40 + j);
        }
        Boiler->SetEngMaxAllowedPriorityProvider(
            [](TeEngEnergyConversionUnit*, TeEngEnergyConversionUnit*, TPriorityType, int32_t Step, int32_t) {
                return 100.0 + Step;
            });
        Store = Calc.AddStorage(a, heat, false, false, 0);
        Dump = Calc.AddDump(a, heat, false, false, 0);
        Supply = Calc.AddSupply(a, heat, false, false, 0);
        for (int32_t j = 0; j <= N; ++j) {
            Store->SetSTmax(j, 10);
            Store->SetSTu(j, j);
            Dump->SetDUmax(j, 99);
            Dump->SetDUap(j, 0.5 * j);
            Supply->SetSU(j, 20);
            Supply->SetCost(j, 30 + j);
        }
        Store->SetLoss(0.1, 0.5);
        Line = Calc.AddTransmission(heat, a, b, false, nullptr);
        for (int32_t j = 0; j <= N; ++j) Line->SetTRap(j, 1 + j);
        for (int32_t i = 0; i < Calc.Nodes().Count(); ++i) Calc.Nodes().Items(i)->InitializeTransmissionLists();
    }
    static constexpr int32_t N = 4;
    TeEngCalculation Calc;
    TeEngEnergyConversionUnit *Boiler, *Chp;
    TeEngStorage* Store;
    TeEngDump* Dump;
    TeEngSupply* Supply;
    TeEngTransmission* Line;
};

QStringList SeriesNames(QChartView* V)
{
    QStringList names;
    for (QAbstractSeries* s : V->chart()->series()) {
        if (auto* b = qobject_cast<QStackedBarSeries*>(s))
            for (QBarSet* set : b->barSets()) names << QStringLiteral("bar ") + set->label();
        else
            names << s->name();
    }
    return names;
}

QLineSeries* LineNamed(QChartView* V, const QString& Name)
{
    for (QAbstractSeries* s : V->chart()->series())
        if (s->name() == Name) return qobject_cast<QLineSeries*>(s);
    return nullptr;
}

QBarSet* BarNamed(QChartView* V, const QString& Name)
{
    for (QAbstractSeries* s : V->chart()->series())
        if (auto* b = qobject_cast<QStackedBarSeries*>(s))
            for (QBarSet* set : b->barSets())
                if (set->label() == Name) return set;
    return nullptr;
}

TEST_F(EngineLoadGraphInProgram, TheNodeGraphDrawsTheSwitchedSeriesStorageTransmissionsAndPrices)
{
    TTwoNodeModel m;
    constexpr int32_t N = TTwoNodeModel::N;
    TeEngGraphForm* g = ShowEngineGraph(m.Calc, true, false);
    ASSERT_NE(g, nullptr);
    g->resize(900, 1000);
    QCoreApplication::processEvents();
    // Node A: balance, storage, transmissions and prices.
    EXPECT_EQ(g->FChartsVisible, 5);
    EXPECT_EQ(SeriesNames(g->chDemand), QStringList({"Supply", "bar Boiler", "bar CHP", "bar Dump"}));
    // The amounts dumped, not the dump's limit.
    EXPECT_EQ(BarNamed(g->chDemand, "Dump")->at(3), 1.5);
    // The content: from the end of the step before to the end of the step, not the limit.
    QLineSeries* content = LineNamed(g->chStorage, "Content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->at(0), QPointF(0, 0));
    EXPECT_EQ(content->at(1), QPointF(1, 0));
    EXPECT_EQ(content->at(6), QPointF(3, 2));
    EXPECT_EQ(content->at(7), QPointF(4, 3));
    // Prices of the boiler's line and the supply (the CHP unit's too, at 0).
    EXPECT_EQ(SeriesNames(g->chCost),
              QStringList({"Boiler - output", "FuelCost", "CHP - output", "FuelCost"}));
    EXPECT_EQ(LineNamed(g->chCost, "Boiler - output")->at(4), QPointF(2, 42));
    EXPECT_EQ(LineNamed(g->chCost, "FuelCost")->at(4), QPointF(2, 32));
    // The line to B from step 1 on (step 0 drawn with step 1's amount), the line from B.
    EXPECT_EQ(SeriesNames(g->chTrans), QStringList({"->B", "bar B->"}));
    QLineSeries* toB = LineNamed(g->chTrans, "->B");
    EXPECT_EQ(toB->at(0), QPointF(1, 2));
    EXPECT_EQ(toB->at(2), QPointF(1, 2));
    EXPECT_EQ(toB->at(4), QPointF(2, 3));

    // The switches: maximum priorities, maximum loads, exact loads and the store's loss.
    g->showMasPrioCheckBox->click();
    QLineSeries* maxPrio = LineNamed(g->chPrio, "CHP Max when started by Boiler_Prio0");
    ASSERT_NE(maxPrio, nullptr) << SeriesNames(g->chPrio).join(", ").toStdString();
    EXPECT_EQ(maxPrio->at(2), QPointF(1, 101));
    EXPECT_EQ(maxPrio->at(2 * N), QPointF(N, 0));
    EXPECT_EQ(maxPrio->at(2 * N + 1), QPointF(N + 1, 0));
    g->showMaxLoadCheckBox->click();
    EXPECT_EQ(LineNamed(g->chDemand, "Boiler Max Load for Prio 1")->at(4), QPointF(2, 4));  // 2 + 0.25 * 8
    EXPECT_EQ(LineNamed(g->chDemand, "Boiler Max Load for Prio 0")->at(4), QPointF(2, 10));
    g->showStorageLossCheckBox->click();
    QLineSeries* loss = LineNamed(g->chDemand, "Storage Loss");
    ASSERT_NE(loss, nullptr);
    ASSERT_EQ(loss->count(), N);
    EXPECT_DOUBLE_EQ(loss->at(2).y(), m.Store->GetLossEmptyStorage(3) + m.Store->GetRatio(3) * 2);
    g->exactLoadsCheckBox->click();
    EXPECT_EQ(BarNamed(g->chDemand, "Boiler")->count(), 25 * (N + 1));
    EXPECT_EQ(BarNamed(g->chDemand, "Dump")->count(), 25 * (N + 1));
    EXPECT_EQ(BarNamed(g->chDemand, "Boiler")->at(25 * 2 + 7), 6);  // 2 + 0.5 * 8

    // The hint of the step under the mouse: its start and each series' value.
    g->exactLoadsCheckBox->click();
    QChart* c = g->chDemand->chart();
    const QPointF at = c->mapToPosition(QPointF(2.5, 1), LineNamed(g->chDemand, "Supply"));
    const QString hint = g->HintAt(g->chDemand, at);
    EXPECT_TRUE(hint.startsWith(QStringLiteral("Time 01-01-25 01:\r\n"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("\nBoiler: 6.0000"))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("Supply: 20.0000"))) << hint.toStdString();
    EXPECT_TRUE(hint.endsWith(QStringLiteral("TotalProd: 11.0000"))) << hint.toStdString();  // 6 + 4 + 1
    EXPECT_TRUE(g->HintAt(g->chDemand, QPointF(1, 1)).isEmpty()) << "outside the plot area";

    // Node B: what comes from A as bars.
    g->cbNode->setCurrentIndex(1);
    g->cbNodeClick();
    EXPECT_EQ(SeriesNames(g->chTrans), QStringList({"->A", "bar A->"}));
    EXPECT_EQ(BarNamed(g->chTrans, "A->")->at(0), 2);
    EXPECT_EQ(BarNamed(g->chTrans, "A->")->at(3), 4);

    // A double click opens the chart editor on that chart.
    QChart* edited = nullptr;
    auto saved = ChartUtilityHooks().ShowQChartEditor;
    ChartUtilityHooks().ShowQChartEditor = [&edited](QChart* Chart, QWidget*) { edited = Chart; };
    QTest::mouseDClick(g->chTrans->viewport(), Qt::LeftButton);
    ChartUtilityHooks().ShowQChartEditor = saved;
    EXPECT_EQ(edited, g->chTrans->chart());
    EXPECT_TRUE(saved) << "the start-up fills the chart editor";
    g->close();
}

TEST_F(EngineLoadGraphInProgram, TheNodeGraphShowsTwoChartsAtHalfHeightAndReadsStepZeroFromStepOne)
{
    TOneUnitModel m;
    TeEngEnergyConversionUnit* boiler = m.Calc.Nodes().Items(0)->EnergyConversionUnits().Items(0);
    boiler->SetNumberOfPriorityStates(1);
    // Step 1's line runs from 3 to 12; step 0 keeps 2 to 10.
    TeEngOutput* heat = boiler->EnergyTypes().Items(0)->Output();
    heat->SetValue(1, std::vector<double>{12, 3});
    for (int32_t j = 0; j <= 10; ++j) {
        boiler->SetDelta(j, 1);
        boiler->SetPriority(0, j, 5 + j);
    }
    TeEngDemand* demand = m.Calc.Nodes().Items(0)->AddDemand(m.Calc.EnergyTypes().Items(0), false, false, 0);
    for (int32_t j = 0; j <= 10; ++j) demand->SetValue(j, 7);

    std::unique_ptr<TeEngDebugForm> debug = EngDebugFormFactory()(m.Calc, false);
    auto* window = dynamic_cast<TeEngDebugWindow*>(debug.get());
    ASSERT_NE(window, nullptr);
    // The graph windows of earlier tests may still wait for their deletion: take the new one.
    QSet<QWidget*> before;
    for (QWidget* w : QApplication::topLevelWidgets()) before.insert(w);
    window->show();
    window->showNewGraphBtn->click();
    TeEngGraphForm* g = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TeEngGraphForm*>(w); f && !before.contains(w)) g = f;
    ASSERT_NE(g, nullptr);
    const QPointer<TeEngGraphForm> alive(g);
    EXPECT_EQ(g->windowTitle(), QStringLiteral("rOziGraphForm"));
    EXPECT_EQ(g->cbEnergyType->currentText(), QStringLiteral("Heat"));
    EXPECT_EQ(g->FChartsVisible, 2);
    g->resize(900, 800);
    QCoreApplication::processEvents();
    ASSERT_TRUE(alive);
    EXPECT_EQ(g->chPrio->height(), g->Panel2->contentsRect().height() / 2);
    EXPECT_EQ(g->chDemand->height(), g->chPrio->height());
    EXPECT_FALSE(g->chStorage->isVisible());

    // Priorities: "Used - Boiler" and the one state under the unit's name.
    QStringList names;
    for (QAbstractSeries* s : g->chPrio->chart()->series()) names << s->name();
    EXPECT_EQ(names, QStringList({QStringLiteral("Used - Boiler"), QStringLiteral("Boiler")}));
    const auto* prio = static_cast<QLineSeries*>(g->chPrio->chart()->series()[1]);
    EXPECT_EQ(prio->at(6), QPointF(3, 8));  // step 3 from 3 to 4 at 5 + 3
    // The balance: the boiler's bars at full load, step 0 from step 1's line (12), then 10;
    // the demand as a line.
    QStackedBarSeries* bars = nullptr;
    QLineSeries* demandLine = nullptr;
    for (QAbstractSeries* s : g->chDemand->chart()->series()) {
        if (auto* b = qobject_cast<QStackedBarSeries*>(s)) bars = b;
        if (s->name() == QStringLiteral("Demand")) demandLine = static_cast<QLineSeries*>(s);
    }
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->count(), 1);
    EXPECT_EQ(bars->barSets()[0]->label(), QStringLiteral("Boiler"));
    EXPECT_EQ(bars->barSets()[0]->at(0), 12);
    EXPECT_EQ(bars->barSets()[0]->at(1), 12);
    EXPECT_EQ(bars->barSets()[0]->at(2), 10);
    ASSERT_NE(demandLine, nullptr);
    EXPECT_EQ(demandLine->at(0), QPointF(0, 7));

    debug.reset();
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TeEngGraphForm*>(w), nullptr);
}

}  // namespace
}  // namespace kx
