// The sound screen's previews and the CD player screen's hand-over of the CD: the state the two
// screen functions keep between frames.
#pragma once

#include <cstdint>

constexpr int32_t PREVIEW_PHRASE_COUNT = 8;
constexpr int32_t PREVIEW_RAMP_WRAP = 120;

// Frames of the effect preview since the page was entered.
extern uint32_t SoundPreviewFrames;
// One counter for each recurring effect (bank voices 1 to 3), 0 to 120.
extern uint16_t PreviewRamp[3];
// The circling sound's angle in the effect-mode preview, 0 to 4095.
extern uint16_t PreviewPanAngle;
// The commentary preview: the eight phrases spoken in turn, and which one is next.
extern uint32_t PreviewPhrases[PREVIEW_PHRASE_COUNT];
extern uint8_t PreviewPhraseIndex;

// The CD volume during the CD player's fades, 0 to 255; -1 once the player has the CD.
extern int32_t CdFadeLevel;

// At every front-end start, after the text tables: the preview phrases from the commentary's
// phrase groups when the cache is present, and the first of them next.
void SetupPreviewPhrases();
