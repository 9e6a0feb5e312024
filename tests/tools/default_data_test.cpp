// The data builder: a product is made again only when its key or its files changed, only the
// files whose bytes changed are written, and files the set no longer holds go away.
#include "tools/default_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;

// What the stand-in products write, and how often they were made.
std::map<std::string, std::string> FileTexts;  // "SOUND/A.TXT" -> its bytes
// What FontInputs reports. Changing it alters the fonts' key without touching any file.
std::string Inputs = "inputs 1";
bool FailFonts = false;
// Runs per product since the last Build: 0 sounds, 1 fonts, 2 the duplicate.
int Made[3];

// Writes the entries of FileTexts whose path starts with the prefix below the root it is given.
// The run is counted first, so it shows in Made even when no entry matches.
bool WriteFiles(const std::string& root, const std::string& prefix, int index) {
    ++Made[index];
    for (const auto& [path, text] : FileTexts) {
        // rfind from position 0 can only match at the start, which makes it a starts-with test.
        if (path.rfind(prefix, 0) != 0) continue;
        fs::create_directories((fs::path(root) / path).parent_path());
        std::ofstream(fs::path(root) / path, std::ios::binary) << text;
    }
    return true;
}
bool WriteSounds(const std::string& root, std::string*) {
    return WriteFiles(root, "SOUND/", 0);
}
// A failing run still counts as made, but writes no file and leaves its reason in error.
bool WriteFonts(const std::string& root, std::string* error) {
    if (FailFonts) {
        ++Made[1];
        *error = "no font";
        return false;
    }
    return WriteFiles(root, "FONTS/", 1);
}
// Its prefix matches SOUND/A.TXT, which WriteSounds makes as well, so the two products collide on
// that file.
bool WriteDuplicate(const std::string& root, std::string*) {
    return WriteFiles(root, "SOUND/A", 2);
}
std::string FontInputs() {
    return Inputs;
}

// The sounds have no inputs function, so only their revision can change their key; the fonts keep
// revision 1 and change through FontInputs.
std::vector<tools::DataProduct> Products(int soundRevision = 1) {
    return {{"sounds", soundRevision, WriteSounds, nullptr}, {"fonts", 1, WriteFonts, FontInputs}};
}

class DataBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileTexts = {{"SOUND/A.TXT", "engine"}, {"SOUND/B.TXT", "crowd"}, {"FONTS/F.FNT", "font"}};
        Inputs = "inputs 1";
        FailFonts = false;
        Build();
    }

    // One run of the builder over the stand-in products; the names it wrote, relative.
    std::vector<std::string> Build(const std::vector<tools::DataProduct>& products = Products()) {
        // Cleared on each run, so the counts describe the latest Build only.
        for (int& m : Made) m = 0;
        // The result is kept in a member because Build returns the names; tests check ok
        // afterwards.
        ok = tools::WriteDataSet(dir.path(), products, report, error);
        std::vector<std::string> names;
        for (const auto& f : report.written)
            names.push_back(fs::relative(f.path, dir.path()).generic_string());
        return names;
    }

    testing_support::TempDir dir;
    tools::DataSetReport report;
    std::string error;
    bool ok = false;
};

TEST_F(DataBuilderTest, TheFirstRunWritesEverythingAndTheNextOneNothing) {
    // SetUp's run made the set.
    EXPECT_EQ(testing_support::ReadFileText(dir.File("SOUND/A.TXT")), "engine");
    EXPECT_EQ(testing_support::ReadFileText(dir.File("FONTS/F.FNT")), "font");
    EXPECT_TRUE(fs::exists(dir.File(tools::DATA_MANIFEST)));

    EXPECT_TRUE(Build().empty());
    EXPECT_TRUE(ok) << error;
    EXPECT_EQ(Made[0] + Made[1], 0) << "nothing was made again";
    EXPECT_EQ(report.productsKept, 2u);
    // Counts the files in the set, not those written, so it is 3 although this run wrote none.
    EXPECT_EQ(report.files, 3u);
}

