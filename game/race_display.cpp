// The race's display set-up and the drawing of its 3-D scene.
#include "game/race_display.h"

const char* const RaceSpriteNames[RACE_SPRITE_FRAME_COUNT] = {};
RaceSpriteFrameIndices RaceSpriteFrames{};
int32_t MainFont = 0, ArcadeFont = 0, TimingFont = 0;
uint8_t SkyEnabled = 1;
int32_t CarLightLevel[26]{};
FixedMatrix RaceCamera{};

void InitRaceGraphics() {}
void RaceSpriteLoader() {}
void ClearRaceDisplay() {}
void BuildColourRamps() {}
void DrawRaceScene() {}
void DrawRaceCars() {}
const LineNode* DrawRaceWorld(const FixedMatrix&, int32_t, bool, const LineNode* line) {
    return line;
}
