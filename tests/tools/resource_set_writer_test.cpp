// The resource set writer: byte layout of NAME.PTH and NAME.DAT, and the files it writes.
#include "tools/resource_set_writer.h"

#include <gtest/gtest.h>


#include "tests/support/support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Compares the index and data bytes of small sets with bytes worked out by hand, then checks that
// the file writer puts the same bytes on disk. An index record is the upper-case name with its
// NUL, a 4-byte length and a 4-byte offset into the data, low byte first.
TEST(ResourceSetWriter, EntriesGoBackToBackWithUpperCaseNames) {
    const auto files = tools::BuildResourceSet({{"ab.c", {1, 2, 3}}, {"D", {}}, {"e", {4, 5}}});
    ASSERT_TRUE(files);
    // The empty D gets offset 3 and adds no data, so E starts at 3 as well.
    EXPECT_EQ(files->pth, (Bytes{'A', 'B', '.', 'C', 0, 3, 0, 0, 0, 0, 0, 0, 0,  //
                                 'D', 0,   0,   0,   0, 0, 3, 0, 0, 0,           //
                                 'E', 0,   2,   0,   0, 0, 3, 0, 0, 0}));
    EXPECT_EQ(files->dat, (Bytes{1, 2, 3, 4, 5}));
}

TEST(ResourceSetWriter, NameWithNulIsRefused) {
    // The explicit length 3 keeps the NUL inside the string. In the index a NUL ends the name, so
    // the rest would be read as the length.
    EXPECT_FALSE(tools::BuildResourceSet({{std::string("A\0B", 3), {1}}}));
    testing_support::TempDir dir;
    std::string error;
    EXPECT_FALSE(
        tools::WriteResourceSet(dir.path(), "SET", {{std::string("A\0B", 3), {1}}}, &error));
    EXPECT_FALSE(error.empty());
}

TEST(ResourceSetWriter, WritesBothFilesIntoANewDirectory) {
    testing_support::TempDir dir;
    const std::vector<tools::ResourceEntry> entries = {{"party.spr", Bytes(300, 7)}, {"X", {9}}};
    ASSERT_TRUE(tools::WriteResourceSet(dir.File("INGAME"), "sprites", entries));
    const auto files = tools::BuildResourceSet(entries);
    EXPECT_EQ(testing_support::ReadFileBytes(dir.File("INGAME/SPRITES.PTH")), files->pth);
    EXPECT_EQ(testing_support::ReadFileBytes(dir.File("INGAME/SPRITES.DAT")), files->dat);
}

}  // namespace
