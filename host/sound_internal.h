// What the sound device, its capture and its sdl output share; nothing outside host/ includes this.
#pragma once

#include <cstdint>
#include <string>

#include "host/headless/sound_controls.h"
#include "host/sound.h"

namespace host::detail {

// The sdl output: the format it should play in now; false when no device is open or the output
// is not the sdl one.
bool WantedSdlSoundFormat(WaveFormat& format);

// Plays `frames` frames of the device output into out, in `format` (the sdl audio callback).
void RenderSoundOutput(uint8_t* out, uint32_t frames, const WaveFormat& format);

// The host's start: the capture file the settings name (empty: none) and whether the sdl host
// runs (the Auto output then plays on the sdl audio device). The host's stop: the capture file
// completed, the sdl audio device closed, the output headless and Auto again.
void StartSoundOutput(const std::string& dumpFile, bool sdlHost);
void StopSoundOutput();

// The capture: every frame the output plays, as 16-bit stereo at `rate`. Called under the
// device's lock.
void CaptureSound(const int16_t* stereo, uint32_t frames, uint32_t rate);
// Completes and closes the capture file (its header written), if one is open.
void CloseSoundCapture();
// The memory capture.
void SetMemoryCapture(bool on);
CapturedSound MemoryCapture();
// Names the capture file (empty: none); a file already open is completed first.
void SetSoundCaptureFile(const std::string& path);

}  // namespace host::detail

namespace host::sdl {
// The sdl back end's part (installed with it): opens, reopens or closes the sdl audio device to
// match WantedSdlSoundFormat. Called without the device's lock (the audio callback takes it).
void SyncSoundOutput();
// The SDL audio driver in use ("dummy" when the machine has no sound device), empty when closed.
std::string SoundDriverName();
}  // namespace host::sdl
