// Host settings: the few options of the kestrel executable and their environment variables.
#pragma once

#include <cstdint>
#include <string>

namespace host {

enum class Backend { Sdl, Headless };

struct Settings {
    std::string dataRoot = ".";  // --data DIR, KESTREL_DATA
    Backend backend = Backend::Headless;
    bool backendChosen = false;  // --host sdl|headless, KESTREL_HOST; else sdl when a display exists
    std::string dumpFramesDir;   // --dump-frames DIR, KESTREL_DUMP_FRAMES
    std::string scriptFile;      // --script FILE, KESTREL_SCRIPT (headless input)
    int64_t quitAfterMs = -1;    // --quit-after MS, KESTREL_QUIT_AFTER (-1: never)
    bool fastClock = false;      // --fast, KESTREL_FAST: a headless clock that runs as fast as the game waits
    bool fullScreen = false;     // --fullscreen, KESTREL_FULLSCREEN
    bool debugEcho = false;      // --debug, KESTREL_DEBUG: echo the game's debug prints to standard error
};

enum class ParseResult { Run, Help, Error };

// Reads the environment first, then the options (options win). On Error, `error` says why.
ParseResult ParseSettings(int argc, const char* const* argv, Settings& settings, std::string& error);

// The text printed by --help.
std::string HelpText();

// True when an X11 or Wayland display is reachable (the sdl back end can open a window).
bool DisplayAvailable();

}  // namespace host
