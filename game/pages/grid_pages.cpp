// The single race's session titles, the end-of-race message and the starting grid sequence.
#include "game/pages/grid_pages.h"

#include <cstdio>
#include <mutex>

#include "game/display/race_display.h"
#include "game/display/race_texts.h"
#include "game/menus/in_race_menu.h"
#include "game/pages/in_race_pages.h"
#include "game/pages/result_pages.h"
#include "game/race/game_vars.h"
#include "host/window.h"
#include "platform/button_repeat.h"
#include "platform/debug.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/pad_packet.h"
#include "platform/prim_buffers.h"
#include "platform/replay.h"
#include "platform/shade_rect.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "race/car.h"
#include "race/circuit_table.h"
#include "race/rosters.h"
#include "race/session_timing.h"
#include "sound/commentary.h"
#include "sound/menu_sounds.h"
#include "sound/mixer.h"

GridSequenceState GridState{};

namespace {

constexpr int16_t PAGE_FADE = 16;
constexpr int32_t FACE_DOWN_BIT = 14;
constexpr int32_t GRID_PAIR_SPACING = 200;
constexpr int32_t GRID_TAIL = 700;
constexpr int32_t GRID_FAST_STEPS = 4;

uint16_t Pressed(const PadPacket& pad) {
    return static_cast<uint16_t>(~pad.Buttons);
}

void Title(const char* text, int32_t x, int32_t y) {
    AddPageText(TimingFont, text, x, y, PAGE_TITLE_R, PAGE_TITLE_G, PAGE_TITLE_B, TEXT_CENTRE);
}

void White(int32_t font, const char* text, int32_t x, int32_t y, int32_t align) {
    AddPageText(font, text, x, y, PAGE_WHITE, PAGE_WHITE, PAGE_WHITE, align);
}

// The car this machine's player drives, or nullptr.
const Car* LocalPlayerCar() {
    const GameVarsBlock& g = GameVars;
    const int32_t driver = g.PlayerDriver[g.LocalPlayer & 1];
    if (driver < 0 || driver >= DRIVER_COUNT) return nullptr;
    const int32_t cars = g.NumCars < MAX_CARS ? g.NumCars : MAX_CARS;
    for (int32_t i = 0; i < cars; ++i) {
        if (Cars[i].Driver == driver) return &Cars[i];
    }
    return nullptr;
}

const Car& ViewedCar() {
    return Cars[GameVars.ViewedCar < MAX_CARS ? GameVars.ViewedCar : 0];
}

// The sequence has faded out to black. Tested after each step too, so that the sequence takes no
// slot after the one it ended at: the race's first step is the slot after it on both machines.
bool GridOver() {
    return FadeSpeed == 0 && FadeLevel == 0;
}

// One pass of the grid sequence's page loop; false once the program is quitting.
bool GridPass() {
    if (!StartPageFrame()) return false;
    RunFrame(GridInput, GridFrame, GridOver);
    for (int32_t n = 0; n < GridState.StepsPerFrame; ++n) AdvanceGrid();
    DrawSprites();
    DrawStrings();
    return true;
}

}  // namespace

void ShowSingleRaceTitle(const char* title, int32_t offset) {
    const int32_t x = 160 + offset;
    Title(title, x, 75);
    White(MainFont, CurrentCircuit.CircuitName != nullptr ? CurrentCircuit.CircuitName : "", x, 138,
          TEXT_CENTRE);
    White(MainFont, CurrentCircuit.EventName != nullptr ? CurrentCircuit.EventName : "", x, 120,
          TEXT_CENTRE);
}

void ShowPracticeTitle() {
    ShowSingleRaceTitle("FREE PRACTICE", 0);
}

void ShowQualifyingHeader() {
    ShowSingleRaceTitle("QUALIFYING SESSION", 0);
}

namespace {

// What the session-end message says to this machine's player, of their own car whichever car the
// view was on at the end: retired (or out of fuel), or the place and the best lap.
struct SessionEndWords {
    const Car* own;
    bool retired;
    const char* why;  // for a retired car: "YOU RAN OUT OF FUEL" or "YOU RETIRED"
};

// A car out of the race with fuel left retired, whatever took it out (the pause menu's retire
// item, or an Arcade clock run out, which the race's own message line has already told).
SessionEndWords SessionEndOf() {
    const Car* own = LocalPlayerCar();
    const bool retired = own == nullptr || own->FinishPosition == FINISH_RETIRED;
    const bool dry = own != nullptr ? own->Fuel == 0 : ViewedCar().Fuel == 0;
    return {own, retired, dry ? "YOU RAN OUT OF FUEL" : "YOU RETIRED"};
}

const char* BestLapText(const Car& car) {
    static char text[32];
    std::snprintf(text, sizeof text, "BEST LAP %s",
                  FormatLapTime(static_cast<int32_t>(car.QualifyingTime)));
    return text;
}

}  // namespace

