// Tyre tracks (laying, joining and breaking the strips) and the spray pool.
#include "engine3d/tyre_tracks.h"

#include <gtest/gtest.h>

#include "host/display.h"
#include "host/headless/display_controls.h"
#include "platform/graphics_device.h"

namespace {

// A camera 1000 units above the ground looking straight down (the identity rotation: camera
// depth is the world height), and a car whose rotation is the identity too.
class TyreTracksTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::ResetDisplay();
        InitGraphics();
        InitGeometry();
        SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 50.0f);
        for (int i = 0; i < 3; ++i) camera.M[i][i] = 4096;
        camera.T = {5000, 5000, -1000};
        ClearTyreTracks();
    }
    void TearDown() override {
        CloseGraphics();
        host::ResetDisplay();
    }

    // Lays the first wheel's record at a ground point, the car's rotation current.
    void Lay(int32_t x, int32_t z) {
        FixedMatrix car{};
        for (int i = 0; i < 3; ++i) car.M[i][i] = 4096;
        SetMatrix(car);
        AddTyreTrack({x, z, 0}, {0, 0, 0}, 0);
    }

    FixedMatrix camera{};
};

TEST_F(TyreTracksTest, NothingIsDrawnAfterClearing) {
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(DrawTyreTracks(camera), 0);
    EXPECT_EQ(TrackHead, 3);
    ClearTyreTracks();
    EXPECT_EQ(TrackHead, 0);
    EXPECT_EQ(TrackFrame, 0);
    for (const TyreTrack& t : TyreTracks) {
        EXPECT_EQ(t.Stamp, TRACK_EMPTY);
        EXPECT_EQ(t.Left.x, 0);
    }
}

TEST_F(TyreTracksTest, RecordsOneFrameApartJoinAndAGapBreaksTheStrip) {
    // Each row: whether the wheel lays a record this frame, and the strips drawn.
    struct Frame {
        bool lay;
        int32_t strips;
    };
    const Frame frames[] = {
        {true, 0},   // record 0: nothing before it (and record 0 never starts a strip)
        {true, 1},   // record 1 joins record 0
        {true, 2},   // record 2 joins record 1
        {false, 2},  // no record: the strips laid so far stay
        {true, 2},   // record 4 after a gap: not joined to record 2
        {true, 3},   // record 5 joins record 4
    };
    int32_t z = 5000;
    for (const Frame& f : frames) {
        if (f.lay) Lay(5000, z += 100);
        EXPECT_EQ(DrawTyreTracks(camera), f.strips) << "frame " << TrackFrame;
    }
    // A strip far off along the ground is not drawn.
    camera.T.x += 8001;
    EXPECT_EQ(DrawTyreTracks(camera), 0);
}

TEST_F(TyreTracksTest, AStripFromARecordWhoseLeftPointLiesAtXZeroIsNotDrawn) {
    // Laid along x 0: record 0 has zero width, so its left point lies at x 0; the next records'
    // left points lie 20 to the side, at x -20.
    camera.T.x = 0;
    const int32_t strips[] = {0, 0, 1};
    int32_t z = 5000;
    for (const int32_t expected : strips) {
        Lay(0, z += 100);
        EXPECT_EQ(DrawTyreTracks(camera), expected) << "frame " << TrackFrame;
    }
    EXPECT_EQ(TyreTracks[1].Left.x, -20);
}

TEST_F(TyreTracksTest, HalfWidthAcrossTheDirectionOfTravel) {
    Lay(1000, 2000);  // the empty record before takes the same centre: zero width
    EXPECT_EQ(TyreTracks[0].Left.x, 1000);
    EXPECT_EQ(TyreTracks[0].Right.x, 1000);
    AdvanceTrackHead();
    Lay(1000, 2100);  // 100 along the ground z: 20 either side in x
    EXPECT_EQ(TyreTracks[1].Left.x, 980);
    EXPECT_EQ(TyreTracks[1].Right.x, 1020);
    EXPECT_EQ(TyreTracks[1].Left.y, 2100);
    AdvanceTrackHead();
    Lay(1000, 2100);  // the same point again: L = 0, zero half-width
    EXPECT_EQ(TyreTracks[2].Left.x, 1000);
    EXPECT_EQ(TyreTracks[2].Right.x, 1000);
    AdvanceTrackHead();
    Lay(1060, 2180);  // 60 across, 80 along: L 100
    EXPECT_EQ(TyreTracks[3].Left.x, 1060 - 16);
    EXPECT_EQ(TyreTracks[3].Left.y, 2180 + 12);
    // The second wheel's slot lies 32 records round the ring.
    AddTyreTrack({7000, 7000, 0}, {0, 0, 0}, TRACK_SECOND_WHEEL);
    EXPECT_EQ(TyreTracks[3 + TRACK_SECOND_WHEEL].Left.x, 7000);
}

