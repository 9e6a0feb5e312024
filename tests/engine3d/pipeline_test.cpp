// The polygon pipeline: projection and clip codes, the two transforms, acceptance and rejection,
// the far-and-screen clipper, the near clipper and the world polygon list's page changes.
#include "engine3d/pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine3d/geometry.h"
#include "engine3d/light_table.h"
#include "engine3d/uv_table.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/triangle_emit.h"
#include "tests/support/page_buffers.h"

namespace {

using testing_support::PageTriangleCorners;
using testing_support::PageVertices;

// The start-up projection: centre (320, 240), clip right 640 and bottom 480, distance 320,
// near 50, far 20000.
class PipelineTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        SetProjection(641.0f, 481.0f, 20000.0f, 320.0f, 50.0f);
        FixedMatrix camera{};
        for (int i = 0; i < 3; ++i) camera.M[i][i] = 4096;
        SetMatrix(camera);  // camera space is model space
        CurrentUVRecord = {};
    }
    void TearDown() override {
        UVTable = nullptr;
        DeviceTest::TearDown();
    }
    // Camera-space points straight into VertexBuffer[index].
    static void Place(uint32_t index, float x, float y, float z) {
        ScreenVertex& v = VertexBuffer[index];
        v = ScreenVertex{};
        v.X = x;
        v.Y = y;
        v.Code = DepthCode(z);
        ProjectVertex(v);
    }
    static size_t Triangles(uint32_t page = 0) { return PageTriangleCorners(page).size(); }
};

ScreenVertex Camera(float x, float y, float z) {
    ScreenVertex v{};
    v.X = x;
    v.Y = y;
    v.Code = DepthCode(z);
    return v;
}

TEST_F(PipelineTest, ProjectionAndClipCodes) {
    struct Case {
        const char* name;
        float x, y, z;
        uint32_t code;
        float screenX;
    };
    const Case cases[] = {
        {"exactly at the near limit", 10.0f, 0.0f, 50.0f, 0, 320.0f + 64.0f},
        {"just nearer", 10.0f, 0.0f, 49.996f, CLIP_NEAR, 10.0f},
        {"exactly at the far limit", 0.0f, 0.0f, 20000.0f, 0, 320.0f},
        {"half a unit beyond it", 0.0f, 0.0f, 20000.5f, CLIP_FAR | CLIP_FAR_WHOLE, 320.0f},
        {"x on the right clip edge", 320.0f, 0.0f, 320.0f, 0, 640.0f},
        {"a 1/16 pixel further right", 320.0625f, 0.0f, 320.0f, CLIP_RIGHT, 640.0625f},
        {"x on the left clip edge", -320.0f, 0.0f, 320.0f, 0, 0.0f},
        {"left of it", -320.0625f, 0.0f, 320.0f, CLIP_LEFT, -0.0625f},
        {"y on the top clip edge", 0.0f, -240.0f, 320.0f, 0, 320.0f},
        {"above", 0.0f, -241.0f, 320.0f, CLIP_ABOVE, 320.0f},
        {"y on the bottom clip edge", 0.0f, 240.0f, 320.0f, 0, 320.0f},
        {"below and right", 400.0f, 241.0f, 320.0f, CLIP_BELOW | CLIP_RIGHT, 720.0f},
        {"snapped to 1/16 pixel", 0.04f, 0.0f, 320.0f, 0, 320.0625f},
        {"and down to it", 0.03f, 0.0f, 320.0f, 0, 320.0f},
    };
    for (const Case& test : cases) {
        ScreenVertex v = Camera(test.x, test.y, test.z);
        ProjectVertex(v);
        EXPECT_EQ(v.Code, test.code) << test.name;
        EXPECT_EQ(v.X, test.screenX) << test.name;
        if (test.code == CLIP_NEAR) {
            EXPECT_EQ(v.Depth, test.z) << test.name << ": the camera depth is kept";
        } else {
            EXPECT_EQ(v.Scale, 320.0f / test.z) << test.name;
            EXPECT_EQ(v.ClipScale, v.Scale) << test.name;
        }
    }
}

