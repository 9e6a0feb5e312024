// The texture space allocator (first fit by page, row, column in cells of 8 texels) and the
// texture index (placed largest first, looked up by key).
#include "platform/texture_space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/host.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/spr_image.h"
#include "tests/support/support.h"
#include "tools/resource_set_writer.h"
#include "tools/texture_index_writer.h"

namespace {

// Runs the allocator on a map the fixture owns: one 32-bit word per page row, one bit per cell,
// the top bit for the leftmost. An answer packs the place as page << 16 | y << 8 | x, with x in
// texels, or is -1 when nothing fits. The index tests build on this fixture: they write a record
// file, load it, and hold the places given against worked ones or against PlainFirstFit.
class TextureSpaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fill is not zero, so ClearingEmptiesTheWholeMap passes only if ClearTextureSpace
        // writes every word.
        map.assign(TEXTURE_SPACE_BYTES / 4, 0xDEADBEEF);
        ClearTextureSpace(map.data());
    }
    void TearDown() override {
        FreeTextureIndex();
        // TextureSpace points into the vector, which is destroyed with the fixture, so the
        // allocator is detached from it here.
        ClearTextureSpace(nullptr);
    }
    std::vector<uint32_t> map;
};

TEST_F(TextureSpaceTest, ClearingEmptiesTheWholeMap) {
    for (uint32_t word : map) ASSERT_EQ(word, 0u);
    EXPECT_EQ(TextureSpace, map.data());
}

// After an 8 x 10 block a strip of 256 cannot share rows 0 to 9 and goes to 10 << 8, while a 16 x
// 12 block still fits beside the first at x 8. A request of height 0 is answered with x 8 but
// marks nothing, so the one after it gets x 8 as well.
TEST_F(TextureSpaceTest, RequestsAreAnsweredByFirstFit) {
    // Each case runs on an empty map: the requests in order and the answer to the last one.
    const struct {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> requests;
        int32_t last;
    } cases[] = {
        {"one texel", {{1, 1}}, 0},
        {"the next texel is one cell on", {{1, 1}, {1, 1}}, 8},
        {"a whole page", {{256, 256}}, 0},
        {"a second whole page", {{256, 256}, {256, 256}}, 0x10000},
        {"nine texels take two cells", {{9, 1}, {1, 1}}, 16},
        {"width 0 takes one cell", {{0, 4}, {1, 1}}, 8},
        {"height 0 answers the first place and takes nothing", {{8, 1}, {8, 0}, {8, 1}}, 8},
        {"a full-width strip goes below the rows in use", {{8, 10}, {256, 1}}, 10 << 8},
        {"columns are tried before rows", {{8, 10}, {16, 12}}, 8},
        {"wider than a page", {{257, 1}}, -1},
        {"taller than a page", {{8, 257}}, -1},
        {"negative", {{-8, 1}}, -1},
    };
    for (const auto& c : cases) {
        ClearTextureSpace(map.data());
        int32_t answer = 0;
        for (const auto& [w, h] : c.requests) answer = AllocTextureSpace(w, h);
        EXPECT_EQ(answer, c.last) << c.what;
    }
}

// Nine texels round up to two cells, so the top two bits of rows 0 to 2 are set. The 240 x 1
// request needs 30 cells, exactly what row 0 has left from cell 2 (x 16), and fills that word.
TEST_F(TextureSpaceTest, MarkedCellsFollowTheRequest) {
    EXPECT_EQ(AllocTextureSpace(9, 3), 0);
    EXPECT_EQ(map[0], 0xC0000000u);
    EXPECT_EQ(map[2], 0xC0000000u);
    EXPECT_EQ(map[3], 0u);
    EXPECT_EQ(AllocTextureSpace(240, 1), 16);
    EXPECT_EQ(map[0], 0xFFFFFFFFu);
}

