// The screen engine stepped with synthetic pad words on a small script: repeat schedules, moves,
// select and back, typed characters, the screen history, the idle count and the attract time-out,
// and linked steps with and without a slot both machines share.
#include "frontend/engine/screen_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frontend/content/record_fields.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_functions.h"
#include "frontend/engine/title_sprites.h"
#include "frontend/engine/widgets.h"
#include "host/clock.h"
#include "platform/control_words.h"
#include "platform/fonts.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "tests/support/two_d.h"
#include "tools/menu_script_writer.h"

namespace {

using tools::MenuButtonSpec;
using tools::MenuScreenSpec;

// What the engine asked of the sound and of the script's functions, in order.
std::vector<std::string> Heard;
std::vector<int32_t> Events;

void Recorder(uint32_t event, uint32_t, uint32_t) {
    Events.push_back(static_cast<int32_t>(event));
}
void Move(int32_t pan) {
    Heard.push_back("move " + std::to_string(pan));
}
void Refuse(int32_t pan) {
    Heard.push_back("refuse " + std::to_string(pan));
}
void Pitch(int32_t voice, int32_t pitch) {
    Heard.push_back("voice " + std::to_string(voice) + " at " + std::to_string(pitch));
}
void Pan(int32_t voice, int32_t left, int32_t right) {
    Heard.push_back("pan " + std::to_string(voice) + " " + std::to_string(left) + " " +
                    std::to_string(right));
}

MenuButtonSpec Button(const char* name, int16_t kind, const char* function,
                      const char* target = "") {
    MenuButtonSpec button;
    button.name = name;
    button.kind = kind;
    button.x = 90;
    button.function = function;
    button.target = target;
    button.icon = std::string("icn_") + name;
    return button;
}

// Buttons in a column, each the Down neighbour of the one before.
MenuScreenSpec Column(const char* name, const char* back, std::vector<MenuButtonSpec> buttons) {
    MenuScreenSpec screen;
    screen.name = name;
    screen.backButton = back;
    screen.defaultButton = buttons.front().name;
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i].y = static_cast<int16_t>(60 + 16 * i);
        if (i > 0) buttons[i].up = buttons[i - 1].name;
        if (i + 1 < buttons.size()) buttons[i].down = buttons[i + 1].name;
    }
    screen.buttons = buttons;
    return screen;
}

const char* const SECTION_SCREENS[] = {
    "scr_mode",    "scr_options", "scr_ctrl",     "scr_sound",     "scr_file",  "scr_hiscore",
    "scr_screen",  "scr_cdplay",  "scr_gtype",    "scr_goptions",  "scr_team1", "scr_team2",
    "scr_circuit", "scr_qualify", "scr_carsetup", "scr_racesetup", "scr_other"};

tools::MenuScriptSpec EngineScript() {
    tools::MenuScriptSpec script;
    script.labels = {{"LABELA"}};
    MenuButtonSpec disabled = Button("h_off", BUTTON_CHOOSER, "rec");
    disabled.enabled = false;
    MenuScreenSpec home =
        Column("scr_home", "h_off",
               {Button("home_single", BUTTON_PLAIN, "rec"), Button("h_step", BUTTON_STEPPER, "rec"),
                Button("h_slide", BUTTON_SLIDER, "rec"), Button("h_space", BUTTON_SPACER, "rec"),
                disabled, Button("h_go", BUTTON_PLAIN, "menu_change", "scr_next")});
    MenuScreenSpec next = Column("scr_next", "n_back",
                                 {Button("n_back", BUTTON_PLAIN, "menu_return"),
                                  Button("n_again", BUTTON_PLAIN, "menu_change", "scr_next"),
                                  Button("n_gone", BUTTON_PLAIN, "menu_change"),
                                  Button("n_home", BUTTON_PLAIN, "menu_change")});
    next.buttons[2].param1 = 200;  // no screen has it
    next.buttons[3].param1 = 256;  // the home screen's number, 0, in its low byte
    // A button with a neighbour on every side, its kind set by the test.
    MenuScreenSpec grid =
        Column("scr_grid", "g_back",
               {Button("g_up", BUTTON_PLAIN, "rec"), Button("g_mid", BUTTON_PLAIN, "rec"),
                Button("g_down", BUTTON_PLAIN, "rec"), Button("g_back", BUTTON_PLAIN, "rec"),
                Button("g_left", BUTTON_PLAIN, "rec"), Button("g_right", BUTTON_PLAIN, "rec")});
    grid.buttons[1].left = "g_left";
    grid.buttons[1].right = "g_right";
    script.screens = {home, next, grid};
    // One screen for each title section, and one that has none.
    for (const char* name : SECTION_SCREENS) {
        MenuScreenSpec screen;
        screen.name = name;
        screen.buttons = {Button((std::string(name) + "_b").c_str(), BUTTON_PLAIN, "")};
        screen.defaultButton = screen.buttons[0].name;
        script.screens.push_back(screen);
    }
    for (const auto& screen : script.screens)
        for (const auto& button : screen.buttons)
            script.icons.push_back({button.icon, button.name, "LABELA", "LABELA"});
    return script;
}

