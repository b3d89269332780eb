/*
 * Connects the time-series windows to the rest of the program through a form factory and
 * callbacks. RegisterTimeSeriesUi fills in both, so that the windows can be created by class name
 * or opened through a hook. ExtCondFormHooks hands out the one shared hook record, whose members
 * stay empty until something assigns them.
 */
#include "timeseries/ui/TimeSeriesUi.h"

#include "formula/ui/KxChartView.h"
#include "foundation/GridClock.h"
#include "timeseries/ExtCondCalc.h"
#include "document/NeighbourServices.h"
#include "document/ui/KVBaseForm.h"
#include "timeseries/ui/ExtCondBaseForms.h"
#include "timeseries/ui/ExtCondWeatherFrm.h"
#include "timeseries/ui/ExternalC.h"
#include "timeseries/ui/TimeSeriesOverviewFrm.h"

#include <QtWidgets/QWidget>

namespace kx {

TExtCondFormHooks& ExtCondFormHooks()
{
    // Built on the first call, so it exists whichever code asks for it first.
    static TExtCondFormHooks hooks;
    return hooks;
}

void RegisterTimeSeriesUi()
{
    // Charts over time name the grid's clock on their time axis.
    TKxChart::DateTimeClockName() = [] {
        // Looked up at each call, so the axis follows the current calculation; without one the
        // name is empty.
        TExtCondCalc* calc = GetExtCondCalc();
        return calc ? GridClockName(calc->TimeZoneInfo()) : QString();
    };
    RegisterDataFormClass(QStringLiteral("TExternalC"), [] { return new TExternalC(); });
    RegisterDataFormClass(QStringLiteral("TExtCondTimeSeriesBaseForm"), [] { return new TExtCondTimeSeriesBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TExtCondTimeSeriesFunctionsBaseForm"),
                          [] { return new TExtCondTimeSeriesFunctionsBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TExtCondIndexesBaseForm"), [] { return new TExtCondIndexesBaseForm(); });
    RegisterDataFormClass(QStringLiteral("TExtCondWeatherForm"), [] { return new TExtCondWeatherForm(); });
    RegisterDataFormClass(QStringLiteral("TTSfunctionsfrm"), [] { return new TTSfunctionsfrm(); });
    InstallExtCondSetHooks();
    BaseFormHooks().ShowTimeSeriesOverview = [] { ShowTimeSeriesOverview(dynamic_cast<QWidget*>(GetMainWindowIntf())); };
}

}  // namespace kx
