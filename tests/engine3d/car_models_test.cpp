// The car models: the geometry file's conversion and the loading of a team's models.
#include "engine3d/car_models.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/textures.h"
#include "tests/support/data_root_pool.h"
#include "tools/car_extras.h"
#include "tools/default_car.h"
#include "tools/resource_set_writer.h"
#include "tools/team_cars.h"
#include "tools/whole_file.h"
#include "tools/wmf_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The members stand in the order the file stores them, which CarDataFile relies on when it writes
// each point out.
struct FilePoint {
    int16_t lateral, up, forward;
};

// A car geometry file: the unread u16, then ten points.
Bytes CarDataFile(const FilePoint (&points)[10]) {
    // Every byte starts at 0, so the leading u16, which the loops below never reach, stays 0.
    Bytes b(CAR_DATA_FILE_BYTES, 0);
    for (int k = 0; k < 10; ++k) {
        const int16_t v[3] = {points[k].lateral, points[k].up, points[k].forward};
        for (int c = 0; c < 3; ++c) {
            // Point k starts at byte 2 + 6k and each coordinate is a little-endian pair. Point 3's
            // forward of -190 is 0xFF42, so byte 24 holds 0x42 and byte 25 holds 0xFF.
            b[2 + 6 * k + 2 * c] = static_cast<uint8_t>(v[c] & 0xFF);
            b[3 + 6 * k + 2 * c] = static_cast<uint8_t>((v[c] >> 8) & 0xFF);
        }
    }
    return b;
}

// Points 0 and 2, the wheels with negative lateral, and points 4 and 6, the arm ends that are not
// zero, are the four that the expected arms below derive from. The spare's 1, 2, 3 differ from
// each other, so a mix-up of its coordinates would show.
const FilePoint TYPICAL[10] = {
    {-130, -30, 156}, {130, -30, 156}, {-130, -30, -190}, {130, -30, -190},  // wheels
    {-40, 0, 150},    {0, 0, 0},       {-50, 0, -180},    {0, 0, 0},         // arm ends
    {0, 75, 20},      {1, 2, 3},                                             // helmet, spare
};

TEST(CarModels, ConvertCarDataBuildsTheArms) {
    CarModelData block{};
    const Bytes file = CarDataFile(TYPICAL);
    ASSERT_TRUE(ConvertCarData(file.data(), static_cast<uint32_t>(file.size()), block));
    EXPECT_EQ(block.ArmPairCount, 20u);
    EXPECT_EQ(block.WheelPos[3].x, 130);
    EXPECT_EQ(block.HelmetPos.Up, 75);  // negated only by LoadCarModel
    EXPECT_EQ(block.SparePoint.Forward, 3);
    // The index counts single ends, not pairs: pair n has its outer end at 2n and its inner end at
    // 2n + 1.
    struct Case {
        int point;
        CarPoint expected;
    };
    // The sample takes ends from both axles and both sides. Front forward offsets start from 156
    // at the wheel and 150 at the arm end, rear ones from -190 and -180: point 10 lies at -190 +
    // 20 = -170 and point 11 at -180 + 35 = -145.
    const Case cases[] = {
        {0, {-109, -35, 160, 0}},    // front outer: -130 moved 21 inward
        {1, {-40, -35, 173, 0}},     // inner: C's lateral, F's up, C's forward + 23
        {9, {-40, -48, 150, 0}},     // pair 4's inner end
        {10, {-107, -31, -170, 0}},  // rear outer: -130 moved 23 inward
        {11, {-50, -31, -145, 0}},  {13, {-50, -42, -205, 0}},
        {20, {109, -35, 160, 0}},   // pair 10 mirrors pair 0
        {19, {-50, -46, -180, 0}},  // pair 9's inner end: R's up - 16
        {39, {50, -46, -180, 0}},   // pair 19 mirrors it
    };
    for (const Case& test : cases) {
        const CarPoint& p = block.ArmPoints[test.point];
        EXPECT_EQ(p.Lateral, test.expected.Lateral) << test.point;
        EXPECT_EQ(p.Up, test.expected.Up) << test.point;
        EXPECT_EQ(p.Forward, test.expected.Forward) << test.point;
    }
}

