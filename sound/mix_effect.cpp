// The mixer's one effect over the 32-bit sums of every block: a plain echo, a feedback echo
// decaying by 3/4 or 1/2, or a reverberator of three combs and an all-pass. Every line writes its
// current entry and reads the one after it, so a line of N entries delays by N - 1 frames. In
// stereo output the wet signal is added to the left and taken from the right (antiphase).
#include "sound/mix_effect.h"

#include <algorithm>
#include <mutex>

#include "platform/memory_pool.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"

std::atomic<uint8_t> MixEffectOn{0};
std::atomic<uint8_t> MixEffectShift{0};
uint8_t MixEffectSet = 0;
uint8_t MixEffectType = 0;
uint8_t EchoFeedbackShift = 1;
EffectLine EchoLine{};
EffectLine ReverbLines[REVERB_LINE_COUNT]{};
int32_t* ReverbWork = nullptr;

namespace {

constexpr uint32_t REVERB_LENGTH_PER_1000[REVERB_LINE_COUNT] = {51, 27, 43, 7};

using EffectRoutine = void (*)(int32_t* sums, uint32_t frames);
EffectRoutine gRoutine = nullptr;

// The next entry of a line (read) and the step past the current one (written).
int32_t NextEntry(const EffectLine& line) {
    const uint32_t next = line.position + 1 == line.length ? 0 : line.position + 1;
    return line.entries[next];
}

void WriteAndStep(EffectLine& line, int32_t value) {
    line.entries[line.position] = value;
    line.position = line.position + 1 == line.length ? 0 : line.position + 1;
}

template <bool Stereo>
int32_t Dry(const int32_t* frame) {
    return Stereo ? (frame[0] + frame[1]) >> 1 : frame[0];
}

template <bool Stereo>
void AddWet(int32_t* frame, int32_t wet) {
    frame[0] += wet;
    if (Stereo) frame[1] -= wet;
}

template <bool Stereo>
void Echo(int32_t* sums, uint32_t frames) {
    const uint8_t shift = MixEffectShift.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frames; ++i) {
        int32_t* frame = sums + 2 * i;
        const int32_t x = Dry<Stereo>(frame);
        const int32_t e = NextEntry(EchoLine) >> shift;
        WriteAndStep(EchoLine, x);
        AddWet<Stereo>(frame, e);
    }
}

template <bool Stereo>
void FeedbackEcho(int32_t* sums, uint32_t frames) {
    const uint8_t shift = MixEffectShift.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frames; ++i) {
        int32_t* frame = sums + 2 * i;
        const int32_t x = Dry<Stereo>(frame);
        const int32_t e = NextEntry(EchoLine);
        AddWet<Stereo>(frame, e);
        WriteAndStep(EchoLine, (x >> shift) + e - (e >> EchoFeedbackShift));
    }
}

template <bool Stereo>
void Reverb(int32_t* sums, uint32_t frames) {
    EffectLine& a = ReverbLines[0];
    EffectLine& b = ReverbLines[1];
    EffectLine& c = ReverbLines[2];
    EffectLine& d = ReverbLines[3];
    for (uint32_t i = 0; i < frames; ++i) {
        const int32_t x = Dry<Stereo>(sums + 2 * i);
        const int32_t ea = NextEntry(a), eb = NextEntry(b), ec = NextEntry(c);
        WriteAndStep(a, x + ea - (ea >> 2));
        WriteAndStep(b, x + eb - (eb >> 3));
        WriteAndStep(c, x + ec - (ec >> 3));
        ReverbWork[i] = ea + eb + ec;
    }
    const uint8_t shift = MixEffectShift.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < frames; ++i) {
        const int32_t w = ReverbWork[i];
        const int32_t ed = NextEntry(d);
        const int32_t t = (4 * (w + ed) - ed) >> 2;
        WriteAndStep(d, t);
        const int32_t o = ed - t + (t >> 2);
        AddWet<Stereo>(sums + 2 * i, o >> shift);
    }
}

