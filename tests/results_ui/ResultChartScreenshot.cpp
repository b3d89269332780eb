// "kx_tests_results_ui --kx-child ResultChartScreenshot <file.png>" starts the program
// with its main window, builds the district-heating plant with its heat store, opens
// "Production, graphic" from the reports ribbon (which calculates first), shows the heat
// carrier's graph beside the others for a week in winter and saves a picture of the
// window, for looking at it under a real (or virtual, Xvfb) X display; see docs/testing.md.
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/RepFormDataRegister.h"
#include "examples/DistrictHeatingPlant.h"
#include "results/ui/TimeSeriesResult.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QScrollBar>

KX_TEST_CHILD(ResultChartScreenshot)
{
    using namespace kx;
    using namespace kx::examples;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-result-chart.png"));
    std::unique_ptr<TStartup> startup;
    if (test::StartProgramForPicture(startup, "resultchartshot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        TDistrictHeatingOptions o;
        o.WithStore = true;
        BuildDistrictHeatingPlant(alt, o);
        SetCurrentKVMain(&alt);
        // The heat carrier's graph shown (a new carrier starts hidden).
        if (TFuelDataCalc* fuels = GetFuelDataCalc())
            if (TFuels* heat = fuels->GetDataUID(kHeatFuelID)) heat->SetVisibleInProductionGraphic(true);
        QAction* button = form.Ribbon()->Action(QStringLiteral("bbtProductionGraphic"));
        if (!button) return 1;
        button->trigger();
        auto* w = dynamic_cast<TTimeSeriesResultForm*>(OpenedReportForm(100));
        if (!w) return 1;
        w->resize(1240, 760);
        w->FreeData();
        w->GetData(true, true);
        w->daysInWindowSpinEdit->setValue(7);
        w->ScrollBar1->setValue(w->ScrollBar1->minimum() + 20);
        test::ProcessEventsFor(600);
        saved = w->grab().save(file);
        ReleaseOpenedReportForms();
    }
    return test::ReportPicture(saved, file);
}
