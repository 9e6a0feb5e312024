// Two copies of the game on one machine link from their home screens over loopback UDP: the
// first creates the link with its LINK PLAY button, the second joins it with its own, and the
// linked menus (walked by the second one's keys) lead both into the same race, which both run in
// step, on both machines' pads and exchanging car states, to the same classification: the second
// machine's player drives off with the accelerator held, which starts the Arcade time limit at
// the first crossing of the line, and the race ends for both when that time runs out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/linked_games.h"

namespace {

using testing_support::Classification;
using testing_support::Count;
using testing_support::EndTheTitle;
using testing_support::LinkedLine;
using testing_support::LinkProcess;
using testing_support::Press;
using testing_support::PressLinkPlay;
using testing_support::WaitFor;

// ONE PLAYER, GRAND PRIX, CHAMPIONSHIP, its rounds cut to 16, and back to the home screen: the
// championship's length outlives the reset of a linked game's race options. On the options
// screen Up, again and again, ends on its first button, and ROUNDS is the one below it.
std::string ShortenTheChampionship() {
    std::string script = Press(3500, "Return") + Press(4300, "Down") + Press(5100, "Return") +
                         Press(5900, "Down") + Press(6700, "Return");
    for (int ms = 7500; ms < 10000; ms += 500) script += Press(ms, "Up");
    script += Press(10000, "Down") + Press(10800, "Left");
    for (int ms = 11600; ms < 14000; ms += 800) script += Press(ms, "Escape");
    return script;
}

// The joining machine's keys once linked: the walk of the linked menus with their first choices
// (Arcade, a single race, the teams and drivers, the circuit, the race session) into the race.
// Once the race's session has started, its player holds the accelerator to the end: the car
// crosses the line, the Arcade count-down starts, and when it runs out the race is over for both
// players (exit 7) and each machine writes its classification.
std::string WalkIntoTheRaceAndDriveOff() {
    using testing_support::WALK_ENDS_MS;
    return testing_support::WalkIntoTheRace() + WaitFor(WALK_ENDS_MS, "RandomSeed = $") +
           std::to_string(WALK_ENDS_MS) + " down A\n";
}

// The record dump the front end leaves as it hands over to the race, once the link's start is
// over, to its line of the machine's number.
bool RaceRecordShown(const LinkProcess& p) {
    return p.Has("G G G GO! Suspend is 0") && !LinkedLine(p, "Machine number ").empty();
}

// The classification and, after it, what the race's exchange did: the steps that took the other
// machine's pads (both machines) and the car states that differed (machine 0).
bool ClassificationShown(const LinkProcess& p) {
    if (!RaceRecordShown(p) || LinkedLine(p, "BEST LAP ").empty() ||
        LinkedLine(p, "Linked steps ").empty())
        return false;
    return LinkedLine(p, "Machine number ") == "Machine number 1" ||
           !LinkedLine(p, "Car state desyncs ").empty();
}

constexpr const char* REFUSED = "The two machines' race settings differ: the link is closed.";

bool Refused(const LinkProcess& p) {
    return p.Has(REFUSED);
}

class LinkedMachines : public testing_support::LinkedGames {
protected:
    // Starts the first machine, which presses LINK PLAY, then the second with its keys; reads
    // both until both pass `done`.
    void RunUntil(const std::string& clientKeys, bool (*done)(const LinkProcess&)) {
        Start(EndTheTitle() + PressLinkPlay(2500), clientKeys);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(BothUntil(done)) << Outputs();
    }
};

// The same race reached, then run to the same classification.
TEST_F(LinkedMachines, TwoGamesLinkFromTheirHomeScreensAndRaceTheSameRace) {
    RunUntil(EndTheTitle() + PressLinkPlay(2500) + WalkIntoTheRaceAndDriveOff(), RaceRecordShown);
    if (HasFatalFailure()) return;
    const LinkProcess& server = *server_;
    const LinkProcess& client = *client_;
    EXPECT_TRUE(client.Has("joining session")) << Outputs();
    EXPECT_EQ(LinkedLine(server, "Machine number "), "Machine number 0") << Outputs();
    EXPECT_EQ(LinkedLine(client, "Machine number "), "Machine number 1") << Outputs();
    // The same record (its race fields' checksum), circuit, session and seed on both, the
    // linked game's two players in it.
    for (const char* prefix : {"Race record ", "  Track ", "Random seed ", "  Arcade mode ",
                               "  Two player ", "  Weather "}) {
        SCOPED_TRACE(prefix);
        const std::string line = LinkedLine(server, prefix);
        EXPECT_NE(line, "") << Outputs();
        EXPECT_EQ(LinkedLine(client, prefix), line) << Outputs();
    }
    EXPECT_EQ(LinkedLine(server, "  Two player "),
              "  Two player 1, team 1 0, driver 1 0, team 2 1, driver 2 2");

    ASSERT_TRUE(BothUntil(ClassificationShown)) << Outputs();
    const std::string classification = Classification(server);
    ASSERT_NE(classification, "") << Outputs();
    EXPECT_EQ(Classification(client), classification) << Outputs();
    // Twenty-six places between the title and the fastest lap.
    EXPECT_EQ(std::count(classification.begin(), classification.end(), '\n'), 27) << classification;
    // The race ran linked: every step of it on both machines' pads (the same number of steps
    // on both), and machine 0 read the other's car states and found none that differed from
    // its own (each would be written to the debug output too).
    const long steps = Count(LinkedLine(server, "Linked steps "), "Linked steps ");
    EXPECT_GT(steps, 1000) << Outputs();
    EXPECT_EQ(Count(LinkedLine(client, "Linked steps "), "Linked steps "), steps);
    EXPECT_EQ(LinkedLine(server, "Car state desyncs "), "Car state desyncs 0") << Outputs();
    EXPECT_GT(static_cast<long>(server.Lines("Read:").size()), steps / 2) << Outputs();
    EXPECT_EQ(server.Lines("Car state "), std::vector<std::string>{"Car state desyncs 0"});
    EXPECT_EQ(client.Lines("Car state "), std::vector<std::string>{});
}

// Machines whose set-ups would start different races do not link: both say why.
TEST_F(LinkedMachines, GamesWhoseSetUpsDifferRefuseTheLinkOnBoth) {
    RunUntil(EndTheTitle() + ShortenTheChampionship() + PressLinkPlay(14000), Refused);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(client_->Has("joining session")) << Outputs();
    for (const LinkProcess* p : {server_.get(), client_.get()})
        EXPECT_FALSE(p->HasLineStarting("Race record ")) << Outputs();
}

}  // namespace
