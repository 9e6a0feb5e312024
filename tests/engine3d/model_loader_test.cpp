// The model loader: counts, the tag search, packing, texture records and their clamps, normal
// smoothing (flat cube, smooth cylinder, welding across parts), the single-sprite loader, and
// damaged files refused without a crash.
#include "engine3d/model.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine3d/light_table.h"
#include "platform/memory_pool.h"
#include "platform/textures.h"
#include "tests/support/data_root_pool.h"
#include "tools/resource_set_writer.h"
#include "tools/test_shapes.h"
#include "tools/wmf_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t POOL_KB = 1024;
constexpr int32_t SPRITE_A = 1000, SPRITE_B = 1001;

std::map<std::string, int32_t> textureSprites;

int32_t TestTextures(const char* name) {
    const auto found = textureSprites.find(name);
    return found == textureSprites.end() ? -1 : found->second;
}

SpriteFrame Frame(uint8_t x, uint8_t y, uint8_t w, uint8_t h, uint16_t page) {
    SpriteFrame frame{};
    frame.X = x;
    frame.Y = y;
    frame.W = w;
    frame.H = h;
    frame.Page = page;
    return frame;
}

Bytes Build(const tools::WmfModel& model) {
    std::string error;
    const auto bytes = tools::BuildWmf(model, &error);
    EXPECT_TRUE(bytes) << error;
    return bytes.value_or(Bytes{});
}

