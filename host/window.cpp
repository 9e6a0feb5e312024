// The one window's shared half: class, message queue, key path (hook, hot keys), cursor, boxes.
#include "host/window.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "host/host.h"
#include "host/host_internal.h"
#include "host/keyboard.h"

namespace host {
namespace {

// Keeps the one window's state and a first-in, first-out message queue on top of the active back
// end. A key event passes the newest hook, then changes the key state, then is queued as a hot key
// or key message. PumpMessage later takes it off and calls the window procedure on the pumping
// thread, while Send calls the procedure directly. gLock guards the window, classes, hooks and hot
// keys, gQueueLock the queue. The two are not held together, and neither is held while a procedure
// or hook runs, so both may call back in. A class must be registered before CreateWindow, and the
// window created before ShowWindow.
struct Message {
    WindowHandle window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

struct WindowClass {
    std::string name;
    WindowProc proc;
};

struct HotKey {
    WindowHandle window;
    int id;
    unsigned modifiers;
    unsigned vk;
};

struct Hook {
    HookHandle handle;
    KeyboardHookProc proc;
};

// Window, class, hooks and hot keys.
std::mutex gLock;
std::vector<WindowClass> gClasses;
WindowProc gProc = nullptr;
WindowHandle gWindow = 0;
// Only ever counts up, even across ResetWindowState, so an old handle does not match a later
// window. gLastHook works the same way.
WindowHandle gLastHandle = 0;
// Set once WM_DESTROY has been queued or sent: CloseRequested and DestroyWindow both test it, so a
// window gets the message once from the two of them.
bool gClosed = false;
bool gFocused = false;
std::vector<Hook> gHooks;  // oldest first: the newest is called first
HookHandle gLastHook = 0;
std::vector<HotKey> gHotKeys;

// The queue.
std::mutex gQueueLock;
std::condition_variable gQueueChanged;
std::deque<Message> gQueue;

std::atomic<int> gCursorCount{0};

// Headless waits for posted messages in slices, so that waits with no limit still notice the
// clock's listeners added meanwhile.
constexpr uint32_t WAIT_SLICE_MS = 100;

WindowProc CurrentProc() {
    std::lock_guard<std::mutex> lock(gLock);
    return gProc;
}

WindowHandle CurrentWindow() {
    std::lock_guard<std::mutex> lock(gLock);
    return gWindow;
}

// Wakes both kinds of sleeper: the condition variable for threads in WaitForPostedMessage, Wake
// for a main thread blocked in the back end's Wait.
void Enqueue(const Message& message) {
    {
        std::lock_guard<std::mutex> lock(gQueueLock);
        gQueue.push_back(message);
    }
    gQueueChanged.notify_all();
    detail::ActiveBackend().Wake();
}

bool QueueEmpty() {
    std::lock_guard<std::mutex> lock(gQueueLock);
    return gQueue.empty();
}

// Sends a message straight to the window procedure (as the system does during ShowWindow).
void Send(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    WindowProc proc = CurrentProc();
    if (proc) proc(CurrentWindow(), message, wParam, lParam);
}

// The back end is polled on the main thread only; due clock events may run on whichever thread
// calls.
void GatherEvents() {
    if (detail::OnMainThread()) detail::ActiveBackend().Poll();
    detail::RunDueClockEvents();
}

// Either key of a pair counts. Codes with bit 0x80 are the extended keys: 0xB8 is 0x38 with that
// bit, the other Alt.
unsigned HeldModifiers() {
    unsigned mods = 0;
    if (KeyIsDown(0x38) || KeyIsDown(0xB8)) mods |= MOD_ALT;
    if (KeyIsDown(0x1D) || KeyIsDown(0x9D)) mods |= MOD_CONTROL;
    if (KeyIsDown(0x2A) || KeyIsDown(0x36)) mods |= MOD_SHIFT;
    return mods;
}

}  // namespace

bool RegisterWindowClass(const char* className, WindowProc proc) {
    if (className == nullptr || *className == '\0' || proc == nullptr) return false;
    std::lock_guard<std::mutex> lock(gLock);
    for (const WindowClass& c : gClasses)
        if (c.name == className) return false;
    gClasses.push_back({className, proc});
    return true;
}

WindowHandle CreateWindow(const char* className, const char* title, int width, int height) {
    WindowProc proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gWindow != 0 || className == nullptr) return 0;
        for (const WindowClass& c : gClasses)
            if (c.name == className) proc = c.proc;
        if (proc == nullptr) return 0;
    }
    if (width <= 0 || height <= 0) return 0;
    // Called without gLock, which is not recursive: a call back into this file during the opening
    // could not take it again.
    if (!detail::ActiveBackend().OpenWindow(title ? title : "", width, height,
                                            CurrentSettings().fullScreen))
        return 0;
    std::lock_guard<std::mutex> lock(gLock);
    gProc = proc;
    gWindow = ++gLastHandle;
    // A new window starts open and unfocused, so it can get its own WM_DESTROY and ShowWindow
    // gives it the focus messages.
    gClosed = false;
    gFocused = false;
    return gWindow;
}

