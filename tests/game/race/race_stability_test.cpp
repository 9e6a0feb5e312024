// Races with contacts and damage on every default circuit: the full field, and two human cars
// driven by scripted pads from the middle of the grid through the traffic, swerving at the
// nearest car every few seconds. Every car stays on the circuit and on the track with a sound
// section and speed, none leaps across the circuit in one step, none is stuck for ever (a
// computer car may wait behind a player who has come to a crawl in front of it), and cars touch.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/race/frame_loop.h"
#include "game/race/game_vars.h"
#include "game/race/race_sessions.h"
#include "game/race/start_lights.h"
#include "game/race/tasks.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "race/car.h"
#include "race/car_contact.h"
#include "race/car_physics.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "race/race_clock.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "race/track_sections.h"
#include "tests/support/default_circuit.h"
#include "tests/support/driver_scenario.h"
#include "tests/support/line_driver.h"
#include "tests/support/race_state_hash.h"

namespace {

// Steps of each race: the start lights, then about 50 s of racing at 30 steps a second.
constexpr int32_t RACE_STEPS = 1700;
// Steps of the races compared step by step: through the start into the first bends.
constexpr int32_t DETERMINISM_STEPS = 500;
// Every running car moves on by MOVE within this many steps: longer than a pit stop.
constexpr int32_t STUCK_STEPS = 480, MOVE = 256;
// A scripted player held up this long backs off for a while, and again after as long.
constexpr int32_t HELD_UP_STEPS = 75, REVERSE_STEPS = 40;
// Every few seconds each player swerves for a moment at the nearest car in range.
constexpr int32_t SWERVE_PERIOD = 90, SWERVE_STEPS = 20, SWERVE_RANGE = 1500;
// The players drive at the line's own speed, a little faster than the computer drivers, from
// the middle of the grid.
constexpr int32_t PACE = 100;
constexpr int32_t PLAYERS_GRID_ROW = 8;
// An angle from the line beyond which the players feather the throttle (about 25 degrees).
constexpr int32_t TURNED_AWAY = 288;
// How far outside the box of the racing lines and the pit lane a car may be, and the largest
// speed a car may have in world units per step (about 400 km/h).
constexpr int32_t BOUNDS_MARGIN = 6000;
constexpr int32_t SPEED_LIMIT = 480;
// The farthest a car may move in one step without hitting a wall: its speed and a push from a
// car it touches. A wall can throw a car back farther.
constexpr int32_t STEP_MOVE_LIMIT = 2 * SPEED_LIMIT;
// Cars this close in x and z may touch.
constexpr int32_t CONTACT_REACH = 500;
constexpr uint32_t WALL_HIT = CONTACT_FRONT_SLIDING | CONTACT_REAR_SLIDING | CONTACT_TAKE_VELOCITY;
// How far beyond the outer lanes a car out of the pit lane may be: past the run-off to the walls.
constexpr int32_t OFF_TRACK_LIMIT = 4096;

struct Box {
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minZ = INT32_MAX, maxZ = INT32_MIN;
    int32_t minY = INT32_MAX, maxY = INT32_MIN;
    void Add(const LineNode& node) {
        minX = std::min(minX, node.X);
        maxX = std::max(maxX, node.X);
        minZ = std::min(minZ, node.Z);
        maxZ = std::max(maxZ, node.Z);
        minY = std::min<int32_t>(minY, node.Y);
        maxY = std::max<int32_t>(maxY, node.Y);
    }
    bool Holds(const LongVector& p) const {
        return p.x >= minX - BOUNDS_MARGIN && p.x <= maxX + BOUNDS_MARGIN &&
               p.y >= minZ - BOUNDS_MARGIN && p.y <= maxZ + BOUNDS_MARGIN &&
               p.z >= minY - BOUNDS_MARGIN && p.z <= maxY + BOUNDS_MARGIN;
    }
};

Box CircuitBox() {
    Box box;
    for (int32_t s = 0; s < FileSectionCount; ++s) {
        for (const LineNode& node : LineSections[s].Lanes) box.Add(node);
    }
    for (int32_t k = 0; k < PitNodeCount; ++k) box.Add(PitLaneNodes[k]);
    return box;
}

// How far a car moved along the lap in a step from `previous`: negative backwards, whatever the
// lap count makes of the line; 0 for the jump from the grid's 0 to the first distance found.
int32_t LapMove(int32_t previous, int32_t now) {
    int32_t d = now - previous;
    if (d > LapLength / 2) d -= LapLength;
    if (d < -LapLength / 2) d += LapLength;
    return std::abs(d) <= 4 * SPEED_LIMIT ? d : 0;
}

bool Running(int32_t car) {
    return Cars[car].FinishPosition == 0 && CarAIs[car].Retired == 0;
}

bool Crawls(const CarAI& ai) {
    return ai.Node != nullptr && ai.Speed < ai.Node->Speed / 4;
}

// The human car heading the queue of crawling cars, each following the next, at whose tail a
// computer car crawls; -1 when there is none. A driver goes round a crawling car only by changing
// lanes, which a car that has stopped close behind it cannot do while the crawling car stays in
// front of it: the queue waits for the player to move off.
int32_t PlayerWaitedFor(int32_t car) {
    const CarAI* ai = &CarAIs[car];
    for (int32_t links = 0; links < MAX_CARS; ++links) {
        if (!Crawls(*ai) || !ai->Following || ai->Near == nullptr) return -1;
        ai = ai->Near;
        if (Cars[ai->CarIndex].Controller != -1) return Crawls(*ai) ? ai->CarIndex : -1;
    }
    return -1;
}

// Which cars are held up this step: the computer cars waiting behind a crawling player, and each
// player touching the car that waits for it. A held car does not give way to a car that hits it,
// so the scripted player, turned this way and that against it, may not find its way out.
std::vector<bool> HeldUp(int32_t cars) {
    std::vector<bool> held(cars, false);
    for (int32_t k = 0; k < cars; ++k) {
        if (Cars[k].Controller != -1) continue;
        const int32_t h = PlayerWaitedFor(k);
        if (h < 0) continue;
        held[k] = true;
        const LongVector &p = Cars[k].Body.Position, &q = Cars[h].Body.Position;
        if (CarAIs[k].Near == &CarAIs[h] && std::abs(q.x - p.x) <= CONTACT_REACH &&
            std::abs(q.y - p.y) <= CONTACT_REACH)
            held[h] = true;
    }
    return held;
}

// The nearest other car within SWERVE_RANGE of a car, or -1.
int32_t NearestCar(int32_t car, int32_t cars) {
    int32_t nearest = -1;
    int64_t best = int64_t{SWERVE_RANGE} * SWERVE_RANGE;
    const LongVector& p = Cars[car].Body.Position;
    for (int32_t k = 0; k < cars; ++k) {
        if (k == car) continue;
        const int64_t dx = Cars[k].Body.Position.x - p.x, dz = Cars[k].Body.Position.y - p.y;
        if (dx * dx + dz * dz < best) {
            best = dx * dx + dz * dz;
            nearest = k;
        }
    }
    return nearest;
}

// One player's pad: the racing-line driver, steering at the nearest car for a moment every few
// seconds and, while held up, reversing with the wheels turned the other way.
PadPacket ScriptedPad(int32_t car, int32_t cars, int32_t section, int32_t step, bool reversing) {
    const CarBody& body = Cars[car].Body;
    uint16_t pressed = testing_support::RacingLineButtons(body, section, PACE);
    const uint16_t turn = pressed & (PAD_LEFT | PAD_RIGHT);
    // Turned well away from the line, or with the tail sliding, a player feathers the throttle
    // rather than spin the wheels.
    const int32_t away = std::abs(testing_support::RacingLineTurn(body, section));
    const bool sliding = (body.ContactFlags & CONTACT_REAR_SLIDING) != 0;
    if (((away > TURNED_AWAY && body.Speed > 20) || sliding) && step % 3 != 0) {
        pressed = static_cast<uint16_t>(pressed & ~PAD_FACE_DOWN);
    }
    const int32_t other = NearestCar(car, cars);
    if (reversing) {
        pressed = static_cast<uint16_t>(PAD_FACE_RIGHT | (turn == PAD_LEFT ? PAD_LEFT : PAD_RIGHT));
    } else if ((step + 37 * car) % SWERVE_PERIOD < SWERVE_STEPS && other >= 0) {
        const LongVector& q = Cars[other].Body.Position;
        const int32_t bearing = FixedAtan2(q.x - body.Position.x, -(q.y - body.Position.y));
        const int32_t towards =
            ModNonNeg(bearing - testing_support::BodyHeading(body) + 2048, 4096) - 2048;
        pressed = static_cast<uint16_t>(PAD_FACE_DOWN | (towards > 0 ? PAD_RIGHT : PAD_LEFT));
    }
    PadPacket pad = IdlePadPacket();
    pad.Buttons = static_cast<uint16_t>(~pressed);
    return pad;
}

class RaceOnDefaultCircuit : public testing_support::DefaultCircuitRace {
protected:
    // The record's race prepared as the race program prepares it, with two players.
    void Prepare(int32_t circuit) {
        record_ = GameRecord{};
        record_.Track = static_cast<uint8_t>(circuit);
        record_.Session = SESSION_RACE;
        record_.Difficulty = 2;
        record_.Laps = 100;
        record_.Damage = 1;
        record_.Tyres = 1;
        record_.TwoPlayer = 1;
        record_.Driver1 = 4;
        record_.Driver2 = 11;
        record_.Team2 = -1;
        record_.CameraPreset = 1;
        record_.RandomSeed = static_cast<uint16_t>(1000 + circuit);
        for (int32_t p = 0; p < 2; ++p) {
            record_.Fuel[p] = 100;
            record_.Gears[p] = record_.Steer[p] = record_.Brakes[p] = 1;
        }
        TakeRecord(record_);
        GameVars.DemoMode = 0;
        GameVars.TwoMachines = 0;  // both players on this machine
        LoadRace(circuit);
        if (HasFatalFailure()) return;
        // The players, whose rows come last, move up into the middle of the grid; no start
        // lights.
        testing_support::StartRaceSession(
            [] {
                const int32_t rows = GameVars.QualifyCount;
                std::rotate(QualifyingOrder + PLAYERS_GRID_ROW, QualifyingOrder + rows - 2,
                            QualifyingOrder + rows);
            },
            false);
    }