TEST_F(TextureSpaceTest, FullPagesPassTheRequestOn) {
    // 32 columns of 8 texels, each 256 rows tall, fill page 0. A full page is passed over even by
    // a request of height 0, which would take nothing from it.
    for (int i = 0; i < 32; ++i) ASSERT_EQ(AllocTextureSpace(8, 256), i * 8);
    EXPECT_EQ(AllocTextureSpace(8, 1), 0x10000) << "page 0 is full";
    EXPECT_EQ(AllocTextureSpace(8, 0), 0x10000) << "height 0: the first place looked at";

    ClearTextureSpace(map.data());
    for (int page = 0; page < 15; ++page) ASSERT_EQ(AllocTextureSpace(256, 256), page << 16);
    EXPECT_EQ(AllocTextureSpace(16, 16), 15 << 16) << "page 15, which the loaders refuse";

    // Only the 16 x 16 corner of page 15 is taken, which is enough to send whole-page requests on
    // to pages 16 to 29. A small request still goes back to page 15, at x 16.
    for (int page = 16; page < 30; ++page) ASSERT_EQ(AllocTextureSpace(256, 256), page << 16);
    EXPECT_EQ(AllocTextureSpace(8, 8), 15 << 16 | 16);
    ClearTextureSpace(map.data());
    for (int page = 0; page < 30; ++page) AllocTextureSpace(256, 256);
    EXPECT_EQ(AllocTextureSpace(1, 1), -1) << "pages 30 and 31 are never searched";
    EXPECT_EQ(AllocTextureSpace(8, 0), -1) << "nor for a request that takes no room";
    EXPECT_EQ(AllocTextureSpace(0, 0), -1);
}

TEST_F(TextureSpaceTest, NoMapNoRoom) {
    ClearTextureSpace(nullptr);
    EXPECT_EQ(AllocTextureSpace(8, 8), -1);
}

// Adds a temporary data root for the index files and a sink that collects the debug messages. The
// base fixture's map stays in use, because loading an index allocates the place of each record
// from it.
class TextureIndexTest : public TextureSpaceTest {
protected:
    void SetUp() override {
        TextureSpaceTest::SetUp();
        host::SetDataRoot(dir.path());
        host::SetDebugSink(testing_support::CollectDebugText, &messages);
    }
    void TearDown() override {
        // The sink was given the address of messages, so it is removed before that member is
        // destroyed.
        host::SetDebugSink(nullptr, nullptr);
        host::SetDataRoot(".");
        TextureSpaceTest::TearDown();
    }
    bool Logged(const std::string& text) const { return testing_support::HasLine(messages, text); }
    testing_support::TempDir dir;
    std::vector<std::string> messages;
};

// The order key is 2 x width + height: 64 for B and 30 for A, so B is placed first. Its 30 texels
// round up to cells 0 to 3, and A follows at x 32.
TEST_F(TextureIndexTest, AnIndexIsPlacedLargestFirstWithoutRepeats) {
    OpenTextureDump("index.tex");
    WriteTextureDumpRecord("A", 10, 10);
    WriteTextureDumpRecord("B", 30, 4);
    WriteTextureDumpRecord("A", 10, 10);
    CloseTextureDump();

    LoadTextureIndex("index.tex");
    EXPECT_EQ(TextureIndexCount, 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(TextureIndex), 1), "B") << "B sorts first";
    EXPECT_EQ(FindTextureIndex("B"), 0);
    EXPECT_EQ(FindTextureIndex("A"), 32) << "beside B's four cells";
    EXPECT_EQ(FindTextureIndex("C"), -1);
    // The record after the kept ones ends the list.
    for (int i = 0; i < TEXTURE_INDEX_RECORD; ++i) EXPECT_EQ(TextureIndex[2 * 16 + i], 0);

    FreeTextureIndex();
    EXPECT_EQ(TextureIndexCount, 0);
    EXPECT_EQ(FindTextureIndex("B"), -1);
}

// TOOWIDE has the largest order key, 601, so it is tried first and fails. GRASS takes nothing at
// 0, ASPHALT then takes the same place, and KERBSTONE, with order key 24, goes beside it at x 8.
// Both spellings find that record, because only eight characters count in the lookup too.
TEST_F(TextureIndexTest, KeysUseEightCharactersAndEqualSizesKeepTheirOrder) {
    OpenTextureDump("index.tex");
    WriteTextureDumpRecord("KERBSTONE", 8, 8);  // kept as KERBSTON
    WriteTextureDumpRecord("GRASS", 16, 0);     // order key 32
    WriteTextureDumpRecord("ASPHALT", 8, 16);   // order key 32, after GRASS
    WriteTextureDumpRecord("TOOWIDE", 300, 1);
    CloseTextureDump();

    LoadTextureIndex("index.tex");
    ASSERT_EQ(TextureIndexCount, 4);
    EXPECT_EQ(FindTextureIndex("TOOWIDE"), 255 | 255 << 8 | 255 << 16) << "no room: 255s";
    EXPECT_EQ(FindTextureIndex("GRASS"), 0) << "height 0 takes nothing";
    EXPECT_EQ(FindTextureIndex("ASPHALT"), 0);
    EXPECT_EQ(FindTextureIndex("KERBSTON"), 8);
    EXPECT_EQ(FindTextureIndex("KERBSTONE"), 8);
}

