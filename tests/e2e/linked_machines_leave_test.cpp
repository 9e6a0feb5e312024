// Two linked copies of the game on one machine, an Arcade single race: one player retiring ends
// it for both, and the other machine gone (killed, stopped for a while, or quitting) in the race,
// in its pause menu, on the starting grid or in the wait before the session leaves it. The
// machine left shows the dead-link page while the other machine is silent, goes on linked when
// it answers again, and otherwise races on alone once its player gives the link up with START or
// the link reports the other machine gone; the race then runs to its classification.
//
// The first machine (player 1) only links; the second (player 2) walks the linked menus into the
// race. Keys in the race follow the script's waits for the debug lines of the moments they need.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/linked_games.h"

namespace {

using testing_support::Classification;
using testing_support::HasLinkedLine;
using testing_support::LinkedLine;
using testing_support::LinkedLines;
using testing_support::LinkProcess;
using testing_support::Press;
using testing_support::RetireFromTheRace;
using testing_support::WaitFor;
using testing_support::WALK_ENDS_MS;

std::string TheWayIn() {
    return testing_support::EndTheTitle() + testing_support::PressLinkPlay(2500);
}

// Player 1 at the race's start: the accelerator held from then on.
std::string ServerRaces(int ms) {
    return WaitFor(ms, "RandomSeed = $") + std::to_string(ms) + " down A\n";
}

// Player 2: into the race, the accelerator held from the end of the walk.
std::string ClientRaces() {
    return TheWayIn() + testing_support::WalkIntoTheRace() +
           WaitFor(WALK_ENDS_MS, "RandomSeed = $") + std::to_string(WALK_ENDS_MS) + " down A\n";
}

// How many times a line that starts with prefix came, after the link's start.
size_t Times(const LinkProcess& p, const std::string& prefix) {
    return LinkedLines(p, prefix).size();
}

// The number of the latest car state machine 0 read from the other machine.
long LatestRead(const LinkProcess& p) {
    const std::vector<std::string> reads = LinkedLines(p, "Read:");
    return reads.empty() ? -1 : testing_support::Count(reads.back(), "Read:");
}

// Where a line that starts with prefix first came in the output after the link's start, or
// npos.
size_t At(const LinkProcess& p, const std::string& prefix) {
    const std::string after = p.From("G G G GO!");
    if (after.rfind(prefix, 0) == 0) return 0;
    return after.find("\n" + prefix);
}

bool Racing(const LinkProcess& p) {
    return LatestRead(p) >= 120;  // four seconds of the race run linked
}

bool SessionEndShown(const LinkProcess& p) {
    return HasLinkedLine(p, "SESSION END: ") && !Classification(p).empty();
}

// The players' rows of a classification.
std::vector<std::string> PlayerRows(const std::string& classification) {
    std::vector<std::string> rows;
    for (const char* driver : {"E. MARWOOD", "R. QUINTANA"}) {
        const size_t at = classification.find(driver);
        if (at == std::string::npos) continue;
        const size_t start = classification.rfind('\n', at) + 1;
        rows.push_back(classification.substr(start, classification.find('\n', at) - start));
    }
    return rows;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class LinkedRaceLeft : public testing_support::LinkedGames {
protected:
    // The machine left raced on alone to its player's retirement after the other machine's
    // player had left the race: both out of it, the classification and the page of its end.
    void ExpectRacedOnAlone() {
        const LinkProcess& s = *server_;
        const std::vector<std::string> left = LinkedLines(s, "Player ");
        ASSERT_EQ(left.size(), 2u) << Outputs();
        EXPECT_EQ(left[0].rfind("Player 2 retired at ", 0), 0u) << left[0];
        EXPECT_EQ(left[1].rfind("Player 1 retired at ", 0), 0u) << left[1];
        EXPECT_EQ(LinkedLine(s, "SESSION END: "), "SESSION END: SORRY / YOU RETIRED");
        const std::vector<std::string> rows = PlayerRows(Classification(s));
        ASSERT_EQ(rows.size(), 2u) << Classification(s);
        for (const std::string& row : rows) EXPECT_TRUE(EndsWith(row, "no time")) << row;
    }
};

// Player 2 retires from the race: both players' cars retire at that moment and the race ends,
// on both machines alike, each machine's page speaking of its own player.
TEST_F(LinkedRaceLeft, OnePlayersRetirementEndsTheRaceForBoth) {
    Start(TheWayIn() + ServerRaces(8000), ClientRaces() + RetireFromTheRace(WALK_ENDS_MS + 5000));
    if (HasFatalFailure()) return;
    ASSERT_TRUE(BothUntil(SessionEndShown)) << Outputs();
    for (const LinkProcess* p : {server_.get(), client_.get()}) {
        SCOPED_TRACE(p == server_.get() ? "machine 0" : "machine 1");
        const std::vector<std::string> left = LinkedLines(*p, "Player ");
        ASSERT_EQ(left.size(), 2u) << Outputs();
        EXPECT_EQ(left[0].rfind("Player 1 retired at ", 0), 0u) << left[0];
        EXPECT_EQ(left[1].rfind("Player 2 retired at ", 0), 0u) << left[1];
        // At the same moment of the race.
        EXPECT_EQ(left[0].substr(left[0].find(" at ")), left[1].substr(left[1].find(" at ")));
        EXPECT_EQ(LinkedLine(*p, "SESSION END: "), "SESSION END: SORRY / YOU RETIRED");
        const std::vector<std::string> rows = PlayerRows(Classification(*p));
        ASSERT_EQ(rows.size(), 2u) << Classification(*p);
        for (const std::string& row : rows) EXPECT_TRUE(EndsWith(row, "no time")) << row;
    }
    EXPECT_EQ(LinkedLines(*client_, "Player "), LinkedLines(*server_, "Player "));
    EXPECT_EQ(Classification(*client_), Classification(*server_));
    EXPECT_EQ(LinkedLine(*server_, "Car state desyncs "), "Car state desyncs 0") << Outputs();
}

// In a French game: the other machine stops answering for a while in the race; the dead-link
// page shows and goes when it answers again, the race going on linked. Later player 1 pauses and
// the other machine is killed: START on the dead-link page gives the link up, and the race goes
// on alone, unpaused, the other car out of it, to its classification.
TEST_F(LinkedRaceLeft, TheOtherMachineStoppedComesBackThenStartGivesTheLinkUpInThePause) {
    const std::string server = TheWayIn() + ServerRaces(8000) + WaitFor(9000, "Frameout .") +
                               WaitFor(9000, "Read:") + Press(12000, "Escape") +
                               WaitFor(12200, "Frameout .") + Press(12500, "Escape") +
                               WaitFor(13000, "Link given up") + RetireFromTheRace(15000);
    Start(server, ClientRaces(), "FRC");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Until(*server_, Racing)) << Outputs();
    StopClient();
    ASSERT_TRUE(Until(*server_, [](const LinkProcess& p) {
        return HasLinkedLine(p, "Frameout .");
    })) << Outputs();
    ContinueClient();
    ASSERT_TRUE(Until(*server_, [](const LinkProcess& p) {
        return HasLinkedLine(p, "Paused by player 1");
    })) << Outputs();
    const long readBeforeTheKill = LatestRead(*server_);
    KillClient();
    ASSERT_TRUE(Until(*server_, SessionEndShown)) << Outputs();

    const LinkProcess& s = *server_;
    // The page for the stop went when the other machine answered, and came again for the kill
    // (a busy machine may show it for a stall of its own besides).
    EXPECT_GE(Times(s, "Frameout ."), 2u) << Outputs();
    // Back linked after the stop: the race ran on, reading the other machine's car states.
    EXPECT_GT(readBeforeTheKill, 150) << Outputs();
    EXPECT_EQ(Times(s, "Link given up: racing alone"), 1u) << Outputs();
    EXPECT_LT(At(s, "Link given up"), At(s, "Destroy player or group")) << Outputs();
    EXPECT_EQ(LinkedLine(s, "Car state desyncs "), "Car state desyncs 0") << Outputs();
    ExpectRacedOnAlone();
}

// The other machine killed in the race and nobody pressing START: once the link reports it gone
// the race goes on alone.
TEST_F(LinkedRaceLeft, TheOtherMachineReportedGoneInTheRaceLeavesTheRaceToGoOn) {
    const std::string server = TheWayIn() + ServerRaces(8000) +
                               WaitFor(9000, "Destroy player or group") + RetireFromTheRace(11000);
    Start(server, ClientRaces());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Until(*server_, Racing)) << Outputs();
    KillClient();
    ASSERT_TRUE(Until(*server_, SessionEndShown)) << Outputs();
    const LinkProcess& s = *server_;
    EXPECT_GE(Times(s, "Frameout ."), 1u) << "the dead-link page came first\n" << Outputs();
    EXPECT_EQ(Times(s, "Link given up"), 0u) << Outputs();
    ExpectRacedOnAlone();
}

