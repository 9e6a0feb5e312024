// The block drivers of the four mixing speaker modes.
#include "sound/mix_blocks.h"

#include <algorithm>

#include "sound/mix_loops.h"
#include "sound/sound_driver.h"

namespace {

constexpr uint32_t CENTRE = 15;
constexpr uint32_t REAR_LEAD_FRAMES = 128;  // the direct copy's late start in its first block
constexpr uint32_t FIRST_DIRECT_FRAMES = MIX_BLOCK_FRAMES - REAR_LEAD_FRAMES;

enum : uint32_t { SIDE_LEFT = 1, SIDE_RIGHT = 2, SIDE_BOTH = 3 };

// One way of mixing a read head into the sums: a loop family, its levels, the sums it touches.
struct Run {
    const uint8_t* data;
    uint32_t family;  // MIXLOOP_ family bits, 0 for the two-gain index
    uint32_t side;    // the sums the loop writes
    uint32_t gainLeft, gainRight;
    uint32_t gain;  // single-side, antiphase and equal-gain loops
    bool write;
};

// Where a copy of a channel reads.
struct Head {
    uint32_t length;
    uint32_t position;
    uint32_t fraction;
    uint32_t pitch;
};

struct PassResult {
    bool reachedEnd = false;  // the sample's end fell in this block
    bool ended = false;       // ... and it does not loop
};

// Mixes `frames` frames of one run from the head's position into sums (frame 0 of the run) and
// returns where the head stands after them.
Head RunSegment(const Run& run, const Head& head, int32_t* sums, uint32_t frames) {
    MixLoopState s{};
    s.source = run.data + head.position;
    s.dest = sums + (run.side == SIDE_RIGHT ? 1 : 0);
    s.frames = frames;
    s.row = MixSampleTable + run.gain * MIX_CODES;
    s.gainLeft = run.gainLeft;
    s.gainRight = run.gainRight;
    s.gain = run.gain;
    s.pitch = head.pitch;
    s.fraction = head.fraction;
    const uint32_t index =
        run.family | (run.write ? 0 : MIXLOOP_ADD) | (head.pitch != 256 ? MIXLOOP_PITCHED : 0);
    MixLoops[index](s);
    Head after = head;
    after.position = static_cast<uint32_t>(s.source - run.data);
    after.fraction = s.fraction;
    return after;
}

// One copy of a channel over `frames` frames of the block: every run reads the same positions
// (a second image beside its main sample). At the sample's end a looping copy goes on from
// position 0 as often as the block needs; a copy that writes fills what it did not mix with 0.
PassResult MixPass(const Run* runs, int count, Head& head, int32_t* sums, uint32_t frames,
                   bool loop) {
    PassResult result;
    uint32_t done = 0;
    uint32_t n = MixFramesFrom(head.length, head.position, head.fraction, head.pitch, frames);
    for (;;) {
        if (n > 0) {
            const Head start = head;
            for (int i = 0; i < count; ++i) {
                const Head after = RunSegment(runs[i], start, sums + 2 * done, n);
                if (i == 0) head = after;
            }
            done += n;
        }
        if (done >= frames) break;
        result.reachedEnd = true;
        if (!loop) {
            result.ended = true;
            break;
        }
        if (head.length == 0 || head.position < head.length) break;  // nothing to loop over
        // The loop goes on where the last read's step took it past the end, fraction and all,
        // so the frames across the wrap step exactly as far through the sound as any others.
        head.position -= head.length;
        if (head.position >= head.length) head.position %= head.length;
        n = MixFramesFrom(head.length, head.position, head.fraction, head.pitch, frames - done);
    }
    if (done < frames) {
        uint32_t sides = 0;
        for (int i = 0; i < count; ++i)
            if (runs[i].write) sides |= runs[i].side;
        int32_t* rest = sums + 2 * done;
        if (sides == SIDE_BOTH) {
            ZeroFillFrames(rest, frames - done);
        } else if (sides != 0) {
            ZeroFillSide(rest + (sides == SIDE_RIGHT ? 1 : 0), frames - done);
        }
    }
    return result;
}

Head MainHead(const MixChannel& ch) {
    return {ch.length, ch.position, ch.fraction, ch.pitch};
}

void StoreMain(MixChannel& ch, const Head& head) {
    ch.position = head.position;
    ch.fraction = static_cast<uint16_t>(head.fraction);
}

uint32_t PanScale(uint32_t attenuation, uint32_t level) {
    return MixPanScale[attenuation * MIX_LEVELS + level];
}

// Stereo placement: the far side attenuated by its distance from the centre in sixteenths.
void PanGains(uint32_t pan, uint32_t level, uint32_t& left, uint32_t& right) {
    left = right = level;
    if (pan < CENTRE) right = PanScale(CENTRE - pan, level);
    if (pan > CENTRE) left = PanScale(pan - CENTRE, level);
}

Run SingleSide(const uint8_t* data, uint32_t side, uint32_t level, bool write) {
    return {data, MIXLOOP_SINGLE_SIDE, side, level, level, level, write};
}

Run Antiphase(const uint8_t* data, uint32_t level, bool write) {
    return {data, MIXLOOP_ANTIPHASE, SIDE_BOTH, level, level, level, write};
}

Run TwoGain(const uint8_t* data, uint32_t left, uint32_t right, bool write) {
    return {data, 0, SIDE_BOTH, left, right, left, write};
}

// Equal gains take the equal-gain loops, unequal ones the two-gain loops.
Run Panned(const uint8_t* data, uint32_t left, uint32_t right, bool write) {
    if (left == right) return {data, MIXLOOP_EQUAL_GAIN, SIDE_BOTH, left, right, left, write};
    return TwoGain(data, left, right, write);
}

// The part every driver shares: up to MixVoiceLimit channels from the cursor, the first one
// writing; end marks and ends counted.
template <typename MixOne>
uint32_t Drive(MixChannel*& cursor, MixOne mixOne) {
    uint32_t ended = 0;
    uint32_t handled = 0;
    while (cursor != nullptr && handled < MixVoiceLimit) {
        MixChannel& ch = *cursor;
        const PassResult result = mixOne(ch, handled == 0, MixAccumulators);
        if (result.reachedEnd) ch.flags |= MIXCH_END_REPORT;
        if (result.ended) {
            ch.flags &= static_cast<uint16_t>(~MIXCH_PLAYING);
            ++ended;
        }
        cursor = ch.next;
        ++handled;
    }
    return ended;
}

bool Loops(const MixChannel& ch) {
    return (ch.flags & MIXCH_LOOP) != 0;
}

// The channel's own read head through the runs over the whole block, stored back after.
PassResult MixMain(MixChannel& ch, const Run* runs, int count, int32_t* sums) {
    Head head = MainHead(ch);
    const PassResult result = MixPass(runs, count, head, sums, MIX_BLOCK_FRAMES, Loops(ch));
    StoreMain(ch, head);
    return result;
}

}  // namespace

