// The headless back end: no window and no system events; boxes recorded, input given by scripts.
#include <atomic>
#include <mutex>

#include "host/headless/headless.h"
#include "host/host_internal.h"

namespace host {
namespace {

// Runs the host without a window: message boxes go into a list guarded by gBoxLock, and scripted
// keys, focus changes and close requests are passed directly to the shared detail handlers. The
// two failure flags are atomics, so one thread can set them while another reads them. Starting the
// back end empties the box list but leaves both flags as they were.
std::mutex gBoxLock;
std::vector<headless::MessageBoxRecord> gBoxes;
std::atomic<bool> gFailWindow{false};
std::atomic<bool> gFailHotKeys{false};

class Headless final : public detail::WindowBackend {
public:
    bool Start() override {
        headless::ClearMessageBoxes();
        return true;
    }
    void Shutdown() override {}
    bool OpenWindow(const char*, int, int, bool) override { return !gFailWindow.load(); }
    void ShowWindow() override {}
    void CloseWindow() override {}
    void Poll() override {}
    // Returns at once without sleeping, so a caller that loops on it gets no pause from here.
    bool Wait(uint32_t) override { return false; }
    void Wake() override {}
    void ShowMessageBox(const char* caption, const char* text, unsigned flags, bool) override {
        std::lock_guard<std::mutex> lock(gBoxLock);
        // The record's strings copy caption and text, so the caller's buffers need not outlive the
        // call.
        gBoxes.push_back({caption, text, flags});
    }
    void SetCursorVisible(bool) override {}
    void Present(const FrameView&) override {}  // the card's frame store keeps every frame
};

}  // namespace

namespace detail {

WindowBackend& HeadlessBackend() {
    static Headless backend;
    return backend;
}

bool HotKeysFail() {
    return gFailHotKeys.load();
}

}  // namespace detail

namespace headless {

std::vector<MessageBoxRecord> MessageBoxes() {
    std::lock_guard<std::mutex> lock(gBoxLock);
    // The copy is made before the lock is released, so boxes added later do not disturb the
    // caller's list.
    return gBoxes;
}

void ClearMessageBoxes() {
    std::lock_guard<std::mutex> lock(gBoxLock);
    gBoxes.clear();
}

bool SimulateKey(std::string_view keyName, bool down) {
    const KeyInfo* key = FindKeyByName(keyName);
    if (key == nullptr) return false;
    detail::DeliverKeyEvent(*key, down);
    return true;
}

void SimulateFocus(bool focused) {
    detail::FocusChanged(focused);
}

void SimulateClose() {
    detail::CloseRequested();
}

void FailWindowCreation(bool fail) {
    gFailWindow.store(fail);
}

void FailHotKeys(bool fail) {
    gFailHotKeys.store(fail);
}

}  // namespace headless
}  // namespace host
