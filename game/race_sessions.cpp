// The race program's simulation: the race's values, the circuit, and each session from its start
// to its classification, stepped without drawing.
#include "game/race_sessions.h"

#include <cstdio>
#include <cstring>

#include "engine3d/car_models.h"
#include "engine3d/tyre_tracks.h"
#include "game/game_vars.h"
#include "game/tasks.h"
#include "platform/debug.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/textures.h"
#include "race/car.h"
#include "race/car_contact.h"
#include "race/car_placement.h"
#include "race/car_state_exchange.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "race/track_sections.h"
#include "race/wing_damage.h"
#include "race/world_file.h"

namespace {

constexpr uint32_t START_SIGNAL_MS = 7000;
constexpr uint16_t PIT_BONUS_SECONDS = 20;
constexpr uint32_t SPARE_SEED_START = 74565;
constexpr int16_t PIT_BOX_CIRCUIT = 17;
constexpr int16_t START_LANE_CIRCUIT = 8;
// Laps each car still running completes before a demo's practice or qualifying ends.
constexpr uint16_t DEMO_PRACTICE_LAPS = 1;
constexpr uint16_t DEMO_QUALIFYING_LAPS = 2;
// A demo session that has not ended by itself after this many laps at the pole's pace (a car
// stuck off the line) ends anyway.
constexpr uint32_t DEMO_SPARE_LAPS = 3;

int32_t CarsInRace() {
    return GameVars.NumCars < MAX_CARS ? GameVars.NumCars : MAX_CARS;
}

bool Running(int32_t car) {
    return Cars[car].FinishPosition != FINISH_RETIRED && CarAIs[car].Retired < 2;
}

uint32_t PoleTime() {
    const uint32_t pole = QualifyingOrder[0].Time;
    return GameVars.QualifyCount > 0 && pole != NO_LAP_TIME ? pole : 120000u;
}

// Laps a car has completed: the first crossing starts lap 1.
int32_t LapsDone(int32_t car) {
    return Cars[car].Laps > 0 ? Cars[car].Laps - 1 : 0;
}

void FormatTime(char* text, size_t size, uint32_t ms) {
    if (ms == NO_LAP_TIME || ms == NO_CLASSIFIED_TIME) {
        std::snprintf(text, size, "no time");
        return;
    }
    std::snprintf(text, size, "%u:%02u.%03u", ms / 60000u, ms / 1000u % 60u, ms % 1000u);
}

void PrintRow(int32_t place, int32_t car, int32_t laps, uint32_t time) {
    char clock[24];
    FormatTime(clock, sizeof clock, time);
    const int32_t driver = Cars[car].Driver;
    DebugPrint("%2d  #%-2u %-20s %3d  %s", place, static_cast<unsigned>(Cars[car].CarNumber),
               GetDriverShortName(driver), laps, clock);
}

const char* SessionName(int16_t session) {
    switch (session) {
        case SESSION_PRACTICE:
            return "PRACTICE";
        case SESSION_QUALIFY:
            return "QUALIFYING";
        default:
            return "RACE";
    }
}

}  // namespace

void BuildGameVars(GameRecord* record) {
    GameVars = GameVarsBlock{};
    GameVarsBlock& g = GameVars;
    g.Record = record;
    if (record == nullptr) return;
    g.ArcadeMode = record->ArcadeMode != 0 ? 1 : 0;
    g.RaceType = record->GameType <= 2 ? record->GameType : uint16_t{0};
    g.Duel = record->Duel != 0 ? 1 : 0;
    g.Circuit = record->Track < CIRCUIT_COUNT ? record->Track : 0;
    g.Players = record->TwoPlayer != 0 ? 2 : 1;
    g.PlayerDriver[0] =
        record->Driver1 >= 0 && record->Driver1 < DRIVER_COUNT ? record->Driver1 : 0;
    g.PlayerDriver[1] = record->Driver2 >= 0 && record->Driver2 < DRIVER_COUNT
                            ? static_cast<int16_t>(record->Driver2)
                            : static_cast<int16_t>(-1);
    if (g.Players == 1 && g.RaceType != RACE_LADDER && g.Duel == 0) g.PlayerDriver[1] = -1;
    g.Session = record->Session <= 2 ? record->Session : int16_t{0};
    for (int32_t i = 0; i < 2; ++i) {
        g.Gears[i] = record->Gears[i];
        g.Brakes[i] = record->Brakes[i];
        g.Steering[i] = record->Steer[i];
        g.AnalogTwist[i] = record->AnalogTwist;
        g.AnalogOrig[i] = record->AnalogOrig;
        g.AnalogAcc[i] = record->AnalogAcc;
        g.AnalogBrk[i] = record->AnalogBrk;
        const uint8_t downforce = record->Downforce[i] <= 4 ? record->Downforce[i] : 4;
        g.Downforce[i] = static_cast<uint8_t>(4 - downforce);
        // A fuel setting of 4 or less is fuel off: a full tank that weighs nothing.
        g.Fuel[i] = record->Fuel[i] > 4 && record->Fuel[i] <= 100 ? record->Fuel[i] : 100;
        g.StartFuel[i] = g.Fuel[i];
    }
    g.FuelLoad = record->Fuel[0] > 4 ? 1 : 0;
    g.Sound = record->CdMode;
    g.SpeedUnits = record->SpeedUnits;
    g.ScreenTilt = record->ScreenTilt;
    g.DrawDistance = record->DrawDistance;
    g.CameraLocked = record->CameraLocked;
    g.HudStyle = record->HudStyle;
    g.PlayerArrow = record->PlayerArrow;
    g.RacingLine = record->DisplayFlags & 1u;
    g.Filtering = (record->DisplayFlags >> 1) & 1u;
    g.LadderChances = record->LadderChances;
    g.Round = record->Round;
    g.Rounds = record->Rounds;
    uint16_t wet = record->Weather == 1 ? 1 : 0;
    if (record->Weather == 2 && record->Round >= 1 && record->Round <= 18) {
        wet = record->WetRounds[record->Round - 1] != 0 ? 1 : 0;
    }
    g.Weather = wet;
    g.Damage = record->Damage;
    g.Difficulty = record->Difficulty <= 2 ? record->Difficulty : 1;
    g.Tyres = record->Tyres;
    g.Language = record->Language;
    // Until the race is drawn every race is a demo race: every car a computer car.
    g.DemoMode = 1;
    g.StartTime = START_SIGNAL_MS;
    g.ArcadePitValue = PIT_BONUS_SECONDS;
    std::memcpy(DriverPoints, record->DriverPoints, sizeof DriverPoints);
    PointsRound = -1;
}

