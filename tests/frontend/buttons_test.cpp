// The button functions that change the set-up: stepping, refusals and their sounds, the driver
// choice round shared seats, the sound source switch, the CD programme and the play order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "frontend/content/content_tables.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/screens/button_functions.h"
#include "frontend/screens/button_steps.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/memory_pool.h"
#include "race/rosters.h"
#include "tests/support/record_pool.h"

namespace {

constexpr uint32_t L = MENU_EVENT_LEFT;
constexpr uint32_t R = MENU_EVENT_RIGHT;
constexpr uint32_t S = MENU_EVENT_SELECT;

// What the buttons asked of the sound layer, in order.
std::vector<std::string> Calls;

void Record1(const char* name, int32_t value) {
    Calls.push_back(std::string(name) + " " + std::to_string(value));
}

class ButtonsTest : public testing_support::RecordPoolTest {
protected:
    void SetUp() override {
        RecordPoolTest::SetUp();
        record_.EffectMode = 2;
        record_.Fuel[0] = record_.Fuel[1] = 50;
        record_.Laps = 50;
        record_.Rounds = 1;
        ScreenEngineState = ScreenEngineBlock{};
        InitFrontEndContent();
        CreateSliders();
        saved_ = FrontEndSound;
        FrontEndSound = SilentFrontEndSound();
        FrontEndSound.PlayClickSound = [](int32_t pan) { Record1("click", pan); };
        FrontEndSound.PlayRefuseSound = [](int32_t pan) { Record1("refuse", pan); };
        FrontEndSound.SetCDVolume = [](int32_t v) { Record1("cd volume", v); };
        FrontEndSound.SetCommentaryVolume = [](int32_t v) { Record1("commentary volume", v); };
        FrontEndSound.ClearPhraseQueue = [] { Record1("clear phrases", 0); };
        FrontEndSound.PlayMusicTrackSingle = [](int32_t m) { Record1("play", m); };
        FrontEndSound.PauseCDAudio = [] { Record1("pause", 0); };
        FrontEndSound.ResumeCDAudio = [] { Record1("resume", 0); };
        FrontEndSound.SetVoicePitch = [](int32_t voice, int32_t pitch) {
            Record1(("pitch of " + std::to_string(voice)).c_str(), pitch);
        };
        Calls.clear();
    }
    void TearDown() override {
        FrontEndSound = saved_;
        CachePresent = 0;
        JoystickPresent = 0;
        RecordPoolTest::TearDown();
    }
    bool Heard(const std::string& call) const {
        return std::find(Calls.begin(), Calls.end(), call) != Calls.end();
    }
    FrontEndSoundTable saved_{};
};

TEST_F(ButtonsTest, WeatherCyclesRoundAndTogglesFlipBothPlayers) {
    record_.Weather = 0;
    rsetup_wthr(L, 0, 0);
    EXPECT_EQ(record_.Weather, 2);  // dry to variable
    EXPECT_EQ(ScreenEngineState.ArrowFlashLeft, 1);
    rsetup_wthr(R, 0, 0);
    EXPECT_EQ(record_.Weather, 0);  // variable to dry
    EXPECT_EQ(Calls, (std::vector<std::string>{"click 7", "click 23"}));
    rsetup_wthr(S, 0, 0);
    EXPECT_EQ(record_.Weather, 0);

    record_.Gears[0] = 1;
    record_.Gears[1] = 0;
    car_gears(R, 0, 0);
    EXPECT_EQ(record_.Gears[0], 0);
    EXPECT_EQ(record_.Gears[1], 1);
    record_.Damage = 7;  // any other value toggles to 0
    rsetup_dmge(L, 0, 0);
    EXPECT_EQ(record_.Damage, 0);
}

TEST_F(ButtonsTest, SlidersStopAtTheButtonsBounds) {
    const struct {
        void (*button)(uint32_t, uint32_t, uint32_t);
        Slider* slider;
        uint8_t* field;
        uint8_t start;
        uint32_t event;
        uint8_t after;
        bool refused;
    } cases[] = {
        {car_fuel, &FuelSlider, &record_.Fuel[1], 4, L, 4, true},  // fuel off stays off
        {car_fuel, &FuelSlider, &record_.Fuel[1], 5, L, 4, false},
        {car_dforce, &DownforceSlider, &record_.Downforce[1], 4, R, 4, true},
        {car_dforce, &DownforceSlider, &record_.Downforce[1], 3, R, 4, false},
        {rsetup_laps, &LapsSlider, &record_.Laps, 5, L, 5, true},
        {gopt_skill, &SkillSlider, &record_.Difficulty, 2, R, 2, true},
        {gopt_rounds, &RoundsSlider, &record_.Rounds, 17, R, 17, true},
        {gopt_grid, &GridSlider, &record_.Duel, 0, R, 1, false},
        {sound_vol2, &InCarVolumeSlider, &record_.InCarVolume, 98, R, 100, false},
        {sound_vol3, &AmbientVolumeSlider, &record_.AmbientVolume, 100, R, 100, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.start} << " " << c.event);
        SetSliderValue(c.slider, c.start);
        *c.field = c.start;
        Calls.clear();
        c.button(c.event, 0, 0);
        EXPECT_EQ(*c.field, c.after);
        EXPECT_EQ(c.slider->Value, c.after);
        EXPECT_EQ(c.slider->LastDirection, c.event == L ? 1 : 2);
        const bool refused = std::any_of(Calls.begin(), Calls.end(), [](const std::string& s) {
            return s.rfind("refuse", 0) == 0;
        });
        EXPECT_EQ(refused, c.refused);
    }
    EXPECT_EQ(record_.Fuel[0], record_.Fuel[1]);  // both players' values together
}