void Put16(Bytes& b, size_t at, int32_t v) {
    b.at(at) = static_cast<uint8_t>(v);
    b.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
int16_t Get16(const Bytes& b, size_t at) {
    return static_cast<int16_t>(b.at(at) | b.at(at + 1) << 8);
}

// Where a tag's block begins in a file.
size_t TagAt(const Bytes& b, const char* tag) {
    for (size_t at = 0; at + 8 <= b.size(); at += 4) {
        if (std::memcmp(&b[at], tag, 8) == 0) return at;
    }
    return b.size();
}

class ModelLoaderTest : public testing_support::DataRootPoolTest {
protected:
    void SetUp() override {
        StartPool(POOL_KB);
        ResetModelTable();
        ModelLoaderHooks = {wLoadData, AllocMemory, TestTextures};
        textureSprites = {{"TESTA", SPRITE_A}, {"TESTB", SPRITE_B}};
        SpriteTable[SPRITE_A] = Frame(0, 0, 64, 64, 2);
        SpriteTable[SPRITE_B] = Frame(64, 128, 64, 64, 3);
    }
    void TearDown() override {
        ModelLoaderHooks = {};
        ResetModelTable();
        SpriteTable[SPRITE_A] = SpriteTable[SPRITE_B] = SpriteFrame{};
        StopPool();
    }
    ModelHeader* Load(const Bytes& bytes, const char* name = "model.wmf") {
        EXPECT_TRUE(tools::WriteBytes(dir.File(name), bytes));
        return LoadModel(name);
    }
    // Each polygon's four light codes, part after part.
    static std::vector<std::array<uint8_t, 4>> Codes(const ModelHeader* model) {
        std::vector<std::array<uint8_t, 4>> codes;
        for (const ModelHeader* part = model; part; part = NextPart(part)) {
            const uint8_t* c = PartLightCodes(part);
            for (int k = 0; k < part->PolygonCount; ++k) {
                codes.push_back({c[4 * k], c[4 * k + 1], c[4 * k + 2], c[4 * k + 3]});
            }
        }
        return codes;
    }
};

TEST_F(ModelLoaderTest, PartCountsStayInsideTheBlock) {
    // One part: a single flagged vertex record and a list of one polygon and its zero word.
    Bytes part(20 + 20 + 8, 0);
    Put16(part, 4, 40);
    Put16(part, 38, 1);
    part[40] = 0x01;
    const DataBlock block{part.data(), static_cast<uint32_t>(part.size())};
    EXPECT_EQ(CountPartPolygons(block, 0), 1);
    EXPECT_EQ(CountPartVertices(block, 0), 3);

    const DataBlock cut{part.data(), 44};  // no room for the zero word
    EXPECT_EQ(CountPartPolygons(cut, 0), -1);
    Put16(part, 38, 0);  // no end flag
    EXPECT_EQ(CountPartVertices(block, 0), -1);
    Put16(part, 4, 42);  // off the 4-byte boundary
    EXPECT_EQ(CountPartPolygons(block, 0), -1);
    Put16(part, 4, -4);  // before the block
    EXPECT_EQ(CountPartPolygons(block, 0), -1);
    EXPECT_EQ(CountPartPolygons(block, 40), -1) << "a header past the end";
}

TEST(PolygonVerticesBelow, EveryCornerMustNameOneOfThePartsVertices) {
    struct Case {
        uint32_t word;
        int32_t vertices;
        bool below;
    };
    const Case cases[] = {
        {PolygonWord(0, 1, 2, 2), 3, true}, {PolygonWord(3, 1, 2, 2), 3, false},
        {PolygonWord(0, 3, 2, 2), 3, false}, {PolygonWord(0, 1, 3, 2), 3, false},
        {PolygonWord(0, 1, 2, 3), 3, false}, {PolygonWord(0, 1, 2, 3), 4, true},
        {PolygonWord(254, 0, 0, 0), 255, true}, {PolygonWord(255, 0, 0, 0), 255, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PolygonVerticesBelow(c.word, c.vertices), c.below) << std::hex << c.word;
}

TEST_F(ModelLoaderTest, FindTaggedBlockLooksAtMultiplesOfFourUpToTheLimitOnly) {
    struct Case {
        const char* name;
        size_t tagAt;
        size_t size;
        bool found;
    };
    const Case cases[] = {
        {"at the limit", 81920, 81928, true},
        {"4 bytes beyond it", 81924, 81932, false},
        {"off a multiple of 4", 81918, 81928, false},
        {"running past the end", 100, 106, false},
    };
    for (const Case& test : cases) {
        Bytes bytes(test.size, 0);
        std::memcpy(&bytes[test.tagAt], "TEXTURES", std::min<size_t>(8, test.size - test.tagAt));
        // Exactly the file's bytes: a read past the end is caught.
        const DataBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
        uint8_t* found = FindTaggedBlock(block, MODEL_TAG_LIMIT, "TEXTURES");
        EXPECT_EQ(found != nullptr, test.found) << test.name;
        if (found) {
            EXPECT_EQ(found, bytes.data() + test.tagAt + 8) << test.name;
        }
        EXPECT_EQ(FindTaggedBlock(block, UINT32_MAX, "NOTTHERE"), nullptr) << test.name;
    }
}

TEST_F(ModelLoaderTest, ACubeLoadsPackedAndFlat) {
    ModelHeader* cube = Load(Build(tools::CubeModel(100)));
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(ModelTable.Count, 1);
    EXPECT_EQ(ModelTable.Models[0], cube);
    EXPECT_EQ(cube->PolygonCount, 6);
    EXPECT_EQ(cube->VertexCount, 9);  // 8 vertices fill three records
    EXPECT_EQ(cube->Radius, 173);     // trunc(100 sqrt 3)
    EXPECT_EQ(NextPart(cube), nullptr);
    const tools::WmfModel source = tools::CubeModel(100);
    for (uint32_t i = 0; i < 8; ++i) {
        int16_t v[3];
        std::memcpy(v, PartVertices(cube) + 6 * i, 6);
        EXPECT_EQ(v[0], source.parts[0].vertices[i].x);
        EXPECT_EQ(v[1], source.parts[0].vertices[i].y);
        EXPECT_EQ(v[2], source.parts[0].vertices[i].z);
    }
    // At 90 degrees nothing is smoothed: each face's corners share one code, the face's own,
    // six codes in all. The drawn side faces out, so the top face (y up is negative y) holds the
    // code of +y, which the light table lights brightest.
    std::set<uint8_t> faces;
    for (const auto& c : Codes(cube)) {
        EXPECT_EQ(c[0], c[1]);
        EXPECT_EQ(c[0], c[2]);
        EXPECT_EQ(c[0], c[3]);
        faces.insert(c[0]);
    }
    EXPECT_EQ(faces.size(), 6u);
    EXPECT_EQ(faces.count(PackNormalCode(0, 4096, 0)), 1u);
}

TEST_F(ModelLoaderTest, ACylinderIsSmoothAndWeldingSpansItsParts) {
    ModelHeader* whole = Load(Build(tools::CylinderModel(32, 200, 100)), "whole.wmf");
    ModelHeader* split = Load(Build(tools::SplitCylinderModel(32, 200, 100)), "split.wmf");
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(split, nullptr);
    ASSERT_NE(NextPart(split), nullptr);
    EXPECT_EQ(ModelTable.Count, 2);

    // Smooth: the faces meeting at a position give it one code, the one of its own direction
    // (level, so polar step 8), so the codes change around the side.
    const auto codes = Codes(whole);
    const tools::WmfModel source = tools::CylinderModel(32, 200, 100);
    ASSERT_EQ(codes.size(), 32u);
    std::map<std::array<int16_t, 3>, std::set<uint8_t>> byPosition;
    std::set<uint8_t> distinct;
    for (size_t k = 0; k < codes.size(); ++k) {
        for (int c = 0; c < 4; ++c) {
            const tools::WmfVertex& v =
                source.parts[0].vertices[source.parts[0].polygons[k].corners[c]];
            byPosition[{v.x, v.y, v.z}].insert(codes[k][c]);
            distinct.insert(codes[k][c]);
            EXPECT_EQ(codes[k][c] & 15, 8);
        }
    }
    EXPECT_EQ(byPosition.size(), 64u);
    for (const auto& [position, set] : byPosition) EXPECT_EQ(set.size(), 1u);
    EXPECT_GE(distinct.size(), 8u);
    // Two parts sharing their seams weld like one.
    EXPECT_EQ(Codes(split), codes);
}

// Two quads hinged on the edge from (0, 0, 0) to (64, 0, 0): one flat, facing +z, and one whose
// far edge lies at (0, y, z), facing along (0, -z, y), a little over 91 degrees away. At each
// hinge corner the two face normals meet; their sum scaled to unit length lies close to 45.57
// degrees from each. The far edges are picked so that in single precision that angle's cosine
// (the dot product with the shared direction) comes out at 0.7 exactly for one face or both, or
// one step of a float above it: only a dot product greater than 0.7 takes the shared normal.
TEST_F(ModelLoaderTest, ACornerIsSmoothedOnlyWhenItsDotProductExceedsSevenTenths) {
    const uint8_t up = PackNormalCode(0, 0, 4096);
    // The tilted face's own normal, (0, -0.9998, -0.02) x 4096 truncated.
    const uint8_t tilted = PackNormalCode(0, -4095, -81);
    // The shared direction, (0, -0.71414, 0.7) x 4096 truncated.
    const uint8_t shared = PackNormalCode(0, -2925, 2867);
    struct Case {
        const char* what;
        int16_t y, z;
        uint8_t flatHinge, tiltedHinge;
    };
    const Case cases[] = {
        {"both dot products exactly 0.7", -102, 5099, up, tilted},
        {"the flat face's a step above 0.7, the tilted face's exactly 0.7", -100, 4999, shared,
         tilted},
    };
    for (const Case& c : cases) {
        tools::WmfModel model;
        model.textureBlock = false;
        tools::WmfPart& part = model.parts.emplace_back();
        const uint8_t o = tools::AddVertex(part, 0, 0, 0), a = tools::AddVertex(part, 64, 0, 0);
        const uint8_t b = tools::AddVertex(part, 0, 64, 0), ab = tools::AddVertex(part, 64, 64, 0);
        const uint8_t d = tools::AddVertex(part, 0, c.y, c.z);
        const uint8_t ad = tools::AddVertex(part, 64, c.y, c.z);
        // Edges o, a, ab, b and o, a, ad, d (b0, b1, b3, b2).
        part.polygons.push_back({{o, a, b, ab}});
        part.polygons.push_back({{o, a, d, ad}});
        const ModelHeader* loaded = Load(Build(model), "hinge.wmf");
        ASSERT_NE(loaded, nullptr) << c.what;
        const auto codes = Codes(loaded);
        ASSERT_EQ(codes.size(), 2u);
        // Corners b0 and b1 of both faces lie on the hinge.
        for (int k : {0, 1}) {
            EXPECT_EQ(codes[0][k], c.flatHinge) << c.what << ", flat face, corner " << k;
            EXPECT_EQ(codes[1][k], c.tiltedHinge) << c.what << ", tilted face, corner " << k;
        }
        // Corners off the hinge meet no other face and keep their face's own normal.
        for (int k : {2, 3}) {
            EXPECT_EQ(codes[0][k], up) << c.what << ", flat face, corner " << k;
            EXPECT_EQ(codes[1][k], tilted) << c.what << ", tilted face, corner " << k;
        }
    }
}

TEST_F(ModelLoaderTest, TextureRecordsTakeTheSpritesPlaceAndClampAtTheEdge) {
    tools::WmfModel model = tools::TexturedBoxModel(50);
    model.parts[0].polygons[0].uv = {{{0, 0}, {62, 1}, {1, 62}, {255, 127}}};
    ModelHeader* box = Load(Build(model));
    ASSERT_NE(box, nullptr);
    const TextureRecord* records = PartTextures(box);
    const auto texel = [](int t) { return (static_cast<float>(t) + 0.5f) / 256.0f; };
    for (int k = 0; k < 6; ++k) {
        const bool sideA = model.parts[0].polygons[k].texture == 1;
        EXPECT_EQ(records[k].Page, sideA ? 2 : 3) << k;
    }
    // Polygon 0 ("TESTA" at 0, 0 or "TESTB" at 64, 128).
    const SpriteFrame& frame =
        SpriteTable[model.parts[0].polygons[0].texture == 1 ? SPRITE_A : SPRITE_B];
    EXPECT_EQ(records[0].UV.UV[0], texel(frame.X));
    EXPECT_EQ(records[0].UV.UV[3], texel(frame.Y + 1));  // v is stored doubled and halved back
    EXPECT_EQ(records[0].UV.UV[2], texel(62 + frame.X));
    EXPECT_EQ(records[0].UV.UV[5], texel(62 + frame.Y)) << "v 62 is stored as 124";
    EXPECT_EQ(records[0].UV.UV[6], texel(255)) << "u + X clamps at 255";
    EXPECT_EQ(records[0].UV.UV[7], texel(std::min(255, 127 + frame.Y)));

    // A sprite placed far right and low: both coordinates clamp.
    SpriteTable[SPRITE_A] = SpriteTable[SPRITE_B] = Frame(200, 230, 56, 26, 4);
    box = Load(Build(model), "again.wmf");
    ASSERT_NE(box, nullptr);
    records = PartTextures(box);
    EXPECT_EQ(records[0].UV.UV[2], texel(255));  // 62 + 200
    EXPECT_EQ(records[0].UV.UV[5], texel(255));  // 62 + 230
    EXPECT_EQ(records[0].UV.UV[0], texel(200));
    EXPECT_EQ(records[0].UV.UV[1], texel(230));
}

TEST_F(ModelLoaderTest, AModelWithoutTexturesGetsEmptyRecordsAndPoolCodes) {
    const tools::WmfModel cube = tools::CubeModel(10);
    tools::WmfModel bare = cube;
    bare.shadeMap = false;
    ModelHeader* model = Load(Build(bare));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(PartTextures(model)[5].Page, 0);
    EXPECT_EQ(PartTextures(model)[5].UV.UV[7], 0.0f);
    ModelHeader* withBlock = Load(Build(cube), "cube.wmf");
    ASSERT_NE(withBlock, nullptr);
    EXPECT_EQ(Codes(model), Codes(withBlock));
}

TEST_F(ModelLoaderTest, LoadModelFileProjectsOneSpriteAlongTheFirstAxis) {
    tools::WmfModel box = tools::CubeModel(20);
    box.shadeMap = box.textureBlock = false;
    ASSERT_TRUE(tools::WriteBytes(dir.File("helmet.wmf"), Build(box)));
    ModelHeader* model = LoadModelFile("helmet.wmf", SPRITE_B);  // at 64, 128, 64 x 64
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(ModelTable.Count, 1);
    const uint32_t* polygons = PartPolygons(model);
    const TextureRecord* records = PartTextures(model);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(records[k].Page, 3);
        for (int c = 0; c < 4; ++c) {
            int16_t v[3];
            std::memcpy(v, PartVertices(model) + 6 * WordByte(polygons[k], c), 6);
            // The range -20..20 over 64 texels from X = 64 (third axis) and Y = 128 (second).
            EXPECT_EQ(records[k].UV.UV[2 * c],
                      (static_cast<float>((v[2] + 20) * 64) / 40.0f + 64.5f) / 256.0f);
            EXPECT_EQ(records[k].UV.UV[2 * c + 1],
                      (static_cast<float>((v[1] + 20) * 64) / 40.0f + 128.5f) / 256.0f);
        }
    }

    // A model with nothing along its second axis has no extent to divide by.
    tools::WmfModel flat;
    flat.shadeMap = flat.textureBlock = false;
    flat.parts.resize(1);
    for (int i = 0; i < 4; ++i) {
        tools::AddVertex(flat.parts[0], static_cast<int16_t>(10 * (i & 1)), 0,
                         static_cast<int16_t>(10 * (i >> 1)));
    }
    flat.parts[0].polygons.push_back(tools::FacingQuad(flat.parts[0], 0, 1, 3, 2, {0, -1, 0}));
    ASSERT_TRUE(tools::WriteBytes(dir.File("flat.wmf"), Build(flat)));
    EXPECT_EQ(LoadModelFile("flat.wmf", SPRITE_A), nullptr);
    EXPECT_EQ(LoadModelFile("missing.wmf", SPRITE_A), nullptr);
    EXPECT_EQ(ModelTable.Count, 1);

    // A full table takes no sprite-textured model either.
    ModelTable.Count = MODEL_TABLE_SIZE;
    EXPECT_EQ(LoadModelFile("helmet.wmf", SPRITE_B), nullptr);
    EXPECT_EQ(ModelTable.Count, MODEL_TABLE_SIZE);
    ModelTable.Count = MODEL_TABLE_SIZE - 1;
    EXPECT_NE(LoadModelFile("helmet.wmf", SPRITE_B), nullptr) << "the last place";
    EXPECT_EQ(ModelTable.Count, MODEL_TABLE_SIZE);
}

// The sprite spans the ranges of all the parts together, and every part's polygons carry their
// own records: a second cube 40 further along the third axis and 20 up the second makes the
// ranges -20..60 and -20..40.
TEST_F(ModelLoaderTest, LoadModelFileTexturesEveryPartOverTheWholeModel) {
    tools::WmfModel two = tools::CubeModel(20);
    two.shadeMap = two.textureBlock = false;
    tools::WmfPart moved = two.parts[0];
    for (tools::WmfVertex& v : moved.vertices) {
        v.y = static_cast<int16_t>(v.y + 20);
        v.z = static_cast<int16_t>(v.z + 40);
    }
    two.parts.push_back(moved);
    ASSERT_TRUE(tools::WriteBytes(dir.File("two.wmf"), Build(two)));
    const ModelHeader* model = LoadModelFile("two.wmf", SPRITE_B);  // at 64, 128, 64 x 64
    ASSERT_NE(model, nullptr);
    int parts = 0;
    for (const ModelHeader* part = model; part != nullptr; part = NextPart(part), ++parts) {
        const uint32_t* polygons = PartPolygons(part);
        const TextureRecord* records = PartTextures(part);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(records[k].Page, 3) << parts;
            for (int c = 0; c < 4; ++c) {
                int16_t v[3];
                std::memcpy(v, PartVertices(part) + 6 * WordByte(polygons[k], c), 6);
                EXPECT_EQ(records[k].UV.UV[2 * c],
                          (static_cast<float>((v[2] + 20) * 64) / 80.0f + 64.5f) / 256.0f)
                    << "part " << parts << ", polygon " << k << ", corner " << c;
                EXPECT_EQ(records[k].UV.UV[2 * c + 1],
                          (static_cast<float>((v[1] + 20) * 64) / 60.0f + 128.5f) / 256.0f)
                    << "part " << parts << ", polygon " << k << ", corner " << c;
            }
        }
    }
    EXPECT_EQ(parts, 2);
}

