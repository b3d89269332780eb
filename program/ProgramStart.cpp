#include "program/ProgramStart.h"

#include "app/Startup.h"
#include "app/ui/ProgramEntry.h"
#include "foundation/ui/FoundationUi.h"
#include "overviews/ui/KVDataGroupForm.h"
#include "overviews/ui/OverviewsUiRegister.h"

namespace kx {

void StartProgramUnits(TStartup& Startup, bool Windows)
{
    if (Windows)
        Startup.FoundationWindows = [](TUnitList& Units) {
            RegisterFoundationUi();
            Units.Add(QStringLiteral("FoundationUi"), [] { UnregisterFoundationUi(); });
        };
    Startup.InitUnits();
    // Groups of the data tree are read in every run, also headless.
    RegisterDataGroupClasses();
    if (!Windows) return;
    RegisterAppUi(Startup);
    RegisterOverviewsUi(Startup);
}

}  // namespace kx
