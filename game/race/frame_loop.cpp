// The race's frame loop. A pass for each displayed frame, in this order:
//
//   1. The session's end: once FrameLoopDone holds, the pass leaves for the end of the session.
//   2. The physics' values of the frame reset.
//   3. The window's messages: a message taken ends the pass, a window without the focus waits,
//      and a quit leaves the race.
//   4. The menus' pad word from the step's pad; the commentary served, and one piece of a
//      deferred sample converted.
//   5. A demo race ended by any button of this machine's own pad.
//   6. The abort request (SELECT and START together) leaves the race.
//   7. The previous frame shown, the primitive buffers emptied.
//   8. The steps: a game step (RaceLogicTick) for each complete input slot, five at most, then
//      the frame hook (RaceFrameHook).
//   9. The race scene drawn from the view camera.
//  10. The 2-D overlay: REPLAY blinking in a playback, otherwise the head-up display.
//  11. The pause menu while the race is paused (menu input on), menu input off otherwise.
//  12. The pause lock and the pit-stop menu (PitAndPauseLock).
//  13. The sprites and texts drawn.
//  14. A playback that has run out ends the session.
//
// A game step (RaceLogicTick), for each complete input slot:
//
//   1. The fade.
//   2. While paused: the pause menu set up on the first paused step, then its input step, and
//      nothing else of the race.
//   3. The flash counter; after a pause, the race's volumes and the music back.
//   4. The view camera eased, the race clock, the players who have left the race, the Arcade
//      time limit and the start sequence.
//   5. The cars.
//   6. The tunnel echo, as the viewed car stood at the step's start.
//   7. The view camera, where the race sound hears from, the tasks, the sprites and the texts.
#include "game/race/frame_loop.h"

#include <mutex>

#include "engine3d/geometry.h"
#include "game/display/race_display.h"
#include "game/display/race_hud.h"
#include "game/display/race_panels.h"
#include "game/display/track_cameras.h"
#include "game/display/view_camera.h"
#include "game/menus/in_race_menu.h"
#include "game/menus/pause_menu.h"
#include "game/menus/pit_menu.h"
#include "game/pages/link_waits.h"
#include "game/race/game_vars.h"
#include "game/race/race_sessions.h"
#include "game/race/start_lights.h"
#include "game/race/tasks.h"
#include "host/window.h"
#include "platform/control_words.h"
#include "platform/draw_modes.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/prim_buffers.h"
#include "platform/replay.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "race/car.h"
#include "race/car_physics.h"
#include "race/computer_drivers.h"
#include "race/race_clock.h"
#include "race/race_step.h"
#include "race/rosters.h"
#include "sound/cd_audio.h"
#include "sound/commentary.h"
#include "sound/engine_sound.h"
#include "sound/menu_sounds.h"
#include "sound/mixer.h"
#include "sound/tunnel_echo.h"
#include "sound/voices.h"

uint32_t LinkedSteps = 0;

namespace {

uint16_t PressedButtons(const PadPacket& pad) {
    return static_cast<uint16_t>(~pad.Buttons);
}

}  // namespace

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

// The car the grid gave a driver, or -1.
int32_t GridCarOf(int32_t driver) {
    if (driver < 0 || driver >= DRIVER_COUNT) return -1;
    const int32_t car = DriverRoster[driver].CarIndex;
    return car < MAX_CARS ? car : -1;
}

bool FrameLoopDone() {
    return FadeSpeed == 0 && GameVars.RaceExit != RACE_EXIT_NONE;
}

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

FramePassEnd FramePass() {
    GameVarsBlock& g = GameVars;
    // 1.
    if (FrameLoopDone()) return FramePassEnd::EndSession;
    // 2, 3.
    PhysicsFrameReset();
    if (host::PumpMessage()) return Quit.load() == 1 ? FramePassEnd::Quit : FramePassEnd::Next;
    if (AppActive.load() == 0) {
        host::WaitMessage(100);
        return FramePassEnd::Next;
    }
    if (Quit.load() == 1) return FramePassEnd::Quit;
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
    if (AbortRequest.load() != 0) return FramePassEnd::Exit;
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
    return FramePassEnd::Next;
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
