// The world's scenery grid and its lighting: cells and absolute centres, the light curve, shade
// levels and the wet range, grid entries of the UV table, the UV conversion, the sky band, and
// the damaged world files that are refused.
#include "engine3d/world_shading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine3d/uv_table.h"
#include "platform/textures.h"
#include "tools/scenery_writer.h"

namespace {

constexpr uint32_t UV_AT_BYTES = 12;

// A world file: the grid header, the UV table (entries of three corners and a texture number),
// then the cells' parts.
std::vector<uint8_t> WorldFile(uint8_t columns, uint8_t rows, size_t uvEntries,
                               const std::vector<std::vector<tools::WorldPart>>& cells) {
    std::vector<uint8_t> file(4 + 4u * columns * rows, 0);
    file[2] = columns;
    file[3] = rows;
    const char* tag = "UV_TABLE";
    file.insert(file.end(), tag, tag + 8);
    for (size_t k = 0; k < uvEntries; ++k) {
        const uint8_t entry[12] = {0, 0, 1, 0, 63, 0, 0, 0, 0, 126, 0, 0};
        file.insert(file.end(), entry, entry + 12);
    }
    file.insert(file.end(), UV_AT_BYTES, 0);
    std::string error;
    EXPECT_TRUE(tools::AddSceneryCells(file, cells, &error)) << error;
    return file;
}

// A flat square of side 2 s at height y, seen from above, every polygon with UV entry `uv` and
// the shade level given.
tools::WorldPart Square(int16_t s, int16_t y, uint8_t shade, uint16_t uv = 0,
                        std::array<int16_t, 3> centre = {}) {
    tools::WmfPart shape;
    const uint8_t a = tools::AddVertex(shape, -s, -s, y), b = tools::AddVertex(shape, s, -s, y);
    const uint8_t c = tools::AddVertex(shape, s, s, y), d = tools::AddVertex(shape, -s, s, y);
    const tools::WmfPolygon up = tools::FacingQuad(shape, a, b, c, d, {0, 0, -1});
    tools::WorldPart part;
    part.vertices = shape.vertices;
    part.polygons.push_back({up.corners, uv, shade});
    part.centre = centre;
    return part;
}

ModelHeader* PartAt(std::vector<uint8_t>& file, int32_t cell) {
    uint32_t offset;
    std::memcpy(&offset, file.data() + 4 + 4 * cell, 4);
    return reinterpret_cast<ModelHeader*>(file.data() + offset);
}

class WorldShadingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorld();
        WetShading = 0;
        lightBytes = 4096;
    }
    void TearDown() override {
        ResetWorld();
        WetShading = 0;
        SpriteCount = 0;
    }
    // Shades the file in the arena, where light codes can reach the buffer behind it, and copies
    // the shaded bytes back.
    const char* Shade(std::vector<uint8_t>& file, const GridEntrySet& grid = {}) {
        std::fill(arena.begin(), arena.end(), 0xEE);
        std::copy(file.begin(), file.end(), arena.begin());
        light = arena.data() + LIGHT_AT;
        const char* why =
            ShadeWorld(arena.data(), static_cast<uint32_t>(file.size()), light, lightBytes, grid);
        std::copy(arena.begin(), arena.begin() + static_cast<ptrdiff_t>(file.size()), file.begin());
        return why;
    }
    static constexpr size_t LIGHT_AT = 32768;
    std::vector<uint8_t> arena = std::vector<uint8_t>(65536);
    uint8_t* light = nullptr;
    uint32_t lightBytes = 0;
};

TEST(LightCurve, KeepsTheEndsAndLiftsTheMiddle) {
    const int32_t cases[][2] = {{0, 0}, {127, 159}, {254, 255}, {255, 255}};
    for (const auto& c : cases) EXPECT_EQ(LightCurve(c[0]), c[1]) << c[0];
}

