#include <QtCore/QCoreApplication>
#include "tests/support/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

#include <algorithm>

namespace kx::test {

namespace {

void forceClose(QWidget* w)
{
    if (auto* d = qobject_cast<QDialog*>(w))
        d->done(0);
    else
        w->close();
}

// One sequence of actions, driven by a timer; deletes itself at the end.
class TModalDriver : public QObject {
public:
    // Owned by the application, so a driver whose deferred deletion never ran
    // (the test returned first) is still freed at the end.
    TModalDriver(std::vector<TModalAction> actions, int timeoutMs)
        : QObject(QCoreApplication::instance()), FActions(std::move(actions)), FTimeoutMs(timeoutMs)
    {
        FClock.start();
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
        FTimer.start();
    }

private:
    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        const bool fresh = modal && modal->isVisible() && (FDone.isNull() || modal != FDone.data());
        if (FNext < FActions.size()) {
            if (fresh) {
                FDone = modal;
                FClock.restart();
                TModalAction action = FActions[FNext++];
                // Run from a timer of its own: the action may open a nested
                // modal window, and Qt does not fire this timer again until its
                // handler has returned.
                QPointer<QWidget> target = modal;
                QTimer::singleShot(0, [action, target] {
                    if (target)
                        action(target.data());
                });
                return;
            }
            if (FClock.elapsed() > FTimeoutMs) {
                ADD_FAILURE() << "no modal window appeared for action " << FNext + 1;
                Finish();
            }
            return;
        }
        // All actions given: wait until the last window has closed.
        if (FDone.isNull() || !FDone->isVisible()) {
            Finish();
        } else if (FClock.elapsed() > FTimeoutMs) {
            ADD_FAILURE() << "a modal window stayed open after its action: "
                          << FDone->windowTitle().toStdString();
            forceClose(FDone.data());
            Finish();
        }
    }
    void Finish()
    {
        FTimer.stop();
        deleteLater();
    }

    std::vector<TModalAction> FActions;
    size_t FNext = 0;
    int FTimeoutMs;
    QElapsedTimer FClock;
    QTimer FTimer;
    QPointer<QWidget> FDone;
};

QString plain(QString s)
{
    return s.remove(QLatin1Char('&'));
}

}  // namespace

void DriveModals(std::vector<TModalAction> Actions, int TimeoutMs)
{
    new TModalDriver(std::move(Actions), TimeoutMs);
}

void ForgetQuitRequest()
{
    // The application loop clears the request as it starts and as it ends; its one
    // turn here ends with a request of its own.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TNoModalGuard::TNoModalGuard()
{
    auto* timer = new QTimer();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [] {
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
            ADD_FAILURE() << "a window was shown: " << modal->windowTitle().toStdString();
            forceClose(modal);
        }
    });
    timer->start();
    FTimer = timer;
}

TNoModalGuard::~TNoModalGuard()
{
    delete FTimer;
}

QAbstractButton* FindButton(QWidget* Window, const QString& Text)
{
    if (!Window)
        return nullptr;
    const auto buttons = Window->findChildren<QAbstractButton*>();
    // Visible buttons first: hidden pages may hold buttons of the same caption.
    for (const bool visibleOnly : {true, false})
        for (QAbstractButton* b : buttons)
            if ((!visibleOnly || b->isVisible()) && (b->text() == Text || plain(b->text()) == plain(Text)))
                return b;
    return nullptr;
}

void ClickButton(QWidget* Window, const QString& Text)
{
    QAbstractButton* b = FindButton(Window, Text);
    if (!b) {
        ADD_FAILURE() << "no button " << Text.toStdString();
        forceClose(Window);
        return;
    }
    QTest::mouseClick(b, Qt::LeftButton);
}

QStringList ButtonCaptions(QWidget* Window)
{
    auto buttons = Window->findChildren<QAbstractButton*>();
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                 [](QAbstractButton* b) { return !b->inherits("QPushButton") || b->isHidden(); }),
                  buttons.end());
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
        return a->mapTo(a->window(), QPoint(0, 0)).x() < b->mapTo(b->window(), QPoint(0, 0)).x();
    });
    QStringList captions;
    for (QAbstractButton* b : buttons)
        captions << b->text();
    return captions;
}

}  // namespace kx::test
