// The front end's use of the season's rosters: filling them, and a team's first driver.
#include "frontend/content/content_tables.h"
#include "race/rosters.h"

void SetupRosters() {
    InitDriverRoster();
    InitTeamRoster();
}

int32_t TeamFirstDriver(int32_t team) {
    for (int32_t driver = 0; driver < DRIVER_COUNT; ++driver) {
        if (DriverRoster[driver].Team == team) return driver;
    }
    return 0;
}