TEST(ShadeLevelLight, BlackAtZeroNormalAtSevenTwiceAtFifteen) {
    const int32_t cases[][3] = {{200, 0, 0}, {200, 7, 198}, {100, 15, 212}, {200, 15, 255}};
    for (const auto& c : cases) EXPECT_EQ(ShadeLevelLight(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

TEST(CornerLight, WetLightsLieBetween130And169AndDryOnesBetween16And250) {
    for (int wet = 0; wet < 2; ++wet) {
        WetShading = wet;
        int32_t least = 255, most = 0;
        for (float d = -1.0f; d <= 1.0f; d += 0.05f)
            for (int32_t x = -40000; x < 40000; x += 1237)
                for (bool object : {false, true}) {
                    const int32_t l = CornerLight(d, object, x, 3 * x + 517);
                    least = std::min(least, l);
                    most = std::max(most, l);
                }
        EXPECT_GE(least, wet ? 130 : 16);
        EXPECT_LE(most, wet ? 169 : 250);
        EXPECT_LT(least, wet ? 140 : 40) << "the range is used";
    }
    WetShading = 0;
}

// The corner light worked through by hand: t = trunc(127 d); L = 127 + t (127 - t for an
// object), clamped; the curve 255 - (M + M M / 255) / 2 with M = 255 - L; for the world the
// ripple f = cos x + sin z + cos(x/2) + sin(z/2) + cos(x/5) + sin(z/5) scaling L by
// (f / 2 + 12288) / 16384 x 4096 >> 12 (two ripples whose quarter falls just short of and just
// on a whole number); the clamp to 16..250 and the wet (L + 765) / 6.
TEST(CornerLight, FollowsTheCurveTheRippleAndTheWet) {
    struct Case {
        float d;
        bool object;
        int32_t x, z;
        int wet;
        int32_t light;
    };
    const Case cases[] = {
        {0.0f, false, 0, 0, 0, 178},  // 159, ripple f = 12288: x 4608 / 4096
        {0.0f, true, 0, 0, 0, 159},   // no ripple for an object
        {0.5f, false, 0, 0, 0, 241},  // t 63: L 190, curve 215
        {0.5f, true, 0, 0, 0, 88},    // the sun from the other side: L 64, curve 88
        {0.25f, false, 2048, 2048, 0, 174}, {0.25f, true, 2048, 2048, 0, 126},
        {1.0f, false, 0, 0, 0, 250},  // 255 x 4608 / 4096 = 286, clamped
        {1.0f, true, 0, 0, 0, 16},    // 0 clamped up
        {-1.0f, true, 0, 0, 0, 250},        {-1.0f, false, 0, 0, 0, 16},
        {0.0f, false, 1024, 1024, 0, 192},  // f = 0 + 4096 + 2896 + 2896 + 3316 + 2405
        {0.0f, false, 1024, 0, 0, 152},     // cosines of x only
        {0.0f, false, 0, 1024, 0, 218},     // sines of z only
        {0.0f, false, 2048, 0, 0, 115},     // f = -4096 + 0 + 3316 = -780
        {0.0f, false, 3000, -777, 0, 81},   {0.0f, false, 0, 0, 1, 157},   // (178 + 765) / 6
        {0.0f, false, 2048, 0, 1, 146},     {-1.0f, false, 0, 0, 1, 130},  // (16 + 765) / 6
        {0.0f, false, 1024, 0, 1, 152},     // (152 + 765) / 6 = 152.8, truncated
        {0.0f, false, 0, 320, 0, 194},   // f 15614: m 20095 / 4 = 5023, 159 x 5023 >> 12
        {0.0f, false, 0, 3808, 0, 193},  // f 15201: m 19888 / 4 = 4972, 159 x 4972 >> 12
    };
    for (const Case& c : cases) {
        WetShading = c.wet;
        EXPECT_EQ(CornerLight(c.d, c.object, c.x, c.z), c.light)
            << c.d << " object " << c.object << " at " << c.x << ", " << c.z << " wet " << c.wet;
    }
    WetShading = 0;
}

std::vector<const ModelHeader*>& Visited() {
    static std::vector<const ModelHeader*> list;
    return list;
}

TEST_F(WorldShadingTest, BuildsTheCellsAndLightsEveryPartFacingTheSunBrighter) {
    // Cell 0: a chain of a square seen from above and the same seen from below; cell 1 empty;
    // cell 3: a black square.
    tools::WorldPart below = Square(300, 0, 7, 0, {2, 3, 0});
    for (auto& p : below.polygons) std::swap(p.corners[1], p.corners[2]);
    auto file =
        WorldFile(2, 2, 1, {{Square(300, 0, 7, 0, {2, 3, 0}), below}, {}, {}, {Square(300, 0, 0)}});
    ASSERT_EQ(Shade(file), nullptr);
    EXPECT_EQ(World.Columns, 2);
    EXPECT_EQ(World.Rows, 2);
    EXPECT_EQ(World.Cells[1].Geometry, nullptr);
    EXPECT_EQ(World.Cells[3].CentreX, 64);
    EXPECT_EQ(World.Cells[3].CentreZ, 64);

    ModelHeader* lit = World.Cells[0].Geometry;
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->CentreX, 2);
    EXPECT_EQ(lit->CentreZ, 3);
    EXPECT_EQ(lit->PolygonCount, 1);
    EXPECT_EQ(lit->VertexCount, 6) << "two vertex records";
    EXPECT_EQ(lit->Radius, 424);
    ASSERT_EQ(PartLightCodes(lit), light) << "the first part fills the buffer from its start";
    ModelHeader* under = NextPart(lit);
    ASSERT_NE(under, nullptr);
    ModelHeader* black = World.Cells[3].Geometry;
    EXPECT_EQ(black->CentreX, 64) << "centres become absolute";
    int32_t litSum = 0, underSum = 0;
    for (int c = 0; c < 4; ++c) {
        litSum += PartLightCodes(lit)[c];
        underSum += PartLightCodes(under)[c];
        EXPECT_EQ(PartLightCodes(black)[c], 0) << "shade level 0";
    }
    EXPECT_GT(litSum, 2 * underSum) << "the face towards the sun is the brighter";
    EXPECT_EQ(light[12], 0) << "the rest of the buffer is emptied";

    Visited().clear();
    ForEachWorldPart(World, [](WorldGrid&, ModelHeader* part) { Visited().push_back(part); });
    EXPECT_EQ(Visited(), (std::vector<const ModelHeader*>{lit, under, black}));
}

// One part lit at load, each corner's light in index order b0..b3. The sun is (0.5, -0.5, 1.2)
// in the stored order x, z, y, a flat square's normal is along y and a wall's along x or z; a
// corner takes its vertex normal, else the edge normal before it, else the one after it, when that
// lies within 0.85 of the polygon's normal, and the polygon's normal otherwise.
TEST_F(WorldShadingTest, EachCornerIsLitByTheNormalItChoosesAndTheRippleWhereItLies) {
    struct Case {
        const char* name;
        std::vector<tools::WmfVertex> vertices;
        std::vector<tools::WorldPolygon> polygons;
        std::array<int16_t, 3> centre;
        int wet;
        std::vector<uint8_t> lights;
    };
    const std::vector<tools::WmfVertex> square = {
        {-300, -300, 0}, {300, -300, 0}, {-300, 300, 0}, {300, 300, 0}};
    // A wall across z, standing from height -300 to 300.
    const std::vector<tools::WmfVertex> wall = {
        {-300, 0, -300}, {300, 0, -300}, {-300, 0, 300}, {300, 0, 300}};
    // A floor from x -400 to 0 and a wall rising from its edge at x 0: a right-angled fold
    // (vertex normals 45 degrees off, the edges' towards the open corners 22.5 degrees off).
    const std::vector<tools::WmfVertex> fold = {{-400, 0, 0}, {-400, 400, 0}, {0, 0, 0},
                                                {0, 400, 0},  {0, 0, -400},   {0, 400, -400}};
    // The same with the second face folded back over the first (150 degrees): no smoothing.
    const std::vector<tools::WmfVertex> sharp = {{-400, 0, 0}, {-400, 400, 0},  {0, 0, 0},
                                                 {0, 400, 0},  {-346, 0, -200}, {-346, 400, -200}};
    const Case cases[] = {
        {"a square facing away from the sun, centre (2, 3): the ripple at each corner",
         square,
         {{{0, 2, 1, 3}, 0, 7}},
         {2, 3, 0},
         0,
         {33, 36, 30, 33}},
        {"the same in the wet", square, {{{0, 2, 1, 3}, 0, 7}}, {2, 3, 0}, 1, {131, 131, 130, 131}},
        {"the same at shade level 15",
         square,
         {{{0, 2, 1, 3}, 0, 15}},
         {2, 3, 0},
         0,
         {72, 78, 65, 72}},
        {"the same facing the sun: clamped at 250, then level 7",
         square,
         {{{0, 1, 2, 3}, 0, 7}},
         {2, 3, 0},
         0,
         {248, 248, 248, 248}},
        {"a wall facing -z, towards the sun's z",
         wall,
         {{{0, 1, 2, 3}, 0, 7}},
         {1, 2, 0},
         0,
         {248, 242, 248, 242}},
        {"a wall facing +z", wall, {{{0, 2, 1, 3}, 0, 7}}, {1, 2, 0}, 0, {138, 138, 132, 132}},
        {"a right-angled fold: vertex normals outside, edge normals at the fold",
         fold,
         {{{0, 1, 2, 3}, 0, 7}, {{2, 3, 4, 5}, 0, 7}},
         {0, 0, 0},
         0,
         {28, 31, 15, 16, 69, 77, 122, 135}},
        {"a sharp fold: the polygon normal at the fold",
         sharp,
         {{{0, 1, 2, 3}, 0, 7}, {{2, 3, 4, 5}, 0, 7}},
         {0, 0, 0},
         0,
         {28, 31, 29, 32, 246, 248, 241, 248}},
    };
    for (const Case& c : cases) {
        tools::WorldPart part;
        part.vertices = c.vertices;
        part.polygons = c.polygons;
        part.centre = c.centre;
        auto file = WorldFile(1, 1, 1, {{part}});
        WetShading = c.wet;
        ASSERT_EQ(Shade(file), nullptr) << c.name;
        WetShading = 0;
        const ModelHeader* lit = World.Cells[0].Geometry;
        ASSERT_NE(lit, nullptr) << c.name;
        const std::vector<uint8_t> got(PartLightCodes(lit), PartLightCodes(lit) + c.lights.size());
        EXPECT_EQ(got, c.lights) << c.name;
    }
}

// The ripple follows where a corner lies in the world: a square whose part is centred at (40, 7)
// in units of 256 lights as the same square placed 40 x 256 and 7 x 256 off a part at 0.
TEST_F(WorldShadingTest, TheRippleFollowsTheCornersWorldPosition) {
    auto lights = [this](int16_t dx, int16_t dz, std::array<int16_t, 3> centre) {
        tools::WorldPart part;
        part.vertices = {{static_cast<int16_t>(dx - 300), static_cast<int16_t>(dz - 300), 0},
                         {static_cast<int16_t>(dx + 300), static_cast<int16_t>(dz - 300), 0},
                         {static_cast<int16_t>(dx - 300), static_cast<int16_t>(dz + 300), 0},
                         {static_cast<int16_t>(dx + 300), static_cast<int16_t>(dz + 300), 0}};
        part.polygons = {{{0, 1, 2, 3}, 0, 7}};
        part.centre = centre;
        auto file = WorldFile(1, 1, 1, {{part}});
        EXPECT_EQ(Shade(file), nullptr);
        const ModelHeader* lit = World.Cells[0].Geometry;
        return std::vector<uint8_t>(PartLightCodes(lit), PartLightCodes(lit) + 4);
    };
    const std::vector<uint8_t> centred = lights(0, 0, {40, 7, 0});
    EXPECT_EQ(centred, lights(40 * 256, 7 * 256, {0, 0, 0}));
    EXPECT_NE(centred, lights(0, 0, {0, 0, 0})) << "the ripple differs there";
}

// A part is shaded from its own polygons only: whatever lies after its polygon list (the next
// part of its chain, or words naming its own vertices) leaves its vertex normals, and so its
// lights, those of the right-angled fold shaded alone.
TEST_F(WorldShadingTest, APartIsShadedFromItsOwnPolygonsOnly) {
    tools::WorldPart fold;
    fold.vertices = {{-400, 0, 0}, {-400, 400, 0}, {0, 0, 0},
                     {0, 400, 0},  {0, 0, -400},   {0, 400, -400}};
    fold.polygons = {{{0, 1, 2, 3}, 0, 7}, {{2, 3, 4, 5}, 0, 7}};
    // The fold's floor once more, as a part of its own.
    tools::WorldPart floor;
    floor.vertices = {fold.vertices.begin(), fold.vertices.begin() + 4};
    floor.polygons = {{{0, 1, 2, 3}, 0, 7}};
    struct Case {
        const char* name;
        std::vector<tools::WorldPart> chain;
        std::vector<uint8_t> after;  // bytes put after the file's last part
    };
    const Case cases[] = {
        {"the fold alone", {fold}, {}},
        {"the fold with the floor as the next part of its chain", {fold, floor}, {}},
        {"the fold followed by its floor turned over and its wall again",
         {fold},
         {1, 0, 3, 2, 2, 3, 4, 5, 3, 2, 5, 4}},
    };
    for (const Case& c : cases) {
        auto file = WorldFile(1, 1, 1, {c.chain});
        file.insert(file.end(), c.after.begin(), c.after.end());
        ASSERT_EQ(Shade(file), nullptr) << c.name;
        const ModelHeader* lit = World.Cells[0].Geometry;
        ASSERT_NE(lit, nullptr) << c.name;
        ASSERT_EQ(lit->PolygonCount, 2) << c.name;
        const std::vector<uint8_t> got(PartLightCodes(lit), PartLightCodes(lit) + 8);
        EXPECT_EQ(got, (std::vector<uint8_t>{28, 31, 15, 16, 69, 77, 122, 135})) << c.name;
    }
}

TEST_F(WorldShadingTest, EntriesSelectedByTheSectionGridsAreMarked) {
    auto file = WorldFile(1, 1, 3, {{Square(100, 0, 7)}});
    GridEntrySet grid{};
    grid.Mark(1);
    grid.Mark(0x7001);  // the shade bits do not count
    ASSERT_EQ(Shade(file, grid), nullptr);
    const size_t uv = 4 + 4 + 8;
    uint16_t words[3];
    for (int k = 0; k < 3; ++k) std::memcpy(&words[k], file.data() + uv + 12 * k + 6, 2);
    EXPECT_EQ(words[0], 0);
    EXPECT_EQ(words[1], GRID_ENTRY_MARK);
    EXPECT_EQ(words[2], 0);
}

TEST_F(WorldShadingTest, DamagedWorldFilesAreRefusedAndLeaveNoWorld) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        uint32_t lightBytes;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a grid of 19 x 18 cells", [](auto& f) { f[2] = 19, f[3] = 18; }, 4096, "342 cells"},
        {"a grid larger than the file", [](auto& f) { f[2] = 200, f[3] = 1; }, 4096,
         "past the end"},
        {"a cell past the end", [](auto& f) { f[4] = 0xF0, f[5] = 0xFF; }, 4096, "outside"},
        {"a vertex the part lacks",
         [](auto& f) {
             ModelHeader* p = PartAt(f, 0);
             reinterpret_cast<uint8_t*>(p)[p->PolygonsOffset] = 9;
         },
         4096, "vertex it lacks"},
        {"a UV entry past the table",
         [](auto& f) {
             ModelHeader* p = PartAt(f, 0);
             reinterpret_cast<uint8_t*>(p)[p->TextureOffset] = 2;
         },
         4096, "UV entry 2 of 1"},
        {"the UV table's end entry",
         [](auto& f) {
             ModelHeader* p = PartAt(f, 0);
             reinterpret_cast<uint8_t*>(p)[p->TextureOffset] = 1;
         },
         4096, "UV entry 1 of 1"},
        {"more lit polygons than the buffer holds", [](auto&) {}, 4, "buffer holds 1"},
        {"a part in two chains", [](auto& f) { std::memcpy(f.data() + 8, f.data() + 4, 4); }, 4096,
         "two chains"},
        {"a chain linking outside", [](auto& f) { PartAt(f, 0)->NextOffset = 30000; }, 4096,
         "links outside"},
        {"a file cut inside its header", [](auto& f) { f.resize(3); }, 4096, "too short"},
    };
    for (const Case& c : cases) {
        auto file = WorldFile(2, 1, 1, {{Square(100, 0, 7)}, {Square(50, 0, 7)}});
        c.damage(file);
        lightBytes = c.lightBytes;
        const char* why = Shade(file);
        ASSERT_NE(why, nullptr) << c.name;
        EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(World.Columns * World.Rows, 0) << c.name;
    }
}

