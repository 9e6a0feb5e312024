// The controller replay: the stream the recorder writes, and playback through the tick giving
// the logic the same packets, step for step, for one and for two players.
#include "platform/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/keyboard.h"
#include "platform/control_words.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "tests/support/input_state.h"
#include "tests/support/support.h"

namespace {

using Step = std::array<PadPacket, 2>;

std::vector<Step> gSeen;
void Logic() {
    gSeen.push_back({CurrentPads[0], CurrentPads[1]});
}

using testing_support::Pressed;

PadPacket NoController() {
    PadPacket pad;
    std::memset(&pad, 0xFF, sizeof pad);
    SetPadType(pad, PAD_TYPE_NONE);
    return pad;
}

// The stream as (code, count) pairs.
std::vector<std::pair<int, int>> Stream() {
    std::vector<std::pair<int, int>> events;
    for (const uint8_t* p = ReplayStart; p < ReplayEnd; ++p) events.push_back({*p >> 4, *p & 15});
    return events;
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::SetDebugSink(testing_support::CollectDebugText, &messages);
        testing_support::ResetTickInputs();
        testing_support::ResetTickWords();
        ReplaySpeed = 1;
        buffer.assign(10240, 0);
        InitReplayBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
        ReplayEnd = ReplayStart;  // an empty stream, whatever an earlier test left
        SetReplayMode(REPLAY_OFF, 1);
        ResetInputQueue();
        testing_support::IdleLocalPads();
        gSeen.clear();
        messages.clear();
    }
    void TearDown() override {
        SetReplayMode(REPLAY_OFF, 1);
        InitReplayBuffer(nullptr, 0);
        Link.link = 0;
        Suspend = 0;
        host::SetDebugSink(nullptr, nullptr);
    }

    static void PutSlot(const Step& step) {
        std::lock_guard<std::mutex> hold(InputLock);
        const uint16_t write = InputQueue.WriteIndex;
        InputQueue.Slots[write][0] = step[0];
        InputQueue.Slots[write][1] = step[1];
        InputQueue.SlotState[write].store(SLOT_COMPLETE);
        InputQueue.WriteIndex = static_cast<uint16_t>((write + 1) % INPUT_SLOTS);
    }

    // Runs the steps through the frames while recording; the recording is left running.
    void RecordSteps(const std::vector<Step>& steps, uint16_t players) {
        SetReplayMode(REPLAY_RECORD, players);
        for (const Step& step : steps) {
            PutSlot(step);
            RunInputFrames(Logic);
        }
        recorded = gSeen;
        gSeen.clear();
    }
    void Record(const std::vector<Step>& steps, uint16_t players) {
        RecordSteps(steps, players);
        SetReplayMode(REPLAY_OFF, players);
    }

    // Plays the stream back through the tick until it ends; the steps the logic saw.
    std::vector<Step> PlayBack(uint16_t players) {
        SetReplayMode(REPLAY_PLAYBACK, players);
        gSeen.clear();
        for (int tick = 0; tick < 100000 && ReplayEnded.load() == 0; ++tick) {
            VBLTick();
            RunInputFrames(Logic);
        }
        while (RunInputFrames(Logic) > 0) {
        }
        return gSeen;
    }

    // Same buttons and controller type in every step, for the recorded players.
    void ExpectSameSteps(const std::vector<Step>& played, int players) {
        ASSERT_EQ(played.size(), recorded.size());
        for (size_t i = 0; i < played.size(); ++i) {
            for (int p = 0; p < players; ++p) {
                ASSERT_EQ(uint16_t{played[i][p].Buttons}, uint16_t{recorded[i][p].Buttons})
                    << "step " << i << " player " << p + 1;
                ASSERT_EQ(PadType(played[i][p]), PadType(recorded[i][p]))
                    << "step " << i << " player " << p + 1;
                if (PadType(recorded[i][p]) != PAD_TYPE_ANALOGUE) continue;
                for (int a = 0; a < 3; ++a)
                    ASSERT_EQ(int32_t{played[i][p].Analogue[a]},
                              int32_t{recorded[i][p].Analogue[a]})
                        << "step " << i << " player " << p + 1 << " value " << a;
            }
        }
    }

