// The kestrel executable's options and environment variables, and the --help text.
#include "host/settings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "host/host_internal.h"

namespace host {
namespace {

// Longest --quit-after accepted: about 31 years.
constexpr int64_t MAX_QUIT_AFTER_MS = 1000000000000;

// The match is exact, so "TRUE" is refused, and value is then left unchanged. Empty text means
// off: KESTREL_FAST= turns the switch off and is no error.
bool ParseBool(std::string_view text, bool& value) {
    for (std::string_view yes : {"1", "true", "yes", "on"}) {
        if (text == yes) {
            value = true;
            return true;
        }
    }
    for (std::string_view no : {"", "0", "false", "no", "off"}) {
        if (text == no) {
            value = false;
            return true;
        }
    }
    return false;
}

// The whole text must be a plain decimal number. For "10s" the conversion stops at the s, so ptr
// isn't at the end and the text is refused; a leading blank or plus sign fails too. A number too
// big for 64 bits fails through ec, a smaller one above the limit through the last test. value
// changes only on success.
bool ParseMs(std::string_view text, int64_t& value) {
    int64_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || v < 0 ||
        v > MAX_QUIT_AFTER_MS)
        return false;
    value = v;
    return true;
}

// Reading into 32 bits leaves room to check the range before narrowing: 70000 converts and then
// fails against 65535. "-1" already fails in from_chars, which takes no minus sign for an unsigned
// type.
bool ParsePort(std::string_view text, uint16_t& value) {
    uint32_t v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() || v == 0 ||
        v > 65535)
        return false;
    value = static_cast<uint16_t>(v);
    return true;
}

bool ParseBackend(std::string_view text, Settings& s) {
    if (text == "sdl") {
        s.backend = Backend::Sdl;
    } else if (text == "headless") {
        s.backend = Backend::Headless;
    } else {
        return false;
    }
    // Marks the host as picked explicitly, whether by option or by environment variable, so that
    // it can be told apart from the default value.
    s.backendChosen = true;
    return true;
}

// Applies one setting by its key ("data", "host", ...); `source` names it in errors.
bool Apply(std::string_view key, std::string_view value, const std::string& source, Settings& s,
           std::string& error) {
    // Builds the message and returns false, so a caller can write "return bad(...)". With the
    // source KESTREL_LINK_PORT and the value 0 it reads: KESTREL_LINK_PORT: "0" is not a port (1
    // to 65535).
    auto bad = [&](const char* what) {
        error = source + ": \"" + std::string(value) + "\" " + what;
        return false;
    };
    // The result is true when there is a value; only an empty one sets the error. An empty value
    // can come from "--data=", from an empty argument or from a variable set to nothing.
    auto needValue = [&](const char* what) {
        if (!value.empty()) return true;
        error = source + " needs " + what;
        return false;
    };
    if (key == "data") {
        if (!needValue("a directory")) return false;
        s.dataRoot = value;
    } else if (key == "host") {
        // Empty text needs no test of its own, because ParseBackend refuses it like any other
        // unknown name.
        if (!ParseBackend(value, s)) return bad("is not a host (sdl or headless)");
    } else if (key == "dump-frames") {
        if (!needValue("a directory")) return false;
        s.dumpFramesDir = value;
    } else if (key == "dump-sound") {
        if (!needValue("a file")) return false;
        s.dumpSoundFile = value;
    } else if (key == "script") {
        if (!needValue("a file")) return false;
        s.scriptFile = value;
    } else if (key == "quit-after") {
        if (!needValue("a time in milliseconds")) return false;
        if (!ParseMs(value, s.quitAfterMs)) return bad("is not a time in milliseconds");
    } else if (key == "link-port") {
        if (!needValue("a port")) return false;
        if (!ParsePort(value, s.linkPort)) return bad("is not a port (1 to 65535)");
    } else if (key == "fast" || key == "fullscreen" || key == "debug") {
        // The three switches share one parse. The nested conditional then yields the chosen field
        // itself, not a copy, so the assignment writes into s.
        bool on = false;
        if (!ParseBool(value, on)) return bad("is not on or off (1/0, true/false, yes/no)");
        (key == "fast" ? s.fastClock : key == "fullscreen" ? s.fullScreen : s.debugEcho) = on;
    }
    // A key that matches no branch also ends here, with nothing set and no error. Callers
    // therefore pass only names from OPTIONS.
    return true;
}

