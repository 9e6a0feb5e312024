// The menu-script writer, its reader and checks, and the six default scripts.
#include "tools/menu_script_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "frontend/engine/menu_functions.h"
#include "frontend/engine/menu_script.h"
#include "frontend/screens/script_names.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "tools/default_menus.h"

namespace {

using tools::MenuScriptSpec;

// Builds menu scripts from editable specs and checks them at three stages. BuildMenuScript refuses
// names that are too long or name nothing, ValidateMenuScript finds faults in a file that did
// build, and LinkMenuScript loads one as the game does so that its names can be looked up. The
// default scripts must pass all three. The fault tests start from a fresh English script, make one
// change through the Find and Rename helpers, and search the error for the expected words.
std::vector<uint8_t> Build(const MenuScriptSpec& script) {
    std::string error;
    const auto file = tools::BuildMenuScript(script, &error);
    EXPECT_TRUE(file.has_value()) << error;
    return file.value_or(std::vector<uint8_t>{});
}

// Returns the first match in screen order, or null. The pointer leads into the script's own
// vectors, so it holds only until those are resized or the script goes away. Names are compared
// exactly, and the specs use lower case although the error texts show upper case.
tools::MenuButtonSpec* FindButtonSpec(MenuScriptSpec& script, const std::string& name) {
    for (auto& screen : script.screens)
        for (auto& button : screen.buttons)
            if (button.name == name) return &button;
    return nullptr;
}

// Renames a button and every reference to it.
void RenameButton(MenuScriptSpec& script, const std::string& from, const std::string& to) {
    // The neighbours have to follow the new name, because the builder refuses a neighbour that is
    // not in the script. With the references kept whole the file still builds, and the only thing
    // lost is the name the code looks for.
    for (auto& screen : script.screens) {
        for (std::string* id : {&screen.defaultButton, &screen.backButton})
            if (*id == from) *id = to;
        for (auto& button : screen.buttons) {
            for (std::string* id :
                 {&button.name, &button.up, &button.down, &button.left, &button.right})
                if (*id == from) *id = to;
        }
    }
}

tools::MenuScreenSpec* FindScreenSpec(MenuScriptSpec& script, const std::string& name) {
    for (auto& screen : script.screens)
        if (screen.name == name) return &screen;
    return nullptr;
}

TEST(DefaultMenusTest, EveryScriptIsValidAndReadsBackAsWritten) {
    for (int language = 0; language < tools::DEFAULT_MENU_LANGUAGES; ++language) {
        SCOPED_TRACE(language);
        const MenuScriptSpec spec = tools::DefaultMenuScript(language);
        const std::vector<uint8_t> file = Build(spec);
        std::string error;
        EXPECT_TRUE(tools::ValidateMenuScript(file, &error)) << error;
        const auto read = tools::ReadMenuScript(file, &error);
        ASSERT_TRUE(read.has_value()) << error;
        // The sizes are asserted before the loops because the same indexes are used on both specs.
        // A shorter result would otherwise be read past its end.
        ASSERT_EQ(read->screens.size(), spec.screens.size());
        for (size_t s = 0; s < spec.screens.size(); ++s) {
            ASSERT_EQ(read->screens[s].buttons.size(), spec.screens[s].buttons.size());
            for (size_t b = 0; b < spec.screens[s].buttons.size(); ++b) {
                const auto& wrote = spec.screens[s].buttons[b];
                const auto& got = read->screens[s].buttons[b];
                EXPECT_EQ(got.y, wrote.y);
                EXPECT_EQ(got.kind, wrote.kind);
                // Only the presence of a target is compared, not its name.
                EXPECT_EQ(got.target.empty(), wrote.target.empty());
            }
        }
        // 19 is the longest text the builder takes. Checking it per icon names the one that is too
        // long.
        for (const auto& icon : spec.icons) EXPECT_LE(icon.text.size(), 19u) << icon.name;
    }
}

// Language 0 is the reference. Icons and screens are compared by position, so a translation has to
// keep their order as well as their number.
TEST(DefaultMenusTest, TheLanguagesDifferInTextsOnly) {
    const MenuScriptSpec english = tools::DefaultMenuScript(0);
    for (int language = 1; language < tools::DEFAULT_MENU_LANGUAGES; ++language) {
        SCOPED_TRACE(language);
        const MenuScriptSpec other = tools::DefaultMenuScript(language);
        ASSERT_EQ(other.icons.size(), english.icons.size());
        int differentTexts = 0;
        for (size_t i = 0; i < english.icons.size(); ++i) {
            EXPECT_EQ(other.icons[i].name, english.icons[i].name);
            // The label pictures carry no words: every language shows the same ones.
            EXPECT_EQ(other.icons[i].normalLabel, english.icons[i].normalLabel);
            if (other.icons[i].text != english.icons[i].text) ++differentTexts;
        }
        // Language 5 needs at least 4 texts that differ from the English ones, the others at least
        // 41. A script that was copied and left untranslated fails here.
        EXPECT_GT(differentTexts, language == 5 ? 3 : 40);
        ASSERT_EQ(other.screens.size(), english.screens.size());
        for (size_t s = 0; s < english.screens.size(); ++s)
            EXPECT_EQ(other.screens[s].buttons.size(), english.screens[s].buttons.size());
    }
}

// Linked as the game links them, every name the code looks up and every function resolves.
TEST(DefaultMenusTest, EveryNameTheCodeLooksUpResolvesInEachScript) {
    // The buffer is 256 * 1024 bytes and the next call passes 256, so the pool size counts units
    // of 1024 bytes. The buffer is a local and has to outlive the use of the pool.
    std::vector<uint8_t> pool(256 * 1024);
    InitMemoryPool(pool.data(), 256);
    GameRecord record{};
    // The global points at a local from here on, which is why it is set back to null before the
    // test returns.
    Record = &record;
    // Starts from an empty function table, so a function found later was registered by the three
    // calls below and not left over from another test.
    ClearMenuFunctions();
    RegisterButtonFunctions();
    RegisterOptionFunctions();
    RegisterScreenFunctions();
    for (int language = 0; language < tools::DEFAULT_MENU_LANGUAGES; ++language) {
        SCOPED_TRACE(language);
        InitMemoryPool(nullptr, 0);
        const std::vector<uint8_t> file = Build(tools::DefaultMenuScript(language));
        char reason[160] = "";
        // Linking returns 1 on success. On failure the text in reason is printed and the test
        // stops, since the lookups below need a linked script.
        ASSERT_EQ(
            LinkMenuScript(file.data(), static_cast<uint32_t>(file.size()), reason, sizeof reason),
            1)
            << reason;
        // The head of the linked list has to be the home screen, the same rule the validator
        // reports as "the first screen is not SCR_HOME".
        EXPECT_EQ(ScreenList->Number, FindSymbolNumber("scr_home"));
        for (size_t i = 0; i < ScriptScreenNameCount; ++i) {
            const int16_t number = FindSymbolNumber(ScriptScreenNames[i]);
            // Screen numbers have to lie in 0 to 255, and a number in that range must also belong
            // to a screen, not to some other symbol.
            EXPECT_GE(number, 0) << ScriptScreenNames[i];
            EXPECT_LT(number, 256) << ScriptScreenNames[i];
            EXPECT_NE(FindScreen(number), nullptr) << ScriptScreenNames[i];
        }
        for (size_t i = 0; i < ScriptButtonNameCount; ++i) {
            // FindButton is given only the button's number, so the screen to search is chosen
            // through CurrentScreen. The assertion stops the test before a search with no current
            // screen.
            CurrentScreen = FindScreen(FindSymbolNumber(ScriptButtonNames[i].screen));
            ASSERT_NE(CurrentScreen, nullptr);
            EXPECT_NE(FindButton(FindSymbolNumber(ScriptButtonNames[i].button)), nullptr)
                << ScriptButtonNames[i].button;
        }
        for (size_t i = 0; i < ScriptIconNameCount; ++i)
            EXPECT_NE(FindIcon(FindSymbolNumber(ScriptIconNames[i])), nullptr)
                << ScriptIconNames[i];
        // Follows the linked lists, screens by NextScreen and buttons by Next, so this covers what
        // is in the script, while the loops above cover what the code asks for.
        for (const MenuScreen* screen = ScreenList; screen != nullptr;
             screen = screen->NextScreen) {
            EXPECT_NE(FindMenuFunction(screen->Function), nullptr) << screen->Function;
            for (const MenuButton* b = screen->FirstButton; b != nullptr; b = b->Next) {
                EXPECT_NE(FindMenuFunction(b->Function), nullptr) << b->Function;
                EXPECT_NE(FindIcon(b->Icon), nullptr) << SymbolNames[b->Id];
            }
        }
    }
    // Lets go of the script, the functions, the record and the pool while the locals behind them
    // still exist. Later tests then find no pointers into freed memory.
    ForgetMenuScript();
    ClearMenuFunctions();
    Record = nullptr;
    ForgetMemoryPool();
}

// Each case makes a change that the builder accepts and the validator must reject. For example,
// pointing options_screen at scr_ctrl keeps every name valid but leaves no way to SCR_SCREEN.
TEST(MenuScriptWriterTest, TheChecksNameEveryFault) {
    const struct {
        const char* name;
        std::function<void(MenuScriptSpec&)> damage;
        // Searched for as a part of the error, so other text may stand around it. Names appear
        // here in upper case.
        const char* fault;
    } cases[] = {
        {"an unregistered button function",
         [](MenuScriptSpec& s) { FindButtonSpec(s, "home_quick")->function = "home_fast"; },
         "the button function HOME_FAST of HOME_QUICK on SCR_HOME is not registered"},
        {"an unregistered screen function",
         [](MenuScriptSpec& s) { FindScreenSpec(s, "scr_mode")->function = "update_moods"; },
         "the screen function UPDATE_MOODS of SCR_MODE is not registered"},
        {"a neighbour on another screen",
         [](MenuScriptSpec& s) { FindButtonSpec(s, "home_quick")->down = "mode_exit"; },
         "HOME_QUICK on SCR_HOME has the neighbour MODE_EXIT, not a button of its screen"},
        {"a back button on another screen",
         [](MenuScriptSpec& s) { s.screens[0].backButton = "mode_exit"; },
         "SCR_HOME names MODE_EXIT, not one of its buttons"},
        {"a kind of 7", [](MenuScriptSpec& s) { FindButtonSpec(s, "home_quit")->kind = 7; },
         "HOME_QUIT on SCR_HOME has the kind 7"},
        {"a change to a button",
         [](MenuScriptSpec& s) { FindButtonSpec(s, "home_options")->target = "home_quit"; },
         "HOME_OPTIONS on SCR_HOME changes to"},
        {"a missing screen",
         [](MenuScriptSpec& s) { FindScreenSpec(s, "scr_cdplay")->name = "scr_cdplayer"; },
         "the screen SCR_CDPLAY is missing"},
        {"a button the code looks for on another screen",
         [](MenuScriptSpec& s) { RenameButton(s, "gtype_car", "gtype_cars"); },
         "the button GTYPE_CAR is missing from SCR_GTYPE"},
        {"a missing icon the code swaps in", [](MenuScriptSpec& s) { s.icons.pop_back(); },
         "the icon ICN_TEAM2_DRIVER is missing"},
        {"a screen nothing leads to",
         [](MenuScriptSpec& s) { FindButtonSpec(s, "options_screen")->target = "scr_ctrl"; },
         "SCR_SCREEN cannot be reached"},
        {"a home screen that is not first",
         [](MenuScriptSpec& s) { std::swap(s.screens[0], s.screens[1]); },
         "the first screen is not SCR_HOME"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one change from showing up in the next.
        MenuScriptSpec script = tools::DefaultMenuScript(0);
        c.damage(script);
        std::string error;
        // Build records a failure of its own if the changed script cannot be written, so a fault
        // caught too early is not taken for a validator result.
        EXPECT_FALSE(tools::ValidateMenuScript(Build(script), &error));
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

// These changes have to stop the builder itself, so no file comes out and the validator is not
// involved. The long names have 22 characters against a limit of 20, 22 against 19 and 10 against
// 9.
TEST(MenuScriptWriterTest, NamesThatDoNotFitOrNameNothingAreRefused) {
    const struct {
        const char* name;
        std::function<void(MenuScriptSpec&)> damage;
        const char* error;
    } cases[] = {
        {"a long symbol",
         [](MenuScriptSpec& s) { FindButtonSpec(s, "home_quit")->name = "home_quit_the_game_now"; },
         "longer than 20"},
        {"a long text", [](MenuScriptSpec& s) { s.icons[0].text = "A TEXT OF TWENTY CHARS"; },
         "longer than 19"},
        {"a long label", [](MenuScriptSpec& s) { s.labels[0].name = "LABELNAMEA"; },
         "longer than 9"},
        {"an unknown neighbour",
         [](MenuScriptSpec& s) { FindButtonSpec(s, "home_quit")->down = "home_nowhere"; },
         "not in the script"},
        {"an unknown label", [](MenuScriptSpec& s) { s.icons[0].normalLabel = "ZZZ"; },
         "not in the script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuScriptSpec script = tools::DefaultMenuScript(0);
        c.damage(script);
        std::string error;
        EXPECT_FALSE(tools::BuildMenuScript(script, &error).has_value());
        // The text is checked as well as the refusal, so a case cannot pass because the builder
        // tripped over something else.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
