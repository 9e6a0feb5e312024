// The start of a session: the gantry's lights coming on one by one, the task's lifetime, the
// stages of the start sequence and the release of the players' cars, in a race and in a demo.
#include "game/race/start_lights.h"
#include "game/display/race_hud.h"
#include "game/race/frame_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine3d/car_models.h"
#include "engine3d/geometry.h"
#include "game/race/game_vars.h"
#include "game/race/race_sessions.h"
#include "game/race/tasks.h"
#include "game/display/race_display.h"
#include "game/race/race_program.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/polygon_backend.h"
#include "race/car.h"
#include "race/race_clock.h"
#include "sound/commentary.h"
#include "sound/commentary_events.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
#include "tests/support/commentary_fixture.h"
#include "tests/support/frame_checks.h"
#include "tests/support/support.h"
#include "tools/race_frames.h"

namespace {

class StartLightsTest : public ::testing::Test {
protected:
    void SetUp() override {
        record_ = GameRecord{};
        Record = &record_;
        InitGameVars(&record_);
        FrameStep = 2;
        std::memset(Cars, 0, sizeof Cars);
        std::memset(PlayerRaceRecords, 0, sizeof PlayerRaceRecords);
        Cars[0].Body.Rotation[0][2] = 4096;  // facing along x
        Cars[0].Body.Position = {1000, 2000, -300};
        GameVars.ViewedCar = 0;
        InitTaskPool();
        ClearTaskList();
        ResetRaceClock();
    }
    void TearDown() override { Record = nullptr; }

    // The spawned gantry's data, or null.
    StartLights* Gantry() {
        Task* task = NewTasks != nullptr ? NewTasks : ActiveTasks;
        return task != nullptr ? static_cast<StartLights*>(TaskData(task)) : nullptr;
    }
    GameRecord record_{};
};

TEST_F(StartLightsTest, TheGantryStandsAheadOfTheViewedCarAndItsLightsComeOnOneBySecond) {
    for (const int16_t circuit : {int16_t{0}, int16_t{4}}) {
        SetUp();
        GameVars.Circuit = circuit;
        SetupStartLights();
        EXPECT_EQ(+GameVars.StartTime, 7000u);
        StartLights* s = Gantry();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Pose.T.x, 1000 + 1024);
        EXPECT_EQ(s->Pose.T.z, -300 - (circuit == 4 ? 400 : 500));
        EXPECT_EQ(s->Timer, 210);
        EXPECT_EQ(s->TimerEnd, -450);
    }
    UpdateTasks();
    StartLights* s = Gantry();
    EXPECT_EQ(s->Lights[4].x, 398 - 4 * 160);
    EXPECT_EQ(s->Lights[0].y, -62);
    // Light i shows while Timer < (i + 1) x 30: the red lights 4, 3, 2, 1 after 2, 3, 4, 5 seconds
    // and the green one after 6; the task lasts until the step after the timer reaches -450.
    int32_t step = 1;
    int32_t firstOn[START_LIGHT_COUNT] = {-1, -1, -1, -1, -1};
    while (TaskCount() > 0 && step < 2000) {
        for (int32_t i = 0; i < START_LIGHT_COUNT; ++i) {
            if (firstOn[i] < 0 && s->Timer < (i + 1) * StartLightValues.Interval) firstOn[i] = step;
        }
        UpdateTasks();
        ++step;
    }
    EXPECT_EQ(firstOn[4], 61);
    EXPECT_EQ(firstOn[3], 91);
    EXPECT_EQ(firstOn[1], 151);
    EXPECT_EQ(firstOn[0], 181);
    EXPECT_EQ(step, 1 + 210 + 450) << "the gantry stays until 22 seconds";
}

