// Lap and split lines: crossings turned into laps, split times, best laps, the pit lane and the
// session's end.
#include "race/lap_lines.h"

#include "engine3d/geometry.h"
#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "race/car.h"
#include "race/circuit_data.h"
#include "race/computer_drivers.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/race_random.h"
#include "race/race_step.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "race/track_sections.h"

// Turns car positions into race events, one car and one logic step at a time. UpdateLapLines runs
// the pit and tunnel tests first, then tests the car against the single line that its LapLineState
// waits for: 0 and 3 wait for the lap line, 1 and 2 for the splits. A step from side 1 to side -1
// counts as a crossing; the handler for that state stores times from RaceClock and moves the state
// on. LapCompleted checks the session's end before it counts the lap, so the end tests see the
// number of the lap just driven. The best times are shared by the whole field.
uint32_t BestLap = NO_LAP_TIME;
int32_t BestSplit1 = -1;
int32_t BestSplit2 = -1;
int16_t BestLapDriver = -1;
uint32_t PrevBestLap = NO_LAP_TIME;
int16_t PrevBestDriver = -1;
void (*PitMenuResetHook)(int32_t row, bool fuelDone) = nullptr;

namespace {

// The windows are half-widths in heading units, 4096 to a full turn, and are compared with
// HeadingOffLine: 1024 is a quarter turn to either side and 350 about 31 degrees.
constexpr int32_t FINISH_WINDOW = 1024;
constexpr int32_t GRAND_PRIX_RACE_WINDOW = 712;
constexpr int32_t PIT_LINE_WINDOW = 350;
// Stored as the gap when the lap counts of the two cars give no lap on which to compare them.
constexpr int32_t NO_GAP = 599999;
constexpr int32_t FUEL_MENU_DONE = 0x2F8000;  // 47.5 in 16.16
constexpr uint16_t UPPER_ROAD_GROUP = 256;
constexpr int16_t TWISTED_CIRCUIT = 15;

// The non-negative remainder: headings wrap at 4096 whatever the sign of the difference.
int32_t Wrap4096(int32_t v) {
    // The mask also works on negative values, where % would keep the sign: -1 gives 4095.
    return v & 4095;
}

bool IsPlayerCar(const Car& car) {
    return car.Controller != -1 && (car.PlayerSlot == 0 || car.PlayerSlot == 1);
}

int32_t CarsInRace() {
    return GameVars.NumCars < MAX_CARS ? GameVars.NumCars : MAX_CARS;
}

// How far the car's heading lies from the direction in which a line is crossed (the line's own
// direction turned a quarter), less 10; a car heading straight across it gives -10.
int32_t HeadingOffLine(const SplitRegion& line, int32_t heading) {
    // The result runs from -2058 to 2037. A heading 100 past the crossing direction gives 1948 -
    // 2058 = -110, and one directly against it gives -2058.
    const int32_t across = Wrap4096(1024 - FixedAtan2(line.EdgeAlongX, line.EdgeAlongZ));
    return Wrap4096(across - heading + 2048) - 2058;
}

// A finishing player's car is handed to its computer driver when it heads through the line.
void HandToDriverAtLine(int32_t n, int32_t window) {
    CarAI& ai = CarAIs[n];
    // The same choice of line as in UpdateLapLines, so the heading is measured against the line
    // the car has just crossed.
    const SplitRegion& line = GameVars.Session == SESSION_RACE ? FinishLine : StartLine;
    const int32_t d = HeadingOffLine(line, ai.Heading);
    if (-window < d && d < window && ai.Mode != AI_PIT_LANE) ai.Mode = AI_RACING;
}

// Callers must have checked IsPlayerCar: the slot is masked to 0 or 1, so another car would write
// into a player's record.
void FinishingSteps(int32_t n, int32_t window) {
    Car& car = Cars[n];
    PlayerRaceRecord& r = PlayerRaceRecords[car.PlayerSlot & 1];
    r.Racing = 0;
    r.Stage = 6;
    if (n == GameVars.ListenerCar) {
        GameVars.CameraMode = 2;
        GameVars.OutOfFuelTimer = 120;
    }
    HandToDriverAtLine(n, window);
    r.Finished = 1;
    const PlayerRaceRecord& other = PlayerRaceRecords[(car.PlayerSlot & 1) ^ 1];
    // With two players the first to finish only gives up the car; the fade and the exit wait until
    // both records say Finished.
    if (GameVars.Players == 1 || other.Finished == 1) {
        FadeOut(16);
        FadeDelay = 90;
        GameVars.SoundFade = 1;
        GameVars.RaceExit = GameVars.Session == SESSION_RACE ? 8 : 5;
    }
}

// The race's finish, shared by both rule sets: a finishing position for a car that has run the
// distance, and the player's finish once the leader is home.
bool RaceFinish(int32_t n, int32_t window, const char* message) {
    Car& car = Cars[n];
    const CarAI& ai = CarAIs[n];
    // Laps is the number of the lap just driven, because LapCompleted raises it only after this
    // check. With RaceLaps 3 the test first holds at the end of the third lap.
    if (car.Laps != GameVars.RaceLaps && !GameVars.RaceWon) return false;
    // A lapped car that gets here only because the race is won has not run the distance, so its
    // FinishPosition stays as it was.
    if (car.Laps == GameVars.RaceLaps) car.FinishPosition = ai.Position;
    // From now on a player's car finishes at its next completed lap, however many laps it is
    // behind.
    if (ai.Position == 1) GameVars.RaceWon = 1;
    if (IsPlayerCar(car)) {
        if (message != nullptr && n == GameVars.ListenerCar) {
            ShowHudMessage(message, HUD_UNTIL_REPLACED);
        }
        FinishingSteps(n, window);
    }
    return true;
}

// The car holding the given race position, or -1.
int32_t CarAtPosition(int32_t position) {
    const int32_t cars = CarsInRace();
    for (int32_t i = 0; i < cars; ++i) {
        if (CarAIs[i].Position == position) return i;
    }
    return -1;
}

}  // namespace

