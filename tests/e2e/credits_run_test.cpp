// The credits and the screen-position page, reached from the options by keys in the whole program
// on the headless host and the default data set: the credits run to their end by themselves and
// give the menus back; a window closed during them ends the program after the music's fade.
// KESTREL_CREDITS_PNG_DIR=DIR writes frames of the credits and of the screen page as
// DIR/credits_<pass>.png and DIR/screen_<step>.png.
#include <gtest/gtest.h>

#include <strings.h>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frontend/credits/credits.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/screens/page_objects.h"
#include "frontend/screens/screen_page.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/entry.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "tests/support/game_run.h"
#include "tests/support/menu_walk.h"

namespace {

constexpr int HOLD_FRAMES = 4;
constexpr int SETTLE_FRAMES = 20;

// The keys the menus are walked with: one held at a time, the next once the screen has stood.
struct Keys {
    std::string held;
    int heldFor = 0;
    int idle = 0;
};
Keys keys;

using testing_support::ScreenName;
using testing_support::SelectedName;

bool Is(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

void Press(const char* key) {
    host::headless::SimulateKey(key, true);
    keys.held = key;
    keys.heldFor = 0;
}

void ReleaseHeldKey() {
    if (keys.held.empty()) return;
    host::headless::SimulateKey(keys.held, false);
    keys.held.clear();
    keys.idle = 0;
}

std::string PngDir() {
    const char* dir = std::getenv("KESTREL_CREDITS_PNG_DIR");
    return dir != nullptr ? dir : "";
}

void Dump(const std::string& name) {
    const host::DisplayFrame* frame = host::RecentFrame();
    if (frame != nullptr && !PngDir().empty())
        host::WriteFramePng(*frame, PngDir() + "/" + name + ".png");
}

// What the run saw.
struct Seen {
    std::vector<std::string> screenLines;  // the screen page's two lines at each look
    uint8_t screenX = 0;                   // the record's offset after the steps
    int creditPasses = 0;
    int16_t lastLine = 0;  // the row counter when the credits ended
    int fadeStartPass = -1;
    int lastSpawnPass = -1;
    bool creditsShowedLetters = false;
    bool backInMenus = false;
    std::vector<int32_t> cdVolumes;
    std::vector<std::string> music;  // play lists started and suppressions, in order
};
Seen seen;

// The walk of the menus: to the options, the screen page (three steps right, then back), then
// the credits; once the menus are back after the credits, the window is closed.
struct Walk {
    int screenSteps = 0;
    bool screenDone = false;
    bool creditsChosen = false;
    bool closeDuringCredits = false;
};
Walk walk;

void LookAtTheScreenPage() {
    seen.screenLines.push_back(std::string(PageTexts[1].Text) + " | " + PageTexts[2].Text);
    Dump("screen_" + std::to_string(walk.screenSteps));
}

void ObserveMenus() {
    if (!keys.held.empty()) {
        if (++keys.heldFor >= HOLD_FRAMES) ReleaseHeldKey();
        return;
    }
    if (walk.creditsChosen) {
        seen.backInMenus = true;
        host::headless::SimulateClose();
        return;
    }
    if (!testing_support::MenuEngineIdle()) {
        keys.idle = 0;
        return;
    }
    if (++keys.idle < SETTLE_FRAMES) return;
    const std::string screen = ScreenName();
    const std::string selected = SelectedName();
    if (Is(screen, "scr_home")) {
        Press(Is(selected, "home_options") ? "Return" : "Down");
    } else if (Is(screen, "scr_options")) {
        const char* target = walk.screenDone ? "options_cred" : "options_screen";
        if (!Is(selected, target)) {
            Press("Down");
        } else {
            walk.creditsChosen = walk.screenDone;
            Press("Return");
        }
    } else if (Is(screen, "scr_screen")) {
        if (!Is(selected, "screen_horiz")) {
            Press("Up");
            return;
        }
        LookAtTheScreenPage();
        if (walk.screenSteps < 3) {
            ++walk.screenSteps;
            Press("Right");
        } else {
            seen.screenX = Record->ScreenX;
            walk.screenDone = true;
            Press("Escape");
        }
    }
}

void ObserveCredits() {
    // The key that chose the credits is let go at once.
    ReleaseHeldKey();
    const int pass = ++seen.creditPasses;
    if (CreditsState == nullptr) return;
    if (walk.closeDuringCredits && pass == 200) host::headless::SimulateClose();
    if (seen.lastSpawnPass < 0 && CreditsState->EndTimer > 0) seen.lastSpawnPass = pass;
    if (seen.fadeStartPass < 0 && CreditsFinished == 1) seen.fadeStartPass = pass;
    seen.lastLine = CreditsState->LineCounter;
    if (pass % 400 == 0 || pass == 180) Dump("credits_" + std::to_string(pass));
    const host::DisplayFrame* frame = host::RecentFrame();
    if (pass == 1200 && frame != nullptr) {
        // Bright letters somewhere on the screen: the rising lines are drawn over the mosaic.
        for (uint32_t y = 0; y < frame->height && !seen.creditsShowedLetters; y += 2)
            for (uint32_t x = 0; x < frame->width; ++x)
                if ((frame->Rgb(x, y) & 0xFF) > 200 && (frame->Rgb(x, y) >> 16 & 0xFF) > 200) {
                    seen.creditsShowedLetters = true;
                    break;
                }
    }
}

void RecordCdVolume(int32_t volume) {
    seen.cdVolumes.push_back(volume);
}

void RecordPlaylist(const int8_t* list, int32_t startNow, int32_t) {
    std::string entry = startNow ? "play" : "list";
    for (; list != nullptr && *list >= 0; ++list) entry += " " + std::to_string(*list);
    seen.music.push_back(entry);
}

void RecordSuppressed(int32_t suppressed) {
    seen.music.push_back("suppressed " + std::to_string(suppressed));
}

class CreditsRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::GameStart start;
        start.language = nullptr;  // the data set's own
        ASSERT_TRUE(testing_support::StartGame(start));
        FrontEndSound.SetCDVolume = RecordCdVolume;
        FrontEndSound.SetMusicPlaylist = RecordPlaylist;
        FrontEndSound.SetMusicSuppressed = RecordSuppressed;
        seen = Seen{};
        walk = Walk{};
        keys = Keys{};
        FrontEndFrameObserver = ObserveMenus;
        CreditsFrameObserver = ObserveCredits;
        // A key held from the start ends the title's wait at once; the walk lets it go.
        Press("Space");
    }
    void TearDown() override { testing_support::StopGame(); }
    // The CD volumes from the credits' music fade on: the full level down by 4 a frame while
    // above 0, then the full level again.
    static std::vector<int32_t> MusicFade(int32_t full) {
        std::vector<int32_t> fade;
        for (int32_t level = full; level > 0; level -= 4) fade.push_back(level);
        fade.push_back(full);
        return fade;
    }
    static std::vector<int32_t> LastVolumes(size_t n) {
        if (seen.cdVolumes.size() < n) return seen.cdVolumes;
        return std::vector<int32_t>(seen.cdVolumes.end() - static_cast<std::ptrdiff_t>(n),
                                    seen.cdVolumes.end());
    }
};

