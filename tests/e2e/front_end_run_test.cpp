// The menus run by the whole program on the headless host and the default data set: a walk
// through a few screens by keys and back (the home screen's layers looked at), a race started
// from the home screen with its fade-out, the quit question and a closed window.
// KESTREL_FRONTEND_PNG_DIR=DIR writes a frame of each screen of the walk as
// DIR/menu_<language>_<step>_<screen>.png.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/file_screen.h"
#include "frontend/screens/page_objects.h"
#include "host/clock.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/control_words.h"
#include "platform/entry.h"
#include "platform/game_record.h"
#include "platform/save_file.h"
#include "program/front_end_sound_wiring.h"
#include "tests/support/game_run.h"
#include "tests/support/menu_walk.h"
#include "tests/support/support.h"
#include "tools/lang_file_writer.h"
#include "tools/save_file_writer.h"

namespace {

using Walk = testing_support::MenuWalk;
using testing_support::ScreenName;
Walk* Current = nullptr;
int LeavingPasses = 0;

void Observe() {
    if (LeaveCount > 0) ++LeavingPasses;
    Current->Frame();
}

// The races the menus start, kept in place of running them (the program's race hook); none yet.
const std::vector<GameRecord>& RecordRaces() {
    static std::vector<GameRecord> races;
    races.clear();
    ProgramHooks.RunRace = [](GameRecord* record) {
        races.push_back(*record);
        return uint32_t{0};
    };
    return races;
}

// Down and Return on the home screen start the quick race; back in the menus after it, the
// window is closed.
void ChooseQuickRace(Walk& walk, const std::vector<GameRecord>& races) {
    walk.keys = {"Down", "Return"};
    walk.onIdle = [&walk, &races] {
        if (!races.empty()) host::headless::SimulateClose();
        walk.PressNext();
    };
}

// True when some pixel of the screen rectangle (x0, y0) to (x1, y1) passes the test.
bool AnyPixel(const host::DisplayFrame& frame, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1,
              bool (*test)(uint32_t r, uint32_t g, uint32_t b)) {
    for (uint32_t y = y0; y < y1 && y < frame.height; ++y)
        for (uint32_t x = x0; x < x1 && x < frame.width; ++x) {
            const uint32_t c = frame.Rgb(x, y);
            if (test(c >> 16 & 255, c >> 8 & 255, c & 255)) return true;
        }
    return false;
}

// The home screen as it settles: the tinted background, both panels' glass, the section title
// and the sub-title in their lettering, the selected button's arrows and the plates.
void ExpectTheHomeScreensLayers(const host::DisplayFrame& frame) {
    ASSERT_EQ(frame.width, 640u);
    const struct {
        const char* what;
        uint32_t x0, y0, x1, y1;
        bool (*test)(uint32_t r, uint32_t g, uint32_t b);
    } probes[] = {
        {"the background's green corner", 8, 8, 24, 24,
         [](uint32_t r, uint32_t g, uint32_t b) { return g > r && g > b && g >= 16; }},
        {"the main panel's glass", 140, 320, 160, 340,
         [](uint32_t r, uint32_t g, uint32_t b) { return b > r + 8 && b > g; }},
        {"the right panel's glass", 390, 240, 410, 260,
         [](uint32_t r, uint32_t g, uint32_t b) { return b > r + 8 && b > g; }},
        {"the section title's lettering", 10, 50, 240, 85,
         [](uint32_t r, uint32_t g, uint32_t b) { return r > 200 && g > 100 && b < 110; }},
        {"the selected button's arrow", 70, 130, 90, 150,
         [](uint32_t r, uint32_t, uint32_t b) { return r > 120 && r > b + 60; }},
        {"a plate's edge", 74, 160, 250, 190,
         [](uint32_t r, uint32_t g, uint32_t b) { return b > 120 && g > 100 && r > 80; }},
        {"the sub-title's underline", 430, 420, 600, 440,
         [](uint32_t r, uint32_t g, uint32_t b) { return r > 150 && g < 80 && b < 80; }},
    };
    for (const auto& p : probes)
        EXPECT_TRUE(AnyPixel(frame, p.x0, p.y0, p.x1, p.y1, p.test)) << p.what;
    // Far from the panels the picture is the background alone: dark.
    EXPECT_FALSE(AnyPixel(frame, 600, 200, 640, 260, [](uint32_t r, uint32_t g, uint32_t b) {
        return r > 90 || g > 90 || b > 120;
    })) << "only the background at the right edge";
}

// The clock's time at which each text of the home screen's first status line was first shown.
std::map<std::string, uint32_t>* ShownAt = nullptr;
void Shown(const char* text) {
    if (ShownAt != nullptr) ShownAt->emplace(text, host::TimeMs());
}

std::vector<int32_t> CdVolumes;
void RecordCdVolume(int32_t volume) {
    CdVolumes.push_back(volume);
}

class FrontEndRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::GameStart start;
        start.debug = &debug;
        ASSERT_TRUE(testing_support::StartGame(start));
        FrontEndSound.SetCDVolume = RecordCdVolume;
        CdVolumes.clear();
        FrontEndFrameObserver = Observe;
        LeavingPasses = 0;
        // A key held from the start ends the title's wait at once; the menus let it go.
        testing_support::HoldTitleKey();
    }
    void TearDown() override {
        testing_support::StopGame();
        Current = nullptr;
    }
    int Lines(const std::string& text) const {
        int n = 0;
        for (const auto& line : debug) n += line == text ? 1 : 0;
        return n;
    }
    std::vector<std::string> debug;
};

