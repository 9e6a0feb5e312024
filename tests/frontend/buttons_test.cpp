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
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/sliders.h"
#include "frontend/screens/button_functions.h"
#include "frontend/screens/button_steps.h"
#include "platform/control_words.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/memory_pool.h"
#include "race/rosters.h"
#include "tests/support/record_pool.h"
#include "tools/menu_script_writer.h"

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

namespace {

// The buttons that lead on, with a script whose screens have numbers of their own, so that each
// way on can be told from the others.
class ButtonRoutesTest : public ButtonsTest {
protected:
    void SetUp() override {
        ButtonsTest::SetUp();
        tools::MenuScriptSpec script;
        for (const char* name :
             {"scr_home", "scr_mode", "scr_gtype", "scr_goptions", "scr_team1", "scr_team2",
              "scr_circuit", "scr_qualify", "scr_file", "scr_cdplay"}) {
            tools::MenuScreenSpec screen;
            screen.name = name;
            tools::MenuButtonSpec button;
            button.name = std::string(name) + "_b";
            screen.buttons = {button};
            screen.defaultButton = button.name;
            script.screens.push_back(screen);
        }
        script_ = *tools::BuildMenuScript(script);
        ASSERT_EQ(LinkMenuScript(script_.data(), static_cast<uint32_t>(script_.size()), nullptr, 0),
                  1);
        ScreenEngineState = ScreenEngineBlock{};
    }
    void TearDown() override {
        ForgetMenuScript();
        ButtonsTest::TearDown();
    }
    // The screen a forward move was asked for, or "" when none was.
    static std::string Asked() {
        const ScreenEngineBlock& e = ScreenEngineState;
        if (e.SlideOut != 1 || e.PendingForward != 1) return "";
        for (const char* name :
             {"scr_home", "scr_mode", "scr_gtype", "scr_goptions", "scr_team1", "scr_team2",
              "scr_circuit", "scr_qualify", "scr_file", "scr_cdplay"})
            if (FindSymbolNumber(name) == e.Target) return name;
        return "?";
    }
    std::vector<uint8_t> script_;
};

TEST_F(ButtonRoutesTest, TheGameOptionsLeadToTheTwoPlayerTeamScreenForTwoOrADuel) {
    const struct {
        uint8_t twoPlayer, duel, gameType;
        const char* screen;
    } cases[] = {
        {0, 0, 0, "scr_team1"}, {1, 0, 0, "scr_team2"}, {0, 1, 0, "scr_team2"},
        {0, 1, 1, "scr_team2"}, {0, 1, 2, "scr_team1"},  // no duel on the ladder
        {1, 1, 2, "scr_team2"}, {1, 0, 2, "scr_team2"}, {0, 0, 1, "scr_team1"},
    };
    for (const auto& c : cases) {
        ScreenEngineState = ScreenEngineBlock{};
        record_.TwoPlayer = c.twoPlayer;
        record_.Duel = c.duel;
        record_.GameType = c.gameType;
        gopt_cont(S, 0, 0);
        EXPECT_EQ(Asked(), c.screen) << int{c.twoPlayer} << int{c.duel} << int{c.gameType};
    }
}

TEST_F(ButtonRoutesTest, TheTeamScreensLeadToTheCircuitOrTheSessionsWithTheSeriesOrder) {
    const struct {
        uint8_t gameType, order, track;
        uint8_t trackAfter;
        const char* screen;
    } cases[] = {
        {0, 0, 255, 0, "scr_circuit"}, {0, 0, 5, 5, "scr_circuit"},   {0, 1, 255, 0, "scr_circuit"},
        {0, 1, 5, 5, "scr_circuit"},   {1, 0, 7, 0, "scr_qualify"},   {1, 1, 7, 255, "scr_qualify"},
        {2, 0, 7, 255, "scr_qualify"}, {1, 0, 255, 0, "scr_qualify"},
    };
    for (auto* button : {team1_cont, team2_cont}) {
        for (const auto& c : cases) {
            ScreenEngineState = ScreenEngineBlock{};
            record_.GameType = c.gameType;
            record_.Order = c.order;
            record_.Track = c.track;
            button(S, 0, 0);
            EXPECT_EQ(record_.Track, c.trackAfter) << int{c.gameType} << int{c.order};
            EXPECT_EQ(Asked(), c.screen) << int{c.gameType} << int{c.order};
        }
    }
}

TEST_F(ButtonRoutesTest, TheOtherWaysOn) {
    const struct {
        void (*button)(uint32_t, uint32_t, uint32_t);
        const char* screen;
    } cases[] = {
        {home_single, "scr_mode"},     {mode_arc, "scr_gtype"},
        {mode_gp, "scr_gtype"},        {gtype_single, "scr_goptions"},
        {gtype_champ, "scr_goptions"}, {gtype_ladder, "scr_goptions"},
        {opts_file, "scr_file"},       {sound_cd, "scr_cdplay"},
    };
    for (const auto& c : cases) {
        ScreenEngineState = ScreenEngineBlock{};
        c.button(S, 0, 0);
        EXPECT_EQ(Asked(), c.screen);
    }
    record_.TwoPlayer = 1;
    home_single(S, 0, 0);
    EXPECT_EQ(record_.TwoPlayer, 0);
    const uint8_t types[] = {0, 1, 2};
    void (*const gtypes[])(uint32_t, uint32_t, uint32_t) = {gtype_single, gtype_champ,
                                                            gtype_ladder};
    for (int i = 2; i >= 0; --i) {
        gtypes[i](S, 0, 0);
        EXPECT_EQ(record_.GameType, types[i]);
    }
    // Back from the rules, the sound page and the CD player.
    for (auto* button : {mode_exit, sound_exit, cdplay_exit}) {
        ScreenEngineState = ScreenEngineBlock{};
        ScreenEngineState.PendingForward = 1;
        button(S, 0, 0);
        EXPECT_EQ(ScreenEngineState.SlideOut, 1);
        EXPECT_EQ(ScreenEngineState.PendingForward, 0);
    }
    Quit = 0;
    NextRun = 0;
    opts_cred(S, 0, 0);
    EXPECT_EQ(Quit.load(), 1);
    EXPECT_EQ(NextRun.load(), NEXT_RUN_CREDITS);
    Quit = 0;
    NextRun = 0;
}

// The driving aids follow the rules (on for Arcade, off for Grand Prix) unless the player's own
// set-up is kept and the rules stay the same.
TEST_F(ButtonsTest, TheDrivingAidsFollowTheRules) {
    const struct {
        void (*button)(uint32_t, uint32_t, uint32_t);
        uint8_t kept, arcade, aids;  // before
        uint8_t aidsAfter, keptAfter, arcadeAfter;
    } cases[] = {
        {mode_arc, 0, 0, 0, 1, 0, 1}, {mode_arc, 1, 0, 0, 1, 0, 1}, {mode_arc, 1, 1, 0, 0, 1, 1},
        {mode_arc, 0, 1, 0, 1, 0, 1}, {mode_gp, 0, 0, 1, 0, 0, 0},  {mode_gp, 1, 1, 1, 0, 0, 0},
        {mode_gp, 1, 0, 1, 1, 1, 0},  {mode_gp, 0, 1, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.button == mode_arc ? "arcade" : "grand prix")
                                        << " kept " << int{c.kept} << " from " << int{c.arcade});
        ScreenEngineState.SetupKept = c.kept;
        record_.ArcadeMode = c.arcade;
        record_.Steer[0] = record_.Steer[1] = record_.Brakes[0] = record_.Brakes[1] = c.aids;
        record_.Gears[0] = record_.Gears[1] = 7;
        c.button(S, 0, 0);
        for (int p = 0; p < 2; ++p) {
            EXPECT_EQ(record_.Steer[p], c.aidsAfter) << p;
            EXPECT_EQ(record_.Brakes[p], c.aidsAfter) << p;
            EXPECT_EQ(record_.Gears[p], 7) << "the gears are the player's";
        }
        EXPECT_EQ(ScreenEngineState.SetupKept, c.keptAfter);
        EXPECT_EQ(record_.ArcadeMode, c.arcadeAfter);
    }
}

