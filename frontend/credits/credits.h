// The credits sequence: the credit lines rising over a mosaic of waving tiles that turns between
// the studio's and the publisher's logos, until a button or the end of the lines ends it.
#pragma once

#include <cstdint>

#include "platform/prim_buffers.h"
#include "platform/textures.h"

// One row of the credits: a heading (Text2 null), a line of two texts, or a line with a photo
// (Photo 1 to 30) beside its two texts.
struct CreditLine {
    const char* Text1;
    const char* Text2;
    uint32_t Photo;
};

constexpr int32_t CREDIT_LINE_ROWS = 93;
// The rows and, after them, a row of zeros that ends the credits.
extern const CreditLine CreditLines[CREDIT_LINE_ROWS + 1];

constexpr int32_t CREDIT_PICTURES = 31;  // picture 0 "HBLANK", 1 to 30 the photos
constexpr int32_t CREDIT_SLOTS = 16;
constexpr int32_t MOSAIC_COLUMNS = 8;
constexpr int32_t MOSAIC_ROWS = 7;
constexpr int32_t MOSAIC_TILES = MOSAIC_COLUMNS * MOSAIC_ROWS;
constexpr int32_t CREDITS_END_FRAMES = 300;
constexpr int32_t CREDITS_SPAWN_FRAMES = 50;
constexpr int16_t CREDITS_PHOTO_LEFT = 100;
constexpr int16_t CREDITS_PHOTO_RIGHT = 320;

// The resource set under HISCORE that holds the credits' pictures, and their names.
constexpr const char* CREDITS_PICTURE_SET = "CREDPICS";
extern const char* const CreditPictureNames[CREDIT_PICTURES];
// The logo halves: the game's own, the studio's and the publisher's, left half then right.
enum : int32_t { LOGO_PRODUCT = 0, LOGO_DEVELOPER = 1, LOGO_PUBLISHER = 2, LOGO_KINDS = 3 };
extern const char* const CreditLogoNames[LOGO_KINDS][2];

// One credit line on the screen.
struct CreditSlot {
    int16_t X, Y;    // the texts' place in layout units (640 x 240)
    int16_t Line;    // its row of CreditLines
    uint16_t Flags;  // bit 0: in use
    Prim Photo;
    CreditSlot* Prev;
    CreditSlot* Next;
};

// One tile of the mosaic: its fade counter and direction, its brightness level and the logo it
// shows (0 the studio's, 1 the publisher's).
struct MosaicTile {
    int16_t Counter;
    int16_t Direction;
    int16_t Level;
    int16_t Logo;
    ::Prim* Prim;
};

struct CreditsStateBlock {
    // Copies of the texture records: the texture table is not needed once they are loaded.
    TextureRect Pictures[CREDIT_PICTURES];
    TextureRect Logos[LOGO_KINDS][2];
    int32_t TextFont;     // "CREDFONT"
    int32_t HeadingFont;  // "TIME1"
    CreditSlot Slots[CREDIT_SLOTS];
    CreditSlot* FreeSlots;
    CreditSlot* ActiveSlots;
    int16_t LineCounter;  // the next row of CreditLines
    uint16_t SpawnTimer;
    int16_t PhotoColumn;  // 100 or 320
    int16_t EndTimer;     // -1 until the last row has come
    uint16_t Phase1, Phase2;
    MosaicTile Tiles[MOSAIC_TILES];
    ::Prim Layers[LOGO_KINDS][MOSAIC_TILES];  // by logo kind: product, developer, publisher
    // The corners of the tiles: the drawn set and the product layer's set.
    int16_t GridX[2][MOSAIC_COLUMNS + 1][MOSAIC_ROWS + 1];
    int16_t GridY[2][MOSAIC_COLUMNS + 1][MOSAIC_ROWS + 1];
};

extern CreditsStateBlock* CreditsState;
extern uint16_t CreditsFinished;

// Called once per pass of the credits' loop, after the frame is drawn (tests look at the credits
// through it); null for none.
extern void (*CreditsFrameObserver)();

// The whole credits program; called by the sequence runner. Returns 0.
uint32_t RunCredits();

// Set-up: the pictures and logo halves from the credits' picture set; the mosaic's primitives,
// the tiles' counters, the line slots and the counters.
void LoadCreditPictures();
void BuildCreditsMosaic();

// Once per complete input slot: the text objects, and FACE DOWN or START (outside a fade) ends
// the credits with a fade.
void CreditsLogic();
// Once per displayed frame: the menu repeat, the fade and UpdateCredits.
void CreditsFrame();

// The per-frame work: the mosaic, the end timer, the rising lines and the spawn timer.
void UpdateCredits();
// Puts the next row of CreditLines on a free slot just below the screen.
void SpawnCreditLine();
// Moves the wave, fades the tiles and draws them.
void DrawCreditsMosaic();
// Steps one tile's fade and gives its primitive the corner brightness.
void UpdateMosaicTile(MosaicTile* tile, int32_t index);
