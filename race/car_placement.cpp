// Car placement and the grid.
#include "race/car_placement.h"

#include "engine3d/geometry.h"
#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "race/circuit_data.h"
#include "race/computer_drivers.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "race/surface_grip.h"
#include "race/track_sections.h"

// Fills the car array for a session and links each placed car to its driver, team, pit box and
// running order. PlaceCarsOnGrid picks a routine by session; each sends its cars through PlaceCar,
// which clears the last session's values and then hands the car to the human or the computer
// setup. Both setups initialise the handling, pose the body and find the car's place on the track.
// The work is done in shared tables, so the car count, the roster's CarIndex and PlayerCars can be
// relied on only after placement.
Car* PlayerCars[2] = {nullptr, nullptr};

namespace {

constexpr int32_t NEW_TYRES = 819200;  // 12.5 in 16.16
// Also 16.16, so 50.0. A human's fuel setting replaces it later in PlaceCar.
constexpr int32_t FULL_TANK = 50 << 16;
constexpr uint16_t START_DRAW_VALUES[6] = {128, 3000, 2000, 192, 480, 8};

// DriverRoster may be indexed only after this test, because -1 stands for no second player.
bool ValidDriver(int32_t driver) {
    return driver >= 0 && driver < DRIVER_COUNT;
}

int32_t TeamOf(int32_t driver) {
    return ValidDriver(driver) ? DriverRoster[driver].Team : -1;
}

// A body at rest on the first track section, ready to be posed.
void ResetPose(Car& car) {
    // With no track sections loaded the pose gets a null section instead of the address of an
    // entry that does not exist.
    TrackSection* first = TrackSections.Count > 0 ? &TrackSections.Sections[0] : nullptr;
    SetCarBodyPoseFull(car.Body, car.Handling, first, 0, 0, 0);
}

// A player's car on a grid slot; the Grand Prix rules scale the engine by the team and put the
// body on the ground.
void PlacePlayerOnSlot(int32_t slot, int32_t index, bool grandPrix) {
    Car& car = Cars[index];
    InitCarHandling(index);
    if (grandPrix) ScaleGearTablesForTeam(index);
    ResetPose(car);
    // The mask wraps the slot into the table, which works as a modulo only while GRID_SLOT_COUNT
    // is a power of two.
    const GridSlot& place = GridSlots[slot & (GRID_SLOT_COUNT - 1)];
    SetCarBodyPose(car.Body, place.X, place.Z, place.Heading);
    PlaceCarOnTrack(CarAIs[index], place.X, place.Z, ModNonNeg(2048 - place.Heading, 4096));
    if (grandPrix) {
        // The locator has to be brought to the new position first, since the ground height is then
        // read through it.
        LocateOnSurface(car.Body.BodyLocator, car.Body.Position);
        car.Body.Position.z = GroundHeight(car.Body.BodyLocator);
    }
}

void MakeHuman(CarAI& ai) {
    ai.Computer = 0;
    ai.Mode = AI_FREE;
}

void MakeComputer(CarAI& ai) {
    ai.Computer = 1;
    ai.Mode = AI_RACING;
}

// A player's own car: its controller, fuel, the laps of a qualifying run and its grid place.
void MakePlayerCar(int32_t index, int32_t slot, int32_t player) {
    Car& car = Cars[index];
    CarAI& ai = CarAIs[index];
    car.Controller = static_cast<int16_t>(player);
    MakeHuman(ai);
    // The setting counts half units: 100 << 15 equals 50 << 16, the same as FULL_TANK.
    car.Fuel = GameVars.Fuel[player] << 15;
    if (GameVars.Session == SESSION_QUALIFY) ai.Laps = 12;
    PlacePlayerOnSlot(slot, index, GameVars.ArcadeMode != 1);
}

}  // namespace

void DoNothing(int32_t) {}

