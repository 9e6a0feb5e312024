// The speech codec: compressed WAVE images (a "cmp " chunk where the format chunk stands) whose
// data is a 4-bit delta code of 16-bit mono samples, 18 bytes to 32 samples. Each block is one
// scale unit (a scale byte for each of two streams) and eight data units; stream 0 gives the even
// samples and stream 1 the odd ones, each a running sum of steps read from the delta table.
#pragma once

#include <cstdint>

constexpr uint32_t SPEECH_TABLE_ENTRIES = 4096;  // 16 steps for each of 256 scales
constexpr uint32_t SPEECH_BLOCK_UNITS = 17;      // the unit counter's period: a scale unit every 17

struct SpeechDecoderState {
    uint16_t UnitCounter;  // 0 or a multiple of 17: the next unit is a scale unit
    int32_t Accumulator[2];
    uint16_t Scale[2];  // the scale byte times 16: the row in the table
};

extern SpeechDecoderState SpeechDecoder;
// The delta table ("LOOKUP.DAT" as loaded) and its entries; steps past its end are 0.
extern const uint8_t* SpeechDeltaTable;
extern uint32_t SpeechDeltaEntries;

// Takes the table loaded from a file of `bytes` bytes (little-endian signed 32-bit steps).
void SetSpeechDeltaTable(const uint8_t* table, uint32_t bytes);
// All zero: the start of a phrase.
void ResetSpeechDecoder();

// One two-byte unit: 0 samples (a scale unit) or 4, written little-endian at destination.
uint32_t DecodeSpeechUnit(const uint8_t* unit, uint8_t* destination);

// Decodes bytes / 2 units of source into little-endian 16-bit samples at destination; returns the
// samples written (at most 4 per unit).
uint32_t DecodeSpeech(const uint8_t* source, uint8_t* destination, uint32_t bytes);
// The same, never writing more than destinationBytes: the decode stops before the unit that would
// pass it.
uint32_t DecodeSpeechBounded(const uint8_t* source, uint8_t* destination, uint32_t bytes,
                             uint32_t destinationBytes);
