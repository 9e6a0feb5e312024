// The start of a session: the gantry's lights coming on one by one, the task's lifetime, the
// stages of the start sequence and the release of the players' cars, in a race and in a demo.
#include "game/race/start_lights.h"
#include "game/display/race_hud.h"
#include "game/race/frame_loop.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/race/game_vars.h"
#include "game/race/race_sessions.h"
#include "game/race/tasks.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "race/car.h"
#include "race/race_clock.h"
#include "sound/commentary.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"
#include "tests/support/commentary_fixture.h"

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

}  // namespace
