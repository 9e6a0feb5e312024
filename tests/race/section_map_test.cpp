// The track-section map: one small triangle per section on the untextured page.
#include "race/section_map.h"

#include <gtest/gtest.h>

#include "host/display.h"
#include "host/headless/display_controls.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/triangle_emit.h"
#include "race/track_sections.h"

namespace {

TEST(SectionMapTest, ATriangleAtEachSectionsOriginOverFiveHundredAndTwelve) {
    host::ResetDisplay();
    InitGraphics();
    SelectTexturePage(2);
    TrackSection sections[3] = {};
    sections[0].X = 512 * 100;
    sections[0].Z = 512 * 50;
    sections[1].X = 512 * 300 + 511;  // the division drops the rest
    sections[1].Z = 512 * 200;
    sections[2].X = -512 * 10;  // off the screen: left out
    const TrackSectionArray saved = TrackSections;
    // DrawSectionMap reads the global array, so the local sections stand in for it during the
    // call. The saved array goes back before the first check, because a failing ASSERT returns at
    // once and would leave the global pointing at a dead local.
    TrackSections = {sections, 3, sizeof sections};
    DrawSectionMap();
    TrackSections = saved;
    EXPECT_EQ(CurrentTexturePage, 2u) << "the page in use is selected again";
    const uint32_t white = TexturePageCount;
    // Two triangles of three vertices each: the third section, at -5120 / 512 = -10, adds none.
    ASSERT_EQ(*ExecuteBuffer.VertexCount[white], 6u);
    const auto* v = reinterpret_cast<const host::TLVertex*>(ExecuteBuffer.VertexBase[white]);
    // Each triangle runs from the origin to five pixels right, then five down: 51200 / 512 = 100
    // gives x 100, 105, 100.
    const float xs[6] = {100, 105, 100, 300, 305, 300}, ys[6] = {50, 50, 55, 200, 200, 205};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(v[k].sx, xs[k]) << k;
        EXPECT_EQ(v[k].sy, ys[k]) << k;
    }
    CloseGraphics();
    host::ResetDisplay();
    CurrentTexturePage = 0;
}

}  // namespace
