// The language-file writer: "ingame\lang.txt" under a data root.
#include "tools/lang_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// Writes a language code under a temporary root and reads the file back. The cases cover a root
// with no directory yet, one whose directory and file exist in another letter case, and a root
// that is itself a file.
TEST(LangFileWriter, CreatesTheIngameDirectory) {
    testing_support::TempDir dir;
    ASSERT_TRUE(tools::WriteLangFile(dir.path(), "GER"));
    EXPECT_EQ(testing_support::ReadFileText(dir.File("INGAME/lang.txt")), "GER");
}

TEST(LangFileWriter, ReusesADirectoryAndFileOfAnyCase) {
    testing_support::TempDir dir;
    fs::create_directory(dir.File("InGame"));
    // The temporary stream closes at the end of this statement, so "ENG" is on disk before the
    // writer replaces it.
    std::ofstream(dir.File("InGame/LANG.TXT")) << "ENG";
    ASSERT_TRUE(tools::WriteLangFile(dir.path(), "ITL"));
    EXPECT_EQ(testing_support::ReadFileText(dir.File("InGame/LANG.TXT")), "ITL");
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::recursive_directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 2);  // no second directory or file beside them
}

TEST(LangFileWriter, FailsWhenTheRootIsAFile) {
    testing_support::TempDir dir;
    std::ofstream(dir.File("root")) << "x";
    EXPECT_FALSE(tools::WriteLangFile(dir.File("root"), "ENG"));
}

}  // namespace
