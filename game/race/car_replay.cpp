// The car-sample replay: the buffer from the pool, the human cars' poses read back sample by
// sample and the computer cars moved along cubic curves between their samples.
#include "game/race/car_replay.h"

#include "engine3d/geometry.h"
#include "platform/debug.h"
#include "platform/input_queue.h"
#include "platform/memory_pool.h"
#include "platform/replay.h"

// Plays a recorded race back from one flat buffer in which the samples of different cars are
// mixed, each tagged with its car and frame. A human car takes a recorded pose found near the
// shared SampleIndex, which ReadCarSample moves on by one per unpaused call. A computer car keeps
// its own ReadIndex, and AddReplayKey turns its samples into the ends of cubic curves. Both paths
// set the body through SetCarPoseFromSample. AllocCarSamples has to run first, and ResetCarReplay
// before each playback, because the curve state carries over from call to call.
ReplayCarState ReplayCars[MAX_CARS];

namespace {

constexpr uint32_t CAR_SAMPLE_BYTES = CAR_SAMPLE_LIMIT * sizeof(CarSample);

// The samples that hold a recording: the last record of the buffer is never written.
uint32_t SamplesWritten() {
    if (CarSamples == nullptr) return 0;
    return SampleCount < CAR_SAMPLE_LIMIT - 1 ? SampleCount : CAR_SAMPLE_LIMIT - 1;
}

// Shifting left by 8 puts bit 23 in the sign place, and the shift back copies it down: low 0xFFFF
// with high 0xFF gives -1.
int32_t SignExtend24(uint32_t low, uint32_t high) {
    const uint32_t v = (high << 16) | low;
    return static_cast<int32_t>(v << 8) >> 8;
}

// The signed shortest turn from one heading to another, -2048 to 2047.
int32_t ShortestTurn(int32_t from, int32_t to) {
    // The mask wraps the difference into one turn of 4096: from 4000 to 100 gives 196, and from
    // 100 to 4000 gives 3900, which becomes -196.
    int32_t d = (to - from) & 4095;
    if (d >= 2048) d -= 4096;
    return d;
}

}  // namespace

int32_t SampleX(const CarSample& sample) {
    return SignExtend24(sample.XLow, sample.XHigh);
}

int32_t SampleZ(const CarSample& sample) {
    return SignExtend24(sample.ZLow, sample.ZHigh);
}

void AllocCarSamples() {
    // The hooks are set even when the buffer can't be had; the readers cope, since SamplesWritten
    // then returns 0.
    ReadCarSampleHook = ReadCarSample;
    InterpolateReplayCarHook = InterpolateReplayCar;
    SampleIndex = 0;
    SampleCount = 0;
    if (PoolHasRoom(CAR_SAMPLE_BYTES)) {
        CarSamples = reinterpret_cast<CarSample*>(AllocMemory(CAR_SAMPLE_BYTES));
    } else {
        CarSamples = nullptr;
        DebugPrint("Cannot allocate car samples.");
    }
}

void ResetCarReplay() {
    ReplayFrame = 0;
    SampleIndex = 0;
    // Playback measures its end against this count, so clearing it there would end the replay on
    // the first read.
    if (ReplayMode.load() != REPLAY_PLAYBACK) SampleCount = 0;
    for (ReplayCarState& state : ReplayCars) {
        state.PrevFrame = state.LatestFrame = 0;
        // With this at 0 the next key rebuilds the base and control points, so they need no
        // clearing here.
        state.Started = 0;
        state.ReadIndex = 0;
        state.PrevFlags = state.LatestFlags = 0;
    }
}

uint16_t ReadCarSample(CarBody& body, int32_t car, uint32_t frame) {
    const uint32_t written = SamplesWritten();
    if (PauseState != 0) return SampleIndex < written ? CarSamples[SampleIndex].Flags : 0;
    const uint32_t i = SampleIndex + 1;
    SampleIndex = i;
    if (i >= REPLAY_LAST_SAMPLE || i >= SampleCount || written == 0) {
        ReplayEnded = 1;
        return 0;
    }
    // The window is held inside the samples recorded: near the start it would reach before the
    // buffer, near the end past what was written.
    const uint32_t top = i + REPLAY_WINDOW_AFTER < written ? i + REPLAY_WINDOW_AFTER : written - 1;
    // The test keeps the unsigned subtraction from wrapping. At index 100, with plenty recorded,
    // the window is 69 to 132.
    const uint32_t bottom = i > REPLAY_WINDOW_BEFORE ? i - REPLAY_WINDOW_BEFORE : 0;
    const CarSample* found = &CarSamples[top];
    for (uint32_t k = top + 1; k-- > bottom;) {
        found = &CarSamples[k];
        if (found->Frame == frame && found->Car == static_cast<uint8_t>(car)) break;
    }
    SetCarPoseFromSample(body, SampleX(*found), SampleZ(*found), found->Heading, found->Y);
    return found->Flags;
}

