// The race program's sessions one after another, the whole program on the headless host with the
// fast clock and the default data: the quick race from the home screen, started at qualifying.
// Qualifying ended with exit code 5 goes straight on to the race on the circuit already loaded;
// the race left with exit code 6 (the next round) loads the circuit again and starts from the
// record's session; a quit (code 4) then goes back to the menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "game/game_vars.h"
#include "game/race_program.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "host/host.h"
#include "platform/control_words.h"
#include "platform/entry.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "program/program_hooks.h"
#include "tests/support/race_pages.h"
#include "tests/support/support.h"
#include "tools/lang_file_writer.h"

namespace {

// Frames each session runs before the test ends it.
constexpr int SESSION_FRAMES = 40;

struct SessionSeen {
    bool keysPressed = false;
    bool backInMenus = false;
    bool raceRun = false;
    int menuFrames = 0;
    int framesInSession = 0;
    uint64_t lastFrame = 0;
    // Per session: its number, and the circuit loads made by its end.
    std::vector<int> sessions;
    std::vector<int> loadsAtEnd;
    std::vector<uint16_t> exits;  // the exit code each session ended with
    const std::vector<std::string>* debug = nullptr;
};
SessionSeen* Seen = nullptr;

int Loads() {
    const std::vector<std::string>& lines = *Seen->debug;
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("FINAL MALLOC", 0) == 0;
    }));
}

// The exit each session is given in turn: qualifying over, the next round, back to the menus.
uint16_t ExitFor(size_t session) {
    static const uint16_t exits[] = {RACE_EXIT_SESSION_OVER, RACE_EXIT_CONTINUE, RACE_EXIT_QUIT};
    return session < 3 ? exits[session] : uint16_t{RACE_EXIT_QUIT};
}

void SessionFrame() {
    SessionSeen& s = *Seen;
    if (GameVars.RaceExit != RACE_EXIT_NONE) return;
    if (s.framesInSession == 0) s.sessions.push_back(GameVars.Session);
    if (++s.framesInSession < SESSION_FRAMES) return;
    // The session's own end: an exit code and the fade-out.
    GameVars.RaceExit = ExitFor(s.exits.size());
    FadeOut(16);
}

void Executed(const uint8_t*, uint32_t, void*) {
    SessionSeen& s = *Seen;
    if (ProgramPhase.load() != PHASE_RACE) return;
    const uint64_t n = host::PresentedFrameCount();
    if (n == s.lastFrame) return;
    s.lastFrame = n;
    if (testing_support::PassRacePages()) return;
    SessionFrame();
}

// After the session's end (and the race's end-of-race menu): the exit the session was given.
void SessionEnded() {
    SessionSeen& s = *Seen;
    const uint16_t exit = ExitFor(s.exits.size());
    s.exits.push_back(GameVars.RaceExit);
    s.loadsAtEnd.push_back(Loads());
    GameVars.RaceExit = exit;
    s.framesInSession = 0;
}

uint32_t RaceFromQualifying(GameRecord* record) {
    record->Session = SESSION_QUALIFY;
    Seen->raceRun = true;
    return DefaultProgramHooks().RunRace(record);
}

void MenuFrame() {
    SessionSeen& s = *Seen;
    ++s.menuFrames;
    if (s.raceRun) {
        s.backInMenus = true;
        host::headless::SimulateClose();
        return;
    }
    static const char* const keys[] = {"Down", "Return"};
    const int at = s.menuFrames - 30;
    if (at < 0 || s.keysPressed) return;
    const int key = at / 8;
    if (key >= 2) {
        s.keysPressed = true;
        return;
    }
    host::headless::SimulateKey(keys[key], at % 8 < 4);
}

class RaceSessionsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::CopyDefaultData(data.path());
        ASSERT_TRUE(tools::WriteLangFile(data.path(), "ENG"));
        ASSERT_TRUE(host::Start(testing_support::HeadlessSettings(data.path())));
        host::SetDebugSink(testing_support::CollectDebugText, &debug);
        InstallProgram();
        ProgramHooks.RunRace = RaceFromQualifying;
        FrontEndSound = SilentFrontEndSound();
        Quit = 0;
        NextRun = NEXT_RUN_NORMAL;
        ProgramPhase = PHASE_STARTUP;
        MenuInputMode = 1;
        AppActive = 1;
        Record = nullptr;
        seen.debug = &debug;
        Seen = &seen;
        FrontEndFrameObserver = MenuFrame;
        SessionEndObserver = SessionEnded;
        host::SetExecuteObserver(Executed, nullptr);
        host::headless::SimulateKey("Space", true);
    }
    void TearDown() override {
        host::SetExecuteObserver(nullptr, nullptr);
        SessionEndObserver = nullptr;
        FrontEndFrameObserver = nullptr;
        Seen = nullptr;
        FrontEndSound = SilentFrontEndSound();
        ProgramHooks = PlatformProgramHooks();
        host::SetDebugSink(nullptr, nullptr);
        host::Stop();
        if (MainBuffer) {
            ForgetMemoryPool();
            std::free(MainBuffer);
            MainBuffer = nullptr;
        }
        Record = nullptr;
    }
    testing_support::TempDir data;
    std::vector<std::string> debug;
    SessionSeen seen;
};

TEST_F(RaceSessionsRunTest, QualifyingGoesOnToTheRaceAndTheNextRoundReloads) {
    host::headless::SimulateKey("Space", false);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);

    EXPECT_TRUE(seen.backInMenus);
    // Qualifying, the race on the same load, qualifying again on a new load.
    ASSERT_EQ(seen.sessions, (std::vector<int>{SESSION_QUALIFY, SESSION_RACE, SESSION_QUALIFY}));
    EXPECT_EQ(seen.loadsAtEnd, (std::vector<int>{1, 1, 2}));
    ASSERT_EQ(seen.exits.size(), 3u);
    EXPECT_EQ(seen.exits[0], RACE_EXIT_SESSION_OVER);  // practice and qualifying end at once
    EXPECT_EQ(seen.exits[2], RACE_EXIT_QUIT);
    EXPECT_EQ(Loads(), 2);
}

}  // namespace
