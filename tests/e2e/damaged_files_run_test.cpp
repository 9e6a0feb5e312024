// Damaged data files given to the whole program, on the headless host with the fast clock and a
// copy of the default data: a music track padded to a gigabyte with zeros, and a race file cut
// short, with a bad header or with bad counts. Each refused file is said once, as
// "kestrel: FILE cannot be used: WHY" on standard error and in the debug output, and the game goes
// on without it: the menus start at once, the quick race is run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/engine/front_end.h"
#include "game/game_vars.h"
#include "host/headless/display_controls.h"
#include "platform/frame_pacing.h"
#include "race/circuit_table.h"
#include "tests/support/game_run.h"
#include "tests/support/support.h"
#include "tools/resource_set_writer.h"

namespace {

// Frames of the race the test watches before it leaves it.
constexpr int RACE_FRAMES = 20;

struct RaceSeen : testing_support::QuickRaceWalk {
    int raceFrames = 0;
    std::string circuit;  // the directory of the circuit raced
};
RaceSeen* Seen = nullptr;

void RaceFrame() {
    RaceSeen& s = *Seen;
    if (s.raceFrames == 0 && CurrentCircuit.Directory != nullptr)
        s.circuit = CurrentCircuit.Directory;
    if (++s.raceFrames != RACE_FRAMES) return;
    GameVars.RaceExit = RACE_EXIT_QUIT;
    FadeOut(16);
}

void MenuFrame() {
    RaceSeen& s = *Seen;
    s.WalkToQuickRace(s.raceFrames > 0);
}

// What one run of the program said.
struct Said {
    std::vector<std::string> refusals;  // the lines of standard error that refuse a file
    std::vector<std::string> debug;     // the debug output's lines
    std::string errors;                 // the whole of standard error
};

class DamagedFilesRunTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::CopyDefaultData(data.path()); }

    // The quick race from the home screen, left after RACE_FRAMES frames.
    Said RunQuickRace() {
        Said said;
        testing_support::GameStart start;
        start.settings = testing_support::HeadlessSettings(data.path());
        start.debug = &said.debug;
        seen = RaceSeen{};
        EXPECT_TRUE(testing_support::StartGame(start));
        Seen = &seen;
        FrontEndFrameObserver = MenuFrame;
        testing_support::ObserveRaceFrames(RaceFrame);
        testing::internal::CaptureStderr();
        EXPECT_EQ(testing_support::RunGame(), 0);
        said.errors = testing::internal::GetCapturedStderr();
        testing_support::StopGame();
        Seen = nullptr;
        size_t from = 0;
        while (from < said.errors.size()) {
            size_t end = said.errors.find('\n', from);
            if (end == std::string::npos) end = said.errors.size();
            const std::string line = said.errors.substr(from, end - from);
            if (line.find(" cannot be used: ") != std::string::npos) said.refusals.push_back(line);
            from = end + 1;
        }
        return said;
    }

    testing_support::TempDir data;
    RaceSeen seen;
};

// Runs the game as its own process, standard output and error into one file, and kills it when
// it has not ended by itself after `limit` of the wall clock (the status is then -1).
struct ProcessRun {
    int status = -1;
    std::string output;
};
ProcessRun RunGameProcess(const std::vector<std::string>& args, const std::string& outputFile,
                          std::chrono::seconds limit) {
    ProcessRun run;
    const pid_t child = fork();
    if (child == 0) {
        FILE* out = std::freopen(outputFile.c_str(), "w", stdout);
        if (!out || dup2(fileno(stdout), STDERR_FILENO) < 0) _exit(126);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (child < 0) return run;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) != child) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            run.output = testing_support::ReadFileText(outputFile);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    run.output = testing_support::ReadFileText(outputFile);
    return run;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(DamagedFilesRunTest, AMusicTrackPaddedWithZerosToAGigabyteIsRefusedAndTheGameStarts) {
    // The first track, followed by a gigabyte of zeros (a sparse file: it takes no room). The
    // game says once that it cannot use it, has no music, and runs its two seconds of game time
    // and closes: on the wall clock that is at once, well inside the limit of the run.
    const std::string track = data.File("MUSIC/track02.ogg");
    const auto size = std::filesystem::file_size(track);
    std::filesystem::resize_file(track, uint64_t{1} << 30);
    const ProcessRun run =
        RunGameProcess({KESTREL_BINARY, "--host", "headless", "--data", data.path(), "--fast",
                        "--debug", "--quit-after", "2000"},
                       data.File("game.log"), std::chrono::seconds(120));
    EXPECT_EQ(run.status, 0) << run.output;
    const std::string said =
        "kestrel: music/track02.ogg cannot be used: it is not Ogg Vorbis "
        "from byte " +
        std::to_string(size) + " on; the game has no music\n";
    EXPECT_EQ(Count(run.output, said), 1u) << run.output;
    EXPECT_EQ(Count(run.output, "cannot be used"), 1u) << run.output;
    EXPECT_NE(run.output.find("closed the window"), std::string::npos) << run.output;
}

}  // namespace
