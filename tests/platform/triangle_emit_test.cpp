// Triangle and quad emission: the 2-D clipping cases, page selection, the solid page's limit and
// the 2-D viewport.
#include "platform/triangle_emit.h"
#include "host/headless/display_controls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/polygon_backend.h"
#include "tests/support/page_buffers.h"

namespace {

class TriangleEmitTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        executesBefore = host::GetDisplayCounters().executes;
        SelectTexturePage(0);
    }
    void TearDown() override {
        DeviceTest::TearDown();
        ClipRect = {0, 0, 640, 480};
    }
    uint64_t Executes() const { return host::GetDisplayCounters().executes - executesBefore; }
    uint64_t executesBefore = 0;
};

host::TLVertex V(float x, float y, uint32_t colour = 0xFF404040, float rhw = 1.0f) {
    return host::TLVertex{x, y, 0.5f, rhw, colour, 0x11223344, x / 640.0f, y / 480.0f};
}

struct Emitted {
    std::vector<host::TLVertex> vertices;
    std::vector<host::TriangleRecord> triangles;
};
Emitted Batch(uint32_t n) {
    Emitted e;
    e.vertices.resize(*ExecuteBuffer.VertexCount[n]);
    std::memcpy(e.vertices.data(), ExecuteBuffer.VertexBase[n], e.vertices.size() * 32);
    e.triangles.resize(*ExecuteBuffer.TriangleCount[n]);
    std::memcpy(e.triangles.data(), ExecuteBuffer.InstructionBase[n] + 68, e.triangles.size() * 8);
    return e;
}

bool Same(const host::TLVertex& a, const host::TLVertex& b) {
    return std::memcmp(&a, &b, 32) == 0;
}

TEST_F(TriangleEmitTest, QuadInsideIsAppendedUnchanged) {
    host::TLVertex q[4] = {V(0, 0), V(640, 0), V(640, 480), V(0, 480)};  // edges included
    const std::vector<host::TLVertex> before(q, q + 4);
    EmitQuadClipped(&q[0], &q[1], &q[2], &q[3]);
    const Emitted e = Batch(0);
    ASSERT_EQ(e.vertices.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Same(e.vertices[k], before[k])) << k;
    ASSERT_EQ(e.triangles.size(), 2u);
    EXPECT_EQ(e.triangles[0].v3, 2);
    EXPECT_EQ(e.triangles[1].v2, 2);
    EXPECT_EQ(e.triangles[1].v3, 3);
    EXPECT_EQ(e.triangles[1].flags, 0x700);
}

TEST_F(TriangleEmitTest, QuadOutsideOneEdgeChangesNothing) {
    SetClipRectF(100, 0, 640, 480);
    host::TLVertex q[4] = {V(10, 0, 0xFF0000FF, 1.5f), V(50, 0, 0xFF00FF00), V(50, 40),
                           V(10, 40, 0xFFFF0000)};
    const std::vector<host::TLVertex> before(q, q + 4);
    EmitQuadClipped(&q[0], &q[1], &q[2], &q[3]);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 0u);
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Same(q[k], before[k])) << k;
}

TEST_F(TriangleEmitTest, QuadAcrossTheRightEdge) {
    struct Case {
        const char* name;
        uint32_t page;  // 0: a texture page; 1: the untextured page
    };
    for (const Case& test : {Case{"textured", 0}, Case{"untextured", 1}}) {
        const uint32_t page = test.page == 0 ? 0 : TexturePageCount;
        SelectTexturePage(page);
        // Red rises from 0 at x 600 to 200 at x 700.
        host::TLVertex q[4] = {V(600, 10, 0xFF000000), V(700, 10, 0xFFC80000),
                               V(700, 50, 0xFFC80000), V(600, 50, 0xFF000000)};
        EmitQuadClipped(&q[0], &q[1], &q[2], &q[3]);
        const Emitted e = Batch(page);
        // (a, b, c) keeps a triangle, (a, c, d) a quad drawn as a fan of two.
        EXPECT_EQ(e.triangles.size(), 3u) << test.name;
        bool crossing = false;
        for (const host::TLVertex& v : e.vertices) {
            EXPECT_LE(v.sx, 640.0f) << test.name;
            EXPECT_EQ(v.rhw, 0.9f) << test.name;  // limited for the clipper
            const uint32_t red = (v.colour >> 16) & 0xFF;
            if (page == 0) {
                EXPECT_EQ(v.colour, 0xFF000000u) << test.name;  // the first vertex's colour
                EXPECT_EQ(v.specular, 0x11223344u);
            } else if (v.sx == 640.0f) {
                // 0 + 200 x 0.4 from the inside corner, 200 - 200 x 0.6 (79.99...) truncated
                // from the outside one.
                EXPECT_TRUE(red == 80u || red == 79u) << test.name << " " << red;
                crossing = true;
            }
        }
        if (page != 0) {
            EXPECT_TRUE(crossing);
        }
        FlushAllExecuteBuffers();
    }
}

