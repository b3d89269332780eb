// The application context: the state of the running program that windows own
// but the core reads (command-file mode and logging, the open project, the
// user's status-message quantity, the trading calculation's single-step
// state). The main window, the settings object, the diagram data and the
// trading calculation fill it; core code reads it, so the core builds, runs
// and tests without any window.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtCore/QMutex>
#include <QtCore/QString>

#include <atomic>
#include <cstdint>

namespace kx {

// How events of a command-file job are reported (held in one byte).
enum TLoggingType : uint8_t {
    ltNologging = 0,                   // events are only shown
    ltLoggingAndOnScreenMessages = 1,  // events are logged and shown
    ltOnlyLogging = 2,                 // events are only logged
};

// The user's choice of how many status messages to show.
enum TStatusQuantity : uint8_t { sqAll = 0, sqReduced = 1, sqMinimal = 2 };

// True when the ordinal of Quantity is below Level.
inline bool StatusQuantityBelow(TStatusQuantity Quantity, int Level)
{
    return static_cast<int>(Quantity) < Level;
}

// The single-step mode of the trading calculation: the trading calculation
// sets the mode and advances ActualDt step by step; the status window's
// Step/Continue buttons and KeyDownCheck read and change the flags. Main
// thread only.
struct TTradingSingleStep {
    bool FF7Stepping = false;     // single-step mode on
    bool FF7SteppingNow = false;  // a step was asked for (Step button or abort)
    bool FF7Continue = false;     // run on without stopping
    TDateTime FF7StartTime = 0;   // calculation time in which to stop; 0 = not set
    TDateTime FF7EndTime = 0;
    TDateTime ActualDt = 0;       // the calculation's current step
};

class TKXAppContext {
public:
    // --- the main window's command-file job -------------------------------------
    // The logging type of the running job; ltNologging unless a command file set
    // it from its "LoggingType" element. The main window forces ltNologging in
    // the test-calculation mode. Read on every reported event.
    TLoggingType XMLLoggingType() const { return FXMLLoggingType.load(std::memory_order_relaxed); }
    void SetXMLLoggingType(TLoggingType Value) { FXMLLoggingType.store(Value, std::memory_order_relaxed); }
    // Full path of the event-log file ("<log folder>/log_<yyyymmddhhmmss>_<project>.csv"),
    // set by the main window when a job with logging starts.
    QString LogFileName() const;
    void SetLogFileName(const QString& Value);

    // --- the settings object's command-line flags ---------------------------------
    // Started to run an XML command file (switch "XMLMod"): the status window
    // shows no texts.
    bool XMLModCMD() const { return FXMLModCMD.load(std::memory_order_relaxed); }
    void SetXMLModCMD(bool Value) { FXMLModCMD.store(Value, std::memory_order_relaxed); }
    bool QuantTestCMD() const { return FQuantTestCMD.load(std::memory_order_relaxed); }
    void SetQuantTestCMD(bool Value) { FQuantTestCMD.store(Value, std::memory_order_relaxed); }
    bool TestCalcCMD() const { return FTestCalcCMD.load(std::memory_order_relaxed); }
    void SetTestCalcCMD(bool Value) { FTestCalcCMD.store(Value, std::memory_order_relaxed); }
    // An automatic test calculation runs (QuantTestCMD or TestCalcCMD).
    bool IsCalcAutoTest() const { return QuantTestCMD() || TestCalcCMD(); }

    // --- the project open in the main window --------------------------------------
    // Full path of the open project file; empty when none is open.
    QString CurrentFile() const;
    void SetCurrentFile(const QString& Value);
    // The open project's file name without its folder; empty when none is open.
    QString GetProjectFileName() const;

    // --- the diagram data's user setting ("UI\V5Graphics"\"StatusQuantity") -----
    TStatusQuantity StatusQuantity() const { return FStatusQuantity.load(std::memory_order_relaxed); }
    void SetStatusQuantity(TStatusQuantity Value) { FStatusQuantity.store(Value, std::memory_order_relaxed); }

    // --- the trading calculation's single-step mode (main thread only) ------------
    TTradingSingleStep& TradingStep() { return FTradingStep; }

    // Back to the state of a fresh process (tests, and the end of a run).
    void Reset();

private:
    std::atomic<TLoggingType> FXMLLoggingType{ltNologging};
    std::atomic<bool> FXMLModCMD{false};
    std::atomic<bool> FQuantTestCMD{false};
    std::atomic<bool> FTestCalcCMD{false};
    std::atomic<TStatusQuantity> FStatusQuantity{sqAll};
    mutable QMutex FTextLock;  // guards the texts below
    QString FLogFileName;
    QString FCurrentFile;
    TTradingSingleStep FTradingStep;
};

// The process-wide context, created at first use and kept until the end.
TKXAppContext& KXAppContext();

}  // namespace kx
