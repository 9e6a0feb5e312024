// The credits program: its set-up in the pool, the mosaic of the two logos, the rising lines and
// the end with the picture's fade and the music's.
#include "frontend/credits/credits.h"

#include <cstring>
#include <mutex>

#include "engine3d/geometry.h"
#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/engine/text_helpers.h"
#include "host/window.h"
#include "platform/button_repeat.h"
#include "platform/control_words.h"
#include "platform/draw_modes.h"
#include "platform/fonts.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/memory_pool.h"
#include "platform/pad_packet.h"
#include "platform/resource_set.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "platform/texture_page_view.h"

// Runs the credits as a loop of its own, from setting up a fresh memory pool to fading the music.
// RunCredits allocates the state block that the other functions share through CreditsState, loads
// fonts and pictures into it, then repeats CreditsLogic and CreditsFrame until an end is called
// for and the fade is over. Each frame draws the waving mosaic first and the rising lines after
// it. Lines live in a fixed set of slots that move between a free and an active list. Loading must
// come before BuildCreditsMosaic, which reads the logo rectangles, and that before the first
// frame.
CreditsStateBlock* CreditsState = nullptr;
uint16_t CreditsFinished = 0;
void (*CreditsFrameObserver)() = nullptr;

namespace {

constexpr uint32_t CREDITS_POOL_KB = 2048;
constexpr int32_t CREDITS_STRINGS = 90;
constexpr int16_t CREDITS_FADE_SPEED = 4;
constexpr int32_t MUSIC_FADE_STEP = 4;
constexpr uint8_t TEXT_ALPHA_LOADING = 10;
constexpr uint8_t TEXT_ALPHA_CREDITS = 8;
constexpr uint8_t TEXT_GREY = 240;
constexpr float MOSAIC_DEPTH = 300.0f;
constexpr float PHOTO_DEPTH = 200.0f;
constexpr float TILE_COLOUR = 96.0f;
constexpr float PHOTO_COLOUR = 128.0f;
constexpr int32_t SCREEN_W = 640;
constexpr int32_t SCREEN_H = 480;
// With 480 / 2 + 5 a line starts at 245. It climbs one unit a frame and is drawn down to -60, so
// it stays in use for about 305 frames.
constexpr int16_t LINE_START_Y = SCREEN_H / 2 + 5;  // layout units (240 high): just below
constexpr int16_t LINE_GONE_Y = -60;
constexpr float PHOTO_TOP = 480.0f;
constexpr float PHOTO_BOTTOM = 549.0f;
// A photo reaches from 80 to 11 pixels left of its text, which makes it 69 wide, the same as its
// height of 549 - 480.
constexpr int32_t PHOTO_LEFT_OF_TEXT = 80;
constexpr int32_t PHOTO_GAP = 11;
constexpr int32_t PLAIN_MARGIN = 40;
constexpr int32_t HEADING_DROP = 16;
constexpr int32_t SECOND_TEXT_DROP = 16;
// The extra 40 and 20 make the grid larger than the screen. Columns run from -20 to 660 and rows
// from -10 to 487, while the wave moves a point by at most 10 across and 5 down, so the mosaic's
// edge stays outside 640 by 480.
constexpr int32_t COLUMN_PITCH = (SCREEN_W + 40) / MOSAIC_COLUMNS;  // 85
constexpr int32_t ROW_PITCH = (SCREEN_H + 20) / MOSAIC_ROWS;        // 71
constexpr uint16_t PHASE1_STEP = 60;
constexpr uint16_t PHASE2_STEP = 104;
constexpr int16_t TILE_TURN_FRAMES = 300;
constexpr int16_t TILE_LEVEL_FULL = 8;
constexpr int16_t TILE_LEVEL_DARK = -2;
// Three above the full level, because the last corner of a rising tile trails by 3: at 11 it has
// just reached 8, and the tile can stop evenly lit.
constexpr int16_t TILE_LEVEL_HELD = 11;
constexpr int32_t REPEAT_DELAY = 15;
constexpr int32_t REPEAT_RATE = 4;
// The music the credits play once, ended by the play list's end mark.
const int8_t CREDITS_PLAYLIST[] = {1, -1};
const int32_t DIRECTION_BUTTONS[] = {4, 5, 6, 7};  // PAD_UP, PAD_RIGHT, PAD_DOWN, PAD_LEFT

void SetPrimCorners(Prim* prim, const float x[4], const float y[4], float z) {
    for (int i = 0; i < 4; ++i) {
        prim->Corner[i].X = x[i];
        prim->Corner[i].Y = y[i];
        prim->Corner[i].Z = z;
    }
}

void SetPrimColour(Prim* prim, float level) {
    SetPrimRGB(prim, level, level, level);
}

// Unlinks a slot from the list whose head is `head`.
void Unlink(CreditSlot*& head, CreditSlot* slot) {
    // The slot must be in the list whose head is passed. Without a predecessor it is the first
    // one, so the head itself has to move on. Both links are cleared at the end, so a loop over
    // the list must fetch the next slot beforehand.
    if (slot->Prev != nullptr)
        slot->Prev->Next = slot->Next;
    else
        head = slot->Next;
    if (slot->Next != nullptr) slot->Next->Prev = slot->Prev;
    slot->Prev = slot->Next = nullptr;
}

void PushFront(CreditSlot*& head, CreditSlot* slot) {
    slot->Prev = nullptr;
    slot->Next = head;
    if (head != nullptr) head->Prev = slot;
    head = slot;
}

// The 4.12 wave value as a whole screen offset, rounded towards zero as the integer division is.
int32_t Wave(int32_t value, int32_t divisor) {
    return value / divisor;
}

// One set of the grid's points for the phases given.
void ComputeGrid(int32_t set, uint32_t phase1, uint32_t phase2) {
    CreditsStateBlock& s = *CreditsState;
    for (int32_t i = 0; i <= MOSAIC_COLUMNS; ++i) {
        for (int32_t j = 0; j <= MOSAIC_ROWS; ++j) {
            // Gives each point a delay of an eighth of a turn per column and a sixteenth per row,
            // so one wave spans the eight columns. Point (1, 2) gets 4096 - 1024 = 3072. The outer
            // remainder turns the 4096 of point (0, 0) into 0.
            const uint32_t p = (4096u - static_cast<uint32_t>(256 * j + 512 * i) % 4096u) % 4096u;
            const int32_t sx = FixedSin(static_cast<int32_t>((phase1 + phase2 + p) & 4095u));
            const int32_t cy = FixedCos(static_cast<int32_t>((phase1 + p) & 4095u));
            s.GridX[set][i][j] = static_cast<int16_t>(COLUMN_PITCH * i - 20 + Wave(sx, 384));
            s.GridY[set][i][j] = static_cast<int16_t>(ROW_PITCH * j - 10 + Wave(cy, 768));
        }
    }
}

// Lays a grid set's corners on one layer's tile primitives: tile (c, r) takes (c, r), (c + 1, r),
// (c, r + 1) and (c + 1, r + 1).
void PlaceLayer(int32_t set, int32_t layer) {
    CreditsStateBlock& s = *CreditsState;
    for (int32_t k = 0; k < MOSAIC_TILES; ++k) {
        const int32_t c = k % MOSAIC_COLUMNS, r = k / MOSAIC_COLUMNS;
        const float x[4] = {static_cast<float>(s.GridX[set][c][r]),
                            static_cast<float>(s.GridX[set][c + 1][r]),
                            static_cast<float>(s.GridX[set][c][r + 1]),
                            static_cast<float>(s.GridX[set][c + 1][r + 1])};
        const float y[4] = {static_cast<float>(s.GridY[set][c][r]),
                            static_cast<float>(s.GridY[set][c + 1][r]),
                            static_cast<float>(s.GridY[set][c][r + 1]),
                            static_cast<float>(s.GridY[set][c + 1][r + 1])};
        SetPrimCorners(&s.Layers[layer][k], x, y, MOSAIC_DEPTH);
    }
}

int16_t ClampLevel(int32_t level) {
    return static_cast<int16_t>(level < 0 ? 0 : level > TILE_LEVEL_FULL ? TILE_LEVEL_FULL : level);
}

// Draws the texts (and the photo) of one line on the screen.
void DrawCreditSlot(CreditSlot& slot) {
    const CreditsStateBlock& s = *CreditsState;
    const CreditLine& row = CreditLines[slot.Line];
    if (row.Text1 == nullptr) return;
    // A line without a second text is a heading. It is copied because the upper-case conversion
    // needs a buffer it may write to, and the terminator is set by hand since strncpy adds none
    // when the text fills the space.
    if (row.Text2 == nullptr) {
        SelectFont(s.HeadingFont);
        char heading[MAX_TEXT_LENGTH + 1];
        std::strncpy(heading, row.Text1, MAX_TEXT_LENGTH);
        heading[MAX_TEXT_LENGTH] = 0;
        StringNode* node = AddString(SCREEN_W / 2, slot.Y + HEADING_DROP, MakeUpperCase(heading));
        CentreString(node, SCREEN_W / 2);
        return;
    }
    SelectFont(s.TextFont);
    if (row.Photo == 0) {
        AddString(PLAIN_MARGIN, slot.Y, row.Text1);
        AddString(SCREEN_W - PLAIN_MARGIN - MeasureText(row.Text2), slot.Y, row.Text2);
        return;
    }
    AddString(slot.X, slot.Y, row.Text1);
    AddString(slot.X, slot.Y + SECOND_TEXT_DROP, row.Text2);
    DrawPrim(&slot.Photo);
}

}  // namespace

