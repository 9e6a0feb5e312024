// The in-race page runner on the headless display with the input tick running: how a page ends
// (ENTER, edge only; by itself; at once in a demo), and the prompt pieces and banners it draws.
#include "game/pages/in_race_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "game/display/race_texts.h"
#include "game/race/game_vars.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "platform/execute_buffer.h"
#include "platform/frame_pacing.h"
#include "platform/graphics_device.h"
#include "platform/pad_packet.h"
#include "platform/sprites.h"
#include "platform/triangle_emit.h"
#include "tests/support/page_buffers.h"
#include "tests/support/pages_frame.h"

namespace {

using hud_test::HasSprite;
using pages_test::Count;

// The page the loop tests run: it counts its frames and runs the test's script on each.
int32_t PageFrames = 0;
std::function<void(int32_t)> Script;
void ScriptedPage() {
    ++PageFrames;
    if (Script) Script(PageFrames);
}

bool FullyShown() {
    return FadeLevel == 255 && FadeSpeed == 0;
}

class PageRunnerTest : public pages_test::PageLoopTest {
protected:
    void SetUp() override {
        PageLoopTest::SetUp();
        GameVars.IdleReload = 0xFFFFFFFFu;
        GameVars.RaceExit = RACE_EXIT_NONE;
        PageFrames = 0;
        Script = nullptr;
    }
    void TearDown() override {
        Script = nullptr;
        PageLoopTest::TearDown();
    }
    // Runs a page of `mode` with the script; its frames.
    static int32_t Run(int32_t mode, std::function<void(int32_t)> script) {
        PageFrames = 0;
        Script = std::move(script);
        RunInRaceScreen(ScriptedPage, mode);
        return PageFrames;
    }
};

// ENTER pressed on the first page and held: the second page does not take it for a new press,
// and ends only when ENTER is pressed again.
TEST_F(PageRunnerTest, EnterHeldOverTwoPagesEndsOnlyTheFirst) {
    const int32_t first = Run(PAGE_PROMPT, [](int32_t) {
        if (FullyShown()) host::SetKeyDown(KEY_RETURN, true);
    });
    EXPECT_GT(first, 0);
    EXPECT_EQ(FadeLevel, 0);
    constexpr int32_t RELEASE = 150, PRESS = 170;
    int32_t shownAt = 0;
    const int32_t second = Run(PAGE_PLAIN, [&](int32_t frame) {
        if (shownAt == 0 && FullyShown()) shownAt = frame;
        if (frame == RELEASE) host::SetKeyDown(KEY_RETURN, false);
        if (frame == PRESS) host::SetKeyDown(KEY_RETURN, true);
    });
    EXPECT_GT(shownAt, 0);
    EXPECT_LT(shownAt, RELEASE) << "the page was fully shown while ENTER was held";
    EXPECT_GT(second, PRESS);
    EXPECT_LT(second, PRESS + 120) << "the new press ended it";
    EXPECT_EQ(uint16_t{GameVars.RaceExit}, RACE_EXIT_NONE);
    EXPECT_EQ(FrameStep, 2);
    EXPECT_EQ(MenuInputMode.load(), 0);
}

// A page fades in by 16 a step and, once ENTER is pressed, out by 16 a step.
TEST_F(PageRunnerTest, APageFadesInAndOutBySixteenAStep) {
    std::vector<int16_t> speeds;  // each fade speed the frames see, once a run
    Run(PAGE_PROMPT, [&](int32_t) {
        if (FadeSpeed != 0 && (speeds.empty() || speeds.back() != FadeSpeed))
            speeds.push_back(FadeSpeed);
        host::SetKeyDown(KEY_RETURN, FullyShown());
    });
    host::SetKeyDown(KEY_RETURN, false);
    EXPECT_EQ(speeds, (std::vector<int16_t>{16, -16}));
}

// The loading page needs no input: it ends as soon as it has faded fully in, and stays shown.
TEST_F(PageRunnerTest, TheLoadingPageEndsOnceFullyShown) {
    const int32_t frames = Run(PAGE_LOADING, nullptr);
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 120);
    EXPECT_EQ(FadeLevel, 255);
    EXPECT_EQ(uint16_t{GameVars.RaceExit}, RACE_EXIT_NONE);
}

