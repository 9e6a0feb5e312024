// Program entry, the main window, the control loop and the shut-down.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/window.h"

// Next-step requests and program phases.
enum : int32_t { NEXT_RUN_NORMAL = 0, NEXT_RUN_SEQUENCE = 1, NEXT_RUN_CREDITS = 3 };
enum : int32_t { PHASE_STARTUP = 0, PHASE_FRONT_END = 1, PHASE_RACE = 2, PHASE_SEQUENCE = 3 };

constexpr uint32_t MAIN_BUFFER_SIZE = 9440296;
constexpr uint32_t MAIN_BUFFER_POOL_KB = 4096;
constexpr uint32_t MAIN_BUFFER_TEXTURE_OFFSET = 4 * 1024 * 1024;
constexpr uint32_t MAIN_BUFFER_RECORD_OFFSET = 8 * 1024 * 1024;

// Global control words; the timer threads read some of them, so they are atomic.
extern std::atomic<int32_t> Quit;
extern std::atomic<int32_t> NextRun;
extern std::atomic<int32_t> ProgramPhase;
extern std::atomic<int32_t> MenuInputMode;
extern std::atomic<int32_t> AppActive;
extern std::atomic<int32_t> VBLPaused;

extern host::WindowHandle MainWindow;
extern host::HookHandle KeyboardHook;
extern int32_t CtrlDown;
extern int32_t IntroKeyPressed;
extern uint8_t* MainBuffer;

// The program entry: start-up, title, control loop, shut-down.
int WinMain(void* instance, void* prevInstance, const char* commandLine, int showCommand);

// The start-up sequence; 1, or 0 when the window or the main buffer cannot be made.
int CreateMainWindow(void* instance);

intptr_t WndProc(host::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
intptr_t KeyboardHookProc(int code, uintptr_t vk, intptr_t flags);

// The control loop over Quit, NextRun and ProgramPhase, and the shut-down after it.
void RunControlLoop();
void ShutDown();
