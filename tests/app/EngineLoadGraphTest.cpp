// The engine's load graph: a unit's load lines drawn over the operating range, "Calc"
// turning a load back into an operating point (a text that is no number is told), and
// the window opened by the debug window's "Show ECUs" going with the debug window.
#include "calcrun/ui/EngDebugForm.h"
#include "calcrun/ui/EngLoadGraphForm.h"
#include "engine/EngCalculation.h"
#include "engine/EngLoads.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QtCharts/QChart>
#include <QtCharts/QLineSeries>
#include <QtWidgets/QApplication>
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
    window->showLoadButton->click();
    ASSERT_EQ(LoadGraphs().size(), 1u);
    EXPECT_EQ(LoadGraphs().front()->FCalc, &m.Calc);
    EXPECT_EQ(LoadGraphs().front()->cbECU->currentText(), QStringLiteral("Boiler"));
    debug.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(LoadGraphs().empty());
}

}  // namespace
}  // namespace kx
