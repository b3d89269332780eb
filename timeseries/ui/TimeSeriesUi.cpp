#include "timeseries/ui/TimeSeriesUi.h"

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
    static TExtCondFormHooks hooks;
    return hooks;
}

void RegisterTimeSeriesUi()
{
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
