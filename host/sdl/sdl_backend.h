// The sdl back end's window and renderer, and the presenter that shows the card's frames in them.
#pragma once

#include <SDL.h>

namespace host {

struct FrameView;

namespace detail {
class WindowBackend;
// The sdl window back end, for InstallSdlBackend.
WindowBackend& SdlBackend();
// True when SDL video can be brought up (and is shut again).
bool SdlVideoWorks();
}  // namespace detail

// The main window; nullptr when there is none (headless host, before CreateWindow, after Stop).
SDL_Window* SdlWindow();

// The window's renderer, made with it: accelerated when available, else software. Its logical
// size is the window's 640 x 480, so a frame copied over the whole target is scaled to the
// window with its aspect kept (black bars fill the rest). nullptr when there is no window.
SDL_Renderer* SdlRenderer();

namespace sdl {
// Shows a frame in the window: the 640 x 480 picture scaled to the window, its aspect kept.
void ShowDisplayFrame(const FrameView& frame);
}  // namespace sdl

}  // namespace host
