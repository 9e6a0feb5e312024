// The polygon back end: device vertices from screen vertices, culling, the whole-quad path and
// its lights, the triangle colour, the frame present modes and the screen-surface locks.
#include "platform/polygon_backend.h"
#include "host/headless/display_controls.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine3d/light_table.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/projection_hooks.h"
#include "platform/triangle_emit.h"
#include "tests/support/page_buffers.h"
#include "tests/support/support.h"

namespace {

using ::testing::HasSubstr;

// Drives the polygon drawing calls and checks them at two points: the vertices and triangles
// waiting in a page's execute buffer, and the pixels of frames already presented. Screen vertices
// go in, a draw call culls and converts them into the buffer of the current or untextured page,
// and a present executes the buffers and flips. The tests share global state such as shading
// flags, page selection and the locked surface, so the order of calls inside a test matters.
// Vertices pile up in a buffer until a flush or an executing present, which is why later checks in
// a test use higher indices.
class PolygonBackendTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        executesBefore = host::GetDisplayCounters().executes;
    }
    void TearDown() override {
        LockedSurface = nullptr;
        DeviceTest::TearDown();
    }
    uint64_t Executes() const { return host::GetDisplayCounters().executes - executesBefore; }
    uint64_t executesBefore = 0;
};

// Fields without a parameter stay zero, among them Code. The defaults give a mid-grey vertex of
// scale 1, so a test spells out only what it is about.
ScreenVertex S(float x, float y, float light = 128.0f, float scale = 1.0f, float u = 0.0f,
               float v = 0.0f) {
    ScreenVertex s{};
    s.X = x;
    s.Y = y;
    s.Light = light;
    s.Scale = scale;
    s.U = u;
    s.V = v;
    return s;
}

std::vector<host::TLVertex> Vertices(uint32_t n) {
    return testing_support::PageVertices(n);
}
std::vector<host::TriangleRecord> Triangles(uint32_t n) {
    return testing_support::PageTriangles(n);
}

// A texture page of one colour, loaded through its surface.
void FillPage(uint32_t page, uint16_t texel) {
    // The ASSERTs here leave only this helper, not the test that called it. The fill treats the
    // page as 256 x 256 16-bit texels with no gap between rows.
    host::SurfaceDesc desc;
    ASSERT_EQ(TexturePageSurface[page]->Lock(&desc, host::DDLOCK_WAIT), host::DD_OK);
    auto* texels = static_cast<uint16_t*>(desc.surface);
    for (int i = 0; i < 256 * 256; ++i) texels[i] = texel;
    ASSERT_EQ(TexturePageSurface[page]->Unlock(desc.surface), host::DD_OK);
}

