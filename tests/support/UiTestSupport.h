// Helpers of the window tests: answering modal dialogs from the event loop
// with a bounded wait, so that no test can block forever.
#pragma once

#include "tests/support/TestSupport.h"

#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>
#include <vector>

class QAbstractButton;

namespace kx::test {

using TModalAction = std::function<void(QWidget* modal)>;

// Runs each action, in turn, on the modal window in front (the next action on
// a window other than the one the previous action was given, such as a
// question the first window asks). Checked every 10 ms from the event loop.
// A window that does not appear within TimeoutMs, or that is still open
// TimeoutMs after its action, is reported as a test failure and closed (a
// hang detector: see WaitLimitMs).
void DriveModals(std::vector<TModalAction> Actions, int TimeoutMs = WaitLimitMs);
inline void DriveModal(TModalAction Action, int TimeoutMs = WaitLimitMs)
{
    DriveModals({std::move(Action)}, TimeoutMs);
}

// While it lives, any modal window that appears is a test failure and is
// closed at once (for calls that must answer without asking).
class TNoModalGuard {
public:
    TNoModalGuard();
    ~TNoModalGuard();
    TNoModalGuard(const TNoModalGuard&) = delete;
    TNoModalGuard& operator=(const TNoModalGuard&) = delete;

private:
    QObject* FTimer;
};

// Takes back a request to end the program. A window that ends the program when it
// closes asks the application to quit; a test has no application loop running to
// take the request, so it would stay and every later modal window's loop would return
// at once, unanswered. Call after closing such a window.
void ForgetQuitRequest();

// The button of Window whose caption is Text (with or without its "&").
QAbstractButton* FindButton(QWidget* Window, const QString& Text);
// Clicks that button; a test failure when there is none.
void ClickButton(QWidget* Window, const QString& Text);
// Captions of Window's buttons from left to right.
QStringList ButtonCaptions(QWidget* Window);

}  // namespace kx::test