class ScreenEngineTest : public testing_support::TwoDTest {
protected:
    void SetUp() override {
        StartTwoD(1024);
        host::SetFastClock(true);
        ASSERT_NO_FATAL_FAILURE(WritePatternFont("NEWCGO"));
        MenuFont = LoadFont("NEWCGO");
        InitSprites(UpdateNothing, 256, 768);
        InitStrings(UpdateNothing, 256);
        SetFrontEndShifts();

        record = GameRecord{};
        Record = &record;
        FrontEndSound = SilentFrontEndSound();
        FrontEndSound.PlayMoveSound = Move;
        FrontEndSound.PlayRefuseSound = Refuse;
        FrontEndSound.SetVoicePitch = Pitch;
        FrontEndSound.SetVoicePan = Pan;
        Heard.clear();
        Events.clear();
        ClearMenuFunctions();
        RegisterButtonFunctions();
        AddMenuFunction("rec", Recorder);

        ForgetWidgets();
        ForgetScreenEngineTexts();
        ForgetTitleSprites();
        SetLayoutOrigins();
        const auto file = tools::BuildMenuScript(EngineScript());
        ASSERT_TRUE(file.has_value());
        ASSERT_EQ(LinkMenuScript(file->data(), static_cast<uint32_t>(file->size()), nullptr, 0), 1);
        ScreenEngineState = ScreenEngineBlock{};
        ResetFrontEndState();
        QuitPrompt = 0;
        FilePageState = 0;
        KeyCharFrames = 0;
        LeaveCount = 0;
        Link.link = 0;
        LinkErrors = 0;
        InputFrameTaken = true;
        KeyState.Store(KeyArray{});
    }

    void TearDown() override {
        ForgetMenuScript();
        ClearMenuFunctions();
        FrontEndSound = SilentFrontEndSound();
        KeyState.Store(KeyArray{});
        FilePageState = 0;
        Record = nullptr;
        SetStartupShifts();
        StopTwoD();
        host::SetFastClock(false);
    }

    // One pass of the menus' loop with these buttons held on the two machines' pads, a 25th of
    // a second after the last (frameMs after it when given).
    void Step(uint16_t held = 0, uint16_t otherHeld = 0, uint32_t frameMs = IDLE_COUNT_MS) {
        host::AdvanceClock(frameMs);
        CurrentPads[0] = IdlePadPacket();
        CurrentPads[0].Buttons = static_cast<uint16_t>(~held);
        CurrentPads[1] = IdlePadPacket();
        CurrentPads[1].Buttons = static_cast<uint16_t>(~otherHeld);
        RunFrontEndStep();
    }

    // A linked step whose wait for the slot gave up, with these buttons held on this machine's
    // own pad: the step's packets are idle ones.
    void StepWithoutASlot(uint16_t ownHeld = 0) {
        host::AdvanceClock(IDLE_COUNT_MS);
        LocalPads[0].Update([ownHeld](PadPacket& p) {
            p = IdlePadPacket();
            p.Buttons = static_cast<uint16_t>(~ownHeld);
        });
        CurrentPads[0] = CurrentPads[1] = IdlePadPacket();
        InputFrameTaken = false;
        RunFrontEndStep();
        InputFrameTaken = true;
        LocalPads[0].Store(IdlePadPacket());
    }

    bool Idle() const {
        const ScreenEngineBlock& e = ScreenEngineState;
        return !e.SlideIn && !e.SlideOut && !e.Entering && !e.EnterDelay;
    }

    // Steps without input until the current screen waits for the player.
    void Settle() {
        for (int i = 0; i < 300 && !Idle(); ++i) Step();
        ASSERT_TRUE(Idle());
    }

    void Select(const char* button) {
        CurrentScreen->Selected = FindSymbolNumber(button);
        Step();  // a step without input ends any hold
    }

    int16_t Selected() const { return CurrentScreen->Selected; }

    // The held frames (from 1) on which the recorder was called while `pad` was held.
    std::vector<int> HeldFrames(uint16_t pad, int frames) {
        std::vector<int> delivered;
        for (int frame = 1; frame <= frames; ++frame) {
            const size_t before = Events.size();
            Step(pad);
            if (Events.size() > before) delivered.push_back(frame);
        }
        Step();
        return delivered;
    }

    // Asks for the screen by name as a menu_change button would and waits until it is entered
    // and idle; returns the section and sub-title it was entered with.
    std::pair<int, int> Enter(const char* screen) {
        menu_change(MENU_EVENT_SELECT, static_cast<uint32_t>(FindSymbolNumber(screen)), 0);
        for (int i = 0; i < 300 && !ScreenEngineState.Entering; ++i) Step();
        EXPECT_EQ(ScreenEngineState.Entering, 1) << screen;
        Step();
        const std::pair<int, int> entered{ScreenEngineState.Section,
                                          ScreenEngineState.SubtitleKind};
        Settle();
        EXPECT_EQ(CurrentScreen->Number, FindSymbolNumber(screen));
        return entered;
    }

    // The middle button of the grid screen, of the kind given, selected with no input held.
    MenuButton* GridButton(int16_t kind) {
        if (CurrentScreen->Number != FindSymbolNumber("scr_grid")) Enter("scr_grid");
        MenuButton* mid = FindButton(FindSymbolNumber("g_mid"));
        mid->Kind = kind;
        Select("g_mid");
        Events.clear();
        Heard.clear();
        return mid;
    }

    GameRecord record{};
};

