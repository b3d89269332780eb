#include "solvers/SolverExternalSetups.h"

#include "foundation/QELDataProtection.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QRandomGenerator>
#include <QtCore/QMutex>

#include <algorithm>

namespace kx {

KX_DEFINE_PERSISTENT_CLASS(TKxSolverExternalSetup, TPersistent)

namespace {

const QString& ExternalSetupsKey()
{
    static const QString k = QStringLiteral("Solver\\ExternalSolvers");
    return k;
}

TQELVerReg& ExternalSetupsRegistry()
{
    TQELVerReg* reg = QELVerRegOrNil();
    if (!reg) throw Exception(QStringLiteral("The program's settings are not available"));
    return *reg;
}

QMutex& ExternalSetupsLock()
{
    static QMutex lock;
    return lock;
}

}  // namespace

void TKxSolverExternalSetup::AssignTo(TPersistent& Dest) const
{
    if (auto* d = dynamic_cast<TKxSolverExternalSetup*>(&Dest)) {
        d->FData = FData;
        return;
    }
    TPersistent::AssignTo(Dest);
}

void TKxDSolverExternalSetups::Delete(int32_t i)
{
    FItems.erase(FItems.begin() + qsizetype(i));
}

void TKxDSolverExternalSetups::LoadFromRegistry()
{
    Clear();
    // Without the program's settings (a bare calculation) there are no set-ups.
    if (!QELVerRegOrNil()) return;
    TQELVerReg& reg = ExternalSetupsRegistry();
    QStringList keys;
    reg.AXReadSubSections(ExternalSetupsKey(), keys);
    std::vector<std::unique_ptr<TKxSolverExternalSetup>> loaded;
    for (const QString& name : keys) {
        auto s = std::make_unique<TKxSolverExternalSetup>();
        bool ok = false;
        const int32_t handle = name.toInt(&ok);
        if (!ok) throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(name));
        s->SetHandle(handle);
        const QString key = ExternalSetupsKey() + QLatin1Char('\\') + name + QLatin1Char('\\');
        s->SetNdx(reg.AXReadIntegerS(key, QStringLiteral("Ndx"), 0, false));
        s->SetName(reg.AXReadString(key, QStringLiteral("Name"), QString(), false));
        s->SetLocalExePath(reg.AXReadString(key, QStringLiteral("LocalExePath"), QString(), false));
        s->SetLocalSpoolPath(reg.AXReadString(key, QStringLiteral("LocalSpoolPath"), QString(), false));
        s->SetURL(reg.AXReadString(key, QStringLiteral("URL"), QString(), false));
        // A key written in clear by an older version is taken as it is and stored
        // protected by the next save.
        s->SetAPIKey(UnprotectUserSecret(reg.AXReadString(key, QStringLiteral("APIKey"), QString(), false)));
        s->SetFileType(TKxSolverExternalSetupFileType(reg.AXReadIntegerS(key, QStringLiteral("FileType"), 0, false)));
        s->SetSolverType(TKxSolverExternalSetupType(reg.AXReadIntegerS(key, QStringLiteral("SolverType"), 0, false)));
        loaded.push_back(std::move(s));
    }
    std::stable_sort(loaded.begin(), loaded.end(),
                     [](const auto& a, const auto& b) { return a->Ndx() < b->Ndx(); });
    FItems = std::move(loaded);
}

void TKxDSolverExternalSetups::SaveToRegistry()
{
    TQELVerReg& reg = ExternalSetupsRegistry();
    // Sealed first, so that a key that cannot be protected leaves the stored set-ups alone.
    std::vector<QString> keys;
    for (const auto& s : FItems) keys.push_back(ProtectUserSecret(s->APIKey()));
    reg.AXDeleteKey(ExternalSetupsKey());
    for (int32_t i = 0; i < Count(); ++i) {
        TKxSolverExternalSetup& s = Items(i);
        s.SetNdx(i);
        const QString key = ExternalSetupsKey() + QLatin1Char('\\') + QString::number(s.Handle()) + QLatin1Char('\\');
        reg.AXWriteIntegerS(key, QStringLiteral("Ndx"), i);
        reg.AXWriteString(key, QStringLiteral("Name"), s.Name());
        reg.AXWriteString(key, QStringLiteral("LocalExePath"), s.LocalExePath());
        reg.AXWriteString(key, QStringLiteral("LocalSpoolPath"), s.LocalSpoolPath());
        reg.AXWriteString(key, QStringLiteral("URL"), s.URL());
        reg.AXWriteString(key, QStringLiteral("APIKey"), keys[size_t(i)]);
        reg.AXWriteIntegerS(key, QStringLiteral("FileType"), int32_t(s.FileType()));
        reg.AXWriteIntegerS(key, QStringLiteral("SolverType"), int32_t(s.SolverType()));
    }
}

TKxSolverExternalSetup* TKxDSolverExternalSetups::GetFromHandle(int32_t Handle)
{
    for (auto& s : FItems)
        if (s->Handle() == Handle) return s.get();
    return nullptr;
}

TKxSolverExternalSetup* TKxDSolverExternalSetups::GetFromName(const QString& Name)
{
    for (auto& s : FItems)
        if (s->Name() == Name) return s.get();
    return nullptr;
}

TKxSolverExternalSetup& TKxDSolverExternalSetups::AddNew()
{
    FItems.push_back(std::make_unique<TKxSolverExternalSetup>());
    TKxSolverExternalSetup& s = *FItems.back();
    // One generator for the process: seeding from the clock on every call gives the same
    // handles to set-ups added within one millisecond.
    for (int32_t k = 0;; ++k) {
        s.SetHandle(int32_t(QRandomGenerator::global()->bounded(1, 2147483647)));
        s.SetName(QStringLiteral("New external solver") + (k > 0 ? QString::number(k) : QString()));
        const bool taken = std::any_of(FItems.begin(), FItems.end() - 1, [&s](const auto& o) {
            return o->Handle() == s.Handle() || o->Name() == s.Name();
        });
        if (!taken) return s;
    }
}

TKxDSolverExternalSetups& GetExternalSolverSetups()
{
    static TKxDSolverExternalSetups* list = [] {
        auto* l = new TKxDSolverExternalSetups;
        l->LoadFromRegistry();
        return l;
    }();
    return *list;
}

void ReloadExternalSolverSetups()
{
    const QMutexLocker locker(&ExternalSetupsLock());
    GetExternalSolverSetups().LoadFromRegistry();
}

bool FindExternalSolverSetup(int32_t Handle, TKxSolverExternalSetupData& Setup)
{
    const QMutexLocker locker(&ExternalSetupsLock());
    TKxSolverExternalSetup* s = GetExternalSolverSetups().GetFromHandle(Handle);
    if (!s) return false;
    Setup = s->Data();
    return true;
}

}  // namespace kx
