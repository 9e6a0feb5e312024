// A hash of simulation state for the tests that must give the same bits in every build, and a
// small generator of test inputs (not the game's).
#pragma once

#include <cstdint>
#include <cstring>

#include "engine3d/geometry.h"

namespace testing_support {

class Hash {
public:
    void Add(int32_t v) {
        for (int i = 0; i < 4; ++i) {
            value_ ^= (static_cast<uint32_t>(v) >> (8 * i)) & 0xFFu;
            value_ *= 0x100000001B3ull;
        }
    }
    void Add(const LongVector& v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    void Add(const FixedRotation& m) {
        for (const auto& row : m)
            for (int16_t e : row) Add(e);
    }
    void AddFloat(float f) {
        uint32_t bits;
        static_assert(sizeof bits == sizeof f);
        std::memcpy(&bits, &f, sizeof bits);
        Add(static_cast<int32_t>(bits));
    }
    uint64_t Value() const { return value_; }

private:
    uint64_t value_ = 0xCBF29CE484222325ull;
};

// A small generator of test inputs (not the game's). Every draw is a statement or an element of
// a braced list of its own: the compiler picks the order of a call's arguments, so two draws in
// one argument list would give other inputs under another compiler.
class Inputs {
public:
    int32_t Next(int32_t lo, int32_t hi) {
        state_ = state_ * 1103515245u + 12345u;
        const auto span = static_cast<uint32_t>(static_cast<int64_t>(hi) - lo + 1);
        return static_cast<int32_t>(static_cast<int64_t>(lo) + (state_ >> 8) % span);
    }

private:
    uint32_t state_ = 20240601u;
};

}  // namespace testing_support