uint32_t MixFramesFrom(uint32_t length, uint32_t position, uint32_t fraction, uint32_t pitch,
                       uint32_t most) {
    if (position >= length || pitch == 0) return 0;
    const uint64_t left = length - position;
    uint64_t n = left;
    // Every frame whose read falls inside the sample, the last sample's included: frame k reads
    // at position + (fraction + k x pitch) / 256.
    if (pitch != 256) n = (left * 256 - (fraction & 0xFF) + pitch - 1) / pitch;
    return static_cast<uint32_t>(std::min<uint64_t>(n, most));
}

uint32_t MixBlockMono(MixChannel*& cursor) {
    return Drive(cursor, [](MixChannel& ch, bool first, int32_t* sums) {
        // The two-gain index of the mono mode is the single-side family, into the left sums.
        const Run run{ch.data, 0, SIDE_LEFT, ch.volume, ch.volume, ch.volume, first};
        return MixMain(ch, &run, 1, sums);
    });
}

uint32_t MixBlockStereo(MixChannel*& cursor) {
    return Drive(cursor, [](MixChannel& ch, bool first, int32_t* sums) {
        const uint32_t v = ch.volume;
        const uint32_t p = ch.left;
        Run runs[2];
        int count = 1;
        if (ch.flags & MIXCH_ANTIPHASE) {
            runs[0] = Antiphase(ch.data, v, first);
        } else if ((ch.flags & MIXCH_IMAGE) && ch.imageData != nullptr &&
                   MixImageTable != nullptr) {
            const bool nearLeft = p < 16;
            const uint32_t row = nearLeft ? p : 30 - p;
            const uint8_t* gains = MixImageTable + (row * MIX_LEVELS + v) * 4;
            const uint32_t mainNear = gains[IMAGE_MAIN_NEAR];
            const uint32_t mainFar = gains[IMAGE_MAIN_FAR];
            const uint32_t imageFar = gains[IMAGE_IMAGE_FAR];
            const uint32_t nearSide = nearLeft ? SIDE_LEFT : SIDE_RIGHT;
            const uint32_t farSide = nearLeft ? SIDE_RIGHT : SIDE_LEFT;
            if (mainFar == 0 && mainNear != 0 && imageFar != 0) {
                runs[0] = SingleSide(ch.data, nearSide, mainNear, first);
            } else {
                runs[0] = nearLeft ? Panned(ch.data, mainNear, mainFar, first)
                                   : Panned(ch.data, mainFar, mainNear, first);
            }
            if (imageFar != 0) {
                // The image writes its side only where the main sample left it unwritten.
                runs[1] =
                    SingleSide(ch.imageData, farSide, imageFar, first && runs[0].side != SIDE_BOTH);
                count = 2;
            }
        } else {
            uint32_t left, right;
            PanGains(p, v, left, right);
            runs[0] = Panned(ch.data, left, right, first);
        }
        return MixMain(ch, runs, count, sums);
    });
}

