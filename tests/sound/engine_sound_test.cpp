// The race's engine, tyre and ambient sounds: the engine bands and their cross-fade, a change
// down, the camera at the car, the revs, the sound gear, the crowd and the other cars' engines.
#include "sound/engine_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/headless/sound_controls.h"
#include "host/sound.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "race/circuit_data.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "race/rosters.h"
#include "sound/commentary_events.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
#include "tests/support/sound_bank_fixture.h"

namespace {

using testing_support::BankSample;

// SetUp writes a bank of this many samples, S00 to S50, so that the voice numbers the tests use
// have a sample behind them.
constexpr int32_t RACE_BANK_VOICES = 51;
// The voices that SetUp marks with PLAY_LOOP. Gravel, bump and grid blip voices are left out, so
// they keep the flags they have after Start.
constexpr int32_t LOOPED[] = {CROWD_VOICE,        ENGINE_HIGH_VOICE, OPPONENT_VOICE,
                              OPPONENT_VOICE + 1, OFF_TRACK_VOICE,   ENGINE_MIDDLE_VOICE,
                              SQUEAL_VOICE,       ENGINE_LOW_VOICE};

// Starts the sound driver on a made-up bank and puts the shared race state at a known point: 26
// computer cars standing in gear 1, a race session, and a clock past the quiet first second. The
// code under test works on globals, so a test sets just the few that matter to it and relies on
// these values for the rest.
class RaceSounds : public testing_support::SoundBankTest {
protected:
    void SetUp() override {
        SoundBankTest::SetUp();
        std::vector<tools::SoundBankSample> samples;
        // Sample i has 1000 + i frames, so no two samples of the bank are the same length. The
        // names are three characters and a terminator, which fits the buffer of 8.
        for (int32_t i = 0; i < RACE_BANK_VOICES; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "S%02d", i);
            samples.push_back(BankSample(name, 1000 + static_cast<uint32_t>(i)));
        }
        WriteBank(samples);
        // If Start fails, this assertion leaves SetUp at once and the test body is skipped, but
        // gtest still runs TearDown.
        ASSERT_EQ(Start(), 1) << boxes;
        for (int32_t v : LOOPED) Voices[v].ExtraFlags = PLAY_LOOP;
        savedFrameStep = FrameStep;
        // Expected values depend on this step of two ticks, among them the speed limits of the
        // sound gears.
        FrameStep = 2;
        InitDriverRoster();
        InitTeamRoster();
        for (int32_t i = 0; i < MAX_CARS; ++i) {
            Cars[i] = Car{};
            // -1 in both Controller and PlayerSlot makes a computer car. A test that wants a human
            // car sets both, the slot choosing the player's pad and race record.
            Cars[i].Controller = -1;
            Cars[i].PlayerSlot = -1;
            // Car i is driven by entry i of the driver roster, which is how the tests find a car's
            // team and its engine value.
            Cars[i].Driver = static_cast<int16_t>(i);
            Cars[i].Body.Gear = 1;
            CarAIs[i] = CarAI{};
            // This follows the reset of the car, because Car{} also clears the Handling that holds
            // RevLimitSpeed, which the rev and pitch tests read and divide by.
            SetGearTables(i);
        }
        GameVars = GameVarsBlock{};
        GameVars.NumCars = 26;
        GameVars.Session = SESSION_RACE;
        PlayerRaceRecords[0] = PlayerRaceRecord{};
        PlayerRaceRecords[1] = PlayerRaceRecord{};
        // With StartTime at 0, a clock of 5000 is beyond both the silent first 1,000 ms and the
        // two seconds after the start during which a human car's revs follow the grid rule.
        RaceClock = 5000;
        RaceSoundView = SoundView{};
        SoundState.BumpSoundDelay = 0;
        // This must come after GameVars is filled, since it takes the number of opponent voices
        // from NumCars and Session. It also puts back the levels, divisors and counters that would
        // otherwise carry over from the test before.
        ResetEngineSound();
    }
    // The race globals outlive the fixture, so they are put back here for the tests that follow.
    // The base class goes last, in the reverse order of SetUp.
    void TearDown() override {
        FrameStep = savedFrameStep;
        RaceClock = 0;
        GameVars = GameVarsBlock{};
        SoundBankTest::TearDown();
    }
    static Voice& V(int32_t n) { return Voices[n]; }
    // Starts a looped voice at a volume, as the session's set-up does.
    static void Playing(int32_t n, int32_t volume) {
        // A failed ASSERT returns from this helper alone, leaving the volume unset while the
        // calling test goes on.
        ASSERT_EQ(PlayVoice(V(n)), 1);
        SetVoiceVolume(V(n), volume);
    }
    // The grid before the start, an opponent's engine running: the listener at the origin, the
    // sound falling off over 512 and not panned.
    static SoundListener OnTheGrid() {
        // PlayerRaceRecords[0].Racing stays 0 from SetUp, so the cars are still held. The opponent
        // voice starts at 40 rather than 0 because a blip takes its volume from that voice and the
        // tests look for a volume that is not 0.
        GameVars.StartStage = 3;
        Playing(OPPONENT_VOICE, 40);
        SoundState.FalloffDistance = 512;
        SoundState.PanWidth = 0;
        return SoundListener{{0, 0, 0}, {}, 0};
    }

    // The default of 1 matters when SetUp stops before saving FrameStep: TearDown runs all the
    // same and then writes this value.
    int16_t savedFrameStep = 1;
};

// One call of EngineLayers from a fresh state: the levels (l) and pitches (p) expected of the low,
// middle and high layers, numbered 0, 2 and 4, and whether the low voice is playing afterwards.
struct BandCase {
    int32_t revs;
    int32_t l0, l2, l4;
    int32_t p0, p2, p4;
    bool lowPlays;
};

// Checks both sides of the band limits as well as values inside the bands. The expected pitches
// are written as integer sums because the truncation of each division is part of the result.
TEST_F(RaceSounds, TheBandOfTheRevsSetsTheLayers) {
    // At 1,320 revs the middle level is (1320 - 600) x 255 / 1440 = 127. Its pitch is 255 - 78 =
    // 177, and the high pitch follows it: 205 - 78 x 205 / 255 = 143. Up to 600 revs the high
    // pitch follows the low layer instead: at 600 the low is 255 + 17 = 272 and the high 205 + 13
    // = 218. The base of the high pitch is 205 up to 2,040 revs, 305 up to 22,200 and 307 above.
    const BandCase cases[] = {
        {500, 255, 0, 0, 269, 256, 205 + 14 * 205 / 255, true},
        {1320, 255, 127, 0, 255 + 60 * 1320 / 2040, 255 + 65 * (1320 - 5400) / 3360,
         205 + (255 + 65 * (1320 - 5400) / 3360 - 255) * 205 / 255, true},
        {4000, 0, 255, 255, 256, 228, 273, false},
        {9000, 0, 255, 255, 256, 255 + 65 * 3600 / 3360, 305 + (65 * 3600 / 3360) * 305 / 255,
         false},
        {30000, 0, 255, 255, 256, 255 + 65 * 24600 / 3360, 307 + (65 * 24600 / 3360) * 307 / 255,
         false},
        // Each band ends at its limit (600, 2,040, 3,360, 22,200) and the next starts one above.
        {600, 255, 0, 0, 272, 256, 218, true},
        {601, 255, 0, 0, 272, 163, 132, true},
        {2040, 255, 255, 0, 315, 190, 153, true},
        {2041, 0, 255, 0, 256, 191, 229, false},
        {3360, 0, 255, 0, 256, 216, 259, false},
        {3361, 0, 255, 255, 256, 216, 259, false},
        {22200, 0, 255, 255, 256, 580, 693, false},
        {22201, 0, 255, 255, 256, 580, 698, false},
    };
    for (const BandCase& c : cases) {
        SCOPED_TRACE(c.revs);
        // The low level is worked out from the middle level of the call before, so without this
        // reset a row would depend on the one above it. It is also why the rows at 1,320 and 2,040
        // expect a full 255 in the low layer.
        ResetEngineSound();
        // The low voice is first put in the opposite of the expected state. The check at the end
        // of the loop then shows that EngineLayers itself started it (up to 2,040 revs) or stopped
        // it (above).
        StopVoice(V(ENGINE_LOW_VOICE));
        if (!c.lowPlays) PlayVoice(V(ENGINE_LOW_VOICE));
        EngineLayers(c.revs);
        EXPECT_EQ(::EngineSound.L0, c.l0);
        EXPECT_EQ(::EngineSound.L2, c.l2);
        EXPECT_EQ(::EngineSound.L4, c.l4);
        EXPECT_EQ(::EngineSound.P0, c.p0);
        EXPECT_EQ(::EngineSound.P2, c.p2);
        EXPECT_EQ(::EngineSound.P4, c.p4);
        EXPECT_EQ(V(ENGINE_LOW_VOICE).Playing != 0, c.lowPlays);
    }
}

