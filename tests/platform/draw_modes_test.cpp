// The draw-mode presets: two choose the triangle path, the others and the gauge lines do nothing.
#include "platform/draw_modes.h"
#include "host/headless/display_controls.h"

#include <gtest/gtest.h>

#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/polygon_backend.h"
#include "tests/support/page_buffers.h"

namespace {

using DrawModesTest = testing_support::DeviceTest;

TEST_F(DrawModesTest, PresetsChooseTheTrianglePath) {
    SetDrawModeH();
    EXPECT_EQ(UntexturedTriangles, 1u);
    SetDrawMode3D();
    EXPECT_EQ(UntexturedTriangles, 0u);
    // Both starting values are tried, because a preset that always stored 0 or always stored 1
    // would go unnoticed with only one of them.
    for (uint32_t path : {0u, 1u}) {
        UntexturedTriangles = path;
        for (void (*preset)() :
             {SetDrawMode2D, SetDrawModeA, SetDrawModeB, SetDrawModeC, SetDrawModeD, SetDrawModeE,
              SetDrawModeF, SetDrawModeG, SetDrawModeI, SetDrawModeJ, BeginLines, EndLines}) {
            preset();
            EXPECT_EQ(UntexturedTriangles, path);
        }
    }
}

TEST_F(DrawModesTest, ScreenLinesDrawNothingAndRectanglesTwoTriangles) {
    const uint8_t record[64] = {1, 2, 3, 4, 0xFF};
    BeginLines();
    DrawScreenLine(record);
    DrawScreenLine(nullptr);
    EndLines();
    // Goes past the texture pages to the two extra lists behind them, since untextured shapes are
    // collected there.
    for (uint32_t n = 0; n < TexturePageCount + 2; ++n)
        EXPECT_EQ(*ExecuteBuffer.VertexCount[n], 0u);

    SetDrawModeH();
    DrawRectangle2D(10, 10, 50, 30);
    // Untextured triangles go to the list right after the texture pages. The two triangles share
    // no vertices, hence 6 and not 4.
    EXPECT_EQ(*ExecuteBuffer.VertexCount[TexturePageCount], 6u);
    EXPECT_EQ(*ExecuteBuffer.TriangleCount[TexturePageCount], 2u);
}

}  // namespace
