// Key names, PC scan codes (set 1) and virtual keys: the one table the back ends and scripts share.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// Virtual keys the game names.
enum : unsigned {
    VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
    VK_MENU = 0x12, VK_PAUSE = 0x13, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_LEFT = 0x25,
    VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
};

struct KeyInfo {
    std::string_view name;  // as written in scripts: "Escape", "Return", "A", "F1", "Left" ...
    uint8_t scanCode;       // PC set 1; extended keys carry 0x80 (Right Ctrl 0x9D, Up 0xC8 ...)
    unsigned vk;            // virtual key of WM_KEYDOWN
};

// Looks a key up by name (case-insensitive) or by scan code; nullptr when unknown.
const KeyInfo* FindKeyByName(std::string_view name);
const KeyInfo* FindKeyByScanCode(uint8_t scanCode);

// Every key of the table, for the back ends' mapping tables and tests.
const KeyInfo* KeyTable(int* count);

}  // namespace host