void LoadCreditPictures() {
    CreditsStateBlock& s = *CreditsState;
    SetResourceDir("HISCORE");
    std::snprintf(TextureSet, sizeof TextureSet, "%s", CREDITS_PICTURE_SET);
    CacheResourceSet(CREDITS_PICTURE_SET);
    for (int32_t kind = 0; kind < LOGO_KINDS; ++kind)
        for (int32_t half = 0; half < 2; ++half) {
            const TextureRect* rect = GetTexture(CreditLogoNames[kind][half]);
            // The rectangle is copied, so nothing in the state depends on the cached set once it
            // is released. A missing texture leaves an empty rectangle instead of stopping the
            // credits.
            s.Logos[kind][half] = rect != nullptr ? *rect : TextureRect{};
        }
    for (int32_t k = 0; k < CREDIT_PICTURES; ++k) {
        const TextureRect* rect = GetTexture(CreditPictureNames[k]);
        s.Pictures[k] = rect != nullptr ? *rect : TextureRect{};
    }
    UncacheResourceSet();
}

void BuildCreditsMosaic() {
    CreditsStateBlock& s = *CreditsState;
    s.EndTimer = -1;
    for (int32_t k = 0; k < MOSAIC_TILES; ++k) {
        const int32_t c = k % MOSAIC_COLUMNS, r = k / MOSAIC_COLUMNS;
        const int32_t cc = c % 4;
        for (int32_t layer = 0; layer < LOGO_KINDS; ++layer) {
            Prim& prim = s.Layers[layer][k];
            prim = Prim{};
            const TextureRect& half = s.Logos[layer][c < 4 ? 0 : 1];
            const float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0};
            SetPrimCorners(&prim, x, y, MOSAIC_DEPTH);
            prim.Page = half.Page;
            // Multiplying before dividing makes neighbouring tiles share their edges exactly: the
            // right edge of one is computed as the left edge of the next. In a half 256 wide, the
            // second tile covers 64 to 128.
            SetPrimUV4(&prim, half.X + half.W * cc / 4, half.Y + half.H * r / 7,
                       half.X + half.W * (cc + 1) / 4, half.Y + half.H * (r + 1) / 7);
            SetPrimColour(&prim, TILE_COLOUR);
            SetPrimAlpha(&prim, layer == LOGO_PRODUCT ? 0 : 1);
        }
    }
    s.Phase1 = s.Phase2 = 0;
    TextR = TextG = TextB = TEXT_GREY;
    TextAlpha = TEXT_ALPHA_CREDITS;

    InitButtonRepeat(REPEAT_DELAY, REPEAT_RATE);
    for (const int32_t button : DIRECTION_BUTTONS) SetButtonRepeat(button, 1, COMBINED_PAD);

    s.PhotoColumn = CREDITS_PHOTO_LEFT;
    s.SpawnTimer = CREDITS_SPAWN_FRAMES;
    s.LineCounter = 0;
    s.ActiveSlots = nullptr;
    s.FreeSlots = nullptr;
    // Counting down while pushing to the front leaves slot 0 at the head of the free list.
    for (int32_t k = CREDIT_SLOTS - 1; k >= 0; --k) {
        s.Slots[k] = CreditSlot{};
        PushFront(s.FreeSlots, &s.Slots[k]);
    }

    for (int32_t k = 0; k < MOSAIC_TILES; ++k) {
        const int32_t c = k % MOSAIC_COLUMNS, r = k / MOSAIC_COLUMNS;
        // Staggers the tiles along the diagonals. The top left tile starts at 39 and turns after
        // 261 frames, the bottom right one at 0 and turns after 300, so the change of logo sweeps
        // across the screen, three frames per diagonal.
        s.Tiles[k] =
            MosaicTile{static_cast<int16_t>(3 * (13 - r - c)), 0, TILE_LEVEL_FULL, 0, nullptr};
    }
}

