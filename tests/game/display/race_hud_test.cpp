// The Arcade and Grand Prix head-up displays: what each draws from the race state, read back from
// the sprites and texts of a frame on the headless display.
#include "game/display/race_hud.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>
#include "game/display/race_display.h"
#include "game/display/race_panels.h"
#include "game/display/race_texts.h"

#include "platform/frame_pacing.h"
#include "race/car.h"
#include "race/circuit_table.h"
#include "race/computer_drivers.h"
#include "race/game_vars_block.h"
#include "race/lap_lines.h"
#include "race/race_clock.h"
#include "race/race_messages.h"
#include "race/session_timing.h"
#include "sound/commentary_events.h"
#include "sound/sound_driver.h"
#include "tests/support/hud_frame.h"
#include "tools/race_sprites.h"

namespace {

using hud_test::Find;
using hud_test::HasSprite;
using hud_test::Sprites;
using hud_test::Strings;

constexpr int32_t FLASH_ON = 20, FLASH_OFF = 0;

class RaceHudTest : public hud_test::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        FrameStep = 2;
        GameVars.ArcadeMode = 1;
        GameVars.Session = SESSION_PRACTICE;
        GameVars.RaceLaps = 5;
        GameVars.FuelLoad = 0;
        GameVars.FlashCounter = FLASH_ON;
        GameVars.PlayerDriver[1] = -1;
        GameVars.HudStyle = 0;
        HudMessage = {nullptr, 0};
        HudPaused = 0;
        BestLap = NO_LAP_TIME;
        PrevBestLap = NO_LAP_TIME;
        BestSplit1 = BestSplit2 = -1;
        SteadyClock = 100000;
        // The viewed car is the player's.
        car().Controller = 0;
        car().Fuel = 50 << 16;
        car().Body.Speed = 0;
        car().LapLineState = 1;
        car().LapStartTime = car().LineTime = SteadyClock - 20000;
        car().Laps = 1;
        car().SplitDelta = 0;
    }
    static Car& car() { return Cars[GameVars.ViewedCar]; }
    // The text drawn right-aligned at `right` on row y, or nullptr.
    static StringNode* TextEndingAt(int32_t right, int32_t y) {
        for (StringNode* s : Strings())
            if (s->Y == y && s->X + hud_test::Width(s) == right) return s;
        return nullptr;
    }
};

TEST_F(RaceHudTest, TheSpeedIsShownInTheChosenUnits) {
    struct Case {
        int32_t speed;
        uint8_t units;
        int32_t shown;
    };
    // 216000 / 2 / 128000 = 0.84375 km/h and 1080000 / 2 / 1024000 = 0.52734 mph per unit.
    const Case cases[] = {{9, 1, 7},     {119, 1, 100}, {-119, 1, -100}, {0, 1, 0},
                          {190, 0, 100}, {14, 0, 7},    {-14, 0, -7}};
    for (const Case& c : cases) {
        car().Body.Speed = c.speed;
        GameVars.SpeedUnits = c.units;
        EXPECT_EQ(DisplaySpeed(), c.shown) << c.speed;
    }
}

TEST_F(RaceHudTest, TheArcadeSpeedShowsOnlyTheDigitsItNeeds) {
    GameVars.SpeedUnits = 1;
    const int32_t n0 = RaceSpriteFrames.ArcNum0;
    struct Case {
        int32_t speed;
        std::vector<std::pair<int32_t, int32_t>> digits;  // frame, x
    };
    // In km/h speeds 11 and 12 show 9 and 10, 118 and 119 show 99 and 100.
    const Case cases[] = {
        {9, {{n0 + 7, 258}}},
        {11, {{n0 + 9, 258}}},
        {12, {{n0 + 1, 247}, {n0 + 0, 258}}},
        {118, {{n0 + 9, 247}, {n0 + 9, 258}}},
        {119, {{n0 + 1, 236}, {n0 + 0, 247}, {n0 + 0, 258}}},
        {-119, {{n0 + 1, 236}, {n0 + 0, 247}, {n0 + 0, 258}}},
    };
    for (const Case& c : cases) {
        Clear();
        car().Body.Speed = c.speed;
        DrawRaceHud();
        int32_t atSpeedRow = 0;
        for (const auto& s : Sprites())
            if (s.y == 210 && s.frame >= n0 && s.frame <= n0 + 9) ++atSpeedRow;
        EXPECT_EQ(atSpeedRow, static_cast<int32_t>(c.digits.size())) << c.speed;
        for (const auto& [frame, x] : c.digits)
            EXPECT_TRUE(HasSprite(frame, x, 210)) << c.speed << " digit at " << x;
        EXPECT_TRUE(HasSprite(RaceSpriteFrames.ArcMph + 1, 272, 210)) << "ARCKPH";
    }
    GameVars.SpeedUnits = 0;
    Clear();
    DrawRaceHud();
    EXPECT_TRUE(HasSprite(RaceSpriteFrames.ArcMph, 272, 210)) << "ARCMPH";
}

