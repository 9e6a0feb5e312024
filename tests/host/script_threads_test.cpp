// A script's wait met by debug lines that another thread writes while the clock plays the script.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/script.h"
#include "tests/support/support.h"

namespace {

// On the real clock, the main thread sleeping through the script and a second thread writing
// the debug lines (as the input tick does): the keys after each wait come once its line has.
TEST(ScriptThreads, AWaitIsMetByALineOfAnotherThread) {
    host::Settings settings = testing_support::HeadlessSettings();
    settings.fastClock = false;
    testing_support::HeadlessHost headless(settings);
    std::vector<host::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::ParseScript("0 wait READY\n5 down A\n5 wait GO\n10 down B\n", events, error))
        << error;
    host::PlayScript(events);
    const uint8_t a = host::FindKeyByName("A")->scanCode;
    const uint8_t b = host::FindKeyByName("B")->scanCode;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 200 && !stop.load(); ++i) {
            host::DebugOutput(i < 20 ? "waiting" : i < 40 ? "READY" : "GO");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int i = 0; i < 2000 && !host::KeyIsDown(b); ++i) host::SleepMs(1);
    stop = true;
    writer.join();
    EXPECT_TRUE(host::KeyIsDown(a));
    EXPECT_TRUE(host::KeyIsDown(b));
}

}  // namespace
