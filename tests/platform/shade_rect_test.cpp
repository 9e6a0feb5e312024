// Shade rectangles: the quad on the solid page and what it does to a rendered frame.
#include <gtest/gtest.h>

#include "host/display.h"
#include "host/headless/display_controls.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/polygon_backend.h"
#include "platform/shade_rect.h"
#include "platform/triangle_emit.h"
#include "tests/support/page_buffers.h"

namespace {

// Draws shade rectangles and checks them at two stages: as vertices waiting in the execute buffer
// and as pixels of a finished frame. DrawShadeRect appends four vertices to the buffer slot just
// past the untextured one, at TexturePageCount + 1, and the fixture's two helpers read that slot
// directly. Vertices pile up there until a flush, so a test either notes the count beforehand or
// flushes first. The fixture selects page 2 so that a test can tell whether drawing put the
// selection back.
class ShadeRectTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        SelectTexturePage(2);
    }
    void TearDown() override {
        DeviceTest::TearDown();
        // The scales are globals that outlive the test, so they are reset here, where even a
        // failed ASSERT cannot skip it.
        ViewportScaleX = ViewportScaleY = 1.0f;
    }
    static const host::TLVertex* SolidVertices() {
        return reinterpret_cast<const host::TLVertex*>(
            ExecuteBuffer.VertexBase[TexturePageCount + 1]);
    }
    static uint32_t SolidCount() { return *ExecuteBuffer.VertexCount[TexturePageCount + 1]; }
};

TEST_F(ShadeRectTest, ABlackQuadWhoseAlphaIsTheLevelTakenFrom255) {
    const struct {
        int16_t level, depth;
        uint32_t colour;
        float z;
    } cases[] = {
        {255, 0, 0x00000000, 0.015f},    // nothing visible
        {0, 100, 0xFF000000, 0.005f},    // opaque black, in front
        {100, 70, 0x9B000000, 0.008f},   // at the depth of text
        {200, 150, 0x37000000, 0.000f},  // the nearest depth
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Nothing is flushed between cases, so each quad starts where the last one ended. Level
        // 100 gives alpha 255 - 100 = 155, or 0x9B, and depth 70 gives z (150 - 70) / 10000 =
        // 0.008.
        const uint32_t before = SolidCount();
        DrawShadeRect(c.level, 20, 30, 120, 90, c.depth);
        ASSERT_EQ(SolidCount(), before + 4);
        const host::TLVertex* v = SolidVertices() + before;
        // Corners run left-top, right-top, right-bottom, left-bottom.
        const float xs[4] = {20, 120, 120, 20}, ys[4] = {30, 30, 90, 90};
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v[k].sx, xs[k]) << k;
            EXPECT_EQ(v[k].sy, ys[k]) << k;
            EXPECT_NEAR(v[k].sz, c.z, 1e-7f) << k;
            EXPECT_EQ(v[k].rhw, 1.0f) << k;
            EXPECT_EQ(v[k].colour, c.colour) << k;
        }
        EXPECT_EQ(CurrentTexturePage, 2u) << "the page in use is selected again";
    }
}

TEST_F(ShadeRectTest, TheViewportScaleAndTheClipRectangleApply) {
    ViewportScaleX = 2.0f;
    ViewportScaleY = 0.5f;
    DrawShadeRect(0, 10, 40, 100, 80, 0);
    ASSERT_EQ(SolidCount(), 4u);
    EXPECT_EQ(SolidVertices()[2].sx, 200.0f);
    EXPECT_EQ(SolidVertices()[2].sy, 40.0f);
    // Empties the slot, so that the count of 0 below speaks for the second rectangle alone.
    FlushAllExecuteBuffers();
    ViewportScaleX = ViewportScaleY = 1.0f;
    DrawShadeRect(0, 700, 10, 800, 50, 0);  // wholly right of the screen
    EXPECT_EQ(SolidCount(), 0u);
}

// Three rectangles over a blue screen: black, half and clear.
TEST_F(ShadeRectTest, InARenderedFrame) {
    SetBackgroundColour(0, 0, 255);
    FlushDrawing();
    DrawShadeRect(0, 10, 10, 50, 50, 10);
    DrawShadeRect(128, 100, 10, 140, 50, 10);
    DrawShadeRect(255, 200, 10, 240, 50, 10);
    DrawShadeRect(0, 300, 10, 340, 50, 10);
    DrawShadeRect(128, 300, 10, 340, 50, 20);  // over the black one: nothing lighter
    FlushDrawing();
    const host::DisplayFrame* frame = host::RecentFrame();
    ASSERT_NE(frame, nullptr);
    const struct {
        uint32_t x, y;
        uint32_t low, high;  // of the blue channel; red and green stay 0
    } cases[] = {
        {10, 10, 0, 0},      {49, 49, 0, 0},     {9, 30, 255, 255},
        {50, 30, 255, 255},  {30, 50, 255, 255}, {120, 30, 120, 136},
        {220, 30, 255, 255}, {320, 30, 0, 0},    {320, 200, 255, 255},
    };
    // Level 128 leaves 255 - 127 = 128 of the blue, and the range 120 to 136 allows for rounding.
    // Pixels 49 and 50 show that the right and bottom edges are exclusive.
    for (const auto& c : cases) {
        const uint32_t rgb = frame->Rgb(c.x, c.y);
        EXPECT_EQ(rgb >> 8, 0u) << c.x << "," << c.y;
        EXPECT_GE(rgb & 0xFF, c.low) << c.x << "," << c.y;
        EXPECT_LE(rgb & 0xFF, c.high) << c.x << "," << c.y;
    }
}

}  // namespace
