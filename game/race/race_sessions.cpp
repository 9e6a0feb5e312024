// The race's circuit load, its sessions from their start to their end, and the progress written
// back into the record when the race program finishes.
#include "game/race/race_sessions.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "engine3d/car_models.h"
#include "engine3d/tyre_tracks.h"
#include "game/display/race_display.h"
#include "game/display/view_camera.h"
#include "game/menus/end_race_menu.h"
#include "game/menus/in_race_menu.h"
#include "game/pages/in_race_pages.h"
#include "game/pages/link_waits.h"
#include "game/pages/page_sequences.h"
#include "game/pages/result_pages.h"
#include "game/race/game_vars.h"
#include "platform/button_repeat.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/memory_pool.h"
#include "platform/pad_packet.h"
#include "platform/prim_buffers.h"
#include "platform/replay.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "platform/textures.h"
#include "race/car.h"
#include "race/car_contact.h"
#include "race/car_placement.h"
#include "race/car_state_exchange.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/race_step.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "race/track_sections.h"
#include "race/wing_damage.h"
#include "race/world_file.h"
#include "sound/race_sound.h"

uint8_t PauseNoted = 0;
uint16_t WinSequence = 0;

namespace {

constexpr uint16_t PIT_BONUS_SECONDS = 20;
constexpr uint32_t SPARE_SEED_START = 74565;
constexpr int16_t START_LANE_CIRCUIT = 8;
constexpr int32_t LAST_HISCORE_ROW = HISCORE_ROWS - 1;
constexpr uint8_t LADDER_CHANCES = 3;
// A demo race that has not ended by itself after this many laps at the pole's pace (a car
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

void SetInputHold(uint16_t hold) {
    std::lock_guard<std::mutex> lock(InputLock);
    Suspend = hold;
}

bool ValidDriver(int32_t driver) {
    return driver >= 0 && driver < DRIVER_COUNT;
}

// The 1-based place of a driver's car in the classification, 0 when it holds none.
int32_t ClassifiedPlace(int32_t driver) {
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        const uint8_t car = Classification[i].Car;
        if (car < MAX_CARS && Cars[car].Driver == driver) return i + 1;
    }
    return 0;
}

int32_t TeamRating(int32_t driver) {
    if (!ValidDriver(driver)) return 0;
    const uint8_t team = DriverRoster[driver].Team;
    return team < TEAM_COUNT ? TeamRoster[team].Rating : 0;
}

// The rule set's tables.
HiscoreRow* LapTable(GameRecord& r, int32_t circuit) {
    return GameVars.ArcadeMode ? r.Hiscores.ArcadeLaps[circuit] : r.Hiscores.GrandPrixLaps[circuit];
}
HiscoreRow* LadderTable(GameRecord& r) {
    return GameVars.ArcadeMode ? r.Hiscores.ArcadeLadder : r.Hiscores.GrandPrixLadder;
}
HiscoreRow* ChampionshipTable(GameRecord& r) {
    return GameVars.ArcadeMode ? r.Hiscores.ArcadeChampionship : r.Hiscores.GrandPrixChampionship;
}

// The driver of a table row (an unchecked byte of the record).
int32_t RowDriver(const HiscoreRow& row) {
    return row.Driver < DRIVER_COUNT ? row.Driver : 0;
}

// Exit code 6 of a ladder: the round's duel decides what follows.
void LadderContinue() {
    GameVarsBlock& g = GameVars;
    if (g.LadderChances == LADDER_CHANCES) {
        if (g.Round < static_cast<int16_t>(g.Rounds)) {
            ++g.Round;
            return;
        }
        g.Round = -1;
        RunInRaceScreen(LadderCompletedBanner, PAGE_PROMPT);
        g.RaceExit = RACE_EXIT_SERIES_DONE;
    } else if (g.LadderChances == 0) {
        RunInRaceScreen(ShowDriverStandings, PAGE_PLAIN);
        if (!g.Duel) RunInRaceScreen(ShowConstructorsStandings, PAGE_PLAIN);
        g.RaceExit = RACE_EXIT_QUIT;
    } else {
        g.RaceExit = RACE_EXIT_RESTART;
    }
}

}  // namespace

