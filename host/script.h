// Scripted input for runs without a user: key presses, focus changes and the close, at set times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/keys.h"

namespace host {

// One line of a script: "MS down KEY", "MS up KEY", "MS close", "MS unfocus", "MS focus", or
// "MS wait TEXT": from time MS the script waits for a debug line that starts with TEXT (one
// written after the line of the script's previous wait counts, even before MS and even before the
// clock has ended that wait), and the lines after it keep their times from the wait's end: the
// later of MS and the moment that line was written.
struct ScriptEvent {
    enum class Kind { KeyDown, KeyUp, Close, Unfocus, Focus, Wait };
    uint64_t timeMs;  // host clock time
    Kind kind;
    const KeyInfo* key;  // key events only
    int line;
    std::string text = {};  // waits only
};

// Parses a script. Blank lines and "#" comments are allowed; times are whole milliseconds and
// must not go backwards. On failure `error` says "line N: ...", ending with the offending line
// (its control characters, other bytes outside printable ASCII and backslashes escaped as "\x1b",
// "\t", "\\"), and nothing is returned.
bool ParseScript(std::string_view text, std::vector<ScriptEvent>& events, std::string& error);

// The most a script file may hold.
constexpr size_t MAX_SCRIPT_BYTES = 4 * 1024 * 1024;

// Reads and parses a script file: a regular file of at most MAX_SCRIPT_BYTES (a directory, a
// FIFO, a device, a larger file or a read error is refused); errors read "FILE:N: ...".
bool LoadScriptFile(const std::string& path, std::vector<ScriptEvent>& events, std::string& error);

// Schedules the events on the host clock (beside any script already playing). At its time an
// event acts as the user would: keys go through the keyboard hook, the key state and the key
// messages; a close closes the window (WM_DESTROY).
void PlayScript(std::vector<ScriptEvent> events);

}  // namespace host