const EffectRoutine ROUTINES[4][2] = {
    {Echo<false>, Echo<true>},
    {FeedbackEcho<false>, FeedbackEcho<true>},
    {FeedbackEcho<false>, FeedbackEcho<true>},
    {Reverb<false>, Reverb<true>},
};

// A line of `length` entries from the pool (at least one), or false when the pool has no room.
bool TakeLine(EffectLine& line, uint32_t length) {
    length = std::max<uint32_t>(length, 1);
    const uint32_t bytes = length * static_cast<uint32_t>(sizeof(int32_t));
    if (!PoolHasRoom(bytes)) return false;
    line.entries = reinterpret_cast<int32_t*>(AllocMemory(bytes));
    line.length = length;
    line.position = 0;
    return true;
}

void ClearLine(EffectLine& line) {
    if (line.entries) std::fill(line.entries, line.entries + line.length, 0);
}

// The lines of an effect of this type, cleared, and its routine: false for a bad type or no room.
bool SetupMixEffect(int32_t type, uint32_t channels, int32_t delayMs) {
    const uint32_t rate = PrimaryFormat.sampleRate;
    if (type >= 0 && type <= 2) {
        EchoFeedbackShift = type == 1 ? 2 : 1;
        const uint32_t length = static_cast<uint32_t>(std::max(delayMs, 0)) * rate / 1000;
        if (!TakeLine(EchoLine, length)) return false;
    } else if (type == 3) {
        const uint32_t bytes = MIX_BLOCK_FRAMES * static_cast<uint32_t>(sizeof(int32_t));
        if (!PoolHasRoom(bytes)) return false;
        ReverbWork = reinterpret_cast<int32_t*>(AllocMemory(bytes));
        for (uint32_t k = 0; k < REVERB_LINE_COUNT; ++k)
            if (!TakeLine(ReverbLines[k], rate * REVERB_LENGTH_PER_1000[k] / 1000)) return false;
    } else {
        return false;
    }
    MixEffectType = static_cast<uint8_t>(type);
    ClearMixEffect();
    gRoutine = ROUTINES[type][channels == 2 ? 1 : 0];
    return true;
}

}  // namespace

int32_t StartMixReverb(int32_t type, int32_t delayMs) {
    std::lock_guard<std::recursive_mutex> lock(MixerLock());
    if (!MixerOn.load() || type < 0 || type > 3) return 1;
    MixEffectOn.store(0);
    MixEffectSet = 0;
    if (!SetupMixEffect(type, PrimaryFormat.channels, std::min(delayMs, 2000))) return 1;
    MixEffectSet = 1;
    return 0;
}

void EnableMixReverb() {
    std::lock_guard<std::recursive_mutex> lock(MixerLock());
    if (MixEffectSet) MixEffectOn.store(1);
}

void DisableMixReverb() {
    {
        // Taken so that the lines are never cleared under a pass that is reading them.
        std::lock_guard<std::recursive_mutex> lock(MixerLock());
        if (MixEffectOn.load()) {
            MixEffectOn.store(0);
            ClearMixEffect();
        }
    }
    MixDeferConversion.store(1);
}

void SetMixReverbLevel(uint8_t level) {
    if (MixEffectSet) MixEffectShift.store(static_cast<uint8_t>(3 - (level & 127) / 32));
}

void StopMixReverb() {
    std::lock_guard<std::recursive_mutex> lock(MixerLock());
    if (!MixEffectSet) return;
    MixEffectOn.store(0);
    MixEffectSet = 0;
    gRoutine = nullptr;
}

void RunMixEffect() {
    if (gRoutine && MixAccumulators) gRoutine(MixAccumulators, MIX_BLOCK_FRAMES);
}

void ClearMixEffect() {
    if (MixEffectType == 3) {
        for (EffectLine& line : ReverbLines) ClearLine(line);
    } else {
        ClearLine(EchoLine);
    }
}
