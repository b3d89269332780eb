#include "tests/journeys/Steps.h"

#include <QtCore/QElapsedTimer>

#include <thread>

namespace kx::journey {

void AcceptDataProtection(TPerson& P)
{
    P.WaitForWindow(QStringLiteral("Data Protection Policy"));
    P.Click(QStringLiteral("Next"));
    for (int page = 0; page < 10 && P.FrontWindowTitle().contains(QStringLiteral("Data Protection")); ++page) {
        P.Click(QStringLiteral("I Accept"));
        P.Click(P.Sees(QStringLiteral("Ok")) ? QStringLiteral("Ok") : QStringLiteral("Next"));
    }
}

void BeginNewProject(TPerson& P)
{
    AcceptDataProtection(P);
    P.Click(QStringLiteral("New"));
    P.WaitToSee(QStringLiteral("Energy conversion units"));
    // A planner works with the window filling the screen.
    P.MaximiseFrontWindow();
}

void EndProgram(TPerson& P)
{
    // The questions a close may ask: whether to close, whether to save.
    QElapsedTimer t;
    t.start();
    try {
        P.Press(QStringLiteral("Alt+F4"));
        while (t.elapsed() < 30000) {
            if (P.Sees(QStringLiteral("Close Kalorimax?")))
                P.Click(QStringLiteral("Yes"));
            else if (P.FrontWindowText().contains(QStringLiteral("save"), Qt::CaseInsensitive))
                P.Click(QStringLiteral("No"));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    } catch (const TProgramEnded&) {
        return;
    }
    P.Fail(QStringLiteral("the program did not end when its window was closed"));
}

}  // namespace kx::journey