// The fade lags by one call: the low level is 255 less the middle level left by the previous call.
// The first call sets the middle to 127, and the second, at the same revs, brings the low down to
// 128.
TEST_F(RaceSounds, TheLowLayerFadesAsTheMiddleRises) {
    EngineLayers(1320);
    ASSERT_EQ(::EngineSound.L2, 127);
    EngineLayers(1320);
    EXPECT_EQ(::EngineSound.L0, 255 - 127);
}

TEST_F(RaceSounds, TheHeardLayersRiseAtMost64AndWobbleBelowTheirPitch) {
    // The voices are started first, at volume 0, so that a volume found later was set by the
    // update.
    for (int32_t v : {ENGINE_LOW_VOICE, ENGINE_MIDDLE_VOICE, ENGINE_HIGH_VOICE}) Playing(v, 0);
    UpdateEngineSound(0, 500, 0, 1, 20);
    const int32_t m = ::EngineSound.Master;
    // With the pedal down the level is 127 + 500 / 7 = 198, and at distance 20 the scale is 191 -
    // 7 x (20 - 4) = 79, so the master level is 198 x 79 / 255 = 61.
    EXPECT_EQ(m, (127 + 500 / 7) * (191 - 7 * 16) / 255);
    // Below 600 revs the low layer aims at 255, but a single update lifts it by no more than 64
    // from 0. The voice then gets 64 x 61 / 255 = 15.
    EXPECT_EQ(::EngineSound.L0, 64);
    EXPECT_EQ(V(ENGINE_LOW_VOICE).Volume, 64 * m / 255);
    EXPECT_EQ(V(ENGINE_MIDDLE_VOICE).Volume, 0);
    // The pitch for 500 revs is 269, less a wobble of 0 to 9 that changes from call to call, so
    // the test can hold it only to a range of 260 to 269.
    EXPECT_LE(V(ENGINE_LOW_VOICE).Pitch, 269);
    EXPECT_GT(V(ENGINE_LOW_VOICE).Pitch, 269 - 10);

    // The first second of the race clock is silent; from 1,000 ms on the layers are heard.
    RaceClock = 999;
    UpdateEngineSound(0, 500, 0, 1, 20);
    EXPECT_EQ(V(ENGINE_LOW_VOICE).Volume, 0);
    RaceClock = 1000;
    UpdateEngineSound(0, 500, 0, 1, 20);
    // The expected volume is worked out from the level and master as they stand after this call,
    // so it holds however far the layer has risen by now.
    EXPECT_EQ(V(ENGINE_LOW_VOICE).Volume, ::EngineSound.L0 * ::EngineSound.Master / 255);
    EXPECT_GT(V(ENGINE_LOW_VOICE).Volume, 0);
}

// The third argument of UpdateEngineSound is the gear change: negative for down, positive for up.
// It acts on the stored levels, so its effect is still there when later updates raise them again.
TEST_F(RaceSounds, AChangeDownDropsEveryLayerTo16) {
    for (int32_t v : {ENGINE_LOW_VOICE, ENGINE_MIDDLE_VOICE, ENGINE_HIGH_VOICE}) Playing(v, 0);
    ::EngineSound.L0 = ::EngineSound.L2 = ::EngineSound.L4 = 200;
    // At 4,000 revs the middle and high layers aim at 255, so a fall to 16 can come only from the
    // gear change, and the cap on rises does not slow it.
    UpdateEngineSound(0, 4000, -3, 1, 20);
    EXPECT_EQ(::EngineSound.L0, 16);
    EXPECT_EQ(::EngineSound.L2, 16);
    EXPECT_EQ(::EngineSound.L4, 16);
    UpdateEngineSound(0, 4000, 0, 1, 20);
    EXPECT_EQ(::EngineSound.L2, 16 + 64);
    EXPECT_EQ(::EngineSound.L4, 16 + 64);
    // A change up halves them.
    UpdateEngineSound(0, 4000, 2, 1, 20);
    // The update first raises the level by 64, from 80 to 144, and then halves it to 72. Halving
    // first would give 40 + 64 = 104.
    EXPECT_EQ(::EngineSound.L2, (80 + 64) / 2);
}

// Preset 0 closer than 7 halves the level a layer aims at, while preset 1 at the same distance
// silences the high layer. At 7 neither applies, so the rows sit on both sides of that limit.
TEST_F(RaceSounds, TheCameraAtTheCarQuietsTheLayers) {
    struct Case {
        int32_t preset, halfDistance, revs, l0Before;
        int32_t l0, l2, l4;
    };
    // From 100 the layers may rise by 64 at most; the high layer falls to 0 at once. Below 600
    // revs only the low layer sounds (255), so those rows show it halved or not.
    const Case cases[] = {
        {0, 6, 4000, 0, 0, 127, 127}, {1, 6, 4000, 0, 0, 164, 0},  {0, 7, 4000, 0, 0, 164, 164},
        {0, 6, 300, 200, 127, 0, 0},  {1, 6, 300, 200, 255, 0, 0}, {0, 7, 300, 200, 255, 0, 0},
    };
    // The halving comes before the cap on rises. In the first row the middle aims at 255 / 2 = 127
    // and gets there from 100, where capping first would give 164 / 2 = 82. In the fourth row the
    // low layer drops from 200 to 127 in one call, since falls are not capped; in the fifth it
    // aims at 255 and rises by the 55 it lacks.
    for (const Case& c : cases) {
        // Packs the camera into one number for the failure message: 106 is preset 1 at distance 6.
        SCOPED_TRACE(c.preset * 100 + c.halfDistance);
        SCOPED_TRACE(c.revs);
        RaceSoundView.Preset = c.preset;
        ::EngineSound.L0 = c.l0Before;
        ::EngineSound.L2 = ::EngineSound.L4 = 100;
        EngineMix(c.revs, 1, c.halfDistance);
        EXPECT_EQ(::EngineSound.L0, c.l0);
        EXPECT_EQ(::EngineSound.L2, c.l2);
        EXPECT_EQ(::EngineSound.L4, c.l4);
    }
}

// A plain TEST without the fixture: the distance needs just an eye and a car, not a bank, a driver
// or the race globals.
TEST(CarSoundDistance, IsTheThreeDimensionalDistanceInUnitsOf32UpTo512) {
    struct Case {
        const char* what;
        LongVector eye, car;
        int32_t distance;
    };
    // Positions are written in these units so that the expected distance can be read off the row.
    constexpr int32_t U = 32;
    const Case cases[] = {
        {"at the eye", {0, 0, 0}, {0, 0, 0}, 0},
        {"along the ground", {0, 0, 0}, {300 * U, 0, 0}, 300},
        {"across the ground", {0, 0, 0}, {0, -300 * U, 0}, 300},
        {"above the eye", {0, 0, 0}, {0, 0, 300 * U}, 300},
        {"below the eye", {0, 0, 0}, {0, 0, -300 * U}, 300},
        {"ahead and above", {0, 0, 0}, {0, 120 * U, 160 * U}, 200},
        {"on all three axes", {0, 0, 0}, {20 * U, 30 * U, 60 * U}, 70},
        {"from an eye away from the origin",
         {9000 * U, -4000 * U, 200 * U},
         {9060 * U, -4000 * U, 120 * U},
         100},
        {"part of a unit is dropped", {0, 0, 0}, {0, 0, 10 * U + 31}, 10},
        {"just inside the limit", {0, 0, 0}, {511 * U, 0, 0}, 511},
        {"far above", {0, 0, 0}, {0, 0, 2000 * U}, 512},
        {"far off", {0, 0, 0}, {-5000 * U, 7000 * U, 0}, 512},
    };
    // On three axes, 20, 30 and 60 units give 400 + 900 + 3600 = 4900, whose root is 70. In the
    // partial row the height is 10 x 32 + 31 = 351, which counts as 10. The last row matters for
    // overflow: 7000 units are 224,000 in position, and the square of that does not fit in 32
    // bits.
    for (const Case& c : cases) {
        Car car{};
        car.Body.Position = c.car;
        EXPECT_EQ(CarSoundDistance(c.eye, car), c.distance) << c.what;
    }
}