TEST_F(ScreenEngineTest, HeldInputsRepeatByTheButtonsKind) {
    Settle();
    const struct {
        const char* button;
        uint16_t pad;
        std::vector<int> frames;
        int32_t event;
    } cases[] = {
        {"h_step", PAD_RIGHT, {1, 12, 16, 20}, MENU_EVENT_RIGHT},
        {"h_step", PAD_LEFT, {1, 12, 16, 20}, MENU_EVENT_LEFT},
        {"h_slide",
         PAD_RIGHT,
         {1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
         MENU_EVENT_RIGHT},
        {"home_single", PAD_FACE_DOWN, {1, 12, 16, 20}, MENU_EVENT_SELECT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Select(c.button);
        Events.clear();
        EXPECT_EQ(HeldFrames(c.pad, 21), c.frames);
        ASSERT_FALSE(Events.empty());
        EXPECT_EQ(Events.front(), c.event);
        EXPECT_EQ(ScreenEngineState.IdleLimit, IDLE_LIMIT_LATER);
    }
}

TEST_F(ScreenEngineTest, MovesGoToNeighboursAndStopAtNone) {
    Settle();
    ASSERT_EQ(Selected(), FindSymbolNumber("home_single"));
    // Up from the top and left or right of a plain button lead nowhere, silently.
    for (uint16_t pad : {PAD_UP, PAD_LEFT, PAD_RIGHT}) {
        Step(pad);
        Step();
    }
    EXPECT_EQ(Selected(), FindSymbolNumber("home_single"));
    EXPECT_TRUE(Heard.empty());
    EXPECT_TRUE(Events.empty());

    Step(PAD_DOWN);
    EXPECT_EQ(Selected(), FindSymbolNumber("h_step"));
    EXPECT_EQ(Heard, std::vector<std::string>{"move 15"});
    // Held, the selection moves on from the twelfth frame, every fourth.
    const char* expected[] = {"h_step", "h_step", "h_step", "h_step", "h_step", "h_step",
                              "h_step", "h_step", "h_step", "h_step", "h_slide"};
    for (int frame = 2; frame <= 12; ++frame) {
        Step(PAD_DOWN);
        EXPECT_EQ(Selected(), FindSymbolNumber(expected[frame - 2])) << frame;
    }
}

TEST_F(ScreenEngineTest, SelectBackAndDisabledButtons) {
    Settle();
    // Select on a spacer moves down and calls nothing.
    Select("h_space");
    Step(PAD_FACE_DOWN);
    Step();
    EXPECT_EQ(Selected(), FindSymbolNumber("h_off"));
    EXPECT_TRUE(Events.empty());
    // A disabled button refuses its events.
    Heard.clear();
    Step(PAD_RIGHT);
    Step();
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Heard, std::vector<std::string>{"refuse 15"});
    // The back key reaches the back button whatever its state.
    Select("home_single");
    Step(PAD_START);
    EXPECT_EQ(Events, std::vector<int32_t>{MENU_EVENT_BACK});
}

TEST_F(ScreenEngineTest, ATypedCharacterArrivesOncePerPress) {
    Settle();
    FilePageState = 1;
    KeyArray keys{};
    keys.Keys[KEY_Q] = 0x80;
    for (int press = 0; press < 2; ++press) {
        KeyState.Store(keys);
        for (int frame = 0; frame < 30; ++frame) Step();
        KeyState.Store(KeyArray{});
        Step();
    }
    EXPECT_EQ(Events, (std::vector<int32_t>{'Q' * 256, 'Q' * 256}));
    // On a page that takes no characters they are not delivered.
    FilePageState = 0;
    Events.clear();
    KeyState.Store(keys);
    Step();
    EXPECT_TRUE(Events.empty());
}

TEST_F(ScreenEngineTest, TheHistoryKeepsItsBounds) {
    Settle();
    const int16_t home = FindSymbolNumber("scr_home");
    const int16_t next = FindSymbolNumber("scr_next");
    Select("h_go");
    Step(PAD_FACE_DOWN);
    Settle();
    ASSERT_EQ(CurrentScreen->Number, next);
    EXPECT_EQ(record.ScreenHistoryDepth, 1);
    EXPECT_EQ(uint16_t{record.ScreenHistory[0]}, home);

    // Twenty more forward moves: the oldest entries go, nothing is written past the sixteenth.
    std::memset(record.WetRounds, 0, sizeof record.WetRounds);
    for (int i = 0; i < 20; ++i) {
        Select("n_again");
        Step(PAD_FACE_DOWN);
        Settle();
    }
    EXPECT_EQ(record.ScreenHistoryDepth, SCREEN_HISTORY_LENGTH);
    for (int i = 0; i < SCREEN_HISTORY_LENGTH; ++i)
        EXPECT_EQ(uint16_t{record.ScreenHistory[i]}, next) << i;
    EXPECT_EQ(record.WetRounds[0], 0);

    // Back pops one entry; a screen the script lacks keeps the current one.
    Select("n_back");
    Step(PAD_FACE_DOWN);
    Settle();
    EXPECT_EQ(record.ScreenHistoryDepth, SCREEN_HISTORY_LENGTH - 1);
    messages.clear();
    Select("n_gone");
    Step(PAD_FACE_DOWN);
    Settle();
    EXPECT_EQ(CurrentScreen->Number, next);
    EXPECT_EQ(record.ScreenHistoryDepth, SCREEN_HISTORY_LENGTH - 1);
    EXPECT_TRUE(Logged("Can't find next screen"));

    // Back from an empty history goes home.
    record.ScreenHistoryDepth = 0;
    Select("n_back");
    Step(PAD_FACE_DOWN);
    Settle();
    EXPECT_EQ(CurrentScreen->Number, home);
    EXPECT_EQ(record.ScreenHistoryDepth, 0);

    // A target past 255 counts by its low byte; the home screen empties the history.
    Select("h_go");
    Step(PAD_FACE_DOWN);
    Settle();
    Select("n_home");
    Step(PAD_FACE_DOWN);
    Settle();
    EXPECT_EQ(CurrentScreen->Number, home);
    EXPECT_EQ(record.ScreenHistoryDepth, 0);
}

TEST_F(ScreenEngineTest, TheHomeScreenLeftAloneStartsTheAttractRace) {
    const struct {
        const char* name;
        bool touched;  // a key was pressed after the start
        uint32_t limit;
        uint8_t runsBefore;
        uint32_t height;
    } cases[] = {
        {"after the start", false, IDLE_LIMIT_FIRST, 0, 480},
        {"after a key", true, IDLE_LIMIT_LATER, 0, 480},
        {"the fourth run", false, IDLE_LIMIT_FIRST, 3, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        record.IdleRuns = c.runsBefore;
        record.DemoMode = 0;
        Settle();
        if (c.touched) {
            Step(PAD_LEFT);
            Step();
        }
        Heard.clear();
        std::vector<uint32_t> beats;
        while (!ScreenEngineState.LeaveFrontEnd && ScreenEngineState.IdleFrames <= c.limit) {
            const size_t before = Heard.size();
            Step();
            if (Heard.size() > before) {
                beats.push_back(ScreenEngineState.IdleFrames);
                EXPECT_EQ(Heard.back(), ScreenEngineState.IdleFrames + 25 < c.limit
                                            ? "voice 17 at 255"
                                            : "voice 17 at 265");
            }
        }
        ASSERT_EQ(ScreenEngineState.LeaveFrontEnd, 1);
        EXPECT_EQ(ScreenEngineState.IdleFrames, c.limit);
        ASSERT_EQ(beats.size(), 11u);
        EXPECT_EQ(beats.front(), c.limit - 271);
        EXPECT_EQ(beats.back(), c.limit - 21);
        EXPECT_EQ(record.IdleRuns, c.runsBefore + 1);
        EXPECT_EQ(record.DemoMode, 1);  // every attract race is a demo race
        EXPECT_EQ(uint32_t{record.ScreenWidth}, 640u);
        EXPECT_EQ(uint32_t{record.ScreenHeight}, c.height);
        EXPECT_TRUE(Logged("TIMEOUT!"));
    }
}

TEST_F(ScreenEngineTest, AnotherScreenStopsTheIdleCount) {
    Settle();
    for (int i = 0; i < 100; ++i) Step();
    EXPECT_GT(ScreenEngineState.IdleFrames, 90u);
    CurrentScreen->Selected = FindSymbolNumber("h_go");
    Step(PAD_FACE_DOWN);
    Settle();
    Step();
    EXPECT_EQ(ScreenEngineState.IdleFrames, 0u);
    EXPECT_EQ(ScreenEngineState.IdleLimit, IDLE_LIMIT_LATER);
}

// The idle count runs 25 a second by the clock, however fast the front end's frames come; a
// long wait between two steps counts as a fifth of a second.
TEST_F(ScreenEngineTest, TheIdleCountRunsTwentyFiveASecondAtAnyFrameRate) {
    const struct {
        uint32_t frameMs;
        uint32_t frames;
    } cases[] = {{16, 125}, {33, 61}, {40, 50}, {100, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameMs);
        TearDown();
        SetUp();
        Settle();
        Step();
        const uint32_t before = ScreenEngineState.IdleFrames;
        for (uint32_t i = 0; i < c.frames; ++i) Step(0, 0, c.frameMs);
        // Two seconds of frames: 50 counts, give or take the last period begun.
        const uint32_t counted = ScreenEngineState.IdleFrames - before;
        EXPECT_GE(counted, 49u);
        EXPECT_LE(counted, 51u);
    }
    const uint32_t before = ScreenEngineState.IdleFrames;
    Step(0, 0, 5000);
    EXPECT_EQ(ScreenEngineState.IdleFrames - before, 5u);
}

TEST_F(ScreenEngineTest, ThePadWordTakesBothLinkedMachinesAndNeverSelect) {
    Settle();
    const int16_t first = FindSymbolNumber("home_single");
    // With SELECT held nothing reaches the menus.
    for (int i = 0; i < 3; ++i) Step(PAD_SELECT | PAD_DOWN);
    Step();
    EXPECT_EQ(Selected(), first);
    // Alone, the other half of the slot is not read.
    Step(0, PAD_DOWN);
    Step();
    EXPECT_EQ(Selected(), first);
    // Linked, a button counts when either machine presses it, and the idle count stops.
    Link.link = 1;
    Step(0, PAD_DOWN);
    Step();
    EXPECT_EQ(Selected(), FindSymbolNumber("h_step"));
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(ScreenEngineState.IdleFrames, 0u);
    Link.link = 0;
}

TEST_F(ScreenEngineTest, AFailedLinkRaisesThePromptAndIgnoresThePad) {
    Settle();
    Link.link = 1;
    LinkErrors = LINK_DEAD_ERRORS;
    StepWithoutASlot(PAD_DOWN);
    EXPECT_EQ(ScreenEngineState.LinkDeadPrompt, 1);
    for (int i = 0; i < 5; ++i) StepWithoutASlot(PAD_DOWN);
    EXPECT_EQ(Selected(), FindSymbolNumber("home_single"));
    // A late half that is not yet counted as a dead link raises no prompt.
    ScreenEngineState.LinkDeadPrompt = 0;
    LinkErrors = LINK_DEAD_ERRORS - 1;
    StepWithoutASlot(PAD_DOWN);
    EXPECT_EQ(ScreenEngineState.LinkDeadPrompt, 0);
    // The link back, a slot both machines share: the prompt goes and the pad counts again.
    ScreenEngineState.LinkDeadPrompt = 1;
    LinkErrors = 0;
    Step(0, PAD_DOWN);
    EXPECT_EQ(ScreenEngineState.LinkDeadPrompt, 0);
    EXPECT_EQ(Selected(), FindSymbolNumber("h_step"));
    Link.link = 0;
}

TEST_F(ScreenEngineTest, EnterKillsAFailedLinkAndTheMenusSlideHome) {
    Settle();
    Select("h_go");
    Step(PAD_FACE_DOWN);
    Settle();
    const int16_t next = FindSymbolNumber("scr_next");
    ASSERT_EQ(CurrentScreen->Number, next);
    Link.link = 1;
    LinkErrors = LINK_DEAD_ERRORS;
    ScreenEngineState.LinkState = 2;
    // No tick fills the queue here: a paused tick ends the wait for the next slot at once.
    VBLPaused = 1;
    StepWithoutASlot(PAD_FACE_DOWN);
    VBLPaused = 0;
    EXPECT_EQ(Link.link, 0);
    EXPECT_EQ(LinkErrors.load(), 0u);
    EXPECT_EQ(MachineNumber.load(), 0);
    EXPECT_EQ(ScreenEngineState.LinkState, 0);
    EXPECT_EQ(ScreenEngineState.LinkDeadPrompt, 0);
    EXPECT_TRUE(Logged("\nLink Killed\n"));
    // In the same step, with Enter taken by the kill, the slide-out home starts, whatever the
    // history holds; the screen's own button was not chosen.
    EXPECT_EQ(ScreenEngineState.SlideOut, 1);
    EXPECT_EQ(ScreenEngineState.PendingHome, 1);
    EXPECT_EQ(ScreenEngineState.LinkKillTimer, 0);
    EXPECT_EQ(Events.size(), 0u);
    Settle();
    EXPECT_EQ(CurrentScreen, ScreenList);
    EXPECT_EQ(Selected(), FindSymbolNumber("home_single"));
    EXPECT_EQ(record.ScreenHistoryDepth, 0);
}

// The link fails while the screen changes: the change stands still with the menus, and Enter
// gives the link up there too; the change then ends alone and the menus slide home.
TEST_F(ScreenEngineTest, EnterGivesAFailedLinkUpInTheMiddleOfAChangeOfScreen) {
    Settle();
    Select("h_go");
    Link.link = 1;
    Step(0, PAD_FACE_DOWN);
    ASSERT_EQ(ScreenEngineState.SlideOut, 1);
    LinkErrors = LINK_DEAD_ERRORS;
    VBLPaused = 1;
    StepWithoutASlot();
    EXPECT_EQ(ScreenEngineState.LinkDeadPrompt, 1);
    EXPECT_EQ(Link.link, 1);
    StepWithoutASlot(PAD_FACE_DOWN);
    VBLPaused = 0;
    EXPECT_EQ(Link.link, 0);
    EXPECT_EQ(ScreenEngineState.LinkDeadPrompt, 0);
    Settle();
    EXPECT_EQ(CurrentScreen->Number, FindSymbolNumber("scr_next"));
    Step();
    Settle();
    EXPECT_EQ(CurrentScreen, ScreenList);
}

// What a linked step leaves of the menus, on a slot both machines share.
struct EngineTrace {
    int16_t screen, selected;
    uint8_t enterDelay, entering, slideIn, slideOut, heldEvent;
    uint16_t holdFrames;
    uint8_t prompt;
    bool operator==(const EngineTrace&) const = default;
};

void PrintTo(const EngineTrace& t, std::ostream* os) {
    *os << "screen " << t.screen << " selected " << t.selected << " delay " << int{t.enterDelay}
        << " entering " << int{t.entering} << " in " << int{t.slideIn} << " out " << int{t.slideOut}
        << " held " << int{t.heldEvent} << "/" << t.holdFrames << " prompt " << int{t.prompt};
}

// The other machine's buttons on each shared slot of the walk: Enter on h_go (the slide to the
// next screen), Down held there (a move, then its repeats), Enter again (home).
uint16_t WalkPads(int slot) {
    if (slot == 0 || slot == 100) return PAD_FACE_DOWN;
    if (slot >= 80 && slot < 96) return PAD_DOWN;
    return 0;
}
constexpr int WALK_SLOTS = 180;

struct Stall {
    int before;  // the shared slot it comes before
    int steps;   // steps whose wait gave up
    bool dead;   // the link counted as dead (the prompt shows), or a half only late
};

// The walk on the linked queue, with steps that have no shared slot before one of its slots:
// what each shared step left.
std::vector<EngineTrace> LinkedWalk(const Stall* stall) {
    Link.link = 1;
    ResetInputQueue();
    std::vector<EngineTrace> trace;
    for (int slot = 0; slot < WALK_SLOTS; ++slot) {
        if (stall != nullptr && stall->before == slot) {
            for (int i = 0; i < stall->steps; ++i) {
                // This machine's half is in, the other machine's is not.
                const uint16_t next =
                    static_cast<uint16_t>((InputQueue.ReadIndex + 1) % INPUT_SLOTS);
                InputQueue.SlotState[next] = 1;
                LinkErrors = stall->dead ? LINK_DEAD_ERRORS : 0;
                host::AdvanceClock(IDLE_COUNT_MS);
                WaitInputFrame(RunFrontEndStep);
                InputQueue.SlotState[next] = 0;
            }
            LinkErrors = 0;
        }
        const uint16_t next = static_cast<uint16_t>((InputQueue.ReadIndex + 1) % INPUT_SLOTS);
        InputQueue.Slots[next][0] = IdlePadPacket();
        InputQueue.Slots[next][1] = IdlePadPacket();
        InputQueue.Slots[next][1].Buttons = static_cast<uint16_t>(~WalkPads(slot));
        InputQueue.SlotState[next] = SLOT_COMPLETE;
        host::AdvanceClock(IDLE_COUNT_MS);
        WaitInputFrame(RunFrontEndStep);
        const ScreenEngineBlock& e = ScreenEngineState;
        trace.push_back({CurrentScreen->Number, CurrentScreen->Selected, e.EnterDelay, e.Entering,
                         e.SlideIn, e.SlideOut, e.HeldEvent, e.HoldFrames, e.LinkDeadPrompt});
    }
    Link.link = 0;
    return trace;
}

// Linked, the menus take one shared slot per step. A step whose wait gave up (the other
// machine's half late, or the link counted dead) is one the other machine never ran: the menus
// stand still in it, so every shared slot finds them as it would without it, in a transition,
// in a held button's repeats, and after the failed link's prompt.
TEST_F(ScreenEngineTest, LinkedStepsWithoutASharedSlotMoveNothing) {
    Settle();
    Select("h_go");
    const std::vector<EngineTrace> plain = LinkedWalk(nullptr);
    // The walk does what it says: the next screen idle before the Down, home at the end.
    ASSERT_EQ(plain[79].screen, FindSymbolNumber("scr_next"));
    ASSERT_EQ(plain[79].slideIn | plain[79].entering | plain[79].enterDelay, 0);
    ASSERT_EQ(plain[99].selected, FindSymbolNumber("n_home"));
    ASSERT_EQ(plain.back().screen, FindSymbolNumber("scr_home"));

    const Stall stalls[] = {
        {1, 1, true},     // the slide-out has begun
        {12, 4, false},   // further into the change of screen, a half late
        {85, 3, true},    // Down held
        {100, 2, true},   // the prompt up, and Enter on the slot after it
        {101, 6, false},  // the slide home has begun
    };
    for (const Stall& stall : stalls) {
        TearDown();
        SetUp();
        Settle();
        Select("h_go");
        EXPECT_EQ(LinkedWalk(&stall), plain) << "stalled before slot " << stall.before;
    }
}

// Linked, a character typed on this machine's keyboard is not in the shared slots: it does not
// hold the input on this machine alone, so a fresh press after it acts at once, as on the other.
TEST_F(ScreenEngineTest, LinkedATypedCharacterDoesNotHoldTheInput) {
    Settle();
    Select("h_step");
    Link.link = 1;
    Step(0, PAD_RIGHT);
    KeyArray keys{};
    keys.Keys[KEY_Q] = 0x80;
    KeyState.Store(keys);
    Step();
    Step();
    KeyState.Store(KeyArray{});
    Step(0, PAD_RIGHT);
    EXPECT_EQ(Events, (std::vector<int32_t>{MENU_EVENT_RIGHT, MENU_EVENT_RIGHT}));
    Link.link = 0;
}

// Each kind takes the pad its own way: a move to the neighbour on that side, or the event to
// the button; select on kinds 2 to 5 moves down instead.
TEST_F(ScreenEngineTest, EachKindTakesThePadItsOwnWay) {
    Settle();
    struct Row {
        const char *left, *right, *up, *down, *select;  // the selection after the press
        std::vector<int32_t> l, r, sel;                 // the events delivered
    };
    const Row sideMoves = {"g_left", "g_right", "g_up", "g_down", "g_mid", {}, {}, {6}};
    const Row sideEvents = {"g_mid", "g_mid", "g_up", "g_down", "g_down", {1}, {2}, {}};
    const struct {
        int16_t kind;
        Row row;
    } kinds[] = {
        {BUTTON_PLAIN, sideMoves},
        {BUTTON_STEPPER, sideEvents},
        {BUTTON_SLIDER, sideEvents},
        {BUTTON_FAST_STEPPER, sideEvents},
        {BUTTON_SPACER, {"g_left", "g_right", "g_up", "g_down", "g_down", {}, {}, {}}},
        {BUTTON_CHOOSER, {"g_mid", "g_mid", "g_up", "g_down", "g_mid", {1}, {2}, {6}}},
    };
    for (const auto& k : kinds) {
        const struct {
            uint16_t pad;
            const char* selected;
            std::vector<int32_t> events;
        } presses[] = {{PAD_LEFT, k.row.left, k.row.l},
                       {PAD_RIGHT, k.row.right, k.row.r},
                       {PAD_UP, k.row.up, {}},
                       {PAD_DOWN, k.row.down, {}},
                       {PAD_FACE_DOWN, k.row.select, k.row.sel}};
        for (const auto& press : presses) {
            SCOPED_TRACE("kind " + std::to_string(k.kind) + " pad " + std::to_string(press.pad));
            GridButton(k.kind);
            Step(press.pad);
            EXPECT_EQ(Selected(), FindSymbolNumber(press.selected));
            EXPECT_EQ(Events, press.events);
            const bool moved = std::string(press.selected) != "g_mid";
            EXPECT_EQ(Heard,
                      moved ? std::vector<std::string>{"move 15"} : std::vector<std::string>{});
            Step();
        }
    }
}

// The file screen's page state and the home screen's link state decide which inputs count.
TEST_F(ScreenEngineTest, ThePageAndTheLinkStateGateTheInputs) {
    Settle();
    const struct {
        uint8_t page, link;
        uint16_t pad;
        std::vector<int32_t> events;
        const char* selected;
    } cases[] = {
        {0, 0, PAD_LEFT, {1}, "g_mid"},
        {1, 0, PAD_LEFT, {1}, "g_mid"},
        {2, 0, PAD_LEFT, {}, "g_mid"},
        {3, 0, PAD_RIGHT, {}, "g_mid"},
        {4, 0, PAD_LEFT, {}, "g_mid"},
        {5, 0, PAD_RIGHT, {2}, "g_mid"},
        {0, 0, PAD_UP, {}, "g_up"},
        {1, 0, PAD_UP, {3}, "g_mid"},  // the file page takes up and down as events
        {1, 0, PAD_DOWN, {4}, "g_mid"},
        {5, 0, PAD_UP, {}, "g_mid"},
        {0, 1, PAD_DOWN, {}, "g_mid"},
        {0, 3, PAD_UP, {}, "g_mid"},
        {0, 0, PAD_FACE_DOWN, {6}, "g_mid"},
        {1, 0, PAD_FACE_DOWN, {6}, "g_mid"},
        {6, 0, PAD_FACE_DOWN, {}, "g_mid"},
        {7, 0, PAD_FACE_DOWN, {6}, "g_mid"},
        {11, 0, PAD_FACE_DOWN, {6}, "g_mid"},
        {12, 0, PAD_FACE_DOWN, {}, "g_mid"},
        {0, 1, PAD_FACE_DOWN, {}, "g_mid"},
        {0, 2, PAD_FACE_DOWN, {6}, "g_mid"},
        {0, 3, PAD_FACE_DOWN, {}, "g_mid"},
        {0, 0, PAD_START, {8}, "g_mid"},  // to the back button, g_back
        {0, 3, PAD_START, {8}, "g_mid"},
        {1, 0, PAD_START, {}, "g_mid"},
        {0, 1, PAD_START, {}, "g_mid"},
        {0, 2, PAD_START, {}, "g_mid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " link " + std::to_string(c.link) +
                     " pad " + std::to_string(c.pad));
        GridButton(BUTTON_CHOOSER);
        FilePageState = c.page;
        ScreenEngineState.LinkState = c.link;
        Step(c.pad);
        EXPECT_EQ(Events, c.events);
        EXPECT_EQ(Selected(), FindSymbolNumber(c.selected));
        FilePageState = 0;
        ScreenEngineState.LinkState = 0;
        Step();
    }
}

TEST_F(ScreenEngineTest, TypedCharactersReachOnlyThePagesThatTakeThem) {
    Settle();
    const struct {
        uint8_t page, link;
        bool delivered;
    } cases[] = {{1, 0, true},  {7, 0, true}, {11, 0, true}, {6, 0, false}, {12, 0, false},
                 {0, 0, false}, {1, 2, true}, {1, 1, false}, {1, 3, false}};
    KeyArray keys{};
    keys.Keys[KEY_Q] = 0x80;
    for (const auto& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.page) + " link " + std::to_string(c.link));
        GridButton(BUTTON_PLAIN);
        FilePageState = c.page;
        ScreenEngineState.LinkState = c.link;
        KeyState.Store(keys);
        Step();
        KeyState.Store(KeyArray{});
        Step();
        EXPECT_EQ(Events, c.delivered ? std::vector<int32_t>{'Q' * 256} : std::vector<int32_t>{});
        FilePageState = 0;
        ScreenEngineState.LinkState = 0;
    }
}