// Every arm pair from the typical file's points: F (-130, -30, 156), C (-40, 0, 150),
// R (-130, -30, -190), D (-50, 0, -180); pairs 10 to 19 mirror 0 to 9 across the centre line.
TEST(CarModels, EveryArmPairFromTheWheelsAndTheArmEnds) {
    CarModelData block{};
    const Bytes file = CarDataFile(TYPICAL);
    ASSERT_TRUE(ConvertCarData(file.data(), static_cast<uint32_t>(file.size()), block));
    // Each row is one pair, outer end then inner end. Rows 0 to 4 belong to the front axle and
    // rows 5 to 9 to the rear.
    const int16_t pairs[10][2][3] = {
        {{-109, -35, 160}, {-40, -35, 173}},   {{-109, -35, 152}, {-40, -35, 127}},
        {{-109, -13, 160}, {-40, -13, 173}},   {{-109, -13, 152}, {-40, -13, 127}},
        {{-109, -16, 156}, {-40, -48, 150}},   {{-107, -31, -170}, {-50, -31, -145}},
        {{-107, -42, -210}, {-50, -42, -205}}, {{-107, -29, -170}, {-50, -29, -145}},
        {{-107, -18, -210}, {-50, -18, -205}}, {{-107, -14, -190}, {-50, -46, -180}},
    };
    for (int pair = 0; pair < 20; ++pair) {
        for (int end = 0; end < 2; ++end) {
            // Pairs 10 to 19 reuse the ten rows, and only the lateral changes sign. Pair 13 reads
            // row 3, so ArmPoints[26] is expected at lateral 109 and ArmPoints[27] at 40.
            const int16_t* e = pairs[pair % 10][end];
            const CarPoint& p = block.ArmPoints[2 * pair + end];
            const int32_t side = pair < 10 ? 1 : -1;
            EXPECT_EQ(p.Lateral, side * e[0]) << "pair " << pair << " end " << end;
            EXPECT_EQ(p.Up, e[1]) << "pair " << pair << " end " << end;
            EXPECT_EQ(p.Forward, e[2]) << "pair " << pair << " end " << end;
        }
    }
}

// The geometry a car is drawn with when it has none of its own.
TEST(CarModels, TheBuiltInCarsGeometry) {
    // The built-in block is in the form a loaded one ends up in, not the file's: its helmet height
    // of -90 is what LoadCarModel makes of a file's 75. It has 4 arm pairs where a converted file
    // has 20.
    const CarModelData& d = DefaultCarModelData;
    EXPECT_EQ(d.ArmPairCount, 4u);
    const int16_t wheels[4][3] = {
        {-130, -30, 156}, {130, -30, 156}, {-130, -30, -190}, {130, -30, -190}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(d.WheelPos[k].x, wheels[k][0]) << "wheel " << k;
        EXPECT_EQ(d.WheelPos[k].y, wheels[k][1]) << "wheel " << k;
        EXPECT_EQ(d.WheelPos[k].z, wheels[k][2]) << "wheel " << k;
    }
    // The helmet, the spare point, then the four arm pairs (outer end, inner end).
    const int16_t points[10][3] = {
        {0, -90, 75},   {0, 0, -240},    {-112, 30, -240}, {-62, 30, -240}, {112, 30, -240},
        {62, 30, -240}, {-112, 30, 146}, {-62, 30, 146},   {112, 30, 146},  {62, 30, 146}};
    // Only the first two pointers are set here. The next line must fill the other eight from the
    // ends of the four arm pairs before the loop reads them.
    const CarPoint* stored[10] = {&d.HelmetPos, &d.SparePoint};
    for (int k = 0; k < 8; ++k) stored[2 + k] = &d.ArmPoints[k];
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(stored[k]->Lateral, points[k][0]) << "point " << k;
        EXPECT_EQ(stored[k]->Up, points[k][1]) << "point " << k;
        EXPECT_EQ(stored[k]->Forward, points[k][2]) << "point " << k;
        EXPECT_EQ(stored[k]->Unused, 0) << "point " << k;
    }
}

