// The frames the card shows: kept in a small ring, written as PNG files when asked, and handed
// to the window back end; their pixels as RGB and their hash.
#include "host/display_frames.h"

#include <cstdio>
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
};
FrameStore& Store() {
    static FrameStore* store = new FrameStore;
    return *store;
}

}  // namespace

void PresentDisplayFrame(const FrameView& view) {
    detail::ActiveBackend().Present(view);

    FrameStore& store = Store();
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
    for (uint32_t y = 0; y < view.height; ++y) {
        const uint8_t* row = view.pixels + static_cast<size_t>(y) * view.pitch;
        for (uint32_t x = 0; x < view.width; ++x) {
            frame.pixels[static_cast<size_t>(y) * view.width + x] =
                static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
        }
    }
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
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(frame.height) * frame.width * 3);
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t x = 0; x < frame.width; ++x) {
            const uint32_t pixel = frame.Rgb(x, y);
            rgb.push_back(static_cast<uint8_t>(pixel >> 16));
            rgb.push_back(static_cast<uint8_t>(pixel >> 8));
            rgb.push_back(static_cast<uint8_t>(pixel));
        }
    }
    const std::vector<uint8_t> png = EncodePng(rgb, frame.width, frame.height);

    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace host
