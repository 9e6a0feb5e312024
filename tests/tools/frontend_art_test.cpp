// The front end's art, as the default data set the build wrote holds it: every texture the sprite
// sets name is in its set, every set's directory fits the loader's buffer, all of it fits the
// texture pages, and the background tile reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/engine/background.h"
#include "frontend/engine/sprite_sets.h"
#include "platform/resource_set.h"
#include "platform/spr_image.h"
#include "platform/textures.h"
#include "frontend/engine/menu_script.h"
#include "frontend/engine/sliders.h"
#include "frontend/engine/title_sprites.h"
#include "platform/game_record.h"
#include "platform/sprites.h"
#include "tests/support/support.h"
#include "tests/support/two_d.h"
#include "tools/default_menus.h"
#include "tools/menu_script_writer.h"
#include "tools/frontend_art.h"
#include "tools/resource_set_writer.h"
#include "tools/team_cars.h"

namespace {

// Checks the front end's art from three sides: the sets the build wrote are searched for names and
// sizes, some art is drawn afresh with the tools, and the sets are run through the game's own
// sprite loader. BuiltSets reads the sets listed here into a map held once per suite.
// FrontEndArtTest looks entries up in it, while FrontEndSetsTest writes them out again for the
// loader. The team page tests at the end decode TEAM entries with Read and judge the pixels
// themselves.
const char* const SETS[] = {"BACKGRND", "TEAM", "INFO1", "INFO2", "FEATURES"};

// The art as the data builder drew it into the default data set the build wrote.
std::map<std::string, std::vector<tools::ResourceEntry>>* BuiltSets() {
    // The caller owns the map. Both suites make it in SetUpTestSuite and delete it in
    // TearDownTestSuite, so the sets are read once per suite, not once per test.
    auto* sets = new std::map<std::string, std::vector<tools::ResourceEntry>>;
    for (const char* set : SETS) (*sets)[set] = testing_support::DefaultDataSet("FRONTEND", set);
    return sets;
}

// The tests share one map for the whole suite, so a test must leave the entries as it found them
// or later tests see the change.
class FrontEndArtTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { entries = BuiltSets(); }
    static void TearDownTestSuite() {
        delete entries;
        entries = nullptr;
    }
    static std::set<std::string> Names(const std::string& set) {
        std::set<std::string> names;
        // at() throws for a set that is not in SETS, where operator[] would quietly add an empty
        // one.
        for (const tools::ResourceEntry& e : entries->at(set)) names.insert(e.name);
        return names;
    }
    static std::map<std::string, std::vector<tools::ResourceEntry>>* entries;
};
std::map<std::string, std::vector<tools::ResourceEntry>>* FrontEndArtTest::entries = nullptr;

// Gives the entry name of one tile of a larger picture. TileName makes the name without an
// extension, but the sets' entries carry ".SPR", so it is added here.
std::string Tile(const char* base, int tile) {
    char name[16];
    TileName(name, sizeof name, base, tile);
    return std::string(name) + ".SPR";
}

