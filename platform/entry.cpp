// Program entry (first build: opens nothing, runs nothing).
#include "platform/entry.h"

std::atomic<int32_t> Quit{0};
std::atomic<int32_t> NextRun{0};
std::atomic<int32_t> ProgramPhase{0};
std::atomic<int32_t> MenuInputMode{1};
std::atomic<int32_t> AppActive{1};
std::atomic<int32_t> VBLPaused{0};
host::WindowHandle MainWindow = 0;
host::HookHandle KeyboardHook = 0;
int32_t CtrlDown = 0;
int32_t IntroKeyPressed = 0;
uint8_t* MainBuffer = nullptr;

int WinMain(void*, void*, const char*, int) { return 0; }
int CreateMainWindow(void*) { return 1; }
intptr_t WndProc(host::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }
intptr_t KeyboardHookProc(int, uintptr_t, intptr_t) { return 0; }
void RunControlLoop() {}
void ShutDown() {}
