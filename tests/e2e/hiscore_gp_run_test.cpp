// The Grand Prix initials entry in the whole program on the headless host: as in
// hiscore_run_test.cpp, with the Grand Prix rule set, the letter cells and the card, and the
// table revealed after the confirmation. KESTREL_HISCORE_PNG_DIR=DIR keeps a frame of the card
// and one of the table page. Its race is the first of its test process, as in the other file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/content/record_fields.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/hiscore/hiscore_program.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "frontend/screens/file_screen.h"
#include "frontend/screens/page_objects.h"
#include "game/game_vars.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "host/host.h"
#include "platform/control_words.h"
#include "platform/entry.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "platform/save_file.h"
#include "program/program_hooks.h"
#include "race/car.h"
#include "race/car_placement.h"
#include "race/race_clock.h"
#include "tests/support/race_pages.h"
#include "tests/support/support.h"
#include "tools/lang_file_writer.h"
#include "tools/save_file_writer.h"

namespace {

constexpr uint32_t DRIVE_MS = 3000;
constexpr uint32_t BEST_LAP_MS = 95000;  // the lap the player leaves the race with
constexpr uint32_t SLOW_LAP_MS = 540000;
constexpr uint8_t CIRCUIT = 0;

struct Walk {
    bool arcade = true;
    bool loadSlot = true;
    bool toHiscoreScreen = false;  // the second run: the menus' hiscore screen
    std::string pngDir;
    // The menus.
    int menuFrames = 0;
    bool slotLoaded = false;
    bool raced = false;
    bool saved = false;
    std::vector<std::string> keys;  // pressed one at a time
    int keyFrames = 0;
    int idle = 0;
    // The race.
    int raceFrames = 0;
    bool retired = false;
    // The hiscore program.
    int hiscoreFrames = 0;
    int hiscoreRuns = 0;
    bool confirmed = false;
    int framesAfterConfirm = 0;
    bool ended = false;
    // What the hiscore screen showed.
    std::vector<std::string> screenTexts;
};
Walk* Current = nullptr;

void Keep(const std::string& name) {
    const host::DisplayFrame* frame = host::RecentFrame();
    if (Current->pngDir.empty() || frame == nullptr) return;
    host::WriteFramePng(*frame, Current->pngDir + "/hiscore_" + name + ".png");
}

// Presses the keys of the list one after another, each for four frames with four between.
bool PressKeys() {
    Walk& r = *Current;
    if (r.keys.empty()) return false;
    const int at = r.keyFrames++;
    if (at < 4) {
        host::headless::SimulateKey(r.keys.front(), true);
    } else {
        host::headless::SimulateKey(r.keys.front(), false);
        if (at >= 8) {
            r.keys.erase(r.keys.begin());
            r.keyFrames = 0;
        }
    }
    return true;
}

bool EngineIdle() {
    const ScreenEngineBlock& e = ScreenEngineState;
    return !e.SlideIn && !e.SlideOut && !e.Entering && !e.EnterDelay && !e.LeaveFrontEnd;
}

std::string Name(int16_t id) {
    return id >= 0 ? SymbolNames[id] : "";
}

// On the home screen or the options: Down until the button, then Return.
void Towards(const char* button) {
    const MenuButton* selected = FindButton(CurrentScreen->Selected);
    Current->keys = {selected != nullptr && Name(selected->Id) == button ? "Return" : "Down"};
}

void MenuFrame() {
    Walk& r = *Current;
    ++r.menuFrames;
    if (PressKeys()) return;
    if (r.menuFrames < 20 || !EngineIdle() || CurrentScreen == nullptr) return;
    if (++r.idle < 6) return;
    r.idle = 0;
    if (r.loadSlot && !r.slotLoaded) {
        // What the file screen's load does with slot 0.
        ASSERT_EQ(LoadSaveSlot(0), 1);
        ApplyLoadedSlot();
        r.slotLoaded = true;
        return;
    }
    const std::string screen = Name(CurrentScreen->Number);
    if (r.toHiscoreScreen) {
        if (screen == "SCR_HOME") return Towards("HOME_OPTIONS");
        if (screen == "SCR_OPTIONS") return Towards("OPTIONS_HISCR");
        if (screen == "SCR_HISCORE") {
            const MenuButton* selected = FindButton(CurrentScreen->Selected);
            if (selected == nullptr || Name(selected->Id) != "HISCORE_ARCADE") {
                r.keys = {"Down"};
                return;
            }
            for (const PageText& t : PageTexts) r.screenTexts.emplace_back(t.Text);
            Keep("screen");
            host::headless::SimulateClose();
        }
        return;
    }
    if (!r.raced) {
        if (screen == "SCR_HOME") Towards("HOME_QUICK");
        return;
    }
    if (!r.saved) {
        // What the file screen's save does, into slot 0.
        StoreSaveSlot(0, "HISCORE");
        r.saved = true;
        host::headless::SimulateClose();
    }
}

void RaceFrame() {
    Walk& r = *Current;
    ++r.raceFrames;
    r.raced = true;
    if (r.raceFrames == 1) host::headless::SimulateKey("A", true);
    Car* car = PlayerCars[0];
    if (r.retired && GameVars.RaceExit == 0) GameVars.RaceExit = RACE_EXIT_RACE_OVER;
    if (car == nullptr || GameVars.Session != SESSION_RACE || StartMoment == 0) return;
    if (!r.retired && RaceClock > StartMoment + DRIVE_MS) {
        // The player leaves the race with this best lap (the test does not drive a whole lap).
        for (Car& c : Cars) c.QualifyingTime = BEST_LAP_MS;
        GameVars.RaceExit = RACE_EXIT_RACE_OVER;
        FadeOut(16);
        r.retired = true;
        host::headless::SimulateKey("A", false);
    }
}

void Executed(const uint8_t*, uint32_t, void*) {
    static uint64_t last = 0;
    if (ProgramPhase.load() != PHASE_RACE) return;
    const uint64_t n = host::PresentedFrameCount();
    if (n == last) return;
    last = n;
    if (testing_support::PassRacePages()) return;
    RaceFrame();
}

void HiscoreFrame() {
    Walk& r = *Current;
    const int frame = ++r.hiscoreFrames;
    if (frame == 1) ++r.hiscoreRuns;
    if (PressKeys()) return;
    if (FadeSpeed != 0) return;
    const char* kind = r.arcade ? "arcade" : "gp";
    if (!r.confirmed) {
        if (HiscoreState != nullptr && HiscoreState->Done) {
            r.confirmed = true;
            return;
        }
        Keep(std::string(kind) + "_entry");
        r.keys = {"Return", "Return", "Return"};
        return;
    }
    if (++r.framesAfterConfirm == 200) {
        Keep(std::string(kind) + "_table");
        r.keys = {"Return"};
    }
}

class HiscoreRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data = new testing_support::TempDir;
        testing_support::CopyDefaultData(data->path());
    }
    static void TearDownTestSuite() {
        delete data;
        data = nullptr;
    }
    void SetUp() override { Start(); }
    void Start() {
        ASSERT_TRUE(tools::WriteLangFile(data->path(), "ENG"));
        ASSERT_TRUE(host::Start(testing_support::HeadlessSettings(data->path())));
        InstallProgram();
        FrontEndSound = SilentFrontEndSound();
        Quit = 0;
        NextRun = NEXT_RUN_NORMAL;
        ProgramPhase = PHASE_STARTUP;
        MenuInputMode = 1;
        AppActive = 1;
        Record = nullptr;
        FrontEndFrameObserver = MenuFrame;
        HiscoreFrameObserver = HiscoreFrame;
        host::SetExecuteObserver(Executed, nullptr);
        host::headless::SimulateKey("Space", true);
    }
    void TearDown() override { Stop(); }
    void Stop() {
        host::SetExecuteObserver(nullptr, nullptr);
        FrontEndFrameObserver = nullptr;
        HiscoreFrameObserver = nullptr;
        Current = nullptr;
        FrontEndSound = SilentFrontEndSound();
        ProgramHooks = PlatformProgramHooks();
        host::Stop();
        if (MainBuffer) {
            ForgetMemoryPool();
            std::free(MainBuffer);
            MainBuffer = nullptr;
        }
        Record = nullptr;
    }
    // A used slot 0 whose record has the defaults, but slow laps on the circuit's tables.
    void WriteSlowSlot(bool arcade) {
        tools::SaveSlotContents slot;
        slot.name = "SLOW";
        slot.empty = 0;
        GameRecord& g = slot.record;
        WriteDefaultHiscores(g.Hiscores);
        for (int32_t i = 0; i < HISCORE_ROWS; ++i) {
            for (HiscoreRow* table :
                 {g.Hiscores.ArcadeLaps[CIRCUIT], g.Hiscores.GrandPrixLaps[CIRCUIT]}) {
                std::memcpy(table[i].Initials, "SLO", 3);
                table[i].Driver = static_cast<uint8_t>(i);
                table[i].LapTime = SLOW_LAP_MS + 1000u * static_cast<uint32_t>(i);
            }
        }
        g.ArcadeMode = arcade ? 1 : 0;
        g.Track = CIRCUIT;
        g.Session = 2;  // the race itself
        g.Laps = 5;
        g.EffectMode = 2;
        g.Fuel[0] = g.Fuel[1] = 50;
        g.MusicVolume = 80;
        ASSERT_TRUE(tools::WriteSaveFile(data->path() + "/" + SAVE_FILE_NAME, {slot}));
    }
    SaveSlot SavedSlot(int32_t n) {
        const auto bytes = testing_support::ReadFileBytes(data->path() + "/" + SAVE_FILE_NAME);
        SaveSlot slot{};
        if (bytes.size() >= (n + 1) * sizeof(SaveSlot))
            std::memcpy(&slot, bytes.data() + n * sizeof(SaveSlot), sizeof slot);
        return slot;
    }
    static testing_support::TempDir* data;
};
testing_support::TempDir* HiscoreRunTest::data = nullptr;

std::string PngDir() {
    const char* dir = std::getenv("KESTREL_HISCORE_PNG_DIR");
    return dir != nullptr ? dir : "";
}

TEST_F(HiscoreRunTest, AGrandPrixBestLapIsEnteredOnTheLetterCells) {
    WriteSlowSlot(false);
    Walk run;
    run.arcade = false;
    run.pngDir = PngDir();
    Current = &run;
    host::headless::SimulateKey("Space", false);
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    ASSERT_TRUE(run.retired);
    EXPECT_EQ(run.hiscoreRuns, 1);
    EXPECT_TRUE(run.confirmed);
    const SaveSlot slot = SavedSlot(0);
    EXPECT_EQ(std::string(slot.Record.Hiscores.GrandPrixLaps[CIRCUIT][0].Initials, 3), "AAA");
    const uint32_t gpTime = slot.Record.Hiscores.GrandPrixLaps[CIRCUIT][0].LapTime;
    EXPECT_EQ(gpTime, BEST_LAP_MS);
}

}  // namespace
