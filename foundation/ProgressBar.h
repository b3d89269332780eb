// TProgressBar: the handle through which an operation reports progress (a
// value between a minimum and a maximum, a label, an optional cancel button)
// and, when it took long while the user looked elsewhere, a toast at its end.
//
// The window is an IProgressBarInterface found in the progress-window
// registry by bar type; without one (the program registers none) a bar shows
// the hour-glass cursor while it lives, its cancel query answers no, and its
// toast is shown at the end. Values reach a window only from the main thread,
// at most once per push interval ("aerolux"\"ProgbarExecuteDelay" ms).
#pragma once

#include "foundation/ProgressBarInterface.h"
#include "foundation/QELHourGlass.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace kx {

struct TProgressbarData {
    int32_t Id = 0;
    int32_t ParentId = 0;
    QString ProgressBarType;
    double CurVal = 0;
    double MinVal = 0;
    double MaxVal = 0;
    bool AllowCancel = false;
    QString ProgBarLabel;
};

struct TProgressBarToastData {
    TDateTime StartTime = 0;
    QString Header;
    QString Body;
    bool Enabled = false;
};

class TProgressBar {
public:
    // A bar of the given type; created on another thread it keeps zero values
    // and never connects.
    explicit TProgressBar(const QString& ProgressBarType = QStringLiteral("Simple"));
    ~TProgressBar();
    TProgressBar(const TProgressBar&) = delete;
    TProgressBar& operator=(const TProgressBar&) = delete;

    static std::unique_ptr<TProgressBar> CreateSimpleProgressBar(bool AllowCancel);
    static std::unique_ptr<TProgressBar> CreateSimpleProgressBar(double MinVal, double MaxVal,
                                                                 const QString& ProgBarLabel, bool AllowCancel);
    static std::unique_ptr<TProgressBar> CreateVSimpleProgressBar(const QString& ProgBarLabel);
    static std::unique_ptr<TProgressBar> CreateInfiniteProgressBar(bool AllowCancel);
    static std::unique_ptr<TProgressBar> CreateSplashScreenProgressBar();

    // Stores and pushes; the window's last answer (true until one answered).
    // Off the main thread: true, nothing stored.
    bool SetCurVal(double Value);
    // SetCurVal with no push interval for this call.
    bool SetCurValUnCond(double Value);
    // On the main thread: the label, then SetCurVal(current + 1); elsewhere true.
    bool SetProgBarLabelIncCurval1(const QString& ProgBarLabel);

    void SetMinVal(double Value);
    void SetMaxVal(double Value);
    bool AllowCancel() const { return ProgressbarData.AllowCancel; }
    void SetAllowCancel(bool Value);
    int32_t TimeInterval() const { return FTimeInterval; }
    void SetTimeInterval(int32_t Value);
    QString ProgBarLabel() const { return ProgressbarData.ProgBarLabel; }
    void SetProgBarLabel(const QString& Value);  // main thread only
    // Stores and pushes, and sends the label to a connected window at once,
    // from any thread.
    void SetProgBarLabelUnCond(const QString& Value);
    void SetCancelBtnLabel(const QString& Value);
    // True only when set and the bar was created on the main thread.
    bool ShowHourGlass() const { return FShowHourGlass && IsCreatedInMainThread; }
    void SetShowHourGlass(bool Value);

    // The window's cancel state, asked at most once per second; true once the
    // window failed.
    bool GetCancelled();
    bool Cancelled() { return GetCancelled(); }
    // False raises "Cannot set cancelled=False"; true tells a connected window.
    void SetCancelled(bool Value);
    // Any thread: the cancel state of the first live bar with that Id.
    static bool IsCancelled(int32_t id);

    int32_t Id() const { return ProgressbarData.Id; }
    int32_t ParentId() const { return ProgressbarData.ParentId; }
    // ParentId, or (connecting first) the bar's own Id when it has none.
    int32_t GetGroupParentId();
    // The connected window's LastCancelTickCount; 0 without a window.
    uint64_t LastCancelTickCount();

    void SetToast(const QString& header, const QString& body, bool enabled);
    void SetToastStartTime(TDateTime StartTime);

    const TProgressbarData& Data() const { return ProgressbarData; }
    const TProgressBarToastData& ToastData() const { return FToastData; }
    bool Connected() const { return FHandle != 0; }
    bool IsDead() const { return Dead; }
    int32_t AllocationNumber() const { return FProgressBarId; }

private:
    void UpdateAll();
    void ConnectWindow();
    void UpdateHourGlass();
    void WindowFailed(const char* where, const QString& message);

    int32_t FProgressBarId = 0;
    IProgressBarInterfacePtr FProgressBarIntf;
    std::unique_ptr<TThreadSafeProgressBar> FProgressBar;
    TProgressbarData ProgressbarData;
    TProgressbarData PrevProgressbarData;
    int32_t FHandle = 0;
    bool FShowHourGlass = false;
    std::unique_ptr<THourGlass> HourGlass;
    uint64_t UpdateAllTickCount = 0;
    bool LastCurvalResult = true;
    int32_t FTimeInterval = 0;
    uint64_t LastGetCancelledTC = 0;
    bool LastGetCancelledResult = false;
    bool IsCreatedInMainThread = false;
    bool Dead = false;
    TProgressBarToastData FToastData;
};

// Creates a "vSimple" bar with an empty label and no hour glass and returns
// its LastCancelTickCount.
uint64_t LastProgressCancelTickCount();

// --- unit start-up and the outside services the bars use -------------------------------

// Start-up: names the allocation log (temporary folder +
// "ProgressBarAllocations.csv") when the settings service exists and
// "Aerolux"\"LogProgressBarAllocation" is true; forgets the cached push interval.
void InitProgressBarUnit();
// End: no allocation log any more.
void FinalizeProgressBarUnit();
// The allocation log's file name; empty when off.
QString ProgressBarAllocationLogFile();
// The number of live bars.
int ProgressBarsAlive();

// The desktop notification at the end of a long operation (by default
// ShowToastNotification), and whether one of the program's own windows is in
// front (then no toast; by default none is: the windows layer installs the
// question).
using TProgressBarToastFunc = std::function<void(const QString& Title, const QString& Body)>;
using TProgramWindowInFrontFunc = std::function<bool()>;
void SetProgressBarToastHook(TProgressBarToastFunc Hook);
void SetProgramWindowInFrontHook(TProgramWindowInFrontFunc Hook);
// Whether the hooks are installed (the program's census of its hooks reads them).
bool ProgressBarToastHookInstalled();
bool ProgramWindowInFrontHookInstalled();
// The millisecond tick count the bars measure intervals with (tests replace it).
using TTickCountFunc = std::function<uint64_t()>;
void SetProgressBarTickCountSource(TTickCountFunc Source);

}  // namespace kx
