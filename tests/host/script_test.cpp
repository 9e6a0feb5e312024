// Scripts: parsing (with errors by line) and playback as a user would give the input.
#include "host/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/window.h"
#include "tests/support/support.h"

namespace {

namespace fs = std::filesystem;
using Kind = host::ScriptEvent::Kind;

TEST(Script, Parses) {
    std::vector<host::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(
        host::ParseScript("# title screen\n"
                          "\n"
                          "100 down Return\n"
                          "  150\tup   return   # trailing comment\r\n"
                          "150 down RIGHTCTRL\n"
                          "900 unfocus\n"
                          "950 focus\n"
                          "1000 close",
                          events, error))
        << error;
    ASSERT_EQ(events.size(), 6u);
    const struct {
        uint64_t time;
        Kind kind;
        uint8_t scanCode;
        int line;
    } expected[] = {{100, Kind::KeyDown, 0x1C, 3}, {150, Kind::KeyUp, 0x1C, 4},
                    {150, Kind::KeyDown, 0x9D, 5}, {900, Kind::Unfocus, 0, 6},
                    {950, Kind::Focus, 0, 7},      {1000, Kind::Close, 0, 8}};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].timeMs, expected[i].time);
        EXPECT_EQ(events[i].kind, expected[i].kind);
        EXPECT_EQ(events[i].line, expected[i].line);
        if (expected[i].scanCode) {
            ASSERT_NE(events[i].key, nullptr);
            EXPECT_EQ(events[i].key->scanCode, expected[i].scanCode);
        }
    }
    EXPECT_TRUE(host::ParseScript("", events, error));
    EXPECT_TRUE(events.empty());
}

TEST(Script, Errors) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"100 down Return\n50 up Return\n", "line 2: time 50 is before the previous event's 100"},
        {"\n\n100 down Foo\n", "line 3: unknown key \"Foo\""},
        {"abc down A\n", "line 1: \"abc\" is not a time in milliseconds"},
        {"-5 down A\n", "line 1: \"-5\" is not a time"},
        {"10ms down A\n", "line 1: \"10ms\" is not a time"},
        {"99999999999999999999 close\n", "line 1: \"99999999999999999999\" is not a time"},
        {"100 press A\n", "line 1: expected \"MS down KEY\""},
        {"100\n", "line 1: expected \"MS down KEY\""},
        {"100 down\n", "line 1: expected \"MS down KEY\""},
        {"100 up A B\n", "line 1: expected \"MS up KEY\""},
        {"# fine\n100 close now\n", "line 2: expected \"MS close\""},
        {"100 wait\n", "line 1: expected \"MS wait TEXT\""},
        {"100 wait   # a comment is no text\n", "line 1: expected \"MS wait TEXT\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<host::ScriptEvent> events(1);
        std::string error;
        EXPECT_FALSE(host::ParseScript(c.text, events, error));
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(events.size(), 1u);  // untouched
    }
}

// A wait's text is the rest of its line, inner blanks kept, trailing ones and comments dropped.
TEST(Script, AWaitTakesTheRestOfItsLine) {
    std::vector<host::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::ParseScript("10 wait G G G GO!  # the link's start\n20 wait READY 2\r\n",
                                  events, error))
        << error;
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::Wait);
    EXPECT_EQ(events[0].text, "G G G GO!");
    EXPECT_EQ(events[0].timeMs, 10u);
    EXPECT_EQ(events[1].text, "READY 2");
}

TEST(Script, FileErrorsNameTheFile) {
    testing_support::TempDir dir;
    std::ofstream(dir.File("bad.txt")) << "10 down A\n20 down Nope\n";
    std::vector<host::ScriptEvent> events;
    std::string error;
    EXPECT_FALSE(host::LoadScriptFile(dir.File("bad.txt"), events, error));
    EXPECT_EQ(error,
              dir.File("bad.txt") + ":2: unknown key \"Nope\"; the line is \"20 down Nope\"");
    EXPECT_FALSE(host::LoadScriptFile(dir.File("none.txt"), events, error));
    EXPECT_EQ(error, dir.File("none.txt") + ": cannot be read (No such file or directory)");
}