void ClearFinishOrder() {
    for (ClassificationRow& row : Classification) {
        row.Car = NO_CLASSIFIED_CAR;
        row.Laps = NO_CLASSIFIED_LAPS;
        row.Time = NO_CLASSIFIED_TIME;
    }
}

void UpdateLapLines(int32_t n) {
    Car& car = Cars[n];
    // This and the tunnel test stand before the return for finished cars, so a car that has its
    // finishing position still enters and leaves the pit lane and tunnels.
    UpdatePitLines(n);
    bool tunnelsOff = false;
    if (GameVars.Circuit == TWISTED_CIRCUIT) {
        const TrackSection* section = car.Body.BodyLocator.Section;
        // The line tests take only x and z and cannot tell one height from another, so on this
        // circuit the section's LevelGroup decides whether a player's car is tested for tunnels.
        tunnelsOff =
            car.Controller == -1 || (section != nullptr && section->LevelGroup == UPPER_ROAD_GROUP);
    }
    if (tunnelsOff) {
        car.Tunnel = 0;
        car.TunnelArmed = 0;
    } else {
        UpdateTunnels(n);
    }
    // A finishing position ends the timing for the car; a retired car is still tested.
    if (car.FinishPosition != 0 && car.FinishPosition != FINISH_RETIRED) return;

    const SplitRegion& lapLine = GameVars.Session == SESSION_RACE ? FinishLine : StartLine;
    const SplitRegion* region = &lapLine;
    if (car.LapLineState == 1) region = &Split1Line;
    if (car.LapLineState == 2) region = &Split2Line;
    const int32_t x = car.Body.Position.x;
    const int32_t z = car.Body.Position.y;  // the body keeps x, z, y
    const int8_t side = PointInRegion(x, z, *region);
    // The two sides must come on consecutive steps. A 0 in between is stored too and breaks the
    // pair, so the car has to be seen on side 1 again.
    if (side == -1 && car.LineSide == 1) {
        switch (car.LapLineState) {
            case 0:
                StartLineCrossing(n);
                break;
            case 1:
                Split1Crossing(n);
                break;
            case 2:
                Split2Crossing(n);
                break;
            default:
                LapCompleted(n);
                break;
        }
        // Called after the handler, because it reads the new LapLineState to tell which line was
        // crossed.
        UpdateCarAhead(n);
    }
    // After a crossing this holds -1 from the old line, so the next line cannot trigger until the
    // car has been seen on its side 1.
    car.LineSide = side;
}

void StartLineCrossing(int32_t n) {
    Car& car = Cars[n];
    if (GameVars.ArcadeMode) ArcadeStartLine(n);
    car.Distance = 0;
    car.LapLineState = 1;
    car.StartLineTime = car.LapStartTime = car.LineTime = RaceClock;
    // Laps numbers the lap being driven, so it rises when a lap begins.
    ++car.Laps;
}

void Split1Crossing(int32_t n) {
    Car& car = Cars[n];
    if (GameVars.ArcadeMode) ArcadeSplit1(n);
    CarAIs[n].StartRun = 0;
    car.LineTime = RaceClock;
    car.Split1Time = RaceClock - car.LapStartTime;
    // Positive means faster than the best lap was at this point: a best of 30000 against 29500
    // gives 500.
    car.SplitDelta = BestSplit1 - static_cast<int32_t>(car.Split1Time);
    car.LapLineState = 2;
}