TEST_F(TextureIndexTest, AFileEndsAtItsLastWholeRecord) {
    // Two records, no terminator, and half a record more.
    std::vector<uint8_t> bytes;
    for (const char* key : {"ONE", "TWO"}) {
        // A record is 16 bytes: the key in the first eight, padded with zeros, the width at offset
        // 8 and the height at offset 10, low byte first.
        std::vector<uint8_t> record(16, 0);
        for (int i = 0; key[i] != '\0'; ++i) record[size_t(i)] = static_cast<uint8_t>(key[i]);
        record[8] = 8;
        record[10] = 8;
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    bytes.insert(bytes.end(), {'T', 'H', 'R', 'E', 'E', 0, 0, 0});
    ASSERT_TRUE(tools::WriteBytes(dir.File("cut.tex"), bytes));
    LoadTextureIndex("cut.tex");
    EXPECT_EQ(TextureIndexCount, 2);
    EXPECT_EQ(FindTextureIndex("TWO"), 8);
    EXPECT_EQ(FindTextureIndex("THREE"), -1);
}

TEST_F(TextureIndexTest, AMissingFileLeavesTheIndexEmpty) {
    OpenTextureDump("index.tex");
    WriteTextureDumpRecord("A", 8, 8);
    CloseTextureDump();
    LoadTextureIndex("index.tex");
    ASSERT_EQ(TextureIndexCount, 1);
    // A load that fails still drops the index loaded before it, so an old key no longer answers a
    // place.
    LoadTextureIndex("missing.tex");
    EXPECT_EQ(TextureIndexCount, 0);
    EXPECT_EQ(FindTextureIndex("A"), -1);

    OpenTextureDump("nodir/index.tex");
    EXPECT_TRUE(Logged("tf: couldn't open dest file!"));
    WriteTextureDumpRecord("A", 8, 8);  // nothing to write to
    CloseTextureDump();
}

using IndexRecord = tools::TextureIndexRecord;

// First fit by page, row and column, one cell at a time, as plainly as it can be written.
int32_t PlainFirstFit(std::vector<uint32_t>& map, int32_t width, int32_t height) {
    if (width > 256 || height > 256) return -1;
    // Part cells count whole and width 0 still takes one: 9 gives 2, 0 gives 1.
    const int32_t cells = std::max((width + 7) / 8, 1);
    for (int32_t page = 0; page < TEXTURE_SEARCH_PAGES; ++page) {
        // Height 0 would let y reach 256, one past the page's last row, hence the limit of 255.
        // Height 256 leaves only y 0.
        for (int32_t y = 0; y <= std::min(255, 256 - height); ++y) {
            // With a height of 1 or more this only saves time. With height 0 the loops below test
            // no row at all, so this line alone keeps such a request off a full row.
            if (map[size_t(page * 256 + y)] == 0xFFFFFFFFu) continue;
            for (int32_t c = 0; c + cells <= 32; ++c) {
                auto used = [&](int32_t row, int32_t cell) {
                    // Cell 0 is the top bit of the row's word: cell 2 is read by a shift of 29.
                    return (map[size_t(page * 256 + row)] >> (31 - cell) & 1) != 0;
                };
                bool free = true;
                for (int32_t r = y; r < y + height && free; ++r)
                    for (int32_t k = c; k < c + cells && free; ++k) free = !used(r, k);
                if (!free) continue;
                for (int32_t r = y; r < y + height; ++r)
                    for (int32_t k = c; k < c + cells; ++k)
                        map[size_t(page * 256 + r)] |= 1u << (31 - k);
                return page << 16 | y << 8 | c * 8;
            }
        }
    }
    return -1;
}

// Compares the loader with a second, simpler way to the same result: the same records kept, in the
// same order, at the same places, with the same map at the end.
TEST_F(TextureIndexTest, ALargeIndexIsPlacedAsTheRecordsAskOneByOne) {
    // Sizes from nothing to too large, keys repeated, until the pages are full and beyond.
    const std::vector<IndexRecord> records = tools::MixedTextureIndex(4000, 3000, 1234);
    ASSERT_TRUE(tools::WriteBytes(dir.File("large.tex"), tools::BuildTextureIndex(records)));

    // What the records ask for: the first of each key, largest 2 x width + height first (in
    // 16 bits, equal ones in file order), each placed in turn.
    std::vector<IndexRecord> expected;
    std::set<uint64_t> seen;
    for (const IndexRecord& r : records)
        if (seen.insert(r.key).second) expected.push_back(r);
    // The sum wraps like the 16-bit field at offset 14 that it is compared with: width 32768 and
    // height 5 give 5, which sorts near the end.
    const auto order = [](const IndexRecord& r) { return uint16_t(2 * r.width + r.height); };
    // The sort must be stable: swapping two records with equal order keys could change their
    // places and those of records after them.
    std::stable_sort(
        expected.begin(), expected.end(),
        [&](const IndexRecord& a, const IndexRecord& b) { return order(a) > order(b); });
    std::vector<uint32_t> plain(TEXTURE_SPACE_BYTES / 4, 0);

    LoadTextureIndex("large.tex");
    ASSERT_EQ(TextureIndexCount, static_cast<int32_t>(expected.size()));
    int32_t failed = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const uint8_t* r = TextureIndex + i * TEXTURE_INDEX_RECORD;
        uint64_t key = 0;
        for (int b = 0; b < 8; ++b) key |= uint64_t{r[b]} << (8 * b);
        ASSERT_EQ(key, expected[i].key);
        // Called for every record in turn, since each place depends on what is already marked in
        // plain. A -1 turns into 0xFFFFFFFF, whose bytes are the 255s that a record without room
        // holds.
        const auto place =
            static_cast<uint32_t>(PlainFirstFit(plain, expected[i].width, expected[i].height));
        failed += place == 0xFFFFFFFFu;
        EXPECT_EQ(GetLE16(r + 8), place & 0xFF);
        EXPECT_EQ(GetLE16(r + 10), place >> 8 & 0xFF);
        EXPECT_EQ(GetLE16(r + 12), place >> 16 & 0xFF);
        EXPECT_EQ(GetLE16(r + 14), order(expected[i]));
    }
    EXPECT_EQ(map, plain);
    // Without a good number of refusals the test would not have reached the full pages it is meant
    // to cover.
    EXPECT_GT(failed, 100) << "the pages filled up";
}

