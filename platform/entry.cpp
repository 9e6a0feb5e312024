// Program entry: the start-up, the title, the control loop between the three programs, the
// window procedure, the keyboard hook and the shut-down.
#include "platform/entry.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/files.h"
#include "host/keys.h"
#include "platform/debug.h"
#include "platform/display_shifts.h"
#include "platform/game_record.h"
#include "platform/graphics.h"
#include "platform/input.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/memory_pool.h"
#include "platform/save_file.h"
#include "platform/screen_picture.h"
#include "platform/textures.h"

host::HookHandle KeyboardHook = 0;
int32_t CtrlDown = 0;
int32_t IntroKeyPressed = 0;
uint8_t* MainBuffer = nullptr;

namespace {

constexpr const char* WINDOW_CLASS = "KXZODOVORAD";
constexpr const char* WINDOW_TITLE = "Kestrel - D3D Edition";
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int32_t TITLE_WAIT_POLLS = 300;
constexpr int32_t LOADING_PICTURES = 7;

void* InstanceHandle = nullptr;

void ResetMemoryPool() {
    InitMemoryPool(nullptr, 0);
}

void* AllocateZeroed(size_t bytes) {
    return std::calloc(bytes, 1);
}

// Start-up progress for a status display; the game shows none.
void StartupStatus(const char*) {}

// The stand-ins for the programs and services above this layer.
uint32_t NoFrontEnd() {
    Quit = 1;
    return 0;
}
uint32_t NoRace(GameRecord*) {
    return 0;
}
uint32_t NoProgram() {
    return 0;
}
void Nothing() {}
void NoProjection(float, float, float, float, float) {}
void NoRecordUse(GameRecord*) {}

}  // namespace

ProgramHookTable PlatformProgramHooks() {
    return ProgramHookTable{
        .RunFrontEnd = NoFrontEnd,
        .RunRace = NoRace,
        .RunSequence = NoProgram,
        .ShowLoadingPicture = ShowLoadingPicture,
        .ResetMemoryPool = ResetMemoryPool,
        .TrapVBL = TrapVBL,
        .StopVBL = StopVBL,
        .StartSoundTimer = Nothing,
        .StopSoundTimer = Nothing,
        .AllocateMainBuffer = AllocateZeroed,
        .OpenCDAudio = Nothing,
        .StopCDAudio = Nothing,
        .CloseCDAudio = Nothing,
        .MusicNotify = Nothing,
        .SetProjection = NoProjection,
        .RecordPlaced = NoRecordUse,
    };
}

ProgramHookTable ProgramHooks = PlatformProgramHooks();

uint8_t ReadLanguageFile() {
    FILE* file = host::OpenGameFile("ingame\\lang.txt", "rt");
    if (!file) {
        DebugPrint("language file NOT found");
        return 0;
    }
    char text[5] = {};
    const size_t length = std::fread(text, 1, 4, file);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        ReportRefusedFile("ingame\\lang.txt", "it cannot be read; the texts are in English");
        return 0;
    }
    // Tested in this order; only the first three characters count.
    static const struct {
        const char* code;
        uint8_t language;
    } LANGUAGES[] = {{"ENG", 0}, {"FRC", 1}, {"ITL", 4}, {"SPN", 3}, {"GER", 2}, {"JPN", 5}};
    if (length >= 3) {
        for (const auto& entry : LANGUAGES)
            if (std::strncmp(text, entry.code, 3) == 0) return entry.language;
    }
    // The code as it stands in the file, anything but letters and digits shown as a dot.
    char shown[4] = {};
    for (size_t i = 0; i < 3 && i < length; ++i)
        shown[i] = std::isalnum(static_cast<unsigned char>(text[i])) ? text[i] : '.';
    ReportRefusedFile("ingame\\lang.txt",
                      "\"%s\" is not one of ENG, FRC, GER, SPN, ITL and JPN; the texts are in "
                      "English",
                      shown);
    return 0;
}

