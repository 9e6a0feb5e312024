// The car-state exchange of two linked machines.
#include "race/car_state_exchange.h"

#include <cstring>

#include "engine3d/geometry.h"
#include "platform/debug.h"
#include "platform/input_queue.h"
#include "platform/link.h"
#include "race/computer_drivers.h"
#include "race/race_step.h"

// Keeps two linked machines in step by comparing car states. Machine 1 encodes its cars into this
// buffer and sends them under its step number. Machine 0 records its own encoded states after each
// step, takes the message that is CarStateLag steps old, stores it in the history ring and
// corrects the cars that differ. When no message is there, the ring gets a prediction instead,
// which later predictions build on.
alignas(4) uint8_t CarStates[2048];
CarStateEntry CarStateHistory[CAR_STATE_SLOTS][MAX_CARS];
uint32_t CarStateSlot = 0;
uint32_t CarStatesRead = 0;
uint32_t CarStatesMissed = 0;
uint32_t CarStateLag = CAR_STATE_LAG;
uint32_t CarStateDesyncs = 0;
OwnCarStates OwnStateHistory[OWN_STATE_STEPS];
PlaybackRow CarMotionSnapshot[MAX_CARS];

namespace {

constexpr int32_t TILT_LIMIT = 126;

// Clamps before narrowing, because a large tilt would otherwise change sign: a term of 800 gives
// 200, which as int8_t would be -56, and is stored as 126.
int8_t Tilt(int16_t term) {
    int32_t t = term >> 2;
    if (t > TILT_LIMIT) t = TILT_LIMIT;
    if (t < -TILT_LIMIT) t = -TILT_LIMIT;
    return static_cast<int8_t>(t);
}

// The high byte carries the sign, so 24 bits cover -8388608 to 8388607. For -2 the parts are
// 0xFFFE and 0xFF, and -65536 + 65534 gives -2 again.
int32_t Coordinate(uint16_t low, uint8_t high) {
    return static_cast<int32_t>(static_cast<int8_t>(high)) * 65536 + low;
}

void SplitCoordinate(int32_t v, uint16_t& low, uint8_t& high) {
    low = static_cast<uint16_t>(v);
    high = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 16);
}

// Continues a curve with a constant second difference, n being the newest value and o the oldest:
// 0, 1, 4 gives 3 * (4 - 1) + 0 = 9.
int32_t Predict(int32_t n, int32_t m, int32_t o) {
    return WrapAdd(WrapMul(3, WrapSub(n, m)), o);
}

// Adding CAR_STATE_SLOTS first keeps the unsigned difference from going below zero: slot 1, two
// back, is (1 + 4 - 2) % 4 = 3.
CarStateEntry* Slot(uint32_t back) {
    return CarStateHistory[(CarStateSlot + CAR_STATE_SLOTS - back) % CAR_STATE_SLOTS];
}

void KeepOwnStates() {
    OwnCarStates& own = OwnStateHistory[StepCount % OWN_STATE_STEPS];
    own.Step = StepCount;
    own.Kept = true;
    for (int32_t i = 0; i < MAX_CARS; ++i) own.Entries[i] = EncodeCarState(Cars[i].Body);
}

// A record is overwritten OWN_STATE_STEPS steps later, so the stored step must match too. Kept
// tells an unused record, whose Step is 0, from a real step 0.
const OwnCarStates* OwnStatesAt(uint32_t step) {
    const OwnCarStates& own = OwnStateHistory[step % OWN_STATE_STEPS];
    return own.Kept && own.Step == step ? &own : nullptr;
}

// The received slot against machine 0's own cars at the message's step: a car that differs is
// a desync, reported and put where the peer had it.
void ApplyReceived(const CarStateEntry* entries, uint32_t step) {
    const OwnCarStates* own = OwnStatesAt(step);
    if (own == nullptr) return;  // a step this machine has not kept: nothing to compare with
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        // Comparing bytes works because the entry is packed without padding. Differences finer
        // than the encoding, such as the lowest bit of the height, do not count.
        if (std::memcmp(&own->Entries[i], &entries[i], sizeof entries[i]) == 0) {
            continue;
        }
        ++CarStateDesyncs;
        DebugPrint("Car state %d differs at step %u (desync %u)", static_cast<int>(i),
                   static_cast<unsigned>(step), static_cast<unsigned>(CarStateDesyncs));
        CarBody& body = Cars[i].Body;
        ApplyCarState(entries[i], body);
        // Done after ApplyCarState, since it takes its values from the moved body.
        if (Cars[i].Controller == -1) SyncCarAIFromBody(body, CarAIs[i]);
    }
}

}  // namespace

CarStateEntry EncodeCarState(const CarBody& body) {
    CarStateEntry e{};
    SplitCoordinate(body.Position.x, e.XLow, e.XHigh);
    SplitCoordinate(body.Position.y, e.ZLow, e.ZHigh);
    e.HalfY = static_cast<int16_t>(body.Position.z >> 1);
    e.TiltX = Tilt(body.Rotation[0][1]);
    e.TiltZ = Tilt(body.Rotation[1][1]);
    // Inverts the forward axis (sin, -cos) that ApplyCarState builds: heading 0 has the axis (0,
    // -4096), whose angle is 1024, and 1024 - 1024 gives 0.
    const int32_t heading = 1024 - FixedAtan2(-body.Rotation[1][2], body.Rotation[0][2]);
    e.Heading = static_cast<uint16_t>(ModNonNeg(heading, 4096));
    return e;
}

LongVector DecodeCarPosition(const CarStateEntry& e) {
    return {Coordinate(e.XLow, e.XHigh), Coordinate(e.ZLow, e.ZHigh), 2 * e.HalfY};
}