// The second argument of EngineMix is the pedal: 1 accelerating, 2 braking, 0 neither.
TEST_F(RaceSounds, TheMasterLevelFollowsThePedalAndTheDistance) {
    struct Case {
        int32_t revs, pedal, halfDistance, master;
    };
    // 1,400 revs: 127 + 200 accelerating (held to 255), 127 + 100 / 2 braking, 127 + 100 / 6
    // neither; 301 revs: 127 + 43, 127 + 21 / 2 and 127 + 21 / 6; then scaled by 191 - 7 (e - 4)
    // within 31..191.
    const Case cases[] = {
        {1400, 1, 4, 255 * 191 / 255},  {1400, 2, 4, 177 * 191 / 255},
        {1400, 0, 4, 143 * 191 / 255},  {1400, 0, 0, 143 * 191 / 255},
        {1400, 0, 10, 143 * 149 / 255}, {1400, 0, 100, 143 * 31 / 255},
        {301, 1, 4, 170 * 191 / 255},   {301, 2, 4, 137 * 191 / 255},
        {301, 0, 4, 130 * 191 / 255},
    };
    // For 301 revs and braking, 301 / 14 = 21 and 21 / 2 = 10, so the level is 137. At e 0 the
    // scale would be 191 + 28 = 219 and is held to 191; at e 100 it would be negative and is held
    // to 31. The rows share one state without a reset because the master level is not eased: it
    // goes from 17 to 127 between two rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.revs << " revs, pedal " << c.pedal << ", e " << c.halfDistance);
        EngineMix(c.revs, c.pedal, c.halfDistance);
        EXPECT_EQ(::EngineSound.Master, c.master);
    }
}