// The walk: from the home screen into the rules, the game types and the car set-up, and back
// by Escape to the home screen, a frame of each screen kept.
TEST_F(FrontEndRunTest, TheMenusAreWalkedByKeysAndBack) {
    const struct {
        const char* code;
        const char* homeFirstButton;
    } languages[] = {{"ENG", "ONE PLAYER"}, {"GER", "EIN SPIELER"}};
    for (const auto& language : languages) {
        SCOPED_TRACE(language.code);
        TearDown();
        SetUp();
        ASSERT_TRUE(tools::WriteLangFile(testing_support::SharedDefaultData(), language.code));
        struct Seen {
            std::string screen;
            uint64_t hash;
        };
        std::vector<Seen> seen;
        host::DisplayFrame home;
        const char* pngDir = std::getenv("KESTREL_FRONTEND_PNG_DIR");
        std::string firstText;
        Walk walk;
        walk.samePulse = true;
        walk.keys = {"Return", "Down",   "Return", "Down",   "Down",
                     "Down",   "Return", "Escape", "Escape", "Escape"};
        // The screens where a key leaves for the next one.
        const std::set<size_t> leaving = {0, 2, 6, 7, 8, 9};
        size_t pressed = 0;
        walk.onIdle = [&] {
            if (seen.empty()) {
                const MenuIcon* icon = FindIcon(ScreenList->FirstButton->Icon);
                firstText = icon != nullptr ? icon->Text : "";
            }
            const host::DisplayFrame* frame = host::RecentFrame();
            if (frame != nullptr && seen.empty()) home = *frame;
            if (frame != nullptr && (seen.empty() || leaving.count(pressed - 1))) {
                seen.push_back({ScreenName(), host::FrameHash(*frame)});
                if (pngDir != nullptr) {
                    host::WriteFramePng(*frame, std::string(pngDir) + "/menu_" + language.code +
                                                    "_" + std::to_string(seen.size()) + "_" +
                                                    ScreenName() + ".png");
                }
            }
            if (walk.keys.empty()) {
                host::headless::SimulateClose();
                return;
            }
            ++pressed;
            walk.PressNext();
        };
        Current = &walk;
        EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);

        EXPECT_EQ(firstText, language.homeFirstButton);
        ExpectTheHomeScreensLayers(home);
        std::vector<std::string> screens;
        for (const Seen& s : seen) screens.push_back(s.screen);
        EXPECT_EQ(screens,
                  (std::vector<std::string>{"SCR_HOME", "SCR_MODE", "SCR_GTYPE", "SCR_CARSETUP",
                                            "SCR_GTYPE", "SCR_MODE", "SCR_HOME"}));
        ASSERT_EQ(seen.size(), 7u);
        // Each screen looks like itself: the home screen as it was, the others apart.
        EXPECT_EQ(seen[0].hash, seen[6].hash);
        // On the way back each screen shows the button it was left by.
        EXPECT_NE(seen[1].hash, seen[5].hash);
        EXPECT_NE(seen[2].hash, seen[4].hash);
        std::set<uint64_t> distinct;
        for (const Seen& s : seen) distinct.insert(s.hash);
        EXPECT_EQ(distinct.size(), 6u);
        EXPECT_EQ(Record->GameType, 0);
        EXPECT_EQ(Record->ArcadeMode, 0);
        EXPECT_EQ(Record->ScreenHistoryDepth, 0);
    }
}

