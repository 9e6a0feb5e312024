// The engine's world loaders under LoadWorld: a default circuit loads its scenery, sky and dome;
// a circuit whose scenery files are damaged is refused at load with the file and the reason.
#include "race/world_loaders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine3d/scenery.h"
#include "engine3d/sky.h"
#include "engine3d/uv_table.h"
#include "engine3d/world_shading.h"
#include "platform/frame_pacing.h"
#include "platform/game_record.h"
#include "platform/textures.h"
#include "race/circuit_table.h"
#include "race/game_vars_block.h"
#include "race/racing_lines.h"
#include "race/track_sections.h"
#include "race/world_file.h"
#include "tests/support/data_root_pool.h"
#include "tools/circuit_builder.h"
#include "tools/default_circuits.h"

namespace {

// These tests run LoadWorld over circuit files that the fixture writes into a data directory.
// SetUp builds one circuit in memory, and each test writes it, unchanged or as a damaged copy,
// before it loads. The checks then read the globals that the load fills, such as World,
// TrackSections, UVTable and the sky colours. Those globals outlive a test, so TearDown resets the
// world state and puts GameVars back.
constexpr int32_t CIRCUIT = 1;

class WorldLoadersTest : public testing_support::TexturePoolTest {
protected:
    void SetUp() override {
        StartTexturePool(16 * 1024);
        // The copy is taken before the fields below are changed, so TearDown can put the whole
        // block back.
        savedVars = GameVars;
        GameVars.Circuit = CIRCUIT;
        GameVars.Difficulty = 1;
        GameVars.Weather = 0;
        FrameStep = 2;
        InstallWorldLoaders();
        std::string error;
        // A failed build is fatal here, so the test body is skipped and no test loads a half-built
        // circuit.
        ASSERT_TRUE(tools::BuildCircuit(tools::DefaultCircuitDesign(CIRCUIT),
                                        CircuitTableRow(CIRCUIT)->Directory, built, error))
            << error;
    }
    void TearDown() override {
        WorldLoaders = EmptyWorldLoaders();
        ResetSceneObjects();
        ResetWorld();
        ClearComputerLines();
        ClearTrackSections();
        GameVars = savedVars;
        StopTexturePool();
    }
    void Write(const tools::BuiltCircuit& circuit) {
        std::vector<std::string> written;
        std::string error;
        ASSERT_TRUE(tools::WriteCircuit(dir.path(), circuit, written, error)) << error;
    }
    // Returns a reference into the given circuit, so an edit through it changes what Write puts on
    // disk. The name must be present, because the result of the search is used without a check.
    std::vector<uint8_t>& Resource(tools::BuiltCircuit& circuit, const char* name) {
        return std::find_if(circuit.resource.begin(), circuit.resource.end(),
                            [name](const auto& e) { return e.name == name; })
            ->bytes;
    }

