// Scenery objects: linking into cells, model numbering across files, the mirror and the far
// models' turn, the object rotation and scale, the depth order with its limit, damaged set files,
// and a frame's scenery drawn from a camera.
#include "engine3d/scenery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine3d/uv_table.h"
#include "platform/bytes.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/textures.h"
#include "tests/support/page_buffers.h"
#include "tests/support/support.h"
#include "tools/scenery_writer.h"
#include "tools/test_shapes.h"

namespace {

constexpr uint32_t POOL_KB = 2048;

tools::SceneryModel Cube(int16_t half) {
    tools::SceneryModel cube = tools::TexturedBoxModel(half).parts[0];
    for (auto& p : cube.polygons) p.texture = 1;
    return cube;
}

tools::PlacedObject At(int32_t x, int32_t z, uint8_t model = 0) {
    tools::PlacedObject o;
    o.x = x;
    o.z = z;
    o.model = model;
    return o;
}

class SceneryTest : public ::testing::Test {
protected:
    void SetUp() override {
        pool.assign(POOL_KB * 1024, 0);
        InitMemoryPool(pool.data(), POOL_KB);
        ResetWorld();
        ResetSceneObjects();
        World.Columns = 2;
        World.Rows = 1;
        World.Cells[1].CentreX = 64;
        LightBuffer = {AllocMemory(65536), 65536, 0};
        SpriteCount = 2;
        SpriteTable[1] = SpriteFrame{};
        SpriteTable[1].X = 64;
        SpriteTable[1].Page = 4;
    }
    void TearDown() override {
        ResetSceneObjects();
        ResetWorld();
        SpriteCount = 0;
        InitMemoryPool(nullptr, 0);
        ForgetMemoryPool();
    }

public:
    // A file's bytes in a pool block, as the circuit loader hands it over.
    uint8_t* InPool(const std::vector<uint8_t>& bytes) {
        uint8_t* block = AllocMemory(static_cast<uint32_t>(bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        return block;
    }
    const char* LoadSet(const std::vector<tools::PlacedObject>& objects,
                        const std::vector<tools::SceneryModel>& models) {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(tools::BuildObjectSetFile(objects, models, file, &error)) << error;
        return LoadObjectSet(InPool(file), static_cast<uint32_t>(file.size()), 0, 1, World);
    }
    const char* LoadFar(const std::vector<tools::SceneryModel>& models) {
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(tools::BuildFarSceneryFile(models, file, &error)) << error;
        return LoadFarScenery(InPool(file), static_cast<uint32_t>(file.size()), 1, World);
    }
    static std::vector<const SceneObject*> Chain(int32_t cell) {
        std::vector<const SceneObject*> out;
        for (const SceneObject* o = World.Cells[cell].Objects; o != nullptr; o = NextObject(o))
            out.push_back(o);
        return out;
    }

protected:
    std::vector<uint8_t> pool;
};

TEST_F(SceneryTest, ObjectsGoToTheFirstCellWithinThirtyTwoUnitsInRowOrder) {
    // Units of 256 world units: 32 lies as near cell 0 (centre 0) as cell 1 (centre 64).
    tools::PlacedObject forced = At(900 * 256, 0);
    forced.firstCell = true;
    ASSERT_EQ(LoadSet({At(32 * 256, 0), At(33 * 256, 0), At(97 * 256, 0), forced}, {Cube(40)}),
              nullptr);
    const auto first = Chain(0), second = Chain(1);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(first[0]->X >> 16, 900) << "linked at the head whatever its position";
    EXPECT_EQ(first[1]->X >> 16, 32);
    EXPECT_EQ(second[0]->X >> 16, 33);
    EXPECT_EQ(first[0]->SetType, 0) << "the set type it was loaded with";
    EXPECT_EQ(SceneryModels.Count, 1);
}

TEST_F(SceneryTest, ModelsAreNumberedAcrossFilesAndFarModelsLeadTheFirstCell) {
    ASSERT_EQ(LoadSet({At(0, 0, 1)}, {Cube(10), Cube(20)}), nullptr);
    ASSERT_EQ(LoadSet({At(256, 0, 0)}, {Cube(30)}), nullptr);
    FixObjectSets();
    ASSERT_EQ(LoadFar({Cube(400), Cube(500)}), nullptr);
    const auto chain = Chain(0);
    ASSERT_EQ(chain.size(), 4u);
    EXPECT_EQ(chain[0]->SetType, FAR_SET_TYPE);
    EXPECT_EQ(chain[0]->Model, 4) << "the second far model, linked last";
    EXPECT_EQ(chain[1]->SetType, FAR_SET_TYPE);
    EXPECT_EQ(chain[1]->Model, 3);
    EXPECT_EQ(chain[2]->Model, 2) << "the second set's model after the first set's two";
    EXPECT_EQ(chain[3]->Model, 1);
    EXPECT_EQ(SceneryModels.Count, 5);
    EXPECT_EQ(SceneryModels.Models[1]->Radius, 34) << "sqrt(3) x 20";
}

// The first coordinate of a model's first vertex and its first polygon word.
std::pair<int16_t, uint32_t> FirstVertexAndPolygon(const ModelHeader* model) {
    int16_t x;
    std::memcpy(&x, PartVertices(model), 2);
    return {x, PartPolygons(model)[0]};
}

TEST_F(SceneryTest, SetModelsAreMirroredOnceAndFarModelsOnlyTurned) {
    const tools::SceneryModel cube = Cube(10);
    ASSERT_EQ(LoadSet({At(0, 0)}, {cube}), nullptr);
    const auto loaded = FirstVertexAndPolygon(SceneryModels.Models[0]);
    EXPECT_EQ(loaded.first, cube.vertices[0].x);
    FixObjectSets();
    const auto fixed = FirstVertexAndPolygon(SceneryModels.Models[0]);
    EXPECT_EQ(fixed.first, -cube.vertices[0].x) << "mirrored, as the drawing's first axis undoes";
    const auto& c = cube.polygons[0].corners;
    EXPECT_EQ(fixed.second, PolygonWord(c[0], c[1], c[2], c[3])) << "turned back over";
    FixObjectSets();
    EXPECT_EQ(FirstVertexAndPolygon(SceneryModels.Models[0]), fixed) << "mirrored once only";

    ASSERT_EQ(LoadFar({cube}), nullptr);
    FixObjectSets();
    const auto far = FirstVertexAndPolygon(SceneryModels.Models[1]);
    EXPECT_EQ(far.first, cube.vertices[0].x) << "far models are not mirrored";
    EXPECT_EQ(far.second, PolygonWord(c[0], c[1], c[2], c[3])) << "but turned back over";
}

// Every polygon, texture record and vertex of a model, not only its first: after the fix a set
// model is mirrored in its first coordinate, a far model is not, and both keep each polygon's
// corners with each corner's texture place (u + X, v + Y on the sprite's page).
TEST_F(SceneryTest, EveryPolygonAndVertexOfAModelIsKept) {
    SpriteTable[1].Y = 32;
    tools::SceneryModel box = Cube(10);
    for (size_t k = 0; k < box.polygons.size(); ++k) {
        for (size_t c = 0; c < 4; ++c) {
            box.polygons[k].uv[c] = {static_cast<uint8_t>(10 * k + c),
                                     static_cast<uint8_t>(20 + 8 * k + 2 * c)};
        }
    }
    ASSERT_GE(box.polygons.size(), 3u);
    ASSERT_EQ(LoadSet({At(0, 0)}, {box}), nullptr);
    ASSERT_EQ(LoadFar({box}), nullptr);
    FixObjectSets();
    for (int m = 0; m < 2; ++m) {
        SCOPED_TRACE(m == 0 ? "set model" : "far model");
        const ModelHeader* model = SceneryModels.Models[m];
        ASSERT_EQ(model->PolygonCount, box.polygons.size());
        const uint32_t* polygons = PartPolygons(model);
        const TextureRecord* records = PartTextures(model);
        for (size_t k = 0; k < box.polygons.size(); ++k) {
            const auto& p = box.polygons[k];
            EXPECT_EQ(polygons[k],
                      PolygonWord(p.corners[0], p.corners[1], p.corners[2], p.corners[3]))
                << "polygon " << k;
            EXPECT_EQ(records[k].Page, 4) << "polygon " << k;
            for (size_t c = 0; c < 4; ++c) {
                EXPECT_FLOAT_EQ(records[k].UV.UV[2 * c], (p.uv[c][0] + 64 + 0.5f) / 256)
                    << "polygon " << k << ", corner " << c;
                EXPECT_FLOAT_EQ(records[k].UV.UV[2 * c + 1], (p.uv[c][1] + 32 + 0.5f) / 256)
                    << "polygon " << k << ", corner " << c;
            }
        }
        EXPECT_EQ(polygons[box.polygons.size()], 0u) << "the list ends after the last";
        for (size_t i = 0; i < box.vertices.size(); ++i) {
            int16_t v[3];
            std::memcpy(v, PartVertices(model) + 6 * i, 6);
            EXPECT_EQ(v[0], m == 0 ? -box.vertices[i].x : box.vertices[i].x) << "vertex " << i;
            EXPECT_EQ(v[1], box.vertices[i].y) << "vertex " << i;
            EXPECT_EQ(v[2], box.vertices[i].z) << "vertex " << i;
        }
    }
}

TEST_F(SceneryTest, TextureRecordsTakeTheSpritePlaceAndPage) {
    ASSERT_EQ(LoadSet({At(0, 0)}, {Cube(10)}), nullptr);
    FixObjectSets();
    const TextureRecord& record = PartTextures(SceneryModels.Models[0])[0];
    EXPECT_EQ(record.Page, 4);
    EXPECT_FLOAT_EQ(record.UV.UV[0], (64 + 1 + 0.5f) / 256) << "u + X, the box's corner at 1";
    EXPECT_FLOAT_EQ(record.UV.UV[1], (1 + 0.5f) / 256);
}

TEST_F(SceneryTest, ASetWhoseFirstWordIsZeroIsEmptyWhateverFollows) {
    std::vector<uint8_t> file = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(LoadObjectSet(file.data(), static_cast<uint32_t>(file.size()), 0, 0, World), nullptr);
    EXPECT_EQ(World.Cells[0].Objects, nullptr);
    EXPECT_EQ(World.Cells[1].Objects, nullptr);
}

// Each model is copied into a pool block of its own, header, vertices, polygon list and one
// texture record a polygon, and loading writes nothing past the last of those blocks.
TEST_F(SceneryTest, ASetsModelsFillTheirBlocksAndNothingPast) {
    for (const int16_t half : {int16_t{10}, int16_t{40}}) {
        ResetSceneObjects();
        World.Cells[0].Objects = World.Cells[1].Objects = nullptr;
        ASSERT_EQ(LoadSet({At(0, 0)}, {Cube(half)}), nullptr) << half;
        const uint8_t* top = AllocMemory(0);
        const ModelHeader* model = SceneryModels.Models[0];
        ASSERT_NE(model, nullptr);
        const auto* records = reinterpret_cast<const uint8_t*>(PartTextures(model));
        EXPECT_EQ(records + sizeof(TextureRecord) * model->PolygonCount, top)
            << "the texture records end the block";
        EXPECT_TRUE(std::all_of(top, top + 64, [](uint8_t b) { return b == 0; }))
            << half << ": the pool past the model is untouched";
    }
}

// A set or far file too short to hold its first word holds nothing: no objects, no models, and
// no byte read past the file's end.
TEST_F(SceneryTest, FilesShorterThanAWordLoadNothing) {
    for (uint32_t size = 1; size < 4; ++size) {
        std::vector<uint8_t> set(size, 0xFF), far(size, 0xFF);
        EXPECT_EQ(LoadObjectSet(set.data(), size, 0, 1, World), nullptr) << size << " bytes";
        EXPECT_EQ(LoadFarScenery(far.data(), size, 1, World), nullptr) << size << " bytes";
        EXPECT_EQ(SceneryModels.Count, 0) << size << " bytes";
        EXPECT_EQ(World.Cells[0].Objects, nullptr) << size << " bytes";
        EXPECT_EQ(World.Cells[1].Objects, nullptr) << size << " bytes";
    }
}

TEST(ObjectRotation, HeadingAndScaleBytesTurnAndSizeTheAxes) {
    FixedRotation identity = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}};
    struct Case {
        uint8_t heading;
        int32_t scale;
        uint8_t setType;
        int16_t m00, m10, m22;
    };
    // The first axis is negated: set models are stored mirrored. An object of a set type above 0
    // takes half of each: >> 8 across, 16 a unit up.
    const Case cases[] = {{0, 128, 0, -4096, 0, 4096}, {0, 64, 0, -2048, 0, 2048},
                          {32, 128, 0, 0, 4096, 4096}, {0, 128, 2, -2048, 0, 2048},
                          {0, 200, 1, -3200, 0, 3200}, {32, 64, 2, 0, 1024, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.heading) << " " << c.scale << " " << int(c.setType));
        SceneObject o{};
        o.X = c.scale;
        o.Z = c.scale;
        o.Y = c.scale;
        o.Heading = c.heading;
        o.SetType = c.setType;
        FixedRotation r;
        ObjectRotation(o, identity, r);
        EXPECT_EQ(r[0][0], c.m00);
        EXPECT_EQ(r[1][0], c.m10);
        EXPECT_EQ(r[2][2], c.m22);
    }
}