bool LoadTrack() {
    GameVarsBlock& g = GameVars;
    InRaceMenu.Draw = NoMenuHandler;
    InRaceMenu.Select = NoMenuHandler;
    InitDriverRoster();
    InitTeamRoster();
    InitViewingCameras();
    if (!g.DemoMode) SetupRound();
    if (g.Circuit < 0 || g.Circuit >= CIRCUIT_COUNT) {
        DebugPrint("No circuit %d: circuit 0", g.Circuit);
        g.Circuit = 0;
    }
    // The race's sprites and fonts go into the texture pages too: open the loading first.
    TextureLoadOpen = 1;
    // The input queue's hook while the link is dead in the race.
    AbortHook = LinkLost;
    InitRaceGraphics();
    DebugPrint("Loading Track %d", g.Circuit);
    LoadWorld();
    LoadRaceModels();
    // Each team's car is drawn in its own model and livery.
    TakeTeamCarModels();
    TextureLoadOpen = 0;
    FreePrimBuffers();
    BuildColourRamps();
    return FinishTrackLoad();
}

bool FinishTrackLoad() {
    if (TrackSections.Count == 0 || FileSectionCount == 0) {
        DebugPrint("The circuit could not be loaded");
        return false;
    }
    GameVars.RaceExit = RACE_EXIT_LOADED;
    GameVars.PageDraw = static_cast<void (*)()>(UpdateNothing);
    SetupRaceMusic(RaceMusicIndex);
    QualifyingTimesSetup();
    AiBehindRange = 2048;
    if (Pool.TrashCount != 0) DebugPrint("TrashStack Not Empty!");
    DebugPrint("FINAL MALLOC space - %d free\n", static_cast<int32_t>(PoolBytesFree()));
    return true;
}

void StartSession() {
    GameVarsBlock& g = GameVars;
    PauseState = 0;
    if (g.TwoMachines) {
        LinkWaitForOther();
    } else {
        SetInputHold(0);
    }
    const uint16_t saved = g.RaceExit;
    InitSessionTiming();
    if (g.DemoMode) {
        g.RaceExit = RACE_EXIT_NONE;
        QualifyingTimesSetup();
    } else if (saved != RACE_EXIT_REPLAY) {
        g.IdleReload = 0xFFFFFFFFu;
        g.RaceExit = RACE_EXIT_NONE;
        switch (g.RaceType) {
            case RACE_SINGLE:
                ShowSingleRaceIntro();
                break;
            case RACE_LADDER:
                ShowLadderIntro();
                break;
            default:
                ShowChampionshipIntro();
                break;
        }
    }
    ClearRaceDisplay();
    ResetRaceState();
    if (g.DemoMode) {
        g.ArcadeMode = 0;
        g.CameraMode = CAMERA_TRACKSIDE;
        const uint16_t draw = GameRandom();
        const int32_t spread = g.NumCars > 6 ? g.NumCars - 6 : 1;
        g.ViewedCar = g.ListenerCar = static_cast<uint16_t>(3 + draw % spread);
    }
    SetInputHold(1);
    ReplayEnded = 0;
    if (saved == RACE_EXIT_REPLAY) {
        SetReplayMode(REPLAY_PLAYBACK, g.Players);
        ReplaySpeed = 1;
    } else {
        SetReplayMode(REPLAY_RECORD, g.Players);
    }
    SetInputHold(0);
    g.RaceExit = RACE_EXIT_NONE;
    LinkErrors = 0;
}