TEST_F(RaceHudTest, TheCountDownFlashesRedBelowTenSecondsAndStopsAt99) {
    GameVars.Session = SESSION_QUALIFY;
    PlayerRaceRecords[GameVars.LocalPlayer & 1].Finished = 0;
    const int32_t red = RaceSpriteFrames.RedNum0;
    struct Case {
        int32_t timer;
        uint32_t flash;
        std::vector<std::pair<int32_t, int32_t>> digits;  // frame, x at y 197
    };
    const Case cases[] = {
        {540, FLASH_ON, {{red + 9, 152}}},
        {540, FLASH_OFF, {}},
        {541, FLASH_ON, {{red + 1, 144}, {red + 0, 160}}},
        {541, FLASH_OFF, {{red + 1, 144}, {red + 0, 160}}},
        {100 * 60, FLASH_ON, {{red + 9, 144}, {red + 9, 160}}},
        {0, FLASH_ON, {{red + 0, 152}}},
    };
    for (const Case& c : cases) {
        Clear();
        ArcadeTimer = c.timer;
        GameVars.FlashCounter = c.flash;
        DrawRaceHud();
        std::vector<hud_test::DrawnSprite> shown;
        for (const auto& s : Sprites())
            if (s.y == 197 && s.frame >= red && s.frame <= red + 9) shown.push_back(s);
        ASSERT_EQ(shown.size(), c.digits.size()) << c.timer << " flash " << c.flash;
        for (size_t k = 0; k < shown.size(); ++k) {
            EXPECT_EQ(shown[k].frame, c.digits[k].first) << c.timer;
            EXPECT_EQ(shown[k].x, c.digits[k].second) << c.timer;
            const bool tinted = c.digits.size() == 1;
            EXPECT_EQ(shown[k].r, 240) << c.timer;
            EXPECT_EQ(shown[k].g, tinted ? 0 : 240) << c.timer << " red only below ten";
            EXPECT_EQ(shown[k].b, tinted ? 0 : 240) << c.timer << " red only below ten";
        }
    }
    // Once this machine's player has finished, no count-down.
    Clear();
    PlayerRaceRecords[GameVars.LocalPlayer & 1].Finished = 1;
    DrawRaceHud();
    for (const auto& s : Sprites()) EXPECT_NE(s.y, 197);
    PlayerRaceRecords[GameVars.LocalPlayer & 1].Finished = 0;
}

TEST_F(RaceHudTest, WithoutASessionBestTheBestBoxShowsNoTime) {
    DrawRaceHud();
    StringNode* left = Find(MainFont, "-:--.---");
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->X, 12);
    EXPECT_EQ(left->Y, 32);
    // The boxes' labels in orange: "BEST TIME" from x 12, "LAP TIME" ending at 308, on y 20.
    StringNode* best = Find(MainFont, "BEST TIME");
    StringNode* lap = Find(MainFont, "LAP TIME");
    ASSERT_NE(best, nullptr);
    ASSERT_NE(lap, nullptr);
    EXPECT_EQ(best->X, 12);
    EXPECT_EQ(lap->X + hud_test::Width(lap), 308);
    for (const StringNode* label : {best, lap}) {
        EXPECT_EQ(label->Y, 20);
        EXPECT_EQ(label->R, 192);
        EXPECT_EQ(label->G, 96);
        EXPECT_EQ(label->B, 0);
    }
    StringNode* running = TextEndingAt(290, 32);
    ASSERT_NE(running, nullptr) << "the running time in the short format";
    EXPECT_TRUE(hud_test::Holds(running, MainFont, "20.0"));
}

// With no session best the right box follows the lap-line state alone: 0 before the first line,
// the running time, and for 5 s after a split line that split's time in the long format.
TEST_F(RaceHudTest, WithoutASessionBestTheLapBoxFollowsTheLapLines) {
    struct Case {
        uint16_t state;
        int32_t sinceLine;
        int32_t right;  // where the value ends: 290 short, 308 long
        const char* shown;
    };
    const Case cases[] = {
        {0, 1500, 290, "0.0"},       {1, 1500, 290, "1:00.0"},   {2, 1500, 308, "31.500"},
        {2, 4999, 308, "31.500"},    {2, 5000, 290, "1:00.0"},   {3, 1500, 308, "55.250"},
        {3, 4999, 308, "55.250"},    {3, 5000, 290, "1:00.0"},
    };
    for (const Case& c : cases) {
        Clear();
        car().LapLineState = c.state;
        car().LapStartTime = SteadyClock - 60000;
        car().LineTime = SteadyClock - static_cast<uint32_t>(c.sinceLine);
        car().Split1Time = 31500;
        car().Split2Time = 55250;
        DrawRaceHud();
        EXPECT_NE(Find(MainFont, "-:--.---"), nullptr) << c.state;
        StringNode* right = TextEndingAt(c.right, 32);
        ASSERT_NE(right, nullptr) << "state " << c.state << ", " << c.sinceLine << " ms on";
        EXPECT_TRUE(hud_test::Holds(right, MainFont, c.shown))
            << "state " << c.state << ", " << c.sinceLine << " ms on";
    }
}