// The shift towards the centre line depends on the sign of the lateral: a negative one has the
// inset added, as in -130 + 21 = -109, and a positive one has it subtracted. Zero has to fall on
// one side, and these values fix which.
TEST(CarModels, ALateralOfZeroCountsAsPositive) {
    FilePoint points[10];
    std::copy(std::begin(TYPICAL), std::end(TYPICAL), points);
    points[0].lateral = 0;
    points[2].lateral = 0;
    CarModelData block{};
    const Bytes file = CarDataFile(points);
    ASSERT_TRUE(ConvertCarData(file.data(), static_cast<uint32_t>(file.size()), block));
    // 0 - 21 at the front and 0 - 23 at the rear, so the ends cross the centre line. Point 20
    // mirrors point 0 and comes out at 21.
    EXPECT_EQ(block.ArmPoints[0].Lateral, -21);
    EXPECT_EQ(block.ArmPoints[10].Lateral, -23);
    EXPECT_EQ(block.ArmPoints[20].Lateral, 21);
}

TEST(CarModels, AShortGeometryFileIsRefused) {
    CarModelData block{};
    // 7 is neither the 0 of a fresh block nor the 20 of a converted one, so any write to the count
    // before the refusal would show.
    block.ArmPairCount = 7;
    const Bytes file = CarDataFile(TYPICAL);
    // The buffer holds the whole file and only the stated size is one byte short, so the refusal
    // must come from the size.
    EXPECT_FALSE(ConvertCarData(file.data(), CAR_DATA_FILE_BYTES - 1, block));
    EXPECT_EQ(block.ArmPairCount, 7u);
}

// Answers every texture name with 1, so the models can load without any texture files being
// written.
int32_t AnyTexture(const char*) {
    return 1;
}

// Gives each test a running pool, an empty model table and a small set of models. The set goes
// into the root of the data directory, while the tests that need real teams write theirs under
// INGAME.
class CarModelLoadTest : public testing_support::DataRootPoolTest {
protected:
    void SetUp() override {
        // The pool has to run before any model is loaded, because the loader hook below allocates
        // with AllocMemory.
        StartPool(2048);
        ResetModelTable();
        ModelLoaderHooks = {nullptr, AllocMemory, AnyTexture};
        const auto body = tools::BuildWmf(tools::DefaultCarBody());
        ASSERT_TRUE(body.has_value());
        // TEAMA is complete, TEAMAF has a body but no geometry, as a far model does, and NODATA
        // lacks the geometry that a near model asks for. All three share one body, since the tests
        // look at which files are found and not at the shapes.
        ASSERT_TRUE(tools::WriteResourceSet(dir.path(), "CARMODS",
                                            {{"TEAMA.WMF", *body},
                                             {"TEAMA.DAT", CarDataFile(TYPICAL)},
                                             {"TEAMAF.WMF", *body},
                                             {"NODATA.WMF", *body}}));
    }
    void TearDown() override {
        // The hooks and the table are cleared while the pool still runs, so neither is left
        // referring to it once it stops.
        ModelLoaderHooks = {};
        ResetModelTable();
        StopPool();
    }
};

TEST_F(CarModelLoadTest, NearModelTakesItsGeometryAndTheOthersShareIt) {
    // The weather must be set before the load, which is where WetShading takes its value. It is a
    // global that the fixture does not reset, so the test puts it back to 0 at the end.
    CarModelWeather = 1;
    const int32_t near = LoadCarModel("TEAMA", true);
    ASSERT_EQ(near, 0) << CarModelError;
    EXPECT_EQ(WetShading, 1);
    ASSERT_NE(CarModelTable[near], nullptr);
    EXPECT_EQ(CarModelTable[near]->HelmetPos.Up, -90) << "75 stored as -75 - 15";
    EXPECT_EQ(LoadCarModel("TEAMAF", false), 1);
    // The pointers are compared, not the contents: a model loaded without geometry refers to the
    // block of the near model loaded before it.
    EXPECT_EQ(CarModelTable[1], CarModelTable[0]);
    EXPECT_EQ(ModelTable.Count, 2);
    CarModelWeather = 0;
}

