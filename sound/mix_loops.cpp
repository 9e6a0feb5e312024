// The mixer's tables, its sixteen inner loops, the conversion of samples at load and the output
// converters.
#include "sound/mix_loops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/bytes.h"
#include "platform/memory_pool.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"

// Mixes by table lookup: 8-bit sample codes become 32-bit sums, and the sums become output
// samples. BuildMixTables has to run first, because the mixing loops index the rows of
// MixSampleTable and CompandSample searches its top row to turn 16-bit samples into codes. A loop
// taken from MixLoops reads its work from a MixLoopState, writes or adds one frame after another
// into pairs of sums, and leaves the state ready for the next run. The output converters then clip
// those pairs to the sample width. Mono keeps the same two-integer stride and uses the first of
// the pair.
int32_t* MixSampleTable = nullptr;
uint8_t* MixPanScale = nullptr;
uint8_t* MixImageTable = nullptr;
// Indexed by the MIXLOOP_ flags combined; null where the current speaker mode has no loop for that
// combination.
MixLoopFn MixLoops[64] = {};

// Row n holds n in the middle column and n / 2, rounded down, in the last; the first column pulls
// ahead from row 8 and reaches 25 at row 15.
const MixDelayRow MixDelayTable[16] = {
    {0, 0, 0},   {1, 1, 0},   {2, 2, 1},   {3, 3, 1},   {4, 4, 2},   {5, 5, 2},
    {6, 6, 3},   {7, 7, 3},   {9, 8, 4},   {11, 9, 4},  {13, 10, 5}, {15, 11, 5},
    {17, 12, 6}, {19, 13, 6}, {22, 14, 7}, {25, 15, 7},
};

namespace {

// The positions of the second-image mode: main near, main far, image near, image far.
constexpr double IMAGE_COEFFICIENTS[16][4] = {
    {1, 0, 0, 1},
    {1, 0, 0, 0.8981},
    {1, 0, 0, 0.7466},
    {1, 0, 0, 0.6235},
    {1, 0, 0, 0.4649},
    {1, 0, 0, 0.2614},
    {1, 0, 0, 0.1416},
    {1, 0.0999, 0, 0.031},
    {0.95, 0.2, 0, 0.0109},
    {0.95, 0.2999, 0, 0.0052},
    {0.9, 0.4, 0, 0.0026},
    {0.9, 0.5, 0, 0.0013},
    {0.8499, 0.5499, 0, 0.0006},
    {0.8499, 0.5999, 0, 0.0003},
    {0.7999, 0.65, 0, 0},
    {0.7, 0.7, 0, 0},
};

// Bend of the 16-bit curve ((MU + 1)^|x| - 1) / MU, which runs from 0 at x = 0 to 1 at |x| = 1 and
// spends more codes on quiet values than on loud ones.
constexpr double MU = 87.6;

// Every loop: one frame per step, two steps per pass with an odd frame first; the code is read
// before the source moves (pitched: by the carry of a fraction of 256ths, no interpolation).
enum class Family { SingleSide, TwoGain, Antiphase, EqualGain };

// The writing form replaces whatever the sum held, so the buffer needs no clearing before it; the
// adding form needs sums that are already valid.
template <bool Add>
inline void Put(int32_t& sum, int32_t value) {
    if constexpr (Add) {
        sum += value;
    } else {
        sum = value;
    }
}

// Nothing here checks the end of the source, so the caller must pass a frame count whose reads
// stay inside the sample. Gains are row numbers and must stay below MIX_LEVELS.
template <Family F, bool Add, bool Pitched>
void Loop(MixLoopState& s) {
    const uint8_t* src = s.source;
    int32_t* dst = s.dest;
    uint32_t fraction = s.fraction;
    const uint32_t pitch = s.pitch;
    const int32_t* rowA;
    const int32_t* rowB = nullptr;
    if constexpr (F == Family::SingleSide) {
        // The caller picks the row itself here, while the other families find theirs from gain
        // levels.
        rowA = s.row;
    } else if constexpr (F == Family::TwoGain) {
        rowA = MixSampleTable + s.gainLeft * MIX_CODES;
        rowB = MixSampleTable + s.gainRight * MIX_CODES;
    } else {
        rowA = MixSampleTable + s.gain * MIX_CODES;
    }
    auto frame = [&] {
        const uint8_t c = *src;
        if constexpr (F == Family::SingleSide) {
            // The other sum of the pair is left as it was, so after a writing loop that side still
            // holds old data unless ZeroFillSide or another loop sets it. Which side is filled
            // depends on where dest starts.
            Put<Add>(dst[0], rowA[c]);
        } else if constexpr (F == Family::TwoGain) {
            Put<Add>(dst[0], rowA[c]);
            Put<Add>(dst[1], rowB[c]);
        } else if constexpr (F == Family::Antiphase) {
            Put<Add>(dst[0], rowA[c]);
            Put<Add>(dst[1], -rowA[c]);
        } else {
            Put<Add>(dst[0], rowA[c]);
            Put<Add>(dst[1], rowA[c]);
        }
        dst += 2;
        if constexpr (Pitched) {
            // With a pitch of 384 (one and a half samples per frame) and fraction 0, the first
            // frame moves the source by 1 and leaves 128; the second reaches 512, moves it by 2
            // and leaves 0.
            fraction += pitch;
            src += fraction >> 8;
            fraction &= 0xFF;
        } else {
            ++src;
        }
    };
    uint32_t n = s.frames;
    if (n & 1) frame();
    for (n >>= 1; n > 0; --n) {
        frame();
        frame();
    }
    // Handing back the source, dest and fraction lets a later call continue exactly where this one
    // stopped. The frame count is not changed.
    s.source = src;
    s.dest = dst;
    if constexpr (Pitched) s.fraction = fraction;
}

int32_t Clip(int32_t v, int32_t low, int32_t high) {
    return v < low ? low : (v > high ? high : v);
}

}  // namespace