TEST_F(WorldShadingTest, AWorldOfItsHeaderAloneHasNoCells) {
    std::vector<uint8_t> file = {0, 0, 0, 0};
    EXPECT_EQ(Shade(file), nullptr);
    EXPECT_EQ(World.Columns * World.Rows, 0);
}

TEST_F(WorldShadingTest, FourLightBytesAPolygonAreEnough) {
    struct Case {
        uint32_t lightBytes;
        bool shaded;
    };
    for (const Case c : {Case{8, true}, Case{7, false}}) {
        auto file = WorldFile(2, 1, 1, {{Square(100, 0, 7)}, {Square(50, 0, 7)}});
        lightBytes = c.lightBytes;
        EXPECT_EQ(Shade(file) == nullptr, c.shaded) << c.lightBytes << " bytes for two polygons";
        EXPECT_EQ(World.Columns * World.Rows, c.shaded ? 2 : 0) << c.lightBytes;
    }
    // A part of no polygons (its list ends at once) after them needs no light bytes, also with
    // the buffer full.
    for (const Case c : {Case{8, true}, Case{7, false}}) {
        auto file =
            WorldFile(3, 1, 1, {{Square(100, 0, 7)}, {Square(50, 0, 7)}, {Square(20, 0, 7)}});
        ModelHeader* bare = PartAt(file, 2);
        std::memset(reinterpret_cast<uint8_t*>(bare) + bare->PolygonsOffset, 0, 4);
        lightBytes = c.lightBytes;
        EXPECT_EQ(Shade(file) == nullptr, c.shaded) << c.lightBytes << " bytes, a bare part last";
        EXPECT_EQ(World.Columns * World.Rows, c.shaded ? 3 : 0) << c.lightBytes;
    }
}

