// The model part drawers: chains and masks, the light table around lit parts, world parts with
// and without light codes, far models, sprite quads, wet wheels and flat-coloured parts.
#include "engine3d/model_drawers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "engine3d/geometry.h"
#include "engine3d/light_table.h"
#include "engine3d/uv_table.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/textures.h"
#include "platform/triangle_emit.h"
#include "tests/support/page_buffers.h"
#include "tools/test_shapes.h"
#include "tools/wmf_writer.h"

namespace {

using testing_support::PageVertices;

constexpr uint32_t POOL_KB = 512;
constexpr int32_t SPRITE_A = 1000, SPRITE_B = 1001;

std::vector<uint8_t> fileBytes;

// The loader's file: a pool block holding fileBytes.
uint8_t* FromMemory(const char*, uint32_t* size) {
    uint8_t* block = AllocMemory(static_cast<uint32_t>(fileBytes.size()));
    std::memcpy(block, fileBytes.data(), fileBytes.size());
    *size = static_cast<uint32_t>(fileBytes.size());
    return block;
}

int32_t Textures(const char* name) {
    return name[4] == 'A' ? SPRITE_A : SPRITE_B;
}

// A part of four vertices at (+-10, +-10, 0) and one quad facing -z, with `extra` bytes of
// texture data after its polygon list; 4-byte aligned storage.
struct QuadPart {
    std::vector<uint32_t> words;
    explicit QuadPart(uint32_t extra) : words((20 + 24 + 8 + extra + 3) / 4, 0) {
        ModelHeader* h = header();
        h->PolygonsOffset = 44;
        h->PolygonCount = 1;
        h->VertexCount = 4;
        h->TextureOffset = 52;
        const int16_t v[4][3] = {{10, 10, 0}, {-10, 10, 0}, {10, -10, 0}, {-10, -10, 0}};
        std::memcpy(bytes() + 20, v, sizeof v);
        const uint32_t quad = PolygonWord(3, 2, 1, 0);
        std::memcpy(bytes() + 44, &quad, 4);
    }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
    ModelHeader* header() { return reinterpret_cast<ModelHeader*>(words.data()); }
    uint8_t* data() { return bytes() + 52; }
};

class ModelDrawersTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        pool.assign(POOL_KB * 1024, 0);
        InitMemoryPool(pool.data(), POOL_KB);
        ResetModelTable();
        ModelLoaderHooks = {FromMemory, AllocMemory, Textures};
        for (int32_t page = 0; page < TEXTURE_PAGE_COUNT; ++page) PageHandle[page] = page;
        SpriteTable[SPRITE_A] = {};
        SpriteTable[SPRITE_A].W = SpriteTable[SPRITE_A].H = 64;
        SpriteTable[SPRITE_A].Page = 2;
        SpriteTable[SPRITE_B] = SpriteTable[SPRITE_A];
        SpriteTable[SPRITE_B].Page = 3;
        Place(0, 0, 600);
    }
    void TearDown() override {
        ModelLoaderHooks = {};
        ResetModelTable();
        SpriteTable[SPRITE_A] = SpriteTable[SPRITE_B] = SpriteFrame{};
        UVTable = nullptr;
        WetShading = 0;
        for (uint32_t& handle : PageHandle) handle = 0;
        InitMemoryPool(nullptr, 0);
        ForgetMemoryPool();
        DeviceTest::TearDown();
    }
    // Identity rotation, the model's origin at (x, y, z) in camera space.
    static void Place(int32_t x, int32_t y, int32_t z) {
        FixedMatrix m{};
        for (int i = 0; i < 3; ++i) m.M[i][i] = 4096;
        m.T = {x, y, z};
        SetMatrix(m);
    }
    static ModelHeader* Load(const tools::WmfModel& model) {
        fileBytes = *tools::BuildWmf(model);
        return LoadModel("memory");
    }
    static size_t Drawn() {
        size_t n = 0;
        for (uint32_t page = 0; page < TexturePageCount + 2; ++page) n += PageVertices(page).size();
        return n;
    }
    std::vector<uint8_t> pool;
};

