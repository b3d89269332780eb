#include "overviews/ui/OverviewsUiRegister.h"

#include "app/Startup.h"
#include "overviews/ui/KXDataMainForm.h"

namespace kx {

void RegisterOverviewsUi(TStartup& Startup)
{
    (void)Startup;
    RegisterDataMainWindow(Startup);
}

}  // namespace kx
