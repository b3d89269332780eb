#include "foundation/ServerCallThread.h"
#include "foundation/SharedTimer.h"
#include "foundation/ui/QELUiUtils.h"
#include "foundation/ui/ShowStatusFrm.h"
#include "platform/rtl/SysUtils.h"
#include "tests/foundation_ui/UiFixture.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace kx {
namespace {

class StatusWindowTest : public test::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        KXAppContext().TradingStep() = TTradingSingleStep();
        Msg = GetStatusMsg();
        Form = dynamic_cast<TStatusMsgForm*>(&Msg->Window());
        ASSERT_TRUE(Form);
    }
    void TearDown() override
    {
        KXAppContext().TradingStep() = TTradingSingleStep();
        UiFixture::TearDown();
    }
    TStatusMsg* Msg = nullptr;
    TStatusMsgForm* Form = nullptr;
};

TEST_F(StatusWindowTest, NestedItemsShowInTheWindowAndInRegisteredWidgets)
{
    QWidget main;
    auto* label = new QLabel(&main);
    auto* bar = new QProgressBar(&main);
    auto* panel = new QWidget(&main);
    auto* button = new QPushButton("Calculate", &main);
    AddStatusLabel(label);
    AddStatusProgressBar(bar);
    AddStatusPanel(panel);
    AddStatusControlToFreeze(button);
    main.show();

    Msg->QueueStatus("ProjectLoad", "Reading the project", "Load");
    Msg->UpdateStatusProgress("ProjectLoad", 40, "");
    EXPECT_EQ(Form->Label1->text(), "Load: Reading the project");
    EXPECT_EQ(label->text(), "Load: Reading the project");
    EXPECT_EQ(Form->windowTitle(), "Load");
    EXPECT_EQ(Form->statusProgressBar->value(), 40);
    EXPECT_EQ(bar->value(), 40);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(panel->isVisible());

    Msg->QueueStatus("GraphicUpdate", "Rebuilding the diagrams", "");
    Msg->UpdateStatusProgress("GraphicUpdate", 150, "");
    EXPECT_EQ(label->text(), "Rebuilding the diagrams");
    EXPECT_EQ(bar->value(), 100);
    Msg->UpdateStatusProgress("ProjectLoad", 55, "Reading the series");  // not on show: stored only
    EXPECT_EQ(label->text(), "Rebuilding the diagrams");

    Msg->FreeStatus("GraphicUpdate");
    EXPECT_EQ(Form->Label1->text(), "Load: Reading the series");
    EXPECT_EQ(bar->value(), 55);
    EXPECT_FALSE(button->isEnabled());
    Msg->FreeStatus("ProjectLoad");
    EXPECT_EQ(Msg->Status(), "");
    EXPECT_EQ(label->text(), "Load: ");  // the caption stays until the next item sets one
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(bar->isVisible());

    // A widget that goes away leaves the service.
    delete label;
    Msg->QueueStatus("A", "still fine", "");
    Msg->FreeStatus("A");
}

// A panel registered with a delay comes only when an operation has lasted that long
// (events handled meanwhile); one that ends sooner never shows it, and it goes at once.
TEST_F(StatusWindowTest, ADelayedPanelShowsOnlyForALongerOperation)
{
    QWidget main;
    auto* panel = new QWidget(&main);
    main.show();
    AddStatusPanel(panel, 300);
    EXPECT_FALSE(panel->isVisible());  // nothing is going on

    Msg->QueueStatus("Short", "Quick", "");
    QTest::qWait(50);
    Msg->FreeStatus("Short");
    QTest::qWait(400);
    EXPECT_FALSE(panel->isVisible());

    Msg->QueueStatus("Long", "Calculating", "");
    Msg->SetStatus("Still calculating");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([panel] { return panel->isVisible(); }, test::WaitLimitMs));
    Msg->FreeStatus("Long");
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(StatusWindowTest, WindowLayoutAndAbort)
{
    Msg->QueueStatus("CalcAll", "Calculating", "");
    Msg->Show();
    ASSERT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->width(), 402);
    EXPECT_EQ(Form->height(), 64 + 4 + 53 + 25);
    EXPECT_EQ(Form->GroupBox1->title(), "Status");
    EXPECT_EQ(Form->progGroupBox->title(), "Progress");
    EXPECT_FALSE(Form->bustep->isVisibleTo(Form));
    Form->SetProgressBoxVisible(false);
    EXPECT_EQ(Form->height(), 64 + 4 + 25);
    Form->SetAbortButtonVisible(false);
    EXPECT_EQ(Form->height(), 64 + 4);
    Form->SetAbortButtonVisible(true);

    EXPECT_FALSE(Msg->Aborted);
    QTest::mouseClick(Form->Button1, Qt::LeftButton);
    EXPECT_TRUE(Msg->Aborted);
    Msg->QueueStatus("CalcAll", "Calculating again", "");  // activation clears the flags
    EXPECT_FALSE(Msg->Aborted);
    Msg->Hide();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(Form->progGroupBox->isVisibleTo(Form));
    Msg->FreeStatus("CalcAll");
}

