#include "app/ProjectFileLock.h"

#include "platform/files/FileNames.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kx {

namespace {
int OpenProjectFileNoInherit(const QString& FileName, int Flags)
{
    const QByteArray path = FileNameBytes(FileName);
    int fd;
    do {
        fd = ::open(path.constData(), Flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Whether the descriptor is the file that stands at the name now.
bool IsFileAt(int Fd, const QString& FileName)
{
    struct stat held {}, named {};
    return ::fstat(Fd, &held) == 0 && ::stat(FileNameBytes(FileName).constData(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The pause between two tries of a waiting job.
constexpr int JobHoldRetryMs = 100;
}  // namespace

bool TProjectFileLock::Hold(const QString& FileName)
{
    Release();
    const int fd = OpenProjectFileNoInherit(FileName, O_RDONLY);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    FHandle = fd;
    FFileName = FileName;
    return true;
}

void TProjectFileLock::Release()
{
    if (FHandle >= 0) {
        ::flock(FHandle, LOCK_UN);
        ::close(FHandle);
    }
    FHandle = -1;
    FExclusive = false;
    FFileName.clear();
}

QString TProjectFileLock::HoldForJob(const QString& FileName, int WaitMs, const TWhileWaiting& WhileWaiting)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (FHandle >= 0 && IsFileAt(FHandle, FileName)) {
            if (FExclusive || ::flock(FHandle, LOCK_EX | LOCK_NB) == 0) {
                FExclusive = true;
                FFileName = FileName;
                return {};
            }
            // The failed change may have dropped the shared hold: the window keeps it.
            ::flock(FHandle, LOCK_SH | LOCK_NB);
        } else {
            // Another file's hold (the window's open project) is kept until this one is taken.
            const int fd = OpenProjectFileNoInherit(FileName, O_RDONLY);
            if (fd < 0)
                return QStringLiteral("The project file \"%1\" cannot be opened: %2").arg(FileName, SystemErrorText(errno));
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                // A holder that saved meanwhile put a new file in the old one's place: the
                // hold must be of the new one.
                if (IsFileAt(fd, FileName)) {
                    Release();
                    FHandle = fd;
                    FExclusive = true;
                    FFileName = FileName;
                    return {};
                }
                ::close(fd);
                continue;
            }
            ::close(fd);
        }
        bool exclusive = false;
        QString holder = Holder(FileName, &exclusive);
        // Nobody named: the holder let go just now (or the table cannot be read): tried again.
        if (holder.isEmpty()) {
            holder = QStringLiteral("another program");
            exclusive = true;
        }
        const int ms = int(waited.elapsed());
        if (!exclusive)
            return QStringLiteral("The project \"%1\" is open in %2; the job does not change a project that a "
                                  "program has open")
                .arg(FileName, holder);
        if (ms >= WaitMs)
            return QStringLiteral("The project \"%1\" is held by %2, which runs a job on it; this job waited %3 s "
                                  "for it and does not change it")
                .arg(FileName, holder)
                .arg(ms / 1000);
        if (WhileWaiting) WhileWaiting(holder, ms);
        QThread::msleep(JobHoldRetryMs);
    }
}

bool TProjectFileLock::HeldForJob(const QString& FileName) const
{
    return FHandle >= 0 && FExclusive && IsFileAt(FHandle, FileName);
}

void TProjectFileLock::EndJobHold()
{
    if (FHandle < 0 || !FExclusive) return;
    // From exclusive to shared never waits.
    ::flock(FHandle, LOCK_SH);
    FExclusive = false;
}

bool TProjectFileLock::CanTakeForWriting(const QString& FileName)
{
    return IsExistingFile(FileName) && !FileInUseOrProtected(FileName);
}

QString TProjectFileLock::Holder(const QString& FileName, bool* Exclusive)
{
    if (Exclusive) *Exclusive = false;
    struct stat st {};
    if (::stat(FileNameBytes(FileName).constData(), &st) != 0) return {};
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return {};
    // "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"; a waiting request has "->" after
    // the number and holds nothing.
    const QByteArray device = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(qulonglong(st.st_ino));
    // This process's own holds are no other holder; a job's (exclusive) hold is named
    // before an open window's.
    const QByteArray own = QByteArray::number(qlonglong(::getpid()));
    QByteArray pid;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f[1] != "FLOCK" || f[5] != device || f[4] == own) continue;
        if (pid.isEmpty() || f[3] == "WRITE") pid = f[4];
        if (f[3] == "WRITE") {
            if (Exclusive) *Exclusive = true;
            break;
        }
    }
    if (pid.isEmpty()) return {};
    QFile cmd(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid)));
    QByteArray command = cmd.open(QIODevice::ReadOnly) ? cmd.readAll() : QByteArray();
    command.replace('\0', ' ');
    command = command.trimmed();
    return command.isEmpty() ? QStringLiteral("process %1").arg(QString::fromLatin1(pid))
                             : QStringLiteral("process %1 (%2)").arg(QString::fromLatin1(pid), FileNameFromBytes(command));
}

}  // namespace kx