// An analogue pad's stick (byte 7) steers left below 0x60 and right above 0xa0; player 2's pad is
// read first, so player 1's stick wins when both point somewhere.
TEST_F(ScreenEngineTest, AnAnalogueStickStepsLeftAndRight) {
    Settle();
    const struct {
        uint8_t type1, stick1, type2, stick2;
        std::vector<int32_t> events;
    } cases[] = {
        {PAD_TYPE_ANALOGUE, 0x5F, PAD_TYPE_DIGITAL, 0x80, {MENU_EVENT_LEFT}},
        {PAD_TYPE_ANALOGUE, 0x60, PAD_TYPE_DIGITAL, 0x80, {}},
        {PAD_TYPE_ANALOGUE, 0xA0, PAD_TYPE_DIGITAL, 0x80, {}},
        {PAD_TYPE_ANALOGUE, 0xA1, PAD_TYPE_DIGITAL, 0x80, {MENU_EVENT_RIGHT}},
        {PAD_TYPE_DIGITAL, 0x00, PAD_TYPE_DIGITAL, 0x00, {}},
        {PAD_TYPE_DIGITAL, 0x80, PAD_TYPE_ANALOGUE, 0x00, {MENU_EVENT_LEFT}},
        {PAD_TYPE_ANALOGUE, 0xFF, PAD_TYPE_ANALOGUE, 0x00, {MENU_EVENT_RIGHT}},
        {PAD_TYPE_ANALOGUE, 0x80, PAD_TYPE_ANALOGUE, 0xFF, {MENU_EVENT_RIGHT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stick1) + " " + std::to_string(c.stick2));
        GridButton(BUTTON_CHOOSER);
        PadPacket pads[2] = {IdlePadPacket(), IdlePadPacket()};
        pads[0].Type = static_cast<uint8_t>(c.type1 << 4);
        pads[0].AnalogueBits = c.stick1;
        pads[1].Type = static_cast<uint8_t>(c.type2 << 4);
        pads[1].AnalogueBits = c.stick2;
        CurrentPads[0] = pads[0];
        CurrentPads[1] = pads[1];
        HandleFrontEndInput();
        EXPECT_EQ(Events, c.events);
        EXPECT_EQ(Selected(), FindSymbolNumber("g_mid"));
        Step();
    }
}

