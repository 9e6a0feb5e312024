// The circuit builder: designs it cannot build, what the files hold for the race, and writing
// only what changed.
#include "tools/circuit_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/spr_image.h"
#include "race/circuit_table.h"
#include "race/racing_lines.h"
#include "tests/support/support.h"
#include "tools/default_circuits.h"
#include "tools/world_textures.h"

namespace {

using tools::BuiltCircuit;
using tools::CircuitDesign;
using tools::CornerSpec;

// A rectangle of four corners, `width` by `height` metres, the pit straight up its left side.
CircuitDesign Rectangle(double width, double height, double radius, double lap) {
    CircuitDesign d;
    d.id = 0;
    d.lapMetres = lap;
    // The order runs up the left side first, so the first edge, from corner 0 to corner 1, is the
    // pit straight, height metres long before scaling.
    d.corners = {{0, 0, radius}, {0, height, radius}, {width, height, radius}, {width, 0, radius}};
    return d;
}

TEST(CircuitBuilder, DesignsThatCannotBeBuiltSayWhy) {
    // Each design is meant to fail for one reason. In "arcs that meet", a right-angled corner of
    // radius 300 takes 300 m from each end of a side only 100 m long. In the pit case the rounded
    // outline is about 3,514 m, so a lap of 1500 shrinks the 900 m side to about 384 m.
    const struct {
        const char* what;
        CircuitDesign design;
        const char* reason;
    } cases[] = {
        {"two corners",
         [] {
             CircuitDesign d = Rectangle(800, 1200, 50, 4000);
             d.corners.resize(2);
             return d;
         }(),
         "at least three corners"},
        {"a corner tighter than the track", Rectangle(800, 1200, 8, 4000), "radius is too small"},
        {"arcs that meet", Rectangle(100, 1200, 300, 4000), "leave no straight"},
        {"a pit straight too short for the pit lane", Rectangle(900, 900, 50, 1500),
         "too short for the pit lane"},
        {"a circuit too big for the scenery grid", Rectangle(3000, 3000, 50, 12000), "324 cells"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BuiltCircuit out;
        std::string error;
        EXPECT_FALSE(tools::BuildCircuit(c.design, "TEST", out, error));
        // Looks for a fragment only, so the rest of the message can be reworded without touching
        // this test.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(CircuitBuilder, TheLapIsScaledToItsLengthAndTheFilesAreNamedForTheDirectory) {
    BuiltCircuit out;
    std::string error;
    ASSERT_TRUE(tools::BuildCircuit(Rectangle(800, 1300, 60, 5000), "SQUARE", out, error)) << error;
    EXPECT_NEAR(out.lapMetres, 5000, 1e-6);
    // The sides add up to 4,200 m; rounding takes off 480 m of corner and adds about 377 m of arc.
    // That leaves about 4,097 m, so the design has to grow to reach 5,000.
    EXPECT_GT(out.scale, 1);
    std::vector<std::string> names;
    for (const auto& e : out.resource) names.push_back(e.name);
    // The order is compared as well as the names; the pit lane test below relies on the .AI file
    // being first.
    EXPECT_EQ(names, (std::vector<std::string>{"SQUARE.AI", "SPLITS.DAT", "GRIDPOS.DAT", "PITS.DAT",
                                               "TUNNELS.DAT", "CROWD.DAT", "CAMERAS.DAT",
                                               "INSTS.DAT", "MEDIUM.DAT", "FARSTUFF.DAT"}));
    EXPECT_EQ(out.textures.size(), 10u + 8) << "the track's and the scenery's";
    EXPECT_EQ(out.backdrop.size(), 16u);
}

TEST(CircuitBuilder, ThePitLaneLeavesFromTheLaneOnItsSideAndTheBonusBoxesWaitToBeAligned) {
    // 17 is the bonus circuit, the one whose box height is checked below.
    for (const int32_t id : {0, 1, 17}) {
        SCOPED_TRACE(id);
        const CircuitDesign design = tools::DefaultCircuitDesign(id);
        BuiltCircuit out;
        std::string error;
        ASSERT_TRUE(tools::BuildCircuit(design, CircuitTableRow(id)->Directory, out, error))
            << error;
        const std::vector<uint8_t>& ai = out.resource[0].bytes;
        uint32_t n, lane;
        std::memcpy(&n, ai.data(), 4);
        // The file starts with a 4-byte count n, followed by n records of 168 bytes; the lane is
        // the second 4-byte value after them. With n = 2 it is at 4 + 336 + 4 = 344. memcpy is
        // used because these offsets need not be aligned in a byte vector.
        std::memcpy(&lane, ai.data() + 4 + 168 * n + 4, 4);
        // A positive pitSide expects lane 0, any other value lane 2.
        EXPECT_EQ(lane, design.pitSide > 0 ? 0u : 2u);
        // The boxes' heights: the bonus circuit's are left for the start of the session.
        LineNode box;
        // Passes the 16 bytes after the records and then five nodes of 56 bytes, so this is the
        // sixth node. With n = 2 it is at 4 + 336 + 16 + 280 = 636.
        std::memcpy(&box, ai.data() + 4 + 168 * n + 16 + 56 * 5, sizeof box);
        if (id == 17) {
            EXPECT_EQ(box.Y, 0);
        }
    }
}

TEST(CircuitBuilder, WritesOnlyTheFilesThatChanged) {
    testing_support::TempDir dir;
    BuiltCircuit out;
    std::string error;
    ASSERT_TRUE(tools::BuildCircuit(Rectangle(800, 1300, 60, 5000), "SQUARE", out, error)) << error;
    std::vector<std::string> written;
    ASSERT_TRUE(tools::WriteCircuit(dir.path(), out, written, error)) << error;
    // Each set is a .PTH and a .DAT file, so three sets make six, and the world file is the
    // seventh.
    EXPECT_EQ(written.size(), 7u) << "three sets and the world file";
    // Emptied before the second call so that the check below speaks for that call alone.
    written.clear();
    ASSERT_TRUE(tools::WriteCircuit(dir.path(), out, written, error));
    EXPECT_TRUE(written.empty());
    // Flips one bit and leaves the length as it was, so the change can be found only by comparing
    // contents.
    out.world.back() ^= 1;
    ASSERT_TRUE(tools::WriteCircuit(dir.path(), out, written, error));
    // ASSERT, because the next line reads written[0].
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(std::filesystem::path(written[0]).filename(), "world.wpc");
}

TEST(WorldTextures, EveryNameBecomesAnImageOfItsOwnAtDoubleHeight) {
    // "unknown" is there to show that a name like that still gets an image, distinct from the
    // others.
    const std::vector<std::string> names = {"tarmac", "kerb", "grass", "sky1", "sea1", "unknown"};
    for (uint32_t palette = 0; palette < tools::WORLD_PALETTES; ++palette) {
        const auto entries = tools::BuildWorldTextures(names, palette);
        ASSERT_EQ(entries.size(), names.size());
        for (size_t k = 0; k < entries.size(); ++k) {
            // A writable copy, as entries is const; the comparison below uses the entries
            // themselves.
            std::vector<uint8_t> bytes = entries[k].bytes;
            SprInfo info;
            ASSERT_TRUE(ReadSprInfo(bytes.data(), static_cast<uint32_t>(bytes.size()), &info));
            EXPECT_EQ(info.Colours, 256);
            EXPECT_EQ(info.Width, 64u);
            EXPECT_EQ(info.Height, 128u);
            // Compares each image with those before it, which makes 15 pairs for six names in each
            // palette.
            for (size_t j = 0; j < k; ++j) EXPECT_NE(entries[j].bytes, entries[k].bytes);
        }
        // The entry's name is the texture's in capitals with .SPR added.
        EXPECT_EQ(entries[0].name, "TARMAC.SPR");
    }
    // The grass takes the colours of the circuit's palette.
    EXPECT_NE(tools::BuildWorldTextures({"grass"}, 0)[0].bytes,
              tools::BuildWorldTextures({"grass"}, 1)[0].bytes);
}

}  // namespace
