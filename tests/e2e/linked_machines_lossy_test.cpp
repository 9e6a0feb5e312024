// Two copies of the game linked over a bad network (a tenth of the datagrams lost each way, all
// of them delayed, some held back so that they come out of order; the pattern drawn from a seed)
// still run the same menus on the same slots: both leave the linked menus on the same one and
// start the same race.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/linked_games.h"

namespace {

using testing_support::EndTheTitle;
using testing_support::LinkedLine;
using testing_support::LinkProcess;
using testing_support::LossyRelayOptions;
using testing_support::PressLinkPlay;
using testing_support::ProcessSlower;
using testing_support::Returns;
using testing_support::WaitFor;

// Which machine runs slowly: stopped for a while in every short period.
enum class Slowed { None, Server, Client };

struct Case {
    uint32_t seed;
    Slowed slowed;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << "seed " << c.seed;
}

constexpr const char* MENUS_LEFT = "Linked menus left on slot ";

// Out of the menus, and the race's starting grid is shown (both machines are in step again).
bool RaceStarted(const LinkProcess& p) {
    return !LinkedLine(p, MENUS_LEFT).empty() && !LinkedLine(p, "STARTING GRID").empty();
}

class LossyLinkedMachines : public testing_support::LinkedGames,
                            public ::testing::WithParamInterface<Case> {};

TEST_P(LossyLinkedMachines, BothLeaveTheMenusOnTheSameSlotAndStartTheRace) {
    const Case c = GetParam();
    LossyRelayOptions bad;
    bad.seed = c.seed;
    // The joining machine walks the linked menus with their first choices: many Returns, as some
    // fall into the screens' slides.
    StartThroughRelay(EndTheTitle() + PressLinkPlay(2500),
                      EndTheTitle() + PressLinkPlay(2500) + WaitFor(8000, "G G G GO!") +
                          Returns(8500, testing_support::LOSSY_WALK_RETURNS),
                      bad);
    if (HasFatalFailure()) return;
    std::unique_ptr<ProcessSlower> slower;
    if (c.slowed != Slowed::None) {
        const LinkProcess& slow = c.slowed == Slowed::Server ? *server_ : *client_;
        slower = std::make_unique<ProcessSlower>(slow.pid(), 40, 100);
    }
    const bool started = BothUntil(RaceStarted);
    slower.reset();
    ASSERT_TRUE(started) << Outputs();
    const std::string left = LinkedLine(*server_, MENUS_LEFT);
    EXPECT_EQ(LinkedLine(*client_, MENUS_LEFT), left) << Outputs();
    EXPECT_GT(relay_->lost(), 0u);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& test) {
    static const char* const slowed[] = {"", "SlowServer", "SlowClient"};
    return "Seed" + std::to_string(test.param.seed) + slowed[static_cast<int>(test.param.slowed)];
}

const Case CASES[] = {{1, Slowed::None}, {2, Slowed::None}, {3, Slowed::None}};

INSTANTIATE_TEST_SUITE_P(Seeds, LossyLinkedMachines, ::testing::ValuesIn(CASES), CaseName);

const Case SLOWED_CASES[] = {{4, Slowed::Client}, {5, Slowed::Server}};

INSTANTIATE_TEST_SUITE_P(SlowedSeeds, LossyLinkedMachines, ::testing::ValuesIn(SLOWED_CASES),
                         CaseName);

}  // namespace
