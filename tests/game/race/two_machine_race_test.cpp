// Two complete race simulations in one process, linked over a pair that loses, doubles, delays
// and reorders their messages, race a Grand Prix weekend on a default circuit: practice,
// qualifying and the race, a human car on each machine driven by a test driver's pad packets
// through that machine's own controls (one of them pauses the race for a while), the computer
// field, contacts, damage and pit stops. The machines differ in everything a machine keeps to
// itself (sound, viewed car, camera preset, controls, display frame rate); after every step the
// race is the same on both, and machine 0 never finds the peer's car states differing from its
// own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/geometry.h"
#include "game/race/frame_loop.h"
#include "game/race/game_vars.h"
#include "game/race/race_sessions.h"
#include "game/race/start_lights.h"
#include "game/race/tasks.h"
#include "host/clock.h"
#include "host/headless/joystick_controls.h"
#include "host/headless/link_controls.h"
#include "host/joystick.h"
#include "host/keyboard.h"
#include "host/link.h"
#include "platform/control_words.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/car_contact.h"
#include "race/car_physics.h"
#include "race/car_placement.h"
#include "race/car_state_exchange.h"
#include "race/computer_drivers.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/race_step.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/wing_damage.h"
#include "tests/support/default_circuit.h"
#include "tests/support/input_state.h"
#include "tests/support/line_driver.h"
#include "tests/support/link_support.h"
#include "tests/support/race_machines.h"
#include "tests/support/race_state_hash.h"
#include "tests/support/support.h"

