// The 33 ms input tick (placeholder until the tick exists).
#pragma once

void TrapVBL();
void StopVBL();
