// The display side of a race: the screen values, pool, replay buffer, sprite frames, fonts and
// race sound set up when a circuit loads, and the 3-D picture of every displayed frame: camera,
// sky, backdrop, scenery, racing line, cars, the player arrow and the tasks.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

constexpr int32_t RACE_SPRITE_FRAME_COUNT = 68;
constexpr int32_t RACE_SPRITES = 39;
constexpr int32_t RACE_SPRITE_FRAMES = 128;
constexpr int32_t RACE_STRINGS = 90;
constexpr int32_t RACE_CARS_DRAWN = 10;
constexpr int32_t CAR_LIGHT_FULL = 144;
constexpr int32_t CAR_LIGHT_TUNNEL = 32;
constexpr int32_t CAR_LIGHT_STEP = 8;
constexpr int32_t ARROW_HEIGHT = 356;
constexpr int32_t ARROW_SIZE = 28;
constexpr int32_t ARROW_RANGE = 22000;
constexpr uint32_t REPLAY_BUFFER_BYTES = 10240;
// The draw-distance settings: LOW, MEDIUM, HIGH, MAX; a value past MAX counts as HIGH.
constexpr uint8_t DRAW_HIGH = 2;
constexpr uint8_t DRAW_SETTINGS = 4;

// The texture names of PARTY.SPR's frames, in the order the loader adds them.
extern const char* const RaceSpriteNames[RACE_SPRITE_FRAME_COUNT];

// The frame index of the first of each run of digits and of each single frame others draw.
struct RaceSpriteFrameIndices {
    int32_t Number0, WhiteNum, RedNum0, ArcNum0, ArcMph, ArcSlash, ArcShift, TagA, TagB, FirstPlace,
        SmlDigi0, SmlMph, SmlShift, NoseCone, RearWing, Go, Fuel, Brake, Slicks, Wets, More, Less,
        Down5, FuelGage, Replay, Logo;
};
extern RaceSpriteFrameIndices RaceSpriteFrames;

// The race fonts' indices: BRISKO3A, ARCADE3 and TIMENUMS.
extern int32_t MainFont, ArcadeFont, TimingFont;

// The sky switch of the pause menu (1 on).
extern uint8_t SkyEnabled;
// Each car's light level: 144 in the open, down to 32 in a tunnel.
extern int32_t CarLightLevel[26];  // one per car (MAX_CARS)
// The camera of the frame being drawn (rotation world to view, translation the eye).
extern FixedMatrix RaceCamera;

// Once per circuit load, before the world: screen values, pool, replay buffer, frame clock,
// sprites, strings, fonts and race sound.
void InitRaceGraphics();
// The loader given to InitSprites: PARTY.SPR of the SPRITES set and its frames in order.
void RaceSpriteLoader();
// At every session start: no sprites or texts, the primitive buffers as set up.
void ClearRaceDisplay();
// After the car models are loaded: each team's near, far and minimal model ids into its roster
// entry, where the grid placement gives them to the team's cars.
void TakeTeamCarModels();
// After the world is loaded: circuit 15's mesh bounds.
void BuildColourRamps();
// Once per displayed frame: the 3-D picture from the view camera.
void DrawRaceScene();
// Called by DrawRaceScene: at most 10 cars, the viewed car first; the tunnel light fade; the
// player arrow.
void DrawRaceCars();

// The world behind the cars as the race draws it from a camera: the sky (circuit 4's bands), the
// backdrop model and the scenery, and the racing-line aid from `line` when it is given.
// DrawRaceScene uses it; so does the data builder's circuit viewer.
struct LineNode;
const LineNode* DrawRaceWorld(const FixedMatrix& camera, int32_t circuit, bool sky,
                              const LineNode* line);

// The projection for GameVars.DrawDistance (a value past MAX becomes HIGH) and the texture
// filter for GameVars.Filtering. The race set-up and the screen options page call it.
void ApplyDrawDistance();
