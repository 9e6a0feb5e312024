// The start of every session: the start time, the light gantry over the grid with its five
// lights, and the staged start sequence with its spoken calls that releases the cars.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

constexpr uint32_t START_TIME_MS = 7000;
constexpr int32_t START_LIGHT_COUNT = 5;

// The light layout, set by SetupStartLights.
struct StartLightLayout {
    int32_t Count;
    int32_t Interval;  // steps between two lights: one second
    int32_t FirstX;
    int32_t StepX;
    int32_t Y;
    int32_t Z;
    int32_t GlowSpacing;
};
extern StartLightLayout StartLightValues;

// The start-light task's data.
struct StartLights {
    FixedMatrix Pose;  // the gantry's rotation and position (x, ground z, height)
    ShortVector Lights[START_LIGHT_COUNT];
    int16_t Pad[START_LIGHT_COUNT];  // the zero word after each light
    int16_t Timer;                   // counts down by 1 per step
    int16_t TimerEnd;                // the step after the timer passes it ends the task
};

// Colours of the lights: the first green, the others red.
constexpr uint32_t START_LIGHT_GREEN = 0x00C000;
constexpr uint32_t START_LIGHT_RED = 0xC00000;
constexpr int32_t START_LIGHT_GLOW_SIZE = 30;

// At every session start: the start time, and outside a demo the gantry over the viewed car's
// grid slot (nothing when the task pool is full).
void SetupStartLights();
// The start lights' task handler.
int32_t StartLightsTaskHandler(void* data, int32_t message);
// A glow at a light point in the current matrix's frame: a square of half size `size` seen at
// the point's depth, drawn only when it lies wholly on the 640 x 480 screen. 1 when drawn.
int32_t DrawLightGlow(const ShortVector& light, int32_t size, int32_t sprite, uint32_t colour);
// Once per logic step after the race clock: the spoken calls and the start itself (the start
// moment taken, the players released).
void UpdateStartSequence();
// The start sequence's speech counter: each stage speaks only when the stages before it ran.
extern int32_t StartSpeechCount;
