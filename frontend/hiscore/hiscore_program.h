// The hiscore program: after a qualifying race it inserts the pending result, lets the player
// enter three initials on the tyre (Arcade) or the letter cells (Grand Prix), shows the table and
// fades out. Its state and per-frame steps are shared with the initials entry.
#pragma once

#include <cstdint>

#include "frontend/hiscore/hiscore_pages.h"
#include "platform/game_record.h"
#include "platform/prim_buffers.h"
#include "platform/textures.h"

constexpr int32_t LETTER_COUNT = 26;
constexpr int32_t ARCADE_LETTER_TEXTURES = 27;  // A to Z and "!" for any other character
constexpr int32_t TYRE_STEPS = 26;
constexpr int32_t TYRE_PROFILE = 8;
constexpr int32_t TYRE_SIDES = TYRE_STEPS * TYRE_PROFILE;  // 208
constexpr int32_t TYRE_WORD_LETTERS = 14;
constexpr int32_t PROMPT_SPRITES = 6;  // DIR1A, DIR1B, DIR2A, DIR2B, TAGA, TAGB

struct SlotQuad;
using SlotEffect = void (*)(SlotQuad*);
struct SlotQuad {
    Prim Quad;
    SlotEffect Effect;
};

// One sway oscillator of the Arcade page.
struct Oscillator {
    int32_t Angle, Speed, Target, Direction;
};

struct HiscoreStateBlock {
    int32_t Slot;  // 0 to 2; after the Arcade confirmation the spin counter
    int32_t Letter[3];
    uint16_t DrumAngle, DrumTarget;
    int16_t Tilt;
    uint16_t Depth;
    int16_t Drop;
    uint16_t Done;
    TextureRect ArcadeLetters[ARCADE_LETTER_TEXTURES];
    TextureRect GpLetters[LETTER_COUNT][3];
    TextureRect Logo, NoBg;
    int32_t Prompts[PROMPT_SPRITES];  // sprite frames
    int32_t TitleFrame;
    SlotQuad Slots[3];
    Prim Background[4];
    Prim Overlay;
    int16_t TyrePoints[TYRE_STEPS][TYRE_PROFILE][3];
    Prim TyreSides[TYRE_SIDES];
    Prim Faces[TYRE_STEPS];
    Prim WordLetters[TYRE_WORD_LETTERS];
    int16_t WordPoints[TYRE_WORD_LETTERS][4][3];
    Oscillator Sway[3];
    int32_t SwayStart;
    HiscoreRow* Row;
};
extern HiscoreStateBlock* HiscoreState;

// The per-frame steps: input, drawing and animation; the entry screens set and switch them.
extern void (*HiscoreInputStep)();
extern void (*HiscoreDrawStep)();
extern void (*HiscoreEffectStep)();
extern uint16_t HiscoreDone;
// The buttons held this frame before the repeat filter (a release shows here, not in the
// filtered word, whose repeats leave gaps).
extern uint16_t HiscoreHeldPads;

// Runs the whole program; returns 0.
uint32_t RunHiscores();

// The sprites and textures of the two entry screens, from ARCSTUFF and GPSTUFF of "HISCORE".
void LoadArcadeHiscoreSet();
void LoadGpHiscoreSet();

// The four quarters of the backdrop (from ARCSTUFF), and their drawing.
void SetupHiscoreBackground();
void DrawHiscoreBackground();

// Once per complete input slot: text objects, then sprites.
void HiscoreLogic();
// Once per displayed frame: the menu buttons' repeat, then input, fade, drawing and animation.
void HiscoreFrame();

// The confirmation's sound: front-end voice 17 at (pan, 15), once.
void PlayConfirmSound(int32_t pan);

// Draws one quad of the program (a prim) as it stands.
void DrawHiscoreQuad(Prim& quad);

// Called once per displayed frame after the drawing when set (tests look at the screen there).
extern void (*HiscoreFrameObserver)();
