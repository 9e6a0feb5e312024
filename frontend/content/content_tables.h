// The front end's information tables of teams, drivers, circuits and music, filled at every front
// end start.
#pragma once

#include <cstdint>

// Fills the tables in the record's language and sets CircuitCount to 17.
void InitFrontEndContent();

// The season's driver and team rosters, filled from their constants.
void SetupRosters();

// The driver number of a team's first driver, from the driver roster (0 for a team it lacks).
int32_t TeamFirstDriver(int32_t team);