// A quick race from the home screen: the front end fades out over 64 passes, the music with it,
// and the race it starts finds the record set for it.
TEST_F(FrontEndRunTest, AQuickRaceFadesTheMenusOutInSixtyFourPasses) {
    const std::vector<GameRecord>& races = RecordRaces();
    Walk walk;
    ChooseQuickRace(walk, races);
    Current = &walk;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);

    ASSERT_EQ(races.size(), 1u);
    const GameRecord& race = races.front();
    EXPECT_EQ(race.Track, 16);
    EXPECT_EQ(race.CdMode, 2);  // the default data's commentary cache keeps the commentary choice
    EXPECT_EQ(race.DemoMode, 0);
    EXPECT_EQ(race.LoadDefaults, 0);
    EXPECT_EQ(uint32_t{race.ScreenWidth}, 640u);
    EXPECT_EQ(uint32_t{race.ScreenHeight}, 480u);
    // The 64th pass leaves before its frame.
    EXPECT_EQ(LeavingPasses, 63);
    // The start sets the music volume; the way out lowers it by 4 per pass, never below 0.
    std::vector<int32_t> fade;
    int32_t level = 80 * 255 / 100;
    for (int pass = 0; pass < 64; ++pass) {
        fade.push_back(level);
        level = level > 4 ? level - 4 : 0;
    }
    ASSERT_GE(CdVolumes.size(), 65u);
    EXPECT_EQ(CdVolumes[0], 204);
    EXPECT_EQ(std::vector<int32_t>(CdVolumes.begin() + 1, CdVolumes.begin() + 65), fade);
    EXPECT_EQ(Lines("Out of main loop"), 1);
}

// Nobody at the keys: the home screen's countdown to the demo race counts seconds of the clock.
// "N seconds" (or "1 second") is first shown between N and N + 1 seconds before the front end
// leaves for the demo race, give or take an idle count of 40 ms and a frame.
TEST_F(FrontEndRunTest, TheDemoCountdownCountsSecondsOfTheClock) {
    const std::vector<GameRecord>& races = RecordRaces();
    std::map<std::string, uint32_t> firstShown;
    Walk walk;
    Current = &walk;
    FrontEndFrameObserver = [] {
        Current->Frame();
        if (ScreenEngineState.LeaveFrontEnd != 0) Shown("(leaving)");
        if (ScreenName() != "SCR_HOME") return;
        for (const PageText& t : PageTexts)
            if (t.Node != nullptr && t.X == 415 && t.Y == 153) Shown(t.Text);
    };
    ShownAt = &firstShown;
    walk.onIdle = [&races] {
        if (!races.empty()) host::headless::SimulateClose();
        Current->WaitAgain();
    };
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    ShownAt = nullptr;

    ASSERT_EQ(races.size(), 1u);
    EXPECT_EQ(races.front().DemoMode, 1);
    ASSERT_EQ(firstShown.count("(leaving)"), 1u);
    const uint32_t leaving = firstShown["(leaving)"];
    ASSERT_EQ(firstShown.count("Loading"), 1u);
    EXPECT_NEAR(static_cast<int32_t>(leaving - firstShown["Loading"]), 1000, 60);
    for (int seconds = 1; seconds <= 20; ++seconds) {
        const std::string line =
            seconds == 1 ? std::string("1 second") : std::to_string(seconds) + " seconds";
        ASSERT_EQ(firstShown.count(line), 1u) << line;
        const int32_t before = static_cast<int32_t>(leaving - firstShown[line]);
        EXPECT_GE(before, seconds * 1000 - 60) << line;
        EXPECT_LE(before, seconds * 1000 + 1000 + 20) << line;
    }
}

