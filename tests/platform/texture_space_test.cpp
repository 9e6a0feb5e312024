// The texture space allocator (first fit by page, row, column in cells of 8 texels) and the
// texture index (placed largest first, looked up by key).
#include "platform/texture_space.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/files.h"
#include "host/host.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "tests/support/support.h"
#include "tools/resource_set_writer.h"

namespace {

class TextureSpaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        map.assign(TEXTURE_SPACE_BYTES / 4, 0xDEADBEEF);
        ClearTextureSpace(map.data());
    }
    void TearDown() override {
        FreeTextureIndex();
        ClearTextureSpace(nullptr);
    }
    std::vector<uint32_t> map;
};

TEST_F(TextureSpaceTest, ClearingEmptiesTheWholeMap) {
    for (uint32_t word : map) ASSERT_EQ(word, 0u);
    EXPECT_EQ(TextureSpace, map.data());
}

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

TEST_F(TextureSpaceTest, MarkedCellsFollowTheRequest) {
    EXPECT_EQ(AllocTextureSpace(9, 3), 0);
    EXPECT_EQ(map[0], 0xC0000000u);
    EXPECT_EQ(map[2], 0xC0000000u);
    EXPECT_EQ(map[3], 0u);
    EXPECT_EQ(AllocTextureSpace(240, 1), 16);
    EXPECT_EQ(map[0], 0xFFFFFFFFu);
}

TEST_F(TextureSpaceTest, FullPagesPassTheRequestOn) {
    for (int i = 0; i < 32; ++i) ASSERT_EQ(AllocTextureSpace(8, 256), i * 8);
    EXPECT_EQ(AllocTextureSpace(8, 1), 0x10000) << "page 0 is full";

    ClearTextureSpace(map.data());
    for (int page = 0; page < 15; ++page) ASSERT_EQ(AllocTextureSpace(256, 256), page << 16);
    EXPECT_EQ(AllocTextureSpace(16, 16), 15 << 16) << "page 15, which the loaders refuse";

    for (int page = 16; page < 30; ++page) ASSERT_EQ(AllocTextureSpace(256, 256), page << 16);
    EXPECT_EQ(AllocTextureSpace(8, 8), 15 << 16 | 16);
    ClearTextureSpace(map.data());
    for (int page = 0; page < 30; ++page) AllocTextureSpace(256, 256);
    EXPECT_EQ(AllocTextureSpace(1, 1), -1) << "pages 30 and 31 are never searched";
}

TEST_F(TextureSpaceTest, NoMapNoRoom) {
    ClearTextureSpace(nullptr);
    EXPECT_EQ(AllocTextureSpace(8, 8), -1);
}

class TextureIndexTest : public TextureSpaceTest {
protected:
    void SetUp() override {
        TextureSpaceTest::SetUp();
        host::SetDataRoot(dir.path());
        host::SetDebugSink(testing_support::CollectDebugText, &messages);
    }
    void TearDown() override {
        host::SetDebugSink(nullptr, nullptr);
        host::SetDataRoot(".");
        TextureSpaceTest::TearDown();
    }
    bool Logged(const std::string& text) const { return testing_support::HasLine(messages, text); }
    testing_support::TempDir dir;
    std::vector<std::string> messages;
};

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
    LoadTextureIndex("missing.tex");
    EXPECT_EQ(TextureIndexCount, 0);
    EXPECT_EQ(FindTextureIndex("A"), -1);

    OpenTextureDump("nodir/index.tex");
    EXPECT_TRUE(Logged("tf: couldn't open dest file!"));
    WriteTextureDumpRecord("A", 8, 8);  // nothing to write to
    CloseTextureDump();
}

}  // namespace
