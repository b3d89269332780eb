// A picture of the dashboard page with three alternatives of the page's test fixture
// and a layout of a chart per kind, pinned key figures and a Sankey diagram, without a
// project:
//     kx_tests_compare --kx-child DashboardPageScreenshot <picture.png>
#ifdef KX_HAVE_WEBENGINE
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <cstdio>

#include "compare/ui/ExportDashboardFrm.h"
#include "tests/app/StartedProgram.h"
#include "tests/compare/WebHostFixture.h"
#include "tests/support/TestSupport.h"

// Feeds the dashboard page one message of data and one of layout, waits until the page has built
// its modules, and saves a grab of the host window. The alternatives' CSV text comes from a
// fixture file, while the layout is a literal whose column names and alternative indices refer to
// that data. A fixture that can't be opened ends the run with 1 before any window exists;
// otherwise ReportPicture turns the outcome into the return value.
KX_TEST_CHILD(DashboardPageScreenshot)
{
    using namespace kx;
    // Has to come before the web host is created: Chromium refuses to start as root with its
    // sandbox on.
    test::SwitchOffSandboxAsRoot();
    const QString picture = args.value(0, QStringLiteral("/tmp/kx-dashboard.png"));
    QFile f(QDir(test::DataDir()).filePath(QStringLiteral("../../compare/WebElements/test/fixtures/plant.csv")));
    if (!f.open(QIODevice::ReadOnly)) return 1;
    const QString csv = QString::fromUtf8(f.readAll());
    QJsonArray alternatives;
    // Every alternative gets the same CSV, so the page compares equal figures under three
    // different names.
    for (const char* name : {"Reference", "Heat pump", "Larger store"})
        alternatives.append(QJsonObject{{"name", QString::fromLatin1(name)}, {"energy", csv}, {"economy", QString()}});
    // Module m3 compares alternatives 0, 1 and 2, which needs the three entries above. Widths in a
    // row add up to 12 (m1 with 9 and m2 with 3), and m5 starts at y 4, right below m3 and m4. A
    // module added or removed here also changes the count of 5 awaited below.
    const QString layout = QStringLiteral(R"({"version":1,"alternative":0,"linkZoom":true,"named":{},
      "sections":[{"id":"s1","title":"Heat","collapsed":false},{"id":"s2","title":"Comparison","collapsed":false}],
      "kpis":[{"id":"k1","kind":"metric","source":"energy","column":"Town · Demand · Heat","statistic":"sum","x":0,"y":0,"w":3,"h":1},
       {"id":"k2","kind":"metric","source":"energy","column":"Boiler · Output · Heat","statistic":"max","x":3,"y":0,"w":3,"h":1},
       {"id":"k3","kind":"user","name":"Boiler efficiency","formula":"[Boiler · Output · Heat] / [Boiler · Input · Natural gas] * 100","unit":"%","x":6,"y":0,"w":3,"h":1}],
      "modules":[
       {"id":"m1","section":"s1","title":"Heat production","source":"energy","chart":"stacked_area","period":"hourly",
        "statistic":"sum","columns":["Boiler · Output · Heat","CHP · Output · Heat","Heat store · Storage outlet · Heat"],
        "formulas":[],"compare":[],"alternative":null,"x":0,"y":0,"w":9,"h":4},
       {"id":"m2","section":"s1","title":"Totals","source":"energy","chart":"kpi","period":"annual","statistic":"sum",
        "columns":["Town · Demand · Heat","Boiler · Input · Natural gas"],"formulas":[{"name":"Boiler efficiency","formula":"[Boiler · Output · Heat] / [Boiler · Input · Natural gas]"}],
        "compare":[],"alternative":null,"x":9,"y":0,"w":3,"h":4},
       {"id":"m3","section":"s2","title":"Town's demand per day","source":"energy","chart":"bar","period":"daily","statistic":"sum",
        "columns":["Town · Demand · Heat"],"formulas":[],"compare":[0,1,2],"alternative":null,"x":0,"y":0,"w":6,"h":4},
       {"id":"m4","section":"s2","title":"Daily energy","source":"energy","chart":"table","period":"daily","statistic":"sum",
        "columns":["Boiler · Output · Heat","Town · Demand · Heat"],"formulas":[],"compare":[],"alternative":null,"x":6,"y":0,"w":6,"h":4},
       {"id":"m5","section":"s2","title":"Sankey diagram","source":"energy","chart":"sankey","period":"monthly","statistic":"sum",
        "columns":[],"formulas":[],"compare":[],"alternative":1,"x":0,"y":4,"w":12,"h":5}]})");
    // The host gets this object's address; declared first, it is destroyed after the host.
    const TWebTranslations texts = TDashboardReportForm::DashboardTranslations();
    TWebApplicationForm host(QStringLiteral("report-dashboard/index.html"));
    host.SetUserDataFolder(test::NewTempFolder(QStringLiteral("shot")));
    host.SetTranslations(&texts);
    host.resize(1400, 1250);
    host.SendMessage(
        QStringLiteral("dashboard-data"),
        QString::fromUtf8(QJsonDocument(QJsonObject{{"alternatives", alternatives}}).toJson(QJsonDocument::Compact)));
    host.SendMessage(QStringLiteral("dashboard-layout"), TDashboardReportForm::LayoutPayload(layout));
    host.AttachTo(nullptr);
    // An answer that isn't a number becomes 0 through toInt and so fails the check below.
    const int modules =
        test::EvalUntil(host, QStringLiteral("document.querySelectorAll('#workspace .grid-stack-item').length"),
                        [](const QVariant& V) { return V.toInt() == 5; })
            .toInt();
    // The count only proves that the grid elements exist, so the charts get another 1.5 seconds of
    // event processing to draw.
    test::ProcessEventsFor(1500);
    // With a wrong count nothing is grabbed or written, and a picture from an earlier run stays at
    // that path.
    const bool saved = modules == 5 && host.grab().save(picture, "PNG");
    return test::ReportPicture(saved, picture);
}
#endif
