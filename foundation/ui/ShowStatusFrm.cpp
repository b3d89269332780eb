/*
 * Provides the window of the status service and connects widgets of other windows to the same
 * service. Small adapters translate the service's interfaces into calls on Qt widgets and tolerate
 * a widget that has already been destroyed. The form passes button clicks to the service, while
 * presses of the step buttons and F7 are also noted so that a running command can poll for them.
 * For a foreign widget, an AddStatus function registers an adapter and ties it to the widget's
 * life through a TStatusRegistration child object.
 */
#include "foundation/ui/ShowStatusFrm.h"

#include "foundation/ApplicationEvents.h"
#include "foundation/QELHourGlass.h"
#include "foundation/ui/QELUiUtils.h"
#include "platform/rtl/RtlMath.h"

#include <QtCore/QEventLoop>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace kx {

namespace {

constexpr int kClientWidth = 402;
constexpr int kStatusBoxHeight = 64;
constexpr int kProgressBoxHeight = 53;
constexpr int kButtonHeight = 25;

class TLabelAdapter : public IStatusLabel {
public:
    explicit TLabelAdapter(QLabel* l) : FLabel(l) {}
    void SetText(const QString& Text) override
    {
        // The same text again is not laid out again (the word-wrapped label measures itself
        // at every new text).
        if (FLabel && FLabel->text() != Text) {
            FLabel->setText(Text);
            FLabel->update();
        }
    }

private:
    // Becomes null when the label is destroyed, after which SetText does nothing.
    QPointer<QLabel> FLabel;
};

// Converts between the service's double values and the bar's int ones. Once the bar is gone it
// reports position 0, width 0 and not visible, and the setters do nothing.
class TBarAdapter : public IStatusProgressBar {
public:
    explicit TBarAdapter(QProgressBar* b) : FBar(b) {}
    double Position() const override { return FBar ? FBar->value() : 0.0; }
    void SetPosition(double Value) override
    {
        if (FBar) {
            FBar->setValue(RoundSaturating<int>(Value));
            FBar->update();
        }
    }
    void SetMax(double Value) override
    {
        if (FBar)
            FBar->setMaximum(RoundSaturating<int>(Value));
    }
    // Asks whether the bar would show if its window did. isVisible() alone would be false whenever
    // the window itself is hidden.
    bool Visible() const override { return FBar && FBar->isVisibleTo(FBar->window()); }
    void SetVisible(bool Value) override
    {
        if (FBar)
            FBar->setVisible(Value);
    }
    int Width() const override { return FBar ? FBar->width() : 0; }

private:
    QPointer<QProgressBar> FBar;
};

// The delay timers of the panels: while one runs, a status is active but not yet shown,
// and a click or a key meant for the frozen commands waits for the short operation to
// end instead of being lost on a control that is disabled for a moment.
QList<QPointer<QTimer>>& PanelDelayTimers()
{
    static QList<QPointer<QTimer>> timers;
    return timers;
}

bool PanelAwaitingShow()
{
    for (const QPointer<QTimer>& t : PanelDelayTimers())
        if (t && t->isActive())
            return true;
    return false;
}

class TPanelAdapter : public IStatusPanel {
public:
    // With a delay the panel comes only once the service has been active that long, so
    // an operation that ends sooner shows nothing; it goes at once.
    TPanelAdapter(QWidget* w, int ShowDelayMs) : FWidget(w)
    {
        // Without a delay FTimer stays null, and SetVisible then switches the panel directly.
        if (ShowDelayMs <= 0)
            return;
        // The timer is a child of the panel and is destroyed with it, so the adapter and the
        // shared list hold it only through QPointer.
        FTimer = new QTimer(w);
        FTimer->setSingleShot(true);
        FTimer->setInterval(ShowDelayMs);
        QObject::connect(FTimer, &QTimer::timeout, w, [w] { w->setVisible(true); });
        QList<QPointer<QTimer>>& timers = PanelDelayTimers();
        // Timers of destroyed panels have become null entries; they are dropped whenever a new
        // timer is added, so the list does not keep growing.
        timers.removeAll(nullptr);
        timers << FTimer;
    }
    void SetVisible(bool Value) override
    {
        if (!FWidget)
            return;
        if (!FTimer || !Value) {
            // Stopping the timer first keeps a pending delay from showing the panel after it was
            // told to hide.
            if (FTimer)
                FTimer->stop();
            FWidget->setVisible(Value);
            return;
        }
        // A repeated request does not restart the delay: with 500 ms, calls at 0, 200 and 400 ms
        // still show the panel at 500. The test against the parent looks at the panel's own state,
        // so it also works while the surrounding window is hidden.
        if (!FWidget->isVisibleTo(FWidget->parentWidget()) && !FTimer->isActive())
            FTimer->start();
    }

private:
    QPointer<QWidget> FWidget;
    QPointer<QTimer> FTimer;
};

// Lets a plain function stand in for a widget, for cases where freezing means more than
// setEnabled. An empty function is ignored.
class TFreezeFunctionAdapter : public IStatusControl {
public:
    explicit TFreezeFunctionAdapter(std::function<void(bool)> F) : FSetEnabled(std::move(F)) {}
    void SetEnabled(bool Value) override
    {
        if (FSetEnabled)
            FSetEnabled(Value);
    }

private:
    std::function<void(bool)> FSetEnabled;
};

class TControlAdapter : public IStatusControl {
public:
    explicit TControlAdapter(QWidget* w) : FWidget(w) {}
    void SetEnabled(bool Value) override
    {
        if (FWidget)
            FWidget->setEnabled(Value);
    }

private:
    QPointer<QWidget> FWidget;
};

}  // namespace

