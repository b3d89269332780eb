#include "foundation/KXAppContext.h"
#include "foundation/ShowStatus.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QElapsedTimer>

namespace kx {
namespace {

class TControl : public IStatusControl {
public:
    void SetEnabled(bool v) override
    {
        Thaws += v && !Enabled;
        Enabled = v;
    }
    bool Enabled = true;
    int Thaws = 0;
};
class TPanel : public IStatusPanel {
public:
    void SetVisible(bool v) override { Visible = v; }
    bool Visible = false;
};

// A status service on a headless window, with a mirror label, a second bar,
// a panel and a control to freeze registered, as the main window does.
class StatusMsgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KXAppContext().Reset();
        auto window = std::make_unique<THeadlessStatusWindow>();
        W = window.get();
        S = std::make_unique<TStatusMsg>(std::move(window));
        S->addLabel(&Mirror);
        S->progressBar().addBar(&Bar2);
        S->progressBar().addPanel(&Panel);
        S->addControlToFreeze(&Control);
    }
    void TearDown() override { KXAppContext().Reset(); }

    double Position() { return S->progressBar().Position(); }

    THeadlessStatusWindow* W = nullptr;
    std::unique_ptr<TStatusMsg> S;
    THeadlessStatusWindow::TLabel Mirror;
    THeadlessStatusWindow::TBar Bar2;
    TPanel Panel;
    TControl Control;
};

TEST_F(StatusMsgTest, NestedItemsShowTheNewestAndFallBack)
{
    S->QueueStatus("A", "Loading", "");
    S->UpdateStatusProgress("A", 40, "");
    EXPECT_TRUE(S->Active());
    EXPECT_FALSE(Control.Enabled);
    EXPECT_TRUE(Panel.Visible);
    EXPECT_TRUE(Bar2.Visible());
    S->QueueStatus("B", "Backing up", "Backup");
    EXPECT_EQ(S->Status(), "Backing up");
    EXPECT_EQ(W->Label.Text, "Backup: Backing up");
    EXPECT_EQ(Mirror.Text, "Backup: Backing up");
    EXPECT_EQ(Position(), 0);
    S->UpdateStatusProgress("B", 70, "Backing up 2");
    EXPECT_EQ(Bar2.Position(), 70);
    EXPECT_EQ(Bar2.Max, 100);

    // A is not on show: its new values are only stored.
    S->UpdateStatusProgress("A", 55, "Loading sites");
    EXPECT_EQ(S->Status(), "Backing up 2");
    EXPECT_EQ(Position(), 70);

    S->FreeStatus("B");
    EXPECT_EQ(S->Status(), "Loading sites");
    EXPECT_EQ(Mirror.Text, "Loading sites");  // empty caption: the status only
    EXPECT_EQ(Position(), 55);
    EXPECT_TRUE(S->Active());

    S->FreeStatus("A");
    EXPECT_EQ(S->Status(), "");
    EXPECT_EQ(Position(), 0);
    EXPECT_FALSE(S->Active());
    EXPECT_TRUE(Control.Enabled);
    EXPECT_FALSE(Panel.Visible);
    EXPECT_EQ(W->CursorRestores, 1);

    // Keys that are not open change nothing.
    S->UpdateStatusProgress("X", 10, "x");
    S->FreeStatus("X");
    EXPECT_TRUE(S->Items().isEmpty());
    EXPECT_EQ(S->Status(), "");
}

// A calculation's backup ends its text just before the run shows its own: bridged, the
// controls stay frozen from one to the other, and thaw as ever at the run's end.
TEST_F(StatusMsgTest, ABridgeKeepsTheControlsFrozenUntilTheNextText)
{
    S->QueueStatus("Backing_up", "Saving backup project", "");
    S->FreeStatus("Backing_up");
    EXPECT_TRUE(Control.Enabled) << "without a bridge the item's end thaws them";
    EXPECT_EQ(Control.Thaws, 1);

    S->BridgeFreeze(true);
    S->QueueStatus("Backing_up", "Saving backup project", "");
    S->FreeStatus("Backing_up");
    EXPECT_FALSE(S->Active());
    EXPECT_FALSE(Control.Enabled);
    S->SetActive(true);
    S->SetStatus("Calculating");
    EXPECT_EQ(Control.Thaws, 1) << "no thaw between the two texts";
    S->SetActive(false);
    EXPECT_TRUE(Control.Enabled) << "the run's end thaws them at once";
    S->BridgeFreeze(false);
    EXPECT_TRUE(Control.Enabled);
    EXPECT_EQ(Control.Thaws, 2);

    // No text after the bridged end: the last bridge's end thaws them.
    S->BridgeFreeze(true);
    S->BridgeFreeze(true);
    S->QueueStatus("Backing_up", "Saving backup project", "");
    S->FreeStatus("Backing_up");
    S->BridgeFreeze(false);
    EXPECT_FALSE(Control.Enabled);
    S->BridgeFreeze(false);
    EXPECT_TRUE(Control.Enabled);
    S->BridgeFreeze(false);  // one end too many changes nothing
    S->QueueStatus("A", "Loading", "");
    EXPECT_FALSE(Control.Enabled);
    S->FreeStatus("A");
    EXPECT_TRUE(Control.Enabled);
}

