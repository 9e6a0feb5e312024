// The speech codec's entry point until the codec is built: nothing is decoded, so a compressed
// sample loads as silence.
#include "sound/speech_codec.h"

uint32_t DecodeSpeech(const uint8_t*, uint8_t*, uint32_t) {
    return 0;
}
