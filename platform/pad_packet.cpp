// Pad packets and the hidden-mode detector that watches them for access codes.
#include "platform/pad_packet.h"

#include <cstring>

namespace {

// Builds and copies pad packets and recognises button codes entered with SELECT held. Each
// DetectPadSequence call reduces the packet to one word of pressed buttons; a new non-zero word
// goes into a ring of 16 entries, whose newest entries are then compared with the rows of
// PadSequences. A full match flips that row's entry in HiddenModeFlags. Pauses are measured in
// calls, not in time.
constexpr uint16_t U = PAD_UP, D = PAD_DOWN, L = PAD_LEFT, R = PAD_RIGHT;
constexpr uint16_t X = PAD_FACE_DOWN, O = PAD_FACE_RIGHT, T = PAD_FACE_UP, S = PAD_FACE_LEFT;
constexpr uint16_t L1 = PAD_L1, R1 = PAD_R1, L2 = PAD_L2, R2 = PAD_R2;
constexpr uint16_t P = PAD_SEQUENCE_PAUSE;

}  // namespace

// The access codes, entered with SELECT held. No row ends with another row.
const PadSequence PadSequences[HIDDEN_MODE_COUNT] = {
    {7, {U, U, D, D, L, R, X}},     {8, {L1, R1, L1, R1, U, D, U, D}},
    {7, {T, O, X, S, T, O, X}},     {9, {R, R, L, L, P, U, D, R2, L2}},
    {8, {X, X, O, O, T, T, S, S}},  {9, {U, R, D, L, U, R, D, L, T}},
    {7, {L2, R2, L2, R2, X, O, T}}, {7, {D, D, U, U, R, L, S}},
    {8, {O, O, X, X, T, T, S, L1}}, {7, {R1, R1, L1, L1, R2, R2, X}},
    {8, {S, T, S, T, P, O, X, O}},
};

uint8_t HiddenModeFlags[HIDDEN_MODE_COUNT] = {};
uint16_t SequenceGap = 0;
uint16_t SequenceHistory[SEQUENCE_HISTORY] = {};
uint16_t SequenceIndex = 0;
uint16_t SequenceLastWord = 0;

void CopyPadPacket(const PadPacket* source, PadPacket* destination) {
    std::memcpy(destination, source, sizeof(PadPacket));
}

PadPacket IdlePadPacket() {
    PadPacket pad;
    std::memset(&pad, 0xFF, sizeof pad);
    pad.Status = PAD_STATUS_PRESENT;
    // Only the high nibble changes, so Type ends as 0x4F.
    SetPadType(pad, PAD_TYPE_DIGITAL);
    return pad;
}

namespace {

void AppendHistory(uint16_t word) {
    SequenceHistory[SequenceIndex] = word;
    SequenceIndex = static_cast<uint16_t>((SequenceIndex + 1) % SEQUENCE_HISTORY);
}

// True when the last n history entries, oldest first, are the row's n words.
bool HistoryEndsWith(const PadSequence& row) {
    for (int i = 0; i < row.Length; ++i) {
        const int back = row.Length - i;  // 1 = the newest entry
        // Adding the ring size twice keeps the left side of % from going negative: index 2 and
        // back 5 give 29, which is slot 13.
        const int slot = (SequenceIndex - back + SEQUENCE_HISTORY * 2) % SEQUENCE_HISTORY;
        if (SequenceHistory[slot] != row.Words[i]) return false;
    }
    return true;
}

}  // namespace

void DetectPadSequence(const PadPacket* pad) {
    if (SequenceGap != 0) --SequenceGap;
    uint16_t word = static_cast<uint16_t>(~pad->Buttons);
    // Without SELECT the word is 0, whatever else is pressed.
    word = (word & PAD_SELECT) ? static_cast<uint16_t>(word & ~PAD_SELECT) : 0;
    // A held button counts once; entering it twice needs a call with another word, such as 0, in
    // between.
    if (word != 0 && word != SequenceLastWord) {
        // A new press 30 or more calls after the last recorded one gets a pause entry before it;
        // after 29 it does not.
        if (SequenceGap == 0) AppendHistory(PAD_SEQUENCE_PAUSE);
        SequenceGap = SEQUENCE_GAP;
        AppendHistory(word);
        for (int i = 0; i < HIDDEN_MODE_COUNT; ++i) {
            const PadSequence& row = PadSequences[i];
            // Length 0 would match at once, and a longer row would read past Words.
            if (row.Length == 0 || row.Length > PAD_SEQUENCE_LENGTH) continue;
            // Entering the same code again switches the mode back off.
            if (HistoryEndsWith(row)) HiddenModeFlags[i] = HiddenModeFlags[i] ? 0 : 1;
        }
    }
    SequenceLastWord = word;
}

void ResetPadSequences() {
    std::memset(HiddenModeFlags, 0, sizeof HiddenModeFlags);
    SequenceIndex = 0;
}
