// The memory pool handed from the menus to the next program while the menus' sound still runs:
// the credits, chosen in the menus, which then end without their tear-down, and a race start.
// The whole program on the headless host and the menus' part of the default data set, on the real
// clock: the sound timer mixes on a thread of its own and the output plays in real time. Once the
// pool has changed hands the sound is off and no mixing pass writes into it (and under
// ThreadSanitizer nothing beside the main thread touches it).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/engine/front_end.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/screens/button_functions.h"
#include "game/race/race_program.h"
#include "host/headless/headless.h"
#include "host/host.h"
#include "platform/control_words.h"
#include "platform/entry.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "program/program_hooks.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"
#include "tests/support/support.h"
#include "tools/default_data.h"

namespace {

using std::chrono::milliseconds;

// What the next program found in the pool it was handed.
struct Found {
    bool mixedBefore = false;  // the menus' engine loop was being mixed when they were left
    bool checked = false;
    uint8_t soundOn = 1;
    uint8_t outputRunning = 1;
    bool poolKept = false;  // its bytes were still its own after a dozen sound timer periods
};
Found found;

bool Mixing() {
    std::lock_guard<std::recursive_mutex> lock(MixerLock());
    return MixActiveList != nullptr;
}

// The sound page's engine preview: a looping voice of the menus' bank, mixed on the timer's
// thread over the mixer's buffers in the pool.
void PlayAnEngineLoop() {
    FrontEndSound.SetVoiceExtraFlags(1, PLAY_LOOP);
    FrontEndSound.PlayVoice(1);
}

// A minute only guards against a hang: a busy machine may hold the timer's thread for seconds.
bool WaitUntilMixing() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Mixing() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(5));
    return Mixing();
}

// The next program's first steps: it fills every free byte of the pool with its own data and
// looks at it again 300 ms later, long enough for several mixing blocks to fall due.
void CheckTheHandedPool() {
    found.checked = true;
    found.soundOn = SoundOn.load();
    found.outputRunning = SoundOutputRunning.load();
    const uint32_t bytes = PoolBytesFree() & ~3u;
    uint8_t* block = AllocMemory(bytes);
    std::memset(block, 0x5A, bytes);
    std::this_thread::sleep_for(milliseconds(300));
    found.poolKept = std::all_of(block, block + bytes, [](uint8_t b) { return b == 0x5A; });
    SetMemoryTop(block);
}

// The credits: chosen once the menus mix the engine loop.
bool CreditsChosen = false;
void ChooseTheCreditsWhileMixing() {
    if (CreditsChosen) return;
    if (!found.mixedBefore) {
        PlayAnEngineLoop();
        found.mixedBefore = WaitUntilMixing();
    }
    opts_cred(0, 0, 0);
    CreditsChosen = true;
}

uint32_t CreditsCheckThePool() {
    CheckTheHandedPool();
    Quit = 1;
    return 0;
}

// Menus left with their sound running, the way the credits leave them, but for a race.
uint32_t MenusLeftForARaceStillSounding() {
    SetupFrontEndSystems();
    SetupFrontEndResources();
    PlayAnEngineLoop();
    found.mixedBefore = WaitUntilMixing();
    return 0;
}

uint32_t RaceCheckThePool(GameRecord* record) {
    Quit = 1;  // the window closes as the race starts: it returns right after its pool reset
    RunRace(record);
    CheckTheHandedPool();
    return 0;
}

class PoolHandOverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The menus' share of the default data set, written here: the ThreadSanitizer tree
        // builds no data set of its own.
        data = new testing_support::TempDir;
        std::vector<tools::DataProduct> products;
        for (const tools::DataProduct& product : tools::DefaultProducts())
            for (const char* name : {"language", "fonts", "menus", "sounds"})
                if (std::strcmp(product.name, name) == 0) products.push_back(product);
        tools::DataSetReport report;
        std::string error;
        ASSERT_TRUE(tools::WriteDataSet(data->path(), products, report, error)) << error;
    }
    static void TearDownTestSuite() {
        delete data;
        data = nullptr;
    }
    void TearDown() override { Finish(); }
    static void Finish() {
        FrontEndFrameObserver = nullptr;
        ProgramHooks = PlatformProgramHooks();
        PoolHandOverHook = nullptr;
        host::Stop();
        if (MainBuffer) {
            ForgetMemoryPool();
            std::free(MainBuffer);
            MainBuffer = nullptr;
        }
        Record = nullptr;
    }
    // Runs the program on the real clock with its own hooks, changed by `change`.
    static int Run(void (*change)()) {
        host::Settings settings = testing_support::HeadlessSettings(data->path());
        settings.fastClock = false;
        if (!host::Start(settings)) return -1;
        InstallProgram();
        change();
        found = Found{};
        CreditsChosen = false;
        Quit = 0;
        NextRun = NEXT_RUN_NORMAL;
        ProgramPhase = PHASE_STARTUP;
        MenuInputMode = 1;
        AppActive = 1;
        Record = nullptr;
        host::headless::SimulateKey("Space", true);  // past the title at once
        const int status = WinMain(nullptr, nullptr, "", 1);
        host::headless::SimulateKey("Space", false);
        return status;
    }
    static testing_support::TempDir* data;
};
testing_support::TempDir* PoolHandOverTest::data = nullptr;

TEST_F(PoolHandOverTest, TheSoundStopsBeforeThePoolChangesHands) {
    struct Case {
        const char* what;
        void (*change)();
    };
    const Case cases[] = {
        {"the credits chosen in the menus",
         [] {
             FrontEndFrameObserver = ChooseTheCreditsWhileMixing;
             ProgramHooks.RunSequence = CreditsCheckThePool;
         }},
        {"a race started",
         [] {
             ProgramHooks.RunFrontEnd = MenusLeftForARaceStillSounding;
             ProgramHooks.RunRace = RaceCheckThePool;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Run(c.change), 0);
        ASSERT_TRUE(found.mixedBefore) << "the menus never mixed their engine loop";
        ASSERT_TRUE(found.checked) << "the next program never ran";
        EXPECT_EQ(found.soundOn, 0);
        EXPECT_EQ(found.outputRunning, 0);
        EXPECT_TRUE(found.poolKept) << "a mixing pass wrote into the next program's pool";
        Finish();
    }
}

}  // namespace