TEST_F(ButtonsTest, GrandPrixRoundsAlsoSetTheSeason) {
    record_.ArcadeMode = 0;
    record_.GameType = 1;
    SetSliderValue(&RoundsSlider, 5);
    gopt_rounds(R, 0, 0);
    EXPECT_EQ(record_.Rounds, 6);
    EXPECT_EQ(record_.SeasonRounds, 6);
    EXPECT_EQ(ScreenEngineState.ChampionshipRounds, 6);
    record_.ArcadeMode = 1;
    gopt_rounds(R, 0, 0);
    EXPECT_EQ(record_.Rounds, 7);
    EXPECT_EQ(record_.SeasonRounds, 6);
}

TEST_F(ButtonsTest, TheMusicVolumeNeedsAMusicSource) {
    record_.CdMode = 0;
    record_.MusicVolume = 50;
    SetSliderValue(&MusicVolumeSlider, 50);
    sound_vol1(R, 0, 0);
    EXPECT_EQ(record_.MusicVolume, 50);
    EXPECT_EQ(MusicVolumeSlider.Value, 50);
    EXPECT_EQ(MusicVolumeSlider.LastDirection, 0);
    EXPECT_TRUE(Calls.empty());

    record_.CdMode = 1;
    sound_vol1(R, 0, 0);
    EXPECT_EQ(record_.MusicVolume, 52);
    EXPECT_TRUE(Heard("cd volume 132"));
    record_.CdMode = 2;
    sound_vol1(R, 0, 0);
    EXPECT_EQ(record_.CommentaryVolume, 54);
    EXPECT_EQ(record_.MusicVolume, 52);
}

