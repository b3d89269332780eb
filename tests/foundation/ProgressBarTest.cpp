/*
 * Tests progress bars against a fake window that records calls as text, with the clock, the toast
 * display and the front-window query replaced by hooks. A bar on the main thread stores new values
 * at once but passes them to its window only when its interval has elapsed, so the tests advance
 * gTick and compare the recorded calls. Taking the calls also clears them, so each comparison
 * covers what happened since the last one. The last test covers the hourglass cursor on its own.
 */
#include "foundation/ProgressBar.h"
#include "foundation/QELDebugLogger.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELHourGlass.h"
#include "tests/foundation/SettingsFixture.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <thread>

namespace kx {
namespace {

// A progress window that records what it is told.
class TFakeWindow : public IProgressBarInterface {
public:
    // Bars find their window by the type text. The handle is what CreateBar returns, and it shows
    // up in the recorded calls, so windows can be told apart.
    explicit TFakeWindow(QString type, int32_t handle = 7) : FType(std::move(type)), FHandle(handle) {}

    QString GetImplementationID() override { return FType; }
    QString GetLongDescription() override { return QString(); }
    QString GetShortDescription() override { return QString(); }
    void SetMinVal(int32_t h, double v) override { call(QString("SetMinVal %1 %2").arg(h).arg(v)); }
    void SetMaxVal(int32_t h, double v) override { call(QString("SetMaxVal %1 %2").arg(h).arg(v)); }
    void SetProgBarLabel(int32_t h, const QString& t) override { call(QString("SetProgBarLabel %1 %2").arg(h).arg(t)); }
    void SetCancelBtnLabel(int32_t h, const QString& t) override
    {
        call(QString("SetCancelBtnLabel %1 %2").arg(h).arg(t));
    }
    void SetAllowCancel(int32_t h, bool v) override { call(QString("SetAllowCancel %1 %2").arg(h).arg(v)); }
    void SetParentWindow(int32_t h, uintptr_t) override { call(QString("SetParentWindow %1").arg(h)); }
    uint64_t LastCancelTickCount() override
    {
        call("LastCancelTickCount");
        return LastCancel;
    }
    // The answer is set by the test, because the bar hands it on to its own caller.
    bool SetCurVal(int32_t h, double v) override
    {
        call(QString("SetCurVal %1 %2").arg(h).arg(v));
        return CurValAnswer;
    }
    QString ProgressBarType() override { return FType; }
    int32_t CreateBar() override
    {
        call("CreateBar");
        return FHandle;
    }
    bool GetCancelled(int32_t h) override
    {
        call(QString("GetCancelled %1").arg(h));
        return Cancelled;
    }
    void SetCancelled(int32_t h) override { call(QString("SetCancelled %1").arg(h)); }
    bool FreeBar(int32_t h) override
    {
        call(QString("FreeBar %1").arg(h));
        return true;
    }
    void SetId(int32_t h, int32_t id) override { call(QString("SetId %1 %2").arg(h).arg(id)); }
    void SetParentId(int32_t h, int32_t id) override { call(QString("SetParentId %1 %2").arg(h).arg(id)); }

    QStringList TakeCalls()
    {
        QStringList c = Calls;
        Calls.clear();
        return c;
    }

    QStringList Calls;
    bool Cancelled = false;
    bool CurValAnswer = true;
    bool Throw = false;
    uint64_t LastCancel = 0;

private:
    // Throws before recording, so a failed call leaves no trace in Calls.
    void call(const QString& s)
    {
        if (Throw)
            throw Exception("window gone");
        Calls << s;
    }
    QString FType;
    int32_t FHandle;
};

// Fake clock in milliseconds. It is shared by the tests and not reset between them, so they only
// ever add to it.
uint64_t gTick = 100000;

class ProgressBarTest : public test::SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // Must come before InitProgressBarUnit, which reads its settings from this registry and
        // writes the defaults.
        SetQELVerReg(Reg.get());
        InitProgressBarUnit();
        SetProgressBarTickCountSource([] { return gTick; });
        SetProgressBarToastHook([this](const QString& title, const QString& body) { Toasts << title + "|" + body; });
        SetProgramWindowInFrontHook([this] { return OwnWindowInFront; });
        SetScreenCursor(crDefault);
    }
    void TearDown() override
    {
        // The hooks capture the fixture and the registry pointer belongs to it, so both are
        // cleared before the fixture goes away.
        FinalizeProgressWindowRegistry();
        FinalizeProgressBarUnit();
        SetProgressBarTickCountSource({});
        SetProgressBarToastHook({});
        SetProgramWindowInFrontHook({});
        SetQELVerReg(nullptr);
    }
    // The test keeps a share of the window, so it can change the answers and read the calls while
    // bars use it.
    std::shared_ptr<TFakeWindow> Register(const QString& type, int32_t handle = 7)
    {
        auto w = std::make_shared<TFakeWindow>(type, handle);
        RegisterProgressBarImplementation(w);
        return w;
    }

