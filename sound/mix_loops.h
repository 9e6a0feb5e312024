// The mixer's arithmetic: samples stored as one byte each, the tables that turn a stored byte into
// a 32-bit contribution at one of 32 levels and place it between the speakers, the sixteen inner
// loops that add a channel into the sums, and the converters that clip the sums into the stream.
#pragma once

#include <cstdint>

// Levels 0..31 (a play volume shifted right by 3) and stored codes 0..255.
constexpr uint32_t MIX_LEVELS = 32;
constexpr uint32_t MIX_CODES = 256;
constexpr uint32_t MIX_PAN_ROWS = 16;
constexpr uint32_t MIX_IMAGE_POSITIONS = 16;

// MixSampleTable[v * 256 + c]: code c at level v (32 x 256 entries, from the pool).
extern int32_t* MixSampleTable;
// MixPanScale[d * 32 + v]: level v attenuated by d sixteenths (16 x 32 bytes, from the pool).
extern uint8_t* MixPanScale;
// MixImageTable[(p * 32 + v) * 4 + k]: for position p and level v the gains of the main sample's
// near and far side and of the second image's near and far side (16 x 32 x 4 bytes, from the pool).
extern uint8_t* MixImageTable;
constexpr uint32_t IMAGE_MAIN_NEAR = 0, IMAGE_MAIN_FAR = 1, IMAGE_IMAGE_NEAR = 2,
                   IMAGE_IMAGE_FAR = 3;

// The delayed-speaker mode: by d = |pan - 15| the far side's delay in samples (22,050 Hz and
// 11,025 Hz data) and its attenuation row of MixPanScale.
struct MixDelayRow {
    uint8_t delay22050;
    uint8_t delay11025;
    uint8_t attenuation;
};
extern const MixDelayRow MixDelayTable[16];

// The working state every loop shares: the driver sets it before a call, the loop advances it.
struct MixLoopState {
    const uint8_t* source;  // the next stored code
    int32_t* dest;          // the frame's sum (single-side: the left or right sum; else the left)
    uint32_t frames;        // at least 1
    const int32_t* row;     // single-side: MixSampleTable + level x 256
    uint32_t gainLeft;      // two-gain: the levels of the two sides
    uint32_t gainRight;
    uint32_t gain;      // antiphase and equal-gain: the one level
    uint32_t pitch;     // 16..1024, 256 = one code per frame (pitched loops only)
    uint32_t fraction;  // 0..255 between frames (pitched loops only)
};
using MixLoopFn = void (*)(MixLoopState& state);

// A loop's index: these bits, no family bit meaning the two-gain family.
constexpr uint32_t MIXLOOP_ADD =
    1;  // else write (the first channel of a block writes, the others add)
constexpr uint32_t MIXLOOP_PITCHED = 2;
constexpr uint32_t MIXLOOP_ANTIPHASE = 8;
constexpr uint32_t MIXLOOP_SINGLE_SIDE = 16;
constexpr uint32_t MIXLOOP_EQUAL_GAIN = 32;
// The loops by index for the speaker mode set up by BuildMixTables (nullptr where the mode has
// no loop).
extern MixLoopFn MixLoops[64];

void MixSingleSideWrite(MixLoopState& s);
void MixSingleSideWritePitched(MixLoopState& s);
void MixSingleSideAdd(MixLoopState& s);
void MixSingleSideAddPitched(MixLoopState& s);
void MixTwoGainWrite(MixLoopState& s);
void MixTwoGainWritePitched(MixLoopState& s);
void MixTwoGainAdd(MixLoopState& s);
void MixTwoGainAddPitched(MixLoopState& s);
void MixAntiphaseWrite(MixLoopState& s);
void MixAntiphaseWritePitched(MixLoopState& s);
void MixAntiphaseAdd(MixLoopState& s);
void MixAntiphaseAddPitched(MixLoopState& s);
void MixEqualGainWrite(MixLoopState& s);
void MixEqualGainWritePitched(MixLoopState& s);
void MixEqualGainAdd(MixLoopState& s);
void MixEqualGainAddPitched(MixLoopState& s);

// Sets the loop families of the speaker mode and builds the tables for the output's width
// (PrimaryFormat): MixSampleTable always, MixPanScale for modes 2 to 5, MixImageTable for mode 4.
// 0, or 1 when the pool cannot hold them. Called by InitMixer.
int32_t BuildMixTables(int32_t speakerMode);

// How a 16-bit sample is stored at load, and whether pairs are averaged first for 11,025 Hz
// output.
constexpr uint32_t CONVERT_CODES = 1;    // 16-bit output, mixer: the companded code
constexpr uint32_t CONVERT_OFFSET8 = 2;  // 8-bit output: the high byte offset by 128
constexpr uint32_t CONVERT_COPY16 = 3;  // 16-bit output, per-sample buffers: the samples themselves
constexpr uint32_t CONVERT_KIND_MASK = 0x0F;
constexpr uint32_t CONVERT_HALVE =
    0x10;  // 11,025 Hz output: the source is overwritten with the pairs' means
// Converts sourceBytes bytes of little-endian 16-bit samples into dest; returns the samples
// written. CONVERT_CODES needs MixSampleTable.
uint32_t ConvertSampleData(uint8_t* dest, uint8_t* source, uint32_t sourceBytes, uint32_t kind);
// One piece of a deferred sample: CONVERT_CODES of sourceBytes bytes.
uint32_t ConvertSamplePiece(uint8_t* dest, const uint8_t* source, uint32_t sourceBytes);
// The companded code of one sample: the largest code whose level-31 entry is at most s.
uint8_t CompandSample(int32_t s);

// Clearing: one sum of `frames` frames (dest at the left or right sum), both sums of `frames`
// frames, the whole of MixAccumulators; silence into a stream block (0, or 0x80 for 8 bits).
void ZeroFillSide(int32_t* dest, uint32_t frames);
void ZeroFillFrames(int32_t* dest, uint32_t frames);
void ClearMixAccumulators();
void FillSilence(uint8_t* dest, uint32_t bytes, uint32_t bits);

// The output converters: `bytes` bytes of the stream block from the sums, clipped.
using MixConvertFn = void (*)(uint8_t* dest, uint32_t bytes, const int32_t* sums);
void ConvertOut16Mono(uint8_t* dest, uint32_t bytes, const int32_t* sums);
void ConvertOut16Stereo(uint8_t* dest, uint32_t bytes, const int32_t* sums);
void ConvertOut8Mono(uint8_t* dest, uint32_t bytes, const int32_t* sums);
void ConvertOut8Stereo(uint8_t* dest, uint32_t bytes, const int32_t* sums);
// The converter for an output of these bits and channels.
MixConvertFn ChooseOutputConverter(uint32_t bits, uint32_t channels);
