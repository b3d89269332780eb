// The window side of the progress bars: implementations of
// IProgressBarInterface register themselves in the progress-window registry
// under the bar type they draw ("Simple", "vSimple", "infSimple",
// "splashScreen"); a TProgressBar connects to the last registered one of its
// type. The program itself registers none.
#pragma once

#include "foundation/QELInterface.h"

#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <mutex>

namespace kx {

inline constexpr const char* IID_IProgressBarInterface = "{F2F971C1-6899-4B8C-B6AC-08FC356B60A8}";

// Handle: the number CreateBar returned for one bar. Any operation may raise;
// the caller then stops using the window.
class IProgressBarInterface : public IQELInterface {
public:
    virtual void SetMinVal(int32_t Handle, double Value) = 0;
    virtual void SetMaxVal(int32_t Handle, double Value) = 0;
    virtual void SetProgBarLabel(int32_t Handle, const QString& Text) = 0;
    virtual void SetCancelBtnLabel(int32_t Handle, const QString& Text) = 0;
    virtual void SetAllowCancel(int32_t Handle, bool Value) = 0;
    virtual void SetParentWindow(int32_t Handle, uintptr_t ParentWindow) = 0;
    // Tick count (milliseconds) of the last cancel click of any bar.
    virtual uint64_t LastCancelTickCount() = 0;
    // False when the window asks the operation to stop.
    virtual bool SetCurVal(int32_t Handle, double Value) = 0;
    virtual QString ProgressBarType() = 0;
    virtual int32_t CreateBar() = 0;
    virtual bool GetCancelled(int32_t Handle) = 0;
    virtual void SetCancelled(int32_t Handle) = 0;
    virtual bool FreeBar(int32_t Handle) = 0;
    virtual void SetId(int32_t Handle, int32_t Id) = 0;
    virtual void SetParentId(int32_t Handle, int32_t ParentId) = 0;
};
using IProgressBarInterfacePtr = std::shared_ptr<IProgressBarInterface>;

// The progress-window registry.
TQELInterfaceList& ProgressWindowRegistry();
void RegisterProgressBarImplementation(const IQELInterfacePtr& Intf);
void UnregisterProgressBarImplementation(const IQELInterfacePtr& Intf);
// End of the process: releases the registry's references.
void FinalizeProgressWindowRegistry();

// The progress-bar lock: guards the list of live bars, the creation of bars
// and every call into a window implementation. Re-entrant for its holder.
std::recursive_mutex& ProgressBarLock();

// A window implementation whose every operation runs under the progress-bar
// lock, so windows are never entered from two threads at once.
class TThreadSafeProgressBar : public IProgressBarInterface {
public:
    explicit TThreadSafeProgressBar(IProgressBarInterfacePtr ProgressBarInterface);

    QString GetImplementationID() override { return QString(); }
    QString GetLongDescription() override;
    QString GetShortDescription() override;

    void SetMinVal(int32_t Handle, double Value) override;
    void SetMaxVal(int32_t Handle, double Value) override;
    void SetProgBarLabel(int32_t Handle, const QString& Text) override;
    void SetCancelBtnLabel(int32_t Handle, const QString& Text) override;
    void SetAllowCancel(int32_t Handle, bool Value) override;
    void SetParentWindow(int32_t Handle, uintptr_t ParentWindow) override;
    uint64_t LastCancelTickCount() override;
    bool SetCurVal(int32_t Handle, double Value) override;
    QString ProgressBarType() override;
    int32_t CreateBar() override;
    bool GetCancelled(int32_t Handle) override;
    void SetCancelled(int32_t Handle) override;
    bool FreeBar(int32_t Handle) override;
    void SetId(int32_t Handle, int32_t Id) override;
    void SetParentId(int32_t Handle, int32_t ParentId) override;

private:
    IProgressBarInterfacePtr FProgressBarInterface_;
};

}  // namespace kx
