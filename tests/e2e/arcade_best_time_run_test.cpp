// The Arcade best time of a player who waits on the grid: the whole program on the headless host
// with the fast clock and the default data, the quick race made an Arcade race at Norvale Park.
// The player touches nothing for 95 seconds after the start, while the computer cars drive their
// first laps, then drives along the racing line. Every best time the head-up display shows is a
// lap some car drove from the line through split 1 and split 2 back to the line, or a split of
// that lap; the player's lap clock starts again at his crossing of the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "game/display/race_display.h"
#include "game/display/race_hud.h"
#include "game/display/race_texts.h"
#include "game/race/game_vars.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/pad_packet.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "tests/support/game_run.h"
#include "tests/support/hud_frame.h"
#include "tests/support/line_driver.h"

namespace {

constexpr uint8_t NORVALE_PARK = 1;
constexpr uint32_t WAIT_MS = 95000;
// Long enough for the first computer lap, and the eight seconds of the player's line after it.
constexpr uint32_t WATCH_MS = 118000;

struct BestTimeRun : testing_support::QuickRaceWalk {
    int raceFrames = 0;
    bool left = false;
    uint16_t pressed = 0;  // the pad buttons the player's keys hold
    // Per car: the lap-line state seen last and the laps it had.
    int16_t state[MAX_CARS] = {};
    uint16_t laps[MAX_CARS] = {};
    // The laps cars completed from the line through both splits back to the line, and their
    // split times.
    std::set<uint32_t> lapsDriven, splitsDriven;
    // What the best box showed: "-:--.---", a lap driven, a split of one, or anything else.
    int noBest = 0, lapShown = 0, splitShown = 0;
    std::string strange;
    // The player's crossing of the line, and the lap clock just after it.
    uint32_t start = 0, crossing = 0;
    bool clockRestarted = false;
};
BestTimeRun* Watched = nullptr;

// The texts of the head-up display as it stands: the frame's own are gone by the time the
// frame is seen, so the display is drawn once more (its message line kept as it was); the
// copies are one-frame texts drawn over their own likes.
std::vector<StringNode*> HudTexts() {
    const std::vector<StringNode*> before = hud_test::Strings();
    const HudMessageLine message = HudMessage;
    DrawRaceHud();
    HudMessage = message;
    std::vector<StringNode*> added;
    for (StringNode* s : hud_test::Strings())
        if (std::find(before.begin(), before.end(), s) == before.end()) added.push_back(s);
    return added;
}

// The text in the left box, or nullptr.
const StringNode* BestBox(const std::vector<StringNode*>& texts) {
    for (const StringNode* s : texts)
        if (s->X == 12 && s->Y == 32) return s;
    return nullptr;
}

void LookAtTheBestBox(const std::vector<StringNode*>& texts) {
    BestTimeRun& r = *Watched;
    const StringNode* best = BestBox(texts);
    if (best == nullptr) return;
    if (hud_test::Holds(best, MainFont, "-:--.---")) {
        ++r.noBest;
        return;
    }
    for (const uint32_t lap : r.lapsDriven) {
        if (hud_test::Holds(best, MainFont, FormatLapTime(static_cast<int32_t>(lap)))) {
            ++r.lapShown;
            return;
        }
    }
    for (const uint32_t split : r.splitsDriven) {
        if (hud_test::Holds(best, MainFont, FormatLapTime(static_cast<int32_t>(split)))) {
            ++r.splitShown;
            return;
        }
    }
    if (r.strange.empty())
        r.strange = "a best time of no lap driven at " + std::to_string(RaceClock - StartMoment);
}

void NoteTheLaps() {
    BestTimeRun& r = *Watched;
    for (int32_t i = 0; i < GameVars.NumCars && i < MAX_CARS; ++i) {
        const Car& car = Cars[i];
        // Back to state 1 a lap on from state 3: a lap through both splits.
        if (car.LapLineState == 1 && r.state[i] == 3 && car.Laps == r.laps[i] + 1) {
            r.lapsDriven.insert(car.LastLapTime);
            r.splitsDriven.insert(car.PrevSplit1Time);
            r.splitsDriven.insert(car.PrevSplit2Time);
        }
        r.state[i] = car.LapLineState;
        r.laps[i] = car.Laps;
    }
}

void Hold(uint16_t buttons) {
    BestTimeRun& r = *Watched;
    const struct {
        uint16_t bit;
        const char* key;
    } keys[] = {{PAD_FACE_DOWN, "A"}, {PAD_FACE_LEFT, "Z"}, {PAD_LEFT, "Left"}, {PAD_RIGHT, "Right"}};
    for (const auto& k : keys)
        if ((buttons & k.bit) != (r.pressed & k.bit))
            host::headless::SimulateKey(k.key, (buttons & k.bit) != 0);
    r.pressed = buttons;
}

void RaceFrame() {
    BestTimeRun& r = *Watched;
    if (host::RecentFrame() == nullptr) return;
    ++r.raceFrames;
    if (PlayerCars[0] == nullptr || StartMoment == 0 || r.left) return;
    const Car& player = *PlayerCars[0];
    r.start = StartMoment;
    const uint32_t since = RaceClock - StartMoment;
    NoteTheLaps();
    const std::vector<StringNode*> texts = HudTexts();
    LookAtTheBestBox(texts);
    if (r.crossing == 0 && player.Laps >= 1) r.crossing = RaceClock;
    if (r.crossing != 0 && RaceClock - r.crossing < 1000) {
        // The running time in the short format: under a second just after the line.
        for (const StringNode* s : texts) {
            if (s->Y != 32 || s->X + hud_test::Width(s) != 290) continue;
            for (const char* t : {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8",
                                  "0.9"})
                r.clockRestarted = r.clockRestarted || hud_test::Holds(s, MainFont, t);
        }
    }
    if (since > WAIT_MS) {
        const int32_t index = static_cast<int32_t>(PlayerCars[0] - Cars);
        Hold(testing_support::RacingLineButtons(player.Body, CarAIs[index].Section));
    }
    if (since > WATCH_MS) {
        GameVars.RaceExit = RACE_EXIT_RACE_OVER;
        FadeOut(16);
        r.left = true;
        Hold(0);
    }
}

void MenuFrame() {
    BestTimeRun& r = *Watched;
    if (r.WalkToQuickRace(r.raceFrames > 0)) {
        Record->ArcadeMode = 1;
        Record->Session = SESSION_RACE;
        Record->Track = NORVALE_PARK;
    }
}

TEST(ArcadeBestTimeRunTest, AfterAWaitOnTheGridEveryBestTimeShownIsALapACarDrove) {
    BestTimeRun run;
    Watched = &run;
    ASSERT_TRUE(testing_support::StartGame());
    FrontEndFrameObserver = MenuFrame;
    testing_support::ObserveRaceFrames(RaceFrame);
    EXPECT_EQ(testing_support::RunGame(), 0);
    testing_support::StopGame();
    Watched = nullptr;

    EXPECT_TRUE(run.backInMenus);
    ASSERT_TRUE(run.left) << "the race ended before the watch was over";
    ASSERT_FALSE(run.lapsDriven.empty()) << "no computer car completed a lap while the player waited";
    EXPECT_NE(run.crossing, 0u) << "the player never crossed the line";
    EXPECT_GT(run.crossing - run.start, WAIT_MS);
    EXPECT_TRUE(run.clockRestarted) << "the lap clock did not start again at the player's line";
    EXPECT_EQ(run.strange, "");
    EXPECT_GT(run.noBest, 0) << "no best before the first lap was completed";
    EXPECT_GT(run.lapShown, 0) << "the best lap in the eight seconds after the player's line";
    EXPECT_GT(run.splitShown, 0) << "the best lap's split 1 as the player's target";
}

}  // namespace
