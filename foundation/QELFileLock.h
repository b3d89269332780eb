// Locks shared between the program's processes, and the foundation's
// settings-read hook.
#pragma once

#include <QtCore/QString>

#include <functional>

namespace kx {

// A held system-wide named mutex. Obtained from AcquireNamedMutex and given back
// with ReleaseNamedMutex. The owning thread may take the same name again (the
// mutex is recursive within a thread); other threads and processes wait.
class TNamedMutex {
public:
    const QString& Name() const { return FName; }

private:
    friend TNamedMutex* AcquireNamedMutex(const QString& Name);
    friend void ReleaseNamedMutex(TNamedMutex* M);
    explicit TNamedMutex(QString name) : FName(std::move(name)) {}
    QString FName;
};

// Waits without time limit for the system-wide mutex Name and returns it held.
TNamedMutex* AcquireNamedMutex(const QString& Name);
// Releases the mutex and frees M; M may be null.
void ReleaseNamedMutex(TNamedMutex* M);

// Holds a named mutex for the lifetime of the guard.
class TNamedMutexGuard {
public:
    explicit TNamedMutexGuard(const QString& name) : FMutex(AcquireNamedMutex(name)) {}
    ~TNamedMutexGuard() { ReleaseNamedMutex(FMutex); }
    TNamedMutexGuard(const TNamedMutexGuard&) = delete;
    TNamedMutexGuard& operator=(const TNamedMutexGuard&) = delete;

private:
    TNamedMutex* FMutex;
};

// The settings-read hook through which foundation utilities read their settings
// without depending on the settings service. While it is unset every read gives
// its default.
using TAXReadStringFunc =
    std::function<QString(const QString& Section, const QString& Ident, const QString& Default,
                          bool CreateKeyIfNotExists)>;
void SetAXReadStringHook(TAXReadStringFunc hook);
QString AXReadString(const QString& Section, const QString& Ident, const QString& Default,
                     bool CreateKeyIfNotExists);

}  // namespace kx
