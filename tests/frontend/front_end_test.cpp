// The menu program's wait for a key and the sequence runner, on the headless host with scripts.
#include "frontend/front_end.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/headless/headless.h"
#include "host/host.h"
#include "host/window.h"
#include "platform/entry.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "tests/support/support.h"

namespace {

class FrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        poolBuffer_.assign(64 * 1024, 0);
        InitMemoryPool(poolBuffer_.data(), 64);
        record_ = GameRecord{};
        Record = &record_;
        Quit = 0;
        NextRun = NEXT_RUN_NORMAL;
    }

    void TearDown() override {
        host::Stop();
        ForgetMemoryPool();
        Record = nullptr;
    }

    // Starts the headless host on the fast clock with the script, and the game's window.
    void StartHost(const std::string& script) {
        std::ofstream(dir_.File("script.txt")) << script;
        host::Settings settings = testing_support::HeadlessSettings(dir_.path());
        settings.scriptFile = dir_.File("script.txt");
        ASSERT_TRUE(host::Start(settings));
        ASSERT_TRUE(host::RegisterWindowClass("KXZODOVORAD", WndProc));
        ASSERT_NE(host::CreateWindow("KXZODOVORAD", "Kestrel - D3D Edition", 640, 480), 0u);
    }

    testing_support::TempDir dir_;
    std::vector<uint8_t> poolBuffer_;
    GameRecord record_{};
};

TEST_F(FrontEndTest, WaitsForEscapeOrReturn) {
    struct Case {
        const char* name;
        const char* heldAtStart;  // a key already down when the menus open, or nullptr
        const char* script;
        int32_t quit;
        uint32_t screenWidth;  // written only on the way to a race
    };
    const Case cases[] = {
        {"Return starts a race", nullptr, "100 down Return\n200 up Return\n", 0, 640},
        {"Escape quits", nullptr, "100 down Escape\n200 up Escape\n", 1, 0},
        {"other keys do nothing", nullptr, "100 down Space\n200 up Space\n300 down Return\n", 0,
         640},
        {"closing the window quits", nullptr, "100 close\n", 1, 0},
        {"a key held from before does not count", "Return", "100 up Return\n200 down Escape\n", 1,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartHost(c.script);
        if (c.heldAtStart) {
            ASSERT_TRUE(host::headless::SimulateKey(c.heldAtStart, true));
        }
        AllocMemory(1000);

        EXPECT_EQ(RunFrontEnd(), 0u);
        EXPECT_EQ(Quit.load(), c.quit);
        EXPECT_EQ(NextRun.load(), NEXT_RUN_NORMAL);
        EXPECT_EQ(uint32_t{record_.ScreenWidth}, c.screenWidth);
        EXPECT_EQ(uint32_t{record_.ScreenHeight}, c.screenWidth ? 480u : 0u);
        // The menus took the pool afresh.
        EXPECT_EQ(Pool.PoolTop, Pool.Base);
    }
}

TEST_F(FrontEndTest, SequenceRunnerTakesThePoolAfresh) {
    StartHost("");
    AllocMemory(1000);
    EXPECT_EQ(RunSequence(), 0u);
    EXPECT_EQ(Pool.PoolTop, Pool.Base);
}

}  // namespace
