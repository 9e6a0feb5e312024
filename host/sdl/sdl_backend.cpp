// The sdl back end: a real window, its renderer, keys by scancode, focus, close, message boxes.
//
// What the game asks of the system that Linux cannot give: there is no system-wide keyboard hook
// and no system-wide hot key for an X11 or Wayland client. The hook and the hot keys act on the
// key events that reach our window, and Alt+Tab, Ctrl+Esc or Alt+Esc usually go to the window
// manager first. In full screen the keyboard is grabbed (SDL_HINT_GRAB_KEYBOARD and a keyboard
// grab), which X11 honours, so those keys then reach the hook; Wayland compositors may refuse or
// ask the user first.
#include "host/sdl/sdl_backend.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include "host/host_internal.h"
#include "host/sdl/sdl_joystick.h"
#include "host/window.h"

namespace host {
namespace {

// A variable that is set but empty counts as missing: with DISPLAY="" and
// WAYLAND_DISPLAY="wayland-0" the first is passed over and the second gives true.
bool HaveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = SDL_getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// The window and renderer pointers are atomics, so the accessors can be called while another
// thread opens or closes the window. wakeLock_ guards only alive_ and wakeEvent_, which let Wake
// be called from a thread other than the one that starts and stops SDL.
class Sdl final : public detail::WindowBackend {
public:
    bool Start() override {
        // Without a display SDL falls back to an invisible off-screen driver; that is no window
        // for a player, unless somebody picked a driver on purpose.
        if (!HaveDisplay() && SDL_getenv("SDL_VIDEODRIVER") == nullptr) {
            std::fprintf(stderr,
                         "kestrel: no display for the sdl host (DISPLAY and "
                         "WAYLAND_DISPLAY are not set)\n");
            return false;
        }
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "kestrel: SDL video cannot start: %s\n", SDL_GetError());
            return false;
        }
        // Wake reads both fields under this lock, so it sees either the state before the start or
        // the finished one, not alive_ without its event number.
        std::lock_guard<std::mutex> lock(wakeLock_);
        // SDL gives back (Uint32)-1 when it has no event numbers left. Start still succeeds then;
        // Wake tests for that value and sends nothing.
        wakeEvent_ = SDL_RegisterEvents(1);
        alive_ = true;
        return true;
    }

    void Shutdown() override {
        CloseWindow();
        {
            // Clearing alive_ under the lock before SDL goes down means a Wake under way finishes
            // its push first, and a later one returns without touching SDL.
            std::lock_guard<std::mutex> lock(wakeLock_);
            alive_ = false;
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }

    // The window is made hidden, so nothing shows until ShowWindow. Both pointers are published
    // only once window and renderer exist; on failure they stay as they were and the half-made
    // window is destroyed.
    bool OpenWindow(const char* title, int width, int height, bool fullScreen) override {
        fullScreen_ = fullScreen;
        Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
        if (fullScreen) {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
            SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
        }
        SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                              width, height, flags);
        if (window == nullptr) {
            std::fprintf(stderr, "kestrel: SDL window: %s\n", SDL_GetError());
            return false;
        }
        // The -1 lets SDL pick the first render driver that has the wanted flag. A machine without
        // acceleration gets the software one.
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (renderer == nullptr) {
            std::fprintf(stderr, "kestrel: SDL renderer: %s\n", SDL_GetError());
            SDL_DestroyWindow(window);
            return false;
        }
        SDL_RenderSetLogicalSize(renderer, width, height);
        // A black frame is presented now, so that the window doesn't come up with undefined
        // contents before the first real frame.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        windowId_ = SDL_GetWindowID(window);
        window_.store(window);
        renderer_.store(renderer);
        return true;
    }

    void ShowWindow() override {
        SDL_Window* window = window_.load();
        if (window == nullptr) return;
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
        // The grab waits until the window is shown and raised. OpenWindow only remembered the wish
        // in fullScreen_.
        if (fullScreen_) SDL_SetWindowKeyboardGrab(window, SDL_TRUE);
    }

    void CloseWindow() override {
        // Both pointers are swapped for nullptr before anything is destroyed, so whoever asks from
        // here on gets no window. A second call finds nullptr and does nothing, which lets
        // Shutdown call this whether or not a window is open.
        SDL_Renderer* renderer = renderer_.exchange(nullptr);
        SDL_Window* window = window_.exchange(nullptr);
        // The renderer draws into the window, so it goes first.
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        // SDL window numbers start at 1, so events still queued for the closed window no longer
        // match in Handle.
        windowId_ = 0;
    }

