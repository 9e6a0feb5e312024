// The menu-function registry: the 87 registrations, its limit, and the calls by name.
#include "frontend/engine/menu_functions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "tests/support/support.h"

namespace {

// Registers menu functions in the global table, then finds and calls them by name to check the
// order, the limit and the reports. The fixture empties that table before and after each test,
// because it outlives the fixture. Handler calls leave their arguments in Calls through Recorder,
// while debug text is collected in messages.
std::vector<std::string> Calls;

void Recorder(uint32_t a, uint32_t b, uint32_t c) {
    Calls.push_back(std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
}

class MenuFunctionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::SetDebugSink(testing_support::CollectDebugText, &messages);
        ClearMenuFunctions();
        Calls.clear();
    }
    void TearDown() override {
        // The sink holds the address of messages, a member of this fixture, so it is detached
        // before the fixture is destroyed.
        host::SetDebugSink(nullptr, nullptr);
        ClearMenuFunctions();
    }
    std::vector<std::string> messages;
};

TEST_F(MenuFunctionsTest, TheThreeGroupsRegisterEightySevenNamesInTheirOrder) {
    RegisterButtonFunctions();
    EXPECT_EQ(MenuFunctionCount, 39);
    EXPECT_STREQ(MenuFunctions[38].Name, "QUALIFY_PRAC");
    // Counts run on from group to group: 39, then 31 more make 70, then 17 more make 87. A group's
    // last name therefore sits at the count less one.
    RegisterOptionFunctions();
    EXPECT_EQ(MenuFunctionCount, 70);
    EXPECT_STREQ(MenuFunctions[69].Name, "SCREEN_VERT");
    RegisterScreenFunctions();
    EXPECT_EQ(MenuFunctionCount, 87);
    EXPECT_STREQ(MenuFunctions[0].Name, "MENU_RETURN");
    EXPECT_STREQ(MenuFunctions[70].Name, "UPDATE_HOME");
    EXPECT_STREQ(MenuFunctions[86].Name, "UPDATE_SCREEN");
    EXPECT_TRUE(messages.empty());
    // The four analogue settings share one empty function.
    EXPECT_EQ(FindMenuFunction("ctrl_max_twist"), FindMenuFunction("ctrl_brake"));
    EXPECT_EQ(FindMenuFunction("Ctrl_Origin"), FindMenuFunction("CTRL_ACCEL"));
    EXPECT_NE(FindMenuFunction("ctrl_type"), FindMenuFunction("ctrl_brake"));
}

TEST_F(MenuFunctionsTest, TheEightyEighthRowIsStoredWithItsMessageAndNothingPastIt) {
    RegisterButtonFunctions();
    RegisterOptionFunctions();
    RegisterScreenFunctions();
    // Row 88 takes index 87: it is stored and can be found, yet already brings the message.
    AddMenuFunction("extra_one", Recorder);
    EXPECT_EQ(MenuFunctionCount, 88);
    EXPECT_TRUE(testing_support::HasLine(messages, "TOO MANY MENU FUNCTIONS !!"));
    EXPECT_EQ(FindMenuFunction("EXTRA_ONE"), Recorder);

    // Emptied so that the next message can only come from the second refused name.
    messages.clear();
    AddMenuFunction("extra_two", Recorder);
    EXPECT_EQ(MenuFunctionCount, 88);
    EXPECT_TRUE(testing_support::HasLine(messages, "TOO MANY MENU FUNCTIONS !!"));
    EXPECT_EQ(FindMenuFunction("extra_two"), nullptr);
}

TEST_F(MenuFunctionsTest, CallsByNameInAnyCaseAndReportsUnknownNames) {
    AddMenuFunction("Test_Fn", Recorder);
    EXPECT_STREQ(MenuFunctions[0].Name, "TEST_FN");
    CallNamedButtonFunction("test_fn", 6, 10, 20);
    // The handler takes unsigned values, so -1 arrives as 4294967295.
    CallScreenFunction("TEST_FN", 1, 2, -1);
    EXPECT_EQ(Calls, (std::vector<std::string>{"6 10 20", "1 2 4294967295"}));

    // An empty name is passed over silently, unlike an unknown one, which is reported.
    CallNamedButtonFunction("", 6, 0, 0);
    CallScreenFunction("", 0, 0, 0);
    EXPECT_TRUE(messages.empty());
    CallNamedButtonFunction("no_such_fn", 6, 0, 0);
    CallScreenFunction("no_such_fn", 0, 0, 0);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"BUTTON function not found", "SCREEN function not found"}));
    // Still the two calls from above: neither empty nor unknown names reached Recorder.
    EXPECT_EQ(Calls.size(), 2u);
}

}  // namespace
