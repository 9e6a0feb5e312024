/*
 * Lets a test of a series name the page on show, measure its text and check the spoken welcome.
 * The page helpers work from the draw callback in GameVars and from the pixels of a presented
 * frame, while the phrase helpers read and clear the slots of PhraseQueue directly. Clear the
 * slots before the session start under test, or older requests still count.
 */
#include "tests/support/series_pages.h"

#include <algorithm>

#include "game/pages/grid_pages.h"
#include "game/pages/in_race_pages.h"
#include "game/pages/result_pages.h"
#include "game/race/game_vars.h"
#include "platform/fonts.h"
#include "sound/commentary.h"
#include "tests/support/frame_checks.h"
#include "tests/support/hud_frame.h"

namespace testing_support {

const char* SessionPageName(void (*page)()) {
    struct Named {
        void (*page)();
        const char* name;
    };
    static const Named pages[] = {
        {ShowQualifyingTitle, "qualifying"},
        {GridFrame, "grid"},
        {ShowVersusResult, "versus"},
        {ShowRaceClassification, "classification"},
        {ShowCreditsTitle, "credits"},
        {ShowDriverStandings, "drivers"},
        {ShowConstructorsStandings, "constructors"},
        {LadderCompletedBanner, "completed"},
        {ChampionshipBanner, "completed"},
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

std::vector<TextLine> LinesOfColour(const host::DisplayFrame& frame, uint32_t rgb) {
    constexpr uint32_t ABOVE_PROMPT = 300;
    std::vector<TextLine> lines;
    for (uint32_t y = 0; y < ABOVE_PROMPT && y < frame.height; ++y) {
        uint32_t left = frame.width, right = 0;
        for (uint32_t x = 0; x < frame.width; ++x) {
            if (!ColourNear(frame.Rgb(x, y), rgb, 12)) continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        // A row with no matching pixel keeps left at the frame's width and right at 0, and is
        // skipped.
        if (left > right) continue;
        // Only touching rows join: after a line ending at row 12, row 13 extends it, but row 14
        // starts a new one.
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

uint32_t LaidOutWidth(int32_t font, const char* text) {
    SelectFont(font);
    StringNode* node = AddString(0, 0, text);
    // Doubled to turn the laid-out width into screen pixels, comparable with the extents from
    // LinesOfColour.
    const auto width = static_cast<uint32_t>(2 * hud_test::Width(node));
    RemoveString(node);
    return width;
}

void ForgetPhraseRequests() {
    for (PhraseQueueEntry& e : PhraseQueue.Slots) e = PhraseQueueEntry{};
}

bool WelcomeAskedFor(const uint32_t (&welcome)[2]) {
    int queued = 0;
    for (const uint32_t value : welcome) {
        for (const PhraseQueueEntry& e : PhraseQueue.Slots) {
            if (e.Value == value && e.Priority == 255) {
                ++queued;
                // Counts a phrase once however many slots hold it, so one phrase queued twice
                // cannot pass for both.
                break;
            }
        }
    }
    return queued == 2;
}

}  // namespace testing_support