void ApplyCarState(const CarStateEntry& e, CarBody& body) {
    body.Position = DecodeCarPosition(e);
    const int32_t a = 4 * e.TiltX, c = 4 * e.TiltZ;
    // The third term follows from the axis having length 4096. With both tilts at 126, a and c are
    // 504 and the root's argument is still 16269184, well above zero.
    LongVector up = {a, c, SquareRoot(4096 * 4096 - a * a - c * c)};
    NormalizeVector(up, up);
    const int32_t h = e.Heading & 0xFFF;
    const int32_t s = FixedSin(h), k = FixedCos(h);
    LongVector forward = {s, -k, 0};
    // Picks the slope that makes forward perpendicular to up, so that the dot product of the two
    // is zero.
    if (up.z != 0) forward.z = (k * up.y - s * up.x) / up.z;
    NormalizeVector(forward, forward);
    LongVector lateral;
    CrossProduct12(up, forward, lateral);
    StoreColumn(lateral, body.Rotation, 0);
    StoreColumn(up, body.Rotation, 1);
    StoreColumn(forward, body.Rotation, 2);
}

void SendRaceCarStates() {
    if (MachineNumber.load() != 1) return;
    auto& packet = *reinterpret_cast<CarStatePacket*>(CarStates);
    packet.Key = StepCount;
    for (int32_t i = 0; i < MAX_CARS; ++i) packet.Entries[i] = EncodeCarState(Cars[i].Body);
    // The buffer is reused, so the tail is cleared to keep old bytes out of the message.
    std::memset(packet.Reserved, 0, sizeof packet.Reserved);
    SendLinkPacket(CarStates, sizeof(CarStatePacket), LINK_CLASS_MAILBOX);
}

void ReceiveRaceCarStates() {
    if (MachineNumber.load() != 0) return;
    // Runs before the first-step check, so that at step 10 the states of step 8 are already there
    // to compare with.
    KeepOwnStates();
    if (StepCount < CAR_STATE_FIRST_STEP) return;
    const uint32_t key = StepCount - CarStateLag;
    if (TakeMessage(key, CarStates) != 0) {
        DebugPrint("Read:%u", static_cast<unsigned>(StepCount));
        CarStateSlot = (CarStateSlot + 1) % CAR_STATE_SLOTS;
        CarStatesMissed = 0;
        ++CarStatesRead;
        const auto& packet = *reinterpret_cast<const CarStatePacket*>(CarStates);
        std::memcpy(CarStateHistory[CarStateSlot], packet.Entries, sizeof packet.Entries);
        ApplyReceived(CarStateHistory[CarStateSlot], key);
        return;
    }
    // Prediction needs at least two messages since the last give-up.
    if (CarStatesRead < 2) return;
    DebugPrint("Interpolated:%u", static_cast<unsigned>(StepCount));
    ++CarStatesMissed;
    if (StepCount < CAR_STATE_PREDICT_FROM) return;
    // The fourth miss in a row gives up; clearing CarStatesRead holds prediction back until two
    // more messages have come.
    if (CarStatesMissed > CAR_STATE_MAX_PREDICTED) {
        CarStatesRead = 0;
        return;
    }
    ExtrapolateCarStates();
}

void ExtrapolateCarStates() {
    // The three sources must be fetched before CarStateSlot moves on. The output then goes to the
    // fourth and oldest slot, so no source is overwritten.
    const CarStateEntry* n = Slot(0);
    const CarStateEntry* m = Slot(1);
    const CarStateEntry* o = Slot(2);
    CarStateSlot = (CarStateSlot + 1) % CAR_STATE_SLOTS;
    CarStateEntry* out = CarStateHistory[CarStateSlot];
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        const LongVector pn = DecodeCarPosition(n[i]), pm = DecodeCarPosition(m[i]),
                         po = DecodeCarPosition(o[i]);
        CarStateEntry e{};
        SplitCoordinate(Predict(pn.x, pm.x, po.x), e.XLow, e.XHigh);
        SplitCoordinate(Predict(pn.y, pm.y, po.y), e.ZLow, e.ZHigh);
        e.HalfY = static_cast<int16_t>(Predict(n[i].HalfY, m[i].HalfY, o[i].HalfY));
        e.TiltX = static_cast<int8_t>(Predict(n[i].TiltX, m[i].TiltX, o[i].TiltX));
        e.TiltZ = static_cast<int8_t>(Predict(n[i].TiltZ, m[i].TiltZ, o[i].TiltZ));
        // Takes the shorter way round through 0: from 4090 to 10 is a turn of 16, not -4080, and
        // the predicted heading is 26.
        const int32_t turn = ModNonNeg(n[i].Heading - m[i].Heading + 2048, 4096) - 2048;
        e.Heading = static_cast<uint16_t>(ModNonNeg(n[i].Heading + turn, 4096));
        out[i] = e;
    }
}

void ResetCarStateExchange() {
    std::memset(CarStates, 0, sizeof CarStates);
    std::memset(CarStateHistory, 0, sizeof CarStateHistory);
    // Clearing Kept stops a step number of the next session from matching a record of the last
    // one.
    for (OwnCarStates& own : OwnStateHistory) own = OwnCarStates{};
    CarStateSlot = 0;
    CarStatesRead = 0;
    CarStatesMissed = 0;
    CarStateLag = CAR_STATE_LAG;
    CarStateDesyncs = 0;
}

void InstallCarStateExchange() {
    SetCarStateExchange(ReceiveRaceCarStates, SendRaceCarStates);
}

void SnapshotCarMotion() {
    TakeMotionSnapshot(CarMotionSnapshot);
}

void RebuildCarMotion() {
    RebuildMotionFrom(CarMotionSnapshot);
}