void ResetRaceState() {
    GameVarsBlock& g = GameVars;
    PauseNoted = 0;
    ResetRaceClock();
    InitButtonRepeat(9, 4);
    // The repeat takes a button's number, the bit's place in the button word.
    SetButtonRepeat(std::countr_zero(uint32_t{PAD_L2}), 0, COMBINED_PAD);
    SetButtonRepeat(std::countr_zero(uint32_t{PAD_R2}), 0, COMBINED_PAD);
    if (g.Record != nullptr) {
        DebugPrint("RandomSeed = $%8x", static_cast<unsigned>(g.Record->RandomSeed));
    }
    g.StartStage = 0;
    g.RaceWon = 0;
    g.SoundFade = 0;
    g.OutOfFuelTimer = 0;
    g.ArcadePitValue = PIT_BONUS_SECONDS;
    g.CameraMode = CAMERA_CAR;
    ShowHudMessage(" ", 0);
    PlayerCars[0] = PlayerCars[1] = nullptr;
    ClearFinishOrder();
    FadeSpeed = 0;
    FadeDelay = 0;
    FadeIn(16);
    std::memset(Cars, 0, sizeof Cars);
    std::memset(CarAIs, 0, sizeof CarAIs);
    for (CarAI*& entry : TrackOrder) entry = nullptr;
    for (CarAI*& entry : RaceOrder) entry = nullptr;
    if (LineSections != nullptr) {
        for (int32_t s = 0; s < FileSectionCount; ++s) {
            for (LineNode& lane : LineSections[s].Lanes) lane.Occupied = 0;
        }
    }
    std::memset(PlayerRaceRecords, 0, sizeof PlayerRaceRecords);
    ResetComputerLines();
    // What a session must not take over from the one before, here or on a linked machine: the
    // car-state exchange, the crash sound's pause (it decides a contact's draws), the spare
    // generator, the pit-stop times and the car samples.
    ResetCarStateExchange();
    InstallCarStateExchange();
    CrashSoundPause = 0;
    SpareSeed = SPARE_SEED_START;
    std::memset(PitStopTimes, 0, sizeof PitStopTimes);
    PitStopMarker = 0;
    // A playback keeps the count of the samples recorded (ResetCarReplay).
    SampleIndex = 0;
    ReplayFrame = 0;
    PlaceCarsOnGrid();
    SetupCarSound();
    InitViewCamera();
    UpdateTargetSpeeds();
    ClearTyreTracks();
    FlattenStartLanes = g.Circuit == START_LANE_CIRCUIT ? 1 : 0;
    ComputeLineAttitudes();
}

void EndSession() {
    GameVarsBlock& g = GameVars;
    SelectFont(g.ArcadeMode ? ArcadeFont : MainFont);
    if (g.Session != SESSION_RACE) return;
    if (!g.EndDone) {
        g.EndDone = 1;
        BuildRaceClassification();
        if (g.RaceType == RACE_LADDER || g.Duel) LadderDuelCheck();
        SaveRaceResult();
    } else {
        RestoreRaceResult();
    }
    switch (g.RaceType) {
        case RACE_SINGLE:
            AwardChampionshipPoints();
            ShowRaceResult();
            break;
        case RACE_LADDER:
            RunInRaceScreen(ShowVersusResult, PAGE_PROMPT);
            if (g.LadderChances == LADDER_CHANCES || g.LadderChances == 0) {
                AwardChampionshipPoints();
            }
            ShowLadderResults();
            if (g.LadderChances != LADDER_CHANCES) RunInRaceScreen(ShowCreditsTitle, PAGE_PROMPT);
            break;
        default:
            AwardChampionshipPoints();
            if (g.Duel) RunInRaceScreen(ShowVersusResult, PAGE_PROMPT);
            ShowChampionshipResults();
            break;
    }
    EndRaceMenuSetup();
    if (g.RaceExit != RACE_EXIT_CONTINUE) return;
    if (g.RaceType == RACE_LADDER) {
        LadderContinue();
        return;
    }
    if (g.Round < static_cast<int16_t>(g.Rounds)) {
        ++g.Round;
        return;
    }
    g.Round = -1;
    RunInRaceScreen(ChampionshipBanner, PAGE_PROMPT);
    g.RaceExit = RACE_EXIT_SERIES_DONE;
}

void LadderDuelCheck() {
    GameVarsBlock& g = GameVars;
    const int32_t player = ClassifiedPlace(g.PlayerDriver[0]);
    const int32_t rival = ClassifiedPlace(g.PlayerDriver[1]);
    if (player == 0) DebugPrint("\nDriver Failed to Allocate 1");
    if (rival == 0) DebugPrint("\nDriver Failed to Allocate 2");
    bool retired = true;
    if (player != 0)
        retired = Cars[Classification[player - 1].Car].FinishPosition == FINISH_RETIRED;
    const bool ahead = player != 0 && (rival == 0 || player < rival);
    if (ahead && !retired) {
        g.LadderChances = LADDER_CHANCES;
    } else if (g.LadderChances > 0) {
        --g.LadderChances;
    }
}

