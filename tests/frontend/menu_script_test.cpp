// Menu scripts: linking, the checks of a damaged file, the look-ups, and the choice of the script
// by language with its fall-back.
#include "frontend/engine/menu_script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/engine/front_end.h"
#include "frontend/engine/screen_engine.h"
#include "frontend/engine/widgets.h"
#include "host/headless/headless.h"
#include "platform/game_record.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "tests/support/data_root_pool.h"
#include "tools/menu_script_writer.h"
#include "tools/resource_set_writer.h"

namespace {

using tools::MenuButtonSpec;
using tools::MenuScreenSpec;
using tools::MenuScriptSpec;

// Neighbours are not parameters: up and down keep the defaults of MenuButtonSpec unless the caller
// sets them afterwards. An empty function, icon or target leaves that name out of the script.
MenuButtonSpec Button(const char* name, int16_t kind, int16_t x, int16_t y, const char* function,
                      const char* icon, const char* target = "") {
    MenuButtonSpec button;
    button.name = name;
    button.kind = kind;
    button.x = x;
    button.y = y;
    button.function = function;
    button.icon = icon;
    button.target = target;
    return button;
}

MenuScreenSpec Screen(const char* name, const char* function, const char* defaultButton,
                      const char* backButton) {
    MenuScreenSpec screen;
    screen.name = name;
    screen.function = function;
    screen.defaultButton = defaultButton;
    screen.backButton = backButton;
    return screen;
}

// Three screens: a home screen of three buttons in a column, a screen without buttons, and a
// last one of one button.
MenuScriptSpec SmallScript() {
    // The parts add up to the 11 symbols the fixture counts on: 3 screens, 4 buttons and 4 icons.
    // A name added here shifts the later symbol numbers and the record offsets that the damage
    // tests patch.
    MenuScriptSpec script;
    script.labels = {{"PLAINA"}, {"LITA"}};
    for (const char* icon : {"icn_one", "icn_two", "icn_three", "icn_far"})
        script.icons.push_back({icon, std::string("Text of ") + icon, "PLAINA", "LITA"});
    MenuScreenSpec home = Screen("scr_home", "home_fn", "b_one", "b_three");
    // The mixed case of One_Fn is deliberate: the linking test expects ONE_FN back, which shows
    // that function names are raised to upper case.
    MenuButtonSpec one = Button("b_one", 1, 100, 60, "One_Fn", "icn_one");
    one.down = "b_two";
    MenuButtonSpec two = Button("b_two", 2, 100, 76, "two_fn", "icn_two");
    two.up = "b_one";
    two.down = "b_three";
    // This is the one button with a target. The linked record must carry the symbol number of
    // scr_last in Param1.
    MenuButtonSpec three = Button("b_three", 5, 100, 92, "menu_change", "icn_three", "scr_last");
    three.up = "b_two";
    home.buttons = {one, two, three};
    MenuScreenSpec last = Screen("scr_last", "", "b_far", "");
    last.buttons = {Button("b_far", 1, 300, 60, "", "icn_far")};
    script.screens = {home, Screen("scr_empty", "", "", ""), last};
    return script;
}

// A failed build is reported with EXPECT, so the test goes on with an empty file and fails again
// at its own link step. The writer's error text is printed with the first failure.
std::vector<uint8_t> Bytes(const MenuScriptSpec& script) {
    std::string error;
    const auto file = tools::BuildMenuScript(script, &error);
    EXPECT_TRUE(file.has_value()) << error;
    return file.value_or(std::vector<uint8_t>{});
}

// Overwrites two bytes in place. memcpy is used because a field may lie at an odd offset in the
// byte vector; the caller must keep at + 2 within the file, as nothing is checked here.
void PutI16(std::vector<uint8_t>& file, size_t at, int16_t value) {
    std::memcpy(file.data() + at, &value, sizeof value);
}

void PutU32(std::vector<uint8_t>& file, size_t at, uint32_t value) {
    std::memcpy(file.data() + at, &value, sizeof value);
}

// Owns the pool and the game record for one test. The linked script lives in globals such as
// ScreenList and SymbolCount, so both set-up and tear-down forget it, and no test sees the script
// of the one before.
class MenuScriptTest : public testing_support::DataRootPoolTest {
protected:
    void SetUp() override {
        StartPool(256);
        record = GameRecord{};
        // The global points into this fixture object, which is why TearDown clears it before the
        // object goes away.
        Record = &record;
        ForgetMenuScript();
    }
    void TearDown() override {
        // The script is forgotten while the pool still stands; StopPool comes last.
        ForgetMenuScript();
        Record = nullptr;
        StopPool();
    }