TEST_F(PipelineTest, RotateThenTranslateAgainstTranslateThenRotate) {
    // A quarter turn about y, translation (0, 0, 640). Vertices with 8-byte strides and junk
    // between them.
    FixedMatrix m{};
    m.M[0][2] = -4096;
    m.M[1][1] = 4096;
    m.M[2][0] = 4096;
    m.T = {0, 0, 640};
    SetMatrix(m);
    const int16_t vertices[2][4] = {{320, 0, 0, 0x7777}, {0, 40, -320, 0x7777}};

    TransformBatch(vertices, 10, 2, 8);
    // R v + T: (0, 0, 960) and (320, 40, 640).
    EXPECT_EQ(VertexBuffer[10].X, 320.0f);
    EXPECT_EQ(VertexBuffer[10].Scale, 320.0f / 960.0f);
    EXPECT_EQ(VertexBuffer[11].X, 320.0f + 160.0f);
    EXPECT_EQ(VertexBuffer[11].Y, 240.0f + 20.0f);

    TransformBatchOffset(vertices, 10, 2, 8);
    // R (v + T): (-640, 0, 320) and (0, 40, 0), the second one nearer than the near limit.
    EXPECT_EQ(VertexBuffer[10].X, 320.0f - 640.0f);
    EXPECT_EQ(VertexBuffer[10].Code, CLIP_LEFT);
    EXPECT_EQ(VertexBuffer[11].Code, CLIP_NEAR);
    EXPECT_EQ(VertexBuffer[11].Y, 40.0f);
}

TEST_F(PipelineTest, WholeQuadsGoStraightToTheBackEndAndRejectedOnesNowhere) {
    const UVRecord record{{0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f}};
    Place(0, -100, -100, 320);
    Place(1, 100, -100, 320);
    Place(2, -100, 100, 320);
    Place(3, 100, 100, 320);
    DrawPolygon(record, PolygonWord(0, 1, 2, 3), 0x40302010);
    std::vector<host::TLVertex> v = PageVertices(0);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[2].tu, 0.5f) << "the record's coordinates unchanged";
    EXPECT_EQ(v[3].colour, 0xFF404040u) << "light codes through the identity table";
    EXPECT_EQ(VertexBuffer[1].Light, 32.0f);

    struct Case {
        const char* name;
        float x0, x1, z;
    };
    const Case rejected[] = {
        {"all four corners near", -10, 10, 20},
        {"all four right of the screen", 400, 500, 320},
        {"all four beyond the far limit", -10, 10, 30000},
    };
    for (const Case& test : rejected) {
        FlushAllExecuteBuffers();
        Place(0, test.x0, -10, test.z);
        Place(1, test.x1, -10, test.z);
        Place(2, test.x0, 10, test.z);
        Place(3, test.x1, 10, test.z);
        DrawPolygon(record, PolygonWord(0, 1, 2, 3), 0);
        EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 0u) << test.name;
    }
}

TEST_F(PipelineTest, AQuadAcrossTheFarLimitIsClippedOnlyByDrawPolygon) {
    // Corner D lies beyond the far limit, nothing is near.
    const UVRecord record{};
    Place(0, -1000, -1000, 15000);
    Place(1, 1000, -1000, 15000);
    Place(2, -1000, 1000, 15000);
    Place(3, 1000, 1000, 25000);
    ASSERT_EQ(VertexBuffer[3].Code & CLIP_FAR, CLIP_FAR);
    DrawPolygon(record, PolygonWord(0, 1, 2, 3), 0x80808080);
    const auto triangles = PageTriangleCorners(0);
    ASSERT_GE(triangles.size(), 2u);
    const float farRhw = Projection.FarScale * Projection.NearRatio;
    for (const auto& t : triangles) {
        for (const host::TLVertex& v : t) EXPECT_GE(v.rhw, farRhw * 0.999f);
    }

    FlushAllExecuteBuffers();
    DrawTriangleClipped(&VertexBuffer[0], &VertexBuffer[1], &VertexBuffer[2], &VertexBuffer[3]);
    EXPECT_EQ(Triangles(), 0u) << "no near corner: the near route draws nothing";
}

