// Looks at a displayed frame in tests: its pixels near a colour, and a copy kept as PNG.
#pragma once

#include <cstdint>
#include <string>

#include "host/headless/display_controls.h"

namespace testing_support {

// Whether colour c is within tolerance of rgb (0xRRGGBB) in each of red, green and blue.
bool ColourNear(uint32_t c, uint32_t rgb, int tolerance);
// The pixels within tolerance of a colour (0xRRGGBB) in each of the three channels.
uint32_t PixelsNear(const host::DisplayFrame& frame, uint32_t rgb, int tolerance);

// Writes the frame as name.png in the test's temporary directory, where a developer can look at
// a frame that does not match; the file's path, for the failure's message.
std::string KeepFrame(const host::DisplayFrame& frame, const std::string& name);

}  // namespace testing_support
