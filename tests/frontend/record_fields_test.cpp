// The record's front-end fields: defaults by language, the preparation at each front-end start,
// the reset of a linked game and the race start of the "go" buttons.
#include "frontend/content/record_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "frontend/content/content_tables.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/button_functions.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "platform/pad_packet.h"
#include "platform/picture_offset.h"

namespace {

class RecordFieldsTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool_.assign(64 * 1024, 0);
        InitMemoryPool(pool_.data(), 64);
        std::memset(&record, 0x5A, sizeof record);
        Record = &record;
        std::memset(HiddenModeFlags, 0, sizeof HiddenModeFlags);
        ScreenEngineState = ScreenEngineBlock{};
        SetupRosters();
    }
    void TearDown() override {
        Record = nullptr;
        PictureOffsetX = PictureOffsetY = 0;
        std::memset(HiddenModeFlags, 0, sizeof HiddenModeFlags);
        ForgetMemoryPool();
    }
    // A first visit of the front end: the defaults are due.
    void FirstVisit(uint8_t language) {
        record.Language = language;
        record.LoadDefaults = 1;
        PrepareRecordAtStart();
    }
    std::vector<uint8_t> pool_;
    GameRecord record{};
};

TEST_F(RecordFieldsTest, TheDefaultsDependOnTheLanguage) {
    const struct {
        uint8_t language;
        uint8_t effects;
        uint8_t speedUnits;
    } cases[] = {{0, 60, 0}, {2, 40, 1}, {5, 40, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.language});
        std::memset(&record, 0x5A, sizeof record);
        PictureOffsetX = 0x123;
        PictureOffsetY = 7;
        FirstVisit(c.language);
        EXPECT_EQ(record.InCarVolume, c.effects);
        EXPECT_EQ(record.AmbientVolume, c.effects);
        EXPECT_EQ(record.SpeedUnits, c.speedUnits);
        EXPECT_EQ(record.CdMode, 2);
        EXPECT_EQ(record.MusicVolume, 80);
        EXPECT_EQ(record.Fuel[0], 4);
        EXPECT_EQ(record.Fuel[1], 4);
        EXPECT_EQ(record.Team2, 1);
        EXPECT_EQ(record.Driver2, 2);
        EXPECT_EQ(record.Session, 2);
        EXPECT_EQ(record.Round, ROUND_NONE);
        EXPECT_EQ(record.SeasonRounds, SEASON_ROUNDS);  // 0 by the defaults, 17 at the start
        EXPECT_EQ(record.CdPlayList[11], 11);
        EXPECT_EQ(record.CdPlayList[12], PLAY_LIST_END);
        EXPECT_EQ(record.ScreenX, 0x23);
        EXPECT_EQ(record.ScreenY, 7);
        EXPECT_EQ(uint16_t{record.CustomCamera[3]}, 1064);
        EXPECT_EQ(uint16_t{record.CheatMode}, 0);
        EXPECT_EQ(ScreenEngineState.SetupKept, 0);
        EXPECT_EQ(ScreenEngineState.CircuitCount, 17);
        EXPECT_EQ(ScreenEngineState.IdleLimit, IDLE_LIMIT_FIRST);
        EXPECT_EQ(ScreenEngineState.EnterDelay, ENTER_DELAY_FRAMES);
        // Not the defaults' to write.
        EXPECT_EQ(record.IdleRuns, 0x5A);
        EXPECT_EQ(record.DemoMode, 0x5A);
        EXPECT_EQ(uint16_t{record.RandomSeed}, 0x5A5A);
    }
}

TEST_F(RecordFieldsTest, ALaterVisitKeepsThePlayersChoices) {
    FirstVisit(0);
    record.LoadDefaults = 0;
    record.Fuel[0] = 37;
    record.SeasonRounds = 9;
    PrepareRecordAtStart();
    EXPECT_EQ(record.Fuel[0], 37);
    EXPECT_EQ(record.SeasonRounds, 9);
    EXPECT_EQ(ScreenEngineState.SetupKept, 1);
    EXPECT_EQ(ScreenEngineState.ChampionshipRounds, 9);
}

