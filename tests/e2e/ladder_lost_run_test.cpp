// A ladder duel lost, the whole program on the headless host with the fast clock and the default
// data: the quick race of the home screen, made the first rung of a Grand Prix ladder with the
// commentary on. The player retires a few frames into the race (the pause menu's retire item)
// and presses ENTER on every page once it has faded in; the end-of-race menu is answered with
// CONTINUE. With a chance left the rung is raced again, without the circuit's welcome that opened
// the first race; with the last chance gone the standings follow and the program goes back to
// the menus (the rung reached is below the ladder table's last row: no hiscore entry).
// KESTREL_LADDER_PNG_DIR=DIR keeps a frame of each page as DIR/ladder_<run>_<n>_<page>.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "frontend/hiscore/hiscore_program.h"
#include "game/display/race_display.h"
#include "game/menus/pause_menu.h"
#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "game/pages/result_pages.h"
#include "game/race/game_vars.h"
#include "game/race/race_program.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "platform/entry.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "sound/commentary.h"
#include "sound/voices.h"
#include "tests/support/game_run.h"
#include "tests/support/hud_frame.h"
#include "tests/support/race_pages.h"

namespace {

// Race frames before the player retires.
constexpr int RETIRE_AFTER_FRAMES = 5;
// A ladder that goes on past this many sessions will not end: the window is closed.
constexpr int MOST_SESSIONS = 4;

struct LadderRun : testing_support::QuickRaceWalk {
    uint8_t duel = 0;
    uint8_t chances = 0;  // the record's chances when the rung is raced
    std::string name;
    std::string pngDir;