void ShowSessionEndMessage() {
    if (GameVars.Duel) {
        ShowVersusResult();
        return;
    }
    const SessionEndWords w = SessionEndOf();
    if (w.retired) {
        Title("SORRY", 160, 85);
        White(MainFont, w.why, 160, 115, TEXT_CENTRE);
        return;
    }
    Title("CONGRATULATIONS", 160, 65);
    White(MainFont, "YOU PLACED", 160, 95, TEXT_CENTRE);
    DrawPositionNumber(144, 115, w.own->FinishPosition);
    White(MainFont, BestLapText(*w.own), 160, 152, TEXT_CENTRE);
}

void PrintSessionEndMessage() {
    if (GameVars.Duel) return;
    const SessionEndWords w = SessionEndOf();
    if (w.retired) {
        DebugPrint("SESSION END: SORRY / %s", w.why);
    } else {
        DebugPrint("SESSION END: CONGRATULATIONS / YOU PLACED %u / %s",
                   unsigned{w.own->FinishPosition}, BestLapText(*w.own));
    }
}

void RunGridSequence() {
    DebugPrint("STARTING GRID");
    // 1. The grid is the page on show while the sequence runs.
    GridState = GridSequenceState{-320, 1, 300, 0, 1};
    OpenPageLoop(GridFrame);
    // 2. Without a tick no slot ever comes to end the sequence.
    if (TickTimer.load() != 0) {
        for (;;) {
            if (!GridPass()) break;
            if (GridOver()) break;
        }
    }
    // 3.
    ClosePageLoop();
}

void AdvanceGrid() {
    GridSequenceState& s = GridState;
    const int32_t end = -((GameVars.QualifyCount + 1) / 2) * GRID_PAIR_SPACING - GRID_TAIL;
    if (s.Scroll < end) {
        s.Scroll = 0;
        s.Hold = 120;
        s.ScrollTimer = 320;
        s.Stage = 1;
    }
    if (s.ScrollTimer > 0) {
        --s.ScrollTimer;
        --s.Scroll;
    } else if (s.Hold >= 0) {
        --s.Hold;
    } else {
        ++s.Stage;
        s.Hold = 60;
        s.ScrollTimer = s.Stage <= 2 ? 320 : 200;
    }
}

void GridInput() {
    MenuPads[0] = static_cast<uint16_t>(Pressed(CurrentPads[0]) | Pressed(CurrentPads[1]));
    // The accelerator is FACE DOWN: one held from the session before does not end the grid.
    FilterMenuButton(FACE_DOWN_BIT, COMBINED_PAD);
    const uint16_t pressed = MenuPads[0];
    if ((pressed & PAD_FACE_DOWN) != 0 && FadeSpeed == 0) {
        PlaySelectSound();
        FadeOut(PAGE_FADE);
    }
    GridState.StepsPerFrame = (pressed & ~PAD_FACE_DOWN & 0xFFFF) != 0 ? GRID_FAST_STEPS : 1;
    UpdateFade();
    UpdateSprites();
    UpdateStrings();
    UpdatePauseMenu();
}

void GridFrame() {
    DrawResultsBackdrop();
    DrawShadeRect(PAGE_PANEL_LEVEL, 0, PAGE_PANEL_TOP, 640, PAGE_PANEL_BOTTOM, 1);
    const int32_t s = GridState.Scroll;
    ShowStartingGrid(s + 320);
    BlinkPrompt(214);
    const int32_t count = GameVars.QualifyCount < MAX_CARS ? GameVars.QualifyCount : MAX_CARS;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = (i / 2) * GRID_PAIR_SPACING + s + 656 + (i % 2 != 0 ? 60 : 0);
        DrawGridSlot(x, i % 2 == 0 ? 60 : 138, i);
    }
}

void ShowStartingGrid(int32_t x) {
    if (x < -320 || x > 320) return;
    switch (GameVars.RaceType) {
        case RACE_CHAMPIONSHIP:
            ShowRoundTitle("STARTING GRID", x);
            break;
        case RACE_LADDER:
            ShowVersusTitle(x);
            break;
        default:
            ShowSingleRaceTitle("STARTING GRID", x);
            break;
    }
    AddSprite(RaceSpriteFrames.TagA, x + 80, 172, 0, 255);
    AddSprite(RaceSpriteFrames.TagB, x + 160, 172, 0, 255);
}

void DrawGridSlot(int32_t x, int32_t y, int32_t i) {
    if (x < -160 || x > 352) return;
    if (i < 0 || i >= MAX_CARS) return;
    const QualifyingRow& row = QualifyingOrder[i];
    const int32_t driver = row.Driver < DRIVER_COUNT ? row.Driver : -1;
    char text[64];
    if (driver >= 0) {
        std::snprintf(text, sizeof text, "%s  %s", GetDriverSurname(driver),
                      FormatSmallNumber(DriverRoster[driver].CarNumber));
        White(MainFont, text, x + 34, y, TEXT_LEFT);
        const uint8_t team = DriverRoster[driver].Team;
        if (team < TEAM_COUNT) {
            std::snprintf(text, sizeof text, "%s %s", TeamRoster[team].Name,
                          TeamRoster[team].Engine);
            White(MainFont, text, x + 34, y + 11, TEXT_LEFT);
        }
    }
    White(MainFont, FormatLapTime(static_cast<int32_t>(row.Time)), x + 34, y + 22, TEXT_LEFT);
    DrawPositionNumber(x, y, i + 1);
}