// Fresh from the start no series is stored and RESUME is greyed; Down twice puts the cursor on
// it: RESUME keeps its greyed label without the selection's arrows (nor do they stand beside ONE
// PLAYER any more), and the status lines say where the cursor is, RESUME / UNAVAILABLE.
// KESTREL_FRONTEND_PNG_DIR keeps the frame as DIR/resume.png.
TEST_F(FrontEndRunTest, TheCursorOnTheGreyedResumeIsToldByTheStatusLines) {
    Walk walk;
    walk.keys = {"Down", "Down"};
    host::DisplayFrame frame;
    std::string selected;
    bool enabled = true;
    std::string status[2];
    walk.onIdle = [&] {
        if (!walk.keys.empty()) {
            walk.PressNext();
            return;
        }
        selected = testing_support::SelectedName();
        const MenuButton* resume = FindButton(FindSymbolNumber("home_resume"));
        enabled = resume == nullptr || resume->Enabled != 0;
        // The home screen's two status lines, its first two text slots.
        for (int line = 0; line < 2; ++line)
            if (PageTexts[line].Node != nullptr) status[line] = PageTexts[line].Text;
        if (const host::DisplayFrame* shown = host::RecentFrame()) frame = *shown;
        host::headless::SimulateClose();
    };
    Current = &walk;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);

    EXPECT_EQ(selected, "HOME_RESUME");
    EXPECT_FALSE(enabled);
    ASSERT_EQ(frame.width, 640u);
    const char* pngDir = std::getenv("KESTREL_FRONTEND_PNG_DIR");
    if (pngDir != nullptr) host::WriteFramePng(frame, std::string(pngDir) + "/resume.png");
    const auto arrow = [](uint32_t r, uint32_t, uint32_t b) { return r > 120 && r > b + 60; };
    EXPECT_FALSE(AnyPixel(frame, 70, 194, 90, 212, arrow)) << "no arrow beside RESUME";
    EXPECT_FALSE(AnyPixel(frame, 236, 194, 256, 212, arrow)) << "no arrow on RESUME's right";
    EXPECT_FALSE(AnyPixel(frame, 70, 130, 90, 150, arrow)) << "no arrow beside ONE PLAYER";
    EXPECT_EQ(status[0], "RESUME");
    EXPECT_EQ(status[1], "UNAVAILABLE");
}

// With the commentary cache present the sound choice of commentary stays, and an index that does
// not load is reported and the menus carry on.
TEST_F(FrontEndRunTest, WithTheCommentaryCacheTheCommentaryChoiceStays) {
    const std::string cache = testing_support::SharedDefaultData() + "/INGAME/CACHE.DAT";
    const std::string kept = cache + ".kept";  // the default data's own, put back afterwards
    std::filesystem::rename(cache, kept);
    std::ofstream(cache, std::ios::binary) << std::string(64, '\0');
    // The sound layer's own reader of the index finds it spoilt.
    FrontEndSound.OpenCommentary = SoundLayerFrontEndSound().OpenCommentary;
    const std::vector<GameRecord>& races = RecordRaces();
    Walk walk;
    ChooseQuickRace(walk, races);
    Current = &walk;
    const std::string boxes =
        testing_support::BoxesShownBy([] { EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0); });
    std::filesystem::rename(kept, cache);

    ASSERT_EQ(races.size(), 1u);
    EXPECT_EQ(races.front().CdMode, 2);
    EXPECT_EQ(CachePresent, 1u);
    EXPECT_NE(boxes.find("\"Error\": Cannot load commentary"), std::string::npos) << boxes;
}

// KESTREL_FRONTEND_PNG_DIR keeps a frame of the question as DIR/quit.png.
TEST_F(FrontEndRunTest, TheQuitQuestionIsAnsweredByYOrN) {
    int asked = 0;
    const char* pngDir = std::getenv("KESTREL_FRONTEND_PNG_DIR");
    Walk walk;
    walk.keys = {"Escape", "N", "Escape", "Y"};
    walk.onIdle = [&] {
        if (QuitPrompt == 1 && ++asked == 1 && pngDir != nullptr) {
            const host::DisplayFrame* frame = host::RecentFrame();
            if (frame != nullptr) host::WriteFramePng(*frame, std::string(pngDir) + "/quit.png");
        }
        walk.PressNext();
    };
    Current = &walk;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    EXPECT_EQ(Quit.load(), 1);
    EXPECT_GE(asked, 2);
    // Quit ends the menus at once, without their tear-down.
    EXPECT_EQ(Lines("Out of main loop"), 0);
    EXPECT_EQ(uint32_t{Record->ScreenWidth}, 0u);
}