void MixSingleSideWrite(MixLoopState& s) {
    Loop<Family::SingleSide, false, false>(s);
}
void MixSingleSideWritePitched(MixLoopState& s) {
    Loop<Family::SingleSide, false, true>(s);
}
void MixSingleSideAdd(MixLoopState& s) {
    Loop<Family::SingleSide, true, false>(s);
}
void MixSingleSideAddPitched(MixLoopState& s) {
    Loop<Family::SingleSide, true, true>(s);
}
void MixTwoGainWrite(MixLoopState& s) {
    Loop<Family::TwoGain, false, false>(s);
}
void MixTwoGainWritePitched(MixLoopState& s) {
    Loop<Family::TwoGain, false, true>(s);
}
void MixTwoGainAdd(MixLoopState& s) {
    Loop<Family::TwoGain, true, false>(s);
}
void MixTwoGainAddPitched(MixLoopState& s) {
    Loop<Family::TwoGain, true, true>(s);
}
void MixAntiphaseWrite(MixLoopState& s) {
    Loop<Family::Antiphase, false, false>(s);
}
void MixAntiphaseWritePitched(MixLoopState& s) {
    Loop<Family::Antiphase, false, true>(s);
}
void MixAntiphaseAdd(MixLoopState& s) {
    Loop<Family::Antiphase, true, false>(s);
}
void MixAntiphaseAddPitched(MixLoopState& s) {
    Loop<Family::Antiphase, true, true>(s);
}
void MixEqualGainWrite(MixLoopState& s) {
    Loop<Family::EqualGain, false, false>(s);
}
void MixEqualGainWritePitched(MixLoopState& s) {
    Loop<Family::EqualGain, false, true>(s);
}
void MixEqualGainAdd(MixLoopState& s) {
    Loop<Family::EqualGain, true, false>(s);
}
void MixEqualGainAddPitched(MixLoopState& s) {
    Loop<Family::EqualGain, true, true>(s);
}

namespace {

// The four loops of a family, in index order (write, add, write pitched, add pitched).
void SetFamily(uint32_t index, MixLoopFn write, MixLoopFn add, MixLoopFn writePitched,
               MixLoopFn addPitched) {
    MixLoops[index] = write;
    MixLoops[index | MIXLOOP_ADD] = add;
    MixLoops[index | MIXLOOP_PITCHED] = writePitched;
    MixLoops[index | MIXLOOP_ADD | MIXLOOP_PITCHED] = addPitched;
}

void SetSingleSide(uint32_t index) {
    SetFamily(index, MixSingleSideWrite, MixSingleSideAdd, MixSingleSideWritePitched,
              MixSingleSideAddPitched);
}

void SetAntiphase(uint32_t index) {
    SetFamily(index, MixAntiphaseWrite, MixAntiphaseAdd, MixAntiphaseWritePitched,
              MixAntiphaseAddPitched);
}

}  // namespace

