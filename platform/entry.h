// Program entry, the main window, the control loop and the shut-down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/window.h"
#include "platform/control_words.h"

struct GameRecord;

// The main buffer: the memory pool, then 4 MB of texture memory, then the game record and what
// follows it. A race's pool holds the circuit, its models, the sound's and the commentary's
// buffers and the car-sample replay (1.6 MB) together, so it is 6 MB.
constexpr uint32_t MAIN_BUFFER_POOL_KB = 6144;
constexpr uint32_t MAIN_BUFFER_TEXTURE_OFFSET = MAIN_BUFFER_POOL_KB * 1024;
constexpr uint32_t MAIN_BUFFER_RECORD_OFFSET = MAIN_BUFFER_TEXTURE_OFFSET + 4 * 1024 * 1024;
constexpr uint32_t MAIN_BUFFER_SIZE = MAIN_BUFFER_RECORD_OFFSET + 1051688;

// Hot key ids of the three task-switch keys the game keeps to itself.
enum : int { HOTKEY_ALT_ESCAPE = 666, HOTKEY_ALT_TAB = 667, HOTKEY_CTRL_ESCAPE = 668 };

// Keystroke flag bits the keyboard hook looks at.
constexpr uintptr_t KEY_FLAG_ALT_HELD = uintptr_t{1} << 29;
constexpr uintptr_t KEY_FLAG_RELEASED = uintptr_t{1} << 31;

extern host::HookHandle KeyboardHook;
extern int32_t CtrlDown;
extern int32_t IntroKeyPressed;
extern uint8_t* MainBuffer;

// The programs and services above this layer that the entry, the control loop and the window
// procedure call, and the main buffer's allocation. The program puts the real ones in place
// before the entry runs (DefaultProgramHooks in program/); tests put recording stand-ins there.
struct ProgramHookTable {
    uint32_t (*RunFrontEnd)();
    uint32_t (*RunRace)(GameRecord* record);
    uint32_t (*RunSequence)();
    void (*ShowLoadingPicture)();
    void (*ResetMemoryPool)();
    void (*TrapVBL)();
    void (*StopVBL)();
    void (*StartSoundTimer)();
    void (*StopSoundTimer)();
    void* (*AllocateMainBuffer)(size_t bytes);
    // CD music: opened at start-up, stopped and closed at shut-down; a track played to its end.
    void (*OpenCDAudio)();
    void (*StopCDAudio)();
    void (*CloseCDAudio)();
    void (*MusicNotify)();
    // The start-up projection (width, height, far, distance, near).
    void (*SetProjection)(float width, float height, float farZ, float distance, float nearZ);
    // The record has its place in the main buffer.
    void (*RecordPlaced)(GameRecord* record);
};
extern ProgramHookTable ProgramHooks;

// The platform layer's own services with nothing above them: a front end that ends the program
// at once, a race and a sequence that return, no sound timer, no music, no projection. The
// table ProgramHooks holds until the program installs its own.
ProgramHookTable PlatformProgramHooks();

// The program entry: start-up, title, control loop, shut-down. Returns 0 after a normal run and
// 1 when the start-up fails (no window, no main buffer).
int WinMain(void* instance, void* prevInstance, const char* commandLine, int showCommand);

// The start-up sequence; 1, or 0 when the window or the main buffer cannot be made.
int CreateMainWindow(void* instance);

// The window procedure: focus, activation, window closing, key presses during start-up and the
// music notification; everything else is swallowed.
intptr_t WndProc(host::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The keyboard hook: keeps Alt+Tab and Ctrl+Esc away from the system, passes every other key on.
intptr_t KeyboardHookProc(int code, uintptr_t vk, intptr_t flags);

// The language code (0 to 5) that "ingame\lang.txt" names; 0 when the file is missing or names
// no language the game knows.
uint8_t ReadLanguageFile();

// One of the seven loading pictures, chosen at random, on the screen.
void ShowLoadingPicture();

// The control loop over Quit, NextRun and ProgramPhase; returns when the program is to end.
void RunControlLoop();

// The shut-down after the control loop: save slots back to the file, music, tick, input, picture
// and device released, cursor shown, hook removed.
void ShutDown();
