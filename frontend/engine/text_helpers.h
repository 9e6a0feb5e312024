// Small text helpers of the menus, the hiscore pages and the credits: a record time, initials,
// upper-casing in place, the width of a text and the team-and-engine line.
#pragma once

#include <cstdint>

// The largest time the nine-character form can show: 9:59.999.
constexpr uint32_t RECORD_TIME_LIMIT_MS = 599999;

// Writes m:ss.ttt and a terminating zero (nine bytes). Times past 9:59.999 show 9:59.999.
void FormatRecordTime(char* destination, uint32_t milliseconds);

// Copies three characters, whatever they are, and writes a zero after them (four bytes).
void CopyInitials(char* destination, const char* source);

// Turns 'a' to 'z' into capitals in place up to the terminating zero; returns the text.
char* MakeUpperCase(char* text);

// The width of the text in the current font, in layout units: the glyph widths of its
// characters added up. An empty text (or no font) measures 0.
int32_t MeasureText(const char* text);

// "<team> <engine>" for a team of the roster, in a buffer valid until the next call or pool
// allocation; an empty text for an index outside the roster.
const char* GetTeamAndEngine(int32_t team);
