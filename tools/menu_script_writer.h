// Writer of menu scripts (.MNU): screens, buttons, icons and labels described by name, turned into
// the file the front end loads; the reader back into a description, and the checks every default
// script must pass.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// A label picture: its first tile's sprite name and its tiles.
struct MenuLabelSpec {
    std::string name;  // at most 9 characters; later tiles count the last one up
    int16_t columns = 3;
    int16_t across = 3;
    int16_t down = 1;
};

// The look of a button: its text and its two label pictures (by label name).
struct MenuIconSpec {
    std::string name;  // its symbol
    std::string text;  // at most 19 characters
    std::string normalLabel;
    std::string selectedLabel;
    bool shown = true;
};

struct MenuButtonSpec {
    std::string name;  // its symbol (the id)
    int16_t kind = 1;
    int16_t x = 0;
    int16_t y = 0;
    std::string function;  // BUTTON function, empty for none
    std::string target;    // a screen's name for Param1 (menu_change), empty for param1
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    std::string icon;                   // empty for none
    std::string up, down, left, right;  // neighbours by name, empty for none
    bool enabled = true;
};

struct MenuScreenSpec {
    std::string name;
    std::string function;       // SCREEN function, empty for none
    std::string defaultButton;  // empty for none
    std::string backButton;     // empty for none
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    std::vector<MenuButtonSpec> buttons;
};

// A whole script; its first screen is the home screen.
struct MenuScriptSpec {
    std::vector<MenuLabelSpec> labels;
    std::vector<MenuIconSpec> icons;
    std::vector<MenuScreenSpec> screens;
};

// The file of a script. Symbols are numbered screens first (so that every screen number fits a
// byte), then buttons, then icons, in the order they appear. Nothing, with the reason in
// `error`, when a name is too long or names nothing.
std::optional<std::vector<uint8_t>> BuildMenuScript(const MenuScriptSpec& script,
                                                    std::string* error = nullptr);

// A script file read back into a description (names as the file holds them, upper case); nothing
// when the game's own check refuses the file.
std::optional<MenuScriptSpec> ReadMenuScript(const std::vector<uint8_t>& file,
                                             std::string* error = nullptr);

// The checks of a script the game ships: the game's loader takes it; its first screen is
// scr_home; every screen number fits a byte; every button and screen function is registered;
// every menu_change goes to a screen; kinds are 1 to 6; neighbours, default and back buttons are
// buttons of the same screen; every button's icon exists; every screen, button and icon the code
// looks up is there (buttons on their screens); every screen can be reached from the home
// screen. False with every fault found in `error`.
bool ValidateMenuScript(const std::vector<uint8_t>& file, std::string* error = nullptr);

}  // namespace tools