// Spray is drawn, like the tracks, only near the eye along the ground, and only while alive and
// in front of the eye.
TEST_F(TyreTracksTest, SprayIsDrawnForLiveParticlesInFrontOfTheEye) {
    struct Case {
        const char* what;
        int32_t life;
        LongVector at;
        int32_t drawn;
    };
    const Case cases[] = {
        {"alive below the eye", 3, {5000, 5000, 0}, 1},    {"spent", 0, {5000, 5000, 0}, 0},
        {"8001 along the ground", 3, {13001, 5000, 0}, 0}, {"8001 across", 3, {5000, -3001, 0}, 0},
        {"behind the eye", 3, {5000, 5000, -2000}, 0},
    };
    for (const Case& c : cases) {
        ClearSpray();
        Spray[7].Life = c.life;
        Spray[7].Position = c.at;
        EXPECT_EQ(DrawSpray(camera, 0), c.drawn) << c.what;
    }
    ClearSpray();
    for (int k : {3, 9, 40}) {
        Spray[k].Life = 2;
        Spray[k].Position = {5000 + 10 * k, 5000, 0};
    }
    EXPECT_EQ(DrawSpray(camera, 0), 3) << "every live particle";
    ClearSpray();
}

TEST(Spray, ParticlesRiseFallAndAge) {
    ClearSpray();
    SpraySeed = 1;
    Spray[0].Life = 5;  // a live slot is not reused
    SpawnSpray({1000, 2000, 0}, 10, 0, 4);
    int live = 0;
    for (const SprayParticle& p : Spray) live += p.Life > 0;
    EXPECT_EQ(live, 5);
    const SprayParticle first = Spray[1];
    ASSERT_GT(first.Life, 0);
    EXPECT_LT(first.Velocity.z, 0) << "thrown upwards";
    UpdateSpray();
    EXPECT_EQ(Spray[1].Velocity.z, first.Velocity.z + 128);
    EXPECT_EQ(Spray[1].Position.z, first.Position.z + ((first.Velocity.z + 128) >> 6));
    EXPECT_EQ(Spray[1].Previous.x, first.Position.x);
    EXPECT_EQ(Spray[1].Life, first.Life - 1);
    for (int step = 0; step < 32; ++step) UpdateSpray();
    for (const SprayParticle& p : Spray) EXPECT_EQ(p.Life, 0);
    ClearSpray();
}

// The generator worked through by hand: seed = (2 seed - 0x60D6B38E) ^ (seed >> 16) ^ 0x55555555,
// then (n (seed >> 22)) >> 10, both shifts keeping the sign.
TEST(Spray, RandomDrawsFollowTheGenerator) {
    struct Draw {
        int32_t n;
        uint32_t seed;  // after the draw
        int32_t value;
    };
    const Draw fromZero[] = {
        {1024, 0xCA7C1927u, -215},  // 0x9F294C72 ^ 0x55555555; -215 a 1024th of 1024
        {48, 0x9E8BE1E9u, -19},     // 0x34217EC0 ^ 0xFFFFCA7C ^ 0x55555555; 48 x -390 >> 10
        {1000, 0x76EBDB9Au, 463},   // 1000 x 475 >> 10
    };
    SpraySeed = 0;
    for (const Draw& d : fromZero) {
        EXPECT_EQ(SprayRandom(d.n), d.value) << d.n;
        EXPECT_EQ(static_cast<uint32_t>(SpraySeed), d.seed) << d.n;
    }
    SpraySeed = -1;  // 0x9F294C70 ^ 0xFFFFFFFF ^ 0x55555555
    EXPECT_EQ(SprayRandom(1024), 214);
    EXPECT_EQ(static_cast<uint32_t>(SpraySeed), 0x3583E6DAu);
}

TEST(Spray, RandomValuesSpanAboutHalfEitherSide) {
    SpraySeed = 12345;
    int32_t lowest = 0, highest = 0;
    for (int i = 0; i < 2000; ++i) {
        const int32_t v = SprayRandom(1000);
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    EXPECT_GE(lowest, -500);
    EXPECT_LT(highest, 500);
    EXPECT_LT(lowest, -400);
    EXPECT_GT(highest, 400);
    SpraySeed = 12345;
    const int32_t again = SprayRandom(1000);
    SpraySeed = 12345;
    EXPECT_EQ(SprayRandom(1000), again);
}

}  // namespace