    // Random digital input: held for a while, then one to three buttons change.
    static std::vector<Step> RandomSteps(unsigned seed, size_t count, bool secondPlayer) {
        std::mt19937 random(seed);
        const uint16_t coded = static_cast<uint16_t>(~0x0006);
        std::vector<Step> steps;
        uint16_t held[2] = {0, 0};
        for (size_t i = 0; i < count; ++i) {
            Step step{IdlePadPacket(), IdlePadPacket()};
            for (int p = 0; p < (secondPlayer ? 2 : 1); ++p) {
                if (random() % 4 == 0) {
                    const int changes = 1 + static_cast<int>(random() % 3);
                    for (int c = 0; c < changes; ++c)
                        held[p] ^= static_cast<uint16_t>(1u << (random() % 16));
                    held[p] &= coded;
                }
                if (random() % 10 == 0) held[p] = 0;  // some long idle runs
                step[p] = Pressed(held[p]);
            }
            steps.push_back(step);
        }
        return steps;
    }

    // Random input that switches between a digital pad and an analogue one now and then; the
    // analogue values move in jumps and are held between them.
    static std::vector<Step> RandomAnalogueSteps(unsigned seed, size_t count, bool secondPlayer) {
        std::mt19937 random(seed);
        std::vector<Step> steps;
        bool analogue[2] = {true, false};
        uint16_t held[2] = {0, 0};
        int32_t values[2][3] = {{128, 0, 0}, {128, 0, 0}};
        for (size_t i = 0; i < count; ++i) {
            Step step{IdlePadPacket(), IdlePadPacket()};
            for (int p = 0; p < (secondPlayer ? 2 : 1); ++p) {
                if (random() % 50 == 0) analogue[p] = !analogue[p];
                if (random() % 4 == 0) held[p] ^= static_cast<uint16_t>(1u << (random() % 16));
                for (int32_t& v : values[p])
                    if (random() % 5 == 0) v = static_cast<int32_t>(random() % 256);
                if (analogue[p]) {
                    step[p] = AnaloguePad(held[p], values[p][0], values[p][1], values[p][2]);
                } else {
                    step[p] = Pressed(held[p] & static_cast<uint16_t>(~0x0006));
                }
            }
            steps.push_back(step);
        }
        return steps;
    }

    // An analogue pad with these of its buttons pressed and these values.
    static PadPacket AnaloguePad(uint16_t pressed, int32_t steer, int32_t accelerate,
                                 int32_t brake) {
        PadPacket pad = Pressed(pressed & ANALOGUE_PAD_BUTTONS);
        SetPadType(pad, PAD_TYPE_ANALOGUE);
        pad.Analogue[ANALOGUE_STEER] = steer;
        pad.Analogue[ANALOGUE_ACCELERATE] = accelerate;
        pad.Analogue[ANALOGUE_BRAKE] = brake;
        return pad;
    }

    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(ReplayStart, ReplayEnd); }

    std::vector<uint8_t> buffer;
    std::vector<Step> recorded;
    std::vector<std::string> messages;
};