TEST(Script, ErrorsShowTheLineWithControlCharactersEscaped) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"10 down \x1b[2J\n", "line 1: unknown key \"\\x1b[2J\"; the line is \"10 down \\x1b[2J\""},
        {std::string("\x7f"
                     "ELF\x02\x01\0\0 x\n",
                     11),
         "line 1: \"\\x7fELF\\x02\\x01\\x00\\x00\" is not a time in milliseconds; the line is "
         "\"\\x7fELF\\x02\\x01\\x00\\x00 x\""},
        {"5 close\r\n6\tclose \\ now\xc3\xa9\n",
         "line 2: expected \"MS close\"; the line is \"6\\tclose \\\\ now\\xc3\\xa9\""},
        // A long line and a long word are cut.
        {"1 up " + std::string(200, 'Q') + "\n", "line 1: unknown key \"" + std::string(32, 'Q') +
                                                     "...\"; the line is \"1 up " +
                                                     std::string(75, 'Q') + "...\""},
    };
    for (const auto& c : cases) {
        std::vector<host::ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(host::ParseScript(c.text, events, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(Script, OnlyARegularFileOfAFewMegabytesIsRead) {
    testing_support::TempDir dir;
    fs::create_directory(dir.File("scripts"));
    ASSERT_TRUE(testing_support::MakeFifo(dir.File("pipe")));
    // The largest script read, and one byte more: comments that would parse.
    std::string largest = "100 close #";
    largest.resize(host::MAX_SCRIPT_BYTES, '#');
    std::ofstream(dir.File("largest.txt"), std::ios::binary) << largest;
    std::ofstream(dir.File("larger.txt"), std::ios::binary) << largest << '#';
    const struct {
        const char* name;
        const char* error;  // after "PATH: "; nullptr: read
    } cases[] = {
        {"scripts", "is a directory, not a script"},
        {"pipe", "is not a regular file"},
        {"larger.txt", "is larger than 4 MB, too large for a script"},
        // A regular file whose first read fails: the start of the process's own memory.
        {"/proc/self/mem", "cannot be read (Input/output error)"},
        {"largest.txt", nullptr},
    };
    ASSERT_TRUE(testing_support::ReturnsPromptly(dir.File("pipe"), [&] {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<host::ScriptEvent> events;
            std::string error;
            const std::string path = c.name[0] == '/' ? c.name : dir.File(c.name);
            const bool read = host::LoadScriptFile(path, events, error);
            EXPECT_EQ(read, c.error == nullptr) << error;
            if (c.error) {
                EXPECT_EQ(error, path + ": " + c.error);
            } else {
                EXPECT_EQ(events.size(), 1u);
            }
        }
    }));
}

std::vector<uint32_t> gMessages;
intptr_t Proc(host::WindowHandle, uint32_t message, uintptr_t, intptr_t) {
    gMessages.push_back(message);
    return 0;
}
int gHookCalls = 0;
intptr_t SwallowB(int, uintptr_t vk, intptr_t) {
    ++gHookCalls;
    return vk == 'B' ? 1 : 0;
}

// A script played on the clock: keys through the hook, the key state and the messages. Its
// events lie `unit` milliseconds apart (times 2, 4 and 6), so a real-clock run can choose a unit
// that a loaded machine's late wake-up cannot skip past.
void PlayAndCheck(uint32_t unit) {
    gMessages.clear();
    gHookCalls = 0;
    ASSERT_TRUE(host::RegisterWindowClass("ScriptTest", Proc));
    ASSERT_NE(host::CreateWindow("ScriptTest", "t", 640, 480), 0u);
    ASSERT_NE(host::SetKeyboardHook(SwallowB), 0u);
    std::vector<host::ScriptEvent> events;
    std::string error;
    const std::string script = std::to_string(2 * unit) + " down A\n" + std::to_string(2 * unit) +
                               " down B\n" + std::to_string(4 * unit) + " up A\n" +
                               std::to_string(6 * unit) + " close\n";
    ASSERT_TRUE(host::ParseScript(script, events, error));
    host::PlayScript(events);
    const uint8_t a = host::FindKeyByName("A")->scanCode;
    const uint8_t b = host::FindKeyByName("B")->scanCode;

    host::SleepMs(3 * unit);
    EXPECT_GE(host::TimeMs64(), 3u * unit);
    EXPECT_EQ(gHookCalls, 2);
    EXPECT_TRUE(host::KeyIsDown(a));
    EXPECT_FALSE(host::KeyIsDown(b));  // swallowed
    host::PumpMessages();
    EXPECT_EQ(gMessages, std::vector<uint32_t>{host::WM_KEYDOWN});

    while (gMessages.size() < 3) {
        host::WaitMessage(1000);
        host::PumpMessages();
    }
    EXPECT_GE(host::TimeMs64(), 6u * unit);
    EXPECT_FALSE(host::KeyIsDown(a));
    EXPECT_EQ(gMessages,
              (std::vector<uint32_t>{host::WM_KEYDOWN, host::WM_KEYUP, host::WM_DESTROY}));
}

TEST(Script, PlaysOnTheFastClock) {
    testing_support::HeadlessHost host;
    PlayAndCheck(10);
    // The clock moved by exactly the script's waits: nothing waited on the real clock.
    EXPECT_EQ(host::TimeMs64(), 60u);
}

// The lines after a wait count their times from the debug line it waits for: one written after
// the previous wait ended, even before the wait's own time, and only one that starts with the
// text (any line of a text of several).
TEST(Script, AWaitHoldsTheLinesAfterItUntilItsDebugLine) {
    testing_support::HeadlessHost host;
    std::vector<host::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(
        host::ParseScript("0 wait READY 2\n"
                          "100 down A\n"
                          "300 wait GO\n"
                          "350 down B\n",
                          events, error))
        << error;
    host::PlayScript(events);
    const uint8_t a = host::FindKeyByName("A")->scanCode;
    const uint8_t b = host::FindKeyByName("B")->scanCode;
    host::DebugOutput("GO");  // before READY 2: the first wait's line has not come
    host::DebugOutput("READY 1");
    host::SleepMs(500);
    EXPECT_FALSE(host::KeyIsDown(a));
    host::DebugOutput("READY 2 now");  // at 500: A at 600
    host::SleepMs(99);
    EXPECT_FALSE(host::KeyIsDown(a));
    host::DebugOutput("\nlap\nGO");  // at 599, before the second wait's time (800)
    host::SleepMs(2);
    EXPECT_TRUE(host::KeyIsDown(a));
    host::SleepMs(248);  // 849
    EXPECT_FALSE(host::KeyIsDown(b));
    host::SleepMs(2);
    EXPECT_TRUE(host::KeyIsDown(b));
}

// The next wait's line may come before the clock has moved past the previous wait's line (two
// debug lines of one moment, or written by another thread meanwhile): it still counts, and so
// do the waits after it, each met by a line after the one before.
TEST(Script, LinesOfOneMomentMeetTheWaitsInTurn) {
    testing_support::HeadlessHost host;
    std::vector<host::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::ParseScript("0 wait LINK GONE\n"
                                  "0 wait GRID\n"
                                  "0 wait GRID\n"
                                  "100 down A\n"
                                  "100 wait RACE\n"
                                  "150 down B\n",
                                  events, error))
        << error;
    host::PlayScript(events);
    const uint8_t a = host::FindKeyByName("A")->scanCode;
    const uint8_t b = host::FindKeyByName("B")->scanCode;
    const uint64_t start = host::TimeMs64();
    host::DebugOutput("GRID");  // before the first wait's line: counts for nothing
    host::DebugOutput("LINK GONE");
    host::DebugOutput("GRID\nRACE");  // one line for each of the next two waits, not the third
    host::SleepMs(150);
    EXPECT_FALSE(host::KeyIsDown(a));  // the second GRID wait holds A
    host::DebugOutput("GRID");
    host::SleepMs(99);
    EXPECT_FALSE(host::KeyIsDown(a));
    host::SleepMs(2);
    EXPECT_TRUE(host::KeyIsDown(a));  // 100 ms after the line that met the wait before it
    host::DebugOutput("RACE");  // the early RACE met nothing: this one meets the last wait
    host::SleepMs(49);
    EXPECT_FALSE(host::KeyIsDown(b));
    host::SleepMs(2);
    EXPECT_TRUE(host::KeyIsDown(b));  // 150 ms after its wait's line
    EXPECT_EQ(host::TimeMs64() - start, 302u);
}

TEST(Script, PlaysOnTheRealClock) {
    host::Settings settings = testing_support::HeadlessSettings();
    settings.fastClock = false;
    testing_support::HeadlessHost host(settings);
    ASSERT_FALSE(host::FastClock());
    PlayAndCheck(100);
}

}  // namespace
