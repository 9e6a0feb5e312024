// The texture space allocator: used space of the texture pages in cells of 8 texels by 1 row, and
// the texture index, a file of image names and sizes placed largest first.
#pragma once

#include <cstdint>

constexpr int32_t TEXTURE_SPACE_PAGES = 32;   // pages in the map
constexpr int32_t TEXTURE_SEARCH_PAGES = 30;  // pages searched for room
constexpr uint32_t TEXTURE_SPACE_BYTES = 32 * 1024;
constexpr int32_t TEXTURE_INDEX_RECORD = 16;

// The map: 256 words per page, one per texel row; bit 31 is texels 0 to 7, bit 0 texels 248 to 255.
extern uint32_t* TextureSpace;

// The loaded texture index (16-byte records ended by a zero record) and its record count.
extern uint8_t* TextureIndex;
extern int32_t TextureIndexCount;

// Remembers the map's address (32 KB) and marks everything free. Called when the pages are laid
// out at a program's start.
void ClearTextureSpace(uint32_t* map);

// Finds the first free rectangle, by page, then row, then column, and marks it used. Returns
// page << 16 | y << 8 | x, or -1 when no page has room (or no map has been given).
int32_t AllocTextureSpace(int32_t width, int32_t height);

// The most records an index may hold: one for each cell of 8 x 1 texels in the searched pages,
// since every record that takes room takes one at least.
constexpr int32_t TEXTURE_INDEX_MAX_RECORDS = TEXTURE_SEARCH_PAGES * 256 * 32;

// Reads an index file, drops repeated keys, sorts by size (2 x width + height, largest first) and
// places every record; a record that finds no room holds 255 as X, Y and page. A list of more
// than TEXTURE_INDEX_MAX_RECORDS records is refused and leaves the index empty. Takes time in
// proportion to the records.
void LoadTextureIndex(const char* fileName);

// The place of a key's record as X | Y << 8 | page << 16, or -1 when the index has no such key.
int32_t FindTextureIndex(const char* key);

// Gives the index back; it then holds no records.
void FreeTextureIndex();

// Writing an index file: open it, append records (key of up to 8 characters, width, height), and
// close it with the terminating zero record.
void OpenTextureDump(const char* fileName);
void WriteTextureDumpRecord(const char* key, uint16_t width, uint16_t height);
void CloseTextureDump();
