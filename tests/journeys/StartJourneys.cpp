// The first minutes of a new user: the program starts, takes the data-protection policy,
// opens a new project and ends again when its window is closed.
#include "tests/journeys/Journey.h"
#include "tests/journeys/Steps.h"

#include <QtCore/QCoreApplication>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace kx::journey;

KX_JOURNEY(ANewUserStartsANewProjectAndCloses)
{
    BeginNewProject(P);
    P.Screenshot(QStringLiteral("new-project"));
    EndProgram(P);
}

// A program busy past the person's patience: the look the person gave up on is never taken
// later, when the program is free again and the person has gone on.
KX_JOURNEY(ALookThePersonGaveUpOnIsNeverTakenLater)
{
    BeginNewProject(P);
    auto taken = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        qApp, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1500)); }, Qt::QueuedConnection);
    bool gaveUp = false;
    try {
        P.OnMain([taken] { *taken = true; }, 300);
    } catch (const TJourneyFailure&) {
        gaveUp = true;
    }
    P.Settle();
    if (!gaveUp) P.Fail(QStringLiteral("the person waited for a program that was busy for 1.5 s"));
    if (*taken) P.Fail(QStringLiteral("the look the person gave up on was taken after all"));
    EndProgram(P);
}
