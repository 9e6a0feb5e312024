// The race program: the race's values from the record, the circuit, and the sessions it asks
// for, each run by the frame loop (frame_loop.cpp), then the end of the session and what its exit
// code asks for next. A race the linked menus started runs on both machines in step: before each
// session both wait for each other, and each step takes both machines' pads from the link.
#include "game/race/race_program.h"

#include <mutex>

#include "engine3d/geometry.h"
#include "game/display/race_display.h"
#include "game/display/race_panels.h"
#include "game/menus/in_race_menu.h"
#include "game/menus/pause_menu.h"
#include "game/menus/pit_menu.h"
#include "game/pages/in_race_pages.h"
#include "game/race/car_replay.h"
#include "game/race/frame_loop.h"
#include "game/race/game_vars.h"
#include "game/race/race_sessions.h"
#include "game/race/start_lights.h"
#include "game/race/tasks.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/memory_pool.h"
#include "platform/pad_packet.h"
#include "platform/prim_buffers.h"
#include "platform/replay.h"
#include "platform/sprites.h"
#include "platform/textures.h"
#include "race/car_physics.h"
#include "race/car_state_exchange.h"
#include "race/player_control.h"
#include "race/race_step.h"
#include "race/racing_lines.h"
#include "race/session_timing.h"
#include "sound/cd_audio.h"
#include "sound/commentary.h"
#include "sound/commentary_events.h"
#include "sound/commentary_tick.h"
#include "sound/menu_sounds.h"
#include "sound/sound_driver.h"
#include "sound/tunnel_echo.h"
#include "sound/voices.h"

void (*SessionEndObserver)() = nullptr;

namespace {

constexpr int16_t LAST_INTRO_CIRCUIT = 16;

// Where the stages of RunRace go next.
enum class Stage { LoadTrack, SessionStart, Finish, Exit, Quit };

// While a linked race loads, the tick fills no slot and the exchange stops; the wait before the
// first session starts both again.
void HoldLink() {
    std::lock_guard<std::mutex> hold(InputLock);
    Suspend = 1;
    LinkRunning = 0;
}

// Leaving the race: the tick may fill slots again, and the waits keep real time again.
void ReleaseLink() {
    {
        std::lock_guard<std::mutex> hold(InputLock);
        Suspend = 0;
    }
    LinkPacedBySteps = 0;
    AbortHook = nullptr;
    PauseLocks = nullptr;
}

// The next track of the music playlist for the next race start.
void NextMusicTrack() {
    const int32_t next = MusicPlaylist.Index + 1;
    const bool end = MusicPlaylist.List == nullptr || next < 0 || next >= CD_PLAY_LIST_LENGTH ||
                     MusicPlaylist.List[next] == PLAY_LIST_END;
    RaceMusicIndex = static_cast<uint16_t>(end ? 0 : next);
}

// The circuit's welcome, on the first session of this run.
void OpeningSpeech(const GameRecord& record) {
    const GameVarsBlock& g = GameVars;
    if (g.Sound != RACE_AUDIO_COMMENTARY || static_cast<int8_t>(record.Session) != g.Session ||
        g.Circuit < 0 || g.Circuit > LAST_INTRO_CIRCUIT || SoundOn.load() == 0 ||
        g.RaceExit == RACE_EXIT_RESTART) {
        return;
    }
    const uint32_t circuit = static_cast<uint32_t>(g.Circuit);
    if (g.RandomOrder) {
        const uint32_t round = g.Round > 0 ? static_cast<uint32_t>(g.Round - 1) : 0u;
        SayPhrases(255, {PhraseOf(PG_ROUND_NAMES, round), PhraseOf(PG_CIRCUIT_INTRO_B, circuit),
                         PhraseOf(PG_CIRCUIT_INTRO_A, circuit)});
    } else {
        SayPhrases(255, {PhraseOf(PG_CIRCUIT_INTRO_C, circuit)});
    }
}

Stage LoadTrackStage(GameRecord& record) {
    GameVarsBlock& g = GameVars;
    InitTPages();
    SetRaceShifts();
    PhysicsResetRace();
    PhysicsInitRace();
    if (!LoadTrack()) return Stage::Exit;
    DownloadAllTPages();
    if (g.Sound == RACE_AUDIO_COMMENTARY) {
        // The player's own driver: the grid has not filled the car records yet.
        const int32_t pitchMode = record.CheatMode == CHEAT_GIBBERISH_MODE ? 1 : 0;
        PreloadCommentary(g.PlayerDriver[g.LocalPlayer & 1], g.NumCars, g.Language, pitchMode);
        InitEventHandler();
    }
    AllocCarSamples();
    return Stage::SessionStart;
}

void SessionStartStage(GameRecord& record) {
    GameVarsBlock& g = GameVars;
    LinkedSteps = 0;
    SetRaceShifts();
    OpeningSpeech(record);
    StartSession();
    FillRaceSoundView();
    if (g.Circuit == BONUS_CIRCUIT) AlignPitBoxes();
    // Each player's car takes one control step on the grid, from released pads.
    CurrentPads[0] = CurrentPads[1] = IdlePadPacket();
    for (const int16_t driver : g.PlayerDriver) {
        const int32_t car = GridCarOf(driver);
        if (car >= 0) ControlPlayerCar(car);
    }
    InitTaskPool();
    ClearTaskList();
    SetupStartLights();
    if ((!g.DemoMode && g.Session == SESSION_RACE) || g.TwoMachines) {
        SetPlayerArrowCar();
    } else {
        ClearPlayerArrowCar();
    }
    if (ReplayMode.load() == REPLAY_PLAYBACK) {
        g.CameraMode = CAMERA_TRACKSIDE;
    } else {
        g.EndDone = 0;
        ForgetLeavingPlayers();
    }
    FrameStep = 2;
    ResetCarReplay();
    ApplyDrawDistance();
}

// END_SESSION and the dispatch on the exit code.
Stage EndSessionStage(GameRecord& record) {
    GameVarsBlock& g = GameVars;
    // How much of a linked session ran linked, and on machine 0 how many of the other machine's
    // car states differed from its own.
    if (g.TwoMachines) {
        DebugPrint("Linked steps %u", static_cast<unsigned>(LinkedSteps));
        if (MachineNumber.load() == 0)
            DebugPrint("Car state desyncs %u", static_cast<unsigned>(CarStateDesyncs));
    }
    InRaceMenu.Draw = NoMenuHandler;
    InRaceMenu.Select = NoMenuHandler;
    if (!g.RaceWon) ClearPhraseQueue();
    MuteRaceSound(1);
    ReplayEnded = 0;
    g.LastRaceExit = g.RaceExit;
    if (g.RaceExit == RACE_EXIT_QUIT) {
        RunInRaceScreen(
            g.RaceType == RACE_SINGLE ? RaceAbandonedBanner : ChampionshipAbandonedBanner,
            PAGE_PROMPT);
    } else {
        EndSession();
    }
    if (SessionEndObserver != nullptr) SessionEndObserver();
    switch (g.RaceExit) {
        case RACE_EXIT_LOADED:
        case RACE_EXIT_REPLAY:
            return Stage::SessionStart;
        case RACE_EXIT_RESTART:
            g.Session = static_cast<int8_t>(record.Session);
            return Stage::SessionStart;
        default:
            break;
    }
    if ((g.RaceExit == RACE_EXIT_RACE_OVER && g.ArcadeMode) || g.DemoMode) return Stage::Finish;
    if (g.RaceExit == RACE_EXIT_SESSION_OVER) {
        BackupQualifyingOrder();
        if (g.Sound == RACE_AUDIO_MUSIC) NextMusicTrack();
        g.Fuel[0] = g.StartFuel[0];
        g.Fuel[1] = g.StartFuel[1];
        if (g.Session == SESSION_RACE) return Stage::Finish;
        ++g.Session;
        return Stage::SessionStart;
    }
    if (g.RaceExit == RACE_EXIT_CONTINUE) {
        g.Session = static_cast<int8_t>(record.Session);
        RunInRaceScreen(DrawLoadingPage, PAGE_LOADING);
        StopSound();
        if (g.Sound == RACE_AUDIO_MUSIC) NextMusicTrack();
        return Stage::LoadTrack;
    }
    return Stage::Finish;
}

}  // namespace

