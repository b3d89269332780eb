#include "overviews/ui/OverviewsUiRegister.h"

#include "app/Startup.h"

namespace kx {

void RegisterOverviewsUi(TStartup& Startup)
{
    (void)Startup;
}

}  // namespace kx
