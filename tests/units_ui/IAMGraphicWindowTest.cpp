// The incidence-angle window of a solar collector, reached through the collector
// forms' hook that the program's start-up fills.
#include "app/ui/KXMainFrm.h"
#include "formula/ui/KxChartView.h"
#include "platform/registry/RegistryStore.h"
#include "tests/app/StartedProgram.h"
#include "units/SolarIAMChart.h"
#include "units/SolarUnitData.h"
#include "units/ui/IAMGraphicFrm.h"

#include <QtCharts/QChart>
#include <QtCharts/QLegend>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Each test runs against a started program with its main form on screen. Capture copies what the
// window shows into a TShown from inside the hook, because the form is told to close right
// afterwards and the checks run only once Show has returned.
class IAMGraphicWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before StartProgram, so that a store opened under the default name during start-up
        // uses this test's own folder.
        TRegistryStore::SetDefaultFileName(test::NewTempFolder("iam") + "/settings.kxreg");
        // A failed start leaves SetUp here, so FForm stays null; TearDown still runs.
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        FForm->show();
    }
    void TearDown() override
    {
        // The lambda left by the last Capture refers to a local that no longer exists, so the hook
        // is emptied before the program is stopped.
        IAMGraphicShownHook() = nullptr;
        test::StopProgram(FForm, FStartup);
    }
    // What the window showed: per series its title, activity and points.
    struct TShown {
        QString LeftTitle;
        bool Legend = false;
        std::vector<QString> Titles;
        std::vector<bool> Active;
        std::vector<TChartSeriesData> Data;
    };
    TShown Capture(const std::function<void()>& Show)
    {
        TShown shown;
        IAMGraphicShownHook() = [&shown](TIAMGraphicForm& F) {
            shown.LeftTitle = F.Chart1->LeftTitle();
            shown.Legend = F.Chart1->chart()->legend()->isVisible();
            for (int32_t i = 0; i < F.Chart1->SeriesCount(); ++i) {
                shown.Titles.push_back(F.Chart1->Series(i)->Title());
                shown.Active.push_back(F.Chart1->Series(i)->Active());
                shown.Data.push_back(F.Chart1->Series(i)->Data());
            }
            // The close is queued, not made directly: it runs when the event loop next serves F,
            // after this hook has returned. A window that runs its own loop inside Show is thus
            // ended from within that loop.
            QMetaObject::invokeMethod(&F, [&F] { F.reject(); }, Qt::QueuedConnection);
        };
        Show();
        return shown;
    }

    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
};

TEST_F(IAMGraphicWindow, FlatPlateAndTubeCollectorsThroughTheStartedHook)
{
    ASSERT_TRUE(SolarGraphHooks().ShowIAMCurve);
    ASSERT_TRUE(SolarGraphHooks().ShowIAMTable);
    std::vector<double> values;
    for (int i = 1; i <= 90; ++i) values.push_back(1.0 - i / 100.0);
    const TShown flat = Capture([&] { SolarGraphHooks().ShowIAMCurve(values); });
    // An assertion, not an expectation: the lines below index into the series and would run past
    // the end of a shorter list.
    ASSERT_EQ(flat.Data.size(), 4u);
    ASSERT_EQ(flat.Data[0].Count(), 90);
    EXPECT_EQ(flat.Data[0].X.front(), 1);
    EXPECT_EQ(flat.Data[0].X.back(), 90);
    // Index 44 holds the value made with i = 45, which is 1 - 45/100 = 0.55.
    EXPECT_DOUBLE_EQ(flat.Data[0].Y[44], 0.55);
    EXPECT_EQ(flat.LeftTitle, QStringLiteral("IAM"));
    EXPECT_EQ(flat.Titles[0], QStringLiteral("IndexSerie"));

    TSolarUnitData tube;  // ten points, 0 to 90 degrees
    const TShown table = Capture([&] { SolarGraphHooks().ShowIAMTable(tube); });
    EXPECT_TRUE(table.Legend);
    EXPECT_EQ(table.LeftTitle, QStringLiteral("K\u03B8"));
    EXPECT_EQ(table.Titles[0], QStringLiteral("K\u03B8(\u03B8T)"));
    EXPECT_EQ(table.Titles[1], QStringLiteral("K\u03B8(\u03B8L)"));
    // The table view draws the first two of the four series and leaves the other two switched off.
    EXPECT_EQ(table.Active, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(table.Data[0].Count(), tube.IncModDegrees().Count());
    EXPECT_EQ(table.Data[1].X.back(), 90);
}

}  // namespace
}  // namespace kx
