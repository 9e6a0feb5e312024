// The frames the card shows: kept in a small ring, written as PNG files when asked, and handed
// to the window back end; their pixels as RGB and their hash.
#include "host/display_frames.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/headless/display_controls.h"
#include "host/host.h"
#include "host/host_internal.h"
#include "host/png.h"
#include "host/raster.h"

namespace host {
namespace {

struct FrameStore {
    uint64_t shown = 0;
    std::deque<DisplayFrame> recent;  // newest first
    uint32_t shiftX = 0, shiftY = 0;  // the picture's place on the monitor
    std::vector<uint8_t> shifted;     // the moved frame's rows
};
FrameStore& Store() {
    static FrameStore* store = new FrameStore;
    return *store;
}

// The front buffer's rows into packed 16-bit pixels: whole rows at a time (the buffer's pixels
// are little-endian, as the machine's are), one copy when the rows have no padding.
void CopyRows(const FrameView& view, uint16_t* pixels) {
    const size_t rowBytes = size_t{view.width} * 2;
    if constexpr (std::endian::native == std::endian::little) {
        if (static_cast<size_t>(view.pitch) == rowBytes) {
            std::memcpy(pixels, view.pixels, rowBytes * view.height);
            return;
        }
        for (uint32_t y = 0; y < view.height; ++y)
            std::memcpy(pixels + size_t{y} * view.width,
                        view.pixels + static_cast<size_t>(y) * view.pitch, rowBytes);
    } else {
        for (uint32_t y = 0; y < view.height; ++y) {
            const uint8_t* row = view.pixels + static_cast<size_t>(y) * view.pitch;
            for (uint32_t x = 0; x < view.width; ++x)
                pixels[size_t{y} * view.width + x] =
                    static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
        }
    }
}

// The front buffer moved right and down by the picture position, into the store's own rows.
FrameView ShiftedView(FrameStore& store, const FrameView& view) {
    const uint32_t dx = std::min(store.shiftX, view.width);
    const uint32_t dy = std::min(store.shiftY, view.height);
    const size_t rowBytes = size_t{view.width} * 2;
    store.shifted.assign(rowBytes * view.height, 0);
    for (uint32_t y = dy; y < view.height; ++y)
        std::memcpy(store.shifted.data() + y * rowBytes + size_t{dx} * 2,
                    view.pixels + static_cast<size_t>(y - dy) * view.pitch,
                    size_t{view.width - dx} * 2);
    FrameView moved = view;
    moved.pixels = store.shifted.data();
    moved.pitch = static_cast<int32_t>(rowBytes);
    return moved;
}

}  // namespace

void SetPicturePosition(uint32_t x, uint32_t y) {
    Store().shiftX = x;
    Store().shiftY = y;
}

void PresentDisplayFrame(const FrameView& original) {
    FrameStore& store = Store();
    const FrameView view =
        store.shiftX != 0 || store.shiftY != 0 ? ShiftedView(store, original) : original;
    detail::ActiveBackend().Present(view);

    DisplayFrame frame;
    if (store.recent.size() >= KEPT_FRAMES) {
        frame = std::move(store.recent.back());  // reuses the oldest frame's pixels
        store.recent.pop_back();
    }
    frame.number = ++store.shown;
    frame.width = view.width;
    frame.height = view.height;
    frame.format = view.format;
    frame.pixels.resize(static_cast<size_t>(view.width) * view.height);
    CopyRows(view, frame.pixels.data());
    store.recent.push_front(std::move(frame));

    const std::string& dir = CurrentSettings().dumpFramesDir;
    if (!dir.empty()) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame_%06llu.png",
                      static_cast<unsigned long long>(store.shown));
        if (!WriteFramePng(store.recent.front(), dir + name)) {
            std::fprintf(stderr, "kestrel: cannot write frame %s%s\n", dir.c_str(), name);
        }
    }
}

uint64_t PresentedFrameCount() {
    return Store().shown;
}

const DisplayFrame* RecentFrame(uint32_t back) {
    const FrameStore& store = Store();
    return back < store.recent.size() ? &store.recent[back] : nullptr;
}

void ClearRecentFrames() {
    Store().recent.clear();
    Store().shown = 0;
}

uint32_t DisplayFrame::Rgb(uint32_t x, uint32_t y) const {
    if (x >= width || y >= height) return 0;
    const uint32_t pixel = pixels[static_cast<size_t>(y) * width + x];
    uint32_t shift, bits, rgb = 0;
    const uint32_t masks[3] = {format.redMask, format.greenMask, format.blueMask};
    for (int k = 0; k < 3; ++k) {
        MaskField(masks[k], shift, bits);
        rgb = (rgb << 8) | raster::ExpandField(pixel, shift, bits);
    }
    return rgb;
}

uint64_t FrameHash(const DisplayFrame& frame) {
    uint64_t hash = 14695981039346656037ull;
    auto add = [&hash](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            hash ^= (value >> (8 * i)) & 0xFF;
            hash *= 1099511628211ull;
        }
    };
    add(frame.width, 4);
    add(frame.height, 4);
    for (uint16_t pixel : frame.pixels) add(pixel, 2);
    return hash;
}

bool WriteFramePng(const DisplayFrame& frame, const std::string& path) {
    if (frame.pixels.size() != size_t{frame.width} * frame.height) return false;
    // Each channel's 8-bit values, looked up by the field's bits: the format is read once for the
    // frame, not once a pixel.
    uint32_t shift[3], bits[3], field[3];
    uint8_t expand[3][256];
    const uint32_t masks[3] = {frame.format.redMask, frame.format.greenMask, frame.format.blueMask};
    for (int k = 0; k < 3; ++k) {
        MaskField(masks[k], shift[k], bits[k]);
        field[k] = bits[k] >= 8 ? 255u : (1u << bits[k]) - 1;
        for (uint32_t v = 0; v <= field[k]; ++v)
            expand[k][v] =
                static_cast<uint8_t>(raster::ExpandField(v << shift[k], shift[k], bits[k]));
    }
    std::vector<uint8_t> rgb(frame.pixels.size() * 3);
    uint8_t* out = rgb.data();
    for (const uint32_t pixel : frame.pixels) {
        for (int k = 0; k < 3; ++k) *out++ = expand[k][(pixel >> shift[k]) & field[k]];
    }
    return WritePngFile(path, rgb.data(), frame.width, frame.height);
}

}  // namespace host