// Each axis goes through the whole camera rotation: a camera and an object each turned a
// quarter turn about the vertical (the object by heading 32).
TEST(ObjectRotation, EachAxisIsTurnedByTheWholeCameraRotation) {
    FixedRotation camera = {{0, 4096, 0}, {-4096, 0, 0}, {0, 0, 4096}};
    SceneObject o{};
    o.X = o.Z = o.Y = 128;
    o.Heading = 32;  // first axis (0, 4096, 0), second (4096, 0, 0)
    FixedRotation r;
    ObjectRotation(o, camera, r);
    const int16_t expected[3][3] = {{4096, 0, 0}, {0, -4096, 0}, {0, 0, 4096}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(r[i][k], expected[i][k]) << i << " " << k;
}

TEST(SortDepthNodes, NearestFirstEqualDepthsInFoundOrderFarthestDropped) {
    const int32_t depths[] = {500, 300, 500, 300, 100, 900};
    int32_t order[6];
    EXPECT_EQ(SortDepthNodes(depths, 6, 501, order), 6);
    EXPECT_EQ(std::vector<int32_t>(order, order + 6), (std::vector<int32_t>{4, 1, 3, 0, 2, 5}));
    EXPECT_EQ(SortDepthNodes(depths, 6, 4, order), 4) << "the two farthest go";
    EXPECT_EQ(std::vector<int32_t>(order, order + 4), (std::vector<int32_t>{4, 1, 3, 0}));
}

TEST_F(SceneryTest, UpTo32FarModelsLoadUpTo256SceneryModels) {
    EXPECT_EQ(LoadFar(std::vector<tools::SceneryModel>(32, Cube(10))), nullptr) << "32 far models";
    EXPECT_EQ(SceneryModels.Count, 32);
    ResetSceneObjects();
    SceneryModels.Count = 255;
    EXPECT_EQ(LoadFar({Cube(10)}), nullptr) << "the 256th scenery model";
    EXPECT_EQ(SceneryModels.Count, 256);
    ResetSceneObjects();
    World.Columns = World.Rows = 0;
    EXPECT_EQ(LoadFar({}), nullptr) << "no far models need no cells";
}

TEST_F(SceneryTest, DamagedSetAndFarFilesAreRefusedAndLinkNothing) {
    struct Case {
        const char* name;
        std::function<const char*(SceneryTest&)> load;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a record past the end",
         [](SceneryTest& t) {
             std::vector<uint8_t> f(30, 1);
             return LoadObjectSet(t.InPool(f), 30, 0, 1, World);
         },
         "records run past"},
        {"a model past the file's models",
         [](SceneryTest& t) {
             std::vector<uint8_t> f;
             tools::BuildObjectSetFile({At(0, 0)}, {Cube(10)}, f, nullptr);
             f[20] = 1;
             return LoadObjectSet(t.InPool(f), static_cast<uint32_t>(f.size()), 0, 1, World);
         },
         "uses model 1"},
        {"the third polygon naming a vertex the model lacks",
         [](SceneryTest& t) {
             std::vector<uint8_t> f;
             tools::BuildObjectSetFile({At(0, 0)}, {Cube(10)}, f, nullptr);
             // One record and its end word, then the model list: the model lies its first
             // entry (rounded up to 4) after the list's start.
             const uint32_t list = 28;
             const uint32_t model = list + (GetLE32(f.data() + list) + 3) / 4 * 4;
             const uint32_t polygons = model + GetLE16(f.data() + model + 4);
             f[polygons + 4 * 2 + 1] = 200;
             return LoadObjectSet(t.InPool(f), static_cast<uint32_t>(f.size()), 0, 1, World);
         },
         "names a vertex it lacks"},
        {"a sprite past the sprite table",
         [](SceneryTest& t) {
             tools::SceneryModel cube = Cube(10);
             cube.polygons[3].texture = 2;
             return t.LoadSet({At(0, 0)}, {cube});
         },
         "sprite 2 of 2"},
        {"257 scenery models",
         [](SceneryTest& t) {
             SceneryModels.Count = 256;
             return t.LoadSet({At(0, 0)}, {Cube(10)});
         },
         "more than 256"},
        {"33 far models",
         [](SceneryTest& t) { return t.LoadFar(std::vector<tools::SceneryModel>(33, Cube(10))); },
         "33 far models"},
        {"a far model whose polygon count is not its list's",
         [](SceneryTest& t) {
             std::vector<uint8_t> f;
             tools::BuildFarSceneryFile({Cube(10)}, f, nullptr);
             f[4 + 6] = static_cast<uint8_t>(f[4 + 6] - 1);  // the first model's PolygonCount
             return LoadFarScenery(t.InPool(f), static_cast<uint32_t>(f.size()), 1, World);
         },
         "polygon count does not match"},
        {"far models past 256 scenery models",
         [](SceneryTest& t) {
             SceneryModels.Count = 255;
             return t.LoadFar({Cube(10), Cube(10)});
         },
         "more than 256"},
        {"a far model cut short",
         [](SceneryTest& t) {
             std::vector<uint8_t> f;
             tools::BuildFarSceneryFile({Cube(10)}, f, nullptr);
             f.resize(f.size() - 40);
             return LoadFarScenery(t.InPool(f), static_cast<uint32_t>(f.size()), 1, World);
         },
         "past the file"},
        {"a count naming one model more than the file holds",
         [](SceneryTest& t) {
             std::vector<uint8_t> f;
             tools::BuildFarSceneryFile({Cube(10)}, f, nullptr);
             // The one model ends with the file: the second would begin at its very end.
             const uint32_t end = 4 + GetLE16(f.data() + 4 + 8) + 10 * f[4 + 6];
             EXPECT_EQ((end + 3) / 4 * 4, f.size());
             f[0] = 2;
             return LoadFarScenery(t.InPool(f), static_cast<uint32_t>(f.size()), 1, World);
         },
         "a far model lies past the end of the file"},
        {"records ending with the file",
         [](SceneryTest& t) {
             std::vector<uint8_t> f;
             tools::BuildObjectSetFile({At(0, 0)}, {Cube(10)}, f, nullptr);
             f.resize(28);  // one record and its end word
             return LoadObjectSet(t.InPool(f), 28, 0, 1, World);
         },
         "model list runs past"},
        {"a light buffer without room",
         [](SceneryTest& t) {
             LightBuffer.Fill = LightBuffer.Bytes - 8;
             return t.LoadSet({At(0, 0)}, {Cube(10)});
         },
         "light buffer"},
    };
    for (const Case& c : cases) {
        ResetSceneObjects();
        World.Cells[0].Objects = World.Cells[1].Objects = nullptr;
        LightBuffer.Fill = 0;
        const char* why = c.load(*this);
        ASSERT_NE(why, nullptr) << c.name;
        EXPECT_NE(std::string(why).find(c.reason), std::string::npos) << c.name << ": " << why;
        EXPECT_EQ(World.Cells[0].Objects, nullptr) << c.name;
        EXPECT_EQ(World.Cells[1].Objects, nullptr) << c.name;
    }
}