TEST_F(ReplayTest, RandomDigitalInputPlaysBackStepForStep) {
    PauseDisabled = 1;  // START is in the input: the pause must not swallow steps
    struct Case {
        unsigned seed;
        size_t steps;
        uint16_t players;
    };
    const Case cases[] = {{1, 600, 1}, {2, 37, 1}, {3, 600, 2}, {4, 1, 2}, {5, 2000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        SetUp();
        PauseDisabled = 1;
        Record(RandomSteps(c.seed, c.steps, c.players == 2), c.players);
        ASSERT_EQ(ReplayMode.load(), REPLAY_OFF);
        ASSERT_EQ(ReplayRecorded.load(), 1);
        ExpectSameSteps(PlayBack(c.players), c.players);
        EXPECT_EQ(ReplayEnded.load(), 1);
        EXPECT_EQ(ReplayMode.load(), REPLAY_OFF);
    }
}

TEST_F(ReplayTest, TheExampleStream) {
    // Idle in steps 0 and 1, FACE DOWN held in steps 2 and 3, released from step 4 on.
    std::vector<Step> steps;
    for (int i = 0; i < 20; ++i)
        steps.push_back(
            {i == 2 || i == 3 ? Pressed(PAD_FACE_DOWN) : IdlePadPacket(), IdlePadPacket()});
    RecordSteps(steps, 1);
    const std::vector<std::pair<int, int>> written = {{13, 2}, {13, 2}, {0, 15}};
    EXPECT_EQ(Stream(), written);
    // Ending the recording writes the last step since the last event.
    SetReplayMode(REPLAY_OFF, 1);
    const std::vector<std::pair<int, int>> ended = {{13, 2}, {13, 2}, {0, 15}, {0, 1}};
    EXPECT_EQ(Stream(), ended);
    ExpectSameSteps(PlayBack(1), 1);
}

TEST_F(ReplayTest, StreamsOfSimpleInput) {
    struct Case {
        const char* name;
        int steps;
        uint16_t first;  // held from step 0 ...
        int change;      // ... up to this step, then this is held
        uint16_t second;
        std::vector<std::pair<int, int>> stream;
    };
    const std::vector<Case> cases = {
        {"150 steps without a change", 150, 0, 150, 0,
         std::vector<std::pair<int, int>>(10, {0, 15})},
        {"two buttons in one step", 5, 0, 3, PAD_UP | PAD_FACE_LEFT, {{3, 3}, {14, 0}, {0, 2}}},
        {"SELECT and the shoulder buttons",
         2,
         PAD_SELECT | PAD_L1 | PAD_R2,
         1,
         0,
         {{1, 0}, {8, 0}, {9, 0}, {1, 1}, {8, 0}, {9, 0}, {0, 1}}},
        {"START is not recorded", 4, PAD_START, 2, 0, {{0, 4}}},
    };
    for (const Case& c : cases) {
        SetUp();
        PauseDisabled = 1;
        std::vector<Step> steps;
        for (int i = 0; i < c.steps; ++i)
            steps.push_back({Pressed(i < c.change ? c.first : c.second), IdlePadPacket()});
        Record(steps, 1);
        EXPECT_EQ(Stream(), c.stream) << c.name;
        ExpectSameSteps(PlayBack(1), 1);
    }
}

// The two pad bits between SELECT and START have no code: pressing and releasing them writes no
// event, only the steps' count.
TEST_F(ReplayTest, TheBitsWithoutACodeAreNotRecorded) {
    PauseDisabled = 1;
    std::vector<Step> steps;
    for (int i = 0; i < 4; ++i)
        steps.push_back({i < 2 ? Pressed(0x0006) : IdlePadPacket(), IdlePadPacket()});
    Record(steps, 1);
    const std::vector<std::pair<int, int>> stream = {{0, 4}};
    EXPECT_EQ(Stream(), stream);
}

TEST_F(ReplayTest, AControllerTypeChangeIsRecorded) {
    std::vector<Step> steps;
    for (int i = 0; i < 30; ++i)
        steps.push_back({Pressed(i >= 20 ? PAD_LEFT : 0),
                         i >= 5 && i < 12 ? NoController() : Pressed(PAD_DOWN)});
    Record(steps, 2);
    ExpectSameSteps(PlayBack(2), 2);
}

TEST_F(ReplayTest, EventsStillQueuedForEitherPlayerAreWrittenAtTheEnd) {
    // Player 1 changes every step; player 2 holds still, so nothing can be merged yet.
    std::vector<Step> steps;
    for (int i = 0; i < 10; ++i) steps.push_back({Pressed(i % 2 ? PAD_UP : 0), IdlePadPacket()});
    RecordSteps(steps, 2);
    EXPECT_EQ(ReplayEnd, ReplayStart);
    SetReplayMode(REPLAY_OFF, 2);
    EXPECT_GT(ReplayEnd, ReplayStart);
    ExpectSameSteps(PlayBack(2), 2);
}

TEST_F(ReplayTest, ARecordingGoesOnAcrossAQueueReset) {
    // The tick restarting when the focus returns resets the queue in the middle of a race.
    std::vector<Step> steps;
    for (int i = 0; i < 40; ++i)
        steps.push_back({Pressed(i >= 3 && i < 30 ? PAD_FACE_DOWN : 0), IdlePadPacket()});
    SetReplayMode(REPLAY_RECORD, 1);
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i == 10) ResetInputQueue();
        PutSlot(steps[i]);
        RunInputFrames(Logic);
    }
    recorded = gSeen;
    SetReplayMode(REPLAY_OFF, 1);
    ExpectSameSteps(PlayBack(1), 1);
}

