// The frames the card shows: the card hands each flipped front buffer here, and the window back
// end presents it (sdl: in the window; headless: nothing more). Inside the host only.
#pragma once

#include <cstdint>

#include "host/display.h"

namespace host {

// A frame as the card shows it: its front buffer, 16-bit pixels.
struct FrameView {
    const uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    uint32_t width = 0, height = 0;
    PixelFormat format{};
};

// Numbers and keeps the frame (host/headless/display_controls.h), writes it as a PNG file when
// the dump-frames setting names a directory, and has the window back end present it.
void PresentDisplayFrame(const FrameView& frame);

}  // namespace host