class SceneryDrawTest : public testing_support::DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        pool.assign(POOL_KB * 1024, 0);
        InitMemoryPool(pool.data(), POOL_KB);
        ResetWorld();
        ResetSceneObjects();
        SpriteCount = 2;
        SpriteTable[1] = SpriteFrame{};
        SpriteTable[1].W = SpriteTable[1].H = 64;
    }
    void TearDown() override {
        ResetSceneObjects();
        ResetWorld();
        SpriteCount = 0;
        InitMemoryPool(nullptr, 0);
        ForgetMemoryPool();
        DeviceTest::TearDown();
    }
    // A world file's head and a UV table of one entry, ready for its scenery cells.
    static std::vector<uint8_t> OneEntryUvFile() {
        std::vector<uint8_t> file(8, 0);
        file[2] = file[3] = 1;
        const char* tag = "UV_TABLE";
        file.insert(file.end(), tag, tag + 8);
        const uint8_t entry[12] = {0, 0, 1, 0, 63, 0, 0, 0, 0, 126, 0, 0};
        file.insert(file.end(), entry, entry + 12);
        file.insert(file.end(), 12, 0);
        return file;
    }
    // A flat square of 40 by 40 facing the camera, centred at `centre` (units of 256).
    static tools::WorldPart GroundSquare(std::array<int16_t, 3> centre) {
        tools::WmfPart shape;
        tools::AddVertex(shape, -20, -20, 0);
        tools::AddVertex(shape, 20, -20, 0);
        tools::AddVertex(shape, 20, 20, 0);
        tools::AddVertex(shape, -20, 20, 0);
        tools::WorldPart part;
        part.vertices = shape.vertices;
        part.polygons.push_back({tools::FacingQuad(shape, 0, 1, 2, 3, {0, 0, -1}).corners, 0, 7});
        part.centre = centre;
        return part;
    }
    // A world afresh of one cell holding `part`, shaded and with its UV table made.
    void LoadOnePartWorld(const tools::WorldPart& part) {
        ResetSceneObjects();
        ResetWorld();
        InitMemoryPool(pool.data(), POOL_KB);
        std::vector<uint8_t> file = OneEntryUvFile();
        std::string error;
        ASSERT_TRUE(tools::AddSceneryCells(file, {{part}}, &error)) << error;
        uint8_t* world = AllocMemory(static_cast<uint32_t>(file.size()));
        std::memcpy(world, file.data(), file.size());
        uint8_t* light = AllocMemory(LIGHT_BUFFER_BYTES);
        ASSERT_EQ(ShadeWorld(world, static_cast<uint32_t>(file.size()), light, LIGHT_BUFFER_BYTES,
                             GridEntrySet{}),
                  nullptr);
        ASSERT_EQ(GenerateUVTable(world + 16, static_cast<uint32_t>(file.size() - 16), 0), nullptr);
    }
    // An eye at height `eyeZ` over the origin looking along z: rows side, down, forward.
    static FixedMatrix EyeAlongZ(int32_t eyeZ) {
        FixedMatrix camera{};
        camera.M[0][0] = 4096;
        camera.M[1][2] = 4096;
        camera.M[2][1] = 4096;
        camera.T = {0, eyeZ, 0};
        return camera;
    }
    std::vector<uint8_t> pool;
};

