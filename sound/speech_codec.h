// The speech codec as the driver's loader reaches it: compressed ("cmp ") sample data expanded
// into 16-bit samples.
#pragma once

#include <cstdint>

// Decodes bytes / 2 two-byte units of source into little-endian 16-bit samples at destination;
// returns the samples written (at most 4 per unit).
uint32_t DecodeSpeech(const uint8_t* source, uint8_t* destination, uint32_t bytes);