Bytes memoryFile;
uint8_t* memoryBlock = nullptr;
uint8_t* FromMemory(const char*, uint32_t* size) {
    *size = static_cast<uint32_t>(memoryFile.size());
    return memoryBlock;
}

// A cube of six polygons without SHADEMAP: 4 light-code bytes and one 36-byte texture record a
// polygon from the pool, 240 bytes; a model file read whole takes its length, rounded up to 4,
// before them, where one given by the file loader is in the pool already. The room it needs exactly is enough; short of it the model is refused and the
// program goes on.
TEST_F(ModelLoaderTest, AModelLoadsIntoExactlyTheRoomItNeeds) {
    tools::WmfModel cube = tools::CubeModel(20);
    cube.shadeMap = cube.textureBlock = false;
    memoryFile = Build(cube);
    ASSERT_TRUE(tools::WriteBytes(dir.File("cube.wmf"), memoryFile));
    const uint32_t fileRoom = (static_cast<uint32_t>(memoryFile.size()) + 3) / 4 * 4;
    struct Case {
        bool wholeFile;  // LoadModelFile, else LoadModel from memory
        int32_t shortBy;
        const char* why;
    };
    const Case cases[] = {
        {false, 0, nullptr},
        {false, 4, "no room for the texture records"},
        {false, 216, "no room for the texture records"},  // the light codes fit exactly
        {false, 220, "no room for the light codes"},
        {true, 0, nullptr},
        {true, 4, "no room for the texture records"},
        {true, 216, "no room for the texture records"},
        {true, 220, "no room for the light codes"},
    };
    for (const Case& c : cases) {
        StopPool();
        StartPool(POOL_KB);
        ResetModelTable();
        ModelLoaderHooks = {FromMemory, AllocMemory, TestTextures};
        const uint32_t need = 240 + fileRoom;
        AllocMemory(PoolBytesFree() - need + static_cast<uint32_t>(c.shortBy));
        // The file as a loader would have put it in the pool, just before the model's blocks.
        if (!c.wholeFile) {
            memoryBlock = AllocMemory(static_cast<uint32_t>(memoryFile.size()));
            std::memcpy(memoryBlock, memoryFile.data(), memoryFile.size());
        }
        ASSERT_EQ(PoolBytesFree(), (c.wholeFile ? need : 240) - static_cast<uint32_t>(c.shortBy));
        const ModelHeader* model =
            c.wholeFile ? LoadModelFile("cube.wmf", SPRITE_A) : LoadModel("cube.wmf");
        EXPECT_EQ(model != nullptr, c.why == nullptr) << c.wholeFile << " " << c.shortBy;
        EXPECT_EQ(ModelTable.Count, c.why == nullptr ? 1 : 0) << c.wholeFile << " " << c.shortBy;
        if (c.why != nullptr) {
            EXPECT_TRUE(Logged(std::string("ERROR:model cube.wmf refused: ") + c.why))
                << c.wholeFile << " " << c.shortBy;
        } else {
            EXPECT_EQ(PoolBytesFree(), 0u) << c.wholeFile;
        }
        messages.clear();
    }
}