namespace {

constexpr int32_t CIRCUIT = 0;
// Practice and qualifying are left by both players at these steps (the menus' choice reaches
// both machines in the same slot); the race runs to its classification.
constexpr uint32_t PRACTICE_STEPS = 400;
constexpr uint32_t QUALIFYING_STEPS = 400;
constexpr uint32_t STEPS_AFTER_THE_FLAG = 1800;
// Machine 0's player pauses the race at this step and goes on at the second.
constexpr uint32_t PAUSE_STEPS[2] = {1500, 1600};
constexpr uint32_t TICK_MS = TICK_PERIOD_MS;
constexpr uint32_t RECKLESS_START_MS = 20000;

// What a machine's player does: the racing line's buttons, and the turn still to make for a
// stick that steers by how far it is pushed.
struct Hands {
    uint16_t pressed = 0;
    int32_t turn = 0;  // 4096 per turn, positive to the right
};

Hands DriveAlongTheLine(const CarBody& body, uint32_t& position) {
    position = FindTrackPosition(body.Position.x, body.Position.y,
                                 static_cast<int32_t>(position >> 12), position);
    const int32_t section = static_cast<int32_t>(position >> 12);
    return {testing_support::RacingLineButtons(body, section),
            testing_support::RacingLineTurn(body, section)};
}

// What stays on one machine: its settings, its player's hands and what it saw.
struct Side {
    testing_support::RaceMachine machine;
    uint16_t number = 0;
    uint32_t framePeriodUs = 0;  // the display's frame
    uint32_t tickPhaseMs = 0;    // when its tick runs within the period
    Hands hands;                 // what the player does, decided after each displayed frame
    uint32_t driverPosition = 0;
    uint32_t stuckSince = 0, reverseUntil = 0;  // race clock ms, 0 none
    // The sessions as this machine runs them.
    bool sessionStarting = true;
    bool weekendOver = false;
    uint32_t sessionSteps = 0;
    uint32_t wonAtStep = 0;  // the race's step at the winner's flag
    std::vector<uint64_t> hashes;
    std::vector<int16_t> sessions;
    // What its local side did.
    int32_t soundCalls = 0, crashSounds = 0, commentary = 0;  // through the local hooks
    int32_t stepsWithDebris = 0;
    int32_t mostSteps = 0;  // in one frame
    int32_t pitStops = 0, wingsLost = 0, pausedSteps = 0;
    std::string classification;
};

Side* gSide = nullptr;

void CountEngine(int32_t, int32_t) {
    ++gSide->soundCalls;
}
void CountCrash(int32_t, int32_t) {
    ++gSide->crashSounds;
}
int32_t CountCommentary(int32_t, int32_t, int32_t) {
    ++gSide->commentary;
    return 1;
}

// The car a machine looks at and listens to: machine 0 its own player's, machine 1 the whole
// field in turn.
void LocalView(const Side& side) {
    uint16_t car = 0;
    if (side.number == 0) {
        const Car* own = PlayerCars[GameVars.LocalPlayer & 1];
        car = own != nullptr ? static_cast<uint16_t>(own - Cars) : 0;
    } else {
        car = static_cast<uint16_t>(side.sessionSteps / 97 % GameVars.NumCars);
    }
    GameVars.ViewedCar = GameVars.ListenerCar = car;
}

// The session's end as the race program takes it: the classification of a race, or the next
// session to start at the next step.
void EndOfSession(Side& s) {
    EndSession();
    if (GameVars.Session != SESSION_RACE) {
        BackupQualifyingOrder();
        ++GameVars.Session;
        s.sessionStarting = true;
        return;
    }
    for (int32_t i = 0; i < GameVars.NumCars; ++i) {
        s.classification += std::to_string(Classification[i].Car) + ":" +
                            std::to_string(Cars[Classification[i].Car].FinishPosition) + " ";
    }
    s.weekendOver = true;
}

// One logic step of a linked race. Sessions change at a step, so that both machines start the
// next session at the same slot whichever frames their steps fall into. (Emptying both queues
// between sessions and waiting for the first slot both fill leaves a machine unable to resend a
// slot the other one lost before it could end the session: with this wire the link died at a
// session change for some seeds, also when each machine first waited for the slot after the
// session's last one.)
void Logic() {
    Side& s = *gSide;
    if (s.weekendOver) return;
    if (s.sessionStarting) {
        testing_support::StartRaceSession({}, false);
        s.sessionStarting = false;
        s.sessionSteps = 0;
        s.driverPosition = s.stuckSince = s.reverseUntil = 0;
        s.sessions.push_back(GameVars.Session);
    }
    LocalView(s);
    uint8_t flags[MAX_CARS];
    uint8_t pits[MAX_CARS];
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        flags[i] = Cars[i].EventFlags;
        pits[i] = CarAIs[i].PitState;
    }
    RaceLogicTick();
    ++s.sessionSteps;
    if (PauseState != 0) ++s.pausedSteps;
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        const uint8_t lost = CAR_FRONT_WING_LOST | CAR_REAR_WING_LOST;
        if ((Cars[i].EventFlags & lost) & ~(flags[i] & lost)) ++s.wingsLost;
        if (CarAIs[i].PitState == PIT_STANDING && pits[i] != PIT_STANDING) ++s.pitStops;
    }
    if (TaskCount() > 0) ++s.stepsWithDebris;
    s.hashes.push_back(testing_support::RaceStateHash());
    // The players leave practice and qualifying through the menus at these steps, and end the
    // race from the pause menu a minute after the winner's flag if they have not finished.
    const uint32_t leaveAt = GameVars.Session == SESSION_PRACTICE  ? PRACTICE_STEPS
                             : GameVars.Session == SESSION_QUALIFY ? QUALIFYING_STEPS
                                                                   : 0;
    if (leaveAt != 0 && s.sessionSteps == leaveAt) GameVars.RaceExit = 5;
    if (GameVars.RaceWon && s.wonAtStep == 0) s.wonAtStep = s.sessionSteps;
    if (GameVars.RaceWon && GameVars.RaceExit == 0 &&
        s.sessionSteps - s.wonAtStep == STEPS_AFTER_THE_FLAG) {
        GameVars.RaceExit = 7;
    }
    // The session ends as the race program's frame loop leaves it: at the step after which its
    // exit code is set and no fade runs.
    if (FrameLoopDone()) EndOfSession(s);
}

