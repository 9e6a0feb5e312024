// The team page run by the whole program on the headless host and the default data set: on its
// way to a single race the player steps through every team on the team button (the car view)
// and then looks at the drivers (the driver view). Each team's car picture stands in its box in
// the team's colours. KESTREL_FRONTEND_PNG_DIR=DIR writes each view as
// DIR/team_<step>_<view>_<team>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/entry.h"
#include "platform/game_record.h"
#include "tests/support/game_run.h"
#include "tests/support/menu_walk.h"
#include "tools/team_cars.h"

namespace {

using Walk = testing_support::MenuWalk;
using testing_support::ScreenName;
using testing_support::SelectedName;
Walk* Current = nullptr;

void Observe() {
    Current->Frame();
}

// Pixels of the screen rectangle near a shade of the colour (the car is lit).
uint32_t Shaded(const host::DisplayFrame& frame, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
                uint32_t colour) {
    uint32_t n = 0;
    for (uint32_t y = y0; y < y1 && y < frame.height; ++y)
        for (uint32_t x = x0; x < x1 && x < frame.width; ++x) {
            const uint32_t c = frame.Rgb(x, y);
            for (double k = 0.45; k <= 1.25; k += 0.05) {
                double d = 0;
                for (int shift : {16, 8, 0}) {
                    const double want = std::min(255.0, k * (colour >> shift & 255));
                    const double have = c >> shift & 255;
                    d += (want - have) * (want - have);
                }
                if (d < 48.0 * 48.0) {
                    ++n;
                    break;
                }
            }
        }
    return n;
}

class TeamPageRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::StartGame());
        FrontEndFrameObserver = Observe;
        testing_support::HoldTitleKey();
    }
    void TearDown() override {
        testing_support::StopGame();
        Current = nullptr;
    }
};

TEST_F(TeamPageRunTest, EveryTeamsCarStandsInItsBoxAndTheDriversInTheirs) {
    // On each screen: move with `move` until `button` is selected, then press `key`.
    const std::vector<testing_support::RouteStep> steps = {
        {"SCR_HOME", "HOME_SINGLE", "Return", "Down"},
        {"SCR_MODE", "MODE_GRANDPRIX", "Return", "Down"},
        {"SCR_GTYPE", "GTYPE_SINGLERACE", "Return", "Up"},
        {"SCR_GOPTIONS", "GOPT_CONT", "Return", "Down"},
    };
    const char* pngDir = std::getenv("KESTREL_FRONTEND_PNG_DIR");
    int teamsSeen = 0;
    bool driversSeen = false;
    std::vector<uint64_t> carBoxes;
    std::vector<uint32_t> coloured;
    std::vector<int> teams;
    testing_support::RouteWalk route;
    route.steps = steps;
    route.maxMoves = 40;
    route.moveSettle = route.keySettle = Walk::SETTLE_FRAMES;
    Walk& walk = route.walk;
    auto keep = [&](const char* view) {
        const host::DisplayFrame* frame = host::RecentFrame();
        if (frame == nullptr) return;
        const int team = Record->Team1;
        if (pngDir != nullptr) {
            host::WriteFramePng(*frame, std::string(pngDir) + "/team_" +
                                            std::to_string(teamsSeen + (driversSeen ? 1 : 0)) +
                                            "_" + view + "_" + std::to_string(team) + ".png");
        }
        if (std::string(view) == "car") {
            // The car's box: layout (316, 70), 162 x 33; on the screen twice as tall.
            uint64_t hash = 1469598103934665603ull;
            for (uint32_t y = 142; y < 204; ++y)
                for (uint32_t x = 319; x < 475; ++x)
                    hash = (hash ^ frame->Rgb(x, y)) * 1099511628211ull;
            carBoxes.push_back(hash);
            coloured.push_back(Shaded(*frame, 319, 142, 475, 204, tools::TeamLivery(team).base));
            teams.push_back(team);
        }
    };
    // On the team page: every team's car in turn, then the drivers.
    route.beyond = [&] {
        const std::string screen = ScreenName();
        if (++route.moves > route.maxMoves) {
            route.Lose(screen + " at step " + std::to_string(route.at));
            return;
        }
        if (screen != "SCR_TEAM1") {
            route.Lose(screen + " instead of the team page");
            return;
        }
        if (teamsSeen < TEAM_COUNT) {
            if (SelectedName() != "TEAM1_TEAM") {
                walk.Press("Up");
                return;
            }
            keep("car");
            ++teamsSeen;
            route.moves = 0;
            walk.Press("Right");
            return;
        }
        if (SelectedName() != "TEAM1_DRIVER") {
            walk.Press("Down");
            return;
        }
        driversSeen = true;
        keep("drivers");
        host::headless::SimulateClose();
    };
    route.Start();
    Current = &walk;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);

    EXPECT_EQ(route.lost, "");
    EXPECT_TRUE(driversSeen);
    ASSERT_EQ(teams.size(), size_t{TEAM_COUNT});
    EXPECT_EQ(std::set<int>(teams.begin(), teams.end()).size(), size_t{TEAM_COUNT})
        << "every team was shown";
    EXPECT_EQ(std::set<uint64_t>(carBoxes.begin(), carBoxes.end()).size(), size_t{TEAM_COUNT})
        << "each team's box shows its own car";
    for (size_t i = 0; i < teams.size(); ++i)
        EXPECT_GT(coloured[i], 400u) << "team " << teams[i] << "'s car in its colour";
}

}  // namespace
