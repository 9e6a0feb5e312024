// The race's waits on the other machine of a linked game: the wait that brings both machines
// into step before each session, and the hook the input queue calls while the link has gone
// quiet during a race. The race is not drawn yet: the pages' texts go to the debug output.
#pragma once

// Before each session of a linked race: both queues start afresh and the linked exchange runs
// again; returns once the first slot both machines filled is complete, the link is down or given
// up (START held on this machine while the other one has gone quiet), or the program quits. The
// wait keeps real time on a fast clock; the race's steps after it do not (LinkPacedBySteps).
void LinkWaitForOther();

// The input queue's hook while the link is dead during a race: waits until the other machine's
// pads come again, or until START held gives the link up and the race goes on, this machine
// alone.
void LinkLost();
