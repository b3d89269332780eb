/*
 * Decides whether a web engine view can start in this process and hands out either that view or a
 * text view with the reason. Environment variables carry the sandbox choice, while
 * gSandboxOffForOwnPages records that the program itself made it, which is how outside pages are
 * told apart from the program's own.
 */
#include "app/ui/GuardedWebView.h"

#include <QtWidgets/QTextBrowser>
#include <unistd.h>

#ifdef KX_HAVE_WEBENGINE
#include <QtWebEngineWidgets/QWebEngineView>
#endif

namespace kx {

namespace {
bool gSandboxOffForOwnPages = false;

bool SandboxSwitchSet()
{
    return qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") ||
           qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
}
}  // namespace

void SwitchOffSandboxForOwnPagesAsRoot()
{
    // A switch that is already set leaves the flag false, so ForgetSandboxSwitchForOwnPages does
    // not remove a variable the user set.
    if (::geteuid() != 0 || SandboxSwitchSet()) return;
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    gSandboxOffForOwnPages = true;
}

bool SandboxSwitchedOffForOwnPages() { return gSandboxOffForOwnPages; }

void ForgetSandboxSwitchForOwnPages()
{
    if (gSandboxOffForOwnPages) qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    gSandboxOffForOwnPages = false;
}

bool WebEngineCanStart(QString* Why, bool OwnPages)
{
#ifdef KX_HAVE_WEBENGINE
    // As root an outside page runs only when the sandbox was switched off on purpose,
    // the program's own pages also when the program switched it off for them.
    const bool switched = SandboxSwitchSet() && (OwnPages || !gSandboxOffForOwnPages);
    if (::geteuid() == 0 && !switched) {
        if (Why)
            *Why = QStringLiteral("The web view does not run as the root user with its sandbox on. Start the "
                                  "program as another user, or set QTWEBENGINE_DISABLE_SANDBOX=1.");
        return false;
    }
    return true;
#else
    if (Why) *Why = QStringLiteral("This build of the program has no web view.");
    return false;
#endif
}

QWidget* NewGuardedWebView(QWidget* Parent, bool OwnPages)
{
    QString why;
#ifdef KX_HAVE_WEBENGINE
    if (WebEngineCanStart(&why, OwnPages)) return new QWebEngineView(Parent);
#else
    WebEngineCanStart(&why, OwnPages);
#endif
    auto* text = new QTextBrowser(Parent);
    text->setOpenExternalLinks(true);
    // Keeps the plain reason, because ShowUrlInGuardedView replaces the text and needs it again.
    text->setProperty("kxWhyNoWebView", why);
    text->setPlainText(why);
    return text;
}

void ShowUrlInGuardedView(QWidget* View, const QUrl& Url)
{
#ifdef KX_HAVE_WEBENGINE
    if (auto* web = qobject_cast<QWebEngineView*>(View)) {
        web->setUrl(Url);
        return;
    }
#endif
    if (auto* text = qobject_cast<QTextBrowser*>(View)) {
        const QString why = text->property("kxWhyNoWebView").toString().toHtmlEscaped();
        const QString link = Url.toString().toHtmlEscaped();
        // Both values go in with one arg call, so a percent sequence in the URL, such as %20, is
        // not taken for a placeholder.
        text->setHtml(QStringLiteral("<p>%1</p><p><a href=\"%2\">%2</a></p>").arg(why, link));
    }
}

}  // namespace kx