void ShowWindow(WindowHandle window) {
    if (window == 0 || window != CurrentWindow()) return;
    detail::ActiveBackend().ShowWindow();
    Send(WM_SHOWWINDOW, 1, 0);
    bool gained = false;
    {
        std::lock_guard<std::mutex> lock(gLock);
        // Recording the focus here makes a later FocusChanged(true) find no change, so the focus
        // messages are not queued a second time.
        if (!gFocused) gained = gFocused = true;
    }
    if (gained) {
        Send(WM_ACTIVATEAPP, 1, 0);
        Send(WM_SETFOCUS, 0, 0);
    }
    detail::PostPaint();
}

void DestroyWindow(WindowHandle window) {
    bool send = false;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (window == 0 || window != gWindow) return;
        // After a close request WM_DESTROY is already queued or handled, so nothing is sent here.
        send = !gClosed;
        gClosed = true;
    }
    if (send) Send(WM_DESTROY, 0, 0);
    detail::ActiveBackend().CloseWindow();
    std::lock_guard<std::mutex> lock(gLock);
    // Cleared only after the procedure has run, so it still sees a valid handle. gProc stays set:
    // messages left in the queue still reach the old procedure when pumped.
    gWindow = 0;
    gFocused = false;
}

WindowHandle MainWindowHandle() {
    return CurrentWindow();
}

bool PumpMessage() {
    GatherEvents();
    Message message;
    {
        std::lock_guard<std::mutex> lock(gQueueLock);
        if (gQueue.empty()) return false;
        message = gQueue.front();
        gQueue.pop_front();
    }
    WindowProc proc = CurrentProc();
    if (proc == nullptr) {  // no window yet: the first class's procedure
        std::lock_guard<std::mutex> lock(gLock);
        if (!gClasses.empty()) proc = gClasses.front().proc;
    }
    // With neither a window nor a class there is no procedure: the message is dropped but still
    // counts as taken.
    if (proc) proc(message.window, message.message, message.wParam, message.lParam);
    return true;
}

// Messages the procedure posts while this runs are handled and counted too, so the loop ends only
// when the queue is really empty.
int PumpMessages() {
    int count = 0;
    while (PumpMessage()) ++count;
    return count;
}

void WaitMessage(uint32_t timeoutMs) {
    const bool limited = timeoutMs != 0;
    const uint64_t deadline = TimeMs64() + timeoutMs;
    for (;;) {
        GatherEvents();
        if (!QueueEmpty()) return;
        const uint64_t now = TimeMs64();
        if (limited && now >= deadline) return;
        uint64_t next = NextClockEvent();
        if (next <= now) next = UINT64_MAX;  // due but not running (another thread runs events)
        if (FastClock()) {
            // Jumps to the nearer of the next event and the deadline. At 1000 with a timeout of 50
            // and an event at 1020, the clock goes to 1020 and the loop runs the event; if that
            // posts nothing, the clock goes to 1050 and the wait ends.
            const uint64_t to = std::min(next, limited ? deadline : UINT64_MAX);
            if (to != UINT64_MAX) {
                detail::AdvanceFastClockTo(to);
                continue;
            }
            // Nothing on the clock will post a message: only another thread can.
            detail::WaitForPostedMessage(WAIT_SLICE_MS);
            continue;
        }
        // Sleeps to the earliest of slice end, deadline and next event: at 1000 with a deadline of
        // 1250 and an event at 1030, for 30 ms.
        uint64_t wake = now + WAIT_SLICE_MS;
        if (limited) wake = std::min(wake, deadline);
        wake = std::min(wake, next);
        const auto ms = static_cast<uint32_t>(std::max<uint64_t>(wake - now, 1));
        // Only the main thread may wait in the back end. Other threads, and a back end whose Wait
        // returns false, sleep on the queue's condition variable instead.
        if (!detail::OnMainThread() || !detail::ActiveBackend().Wait(ms))
            detail::WaitForPostedMessage(ms);
    }
}