void CreditsLogic() {
    UpdateStrings();
    // Presses count only while no fade is running, so one made during the fade-in is ignored and a
    // second one cannot restart the fade-out.
    if ((MenuPads[0] & (PAD_FACE_DOWN | PAD_START)) != 0 && FadeSpeed == 0) {
        FadeOut(CREDITS_FADE_SPEED);
        CreditsFinished = 1;
    }
}

void CreditsFrame() {
    for (const int32_t button : DIRECTION_BUTTONS) FilterMenuButton(button, COMBINED_PAD);
    UpdateFade();
    UpdateCredits();
}

void UpdateCredits() {
    CreditsStateBlock& s = *CreditsState;
    DrawCreditsMosaic();

    // The timer is -1 until the last line has appeared, and rests at 0 once it has run out, so
    // this branch fires once.
    if (s.EndTimer > 0 && --s.EndTimer == 0) {
        FadeOut(CREDITS_FADE_SPEED);
        CreditsFinished = 1;
    }

    for (CreditSlot* slot = s.ActiveSlots; slot != nullptr;) {
        // Fetched before the slot can change lists, since Unlink and PushFront both rewrite its
        // links.
        CreditSlot* next = slot->Next;
        --slot->Y;
        // Text heights count 240 to the screen and photo corners 480, hence two units here for one
        // there. The photo's top thus stays at 2 * Y - 10: 480 at the start, -10 when Y is 0.
        for (PrimVertex& corner : slot->Photo.Corner) corner.Y -= 2.0f;
        if (slot->Y < LINE_GONE_Y) {
            slot->Flags = 0;
            Unlink(s.ActiveSlots, slot);
            PushFront(s.FreeSlots, slot);
        } else {
            DrawCreditSlot(*slot);
        }
        slot = next;
    }

    if (--s.SpawnTimer == 0) {
        s.SpawnTimer = CREDITS_SPAWN_FRAMES;
        SpawnCreditLine();
    }
}