TEST_F(FrontEndArtTest, EveryTextureTheSetsNameIsThere) {
    // Maps each set to the entry names it must hold. Where the game has tables or name functions,
    // the names come from those, so a change there changes what is looked for here.
    std::map<std::string, std::vector<std::string>> wanted;
    for (int i = 0; i < PANEL_PIECES; ++i) {
        wanted["BACKGRND"].push_back("P16L" + std::to_string(i) + ".SPR");
        wanted["BACKGRND"].push_back("P16R" + std::to_string(i) + ".SPR");
    }
    for (const char* base : SubtitleTiles)
        for (int t = 0; t < 4; ++t) wanted["BACKGRND"].push_back(Tile(base, t));
    // A section title is four pictures: tiles 0 to 2 of First, and Last, whose name is used as it
    // stands and does not go through TileName.
    for (const SectionTitleTiles& title : SectionTitlePictures) {
        wanted["BACKGRND"].push_back(std::string(title.Last) + ".SPR");
        for (int t = 0; t < 3; ++t) wanted["BACKGRND"].push_back(Tile(title.First, t));
    }
    // One buffer serves the team, driver and circuit names in turn; each name is copied into a
    // string before the next call overwrites it.
    char name[16];
    for (int team = 0; team < TEAM_COUNT; ++team) {
        TeamPlateName(name, sizeof name, team);
        for (int t = 0; t < 3; ++t) wanted["TEAM"].push_back(Tile(name, t));
    }
    for (int driver = 0; driver < DRIVER_COUNT; ++driver) {
        DriverPortraitName(name, sizeof name, driver);
        wanted["TEAM"].push_back(std::string(name) + ".SPR");
    }
    wanted["TEAM"].push_back("HELMET.SPR");
    for (const char* base : {"1PLAYA", "QUICKA", "2PLAYA", "ARCADEA", "GPA", "CARA"})
        for (int t = 0; t < 6; ++t) wanted["INFO1"].push_back(Tile(base, t));
    for (const char* single : {"POINTLON", "POINTRON", "POINTLOV", "POINTROV", "LETTER"})
        wanted["INFO1"].push_back(std::string(single) + ".SPR");
    for (const char* n : {"SONOPTA", "SONOPTB", "HISOPTA", "QSOUND_E", "CDA", "CDH"})
        wanted["INFO2"].push_back(std::string(n) + ".SPR");
    for (const char* base : {"MONO_A", "SRND_A"})
        for (int t = 0; t < 6; ++t) wanted["INFO2"].push_back(Tile(base, t));
    for (const char* base : {"STEREO_A", "QSOUND_A"})
        for (int t = 0; t < 3; ++t) wanted["INFO2"].push_back(Tile(base, t));
    for (int circuit = 0; circuit < CIRCUIT_COUNT; ++circuit) {
        CircuitMapName(name, sizeof name, circuit);
        for (int t = 0; t < 8; ++t) wanted["FEATURES"].push_back(Tile(name, t));
    }
    // The labels of all the default languages share the one FEATURES set. A label is cut into
    // across x down tiles numbered from 0, so one that is 3 across and 2 down needs tiles 0 to 5.
    for (int language = 0; language < tools::DEFAULT_MENU_LANGUAGES; ++language)
        for (const tools::MenuLabelSpec& label : tools::DefaultMenuScript(language).labels)
            for (int t = 0; t < label.across * label.down; ++t)
                wanted["FEATURES"].push_back(Tile(label.name.c_str(), t));
    for (const char* n : {"LABEL1A", "LABEL1C", "LABEL2B", "SLDRL", "SLDRR", "BAR1A", "BAR2C",
                          "SLDR1A", "SLDR2C", "MASK1A", "MASK2B", "MASK3C", "MASK4A"})
        wanted["FEATURES"].push_back(std::string(n) + ".SPR");
    // The check runs one way: a wanted name that is missing fails, while extra entries in a set
    // pass.
    for (const auto& [set, names] : wanted) {
        const std::set<std::string> have = Names(set);
        for (const std::string& n : names) EXPECT_TRUE(have.count(n)) << set << " lacks " << n;
    }
}

TEST_F(FrontEndArtTest, EachSetsDirectoryFitsTheLoadersBuffer) {
    for (const char* set : SETS) {
        const std::vector<uint8_t> pth = testing_support::ReadFileBytes(
            std::string(KESTREL_DEFAULT_DATA) + "/FRONTEND/" + set + ".PTH");
        // An empty result would pass the size limit below, so a file that could not be read has to
        // stop the test here.
        ASSERT_FALSE(pth.empty()) << set;
        EXPECT_LE(pth.size(), DEFAULT_PATH_BUFFER_SIZE) << set;
    }
}

TEST_F(FrontEndArtTest, AllTheArtFitsTheTexturePagesWithRoomForTheFonts) {
    // Texture space is taken in cells of 8 texels by one row.
    uint64_t cells = 0;
    for (const char* set : SETS)
        for (tools::ResourceEntry& e : entries->at(set)) {
            SprInfo info{};
            ASSERT_TRUE(ReadSprInfo(e.bytes.data(), static_cast<uint32_t>(e.bytes.size()), &info))
                << e.name;
            // A page is 256 texels across, so a wider texture could not be placed however much
            // room the total leaves.
            ASSERT_LE(info.Width, 256u) << e.name;
            // The width is rounded up to whole cells: a picture 63 wide and 34 high takes 8 cells
            // in each row, 272 in all. This adds up area only; FrontEndSetsTest runs the loader
            // that does the placing.
            cells += (info.Width + 7) / 8 * uint64_t{info.Height};
        }
    // 32 cells across by 256 rows, or 8,192 cells to a page. The limit below keeps three pages'
    // worth out of the art's reach for the fonts.
    const uint64_t pageCells = 256 / 8 * 256;
    EXPECT_LT(cells, (TEXTURE_PAGE_COUNT - 3) * pageCells);
}

