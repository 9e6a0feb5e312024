// The car-state exchange: the codec of a car, the prediction of late states, and machine 0's
// comparison of the peer's states with its own.
#include "race/car_state_exchange.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/input_queue.h"
#include "platform/link.h"
#include "race/car.h"
#include "race/computer_drivers.h"

namespace {

TEST(CarStateCodec, PositionsTravelIn24BitsAndTiltIsLimited) {
    CarBody body{};
    LevelRotation(0, body.Rotation);
    body.Position = {-70000, 123456, 291};
    body.Rotation[0][1] = 600;
    body.Rotation[1][1] = -600;
    const CarStateEntry e = EncodeCarState(body);
    EXPECT_EQ(e.XLow, 0xEE90);
    EXPECT_EQ(e.XHigh, 0xFE);
    EXPECT_EQ(e.TiltX, 126);
    EXPECT_EQ(e.TiltZ, -126);
    EXPECT_EQ(e.HalfY, 145);
    const LongVector p = DecodeCarPosition(e);
    EXPECT_EQ(p.x, -70000);
    EXPECT_EQ(p.y, 123456);
    EXPECT_EQ(p.z, 290);
}

TEST(CarStateCodec, AnAppliedStateGivesBackTheHeadingAndALevelAttitude) {
    for (int32_t heading : {0, 700, 1024, 2048, 3500}) {
        CarBody body{};
        LevelRotation(heading, body.Rotation);
        const CarStateEntry e = EncodeCarState(body);
        CarBody copy{};
        ApplyCarState(e, copy);
        EXPECT_NEAR(EncodeCarState(copy).Heading, e.Heading, 3) << heading;  // atan rounding
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(copy.Rotation[r][c], body.Rotation[r][c], 16) << heading << r << c;
    }
}

// The heading sent is that of the forward axis with 0 towards -z and 1024 towards +x, in 0..4095.
TEST(CarStateCodec, TheHeadingSentIsTheForwardAxisWithZeroTowardsMinusZ) {
    const struct {
        int32_t bodyHeading;  // the level rotation's: 0 faces +z, 1024 +x
        int32_t sent;
    } cases[] = {{0, 2048}, {1024, 1024}, {2048, 0}, {3072, 3072}};
    for (const auto& c : cases) {
        CarBody body{};
        LevelRotation(c.bodyHeading, body.Rotation);
        EXPECT_EQ(EncodeCarState(body).Heading, c.sent) << c.bodyHeading;
    }
    // A forward axis a touch left of -z: just under a whole turn.
    CarBody body{};
    LevelRotation(2048, body.Rotation);
    body.Rotation[0][2] = -40;  // forward (-40, -4096)
    const uint16_t sent = EncodeCarState(body).Heading;
    EXPECT_GE(sent, 4080);
    EXPECT_LE(sent, 4095);
}

void Fill(int32_t slot, int16_t halfY, uint16_t heading) {
    for (CarStateEntry& e : CarStateHistory[slot]) {
        e = CarStateEntry{};
        e.HalfY = halfY;
        e.Heading = heading;
    }
}

TEST(CarStatePrediction, SecondOrderAndAHeadingThatCrossesZero) {
    ResetCarStateExchange();
    Fill(1, 100, 4082);  // O
    Fill(2, 110, 4090);  // M
    Fill(3, 125, 2);     // N
    CarStateSlot = 3;
    ExtrapolateCarStates();
    EXPECT_EQ(CarStateSlot, 0u);
    EXPECT_EQ(CarStateHistory[0][5].HalfY, 145);
    EXPECT_EQ(CarStateHistory[0][5].Heading, 10);
}

// Machine 0 with its cars somewhere; messages put into the mailbox as the tick would.
class Machine0 : public ::testing::Test {
protected:
    void SetUp() override {
        ResetCarStateExchange();
        MachineNumber = 0;
        for (bool& full : Link.MailboxFull) full = false;
        for (int32_t i = 0; i < MAX_CARS; ++i) {
            Cars[i] = Car{};
            Cars[i].Controller = i == 0 ? 0 : -1;
            CarAIs[i] = CarAI{};
            LevelRotation(100 * i, Cars[i].Body.Rotation);
            Cars[i].Body.Position = {1000 * i, 500, 40};
        }
    }
    // The peer's message for a step, from the cars as they are now, with car `moved` moved.
    static void Arrive(uint32_t key, int32_t moved = -1) {
        CarStatePacket packet{};
        packet.Class = LINK_CLASS_MAILBOX;
        packet.Key = key;
        for (int32_t i = 0; i < MAX_CARS; ++i) packet.Entries[i] = EncodeCarState(Cars[i].Body);
        if (moved >= 0) packet.Entries[moved].XLow = static_cast<uint16_t>(packet.Entries[moved].XLow + 64);
        const uint32_t slot = key % MAILBOX_SLOTS;
        std::memcpy(Link.Mailbox[slot], &packet, sizeof packet);
        Link.MailboxFull[slot] = true;
    }
    static void Step() {
        ++StepCount;
        ReceiveRaceCarStates();
    }
};

TEST_F(Machine0, EqualStatesChangeNothingAndADifferenceIsCountedAndApplied) {
    StepCount = 20;
    Step();
    Step();  // machine 0 keeps its own states from the start
    for (int32_t k = 0; k < 3; ++k) {
        Arrive(StepCount - 1);
        Step();
    }
    EXPECT_EQ(CarStatesRead, 3u);
    EXPECT_EQ(CarStateDesyncs, 0u);
    Arrive(StepCount - 1, 7);  // the peer had car 7 64 units further along x
    const int32_t x = Cars[7].Body.Position.x;
    Step();
    EXPECT_EQ(CarStateDesyncs, 1u);
    EXPECT_EQ(Cars[7].Body.Position.x, x + 64);
    EXPECT_EQ(CarAIs[7].X, x + 64) << "a computer car's driver follows its body";
    EXPECT_EQ(Cars[6].Body.Position.x, 6000);
}

TEST_F(Machine0, ALateMessageIsNeverUsedAndPredictionStopsAfterThreeSteps) {
    StepCount = 20;
    Step();
    Step();
    for (int32_t k = 0; k < 3; ++k) {
        Arrive(StepCount - 1);
        Step();
    }
    const uint32_t late = StepCount - 3;  // the step before the one asked for next
    Arrive(late, 3);
    const CarBody before = Cars[3].Body;
    for (uint32_t k = 1; k <= 4; ++k) {
        Step();
        EXPECT_EQ(CarStatesMissed, k);
    }
    EXPECT_EQ(Cars[3].Body.Position.x, before.Position.x) << "neither the late state nor a "
                                                             "prediction moves a car";
    EXPECT_EQ(CarStatesRead, 0u) << "the fourth missing step gives up";
    EXPECT_EQ(CarStateDesyncs, 0u);
    Step();
    EXPECT_EQ(CarStatesMissed, 4u) << "no prediction until two messages have been taken";
}

TEST_F(Machine0, NothingHappensBeforeStep10OrOnMachine1) {
    StepCount = 5;
    Arrive(StepCount - 1, 2);
    Step();
    EXPECT_EQ(CarStatesRead, 0u);
    MachineNumber = 1;
    StepCount = 30;
    Arrive(StepCount - 1, 2);
    Step();
    EXPECT_EQ(CarStatesRead, 0u);
    MachineNumber = 0;
}

// Step 10 is the first that takes the message of two steps before and puts a car that
// differs where the peer had it.
TEST_F(Machine0, Step10IsTheFirstToTakeAMessage) {
    for (const uint32_t step : {9u, 10u}) {
        SetUp();
        StepCount = step - 3;
        Step();  // machine 0 keeps its own cars of the step asked for
        Step();
        Arrive(step - 2, 2);
        const int32_t x = Cars[2].Body.Position.x;
        Step();
        ASSERT_EQ(StepCount, step);
        const int32_t taken = step >= 10 ? 1 : 0;
        EXPECT_EQ(CarStatesRead, static_cast<uint32_t>(taken)) << "step " << step;
        EXPECT_EQ(Cars[2].Body.Position.x, x + 64 * taken) << "step " << step;
    }
}

TEST_F(Machine0, OnlyMachine1BuildsAndSendsItsCarsTaggedWithItsStep) {
    std::memset(CarStates, 0, sizeof CarStates);
    StepCount = 42;
    SendRaceCarStates();
    CarStatePacket sent{};
    std::memcpy(&sent, CarStates, sizeof sent);
    EXPECT_EQ(sent.Key, 0u) << "machine 0 sends nothing";
    MachineNumber = 1;
    SendRaceCarStates();
    MachineNumber = 0;
    std::memcpy(&sent, CarStates, sizeof sent);
    EXPECT_EQ(sent.Class, LINK_CLASS_MAILBOX);
    EXPECT_EQ(sent.Key, 42u);
    for (const int32_t i : {0, 13, MAX_CARS - 1}) {
        const CarStateEntry want = EncodeCarState(Cars[i].Body);
        EXPECT_EQ(std::memcmp(&sent.Entries[i], &want, sizeof want), 0) << "car " << i;
    }
}

}  // namespace

