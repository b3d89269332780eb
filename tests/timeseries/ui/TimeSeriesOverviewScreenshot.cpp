// "kx_tests_timeseries_ui --kx-child TimeSeriesOverviewScreenshot <file.png>" starts the
// program with its main window, adds a year of hourly outdoor temperatures and a function
// of it, and saves the time-series overview as the ribbon's button opens it. For looking
// at it under a real (or Xvfb) X display; see docs/testing.md.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "platform/rtl/DateUtils.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/TimeSeriesOverviewFrm.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTableWidget>

#include <cmath>

namespace {

// Finds the group below node 200 whose data class name is GroupClass, has NewData create a weather
// series in it, then sets the symbol on the data and the name on its tree node. The search runs
// through all children, so the last match counts; with no match, group stays null and is passed on
// as it is. Returns null when the created object is not a TExtCondWeather, which the caller must
// check.
kx::TExtCondWeather* AddSeries(kx::TKVMain& Alt, const char* GroupClass, int32_t Type, const char* Form,
                               const char* Name, const char* Symbol)
{
    using namespace kx;
    TKVSubData* ext = Alt.SubDataById(200);
    TKVSubData* group = nullptr;
    for (int32_t i = 0; ext && i < ext->SubData().Count(); ++i)
        if (ext->SubData().Items(i).DataClassName() == QLatin1String(GroupClass)) group = &ext->SubData().Items(i);
    auto* w = dynamic_cast<TExtCondWeather*>(Alt.NewData(group, Type, true, QStringLiteral("New"), QLatin1String(Name),
                                                         QStringLiteral("TExtCondWeather"), QLatin1String(Form), nullptr,
                                                         nullptr, true, true, false, false, 0, QLatin1String(Symbol),
                                                         QLatin1String(Name)));
    if (!w) return nullptr;
    w->SetSymbol(QLatin1String(Symbol));
    Alt.GetSubData(w)->SetName(QLatin1String(Name));
    return w;
}

}  // namespace

KX_TEST_CHILD(TimeSeriesOverviewScreenshot)
{
    using namespace kx;
    const QString file = args.value(0, QStringLiteral("/tmp/kx-time-series-overview.png"));
    std::unique_ptr<TStartup> startup;
    if (kx::test::StartProgramForPicture(startup, "shot") != 0) return 1;
    // Declared outside the block because the timer's handler sets it and the report reads it after
    // the main window is gone.
    bool saved = false;
    {
        TKXMainForm form;
        form.resize(1280, 800);
        form.show();
        TKVMain& alt = *KVMainList().Items(0);
        if (auto* cond = dynamic_cast<TExtCond*>(alt.SubDataById(200)->BaseData())) {
            // 2024 is a leap year, so this period spans 366 days, the same length as the hourly
            // loop below fills.
            cond->SetCalcStart(EncodeDate(2024, 1, 1));
            cond->SetCalcEnd(EncodeDate(2025, 1, 1));
        }
        TExtCondWeather* t = AddSeries(alt, "TExtCondSubDataTimeSeries", 10, "TExtCondWeatherForm", "Outside", "T");
        TExtCondWeather* f =
            AddSeries(alt, "TExtCondSubDataTimeSeriesFunctions", 15, "TTSfunctionsfrm", "Fahrenheit", "TF");
        if (!t || !f) return 1;
        t->SetWeatherUnit(QStringLiteral("°C"));
        f->SetWeatherUnit(QStringLiteral("°F"));
        f->SetFuncFormular(QStringLiteral("T(_)*1.8+32"));
        f->SetDescription(QStringLiteral("The outside temperature in Fahrenheit"));
        const TDateTime start = EncodeDate(2024, 1, 1);
        for (int h = 0; h < 366 * 24; ++h) {
            const double day = h / 24.0;
            // Dates count in days, so hour h lies at start + h / 24. The yearly wave is lowest at
            // day 15 and the daily one at 3 o'clock; hour 0 gives 8 - 9.67 - 2.83, about -4.5.
            t->WeatherData().InsertTimeValue(start + day, 8 - 10 * std::cos(2 * M_PI * (day - 15) / 366) -
                                                              4 * std::cos(2 * M_PI * (h % 24 - 3) / 24.0));
        }
        alt.FFullUpdateTimeseriesFlag = true;
        if (TExtCondCalc* calc = GetExtCondCalc()) calc->TimeSeriesFullUpdate();
        // The timer has to be started before the overview opens, because that call returns only
        // after the dialog closes; the handler runs inside the dialog's event loop. If another
        // widget is modal by then, saved stays false.
        QTimer::singleShot(1500, &form, [&] {
            auto* dlg = dynamic_cast<TTimeSeriesOverviewform*>(QApplication::activeModalWidget());
            if (!dlg) return;
            dlg->tvTimeSeriesOverview->setCurrentCell(1, TTimeSeriesOverviewform::colTsName);
            // Focusing a cell frames its precedents and dependents, so pending events are handled
            // first to get them painted before the grab.
            kx::test::ProcessEventsFor(300);
            saved = dlg->grab().save(file, "PNG");
            dlg->OKBtnClick();
        });
        ShowTimeSeriesOverview(&form);
    }
    return kx::test::ReportPicture(saved, file);
}
