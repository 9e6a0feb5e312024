// The game's own text formatter, into one shared buffer, and the on-screen debug text list.
#pragma once

#include <cstdint>

constexpr int32_t TEXT_BUFFER_SIZE = 131;  // terminator included

// The result of the last FormatText.
extern char TextBuffer[TEXT_BUFFER_SIZE];

// Formats into TextBuffer and returns it; each call overwrites the last result. After "%": d
// signed decimal, h or x upper-case hexadecimal, s a string, c a character (the low 8 bits),
// "%" itself; any other character gives nothing and takes no argument; a "%" at the end ends
// the text. No widths or flags. The text stops at 130 characters whatever the arguments.
char* FormatText(const char* format, ...);

// The debug text list (the programs do not use it): InitDebugText takes the entry list and a
// store of storeSize bytes from the pool and loads the font; AddDebugText formats like
// FormatText into the store and records it at (x, y) (a text too long for what is left of the
// store, or with no character, is not recorded); DrawDebugTexts draws each in font 0 with the
// 2-D triangles; ClearDebugTexts empties the list and the store.
void InitDebugText(const char* fontName, int32_t storeSize, int32_t maxEntries);
void AddDebugText(int32_t x, int32_t y, const char* format, ...);
void DrawDebugTexts();
void ClearDebugTexts();