// A world of one cell holding `squares` small ground squares in a row ahead of the camera, a
// cube on the ground and a far model; the camera at the origin looking along z.
TEST_F(SceneryDrawTest, AFrameDrawsFarSceneryPartsAndObjectsAndDropsBeyondTheNodeLimit) {
    for (int32_t squares : {3, 600}) {
        SCOPED_TRACE(squares);
        FlushAllExecuteBuffers();
        ResetSceneObjects();
        InitMemoryPool(pool.data(), POOL_KB);
        std::vector<uint8_t> file = OneEntryUvFile();
        std::vector<tools::WorldPart> parts;
        for (int32_t k = 0; k < squares; ++k) {
            parts.push_back(GroundSquare(
                {static_cast<int16_t>(k % 10 - 5), static_cast<int16_t>(6 + k / 10), 1}));
        }
        std::string error;
        ASSERT_TRUE(tools::AddSceneryCells(file, {parts}, &error)) << error;
        uint8_t* world = AllocMemory(static_cast<uint32_t>(file.size()));
        std::memcpy(world, file.data(), file.size());
        uint8_t* light = AllocMemory(LIGHT_BUFFER_BYTES);
        const GridEntrySet none{};
        ASSERT_EQ(
            ShadeWorld(world, static_cast<uint32_t>(file.size()), light, LIGHT_BUFFER_BYTES, none),
            nullptr);
        uint8_t* uv = world + 16;
        ASSERT_EQ(GenerateUVTable(uv, static_cast<uint32_t>(file.size() - 16), 0), nullptr);

        std::vector<uint8_t> set;
        tools::PlacedObject cube = At(0, 3000);
        cube.y = -100;
        ASSERT_TRUE(tools::BuildObjectSetFile({cube}, {Cube(100)}, set, nullptr));
        uint8_t* setData = AllocMemory(static_cast<uint32_t>(set.size()));
        std::memcpy(setData, set.data(), set.size());
        ASSERT_EQ(LoadObjectSet(setData, static_cast<uint32_t>(set.size()), 0, 1, World), nullptr);
        FixObjectSets();
        std::vector<uint8_t> far;
        ASSERT_TRUE(tools::BuildFarSceneryFile({Cube(3000)}, far, nullptr));
        uint8_t* farData = AllocMemory(static_cast<uint32_t>(far.size()));
        std::memcpy(farData, far.data(), far.size());
        ASSERT_EQ(LoadFarScenery(farData, static_cast<uint32_t>(far.size()), 1, World), nullptr);

        FixedMatrix camera{};
        // Rows: side, down, forward; the eye a little above the ground.
        camera.M[0][0] = 4096;
        camera.M[1][2] = 4096;
        camera.M[2][1] = 4096;
        camera.T = {0, 0, -150};
        testing_support::DebugCapture debug;
        DrawScenery(camera, World);
        EXPECT_EQ(SceneryDrawn.Far, 1);
        EXPECT_EQ(SceneryDrawn.Objects, 1);
        EXPECT_EQ(SceneryDrawn.Parts + SceneryDrawn.Objects + SceneryDrawn.Dropped, squares + 1);
        if (squares > DEPTH_NODE_LIMIT) {
            EXPECT_EQ(SceneryDrawn.Parts + SceneryDrawn.Objects, DEPTH_NODE_LIMIT);
            EXPECT_NE(debug.text.find("dropped"), std::string::npos) << debug.text;
        } else {
            EXPECT_EQ(SceneryDrawn.Dropped, 0);
        }
        size_t drawn = 0;
        for (uint32_t page = 0; page < TexturePageCount + 2; ++page)
            drawn += testing_support::PageVertices(page).size();
        EXPECT_GT(drawn, 0u);
    }
}