TEST_F(PolygonBackendTest, DeviceVerticesFromScreenVertices) {
    // The expected values follow from rhw = scale * nearRatio and z = 1 - rhw + bias. A scale of
    // 0.5 / nearRatio gives rhw 0.5, and with bias -0.01 a depth of 0.49. Texture coordinates are
    // U / scale / 256: in the third case 256 / 2 / 256 = 0.5 and 512 / 2 / 256 = 1. Light is cut
    // to a whole number, so 255.9 becomes 0xFF.
    const float nearRatio = ProjectionNearRatio();
    struct Case {
        const char* name;
        ScreenVertex s;
        float bias;
        float rhw, z, tu, tv;
        uint32_t colour;
    };
    const Case cases[] = {
        {"at the near plane", S(10, 20, 200.0f, 1.0f / nearRatio, 128.0f / nearRatio), 0.0f, 1.0f,
         0.0f, 0.5f, 0.0f, 0xFFC8C8C8},
        {"rhw 0.5 with the depth bias -0.01", S(0, 0, 255.9f, 0.5f / nearRatio), -0.01f, 0.5f,
         0.49f, 0.0f, 0.0f, 0xFFFFFFFF},
        {"texels divided by the scale", S(0, 0, 0.0f, 2.0f, 256.0f, 512.0f), 0.0f, 2.0f * nearRatio,
         1.0f - 2.0f * nearRatio, 0.5f, 1.0f, 0xFF000000},
    };
    for (const Case& test : cases) {
        // Without the flush the vertices of the case before would still be in the buffer, and
        // neither the count of 3 nor index 0 would belong to this case.
        FlushAllExecuteBuffers();
        SetDepthBias(test.bias);
        // These two corners keep the triangle facing the viewer for each of the first corners in
        // the table, so culling never empties the buffer.
        const ScreenVertex b = S(100, 20), c = S(10, 100);
        DrawTexturedTriangle(&test.s, &b, &c);
        const std::vector<host::TLVertex> v = Vertices(0);
        ASSERT_EQ(v.size(), 3u) << test.name;
        EXPECT_EQ(v[0].sx, test.s.X) << test.name;
        EXPECT_EQ(v[0].sy, test.s.Y) << test.name;
        EXPECT_FLOAT_EQ(v[0].rhw, test.rhw) << test.name;
        EXPECT_NEAR(v[0].sz, test.z, 1e-6f) << test.name;
        EXPECT_FLOAT_EQ(v[0].tu, test.tu) << test.name;
        EXPECT_FLOAT_EQ(v[0].tv, test.tv) << test.name;
        EXPECT_EQ(v[0].colour, test.colour) << test.name;
        EXPECT_EQ(v[0].specular, 0u) << test.name;
    }
    // Exactly 0.5 + -0.01 in single precision.
    EXPECT_EQ(Vertices(0)[0].sz, 1.0f - 2.0f * nearRatio);
}

TEST_F(PolygonBackendTest, CullingAndTheTrianglePaths) {
    const ScreenVertex a = S(0, 0), b = S(10, 0), c = S(0, 10), line = S(20, 0);
    DrawTriangle2D(&a, &c, &b);  // faces away: (c - a) x (b - a) < 0
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 0u);
    DrawTriangle2D(&a, &b, &c);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 3u);
    DrawTriangle2D(&a, &b, &line);  // on one line: cross product 0, drawn
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 6u);

    // The untextured buffer sits one past the last texture page, so the page count serves as its
    // index.
    const uint32_t untextured = TexturePageCount;
    // From here DrawTriangle2D sends its triangles to the untextured page; the same call went to
    // page 0 above.
    SetUntexturedTriangles();
    DrawTriangle2D(&a, &b, &c);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[untextured], 3u);
    DrawUntexturedTriangle(&a, &c, &b);  // culls again
    EXPECT_EQ(*ExecuteBuffer.VertexCount[untextured], 3u);
    EXPECT_EQ(Vertices(untextured)[0].tu, 0.0f);

    // On the screen only, and always textured.
    struct Case {
        float x;
        bool drawn;
    };
    // The last column is 639, so 639.0 is still drawn while 639.5, half a pixel further, is
    // refused, as is -0.5 on the left.
    for (const Case& test : {Case{639.5f, false}, Case{639.0f, true}, Case{-0.5f, false}}) {
        FlushAllExecuteBuffers();
        const ScreenVertex edge = S(test.x, 5);
        // The other two corners lie five pixels to the left but no further than column 0, which
        // keeps them on the screen themselves.
        const ScreenVertex top = S(test.x - 5 < 0 ? 0 : test.x - 5, 0);
        const ScreenVertex low = S(test.x - 5 < 0 ? 0 : test.x - 5, 10);
        DrawTriangleOnScreen(&top, &edge, &low);
        EXPECT_EQ(*ExecuteBuffer.VertexCount[0], test.drawn ? 3u : 0u) << test.x;
        EXPECT_EQ(*ExecuteBuffer.VertexCount[untextured], 0u);
    }
}