// The title pictures carry the words of the set's language: in French, German, Spanish and
// Italian the main menu's title is the language's own picture, while the panels are the same in
// every language; every title fits its picture at nearly the titles' full height.
TEST_F(FrontEndArtTest, TheTitlesAreLetteredInTheSetsLanguage) {
    // Picks the entries whose names start with the prefix; rfind from position 0 can match only
    // there. The maps hold names and bytes, so comparing two of them compares both.
    const auto tiles = [](const std::vector<tools::ResourceEntry>& set, const std::string& prefix) {
        std::map<std::string, std::vector<uint8_t>> out;
        for (const tools::ResourceEntry& e : set)
            if (e.name.rfind(prefix, 0) == 0) out[e.name] = e.bytes;
        return out;
    };
    // Drawn here: the build's data set may be in another language.
    const std::vector<tools::ResourceEntry> english = tools::FrontEndArtEntries("BACKGRND", 0);
    for (int language = 1; language <= 4; ++language) {
        SCOPED_TRACE(language);
        const std::vector<tools::ResourceEntry> own = tools::FrontEndArtEntries("BACKGRND", language);
        ASSERT_EQ(own.size(), english.size());
        // One differing tile is enough to pass here, whereas the panels below must match in every
        // byte.
        EXPECT_NE(tiles(own, "GSLCT"), tiles(english, "GSLCT")) << "the main menu's title";
        EXPECT_EQ(tiles(own, "P16"), tiles(english, "P16")) << "the panels";
    }
    // Language 5 is checked only for a set with as many entries as the English one.
    EXPECT_EQ(tools::FrontEndArtEntries("BACKGRND", 5).size(), english.size());
    for (int language = 0; language < 6; ++language) {
        for (int section : {0, 1, 2, 3, 4, 5, 6, 7, 10, 15}) {
            const std::string words = tools::TitleWords(section, true, language);
            EXPECT_FALSE(words.empty()) << language << " " << section;
            // The lettering is asked for at full size and may come back smaller to fit the room. A
            // loss of up to 6 pixels is accepted; words that need more shrinking fail.
            EXPECT_GE(tools::TitleLetteringFor(words, tools::SECTION_TITLE_PIXELS,
                                               tools::SECTION_TITLE_ROOM)
                          .pixels,
                      tools::SECTION_TITLE_PIXELS - 6)
                << words;
        }
        // With false as its second argument, TitleWords gives the subtitles' words, which have
        // their own size and room.
        for (int kind = 0; kind < 3; ++kind) {
            const std::string words = tools::TitleWords(kind, false, language);
            EXPECT_GE(
                tools::TitleLetteringFor(words, tools::SUBTITLE_PIXELS, tools::SUBTITLE_ROOM).pixels,
                tools::SUBTITLE_PIXELS - 6)
                << words;
        }
    }
}

TEST_F(FrontEndArtTest, TheBackgroundTileIsAWholePicture) {
    std::vector<uint8_t> file = tools::FrontEndBackgroundFile();
    std::vector<uint8_t> pixels(BACKGROUND_PIXEL_BYTES);
    ASSERT_TRUE(ConvertSprImage(pixels.data(), file.data(), static_cast<uint32_t>(file.size())));
    std::set<uint16_t> texels;
    // The converted picture is read at four bytes a pixel, and BackgroundTexel turns each pixel
    // into the 16-bit value that is compared.
    for (int i = 0; i < 64 * 64; ++i) texels.insert(BackgroundTexel(pixels.data() + 4 * i));
    EXPECT_GE(texels.size(), 6u);  // a weave, not a flat colour
    // The top bit is the one Read below takes to mean opaque, so a clear texel anywhere in the
    // tile fails.
    for (uint16_t t : texels) EXPECT_TRUE(t & 0x8000);
}

// The front end's loader over the sets as the data builder writes them: every texture it asks
// for is found and placed.
class FrontEndSetsTest : public testing_support::TwoDTest {
protected:
    static void SetUpTestSuite() { sets = BuiltSets(); }
    static void TearDownTestSuite() {
        delete sets;
        sets = nullptr;
    }
    void SetUp() override { StartTwoD(4096); }
    void TearDown() override {
        // The script's bytes and the GameRecord are locals of the test and are gone by now, so the
        // script is forgotten and Record cleared before StopTwoD runs.
        ForgetMenuScript();
        Record = nullptr;
        StopTwoD();
    }
    static std::map<std::string, std::vector<tools::ResourceEntry>>* sets;
};

std::map<std::string, std::vector<tools::ResourceEntry>>* FrontEndSetsTest::sets = nullptr;