struct Option {
    std::string_view name;  // the option without "--", also the key for Apply
    const char* env;
    // False for a switch, which may stand alone on the command line and takes a value only after
    // an equals sign.
    bool takesValue;
};

// A new entry also needs a branch in Apply, or it is accepted without effect, and a line in
// HelpText. The order here is the order in which the environment is read, so it decides which of
// several bad variables is reported.
constexpr Option OPTIONS[] = {
    {"data", "KESTREL_DATA", true},
    {"host", "KESTREL_HOST", true},
    {"dump-frames", "KESTREL_DUMP_FRAMES", true},
    {"dump-sound", "KESTREL_DUMP_SOUND", true},
    {"script", "KESTREL_SCRIPT", true},
    {"quit-after", "KESTREL_QUIT_AFTER", true},
    {"fast", "KESTREL_FAST", false},
    {"fullscreen", "KESTREL_FULLSCREEN", false},
    {"debug", "KESTREL_DEBUG", false},
    {"link-port", "KESTREL_LINK_PORT", true},
};

}  // namespace

// Runs the overload below on the process's real environment. The cast gives the lambda a const
// char* result, as getenv returns a plain char*.
ParseResult ParseSettings(int argc, const char* const* argv, Settings& settings,
                          std::string& error) {
    return ParseSettings(
        argc, argv, [](const char* name) { return static_cast<const char*>(std::getenv(name)); },
        settings, error);
}

ParseResult ParseSettings(int argc, const char* const* argv, const EnvironmentLookup& environment,
                          Settings& settings, std::string& error) {
    // All work goes into this local copy. The caller's settings are written only on Run, so Help
    // or Error leaves them as they were, even when some options had already been applied.
    Settings s;
    // No option or variable changes this one; each successful parse hands it on as true.
    s.endIdleHeadlessRun = true;
    // The environment goes first so that the command line can overwrite it. A bad variable ends
    // the parse before any argument is looked at.
    for (const Option& o : OPTIONS) {
        // An empty lookup counts as an environment with nothing set. A variable that is set but
        // empty still goes to Apply.
        const char* value = environment ? environment(o.env) : nullptr;
        if (value == nullptr) continue;
        if (!Apply(o.name, value, o.env, s, error)) return ParseResult::Error;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i] ? argv[i] : "";
        // Help is returned as soon as it is reached: later arguments aren't checked, but an error
        // in an earlier one comes first.
        if (arg == "--help" || arg == "-h") return ParseResult::Help;
        if (arg.substr(0, 2) != "--") {
            error = "unexpected argument \"" + std::string(arg) + "\"";
            return ParseResult::Error;
        }
        std::string_view name = arg.substr(2);
        std::string_view value;
        bool inlineValue = false;
        // The split is at the first equals sign, so --script=a=b.txt gives the name "script" and
        // the value "a=b.txt".
        if (const size_t eq = name.find('='); eq != std::string_view::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const Option* option = nullptr;
        for (const Option& o : OPTIONS)
            if (o.name == name) option = &o;
        // Names must match in full, with no short forms. A bare "--" has an empty name and ends
        // here as well.
        if (option == nullptr) {
            error = "unknown option \"" + std::string(arg) + "\"";
            return ParseResult::Error;
        }
        const std::string source = "--" + std::string(name);
        if (option->takesValue) {
            if (!inlineValue) {
                if (i + 1 >= argc || argv[i + 1] == nullptr) {
                    error = source + " needs a value";
                    return ParseResult::Error;
                }
                // The next argument is taken as it stands, even if it begins with two dashes, and
                // the loop then skips it.
                value = argv[++i];
            }
        } else if (!inlineValue) {
            // A bare switch means on. It doesn't look at the next argument: in "--fast 0" the 0 is
            // left over and refused as unexpected, while "--fast=0" turns the switch off.
            value = "1";
        }
        // An option given twice is applied twice, so the last one wins.
        if (!Apply(name, value, source, s, error)) return ParseResult::Error;
    }
    settings = s;
    return ParseResult::Run;
}

