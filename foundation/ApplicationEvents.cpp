/*
 * Turns the main loop running out of events into a broadcast, with one-shot actions and the
 * handling of escaped errors built around it. Control runs from the dispatcher's aboutToBlock
 * signal through a zero timer to runIdle and on to the subscribers, among them TIdleAction objects
 * that delete themselves during the broadcast. What a subscriber throws ends in
 * HandleApplicationException. Separately, a depth counter marks events handled inside a nested
 * wait.
 */
#include "foundation/ApplicationEvents.h"

#include "foundation/FoundationPrivate.h"
#include "foundation/QELUtils.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimer>

namespace kx {

void TDistributeOnIndle::OnIndle(QObject* Sender, bool& Done)
{
    // One Done goes by reference through the whole broadcast, so a handler that writes true undoes
    // an earlier handler's false.
    Broadcast([&](const TMethod& m) { TIdleEvent::FromRaw(m)(Sender, Done); });
}

void TDistributeBusyState::SetBusyState(QObject* Sender, bool Busy)
{
    Broadcast([&](const TMethod& m) { TBusyStateEvent::FromRaw(m)(Sender, Busy); });
}

TDistributeOnIndle& DistributeOnIndle()
{
    static TDistributeOnIndle instance;
    return instance;
}

TDistributeBusyState& DistributeBusyState()
{
    static TDistributeBusyState instance;
    return instance;
}

// --- the application-events module -------------------------------------------

TdmApplicationEvents::TdmApplicationEvents(QObject* parent) : QObject(parent), FIdleTimer(new QTimer(this))
{
    FIdleTimer->setSingleShot(true);
    FIdleTimer->setInterval(0);
    connect(FIdleTimer, &QTimer::timeout, this, &TdmApplicationEvents::runIdle);
    // The dispatcher watched is that of the module's own thread; if it has none yet, aboutToBlock
    // is never connected.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(thread()))
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &TdmApplicationEvents::aboutToBlock);
}

TdmApplicationEvents::~TdmApplicationEvents() = default;

void TdmApplicationEvents::aeHandlerIdle(QObject* Sender, bool& Done)
{
    DistributeOnIndle().OnIndle(Sender, Done);
}

// With Done left true the sequence is: broadcast, FJustRan set, this call clears it, the loop
// sleeps. The next event wakes the loop, and the call after it starts the timer again.
void TdmApplicationEvents::aboutToBlock()
{
    if (FJustRan) {
        // This wait follows our own broadcast: nothing new has happened.
        FJustRan = false;
        return;
    }
    if (!FIdleTimer->isActive() && DistributeOnIndle().Count() > 0)
        FIdleTimer->start();
}

void TdmApplicationEvents::runIdle()
{
    // Stays true when a handler throws before false was written, so a repeating error waits for
    // the next event instead of looping.
    bool done = true;
    try {
        aeHandlerIdle(this, done);
    } catch (const std::exception& e) {
        HandleApplicationException(QStringLiteral("OnIdle"), &e);
    } catch (...) {
        HandleApplicationException(QStringLiteral("OnIdle"), nullptr);
    }
    if (done)
        FJustRan = true;
    else if (DistributeOnIndle().Count() > 0)
        FIdleTimer->start();
}

TdmApplicationEvents* dmApplicationEvents()
{
    // QPointer turns null when the application object deletes the module, so a later application
    // object gets a new module, not a dangling pointer.
    static QPointer<TdmApplicationEvents> instance;
    if (!instance) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            throw Exception(QStringLiteral("TdmApplicationEvents needs the application object"));
        if (!IsMainThread())
            throw Exception(QStringLiteral("TdmApplicationEvents is not Thread safe"));
        instance = new TdmApplicationEvents(app);
    }
    return instance.data();
}

// --- idle actions --------------------------------------------------------------

TIdleAction::TIdleAction() = default;