TEST_F(RaceHudTest, AfterASplitTheTimeFreezesAndTheDifferenceFlashes) {
    BestLap = 80000;
    BestSplit1 = 30000;
    BestSplit2 = 55000;
    car().LapLineState = 2;
    car().Split1Time = 31500;
    car().LapStartTime = SteadyClock - 33000;
    car().LineTime = SteadyClock - 1500;
    DrawRaceHud();
    StringNode* frozen = TextEndingAt(308, 32);
    ASSERT_NE(frozen, nullptr) << "the split in the long format";
    EXPECT_TRUE(hud_test::Holds(frozen, MainFont, "31.500"));
    StringNode* best = Find(MainFont, "30.000");
    ASSERT_NE(best, nullptr) << "the best lap's split 1";
    EXPECT_EQ(best->X, 12);
    StringNode* delta = TextEndingAt(308, 48);
    ASSERT_NE(delta, nullptr);
    EXPECT_TRUE(hud_test::Holds(delta, MainFont, "+1.500")) << "a loss";
    EXPECT_EQ(delta->R, 240) << "white for a loss";

    Clear();
    GameVars.FlashCounter = FLASH_OFF;
    DrawRaceHud();
    EXPECT_EQ(TextEndingAt(308, 48), nullptr) << "the difference flashes";

    // Five seconds after the line: the running time and the best lap's split 2.
    Clear();
    car().LineTime = SteadyClock - 5000;
    DrawRaceHud();
    EXPECT_TRUE(hud_test::Holds(TextEndingAt(290, 32), MainFont, "33.0"));
    EXPECT_NE(Find(MainFont, "55.000"), nullptr);
    EXPECT_EQ(TextEndingAt(308, 48), nullptr);
}

// In a race with a second player's driver, driver 0 among them, the split's flashing delta gives
// way to the gap between the two cars at that line, shown only when there is one.
TEST_F(RaceHudTest, WithASecondPlayerTheDeltaGivesWayToTheGapBetweenTheirCars) {
    GameVars.Session = SESSION_RACE;
    GameVars.NumCars = 4;
    GameVars.ViewedCar = 1;
    for (int32_t c = 0; c < 4; ++c) {
        Cars[c].Driver = static_cast<int16_t>(10 + c);
        Cars[c].PlayerSlot = -1;
    }
    Car& ahead = Cars[2];
    BestLap = 80000;
    BestSplit1 = 19000;  // the delta: "+1.000"
    struct Case {
        int16_t secondDriver;
        uint16_t aheadState;
        const char* shown;  // at the right of line 48, or nullptr
    };
    const Case cases[] = {
        {-1, 2, "+1.000"},
        {0, 2, "+1.500"},  // the car ahead crossed split 1 1.5 s earlier
        {0, 1, nullptr},   // the car ahead not yet at split 1: no gap
        {12, 2, "+1.500"},
    };
    for (const Case& c : cases) {
        Clear();
        car().PlayerSlot = 0;
        GameVars.PlayerDriver[0] = car().Driver;
        GameVars.PlayerDriver[1] = c.secondDriver;
        if (c.secondDriver >= 0) ahead.Driver = c.secondDriver;
        CarAIs[1].Position = 2;
        CarAIs[2].Position = 1;
        car().Laps = ahead.Laps = 2;
        car().LapLineState = 2;
        ahead.LapLineState = c.aheadState;
        car().LapStartTime = 10000;
        ahead.LapStartTime = 8500;
        car().Split1Time = ahead.Split1Time = 20000;
        car().LineTime = SteadyClock - 1500;
        DrawRaceHud();
        StringNode* right = TextEndingAt(308, 48);
        if (c.shown == nullptr) {
            EXPECT_EQ(right, nullptr) << c.secondDriver;
        } else {
            ASSERT_NE(right, nullptr) << c.secondDriver;
            EXPECT_TRUE(hud_test::Holds(right, MainFont, c.shown)) << c.secondDriver;
        }
    }
    GameVars.PlayerDriver[1] = -1;
}

// Just over the start/finish line with no gain on the lap, a race with a second player shows the
// gap to the other player's car in place of the delta, whichever car it is, the first car too.
TEST_F(RaceHudTest, JustOverTheLineTheGapToTheOtherPlayersCarShowsWithoutALapDelta) {
    GameVars.Session = SESSION_RACE;
    GameVars.NumCars = 4;
    BestLap = 80000;
    PrevBestLap = 80000;
    for (const int32_t other : {0, 2}) {
        for (int32_t c = 0; c < 4; ++c) {
            Cars[c].Driver = static_cast<int16_t>(10 + c);
            Cars[c].PlayerSlot = -1;
            CarAIs[c].Position = static_cast<uint8_t>(c + 1);
        }
        GameVars.ViewedCar = 3;
        Car& ahead = Cars[other];
        Clear();
        car().PlayerSlot = 0;
        GameVars.PlayerDriver[0] = car().Driver;
        GameVars.PlayerDriver[1] = ahead.Driver;
        CarAIs[3].Position = 2;
        CarAIs[other].Position = 1;
        car().Laps = ahead.Laps = 2;
        car().LapLineState = ahead.LapLineState = 1;
        car().SplitDelta = 0;
        car().LapStartTime = car().LineTime = SteadyClock - 1000;
        ahead.LapStartTime = ahead.LineTime = SteadyClock - 2500;
        DrawRaceHud();
        StringNode* right = TextEndingAt(308, 48);
        ASSERT_NE(right, nullptr) << "the other player in car " << other;
        EXPECT_TRUE(hud_test::Holds(right, MainFont, "+1.500")) << "car " << other;
    }
    GameVars.PlayerDriver[1] = -1;
}