// The title section and sub-title of each screen, worked out on the step that enters it.
TEST_F(ScreenEngineTest, EachScreenIsEnteredWithItsSectionAndSubtitle) {
    Settle();
    const struct {
        const char* screen;
        int section;
        bool subtitle;  // the rule set's sub-title, else the product's
    } cases[] = {
        {"scr_mode", 1, false},      {"scr_options", 7, false}, {"scr_ctrl", 7, false},
        {"scr_sound", 7, false},     {"scr_file", 7, false},    {"scr_hiscore", 7, false},
        {"scr_screen", 7, false},    {"scr_cdplay", 7, false},  {"scr_gtype", 2, true},
        {"scr_goptions", 3, true},   {"scr_team1", 4, true},    {"scr_team2", 4, true},
        {"scr_circuit", 5, true},    {"scr_qualify", 6, true},  {"scr_carsetup", 10, true},
        {"scr_racesetup", 15, true}, {"scr_other", 0, true},    {"scr_home", 0, false},
    };
    for (const uint8_t arcade : {uint8_t{0}, uint8_t{1}}) {
        record.ArcadeMode = arcade;
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.screen) + (arcade ? " arcade" : " grand prix"));
            const auto [section, subtitle] = Enter(c.screen);
            EXPECT_EQ(section, c.section);
            EXPECT_EQ(subtitle, c.subtitle ? (arcade ? 1 : 2) : 0);
            EXPECT_EQ(ScreenEngineState.SubtitleKind, 0) << "only on the entering step";
        }
    }
}

