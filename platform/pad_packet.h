// Pad packets: one controller's state in one logic step, as the console pad reported it.
#pragma once

#include <cstdint>

#include "platform/bytes.h"
#include "platform/game_record.h"  // HIDDEN_MODE_COUNT

// Pad buttons: bits of the 16-bit button word. In a PadPacket a pressed button is 0.
enum : uint16_t {
    PAD_SELECT = 0x0001,
    PAD_START = 0x0008,
    PAD_UP = 0x0010,
    PAD_RIGHT = 0x0020,
    PAD_DOWN = 0x0040,
    PAD_LEFT = 0x0080,
    PAD_L2 = 0x0100,
    PAD_R2 = 0x0200,
    PAD_L1 = 0x0400,
    PAD_R1 = 0x0800,
    PAD_FACE_UP = 0x1000,
    PAD_FACE_RIGHT = 0x2000,
    PAD_FACE_DOWN = 0x4000,
    PAD_FACE_LEFT = 0x8000,
};

// Controller types, the high nibble of PadPacket::Type.
enum : uint8_t { PAD_TYPE_NONE = 0, PAD_TYPE_ANALOGUE = 2, PAD_TYPE_DIGITAL = 4 };

// The extra buttons of this machine, active high in PadPacket::AnalogueBits of a digital packet.
enum : uint16_t {
    PAD_EXTRA_INSERT = 1,
    PAD_EXTRA_DELETE = 2,
    PAD_EXTRA_HOME = 4,
    PAD_EXTRA_END = 8
};

constexpr uint8_t PAD_STATUS_PRESENT = 0;
constexpr uint8_t PAD_STATUS_NONE = 0xFF;

#pragma pack(push, 1)
// 23 bytes, little-endian; the link and the replay carry parts of it.
struct PadPacket {
    uint8_t Status;           // PAD_STATUS_PRESENT or PAD_STATUS_NONE
    uint8_t Type;             // high nibble the controller type; low nibble carried unchanged
    uint8_t Reserved[3];      // carried unchanged, not interpreted
    uint16_t Buttons;         // pad buttons, active low
    uint16_t AnalogueBits;    // this machine's extra buttons; on a console-style analogue pad
                              // also analogue bytes 0 and 1
    uint8_t AnalogueMore[2];  // analogue bytes 2 and 3 of a console-style analogue pad
    int32_t Analogue[3];      // steering, accelerate, brake: 0 to 255, what the car is driven by
                              // when the type is analogue; left as they were otherwise
};
#pragma pack(pop)
static_assert(sizeof(PadPacket) == 23);

// Indices into PadPacket::Analogue.
enum : int { ANALOGUE_STEER = 0, ANALOGUE_ACCELERATE = 1, ANALOGUE_BRAKE = 2 };

// The controller type of a packet (its Type's high nibble).
inline uint8_t PadType(const PadPacket& pad) {
    return static_cast<uint8_t>(pad.Type >> 4);
}

// Sets the controller type, keeping the low nibble.
inline void SetPadType(PadPacket& pad, uint8_t type) {
    pad.Type = static_cast<uint8_t>((pad.Type & 0x0F) | ((type & 0x0F) << 4));
}

// The buttons an analogue pad has: START, the four directions, R1, FACE UP, FACE RIGHT, L2 and R2
// (what its packed form carries). In an analogue-type packet the others read as released.
constexpr uint16_t ANALOGUE_PAD_BUTTONS = PAD_START | PAD_UP | PAD_RIGHT | PAD_DOWN | PAD_LEFT |
                                          PAD_R1 | PAD_FACE_UP | PAD_FACE_RIGHT | PAD_L2 | PAD_R2;

// An analogue pad's four analogue bytes, as the link and the replay carry them: steering,
// accelerate and brake (the packet's Analogue values, held to 0 to 255) and a fourth that is 0.
inline void AnalogueBytes(const PadPacket& pad, uint8_t bytes[4]) {
    for (int i = 0; i < 3; ++i) {
        const int32_t v = pad.Analogue[i];
        bytes[i] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    bytes[3] = 0;
}

// Puts four analogue bytes into a packet: its Analogue values and the analogue byte fields.
inline void SetAnalogueBytes(PadPacket& pad, const uint8_t bytes[4]) {
    pad.AnalogueBits = GetLE16(bytes);
    pad.AnalogueMore[0] = bytes[2];
    pad.AnalogueMore[1] = bytes[3];
    for (int i = 0; i < 3; ++i) pad.Analogue[i] = bytes[i];
}

// Copies one packet over another (all 23 bytes).
void CopyPadPacket(const PadPacket* source, PadPacket* destination);

// The packet of a present controller with nothing pressed: all bytes 0xFF, then Status 0 and the
// digital type. The idle half of a slot when this machine plays alone.
PadPacket IdlePadPacket();

// The hidden-mode detector: watches the buttons pressed with SELECT held and toggles
// HiddenModeFlags[i] when table row i has just been entered. The qualifying menu calls it once
// per frame with the player's packet.
void DetectPadSequence(const PadPacket* pad);

// Clears the hidden-mode flags and the detector's history position.
void ResetPadSequences();

constexpr int PAD_SEQUENCE_LENGTH = 9;
constexpr uint16_t PAD_SEQUENCE_PAUSE = 0xFFFF;  // in the history: no press for SEQUENCE_GAP calls
constexpr uint16_t SEQUENCE_GAP = 30;
constexpr int SEQUENCE_HISTORY = 16;

// One row of the access-code table: Length pressed-button words (SELECT not included).
struct PadSequence {
    uint16_t Length;
    uint16_t Words[PAD_SEQUENCE_LENGTH];
};
static_assert(sizeof(PadSequence) == 20);

extern const PadSequence PadSequences[HIDDEN_MODE_COUNT];
extern uint8_t HiddenModeFlags[HIDDEN_MODE_COUNT];

// Detector state (main thread).
extern uint16_t SequenceGap;  // calls left before a new press counts as after a pause
extern uint16_t SequenceHistory[SEQUENCE_HISTORY];
extern uint16_t SequenceIndex;  // next history entry to write
extern uint16_t SequenceLastWord;