void SaveChampionshipState() {
    GameVarsBlock& g = GameVars;
    // A demo race is nobody's: the record keeps the player's own race.
    if (g.Record == nullptr || g.DemoMode) return;
    GameRecord& r = *g.Record;
    // A series abandoned in a race (the pause menu's item ended the session) is over. One left
    // after a round (the end-of-race menu's RETURN TO FRONTEND) is kept: the round CONTINUE
    // would race next is stored, and the home screen's RESUME goes on with it.
    const bool abandoned = g.LastRaceExit == RACE_EXIT_QUIT;
    if (g.RaceType == RACE_SINGLE || abandoned || g.Round == -1) {
        r.Round = static_cast<int8_t>(ROUND_NONE);
    } else if (g.RaceType == RACE_LADDER && g.LadderChances != LADDER_CHANCES) {
        r.Round =
            g.LadderChances == 0 ? static_cast<int8_t>(ROUND_NONE) : static_cast<int8_t>(g.Round);
    } else {
        r.Round = static_cast<int8_t>(g.Round + 1);
    }
    std::memcpy(r.DriverPoints, DriverPoints, sizeof r.DriverPoints);
    r.Track = static_cast<uint8_t>(g.Circuit);
    for (int32_t p = 0; p < 2; ++p) {
        r.Downforce[p] = static_cast<uint8_t>(4 - (g.Downforce[p] <= 4 ? g.Downforce[p] : 4));
        if (r.Fuel[p] != 4) r.Fuel[p] = g.Fuel[p];
    }
    r.LadderChances = g.LadderChances;
    r.CameraPreset = static_cast<uint8_t>(ViewState.Preset);
    r.SpeedUnits = g.SpeedUnits;
    r.ScreenTilt = g.ScreenTilt;
    r.DrawDistance = g.DrawDistance;
    r.CameraLocked = g.CameraLocked;
    r.HudStyle = g.HudStyle;
    r.PlayerArrow = g.PlayerArrow;
    r.DisplayFlags = static_cast<uint8_t>(g.Filtering * 2 + g.RacingLine);
    const CameraPreset& custom = CameraPresets[CUSTOM_CAMERA_PRESET];
    r.CustomCamera[0] = static_cast<uint16_t>(custom.Yaw);
    r.CustomCamera[1] = static_cast<uint16_t>(custom.Pitch);
    r.CustomCamera[2] = static_cast<uint16_t>(custom.Height);
    r.CustomCamera[3] = static_cast<uint16_t>(custom.Distance);
}