TEST_F(ModelLoaderTest, MissingFilesAndAFullTableGiveNoModel) {
    EXPECT_EQ(LoadModel("missing.wmf"), nullptr);
    EXPECT_TRUE(Logged("ERROR:wLoadData-cant find missing.wmf"));
    EXPECT_EQ(Load(Bytes{}), nullptr) << "an empty file";
    ModelTable.Count = MODEL_TABLE_SIZE;
    EXPECT_EQ(Load(Build(tools::CubeModel(10))), nullptr);
    EXPECT_EQ(ModelTable.Count, MODEL_TABLE_SIZE);
}

// A file whose block cannot be had gives no model and is closed again each time: after more
// failed loads than there are file slots, the same file still loads once a block can be had.
TEST_F(ModelLoaderTest, AFileWithoutRoomForItsBlockIsClosedAndGivesNoModel) {
    ASSERT_TRUE(tools::WriteBytes(dir.File("cube.wmf"), Build(tools::CubeModel(10))));
    ModelLoaderHooks.BlockAlloc = [](uint32_t) -> uint8_t* { return nullptr; };
    for (int attempt = 0; attempt < 25; ++attempt) {
        uint32_t size = 7;
        EXPECT_EQ(wLoadData("cube.wmf", &size), nullptr) << attempt;
        EXPECT_EQ(LoadModel("cube.wmf"), nullptr) << attempt;
    }
    EXPECT_TRUE(Logged("ERROR:wLoadData(cube.wmf)-out of mem"));
    EXPECT_EQ(ModelTable.Count, 0);
    ModelLoaderHooks.BlockAlloc = AllocMemory;
    EXPECT_NE(LoadModel("cube.wmf"), nullptr) << "no file slot was left open";
    EXPECT_EQ(ModelTable.Count, 1);
}

