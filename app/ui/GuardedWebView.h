// The one place the program's web views are made. Chromium's sandbox refuses to start as
// root and takes the whole program down with it, so a web view is made only where the web
// engine can start; elsewhere a text view stands in its place and says why.
#pragma once

#include <QtCore/QString>
#include <QtCore/QUrl>

class QWidget;

namespace kx {

// True where a web view can start here; Why gets the reason when not.
bool WebEngineCanStart(QString* Why = nullptr);

// A web view (QWebEngineView) where the engine can start, else a read-only text view
// (QTextBrowser, links open in the desktop browser) that shows the reason.
QWidget* NewGuardedWebView(QWidget* Parent);

// Shows Url in a view made by NewGuardedWebView: loaded in the web view, or as a link
// below the reason in the text view.
void ShowUrlInGuardedView(QWidget* View, const QUrl& Url);

}  // namespace kx