void SpawnCreditLine() {
    CreditsStateBlock& s = *CreditsState;
    if (s.LineCounter < 0 || s.LineCounter > CREDIT_LINE_ROWS) return;
    const CreditLine& row = CreditLines[s.LineCounter];
    // A null first text marks the end of the table. With no slot free the counter stays put, so
    // the same line is tried again at the next spawn instead of being lost.
    if (row.Text1 == nullptr || s.FreeSlots == nullptr) return;

    CreditSlot* slot = s.FreeSlots;
    Unlink(s.FreeSlots, slot);
    PushFront(s.ActiveSlots, slot);
    slot->Y = LINE_START_Y;
    slot->Flags = 1;
    slot->Line = s.LineCounter;
    slot->X = s.PhotoColumn;

    const uint32_t photo = row.Photo < CREDIT_PICTURES ? row.Photo : 0;
    const TextureRect& picture = s.Pictures[photo];
    const float left = static_cast<float>(slot->X - PHOTO_LEFT_OF_TEXT);
    const float right = static_cast<float>(slot->X - PHOTO_GAP);
    const float x[4] = {left, right, left, right};
    const float y[4] = {PHOTO_TOP, PHOTO_TOP, PHOTO_BOTTOM, PHOTO_BOTTOM};
    slot->Photo = Prim{};
    SetPrimCorners(&slot->Photo, x, y, PHOTO_DEPTH);
    slot->Photo.Page = picture.Page;
    SetPrimUV4(&slot->Photo, picture.X, picture.Y, picture.X + picture.W, picture.Y + picture.H);
    SetPrimColour(&slot->Photo, PHOTO_COLOUR);
    SetPrimAlpha(&slot->Photo, 0);

    ++s.LineCounter;
    // Lines with two texts alternate between the left and right column, and a heading sends the
    // next line back to the left. The slot has already taken its own column above.
    s.PhotoColumn = row.Text2 != nullptr && s.PhotoColumn == CREDITS_PHOTO_LEFT
                        ? CREDITS_PHOTO_RIGHT
                        : CREDITS_PHOTO_LEFT;
    if (CreditLines[s.LineCounter].Text1 == nullptr) s.EndTimer = CREDITS_END_FRAMES;
}

