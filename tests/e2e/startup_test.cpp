// End to end: the game starts headless on the default data set, leaves the menus and leaves a
// save file of ten empty slots behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/display.h"
#include "host/headless/display_controls.h"
#include "tests/support/process_run.h"
#include "tests/support/support.h"
#include "tools/default_pictures.h"
#include "tools/resource_set_writer.h"
#include "tools/save_file_writer.h"

namespace {

constexpr size_t SLOT_SIZE = 3146;
constexpr size_t SLOT_COUNT = 10;
constexpr size_t SLOT_EMPTY_OFFSET = 30;
// Each run ends on the game's own clock (its script closes the window, or --quit-after does);
// this limit on the wall clock only stops a game that hangs, and leaves a busy machine the room
// a sanitized game needs (the demo race alone takes minutes there).
constexpr auto RUN_LIMIT = std::chrono::seconds(900);

using RunResult = testing_support::ProcessRun;

RunResult RunProgram(const std::vector<std::string>& args, const std::string& outputFile) {
    return testing_support::RunProcess(args, outputFile, RUN_LIMIT);
}

uint32_t ReadU32(const std::string& bytes, size_t offset) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[offset + 3])) << 24;
}

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::CopyDefaultData(data()); }

    std::string data() const { return work_.File("data"); }

    RunResult RunGame(const std::vector<std::string>& options) {
        std::vector<std::string> args = {KESTREL_BINARY, "--host", "headless", "--data", data()};
        args.insert(args.end(), options.begin(), options.end());
        return RunProgram(args, work_.File("game.log"));
    }

    void WriteScript(const std::string& text) { std::ofstream(work_.File("script.txt")) << text; }

    // The save file the game left: ten slots, each marked empty.
    void ExpectTenEmptySlots() {
        const std::string save = testing_support::ReadFileText(data() + "/save.dat");
        ASSERT_EQ(save.size(), SLOT_SIZE * SLOT_COUNT);
        for (size_t slot = 0; slot < SLOT_COUNT; ++slot)
            EXPECT_EQ(ReadU32(save, slot * SLOT_SIZE + SLOT_EMPTY_OFFSET), 1u) << "slot " << slot;
    }

    testing_support::TempDir work_;
};

TEST_F(StartupTest, QuittingFromTheMenusLeavesTenEmptySaveSlots) {
    // Escape and then Y every second: the title picture's wait swallows the first presses, and on
    // a loaded machine the start-up can take several seconds of the clock before the menus read
    // keys. On the home screen Escape asks whether to quit, and Y answers.
    std::string script;
    for (int ms = 300; ms < 28000; ms += 1000) {
        script += std::to_string(ms) + " down Escape\n" + std::to_string(ms + 100) + " up Escape\n";
        script += std::to_string(ms + 500) + " down Y\n" + std::to_string(ms + 600) + " up Y\n";
    }
    WriteScript(script + "30000 close\n");
    const RunResult run = RunGame({"--script", work_.File("script.txt")});
    EXPECT_EQ(run.status, 0) << run.output;
    // The game left on its own, long before the script would close its window.
    EXPECT_NE(run.output.find("ended by itself"), std::string::npos) << run.output;
    ExpectTenEmptySlots();
}

