// Application-wide events of the main event loop: the idle broadcast, the
// busy-state broadcast, one-shot idle actions, and the handler of errors that
// reach the event loop.
//
// Idle moments: Qt has no idle event, so the module watches the main thread's
// event dispatcher. When the dispatcher is about to block (aboutToBlock: every
// pending event has been handled) and someone subscribes to the idle
// broadcast, a zero-interval single-shot timer is started; its timeout runs
// the broadcast as an ordinary event, outside the dispatcher's own code, so
// handlers may open windows or run nested loops. After a broadcast the next
// aboutToBlock is passed over, so an idle program blocks instead of spinning;
// a handler that sets Done to false asks for another broadcast at once.
#pragma once

#include "foundation/DistributeEvent.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <exception>
#include <functional>

class QTimer;

namespace kx {

// The idle event: (Sender, var Done). Done starts true; false asks for
// another idle call as soon as the loop is idle again.
using TIdleEvent = TEventMethod<QObject* /*Sender*/, bool& /*Done*/>;
using TBusyStateEvent = TEventMethod<QObject* /*Sender*/, bool /*Busy*/>;

class TDistributeOnIndle : public TDistributeEvent {
public:
    void RegisterPrc(const TIdleEvent& Callback) { Add(Callback.Raw()); }
    void UnRegisterPrc(const TIdleEvent& Callback) { Remove(Callback.Raw()); }
    void OnIndle(QObject* Sender, bool& Done);
};

class TDistributeBusyState : public TDistributeEvent {
public:
    void RegisterPrc(const TBusyStateEvent& Callback) { Add(Callback.Raw()); }
    void UnRegisterPrc(const TBusyStateEvent& Callback) { Remove(Callback.Raw()); }
    void SetBusyState(QObject* Sender, bool Busy);
};

// The process-wide broadcasters, created at the first call.
TDistributeOnIndle& DistributeOnIndle();
TDistributeBusyState& DistributeBusyState();

// The application-events module: turns idle moments of the main event loop
// into broadcasts of DistributeOnIndle. Owned by the application object.
class TdmApplicationEvents : public QObject {
public:
    explicit TdmApplicationEvents(QObject* parent = nullptr);
    ~TdmApplicationEvents() override;

    // The idle handler: passes Sender and Done to the process-wide broadcast.
    void aeHandlerIdle(QObject* Sender, bool& Done);

private:
    void aboutToBlock();
    void runIdle();

    QTimer* FIdleTimer;
    bool FJustRan = false;
};

// The module of the process: created at the first call (the application
// object must exist; call it on the main thread), freed with the application.
TdmApplicationEvents* dmApplicationEvents();

// A callback that runs once, at the next idle moment of the application, and
// then frees itself. The creator keeps no reference; onDestroy tells it when
// the action ends.
class TIdleAction {
public:
    using TNotifyEvent = std::function<void(QObject* Sender)>;
    using TIdleActionProc = std::function<void(void* Data)>;
    using TIdleActionObjProc = TIdleActionProc;
    using TIdleActionSProc = std::function<void(const QString& Data)>;
    using TIdleActionObjSProc = TIdleActionSProc;

    static TIdleAction* Create(TNotifyEvent OnIdle);
    static TIdleAction* Create(TIdleActionProc Proc, void* Data);
    static TIdleAction* Create(TIdleActionSProc Proc, const QString& Data);

    // Unsubscribes from the idle broadcast, then calls onDestroy.
    ~TIdleAction();
    TIdleAction(const TIdleAction&) = delete;
    TIdleAction& operator=(const TIdleAction&) = delete;

    std::function<void(TIdleAction*)> onDestroy;

    void* Data() const { return FData; }
    const QString& DataString() const { return FDataString; }
    bool Finished() const { return FFinished; }

private:
    TIdleAction();
    void subscribe();
    void onIdle(QObject* Sender, bool& Done);

    TNotifyEvent FIdleAction;
    TIdleActionSProc FIdleActionSProc;
    TIdleActionProc FIdleActionProc;
    void* FData = nullptr;
    QString FDataString;
    bool FFinished = false;
};

// Events handled while the program's own code waits further down the stack (a status
// line repainted, a running calculation, a timed wait): that code still holds the
// project. Such waits go through here, so a window can tell and put off what would
// free what the waiting code uses, such as the main window's close.
class TWaitingCodeScope {
public:
    TWaitingCodeScope();
    ~TWaitingCodeScope();
    TWaitingCodeScope(const TWaitingCodeScope&) = delete;
    TWaitingCodeScope& operator=(const TWaitingCodeScope&) = delete;
};
// WithUserInput false: what a person clicks or types meanwhile stays queued until the
// waiting code has ended (or asks again with input).
void ProcessEventsWhileWaiting(bool WithUserInput = true);
bool InsideWaitingCode();
// How many such waits are nested on the main thread now.
int WaitingCodeLevel();

// The event loop's error handling: what happens to an error that escapes a
// handler run by the loop (timer, idle, watcher). EAbort is silent; other
// errors go to the installed handler, by default to the test log and Qt's
// warning channel. The windowed program installs a message box.
using TApplicationExceptionHandler = std::function<void(const QString& Where, const QString& Message)>;
void SetApplicationExceptionHandler(TApplicationExceptionHandler Handler);
// Call from inside a catch block; e may be null for an unknown error.
void HandleApplicationException(const QString& Where, const std::exception* e);

}  // namespace kx