    GameVarsBlock savedVars;
    tools::BuiltCircuit built;
};

TEST_F(WorldLoadersTest, ADefaultCircuitLoadsItsSceneryAndSky) {
    Write(built);
    SpriteCount = 1;
    LoadWorld();
    EXPECT_GT(World.Columns * World.Rows, 4);
    EXPECT_EQ(World.SectionCount, TrackSections.Count);
    int32_t cells = 0, objects = 0;
    // Cells are walked by flat index, and each cell's objects form a list that NextObject follows
    // to null. A comparison adds 0 or 1, so cells equals the grid size only if no cell lacks its
    // geometry.
    for (int32_t k = 0; k < World.Columns * World.Rows; ++k) {
        cells += World.Cells[k].Geometry != nullptr;
        for (const SceneObject* o = World.Cells[k].Objects; o != nullptr; o = NextObject(o))
            ++objects;
    }
    EXPECT_EQ(cells, World.Columns * World.Rows) << "every cell has its ground";
    EXPECT_GT(objects, 100);
    EXPECT_EQ(SceneryModels.Count, 9);
    EXPECT_EQ(World.Cells[0].Objects->SetType, FAR_SET_TYPE) << "far scenery leads the first cell";
    EXPECT_GT(LightBuffer.Fill, 0u);
    ASSERT_NE(SkyDome, nullptr);
    EXPECT_EQ(SkyColourTop, CurrentCircuit.SkyColour);
    EXPECT_EQ(BackdropNames[0][0], CurrentCircuit.BackdropLetter);
    EXPECT_EQ(WetShading, 0);
}

// The record's lava mode gives the circuit's sky its own colours; the other hidden modes do not.
TEST_F(WorldLoadersTest, TheLavaModeColoursTheSky) {
    Write(built);
    GameRecord record{};
    // Record is pointed at a local, so the old pointer has to go back before the function returns.
    GameRecord* const saved = Record;
    Record = &record;
    record.CheatMode = 0x004;
    SpriteCount = 1;
    LoadWorld();
    EXPECT_EQ(SkyColourTop, LAVA_SKY_TOP);
    EXPECT_EQ(SkyColourHorizon, LAVA_SKY_HORIZON);
    record.CheatMode = 0x7FB;  // every mode but the lava mode
    // Only the backdrop step runs again, with the lava colours still in place from the load. The
    // circuit's own colours must therefore be written again, not merely left alone.
    WorldLoaders.InitBackdrop();
    EXPECT_EQ(SkyColourTop, CurrentCircuit.SkyColour);
    EXPECT_EQ(SkyColourHorizon, CurrentCircuit.HorizonColour);
    Record = saved;
}

// A UV entry a track-section vertex selects turns its corners as a grid entry only when that
// vertex begins a cell of the grid: the vertices of the last column and of the last row begin none.
TEST_F(WorldLoadersTest, OnlyAVertexThatBeginsACellMakesAGridEntry) {
    Write(built);
    SpriteCount = 1;
    LoadWorld();
    // The scan below stops at the entry whose successor has zero Texture and Corner0: with entries
    // 0 to 4 filled and 5 zero, k is 4.
    ASSERT_NE(UVTable, nullptr);
    // The last UV entry, a scenery one that no track vertex selects.
    uint32_t k = 0;
    while (UVTable[k + 1].Texture != 0 || UVTable[k + 1].Corner0 != 0) ++k;
    // The low 12 bits of Info select the UV entry. If a vertex already selected k, the load could
    // have turned that entry, and the copy taken next would be no unturned reference.
    for (int32_t i = 0; i < TrackSections.Count; ++i) {
        const TrackSection& s = TrackSections.Sections[i];
        const GridVertex* g = SectionGrid(s);
        for (int32_t v = 0; v < s.Rows * s.Columns; ++v) ASSERT_NE(g[v].Info & 0xFFFu, k);
    }
    const UVTableEntry plain = UVTable[k];
    const TrackSection& first = TrackSections.Sections[0];
    const int32_t columns = first.Columns, rows = first.Rows;
    const GridVertex* grid = SectionGrid(first);
    const uint8_t* file = CurrentWorld.File;
    // The grid lies inside the loaded file, so the distance from its start is also the place to
    // patch in built.world. With 5 columns, row 1 and column 2 give vertex 7.
    const auto offset = [&](int32_t r, int32_t c) {
        return reinterpret_cast<const uint8_t*>(&grid[r * columns + c].Info) - file;
    };
    // A cell needs a vertex to its right and one in the next row. With 4 columns, cells begin at
    // columns 0 to 2, so columns - 2 is the last that begins one. The offsets are worked out here,
    // before the loads in the loop replace the world they are measured in.
    const struct {
        const char* what;
        ptrdiff_t at;
        bool grid;
    } cases[] = {
        {"the first vertex", offset(0, 0), true},
        {"the last column's", offset(0, columns - 1), false},
        {"the one before it", offset(0, columns - 2), true},
        {"the last row's", offset(rows - 1, 0), false},
        {"the row before it", offset(rows - 2, 0), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case leaves exactly one vertex selecting k.
        tools::BuiltCircuit circuit = built;
        uint8_t* info = circuit.world.data() + c.at;
        // The index goes in low byte first, and the upper four bits of the second byte are kept.
        // For k = 0x123 and an old second byte of 0xA5, the bytes become 0x23 and 0xA1.
        info[0] = static_cast<uint8_t>(k);
        info[1] = static_cast<uint8_t>((info[1] & 0xF0) | (k >> 8));
        Write(circuit);
        LoadWorld();
        // Any difference from the plain entry means its corners were turned. A false case after a
        // true one also shows that a reload starts from the file's entry again.
        EXPECT_EQ(std::memcmp(&UVTable[k], &plain, sizeof plain) != 0, c.grid);
    }
}

// Loading shades the world and marks the grid entries, and leaves every track vertex as the
// file gives it.
TEST_F(WorldLoadersTest, LoadingKeepsTheTrackVerticesOfTheFile) {
    Write(built);
    LoadWorld();
    // Without a section the loops below would pass having compared nothing.
    ASSERT_GT(TrackSections.Count, 0);
    const uint8_t* file = CurrentWorld.File;
    for (int32_t i = 0; i < TrackSections.Count; ++i) {
        const TrackSection& s = TrackSections.Sections[i];
        const GridVertex* g = SectionGrid(s);
        for (int32_t v = 0; v < s.Rows * s.Columns; ++v) {
            const size_t at = static_cast<size_t>(reinterpret_cast<const uint8_t*>(&g[v]) - file);
            // The six bytes must lie inside the built file before they are compared. They hold the
            // position only, so the test says nothing about Info.
            ASSERT_LE(at + 6, built.world.size());
            ASSERT_EQ(std::memcmp(&g[v], built.world.data() + at, 6), 0)
                << "x, z and y of vertex " << v << " of section " << i;
        }
    }
}

TEST_F(WorldLoadersTest, DamagedSceneryFilesRefuseTheCircuitWithTheirReason) {
    // Each row changes a copy of the good circuit in one place, so the reason given can only come
    // from that change. The last row's four 0xFF bytes read as 0xFFFFFFFF, far beyond the end of
    // the file.
    const struct {
        const char* what;
        std::function<void(tools::BuiltCircuit&)> damage;
        const char* message;
    } cases[] = {
        {"an object of a missing model",
         [this](tools::BuiltCircuit& c) { Resource(c, "MEDIUM.DAT")[20] = 40; },
         "MEDIUM.DAT: object 0 uses model 40"},
        {"33 far models", [this](tools::BuiltCircuit& c) { Resource(c, "FARSTUFF.DAT")[0] = 33; },
         "FARSTUFF.DAT: 33 far models"},
        {"a tree file cut short",
         [this](tools::BuiltCircuit& c) { Resource(c, "INSTS.DAT").resize(100); },
         "INSTS.DAT: the object records run past"},
        {"a scenery cell past the end of the world file",
         [](tools::BuiltCircuit& c) { std::memset(c.world.data() + 4, 0xFF, 4); },
         "world.wpc: scenery cell 0 lies past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tools::BuiltCircuit circuit = built;
        c.damage(circuit);
        Write(circuit);
        // The load runs in a child process, so its exit does not end the test run. The message is
        // a pattern searched for in the child's error output, and text around it is allowed.
        EXPECT_EXIT(LoadWorld(), testing::ExitedWithCode(1), c.message);
    }
}

}  // namespace