TEST(CarMotion, TheMoveSinceTheSnapshotBecomesTheVelocityAndTheSpeedTurnsTheWheels) {
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        CarAIs[i] = CarAI{};
        Cars[i].Body = CarBody{};
    }
    CarAIs[3].X = 1000;
    CarAIs[3].Z = -2000;
    Cars[3].Body.FrontWheelAngle = 65530;
    Cars[3].Body.RearWheelAngle = 100;
    SnapshotCarMotion();
    EXPECT_EQ(CarMotionSnapshot[3].X, 1000);
    EXPECT_EQ(CarMotionSnapshot[3].Z, -2000);

    CarAIs[3].X += 30;  // a 3-4-5 move: speed 50
    CarAIs[3].Z -= 40;
    RebuildCarMotion();
    const CarBody& body = Cars[3].Body;
    EXPECT_EQ(body.Velocity.x, 30);
    EXPECT_EQ(body.Velocity.y, -40);
    EXPECT_EQ(body.Velocity64.x, 30 * 64);
    EXPECT_EQ(body.Velocity64.y, -40 * 64);
    EXPECT_EQ(body.Speed, 50);
    EXPECT_EQ(CarAIs[3].Speed, 50);
    EXPECT_EQ(CarAIs[3].SpeedFine, 50 * 64);
    EXPECT_EQ(body.FrontWheelAngle, 44);  // 65530 + 50, wrapping
    EXPECT_EQ(body.RearWheelAngle, 150);
    // A car that did not move stands still.
    EXPECT_EQ(Cars[4].Body.Speed, 0);
    EXPECT_EQ(CarAIs[4].Speed, 0);
}