TEST_F(CarModelLoadTest, MissingFilesFailWithAMessage) {
    // One good load comes first, so that the failures below have an existing entry they could
    // disturb.
    ASSERT_EQ(LoadCarModel("TEAMA", true), 0);
    struct Case {
        const char* name;
        bool geometry;
        const char* message;
    };
    const Case cases[] = {
        {"NOSUCH", false, "cannot load car model NOSUCH.wmf"},
        {"NODATA", true, "cannot load car geometry NODATA.dat"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(LoadCarModel(test.name, test.geometry), -1) << test.name;
        EXPECT_STREQ(CarModelError, test.message);
    }
    EXPECT_NE(CarModelTable[0], nullptr) << "the earlier team's entry is left alone";
    // The count alone is raised to the limit, without filling the table. TEAMA is known to load,
    // so the full table is the only reason left for the failure.
    ModelTable.Count = MODEL_TABLE_SIZE;
    EXPECT_EQ(LoadCarModel("TEAMA", true), -1);
    EXPECT_STREQ(CarModelError, "model table full at TEAMA.wmf");
}

// A name of up to 59 characters loads with ".wmf" added; a longer one is refused rather than
// cut short, even where the set holds an entry of the cut name.
TEST_F(CarModelLoadTest, ALongNameLoadsWholeOrNotAtAll) {
    const auto body = tools::BuildWmf(tools::DefaultCarBody());
    ASSERT_TRUE(body.has_value());
    // 59 characters and ".wmf" make 63, or 64 with the terminating zero.
    const std::string fits(59, 'B');
    const std::string over(60, 'C');
    // The three entries of 60 C's are what the 64-character name "C...C.wmf" would become if cut
    // to 63, 62 or 60 characters. A loader that shortened the name would find one of them and
    // succeed.
    ASSERT_TRUE(tools::WriteResourceSet(dir.path(), "CARMODS",
                                        {{fits + ".WMF", *body},
                                         {over + ".WM", *body},
                                         {over + ".W", *body},
                                         {over, *body}}));
    EXPECT_EQ(LoadCarModel(fits.c_str(), false), 0) << CarModelError;
    EXPECT_EQ(LoadCarModel(over.c_str(), false), -1);
    // rfind with position 0 can match only at the start, so this checks the message's opening
    // words and leaves open how the long name is shown after them.
    EXPECT_EQ(std::string(CarModelError).rfind("car model name too long:", 0), 0u)
        << CarModelError;
    // Only the 59-character name took an entry; the refused one left the count alone.
    EXPECT_EQ(ModelTable.Count, 1);
}

TEST_F(CarModelLoadTest, TheRaceLoadFailsOnAMissingTeamModel) {
    // The set holds none of the teams' models: the first team's near model is missing.
    EXPECT_FALSE(InitializeModels());
    EXPECT_STREQ(CarModelError, "cannot load car model CAR00.wmf");
    // The near model of the first team fails before anything is entered in the table.
    EXPECT_EQ(ModelTable.Count, 0);
}

TEST_F(CarModelLoadTest, TheRaceLoadEndsWithTheReason) {
    // The call runs in a child process, so its exit does not end the test program. The expected
    // text is matched against what the child writes to stderr.
    EXPECT_EXIT(LoadRaceModels(), testing::ExitedWithCode(1), "cannot load car model CAR00.wmf");
}

TEST_F(CarModelLoadTest, EveryTeamLoadsAndTheFarAndMinimalModelsShareGeometry) {
    ASSERT_TRUE(
        tools::WriteResourceSet(dir.path() + "/INGAME", "CARMODS", tools::TeamCarModelEntries()));
    // Everything of the teams is there; the start lights are not.
    EXPECT_FALSE(InitializeModels());
    EXPECT_STREQ(CarModelError, "cannot load ingame\\startlt.wmf");
    // 13 teams with a near and a far model fill entries 0 to 25, and 13 minimal models fill 26 to
    // 38. The start lights come after all of them, so their absence leaves the 39 in place.
    EXPECT_EQ(ModelTable.Count, 39);
    EXPECT_EQ(TeamCarModels[0][0], 0);
    EXPECT_EQ(TeamCarModels[0][1], 1);
    EXPECT_EQ(TeamCarModels[4][2], 26) << "the minimal models load in their own order";
    // Near and far models team by team in the order 0, 1, 10, 6, 3, 2, 5, 4, 8, 9, 7, 12, 11,
    // then the minimal models in the order 4, 8, 7, 10, 9, 0, 1, 5, 3, 12, 2, 6, 11.
    const int nearFar[CAR_TEAM_COUNT] = {0, 1, 10, 6, 3, 2, 5, 4, 8, 9, 7, 12, 11};
    const int minimal[CAR_TEAM_COUNT] = {4, 8, 7, 10, 9, 0, 1, 5, 3, 12, 2, 6, 11};
    // At k = 2 the near and far order names team 10, which gets entries 4 and 5, and the minimal
    // order names team 7, which gets entry 28.
    for (int k = 0; k < CAR_TEAM_COUNT; ++k) {
        EXPECT_EQ(TeamCarModels[nearFar[k]][0], 2 * k) << "team " << nearFar[k];
        EXPECT_EQ(TeamCarModels[nearFar[k]][1], 2 * k + 1) << "team " << nearFar[k];
        EXPECT_EQ(TeamCarModels[minimal[k]][2], 26 + k) << "team " << minimal[k];
    }
    for (int team = 0; team < CAR_TEAM_COUNT; ++team) {
        const CarModelData* near = CarModelTable[TeamCarModels[team][0]];
        ASSERT_NE(near, nullptr) << team;
        EXPECT_EQ(near->ArmPairCount, 20u);
        EXPECT_EQ(CarModelTable[TeamCarModels[team][1]], near) << team;
        // A model without geometry takes the block of the last near model loaded. Team 11 is last
        // in the near and far order, so every minimal model, loaded after that, refers to team
        // 11's block and not to its own team's.
        EXPECT_EQ(CarModelTable[TeamCarModels[team][2]], CarModelTable[TeamCarModels[11][0]])
            << team;
    }
}

TEST_F(CarModelLoadTest, TheRaceLoadFailsOnAMissingMinimalModel) {
    std::vector<tools::ResourceEntry> entries = tools::TeamCarModelEntries();
    const size_t before = entries.size();
    std::erase_if(entries, [](const tools::ResourceEntry& e) { return e.name == "CAR07M.WMF"; });
    // Shows that exactly one entry was removed. If the name matched nothing, the load would get
    // past the cars and stop at the start lights instead.
    ASSERT_EQ(entries.size(), before - 1);
    ASSERT_TRUE(tools::WriteResourceSet(dir.path() + "/INGAME", "CARMODS", entries));
    EXPECT_FALSE(InitializeModels());
    // Team 7 is third in the minimal order, so the load stops after the 26 near and far models and
    // two minimal ones.
    EXPECT_STREQ(CarModelError, "cannot load car model CAR07M.wmf");
}

// The default data's cars and extras, with texture pages to load the sprites into.
class DefaultCarsLoadTest : public CarModelLoadTest {
protected:
    // The base fixture comes first because it starts the pool and sets the hooks. The texture
    // memory must have its full size before its address is handed over, since a later resize could
    // move it.
    void SetUp() override {
        CarModelLoadTest::SetUp();
        textureMemory.assign(TEXTURE_MEMORY_SIZE, 0);
        SetTextureMemory(textureMemory.data());
        InitTPages();
        InitTextureTable();
        TextureLoadOpen = 1;
        ASSERT_TRUE(tools::WriteDefaultCarModels(dir.path()));
        ASSERT_TRUE(tools::WriteCarExtras(dir.path()));
    }
    // Undoes SetUp in reverse: the texture state is released while the pool still runs, and the
    // pages are set up again once the texture memory pointer is null.
    void TearDown() override {
        TextureLoadOpen = 0;
        FreeTextureTable();
        SetTextureMemory(nullptr);
        InitTPages();
        CarModelLoadTest::TearDown();
    }
    // Owns the memory that SetTextureMemory points at, so it has to stay in place and unresized
    // until TearDown clears that pointer.
    std::vector<uint8_t> textureMemory;
};

TEST_F(DefaultCarsLoadTest, TheDefaultDataLoadsEverything) {
    ASSERT_TRUE(InitializeModels()) << CarModelError;
    // The extras follow the 39 car models: the start lights at 39, the four wheel meshes at 40 to
    // 43 and the helmet at 44, which makes 45 entries.
    EXPECT_EQ(StartLightsModel, 39);
    EXPECT_EQ(WheelMeshBase, 40);
    EXPECT_EQ(HelmetModel, 44);
    EXPECT_EQ(ModelTable.Count, 45);
    EXPECT_EQ(CarModelTable[TeamCarModels[3][0]]->HelmetPos.Up, 66) << "-81 stored as 81 - 15";
    // The glow is checked against 0 first, because the two equalities after it would also hold if
    // nothing had been loaded.
    EXPECT_NE(EffectSprites[EFFECT_GLOW], 0);
    EXPECT_EQ(EffectSprites[7], EffectSprites[EFFECT_GLOW]);
    EXPECT_EQ(EffectSprites[8], EffectSprites[EFFECT_GLOW]);
    EXPECT_EQ(EffectSprites[EFFECT_TYRE_TRACK], RacelineSprite);
    EXPECT_NE(RacelineSprite, 0);
    // The two digits are the bits of k, the higher one first: 1 gives "car01", 2 gives "car10" and
    // 3 gives "car11". Only the first five characters of each name are compared.
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(std::string(SpriteNames[CarSpriteBase + k], 5),
                  std::string("car") + (k & 2 ? "1" : "0") + (k & 1 ? "1" : "0"));
    }
    // The pointer's frame is trimmed to the arrow inside its 2-texel border: none of the
    // border's colour shows.
    const SpriteFrame& pointer = SpriteTable[EffectSprites[EFFECT_POINTER]];
    // 28 is 32 less the 2-texel border on both sides.
    EXPECT_EQ(pointer.W, 28);
    EXPECT_EQ(pointer.H, 28);
    const tools::SprImage image = tools::DrawPointerSprite();
    // Pixel 0 is a corner of the image and so lies in the border; its palette entry is the colour
    // that must not turn up inside the frame.
    const uint16_t border = image.palette[image.pixels[0]];
    const TexturePage& page = *TexturePages->Pages[pointer.Page];
    int borderTexels = 0, arrowTexels = 0;
    for (int y = pointer.Y; y < pointer.Y + pointer.H; ++y)
        for (int x = pointer.X; x < pointer.X + pointer.W; ++x) {
            const uint16_t t = page.Texels[y][x];
            // The mask drops the top bit, so a border texel is recognised by its colour whether or
            // not that bit is set. The arrow's texels are counted by the top bit alone.
            borderTexels += (t & 0x7FFF) == (border & 0x7FFF);  // red and blue alike
            arrowTexels += (t & 0x8000) != 0;
        }
    EXPECT_EQ(borderTexels, 0);
    // A blank frame would also contain no border texels, so this makes sure that a fair part of
    // the 28 x 28 = 784 texels was really drawn.
    EXPECT_GT(arrowTexels, 100);
}

