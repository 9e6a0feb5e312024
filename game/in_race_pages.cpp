// The in-race page runner: a page faded in over the waving backdrop, ended by a button or by
// itself; the prompt pieces, the banners, the loading page and the sequences of pages.
#include "game/in_race_pages.h"

#include <mutex>

#include "game/game_vars.h"
#include "game/grid_pages.h"
#include "game/in_race_menu.h"
#include "game/pause_menu.h"
#include "game/race_display.h"
#include "game/race_sessions.h"
#include "game/race_texts.h"
#include "game/result_pages.h"
#include "host/window.h"
#include "platform/button_repeat.h"
#include "platform/control_words.h"
#include "platform/display_shifts.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/graphics_device.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/pad_packet.h"
#include "platform/prim_buffers.h"
#include "platform/replay.h"
#include "platform/shade_rect.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "sound/commentary.h"
#include "sound/menu_sounds.h"
#include "sound/mixer.h"

int32_t ResultFont = 0;

namespace {

constexpr int16_t PAGE_FADE = 16;
constexpr int32_t FACE_DOWN_BIT = 14;
constexpr int32_t PROMPT_TAGS_CYCLE = 720;
constexpr int32_t PROMPT_BLINK_CYCLE = 90;
constexpr int32_t BANNER_Y = 105;
constexpr int32_t SCREEN_PIXELS_WIDE = 640;

int32_t PromptTagsCounter = 0;
int32_t BlinkCounter = 0;
// The mode of the page running.
int32_t RunningPageMode = PAGE_PLAIN;

uint16_t Pressed(const PadPacket& pad) {
    return static_cast<uint16_t>(~pad.Buttons);
}

void Banner(const char* text) {
    AddPageText(TimingFont, text, 160, BANNER_Y, PAGE_WHITE, PAGE_WHITE, PAGE_WHITE, TEXT_CENTRE);
}

void SelectResultFont() {
    ResultFont = GameVars.ArcadeMode ? ArcadeFont : MainFont;
    SelectFont(ResultFont);
}

// The page has ended: faded out to black, or a loading page fully faded in. Tested after each
// step, so that the page takes no slot after the one it ended at.
bool PageLoopOver() {
    if (FadeSpeed == 0 && FadeLevel == 0) return true;
    return RunningPageMode == PAGE_LOADING && FadeLevel == 255;
}

// One displayed frame of a page; false once the program is quitting.
bool PagePass(int32_t mode) {
    if (!StartPageFrame()) return false;
    if (mode != PAGE_LOADING) DrawResultsBackdrop();
    RunFrame(InRaceScreenInput, PageFrame, PageLoopOver);
    DrawSprites();
    DrawStrings();
    return true;
}

}  // namespace

StringNode* AddPageText(int32_t font, const char* text, int32_t x, int32_t y, uint8_t r, uint8_t g,
                        uint8_t b, int32_t align) {
    // Not held to the screen as the head-up display's labels are: the grid's texts scroll in and
    // out across its edges.
    SelectFont(font);
    const uint8_t oldR = TextR, oldG = TextG, oldB = TextB, layer = TextLayer;
    TextR = r;
    TextG = g;
    TextB = b;
    TextLayer = PAGE_TEXT_LAYER;
    StringNode* node = AddString(x, y, text);
    TextR = oldR;
    TextG = oldG;
    TextB = oldB;
    TextLayer = layer;
    if (align == TEXT_CENTRE) CentreString(node, x);
    if (align == TEXT_RIGHT) RightAlignString(node, x);
    return node;
}

int32_t PageTextWidth(const StringNode* node) {
    int32_t width = 0;
    const PrimNode* glyph = node->FirstPrim;
    for (int32_t i = 0; i < node->Length && glyph != nullptr; ++i, glyph = glyph->Next)
        width += glyph->W;
    return GlyphShiftW == 0 && PosShiftX == 1 ? width / 2 : width;
}

void RunInRaceScreen(void (*draw)(), int32_t mode) {
    GameVarsBlock& g = GameVars;
    // 1.
    g.PageMode = static_cast<uint16_t>(mode == PAGE_LOADING ? 0 : mode);
    RunningPageMode = mode;
    g.IdleCounter = g.IdleReload;
    // 2, 3.
    OpenPageLoop(draw);
    // 4. Without a tick no slot ever comes to end the page.
    if (TickTimer.load() != 0) {
        for (;;) {
            if (!PagePass(mode)) break;
            if (PageLoopOver()) break;
        }
    }
    // 5. No page runs any more.
    ClosePageLoop();
}

void OpenPageLoop(void (*draw)()) {
    GameVarsBlock& g = GameVars;
    FrameStep = 1;
    RemoveAllSprites();
    RemoveAllStrings();
    g.PageDraw = draw != nullptr ? draw : static_cast<void (*)()>(UpdateNothing);
    FadeIn(PAGE_FADE);
    SetReplayMode(REPLAY_OFF, g.Players);
    {
        std::lock_guard<std::mutex> hold(InputLock);
        Suspend = 0;
    }
    SetButtonRepeat(FACE_DOWN_BIT, 0, COMBINED_PAD);
    MenuInputMode = 1;
}

bool StartPageFrame() {
    while (host::PumpMessage()) {
    }
    if (Quit.load() == 1) return false;
    EndFrame();
    ServiceCommentary();
    ConvertNextSamplePiece();
    ResetPrimList();
    return true;
}

void ClosePageLoop() {
    MenuInputMode = 0;
    FrameStep = 2;
    GameVars.PageDraw = static_cast<void (*)()>(UpdateNothing);
}