// A triangle from in front of the near plane to beyond the far limit: after the near clip its far
// corners are still outside the far limit, so the fan is clipped there too and nothing is drawn
// beyond it; a corner between the two limits stays where it is projected.
TEST_F(PipelineTest, ANearClippedTriangleIsAlsoClippedAtTheFarLimit) {
    CurrentUVRecord = {};
    const float farRhw = Projection.FarScale * Projection.NearRatio;
    struct Case {
        float zB, zC;
        bool reachesFar;
    };
    const Case cases[] = {{25000, 25000, true}, {400, 30000, true}, {400, 15000, false}};
    for (const Case& c : cases) {
        FlushAllExecuteBuffers();
        Place(0, -10, -10, 30);
        Place(1, 10, -10, c.zB);
        Place(2, -10, 10, c.zC);
        DrawTriangleClipped(&VertexBuffer[0], &VertexBuffer[1], &VertexBuffer[2], &VertexBuffer[2]);
        const auto triangles = PageTriangleCorners(0);
        ASSERT_FALSE(triangles.empty()) << c.zB << ' ' << c.zC;
        float least = 1e9f;
        for (const auto& t : triangles)
            for (const host::TLVertex& v : t) least = std::min(least, v.rhw);
        if (c.reachesFar) {
            EXPECT_NEAR(least, farRhw, farRhw * 0.001f) << c.zB << ' ' << c.zC;
        } else {
            EXPECT_GT(least, farRhw * 1.2f) << c.zB << ' ' << c.zC;
        }
    }
}

TEST_F(PipelineTest, NearClippingOfTriangles) {
    CurrentUVRecord = {{0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f}};
    struct Case {
        const char* name;
        float zA, zB, zC;
        size_t triangles;
        int newCorners;
    };
    const Case cases[] = {
        {"one near corner: two projected and two new corners", 30, 400, 400, 2, 2},
        {"two near corners: one projected and two new", 30, 30, 400, 1, 2},
        {"no near corner", 400, 400, 400, 1, 0},
    };
    for (const Case& test : cases) {
        FlushAllExecuteBuffers();
        Place(0, -10, -10, test.zA);
        Place(1, 10, -10, test.zB);
        Place(2, -10, 10, test.zC);
        DrawTriangleClipped(&VertexBuffer[0], &VertexBuffer[1], &VertexBuffer[2], &VertexBuffer[2]);
        const auto triangles = PageTriangleCorners(0);
        if (test.newCorners == 0) {
            // Straight to the back end: the triangle and its degenerate twin (B, C, C).
            EXPECT_EQ(triangles.size(), 2u) << test.name;
            continue;
        }
        ASSERT_EQ(triangles.size(), test.triangles) << test.name;
        int onNearPlane = 0;
        for (const auto& t : triangles) {
            for (const host::TLVertex& v : t) {
                if (v.rhw == 1.0f) ++onNearPlane;  // NearScale x NearRatio
                EXPECT_GE(v.tu, 0.0f) << test.name;
                EXPECT_LE(v.tu, 0.5f + 1e-6f) << test.name;
            }
        }
        EXPECT_GE(onNearPlane, test.newCorners) << test.name;
    }
}