TEST_F(StartupTest, AnIdleHomeScreenRunsADemoRaceUntilAKeyAndPrintsItsClassification) {
    // Left alone, the home screen starts the attract race: every car a computer car, drawn,
    // until a key (Space, which the menus do not read) ends it, and then back to the menus.
    // On the fast clock only the game's own waits move time, so a loaded machine reaches the
    // race at the same game time, only later in real time: the script is timed in game time and
    // closes soon after the race, as every second in the menus costs real time too. The race
    // starts 30 seconds after the menus have come up (the title waits about 5 seconds).
    std::string script;
    for (int ms = 40000; ms < 50000; ms += 2000) {
        script += std::to_string(ms) + " down Space\n" + std::to_string(ms + 200) + " up Space\n";
    }
    WriteScript(script + "52000 close\n");
    const RunResult run = RunGame({"--fast", "--debug", "--script", work_.File("script.txt")});
    EXPECT_EQ(run.status, 0) << run.output;
    const size_t race = run.output.find("RACE CLASSIFICATION");
    ASSERT_NE(race, std::string::npos) << run.output;
    // The field's places in order, each with its car number, then the fastest lap.
    std::istringstream lines(run.output.substr(race));
    std::string line;
    std::getline(lines, line);
    int places = 0;
    while (std::getline(lines, line) && line.rfind("BEST LAP", 0) != 0) {
        ASSERT_GE(line.size(), 4u) << line;
        EXPECT_EQ(std::stoi(line.substr(0, 2)), ++places) << line;
        EXPECT_NE(line.find('#'), std::string::npos) << line;
    }
    EXPECT_GE(places, 20);
    EXPECT_EQ(line.rfind("BEST LAP", 0), 0u) << line;
    EXPECT_EQ(run.output.find("Race left"), std::string::npos);
}

TEST_F(StartupTest, ClosingTheWindowEndsTheGameNormally) {
    const RunResult run = RunGame({"--quit-after", "500"});
    EXPECT_EQ(run.status, 0) << run.output;
    ExpectTenEmptySlots();
}

TEST_F(StartupTest, AnExistingSaveFileIsKept) {
    // A save file of ten slots, the fourth one in use with a name, survives a run untouched.
    std::vector<tools::SaveSlotContents> slots(SLOT_COUNT);
    slots[3].name = "SPEED";
    slots[3].empty = 0;
    slots[3].record.Language = 2;
    slots[3].record.RandomSeed = 4321;
    ASSERT_TRUE(tools::WriteSaveFile(data() + "/save.dat", slots));
    const std::string save = testing_support::ReadFileText(data() + "/save.dat");

    const RunResult run = RunGame({"--quit-after", "500"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(testing_support::ReadFileText(data() + "/save.dat"), save);
}

TEST_F(StartupTest, ARunNothingEndsClosesByItselfAndSaysSo) {
    const RunResult run = RunGame({});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("headless"), std::string::npos) << run.output;
    ExpectTenEmptySlots();
}

TEST_F(StartupTest, AMissingDataDirectoryEndsWithFailure) {
    const RunResult run = RunProgram({KESTREL_BINARY, "--host", "headless", "--data",
                                      work_.File("no-such-dir"), "--quit-after", "500"},
                                     work_.File("game.log"));
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.status, -1) << "the program did not end by itself";
    EXPECT_FALSE(std::ifstream(work_.File("no-such-dir/save.dat")).good());
}

