// The one place the program's web views are made. Chromium's sandbox refuses to start as
// root and takes the whole program down with it, so a web view is made only where the web
// engine can start; elsewhere a text view stands in its place and says why.
#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

class QWidget;

namespace kx {

// Run as root, the program's own pages (dashboard, Sankey diagram: files shipped beside
// the program, nothing fetched) run without Chromium's sandbox, which cannot start as root:
// QTWEBENGINE_DISABLE_SANDBOX=1 is set for the process unless the user set a switch
// (this or "--no-sandbox"). Pages from outside (the start page's news, the list of
// changes) still need the switch set on purpose. Call before the first web view.
void SwitchOffSandboxForOwnPagesAsRoot();
// Whether the call above switched it off; Forget... takes that back (the variable too).
bool SandboxSwitchedOffForOwnPages();
void ForgetSandboxSwitchForOwnPages();

// True where a web view can start here for the program's own pages (OwnPages) or for
// pages from outside; Why gets the reason when not.
bool WebEngineCanStart(QString* Why = nullptr, bool OwnPages = false);

// A web view (QWebEngineView) where the engine can start, else a read-only text view
// (QTextBrowser, links open in the desktop browser) that shows the reason.
QWidget* NewGuardedWebView(QWidget* Parent, bool OwnPages = false);

// Shows Url in a view made by NewGuardedWebView: loaded in the web view, or as a link
// below the reason in the text view.
void ShowUrlInGuardedView(QWidget* View, const QUrl& Url);

}  // namespace kx