// One ground square straight ahead of an eye at the origin looking along z, of radius 28 (its
// half diagonal): the part is drawn while its centre lies no more than 28 behind the eye and no
// more than 28 beyond the far limit of 20000.
TEST_F(SceneryDrawTest, APartIsDrawnWhileItsCentreLiesBetweenTheEyeAndTheFarLimit) {
    struct Case {
        int16_t centreZ;  // units of 256 ahead
        int32_t parts;
    };
    for (const Case c : {Case{78, 1}, Case{79, 0}, Case{0, 1}, Case{-1, 0}}) {
        SCOPED_TRACE(c.centreZ);
        ASSERT_NO_FATAL_FAILURE(LoadOnePartWorld(GroundSquare({0, c.centreZ, 0})));
        ASSERT_EQ(World.Cells[0].Geometry->Radius, 28);
        DrawScenery(EyeAlongZ(0), World);
        EXPECT_EQ(SceneryDrawn.Parts, c.parts);
    }
}

// A part standing 28928 ahead of its cell's centre, seen from an eye on the axis between them
// looking away from the centre: the part is well inside the view, but it is drawn only while
// its cell's sphere of 24000 around the centre is in view too, that is with the centre no more
// than 24000 behind the eye.
TEST_F(SceneryDrawTest, APartIsDrawnOnlyWhileItsCellsSphereIsInView) {
    struct Case {
        int32_t eyeZ;
        int32_t parts;
    };
    for (const Case c : {Case{24000, 1}, Case{24001, 0}}) {
        SCOPED_TRACE(c.eyeZ);
        ASSERT_NO_FATAL_FAILURE(LoadOnePartWorld(GroundSquare({0, 113, 0})));
        DrawScenery(EyeAlongZ(c.eyeZ), World);
        EXPECT_EQ(SceneryDrawn.Parts, c.parts);
    }
}

