/*
 * Polls last-write times and reports a change to a callback, reading the file system either
 * directly or through one background thread. Two lists carry the data: a private one that the
 * thread scans without a lock, and a public one under FLock that callers query and extend. Each
 * pass scans the private list, publishes its results by index and then takes the public list over,
 * so a name asked for the first time is answered with "not scanned" until a later pass has read
 * it.
 */
#include "foundation/FileChangeMonitor.h"

#include "foundation/FoundationPrivate.h"
#include "foundation/QELFileLock.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>

#include <chrono>

namespace kx {

namespace {

// Days between 1899-12-30 and 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;
constexpr double kMsPerDay = 86400000.0;

double toLocalDateTime(const QDateTime& dt)
{
    // The UTC offset is added before the division, so the result is wall-clock time: local
    // 1970-01-02 12:00 makes 129600000 ms, which is 1.5 days and gives 25570.5.
    const qint64 localMs = dt.toMSecsSinceEpoch() + qint64(dt.offsetFromUtc()) * 1000;
    return kUnixEpochDays + double(localMs) / kMsPerDay;
}

TFileInfoThread* gThread = nullptr;

}  // namespace

double FileAgeLocal(const QString& Filename)
{
    const QFileInfo fi(Filename);
    if (!fi.exists())
        return 0;
    const QDateTime t = fi.lastModified();
    return t.isValid() ? toLocalDateTime(t) : 0;
}

// --- monitors --------------------------------------------------------------------

TFileChangeMonitor::TFileChangeMonitor(const QString& Filename, TOnFileAgeChangeEvent OnFileAgeChangeEvent,
                                       int32_t Interval, bool FileChangeMonitorUseThread, TFileInfoThread* Thread)
    : FFilename(Filename),
      FOnFileAgeChangeEvent(std::move(OnFileAgeChangeEvent)),
      FFileChangeMonitorUseThread(FileChangeMonitorUseThread),
      FThread(Thread)
{
    // Checked before the cast below, which would turn -1 into an interval of 4294967295.
    if (Interval < 0)
        throw ERangeError();
    FTimer = std::make_unique<TSharedTimer>(true, static_cast<uint32_t>(Interval),
                                            [this](TSharedTimer*) { CheckFileAge(); });
}

TFileChangeMonitor::~TFileChangeMonitor() = default;

void TFileChangeMonitor::CheckFileAge()
{
    double age = 0;
    try {
        if (FFileChangeMonitorUseThread) {
            if (!(FThread ? FThread : FileInfoThread())->LastWriteTime(FFilename, age))
                return;
        } else {
            // A missing file raises here and so ends the polling, while through the thread it
            // arrives as time 0 and the polling goes on.
            const QFileInfo fi(FFilename);
            if (!fi.exists())
                throw EInOutError(QStringLiteral("Cannot read the last-write time of \"%1\": the file does not exist")
                                      .arg(FFilename));
            age = FileAgeLocal(FFilename);
        }
    } catch (const Exception& e) {
        FExceptionMessage = e.Message();
        FTimer->SetEnabled(false);
        return;
    }
    // Zero on either side leaves nothing to compare. Polls of 45000.5, 0 and 45000.7 fire no
    // event: the 0 clears the remembered time and 45000.7 becomes the new one. An older time
    // counts as a change too.
    if (age != 0 && FLastFileAge != 0 && age != FLastFileAge) {
        // Stored before the event, so a poll made from inside the handler compares with the new
        // time and does not fire again.
        FLastFileAge = age;
        if (FOnFileAgeChangeEvent)
            FOnFileAgeChangeEvent(FFilename);
        return;
    }
    FLastFileAge = age;
}

IFileChangeHandlerPtr CreateFileChangeMonitor(const QString& Filename, TOnFileAgeChangeEvent OnFileAgeChangeEvent)
{
    const bool useThread =
        AXReadString(QStringLiteral("aerolux"), QStringLiteral("FileChangeMonitorUseThread"), QStringLiteral("TRUE"),
                     true) == QLatin1String("TRUE");
    return std::make_shared<TFileChangeMonitor>(Filename, std::move(OnFileAgeChangeEvent), FileChangeMonitorInterval,
                                                useThread);
}

// --- the background thread ---------------------------------------------------------

TFileInfoThread::TFileInfoThread(int32_t Interval, int64_t IdleTimeOut)
    : FInterval(Interval), FIdleTimeOut(IdleTimeOut)
{
    LastUpdatePrivate = TSharedTimerManager::Now();
}

TFileInfoThread::~TFileInfoThread()
{
    // run() uses the members, and a QThread must not be destroyed while it runs. After an earlier
    // Stop() the wait returns at once.
    Stop();
}

void TFileInfoThread::Stop()
{
    {
        // FStop is atomic, yet it is set under the lock: otherwise the thread could test it, miss
        // the notification and sleep through a full interval.
        std::lock_guard<std::mutex> locker(FLock);
        FStop = true;
    }
    FWake.notify_all();
    wait();
}

double TFileInfoThread::GetLastWriteTime(const QString& Filename)
{
    double age = 0;
    LastWriteTime(Filename, age);
    return age;
}

bool TFileInfoThread::LastWriteTime(const QString& Filename, double& FileAge)
{
    std::lock_guard<std::mutex> locker(FLock);
    const int64_t now = TSharedTimerManager::Now();
    for (TFileInfo& info : PublicFileInfo)
        if (info.Filename == Filename) {
            info.LastUsedTC = now;
            FileAge = info.FileAge;
            return info.Scanned;
        }
    PublicFileInfo.push_back(TFileInfo{Filename, 0, now, false});
    foundation_private::TestLog(QStringLiteral("File added to TFileInfoThread: %1").arg(Filename));
    // Makes the next takeOver() copy the list at once instead of after the idle time.
    PublicChanged = true;
    FileAge = 0;
    return false;
}

QStringList TFileInfoThread::PublicNames()
{
    std::lock_guard<std::mutex> locker(FLock);
    QStringList names;
    for (const TFileInfo& info : PublicFileInfo)
        names << info.Filename;
    return names;
}

bool TFileInfoThread::scanPrivate()
{
    bool changed = false;
    for (auto it = PrivateFileInfo.rbegin(); it != PrivateFileInfo.rend(); ++it) {
        // Tested between files, so a stop waits for one file read at most, not for the whole list.
        if (FStop)
            break;
        double age = 0;
        try {
            age = FileAgeLocal(it->Filename);
        } catch (...) {
            age = 0;
        }
        // A first read counts as a change even when the time is 0; otherwise a missing file would
        // never be published as scanned.
        if (age != it->FileAge || !it->Scanned) {
            it->FileAge = age;
            it->Scanned = true;
            changed = true;
        }
    }
    return changed;
}

void TFileInfoThread::publish()
{
    std::lock_guard<std::mutex> locker(FLock);
    // The public list only grows at its end between take-overs, so entry i
    // is the same file in both lists.
    for (size_t i = 0; i < PrivateFileInfo.size() && i < PublicFileInfo.size(); ++i) {
        PublicFileInfo[i].FileAge = PrivateFileInfo[i].FileAge;
        PublicFileInfo[i].Scanned = PrivateFileInfo[i].Scanned;
    }
}

void TFileInfoThread::takeOver()
{
    std::lock_guard<std::mutex> locker(FLock);
    const int64_t now = TSharedTimerManager::Now();
    // Idle entries are looked for at these take-overs, so one can stay for nearly twice
    // FIdleTimeOut when no new name arrives.
    if (!PublicChanged && now - LastUpdatePrivate <= FIdleTimeOut)
        return;
    LastUpdatePrivate = now;
    PublicChanged = false;
    // Runs from the end, so that erasing an entry does not shift those still to be visited.
    for (size_t i = PublicFileInfo.size(); i-- > 0;)
        if (now - PublicFileInfo[i].LastUsedTC > FIdleTimeOut) {
            foundation_private::TestLog(
                QStringLiteral("File removed from TFileInfoThread: %1").arg(PublicFileInfo[i].Filename));
            PublicFileInfo.erase(PublicFileInfo.begin() + static_cast<std::ptrdiff_t>(i));
        }
    PrivateFileInfo = PublicFileInfo;
}

void TFileInfoThread::run()
{
    while (!FStop) {
        {
            std::unique_lock<std::mutex> locker(FLock);
            FWake.wait_for(locker, std::chrono::milliseconds(FInterval), [this] { return FStop.load(); });
        }
        if (FStop)
            break;
        ScanOnce();
    }
}

void TFileInfoThread::ScanOnce()
{
    // Publishing has to come before the take-over, which overwrites the private list and may drop
    // entries, after which the indexes of the old scan no longer match.
    if (scanPrivate())
        publish();
    takeOver();
}

TFileInfoThread* FileInfoThread()
{
    static std::mutex creation;
    std::lock_guard<std::mutex> locker(creation);
    if (!gThread) {
        gThread = new TFileInfoThread();
        gThread->start(QThread::IdlePriority);
        static bool postRoutineAdded = false;
        if (!postRoutineAdded && QCoreApplication::instance()) {
            postRoutineAdded = true;
            qAddPostRoutine(&StopFileInfoThread);
        }
    }
    return gThread;
}

void StopFileInfoThread()
{
    TFileInfoThread* t = gThread;
    if (!t)
        return;
    for (const QString& name : t->PublicNames())
        foundation_private::TestLog(QStringLiteral("TFileInfoThread.Execute shutdowninfo: %1").arg(name));
    // Raised from idle priority, at which a busy machine may hardly run the thread while Stop()
    // waits for it.
    t->setPriority(QThread::NormalPriority);
    t->Stop();
    delete t;
    gThread = nullptr;
}

}  // namespace kx