int CreateMainWindow(void* instance) {
    if (!host::RegisterWindowClass(WINDOW_CLASS, WndProc)) return 0;

    MainWindow = host::CreateWindow(WINDOW_CLASS, WINDOW_TITLE, SCREEN_WIDTH, SCREEN_HEIGHT);
    if (!MainWindow) {
        host::MessageBox(0, "Create Window Failed", "It's an error", host::MB_OK);
        return 0;
    }
    host::ShowWindow(MainWindow);

    MainBuffer = static_cast<uint8_t*>(ProgramHooks.AllocateMainBuffer(MAIN_BUFFER_SIZE));
    if (!MainBuffer) {
        DebugPrint("unable to allocate main buffer - scary");
        return 0;
    }
    InitMemoryPool(MainBuffer, MAIN_BUFFER_POOL_KB);
    SetTextureMemory(MainBuffer + MAIN_BUFFER_TEXTURE_OFFSET);

    // The buffer is zero-filled: the record starts cleared but for these fields.
    Record = reinterpret_cast<GameRecord*>(MainBuffer + MAIN_BUFFER_RECORD_OFFSET);
    Record->RandomSeed = 12345;
    Record->LoadDefaults = 1;
    ProgramHooks.RecordPlaced(Record);

    InitDirectInput();
    // The link's providers, so that the front end can offer the link.
    ListServices();
    StartupStatus("Initialising CD Audio System");
    ProgramHooks.OpenCDAudio();
    LoadSaveGames();
    if (!CreateScreenPicture()) DebugPrint("Allocate Screen - NOOOOOO!");
    Record->Language = ReadLanguageFile();

    host::ShowCursor(false);
    (void)instance;  // the host's hook belongs to the program's own thread
    KeyboardHook = host::SetKeyboardHook(KeyboardHookProc);
    ProgramHooks.SetProjection(641.0f, 481.0f, 20000.0f, 320.0f, 50.0f);

    if (!host::RegisterHotKey(MainWindow, HOTKEY_ALT_ESCAPE, host::MOD_ALT, host::VK_ESCAPE))
        DebugPrint("horror");
    if (!host::RegisterHotKey(MainWindow, HOTKEY_ALT_TAB, host::MOD_ALT, host::VK_TAB))
        DebugPrint("horror");
    if (!host::RegisterHotKey(MainWindow, HOTKEY_CTRL_ESCAPE, host::MOD_CONTROL, host::VK_ESCAPE))
        DebugPrint("horror");
    return 1;
}

int WinMain(void* instance, void*, const char*, int) {
    InstanceHandle = instance;
    // A start-up that cannot make its window or its main buffer has failed: say so to the caller.
    if (!CreateMainWindow(instance)) return 1;

    Quit = 0;
    PosShiftX = PosShiftY = SizeShiftW = SizeShiftH = GlyphShiftW = GlyphShiftH = 1;
    StartupStatus("Initialising D3D System");
    InitGraphics();
    Record->SequenceKind = SEQUENCE_GP_HISCORE_CREDITS;
    std::srand(static_cast<unsigned>(std::time(nullptr)));

    LoadScreenPicture("license.spr");
    ShowScreenPicture();
    CopyScreenPicture();
    WaitKeyOrButton(TITLE_WAIT_POLLS);
    PresentTwice();

    RunControlLoop();
    ShutDown();
    return 0;
}

void ShowLoadingPicture() {
    LoadLoadingScreen(RandomRange(1, LOADING_PICTURES));
    ShowScreenPicture();
}

