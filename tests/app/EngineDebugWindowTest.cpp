// The engine's debug window: its event lines and log levels on a small engine node, and,
// in the started program, a calculation in turn on the main thread with debug mode on
// (a step wait released by a click, with the calculate command off meanwhile, commits in
// the log) and off (the window stays hidden and still moves the progress bar).
#include "app/ui/KXRibbon.h"
#include "calcrun/ui/EngDebugForm.h"
#include "document/Setting.h"
#include "engine/EngNode.h"
#include "engine/EngUnit.h"
#include "foundation/ShowStatus.h"
#include "app/CalcBridgeRegistry.h"
#include "calcrun/EngDataCalcPeriodBridge.h"
#include "platform/rtl/RtlMath.h"
#include "tests/app/StartedPlant.h"
#include "tests/calcrun/ForwardingBridge.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>

namespace kx {
namespace {

struct TUnitFixture {
    TUnitFixture() : trs(false), node(0, QStringLiteral("Site"), &trs, 20, 0, 1.0)
    {
        chp = node.AddEnergyConversionUnit(0, QStringLiteral("CHP1"));
        for (auto [k, v] : {std::pair{10, 1.0}, std::pair{11, 0.5}, std::pair{12, 0.25}}) chp->SetDelta(k, v);
        chp->SetPriority(0, 10, 7);
    }
    TeEngTransmissionList trs;
    TeEngNode node;
    TeEngEnergyConversionUnit* chp = nullptr;
};

TEST(EngineDebugEvents, EachEventReadsAsTheLogWritesIt)
{
    TUnitFixture f;
    const TSortInfo commit(7, 0, false, false, 3, 10, f.chp);
    EXPECT_EQ(TCalcEventItem(TCalculationEvent::ceCommit, commit, 0).ToString(),
              QStringLiteral("Comitted CHP1 at ndx: 10 blocklen:3 deltas:[1.00;0.50;0.25]"));
    EXPECT_EQ(TCalcEventItem(TCalculationEvent::ceRollback, commit, 2).ToString(), QStringLiteral("\t\tRollback:CHP1"));
    const TSortInfo tryStart(6.5, 0, true, false, 1, 10, f.chp);
    EXPECT_EQ(TCalcEventItem(TCalculationEvent::ceTryToStart, tryStart, 1).ToString(),
              QStringLiteral("\tTry to start:CHP1 at ndx: 10 Priorities [Used: 6.5;7]"));
}

TEST(EngineDebugEvents, TheLogLevelFiltersTryToStartAtTwoAndCommitsAndRollbacksAtOne)
{
    TUnitFixture f;
    TeEngCalculation calc;
    TeEngDebugWindow w(calc, false);
    w.show();
    TSortInfo item(7, 0, false, false, 3, 10, f.chp);
    const struct {
        int Level;
        int Lines;
    } cases[] = {{0, 0}, {1, 2}, {2, 3}};
    for (const auto& c : cases) {
        w.logMemo->clear();
        w.logLevelSpinEdit->setValue(c.Level);
        for (TCalculationEvent e :
             {TCalculationEvent::ceTryToStart, TCalculationEvent::ceCommit, TCalculationEvent::ceRollback})
            calc.DoLog(e, &item);
        const QString text = w.logMemo->toPlainText();
        EXPECT_EQ(text.isEmpty() ? 0 : int(text.split('\n').size()), c.Lines) << "level " << c.Level;
    }
    // Hidden, nothing reaches the memo; shown again, the engine's events do.
    w.hide();
    w.logMemo->clear();
    calc.DoLog(TCalculationEvent::ceCommit, &item);
    w.DoLog(TCalculationEvent::ceCommit, &item, 0, 0, 0, 0);
    EXPECT_TRUE(w.logMemo->toPlainText().isEmpty());
    w.show();
    calc.DoLog(TCalculationEvent::ceCommit, &item);
    EXPECT_FALSE(w.logMemo->toPlainText().isEmpty());
    w.CloseWindow();
}

TEST(EngineDebugEvents, AHiddenWindowMakesItsControlsWhenFirstShown)
{
    // Every period in turn gets a window: hidden it has no controls, and logs, waits and
    // closes without them; shown later, it starts with the waiting it was given.
    TUnitFixture f;
    TeEngCalculation calc;
    TeEngDebugWindow w(calc, false);
    w.SetWaitForStep(false);
    TSortInfo item(7, 0, false, false, 3, 10, f.chp);
    w.DoLog(TCalculationEvent::ceCommit, &item, 0, 0, 0, 0);
    w.DoBasicLog(QStringLiteral("hidden"));
    w.DataUpdated(0);
    EXPECT_EQ(w.logMemo, nullptr);
    w.show();
    ASSERT_NE(w.logMemo, nullptr);
    EXPECT_FALSE(w.waitForStepCheckBox->isChecked());
    EXPECT_TRUE(w.logMemo->toPlainText().isEmpty());
    w.SetWaitForStep(true);
    EXPECT_TRUE(w.waitForStepCheckBox->isChecked());
    w.waitForStepCheckBox->setChecked(false);
    w.CloseWindow();
    EXPECT_FALSE(w.isVisible());
}

// A bar that records what it is set to.
class TProbeBar : public IStatusProgressBar {
public:
    double Position() const override { return Pos; }
    void SetPosition(double Value) override
    {
        Pos = Value;
        Positions.push_back(Value);
    }
    void SetMax(double) override {}
    bool Visible() const override { return true; }
    void SetVisible(bool) override {}
    int Width() const override { return 1000; }
    double Pos = 0;
    std::vector<double> Positions;
};

class EngineDebugRun : public test::TStartedPlantTest {
protected:
    EngineDebugRun() : TStartedPlantTest(QStringLiteral("engdebug")) {}
    void TearDown() override
    {
        if (Settings()) {
            Settings()->DebugversionCMD = false;
            Settings()->Threading = true;
        }
        TStartedPlantTest::TearDown();
    }
    static TeEngDebugWindow* DebugWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TeEngDebugWindow*>(w)) return d;
        return nullptr;
    }
};