TEST_F(DefaultCarsLoadTest, TheRaceLoadCarriesOnWhenEverythingLoads) {
    // LoadRaceModels ends the process on failure, so reaching the next line is already half of the
    // check.
    LoadRaceModels();
    EXPECT_EQ(ModelTable.Count, 45);
}

TEST_F(DefaultCarsLoadTest, AMissingOrDamagedExtraFailsTheLoad) {
    const std::string ingame = dir.path() + "/INGAME";
    const std::vector<uint8_t> lights = tools::StartLightsFile();
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;  // empty: removed
        const char* message;
    };
    // 30 bytes hold the 20-byte header but not two whole 6-byte vertices. The file can be read and
    // its header looks complete, so the damage has to be found from the offsets.
    std::vector<uint8_t> shortened(lights.begin(), lights.begin() + 30);
    const Case cases[] = {
        {"STARTLT.WMF", {}, "cannot load ingame\\startlt.wmf"},
        {"STARTLT.WMF", shortened, "damaged model ingame\\startlt.wmf"},
        {"HELMET.WMF", {}, "cannot load ingame\\helmet.wmf"},
    };
    for (const Case& c : cases) {
        // All the extras are written afresh in each round, because the round before removed one of
        // them.
        ASSERT_TRUE(tools::WriteCarExtras(dir.path()));
        const std::string path = ingame + "/" + c.file;
        if (c.bytes.empty()) {
            std::filesystem::remove(path);
        } else {
            ASSERT_TRUE(tools::WriteBytes(path, c.bytes));
        }
        // Each round loads its sprites from the start, so the pages and the texture table are
        // emptied first.
        InitTPages();
        InitTextureTable();
        EXPECT_FALSE(InitializeModels()) << c.message;
        EXPECT_STREQ(CarModelError, c.message);
        std::filesystem::remove(path);
    }
}

