// What the race tells the player and the commentary: the head-up display's message line, which
// the race writes and the in-race game draws, and the commentary events the race raises.
#pragma once

#include <cstdint>

constexpr uint16_t HUD_UNTIL_REPLACED = 0xFFFF;

// The message line: a text and the frames it stays (HUD_UNTIL_REPLACED until replaced, 0 none).
struct HudMessageLine {
    const char* Text;
    uint16_t Frames;
};
extern HudMessageLine HudMessage;

void ShowHudMessage(const char* text, uint16_t frames);

// Where the commentary takes its events; none until the sound installs it. Returns 1 when the
// event was queued.
extern int32_t (*CommentaryEventHook)(int32_t event, int32_t car, int32_t variant);

// Raises commentary event 0 to 43 for a car with a variant; 0 when nobody listens.
int32_t RaceCommentary(int32_t event, int32_t car, int32_t variant);