void Split2Crossing(int32_t n) {
    Car& car = Cars[n];
    if (GameVars.ArcadeMode) ArcadeSplit2(n);
    car.LineTime = RaceClock;
    // Counted from the start of the lap, not from split 1, so the second split contains the first.
    car.Split2Time = RaceClock - car.LapStartTime;
    car.SplitDelta = BestSplit2 - static_cast<int32_t>(car.Split2Time);
    car.LapLineState = 3;
}

void RecordClassification(int32_t n) {
    // Position counts from 1 and rows from 0; a car without a valid position is left out rather
    // than written outside the table.
    const int32_t row = CarAIs[n].Position - 1;
    if (row < 0 || row >= MAX_CARS) return;
    Classification[row].Car = static_cast<uint8_t>(n);
    Classification[row].Laps = static_cast<uint8_t>(Cars[n].Laps);
    Classification[row].Time = RaceClock;
}

void LapCompleted(int32_t n) {
    Car& car = Cars[n];
    // Must come before ++Laps and before LapStartTime moves on. A finish set here does not stop
    // the rest of this function, so the final lap is still timed and classified.
    if (GameVars.ArcadeMode) {
        CheckSessionEnd(n);
    } else {
        CheckGrandPrixSessionEnd(n);
    }
    car.LineTime = RaceClock;
    car.LastLapTime = RaceClock - car.LapStartTime;
    // Taken before BestLap can change, so a new best shows its gain over the old one. The unsigned
    // difference turns negative in the cast: 80000 against 80500 gives -500.
    car.SplitDelta = BestLap == NO_LAP_TIME ? 0 : static_cast<int32_t>(BestLap - car.LastLapTime);
    car.LapLineState = 1;
    if (car.LastLapTime < car.QualifyingTime) {
        // The new time is stored before UpdateQualifyingPosition is called for the car.
        car.QualifyingTime = car.LastLapTime;
        car.QualifyingPlace = GameVars.Session == SESSION_QUALIFY
                                  ? static_cast<uint16_t>(UpdateQualifyingPosition(n))
                                  : 0;
    } else {
        car.QualifyingPlace = 0;
    }
    PrevBestDriver = BestLapDriver;
    PrevBestLap = BestLap;
    // An equal time is not a new best, so the driver who set it first keeps it.
    if (car.LastLapTime < BestLap) {
        BestLapDriver = car.Driver;
        BestLap = car.LastLapTime;
        BestSplit1 = static_cast<int32_t>(car.Split1Time);
        BestSplit2 = static_cast<int32_t>(car.Split2Time);
    }
    // The first lap of the session has nothing before it, so it becomes its own previous best.
    // After laps of 90000 and 89000 the pair is 90000 and 89000.
    if (PrevBestLap == NO_LAP_TIME) {
        PrevBestDriver = BestLapDriver;
        PrevBestLap = BestLap;
    }
    // Written before ++Laps, so the row holds the number of completed laps.
    RecordClassification(n);
    car.StartLineTime = car.LapStartTime;
    ++car.Laps;
    // Kept because the car behind may still be on the lap just finished here; UpdateCarAhead then
    // compares it with these splits.
    car.PrevSplit1Time = car.Split1Time;
    car.PrevSplit2Time = car.Split2Time;
    car.PrevLapTime = car.LastLapTime;
    // Last, because the lap time and StartLineTime above need the start of the old lap.
    car.LapStartTime = RaceClock;
}

void CheckGrandPrixSessionEnd(int32_t n) {
    const Car& car = Cars[n];
    if (GameVars.Session == SESSION_QUALIFY) {
        if (IsPlayerCar(car) && car.Laps == QUALIFYING_LAPS) {
            FinishingSteps(n, FINISH_WINDOW);
        }
    } else if (GameVars.Session == SESSION_RACE) {
        RaceFinish(n, GRAND_PRIX_RACE_WINDOW, nullptr);
    }
}