// The near clip worked through by hand. Corners A (-10, -10), B (10, -10), C (-10, 10) and, for a
// quad, D (10, 10) in camera space, lights 10, 200, 100 and 50, texture (0, 0), (0.5, 0), (0, 0.5)
// and (0.5, 0.5); the near ones at depth 30 and the others at 400, so every edge meets the near
// plane (depth 50) at t = 20 / 370. A new corner lies at camera (x, y) of the near end + (far end -
// near end) t, projected with the near plane's scale 6.4 about the centre (320, 240) and snapped
// to 1/16; its light and texture are interpolated by the same t, and its reciprocal w is
// 6.4 x 50 / 320 = 1. A far corner keeps its projection: scale 0.8, reciprocal w 0.125. A quad's
// edge runs A, B, D, C; a triangle gives C twice, so C takes the fourth light and texture pair.
TEST_F(PipelineTest, NearClippedCornersLieOnTheNearPlaneAtTheEdgesCrossing) {
    struct Corner {
        float sx, sy, rhw, tu, tv;
        uint32_t grey;
    };
    const float t = 20.0f / 370.0f;
    const Corner wAB = {262.9375f, 176.0f, 1.0f, 0.5f * t, 0.0f, 20};  // x -8.9189, light 20.27
    const Corner wCA = {256.0f, 182.9375f, 1.0f, 0.0f, 0.5f * t, 14};  // y -8.9189, light 14.86
    const Corner wBC = {377.0625f, 182.9375f, 1.0f, 0.5f * (1 - t), 0.5f * t, 194};  // light 194.6
    const Corner wBD = {384.0f, 182.9375f, 1.0f, 0.5f, 0.5f * t, 191};               // light 191.9
    const Corner b = {328.0f, 232.0f, 0.125f, 0.5f, 0.0f, 200};
    const Corner c = {312.0f, 248.0f, 0.125f, 0.0f, 0.5f, 100};
    const Corner d = {328.0f, 248.0f, 0.125f, 0.5f, 0.5f, 50};
    struct Case {
        const char* name;
        float zB;
        bool quad;
        std::vector<std::array<Corner, 3>> fan;
    };
    const Case cases[] = {
        {"A near: W(A, B), B, C, W(C, A)", 400.0f, false, {{wAB, b, c}, {wAB, c, wCA}}},
        {"A and B near: W(B, C), C, W(C, A)", 30.0f, false, {{wBC, c, wCA}}},
        {"quad, A near: W(A, B), B, D, C, W(C, A)",
         400.0f,
         true,
         {{wAB, b, d}, {wAB, d, c}, {wAB, c, wCA}}},
        {"quad, A and B near: W(B, D), D, C, W(C, A)", 30.0f, true, {{wBD, d, c}, {wBD, c, wCA}}},
    };
    for (const Case& test : cases) {
        FlushAllExecuteBuffers();
        Place(0, -10, -10, 30);
        Place(1, 10, -10, test.zB);
        Place(2, -10, 10, 400);
        Place(3, 10, 10, 400);
        const UVRecord record = test.quad
                                    ? UVRecord{{0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f}}
                                    : UVRecord{{0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f, 0.5f}};
        CurrentUVRecord = record;
        if (test.quad) {
            DrawPolygon(record, PolygonWord(0, 1, 2, 3), 0x3264C80A);
        } else {
            DrawPolygon(record, PolygonWord(0, 1, 2, 2), 0x6464C80A);
        }
        const auto triangles = PageTriangleCorners(0);
        ASSERT_EQ(triangles.size(), test.fan.size()) << test.name;
        for (size_t i = 0; i < triangles.size(); ++i) {
            for (size_t k = 0; k < 3; ++k) {
                const host::TLVertex& got = triangles[i][k];
                const Corner& want = test.fan[i][k];
                const std::string where = std::string(test.name) + ", triangle " +
                                          std::to_string(i) + " corner " + std::to_string(k);
                EXPECT_EQ(got.sx, want.sx) << where;
                EXPECT_EQ(got.sy, want.sy) << where;
                EXPECT_FLOAT_EQ(got.rhw, want.rhw) << where;
                EXPECT_NEAR(got.tu, want.tu, 1e-5f) << where;
                EXPECT_NEAR(got.tv, want.tv, 1e-5f) << where;
                EXPECT_EQ(got.colour, 0xFF000000u | want.grey * 0x010101u) << where;
            }
        }
    }
}

// A corner made on the near plane gets its own clip code: one that falls left of the screen is
// clipped there by the screen clipper.
TEST_F(PipelineTest, ANearPlaneCornerOffTheScreenIsClippedAtTheEdge) {
    // A at camera x -200, depth 30: the crossing towards B lies at x -188.6, screen x -887.
    Place(0, -200, -10, 30);
    Place(1, 10, -10, 400);
    Place(2, -10, 10, 400);
    CurrentUVRecord = {};
    DrawPolygon(UVRecord{}, PolygonWord(0, 1, 2, 2), 0x80808080);
    const auto triangles = PageTriangleCorners(0);
    ASSERT_FALSE(triangles.empty());
    bool onTheEdge = false;
    for (const auto& tri : triangles) {
        for (const host::TLVertex& v : tri) {
            EXPECT_GE(v.sx, 0.0f);
            EXPECT_LE(v.sx, 640.0f);
            onTheEdge |= v.sx == 0.0f;
        }
    }
    EXPECT_TRUE(onTheEdge);
}

TEST_F(PipelineTest, APolygonAcrossAScreenCornerDrawsNothing) {
    // Every corner outside, none outside every edge: x + y < 0 all over it.
    Place(0, -420, -190, 320);  // screen (-100, 50)
    Place(1, -270, -340, 320);  // screen (50, -100)
    Place(2, -420, -340, 320);  // screen (-100, -100)
    ASSERT_EQ(VertexBuffer[0].Code & VertexBuffer[1].Code & VertexBuffer[2].Code, 0u);
    DrawPolygon(UVRecord{}, PolygonWord(0, 1, 2, 2), 0);
    EXPECT_EQ(*ExecuteBuffer.VertexCount[0], 0u);
}

