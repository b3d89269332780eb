// "kx_tests_results_ui --kx-child ItemGraphScreenshot <file.png>" starts the program with
// its main window, builds a CHP unit on gas in the new project, opens the unit's graph
// window from the data forms' graph hook (as the data dialog's graph button does) with
// a week shown and saves a picture of it, for looking at it under a real (or virtual,
// Xvfb) X display; see docs/testing.md.
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/ui/KVBaseForm.h"
#include "examples/PlantBuilding.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "sites/FuelsData.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"

#include <QtWidgets/QApplication>

KX_TEST_CHILD(ItemGraphScreenshot)
{
    using namespace kx;
    using namespace kx::examples;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-item-graph.png"));
    std::unique_ptr<TStartup> startup;
    if (test::StartProgramForPicture(startup, "itemgraphshot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        const TPlantYear year = PlantYear(2025);
        StartPlantProject(alt, year);
        auto& gas = NewItem<TFuels>(alt, Node(alt, ridFuelDataCalc), 0, "TFuels", plant::Gas);
        TEnergyPlant& chp = AddUnit(alt, FirstSiteId(alt), puCHP, QStringLiteral("CHP"), plant::Gas, gas.UniqueID(),
                                    20, 10, [](TEnergyPlant&, TPowerCurve& pc) {
                                        AddCurveEntry(pc, QStringLiteral("Electricity"), 0, 8);
                                    });
        ShowItemTimeSeriesGraph(&chp, ctLines);
        TEnergyUnitsTimeSeriesForm* w = EnergyUnitsTimeSeriesFormOf(QStringLiteral("CHP"));
        if (!w) return 1;
        w->resize(1061, 653);
        w->bbuWeekClick();
        test::ProcessEventsFor(400);
        saved = w->grab().save(file);
        CloseEnergyUnitsTimeSeriesForms();
    }
    return test::ReportPicture(saved, file);
}
