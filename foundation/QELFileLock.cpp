/*
 * Three layers of locking and what is built on them. Named mutexes pair an in-process recursive
 * lock with flock on a per-user file; TFileLock does the same for a lock file at a place the
 * caller picks, and deletes that file at release. AddStringToFile appends under such a TFileLock,
 * and the test log writes its lines through AddStringToFile. The log's folder may come from the
 * settings hook at the end, so the hook has to be set before the first log call if the setting is
 * to count.
 */
#include "foundation/QELFileLock.h"

#include "foundation/QELFileUtils.h"
#include "foundation/QELUtils.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"


#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtCore/QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace kx {

namespace {

// In-process side of a named mutex: a recursive lock for the threads of this
// process and the flock(2)-held file that excludes other processes.
struct NamedMutexState {
    // Taken before the file lock and released after it, so Depth and Fd are touched only by the
    // thread that holds it.
    std::recursive_mutex Threads;
    int Depth = 0;  // nesting of the owning thread
    // Open and locked while Depth is above 0, otherwise -1.
    int Fd = -1;
};

QMutex& registryLock()
{
    static QMutex lock;
    return lock;
}

std::map<QString, std::shared_ptr<NamedMutexState>>& states()
{
    static std::map<QString, std::shared_ptr<NamedMutexState>> map;
    return map;
}

// Entries are not erased, so every acquire and release of one name meets at the same object.
std::shared_ptr<NamedMutexState> stateFor(const QString& name)
{
    QMutexLocker locker(&registryLock());
    auto& slot = states()[name];
    if (!slot)
        slot = std::make_shared<NamedMutexState>();
    return slot;
}

// Per-user folder for the mutexes' lock files, private to the user.
QString mutexFolder()
{
    // Without a usable runtime folder the user id separates the users: with temporary folder /tmp
    // and uid 1000 the result is /tmp/kalorimax-1000/kalorimax-mutex.
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath() + QStringLiteral("/kalorimax-") + QString::number(::getuid());
    const QString folder = base + QStringLiteral("/kalorimax-mutex");
    if (!QDir().mkpath(folder))
        throw EInOutError(QStringLiteral("The lock folder \"%1\" cannot be created").arg(folder));
    ::chmod(QFile::encodeName(base).constData(), 0700);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

// Mutex names are free text; the file name keeps letters, digits, "_", "-" and
// "." and encodes the rest, so distinct names never share a file.
QString fileNameFor(const QString& name)
{
    // Works on the UTF-8 bytes, so "a b" becomes "a%%20b.lock". The percent sign is itself
    // encoded, so a literal name cannot look like an encoded one.
    QString out;
    const QByteArray utf8 = name.toUtf8();
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'
            || u == '.')
            out += QLatin1Char(c);
        else
            out += QStringLiteral("%%%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out + QStringLiteral(".lock");
}

QMutex& hookLock()
{
    static QMutex lock;
    return lock;
}

// Read and written only with hookLock held.
TAXReadStringFunc& hookStore()
{
    static TAXReadStringFunc hook;
    return hook;
}

}  // namespace

TNamedMutex* AcquireNamedMutex(const QString& Name)
{
    std::shared_ptr<NamedMutexState> state = stateFor(Name);
    state->Threads.lock();
    // Only the outermost level opens the file. flock belongs to the open file, so a nested acquire
    // through a second descriptor would wait for this thread's own lock for ever.
    if (state->Depth == 0) {
        const QString path = mutexFolder() + QLatin1Char('/') + fileNameFor(Name);
        // O_CLOEXEC keeps started programs from inheriting the descriptor; a copy of it would keep
        // the lock held after this process has ended.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Saved first, because unlocking and building the text may change errno.
            const int err = errno;
            state->Threads.unlock();
            throw EInOutError(QStringLiteral("The named mutex \"%1\" cannot be opened: %2")
                                  .arg(Name, QString::fromLocal8Bit(std::strerror(err))));
        }
        int rc;
        do {
            // Blocks until the holder lets go; a signal that interrupts the wait only starts it
            // again.
            rc = ::flock(fd, LOCK_EX);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int err = errno;
            ::close(fd);
            state->Threads.unlock();
            throw EInOutError(QStringLiteral("The named mutex \"%1\" cannot be taken: %2")
                                  .arg(Name, QString::fromLocal8Bit(std::strerror(err))));
        }
        state->Fd = fd;
    }
    ++state->Depth;
    return new TNamedMutex(Name);
}