    QStringList Toasts;
    bool OwnWindowInFront = false;
};

TEST_F(ProgressBarTest, BarOfAWorkerThreadKeepsZeroValues)
{
    auto outer = std::make_unique<TProgressBar>();
    int32_t id = -1, parent = -1;
    QString type = "?";
    bool answer = false, alive = false;
    // The bar on the worker thread gets no id, parent, type or label and is not counted as alive,
    // so the count is not 2 although outer exists. SetCurVal still answers true, so work that
    // checks the answer goes on. The immediate join makes the captured locals ready to read.
    std::thread([&] {
        TProgressBar bar(QStringLiteral("Simple"));
        id = bar.Id();
        parent = bar.ParentId();
        type = bar.Data().ProgressBarType;
        answer = bar.SetCurVal(5);
        alive = ProgressBarsAlive() == 2;
        bar.SetProgBarLabel("ignored");
        EXPECT_EQ(bar.Data().CurVal, 0);
        EXPECT_EQ(bar.ProgBarLabel(), "");
        EXPECT_FALSE(bar.ShowHourGlass());
    }).join();
    EXPECT_EQ(id, 0);
    EXPECT_EQ(parent, 0);
    EXPECT_EQ(type, "");
    EXPECT_TRUE(answer);
    EXPECT_FALSE(alive);
}

TEST_F(ProgressBarTest, NestedBarsJoinTheOutermostGroup)
{
    TProgressBar outer;
    TProgressBar inner(QStringLiteral("vSimple"));
    TProgressBar third(QStringLiteral("infSimple"));
    EXPECT_EQ(outer.ParentId(), 0);
    EXPECT_EQ(inner.Id(), outer.Id() + 1);
    EXPECT_EQ(inner.ParentId(), outer.Id());
    // The third bar hangs under the outermost bar, not under the inner one created just before it,
    // so groups are one level deep.
    EXPECT_EQ(third.ParentId(), outer.Id());
    EXPECT_EQ(outer.GetGroupParentId(), outer.Id());
    EXPECT_EQ(inner.GetGroupParentId(), outer.Id());
    EXPECT_EQ(ProgressBarsAlive(), 3);
    // The defaults of a new bar; the push interval's setting is written.
    EXPECT_EQ(outer.Data().ProgressBarType, "Simple");
    // The largest signed 32-bit integer.
    EXPECT_EQ(outer.Data().MaxVal, 2147483647.0);
    EXPECT_TRUE(outer.AllowCancel());
    EXPECT_TRUE(outer.ShowHourGlass());
    EXPECT_EQ(outer.TimeInterval(), 300);
    ASSERT_TRUE(Raw("aerolux", "ProgbarExecuteDelay"));
    EXPECT_EQ(Raw("aerolux", "ProgbarExecuteDelay")->Number, 300);
}