TIdleAction* TIdleAction::Create(TNotifyEvent OnIdle)
{
    auto* a = new TIdleAction();
    a->FIdleAction = std::move(OnIdle);
    a->subscribe();
    return a;
}

TIdleAction* TIdleAction::Create(TIdleActionProc Proc, void* Data)
{
    auto* a = new TIdleAction();
    a->FIdleActionProc = std::move(Proc);
    a->FData = Data;
    a->subscribe();
    return a;
}

TIdleAction* TIdleAction::Create(TIdleActionSProc Proc, const QString& Data)
{
    auto* a = new TIdleAction();
    a->FIdleActionSProc = std::move(Proc);
    a->FDataString = Data;
    a->subscribe();
    return a;
}

void TIdleAction::subscribe()
{
    // The module must exist for idle moments to be seen at all.
    if (QCoreApplication::instance())
        dmApplicationEvents();
    // Comes after the callback fields are filled, because a broadcast may call onIdle from here
    // on.
    DistributeOnIndle().RegisterPrc(MakeMethod<&TIdleAction::onIdle>(this));
}

TIdleAction::~TIdleAction()
{
    DistributeOnIndle().UnRegisterPrc(MakeMethod<&TIdleAction::onIdle>(this));
    if (onDestroy)
        onDestroy(this);
}

void TIdleAction::onIdle(QObject*, bool&)
{
    if (FFinished)
        return;
    // Set before the callback: if that runs a nested event loop, another broadcast can reach this
    // still subscribed object, and a second pass would run and delete it twice.
    FFinished = true;
    // Deletes the action on a throw too, while the exception travels on to runIdle.
    struct Free {
        TIdleAction* a;
        ~Free() { delete a; }
    } freeAfter{this};
    if (FIdleActionProc)
        FIdleActionProc(FData);
    else if (FIdleAction)
        FIdleAction(nullptr);
    else if (FIdleActionSProc)
        FIdleActionSProc(FDataString);
}

// --- errors that reach the event loop --------------------------------------------

namespace {

QMutex& handlerLock()
{
    static QMutex m;
    return m;
}

TApplicationExceptionHandler& handlerStore()
{
    static TApplicationExceptionHandler h;
    return h;
}

}  // namespace

void SetApplicationExceptionHandler(TApplicationExceptionHandler Handler)
{
    QMutexLocker locker(&handlerLock());
    handlerStore() = std::move(Handler);
}

void HandleApplicationException(const QString& Where, const std::exception* e)
{
    // A null e fails both casts and ends as the unknown error.
    if (dynamic_cast<const EAbort*>(e))
        return;
    QString message;
    if (const auto* k = dynamic_cast<const Exception*>(e))
        message = k->Message();
    else if (e)
        message = QString::fromUtf8(e->what());
    else
        message = QStringLiteral("Unknown error");
    // Copied under the lock and called after its release: a handler that calls
    // SetApplicationExceptionHandler would otherwise deadlock on this non-recursive mutex.
    TApplicationExceptionHandler handler;
    {
        QMutexLocker locker(&handlerLock());
        handler = handlerStore();
    }
    if (handler) {
        handler(Where, message);
        return;
    }
    foundation_private::TestLog(Where + QStringLiteral(": ") + message);
    qWarning("%s: %s", qPrintable(Where), qPrintable(message));
}

namespace {
int WaitingCodeDepth = 0;  // main thread only
}  // namespace

TWaitingCodeScope::TWaitingCodeScope() { ++WaitingCodeDepth; }
TWaitingCodeScope::~TWaitingCodeScope() { --WaitingCodeDepth; }

void ProcessEventsWhileWaiting(bool WithUserInput)
{
    // A wait started by an event handled in another wait raises the depth to 2; leaving the scope,
    // even by an exception, brings it back to 1.
    TWaitingCodeScope waiting;
    QCoreApplication::processEvents(WithUserInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

bool InsideWaitingCode() { return WaitingCodeDepth > 0; }

int WaitingCodeLevel() { return WaitingCodeDepth; }

}  // namespace kx
