// The auto-backup of the open project and the search for a backup left by a run that
// ended abnormally. A running program holds an flock(2) on "backup<pid>.lock" for as
// long as its backup exists; the lock is taken before the first write and kept across
// every rewrite, so another instance never takes a live backup for an abandoned one.
// The tree is read into the archive's entries on the calling thread (the program edits
// it again as soon as the backup returns, a calculation at once); writing the file, a
// large one with long years of hourly series, and syncing it to disk run on a thread of
// their own that every later use of the backup waits for.
// The folder is the user's own (mode 0700, files 0600): a backup holds the whole project,
// and only backups of this user whose program has ended are offered for recovery.
#include "document/KVMain.h"
#include "document/Setting.h"
#include "document/ZipEntryList.h"
#include "foundation/QELFileUtils.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "platform/files/WholeFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

std::function<uint32_t()> BackupTickCount = [] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    return uint32_t(uint64_t(ms) & 0xFFFFFFFFu);
};

namespace {

QString BackupFolder() { return QELVerReg()->AXFiledataRoot(); }

QString WithSuffix(const QString& FileName, const QString& Suffix)
{
    const QFileInfo fi(FileName);
    const QString dir = fi.path() == QStringLiteral(".") && !FileName.contains(QLatin1Char('/')) ? QString()
                                                                                                 : fi.path() + QLatin1Char('/');
    return dir + fi.completeBaseName() + Suffix;
}

QString LockNameOf(const QString& BackupName) { return WithSuffix(BackupName, QStringLiteral(".lock")); }

// -1 when the file is held by someone else (or is not ours to take), -2 when there is
// no lock file; otherwise a descriptor holding the lock.
int TryLock(const QString& LockName, bool Create)
{
    const QByteArray path = QFile::encodeName(LockName);
    const int fd = ::open(path.constData(), (Create ? O_CREAT : 0) | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return errno == ENOENT ? -2 : -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsOwnFile(const QString& Name)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(Name).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// The program named by a backup "backup<pid>.*" still runs (a process id in use is
// taken for it): its backup is not abandoned even where its lock can be had.
bool OwnerRuns(const QString& FileName)
{
    if (!FileName.startsWith(QLatin1String("backup"))) return false;
    const QString digits = FileName.mid(6).section(QLatin1Char('.'), 0, 0);
    bool ok = false;
    const qint64 pid = digits.toLongLong(&ok);
    if (!ok || pid <= 0 || pid > std::numeric_limits<pid_t>::max()) return false;
    return pid == qint64(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

void MakeOwnerOnly(const QString& Name)
{
    QFile::setPermissions(Name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString DeepCopy(const QString& s) { return QString(s.constData(), s.size()); }

// The backup file, then its text file naming the project; the messages of what failed.
QStringList WriteBackupFiles(const QString& Name, const TZipEntryList& Entries, const QString& Txt,
                             const QByteArray& Line)
{
    try {
        WriteZipEntriesToFile(Name, Entries);
        MakeOwnerOnly(Name);
    } catch (const Exception& e) {
        return {e.Message()};
    } catch (const std::exception& e) {
        return {QStringLiteral("Cannot create file \"%1\". %2").arg(Name, QString::fromLocal8Bit(e.what()))};
    }
    try {
        WriteWholeFile(Txt, Line);
    } catch (const Exception&) {
        return {QStringLiteral("The following file could not be saved:\r\n") + Txt};
    }
    MakeOwnerOnly(Txt);
    return {};
}

}  // namespace

struct TKVMainList::TBackupWrite {
    std::thread Thread;
    std::shared_ptr<TZipEntryList> Entries;  // shared with the thread until it ends
    QStringList Failures;                    // the thread's, read after joining it
    std::mutex Mutex;                        // Written and Free
    bool Written = false;                    // the thread reads the entries no more
    bool Free = false;                       // their buffers are freed once written
    // Under Mutex, once Written: the entries' buffers go (none is kept as room).
    void FreeBuffers()
    {
        for (TZipEntryBytes& e : Entries->Entries) e.Data = QByteArray();
    }
};

TKVMainList::TKVMainList() = default;

// A backup still being written is finished; nobody is left to be told of a failure.
TKVMainList::~TKVMainList() { JoinBackupWrite(); }

QStringList TKVMainList::JoinBackupWrite()
{
    if (!FBackupWrite) return {};
    const std::unique_ptr<TBackupWrite> w = std::move(FBackupWrite);
    if (w->Thread.joinable()) w->Thread.join();
    // The trees' buffers, no longer shared, are the next backup's room.
    if (w->Entries && w->Entries.use_count() == 1) {
        FBackupRoom.clear();
        for (TZipEntryBytes& e : w->Entries->Entries)
            if (e.Name.startsWith(QLatin1String("KVMains/"))) FBackupRoom << std::move(e.Data);
    }
    return w->Failures;
}

void TKVMainList::FinishBackupWrite()
{
    for (const QString& m : JoinBackupWrite()) axsShowMessage(m);
}

void TKVMainList::Backup(bool lForce)
{
    // The last backup is on disk (or its failure shown) before anything is decided.
    FinishBackupWrite();
    const uint32_t tick = BackupTickCount();
    if (tick < FLastBackupTick) FLastBackupTick = 0;  // the counter wrapped
    const uint32_t elapsed = tick - FLastBackupTick;
    TSettings* settings = Settings();
    if (settings && (settings->XMLModCMD() || settings->IsCalcAutoTest())) return;
    // Asked before every calculation (a trading walk calculates a few times a step): the
    // status line is shown only for a backup that is written.
    if (!lForce && elapsed <= 60000) return;
    FLastBackupTick = tick;

    const QString key = QStringLiteral("Backing_up");
    const QString text = QStringLiteral("Saving backup project");
    TStatusMsg* status = GetStatusMsg();
    status->QueueStatus(key, text, QString());
    struct TFree {
        TStatusMsg* S;
        QString K;
        ~TFree() { S->FreeStatus(K); }
    } freeStatus{status, key};

    const QString folder = BackupFolder();
    QELVerReg()->ForceAXFolder(folder);
    const QString name = folder + QStringLiteral("backup%1.kxpx").arg(qint64(::getpid()));
    if (FBackupName.isEmpty()) {
        const int fd = TryLock(LockNameOf(name), true);
        if (fd < 0) throw EInOutError(QStringLiteral("Cannot lock the backup \"%1\"").arg(name));
        FBackupLockFileHandle = fd;
        FBackupName = name;
    }
    const auto entries = std::make_shared<TZipEntryList>();
    entries->Room = std::exchange(FBackupRoom, {});
    BackupEntries(*entries);
    entries->Room.clear();
    status->UpdateStatusProgress(key, 50, text + QStringLiteral(", fetching Meta data"));
    const QString txt = WithSuffix(name, QStringLiteral(".txt"));
    const QByteArray line = FCurFilename.toUtf8() + "\r\n";
    auto w = std::make_unique<TBackupWrite>();
    w->Entries = entries;
    try {
        w->Thread = std::thread([out = w.get(), name = DeepCopy(name), txt = DeepCopy(txt), line, entries] {
            out->Failures = WriteBackupFiles(name, *entries, txt, line);
            std::lock_guard lock(out->Mutex);
            out->Written = true;
            if (out->Free) out->FreeBuffers();
        });
    } catch (const std::system_error&) {
        // No thread to be had: written here and now.
        for (const QString& m : WriteBackupFiles(name, *entries, txt, line)) axsShowMessage(m);
        return;
    }
    FBackupWrite = std::move(w);
}

void TKVMainList::FreeBackupBuffersWhenWritten()
{
    FBackupRoom.clear();
    if (!FBackupWrite || !FBackupWrite->Entries) return;
    std::lock_guard lock(FBackupWrite->Mutex);
    if (FBackupWrite->Written)
        FBackupWrite->FreeBuffers();
    else
        FBackupWrite->Free = true;
}

void TKVMainList::CloseBackupFiles()
{
    // The writer must not put the file back after it is removed. What it failed to
    // write is not asked for any more: the backup goes, and its buffers with it.
    JoinBackupWrite();
    FBackupRoom.clear();
    // Only a lock this run took is given up (the handle field alone proves nothing).
    if (!FBackupName.isEmpty()) {
        const QString name = FBackupName;
        FBackupName.clear();
        QFile::remove(name);
        QFile::remove(WithSuffix(name, QStringLiteral(".txt")));
        // The holder removes the lock file before letting go of it.
        QFile::remove(LockNameOf(name));
        ::close(FBackupLockFileHandle);
    }
    FBackupLockFileHandle = 0;
}

QString TKVMainList::BackupFileIfExits()
{
    try {
        const QString folder = BackupFolder();
        // A folder others may reach may hold anything: nothing in it is offered.
        if (!PrivateFolderError(QELVerReg()->TempPath(), folder, false).isEmpty()) return QString();
        const QStringList names =
            QDir(folder).entryList({QStringLiteral("*.kxp*")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QString& n : names) {
            // Only project files: the pattern also matches the temporary file of a
            // backup being written (or cut short), "backup<pid>.kxpx.<random>".
            if (n.isEmpty() || !QFileInfo(n).suffix().startsWith(QStringLiteral("kxp"), Qt::CaseInsensitive)) continue;
            if (!IsOwnFile(folder + n) || OwnerRuns(n)) continue;
            const int fd = TryLock(LockNameOf(folder + n), false);
            if (fd == -1) continue;  // a running program holds it
            if (fd >= 0) ::close(fd);
            return folder + n;
        }
    } catch (const Exception&) {
    }
    return QString();
}

void TKVMainList::DiscardBackup(const QString& lBackupName)
{
    QFile::remove(lBackupName);
    QFile::remove(WithSuffix(lBackupName, QStringLiteral(".txt")));
    QFile::remove(LockNameOf(lBackupName));
}

void TKVMainList::BackupMetaData(const QString& lBackupName, QStringList& sl)
{
    const QString txt = WithSuffix(lBackupName, QStringLiteral(".txt"));
    QFile f(txt);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QString content = QString::fromUtf8(f.readAll());
    f.close();
    sl = content.split(QStringLiteral("\r\n"));
    if (!sl.isEmpty() && sl.last().isEmpty()) sl.removeLast();
    QFile::remove(txt);
}

}  // namespace kx