void DrawCreditsMosaic() {
    CreditsStateBlock& s = *CreditsState;
    s.Phase1 = static_cast<uint16_t>((s.Phase1 + PHASE1_STEP) & 4095u);
    // The subtraction may go below zero; the mask wraps it, so 0 - 104 becomes 3992.
    s.Phase2 = static_cast<uint16_t>((s.Phase2 - PHASE2_STEP) & 4095u);
    ComputeGrid(0, s.Phase1, s.Phase2);
    PlaceLayer(0, LOGO_DEVELOPER);
    PlaceLayer(0, LOGO_PUBLISHER);
    // The product layer's own wave, kept in step though that layer is not drawn.
    ComputeGrid(1, s.Phase2, s.Phase1);
    PlaceLayer(1, LOGO_PRODUCT);
    for (int32_t k = 0; k < MOSAIC_TILES; ++k) {
        UpdateMosaicTile(&s.Tiles[k], k);
        DrawPrim(s.Tiles[k].Prim);
    }
}

// Darkens a tile, swaps its logo while it is nearly black and lights it again. The first turn
// falls from 8 to -2 in 10 frames and rises to 11 in 13; later turns fall from 11. That is far
// less than the 300 frames between turns, so they do not overlap.
void UpdateMosaicTile(MosaicTile* tile, int32_t index) {
    CreditsStateBlock& s = *CreditsState;
    if (++tile->Counter >= TILE_TURN_FRAMES) {
        tile->Direction = -1;
        tile->Counter = 0;
    }
    tile->Level = static_cast<int16_t>(tile->Level + tile->Direction);
    if (tile->Direction < 0 && tile->Level <= TILE_LEVEL_DARK) {
        tile->Direction = 1;
        tile->Logo ^= 1;
    } else if (tile->Direction > 0 && tile->Level >= TILE_LEVEL_HELD) {
        tile->Direction = 0;
    }
    tile->Prim = &s.Layers[tile->Logo == 1 ? LOGO_PUBLISHER : LOGO_DEVELOPER][index];

    // The top left corner leads by 3 levels and the bottom right trails by 3, both falling and
    // rising, so the change crosses the tile diagonally. At level 5 while falling, the corners are
    // 2, 5, 5 and 8, giving colours 32, 80, 80 and 128.
    const int32_t slope = tile->Direction < 0 ? -3 : tile->Direction > 0 ? 3 : 0;
    const int16_t levels[4] = {ClampLevel(tile->Level + slope), ClampLevel(tile->Level),
                               ClampLevel(tile->Level), ClampLevel(tile->Level - slope)};
    for (int i = 0; i < 4; ++i) {
        const float colour = static_cast<float>(levels[i] * 16);
        tile->Prim->Corner[i].R = tile->Prim->Corner[i].G = tile->Prim->Corner[i].B = colour;
    }
}

