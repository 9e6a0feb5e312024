// The 2-D layer's fixture.
#include "tests/support/two_d.h"
#include "host/headless/display_controls.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/execute_buffer.h"
#include "platform/fonts.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/prim_buffers.h"
#include "platform/resource_set.h"
#include "platform/textures.h"
#include "platform/triangle_emit.h"

namespace testing_support {

// Brings the 2-D layer up for a test and puts its globals back afterwards, writes resource sets
// and a generated font for it to load, and copies out the quads that drawing left in a page's
// buffer. StartTwoD has to run before fonts are opened or quads looked at, and StopTwoD comes
// last.
tools::FntFont PatternFont(uint16_t cellWidth, uint16_t height) {
    tools::FntFont font;
    font.cellWidth = cellWidth;
    font.height = height;
    font.palette = {0x0000, 0x8000 | 31, 0x8000 | 31 << 5, 0x8000 | 31 << 10};
    for (int i = 0; i < tools::FNT_GLYPH_COUNT; ++i) {
        font.codes[i] = static_cast<uint8_t>(33 + i);
        // In a cell 8 wide, glyph 4 gets width 8, and glyph 5 would get 9 but is cut to 8.
        font.widths[i] = static_cast<uint8_t>(std::min<int>(4 + i % 8, cellWidth));
        std::vector<uint8_t>& bitmap = font.bitmaps[i];
        bitmap.resize(size_t{cellWidth} * height);
        for (size_t p = 0; p < bitmap.size(); ++p) {
            // Glyph 0 starts 0, 3, 2, 1 and glyph 1 starts 3, 2, 1, 0, so neighbouring glyphs
            // differ.
            bitmap[p] = static_cast<uint8_t>((p * 7 + static_cast<size_t>(i) * 3) % 4);
        }
    }
    return font;
}

void TwoDTest::StartTwoD(uint32_t poolKb, int16_t primNodes) {
    StartPool(poolKb);
    work.assign(TEXTURE_MEMORY_SIZE, 0);
    // The address is taken after assign, which may move the buffer; work must not be resized until
    // StopTwoD passes null.
    SetTextureMemory(work.data());
    host::ResetDisplay();
    InitGraphics();
    PaletteSum = 0;
    InitTPages();
    TextureLoadOpen = 1;
    PrimNodeCount = primNodes;
    InitPrimBuffers();
    CurrentSet[0] = '\0';
    // Last, so a test sees only messages from after the start.
    messages.clear();
}

void TwoDTest::StopTwoD() {
    // Closed first, while the texture memory and the pool are still there.
    CloseGraphics();
    host::ResetDisplay();
    SetTextureMemory(nullptr);
    InitTPages();
    TextureTable = nullptr;
    TextureLoadOpen = 0;
    PrimNodes = PrimFree = PrimNodesBase = nullptr;
    PrimNodesAllocated = PrimInUse = 0;
    ViewportScaleX = ViewportScaleY = 1.0f;
    CurrentTexturePage = 0;
    ColourKeyMode = 1;
    StopPool();
}

void TwoDTest::WriteSet(const std::string& set, const std::vector<tools::ResourceEntry>& entries,
                        const std::string& subdir) {
    CurrentSet[0] = '\0';  // the set's directory is read again
    std::string error;
    ASSERT_TRUE(tools::WriteResourceSet(subdir.empty() ? dir.path() : dir.File(subdir), set,
                                        entries, &error))
        << error;
}

void TwoDTest::WritePatternFont(const std::string& name) {
    const auto font = tools::BuildFnt(PatternFont(8, 10));
    ASSERT_TRUE(font.has_value());
    // ASSERT inside WriteSet leaves only WriteSet; this wrapper stops here too, so InitFonts does
    // not run without the set.
    ASSERT_NO_FATAL_FAILURE(WriteSet("FONTS", {{name + ".FNT", *font}}));
    InitFonts();
}

std::vector<EmittedQuad> TwoDTest::Quads(uint32_t page) {
    std::vector<EmittedQuad> quads;
    // A page out of range or without a vertex count gives no quads.
    if (page >= EXECUTE_BUFFER_COUNT || ExecuteBuffer.VertexCount[page] == nullptr) return quads;
    const auto* v = reinterpret_cast<const host::TLVertex*>(ExecuteBuffer.VertexBase[page]);
    const uint32_t count = *ExecuteBuffer.VertexCount[page];
    // Only whole groups of four count: 10 vertices give two quads and the last two are left out.
    for (uint32_t i = 0; i + 4 <= count; i += 4) {
        EmittedQuad q;
        for (int k = 0; k < 4; ++k) q.v[k] = v[i + k];
        quads.push_back(q);
    }
    return quads;
}

void TwoDTest::FlushBuffers() {
    FlushAllExecuteBuffers();
}

}  // namespace testing_support
