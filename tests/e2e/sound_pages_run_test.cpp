// The sound screen and the CD player screen run by the whole program on the headless host and
// the default data set: their rows visited by keys, and the menu music going on after a visit to
// the CD player. KESTREL_SOUND_PAGES_PNG_DIR=DIR writes a frame of each row visited as
// DIR/sound_<language>_<step>_<button>.png; KESTREL_SOUND_PAGES_LANGUAGE (a language file's
// code, ENG when unset) chooses the language.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "host/host.h"
#include "platform/control_words.h"
#include "platform/entry.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "program/program_hooks.h"
#include "sound/cd_audio.h"
#include "tests/support/support.h"
#include "tools/lang_file_writer.h"

namespace {

constexpr int HOLD_FRAMES = 4;
constexpr int SETTLE_FRAMES = 20;

// The music device's commands with their answers.
struct MusicCommand {
    std::string text;
    uint32_t result;
};
std::vector<MusicCommand> MusicCommands;

uint32_t RecordMusicCommand(const char* command, char* answer, uint32_t answerBytes) {
    const uint32_t result = SendToMusicDevice(command, answer, answerBytes);
    MusicCommands.push_back({command, result});
    return result;
}

// Keys pressed one at a time, each held for a few frames; `onIdle` once the screen has waited
// for the player for `settleFrames`.
struct Walk {
    std::string key;
    bool down = false;
    int heldFor = 0;
    int idleFrames = 0;
    bool settled = false;
    int settleFrames = SETTLE_FRAMES;
    std::function<void()> onIdle;
};
Walk* Current = nullptr;
bool TitleKeyHeld = false;

bool EngineIdle() {
    const ScreenEngineBlock& e = ScreenEngineState;
    return !e.SlideIn && !e.SlideOut && !e.Entering && !e.EnterDelay && !e.LeaveFrontEnd;
}

void Observe() {
    if (TitleKeyHeld) {
        host::headless::SimulateKey("Space", false);
        TitleKeyHeld = false;
    }
    Walk& w = *Current;
    if (w.down) {
        if (++w.heldFor >= HOLD_FRAMES) {
            host::headless::SimulateKey(w.key, false);
            w.down = false;
            w.idleFrames = 0;
            w.settled = false;
        }
        return;
    }
    if (!EngineIdle()) {
        w.idleFrames = 0;
        return;
    }
    if (++w.idleFrames >= w.settleFrames && !w.settled && w.onIdle) {
        w.settled = true;
        w.onIdle();
    }
}

void Press(Walk& w, const std::string& key) {
    w.key = key;
    host::headless::SimulateKey(key, true);
    w.down = true;
    w.heldFor = 0;
}

std::string ScreenName() {
    return CurrentScreen != nullptr ? SymbolNames[CurrentScreen->Number] : "";
}

class SoundPagesRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        data = new testing_support::TempDir;
        testing_support::CopyDefaultData(data->path());
    }
    static void TearDownTestSuite() {
        delete data;
        data = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(host::Start(testing_support::HeadlessSettings(data->path())));
        host::SetDebugSink(testing_support::CollectDebugText, &debug);
        InstallProgram();
        SetMusicCommandSender(RecordMusicCommand);
        MusicCommands.clear();
        Quit = 0;
        NextRun = NEXT_RUN_NORMAL;
        ProgramPhase = PHASE_STARTUP;
        MenuInputMode = 1;
        AppActive = 1;
        Record = nullptr;
        FrontEndFrameObserver = Observe;
        host::headless::SimulateKey("Space", true);
        TitleKeyHeld = true;
    }
    void TearDown() override {
        FrontEndFrameObserver = nullptr;
        Current = nullptr;
        SetMusicCommandSender(nullptr);
        FrontEndSound = SilentFrontEndSound();
        ProgramHooks = PlatformProgramHooks();
        host::SetDebugSink(nullptr, nullptr);
        host::Stop();
        if (MainBuffer) {
            ForgetMemoryPool();
            std::free(MainBuffer);
            MainBuffer = nullptr;
        }
        Record = nullptr;
        ASSERT_TRUE(tools::WriteLangFile(data->path(), "ENG"));
    }
    static testing_support::TempDir* data;
    std::vector<std::string> debug;
};
testing_support::TempDir* SoundPagesRunTest::data = nullptr;