TEST(CarModels, LoadedChainsAreCheckedBeforeTheyAreDrawn) {
    const std::vector<uint8_t> good = tools::StartLightsFile();
    // The undamaged file has to pass, or the refusals below would prove nothing about the damage.
    ASSERT_TRUE(LoadedFlatColourChainFits(good.data(), static_cast<uint32_t>(good.size())));
    // The header is copied out because a byte vector is not a ModelHeader object that could be
    // read in place.
    ModelHeader first;
    std::memcpy(&first, good.data(), sizeof first);
    const size_t polygons = static_cast<size_t>(first.PolygonsOffset);
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Bytes 4 and 5 hold the polygon list's offset, 8 and 9 the colours' and 18 and 19 the step to
    // the next part. 0xFFF0 there is -16, a list at 20 starts where the vertices do, and 0x7FFC
    // puts the colours 32764 bytes in. Corners run from 0 to VertexCount - 1, so VertexCount
    // itself is the first bad one.
    const Case cases[] = {
        {"cut inside the last part", [](auto& b) { b.resize(b.size() - 4); }},
        {"a corner beyond the part's vertices",
         [&](auto& b) { b[polygons] = static_cast<uint8_t>(first.VertexCount); }},
        {"no zero word in reach", [&](auto& b) { b.resize(polygons + 4 * first.PolygonCount); }},
        {"a chain that runs backwards", [](auto& b) { b[18] = 0xF0, b[19] = 0xFF; }},
        {"a polygon list before the vertices' end", [](auto& b) { b[4] = 20, b[5] = 0; }},
        {"colours beyond the block", [](auto& b) { b[8] = 0xFC, b[9] = 0x7F; }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        EXPECT_FALSE(LoadedFlatColourChainFits(bytes.data(), static_cast<uint32_t>(bytes.size())))
            << c.what;
    }
    // The header's last field occupies bytes 18 and 19, so 19 bytes cut it in half.
    EXPECT_FALSE(LoadedFlatColourChainFits(good.data(), 19));
}

// A chain of loaded parts of three vertices and one triangle each, 52 bytes a part: the colour
// word first (listFirst false: the list first), everything up to the block's last byte.
std::vector<uint8_t> LoadedChain(uint32_t parts, bool listFirst) {
    // The zero fill supplies the vertices, the colour word and the zero word that ends each list,
    // so only the header fields and the triangle are written below.
    std::vector<uint8_t> block(52 * parts, 0);
    for (uint32_t p = 0; p < parts; ++p) {
        uint8_t* part = block.data() + 52 * p;
        // The 20-byte header and three 6-byte vertices end at 38, rounded up to 40. With listFirst
        // the triangle is at 40, its zero word at 44 and the colour at 48; otherwise the colour is
        // at 40, the triangle at 44 and the zero word at 48. Either way the part ends at 52.
        const uint16_t list = listFirst ? 40 : 44, colours = listFirst ? 48 : 40;
        std::memcpy(part + 4, &list, 2);
        part[7] = 3;
        std::memcpy(part + 8, &colours, 2);
        // The step counts from the part's own start, so it is 52 for each part, and 0 marks the
        // last one.
        const int16_t next = p + 1 < parts ? 52 : 0;
        std::memcpy(part + 18, &next, 2);
        // A triangle repeats its last corner to fill the fourth place.
        const uint32_t word = PolygonWord(0, 1, 2, 2);
        std::memcpy(part + list, &word, 4);
    }
    return block;
}

TEST(CarModels, ALoadedChainMayFillItsBlockToTheLastByte) {
    struct Case {
        const char* what;
        uint32_t parts;
        bool listFirst;
        bool fits;
    };
    // These guard against a check that is one byte too strict: in a single part the last word
    // takes up bytes 48 to 51 of 52. The 256 parts, 13312 bytes in all, show that a chain of that
    // length is still accepted.
    const Case cases[] = {
        {"the colours end with the block", 1, true, true},
        {"the list's zero word ends with the block", 1, false, true},
        {"a chain of 256 parts", 256, true, true},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> block = LoadedChain(c.parts, c.listFirst);
        EXPECT_EQ(LoadedFlatColourChainFits(block.data(), static_cast<uint32_t>(block.size())),
                  c.fits)
            << c.what;
    }
}

}  // namespace