// The custom window flags leave out the close button, so the title bar offers no way to dismiss
// the window. The step buttons start hidden, and ArrangeHeight at the end gives all parts their
// first positions.
TStatusMsgForm::TStatusMsgForm()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("StatusMsg"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    f.setBold(false);  // explicitly: the texts inside the bold group boxes stay normal
    setFont(f);
    QFont bold = f;
    bold.setBold(true);

    cxGroupBox1 = new QFrame(this);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    cxGroupBox1->setFrameShape(QFrame::NoFrame);

    GroupBox1 = new QGroupBox(QStringLiteral("Status"), cxGroupBox1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFont(bold);
    auto* statusLayout = new QVBoxLayout(GroupBox1);
    statusLayout->setContentsMargins(6, 2, 6, 4);
    Label1 = new QLabel(GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(f);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    statusLayout->addWidget(Label1);

    progGroupBox = new QGroupBox(QStringLiteral("Progress"), cxGroupBox1);
    progGroupBox->setObjectName(QStringLiteral("progGroupBox"));
    progGroupBox->setFont(bold);
    auto* progLayout = new QVBoxLayout(progGroupBox);
    progLayout->setContentsMargins(6, 2, 6, 4);
    statusProgressBar = new QProgressBar(progGroupBox);
    statusProgressBar->setObjectName(QStringLiteral("statusProgressBar"));
    statusProgressBar->setFont(f);
    statusProgressBar->setRange(0, 100);
    statusProgressBar->setTextVisible(false);
    statusProgressBar->setStyleSheet(QStringLiteral(
        "QProgressBar { border: 1px solid #a0a0a0; background: white; }"
        "QProgressBar::chunk { background-color: rgb(159, 196, 123); }"));
    progLayout->addWidget(statusProgressBar);

    // The y of 0 is provisional; ArrangeHeight moves the button row below the visible boxes.
    const auto button = [&](const char* name, const char* caption, int left) {
        auto* b = new QPushButton(QString::fromLatin1(caption), cxGroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(f);
        // In a dialog push buttons are auto-default, and Enter could otherwise trigger one of
        // them.
        b->setAutoDefault(false);
        b->setGeometry(left, 0, 75, kButtonHeight);
        return b;
    };
    Button1 = button("Button1", "Abort", 164);
    buContinue = button("buContinue", "Continue", 83);
    bustep = button("bustep", "Step", 3);
    buContinue->hide();
    bustep->hide();
    // The service is looked up at each click and not when connecting, so the form may be built
    // before its service is known.
    connect(Button1, &QPushButton::clicked, this, [this] {
        if (TStatusMsg* s = Service())
            s->Button1Click();
    });
    connect(buContinue, &QPushButton::clicked, this, [this] {
        if (TStatusMsg* s = Service())
            s->buContinueClick();
    });
    connect(bustep, &QPushButton::clicked, this, [this] {
        if (TStatusMsg* s = Service())
            s->bustepClick();
    });

    // A quick click can begin and end between two calls of PollStepInput, when isDown() is false
    // again. The latch keeps such a press until the next poll.
    connect(bustep, &QPushButton::pressed, this, [this] { FStepLatched = true; });
    connect(buContinue, &QPushButton::pressed, this, [this] { FContinueLatched = true; });
    // Qt reports a QWindow here, so the top-level widget that owns it has to be searched. A null
    // window means that the application lost the focus; the remembered order is then left alone.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* Window) {
        if (!Window) return;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == Window) {
                NoteActivated(w);
                return;
            }
    });

    FLabel = std::make_unique<TLabelAdapter>(Label1);
    FBar = std::make_unique<TBarAdapter>(statusProgressBar);
    // Filtering the application object lets F7 be seen whichever window of the program has the
    // focus.
    qApp->installEventFilter(this);
    ArrangeHeight();
}

