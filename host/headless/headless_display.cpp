// The frames the card shows: kept in a small ring, written as PNG files when asked, and handed
// to the window when the sdl back end runs.
#include <cstdio>
#include <deque>

#include "host/display.h"
#include "host/host.h"
#include "host/host_internal.h"

namespace host {
namespace {

// Copies each presented frame into a store of at most KEPT_FRAMES, after handing it to the window
// under the sdl back end, and then writes it as a PNG if a dump directory is set. RecentFrame
// points into the store, so its result lasts only until that frame is dropped or the store is
// cleared. Nothing here locks, so callers must keep presenting, reading and clearing from
// overlapping.
struct FrameStore {
    uint64_t shown = 0;
    std::deque<DisplayFrame> recent;  // newest first
};
FrameStore& Store() {
    // Never deleted, so the store stays usable while other statics are destroyed at exit.
    static FrameStore* store = new FrameStore;
    return *store;
}

}  // namespace

void PresentDisplayFrame(const FrameView& view) {
    if (CurrentBackend() == Backend::Sdl) detail::Sdl().showFrame(view);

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
        // The pitch counts bytes and may exceed two per pixel; the kept copy drops that padding.
        const uint8_t* row = view.pixels + static_cast<size_t>(y) * view.pitch;
        for (uint32_t x = 0; x < view.width; ++x) {
            // Low byte first: bytes 0x34, 0x12 become 0x1234.
            frame.pixels[static_cast<size_t>(y) * view.width + x] =
                static_cast<uint16_t>(row[2 * x] | (row[2 * x + 1] << 8));
        }
    }
    store.recent.push_front(std::move(frame));

    const std::string& dir = CurrentSettings().dumpFramesDir;
    if (!dir.empty()) {
        // Fits even a 20-digit number: 7 + 20 + 4 characters and the NUL make 32.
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

}  // namespace host