TEST_F(RaceSounds, TheSoundGearComesFromTheSpeedAndMarksItsChanges) {
    // At two ticks a step the limits are 142, 189, 225, 264 and 290.
    struct Case {
        int32_t speed, gear, change;
    };
    // The rows run in order on one car, since a change is judged against the gear of the row
    // before. GearChange is not the size of the jump: going up it is the new gear less one (2 to 6
    // gives 5), and going down it is minus the new gear plus one (6 to 5 gives -6, 5 to 1 gives
    // -2).
    const Case cases[] = {{142, 1, 0}, {143, 2, 1}, {300, 6, 5}, {290, 5, -6}, {0, 1, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Cars[3].Body.Speed = c.speed;
        // Cleared before the call, so a 0 afterwards means that this call marked no change.
        Cars[3].GearChange = 0;
        EXPECT_EQ(ComputeSoundGear(3), c.gear);
        EXPECT_EQ(Cars[3].GearChange, c.change);
    }
    // A human car uses the speed's gear on the grid and its own once released.
    Cars[3].Controller = 0;
    // The slot differs from the car number on purpose: it is PlayerRaceRecords[1], found through
    // the slot, that releases car 3 below.
    Cars[3].PlayerSlot = 1;
    Cars[3].Body.Gear = 4;
    Cars[3].Body.Speed = 200;
    // A speed of 200 lies between the limits 189 and 225, which gives gear 3 although the car
    // itself is in gear 4.
    EXPECT_EQ(ComputeSoundGear(3), 3);
    PlayerRaceRecords[1].Racing = 1;
    Cars[3].GearChange = 0;
    EXPECT_EQ(ComputeSoundGear(3), 4);
    // Once released, the car's own gear is returned and the sound gear marks no change, even
    // though the call before answered 3.
    EXPECT_EQ(Cars[3].GearChange, 0);
}

// On the grid the car does not move, so the revs come from AccelHold and the pad type instead of
// from the speed.
TEST_F(RaceSounds, OnTheGridTheRevsFollowTheHeldThrottle) {
    Car& car = Cars[0];
    car.Controller = 0;
    car.PlayerSlot = 0;
    car.AccelHold = 2;
    // The clock is 500 ms past the start, inside the two seconds that still count as the grid.
    GameVars.StartTime = 4000;
    RaceClock = 4500;
    SetPadType(CurrentPads[0], PAD_TYPE_DIGITAL);
    // An odd value, to show that the grid rule sets the divisor back to 32 and does not leave or
    // count down what it finds.
    CarEngineSounds[0].RevsDivisor = 5;
    // With a digital pad a held throttle adds 500 a call whatever the size of AccelHold, and here
    // the revs stop at 2,000, as the repeated last value shows.
    const int32_t expected[] = {500, 1000, 1500, 2000, 2000};
    for (int32_t revs : expected) EXPECT_EQ(ComputeEngineRevs(0, 1), revs);
    EXPECT_EQ(CarEngineSounds[0].RevsDivisor, 32);

    SetPadType(CurrentPads[0], PAD_TYPE_ANALOGUE);
    car.AccelHold = 8000;
    // With an analogue pad the revs close an eighth of the gap to the throttle's 8,000: (8000 -
    // 2000) / 8 = 750, giving 2,750.
    EXPECT_EQ(ComputeEngineRevs(0, 1), 2000 + 6000 / 8);
    car.AccelHold = 0;
    // With the throttle released the revs fall by a 32nd of themselves: 2750 / 32 = 85, leaving
    // 2,665.
    EXPECT_EQ(ComputeEngineRevs(0, 1), 2750 - 2750 / 32);

    // The grid lasts until two seconds after the start: the divisor then counts down from 32.
    SetPadType(CurrentPads[0], PAD_TYPE_DIGITAL);
    car.AccelHold = 9;
    car.EngineRevs = 0;
    // One millisecond short of the limit: the revs still start from 0 by the grid's step of 500,
    // and the divisor stays at 32.
    RaceClock = 4000 + 1999;
    EXPECT_EQ(ComputeEngineRevs(0, 1), 500);
    EXPECT_EQ(CarEngineSounds[0].RevsDivisor, 32);
    RaceClock = 4000 + 2000;
    ComputeEngineRevs(0, 1);
    EXPECT_EQ(CarEngineSounds[0].RevsDivisor, 31) << "two seconds after the start";
    // The pads are globals that SetUp does not reset, so the type is taken back here.
    SetPadType(CurrentPads[0], PAD_TYPE_NONE);
}

TEST_F(RaceSounds, RacingRevsMoveTowardTheTargetOfTheGear) {
    Car& car = Cars[5];
    car.Body.Speed = 150;
    const int32_t e = TeamRoster[DriverRoster[5].Team].EngineValue;
    // RevLimitSpeed is indexed by the gear that is passed to ComputeEngineRevs, not by the car's
    // Body.Gear, which is still 1.
    const int32_t base = car.Handling.RevLimitSpeed[2];
    const int32_t target = e * (150 - base + 143) / 143;
    // Makes sure the target is above its floor of speed x 9596 / 500, here 2,878. Were the floor
    // in force, the sums below would check something else.
    ASSERT_GT(target, 150 * 9596 / 500);
    CarAIs[5].Pedal = 1;
    car.EngineRevs = 0;
    const int32_t first = ComputeEngineRevs(5, 2);
    // The divisor is counted down before it is used, so the first step from the reset value of 32
    // divides by 31. The counter is likewise raised before use.
    EXPECT_EQ(first, target / 31);
    EXPECT_EQ(CarEngineSounds[5].RevsDivisor, 31);
    EXPECT_EQ(CarEngineSounds[5].RevsCounter, 3);
    // In the step of a gear change the revs jump to the target.
    car.GearChange = 1;
    // A jump leaves the revs exactly at the target, which gives the lift-off check below a known
    // start.
    EXPECT_EQ(ComputeEngineRevs(5, 2), target);
    car.GearChange = 0;
    // Lifting off: halfway to the target, by 28ths.
    CarAIs[5].Pedal = -1;
    EXPECT_EQ(ComputeEngineRevs(5, 2), target + (target / 2 - target) / 28);
}

// One step of the racing revs from 10,000 for car 5, whose team's engine value is 14,300, at a
// speed of 150 with the base speed 100 in gears 1 and 2 (spans 155 and 143): the target is
// 14,300 x 193 / 143 = 19,300 in gear 2 (half of it 9,650) and 14,300 x 205 / 155 = 18,912 in
// gear 1 (half 9,456). The divisor and the counter are the values before the step.
struct RevsCase {
    const char* what;
    // Sets both Controller and PlayerSlot: 0 for a human car, -1 for a computer car.
    bool human;
    // For a human car, a mode other than AI_FREE means that the computer is driving, and the pad
    // is then ignored.
    uint8_t aiMode;
    // Goes into CarAIs[5].Pedal: 1 for a rising speed, -1 for a falling one, 0 for a held one.
    // Rows with a human at the wheel do not use it.
    int8_t trend;
    uint16_t pad;
    int32_t gear;
    int16_t speed, base;
    // Goes into RearSlipBias. Just a negative value counts as spin, and its size over 64 is added
    // to the speed: -6400 raises 150 to 250 in the target sum.
    int32_t wheelSpin;
    // A change of either sign makes the revs jump to the target, as the rows with 1 and -3 show.
    int16_t gearChange;
    // Both are moved before they are used: a divisor of 5 divides by 4, and a counter of 9 divides
    // by 10.
    uint16_t divisor, counter;
    int32_t revs;
    uint16_t divisorAfter, counterAfter;
};

// One step per row, with the choice of rule visible in the result: from 10,000, cross gives
// 12,325, square 9,988, circle 15,000 and nothing 9,965. In the floor row the plain sum is 14,300
// x (150 - 300 + 143) / 143 = -700, so 2,878 takes over. At a speed of -50 both the sum and the
// floor are negative, and the target is 0.
TEST_F(RaceSounds, RacingRevsFollowThePadOrTheSpeedTrendAndTheWheelSpin) {
    const RevsCase cases[] = {
        // A human car: player 1's pressed buttons, in this order.
        {"cross: toward the target by the divisor", true, AI_FREE, 0, PAD_FACE_DOWN, 2, 150, 100, 0,
         0, 5, 9, 10000 + 9300 / 4, 4, 10},
        {"cross wins over square", true, AI_FREE, 0, PAD_FACE_DOWN | PAD_FACE_LEFT, 2, 150, 100, 0,
         0, 5, 9, 12325, 4, 10},
        {"square: toward half the target by 28ths", true, AI_FREE, 0, PAD_FACE_LEFT, 2, 150, 100, 0,
         0, 5, 9, 10000 - 350 / 28, 4, 10},
        // At a speed of 250 the target is 29,300, half of it 14,650.
        {"square at 250", true, AI_FREE, 0, PAD_FACE_LEFT, 2, 250, 100, 0, 0, 5, 9,
         10000 + 4650 / 28, 4, 10},
        {"computer, speed falling, at 250", false, AI_FREE, -1, 0, 2, 250, 100, 0, 0, 5, 9,
         10000 + 4650 / 28, 4, 10},
        {"square wins over circle", true, AI_FREE, 0, PAD_FACE_LEFT | PAD_FACE_RIGHT, 2, 150, 100,
         0, 0, 5, 9, 9988, 4, 10},
        {"circle: the speed x 100", true, AI_FREE, 0, PAD_FACE_RIGHT, 2, 150, 100, 0, 0, 5, 9,
         15000, 4, 10},
        {"nothing in gear 2: half the target by the counter", true, AI_FREE, 0, 0, 2, 150, 100, 0,
         0, 5, 9, 10000 - 350 / 10, 4, 10},
        {"nothing in gear 1: four times as fast", true, AI_FREE, 0, 0, 1, 150, 100, 0, 0, 5, 9,
         10000 - 544 * 4 / 10, 4, 10},
        {"triangle counts as nothing", true, AI_FREE, 0, PAD_FACE_UP, 2, 150, 100, 0, 0, 5, 9, 9965,
         4, 10},
        // A computer car, or a human car the computer drives: the speed trend, not the pad.
        {"computer, speed rising", false, AI_FREE, 1, PAD_FACE_RIGHT, 2, 150, 100, 0, 0, 5, 9,
         12325, 4, 10},
        {"computer, speed falling", false, AI_FREE, -1, 0, 2, 150, 100, 0, 0, 5, 9, 9988, 4, 10},
        {"computer, speed held", false, AI_FREE, 0, PAD_FACE_DOWN, 2, 150, 100, 0, 0, 5, 9, 9965, 4,
         10},
        {"computer in gear 1 has no fourfold step", false, AI_FREE, 0, 0, 1, 150, 100, 0, 0, 5, 9,
         10000 - 544 / 10, 4, 10},
        {"human driven by the computer", true, 2, 0, PAD_FACE_RIGHT, 2, 150, 100, 0, 0, 5, 9, 9965,
         4, 10},
        // Wheel spin (>> 6 = -100) revs beyond the speed: 14,300 x 293 / 143 = 29,300, and the
        // counter drops to 2.
        {"wheel spin, cross", true, AI_FREE, 0, PAD_FACE_DOWN, 2, 150, 100, -6400, 0, 5, 9,
         10000 + 19300 / 4, 4, 2},
        {"wheel spin, nothing", true, AI_FREE, 0, 0, 2, 150, 100, -6400, 0, 5, 9, 10000 + 4650 / 2,
         4, 2},
        {"a positive slip is no spin", true, AI_FREE, 0, 0, 2, 150, 100, 6400, 0, 5, 9, 9965, 4,
         10},
        // A gear change jumps to the target.
        {"gear change", true, AI_FREE, 0, 0, 2, 150, 100, 0, 1, 5, 9, 19300, 4, 10},
        // Below the base speed the target is never under speed x 9596 / 500 = 2,878, nor below 0.
        {"the floor of the target", true, AI_FREE, 0, 0, 2, 150, 300, 0, 1, 5, 9, 2878, 4, 10},
        {"rolling back: the target is 0", true, AI_FREE, 0, 0, 2, -50, 100, 0, -3, 5, 9, 0, 4, 10},
        // The divisor stops at 2 and the counter at 48.
        {"the divisor's floor", true, AI_FREE, 0, PAD_FACE_DOWN, 2, 150, 100, 0, 0, 3, 9,
         10000 + 9300 / 2, 2, 10},
        {"the divisor stays at 2", true, AI_FREE, 0, PAD_FACE_DOWN, 2, 150, 100, 0, 0, 2, 9,
         10000 + 9300 / 2, 2, 10},
        {"the counter's top", true, AI_FREE, 0, 0, 2, 150, 100, 0, 0, 5, 47, 10000 - 350 / 48, 4,
         48},
        {"the counter stays at 48", true, AI_FREE, 0, 0, 2, 150, 100, 0, 0, 5, 48, 10000 - 350 / 48,
         4, 48},
    };
    Car& car = Cars[5];
    // 14,300 is 100 x 143, so in gear 2 each unit of speed is worth exactly 100 revs. SetUp fills
    // the rosters again for the next test.
    TeamRoster[DriverRoster[5].Team].EngineValue = 14300;
    // Releases the player in slot 0, so that the human rows are past the grid.
    PlayerRaceRecords[0].Racing = 1;
    for (const RevsCase& c : cases) {
        SCOPED_TRACE(c.what);
        car.Controller = c.human ? 0 : -1;
        car.PlayerSlot = c.human ? 0 : -1;
        // With this pointer null, the base speed has to come from the table in car.Handling, which
        // the next line fills.
        car.Body.Handling = nullptr;
        car.Handling.RevLimitSpeed[c.gear] = c.base;
        car.Body.Speed = c.speed;
        car.Body.RearSlipBias = c.wheelSpin;
        car.GearChange = c.gearChange;
        // Set back for each row because a call stores its result here, and the next step would
        // otherwise start from it.
        car.EngineRevs = 10000;
        CarAIs[5].Mode = c.aiMode;
        CarAIs[5].Pedal = c.trend;
        MenuPads[0] = c.pad;
        // The order is divisor, then counter, as in the two numbers of the row.
        CarEngineSounds[5] = CarEngineSound{c.divisor, c.counter};
        EXPECT_EQ(ComputeEngineRevs(5, c.gear), c.revs);
        // The returned revs are also kept in the car, where the next step starts from.
        EXPECT_EQ(car.EngineRevs, c.revs);
        EXPECT_EQ(CarEngineSounds[5].RevsDivisor, c.divisorAfter);
        EXPECT_EQ(CarEngineSounds[5].RevsCounter, c.counterAfter);
    }
    // MenuPads is not reset by SetUp, so the last row's buttons would otherwise reach the next
    // test.
    MenuPads[0] = 0;
}

TEST_F(RaceSounds, EachGearHasItsOwnSpan) {
    // A gear change jumps to the target 14,300 x (150 - 100 + span) / span of the gear, the spans
    // of gears 1 to 6 being 155, 143, 143, 131, 119 and 380.
    struct Case {
        int32_t gear, target;
    };
    // The wider the span, the less the 50 above the base speed counts: gear 5 gives 14,300 x 169 /
    // 119 = 20,308, gear 6 just 14,300 x 430 / 380 = 16,181.
    const Case cases[] = {{1, 18912}, {2, 19300}, {3, 19300}, {4, 19758}, {5, 20308}, {6, 16181}};
    Car& car = Cars[5];
    TeamRoster[DriverRoster[5].Team].EngineValue = 14300;
    car.Body.Handling = nullptr;
    car.Body.Speed = 150;
    // Set once for all six rows, because ComputeEngineRevs reads the mark and leaves it in place.
    car.GearChange = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gear);
        // Each gear has its own entry for the base speed, so the entry of the row's gear has to be
        // filled before the call.
        car.Handling.RevLimitSpeed[c.gear] = 100;
        car.EngineRevs = 10000;
        EXPECT_EQ(ComputeEngineRevs(5, c.gear), c.target);
    }
}