// A part lit on its own (as the object loaders do) takes its four light bytes at the buffer's
// fill point; with fewer than four left, or no buffer, it is refused and nothing is written.
TEST_F(WorldShadingTest, LightModelTakesFourBytesAtTheFillPointOrWritesNothing) {
    auto file = WorldFile(1, 1, 1, {{Square(100, 0, 7)}});
    ASSERT_EQ(Shade(file), nullptr);
    ModelHeader* part = World.Cells[0].Geometry;
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->PolygonCount, 1);
    struct Case {
        const char* what;
        bool buffer;
        uint32_t bytes, fill;
        bool lit;
    };
    const Case cases[] = {
        {"four bytes left", true, 12, 8, true}, {"three bytes left", true, 11, 8, false},
        {"a full buffer", true, 12, 12, false}, {"filled past its end", true, 12, 13, false},
        {"no buffer", false, 4096, 0, false},
    };
    uint8_t* const buffer = arena.data() + LIGHT_AT + 1024;
    for (const Case& c : cases) {
        std::fill(buffer, buffer + 64, uint8_t{0xEE});
        const uint8_t* before = PartLightCodes(part);
        LightBuffer = {c.buffer ? buffer : nullptr, c.bytes, c.fill};
        ShadeModel(part);
        EXPECT_EQ(LightModel(part, true), c.lit) << c.what;
        EXPECT_EQ(LightBuffer.Fill, c.fill + (c.lit ? 4 : 0)) << c.what;
        if (c.lit) {
            EXPECT_EQ(PartLightCodes(part), buffer + c.fill) << c.what;
        } else {
            EXPECT_EQ(PartLightCodes(part), before) << c.what;
        }
        EXPECT_TRUE(std::all_of(buffer + c.fill + (c.lit ? 4 : 0), buffer + 64,
                                [](uint8_t b) { return b == 0xEE; }))
            << c.what << ": bytes past the part's own";
        EXPECT_TRUE(std::all_of(buffer, buffer + std::min<uint32_t>(c.fill, 64),
                                [](uint8_t b) { return b == 0xEE; }))
            << c.what << ": bytes before the fill point";
    }
}

class UVTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpriteCount = 3;
        SpriteTable[2] = SpriteFrame{};
        SpriteTable[2].X = 64;
        SpriteTable[2].Y = 128;
        SpriteTable[2].Unused = 0xABCD;
        SpriteTable[2].Page = 3;
    }
    void TearDown() override {
        SpriteCount = 0;
        UVTable = nullptr;
    }
    // Entries of the three corners (0, 0), (63, 0), (0, 63 at twice the scale) on texture 1.
    static std::vector<uint8_t> Table(size_t entries, uint16_t texture = 1) {
        std::vector<uint8_t> t;
        for (size_t k = 0; k < entries; ++k) {
            const uint8_t e[12] = {0, 0, static_cast<uint8_t>(texture), 0, 63, 0, 0, 0, 0, 126,
                                   0, 0};
            t.insert(t.end(), e, e + 12);
        }
        t.insert(t.end(), 12, 0);
        return t;
    }
    static std::array<uint16_t, 6> Words(const std::vector<uint8_t>& t, size_t k) {
        std::array<uint16_t, 6> w{};
        std::memcpy(w.data(), t.data() + 12 * k, 12);
        return w;
    }
};

uint16_t Corner(int u, int v) {
    return static_cast<uint16_t>(u | v << 8);
}

TEST_F(UVTableTest, PlainAndGridEntriesTakeTheSpritePlaceAndSquareUp) {
    auto table = Table(2);
    const uint16_t mark = GRID_ENTRY_MARK;
    std::memcpy(table.data() + 12 + 6, &mark, 2);
    ASSERT_EQ(GenerateUVTable(table.data(), static_cast<uint32_t>(table.size()), 1), nullptr);
    EXPECT_EQ(UVTable, reinterpret_cast<UVTableEntry*>(table.data()));
    const auto plain = Words(table, 0);
    EXPECT_EQ(plain[0], Corner(64, 128));
    EXPECT_EQ(plain[2], Corner(127, 128));
    EXPECT_EQ(plain[4], Corner(64, 191));
    EXPECT_EQ(plain[5], Corner(127, 191)) << "the opposite corner";
    EXPECT_EQ(plain[1], 0xABCD);
    EXPECT_EQ(plain[3], 3) << "the page";
    const auto grid = Words(table, 1);
    EXPECT_EQ(grid[0], Corner(64, 128));
    EXPECT_EQ(grid[2], Corner(64, 191)) << "rotated and swapped: the first edge runs along v";
    EXPECT_EQ(grid[4], Corner(127, 128));
    EXPECT_EQ(grid[5], Corner(127, 191));
    EXPECT_FLOAT_EQ(UVRecords[0].UV[0], 64.5f / 256);
    EXPECT_FLOAT_EQ(UVRecords[0].UV[7], 191.5f / 256);
    EXPECT_FLOAT_EQ(UVRecords[1].UV[3], 191.5f / 256);
}