TEST_F(PolygonBackendTest, FlatAndGouraudLights) {
    const ScreenVertex a = S(0, 0, 10.0f), b = S(10, 0, 20.0f), c = S(0, 10, 30.0f);
    GouraudShading = 0;
    DrawTexturedTriangle(&a, &b, &c);
    std::vector<host::TLVertex> v = Vertices(0);
    EXPECT_EQ(v[1].colour, 0xFF0A0A0Au);  // a's light: the device reads only a's in flat mode
    GouraudShading = 1;
    DrawTexturedTriangle(&a, &b, &c);
    v = Vertices(0);
    // The buffer was not flushed, so the second triangle holds indices 3 to 5. Index 4 is b with
    // light 20 = 0x14, index 5 is c with light 30 = 0x1E.
    EXPECT_EQ(v[4].colour, 0xFF141414u);
    EXPECT_EQ(v[5].colour, 0xFF1E1E1Eu);
}

TEST_F(PolygonBackendTest, WholeQuadLightsAndCorners) {
    LightTable[1] = 10.0f;
    LightTable[2] = 20.0f;
    LightTable[3] = 30.0f;
    // 41 rather than 40 makes the sum 101, so the flat average is 25.25 and the check also covers
    // dropping the fraction: 25 = 0x19.
    LightTable[4] = 41.0f;
    const ScreenVertex a = S(0, 0), b = S(10, 0), c = S(0, 10), d = S(10, 10);
    const float uv[8] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f};
    // One byte for each corner, the lowest for a: a has 1, b 2, c 3 and d 4. With the light table
    // in use each byte is an index into it.
    const uint32_t lights = 0x04030201;

    UseLightTable = 1;
    GouraudShading = 0;
    DrawFoggedPolygon(&a, &b, &c, &d, uv, lights);
    std::vector<host::TLVertex> v = Vertices(0);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].colour, 0xFF191919u);  // (10 + 20 + 30 + 41) / 4 = 25
    EXPECT_EQ(v[3].colour, 0xFF191919u);
    EXPECT_EQ(v[2].tu, 0.5f);  // texture coordinates as given
    EXPECT_EQ(v[3].tv, 0.8f);
    const std::vector<host::TriangleRecord> t = Triangles(0);
    // The corners come in rows, a and b above c and d. The quad is split along the diagonal from a
    // to d, giving the triangles a, b, d and a, d, c, both turning the same way.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ((std::vector<int>{t[0].v1, t[0].v2, t[0].v3, t[1].v1, t[1].v2, t[1].v3}),
              (std::vector<int>{0, 1, 3, 0, 3, 2}));

    GouraudShading = 1;
    DrawFoggedPolygon(&a, &b, &c, &d, uv, lights);
    v = Vertices(0);
    // The second quad fills indices 4 to 7. With Gouraud shading each corner keeps its own table
    // entry: b has 20 = 0x14, d has 41 = 0x29.
    EXPECT_EQ(v[5].colour, 0xFF141414u);
    EXPECT_EQ(v[7].colour, 0xFF292929u);
    UseLightTable = 0;
    DrawFoggedPolygon(&a, &b, &c, &d, uv, lights);
    EXPECT_EQ(Vertices(0)[11].colour, 0xFF040404u);  // the bytes as they are

    // Swapping b and c reverses the winding. The count stays at 12, the three quads of four
    // vertices drawn so far.
    DrawFoggedPolygon(&a, &c, &b, &d, uv, lights);  // faces away
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 12u);
    SetUntexturedTriangles();
    const ScreenVertex lit = S(0, 0, 77.0f);
    // In untextured mode the same call moves to the untextured page and ignores the packed lights:
    // corner a shows its Light of 77 = 0x4D, not byte 1.
    DrawFoggedPolygon(&lit, &b, &c, &d, uv, lights);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 12u);
    ASSERT_EQ(*ExecuteBuffer.VertexCount[TexturePageCount], 4u);
    EXPECT_EQ(Vertices(TexturePageCount)[0].colour, 0xFF4D4D4Du);  // its own light
}