TEST_F(TriangleEmitTest, LargeTriangleBecomesAFanOfFive) {
    host::TLVertex t[3] = {V(188, -149), V(-379, 982), V(749, 404)};
    EmitTriangleClipped(&t[0], &t[1], &t[2]);
    const Emitted e = Batch(0);
    EXPECT_EQ(e.triangles.size(), 5u);
    for (const host::TLVertex& v : e.vertices) {
        EXPECT_GE(v.sx, 0.0f);
        EXPECT_LE(v.sx, 640.0f);
        EXPECT_GE(v.sy, 0.0f);
        EXPECT_LE(v.sy, 480.0f);
    }
    // The fan shares its first corner.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Same(e.vertices[3 * i], e.vertices[0])) << i;
}

// A triangle with one corner beyond one edge of the rectangle 100, 50 .. 500, 400 is cut along
// that edge's own line: two triangles, two of whose corners lie on that line.
TEST_F(TriangleEmitTest, EachEdgeCutsAtItsOwnLine) {
    struct Case {
        const char* edge;
        host::TLVertex a, b, beyond;
        float x, y;  // the edge's line: x = x (y 0) or y = y (x 0)
    } cases[] = {
        {"top", V(200, 150), V(400, 150), V(300, -50), 0, 50},
        {"bottom", V(200, 300), V(400, 300), V(300, 500), 0, 400},
        {"left", V(200, 100), V(200, 350), V(0, 225), 100, 0},
        {"right", V(400, 100), V(400, 350), V(600, 225), 500, 0},
    };
    for (Case& c : cases) {
        SetClipRectF(100, 50, 500, 400);
        EmitTriangleClipped(&c.a, &c.b, &c.beyond);
        const Emitted e = Batch(0);
        EXPECT_EQ(e.triangles.size(), 2u) << c.edge;
        int onEdge = 0;
        for (const host::TLVertex& v : e.vertices) {
            EXPECT_GE(v.sx, 100.0f) << c.edge;
            EXPECT_LE(v.sx, 500.0f) << c.edge;
            EXPECT_GE(v.sy, 50.0f) << c.edge;
            EXPECT_LE(v.sy, 400.0f) << c.edge;
            if ((c.x != 0 && v.sx == c.x) || (c.y != 0 && v.sy == c.y)) ++onEdge;
        }
        EXPECT_GE(onEdge, 2) << c.edge;
        FlushAllExecuteBuffers();
    }
}

// Corners beyond two different edges, none beyond one edge with all three: the part inside is
// drawn.
TEST_F(TriangleEmitTest, CornersBeyondTwoEdgesStillDrawThePartInside) {
    struct Case {
        const char* edges;
        host::TLVertex a, b, c;
    } cases[] = {
        {"top, top, right", V(300, -50), V(500, -50), V(700, 300)},
        {"right, right, bottom", V(700, 100), V(700, 300), V(300, 550)},
        {"bottom, bottom, left", V(300, 550), V(500, 550), V(-50, 200)},
        {"left, left, top", V(-50, 100), V(-50, 300), V(300, -50)},
        {"bottom, bottom, top", V(200, 550), V(400, 550), V(300, -50)},
    };
    for (Case& c : cases) {
        EmitTriangleClipped(&c.a, &c.b, &c.c);
        EXPECT_GE(Batch(0).triangles.size(), 1u) << c.edges;
        FlushAllExecuteBuffers();
    }
}

TEST_F(TriangleEmitTest, ClipRectangleOrderedAndLimited) {
    struct Case {
        float x0, y0, x1, y1;
        ClipRectangle expected;
    };
    const Case cases[] = {
        {600, 500, 100, 20, {100, 20, 600, 480}},
        {-50, -30, 700, 900, {-50, -30, 640, 480}},
        {-10, -5, -20, -30, {-20, -30, 0, 0}},
    };
    for (const Case& test : cases) {
        SetClipRectF(test.x0, test.y0, test.x1, test.y1);
        EXPECT_EQ(ClipRect.x0, test.expected.x0);
        EXPECT_EQ(ClipRect.y0, test.expected.y0);
        EXPECT_EQ(ClipRect.x1, test.expected.x1);
        EXPECT_EQ(ClipRect.y1, test.expected.y1);
    }
    SetClipRect(5, 6, 7, 8);
    EXPECT_EQ(ClipRect.x1, 7.0f);
}