TEST_F(RaceHudTest, AGainAtTheLineShowsInDarkRed) {
    BestLap = 80000;
    PrevBestLap = 81000;
    car().LapLineState = 1;
    car().LastLapTime = 80000;
    car().SplitDelta = 1000;
    car().LapStartTime = car().LineTime = SteadyClock - 2000;
    DrawRaceHud();
    EXPECT_TRUE(hud_test::Holds(TextEndingAt(308, 32), MainFont, "1:20.000"));
    EXPECT_NE(Find(MainFont, "1:21.000"), nullptr) << "the best before this lap";
    StringNode* delta = TextEndingAt(308, 48);
    ASSERT_NE(delta, nullptr);
    EXPECT_TRUE(hud_test::Holds(delta, MainFont, "-1.000"));
    EXPECT_EQ(delta->R, 96);
    EXPECT_EQ(delta->G, 16);
    EXPECT_EQ(delta->B, 16);
}

// Qualifying opens with the list's pole as the session's best and no best before any lap of the
// session (-1): the player's first crossing of the line leaves the best box empty for its eight
// seconds rather than showing a lap nobody drove, then gives the pole lap's split 1.
TEST_F(RaceHudTest, TheFirstCrossingOfQualifyingShowsNoBestBeforeAnyLap) {
    GameVars.Session = SESSION_QUALIFY;
    BestLap = 80000;
    BestSplit1 = 30000;
    PrevBestLap = 0xFFFFFFFFu;
    car().LapStartTime = car().LineTime = SteadyClock - 2000;
    DrawRaceHud();
    for (const StringNode* s : Strings())
        EXPECT_FALSE(s->X == 12 && s->Y == 32) << "a best time in the left box";
    EXPECT_TRUE(hud_test::Holds(TextEndingAt(290, 32), MainFont, "2.0")) << "the running time";
    Clear();
    car().LapStartTime = car().LineTime = SteadyClock - 8000;
    DrawRaceHud();
    StringNode* split = Find(MainFont, "30.000");
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->X, 12);
}

TEST_F(RaceHudTest, LowFuelIsPostedOnlyWhenItMatters) {
    struct Case {
        const char* why;
        int32_t fuel;
        uint16_t fuelLoad, laps, messageFrames;
        uint32_t clock;
        bool posted;
    };
    const int32_t short5 = (10 << 16) - 1;  // under 50.0 / 5 laps
    const Case cases[] = {
        {"short of fuel", short5, 1, 5, 0, 115001, true},
        {"a message is on the line", short5, 1, 5, 30, 115001, false},
        {"no fuel use", short5, 0, 5, 0, 115001, false},
        {"enough fuel", 10 << 16, 1, 5, 0, 115001, false},
        {"between warnings", short5, 1, 5, 0, 115000, false},
        {"a race of no laps", (50 << 16) - 1, 1, 0, 0, 115001, true},
    };
    for (const Case& c : cases) {
        Clear();
        Cars[GameVars.ListenerCar].Fuel = c.fuel;
        GameVars.FuelLoad = c.fuelLoad;
        GameVars.RaceLaps = c.laps;
        HudMessage = {c.messageFrames ? "OUT OF FUEL" : nullptr, c.messageFrames};
        SteadyClock = c.clock;
        DrawRaceHud();
        const bool posted =
            HudMessage.Text != nullptr && std::string(HudMessage.Text) == "LOW FUEL";
        EXPECT_EQ(posted, c.posted) << c.why;
        if (c.posted) {
            EXPECT_EQ(HudMessage.Frames, 119) << "240 / FrameStep, one frame shown";
            StringNode* line = Find(TimingFont, "LOW FUEL");
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->Y, 46);
            EXPECT_EQ(line->X + hud_test::Width(line) / 2, 160);
        }
    }
    // The message stays 240 / FrameStep frames, so as long at one step a frame.
    FrameStep = 1;
    Clear();
    Cars[GameVars.ListenerCar].Fuel = short5;
    GameVars.FuelLoad = 1;
    GameVars.RaceLaps = 5;
    HudMessage = {nullptr, 0};
    SteadyClock = 115001;
    DrawRaceHud();
    EXPECT_EQ(HudMessage.Frames, 239);
    FrameStep = 2;
}

TEST_F(RaceHudTest, TheMessageCountRunsInFramesAndWaitsWhilePaused) {
    HudMessage = {"FINISHED", 2};
    DrawRaceHud();
    EXPECT_EQ(HudMessage.Frames, 1);
    HudPaused = 1;
    DrawRaceHud();
    EXPECT_EQ(HudMessage.Frames, 1);
    HudPaused = 0;
    DrawRaceHud();
    EXPECT_EQ(HudMessage.Frames, 0);
    Clear();
    DrawRaceHud();
    EXPECT_EQ(Find(TimingFont, "FINISHED"), nullptr);
    HudMessage = {"END QUALIFY", HUD_UNTIL_REPLACED};
    DrawRaceHud();
    EXPECT_EQ(HudMessage.Frames, HUD_UNTIL_REPLACED);
    HudMessage = {nullptr, 0};
}

