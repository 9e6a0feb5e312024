// The text formatter and the debug text list.
#include "platform/text_format.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "platform/display_shifts.h"
#include "platform/fonts.h"
#include "platform/memory_pool.h"
#include "platform/polygon_backend.h"
#include "platform/prim_buffers.h"

char TextBuffer[TEXT_BUFFER_SIZE] = {};

namespace {

constexpr size_t MAX_TEXT = TEXT_BUFFER_SIZE - 1;
constexpr int32_t MAX_DEBUG_ENTRIES = 255;  // the count is 8 bits

// Writes the formatted text into out (room for capacity characters and the terminator);
// returns the characters written.
size_t Format(char* out, size_t capacity, const char* format, va_list args) {
    size_t n = 0;
    const auto put = [&](char c) {
        if (n < capacity) out[n++] = c;
    };
    for (const char* f = format; *f != '\0' && n < capacity; ++f) {
        if (*f != '%') {
            put(*f);
            continue;
        }
        ++f;
        if (*f == '\0') break;
        char digits[12];
        int count = 0;
        switch (*f) {
            case 'd': {
                // Widened to 64 bits so that the lowest value, -2147483648, can be negated. The
                // digits come out last first, 305 as 5, 0, 3, and the loop after the switch writes
                // them backwards; the do loop makes 0 print as one digit.
                const int64_t value = va_arg(args, int32_t);
                uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
                if (value < 0) put('-');
                do {
                    digits[count++] = static_cast<char>('0' + magnitude % 10);
                    magnitude /= 10;
                } while (magnitude != 0);
                break;
            }
            case 'h':
            case 'x': {
                // Read as unsigned, so -1 prints as FFFFFFFF, 8 digits at most.
                uint32_t value = static_cast<uint32_t>(va_arg(args, int32_t));
                do {
                    digits[count++] = "0123456789ABCDEF"[value & 15];
                    value >>= 4;
                } while (value != 0);
                break;
            }
            case 's': {
                const char* text = va_arg(args, const char*);
                for (; text != nullptr && *text != '\0'; ++text) put(*text);
                break;
            }
            case 'c':
                put(static_cast<char>(va_arg(args, int32_t) & 255));
                break;
            case '%':
                put('%');
                break;
            default:
                break;
        }
        while (count > 0) put(digits[--count]);
    }
    out[n] = '\0';
    return n;
}

struct DebugEntry {
    int16_t X, Y;
    uint16_t Unused;
    char* Text;
};

DebugEntry* DebugEntries = nullptr;
int32_t MaxDebugEntries = 0;
uint8_t DebugEntryCount = 0;
char* DebugStore = nullptr;
int32_t DebugStoreSize = 0;
int32_t DebugWrite = 0;

}  // namespace

char* FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Format(TextBuffer, MAX_TEXT, format != nullptr ? format : "", args);
    va_end(args);
    return TextBuffer;
}

void InitDebugText(const char* fontName, int32_t storeSize, int32_t maxEntries) {
    MaxDebugEntries = std::clamp(maxEntries, 0, MAX_DEBUG_ENTRIES);
    DebugStoreSize = std::max(storeSize, 0);
    DebugEntries = reinterpret_cast<DebugEntry*>(
        AllocAlignedMemory(static_cast<uint32_t>(MaxDebugEntries * sizeof(DebugEntry))));
    DebugStore = reinterpret_cast<char*>(AllocMemory(static_cast<uint32_t>(DebugStoreSize)));
    // Drops whatever an earlier list recorded, since its texts lay in the former store.
    ClearDebugTexts();
    LoadFont(fontName);
}

void AddDebugText(int32_t x, int32_t y, const char* format, ...) {
    if (DebugStore == nullptr || DebugEntryCount >= MaxDebugEntries || format == nullptr) return;
    // One byte is kept for the terminator: with a store of 100 and DebugWrite 90, a text of 9
    // characters fits and one of 10 is left out whole, which leaves the space for a shorter one
    // later.
    const int32_t room = DebugStoreSize - DebugWrite - 1;
    if (room <= 0) return;
    char text[TEXT_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    const size_t length = Format(text, MAX_TEXT, format, args);
    va_end(args);
    if (length == 0 || length > static_cast<size_t>(room)) return;
    char* stored = DebugStore + DebugWrite;
    std::memcpy(stored, text, length + 1);
    DebugWrite += static_cast<int32_t>(length) + 1;
    DebugEntries[DebugEntryCount++] = {static_cast<int16_t>(x), static_cast<int16_t>(y), 0, stored};
}

void DrawDebugTexts() {
    if (DebugEntries == nullptr || FontCount == 0) return;
    // Font 0 stays the current font after this.
    SelectFont(0);
    for (int32_t e = 0; e < DebugEntryCount; ++e) {
        const DebugEntry& entry = DebugEntries[e];
        SetTexturePage(FontPage);
        // Multiplied, not shifted, so that a negative position, left of or above the screen, stays
        // well defined.
        int32_t x = entry.X * (1 << PosShiftX);
        const int32_t y = entry.Y * (1 << PosShiftY);
        const int32_t h = FontHeight << GlyphShiftH;
        for (const char* c = entry.Text; *c != '\0'; ++c) {
            // A code past the map uses its last entry, so any byte value indexes inside it; the
            // glyph number is limited the same way for the glyph tables.
            const uint32_t code = std::min<uint32_t>(static_cast<uint8_t>(*c), FONT_CHARACTERS - 1);
            const uint32_t g = std::min<uint32_t>(FontCharMap[code], FONT_GLYPH_TABLE - 1);
            const int32_t width = FontGlyphWidth[g];
            // The width on screen is shifted but the texture span is not: a glyph 8 texels wide
            // with GlyphShiftW 1 covers 16 pixels and still reads 8 texels.
            const int32_t w = width << GlyphShiftW;
            const int32_t u = FontGlyphU[g], v = FontGlyphV[g];
            const ScreenVertex topLeft = FlatScreenVertex(x, y, u, v);
            const ScreenVertex topRight = FlatScreenVertex(x + w, y, u + width, v);
            const ScreenVertex bottomRight =
                FlatScreenVertex(x + w, y + h, u + width, v + FontHeight);
            const ScreenVertex bottomLeft = FlatScreenVertex(x, y + h, u, v + FontHeight);
            DrawTriPrim(&topLeft, &topRight, &bottomRight);
            DrawTriPrim(&topLeft, &bottomRight, &bottomLeft);
            x += w;
        }
    }
}

void ClearDebugTexts() {
    DebugEntryCount = 0;
    DebugWrite = 0;
    if (DebugStore != nullptr && DebugStoreSize > 0) DebugStore[0] = '\0';
}