// Renumbers the boxes so that a player's team, from 0 to 12, does not get box 0. With one player
// from team 0 the order is reversed, so team 0 gets box 12 and team 12 gets box 0.
int32_t PitBoxForTeam(int32_t team) {
    const int32_t p0 = TeamOf(GameVars.PlayerDriver[0]);
    const int32_t p1 = TeamOf(GameVars.PlayerDriver[1]);
    if (GameVars.PlayerDriver[1] == -1) return p0 == 0 ? 12 - team : team;
    if (p0 != 0 && p1 != 0) return team;
    if (p0 == 0 && p1 == 0) return 12 - team;
    // Just one player is from team 0 here. A shift of one gives team 0 box 1, but would send team
    // 12 to box 0; if the other player is from team 12 the shift is two, giving boxes 2 and 1, and
    // team 11 takes box 0.
    return (p0 == 12 || p1 == 12) ? (team + 2) % 13 : (team + 1) % 13;
}

void ResetComputerCar(int32_t slot, int32_t index) {
    Car& car = Cars[index];
    CarAI& ai = CarAIs[index];
    CarHandling& h = car.Handling;
    InitCarHandling(index);
    car.TrackFit = 0;
    ResetPose(car);
    // The end entries of the curve are filled in before the scaling loop below, which works on
    // entries up to 6.
    h.PeakSpeed[0] = 0;
    h.PeakSpeed[6] = h.GearTopSpeed[6];
    h.PeakSpeed[7] = 0;
    h.PeakTorque[0] = h.TorqueAtRest[1];
    h.PeakTorque[6] = 0;
    h.PeakTorque[7] = 0;

    const int32_t difficulty = GameVars.Difficulty > 2 ? 2 : GameVars.Difficulty;
    // Difficulty 0, 1 or 2 gives p of 90, 95 or 100, while g, the skill lost per grid slot, falls
    // from 20 to 15 to 10.
    int32_t p = 90 + 5 * difficulty;
    const int32_t g = 20 - 5 * difficulty;
    if (GameVars.Weather != 0) p -= 20;
    const int32_t driver = car.Driver;
    const int32_t team = TeamOf(driver);
    const int32_t dr = (ValidDriver(driver) ? DriverRoster[driver].Rating : 0) * p / 100;
    const int32_t tr = (team >= 0 ? TeamRoster[team].Rating : 0) * p / 100;
    // Halves the shortfall from 100: p = 90 gives q = 95, and a wet 70 gives 85.
    int32_t q = p + (100 - p) / 2;
    // A whole number from 5 to 15, from the shared generator.
    if (GameVars.Session == SESSION_QUALIFY) q -= 5 + GameRandomUpTo(10);
    // Multiplies before dividing to keep precision. Slot 10 at difficulty 0 in a dry race gives
    // (4096 - 200) * 95 / 100 = 3701.
    ai.Skill = static_cast<int16_t>((4096 - slot * g) * q / 100);

    // Arcade mode starts at 1, so entry 0 keeps the unscaled torque taken from TorqueAtRest[1].
    for (int32_t i = GameVars.ArcadeMode == 1 ? 1 : 0; i <= 6; ++i) {
        // A scaled team rating of 100 keeps the full speed, and 90 gives 980/1000 of it. Torque
        // uses driver times team in the same way, with 90% as its base.
        h.PeakSpeed[i] = static_cast<int16_t>(h.PeakSpeed[i] * (2 * tr + 800) / 1000);
        h.PeakTorque[i] = static_cast<int16_t>(h.PeakTorque[i] * (dr * tr + 90000) / 100000);
        // Keeps the top speed apart from the peak speed. Entry 6 starts with the two equal, and at
        // q = 100 the next step would not separate them.
        if (h.GearTopSpeed[i] == h.PeakSpeed[i]) ++h.GearTopSpeed[i];
        h.PeakSpeed[i] = static_cast<int16_t>(h.PeakSpeed[i] * q / 100);
        h.PeakTorque[i] = static_cast<int16_t>(h.PeakTorque[i] * q / 100);
    }

    int32_t x, z, heading;
    // Without line data the grid slot is used, which also avoids a modulo by zero. Cars are five
    // sections apart and wrap round the lap: exit 98 of 100 sections puts slot 1 at section 3.
    if (GameVars.Session == SESSION_QUALIFY && LineSections != nullptr && SectionCount > 0) {
        // Out of the pit exit one after the other.
        const int32_t section =
            static_cast<int32_t>((PitExitSection + 5u * static_cast<uint32_t>(slot)) %
                                 static_cast<uint32_t>(SectionCount));
        const LineNode& node = LineSections[section].Lanes[0];
        x = node.X;
        z = node.Z;
        // Track and body headings run in opposite senses, and the same formula converts both ways:
        // 3000 becomes 3144 here, and PlaceCarOnTrack below gets 3000 again.
        heading = ModNonNeg(2048 - node.Heading, 4096);
    } else {
        const GridSlot& place = GridSlots[slot & (GRID_SLOT_COUNT - 1)];
        x = place.X;
        z = place.Z;
        heading = place.Heading;
    }
    CarBody& body = car.Body;
    SetCarBodyPose(body, x, z, heading);
    PlaceCarOnTrack(ai, x, z, ModNonNeg(2048 - heading, 4096));
    SyncCarAIFromBody(body, ai);
    // Taken back from the AI after the sync, so body and AI start with the same heading.
    body.Heading = static_cast<uint16_t>(ai.Heading);
    body.Grip = 4096;
    // The section sits above 12 fraction bits, so section 3 is stored as 12288.
    car.TrackPosition = static_cast<uint32_t>(ai.Section) << 12;
}

