// What the tests of the embedded web applications share: a real Qt WebEngine (offscreen),
// scripts evaluated in the page and waits that end on the page's own signals.
#pragma once

#include <unistd.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QTimer>
#include <QtCore/QVariant>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineWidgets/QWebEngineView>
#include <functional>

#include "compare/ui/KXWebApplicationFrm.h"

namespace kx::test {

// Chromium's sandbox cannot start as root (the test machines run as root): the tests
// switch it off for their own process only.
inline void SwitchOffSandboxAsRoot()
{
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

inline QWebEnginePage* PageOf(TWebApplicationForm& Host)
{
    auto* view = qobject_cast<QWebEngineView*>(Host.Browser());
    return view ? view->page() : nullptr;
}

// The value of a script run in the page's main world (invalid after 10 s).
inline QVariant Eval(TWebApplicationForm& Host, const QString& Script)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    PageOf(Host)->runJavaScript(Script, 0, [&](const QVariant& V) {
        result = V;
        done = true;
        loop.quit();
    });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!done) loop.exec();
    return result;
}

// The script's value once Ready says it is what the test waits for (the last value
// otherwise, after 20 s).
inline QVariant EvalUntil(TWebApplicationForm& Host, const QString& Script,
                          const std::function<bool(const QVariant&)>& Ready)
{
    QDeadlineTimer deadline(20000);
    QVariant v;
    do {
        v = Eval(Host, Script);
        if (Ready(v)) return v;
        QTest::qWait(50);
    } while (!deadline.hasExpired());
    return v;
}

inline bool WaitForLoad(TWebApplicationForm& Host, bool* Ok = nullptr)
{
    QSignalSpy loaded(&Host, &TWebApplicationForm::PageLoaded);
    if (!loaded.wait(30000)) return false;
    if (Ok) *Ok = loaded.takeFirst().at(0).toBool();
    return true;
}

}  // namespace kx::test