TEST_F(RaceSounds, TheGravelRattlesFasterTheFasterTheCar) {
    struct Case {
        int16_t speed;
        int32_t distance;
        std::vector<uint32_t> frames;  // the frames of 1..24 on which the rattle starts again
        int32_t volume;
    };
    // Every max(3, (384 - |speed|) >> 6) frames once the frame counter is past 8 and the speed
    // past 8, at 255 - 10 x (distance - 4) (within 31..255) x (speed + 127) / 255.
    const Case cases[] = {
        {200, 10, {9, 12, 15, 18, 21, 24}, 195},
        {400, 10, {9, 12, 15, 18, 21, 24}, 195},
        {128, 10, {12, 16, 20, 24}, 195},
        {129, 10, {9, 12, 15, 18, 21, 24}, 195},
        {100, 10, {12, 16, 20, 24}, 195 * 227 / 255},
        {-100, 10, {12, 16, 20, 24}, 195 * 227 / 255},
        {20, 10, {10, 15, 20}, 195 * 147 / 255},
        {9, 2, {10, 15, 20}, 255 * 136 / 255},
        {200, 100, {9, 12, 15, 18, 21, 24}, 31},
        {8, 10, {}, 0},
        {0, 10, {}, 0},
    };
    // The rattle starts on frames that divide evenly by the interval. At speed 128 that is 256 >>
    // 6 = 4, so the first frame past 8 is 12; at 129 it is 255 >> 6 = 3, so it is 9. For the
    // volume at speed 100 and distance 10, (255 - 60) x 227 / 255 = 173. At speed 200 the factor
    // 327 is held to 255, so the full 195 remains.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        CarBody body{};
        // Each hex digit of WheelSurfaces is a wheel, and the digit 2 means gravel.
        body.WheelSurfaces = 0x0200;  // the third wheel in the gravel
        body.Speed = c.speed;
        StopVoice(V(GRAVEL_VOICE));
        std::vector<uint32_t> restarts;
        for (uint32_t frame = 1; frame <= 24; ++frame) {
            ::EngineSound.FrameCounter = frame;
            // No row expects a volume of 1, so finding it unchanged after the call means that the
            // rattle did not start again on this frame.
            V(GRAVEL_VOICE).Volume = 1;  // a restart sets the volume
            V(GRAVEL_VOICE).Left = 0;
            int32_t flag = SURFACE_ON_TRACK;
            GravelSound(body, c.distance, flag);
            host::headless::AdvanceSound(735);  // a frame's worth of output
            SoundTimerProc();                   // the mixer's pass frees the stopped channels
            // The flag is raised on each frame in the gravel, even when the car stands still or
            // the rattle is not due.
            EXPECT_EQ(flag, SURFACE_GRAVEL);
            // Also holds for the rows at speeds 8 and 0: entering the gravel starts the voice, but
            // its volume, pan and pitch are set only when the rattle is due.
            EXPECT_EQ(V(GRAVEL_VOICE).Playing, 1);
            if (V(GRAVEL_VOICE).Volume == 1) continue;
            restarts.push_back(frame);
            EXPECT_EQ(V(GRAVEL_VOICE).Volume, c.volume) << frame;
            EXPECT_EQ(V(GRAVEL_VOICE).Left, 15);
            EXPECT_EQ(V(GRAVEL_VOICE).Right, 15);
            // The pitch has a random part of 0 to 127, so the test can check only its range.
            EXPECT_GE(V(GRAVEL_VOICE).Pitch, 191);
            EXPECT_LE(V(GRAVEL_VOICE).Pitch, 191 + 127);
        }
        EXPECT_EQ(restarts, c.frames);
    }
    // Out of the gravel the rattle stops.
    CarBody body{};
    body.Speed = 200;
    int32_t flag = SURFACE_ON_TRACK;
    GravelSound(body, 10, flag);
    EXPECT_EQ(V(GRAVEL_VOICE).Playing, 0);
    // Leaving the gravel stops the voice but does not write the flag, which other surface calls
    // may have set.
    EXPECT_EQ(flag, SURFACE_ON_TRACK);
}

TEST_F(RaceSounds, ACarOnACrowdPointLeavesTheCrowdAsItWas) {
    CrowdCount = 4;
    // A crowd point's third coordinate, 50000 here, becomes the second ground coordinate of its
    // sound source.
    for (int32_t i = 0; i < 4; ++i) CrowdNulls[i] = {i * 100000, 0, 50000};
    SetupCrowdSources(SESSION_RACE);
    Playing(CROWD_VOICE, 77);
    SetVoicePitch(V(CROWD_VOICE), 300);
    SetVoicePan(V(CROWD_VOICE), 3, 27);
    SoundState.FalloffDistance = 512;
    SoundState.PanWidth = 4096;
    // The listener is 60 and 100 off the third point, both under the unit of 128, so the distance
    // counts as 0. There is then no direction to pan by and no Doppler pitch, and the voice keeps
    // what it has, even though the listener is moving.
    const SoundListener on{{200000 - 60, 50000 - 100, 900}, {400, 400, 0}, 0};
    PlaceCrowdSound(CROWD_VOICE, on, CrowdSources);
    EXPECT_EQ(V(CROWD_VOICE).Volume, 77);
    EXPECT_EQ(V(CROWD_VOICE).Pitch, 300);
    EXPECT_EQ(V(CROWD_VOICE).Left, 3);
    EXPECT_EQ(V(CROWD_VOICE).Right, 27);

    // A little way off the nearest point, the crowd steps toward its level by 2 and 1.
    const SoundListener near{{200000 + 20 * 128, 50000, 0}, {}, 0};
    // Volume moves by 2 (77 to 79) and each pan side by 1 (3 to 4, 27 to 26), while the pitch is
    // set at once, to 255 for a listener that stands still.
    PlaceCrowdSound(CROWD_VOICE, near, CrowdSources);
    EXPECT_EQ(V(CROWD_VOICE).Volume, 79);
    EXPECT_EQ(V(CROWD_VOICE).Pitch, 255);
    EXPECT_EQ(V(CROWD_VOICE).Left, 4);
    EXPECT_EQ(V(CROWD_VOICE).Right, 26);
}

TEST_F(RaceSounds, TheEngineUpdatePansTheCrowdOverAWidthOf4096) {
    // The camera at the origin heading along x; one crowd point 256 units of 128 away, so that
    // the pan's side distance is 16 x 256 = 4,096, exactly the width: the levels are at their
    // ends (0 or 30). Each level moves by 1 a frame, so it starts one short.
    struct Case {
        const char* what;
        int32_t x, z;  // the crowd point, in units of 128
        int32_t leftBefore, rightBefore;
        int32_t left, right;
    };
    // Half a width away gives 16 x 128 = 2,048 of 4,096, so the left level aims at 15 + 7 = 22.
    // Distance along the heading moves the left level and distance across it the right, the other
    // side staying at 15.
    const Case cases[] = {
        {"ahead, a width away", 256, 0, 29, 15, 30, 15},
        {"behind, a width away", -256, 0, 1, 15, 0, 15},
        {"to the side, a width away", 0, 256, 15, 1, 15, 0},
        {"ahead, half a width away", 128, 0, 21, 15, 22, 15},
    };
    CrowdCount = 1;
    RaceSoundView.Eye = {0, 0, 0};
    RaceSoundView.Yaw = 1024;  // a heading of 0
    RaceSoundView.Preset = 1;
    Playing(CROWD_VOICE, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CrowdNulls[0] = {c.x * 128, 0, c.z * 128};
        SetupCrowdSources(SESSION_RACE);
        SetVoicePan(V(CROWD_VOICE), c.leftBefore, c.rightBefore);
        // Cleared so that the checks below show UpdateEngineSound setting both the width and the
        // falloff itself.
        SoundState.PanWidth = 0;
        SoundState.FalloffDistance = 0;
        UpdateEngineSound(0, 4000, 0, 1, 20);
        EXPECT_EQ(SoundState.PanWidth, 4096);
        EXPECT_EQ(SoundState.FalloffDistance, 512);
        EXPECT_EQ(V(CROWD_VOICE).Left, c.left);
        EXPECT_EQ(V(CROWD_VOICE).Right, c.right);
    }
}

