// The head-up display as a player sees it: the whole program on the headless host with the fast
// clock and the default data, a quick race chosen from the home screen under Arcade and under
// Grand Prix rules, in the race and in practice, the player holding the accelerator. The frames
// are read back: the display's own pixels (its digits, labels, band and plates) must be on them.
// KESTREL_HUD_PNG_DIR=DIR keeps each display's frames as DIR/hud_<rules>_<session>_<what>.png.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "game/race/game_vars.h"
#include "game/race/tasks.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/game_vars_block.h"
#include "race/race_clock.h"
#include "tests/support/game_run.h"

namespace {

// Frames are kept this long after the start; the player leaves the session after the last.
constexpr uint32_t RUNNING_MS = 3000;
constexpr uint32_t LATER_MS = 9000;
constexpr int START_FRAME = 20;

// A frame's pixel as red, green and blue of 0 to 255.
struct Rgb {
    int r, g, b;
};
Rgb PixelAt(const host::DisplayFrame& f, int x, int y) {
    const uint32_t p = f.Rgb(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255),
            static_cast<int>(p & 255)};
}

// The colours of the display's pieces, loose enough for the frame's 16-bit pixels.
enum class Ink { White, Orange, Amber, Green, Gold };
bool IsInk(Rgb p, Ink ink) {
    switch (ink) {
        case Ink::White:  // names and labels
            return p.r > 200 && p.g > 200 && p.b > 200;
        case Ink::Orange:  // the Arcade box labels, 192 96 0 (the font's texels dim it)
            return p.r > 70 && p.b < 30 && p.g * 10 > p.r * 3 && p.g * 10 < p.r * 7;
        case Ink::Amber:  // the big Arcade digits and the timing board's times
            return p.r > 180 && p.g > 80 && p.b < 130 && p.r - p.b > 80;
        case Ink::Green:  // the small digits
            return p.g > 170 && p.r < 150 && p.b < 150;
        case Ink::Gold:  // the place plate
            return p.r > 200 && p.g > 170 && p.b < 150;
    }
    return false;
}

// At least `least` pixels of the ink in the 640 x 480 box (scaled to the frame).
struct InkCheck {
    const char* what;   // the piece of the display
    const char* frame;  // "start", "running" or "later"
    int x0, y0, x1, y1;
    Ink ink;
    int least;
};

int Count(const host::DisplayFrame& f, const InkCheck& c) {
    int n = 0;
    const int w = static_cast<int>(f.width), h = static_cast<int>(f.height);
    for (int y = c.y0 * h / 480; y < c.y1 * h / 480; ++y)
        for (int x = c.x0 * w / 640; x < c.x1 * w / 640; ++x) n += IsInk(PixelAt(f, x, y), c.ink);
    return n;
}

struct HudCase {
    const char* name;
    uint8_t arcade;   // the record's rules: 1 Arcade, 0 Grand Prix
    uint8_t session;  // the record's session: 0 practice, 2 race
    std::vector<InkCheck> checks;
};

struct Kept {
    std::string what;
    host::DisplayFrame frame;
};

struct HudSeen : testing_support::QuickRaceWalk {
    HudCase run{};
    bool accelerator = false;
    bool left = false;
    int raceFrames = 0;
    uint32_t firstClock = 0;
    int16_t sessionSeen = -1;
    uint8_t arcadeSeen = 255;
    std::vector<Kept> kept;
    std::string pngDir;
};
HudSeen* Seen = nullptr;

void Keep(const host::DisplayFrame& frame, const std::string& what) {
    HudSeen& s = *Seen;
    s.kept.push_back({what, frame});
    if (s.pngDir.empty()) return;
    host::WriteFramePng(frame, s.pngDir + "/hud_" + s.run.name + "_" + what + ".png");
}

bool Has(const std::string& what) {
    for (const Kept& k : Seen->kept)
        if (k.what == what) return true;
    return false;
}