TEST_F(FrontEndSetsTest, EveryFrameComesFromItsOwnTextures) {
    // The sets, the record and the linked menu script are all put in place before InitSprites runs
    // the sprite definitions.
    for (const char* set : SETS) WriteSet(set, sets->at(set));
    GameRecord record{};
    Record = &record;
    const auto script = tools::BuildMenuScript(tools::DefaultMenuScript(0));
    ASSERT_TRUE(script.has_value());
    ASSERT_EQ(LinkMenuScript(script->data(), static_cast<uint32_t>(script->size()), nullptr, 0), 1);
    ForgetTitleSprites();
    // Only what InitSprites logs is to be searched below.
    messages.clear();
    InitSprites(DefineFrontEndSprites, 256, 768);
    // The loader's failures are looked for in its log: a texture not found, one that got no room,
    // or too many of something. An empty log would pass too, so the frames themselves are checked
    // afterwards.
    for (const std::string& line : messages) {
        EXPECT_EQ(line.find("Cannot find"), std::string::npos) << line;
        EXPECT_EQ(line.find("cannot be allocated"), std::string::npos) << line;
        EXPECT_EQ(line.find("TOO MANY"), std::string::npos) << line;
    }
    ASSERT_GE(MainPanelFrame, 0);
    // A width above zero shows that the frame was filled in and not merely given a number.
    EXPECT_GT(FrameTable[MainPanelFrame][0].Rect.W, 0);
    EXPECT_GT(FrameTable[MusicVolumeSlider.Frames[SLIDER_MASK]][1].Rect.W, 0);
    EXPECT_GE(FrontEndFrame("CIRC17A"), 0);
    // An unknown name gives -1, which is what makes the check for 0 or more above mean that the
    // name was found.
    EXPECT_EQ(FrontEndFrame("NOSUCH"), -1);
}

TEST(CutImageTest, ClearPartsTakeTheSmallestImageAndClearMarginsAreLeftOut) {
    tools::ArtCanvas canvas(64, 64);
    const tools::SprImage clear = tools::CutImage(canvas, 0, 0, 64, 64);
    // A wholly clear part still yields an image, 8 x 1, so its tile name exists in the set.
    EXPECT_EQ(clear.width, 8);
    EXPECT_EQ(clear.height, 1);
    // One opaque red pixel at column 5, row 10. Only the clear margins to its right and below are
    // cut, giving 5 + 1 = 6 by 10 + 1 = 11; the left and top margins stay, so the pixel keeps its
    // place.
    canvas.pixels[10 * 64 + 5] = 0xFFFF0000u;
    const tools::SprImage cut = tools::CutImage(canvas, 0, 0, 64, 64);
    EXPECT_EQ(cut.width, 6);
    EXPECT_EQ(cut.height, 11);
    EXPECT_EQ(cut.pixels[10 * 6 + 5], tools::SprColour(31, 0, 0, true));
    EXPECT_EQ(cut.pixels[0], 0);
}

}  // namespace

// The team pages' pictures, read back from the TEAM set's files.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0 where clear, else 0xFF000000 | 0xRRGGBB
};

// Decodes a direct-colour picture. Anything else, or bytes that do not parse, gives a Picture of
// width 0 with no pixels, so callers must check the size before indexing rgb.
Picture Read(std::vector<uint8_t> bytes) {
    SprInfo info{};
    Picture p;
    if (!ReadSprInfo(bytes.data(), static_cast<uint32_t>(bytes.size()), &info) ||
        info.Colours != SPR_DIRECT)
        return p;
    p.width = info.Width;
    p.height = info.Height;
    const uint8_t* first = info.Pixels + 2;
    for (uint32_t i = 0; i < info.Width * info.Height; ++i) {
        const uint16_t c = GetLE16(first + 2 * i);
        // Red is in the low five bits here, then green, then blue, with bit 15 for opaque. Each
        // level is shifted up by 3, so full red 0x801F becomes 0xFFF80000, not 0xFFFF0000. Opaque
        // black becomes 0xFF000000 and is not mistaken for clear.
        const uint32_t r = (c & 31) << 3, g = (c >> 5 & 31) << 3, b = (c >> 10 & 31) << 3;
        p.rgb.push_back(c & 0x8000 ? 0xFF000000u | r << 16 | g << 8 | b : 0u);
    }
    return p;
}

