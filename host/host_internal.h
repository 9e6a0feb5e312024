// What the host's own modules and back ends share; nothing outside host/ includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/keys.h"

namespace host {
struct FrameView;
struct JoystickCaps;
struct JoystickReading;
}  // namespace host

namespace host::detail {

// True when two names are the same but for the case of ASCII letters.
inline bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// open(2) of a path that must be a regular file: a FIFO or a device is neither waited for nor
// kept (errno ENXIO), a directory neither (EISDIR). Returns the descriptor (blocking, closed on
// exec), or -1 with errno set.
int OpenRegularFile(const char* path, int flags, unsigned mode = 0666);

// A window back end: the system side of the one window (sdl: a real window; headless: none).
// Poll and Wait run on the main thread; Wake may be called from any thread.
class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // Brings the system side up (host start) and down again (host stop).
    virtual bool Start() = 0;
    virtual void Shutdown() = 0;
    virtual bool OpenWindow(const char* title, int width, int height, bool fullScreen) = 0;
    virtual void ShowWindow() = 0;
    virtual void CloseWindow() = 0;
    // Takes the system's pending events (keys, focus, close, exposure) into the host.
    virtual void Poll() = 0;
    // Waits up to ms for a system event or a Wake; false when the back end has no system events
    // (the caller then waits for a posted message instead).
    virtual bool Wait(uint32_t ms) = 0;
    // Ends a Wait early (a message was posted).
    virtual void Wake() = 0;
    virtual void ShowMessageBox(const char* caption, const char* text, unsigned flags,
                                bool owned) = 0;
    virtual void SetCursorVisible(bool visible) = 0;
    // Shows a frame of the card (sdl: in the window, scaled with its aspect kept; headless:
    // nothing, the card's frame store keeps it).
    virtual void Present(const FrameView& frame) = 0;
};

// The headless back end; it lives for the whole program (other threads may still wake it).
WindowBackend& HeadlessBackend();

// The parts of the sdl back end the rest of the host reaches. A program that links the sdl back
// end installs them (InstallSdlBackend); without it (the data builder, the tests) they stay
// null and only the headless back end can start.
struct SdlParts {
    WindowBackend* backend;
    bool (*videoWorks)();  // SDL video can be brought up (and is shut again)
    int (*joystickCount)();
    bool (*joystickCaps)(JoystickCaps& caps);
    bool (*readJoystick)(JoystickReading& reading);
    void (*closeJoystick)();
    void (*syncSound)();  // the sdl audio device follows the sound device's output
};
SdlParts& Sdl();

// Headless failures on purpose that other modules look at.
bool HotKeysFail();

// The back end in use; the headless one until the host starts another.
WindowBackend& ActiveBackend();
void SetActiveBackend(WindowBackend& backend);

// The thread that started the host: system events and real-clock events run only there.
bool OnMainThread();
void SetMainThread();

// Input as a user gives it: through the keyboard hook, then the key state and a key message
// (or WM_HOTKEY). repeat marks a key held down.
void DeliverKeyEvent(const KeyInfo& key, bool down);
// The window gained or lost the focus (messages only when the state changes).
void FocusChanged(bool focused);
// The user closed the window: WM_DESTROY once.
void CloseRequested();
// The window needs painting: one WM_PAINT pending at most.
void PostPaint();
// The window moved.
void PostMove();
// Waits up to ms for a posted message (headless Wait).
void WaitForPostedMessage(uint32_t ms);
// Forgets the window, its queue, hook, hot keys and cursor count (host stop).
void ResetWindowState();

// Runs the clock listeners and clocked timers that are due now (main thread on the real clock).
void RunDueClockEvents();
// Fast clock: moves to time t, running what falls due.
void AdvanceFastClockTo(uint64_t t);

// Clocked timers, for the clock: the next deadline (UINT64_MAX when none) and a run of those due.
uint64_t ClockedTimersNext();
void RunClockedTimers(uint64_t nowMs);

// Script bookkeeping for the run summary.
bool ScriptClosedWindow();
// Every debug text, for the scripts that wait for one.
void ScriptDebugText(const char* text);
void ResetScript();

}  // namespace host::detail
