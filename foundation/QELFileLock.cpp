#include "foundation/QELFileLock.h"

#include "platform/rtl/SysUtils.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace kx {

namespace {

// In-process side of a named mutex: a recursive lock for the threads of this
// process and the flock(2)-held file that excludes other processes.
struct NamedMutexState {
    std::recursive_mutex Threads;
    int Depth = 0;  // nesting of the owning thread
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
    if (state->Depth == 0) {
        const QString path = mutexFolder() + QLatin1Char('/') + fileNameFor(Name);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int err = errno;
            state->Threads.unlock();
            throw EInOutError(QStringLiteral("The named mutex \"%1\" cannot be opened: %2")
                                  .arg(Name, QString::fromLocal8Bit(std::strerror(err))));
        }
        int rc;
        do {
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

void ReleaseNamedMutex(TNamedMutex* M)
{
    if (!M)
        return;
    std::unique_ptr<TNamedMutex> owned(M);
    std::shared_ptr<NamedMutexState> state = stateFor(M->Name());
    if (--state->Depth == 0) {
        ::flock(state->Fd, LOCK_UN);
        ::close(state->Fd);
        state->Fd = -1;
    }
    state->Threads.unlock();
}

void SetAXReadStringHook(TAXReadStringFunc hook)
{
    QMutexLocker locker(&hookLock());
    hookStore() = std::move(hook);
}

QString AXReadString(const QString& Section, const QString& Ident, const QString& Default,
                     bool CreateKeyIfNotExists)
{
    TAXReadStringFunc hook;
    {
        QMutexLocker locker(&hookLock());
        hook = hookStore();
    }
    return hook ? hook(Section, Ident, Default, CreateKeyIfNotExists) : Default;
}

}  // namespace kx