TEST_F(ReplayTest, TheStepsOfAPauseAreNotRecorded) {
    // START in step 3 pauses from step 4 on; START again in step 9 ends the pause in step 10.
    // The player holds cross only while the game stands paused.
    PauseDisabled = 0;
    PitMenuShown = 0;
    std::vector<Step> steps;
    for (int i = 0; i < 13; ++i) {
        uint16_t held = i >= 4 && i <= 9 ? PAD_FACE_DOWN : 0;
        if (i == 3 || i == 9) held |= PAD_START;
        steps.push_back({Pressed(held), IdlePadPacket()});
    }
    Record(steps, 1);
    ASSERT_EQ(recorded.size(), 13u);
    // Steps 0 to 3 and 10 to 12 are recorded; START itself never is.
    const std::vector<Step> played = PlayBack(1);
    ASSERT_EQ(played.size(), 7u);
    for (size_t i = 0; i < played.size(); ++i)
        EXPECT_EQ(uint16_t{played[i][0].Buttons}, 0xFFFF) << "step " << i;
}

TEST_F(ReplayTest, TheAnalogueStream) {
    // Steering 128 from step 0; in step 2 steering, accelerate and R2 change at once; UP in
    // step 3; held to step 4.
    const std::vector<Step> steps = {
        {AnaloguePad(0, 128, 0, 0), IdlePadPacket()},
        {AnaloguePad(0, 128, 0, 0), IdlePadPacket()},
        {AnaloguePad(PAD_R2, 200, 255, 0), IdlePadPacket()},
        {AnaloguePad(PAD_R2 | PAD_UP, 200, 255, 0), IdlePadPacket()},
        {AnaloguePad(PAD_R2 | PAD_UP, 200, 255, 0), IdlePadPacket()},
    };
    Record(steps, 1);
    EXPECT_EQ(ReplayRecorded.load(), 1);
    const std::vector<uint8_t> written = {
        0xF2,                     // the type becomes analogue
        0x90, 128,                // steering 128, at once
        0xD2, 200, 255, 0, 0x02,  // two steps on: all four bytes (R2 pressed in the fourth)
        0x21,                     // one more: UP
        0x02,                     // and the last two steps
    };
    EXPECT_EQ(Bytes(), written);
    ExpectSameSteps(PlayBack(1), 1);
}

TEST_F(ReplayTest, TwoAnalogueBytesChangingInAStepAreWrittenOneByOne) {
    // Steering and accelerate change in step 1, the rest stays: one event each, not all four.
    const std::vector<Step> steps = {
        {AnaloguePad(0, 128, 0, 0), IdlePadPacket()},
        {AnaloguePad(0, 100, 50, 0), IdlePadPacket()},
        {AnaloguePad(0, 100, 50, 0), IdlePadPacket()},
    };
    Record(steps, 1);
    const std::vector<uint8_t> written = {
        0xF2,       // the type becomes analogue
        0x90, 128,  // steering 128, at once
        0x91, 100,  // a step on: steering 100
        0xA0, 50,   // and in the same step accelerate 50
        0x02,       // the last two steps
    };
    EXPECT_EQ(Bytes(), written);
    ExpectSameSteps(PlayBack(1), 1);
}

