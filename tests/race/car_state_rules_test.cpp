// The car-state exchange rule by rule: how a car's position, tilt and heading are packed, how a
// packed tilt and heading rebuild the attitude, the prediction of every field through the last
// three states, and when machine 0 takes, predicts or gives up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/input_queue.h"
#include "platform/link.h"
#include "race/car.h"
#include "race/car_state_exchange.h"
#include "race/computer_drivers.h"

namespace {

TEST(CarStateRules, PositionsTravelAsALowWordAndAHighByteAndHalfTheHeight) {
    struct Case {
        int32_t x, z, y;
        uint16_t xLow;
        uint8_t xHigh;
        uint16_t zLow;
        uint8_t zHigh;
        int16_t halfY;
        int32_t decodedY;
    };
    const Case cases[] = {
        {-70000, 70000, 291, 0xEE90, 0xFE, 0x1170, 0x01, 145, 290},
        {-1, 65535, -5, 0xFFFF, 0xFF, 0xFFFF, 0x00, -3, -6},  // the height shifts down
        {65536, -65536, -4, 0x0000, 0x01, 0x0000, 0xFF, -2, -4},
        {8388607, -8388608, 0, 0xFFFF, 0x7F, 0x0000, 0x80, 0, 0},  // the 24-bit ends
        {0, 0, 65535, 0, 0, 0, 0, 32767, 65534},
    };
    for (const Case& c : cases) {
        CarBody body{};
        LevelRotation(0, body.Rotation);
        body.Position = {c.x, c.z, c.y};
        const CarStateEntry e = EncodeCarState(body);
        EXPECT_EQ(e.XLow, c.xLow) << c.x;
        EXPECT_EQ(e.XHigh, c.xHigh) << c.x;
        EXPECT_EQ(e.ZLow, c.zLow) << c.z;
        EXPECT_EQ(e.ZHigh, c.zHigh) << c.z;
        EXPECT_EQ(e.HalfY, c.halfY) << c.y;
        const LongVector p = DecodeCarPosition(e);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.z);
        EXPECT_EQ(p.z, c.decodedY);
    }
}

// The up axis's x and z terms travel shifted down by 2 (rounding down) and limited to +-126.
TEST(CarStateRules, TiltsAreAQuarterOfTheUpAxisLimitedTo126) {
    struct Case {
        int16_t term;
        int8_t tilt;
    };
    const Case cases[] = {{0, 0},       {3, 0},        {4, 1},     {-1, -1},   {-7, -2},
                          {503, 125},   {507, 126},    {508, 126}, {600, 126}, {-504, -126},
                          {-505, -126}, {-4096, -126}, {4095, 126}};
    for (const Case& c : cases) {
        CarBody body{};
        LevelRotation(0, body.Rotation);
        body.Rotation[0][1] = c.term;
        body.Rotation[1][1] = static_cast<int16_t>(-c.term);
        const CarStateEntry e = EncodeCarState(body);
        EXPECT_EQ(e.TiltX, c.tilt) << c.term;
        const int32_t z = -c.term >> 2;
        EXPECT_EQ(e.TiltZ, z > 126 ? 126 : z < -126 ? -126 : z) << -c.term;
    }
}

// The heading is that of the forward axis in the drivers' way, 4096 a turn, moving along
// (sin h, -cos h), in twelve bits. A level body turned by t moves along (sin t, cos t): heading
// 2048 - t.
TEST(CarStateRules, TheHeadingIsTheForwardAxissOwn) {
    for (int32_t turn : {0, 1, 700, 1024, 1500, 2048, 3072, 3500, 4095}) {
        CarBody body{};
        LevelRotation(turn, body.Rotation);
        const CarStateEntry e = EncodeCarState(body);
        const int32_t heading = (2048 - turn) & 4095;
        const int32_t off = ((e.Heading - heading + 2048) & 4095) - 2048;
        EXPECT_LE(std::abs(off), 2) << heading << " sent as " << e.Heading;
        EXPECT_EQ(e.Heading & 0xF000, 0);
    }
}

