// Host start and stop, the run's end, the debug output, and the kestrel executable itself.
#include "host/host.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/files.h"
#include "host/timer.h"
#include "host/window.h"
#include "tests/support/support.h"

namespace {

// These tests start the host with various settings, let its clock run and check the time, the run
// summary and the debug text it leaves. For a whole windowed run, Proc records messages in
// gMessages and RunUntilDestroyed pumps until the last one is WM_DESTROY. Host state is global to
// the process, so a test that calls host::Start here also calls host::Stop. The last tests work
// from outside: a death test checks the exit status, and RunKestrel launches the built program
// through the shell and returns its status and standard error.
std::vector<uint32_t> gMessages;
intptr_t Proc(host::WindowHandle, uint32_t message, uintptr_t, intptr_t) {
    gMessages.push_back(message);
    return 0;
}

// Pumps and waits like the game's loops until the window is destroyed.
void RunUntilDestroyed() {
    // A WM_DESTROY left at the back by an earlier run could otherwise end the loop on its first
    // pass.
    gMessages.clear();
    // A failed ASSERT leaves only this function, so the caller's checks still run after it.
    ASSERT_TRUE(host::RegisterWindowClass("HostTest", Proc));
    const host::WindowHandle window = host::CreateWindow("HostTest", "t", 640, 480);
    ASSERT_NE(window, 0u);
    host::ShowWindow(window);
    // The bound turns a run that keeps waking but never closes into a failure instead of an
    // endless loop.
    for (int i = 0; i < 100000; ++i) {
        host::PumpMessages();
        // Tested between the pump and the wait, so the loop does not wait again once the window is
        // gone. WM_DESTROY has to be the last message of its pump to be seen.
        if (!gMessages.empty() && gMessages.back() == host::WM_DESTROY) return;
        host::WaitMessage();
    }
    FAIL() << "the window was never closed";
}

TEST(Host, AHeadlessRunNothingWouldEndClosesItselfAtTenSeconds) {
    testing_support::TempDir dir;
    host::Settings s;
    s.dataRoot = dir.path();
    s.backend = host::Backend::Headless;
    s.endIdleHeadlessRun = true;  // as the program's own settings
    ASSERT_TRUE(host::Start(s));
    // The fast clock was not asked for in the settings; the headless backend brings it by itself.
    EXPECT_TRUE(host::FastClock());
    EXPECT_EQ(host::GetTimerMode(), host::TimerMode::Clocked);
    EXPECT_EQ(host::CurrentBackend(), host::Backend::Headless);
    EXPECT_EQ(host::DataRoot(), dir.path());
    RunUntilDestroyed();
    EXPECT_EQ(host::TimeMs64(), 10000u);
    EXPECT_EQ(host::RunSummary(),
              "kestrel: no display; ran headless for 10000 ms of game time and closed the window");
    host::Stop();
    host::Stop();  // twice is fine
    // Stopping clears the summary, so it has to be read before host::Stop.
    EXPECT_EQ(host::RunSummary(), "");
}

TEST(Host, ScriptAndQuitAfterEndTheRun) {
    testing_support::TempDir dir;
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the host reads it.
    std::ofstream(dir.File("keys.txt")) << "100 down Return\n200 up Return\n";
    host::Settings s = testing_support::HeadlessSettings(dir.path());
    s.endIdleHeadlessRun = true;
    s.scriptFile = dir.File("keys.txt");
    s.quitAfterMs = 150;  // between the script's events
    ASSERT_TRUE(host::Start(s));
    RunUntilDestroyed();
    // The press at 100 has played, the release at 200 has not, and the clock stands exactly at the
    // requested 150. The script keeps the ten-second close out of it.
    EXPECT_EQ(host::TimeMs64(), 150u);
    EXPECT_EQ(gMessages.back(), host::WM_DESTROY);
    EXPECT_EQ(host::RunSummary(),
              "kestrel: ran headless for 150 ms of game time and closed the window");
    host::Stop();

    // Without a close the game ends by itself (here: the test destroys the window).
    s.quitAfterMs = -1;
    ASSERT_TRUE(host::Start(s));
    EXPECT_EQ(host::NextClockEvent(), 100u);  // no automatic close: a script is playing
    // The sleep carries the clock past both script events, at 100 and 200, and on to 1000 without
    // a close, which is what the summary then reports.
    host::SleepMs(1000);
    EXPECT_EQ(host::RunSummary(),
              "kestrel: ran headless for 1000 ms of game time; the game ended by itself");
    host::Stop();
}

// Each cause of refusal is undone before the next is set, so a refused start can be blamed on one
// setting. It also shows that a refusal does not stop the same settings object from being tried
// again.
TEST(Host, StartRefusals) {
    testing_support::TempDir dir;
    std::ofstream(dir.File("bad.txt")) << "5 down Nowhere\n";
    host::Settings s = testing_support::HeadlessSettings(dir.path());
    s.scriptFile = dir.File("bad.txt");
    // The file exists and its time is valid; the key name is what no table entry matches.
    EXPECT_FALSE(host::Start(s));
    s.scriptFile.clear();
    s.dataRoot = dir.File("missing");
    EXPECT_FALSE(host::Start(s));
    s.dataRoot = dir.path();
    s.dumpFramesDir = dir.File("bad.txt/frames");  // under a file
    EXPECT_FALSE(host::Start(s));
    // Here the path itself is a regular file, where the case before had one as its parent.
    s.dumpFramesDir = dir.File("bad.txt");
    EXPECT_FALSE(host::Start(s));
    s.dumpFramesDir.clear();
    s.backend = host::Backend::Sdl;
    s.fastClock = true;
    EXPECT_FALSE(host::Start(s));  // the fast clock is headless only
    host::Stop();
}

TEST(Host, AMissingFrameDirectoryIsMade) {
    testing_support::TempDir dir;
    host::Settings s = testing_support::HeadlessSettings(dir.path());
    // Neither frames nor run1 exists yet, so both levels have to be created.
    s.dumpFramesDir = dir.File("frames/run1");
    ASSERT_TRUE(host::Start(s));
    EXPECT_TRUE(std::filesystem::is_directory(s.dumpFramesDir));
    host::Stop();
}

TEST(Host, DebugOutputGoesToTheSinkAndEcho) {
    host::Settings s = testing_support::HeadlessSettings();
    s.debugEcho = true;
    testing_support::HeadlessHost host(s);
    std::vector<std::string> seen;
    host::SetDebugSink(testing_support::CollectDebugText, &seen);
    // Capture begins after the host is up, so nothing printed during its start can enter the
    // comparison.
    testing::internal::CaptureStderr();
    host::DebugOutput("focus lost");
    host::DebugOutput("Stalled.\n");
    const std::string echoed = testing::internal::GetCapturedStderr();
    // The sink holds a pointer to the local vector, so it must be removed before that vector is
    // destroyed.
    host::SetDebugSink(nullptr, nullptr);
    host::DebugOutput("not captured");
    EXPECT_EQ(seen, (std::vector<std::string>{"focus lost", "Stalled.\n"}));
    // The echo adds a newline only where the text lacks one, while the sink receives both texts
    // unchanged.
    EXPECT_EQ(echoed, "focus lost\nStalled.\n");
}

TEST(Host, AFaultIsSaidOnceOnStandardErrorWithOrWithoutTheEcho) {
    // With the echo on, the fault could reach standard error twice, once as debug text and once as
    // a fault; both passes expect the same single line.
    for (const bool echo : {false, true}) {
        SCOPED_TRACE(echo);
        host::Settings s = testing_support::HeadlessSettings();
        s.debugEcho = echo;
        testing_support::HeadlessHost host(s);
        std::vector<std::string> seen;
        host::SetDebugSink(testing_support::CollectDebugText, &seen);
        testing::internal::CaptureStderr();
        host::ReportFault("FONTS.DAT cannot be used: it is short");
        const std::string said = testing::internal::GetCapturedStderr();
        host::SetDebugSink(nullptr, nullptr);
        EXPECT_EQ(seen, (std::vector<std::string>{"FONTS.DAT cannot be used: it is short"}));
        EXPECT_EQ(said, "kestrel: FONTS.DAT cannot be used: it is short\n");
    }
}

int gExitTicks = 0;
void ExitTick(void*) {
    ++gExitTicks;
}

TEST(HostDeathTest, ExitProgramStopsTheHostAndExitsWithTheStatus) {
    // The threadsafe style runs the test binary afresh for the child, which matters because the
    // statement below starts a threaded timer.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            host::Start(testing_support::HeadlessSettings());
            host::SetTimerMode(host::TimerMode::Threaded);
            host::StartTimer(5, ExitTick, nullptr);
            std::fputs("before exit\n", stderr);
            host::ExitProgram(3);
        },
        testing::ExitedWithCode(3), "before exit");
}