// Returns 0, or 1 when an allocation fails. PrimaryFormat must already be set, since its sample
// width decides the scale of the table.
int32_t BuildMixTables(int32_t speakerMode) {
    std::fill(std::begin(MixLoops), std::end(MixLoops), nullptr);
    switch (speakerMode) {
        case SPEAKER_MONO:
            SetSingleSide(0);
            break;
        case SPEAKER_DELAY3D:
            // Without the antiphase flag this mode drives one side per loop run, so each ear can
            // be given its own source position and row.
            SetSingleSide(0);
            SetAntiphase(MIXLOOP_ANTIPHASE);
            break;
        default:
            SetFamily(0, MixTwoGainWrite, MixTwoGainAdd, MixTwoGainWritePitched,
                      MixTwoGainAddPitched);
            SetAntiphase(MIXLOOP_ANTIPHASE);
            SetSingleSide(MIXLOOP_SINGLE_SIDE);
            SetFamily(MIXLOOP_EQUAL_GAIN, MixEqualGainWrite, MixEqualGainAdd,
                      MixEqualGainWritePitched, MixEqualGainAddPitched);
            break;
    }

    MixSampleTable =
        reinterpret_cast<int32_t*>(AllocMemory(MIX_LEVELS * MIX_CODES * sizeof(int32_t)));
    if (MixSampleTable == nullptr) return 1;
    const bool wide = PrimaryFormat.bitsPerSample != 8;
    for (uint32_t v = 0; v < MIX_LEVELS; ++v) {
        int32_t* row = MixSampleTable + v * MIX_CODES;
        if (wide) {
            const double level = std::trunc(v * 32767.0 / 31.0);
            for (uint32_t c = 0; c < MIX_CODES; ++c) {
                // Code 128 is silence. At level 31, code 0 gives -32767, and codes 127 and 129
                // give -13 and 13.
                const double x = (static_cast<double>(c) - 128.0) / 128.0;
                const double g = (std::pow(MU + 1.0, std::fabs(x)) - 1.0) / MU;
                const auto magnitude = static_cast<int32_t>(std::trunc(level * g));
                row[c] = x < 0 ? -magnitude : magnitude;
            }
        } else {
            // Linear, and already in 8-bit output units: at level 31, a is 127, so code 0 gives
            // -128, code 128 gives 0 and code 255 gives 126.
            const double a = std::trunc(v * 127.0 / 31.0);
            for (uint32_t c = 0; c < MIX_CODES; ++c)
                row[c] = static_cast<int32_t>(
                    std::trunc(-(a + 1.0) + static_cast<double>(c) * (2.0 * a + 1.0) / 256.0));
        }
    }

    // Cleared first so that modes which return early do not keep a table from an earlier build.
    MixPanScale = nullptr;
    MixImageTable = nullptr;
    if (speakerMode == SPEAKER_MONO) return 0;
    MixPanScale = AllocMemory(MIX_PAN_ROWS * MIX_LEVELS);
    if (MixPanScale == nullptr) return 1;
    // Row 0 keeps the level and row 16 silences it; level 31 in row 8 becomes 31 * 8 / 16 = 15.
    // The arithmetic is unsigned, so MIX_PAN_ROWS must not exceed 17.
    for (uint32_t d = 0; d < MIX_PAN_ROWS; ++d)
        for (uint32_t v = 0; v < MIX_LEVELS; ++v)
            MixPanScale[d * MIX_LEVELS + v] = static_cast<uint8_t>(v * (16 - d) / 16);
    if (speakerMode != SPEAKER_QSOUND) return 0;
    MixImageTable = AllocMemory(MIX_IMAGE_POSITIONS * MIX_LEVELS * 4);
    if (MixImageTable == nullptr) return 1;
    // Four scaled levels per position and level, in the column order of IMAGE_COEFFICIENTS; level
    // 31 at position 1 gives 31, 0, 0 and 27.
    for (uint32_t p = 0; p < MIX_IMAGE_POSITIONS; ++p)
        for (uint32_t v = 0; v < MIX_LEVELS; ++v)
            for (uint32_t k = 0; k < 4; ++k)
                MixImageTable[(p * MIX_LEVELS + v) * 4 + k] =
                    static_cast<uint8_t>(std::trunc(v * IMAGE_COEFFICIENTS[p][k]));
    return 0;
}

// Binary search from the high bit down for the largest code whose top-level value is not above s,
// which relies on that row never decreasing. It rounds downward: in the 16-bit table 0 to 12 give
// code 128, while -1 gives 127, which plays as -13. Values below the whole row end at code 0.
uint8_t CompandSample(int32_t s) {
    const int32_t* top = MixSampleTable + (MIX_LEVELS - 1) * MIX_CODES;
    uint32_t c = 0;
    for (uint32_t bit = 128; bit != 0; bit >>= 1) {
        c |= bit;
        if (s < top[c]) c &= ~bit;
    }
    return static_cast<uint8_t>(c);
}