// A cube of half side 100 (radius 173) placed on the axis of an eye looking along z: the object
// counts as in view while it lies no more than twice its model's radius, 346, behind the eye or
// beyond the far limit of 20000.
TEST_F(SceneryDrawTest, AnObjectIsInViewWithinTwiceItsModelsRadius) {
    struct Case {
        int32_t eyeZ, objectZ;
        int32_t objects;
    };
    const Case cases[] = {
        {0, -346, 1}, {0, -347, 0}, {-12000, 8346, 1}, {-12000, 8347, 0}, {-12000, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "eye " << c.eyeZ << ", object " << c.objectZ);
        ASSERT_NO_FATAL_FAILURE(LoadOnePartWorld(GroundSquare({0, 0, 0})));
        std::string error;
        std::vector<uint8_t> set;
        ASSERT_TRUE(tools::BuildObjectSetFile({At(0, c.objectZ)}, {Cube(100)}, set, &error))
            << error;
        uint8_t* setData = AllocMemory(static_cast<uint32_t>(set.size()));
        std::memcpy(setData, set.data(), set.size());
        ASSERT_EQ(LoadObjectSet(setData, static_cast<uint32_t>(set.size()), 0, 1, World), nullptr);
        ASSERT_NE(World.Cells[0].Objects, nullptr) << "the object stands in the cell";
        ASSERT_EQ(SceneryModels.Models[0]->Radius, 173);
        DrawScenery(EyeAlongZ(c.eyeZ), World);
        EXPECT_EQ(SceneryDrawn.Objects, c.objects);
    }
}