void PollSystemEvents() {
    if (detail::OnMainThread()) GatherEvents();
}

void PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    Enqueue({window, message, wParam, lParam});
}

int MessageBox(WindowHandle owner, const char* text, const char* caption, unsigned flags) {
    if (text == nullptr) text = "";
    if (caption == nullptr) caption = "";
    std::fprintf(stderr, "kestrel: message box \"%s\": %s\n", caption, text);
    detail::ActiveBackend().ShowMessageBox(caption, text, flags,
                                           owner != 0 && owner == CurrentWindow());
    return IDOK;
}

int ShowCursor(bool show) {
    // The atomic calls return the old count, so the new one is worked out from that and not read
    // again. Two hides take 0 to -2, and two shows are needed before the cursor is back.
    const int count = show ? gCursorCount.fetch_add(1) + 1 : gCursorCount.fetch_sub(1) - 1;
    detail::ActiveBackend().SetCursorVisible(count >= 0);
    return count;
}

HookHandle SetKeyboardHook(KeyboardHookProc proc) {
    if (proc == nullptr) return 0;
    std::lock_guard<std::mutex> lock(gLock);
    gHooks.push_back({++gLastHook, proc});
    return gLastHook;
}

bool UnhookKeyboard(HookHandle hook) {
    std::lock_guard<std::mutex> lock(gLock);
    auto it =
        std::find_if(gHooks.begin(), gHooks.end(), [&](const Hook& h) { return h.handle == hook; });
    if (it == gHooks.end()) return false;
    gHooks.erase(it);
    return true;
}

intptr_t CallNextHook(HookHandle hook, int code, uintptr_t vk, intptr_t flags) {
    KeyboardHookProc next = nullptr;
    {
        std::lock_guard<std::mutex> lock(gLock);
        auto it = std::find_if(gHooks.begin(), gHooks.end(),
                               [&](const Hook& h) { return h.handle == hook; });
        // The older neighbour stands just before the hook in gHooks. With A, B, C installed in
        // that order, C reaches B and B reaches A; A, or a handle no longer installed, gets 0.
        if (it != gHooks.end() && it != gHooks.begin()) next = std::prev(it)->proc;
    }
    return next ? next(code, vk, flags) : 0;
}

bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, unsigned vk) {
    if (detail::HotKeysFail()) return false;
    std::lock_guard<std::mutex> lock(gLock);
    if (window != 0 && window != gWindow) return false;
    // An id need only be unique for its window value, but a key combination is unique across all
    // of them. Window 0 is stored as 0, so unregistering must pass 0 as well.
    for (const HotKey& h : gHotKeys)
        if ((h.window == window && h.id == id) || (h.modifiers == modifiers && h.vk == vk))
            return false;
    gHotKeys.push_back({window, id, modifiers, vk});
    return true;
}

bool UnregisterHotKey(WindowHandle window, int id) {
    std::lock_guard<std::mutex> lock(gLock);
    auto it = std::find_if(gHotKeys.begin(), gHotKeys.end(),
                           [&](const HotKey& h) { return h.window == window && h.id == id; });
    if (it == gHotKeys.end()) return false;
    gHotKeys.erase(it);
    return true;
}

void UnregisterHotKeys(WindowHandle window) {
    std::lock_guard<std::mutex> lock(gLock);
    std::erase_if(gHotKeys, [&](const HotKey& h) { return h.window == window; });
}