TEST_F(EngineDebugRun, InDebugModeEachStepWaitsForAClickWithTheCalculateCommandOff)
{
    TKVMain& alt = StartWithPlant();
    Settings()->Threading = false;
    Settings()->DebugversionCMD = true;
    QAction* calculate = FForm->Ribbon()->Action(QStringLiteral("acCalculate"));
    ASSERT_NE(calculate, nullptr);
    int steps = 0;
    int windows = 0;
    bool calculateOffWhileWaiting = true;
    QString log;
    int listRows = 0;
    bool listSorted = true;
    TeEngDebugWindow* seen = nullptr;
    QTimer stepper;
    QObject::connect(&stepper, &QTimer::timeout, [&] {
        TeEngDebugWindow* d = DebugWindow();
        if (!d || d->isHidden()) return;
        if (d != seen) {
            seen = d;
            ++windows;
            d->logLevelSpinEdit->setValue(1);
        }
        if (log.isEmpty() || !log.contains(QStringLiteral("Comitted "))) log = d->logMemo->toPlainText();
        if (d->Waiting() && d->stepButton->isEnabled()) {
            calculateOffWhileWaiting = calculateOffWhileWaiting && !calculate->isEnabled();
            ++steps;
            // The priority list of the engine's sorted items, refreshed at every notice.
            if (d->FPriorityList.empty()) d->listButton->click();
            const TeEngPriorityListForm* list = d->FPriorityList.front();
            listRows = std::max(listRows, list->tvPriorityList->rowCount());
            EXPECT_EQ(list->StringGrid1->rowCount(), list->tvPriorityList->rowCount() + 1);
            for (int r = 1; r < list->tvPriorityList->rowCount(); ++r)
                listSorted = listSorted && list->tvPriorityList->item(r - 1, 0)->data(Qt::UserRole).toDouble() <=
                                               list->tvPriorityList->item(r, 0)->data(Qt::UserRole).toDouble();
            // A few steps and a commit show the wait and the log; the rest of the year
            // runs on without either.
            if (steps >= 3 && log.contains(QStringLiteral("Comitted "))) {
                d->waitForStepCheckBox->setChecked(false);
                // Hidden, the window stops refreshing its priority list at every notice.
                d->hide();
            }
            d->stepButton->click();
        }
    });
    stepper.start(5);
    {
        test::TNoModalGuard noWindow;
        ASSERT_TRUE(alt.Calculate());
    }
    stepper.stop();
    EXPECT_GE(windows, 1);
    EXPECT_GE(steps, 1);
    EXPECT_TRUE(calculateOffWhileWaiting);
    EXPECT_TRUE(calculate->isEnabled());
    EXPECT_TRUE(log.contains(QStringLiteral("Comitted "))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Try to start:")));
    EXPECT_GT(listRows, 0);
    EXPECT_TRUE(listSorted);
    // The window closed its priority list with itself.
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TeEngPriorityListForm*>(w), nullptr);
    // The bridge freed the window with the period.
    EXPECT_EQ(DebugWindow(), nullptr);
}

