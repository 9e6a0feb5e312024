// The sdl back end for a program that opens a real window: linked from kestrel_host_sdl, put in
// place before the host starts.
#pragma once

namespace host {

// Makes the sdl back end (window, renderer, joystick, presenter) available to Start.
void InstallSdlBackend();

}  // namespace host
