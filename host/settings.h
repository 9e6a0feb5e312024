// Host settings: the few options of the kestrel executable and their environment variables.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace host {

enum class Backend { Sdl, Headless };

// The UDP port on which linked machines find each other and talk.
constexpr uint16_t DEFAULT_LINK_PORT = 38110;

struct Settings {
    std::string dataRoot = ".";  // --data DIR, KESTREL_DATA
    Backend backend = Backend::Headless;
    bool backendChosen =
        false;                  // --host sdl|headless, KESTREL_HOST; else sdl when a display exists
    std::string dumpFramesDir;  // --dump-frames DIR, KESTREL_DUMP_FRAMES
    std::string dumpSoundFile;  // --dump-sound FILE, KESTREL_DUMP_SOUND (a WAV of the sound output)
    std::string scriptFile;     // --script FILE, KESTREL_SCRIPT (input for runs without a user)
    int64_t quitAfterMs = -1;   // --quit-after MS, KESTREL_QUIT_AFTER (-1: never)
    bool fastClock =
        false;  // --fast, KESTREL_FAST: a headless clock that runs as fast as the game waits
    bool fullScreen = false;  // --fullscreen, KESTREL_FULLSCREEN
    bool debugEcho =
        false;  // --debug, KESTREL_DEBUG: echo the game's debug prints to standard error
    uint16_t linkPort = DEFAULT_LINK_PORT;  // --link-port PORT, KESTREL_LINK_PORT
    // The program's own run (ParseSettings sets it): a headless run that nothing would end (no
    // script, no quit-after) closes its window after 10 s of game time on the fast clock.
    bool endIdleHeadlessRun = false;
};

enum class ParseResult { Run, Help, Error };

// Looks up an environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Reads the environment first, then the options (options win). On Error, `error` says why.
ParseResult ParseSettings(int argc, const char* const* argv, Settings& settings,
                          std::string& error);
// The same with the environment given by the caller (tests).
ParseResult ParseSettings(int argc, const char* const* argv, const EnvironmentLookup& environment,
                          Settings& settings, std::string& error);

// The text printed by --help.
std::string HelpText();

// True when an X11 or Wayland display is reachable (the sdl back end can open a window).
bool DisplayAvailable();

}  // namespace host