class TwoMachineRace : public testing_support::DefaultCircuitTest {
protected:
    void SetUp() override {
        headless_ = std::make_unique<testing_support::HeadlessHost>(
            testing_support::HeadlessSettings(dir.path()));
        DefaultCircuitTest::SetUp();
        testing_support::ResetTickInputs();
        testing_support::ResetTickWords();
        testing_support::ResetLinkWords();
        ProgramPhase = PHASE_RACE;
        InitReplayBuffer(nullptr, 0);
        SetReplayMode(REPLAY_OFF, 1);
    }
    void TearDown() override {
        host::ClearKeyState();
        host::RemoveScriptedJoystick();
        testing_support::ResetLinkWords();
        Suspend = 0;
        RaceSoundHook = nullptr;
        CrashSoundHook = nullptr;
        CommentaryEventHook = nullptr;
        ControlMode = CONTROL_KEYBOARD;
        JoyType = JOY_DIGITAL;
        SelectKeyPreset(0);
        Record = nullptr;
        DefaultCircuitTest::TearDown();
        headless_.reset();
    }

    // The race both machines agreed on: the same record but for what each keeps to itself.
    static void RaceRecord(GameRecord& r, uint16_t machine) {
        r = GameRecord{};
        r.Track = CIRCUIT;
        r.Difficulty = 2;
        r.Laps = 6;  // of the circuit's 71: a four-lap race, long enough for planned stops
        // Fuel for 69 in 100 of the distance: the field plans a stop at half distance.
        r.Fuel[0] = 69;
        r.Fuel[1] = 69;
        r.Damage = 1;
        r.TwoPlayer = 1;
        r.Driver1 = 0;
        r.Team1 = 0;
        r.Driver2 = 9;
        r.Team2 = 4;
        r.Gears[0] = r.Gears[1] = 1;
        r.Brakes[0] = r.Brakes[1] = 1;
        r.Steer[0] = r.Steer[1] = 1;
        r.PlayerArrow = 1;
        r.RandomSeed = 4321;  // the server's seed, which the handshake gave the client
        r.Session = SESSION_PRACTICE;
        // What each machine keeps to itself.
        r.MachineNumber = static_cast<uint8_t>(machine);
        r.CdMode = machine == 0 ? RACE_AUDIO_COMMENTARY : RACE_AUDIO_OFF;
        r.CameraPreset = machine == 0 ? 3 : 0;
        r.CtrlConfig = machine == 0 ? 0 : 3;
        r.HudStyle = static_cast<uint8_t>(machine);
        r.DrawDistance = machine == 0 ? 3 : 1;
    }

    // A machine's race prepared as the race program prepares a linked race.
    void PrepareRace(Side& side) {
        GameRecord& r = side.machine.record;
        RaceRecord(r, side.number);
        Record = &r;
        const uint32_t running = LinkRunning.load();
        InitGameVars(&r);
        // The race program's wait before the first session starts the exchange again; here the
        // link was brought up by hand and stays as it was.
        LinkRunning = running;
        GameVars.DemoMode = 0;
        GameVars.TwoMachines = 1;
        GameVars.LocalPlayer = side.number;
        PhysicsInitRace();
        InitDriverRoster();
        InitTeamRoster();
        GameVars.Difficulty = 2;
        ASSERT_TRUE(FinishTrackLoad());
        CurrentCameraPreset = r.CameraPreset;
        SelectKeyPreset(r.CtrlConfig);
        if (side.number == 0) {
            RaceSoundHook = CountEngine;
            CrashSoundHook = CountCrash;
            CommentaryEventHook = CountCommentary;
            ControlMode = CONTROL_KEYBOARD;
        } else {
            RaceSoundHook = nullptr;
            CrashSoundHook = nullptr;
            CommentaryEventHook = nullptr;
            ControlMode = CONTROL_JOYSTICK;
            JoyType = JOY_ANALOGUE;
            for (int axis = 0; axis < JOY_CALIBRATED_AXES; ++axis) {
                JoyMin[axis] = 0;
                JoyRange[axis] = host::JOY_AXIS_MAX;
                JoyCentre[axis] = host::JOY_AXIS_CENTRE;
                JoyDeadZone[axis] = host::JOY_AXIS_CENTRE / 4;
                JoyScale[axis] = (axis == 0 ? 256.0f : 512.0f) / host::JOY_AXIS_MAX;
            }
        }
        PauseDisabled = GameVars.DemoMode;
        PauseState = 0;
    }

