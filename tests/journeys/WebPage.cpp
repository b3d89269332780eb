/*
 * Polls a web page from a thread other than the main one: each round starts the script on the main
 * thread, waits for its answer and returns the text once Ready accepts it.
 */
#include "tests/journeys/WebPage.h"

#ifdef KX_HAVE_WEBENGINE
#include <QtWebEngineCore/QWebEnginePage>

#include <chrono>
#include <memory>
#include <thread>

namespace kx::journey {

QString WebPageAnswer(TPerson& P, const std::function<QWebEngineView*()>& View, const QString& Script,
                      const std::function<bool(const QString&)>& Ready)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The answer comes on the main thread after this call has moved on: both live on.
    auto answer = std::make_shared<QString>();
    auto done = std::make_shared<bool>(false);
    while (std::chrono::steady_clock::now() < deadline) {
        *done = false;
        P.OnMain([&] {
            QWebEngineView* view = View();
            if (!view) {
                *done = true;
                return;
            }
            view->page()->runJavaScript(Script, 0, [answer, done](const QVariant& V) {
                *answer = V.toString();
                *done = true;
            });
        });
        // At most 50 waits of 20 ms, so one second a round; with no view, done is already set and
        // the wait ends at once.
        for (int i = 0; i < 50 && !*done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        QString now;
        P.OnMain([&] { now = *answer; });
        // Ready judges the latest answer that has arrived, perhaps from an earlier round, and an
        // empty string before the first.
        if (Ready(now)) return now;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return {};
}

}  // namespace kx::journey
#endif
