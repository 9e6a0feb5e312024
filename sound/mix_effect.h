// The mixer's one effect (echo, feedback echo or reverb) over the sums of every block, as the
// mixer and the driver reach it.
#pragma once

#include <atomic>
#include <cstdint>

// Effect types.
constexpr int32_t EFFECT_ECHO = 0;
constexpr int32_t EFFECT_FEEDBACK_ECHO_SLOW = 1;  // repeats keep three quarters
constexpr int32_t EFFECT_FEEDBACK_ECHO_FAST = 2;  // repeats keep half
constexpr int32_t EFFECT_REVERB = 3;
constexpr uint32_t REVERB_LINE_COUNT = 4;

// A delay line of signed sums and its current entry.
struct EffectLine {
    int32_t* entries;
    uint32_t length;
    uint32_t position;
};

// 1 while the effect runs on every block (the mixer reads it on the timer's thread).
extern std::atomic<uint8_t> MixEffectOn;
// The effect's level as a right shift of its wet signal, 0..3.
extern std::atomic<uint8_t> MixEffectShift;
extern uint8_t MixEffectSet;  // 1 once set up, until stopped
extern uint8_t MixEffectType;
extern uint8_t EchoFeedbackShift;  // 2 for the slow feedback echo, else 1
extern EffectLine EchoLine;
extern EffectLine ReverbLines[REVERB_LINE_COUNT];  // three combs, then the all-pass
extern int32_t* ReverbWork;                         // one comb sum per frame of a block

// Sets up an effect of type 0..3 (delays above 2,000 ms taken as 2,000), switched off: 0, or 1
// (mixer off, bad type, no room). Its lines come from the pool.
int32_t StartMixReverb(int32_t type, int32_t delayMs);
// On, once set up.
void EnableMixReverb();
// Off, its lines cleared (after a pass under way); in every case later samples are converted
// piece by piece.
void DisableMixReverb();
// Levels 0..31 give shift 3, 32..63 shift 2, 64..95 shift 1, 96..127 shift 0 (bit 7 ignored).
void SetMixReverbLevel(uint8_t level);
void StopMixReverb();
// The timer's pass, while on: the effect over MixAccumulators.
void RunMixEffect();
void ClearMixEffect();
