// Small text helpers of the menus, the hiscore pages and the credits.
#include "frontend/engine/text_helpers.h"

#include <cstdio>
#include <cstring>

#include "platform/fonts.h"
#include "platform/memory_pool.h"
#include "race/rosters.h"

void FormatRecordTime(char* destination, uint32_t milliseconds) {
    // The form has one minute digit: a longer time is shown as the longest it can hold rather
    // than with a character past '9'.
    const uint32_t ms = milliseconds > RECORD_TIME_LIMIT_MS ? RECORD_TIME_LIMIT_MS : milliseconds;
    const uint32_t s = ms / 1000;
    const uint32_t m = ms % 1000;
    destination[0] = static_cast<char>('0' + s / 60);
    destination[1] = ':';
    destination[2] = static_cast<char>('0' + s % 60 / 10);
    destination[3] = static_cast<char>('0' + s % 10);
    destination[4] = '.';
    destination[5] = static_cast<char>('0' + m / 100);
    destination[6] = static_cast<char>('0' + m / 10 % 10);
    destination[7] = static_cast<char>('0' + m % 10);
    destination[8] = '\0';
}

void CopyInitials(char* destination, const char* source) {
    std::memcpy(destination, source, 3);
    destination[3] = '\0';
}

char* MakeUpperCase(char* text) {
    for (char* c = text; *c != '\0'; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    return text;
}

int32_t MeasureText(const char* text) {
    if (text == nullptr || FontCharMap == nullptr || FontGlyphWidth == nullptr) return 0;
    int32_t width = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        const auto code = static_cast<uint8_t>(*c);
        const uint8_t glyph = FontCharMap[code < FONT_CHARACTERS ? code : FONT_CHARACTERS - 1];
        if (glyph < FONT_GLYPH_TABLE) width += FontGlyphWidth[glyph];
    }
    return width;
}

const char* GetTeamAndEngine(int32_t team) {
    static char fallback[64];
    if (team < 0 || team >= TEAM_COUNT) {
        fallback[0] = '\0';
        return fallback;
    }
    const TeamRosterEntry& entry = TeamRoster[team];
    const char* name = entry.Name != nullptr ? entry.Name : "";
    const char* engine = entry.Engine != nullptr ? entry.Engine : "";
    // Written above the pool's top without taking the space, where there is room for it.
    const size_t bytes = std::strlen(name) + std::strlen(engine) + 2;
    char* out = fallback;
    size_t room = sizeof fallback;
    if (Pool.PoolTop != nullptr && Pool.TrashFloor > Pool.PoolTop &&
        static_cast<size_t>(Pool.TrashFloor - Pool.PoolTop) >= bytes) {
        out = reinterpret_cast<char*>(Pool.PoolTop);
        room = bytes;
    }
    std::snprintf(out, room, "%s %s", name, engine);
    return out;
}
