// Two copies of the game linked over a bad network (datagrams lost, delayed and reordered, the
// pattern drawn from a seed): a player presses START on the starting grid, while the race is
// being set up, and the race starts paused on both machines, in that player's pause menu. The
// same player's START later, a short press or held for two seconds, lets it go on on both; the
// race then runs past its start to that player's retirement, alike on both machines.
//
// The player who pauses only links; the other machine's player walks the linked menus into the
// race with Return, again and again: many of them, as a bad network slows the menus and some fall
// into the screens' slides (Returns in a pause that is not theirs, or in the race, do nothing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/linked_games.h"

namespace {

using testing_support::Classification;
using testing_support::Count;
using testing_support::HasLinkedLine;
using testing_support::LinkedLine;
using testing_support::LinkedLines;
using testing_support::LinkProcess;
using testing_support::LossyRelayOptions;
using testing_support::Press;
using testing_support::WaitFor;

enum class Pauser { Server, Client };
enum class Resume { Press, Hold };

struct Case {
    uint32_t seed;
    Pauser pauser;
    Resume resume;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "seed " << c.seed;
}

std::string TheWayIn() {
    return testing_support::EndTheTitle() + testing_support::PressLinkPlay(2500);
}

// The pause menu's way to RETIRE FROM RACE and its YES, once the pause is shown, with seconds
// between the keys: over this link a slot completes only a few times a second, and a key that
// falls while the menu is still opening is not taken.
std::string RetireOverTheBadLink(int ms, const char* paused) {
    constexpr int GAP = 5000;
    return Press(ms, "Escape") + WaitFor(ms + 200, paused) + Press(ms + 200 + GAP, "Down") +
           Press(ms + 200 + 2 * GAP, "Return") + Press(ms + 200 + 3 * GAP, "Up") +
           Press(ms + 200 + 4 * GAP, "Return");
}

// START on the grid, then Return to end the grid (either player's FACE DOWN ends it, and the
// other machine's Returns may run out on a bad network, which slows the menus); the pause waited
// for, then START again to go on (a short press, or held for two seconds); once the start lights
// have given the start (GO), the race left through the pause menu.
std::string PausesOnTheGrid(const Case& c) {
    const char* paused = c.pauser == Pauser::Server ? "Paused by player 1" : "Paused by player 2";
    std::string keys = TheWayIn() + WaitFor(8000, "STARTING GRID") + Press(8200, "Escape") +
                       testing_support::Returns(9500, 3) + WaitFor(12000, paused);
    keys += c.resume == Resume::Press ? Press(14000, "Escape")
                                      : std::string("14000 down Escape\n16000 up Escape\n");
    return keys + WaitFor(16500, "GO") + RetireOverTheBadLink(19500, paused);
}

bool SessionEndShown(const LinkProcess& p) {
    return HasLinkedLine(p, "SESSION END: ") && !Classification(p).empty() &&
           HasLinkedLine(p, "Linked steps ") &&
           (LinkedLine(p, "Machine number ") == "Machine number 1" ||
            HasLinkedLine(p, "Car state desyncs "));
}

class LinkedGridStart : public testing_support::LinkedGames,
                        public ::testing::WithParamInterface<Case> {};

TEST_P(LinkedGridStart, StartOnTheGridPausesBothAndTheSamePlayersStartLetsTheRaceGoOn) {
    const Case c = GetParam();
    LossyRelayOptions bad;
    bad.seed = c.seed;
    const std::string walker = TheWayIn() + WaitFor(8000, "G G G GO!") +
                               testing_support::Returns(8500, testing_support::LOSSY_WALK_RETURNS);
    const bool serverPauses = c.pauser == Pauser::Server;
    StartThroughRelay(serverPauses ? PausesOnTheGrid(c) : walker,
                      serverPauses ? walker : PausesOnTheGrid(c), bad);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(BothUntil(SessionEndShown)) << Outputs();

    const std::string player = serverPauses ? "1" : "2";
    const std::vector<std::string> pauses(2, "Paused by player " + player);
    for (const LinkProcess* p : {server_.get(), client_.get()}) {
        SCOPED_TRACE(p == server_.get() ? "machine 0" : "machine 1");
        // The pause of the grid, and the one that led to the retirement.
        EXPECT_EQ(LinkedLines(*p, "Paused by player "), pauses) << Outputs();
        const std::vector<std::string> left = LinkedLines(*p, "Player ");
        ASSERT_EQ(left.size(), 2u) << Outputs();
        EXPECT_EQ(left[0].rfind("Player 1 retired at ", 0), 0u) << left[0];
        EXPECT_EQ(left[1].rfind("Player 2 retired at ", 0), 0u) << left[1];
        // At the same moment of the race.
        EXPECT_EQ(left[0].substr(left[0].find(" at ")), left[1].substr(left[1].find(" at ")));
        // The race went on after the pause: past its start, before the retirement.
        EXPECT_EQ(LinkedLines(*p, "GO"), std::vector<std::string>{"GO"}) << Outputs();
        EXPECT_LT(p->From("STARTING GRID").find("\nGO\n"),
                  p->From("STARTING GRID").find("\nPlayer 1 retired at "));
    }
    EXPECT_EQ(LinkedLines(*client_, "Player "), LinkedLines(*server_, "Player "));
    EXPECT_EQ(Classification(*client_), Classification(*server_));
    const long steps = Count(LinkedLine(*server_, "Linked steps "), "Linked steps ");
    EXPECT_GT(steps, 0) << Outputs();
    EXPECT_EQ(Count(LinkedLine(*client_, "Linked steps "), "Linked steps "), steps);
    EXPECT_EQ(LinkedLine(*server_, "Car state desyncs "), "Car state desyncs 0") << Outputs();
}

std::string CaseName(const ::testing::TestParamInfo<Case>& test) {
    return "Seed" + std::to_string(test.param.seed) +
           (test.param.pauser == Pauser::Server ? "Player1" : "Player2") +
           (test.param.resume == Resume::Press ? "Presses" : "Holds");
}

const Case CASES[] = {
    {1, Pauser::Server, Resume::Press},
    {2, Pauser::Client, Resume::Hold},
    {3, Pauser::Server, Resume::Hold},
    {4, Pauser::Client, Resume::Press},
};

INSTANTIATE_TEST_SUITE_P(Seeds, LinkedGridStart, ::testing::ValuesIn(CASES), CaseName);

}  // namespace