uint32_t RunRace(GameRecord* record) {
    NoOpPoolHook();
    InitMemoryPool(nullptr, 0);
    if (Quit.load() == 1) return 0;
    NextRun = NEXT_RUN_NORMAL;
    DebugPrint("KX GAME SYSTEM");
    DebugPrint("Compiled at %s on %s", __TIME__, __DATE__);
    if (record == nullptr) return 0;
    // The pool was taken afresh: no sample buffer until the circuit is loaded.
    CarSamples = nullptr;
    SetScreenScale(640, 480);
    InitMathTables();
    InitGameVars(record);
    GameVarsBlock& g = GameVars;
    SelectLapTimesPanelHook = SelectLapTimesPanel;
    InstallPitMenu();
    // Two players on two linked machines: this machine's player is its machine's.
    const bool linked = g.TwoMachines == 1 && MachinesLinked();
    g.TwoMachines = linked ? 1 : 0;
    if (linked) g.LocalPlayer = MachineNumber.load() & 1;
    if (linked) HoldLink();
    PauseLocks = linked ? LinkedPauseLocks : nullptr;
    ApplyDrawDistance();
    TunnelEchoLevel = 0;

    Stage stage = Stage::LoadTrack;
    while (stage != Stage::Exit && stage != Stage::Quit) {
        if (stage == Stage::LoadTrack) {
            stage = LoadTrackStage(*record);
            continue;
        }
        if (stage == Stage::Finish) {
            RunInRaceScreen(DrawLoadingPage, PAGE_LOADING);
            CheckHiscoreAndWin();
            SaveChampionshipState();
            stage = Stage::Exit;
            continue;
        }
        SessionStartStage(*record);
        FramePassEnd pass = FramePassEnd::Next;
        while (pass == FramePassEnd::Next) pass = FramePass();
        if (pass == FramePassEnd::Quit) stage = Stage::Quit;
        if (pass == FramePassEnd::Exit) stage = Stage::Exit;
        if (pass == FramePassEnd::EndSession) stage = EndSessionStage(*record);
    }
    ReleaseLink();
    // A quit leaves at once, without the tear-down.
    if (stage == Stage::Quit) return 0;
    StopSound();
    StopVBL();
    StopSound();
    return 0;
}
