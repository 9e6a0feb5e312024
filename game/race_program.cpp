// The race program: the race's values from the record, the circuit, and the sessions it asks
// for, each a frame loop of logic steps on the input queue, the scene and the overlay drawn each
// displayed frame, then the end of the session and what its exit code asks for next. A race the
// linked menus started runs on both machines in step: before each session both wait for each
// other, and each step takes both machines' pads from the link.
#include "game/race_program.h"

#include <mutex>

#include "engine3d/geometry.h"
#include "game/car_replay.h"
#include "game/game_vars.h"
#include "game/in_race_menu.h"
#include "game/in_race_pages.h"
#include "game/link_waits.h"
#include "game/pause_menu.h"
#include "game/pit_menu.h"
#include "game/race_display.h"
#include "game/race_hud.h"
#include "game/race_panels.h"
#include "game/race_sessions.h"
#include "game/start_lights.h"
#include "game/tasks.h"
#include "game/track_cameras.h"
#include "game/view_camera.h"
#include "host/window.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/draw_modes.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/memory_pool.h"
#include "platform/pad_packet.h"
#include "platform/prim_buffers.h"
#include "platform/replay.h"
#include "platform/shade_rect.h"
#include "platform/sprites.h"
#include "platform/text_format.h"
#include "platform/text_objects.h"
#include "platform/textures.h"
#include "race/car.h"
#include "race/car_physics.h"
#include "race/car_placement.h"
#include "race/car_state_exchange.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "race/player_control.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "race/racing_lines.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "sound/cd_audio.h"
#include "sound/commentary.h"
#include "sound/commentary_events.h"
#include "sound/commentary_tick.h"
#include "sound/engine_sound.h"
#include "sound/menu_sounds.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"

int32_t TunnelEchoLevel = 0;
void (*SessionEndObserver)() = nullptr;