TEST_F(RaceSounds, TheCrowdIsSilentInPracticeAndWithoutCrowdPoints) {
    CrowdCount = 2;
    CrowdNulls[0] = {1000, 0, 2000};
    CrowdNulls[1] = {3000, 0, 4000};
    const int32_t levels[] = {0, 80, 160};
    for (int16_t session : {SESSION_PRACTICE, SESSION_QUALIFY, SESSION_RACE}) {
        SetupCrowdSources(session);
        for (const SoundSource& s : CrowdSources) {
            // The session number picks the level, so practice, qualifying and race have to stay 0,
            // 1 and 2 for this table.
            EXPECT_EQ(s.Level, levels[session]);
            EXPECT_EQ(s.Pitch, 255);
        }
    }
    // With two points for more sources, the points are used again: source 3 stands at point 1.
    EXPECT_EQ(CrowdSources[3].Position.x, 3000);
    CrowdCount = 0;
    SetupCrowdSources(SESSION_RACE);
    // Without points the level is 0 even in a race, where it would be 160.
    for (const SoundSource& s : CrowdSources) EXPECT_EQ(s.Level, 0);
}

TEST_F(RaceSounds, TheDopplerPitchKeepsTheLastPitchWhenTheCarsCloseTooFast) {
    struct Case {
        int32_t distance;
        int64_t dot;
        int32_t pitch;
    };
    // The pitch is 255 x 1000 x distance / (dot + 1000 x distance). For distance 10 and dot 10,000
    // that is 2,550,000 / 20,000 = 127. With a dot of -10,000, or at distance 0 with no movement,
    // the divisor is 0, and at -25,000 it is negative; these return the last pitch, 999.
    const Case cases[] = {
        {10, 0, 255},      {10, 10000, 127},  {10, -5000, 510},
        {10, -10000, 999}, {10, -25000, 999}, {0, 0, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dot);
        EXPECT_EQ(DopplerPitch(255, c.distance, c.dot, 999), c.pitch);
    }
    // Through the crowd: a listener rushing at the source keeps the voice's pitch.
    CrowdCount = 1;
    CrowdNulls[0] = {0, 0, 0};
    SetupCrowdSources(SESSION_RACE);
    Playing(CROWD_VOICE, 10);
    SetVoicePitch(V(CROWD_VOICE), 321);
    // The dot is -10 x 2000 = -20,000 against 1000 x 10, so the divisor is negative and the voice
    // keeps its 321.
    const SoundListener rushing{{10 * 128, 0, 0}, {-2000 * 128, 0, 0}, 0};
    PlaceCrowdSound(CROWD_VOICE, rushing, CrowdSources);
    EXPECT_EQ(V(CROWD_VOICE).Pitch, 321);
}

TEST_F(RaceSounds, TheCrowdSoundsHigherAsTheListenerClosesOnItAndLowerAsItDrawsAway) {
    struct Case {
        const char* what;
        int32_t x, z;    // the listener's place, in units of 128, from the crowd point
        int32_t vx, vz;  // the listener's velocity, in units of 128
        int32_t pitch;
    };
    // 255 x 1000 x dist / (dot + 1000 x dist), the dot taken of the crowd's place and velocity
    // less the listener's.
    const Case cases[] = {
        {"closing along x", 10, 0, -500, 0, 510},
        {"closing along z", 0, 10, 0, -500, 510},
        {"drawing away along z", 0, 10, 0, 250, 204},
        {"closing on a slant", 6, 8, -300, -400, 510},
        {"drawing away on a slant", -6, -8, -150, -200, 204},
        {"crossing", 0, 10, 300, 0, 255},
        {"standing", 6, 8, 0, 0, 255},
    };
    // For the slant (6, 8) the distance is 10 and the dot -6 x 300 - 8 x 400 = -5,000, giving
    // 2,550,000 / 5,000 = 510. Drawing away gives a dot of 2,500 and 2,550,000 / 12,500 = 204. The
    // pitch is not eased, so the rows need no reset between them.
    CrowdCount = 1;
    CrowdNulls[0] = {0, 0, 0};
    SetupCrowdSources(SESSION_RACE);
    Playing(CROWD_VOICE, 10);
    SoundState.FalloffDistance = 512;
    SoundState.PanWidth = 4096;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SoundListener listener{{c.x * 128, c.z * 128, 0}, {c.vx * 128, c.vz * 128, 0}, 0};
        PlaceCrowdSound(CROWD_VOICE, listener, CrowdSources);
        EXPECT_EQ(V(CROWD_VOICE).Pitch, c.pitch);
    }
}

TEST_F(RaceSounds, TheFieldSetsHowManyOpponentsAreHeard) {
    struct Case {
        uint16_t cars;
        int16_t session;
        uint16_t voices;
    };
    const Case cases[] = {{26, SESSION_RACE, 2},
                          {3, SESSION_QUALIFY, 2},
                          {2, SESSION_RACE, 1},
                          {2, SESSION_PRACTICE, 2},
                          {1, SESSION_RACE, 0}};
    for (const Case& c : cases) {
        GameVars.NumCars = c.cars;
        GameVars.Session = c.session;
        // The count changes only when this is called, so a test that changes NumCars and relies on
        // the number of voices has to call it again.
        ResetEngineSound();
        EXPECT_EQ(OpponentVoiceCount, c.voices) << c.cars << " cars, session " << c.session;
    }
}

// Cars placed along x at these distances (units of 128) from the origin.
void LineUp(const std::vector<int32_t>& distances) {
    // Cars beyond the list stay at the origin where SetUp left them, so a test has to set NumCars
    // to match or they would count as the nearest.
    for (size_t i = 0; i < distances.size(); ++i)
        Cars[i].Body.Position = {distances[i] * 128, 0, 0};
}

TEST_F(RaceSounds, InATwoCarRaceOnlyTheOtherCarIsHeard) {
    GameVars.NumCars = 2;
    ResetEngineSound();
    LineUp({0, 30});
    Playing(OPPONENT_VOICE, 0);
    Playing(OPPONENT_VOICE + 1, 0);
    PlayerRaceRecords[0].Racing = 1;
    Cars[1].Body.Speed = 100;
    int32_t list[OPPONENT_VOICE_LIMIT];
    // The first argument is the listener's own car, which is left out. Places in the list that no
    // car fills hold -1.
    NearestCars(0, list, Cars[0].Body.Position);
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], -1);
    UpdateOpponentSounds(&Cars[0].Body, Cars[0].Body.Position, 0, 256, 2048);
    // The first step from silence: the volume climbs by 8 a call toward its level.
    EXPECT_EQ(V(OPPONENT_VOICE).Volume, 8);
    EXPECT_EQ(V(OPPONENT_VOICE + 1).Volume, 0);
    // Standing still after the start, a computer car is not heard.
    Cars[1].Body.Speed = 5;
    NearestCars(0, list, Cars[0].Body.Position);
    EXPECT_EQ(list[0], -1);
    // Unless it is the watched car.
    GameVars.ViewedCar = 1;
    NearestCars(0, list, Cars[0].Body.Position);
    EXPECT_EQ(list[0], 1);
}

TEST_F(RaceSounds, TheNearestCarsComeFirstAndTiesKeepTheirOrder) {
    GameVars.NumCars = 5;
    LineUp({50, 10, 40, 10, 5});
    int32_t list[OPPONENT_VOICE_LIMIT];
    // Car 4 is nearest at 5 but is the listener's own. Cars 1 and 3 tie at 10, and the lower
    // number comes first. The cars stand still and yet are listed, because the race has not been
    // released.
    NearestCars(4, list, {0, 0, 0});
    EXPECT_EQ(list[0], 1);
    EXPECT_EQ(list[1], 3);
}