void PlaceCarOnGrid(int32_t slot, int32_t index) {
    PlacePlayerOnSlot(slot, index, false);
}

void PlaceCarOnGridSlot(int32_t slot, int32_t index) {
    PlacePlayerOnSlot(slot, index, true);
}

void PlaceCar(int32_t index, int32_t slot, int32_t driver, uint32_t qualifyingTime) {
    // No driver (no second player), or a number outside the tables, places nothing.
    if (!ValidDriver(driver) || index < 0 || index >= MAX_CARS) return;
    Car& car = Cars[index];
    CarAI& ai = CarAIs[index];
    CarBody& body = car.Body;
    DriverRosterEntry& entry = DriverRoster[driver];
    entry.CarIndex = static_cast<uint8_t>(index);
    car.Driver = static_cast<int16_t>(driver);
    car.CarNumber = entry.CarNumber;

    car.LapLineState = 0;
    car.Laps = 0;
    car.LapStartTime = car.LastLapTime = car.Split1Time = car.Split2Time = 0;
    car.SplitDelta = 0;
    car.FinishPosition = 0;
    car.Distance = 0;
    car.FrontWingDamage = car.RearWingDamage = 0;
    car.EventFlags = 0;
    car.EngineRevs = 0;
    car.TrackFit = 0;
    car.LineSide = car.PitLineSide = 0;
    car.TunnelArmed = 0;
    car.Countdown = 0;
    car.ControlAccumulator = 0;
    car.BrakeHold = car.AccelHold = 0;
    car.EffectiveSpeed = 0;
    car.PreviousGear = 0;
    car.GearChange = 0;
    car.GearButtons = 0;
    body.Speed = 0;
    car.AheadCar = car.BehindCar = 255;
    car.AheadCount = car.BehindCount = 0;
    car.Fuel = FULL_TANK;
    car.TyreCondition = NEW_TYRES;
    car.TyreType = GameVars.Weather != 0 ? 2 : 1;
    car.QualifyingTime = qualifyingTime;

    // These pointers lead into this same array element, so a Car copied elsewhere would still
    // point at the old one.
    car.BodyRef = &body;
    body.Handling = &car.Handling;
    car.Callback = DoNothing;
    const int32_t team = entry.Team;
    if (team >= 0 && team < TEAM_COUNT) {
        const uint16_t* models = TeamRoster[team].Models;
        car.Models[0] = static_cast<uint8_t>(models[0]);
        car.Models[1] = car.Models[2] = static_cast<uint8_t>(models[1]);
        car.MinimalModel = static_cast<uint8_t>(models[2]);
    }
    body.DriverCopy = static_cast<uint16_t>(driver);
    body.FrontWheelAngle = body.RearWheelAngle = 1;
    for (int i = 0; i < 6; ++i) body.DrawValues[i] = START_DRAW_VALUES[i];

    ai.Retired = 0;
    ai.CurveSpeeds = car.Handling.PeakSpeed;
    ai.CurveValues = car.Handling.PeakTorque;
    ai.Skill = 4096;
    ai.LaneWidth = 256;
    ai.SideWidth = 384;
    ai.FollowGap = 640;
    const int32_t frameStep = FrameStep > 0 ? FrameStep : 1;
    // Grows with the frame step, in whole numbers: a step of 1 gives 177 and 2 gives 355. The
    // fallback to 1 above prevents a division by zero.
    ai.StepValue = static_cast<uint16_t>(38400000 / (216000 / frameStep));
    ai.PitBox = static_cast<uint32_t>(PitBoxForTeam(team));
    ai.Position = static_cast<uint8_t>(index + 1);
    ai.CarIndex = static_cast<uint8_t>(index);
    // Both orders count from 1, matching Position; entry 0 is not written here.
    TrackOrder[index + 1] = &ai;
    RaceOrder[index + 1] = &ai;
    AiBonusCircuit = GameVars.Circuit == BONUS_CIRCUIT ? 1 : 0;

    const bool demo = GameVars.DemoMode != 0;
    // In demo mode the players' drivers fall through to the computer branch, and PlayerCars is
    // left unset.
    if (driver == GameVars.PlayerDriver[0] && !demo) {
        car.PlayerSlot = 0;
        PlayerCars[0] = &car;
        MakePlayerCar(index, slot, 0);
    } else if (driver == GameVars.PlayerDriver[1] && !demo) {
        car.PlayerSlot = 1;
        PlayerCars[1] = &car;
        if (GameVars.Players == 2) {
            MakePlayerCar(index, slot, 1);
        } else {
            // The ladder's rival.
            car.Controller = -1;
            MakeComputer(ai);
            ResetComputerCar(slot, index);
        }
    } else {
        car.PlayerSlot = -1;
        car.Controller = -1;
        MakeComputer(ai);
        ResetComputerCar(slot, index);
    }

    // Read after the branches, because ResetComputerCar replaces the 4096 set above.
    car.BaseSkill = ai.Skill;
    PitStopTimes[index] = 0;
}

