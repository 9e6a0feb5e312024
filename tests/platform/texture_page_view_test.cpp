// The texture-page debug view: a tile of two triangles per work page that fits on the screen.
#include "platform/texture_page_view.h"

#include <gtest/gtest.h>

#include "platform/execute_buffer.h"
#include "platform/textures.h"
#include "tests/support/two_d.h"

namespace {

// Runs two-D drawing around each test, so that the vertices ShowTexturePages adds can be read back
// from the execute buffer, where each page has its own list.
class TexturePageViewTest : public testing_support::TwoDTest {
protected:
    void SetUp() override { StartTwoD(); }
    void TearDown() override { StopTwoD(); }
};

TEST_F(TexturePageViewTest, EachPageIsATileInItsColumnAndRow) {
    FlushBuffers();
    ShowTexturePages();
    for (uint32_t page = 0; page < TEXTURE_PAGE_COUNT; ++page) {
        SCOPED_TRACE(page);
        const uint32_t count = *ExecuteBuffer.VertexCount[page];
        // Tiles run down the columns: page 6 is in column 1, row 2, so its corner is at 128, 256.
        // Row 3 would start at y 384, and its pages must leave their lists empty.
        if (page % 4 == 3) {
            EXPECT_EQ(count, 0u) << "the fourth row lies below the screen";
            continue;
        }
        ASSERT_EQ(count, 6u);
        // v[0] and v[2] are opposite corners of the tile, so these two give its place and its
        // size.
        const auto* v = reinterpret_cast<const host::TLVertex*>(ExecuteBuffer.VertexBase[page]);
        EXPECT_EQ(v[0].sx, static_cast<float>(page / 4 * 128));
        EXPECT_EQ(v[0].sy, static_cast<float>(page % 4 * 128));
        EXPECT_EQ(v[2].sx, v[0].sx + 128);
        EXPECT_EQ(v[2].sy, v[0].sy + 128);
        EXPECT_FLOAT_EQ(v[2].tu, 1.0f) << "the whole page";
        EXPECT_FLOAT_EQ(v[2].tv, 1.0f);
        EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    }
}

}  // namespace