TEST_F(PipelineTest, ScreenClippingKeepsPerspectiveAndCornerLights) {
    // A quad crossing the right edge at two depths; corner lights 10, 20, 30, 40.
    const UVRecord record{{0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}};
    Place(0, 0, -50, 200);
    Place(1, 600, -50, 400);
    Place(2, 0, 50, 200);
    Place(3, 600, 50, 400);
    DrawPolygon(record, PolygonWord(0, 1, 2, 3), 0x281E140A);
    const auto triangles = PageTriangleCorners(0);
    ASSERT_FALSE(triangles.empty());
    for (const auto& t : triangles) {
        for (const host::TLVertex& v : t) {
            EXPECT_LE(v.sx, 640.0f);
            if (v.sx == 640.0f) {
                // On the edge camera x equals the depth, and u = camera x / 600 all over the
                // quad's plane.
                const float z = Projection.Near / v.rhw;
                const float xCamera = (640.0f - 320.0f) * z / 320.0f;
                EXPECT_NEAR(v.tu, xCamera / 600.0f, 2e-3f);
            }
        }
    }
    EXPECT_EQ(triangles[0][0].colour, 0xFF0A0A0Au) << "corner A keeps its own light";

    // Gouraud shading off: the clipped polygon takes A's light everywhere.
    FlushAllExecuteBuffers();
    GouraudShading = 0;
    DrawPolygon(record, PolygonWord(0, 1, 2, 3), 0x281E140A);
    for (const auto& t : PageTriangleCorners(0)) EXPECT_EQ(t[0].colour, 0xFF0A0A0Au);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(VertexBuffer[k].Light, 10.0f);
}

TEST_F(PipelineTest, GouraudOffLeavesAWholeQuadsLightsToTheBackEnd) {
    GouraudShading = 0;
    Place(0, -10, -10, 320);
    Place(1, 10, -10, 320);
    Place(2, -10, 10, 320);
    Place(3, 10, 10, 320);
    DrawPolygon(UVRecord{}, PolygonWord(0, 1, 2, 3), 0x281E140A);
    EXPECT_EQ(VertexBuffer[1].Light, 20.0f);
    EXPECT_EQ(VertexBuffer[3].Light, 40.0f);
    EXPECT_EQ(PageVertices(0).size(), 4u);
}

TEST_F(PipelineTest, APolygonListSelectsPagesOnlyWhenTheyChange) {
    UVTableEntry table[4] = {};
    table[1].Page = 1;
    table[2].Page = 1;
    table[3].Page = 2;
    UVTable = table;
    UVRecords[3] = {{0.25f, 0.25f, 0.5f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f}};
    Place(0, -10, -10, 320);
    Place(1, 10, -10, 320);
    Place(2, -10, 10, 320);
    Place(3, 10, 10, 320);
    const uint32_t quad = PolygonWord(0, 1, 2, 3);
    const uint32_t polygons[] = {quad, quad, quad, 0};
    const uint16_t textures[] = {0x1001, 0x2002, 0x3003};  // high bits are not the index
    const uint32_t lights[] = {0x80808080, 0x80808080, 0x80808080};
    DrawPolygonList(polygons, textures, lights);
    EXPECT_EQ(PageVertices(1).size(), 8u);
    EXPECT_EQ(PageVertices(2).size(), 4u);
    EXPECT_EQ(PageVertices(2)[0].tu, 0.25f);
    EXPECT_EQ(CurrentTexturePage, 2u);
    EXPECT_EQ(CurrentUVRecord.UV[2], 0.5f);
    // The first polygon of a list always selects its page, page 0 too, whatever the last list
    // left selected.
    const uint32_t one[] = {quad, 0};
    const uint16_t first[] = {0x0000};
    DrawPolygonList(one, first, lights);
    EXPECT_EQ(CurrentTexturePage, 0u);
    EXPECT_EQ(PageVertices(0).size(), 4u);
    EXPECT_EQ(PageVertices(2).size(), 4u) << "nothing more on the page the last list left";
}

}  // namespace
