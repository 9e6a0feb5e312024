// Game paths under the data root: case-insensitive resolution, refusals, open, rename, remove.
#include "host/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

class GameFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.File("InGame"));
        fs::create_directories(dir_.File("Data/Sub"));
        Write("InGame/Lang.TXT", "ENG");
        Write("save.dat", "slots");
        // Three spellings of one name: the exact one wins, else the first in sorted order.
        Write("Data/Track.dat", "T");
        Write("Data/track.DAT", "t");
        Write("Data/TRACK.dat", "U");
        Write("Data/Sub/x.bin", "x");
        previousRoot_ = host::DataRoot();
        host::SetDataRoot(dir_.path());
    }
    void TearDown() override { host::SetDataRoot(previousRoot_); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_.File(name)) << text;
    }
    std::string Under(const std::string& relative) { return dir_.path() + "/" + relative; }

    testing_support::TempDir dir_;
    std::string previousRoot_;
};

TEST_F(GameFiles, ResolvesCaseInsensitively) {
    struct Case {
        const char* gamePath;
        bool forCreate;
        const char* expected;  // relative to the root; nullptr: refused
    };
    const Case cases[] = {
        {"ingame\\lang.txt", false, "InGame/Lang.TXT"},
        {"INGAME/LANG.TXT", false, "InGame/Lang.TXT"},
        {"InGame\\Lang.TXT", false, "InGame/Lang.TXT"},
        {"save.dat", false, "save.dat"},
        {"SAVE.DAT", false, "save.dat"},
        {"data\\track.DAT", false, "Data/track.DAT"},  // exact match
        {"data\\Track.dat", false, "Data/Track.dat"},  // exact match
        {"data\\TRACK.DAT", false, "Data/TRACK.dat"},  // none exact: first sorted ("TRACK.dat")
        {"DATA\\SUB\\X.BIN", false, "Data/Sub/x.bin"},
        {"ingame", false, "InGame"},  // a directory as the last component
        {"ingame\\missing.txt", false, nullptr},
        {"ingame\\New.Txt", true, "InGame/New.Txt"},    // new file kept as written
        {"ingame\\LANG.txt", true, "InGame/Lang.TXT"},  // existing file found for create too
        {"nodir\\new.txt", true, nullptr},              // its directory must exist
        {"save.dat\\x", false, nullptr},                // a file is not a directory
        {"..\\save.dat", false, nullptr},
        {"ingame\\..\\save.dat", false, nullptr},
        {".\\save.dat", false, nullptr},
        {"/etc/passwd", false, nullptr},
        {"\\save.dat", false, nullptr},
        {"C:\\x", true, nullptr},
        {"c:save.dat", false, nullptr},
        {"ingame\\\\lang.txt", false, nullptr},  // empty component
        {"ingame\\", true, nullptr},
        {"", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gamePath);
        const std::optional<std::string> got = host::ResolveGamePath(c.gamePath, c.forCreate);
        if (c.expected == nullptr) {
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(fs::path(*got), fs::path(Under(c.expected)));
        }
    }
    EXPECT_FALSE(host::ResolveGamePath(std::string_view("save.dat\0x", 10)).has_value());
}

TEST_F(GameFiles, OpenRenameRemove) {
    FILE* f = host::OpenGameFile("INGAME\\LANG.TXT", "rt");
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, 4, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(text, "ENG");

    EXPECT_EQ(host::OpenGameFile("ingame\\none.txt", "rb"), nullptr);
    EXPECT_EQ(host::OpenGameFile("..\\outside.txt", "wb"), nullptr);
    EXPECT_FALSE(fs::exists(fs::path(dir_.path()).parent_path() / "outside.txt"));

    // Written to a new name, then renamed over the old file whatever case the game uses.
    f = host::OpenGameFile("save.tmp", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new slots", f);
    std::fclose(f);
    ASSERT_TRUE(host::RenameGameFile("SAVE.TMP", "Save.Dat"));
    EXPECT_FALSE(fs::exists(Under("save.tmp")));
    std::ifstream in(Under("save.dat"));
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "new slots");
    EXPECT_FALSE(host::RenameGameFile("missing.tmp", "save.dat"));

    EXPECT_TRUE(host::RemoveGameFile("SAVE.DAT"));
    EXPECT_FALSE(fs::exists(Under("save.dat")));
    EXPECT_FALSE(host::RemoveGameFile("save.dat"));
    EXPECT_FALSE(host::RemoveGameFile("..\\x"));
}

}  // namespace
