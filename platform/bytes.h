// Numbers in the bytes of files and link packets, little-endian: the one set of readers the game
// and its data builder use, and the writers the builder and the game's own files use.
//
// The Get forms read at a pointer whose bytes the caller has already checked are there. The Read
// forms check for themselves: a value that would pass the end of the bytes is not read, and the
// call says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Readers

constexpr uint16_t GetLE16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint32_t GetLE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

constexpr int16_t GetLEI16(const uint8_t* p) {
    return static_cast<int16_t>(GetLE16(p));
}

constexpr int32_t GetLEI32(const uint8_t* p) {
    return static_cast<int32_t>(GetLE32(p));
}

// The value at offset `at` of the `size` bytes at data: false, with value left as it was, when
// its bytes do not all lie inside them.
constexpr bool ReadLE16(const uint8_t* data, uint64_t size, uint64_t at, uint16_t& value) {
    if (at > size || size - at < 2) return false;
    value = GetLE16(data + at);
    return true;
}

constexpr bool ReadLE32(const uint8_t* data, uint64_t size, uint64_t at, uint32_t& value) {
    if (at > size || size - at < 4) return false;
    value = GetLE32(data + at);
    return true;
}

constexpr bool ReadLE32(const uint8_t* data, uint64_t size, uint64_t at, int32_t& value) {
    uint32_t bits = 0;
    if (!ReadLE32(data, size, at, bits)) return false;
    value = static_cast<int32_t>(bits);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writers

// Stores the value at p: PutLE16 its low 16 bits, PutLE32 all 32.
constexpr void PutLE16(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

constexpr void PutLE32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Appends the value to out, as the Put forms store it.
inline void AppendLE16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendLE32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