TEST_F(ReplayTest, RandomAnalogueInputPlaysBackExactly) {
    struct Case {
        unsigned seed;
        size_t steps;
        uint16_t players;
    };
    const Case cases[] = {{11, 800, 1}, {12, 800, 2}, {13, 3000, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        SetUp();
        PauseDisabled = 1;
        Record(RandomAnalogueSteps(c.seed, c.steps, c.players == 2), c.players);
        ASSERT_EQ(ReplayRecorded.load(), 1);
        ExpectSameSteps(PlayBack(c.players), c.players);
        EXPECT_EQ(ReplayEnded.load(), 1);
        EXPECT_FALSE(testing_support::HasLine(messages, "Unknown packed controller"));
    }
}

TEST_F(ReplayTest, AnAnalogueEventIsWrittenWholeOrNotAtAll) {
    InitReplayBuffer(buffer.data(), 4);
    RecordSteps(
        {{AnaloguePad(0, 128, 0, 0), IdlePadPacket()}, {AnaloguePad(0, 1, 2, 3), IdlePadPacket()}},
        1);
    EXPECT_EQ(ReplayMode.load(), REPLAY_OFF);
    EXPECT_TRUE(testing_support::HasLine(messages, "Replay buffer is full!"));
    EXPECT_EQ(Bytes(), (std::vector<uint8_t>{0xF2, 0x90, 128}));  // the next needs five bytes
}

TEST_F(ReplayTest, AStreamOfAnotherControllerTypeIsNotDecoded) {
    // Type 5, then a code: nothing to decode it by.
    buffer[0] = 0xF5;
    buffer[1] = 0x32;
    ReplayEnd = buffer.data() + 2;
    const std::vector<Step> played = PlayBack(1);
    EXPECT_EQ(played.size(), 2u);
    EXPECT_TRUE(testing_support::HasLine(messages, "Unknown packed controller"));
}

// Codes 1 to 8 of an analogue stream toggle the pad's eight buttons in the order they travel
// over the link. Code 1 is START, which the logic always sees released, so it is left out.
TEST_F(ReplayTest, AnAnalogueStreamTogglesItsButtonsByTheirCodes) {
    const uint16_t buttons[8] = {PAD_START, PAD_UP, PAD_RIGHT,   PAD_DOWN,
                                 PAD_LEFT,  PAD_R1, PAD_FACE_UP, PAD_FACE_RIGHT};
    uint16_t eight = 0;
    for (uint16_t b : buttons) eight = static_cast<uint16_t>(eight | b);
    for (uint8_t code = 2; code <= 8; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        SetUp();
        // The type becomes analogue; the code at once; one step; the code again; one step.
        const uint8_t stream[] = {0xF2, static_cast<uint8_t>(code << 4),
                                  static_cast<uint8_t>(code << 4 | 1), 0x01};
        std::memcpy(buffer.data(), stream, sizeof stream);
        ReplayEnd = buffer.data() + sizeof stream;
        const std::vector<Step> played = PlayBack(1);
        ASSERT_EQ(played.size(), 2u);
        EXPECT_EQ(PadType(played[0][0]), PAD_TYPE_ANALOGUE);
        EXPECT_EQ(uint16_t(~played[0][0].Buttons & eight), buttons[code - 1]);
        EXPECT_EQ(uint16_t(~played[1][0].Buttons & eight), 0) << "toggled back";
        EXPECT_FALSE(testing_support::HasLine(messages, "Unknown packed controller"));
    }
}

TEST_F(ReplayTest, AFullBufferStopsTheRecordingAtTheLastWholeEvent) {
    struct Case {
        uint32_t size;
    };
    for (const Case c : {Case{0}, Case{9}}) {
        SetUp();
        InitReplayBuffer(c.size ? buffer.data() : nullptr, c.size);
        std::vector<Step> steps;
        for (int i = 0; i < 40; ++i)
            steps.push_back({Pressed(i % 3 ? PAD_UP : PAD_R1), IdlePadPacket()});
        RecordSteps(steps, 1);
        EXPECT_EQ(ReplayMode.load(), REPLAY_OFF) << "size " << c.size;
        EXPECT_EQ(ReplayEnd - ReplayStart, static_cast<ptrdiff_t>(c.size));
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "Replay buffer is full!"), 1);
        EXPECT_EQ(ReplayRecorded.load(), 1);  // what was written stays playable
        SetReplayMode(REPLAY_OFF, 1);
        const std::vector<Step> played = PlayBack(1);
        ASSERT_LE(played.size(), recorded.size());
        for (size_t i = 0; i < played.size(); ++i)
            EXPECT_EQ(uint16_t{played[i][0].Buttons}, uint16_t{recorded[i][0].Buttons})
                << "step " << i;
        if (c.size != 0) {
            EXPECT_GT(played.size(), 0u);
        }
    }
}