namespace detail {

void DeliverKeyEvent(const KeyInfo& key, bool down) {
    // The old key state is read before SetKeyDown changes it: it tells a repeat from a first
    // press, and keeps a modifier's own first press out of mods.
    const bool wasDown = KeyIsDown(key.scanCode);
    unsigned mods = HeldModifiers();
    const bool isAlt = key.vk == VK_MENU;
    // An Alt key's own event cannot rely on mods, which still holds the old state. Pressing Alt
    // counts as Alt held; releasing it does so only while the other Alt is down.
    const bool otherAlt = isAlt ? KeyIsDown(key.scanCode == 0x38 ? 0xB8 : 0x38) : false;
    const bool altHeld = isAlt ? (down || otherAlt) : (mods & MOD_ALT) != 0;

    // Scan code 0x9D newly pressed without Alt gives 0x011D0001: count 1, code 0x1D, extended bit.
    // Its release gives 0xC11D0001, with the already-down and release bits added.
    uint32_t flags = 1;
    flags |= static_cast<uint32_t>(key.scanCode & 0x7F) << KF_SCAN_SHIFT;
    if (key.scanCode & 0x80) flags |= KF_EXTENDED;
    if (altHeld) flags |= KF_ALTDOWN;
    if (wasDown) flags |= KF_REPEAT;
    if (!down) flags |= KF_UP;
    const auto lParam = static_cast<intptr_t>(flags);

    KeyboardHookProc hook = nullptr;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (!gHooks.empty()) hook = gHooks.back().proc;
    }
    if (hook && hook(0, key.vk, lParam) != 0) return;

    SetKeyDown(key.scanCode, down);

    if (down) {
        bool hot = false;
        int id = 0;
        WindowHandle window = 0;
        {
            std::lock_guard<std::mutex> lock(gLock);
            for (const HotKey& h : gHotKeys) {
                // The modifiers must match exactly: a Control hot key does not fire with Shift
                // held too. A held key's repeated presses each queue WM_HOTKEY, while its release
                // goes on as an ordinary key message.
                if (h.vk == key.vk && h.modifiers == mods) {
                    hot = true;
                    id = h.id;
                    window = h.window;
                    break;
                }
            }
            // A hot key registered on window 0 goes to whichever window exists at the moment of
            // the press.
            if (window == 0) window = gWindow;
        }
        if (hot) {
            Enqueue({window, WM_HOTKEY, static_cast<uintptr_t>(id),
                     static_cast<intptr_t>(mods | (key.vk << 16))});
            return;
        }
    }
    const uint32_t message =
        altHeld ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    Enqueue({CurrentWindow(), message, key.vk, lParam});
}

void FocusChanged(bool focused) {
    WindowHandle window = 0;
    {
        std::lock_guard<std::mutex> lock(gLock);
        // Back ends may report the same focus repeatedly; only a change goes further.
        if (gFocused == focused) return;
        gFocused = focused;
        window = gWindow;
    }
    if (focused) {
        Enqueue({window, WM_ACTIVATEAPP, 1, 0});
        Enqueue({window, WM_SETFOCUS, 0, 0});
    } else {
        // Like a keyboard read only in the foreground: the game must acquire it again.
        LoseKeyboardInput();
        Enqueue({window, WM_ACTIVATEAPP, 0, 0});
        Enqueue({window, WM_KILLFOCUS, 0, 0});
    }
}

void CloseRequested() {
    WindowHandle window = 0;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gClosed) return;
        // Only marks and queues: gWindow stays valid until DestroyWindow, so the procedure can
        // still use the handle.
        gClosed = true;
        window = gWindow;
    }
    Enqueue({window, WM_DESTROY, 0, 0});
}

void PostPaint() {
    {
        std::lock_guard<std::mutex> lock(gQueueLock);
        // One waiting paint is enough, so repeated requests do not pile up in the queue.
        for (const Message& m : gQueue)
            if (m.message == WM_PAINT) return;
    }
    Enqueue({CurrentWindow(), WM_PAINT, 0, 0});
}

void PostMove() {
    Enqueue({CurrentWindow(), WM_MOVE, 0, 0});
}

void WaitForPostedMessage(uint32_t ms) {
    std::unique_lock<std::mutex> lock(gQueueLock);
    // Returns at once if a message is already waiting, and leaves it in the queue for PumpMessage.
    gQueueChanged.wait_for(lock, std::chrono::milliseconds(ms), [] { return !gQueue.empty(); });
}

void ResetWindowState() {
    {
        std::lock_guard<std::mutex> lock(gLock);
        gClasses.clear();
        gProc = nullptr;
        gWindow = 0;
        gClosed = false;
        gFocused = false;
        gHooks.clear();
        gHotKeys.clear();
    }
    {
        std::lock_guard<std::mutex> lock(gQueueLock);
        gQueue.clear();
    }
    gCursorCount.store(0);
}

}  // namespace detail
}  // namespace host