TStatusMsgForm::~TStatusMsgForm()
{
    // qApp is null if the application object went first, and there is then nothing to detach from.
    if (qApp)
        qApp->removeEventFilter(this);
}

TStatusMsg* TStatusMsgForm::Service() const
{
    return FService ? FService : GetStatusMsg();
}

// Stacks the visible parts and fixes the window to their height. With the progress box and the
// Abort button shown, the box starts at 64 + 4 = 68, the buttons at 68 + 53 = 121, and the height
// is 146; without the box the buttons are at 68 and the height is 93.
void TStatusMsgForm::ArrangeHeight()
{
    int top = kStatusBoxHeight + 4;
    GroupBox1->setGeometry(0, 0, kClientWidth, kStatusBoxHeight);
    // isHidden() reflects the box's own setting. isVisible() would be false for every part as long
    // as the window is not shown.
    if (!progGroupBox->isHidden()) {
        progGroupBox->setGeometry(0, top, kClientWidth, kProgressBoxHeight);
        top += kProgressBoxHeight;
    }
    for (QPushButton* b : {Button1, buContinue, bustep})
        b->move(b->x(), top);
    if (!Button1->isHidden())
        top += kButtonHeight;
    cxGroupBox1->setGeometry(0, 0, kClientWidth, top);
    setFixedSize(kClientWidth, top);
}

// The height is settled first because the centring uses it. The window active until now is noted
// before show() can take the activation, so that BringMainFormToFront can return to it.
void TStatusMsgForm::ShowWindow()
{
    ArrangeHeight();
    QWidget* main = MainForm();
    const QRect ref = main ? main->geometry() : PrimaryWorkArea();
    move(ref.center() - QPoint(width() / 2, height() / 2));
    NoteActivated(QApplication::activeWindow());
    show();
}

void TStatusMsgForm::NoteActivated(QWidget* Window)
{
    if (!Window || Window == this) return;
    // The list runs from newest to oldest without duplicates: with A, B stored, activating B gives
    // B, A. Windows destroyed in the meantime are dropped in the same pass.
    FActivated.removeIf([Window](const QPointer<QWidget>& w) { return !w || w == Window; });
    FActivated.prepend(Window);
    // A handful is enough: the windows before them are behind the ones kept.
    while (FActivated.size() > 8) FActivated.removeLast();
}

void TStatusMsgForm::HideWindow()
{
    hide();
}

void TStatusMsgForm::BringToFront()
{
    if (isVisible())
        raise();
}

// The boxes and buttons sit at fixed positions, so this setter and the next two call ArrangeHeight
// to close or open the gap.
void TStatusMsgForm::SetStepButtonsVisible(bool Visible)
{
    buContinue->setVisible(Visible);
    bustep->setVisible(Visible);
    ArrangeHeight();
}