// The single-sprite loader likewise closes a file whose block cannot be had; and the one sprite
// must lie on a texture page that exists.
TEST_F(ModelLoaderTest, LoadModelFileClosesAFileWithoutRoomAndTakesOnlyPagesThatExist) {
    tools::WmfModel box = tools::CubeModel(20);
    box.shadeMap = box.textureBlock = false;
    ASSERT_TRUE(tools::WriteBytes(dir.File("box.wmf"), Build(box)));
    ModelLoaderHooks.BlockAlloc = [](uint32_t) -> uint8_t* { return nullptr; };
    for (int attempt = 0; attempt < 25; ++attempt)
        EXPECT_EQ(LoadModelFile("box.wmf", SPRITE_A), nullptr) << attempt;
    EXPECT_EQ(ModelTable.Count, 0);
    ModelLoaderHooks.BlockAlloc = AllocMemory;
    EXPECT_NE(LoadModelFile("box.wmf", SPRITE_A), nullptr) << "no file slot was left open";
    for (const int32_t page : {TEXTURE_PAGE_COUNT - 1, TEXTURE_PAGE_COUNT}) {
        SpriteTable[SPRITE_A].Page = static_cast<uint16_t>(page);
        const int32_t before = ModelTable.Count;
        const bool exists = page < TEXTURE_PAGE_COUNT;
        EXPECT_EQ(LoadModelFile("box.wmf", SPRITE_A) != nullptr, exists) << page;
        EXPECT_EQ(ModelTable.Count, before + (exists ? 1 : 0)) << page;
        messages.clear();
    }
}

