// The program wired at the top: the real programs and services in the tables the lower layers
// call up through.
#pragma once

#include "platform/entry.h"

// The platform's hook table with the real front end, race, sequence runner, sound timer, CD
// music, start-up projection and the race's view of the record.
ProgramHookTable DefaultProgramHooks();

// Puts DefaultProgramHooks into ProgramHooks, the 3-D engine's projection into the display's
// hooks and the sound's release into the pool's hand-over; main calls it before the entry, and so
// do tests that run the program's own start-up.
void InstallProgram();