// Returns the number of samples produced, not bytes. An odd last byte is dropped, and halving
// drops an unpaired last sample: 10 bytes make 5 samples, then 2.
uint32_t ConvertSampleData(uint8_t* dest, uint8_t* source, uint32_t sourceBytes, uint32_t kind) {
    uint32_t count = sourceBytes / 2;
    if (kind & CONVERT_HALVE) {
        count /= 2;
        // Averages neighbouring samples inside the source buffer, which is therefore overwritten.
        // Writing at 2 * i never passes the pair being read at 4 * i.
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t a = GetLEI16(source + 4 * i);
            const int32_t b = GetLEI16(source + 4 * i + 2);
            PutLE16(source + 2 * i, (a + b) >> 1);
        }
    }
    switch (kind & CONVERT_KIND_MASK) {
        case CONVERT_CODES:
            for (uint32_t i = 0; i < count; ++i) dest[i] = CompandSample(GetLEI16(source + 2 * i));
            break;
        case CONVERT_OFFSET8:
            for (uint32_t i = 0; i < count; ++i)
                dest[i] = static_cast<uint8_t>((GetLEI16(source + 2 * i) >> 8) + 128);
            break;
        default:
            // Source and dest may overlap here.
            std::memmove(dest, source, static_cast<size_t>(count) * 2);
            break;
    }
    return count;
}

// Pieces must be cut at even byte offsets, because an odd last byte is dropped rather than carried
// into the next call.
uint32_t ConvertSamplePiece(uint8_t* dest, const uint8_t* source, uint32_t sourceBytes) {
    const uint32_t count = sourceBytes / 2;
    for (uint32_t i = 0; i < count; ++i) dest[i] = CompandSample(GetLEI16(source + 2 * i));
    return count;
}

// Clears one sum of each pair, starting at dest; pass the address one integer further on to clear
// the other side.
void ZeroFillSide(int32_t* dest, uint32_t frames) {
    for (uint32_t i = 0; i < frames; ++i) dest[2 * i] = 0;
}

void ZeroFillFrames(int32_t* dest, uint32_t frames) {
    std::fill(dest, dest + 2 * static_cast<size_t>(frames), 0);
}

void ClearMixAccumulators() {
    if (MixAccumulators) ZeroFillFrames(MixAccumulators, MIX_BLOCK_FRAMES);
}

void FillSilence(uint8_t* dest, uint32_t bytes, uint32_t bits) {
    // Unsigned 8-bit output is centred on 128, 16-bit output on 0.
    std::memset(dest, bits == 8 ? 0x80 : 0, bytes);
}

void ConvertOut16Stereo(uint8_t* dest, uint32_t bytes, const int32_t* sums) {
    const uint32_t frames = bytes / 4;
    for (uint32_t i = 0; i < frames; ++i) {
        // Clipping keeps loud mixes from wrapping: a sum of 40000 becomes 32767 instead of -25536.
        PutLE16(dest + 4 * i, Clip(sums[2 * i], -32768, 32767));
        PutLE16(dest + 4 * i + 2, Clip(sums[2 * i + 1], -32768, 32767));
    }
}

void ConvertOut16Mono(uint8_t* dest, uint32_t bytes, const int32_t* sums) {
    const uint32_t frames = bytes / 2;
    for (uint32_t i = 0; i < frames; ++i) PutLE16(dest + 2 * i, Clip(sums[2 * i], -32768, 32767));
}

void ConvertOut8Stereo(uint8_t* dest, uint32_t bytes, const int32_t* sums) {
    const uint32_t frames = bytes / 2;
    for (uint32_t i = 0; i < frames; ++i) {
        // The sums are already at 8-bit scale, so they need just the shift to unsigned: 0 becomes
        // 128, and 200 becomes 328, clipped to 255.
        dest[2 * i] = static_cast<uint8_t>(Clip(sums[2 * i] + 128, 0, 255));
        dest[2 * i + 1] = static_cast<uint8_t>(Clip(sums[2 * i + 1] + 128, 0, 255));
    }
}

void ConvertOut8Mono(uint8_t* dest, uint32_t bytes, const int32_t* sums) {
    for (uint32_t i = 0; i < bytes; ++i)
        dest[i] = static_cast<uint8_t>(Clip(sums[2 * i] + 128, 0, 255));
}

// Widths other than 8 count as 16-bit, the same test BuildMixTables uses for its scale, so table
// and converter agree.
MixConvertFn ChooseOutputConverter(uint32_t bits, uint32_t channels) {
    if (bits == 8) return channels == 2 ? ConvertOut8Stereo : ConvertOut8Mono;
    return channels == 2 ? ConvertOut16Stereo : ConvertOut16Mono;
}