TEST_F(ModelLoaderTest, TheTableHoldsTwoHundredFiftySevenModelsInLoadOrder) {
    ASSERT_NE(Load(Build(tools::CubeModel(10))), nullptr);
    for (int32_t k = 1; k < 257; ++k) {
        ModelHeader* model = LoadModel("model.wmf");
        ASSERT_NE(model, nullptr) << "model " << k;
        EXPECT_EQ(ModelTable.Models[k], model) << k;
    }
    EXPECT_EQ(ModelTable.Count, 257);
    EXPECT_EQ(LoadModel("model.wmf"), nullptr) << "the 258th";
    EXPECT_EQ(ModelTable.Count, 257);
}

// A raw part of `records` vertex records (the last flagged) and `polygons` polygons, each
// naming vertex `corner` first and vertex 0 for its other corners.
Bytes RawPart(int records, int polygons = 1, uint8_t corner = 1) {
    const size_t list = static_cast<size_t>(20 + 20 * records);
    Bytes part(list + 4 * static_cast<size_t>(polygons) + 4, 0);
    Put16(part, 4, static_cast<int32_t>(list));
    Put16(part, list - 2, 1);
    for (int k = 0; k < polygons; ++k) part[list + 4 * static_cast<size_t>(k)] = corner;
    return part;
}

TEST_F(ModelLoaderTest, APartHoldsUpTo255PolygonsAndNamesOnlyItsOwnVertexSlots) {
    struct Case {
        const char* what;
        Bytes file;
        const char* why;  // nullptr: it loads
    };
    Bytes header = RawPart(1);
    header.resize(20);
    const Case cases[] = {
        {"255 polygons", RawPart(1, 255), nullptr},
        {"256 polygons", RawPart(1, 256), "a part has more than 255 polygons"},
        // Three records hold nine vertex slots, 0 to 8, the last one no real vertex.
        {"vertex 8 of three records", RawPart(3, 1, 8), nullptr},
        {"vertex 9 of three records", RawPart(3, 1, 9), "a polygon names a vertex its part lacks"},
        {"a file of the first header alone", header,
         "a part's vertex records run past the end of the file"},
    };
    for (const Case& c : cases) {
        const int32_t before = ModelTable.Count;
        const ModelHeader* model = Load(c.file);
        EXPECT_EQ(model != nullptr, c.why == nullptr) << c.what;
        EXPECT_EQ(ModelTable.Count, before + (c.why == nullptr ? 1 : 0)) << c.what;
        if (c.why != nullptr) {
            EXPECT_TRUE(Logged(std::string("ERROR:model model.wmf refused: ") + c.why)) << c.what;
        }
        messages.clear();
    }

    // A part whose polygon list ends at once holds no polygons, and the model still loads.
    Bytes split = Build(tools::SplitCylinderModel(8, 100, 50));
    const size_t second = static_cast<size_t>(Get16(split, 18));
    const size_t list = second + static_cast<size_t>(Get16(split, second + 4));
    for (size_t i = 0; i < 4; ++i) split[list + i] = 0;
    const ModelHeader* model = Load(split);
    ASSERT_NE(model, nullptr);
    EXPECT_GT(model->PolygonCount, 0);
    EXPECT_EQ(NextPart(model)->PolygonCount, 0);
}

TEST(CheckPartCounts, AScenerySizedPartHoldsUpTo255PolygonsAnd255Vertices) {
    struct Case {
        const char* what;
        Bytes part;
        uint32_t offset;
        const char* why;  // a part of the refusal, nullptr when it passes
    };
    Bytes shifted(4, 0);
    const Bytes one = RawPart(1);
    shifted.insert(shifted.end(), one.begin(), one.end());
    // One whole list and one whole run of records; each loses its end in turn.
    Bytes endlessRecords = RawPart(1);
    Put16(endlessRecords, 38, 0);
    Bytes endlessList = RawPart(1);
    endlessList[44] = 0x01;
    const Case cases[] = {
        {"255 polygons", RawPart(1, 255), 0, nullptr},
        {"256 polygons", RawPart(1, 256), 0, "has more than 255 polygons or vertices"},
        {"255 vertices", RawPart(85), 0, nullptr},
        {"258 vertices", RawPart(86), 0, "has more than 255 polygons or vertices"},
        {"a part 4 bytes in", shifted, 4, nullptr},
        {"a part off its 4-byte boundary", shifted, 2, "lies outside the file"},
        {"a header past the end", one, static_cast<uint32_t>(one.size()), "lies outside the file"},
        {"vertex records that never end", endlessRecords, 0,
         "the scenery model at 0 runs past the end of the file"},
        {"a polygon list that never ends", endlessList, 0,
         "the scenery model at 0 runs past the end of the file"},
    };
    for (const Case& c : cases) {
        int32_t polygons = -1, vertices = -1;
        Bytes bytes = c.part;
        const DataBlock block{bytes.data(), static_cast<uint32_t>(bytes.size())};
        const char* why = CheckPartCounts(block, c.offset, "model", polygons, vertices);
        if (c.why == nullptr) {
            EXPECT_EQ(why, nullptr) << c.what << ": " << why;
        } else {
            ASSERT_NE(why, nullptr) << c.what;
            EXPECT_NE(std::string(why).find(c.why), std::string::npos) << c.what << ": " << why;
        }
    }
}