TEST_F(ModelDrawersTest, ChainsAndMasks) {
    const ModelHeader* single = Load(tools::CubeModel(50));
    ASSERT_NE(single, nullptr);
    DrawModelChainLit(single);
    const size_t cube = Drawn();
    EXPECT_GT(cube, 0u) << "a chain whose first NextOffset is 0 draws its one part";

    tools::WmfModel two = tools::CubeModel(50);
    two.parts.push_back(two.parts[0]);
    for (auto& v : two.parts[1].vertices) v.x = static_cast<int16_t>(v.x + 200);
    const ModelHeader* pair = Load(two);
    ASSERT_NE(pair, nullptr);
    struct Case {
        int32_t mask;
        size_t vertices;
    };
    FlushAllExecuteBuffers();
    DrawModelChainLit(pair);
    const size_t both = Drawn();
    FlushAllExecuteBuffers();
    DrawModelChainMasked(pair, 2);
    const size_t first = Drawn();
    EXPECT_GT(both, first);
    for (const Case& test :
         {Case{0, both}, Case{1, both - first}, Case{2, first}, Case{3, 0}, Case{-1, 0}}) {
        FlushAllExecuteBuffers();
        DrawModelChainMasked(pair, test.mask);
        EXPECT_EQ(Drawn(), test.vertices) << "mask " << test.mask;
        EXPECT_EQ(UseLightTable, 0u);
    }
}

TEST_F(ModelDrawersTest, LitPartsLookTheirCodesUpAndSelectTheirPages) {
    ModelHeader* box = Load(tools::TexturedBoxModel(50));
    ASSERT_NE(box, nullptr);
    Place(0, 200, 600);  // below the eye: the top face shows
    FixedMatrix heading{};
    SetLightFade(heading, 128);
    DrawModelPolysFlagged(box);
    EXPECT_EQ(UseLightTable, 0u);
    const std::vector<host::TLVertex> top = PageVertices(2);  // "TESTA": top and bottom
    ASSERT_EQ(top.size(), 4u) << "only the top of the two faces on page 2 faces the eye";
    const auto level = static_cast<uint32_t>(LightTable[PackNormalCode(0, 4096, 0)]);
    EXPECT_EQ(top[0].colour & 0xFF, level);
    EXPECT_GE(level, 200u) << "the sun lights a top face";
    EXPECT_FALSE(PageVertices(3).empty()) << "the sides on page 3";
}

// Each polygon takes the four light codes of its own: four bytes a polygon, in polygon order.
TEST_F(ModelDrawersTest, EachPolygonTakesItsOwnFourLightCodes) {
    ModelHeader* box = Load(tools::TexturedBoxModel(50));
    ASSERT_NE(box, nullptr);
    Place(0, 200, 600);
    FixedMatrix heading{};
    SetLightFade(heading, 128);
    GouraudShading = 1;
    // Polygon k lit at 40 + 30 k on all four corners.
    uint8_t* codes = PartLightCodes(box);
    for (uint32_t k = 0; k < box->PolygonCount; ++k) {
        for (int c = 0; c < 4; ++c) codes[4 * k + c] = static_cast<uint8_t>(10 + k);
        LightTable[10 + k] = static_cast<float>(40 + 30 * k);
    }
    DrawModelPolysFlagged(box);
    size_t quads = 0;
    for (uint32_t page : {2u, 3u}) {
        const std::vector<host::TLVertex> drawn = PageVertices(page);
        ASSERT_EQ(drawn.size() % 4, 0u);
        for (size_t q = 0; q < drawn.size(); q += 4, ++quads) {
            const uint32_t level = drawn[q].colour & 0xFF;
            EXPECT_EQ((level - 40) % 30, 0u) << "page " << page << " quad " << q / 4;
            for (size_t v = q; v < q + 4; ++v)
                EXPECT_EQ(drawn[v].colour & 0xFF, level) << "page " << page << " vertex " << v;
        }
    }
    EXPECT_GE(quads, 2u);
    InitLightTable();
}