// The text is a raw string, printed with its line breaks and columns exactly as typed. Nothing
// ties it to OPTIONS or to the defaults, so a change there has to be repeated here by hand.
std::string HelpText() {
    return R"(Usage: kestrel [options]

Options (each also an environment variable; options win over the environment):
  --data DIR          KESTREL_DATA         the game's data directory (default: .)
  --host sdl|headless KESTREL_HOST         sdl: a window on the display; headless: no window.
                                           Default: sdl when a display is available (DISPLAY
                                           or WAYLAND_DISPLAY set and SDL video starts), else
                                           headless; --fast alone picks headless.
  --fullscreen        KESTREL_FULLSCREEN   sdl: desktop full screen, keyboard grabbed
  --dump-frames DIR   KESTREL_DUMP_FRAMES  write the presented frames into DIR
  --dump-sound FILE   KESTREL_DUMP_SOUND   write the sound output into FILE (WAV, 16-bit stereo)
  --script FILE       KESTREL_SCRIPT       play scripted input (below)
  --quit-after MS     KESTREL_QUIT_AFTER   close the window after MS milliseconds of game time
  --fast              KESTREL_FAST         headless: a fast clock; waits cost no real time, the
                                           clock jumps to the next timer tick or scripted event
  --debug             KESTREL_DEBUG        echo the game's debug output to standard error
  --link-port PORT    KESTREL_LINK_PORT    the UDP port on which two linked machines find each
                                           other and talk (default: 38110; both must agree)
  --help                                   this text
Switches also take a value: --fast=0, KESTREL_DEBUG=1 (1/0, true/false, yes/no, on/off).

Headless runs use real time with --script or --quit-after (unless --fast is given). A headless
run with neither runs on the fast clock and closes its window after 10000 ms of game time, so
it always ends by itself; it then says on standard error what it did.

Script lines (times in milliseconds from the start, never going backwards; # starts a comment):
  MS down KEY    press a key (names: A-Z, 0-9, F1-F12, Escape, Return, Space, Tab, Backspace,
  MS up KEY      Up, Down, Left, Right, LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt,
                 RightAlt, Insert, Delete, Home, End, PageUp, PageDown, Keypad0-Keypad9,
                 KeypadPlus, KeypadMinus, KeypadMultiply, KeypadDivide, KeypadPeriod,
                 KeypadEnter, Minus, Equals, Comma, Period, Slash, Semicolon, Apostrophe,
                 LeftBracket, RightBracket, Backslash, Grave ...)
  MS close       close the window
  MS unfocus     the window loses the focus
  MS focus       the window gets the focus back
  MS wait TEXT   from MS, wait for a debug line that starts with TEXT (one written since the
                 previous wait counts); the later lines' times count from the wait's end
)";
}

// The variables are tested first, so without a display SDL isn't started at all. SDL_VIDEODRIVER
// plays no part here, unlike in the back end's Start.
bool DisplayAvailable() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) return false;
    // videoWorks is empty in a program that hasn't called InstallSdlBackend; the answer is then
    // false, whatever the display. Otherwise it may start and stop SDL video to find out.
    return detail::Sdl().videoWorks && detail::Sdl().videoWorks();
}

}  // namespace host
