// The save-file writer: ten slots laid out as the game reads them.
#include "tools/save_file_writer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/support.h"

namespace {

TEST(SaveFileWriter, LaysOutTenSlots) {
    std::vector<tools::SaveSlotContents> slots(2);
    slots[0].name = "ONE";
    slots[0].empty = 0;
    slots[0].record.RandomSeed = 0x4321;
    slots[1].name = std::string(40, 'x');
    slots[1].empty = 7;
    const std::vector<uint8_t> image = tools::BuildSaveImage(slots);
    ASSERT_EQ(image.size(), 31460u);

    auto word = [&](size_t offset) {
        uint32_t value;
        std::memcpy(&value, image.data() + offset, 4);
        return value;
    };
    EXPECT_EQ(std::memcmp(image.data(), "ONE\0", 4), 0);
    EXPECT_EQ(word(30), 0u);
    EXPECT_EQ(image[34 + 5], 0x21);  // RandomSeed, low byte first
    EXPECT_EQ(image[34 + 6], 0x43);
    // A long name keeps 29 characters and its NUL.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data() + 3146)),
              std::string(29, 'x'));
    EXPECT_EQ(image[3146 + 29], 0);
    EXPECT_EQ(word(3146 + 30), 7u);
    // Slots not given are empty.
    for (size_t slot = 2; slot < 10; ++slot) EXPECT_EQ(word(slot * 3146 + 30), 1u) << slot;
}

TEST(SaveFileWriter, WritesTheImageToAPath) {
    testing_support::TempDir dir;
    const std::string path = dir.File("save.dat");
    ASSERT_TRUE(tools::WriteSaveFile(path, {}));
    EXPECT_EQ(testing_support::ReadFileBytes(path), tools::BuildSaveImage({}));
    EXPECT_FALSE(tools::WriteSaveFile(dir.File("missing/save.dat"), {}));
}

}  // namespace