TEST_F(StartLightsTest, TheStagesRunInOrderAndTheStartReleasesThePlayers) {
    const struct {
        uint16_t demo;
        bool gantry;
    } cases[] = {{0, true}, {1, false}};
    for (const auto& c : cases) {
        SetUp();
        GameVars.DemoMode = c.demo;
        SetupStartLights();
        EXPECT_EQ(TaskCount() > 0, c.gantry) << "a demo shows no gantry";
        EXPECT_EQ(+GameVars.StartTime, 7000u);
        uint32_t stageAt[5] = {};
        while (RaceClock <= 9500) {
            TickRaceClock();
            const uint16_t before = GameVars.StartStage;
            UpdateStartSequence();
            if (GameVars.StartStage != before) stageAt[GameVars.StartStage] = RaceClock;
        }
        EXPECT_EQ(+GameVars.StartStage, 4);
        EXPECT_GE(stageAt[1], 1000u);
        EXPECT_LT(stageAt[1], 2000u);
        EXPECT_GE(stageAt[2], 2000u);
        EXPECT_GE(stageAt[3], 3000u);
        EXPECT_GT(stageAt[4], 7000u);
        EXPECT_LE(stageAt[4], 7000u + 2000u);
        EXPECT_EQ(StartMoment, stageAt[4]);
        for (const PlayerRaceRecord& r : PlayerRaceRecords) {
            EXPECT_EQ(r.Stage, 1);
            EXPECT_EQ(r.Racing, 1);
        }
    }
    // A session whose clock is already past the windows skips the stages it missed.
    SetUp();
    SetupStartLights();
    RaceClock = 9200;
    UpdateStartSequence();
    EXPECT_EQ(+GameVars.StartStage, 0);
    EXPECT_EQ(PlayerRaceRecords[0].Racing, 0);
}

// Each stage's window by the race clock, its first and last milliseconds (the start at 7000).
TEST_F(StartLightsTest, EachStageTakesItsWindowToTheMillisecond) {
    const struct {
        uint32_t clock;
        uint16_t from, to;
    } cases[] = {
        {999, 0, 0},  {1000, 0, 1}, {1999, 0, 1}, {2000, 0, 0}, {1999, 1, 1}, {2000, 1, 2},
        {2999, 1, 2}, {3000, 1, 1}, {2999, 2, 2}, {3000, 2, 3}, {6999, 2, 3}, {7000, 2, 2},
        {7000, 3, 3}, {7001, 3, 4}, {9000, 3, 4}, {9001, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.clock) + " from stage " + std::to_string(c.from));
        SetUp();
        SetupStartLights();
        ASSERT_EQ(+GameVars.StartTime, 7000u);
        GameVars.StartStage = c.from;
        RaceClock = c.clock;
        UpdateStartSequence();
        EXPECT_EQ(+GameVars.StartStage, c.to);
    }
}

TEST_F(StartLightsTest, APausedRaceStopsItsClockAndTheFirstStepAfterGoesOn) {
    GameVars.RaceExit = RACE_EXIT_NONE;
    GameVars.StartTime = 7000;
    PauseState = 1;
    for (int32_t i = 0; i < 5; ++i) RaceLogicTick();
    EXPECT_EQ(RaceClock, 0u);
    EXPECT_EQ(+GameVars.FlashCounter, 0u);
    EXPECT_EQ(PauseNoted, 1);
    PauseState = 0;
    RaceLogicTick();
    EXPECT_GT(RaceClock, 0u);
    EXPECT_EQ(+GameVars.FlashCounter, 1u);
    EXPECT_EQ(PauseNoted, 0);
}

TEST_F(StartLightsTest, TheWrongWayWarningSpeaksEachLanguage) {
    const char* expected[6] = {"WRONG WAY",         "MAUVAIS SENS",        "WRONG WAY",
                               "SENTIDO CONTRARIO", "DIREZIONE SBAGLIATA", "WRONG WAY"};
    for (int32_t language = 0; language < 6; ++language) {
        EXPECT_STREQ(WrongWayText(language), expected[language]) << language;
    }
}