    // Where the small script's parts lie.
    static constexpr size_t LABELS = 2, ICONS = 4, SYMBOLS = 11;
    // The file runs header, labels, icons, then each screen record followed directly by its
    // buttons. With 2 labels the icons begin 2 label records after the header.
    static constexpr size_t ICONS_AT = MENU_SCRIPT_HEADER_SIZE + LABELS * sizeof(MenuLabelRecord);
    static constexpr size_t HOME_AT = ICONS_AT + ICONS * sizeof(MenuIconRecord);
    // The home screen is the first screen, so its first button b_one starts right behind the home
    // record.
    static constexpr size_t FIRST_BUTTON_AT = HOME_AT + sizeof(MenuScreenRecord);

    GameRecord record{};
};

TEST_F(MenuScriptTest, LinksScreensButtonsIconsAndSymbols) {
    const std::vector<uint8_t> file = Bytes(SmallScript());
    // Leaves a stale history behind on purpose: linking has to bring the depth back from 5 to 0
    // and clear the entry 9, as checked further down.
    record.ScreenHistoryDepth = 5;
    record.ScreenHistory[0] = 9;
    char reason[160] = "";
    ASSERT_EQ(
        LinkMenuScript(file.data(), static_cast<uint32_t>(file.size()), reason, sizeof reason), 1)
        << reason;

    EXPECT_EQ(ScreenCount, 3u);
    EXPECT_EQ(IconCount, 4u);
    EXPECT_EQ(LabelCount, 2u);
    EXPECT_EQ(SymbolCount, SYMBOLS);
    // Screens are numbered first, then buttons, then icons.
    EXPECT_EQ(FindSymbolNumber("scr_home"), 0);
    // The numbers are 0 to 2 for screens, 3 to 6 for buttons and 7 to 10 for icons, so the last
    // icon gets 10. This look-up is in upper case and the others are in lower case; both must
    // match.
    EXPECT_EQ(FindSymbolNumber("SCR_LAST"), 2);
    EXPECT_EQ(FindSymbolNumber("b_one"), 3);
    EXPECT_EQ(FindSymbolNumber("icn_far"), 10);
    EXPECT_EQ(FindSymbolNumber("nowhere"), MENU_NO_SYMBOL);

    // Linking also makes the first screen current, with its default button already selected.
    ASSERT_EQ(CurrentScreen, ScreenList);
    EXPECT_EQ(CurrentScreen->Selected, FindSymbolNumber("b_one"));
    EXPECT_EQ(CurrentScreen->BackButton, FindSymbolNumber("b_three"));
    EXPECT_STREQ(CurrentScreen->Function, "HOME_FN");
    EXPECT_EQ(record.ScreenHistoryDepth, 0);
    EXPECT_EQ(uint16_t{record.ScreenHistory[0]}, 0);

    const MenuButton* one = ScreenList->FirstButton;
    ASSERT_NE(one, nullptr);
    EXPECT_STREQ(one->Function, "ONE_FN");
    ASSERT_NE(one->Next, nullptr);
    EXPECT_EQ(one->Next->Kind, 2);
    ASSERT_NE(one->Next->Next, nullptr);
    // The chain of a screen ends after its own buttons: b_three is the third, and b_far of the
    // last screen must not be joined to it.
    EXPECT_EQ(one->Next->Next->Next, nullptr);
    EXPECT_EQ(one->Next->Next->Param1, static_cast<uint32_t>(FindSymbolNumber("scr_last")));
    // b_one was given no upper neighbour, and an unset name arrives as MENU_NO_SYMBOL instead of
    // as number 0, which would be scr_home.
    EXPECT_EQ(one->Up, MENU_NO_SYMBOL);
    EXPECT_EQ(one->Down, FindSymbolNumber("b_two"));

    // A screen without buttons still leads on to the record after it.
    const MenuScreen* empty = ScreenList->NextScreen;
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->ButtonCount, 0);
    EXPECT_EQ(empty->FirstButton, nullptr);
    ASSERT_NE(empty->NextScreen, nullptr);
    EXPECT_EQ(empty->NextScreen->Number, FindSymbolNumber("scr_last"));
    EXPECT_EQ(empty->NextScreen->NextScreen, nullptr);
    EXPECT_EQ(empty->NextScreen->FirstButton->X, 300);

