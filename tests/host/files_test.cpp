// Game paths under the data root: case-insensitive resolution, refusals, open, rename, remove.
#include "host/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/headless/file_controls.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a data root of its own with names in mixed case, and puts back the former root
// at the end, because the root is shared by the whole process.
class GameFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_.File("InGame"));
        fs::create_directories(dir_.File("Data/Sub"));
        Write("InGame/Lang.TXT", "ENG");
        Write("save.dat", "slots");
        // Three spellings of one name: the exact one wins, else the first in sorted order.
        Write("Data/Track.dat", "T");
        // The three names are separate files only on a file system that tells case apart;
        // elsewhere each write would replace the one before it.
        Write("Data/track.DAT", "t");
        Write("Data/TRACK.dat", "U");
        Write("Data/Sub/x.bin", "x");
        previousRoot_ = host::DataRoot();
        host::SetDataRoot(dir_.path());
    }
    void TearDown() override {
        // Faults are armed by name and not tied to a test's files, so one left behind could strike
        // another test that uses the same name.
        host::ClearFileFaults();
        host::SetDataRoot(previousRoot_);
    }

    // Written with plain streams and the real spelling, so the set-up does not depend on the
    // functions under test.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_.File(name)) << text;
    }
    // Joins without resolving anything, so the caller must give the name with its exact case and
    // forward slashes.
    std::string Under(const std::string& relative) { return dir_.path() + "/" + relative; }
    static std::string Contents(const std::string& path) {
        return testing_support::ReadFileText(path);
    }

    testing_support::TempDir dir_;
    std::string previousRoot_;
};

TEST_F(GameFiles, ResolvesCaseInsensitively) {
    struct Case {
        const char* gamePath;
        bool forCreate;
        const char* expected;  // relative to the root; nullptr: refused
    };
    // Sorting goes by character code, where capitals come before small letters: TRACK.dat,
    // Track.dat, track.DAT. A request for TRACK.DAT matches none exactly and so gets TRACK.dat.
    // The refused rows cover absolute paths, drive letters, dot components and empty components.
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
            // The value is streamed only when the expectation fails, which is when there is one to
            // print.
            EXPECT_FALSE(got.has_value()) << *got;
        } else {
            ASSERT_TRUE(got.has_value());
            // Comparing as paths goes component by component, so a doubled separator does not
            // count as a difference.
            EXPECT_EQ(fs::path(*got), fs::path(Under(c.expected)));
        }
    }
    // The length of 10 carries the zero byte and the x after it into the view. Without it the view
    // would end at the zero and name save.dat, which exists.
    EXPECT_FALSE(host::ResolveGamePath(std::string_view("save.dat\0x", 10)).has_value());
}