// The whole way to a race by keys: every screen from the home screen through the set-ups, the
// team screens, the circuit and the sessions into a race, and back to the home screen, then the
// options and the controller screen. KESTREL_FRONTEND_PNG_DIR keeps a frame of each screen as
// DIR/path_<language>_<step>_<screen>.png; KESTREL_FRONTEND_LANGUAGE (a language file's code,
// ENG when unset) chooses the language of the walk.
TEST_F(FrontEndRunTest, ARaceIsReachedThroughEveryScreenAndTheMenusComeBack) {
    const char* languageCode = std::getenv("KESTREL_FRONTEND_LANGUAGE");
    const std::string language = languageCode != nullptr ? languageCode : "ENG";
    ASSERT_TRUE(tools::WriteLangFile(testing_support::SharedDefaultData(), language));
    const std::vector<GameRecord>& races = RecordRaces();
    // Each step: on this screen, move with `move` until `button` is selected, then press `key`.
    using Step = testing_support::RouteStep;
    const std::vector<Step> route = {
        {"SCR_HOME", "HOME_SINGLE", "Return", "Down"},
        {"SCR_MODE", "MODE_GRANDPRIX", "Return", "Down"},
        {"SCR_GTYPE", "GTYPE_CAR", "Return", "Down"},
        {"SCR_CARSETUP", "CAR_EXIT", "Return", "Down"},
        {"SCR_GTYPE", "GTYPE_RSETUP", "Return", "Down"},
        {"SCR_RACESETUP", "RSETUP_EXIT", "Return", "Down"},
        {"SCR_GTYPE", "GTYPE_SINGLERACE", "Return", "Up"},
        {"SCR_GOPTIONS", "GOPT_CONT", "Return", "Down"},
        {"SCR_TEAM1", "TEAM1_EXIT", "Return", "Down"},
        {"SCR_GOPTIONS", "GOPT_GRID", "Right", "Up"},
        {"SCR_GOPTIONS", "GOPT_CONT", "Return", "Down"},
        {"SCR_TEAM2", "TEAM2_CONT", "Return", "Down"},
        {"SCR_CIRCUIT", "CIRCUIT_TRACK", "Right", "Up"},
        {"SCR_CIRCUIT", "CIRCUIT_CONT", "Return", "Down"},
        {"SCR_QUALIFY", "QUALIFY_RACE", "Return", "Down"},
        {"SCR_HOME", "HOME_OPTIONS", "Return", "Down"},
        {"SCR_OPTIONS", "OPTIONS_CTRL", "Return", "Up"},
        {"SCR_CTRL", "CTRL_EXIT", "Return", "Down"},
        {"SCR_OPTIONS", "OPTIONS_EXIT", "Return", "Down"},
        {"SCR_HOME", "HOME_SINGLE", nullptr, "Up"},
    };
    const char* pngDir = std::getenv("KESTREL_FRONTEND_PNG_DIR");
    std::vector<std::string> reached;
    testing_support::RouteWalk walk;
    walk.steps = route;
    // The frames kept show the texts settled; otherwise a short wait does.
    walk.keySettle = pngDir != nullptr ? Walk::SETTLE_FRAMES : 6;
    walk.onReached = [&](const Step& step) {
        const std::string screen = ScreenName();
        if (reached.empty() || reached.back() != screen || step.key == nullptr) {
            reached.push_back(screen);
            const host::DisplayFrame* frame = host::RecentFrame();
            if (pngDir != nullptr && frame != nullptr) {
                host::WriteFramePng(*frame, std::string(pngDir) + "/path_" + language + "_" +
                                                std::to_string(reached.size()) + "_" + screen +
                                                ".png");
            }
        }
    };
    walk.Start();
    Current = &walk.walk;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);

    EXPECT_EQ(walk.lost, "");
    EXPECT_EQ(walk.at, route.size() - 1);
    ASSERT_EQ(races.size(), 1u);
    const GameRecord& race = races.front();
    EXPECT_EQ(race.ArcadeMode, 0);
    EXPECT_EQ(race.GameType, 0);
    EXPECT_EQ(race.Duel, 1);
    EXPECT_EQ(race.Rounds, 1);
    EXPECT_EQ(race.Track, 1);
    EXPECT_EQ(race.Session, 2);
    EXPECT_NE(race.Driver1, race.Driver2);
    EXPECT_EQ(race.DemoMode, 0);
    // Back in the menus the record still holds the game that was played.
    EXPECT_EQ(Record->Track, 1);
    EXPECT_EQ(Record->Duel, 1);
}

