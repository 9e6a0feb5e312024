// DrawPrimTransformed: a Prim's corners projected through the current matrix.
#include "engine3d/prim_transformed.h"

#include "engine3d/geometry.h"

#include <gtest/gtest.h>

#include "host/display.h"
#include "host/headless/display_controls.h"
#include "platform/graphics_device.h"
#include "platform/triangle_emit.h"

namespace {

TEST(PrimTransformedTest, CornersTakeTheProjectedPointsAndFourTimesTheQuarterDepth) {
    host::ResetDisplay();
    InitGraphics();
    InitGeometry();
    // No matrix is set here, so the expected corners rely on the one in force after set-up leaving
    // the points unchanged.
    SetProjection(640.0f, 480.0f, 27000.0f, 320.0f, 50.0f);
    // Four points 8 bytes apart; the last one too near the eye to project.
    struct Padded {
        ShortVector v;
        int16_t pad;
    };
    static_assert(sizeof(Padded) == 8);
    const Padded points[4] = {
        {{0, 0, 1000}, 0}, {{64, -32, 1000}, 0}, {{-100, 50, 2000}, 0}, {{0, 0, 10}, 0}};
    Prim prim{};
    // Depth 10 is nearer than the near limit of 50, so these marks must survive as the last
    // corner's X and Y.
    prim.Corner[3].X = 7;
    prim.Corner[3].Y = 9;
    prim.Page = 1;
    DrawPrimTransformed(&points[0].v, &prim);
    const float cx = static_cast<float>(Projection.ScreenW / 2);
    const float cy = static_cast<float>(Projection.ScreenH / 2);
    // With distance 320, the second point gives 64 x 320 / 1000 = 20.48 and -32 x 320 / 1000 =
    // -10.24, expected as whole pixels 20 and -10.
    const float xs[4] = {cx, cx + 20, cx - 16, 7}, ys[4] = {cy, cy - 10, cy + 8, 9};
    // 1000 and 2000 divide by four exactly, so quartering loses nothing; the last 0 is also the
    // starting value.
    const float zs[4] = {1000, 1000, 2000, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(prim.Corner[i].X, xs[i]) << i;
        EXPECT_EQ(prim.Corner[i].Y, ys[i]) << i;
        EXPECT_EQ(prim.Corner[i].Z, zs[i]) << i;
    }
    EXPECT_EQ(CurrentTexturePage, 1u) << "and the quad is drawn on its page";
    CloseGraphics();
    host::ResetDisplay();
    // The page is a global, so it is put back for later tests.
    CurrentTexturePage = 0;
}

}  // namespace
