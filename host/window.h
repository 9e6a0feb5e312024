// The one window: its class, its message queue, message boxes, the cursor, the keyboard hook
// and hot keys. The game's window procedure receives the messages below.
#pragma once

#include <cstdint>
#include <string>

namespace host {

using WindowHandle = uintptr_t;  // 0: none
using WindowProc = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wParam,
                                intptr_t lParam);

// Messages the window procedure receives. The numbers are our own.
enum : uint32_t {
    WM_DESTROY = 0x0002,  // the window was closed
    WM_MOVE = 0x0003,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_SHOWWINDOW = 0x0018,
    WM_ACTIVATEAPP = 0x001C,  // wParam 1 active, 0 inactive
    WM_GETHOTKEY = 0x0033,
    WM_KEYDOWN = 0x0100,  // wParam virtual key, lParam the key flags (below)
    WM_KEYUP = 0x0101,
    WM_SYSKEYDOWN = 0x0104,  // WM_KEYDOWN / WM_KEYUP of a key pressed or released with Alt held
    WM_SYSKEYUP = 0x0105,
    WM_SYSCOMMAND = 0x0112,
    WM_INITMENU = 0x0116,
    WM_ENTERMENULOOP = 0x0211,
    WM_EXITMENULOOP = 0x0212,
    WM_MOVING = 0x0216,
    WM_HOTKEY = 0x0312,     // wParam the hot key's id, lParam modifiers | virtual key << 16
    MM_MCINOTIFY = 0x03B9,  // wParam MCI_NOTIFY_SUCCESSFUL when a music track has ended
};
constexpr uintptr_t MCI_NOTIFY_SUCCESSFUL = 1;

// Key flags of WM_KEYDOWN, WM_KEYUP and the keyboard hook: bits 0-15 the repeat count (1),
// bits 16-23 the scan code without its extended bit, bit 24 the extended bit (0x80 of our scan
// codes), bit 29 Alt held, bit 30 the key was already down, bit 31 the key is being released.
constexpr uint32_t KF_SCAN_SHIFT = 16;
constexpr uint32_t KF_EXTENDED = 1u << 24;
constexpr uint32_t KF_ALTDOWN = 1u << 29;
constexpr uint32_t KF_REPEAT = 1u << 30;
constexpr uint32_t KF_UP = 1u << 31;

// Message box flags and results.
enum : unsigned {
    MB_OK = 0x0000,
    MB_ICONERROR = 0x0010,
    MB_ICONHAND = 0x0010,
    MB_ICONEXCLAMATION = 0x0030,
    MB_ICONINFORMATION = 0x0040,
};
constexpr int IDOK = 1;

// Hot key modifiers.
enum : unsigned { MOD_ALT = 0x0001, MOD_CONTROL = 0x0002, MOD_SHIFT = 0x0004 };

// Registers the window class the main window is made from. False when it cannot be registered
// (no name, no procedure, or a class of that name exists already).
bool RegisterWindowClass(const char* className, WindowProc proc);

// Creates the main window of a registered class (sdl: a real window, resizable, the 640 x 480
// frame scaled with its aspect kept, desktop full screen with the full-screen setting; headless:
// no window, only its messages). Returns 0 on failure. Only one window exists at a time.
WindowHandle CreateWindow(const char* className, const char* title, int width, int height);

// Shows the window and gives it the focus: WM_SHOWWINDOW, WM_ACTIVATEAPP 1 and WM_SETFOCUS go
// to the window procedure at once (before ShowWindow returns); a WM_PAINT is queued.
void ShowWindow(WindowHandle window);

// Destroys the window: WM_DESTROY goes to the window procedure at once.
void DestroyWindow(WindowHandle window);
WindowHandle MainWindowHandle();

// Later focus changes are queued: gaining it gives WM_ACTIVATEAPP 1 then WM_SETFOCUS, losing it
// WM_ACTIVATEAPP 0 then WM_KILLFOCUS. Closing the window queues WM_DESTROY (once); the handle
// stays valid until DestroyWindow or the host stops.

// Takes one pending message and hands it to the window procedure. False when none is pending.
// Never blocks. It first gathers the system's events (keys, focus, close) and, on the real
// clock, the scripted events that are due.
bool PumpMessage();

// Hands every pending message to the window procedure; returns how many there were.
int PumpMessages();

// Blocks until a message is pending (or timeoutMs passes; 0 = no limit). On the fast clock the
// clock moves on to the next scripted event instead of waiting.
void WaitMessage(uint32_t timeoutMs = 0);

// Gathers the system's events into the key state and the queue without handing any message to
// the window procedure. For loops that pump no messages (the frame present calls it), so keys
// keep reaching the key state. Main thread only; elsewhere it does nothing.
void PollSystemEvents();

// Queues a message for the window procedure (any thread).
void PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// sdl: a real dialog. headless: recorded for tests, written to standard error, never blocks.
int MessageBox(WindowHandle owner, const char* text, const char* caption, unsigned flags);

// Shows or hides the mouse cursor over the window: a display count that starts at 0, the cursor
// shows while it is 0 or more. Returns the new count.
int ShowCursor(bool show);

// The keyboard hook: called (code 0) for every key event before it changes the key state or
// becomes a message, on the thread that delivers the event (the main thread for the sdl back
// end and for scripts). Returning non-zero swallows the key: no message, no key state change.
// vk is the virtual key; flags are the key flags above (bit 29 Alt held, bit 31 released).
// Hooks chain: the newest is called first and reaches older ones through CallNextHook.
using KeyboardHookProc = intptr_t (*)(int code, uintptr_t vk, intptr_t flags);
using HookHandle = uintptr_t;  // 0: none
HookHandle SetKeyboardHook(KeyboardHookProc proc);
bool UnhookKeyboard(HookHandle hook);
// What the hooks installed before `hook` say; 0 (pass the key on) when there are none.
intptr_t CallNextHook(HookHandle hook, int code, uintptr_t vk, intptr_t flags);

// Registers a hot key on the window (0: the main window): a press of vk while exactly the given
// modifiers are held becomes WM_HOTKEY with the id instead of its key message (the key state
// still changes). False when the id or the key combination is taken, or for another window.
bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, unsigned vk);
bool UnregisterHotKey(WindowHandle window, int id);
void UnregisterHotKeys(WindowHandle window);

}  // namespace host