TEST_F(ButtonsTest, TheSoundSourceOffersCommentaryOnlyWithTheCache) {
    const struct {
        uint32_t cache;
        uint8_t start;
        std::vector<uint8_t> rightSteps;
    } cases[] = {
        {0, 0, {1, 0, 1}},
        {1, 0, {1, 2, 0}},
        {0, 2, {0, 1, 0}},  // a stored 2 without the cache steps right to 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cache);
        CachePresent = c.cache;
        record_.CdMode = c.start;
        for (uint8_t expected : c.rightSteps) {
            sound_cdmode(R, 0, 0);
            EXPECT_EQ(record_.CdMode, expected);
        }
    }
    CachePresent = 1;
    record_.CdMode = 0;
    record_.CommentaryVolume = 100;
    record_.MusicVolume = 40;
    sound_cdmode(L, 0, 0);  // 0 to commentary: its volume set
    EXPECT_EQ(record_.CdMode, 2);
    Calls.clear();
    sound_cdmode(L, 0, 0);  // commentary silenced, music at its volume
    EXPECT_EQ(Calls, (std::vector<std::string>{"clear phrases 0", "commentary volume 0",
                                               "cd volume 102", "click 7"}));
}

TEST_F(ButtonsTest, SpeakerModesSkipThree) {
    const struct {
        uint8_t start;
        uint32_t event;
        uint8_t after;
        const char* sound;
    } cases[] =
        {
            {2, R, 4, "click 23"}, {4, L, 2, "click 7"},  {5, R, 5, "refuse 23"},
            {1, L, 1, "refuse 7"}, {1, R, 2, "click 23"}, {4, R, 5, "click 23"},
            {3, R, 4, "click 23"},  // a stored 3 steps to a mode of the list
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.start} << " " << c.event);
        record_.EffectMode = c.start;
        Calls.clear();
        sound_mode(c.event, 0, 0);
        EXPECT_EQ(record_.EffectMode, c.after);
        EXPECT_EQ(Calls, std::vector<std::string>{c.sound});
    }
}

TEST_F(ButtonsTest, TheControllerTypeNeedsAJoystick) {
    JoystickPresent = 0;
    ctrl_type(R, 0, 0);
    EXPECT_EQ(ControllerType, 0);
    EXPECT_EQ(Calls, std::vector<std::string>{"refuse 23"});
    JoystickPresent = 1;
    ctrl_type(L, 0, 0);
    EXPECT_EQ(ControllerType, 2);
    ctrl_type(R, 0, 0);
    EXPECT_EQ(ControllerType, 0);

    record_.CtrlConfig = 0;
    ctrl_config(L, 0, 0);
    EXPECT_EQ(record_.CtrlConfig, 7);
    ctrl_config(R, 0, 0);
    EXPECT_EQ(record_.CtrlConfig, 0);
}

TEST_F(ButtonsTest, SharedSeatsAreTheRostersSharedCars) {
    InitDriverRoster();
    for (int32_t a = 0; a < DRIVER_COUNT; ++a) {
        for (int32_t b = 0; b < DRIVER_COUNT; ++b) {
            const bool sameCar = DriverRoster[a].Team == DriverRoster[b].Team &&
                                 DriverRoster[a].CarNumber == DriverRoster[b].CarNumber;
            EXPECT_EQ(DriversShareSeat(a, b), sameCar ? 1 : 0) << a << " " << b;
        }
    }
    EXPECT_EQ(DriversShareSeat(27, 30), 1);
    EXPECT_EQ(DriversShareSeat(5, -1), 0);
}

TEST_F(ButtonsTest, TheSecondPlayersScreenStepsPastTakenSeats) {
    record_.Driver2 = 8;
    record_.Driver1 = 5;
    team2_driver1(R, 0, 0);
    EXPECT_EQ(record_.Driver1, 7);  // 6 shares its car with 8
    team2_driver1(R, 0, 0);
    EXPECT_EQ(record_.Driver1, 9);  // 8 is taken
    EXPECT_EQ(record_.Team1, 3);
    record_.Driver1 = 0;
    team2_driver1(L, 0, 0);
    EXPECT_EQ(record_.Driver1, 34);
    EXPECT_EQ(record_.Team1, 12);
    // Any other event only puts the team right.
    record_.Driver2 = 14;
    record_.Team2 = 0;
    team2_driver2(S, 0, 0);
    EXPECT_EQ(record_.Driver2, 14);
    EXPECT_EQ(record_.Team2, 5);
}