// A notice that goes gives the front back to the window the user was in last that is
// still shown: a chart over the main window, whose export set-up had just closed (still
// the active window, or none, when the notice came up), stays in front; a window the user
// went to while the notice showed keeps it.
TEST_F(StatusWindowTest, AGoneNoticeGivesTheFrontToTheLastWindowStillShown)
{
    auto activeIs = [](QWidget* W) {
        return QTest::qWaitFor([W] { return QApplication::activeWindow() == W; }, test::WaitLimitMs);
    };
    QWidget main, chart;
    QDialog setup;
    main.setWindowTitle("main");
    chart.setWindowTitle("chart");
    setup.setWindowTitle("set-up");
    SetMainForm(&main);
    TFinally noMain([] { SetMainForm(nullptr); });
    for (QWidget* w : {&main, &chart}) {
        w->show();
        w->activateWindow();
        ASSERT_TRUE(activeIs(w));
    }
    for (const bool setupStillActive : {true, false}) {
        SCOPED_TRACE(setupStillActive ? "the set-up still active" : "no window active");
        setup.show();
        setup.activateWindow();
        ASSERT_TRUE(activeIs(&setup));
        if (setupStillActive) {
            Form->ShowWindow();
            setup.hide();
        } else {
            setup.hide();
            QApplication::setActiveWindow(nullptr);
            Form->ShowWindow();
        }
        Form->HideWindow();
        Form->BringMainFormToFront();
        EXPECT_TRUE(activeIs(&chart));
    }
    // The main window taken while the notice showed keeps the front.
    Form->ShowWindow();
    main.activateWindow();
    ASSERT_TRUE(activeIs(&main));
    Form->HideWindow();
    Form->BringMainFormToFront();
    EXPECT_TRUE(activeIs(&main));
}

TEST_F(StatusWindowTest, SingleStepWaitsForStepF7OrAbort)
{
    TTradingSingleStep& t = KXAppContext().TradingStep();
    t.FF7Stepping = true;
    t.FF7StartTime = 45000;
    t.FF7EndTime = 45010;
    t.ActualDt = 45005;
    Msg->QueueStatus("Trading", "Step", "");
    Msg->Show();
    EXPECT_TRUE(Form->bustep->isVisible());
    EXPECT_TRUE(Form->buContinue->isVisible());

    // A safety net: a wait that does not end is aborted and reported.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [this] {
        ADD_FAILURE() << "the single-step wait did not end";
        Msg->Aborted = true;
    });
    const auto wait = [&](std::function<void()> user) {
        guard.start(test::WaitLimitMs);
        QTimer::singleShot(50, user);
        Msg->KeyDownCheck();
        guard.stop();
    };

    // The Step button held down: one step.
    wait([this] { QTest::mousePress(Form->bustep, Qt::LeftButton); });
    EXPECT_TRUE(t.FF7SteppingNow);
    EXPECT_FALSE(Form->bustep->isDown());
    QTest::mouseRelease(Form->bustep, Qt::LeftButton);
    EXPECT_FALSE(t.FF7Continue);

    // F7.
    wait([this] { QTest::keyPress(Form, Qt::Key_F7); });
    EXPECT_FALSE(t.FF7SteppingNow);
    QTest::keyRelease(Form, Qt::Key_F7);

    // Abort during the wait ends it and keeps stepping on.
    t.FF7Stepping = true;
    wait([this] { QTest::mouseClick(Form->Button1, Qt::LeftButton); });
    EXPECT_TRUE(Msg->Aborted);
    EXPECT_TRUE(t.FF7SteppingNow);
    EXPECT_TRUE(t.FF7Stepping);

    // Continue runs on: the next check returns at once.
    Msg->Aborted = false;
    wait([this] { QTest::mouseClick(Form->buContinue, Qt::LeftButton); });
    EXPECT_TRUE(t.FF7Continue);
    Msg->KeyDownCheck();
    Msg->Hide();
    Msg->FreeStatus("Trading");
}

// A click delivered to the widget's window, so that Qt's modality applies as it does to a
// person's click.
void ClickThroughWindow(QWidget* w)
{
    QWidget* top = w->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, w->mapTo(top, w->rect().center()));
}

TEST_F(StatusWindowTest, AServerCallWaitsBehindTheModalStatusWindowWhoseAbortEndsIt)
{
    QWidget main;
    auto* update = new QPushButton("Update", &main);
    int updates = 0;
    QObject::connect(update, &QPushButton::clicked, [&] { ++updates; });
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    // A call that blocks until it is interrupted (or half a minute has gone).
    auto released = std::make_shared<std::atomic<bool>>(false);
    TServerCallThread calls("Waiting for the test server", "The call to the test server was aborted by the user");
    calls.Interrupt = [released] { *released = true; };
    const auto blocking = [released] {
        for (int i = 0; i < 3000 && !*released; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!*released) throw Exception("not interrupted");
        throw Exception("connection lost");
    };

    bool modalInFront = false;
    QString shownStatus;
    QTimer::singleShot(TServerCallThread::WindowDelayMs + 300, [&] {
        modalInFront = Form->isVisible() && QApplication::activeModalWidget() == Form;
        shownStatus = Form->Label1->text();
        // Through the windows, as the system delivers clicks: the main window takes none now.
        ClickThroughWindow(update);
        ClickThroughWindow(Form->Button1);
    });
    QElapsedTimer clock;
    clock.start();
    QString error;
    try {
        calls.Run(blocking);
    } catch (const EServerCallAborted& e) {
        error = e.Message();
    }
    EXPECT_EQ(error, "The call to the test server was aborted by the user");
    EXPECT_LT(clock.elapsed(), TServerCallThread::WindowDelayMs + 1500);
    EXPECT_TRUE(*released);
    EXPECT_TRUE(modalInFront);
    EXPECT_EQ(shownStatus, "Waiting for the test server");
    EXPECT_EQ(updates, 0);
    // Afterwards the status window is gone and modal no more, the main window takes clicks.
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(Form->windowModality(), Qt::NonModal);
    EXPECT_TRUE(Msg->Items().isEmpty());
    ClickThroughWindow(update);
    EXPECT_EQ(updates, 1);

    // A call that answers at once shows nothing; its error comes back as it was.
    try {
        calls.Run([] { throw Exception("refused"); });
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "refused");
    }
    EXPECT_FALSE(Form->isVisible());
}

}  // namespace
}  // namespace kx
