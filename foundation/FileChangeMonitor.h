// Watching files for rewrites: a monitor polls a file's last-write time on the
// main thread (shared timer) and calls its event when the time changes. The
// file system itself is read by one background thread per process, so a slow
// or hanging file system never blocks the main thread.
#pragma once

#include "foundation/SharedTimer.h"

#include <QtCore/QString>
#include <QtCore/QThread>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace kx {

// Poll interval of monitors and pause of the background thread between scans.
constexpr int32_t FileChangeMonitorInterval = 100;
// A file that no monitor asked about for this long leaves the thread's lists.
constexpr int64_t FileInfoIdleTimeOut = 120000;

using TOnFileAgeChangeEvent = std::function<void(const QString& FileName)>;

// Holding the handler keeps its monitor alive.
class IFileChangeHandler {
public:
    virtual ~IFileChangeHandler() = default;
};
using IFileChangeHandlerPtr = std::shared_ptr<IFileChangeHandler>;

class TFileInfoThread;

class TFileChangeMonitor : public IFileChangeHandler {
public:
    // Main thread only. A negative Interval raises ERangeError. Thread: the
    // background reader to ask (nullptr: the process's, FileInfoThread()).
    TFileChangeMonitor(const QString& Filename, TOnFileAgeChangeEvent OnFileAgeChangeEvent, int32_t Interval,
                       bool FileChangeMonitorUseThread, TFileInfoThread* Thread = nullptr);
    ~TFileChangeMonitor() override;

    // One poll: reads the time and fires the event when it changed. A file
    // the background thread has not read yet (new in its lists, or dropped
    // from them after a long pause of the main thread and asked for anew)
    // tells nothing: the time seen last stays the one to compare with.
    void CheckFileAge();

    const QString& ExceptionMessage() const { return FExceptionMessage; }
    const QString& Filename() const { return FFilename; }
    double LastFileAge() const { return FLastFileAge; }
    bool Running() const { return FTimer->Enabled(); }
    bool UsesThread() const { return FFileChangeMonitorUseThread; }

private:
    QString FExceptionMessage;
    QString FFilename;
    double FLastFileAge = 0;
    std::unique_ptr<TSharedTimer> FTimer;
    TOnFileAgeChangeEvent FOnFileAgeChangeEvent;
    bool FFileChangeMonitorUseThread;
    TFileInfoThread* FThread;
};

// A monitor with the default interval. Setting "FileChangeMonitorUseThread"
// of section "aerolux" (default "TRUE"): exactly "TRUE" reads through the
// background thread, anything else reads the file directly.
IFileChangeHandlerPtr CreateFileChangeMonitor(const QString& Filename, TOnFileAgeChangeEvent OnFileAgeChangeEvent);

struct TFileInfo {
    QString Filename;
    double FileAge = 0;      // local date and time; 0 = missing or unreadable
    int64_t LastUsedTC = 0;  // clock of the last question
    bool Scanned = false;    // FileAge was read at least once
};

// The background reader of last-write times. The process uses one (see
// FileInfoThread); a test may run its own with other timings.
class TFileInfoThread : public QThread {
public:
    explicit TFileInfoThread(int32_t Interval = FileChangeMonitorInterval, int64_t IdleTimeOut = FileInfoIdleTimeOut);
    ~TFileInfoThread() override;

    // The last time the thread saw for Filename (letter case counts), 0 until
    // it has been scanned once. Any thread.
    double GetLastWriteTime(const QString& Filename);
    // The same, telling "not scanned yet" (false) from a missing file (true,
    // FileAge 0).
    bool LastWriteTime(const QString& Filename, double& FileAge);
    // Ends the thread and waits for it.
    void Stop();

    // Names in the public list, for diagnostics.
    QStringList PublicNames();

    // One pass of the thread's loop (read the times, publish them, take over
    // new names and drop idle ones). The thread runs it after each pause; a
    // test may run it by hand on a thread it did not start.
    void ScanOnce();

protected:
    void run() override;

private:
    bool scanPrivate();
    void publish();
    void takeOver();

    std::vector<TFileInfo> PrivateFileInfo;
    std::vector<TFileInfo> PublicFileInfo;
    bool PublicChanged = false;
    int64_t LastUpdatePrivate = 0;

    const int32_t FInterval;
    const int64_t FIdleTimeOut;
    // Standard primitives rather than Qt's: a thread sanitizer sees them.
    std::mutex FLock;
    std::condition_variable FWake;
    std::atomic<bool> FStop{false};
};

// The thread of the process, created running at idle priority at the first call.
TFileInfoThread* FileInfoThread();
// Ends and frees the thread of the process; runs when the application ends.
void StopFileInfoThread();

// A file's last-write time as a local date and time (days since 1899-12-30),
// 0 when the file does not exist or cannot be read.
double FileAgeLocal(const QString& Filename);

}  // namespace kx
