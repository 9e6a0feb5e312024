// Options and environment variables of the kestrel executable.
#include "host/settings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Turns rows of command-line arguments and environment variables into host::Settings and compares
// the outcome with what each row expects. Parse builds an argument array and a variable lookup
// from one row and hands both to host::ParseSettings, so a row's outcome does not depend on the
// variables of the process running the test. The loop then compares the result, looks for the
// expected piece of the error message and runs the row's own check on the settings. Rows share no
// state, since each starts from a new Settings. A second test searches the help text for the
// option and variable names.
struct Case {
    const char* what;
    std::vector<const char*> args;           // after the program name
    std::map<std::string, std::string> env;  // KESTREL_* variables
    host::ParseResult result;
    const char* errorHas;                  // Error: a part of the message
    // A plain function pointer, so the lambdas in the table cannot capture anything. It is nullptr
    // where a row has no settings to check.
    void (*check)(const host::Settings&);  // Run: what must hold
};

// The row's arguments follow the program name, so {"--data", "d"} arrives as a count of 3. No null
// pointer ends the array: the count alone bounds it.
host::ParseResult Parse(const Case& c, host::Settings& s, std::string& error) {
    std::vector<const char*> argv{"kestrel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // A variable missing from the row gives nullptr, as getenv does, which keeps "not set" apart
    // from "set to an empty string". The pointer belongs to the row's map, so the row must outlive
    // its use.
    auto env = [&](const char* name) -> const char* {
        auto it = c.env.find(name);
        return it == c.env.end() ? nullptr : it->second.c_str();
    };
    return host::ParseSettings(static_cast<int>(argv.size()), argv.data(), env, s, error);
}

TEST(Settings, OptionsAndEnvironment) {
    using R = host::ParseResult;
    const Case cases[] = {
        {"nothing: defaults",
         {},
         {},
         R::Run,
         nullptr,
         [](const host::Settings& s) {
             EXPECT_EQ(s.dataRoot, ".");
             EXPECT_FALSE(s.backendChosen);
             // The default lies outside what a user can give: a row below refuses -1 as a time,
             // while 0 is accepted as a real one.
             EXPECT_EQ(s.quitAfterMs, -1);
             EXPECT_FALSE(s.fastClock || s.fullScreen || s.debugEcho);
             EXPECT_TRUE(s.scriptFile.empty() && s.dumpFramesDir.empty());
             EXPECT_TRUE(s.dumpSoundFile.empty());
             EXPECT_TRUE(s.endIdleHeadlessRun);
         }},
        {"every option",
         {"--data", "d", "--host", "headless", "--dump-frames", "f", "--dump-sound", "w.wav",
          "--script", "s.txt", "--quit-after", "2500", "--fast", "--fullscreen", "--debug"},
         {},
         R::Run,
         nullptr,
         [](const host::Settings& s) {
             // Here the values stand in the argument after their option; the row on precedence
             // uses the --data=opt form, so both spellings are covered.
             EXPECT_EQ(s.dataRoot, "d");
             EXPECT_TRUE(s.backendChosen);
             EXPECT_EQ(s.backend, host::Backend::Headless);
             EXPECT_EQ(s.dumpFramesDir, "f");
             EXPECT_EQ(s.dumpSoundFile, "w.wav");
             EXPECT_EQ(s.scriptFile, "s.txt");
             EXPECT_EQ(s.quitAfterMs, 2500);
             EXPECT_TRUE(s.fastClock && s.fullScreen && s.debugEcho);
         }},
        {"every variable",
         {},
         {{"KESTREL_DATA", "e"},
          {"KESTREL_HOST", "sdl"},
          {"KESTREL_DUMP_FRAMES", "g"},
          {"KESTREL_DUMP_SOUND", "v.wav"},
          {"KESTREL_SCRIPT", "t.txt"},
          {"KESTREL_QUIT_AFTER", "0"},
          {"KESTREL_FAST", "yes"},
          {"KESTREL_FULLSCREEN", "true"},
          {"KESTREL_DEBUG", "1"}},
         R::Run,
         nullptr,
         [](const host::Settings& s) {
             EXPECT_EQ(s.dataRoot, "e");
             EXPECT_EQ(s.backend, host::Backend::Sdl);
             EXPECT_EQ(s.dumpFramesDir, "g");
             EXPECT_EQ(s.dumpSoundFile, "v.wav");
             EXPECT_EQ(s.scriptFile, "t.txt");
             EXPECT_EQ(s.quitAfterMs, 0);
             // The three switches are given as "yes", "true" and "1", and each spelling must turn
             // its switch on.
             EXPECT_TRUE(s.fastClock && s.fullScreen && s.debugEcho);
         }},
        {"options win over the environment",
         {"--data=opt", "--host=headless", "--fast=0"},
         {{"KESTREL_DATA", "env"}, {"KESTREL_HOST", "sdl"}, {"KESTREL_FAST", "1"}},
         R::Run,
         nullptr,
         [](const host::Settings& s) {
             EXPECT_EQ(s.dataRoot, "opt");
             EXPECT_EQ(s.backend, host::Backend::Headless);
             // --fast=0 has to undo KESTREL_FAST=1. An option that could merely raise the flag
             // would leave it true here.
             EXPECT_FALSE(s.fastClock);
         }},
        {"a switch turned off by its variable",
         {},
         {{"KESTREL_DEBUG", "off"}},
         R::Run,
         nullptr,
         [](const host::Settings& s) { EXPECT_FALSE(s.debugEcho); }},
        {"help wins over later errors", {"--help", "--nonsense"}, {}, R::Help, nullptr, nullptr},
        {"unknown option", {"--window"}, {}, R::Error, "unknown option \"--window\"", nullptr},
        {"stray argument", {"data"}, {}, R::Error, "unexpected argument \"data\"", nullptr},
        {"missing value", {"--data"}, {}, R::Error, "--data needs a value", nullptr},
        {"empty value", {"--script="}, {}, R::Error, "--script needs a file", nullptr},
        {"bad host", {"--host", "x11"}, {}, R::Error, "is not a host", nullptr},
        {"bad time", {"--quit-after", "5s"}, {}, R::Error, "\"5s\" is not a time", nullptr},
        {"negative time", {"--quit-after", "-1"}, {}, R::Error, "is not a time", nullptr},
        {"bad variable",
         {},
         {{"KESTREL_QUIT_AFTER", "soon"}},
         R::Error,
         "KESTREL_QUIT_AFTER: \"soon\" is not a time",
         nullptr},
        {"bad switch value",
         {},
         {{"KESTREL_FULLSCREEN", "maybe"}},
         R::Error,
         "KESTREL_FULLSCREEN: \"maybe\" is not on or off",
         nullptr},
        {"switch given a bad value", {"--fast=2"}, {}, R::Error, "--fast: \"2\"", nullptr},
        {"link port by default",
         {},
         {},
         R::Run,
         nullptr,
         [](const host::Settings& s) { EXPECT_EQ(s.linkPort, host::DEFAULT_LINK_PORT); }},
        {"link port option",
         {"--link-port", "40123"},
         {{"KESTREL_LINK_PORT", "40000"}},
         R::Run,
         nullptr,
         [](const host::Settings& s) { EXPECT_EQ(s.linkPort, 40123); }},
        {"link port variable",
         {},
         {{"KESTREL_LINK_PORT", "65535"}},
         R::Run,
         nullptr,
         [](const host::Settings& s) { EXPECT_EQ(s.linkPort, 65535); }},
        {"link port 0", {"--link-port=0"}, {}, R::Error, "is not a port", nullptr},
        {"link port too large", {"--link-port", "65536"}, {}, R::Error, "is not a port", nullptr},
        {"link port not a number", {"--link-port", "http"}, {}, R::Error, "is not a port", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host::Settings s;
        // A marker for two rules. A failed parse must leave it in place, and a successful one must
        // replace it even when nothing names a data directory: the defaults row expects "." here.
        s.dataRoot = "untouched on error";
        std::string error;
        const host::ParseResult r = Parse(c, s, error);
        // Fatal, because the checks below mean nothing after a wrong result; it ends the whole
        // test, so later rows do not run.
        ASSERT_EQ(r, c.result) << error;
        if (c.errorHas) {
            // Looking for a part of the message lets the wording around it change without touching
            // the table.
            EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
            EXPECT_EQ(s.dataRoot, "untouched on error");
        }
        if (c.check) c.check(s);
    }
}

// The list is kept by hand, so a new option has to be added here too or its absence from the help
// goes unnoticed. The checks are not fatal, so one run reports all the missing words.
TEST(Settings, HelpNamesEveryOptionAndVariable) {
    const std::string help = host::HelpText();
    for (const char* word : {"--data",         "--host",
                             "--dump-frames",  "--script",
                             "--quit-after",   "--fast",
                             "--fullscreen",   "--debug",
                             "--help",         "KESTREL_DATA",
                             "KESTREL_HOST",   "KESTREL_DUMP_FRAMES",
                             "KESTREL_SCRIPT", "KESTREL_QUIT_AFTER",
                             "KESTREL_FAST",   "KESTREL_FULLSCREEN",
                             "KESTREL_DEBUG",  "MS down KEY",
                             "MS close",       "10000 ms",
                             "--dump-sound",   "KESTREL_DUMP_SOUND"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    for (const char* word : {"--link-port", "KESTREL_LINK_PORT"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
