#include "online/ui/OnlineUi.h"

#include "app/ui/MainFormServices.h"
#include "online/ui/ClientForm.h"
#include "online/ui/OnlineClimateSeries.h"
#include "shell/ui/OptionsForm.h"
#include "timeseries/ui/TimeSeriesUi.h"

namespace kx {

void RegisterOnlineUi()
{
    OptionsFormHooks().CreateClientForm = [](QWidget* Parent) { return CreateClientFormPage(Parent); };
    // The online weather data: the selector on the map, then series of the project.
    ExtCondFormHooks().AddOnlineClimateTimeSeries = [](TKVSubData* Group) { AddOnlineClimateTimeSeries(Group); };
    MainFormServices().FetchOnlineClimateData = [](TKXMainForm&) { AddOnlineClimateTimeSeries(nullptr); };
}

void UnregisterOnlineUi()
{
    OptionsFormHooks().CreateClientForm = nullptr;
    ExtCondFormHooks().AddOnlineClimateTimeSeries = nullptr;
    MainFormServices().FetchOnlineClimateData = nullptr;
}

}  // namespace kx