// Every toggle flips its value (0 to 1, anything else to 0) on both steps, lights the step's
// arrow and clicks on the step's side.
TEST_F(ButtonsTest, EveryToggleFlipsItsValuesOnBothSides) {
    const struct {
        void (*button)(uint32_t, uint32_t, uint32_t);
        std::vector<uint8_t*> fields;
    } cases[] = {
        {car_gears, {&record_.Gears[0], &record_.Gears[1]}},
        {car_steer, {&record_.Steer[0], &record_.Steer[1]}},
        {car_brakes, {&record_.Brakes[0], &record_.Brakes[1]}},
        {rsetup_tyres, {&record_.Tyres}},
        {rsetup_dmge, {&record_.Damage}},
        {rsetup_boost, {&record_.Boost}},
        {rsetup_order, {&record_.Order}},
    };
    for (const auto& c : cases) {
        for (const uint32_t event : {L, R}) {
            SCOPED_TRACE(testing::Message() << &c - cases << " event " << event);
            const uint8_t starts[] = {0, 1, 5};
            for (size_t k = 0; k < c.fields.size(); ++k) *c.fields[k] = starts[k];
            ScreenEngineState.ArrowFlashLeft = ScreenEngineState.ArrowFlashRight = 0;
            Calls.clear();
            c.button(event, 0, 0);
            const uint8_t flipped[] = {1, 0, 0};
            for (size_t k = 0; k < c.fields.size(); ++k) EXPECT_EQ(*c.fields[k], flipped[k]) << k;
            EXPECT_EQ(Calls, std::vector<std::string>{event == L ? "click 7" : "click 23"});
            EXPECT_EQ(ScreenEngineState.ArrowFlashLeft, event == L ? 1 : 0);
            EXPECT_EQ(ScreenEngineState.ArrowFlashRight, event == R ? 1 : 0);
        }
    }
}

