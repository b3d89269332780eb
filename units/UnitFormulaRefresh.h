// The one place where the formula objects of a unit (its curve cells, the heat pump's
// temperatures, the collector's losses) are compiled anew. A calculation's threads
// evaluate the objects of the alternative it calculates, which the run compiled at its
// first build: what a person does beside the run (a report, a chart or an editor opened
// while it waits) leaves them alone. tests/units' census fails a call of the compiling
// updates outside this file.
#pragma once

#include <QtCore/QString>

namespace kx {

class TEnergyPlant;
class TEnergyPlantCalc;

// True while a person acts beside a run on the alternative it calculates (or one of its
// units): its formula objects are the run's until it ends.
bool FormulasHeldByRun(const TEnergyPlantCalc& Calc);
bool FormulasHeldByRun(const TEnergyPlant& Unit);

// The unit's own refresh of its curve cells (UpdatePowerUnitsInPowercurves); nothing
// while the run holds the unit.
void CompileUnitCurveFormulas(TEnergyPlant& Unit, QString& Msg, bool FreeFirst);
// The heat pump's four temperature formulas compiled anew: true when they compile.
// False, the run's objects kept, while the run holds the unit: its design figures are
// then not evaluated beside the run.
bool CompileHeatPumpFormulas(TEnergyPlant& Unit);
// The collector's or panel's loss formula compiled anew (not while the run holds it).
void CompileSolarFormulas(TEnergyPlant& Unit);

}  // namespace kx
