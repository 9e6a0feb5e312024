// Texture pages and .SPR images: work memory, image loaders, the sprite and texture tables.
#include "platform/textures.h"

#include <cstdio>
#include <cstring>

#include "platform/debug.h"
#include "platform/graphics.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/spr_image.h"
#include "platform/texture_space.h"

TexturePageTable* TexturePages = nullptr;
uint32_t PageHandle[TEXTURE_PAGE_COUNT] = {};
SpriteFrame SpriteTable[SPRITE_TABLE_SIZE] = {};
int32_t SpriteCount = 0;
char (*SpriteNames)[SPRITE_NAME_LENGTH] = nullptr;
TextureEntry* TextureTable = nullptr;
int16_t TextureCount = 0;

char TextureSet[32] = "TEXTURES";
char TextureDir[128] = "";
int32_t TextureLoadOpen = 0;
int32_t TextureHalving = 0;
int32_t WetShading = 0;
int32_t ShadowPalette = 0;
int32_t PaletteSum = 0;

namespace {

uint8_t* WorkMemory = nullptr;

// Where InitTPages puts things in the work memory.
constexpr uint32_t NAMES_OFFSET = 0;
constexpr uint32_t PAGE_TABLE_OFFSET = SPRITE_NAME_COUNT * SPRITE_NAME_LENGTH;
constexpr uint32_t SPACE_OFFSET = 8192;
constexpr uint32_t PAGES_OFFSET = SPACE_OFFSET + TEXTURE_SPACE_BYTES;
static_assert(NAMES_OFFSET + SPRITE_NAME_COUNT * SPRITE_NAME_LENGTH <= PAGE_TABLE_OFFSET);
static_assert(PAGE_TABLE_OFFSET + sizeof(TexturePageTable) <= SPACE_OFFSET);
static_assert(PAGES_OFFSET + TEXTURE_PAGE_COUNT * TEXTURE_PAGE_BYTES <= TEXTURE_MEMORY_SIZE);

// What a refused request for a new texture gets: it is cleared before every use.
TextureRect RefusedRect{};

// Copies text into a field of `size` bytes, cut to fit and always terminated.
void CopyBounded(char* field, size_t size, const char* text) {
    size_t n = 0;
    while (n + 1 < size && text[n] != '\0') {
        field[n] = text[n];
        ++n;
    }
    std::memset(field + n, 0, size - n);
}

// The first 8 bytes of a sprite's name, padded with zeros.
void CopySpriteName(char* field, const char* name) {
    size_t n = 0;
    for (; n < SPRITE_NAME_LENGTH && name[n] != '\0'; ++n) field[n] = name[n];
    for (; n < SPRITE_NAME_LENGTH; ++n) field[n] = '\0';
}

uint16_t SwapRedBlue(uint16_t colour) {
    return static_cast<uint16_t>((colour & 0x83E0) | (colour & 31) << 10 | (colour >> 10 & 31));
}

int32_t PaletteEntries(int32_t colours) {
    return colours == SPR_COLOURS_16 ? 16 : 256;
}

int32_t SumOfFirst16(const uint8_t* palette) {
    int32_t sum = 0;
    for (int32_t i = 0; i < 16; ++i) sum += static_cast<int16_t>(GetLE16(palette + 2 * i));
    return sum;
}

// Wet weather washes the colours out towards grey; the colour key and its neighbours stay.
void WashPalette(uint8_t* palette, int32_t entries) {
    for (int32_t i = 0; i < entries; ++i) {
        const uint16_t e = GetLE16(palette + 2 * i);
        const uint32_t r = e & 31, g = e >> 5 & 31, b = e >> 10 & 31;
        if (r > 28 && b > 28 && g < 20) continue;
        PutLE16(palette + 2 * i, static_cast<uint16_t>((e & 0x8000) | ((b + 16) / 2) << 10 |
                                                       ((g + 16) / 2) << 5 | (r + 16) / 2));
    }
}

// Turns a palette from the file's order into the pages' (red and blue exchanged), unless it is
// the palette swapped last: the font loader hands the same palette over for every glyph.
void SwapPalette(uint8_t* palette, int32_t entries) {
    if (SumOfFirst16(palette) == PaletteSum) return;
    for (int32_t i = 0; i < entries; ++i) {
        PutLE16(palette + 2 * i, SwapRedBlue(GetLE16(palette + 2 * i)));
    }
    PaletteSum = SumOfFirst16(palette);
}

// The car shadow's palette: a two-level mask.
void MakeShadowPalette(uint8_t* palette) {
    for (int32_t i = 0; i < 16; ++i) {
        const uint16_t e = GetLE16(palette + 2 * i);
        PutLE16(palette + 2 * i, (e & 31) < 27 ? 0 : 0x9084);
    }
    KeyPalette(palette, SPR_COLOURS_16);
}

size_t PoolRoom() {
    if (Pool.TrashFloor == nullptr || Pool.PoolTop > Pool.TrashFloor) return 0;
    return static_cast<size_t>(Pool.TrashFloor - Pool.PoolTop);
}

// Steps 6 to 8 of every sprite load: room in the pages, the frame, the texels. The image is
// stored at double height; every other row is taken. The new index goes to `index` either way;
// false when no room was found (the frame is then cleared).
bool PlaceSprite(const SprInfo& info, int32_t* index) {
    *index = SpriteCount;
    SpriteFrame& frame = SpriteTable[SpriteCount];
    ++SpriteCount;
    const int32_t rows = static_cast<int32_t>(info.Height / 2);
    const int32_t place = AllocTextureSpace(static_cast<int32_t>(info.Width), rows);
    if (place == -1 || place >> 16 >= TEXTURE_PAGE_COUNT) {
        DebugPrint(place == -1 ? "out of texture space!!!\n" : "tpage out of range!!!\n");
        frame = SpriteFrame{};
        return false;
    }
    frame.X = static_cast<uint8_t>(place);
    frame.Y = static_cast<uint8_t>(place >> 8);
    frame.W = static_cast<uint8_t>(info.Width);
    frame.H = static_cast<uint8_t>(rows);
    frame.Page = static_cast<uint16_t>(place >> 16);
    frame.Colour = SPRITE_COLOUR;
    ConvertImage(info.Colours, info.Pixels, place & 255, place >> 8 & 255,
                 static_cast<int32_t>(info.Width), rows, place >> 16, info.Palette, HALVE_HEIGHT);
    return true;
}

// Room for one more sprite name, with the work memory laid out.
bool SpriteRoom() {
    if (TexturePages == nullptr) return false;
    if (SpriteCount < 0 || SpriteCount >= SPRITE_NAME_COUNT) {
        DebugPrint("Too Many SPRITES Loaded");
        return false;
    }
    return true;
}

// Steps 2 to 8 of GetTexture, for the image at data (nullptr when it could not be read); set is
// the resource set it came from, for a refusal's message, or nullptr for an image handed over.
TextureRect* AddTexture(const char* name, uint8_t* data, uint32_t size, const char* set) {
    TextureEntry& entry = TextureTable[TextureCount];
    ++TextureCount;
    CopyBounded(entry.Name, sizeof entry.Name, name);
    entry.Rect = TextureRect{};
    if (TextureLoadOpen == 0 || TextureLoadOpen == -1) {
        TextureLoadOpen = -1;
        DebugPrint("%s: texture loading is closed", entry.Name);
        return &entry.Rect;
    }
    if (data == nullptr) return &entry.Rect;
    SprInfo info;
    char why[128];
    if (!ReadSprInfo(data, size, &info, why, sizeof why)) {
        // The entry's name as the set holds it: upper case.
        char entryName[16];
        std::snprintf(entryName, sizeof entryName, "%.8s.SPR", name);
        UpperCase(entryName);
        char file[sizeof ResourceDir + sizeof TextureSet + 24];
        if (set != nullptr)
            std::snprintf(file, sizeof file, "%s in %s%s", entryName, ResourceDir, set);
        else
            std::snprintf(file, sizeof file, "Image %s", entryName);
        ReportRefusedFileOnce(file, "%s", why);
        return &entry.Rect;
    }
    if (info.Palette != nullptr) KeyPalette(info.Palette, info.Colours);
    uint32_t width = info.Width, height = info.Height;
    if (TextureHalving & HALVE_HEIGHT) height = (height + 1) / 2;
    if (TextureHalving & HALVE_WIDTH) width = (width + 1) / 2;
    const int32_t place =
        AllocTextureSpace(static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (place == -1 || place >> 16 >= TEXTURE_PAGE_COUNT) {
        DebugPrint(".SPR cannot be allocated");
        return &entry.Rect;
    }
    entry.Rect.X = static_cast<uint8_t>(place);
    entry.Rect.Y = static_cast<uint8_t>(place >> 8);
    entry.Rect.W = static_cast<uint8_t>(width);
    entry.Rect.H = static_cast<uint8_t>(height);
    entry.Rect.Page = static_cast<uint16_t>(place >> 16);
    ConvertImage(info.Colours, info.Pixels, place & 255, place >> 8 & 255,
                 static_cast<int32_t>(width), static_cast<int32_t>(height), place >> 16,
                 info.Palette, TextureHalving);
    return &entry.Rect;
}

// The entry of that name, or nullptr with a new entry due. Names are kept to 11 characters, and
// a longer name is taken as its first 11.
TextureRect* FindTextureEntry(const char* name) {
    char stored[TEXTURE_NAME_LENGTH];
    CopyBounded(stored, sizeof stored, name);
    for (int32_t i = 0; i < TextureCount; ++i) {
        if (std::strcmp(TextureTable[i].Name, stored) == 0) return &TextureTable[i].Rect;
    }
    return nullptr;
}

// The texture table can take no new entry: a cleared rectangle that belongs to nobody.
TextureRect* Refuse(const char* why) {
    DebugPrint("%s", why);
    RefusedRect = TextureRect{};
    return &RefusedRect;
}

}  // namespace

void SetTextureMemory(uint8_t* address) {
    WorkMemory = address;
}

uint8_t* TextureMemory() {
    return WorkMemory;
}

void InitTPages() {
    TexturePages = nullptr;
    SpriteNames = nullptr;
    SpriteCount = 0;
    if (WorkMemory == nullptr) return;
    std::memset(WorkMemory, 0, TEXTURE_MEMORY_SIZE);
    SpriteNames = reinterpret_cast<char(*)[SPRITE_NAME_LENGTH]>(WorkMemory + NAMES_OFFSET);
    TexturePages = reinterpret_cast<TexturePageTable*>(WorkMemory + PAGE_TABLE_OFFSET);
    TexturePages->Space = reinterpret_cast<uint32_t*>(WorkMemory + SPACE_OFFSET);
    ClearTextureSpace(TexturePages->Space);
    for (int32_t p = 0; p < TEXTURE_PAGE_COUNT; ++p) {
        TexturePage* page =
            reinterpret_cast<TexturePage*>(WorkMemory + PAGES_OFFSET + p * TEXTURE_PAGE_BYTES);
        TexturePages->Pages[p] = page;
        for (int32_t y = 0; y < TEXTURE_PAGE_SIDE; ++y) {
            for (int32_t x = 0; x < TEXTURE_PAGE_SIDE; ++x) {
                page->Texels[y][x] = static_cast<uint16_t>((y / 8) * 256 + x / 8);
            }
        }
        PageHandle[p] = static_cast<uint32_t>(p);
    }
}

void InitTextureTable() {
    TextureTable = reinterpret_cast<TextureEntry*>(AllocTrash(TEXTURE_TABLE_BYTES));
    std::memset(TextureTable, 0, TEXTURE_TABLE_BYTES);
    TextureCount = 0;
    CopyBounded(TextureSet, sizeof TextureSet, "TEXTURES");
}

void FreeTextureTable() {
    if (TextureTable == nullptr) return;
    FreeTrash(reinterpret_cast<uint8_t*>(TextureTable));
    TextureTable = nullptr;
    TextureCount = 0;
}

void SetTextureDir(const char* text) {
    CopyBounded(TextureDir, sizeof TextureDir, text);
}

int32_t LoadSpriteFile(const char* name) {
    if (!SpriteRoom()) return 0;
    CopySpriteName(SpriteNames[SpriteCount], name);
    char path[sizeof TextureDir + 64];
    std::snprintf(path, sizeof path, "%s\\%s.spr", TextureDir, name);
    const int32_t slot = OpenFile(path, 0);
    if (slot < 0) {
        DebugPrint("couldn't load %s\n", name);
        return 0;
    }
    const int32_t length = SeekFile(slot, 0, 2);
    SeekFile(slot, 0, 0);
    if (length <= 0 || static_cast<size_t>(length) > PoolRoom()) {
        CloseFile(slot);
        if (length != 0) DebugPrint("couldn't load %s\n", name);
        // Only its length was taken: a file padded to any size costs no more than that.
        if (length == 0)
            ReportRefusedFileOnce(path, "it holds 0 bytes, too few for an image header");
        else if (length > 0)
            ReportRefusedFileOnce(path,
                                  "it holds %d bytes, more than the %zu of memory left for it",
                                  length, PoolRoom());
        else
            ReportRefusedFileOnce(path, "its length cannot be read");
        return 0;
    }
    uint8_t* block = AllocMemory(static_cast<uint32_t>(length));
    const bool read = ReadFile(slot, block, static_cast<uint32_t>(length)) == 1;
    CloseFile(slot);
    SprInfo info;
    char why[128];
    if (!read) {
        DebugPrint("couldn't load %s\n", name);
        ReportRefusedFileOnce(path, "it cannot be read");
        SetMemoryTop(block);
        return 0;
    }
    if (!ReadSprInfo(block, static_cast<uint32_t>(length), &info, why, sizeof why)) {
        ReportRefusedFileOnce(path, "%s", why);
        SetMemoryTop(block);
        return 0;
    }
    if (info.Palette != nullptr) {
        KeyPalette(info.Palette, info.Colours);
        if (ShadowPalette != 0) MakeShadowPalette(info.Palette);
    }
    int32_t index = 0;
    // Without room the file stays in the pool until the next reset.
    if (PlaceSprite(info, &index)) SetMemoryTop(block);
    return index;
}

int32_t LoadSpriteFileOnce(const char* name) {
    if (TexturePages != nullptr) {
        for (int32_t i = 0; i < SpriteCount && i < SPRITE_NAME_COUNT; ++i) {
            if (std::strncmp(SpriteNames[i], name, SPRITE_NAME_LENGTH) == 0) return i;
        }
    }
    return LoadSpriteFile(name);
}

int32_t LoadSpriteResource(const char* name) {
    if (TexturePages == nullptr) return 0;
    for (int32_t i = 0; i < SpriteCount && i < SPRITE_NAME_COUNT; ++i) {
        if (std::strncmp(SpriteNames[i], name, SPRITE_NAME_LENGTH) == 0) return i;
    }
    if (!SpriteRoom()) return 0;
    CopySpriteName(SpriteNames[SpriteCount], name);
    char entry[sizeof TextureDir + 8];
    std::snprintf(entry, sizeof entry, "%s.SPR", name);
    uint8_t* data = LoadResource(TextureDir, entry, RES_SCRATCH);
    if (data == nullptr) return 0;
    SprInfo info;
    char why[128];
    if (!ReadSprInfo(data, ResSize, &info, why, sizeof why)) {
        char file[sizeof entry + sizeof ResourceDir + sizeof TextureDir + 8];
        std::snprintf(file, sizeof file, "%s in %s%s", entry, ResourceDir, TextureDir);
        // Every model of a team asks for its picture: the refusal is said once.
        ReportRefusedFileOnce(file, "%s", why);
        return 0;
    }
    if (info.Palette != nullptr) KeyPalette(info.Palette, info.Colours);
    int32_t index = 0;
    PlaceSprite(info, &index);
    return index;
}

TextureRect* GetTexture(const char* name) {
    if (TextureTable == nullptr) return Refuse("no texture table");
    if (TextureRect* found = FindTextureEntry(name)) return found;
    if (TextureCount >= TEXTURE_TABLE_SIZE) return Refuse("Too Many TEXTURES Loaded");
    char entry[16];
    std::snprintf(entry, sizeof entry, "%.8s.SPR", name);
    uint8_t* data = LoadResource(TextureSet, entry, RES_SCRATCH);
    return AddTexture(name, data, data != nullptr ? ResSize : 0, TextureSet);
}

TextureRect* GetTextureKeyed(const char* name) {
    return GetTexture(name);
}

TextureRect* GetTextureFromImage(const char* name, uint8_t* image, uint32_t size) {
    if (TextureTable == nullptr) return Refuse("no texture table");
    if (TextureRect* found = FindTextureEntry(name)) return found;
    if (TextureCount >= TEXTURE_TABLE_SIZE) return Refuse("Too Many TEXTURES Loaded");
    return AddTexture(name, image, size, nullptr);
}

void ClearTextureTable() {
    TextureCount = 0;
}

int32_t FindTexture(const char*) {
    return 0;
}

void KeyPalette(uint8_t* palette, int32_t colours) {
    if (ColourKeyMode != 1 || palette == nullptr) return;
    const int32_t entries = PaletteEntries(colours);
    for (int32_t i = 0; i < entries; ++i) {
        if ((GetLE16(palette + 2 * i) & 0x8000) == 0) PutLE16(palette + 2 * i, COLOUR_KEY);
    }
}

void ConvertImage(int32_t colours, const uint8_t* pixels, int32_t x, int32_t y, int32_t width,
                  int32_t rows, int32_t page, uint8_t* palette, int32_t flags) {
    if (TexturePages == nullptr || pixels == nullptr || page < 0 || page >= TEXTURE_PAGE_COUNT) {
        return;
    }
    TexturePage& target = *TexturePages->Pages[page];
    // Texels beyond the page are dropped: the allocator never hands such places out.
    const auto put = [&target](int32_t column, int32_t row, uint16_t texel) {
        if (column >= 0 && column < TEXTURE_PAGE_SIDE && row >= 0 && row < TEXTURE_PAGE_SIDE) {
            target.Texels[row][column] = texel;
        }
    };

    if (colours == SPR_DIRECT) {
        const uint8_t* source = pixels + 2;
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t c = 0; c < width; ++c, source += 2) {
                put(x + c, y + r, SwapRedBlue(GetLE16(source)));
            }
        }
        return;
    }
    if (palette == nullptr) return;
    const int32_t entries = PaletteEntries(colours);
    if (WetShading != 0) WashPalette(palette, entries);
    SwapPalette(palette, entries);
    const auto colour = [palette](uint32_t index) { return GetLE16(palette + 2 * index); };

    // Offsets are counted from the first pixel row; rows start at even offsets.
    const int32_t step = (flags & HALVE_WIDTH) ? 2 : 1;
    size_t at = 0;
    if (colours == SPR_COLOURS_16) {
        const int32_t pairs = (width + 1) / 2;
        for (int32_t r = 0; r < rows; ++r) {
            at += at & 1;
            for (int32_t p = 0; p < pairs; ++p) {
                const uint32_t left = pixels[at] & 15u;
                const uint32_t right = step == 2 ? pixels[at + 1] & 15u : pixels[at] >> 4;
                at += static_cast<size_t>(step);
                put(x + 2 * p, y + r, colour(left));
                put(x + 2 * p + 1, y + r, colour(right));
            }
            if (flags & HALVE_HEIGHT) {
                at += at & 1;
                at += static_cast<size_t>(pairs * step);
            }
        }
        return;
    }
    for (int32_t r = 0; r < rows; ++r) {
        at += at & 1;
        for (int32_t c = 0; c < width; ++c) {
            put(x + c, y + r, colour(pixels[at]));
            at += static_cast<size_t>(step);
        }
        if (flags & HALVE_HEIGHT) {
            at += at & 1;
            at += static_cast<size_t>(width * step);
        }
    }
}

void SetTPageModesA() {}
void SetTPageModesB() {}
void SetTPageModesC() {}
void SetTPageModesD() {}