bool LoadTrack() {
    InitDriverRoster();
    InitTeamRoster();
    InitTPages();
    TextureLoadOpen = 1;
    LoadWorld();
    LoadRaceModels();
    DownloadAllTPages();
    TextureLoadOpen = 0;
    return FinishTrackLoad();
}

bool FinishTrackLoad() {
    if (TrackSections.Count == 0 || FileSectionCount == 0) {
        DebugPrint("The circuit could not be loaded");
        return false;
    }
    if (GameVars.Circuit == PIT_BOX_CIRCUIT) AlignPitBoxes();
    QualifyingTimesSetup();
    AiBehindRange = 2048;
    return true;
}

void StartSession() {
    InitSessionTiming();
    if (GameVars.DemoMode) QualifyingTimesSetup();
}

void ResetRaceState() {
    ResetRaceClock();
    InitTaskList();
    ResetCarStateExchange();
    InstallCarStateExchange();
    // The crash sound's pause decides the random draws of a contact: every session starts it
    // afresh, so that a race never depends on what raced before it, here or on a linked peer.
    CrashSoundPause = 0;
    if (GameVars.Record != nullptr) CurrentCameraPreset = GameVars.Record->CameraPreset;
    SpareSeed = SPARE_SEED_START;
    GameVars.RaceWon = 0;
    GameVars.ArcadePitValue = PIT_BONUS_SECONDS;
    GameVars.CameraMode = 0;
    GameVars.RaceExit = 0;
    GameVars.SoundFade = 0;
    GameVars.OutOfFuelTimer = 0;
    GameVars.StartStage = 0;
    ClearFinishOrder();
    std::memset(Cars, 0, sizeof Cars);
    std::memset(CarAIs, 0, sizeof CarAIs);
    std::memset(PlayerRaceRecords, 0, sizeof PlayerRaceRecords);
    for (CarAI*& entry : TrackOrder) entry = nullptr;
    for (CarAI*& entry : RaceOrder) entry = nullptr;
    std::memset(PitStopTimes, 0, sizeof PitStopTimes);
    PitStopMarker = 0;
    SampleIndex = SampleCount = 0;
    ReplayFrame = 0;
    FadeSpeed = 0;
    FadeDelay = 0;
    ResetComputerLines();
    PlaceCarsOnGrid();
    UpdateTargetSpeeds();
    ClearTyreTracks();
    FlattenStartLanes = GameVars.Circuit == START_LANE_CIRCUIT ? 1 : 0;
    ComputeLineAttitudes();
    if ((GameVars.Session == SESSION_RACE && !GameVars.DemoMode) || GameVars.TwoMachines) {
        SetPlayerArrowCar();
    } else {
        ClearPlayerArrowCar();
    }
}

void UpdateStartSequence() {
    if (GameVars.StartStage != 0 || RaceClock < GameVars.StartTime) return;
    GameVars.StartStage = 1;
    StartMoment = RaceClock;
    for (PlayerRaceRecord& r : PlayerRaceRecords) {
        r.Stage = 1;
        r.Racing = 1;
    }
}

void RaceLogicTick() {
    // A session that is over takes no more steps. Linked machines group their steps into frames
    // apart, so the frame that sees the end holds more steps on one of them: those must leave
    // the race as it ended, or each machine starts the next session from its own state.
    if (PauseState != 0 || SessionOver()) return;
    TickRaceClock();
    if (GameVars.ArcadeMode) CheckTimeLimit();
    UpdateStartSequence();
    UpdateRaceCars();
    UpdateViewCamera();
    UpdateRaceTasks();
    ++GameVars.FlashCounter;
}