TEST_F(RaceSounds, FromATracksideCameraTheTwoNearestCarsAreHeardCentred) {
    GameVars.NumCars = 4;
    GameVars.ViewedCar = 2;
    LineUp({90, 60, 20, 30});
    // The race is released below, and a computer car standing still would then not be heard.
    for (int32_t i = 0; i < 4; ++i) Cars[i].Body.Speed = 100;
    PlayerRaceRecords[0].Racing = 1;
    Playing(OPPONENT_VOICE, 0);
    Playing(OPPONENT_VOICE + 1, 0);
    SetVoicePan(V(OPPONENT_VOICE), 0, 30);
    const LongVector camera{0, 0, 0};
    // No body and car -1 mean that the listener is not in a car, so the watched car is not left
    // out. The pan goes from 0 and 30 to the centre in this one call.
    UpdateOpponentSounds(nullptr, camera, -1, 512, 0);
    // The watched car 2 is nearest, then car 3.
    EXPECT_EQ(V(OPPONENT_VOICE).Volume, 8);
    EXPECT_EQ(V(OPPONENT_VOICE).Left, 15);
    EXPECT_EQ(V(OPPONENT_VOICE).Right, 15);
    EXPECT_EQ(V(OPPONENT_VOICE + 1).Left, 15);
    // Twice (26 - car number), then 60, then a share for the speed: speed x 3000 / the gear 1
    // limit / 8. The wobble takes 0 to 9 off.
    const int32_t pitch2 = 2 * (26 - 2) + 60 + 100 * 3000 / Cars[2].Handling.RevLimitSpeed[1] / 8;
    EXPECT_LE(V(OPPONENT_VOICE).Pitch, pitch2);
    EXPECT_GT(V(OPPONENT_VOICE).Pitch, pitch2 - 10);
}

TEST_F(RaceSounds, AMovingSoundIsPannedByItsSideOfTheListenersHeading) {
    struct Case {
        const char* what;
        int32_t x, z;  // the source's place from the listener, in units of 128
        int32_t heading;
        int32_t left, right;
    };
    // Pan width 2,048: a source 64 units off gives 1,024 along its axis, half way to full.
    const Case cases[] = {
        {"ahead along x", 64, 0, 0, 22, 15},
        {"along z", 0, 64, 0, 15, 8},
        {"along z the other way", 0, -64, 0, 15, 22},
        {"along x the other way", -64, 0, 0, 8, 15},
        {"far along x", 200, 0, 0, 30, 15},
        {"far along x the other way", -200, 0, 0, 0, 15},
        {"far along z", 0, 200, 0, 15, 0},
        {"far along z the other way", 0, -200, 0, 15, 30},
        {"along z with the heading turned a quarter", 0, 64, 1024, 22, 15},
    };
    Playing(OPPONENT_VOICE, 10);
    SoundState.FalloffDistance = 512;
    SoundState.PanWidth = 2048;
    for (const Case& c : cases) {
        // Centred again for each row, so that a side left at 15 shows that the call did not move
        // it.
        SetVoicePan(V(OPPONENT_VOICE), 15, 15);
        const SoundListener listener{{0, 0, 0}, {}, c.heading};
        const SoundSource source{{c.x * 128, c.z * 128, 0}, {}, 127, 300};
        PlaceMovingSound(OPPONENT_VOICE, listener, source);
        EXPECT_EQ(V(OPPONENT_VOICE).Left, c.left) << c.what;
        EXPECT_EQ(V(OPPONENT_VOICE).Right, c.right) << c.what;
    }
}

TEST_F(RaceSounds, AMovingSoundStepsBy8TowardItsLevelLessTheDistance) {
    struct Case {
        const char* what;
        int32_t falloff;
        int32_t x;  // the source's distance, in units of 128
        int32_t from, volume;
    };
    // Level 127: the target is 127 x (falloff - distance) / 255, 0 beyond the falloff distance.
    const Case cases[] = {
        {"near, rising", 512, 2, 100, 108},
        {"near, within a step of the target", 512, 2, 250, 254},
        {"half way, falling", 256, 128, 120, 112},
        {"half way, at the target", 256, 128, 63, 63},
        {"beyond the falloff", 512, 600, 100, 92},
        {"no falloff distance", 0, 2, 100, 0},
    };
    Playing(OPPONENT_VOICE, 10);
    SoundState.PanWidth = 0;
    // At distance 2 the target is 127 x 510 / 255 = 254, so 100 climbs to 108 while 250 goes
    // straight to 254. At 128 of 256 it is 127 x 128 / 255 = 63. Beyond the falloff the volume
    // still steps down, but with no falloff distance it is cut to 0 at once.
    for (const Case& c : cases) {
        SoundState.FalloffDistance = static_cast<uint16_t>(c.falloff);
        SetVoiceVolume(V(OPPONENT_VOICE), c.from);
        const SoundListener listener{{0, 0, 0}, {}, 0};
        const SoundSource source{{c.x * 128, 0, 0}, {}, 127, 300};
        PlaceMovingSound(OPPONENT_VOICE, listener, source);
        EXPECT_EQ(V(OPPONENT_VOICE).Volume, c.volume) << c.what;
    }
}

TEST_F(RaceSounds, InTheFirstSecondTheOpponentsAreSilent) {
    GameVars.NumCars = 3;
    LineUp({0, 10, 20});
    Playing(OPPONENT_VOICE, 90);
    Playing(OPPONENT_VOICE + 1, 90);
    // Both voices start at 90, so a 0 after one call is a cut and not a step of 8.
    for (const uint32_t clock : {500u, 999u}) {
        RaceClock = clock;
        UpdateOpponentSounds(&Cars[0].Body, Cars[0].Body.Position, 0, 256, 2048);
        EXPECT_EQ(V(OPPONENT_VOICE).Volume, 0) << clock;
        EXPECT_EQ(V(OPPONENT_VOICE + 1).Volume, 0) << clock;
    }
    // From 1,000 ms on the nearer car is heard, moving from silence toward its level.
    RaceClock = 1000;
    UpdateOpponentSounds(&Cars[0].Body, Cars[0].Body.Position, 0, 256, 2048);
    EXPECT_GT(V(OPPONENT_VOICE).Volume, 0);
}

TEST_F(RaceSounds, OnTheGridTheOpponentsPitchRisesWithTheStartStage) {
    GameVars.NumCars = 2;
    ResetEngineSound();
    LineUp({0, 30});
    Playing(OPPONENT_VOICE, 90);
    // Car 1 standing on the grid: 2 x (26 - 1) and the stage's figure, less a wobble below 10.
    struct Case {
        int16_t stage;
        int32_t pitch;
    };
    const Case cases[] = {{0, 50 + 60}, {1, 50 + 62}, {2, 50 + 64}, {3, 50 + 70}};
    for (const Case& c : cases) {
        GameVars.StartStage = c.stage;
        int32_t low = 1000, high = 0;
        // The wobble is random with ten values, so 200 calls are made to meet both its ends: for
        // stage 0 the highest pitch is 110 and the lowest 101.
        for (int32_t i = 0; i < 200; ++i) {
            UpdateOpponentSounds(&Cars[0].Body, Cars[0].Body.Position, 0, 256, 2048);
            low = std::min<int32_t>(low, V(OPPONENT_VOICE).Pitch);
            high = std::max<int32_t>(high, V(OPPONENT_VOICE).Pitch);
        }
        EXPECT_EQ(high, c.pitch) << "stage " << c.stage;
        EXPECT_EQ(low, c.pitch - 9) << "stage " << c.stage;
    }
}

TEST_F(RaceSounds, OnTheGridPlacedCarsBlipTheirEnginesInARingOfFour) {
    const SoundListener listener = OnTheGrid();
    const SoundSource car{{10 * 128, 0, 0}, {}, 127, 300};
    int32_t placed = 0;
    // Blips come at random, so cars are placed until the index moves. The limit of 5000 turns a
    // blip that does not come into a failure instead of an endless loop.
    while (GridBlipIndex == 0 && placed < 5000) {
        PlaceMovingSound(OPPONENT_VOICE, listener, car);
        ++placed;
    }
    ASSERT_EQ(GridBlipIndex, 1) << placed << " cars placed without a blip";
    const Voice& blip = V(GRID_BLIP_VOICE);
    // The blip takes the volume and pan of the voice that was just placed; its pitch is 287 less a
    // random 0 to 63.
    EXPECT_EQ(blip.Volume, V(OPPONENT_VOICE).Volume);
    EXPECT_EQ(blip.Left, 15);
    EXPECT_EQ(blip.Right, 15);
    EXPECT_LE(blip.Pitch, 287);
    EXPECT_GT(blip.Pitch, 287 - 64);
    // The blip sounds without its voice being marked as playing, unlike the looped voices.
    EXPECT_EQ(blip.Playing, 0);
    // Going on from 1, the index comes back to 0 when the ring of four is complete.
    for (int32_t i = 0; i < 20000 && GridBlipIndex != 0; ++i)
        PlaceMovingSound(OPPONENT_VOICE, listener, car);
    EXPECT_EQ(GridBlipIndex, 0);

    // Once the cars are released the grid falls quiet.
    PlayerRaceRecords[0].Racing = 1;
    for (int32_t i = 0; i < 2000; ++i) PlaceMovingSound(OPPONENT_VOICE, listener, car);
    EXPECT_EQ(GridBlipIndex, 0);
}

