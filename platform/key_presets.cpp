// The key-binding presets and the keyboard's share of the local pad word.
#include "platform/key_presets.h"

#include "platform/pad_packet.h"

// Turns a 256-entry key array into pad buttons. The tick hands in a word with every bit set and
// each held key clears its button's bit, so keys and joystick can add presses in any order. Race
// keys go through KeyBindings, which SelectKeyPreset overwrites; fixed and menu keys bypass it.
const uint16_t BindingButtons[KEY_BINDING_COUNT] = {
    PAD_UP,        PAD_DOWN,       PAD_LEFT,    PAD_RIGHT, PAD_FACE_DOWN,
    PAD_FACE_LEFT, PAD_FACE_RIGHT, PAD_FACE_UP, PAD_R2,    PAD_L2,
};

// Column n presses BindingButtons[n], so both orders must change together. A key may stand twice
// in a row: in preset 4 KEY_UP is entries 0 and 8, pressing both PAD_UP and PAD_R2.
const uint32_t KeyPresets[KEY_PRESET_COUNT][KEY_BINDING_COUNT] = {
    {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_A, KEY_Z, KEY_SPACE, KEY_LSHIFT, KEY_S, KEY_X},
    {KEY_T, KEY_SLASH, KEY_COMMA, KEY_PERIOD, KEY_A, KEY_Z, KEY_SPACE, KEY_LSHIFT, KEY_S, KEY_X},
    {KEY_T, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_LCONTROL, KEY_LMENU, KEY_SPACE, KEY_LSHIFT, KEY_A,
     KEY_Z},
    {KEY_T, KEY_A, KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN, KEY_SPACE, KEY_LSHIFT, KEY_S, KEY_X},
    {KEY_UP, KEY_A, KEY_LEFT, KEY_RIGHT, KEY_S, KEY_X, KEY_SPACE, KEY_LSHIFT, KEY_UP, KEY_DOWN},
    {KEY_UP, KEY_TAB, KEY_M, KEY_PERIOD, KEY_Q, KEY_Z, KEY_SPACE, KEY_LSHIFT, KEY_K, KEY_COMMA},
    {KEY_UP, KEY_A, KEY_Z, KEY_X, KEY_L, KEY_COMMA, KEY_SPACE, KEY_LSHIFT, KEY_K, KEY_M},
    {KEY_UP, KEY_L, KEY_Z, KEY_C, KEY_S, KEY_X, KEY_SPACE, KEY_LSHIFT, KEY_K, KEY_M},
};

// Starts equal to preset 0, so the race keys work before any SelectKeyPreset call.
std::atomic<uint32_t> KeyBindings[KEY_BINDING_COUNT] = {
    KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_A, KEY_Z, KEY_SPACE, KEY_LSHIFT, KEY_S, KEY_X,
};

namespace {

// Bindings are 32-bit values, so the range test comes first to keep the index inside the array.
bool Held(const uint8_t keys[256], uint32_t code) {
    return code < 256 && keys[code] != 0;
}

// A cleared bit means pressed: 0xFFFF with button 0x0010 becomes 0xFFEF, and a second press
// changes nothing.
void Press(uint16_t& padWord, uint16_t button) {
    padWord = static_cast<uint16_t>(padWord & ~button);
}

}  // namespace

void SelectKeyPreset(uint32_t preset) {
    if (preset >= KEY_PRESET_COUNT) return;
    for (int i = 0; i < KEY_BINDING_COUNT; ++i) KeyBindings[i].store(KeyPresets[preset][i]);
}

void ApplyFixedKeys(const uint8_t keys[256], uint16_t& padWord, uint16_t& padExtra) {
    if (Held(keys, KEY_ESCAPE)) Press(padWord, PAD_START);
    if (Held(keys, KEY_PRIOR)) Press(padWord, PAD_R1);
    if (Held(keys, KEY_NEXT)) Press(padWord, PAD_L1);
    // Unlike the pad word, a set bit here means held, so padExtra has to start at 0.
    if (Held(keys, KEY_HOME)) padExtra |= PAD_EXTRA_HOME;
    if (Held(keys, KEY_END)) padExtra |= PAD_EXTRA_END;
    if (Held(keys, KEY_INSERT)) padExtra |= PAD_EXTRA_INSERT;
    if (Held(keys, KEY_DELETE)) padExtra |= PAD_EXTRA_DELETE;
}

void ApplyMenuKeys(const uint8_t keys[256], uint16_t& padWord) {
    if (Held(keys, KEY_UP)) Press(padWord, PAD_UP);
    if (Held(keys, KEY_DOWN)) Press(padWord, PAD_DOWN);
    if (Held(keys, KEY_LEFT)) Press(padWord, PAD_LEFT);
    if (Held(keys, KEY_RIGHT)) Press(padWord, PAD_RIGHT);
    if (Held(keys, KEY_RETURN)) Press(padWord, PAD_FACE_DOWN);
}

void ApplyKeyBindings(const uint8_t keys[256], uint16_t& padWord) {
    // Loads the bindings afresh on each call, so a newly selected preset applies without
    // restarting the tick.
    for (int i = 0; i < KEY_BINDING_COUNT; ++i)
        if (Held(keys, KeyBindings[i].load())) Press(padWord, BindingButtons[i]);
}