TEST_F(ButtonsTest, TheDriverPairFollowsTheChoiceInAFourDriverTeam) {
    record_.Team1 = 3;  // four drivers, 6 to 9
    record_.Driver1 = 6;
    const uint8_t offsets[] = {0, 1, 2};
    for (int32_t i = 0; i < 3; ++i) {
        team1_driver(R, 0, 0);
        EXPECT_EQ(record_.Driver1, 7 + i);
        EXPECT_EQ(TeamInfoTable[3].PairOffset, offsets[i]);
    }
    Calls.clear();
    team1_driver(R, 0, 0);
    EXPECT_EQ(record_.Driver1, 9);
    EXPECT_EQ(Calls, std::vector<std::string>{"refuse 23"});
    team1_driver(L, 0, 0);
    EXPECT_EQ(record_.Driver1, 8);
    EXPECT_EQ(TeamInfoTable[3].PairOffset, 2);
    team1_driver(L, 0, 0);
    EXPECT_EQ(TeamInfoTable[3].PairOffset, 1);
    // A driver of another team (a damaged record) is read as the team's first.
    record_.Driver1 = 30;
    team1_driver(R, 0, 0);
    EXPECT_EQ(record_.Driver1, 7);
}

TEST_F(ButtonsTest, TheTeamStepWrapsAndTakesTheTeamsChosenDriver) {
    record_.Team1 = 0;
    TeamInfoTable[12].SelectedDriver = 34;
    team1_team(L, 0, 0);
    EXPECT_EQ(record_.Team1, 12);
    EXPECT_EQ(record_.Driver1, 34);
    team1_team(R, 0, 0);
    EXPECT_EQ(record_.Team1, 0);
    EXPECT_EQ(record_.Driver1, 0);
    record_.Team1 = 99;  // not a team: read as the first
    team1_team(R, 0, 0);
    EXPECT_EQ(record_.Team1, 1);
}

TEST_F(ButtonsTest, TheCircuitStepWrapsFromNoCircuit) {
    const struct {
        uint8_t start;
        uint32_t event;
        uint16_t count;
        uint8_t after;
    } cases[] = {
        {255, R, 17, 1}, {255, L, 17, 16}, {16, R, 17, 0}, {16, R, 18, 17}, {0, L, 18, 17}};
    for (const auto& c : cases) {
        ScreenEngineState.CircuitCount = c.count;
        record_.Track = c.start;
        circuit_track(c.event, 0, 0);
        EXPECT_EQ(record_.Track, c.after) << int{c.start} << " " << c.event << " " << c.count;
    }
}

TEST_F(ButtonsTest, TheProgrammeTakesThirtyOneEntriesAndGivesThemBack) {
    CdTrackCursor = 4;
    cdplay_add(S, 0, 0);
    EXPECT_EQ(CdProgramLength, 1);
    EXPECT_EQ(CdProgramCursor, 1);
    EXPECT_EQ(CdProgram[0], 4);
    EXPECT_TRUE(Heard("pitch of 17 255"));
    CdTrackCursor = 9;
    CdProgramCursor = 0;  // in front of the first entry
    cdplay_add(S, 0, 0);
    EXPECT_EQ(CdProgram[0], 9);
    EXPECT_EQ(CdProgram[1], 4);
    CdProgramCursor = 2;
    while (CdProgramLength < CD_PROGRAM_MAX) cdplay_add(S, 0, 0);
    EXPECT_EQ(CdProgramTop, CD_PROGRAM_MAX - 5);
    Calls.clear();
    cdplay_add(S, 0, 0);
    EXPECT_EQ(CdProgramLength, CD_PROGRAM_MAX);
    EXPECT_EQ(Calls, std::vector<std::string>{"refuse 15"});
    EXPECT_EQ(CdProgram[CD_PLAY_LIST_LENGTH - 1], PLAY_LIST_END);

    // Removing the last entry moves the cursor up to the new last one.
    cdplay_del(S, 0, 0);
    EXPECT_EQ(CdProgramLength, CD_PROGRAM_MAX - 1);
    EXPECT_EQ(CdProgramCursor, CD_PROGRAM_MAX - 1);
    EXPECT_EQ(CdProgram[CD_PROGRAM_MAX - 1], PLAY_LIST_END);
    EXPECT_TRUE(Heard("pitch of 17 212"));
}

