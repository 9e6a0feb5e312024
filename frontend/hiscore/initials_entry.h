// The initials entry of the hiscore program: the Arcade tyre with its 26 letters and the Grand
// Prix letter cells, their common controls, and what each screen does after the confirmation.
#pragma once

#include <cstdint>

#include "frontend/hiscore/hiscore_program.h"

constexpr int32_t REPEAT_DELAY_FRAMES = 15;
constexpr int32_t REPEAT_RATE_FRAMES = 8;
constexpr int32_t DRUM_STEP = 158;  // angle units between two letters of the tyre
constexpr uint16_t DRUM_START = 4108;
constexpr int16_t TILT_START = -256;
constexpr uint16_t DEPTH_START = 4544;
constexpr uint16_t DEPTH_END = 8640;
constexpr int16_t DROP_END = 10000;
constexpr int32_t ARCADE_TIME_OUT = 600;
constexpr int32_t GP_TIME_OUT = 1200;
constexpr int32_t BRIGHTNESS_ENTRIES = 2048;

// The screens' counters; each starts at its initial value whenever the hiscore program runs.
struct EntryCounters {
    int32_t ArcadeFrames;  // after the confirmation
    int32_t ArcadeLatch;   // cross seen released after the confirmation
    int32_t ArcadeReturn;  // distance of the page, 520 down to 320
    int32_t ArcadeColour;  // colour steps, up to 200
    int32_t GpFrames;
    int32_t GpLatch;
    int32_t GpReveal;  // 0 up to 256
    int32_t GpScroll;  // 400 down to -60
    bool GpPageBuilt;
};
extern EntryCounters Entry;
extern int32_t GpPromptCycle;  // runs on from one use to the next

void ResetEntryCounters();

// Set up the two screens (the Arcade one also inserts the result into its table).
void StartArcadeHiscore();
void StartGpHiscore();

// The input steps while entering.
void EnterArcadeInitials();
void EnterGpInitials();

// Slot effects.
void HighlightSlot(SlotQuad* slot);
void DimSlot(SlotQuad* slot);

// The tyre: its points, faces and side quads; the shading table and the per-frame shading.
void BuildTyre();
int32_t TyreBrightness(int32_t angle);
void ShadeTyre();
// One frame of the drum's turn towards its target, the short way.
void TurnDrum();
// The drum angle that shows a letter.
uint16_t DrumTargetFor(int32_t letter);
// The face index (0 to 25) under the selection for a drum angle, and the letter a face shows.
int32_t SelectedFace(uint16_t angle);
int32_t FaceLetter(int32_t face);

void DrawArcadeEntry();
void SwayArcadePage();
void ArcadeEntryDone();
void ReturnArcadePage();

void PlaceGpSlot(int32_t slot);
void DrawGpEntry();
void GpEntryDone();
void RevealGpPage();
void ScrollGpPage();