// A tilted car: the up axis is (4 TiltX, 4 TiltZ, the rest of 4096) scaled to 4096, the forward
// axis (sin h, -cos h) lifted to lie square to it, and the lateral axis up x forward.
TEST(CarStateRules, ATiltedAttitudeIsRebuiltSquare) {
    CarStateEntry e{};
    e.TiltX = 50;   // 200
    e.TiltZ = -25;  // -100: the up axis (200, -100, 4090)
    for (const uint16_t heading : {uint16_t{0}, uint16_t{1024}}) {
        e.Heading = heading;
        CarBody body{};
        ApplyCarState(e, body);
        const FixedRotation& r = body.Rotation;
        EXPECT_NEAR(r[0][1], 200, 2) << heading;
        EXPECT_NEAR(r[1][1], -100, 2) << heading;
        EXPECT_NEAR(r[2][1], 4090, 2) << heading;
        if (heading == 0) {
            // Forward (0, -4096, 4096 x -100 / 4090) scaled: the nose dips with the tilt.
            EXPECT_NEAR(r[0][2], 0, 2);
            EXPECT_NEAR(r[1][2], -4095, 2);
            EXPECT_NEAR(r[2][2], -100, 2);
            // Lateral = up x forward: (4091, 5, -200) nearly.
            EXPECT_NEAR(r[0][0], 4091, 3);
            EXPECT_NEAR(r[1][0], 5, 2);
            EXPECT_NEAR(r[2][0], -200, 3);
        } else {
            // Forward (4096, 0, -4096 x 200 / 4090): along +x, lowered by the x tilt.
            EXPECT_NEAR(r[0][2], 4091, 2);
            EXPECT_NEAR(r[1][2], 0, 2);
            EXPECT_NEAR(r[2][2], -200, 2);
        }
        for (int a = 0; a < 3; ++a) {
            for (int b = a; b < 3; ++b) {
                int64_t dot = 0;
                for (int k = 0; k < 3; ++k) dot += int64_t{r[k][a]} * r[k][b];
                EXPECT_NEAR(static_cast<double>(dot) / 4096.0, a == b ? 4096.0 : 0.0, 12.0)
                    << heading << " columns " << a << " " << b;
            }
        }
    }
}

// The prediction of each field from the states O, M and N: 3 (N - M) + O in the field's own
// width, the heading N plus its last turn wrapped to -2048..2047.
TEST(CarStateRules, EveryFieldIsPredictedThroughTheLastThreeStates) {
    struct Case {
        int32_t x[3], z[3];  // O, M, N
        int16_t halfY[3];
        int8_t tiltX[3], tiltZ[3];
        uint16_t heading[2];  // M, N
        int32_t x4, z4;
        int16_t halfY4;
        int8_t tiltX4, tiltZ4;
        uint16_t heading4;
    };
    const Case cases[] = {
        {{65530, 65535, 65540},
         {0, 0, 0},
         {100, 110, 125},
         {10, 20, 25},
         {-5, -10, -12},
         {4090, 2},
         65545,
         0,
         145,
         25,
         -11,
         10},
        {{-10, -5, 2},
         {-70000, -70100, -70300},
         {0, 0, 0},
         {0, 0, 0},
         {0, 0, 0},
         {2, 4090},
         11,
         -70600,
         0,
         0,
         0,
         4082},
        {{0, 0, 0},
         {5, 5, 5},
         {-100, -50, -40},
         {0, 0, 0},
         {0, 0, 0},
         {100, 1100},
         0,
         5,
         -70,
         0,
         0,
         2100},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 2047}, 0, 0, 0, 0, 0, 4094},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 2048}, 0, 0, 0, 0, 0, 0},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {2048, 0}, 0, 0, 0, 0, 0, 2048},
    };
    ResetCarStateExchange();
    // O, M and N in slots 3, 0 and 1: the ring wraps.
    const uint32_t slots[3] = {3, 0, 1};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        for (int k = 0; k < 3; ++k) {
            CarBody body{};
            body.Position = {c.x[k], c.z[k], 0};
            CarStateEntry e = EncodeCarState(body);
            e.HalfY = c.halfY[k];
            e.TiltX = c.tiltX[k];
            e.TiltZ = c.tiltZ[k];
            e.Heading = k == 0 ? 0 : c.heading[k - 1];
            CarStateHistory[slots[k]][i] = e;
        }
    }
    CarStateSlot = 1;
    ExtrapolateCarStates();
    ASSERT_EQ(CarStateSlot, 2u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const CarStateEntry& e = CarStateHistory[2][i];
        const LongVector p = DecodeCarPosition(e);
        EXPECT_EQ(p.x, c.x4) << i;
        EXPECT_EQ(p.y, c.z4) << i;
        EXPECT_EQ(e.HalfY, c.halfY4) << i;
        EXPECT_EQ(e.TiltX, c.tiltX4) << i;
        EXPECT_EQ(e.TiltZ, c.tiltZ4) << i;
        EXPECT_EQ(e.Heading, c.heading4) << i;
    }
}

