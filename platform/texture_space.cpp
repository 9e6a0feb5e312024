// The texture space allocator and the texture index.
#include "platform/texture_space.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/debug.h"
#include "platform/resource_set.h"
#include "platform/spr_image.h"

uint32_t* TextureSpace = nullptr;
uint8_t* TextureIndex = nullptr;
int32_t TextureIndexCount = 0;

namespace {

constexpr int32_t ROWS = 256;
int32_t DumpSlot = -1;
int32_t DumpCount = 0;

// A key of up to 8 characters as the 8 bytes of a record, padded with zeros.
void MakeKey(const char* name, uint8_t key[8]) {
    std::memset(key, 0, 8);
    for (int i = 0; i < 8 && name[i] != '\0'; ++i) key[i] = static_cast<uint8_t>(name[i]);
}

uint8_t* Record(int32_t i) {
    return TextureIndex + i * TEXTURE_INDEX_RECORD;
}

}  // namespace

void ClearTextureSpace(uint32_t* map) {
    TextureSpace = map;
    if (map != nullptr) std::memset(map, 0, TEXTURE_SPACE_BYTES);
}

int32_t AllocTextureSpace(int32_t width, int32_t height) {
    if (TextureSpace == nullptr || width < 0 || height < 0 || width > 256 || height > ROWS) {
        return -1;
    }
    const int32_t cells = std::max((width + 7) / 8, 1);
    const uint32_t mask = cells >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> cells);
    const int32_t lastRow = std::min(ROWS - 1, ROWS - height);
    for (int32_t page = 0; page < TEXTURE_SEARCH_PAGES; ++page) {
        uint32_t* rows = TextureSpace + page * ROWS;
        for (int32_t y = 0; y <= lastRow; ++y) {
            if (rows[y] == 0xFFFFFFFFu) continue;
            for (int32_t c = 0; c <= 32 - cells; ++c) {
                const uint32_t cellMask = mask >> c;
                bool free = true;
                for (int32_t r = y; r < y + height && free; ++r) free = (rows[r] & cellMask) == 0;
                if (!free) continue;
                for (int32_t r = y; r < y + height; ++r) rows[r] |= cellMask;
                return page << 16 | y << 8 | c * 8;
            }
        }
    }
    return -1;
}

void LoadTextureIndex(const char* fileName) {
    FreeTextureIndex();
    const int32_t slot = OpenFile(fileName, 0);
    if (slot < 0) return;
    const int32_t length = SeekFile(slot, 0, 2);
    SeekFile(slot, 0, 0);
    const int32_t records = length > 0 ? length / TEXTURE_INDEX_RECORD : 0;
    // One record more than the file holds, so the list is always ended by a zero record.
    TextureIndex =
        static_cast<uint8_t*>(std::calloc(static_cast<size_t>(records) + 1, TEXTURE_INDEX_RECORD));
    if (TextureIndex == nullptr ||
        (records > 0 &&
         !ReadFile(slot, TextureIndex, static_cast<uint32_t>(records * TEXTURE_INDEX_RECORD)))) {
        CloseFile(slot);
        FreeTextureIndex();
        return;
    }
    CloseFile(slot);

    int32_t count = 0;
    while (count < records && std::memcmp(Record(count), "\0\0\0\0", 4) != 0) ++count;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* r = Record(i);
        PutLE16(r + 14, static_cast<uint16_t>(2 * GetLE16(r + 8) + GetLE16(r + 10)));
    }

    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        bool repeated = false;
        for (int32_t j = 0; j < i && !repeated; ++j) {
            repeated = std::memcmp(Record(i), Record(j), 8) == 0;
        }
        if (repeated) continue;
        if (kept != i) std::memcpy(Record(kept), Record(i), TEXTURE_INDEX_RECORD);
        ++kept;
    }
    std::memset(Record(kept), 0, TEXTURE_INDEX_RECORD);

    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int32_t i = 0; i + 1 < kept; ++i) {
            if (GetLE16(Record(i) + 14) < GetLE16(Record(i + 1) + 14)) {
                uint8_t held[TEXTURE_INDEX_RECORD];
                std::memcpy(held, Record(i), TEXTURE_INDEX_RECORD);
                std::memcpy(Record(i), Record(i + 1), TEXTURE_INDEX_RECORD);
                std::memcpy(Record(i + 1), held, TEXTURE_INDEX_RECORD);
                swapped = true;
            }
        }
    }

    for (int32_t i = 0; i < kept; ++i) {
        uint8_t* r = Record(i);
        const uint32_t place =
            static_cast<uint32_t>(AllocTextureSpace(GetLE16(r + 8), GetLE16(r + 10)));
        PutLE16(r + 8, static_cast<uint16_t>(place & 0xFF));
        PutLE16(r + 10, static_cast<uint16_t>(place >> 8 & 0xFF));
        PutLE16(r + 12, static_cast<uint16_t>(place >> 16 & 0xFF));
    }
    TextureIndexCount = kept;
}

int32_t FindTextureIndex(const char* key) {
    uint8_t wanted[8];
    MakeKey(key, wanted);
    for (int32_t i = 0; i < TextureIndexCount; ++i) {
        const uint8_t* r = Record(i);
        if (std::memcmp(r, wanted, 8) == 0) {
            return GetLE16(r + 8) | GetLE16(r + 10) << 8 | GetLE16(r + 12) << 16;
        }
    }
    return -1;
}

void FreeTextureIndex() {
    std::free(TextureIndex);
    TextureIndex = nullptr;
    TextureIndexCount = 0;
}

void OpenTextureDump(const char* fileName) {
    DumpSlot = OpenFileForUpdate(fileName);
    if (DumpSlot < 0) DebugPrint("tf: couldn't open dest file!");
    DumpCount = 0;
}

void WriteTextureDumpRecord(const char* key, uint16_t width, uint16_t height) {
    if (DumpSlot < 0) return;
    uint8_t record[TEXTURE_INDEX_RECORD] = {};
    MakeKey(key, record);
    PutLE16(record + 8, width);
    PutLE16(record + 10, height);
    WriteFile(DumpSlot, record, sizeof record);
    ++DumpCount;
}

void CloseTextureDump() {
    if (DumpSlot < 0) return;
    const uint8_t end[TEXTURE_INDEX_RECORD] = {};
    WriteFile(DumpSlot, end, sizeof end);
    CloseFile(DumpSlot);
    DumpSlot = -1;
}
