// The front end's information tables. For now they hold what the race start needs.
#include "frontend/content/content_tables.h"

#include "frontend/engine/screen_engine.h"
#include "platform/game_record.h"

void InitFrontEndContent() {
    ScreenEngineState.CircuitCount = SEASON_ROUNDS;
}
