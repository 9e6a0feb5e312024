// The message line and the commentary events of the race.
#include "race/race_messages.h"

HudMessageLine HudMessage{"", 0};
int32_t (*CommentaryEventHook)(int32_t event, int32_t car, int32_t variant) = nullptr;

void ShowHudMessage(const char* text, uint16_t frames) {
    HudMessage.Text = text;
    HudMessage.Frames = frames;
}

int32_t RaceCommentary(int32_t event, int32_t car, int32_t variant) {
    return CommentaryEventHook ? CommentaryEventHook(event, car, variant) : 0;
}