// A model of `parts` parts of `polygons` quads each, every vertex at its own position.
tools::WmfModel ManyPolygons(int parts, int vertices, int polygons) {
    tools::WmfModel model;
    model.textureBlock = false;
    for (int p = 0; p < parts; ++p) {
        tools::WmfPart& part = model.parts.emplace_back();
        for (int i = 0; i < vertices; ++i) {
            tools::AddVertex(part, static_cast<int16_t>(i), static_cast<int16_t>(p),
                             static_cast<int16_t>(i * i % 97));
        }
        for (int k = 0; k < polygons; ++k) part.polygons.push_back({{0, 1, 2, 3}});
    }
    return model;
}

// A model whose parts hold the given numbers of vertices, all at distinct positions but for the
// last `repeats`, which lie where the first vertex of the model does; one quad per part.
tools::WmfModel Positions(std::initializer_list<int> vertices, int repeats) {
    tools::WmfModel model;
    model.textureBlock = false;
    int n = 0, left = 0;
    for (int count : vertices) left += count;
    for (int count : vertices) {
        tools::WmfPart& part = model.parts.emplace_back();
        for (int i = 0; i < count; ++i, ++n, --left) {
            if (left <= repeats)
                tools::AddVertex(part, 1, 1000, 0);
            else
                tools::AddVertex(part, static_cast<int16_t>(1 + n % 50),
                                 static_cast<int16_t>(1000 + n / 50), 0);
        }
        part.polygons.push_back({{0, 1, 2, 3}});
    }
    return model;
}

TEST_F(ModelLoaderTest, AModelHoldsUpTo612PositionsAnd400Polygons) {
    struct Case {
        const char* what;
        tools::WmfModel model;
        bool loads;
    };
    const Case cases[] = {
        {"612 positions", Positions({204, 204, 204}, 0), true},
        {"615 vertices at 612 positions", Positions({204, 204, 207}, 3), true},
        {"613 positions", Positions({204, 204, 207}, 2), false},
        {"400 polygons", ManyPolygons(2, 4, 200), true},
        {"255 vertices in a part", ManyPolygons(1, 255, 1), true},
    };
    for (const Case& c : cases) {
        const int32_t before = ModelTable.Count;
        const ModelHeader* model = Load(Build(c.model));
        EXPECT_EQ(model != nullptr, c.loads) << c.what;
        EXPECT_EQ(ModelTable.Count, before + (c.loads ? 1 : 0)) << c.what;
        messages.clear();
    }
}

TEST_F(ModelLoaderTest, AModelFileTexturedWithOneSpriteHoldsUpTo400Polygons) {
    const struct {
        int perPart;
        bool loads;
    } cases[] = {{200, true}, {201, false}};
    for (const auto& c : cases) {
        tools::WmfModel model = ManyPolygons(2, 4, c.perPart);
        model.shadeMap = false;
        ASSERT_TRUE(tools::WriteBytes(dir.File("many.wmf"), Build(model)));
        const int32_t before = ModelTable.Count;
        EXPECT_EQ(LoadModelFile("many.wmf", SPRITE_A) != nullptr, c.loads) << 2 * c.perPart;
        EXPECT_EQ(ModelTable.Count, before + (c.loads ? 1 : 0)) << 2 * c.perPart;
        messages.clear();
    }
}