// Called directly, the untextured quad makes its own cull test on (a, b, c) and takes each
// vertex's own light, on the untextured page.
TEST_F(PolygonBackendTest, AnUntexturedQuadCullsAndTakesItsOwnLights) {
    const ScreenVertex a = S(0, 0, 10.0f), b = S(10, 0, 20.0f), c = S(0, 10, 30.0f),
                       d = S(10, 10, 40.0f);
    // The second and third arguments are swapped, which turns the quad away from the viewer.
    DrawUntexturedQuad(&a, &c, &b, &d);  // faces away
    EXPECT_EQ(*ExecuteBuffer.VertexCount[TexturePageCount], 0u);
    DrawUntexturedQuad(&a, &b, &c, &d);
    const std::vector<host::TLVertex> v = Vertices(TexturePageCount);
    ASSERT_EQ(v.size(), 4u);
    // The corners' lights 10, 20, 30 and 40 as opaque greys, in the order a, b, c, d.
    const uint32_t grey[4] = {0xFF0A0A0Au, 0xFF141414u, 0xFF1E1E1Eu, 0xFF282828u};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k].colour, grey[k]) << k;
    EXPECT_EQ(v[3].sx, 10.0f);
    EXPECT_EQ(v[3].sy, 10.0f);
    const std::vector<host::TriangleRecord> t = Triangles(TexturePageCount);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ((std::vector<int>{t[0].v1, t[0].v2, t[0].v3, t[1].v1, t[1].v2, t[1].v3}),
              (std::vector<int>{0, 1, 3, 0, 3, 2}));
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 0u) << "nothing on the current page";
}

// Presenting without a clear executes what is waiting and flips, and the buffer that comes
// back keeps its old picture.
TEST_F(PolygonBackendTest, PresentWithoutClearShowsTheBuffersAsTheyAre) {
    SetBackgroundColour(0, 0, 255);
    PresentFrame(PRESENT_NORMAL);
    PresentFrame(PRESENT_NORMAL);  // both buffers blue
    // Set after both buffers were cleared to blue, so green could only appear if a later present
    // cleared one.
    SetBackgroundColour(0, 255, 0);
    // Surface 1 is the back buffer. The single red pixel, 0xF800 in 5:6:5, marks which of the two
    // buffers a later frame shows.
    auto* pixels = static_cast<uint8_t*>(LockSurfaceForWrite(1));
    ASSERT_NE(pixels, nullptr);
    const uint16_t red = 0xF800;
    std::memcpy(pixels, &red, 2);
    UnlockSurface();
    // Placed well away from pixels (0, 0) and (5, 5), so the triangle that gives the present
    // something to execute cannot disturb the colour checks.
    const ScreenVertex a = S(300, 300), b = S(350, 300), c = S(300, 350);
    DrawTexturedTriangle(&a, &b, &c);
    const uint64_t before = Executes();
    PresentWithoutClear();
    EXPECT_GT(Executes(), before);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 0u);
    EXPECT_EQ(host::RecentFrame(0)->Rgb(0, 0), 0xFF0000u);
    EXPECT_EQ(host::RecentFrame(0)->Rgb(5, 5), 0x0000FFu) << "not cleared to the new colour";
    PresentWithoutClear();
    EXPECT_EQ(host::RecentFrame(0)->Rgb(0, 0), 0x0000FFu) << "the other buffer, as it was";
    EXPECT_EQ(host::RecentFrame(0)->Rgb(5, 5), 0x0000FFu);
}

