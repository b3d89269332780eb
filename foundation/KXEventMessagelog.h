// The event message log of the running program and ReportEventMessage, the
// one way the program reports an event: a message box, a log line, or both,
// as the running job's logging type says.
#pragma once

#include "foundation/ReportClipBoardData.h"

#include <cstdint>

namespace kx {

enum TEventType : uint8_t {
    etInfo = 0,
    etWarning = 1,
    etError = 2,
    etInfoSilent = 3,  // logged, never shown in a box
};

// "Info" (also for etInfoSilent), "Warning", "Error"; empty for other values.
QString EventTypeWord(TEventType EventType);

// One event per line: "<date-time>;<type>;<text>", the date and time in the
// global short date and long time format (no time at exactly midnight). The
// text is kept on one line and in one field: every CR, LF, CR LF and LF CR
// becomes one blank, a tab becomes a blank, and a text holding ";" or '"' is
// quoted as in CSV ('"' doubled). With logging on, the whole log is written
// to the job's log file after every line.
class TKXEventMessagelog : public TReportClipBoardData {
public:
    void AddLineStamped(const QString& line, TEventType EventType);

    // The third field of an event line for Msg.
    static QString EventText(const QString& Msg);

    // The text of the last failed save of the log file (empty after a good one).
    const QString& LastSaveProblem() const { return FLastSaveProblem; }

protected:
    // In an unattended job (logging type ltOnlyLogging, or no user interface
    // allowed) a log file that cannot be written shows no box: the problem
    // goes to the test log and, once per file name, to the warning channel.
    void ReportFileProblem(const QString& text) override;

private:
    QString FLastSaveProblem;
    QString FWarnedFileName;
};

// The program's one event log, created at first use (the main window's
// creation or the first logged event) and kept until the program ends.
// Main thread only.
TKXEventMessagelog& KXEventMessagelog();

// Adds a stamped line to the program's event log from any thread: on the main thread
// (or without an application) at once, from another thread queued to the main thread.
void AddEventLineFromAnyThread(const QString& Line, TEventType EventType);

// Reports one event by the logging type of the application context:
// ltNologging shows a box, ltLoggingAndOnScreenMessages logs and shows,
// ltOnlyLogging only logs. etInfoSilent never shows a box. The box goes
// through the dialog facade (information, warning or error with OK), so in
// an unattended run (root setting "DialogsUI_Type" = 1) it raises instead.
void ReportEventMessage(const QString& Msg, TEventType EventType);

}  // namespace kx
