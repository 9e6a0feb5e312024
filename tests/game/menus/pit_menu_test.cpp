// The pit-stop menu: the cursor, the jobs and their times, the fuel job, leaving the box, the
// out-of-fuel ending called off, the race's own menu sounds, and the grid drawn over the race.
#include "game/menus/pit_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <string>
#include <vector>

#include "game/display/race_display.h"
#include "platform/button_repeat.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"
#include "race/car.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "sound/buffer_sound.h"
#include "sound/menu_sounds.h"
#include "sound/voices.h"
#include "tests/support/hud_frame.h"
#include "tests/support/sound_bank_fixture.h"

namespace {

// The bank needs a sample for the highest voice any expectation here names, 44 in the select ring;
// 51 samples number V0 to V50.
constexpr int32_t RACE_VOICES = 51;
constexpr int32_t CAR = 3;
// Fuel is 16.16 fixed point, so 10.0 units are 655360. The small steps of the fuel job live in the
// low half.
constexpr int32_t FUEL_10 = 10 << 16;
// The race clock's reading when the car stopped. The tests add a stop's length to it, so a clock
// of STOP_BEGAN + 4321 must give a stop of 4321.
constexpr uint32_t STOP_BEGAN = 61000;

// The voices that sound after a press: the race's cursor (34, 35), select (43, 44) and refusal
// (36, 37) rings.
const std::vector<int32_t> CURSOR{34}, SELECT{43}, REFUSE{36}, NONE{};

// Puts one player's car, standing in its box, on a silent sound device with a race-sized bank, and
// drives its menu a game step at a time. Several tests call SetUp again for each of their cases,
// so SetUp has to assign every value a case may have changed; no TearDown runs between cases.
class PitMenuTest : public testing_support::SoundBankTest {
protected:
    void SetUp() override {
        testing_support::SoundBankTest::SetUp();
        UseEmulatedDevice();
        std::vector<tools::SoundBankSample> bank;
        for (int32_t i = 0; i < RACE_VOICES; ++i)
            bank.push_back(testing_support::BankSample("V" + std::to_string(i), 800));
        WriteBank(bank);
        ASSERT_EQ(Start(), 1) << boxes;
        SetRaceMenuSoundRings();
        GameVars = GameVarsBlock{};
        GameVars.FuelLoad = 1;
        GameVars.Session = SESSION_RACE;
        GameVars.Players = 1;
        GameVars.NumCars = 6;
        // Level 2 lies between the most downforce, 0, and the least, 4, so both downforce items
        // have room to work.
        GameVars.Downforce[0] = 2;
        // Two ticks a step: the step counts expected below are half the job times in sixtieths,
        // for example 600 sixtieths in 300 steps. Another value here changes all of those counts.
        FrameStep = 2;
        FadeSpeed = 0;
        FadeDelay = 0;
        // Not playback, because there a car in its box leaves at once and no choice could be
        // tested.
        ReplayMode = REPLAY_RECORD;
        RaceClock = STOP_BEGAN;
        for (int32_t i = 0; i < MAX_CARS; ++i) {
            Cars[i] = Car{};
            // Zero is a real controller and player slot, so a cleared car would pass for the first
            // player's. The -1 leaves CAR as the one car that belongs to a player.
            Cars[i].Controller = -1;
            Cars[i].PlayerSlot = -1;
            Cars[i].Driver = -1;
            CarAIs[i] = CarAI{};
        }
        PlayerRaceRecords[0] = PlayerRaceRecords[1] = PlayerRaceRecord{};
        Car& c = car();
        c.Controller = 0;
        c.PlayerSlot = 0;
        c.Fuel = FUEL_10;
        // Half-worn, so that a finished tyre job shows as a change of condition even when the type
        // stays 1, as it does for SLICKS.
        c.TyreCondition = PIT_NEW_TYRES / 2;
        c.TyreType = 1;
        c.InPitLane = 1;
        // While the car stands this holds the clock at which the stop began; on leaving, the menu
        // replaces it with the stop's length.
        c.PitStopStart = STOP_BEGAN;
        CarAIs[CAR].PitState = PIT_STANDING;
        // A 1 here is the standing request for a stop. GO clears it to 0, which is how the tests
        // tell that the car has left.
        CarAIs[CAR].PitTimer = 1;
        InitButtonRepeat(9, 4);
        // The reset puts the cursor on FUEL and makes the menu ignore a button until it has been
        // released. The second argument says whether the tank counts as full, which starts the
        // fuel item as stopped instead of idle.
        ResetPitMenu(0, false);
        // The car arrives with nothing held.
        MenuPads[0] = 0;
        // This empty step is the release the reset waits for; without it the first press of a test
        // would be ignored.
        UpdatePitMenu(CAR);
        // The step above has already moved the pulse, so it is put back to the start of its rise.
        menu().Pulse = 0;
        menu().PulseFalling = 0;
    }
    void TearDown() override {
        ReplayMode = REPLAY_OFF;
        // The hooks and GameVars are globals that outlive the fixture, so they are cleared here to
        // keep one test's menu out of the next test.
        PitMenuHook = nullptr;
        PitMenuResetHook = nullptr;
        GameVars = GameVarsBlock{};
        testing_support::SoundBankTest::TearDown();
    }
    static Car& car() { return Cars[CAR]; }
    static PitMenu& menu() { return PitMenus[0]; }
    // Items are numbered along the rows, three to a row: column 1 of row 1 is 1 + 3 = 4, the FUEL
    // item.
    static int32_t Item() { return menu().Column + 3 * menu().Row; }
    // One game step of the car in its box with these buttons held.
    static void Step(uint16_t buttons = 0) {
        MenuPads[0] = buttons;
        UpdatePitMenu(CAR);
    }
    // A press and its release: two steps.
    static void Press(uint16_t button) {
        Step(button);
        Step();
    }
    // The inverse of Item. It sets the cursor directly, so no step passes, no timer runs and no
    // cursor sound is made.
    static void Highlight(int32_t item) {
        menu().Column = static_cast<int16_t>(item % 3);
        menu().Row = static_cast<int16_t>(item / 3);
    }
    // Steps until the item's job is over; the steps taken, or -1 after `limit`.
    static int32_t StepsUntilIdle(int32_t item, int32_t limit = 2000) {
        for (int32_t n = 1; n <= limit; ++n) {
            Step();
            if (menu().ItemState[item] != PIT_ITEM_WORKING &&
                menu().ItemState[item] != PIT_ITEM_DRAINING)
                return n;
        }
        return -1;
    }
    // The sounds of one press (the rings are turned back to their first voices first).
    static std::vector<int32_t> SoundOf(uint16_t button) {
        SetRaceMenuSoundRings();
        Silence();
        Press(button);
        return Sounding();
    }
};

TEST_F(PitMenuTest, TheCursorMovesOneStepWithoutWrapping) {
    struct Case {
        int16_t column, row;
        uint16_t buttons;
        int16_t toColumn, toRow;
        std::vector<int32_t> sound;
    };
    const Case cases[] = {
        {1, 1, PAD_LEFT, 0, 1, CURSOR},
        {1, 1, PAD_RIGHT, 2, 1, CURSOR},
        {1, 1, PAD_UP, 1, 0, CURSOR},
        {1, 1, PAD_DOWN, 1, 2, CURSOR},
        {0, 0, PAD_LEFT, 0, 0, NONE},
        {0, 0, PAD_UP, 0, 0, NONE},
        {2, 2, PAD_RIGHT, 2, 2, NONE},
        {2, 2, PAD_DOWN, 2, 2, NONE},
        // One move a step, LEFT before RIGHT before UP before DOWN.
        {1, 1, PAD_LEFT | PAD_UP, 0, 1, CURSOR},
        {1, 1, PAD_RIGHT | PAD_DOWN, 2, 1, CURSOR},
        {0, 1, PAD_LEFT | PAD_DOWN, 0, 2, CURSOR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << "," << c.row << " pads " << c.buttons);
        menu().Column = c.column;
        menu().Row = c.row;
        EXPECT_EQ(SoundOf(c.buttons), c.sound);
        EXPECT_EQ(menu().Column, c.toColumn);
        EXPECT_EQ(menu().Row, c.toRow);
    }
    // A held button moves once per press.
    Highlight(PIT_SLICKS);
    // From SLICKS, one move to the right is FUEL. If the held button repeated, the cursor would
    // run on to WETS at the edge.
    for (int32_t i = 0; i < 30; ++i) Step(PAD_RIGHT);
    EXPECT_EQ(Item(), PIT_FUEL);
}

TEST_F(PitMenuTest, TheAcceleratorHeldIntoTheBoxChoosesNothingUntilReleased) {
    // The reset rests the cursor on FUEL, so a press that got through would start the filling and
    // show in the fuel's state.
    ResetPitMenu(0, false);
    for (int32_t i = 0; i < 20; ++i) Step(PAD_FACE_DOWN);
    EXPECT_EQ(menu().ItemState[PIT_FUEL], PIT_ITEM_IDLE);
    // One step with the button up is enough to make the next press count.
    Step();
    Step(PAD_FACE_DOWN);
    EXPECT_EQ(menu().ItemState[PIT_FUEL], PIT_ITEM_WORKING);
}

TEST_F(PitMenuTest, EachJobRunsItsTimeThenLandsOnTheCarAndTheCursorGoesToGo) {
    struct Case {
        // The steps include the one that starts the job and the one that ends it.
        int32_t item, steps;
        uint16_t endState;
    };
    // 600, 840, 240 and 60 sixtieths at two ticks a step.
    const Case cases[] = {
        {PIT_FRONT_WING, 300, PIT_ITEM_DONE},    {PIT_REAR_WING, 420, PIT_ITEM_DONE},
        {PIT_SLICKS, 120, PIT_ITEM_IDLE},        {PIT_WETS, 120, PIT_ITEM_IDLE},
        {PIT_MORE_DOWNFORCE, 30, PIT_ITEM_IDLE}, {PIT_LESS_DOWNFORCE, 30, PIT_ITEM_IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // A fresh car and menu for each item, so one job's result cannot pass for another's.
        SetUp();
        car().FrontWingDamage = 10000;
        car().RearWingDamage = 1200;
        // Both wings are lost, so each repair can be seen to clear its own flag and leave the
        // other one set.
        car().EventFlags = CAR_FRONT_WING_LOST | CAR_REAR_WING_LOST;
        const int16_t topSpeed = static_cast<int16_t>(car().Handling.TopSpeed);
        Highlight(c.item);
        EXPECT_EQ(SoundOf(PAD_FACE_DOWN), SELECT);
        // The press and its release are the job's first two steps.
        EXPECT_EQ(menu().ItemState[c.item], PIT_ITEM_WORKING);
        // The two steps inside SoundOf already belong to the job: for the front wing 298 are
        // counted here, and 298 + 2 = 300, or 600 sixtieths.
        EXPECT_EQ(StepsUntilIdle(c.item) + 2, c.steps);
        // Wings end as DONE and cannot be chosen again at this stop, while tyres and downforce go
        // back to IDLE and can be.
        EXPECT_EQ(menu().ItemState[c.item], c.endState);
        EXPECT_EQ(menu().ItemTimer[c.item], 0);
        EXPECT_EQ(Item(), PIT_GO) << "the cursor rested on the item";
        switch (c.item) {
            case PIT_FRONT_WING:
                EXPECT_EQ(car().FrontWingDamage, 0);
                EXPECT_EQ(car().EventFlags, CAR_REAR_WING_LOST);
                break;
            case PIT_REAR_WING:
                EXPECT_EQ(car().RearWingDamage, 0);
                EXPECT_EQ(car().EventFlags, CAR_FRONT_WING_LOST);
                break;
            case PIT_SLICKS:
            case PIT_WETS:
                EXPECT_EQ(car().TyreCondition, PIT_NEW_TYRES);
                // Type 1 is slicks and 2 is wets. The car began on type 1, so only the WETS case
                // shows the type changing.
                EXPECT_EQ(car().TyreType, c.item == PIT_SLICKS ? 1 : 2);
                break;
            default:
                // The level counts downwards: more downforce takes 2 to 1, less takes it to 3.
                EXPECT_EQ(GameVars.Downforce[0], c.item == PIT_MORE_DOWNFORCE ? 1 : 3);
                EXPECT_NE(car().Handling.TopSpeed, topSpeed) << "the set-up is applied";
                // The car's AI record has to follow the new set-up too, or it would go on using
                // speeds from the old handling.
                EXPECT_EQ(CarAIs[CAR].CurveSpeeds, car().Handling.PeakSpeed);
                break;
        }
    }
}

TEST_F(PitMenuTest, AJobEndingElsewhereLeavesTheCursorWhereItIs) {
    Highlight(PIT_MORE_DOWNFORCE);
    Press(PAD_FACE_DOWN);
    // The cursor goes to FRONT WING while the downforce step works.
    Press(PAD_UP);
    // Column 0 is the left edge, so this press moves nothing, but its two steps still run the
    // downforce timer.
    Press(PAD_LEFT);
    ASSERT_EQ(Item(), PIT_SLICKS);
    Press(PAD_UP);
    // A downforce job lasts 30 steps. Four presses of two steps each have passed since it was
    // chosen, the choosing press included, and 30 - 8 = 22 remain.
    EXPECT_EQ(StepsUntilIdle(PIT_MORE_DOWNFORCE), 22);
    EXPECT_EQ(Item(), PIT_FRONT_WING);
}

TEST_F(PitMenuTest, ChoicesThatCannotStartDoNothingOrAreRefused) {
    struct Case {
        const char* what;
        int32_t item;
        // A plain function pointer, so the lambdas can capture nothing and work on the globals. It
        // must run after SetUp, which would otherwise wipe out the state it prepares.
        void (*before)();
        std::vector<int32_t> sound;
    };
    const Case cases[] = {
        {"SLICKS while WETS works", PIT_SLICKS, [] { PitMenus[0].ItemState[PIT_WETS] = 1; }, NONE},
        {"WETS while SLICKS works", PIT_WETS, [] { PitMenus[0].ItemState[PIT_SLICKS] = 1; }, NONE},
        {"MORE DOWNFORCE at the most", PIT_MORE_DOWNFORCE, [] { GameVars.Downforce[0] = 0; },
         REFUSE},
        {"LESS DOWNFORCE at the least", PIT_LESS_DOWNFORCE, [] { GameVars.Downforce[0] = 4; },
         REFUSE},
        {"FUEL in a race without fuel", PIT_FUEL, [] { GameVars.FuelLoad = 0; }, REFUSE},
        {"the DOWNFORCE level", PIT_DOWNFORCE, [] {}, NONE},
        {"a repaired front wing", PIT_FRONT_WING,
         [] { PitMenus[0].ItemState[PIT_FRONT_WING] = PIT_ITEM_DONE; }, NONE},
        {"GO while a wing is repaired", PIT_GO,
         [] { PitMenus[0].ItemState[PIT_REAR_WING] = PIT_ITEM_WORKING; }, NONE},
        {"GO while the fuel drains", PIT_GO,
         [] { PitMenus[0].ItemState[PIT_FUEL] = PIT_ITEM_DRAINING; }, NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.before();
        // Copied after the case's preparation and before the press, so it holds the states the
        // press must leave alone.
        PitMenu kept = menu();
        const uint8_t downforce = GameVars.Downforce[0];
        Highlight(c.item);
        // No timers run in these cases, so the menu is as it was.
        kept.Column = menu().Column;
        kept.Row = menu().Row;
        EXPECT_EQ(SoundOf(PAD_FACE_DOWN), c.sound);
        for (int32_t i = 0; i < PIT_ITEMS; ++i) EXPECT_EQ(menu().ItemState[i], kept.ItemState[i]);
        EXPECT_EQ(GameVars.Downforce[0], downforce);
        EXPECT_EQ(CarAIs[CAR].PitTimer, 1) << "the car stays in its box";
        // In the draining case the two steps of the press go on emptying the tank, so the fuel is
        // compared only in the others.
        if (kept.ItemState[PIT_FUEL] != PIT_ITEM_DRAINING) {
            EXPECT_EQ(car().Fuel, FUEL_10);
        }
    }
}

TEST_F(PitMenuTest, FillingFromTenStopsAtFiftyAfter320Steps) {
    Highlight(PIT_FUEL);
    // A single step instead of Press, so that the fuel can be read after exactly one filling step.
    Step(PAD_FACE_DOWN);
    EXPECT_EQ(menu().ItemState[PIT_FUEL], PIT_ITEM_WORKING);
    EXPECT_EQ(car().Fuel, FUEL_10 + PIT_FUEL_STEP) << "the press's step fills";
    // From 10.0 to 50.0 is 40 units at 0.125 a step, which makes 320 steps; the press above was
    // the first of them.
    EXPECT_EQ(StepsUntilIdle(PIT_FUEL) + 1, 320);
    EXPECT_EQ(car().Fuel, PIT_FUEL_FULL);
    EXPECT_EQ(menu().ItemState[PIT_FUEL], PIT_ITEM_DONE);
    EXPECT_EQ(Item(), PIT_GO);
    EXPECT_EQ(GameVars.StartFuel[0], 0) << "the race keeps no fuel for a next session";
}

TEST_F(PitMenuTest, PracticeAndQualifyingCarryTheFuelToTheNextSession) {
    for (const int16_t session : {SESSION_PRACTICE, SESSION_QUALIFY}) {
        SCOPED_TRACE(session);
        SetUp();
        GameVars.Session = session;
        // A stale value that the first filling step must overwrite, which proves that the store
        // does not wait for the job to end.
        GameVars.StartFuel[0] = 7;
        Highlight(PIT_FUEL);
        Step(PAD_FACE_DOWN);
        // StartFuel holds whole half units with the rest cut off: 10.125 doubled is 20.25, stored
        // as 20. A full tank of 50.0 becomes 100.
        EXPECT_EQ(GameVars.StartFuel[0], 20) << "10.125 in half units";
        StepsUntilIdle(PIT_FUEL);
        EXPECT_EQ(GameVars.StartFuel[0], 100);
    }
}

TEST_F(PitMenuTest, DrainingStopsAtTwoAndCrossStopsTheFuelAtOnce) {
    car().Fuel = PIT_FUEL_FULL;
    // Told that the tank is full, the reset starts the fuel item as DONE. The cycle of presses
    // therefore begins at draining, not at filling.
    ResetPitMenu(0, true);
    Step();
    // Stopped on arrival: the first press drains.
    Press(PAD_FACE_DOWN);
    EXPECT_EQ(menu().ItemState[PIT_FUEL], PIT_ITEM_DRAINING);
    // Draining from 50.0 to 2.0 is 48 units at 0.125 a step, or 384 steps, of which the press and
    // its release took two.
    EXPECT_EQ(StepsUntilIdle(PIT_FUEL) + 2, 384);
    EXPECT_EQ(car().Fuel, PIT_FUEL_LEAST);
    EXPECT_EQ(menu().ItemState[PIT_FUEL], PIT_ITEM_IDLE);
    EXPECT_EQ(Item(), PIT_GO);
    // From idle: fill, and a press while filling stops it there.
    Highlight(PIT_FUEL);
    Press(PAD_FACE_DOWN);
    for (int32_t i = 0; i < 10; ++i) Step();
    EXPECT_EQ(SoundOf(PAD_FACE_DOWN), SELECT);
    EXPECT_EQ(menu().ItemState[PIT_FUEL], PIT_ITEM_DONE);
    EXPECT_EQ(Item(), PIT_GO);
    const int32_t stopped = car().Fuel;
    // Filling ran for the press, its release and the ten steps after, twelve in all, giving 2.0 +
    // 1.5 = 3.5. The step of the stopping press adds no fuel.
    EXPECT_EQ(stopped, PIT_FUEL_LEAST + 12 * PIT_FUEL_STEP);
    for (int32_t i = 0; i < 10; ++i) Step();
    EXPECT_EQ(car().Fuel, stopped);
    // Stopped, draining, idle: each press a step of the cycle.
    Highlight(PIT_FUEL);
    Step(PAD_FACE_DOWN);
    EXPECT_EQ(menu().ItemState[PIT_FUEL], PIT_ITEM_DRAINING);
    Step();
    Step(PAD_FACE_DOWN);
    EXPECT_EQ(menu().ItemState[PIT_FUEL], PIT_ITEM_IDLE);
    // The press that starts the draining and the release after it take a step of fuel each; the
    // press that stops it takes none. 3.5 goes down to 3.25.
    EXPECT_EQ(car().Fuel, stopped - 2 * PIT_FUEL_STEP);
}

TEST_F(PitMenuTest, ThePitEntryResetsTheMenuAndFindsAFullTankStopped) {
    // The reset under test happens inside CrossPitEntry, so the menu has to be installed first.
    InstallPitMenu();
    struct Case {
        int32_t fuel;
        uint16_t fuelState;
    };
    // The limit is 47.5 units, 0x2F8000 in 16.16. Exactly 47.5 still counts as room for fuel, and
    // the smallest amount above it, 1/65536 of a unit, starts the item as stopped.
    const Case cases[] = {{FUEL_10, PIT_ITEM_IDLE},
                          {0x2F8000, PIT_ITEM_IDLE},
                          {0x2F8001, PIT_ITEM_DONE},
                          {PIT_FUEL_FULL, PIT_ITEM_DONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fuel);
        PitMenu& m = menu();
        // Leftovers of an earlier stop: a finished wing, a tyre job cut short with time on its
        // timer, and the cursor in a corner. The entry has to clear them all.
        m.ItemState[PIT_FRONT_WING] = PIT_ITEM_DONE;
        m.ItemState[PIT_SLICKS] = PIT_ITEM_WORKING;
        m.ItemTimer[PIT_SLICKS] = 40;
        m.Column = m.Row = 0;
        m.Pulse = 33;
        car().Fuel = c.fuel;
        // The car is put back on the track with no stop asked for, so the request seen after the
        // crossing comes from the crossing itself.
        car().InPitLane = 0;
        CarAIs[CAR].PitState = PIT_NONE;
        CarAIs[CAR].PitTimer = 0;
        CrossPitEntry(CAR);
        EXPECT_EQ(CarAIs[CAR].PitTimer, 1) << "a stop is asked for";
        for (int32_t i = 0; i < PIT_ITEMS; ++i) {
            EXPECT_EQ(m.ItemState[i], i == PIT_FUEL ? c.fuelState : uint16_t{PIT_ITEM_IDLE}) << i;
            EXPECT_EQ(m.ItemTimer[i], 0) << i;
        }
        EXPECT_EQ(Item(), PIT_FUEL);
        EXPECT_EQ(m.Pulse, 33) << "the pulse runs on";
    }
    // A wing repaired at the last stop can be repaired again.
    car().FrontWingDamage = 5000;
    Highlight(PIT_FRONT_WING);
    // The entry's reset ignores buttons until a step without any, so this comes before the press.
    Step();
    Press(PAD_FACE_DOWN);
    EXPECT_EQ(menu().ItemState[PIT_FRONT_WING], PIT_ITEM_WORKING);
}

TEST_F(PitMenuTest, GoLeavesOnlyOnceTheJobsAreOverAndKeepsTheStopsLength) {
    Highlight(PIT_SLICKS);
    Press(PAD_FACE_DOWN);
    // Up from SLICKS to FRONT WING, then right to GO. The four steps are well short of the tyre
    // job's 120, so the tyres are still being changed.
    Press(PAD_UP);
    Press(PAD_RIGHT);
    ASSERT_EQ(Item(), PIT_GO);
    // The clock has moved on, so a GO that wrongly took effect would change PitStopStart and be
    // noticed below.
    RaceClock = STOP_BEGAN + 2000;
    EXPECT_EQ(SoundOf(PAD_FACE_DOWN), NONE);
    EXPECT_EQ(CarAIs[CAR].PitTimer, 1);
    EXPECT_EQ(car().PitStopStart, STOP_BEGAN);
    StepsUntilIdle(PIT_SLICKS);
    RaceClock = STOP_BEGAN + 4321;
    // Leaving with the fuel stopped part-way is allowed: only running jobs keep the car.
    menu().ItemState[PIT_FUEL] = PIT_ITEM_DONE;
    // Cleared first, so that the 1 expected at the end can only come from the car leaving.
    RaceControlActive = 0;
    EXPECT_EQ(SoundOf(PAD_FACE_DOWN), SELECT);
    EXPECT_EQ(CarAIs[CAR].PitTimer, 0) << "the stop request is gone";
    // The field changes meaning here, from the start of the stop to its length: 61000 + 4321 -
    // 61000 = 4321. SoundOf has also run the release step by now, so a further step after leaving
    // must not work out the length a second time.
    EXPECT_EQ(car().PitStopStart, 4321u);
    EXPECT_EQ(PitStopTimes[CAR], 4321u);
    EXPECT_EQ(RaceControlActive, 1);
}

TEST_F(PitMenuTest, InPlaybackACarInItsBoxLeavesAtOnceInSilence) {
    ReplayMode = REPLAY_PLAYBACK;
    RaceClock = STOP_BEGAN + 40;
    Highlight(PIT_FUEL);
    SetRaceMenuSoundRings();
    Silence();
    // A single step is enough for the car to leave. The press would start the filling if it were
    // read, as the cursor is on FUEL.
    Step(PAD_FACE_DOWN);
    EXPECT_EQ(Sounding(), NONE);
    EXPECT_EQ(CarAIs[CAR].PitTimer, 0);
    EXPECT_EQ(PitStopTimes[CAR], 40u);
    EXPECT_EQ(menu().ItemState[PIT_FUEL], PIT_ITEM_IDLE) << "no choice is made";
    EXPECT_EQ(car().Fuel, FUEL_10);
}

TEST_F(PitMenuTest, RefuellingADryCarCallsOffTheOutOfFuelEnding) {
    struct Case {
        const char* what;
        int32_t fuel;
        // With a delay left the fade has not begun and the ending can still be taken back. At 0
        // the picture is already darkening and the ending stands, even though the tank gets its
        // fuel.
        uint16_t delay;
        bool calledOff;
    };
    const Case cases[] = {
        {"dry, the fade waiting", 0, 200, true},
        {"dry, the fade under way", 0, 0, false},
        {"some fuel left", PIT_FUEL_STEP, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // As the car's running dry left it.
        car().Fuel = c.fuel;
        car().FinishPosition = 255;
        PlayerRaceRecords[0].Racing = 0;
        PlayerRaceRecords[0].Finished = 1;
        // This sets FadeSpeed to -16, the value still expected below where the ending is not
        // called off.
        FadeOut(16);
        FadeDelay = c.delay;
        GameVars.SoundFade = 1;
        GameVars.RaceExit = 7;
        Highlight(PIT_FUEL);
        Step(PAD_FACE_DOWN);
        // The fuel goes in whether or not the ending is called off; only the ending depends on the
        // case.
        EXPECT_EQ(car().Fuel, c.fuel + PIT_FUEL_STEP);
        if (c.calledOff) {
            EXPECT_EQ(FadeSpeed, 12) << "the picture comes back";
            EXPECT_EQ(FadeDelay, 0);
            EXPECT_EQ(GameVars.SoundFade, 0);
            EXPECT_EQ(GameVars.RaceExit, 0);
            EXPECT_EQ(PlayerRaceRecords[0].Racing, 1) << "the car may drive";
            EXPECT_EQ(car().FinishPosition, 0) << "the car is classified";
            EXPECT_EQ(PlayerRaceRecords[0].Finished, 0) << "the pause lock lifts";
        } else {
            EXPECT_EQ(FadeSpeed, -16);
            EXPECT_EQ(GameVars.RaceExit, 7);
            EXPECT_EQ(car().FinishPosition, 255);
            EXPECT_EQ(PlayerRaceRecords[0].Finished, 1);
        }
    }
}

TEST_F(PitMenuTest, OnlyTheOwnersMachineHearsTheMenuAndEachPlayerHasHisOwn) {
    // The first player's car is now someone else's on this machine, so its menu must work without
    // a sound.
    GameVars.LocalPlayer = 1;
    EXPECT_EQ(SoundOf(PAD_LEFT), NONE);
    // The silent LEFT did move the cursor, off FUEL, so it is put back.
    Highlight(PIT_FUEL);
    EXPECT_EQ(SoundOf(PAD_FACE_DOWN), NONE);
    EXPECT_EQ(menu().ItemState[PIT_FUEL], PIT_ITEM_WORKING) << "yet the choice is made";
    // The second player's car in its box works on row 1's menu.
    constexpr int32_t SECOND = 4;
    Cars[SECOND].Controller = 1;
    // The player slot picks the menu: this car works on PitMenus[1], while its buttons still
    // arrive through MenuPads[0].
    Cars[SECOND].PlayerSlot = 1;
    Cars[SECOND].Fuel = FUEL_10;
    ResetPitMenu(1, false);
    // A copy, so that a change to the first player's menu by the second player's steps would show.
    const PitMenu first = menu();
    MenuPads[0] = 0;
    UpdatePitMenu(SECOND);
    MenuPads[0] = PAD_LEFT;
    UpdatePitMenu(SECOND);
    EXPECT_EQ(PitMenus[1].Column, 0);
    EXPECT_EQ(menu().Column, first.Column);
    EXPECT_EQ(Cars[SECOND].Fuel, FUEL_10);
    // The earlier presses were silent and left the rings at their first voices, so this first
    // audible move sounds voice 34.
    EXPECT_EQ(Sounding(), CURSOR) << "the second player is this machine's";
    // The second player's refuelling fills his own car from his own menu, to the full 50.0.
    const int32_t firstFuel = car().Fuel;
    PitMenus[1].Column = static_cast<int16_t>(PIT_FUEL % 3);
    PitMenus[1].Row = static_cast<int16_t>(PIT_FUEL / 3);
    MenuPads[0] = PAD_FACE_DOWN;
    UpdatePitMenu(SECOND);
    EXPECT_EQ(PitMenus[1].ItemState[PIT_FUEL], PIT_ITEM_WORKING);
    EXPECT_EQ(Cars[SECOND].Fuel, FUEL_10 + PIT_FUEL_STEP);
    MenuPads[0] = 0;
    // More than the 319 filling steps still needed. The extra ones check that the fuel stays at
    // full. The first player's item is still WORKING meanwhile, but his menu gets no steps, so his
    // fuel must hold still.
    for (int32_t n = 0; n < 400; ++n) UpdatePitMenu(SECOND);
    EXPECT_EQ(Cars[SECOND].Fuel, PIT_FUEL_FULL);
    EXPECT_EQ(PitMenus[1].ItemState[PIT_FUEL], PIT_ITEM_DONE);
    EXPECT_EQ(car().Fuel, firstFuel) << "the first player's car is not touched";
}

TEST_F(PitMenuTest, TheWorkingPulseRisesAndFallsByFour) {
    menu().Pulse = 0;
    menu().PulseFalling = 0;
    std::vector<int32_t> seen;
    for (int32_t i = 0; i < 36; ++i) {
        Step();
        seen.push_back(menu().Pulse);
    }
    // Step i shows 4 x (i + 1) on the rise: 4 at first and 60 at index 14. The next would be 64
    // and is held at 63. From there it falls by four to 3, is held at 0, and rises again, 32 steps
    // for the whole round.
    EXPECT_EQ(seen[0], 4);
    EXPECT_EQ(seen[14], 60);
    EXPECT_EQ(seen[15], 63);
    EXPECT_EQ(seen[16], 59);
    EXPECT_EQ(seen[30], 3);
    EXPECT_EQ(seen[31], 0);
    EXPECT_EQ(seen[32], 4);
}

// The grid drawn over the race for the viewed car.
class PitMenuDrawTest : public hud_test::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        GameVars.ArcadeMode = 0;
        GameVars.FuelLoad = 1;
        GameVars.Downforce[0] = 2;
        // ResetPitMenu leaves the pulse running, so the whole menu is cleared before it.
        PitMenus[0] = PitMenu{};
        // The cursor starts on FUEL, which is why most cases below expect that item bright and its
        // label shown.
        ResetPitMenu(0, false);
        c().Controller = 0;
        c().PlayerSlot = 0;
        c().Fuel = 30 << 16;
        c().TyreCondition = PIT_NEW_TYRES;
        c().TyreType = 1;
        c().FrontWingDamage = 0;
        c().RearWingDamage = 0;
    }
    static Car& c() { return Cars[GameVars.ViewedCar]; }
    // The first sprite with this frame. When there is none the test is marked as failed and an
    // empty sprite returned, so the caller can go on.
    static hud_test::DrawnSprite SpriteOf(int32_t frame) {
        for (const hud_test::DrawnSprite& s : hud_test::Sprites())
            if (s.frame == frame) return s;
        ADD_FAILURE() << "no sprite of frame " << frame;
        return {};
    }
    static void ExpectText(int32_t font, const char* text, int32_t centreX, int32_t y, uint8_t r,
                           uint8_t g, uint8_t b) {
        SCOPED_TRACE(text);
        StringNode* s = hud_test::Find(font, text);
        // In a helper, ASSERT ends only the helper: it guards the reads below against a null
        // string, and the calling test carries on.
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Y, y);
        // Strings are stored by their left edge, so the centre is worked out from the width; one
        // pixel is allowed for halving odd widths.
        EXPECT_NEAR(s->X + hud_test::Width(s) / 2, centreX, 1);
        EXPECT_EQ(s->R, r);
        EXPECT_EQ(s->G, g);
        EXPECT_EQ(s->B, b);
    }
};

TEST_F(PitMenuDrawTest, TheGridShowsIconsGaugesAndTheHighlightedLabel) {
    const RaceSpriteFrameIndices& f = RaceSpriteFrames;
    // More than the whole of 10000, so the gauge must stop at 100%. The rear wing's 1000 out of
    // 4000 gives 25%.
    c().FrontWingDamage = 12000;
    c().RearWingDamage = 1000;
    c().TyreCondition = PIT_NEW_TYRES - 20 * 8192;
    BuildPitMenu(GameVars.ViewedCar);
    struct Icon {
        int32_t frame, x, y, tint;
    };
    const Icon icons[] = {
        {f.NoseCone, 64, 24, 80}, {f.Go, 144, 24, 80},         {f.RearWing, 224, 24, 80},
        {f.Slicks, 64, 74, 80},   {f.Fuel, 144, 74, 240},      {f.Wets, 224, 74, 80},
        {f.More, 116, 132, 80},   {f.Down5 + 2, 144, 124, 80}, {f.Less, 188, 132, 80},
    };
    for (const Icon& i : icons) {
        SCOPED_TRACE(i.frame);
        EXPECT_TRUE(hud_test::HasSprite(i.frame, i.x, i.y));
        EXPECT_EQ(SpriteOf(i.frame).r, i.tint);
    }
    // Nine icons, each once.
    for (const Icon& i : icons) {
        const std::vector<hud_test::DrawnSprite> all = hud_test::Sprites();
        EXPECT_EQ(std::count_if(all.begin(), all.end(),
                                [&](const hud_test::DrawnSprite& s) { return s.frame == i.frame; }),
                  1)
            << i.frame;
    }
    EXPECT_TRUE(hud_test::HasSprite(f.FuelGage, 183, 65));
    ExpectText(MainFont, "FUEL", 160, 102, 128, 128, 128);
    ExpectText(MainFont, "100%", 80, 17, 192, 32, 32);
    ExpectText(MainFont, "25%", 240, 17, 32, 192, 32);
    // The tyre gauge shows wear, not what is left, and stands over the fitted type: x 80 for
    // slicks, 240 for wets.
    ExpectText(MainFont, "40%", 80, 67, 32, 192, 32);
    EXPECT_EQ(hud_test::Find(MainFont, "WORKING"), nullptr);
    EXPECT_EQ(hud_test::Find(TimingFont, "WORKING"), nullptr);
    // The grid built above must go first, or the picture would hold it twice.
    Clear();
    const host::DisplayFrame& frame = Show("pit_menu", [] { BuildPitMenu(GameVars.ViewedCar); });
    // The fuel bar: 30 units, 60 pixels over the bottom at 2 x 74 + 84.
    const uint32_t bar = frame.Rgb(2 * 160 + 55, 2 * 74 + 84 - 30);
    EXPECT_GT(bar >> 16 & 255, 200u);
    EXPECT_LT(bar >> 8 & 255, 64u);
}

// The wing gauges: the front wing's damage as a percentage of 10000, the rear wing's of 4000,
// capped there; green below 80, red from 80.
TEST_F(PitMenuDrawTest, TheWingGaugesCountTheDamageOutOfTheirOwnWhole) {
    const struct {
        int16_t front, rear;
        const char *frontText, *rearText;
        bool frontRed, rearRed;
    } cases[] = {
        {5000, 2000, "50%", "50%", false, false},
        {7999, 3199, "79%", "79%", false, false},
        {8000, 3200, "80%", "80%", true, true},
        {9999, 3999, "99%", "99%", true, true},
        {10000, 4000, "100%", "100%", true, true},
        {10001, 4001, "100%", "100%", true, true},
        {0, 0, "0%", "0%", false, false},
    };
    for (const auto& w : cases) {
        SCOPED_TRACE(w.front);
        Clear();
        c().FrontWingDamage = w.front;
        c().RearWingDamage = w.rear;
        BuildPitMenu(GameVars.ViewedCar);
        // The front wing's gauge at x 80, the rear's at 240, both 7 above their row's centre.
        int found = 0;
        for (StringNode* s : hud_test::Strings()) {
            if (s->Y != 17) continue;
            const int32_t centre = s->X + hud_test::Width(s) / 2;
            const bool front = std::abs(centre - 80) <= 1, rear = std::abs(centre - 240) <= 1;
            if (!front && !rear) continue;
            ++found;
            EXPECT_TRUE(hud_test::Holds(s, MainFont, front ? w.frontText : w.rearText))
                << (front ? "front" : "rear");
            const bool red = front ? w.frontRed : w.rearRed;
            EXPECT_EQ(s->R, red ? 192 : 32);
            EXPECT_EQ(s->G, red ? 32 : 192);
        }
        // Both gauges must have been met; otherwise a missing one would skip the checks in the
        // loop and pass.
        EXPECT_EQ(found, 2);
    }
}

TEST_F(PitMenuDrawTest, WhatEachItemShowsInItsState) {
    const RaceSpriteFrameIndices& f = RaceSpriteFrames;
    struct Case {
        const char* what;
        void (*before)();
        int32_t frame, x, y, tint;
        // A null label means that no item label at all may be drawn, not merely that none is
        // checked.
        const char* label;  // in MainFont, centred on labelX
        int32_t labelX, labelY;
    };
    const Case cases[] = {
        {"GO highlighted", [] { PitMenus[0].Row = 0; }, f.Go, 144, 24, 128, nullptr, 0, 0},
        {"BRAKE below 2.0", [] { Cars[GameVars.ViewedCar].Fuel = PIT_FUEL_LEAST - 1; }, f.Brake,
         144, 24, 80, "FUEL", 160, 102},
        {"GO at 2.0", [] { Cars[GameVars.ViewedCar].Fuel = PIT_FUEL_LEAST; }, f.Go, 144, 24, 80,
         "FUEL", 160, 102},
        {"a repaired wing",
         [] {
             PitMenus[0].Column = PitMenus[0].Row = 0;
             PitMenus[0].ItemState[PIT_FRONT_WING] = PIT_ITEM_DONE;
         },
         f.NoseCone, 64, 24, 16, "DONE", 80, 52},
        {"a repaired rear wing",
         [] {
             PitMenus[0].Column = 2;
             PitMenus[0].Row = 0;
             PitMenus[0].ItemState[PIT_REAR_WING] = PIT_ITEM_DONE;
         },
         f.RearWing, 224, 24, 16, "DONE", 240, 52},
        {"the fuel stopped", [] { PitMenus[0].ItemState[PIT_FUEL] = PIT_ITEM_DONE; }, f.Fuel, 144,
         74, 240, "FUEL", 160, 102},
        {"MORE DOWNFORCE at the most",
         [] {
             PitMenus[0].Column = 0;
             PitMenus[0].Row = 2;
             GameVars.Downforce[0] = 0;
         },
         f.Down5, 144, 124, 80, "MORE DOWNFORCE", 160, 152},
        {"LESS DOWNFORCE",
         [] {
             PitMenus[0].Column = 2;
             PitMenus[0].Row = 2;
             GameVars.Downforce[0] = 4;
         },
         f.Down5 + 4, 144, 124, 80, "LESS DOWNFORCE", 160, 152},
        {"no fuel in the race", [] { GameVars.FuelLoad = 0; }, f.Fuel, 144, 74, 48, nullptr, 0, 0},
        {"Arcade", [] { GameVars.ArcadeMode = 1; }, f.Fuel, 144, 114, 240, "FUEL", 160, 142},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        Clear();
        // After SetUp, which would undo it, and before the build, which reads it.
        c.before();
        BuildPitMenu(GameVars.ViewedCar);
        EXPECT_TRUE(hud_test::HasSprite(c.frame, c.x, c.y));
        EXPECT_EQ(SpriteOf(c.frame).r, c.tint);
        int32_t labels = 0;
        for (const char* text : {"FRONT WING", "REAR WING", "SLICKS", "FUEL", "WETS",
                                 "MORE DOWNFORCE", "DOWNFORCE", "LESS DOWNFORCE", "DONE"})
            labels += hud_test::Find(MainFont, text) != nullptr ? 1 : 0;
        // This relies on Find matching a whole string: "MORE DOWNFORCE" must not count as
        // "DOWNFORCE" as well.
        EXPECT_EQ(labels, c.label != nullptr ? 1 : 0);
        if (c.label != nullptr) ExpectText(MainFont, c.label, c.labelX, c.labelY, 128, 128, 128);
    }
    // The last case left Arcade mode on, so the state is built afresh.
    SetUp();
    Clear();
    GameVars.FuelLoad = 0;
    BuildPitMenu(GameVars.ViewedCar);
    EXPECT_EQ(SpriteOf(f.FuelGage).r, 48) << "the gauge's frame is dark too";
    Clear();
    Show("pit_menu_no_fuel", [] { BuildPitMenu(GameVars.ViewedCar); });
}

TEST_F(PitMenuDrawTest, RunningJobsPulseWorking) {
    PitMenus[0].ItemState[PIT_REAR_WING] = PIT_ITEM_WORKING;
    // Draining counts as a running job just as working does: both show WORKING. The finished front
    // wing must not, so two are expected.
    PitMenus[0].ItemState[PIT_FUEL] = PIT_ITEM_DRAINING;
    PitMenus[0].ItemState[PIT_FRONT_WING] = PIT_ITEM_DONE;
    PitMenus[0].Pulse = 40;
    // With wets fitted the tyre gauge moves to x 240, where unworn tyres read 0%.
    c().TyreType = 2;
    c().FrontWingDamage = 5000;
    c().RearWingDamage = 2000;
    BuildPitMenu(GameVars.ViewedCar);
    int32_t working = 0;
    for (StringNode* s : hud_test::Strings()) {
        if (!hud_test::Holds(s, TimingFont, "WORKING")) continue;
        ++working;
        // 34 is the line under the wings' row and 84 the one under the fuel's.
        EXPECT_TRUE(s->Y == 34 || s->Y == 84) << s->Y;
        // The colour goes with the pulse of 40 set above, so another pulse value needs other
        // numbers here.
        EXPECT_EQ(s->R, 200);
        EXPECT_EQ(s->G, 88);
        EXPECT_EQ(s->B, 0);
    }
    EXPECT_EQ(working, 2);
    EXPECT_TRUE(hud_test::HasSprite(RaceSpriteFrames.Brake, 144, 24)) << "GO shows BRAKE";
    ExpectText(MainFont, "0%", 240, 67, 32, 192, 32);
    Clear();
    Show("pit_menu_working", [] { BuildPitMenu(GameVars.ViewedCar); });
}

// A job near its end still shows one "WORKING", under its own item and nowhere else, whatever
// count of steps it has left.
TEST_F(PitMenuDrawTest, AJobAboutToEndShowsOneWorkingUnderItsItem) {
    const struct {
        int32_t item, x, y;
        uint16_t stepsLeft;
    } cases[] = {
        {PIT_FRONT_WING, 80, 34, 1}, {PIT_FRONT_WING, 80, 34, 3}, {PIT_REAR_WING, 240, 34, 1},
        {PIT_SLICKS, 80, 84, 3},     {PIT_WETS, 240, 84, 1},      {PIT_LESS_DOWNFORCE, 196, 134, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.item << " " << c.stepsLeft);
        SetUp();
        Clear();
        PitMenus[0].ItemState[c.item] = PIT_ITEM_WORKING;
        // The timer is written directly, so the job is drawn close to its end without running the
        // steps before it.
        PitMenus[0].ItemTimer[c.item] = c.stepsLeft;
        BuildPitMenu(GameVars.ViewedCar);
        int32_t working = 0;
        for (StringNode* s : hud_test::Strings()) {
            if (!hud_test::Holds(s, TimingFont, "WORKING")) continue;
            ++working;
            EXPECT_EQ(s->Y, c.y);
            EXPECT_NEAR(s->X + hud_test::Width(s) / 2, c.x, 1);
        }
        // Exactly one: the checks inside the loop say nothing if no WORKING was drawn at all.
        EXPECT_EQ(working, 1);
    }
}

}  // namespace