    void Poll() override {
        SDL_Event event;
        while (SDL_PollEvent(&event)) Handle(event);
    }

    bool Wait(uint32_t ms) override {
        SDL_Event event;
        // Sleeps until one event comes or the time is up, then Poll empties the rest of the queue.
        // The cast turns 0xFFFFFFFF into -1, which SDL takes as waiting without limit. The result
        // is true in both cases, so it doesn't tell whether an event came.
        if (SDL_WaitEventTimeout(&event, static_cast<int>(ms))) {
            Handle(event);
            Poll();
        }
        return true;
    }

    void Wake() override {
        std::lock_guard<std::mutex> lock(wakeLock_);
        if (!alive_ || wakeEvent_ == static_cast<Uint32>(-1)) return;
        // The event carries no data and Handle ignores its type; its whole effect is to end the
        // sleep in Wait.
        SDL_Event event{};
        event.type = wakeEvent_;
        SDL_PushEvent(&event);
    }

    void ShowMessageBox(const char* caption, const char* text, unsigned flags,
                        bool owned) override {
        Uint32 kind = SDL_MESSAGEBOX_INFORMATION;
        // The mask keeps the icon digit of the Win32 flags and drops the button digit: 0x31 gives
        // 0x30, the exclamation icon. The box has a single button whatever the flags ask for.
        switch (flags & 0xF0) {
            case MB_ICONERROR:
                kind = SDL_MESSAGEBOX_ERROR;
                break;
            case MB_ICONEXCLAMATION:
                kind = SDL_MESSAGEBOX_WARNING;
                break;
            default:
                break;
        }
        SDL_ShowSimpleMessageBox(kind, caption, text, owned ? window_.load() : nullptr);
    }

    void SetCursorVisible(bool visible) override {
        if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }
    void Present(const FrameView& frame) override { sdl::ShowDisplayFrame(frame); }

    SDL_Window* Window() const { return window_.load(); }
    SDL_Renderer* Renderer() const { return renderer_.load(); }

private:
    // Closing the last window makes SDL send both the window's close event and SDL_QUIT, so one
    // click can reach CloseRequested twice.
    void Handle(const SDL_Event& event) {
        switch (event.type) {
            case SDL_QUIT:
                detail::CloseRequested();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.windowID != windowId_) break;
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_CLOSE:
                        detail::CloseRequested();
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED:
                        detail::FocusChanged(true);
                        break;
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        detail::FocusChanged(false);
                        break;
                    case SDL_WINDOWEVENT_EXPOSED:
                        detail::PostPaint();
                        break;
                    case SDL_WINDOWEVENT_MOVED:
                        detail::PostMove();
                        break;
                    default:
                        break;
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // The scancode is the key's place on the keyboard, so the layout plays no part.
                // Keys missing from the table are dropped, and SDL's auto-repeat arrives as
                // further presses without a release between them.
                if (const KeyInfo* key = FindKeyBySdlScancode(event.key.keysym.scancode))
                    detail::DeliverKeyEvent(*key, event.type == SDL_KEYDOWN);
                break;
            case SDL_JOYDEVICEADDED:
                sdl::JoystickAdded();
                break;
            default:
                break;
        }
    }

    std::atomic<SDL_Window*> window_{nullptr};
    std::atomic<SDL_Renderer*> renderer_{nullptr};
    Uint32 windowId_ = 0;
    bool fullScreen_ = false;
    std::mutex wakeLock_;
    bool alive_ = false;
    Uint32 wakeEvent_ = static_cast<Uint32>(-1);
};

// Built on first use and shared by the back end and the free accessors below, so both see the same
// window.
Sdl& TheSdl() {
    static Sdl backend;
    return backend;
}

}  // namespace

namespace detail {

WindowBackend& SdlBackend() {
    return TheSdl();
}

// Video that is already running is left alone, since stopping it would hit an open window.
// Otherwise the start is tried and undone at once, leaving SDL's use count as it was.
bool SdlVideoWorks() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

}  // namespace detail

SDL_Window* SdlWindow() {
    return TheSdl().Window();
}

SDL_Renderer* SdlRenderer() {
    return TheSdl().Renderer();
}

}  // namespace host