void CheckSessionEnd(int32_t n) {
    Car& car = Cars[n];
    const bool player = IsPlayerCar(car);
    // Once the fade's delay has run out and it is moving, a player's crossing changes nothing
    // here: no lap time, no extra time and no count in Crossings.
    if (player && FadeDelay == 0 && FadeSpeed != 0) return;
    PlayerRaceRecord& r = PlayerRaceRecords[car.PlayerSlot & 1];
    if (player) {
        // The three slots are reused in turn: laps 1, 2 and 3 go to slots 1, 2 and 0, and lap 4
        // overwrites lap 1.
        r.LapTimes[car.Laps % 3] = RaceClock - r.LapStart;
        r.LapStart = RaceClock;
    }
    if (GameVars.Session == SESSION_QUALIFY) {
        if (player && car.Laps == 1) {
            if (n == GameVars.ListenerCar) ShowHudMessage("END QUALIFY", HUD_UNTIL_REPLACED);
            FinishingSteps(n, FINISH_WINDOW);
        }
    } else if (GameVars.Session == SESSION_RACE) {
        // Runs for computer cars too, since one of them may win and so end the race for the
        // players.
        const bool finished = RaceFinish(n, FINISH_WINDOW, "FINISHED");
        // ArcadeCheckpoint is shared by both players and moves on when it is met, so a second
        // player arriving with the same Crossings gets no further extension here.
        if (player && !finished && car.Fuel > 0 && r.Crossings == ArcadeCheckpoint) {
            ArcadeTimeExtend(Allowance1);
            r.Stage = 4;
            ++ArcadeCheckpoint;
        }
    }
    if (player) ++r.Crossings;
}

void UpdateCarAhead(int32_t n) {
    Car& car = Cars[n];
    // Stands before the return below, so the leader's skill wanders too.
    const int32_t wander = GameRandomBetween(-50, 50);
    car.BaseSkill += wander;
    if (car.BaseSkill > 4096) car.BaseSkill = 4096;
    const int32_t position = CarAIs[n].Position;
    const int32_t ahead = position <= 1 ? -1 : CarAtPosition(position - 1);
    if (ahead < 0) {
        // 255 means no car, as the index is kept in a byte.
        car.AheadCar = 255;
        car.AheadCount = 0;
        return;
    }
    // The first crossing behind a new car only notes which car it is; the gap is worked out from
    // the second one on, and AheadCount stops at 10.
    if (ahead == car.AheadCar) {
        if (car.AheadCount < 10) ++car.AheadCount;
        car.PrevGapAhead = car.GapAhead;
        const Car& other = Cars[ahead];
        uint32_t own = car.LastLapTime;
        uint32_t theirs = other.LastLapTime;
        uint32_t theirsBefore = other.PrevLapTime;
        // The state has already moved on: 2 means split 1 was just crossed, 3 split 2, and
        // otherwise the lap line.
        if (car.LapLineState == 2) {
            own = car.Split1Time;
            theirs = other.Split1Time;
            theirsBefore = other.PrevSplit1Time;
        } else if (car.LapLineState == 3) {
            own = car.Split2Time;
            theirs = other.Split2Time;
            theirsBefore = other.PrevSplit2Time;
        }
        // Both times count from each car's own lap start, so this compares pace and not distance:
        // 30000 ahead against 30400 here gives -400.
        if (other.Laps == car.Laps) {
            car.GapAhead = static_cast<int32_t>(theirs - own);
        } else if (other.Laps == car.Laps + 1) {
            car.GapAhead = static_cast<int32_t>(theirsBefore - own);
        } else {
            car.GapAhead = NO_GAP;
        }
    } else {
        car.AheadCount = 0;
        car.AheadCar = static_cast<uint8_t>(ahead);
    }
    // The car behind sets this again at its own crossing.
    car.BehindCount = 0;
    Cars[ahead].BehindCar = static_cast<uint8_t>(n);
    Cars[ahead].BehindCount = car.AheadCount;
}

void UpdatePitLines(int32_t n) {
    Car& car = Cars[n];
    CarAI& ai = CarAIs[n];
    const int32_t x = car.Body.Position.x;
    const int32_t z = car.Body.Position.y;  // the body keeps x, z, y
    car.PitEntrySide = 0;
    if (!car.InPitLane && GameVars.Circuit != BONUS_CIRCUIT) {
        int8_t side = PointInRegion(x, z, PitEntryLine);
        // The side is kept before the heading test below, so PadCarControl brakes for the entry
        // line even when the car points well away from it.
        car.PitEntrySide = side;
        int32_t d = HeadingOffLine(PitEntryLine, ai.Heading);
        // A heading outside the window counts as being away from the line. As that 0 is stored, a
        // crossing needs two steps in a row with a good heading.
        if (!(-PIT_LINE_WINDOW < d && d < PIT_LINE_WINDOW)) side = 0;
        if (side != 0) {
            PitLaneSteer(n);
            if (car.PitLineSide == 1 && side == -1) CrossPitEntry(n);
        } else {
            side = PointInRegion(x, z, PitExitLine);
            d = HeadingOffLine(PitExitLine, ai.Heading);
            if (!(-PIT_LINE_WINDOW < d && d < PIT_LINE_WINDOW)) side = 0;
            if (side != 0) PitLaneSteer(n);
        }
        car.PitLineSide = side;
        return;
    }
    const int8_t side = PointInRegion(x, z, PitExitLine);
    if (side != 0) {
        PitLaneSteer(n);
        // The exit is crossed from -1 to 1, the opposite way to the entry. PitLineSide serves both
        // lines, which works because InPitLane decides which crossing is looked for.
        if (car.PitLineSide == -1 && side == 1) LeavePitLane(n);
    }
    car.PitLineSide = side;
}