TEST_F(DataBuilderTest, WhatIsMadeAgainAndWhatIsWritten) {
    struct Case {
        // Each case makes one change after a complete build, then states which products run again
        // and which files are written. The two differ: a new revision runs the sounds, but equal
        // bytes leave the files alone.
        const char* change;
        std::function<void(const testing_support::TempDir&)> apply;
        int soundRevision;
        int soundsMade, fontsMade;
        std::vector<std::string> written;
    };
    const std::vector<Case> cases = {
        {"a new revision, the same bytes", [](auto&) {}, 2, 1, 0, {}},
        {"a new revision, one file changed",
         [](auto&) { FileTexts["SOUND/B.TXT"] = "crowd, louder"; },
         2,
         1,
         0,
         {"SOUND/B.TXT"}},
        {"other inputs", [](auto&) { Inputs = "inputs 2"; }, 1, 0, 1, {}},
        {"a file deleted",
         [](auto& d) { fs::remove(d.File("SOUND/A.TXT")); },
         1,
         1,
         0,
         {"SOUND/A.TXT"}},
        {"a file cut short",
         [](auto& d) { std::ofstream(d.File("FONTS/F.FNT")) << "f"; },
         1,
         0,
         1,
         {"FONTS/F.FNT"}},
        {"a damaged manifest",
         [](auto& d) { std::ofstream(d.File(tools::DATA_MANIFEST)) << "product"; },
         1,
         1,
         1,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Called again by hand to undo the previous case: texts and inputs go back to their first
        // values and the set is rebuilt at revision 1 in the same directory.
        SetUp();
        c.apply(dir);
        // No case expects more than one file, so the order of the report doesn't matter.
        EXPECT_EQ(Build(Products(c.soundRevision)), c.written);
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(Made[0], c.soundsMade);
        EXPECT_EQ(Made[1], c.fontsMade);
        // The revision must be the same as in the run before; with another one the sounds would be
        // made again.
        EXPECT_TRUE(Build(Products(c.soundRevision)).empty()) << "and then it is up to date";
        EXPECT_EQ(Made[0] + Made[1], 0);
    }
}

TEST_F(DataBuilderTest, FilesNoLongerMadeAreRemovedAndOthersKept) {
    // No product makes this file, so the builder must leave it alone while it removes its own.
    std::ofstream(dir.File("save.dat")) << "the player's slots";
    FileTexts.erase("SOUND/B.TXT");
    // Taking a text out of FileTexts changes neither the key nor a file, so the builder would keep
    // the sounds. Revision 2 makes it run them and find that B.TXT is gone.
    Build(Products(2));
    EXPECT_TRUE(ok) << error;
    EXPECT_FALSE(fs::exists(dir.File("SOUND/B.TXT")));
    EXPECT_TRUE(fs::exists(dir.File("SOUND/A.TXT")));

    // The fonts leave the set altogether.
    Build({{"sounds", 2, WriteSounds, nullptr}});
    EXPECT_TRUE(ok) << error;
    EXPECT_FALSE(fs::exists(dir.File("FONTS/F.FNT")));
    EXPECT_EQ(report.files, 1u);
    EXPECT_EQ(testing_support::ReadFileText(dir.File("save.dat")), "the player's slots");
}

TEST_F(DataBuilderTest, AFailedProductIsReportedAndMadeAgainNextTime) {
    // Without new inputs the fonts would be up to date and never get the chance to fail.
    Inputs = "inputs 2";
    FailFonts = true;
    Build();
    EXPECT_FALSE(ok);
    // The builder puts the product's name before the reason that the product gave.
    EXPECT_EQ(error, "fonts: no font");
    EXPECT_EQ(testing_support::ReadFileText(dir.File("FONTS/F.FNT")), "font")
        << "the file in place stays";
    EXPECT_FALSE(fs::exists(dir.File(".staging-fonts")));

    FailFonts = false;
    Build();
    EXPECT_TRUE(ok) << error;
    // The failed run doesn't cost the sounds their up-to-date state, while the fonts, never
    // completed with the new inputs, are run again.
    EXPECT_EQ(Made[0], 0);
    EXPECT_EQ(Made[1], 1);
}

TEST_F(DataBuilderTest, TwoProductsMakingOneFileAreRefused) {
    std::vector<tools::DataProduct> products = Products();
    products.push_back({"copy", 1, WriteDuplicate, nullptr});
    Build(products);
    EXPECT_FALSE(ok);
    // The message names the products in list order, then the file both of them make.
    EXPECT_EQ(error, "sounds and copy both make SOUND/A.TXT");
}

TEST(DefaultDataSet, TheBuildTreesSetIsUpToDateWhereverItIsCopied) {
    // The manifest names files relative to the set, so the builder that made the set finds a
    // copy of it (manifest included) up to date: it draws nothing and writes nothing.
    testing_support::TempDir copy;
    fs::copy(KESTREL_DEFAULT_DATA, copy.File("data"), fs::copy_options::recursive);
    // The variable is taken out of the tool's environment, since a language chosen there could
    // change the language file and make the copy out of date. Output goes to a log that the checks
    // below read.
    const std::string command = "env -u KESTREL_LANGUAGE " + std::string(KESTREL_DATA_TOOL) +
                                " " + copy.File("data") + " >" +
                                copy.File("log.txt") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0)
        << testing_support::ReadFileText(copy.File("log.txt"));
    // Counted from the product list, so a new product needs no change here.
    const size_t products = tools::DefaultProducts().size();
    EXPECT_NE(testing_support::ReadFileText(copy.File("log.txt"))
                  .find("; 0 written, " + std::to_string(products) + " of " +
                        std::to_string(products) + " products up to date"),
              std::string::npos)
        << testing_support::ReadFileText(copy.File("log.txt"));
    EXPECT_TRUE(fs::exists(copy.File("data/INGAME/lang.txt")));
    EXPECT_TRUE(fs::exists(copy.File("data/INGAME/PICTURES.PTH")));
}