TEST_F(SoundPagesRunTest, TheRowsAreVisitedAndTheMenuMusicGoesOnAfterTheCdPlayer) {
    const char* languageCode = std::getenv("KESTREL_SOUND_PAGES_LANGUAGE");
    const std::string language = languageCode != nullptr ? languageCode : "ENG";
    ASSERT_TRUE(tools::WriteLangFile(data->path(), language));
    // Each step: on this screen, move with `move` until `button` is selected, keep a frame, then
    // press `key` (none: the next step is on the same screen).
    struct Step {
        const char* screen;
        const char* button;
        const char* key;
        const char* move;
    };
    const std::vector<Step> route = {
        {"SCR_HOME", "HOME_OPTIONS", "Return", "Down"},
        {"SCR_OPTIONS", "OPTIONS_SOUND", "Return", "Down"},
        {"SCR_SOUND", "SOUND_CDMODE", "", "Up"},
        {"SCR_SOUND", "SOUND_VOL2", "", "Down"},
        {"SCR_SOUND", "SOUND_MODE", "", "Down"},
        {"SCR_SOUND", "SOUND_CD", "Return", "Down"},
        {"SCR_CDPLAY", "CDPLAY_SLCT", "", "Up"},
        {"SCR_CDPLAY", "CDPLAY_MODE", "", "Down"},
        {"SCR_CDPLAY", "CDPLAY_EXIT", "Return", "Down"},
        {"SCR_SOUND", "SOUND_EXIT", "Return", "Down"},
        {"SCR_OPTIONS", "OPTIONS_EXIT", "Return", "Down"},
        {"SCR_HOME", "HOME_OPTIONS", nullptr, "Down"},
    };
    const char* pngDir = std::getenv("KESTREL_SOUND_PAGES_PNG_DIR");
    size_t at = 0;
    int moves = 0;
    int kept = 0;
    size_t leftCdPlayer = 0;  // music commands before the CD player's exit
    std::string lost;
    Walk walk;
    walk.onIdle = [&] {
        const Step& step = route[at];
        const std::string screen = ScreenName();
        if (screen != step.screen || ++moves > 12) {
            lost = screen + " at step " + std::to_string(at);
            host::headless::SimulateClose();
            return;
        }
        const MenuButton* selected = FindButton(CurrentScreen->Selected);
        const std::string button = selected != nullptr ? SymbolNames[selected->Id] : "";
        if (button != step.button) {
            walk.settleFrames = 3;
            Press(walk, step.move);
            return;
        }
        moves = 0;
        const host::DisplayFrame* frame = host::RecentFrame();
        if (pngDir != nullptr && frame != nullptr) {
            host::WriteFramePng(*frame, std::string(pngDir) + "/sound_" + language + "_" +
                                            std::to_string(++kept) + "_" + button + ".png");
        }
        walk.settleFrames = SETTLE_FRAMES;
        if (step.key == nullptr) {
            host::headless::SimulateClose();
            return;
        }
        ++at;
        if (std::string(step.button) == "CDPLAY_EXIT") leftCdPlayer = MusicCommands.size();
        if (step.key[0] == '\0') {
            walk.settled = false;
            walk.idleFrames = 0;
            return;
        }
        Press(walk, step.key);
    };
    Current = &walk;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    EXPECT_EQ(lost, "");
    EXPECT_EQ(at, route.size() - 1);

    // On the CD player the menu music's place was kept and the music stopped, once.
    ASSERT_GT(leftCdPlayer, 0u);
    int kept_positions = 0;
    for (size_t i = 0; i < leftCdPlayer; ++i)
        kept_positions += MusicCommands[i].text == "status cdmusic position" ? 1 : 0;
    EXPECT_EQ(kept_positions, 1);
    // After it the music goes on from that place.
    bool seeked = false, played = false;
    for (size_t i = leftCdPlayer; i < MusicCommands.size(); ++i) {
        const MusicCommand& c = MusicCommands[i];
        if (c.text.rfind("seek cdmusic to ", 0) == 0) {
            EXPECT_GT(c.text.size(), std::string("seek cdmusic to ").size()) << "a place to go to";
            EXPECT_EQ(c.result, 0u) << c.text;
            seeked = true;
        }
        if (seeked && c.text.rfind("play cdmusic to ", 0) == 0) {
            EXPECT_EQ(c.result, 0u) << c.text;
            played = true;
        }
    }
    EXPECT_TRUE(seeked);
    EXPECT_TRUE(played);
}

}  // namespace
