// Key names, PC scan codes (set 1) and virtual keys: the one table the back ends and scripts share.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// Virtual keys the game names (and those of the key table's other keys).
enum : unsigned {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_SNAPSHOT = 0x2C,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_LWIN = 0x5B,
    VK_RWIN = 0x5C,
    VK_APPS = 0x5D,
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_OEM_1 = 0xBA,
    VK_OEM_PLUS = 0xBB,
    VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD,
    VK_OEM_PERIOD = 0xBE,
    VK_OEM_2 = 0xBF,
    VK_OEM_3 = 0xC0,
    VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC,
    VK_OEM_6 = 0xDD,
    VK_OEM_7 = 0xDE,
};

struct KeyInfo {
    std::string_view name;  // as written in scripts: "Escape", "Return", "A", "F1", "Left" ...
    uint8_t scanCode;       // PC set 1; extended keys carry 0x80 (Right Ctrl 0x9D, Up 0xC8 ...)
    unsigned vk;            // virtual key of WM_KEYDOWN (both Shift, Ctrl and Alt keys share one)
    int sdlScancode;        // the SDL scancode the sdl back end maps from
};

// Looks a key up by name (case-insensitive) or by scan code; nullptr when unknown.
const KeyInfo* FindKeyByName(std::string_view name);
const KeyInfo* FindKeyByScanCode(uint8_t scanCode);

// The sdl back end's mapping: the key of an SDL scancode; nullptr for keys the game has no use for.
const KeyInfo* FindKeyBySdlScancode(int sdlScancode);

// Every key of the table, for the back ends' mapping tables and tests.
const KeyInfo* KeyTable(int* count);

}  // namespace host