// The blips take voices 2, 3, 4 and 5 in turn, then 2 again; voice 6 is not one of them.
TEST_F(RaceSounds, OnTheGridTheBlipsTakeVoicesTwoToFiveInTurn) {
    const SoundListener listener = OnTheGrid();
    const SoundSource car{{10 * 128, 0, 0}, {}, 127, 300};
    std::vector<int32_t> blipped;
    for (int32_t i = 0; i < 20000 && blipped.size() < 9; ++i) {
        // All five volumes are cleared before the placement, so the voice with a volume afterwards
        // is the one that took the blip. Voice 6 is watched to show that the ring ends at 5.
        for (int32_t v = 2; v <= 6; ++v) V(v).Volume = 0;
        PlaceMovingSound(OPPONENT_VOICE, listener, car);
        for (int32_t v = 2; v <= 6; ++v)
            if (V(v).Volume != 0) blipped.push_back(v);
    }
    // Nine blips cover two full rounds and the step back to voice 2.
    EXPECT_EQ(blipped, (std::vector<int32_t>{2, 3, 4, 5, 2, 3, 4, 5, 2}));
}

TEST_F(RaceSounds, TheSurfaceFlagTellsTrackGrassAndGravel) {
    struct Case {
        uint16_t surfaces;
        int32_t flag;
        bool gravel, rumble;
    };
    // A wheel's hex digit of 1 is grass and 2 is gravel, and one wheel is enough: 0x1000 has the
    // fourth wheel on grass, 0x0020 the second in the gravel.
    const Case cases[] = {{0x0000, SURFACE_ON_TRACK, false, false},
                          {0x1000, SURFACE_OFF_TRACK, false, true},
                          {0x0020, SURFACE_GRAVEL, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surfaces);
        CarBody body{};
        body.WheelSurfaces = c.surfaces;
        body.Speed = 200;
        int32_t flag = SURFACE_ON_TRACK;
        // The three calls share one flag, passed on from one to the next. After the gravel call
        // has set it, the other two must leave it alone, as the last row checks.
        GravelSound(body, 10, flag);
        OffTrackSound(body, 10, flag);
        ClearSurfaceFlag(body, 10, flag);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(V(GRAVEL_VOICE).Playing != 0, c.gravel);
        EXPECT_EQ(V(OFF_TRACK_VOICE).Playing != 0, c.rumble);
        if (c.rumble) {
            EXPECT_EQ(V(OFF_TRACK_VOICE).Volume, 255 - 13 * 2);
            EXPECT_EQ(V(OFF_TRACK_VOICE).Left, 4 + 5);
        }
    }
}

TEST_F(RaceSounds, TheGrassRumbleGrowsWithSpeedAndFadesWithDistance) {
    struct Case {
        int32_t distance;
        int16_t speed;
        uint8_t volume, left;
    };
    const Case cases[] = {
        {10, 200, 229, 9}, {10, 50, 89, 9}, {10, -50, 89, 9},  {10, 127, 228, 9},
        {10, 128, 229, 9}, {2, 50, 100, 5}, {40, 200, 31, 24}, {8, 0, 0, 8},
    };
    // The distance level is 255 - 13 x (distance - 8), held within 31 to 255, and is scaled by
    // twice the speed, held to 255. At distance 10 and speed 50 that is 229 x 100 / 255 = 89; from
    // speed 128 on the full 229 is heard. The left level is 4 + distance / 2, so 9 at distance 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "distance " << c.distance << " speed " << c.speed);
        CarBody body{};
        body.WheelSurfaces = 0x1000;
        body.Speed = c.speed;
        int32_t flag = SURFACE_ON_TRACK;
        OffTrackSound(body, c.distance, flag);
        EXPECT_EQ(V(OFF_TRACK_VOICE).Volume, c.volume);
        EXPECT_EQ(V(OFF_TRACK_VOICE).Left, c.left);
        EXPECT_EQ(V(OFF_TRACK_VOICE).Right, 15);
    }
}

TEST_F(RaceSounds, TheWatchedHumanCarsSurfaceStirsTheCommentary) {
    // Makes car 0 a human car; ViewedCar is 0 from SetUp, so it is also the watched one.
    Cars[0].Controller = 0;
    Cars[0].Body.Speed = 200;
    struct Case {
        uint32_t frame;
        uint16_t surfaces;
        int16_t before, after;
    };
    // On the track the excitement rises by 16 and in the gravel it falls by 8, but not at frames
    // 24 and 33. The last two rows start near the ends: 496 comes back to 488, and -496 does not
    // go lower.
    const Case cases[] = {{32, 0x0000, 100, 116}, {32, 0x0020, 100, 92},  {33, 0x0000, 100, 100},
                          {24, 0x0000, 100, 100}, {16, 0x0000, 496, 488}, {16, 0x2000, -496, -496}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.surfaces);
        CommentaryFrames = c.frame;
        Excitement = c.before;
        Cars[0].Body.WheelSurfaces = c.surfaces;
        UpdateEngineSound(0, 3000, 0, 1, 20);
        EXPECT_EQ(Excitement, c.after);
    }
    // Off the track, the watched car raises event 2 with variants 0 to 2.
    GameVars.Sound = RACE_AUDIO_COMMENTARY;
    GameVars.StartStage = 4;
    InitEventTable();
    ClearPendingEvents();
    // Frame 33 is one on which the excitement does not move, and the event is raised all the same.
    CommentaryFrames = 33;
    Cars[0].Body.WheelSurfaces = 0x1000;
    UpdateEngineSound(0, 3000, 0, 1, 20);
    // An ASSERT, because the entry read below means nothing if no event was raised.
    ASSERT_EQ(PendingEventCount, 1u);
    EXPECT_EQ(PendingEvents[0].Event, 2);
    EXPECT_EQ(PendingEvents[0].Car, 0);
    EXPECT_EQ(PendingEvents[0].VariantMask, 7);
    ClearPendingEvents();
    CommentaryFrames = 0;
    Excitement = 0;
}

TEST_F(RaceSounds, TheSquealStartsOnASlideAndStopsOnContact) {
    Car& car = Cars[0];
    car.Body.Speed = 100;
    // The front grip is below the rear, which with the speed of 100 is the slide that starts the
    // squeal.
    car.Body.FrontGripLevel = 3000;
    car.Body.RearGripLevel = 4096;
    TyreSqueal(car, 20, false);
    ASSERT_EQ(V(SQUEAL_VOICE).Playing, 1);
    EXPECT_EQ(V(SQUEAL_VOICE).Volume, 245);
    TyreSqueal(car, 20, false);
    // While the slide lasts the volume falls by 2 a call. With a wheel on the grass it falls by
    // 16, from 243 to 227.
    EXPECT_EQ(V(SQUEAL_VOICE).Volume, 243);
    car.Body.WheelSurfaces = 0x0100;
    TyreSqueal(car, 20, false);
    EXPECT_EQ(V(SQUEAL_VOICE).Volume, 227);
    // The last argument reports contact, which stops the voice although the grip levels still
    // describe a slide.
    TyreSqueal(car, 20, true);
    EXPECT_EQ(V(SQUEAL_VOICE).Playing, 0);
}

TEST_F(RaceSounds, ABumpSoundsAtAPitchFrom191To318) {
    int32_t low = 1000, high = 0;
    for (int32_t i = 0; i < 4000; ++i) {
        // The delay is cleared so that each of the 4,000 calls makes a bump and draws a pitch.
        // With 128 possible pitches, that many draws are enough to meet both ends.
        SoundState.BumpSoundDelay = 0;
        BumpSound(0, 40, true);
        low = std::min<int32_t>(low, V(BUMP_VOICE).Pitch);
        high = std::max<int32_t>(high, V(BUMP_VOICE).Pitch);
    }
    EXPECT_EQ(low, 191);
    EXPECT_EQ(high, 318);
}

TEST_F(RaceSounds, ABumpWaitsEightFramesBeforeTheNext) {
    BumpSound(0, 40, true);
    EXPECT_EQ(SoundState.BumpSoundDelay, 8);
    EXPECT_EQ(V(BUMP_VOICE).Volume, 235);
    EXPECT_GE(V(BUMP_VOICE).Pitch, 191);
    EXPECT_LT(V(BUMP_VOICE).Pitch, 191 + 128);
    // The bump is still reported on these eight calls, but they only count the delay down. A bump
    // started on one of them would have set it back to 8.
    for (int32_t i = 0; i < 8; ++i) BumpSound(0, 40, true);
    EXPECT_EQ(SoundState.BumpSoundDelay, 0);
}

}  // namespace