TEST_F(ModelDrawersTest, WorldPartsWithoutLightCodesDrawCode128) {
    UVTableEntry table[2] = {};
    table[1].Page = 4;
    UVTable = table;
    UVRecords[1] = {{0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.2f, 0.2f, 0.2f}};
    QuadPart part(2);
    const uint16_t texture = 0xF001;
    std::memcpy(part.data(), &texture, 2);
    // Translate by (80, 0, 600), then turn a quarter about the view axis: corner A (-10, -10)
    // ends at (10, 70), where rotating first would have put it at (90, -10).
    FixedMatrix m{};
    m.M[0][1] = -4096;
    m.M[1][0] = 4096;
    m.M[2][2] = 4096;
    m.T = {80, 0, 600};
    SetMatrix(m);
    DrawWorldPart(part.header());
    const std::vector<host::TLVertex> v = PageVertices(4);
    ASSERT_EQ(v.size(), 4u);
    for (const host::TLVertex& corner : v) EXPECT_EQ(corner.colour, 0xFF808080u);
    EXPECT_EQ(v[1].tu, 0.2f);
    const float scale = Projection.DistanceF / 600.0f;
    EXPECT_NEAR(v[0].sx, Projection.CentreX + 10.0f * scale, 0.0625f);
    EXPECT_NEAR(v[0].sy, Projection.CentreY + 70.0f * scale, 0.0625f);
}

TEST_F(ModelDrawersTest, FarModelsDrawTheirLightsAsTheyAre) {
    QuadPart part(4 + 4 + 36);
    const int32_t offset = 8;  // the records follow the block's offset word and its light word
    std::memcpy(part.data(), &offset, 4);
    const uint32_t lights = 0x10203040;
    std::memcpy(part.data() + 4, &lights, 4);
    TextureRecord record{5, {{0.5f, 0.5f, 0.6f, 0.5f, 0.5f, 0.6f, 0.6f, 0.6f}}};
    std::memcpy(part.data() + 8, &record, sizeof record);
    ASSERT_TRUE(SetPartLightCodes(part.header(), part.data()));
    FixedMatrix heading{};
    SetLightFade(heading, 128);  // the far lights do not go through the table
    DrawFarModel(part.header());
    const std::vector<host::TLVertex> v = PageVertices(5);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].colour, 0xFF404040u);
    EXPECT_EQ(v[3].colour, 0xFF101010u);
    EXPECT_EQ(v[0].tu, 0.5f);
}

