// The race's waits on the other machine of a linked game: the wait that brings both machines
// into step before each session, and the page the input queue shows while the link has gone
// quiet during a race.
#pragma once

#include <cstdint>

// Before each session of a linked race (and after a playback, linked or not): both queues start
// afresh and the linked exchange runs again; "WAITING FOR OTHER PLAYER" shows over the backdrop
// until the first slot both machines filled is complete, the link is down or given up (START on
// the dead-link page), or the program quits. A fade still running is stopped where it stands.
// The wait keeps real time on a fast clock; the race's steps after it do not (LinkPacedBySteps).
void LinkWaitForOther();

// One displayed frame of the wait while the link is alive, and while it is dead (START with
// flag 0 gives the link up).
void LinkWaitFrame();
void LinkDeadFrame(int32_t flag);

// The input queue's hook while the link is dead during a race: the dead-link page until the
// other machine's pads come again (the page fades in and the race goes on linked) or START
// gives the link up and the race goes on, this machine alone. The page keeps real time on a fast
// clock, as the wait does.
void LinkLost();
