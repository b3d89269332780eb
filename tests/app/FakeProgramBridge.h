// A bridge for the program's calculation run in tests: every period builds, solves and
// collates at once and counts its calls.
#pragma once

#include <atomic>

namespace kx::test {

void InstallFakeProgramBridge();
void RemoveFakeProgramBridge();
int FakeProgramBridgeSolves();
// The class of the run the current alternative calculates with is the program's.
bool MakesProgramCalculationRun();

}  // namespace kx::test