TEST_F(PolygonBackendTest, TriangleColourMakesTexturedTrianglesRed) {
    // White texels leave the vertex colour unchanged on the screen, so the pixel read at the end
    // shows the triangle colour itself.
    FillPage(0, 0xFFFF);
    PresentFrame(PRESENT_NORMAL);
    TriangleColour = 255;
    const ScreenVertex a = S(100, 100, 128.0f), b = S(200, 100), c = S(100, 200);
    DrawTexturedTriangle(&a, &b, &c);
    // Put back before the checks because it is a global. The vertices already in the buffer keep
    // the red they were given when drawn.
    TriangleColour = 0;
    EXPECT_EQ(Vertices(0)[2].colour, 0xFFFF0000u);
    PresentFrame(PRESENT_NORMAL);
    EXPECT_EQ(host::RecentFrame(0)->Rgb(120, 120), 0xFF0000u);
}

TEST_F(PolygonBackendTest, PresentModes) {
    SetBackgroundColour(0, 0, 255);
    PresentFrame(PRESENT_NORMAL);
    PresentFrame(PRESENT_NORMAL);  // both buffers have had a clear
    EXPECT_EQ(host::RecentFrame(0)->Rgb(5, 5), 0x0000FFu);

    // A picture copied into the back buffer and shown with 666: unchanged, nothing executed,
    // the next back buffer not cleared.
    auto* pixels = static_cast<uint8_t*>(LockSurfaceForWrite(1));
    ASSERT_NE(pixels, nullptr);
    for (int y = 0; y < 480; ++y) {
        // A checkerboard of green and yellow: (0, 0) has an even sum and is green, (1, 0) an odd
        // one and is yellow. Rows are stepped by ScreenPitch, which counts bytes, and pixels by 2
        // bytes.
        for (int x = 0; x < 640; ++x) {
            const uint16_t pixel = (x + y) & 1 ? 0xFFE0 : 0x07E0;
            std::memcpy(pixels + y * ScreenPitch + 2 * x, &pixel, 2);
        }
    }
    UnlockSurface();
    const ScreenVertex a = S(0, 0), b = S(50, 0), c = S(0, 50);
    // This triangle is left waiting on purpose: the unchanged present must keep its 3 vertices,
    // and the no-clear present further down must use them up.
    DrawTexturedTriangle(&a, &b, &c);
    const uint64_t before = Executes();
    PresentFrame(PRESENT_UNCHANGED);
    EXPECT_EQ(Executes(), before);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 3u);
    EXPECT_EQ(host::RecentFrame(0)->Rgb(0, 0), 0x00FF00u);
    EXPECT_EQ(host::RecentFrame(0)->Rgb(1, 0), 0xFFFF00u);

    // The other buffer gets a red picture; 555 executes and shows it without clearing the
    // buffer behind, so the next frame still shows the first picture.
    pixels = static_cast<uint8_t*>(LockSurfaceForWrite(1));
    ASSERT_NE(pixels, nullptr);
    // The low byte of pixel (5, 5): blue is 0x001F in 5:6:5, and the low byte comes first in
    // memory.
    EXPECT_EQ(pixels[2 * 5 + 5 * ScreenPitch], 0x1F);  // blue, as the earlier frame left it
    const uint16_t red = 0xF800;
    std::memcpy(pixels, &red, 2);
    UnlockSurface();
    PresentFrame(PRESENT_NO_CLEAR);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 0u);
    EXPECT_EQ(host::RecentFrame(0)->Rgb(0, 0), 0xFF0000u);
    // Shows the checkerboard again, then clears the buffer that comes back, the one with the red
    // pixel. That is why the next present has blue at (0, 0).
    PresentFrame(PRESENT_NO_WAIT);
    EXPECT_EQ(host::RecentFrame(0)->Rgb(1, 0), 0xFFFF00u);
    PresentFrame(PRESENT_NORMAL);  // 0 cleared the buffer behind it
    EXPECT_EQ(host::RecentFrame(0)->Rgb(0, 0), 0x0000FFu);

    // The hook has to report true on its first call. One that kept returning false would never let
    // the loop end.
    int calls = 0;
    while (!NoOpDrawHook()) ++calls;
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(GpuStubTrue(), 1);
}

