// The race program run headless in a game test.
#include "tests/support/race_program_run.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine3d/engine_services.h"
#include "game/menus/end_race_menu.h"
#include "game/race/game_vars.h"
#include "game/race/race_program.h"
#include "host/headless/display_controls.h"
#include "host/headless/headless.h"
#include "host/host.h"
#include "platform/control_words.h"
#include "platform/entry.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "platform/text_objects.h"
#include "race/world_loaders.h"
#include "sound/cd_audio.h"
#include "sound/crash_sound.h"
#include "sound/race_sound.h"
#include "sound/sound_timer.h"
#include "sound/voices.h"
#include "tests/support/race_pages.h"
#include "tests/support/support.h"

namespace testing_support {

namespace {

RaceProgramRun* Current = nullptr;

// The frames a run may present before it is taken for one that never ends (a session or a page
// that does not end): it is quit then, so that the test fails at once rather than at its time-out.
// The runs of the tests present a thousand at most.
constexpr uint64_t RUN_FRAME_LIMIT = 4000;

struct Watch {
    uint64_t firstFrame = 0;
    bool overrun = false;
    uint64_t lastFrame = 0;
    int sessionFrame = 0;
    void (*lastPage)() = nullptr;
    bool frontEndRun = false;
};
Watch Watched;

bool PageShowing() {
    return GameVars.PageDraw != nullptr &&
           GameVars.PageDraw != static_cast<void (*)()>(UpdateNothing);
}

void Executed(const uint8_t*, uint32_t, void*) {
    if (Current == nullptr || ProgramPhase.load() != PHASE_RACE) return;
    const uint64_t n = host::PresentedFrameCount();
    if (n == Watched.lastFrame) return;
    Watched.lastFrame = n;
    if (n - Watched.firstFrame > RUN_FRAME_LIMIT) {
        Watched.overrun = true;
        Quit = 1;
        return;
    }
    if (PageShowing()) {
        // A copy: the block is packed.
        void (*const page)() = GameVars.PageDraw;
        if (page != Watched.lastPage) {
            Current->pages.push_back(page);
            if (Current->page) Current->page(page);
        }
        Watched.lastPage = page;
    } else {
        Watched.lastPage = nullptr;
    }
    if (PassSessionPages()) return;
    // The circuit's load presents frames before any page draw is set.
    if (GameVars.PageDraw == nullptr) return;
    if (Current->everyFrame) Current->everyFrame();
    if (GameVars.RaceExit != RACE_EXIT_NONE) return;
    if (Current->frame) Current->frame(Watched.sessionFrame);
    ++Watched.sessionFrame;
}

void SessionEnded() {
    Watched.sessionFrame = 0;
    if (Current != nullptr && Current->sessionEnd) Current->sessionEnd();
}

// The menus: the first time they hand the prepared record to the race, the second time (after
// the race) the window closes.
uint32_t FrontEnd() {
    if (Watched.frontEndRun || Current == nullptr) {
        Quit = 1;
        return 0;
    }
    Watched.frontEndRun = true;
    if (Current->prepare) Current->prepare(*Record);
    return 0;
}

uint32_t Race(GameRecord* record) {
    Current->raced = true;
    GameVars.Record = record;
    Current->raceResult = RunRace(record);
    Current->record = *record;
    return Current->raceResult;
}

void PlaceRecord(GameRecord* record) {
    GameVars.Record = record;
}

void (*const GAME_END_RACE_MENU_PAGE)() = EndRaceMenuPage;

void IdleAnswer() {
    GameVars.RaceExit = GameVars.RaceType == RACE_SINGLE ? RACE_EXIT_QUIT : RACE_EXIT_CONTINUE;
}

}  // namespace

int RaceProgramRun::Run() {
    host::Settings settings = HeadlessSettings(SharedDefaultData());
    if (!host::Start(settings)) {
        ADD_FAILURE() << "the host did not start";
        return -1;
    }
    host::SetDebugSink(CollectDebugText, &debug);
    ProgramHookTable hooks = PlatformProgramHooks();
    hooks.RunFrontEnd = FrontEnd;
    hooks.RunRace = Race;
    hooks.RecordPlaced = PlaceRecord;
    if (sound) {
        hooks.StartSoundTimer = StartSoundTimer;
        hooks.StopSoundTimer = StopSoundTimer;
        hooks.OpenCDAudio = OpenCDAudio;
        hooks.StopCDAudio = StopCDAudio;
        hooks.CloseCDAudio = CloseCDAudio;
        hooks.MusicNotify = MusicNotifyCallback;
    }
    ProgramHooks = hooks;
    InstallEngineProjection();
    InstallWorldLoaders();
    InstallCrashSound();
    InstallRaceSound();
    PoolHandOverHook = ReleaseSoundPool;
    EndRaceMenuPage = endRaceMenu != nullptr ? endRaceMenu : IdleAnswer;
    SessionEndObserver = SessionEnded;
    Current = this;
    Watched = Watch{};
    Watched.firstFrame = host::PresentedFrameCount();
    host::SetExecuteObserver(Executed, nullptr);
    Quit = 0;
    NextRun = NEXT_RUN_NORMAL;
    ProgramPhase = PHASE_STARTUP;
    MenuInputMode = 1;
    AppActive = 1;
    Record = nullptr;
    // A key pressed at once ends the title's wait.
    host::headless::SimulateKey("Space", true);
    host::headless::SimulateKey("Space", false);
    const int status = WinMain(nullptr, nullptr, "", 1);
    if (Watched.overrun) ADD_FAILURE() << "the race ran past " << RUN_FRAME_LIMIT << " frames";

    host::SetExecuteObserver(nullptr, nullptr);
    host::headless::SimulateKey("Return", false);
    Current = nullptr;
    SessionEndObserver = nullptr;
    EndRaceMenuPage = GAME_END_RACE_MENU_PAGE;
    PoolHandOverHook = nullptr;
    ProgramHooks = PlatformProgramHooks();
    host::SetDebugSink(nullptr, nullptr);
    host::Stop();
    if (MainBuffer) {
        ForgetMemoryPool();
        std::free(MainBuffer);
        MainBuffer = nullptr;
    }
    Record = nullptr;
    GameVars.Record = nullptr;
    Quit = 0;
    return status;
}

int CountPages(const RaceProgramRun& run, void (*page)()) {
    int n = 0;
    for (void (*p)() : run.pages) n += p == page ? 1 : 0;
    return n;
}

int CountLines(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& l : lines) n += l.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

}  // namespace testing_support
