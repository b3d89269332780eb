// The report "Export Dashboard" (report 501): the web application
// "report-dashboard/index.html" in which the user builds charts, tables and key-figure
// cards from the hourly energy and economy results of every alternative. Each showing
// sends every alternative's hourly exports ("dashboard-data"); the layout kept in the
// project (alternative 0's project identification) goes to the page once per project
// file name ("dashboard-layout"), and the page's "dashboard-layout-save" stores it
// again. Closing only hides the window: the host and its loaded page stay.
#pragma once

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include "compare/ui/KXWebApplicationFrm.h"
#include "document/KVBaseReportForm.h"

class QGroupBox;

namespace kx {

class TDashboardReportForm : public QWidget, public TKVBaseReportForm {
    Q_OBJECT
public:
    explicit TDashboardReportForm(QWidget* Parent = nullptr);
    ~TDashboardReportForm() override;

    QString ClassName() const override { return QStringLiteral("TDashboardReportForm"); }
    bool NeedCalculationUncond() override;
    void GetData(bool FromNode, bool DoPrintNow) override;
    bool IsFullscreenReport() override { return true; }

    // The Sankey diagram's texts followed by the dashboard's, in the program's language.
    static TWebTranslations DashboardTranslations();
    // {"alternatives": [...]}: one object per alternative in the project's order
    // ("name", "energy", "economy": the hourly exports' lines, each ended by CR LF),
    // written in one pass; the current alternative is current again afterwards.
    static QString DashboardDataMessage();
    // The layout as the page gets it: trimmed, "{}" when empty or not JSON.
    static QString LayoutPayload(const QString& AStored);

    // Sends the stored layout unless it already went to the page for this project file.
    void PushLayout();
    static QString GetStoredLayout();
    static void StoreLayout(const QString& AText);

    TWebApplicationForm* WebApp() const { return FWebApp; }
    const TWebTranslations& Translations() const { return FTranslations; }
    QGroupBox* cxGroupBox1 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    // Every message to the page passes here.
    virtual void Send(const QString& ASubject, const QString& AData);
    void WebMessage(const QString& ASubject, const QString& AData);

private:
    void NavigationError();

    QPointer<TWebApplicationForm> FWebApp;
    TWebTranslations FTranslations;
    QString FLastLayoutProject;
    bool FLayoutPushed = false;
};

void RegisterDashboardReportForm();
void UnregisterDashboardReportForm();

}  // namespace kx