    // Machine 0 created the session and machine 1 joined; each knows the other's player.
    void LinkAndPrepare(host::LinkPair& pair) {
        testing_support::PeerMachine client(pair.Side(1));
        const host::PlayerId server = testing_support::HostByHand(pair.Side(0));
        client.Join();
        testing_support::LinkedByHand(0, client.id());
        testing_support::IdleLocalPads();
        PrepareRace(sides_[0]);
        sides_[0].machine.Leave();

        testing_support::ResetLinkWords();
        UseDPlayObject(pair.Side(1));
        OurPlayerId = client.id();
        testing_support::LinkedByHand(1, server);
        testing_support::IdleLocalPads();
        PrepareRace(sides_[1]);
        sides_[1].machine.Leave();
        liveWords_ = liveRace_ = 1;
    }

    // Makes machine m's words, or its words and its race, the live ones.
    void UseWords(int m) {
        if (liveWords_ == m) return;
        sides_[liveWords_].machine.LeaveWords();
        sides_[m].machine.EnterWords();
        liveWords_ = m;
    }
    void Use(int m) {
        UseWords(m);
        gSide = &sides_[m];
        if (liveRace_ == m) return;
        sides_[liveRace_].machine.LeaveRace();
        sides_[m].machine.EnterRace();
        liveRace_ = m;
    }

    // The player's hands on this machine's own controls, then its tick.
    void Tick(Side& side) {
        host::ClearKeyState();
        const uint16_t p = side.hands.pressed;
        if (ControlMode.load() == CONTROL_KEYBOARD) {
            for (int b = 0; b < KEY_BINDING_COUNT; ++b) {
                if (p & BindingButtons[b])
                    host::SetKeyDown(static_cast<uint8_t>(KeyBindings[b].load()), true);
            }
            if (p & PAD_START) host::SetKeyDown(KEY_ESCAPE, true);
        } else if (JoyType.load() == JOY_ANALOGUE) {
            // The stick pushed as far as the turn asks, forward to accelerate, back to brake.
            const int32_t push = std::clamp(side.hands.turn * 3, -127, 127);
            const uint32_t steer = static_cast<uint32_t>(push < 0 ? 127 + push : 128 + push);
            host::SetJoystickAxis(host::JOY_AXIS_X, (steer * host::JOY_AXIS_MAX + 255) / 256);
            host::SetJoystickAxis(host::JOY_AXIS_Y, (p & PAD_FACE_DOWN)   ? 0u
                                                    : (p & PAD_FACE_LEFT) ? host::JOY_AXIS_MAX
                                                                          : host::JOY_AXIS_CENTRE);
            // Its third button reverses (one button at a time reads on an analogue stick).
            host::SetJoystickButtons((p & PAD_FACE_RIGHT) ? 4u : 0u);
        } else {
            host::SetJoystickAxis(host::JOY_AXIS_X, (p & PAD_RIGHT)  ? host::JOY_AXIS_MAX
                                                    : (p & PAD_LEFT) ? 0u
                                                                     : host::JOY_AXIS_CENTRE);
            host::SetJoystickAxis(host::JOY_AXIS_Y, host::JOY_AXIS_CENTRE);
            uint32_t buttons = 0;
            if (p & PAD_FACE_DOWN) buttons |= 1u;  // button 1 accelerates
            if (p & PAD_FACE_LEFT) buttons |= 2u;  // button 2 brakes
            host::SetJoystickButtons(buttons);
        }
        VBLTick();
        deadLink_ = deadLink_ || LinkErrors.load() >= LINK_DEAD_ERRORS;
    }