// A far object is drawn where it stands relative to the eye, in whole world units: the same offset
// from the eye (here 40000 straight ahead) draws the same picture wherever the two stand, and
// twice the offset draws another.
TEST_F(SceneryDrawTest, AFarObjectIsDrawnAtItsOffsetFromTheEye) {
    struct Case {
        int32_t object[3];  // x, z, height in world units
        int32_t eye[3];
    };
    // Each a step of 800 across, 40000 ahead and 1600 in height from the eye.
    const Case reference{{800, 40000, 1600}, {0, 0, 0}};
    const Case cases[] = {
        {{800, 0, 1600}, {0, -40000, 0}},
        {{1824, 50000, 1920}, {1024, 10000, 320}},
        {{-3296, 20000, -448}, {-4096, -20000, -2048}},
        {{-29200, -8000, 8000}, {-30000, -48000, 6400}},
    };
    auto draw = [this](const Case& c) {
        FlushAllExecuteBuffers();
        ResetSceneObjects();
        ResetWorld();
        InitMemoryPool(pool.data(), POOL_KB);
        World.Columns = World.Rows = 1;
        LightBuffer = {AllocMemory(65536), 65536, 0};
        std::vector<uint8_t> far;
        EXPECT_TRUE(tools::BuildFarSceneryFile({Cube(100)}, far, nullptr));
        uint8_t* farData = AllocMemory(static_cast<uint32_t>(far.size()));
        std::memcpy(farData, far.data(), far.size());
        EXPECT_EQ(LoadFarScenery(farData, static_cast<uint32_t>(far.size()), 1, World), nullptr);
        SceneObject* o = World.Cells[0].Objects;
        EXPECT_NE(o, nullptr);
        if (o == nullptr) return std::vector<std::array<float, 4>>{};
        o->X = c.object[0] * 256;
        o->Z = c.object[1] * 256;
        o->Y = c.object[2] * 256;
        FixedMatrix camera{};
        // Rows: side, down, forward.
        camera.M[0][0] = 4096;
        camera.M[1][2] = 4096;
        camera.M[2][1] = 4096;
        camera.T = {c.eye[0], c.eye[1], c.eye[2]};
        DrawScenery(camera, World);
        EXPECT_EQ(SceneryDrawn.Far, 1);
        std::vector<std::array<float, 4>> corners;
        for (uint32_t page = 0; page < TexturePageCount + 2; ++page)
            for (const host::TLVertex& v : testing_support::PageVertices(page))
                corners.push_back({v.sx, v.sy, v.sz, v.rhw});
        return corners;
    };
    const std::vector<std::array<float, 4>> expected = draw(reference);
    ASSERT_FALSE(expected.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.object[0] << ' ' << c.object[1] << ' ' << c.object[2]);
        EXPECT_EQ(draw(c), expected);
    }
    EXPECT_NE(draw({{0, 80000, 0}, {0, 0, 0}}), expected) << "twice as far looks otherwise";
    // Seen 40000 ahead, 800 across moves the picture 320 x 800 / 40000 = 6.4 pixels sideways
    // and 1600 in height 12.8 pixels up or down: every axis of the offset is scaled alike.
    auto centre = [&draw](const Case& c) {
        float x = 0, y = 0;
        const auto corners = draw(c);
        for (const auto& v : corners) {
            x += v[0];
            y += v[1];
        }
        const float n = static_cast<float>(corners.size());
        return std::array<float, 2>{x / n, y / n};
    };
    const std::array<float, 2> ahead = centre({{0, 40000, 0}, {0, 0, 0}});
    const std::array<float, 2> across = centre({{800, 40000, 0}, {0, 0, 0}});
    const std::array<float, 2> up = centre({{0, 40000, 1600}, {0, 0, 0}});
    EXPECT_NEAR(std::abs(across[0] - ahead[0]), 6.4f, 0.6f);
    EXPECT_NEAR(std::abs(up[1] - ahead[1]), 12.8f, 1.2f);
}

}  // namespace