// Must run on the thread that acquired the mutex, as a recursive_mutex can be unlocked only by its
// owner. The lock file stays on disk, so later acquirers lock the same file and not a new one.
void ReleaseNamedMutex(TNamedMutex* M)
{
    if (!M)
        return;
    std::unique_ptr<TNamedMutex> owned(M);
    std::shared_ptr<NamedMutexState> state = stateFor(M->Name());
    // After two acquires the first release takes Depth from 2 to 1 and keeps the file lock; the
    // second reaches 0 and gives it up.
    if (--state->Depth == 0) {
        ::flock(state->Fd, LOCK_UN);
        ::close(state->Fd);
        state->Fd = -1;
    }
    state->Threads.unlock();
}

// ---------------------------------------------------------------------------
// Lock files

namespace {

// Opens a file without following a link at its name: lock and owner files may
// lie in folders that other users can write to.
int openNoFollow(const QString& path, int flags, mode_t mode = 0644)
{
    // Gives -1 with errno set on failure. O_NOFOLLOW concerns the last path component only; links
    // in the folder part are still followed.
    int fd;
    do {
        fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// The result is not looked at, so a file that is already gone passes silently.
void removeFile(const QString& path)
{
    ::unlink(QFile::encodeName(path).constData());
}

// Atomic because SetAppendTiming may change the values while other threads append.
std::atomic<int32_t> gAppendLockAttempts{15000};
std::atomic<int32_t> gRetryPauseMs{500};

}  // namespace

TFileLock::TFileLock(const QString& LockFile, int32_t TimeOut) : FTimeOut(TimeOut)
{
    // "/data/x.lock" splits into "/data/" and "x.lock", plain "x.lock" gets the executable's
    // folder, and "/data/" ends up as "/data/LockFile".
    const int slash = LockFile.lastIndexOf(QLatin1Char('/'));
    QString name = LockFile.mid(slash + 1);
    if (slash >= 0)
        FLockFileDir = LockFile.left(slash + 1);
    else
        FLockFileDir = QFileInfo(ExecutableFileName()).absolutePath() + QLatin1Char('/');
    if (name.isEmpty())
        name = QStringLiteral("LockFile");
    FLockFile = FLockFileDir + name;
}

// Gives up the file if the object still holds it; otherwise ReleaseFile does nothing.
TFileLock::~TFileLock()
{
    ReleaseFile();
}

const QString& TFileLock::FID()
{
    if (FFID.isEmpty())
        FFID = GetComputerNameStr() + QLatin1Char(':') + ExecutableFileName();
    return FFID;
}

// One attempt at the exclusive hold of the lock file. The holder removes the file
// at release, so a lock won on a file that has meanwhile been unlinked (or
// replaced) is no lock: it is given up and the attempt counts as failed.
bool TFileLock::TryCreate()
{
    const int fd = openNoFollow(FLockFile, O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return false;
    // Does not wait: a file held elsewhere fails at once, and Lock does the repeating.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // Example: A holds inode 7 and B has it open; A unlinks it and closes, so B wins the lock on 7
    // while C creates the name anew as inode 8. The name now leads to 8, so B must let go, or B
    // and C would both believe they hold the lock.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0 || ::lstat(QFile::encodeName(FLockFile).constData(), &named) != 0
        || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
        ::close(fd);
        return false;
    }
    FileHandle = fd;
    return true;
}

void TFileLock::ReleaseFile()
{
    if (FileHandle < 0)
        return;
    // Remove the names while still holding the lock, so no one wins a lock on a
    // file that is about to disappear.
    removeFile(FLockFile + QStringLiteral(".Id"));
    removeFile(FLockFile);
    ::close(FileHandle);
    // Closing dropped the flock; -1 turns a second call, such as the destructor's, into a no-op.
    FileHandle = -1;
}

// Threads sharing the object wait on CSLock without time limit; the attempts counted by TimeOut
// apply only to the lock file, which the first nesting level alone takes.
void TFileLock::Lock()
{
    CSLock.lock();
    ++FLockCount;
    try {
        if (!QFileInfo(FLockFileDir).isDir() && !QDir().mkpath(FLockFileDir))
            throw Exception(QStringLiteral(" Unable to create directory for lock file:") + FLockFile);
        if (FLockCount == 1) {
            int32_t attempts = 0;
            while (!TryCreate()) {
                // With a TimeOut of 3, three attempts fail with 2 ms of sleep after each, and then
                // the error is raised. A TimeOut of 0 still makes one attempt.
                QThread::msleep(2);
                if (++attempts >= FTimeOut)
                    throw EFileLockError(FID() + QStringLiteral(" Unable to get file lock on file:") + FLockFile);
            }
            FLastLockTime = Now();
            const QByteArray owner =
                (FID() + QLatin1Char('\t') + DateTimeToStr(FLastLockTime)).toUtf8() + "\r\n";
            // The note only informs people, so failing to open or write it does not fail the lock.
            const int fd = openNoFollow(FLockFile + QStringLiteral(".Id"), O_WRONLY | O_CREAT | O_TRUNC);
            if (fd >= 0) {
                [[maybe_unused]] const ssize_t n = ::write(fd, owner.constData(), static_cast<size_t>(owner.size()));
                ::close(fd);
            }
        }
    } catch (...) {
        // Count and CSLock are put back, so a Lock that raised must not be followed by UnLock.
        --FLockCount;
        CSLock.unlock();
        throw;
    }
}

// To be called by the thread that called Lock, once for each successful Lock.
void TFileLock::UnLock()
{
    --FLockCount;
    if (FLockCount > 0) {
        CSLock.unlock();
        return;
    }
    if (FLockCount < 0) {
        // Unbalanced: the count is restored so the object stays usable.
        FLockCount = 0;
        throw Exception(QStringLiteral("LockCount < 0"));
    }
    // The file goes before CSLock, so a thread waiting in Lock starts with no file held.
    ReleaseFile();
    CSLock.unlock();
}

// Finds out by taking the lock and giving it back, so the file exists for a moment and a rival
// attempt in that moment fails. A lock file that cannot be opened, for instance in a missing
// folder, also reads as locked.
bool TFileLock::IsLocked()
{
    if (!TryCreate())
        return true;
    ReleaseFile();
    return false;
}

// ---------------------------------------------------------------------------
// Locked appends

int32_t AppendLockAttempts()
{
    return gAppendLockAttempts.load();
}

// A TFileLock keeps the attempt count it was built with; new values reach only locks made
// afterwards.
void SetAppendTiming(int32_t lockAttempts, int32_t retryPauseMs)
{
    gAppendLockAttempts = lockAttempts;
    gRetryPauseMs = retryPauseMs;
}

namespace {

// One append of a whole line with a single write(2), so that concurrent
// appenders without lock can still never split each other's lines.
void appendBytes(const QString& FileName, const QByteArray& bytes)
{
    // O_APPEND makes the kernel move to the current end of the file at each write, also when
    // others have appended since the open.
    const int fd = openNoFollow(FileName, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0)
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, errnoText(errno)));
    const char* p = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, errnoText(err)));
        }
        // After a short write of 60 out of 100 bytes the loop goes on with the remaining 40.
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0)
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(FileName, errnoText(errno)));
}

}  // namespace