    // One displayed frame as the race loop runs it, then the player looks at the picture.
    void Frame(Side& side) {
        PhysicsFrameReset();
        side.mostSteps = std::max(side.mostSteps, RunInputFrames(Logic));
        if (side.number == 0) DrawTasks();
        const Car* own = PlayerCars[GameVars.LocalPlayer & 1];
        side.hands = Hands{};
        if (own == nullptr || side.weekendOver) return;
        side.hands = DriveAlongTheLine(own->Body, side.driverPosition);
        // Machine 0's player takes the race's first corner flat out, into whoever is there.
        if (side.number == 0 && GameVars.Session == SESSION_RACE &&
            RaceClock < GameVars.StartTime + RECKLESS_START_MS) {
            side.hands.pressed =
                static_cast<uint16_t>((side.hands.pressed & ~PAD_FACE_LEFT) | PAD_FACE_DOWN);
        }
        for (const uint32_t at : PAUSE_STEPS) {
            if (side.number == 0 && GameVars.Session == SESSION_RACE && side.sessionSteps >= at &&
                side.sessionSteps < at + 3) {
                side.hands.pressed |= PAD_START;
            }
        }
        // A car held against a wall or another car backs off, turning the other way.
        if (RaceClock < side.reverseUntil) {
            side.hands.pressed = static_cast<uint16_t>(
                PAD_FACE_RIGHT | (side.hands.pressed & PAD_LEFT ? PAD_RIGHT : PAD_LEFT));
            side.hands.turn = -side.hands.turn;
            return;
        }
        const bool slow = own->Body.Speed < 8 && RaceClock > GameVars.StartTime + 3000;
        if (!slow) {
            side.stuckSince = 0;
        } else if (side.stuckSince == 0) {
            side.stuckSince = RaceClock;
        } else if (RaceClock - side.stuckSince > 2000) {
            side.stuckSince = 0;
            side.reverseUntil = RaceClock + 1500;
        }
    }

    // Both machines on one clock, each with its tick phase and frame rate, until both have run
    // the weekend (or the time is up).
    void Run(uint32_t limitMs) {
        uint64_t nextFrameUs[2] = {0, 0};
        uint32_t t = 0;
        while (t < limitMs) {
            for (int m = 0; m < 2; ++m) {
                Side& side = sides_[m];
                const bool tick = t % TICK_MS == side.tickPhaseMs;
                const bool frame = uint64_t{t} * 1000 >= nextFrameUs[m];
                if (!tick && !frame) continue;
                UseWords(m);
                if (tick) Tick(side);
                if (frame) {
                    // A frame without a complete slot runs no step; machine 1 still sends its
                    // cars, machine 0's frame changes nothing of the race.
                    if (m == 1 || NextSlotComplete()) {
                        Use(m);
                        Frame(side);
                    }
                    nextFrameUs[m] += side.framePeriodUs;
                }
            }
            if (sides_[0].weekendOver && sides_[1].weekendOver) return;
            // On to the next millisecond in which either machine has a tick or a frame.
            uint32_t next = t + 1;
            for (; next < limitMs; ++next) {
                bool due = false;
                for (int m = 0; m < 2; ++m) {
                    due = due || next % TICK_MS == sides_[m].tickPhaseMs ||
                          uint64_t{next} * 1000 >= nextFrameUs[m];
                }
                if (due) break;
            }
            host::AdvanceClock(next - t);
            t = next;
        }
    }

    std::unique_ptr<testing_support::HeadlessHost> headless_;
    Side sides_[2];
    int liveWords_ = 0, liveRace_ = 0;
    bool deadLink_ = false;
};