TEST(DefaultDataSet, TheLanguageFileHoldsTheCodeChosenInTheEnvironment) {
    // Only the language product, so that the case runs without drawing the whole set.
    std::vector<tools::DataProduct> language;
    for (const tools::DataProduct& p : tools::DefaultProducts())
        if (std::string(p.name) == "language") language.push_back(p);
    // Guards the lookup by name: with no match the builder would be given an empty set.
    ASSERT_EQ(language.size(), 1u);
    const char* before = std::getenv("KESTREL_LANGUAGE");
    // Copied because a later setenv or unsetenv may invalidate the pointer from getenv. Afterwards
    // before only tells whether the variable was set.
    const std::string saved = before ? before : "";
    testing_support::TempDir dir;
    struct Case {
        const char* chosen;  // nullptr: not set
        const char* file;
    } const cases[] = {{nullptr, "ENG"}, {"FRC", "FRC"}, {"GER", "GER"}, {"JPN", "JPN"},
                       {"frc", "ENG"},   {"FRENCH", "ENG"}, {"", "ENG"}, {"ITL", "ITL"}};
    // The cases share one directory, so each also shows that a change of the variable alone makes
    // the file again: after JPN, the unknown "frc" must bring back ENG.
    for (const Case& c : cases) {
        if (c.chosen)
            setenv("KESTREL_LANGUAGE", c.chosen, 1);
        else
            unsetenv("KESTREL_LANGUAGE");
        tools::DataSetReport report;
        std::string error;
        ASSERT_TRUE(tools::WriteDataSet(dir.path(), language, report, error)) << error;
        EXPECT_EQ(testing_support::ReadFileText(dir.File("INGAME/lang.txt")), c.file)
            << (c.chosen ? c.chosen : "(not set)");
    }
    if (before)
        setenv("KESTREL_LANGUAGE", saved.c_str(), 1);
    else
        unsetenv("KESTREL_LANGUAGE");
}

}  // namespace
