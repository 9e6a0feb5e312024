// The front end's information tables. For now they hold only what the race start needs: the
// first driver of each team, as the driver roster orders them.
#include "frontend/content/content_tables.h"

#include "frontend/engine/screen_engine.h"
#include "platform/game_record.h"

namespace {

constexpr int32_t FIRST_DRIVER[TEAM_COUNT] = {0, 2, 4, 6, 10, 13, 15, 18, 21, 24, 27, 31, 33};

}  // namespace

void InitFrontEndContent() {
    ScreenEngineState.CircuitCount = SEASON_ROUNDS;
}

int32_t TeamFirstDriver(int32_t team) {
    return team >= 0 && team < TEAM_COUNT ? FIRST_DRIVER[team] : 0;
}
