// The hidden modes: the typed codes of the save page, and the button presses of the qualify
// screen that switch each mode.
#include <gtest/gtest.h>

#include "frontend/content/hidden_modes.h"
#include "platform/game_record.h"
#include "platform/pad_packet.h"

namespace {

class HiddenModesTest : public ::testing::Test {
protected:
    void SetUp() override { Record = &record; }
    void TearDown() override { Record = nullptr; }
    GameRecord record{};
};

TEST_F(HiddenModesTest, ATypedCodeReplacesTheWordWithItsOneMode) {
    const struct {
        const char* name;
        uint16_t before;
        uint16_t after;
    } cases[] = {
        {"BRAVIK", 0x005, 0x010},   {"TORQUELL", 0x010, 0x001}, {"GLIMPSAR", 0x7FF, 0x008},
        {"VORTEXIN", 0x000, 0x004}, {"torquell", 0x010, 0x010}, {"Torquell", 0x010, 0x010},
        {"BRAVI", 0x002, 0x002},    {"BRAVIKS", 0x002, 0x002},  {"", 0x002, 0x002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        record.CheatMode = c.before;
        CheckCheatCode(c.name);
        EXPECT_EQ(uint16_t{record.CheatMode}, c.after);
    }
    EXPECT_EQ(CheatCodes.Count, 4);
}

// The presses of each mode's sequence, entered with SELECT held. `P` is a pause of 30 frames or
// more between two presses.
TEST(HiddenModeSequences, EachModeHasItsOwnPresses) {
    constexpr uint16_t U = PAD_UP, D = PAD_DOWN, L = PAD_LEFT, R = PAD_RIGHT;
    constexpr uint16_t X = PAD_FACE_DOWN, O = PAD_FACE_RIGHT, T = PAD_FACE_UP, S = PAD_FACE_LEFT;
    constexpr uint16_t L1 = PAD_L1, R1 = PAD_R1, L2 = PAD_L2, R2 = PAD_R2;
    constexpr uint16_t P = PAD_SEQUENCE_PAUSE;
    const PadSequence presses[HIDDEN_MODE_COUNT] = {
        {7, {U, U, D, D, L, R, X}},          // buggy
        {8, {L1, R1, L1, R1, U, D, U, D}},   // bike
        {7, {T, O, X, S, T, O, X}},          // lava
        {9, {R, R, L, L, P, U, D, R2, L2}},  // gibberish
        {8, {X, X, O, O, T, T, S, S}},       // bonus circuit
        {9, {U, R, D, L, U, R, D, L, T}},    // English
        {7, {L2, R2, L2, R2, X, O, T}},      // French
        {7, {D, D, U, U, R, L, S}},          // German
        {8, {O, O, X, X, T, T, S, L1}},      // Spanish
        {7, {R1, R1, L1, L1, R2, R2, X}},    // Italian
        {8, {S, T, S, T, P, O, X, O}},       // roving camera
    };
    for (int mode = 0; mode < HIDDEN_MODE_COUNT; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(PadSequences[mode].Length, presses[mode].Length);
        for (int i = 0; i < presses[mode].Length; ++i)
            EXPECT_EQ(PadSequences[mode].Words[i], presses[mode].Words[i]) << "press " << i;
    }
}

}  // namespace