    // Walks the chain to its null end, so a broken or endless Next link shows here even when
    // IconCount is right.
    int icons = 0;
    for (const MenuIcon* icon = IconList; icon != nullptr; icon = icon->Next) ++icons;
    EXPECT_EQ(icons, 4);
    EXPECT_STREQ(FindIcon(FindSymbolNumber("icn_two"))->Text, "Text of icn_two");
    EXPECT_STREQ(FindIcon(FindSymbolNumber("icn_two"))->Name, "ICN_TWO");
    // Screens, buttons and icons share one number range, so the number of a button is a valid
    // symbol but must not find an icon.
    EXPECT_EQ(FindIcon(FindSymbolNumber("b_two")), nullptr);
    EXPECT_STREQ(LabelTable[1].Name, "LITA");
    // There is one text slot for each of the 11 symbols, not one for each of the 4 buttons, so a
    // slot can be indexed by symbol number directly.
    EXPECT_EQ(ButtonTextSlotCount, SYMBOLS);
}

// Each case damages one thing in a good file and names a piece of the reason expected. The check
// and the link must both refuse it, and the link must leave the script in use untouched.
TEST_F(MenuScriptTest, DamagedScriptsAreRefusedWithTheirReason) {
    const std::vector<uint8_t> good = Bytes(SmallScript());
    // The file ends with a 4-byte symbol count and the names after it. Stepping back over 11 names
    // and 4 more bytes gives the offset of the count, not of the first name.
    const size_t symbolsAt = good.size() - SYMBOLS * MENU_SYMBOL_SIZE - 4;
    const size_t iconField = ICONS_AT;
    const size_t buttonField = FIRST_BUTTON_AT;
    struct Case {
        const char* name;
        void (*damage)(std::vector<uint8_t>&, size_t symbolsAt, size_t icon, size_t button);
        const char* reason;
    };
    // The damage functions are plain function pointers, so the lambdas capture nothing and get the
    // offsets as arguments. The header cases patch the icon count at byte 0, the screen count at 4
    // and the label count at 8. An icon count of 0xFFFFFFFF makes a table size that no longer fits
    // in 32 bits, so a size that wrapped round would let the file through.
    const Case cases[] = {
        {"shorter than the header", [](auto& f, size_t, size_t, size_t) { f.resize(8); },
         "shorter than its 12-byte header"},
        {"labels past the end", [](auto& f, size_t, size_t, size_t) { PutU32(f, 8, 1000000); },
         "need more than"},
        {"icons past 32 bits", [](auto& f, size_t, size_t, size_t) { PutU32(f, 0, 0xFFFFFFFFu); },
         "need more than"},
        {"no screens", [](auto& f, size_t, size_t, size_t) { PutU32(f, 4, 0); }, "has no screens"},
        {"more screens than bytes", [](auto& f, size_t, size_t, size_t) { PutU32(f, 4, 50); },
         "ends inside"},
        {"a negative button count",
         [](auto& f, size_t, size_t, size_t) {
             PutI16(f, HOME_AT + offsetof(MenuScreenRecord, ButtonCount), -1);
         },
         "has -1 buttons"},
        {"buttons past the end",
         [](auto& f, size_t, size_t, size_t) {
             // 30000 is a valid positive value for the field, so it has to be refused by comparing
             // the size of the buttons with the bytes left, not by its sign.
             PutI16(f, HOME_AT + offsetof(MenuScreenRecord, ButtonCount), 30000);
         },
         "ends inside the 30000 buttons"},
        {"symbols past the end", [](auto& f, size_t at, size_t, size_t) { PutU32(f, at, 12); },
         "ends inside its 12 symbol names"},
        {"more symbols than numbers",
         [](auto& f, size_t at, size_t, size_t) { PutU32(f, at, 40000); }, "more than 32767"},
        {"bytes after the symbols", [](auto& f, size_t, size_t, size_t) { f.resize(f.size() + 3); },
         "3 bytes after"},
        {"a label past the table",
         [](auto& f, size_t, size_t icon, size_t) {
             // Two labels are numbered 0 and 1, so 2 is the first value past the table.
             PutI16(f, icon + offsetof(MenuIconRecord, NormalLabel), 2);
         },
         "names label 2 of its 2"},
        {"a negative label",
         [](auto& f, size_t, size_t icon, size_t) {
             PutI16(f, icon + offsetof(MenuIconRecord, SelectedLabel), -1);
         },
         "names label -1"},
        {"an icon id past the symbols",
         [](auto& f, size_t, size_t icon, size_t) {
             // SYMBOLS is 11 and the numbers run from 0 to 10, so this is the smallest id that
             // must be refused.
             PutI16(f, icon + offsetof(MenuIconRecord, Id), SYMBOLS);
         },
         "icon 0 has the id 11"},
        {"a screen numbered -1",
         [](auto& f, size_t, size_t, size_t) {
             // A record's own number must name a real symbol. The value -1 is refused here, while
             // the references to other records are tried with -2.
             PutI16(f, HOME_AT + offsetof(MenuScreenRecord, Number), -1);
         },
         "screen 0 has the number -1"},
        {"a back button past the symbols",
         [](auto& f, size_t, size_t, size_t) {
             PutI16(f, HOME_AT + offsetof(MenuScreenRecord, BackButton), 99);
         },
         "back button 99"},
        {"a default button below -1",
         [](auto& f, size_t, size_t, size_t) {
             PutI16(f, HOME_AT + offsetof(MenuScreenRecord, DefaultButton), -2);
         },
         "default button -2"},
        {"a button id of -1",
         [](auto& f, size_t, size_t, size_t button) {
             PutI16(f, button + offsetof(MenuButtonRecord, Id), -1);
         },
         "has the id -1"},
        {"a neighbour past the symbols",
         [](auto& f, size_t, size_t, size_t button) {
             PutI16(f, button + offsetof(MenuButtonRecord, Down), 9999);
         },
         "the down 9999"},
        {"an icon below -1",
         [](auto& f, size_t, size_t, size_t button) {
             PutI16(f, button + offsetof(MenuButtonRecord, Icon), -2);
         },
         "the icon -2"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since all cases run through the same assertions.
        SCOPED_TRACE(c.name);
        // The good script stays current when a damaged one is refused.
        ForgetMenuScript();
        char reason[160] = "";
        ASSERT_EQ(
            LinkMenuScript(good.data(), static_cast<uint32_t>(good.size()), reason, sizeof reason),
            1);
        // The address of the good screen list is kept to compare with after the refusal. A link
        // that cleared or replaced the globals before it had finished checking would change it.
        MenuScreen* before = ScreenList;
        // Each case damages a fresh copy, so the damage of earlier cases does not add up.
        std::vector<uint8_t> file = good;
        c.damage(file, symbolsAt, iconField, buttonField);
        EXPECT_EQ(
            CheckMenuScript(file.data(), static_cast<uint32_t>(file.size()), reason, sizeof reason),
            0);
        // Only a part of the message is compared, which leaves the rest of the wording free to
        // change.
        EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(
            LinkMenuScript(file.data(), static_cast<uint32_t>(file.size()), reason, sizeof reason),
            0);
        EXPECT_EQ(ScreenList, before);
        EXPECT_EQ(SymbolCount, SYMBOLS);
    }
}

TEST_F(MenuScriptTest, NameFieldsAreReadToTheirWidthOnly) {
    std::vector<uint8_t> file = Bytes(SmallScript());
    // Fill the last symbol, an icon's text and a function with letters to the end of the field,
    // leaving no zero; the bytes after each are those of the next field.
    const size_t lastSymbol = file.size() - MENU_SYMBOL_SIZE;
    // Overwrites the name of icn_far. Linking still succeeds because the records refer to symbols
    // by number, and number 10 exists whatever its name is.
    std::memset(file.data() + lastSymbol, 'q', MENU_SYMBOL_SIZE);
    std::memset(file.data() + ICONS_AT + offsetof(MenuIconRecord, Text), 'T',
                MENU_ICON_TEXT_LENGTH);
    std::memset(file.data() + ICONS_AT + offsetof(MenuIconRecord, Name), 'n',
                MENU_ICON_NAME_LENGTH);
    std::memset(file.data() + FIRST_BUTTON_AT + offsetof(MenuButtonRecord, Function), 'f',
                MENU_NAME_LENGTH);
    char reason[160] = "";
    ASSERT_EQ(
        LinkMenuScript(file.data(), static_cast<uint32_t>(file.size()), reason, sizeof reason), 1)
        << reason;
    // The letters come back in upper case and cut at the field width of 20. A read that ran on to
    // the next zero would pick up bytes of the following field.
    const std::string twenty(20, 'Q');
    EXPECT_EQ(std::string(SymbolNames[SYMBOLS - 1]), twenty);
    EXPECT_EQ(FindSymbolNumber(std::string(20, 'q').c_str()), static_cast<int16_t>(SYMBOLS - 1));
    // A name one letter too long must miss. Cutting the searched name to 20 letters before
    // comparing would wrongly find symbol 10.
    EXPECT_EQ(FindSymbolNumber(std::string(21, 'q').c_str()), MENU_NO_SYMBOL);
    EXPECT_EQ(std::string(IconList->Text), std::string(20, 'T'));
    EXPECT_EQ(std::string(IconList->Name), std::string(28, 'N'));
    EXPECT_EQ(std::string(ScreenList->FirstButton->Function), std::string(20, 'F'));
}

TEST_F(MenuScriptTest, LowerCaseNamesAreFoundAndUpperCasedInPlace) {
    const std::vector<uint8_t> file = Bytes(SmallScript());
    // The reason buffer may be null with size 0 when the caller does not want the text.
    ASSERT_EQ(LinkMenuScript(file.data(), static_cast<uint32_t>(file.size()), nullptr, 0), 1);
    // This has to be an array and not a pointer to a literal, because the look-up writes the
    // upper-case letters back into it.
    char name[] = "Scr_Empty";
    EXPECT_EQ(FindSymbolNumber(name), 1);
    EXPECT_STREQ(name, "SCR_EMPTY");
}

TEST_F(MenuScriptTest, LooksUpScreensButtonsAndSwapsIcons) {
    const std::vector<uint8_t> file = Bytes(SmallScript());
    ASSERT_EQ(LinkMenuScript(file.data(), static_cast<uint32_t>(file.size()), nullptr, 0), 1);
    EXPECT_EQ(FindScreen(FindSymbolNumber("scr_last")), ScreenList->NextScreen->NextScreen);
    EXPECT_EQ(FindButton(FindSymbolNumber("b_two")), ScreenList->FirstButton->Next);
    EXPECT_EQ(FindButton(FindSymbolNumber("b_far")), nullptr);  // not on the current screen
    // Empties the log first, so the message found below must come from the failed look-up and not
    // from an earlier one.
    messages.clear();
    EXPECT_EQ(FindScreen(FindSymbolNumber("b_one")), nullptr);
    EXPECT_TRUE(Logged("Can't convert screen number to pointer"));

    MenuButton* far = ScreenList->NextScreen->NextScreen->FirstButton;
    // The icon is changed on scr_last while scr_home is current: the names are looked up across
    // screens, unlike FindButton above.
    SetButtonIcon("scr_last", "b_far", "icn_two");
    EXPECT_EQ(far->Icon, FindSymbolNumber("icn_two"));
    // Each row has one unknown name: the screen, the button or the icon. In the first two rows
    // icn_one exists, so a call that ignored the missing name would change the icon and be seen.
    for (const auto& names : {std::vector<const char*>{"scr_gone", "b_far", "icn_one"},
                              {"scr_last", "b_gone", "icn_one"},
                              {"scr_last", "b_far", "icn_gone"}}) {
        SetButtonIcon(names[0], names[1], names[2]);
        EXPECT_EQ(far->Icon, FindSymbolNumber("icn_two"));
    }
}

TEST(MenuScriptNameTest, LanguageCodesChooseTheirScript) {
    // Code 5 is the last with a script of its own. From 6 on the name is that of language 0, so
    // the name can be asked for with any code.
    const struct {
        uint32_t language;
        const char* file;
    } cases[] = {{0, "FE0.MNU"}, {1, "FE1.MNU"}, {4, "FE4.MNU"},
                 {5, "FE5.MNU"}, {6, "FE0.MNU"}, {255, "FE0.MNU"}};
    for (const auto& c : cases) EXPECT_STREQ(MenuScriptName(c.language), c.file) << c.language;
}

// The front end's choice of script from the FRONTEND set, with a refused one falling back.
class MenuScriptChoiceTest : public MenuScriptTest {
protected:
    void SetUp() override {
        MenuScriptTest::SetUp();
        // The host is started after the pool and the record and goes down before them in TearDown.
        // Its data root is the test's own directory, where WriteScripts puts the FRONTEND set.
        host_ = std::make_unique<testing_support::HeadlessHost>(
            testing_support::HeadlessSettings(dir.path()));
        host::headless::ClearMessageBoxes();
    }
    void TearDown() override {
        host_.reset();
        MenuScriptTest::TearDown();
    }
    void WriteScripts(const std::vector<tools::ResourceEntry>& entries) {
        std::string error;
        // ASSERT returns from this helper only; the test that called it carries on and then fails
        // on the missing set.
        ASSERT_TRUE(tools::WriteResourceSet(dir.File("FRONTEND"), "FRONTEND", entries, &error))
            << error;
    }
    // A script whose first screen has a name of its own.
    static std::vector<uint8_t> Marked(const char* home) {
        MenuScriptSpec script = SmallScript();
        // The first screen gets symbol number 0, so its name tells afterwards which language's
        // script was linked.
        script.screens[0].name = home;
        return Bytes(script);
    }
    std::unique_ptr<testing_support::HeadlessHost> host_;
};

TEST_F(MenuScriptChoiceTest, ARefusedScriptFallsBackToTheFirstLanguage) {
    std::vector<uint8_t> damaged = Marked("scr_french");
    // Cutting 5 bytes shortens the last symbol name. The tables before it stay whole, so the
    // refusal comes from the symbol names.
    damaged.resize(damaged.size() - 5);
    WriteScripts({{"FE0.MNU", Marked("scr_english")},
                  {"FE2.MNU", Marked("scr_german")},
                  {"FE3.MNU", damaged}});
    // Language 3 has a damaged file and 1 has none: both fall back and show a box. Language 9 also
    // ends in the English script but without a box, because its script name is FE0.MNU from the
    // start.
    const struct {
        uint8_t language;
        const char* home;
        const char* box;  // the error box shown, or nullptr
    } cases[] = {
        {2, "SCR_GERMAN", nullptr},
        {3, "SCR_ENGLISH", "Menu script FE3.MNU cannot be used: it ends inside its"},
        {1, "SCR_ENGLISH", "Menu script FE1.MNU is missing or cannot be read"},
        {9, "SCR_ENGLISH", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Every round starts over with the pool, the resource directory, the message boxes and the
        // record, so a script or box of the previous language cannot satisfy the checks.
        InitMemoryPool(nullptr, 0);
        SetResourceDir("FRONTEND");
        host::headless::ClearMessageBoxes();
        record = GameRecord{};
        record.Language = c.language;
        record.LoadDefaults = 1;
        SetupFrontEnd();
        ASSERT_NE(ScreenList, nullptr);
        EXPECT_STREQ(SymbolNames[ScreenList->Number], c.home);
        const auto boxes = host::headless::MessageBoxes();
        if (c.box == nullptr) {
            EXPECT_TRUE(boxes.empty());
        } else {
            // Exactly one box: the refused file is reported, and the successful fall-back adds
            // nothing.
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "Error");
            EXPECT_NE(boxes[0].text.find(c.box), std::string::npos) << boxes[0].text;
        }
    }
}

TEST_F(MenuScriptChoiceTest, WithoutAnyScriptThereAreNoMenus) {
    // The set holds a good script, but for language 1. Language 0 is itself the fall-back, so
    // there is nothing further to try, the lists stay null and a single box is shown.
    WriteScripts({{"FE1.MNU", Marked("scr_french")}});
    record.Language = 0;
    SetResourceDir("FRONTEND");
    SetupFrontEnd();
    EXPECT_EQ(ScreenList, nullptr);
    EXPECT_EQ(CurrentScreen, nullptr);
    EXPECT_EQ(host::headless::MessageBoxes().size(), 1u);
}

}  // namespace
