// The status-message service: long operations on the main thread open a
// status item under a key of their own ("ProjectLoad", "Backing_up",
// "CalcAll", ...), update its text and percentage and free the key at the
// end. Items nest: the item of highest priority is shown. The service also
// carries the abort flags that long operations poll and the single-step wait
// of the trading calculation.
//
// TStatusMsg is the core of the status window. The window itself, and the
// labels, bars, panels and controls that mirror it, are reached through the
// small interfaces below; the windows layer implements them. Without a window
// factory GetStatusMsg() uses THeadlessStatusWindow, which never blocks.
#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/KXAppContext.h"

namespace kx {

// A label that shows the status text.
class IStatusLabel {
public:
    virtual ~IStatusLabel() = default;
    virtual void SetText(const QString& Text) = 0;  // and redraw
};

// A progress bar that shows the position.
class IStatusProgressBar {
public:
    virtual ~IStatusProgressBar() = default;
    virtual double Position() const = 0;
    virtual void SetPosition(double Value) = 0;  // and redraw
    virtual void SetMax(double Value) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool Value) = 0;
    virtual int Width() const = 0;
};

// A panel shown while the service is active.
class IStatusPanel {
public:
    virtual ~IStatusPanel() = default;
    virtual void SetVisible(bool Value) = 0;
};

// A control disabled while the service is active.
class IStatusControl {
public:
    virtual ~IStatusControl() = default;
    virtual void SetEnabled(bool Value) = 0;
};

// What the single-step wait sees at one check.
enum class TStepInput { siNone, siF7Down, siStepPressed, siContinuePressed };

// The status window as the core drives it.
class IStatusWindow {
public:
    virtual ~IStatusWindow() = default;
    // The window's own label and progress bar; the service registers them first.
    virtual IStatusLabel* StatusLabel() = 0;
    virtual IStatusProgressBar* StatusProgressBar() = 0;

    virtual bool WindowVisible() const = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    virtual void BringToFront() = 0;
    virtual void SetWindowCaption(const QString& Caption) = 0;
    // Lays the window out: step buttons shown or hidden.
    virtual void SetStepButtonsVisible(bool Visible) = 0;
    virtual void SetProgressBoxVisible(bool Visible) = 0;
    virtual void SetAbortButtonVisible(bool Visible) = 0;
    // While true the window, once shown, is the only one that takes input (a wait whose
    // Abort must stay reachable above an open dialog, and nothing else may start).
    virtual void SetModalWait(bool) {}

    // Lets the application handle pending events (paint, clicks).
    virtual void ProcessMessages() = 0;
    virtual void RestoreDefaultCursor() = 0;
    virtual void BringMainFormToFront() = 0;
    virtual void RedrawMainForm() = 0;

    // The single-step wait: the F7 key or the Step/Continue button held down.
    virtual TStepInput PollStepInput() = 0;
    virtual void ClearStepPressed() = 0;
    virtual void Sleep(int Milliseconds) = 0;
};

// A window that exists in memory only: it records what it is told, answers
// the single-step wait from queued inputs and, with none queued, as if F7
// were down, so an unattended run never waits.
class THeadlessStatusWindow : public IStatusWindow {
public:
    class TLabel : public IStatusLabel {
    public:
        void SetText(const QString& t) override { Text = t; }
        QString Text;
    };
    class TBar : public IStatusProgressBar {
    public:
        double Position() const override { return FPosition; }
        void SetPosition(double v) override { FPosition = v; }
        void SetMax(double v) override { Max = v; }
        bool Visible() const override { return FVisible; }
        void SetVisible(bool v) override { FVisible = v; }
        int Width() const override { return 150; }
        double FPosition = 0;
        double Max = 100;
        bool FVisible = false;
    };

