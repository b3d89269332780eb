#include "editors/ui/UnitEditorsRegister.h"

#include "document/FormDataRegister.h"
#include "document/ui/KVBaseForm.h"
#include "editors/ECUCallbackMethods.h"
#include "editors/ui/ECUMenu.h"
#include "editors/ui/EUProductionUnit.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "units/EnergyPlant.h"

namespace kx {

void RegisterUnitEditors()
{
    RegisterDataFormClass(QStringLiteral("TEUProductionUnit"), [] { return new TEUProductionUnit(); });
    TFormDataRegister& reg = FormDataRegister();
    if (reg.NdxFromClassName(QStringLiteral("TEUProductionUnit")) < 0)
        reg.RegisterDataForm(QString(), QStringLiteral("TEUProductionUnit"), QStringLiteral("TEnergyPlant"), QString(),
                             -1, kdEnergyPlant);
    InstallEnergyPlantSetDataHooks();
    TOverviewGridHooks& grid = OverviewGridHooks();
    grid.BuildAddUnitMenu = &BuildAddUnitMenu;
    grid.UnitTypeToFormClassName = &UnitTypeToFormClassName;
    grid.SetupNewProductionUnit = [](TKVBaseData* Item, TKVSubData* Node, int32_t Type) {
        SetupNewProductionUnit(dynamic_cast<TEnergyPlant*>(Item), Node, Type);
    };
}

}  // namespace kx
