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
#include "game/race/game_vars.h"
#include "game/race/race_program.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "platform/entry.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "program/program_hooks.h"
#include "tests/support/game_run.h"

namespace {

// Frames each session runs before the test ends it.
constexpr int SESSION_FRAMES = 40;

struct SessionSeen : testing_support::QuickRaceWalk {
    bool raceRun = false;
    int framesInSession = 0;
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
    s.WalkToQuickRace(s.raceRun);
}

class RaceSessionsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::GameStart start;
        start.debug = &debug;
        ASSERT_TRUE(testing_support::StartGame(start));
        ProgramHooks.RunRace = RaceFromQualifying;
        seen.debug = &debug;
        Seen = &seen;
        FrontEndFrameObserver = MenuFrame;
        SessionEndObserver = SessionEnded;
        testing_support::ObserveRaceFrames(SessionFrame);
    }
    void TearDown() override {
        testing_support::StopGame();
        Seen = nullptr;
    }
    std::vector<std::string> debug;
    SessionSeen seen;
};

TEST_F(RaceSessionsRunTest, QualifyingGoesOnToTheRaceAndTheNextRoundReloads) {
    EXPECT_EQ(testing_support::RunGame(), 0);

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