void InRaceScreenInput() {
    GameVarsBlock& g = GameVars;
    // 1. A menu on the page (the end-of-race menu) filters Cross itself in its input step, on
    // the same counter: filtered here too, every press would be gone by the time it looks.
    const bool menuShown = InRaceMenu.Select != NoMenuHandler;
    MenuPads[0] = static_cast<uint16_t>(Pressed(CurrentPads[0]) | Pressed(CurrentPads[1]));
    if (!menuShown) FilterMenuButton(FACE_DOWN_BIT, COMBINED_PAD);
    // 2. The idle count: from the first session on it never runs out; in a demo it is 0.
    if (MenuPads[0] != 0) g.IdleCounter = g.IdleReload;
    if (g.IdleCounter-- == 0) {
        FadeOut(PAGE_FADE);
        g.RaceExit = RACE_EXIT_QUIT;
    }
    // 3.
    UpdateFade();
    // 4.
    if (!menuShown && (MenuPads[0] & PAD_FACE_DOWN) != 0) {
        PlaySelectSound();
        FadeOut(PAGE_FADE);
    }
    // 5.
    UpdateSprites();
    UpdateStrings();
    UpdatePauseMenu();
}

void PageFrame() {
    if (GameVars.PageMode == PAGE_PROMPT) {
        AddSprite(RaceSpriteFrames.TagA, 80, 172, 0, 255);
        AddSprite(RaceSpriteFrames.TagB, 160, 172, 0, 255);
        BlinkPrompt(214);
        DrawShadeRect(PAGE_PANEL_LEVEL, 0, PAGE_PANEL_TOP, SCREEN_PIXELS_WIDE, PAGE_PANEL_BOTTOM,
                      1);
    }
    if (GameVars.PageDraw != nullptr) GameVars.PageDraw();
}

void PromptTags(int32_t y) {
    const int32_t at = PromptTagsCounter;
    PromptTagsCounter = (PromptTagsCounter + 1) % PROMPT_TAGS_CYCLE;
    if (at < 300) {
        AddSprite(RaceSpriteFrames.TagA, 80, y, 0, 255);
        AddSprite(RaceSpriteFrames.TagB, 160, y, 0, 255);
    } else if (at >= 360 && at < 660) {
        ResultPrompt(y + 1);
    }
}

void BlinkPrompt(int32_t y) {
    const int32_t at = BlinkCounter;
    BlinkCounter = (BlinkCounter + 1) % PROMPT_BLINK_CYCLE;
    if (at < 60) ResultPrompt(y);
}

void ResultPrompt(int32_t y) {
    const int32_t font = GameVars.ArcadeMode ? ArcadeFont : MainFont;
    const bool noPad = PadType(LocalPads[0].Load()) == PAD_TYPE_NONE;
    AddPageText(font, noPad ? "NO CONTROLLER" : "PUSH ENTER TO CONTINUE", 160, y, PAGE_WHITE,
                PAGE_WHITE, PAGE_WHITE, TEXT_CENTRE);
}

void ShowSingleRaceIntro() {
    switch (GameVars.Session) {
        case SESSION_PRACTICE:
            RunInRaceScreen(ShowPracticeTitle, PAGE_PROMPT);
            break;
        case SESSION_QUALIFY:
            RunInRaceScreen(ShowQualifyingHeader, PAGE_PROMPT);
            break;
        default:
            RunGridSequence();
            break;
    }
}

void ShowLadderIntro() {
    RunGridSequence();
}

void ShowChampionshipIntro() {
    switch (GameVars.Session) {
        case SESSION_PRACTICE:
            RunInRaceScreen(ShowChampionshipPracticeTitle, PAGE_PROMPT);
            break;
        case SESSION_QUALIFY:
            RunInRaceScreen(ShowQualifyingTitle, PAGE_PROMPT);
            break;
        default:
            RunGridSequence();
            break;
    }
}

void ShowRaceResult() {
    // The classification also goes to the debug output, once, and so does the message.
    PrintClassification();
    PrintSessionEndMessage();
    RunInRaceScreen(ShowSessionEndMessage, PAGE_PROMPT);
    SelectResultFont();
    RunInRaceScreen(ShowRaceClassification, PAGE_PLAIN);
}

void ShowChampionshipResults() {
    PrintClassification();
    SelectResultFont();
    RunInRaceScreen(ShowRaceClassification, PAGE_PLAIN);
    RunInRaceScreen(ShowDriverStandings, PAGE_PLAIN);
    if (!GameVars.Duel) RunInRaceScreen(ShowConstructorsStandings, PAGE_PLAIN);
}

void ShowLadderResults() {
    PrintClassification();
    SelectResultFont();
    RunInRaceScreen(ShowRaceClassification, PAGE_PLAIN);
    if (GameVars.LadderChances != 3) return;
    RunInRaceScreen(ShowDriverStandings, PAGE_PLAIN);
    if (!GameVars.Duel) RunInRaceScreen(ShowConstructorsStandings, PAGE_PLAIN);
}

void ChampionshipBanner() {
    Banner("CHAMPIONSHIP COMPLETED");
}
void ChampionshipAbandonedBanner() {
    Banner("CHAMPIONSHIP ABANDONED");
}
void RaceAbandonedBanner() {
    Banner("RACE ABANDONED");
}
void LadderCompletedBanner() {
    Banner("LADDER COMPLETED");
}

void DrawLoadingPage() {
    SetBackgroundColour(0.0f, 0.0f, 0.0f);
    AddPageText(TimingFont, "LOADING ....", 160, BANNER_Y, PAGE_WHITE, PAGE_WHITE, PAGE_WHITE,
                TEXT_CENTRE);
}