TEST_F(CreditsRunTest, TheCreditsChosenInTheOptionsRunToTheirEndAndGiveTheMenusBack) {
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);

    // The screen page: its first visit at 0, then +1 to +3 to the right.
    ASSERT_EQ(seen.screenLines.size(), 4u);
    EXPECT_EQ(seen.screenLines[0], "Horizontal: 0 pixels | Vertical: 0 pixels");
    EXPECT_EQ(seen.screenLines[3], "Horizontal: +3 pixels | Vertical: 0 pixels");
    EXPECT_EQ(seen.screenX, 3);

    // Every row came, the last one 300 frames before the fade; the menus came back after.
    EXPECT_EQ(seen.lastLine, CREDIT_LINE_ROWS);
    ASSERT_GT(seen.lastSpawnPass, 0);
    EXPECT_EQ(seen.fadeStartPass - seen.lastSpawnPass, CREDITS_END_FRAMES);
    EXPECT_TRUE(seen.creditsShowedLetters);
    EXPECT_TRUE(seen.backInMenus);
    // The menus' music, then the credits' music 1 played once, then the menus' again.
    EXPECT_EQ(seen.music,
              (std::vector<std::string>{"play 10 7 9", "play 1", "suppressed 1", "play 10 7 9"}));
    const int32_t full = 80 * 255 / 100;
    const std::vector<int32_t> fade = MusicFade(full);
    // The menus set their own volume when they come back: the credits' fade comes before it.
    std::vector<int32_t> creditsVolumes = seen.cdVolumes;
    ASSERT_GE(creditsVolumes.size(), fade.size() + 1);
    creditsVolumes.pop_back();
    EXPECT_EQ(std::vector<int32_t>(creditsVolumes.end() - static_cast<std::ptrdiff_t>(fade.size()),
                                   creditsVolumes.end()),
              fade);
}

TEST_F(CreditsRunTest, AWindowClosedDuringTheCreditsEndsThemAfterTheMusicFade) {
    walk.screenDone = true;
    walk.closeDuringCredits = true;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);

    EXPECT_EQ(seen.creditPasses, 200);
    EXPECT_FALSE(seen.backInMenus);
    EXPECT_EQ(LastVolumes(MusicFade(204).size()), MusicFade(204));
}

}  // namespace