TEST_F(StatusMsgTest, RequeueKeepsTheProgressAndTiesGoToTheFirstKey)
{
    S->QueueStatus("B", "b", "");
    S->QueueStatus("A", "a", "");
    S->UpdateStatusProgress("A", 30, "");
    S->QueueStatus("A", "a again", "Cap");
    EXPECT_EQ(S->Items()["A"].Progress, 30);
    EXPECT_EQ(S->Items()["A"].Priority, 1);
    EXPECT_EQ(S->Items()["A"].Caption, "Cap");
    EXPECT_EQ(S->Status(), "a again");

    S->QueueStatus("C", "c", "");
    S->QueueStatus("B", "b again", "");  // priority 2, like C: the first key wins
    EXPECT_EQ(S->Items()["B"].Priority, 2);
    EXPECT_EQ(S->Items()["C"].Priority, 2);
    EXPECT_EQ(S->Status(), "b again");
}

TEST_F(StatusMsgTest, QueueingClearsTheAbortFlags)
{
    S->Aborted = true;
    S->AbortedAll = true;
    S->QueueStatus("CalcAll", "Calculating", "");
    EXPECT_FALSE(S->Aborted);
    EXPECT_FALSE(S->AbortedAll);
}

TEST_F(StatusMsgTest, PercentagesAreLimited)
{
    S->QueueStatus("P", "p", "");
    const std::pair<int, int> cases[] = {{150, 100}, {-5, 0}, {42, 42}, {-1, 42}, {100, 100}, {0, 0}};
    for (const auto& [value, shown] : cases) {
        S->UpdateStatusProgress("P", value, "");
        EXPECT_EQ(Position(), shown) << value;
        EXPECT_EQ(S->Items()["P"].Progress, shown) << value;
    }
}

TEST_F(StatusMsgTest, QuantityFilteredUpdates)
{
    // shown[user setting][needed quantity]
    const bool shown[3][3] = {{true, true, true}, {false, true, true}, {false, false, false}};
    for (int user = 0; user < 3; ++user) {
        for (int needed = 0; needed < 3; ++needed) {
            KXAppContext().SetStatusQuantity(static_cast<TStatusQuantity>(user));
            S->QueueStatus("Q", "start", "");
            S->UpdateStatusProgress("Q", 10, "filtered", static_cast<TStatusQuantity>(needed));
            EXPECT_EQ(S->Status() == "filtered", shown[user][needed]) << user << needed;
            S->FreeStatus("Q");
        }
    }
    // Unfiltered updates are shown whatever the setting.
    S->QueueStatus("Q", "start", "");
    S->UpdateStatusProgress("Q", 10, "plain");
    EXPECT_EQ(S->Status(), "plain");
}

TEST_F(StatusMsgTest, CommandFileRunsShowNoTextAndTestRunsNameTheProject)
{
    S->Show();
    ASSERT_TRUE(W->Visible);
    KXAppContext().SetXMLModCMD(true);
    S->QueueStatus("ProjectLoad", "Loading", "Project");
    EXPECT_FALSE(W->Visible);
    EXPECT_EQ(S->Status(), "");
    EXPECT_EQ(W->Label.Text, "");
    EXPECT_EQ(W->MainFormToFront, 0);  // not in command-file runs
    EXPECT_TRUE(S->Active());          // the item is still open
    S->FreeStatus("ProjectLoad");

    KXAppContext().SetXMLModCMD(false);
    KXAppContext().SetTestCalcCMD(true);
    KXAppContext().SetCurrentFile("/data/projects/plant.kxp");
    S->QueueStatus("CalcAll", "Calculating", "Calc");
    EXPECT_EQ(S->Caption(), "plant.kxp");
    EXPECT_EQ(W->Caption, "plant.kxp");
    EXPECT_EQ(W->Label.Text, "plant.kxp: Calculating");
}

TEST_F(StatusMsgTest, ShowingAndHiding)
{
    KXAppContext().TradingStep().FF7Stepping = true;
    S->Show();
    EXPECT_TRUE(S->Active());
    EXPECT_TRUE(W->StepButtonsVisible);
    EXPECT_FALSE(Control.Enabled);
    S->Hide();
    EXPECT_FALSE(W->Visible);
    EXPECT_FALSE(S->Active());
    EXPECT_TRUE(Control.Enabled);
    EXPECT_EQ(W->MainFormToFront, 1);
    EXPECT_FALSE(W->ProgressBoxVisible);
    S->Hide();  // already hidden
    EXPECT_EQ(W->MainFormToFront, 1);
}