TEST_F(ReplayTest, PlaybackNeverReadsPastTheEndOfTheStream) {
    // One event, (13, 5), with other bytes lying behind the stream's end.
    buffer[0] = 0xD5;
    buffer[1] = 0x3F;
    buffer[2] = 0x3F;
    ReplayEnd = buffer.data() + 1;
    const std::vector<Step> played = PlayBack(1);
    EXPECT_EQ(played.size(), 5u);
    for (const Step& step : played) EXPECT_EQ(uint16_t{step[0].Buttons}, 0xFFFF);
    EXPECT_EQ(ReplayPos, buffer.data() + 1);
    EXPECT_EQ(ReplayEnded.load(), 1);
}

TEST_F(ReplayTest, AnEndOutsideTheBufferPlaysNothing) {
    buffer[0] = 0x35;
    InitReplayBuffer(buffer.data(), 4);
    ReplayEnd = buffer.data() + 8;
    EXPECT_TRUE(PlayBack(1).empty());
    EXPECT_EQ(ReplayEnded.load(), 1);
}

TEST_F(ReplayTest, ANewBufferStartsAnEmptyStreamAndTheSameOneKeepsIt) {
    Record({{Pressed(PAD_UP), IdlePadPacket()}}, 1);
    const uint8_t* end = ReplayEnd;
    InitReplayBuffer(buffer.data(), static_cast<uint32_t>(buffer.size()));
    EXPECT_EQ(ReplayEnd, end);
    std::vector<uint8_t> other(64, 0);
    InitReplayBuffer(other.data(), 64);
    EXPECT_EQ(ReplayEnd, other.data());
    EXPECT_TRUE(PlayBack(1).empty());
}

TEST_F(ReplayTest, PlaybackSpeedAndTheIdleSecondHalf) {
    std::vector<Step> steps(40, Step{Pressed(PAD_RIGHT), Pressed(PAD_UP)});
    Record(steps, 1);
    SetReplayMode(REPLAY_PLAYBACK, 1);
    ReplaySpeed = 0;
    VBLTick();
    EXPECT_EQ(RunInputFrames(Logic), 0);
    ReplaySpeed = 2;
    VBLTick();
    EXPECT_EQ(RunInputFrames(Logic), 2);
    ReplaySpeed = 20;
    VBLTick();  // stops when the queue is full
    EXPECT_EQ(RunInputFrames(Logic), 5);
    EXPECT_EQ(RunInputFrames(Logic), 5);
    EXPECT_EQ(RunInputFrames(Logic), 5);
    EXPECT_EQ(RunInputFrames(Logic), 0);
    for (const Step& step : gSeen)
        EXPECT_EQ(uint16_t{step[1].Buttons}, 0xFFFF);  // a one-player replay
    ReplaySpeed = 1;
}

TEST_F(ReplayTest, TheEndOfALinkedPlaybackStopsTheQueue) {
    Link.link = 1;
    SetReplayMode(REPLAY_PLAYBACK, 1);
    EXPECT_EQ(LinkRunning.load(), 0u);
    VBLTick();
    EXPECT_EQ(ReplayEnded.load(), 1);
    EXPECT_EQ(Suspend.load(), 1);
}

TEST_F(ReplayTest, KeepModeGoesOnPlayingBackOrRecords) {
    SetReplayMode(REPLAY_KEEP, 1);
    EXPECT_EQ(ReplayMode.load(), REPLAY_RECORD);
    SetReplayMode(REPLAY_PLAYBACK, 1);
    SetReplayMode(REPLAY_KEEP, 2);
    EXPECT_EQ(ReplayMode.load(), REPLAY_PLAYBACK);
    EXPECT_EQ(InputPlayers.load(), 2);
}

}  // namespace