bool SessionOver() {
    if (GameVars.RaceExit != 0) return true;
    if (!GameVars.DemoMode) return false;
    const int32_t cars = CarsInRace();
    const int16_t session = GameVars.Session;
    const uint32_t laps = session == SESSION_RACE      ? GameVars.RaceLaps
                          : session == SESSION_QUALIFY ? DEMO_QUALIFYING_LAPS
                                                       : DEMO_PRACTICE_LAPS;
    if (RaceClock > GameVars.StartTime + (laps + DEMO_SPARE_LAPS) * PoleTime()) return true;
    if (session == SESSION_RACE) {
        if (!GameVars.RaceWon) return false;
        // A car is home once it has crossed the finish line after the winner: a lap begun after
        // the winner's finish, or at the same step by a car stepped after the winner's. The split
        // lines move LineTime on but begin no lap.
        int32_t winner = -1;
        for (int32_t i = 0; i < cars; ++i) {
            if (Cars[i].FinishPosition == 1) winner = i;
        }
        if (winner < 0) return false;
        const uint32_t winnerHome = Cars[winner].LineTime;
        for (int32_t i = 0; i < cars; ++i) {
            if (!Running(i) || Cars[i].FinishPosition != 0) continue;
            const uint32_t lapStart = Cars[i].LapStartTime;
            if (lapStart < winnerHome || (lapStart == winnerHome && i < winner)) return false;
        }
        return true;
    }
    for (int32_t i = 0; i < cars; ++i) {
        if (Running(i) && LapsDone(i) < static_cast<int32_t>(laps)) return false;
    }
    return true;
}

void EndSession() {
    if (GameVars.Session == SESSION_RACE) {
        if (!GameVars.EndDone) {
            BuildRaceClassification();
            SaveRaceResult();
            GameVars.EndDone = 1;
        } else {
            RestoreRaceResult();
        }
        AwardChampionshipPoints();
        // A demo race leaves the championship as it was.
        if (!GameVars.DemoMode && GameVars.Record != nullptr) {
            std::memcpy(GameVars.Record->DriverPoints, DriverPoints, sizeof DriverPoints);
        }
    } else if (GameVars.RaceExit == 5 && !GameVars.DemoMode) {
        BackupQualifyingOrder();
    }
}

void PrintClassification() {
    const int32_t cars = CarsInRace();
    DebugPrint("%s CLASSIFICATION", SessionName(GameVars.Session));
    if (GameVars.Session == SESSION_RACE) {
        for (int32_t i = 0; i < cars; ++i) {
            const ClassificationRow& row = Classification[i];
            if (row.Car >= cars) continue;
            const bool retired = Cars[row.Car].FinishPosition == FINISH_RETIRED;
            const uint32_t time = retired ? NO_CLASSIFIED_TIME : row.Time;
            const int32_t laps = row.Laps == NO_CLASSIFIED_LAPS ? LapsDone(row.Car) : row.Laps - 1;
            PrintRow(i + 1, row.Car, laps, time);
        }
        char best[24];
        FormatTime(best, sizeof best, BestLap);
        DebugPrint("BEST LAP %s %s", BestLapDriver >= 0 ? GetDriverShortName(BestLapDriver) : "-",
                   best);
        return;
    }
    // Practice and qualifying: by each car's best lap, the cars without one last.
    int32_t order[MAX_CARS];
    for (int32_t i = 0; i < cars; ++i) order[i] = i;
    for (int32_t i = 1; i < cars; ++i) {
        const int32_t car = order[i];
        int32_t j = i;
        while (j > 0 && Cars[order[j - 1]].QualifyingTime > Cars[car].QualifyingTime) {
            order[j] = order[j - 1];
            --j;
        }
        order[j] = car;
    }
    for (int32_t i = 0; i < cars; ++i) {
        PrintRow(i + 1, order[i], LapsDone(order[i]), Cars[order[i]].QualifyingTime);
    }
}

RaceRunEnd RunSessions(RaceRunEnd (*step)(), void (*sessionStart)(), void (*sessionEnd)()) {
    GameVars.EndDone = 0;
    for (int16_t session = GameVars.Session; session <= SESSION_RACE; ++session) {
        GameVars.Session = session;
        if (sessionStart != nullptr) sessionStart();
        StartSession();
        ResetRaceState();
        for (;;) {
            const RaceRunEnd end = step();
            if (end != RaceRunEnd::Continue) return end;
            if (SessionOver()) break;
        }
        EndSession();
        PrintClassification();
        if (sessionEnd != nullptr) sessionEnd();
        // A duel's qualifying was run as its race.
        if (GameVars.Session == SESSION_RACE) break;
    }
    return RaceRunEnd::Continue;
}

void UpdatePitMenu(int32_t) {}
void UpdateRaceTasks() {
    UpdateTaskList();
}

void DrawRaceFrame() {
    DrawTaskList();
}