// The other machine's game closes in the race: its link goes with it, and the race goes on
// alone at once, without a dead-link page.
TEST_F(LinkedRaceLeft, TheOtherMachineQuittingInTheRaceLeavesTheRaceToGoOn) {
    const std::string server = TheWayIn() + ServerRaces(8000) +
                               WaitFor(9000, "Destroy player or group") + RetireFromTheRace(11000);
    Start(server, ClientRaces() + std::to_string(WALK_ENDS_MS + 6000) + " close\n");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Until(*server_, SessionEndShown)) << Outputs();
    const LinkProcess& s = *server_;
    // No dead-link page between the last car state read from the other machine and the report
    // that it has gone (a busy machine may show one earlier for a stall of its own, which the
    // reads after it end).
    const std::string after = s.From("G G G GO!");
    const size_t gone = after.find("\nDestroy player or group");
    ASSERT_NE(gone, std::string::npos) << Outputs();
    const size_t lastRead = after.rfind("\nRead:", gone);
    ASSERT_NE(lastRead, std::string::npos) << Outputs();
    EXPECT_EQ(after.substr(lastRead, gone - lastRead).find("\nFrameout ."), std::string::npos)
        << Outputs();
    ExpectRacedOnAlone();
}

// The other machine killed on the starting grid: START on the dead-link page gives the link up,
// and the grid, then the race, go on alone.
TEST_F(LinkedRaceLeft, StartGivesTheLinkUpOnTheGrid) {
    const std::string server = TheWayIn() + WaitFor(8000, "STARTING GRID") +
                               WaitFor(8000, "Frameout .") + Press(8300, "Escape") +
                               WaitFor(9000, "Link given up") + Press(10500, "Return") +
                               ServerRaces(11000) + RetireFromTheRace(14000);
    Start(server, TheWayIn() + testing_support::WalkIntoTheRace());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Until(*server_, [](const LinkProcess& p) {
        return HasLinkedLine(p, "STARTING GRID");
    })) << Outputs();
    KillClient();
    ASSERT_TRUE(Until(*server_, SessionEndShown)) << Outputs();
    const LinkProcess& s = *server_;
    EXPECT_LT(At(s, "Frameout ."), At(s, "RandomSeed = $")) << "on the grid\n" << Outputs();
    EXPECT_EQ(Times(s, "Link given up: racing alone"), 1u) << Outputs();
    ExpectRacedOnAlone();
}

// The other machine killed while the race loads: the wait before the session shows the
// dead-link page, and once the link reports the other machine gone the session starts alone.
TEST_F(LinkedRaceLeft, TheOtherMachineGoneBeforeTheSessionLeavesItToStartAlone) {
    const std::string server = TheWayIn() + WaitFor(8000, "Destroy player or group") +
                               WaitFor(8000, "STARTING GRID") + Press(9500, "Return") +
                               ServerRaces(10000) + RetireFromTheRace(13000);
    Start(server, TheWayIn() + testing_support::WalkIntoTheRace());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(BothUntil([](const LinkProcess& p) { return HasLinkedLine(p, "KX GAME SYSTEM"); }))
        << Outputs();
    KillClient();
    ASSERT_TRUE(Until(*server_, SessionEndShown)) << Outputs();
    const LinkProcess& s = *server_;
    EXPECT_LT(At(s, "Destroy player or group"), At(s, "STARTING GRID")) << Outputs();
    ExpectRacedOnAlone();
}

}  // namespace