void AddStringToFile(const QString& S, const QString& FileName, bool UseLock)
{
    const QByteArray bytes = S.toUtf8() + "\r\n";
    for (int attempt = 1;; ++attempt) {
        std::unique_ptr<TFileLock> lock;
        if (UseLock) {
            // Lock is called outside the try block, so a lock timeout leaves at once and is not
            // repeated; only failures after it count as tries. Each try builds a new lock object.
            lock = std::make_unique<TFileLock>(FileName + AppendLockSuffix(), AppendLockAttempts());
            lock->Lock();
        }
        try {
            appendBytes(FileName, bytes);
            if (lock)
                lock->UnLock();
            return;
        } catch (const Exception& e) {
            // A negative pause would turn into a huge unsigned number, hence the floor of 0. The
            // pause also follows the fifth failure, before the error is raised.
            QThread::msleep(static_cast<unsigned long>(std::max(0, gRetryPauseMs.load())));
            if (attempt >= 5) {
                if (lock)
                    throw Exception(QStringLiteral("Exception=") + e.Message() + QStringLiteral(", LastLockTime=")
                                    + DateTimeToStr(lock->LastLockTime()) + QStringLiteral(",  S=") + S
                                    + QStringLiteral(",  Filename=") + FileName);
                throw Exception(QStringLiteral("Exception=") + e.Message() + QStringLiteral(",  S=") + S
                                + QStringLiteral(",  Filename=") + FileName);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Test log

namespace {

enum class TTestLogState { Undecided, Present, Missing };

// A folder fit for the test log: an existing folder of this user that no one
// else may write to, so another user can neither plant links nor read along.
bool isPrivateFolder(const QString& folder)
{
    // stat follows links, so a link to a fitting folder is accepted. Mode 0755 passes, 0775 does
    // not.
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::getuid() && (st.st_mode & (S_IWOTH | S_IWGRP)) == 0;
}

QString testLogFolder()
{
    QString folder = qEnvironmentVariable("KX_TESTLOG_DIR");
    // Without an installed hook this read gives the empty default and the search goes on.
    if (folder.isEmpty())
        folder = AXReadString(QStringLiteral("aerolux"), QStringLiteral("TestLogFolder"), QString(), false);
    if (folder.isEmpty()) {
        QString state = qEnvironmentVariable("XDG_STATE_HOME");
        if (state.isEmpty() || !QDir::isAbsolutePath(state))
            state = QDir::homePath() + QStringLiteral("/.local/state");
        folder = state + QStringLiteral("/Kalorimax/testlog");
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

const QString& testLogFileName()
{
    // Worked out once per process: later changes to the environment, the hook or the folder have
    // no effect. The hook must not write to the test log during this first call, as that would
    // re-enter the initialisation of the same static.
    static const QString name = [] {
        const QString folder = testLogFolder();
        if (!isPrivateFolder(folder))
            return QString();
        return folder + QFileInfo(ExecutableFileName()).completeBaseName() + QStringLiteral(".testlog.txt");
    }();
    return name;
}

}  // namespace

QString GetTestLogFileName()
{
    return testLogFileName();
}

QString TestLogLine(const QString& S)
{
    return FormatDateTime(QStringLiteral("yyyy-MM-dd HH:nn:ss zzz"), Now()) + QLatin1Char('\t')
           + QString::number(::getpid()) + QLatin1Char('\t') + S;
}

// Errors of AddStringToFile, such as a lock timeout, reach the caller.
void WriteDebugLog(const QString& S)
{
    const QString& file = testLogFileName();
    if (file.isEmpty())
        return;
    AddStringToFile(TestLogLine(S), file, true);
}

void WriteDebugLogFmt(const QString& Fmt, std::initializer_list<TVarRec> Args)
{
    // Tested here too, to spare the formatting when the log is off.
    if (testLogFileName().isEmpty())
        return;
    WriteDebugLog(Format(Fmt, Args));
}

void LogSwallowedException(const QString& Where, const std::exception& E)
{
    // The program's own exceptions carry their text as a QString; the what() text of others is
    // read as UTF-8.
    const auto* own = dynamic_cast<const Exception*>(&E);
    const QString message = own ? own->Message() : QString::fromUtf8(E.what());
    WriteDebugLog(QStringLiteral("[EMPTY_EXCEPTION_HANDLER] ") + Where + QStringLiteral(" ExceptionMsg: ") + message);
}

void DeleteTestLog()
{
    const QString& file = testLogFileName();
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    // The same lock that AddStringToFile takes for this file, so the deletion cannot fall into the
    // middle of another process's append.
    TFileLock lock(file + AppendLockSuffix(), AppendLockAttempts());
    lock.Lock();
    removeFile(file);
    lock.UnLock();
}

// ---------------------------------------------------------------------------
// Settings-read hook

void SetAXReadStringHook(TAXReadStringFunc hook)
{
    QMutexLocker locker(&hookLock());
    hookStore() = std::move(hook);
}

bool AXReadStringHookInstalled()
{
    QMutexLocker locker(&hookLock());
    return bool(hookStore());
}

QString AXReadString(const QString& Section, const QString& Ident, const QString& Default,
                     bool CreateKeyIfNotExists)
{
    // The hook is copied under the lock and called outside it. QMutex is not recursive, so a hook
    // that itself comes back to these functions would otherwise deadlock.
    TAXReadStringFunc hook;
    {
        QMutexLocker locker(&hookLock());
        hook = hookStore();
    }
    return hook ? hook(Section, Ident, Default, CreateKeyIfNotExists) : Default;
}

}  // namespace kx