void TStatusMsgForm::SetProgressBoxVisible(bool Visible)
{
    progGroupBox->setVisible(Visible);
    ArrangeHeight();
}

void TStatusMsgForm::SetAbortButtonVisible(bool Visible)
{
    Button1->setVisible(Visible);
    ArrangeHeight();
}

void TStatusMsgForm::SetModalWait(bool Modal)
{
    const Qt::WindowModality modality = Modal ? Qt::ApplicationModal : Qt::NonModal;
    // Returning early spares the window a needless hide and show, which would flicker and could
    // shift the activation.
    if (windowModality() == modality)
        return;
    // Qt takes a new modality at the next show.
    const bool shown = isVisible();
    if (shown)
        hide();
    setWindowModality(modality);
    if (shown)
        show();
}

void TStatusMsgForm::ProcessMessages()
{
    // The argument is false while a delayed panel's timer is still running; the comment at
    // PanelDelayTimers tells why input waits during that time.
    ProcessEventsWhileWaiting(!PanelAwaitingShow());
}

void TStatusMsgForm::RestoreDefaultCursor()
{
    SetScreenCursor(crDefault);
}

void TStatusMsgForm::BringMainFormToFront()
{
    // Back to the window the user was in last that is still shown (a chart window over
    // the main window stays in front, also when the set-up that exported from it has
    // just closed), else the main window.
    QWidget* front = nullptr;
    for (const QPointer<QWidget>& w : FActivated)
        if (w && w->isVisible()) {
            // The newest window comes first in the list, so the first visible one is the one used
            // last.
            front = w;
            break;
        }
    if (!front) front = MainForm();
    if (front) {
        // raise() changes only the stacking order and activateWindow() asks for the keyboard
        // focus, so both are needed.
        front->raise();
        front->activateWindow();
    }
}

void TStatusMsgForm::RedrawMainForm()
{
    if (QWidget* main = MainForm())
        main->update();
}

// Reports one input per call, F7 before Step before Continue, and counts a key or button that is
// held now or was pressed since the last poll. F7 tapped between two polls gives siF7Down once and
// then siNone; held down, it is reported at every poll.
TStepInput TStatusMsgForm::PollStepInput()
{
    TStepInput input = TStepInput::siNone;
    if (FF7Down || FF7Latched)
        input = TStepInput::siF7Down;
    else if (bustep->isDown() || FStepLatched)
        input = TStepInput::siStepPressed;
    else if (buContinue->isDown() || FContinueLatched)
        input = TStepInput::siContinuePressed;
    // All latches are cleared, including those of inputs that lost to a higher one. If F7 and
    // Continue were both tapped since the last poll, the Continue press is dropped.
    FF7Latched = FStepLatched = FContinueLatched = false;
    return input;
}

// Releases the button without a click signal and forgets the latch, so the next poll does not
// report the same press again. The F7 state is left as it is.
void TStatusMsgForm::ClearStepPressed()
{
    bustep->setDown(false);
    FStepLatched = false;
}

void TStatusMsgForm::Sleep(int Milliseconds)
{
    // Waits with the window alive: clicks and repaints are handled meanwhile.
    TWaitingCodeScope waiting;
    // The local loop handles events until the timer ends it, so slots can run before Sleep
    // returns. The calling code must be prepared for its state to change meanwhile.
    QEventLoop loop;
    QTimer::singleShot(Milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool TStatusMsgForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(Event);
        // A held key can arrive as a series of auto-repeated presses and releases; skipping them
        // keeps FF7Down steady until the real release.
        if (key->key() == Qt::Key_F7 && !key->isAutoRepeat()) {
            FF7Down = Event->type() == QEvent::KeyPress;
            // Only a press sets the latch, and a release leaves it set until the next poll. The
            // application filter may see one key event several times on its way through windows
            // and widgets, which does no harm because the flags are set and not counted.
            FF7Latched = FF7Latched || FF7Down;
        }
    }
    // The key is only observed and still reaches the control it was meant for.
    return QDialog::eventFilter(Watched, Event);
}

std::unique_ptr<IStatusWindow> CreateStatusMsgForm()
{
    return std::make_unique<TStatusMsgForm>();
}

