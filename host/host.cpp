// Host start and stop, the program's end, the debug output, and the back end in use.
#include "host/host.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "host/display.h"
#include "host/files.h"
#include "host/headless/timer_controls.h"
#include "host/host_internal.h"
#include "host/keyboard.h"
#include "host/script.h"
#include "host/sound_internal.h"
#include "host/timer.h"
#include "host/window.h"

namespace host {
namespace {

// A headless run that nothing would end closes its window after this much game time.
constexpr uint64_t IDLE_HEADLESS_CLOSE_MS = 10000;

// Written by Start only once the back end is up, so a refused Start leaves the previous values
// here. Stop does not clear them either.
Settings gSettings;
bool gStarted = false;
bool gIdleClose = false;  // this run got the automatic close
std::atomic<bool> gDebugEcho{false};
std::atomic<detail::WindowBackend*> gBackend{nullptr};

std::mutex gMainThreadLock;
std::thread::id gMainThread = std::this_thread::get_id();  // static initialisation: main

// Recursive, so a sink that itself calls DebugOutput, ReportFault or SetDebugSink on the same
// thread does not deadlock.
std::recursive_mutex gDebugLock;
DebugSink gSink = nullptr;
void* gSinkUser = nullptr;

}  // namespace

namespace detail {

// Null stands for the headless back end, so callers get a usable one even before the first Start.
WindowBackend& ActiveBackend() {
    WindowBackend* backend = gBackend.load();
    return backend ? *backend : HeadlessBackend();
}

SdlParts& Sdl() {
    static SdlParts parts{};
    return parts;
}

void SetActiveBackend(WindowBackend& backend) {
    gBackend.store(&backend);
}

bool OnMainThread() {
    std::lock_guard<std::mutex> lock(gMainThreadLock);
    return std::this_thread::get_id() == gMainThread;
}

void SetMainThread() {
    std::lock_guard<std::mutex> lock(gMainThreadLock);
    gMainThread = std::this_thread::get_id();
}

}  // namespace detail

// Stops the running host first, then checks the settings on a copy, so a refused Start leaves the
// host stopped with no new back end running.
bool Start(const Settings& settings) {
    Stop();
    SetPicturePosition(0, 0);
    Settings s = settings;
    std::error_code ec;
    if (!std::filesystem::is_directory(s.dataRoot, ec)) {
        std::fprintf(stderr, "kestrel: the data directory \"%s\" does not exist\n",
                     s.dataRoot.c_str());
        return false;
    }
    if (!s.dumpFramesDir.empty()) {
        // Made once here, so that a frame dump never fails frame after frame.
        std::error_code made;
        std::filesystem::create_directories(s.dumpFramesDir, made);
        // The directory's presence decides, not the error from making it; `made` only supplies the
        // reason, and may be empty when something else already has that name.
        if (!std::filesystem::is_directory(s.dumpFramesDir, ec)) {
            std::fprintf(stderr, "kestrel: cannot make the frame directory \"%s\": %s\n",
                         s.dumpFramesDir.c_str(),
                         made ? made.message().c_str() : "it is not a directory");
            return false;
        }
    }
    // Asking for the fast clock without naming a back end gives headless, so the fast clock check
    // below can only refuse an sdl back end named explicitly.
    if (!s.backendChosen)
        s.backend = (!s.fastClock && DisplayAvailable()) ? Backend::Sdl : Backend::Headless;

    std::vector<ScriptEvent> events;
    if (!s.scriptFile.empty()) {
        std::string error;
        if (!LoadScriptFile(s.scriptFile, events, error)) {
            std::fprintf(stderr, "kestrel: %s\n", error.c_str());
            return false;
        }
    }
    const bool headless = s.backend == Backend::Headless;
    bool idleClose = false;
    // Follows the choice of back end, which reads fastClock: set earlier, it would rule out sdl.
    // With no script and quitAfterMs at -1, the run gets the fast clock and a close at 10000 ms.
    if (headless && s.endIdleHeadlessRun && s.scriptFile.empty() && s.quitAfterMs < 0) {
        idleClose = true;
        s.fastClock = true;
    }
    if (!headless && s.fastClock) {
        std::fprintf(stderr, "kestrel: the fast clock needs the headless host\n");
        return false;
    }

    if (!headless && !detail::Sdl().backend) {
        std::fprintf(stderr, "kestrel: this program has no sdl back end\n");
        return false;
    }
    detail::WindowBackend& backend = headless ? detail::HeadlessBackend() : *detail::Sdl().backend;
    // The last step that can fail; the shared state below changes only after it succeeds.
    if (!backend.Start()) return false;  // it said why
    detail::SetMainThread();
    detail::SetActiveBackend(backend);
    gSettings = s;
    gDebugEcho.store(s.debugEcho);
    SetDataRoot(s.dataRoot);
    ClearKeyState();
    ResetKeyboardDevice();
    detail::ResetWindowState();
    SetFastClock(s.fastClock);
    ResetClock();
    SetTimerMode(s.fastClock ? TimerMode::Clocked : TimerMode::Threaded);
    detail::StartSoundOutput(s.dumpSoundFile, !headless);

    // Zero is a real time and closes at once; only a negative value means no close. Being added
    // after the script's events, a close at 5000 ms sorts behind a script event at 5000 ms.
    if (s.quitAfterMs >= 0)
        events.push_back(
            {static_cast<uint64_t>(s.quitAfterMs), ScriptEvent::Kind::Close, nullptr, 0});
    if (idleClose) events.push_back({IDLE_HEADLESS_CLOSE_MS, ScriptEvent::Kind::Close, nullptr, 0});
    // The quit-after close joins the script's events in time order (a stable sort keeps the
    // script's own order at equal times).
    std::stable_sort(events.begin(), events.end(), [](const ScriptEvent& a, const ScriptEvent& b) {
        return a.timeMs < b.timeMs;
    });
    if (!events.empty()) PlayScript(std::move(events));
    gIdleClose = idleClose;
    gStarted = true;
    return true;
}

// Start calls this even when nothing runs, so each step must bear having nothing to undo.
void Stop() {
    StopAllTimers();
    detail::StopSoundOutput();
    const WindowHandle window = MainWindowHandle();
    // The window closes through the back end that opened it, so this comes before the switch to
    // headless below.
    if (window != 0) detail::ActiveBackend().CloseWindow();
    detail::ResetScript();
    detail::ResetWindowState();
    ClearKeyState();
    ResetKeyboardDevice();
    // Only a back end that Start brought up is shut down. gStarted stays true until the end of
    // Stop for this test.
    if (gStarted) detail::ActiveBackend().Shutdown();
    detail::SetActiveBackend(detail::HeadlessBackend());
    SetFastClock(false);
    SetTimerMode(TimerMode::Threaded);
    FailTimerStarts(false);
    gStarted = false;
}

const Settings& CurrentSettings() {
    return gSettings;
}

Backend CurrentBackend() {
    return gSettings.backend;
}

// Needs the clock and the script's record as the run left them; after Stop, gStarted is false and
// the answer is empty.
std::string RunSummary() {
    if (!gStarted || gSettings.backend != Backend::Headless) return {};
    std::string line = gSettings.backendChosen ? "kestrel: " : "kestrel: no display; ";
    line += "ran headless for " + std::to_string(TimeMs64()) + " ms of game time";
    line += detail::ScriptClosedWindow() ? " and closed the window" : "; the game ended by itself";
    return line;
}

void ExitProgram(int status) {
    Stop();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

void DebugOutput(const char* text) {
    if (text == nullptr) return;
    // Scripts get the text before the lock is taken, and whether or not a sink or the echo is on.
    detail::ScriptDebugText(text);
    std::lock_guard<std::recursive_mutex> lock(gDebugLock);
    if (gSink) gSink(text, gSinkUser);
    if (gDebugEcho.load()) {
        const size_t n = std::char_traits<char>::length(text);
        // Adds a line end only where the text lacks one: "a" gains it, "a\n" does not, and an
        // empty text prints a blank line.
        std::fprintf(stderr, "%s%s", text, (n > 0 && text[n - 1] == '\n') ? "" : "\n");
    }
}

// Unlike DebugOutput, it does not pass the text to waiting scripts and prints without looking at
// gDebugEcho.
void ReportFault(const char* text) {
    if (text == nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(gDebugLock);
    if (gSink) gSink(text, gSinkUser);
    const size_t n = std::char_traits<char>::length(text);
    std::fprintf(stderr, "kestrel: %s%s", text, (n > 0 && text[n - 1] == '\n') ? "" : "\n");
}

// Waits for a sink call running on another thread, so once this returns the old sink's user data
// is no longer in use there. Function and user data change together under the lock.
void SetDebugSink(DebugSink sink, void* user) {
    std::lock_guard<std::recursive_mutex> lock(gDebugLock);
    gSink = sink;
    gSinkUser = user;
}

}  // namespace host
