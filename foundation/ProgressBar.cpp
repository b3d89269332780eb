#include "foundation/ProgressBar.h"

#include "foundation/QELVerRegDm.h"
#include "foundation/QELDebugLogger.h"
#include "foundation/QELFileLock.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELUtils.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace kx {

namespace {

using TProgressGuard = std::lock_guard<std::recursive_mutex>;

// The live bars, under the progress-bar lock.
std::vector<TProgressBar*>& liveBars()
{
    static std::vector<TProgressBar*> bars;
    return bars;
}

int32_t gNextId = 1;              // main thread only
int32_t gCachedInterval = 0;      // main thread only; 0 = not read yet
std::atomic<int32_t> gAllocations{0};

QMutex& progressHookLock()
{
    static QMutex m;
    return m;
}
QString& allocationLogFile()
{
    static QString name;
    return name;
}
TProgressBarToastFunc& toastHook()
{
    static TProgressBarToastFunc hook;
    return hook;
}
TProgramWindowInFrontFunc& windowInFrontHook()
{
    static TProgramWindowInFrontFunc hook;
    return hook;
}
TTickCountFunc& tickSource()
{
    static TTickCountFunc source;
    return source;
}

uint64_t tickCount()
{
    TTickCountFunc source;
    {
        QMutexLocker lock(&progressHookLock());
        source = tickSource();
    }
    if (source)
        return source();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// Settings with their defaults, written when missing; the defaults alone
// without a settings service.
bool readRegBoolean(const QString& section, const QString& ident, bool def)
{
    TQELVerReg* reg = QELVerRegOrNil();
    return reg ? reg->AXReadBoolean(section, ident, def, true) : def;
}

int32_t readRegInteger(const QString& section, const QString& ident, int32_t def)
{
    TQELVerReg* reg = QELVerRegOrNil();
    return reg ? reg->AXReadInteger(section, ident, def, true) : def;
}

int32_t pushInterval()
{
    if (gCachedInterval == 0)
        gCachedInterval = readRegInteger(QStringLiteral("aerolux"), QStringLiteral("ProgbarExecuteDelay"), 300);
    return gCachedInterval;
}

void allocationLog(int32_t number, const char* what)
{
    const QString file = ProgressBarAllocationLogFile();
    if (file.isEmpty())
        return;
    const QString stamp = FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss:zzz"), Now());
    LogToDebugFile(file, Format(QStringLiteral("%s,%d,") + QLatin1String(what), {stamp, number}));
}

// What the crash reporter would be handed: the bar goes on without its window.
void reportHandled(const char* where, const QString& message)
{
    WriteDebugLog(QStringLiteral("[HANDLED_EXCEPTION] TProgressBar.") + QLatin1String(where) +
                  QStringLiteral(" ExceptionMsg: ") + message);
}

QString messageOf(const std::exception& e)
{
    if (const auto* k = dynamic_cast<const Exception*>(&e))
        return k->Message();
    return QString::fromUtf8(e.what());
}

}  // namespace

// --- creation and destruction --------------------------------------------------------

TProgressBar::TProgressBar(const QString& ProgressBarType)
{
    if (!ProgressBarAllocationLogFile().isEmpty()) {
        FProgressBarId = ++gAllocations;
        allocationLog(FProgressBarId, "Create");
    }
    TProgressGuard g(ProgressBarLock());
    LastCurvalResult = true;
    IsCreatedInMainThread = IsMainThread();
    if (!IsCreatedInMainThread)
        return;
    FToastData = TProgressBarToastData{Now(), QString(), QString(), false};
    ProgressbarData = TProgressbarData();
    ProgressbarData.Id = gNextId++;
    ProgressbarData.MaxVal = 2147483647.0;
    ProgressbarData.AllowCancel = true;
    PrevProgressbarData = ProgressbarData;
    // Nested bars belong to the group of the outermost one.
    std::vector<TProgressBar*>& bars = liveBars();
    ProgressbarData.ParentId = bars.empty() ? 0 : bars.front()->GetGroupParentId();
    FTimeInterval = pushInterval();
    ProgressbarData.ProgressBarType = ProgressBarType;
    UpdateAllTickCount = tickCount();
    FShowHourGlass = true;
    bars.push_back(this);
}

TProgressBar::~TProgressBar()
{
    try {
        allocationLog(FProgressBarId, "Free");
    } catch (const std::exception& e) {
        LogSwallowedException(QStringLiteral("TProgressBar.Destroy"), e);
    }
    try {
        if (FToastData.Enabled && !(FToastData.Header.isEmpty() && FToastData.Body.isEmpty()) &&
            readRegBoolean(QStringLiteral("ProgressBar"), QStringLiteral("EnableToast"), true)) {
            TProgramWindowInFrontFunc inFront;
            TProgressBarToastFunc toast;
            {
                QMutexLocker lock(&progressHookLock());
                inFront = windowInFrontHook();
                toast = toastHook();
            }
            const int32_t minSeconds =
                readRegInteger(QStringLiteral("ProgressBar"), QStringLiteral("ToastMinSeconds"), 20);
            if (!(inFront && inFront()) && FToastData.StartTime < Now() - minSeconds / 86400.0) {
                if (toast)
                    toast(FToastData.Header, FToastData.Body);
                else
                    ShowToastNotification(FToastData.Header, FToastData.Body);
            }
        }
    } catch (const std::exception& e) {
        LogSwallowedException(QStringLiteral("TProgressBar.Destroy"), e);
    }
    HourGlass.reset();
    TProgressGuard g(ProgressBarLock());
    std::vector<TProgressBar*>& bars = liveBars();
    bars.erase(std::remove(bars.begin(), bars.end(), this), bars.end());
    if (FProgressBar && !Dead) {
        try {
            FProgressBar->FreeBar(FHandle);
        } catch (const std::exception& e) {
            reportHandled("Destroy", messageOf(e));
        }
    }
    FProgressBar.reset();
}

std::unique_ptr<TProgressBar> TProgressBar::CreateSimpleProgressBar(bool AllowCancel)
{
    auto bar = std::make_unique<TProgressBar>(QStringLiteral("Simple"));
    bar->SetAllowCancel(AllowCancel);
    return bar;
}

std::unique_ptr<TProgressBar> TProgressBar::CreateSimpleProgressBar(double MinVal, double MaxVal,
                                                                    const QString& ProgBarLabel, bool AllowCancel)
{
    auto bar = CreateSimpleProgressBar(AllowCancel);
    bar->SetMinVal(MinVal);
    bar->SetMaxVal(MaxVal);
    bar->SetProgBarLabel(ProgBarLabel);
    bar->SetAllowCancel(AllowCancel);
    return bar;
}

std::unique_ptr<TProgressBar> TProgressBar::CreateVSimpleProgressBar(const QString& ProgBarLabel)
{
    auto bar = std::make_unique<TProgressBar>(QStringLiteral("vSimple"));
    bar->SetTimeInterval(0);
    bar->SetProgBarLabel(ProgBarLabel);
    bar->UpdateAll();
    return bar;
}

std::unique_ptr<TProgressBar> TProgressBar::CreateInfiniteProgressBar(bool AllowCancel)
{
    auto bar = std::make_unique<TProgressBar>(QStringLiteral("infSimple"));
    bar->SetAllowCancel(AllowCancel);
    bar->SetTimeInterval(0);
    return bar;
}

std::unique_ptr<TProgressBar> TProgressBar::CreateSplashScreenProgressBar()
{
    auto bar = std::make_unique<TProgressBar>(QStringLiteral("splashScreen"));
    bar->SetAllowCancel(false);
    bar->SetTimeInterval(0);
    return bar;
}

// --- values --------------------------------------------------------------------------

bool TProgressBar::SetCurVal(double Value)
{
    if (!IsMainThread())
        return true;
    ProgressbarData.CurVal = Value;
    UpdateAll();
    return LastCurvalResult;
}

bool TProgressBar::SetCurValUnCond(double Value)
{
    const int32_t interval = FTimeInterval;
    FTimeInterval = 0;
    const bool result = SetCurVal(Value);
    FTimeInterval = interval;
    return result;
}

bool TProgressBar::SetProgBarLabelIncCurval1(const QString& Label)
{
    if (!IsMainThread())
        return true;
    SetProgBarLabel(Label);
    return SetCurVal(ProgressbarData.CurVal + 1);
}

void TProgressBar::SetMinVal(double Value)
{
    ProgressbarData.MinVal = Value;
    UpdateAll();
}

void TProgressBar::SetMaxVal(double Value)
{
    ProgressbarData.MaxVal = Value;
    UpdateAll();
}

void TProgressBar::SetAllowCancel(bool Value)
{
    ProgressbarData.AllowCancel = Value;
    UpdateAll();
}

void TProgressBar::SetTimeInterval(int32_t Value)
{
    FTimeInterval = Value;
    UpdateAll();
}

void TProgressBar::SetProgBarLabel(const QString& Value)
{
    if (!IsMainThread())
        return;
    ProgressbarData.ProgBarLabel = Value;
    UpdateAll();
}

void TProgressBar::SetProgBarLabelUnCond(const QString& Value)
{
    {
        TProgressGuard g(ProgressBarLock());
        ProgressbarData.ProgBarLabel = Value;
    }
    UpdateAll();
    TProgressGuard g(ProgressBarLock());
    if (FProgressBar && !Dead) {
        try {
            FProgressBar->SetProgBarLabel(FHandle, Value);
        } catch (const std::exception& e) {
            WindowFailed("SetProgBarLabelUnCond", messageOf(e));
        }
    }
}

void TProgressBar::SetCancelBtnLabel(const QString& Value)
{
    ConnectWindow();
    TProgressGuard g(ProgressBarLock());
    if (FProgressBar && !Dead) {
        try {
            FProgressBar->SetCancelBtnLabel(FHandle, Value);
        } catch (const std::exception& e) {
            WindowFailed("SetCancelBtnLabel", messageOf(e));
        }
    }
}

void TProgressBar::SetShowHourGlass(bool Value)
{
    FShowHourGlass = Value;
    UpdateHourGlass();
}

void TProgressBar::SetToast(const QString& header, const QString& body, bool enabled)
{
    FToastData.Header = header;
    FToastData.Body = body;
    FToastData.Enabled = enabled;
}

void TProgressBar::SetToastStartTime(TDateTime StartTime)
{
    FToastData.StartTime = StartTime;
}

// --- the window ----------------------------------------------------------------------

void TProgressBar::UpdateAll()
{
    if (static_cast<int32_t>(static_cast<uint32_t>(tickCount() - UpdateAllTickCount)) < FTimeInterval ||
        !IsMainThread() || Dead)
        return;
    TProgressGuard g(ProgressBarLock());
    ConnectWindow();
    if (!FProgressBar || Dead)
        return;
    try {
        const TProgressbarData& cur = ProgressbarData;
        const TProgressbarData& prev = PrevProgressbarData;
        if (cur.MinVal != prev.MinVal)
            FProgressBar->SetMinVal(FHandle, cur.MinVal);
        if (cur.MaxVal != prev.MaxVal)
            FProgressBar->SetMaxVal(FHandle, cur.MaxVal);
        if (cur.AllowCancel != prev.AllowCancel)
            FProgressBar->SetAllowCancel(FHandle, cur.AllowCancel);
        if (cur.ProgBarLabel != prev.ProgBarLabel)
            FProgressBar->SetProgBarLabel(FHandle, cur.ProgBarLabel);
        if (cur.CurVal != prev.CurVal)
            LastCurvalResult = FProgressBar->SetCurVal(FHandle, cur.CurVal);
        PrevProgressbarData = ProgressbarData;
        UpdateAllTickCount = tickCount();
    } catch (const std::exception& e) {
        WindowFailed("UpdateAll", messageOf(e));
    }
}

void TProgressBar::UpdateHourGlass()
{
    if (ShowHourGlass()) {
        if (!HourGlass && IsMainThread())
            HourGlass = std::make_unique<THourGlass>(nullptr, crHourGlass);
    } else {
        HourGlass.reset();
    }
}

void TProgressBar::ConnectWindow()
{
    if (!IsMainThread() || !IsCreatedInMainThread || FProgressBar || Dead)
        return;
    UpdateHourGlass();
    TProgressGuard g(ProgressBarLock());
    try {
        TQELInterfaceList& registry = ProgressWindowRegistry();
        for (int i = registry.Count() - 1; i >= 0; --i) {
            auto intf = std::dynamic_pointer_cast<IProgressBarInterface>(registry.Get(i));
            if (!intf || intf->ProgressBarType() != ProgressbarData.ProgressBarType)
                continue;
            FProgressBarIntf = intf;
            FProgressBar = std::make_unique<TThreadSafeProgressBar>(intf);
            FHandle = FProgressBar->CreateBar();
            FProgressBar->SetId(FHandle, ProgressbarData.Id);
            FProgressBar->SetParentId(FHandle, ProgressbarData.ParentId);
            break;
        }
        if (FProgressBar)
            FProgressBar->SetParentWindow(FHandle, OnGetAppTopHwnd ? OnGetAppTopHwnd() : 0);
    } catch (const std::exception& e) {
        WindowFailed("ConnectWindow", messageOf(e));
    }
}

void TProgressBar::WindowFailed(const char* where, const QString& message)
{
    Dead = true;
    reportHandled(where, message);
    FProgressBar.reset();
    FProgressBarIntf.reset();
}

bool TProgressBar::GetCancelled()
{
    TProgressGuard g(ProgressBarLock());
    if (Dead)
        return true;
    const uint64_t now = tickCount();
    if (FProgressBar && now - LastGetCancelledTC > 1000) {
        try {
            LastGetCancelledResult = FProgressBar->GetCancelled(FHandle);
            LastGetCancelledTC = now;
        } catch (const std::exception& e) {
            WindowFailed("GetCancelled", messageOf(e));
            return true;
        }
    }
    return LastGetCancelledResult;
}

void TProgressBar::SetCancelled(bool Value)
{
    if (!Value)
        throw Exception(QStringLiteral("Cannot set cancelled=False"));
    TProgressGuard g(ProgressBarLock());
    if (FProgressBar && !Dead) {
        try {
            FProgressBar->SetCancelled(FHandle);
        } catch (const std::exception& e) {
            WindowFailed("SetCancelled", messageOf(e));
        }
    }
}

bool TProgressBar::IsCancelled(int32_t id)
{
    TProgressGuard g(ProgressBarLock());
    for (TProgressBar* bar : liveBars())
        if (bar->Id() == id)
            return bar->GetCancelled();
    return false;
}

int32_t TProgressBar::GetGroupParentId()
{
    if (ProgressbarData.ParentId != 0)
        return ProgressbarData.ParentId;
    ConnectWindow();
    return ProgressbarData.Id;
}

uint64_t TProgressBar::LastCancelTickCount()
{
    ConnectWindow();
    TProgressGuard g(ProgressBarLock());
    if (!FProgressBar || Dead)
        return 0;
    try {
        return FProgressBar->LastCancelTickCount();
    } catch (const std::exception& e) {
        WindowFailed("LastCancelTickCount", messageOf(e));
        return 0;
    }
}

uint64_t LastProgressCancelTickCount()
{
    auto bar = TProgressBar::CreateVSimpleProgressBar(QString());
    bar->SetShowHourGlass(false);
    return bar->LastCancelTickCount();
}

// --- unit ----------------------------------------------------------------------------

void InitProgressBarUnit()
{
    gCachedInterval = 0;
    QString name;
    if (QELVerRegOrNil() && readRegBoolean(QStringLiteral("Aerolux"), QStringLiteral("LogProgressBarAllocation"), false))
        name = GetTempDirectory() + QStringLiteral("ProgressBarAllocations.csv");
    QMutexLocker lock(&progressHookLock());
    allocationLogFile() = name;
}

void FinalizeProgressBarUnit()
{
    QMutexLocker lock(&progressHookLock());
    allocationLogFile().clear();
}

QString ProgressBarAllocationLogFile()
{
    QMutexLocker lock(&progressHookLock());
    return allocationLogFile();
}

int ProgressBarsAlive()
{
    TProgressGuard g(ProgressBarLock());
    return static_cast<int>(liveBars().size());
}

void SetProgressBarToastHook(TProgressBarToastFunc Hook)
{
    QMutexLocker lock(&progressHookLock());
    toastHook() = std::move(Hook);
}

void SetProgramWindowInFrontHook(TProgramWindowInFrontFunc Hook)
{
    QMutexLocker lock(&progressHookLock());
    windowInFrontHook() = std::move(Hook);
}

bool ProgressBarToastHookInstalled()
{
    QMutexLocker lock(&progressHookLock());
    return bool(toastHook());
}

bool ProgramWindowInFrontHookInstalled()
{
    QMutexLocker lock(&progressHookLock());
    return bool(windowInFrontHook());
}

void SetProgressBarTickCountSource(TTickCountFunc Source)
{
    QMutexLocker lock(&progressHookLock());
    tickSource() = std::move(Source);
}

}  // namespace kx
