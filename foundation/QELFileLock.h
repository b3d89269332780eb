// Locks shared between the program's processes (named mutexes, lock files and
// locked appends), the test log, and the foundation's settings-read hook.
#pragma once

#include "platform/rtl/NumFormat.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>

#include <exception>
#include <functional>
#include <initializer_list>
#include <mutex>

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

// A lock file that was not obtained within its attempts.
class EFileLockError : public Exception {
public:
    using Exception::Exception;
};

// A lock held by keeping an exclusive flock(2) on a lock file. It excludes other
// processes and other lock objects of this process on the same file; the threads
// of one process using the same object are serialised, and the owning thread may
// nest Lock calls. While held, "<lock file>.Id" names the holder for a person who
// looks. The file is removed at release.
class TFileLock {
public:
    // LockFile without folder lies in the executable's folder; an empty name part
    // becomes "LockFile". TimeOut counts attempts, 2 ms apart. Nothing is created.
    TFileLock(const QString& LockFile, int32_t TimeOut);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    void Lock();
    void UnLock();
    // Whether another holder has the lock file; asked of an object that does not
    // hold it itself.
    bool IsLocked();

    const QString& LockFile() const { return FLockFile; }
    const QString& LockFileDir() const { return FLockFileDir; }
    int32_t TimeOut() const { return FTimeOut; }
    int32_t LockCount() const { return FLockCount; }
    // When the lock file was last obtained (days since 1899-12-30, local time).
    double LastLockTime() const { return FLastLockTime; }
    // Computer name ":" executable path; built at first use.
    const QString& FID();

private:
    bool TryCreate();
    void ReleaseFile();

    int FileHandle = -1;
    QString FLockFile;
    int32_t FTimeOut;
    QString FFID;
    int32_t FLockCount = 0;
    QString FLockFileDir;
    std::recursive_mutex CSLock;
    double FLastLockTime = 0;
};

// Appends S and CR LF (UTF-8) to FileName. With UseLock the append takes the
// file's append lock FileName + ".AddStringToFile.lock" first; a lock not
// obtained within AppendLockWaitMs raises EFileLockError at once. A failed write
// is tried again, 5 tries in all, 500 ms apart, and then raises Exception.
void AddStringToFile(const QString& S, const QString& FileName, bool UseLock);

// The bounded wait for an append lock, in attempts 2 ms apart (30 s by default;
// a holder keeps the lock for one append or one small rewrite only). Tests
// shorten it, together with the pause between failed tries (500 ms).
int32_t AppendLockAttempts();
void SetAppendTiming(int32_t lockAttempts, int32_t retryPauseMs);

// Suffix of the append lock of a shared text file.
inline QString AppendLockSuffix()
{
    return QStringLiteral(".AddStringToFile.lock");
}

// The test log: one file per executable ("<name>.testlog.txt") in the test-log
// folder, written only when that folder exists at the first use in the process.
// The folder is the environment's KX_TESTLOG_DIR, else the setting "TestLogFolder"
// of section "aerolux", else $XDG_STATE_HOME/Kalorimax/testlog/. A folder that
// other users may write to, or that another user owns, switches the log off.
QString GetTestLogFileName();
void WriteDebugLog(const QString& S);
// Formats Fmt with Args as Format does and writes the result with WriteDebugLog.
void WriteDebugLogFmt(const QString& Fmt, std::initializer_list<TVarRec> Args);
// Writes "[EMPTY_EXCEPTION_HANDLER] " + Where + " ExceptionMsg: " + message of E.
void LogSwallowedException(const QString& Where, const std::exception& E);
// Run once at process start: begins the executable's test log afresh.
void DeleteTestLog();
// Text of one test-log line without its line end: local time, TAB, pid, TAB, S.
QString TestLogLine(const QString& S);

// The settings-read hook through which foundation utilities read their settings
// without depending on the settings service. While it is unset every read gives
// its default.
using TAXReadStringFunc =
    std::function<QString(const QString& Section, const QString& Ident, const QString& Default,
                          bool CreateKeyIfNotExists)>;
void SetAXReadStringHook(TAXReadStringFunc hook);
bool AXReadStringHookInstalled();
QString AXReadString(const QString& Section, const QString& Ident, const QString& Default,
                     bool CreateKeyIfNotExists);

}  // namespace kx