void AddReplayKey(int32_t car, const CarSample& sample) {
    ReplayCarState& s = ReplayCars[car];
    s.PrevFlags = s.LatestFlags;
    s.LatestFlags = sample.Flags;
    const int32_t x = SampleX(sample);
    const int32_t z = SampleZ(sample);
    const int32_t heading = sample.Heading;
    const auto frame = static_cast<int32_t>(sample.Frame);
    // The first key has no curve yet: zero control points hold the car at the base, and the frame
    // before it as PrevFrame keeps the span at 1.
    if (!s.Started) {
        s.BaseX = x;
        s.BaseZ = z;
        s.P1X = s.P1Z = s.P2X = s.P2Z = s.P3X = s.P3Z = 0.0f;
        s.LatestFrame = frame;
        s.PrevFrame = frame - 1;
        s.PrevHeading = s.LatestHeading = heading;
        s.Started = 1;
        return;
    }
    // The curve leaves the old end point in the direction it arrived.
    s.P1X = s.P3X - s.P2X;
    s.P1Z = s.P3Z - s.P2Z;
    // P3 still holds the old end here, so this moves the base onto the previous sample; it must
    // come before P3 is overwritten.
    s.BaseX += static_cast<int32_t>(s.P3X);
    s.BaseZ += static_cast<int32_t>(s.P3Z);
    s.P3X = static_cast<float>(x - s.BaseX);
    s.P3Z = static_cast<float>(z - s.BaseZ);
    s.PrevFrame = s.LatestFrame;
    s.LatestFrame = frame;
    s.PrevHeading = s.LatestHeading;
    s.LatestHeading = heading;
    // It arrives at the new one along the sample's heading, as fast as the car went.
    const int32_t k = (s.LatestFrame - s.PrevFrame) * (sample.Speed * 8) / 3;
    // A cubic's end speed is three times P3 - P2 over its span, hence the third in k: 6 frames at
    // Speed 100 give 1600. The 64-bit product can't overflow before the division by the sine's
    // scale of 4096.
    s.P2X = s.P3X - static_cast<float>(int64_t{k} * FixedSin(heading)) / 4096.0f;
    s.P2Z = s.P3Z + static_cast<float>(int64_t{k} * FixedCos(heading)) / 4096.0f;
}

uint16_t InterpolateReplayCar(CarBody& body, int32_t car) {
    ReplayCarState& s = ReplayCars[car];
    if (ReplayFrame >= REPLAY_LAST_SAMPLE) {
        ReplayEnded = 1;
        return s.PrevFlags;
    }
    if (PauseState != 0) return s.PrevFlags;
    const uint32_t written = SamplesWritten();
    // A search starts only once the replay has passed the sample at ReadIndex. It takes this car's
    // first sample at or after the replay frame, so keys already passed are skipped.
    if (s.ReadIndex < written && ReplayFrame > CarSamples[s.ReadIndex].Frame) {
        for (uint32_t k = s.ReadIndex; k < written; ++k) {
            const CarSample& sample = CarSamples[k];
            if (sample.Car == static_cast<uint8_t>(car) && sample.Frame >= ReplayFrame) {
                s.ReadIndex = k;
                AddReplayKey(car, sample);
                break;
            }
        }
    }
    if (s.Started) {
        const int32_t span = s.LatestFrame - s.PrevFrame;
        const float t = span != 0
                            ? static_cast<float>(static_cast<int32_t>(ReplayFrame) - s.PrevFrame) /
                                  static_cast<float>(span)
                            : 1.0f;
        const float u = 1.0f - t;
        // The weights of P1, P2 and P3; P0 needs none, as the others are relative to it. Halfway
        // between keys at frames 100 and 110 they are 0.375, 0.375 and 0.125.
        const float a = 3.0f * u * u * t;
        const float b = 3.0f * u * t * t;
        const float c = t * t * t;
        const float dx = s.P1X * a + s.P2X * b + s.P3X * c;
        const float dz = s.P1Z * a + s.P2Z * b + s.P3Z * c;
        const float turn = t * static_cast<float>(ShortestTurn(s.PrevHeading, s.LatestHeading));
        // The mask brings a turn through zero back into range: halfway from 4000 to 100 is 4098,
        // which becomes 2.
        const int32_t heading = (s.PrevHeading + static_cast<int32_t>(turn)) & 4095;
        SetCarPoseFromSample(body, s.BaseX + static_cast<int32_t>(dx),
                             s.BaseZ + static_cast<int32_t>(dz), heading, 0);
    }
    return s.PrevFlags;
}

void SetCarPoseFromSample(CarBody& body, int32_t x, int32_t z, int32_t heading,
                          int32_t halfHeight) {
    if (SampleCount < REPLAY_POSE_MIN_SAMPLES) return;
    FixedRotation& m = body.Rotation;
    const LongVector up{m[0][1], m[1][1], m[2][1]};
    // Copied before m is handed to CrossToShort, because the lean below compares the new forward
    // with the side axis the car had.
    const LongVector oldSide{m[0][0], m[1][0], m[2][0]};
    LongVector forward{FixedSin(heading), -FixedCos(heading), 0};
    RemoveComponent12(forward, up, forward);
    NormalizeVector(forward, forward);
    CrossToShort(m, up, forward);
    const int32_t lean =
        static_cast<int32_t>((int64_t{forward.x} * oldSide.x + int64_t{forward.y} * oldSide.y +
                              int64_t{forward.z} * oldSide.z) >>
                             14);
    // With both vectors 4096 long, the shift by 14 makes a fully sideways forward 1024, a quarter
    // turn, and an unchanged direction about 0.
    body.SteerCos = FixedCos(lean);
    body.SteerSin = FixedSin(lean);
    body.Position.x = x;
    body.Position.y = z;
    if (halfHeight != 0) body.Position.z = 2 * halfHeight;
}
