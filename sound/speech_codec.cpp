// The speech codec's decoder.
#include "sound/speech_codec.h"
#include "platform/bytes.h"

// Turns two-byte units of 4-bit codes into 16-bit samples by adding table steps to two running
// sums, one per stream. SpeechDecoder carries the sums, scales and unit counter from call to call,
// so a phrase can be decoded in pieces of whole units. The table has to be set first, and the
// decoder reset before each new phrase.
SpeechDecoderState SpeechDecoder{};
const uint8_t* SpeechDeltaTable = nullptr;
uint32_t SpeechDeltaEntries = 0;

namespace {

int32_t Step(uint32_t entry) {
    if (SpeechDeltaTable == nullptr || entry >= SpeechDeltaEntries) return 0;
    const uint8_t* p = SpeechDeltaTable + 4 * entry;
    return GetLEI32(p);
}

// Adds the step of the nibble to one stream's running value (wrapping like the 32-bit sum it is).
int32_t Advance(int stream, uint32_t nibble) {
    int32_t& acc = SpeechDecoder.Accumulator[stream];
    acc = static_cast<int32_t>(static_cast<uint32_t>(acc) +
                               static_cast<uint32_t>(Step(SpeechDecoder.Scale[stream] + nibble)));
    return acc;
}

}  // namespace

void SetSpeechDeltaTable(const uint8_t* table, uint32_t bytes) {
    SpeechDeltaTable = table;
    SpeechDeltaEntries = table ? bytes / 4 : 0;
}

void ResetSpeechDecoder() {
    SpeechDecoder = SpeechDecoderState{};
}

uint32_t DecodeSpeechUnit(const uint8_t* unit, uint8_t* destination) {
    const uint8_t b0 = unit[0], b1 = unit[1];
    // A scale unit sets the counter to 1 and each data unit adds 2, so after eight of them it
    // reads 17 and a scale unit is due again. The sums carry on across blocks.
    if (SpeechDecoder.UnitCounter % SPEECH_BLOCK_UNITS == 0) {
        SpeechDecoder.Scale[0] = static_cast<uint16_t>(b0 * 16);
        SpeechDecoder.Scale[1] = static_cast<uint16_t>(b1 * 16);
        SpeechDecoder.UnitCounter = 1;
        return 0;
    }
    PutLE16(destination, Advance(0, b0 >> 4));
    PutLE16(destination + 2, Advance(1, b1 >> 4));
    PutLE16(destination + 4, Advance(0, b0 & 15));
    PutLE16(destination + 6, Advance(1, b1 & 15));
    SpeechDecoder.UnitCounter = static_cast<uint16_t>(SpeechDecoder.UnitCounter + 2);
    return 4;
}

uint32_t DecodeSpeechBounded(const uint8_t* source, uint8_t* destination, uint32_t bytes,
                             uint32_t destinationBytes) {
    uint32_t samples = 0;
    for (uint32_t i = 0; i + 1 < bytes; i += 2) {
        const bool scaleUnit = SpeechDecoder.UnitCounter % SPEECH_BLOCK_UNITS == 0;
        // A data unit needs 8 bytes of room; a scale unit writes nothing and passes even when the
        // destination is full.
        if (!scaleUnit && 2ull * samples + 8 > destinationBytes) break;
        samples += DecodeSpeechUnit(source + i, destination + 2ull * samples);
    }
    return samples;
}

uint32_t DecodeSpeech(const uint8_t* source, uint8_t* destination, uint32_t bytes) {
    // Eight bytes per two-byte unit is the most a decode writes, hence four per source byte.
    const uint64_t room = 4ull * bytes;
    return DecodeSpeechBounded(source, destination, bytes,
                               room > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(room));
}
