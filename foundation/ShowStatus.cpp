/*
 * Keeps the open status items in a map by ID and pushes the text, caption and percentage of the
 * chosen one to the window, labels and bars. Queueing or freeing an item ends in SetActive, which
 * picks the highest Priority, shows it through ShowItem and then freezes or thaws the registered
 * controls. SetStatus and KeyDownCheck let the window handle pending events, so a handler may
 * re-enter the service while one of its methods is still running. Labels, bars, panels and
 * controls are held as plain pointers and must be removed before they die.
 */
#include "foundation/ShowStatus.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>

#include <algorithm>
#include <utility>

namespace kx {

// --- headless window -----------------------------------------------------------------

void THeadlessStatusWindow::ProcessMessages()
{
    if (OnProcessMessages)
        OnProcessMessages();
}

TStepInput THeadlessStatusWindow::PollStepInput()
{
    // An empty queue must not answer siNone: KeyDownCheck would then sleep and poll again without
    // end.
    if (StepInputs.empty())
        return TStepInput::siF7Down;
    const TStepInput input = StepInputs.front();
    StepInputs.pop_front();
    return input;
}

// --- controller ----------------------------------------------------------------------

void TProgressBarController::TPBCProperties::SetMax(double Value)
{
    fMax = Value;
    if (MaxUpdate)
        MaxUpdate(this, Value);
}

TProgressBarController::TProgressBarController()
{
    // Setting the maximum through Properties() reaches the bars registered at that moment. A bar
    // added later keeps its own maximum until the next SetMax.
    fproperties.MaxUpdate = [this](TPBCProperties*, double NewMax) {
        for (IStatusProgressBar* b : bars)
            b->SetMax(NewMax);
    };
}

void TProgressBarController::addBar(IStatusProgressBar* bar)
{
    bars.push_back(bar);
}

void TProgressBarController::addPanel(IStatusPanel* panel)
{
    fPanels.push_back(panel);
}

void TProgressBarController::removeBar(IStatusProgressBar* bar)
{
    // Drops each entry equal to bar, so a bar added twice goes in one call; an unknown pointer
    // changes nothing.
    bars.erase(std::remove(bars.begin(), bars.end(), bar), bars.end());
}

void TProgressBarController::removePanel(IStatusPanel* panel)
{
    fPanels.erase(std::remove(fPanels.begin(), fPanels.end(), panel), fPanels.end());
}

double TProgressBarController::Position() const
{
    return bars.empty() ? 0.0 : bars.front()->Position();
}

void TProgressBarController::SetPosition(double Value)
{
    for (IStatusProgressBar* b : bars)
        b->SetPosition(Value);
    if (onBarUpdate)
        onBarUpdate();
}

bool TProgressBarController::Visible() const
{
    return !bars.empty() && bars.front()->Visible();
}

void TProgressBarController::SetVisible(bool Value)
{
    for (IStatusProgressBar* b : bars)
        b->SetVisible(Value);
    for (IStatusPanel* p : fPanels)
        p->SetVisible(Value);
    if (onRedrawMainForm)
        onRedrawMainForm();
}

int TProgressBarController::Width() const
{
    return bars.empty() ? 0 : bars.front()->Width();
}

// --- the service ---------------------------------------------------------------------

TStatusMsg::TStatusMsg(std::unique_ptr<IStatusWindow> Window)
    : FWindow(std::move(Window)), fProgressBarController(std::make_unique<TProgressBarController>())
{
    // The window's own bar goes in first, because Position, Visible and Width of the controller
    // answer from the front bar.
    fProgressBarController->addBar(FWindow->StatusProgressBar());
    fStatusLabels.push_back(FWindow->StatusLabel());
    fProgressBarController->onBarUpdate = [this] { UpdateStatusLabels(); };
    fProgressBarController->onRedrawMainForm = [this] { FWindow->RedrawMainForm(); };
}

TStatusMsg::~TStatusMsg() = default;

void TStatusMsg::QueueStatus(const QString& ID, const QString& StatusMessage, const QString& aCaption)
{
    TStatusItem item;
    // An ID that is already open keeps its percentage but is taken out first, so that it does not
    // count itself in the new Priority.
    if (const auto it = StatusStack.constFind(ID); it != StatusStack.constEnd()) {
        item.Progress = it->Progress;
        StatusStack.remove(ID);
    }
    item.ID = ID;
    item.Status = StatusMessage;
    item.Caption = aCaption;
    // With two other items open the new one gets 2. If a lower one is then freed, the next new
    // item gets 2 as well, and SetActive settles the tie by key.
    item.Priority = static_cast<int32_t>(StatusStack.size());
    StatusStack.insert(ID, item);
    // False is deliberate: with an item in the map it makes SetActive choose and show again, then
    // turn active. True would leave a non-empty text on display as it is.
    SetActive(false);
}

void TStatusMsg::UpdateStatusProgress(const QString& ID, int32_t Value, const QString& NewMessage)
{
    auto it = StatusStack.find(ID);
    if (it == StatusStack.end())
        return;
    // 150 is stored as 100 and -5 as 0; only -1 leaves the stored value.
    if (Value != -1)
        it->Progress = std::clamp(Value, 0, 100);
    const QString oldStatus = it->Status;
    if (!NewMessage.isEmpty())
        it->Status = NewMessage;
    // A copy: showing the text handles pending events, which may change the items.
    const TStatusItem item = *it;
    // The displayed item is recognised by its text, not its key. An item in the background only
    // stores its new values, and they appear when SetActive picks it.
    if (oldStatus == FStatus)
        SetStatus(item.Status);
    // Compared again because SetStatus may have left FStatus alone (XML-command runs) or a handled
    // event may have put up another text; the bar then stays as it is.
    if (FStatus == item.Status) {
        fProgressBarController->Properties().SetMax(100);
        fProgressBarController->SetPosition(item.Progress);
    }
}

void TStatusMsg::UpdateStatusProgress(const QString& ID, int32_t Value, const QString& NewMessage,
                                      TStatusQuantity MinimumQuantityNeeded)
{
    // An enum value of 0 gives level 1; 1 and above give level 2.
    const int level = std::min(static_cast<int>(MinimumQuantityNeeded) + 1, 2);
    if (StatusQuantityBelow(KXAppContext().StatusQuantity(), level))
        UpdateStatusProgress(ID, Value, NewMessage);
}

void TStatusMsg::FreeStatus(const QString& ID)
{
    if (const auto it = StatusStack.constFind(ID); it != StatusStack.constEnd()) {
        // Read before the removal, which invalidates the iterator.
        const bool shown = it->Status == FStatus;
        StatusStack.remove(ID);
        if (shown)
            SetStatus(QString());
    }
    if (StatusStack.isEmpty())
        fProgressBarController->SetPosition(0);
    // If the shown item was freed, FStatus is empty by now and SetActive(true) brings up the best
    // of the rest. If a background item was freed, the text on display stays. With no items left
    // the service goes inactive.
    SetActive(!StatusStack.isEmpty());
}

void TStatusMsg::addLabel(IStatusLabel* lb)
{
    fStatusLabels.push_back(lb);
}

void TStatusMsg::addControlToFreeze(IStatusControl* control)
{
    fControlsToFreeze.push_back(control);
}

void TStatusMsg::removeLabel(IStatusLabel* lb)
{
    fStatusLabels.erase(std::remove(fStatusLabels.begin(), fStatusLabels.end(), lb), fStatusLabels.end());
}

void TStatusMsg::removeControlToFreeze(IStatusControl* control)
{
    fControlsToFreeze.erase(std::remove(fControlsToFreeze.begin(), fControlsToFreeze.end(), control),
                            fControlsToFreeze.end());
}

void TStatusMsg::ShowItem(const TStatusItem& item)
{
    // The text comes last because SetStatus handles pending events: a repaint then finds the bar
    // and the caption already up to date.
    fProgressBarController->Properties().SetMax(100);
    fProgressBarController->SetPosition(item.Progress);
    SetCaption(item.Caption);
    SetStatus(item.Status);
}

void TStatusMsg::SetActive(bool Value)
{
    if ((!Value || FStatus.isEmpty()) && !StatusStack.isEmpty()) {
        auto best = StatusStack.constBegin();
        for (auto it = StatusStack.constBegin(); it != StatusStack.constEnd(); ++it)
            if (it->Priority > best->Priority)
                best = it;
        // A copy, since the events handled while showing it may free the item.
        const TStatusItem item = *best;
        ShowItem(item);
        // A request to go inactive is overruled while items are open.
        Value = true;
    }
    fActive = Value;
    if (Value) {
        // Each pass that ends active clears both abort flags, also when a nested item is queued or
        // freed, so a polling operation has to act on an abort before that happens.
        Aborted = false;
        AbortedAll = false;
        if (StatusStack.isEmpty())
            fProgressBarController->SetPosition(0);
    } else {
        FWindow->RestoreDefaultCursor();
    }
    fProgressBarController->SetVisible(Value);
    // For example, a bridge is open and the backup frees its item: the thaw is only noted and the
    // controls stay disabled. When the run queues its own item, the bridge counts as crossed, and
    // the next inactive state thaws at once even if the bridge is still open.
    if (!Value && FBridges > 0 && !FBridgeCrossed) {
        FThawDue = true;
        return;
    }
    if (Value && FThawDue) FBridgeCrossed = FBridges > 0;
    FThawDue = false;
    FreezeControls(Value);
}

void TStatusMsg::FreezeControls(bool Frozen)
{
    // A copy: a control's handler may register another one.
    const std::vector<IStatusControl*> controls = fControlsToFreeze;
    for (IStatusControl* c : controls)
        c->SetEnabled(!Frozen);
}

void TStatusMsg::BridgeFreeze(bool On)
{
    if (On) {
        ++FBridges;
        return;
    }
    // A surplus end is ignored, and an inner end only counts down. The last one thaws if a thaw is
    // still owed and nothing is active.
    if (FBridges == 0 || --FBridges > 0) return;
    FBridgeCrossed = false;
    if (!std::exchange(FThawDue, false) || fActive) return;
    FreezeControls(false);
}

void TStatusMsg::SetStatus(const QString& Value)
{
    const TKXAppContext& ctx = KXAppContext();
    // In an XML-command run the stored text stays unchanged and no events are handled.
    if (ctx.XMLModCMD()) {
        Hide();
        return;
    }
    FStatus = Value;
    FShown.start();
    UpdateStatusLabels();
    FWindow->BringToFront();
    // Replaces the caption that ShowItem has just set.
    if (ctx.IsCalcAutoTest())
        SetCaption(ctx.GetProjectFileName());
    // While held, calls at 0, 40 and 120 ms handle events at 0 and 120: the one at 40 returns
    // without restarting the clock. The first call of all finds the clock invalid and goes
    // through.
    if (FEventsHeld > 0 && FHandled.isValid() && FHandled.elapsed() < 100) return;
    // Restarted before the events are handled, so that a nested SetStatus under a hold returns
    // early.
    FHandled.start();
    FWindow->ProcessMessages();
}

void TStatusMsg::HoldEvents(bool Hold)
{
    if (Hold)
        ++FEventsHeld;
    else if (FEventsHeld > 0)
        --FEventsHeld;
}

void TStatusMsg::SetCaption(const QString& Value)
{
    if (KXAppContext().XMLModCMD()) {
        Hide();
        return;
    }
    FCaption = Value;
    FWindow->SetWindowCaption(Value);
    UpdateStatusLabels();
}

void TStatusMsg::UpdateStatusLabels()
{
    // Caption "Load" and status "file 3" give "Load: file 3".
    const QString text = FCaption.isEmpty() ? FStatus : FCaption + QStringLiteral(": ") + FStatus;
    for (IStatusLabel* l : fStatusLabels)
        l->SetText(text);
}

void TStatusMsg::Show()
{
    if (FWindow->WindowVisible() && !FNoticeShown)
        return;
    // An operation takes over a notice's window, with its Abort.
    if (FNoticeShown) {
        FNoticeShown = false;
        FWindow->SetAbortButtonVisible(true);
    }
    if (!FWindow->WindowVisible())
        FWindow->ShowWindow();
    // Activates even with no item open: the bar goes to 0 and the controls are frozen.
    SetActive(true);
    FWindow->SetStepButtonsVisible(KXAppContext().TradingStep().FF7Stepping);
    FWindow->BringToFront();
}

void TStatusMsg::Hide()
{
    // Hidden first: what follows may hide again (XML-command runs) and must
    // then find nothing to do.
    if (!FWindow->WindowVisible())
        return;
    FWindow->HideWindow();
    // With items still open the service stays active behind the hidden window, and the controls
    // stay frozen until the last item is freed.
    SetActive(false);
    if (!KXAppContext().XMLModCMD())
        FWindow->BringMainFormToFront();
    FWindow->SetProgressBoxVisible(false);
}

void TStatusMsg::ShowNotice(const QString& Text, int Milliseconds)
{
    // Set before the visibility test, so that a window already open for an operation still takes
    // the text.
    SetStatus(Text);
    if (FWindow->WindowVisible()) return;
    FWindow->SetProgressBoxVisible(false);
    FWindow->SetAbortButtonVisible(false);
    FWindow->ShowWindow();
    FWindow->BringToFront();
    FNoticeShown = true;
    // The timer belongs to the application and can outlast the service. The weak pointer does not
    // keep FAlive alive, so it expires with the service.
    QTimer::singleShot(Milliseconds, QCoreApplication::instance(), [this, alive = std::weak_ptr<int>(FAlive), Text] {
        // The expiry test has to come first, as FNoticeShown is read through this.
        if (alive.expired() || !FNoticeShown) return;
        FNoticeShown = false;
        FWindow->SetAbortButtonVisible(true);
        // An operation that took the window meanwhile keeps it.
        if (fActive || FStatus != Text || !FWindow->WindowVisible()) return;
        FWindow->HideWindow();
        if (!KXAppContext().XMLModCMD()) FWindow->BringMainFormToFront();
    });
}

void TStatusMsg::Button1Click()
{
    // Set first, so that KeyDownCheck returns at once. If the click came in through a running
    // wait, that wait sees the flag after ProcessMessages.
    Aborted = true;
    KeyDownCheck();
}

void TStatusMsg::buContinueClick()
{
    KXAppContext().TradingStep().FF7Continue = true;
    KeyDownCheck();
}

void TStatusMsg::bustepClick()
{
    KXAppContext().TradingStep().FF7Continue = false;
}

void TStatusMsg::KeyDownCheck()
{
    TTradingSingleStep& t = KXAppContext().TradingStep();
    t.FF7SteppingNow = false;
    // The wait applies only in step mode with both bounds set, and the bounds are inclusive: with
    // 10 and 20 it waits at 10 and at 20 but not at 21.
    if (Aborted || t.FF7Continue || !t.FF7Stepping || t.FF7StartTime == 0 || t.FF7EndTime == 0 ||
        t.ActualDt < t.FF7StartTime || t.ActualDt > t.FF7EndTime)
        return;
    for (;;) {
        // Before the abort test, because the Abort click arrives through these events.
        FWindow->ProcessMessages();
        if (Aborted) {
            t.FF7SteppingNow = true;
            t.FF7Stepping = true;
            return;
        }
        // F7 and Continue end the wait with FF7SteppingNow still false; only Step sets it.
        const TStepInput input = FWindow->PollStepInput();
        if (input == TStepInput::siStepPressed)
            t.FF7SteppingNow = true;
        if (input != TStepInput::siNone)
            break;
        FWindow->Sleep(250);
    }
    FWindow->ClearStepPressed();
    F7Clicked = false;
}

// --- process-wide instance -----------------------------------------------------------

namespace {

TStatusWindowFactory& factory()
{
    static TStatusWindowFactory f;
    return f;
}
// The instance once made, also as a plain pointer: the engine's debug window asks for it
// at each of its notices (many a step), and the pointer is read without the local
// static's guard and calls.
TStatusMsg* madeStatusMsg = nullptr;
// The destructor body runs before p is destroyed, so the plain pointer is already null when the
// service goes at program exit.
struct TStatusMsgHolder {
    std::unique_ptr<TStatusMsg> p;
    ~TStatusMsgHolder() { madeStatusMsg = nullptr; }
};
TStatusMsgHolder& statusMsgInstance()
{
    static TStatusMsgHolder h;
    return h;
}

}  // namespace

void SetStatusWindowFactory(TStatusWindowFactory Factory)
{
    factory() = std::move(Factory);
}

bool StatusWindowFactoryInstalled() { return bool(factory()); }

TStatusMsg* GetStatusMsg()
{
    if (TStatusMsg* made = madeStatusMsg) return made;
    std::unique_ptr<TStatusMsg>& p = statusMsgInstance().p;
    if (!p) {
        // Asked only when no service exists: a factory installed later takes effect after
        // FreeStatusMsg. A factory that returns null also leads to the headless window.
        std::unique_ptr<IStatusWindow> window = factory() ? factory()() : nullptr;
        if (!window)
            window = std::make_unique<THeadlessStatusWindow>();
        p = std::make_unique<TStatusMsg>(std::move(window));
    }
    madeStatusMsg = p.get();
    return madeStatusMsg;
}

void FreeStatusMsg()
{
    // No TStatusCountedScope may be alive here, as its destructor calls the service through the
    // pointer it kept. The next GetStatusMsg makes a new service.
    madeStatusMsg = nullptr;
    statusMsgInstance().p.reset();
}

}  // namespace kx
