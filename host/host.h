// The host layer as a whole: starting and stopping the chosen back end, and the program's end.
#pragma once

#include "host/settings.h"

namespace host {

// Brings up the back end named by the settings (window service, clock, timers, files, input).
// Returns false with a message on standard error when the back end cannot start.
bool Start(const Settings& settings);

// Tears down whatever Start brought up. Safe to call twice.
void Stop();

// The settings the host was started with.
const Settings& CurrentSettings();

Backend CurrentBackend();

// Ends the program at once with the given status, after stopping the host. A fatal error in the
// game ends with a non-zero status.
[[noreturn]] void ExitProgram(int status);

// Debug text from the game: echoed to standard error when the debug setting is on, and handed to
// the capture sink when a test installed one.
void DebugOutput(const char* text);
using DebugSink = void (*)(const char* text, void* user);
void SetDebugSink(DebugSink sink, void* user);

}  // namespace host