// A flat-coloured quad of 20 by 20 at depth 600 (20 by 20 pixels there around the screen
// position 320 x / 600 from the centre): off the left edge it draws nothing, across it it is cut
// at x = 0, and tilted through the near plane it is cut there, no corner nearer than the plane.
TEST_F(ModelDrawersTest, AFlatColouredPartIsClippedAtTheScreenEdgeAndTheNearPlane) {
    const uint32_t untextured = TexturePageCount;
    const uint32_t colour = 0x00336699;
    const float nearRhw = Projection.NearScale * Projection.NearRatio;
    struct Case {
        const char* what;
        int32_t x, z;
        int16_t tilt;  // the z of vertices 0 and 1; vertices 2 and 3 get its negative
        bool drawn;
    };
    const Case cases[] = {
        {"off the left edge", -700, 600, 0, false},
        {"across the left edge", -600, 600, 0, true},
        {"through the near plane", 0, 50, -30, true},
    };
    for (const Case& c : cases) {
        FlushAllExecuteBuffers();
        QuadPart flat(4);
        std::memcpy(flat.data(), &colour, 4);
        for (int v = 0; v < 4; ++v) {
            const int16_t z = static_cast<int16_t>(v < 2 ? c.tilt : -c.tilt);
            std::memcpy(flat.bytes() + 20 + 6 * v + 4, &z, 2);
        }
        Place(c.x, 0, c.z);
        DrawFlatColourPart(flat.header());
        const std::vector<host::TLVertex> v = PageVertices(untextured);
        EXPECT_EQ(!v.empty(), c.drawn) << c.what;
        int onNearPlane = 0;
        for (const host::TLVertex& corner : v) {
            EXPECT_GE(corner.sx, 0.0f) << c.what;
            EXPECT_LE(corner.rhw, nearRhw) << c.what << ": nothing nearer than the near plane";
            if (corner.rhw == nearRhw) ++onNearPlane;
            EXPECT_EQ(corner.colour, 0xFF999999u) << c.what;
        }
        if (c.x == -600) {
            EXPECT_TRUE(std::any_of(v.begin(), v.end(),
                                    [](const host::TLVertex& t) { return t.sx == 0.0f; }))
                << c.what << ": cut at the edge";
        }
        if (c.tilt != 0) {
            EXPECT_GE(onNearPlane, 2) << c.what;
        }
        EXPECT_EQ(UntexturedTriangles, 0u) << c.what;
    }
}

TEST_F(ModelDrawersTest, SpriteModelsCoverTheWholeSprite) {
    SpriteTable[SPRITE_A].X = 0;
    SpriteTable[SPRITE_A].Y = 64;
    SpriteTable[SPRITE_A].W = 64;
    SpriteTable[SPRITE_A].H = 32;
    // Vertices 0 to 3 with 8-byte strides; corners A to D are vertices 3, 2, 1, 0.
    const int16_t vertices[4][4] = {
        {10, 10, 0, 0}, {-10, 10, 0, 0}, {10, -10, 0, 0}, {-10, -10, 0, 0}};
    const float uL = 0.5f / 256, uR = 63.5f / 256, vT = 64.5f / 256, vB = 95.5f / 256;
    struct Case {
        void (*draw)(const void*, int32_t, uint32_t);
        float uv[8];
    };
    const Case cases[] = {{DrawSpriteModel, {uL, vT, uR, vT, uL, vB, uR, vB}},
                          {DrawSpriteModelTurned, {uL, vT, uL, vB, uR, vT, uR, vB}}};
    for (const Case& test : cases) {
        FlushAllExecuteBuffers();
        test.draw(vertices, SPRITE_A, 0xA0A0A0A0);
        const std::vector<host::TLVertex> v = PageVertices(2);
        ASSERT_EQ(v.size(), 4u);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(v[k].tu, test.uv[2 * k]) << k;
            EXPECT_EQ(v[k].tv, test.uv[2 * k + 1]) << k;
        }
        // Corner A stands where vertex 3 is drawn, B where vertex 2 is, and so on: four
        // distinct points, A and C on the left (x -10), A and B on one row (y -10).
        std::set<std::pair<float, float>> points;
        for (const host::TLVertex& corner : v) points.insert({corner.sx, corner.sy});
        EXPECT_EQ(points.size(), 4u);
        EXPECT_EQ(v[0].sx, v[2].sx);
        EXPECT_EQ(v[1].sx, v[3].sx);
        EXPECT_LT(v[0].sx, v[1].sx);
        EXPECT_EQ(v[0].sy, v[1].sy);
        EXPECT_EQ(v[2].sy, v[3].sy);
        EXPECT_EQ(v[0].colour, 0xFFA0A0A0u);
    }
}

TEST_F(ModelDrawersTest, ASpriteOutsideTheTableDrawsNothing) {
    const int16_t vertices[4][4] = {
        {10, 10, 0, 0}, {-10, 10, 0, 0}, {10, -10, 0, 0}, {-10, -10, 0, 0}};
    for (const auto draw : {DrawSpriteModel, DrawSpriteModelTurned}) {
        for (const int32_t sprite : {-1, SPRITE_TABLE_SIZE}) {
            FlushAllExecuteBuffers();
            draw(vertices, sprite, 0xA0A0A0A0);
            EXPECT_EQ(Drawn(), 0u) << "sprite " << sprite;
        }
    }
}

