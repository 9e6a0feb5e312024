// Program entry: the control loop between the programs, the language file, the window
// procedure's focus rules, the keyboard hook and the start-up as a whole.
#include "platform/entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/headless/headless.h"
#include "host/host.h"
#include "host/keys.h"
#include "host/window.h"
#include "platform/debug.h"
#include "platform/display_shifts.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "platform/save_file.h"
#include "tests/support/support.h"
#include "tools/lang_file_writer.h"

namespace {

// What the stand-ins saw, in order.
std::vector<std::string> Events;

// How each stand-in program leaves: Quit and NextRun on return, taken in turn.
struct Outcome {
    // Nonzero asks the loop to end, unless nextRun asks for the credits.
    int32_t quit;
    // 0 is the normal next step, 1 the sequence after a race, and 3 the credits asked for in the
    // menus.
    int32_t nextRun;
};
std::vector<Outcome> FrontEndOutcomes, RaceOutcomes, SequenceOutcomes;
// Each counter is also the index of the next outcome in its list, so lists and counters have to be
// reset together.
size_t FrontEndCalls, RaceCalls, SequenceCalls;

// The phase and menu input mode at the moment of the call, such as " p2 m0" in a race. The loop
// must set both before it starts a program, or the recorded text differs.
std::string Words() {
    return " p" + std::to_string(ProgramPhase.load()) + " m" + std::to_string(MenuInputMode.load());
}

// Leaves with the next outcome; past the end of the list (or when a loop runs away) it quits.
void Leave(const std::vector<Outcome>& outcomes, size_t& calls) {
    // The default quits, so a test that lists no outcomes gets exactly one front-end call and then
    // the end of the loop.
    Outcome outcome{1, NEXT_RUN_NORMAL};
    if (calls < outcomes.size() && Events.size() < 100) outcome = outcomes[calls];
    // Counted even past the end of the list, so the counters give the true number of calls.
    ++calls;
    Quit = outcome.quit;
    NextRun = outcome.nextRun;
}

uint32_t RecordingFrontEnd() {
    // NextRun is recorded as the loop left it, before Leave overwrites it.
    Events.push_back("front" + Words() + " n" + std::to_string(NextRun.load()));
    Leave(FrontEndOutcomes, FrontEndCalls);
    return 0;
}

uint32_t RecordingRace(GameRecord* record) {
    // The loop must hand over the global Record; with another pointer the event text gets a suffix
    // that no expected list contains.
    Events.push_back("race" + Words() + (record == Record ? "" : " other record"));
    Leave(RaceOutcomes, RaceCalls);
    // A race that qualifies for a hiscore table names the sequence to run.
    if (NextRun == NEXT_RUN_SEQUENCE) Record->SequenceKind = SEQUENCE_GP_HISCORE;
    return 0;
}

uint32_t RecordingSequence() {
    // Quit is recorded too: the loop must have cleared it before the sequence starts, even when
    // the menus left with it set.
    Events.push_back("sequence" + Words() + " k" + std::to_string(Record->SequenceKind) + " q" +
                     std::to_string(Quit.load()));
    Leave(SequenceOutcomes, SequenceCalls);
    return 0;
}

void RecordingLoadingPicture() {
    Events.push_back("loading");
}
void RecordingPoolReset() {
    Events.push_back("pool");
}
void RecordingTrapVBL() {
    Events.push_back("trap vbl");
}
void RecordingStopVBL() {
    Events.push_back("stop vbl");
}
void RecordingStartSound() {
    Events.push_back("start sound");
}
void RecordingStopSound() {
    Events.push_back("stop sound");
}
// Replaces the main buffer allocator to simulate running out of memory.
void* NoMainBuffer(size_t) {
    return nullptr;
}

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host::Start(testing_support::HeadlessSettings(data_.path())));
        host::SetDebugSink(testing_support::CollectDebugText, &debug_);

        ProgramHooks = PlatformProgramHooks();
        ProgramHooks.RunFrontEnd = RecordingFrontEnd;
        ProgramHooks.RunRace = RecordingRace;
        ProgramHooks.RunSequence = RecordingSequence;
        ProgramHooks.ShowLoadingPicture = RecordingLoadingPicture;
        ProgramHooks.ResetMemoryPool = RecordingPoolReset;
        ProgramHooks.TrapVBL = RecordingTrapVBL;
        ProgramHooks.StopVBL = RecordingStopVBL;
        ProgramHooks.StartSoundTimer = RecordingStartSound;
        ProgramHooks.StopSoundTimer = RecordingStopSound;

        ResetWords();
    }

    // Fresh stand-in records, control words and record for one run of the loop.
    void ResetWords() {
        // Called once per table row as well as from SetUp, since the loop changes these words and
        // a later row would otherwise start from the state an earlier one left.
        Events.clear();
        FrontEndOutcomes.clear();
        RaceOutcomes.clear();
        SequenceOutcomes.clear();
        FrontEndCalls = RaceCalls = SequenceCalls = 0;
        Quit = 0;
        NextRun = NEXT_RUN_NORMAL;
        ProgramPhase = PHASE_STARTUP;
        // Starts at 1, the value expected in the menus and sequences; the loop has to bring it to
        // 0 for a race and back afterwards.
        MenuInputMode = 1;
        VBLPaused = 0;
        AppActive = 1;
        CtrlDown = 0;
        IntroKeyPressed = 0;
        record_ = GameRecord{};
        // Starts as the credits kind, which shows as k2. Only RecordingRace changes it, to k1, so
        // the event text tells whether the sequence came from the menus or from a race.
        record_.SequenceKind = SEQUENCE_GP_HISCORE_CREDITS;
        // Points at the fixture's own record, so the loop can run without a main buffer.
        Record = &record_;
    }

    // Undoes both SetUp and whatever WinMain left behind. One test also calls it between its
    // cases, so it must leave a state from which SetUp can run again.
    void TearDown() override {
        ProgramHooks = PlatformProgramHooks();
        host::headless::FailWindowCreation(false);
        host::headless::FailHotKeys(false);
        // The sink writes into debug_, which dies with the fixture, so it is detached first.
        host::SetDebugSink(nullptr, nullptr);
        host::Stop();
        // Only a test that ran WinMain has a main buffer. The pool is made to forget it before the
        // memory is freed, so that it keeps no pointers into it.
        if (MainBuffer) {
            ForgetMemoryPool();
            std::free(MainBuffer);
            MainBuffer = nullptr;
        }
        // It pointed either into the freed buffer or at record_, which is about to go.
        Record = nullptr;
    }

    // Writes "ingame\lang.txt" under the data root with the given text.
    void WriteLanguageFile(const std::string& text) {
        ASSERT_TRUE(tools::WriteLangFile(data_.path(), text));
    }

    bool DebugSaid(const std::string& text) const { return testing_support::HasLine(debug_, text); }

    testing_support::TempDir data_;
    std::vector<std::string> debug_;
    GameRecord record_{};
};

