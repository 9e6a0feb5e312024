// The texture space allocator and the texture index.
#include "platform/texture_space.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/debug.h"
#include "platform/resource_set.h"
#include "platform/spr_image.h"

uint32_t* TextureSpace = nullptr;
uint8_t* TextureIndex = nullptr;
int32_t TextureIndexCount = 0;

namespace {

constexpr int32_t ROWS = 256;
constexpr int32_t CELLS = 32;  // cells of 8 texels in a row
constexpr uint32_t FULL_ROW = 0xFFFFFFFFu;
int32_t DumpSlot = -1;
int32_t DumpCount = 0;

// For each searched page, how many of its first rows are known to be full: the search starts
// below them. Rows only fill up until the map is cleared, so the count only grows.
int32_t FullRowsAtTop[TEXTURE_SEARCH_PAGES] = {};

// A key of up to 8 characters as the 8 bytes of a record, padded with zeros.
void MakeKey(const char* name, uint8_t key[8]) {
    std::memset(key, 0, 8);
    for (int i = 0; i < 8 && name[i] != '\0'; ++i) key[i] = static_cast<uint8_t>(name[i]);
}

uint8_t* Record(int32_t i) {
    return TextureIndex + i * TEXTURE_INDEX_RECORD;
}

// The cells at which a run of `cells` free cells starts: bit 31 - c is set when cells c to
// c + cells - 1 are all set in freeCells.
uint32_t RunStarts(uint32_t freeCells, int32_t cells) {
    uint32_t runs = freeCells;
    for (int32_t length = 1; length < cells && runs != 0;) {
        const int32_t step = std::min(length, cells - length);
        runs &= runs << step;
        length += step;
    }
    return runs;
}

}  // namespace

void ClearTextureSpace(uint32_t* map) {
    TextureSpace = map;
    if (map != nullptr) std::memset(map, 0, TEXTURE_SPACE_BYTES);
    std::fill(std::begin(FullRowsAtTop), std::end(FullRowsAtTop), 0);
}

namespace {

// First fit from row `fromRow` of page `fromPage` on: the answer AllocTextureSpace would give
// when every place before that row is known to be taken.
int32_t PlaceFrom(int32_t width, int32_t height, int32_t fromPage, int32_t fromRow) {
    if (TextureSpace == nullptr || width < 0 || height < 0 || width > 256 || height > ROWS) {
        return -1;
    }
    const int32_t cells = std::max((width + 7) / 8, 1);
    const uint32_t mask = cells >= CELLS ? FULL_ROW : ~(FULL_ROW >> cells);
    const int32_t lastRow = std::min(ROWS - 1, ROWS - height);
    for (int32_t page = fromPage; page < TEXTURE_SEARCH_PAGES; ++page) {
        uint32_t* rows = TextureSpace + page * ROWS;
        int32_t& fullRows = FullRowsAtTop[page];
        while (fullRows < ROWS && rows[fullRows] == FULL_ROW) ++fullRows;
        for (int32_t y = std::max(fullRows, page == fromPage ? fromRow : 0); y <= lastRow; ++y) {
            if (rows[y] == FULL_ROW) continue;
            // The cells free in every row the request covers, as long as a run of its width can
            // still be among them.
            uint32_t freeCells = FULL_ROW;
            uint32_t runs = FULL_ROW;
            for (int32_t r = y; r < y + height && runs != 0; ++r) {
                freeCells &= ~rows[r];
                runs = RunStarts(freeCells, cells);
            }
            if (runs == 0) continue;
            const int32_t c = std::countl_zero(runs);
            const uint32_t cellMask = mask >> c;
            for (int32_t r = y; r < y + height; ++r) rows[r] |= cellMask;
            return page << 16 | y << 8 | c * 8;
        }
    }
    return -1;
}

// Places the records of a loaded index in order, with the answers AllocTextureSpace would give.
// During the load the map only fills up, so a request looks on from where the last request of
// its size was placed (nothing before that place has room for it), and a request at least as
// wide and as tall as one that found no room finds none either.
class IndexPlacer {
public:
    IndexPlacer() : ResumeAt(size_t{CELLS + 1} * (ROWS + 1), 0) {
        std::fill(std::begin(LowestFailedHeight), std::end(LowestFailedHeight), ROWS + 1);
    }
    int32_t Place(int32_t width, int32_t height) {
        if (width > 256 || height > ROWS) return -1;
        const int32_t cells = std::max((width + 7) / 8, 1);
        if (LowestFailedHeight[cells] <= height) return -1;
        int32_t& resume = ResumeAt[static_cast<size_t>(cells * (ROWS + 1) + height)];
        const int32_t place = PlaceFrom(width, height, resume >> 16, resume >> 8 & 255);
        if (place != -1) {
            resume = place;
            return place;
        }
        for (int32_t c = cells; c <= CELLS; ++c)
            LowestFailedHeight[c] = std::min(LowestFailedHeight[c], height);
        return -1;
    }

private:
    // For each width in cells, the lowest height known to find no room at that width or more.
    int32_t LowestFailedHeight[CELLS + 1];
    // For each width in cells and height, the place the last such request got.
    std::vector<int32_t> ResumeAt;
};

uint64_t KeyOf(const uint8_t* record) {
    uint64_t key = 0;
    std::memcpy(&key, record, 8);
    return key;
}

}  // namespace