// The file screen by keys: a game saved under a typed name is in save.dat while the program runs
// and after it ends, and a second run loads it back with its settings. With save.dat's write
// failing the page says so and the old file stays. KESTREL_FRONTEND_PNG_DIR keeps a frame of the
// page as DIR/file_<run>.png once its last key has been taken.
class FileScreenRun {
public:
    // Walks from the home screen to the file screen's `button`, then presses `keys` there.
    FileScreenRun(const char* button, std::vector<std::string> keys, std::string png)
        : button_(button), keys_(std::move(keys)), png_(std::move(png)) {}

    void Run() {
        route_.steps = {{"SCR_HOME", "HOME_OPTIONS", "Return", "Down"},
                        {"SCR_OPTIONS", "OPTIONS_FILE", "Return", "Down"},
                        {"SCR_FILE", button_, "", "Down"}};
        route_.moveSettle = route_.keySettle = 3;
        route_.checkAt = 1;
        route_.check = [this] {
            if (onOptions) onOptions();
        };
        // On the file screen's button: its keys, then a look at the page.
        route_.beyond = [this] {
            if (!pressing_) {
                pressing_ = true;
                route_.walk.keys = keys_;
            }
            if (!route_.walk.keys.empty()) {
                PressKey();
                return;
            }
            finished_ = true;
            message = MessageText;
            const char* pngDir = std::getenv("KESTREL_FRONTEND_PNG_DIR");
            const host::DisplayFrame* frame = host::RecentFrame();
            if (pngDir != nullptr && frame != nullptr)
                host::WriteFramePng(*frame, std::string(pngDir) + "/" + png_ + ".png");
            if (onDone) onDone();
            host::headless::SimulateClose();
        };
        route_.Start();
        Current = &route_.walk;
        EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
        EXPECT_EQ(route_.lost, "");
        EXPECT_TRUE(finished_);
    }

    std::string message;
    std::function<void()> onDone;  // on the file screen, once the keys are done

    std::function<void()> onOptions;  // on the options screen, on the way

private:
    // The last key is followed by the slow step's delay: the closing message shows then.
    void PressKey() {
        route_.walk.settleFrames = route_.walk.keys.size() == 1 ? 25 : 3;
        route_.walk.PressNext();
    }

    const char* button_;
    std::vector<std::string> keys_;
    std::string png_;
    testing_support::RouteWalk route_;
    bool pressing_ = false;
    bool finished_ = false;
};

