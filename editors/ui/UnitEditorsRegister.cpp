/*
 * Connects the unit editors to the rest of the program at start-up. Form class names are first
 * tied to functions that create the windows, then entered in the form data register as editors of
 * TEnergyPlant data, and finally the store hooks and the overview grid's callbacks are set. The
 * class name strings are the link between the first two steps, so a name has to be spelled alike
 * in both.
 */
#include "editors/ui/UnitEditorsRegister.h"

#include "document/FormDataRegister.h"
#include "document/ui/KVBaseForm.h"
#include "editors/ECUCallbackMethods.h"
#include "editors/ui/ECUMenu.h"
#include "editors/ui/EUBase.h"
#include "editors/ui/EUBlowOff.h"
#include "editors/ui/EUElectrolyzerFrm.h"
#include "editors/ui/EUHeatPumpfrm.h"
#include "editors/ui/EUHeatStorage.h"
#include "editors/ui/EUProductionUnit.h"
#include "editors/ui/EUSolarForms.h"
#include "editors/ui/EUWindFarm.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "units/EnergyPlant.h"

namespace kx {

void RegisterUnitEditors()
{
    RegisterDataFormClass(QStringLiteral("TEUProductionUnit"), [] { return new TEUProductionUnit(); });
    RegisterDataFormClass(QStringLiteral("TEUHeatPumpForm"), [] { return new TEUHeatPumpForm(); });
    RegisterDataFormClass(QStringLiteral("TEUWindfarmfrm"), [] { return new TEUWindfarmfrm(); });
    RegisterDataFormClass(QStringLiteral("TEUElectrolyzerForm"), [] { return new TEUElectrolyzerForm(); });
    RegisterDataFormClass(QStringLiteral("TEUHeatStorage"), [] { return new TEUHeatStorage(); });
    RegisterDataFormClass(QStringLiteral("TEUBlowOff"), [] { return new TEUBlowOff(); });
    // This class gets a factory but no entry in the list below, so it can be created by name
    // without being registered here as an editor of TEnergyPlant data.
    RegisterDataFormClass(QStringLiteral("TEnergyUnitBase"), [] { return new TEnergyUnitBase(); });
    RegisterDataFormClass(QStringLiteral("TEUSolarVoltaicform"), [] { return new TEUSolarVoltaicform(); });
    RegisterDataFormClass(QStringLiteral("TEUSolarHeatCollectorform"), [] { return new TEUSolarHeatCollectorform(); });
    RegisterDataFormClass(QStringLiteral("TEUSolarHeatTubeCollectorform"),
                          [] { return new TEUSolarHeatTubeCollectorform(); });
    // Names already present are skipped, so a repeated call adds no second entry and leaves the
    // existing order alone.
    TFormDataRegister& reg = FormDataRegister();
    // The general editor first: a node made without a form class finds it by the data class.
    for (const char* form : {"TEUProductionUnit", "TEUHeatPumpForm", "TEUWindfarmfrm", "TEUElectrolyzerForm", "TEUHeatStorage",
                             "TEUBlowOff", "TEUSolarVoltaicform", "TEUSolarHeatCollectorform",
                             "TEUSolarHeatTubeCollectorform"})
        if (reg.NdxFromClassName(QLatin1String(form)) < 0)
            reg.RegisterDataForm(QString(), QLatin1String(form), QStringLiteral("TEnergyPlant"), QString(), -1,
                                 kdEnergyPlant);
    InstallEnergyPlantSetDataHooks();
    TOverviewGridHooks& grid = OverviewGridHooks();
    grid.BuildAddUnitMenu = &BuildAddUnitMenu;
    grid.UnitTypeToFormClassName = &UnitTypeToFormClassName;
    // The grid works with the general TKVBaseData, so the item is cast to TEnergyPlant here; the
    // cast gives null for an item of another class, and that null is passed on.
    grid.SetupNewProductionUnit = [](TKVBaseData* Item, TKVSubData* Node, int32_t Type) {
        SetupNewProductionUnit(dynamic_cast<TEnergyPlant*>(Item), Node, Type);
    };
}

}  // namespace kx
