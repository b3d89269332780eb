// A thread of its own for the calls of a client library that block on a server (a
// database driver's connect, query and read), so a server that stops answering cannot
// freeze the windows, and the main thread's wait for them with the status and its Abort.
#pragma once

#include "platform/rtl/SysUtils.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace kx {

// The wait was ended by the user's Abort.
class EServerCallAborted : public Exception {
public:
    using Exception::Exception;
};

class TServerCallThread {
public:
    // WaitText: the status while a call takes long ("Waiting for ..."); AbortText: the
    // message of an aborted call.
    TServerCallThread(QString WaitText, QString AbortText);
    // Ends the thread once its queued calls have run: at once when it is idle, else (a call
    // that an abort left behind still blocks) the thread ends by itself after them.
    ~TServerCallThread();
    TServerCallThread(const TServerCallThread&) = delete;
    TServerCallThread& operator=(const TServerCallThread&) = delete;

    // Runs Call on the thread (after the calls queued before it) and waits for it; an error
    // Call raises is raised here. On the main thread of a running application the wait keeps
    // the windows painted: the status shows WaitText and, after a moment, the status window
    // with Abort comes up as the only window that takes input; the shared timers (the
    // trading timers, delayed actions) wait until the call has ended. Abort calls
    // Interrupt, which should make Call return at once; a Call that still blocks after
    // AbortGraceMs is left to end on the thread by itself. Then EServerCallAborted with
    // AbortText. Call may thus outlive the wait: it owns what it uses (captured by value
    // or shared), never the caller's locals. Interactive false: a plain wait.
    void Run(const std::function<void()>& Call, bool Interactive = true);
    // Queues Call without waiting (clean-up at the end).
    void Post(const std::function<void()>& Call);

    // Breaks a running Call's blocking wait from the waiting thread (for example by shutting
    // its socket down); it must be safe to call while Call runs.
    std::function<void()> Interrupt;
    // Called on the waiting thread while a call runs (every few milliseconds beside a
    // window, every 100 ms in a plain wait): a caller's progress shown from what the call
    // counts, or its own cancel turned into Interrupt.
    std::function<void()> WhileWaiting;

    // Milliseconds before the status window comes up, and an aborted call is waited for.
    static inline int WindowDelayMs = 1000;
    static inline int AbortGraceMs = 500;

private:
    struct TState;
    bool WaitWithStatus(TState& s, uint64_t Id);

    QString FWaitText;
    QString FAbortText;
    std::shared_ptr<TState> FState;
    std::thread FThread;
};

}  // namespace kx
