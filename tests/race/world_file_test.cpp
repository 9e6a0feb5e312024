// The world file: its tag searches and texture names, damaged files refused, and LoadWorld in its
// steps on a small circuit.
#include "race/world_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "race/game_vars_block.h"
#include "platform/frame_pacing.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/textures.h"
#include "race/circuit_data.h"
#include "race/circuit_table.h"
#include "race/racing_lines.h"
#include "race/track_sections.h"
#include "tests/support/data_root_pool.h"
#include "tests/support/line_fixture.h"
#include "tests/support/track.h"
#include "tools/circuit_files_writer.h"
#include "tools/resource_set_writer.h"
#include "tools/spr_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The expected grid position in the LoadWorld test includes this circuit's own offset of 96, so
// another number here changes that expectation too.
constexpr int16_t CIRCUIT = 3;

// A track of `sections` flat rectangles in a row.
tools::TrackDataBuilder Rectangles(int32_t sections) {
    tools::TrackDataBuilder track;
    // Section k is placed at k * 2000, so three sections lie at 0, 2000 and 4000.
    for (int32_t k = 0; k < sections; ++k)
        track.AddRectangle(k * 2000, 0, -1000, -500, 1000, 500, 0, testing_support::Grid(4, 4));
    return track;
}

// Two entries of 12 bytes, which the writer follows with a closing record of the same size; this
// is why the tests take the table to be 12 * 3 bytes long.
const std::vector<tools::UVEntry> UV_ENTRIES = {{0, 0, 63, 0, 0, 126, 1}, {0, 0, 63, 0, 0, 126, 2}};

Bytes World(const std::vector<std::string>& names, int32_t sections = 2, uint8_t columns = 2,
            uint8_t rows = 3) {
    return tools::BuildWorldFile(columns, rows, UV_ENTRIES, names, Rectangles(sections));
}

uint32_t Size(const Bytes& b) {
    return static_cast<uint32_t>(b.size());
}

// Looks at every byte offset, unlike FindTag, which makes it an independent check on that
// function. A missing tag gives 0, the same as a tag at the first byte, so callers pass data known
// to hold the tag.
uint32_t At(const Bytes& b, const char* tag) {
    for (uint32_t k = 0; k + 8 <= b.size(); ++k)
        if (std::memcmp(b.data() + k, tag, 8) == 0) return k;
    return 0;
}

