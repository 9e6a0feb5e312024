// The mixer's one effect (echo, feedback echo or reverb) over the sums of every block, as the
// mixer and the driver reach it.
#pragma once

#include <atomic>
#include <cstdint>

// 1 while the effect runs on every block (the mixer reads it on the timer's thread).
extern std::atomic<uint8_t> MixEffectOn;

// Sets up an effect of type 0..3, switched off: 0, or 1 (mixer off, bad type, no room).
int32_t StartMixReverb(int32_t type, int32_t delayMs);
void EnableMixReverb();
// Off, its lines cleared; in every case later samples are converted piece by piece.
void DisableMixReverb();
void SetMixReverbLevel(uint8_t level);
void StopMixReverb();
// The timer's pass, while on: the effect over MixAccumulators.
void RunMixEffect();
void ClearMixEffect();