TEST_F(RaceHudTest, TheLineGapComparesTheSameLineOfTheSameLap) {
    Car& behind = Cars[1];
    Car& ahead = Cars[2];
    struct Case {
        const char* why;
        uint16_t behindLaps, behindState, aheadLaps, aheadState;
        int32_t gap;
    };
    // Lap start 10000 (previous lap start 0 ... 2000 for the car ahead), split 1 after 20000 ms.
    const Case cases[] = {
        {"both past split 1 of lap 2", 2, 2, 2, 2, -1500},
        {"the car ahead a lap on", 2, 2, 3, 1, -1500},
        {"both on the line of lap 2", 2, 1, 2, 3, -1500},
        {"the car ahead not yet at that line", 2, 2, 2, 1, 0},
        {"the first lap's start line", 1, 1, 1, 2, 0},
        {"two laps apart", 2, 2, 4, 1, 0},
        {"before the first line", 0, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        behind.Laps = c.behindLaps;
        behind.LapLineState = c.behindState;
        behind.LapStartTime = 10000;
        behind.Split1Time = 20000;
        behind.Split2Time = 40000;
        ahead.Laps = c.aheadLaps;
        ahead.LapLineState = c.aheadState;
        if (c.aheadLaps == c.behindLaps) {
            ahead.LapStartTime = 8500;
            ahead.Split1Time = 20000;
            ahead.Split2Time = 40000;
        } else {
            ahead.StartLineTime = 8500;
            ahead.PrevSplit1Time = 20000;
            ahead.PrevSplit2Time = 40000;
            ahead.LapStartTime = 70000;
            ahead.Split1Time = 1;
        }
        EXPECT_EQ(LineGap(1, 2), c.gap) << c.why;
    }
    EXPECT_EQ(LineGap(-1, 2), 0);
    EXPECT_EQ(LineGap(1, MAX_CARS), 0);
    // A car behind past a line, and no car ahead of it.
    behind.Laps = 2;
    behind.LapLineState = 2;
    EXPECT_EQ(LineGap(1, -1), 0);
}

TEST_F(RaceHudTest, TheGrandPrixDisplayDrawsSmallDigitsByHudStyle) {
    GameVars.ArcadeMode = 0;
    GameVars.DemoMode = 0;
    GameVars.SpeedUnits = 1;
    car().Body.Speed = 119;
    car().Body.Gear = 4;
    const int32_t s0 = RaceSpriteFrames.SmlDigi0;
    struct Case {
        uint8_t style;
        int32_t transparency;  // -1 none drawn
    };
    const Case cases[] = {{0, 3}, {1, 1}, {2, 255}, {3, -1}};
    for (const Case& c : cases) {
        GameVars.HudStyle = c.style;
        Clear();
        const host::DisplayFrame frame = Show("gp_style", [&] {
            DrawRaceMessages();
            const auto drawn = Sprites();
            for (const auto& d : drawn) EXPECT_EQ(d.transparency, c.transparency);
            if (GameVars.HudStyle == 3) {
                EXPECT_TRUE(drawn.empty()) << "style 3: no speed or gear";
                return;
            }
            EXPECT_TRUE(HasSprite(s0 + 1, 250, 20));
            EXPECT_TRUE(HasSprite(s0 + 0, 262, 20));
            EXPECT_TRUE(HasSprite(s0 + 0, 274, 20));
            EXPECT_TRUE(HasSprite(RaceSpriteFrames.SmlMph + 1, 286, 20)) << "SMLKPH";
            EXPECT_TRUE(HasSprite(s0 + 4, 30, 20)) << "the gear";
            EXPECT_TRUE(HasSprite(RaceSpriteFrames.SmlShift, 10, 20));
        });
        // The band darkens the bottom quarter whatever the style.
        const uint32_t band = frame.Rgb(320, 470), above = frame.Rgb(320, 350);
        EXPECT_LT((band >> 8 & 255) + (band & 255), (above >> 8 & 255) + (above & 255))
            << int(c.style);
    }
    // A demo race shows no speed.
    GameVars.DemoMode = 1;
    GameVars.HudStyle = 0;
    Clear();
    DrawRaceMessages();
    EXPECT_TRUE(Sprites().empty());
}

// The Grand Prix speed shows tens from 10 and hundreds from 100, each digit in its own column.
TEST_F(RaceHudTest, TheGrandPrixSpeedShowsOnlyTheDigitsItNeeds) {
    GameVars.ArcadeMode = 0;
    GameVars.DemoMode = 0;
    GameVars.HudStyle = 2;
    GameVars.SpeedUnits = 1;
    const int32_t s0 = RaceSpriteFrames.SmlDigi0;
    struct Case {
        int32_t speed;
        std::vector<std::pair<int32_t, int32_t>> digits;  // frame, x
    };
    // In km/h speeds 11 and 12 show 9 and 10, 118 and 119 show 99 and 100.
    const Case cases[] = {
        {11, {{s0 + 9, 274}}},
        {12, {{s0 + 1, 262}, {s0 + 0, 274}}},
        {118, {{s0 + 9, 262}, {s0 + 9, 274}}},
        {119, {{s0 + 1, 250}, {s0 + 0, 262}, {s0 + 0, 274}}},
    };
    for (const Case& c : cases) {
        car().Body.Speed = c.speed;
        Clear();
        DrawRaceMessages();
        int32_t atSpeed = 0;
        for (const auto& d : Sprites())
            if (d.y == 20 && d.x >= 250 && d.frame >= s0 && d.frame <= s0 + 9) ++atSpeed;
        EXPECT_EQ(atSpeed, static_cast<int32_t>(c.digits.size())) << c.speed;
        for (const auto& [frame, x] : c.digits)
            EXPECT_TRUE(HasSprite(frame, x, 20)) << c.speed << " digit at " << x;
    }
}

// The small digits read as one number: each follows the one before with no overlap and no gap
// a digit could hide in, and "SHIFT" ends before the gear digit begins.
TEST_F(RaceHudTest, TheSmallDigitsStandSideBySide) {
    GameVars.ArcadeMode = 0;
    GameVars.DemoMode = 0;
    GameVars.HudStyle = 2;
    car().Body.Gear = 6;
    const int32_t s0 = RaceSpriteFrames.SmlDigi0;
    for (const int32_t units : {0, 1}) {
        GameVars.SpeedUnits = static_cast<uint8_t>(units);
        car().Body.Speed = 400;  // three digits in either unit
        Clear();
        DrawRaceMessages();
        std::vector<hud_test::DrawnSprite> speed, gear;
        for (const auto& d : Sprites()) (d.x >= 250 ? speed : gear).push_back(d);
        ASSERT_EQ(speed.size(), 4u);
        for (size_t k = 1; k < speed.size(); ++k) {
            EXPECT_LE(speed[k - 1].right, speed[k].left) << units << " sprite " << k;
            EXPECT_LE(speed[k].left - speed[k - 1].right, 6) << units << " sprite " << k;
        }
        for (size_t k = 0; k + 1 < speed.size(); ++k) {
            EXPECT_GE(speed[k].frame, s0);
            EXPECT_LE(speed[k].frame, s0 + 9);
        }
        EXPECT_LE(speed.back().right, 640) << "the units stay on the screen";
        ASSERT_EQ(gear.size(), 2u);
        const auto& digit = gear[0].frame == RaceSpriteFrames.SmlShift ? gear[1] : gear[0];
        const auto& shift = gear[0].frame == RaceSpriteFrames.SmlShift ? gear[0] : gear[1];
        EXPECT_EQ(digit.frame, s0 + 6);
        EXPECT_EQ(shift.x, 10);
        EXPECT_EQ(shift.y, 20);
        EXPECT_LE(shift.right, digit.left) << "SHIFT runs into the gear";
        EXPECT_GE(shift.left, 0);
    }
    Show("gp_digits");
    // The word fits its picture: no column of its edges is inked, so none of it is cut off.
    const tools::SprImage art = tools::DrawRaceSprite("SMLSHIFT");
    ASSERT_GT(art.width, 2);
    int32_t inked = 0;
    for (int32_t y = 0; y < art.height; ++y)
        for (int32_t x = 0; x < art.width; ++x) {
            const bool ink = (art.pixels[static_cast<size_t>(y * art.width + x)] & 0x8000) != 0;
            inked += ink ? 1 : 0;
            if (x == 0 || x == art.width - 1) {
                EXPECT_FALSE(ink) << "column " << x << " row " << y;
            }
        }
    EXPECT_GT(inked, 60) << "the word is drawn";
}

// Both displays show the viewed car's gear: a player's own, and for a computer car, which
// changes no gear of its own, the gear its speed is in, each limit (15,360,000 to 31,360,000
// divided by 216,000 / FrameStep: 142, 189, 225, 264 and 290 at two ticks a step) passed raising
// it by one. The car's own gear is left as it is.
TEST_F(RaceHudTest, BothDisplaysShowTheViewedCarsGear) {
    struct Case {
        int16_t controller;  // -1 a computer car
        int32_t speed;
        int32_t ownGear;
        int32_t shown;
    };
    const Case cases[] = {
        {0, 300, 4, 4},  {0, 0, 2, 2},    {-1, 0, 1, 1},    {-1, 142, 1, 1},
        {-1, 143, 1, 2}, {-1, 226, 1, 4}, {-1, 264, 1, 4},  {-1, 265, 1, 5},
        {-1, 291, 1, 6}, {-1, 480, 1, 6}, {-1, -200, 1, 1},
    };
    for (const Case& c : cases) {
        car().Controller = c.controller;
        car().Body.Speed = c.speed;
        car().Body.Gear = c.ownGear;
        Clear();
        GameVars.ArcadeMode = 1;
        DrawRaceHud();
        EXPECT_TRUE(HasSprite(RaceSpriteFrames.ArcNum0 + c.shown, 285, 189))
            << "Arcade, speed " << c.speed << " of car " << c.controller;
        // The Arcade gear's digit tinted blue-white, the shift plate left of it.
        for (const hud_test::DrawnSprite& d : Sprites()) {
            if (d.frame != RaceSpriteFrames.ArcNum0 + c.shown || d.x != 285 || d.y != 189) continue;
            EXPECT_EQ(d.r, 208);
            EXPECT_EQ(d.g, 224);
            EXPECT_EQ(d.b, 240);
        }
        EXPECT_TRUE(HasSprite(RaceSpriteFrames.ArcShift, 285 - 36, 189 + 7));
        Clear();
        GameVars.ArcadeMode = 0;
        GameVars.DemoMode = 0;
        DrawRaceMessages();
        EXPECT_TRUE(HasSprite(RaceSpriteFrames.SmlDigi0 + c.shown, 30, 20))
            << "Grand Prix, speed " << c.speed << " of car " << c.controller;
        EXPECT_EQ(car().Body.Gear, c.ownGear);
    }
}

// Under the time boxes the laps before the current one, at most the last three, each as its lap
// number in two digits with a full stop in dark red at x 16 and its time in white at x 40, one row
// of 12 each from y 195, read from the ring of its player's last three laps (lap n in entry n mod
// 3). Only a player's car has the list.
TEST_F(RaceHudTest, TheLastThreeLapsAreListedUnderTheTimeBoxes) {
    const struct {
        int16_t laps, slot;
        std::vector<std::pair<const char*, const char*>> rows;  // from y 195 down
    } cases[] = {
        {1, 0, {}},
        {4, 0, {{"01.", "1:02.000"}, {"02.", "1:03.000"}, {"03.", "1:01.000"}}},
        {5, 1, {{"02.", "2:03.000"}, {"03.", "2:01.000"}, {"04.", "2:02.000"}}},
        {12, 0, {{"09.", "1:01.000"}, {"10.", "1:02.000"}, {"11.", "1:03.000"}}},
        {4, -1, {}},
    };
    const uint32_t ring[2][3] = {{61000, 62000, 63000}, {121000, 122000, 123000}};
    const int16_t slot = car().PlayerSlot;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.laps << " laps, slot " << c.slot);
        Clear();
        car().Laps = c.laps;
        car().PlayerSlot = c.slot;
        for (int p = 0; p < 2; ++p)
            for (int k = 0; k < 3; ++k) PlayerRaceRecords[p].LapTimes[k] = ring[p][k];
        DrawRaceHud();
        std::vector<StringNode*> numbers, times;
        for (StringNode* n : Strings()) {
            if (n->Y < 195) continue;
            (n->X == 16 ? numbers : times).push_back(n);
        }
        ASSERT_EQ(numbers.size(), c.rows.size());
        ASSERT_EQ(times.size(), c.rows.size());
        for (size_t k = 0; k < c.rows.size(); ++k) {
            SCOPED_TRACE(c.rows[k].first);
            EXPECT_TRUE(hud_test::Holds(numbers[k], MainFont, c.rows[k].first));
            EXPECT_EQ(numbers[k]->Y, 195 + 12 * static_cast<int32_t>(k));
            EXPECT_EQ(numbers[k]->R, 96);
            EXPECT_EQ(numbers[k]->G, 16);
            EXPECT_EQ(numbers[k]->B, 16);
            EXPECT_TRUE(hud_test::Holds(times[k], MainFont, c.rows[k].second));
            EXPECT_EQ(times[k]->X, 40);
            EXPECT_EQ(times[k]->Y, numbers[k]->Y);
            EXPECT_EQ(times[k]->R, 240);
        }
    }
    // On the second lap only the first is listed; there is no lap 0.
    Clear();
    car().Laps = 2;
    car().PlayerSlot = 0;
    DrawRaceHud();
    EXPECT_NE(Find(MainFont, "01."), nullptr);
    EXPECT_EQ(Find(MainFont, "00."), nullptr);
    EXPECT_NE(Find(MainFont, "1:02.000"), nullptr);
    car().PlayerSlot = slot;
    car().Laps = 1;
}

