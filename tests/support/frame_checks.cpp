// Frame checks for the drawing tests.
#include "tests/support/frame_checks.h"

#include <gtest/gtest.h>

namespace testing_support {

// Compares frame pixels with a colour channel by channel, counts the matches, and saves a frame
// for a failure message.
bool ColourNear(uint32_t c, uint32_t rgb, int tolerance) {
    for (int shift : {16, 8, 0}) {
        // The channels become signed before the subtraction, so 0x10 against 0x20 gives -16 and
        // not a huge unsigned value.
        const int d = static_cast<int>(c >> shift & 255) - static_cast<int>(rgb >> shift & 255);
        if (d > tolerance || d < -tolerance) return false;
    }
    return true;
}

uint32_t PixelsNear(const host::DisplayFrame& frame, uint32_t rgb, int tolerance) {
    uint32_t n = 0;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) n += ColourNear(frame.Rgb(x, y), rgb, tolerance);
    return n;
}

std::string KeepFrame(const host::DisplayFrame& frame, const std::string& name) {
    // TempDir already ends in a path separator.
    const std::string path = testing::TempDir() + name + ".png";
    host::WriteFramePng(frame, path);
    return path;
}

}  // namespace testing_support