TEST_F(ButtonsTest, RemovingTheOnlyEntryEmptiesTheProgramme) {
    CdTrackCursor = 3;
    cdplay_add(S, 0, 0);
    cdplay_del(S, 0, 0);
    EXPECT_EQ(CdProgramLength, 0);
    EXPECT_EQ(CdProgramCursor, 0);
    EXPECT_EQ(CdProgramTop, 0);
    EXPECT_EQ(CdProgram[0], PLAY_LIST_END);
    Calls.clear();
    cdplay_del(S, 0, 0);
    EXPECT_EQ(Calls, std::vector<std::string>{"refuse 15"});
    cdplay_del(L, 0, 0);
    EXPECT_EQ(CdProgramCursor, 0);
}

TEST_F(ButtonsTest, TheTrackCursorScrollsItsWindowOfFive) {
    for (int32_t i = 0; i < 11; ++i) cdplay_slct(R, 0, 0);
    EXPECT_EQ(CdTrackCursor, 11);
    EXPECT_EQ(CdTrackTop, 7);
    Calls.clear();
    cdplay_play(R, 0, 0);
    EXPECT_EQ(CdTrackCursor, 11);
    EXPECT_EQ(Calls, std::vector<std::string>{"refuse 23"});
    for (int32_t i = 0; i < 11; ++i) cdplay_add(L, 0, 0);
    EXPECT_EQ(CdTrackCursor, 0);
    EXPECT_EQ(CdTrackTop, 0);
}

TEST_F(ButtonsTest, PlayPausesAndResumesTheLoadedTrack) {
    CdPlayDelay = 1;
    cdplay_play(S, 0, 0);
    EXPECT_EQ(CdPlayerState, CD_STOPPED);  // too soon after entering the page
    CdPlayDelay = 0;
    CdTrackCursor = 5;
    cdplay_play(S, 0, 0);
    EXPECT_EQ(CdPlayerState, CD_PLAYING);
    EXPECT_EQ(CdLoadedTrack, 5);
    cdplay_play(S, 0, 0);
    EXPECT_EQ(CdPlayerState, CD_PAUSED);
    cdplay_play(S, 0, 0);
    EXPECT_EQ(CdPlayerState, CD_PLAYING);
    EXPECT_EQ(Calls, (std::vector<std::string>{"play 5", "pause 0", "resume 0"}));
    CdTrackCursor = 6;
    cdplay_play(S, 0, 0);
    EXPECT_EQ(CdLoadedTrack, 6);
    cdplay_stop(0, 0, 0);
    EXPECT_EQ(CdPlayerState, CD_STOPPED);
}

TEST_F(ButtonsTest, ThePlayOrderOfEachMode) {
    record_.CdPlayMode = 0;
    BuildCdPlayOrder();
    for (int32_t i = 0; i < MUSIC_COUNT; ++i) EXPECT_EQ(record_.CdPlayList[i], i);
    EXPECT_EQ(record_.CdPlayList[MUSIC_COUNT], PLAY_LIST_END);

    record_.CdPlayMode = 2;
    CdProgramLength = 3;
    CdProgram[0] = 3;
    CdProgram[1] = 7;
    CdProgram[2] = 1;
    BuildCdPlayOrder();
    EXPECT_EQ(std::vector<int8_t>(record_.CdPlayList, record_.CdPlayList + 4),
              (std::vector<int8_t>{3, 7, 1, PLAY_LIST_END}));
    CdProgramLength = 0;
    BuildCdPlayOrder();
    EXPECT_EQ(record_.CdPlayList[11], 11);
    EXPECT_EQ(record_.CdPlayList[12], PLAY_LIST_END);
}