uint32_t RunCredits() {
    GameRecord& r = *Record;
    TextAlpha = TEXT_ALPHA_LOADING;
    FrameStep = 2;
    PrimNodeCount = PRIM_NODES_CREDITS;
    PathBufferSize = DEFAULT_PATH_BUFFER_SIZE;

    InitTPages();
    StartFrameClockNoReplay();
    // Comes ahead of the fonts, buffers and state block, which are set up after it; CreditsState
    // is allocated from this pool.
    InitMemoryPool(nullptr, CREDITS_POOL_KB);

    SetResourceDir("HISCORE");
    TextureLoadOpen = 1;
    InitFonts();
    InitPrimBuffers();
    InitStrings(UpdateNothing, CREDITS_STRINGS);
    CreditsState = reinterpret_cast<CreditsStateBlock*>(
        AllocAlignedMemory(static_cast<uint32_t>(sizeof(CreditsStateBlock))));
    if (CreditsState == nullptr) return 0;
    *CreditsState = CreditsStateBlock{};
    CacheResourceSet("FONTS");
    CreditsState->HeadingFont = LoadFont("TIME1");
    CreditsState->TextFont = LoadFont("CREDFONT");
    UncacheResourceSet();

    RemoveAllStrings();
    LoadCreditPictures();
    BuildCreditsMosaic();
    DownloadAllTPages();
    TextureLoadOpen = 0;

    FrontEndSound.SetMusicPlaylist(CREDITS_PLAYLIST, 1, 0);
    FrontEndSound.SetMusicSuppressed(1);

    {
        std::lock_guard<std::mutex> lock(InputLock);
        Suspend = 0;
    }
    FadeIn(CREDITS_FADE_SPEED);
    // A previous run leaves this at 1, which would end the loop as soon as the fade-in was over.
    CreditsFinished = 0;
    LinkErrors = 0;
    SetFrontEndShifts();

    while (FadeSpeed != 0 || CreditsFinished == 0) {
        // The window's messages are handed on: a closed window sets Quit only through its
        // message, and it ends the credits at once; the music still fades.
        while (host::PumpMessage()) {
        }
        if (Quit == 1) break;
        // The pad reports a pressed button as a 0 bit; inverted, a set bit means pressed, as
        // CreditsLogic expects.
        MenuPads[0] = static_cast<uint16_t>(~LocalPads[0].Load().Buttons);
        EndFrame();
        SetDrawMode3D();
        SetDrawMode2D();
        ResetPrimList();
        RunFrame(CreditsLogic, CreditsFrame);
        DrawStrings();
        if (FrontEndTexturePageView == 1) ShowTexturePages();
        if (CreditsFrameObserver != nullptr) CreditsFrameObserver();
    }

    // Scales the percentage to 0 to 255: a volume of 80 gives 204, which fades in 51 steps of one
    // frame each. At volume 0 the loop is skipped.
    const int32_t full = r.MusicVolume * 255 / 100;
    for (int32_t level = full; level > 0; level -= MUSIC_FADE_STEP) {
        FrontEndSound.SetCDVolume(level);
        EndFrame();
    }
    FrontEndSound.StopCDAudio();
    // Restored only after the music has stopped, so the jump back is not heard and whatever plays
    // next has the record's volume.
    FrontEndSound.SetCDVolume(full);
    RemoveAllStrings();
    return 0;
}