// In a demo the idle count is 0: the page fades out at once and the race is left (code 4), with
// no button pressed.
TEST_F(PageRunnerTest, ADemosPagesEndAtOnce) {
    GameVars.IdleReload = 0;
    bool everShown = false;
    const int32_t frames = Run(PAGE_PROMPT, [&](int32_t) { everShown |= FadeLevel == 255; });
    EXPECT_GT(frames, 0);
    EXPECT_LT(frames, 120);
    EXPECT_FALSE(everShown);
    EXPECT_EQ(uint16_t{GameVars.RaceExit}, RACE_EXIT_QUIT);
    EXPECT_EQ(FadeLevel, 0);
}

// Without an input tick nothing could ever end the page: it does not wait.
TEST_F(PageRunnerTest, WithoutATickAPageEndsAtOnce) {
    StopVBL();
    EXPECT_EQ(Run(PAGE_PROMPT, nullptr), 0);
    EXPECT_EQ(FrameStep, 2);
    void (*const page)() = GameVars.PageDraw;
    EXPECT_EQ(page, static_cast<void (*)()>(UpdateNothing));
}

class PromptTest : public pages_test::PagesTest {};

// The prompt panel of mode 1: the two tags under the page's own drawing.
TEST_F(PromptTest, APromptPageShowsTheTagsAndThePage) {
    static bool drawn = false;
    drawn = false;
    GameVars.PageMode = PAGE_PROMPT;
    GameVars.PageDraw = [] { drawn = true; };
    PageFrame();
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(HasSprite(RaceSpriteFrames.TagA, 80, 172));
    EXPECT_TRUE(HasSprite(RaceSpriteFrames.TagB, 160, 172));
    Clear();
    GameVars.PageMode = PAGE_PLAIN;
    PageFrame();
    EXPECT_FALSE(HasSprite(RaceSpriteFrames.TagA, 80, 172));
}

// The prompt panel dims the page from y 100 to 380 across the screen (black at level 96); a plain
// page has no such panel.
TEST_F(PromptTest, APromptPageIsDimmedFromOneHundredTo380) {
    GameVars.PageDraw = UpdateNothing;
    for (const int32_t mode : {PAGE_PROMPT, PAGE_PLAIN}) {
        PresentFrame(PRESENT_NORMAL);
        GameVars.PageMode = static_cast<uint16_t>(mode);
        PageFrame();
        const std::vector<host::TLVertex> v = testing_support::PageVertices(TexturePageCount + 1);
        PresentFrame(PRESENT_NORMAL);
        if (mode == PAGE_PLAIN) {
            EXPECT_TRUE(v.empty());
            continue;
        }
        ASSERT_FALSE(v.empty());
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const host::TLVertex& c : v) {
            left = std::min(left, c.sx);
            right = std::max(right, c.sx);
            top = std::min(top, c.sy);
            bottom = std::max(bottom, c.sy);
            EXPECT_EQ(c.colour, uint32_t{255 - 96} << 24);
        }
        EXPECT_EQ(left, 0.0f);
        EXPECT_EQ(right, 640.0f);
        EXPECT_EQ(top, 100.0f);
        EXPECT_EQ(bottom, 380.0f);
    }
}

// The prompt says what this machine's pad is, centred on 160, in the rule set's font.
TEST_F(PromptTest, ThePromptAsksForEnterOrSaysThereIsNoController) {
    struct Case {
        uint8_t padType;
        uint16_t arcade;
        const char* text;
    };
    const Case cases[] = {{PAD_TYPE_DIGITAL, 0, "PUSH ENTER TO CONTINUE"},
                          {PAD_TYPE_ANALOGUE, 1, "PUSH ENTER TO CONTINUE"},
                          {PAD_TYPE_NONE, 0, "NO CONTROLLER"}};
    for (const Case& c : cases) {
        Clear();
        PadPacket pad = IdlePadPacket();
        SetPadType(pad, c.padType);
        LocalPads[0].Store(pad);
        GameVars.ArcadeMode = c.arcade;
        ResultPrompt(214);
        StringNode* text = hud_test::Find(c.arcade ? ArcadeFont : MainFont, c.text);
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_EQ(text->Y, 214);
        EXPECT_TRUE(hud_test::CentredOn(text, 160)) << text->X;
        EXPECT_EQ(pages_test::TextOutsideTheScreen(), "") << c.text;
    }
    LocalPads[0].Store(IdlePadPacket());
}

