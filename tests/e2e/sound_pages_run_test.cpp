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
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/entry.h"
#include "platform/game_record.h"
#include "sound/cd_audio.h"
#include "tests/support/game_run.h"
#include "tests/support/menu_walk.h"
#include "tools/lang_file_writer.h"

namespace {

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

using Walk = testing_support::MenuWalk;
using testing_support::ScreenName;
Walk* Current = nullptr;

void Observe() {
    Current->Frame();
}

class SoundPagesRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::GameStart start;
        start.debug = &debug;
        start.menuSound = true;
        ASSERT_TRUE(testing_support::StartGame(start));
        SetMusicCommandSender(RecordMusicCommand);
        MusicCommands.clear();
        FrontEndFrameObserver = Observe;
        testing_support::HoldTitleKey();
    }
    void TearDown() override {
        SetMusicCommandSender(nullptr);
        testing_support::StopGame();
        Current = nullptr;
    }
    std::vector<std::string> debug;
};

TEST_F(SoundPagesRunTest, TheRowsAreVisitedAndTheMenuMusicGoesOnAfterTheCdPlayer) {
    const char* languageCode = std::getenv("KESTREL_SOUND_PAGES_LANGUAGE");
    const std::string language = languageCode != nullptr ? languageCode : "ENG";
    ASSERT_TRUE(tools::WriteLangFile(testing_support::SharedDefaultData(), language));
    // Each step: on this screen, move with `move` until `button` is selected, keep a frame, then
    // press `key` (none: the next step is on the same screen).
    using Step = testing_support::RouteStep;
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
    int kept = 0;
    size_t leftCdPlayer = 0;  // music commands before the CD player's exit
    testing_support::RouteWalk walk;
    walk.steps = route;
    walk.onReached = [&](const Step& step) {
        const host::DisplayFrame* frame = host::RecentFrame();
        if (pngDir != nullptr && frame != nullptr) {
            host::WriteFramePng(*frame, std::string(pngDir) + "/sound_" + language + "_" +
                                            std::to_string(++kept) + "_" + step.button + ".png");
        }
        if (step.key != nullptr && std::string(step.button) == "CDPLAY_EXIT")
            leftCdPlayer = MusicCommands.size();
    };
    walk.Start();
    Current = &walk.walk;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    EXPECT_EQ(walk.lost, "");
    EXPECT_EQ(walk.at, route.size() - 1);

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
