// "kx_tests_overviews --kx-child TimeSeriesGridScreenshot <file.png>" starts the program
// with its main window on the district-heating plant (its hourly outdoor temperature and
// spot price), adds a function of the temperature and an index, opens the external
// conditions' grid from the left-side menu with the cursor in the function's formula
// (the series it uses framed) and saves a picture of the main window; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXDataOverviewForm.h"
#include "overviews/ui/KXDataOverviewTimeSeriesForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"

#include <QtWidgets/QToolButton>

// Builds the scene and takes the picture in one pass, returning 1 as soon as the start, the data
// form or the grid is not available. The plant comes first, because the added function refers to
// its outdoor temperature by symbol; then the index and the function are added, the series
// calculated, the tree updated and the grid opened. The event loop runs between the steps so that
// the window is up to date when it is grabbed.
KX_TEST_CHILD(TimeSeriesGridScreenshot)
{
    using namespace kx;
    using namespace kx::examples;
    // The file name is optional; without an argument the picture goes to this path.
    const QString file = args.value(0, QStringLiteral("/tmp/kx-time-series-grid.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "tsgridshot") != 0) return 1;
    bool saved = false;
    {
        // The inner block destroys the main window before the result is reported and before
        // startup, declared outside, goes away.
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!dm) return 1;
        BuildDistrictHeatingPlant(alt, {});
        TKVSubData& ext = Node(alt, ridExtCondCalc);
        // Finds the subgroup by the class name of its data, so the order of the groups does not
        // matter. Without a match it falls back to the external conditions' node itself.
        auto group = [&](const char* Class) -> TKVSubData& {
            for (int32_t i = 0; i < ext.SubData().Count(); ++i)
                if (ext.SubData().Items(i).DataClassName() == QLatin1String(Class)) return ext.SubData().Items(i);
            return ext;
        };
        auto& index = NewItem<TIndexData>(alt, group("TExtCondSubDataIndexes"), 20, "TIndexData", "Steel");
        index.SetSymbol(QStringLiteral("STEEL"));
        // Gives the index a value of 2.5 from the start of the calculation period.
        index.Indexvalues().InsertTimeValue(GetExtCondCalc()->CalcStartTime(), 2.5);
        auto& f = NewItem<TExtCondWeather>(alt, group("TExtCondSubDataTimeSeriesFunctions"), 15, "TExtCondWeather",
                                           "Warmer outdoor");
        f.SetWeatherDataType(wdtTSFunctions);
        f.SetSymbol(QStringLiteral("WARM"));
        // The TAB is the stored form of the decimal mark, so the function adds 2.5 to the outdoor
        // temperature.
        f.SetFuncFormular(QStringLiteral("OUTDOOR(_)+2\t5"));
        f.SetDescription(QStringLiteral("two and a half warmer"));
        // Set directly before the update call, so that the new index and function are included
        // before the grid shows them.
        alt.FFullUpdateTimeseriesFlag = true;
        GetExtCondCalc()->TimeSeriesFullUpdate();
        dm->UpdateDataTree();
        for (const auto& item : dm->LeftSideMenu()->Items())
            if (item->SubId == 200) dm->LeftSideMenu()->tlMainClick(item->Node, false);
        kx::test::ProcessEventsFor(500);
        auto* grid = dynamic_cast<TKXDataOverviewTimeSeriesForm*>(dm->OverviewHost()->ActiveGrid());
        if (!grid) return 1;
        grid->imgExpand->click();
        TKXOverviewModel* m = grid->Grid()->Model();
        // Placing the cursor in the formula cell is what brings up the frames around the series
        // used.
        for (TKXOverviewRow* r : m->AllRows())
            if (r->Value(grid->colName).toString() == QLatin1String("Warmer outdoor"))
                grid->Grid()->setCurrentIndex(m->IndexOf(r, grid->colFunction));
        // Leaves time for the repainting after the cursor move; the picture is taken right after
        // it.
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}