// The start's spoken calls on the commentary, which only queues here (its voice is kept busy).
// The gap the voice leaves after a phrase holds back the two READY calls, not the GO call.
class StartCallsTest : public testing_support::CommentaryFixture {
protected:
    void SetUp() override {
        CommentaryFixture::SetUp();
        ASSERT_NE(Open(), nullptr);
        SetupPhraseGroups(CommentaryIndex, 0);
        record_ = GameRecord{};
        Record = &record_;
    }
    void TearDown() override {
        Record = nullptr;
        GameVars = GameVarsBlock{};
        SoundState.SpeechGap = 0;
        CommentaryFixture::TearDown();
    }
    // The values queued since the queue was last emptied.
    static std::vector<uint32_t> Queued() {
        std::vector<uint32_t> out;
        for (uint8_t i = static_cast<uint8_t>((PhraseQueue.Head.load() + 1) % PHRASE_QUEUE_SIZE);
             i != PhraseQueue.Tail.load(); i = static_cast<uint8_t>((i + 1) % PHRASE_QUEUE_SIZE))
            out.push_back(PhraseQueue.Slots[i].Value);
        return out;
    }
    GameRecord record_{};
};

TEST_F(StartCallsTest, TheSpeechGapHoldsBackTheReadyCallsButNotTheGo) {
    const struct {
        int8_t gap;
        size_t ready;  // READY calls spoken
    } cases[] = {{0, 2}, {5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.gap));
        InitGameVars(&record_);
        GameVars.Sound = RACE_AUDIO_COMMENTARY;
        GameVars.Session = SESSION_RACE;
        GameVars.DemoMode = 1;  // no gantry to draw
        FrameStep = 2;
        ResetRaceClock();
        ResetCommentary();
        Hold();
        SetupStartLights();
        ASSERT_NE(SoundOn.load(), 0);
        while (RaceClock <= 9500) {
            // The gap stands as it was for the whole start: the voice's tick is not running.
            SoundState.SpeechGap = c.gap;
            TickRaceClock();
            UpdateStartSequence();
        }
        EXPECT_EQ(+GameVars.StartStage, 4);
        const std::vector<uint32_t> said = Queued();
        ASSERT_EQ(said.size(), c.ready + 1);
        bool go = false;
        for (uint32_t k = 0; k < 4; ++k) go = go || said.back() == PhraseOf(PG_START_CALL_B, k);
        EXPECT_TRUE(go) << "the GO call last";
    }
}