TEST_F(EngineDebugRun, WithDebugModeOffTheWindowStaysHiddenAndStillMovesTheProgressBar)
{
    TKVMain& alt = StartWithPlant();
    Settings()->Threading = false;
    Settings()->DebugversionCMD = false;
    TProbeBar bar;
    GetStatusMsg()->progressBar().addBar(&bar);
    bool shown = false, controls = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (TeEngDebugWindow* d = DebugWindow()) {
            shown = shown || d->isVisible();
            controls = controls || d->logMemo != nullptr;
        }
    });
    watch.start(5);
    {
        test::TNoModalGuard noWindow;
        ASSERT_TRUE(alt.Calculate());
    }
    watch.stop();
    GetStatusMsg()->progressBar().removeBar(&bar);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(controls) << "a hidden window made its controls";
    ASSERT_FALSE(bar.Positions.empty());
    // Each period ends at its full share past where it started.
    EXPECT_GE(*std::max_element(bar.Positions.begin(), bar.Positions.end()), 100.0);
}

// The counts of the notices a run's periods saw.
struct TNoticeCounts {
    std::atomic<int> Notices{0}, Moves{0}, Wrong{0};
};

// The bridge that checks, at every notice of the engine, the progress the real bridge
// gave the period: the share of the engine's start-up list done, never falling.
class TProgressCheckingBridge : public test::TForwardingBridge {
public:
    TProgressCheckingBridge(std::unique_ptr<TCalcPeriodBridge> Real, TNoticeCounts& Counts)
        : TForwardingBridge(std::move(Real)), FCounts(Counts)
    {
    }
    void BuildModel(const TEngCalcData& Period, TeEngDataCalcContext& Context) override
    {
        TForwardingBridge::BuildModel(Period, Context);
        if (!Context.FCalc) return;
        TeEngCalculation& Engine = *Context.FCalc;
        Engine.SetDataUpdatedCB([Real = Engine.DataUpdatedCB(), &Engine, &Context, &Counts = FCounts,
                                 Expected = int64_t(0), Before = int64_t(0)](int32_t Level) mutable {
            if (Real) Real(Level);
            const int32_t Items = Engine.GetNumberOfItemsOnStartupList();
            if (Level == 0 && Items >= 1)
                Expected = std::max(Expected, Round(100.0 / double(Items) * double(Engine.IndexOfLastStart())));
            ++Counts.Notices;
            Counts.Wrong += Context.Prog.Get() != Expected;
            Counts.Moves += Context.Prog.Get() != Before;
            Before = Context.Prog.Get();
        });
    }

private:
    TNoticeCounts& FCounts;
};

TEST_F(EngineDebugRun, EveryEngineNoticeGivesThePeriodTheStartUpListsShare)
{
    TKVMain& alt = StartWithPlant();
    for (const bool Threading : {false, true}) {
        Settings()->Threading = Threading;
        TNoticeCounts Counts;
        TKVMain* a = &alt;
        SetCalcPeriodBridgeFactory([a, &Counts](const TEngCalcData& Period) -> std::unique_ptr<TCalcPeriodBridge> {
            return std::make_unique<TProgressCheckingBridge>(MakeEngDataCalcBridgeFactory(a)(Period), Counts);
        });
        bool ok = false;
        {
            test::TNoModalGuard noWindow;
            ok = alt.Calculate();
        }
        SetCalcPeriodBridgeFactory(EngineDataBridgeFactory());
        ASSERT_TRUE(ok) << Threading;
        EXPECT_GT(Counts.Notices.load(), 100) << Threading;
        EXPECT_GT(Counts.Moves.load(), 10) << "the progress moves within the solves";
        EXPECT_EQ(Counts.Wrong.load(), 0) << Threading;
    }
}

}  // namespace
}  // namespace kx