int32_t AllocTextureSpace(int32_t width, int32_t height) {
    return PlaceFrom(width, height, 0, 0);
}

void LoadTextureIndex(const char* fileName) {
    FreeTextureIndex();
    const int32_t slot = OpenFile(fileName, 0);
    if (slot < 0) return;
    const int32_t length = SeekFile(slot, 0, 2);
    SeekFile(slot, 0, 0);
    // Only the part of the file that can hold a list the pages can take, and its end, is read.
    const int32_t records =
        length > 0 ? std::min(length / TEXTURE_INDEX_RECORD, TEXTURE_INDEX_MAX_RECORDS + 1) : 0;
    // One record more than is read, so the list is always ended by a zero record.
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
    if (count > TEXTURE_INDEX_MAX_RECORDS) {
        DebugPrint("Texture index %s holds more than %d records", fileName,
                   TEXTURE_INDEX_MAX_RECORDS);
        FreeTextureIndex();
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* r = Record(i);
        PutLE16(r + 14, static_cast<uint16_t>(2 * GetLE16(r + 8) + GetLE16(r + 10)));
    }

    // The first record of each key is kept, in file order.
    std::unordered_set<uint64_t> seen;
    seen.reserve(static_cast<size_t>(count));
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!seen.insert(KeyOf(Record(i))).second) continue;
        if (kept != i) std::memcpy(Record(kept), Record(i), TEXTURE_INDEX_RECORD);
        ++kept;
    }
    std::memset(Record(kept), 0, TEXTURE_INDEX_RECORD);

    // Largest order key first, equal keys in file order: a counting sort over the 16-bit keys.
    std::vector<uint32_t> start(65537, 0);
    for (int32_t i = 0; i < kept; ++i) ++start[65535u - GetLE16(Record(i) + 14) + 1];
    for (size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<uint8_t> sorted(static_cast<size_t>(kept) * TEXTURE_INDEX_RECORD);
    for (int32_t i = 0; i < kept; ++i) {
        const uint32_t to = start[65535u - GetLE16(Record(i) + 14)]++;
        std::memcpy(sorted.data() + size_t{to} * TEXTURE_INDEX_RECORD, Record(i),
                    TEXTURE_INDEX_RECORD);
    }
    if (!sorted.empty()) std::memcpy(TextureIndex, sorted.data(), sorted.size());

    IndexPlacer placer;
    for (int32_t i = 0; i < kept; ++i) {
        uint8_t* r = Record(i);
        const auto place = static_cast<uint32_t>(placer.Place(GetLE16(r + 8), GetLE16(r + 10)));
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
