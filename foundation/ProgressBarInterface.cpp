#include "foundation/ProgressBarInterface.h"

namespace kx {

TQELInterfaceList& ProgressWindowRegistry()
{
    static TQELInterfaceList list;
    return list;
}

void RegisterProgressBarImplementation(const IQELInterfacePtr& Intf)
{
    ProgressWindowRegistry().Add(Intf);
}

void UnregisterProgressBarImplementation(const IQELInterfacePtr& Intf)
{
    ProgressWindowRegistry().Remove(Intf);
}

void FinalizeProgressWindowRegistry()
{
    ProgressWindowRegistry().Clear();
}

std::recursive_mutex& ProgressBarLock()
{
    static std::recursive_mutex lock;
    return lock;
}

TThreadSafeProgressBar::TThreadSafeProgressBar(IProgressBarInterfacePtr ProgressBarInterface)
    : FProgressBarInterface_(std::move(ProgressBarInterface))
{
}

namespace {
using TGuard = std::lock_guard<std::recursive_mutex>;
}

QString TThreadSafeProgressBar::GetLongDescription()
{
    TGuard g(ProgressBarLock());
    return FProgressBarInterface_->GetLongDescription();
}

QString TThreadSafeProgressBar::GetShortDescription()
{
    TGuard g(ProgressBarLock());
    return FProgressBarInterface_->GetShortDescription();
}

void TThreadSafeProgressBar::SetMinVal(int32_t Handle, double Value)
{
    TGuard g(ProgressBarLock());
    FProgressBarInterface_->SetMinVal(Handle, Value);
}

void TThreadSafeProgressBar::SetMaxVal(int32_t Handle, double Value)
{
    TGuard g(ProgressBarLock());
    FProgressBarInterface_->SetMaxVal(Handle, Value);
}

void TThreadSafeProgressBar::SetProgBarLabel(int32_t Handle, const QString& Text)
{
    TGuard g(ProgressBarLock());
    FProgressBarInterface_->SetProgBarLabel(Handle, Text);
}

void TThreadSafeProgressBar::SetCancelBtnLabel(int32_t Handle, const QString& Text)
{
    TGuard g(ProgressBarLock());
    FProgressBarInterface_->SetCancelBtnLabel(Handle, Text);
}

void TThreadSafeProgressBar::SetAllowCancel(int32_t Handle, bool Value)
{
    TGuard g(ProgressBarLock());
    FProgressBarInterface_->SetAllowCancel(Handle, Value);
}

void TThreadSafeProgressBar::SetParentWindow(int32_t Handle, uintptr_t ParentWindow)
{
    TGuard g(ProgressBarLock());
    FProgressBarInterface_->SetParentWindow(Handle, ParentWindow);
}

uint64_t TThreadSafeProgressBar::LastCancelTickCount()
{
    TGuard g(ProgressBarLock());
    return FProgressBarInterface_->LastCancelTickCount();
}

bool TThreadSafeProgressBar::SetCurVal(int32_t Handle, double Value)
{
    TGuard g(ProgressBarLock());
    return FProgressBarInterface_->SetCurVal(Handle, Value);
}

QString TThreadSafeProgressBar::ProgressBarType()
{
    TGuard g(ProgressBarLock());
    return FProgressBarInterface_->ProgressBarType();
}

int32_t TThreadSafeProgressBar::CreateBar()
{
    TGuard g(ProgressBarLock());
    return FProgressBarInterface_->CreateBar();
}

bool TThreadSafeProgressBar::GetCancelled(int32_t Handle)
{
    TGuard g(ProgressBarLock());
    return FProgressBarInterface_->GetCancelled(Handle);
}

void TThreadSafeProgressBar::SetCancelled(int32_t Handle)
{
    TGuard g(ProgressBarLock());
    FProgressBarInterface_->SetCancelled(Handle);
}

bool TThreadSafeProgressBar::FreeBar(int32_t Handle)
{
    TGuard g(ProgressBarLock());
    return FProgressBarInterface_->FreeBar(Handle);
}

void TThreadSafeProgressBar::SetId(int32_t Handle, int32_t Id)
{
    TGuard g(ProgressBarLock());
    FProgressBarInterface_->SetId(Handle, Id);
}

void TThreadSafeProgressBar::SetParentId(int32_t Handle, int32_t ParentId)
{
    TGuard g(ProgressBarLock());
    FProgressBarInterface_->SetParentId(Handle, ParentId);
}

}  // namespace kx