TEST_F(ProgressBarTest, PushesAreThrottledToTheInterval)
{
    auto w = Register("Simple");
    auto bar = TProgressBar::CreateSimpleProgressBar(0, 50, "Export", false);
    bar->SetCurVal(5);
    EXPECT_TRUE(w->Calls.isEmpty());  // within 300 ms of the creation

    // The interval counts from the creation of the bar and has passed at exactly 300 ms. This
    // first push also connects: it creates the window's bar and sends the stored properties before
    // the value. The 5 set earlier is never sent, only the latest value, 6.
    gTick += 300;
    w->CurValAnswer = false;
    EXPECT_FALSE(bar->SetCurVal(6));
    EXPECT_EQ(w->TakeCalls(), (QStringList{"CreateBar", QString("SetId 7 %1").arg(bar->Id()), "SetParentId 7 0",
                                          "SetParentWindow 7", "SetMaxVal 7 50", "SetAllowCancel 7 0",
                                          "SetProgBarLabel 7 Export", "SetCurVal 7 6"}));
    w->CurValAnswer = true;
    gTick += 100;
    // Only 100 ms have passed, so the window is not asked and its earlier false is returned again,
    // although it would now answer true.
    EXPECT_FALSE(bar->SetCurVal(7));  // stored; the last answer stands
    EXPECT_TRUE(w->Calls.isEmpty());
    // Ignores the interval but restarts it: nothing goes out 299 ms later, and the next push is
    // due one millisecond after that.
    EXPECT_TRUE(bar->SetCurValUnCond(8));
    EXPECT_EQ(w->TakeCalls(), (QStringList{"SetCurVal 7 8"}));
    EXPECT_EQ(bar->TimeInterval(), 300);
    gTick += 299;
    bar->SetCurVal(9);
    EXPECT_TRUE(w->Calls.isEmpty());
    gTick += 1;
    // The label arrives when the interval is over, so the value 9 that was held back goes out with
    // it.
    bar->SetProgBarLabel("Export 2");
    EXPECT_EQ(w->TakeCalls(), (QStringList{"SetProgBarLabel 7 Export 2", "SetCurVal 7 9"}));
    gTick += 300;
    // The label's push uses up the interval: the new value waits.
    EXPECT_TRUE(bar->SetProgBarLabelIncCurval1("Export 3"));
    EXPECT_EQ(w->TakeCalls(), (QStringList{"SetProgBarLabel 7 Export 3"}));
    // The stored value did rise from 9 to 10; just its push is pending.
    EXPECT_EQ(bar->Data().CurVal, 10);

    bar->SetCancelBtnLabel("Stop");
    bar->SetProgBarLabelUnCond("Now");
    EXPECT_EQ(w->TakeCalls(), (QStringList{"SetCancelBtnLabel 7 Stop", "SetProgBarLabel 7 Now"}));
    // Destroying the bar frees its counterpart in the window.
    bar.reset();
    EXPECT_EQ(w->TakeCalls(), (QStringList{"FreeBar 7"}));
}

TEST_F(ProgressBarTest, TheLastRegisteredWindowOfTheTypeIsTaken)
{
    auto first = Register("Simple", 1);
    auto other = Register("vSimple", 2);
    auto last = Register("Simple", 3);
    auto bar = TProgressBar::CreateInfiniteProgressBar(true);  // "infSimple": none matches
    bar->SetCurVal(1);
    EXPECT_FALSE(bar->Connected());
    auto simple = std::make_unique<TProgressBar>();
    // Of the two "Simple" windows the one registered last, with handle 3, is used; the first is
    // not even asked to create a bar.
    simple->SetCurValUnCond(1);
    EXPECT_TRUE(simple->Connected());
    EXPECT_TRUE(first->Calls.isEmpty());
    EXPECT_TRUE(other->Calls.isEmpty());
    EXPECT_EQ(last->Calls.value(0), "CreateBar");
    // A vSimple bar pushes at once.
    auto v = TProgressBar::CreateVSimpleProgressBar("Loading");
    // Skips the four calls that set up the connection, which leaves the label as the only further
    // call.
    EXPECT_EQ(other->TakeCalls().mid(4), (QStringList{"SetProgBarLabel 2 Loading"}));
}

TEST_F(ProgressBarTest, WithoutAWindowTheHourGlassShowsUntilTheEnd)
{
    {
        TProgressBar bar;
        EXPECT_TRUE(bar.SetCurVal(1));
        EXPECT_EQ(ScreenCursor(), crDefault);  // no connection attempt yet
        // Once the interval is over the bar looks for a window, finds none and shows the hourglass
        // instead. SetCurVal keeps answering true, so the operation goes on.
        gTick += 300;
        EXPECT_TRUE(bar.SetCurVal(2));
        EXPECT_EQ(ScreenCursor(), crHourGlass);
        EXPECT_FALSE(bar.GetCancelled());
        EXPECT_EQ(bar.LastCancelTickCount(), 0u);
        EXPECT_FALSE(bar.Connected());
    }
    EXPECT_EQ(ScreenCursor(), crDefault);

    // This kind of bar does not wait for the interval: the hourglass appears without moving the
    // clock.
    auto bar = TProgressBar::CreateSplashScreenProgressBar();
    bar->SetCurVal(1);
    EXPECT_EQ(ScreenCursor(), crHourGlass);
    // Switching the hourglass off restores the cursor at once, not just when the bar ends.
    bar->SetShowHourGlass(false);
    EXPECT_EQ(ScreenCursor(), crDefault);
    EXPECT_FALSE(bar->AllowCancel());
    EXPECT_EQ(LastProgressCancelTickCount(), 0u);
}