void RaceFrame() {
    HudSeen& s = *Seen;
    const host::DisplayFrame* frame = host::RecentFrame();
    if (frame == nullptr) return;
    ++s.raceFrames;
    if (!s.accelerator) {
        host::headless::SimulateKey("A", true);
        s.accelerator = true;
    }
    if (PlayerCars[0] == nullptr) return;
    s.sessionSeen = GameVars.Session;
    s.arcadeSeen = static_cast<uint8_t>(GameVars.ArcadeMode);
    // The first frames may still show the last session's clock while the circuit loads.
    if (s.raceFrames < START_FRAME) return;
    if (s.raceFrames == START_FRAME) {
        Keep(*frame, "start");
        s.firstClock = RaceClock;
    }
    if (s.left) return;
    // From the start: the lights in the race, the car's release from the pits in practice.
    if (StartMoment == 0) return;
    const uint32_t from = StartMoment;
    if (!Has("running") && RaceClock > from + RUNNING_MS) Keep(*frame, "running");
    if (RaceClock > from + LATER_MS) {
        Keep(*frame, "later");
        GameVars.RaceExit = GameVars.Session == SESSION_RACE ? RACE_EXIT_RACE_OVER : RACE_EXIT_QUIT;
        FadeOut(16);
        s.left = true;
        host::headless::SimulateKey("A", false);
    }
}

// The home screen settles, the rules and session are put in the record as the rules and session
// screens leave them, then Down and Return choose the quick race.
void MenuFrame() {
    HudSeen& s = *Seen;
    if (s.WalkToQuickRace(s.raceFrames > 0)) {
        Record->ArcadeMode = s.run.arcade;
        Record->Session = s.run.session;
    }
}

class HudRunTest : public ::testing::TestWithParam<HudCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(testing_support::StartGame());
        const char* dir = std::getenv("KESTREL_HUD_PNG_DIR");
        seen.pngDir = dir != nullptr ? dir : "";
        seen.run = GetParam();
        Seen = &seen;
        FrontEndFrameObserver = MenuFrame;
        testing_support::ObserveRaceFrames(RaceFrame);
    }
    void TearDown() override {
        testing_support::StopGame();
        Seen = nullptr;
    }
    const host::DisplayFrame& Frame(const std::string& what) const {
        for (const Kept& k : seen.kept)
            if (k.what == what) return k.frame;
        ADD_FAILURE() << "no frame " << what;
        return seen.kept.front().frame;
    }
    HudSeen seen;
};

TEST_P(HudRunTest, TheDisplayIsDrawnOverTheRace) {
    EXPECT_EQ(testing_support::RunGame(), 0);
    ASSERT_GT(seen.raceFrames, 0) << "no race was run";
    EXPECT_TRUE(seen.backInMenus);
    EXPECT_EQ(seen.arcadeSeen, GetParam().arcade);
    EXPECT_EQ(seen.sessionSeen, GetParam().session);
    ASSERT_EQ(seen.kept.size(), 3u);
    for (const InkCheck& c : GetParam().checks)
        EXPECT_GE(Count(Frame(c.frame), c), c.least) << c.what << " on the " << c.frame << " frame";
}

// Boxes in screen pixels, from the display's positions in 320 x 240 doubled.
const InkCheck ARCADE_LABELS{"BEST TIME", "start", 20, 36, 130, 56, Ink::Orange, 40};
const InkCheck ARCADE_SPEED{"the speed", "later", 470, 410, 600, 460, Ink::Amber, 80};
const InkCheck ARCADE_GEAR{"the gear", "later", 560, 376, 600, 412, Ink::Amber, 40};
const InkCheck GP_SPEED{"the small speed digits", "later", 490, 36, 640, 72, Ink::Green, 60};
const InkCheck GP_GEAR{"the small gear digit", "later", 56, 36, 90, 72, Ink::Green, 20};

const HudCase HUD_CASES[] = {
    {"arcade_race",
     1,
     2,
     {ARCADE_LABELS,
      ARCADE_SPEED,
      ARCADE_GEAR,
      {"the place", "running", 30, 340, 84, 380, Ink::Amber, 60}}},
    {"arcade_practice", 1, 0, {ARCADE_LABELS, ARCADE_SPEED, ARCADE_GEAR}},
    {"gp_race",
     0,
     2,
     {GP_SPEED,
      GP_GEAR,
      {"the place plate", "running", 48, 370, 106, 410, Ink::Gold, 300},
      {"the driver line", "running", 112, 366, 300, 386, Ink::White, 40}}},
    {"gp_practice",
     0,
     0,
     {GP_SPEED,
      GP_GEAR,
      {"the board's name", "later", 440, 366, 640, 388, Ink::White, 30},
      {"the board's time", "later", 470, 392, 640, 420, Ink::Amber, 30}}},
};
INSTANTIATE_TEST_SUITE_P(Rules, HudRunTest, ::testing::ValuesIn(HUD_CASES),
                         [](const ::testing::TestParamInfo<HudCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