// Leaving a screen keeps its selection as its default; a screen gone back to keeps its own
// selection, one gone forward to starts on its default, and home starts on "home_single".
TEST_F(ScreenEngineTest, ScreensRememberTheirSelection) {
    Settle();
    const int16_t home = FindSymbolNumber("scr_home");
    Select("h_go");
    Step(PAD_FACE_DOWN);
    Settle();
    ASSERT_EQ(CurrentScreen->Number, FindSymbolNumber("scr_next"));
    EXPECT_EQ(Selected(), FindSymbolNumber("n_back")) << "the screen's default button";

    // Back with Esc from another button: the back button's function, the whoosh on the left.
    CurrentScreen->Selected = FindSymbolNumber("n_home");
    Heard.clear();
    Step(PAD_START);
    Settle();
    ASSERT_EQ(CurrentScreen->Number, home);
    EXPECT_EQ(Selected(), FindSymbolNumber("h_go")) << "home kept what it had";
    EXPECT_EQ(record.ScreenHistoryDepth, 0);
    EXPECT_NE(std::find(Heard.begin(), Heard.end(), "pan 20 15 0"), Heard.end());

    Step(PAD_FACE_DOWN);
    Settle();
    EXPECT_EQ(Selected(), FindSymbolNumber("n_home")) << "what it had when left";

    // The slide home of a killed link.
    ScreenEngineState.PendingForward = 0;
    ScreenEngineState.PendingHome = 1;
    ScreenEngineState.SlideOut = 1;
    Settle();
    EXPECT_EQ(CurrentScreen->Number, home);
    EXPECT_EQ(Selected(), FindSymbolNumber("home_single"));
    EXPECT_EQ(ScreenEngineState.PendingHome, 0);
    EXPECT_EQ(record.ScreenHistoryDepth, 0);
}

