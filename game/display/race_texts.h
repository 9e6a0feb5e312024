// The time and number texts of the race display, the position plate and the tag plates under a
// panel. Each formatter writes into its own buffer, valid until that formatter runs again.
#pragma once

#include <cstdint>

// "m:ss.fff", without the minutes under a minute ("12.345", "5.123"); "-:--.---" from ten
// minutes on; a negative time counts as 0.
const char* FormatLapTime(int32_t ms);
// The same with tenths ("1:05.4", "5.1").
const char* FormatLapTimeShort(int32_t ms);
// "hH" and every digit of the hours when there are any, then "m:ss.fff" ("1H2:03.456").
const char* FormatRaceTime(int32_t ms);
// "-" and the lap time of d when d >= 0, "+" and the lap time of -d otherwise: the displays pass
// the reference minus the car's own time, so a gain shows with "-".
const char* FormatSignedTime(int32_t d);
// 0 to 999 in decimal without leading zeros (held to that range).
const char* FormatSmallNumber(int32_t n);

// The position plate at (x, y) in 320 x 240 units: "1STPLACE" and the position's digit sprites,
// or "DNF" for a retired car (a negative position).
void DrawPositionNumber(int32_t x, int32_t y, int32_t position);
// The tag plates "TAGA" and "TAGB" under a panel.
void DrawPanelTags();

// The depth and transparency the race display's sprites are drawn with.
constexpr int32_t HUD_SPRITE_DEPTH = 10;
constexpr int32_t HUD_OPAQUE = 255;
constexpr int32_t HUD_SCREEN_WIDTH = 320;

// A one-frame text in `font` and colour at (x, y); align 0 left, 1 centred on x, 2 ending at x.
// The text colour settings are put back afterwards, and a text that would leave the screen is
// moved back onto it.
enum : int32_t { TEXT_LEFT = 0, TEXT_CENTRE = 1, TEXT_RIGHT = 2 };
struct StringNode;
StringNode* AddHudText(int32_t font, const char* text, int32_t x, int32_t y, uint8_t r, uint8_t g,
                       uint8_t b, int32_t align = TEXT_LEFT);