TEST_F(EntryTest, ControlLoopRunsTheProgramsEachOutcomeAsks) {
    struct Case {
        const char* name;
        std::vector<Outcome> frontEnd, race, sequence;
        std::vector<std::string> expected;
    };
    const std::string front = "front p1 m1 n0";
    // Each outcome is {quit, nextRun}. In the second row the menus leave with {1, 3}: the credits
    // request outweighs the quit, so the pool is reset, the loading picture shown and the sequence
    // run with q0, and then the menus return. A race needs only the loading picture before it. A
    // race leaving with {0, 1} leads to the hiscore sequence with k1, and a quit from a race or
    // sequence ends the loop without going back to the menus.
    const std::vector<Case> cases = {
        {"quit in the menus", {{1, 0}}, {}, {}, {front}},
        {"credits from the menus, then quit",
         {{1, 3}, {1, 0}},
         {},
         {{0, 0}},
         {front, "pool", "loading", "sequence p3 m1 k2 q0", front}},
        {"credits requested without quitting",
         {{0, 3}, {1, 0}},
         {},
         {{0, 0}},
         {front, "pool", "loading", "sequence p3 m1 k2 q0", front}},
        {"window closed during the credits",
         {{1, 3}},
         {},
         {{1, 0}},
         {front, "pool", "loading", "sequence p3 m1 k2 q0"}},
        {"race, back to the menus",
         {{0, 0}, {1, 0}},
         {{0, 0}},
         {},
         {front, "loading", "race p2 m0", front}},
        {"race, hiscore entry, menus",
         {{0, 0}, {1, 0}},
         {{0, 1}},
         {{0, 0}},
         {front, "loading", "race p2 m0", "pool", "loading", "sequence p3 m1 k1 q0", front}},
        {"two races in a row",
         {{0, 0}, {0, 0}, {1, 0}},
         {{0, 0}, {0, 0}},
         {},
         {front, "loading", "race p2 m0", front, "loading", "race p2 m0", front}},
        {"quit during the race", {{0, 0}}, {{1, 0}}, {}, {front, "loading", "race p2 m0"}},
        {"quit during the hiscore entry",
         {{0, 0}},
         {{0, 1}},
         {{1, 0}},
         {front, "loading", "race p2 m0", "pool", "loading", "sequence p3 m1 k1 q0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetWords();
        FrontEndOutcomes = c.frontEnd;
        RaceOutcomes = c.race;
        SequenceOutcomes = c.sequence;
        RunControlLoop();
        EXPECT_EQ(Events, c.expected);
        // However a case gets there, the loop returns only with Quit set.
        EXPECT_EQ(Quit.load(), 1);
    }
}

TEST_F(EntryTest, LanguageComesFromTheFirstThreeCharacters) {
    struct Case {
        const char* text;  // nullptr: no file
        uint8_t language;
        const char* refused;  // the code shown when the file is refused, or nullptr
    };
    const Case cases[] = {
        {nullptr, 0, nullptr},  {"", 0, ""},         {"EN", 0, "EN"},       {"DEU", 0, "DEU"},
        {"ENG", 0, nullptr},    {"FRC", 1, nullptr}, {"GER", 2, nullptr},   {"SPN", 3, nullptr},
        {"ITL", 4, nullptr},    {"JPN", 5, nullptr}, {"JPN\n", 5, nullptr}, {"ENGLISH", 0, nullptr},
        {"GERMAN", 2, nullptr}, {"eng", 0, "eng"},   {"frc", 0, "frc"},     {"\x1b[2J", 0, "..2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(no file)");
        // Removes what the case before wrote, so that its file cannot answer for this one.
        std::filesystem::remove_all(data_.File("INGAME"));
        debug_.clear();
        if (c.text) WriteLanguageFile(c.text);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadLanguageFile(), c.language);
        const std::string said = testing::internal::GetCapturedStderr();
        // Said only when there is no file; an empty file is there but refused, with an empty code
        // in the message.
        EXPECT_EQ(DebugSaid("language file NOT found"), c.text == nullptr);
        // A file that names no language is said once, on standard error and in the debug text.
        const std::string message =
            c.refused ? std::string("ingame\\lang.txt cannot be used: \"") + c.refused +
                            "\" is not one of ENG, FRC, GER, SPN, ITL and JPN; the texts are in "
                            "English"
                      : "";
        // Standard error gets the program's prefix and a line end; the debug text is the bare
        // message.
        EXPECT_EQ(said, c.refused ? "kestrel: " + message + "\n" : "");
        if (c.refused) {
            EXPECT_TRUE(DebugSaid(message));
        }
    }
}

TEST_F(EntryTest, AFifoAsTheLanguageFileIsNotWaitedFor) {
    std::filesystem::create_directories(data_.File("ingame"));
    // Opening a FIFO for reading normally blocks until a writer appears, which would hang the
    // start-up. The reader has to treat it like a missing file and return 0.
    ASSERT_TRUE(testing_support::MakeFifo(data_.File("ingame/lang.txt")));
    EXPECT_TRUE(testing_support::ReturnsPromptly(data_.File("ingame/lang.txt"),
                                                 [] { EXPECT_EQ(ReadLanguageFile(), 0); }));
    EXPECT_TRUE(DebugSaid("language file NOT found"));
}

TEST_F(EntryTest, FocusChangesPauseTheTimersOnlyOnceAProgramRuns) {
    struct Case {
        int32_t phase;
        uint32_t message;
        std::vector<std::string> expected;
        int32_t pausedAfter;
    };
    const Case cases[] = {
        {PHASE_STARTUP, host::WM_KILLFOCUS, {}, 0},
        {PHASE_STARTUP, host::WM_SETFOCUS, {}, 0},
        {PHASE_FRONT_END, host::WM_KILLFOCUS, {"stop vbl", "stop sound"}, 1},
        {PHASE_FRONT_END, host::WM_SETFOCUS, {"trap vbl", "start sound"}, 0},
        {PHASE_RACE, host::WM_KILLFOCUS, {"stop vbl", "stop sound"}, 1},
        {PHASE_SEQUENCE, host::WM_SETFOCUS, {"trap vbl", "start sound"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.phase) + " " + std::to_string(c.message));
        Events.clear();
        debug_.clear();
        ProgramPhase = c.phase;
        // Starts opposite to the value expected afterwards, so a handler that leaves the word
        // alone is caught. During start-up it begins at 0 and has to stay there.
        VBLPaused = c.message == host::WM_SETFOCUS ? 1 : 0;
        if (c.phase == PHASE_STARTUP) VBLPaused = 0;
        EXPECT_EQ(WndProc(1, c.message, 0, 0), 0);
        // The order counts: the tick is stopped or started before the sound timer.
        EXPECT_EQ(Events, c.expected);
        EXPECT_EQ(VBLPaused.load(), c.pausedAfter);
        // The debug line is said in every phase, also during start-up, when the timers are left
        // alone.
        EXPECT_TRUE(DebugSaid(c.message == host::WM_SETFOCUS ? "focus regained" : "focus lost"));
    }
}

TEST_F(EntryTest, WindowProcedureKeepsTheControlWords) {
    ProgramPhase = PHASE_STARTUP;
    EXPECT_EQ(WndProc(1, host::WM_KEYDOWN, host::VK_SPACE, 0), 0);
    EXPECT_EQ(IntroKeyPressed, 1);

    IntroKeyPressed = 0;
    ProgramPhase = PHASE_FRONT_END;
    WndProc(1, host::WM_KEYDOWN, host::VK_SPACE, 0);
    // The intro key is noted only during start-up; in the menus the same key press leaves the word
    // at 0.
    EXPECT_EQ(IntroKeyPressed, 0);

    WndProc(1, host::WM_ACTIVATEAPP, 0, 0);
    EXPECT_EQ(AppActive.load(), 0);
    WndProc(1, host::WM_ACTIVATEAPP, 1, 0);
    EXPECT_EQ(AppActive.load(), 1);

    // The paint message is answered with 1, unlike the other messages tried here, which return 0.
    EXPECT_EQ(WndProc(1, host::WM_PAINT, 0, 0), 1);
    for (uint32_t swallowed : {host::WM_SYSCOMMAND, host::WM_HOTKEY, host::WM_SYSKEYDOWN,
                               host::WM_MOVING, host::WM_ENTERMENULOOP})
        EXPECT_EQ(WndProc(1, swallowed, HOTKEY_ALT_TAB, 0), 0);
    // None of the swallowed messages ends the program or touches the timers; of the messages sent
    // here only WM_DESTROY, below, sets Quit.
    EXPECT_EQ(Quit.load(), 0);
    EXPECT_TRUE(Events.empty());

    WndProc(1, host::WM_DESTROY, 0, 0);
    EXPECT_EQ(Quit.load(), 1);
}

TEST_F(EntryTest, KeyboardHookSwallowsAltTabAndCtrlEsc) {
    const intptr_t released = static_cast<intptr_t>(KEY_FLAG_RELEASED);
    const intptr_t alt = static_cast<intptr_t>(KEY_FLAG_ALT_HELD);
    struct Step {
        const char* what;
        uintptr_t vk;
        intptr_t flags;
        intptr_t result;
        int32_t ctrlAfter;
    };
    // One sequence of key events: the Ctrl state carries from step to step.
    const Step steps[] = {
        {"Esc alone", host::VK_ESCAPE, 0, 0, 0},
        {"Ctrl down", host::VK_CONTROL, 0, 0, 1},
        {"Esc with Ctrl", host::VK_ESCAPE, 0, 1, 1},
        {"Esc released with Ctrl", host::VK_ESCAPE, released, 1, 1},
        {"Tab with Ctrl", host::VK_TAB, 0, 0, 1},
        {"Ctrl up", host::VK_CONTROL, released, 0, 0},
        {"Esc after Ctrl released", host::VK_ESCAPE, 0, 0, 0},
        {"Alt+Tab", host::VK_TAB, alt, 1, 0},
        {"Alt+Tab released", host::VK_TAB, alt | released, 1, 0},
        {"Tab alone", host::VK_TAB, 0, 0, 0},
        {"Alt+Esc (left to its hot key)", host::VK_ESCAPE, alt, 0, 0},
        {"Ctrl down with Alt", host::VK_CONTROL, alt, 0, 1},
        {"Ctrl released", host::VK_CONTROL, released | alt, 0, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(KeyboardHookProc(0, s.vk, s.flags), s.result);
        EXPECT_EQ(CtrlDown, s.ctrlAfter);
    }
}

TEST_F(EntryTest, StartUpPlacesEverythingInTheMainBufferAndShutsDown) {
    WriteLanguageFile("SPN");
    // Cleared so that a valid pointer in the menus can only come from WinMain.
    Record = nullptr;
    struct Seen {
        bool recordPlaced, seedAndDefaults, hooked, shifts, cursorHidden;
        uint8_t language, sequenceKind;
        int32_t phase;
    };
    // Static because the hook is a plain function pointer: the lambda may not capture, but it can
    // reach a static local. It is reset on the next line since it outlives a single run of the
    // test.
    static Seen seen;
    seen = Seen{};
    // Takes the place of the menus and looks at the state from inside the running program, because
    // the shut-down undoes part of it, such as the hook and the hidden cursor.
    ProgramHooks.RunFrontEnd = [] {
        seen.recordPlaced = MainBuffer && Record == reinterpret_cast<GameRecord*>(
                                                        MainBuffer + MAIN_BUFFER_RECORD_OFFSET);
        seen.seedAndDefaults = Record && Record->RandomSeed == 12345 && Record->LoadDefaults == 1;
        seen.hooked = KeyboardHook != 0 && MainWindow != 0;
        seen.shifts = PosShiftX == 1 && PosShiftY == 1 && SizeShiftW == 1 && SizeShiftH == 1 &&
                      GlyphShiftW == 1 && GlyphShiftH == 1;
        seen.language = Record ? Record->Language : 0xFF;
        seen.sequenceKind = Record ? Record->SequenceKind : 0xFF;
        seen.phase = ProgramPhase;
        // The cursor's display count is below 0 while hidden: one show brings it back to 0.
        seen.cursorHidden = host::ShowCursor(true) == 0;
        // Takes back the show used for the measurement, so the shut-down finds the count as the
        // start-up left it.
        host::ShowCursor(false);
        // Ends the control loop after this one call.
        Quit = 1;
        return uint32_t{0};
    };
    // Zeroed first, so the ones seen in the menus must have been set by the start-up.
    PosShiftX = PosShiftY = SizeShiftW = SizeShiftH = GlyphShiftW = GlyphShiftH = 0;

    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    EXPECT_TRUE(seen.recordPlaced);
    EXPECT_TRUE(seen.seedAndDefaults);
    EXPECT_TRUE(seen.hooked);
    EXPECT_TRUE(seen.shifts);
    EXPECT_TRUE(seen.cursorHidden) << "the mouse cursor is hidden over the game";
    EXPECT_EQ(seen.language, 3);
    EXPECT_EQ(seen.sequenceKind, SEQUENCE_GP_HISCORE_CREDITS);
    EXPECT_EQ(seen.phase, PHASE_FRONT_END);
    // The main buffer starts zero-filled: the record's untouched bytes are 0.
    EXPECT_EQ(Record->DemoMode, 0);
    // The record is still readable after WinMain returns: the main buffer stays allocated until
    // TearDown frees it.
    EXPECT_EQ(Record->IdleRuns, 0);
    EXPECT_TRUE(DebugSaid("Entering Program Control Loop"));
    // The shut-down writes the save slots, stops the tick and removes the hook.
    EXPECT_EQ(Events, std::vector<std::string>{"stop vbl"});
    // The handle is cleared as well as the hook removed, so 0 again means that no hook is
    // installed.
    EXPECT_EQ(KeyboardHook, 0u);
    // The folder starts without a save file, so the shut-down must have written it whole.
    EXPECT_EQ(std::filesystem::file_size(data_.File("save.dat")), SAVE_FILE_SIZE);
    // ... and shows the cursor again: its count is back at 0, one hide takes it below.
    EXPECT_EQ(host::ShowCursor(false), -1);
    // Evens out the hide just made for the check.
    host::ShowCursor(true);
}

TEST_F(EntryTest, StartUpFailuresEndTheProgramOrOnlyReachTheDebugOutput) {
    struct Case {
        const char* name;
        bool failWindow, failMainBuffer, failHotKeys;
        int status;
        const char* debugText;  // said through the debug output, or nullptr
        const char* boxText;    // shown in a box without owner, or nullptr
        bool reachesTheMenus;
    };
    // Losing the window or the main buffer ends the program with status 1 before the menus; lost
    // hot keys are only reported and the game goes on. The row that reaches the menus has to stay
    // last: debug_ is not emptied between rows, and the earlier ones expect that the loop's entry
    // line was never said.
    const Case cases[] = {
        {"no window", true, false, false, 1, nullptr, "Create Window Failed", false},
        {"no main buffer", false, true, false, 1, "unable to allocate main buffer - scary", nullptr,
         false},
        {"hot keys taken", false, false, true, 0, "horror", nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets a fresh host and fresh words, as WinMain expects to run from a clean
        // start. The failure switches come after SetUp, because TearDown turns them off and SetUp
        // reinstalls the hooks.
        TearDown();
        SetUp();
        host::headless::FailWindowCreation(c.failWindow);
        host::headless::FailHotKeys(c.failHotKeys);
        if (c.failMainBuffer) ProgramHooks.AllocateMainBuffer = NoMainBuffer;
        host::headless::ClearMessageBoxes();

        // No outcomes are listed, so a front end that is reached quits on its first call and
        // WinMain returns.
        EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), c.status);
        if (c.debugText) {
            EXPECT_TRUE(DebugSaid(c.debugText));
        }
        const auto boxes = host::headless::MessageBoxes();
        if (c.boxText) {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, c.boxText);
            EXPECT_EQ(boxes[0].caption, "It's an error");
            EXPECT_EQ(boxes[0].flags, host::MB_OK);
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        // One call or none: this tells a failure that stops the start-up from one that is merely
        // reported.
        EXPECT_EQ(FrontEndCalls, c.reachesTheMenus ? 1u : 0u);
        EXPECT_EQ(DebugSaid("Entering Program Control Loop"), c.reachesTheMenus);
        if (c.failMainBuffer) {
            EXPECT_EQ(MainBuffer, nullptr);
        }
    }
}

TEST_F(EntryTest, ErrorBoxShowsTheTextOnTheMainWindow) {
    host::headless::ClearMessageBoxes();
    // Called without WinMain, so the box must also work before the program has created its window.
    ShowErrorBox("Timer setup error");
    const auto boxes = host::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Timer setup error");
    EXPECT_EQ(boxes[0].flags, host::MB_ICONEXCLAMATION);
}

}  // namespace