TEST_F(ProgressBarTest, CancelQueries)
{
    auto w = Register("infSimple");
    w->Cancelled = true;
    auto bar = TProgressBar::CreateInfiniteProgressBar(true);  // no interval: connected at once
    ASSERT_TRUE(bar->Connected());
    w->TakeCalls();
    // Both queries on this bar's id share one answer from the window. An id that no bar has counts
    // as not cancelled.
    EXPECT_TRUE(bar->GetCancelled());
    EXPECT_TRUE(TProgressBar::IsCancelled(bar->Id()));
    EXPECT_FALSE(TProgressBar::IsCancelled(bar->Id() + 100));
    EXPECT_EQ(w->TakeCalls(), (QStringList{"GetCancelled 7"}));  // asked at most once per second
    w->Cancelled = false;
    // At exactly 1000 ms the old answer still holds; the window is asked again at 1001 ms. The
    // push interval differs, as it is already over at exactly 300 ms.
    gTick += 1000;
    EXPECT_TRUE(bar->Cancelled());
    EXPECT_TRUE(w->Calls.isEmpty());
    gTick += 1;
    EXPECT_FALSE(bar->Cancelled());
    EXPECT_EQ(w->TakeCalls(), (QStringList{"GetCancelled 7"}));
    // Starts as true, so a false afterwards must come from the call in the thread.
    bool fromWorker = true;
    std::thread([&] { fromWorker = TProgressBar::IsCancelled(bar->Id()); }).join();
    EXPECT_FALSE(fromWorker);

    try {
        // A cancel cannot be taken back: passing false raises an error, and the next line is
        // reached only if it does not.
        bar->SetCancelled(false);
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot set cancelled=False");
    }
    w->TakeCalls();
    bar->SetCancelled(true);
    EXPECT_EQ(w->TakeCalls(), (QStringList{"SetCancelled 7"}));
    w->LastCancel = 1234;
    EXPECT_EQ(bar->LastCancelTickCount(), 1234u);
}

TEST_F(ProgressBarTest, AFailedWindowIsNeverCalledAgain)
{
    auto w = Register("Simple");
    auto bar = std::make_unique<TProgressBar>();
    bar->SetCurValUnCond(1);
    ASSERT_TRUE(bar->Connected());
    // The bar swallows the window's exception and marks itself dead. From then on it reports
    // cancelled, so an operation that polls it comes to an end.
    w->Throw = true;
    EXPECT_NO_THROW(bar->SetCurValUnCond(2));
    EXPECT_TRUE(bar->IsDead());
    EXPECT_TRUE(bar->GetCancelled());
    // The window works again and would record a call, so the empty list at the end proves that the
    // dead bar made none.
    w->Throw = false;
    w->TakeCalls();
    bar->SetCurValUnCond(3);
    bar->SetCancelBtnLabel("x");
    EXPECT_EQ(bar->LastCancelTickCount(), 0u);
    bar.reset();
    EXPECT_TRUE(w->Calls.isEmpty());  // no FreeBar either
}

