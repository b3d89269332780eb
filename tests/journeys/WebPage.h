// What a person sees in the page of an embedded web application: the journeys read the
// page's state through a script, as the eye reads the screen, and act with real input.
#pragma once

#ifdef KX_HAVE_WEBENGINE
#include "tests/journeys/Person.h"

#include <QtCore/QString>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>

#include <functional>

namespace kx::journey {

// The web view of the shown top-level window of class Form (one with WebApp()), or null.
template <class Form>
QWebEngineView* ShownWebView()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<Form*>(top))
            return f->WebApp() ? qobject_cast<QWebEngineView*>(f->WebApp()->Browser()) : nullptr;
    return nullptr;
}

// What Script gives in the page of View() once Ready accepts it, asked again every
// quarter second; empty after 60 s.
QString WebPageAnswer(TPerson& P, const std::function<QWebEngineView*()>& View, const QString& Script,
                      const std::function<bool(const QString&)>& Ready);

}  // namespace kx::journey
#endif