TEST_F(StatusMsgTest, SingleStepWait)
{
    TTradingSingleStep& t = KXAppContext().TradingStep();
    auto arm = [&] {
        t = TTradingSingleStep();
        t.FF7Stepping = true;
        t.FF7StartTime = 45000;
        t.FF7EndTime = 45001;
        t.ActualDt = 45000.5;
        S->Aborted = false;
        W->SleptMs = 0;
        W->StepInputs = {TStepInput::siNone, TStepInput::siNone, TStepInput::siStepPressed};
    };

    // Each of these returns at once (no wait, the inputs stay queued).
    const std::vector<std::pair<const char*, std::function<void()>>> atOnce = {
        {"aborted", [&] { S->Aborted = true; }},
        {"continue", [&] { t.FF7Continue = true; }},
        {"no stepping", [&] { t.FF7Stepping = false; }},
        {"no start", [&] { t.FF7StartTime = 0; }},
        {"no end", [&] { t.FF7EndTime = 0; }},
        {"before", [&] { t.ActualDt = 44999; }},
        {"after", [&] { t.ActualDt = 45002; }}};
    for (const auto& [name, change] : atOnce) {
        arm();
        t.FF7SteppingNow = true;
        change();
        S->KeyDownCheck();
        EXPECT_EQ(W->StepInputs.size(), 3u) << name;
        EXPECT_FALSE(t.FF7SteppingNow) << name;
    }

    arm();
    S->F7Clicked = true;
    S->KeyDownCheck();
    EXPECT_TRUE(W->StepInputs.empty());
    EXPECT_EQ(W->SleptMs, 500);
    EXPECT_TRUE(t.FF7SteppingNow);
    EXPECT_FALSE(S->F7Clicked);

    // The Abort button pressed during the wait.
    arm();
    W->StepInputs = {TStepInput::siNone, TStepInput::siNone, TStepInput::siNone};
    int checks = 0;
    W->OnProcessMessages = [&] {
        if (++checks == 2)
            S->Button1Click();
    };
    S->KeyDownCheck();
    W->OnProcessMessages = nullptr;
    EXPECT_TRUE(S->Aborted);
    EXPECT_TRUE(t.FF7SteppingNow);
    EXPECT_TRUE(t.FF7Stepping);

    // Continue clicked during the wait: the inner check returns at once, the
    // held button ends the outer wait, and the calculation runs on.
    arm();
    W->StepInputs = {TStepInput::siNone, TStepInput::siContinuePressed};
    checks = 0;
    W->OnProcessMessages = [&] {
        if (++checks == 2)
            S->buContinueClick();
    };
    S->KeyDownCheck();
    W->OnProcessMessages = nullptr;
    EXPECT_TRUE(t.FF7Continue);
    EXPECT_FALSE(t.FF7SteppingNow);
    S->bustepClick();
    EXPECT_FALSE(t.FF7Continue);

    // Headless with nothing queued: never waits.
    arm();
    W->StepInputs.clear();
    S->KeyDownCheck();
    EXPECT_EQ(W->SleptMs, 0);
}

TEST(StatusMsgInstance, CreatedOnFirstUseThroughTheFactory)
{
    FreeStatusMsg();
    int made = 0;
    SetStatusWindowFactory([&] {
        ++made;
        return std::make_unique<THeadlessStatusWindow>();
    });
    TStatusMsg* s = GetStatusMsg();
    EXPECT_EQ(GetStatusMsg(), s);
    EXPECT_EQ(made, 1);
    FreeStatusMsg();
    SetStatusWindowFactory({});
    EXPECT_NE(GetStatusMsg(), nullptr);  // the headless window by default
    EXPECT_EQ(made, 1);
    FreeStatusMsg();
}

// Held, a text is set and shown on every label, but the waiting events are handled only
// where they were last handled 100 ms or more ago; nested holds end with the last release,
// and then every text handles them again.
TEST_F(StatusMsgTest, HeldEventsAreHandledAtMostEveryTenthOfASecond)
{
    int handled = 0;
    W->OnProcessMessages = [&] { ++handled; };
    S->SetStatus("Before");
    EXPECT_EQ(handled, 1);
    S->HoldEvents(true);
    S->HoldEvents(true);
    EXPECT_TRUE(S->EventsHeld());
    for (int i = 0; i < 20; ++i) S->SetStatus(QStringLiteral("Step %1").arg(i));
    EXPECT_EQ(S->Status(), "Step 19");
    EXPECT_EQ(Mirror.Text, "Step 19");
    EXPECT_EQ(W->Label.Text, "Step 19");
    EXPECT_EQ(handled, 1);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 110) {}
    S->SetStatus("Late");
    EXPECT_EQ(handled, 2);
    S->SetStatus("At once again");
    EXPECT_EQ(handled, 2);
    S->HoldEvents(false);
    EXPECT_TRUE(S->EventsHeld());
    S->SetStatus("Still held");
    EXPECT_EQ(handled, 2);
    S->HoldEvents(false);
    S->HoldEvents(false);  // one release too many does nothing
    EXPECT_FALSE(S->EventsHeld());
    S->SetStatus("After");
    S->SetStatus("After 2");
    EXPECT_EQ(handled, 4);
    W->OnProcessMessages = nullptr;
    // The scope holds the program's own service while it lives.
    ASSERT_NE(GetStatusMsg(), nullptr);
    {
        const TStatusEventsHold hold;
        EXPECT_TRUE(GetStatusMsg()->EventsHeld());
    }
    EXPECT_FALSE(GetStatusMsg()->EventsHeld());
}

}  // namespace
}  // namespace kx
