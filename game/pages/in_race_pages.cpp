// The in-race page runner: a page faded in over the waving backdrop, ended by a button or by
// itself; the backdrop, the prompt pieces, the banners and the loading page.
#include "game/pages/in_race_pages.h"

#include <mutex>

#include "engine3d/geometry.h"
#include "game/display/race_display.h"
#include "game/display/race_texts.h"
#include "game/menus/in_race_menu.h"
#include "game/race/game_vars.h"
#include "host/display.h"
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
#include "platform/triangle_emit.h"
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

// The backdrop's cloth: 16 x 16 points 30 units apart, 14 x 14 quads drawn.
constexpr int32_t CLOTH_POINTS = 16;
constexpr int32_t CLOTH_QUADS = 14;
constexpr int32_t CLOTH_SPACING = 30;
constexpr int32_t CLOTH_LEFT = -240;
constexpr int32_t CLOTH_SHIFT_X = 30;
constexpr int32_t CLOTH_DISTANCE = 140;
constexpr float CLOTH_FOCAL = 300.0f;
constexpr float CLOTH_DEPTH = 0.99f;

struct ClothPoint {
    int32_t X, Y, Z;
    int32_t Grey;
};
ClothPoint Cloth[CLOTH_POINTS][CLOTH_POINTS];
int32_t ClothPhase[4] = {0, 0, 0, 0};

uint16_t Pressed(const PadPacket& pad) {
    return static_cast<uint16_t>(~pad.Buttons);
}

void Banner(const char* text) {
    AddPageText(TimingFont, text, 160, BANNER_Y, PAGE_WHITE, PAGE_WHITE, PAGE_WHITE, TEXT_CENTRE);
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

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

host::TLVertex ClothVertex(const ClothPoint& p, int32_t grey) {
    const float z = static_cast<float>(p.Z > 1 ? p.Z : 1);
    const uint32_t g = static_cast<uint32_t>(Clamp(grey, 0, 255));
    return host::TLVertex{320.0f + static_cast<float>(p.X) * CLOTH_FOCAL / z,
                          240.0f + static_cast<float>(p.Y) * CLOTH_FOCAL / z,
                          CLOTH_DEPTH,
                          1.0f / z,
                          0xFF000000u | g << 16 | g << 8 | g,
                          0,
                          0.0f,
                          0.0f};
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

void DrawResultsBackdrop() {
    // The four phases of the wave, 4096 to a turn.
    ClothPhase[0] = (ClothPhase[0] + 15) & 4095;
    ClothPhase[1] = (ClothPhase[1] + 15) & 4095;
    ClothPhase[2] = (ClothPhase[2] + 15) & 4095;
    ClothPhase[3] = (ClothPhase[3] + 25) & 4095;
    for (int32_t r = 0; r < CLOTH_POINTS; ++r) {
        for (int32_t c = 0; c < CLOTH_POINTS; ++c) {
            ClothPoint& p = Cloth[r][c];
            const int32_t a = ClothPhase[0] + 110 * c + 210 * r;
            const int32_t b = ClothPhase[1] + 220 * c + 260 * r;
            const int32_t d = ClothPhase[2] + 520 * r + 90 * c;
            const int32_t e = ClothPhase[3] + 260 * c + 110 * r;
            p.X = CLOTH_LEFT + CLOTH_SPACING * c + ((FixedCos(a) + FixedSin(d)) >> 9);
            p.Y = CLOTH_LEFT + CLOTH_SPACING * r + ((FixedSin(b) + FixedCos(e)) >> 9);
            p.Z = (FixedCos(a) + FixedSin(b) + FixedCos(d) + FixedSin(e)) >> 9;
        }
    }
    for (int32_t r = 0; r < CLOTH_POINTS; ++r) {
        for (int32_t c = 0; c < CLOTH_POINTS; ++c) {
            const int32_t next = r + 1 < CLOTH_POINTS && c + 1 < CLOTH_POINTS
                                     ? Cloth[r + 1][c + 1].Z
                                     : Cloth[r][c].Z;
            Cloth[r][c].Grey = Clamp(8 * (Cloth[r][c].Z - next) + 16, 0, 127);
        }
    }
    SelectWhitePage();
    for (int32_t r = 0; r < CLOTH_QUADS; ++r) {
        for (int32_t c = 0; c < CLOTH_QUADS; ++c) {
            const int32_t check = ((r + c) & 1) != 0 ? 32 : 0;
            ClothPoint corners[4] = {Cloth[r][c], Cloth[r][c + 1], Cloth[r + 1][c + 1],
                                     Cloth[r + 1][c]};
            host::TLVertex v[4];
            for (int32_t k = 0; k < 4; ++k) {
                ClothPoint p = corners[k];
                p.X += CLOTH_SHIFT_X;
                p.Z += CLOTH_DISTANCE;
                v[k] = ClothVertex(p, p.Grey + check);
            }
            DrawQuadScaled(&v[0], &v[1], &v[2], &v[3]);
        }
    }
    RestoreTexturePage();
}
