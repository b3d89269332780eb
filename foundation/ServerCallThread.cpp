#include "foundation/ServerCallThread.h"

#include "foundation/ApplicationEvents.h"
#include "foundation/SharedTimer.h"
#include "foundation/ShowStatus.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace kx {

namespace {

// Threads that an abort left with a blocked call, ending by themselves. The application's
// end waits for them (each ends with its call's own time-out), so none still runs in the
// client library while the process takes its libraries and globals down.
struct TLeftThreads {
    std::mutex Lock;
    std::condition_variable Ended;
    int Running = 0;
    bool RoutineAdded = false;
};

TLeftThreads& LeftThreads()
{
    static TLeftThreads* left = new TLeftThreads;  // never freed: a left thread may end last
    return *left;
}

void WaitForLeftThreads()
{
    TLeftThreads& l = LeftThreads();
    std::unique_lock<std::mutex> lock(l.Lock);
    l.Ended.wait_for(lock, std::chrono::seconds(60), [&l] { return l.Running == 0; });
    l.RoutineAdded = false;  // the next application object gets its own
}

}  // namespace

struct TServerCallThread::TState {
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<std::pair<uint64_t, std::function<void()>>> Queue;
    uint64_t LastId = 0;
    uint64_t FinishedId = 0;
    bool Running = false;
    bool Quit = false;
    std::exception_ptr Error;  // of the call FinishedId

    bool Left = false;  // detached: counted in LeftThreads until the loop ends

    void Loop()
    {
        for (;;) {
            std::pair<uint64_t, std::function<void()>> job;
            {
                std::unique_lock<std::mutex> l(Lock);
                Changed.wait(l, [this] { return !Queue.empty() || Quit; });
                if (Queue.empty()) {
                    if (Left) {
                        TLeftThreads& left = LeftThreads();
                        std::lock_guard<std::mutex> lock(left.Lock);
                        --left.Running;
                        left.Ended.notify_all();
                    }
                    return;
                }
                job = std::move(Queue.front());
                Queue.pop_front();
                Running = true;
            }
            std::exception_ptr error;
            try {
                job.second();
            } catch (...) {
                error = std::current_exception();
            }
            // The call's own copies go here, on its thread.
            job.second = nullptr;
            {
                std::lock_guard<std::mutex> l(Lock);
                Error = error;
                FinishedId = job.first;
                Running = false;
            }
            Changed.notify_all();
        }
    }

    uint64_t Enqueue(const std::function<void()>& Call)
    {
        uint64_t id = 0;
        {
            std::lock_guard<std::mutex> l(Lock);
            id = ++LastId;
            Queue.emplace_back(id, Call);
        }
        Changed.notify_all();
        return id;
    }

    // True when the call Id has ended within Ms.
    bool WaitDone(uint64_t Id, int Ms)
    {
        std::unique_lock<std::mutex> l(Lock);
        return Changed.wait_for(l, std::chrono::milliseconds(Ms), [this, Id] { return FinishedId >= Id; });
    }
};

TServerCallThread::TServerCallThread(QString WaitText, QString AbortText)
    : FWaitText(std::move(WaitText)), FAbortText(std::move(AbortText)), FState(std::make_shared<TState>())
{
    std::shared_ptr<TState> s = FState;
    std::thread([s] { s->Loop(); }).swap(FThread);
}

TServerCallThread::~TServerCallThread()
{
    bool busy = false;
    {
        std::lock_guard<std::mutex> l(FState->Lock);
        busy = FState->Running || !FState->Queue.empty();
        if (busy) {
            FState->Left = true;
            TLeftThreads& left = LeftThreads();
            std::lock_guard<std::mutex> lock(left.Lock);
            ++left.Running;
            if (!left.RoutineAdded && QCoreApplication::instance()) {
                left.RoutineAdded = true;
                qAddPostRoutine(WaitForLeftThreads);
            }
        }
        FState->Quit = true;
    }
    FState->Changed.notify_all();
    // A call left behind by an abort ends when its own time-out comes; the thread shares
    // the state and runs what was queued after it, then ends.
    if (busy)
        FThread.detach();
    else
        FThread.join();
}

void TServerCallThread::Post(const std::function<void()>& Call) { FState->Enqueue(Call); }

void TServerCallThread::Run(const std::function<void()>& Call, bool Interactive)
{
    TState& s = *FState;
    const uint64_t id = s.Enqueue(Call);
    bool aborted = false;
    QCoreApplication* app = QCoreApplication::instance();
    if (Interactive && app && QThread::currentThread() == app->thread() && !QCoreApplication::closingDown())
        aborted = WaitWithStatus(s, id);
    else
        while (!s.WaitDone(id, WhileWaiting ? 100 : 1000)) {
            if (WhileWaiting) WhileWaiting();
        }
    // The call's own failure after an abort is the abort's consequence.
    if (aborted)
        throw EServerCallAborted(FAbortText);
    std::exception_ptr error;
    {
        std::lock_guard<std::mutex> l(s.Lock);
        if (s.FinishedId == id)
            std::swap(error, s.Error);
    }
    if (error)
        std::rethrow_exception(error);
}

bool TServerCallThread::WaitWithStatus(TState& s, uint64_t Id)
{
    // A quick answer shows nothing and handles no event at all.
    if (s.WaitDone(Id, 50))
        return false;

    const TSharedTimersHeld timersWait;
    TStatusMsg* status = GetStatusMsg();
    const QString key = QStringLiteral("ServerCall_%1").arg(quintptr(this), 0, 16);
    status->QueueStatus(key, FWaitText, QString());
    IStatusWindow& window = status->Window();
    const bool windowWasShown = window.WindowVisible();
    bool windowShown = false;
    struct TEnd {
        TStatusMsg* Status;
        IStatusWindow& Window;
        const QString& Key;
        const bool& Shown;
        bool WasShown;
        ~TEnd()
        {
            if (Shown) {
                Window.SetModalWait(false);
                if (!WasShown)
                    Status->Hide();
            }
            Status->FreeStatus(Key);
        }
    } end{status, window, key, windowShown, windowWasShown};

    QElapsedTimer clock;
    clock.start();
    bool aborted = false;
    qint64 abortedAt = 0;
    while (!s.WaitDone(Id, 10)) {
        if (!aborted && (status->Aborted || status->AbortedAll)) {
            aborted = true;
            abortedAt = clock.elapsed();
            if (Interrupt)
                Interrupt();
        }
        if (aborted && clock.elapsed() - abortedAt >= AbortGraceMs)
            break;
        if (!windowShown && !aborted && clock.elapsed() >= WindowDelayMs) {
            window.SetModalWait(true);
            window.SetAbortButtonVisible(true);
            status->Show();
            windowShown = true;
        }
        if (WhileWaiting && !aborted) WhileWaiting();
        // Until the modal window stands, what a person clicks or types stays queued.
        ProcessEventsWhileWaiting(windowShown && !aborted);
    }
    return aborted;
}

}  // namespace kx