TEST_F(UVTableTest, TheEndEntryIsNotConvertedNorItsRecordFilled) {
    // A sprite at the end entry's texture number 0, so that an end entry taken as an entry
    // would no longer be all zeros.
    SpriteTable[1] = SpriteFrame{};
    SpriteTable[1].X = 5;
    SpriteTable[1].Y = 9;
    SpriteTable[1].Unused = 0x1234;
    SpriteTable[1].Page = 6;
    for (const size_t entries : {size_t{2}, size_t{UV_RECORD_COUNT}}) {
        auto table = Table(entries);
        if (entries < UV_RECORD_COUNT) UVRecords[entries].UV[0] = -1.0f;
        ASSERT_EQ(GenerateUVTable(table.data(), static_cast<uint32_t>(table.size()), 1), nullptr)
            << entries << " entries fit";
        EXPECT_EQ(Words(table, entries - 1)[5], Corner(127, 191)) << entries << ": the last entry";
        EXPECT_EQ(Words(table, entries), (std::array<uint16_t, 6>{})) << entries << ": the end";
        if (entries < UV_RECORD_COUNT) {
            EXPECT_EQ(UVRecords[entries].UV[0], -1.0f) << "no record for the end entry";
        }
    }
    SpriteTable[1] = SpriteFrame{};
}

