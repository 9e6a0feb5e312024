// The front end's information tables of teams, drivers, circuits and music, filled at every front
// end start.
#pragma once

#include <cstdint>

// Fills the tables in the record's language and sets CircuitCount to 17.
void InitFrontEndContent();

// The driver number of a team's first driver (0 for a team number outside 0..12).
int32_t TeamFirstDriver(int32_t team);
