// The crash of two cars touching, on voice 0 of the race's sound bank: its pitch drawn by the
// race, its volume moving towards how near the other car lies to the camera.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

constexpr int32_t CRASH_VOICE = 0;

// The ground-plane distance from the scene camera's eye to a world position (world order x,
// ground z, height), in units of 128.
int32_t ListenerDistance(const LongVector& position);
// The crash of a contact with car `car` at the race's pitch (256 the recorded rate). Nothing while
// the sound is off or the bank has no crash voice.
void PlayCrashSound(int32_t car, int32_t pitch);
// Makes PlayCrashSound the race's crash sound.
void InstallCrashSound();
