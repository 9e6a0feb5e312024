// The host layer as a whole: starting and stopping the chosen back end, and the program's end.
//
// The host is the only code that reaches the system. Its services, one header each:
//   host/host.h       start and stop, the program's end, the debug output and data faults (here)
//   host/settings.h   the kestrel executable's options and their environment variables
//   host/window.h     the one window: messages, message boxes, the cursor, keyboard hook, hot keys
//   host/clock.h      milliseconds since start: the real clock or the fast one, timed events
//   host/timer.h      periodic timers, a thread each (the input tick, the sound tick)
//   host/keyboard.h   the key state by scan code and the keyboard device the game reads
//   host/keys.h       key names, scan codes and virtual keys, as back ends and scripts name them
//   host/joystick.h   joystick 1: its capabilities and readings
//   host/display.h    the 3-D card: adapters, mode, surfaces, textures, execute buffers, the flip
//   host/sound.h      the sound device: its buffers, the output format, the music's line
//   host/cdaudio.h    the music device: CD-audio commands over the tracks of a music directory
//   host/link.h       sessions, players and datagrams between two machines
//   host/files.h      game paths under the data root: opened, created, renamed, removed
//   host/script.h     scripted input (keys, focus, the close) for runs without a user
//   host/png.h        PNG files of RGB pixels (frame dumps, the data builder's pictures)
// The back ends: host/sdl/ (a real window, keyboard, joystick and audio device) and
// host/headless/ (no window; what the tests run on). The controls tests use to script the host
// and make its services fail or lose their data are in host/headless/, never included by a game
// layer: headless.h (the window: boxes shown, keys and focus as a user gives them),
// display_controls.h, keyboard_controls.h, timer_controls.h, joystick_controls.h,
// file_controls.h, sound_controls.h (with the music directory) and link_controls.h.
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