// In the race the position stands at the left in big digits, the tens only when there are any,
// then the slash and the number of cars in two digits.
TEST_F(RaceHudTest, ThePositionIsShownOverTheNumberOfCars) {
    GameVars.Session = SESSION_RACE;
    const int16_t cars = GameVars.NumCars;
    const struct {
        int32_t position;
        int16_t cars;
        const char* field;
    } cases[] = {{7, 26, "26"}, {12, 26, "26"}, {3, 9, "09"}, {20, 20, "20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        Clear();
        CarAIs[GameVars.ViewedCar].Position = static_cast<uint8_t>(c.position);
        GameVars.NumCars = c.cars;
        DrawRaceHud();
        const int32_t digits = RaceSpriteFrames.ArcNum0;
        EXPECT_EQ(HasSprite(digits + c.position / 10, 16, 173), c.position >= 10);
        EXPECT_TRUE(HasSprite(digits + c.position % 10, 29, 173));
        EXPECT_TRUE(HasSprite(RaceSpriteFrames.ArcSlash, 42, 181));
        StringNode* field = Find(MainFont, c.field);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->X, 50);
        EXPECT_EQ(field->Y, 182);
        EXPECT_EQ(field->R, 240);
    }
    GameVars.NumCars = cars;
}

TEST_F(RaceHudTest, EveryArcadeTextStaysOnTheScreen) {
    // The widest values: ten-minute laps, 26 cars, the last laps of a long race, a message.
    GameVars.Session = SESSION_RACE;
    GameVars.NumCars = 26;
    GameVars.SpeedUnits = 1;
    ArcadeTimer = 99 * 60;
    BestLap = 599999;
    BestSplit1 = 599999;
    BestSplit2 = 599999;
    PrevBestLap = 599999;
    car().LapLineState = 1;
    car().LastLapTime = 599999;
    car().SplitDelta = -599999;
    car().LapStartTime = car().LineTime = SteadyClock - 100;
    car().Laps = 99;
    car().PlayerSlot = 0;
    for (uint32_t& t : PlayerRaceRecords[0].LapTimes) t = 599999;
    car().Body.Speed = 999;
    HudMessage = {"END QUALIFY", HUD_UNTIL_REPLACED};
    int32_t texts = 0;
    Show("arcade", [&] {
        DrawRaceHud();
        for (StringNode* s : Strings()) {
            ++texts;
            EXPECT_GE(s->X, 0);
            EXPECT_LE(s->X + hud_test::Width(s), 320) << "text at " << s->X << "," << s->Y;
            EXPECT_GE(s->Y, 0);
            EXPECT_LE(s->Y + 12, 240);
        }
        // The values stand clear of their labels, and the two boxes do not meet.
        StringNode* left = Find(MainFont, "9:59.999");
        ASSERT_NE(left, nullptr);
        EXPECT_LT(left->X + hud_test::Width(left), TextEndingAt(308, 32)->X);
    });
    EXPECT_GE(texts, 10);
    HudMessage = {nullptr, 0};
}