TEST_F(ButtonsTest, TheShuffleIsTwoPassesOfAllTwelve) {
    record_.CdPlayMode = 1;
    for (uint32_t tick : {0u, 65536u * 3, 12345u, 65535u}) {
        SCOPED_TRACE(tick);
        TickCount = tick;
        BuildCdPlayOrder();
        const int8_t* list = record_.CdPlayList;
        EXPECT_EQ(list[24], PLAY_LIST_END);
        for (int32_t pass = 0; pass < 2; ++pass) {
            const std::set<int8_t> numbers(list + 12 * pass, list + 12 * pass + 12);
            EXPECT_EQ(numbers.size(), 12u);
            EXPECT_EQ(*numbers.begin(), 0);
            EXPECT_EQ(*numbers.rbegin(), 11);
        }
        if (tick % 65536 == 0) {
            // Every draw of the first pass takes the pool's first entry.
            for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(list[i], i);
        }
    }
    TickCount = 0;
}

}  // namespace

namespace {

TEST_F(ButtonsTest, SteppingButtonsIgnoreEveryOtherEvent) {
    void (*const buttons[])(uint32_t, uint32_t, uint32_t) = {
        car_gears,    car_steer,    car_brakes,   car_dforce,   car_fuel,      rsetup_wthr,
        rsetup_tyres, rsetup_dmge,  rsetup_boost, rsetup_order, rsetup_laps,   gopt_skill,
        gopt_rounds,  gopt_grid,    team1_team,   team1_driver, circuit_track, ctrl_config,
        ctrl_type,    sound_cdmode, sound_vol1,   sound_vol2,   sound_vol3,    sound_mode,
        cdplay_slct,  cdplay_mode};
    record_.CdMode = 1;
    JoystickPresent = 1;
    const GameRecord before = record_;
    for (uint32_t event : {uint32_t{MENU_EVENT_UP}, uint32_t{MENU_EVENT_DOWN}, S,
                           uint32_t{MENU_EVENT_BACK}, uint32_t{'A' * 256}}) {
        for (auto* button : buttons) button(event, 0, 0);
    }
    EXPECT_EQ(std::memcmp(&before, &record_, sizeof record_), 0);
    EXPECT_TRUE(Calls.empty());
    EXPECT_EQ(ControllerType, 0);
    EXPECT_EQ(CdTrackCursor, 0);
}

TEST_F(ButtonsTest, TheLinkButtonStartsAndCancelsTheLinkOnlyWithAService) {
    ServiceCreated = 0;
    home_link(S, 0, 0);
    EXPECT_EQ(ScreenEngineState.LinkState, 0);
    ServiceCreated = 1;
    home_link(S, 0, 0);
    EXPECT_EQ(ScreenEngineState.LinkState, 1);
    EXPECT_EQ(ScreenEngineState.LinkTimer, 30);
    Link.link = -1;  // still connecting: a second press cancels
    home_link(S, 0, 0);
    EXPECT_EQ(ScreenEngineState.LinkState, 3);
    EXPECT_EQ(ScreenEngineState.LinkTimer, 20);
    EXPECT_EQ(ScreenEngineState.RefreshTexts, 1);
    home_link(S, 0, 0);  // nothing more while it cancels
    EXPECT_EQ(ScreenEngineState.LinkState, 3);
    Link.link = 0;
    ServiceCreated = 0;
}

}  // namespace