// The executable, run headless with no display.
struct ProgramRun {
    // Exit status of the command, or -1 if it did not exit normally.
    int status;
    std::string err;
};

// The arguments are pasted into a shell command without quoting, so a path with spaces would be
// split.
ProgramRun RunKestrel(const std::string& args) {
    testing_support::TempDir out;
    // Both display variables and KESTREL_HOST are removed so that the environment of whoever runs
    // the tests cannot choose the backend.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u KESTREL_HOST " +
                                std::string(KESTREL_BINARY) + " " + args + " 2>" +
                                out.File("err.txt") + " >/dev/null";
    const int raw = std::system(command.c_str());
    // The error text is read while the result is built, before the temporary directory goes out of
    // scope.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
            testing_support::ReadFileText(out.File("err.txt"))};
}

TEST(Program, HeadlessRunsEndByThemselves) {
    testing_support::TempDir data;
    const ProgramRun help = RunKestrel("--help");
    EXPECT_EQ(help.status, 0);
    const ProgramRun bad = RunKestrel("--frobnicate");
    // Status 2 means a bad command line, while 1 below means that the host could not start.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown option \"--frobnicate\""), std::string::npos) << bad.err;
    const ProgramRun missing = RunKestrel("--data " + data.File("none"));
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("does not exist"), std::string::npos) << missing.err;
    const ProgramRun idle = RunKestrel("--data " + data.path());
    EXPECT_EQ(idle.status, 0);
    // Only the start of the summary is matched, which leaves the number of milliseconds open.
    EXPECT_NE(idle.err.find("kestrel: no display; ran headless for"), std::string::npos)
        << idle.err;
}

}  // namespace