// The READY calls walk the four variants of the first call list a step up or down at random from
// a random start; stepping down from variant 0 goes to variant 2 for READY 1 and to variant 3 for
// READY 2. The GO call is a random one of the second list in the race, its second (entry 1) in
// another session, which has no READY calls. The commentary's own draws in order: the start
// variant (and 3), READY 1's step and READY 2's step (and 1: 0 down, 1 up), GO's variant (and 3).
TEST_F(StartCallsTest, TheReadyCallsStepThroughTheirVariantsAndGoIsSaid) {
    const struct {
        const char* what;
        int16_t session;
        uint32_t start, step1, step2, go;  // the draws that matter
        std::vector<uint32_t> ready;       // the variants of the first list said
        uint32_t goEntry;
    } cases[] = {
        {"down from 0 goes to 2", SESSION_RACE, 0, 0, 0, 2, {2, 1}, 2},
        {"down to 0, then down goes to 3", SESSION_RACE, 1, 0, 0, 0, {0, 3}, 0},
        {"up from 3 wraps to 0, then 1", SESSION_RACE, 3, 1, 1, 3, {0, 1}, 3},
        {"up, then down", SESSION_RACE, 2, 1, 0, 1, {3, 2}, 1},
        {"up from 0", SESSION_RACE, 0, 1, 1, 1, {1, 2}, 1},
        {"qualifying: GO alone, its second", SESSION_QUALIFY, 0, 0, 0, 0, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A seed whose draws fall as the case needs.
        uint32_t seed = 1;
        for (; seed < 100000; ++seed) {
            SeedCommentaryRandom(seed);
            const uint32_t a = CommentaryRandom() & 3, b = CommentaryRandom() & 1;
            const uint32_t d = CommentaryRandom() & 1, e = CommentaryRandom() & 3;
            if (a == c.start && b == c.step1 && d == c.step2 && e == c.go) break;
        }
        ASSERT_LT(seed, 100000u);
        InitGameVars(&record_);
        GameVars.Sound = RACE_AUDIO_COMMENTARY;
        GameVars.Session = c.session;
        GameVars.DemoMode = 1;  // no gantry to draw
        FrameStep = 2;
        ResetRaceClock();
        ResetCommentary();
        Hold();
        SeedCommentaryRandom(seed);
        SetupStartLights();
        while (RaceClock <= 9500) {
            SoundState.SpeechGap = 0;
            TickRaceClock();
            UpdateStartSequence();
        }
        std::vector<uint32_t> expected;
        for (const uint32_t v : c.ready) expected.push_back(PhraseOf(PG_START_CALL_A, v));
        expected.push_back(PhraseOf(PG_START_CALL_B, c.goEntry));
        EXPECT_EQ(Queued(), expected);
    }
}

// The start moment is the first step of the race clock past the start time, up to 2000 ms after
// it; a clock later than that starts nothing.
TEST_F(StartLightsTest, TheStartMomentIsTheFirstClockPastTheStartTime) {
    const struct {
        uint32_t clock;
        bool starts;
    } cases[] = {{6999, false}, {7000, false}, {7001, true}, {9000, true}, {9001, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clock);
        SetUp();
        SetupStartLights();
        GameVars.StartStage = 3;
        StartMoment = 0;
        RaceClock = c.clock;
        UpdateStartSequence();
        EXPECT_EQ(+GameVars.StartStage, c.starts ? 4 : 3);
        EXPECT_EQ(StartMoment, c.starts ? c.clock : 0u);
        EXPECT_EQ(PlayerRaceRecords[1].Racing, c.starts ? 1 : 0);
    }
}

// The gantry as it is drawn, over nothing but the frame's clear: at each moment of the start the
// lights that are on, as glows above and below each light, read from the frame. From the session
// start the red lights come on one a second from 2 seconds, the green one at 6 seconds, and all
// stay on until the gantry goes at 22 seconds.
class StartLightsFrame : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(tools::WriteRaceFramesData(data_.path(), 0, error)) << error;
        host_ = std::make_unique<testing_support::HeadlessHost>(
            testing_support::HeadlessSettings(data_.path()));
        frames_ = std::make_unique<tools::RaceFrames>();
        frames_->Load(0, 0, 3);
    }
    void TearDown() override {
        frames_.reset();
        host_.reset();
    }
    // The tasks alone drawn from the race's camera.
    const host::DisplayFrame& DrawTasksAlone(const std::string& name) {
        frames_->Draw();  // the camera of the frame
        PresentFrame(PRESENT_NORMAL);
        DrawTasks();
        PresentFrame(PRESENT_NORMAL);
        const host::DisplayFrame& frame = *host::RecentFrame(0);
        testing_support::KeepFrame(frame, "start_" + name);
        return frame;
    }
    // The glows of one colour: blobs of pixels near it.
    static int32_t Glows(const host::DisplayFrame& frame, bool green) {
        std::vector<uint8_t> seen(frame.width * frame.height, 0);
        const auto lit = [&](uint32_t x, uint32_t y) {
            const uint32_t c = frame.Rgb(x, y);
            const uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
            return green ? g > 64 && g > 3 * r && g > 3 * b : r > 64 && r > 3 * g && r > 3 * b;
        };
        int32_t blobs = 0;
        for (uint32_t y = 0; y < frame.height; ++y)
            for (uint32_t x = 0; x < frame.width; ++x) {
                if (seen[y * frame.width + x] || !lit(x, y)) continue;
                ++blobs;
                std::vector<std::pair<uint32_t, uint32_t>> stack{{x, y}};
                seen[y * frame.width + x] = 1;
                while (!stack.empty()) {
                    const auto [px, py] = stack.back();
                    stack.pop_back();
                    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        const uint32_t nx = px + static_cast<uint32_t>(dx);
                        const uint32_t ny = py + static_cast<uint32_t>(dy);
                        if (nx >= frame.width || ny >= frame.height) continue;
                        if (seen[ny * frame.width + nx] || !lit(nx, ny)) continue;
                        seen[ny * frame.width + nx] = 1;
                        stack.push_back({nx, ny});
                    }
                }
            }
        return blobs;
    }
    testing_support::TempDir data_;
    std::unique_ptr<testing_support::HeadlessHost> host_;
    std::unique_ptr<tools::RaceFrames> frames_;
};