void RunControlLoop() {
    DebugPrint("Entering Program Control Loop");
    for (;;) {
        ProgramPhase = PHASE_FRONT_END;
        MenuInputMode = 1;
        SetBackgroundColour(0.0f, 0.0f, 0.0f);
        SetTextureFilter(0);

        // The menus, and the credits when they were chosen there, until a race is due.
        for (;;) {
            WetShading = 0;
            NextRun = NEXT_RUN_NORMAL;
            ProgramHooks.RunFrontEnd();
            if (Quit == 1 && NextRun != NEXT_RUN_CREDITS) return;
            if (NextRun != NEXT_RUN_CREDITS) break;

            Record->SequenceKind = SEQUENCE_CREDITS;
            Quit = 0;
            ProgramHooks.ResetMemoryPool();
            ProgramHooks.ShowLoadingPicture();
            ProgramPhase = PHASE_SEQUENCE;
            MenuInputMode = 1;
            ProgramHooks.RunSequence();
            if (Quit == 1) return;
            ProgramPhase = PHASE_FRONT_END;
        }

        // The race program resets the pool itself.
        ProgramHooks.ShowLoadingPicture();
        ProgramPhase = PHASE_RACE;
        MenuInputMode = 0;
        SetViewportSize(SCREEN_WIDTH, SCREEN_HEIGHT);
        ProgramHooks.RunRace(Record);
        FlushAllExecuteBuffers();
        if (Quit == 1) return;
        if (NextRun == NEXT_RUN_NORMAL) continue;

        // A hiscore entry or a winning sequence is due.
        ProgramHooks.ResetMemoryPool();
        ProgramHooks.ShowLoadingPicture();
        ProgramPhase = PHASE_SEQUENCE;
        MenuInputMode = 1;
        SetTextureFilter(0);
        SetBackgroundColour(0.0f, 0.0f, 0.0f);
        ProgramHooks.RunSequence();
        if (Quit == 1) return;
        NextRun = NEXT_RUN_NORMAL;
    }
}

void ShutDown() {
    WriteSaveGamesAtShutDown();
    ProgramHooks.StopCDAudio();
    ProgramHooks.CloseCDAudio();
    ProgramHooks.StopVBL();
    // A machine still linked says goodbye, so that the other does not wait for it.
    if (Link.link.load() != 0) CloseLink();
    DPlayRelease();
    ReleaseDirectInput();
    FreeScreenPicture();
    CloseGraphics();
    host::ShowCursor(true);
    if (KeyboardHook) {
        host::UnhookKeyboard(KeyboardHook);
        KeyboardHook = 0;
    }
}

intptr_t WndProc(host::WindowHandle, uint32_t message, uintptr_t wParam, intptr_t) {
    switch (message) {
        case host::WM_DESTROY:
            Quit = 1;
            return 0;
        case host::WM_SETFOCUS:
            DebugPrint("focus regained");
            if (ProgramPhase != PHASE_STARTUP) {
                VBLPaused = 0;
                ProgramHooks.TrapVBL();
                ProgramHooks.StartSoundTimer();
            }
            return 0;
        case host::WM_KILLFOCUS:
            DebugPrint("focus lost");
            if (ProgramPhase != PHASE_STARTUP) {
                VBLPaused = 1;
                ProgramHooks.StopVBL();
                ProgramHooks.StopSoundTimer();
            }
            return 0;
        case host::WM_PAINT:
            return 1;
        case host::WM_ACTIVATEAPP:
            AppActive = wParam != 0 ? 1 : 0;
            return 0;
        case host::WM_KEYDOWN:
            if (ProgramPhase == PHASE_STARTUP) IntroKeyPressed = 1;
            return 0;
        case host::MM_MCINOTIFY:
            if (wParam == host::MCI_NOTIFY_SUCCESSFUL) ProgramHooks.MusicNotify();
            return 0;
        default:
            // Moving, the system menu, system keys and hot keys are swallowed; the host has
            // no default handling for anything else either.
            return 0;
    }
}

intptr_t KeyboardHookProc(int code, uintptr_t vk, intptr_t flags) {
    const uintptr_t bits = static_cast<uintptr_t>(flags);
    if (vk == host::VK_CONTROL) CtrlDown = (bits & KEY_FLAG_RELEASED) ? 0 : 1;
    if (vk == host::VK_TAB && (bits & KEY_FLAG_ALT_HELD)) return 1;
    if (vk == host::VK_ESCAPE && CtrlDown == 1) return 1;
    return host::CallNextHook(KeyboardHook, code, vk, flags);
}
