// The program's start-up as the executable runs it, and as the tests that start the
// program run it: every folder's units in the program's order, then, with windows, the
// windows layers and what they answer for the core.
#pragma once

namespace kx {

class TStartup;

// Registers everything the program needs before its main block. Windows: the program
// shows windows (a display, or an offscreen run); without, it stays headless and the
// core keeps its headless answers.
void StartProgramUnits(TStartup& Startup, bool Windows);

// The executable's main block once its application object exists: the start-up, then the
// main window (Windows) or the headless run. A start-up error goes to stderr with exit
// code 1.
int RunProgram(bool Windows);

}  // namespace kx