TEST_F(TwoMachineRace, AWholeGrandPrixStaysInLockstepUnderLossDuplicationAndReordering) {
    sides_[0].number = 0;
    sides_[0].framePeriodUs = 1000000 / 60;
    sides_[0].tickPhaseMs = 0;
    sides_[1].number = 1;
    sides_[1].framePeriodUs = 1000000 / 20;
    sides_[1].tickPhaseMs = 13;
    std::string error;
    ASSERT_TRUE(LoadDefaultCircuit(CIRCUIT, error)) << error;
    host::ScriptJoystick(host::StandardJoystickCaps());

    host::LinkPair pair(testing_support::RoughWire(1999));
    LinkAndPrepare(pair);
    // The records differ only in what the handshake leaves to each machine.
    EXPECT_EQ(RaceRecordChecksum(sides_[0].machine.record),
              RaceRecordChecksum(sides_[1].machine.record));

    Run(40 * 60 * 1000);
    Use(0);
    const uint32_t desyncs = CarStateDesyncs;
    // Machine 0 notes every peer's state it compared with its own, and every one that differed.
    const auto linesStarting = [this](const char* start) {
        return std::count_if(messages.begin(), messages.end(), [start](const std::string& line) {
            return line.rfind(start, 0) == 0;
        });
    };
    const long compared = static_cast<long>(linesStarting("Read:"));
    const long differed = static_cast<long>(linesStarting("Car state "));

    for (const Side& side : sides_) {
        SCOPED_TRACE(side.number);
        EXPECT_TRUE(side.weekendOver);
        EXPECT_EQ(side.sessions,
                  (std::vector<int16_t>{SESSION_PRACTICE, SESSION_QUALIFY, SESSION_RACE}));
    }
    const std::vector<uint64_t>& a = sides_[0].hashes;
    const std::vector<uint64_t>& b = sides_[1].hashes;
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.size(), b.size());
    size_t first = std::min(a.size(), b.size());
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i]) {
            first = i;
            break;
        }
    }
    EXPECT_EQ(first, std::min(a.size(), b.size())) << "the machines part at this step";
    EXPECT_EQ(sides_[0].classification, sides_[1].classification);
    EXPECT_EQ(desyncs, 0u);
    EXPECT_EQ(differed, 0);
    EXPECT_FALSE(deadLink_);

    // The race really had its contacts, lost wings, stops and local differences.
    const host::LinkPairStats stats = pair.Stats();
    EXPECT_GT(stats.lost, 100u);
    EXPECT_GT(stats.duplicated, 100u);
    EXPECT_GT(stats.reordered, 100u);
    EXPECT_GT(compared, 300);
    EXPECT_GT(sides_[0].pitStops, 0);
    EXPECT_EQ(sides_[0].pitStops, sides_[1].pitStops);
    EXPECT_GT(sides_[0].wingsLost, 0);
    EXPECT_EQ(sides_[0].wingsLost, sides_[1].wingsLost);
    // The flying wings are made only where the camera preset asks for them.
    EXPECT_GT(sides_[0].stepsWithDebris, 0);
    EXPECT_EQ(sides_[1].stepsWithDebris, 0);
    EXPECT_GT(sides_[0].crashSounds, 0);
    EXPECT_GT(sides_[1].mostSteps, 1);
    // Machine 0's pause held both races for the same steps.
    EXPECT_GT(sides_[0].pausedSteps, 50);
    EXPECT_EQ(sides_[0].pausedSteps, sides_[1].pausedSteps);
    EXPECT_GT(sides_[0].soundCalls, 0);
    EXPECT_EQ(sides_[1].soundCalls, 0);
    std::printf(
        "%zu steps (%d paused); %d pit stops, %d wings lost; machine 0: %d crash sounds, "
        "%d commentary events; steps with debris %d and %d; %ld car states compared; "
        "wire lost %llu, duplicated %llu, reordered %llu\n",
        a.size(), sides_[0].pausedSteps, sides_[0].pitStops, sides_[0].wingsLost,
        sides_[0].crashSounds, sides_[0].commentary, sides_[0].stepsWithDebris,
        sides_[1].stepsWithDebris, compared, static_cast<unsigned long long>(stats.lost),
        static_cast<unsigned long long>(stats.duplicated),
        static_cast<unsigned long long>(stats.reordered));
}

