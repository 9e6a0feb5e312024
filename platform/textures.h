// Texture pages and .SPR images: the work pages in system memory, the image loaders that fill
// them, the sprite table and the texture table, and the download of the pages to the device.
#pragma once

#include <cstdint>

constexpr int32_t TEXTURE_PAGE_COUNT = 15;
constexpr int32_t TEXTURE_PAGE_SIDE = 256;
constexpr uint32_t TEXTURE_PAGE_BYTES = 256 * 256 * 2;
constexpr uint32_t TEXTURE_MEMORY_SIZE = 4 * 1024 * 1024;
constexpr uint16_t COLOUR_KEY = 0x7C1F;
constexpr uint32_t SPRITE_COLOUR = 0xFF808080;
constexpr int32_t SPRITE_TABLE_SIZE = 1024;
constexpr int32_t SPRITE_NAME_COUNT = 1000;
constexpr int32_t SPRITE_NAME_LENGTH = 8;
constexpr int32_t TEXTURE_TABLE_SIZE = 1024;
constexpr int32_t TEXTURE_NAME_LENGTH = 12;

// Flags of ConvertImage (and TextureHalving): halve the height, halve the width.
enum : int32_t { HALVE_HEIGHT = 1, HALVE_WIDTH = 2 };

// 256 rows of 256 texels: bit 15 opaque, red 10-14, green 5-9, blue 0-4. 0x7C1F is the colour key.
struct TexturePage {
    uint16_t Texels[TEXTURE_PAGE_SIDE][TEXTURE_PAGE_SIDE];
};
static_assert(sizeof(TexturePage) == TEXTURE_PAGE_BYTES);

#pragma pack(push, 1)
// Where an image lies in the pages.
struct TextureRect {
    uint8_t X;
    uint8_t Y;
    uint16_t Unused;
    uint8_t W;
    uint8_t H;
    uint16_t Page;
};
static_assert(sizeof(TextureRect) == 8);

// An image of the sprite table, by which models, world textures and effects refer to it.
struct SpriteFrame : TextureRect {
    uint32_t Colour;
};
static_assert(sizeof(SpriteFrame) == 12);

// An image of the texture table, found by the name it was asked for.
struct TextureEntry {
    char Name[TEXTURE_NAME_LENGTH];
    TextureRect Rect;
};
static_assert(sizeof(TextureEntry) == 20);
#pragma pack(pop)

constexpr uint32_t TEXTURE_TABLE_BYTES = TEXTURE_TABLE_SIZE * sizeof(TextureEntry);

// The page table in the work memory: the space map and each page's texels.
struct TexturePageTable {
    uint32_t* Space;
    TexturePage* Pages[TEXTURE_PAGE_COUNT];
};

extern TexturePageTable* TexturePages;  // nullptr until InitTPages has laid the memory out
extern uint32_t PageHandle[TEXTURE_PAGE_COUNT];
extern SpriteFrame SpriteTable[SPRITE_TABLE_SIZE];
extern int32_t SpriteCount;
extern char (*SpriteNames)[SPRITE_NAME_LENGTH];  // first 8 bytes of each sprite's name
extern TextureEntry* TextureTable;               // 1024 entries in a trash block
extern int16_t TextureCount;

extern char TextureSet[32];   // the resource set GetTexture loads from
extern char TextureDir[128];  // directory of LoadSpriteFile, resource set of LoadSpriteResource
extern int32_t TextureLoadOpen;
extern int32_t TextureHalving;
extern int32_t WetShading;
extern int32_t ShadowPalette;
extern int32_t PaletteSum;

// The texture work memory: 4 MB handed over once at start-up.
void SetTextureMemory(uint8_t* address);
uint8_t* TextureMemory();

// Called by every program as it starts: clears and lays out the work memory, empties the space
// map, forgets the sprites (SpriteCount 0; the frames keep their contents), fills every page with
// the test pattern (row / 8) x 256 + column / 8 and sets PageHandle[i] = i.
void InitTPages();

// Creates the texture table in a new trash block (TextureCount 0, TextureSet "TEXTURES"); the
// primitive buffers call it at each program start. FreeTextureTable gives the block back.
void InitTextureTable();
void FreeTextureTable();

void SetTextureDir(const char* text);

// Loads TextureDir\name.spr (a sprite stored at double height) into a new SpriteFrame; returns
// its index, or 0 when the file is missing or not a usable image.
int32_t LoadSpriteFile(const char* name);

// LoadSpriteFile unless a sprite was loaded under the same first 8 characters.
int32_t LoadSpriteFileOnce(const char* name);

// As LoadSpriteFile, from the resource name.SPR of the set named by TextureDir; a name already
// loaded gives its earlier index.
int32_t LoadSpriteResource(const char* name);

// The rectangle of a named image, loading name.SPR (first 8 characters) from TextureSet on first
// use. A missing or refused image gives a zero rectangle.
TextureRect* GetTexture(const char* name);
TextureRect* GetTextureKeyed(const char* name);

// GetTexture for an .SPR image already in memory (size bytes at image).
TextureRect* GetTextureFromImage(const char* name, uint8_t* image, uint32_t size);

// Sets TextureCount to 0.
void ClearTextureTable();

// Answers 0 for every name.
int32_t FindTexture(const char* name);

// Writes an image into the texels of a page: colours 16, 256 or 32768 (direct), the pixel
// pointer as SprInfo gives it, the place, the width and rows to write, and the palette (for
// palette images; washed and red/blue swapped in place). Flags: HALVE_HEIGHT reads every other
// row and HALVE_WIDTH every other pixel of a palette image.
void ConvertImage(int32_t colours, const uint8_t* pixels, int32_t x, int32_t y, int32_t width,
                  int32_t rows, int32_t page, uint8_t* palette, int32_t flags);

// Applies the colour key to a palette in file order: in colour-key mode every entry without its
// opaque bit becomes 0x7C1F.
void KeyPalette(uint8_t* palette, int32_t colours);

// Called around the programs' drawing; no effect here.
void SetTPageModesA();
void SetTPageModesB();
void SetTPageModesC();
void SetTPageModesD();