// --- other windows' widgets ------------------------------------------------------------

namespace {

// Owns an adapter for as long as its widget lives and takes it out of the
// service when the widget goes, unless the service (with its window) went first.
class TStatusRegistration : public QObject {
public:
    // Being a child of the widget, this object is deleted with it. FHadForm keeps apart the two
    // reasons for a null FForm: the service's window was of another kind from the start, or it was
    // a TStatusMsgForm that has since been destroyed.
    TStatusRegistration(QWidget* owner, std::shared_ptr<void> adapter, std::function<void(TStatusMsg*)> remove)
        : QObject(owner), FAdapter(std::move(adapter)), FRemove(std::move(remove))
    {
        FService = GetStatusMsg();
        FForm = dynamic_cast<TStatusMsgForm*>(&FService->Window());
        FHadForm = FForm != nullptr;
    }
    ~TStatusRegistration() override
    {
        // If the form existed and is gone, FService may be gone too and the removal is skipped. If
        // the form is alive, the stored service is used. Without such a form there is nothing to
        // watch, so the current service is asked for again.
        if (FForm || !FHadForm)
            FRemove(FHadForm ? FService : GetStatusMsg());
    }

private:
    // shared_ptr<void> remembers how to delete the real type, so one class can hold every kind of
    // adapter. Members are destroyed after the destructor's body, so the adapter is still alive
    // while FRemove takes it out of the service.
    std::shared_ptr<void> FAdapter;
    std::function<void(TStatusMsg*)> FRemove;
    TStatusMsg* FService = nullptr;
    QPointer<TStatusMsgForm> FForm;
    bool FHadForm = false;
};

}  // namespace

// The service gets only a raw pointer, and the registration owns the adapter behind it. The result
// of new is not stored because Label, as the parent, deletes it. The other functions below follow
// the same pattern with their own adapter and removal call.
void AddStatusLabel(QLabel* Label)
{
    auto adapter = std::make_shared<TLabelAdapter>(Label);
    IStatusLabel* raw = adapter.get();
    GetStatusMsg()->addLabel(raw);
    new TStatusRegistration(Label, adapter, [raw](TStatusMsg* s) { s->removeLabel(raw); });
}

void AddStatusProgressBar(QProgressBar* Bar)
{
    auto adapter = std::make_shared<TBarAdapter>(Bar);
    IStatusProgressBar* raw = adapter.get();
    GetStatusMsg()->progressBar().addBar(raw);
    new TStatusRegistration(Bar, adapter, [raw](TStatusMsg* s) { s->progressBar().removeBar(raw); });
}

void AddStatusPanel(QWidget* Panel, int ShowDelayMs)
{
    auto adapter = std::make_shared<TPanelAdapter>(Panel, ShowDelayMs);
    IStatusPanel* raw = adapter.get();
    TStatusMsg* service = GetStatusMsg();
    service->progressBar().addPanel(raw);
    // It follows the service from now on: hidden while nothing is going on.
    raw->SetVisible(service->Active());
    new TStatusRegistration(Panel, adapter, [raw](TStatusMsg* s) { s->progressBar().removePanel(raw); });
}

void AddStatusControlToFreeze(QWidget* Control)
{
    auto adapter = std::make_shared<TControlAdapter>(Control);
    IStatusControl* raw = adapter.get();
    GetStatusMsg()->addControlToFreeze(raw);
    new TStatusRegistration(Control, adapter, [raw](TStatusMsg* s) { s->removeControlToFreeze(raw); });
}

// Owner only sets how long the registration lasts and is not itself enabled or disabled.
// SetEnabled is kept until Owner is destroyed, so whatever it captures must stay valid that long.
void AddStatusControlToFreeze(QWidget* Owner, std::function<void(bool Enabled)> SetEnabled)
{
    auto adapter = std::make_shared<TFreezeFunctionAdapter>(std::move(SetEnabled));
    IStatusControl* raw = adapter.get();
    GetStatusMsg()->addControlToFreeze(raw);
    new TStatusRegistration(Owner, adapter, [raw](TStatusMsg* s) { s->removeControlToFreeze(raw); });
}

}  // namespace kx