    // The two human cars, in car order.
    static std::vector<int32_t> Humans() {
        std::vector<int32_t> humans;
        for (int32_t i = 0; i < GameVars.NumCars; ++i) {
            if (Cars[i].Controller != -1) humans.push_back(i);
        }
        return humans;
    }

    // The players' pads for a step, driving the cars from `humans` with the scripted players, who
    // reverse while `reversing` says so; `place` holds each human car's track position.
    static void ScriptPlayers(const std::vector<int32_t>& humans, std::vector<uint32_t>& place,
                              int32_t step, const std::vector<bool>& reversing) {
        for (const int32_t h : humans) {
            const CarBody& body = Cars[h].Body;
            place[h] = FindTrackPosition(body.Position.x, body.Position.y,
                                         static_cast<int32_t>(place[h] >> 12), place[h]);
            CurrentPads[Cars[h].Controller & 1] = ScriptedPad(
                h, GameVars.NumCars, static_cast<int32_t>(place[h] >> 12), step, reversing[h]);
        }
    }

    GameRecord record_{};
};

class RaceStability : public RaceOnDefaultCircuit, public testing::WithParamInterface<int32_t> {};

TEST_P(RaceStability, AFullFieldWithContactsStaysOnTheCircuitAndKeepsMoving) {
    const int32_t circuit = GetParam();
    Prepare(circuit);
    if (HasFatalFailure()) return;
    const int32_t cars = GameVars.NumCars;
    ASSERT_EQ(cars, GameVars.QualifyCount) << "every row of the grid has a car";
    ASSERT_GE(cars, MAX_CARS - 2);
    const std::vector<int32_t> humans = Humans();
    ASSERT_EQ(humans.size(), 2u);

    const Box box = CircuitBox();
    // Each car's progress along the lap, the step it last moved on (along the lap, or for a human
    // car anywhere) and from where; the step each human car last moved on along the lap, which
    // its player watches, and the section its player reckons it is in.
    std::vector<int64_t> progress(cars, 0), mark(cars, 0), lapMark(cars, 0);
    std::vector<int32_t> distance(cars), markStep(cars, 0), lapStep(cars, 0);
    std::vector<LongVector> from(cars), last(cars);
    for (int32_t i = 0; i < cars; ++i) last[i] = Cars[i].Body.Position;
    std::vector<uint32_t> place(cars, 0);
    for (int32_t i = 0; i < cars; ++i) distance[i] = CarAIs[i].Distance;
    std::vector<uint16_t> countdown(cars, 0);
    std::vector<uint8_t> flags(cars, 0);
    int32_t contacts = 0, wingsLost = 0, debrisSteps = 0, damaged = 0;
    for (int32_t step = 0; step < RACE_STEPS; ++step) {
        std::vector<bool> reversing(cars, false);
        for (const int32_t h : humans) {
            const int32_t held = step - lapStep[h] - HELD_UP_STEPS;
            reversing[h] = held > 0 && held % HELD_UP_STEPS < REVERSE_STEPS;
        }
        ScriptPlayers(humans, place, step, reversing);
        RaceLogicTick();
        DrawTasks();
        if (TaskCount() > 0) ++debrisSteps;
        const bool started = RaceClock > GameVars.StartTime;
        const std::vector<bool> heldUp = HeldUp(cars);
        for (int32_t i = 0; i < cars; ++i) {
            const Car& car = Cars[i];
            const CarAI& ai = CarAIs[i];
            const CarBody& body = car.Body;
            ASSERT_TRUE(box.Holds(body.Position))
                << "car " << i << " left the circuit at step " << step << ": " << body.Position.x
                << ", " << body.Position.y << ", " << body.Position.z;
            ASSERT_TRUE(ai.Section >= 0 && ai.Section < FileSectionCount)
                << "car " << i << " at step " << step << " in section " << ai.Section;
            if (ai.PitState == PIT_NONE) {
                CarAI probe{};
                probe.X = body.Position.x;
                probe.Z = body.Position.y;
                probe.Node = &LineSections[ai.Section % SectionCount].Lanes[1];
                ASSERT_LE(testing_support::DriverScenario::BeyondLanes(probe), OFF_TRACK_LIMIT)
                    << "car " << i << " left the track at step " << step;
            }
            for (const int32_t v : {body.Speed, body.Velocity.x, body.Velocity.y, body.Velocity.z,
                                    static_cast<int32_t>(ai.Speed)}) {
                ASSERT_LE(std::abs(v), SPEED_LIMIT) << "car " << i << " at step " << step;
            }
            const int64_t sx = body.Position.x - last[i].x, sz = body.Position.y - last[i].y;
            if ((body.ContactFlags & WALL_HIT) != WALL_HIT) {
                ASSERT_LE(sx * sx + sz * sz, int64_t{STEP_MOVE_LIMIT} * STEP_MOVE_LIMIT)
                    << "car " << i << " leapt " << sx << ", " << sz << " at step " << step;
            }
            last[i] = body.Position;
            if (car.Countdown > countdown[i]) ++contacts;
            countdown[i] = car.Countdown;
            wingsLost += __builtin_popcount((car.EventFlags & ~flags[i]) & 3u);
            flags[i] = car.EventFlags;
            if (car.FrontWingDamage != 0 || car.RearWingDamage != 0) ++damaged;

            // A computer car moves on along the lap; a human car, which the scripted player may
            // leave floundering on the grass, at least moves. Looked at only while racing, out of
            // the pits and not held up by a crawling player.
            progress[i] += LapMove(distance[i], ai.Distance);
            distance[i] = ai.Distance;
            const bool racing = started && Running(i) && ai.PitState == PIT_NONE;
            if (!racing || progress[i] > lapMark[i] + MOVE) {
                lapStep[i] = step;
                lapMark[i] = progress[i];
            }
            const int64_t dx = body.Position.x - from[i].x, dz = body.Position.y - from[i].y;
            const bool moved = car.Controller != -1 ? dx * dx + dz * dz > int64_t{MOVE} * MOVE
                                                    : progress[i] > mark[i] + MOVE;
            if (!racing || moved || heldUp[i]) {
                markStep[i] = step;
                mark[i] = progress[i];
                from[i] = body.Position;
            }
            ASSERT_LT(step - markStep[i], STUCK_STEPS)
                << "car " << i << " stuck since step " << markStep[i] << " at " << body.Position.x
                << ", " << body.Position.y;
        }
    }
    EXPECT_GT(contacts, 0) << "no car touched another";
    if (circuit != BONUS_CIRCUIT) {
        EXPECT_GT(damaged, 0) << "no wing took a blow";
    }
    std::printf("circuit %d: %d contacts, %d wings lost, %d steps with a wing flying\n", circuit,
                contacts, wingsLost, debrisSteps);
}

INSTANTIATE_TEST_SUITE_P(DefaultCircuits, RaceStability, testing::Range(0, CIRCUIT_COUNT));

// Demo races, every car a computer car, on circuits where slower cars were once classified while
// still on their last lap. A demo race ends once the winner is home and every other car still
// running has crossed the finish line since: the cars that did the race's laps are classified by
// the time they crossed the line, and only lapped cars by the estimate from the distance.
class DemoRaceEnd : public RaceOnDefaultCircuit, public testing::WithParamInterface<int32_t> {};

TEST_P(DemoRaceEnd, EveryCarClassifiedHasCrossedTheFinishLineSinceTheWinner) {
    const int32_t circuit = GetParam();
    record_ = ComputerRaceRecord(circuit, 2);
    TakeRecord(record_);
    ASSERT_EQ(GameVars.DemoMode, 1);
    GameVars.Circuit = static_cast<int16_t>(circuit);
    // The race's own end, not the display's demo time-out.
    GameVars.TimeLimit = 0x7FFFFFFF;
    LoadRace(circuit);
    if (HasFatalFailure()) return;
    testing_support::StartRaceSession(QualifyingTimesSetup);
    // A demo race is over within its laps and a few spare ones, 30 steps a second.
    constexpr int32_t MAX_STEPS = 30 * 60 * 60;
    int32_t steps = 0;
    while ((GameVars.RaceExit == RACE_EXIT_NONE || FadeSpeed != 0) && steps < MAX_STEPS) {
        RaceLogicTick();
        ++steps;
    }
    ASSERT_NE(GameVars.RaceExit, RACE_EXIT_NONE) << "the demo race did not end";
    EndSession();

    const int32_t cars = GameVars.NumCars;
    const int32_t winner = Classification[0].Car;
    ASSERT_LT(winner, cars);
    ASSERT_GT(Cars[winner].Laps, GameVars.RaceLaps) << "the winner did the race's laps";
    const uint32_t winnerHome = Cars[winner].LineTime;
    int32_t finished = 0, lapped = 0;
    for (int32_t place = 0; place < cars; ++place) {
        const ClassificationRow& row = Classification[place];
        ASSERT_LT(row.Car, cars) << place;
        const Car& car = Cars[row.Car];
        if (car.FinishPosition == FINISH_RETIRED) continue;
        EXPECT_GE(car.LapStartTime, winnerHome)
            << "place " << place + 1 << ", car " << int{row.Car} << " is still on its lap "
            << car.Laps << " of " << GameVars.RaceLaps;
        if (car.Laps > GameVars.RaceLaps) {
            EXPECT_EQ(row.Time, car.LineTime) << "place " << place + 1;
            EXPECT_EQ(row.Laps, car.Laps) << "place " << place + 1;
            ++finished;
        } else {
            ++lapped;
        }
    }
    EXPECT_GT(finished, cars / 2);
    std::printf("circuit %d: %d cars finished the race's laps, %d lapped\n", circuit, finished,
                lapped);
}

INSTANTIATE_TEST_SUITE_P(Circuits, DemoRaceEnd, testing::Values(0, 4, 10, 15));

// The crash sound's pause, which decides whether a contact draws the crash's pitch from the
// game's generator, starts every session afresh: a race is the same whatever raced before it,
// on this machine or on its linked peer.
TEST_F(RaceOnDefaultCircuit, ARaceDoesNotDependOnTheCrashPauseAnEarlierRaceLeft) {
    std::vector<uint64_t> runs[2];
    for (int32_t run = 0; run < 2; ++run) {
        CrashSoundPause = run == 0 ? 0 : 5;
        Prepare(0);
        if (HasFatalFailure()) return;
        const std::vector<int32_t> humans = Humans();
        std::vector<uint32_t> place(GameVars.NumCars, 0);
        const std::vector<bool> forward(GameVars.NumCars, false);
        int32_t touched = 0;
        for (int32_t step = 0; step < DETERMINISM_STEPS; ++step) {
            ScriptPlayers(humans, place, step, forward);
            RaceLogicTick();
            for (int32_t i = 0; i < GameVars.NumCars; ++i)
                touched += Cars[i].Countdown != 0 ? 1 : 0;
            runs[run].push_back(testing_support::RaceStateHash());
        }
        ASSERT_GT(touched, 0) << "the players touched nobody";
        ClearTaskList();
        ClearComputerLines();
        ClearTrackSections();
    }
    EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