TEST_F(TextureIndexTest, AnIndexHoldsNoMoreRecordsThanThePagesHaveCells) {
    // One record of 8 x 1 for every cell: all of them are placed, the last in the last cell.
    std::vector<IndexRecord> records;
    // The keys must all differ, as repeats would be dropped and leave cells free. 30 pages of 256
    // rows of 32 cells make 245760 records, and the last one lands on page 29, row 255, x 248.
    for (int32_t i = 0; i < TEXTURE_INDEX_MAX_RECORDS; ++i)
        records.push_back({uint64_t(i) + 1, 8, 1});
    ASSERT_TRUE(tools::WriteBytes(dir.File("full.tex"), tools::BuildTextureIndex(records)));
    LoadTextureIndex("full.tex");
    ASSERT_EQ(TextureIndexCount, TEXTURE_INDEX_MAX_RECORDS);
    const uint8_t* last = TextureIndex + size_t(TEXTURE_INDEX_MAX_RECORDS - 1) * 16;
    EXPECT_EQ(GetLE16(last + 8) | GetLE16(last + 10) << 8 | GetLE16(last + 12) << 16,
              (TEXTURE_SEARCH_PAGES - 1) << 16 | 255 << 8 | 248);

    // One more is refused whole, with a terminator or without one.
    records.push_back({0xFFFFFFFFull, 8, 1});
    std::vector<uint8_t> longer = tools::BuildTextureIndex(records);
    ASSERT_TRUE(tools::WriteBytes(dir.File("longer.tex"), longer));
    // Drops the terminating record, so the file now ends with the one record too many.
    longer.resize(longer.size() - TEXTURE_INDEX_RECORD);
    ASSERT_TRUE(tools::WriteBytes(dir.File("unended.tex"), longer));
    for (const char* name : {"longer.tex", "unended.tex"}) {
        SCOPED_TRACE(name);
        messages.clear();
        LoadTextureIndex(name);
        EXPECT_EQ(TextureIndexCount, 0);
        EXPECT_EQ(TextureIndex, nullptr);
        EXPECT_TRUE(
            Logged(std::string("Texture index ") + name + " holds more than 245760 records"));
    }
}

}  // namespace
