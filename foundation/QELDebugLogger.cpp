#include "foundation/QELDebugLogger.h"

#include "foundation/QELFileLock.h"
#include "foundation/QELUtils.h"
#include "foundation/SharedTimer.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QStringEncoder>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

namespace kx {

namespace {

std::atomic<TDebugLogger*> gLogger{nullptr};

// The text in the encoding that the file's byte-order mark names; UTF-8 for a
// new file or one without mark.
QByteArray encodeFor(int fd, const QString& text)
{
    unsigned char bom[3] = {0, 0, 0};
    const ssize_t n = ::pread(fd, bom, 3, 0);
    QStringConverter::Encoding enc = QStringConverter::Utf8;
    if (n >= 2 && bom[0] == 0xFF && bom[1] == 0xFE)
        enc = QStringConverter::Utf16LE;
    else if (n >= 2 && bom[0] == 0xFE && bom[1] == 0xFF)
        enc = QStringConverter::Utf16BE;
    QStringEncoder encoder(enc, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

void appendText(const QString& filename, const QString& text)
{
    // Folders are not created: a log file in a missing folder is an error.
    const int fd = ::open(QFile::encodeName(filename).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(filename, QString::fromLocal8Bit(std::strerror(errno))));
    const QByteArray bytes = encodeFor(fd, text);
    const char* p = bytes.constData();
    size_t left = static_cast<size_t>(bytes.size());
    int err = 0;
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    ::close(fd);
    if (err != 0)
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2")
                              .arg(filename, QString::fromLocal8Bit(std::strerror(err))));
}

// Runs on the main thread, queued from a thread that logged the first line.
void scheduleQueued()
{
    if (TDebugLogger* logger = gLogger.load())
        logger->AddToDebugLog(QString(), QString());
}

}  // namespace

TDebugLogger::TDebugLogger() = default;

TDebugLogger::~TDebugLogger()
{
    std::unique_lock<std::recursive_mutex> held(FCriticalSection);
    if (FDelayedAction) {
        FDelayedAction->onDestroy = nullptr;
        delete FDelayedAction;
        FDelayedAction = nullptr;
    }
    try {
        Flush(held);
    } catch (const std::exception& e) {
        try {
            LogSwallowedException(QStringLiteral("TDebugLogger.Destroy"), e);
        } catch (const std::exception&) {
        }
    }
}

void TDebugLogger::AddToDebugLog(const QString& filename, const QString& logMessage)
{
    const bool mainThread = IsMainThread();
    bool queue = false;
    {
        std::unique_lock<std::recursive_mutex> held(FCriticalSection);
        // An empty name is the queued request of another thread to schedule.
        if (!filename.isEmpty()) {
            auto it = FDebugLogs.find(filename);
            if (it == FDebugLogs.end())
                it = FDebugLogs.emplace(filename, QStringList()).first;
            it->second.append(logMessage);
            if (!FDirtyFilenames.contains(filename))
                FDirtyFilenames.append(filename);
        } else {
            FScheduling = false;
        }
        if (FDelayedAction || FDirtyFilenames.isEmpty())
            return;
        if (!QCoreApplication::instance()) {
            // No event loop to run a delayed flush: write at once.
            Flush(held);
            return;
        }
        if (mainThread) {
            ScheduleOnMainThread();
            return;
        }
        // The main thread creates the flush; decided here, carried out after the
        // lock is released so the main thread never waits on us.
        if (!FScheduling) {
            FScheduling = true;
            queue = true;
        }
    }
    if (queue)
        QMetaObject::invokeMethod(QCoreApplication::instance(), &scheduleQueued, Qt::QueuedConnection);
}

void TDebugLogger::ScheduleOnMainThread()
{
    FDelayedAction = TDelayedAction::Create(1000, [this](TDelayedAction*) {
        std::unique_lock<std::recursive_mutex> held(FCriticalSection);
        FDelayedAction = nullptr;
        Flush(held);
    });
    // Freed unrun (at the end of the process): a later line schedules anew.
    FDelayedAction->onDestroy = [this](TDelayedAction* sender) {
        std::unique_lock<std::recursive_mutex> held(FCriticalSection);
        if (FDelayedAction == sender)
            FDelayedAction = nullptr;
    };
}

void TDebugLogger::Flush()
{
    std::unique_lock<std::recursive_mutex> held(FCriticalSection);
    Flush(held);
}

void TDebugLogger::Flush(std::unique_lock<std::recursive_mutex>&)
{
    while (!FDirtyFilenames.isEmpty()) {
        const QString name = FDirtyFilenames.first();
        const auto it = FDebugLogs.find(name);
        if (it != FDebugLogs.end() && !it->second.isEmpty()) {
            QString text;
            for (const QString& line : it->second)
                text += line + QStringLiteral("\r\n");
            appendText(name, text);  // raises: this file and the rest stay listed
            it->second.clear();
        }
        FDirtyFilenames.removeFirst();
    }
}

bool TDebugLogger::FlushPending() const
{
    std::unique_lock<std::recursive_mutex> held(FCriticalSection);
    return FDelayedAction != nullptr || FScheduling;
}

QStringList TDebugLogger::DirtyFilenames() const
{
    std::unique_lock<std::recursive_mutex> held(FCriticalSection);
    return FDirtyFilenames;
}

TDebugLogger* DebugLogger()
{
    return gLogger.load();
}

void LogToDebugFile(const QString& filename, const QString& logMessage)
{
    TDebugLogger* logger = gLogger.load();
    if (!logger) {
        TNamedMutexGuard guard(QStringLiteral("DebugLogger"));
        logger = gLogger.load();
        if (!logger) {
            logger = new TDebugLogger();
            gLogger.store(logger);
            if (QCoreApplication::instance())
                qAddPostRoutine(&FinalizeDebugLogger);
            else
                std::atexit(&FinalizeDebugLogger);
        }
    }
    logger->AddToDebugLog(filename, logMessage);
}

void FinalizeDebugLogger()
{
    delete gLogger.exchange(nullptr);
}

}  // namespace kx
