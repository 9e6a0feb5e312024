// The host layer as a whole: starting and stopping the chosen back end, and the program's end.
#pragma once

#include <string>

#include "host/settings.h"

namespace host {

// Brings up the back end named by the settings (window service, clock, timers, files, input).
// Without a chosen back end: sdl when a display is available (and no fast clock was asked for),
// else headless. Headless picks the fast clock with --fast, or for a run nothing would end (see
// Settings::endIdleHeadlessRun); timers are then clocked. Plays the script and the quit-after
// close. Makes the frame dump's directory when it is missing. Returns false with a message on
// standard error when the back end cannot start, the data directory does not exist, the frame
// directory cannot be made or the script is bad. Starting again stops the running host.
bool Start(const Settings& settings);

// Tears down whatever Start brought up: timers first, then the window, the clock's listeners and
// the back end. Safe to call twice.
void Stop();

// The settings the host was started with (the back end resolved).
const Settings& CurrentSettings();

Backend CurrentBackend();

// One line for standard error after a headless run: how long it ran in game time and how it
// ended ("kestrel: no display; ran headless for 10000 ms of game time and closed the window").
// Empty after an sdl run. Call it before Stop.
std::string RunSummary();

// Ends the program at once with the given status, after stopping the host. A fatal error in the
// game ends with a non-zero status.
[[noreturn]] void ExitProgram(int status);

// Debug text from the game: echoed to standard error when the debug setting is on, and handed to
// the capture sink when a test installed one (any thread; the sink is called under a lock, never
// after SetDebugSink has replaced it).
void DebugOutput(const char* text);
using DebugSink = void (*)(const char* text, void* user);
void SetDebugSink(DebugSink sink, void* user);

// A fault in the game's data that the player should learn of (a file refused, and why): one line
// on standard error, whatever the debug setting, and the same text to the debug output's capture
// sink (any thread).
void ReportFault(const char* text);

}  // namespace host
