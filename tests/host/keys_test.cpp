// The key table: names, scan codes, virtual keys and SDL scancodes agree and are unique.
#include "host/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/keyboard.h"

namespace {

// These tests check the key table against itself, then against a list of known keys, and finally
// the key state that is indexed by its scan codes. Each table entry must be found again by name,
// scan code and SDL scancode, which works only if all three are unique. The known keys pin actual
// values, since a table could be consistent and still wrong.
TEST(Keys, TableIsUniqueAndConsistent) {
    int count = 0;
    const host::KeyInfo* table = host::KeyTable(&count);
    ASSERT_GT(count, 100);
    std::set<std::string> names;
    std::set<int> scanCodes, sdlCodes;
    for (int i = 0; i < count; ++i) {
        // This must be a reference: the lookups below are compared with the entry's address, which
        // a copy would not share.
        const host::KeyInfo& k = table[i];
        SCOPED_TRACE(std::string(k.name));
        // The second member of the result is false when the value was already in the set, so a
        // duplicate fails here.
        EXPECT_TRUE(names.insert(std::string(k.name)).second);
        EXPECT_TRUE(scanCodes.insert(k.scanCode).second);
        EXPECT_TRUE(sdlCodes.insert(k.sdlScancode).second);
        EXPECT_NE(k.scanCode, 0);
        // Virtual keys are not checked for uniqueness because keys share them: both Ctrl keys give
        // VK_CONTROL, and Return and KeypadEnter both give VK_RETURN.
        EXPECT_NE(k.vk, 0u);
        EXPECT_EQ(host::FindKeyByScanCode(k.scanCode), &k);
        EXPECT_EQ(host::FindKeyBySdlScancode(k.sdlScancode), &k);
        EXPECT_EQ(host::FindKeyByName(k.name), &k);
    }
}

TEST(Keys, KnownKeys) {
    struct Expect {
        const char* name;
        uint8_t scanCode;
        unsigned vk;
        int sdl;  // SDL scancodes are the USB usage codes
    };
    // Several pairs differ only in bit 0x80 of the scan code: LeftCtrl 0x1D and RightCtrl 0x9D,
    // Return 0x1C and KeypadEnter 0x9C, Slash 0x35 and KeypadDivide 0xB5.
    const Expect expected[] = {
        {"escape", 0x01, host::VK_ESCAPE, 41},
        {"A", 0x1E, 'A', 4},
        {"q", 0x10, 'Q', 20},
        {"0", 0x0B, '0', 39},
        {"F1", 0x3B, 0x70, 58},
        {"F12", 0x58, 0x7B, 69},
        {"Return", 0x1C, host::VK_RETURN, 40},
        {"KeypadEnter", 0x9C, host::VK_RETURN, 88},
        {"Up", 0xC8, host::VK_UP, 82},
        {"Down", 0xD0, host::VK_DOWN, 81},
        {"Left", 0xCB, host::VK_LEFT, 80},
        {"Right", 0xCD, host::VK_RIGHT, 79},
        {"LeftCtrl", 0x1D, host::VK_CONTROL, 224},
        {"RightCtrl", 0x9D, host::VK_CONTROL, 228},
        {"LeftAlt", 0x38, host::VK_MENU, 226},
        {"RightAlt", 0xB8, host::VK_MENU, 230},
        {"RightShift", 0x36, host::VK_SHIFT, 229},
        {"Tab", 0x0F, host::VK_TAB, 43},
        {"PageUp", 0xC9, host::VK_PRIOR, 75},
        {"PageDown", 0xD1, host::VK_NEXT, 78},
        {"Home", 0xC7, host::VK_HOME, 74},
        {"End", 0xCF, host::VK_END, 77},
        {"Insert", 0xD2, host::VK_INSERT, 73},
        {"Delete", 0xD3, host::VK_DELETE, 76},
        {"Keypad7", 0x47, 0x67, 95},
        {"KeypadDivide", 0xB5, host::VK_DIVIDE, 84},
        {"Slash", 0x35, host::VK_OEM_2, 56},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        const host::KeyInfo* k = host::FindKeyByName(e.name);
        // An ASSERT, since the pointer is dereferenced next.
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->scanCode, e.scanCode);
        EXPECT_EQ(k->vk, e.vk);
        EXPECT_EQ(k->sdlScancode, e.sdl);
    }
    // The table names the left and right keys separately, so a bare Shift matches nothing.
    EXPECT_EQ(host::FindKeyByName("Shift"), nullptr);
    EXPECT_EQ(host::FindKeyByName(""), nullptr);
    EXPECT_EQ(host::FindKeyByScanCode(0x00), nullptr);
    EXPECT_EQ(host::FindKeyBySdlScancode(0), nullptr);
    // Values below and above the SDL scancode range must give null, not an index outside a table.
    EXPECT_EQ(host::FindKeyBySdlScancode(-1), nullptr);
    EXPECT_EQ(host::FindKeyBySdlScancode(512), nullptr);
}

TEST(Keyboard, StateSnapshot) {
    host::ClearKeyState();
    host::SetKeyDown(0xC8, true);
    host::SetKeyDown(0x1E, true);
    // The release has to undo the press, so 0xC8 alone is expected in the snapshot.
    host::SetKeyDown(0x1E, false);
    uint8_t state[256];
    ASSERT_TRUE(host::ReadKeyState(state));
    for (int i = 0; i < 256; ++i) EXPECT_EQ(state[i], i == 0xC8 ? 0x80 : 0) << i;
    EXPECT_TRUE(host::KeyIsDown(0xC8));
    host::ClearKeyState();
    EXPECT_FALSE(host::KeyIsDown(0xC8));
}

}  // namespace