// Machine 0 from step 10: a message of two steps before is taken into the next slot; without
// one nothing happens until two have been taken, the missing steps count, and from step 15 up to
// three of them in a row are predicted into the next slot; the fourth gives up.
TEST(CarStateRules, MachineZeroTakesPredictsAndGivesUp) {
    ResetCarStateExchange();
    MachineNumber = 0;
    for (bool& full : Link.MailboxFull) full = false;
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        Cars[i] = Car{};
        CarAIs[i] = CarAI{};
        LevelRotation(0, Cars[i].Body.Rotation);
        Cars[i].Body.Position = {100 * i, 0, 0};
    }
    auto arrive = [](uint32_t key, int32_t x) {
        CarStatePacket packet{};
        packet.Class = LINK_CLASS_MAILBOX;
        packet.Key = key;
        for (int32_t i = 0; i < MAX_CARS; ++i) packet.Entries[i] = EncodeCarState(Cars[i].Body);
        packet.Entries[0].XLow = static_cast<uint16_t>(x);
        std::memcpy(Link.Mailbox[key % MAILBOX_SLOTS], &packet, sizeof packet);
        Link.MailboxFull[key % MAILBOX_SLOTS] = true;
    };
    struct Step {
        uint32_t step;
        bool message;  // the message for step - 2 is there
        uint32_t slot, read, missed;
    };
    const Step steps[] = {
        {9, true, 0, 0, 0},    // before step 10 nothing is taken
        {10, false, 0, 0, 0},  // none read yet: nothing counts
        {11, true, 1, 1, 0},  {12, true, 2, 2, 0},
        {13, false, 2, 2, 1},                        // missing, but too early to predict
        {14, true, 3, 3, 0},  {15, false, 0, 3, 1},  // predicted into the next slot
        {16, false, 1, 3, 2}, {17, false, 2, 3, 3},
        {18, false, 2, 0, 4},  // the fourth: given up
        {19, false, 2, 0, 4}, {20, true, 3, 1, 0},
    };
    for (const Step& s : steps) {
        StepCount = s.step;
        if (s.message) arrive(s.step - CAR_STATE_LAG, 1000 + static_cast<int32_t>(s.step));
        ReceiveRaceCarStates();
        EXPECT_EQ(CarStateSlot, s.slot) << s.step;
        EXPECT_EQ(CarStatesRead, s.read) << s.step;
        EXPECT_EQ(CarStatesMissed, s.missed) << s.step;
        if (s.message && s.step >= CAR_STATE_FIRST_STEP) {
            EXPECT_EQ(CarStateHistory[CarStateSlot][0].XLow, 1000 + s.step) << "taken whole";
            EXPECT_EQ(CarStateHistory[CarStateSlot][3].XLow, 300) << s.step;
        }
    }
    ResetCarStateExchange();
    for (bool& full : Link.MailboxFull) full = false;
}

}  // namespace
