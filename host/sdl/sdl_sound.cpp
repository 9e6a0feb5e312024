// The sdl back end's sound output: an SDL audio device whose callback pulls the device output.
// Without a sound device on the machine it plays into SDL's dummy driver, which takes the sound
// at the real rate and drops it.
#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/sound_internal.h"

namespace host::sdl {
namespace {

constexpr Uint16 CALLBACK_FRAMES = 512;

std::mutex gSdlLock;
SDL_AudioDeviceID gDevice = 0;
WaveFormat gOpened{};  // written only while no device is open (the callback reads it)
bool gSubsystem = false;
std::string gDriver;

bool gToldNoDevice = false;

// While the audio library looks for a device, its back ends write their own complaints to
// standard error (a machine without a sound card gets a page of them); the game says it once in
// its own words instead.
class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && sink >= 0) dup2(sink, STDERR_FILENO);
        if (sink >= 0) close(sink);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

void Callback(void* user, Uint8* stream, int len) {
    const auto* format = static_cast<const WaveFormat*>(user);
    const uint32_t frames = static_cast<uint32_t>(len) / format->blockAlign;
    detail::RenderSoundOutput(stream, frames, *format);
}

void Close() {
    if (gDevice) {
        SDL_CloseAudioDevice(gDevice);  // waits for a callback under way
        gDevice = 0;
    }
    if (gSubsystem) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        gSubsystem = false;
    }
    gDriver.clear();
}

// While the audio device is open, the program's exit closes it (waiting for a callback under
// way) before it destroys anything built before the device opened: the audio thread would mix
// from what is gone.
void CloseAtExit() {
    std::lock_guard<std::mutex> lock(gSdlLock);
    Close();
}

bool TryOpen(const WaveFormat& format) {
    if (!gSubsystem) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        gSubsystem = true;
    }
    gOpened = format;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.sampleRate);
    want.format = format.bitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = CALLBACK_FRAMES;
    want.callback = Callback;
    want.userdata = &gOpened;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the machine plays.
    gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!gDevice) return false;
    std::atexit(CloseAtExit);
    const char* driver = SDL_GetCurrentAudioDriver();
    gDriver = driver ? driver : "";
    SDL_PauseAudioDevice(gDevice, 0);
    return true;
}

}  // namespace

void SyncSoundOutput() {
    std::lock_guard<std::mutex> lock(gSdlLock);
    WaveFormat wanted{};
    const bool want = detail::WantedSdlSoundFormat(wanted);
    if (gDevice && want && std::memcmp(&wanted, &gOpened, sizeof wanted) == 0) return;
    Close();
    if (!want) return;
    std::string why;
    {
        QuietStandardError quiet;
        if (TryOpen(wanted)) return;
        why = SDL_GetError();
    }
    Close();
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
    if (TryOpen(wanted)) {
        if (!gToldNoDevice) {
            std::fprintf(stderr,
                         "kestrel: no sound device could be opened, so the game plays without "
                         "sound (%s)\n",
                         why.c_str());
            gToldNoDevice = true;
        }
        return;
    }
    std::fprintf(stderr, "kestrel: SDL audio cannot start: %s\n", SDL_GetError());
    Close();
}

std::string SoundDriverName() {
    std::lock_guard<std::mutex> lock(gSdlLock);
    return gDriver;
}

}  // namespace host::sdl
