// The program's calculation: a calculation run of the current alternative over the
// engine data bridge, registered at start-up as the class every alternative
// calculates with.
#pragma once

#include "document/Calculation.h"

#include <memory>

namespace kx {

class TKVMain;

std::unique_ptr<TCalculation> MakeProgramCalculation(TKVMain* Alternative);
// Makes the calculation run the default calculation class of new alternatives.
void RegisterProgramCalculation();

}  // namespace kx