// A demo race's caption over either display: the circuit's short name and " DEMO" in white,
// centred on 240 at y 24, over a dimmed band, with the logo at (20, 23).
TEST_F(RaceHudTest, ADemoRaceIsCaptionedWithItsCircuit) {
    for (uint16_t arcade = 0; arcade < 2; ++arcade) {
        Clear();
        GameVars.ArcadeMode = arcade;
        GameVars.DemoMode = 1;
        DrawRaceOverlay();
        const CircuitRow* row = CircuitTableRow(GameVars.Circuit);
        ASSERT_NE(row, nullptr);
        const std::string caption = std::string(row->Directory) + " DEMO";
        StringNode* text = Find(MainFont, caption.c_str());
        ASSERT_NE(text, nullptr) << caption;
        EXPECT_EQ(text->Y, 24);
        EXPECT_TRUE(hud_test::CentredOn(text, 240)) << text->X;
        EXPECT_EQ(text->R, 240);
        EXPECT_EQ(text->B, 240);
        EXPECT_TRUE(HasSprite(RaceSpriteFrames.Logo, 20, 23)) << "arcade " << arcade;
        Clear();
        GameVars.DemoMode = 0;
        DrawRaceOverlay();
        EXPECT_EQ(Find(MainFont, caption.c_str()), nullptr);
        EXPECT_FALSE(HasSprite(RaceSpriteFrames.Logo, 20, 23));
    }
}