TEST_F(PolygonBackendTest, LocksRestoreLostSurfaces) {
    // A lost surface cannot be locked until it is restored. The read lock reports the failure in a
    // message box and returns null, while the write lock restores the surface and succeeds.
    host::LoseAllSurfaces();
    const std::string lockBoxes = testing_support::BoxesShownBy(
        [] { EXPECT_EQ(LockSurfaceForRead(1), nullptr); });  // no restore for reading
    EXPECT_THAT(lockBoxes, HasSubstr("Lock DD Suface"));
    void* pixels = LockSurfaceForWrite(1);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(LockedSurface, BackSurface);
    EXPECT_EQ(LockedPointer, pixels);
    UnlockSurface();
    // Nothing is locked any more after the unlock just above, so this second one fails and shows
    // its box.
    EXPECT_THAT(testing_support::BoxesShownBy(UnlockSurface), HasSubstr("Unlock Surface"));
    EXPECT_NE(LockSurfaceForWrite(0), nullptr);
    EXPECT_EQ(LockedSurface, PrimarySurface);
    UnlockSurface();
    EXPECT_NE(LockSurfaceForWrite(7), nullptr);  // the surface locked last
    EXPECT_EQ(LockedSurface, PrimarySurface);
    UnlockSurface();

    host::LoseAllSurfaces();
    PresentFrame(PRESENT_NORMAL);  // restores what it uses and goes on
    EXPECT_EQ(BackSurface->IsLost(), host::DD_OK);
    EXPECT_EQ(TexturePageSurface[0]->IsLost(), host::DD_OK);  // the flush of all restores pages
    host::LoseAllSurfaces();
    // The swap surface is checked only after this call, which covers surfaces beyond those a
    // present needs.
    RestoreAllSurfaces();
    EXPECT_EQ(SwapSurface->IsLost(), host::DD_OK);
}

TEST_F(PolygonBackendTest, ScreenVertexHelpers) {
    host::TLVertex v;
    // After the position come red, green and blue, then the texture coordinates in steps of 1/255:
    // 255 gives 1.0 and 51 gives 0.2. Alpha is always full here, hence 0xFFFF8001.
    MakeScreenVertex(&v, 12, 34, 255, 128, 1, 255, 51);
    EXPECT_EQ(v.sx, 12.0f);
    EXPECT_EQ(v.sy, 34.0f);
    EXPECT_EQ(v.sz, 0.0f);
    EXPECT_EQ(v.rhw, 1.0f);
    EXPECT_EQ(v.colour, 0xFFFF8001u);
    EXPECT_EQ(v.tu, 1.0f);
    EXPECT_EQ(v.tv, 0.2f);

    struct Case {
        // Names the border to cut at: 8 is x = 0, 1 is y = 0, 2 is x = 640 and 4 is y = 480. The
        // resulting code uses the same bits for the borders the new point still lies beyond.
        uint32_t edge;
        ScreenVertex a, b;
        float x, y;
        uint32_t code;
    };
    // In the third case the cut lies 40 / 100 of the way along, so y is 10 + 0.4 * 20.3 = 18.12,
    // and the nearest sixteenth is 290 / 16 = 18.125. Its x of 640 is past column 639, so code 2
    // remains.
    const Case cases[] = {
        {8, S(-10, 0, 0), S(10, 10, 100), 0.0f, 5.0f, 0},
        {1, S(0, -20, 0), S(30, 20, 100), 15.0f, 0.0f, 0},
        {2, S(600, 10, 0), S(700, 30.3f, 100), 640.0f, 18.125f, 2},  // snapped to 1/16
        {4, S(10, 400, 0), S(10, 500, 100), 10.0f, 480.0f, 4},
        // Column 639 and row 479 are the screen's last: a point on them is on the screen.
        {8, S(-10, 479, 0), S(10, 479, 100), 0.0f, 479.0f, 0},
        {1, S(639, -10, 0), S(639, 10, 100), 639.0f, 0.0f, 0},
        {8, S(-10, 479.5f, 0), S(10, 479.5f, 100), 0.0f, 479.5f, 4},
    };
    for (const Case& test : cases) {
        ScreenVertex out{};
        SplitScreenEdge(&test.a, &test.b, &out, test.edge);
        EXPECT_EQ(out.X, test.x) << test.edge;
        EXPECT_EQ(out.Y, test.y) << test.edge;
        EXPECT_EQ(out.Code, test.code) << test.edge;
        // Each first end has light 0 and each second end 100, so a positive value shows that light
        // is interpolated at the cut and not copied from the first end.
        EXPECT_GT(out.Light, 0.0f);
    }
}

