// Minimal host services for the first build: headless only, real-time clock, no timers.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "host/clock.h"
#include "host/files.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/keys.h"
#include "host/timer.h"
#include "host/window.h"

namespace host {
namespace {
// Provides host services from a few variables in memory, with fixed answers where a real system
// would be needed. PostMessage queues a message under a lock, and PumpMessage later hands it to
// the registered window procedure on the caller's thread. File calls turn a game path into one
// under the data root before reaching the C library. Time is real time, and timer callbacks never
// run.
Settings gSettings;
std::string gRoot = ".";
WindowProc gProc = nullptr;
struct Msg {
    uint32_t m;
    uintptr_t w;
    intptr_t l;
};
std::deque<Msg> gQueue;
std::mutex gQueueLock;
DebugSink gSink = nullptr;
void* gSinkUser = nullptr;
// Taken during static initialisation, so time counts from program start, not from Start, and
// ResetClock does not move it.
const auto gStart = std::chrono::steady_clock::now();
// Indexed by scan code: 0x80 while a key is down, 0 otherwise.
uint8_t gKeys[256];
}  // namespace

// Ignores the arguments and resets the caller's settings to their defaults, so anything set in
// them before the call is lost.
ParseResult ParseSettings(int, const char* const*, Settings& settings, std::string&) {
    settings = Settings{};
    return ParseResult::Run;
}
std::string HelpText() { return "kestrel [--data DIR]\n"; }
bool DisplayAvailable() { return false; }
bool Start(const Settings& settings) {
    gSettings = settings;
    SetDataRoot(settings.dataRoot);
    return true;
}
void Stop() {}
const Settings& CurrentSettings() { return gSettings; }
Backend CurrentBackend() { return Backend::Headless; }
void ExitProgram(int status) {
    Stop();
    std::exit(status);
}
// The sink runs with no lock held, on the calling thread, before the echo.
void DebugOutput(const char* text) {
    if (gSink) gSink(text, gSinkUser);
    if (gSettings.debugEcho) std::fprintf(stderr, "%s\n", text);
}
void SetDebugSink(DebugSink sink, void* user) {
    gSink = sink;
    gSinkUser = user;
}

uint64_t TimeMs64() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - gStart)
                                     .count());
}
// Keeps the low 32 bits, so it returns to 0 after 4294967296 ms, about 49.7 days. The unsigned
// difference of two readings stays right across one such wrap.
uint32_t TimeMs() { return static_cast<uint32_t>(TimeMs64()); }
void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
void SetFastClock(bool) {}
bool FastClock() { return false; }
// Really sleeps: advancing by 500 ms takes at least 500 ms of real time.
void AdvanceClock(uint32_t ms) { SleepMs(ms); }
void AddClockListener(const ClockListener&) {}
void ClearClockListeners() {}
// The largest value means that no event is due.
uint64_t NextClockEvent() { return UINT64_MAX; }
void ResetClock() {}

void SetTimerMode(TimerMode) {}
TimerMode GetTimerMode() { return TimerMode::Manual; }
TimerId StartTimer(uint32_t, TimerCallback, void*) { return 0; }
void StopTimer(TimerId) {}
bool RunTimerOnce(TimerId) { return false; }
bool TimerRunning(TimerId) { return false; }
void FailTimerStarts(bool) {}
void StopAllTimers() {}

bool RegisterWindowClass(const char*, WindowProc proc) {
    gProc = proc;
    return true;
}
WindowHandle CreateWindow(const char*, const char*, int, int) { return 1; }
void ShowWindow(WindowHandle) {}
void DestroyWindow(WindowHandle) {}
WindowHandle MainWindowHandle() { return 1; }
// Handles at most one message and returns false when the queue is empty, without waiting.
bool PumpMessage() {
    Msg msg;
    {
        std::lock_guard<std::mutex> lock(gQueueLock);
        if (gQueue.empty()) return false;
        msg = gQueue.front();
        gQueue.pop_front();
    }
    // Called after the lock is released, because the procedure may post a message and gQueueLock
    // is not recursive. The message was copied out for the same reason.
    if (gProc) gProc(1, msg.m, msg.w, msg.l);
    return true;
}
// Also handles messages posted by the procedure while this runs, so it ends only when the queue is
// empty. The result counts them all.
int PumpMessages() {
    int n = 0;
    while (PumpMessage()) ++n;
    return n;
}
// Sleeps the full time even if a message arrives. Zero becomes 10 ms, which keeps a loop around it
// from spinning.
void WaitMessage(uint32_t timeoutMs) { SleepMs(timeoutMs ? timeoutMs : 10); }
void PostMessage(WindowHandle, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    std::lock_guard<std::mutex> lock(gQueueLock);
    gQueue.push_back({message, wParam, lParam});
}
// Does not wait for a user: it prints the text and answers OK at once.
int MessageBox(WindowHandle, const char* text, const char* caption, unsigned) {
    std::fprintf(stderr, "[%s] %s\n", caption, text);
    return IDOK;
}
// Keeps no count; repeated calls give the same 0 or -1.
int ShowCursor(bool show) { return show ? 0 : -1; }
HookHandle SetKeyboardHook(KeyboardHookProc) { return 1; }
bool UnhookKeyboard(HookHandle) { return true; }
intptr_t CallNextHook(HookHandle, int, uintptr_t, intptr_t) { return 0; }
bool RegisterHotKey(WindowHandle, int, unsigned, unsigned) { return true; }
void UnregisterHotKeys(WindowHandle) {}

const KeyInfo* FindKeyByName(std::string_view) { return nullptr; }
const KeyInfo* FindKeyByScanCode(uint8_t) { return nullptr; }
const KeyInfo* KeyTable(int* count) {
    *count = 0;
    return nullptr;
}
bool ReadKeyState(uint8_t state[256]) {
    for (int i = 0; i < 256; ++i) state[i] = gKeys[i];
    return true;
}
// A uint8_t index cannot leave the 256 entries, so no range check is needed.
void SetKeyDown(uint8_t scanCode, bool down) { gKeys[scanCode] = down ? 0x80 : 0; }
void ClearKeyState() {
    for (auto& k : gKeys) k = 0;
}

void SetDataRoot(const std::string& root) { gRoot = root; }
const std::string& DataRoot() { return gRoot; }
// With the root ".", "maps\\one.dat" becomes "./maps/one.dat". It does not look at the disk, so a
// path comes back whether or not the file exists, and letter case is kept.
std::optional<std::string> ResolveGamePath(std::string_view gamePath, bool) {
    std::string p(gamePath);
    for (auto& c : p)
        if (c == '\\') c = '/';
    return gRoot + "/" + p;
}
FILE* OpenGameFile(std::string_view gamePath, const char* mode) {
    auto p = ResolveGamePath(gamePath, true);
    return p ? std::fopen(p->c_str(), mode) : nullptr;
}
bool RenameGameFile(std::string_view from, std::string_view to) {
    auto a = ResolveGamePath(from, true), b = ResolveGamePath(to, true);
    return a && b && std::rename(a->c_str(), b->c_str()) == 0;
}
// False when the C library cannot remove the file, a missing one included.
bool RemoveGameFile(std::string_view gamePath) {
    auto p = ResolveGamePath(gamePath);
    return p && std::remove(p->c_str()) == 0;
}

}  // namespace host

// The sdl back end's window objects: none until that back end exists.
struct SDL_Window;
struct SDL_Renderer;
namespace host::sdl {
// Callers get null for both objects, as no window is ever made here.
SDL_Window* SdlWindow() { return nullptr; }
SDL_Renderer* SdlRenderer() { return nullptr; }
}  // namespace host::sdl
