// Two linked machines run the same steps on the same slots and share one pause: a START press
// must pause both or neither, at the same step, whatever each machine's own player or viewed car
// is and however each groups the steps into frames. Each machine is run here in turn from the
// same start: its frame step 12 (the per-frame pit and pause lock) and then its steps, with the
// slots fed by hand, one per frame on machine 0 and four per frame on machine 1.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "game/race/frame_loop.h"
#include "platform/control_words.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "tests/support/input_state.h"

namespace {

constexpr uint32_t STEPS = 24;
constexpr int32_t COMPUTER_CAR = 5;  // viewed by a machine whose player watches the field

struct Case {
    const char* name;
    bool player1Finished;
    int32_t boxedCar;    // the human car (0 player 1's, 1 player 2's) that stops, or -1
    uint32_t boxFrom;    // the step after which it stands in its box
    int presser;         // whose START (0 or 1)
    uint32_t pressSlot;  // the slot, counted from 1, with the press
    uint16_t pausedBy;   // PauseState after the press on both machines
};

const Case* gCase = nullptr;
std::vector<uint16_t> gTrace;  // PauseState at each step

// The shared race as it starts: cars 0 and 1 are the players', nobody finished or in a box.
void StartRace() {
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        Cars[i] = Car{};
        Cars[i].Controller = i < 2 ? static_cast<int16_t>(i) : int16_t{-1};
        CarAIs[i] = CarAI{};
    }
    PlayerRaceRecords[0] = PlayerRaceRecords[1] = PlayerRaceRecord{};
    PlayerRaceRecords[0].Finished = gCase->player1Finished ? 1 : 0;
}

// One step of the race as both machines run it: the case's car comes to a stop in its box.
void Step() {
    gTrace.push_back(PauseState);
    if (gCase->boxedCar >= 0 && StepCount == gCase->boxFrom) {
        Car& car = Cars[gCase->boxedCar];
        car.InPitLane = 1;
        CarAIs[gCase->boxedCar].PitState = PIT_STANDING;
        CarAIs[gCase->boxedCar].PitTimer = 100;
    }
}

// Complete slots, both halves from the case's pads, as the link leaves them.
void Feed(uint32_t& fed, uint32_t n) {
    std::lock_guard<std::mutex> hold(InputLock);
    for (uint32_t k = 0; k < n && fed < STEPS; ++k) {
        ++fed;
        const uint16_t write = InputQueue.WriteIndex;
        const PadPacket idle = IdlePadPacket();
        const PadPacket start = testing_support::Pressed(PAD_START);
        const bool press = fed == gCase->pressSlot;
        InputQueue.Slots[write][0] = press && gCase->presser == 0 ? start : idle;
        InputQueue.Slots[write][1] = press && gCase->presser == 1 ? start : idle;
        InputQueue.SlotState[write].store(SLOT_COMPLETE, std::memory_order_release);
        InputQueue.WriteIndex = static_cast<uint16_t>((write + 1) % INPUT_SLOTS);
    }
}

// One machine's run of the case: its player, the car it views, the slots per frame.
std::vector<uint16_t> RunMachine(uint16_t machine, int32_t viewedCar, uint32_t perFrame) {
    StartRace();
    GameVars.TwoMachines = 1;
    GameVars.LocalPlayer = machine;
    GameVars.ViewedCar = static_cast<int16_t>(viewedCar);
    ResetInputQueue();
    TakeQueueReset();
    testing_support::IdleLocalPads();
    gTrace.clear();
    uint32_t fed = 0;
    while (StepCount < STEPS) {
        Feed(fed, perFrame);
        RunInputFrames(Step);
        PitAndPauseLock();
    }
    return gTrace;
}

class LinkedPauseLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ResetTickInputs();
        testing_support::ResetTickWords();
        SetReplayMode(REPLAY_OFF, 1);
        InputPlayers = 2;
        GameVars = GameVarsBlock{};
        // As the race program installs it on two linked machines.
        PauseLocks = LinkedPauseLocks;
    }
    void TearDown() override {
        PauseLocks = nullptr;
        InputPlayers = 1;
        MenuInputMode = 0;
        GameVars = GameVarsBlock{};
        testing_support::ResetTickWords();
        ResetInputQueue();
        TakeQueueReset();
    }
};

// A player may not pause once he has finished, nor while his own car stands in its box (the pit
// menu has his pad); the other player's press pauses both machines. Machine 0 watches its own
// car, machine 1 a computer car, so their per-frame locks differ.
TEST_F(LinkedPauseLockTest, BothMachinesPauseAtTheSameStepOrNeither) {
    const Case cases[] = {
        {"player 1 finished, player 2 pauses", true, -1, 0, 1, 10, 2},
        {"player 1 finished cannot pause", true, -1, 0, 0, 10, 0},
        {"player 1 in his box, player 2 pauses", false, 0, 3, 1, 10, 2},
        {"player 1 in his box cannot pause", false, 0, 3, 0, 10, 0},
        // The car stops in the step that takes the press, in the middle of machine 1's frame.
        {"player 2 stops as he presses", false, 1, 10, 1, 10, 0},
        {"player 2 in his box, player 1 pauses", false, 1, 3, 0, 10, 1},
        {"nothing in the way", false, -1, 0, 0, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gCase = &c;
        const std::vector<uint16_t> first = RunMachine(0, 0, 1);
        const std::vector<uint16_t> second = RunMachine(1, COMPUTER_CAR, 4);
        ASSERT_EQ(first.size(), STEPS);
        EXPECT_EQ(first, second);
        // The press is seen by the step after the one that takes its slot.
        EXPECT_EQ(first[c.pressSlot - 1], 0);
        EXPECT_EQ(first[c.pressSlot], c.pausedBy);
        EXPECT_EQ(second.back(), c.pausedBy);
    }
}

}  // namespace