// Overwrites four bytes in place and does not grow the vector: at + 4 must not exceed its size.
void Put32(Bytes& b, uint32_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

TEST(WorldFile, TagsAreFoundOnFourByteBoundariesUpToTheLimit) {
    Bytes data(64, 0);
    // Offset 6 is not a multiple of 4, so this copy of the tag is passed over.
    std::memcpy(data.data() + 6, "UV_TABLE", 8);
    EXPECT_EQ(FindTag(data.data(), Size(data), 819200, "UV_TABLE"), nullptr);
    // Offset 20 is on a boundary. The result points just past the eight characters of the tag, at
    // 20 + 8 = 28.
    std::memcpy(data.data() + 20, "UV_TABLE", 8);
    EXPECT_EQ(FindTag(data.data(), Size(data), 819200, "UV_TABLE"), data.data() + 28);
    // The limit applies to where the tag starts and is inclusive: a tag at 20 is found with a
    // limit of 20 and missed with 19.
    EXPECT_EQ(FindTag(data.data(), Size(data), 20, "UV_TABLE"), data.data() + 28);
    EXPECT_EQ(FindTag(data.data(), Size(data), 19, "UV_TABLE"), nullptr);
    // A tag cut off by the end of the data is not found; one that ends with the data is.
    EXPECT_EQ(FindTag(data.data(), 27, 819200, "UV_TABLE"), nullptr);
    EXPECT_EQ(FindTag(data.data(), 28, 819200, "UV_TABLE"), data.data() + 28);
}

TEST(WorldFile, TextureNamesReadBackwardsFromTheTrackTag) {
    const Bytes world = World({"tarmac", "kerb", "grass8ch"});
    // The extra byte holds the ending zero, because a name such as grass8ch fills all eight
    // characters of its slot.
    char names[8][TEXTURE_NAME_SLOT + 1];
    // Skips the 8-byte tag and three 12-byte records, the two entries and the closing one, to
    // reach the first byte after the table.
    const uint8_t* uvEnd = world.data() + At(world, "UV_TABLE") + 8 + 12 * 3;
    // The scan runs backwards from the track tag, yet the names come out in file order.
    ASSERT_EQ(ReadWorldTextureNames(world.data(), Size(world), uvEnd, names, 8), 3);
    EXPECT_STREQ(names[0], "tarmac");
    EXPECT_STREQ(names[1], "kerb");
    EXPECT_STREQ(names[2], "grass8ch");
    // No names: the slot 16 bytes before the tag starts with a zero byte.
    const Bytes none = World({});
    EXPECT_EQ(ReadWorldTextureNames(none.data(), Size(none), nullptr, names, 8), 0);
}

TEST(WorldFile, TextureNameScanStopsAtTheUVTableAndAtTheStartOfTheFile) {
    // Names right up to the UV table: no zero slot ends them.
    Bytes world = World({"aaaa", "bbbb"});
    const uint32_t tag = At(world, "TRACKDAT");
    const uint32_t uvEnd = At(world, "UV_TABLE") + 8 + 12 * 3;
    // The two real names occupy the slots at tag - 24 and tag - 16, so the fill stops short of
    // them and leaves no zero byte between the table and the names.
    for (uint32_t k = uvEnd; k < tag - 24; ++k) world[k] = 'z';
    char names[64][TEXTURE_NAME_SLOT + 1];
    const int32_t withTable =
        ReadWorldTextureNames(world.data(), Size(world), world.data() + uvEnd, names, 64);
    // The 8 bytes just before the tag hold no name, so the slots counted are those of 8 bytes that
    // fit between the table's end and tag - 8.
    EXPECT_EQ(withTable, static_cast<int32_t>((tag - 8 - uvEnd) / 8));
    // A file that is nothing but names before its tag: the scan ends at the file's first byte.
    Bytes bare(8 * 5, 'n');
    std::memcpy(bare.data() + 8 * 5 - 8, "TRACKDAT", 8);
    // The tag is at 32 and the slot at 24 is skipped, which leaves names at 16, 8 and 0.
    EXPECT_EQ(ReadWorldTextureNames(bare.data(), Size(bare), nullptr, names, 64), 3);
    Bytes unaligned(8 * 5 + 3, 'n');
    std::memcpy(unaligned.data() + 8 * 5 - 5, "TRACKDAT", 8);
    // With the tag at 35 the names start at 19, 11 and 3. A fourth would start at -5, before the
    // file, so the scan must stop with three bytes left over. The tag is found here although 35 is
    // not a multiple of 4.
    EXPECT_EQ(ReadWorldTextureNames(unaligned.data(), Size(unaligned), nullptr, names, 64), 3);
}

TEST(WorldFile, DamagedFilesAreRefusedWithTheirReason) {
    const Bytes good = World({"tarmac", "grass"});
    ASSERT_EQ(CheckWorldFile(good.data(), Size(good)), nullptr);
    // Both offsets point just past their tags. The offsets inside the track block count from here,
    // so the cases below add them to track.
    const uint32_t track = At(good, "TRACKDAT") + 8;
    const uint32_t uv = At(good, "UV_TABLE") + 8;
    // Each make function builds a fresh damaged file, and reason is a piece of the message
    // expected for it.
    const struct {
        const char* what;
        std::function<Bytes()> make;
        const char* reason;
    } cases[] = {
        {"too short",
         [] {
             return Bytes{0, 0};
         },
         "too short"},
        {"no track tag",
         [&] {
             Bytes b = good;
             b[track - 8] = 'X';
             return b;
         },
         "no TRACKDAT"},
        {"track tag past the search limit",
         [&] {
             Bytes b = good;
             // The original tag is blotted out so that the copy beyond the limit is the sole one
             // left. The track block is appended after that copy, which leaves the tag's position
             // as the reason for refusal.
             std::memcpy(b.data() + track - 8, "XXXXXXXX", 8);
             const Bytes block(good.begin() + track, good.end());
             b.resize(TAG_SEARCH_LIMIT + 4, 0);
             const char* tag = "TRACKDAT";
             b.insert(b.end(), tag, tag + 8);
             b.insert(b.end(), block.begin(), block.end());
             return b;
         },
         "no TRACKDAT"},
        {"513 sections",
         [&] {
             Bytes b = good;
             // The field at 44 of a section record is the offset of its grid. The first grid
             // follows the 48-byte records directly, so this offset divided by 48 is the section
             // count: 513 * 48 reads as 513 sections.
             Put32(b, track + 44, 513 * 48);
             return b;
         },
         "513 sections"},
        {"sections past the block",
         [&] {
             Bytes b = good;
             // 200 sections are within the permitted count, but their records would need 9600
             // bytes, more than this small block has.
             Put32(b, track + 44, 200 * 48);
             return b;
         },
         "run past"},
        {"a grid past the block",
         [&] {
             Bytes b = good;
             // This is the second record's grid offset. The first record's must stay as it is,
             // since the section count is derived from it.
             Put32(b, track + 48 + 44, 1000000);
             return b;
         },
         "runs past"},
        {"a grid of 18 columns",
         [&] {
             Bytes b = good;
             // The second section's column count, set one above the largest allowed, 17.
             Put32(b, track + 48 + 20, 18);
             return b;
         },
         "2 to 17"},
        {"325 cells", [] { return World({"a"}, 2, 25, 13); }, "325 cells"},
        {"a cell past the file",
         [&] {
             Bytes b = good;
             // An offset equal to the file's size is the smallest one that lies outside it. The
             // entry at byte 8 belongs to cell 1, as the expected message shows.
             Put32(b, 8, Size(b));
             return b;
         },
         "scenery cell 1"},
        {"no UV table",
         [&] {
             Bytes b = good;
             b[uv - 1] = 'X';
             return b;
         },
         "no UV_TABLE"},
        {"4097 UV entries",
         [] {
             return tools::BuildWorldFile(1, 1,
                                          std::vector<tools::UVEntry>(4097, {0, 0, 1, 1, 1, 1, 1}),
                                          {"a"}, Rectangles(1));
         },
         "4097 entries"},
        {"a UV table without its end",
         [&] {
             // Keeps one entry and drops the closing record. The cut also removes the track tag,
             // which comes later in the file, so the expected reason depends on the UV table being
             // checked before the track tag is looked for.
             Bytes b(good.begin(), good.begin() + uv + 12);
             return b;
         },
         "runs past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = c.make();
        const char* reason = CheckWorldFile(bytes.data(), Size(bytes));
        // Must be fatal: the next line builds a std::string from the pointer, which is undefined
        // for null.
        ASSERT_NE(reason, nullptr);
        EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
    }
    // The largest table accepted, one entry fewer than the refused case above.
    const Bytes full = tools::BuildWorldFile(
        1, 1, std::vector<tools::UVEntry>(4096, {0, 0, 1, 1, 1, 1, 1}), {"a"}, Rectangles(1));
    EXPECT_EQ(CheckWorldFile(full.data(), Size(full)), nullptr) << "4096 entries fit";
}

TEST(WorldFile, TheBuildersTagSearchesAndCountRulesAgree) {
    // The tag lies on a 4-byte boundary, no earlier byte starts it, and the first grid follows
    // the 48-byte records exactly: both count rules give the same number.
    for (int32_t names = 0; names < 4; ++names) {
        std::vector<std::string> list;
        // Gives the names a, bbb and ccccc, so the tag is checked after zero to three names of
        // differing lengths.
        for (int32_t k = 0; k < names; ++k)
            list.push_back(std::string(static_cast<size_t>(1 + k * 2), static_cast<char>('a' + k)));
        const Bytes world = World(list, 3);
        const uint32_t any = At(world, "TRACKDAT");
        EXPECT_EQ(any % 4, 0u);
        Bytes copy = world;
        const uint8_t* aligned = FindTag(copy.data(), Size(copy), TAG_SEARCH_LIMIT, "TRACKDAT");
        // FindTag tries 4-byte boundaries and At tries every offset; equal results show that no
        // stray earlier match exists.
        EXPECT_EQ(aligned, copy.data() + any + 8);
        uint32_t firstGrid;
        std::memcpy(&firstGrid, world.data() + any + 8 + 44, 4);
        EXPECT_EQ(firstGrid % 48, 0u);
        EXPECT_EQ(firstGrid / 48, 3u);
    }
}

// ---- LoadWorld ------------------------------------------------------------------------------

std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

// Adds the two global settings as they stand at the moment of the call, so comparing the list
// checks the settings in force at each step as well as the order.
void Note(const std::string& call) {
    Calls().push_back(call + " halving " + std::to_string(TextureHalving) + " wet " +
                      std::to_string(WetShading));
}

// Stands in for the later loading steps. Hooks that return a message give null here, which lets
// LoadWorld carry on to the next step.
WorldLoaderHooks RecordingHooks() {
    WorldLoaderHooks h;
    h.ShadeWorld = [](uint8_t* file, uint32_t size, uint8_t* light) -> const char* {
        // A wrong pointer or size is written into the log text, so it shows up as a mismatch in
        // the final comparison instead of needing its own assertion.
        Note(std::string("ShadeWorld") + (file == CurrentWorld.File && size == CurrentWorld.Size &&
                                                  light == CurrentWorld.LightBuffer
                                              ? ""
                                              : " bad arguments"));
        return nullptr;
    };
    h.GenerateUVTable = [](uint8_t* uv, int32_t base) -> const char* {
        Note("GenerateUVTable " + std::to_string(base) +
             (uv == CurrentWorld.UVTable ? "" : " bad"));
        return nullptr;
    };
    h.ResetSceneObjects = [] { Note("ResetSceneObjects"); };
    h.LoadObjectSet = [](uint8_t* data, uint32_t size, int32_t type) -> const char* {
        // The first byte and the size identify the data passed: 7 and 4 match the INSTS.DAT that
        // WriteCircuit writes.
        Note("LoadObjectSet " + std::to_string(data[0]) + " " + std::to_string(size) + " " +
             std::to_string(type));
        return nullptr;
    };
    h.FixObjectSets = [] { Note("FixObjectSets"); };
    h.LoadFarScenery = [](uint8_t*, uint32_t size) -> const char* {
        // The expected list has no entry for this hook, so a call to it on the test circuit would
        // fail the comparison.
        Note("LoadFarScenery " + std::to_string(size));
        return nullptr;
    };
    h.ResetTrackCameras = [] { Note("ResetTrackCameras"); };
    h.LoadTrackCameras = [] { Note("LoadTrackCameras"); };
    h.InitBackdrop = [] {
        Note("InitBackdrop");
        SpriteCount += 16;  // as the backdrop adds its sprites
    };
    h.UsePoolForModels = [] { Note("UsePoolForModels"); };
    h.BuildDomeMesh = [](int32_t sprite, int32_t a, int32_t b, int32_t segments, int32_t low,
                         int32_t high) {
        Note("BuildDomeMesh " + std::to_string(sprite) + " " + std::to_string(a) + " " +
             std::to_string(b) + " " + std::to_string(segments) + " " + std::to_string(low) + " " +
             std::to_string(high));
    };
    return h;
}

tools::SprImage Swatch(uint16_t colour) {
    tools::SprImage image;
    image.form = tools::SprForm::Colours16;
    image.width = 8;
    image.height = 8;
    // All 16 palette entries hold the same colour, so the pixel index chosen below makes no
    // difference to the picture.
    image.palette.assign(16, colour);
    image.pixels.assign(64, 1);
    return image;
}

class LoadWorldTest : public testing_support::TexturePoolTest {
protected:
    void SetUp() override {
        StartTexturePool(4096);
        // Saved before the settings below are changed, so TearDown can put the shared block back.
        savedVars = GameVars;
        GameVars.Circuit = CIRCUIT;
        // Difficulty 1 leads to the 105 % line speeds, weather 1 to the wet setting of 1 seen in
        // the call log, and a frame step of 2 to 30 steps a second.
        GameVars.Difficulty = 1;
        GameVars.Weather = 1;
        FrameStep = 2;
        Calls().clear();
        WorldLoaders = RecordingHooks();
        directory = dir.File(std::string("INGAME/") + CircuitTableRow(CIRCUIT)->Directory);
    }
    void TearDown() override {
        WorldLoaders = EmptyWorldLoaders();
        ClearComputerLines();
        ClearTrackSections();
        GameVars = savedVars;
        StopTexturePool();
    }

    // Writes the circuit: world file, racing lines, data files and textures; `change` may damage
    // any of them first.
    void WriteCircuit(const std::function<void(Bytes& world, std::vector<tools::ResourceEntry>&)>&
                          change = nullptr) {
        Bytes world = World({"tarmac", "grass"});
        std::array<tools::GroundLine, 32> grid{};
        // Slot k runs from k * 10 to k * 10 + 100, so its middle is at k * 10 + 50; slot 0 gives
        // the 50 in the expected grid position.
        for (int32_t k = 0; k < 32; ++k) grid[k] = {k * 10, 0, k * 10 + 100, 0};
        const tools::GroundLine line{0, 0, 100, 0};
        // The racing lines must stay the first entry, because the damage cases below reach them as
        // r[0] and r.begin().
        std::vector<tools::ResourceEntry> resource = {
            {std::string(CircuitTableRow(CIRCUIT)->Directory) + ".AI",
             tools::BuildLineFile(testing_support::RingLines(40, 20000, 500, 300))},
            {"SPLITS.DAT", tools::BuildSplitsFile(line, line, line, {})},
            {"GRIDPOS.DAT", tools::BuildGridFile(0xC3FFFFFFu, grid)},
            {"PITS.DAT", tools::BuildPitsFile(line, line)},
            {"TUNNELS.DAT", tools::BuildTunnelsFile({{line, line}}, 1)},
            {"CROWD.DAT", tools::BuildCrowdFile({{1, 2}, {3, 4}}, 2)},
            {"INSTS.DAT", Bytes{7, 1, 2, 3}},
            {"MEDIUM.DAT", Bytes{0, 0, 9}},
        };
        // Runs when the whole circuit is built but nothing is written yet, so a case starts from a
        // sound circuit and spoils one thing.
        if (change) change(world, resource);
        std::string error;
        // A failed ASSERT leaves this function alone; the calling test would still go on to
        // LoadWorld.
        ASSERT_TRUE(tools::WriteResourceSet(directory, "RESOURCE", resource, &error)) << error;
        ASSERT_TRUE(tools::WriteBytes(directory + "/world.wpc", world));
        std::vector<tools::ResourceEntry> textures;
        for (const char* name : {"TARMAC.SPR", "GRASS.SPR"})
            textures.push_back({name, *tools::BuildSpriteSpr(Swatch(0x8000 | 0x1234))});
        ASSERT_TRUE(tools::WriteResourceSet(directory, "TEXTURES", textures, &error)) << error;
    }

    GameVarsBlock savedVars;
    std::string directory;
};

TEST_F(LoadWorldTest, LoadsTheCircuitAndCallsTheLaterLoadersInOrder) {
    WriteCircuit();
    // A count other than zero makes the derived numbers visible: world textures start at 5, the UV
    // base is 4, the backdrop's sprites start at 7, and the total is 5 + 2 + 16 = 23.
    SpriteCount = 5;
    LoadWorld();
    EXPECT_EQ(TrackSections.Count, 2);
    EXPECT_TRUE(Logged("TRACK INITIALIZED: 2 SECTIONS; "));
    EXPECT_EQ(CurrentWorld.FirstWorldTexture, 5);
    ASSERT_NE(CurrentWorld.UVTable, nullptr);
    EXPECT_EQ(std::memcmp(CurrentWorld.UVTable - 8, "UV_TABLE", 8), 0);
    // The two world textures, in name order, after the sprites already loaded.
    EXPECT_EQ(SpriteCount, 5 + 2 + 16);
    EXPECT_EQ(SpriteTable[5].W, 8);
    EXPECT_EQ(SpriteTable[5].H, 8) << "stored at double height, loaded at half";
    // Folds a sprite's position into one number, so two sprites that share just a column or just a
    // row still compare as different.
    EXPECT_NE(SpriteTable[6].X + SpriteTable[6].Y * 256, SpriteTable[5].X + SpriteTable[5].Y * 256);
    EXPECT_STREQ(TextureDir, "ingame");
    // The lines at 105 % for medium, 30 steps a second.
    EXPECT_EQ(FileSectionCount, 40);
    // Integer division: 30000 / 105 gives 285.
    EXPECT_EQ(LineSections[0].Lanes[1].Speed, 300 * 100 / 105);
    EXPECT_EQ(AiStepRate, 30);
    EXPECT_EQ(PitBoxes[0].Pitch, 129) << "PrepPitLane ran";
    // The data files, the grid with circuit 3's offsets.
    EXPECT_EQ(TunnelCount, 1);
    EXPECT_EQ(CrowdCount, 2);
    EXPECT_EQ(GridSlots[0].X, 50 + 96);
    EXPECT_EQ(ResourceCache, nullptr) << "the cached RESOURCE set is released";
    // The log shows wet shading at 1 throughout the load and texture halving at up to 2; both must
    // be back at 0 when LoadWorld returns.
    EXPECT_EQ(WetShading, 0);
    EXPECT_EQ(TextureHalving, 0);

    // Halving is 0 while the world is shaded, 1 from the UV table to the track cameras, 2 for the
    // backdrop, and 0 again from the models on. The dome is given sprite 7, the first one after
    // the two world textures.
    const std::vector<std::string> expected = {
        "ShadeWorld halving 0 wet 1",        "GenerateUVTable 4 halving 1 wet 1",
        "ResetSceneObjects halving 1 wet 1", "LoadObjectSet 7 4 0 halving 1 wet 1",
        "FixObjectSets halving 1 wet 1",     "ResetTrackCameras halving 1 wet 1",
        "LoadTrackCameras halving 1 wet 1",  "InitBackdrop halving 2 wet 1",
        "UsePoolForModels halving 0 wet 1",  "BuildDomeMesh 7 255 255 16 -768 576 halving 0 wet 1",
    };
    EXPECT_EQ(Calls(), expected);
}

TEST_F(LoadWorldTest, ACircuitThatCannotBeLoadedEndsTheProgramWithAReason) {
    const struct {
        const char* what;
        std::function<void(Bytes&, std::vector<tools::ResourceEntry>&)> damage;
        const char* message;
    } cases[] = {
        {"no world file", nullptr, "could not load ingame"},
        {"no track tag", [](Bytes& w, auto&) { w[At(w, "TRACKDAT")] = 'X'; },
         "world.wpc: no TRACKDAT block"},
        {"no racing lines", [](Bytes&, auto& r) { r.erase(r.begin()); }, "could not load"},
        {"racing lines without a racing lane",
         [](Bytes&, auto& r) {
             Bytes& lines = r[0].bytes;
             // Skips a 4-byte header and two sections of 168 bytes, three lanes of 56 bytes each,
             // then sets byte 53 in each lane of the third section: bytes 393, 449 and 505. All
             // three lanes must change, since one remaining racing lane would satisfy the check.
             for (int lane = 0; lane < 3; ++lane) lines[4 + 168 * 2 + 56 * lane + 53] = 1;
         },
         "a section without a racing-line lane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.damage) {
            WriteCircuit(c.damage);
        } else {
            // The case without a damage function writes nothing, so a world file left in the
            // directory has to go; the result is ignored because there may be none.
            std::remove((directory + "/world.wpc").c_str());
        }
        // LoadWorld ends the process, so it runs in a child process and leaves this one's globals
        // as they were. The message is matched as a regular expression against the child's error
        // output, where a dot stands for any character.
        EXPECT_EXIT(LoadWorld(), testing::ExitedWithCode(1), c.message);
    }
}

}  // namespace
