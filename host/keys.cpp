// The key table: script names, PC set-1 scan codes, virtual keys and SDL scancodes.
#include "host/keys.h"

#include <SDL_scancode.h>

#include <array>
#include <cstddef>

#include "host/host_internal.h"

namespace host {
namespace {

// Each key has one row, and the look-ups by name, scan code and SDL scancode all answer with a
// pointer into this table. A name is found by walking the rows, while the two numbers index arrays
// that GetIndexes fills from the table on first use. The table is constant and lives as long as
// the program, so the pointers stay valid, need no lock and must not be freed. A new key needs
// only a new row, with a scan code and an SDL scancode that no other row uses.
constexpr KeyInfo KEYS[] = {
    // Letters (virtual key = the capital letter).
    {"A", 0x1E, 'A', SDL_SCANCODE_A},
    {"B", 0x30, 'B', SDL_SCANCODE_B},
    {"C", 0x2E, 'C', SDL_SCANCODE_C},
    {"D", 0x20, 'D', SDL_SCANCODE_D},
    {"E", 0x12, 'E', SDL_SCANCODE_E},
    {"F", 0x21, 'F', SDL_SCANCODE_F},
    {"G", 0x22, 'G', SDL_SCANCODE_G},
    {"H", 0x23, 'H', SDL_SCANCODE_H},
    {"I", 0x17, 'I', SDL_SCANCODE_I},
    {"J", 0x24, 'J', SDL_SCANCODE_J},
    {"K", 0x25, 'K', SDL_SCANCODE_K},
    {"L", 0x26, 'L', SDL_SCANCODE_L},
    {"M", 0x32, 'M', SDL_SCANCODE_M},
    {"N", 0x31, 'N', SDL_SCANCODE_N},
    {"O", 0x18, 'O', SDL_SCANCODE_O},
    {"P", 0x19, 'P', SDL_SCANCODE_P},
    {"Q", 0x10, 'Q', SDL_SCANCODE_Q},
    {"R", 0x13, 'R', SDL_SCANCODE_R},
    {"S", 0x1F, 'S', SDL_SCANCODE_S},
    {"T", 0x14, 'T', SDL_SCANCODE_T},
    {"U", 0x16, 'U', SDL_SCANCODE_U},
    {"V", 0x2F, 'V', SDL_SCANCODE_V},
    {"W", 0x11, 'W', SDL_SCANCODE_W},
    {"X", 0x2D, 'X', SDL_SCANCODE_X},
    {"Y", 0x15, 'Y', SDL_SCANCODE_Y},
    {"Z", 0x2C, 'Z', SDL_SCANCODE_Z},
    // Digits of the main block.
    {"1", 0x02, '1', SDL_SCANCODE_1},
    {"2", 0x03, '2', SDL_SCANCODE_2},
    {"3", 0x04, '3', SDL_SCANCODE_3},
    {"4", 0x05, '4', SDL_SCANCODE_4},
    {"5", 0x06, '5', SDL_SCANCODE_5},
    {"6", 0x07, '6', SDL_SCANCODE_6},
    {"7", 0x08, '7', SDL_SCANCODE_7},
    {"8", 0x09, '8', SDL_SCANCODE_8},
    {"9", 0x0A, '9', SDL_SCANCODE_9},
    {"0", 0x0B, '0', SDL_SCANCODE_0},
    // Function keys.
    {"F1", 0x3B, VK_F1 + 0, SDL_SCANCODE_F1},
    {"F2", 0x3C, VK_F1 + 1, SDL_SCANCODE_F2},
    {"F3", 0x3D, VK_F1 + 2, SDL_SCANCODE_F3},
    {"F4", 0x3E, VK_F1 + 3, SDL_SCANCODE_F4},
    {"F5", 0x3F, VK_F1 + 4, SDL_SCANCODE_F5},
    {"F6", 0x40, VK_F1 + 5, SDL_SCANCODE_F6},
    {"F7", 0x41, VK_F1 + 6, SDL_SCANCODE_F7},
    {"F8", 0x42, VK_F1 + 7, SDL_SCANCODE_F8},
    {"F9", 0x43, VK_F1 + 8, SDL_SCANCODE_F9},
    {"F10", 0x44, VK_F1 + 9, SDL_SCANCODE_F10},
    {"F11", 0x57, VK_F1 + 10, SDL_SCANCODE_F11},
    {"F12", 0x58, VK_F1 + 11, SDL_SCANCODE_F12},
    // Editing and control keys.
    {"Escape", 0x01, VK_ESCAPE, SDL_SCANCODE_ESCAPE},
    {"Backspace", 0x0E, VK_BACK, SDL_SCANCODE_BACKSPACE},
    {"Tab", 0x0F, VK_TAB, SDL_SCANCODE_TAB},
    {"Return", 0x1C, VK_RETURN, SDL_SCANCODE_RETURN},
    {"Space", 0x39, VK_SPACE, SDL_SCANCODE_SPACE},
    {"CapsLock", 0x3A, VK_CAPITAL, SDL_SCANCODE_CAPSLOCK},
    {"LeftShift", 0x2A, VK_SHIFT, SDL_SCANCODE_LSHIFT},
    {"RightShift", 0x36, VK_SHIFT, SDL_SCANCODE_RSHIFT},
    {"LeftCtrl", 0x1D, VK_CONTROL, SDL_SCANCODE_LCTRL},
    {"RightCtrl", 0x9D, VK_CONTROL, SDL_SCANCODE_RCTRL},
    {"LeftAlt", 0x38, VK_MENU, SDL_SCANCODE_LALT},
    {"RightAlt", 0xB8, VK_MENU, SDL_SCANCODE_RALT},
    {"LeftWindows", 0xDB, VK_LWIN, SDL_SCANCODE_LGUI},
    {"RightWindows", 0xDC, VK_RWIN, SDL_SCANCODE_RGUI},
    {"Menu", 0xDD, VK_APPS, SDL_SCANCODE_APPLICATION},
    {"PrintScreen", 0xB7, VK_SNAPSHOT, SDL_SCANCODE_PRINTSCREEN},
    {"ScrollLock", 0x46, VK_SCROLL, SDL_SCANCODE_SCROLLLOCK},
    {"Pause", 0xC5, VK_PAUSE, SDL_SCANCODE_PAUSE},
    {"Insert", 0xD2, VK_INSERT, SDL_SCANCODE_INSERT},
    {"Delete", 0xD3, VK_DELETE, SDL_SCANCODE_DELETE},
    {"Home", 0xC7, VK_HOME, SDL_SCANCODE_HOME},
    {"End", 0xCF, VK_END, SDL_SCANCODE_END},
    {"PageUp", 0xC9, VK_PRIOR, SDL_SCANCODE_PAGEUP},
    {"PageDown", 0xD1, VK_NEXT, SDL_SCANCODE_PAGEDOWN},
    {"Up", 0xC8, VK_UP, SDL_SCANCODE_UP},
    {"Down", 0xD0, VK_DOWN, SDL_SCANCODE_DOWN},
    {"Left", 0xCB, VK_LEFT, SDL_SCANCODE_LEFT},
    {"Right", 0xCD, VK_RIGHT, SDL_SCANCODE_RIGHT},
    // Keypad.
    {"NumLock", 0x45, VK_NUMLOCK, SDL_SCANCODE_NUMLOCKCLEAR},
    {"Keypad0", 0x52, VK_NUMPAD0 + 0, SDL_SCANCODE_KP_0},
    {"Keypad1", 0x4F, VK_NUMPAD0 + 1, SDL_SCANCODE_KP_1},
    {"Keypad2", 0x50, VK_NUMPAD0 + 2, SDL_SCANCODE_KP_2},
    {"Keypad3", 0x51, VK_NUMPAD0 + 3, SDL_SCANCODE_KP_3},
    {"Keypad4", 0x4B, VK_NUMPAD0 + 4, SDL_SCANCODE_KP_4},
    {"Keypad5", 0x4C, VK_NUMPAD0 + 5, SDL_SCANCODE_KP_5},
    {"Keypad6", 0x4D, VK_NUMPAD0 + 6, SDL_SCANCODE_KP_6},
    {"Keypad7", 0x47, VK_NUMPAD0 + 7, SDL_SCANCODE_KP_7},
    {"Keypad8", 0x48, VK_NUMPAD0 + 8, SDL_SCANCODE_KP_8},
    {"Keypad9", 0x49, VK_NUMPAD0 + 9, SDL_SCANCODE_KP_9},
    {"KeypadPeriod", 0x53, VK_DECIMAL, SDL_SCANCODE_KP_PERIOD},
    {"KeypadPlus", 0x4E, VK_ADD, SDL_SCANCODE_KP_PLUS},
    {"KeypadMinus", 0x4A, VK_SUBTRACT, SDL_SCANCODE_KP_MINUS},
    {"KeypadMultiply", 0x37, VK_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY},
    {"KeypadDivide", 0xB5, VK_DIVIDE, SDL_SCANCODE_KP_DIVIDE},
    {"KeypadEnter", 0x9C, VK_RETURN, SDL_SCANCODE_KP_ENTER},
    // Punctuation of a US layout (the scan code is the key's place, not its printed sign).
    {"Minus", 0x0C, VK_OEM_MINUS, SDL_SCANCODE_MINUS},
    {"Equals", 0x0D, VK_OEM_PLUS, SDL_SCANCODE_EQUALS},
    {"LeftBracket", 0x1A, VK_OEM_4, SDL_SCANCODE_LEFTBRACKET},
    {"RightBracket", 0x1B, VK_OEM_6, SDL_SCANCODE_RIGHTBRACKET},
    {"Semicolon", 0x27, VK_OEM_1, SDL_SCANCODE_SEMICOLON},
    {"Apostrophe", 0x28, VK_OEM_7, SDL_SCANCODE_APOSTROPHE},
    {"Grave", 0x29, VK_OEM_3, SDL_SCANCODE_GRAVE},
    {"Backslash", 0x2B, VK_OEM_5, SDL_SCANCODE_BACKSLASH},
    {"Comma", 0x33, VK_OEM_COMMA, SDL_SCANCODE_COMMA},
    {"Period", 0x34, VK_OEM_PERIOD, SDL_SCANCODE_PERIOD},
    {"Slash", 0x35, VK_OEM_2, SDL_SCANCODE_SLASH},
};
// Worked out from the array, so KeyTable and the button count in GetKeyboardCaps follow when a row
// is added. The rows now number 104: 26 letters, 10 digits, 12 function keys, 28 editing and
// control keys, 17 on the keypad and 11 for punctuation.
constexpr int KEY_COUNT = static_cast<int>(sizeof(KEYS) / sizeof(KEYS[0]));

// Reverse look-ups, built once from the table.
struct Indexes {
    // With 256 slots, every uint8_t is a valid index. Slots without a row, such as 0x00, stay
    // null, and that null is what the look-up returns.
    std::array<const KeyInfo*, 256> byScanCode{};
    std::array<const KeyInfo*, SDL_NUM_SCANCODES> bySdl{};
    // The member initialisers set every slot to null before this pass fills in the known keys. If
    // two rows shared a code, the later one would silently take the slot.
    Indexes() {
        for (const KeyInfo& key : KEYS) {
            // The address is that of the row itself, because the loop variable is a reference; a
            // copy would leave the pointer dangling.
            byScanCode[key.scanCode] = &key;
            // SDL numbers its unknown scancode 0, so slot 0 stays null. A row outside the range is
            // left out of this index only and can still be found by name or scan code.
            if (key.sdlScancode > 0 && key.sdlScancode < SDL_NUM_SCANCODES)
                bySdl[static_cast<size_t>(key.sdlScancode)] = &key;
        }
    }
};

const Indexes& GetIndexes() {
    // Built on the first call. The language lets one thread run the constructor while others wait,
    // and the arrays are not written afterwards, so look-ups need no lock.
    static const Indexes indexes;
    return indexes;
}

}  // namespace

// Goes through the rows in table order and stops at the first match. There is no such look-up by
// virtual key, because that number does not single out a row: LeftShift and RightShift share
// VK_SHIFT, and Return and KeypadEnter share VK_RETURN.
const KeyInfo* FindKeyByName(std::string_view name) {
    for (const KeyInfo& key : KEYS)
        if (detail::EqualNoCase(key.name, name)) return &key;
    return nullptr;
}

const KeyInfo* FindKeyByScanCode(uint8_t scanCode) {
    // No range check is needed, as the argument cannot exceed 255. The 0x80 bit keeps extended
    // keys apart: 0x1D gives LeftCtrl and 0x9D gives RightCtrl.
    return GetIndexes().byScanCode[scanCode];
}

const KeyInfo* FindKeyBySdlScancode(int sdlScancode) {
    // Unlike a scan code, this int can lie outside the array. A negative value would turn into a
    // huge index in the cast below, so it has to be stopped here.
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return nullptr;
    return GetIndexes().bySdl[static_cast<size_t>(sdlScancode)];
}

// The rows lie one after another with no end marker, so a caller that walks them needs the count.
// A caller that wants only the first row's address may pass null.
const KeyInfo* KeyTable(int* count) {
    if (count) *count = KEY_COUNT;
    return KEYS;
}

}  // namespace host
