// The debug logger: lines for any number of log files, buffered per file and
// appended in one batch about a second after the first line, on the main thread;
// and toast notifications on the desktop.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <map>
#include <mutex>

namespace kx {

class TDelayedAction;

class TDebugLogger {
public:
    TDebugLogger();
    // Cancels the pending flush and writes what is still buffered, so that lines
    // logged just before the end of the program are not lost.
    ~TDebugLogger();
    TDebugLogger(const TDebugLogger&) = delete;
    TDebugLogger& operator=(const TDebugLogger&) = delete;

    // Any thread. Buffers the line and schedules a flush when none is pending.
    void AddToDebugLog(const QString& filename, const QString& logMessage);
    // Appends every buffered batch now, in the order of the files' first lines.
    // A file that cannot be written ends the flush with its error; it and the
    // files after it keep their lines for the next flush.
    void Flush();

    bool FlushPending() const;
    QStringList DirtyFilenames() const;

private:
    void ScheduleOnMainThread();
    void Flush(std::unique_lock<std::recursive_mutex>& held);

    QStringList FDirtyFilenames;
    std::map<QString, QStringList> FDebugLogs;
    mutable std::recursive_mutex FCriticalSection;
    TDelayedAction* FDelayedAction = nullptr;
    bool FScheduling = false;  // a flush is being scheduled on the main thread
};

// Appends one line to filename through the process-wide logger, creating it
// at first use (serialised across processes by the named mutex "DebugLogger").
void LogToDebugFile(const QString& filename, const QString& logMessage);
// The process-wide logger, or null before the first line.
TDebugLogger* DebugLogger();
// End of the process: writes what is buffered and frees the logger. Runs by
// itself when the application object is destroyed.
void FinalizeDebugLogger();

// Shows a desktop notification (org.freedesktop.Notifications). Nothing is
// reported to the caller; when no notification service can be reached the
// toast is dropped with a line in the test log.
void ShowToastNotification(const QString& Title, const QString& Body);

}  // namespace kx
