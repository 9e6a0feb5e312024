// The sound device's controls for tests: the machine's sound hardware, calls made to fail, lost
// buffers, where the output goes, the output kept in memory, its clock moved by hand, and the
// music player's directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/sound.h"

namespace host {

// The machine's sound hardware as tests describe it. By default: a stereo 16-bit device with a
// real driver, no hardware buffers, one auxiliary line with volume.

struct SoundDeviceDesc {
    bool present = true;  // a device exists (else CreateSoundDevice fails)
    bool stereo = true;   // it has a stereo primary buffer
    bool sixteenBit = true;
    bool emulated = false;  // an emulated driver
    uint32_t hardwareStaticBuffers = 0;
    uint32_t hardwareMemory = 0;
    bool forceFormat = false;  // the primary buffer plays forcedFormat whatever it is told
    WaveFormat forcedFormat{};
    uint32_t auxDevices = 1;
    bool auxVolume = true;  // the auxiliary lines have a volume control
};
SoundDeviceDesc DefaultSoundDevice();
// Describes the hardware for devices opened from now on.
void SetSoundDevice(const SoundDeviceDesc& desc);

// Calls a test can make fail: the next `times` calls of that kind answer `result`.
enum class SoundCall {
    CreateDevice,
    SetCooperativeLevel,
    DeviceGetCaps,
    CreateBuffer,
    DuplicateBuffer,
    BufferGetCaps,
    SetFormat,
    GetFormat,
    GetCurrentPosition,
    GetStatus,
    Lock,
    Unlock,
    Play,
    Stop,
    Restore,
    SetVolume,
    SetPan,
    SetFrequency,
    SetAuxVolume,
};
void FailSoundCall(SoundCall call, SoundResult result, int times = 1);

// Every secondary buffer of every open device is lost: it stops and reports SOUND_ERR_LOST (and
// SOUND_STATUS_LOST) until it is restored.
void LoseSoundBuffers();

// Where the output goes: the sdl back end's audio device under the sdl host and the headless
// output otherwise (Auto), or one of them whatever the host (tests). The sdl output needs the sdl
// back end installed; without it the output is headless.
enum class SoundOutput { Auto, Headless, Sdl };
void SetSoundOutput(SoundOutput output);

// Keeps everything the output plays in memory from now on (on: the kept sound is cleared first),
// as 16-bit stereo at the rate of the first output it hears; output at another rate is stepped to
// it.
void CaptureSoundToMemory(bool on);
struct CapturedSound {
    uint32_t rate = 0;
    std::vector<int16_t> samples;  // left, right, left, right ...
};
CapturedSound CapturedSoundCopy();

// Back to the default hardware and output, no failures armed, no auxiliary source, the memory
// capture off and cleared, the volumes of the auxiliary lines at full. Open devices stay.
void ResetSound();

namespace headless {
// The output's clock: the host clock (the default), or moved by hand with AdvanceSound.
void SetManualSoundClock(bool manual);
// Manual clock: the output plays `frames` more frames.
void AdvanceSound(uint32_t frames);
}  // namespace headless

// The game path of the music player's directory ("music" unless moved here). Takes effect at the
// music device's next open.
void SetMusicDirectory(const std::string& gamePath);

}  // namespace host