void PlacePracticeCars() {
    PlaceCar(0, PLAYER1_START_SLOT, GameVars.PlayerDriver[0], NO_LAP_TIME);
    if (GameVars.Players == 2)
        PlaceCar(1, PLAYER2_START_SLOT, GameVars.PlayerDriver[1], NO_LAP_TIME);
    GameVars.NumCars = GameVars.Players;
}

void PlaceQualifyingCars() {
    PlacePracticeCars();
    // The players hold the first indexes, so computer cars follow them.
    int32_t next = GameVars.Players;
    if (GameVars.Duel == 0) {
        const int32_t rows = GameVars.QualifyCount > MAX_CARS ? MAX_CARS : GameVars.QualifyCount;
        for (int32_t j = 0; j < rows && next < MAX_CARS; ++j) {
            const int32_t driver = QualifyingOrder[j].Driver;
            // Already placed above. The row still uses up its slot j, so car index and grid slot
            // can differ.
            if (driver == GameVars.PlayerDriver[0] || driver == GameVars.PlayerDriver[1]) continue;
            PlaceCar(next, j, driver, QualifyingOrder[j].Time);
            ++next;
        }
    }
    GameVars.NumCars = static_cast<uint16_t>(next);
}

void PlaceRaceCars() {
    const int32_t rows = GameVars.QualifyCount > MAX_CARS ? MAX_CARS : GameVars.QualifyCount;
    for (int32_t j = 0; j < rows; ++j) {
        Classification[j] = {static_cast<uint8_t>(j), 0, 0};
        // Row, car index and grid slot are the same number here; PlaceCar recognises the players
        // by driver number.
        PlaceCar(j, j, QualifyingOrder[j].Driver, NO_LAP_TIME);
    }
    GameVars.NumCars = static_cast<uint16_t>(rows);
}

void PlaceCarsOnGrid() {
    PlayerCars[0] = PlayerCars[1] = nullptr;
    if (GameVars.Session == SESSION_PRACTICE)
        PlacePracticeCars();
    else if (GameVars.Session == SESSION_QUALIFY)
        PlaceQualifyingCars();
    else
        PlaceRaceCars();
    // NumCars is set by the placement routines, so this copy has to follow them.
    RunningOrderCount = GameVars.NumCars;
    PlanPitStops();
    // CarIndex is written by PlaceCar, so the viewed car can be looked up only now.
    const int32_t driver = GameVars.PlayerDriver[GameVars.LocalPlayer & 1];
    if (ValidDriver(driver))
        GameVars.ListenerCar = GameVars.ViewedCar = DriverRoster[driver].CarIndex;
}