TEST_F(RecordFieldsTest, OnlyTheBonusCircuitOutlivesTheLastRace) {
    const struct {
        uint16_t before;
        uint16_t after;
        uint8_t flag;
        uint16_t circuits;
    } cases[] = {{0x14, 0x10, 1, 18}, {0x04, 0x00, 0, 17}, {0x7FF, 0x10, 1, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        std::memset(HiddenModeFlags, 0, sizeof HiddenModeFlags);
        record.LoadDefaults = 0;
        record.CheatMode = c.before;
        PrepareRecordAtStart();
        EXPECT_EQ(uint16_t{record.CheatMode}, c.after);
        EXPECT_EQ(HiddenModeFlags[BONUS_TRACK_FLAG], c.flag);
        EXPECT_EQ(ScreenEngineState.HiddenModeSeen[BONUS_TRACK_FLAG], c.flag);
        EXPECT_EQ(ScreenEngineState.CircuitCount, c.circuits);
    }
    // The defaults clear the word whatever it held.
    record.LoadDefaults = 1;
    record.CheatMode = 0x10;
    PrepareRecordAtStart();
    EXPECT_EQ(uint16_t{record.CheatMode}, 0);
}

TEST_F(RecordFieldsTest, AQuickRaceTakesCircuitSixteenOrADrawnOne) {
    FirstVisit(0);
    record.Track = 0;
    home_quick(MENU_EVENT_SELECT, 0, 0);
    EXPECT_EQ(record.Track, 16);
    EXPECT_EQ(record.GameType, 0);
    EXPECT_EQ(record.Rounds, 1);
    EXPECT_EQ(record.Round, ROUND_NONE);
    EXPECT_EQ(record.Team2, SECOND_CAR_NONE);  // no duel: no second car
    EXPECT_EQ(record.DemoMode, 0);
    EXPECT_EQ(ScreenEngineState.LeaveFrontEnd, 1);

    // With no circuit chosen every season circuit comes up, the bonus one never.
    std::set<int> drawn;
    for (int i = 0; i < 400; ++i) {
        record.Track = TRACK_NONE;
        home_quick(MENU_EVENT_SELECT, 0, 0);
        drawn.insert(record.Track);
    }
    EXPECT_EQ(drawn.size(), 17u);
    EXPECT_EQ(*drawn.rbegin(), 16);
    // A kept set-up keeps its circuit.
    ScreenEngineState.SetupKept = 1;
    record.Track = 5;
    home_quick(MENU_EVENT_SELECT, 0, 0);
    EXPECT_EQ(record.Track, 5);
}

TEST_F(RecordFieldsTest, TheSecondCarIsMadeValid) {
    const struct {
        int8_t team2, driver1, driver2;
        int8_t wantTeam2, wantDriver2;
    } cases[] = {
        {2, 5, 5, 2, 4},    // team 2's first driver is 4
        {2, 4, 4, 2, 5},    // already its first: the one after
        {-1, 0, -1, 1, 2},  // unset: team 1, driver 2
        {-1, 2, 2, 1, 3},   // unset and then the same as player 1's
        {6, 9, 3, 6, 3},    // valid as chosen
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int{c.team2} << " " << int{c.driver1} << " " << int{c.driver2});
        record.Team2 = c.team2;
        record.Driver1 = c.driver1;
        record.Driver2 = c.driver2;
        SecondCarFixUp();
        EXPECT_EQ(record.Team2, c.wantTeam2);
        EXPECT_EQ(record.Driver2, c.wantDriver2);
    }
    // A quick race in a duel uses it.
    FirstVisit(0);
    record.Duel = 1;
    record.Team2 = 2;
    record.Driver1 = record.Driver2 = 5;
    home_quick(MENU_EVENT_SELECT, 0, 0);
    EXPECT_EQ(record.Driver2, 4);
}

TEST_F(RecordFieldsTest, EachGoButtonTreatsTheSecondCarAndTheSeriesByItsRules) {
    FirstVisit(0);
    // Resuming keeps the stored round and plays alone.
    record.TwoPlayer = 1;
    record.Round = 4;
    home_resume(MENU_EVENT_SELECT, 0, 0);
    EXPECT_EQ(record.TwoPlayer, 0);
    EXPECT_EQ(record.Round, 4);

    // A ladder duel of one player races alone.
    record.GameType = 2;
    record.Duel = 1;
    record.TwoPlayer = 0;
    record.Team2 = 3;
    record.Driver2 = 7;
    qualify_race(MENU_EVENT_SELECT, 0, 0);
    EXPECT_EQ(record.Team2, SECOND_CAR_NONE);
    EXPECT_EQ(record.Driver2, SECOND_CAR_NONE);
    EXPECT_EQ(record.Session, 2);
    EXPECT_EQ(record.Round, ROUND_NONE);

    // A championship duel keeps its rival; the sessions and the hidden modes go into the record.
    record.GameType = 1;
    record.Team2 = 3;
    record.Driver2 = 7;
    HiddenModeFlags[0] = 1;
    HiddenModeFlags[3] = 1;
    qualify_prac(MENU_EVENT_SELECT, 0, 0);
    EXPECT_EQ(record.Team2, 3);
    EXPECT_EQ(record.Driver2, 7);
    EXPECT_EQ(record.Session, 0);
    EXPECT_EQ(uint16_t{record.CheatMode}, 0x009);
    qualify_qual(MENU_EVENT_SELECT, 0, 0);
    EXPECT_EQ(record.Session, 1);
}

TEST_F(RecordFieldsTest, ALinkedGameStartsFromTheSameRaceOptions) {
    FirstVisit(0);
    record.Fuel[1] = 60;
    record.SeasonRounds = 5;
    record.MusicVolume = 20;
    ScreenEngineState.SetupKept = 1;
    ScreenEngineState.CircuitCount = 18;
    HiddenModeFlags[4] = 1;
    ScreenEngineState.HiddenModeSeen[4] = 1;
    ResetRaceOptions();
    EXPECT_EQ(record.TwoPlayer, 1);
    EXPECT_EQ(record.Rounds, 1);
    EXPECT_EQ(record.Session, 0);
    EXPECT_EQ(record.Fuel[1], 4);
    EXPECT_EQ(ScreenEngineState.SetupKept, 0);
    EXPECT_EQ(ScreenEngineState.CircuitCount, 17);
    EXPECT_EQ(HiddenModeFlags[4], 0);
    EXPECT_EQ(ScreenEngineState.HiddenModeSeen[4], 0);
    // Not race options.
    EXPECT_EQ(record.SeasonRounds, 5);
    EXPECT_EQ(record.MusicVolume, 20);
}

}  // namespace
