// The front-end programs as the control loop sees them: the menus and the sequence runner.
#pragma once

#include <cstdint>

// The menu program; returns 0. Leaves with Quit 0 and NextRun NEXT_RUN_NORMAL when a race is to
// start, with Quit 1 when the player quit, and at once whenever Quit becomes 1 in its loop.
uint32_t RunFrontEnd();

// Runs what the record's SequenceKind asks for (credits, hiscore entry); returns 0.
uint32_t RunSequence();
