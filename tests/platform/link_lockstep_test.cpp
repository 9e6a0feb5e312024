// Two machines in one process, linked over a pair that loses, doubles, delays and reorders their
// messages: both run their tick and their fixed-step frames, and both take the same slots in the
// same order.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

#include "host/clock.h"
#include "host/headless/link_controls.h"
#include "host/keyboard.h"
#include "host/link.h"
#include "platform/control_words.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/replay.h"
#include "tests/support/input_state.h"
#include "tests/support/link_machines.h"
#include "tests/support/link_support.h"
#include "tests/support/support.h"

namespace {

// What one logic step took from its slot: what travels of each packet (the type's low nibble and
// the bytes beside the buttons do not).
struct Step {
    uint8_t status[2];
    uint8_t type[2];
    uint16_t buttons[2];
    bool operator==(const Step&) const = default;
};

std::vector<Step>* gStream = nullptr;
void Logic() {
    Step s{};
    for (int i = 0; i < 2; ++i) {
        s.status[i] = CurrentPads[i].Status;
        s.type[i] = PadType(CurrentPads[i]);
        s.buttons[i] = CurrentPads[i].Buttons;
    }
    gStream->push_back(s);
}

constexpr uint8_t KEYS[] = {KEY_UP,    KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_A,   KEY_Z,
                            KEY_SPACE, KEY_S,    KEY_X,    KEY_PRIOR, KEY_NEXT};

// A player's hands: keys pressed and released at random moments, from a seed of its own.
struct Player {
    uint32_t random;
    uint32_t held = 0;
    void Play() {
        random = random * 1103515245u + 12345u;
        if ((random >> 16) % 5 == 0) held ^= 1u << ((random >> 20) % std::size(KEYS));
        for (size_t k = 0; k < std::size(KEYS); ++k) host::SetKeyDown(KEYS[k], (held >> k) & 1);
    }
};

class LinkLockstepTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ResetTickInputs();
        testing_support::ResetTickWords();
        testing_support::ResetLinkWords();
        ProgramPhase = PHASE_RACE;
        JoyType = JOY_DIGITAL;
        SelectKeyPreset(0);
        InitReplayBuffer(nullptr, 0);
        SetReplayMode(REPLAY_OFF, 1);
    }
    void TearDown() override {
        host::ClearKeyState();
        testing_support::ResetLinkWords();
        Suspend = 0;
    }

    // Both machines linked over the pair as the set-up leaves them: machine 0 created the
    // session, machine 1 joined; each knows the other's player; both queues empty.
    void LinkBoth(host::LinkPair& pair) {
        testing_support::PeerMachine client(pair.Side(1));
        const host::PlayerId id = testing_support::HostByHand(pair.Side(0));
        client.Join();
        Start(0, client.id());
        machines[0].Leave();

        testing_support::ResetLinkWords();
        UseDPlayObject(pair.Side(1));
        OurPlayerId = client.id();
        Start(1, id);
        machines[1].Leave();
    }
    static void Start(uint16_t machine, host::PlayerId other) {
        testing_support::LinkedByHand(machine, other);
        PauseDisabled = 1;
        testing_support::IdleLocalPads();
    }

    // Runs both machines tick by tick until each has taken `steps` slots (or the time is up).
    void Run(size_t steps) {
        for (int round = 0; round < static_cast<int>(steps) * 6; ++round) {
            bool done = true;
            for (int m = 0; m < 2; ++m) {
                machines[m].Enter();
                players[m].Play();
                gStream = &streams[m];
                VBLTick();
                RunInputFrames(Logic);
                deadLink = deadLink || LinkErrors.load() >= LINK_DEAD_ERRORS;
                machines[m].Leave();
                done = done && streams[m].size() >= steps;
            }
            if (done) return;
            host::AdvanceClock(TICK_PERIOD_MS);
        }
    }

    testing_support::HeadlessHost headless;  // the fast clock the wire's delays run on
    testing_support::Machine machines[2];
    Player players[2] = {{12345}, {987}};
    std::vector<Step> streams[2];
    bool deadLink = false;
};

TEST_F(LinkLockstepTest, TenThousandStepsUnderLossDuplicationAndReordering) {
    host::LinkPair pair(testing_support::RoughWire(2024));
    LinkBoth(pair);
    constexpr size_t STEPS = 10000;
    Run(STEPS);
    ASSERT_GE(streams[0].size(), STEPS);
    ASSERT_GE(streams[1].size(), STEPS);
    streams[0].resize(STEPS);
    streams[1].resize(STEPS);
    size_t firstDifference = STEPS;
    for (size_t i = 0; i < STEPS && firstDifference == STEPS; ++i)
        if (!(streams[0][i] == streams[1][i])) firstDifference = i;
    EXPECT_EQ(firstDifference, STEPS) << "the machines part at this step";
    EXPECT_FALSE(deadLink);

    // The wire did its worst, and both players really played.
    const host::LinkPairStats stats = pair.Stats();
    EXPECT_GT(stats.lost, 1000u);
    EXPECT_GT(stats.duplicated, 1000u);
    EXPECT_GT(stats.reordered, 1000u);
    for (int player = 0; player < 2; ++player) {
        size_t changes = 0;
        for (size_t i = 1; i < STEPS; ++i)
            changes += streams[0][i].buttons[player] != streams[0][i - 1].buttons[player];
        EXPECT_GT(changes, 500u) << player;
    }
}

}  // namespace