TEST_F(ButtonsTest, StepsWithAndWithoutWrap) {
    const struct {
        void (*button)(uint32_t, uint32_t, uint32_t);
        uint8_t* field;
        uint8_t start;
        uint32_t event;
        uint8_t after;
        const char* sound;
    } cases[] = {
        {rsetup_wthr, &record_.Weather, 0, L, 2, "click 7"},
        {rsetup_wthr, &record_.Weather, 1, L, 0, "click 7"},
        {rsetup_wthr, &record_.Weather, 2, L, 1, "click 7"},
        {rsetup_wthr, &record_.Weather, 0, R, 1, "click 23"},
        {rsetup_wthr, &record_.Weather, 1, R, 2, "click 23"},
        {rsetup_wthr, &record_.Weather, 2, R, 0, "click 23"},
        {ctrl_config, &record_.CtrlConfig, 3, L, 2, "click 7"},
        {ctrl_config, &record_.CtrlConfig, 7, R, 0, "click 23"},
        {ctrl_config, &record_.CtrlConfig, 6, R, 7, "click 23"},
        {cdplay_mode, &record_.CdPlayMode, 0, L, 0, "refuse 7"},
        {cdplay_mode, &record_.CdPlayMode, 0, R, 1, "click 23"},
        {cdplay_mode, &record_.CdPlayMode, 1, R, 2, "click 23"},
        {cdplay_mode, &record_.CdPlayMode, 2, R, 2, "refuse 7"},  // both refusals on the left
        {cdplay_mode, &record_.CdPlayMode, 2, L, 1, "click 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << &c - cases);
        *c.field = c.start;
        Calls.clear();
        c.button(c.event, 0, 0);
        EXPECT_EQ(*c.field, c.after);
        EXPECT_EQ(Calls, std::vector<std::string>{c.sound});
    }
}

TEST_F(ButtonsTest, OnlyGrandPrixChampionshipsTakeTheRoundsAsTheSeason) {
    const struct {
        uint8_t arcade, gameType;
        bool season;
    } cases[] = {{0, 1, true}, {0, 0, false}, {0, 2, false}, {1, 1, false}, {1, 2, false}};
    for (const auto& c : cases) {
        record_.ArcadeMode = c.arcade;
        record_.GameType = c.gameType;
        record_.SeasonRounds = 9;
        ScreenEngineState.ChampionshipRounds = 9;
        SetSliderValue(&RoundsSlider, 3);
        gopt_rounds(L, 0, 0);
        EXPECT_EQ(record_.Rounds, 2);
        EXPECT_EQ(record_.SeasonRounds, c.season ? 2 : 9) << int{c.arcade} << int{c.gameType};
        EXPECT_EQ(ScreenEngineState.ChampionshipRounds, c.season ? 2 : 9);
    }
}

// The window of five rows follows the cursor: the track list (12 tracks) and the programme.
TEST_F(ButtonsTest, TheCursorsWindowsFollowThem) {
    const struct {
        uint8_t cursor, top;
        uint32_t event;
        uint8_t cursorAfter, topAfter;
        bool refused;
    } tracks[] = {
        {0, 0, L, 0, 0, true},    {3, 3, L, 2, 2, false}, {3, 1, L, 2, 1, false},
        {4, 0, R, 5, 1, false},   {3, 0, R, 4, 0, false}, {11, 7, R, 11, 7, true},
        {10, 6, R, 11, 7, false},
    };
    for (auto* button : {cdplay_slct, cdplay_play, cdplay_add}) {
        for (const auto& c : tracks) {
            SCOPED_TRACE(testing::Message() << "track " << int{c.cursor} << " top " << int{c.top}
                                            << " event " << c.event);
            CdTrackCursor = c.cursor;
            CdTrackTop = c.top;
            Calls.clear();
            button(c.event, 0, 0);
            EXPECT_EQ(CdTrackCursor, c.cursorAfter);
            EXPECT_EQ(CdTrackTop, c.topAfter);
            EXPECT_EQ(!Calls.empty() && Calls[0].rfind("refuse", 0) == 0, c.refused);
        }
    }
    const struct {
        uint8_t cursor, top;
        uint16_t length;
        uint32_t event;
        uint8_t cursorAfter, topAfter;
        bool refused;
    } programme[] = {
        {1, 0, 8, L, 1, 0, true},  {0, 0, 0, L, 0, 0, true},  {3, 2, 8, L, 2, 1, false},
        {4, 2, 8, L, 3, 2, false}, {8, 3, 8, R, 8, 3, true},  {5, 0, 8, R, 6, 1, false},
        {4, 0, 8, R, 5, 0, false}, {7, 3, 8, R, 8, 3, false},
    };
    for (const auto& c : programme) {
        SCOPED_TRACE(testing::Message()
                     << "entry " << int{c.cursor} << " top " << int{c.top} << " event " << c.event);
        CdProgramCursor = c.cursor;
        CdProgramTop = c.top;
        CdProgramLength = c.length;
        Calls.clear();
        cdplay_del(c.event, 0, 0);
        EXPECT_EQ(CdProgramCursor, c.cursorAfter);
        EXPECT_EQ(CdProgramTop, c.topAfter);
        EXPECT_EQ(!Calls.empty() && Calls[0].rfind("refuse", 0) == 0, c.refused);
    }
}

// A new entry goes in after the selected one; the window moves once the cursor passes row 5.
TEST_F(ButtonsTest, AddingToTheProgrammeMovesItsWindowPastTheFifthRow) {
    const uint8_t tops[] = {0, 0, 0, 0, 0, 1, 2, 3};
    for (uint8_t i = 0; i < 8; ++i) {
        CdTrackCursor = i;
        cdplay_add(S, 0, 0);
        EXPECT_EQ(CdProgramCursor, i + 1);
        EXPECT_EQ(CdProgramTop, tops[i]) << int{i};
    }
    CdProgramCursor = 2;
    CdTrackCursor = 11;
    cdplay_add(S, 0, 0);
    EXPECT_EQ(std::vector<int8_t>(CdProgram, CdProgram + 5), (std::vector<int8_t>{0, 1, 11, 2, 3}));
    EXPECT_EQ(CdProgramCursor, 3);
}

}  // namespace