TEST_F(ModelLoaderTest, DamagedFilesAreRefusedWithoutACrash) {
    const Bytes split = Build(tools::SplitCylinderModel(8, 100, 50));
    const size_t second = static_cast<size_t>(Get16(split, 18));
    const Bytes textured = Build(tools::TexturedBoxModel(50));
    const size_t names = TagAt(textured, "TEXTURES") + 8 + 10 * 6 + 2;
    struct Case {
        const char* name;
        const char* why;
        Bytes base;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"cut inside the first header", "a part lies outside the file", split,
         [](Bytes& b) { b.resize(10); }},
        {"the next part beyond the end", "a part lies outside the file", split,
         [](Bytes& b) { Put16(b, 18, 30000); }},
        {"the next part before the start", "a part lies outside the file", split,
         [](Bytes& b) { Put16(b, 18, -200); }},
        {"a chain that loops", "the part chain does not end", split,
         [second](Bytes& b) { Put16(b, second + 18, -static_cast<int32_t>(second)); }},
        {"a part off its 4-byte boundary", "a part lies outside the file", split,
         [second](Bytes& b) { Put16(b, 18, static_cast<int32_t>(second) + 2); }},
        {"a polygon list beyond the end", "a part's polygon list lies outside the file", split,
         [](Bytes& b) { Put16(b, 4, 32000); }},
        {"a polygon list inside the vertex records", "a polygon names a vertex its part lacks",
         split, [](Bytes& b) { Put16(b, 4, 20); }},
        {"a polygon list without its zero word", "a part's polygon list lies outside the file",
         split,
         [second](Bytes& b) { b.resize(second + static_cast<size_t>(Get16(b, second + 4)) + 8); }},
        {"vertex records running out", "a part's vertex records run past the end of the file",
         Build(tools::CubeModel(10)), [](Bytes& b) { b.resize(20 + 40); }},
        {"a polygon naming a vertex its part lacks", "a polygon names a vertex its part lacks",
         split, [](Bytes& b) { b[static_cast<size_t>(Get16(b, 4))] = 200; }},
        {"a part of 258 vertices", "a part has more than 255 vertices", RawPart(86), [](Bytes&) {}},
        {"more than 400 polygons", "more than 400 polygons", Build(ManyPolygons(2, 4, 201)),
         [](Bytes&) {}},
        {"more than 612 positions", "more than 612 vertex positions",
         Build(ManyPolygons(3, 255, 1)), [](Bytes&) {}},
        {"SHADEMAP shorter than the polygons",
         "the SHADEMAP block is shorter than the model's polygons", split,
         [](Bytes& b) { b.resize(TagAt(b, "SHADEMAP") + 12); }},
        {"TEXTURES with too few records", "the TEXTURES block has too few records", textured,
         [](Bytes& b) { b[TagAt(b, "TEXTURES") + 8 + 10 * 5] = 0; }},
        {"a texture number without a name", "a polygon's texture number names no texture", textured,
         [](Bytes& b) { b[TagAt(b, "TEXTURES") + 8] = 9; }},
        {"texture names running past the end", "the texture names run past the end of the file",
         textured, [names](Bytes& b) { b.resize(names + 12); }},
        {"texture names ending with the file", "the texture names run past the end of the file",
         textured, [names](Bytes& b) { b.resize(names + 16); }},
        {"TEXTURES records ending with the file",
         "the TEXTURES records run past the end of the file", textured,
         [](Bytes& b) { b.resize(TagAt(b, "TEXTURES") + 8 + 10 * 6); }},
    };
    for (const Case& test : cases) {
        Bytes bytes = test.base;
        test.damage(bytes);
        const int32_t before = ModelTable.Count;
        EXPECT_EQ(Load(bytes), nullptr) << test.name;
        EXPECT_EQ(ModelTable.Count, before) << test.name;
        EXPECT_TRUE(Logged(std::string("ERROR:model model.wmf refused: ") + test.why)) << test.name;
        messages.clear();
    }

    // Textures that cannot be had.
    textureSprites.erase("TESTB");
    EXPECT_EQ(Load(textured), nullptr) << "a texture that does not load";
    textureSprites["TESTB"] = SPRITE_B;
    SpriteTable[SPRITE_B].Page = 30;
    EXPECT_EQ(Load(textured), nullptr) << "a texture on page 30";
    SpriteTable[SPRITE_B].Page = 15;
    EXPECT_EQ(Load(textured), nullptr) << "a texture on page 15, past the last page";
    SpriteTable[SPRITE_B].Page = 3;
    textureSprites["TESTB"] = SPRITE_TABLE_SIZE;
    EXPECT_EQ(Load(textured), nullptr) << "a sprite past the table";
    textureSprites["TESTB"] = SPRITE_B;
    EXPECT_NE(Load(textured), nullptr) << "the undamaged file";
    EXPECT_EQ(ModelTable.Count, 1);
}

// Texture names of one to eight characters, each padded to eight, and any sprite of the table
// on any page of the texture memory.
TEST_F(ModelLoaderTest, TextureNamesOfOneToEightCharactersAndAnySpriteLoad) {
    tools::WmfModel model = tools::TexturedBoxModel(50);
    model.textures = {"ABCDEFGH", "A"};
    textureSprites = {{"A", 0}, {"ABCDEFGH", SPRITE_TABLE_SIZE - 1}};
    SpriteTable[0] = Frame(0, 0, 64, 64, 14);
    SpriteTable[SPRITE_TABLE_SIZE - 1] = Frame(64, 0, 64, 64, 0);
    const ModelHeader* box = Load(Build(model));
    ASSERT_NE(box, nullptr);
    const TextureRecord* records = PartTextures(box);
    std::set<int32_t> pages;
    for (int k = 0; k < box->PolygonCount; ++k) pages.insert(records[k].Page);
    EXPECT_EQ(pages, (std::set<int32_t>{0, 14}));
    SpriteTable[0] = SpriteTable[SPRITE_TABLE_SIZE - 1] = SpriteFrame{};
}

TEST_F(ModelLoaderTest, AFileNamesAtMost63Textures) {
    tools::WmfModel model = tools::TexturedBoxModel(50);
    while (model.textures.size() < 63) {
        const std::string name = "WIDE" + std::to_string(model.textures.size());
        model.textures.push_back(name);
        textureSprites[name] = SPRITE_A;
    }
    const Bytes most = Build(model);
    EXPECT_NE(Load(most), nullptr) << "63 names";
    // A 64th name before the end of the list; the writer refuses to make such a file.
    const size_t end = TagAt(most, "TEXTURES") + 8 + 10 * 6 + 2 + 8 * 63;
    ASSERT_EQ(most.at(end), 0) << "the list ends after the 63rd name";
    Bytes more = most;
    const char extra[8] = {'W', 'I', 'D', 'E', '6', '3', 0, 0};
    more.insert(more.begin() + static_cast<std::ptrdiff_t>(end), extra, extra + 8);
    textureSprites["WIDE63"] = SPRITE_A;
    const int32_t before = ModelTable.Count;
    EXPECT_EQ(Load(more, "wide.wmf"), nullptr) << "64 names";
    EXPECT_EQ(ModelTable.Count, before);
    EXPECT_TRUE(Logged("ERROR:model wide.wmf refused: more than 63 texture names"));
}

}  // namespace
