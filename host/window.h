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
    WM_DESTROY = 0x0002,      // the window was closed
    WM_MOVE = 0x0003,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_SHOWWINDOW = 0x0018,
    WM_ACTIVATEAPP = 0x001C,  // wParam 1 active, 0 inactive
    WM_GETHOTKEY = 0x0033,
    WM_KEYDOWN = 0x0100,      // wParam virtual key, lParam bits 16-23 the scan code
    WM_KEYUP = 0x0101,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCOMMAND = 0x0112,
    WM_INITMENU = 0x0116,
    WM_ENTERMENULOOP = 0x0211,
    WM_EXITMENULOOP = 0x0212,
    WM_MOVING = 0x0216,
    WM_HOTKEY = 0x0312,       // wParam the hot key's id
    MM_MCINOTIFY = 0x03B9,    // wParam MCI_NOTIFY_SUCCESSFUL when a music track has ended
};
constexpr uintptr_t MCI_NOTIFY_SUCCESSFUL = 1;

// Message box flags and results.
enum : unsigned {
    MB_OK = 0x0000,
    MB_ICONHAND = 0x0010,
    MB_ICONEXCLAMATION = 0x0030,
};
constexpr int IDOK = 1;

// Hot key modifiers.
enum : unsigned { MOD_ALT = 0x0001, MOD_CONTROL = 0x0002 };

// Registers the window class the main window is made from. False when it cannot be registered.
bool RegisterWindowClass(const char* className, WindowProc proc);

// Creates the main window (sdl: a real window scaled with its aspect kept; headless: none).
// Returns 0 on failure. Only one window exists.
WindowHandle CreateWindow(const char* className, const char* title, int width, int height);
void ShowWindow(WindowHandle window);
void DestroyWindow(WindowHandle window);
WindowHandle MainWindowHandle();

// Takes one pending message and hands it to the window procedure. False when none is pending.
// Never blocks.
bool PumpMessage();

// Hands every pending message to the window procedure; returns how many there were.
int PumpMessages();

// Blocks until a message is pending (or timeoutMs passes; 0 = no limit). On the fast clock the
// clock moves on to the next scripted event instead of waiting.
void WaitMessage(uint32_t timeoutMs = 0);

// Queues a message for the window procedure (any thread).
void PostMessage(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// sdl: a real dialog. headless: recorded for tests, written to standard error, never blocks.
int MessageBox(WindowHandle owner, const char* text, const char* caption, unsigned flags);

// Shows or hides the mouse cursor over the window; returns the new display count.
int ShowCursor(bool show);

// The keyboard hook: called for every key event before it becomes a message. Returning non-zero
// swallows the key. vk is the virtual key; flags bit 29 = Alt held, bit 31 = key being released.
using KeyboardHookProc = intptr_t (*)(int code, uintptr_t vk, intptr_t flags);
using HookHandle = uintptr_t;
HookHandle SetKeyboardHook(KeyboardHookProc proc);
bool UnhookKeyboard(HookHandle hook);
// What the next hook in the chain says: nothing is chained behind ours, so 0 (pass the key on).
intptr_t CallNextHook(HookHandle hook, int code, uintptr_t vk, intptr_t flags);

// Registers a system-wide hot key on the window; a press becomes WM_HOTKEY with the id.
bool RegisterHotKey(WindowHandle window, int id, unsigned modifiers, unsigned vk);
void UnregisterHotKeys(WindowHandle window);

}  // namespace host
