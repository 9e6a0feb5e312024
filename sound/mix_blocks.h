// The block drivers of the speaker modes: each walks the active list from its head, places every
// channel between the speakers by its mode's rules, mixes up to MixVoiceLimit channels into
// MixAccumulators through the loops, advances them and marks the ones that reached their end.
#pragma once

#include <cstdint>

#include "sound/mixer.h"

// A driver takes the list cursor (left at the first channel not handled) and returns the number
// of channels that ended in this block.
using MixBlockFn = uint32_t (*)(MixChannel*& cursor);

uint32_t MixBlockMono(MixChannel*& cursor);
uint32_t MixBlockStereo(MixChannel*& cursor);  // also the second-image mode
uint32_t MixBlockDelay3D(MixChannel*& cursor);
uint32_t MixBlockSurround(MixChannel*& cursor);

// The driver of a speaker mode 1..5.
MixBlockFn ChooseBlockDriver(int32_t speakerMode);

// Frames a channel can mix from `position`, at most `most`: every frame whose read falls inside
// the sample at its pitch, from the fraction it stands on. After the last of them a pitched
// channel's position may stand up to MIX_READ_SLACK - 1 samples past the end (never read).
uint32_t MixFramesFrom(uint32_t length, uint32_t position, uint32_t fraction, uint32_t pitch,
                       uint32_t most);
