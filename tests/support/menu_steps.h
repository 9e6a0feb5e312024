// The in-race menus' tests: a race's display loaded for the texts they draw, and the menu's input
// steps with buttons held on one player's pad.
#pragma once

#include <cstdint>

#include "game/menus/in_race_menu.h"
#include "game/race/game_vars.h"
#include "platform/button_repeat.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/replay.h"
#include "sound/menu_sounds.h"
#include "tests/support/hud_frame.h"

namespace menu_test {

// One input step with `pressed` held on `pad`'s packet and nothing on the other.
inline void Step(uint16_t pressed, int pad = 0) {
    CurrentPads[0].Buttons = CurrentPads[1].Buttons = 0xFFFF;
    CurrentPads[pad & 1].Buttons = static_cast<uint16_t>(~pressed);
    UpdatePauseMenu();
}

// A press and its release, after a released step (a button held when a page opens counts only
// once it has been let go).
inline void Press(uint16_t pressed, int pad = 0) {
    Step(0, pad);
    Step(pressed, pad);
    Step(0, pad);
}

// Which sounds the menus played: each ring turns once per sound.
struct RingTurns {
    uint8_t cursor, select, refuse, volume, click, move;
    static RingTurns Now() {
        return {CursorRing.Index,     SelectRing.Index, RefuseRing.Index,
                VolumeTestRing.Index, ClickRing.Index,  MoveRing.Index};
    }
};

// A race paused by player 1 on one machine, Grand Prix rules in English, no fade running.
class MenuTest : public hud_test::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        saved_ = GameVars;
        GameVars.ArcadeMode = 0;
        GameVars.Language = 0;
        GameVars.Session = SESSION_RACE;
        GameVars.RaceType = RACE_SINGLE;
        GameVars.RaceExit = RACE_EXIT_NONE;
        GameVars.TwoMachines = 0;
        GameVars.LocalPlayer = 0;
        PauseState = 1;
        ReplayMode = REPLAY_OFF;
        FadeSpeed = 0;
        InitButtonRepeat(9, 4);
        InRaceMenu.Pulse = 0;
        InRaceMenu.PulseFalling = 0;
        CurrentPads[0].Buttons = CurrentPads[1].Buttons = 0xFFFF;
    }
    void TearDown() override {
        InRaceMenu.Draw = InRaceMenu.Select = NoMenuHandler;
        PauseState = 0;
        ReplayMode = REPLAY_OFF;
        GameVars = saved_;
        Clear();
    }
    // One display frame of the menu: its texts, freshly drawn.
    static void Frame() {
        Clear();
        InRaceMenu.Drawn = 0;
        DrawPauseMenu();
    }
    GameVarsBlock saved_{};
};

}  // namespace menu_test
