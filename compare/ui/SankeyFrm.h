// The report "Sankey diagram" (report 500): the energy flows of the current alternative
// as a Sankey diagram, drawn by the web application "sankey/index.html" in the web
// application host. Each showing sends the calculated energy conversions as CSV text
// ("sankey-data", per calculation step, or per quarter hour for steps under 15
// minutes) and the heat pumps, whose heat beyond their power the page draws from the
// ambient heat; the page's "close-diagram" hides the window and brings the plant diagram
// back. Closing only hides the window: the host and its loaded page stay.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "compare/ui/KXWebApplicationFrm.h"
#include "document/KVBaseReportForm.h"

class QGroupBox;

namespace kx {

class TSankeyForm : public QWidget, public TKVBaseReportForm {
    Q_OBJECT
public:
    explicit TSankeyForm(QWidget* Parent = nullptr);
    ~TSankeyForm() override;

    QString ClassName() const override { return QStringLiteral("TSankeyForm"); }
    bool NeedCalculationUncond() override;
    void GetData(bool FromNode, bool DoPrintNow) override;
    bool IsFullscreenReport() override { return true; }
    // A unit or an inlet-outlet store is there and none of their result series is.
    static bool PlantResultsMissing();

    // The texts of the page, by key, in the program's language.
    static TWebTranslations SankeyTranslations();
    // The export lines of the current alternative at the resolution the diagram reads.
    static QStringList ExportLines();
    // The current alternative's units whose heat beyond their power comes from their
    // surroundings (the heat pumps), as the export names them.
    static QStringList AmbientHeatUnits();
    // The page's "sankey-data": the export as CSV text and the names of AmbientUnits.
    static QString SankeyDataMessage(const QStringList& Lines, const QStringList& AmbientUnits = {});

    TWebApplicationForm* WebApp() const { return FWebApp; }
    TWebTranslations& Translations() { return FTranslations; }
    QGroupBox* cxGroupBox1 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void NavigationError();
    void WebMessage(const QString& ASubject);

    QPointer<TWebApplicationForm> FWebApp;
    TWebTranslations FTranslations;
};

void RegisterSankeyForm();
void UnregisterSankeyForm();

}  // namespace kx