TEST_F(StartLightsFrame, TheLightsComeOnRedOneASecondThenGreenAndStayUntilTheGantryGoes) {
    const struct {
        int32_t step;  // game steps from the session start, 30 a second
        int32_t red, green;
        bool gantry;
    } moments[] = {
        {30, 0, 0, true},   {59, 0, 0, true},  {60, 0, 0, true},  {61, 1, 0, true},
        {89, 1, 0, true},   {90, 1, 0, true},  {91, 2, 0, true},  {120, 2, 0, true},
        {121, 3, 0, true},  {150, 3, 0, true}, {151, 4, 0, true}, {179, 4, 0, true},
        {180, 4, 0, true},  {181, 4, 1, true}, {240, 4, 1, true}, {600, 4, 1, true},
        {660, 4, 1, true},  {662, 0, 0, false},
    };
    int32_t at = 0;
    uint32_t gantryPixels = 0;
    for (const auto& m : moments) {
        SCOPED_TRACE(m.step);
        frames_->Step(m.step - at);
        at = m.step;
        const host::DisplayFrame& frame = DrawTasksAlone(std::to_string(m.step));
        EXPECT_EQ(Glows(frame, false), 2 * m.red);
        EXPECT_EQ(Glows(frame, true), 2 * m.green);
        uint32_t drawn = 0;
        const uint32_t clear = frame.Rgb(0, 0);
        for (uint32_t y = 0; y < frame.height; ++y)
            for (uint32_t x = 0; x < frame.width; ++x) drawn += frame.Rgb(x, y) != clear;
        if (m.step == 30) gantryPixels = drawn;
        EXPECT_EQ(drawn > 0, m.gantry);
    }
    EXPECT_GT(gantryPixels, 500u) << "the gantry itself";
}

// A glow is drawn only when its whole square, h either way of the light's point on the screen,
// lies on the 640 x 480 screen: reaching column 639 or row 479 it is drawn, reaching 640 or 480
// it is not, nor reaching left of column 0 or above row 0. A light 1280 ahead of an eye at the
// origin, seen from 320: its point is x / 4 + 320, y / 4 + 240, and a glow of size 32 has h 8.
TEST_F(StartLightsFrame, AGlowIsDrawnOnlyWithItsWholeSquareOnTheScreen) {
    SetProjection(641, 481, 20000, 320, 50);
    InitGeometry();
    SetTranslationXYZ(0, 0, 0);
    const struct {
        int16_t x, y;
        int16_t screenX, screenY;
        int32_t drawn;
    } cases[] = {
        {1244, 0, 631, 240, 1},  // right edge at 639
        {1248, 0, 632, 240, 0},  // at 640
        {-1248, 0, 8, 240, 1},   // left edge at 0
        {-1252, 0, 7, 240, 0},   // at -1
        {0, 924, 320, 471, 1},   // bottom edge at 479
        {0, 928, 320, 472, 0},   // at 480
        {0, -928, 320, 8, 1},    // top edge at 0
        {0, -932, 320, 7, 0},    // at -1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const ShortVector light{c.x, c.y, 1280};
        int16_t screen[2] = {0, 0};
        ASSERT_EQ(TransformPointPersp(light, screen), 320);
        ASSERT_EQ(screen[0], c.screenX);
        ASSERT_EQ(screen[1], c.screenY);
        EXPECT_EQ(DrawLightGlow(light, 32, EffectSprites[EFFECT_GLOW], 0xC00000), c.drawn);
    }
}

}  // namespace