TEST_F(GameFiles, OpenRenameRemove) {
    FILE* f = host::OpenGameFile("INGAME\\LANG.TXT", "rt");
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    // One byte more than the file holds is asked for, so the count of 3 also shows where the file
    // ends. The array starts zeroed, which terminates the text for the comparison below.
    EXPECT_EQ(std::fread(text, 1, 4, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(text, "ENG");

    EXPECT_EQ(host::OpenGameFile("ingame\\none.txt", "rb"), nullptr);
    // Mode wb would create the file, so a null result alone is not enough: the next check looks in
    // the parent directory for it.
    EXPECT_EQ(host::OpenGameFile("..\\outside.txt", "wb"), nullptr);
    EXPECT_FALSE(fs::exists(fs::path(dir_.path()).parent_path() / "outside.txt"));

    // Written to a new name, then renamed over the old file whatever case the game uses.
    f = host::OpenGameFile("save.tmp", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new slots", f);
    std::fclose(f);
    // Both names are in the wrong case. The target has to resolve to the existing save.dat, or a
    // second file named Save.Dat would appear beside it.
    ASSERT_TRUE(host::RenameGameFile("SAVE.TMP", "Save.Dat"));
    EXPECT_FALSE(fs::exists(Under("save.tmp")));
    std::ifstream in(Under("save.dat"));
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "new slots");
    EXPECT_FALSE(host::RenameGameFile("missing.tmp", "save.dat"));

    EXPECT_TRUE(host::RemoveGameFile("SAVE.DAT"));
    EXPECT_FALSE(fs::exists(Under("save.dat")));
    // Removing a file that is already gone is reported as a failure.
    EXPECT_FALSE(host::RemoveGameFile("save.dat"));
    EXPECT_FALSE(host::RemoveGameFile("..\\x"));
}

}  // namespace

namespace {

// A data root with links in it, and a directory beside it that the links lead out to.
class GameFileLinks : public GameFiles {
protected:
    // The base set-up runs first because it makes the root, the directories and the save.dat that
    // these links need.
    void SetUp() override {
        GameFiles::SetUp();
        std::ofstream(outside_.File("secret.txt")) << "outside";
        fs::create_symlink(outside_.File("secret.txt"), Under("out.txt"));
        fs::create_symlink(outside_.path(), Under("outdir"));
        // The target does not exist, so opening this link for writing would create a file outside
        // the root.
        fs::create_symlink(outside_.File("new.txt"), Under("dangling.txt"));
        // A relative link is read from the directory that holds it, so from Data this leads to the
        // root's own save.dat and stays inside.
        fs::create_symlink("../save.dat", Under("Data/up.dat"));  // out of Data, not the root
        fs::create_symlink(Under("InGame"), Under("alias"));
    }
    testing_support::TempDir outside_;
};

TEST_F(GameFileLinks, ALinkOutOfTheRootIsRefusedForReadingAndWriting) {
    struct Case {
        const char* gamePath;
        const char* expected;  // relative to the root; nullptr: refused for reading and writing
    };
    const Case cases[] = {
        {"out.txt", nullptr},
        {"OUT.TXT", nullptr},
        {"outdir\\secret.txt", nullptr},
        {"outdir\\fresh.txt", nullptr},  // created through a linked directory
        {"dangling.txt", nullptr},       // would create the outside file
        {"data\\up.dat", "Data/up.dat"},
        {"alias\\lang.txt", "alias/Lang.TXT"},
    };
    // A link that stays inside the root resolves to its own path, not its target's: the expected
    // result is alias/Lang.TXT and not InGame/Lang.TXT.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gamePath);
        for (const bool forCreate : {false, true}) {
            const std::optional<std::string> got = host::ResolveGamePath(c.gamePath, forCreate);
            EXPECT_EQ(got.has_value(), c.expected != nullptr) << forCreate;
            if (got && c.expected) {
                EXPECT_EQ(fs::path(*got), fs::path(Under(c.expected)));
            }
        }
        // If a refused link were followed, wb would empty the outside file and wb or ab could
        // create one. The checks after the loop look for such traces. For links that are allowed,
        // wb empties save.dat, but here only the opening counts.
        for (const char* mode : {"rb", "wb", "ab", "r+b"}) {
            FILE* f = host::OpenGameFile(c.gamePath, mode);
            EXPECT_EQ(f != nullptr, c.expected != nullptr) << mode;
            if (f) std::fclose(f);
        }
        EXPECT_EQ(host::GameFileKindOf(c.gamePath) == host::GameFileKind::Other,
                  c.expected == nullptr);
    }
    EXPECT_EQ(Contents(outside_.File("secret.txt")), "outside");
    EXPECT_FALSE(fs::exists(outside_.File("new.txt")));
    EXPECT_FALSE(fs::exists(outside_.File("fresh.txt")));

    // Removing a link takes the link away and leaves what it points at.
    EXPECT_TRUE(host::RemoveGameFile("out.txt"));
    // symlink_status looks at the link itself. A plain exists follows the link, so it would report
    // on the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Under("out.txt"))));
    EXPECT_TRUE(host::RemoveGameFile("dangling.txt"));
    EXPECT_EQ(Contents(outside_.File("secret.txt")), "outside");
    // The last component is an ordinary file, but the way to it goes through a link that leaves
    // the root.
    EXPECT_FALSE(host::RemoveGameFile("outdir\\secret.txt"));
    EXPECT_FALSE(host::RemoveGameFile("ingame")) << "never a directory";
    EXPECT_TRUE(fs::is_directory(Under("InGame")));
}

TEST_F(GameFileLinks, ARenameReplacesALinkInsteadOfWritingThroughIt) {
    FILE* f = host::CreateGameFile("fresh.tmp");
    ASSERT_NE(f, nullptr);
    std::fputs("inside", f);
    // The file is finished before it is renamed, so its whole content is in place when it takes
    // over the name out.txt.
    ASSERT_TRUE(host::FinishGameFile(f));
    ASSERT_TRUE(host::RenameGameFile("fresh.tmp", "out.txt"));
    // The rename puts the new file in the link's place. Writing through the link would have
    // changed the outside file, which is compared just below.
    EXPECT_FALSE(fs::is_symlink(Under("out.txt")));
    EXPECT_EQ(Contents(Under("out.txt")), "inside");
    EXPECT_EQ(Contents(outside_.File("secret.txt")), "outside");
    EXPECT_FALSE(host::RenameGameFile("dangling.txt", "moved.txt")) << "the source must be ours";
    // The target is judged by its directory, and outdir leads out of the root.
    EXPECT_FALSE(host::RenameGameFile("save.dat", "outdir\\save.dat"));
    EXPECT_FALSE(fs::exists(outside_.File("save.dat")));
}

TEST_F(GameFiles, ANewFileIsCreatedOnlyWhereNothingIs) {
    // One link leads to an existing file and the other to nothing. Both names count as taken, even
    // though the second has no file behind it.
    fs::create_symlink(Under("save.dat"), Under("link.tmp"));
    fs::create_symlink(Under("nowhere"), Under("dangling.tmp"));
    for (const char* taken : {"save.dat", "SAVE.DAT", "link.tmp", "dangling.tmp", "ingame",
                              "nodir\\x.tmp", "..\\x.tmp"}) {
        SCOPED_TRACE(taken);
        EXPECT_EQ(host::CreateGameFile(taken), nullptr);
    }
    // Creating through the dangling link would have made this file.
    EXPECT_FALSE(fs::exists(Under("nowhere")));
    EXPECT_EQ(Contents(Under("save.dat")), "slots");

    FILE* f = host::CreateGameFile("ingame\\New.tmp");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    EXPECT_TRUE(host::FinishGameFile(f));
    EXPECT_EQ(Contents(Under("InGame/New.tmp")), "new");
}

TEST_F(GameFiles, OnlyRegularFilesAreOpened) {
    ASSERT_TRUE(testing_support::MakeFifo(Under("InGame/pipe.txt")));
    EXPECT_EQ(host::GameFileKindOf("ingame\\pipe.txt"), host::GameFileKind::Other);
    EXPECT_EQ(host::GameFileKindOf("ingame"), host::GameFileKind::Other);
    EXPECT_EQ(host::GameFileKindOf("ingame\\lang.txt"), host::GameFileKind::Regular);
    EXPECT_EQ(host::GameFileKindOf("ingame\\none.txt"), host::GameFileKind::Missing);
    // Opening a pipe can block until its other end is opened, so the attempts run under a time
    // check. A hang then fails the test instead of stopping the whole run.
    EXPECT_TRUE(testing_support::ReturnsPromptly(Under("InGame/pipe.txt"), [] {
        for (const char* mode : {"rb", "rt", "wb", "ab", "r+b"}) {
            SCOPED_TRACE(mode);
            EXPECT_EQ(host::OpenGameFile("INGAME\\PIPE.TXT", mode), nullptr);
        }
    }));
    EXPECT_EQ(host::OpenGameFile("ingame", "rb"), nullptr);
    // errno tells a directory apart from other refusals. It has to be read before another call can
    // change it.
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(host::OpenGameFile("save.dat", "q"), nullptr);
}

TEST_F(GameFiles, FaultsMakeOpensReadsAndWritesFail) {
    // Armed with one spelling and met with another, so a fault follows the file and not the text
    // of its name.
    host::FailGameFile("SAVE.DAT", host::FileFault::Open);
    EXPECT_EQ(host::OpenGameFile("save.dat", "rb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    // The kind is still reported, since the fault acts on opening only.
    EXPECT_EQ(host::GameFileKindOf("save.dat"), host::GameFileKind::Regular);

    // A new fault for the same file replaces the earlier one: the open that failed above now
    // succeeds, and the read fails instead.
    host::FailGameFile("save.dat", host::FileFault::Read);
    FILE* f = host::OpenGameFile("save.dat", "rb");
    ASSERT_NE(f, nullptr);
    char text[8];
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 0u);
    EXPECT_NE(std::ferror(f), 0);
    EXPECT_EQ(std::fseek(f, 0, SEEK_END), 0);
    // 5 is the length of the text slots written in SetUp.
    EXPECT_EQ(std::ftell(f), 5) << "seeks still work: the length can be taken";
    std::fclose(f);

    // A fault can be armed before its file exists, and with a forward slash where the game uses a
    // backslash.
    host::FailGameFile("ingame/new.tmp", host::FileFault::Write);
    f = host::CreateGameFile("ingame\\new.tmp");
    ASSERT_NE(f, nullptr);
    std::fputs("lost", f);
    // Short text can wait in the stream's buffer, so a failed write may not show until the file is
    // finished. A caller has to check this result before it trusts the file.
    EXPECT_FALSE(host::FinishGameFile(f));

    host::FailGameFile("save.dat", host::FileFault::None);
    host::FailGameFile("ingame\\new.tmp", host::FileFault::None);
    f = host::OpenGameFile("save.dat", "rb");
    ASSERT_NE(f, nullptr);
    // With the fault set to None the same file reads in full again, all 5 bytes.
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 5u);
    std::fclose(f);
}

}  // namespace