// Back takes the entry at the history's depth less one; arriving on the home screen empties the
// history whatever it held.
TEST_F(ScreenEngineTest, BackTakesTheLastEntryAndHomeEmptiesTheHistory) {
    Settle();
    const uint16_t home = static_cast<uint16_t>(FindSymbolNumber("scr_home"));
    const uint16_t next = static_cast<uint16_t>(FindSymbolNumber("scr_next"));
    const uint16_t grid = static_cast<uint16_t>(FindSymbolNumber("scr_grid"));
    const struct {
        std::vector<uint16_t> history;
        uint16_t screen;
        uint8_t depth;
    } cases[] = {
        {{next, grid, home}, home, 0},
        {{home, home, grid}, grid, 2},
        {{home, grid}, grid, 1},
        {{grid}, grid, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.history.size());
        Enter("scr_next");
        record.ScreenHistoryDepth = static_cast<uint8_t>(c.history.size());
        for (size_t i = 0; i < c.history.size(); ++i) record.ScreenHistory[i] = c.history[i];
        menu_return(MENU_EVENT_SELECT, 0, 0);
        Settle();
        EXPECT_EQ(CurrentScreen->Number, c.screen);
        EXPECT_EQ(record.ScreenHistoryDepth, c.depth);
    }
    // Forward pushes the screen left.
    Enter("scr_grid");
    record.ScreenHistoryDepth = 2;
    Enter("scr_next");
    EXPECT_EQ(record.ScreenHistoryDepth, 3);
    EXPECT_EQ(uint16_t{record.ScreenHistory[2]}, grid);
}

TEST_F(ScreenEngineTest, QuittingForARaceWritesTheRecord) {
    Settle();
    record.DemoMode = 1;
    menu_quit(MENU_EVENT_SELECT, 0, 0);
    EXPECT_EQ(ScreenEngineState.LeaveFrontEnd, 1);
    EXPECT_EQ(record.DemoMode, 0);
    EXPECT_EQ(uint32_t{record.ScreenWidth}, 640u);
    EXPECT_EQ(uint32_t{record.ScreenHeight}, 240u);
}

}  // namespace