TEST_F(UVTableTest, TablesThatDoNotFitAreRefusedUntouched) {
    struct Case {
        const char* name;
        std::vector<uint8_t> table;
        std::string reason;
    };
    std::vector<uint8_t> endless = Table(3);
    endless.resize(endless.size() - 12);
    const std::vector<Case> cases = {
        {"4097 entries", Table(4097), "4097 entries"},
        {"no end", endless, "no end"},
        {"a sprite past the table", Table(2, 2), "sprite 3"},
    };
    for (const Case& c : cases) {
        auto table = c.table;
        const char* why = GenerateUVTable(table.data(), static_cast<uint32_t>(table.size()), 1);
        ASSERT_NE(why, nullptr) << c.name;
        EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(table, c.table) << c.name;
    }
}

std::vector<uint8_t> domeBlock;
uint8_t* DomeAlloc(uint32_t bytes) {
    domeBlock.assign(bytes + 16, 0);
    return domeBlock.data();
}

TEST(BuildDomeMesh, ABandOfQuadsAroundTheAxisOnOneSprite) {
    SpriteTable[5] = SpriteFrame{};
    SpriteTable[5].X = 128;
    SpriteTable[5].Y = 64;
    SpriteTable[5].Page = 7;
    ModelLoaderHooks.BlockAlloc = DomeAlloc;
    const ModelHeader* dome = BuildDomeMesh(5, 16, -640, 576);
    ModelLoaderHooks = {};
    ASSERT_NE(dome, nullptr);
    EXPECT_EQ(dome->PolygonCount, 16);
    EXPECT_EQ(dome->VertexCount, 32) << "the origin vertex is not counted";
    EXPECT_EQ(dome->Radius, 4096);
    EXPECT_EQ(dome->NextOffset, 0);
    const auto* v = reinterpret_cast<const int16_t*>(PartVertices(dome));
    const int16_t expected[][3] = {{4096, 0, -640}, {4096, 0, 576}};
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v[3 * k + i], expected[k][i]);
    EXPECT_EQ(v[3 * 8], 0) << "a quarter turn round";
    EXPECT_EQ(v[3 * 8 + 1], 4096);
    // Every segment: a low and a high vertex above the same point of the unit circle, a
    // sixteenth of a turn on from the last; then the origin.
    for (int i = 0; i < 16; ++i) {
        const int16_t* low = v + 3 * (2 * i);
        const int16_t* high = low + 3;
        const double turn = 2 * 3.14159265358979 * i / 16;
        EXPECT_NEAR(low[0], 4096 * std::cos(turn), 2) << "segment " << i;
        EXPECT_NEAR(low[1], 4096 * std::sin(turn), 2) << "segment " << i;
        EXPECT_EQ(low[2], -640) << "segment " << i;
        EXPECT_EQ(high[0], low[0]) << "segment " << i;
        EXPECT_EQ(high[1], low[1]) << "segment " << i;
        EXPECT_EQ(high[2], 576) << "segment " << i;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(v[3 * 32 + i], 0) << "the origin vertex";
    EXPECT_EQ(PartPolygons(dome)[0], PolygonWord(0, 2, 1, 3));
    EXPECT_EQ(PartPolygons(dome)[15], PolygonWord(30, 0, 31, 1)) << "closing the ring";
    EXPECT_EQ(PartPolygons(dome)[16], 0u);
    const TextureRecord& record = PartTextures(dome)[9];
    EXPECT_EQ(record.Page, 7);
    EXPECT_FLOAT_EQ(record.UV.UV[0], 128.5f / 256);
    EXPECT_FLOAT_EQ(record.UV.UV[1], 65.5f / 256);
    EXPECT_FLOAT_EQ(record.UV.UV[2], 191.5f / 256) << "corner 1 at X + 63, Y + 1";
    EXPECT_FLOAT_EQ(record.UV.UV[3], 65.5f / 256);
    EXPECT_FLOAT_EQ(record.UV.UV[4], 128.5f / 256) << "corner 2 at X, Y + 63";
    EXPECT_FLOAT_EQ(record.UV.UV[5], 127.5f / 256);
    EXPECT_FLOAT_EQ(record.UV.UV[6], 191.5f / 256);
    EXPECT_FLOAT_EQ(record.UV.UV[7], 127.5f / 256);
    for (int k = 0; k < 64; ++k) EXPECT_EQ(PartLightCodes(dome)[k], 127);
    EXPECT_EQ(BuildDomeMesh(5, 128, 0, 1), nullptr) << "256 vertices do not fit a part";
}

TEST(BuildDomeMesh, AnySpriteOfTheTableAndOneTo127Segments) {
    struct Case {
        int32_t sprite, segments;
        bool built;
    };
    const Case cases[] = {
        {0, 16, true},   {SPRITE_TABLE_SIZE - 1, 16, true}, {SPRITE_TABLE_SIZE, 16, false},
        {-1, 16, false}, {5, 1, true},                      {5, 0, false},
        {5, 127, true},  {5, 128, false},
    };
    ModelLoaderHooks.BlockAlloc = DomeAlloc;
    for (const Case& c : cases) {
        const ModelHeader* dome = BuildDomeMesh(c.sprite, c.segments, 0, 100);
        EXPECT_EQ(dome != nullptr, c.built) << c.sprite << ", " << c.segments;
        if (dome != nullptr) {
            EXPECT_EQ(dome->PolygonCount, c.segments);
        }
    }
    ModelLoaderHooks = {};
}

}  // namespace