// Over a whole cycle the result pages' prompt shows the tags 300 calls and the prompt 300; the
// blinking prompt shows 60 calls of 90.
TEST_F(PromptTest, ThePromptPiecesTakeTurns) {
    int32_t tags = 0, prompts = 0;
    for (int32_t i = 0; i < 720; ++i) {
        Clear();
        PromptTags(220);
        tags +=
            HasSprite(RaceSpriteFrames.TagA, 80, 220) && HasSprite(RaceSpriteFrames.TagB, 160, 220);
        prompts += Count(MainFont, "PUSH ENTER TO CONTINUE");
    }
    EXPECT_EQ(tags, 300);
    EXPECT_EQ(prompts, 300);
    int32_t blinks = 0;
    for (int32_t i = 0; i < 90; ++i) {
        Clear();
        BlinkPrompt(214);
        blinks += Count(MainFont, "PUSH ENTER TO CONTINUE");
    }
    EXPECT_EQ(blinks, 60);
}

// The banners and the loading page: one line in the timing font, centred at y 105, on screen.
TEST_F(PromptTest, TheBannersShowTheirOneLine) {
    struct Case {
        void (*page)();
        const char* text;
    };
    const Case cases[] = {{ChampionshipBanner, "CHAMPIONSHIP COMPLETED"},
                          {ChampionshipAbandonedBanner, "CHAMPIONSHIP ABANDONED"},
                          {RaceAbandonedBanner, "RACE ABANDONED"},
                          {LadderCompletedBanner, "LADDER COMPLETED"},
                          {DrawLoadingPage, "LOADING ...."}};
    for (const Case& c : cases) {
        Clear();
        c.page();
        ASSERT_EQ(hud_test::Strings().size(), 1u) << c.text;
        StringNode* text = hud_test::Find(TimingFont, c.text);
        ASSERT_NE(text, nullptr) << c.text;
        EXPECT_EQ(text->Y, 105);
        EXPECT_EQ(text->Layer, 2);
        EXPECT_TRUE(hud_test::CentredOn(text, 160)) << text->X;
        EXPECT_EQ(pages_test::TextOutsideTheScreen(), "") << c.text;
    }
}

// The prompt pieces come round again after exactly 720 calls and 90 calls: what one call shows,
// the call a whole cycle later shows too, and a cycle holds one run of each piece.
TEST_F(PromptTest, ThePromptPiecesRepeatEveryCycle) {
    struct Case {
        void (*piece)(int32_t);
        int32_t cycle;
    };
    const Case cases[] = {{PromptTags, 720}, {BlinkPrompt, 90}};
    for (const Case& c : cases) {
        std::vector<int32_t> shown;
        for (int32_t i = 0; i < 2 * c.cycle; ++i) {
            Clear();
            c.piece(214);
            const bool tags = HasSprite(RaceSpriteFrames.TagA, 80, 214);
            shown.push_back(tags ? 1 : Count(MainFont, "PUSH ENTER TO CONTINUE") != 0 ? 2 : 0);
        }
        int32_t changes = 0;
        for (int32_t i = 0; i < c.cycle; ++i) {
            EXPECT_EQ(shown[i], shown[i + c.cycle]) << "cycle " << c.cycle << " call " << i;
            changes += shown[i] != shown[(i + 1) % c.cycle] ? 1 : 0;
        }
        EXPECT_EQ(changes, c.cycle == 720 ? 4 : 2) << "cycle " << c.cycle;
    }
}

// A page text's width is the span its alignment gave it: one right-aligned at 280 ends at 280, a
// left-aligned one at 20 ends where the same text right-aligned there would start; however many
// texts follow it.
TEST_F(PromptTest, APageTextsWidthIsTheSpanItsAlignmentGaveIt) {
    for (const int32_t font : {MainFont, ArcadeFont, TimingFont}) {
        for (const char* text : {"F.LAP", "1:29.123", "W", "PUSH ENTER TO CONTINUE"}) {
            Clear();
            const StringNode* right =
                AddPageText(font, text, 280, 40, PAGE_WHITE, PAGE_WHITE, PAGE_WHITE, TEXT_RIGHT);
            const StringNode* left =
                AddPageText(font, text, 20, 60, PAGE_WHITE, PAGE_WHITE, PAGE_WHITE, TEXT_LEFT);
            const StringNode* ends =
                AddPageText(font, text, 300, 80, PAGE_WHITE, PAGE_WHITE, PAGE_WHITE, TEXT_RIGHT);
            AddPageText(font, "MMMM", 0, 100, PAGE_WHITE, PAGE_WHITE, PAGE_WHITE, TEXT_LEFT);
            EXPECT_GT(PageTextWidth(right), 0) << text;
            EXPECT_EQ(right->X + PageTextWidth(right), 280) << text;
            EXPECT_EQ(left->X + PageTextWidth(left), 20 + (300 - ends->X)) << text;
            EXPECT_EQ(PageTextWidth(ends), 300 - ends->X) << text;
        }
    }
}

