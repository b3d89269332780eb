// "kx_tests_app --kx-child ProductionChartsScreenshot <file.png>" starts the program with
// its main window on the calculated district-heating plant, opens the production charts
// from the ribbon, shows the monthly heat production as stacked bars and saves a picture
// of the window, for looking at it under a real (or virtual, Xvfb) X display; see
// docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "examples/DistrictHeatingPlant.h"
#include "reports/charts/ui/ProductionCharts.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QToolButton>

KX_TEST_CHILD(ProductionChartsScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-production-charts.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        examples::TDistrictHeatingOptions options;
        options.WithStore = true;
        examples::BuildDistrictHeatingPlant(alt, options);
        SetCurrentKVMain(&alt);
        kx::test::DriveModal([&](QWidget* w) {
            if (auto* window = qobject_cast<TProductionChartWindowForm*>(w)) {
                window->resize(1240, 760);
                window->bbtBar->click();
                TProductionChartBarForm& bar = *window->BarChart;
                bar.cbCategory->setCurrentIndex(bar.cbCategory->findText(QStringLiteral("Heat")));
                bar.cbChartConcerns->setCurrentIndex(1);
                bar.cbResolution->setCurrentIndex(1);
                bar.cbTimeSelector->setCurrentIndex(bar.cbTimeSelector->count() - 1);
                bar.bbtStackedAbsolute->click();
                kx::test::ProcessEventsFor(1500);
                saved = window->grab().save(file, "PNG");
            }
            w->close();
        });
        form.Ribbon()->Action(QStringLiteral("bbtCharts"))->trigger();
    }
    return kx::test::ReportPicture(saved, file);
}