uint32_t MixBlockDelay3D(MixChannel*& cursor) {
    return Drive(cursor, [](MixChannel& ch, bool first, int32_t* sums) {
        const uint32_t v = ch.volume;
        const uint32_t p = ch.left;
        if (ch.flags & MIXCH_ANTIPHASE) {
            const Run run = Antiphase(ch.data, v, first);
            return MixMain(ch, &run, 1, sums);
        }
        const uint32_t d = p > CENTRE ? p - CENTRE : CENTRE - p;
        const bool nearLeft = p <= CENTRE;
        const MixDelayRow& row = MixDelayTable[d];
        // The near side leads: it plays from further on in the sample, wrapped at its length.
        Head nearHead = MainHead(ch);
        nearHead.position += ch.rate == 11025 ? row.delay11025 : row.delay22050;
        if (nearHead.length > 0 && nearHead.position >= nearHead.length) {
            nearHead.position -= nearHead.length;
            if (nearHead.position >= nearHead.length) nearHead.position %= nearHead.length;
        }
        // The mode's two-gain index is the single-side family.
        const Run nearRun{ch.data, 0, nearLeft ? SIDE_LEFT : SIDE_RIGHT, v, v, v, first};
        MixPass(&nearRun, 1, nearHead, sums, MIX_BLOCK_FRAMES, Loops(ch));
        const uint32_t farLevel = PanScale(row.attenuation, v);
        const uint32_t farSide = nearLeft ? SIDE_RIGHT : SIDE_LEFT;
        const Run farRun{ch.data, 0, farSide, farLevel, farLevel, farLevel, first};
        return MixMain(ch, &farRun, 1, sums);
    });
}

uint32_t MixBlockSurround(MixChannel*& cursor) {
    return Drive(cursor, [](MixChannel& ch, bool first, int32_t* sums) {
        const uint32_t v = ch.volume;
        const uint32_t p = ch.left;
        if (!(ch.flags & MIXCH_REAR)) {
            uint32_t left, right;
            PanGains(p, v, left, right);
            const Run run = (ch.flags & MIXCH_ANTIPHASE) ? Antiphase(ch.data, v, first)
                                                         : TwoGain(ch.data, left, right, first);
            return MixMain(ch, &run, 1, sums);
        }
        // A direct panned copy and a lagging antiphase copy for the surround channel; the right
        // level moves the balance between them.
        const uint32_t r = std::min<uint32_t>(ch.right, 30);
        uint32_t direct = v, rear = v;
        if (r < CENTRE) direct = v * r / 15;
        if (r > CENTRE) rear = v * (31 - r) / 15;
        Head rearHead{ch.length, ch.secondPosition, ch.secondFraction, ch.pitch};
        const Run rearRun = Antiphase(ch.data, rear, first);
        const PassResult rearResult =
            MixPass(&rearRun, 1, rearHead, sums, MIX_BLOCK_FRAMES, Loops(ch));
        uint32_t left, right;
        PanGains(p, direct, left, right);
        const Run directRun = TwoGain(ch.data, left, right, false);
        Head head = MainHead(ch);
        PassResult directResult;
        if (!(ch.flags & MIXCH_REAR_STARTED)) {
            const Head start = head;
            directResult = MixPass(&directRun, 1, head, sums + 2 * REAR_LEAD_FRAMES,
                                   FIRST_DIRECT_FRAMES, Loops(ch));
            ch.secondPosition = start.position;
            ch.secondFraction = static_cast<uint16_t>(start.fraction);
            ch.flags |= MIXCH_REAR_STARTED;
        } else {
            directResult = MixPass(&directRun, 1, head, sums, MIX_BLOCK_FRAMES, Loops(ch));
            ch.secondPosition = rearHead.position;
            ch.secondFraction = static_cast<uint16_t>(rearHead.fraction);
        }
        StoreMain(ch, head);
        PassResult result;
        result.reachedEnd = rearResult.reachedEnd || directResult.reachedEnd;
        result.ended = rearResult.ended;
        return result;
    });
}

MixBlockFn ChooseBlockDriver(int32_t speakerMode) {
    switch (speakerMode) {
        case SPEAKER_MONO:
            return MixBlockMono;
        case SPEAKER_DELAY3D:
            return MixBlockDelay3D;
        case SPEAKER_SURROUND:
            return MixBlockSurround;
        default:
            return MixBlockStereo;
    }
}