TEST_F(ModelDrawersTest, UntexturedAndFlatColouredParts) {
    QuadPart wheel(0);
    const uint32_t untextured = TexturePageCount;
    struct Case {
        int32_t wet;
        float dark, bright;
    };
    for (const Case& test : {Case{0, 0.0f, 255.0f}, Case{1, 32.0f, 223.25f}}) {
        FlushAllExecuteBuffers();
        WetShading = test.wet;
        for (int i = 0; i < 4; ++i) VertexBuffer[i].Light = i < 2 ? 0.0f : 255.0f;
        DrawUntexturedPart(wheel.header());
        EXPECT_EQ(VertexBuffer[0].Light, test.dark) << test.wet;
        EXPECT_EQ(VertexBuffer[3].Light, test.bright) << test.wet;
        EXPECT_EQ(PageVertices(untextured).size(), 6u) << "two triangles";
        EXPECT_EQ(UntexturedTriangles, 0u);
    }

    FlushAllExecuteBuffers();
    QuadPart flat(4);
    const uint32_t colour = 0x00336699;
    std::memcpy(flat.data(), &colour, 4);
    DrawModelChain(flat.header());
    const std::vector<host::TLVertex> v = PageVertices(untextured);
    ASSERT_EQ(v.size(), 6u);
    for (const host::TLVertex& corner : v) EXPECT_EQ(corner.colour, 0xFF999999u);
    std::set<std::pair<float, float>> corners;
    for (const host::TLVertex& corner : v) corners.insert({corner.sx, corner.sy});
    EXPECT_EQ(corners.size(), 4u) << "the two triangles cover the quad's four corners";
    EXPECT_EQ(UntexturedTriangles, 0u);
    EXPECT_TRUE(PageVertices(0).empty());
}

// Each polygon of a flat-coloured part takes its own colour word, in polygon order: three quads
// over the same corners, each word's bytes differing so a word read at another offset shows (the
// zero words after the colours keep such a read inside the part).
TEST_F(ModelDrawersTest, EachFlatPolygonTakesItsOwnColour) {
    constexpr uint32_t POLYGONS = 3;
    const uint32_t colours[POLYGONS] = {0x00C0B0A0, 0x00605040, 0x00302010};
    std::vector<uint32_t> words((20 + 24 + 4 * (POLYGONS + 1) + 8 * POLYGONS) / 4, 0);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(words.data());
    ModelHeader* part = reinterpret_cast<ModelHeader*>(words.data());
    part->PolygonsOffset = 44;
    part->PolygonCount = POLYGONS;
    part->VertexCount = 4;
    part->TextureOffset = 44 + 4 * (POLYGONS + 1);
    const int16_t v[4][3] = {{10, 10, 0}, {-10, 10, 0}, {10, -10, 0}, {-10, -10, 0}};
    std::memcpy(bytes + 20, v, sizeof v);
    const uint32_t quad = PolygonWord(3, 2, 1, 0);
    for (uint32_t k = 0; k < POLYGONS; ++k) {
        std::memcpy(bytes + 44 + 4 * k, &quad, 4);
        std::memcpy(bytes + part->TextureOffset + 4 * k, &colours[k], 4);
    }

    FlushAllExecuteBuffers();
    DrawModelChain(part);
    const std::vector<host::TLVertex> drawn = PageVertices(TexturePageCount);
    ASSERT_EQ(drawn.size(), 6u * POLYGONS) << "two triangles a polygon";
    const uint32_t expected[POLYGONS] = {0xFFA0A0A0u, 0xFF404040u, 0xFF101010u};
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].colour, expected[i / 6]) << "corner " << i;
    }
}

}  // namespace
