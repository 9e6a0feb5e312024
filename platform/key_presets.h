// Key codes, the eight key-binding presets of the race, the menu keys and the fixed keys.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/game_record.h"  // KEY_PRESET_COUNT

// Key codes: PC scan codes (set 1), extended keys with 0x80 added. They index KeyState.
enum : uint8_t {
    KEY_ESCAPE = 0x01,
    KEY_1 = 0x02,
    KEY_0 = 0x0B,
    KEY_TAB = 0x0F,
    KEY_Q = 0x10,
    KEY_W = 0x11,
    KEY_E = 0x12,
    KEY_R = 0x13,
    KEY_T = 0x14,
    KEY_Y = 0x15,
    KEY_U = 0x16,
    KEY_I = 0x17,
    KEY_O = 0x18,
    KEY_P = 0x19,
    KEY_RETURN = 0x1C,
    KEY_LCONTROL = 0x1D,
    KEY_A = 0x1E,
    KEY_S = 0x1F,
    KEY_D = 0x20,
    KEY_F = 0x21,
    KEY_G = 0x22,
    KEY_H = 0x23,
    KEY_J = 0x24,
    KEY_K = 0x25,
    KEY_L = 0x26,
    KEY_LSHIFT = 0x2A,
    KEY_Z = 0x2C,
    KEY_X = 0x2D,
    KEY_C = 0x2E,
    KEY_V = 0x2F,
    KEY_B = 0x30,
    KEY_N = 0x31,
    KEY_M = 0x32,
    KEY_COMMA = 0x33,
    KEY_PERIOD = 0x34,
    KEY_SLASH = 0x35,
    KEY_RSHIFT = 0x36,
    KEY_LMENU = 0x38,
    KEY_SPACE = 0x39,
    KEY_HOME = 0xC7,
    KEY_UP = 0xC8,
    KEY_PRIOR = 0xC9,
    KEY_LEFT = 0xCB,
    KEY_RIGHT = 0xCD,
    KEY_END = 0xCF,
    KEY_DOWN = 0xD0,
    KEY_NEXT = 0xD1,
    KEY_INSERT = 0xD2,
    KEY_DELETE = 0xD3,
};

constexpr int KEY_BINDING_COUNT = 10;

// The pad button each binding entry presses, in binding order.
extern const uint16_t BindingButtons[KEY_BINDING_COUNT];

// The eight presets, each ten key codes in binding order.
extern const uint32_t KeyPresets[KEY_PRESET_COUNT][KEY_BINDING_COUNT];

// The active bindings, a copy of one preset; the tick reads them while the menus change them.
extern std::atomic<uint32_t> KeyBindings[KEY_BINDING_COUNT];

// Copies preset 0 to 7 into KeyBindings; other numbers change nothing. The front end calls it with
// the record's control configuration.
void SelectKeyPreset(uint32_t preset);

// The keys read in every mode: ESCAPE, PRIOR and NEXT press START, R1 and L1 (cleared bits in
// padWord); HOME, END, INSERT and DELETE set the extra-button bits in padExtra.
void ApplyFixedKeys(const uint8_t keys[256], uint16_t& padWord, uint16_t& padExtra);

// The menus' keys: the arrows press the directions, RETURN presses FACE DOWN.
void ApplyMenuKeys(const uint8_t keys[256], uint16_t& padWord);

// The race's keys: each held key of KeyBindings presses its entry's button.
void ApplyKeyBindings(const uint8_t keys[256], uint16_t& padWord);
