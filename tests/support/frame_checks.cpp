// Frame checks for the drawing tests.
#include "tests/support/frame_checks.h"

#include <gtest/gtest.h>

namespace testing_support {

uint32_t PixelsNear(const host::DisplayFrame& frame, uint32_t rgb, int tolerance) {
    uint32_t n = 0;
    for (uint32_t y = 0; y < frame.height; ++y)
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint32_t c = frame.Rgb(x, y);
            bool near = true;
            for (int shift : {16, 8, 0}) {
                const int d =
                    static_cast<int>(c >> shift & 255) - static_cast<int>(rgb >> shift & 255);
                near = near && d <= tolerance && d >= -tolerance;
            }
            n += near;
        }
    return n;
}

std::string KeepFrame(const host::DisplayFrame& frame, const std::string& name) {
    const std::string path = testing::TempDir() + name + ".png";
    host::WriteFramePng(frame, path);
    return path;
}

}  // namespace testing_support