// Near the colour or a shade of it (the car is lit).
bool Shade(uint32_t rgb, uint32_t colour) {
    // Tries the colour at brightnesses from 0.45 up to about 1.25 and accepts the first that comes
    // close. For the colour 200,0,0 the darkest try is 90,0,0: a pixel of 60,0,0 is 30 away and
    // passes, but black is 90 away and fails.
    for (double k = 0.45; k <= 1.25; k += 0.05) {
        double d = 0;
        for (int shift : {16, 8, 0}) {
            const double want = std::min(255.0, k * (colour >> shift & 255));
            const double have = rgb >> shift & 255;
            d += (want - have) * (want - have);
        }
        // Squared distances are compared, so 40 is the reach in RGB space without a square root.
        if (d < 40.0 * 40.0) return true;
    }
    return false;
}

TEST_F(FrontEndArtTest, EachTeamsCarPictureShowsItsCarInItsColoursInsideTheBox) {
    // The pointers lead into the suite's shared map and hold only while its vectors are not
    // changed.
    std::map<std::string, const tools::ResourceEntry*> byName;
    for (const tools::ResourceEntry& e : entries->at("TEAM")) byName[e.name] = &e;
    for (int team = 0; team < TEAM_COUNT; ++team) {
        SCOPED_TRACE(team);
        char name[16];
        TeamPlateName(name, sizeof name, team);
        uint32_t opaque = 0, coloured = 0, across = 0, down = 0;
        for (int t = 0; t < 3; ++t) {
            // This must come before the lookup: operator[] on a missing name would add a null
            // pointer, which the next line would follow.
            ASSERT_TRUE(byName.count(Tile(name, t)));
            const Picture p = Read(byName[Tile(name, t)]->bytes);
            ASSERT_GT(p.width, 0u);
            // The box's room: 156 x 31 from the picture's x 1; a tile is 64 wide.
            EXPECT_LE(p.width, t < 2 ? 64u : 157u - 128u);
            EXPECT_LE(p.height, 31u);
            down = std::max(down, p.height);
            // CutImage gives a clear part an image 8 wide, so widths up to 8 do not count as car.
            // Two full tiles reach only 128, so the 140 asked for below needs at least 12 columns
            // of the third.
            if (p.width > 8) across = 64 * t + p.width;
            for (uint32_t c : p.rgb) {
                if (c == 0) continue;
                ++opaque;
                // Clear pixels were skipped above, so the share in the team's colour is taken of
                // the car alone and not of the whole picture.
                if (Shade(c, tools::TeamLivery(team).base)) ++coloured;
            }
        }
        EXPECT_GE(across, 140u) << "the car spans the box";
        EXPECT_GE(down, 24u) << "a car, not a banner";
        EXPECT_GT(opaque, 1200u);
        EXPECT_GT(coloured, opaque / 10) << "in the team's colour";
    }
}

TEST_F(FrontEndArtTest, EachPortraitFillsItsOwnBoxAndIsADifferentFace) {
    std::map<std::string, const tools::ResourceEntry*> byName;
    for (const tools::ResourceEntry& e : entries->at("TEAM")) byName[e.name] = &e;
    // Equal faces collapse into one member, so the count at the end reaches DRIVER_COUNT only if
    // no two are the same.
    std::set<std::vector<uint32_t>> faces;
    for (int driver = 0; driver < DRIVER_COUNT; ++driver) {
        SCOPED_TRACE(driver);
        char name[16];
        DriverPortraitName(name, sizeof name, driver);
        ASSERT_TRUE(byName.count(std::string(name) + ".SPR"));
        const Picture p = Read(byName[std::string(name) + ".SPR"]->bytes);
        // The room of a 67 x 36 box from the picture's corner: x 1 to 63, rows 0 to 34.
        EXPECT_EQ(p.width, 63u);
        EXPECT_EQ(p.height, 34u);
        // The fixed indices below rely on exactly 63 x 34 pixels, so a wrong size ends the test
        // here.
        ASSERT_EQ(p.rgb.size(), size_t{63} * 34);
        EXPECT_EQ(p.rgb[0], 0u) << "the box's border column stays clear";
        EXPECT_NE(p.rgb[1], 0u) << "the backdrop fills the room";
        EXPECT_NE(p.rgb[p.rgb.size() - 1], 0u);
        // The face alone (the middle of the picture, without the backdrop's team tint).
        std::vector<uint32_t> face;
        // Columns 20 to 43 of rows 6 to 23, 432 pixels. Two drivers with the same face on
        // different backdrops would thus still be caught.
        for (uint32_t y = 6; y < 24 && p.rgb.size() == size_t{63} * 34; ++y)
            for (uint32_t x = 20; x < 44; ++x) face.push_back(p.rgb[y * 63 + x]);
        faces.insert(face);
    }
    EXPECT_EQ(faces.size(), size_t{DRIVER_COUNT}) << "every driver has his own face";
}