// While the wrong-way warning holds (more than 10 steps the wrong way, the aids not off) and the
// viewed car goes faster than 10, each frame tells the commentary (event 39, the viewed car).
TEST_F(RaceHudTest, GoingTheWrongWayFastIsToldToTheCommentary) {
    struct Case {
        int16_t count, aid;
        int32_t speed;
        bool told;
    };
    const Case cases[] = {
        {11, 0, 11, true},   {11, 0, 10, false},  {40, 0, 300, true},
        {10, 0, 300, false}, {40, 2, 300, false}, {40, 1, 300, true},
    };
    const GameVarsBlock saved = GameVars;
    const uint8_t soundOn = SoundOn.load();
    GameVars.Sound = RACE_AUDIO_COMMENTARY;
    GameVars.ArcadeMode = 0;
    GameVars.ViewedCar = 1;
    SoundOn = 1;
    const int16_t slot = car().PlayerSlot;
    car().PlayerSlot = 0;
    for (const Case& c : cases) {
        InitEventTable();
        ClearPendingEvents();
        PlayerRaceRecords[0].WrongWayCount = c.count;
        PlayerRaceRecords[0].AidMode = c.aid;
        car().Body.Speed = c.speed;
        DrawRaceOverlay();
        bool told = false;
        for (uint32_t i = 0; i < PendingEventCount; ++i)
            told = told || (PendingEvents[i].Event == 39 && PendingEvents[i].Car == 1);
        EXPECT_EQ(told, c.told) << c.count << " steps, aid " << c.aid << ", speed " << c.speed;
    }
    ClearPendingEvents();
    SoundOn = soundOn;
    car().PlayerSlot = slot;
    car().Body.Speed = 0;
    PlayerRaceRecords[0].WrongWayCount = PlayerRaceRecords[0].AidMode = 0;
    GameVars = saved;
}

}  // namespace