void CheckHiscoreAndWin() {
    GameVarsBlock& g = GameVars;
    // 1. The standings: a stable bubble sort of the drivers by points.
    int32_t order[DRIVER_COUNT];
    for (int32_t i = 0; i < DRIVER_COUNT; ++i) order[i] = i;
    for (int32_t pass = 0; pass < DRIVER_COUNT - 1; ++pass) {
        for (int32_t i = 0; i < DRIVER_COUNT - 1 - pass; ++i) {
            if (DriverPoints[order[i + 1]] > DriverPoints[order[i]]) {
                const int32_t t = order[i];
                order[i] = order[i + 1];
                order[i + 1] = t;
            }
        }
    }
    const int32_t driver = g.PlayerDriver[0];
    int32_t place = 0;
    for (int32_t i = 0; i < DRIVER_COUNT; ++i) {
        if (order[i] == driver) place = i + 1;
    }
    const int32_t points = ValidDriver(driver) ? DriverPoints[driver] : 0;
    // 2.
    if (g.DemoMode || g.Players == 2 || g.Record == nullptr) return;
    GameRecord& r = *g.Record;
    // 3.
    const int32_t local = g.PlayerDriver[g.LocalPlayer & 1];
    r.PendingResult.Circuit = static_cast<uint8_t>(g.Circuit);
    r.PendingResult.Driver = static_cast<uint16_t>(ValidDriver(local) ? local : 0);
    const uint8_t single = g.ArcadeMode ? SEQUENCE_ARCADE_HISCORE : SEQUENCE_GP_HISCORE;
    const uint8_t series =
        g.ArcadeMode ? SEQUENCE_ARCADE_HISCORE_CREDITS : SEQUENCE_GP_HISCORE_CREDITS;
    bool qualified = false;
    if (g.RaceType == RACE_SINGLE) {
        // 4. A best lap shorter than the table's last row.
        r.PendingResult.Kind = RESULT_SINGLE_RACE;
        const Car& car = Cars[g.ListenerCar < MAX_CARS ? g.ListenerCar : 0];
        const int32_t circuit = g.Circuit >= 0 && g.Circuit < CIRCUIT_COUNT ? g.Circuit : 0;
        if (car.QualifyingTime < LapTable(r, circuit)[LAST_HISCORE_ROW].LapTime) {
            r.PendingResult.Time = car.QualifyingTime;
            r.PendingResult.ScoreA = car.FinishPosition;
            r.PendingResult.ScoreB = static_cast<uint16_t>(points);
            NextRun = NEXT_RUN_SEQUENCE;
            r.SequenceKind = single;
            DebugPrint("\nSINGLE PLAYER HISCORE");
            qualified = true;
        }
    } else if (g.RaceType == RACE_LADDER) {
        // 5. The rung reached: a smaller one is better.
        r.PendingResult.Kind = RESULT_LADDER;
        const int32_t rung = g.Round == -1 ? 1 : 13 - g.Round;
        const HiscoreRow& last = LadderTable(r)[LAST_HISCORE_ROW];
        const bool out = rung > last.ScoreA || (rung == last.ScoreA && last.ScoreB > points) ||
                         (rung == last.ScoreA && last.ScoreB == points &&
                          TeamRating(driver) > TeamRating(RowDriver(last)));
        if (!out) {
            r.PendingResult.ScoreA = static_cast<uint16_t>(rung);
            r.PendingResult.ScoreB = static_cast<uint16_t>(points);
            r.SequenceKind = series;
            NextRun = NEXT_RUN_SEQUENCE;
            qualified = true;
        }
    } else if (g.Round == -1) {
        // 6. A completed championship: points first, then the place.
        r.PendingResult.Kind = RESULT_CHAMPIONSHIP;
        const HiscoreRow& last = ChampionshipTable(r)[LAST_HISCORE_ROW];
        const bool out = points == 0 || points < last.ScoreB ||
                         (points == last.ScoreB && place > last.ScoreA) ||
                         (points == last.ScoreB && place == last.ScoreA &&
                          TeamRating(driver) > TeamRating(RowDriver(last)));
        if (!out) {
            r.PendingResult.ScoreA = static_cast<uint16_t>(place);
            r.PendingResult.ScoreB = static_cast<uint16_t>(points);
            r.SequenceKind = series;
            NextRun = NEXT_RUN_SEQUENCE;
            qualified = true;
        }
    }
    // 7. The winner's sequence.
    if (!qualified || g.Duel || g.RaceType == RACE_SINGLE || place < 1 || place > 3) return;
    WinSequence = static_cast<uint16_t>(place);
    r.SequenceKind = series;
    NextRun = NEXT_RUN_SEQUENCE;
    if (place == 1 && g.Rounds == SEASON_ROUNDS) r.CheatMode |= CHEAT_BONUS_TRACK;
    DebugPrint(place == 1   ? "\nWINNING SEQUENCE"
               : place == 2 ? "\n2nd SEQUENCE"
                            : "\n3rd SEQUENCE");
    DebugPrint("\nHI-CREDITS");
}

bool SessionOver() {
    if (GameVars.RaceExit != 0) return true;
    if (!GameVars.DemoMode || GameVars.Session != SESSION_RACE) return false;
    const int32_t cars = CarsInRace();
    if (RaceClock > GameVars.StartTime + (GameVars.RaceLaps + DEMO_SPARE_LAPS) * PoleTime()) {
        return true;
    }
    if (!GameVars.RaceWon) return false;
    // A car is home once it has crossed the finish line after the winner: a lap begun after the
    // winner's finish, or at the same step by a car stepped after the winner's. The split lines
    // move LineTime on but begin no lap.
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