std::vector<uint8_t> SaveFileBytes(const std::string& dir) {
    return testing_support::ReadFileBytes(dir + "/" + SAVE_FILE_NAME);
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST_F(FrontEndRunTest, AGameSavedOnTheFileScreenLoadsBackInTheNextRun) {
    std::filesystem::remove(testing_support::SharedDefaultData() + "/" + SAVE_FILE_NAME);
    {
        // Save into the empty first slot: select types, a name, select finishes it, "O.K.".
        FileScreenRun run("FILE_SAVE", {"Return", "K", "E", "S", "Return", "Left", "Return"},
                          "file_save");
        std::string savedName;
        run.onDone = [&] {
            savedName = SaveSlots[0].Name;
            Record->Difficulty = 0;  // changed after the save: the load must bring 2 back
        };
        // The settings of the game saved, set on the way to the page.
        run.onOptions = [] { Record->Difficulty = 2; };
        run.Run();
        EXPECT_EQ(run.message, "Complete");
        EXPECT_EQ(Lower(savedName), "kes");
        // The debug output says what was typed, looked at as a code, and that none came on.
        EXPECT_EQ(Lines("Cheat :- " + savedName), 1);
        for (const std::string& line : debug)
            EXPECT_EQ(line.find(" activated"), std::string::npos) << line;
    }
    const auto saved = SaveFileBytes(testing_support::SharedDefaultData());
    ASSERT_EQ(saved.size(), SAVE_FILE_SIZE);
    EXPECT_EQ(Lower(std::string(reinterpret_cast<const char*>(saved.data()))), "kes");

    TearDown();
    SetUp();
    FileScreenRun load("FILE_LOAD", {"Return", "Left", "Return"}, "file_load");
    uint8_t difficulty = 0;
    load.onDone = [&] { difficulty = Record->Difficulty; };
    load.Run();
    EXPECT_EQ(load.message, "Complete");
    EXPECT_EQ(difficulty, 2);
}

TEST_F(FrontEndRunTest, AFailedSaveIsShownOnTheFileScreenAndTheOldFileStays) {
    tools::SaveSlotContents old;
    old.name = "OLD";
    old.empty = 0;
    ASSERT_TRUE(
        tools::WriteSaveFile(testing_support::SharedDefaultData() + "/" + SAVE_FILE_NAME, {old}));
    const auto before = SaveFileBytes(testing_support::SharedDefaultData());
    // save.tmp cannot be made: a directory stands in its place.
    std::filesystem::create_directories(testing_support::SharedDefaultData() + "/" +
                                        SAVE_TEMP_FILE_NAME + "/blocked");
    FileScreenRun run("FILE_SAVE", {"Right", "Return", "N", "Return", "Left", "Return"},
                      "file_save_failed");
    run.Run();
    std::filesystem::remove_all(testing_support::SharedDefaultData() + "/" + SAVE_TEMP_FILE_NAME);
    EXPECT_EQ(run.message, "Save failed");
    EXPECT_EQ(SaveFileBytes(testing_support::SharedDefaultData()), before);
    std::filesystem::remove(testing_support::SharedDefaultData() + "/" + SAVE_FILE_NAME);
}

// Escape during the loading delay: the slot is not copied and the page stays.
TEST_F(FrontEndRunTest, EscapeDuringTheLoadingDelayKeepsTheRecordAndThePage) {
    tools::SaveSlotContents slot;
    slot.name = "HARD";
    slot.empty = 0;
    slot.record.Difficulty = 2;
    slot.record.Laps = 50;
    slot.record.EffectMode = 2;
    slot.record.Fuel[0] = slot.record.Fuel[1] = 50;
    ASSERT_TRUE(
        tools::WriteSaveFile(testing_support::SharedDefaultData() + "/" + SAVE_FILE_NAME, {slot}));
    FileScreenRun run("FILE_LOAD", {"Return", "Left", "Return", "Escape"}, "file_load_cancelled");
    uint8_t difficulty = 9;
    std::string screen;
    run.onDone = [&] {
        difficulty = Record->Difficulty;
        screen = ScreenName();
    };
    run.Run();
    std::filesystem::remove(testing_support::SharedDefaultData() + "/" + SAVE_FILE_NAME);
    EXPECT_EQ(difficulty, 0);
    EXPECT_EQ(screen, "SCR_FILE");
    EXPECT_EQ(run.message, "LOAD: HARD");
}

// Every byte of a slot's record out of range: the load ends without a crash and with settings the
// menus can show.
TEST_F(FrontEndRunTest, ASlotWithEveryFieldOutOfRangeLoadsSanely) {
    std::vector<uint8_t> image = tools::BuildSaveImage({});
    std::memset(image.data(), 'Q', SAVE_NAME_LENGTH);
    uint32_t used = 0;
    std::memcpy(image.data() + offsetof(SaveSlot, Empty), &used, sizeof used);
    std::memset(image.data() + offsetof(SaveSlot, Record), 0xFF, sizeof(GameRecord));
    ASSERT_TRUE(
        tools::WriteFileBytes(testing_support::SharedDefaultData() + "/" + SAVE_FILE_NAME, image));
    FileScreenRun run("FILE_LOAD", {"Return", "Left", "Return"}, "file_load_damaged");
    GameRecord loaded{};
    run.onDone = [&] { loaded = *Record; };
    run.Run();
    std::filesystem::remove(testing_support::SharedDefaultData() + "/" + SAVE_FILE_NAME);
    EXPECT_EQ(run.message, "Complete");
    EXPECT_LE(loaded.Language, 5);
    EXPECT_LT(loaded.CtrlConfig, 8);
    EXPECT_LT(loaded.Team1, 13);
    EXPECT_LE(loaded.ScreenHistoryDepth, SCREEN_HISTORY_LENGTH);
}

}  // namespace
