// "kx_tests_timeseries_ui --kx-child WeatherFormScreenshot <file.png>" starts the program
// with its main window and shows a time series of a year of hourly outdoor temperatures
// in its window; "--kx-child CarpetScreenshot <file.png>" saves the carpet of that series
// as the investigator draws it. For looking at them under a real (or Xvfb) X display;
// see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVMainDataForms.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "platform/rtl/DateUtils.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/ExtCondWeatherFrm.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>

#include <cmath>

namespace {

// A project of 2024 with one series "Outside" (symbol T): a daily and a yearly swing.
kx::TExtCondWeather* AddOutsideTemperature(kx::TKVMain& Alt)
{
    using namespace kx;
    TKVSubData* ext = Alt.SubDataById(200);
    // Null tells the callers that there is no series to show; both then end with exit code 1.
    if (!ext) return nullptr;
    if (auto* cond = dynamic_cast<TExtCond*>(ext->BaseData())) {
        // The period covers the same 366 days as the points inserted below, 2024 being a leap
        // year.
        cond->SetCalcStart(EncodeDate(2024, 1, 1));
        cond->SetCalcEnd(EncodeDate(2025, 1, 1));
    }
    // The loop runs to the end, so with several time series groups the last one is used.
    TKVSubData* group = nullptr;
    for (int32_t i = 0; i < ext->SubData().Count(); ++i)
        if (ext->SubData().Items(i).DataClassName() == QLatin1String("TExtCondSubDataTimeSeries")) group = &ext->SubData().Items(i);
    auto* w = dynamic_cast<TExtCondWeather*>(Alt.NewData(group, 10, true, QStringLiteral("New"), QStringLiteral("Outside"),
                                                         QStringLiteral("TExtCondWeather"), QStringLiteral("TExtCondWeatherForm"),
                                                         nullptr, nullptr, true, true, false, false, 0, QStringLiteral("T"),
                                                         QStringLiteral("Outside")));
    if (!w) return nullptr;
    w->SetSymbol(QStringLiteral("T"));
    w->SetWeatherUnit(QStringLiteral("°C"));
    const TDateTime start = EncodeDate(2024, 1, 1);
    // One point per hour, 8,784 in all; a TDateTime counts days, so h / 24.0 is the offset from
    // the start. The yearly swing is lowest at day 15 and the daily one at 03:00: h = 363 gives
    // about 8 - 10 - 4 = -6. Half a year and half a day on, h = 4767 gives about 8 + 10 + 4 = 22.
    for (int h = 0; h < 366 * 24; ++h) {
        const double day = h / 24.0;
        w->WeatherData().InsertTimeValue(start + day, 8 - 10 * std::cos(2 * M_PI * (day - 15) / 366) -
                                                          4 * std::cos(2 * M_PI * (h % 24 - 3) / 24.0));
    }
    // Runs after the last insert, so that the calculation sees the whole year.
    if (TExtCondCalc* calc = GetExtCondCalc()) calc->UpdateInternalData(1, 0);
    return w;
}

}  // namespace

KX_TEST_CHILD(WeatherFormScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-weather-form.png"));
    // Declared outside the inner block so that the started program outlives the main form, which
    // is destroyed at the block's end.
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        TExtCondWeather* w = AddOutsideTemperature(alt);
        auto* dm = dynamic_cast<TKXDataMainForm*>(form.DataFormOf(&alt));
        if (!dm || !w) return 1;
        // The series was added after the form was built, so the tree is updated and its model
        // synced before IndexOf looks the series up.
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        dm->DataTree()->setCurrentIndex(dm->DataTreeModel()->IndexOf(alt.GetSubData(w)));
        // Setting the current index in code is not a mouse click, so the click handler is called
        // directly to open the series' form.
        dm->TreeView1Click();
        // Without this check a picture of some other form could be saved and reported as a
        // success.
        if (!dynamic_cast<TExtCondWeatherForm*>(ActiveDataForm(alt))) return 1;
        // Lets the event loop lay out and paint the new form before it is grabbed.
        kx::test::ProcessEventsFor(1500);
        saved = form.grab().save(file, "PNG");
    }
    return kx::test::ReportPicture(saved, file);
}

KX_TEST_CHILD(CarpetScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-carpet.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    bool saved = false;
    {
        TKXMainForm form;
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        TExtCondWeather* w = AddOutsideTemperature(alt);
        if (!w) return 1;
        TTimeValueAr lines;
        w->WeatherData().ExtractArray(lines);
        // Set before the investigator is opened, because that call blocks while the window is up.
        // The timer has inv as its context, so it does not fire if the form is gone by then;
        // reject() comes after the grab and ends the blocking call.
        OnInvestigatorShown() = [&](TTimeSeriesInvestigatorForm& inv) {
            // Taken once the modal window is up and drawn.
            QTimer::singleShot(1000, &inv, [&] {
                saved = inv.grab().save(file, "PNG");
                inv.reject();
            });
        };
        ShowTimeSeriesInvestigator(w, lines, w->WeatherUnit(), w->GetDataName(), QString(), QString());
        // The hook outlives this block while its lambda refers to locals such as saved and file,
        // so it is cleared before they go.
        OnInvestigatorShown() = nullptr;
    }
    return kx::test::ReportPicture(saved, file);
}