    int sessions = 0;
    bool sessionSeen = false;  // the session's first frame has been looked at
    int racedInSession = 0;
    bool retired = false;
    int hiscoreFrames = 0;
    // Per session: whether the circuit's welcome was asked for before the session's first
    // frame.
    std::vector<bool> welcomed;
    uint32_t welcome[2] = {};  // the circuit's two phrases of the welcome
    // The pages in the order they came, and what the credits page said each time.
    std::vector<std::string> pages;
    std::vector<std::string> creditsSaid;
    void (*page)() = nullptr;
    bool pageKept = false;
    int enterFrames = 0;
};
LadderRun* Current = nullptr;
uint32_t (*RealRunRace)(GameRecord*) = nullptr;

const char* PageName(void (*page)()) {
    struct Named {
        void (*page)();
        const char* name;
    };
    static const Named pages[] = {
        {GridFrame, "grid"},
        {ShowVersusResult, "versus"},
        {ShowRaceClassification, "classification"},
        {ShowCreditsTitle, "credits"},
        {ShowDriverStandings, "drivers"},
        {ShowConstructorsStandings, "constructors"},
        {LadderCompletedBanner, "completed"},
        {ChampionshipAbandonedBanner, "abandoned"},
        {DrawLoadingPage, "loading"},
    };
    for (const Named& n : pages)
        if (n.page == page) return n.name;
    return "other";
}

bool PageOnShow() {
    return GameVars.PageDraw != nullptr &&
           GameVars.PageDraw != static_cast<void (*)()>(UpdateNothing);
}

// The lines of plain white text (240, 240, 240) a page's frame shows above the prompt: each
// line's first and last row and its leftmost and rightmost pixel, in screen pixels.
struct TextLine {
    uint32_t top, bottom, left, right;
};
std::vector<TextLine> WhiteLines(const host::DisplayFrame& frame) {
    constexpr uint32_t WHITE = 0xF0F0F0, ABOVE_PROMPT = 300;
    std::vector<TextLine> lines;
    for (uint32_t y = 0; y < ABOVE_PROMPT && y < frame.height; ++y) {
        uint32_t left = frame.width, right = 0;
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint32_t c = frame.Rgb(x, y);
            bool near = true;
            for (int shift : {16, 8, 0}) {
                const int d =
                    static_cast<int>(c >> shift & 255) - static_cast<int>(WHITE >> shift & 255);
                near = near && d <= 12 && d >= -12;
            }
            if (!near) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        if (left > right) continue;
        if (!lines.empty() && lines.back().bottom + 1 >= y) {
            TextLine& l = lines.back();
            l.bottom = y;
            l.left = std::min(l.left, left);
            l.right = std::max(l.right, right);
        } else {
            lines.push_back({y, y, left, right});
        }
    }
    return lines;
}

// The width in screen pixels of a text in a font as the pages lay it out.
uint32_t LaidOutWidth(int32_t font, const char* text) {
    SelectFont(font);
    StringNode* node = AddString(0, 0, text);
    const auto width = static_cast<uint32_t>(2 * hud_test::Width(node));
    RemoveString(node);
    return width;
}

// What the credits page shows, read off its frame: each white line centred on the screen as
// "<layout y> <text>", the text known by its width in the timing font (a line as narrow as a
// digit is "number"), "?" for a line of no such width.
std::string CreditsSaid(const host::DisplayFrame& frame) {
    std::string said;
    for (const TextLine& l : WhiteLines(frame)) {
        const uint32_t width = l.right - l.left + 1;
        const uint32_t centre = (l.left + l.right + 1) / 2;
        std::string text = "?";
        if (centre + 4 < 320 || centre > 320 + 4) {
            text = "off centre";
        } else if (width <= LaidOutWidth(TimingFont, "0")) {
            text = "number";
        } else {
            for (const char* t : {"CREDIT REMAINING", "CREDITS REMAINING", "GAME OVER"}) {
                const uint32_t laidOut = LaidOutWidth(TimingFont, t);
                if (width <= laidOut && width + 8 >= laidOut) text = t;
            }
        }
        if (!said.empty()) said += ", ";
        said += std::to_string(l.top / 2) + " " + text;
    }
    return said;
}

// Forgets what the commentary was last asked to say, so that a session's first frame shows only
// what its start asked for.
void ForgetPhraseRequests() {
    for (PhraseQueueEntry& e : PhraseQueue.Slots) e = PhraseQueueEntry{};
}

// The welcome asked for: its first phrase (the rung's name) is taken at once to be spoken, its
// circuit's two phrases wait in the queue behind it at the highest priority.
bool WelcomeAskedFor(const uint32_t (&welcome)[2]) {
    int queued = 0;
    for (const uint32_t value : welcome) {
        for (const PhraseQueueEntry& e : PhraseQueue.Slots) {
            if (e.Value == value && e.Priority == 255) {
                ++queued;
                break;
            }
        }
    }
    return queued == 2;
}

// The quick race as the first rung of a Grand Prix ladder, raced with `chances` left, the
// commentary on.
uint32_t LadderRung(GameRecord* record) {
    LadderRun& run = *Current;
    record->ArcadeMode = 0;
    record->GameType = RACE_LADDER;
    record->Rounds = 12;
    record->Round = 1;
    record->LadderChances = run.chances;
    record->Session = SESSION_RACE;
    record->Laps = 5;
    record->Duel = run.duel;
    record->CdMode = 2;
    record->CommentaryVolume = 100;
    ForgetPhraseRequests();
    return RealRunRace(record);
}

void SessionEnded() {
    ForgetPhraseRequests();
    Current->sessionSeen = false;
    Current->racedInSession = 0;
    Current->retired = false;
}

void PageFrameSeen(const host::DisplayFrame& frame) {
    LadderRun& r = *Current;
    if (GameVars.PageDraw != r.page) {
        r.page = GameVars.PageDraw;
        r.pageKept = false;
        r.pages.push_back(PageName(r.page));
    }
    if (r.enterFrames > 0 && --r.enterFrames == 0) host::headless::SimulateKey("Return", false);
    if (r.pageKept || FadeLevel != 255 || FadeSpeed != 0) return;
    if (r.page == GridFrame && (GridState.Stage < 3 || GridState.ScrollTimer != 0)) return;
    r.pageKept = true;
    if (r.page == ShowCreditsTitle) r.creditsSaid.push_back(CreditsSaid(frame));
    if (!r.pngDir.empty()) {
        host::WriteFramePng(frame, r.pngDir + "/ladder_" + r.name + "_" +
                                       std::to_string(r.pages.size()) + "_" + r.pages.back() +
                                       ".png");
    }
    if (r.page == DrawLoadingPage) return;  // it ends by itself
    host::headless::SimulateKey("Return", true);
    r.enterFrames = 4;
}

void RaceFrame() {
    LadderRun& r = *Current;
    const host::DisplayFrame* frame = host::RecentFrame();
    if (frame == nullptr) return;
    if (!r.sessionSeen && GameVars.PageDraw == GridFrame) {
        // The session's first frame, its grid: its start has asked the commentary for what it
        // says first.
        r.sessionSeen = true;
        if (++r.sessions > MOST_SESSIONS) host::headless::SimulateClose();
        r.welcome[0] = PhraseOf(PG_CIRCUIT_INTRO_B, static_cast<uint32_t>(GameVars.Circuit));
        r.welcome[1] = PhraseOf(PG_CIRCUIT_INTRO_A, static_cast<uint32_t>(GameVars.Circuit));
        r.welcomed.push_back(WelcomeAskedFor(r.welcome));
    }
    if (PageOnShow()) {
        PageFrameSeen(*frame);
        return;
    }
    r.page = nullptr;
    if (r.enterFrames > 0) {
        r.enterFrames = 0;
        host::headless::SimulateKey("Return", false);
    }
    if (r.retired || GameVars.Session != SESSION_RACE || GameVars.RaceExit != RACE_EXIT_NONE)
        return;
    if (++r.racedInSession < RETIRE_AFTER_FRAMES) return;
    // The retire item of the pause menu.
    EndSessionYes();
    r.retired = true;
}

void MenuFrame() {
    LadderRun& r = *Current;
    r.WalkToQuickRace(r.sessions > 0);
}

void HiscoreFrame() {
    ++Current->hiscoreFrames;
    host::headless::SimulateClose();
}

class LadderLostRunTest : public ::testing::Test {
protected:
    void Play(LadderRun& run) {
        // CONTINUE in the end-of-race menu, as an idle player gets it in a series.
        testing_support::AnswerEndRaceMenuByDefault();
        testing_support::GameStart start;
        ASSERT_TRUE(testing_support::StartGame(start));
        RealRunRace = ProgramHooks.RunRace;
        ProgramHooks.RunRace = LadderRung;
        const char* dir = std::getenv("KESTREL_LADDER_PNG_DIR");
        run.pngDir = dir != nullptr ? dir : "";
        Current = &run;
        FrontEndFrameObserver = MenuFrame;
        HiscoreFrameObserver = HiscoreFrame;
        SessionEndObserver = SessionEnded;
        testing_support::ObserveRaceFrames(RaceFrame, testing_support::RacePages::Own);
        EXPECT_EQ(testing_support::RunGame(), 0);
        for (const uint32_t value : run.welcome) EXPECT_NE(value, 0u) << "no welcome phrase";
    }
    void TearDown() override {
        // A run closed in a race (a ladder that would not end) left the race's sound on.
        StopSound();
        testing_support::StopGame();
        Current = nullptr;
    }
};

// A full grid, two chances: the first loss costs one and the rung is raced again; the second
// ends the ladder with both standings.
TEST_F(LadderLostRunTest, ALostDuelIsRacedAgainUnwelcomedAndTheLastChanceShowsBothStandings) {
    LadderRun run;
    run.name = "grid";
    run.duel = 0;
    run.chances = 2;
    Play(run);

    EXPECT_EQ(run.welcomed, (std::vector<bool>{true, false}))
        << "the welcome opens the rung and is not said again when it is raced again";
    EXPECT_EQ(run.pages, (std::vector<std::string>{"grid", "versus", "classification", "credits",
                                                   "grid", "versus", "classification", "credits",
                                                   "drivers", "constructors", "loading"}));
    EXPECT_EQ(run.creditsSaid,
              (std::vector<std::string>{"90 number, 110 CREDIT REMAINING", "100 GAME OVER"}));
    EXPECT_EQ(run.hiscoreFrames, 0);
    EXPECT_TRUE(run.backInMenus);
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(static_cast<int8_t>(Record->Round), ROUND_NONE) << "the ladder is over";
    EXPECT_EQ(Record->LadderChances, 0);
}

// A duel of two cars on its last chance: the loss ends the ladder with the drivers' standings
// alone.
TEST_F(LadderLostRunTest, TheLastChanceOfADuelOfTwoCarsShowsTheDriversStandingsAlone) {
    LadderRun run;
    run.name = "duel";
    run.duel = 1;
    run.chances = 1;
    Play(run);

    EXPECT_EQ(run.welcomed, (std::vector<bool>{true}));
    EXPECT_EQ(run.pages, (std::vector<std::string>{"grid", "versus", "classification", "credits",
                                                   "drivers", "loading"}));
    EXPECT_EQ(run.creditsSaid, (std::vector<std::string>{"100 GAME OVER"}));
    EXPECT_EQ(run.hiscoreFrames, 0);
    EXPECT_TRUE(run.backInMenus);
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(static_cast<int8_t>(Record->Round), ROUND_NONE);
}

}  // namespace
