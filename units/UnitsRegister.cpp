#include "units/UnitsRegister.h"

namespace kx {

void RegisterUnitsUnits()
{
    // Each item and calculation object of the folder registers its stream class,
    // factory and hooks here, in the order the program needs them.
}

void FinalizeUnitsUnits()
{
}

}  // namespace kx