    IStatusLabel* StatusLabel() override { return &Label; }
    IStatusProgressBar* StatusProgressBar() override { return &Bar; }
    bool WindowVisible() const override { return Visible; }
    void ShowWindow() override { Visible = true; }
    void HideWindow() override { Visible = false; }
    void BringToFront() override {}
    void SetWindowCaption(const QString& c) override { Caption = c; }
    void SetStepButtonsVisible(bool v) override { StepButtonsVisible = v; }
    void SetProgressBoxVisible(bool v) override { ProgressBoxVisible = v; }
    void SetAbortButtonVisible(bool v) override { AbortButtonVisible = v; }
    void ProcessMessages() override;
    void RestoreDefaultCursor() override { ++CursorRestores; }
    void BringMainFormToFront() override { ++MainFormToFront; }
    void RedrawMainForm() override {}
    TStepInput PollStepInput() override;
    void ClearStepPressed() override {}
    void Sleep(int Milliseconds) override { SleptMs += Milliseconds; }

    TLabel Label;
    TBar Bar;
    bool Visible = false;
    QString Caption;
    bool StepButtonsVisible = false;
    bool ProgressBoxVisible = true;
    bool AbortButtonVisible = true;
    int CursorRestores = 0;
    int MainFormToFront = 0;
    int64_t SleptMs = 0;
    // Inputs for the single-step wait, one per check.
    std::deque<TStepInput> StepInputs;
    // Run at each ProcessMessages (a stand-in for user clicks in tests).
    std::function<void()> OnProcessMessages;
};

struct TStatusItem {
    QString ID;
    QString Status;
    QString Caption;
    int32_t Progress = 0;  // 0..100
    int32_t Priority = 0;  // number of other items open when queued
};

// Fans one position out to several progress bars.
class TProgressBarController {
public:
    class TPBCProperties {
    public:
        double Max() const { return fMax; }
        void SetMax(double Value);
        std::function<void(TPBCProperties* Sender, double NewMax)> MaxUpdate;

    private:
        double fMax = 100;
    };

    TProgressBarController();
    TProgressBarController(const TProgressBarController&) = delete;
    TProgressBarController& operator=(const TProgressBarController&) = delete;

    void addBar(IStatusProgressBar* bar);
    void addPanel(IStatusPanel* panel);
    // For a window that goes away before the service.
    void removeBar(IStatusProgressBar* bar);
    void removePanel(IStatusPanel* panel);

    double Position() const;  // the first bar's; 0 without bars
    void SetPosition(double Value);
    bool Visible() const;  // the first bar's; false without bars
    void SetVisible(bool Value);
    int Width() const;  // the first bar's; 0 without bars
    void SetWidth(int) {}
    TPBCProperties& Properties() { return fproperties; }

    std::function<void()> onBarUpdate;
    std::function<void()> onRedrawMainForm;

private:
    std::vector<IStatusProgressBar*> bars;
    std::vector<IStatusPanel*> fPanels;
    TPBCProperties fproperties;
};

class TStatusMsg {
public:
    // The service drives Window, which it owns.
    explicit TStatusMsg(std::unique_ptr<IStatusWindow> Window);
    ~TStatusMsg();
    TStatusMsg(const TStatusMsg&) = delete;
    TStatusMsg& operator=(const TStatusMsg&) = delete;

    void QueueStatus(const QString& ID, const QString& StatusMessage, const QString& aCaption);
    // Value -1 leaves the percentage (others are limited to 0..100); an
    // empty NewMessage leaves the text. Keys that are not open are ignored.
    void UpdateStatusProgress(const QString& ID, int32_t Value, const QString& NewMessage);
    // The same, only when the user's status-message quantity allows it.
    void UpdateStatusProgress(const QString& ID, int32_t Value, const QString& NewMessage,
                              TStatusQuantity MinimumQuantityNeeded);
    void FreeStatus(const QString& ID);

    void addLabel(IStatusLabel* lb);
    void addControlToFreeze(IStatusControl* control);
    void removeLabel(IStatusLabel* lb);
    void removeControlToFreeze(IStatusControl* control);

    // The trading calculation's single-step wait between steps.
    void KeyDownCheck();