TEST_F(TriangleEmitTest, PageSelection) {
    const uint32_t untextured = TexturePageCount, solid = TexturePageCount + 1;
    SelectTexturePage(untextured);
    EXPECT_EQ(CurrentTexturePage, untextured);
    SelectTexturePage(3);
    SetTexturePage(untextured);  // the 3-D drawers' selection takes texture pages only
    EXPECT_EQ(CurrentTexturePage, 3u);
    SelectTexturePage(solid);
    EXPECT_EQ(CurrentTexturePage, solid);
    SelectTexturePage(1000);  // past the buffers in use: the untextured page
    EXPECT_EQ(CurrentTexturePage, untextured);
    SelectTexturePage(solid + 1);
    EXPECT_EQ(CurrentTexturePage, untextured);

    SelectTexturePage(4);
    SelectWhitePage();
    EXPECT_EQ(CurrentTexturePage, untextured);
    RestoreTexturePage();
    EXPECT_EQ(CurrentTexturePage, 4u);
    SelectSolidPage();
    SelectWhitePage();  // overwrites the saved page
    RestoreTexturePage();
    EXPECT_EQ(CurrentTexturePage, solid);
}

TEST_F(TriangleEmitTest, SolidPageFlushesOnlyWhenFull) {
    SelectSolidPage();
    const uint32_t solid = TexturePageCount + 1;
    host::TLVertex q[4] = {V(0, 0, 0x80000000), V(8, 0, 0x80000000), V(8, 8, 0x80000000),
                           V(0, 8, 0x80000000)};
    for (int i = 0; i < 137; ++i) EmitQuad(&q[0], &q[1], &q[2], &q[3]);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[solid], 548u);  // quads wait for the flush of all
    EXPECT_EQ(Executes(), 0u);
    EmitQuad(&q[0], &q[1], &q[2], &q[3]);  // the 138th would not fit
    EXPECT_EQ(Executes(), 1u);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[solid], 4u);
    for (int i = 0; i < 136; ++i) EmitQuad(&q[0], &q[1], &q[2], &q[3]);
    EmitTriangle(&q[0], &q[1], &q[2]);  // 548 + 3 would not fit either
    EXPECT_EQ(Executes(), 2u);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[solid], 3u);
}

TEST_F(TriangleEmitTest, ViewportSizeScalesQuads) {
    SetViewportSize(320, 240);
    EXPECT_EQ(ViewportScaleX, 0.5f);
    EXPECT_EQ(ViewportScaleY, 0.5f);
    EXPECT_EQ(ClipRect.x1, 320.0f);
    EXPECT_EQ(ClipRect.y1, 240.0f);
    EXPECT_EQ(ViewportWidth, 320);
    EXPECT_EQ(ViewportHeight, 240);
    host::TLVertex q[4] = {V(100, 100), V(200, 100), V(200, 200), V(100, 200)};
    DrawQuadScaled(&q[0], &q[1], &q[2], &q[3]);
    const Emitted e = Batch(0);
    ASSERT_EQ(e.vertices.size(), 4u);
    EXPECT_EQ(e.vertices[2].sx, 100.0f);
    EXPECT_EQ(e.vertices[2].sy, 100.0f);
    SetViewportSize(640, 480);
    EXPECT_EQ(ViewportScaleX, 1.0f);
}

// The triangle counterpart scales x and y by their own factors, then clips like a quad: a
// triangle inside goes in as it is, one beyond an edge is dropped, one across an edge is cut.
TEST_F(TriangleEmitTest, ViewportSizeScalesTriangles) {
    SetViewportSize(320, 480);
    ASSERT_EQ(ViewportScaleX, 0.5f);
    ASSERT_EQ(ViewportScaleY, 1.0f);
    host::TLVertex t[3] = {V(100, 100), V(600, 100), V(100, 300)};
    DrawTriangleScaled(&t[0], &t[1], &t[2]);
    const Emitted inside = Batch(0);
    ASSERT_EQ(inside.vertices.size(), 3u);
    EXPECT_EQ(inside.vertices[0].sx, 50.0f);
    EXPECT_EQ(inside.vertices[0].sy, 100.0f);
    EXPECT_EQ(inside.vertices[1].sx, 300.0f);
    EXPECT_EQ(inside.vertices[2].sy, 300.0f);
    EXPECT_EQ(t[1].sx, 300.0f) << "the caller's vertices are scaled in place";

    host::TLVertex beyond[3] = {V(700, 10), V(900, 10), V(700, 90)};  // x 350 to 450
    DrawTriangleScaled(&beyond[0], &beyond[1], &beyond[2]);
    EXPECT_EQ(Batch(0).vertices.size(), 3u) << "nothing added";

    host::TLVertex across[3] = {V(500, 10), V(800, 10), V(500, 90)};  // x 250 to 400
    DrawTriangleScaled(&across[0], &across[1], &across[2]);
    const Emitted cut = Batch(0);
    ASSERT_GT(cut.vertices.size(), 3u);
    for (size_t i = 3; i < cut.vertices.size(); ++i) EXPECT_LE(cut.vertices[i].sx, 320.0f) << i;
    SetViewportSize(640, 480);
}

}  // namespace
