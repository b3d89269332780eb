#include "units/UnitsRegister.h"

#include "units/ElectrolyzerData.h"
#include "units/HeatPumpData.h"
#include "units/HydroStorageData.h"

namespace kx {

void RegisterUnitsUnits()
{
    // Each item and calculation object of the folder registers its stream class,
    // factory and hooks here, in the order the program needs them.
    // The parts of a unit, streamed as its nested objects.
    RegisterClass(THydroStorageData::StaticClassInfo());
    RegisterClass(THeatPumpData::StaticClassInfo());
    RegisterClass(TElectrolyzerData::StaticClassInfo());
}

void FinalizeUnitsUnits()
{
}

}  // namespace kx