    QString Status() const { return FStatus; }
    void SetStatus(const QString& Value);
    // Whether a running status (a calculation's, many times a second) is due to be shown
    // again: at most every 100 ms since SetStatus last showed one, as each showing lays the
    // window out and processes the waiting events.
    bool StatusDue() const { return !FShown.isValid() || FShown.elapsed() >= 100; }
    // While held (counted), SetStatus sets the text but handles the waiting events (the
    // repaints of what changed, the input) only when it last did so 100 ms or more ago: a
    // calculation's backup and start set their texts and freeze the controls this way, and
    // the run's first tick, beside its periods, handles what waits.
    void HoldEvents(bool Hold);
    bool EventsHeld() const { return FEventsHeld > 0; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    TProgressBarController& progressBar() { return *fProgressBarController; }
    bool Active() const { return fActive; }
    void SetActive(bool Value);
    // While bridged (counted), the frozen controls stay frozen when the status goes
    // inactive, until it is active again or the last bridge ends: a calculation's backup
    // ends its text just before the run starts its own, and each thaw and freeze of the
    // main window's controls lays them all out and repaints them.
    void BridgeFreeze(bool On);

    // Showing and hiding the window (the operations that use it decide).
    void Show();
    void Hide();
    // A notice of something done (an export went to its file): the window shows Text
    // without progress or Abort and goes by itself after Milliseconds, while the program
    // stays usable (nothing is frozen). A window already shown for an operation only
    // takes the text.
    void ShowNotice(const QString& Text, int Milliseconds = 1500);
    // The buttons.
    void Button1Click();     // Abort
    void buContinueClick();  // Continue
    void bustepClick();      // Step

    // Open items by key (tests, diagnostics).
    const QMap<QString, TStatusItem>& Items() const { return StatusStack; }
    IStatusWindow& Window() { return *FWindow; }

    // Long operations stop when set; the main window's abort-all sets both.
    bool Aborted = false;
    bool AbortedAll = false;
    bool F7Clicked = false;

private:
    void ShowItem(const TStatusItem& item);
    void UpdateStatusLabels();
    void FreezeControls(bool Frozen);

    std::unique_ptr<IStatusWindow> FWindow;
    QString FStatus;
    QElapsedTimer FShown;
    int FEventsHeld = 0;
    QElapsedTimer FHandled;  // since SetStatus last handled the waiting events
    // Lets a notice's timer know that this service still exists.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    bool FNoticeShown = false;
    QString FCaption;
    std::unique_ptr<TProgressBarController> fProgressBarController;
    std::vector<IStatusLabel*> fStatusLabels;
    bool fActive = false;
    int FBridges = 0;
    bool FThawDue = false;      // a bridge keeps the controls frozen over an inactive status
    bool FBridgeCrossed = false;  // the status was active again: the bridge has done its part
    std::vector<IStatusControl*> fControlsToFreeze;
    // Ordered by key, so that among items of equal priority the choice is
    // always the same: the first key.
    QMap<QString, TStatusItem> StatusStack;
};

// The window of the status service. Installed once by the windows layer; the
// default makes a THeadlessStatusWindow.
using TStatusWindowFactory = std::function<std::unique_ptr<IStatusWindow>()>;
void SetStatusWindowFactory(TStatusWindowFactory Factory);
bool StatusWindowFactoryInstalled();

// The process-wide service, created at the first call; main thread only.
TStatusMsg* GetStatusMsg();

// One of the status service's counted switches (Switch(true) now, Switch(false) at the
// end) while it lives.
template <void (TStatusMsg::*Switch)(bool)>
class TStatusCountedScope {
public:
    TStatusCountedScope() : FStatus(GetStatusMsg())
    {
        if (FStatus) (FStatus->*Switch)(true);
    }
    ~TStatusCountedScope()
    {
        if (FStatus) (FStatus->*Switch)(false);
    }
    TStatusCountedScope(const TStatusCountedScope&) = delete;
    TStatusCountedScope& operator=(const TStatusCountedScope&) = delete;

private:
    TStatusMsg* FStatus;
};
// Holds the events of the status service's texts (TStatusMsg::HoldEvents).
using TStatusEventsHold = TStatusCountedScope<&TStatusMsg::HoldEvents>;
// Bridges the frozen controls (TStatusMsg::BridgeFreeze).
using TStatusFreezeBridge = TStatusCountedScope<&TStatusMsg::BridgeFreeze>;

// End of the program (and tests): frees the service.
void FreeStatusMsg();

}  // namespace kx
