// A Grand Prix championship won, the whole program on the headless host with the fast clock and
// the default data: the quick race of the home screen, made the last round of a championship
// whose earlier rounds left the player first in the standings. He retires a few frames into the
// race and passes its pages; after them come the winner's sequence, the initials entry of the
// championship table (confirmed at once), and then the credits (the window is closed once they
// have started).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/credits/credits.h"
#include "frontend/engine/front_end.h"
#include "frontend/hiscore/hiscore_program.h"
#include "game/menus/pause_menu.h"
#include "game/race/game_vars.h"
#include "game/race/race_program.h"
#include "host/headless/headless.h"
#include "platform/entry.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "race/rosters.h"
#include "sound/voices.h"
#include "tests/support/game_run.h"
#include "tests/support/race_pages.h"

namespace {

constexpr int RETIRE_AFTER_FRAMES = 5;
// Frames of the credits before the window is closed, and of any program before a run that has
// lost its way is closed.
constexpr int CREDITS_FRAMES = 30;
constexpr int MOST_FRAMES = 20000;

struct WonRun : testing_support::QuickRaceWalk {
    uint8_t earlierPoints = 0;  // the player's points from the rounds before the last
    // The programs the run went through after the menus, in order: "race", "hiscore",
    // "credits", "menus".
    std::vector<std::string> programs;
    int frames = 0;
    int racedFrames = 0;
    bool retired = false;
    int hiscoreFrames = 0;
    std::vector<const char*> keys;  // pressed one at a time
    int keyFrames = 0;
    uint8_t kindInHiscore = 0;  // the record's SequenceKind and result kind the entry ran with
    uint8_t resultKind = 0;
    int creditsFrames = 0;
};
WonRun* Current = nullptr;
uint32_t (*RealRunRace)(GameRecord*) = nullptr;

void Saw(const char* program) {
    WonRun& r = *Current;
    if (r.programs.empty() || r.programs.back() != program) r.programs.push_back(program);
    if (++r.frames > MOST_FRAMES) host::headless::SimulateClose();
}

// The last round of a Grand Prix championship: the player's earlier points are in the record.
uint32_t LastRound(GameRecord* record) {
    record->ArcadeMode = 0;
    record->GameType = RACE_CHAMPIONSHIP;
    record->Rounds = 2;
    record->Round = 2;
    record->Order = 0;
    record->Session = SESSION_RACE;
    record->Laps = 5;
    record->Duel = 0;
    std::fill(std::begin(record->DriverPoints), std::end(record->DriverPoints), uint8_t{0});
    if (record->Driver1 >= 0 && record->Driver1 < DRIVER_COUNT)
        record->DriverPoints[record->Driver1] = Current->earlierPoints;
    return RealRunRace(record);
}

void RaceFrame() {
    WonRun& r = *Current;
    Saw("race");
    if (r.retired || GameVars.Session != SESSION_RACE || GameVars.RaceExit != RACE_EXIT_NONE)
        return;
    if (++r.racedFrames < RETIRE_AFTER_FRAMES) return;
    // The retire item of the pause menu.
    EndSessionYes();
    r.retired = true;
}

// Presses the keys of the list one after another, each for four frames with four between.
bool PressKeys() {
    WonRun& r = *Current;
    if (r.keys.empty()) return false;
    const int at = r.keyFrames++;
    host::headless::SimulateKey(r.keys.front(), at < 4);
    if (at >= 8) {
        r.keys.erase(r.keys.begin());
        r.keyFrames = 0;
    }
    return true;
}

// The initials entry: the letters taken as they stand, then the table passed.
void HiscoreFrame() {
    WonRun& r = *Current;
    Saw("hiscore");
    if (r.hiscoreFrames++ == 0) {
        r.kindInHiscore = Record->SequenceKind;
        r.resultKind = Record->PendingResult.Kind;
    }
    if (PressKeys() || FadeSpeed != 0) return;
    r.keys = {"Return"};
}

void CreditsFrame() {
    WonRun& r = *Current;
    Saw("credits");
    if (++r.creditsFrames == CREDITS_FRAMES) host::headless::SimulateClose();
}

void MenuFrame() {
    WonRun& r = *Current;
    if (!r.programs.empty()) Saw("menus");
    r.WalkToQuickRace(!r.programs.empty());
}

class ChampionshipWonRunTest : public ::testing::Test {
protected:
    void Play(WonRun& run) {
        testing_support::GameStart start;
        start.debug = &debug;
        ASSERT_TRUE(testing_support::StartGame(start));
        RealRunRace = ProgramHooks.RunRace;
        ProgramHooks.RunRace = LastRound;
        Current = &run;
        FrontEndFrameObserver = MenuFrame;
        HiscoreFrameObserver = HiscoreFrame;
        CreditsFrameObserver = CreditsFrame;
        testing_support::ObserveRaceFrames(RaceFrame);
        EXPECT_EQ(testing_support::RunGame(), 0);
    }
    void TearDown() override {
        // A run closed in a race left the race's sound on.
        StopSound();
        testing_support::StopGame();
        Current = nullptr;
    }
    bool Printed(const std::string& text) const {
        return std::any_of(debug.begin(), debug.end(), [&text](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    }
    std::vector<std::string> debug;
};

TEST_F(ChampionshipWonRunTest, TheWinnersSequenceIsTheHiscoreEntryAndThenTheCredits) {
    WonRun run;
    run.earlierPoints = 60;  // ahead of anyone the last round can score
    Play(run);

    EXPECT_EQ(run.programs, (std::vector<std::string>{"race", "hiscore", "credits"}));
    EXPECT_TRUE(Printed("WINNING SEQUENCE"));
    EXPECT_TRUE(Printed("HI-CREDITS"));
    EXPECT_EQ(run.kindInHiscore, SEQUENCE_GP_HISCORE_CREDITS);
    EXPECT_EQ(run.resultKind, RESULT_CHAMPIONSHIP);
    EXPECT_EQ(run.creditsFrames, CREDITS_FRAMES);
}

}  // namespace