// The tags under the prompt, the result pages' and the grid title's, are drawn opaque.
TEST_F(PromptTest, TheTagsAreOpaque) {
    GameVars.PageDraw = UpdateNothing;
    GameVars.PageMode = PAGE_PROMPT;
    struct Case {
        const char* what;
        void (*draw)();
    };
    const Case cases[] = {{"the prompt panel", PageFrame},
                          {"the result pages' prompt",
                           [] {
                               // At the point of its cycle that shows the tags.
                               for (int32_t k = 0;
                                    k < 720 && !HasSprite(RaceSpriteFrames.TagA, 80, 220); ++k) {
                                   Clear();
                                   PromptTags(220);
                               }
                           }},
                          {"the grid's title", [] { ShowStartingGrid(0); }}};
    for (const Case& c : cases) {
        Clear();
        c.draw();
        int32_t tags = 0;
        for (const hud_test::DrawnSprite& d : hud_test::Sprites()) {
            if (d.frame != RaceSpriteFrames.TagA && d.frame != RaceSpriteFrames.TagB) continue;
            ++tags;
            EXPECT_EQ(d.transparency, 255) << c.what;
        }
        EXPECT_EQ(tags, 2) << c.what;
    }
}

// The backdrop's cloth, every vertex of one draw in the order drawn (the white page's batch read
// as each part of it goes to the card), with a clip rectangle wide enough that no quad is clipped.
class ClothTest : public pages_test::PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        clip = ClipRect;
        ClipRect = {-100000.0f, -100000.0f, 100000.0f, 100000.0f};
        FlushAllExecuteBuffers();
    }
    void TearDown() override {
        host::SetExecuteObserver(nullptr, nullptr);
        ClipRect = clip;
        PagesTest::TearDown();
    }
    static std::vector<host::TLVertex> Draw() {
        std::vector<host::TLVertex> drawn;
        host::SetExecuteObserver(
            [](const uint8_t*, uint32_t, void* user) {
                auto* out = static_cast<std::vector<host::TLVertex>*>(user);
                const std::vector<host::TLVertex> v =
                    testing_support::PageVertices(TexturePageCount);
                out->insert(out->end(), v.begin(), v.end());
            },
            &drawn);
        DrawResultsBackdrop();
        FlushAllExecuteBuffers();
        host::SetExecuteObserver(nullptr, nullptr);
        return drawn;
    }
    static int32_t Depth(const host::TLVertex& v) {
        return static_cast<int32_t>(std::lround(1.0f / v.rhw));
    }
    // A draw, then 2047 more, then the draw after them: every phase half a turn further.
    static std::pair<std::vector<host::TLVertex>, std::vector<host::TLVertex>> HalfATurnApart() {
        std::vector<host::TLVertex> first = Draw();
        for (int32_t n = 1; n < 2048; ++n) DrawResultsBackdrop();
        FlushAllExecuteBuffers();
        return {std::move(first), Draw()};
    }
    ClipRectangle clip{};
};