namespace {

// Steps of the session that ran on both machines' pads from the link.
uint32_t LinkedSteps = 0;

constexpr int32_t TUNNEL_ECHO_TOP = 48;
constexpr int32_t TUNNEL_ECHO_STEP = 16;
constexpr int16_t LAST_INTRO_CIRCUIT = 16;
constexpr int32_t WRONG_WAY_COUNT = 10;
constexpr int32_t WRONG_WAY_SPEED = 10;
constexpr int32_t WRONG_WAY_EVENT = 39;

// Where the stages of RunRace go next.
enum class Stage { LoadTrack, SessionStart, Finish, Exit, Quit };

bool Flashing() {
    return GameVars.FlashCounter % 40 > 15;
}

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

uint16_t PressedButtons(const PadPacket& pad) {
    return static_cast<uint16_t>(~pad.Buttons);
}

// The next track of the music playlist for the next race start.
void NextMusicTrack() {
    const int32_t next = MusicPlaylist.Index + 1;
    const bool end = MusicPlaylist.List == nullptr || next < 0 || next >= CD_PLAY_LIST_LENGTH ||
                     MusicPlaylist.List[next] == PLAY_LIST_END;
    RaceMusicIndex = static_cast<uint16_t>(end ? 0 : next);
}

// Where the race sound hears from: the view camera, its preset and the trackside camera in use.
void FillRaceSoundView() {
    RaceSoundView.Eye = ViewEye();
    RaceSoundView.Yaw = ViewCamera.Yaw;
    RaceSoundView.Preset = ViewState.Preset;
    RaceSoundView.TrackEye = RaceSoundView.Eye;
    if (CurrentCameraNumber >= 0 && CurrentCameraNumber < TrackCameraCount) {
        const TrackCamera& c = TrackCameras[CurrentCameraNumber];
        RaceSoundView.TrackEye = {WrapAdd(c.X, c.OffsetX), WrapNeg(WrapAdd(c.Z, c.OffsetZ)),
                                  WrapAdd(c.Y, c.OffsetY)};
    }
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

// The car the grid gave a driver, or -1.
int32_t GridCarOf(int32_t driver) {
    if (driver < 0 || driver >= DRIVER_COUNT) return -1;
    const int32_t car = DriverRoster[driver].CarIndex;
    return car < MAX_CARS ? car : -1;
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

// How one pass of the frame loop ends.
enum class Pass { Next, EndSession, Exit, Quit };

}  // namespace

// Step 12: no pausing once this machine's player is done, nor while the viewed human car stands
// in its box, where the pit-stop menu takes the pad. On two linked machines the steps take the
// lock from LinkedPauseLocks instead; the pit menu is still this machine's, built here.
void PitAndPauseLock() {
    const GameVarsBlock& g = GameVars;
    const bool finished = PlayerRaceRecords[g.LocalPlayer & 1].Finished == 1;
    PitMenuShown = finished ? 1 : 0;
    if (g.ViewedCar >= MAX_CARS) return;
    const Car& car = Cars[g.ViewedCar];
    const CarAI& ai = CarAIs[g.ViewedCar];
    if ((car.Controller == 0 || car.Controller == 1) && car.InPitLane &&
        ai.PitState == PIT_STANDING && ai.PitTimer != 0) {
        MenuInputMode = 1;
        PitMenuShown = 1;
        if (ReplayMode.load() != REPLAY_PLAYBACK) BuildPitMenu(g.ViewedCar);
    }
}

uint16_t LinkedPauseLocks() {
    uint16_t locks = 0;
    for (uint16_t player = 0; player < 2; ++player) {
        if (PlayerRaceRecords[player].Finished == 1) locks |= static_cast<uint16_t>(1u << player);
    }
    for (int32_t i = 0; i < MAX_CARS; ++i) {
        const Car& car = Cars[i];
        const CarAI& ai = CarAIs[i];
        if ((car.Controller == 0 || car.Controller == 1) && car.InPitLane &&
            ai.PitState == PIT_STANDING && ai.PitTimer != 0)
            locks |= static_cast<uint16_t>(1u << car.Controller);
    }
    return locks;
}

namespace {

Pass FramePass() {
    GameVarsBlock& g = GameVars;
    // 1.
    if (FrameLoopDone()) return Pass::EndSession;
    // 2, 3.
    PhysicsFrameReset();
    if (host::PumpMessage()) return Quit.load() == 1 ? Pass::Quit : Pass::Next;
    if (AppActive.load() == 0) {
        host::WaitMessage(100);
        return Pass::Next;
    }
    if (Quit.load() == 1) return Pass::Quit;
    // 4.
    MenuPads[0] = PressedButtons(CurrentPads[0]);
    ServiceCommentary();
    ConvertNextSamplePiece();
    // 5. Any button of this machine's own pad ends a demo.
    if (g.DemoMode && g.RaceExit == RACE_EXIT_NONE && PressedButtons(LocalPads[0].Load()) != 0) {
        g.RaceExit = RACE_EXIT_DEMO_KEY;
        FadeOut(16);
        g.SoundFade = 1;
    }
    MenuPads[0] = PressedButtons(CurrentPads[0]);
    // 6.
    if (AbortRequest.load() != 0) return Pass::Exit;
    // 7. The previous frame is shown.
    EndFrame();
    ResetPrimBuffers();
    // 8.
    RunFrame(RaceLogicTick, RaceFrameHook, FrameLoopDone);
    // 9, 10.
    DrawRaceScene();
    SetDrawMode2D();
    if (ReplayMode.load() == REPLAY_PLAYBACK) {
        if (RaceClock % 2000 > 1000) AddSprite(RaceSpriteFrames.Replay, 5, 5, 0, 255);
    } else {
        DrawRaceOverlay();
    }
    // 11. The frame hook has drawn the menu of this frame already; the block's Drawn keeps it
    // to one draw, so that the panel is shaded and the pulse moves once a frame.
    if (PauseState != 0) {
        MenuInputMode = 1;
        DrawPauseMenu();
    } else {
        MenuInputMode = 0;
    }
    // 12, 13.
    PitAndPauseLock();
    DrawSprites();
    DrawStrings();
    // 14. A playback has run out.
    if (ReplayEnded.load() != 0) {
        g.RaceExit = RACE_EXIT_REPLAY_END;
        FadeSpeed = 0;
        g.SoundFade = 1;
        MuteRaceSound(1);
        LinkWaitForOther();
        ReplayEnded = 0;
        std::lock_guard<std::mutex> hold(InputLock);
        Suspend = 0;
    }
    return Pass::Next;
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

// The tunnel echo follows the viewed car in and out of a tunnel, 16 a step.
void UpdateTunnelEcho(bool inTunnel) {
    if (inTunnel && TunnelEchoLevel < TUNNEL_ECHO_TOP) {
        if (TunnelEchoLevel == 0) TurnReverbOn();
        TunnelEchoLevel += TUNNEL_ECHO_STEP;
        SetReverbDepth(TunnelEchoLevel);
    } else if (!inTunnel && TunnelEchoLevel > 0) {
        TunnelEchoLevel -= TUNNEL_ECHO_STEP;
        if (TunnelEchoLevel == 0) {
            TurnReverbOff();
        } else {
            SetReverbDepth(TunnelEchoLevel);
        }
    }
}

void DrawDemoCaption() {
    DrawShadeRect(64, 320, 43, 640, 74, 4);
    SelectFont(MainFont);
    TextR = TextG = TextB = 240;
    const CircuitRow* row = CircuitTableRow(GameVars.Circuit);
    const char* name = row != nullptr ? row->Directory : "";
    if (StringNode* text = AddString(240, 24, FormatText("%s DEMO", name))) CentreString(text, 240);
    AddSprite(RaceSpriteFrames.Logo, 20, 23, 0, 255);
}

void DrawWrongWay() {
    const GameVarsBlock& g = GameVars;
    if (g.ViewedCar >= MAX_CARS) return;
    const Car& car = Cars[g.ViewedCar];
    if (car.PlayerSlot != 0 && car.PlayerSlot != 1) return;
    const PlayerRaceRecord& r = PlayerRaceRecords[car.PlayerSlot];
    if (r.WrongWayCount <= WRONG_WAY_COUNT || r.AidMode == 2) return;
    if (Flashing()) {
        SelectFont(MainFont);
        TextR = 112;
        TextG = 32;
        TextB = 16;
        if (StringNode* text = AddString(160, 24, WrongWayText(g.Language))) {
            CentreString(text, 160);
        }
        TextR = TextG = TextB = 240;
    }
    if (car.Body.Speed > WRONG_WAY_SPEED) RaiseCommentaryEvent(WRONG_WAY_EVENT, g.ViewedCar, 1);
}

}  // namespace

bool FrameLoopDone() {
    return FadeSpeed == 0 && GameVars.RaceExit != RACE_EXIT_NONE;
}

const char* WrongWayText(int32_t language) {
    switch (language) {
        case 1:
            return "MAUVAIS SENS";
        case 3:
            return "SENTIDO CONTRARIO";
        case 4:
            return "DIREZIONE SBAGLIATA";
        default:
            return "WRONG WAY";
    }
}

void RaceLogicTick() {
    GameVarsBlock& g = GameVars;
    // 1, 2.
    UpdateFade();
    // The head-up display's message count and panel timer stand still while paused.
    HudPaused = PauseState != 0 ? 1 : 0;
    if (PauseState != 0) {
        if (!PauseNoted) {
            PauseMenuSetup();
            PauseNoted = 1;
        }
        UpdatePauseMenu();
        return;
    }
    // A demo race that the whole field has finished ends as a finished race does.
    if (g.DemoMode && g.RaceExit == RACE_EXIT_NONE && SessionOver()) {
        g.RaceExit = RACE_EXIT_END_REPLAY;
        FadeOut(16);
        g.SoundFade = 1;
    }
    // A session's exit code stops nothing here: through the delay and the fade of its ending the
    // clock, the time limit and the cars run on, so that a refuelling stop or a checkpoint's
    // time can still call the ending off. The frame loop takes no step once FrameLoopDone holds.
    if (LinkExchangeRunning()) ++LinkedSteps;
    // 3.
    ++g.FlashCounter;
    if (PauseNoted) {
        RestoreRaceVolumes();
        ResumeCDAudio();
        PauseNoted = 0;
    }
    // 4.
    EaseViewCamera();
    TickRaceClock();
    RetireLeavingPlayers();
    if (g.ArcadeMode) CheckTimeLimit();
    UpdateStartSequence();
    // 5, 6.
    const bool inTunnel = g.ViewedCar < MAX_CARS && Cars[g.ViewedCar].Tunnel != 0;
    UpdateRaceCars();
    UpdateTunnelEcho(inTunnel);
    // 7.
    UpdateViewCamera();
    FillRaceSoundView();
    UpdateTasks();
    UpdateSprites();
    UpdateStrings();
}

void RaceFrameHook() {
    GameVarsBlock& g = GameVars;
    InRaceMenu.Drawn = 0;
    if (PauseState != 0) {
        DrawPauseMenu();
        return;
    }
    if (g.OutOfFuelTimer != 0 && --g.OutOfFuelTimer == 0 && g.Players == 2) {
        const int32_t car = GridCarOf(g.PlayerDriver[1 - (g.LocalPlayer & 1)]);
        g.CameraMode = CAMERA_TRACKSIDE;
        if (car >= 0) g.ViewedCar = static_cast<uint16_t>(car);
    }
    if (g.SoundFade && FadeDelay == 0) {
        AddGroupVolume(SOUND_GROUP_CAR, -8);
        AddGroupVolume(SOUND_GROUP_AMBIENT, -8);
    }
    ViewCameraInput();
    ReplayAndViewInput();
}

void DrawRaceOverlay() {
    if (GameVars.ArcadeMode) {
        DrawRaceHud();
    } else {
        DrawRaceMessages();
    }
    if (GameVars.DemoMode) DrawDemoCaption();
    DrawWrongWay();
}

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
        Pass pass = Pass::Next;
        while (pass == Pass::Next) pass = FramePass();
        if (pass == Pass::Quit) stage = Stage::Quit;
        if (pass == Pass::Exit) stage = Stage::Exit;
        if (pass == Pass::EndSession) stage = EndSessionStage(*record);
    }
    ReleaseLink();
    // A quit leaves at once, without the tear-down.
    if (stage == Stage::Quit) return 0;
    StopSound();
    StopVBL();
    StopSound();
    return 0;
}