TEST_F(StartupTest, TheTitlePictureIsTheFirstFrameShown) {
    // The frames the game dumps are compared with the title as the data builder drew it, written
    // by the same PNG writer: equal files mean equal pixels.
    const std::string frames = work_.File("frames");
    ASSERT_EQ(mkdir(frames.c_str(), 0755), 0);
    const RunResult run = RunGame({"--fast", "--dump-frames", frames, "--quit-after", "2000"});
    ASSERT_EQ(run.status, 0) << run.output;

    host::DisplayFrame title;
    title.width = 640;
    title.height = 480;
    title.format = host::Format565();
    title.pixels = tools::DrawTitlePicture();
    ASSERT_TRUE(host::WriteFramePng(title, work_.File("title.png")));
    const std::string expected = testing_support::ReadFileText(work_.File("title.png"));
    ASSERT_FALSE(expected.empty());
    for (const char* name : {"frame_000001.png", "frame_000002.png"})
        EXPECT_TRUE(testing_support::ReadFileText(frames + "/" + name) == expected)
            << name << " is not the title";
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(StartupTest, FifosInTheDataDoNotHangTheGameAndSaveDatIsKept) {
    // The language file, a resource set's data and the save file, each a FIFO nothing writes to.
    for (const char* name : {"INGAME/lang.txt", "INGAME/PICTURES.DAT", "save.dat"}) {
        std::remove((data() + "/" + name).c_str());
        ASSERT_TRUE(testing_support::MakeFifo(data() + "/" + name)) << name;
    }
    const auto started = std::chrono::steady_clock::now();
    const RunResult run = RunGame({"--quit-after", "500"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_EQ(Count(run.output, "save.dat cannot be read"), 1u) << run.output;
    struct stat st;
    ASSERT_EQ(lstat((data() + "/save.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(StartupTest, DamagedDataIsSaidOnceAndTheGameRunsOn) {
    // A language file that names no language, a music track that is no music and a title
    // picture cut short: each is said once, even with the debug text echoed on standard error.
    std::ofstream(data() + "/INGAME/lang.txt", std::ios::trunc) << "DEU";
    std::ofstream(data() + "/MUSIC/track05.ogg", std::ios::trunc) << std::string(300, 'x');
    {
        std::vector<tools::ResourceEntry> pictures = {
            {"LICENSE.SPR", std::vector<uint8_t>(1000, 0)}};
        std::string error;
        ASSERT_TRUE(tools::WriteResourceSet(data() + "/INGAME", "PICTURES", pictures, &error))
            << error;
    }
    const RunResult run = RunGame({"--fast", "--debug", "--quit-after", "2000"});
    EXPECT_EQ(run.status, 0) << run.output;
    for (const char* said :
         {"kestrel: ingame\\lang.txt cannot be used: \"DEU\" is not one of",
          "kestrel: music/track05.ogg cannot be used: it is not an Ogg Vorbis file; the music "
          "ends with track 4",
          "kestrel: Picture license.spr in INGAME\\PICTURES cannot be used: it holds 1000 bytes"}) {
        EXPECT_EQ(Count(run.output, said), 1u) << said << "\n" << run.output;
    }
    EXPECT_EQ(Count(run.output, "cannot be used"), 3u) << run.output;
}

TEST_F(StartupTest, AFailedSaveAtShutDownIsReportedAndTheRunStillSucceeds) {
    std::vector<tools::SaveSlotContents> slots(SLOT_COUNT);
    slots[0].name = "KEPT";
    slots[0].empty = 0;
    ASSERT_TRUE(tools::WriteSaveFile(data() + "/save.dat", slots));
    const std::string save = testing_support::ReadFileText(data() + "/save.dat");
    // No temporary file can be made beside it.
    ASSERT_EQ(mkdir((data() + "/save.tmp").c_str(), 0755), 0);
    std::ofstream(data() + "/save.tmp/inside") << "x";

    const RunResult run = RunGame({"--quit-after", "500"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.output, "could not be written to save.dat"), 1u) << run.output;
    EXPECT_EQ(testing_support::ReadFileText(data() + "/save.dat"), save);
}

TEST_F(StartupTest, BadScriptsAndFrameDirectoriesStopTheStartWithOneMessage) {
    const std::string fifo = work_.File("fifo");
    ASSERT_TRUE(testing_support::MakeFifo(fifo));
    std::ofstream(work_.File("binary"), std::ios::binary) << std::string(
        "\x7f"
        "ELF\x1b[2J\0\n",
        10);
    std::ofstream(work_.File("huge"), std::ios::binary) << std::string(5 * 1024 * 1024, '#');
    std::ofstream(work_.File("file")) << "x";
    const struct {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--script", fifo}, "is not a regular file"},
        {{"--script", work_.path()}, "is a directory, not a script"},
        {{"--script", work_.File("huge")}, "is larger than 4 MB"},
        {{"--script", work_.File("binary")}, "\"\\x7fELF\\x1b[2J\\x00\" is not a time"},
        {{"--dump-frames", work_.File("file/frames")}, "cannot make the frame directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult run = RunGame(c.options);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_EQ(Count(run.output, "\n"), 1u) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "no control characters";
    }

    // A frame directory that is missing is made.
    const RunResult run =
        RunGame({"--fast", "--dump-frames", work_.File("new/frames"), "--quit-after", "200"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(std::ifstream(work_.File("new/frames/frame_000001.png")).good()) << run.output;
}

}  // namespace