// Linked machines group their steps into frames apart, so the frame that sees a session's end
// holds more waiting slots on one machine than on the other. The race runs on through the
// ending's fade, and the frame loop takes no slot once the session is over: the session ends at
// the same step, in the same state, however its slots fall into frames (here one, three or five
// a frame).
uint32_t EndingSteps = 0;
constexpr uint32_t RETIRE_STEP = 300;  // past the start signal

// A step of the race; at RETIRE_STEP the player ends the race from the pause menu, as its
// retire item does it: the exit code and a fade to black.
void StepAndRetire() {
    RaceLogicTick();
    if (++EndingSteps == RETIRE_STEP) {
        GameVars.RaceExit = RACE_EXIT_RACE_OVER;
        FadeOut(16);
        GameVars.SoundFade = 1;
    }
}

TEST_F(TwoMachineRace, ASessionEndsAtTheSameStepHoweverItsSlotsFallIntoFrames) {
    std::string error;
    ASSERT_TRUE(LoadDefaultCircuit(CIRCUIT, error)) << error;
    struct Ending {
        uint32_t steps = 0;
        uint32_t clockAtExit = 0, clockAtEnd = 0;
        uint64_t state = 0;
        int32_t slotsLeft = 0;
    };
    std::vector<Ending> endings;
    for (const int32_t perFrame : {1, 3, 5}) {
        SCOPED_TRACE(perFrame);
        Side& side = sides_[0];
        gSide = &side;
        PrepareRace(side);
        GameVars.Session = SESSION_RACE;
        testing_support::StartRaceSession({}, false);
        SetReplayMode(REPLAY_OFF, 1);
        ResetInputQueue();
        EndingSteps = 0;
        Ending ending;
        int32_t fed = 0;
        for (int32_t frame = 0; frame < 2000 && !FrameLoopDone(); ++frame) {
            // perFrame more complete slots of released pads wait for each frame.
            for (int32_t k = 0; k < perFrame; ++k) {
                const uint16_t w = InputQueue.WriteIndex.load();
                InputQueue.Slots[w][0] = InputQueue.Slots[w][1] = IdlePadPacket();
                InputQueue.SlotState[w].store(SLOT_COMPLETE);
                InputQueue.WriteIndex.store(static_cast<uint16_t>((w + 1) % INPUT_SLOTS));
                ++fed;
            }
            RunInputFrames(StepAndRetire, FrameLoopDone);
            if (EndingSteps >= RETIRE_STEP && ending.clockAtExit == 0) {
                ending.clockAtExit = RaceClock;
            }
        }
        ASSERT_TRUE(FrameLoopDone());
        ending.steps = EndingSteps;
        ending.clockAtEnd = RaceClock;
        ending.state = testing_support::RaceStateHash();
        ending.slotsLeft = fed - static_cast<int32_t>(EndingSteps);
        endings.push_back(ending);
        ResetInputQueue();
    }
    ASSERT_EQ(endings.size(), 3u);
    // The fade of 16 a step from full light and its two held steps: the ending's own steps.
    EXPECT_GT(endings[0].steps, RETIRE_STEP + 16);
    EXPECT_LT(endings[0].steps, RETIRE_STEP + 24);
    for (const Ending& e : endings) {
        EXPECT_EQ(e.steps, endings[0].steps);
        EXPECT_EQ(e.state, endings[0].state);
        EXPECT_GT(e.clockAtEnd, e.clockAtExit) << "the race ran on through the fade";
        EXPECT_GE(e.slotsLeft, 0);
    }
    EXPECT_TRUE(std::any_of(endings.begin(), endings.end(),
                            [](const Ending& e) { return e.slotsLeft > 0; }))
        << "a last frame held slots past the end, untaken; " << endings[0].steps << " steps";
}

}  // namespace
