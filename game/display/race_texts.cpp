// The race display's time and number texts, the position plate and the panel tags.
#include "game/display/race_texts.h"

#include "game/display/race_display.h"
#include "platform/display_shifts.h"
#include "platform/fonts.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"

namespace {

constexpr int32_t LAP_TIME_LIMIT = 600000;
constexpr const char* NO_LAP_TEXT = "-:--.---";

char Digit(int32_t d) {
    return static_cast<char>('0' + d);
}

// The lap format into out: tenths only when short; returns the end.
char* WriteLapTime(char* out, int32_t ms, bool tenths) {
    if (ms < 0) ms = 0;
    // The limit keeps the minutes to one digit: 599999 gives 9:59.999, 600000 the dashes.
    if (ms >= LAP_TIME_LIMIT) {
        for (const char* p = NO_LAP_TEXT; *p; ++p) *out++ = *p;
        return out;
    }
    const int32_t m = ms / 60000, s = ms % 60000 / 1000, f = ms % 1000;
    if (m != 0) {
        *out++ = Digit(m);
        *out++ = ':';
    }
    // Seconds are padded to two digits only after minutes: 65400 gives 1:05.400.
    if (s >= 10 || m != 0) *out++ = Digit(s / 10);
    *out++ = Digit(s % 10);
    *out++ = '.';
    // Digits are cut off, not rounded: 5190 in tenths prints 5.1.
    if (tenths) {
        *out++ = Digit(f / 100);
    } else {
        *out++ = Digit(f / 100);
        *out++ = Digit(f / 10 % 10);
        *out++ = Digit(f % 10);
    }
    return out;
}

}  // namespace

const char* FormatLapTime(int32_t ms) {
    static char text[16];
    *WriteLapTime(text, ms, false) = '\0';
    return text;
}

const char* FormatLapTimeShort(int32_t ms) {
    static char text[16];
    *WriteLapTime(text, ms, true) = '\0';
    return text;
}

const char* FormatRaceTime(int32_t ms) {
    static char text[24];
    if (ms < 0) ms = 0;
    char* out = text;
    const int32_t h = ms / 3600000;
    if (h != 0) {
        // Every digit of the hours, however many there are.
        char digits[12];
        // The division yields the lowest digit first, so the digits are collected here and copied
        // out backwards.
        int32_t n = 0;
        for (int32_t v = h; v != 0; v /= 10) digits[n++] = Digit(v % 10);
        while (n > 0) *out++ = digits[--n];
        *out++ = 'H';
    }
    const int32_t m = ms % 3600000 / 60000, s = ms % 60000 / 1000, f = ms % 1000;
    if (m >= 10) *out++ = Digit(m / 10);
    *out++ = Digit(m % 10);
    *out++ = ':';
    *out++ = Digit(s / 10);
    *out++ = Digit(s % 10);
    *out++ = '.';
    *out++ = Digit(f / 100);
    *out++ = Digit(f / 10 % 10);
    *out++ = Digit(f % 10);
    *out = '\0';
    return text;
}

const char* FormatSignedTime(int32_t d) {
    static char text[16];
    // The sign is the reverse of d's: 1500 gives -1.500, -1500 gives +1.500, and 0 gives -0.000.
    text[0] = d >= 0 ? '-' : '+';
    // -INT32_MIN does not exist; any time that large prints as no time anyway.
    const int32_t magnitude = d >= 0 ? d : (d == INT32_MIN ? INT32_MAX : -d);
    *WriteLapTime(text + 1, magnitude, false) = '\0';
    return text;
}

const char* FormatSmallNumber(int32_t n) {
    static char text[4];
    if (n < 0) n = 0;
    // The upper limit also fits the buffer, which holds three digits and the terminator.
    if (n > 999) n = 999;
    char* out = text;
    const int32_t hundreds = n / 100, tens = n / 10 % 10;
    if (hundreds != 0) *out++ = Digit(hundreds);
    // A zero in the tens is written only after a hundred: 105 keeps it, 7 stands alone.
    if (hundreds != 0 || tens != 0) *out++ = Digit(tens);
    *out++ = Digit(n % 10);
    *out = '\0';
    return text;
}

StringNode* AddHudText(int32_t font, const char* text, int32_t x, int32_t y, uint8_t r, uint8_t g,
                       uint8_t b, int32_t align) {
    SelectFont(font);
    const uint8_t oldR = TextR, oldG = TextG, oldB = TextB;
    TextR = r;
    TextG = g;
    TextB = b;
    StringNode* node = AddString(x, y, text);
    TextR = oldR;
    TextG = oldG;
    TextB = oldB;
    if (align == TEXT_CENTRE) CentreString(node, x);
    if (align == TEXT_RIGHT) RightAlignString(node, x);
    // A label that would run off the right edge is moved back onto the screen.
    int32_t width = 0;
    const PrimNode* glyph = node->FirstPrim;
    for (int32_t i = 0; i < node->Length && glyph != nullptr; ++i, glyph = glyph->Next)
        width += glyph->W;
    // With these shifts the summed glyph widths are halved before they are compared with the
    // 320-unit screen.
    if (GlyphShiftW == 0 && PosShiftX == 1) width >>= 1;
    if (node->X + width > HUD_SCREEN_WIDTH)
        node->X = static_cast<int16_t>(HUD_SCREEN_WIDTH - width);
    // This check comes last, so a text wider than the screen keeps its beginning: a width of 340
    // gives -20, then 0.
    if (node->X < 0) node->X = 0;
    return node;
}

void DrawPositionNumber(int32_t x, int32_t y, int32_t position) {
    // Digit frames follow Number0 in order, so adding a digit selects its sprite.
    const int32_t digits = RaceSpriteFrames.Number0;
    AddSprite(RaceSpriteFrames.FirstPlace, x, y, HUD_SPRITE_DEPTH, HUD_OPAQUE);
    if (position < 0) {
        // In the current font, as the panel that shows the plate left it.
        const uint8_t oldR = TextR, oldG = TextG, oldB = TextB;
        TextR = TextG = TextB = 0;
        AddString(x + 5, y + 10, "DNF");
        TextR = oldR;
        TextG = oldG;
        TextB = oldB;
    } else if (position < 10) {
        AddSprite(digits + position, x + 9, y + 3, HUD_SPRITE_DEPTH, HUD_OPAQUE);
    } else if (position < 20) {
        // Two digits stand 15 units apart: 14 draws 1 and 4.
        AddSprite(digits + 1, x, y + 3, HUD_SPRITE_DEPTH, HUD_OPAQUE);
        AddSprite(digits + position - 10, x + 15, y + 3, HUD_SPRITE_DEPTH, HUD_OPAQUE);
    } else {
        // The field has at most 26 cars; a larger number keeps to the digit sprites.
        const int32_t units = position - 20 > 9 ? 9 : position - 20;
        // Position 23 draws 2 and 3, while 35 would draw 2 and 9.
        AddSprite(digits + 2, x + 1, y + 3, HUD_SPRITE_DEPTH, HUD_OPAQUE);
        AddSprite(digits + units, x + 16, y + 3, HUD_SPRITE_DEPTH, HUD_OPAQUE);
    }
}

void DrawPanelTags() {
    AddSprite(RaceSpriteFrames.TagA, 80, 220, HUD_SPRITE_DEPTH, HUD_OPAQUE);
    AddSprite(RaceSpriteFrames.TagB, 160, 220, HUD_SPRITE_DEPTH, HUD_OPAQUE);
}