// 14 x 14 quads at screen depth 0.99, 140 away with a wave in depth of up to 4 terms of 4.12
// shifted right by 9 (at most 32 either way); each quad's grey from its first corner's height
// against the point a row and a column on, 8 to a unit over 16 and held to 0..127, offset by 0
// or 32 alternately along each row and from row to row; a grey, red, green and blue alike.
TEST_F(ClothTest, TheClothIsAChequeredFlagOfGreysByItsSlope) {
    const std::vector<host::TLVertex> v = Draw();
    ASSERT_EQ(v.size(), 14u * 14u * 4u);
    int32_t check[14][14] = {};
    int32_t widest = 0;
    for (int32_t q = 0; q < 14 * 14; ++q) {
        const int32_t r = q / 14, c = q % 14;
        for (int32_t k = 0; k < 4; ++k) {
            const host::TLVertex& corner = v[4 * q + k];
            EXPECT_FLOAT_EQ(corner.sz, 0.99f);
            const uint32_t grey = corner.colour & 255;
            EXPECT_EQ(corner.colour >> 16 & 255, grey) << r << ", " << c << ": red as blue";
            EXPECT_EQ(corner.colour >> 8 & 255, grey) << r << ", " << c << ": green as blue";
            widest = std::max(widest, std::abs(Depth(corner) - 140));
        }
        const int32_t slope = 8 * (Depth(v[4 * q]) - Depth(v[4 * q + 2])) + 16;
        check[r][c] = static_cast<int32_t>(v[4 * q].colour & 255) - std::clamp(slope, 0, 127);
        EXPECT_TRUE(check[r][c] == 0 || check[r][c] == 32) << r << ", " << c << ": " << check[r][c];
        if (c > 0) {
            EXPECT_NE(check[r][c], check[r][c - 1]) << r << ", " << c;
        }
        if (r > 0) {
            EXPECT_NE(check[r][c], check[r - 1][c]) << r << ", " << c;
        }
    }
    EXPECT_LE(widest, 32);
    EXPECT_GT(widest, 16) << "the wave is of its full size";
}

// Every phase of the wave advances by 15 or 25 in 4096 a call: 2048 calls on, each is half a turn
// further and every displacement is the opposite of what it was.
TEST_F(ClothTest, HalfATurnOfEveryPhaseLaterTheWaveIsTheOtherWayUp) {
    const auto [first, later] = HalfATurnApart();
    ASSERT_EQ(first.size(), later.size());
    ASSERT_FALSE(first.empty());
    int32_t moved = 0;
    for (size_t i = 0; i < first.size(); ++i) {
        const int32_t a = Depth(first[i]) - 140, b = Depth(later[i]) - 140;
        EXPECT_NEAR(a + b, 0, 1) << "vertex " << i << ": " << a << " then " << b;
        moved += a != b;
    }
    EXPECT_GT(moved, 0);
}

// The points start at x and y -240, 30 apart, and the grid is moved 30 to the right: its eighth
// column and ninth row cross the view's centre line. Half a turn of the wave apart, each of their
// points stands as far on one side of it as it stood on the other (seen on the screen as the
// offset from the centre times the depth), while the next column and row stand 30 further on.
TEST_F(ClothTest, TheClothIsCentredOnItsEighthColumnAndNinthRow) {
    const auto [first, later] = HalfATurnApart();
    ASSERT_EQ(first.size(), 14u * 14u * 4u);
    ASSERT_EQ(later.size(), first.size());
    const float midX = 320.0f * ViewportScaleX, midY = 240.0f * ViewportScaleY;
    // The mean over a column (or a row) of the points' offsets both times, by the depth.
    const auto mean = [&](bool column, int32_t line) {
        double sum = 0.0;
        for (int32_t k = 0; k < 14; ++k) {
            const int32_t q = column ? 14 * k + line : 14 * line + k;
            for (const std::vector<host::TLVertex>* v : {&first, &later}) {
                const host::TLVertex& p = (*v)[4 * static_cast<size_t>(q)];
                sum += static_cast<double>((column ? p.sx - midX : p.sy - midY) / p.rhw);
            }
        }
        return sum / 28.0;
    };
    for (const bool column : {true, false}) {
        SCOPED_TRACE(column ? "columns" : "rows");
        const int32_t centre = column ? 7 : 8;
        const double onCentre = mean(column, centre),
                     unit = (mean(column, centre + 1) - onCentre) / 30;
        ASSERT_GT(unit, 0.0);
        // The wave's shift right by 9 rounds down: half a unit at most to the left or above.
        EXPECT_GT(onCentre / unit, -0.75);
        EXPECT_LT(onCentre / unit, 0.25);
        // Each point's displacement from its place, a sum of two terms: at most 16 either way.
        double widest = 0.0;
        for (int32_t q = 0; q < 14 * 14; ++q) {
            const host::TLVertex& p = first[4 * static_cast<size_t>(q)];
            const double offset = static_cast<double>((column ? p.sx - midX : p.sy - midY) / p.rhw);
            const int32_t place = 30 * ((column ? q % 14 : q / 14) - centre);
            widest = std::max(widest, std::abs(offset / unit - place));
        }
        EXPECT_LT(widest, 16.5);
        EXPECT_GT(widest, 12.0) << "the wave is of its full size";
    }
}

}  // namespace