// A small scene through the whole path: back end, execute buffers, the card and the present.
// The frame's hash guards the pixel rules against unnoticed change.
TEST_F(PolygonBackendTest, SceneFrameHash) {
    for (int page = 0; page < 2; ++page) {
        host::SurfaceDesc desc;
        ASSERT_EQ(TexturePageSurface[page]->Lock(&desc, host::DDLOCK_WAIT), host::DD_OK);
        auto* texels = static_cast<uint16_t*>(desc.surface);
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 256; ++x) {
                // Page 1 gets holes in blocks of 16 x 16 texels, starting with the block at the
                // origin, where the sum is 0. A hole has the top bit clear; the other bits carry a
                // red ramp across, a green ramp down and blue by page.
                const bool hole = page == 1 && ((x >> 4) + (y >> 4)) % 5 == 0;
                texels[y * 256 + x] = uint16_t((hole ? 0 : 0x8000) | ((x >> 3) << 10) |
                                               ((y >> 3) << 5) | (page * 31));
            }
        }
        ASSERT_EQ(TexturePageSurface[page]->Unlock(desc.surface), host::DD_OK);
    }
    SetBackgroundColour(40, 60, 90);
    // Clears the back buffer to the new colour, so the scene is drawn over a known background.
    PresentFrame(PRESENT_NORMAL);
    for (int i = 0; i < 24; ++i) {
        const float x = float(20 + 25 * i), y = float(30 + 15 * (i % 7));
        const float scale = 1.0f + float(i % 5);
        SetTexturePage(uint32_t(i % 2));
        const ScreenVertex a = S(x, y, 60.0f + 8.0f * float(i), scale, 0, 0);
        // U is multiplied by the vertex's own scale because the back end divides by it again: this
        // corner lands on texel 200 whatever the scale. The last two triangles reach past column
        // 639, with this corner at x 660 and 685.
        const ScreenVertex b = S(x + 90, y + 10, 250.0f, scale * 1.5f, 200 * scale * 1.5f, 0);
        const ScreenVertex c = S(x + 10, y + 150, 120.0f, scale * 2, 0, 180 * scale * 2);
        DrawTriangle2D(&a, &b, &c);
    }
    SelectSolidPage();
    // Black at alpha 0x80, below the triangles: the lowest of those ends at y 270 and this quad
    // starts at 300. The solid page has to be selected before it is drawn.
    host::TLVertex shade[4] = {{100, 300, 0.01f, 1, 0x80000000, 0, 0, 0},
                               {540, 300, 0.01f, 1, 0x80000000, 0, 0, 0},
                               {540, 420, 0.01f, 1, 0x80000000, 0, 0, 0},
                               {100, 420, 0.01f, 1, 0x80000000, 0, 0, 0}};
    DrawQuadScaled(&shade[0], &shade[1], &shade[2], &shade[3]);
    RestoreTexturePage();
    PresentFrame(PRESENT_NORMAL);
    const host::DisplayFrame& frame = *host::RecentFrame(0);
    EXPECT_EQ(frame.Rgb(2, 2), 0x293C5Au);  // background 40, 60, 90 through 5:6:5
    EXPECT_EQ(host::FrameHash(frame), 8486403197494329803u);
}

}  // namespace