TEST_F(ProgressBarTest, ToastAfterALongOperationWhileTheUserLooksElsewhere)
{
    struct TCase {
        const char* name;
        double seconds;
        bool ownWindowInFront;
        bool enabled;
        const char* header;
        bool shown;
    };
    // The first case meets all conditions for a toast; the others each break one of them.
    const TCase cases[] = {{"long, elsewhere", 25, false, true, "Export", true},
                           {"short", 10, false, true, "Export", false},
                           {"own window in front", 25, true, true, "Export", false},
                           {"not enabled", 25, false, false, "Export", false},
                           {"nothing to say", 25, false, true, "", false}};
    for (const TCase& c : cases) {
        Toasts.clear();
        OwnWindowInFront = c.ownWindowInFront;
        {
            // The toast is decided when the bar is destroyed, so the bar lives in its own block
            // and Toasts is checked after it.
            TProgressBar bar;
            bar.SetToast(c.header, c.header[0] ? "finished" : "", c.enabled);
            // Times are in days, so seconds are divided by 86400. Moving the start back by 25 s
            // makes the operation look that long without waiting.
            bar.SetToastStartTime(Now() - c.seconds / 86400.0);
        }
        EXPECT_EQ(Toasts, c.shown ? QStringList{"Export|finished"} : QStringList()) << c.name;
    }
    // The default minimum of 20 seconds lies between the 10 and 25 used in the cases.
    EXPECT_EQ(Raw("ProgressBar", "ToastMinSeconds")->Number, 20);

    // The setting overrules the bar's own flag: even 60 seconds with toasts enabled on the bar
    // show nothing.
    Reg->AXWriteBoolean("ProgressBar", "EnableToast", false);
    Toasts.clear();
    OwnWindowInFront = false;
    {
        TProgressBar bar;
        bar.SetToast("Export", "finished", true);
        bar.SetToastStartTime(Now() - 60 / 86400.0);
    }
    EXPECT_TRUE(Toasts.isEmpty());
}

TEST_F(ProgressBarTest, AllocationLog)
{
    // An empty file name means that logging is off, which is the default.
    EXPECT_EQ(ProgressBarAllocationLogFile(), "");
    EXPECT_FALSE(Raw("Aerolux", "LogProgressBarAllocation")->Number);  // default written
    Reg->AXWriteBoolean("Aerolux", "LogProgressBarAllocation", true);
    // The setting is read during initialization, so the unit is initialized again to pick it up.
    InitProgressBarUnit();
    const QString file = GetTempDirectory() + "ProgressBarAllocations.csv";
    ASSERT_EQ(ProgressBarAllocationLogFile(), file);
    // Removes what an earlier run may have left, before the first bar is logged, because the lines
    // are counted below.
    QFile::remove(file);
    int32_t number = 0;
    {
        TProgressBar bar;
        number = bar.AllocationNumber();
        std::thread([] { TProgressBar worker; }).join();  // counted on any thread
    }
    ASSERT_NE(DebugLogger(), nullptr);
    // The file is read while the logger is still in use, so its pending lines must be written out
    // first.
    DebugLogger()->Flush();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    const QRegularExpression form("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3},(\\d+),(Create|Free)$");
    // The worker's bar takes the next number and ends inside the life of the outer one. With
    // number 5 the lines are 5 Create, 6 Create, 6 Free, 5 Free.
    const QStringList expected{QString("%1,Create").arg(number), QString("%1,Create").arg(number + 1),
                               QString("%1,Free").arg(number + 1), QString("%1,Free").arg(number)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(form.match(lines[i]).hasMatch()) << lines[i].toStdString();
        EXPECT_TRUE(lines[i].endsWith("," + expected[i])) << lines[i].toStdString();
    }
    FinalizeProgressBarUnit();
    EXPECT_EQ(ProgressBarAllocationLogFile(), "");
}

// Starts with a cursor other than the default and the hourglass, so a restored cursor can be
// recognized.
class TControl : public ICursorControl {
public:
    TCursor Cursor() const override { return C; }
    void SetCursor(TCursor c) override { C = c; }
    TCursor C = crArrow;
};

TEST(HourGlass, RestoresTheCursorUnlessItWasChangedMeanwhile)
{
    SetScreenCursor(crDefault);
    {
        THourGlass glass;
        EXPECT_EQ(ScreenCursor(), crHourGlass);
    }
    EXPECT_EQ(ScreenCursor(), crDefault);
    {
        THourGlass glass;
        // The cursor is no longer the one the hourglass set, so its destructor leaves the arrow in
        // place.
        SetScreenCursor(crArrow);
    }
    EXPECT_EQ(ScreenCursor(), crArrow);

    TControl control;
    {
        // Given a control, the hourglass changes that control's cursor and leaves the screen's
        // alone.
        THourGlass glass(&control, crHourGlass);
        EXPECT_EQ(control.C, crHourGlass);
        EXPECT_EQ(ScreenCursor(), crArrow);
    }
    EXPECT_EQ(control.C, crArrow);

    std::thread([] { THourGlass glass; }).join();  // off the main thread: nothing
    EXPECT_EQ(ScreenCursor(), crArrow);
    // The screen cursor is global, so it is put back for the tests that follow.
    SetScreenCursor(crDefault);
}

}  // namespace
}  // namespace kx