void PitLaneSteer(int32_t n) {
    if (CarAIs[n].Mode == AI_FREE) SteerComputerCar(CarAIs[n]);
}

void LeavePitLane(int32_t n) {
    Car& car = Cars[n];
    CarAI& ai = CarAIs[n];
    car.InPitLane = 0;
    if (car.Controller == 0 || car.Controller == 1) {
        ai.Mode = AI_FREE;
        ai.PitState = PIT_NONE;
        // Ends the setting that CrossPitEntry copied in from TorqueAtRest[0].
        car.Handling.PeakTorque[0] = 0;
    }
}

void CrossPitEntry(int32_t n) {
    Car& car = Cars[n];
    CarAI& ai = CarAIs[n];
    car.InPitLane = 1;
    car.Body.Gear = 1;
    // Narrower than IsPlayerCar: slot 1 counts only in a game for two. Computer cars stop here,
    // with just InPitLane and the gear set.
    const bool player = car.Controller != -1 &&
                        (car.PlayerSlot == 0 || (car.PlayerSlot == 1 && GameVars.Players == 2));
    if (!player) return;
    if (GameVars.ArcadeMode && GameVars.Session != SESSION_PRACTICE) {
        // Paid before it is lowered: a value of 20 pays 20 now and 15 at the next entry, until it
        // reaches 0.
        ArcadePitBonus(GameVars.ArcadePitValue);
        if (GameVars.ArcadePitValue != 0) GameVars.ArcadePitValue -= 5;
    }
    car.PitStopStart = 0;
    PitStopTimes[n] = 0;
    if (PitMenuResetHook != nullptr) PitMenuResetHook(car.Controller, car.Fuel > FUEL_MENU_DONE);
    ai.PitState = PIT_WANTED;
    ai.PitTimer = 1;
    car.Handling.PeakTorque[0] = car.Handling.TorqueAtRest[0];
    const int32_t team =
        car.Driver >= 0 && car.Driver < DRIVER_COUNT ? DriverRoster[car.Driver].Team : -1;
    const int32_t cars = CarsInRace();
    // Looks for a team-mate already at its pit stop. If a player drives it, this car's PitTimer
    // becomes 0; if the computer does, the team-mate's becomes 0 and this car keeps 1. The first
    // such car settles it.
    for (int32_t i = 0; i < cars; ++i) {
        if (i == n) continue;
        const Car& other = Cars[i];
        if (other.Driver < 0 || other.Driver >= DRIVER_COUNT) continue;
        if (DriverRoster[other.Driver].Team != team) continue;
        const uint8_t state = CarAIs[i].PitState;
        if (state < PIT_WANTED || state > PIT_STANDING) continue;
        if (other.Controller != -1) {
            ai.PitTimer = 0;
        } else {
            CarAIs[i].PitTimer = 0;
        }
        break;
    }
}

void UpdateTunnels(int32_t n) {
    Car& car = Cars[n];
    const int32_t x = car.Body.Position.x;
    const int32_t z = car.Body.Position.y;  // the body keeps x, z, y
    const int32_t count = TunnelCount < TUNNEL_LIMIT ? TunnelCount : TUNNEL_LIMIT;
    for (int32_t i = 0; i < count; ++i) {
        const int8_t a = PointInRegion(x, z, TunnelLinesA[i]);
        const int8_t b = PointInRegion(x, z, TunnelLinesB[i]);
        // Away from both lines nothing changes, so a car deep in a tunnel keeps its number until
        // it meets a line again.
        if (a == 0 && b == 0) continue;
        if (a == 1 || b == 1) {
            car.Tunnel = 0;
            car.TunnelArmed = 1;
            return;
        }
        // Only a car last seen on side 1 of a tunnel line may enter. It stays armed, so further
        // steps on this side give the same number; i = 0 gives 1, which leaves 0 for outside.
        if (car.TunnelArmed == 1) {
            car.Tunnel = static_cast<uint8_t>(i + 1);
            return;
        }
        car.TunnelArmed = 0;
    }
}
