// The wheel meshes and their spin lighting.
#include "engine3d/car_wheels.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine3d/car_models.h"
#include "engine3d/pipeline.h"
#include "tests/support/data_root_pool.h"

namespace {

class CarWheelsTest : public testing_support::DataRootPoolTest {
protected:
    void SetUp() override {
        StartPool(256);
        ResetModelTable();
    }
    void TearDown() override {
        ResetModelTable();
        StopPool();
    }
    static std::vector<uint32_t> Polygons(const ModelHeader* part) {
        std::vector<uint32_t> out;
        for (const uint32_t* p = PartPolygons(part); *p != 0; ++p) out.push_back(*p);
        return out;
    }
    static std::vector<int32_t> Lights(int32_t ring, int32_t points) {
        std::vector<int32_t> out;
        for (int32_t k = 0; k < points; ++k)
            out.push_back(static_cast<int32_t>(VertexBuffer[ring * points + k].Light));
        return out;
    }
};

TEST_F(CarWheelsTest, TheFourMeshes) {
    ModelTable.Count = 3;
    WheelMeshBase = 3;
    ASSERT_TRUE(BuildWheelMeshes());
    ASSERT_EQ(ModelTable.Count, 7);
    struct Case {
        int vertices, polygons;
    };
    const Case cases[WHEEL_MESH_COUNT] = {{66, 58}, {36, 30}, {28, 22}, {14, 10}};
    for (int m = 0; m < WHEEL_MESH_COUNT; ++m) {
        const ModelHeader* mesh = ModelTable.Models[3 + m];
        EXPECT_EQ(mesh->VertexCount, cases[m].vertices) << m;
        EXPECT_EQ(mesh->PolygonCount, cases[m].polygons) << m;
        EXPECT_EQ(Polygons(mesh).size(), static_cast<size_t>(cases[m].polygons)) << m;
        EXPECT_EQ(mesh->PolygonsOffset % 4, 0) << m;
        EXPECT_EQ(mesh->TextureOffset, 0) << m;
    }
    // Ring 0 of mesh 0: profile point 2 (-16, -36) at angle 0, enlarged by 31 / 30.
    const auto* v = reinterpret_cast<const int16_t*>(PartVertices(ModelTable.Models[3]));
    EXPECT_EQ(v[3 * 2], -16);
    EXPECT_EQ(v[3 * 2 + 1], -37);
    EXPECT_EQ(v[3 * 2 + 2], 0);
    ModelTable.Count = MODEL_TABLE_SIZE - 3;
    EXPECT_FALSE(BuildWheelMeshes()) << "no room for four more";
    ModelTable.Count = MODEL_TABLE_SIZE - 4;
    EXPECT_TRUE(BuildWheelMeshes()) << "room for exactly four";
    EXPECT_EQ(ModelTable.Count, MODEL_TABLE_SIZE);
}

// Ring n closes the wheel at angle n x step: 10 x 410 = 4100, taken modulo 4096 as 4, so point 2
// (-16, -36) of the ten-segment mesh lies at (-16, -37, -1) there after the 31 / 30.
TEST_F(CarWheelsTest, TheLastRingLiesJustPastAWholeTurn) {
    ModelTable.Count = 0;
    WheelMeshBase = 0;
    ASSERT_TRUE(BuildWheelMeshes());
    const auto* v = reinterpret_cast<const int16_t*>(PartVertices(ModelTable.Models[0]));
    const int k = 10 * 6 + 2;
    EXPECT_EQ(v[3 * k], -16);
    EXPECT_EQ(v[3 * k + 1], -37);
    EXPECT_EQ(v[3 * k + 2], -1);
}

TEST_F(CarWheelsTest, RingZeroHoldsEveryProfilePointEnlarged) {
    ModelTable.Count = 0;
    WheelMeshBase = 0;
    ASSERT_TRUE(BuildWheelMeshes());
    // Profile points (lateral, radius) at angle 0, each times 31 / 30: the radius lies along
    // the second component and the third is 0.
    using Points = std::vector<std::array<int16_t, 2>>;
    const Points a = {{-18, -17}, {-23, -31}, {-16, -37}, {16, -37}, {23, -31}, {18, -17}};
    const Points b = {{-23, -17}, {-23, -37}, {23, -37}, {23, -17}};
    const Points c = {{-23, -37}, {23, -37}};
    const Points* profiles[WHEEL_MESH_COUNT] = {&a, &b, &b, &c};
    for (int m = 0; m < WHEEL_MESH_COUNT; ++m) {
        const auto* v = reinterpret_cast<const int16_t*>(PartVertices(ModelTable.Models[m]));
        for (size_t k = 0; k < profiles[m]->size(); ++k) {
            const std::array<int16_t, 3> vertex = {v[3 * k], v[3 * k + 1], v[3 * k + 2]};
            const std::array<int16_t, 3> expected = {(*profiles[m])[k][0], (*profiles[m])[k][1], 0};
            EXPECT_EQ(vertex, expected) << "mesh " << m << ", point " << k;
        }
    }
}

TEST_F(CarWheelsTest, SixSegmentCaps) {
    const int32_t p = 4;
    const std::vector<uint32_t> list = Polygons(LatheMesh(WheelProfileB, p, 6));
    ASSERT_EQ(list.size(), 22u);
    // The 18 tread and side quads, the last band closing onto ring 0.
    EXPECT_EQ(list[0], PolygonWord(0, 1, p, p + 1));
    EXPECT_EQ(list[17], PolygonWord(5 * p + 2, 5 * p + 3, 2, 3));
    // The caps on profile point 0, then on point P - 1.
    EXPECT_EQ(list[18], PolygonWord(0, p, 5 * p, 4 * p));
    EXPECT_EQ(list[19], PolygonWord(p, 2 * p, 4 * p, 3 * p));
    EXPECT_EQ(list[20], PolygonWord(5 * p + 3, 4 * p + 3, 3, p + 3));
}

// Seven segments: i and j meet at 2 and 4, where j - 1 > i + 1 no longer holds, so each cap has
// two quads and the mesh (4 - 1) x 7 + 4 polygons.
TEST_F(CarWheelsTest, SevenSegmentCapsStopWhereTheirEndsMeet) {
    const int32_t p = 4;
    const ModelHeader* mesh = LatheMesh(WheelProfileB, p, 7);
    EXPECT_EQ(mesh->VertexCount, 32);
    EXPECT_EQ(mesh->PolygonCount, 25);
    const std::vector<uint32_t> list = Polygons(mesh);
    ASSERT_EQ(list.size(), 25u);
    EXPECT_EQ(list[20], PolygonWord(6 * p + 2, 6 * p + 3, 2, 3)) << "the last band";
    EXPECT_EQ(list[21], PolygonWord(0, p, 6 * p, 5 * p));
    EXPECT_EQ(list[22], PolygonWord(p, 2 * p, 5 * p, 4 * p));
    EXPECT_EQ(list[23], PolygonWord(6 * p + 3, 5 * p + 3, 3, p + 3));
    EXPECT_EQ(list[24], PolygonWord(5 * p + 3, 4 * p + 3, p + 3, 2 * p + 3));
}

TEST_F(CarWheelsTest, TheBandMovesRoundTheTread) {
    // Spin 0, 10 segments: w runs 51, 102, 153, 204, 255, 204, 153 ... and lies above 194 on
    // rings 3, 4 and 5.
    LightWheel6(0, 10);
    struct Ring {
        int32_t ring;
        std::vector<int32_t> lights;
    };
    const Ring rings[] = {
        {0, {0, 16, 96, 80, 16, 0}},  // the fixed highlight at ring 0
        {1, {0, 16, 48, 32, 16, 0}},   {2, {0, 16, 16, 0, 16, 0}},
        {3, {0, 16, 26, 10, 16, 0}},    // b 10
        {4, {32, 16, 77, 61, 16, 32}},  // b 61
        {5, {80, 16, 26, 10, 16, 80}},  // b 10; the rim's highlight half a turn away
        {6, {32, 16, 16, 0, 16, 32}},  {7, {0, 16, 16, 0, 16, 0}},
        {8, {0, 16, 16, 0, 16, 0}},    {9, {0, 16, 48, 32, 16, 0}},
        {10, {0, 16, 96, 80, 16, 0}},  // ring 10 closes onto ring 0
    };
    for (const Ring& r : rings) EXPECT_EQ(Lights(r.ring, 6), r.lights) << "ring " << r.ring;
    // Spin 4095: w 511 folds to 0 with the step negated, and reflects at 0 to 51 on ring 0.
    std::vector<int32_t> first;
    for (int32_t r = 0; r <= 10; ++r) {
        const auto lights = Lights(r, 6);
        first.insert(first.end(), lights.begin(), lights.end());
    }
    LightWheel6(4095, 10);
    for (int32_t r = 0; r <= 10; ++r) {
        const auto lights = Lights(r, 6);
        EXPECT_TRUE(std::equal(lights.begin(), lights.end(), first.begin() + 6 * r)) << r;
    }
}

// The band starts from the spin: spin 1024 gives w 128; spin 2048 gives w 256, which folds back
// to 255 only for the two-point wheel and otherwise wraps to 0, as at spin 0.
TEST_F(CarWheelsTest, TheBandStartsWhereTheSpinPutsIt) {
    struct Case {
        void (*light)(int32_t spin, int32_t segments);
        int32_t spin, segments, points, ring;
        std::vector<int32_t> lights;
    };
    const Case cases[] = {
        // step 51: w 179, 230 (b 36), 281 -> 229 (b 35)
        {LightWheel6, 1024, 10, 6, 0, {0, 16, 96, 80, 16, 0}},
        {LightWheel6, 1024, 10, 6, 1, {0, 16, 84, 68, 16, 0}},
        {LightWheel6, 1024, 10, 6, 2, {0, 16, 51, 35, 16, 0}},
        // step 64: w 192, 256 -> 254 (b 32), 190
        {LightWheel4, 1024, 8, 4, 1, {0, 64, 48, 0}},
        {LightWheel4, 1024, 8, 4, 2, {0, 16, 0, 0}},
        // w 0 as at spin 0: b 61 on ring 4
        {LightWheel6, 2048, 10, 6, 4, {32, 16, 77, 61, 16, 32}},
        // w 255, step -85: 170, 85, 0, 85, 170, 255 (b 51), 170
        {LightWheel2, 2048, 6, 2, 2, {0, 0}},
        {LightWheel2, 2048, 6, 2, 5, {51, 51}},
        // spin 2056 gives w 257, past 256: folded to 254 with the step negated, 203 on ring 0
        // (b 9)
        {LightWheel6, 2056, 10, 6, 0, {0, 16, 105, 89, 16, 0}},
        // step -64: 190, 126, 62, -2 -> 2, 66, 130, 194, 258 -> 252 on ring 7 (b 30)
        {LightWheel4, 2056, 8, 4, 7, {0, 62, 46, 0}},
    };
    for (const Case& c : cases) {
        c.light(c.spin, c.segments);
        EXPECT_EQ(Lights(c.ring, c.points), c.lights)
            << "spin " << c.spin << ", " << c.segments << " segments, ring " << c.ring;
    }
}

TEST_F(CarWheelsTest, EachRoutineLightsItsMeshsVerticesAndNoMore) {
    struct Case {
        void (*light)(int32_t spin, int32_t segments);
        int32_t segments, vertices;
    };
    const Case cases[] = {
        {LightWheel6, 10, 66}, {LightWheel4, 8, 36}, {LightWheel4, 6, 28}, {LightWheel2, 6, 14}};
    for (const Case& c : cases) {
        for (int32_t k = 0; k <= c.vertices; ++k) VertexBuffer[k].Light = -1.0f;
        c.light(1000, c.segments);
        for (int32_t k = 0; k < c.vertices; ++k)
            EXPECT_GE(VertexBuffer[k].Light, 0.0f) << c.vertices << " vertices, vertex " << k;
        EXPECT_EQ(VertexBuffer[c.vertices].Light, -1.0f) << c.vertices << " vertices: the next one";
    }
}

// LightWheel4 ring by ring: 8 segments step 64, w 64, 128, 192, 254, 190, 126, 62, 2, 66 with
// b 32 on ring 3; 6 segments step 85, w 85, 170, 255, 170, 85, 0, 85 with b 33 on ring 2. Each
// ring reads E, b + highlight + 16, b + highlight, E, E the highlight half a turn on.
TEST_F(CarWheelsTest, TheFourPointWheelsRingByRing) {
    using Rings = std::vector<std::vector<int32_t>>;
    struct Case {
        int32_t segments;
        Rings rings;
    };
    const Case cases[] = {
        {8,
         {{0, 80, 64, 0},
          {0, 32, 16, 0},
          {0, 16, 0, 0},
          {16, 48, 32, 16},
          {64, 16, 0, 64},
          {16, 16, 0, 16},
          {0, 16, 0, 0},
          {0, 32, 16, 0},
          {0, 80, 64, 0}}},
        {6,
         {{0, 80, 64, 0},
          {0, 16, 0, 0},
          {0, 49, 33, 0},
          {64, 16, 0, 64},
          {0, 16, 0, 0},
          {0, 16, 0, 0},
          {0, 80, 64, 0}}},
    };
    for (const Case& c : cases) {
        LightWheel4(0, c.segments);
        for (size_t r = 0; r < c.rings.size(); ++r)
            EXPECT_EQ(Lights(static_cast<int32_t>(r), 4), c.rings[r])
                << c.segments << " segments, ring " << r;
    }
}

TEST_F(CarWheelsTest, TheOtherProfiles) {
    LightWheel4(0, 8);  // step 64: w 64, 128, 192, 256 -> 254 on ring 3: b 32
    EXPECT_EQ(Lights(0, 4), (std::vector<int32_t>{0, 80, 64, 0}));
    EXPECT_EQ(Lights(3, 4), (std::vector<int32_t>{16, 48, 32, 16}));
    LightWheel2(0, 6);  // step 85: w 85, 170, 255 on ring 2: b 51
    EXPECT_EQ(Lights(2, 2), (std::vector<int32_t>{51, 51}));
    EXPECT_EQ(Lights(0, 2), (std::vector<int32_t>{0, 0}));
}

}  // namespace
