// The sound capture: what the device output plays, kept in memory for tests or written to the WAV
// file the host settings name. Called under the sound device's lock.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/headless/sound_controls.h"
#include "host/sound_internal.h"

namespace host {
namespace {

constexpr uint32_t WAV_HEADER_BYTES = 44;

bool gMemoryOn = false;
CapturedSound gMemory;

std::string gPath;
std::FILE* gFile = nullptr;
bool gFileFailed = false;  // said once on standard error; no more tries until the name changes
uint32_t gFileRate = 0;
uint64_t gFileFrames = 0;
uint64_t gSinceHeader = 0;  // frames written since the header was last brought up to date

// Frames reach a sink at its own rate: the rate of the first output it heard; output at other
// rates is stepped to it (a frame dropped or repeated now and then).
struct Stepper {
    uint64_t phase = 0;
    // Calls emit for each frame of `frames` at `from` as it falls on the grid of `to`.
    template <typename Emit>
    void Run(const int16_t* stereo, uint32_t frames, uint32_t from, uint32_t to, Emit emit) {
        if (from == to) {
            for (uint32_t i = 0; i < frames; ++i) emit(stereo + 2 * i);
            return;
        }
        for (uint32_t i = 0; i < frames; ++i) {
            phase += to;
            while (phase >= from) {
                emit(stereo + 2 * i);
                phase -= from;
            }
        }
    }
};
Stepper gMemoryStep, gFileStep;

void PutU16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

std::vector<uint8_t> WavHeader(const WaveFormat& format, uint32_t dataBytes) {
    std::vector<uint8_t> out;
    out.reserve(WAV_HEADER_BYTES);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutU32(out, WAV_HEADER_BYTES - 8 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, format.formatTag);
    PutU16(out, format.channels);
    PutU32(out, format.sampleRate);
    PutU32(out, format.avgBytesPerSec);
    PutU16(out, format.blockAlign);
    PutU16(out, format.bitsPerSample);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, dataBytes);
    return out;
}

uint32_t FileDataBytes() {
    const uint64_t bytes = gFileFrames * 4;
    return bytes > 0xFFFFFF00u ? 0xFFFFFF00u : static_cast<uint32_t>(bytes);
}

void WriteFileHeader() {
    if (!gFile) return;
    const std::vector<uint8_t> header = WavHeader(PcmFormat(gFileRate, 2, 16), FileDataBytes());
    std::fseek(gFile, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), gFile);
    std::fseek(gFile, 0, SEEK_END);
    std::fflush(gFile);
    gSinceHeader = 0;
}

bool OpenFile(uint32_t rate) {
    if (gFile) return true;
    if (gPath.empty() || gFileFailed) return false;
    gFile = std::fopen(gPath.c_str(), "wb");
    if (!gFile) {
        std::fprintf(stderr, "kestrel: cannot write the sound capture \"%s\"\n", gPath.c_str());
        gFileFailed = true;
        return false;
    }
    gFileRate = rate;
    gFileFrames = 0;
    gFileStep = {};
    WriteFileHeader();
    return true;
}

}  // namespace

std::vector<uint8_t> EncodeWav(const WaveFormat& format, const uint8_t* data, uint32_t bytes) {
    std::vector<uint8_t> out = WavHeader(format, bytes);
    if (data && bytes) out.insert(out.end(), data, data + bytes);
    return out;
}

namespace detail {

void CaptureSound(const int16_t* stereo, uint32_t frames, uint32_t rate) {
    if (frames == 0 || rate == 0) return;
    if (gMemoryOn) {
        if (gMemory.rate == 0) gMemory.rate = rate;
        gMemoryStep.Run(stereo, frames, rate, gMemory.rate, [](const int16_t* frame) {
            gMemory.samples.push_back(frame[0]);
            gMemory.samples.push_back(frame[1]);
        });
    }
    if (!OpenFile(rate)) return;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(frames) * 4 + 8);
    gFileStep.Run(stereo, frames, rate, gFileRate, [&bytes](const int16_t* frame) {
        for (int c = 0; c < 2; ++c) {
            const auto v = static_cast<uint16_t>(frame[c]);
            bytes.push_back(static_cast<uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<uint8_t>(v >> 8));
        }
    });
    std::fwrite(bytes.data(), 1, bytes.size(), gFile);
    gFileFrames += bytes.size() / 4;
    gSinceHeader += bytes.size() / 4;
    if (gSinceHeader >= gFileRate) WriteFileHeader();
}

void CloseSoundCapture() {
    if (!gFile) return;
    WriteFileHeader();
    std::fclose(gFile);
    gFile = nullptr;
}

void SetMemoryCapture(bool on) {
    gMemoryOn = on;
    gMemory = {};
    gMemoryStep = {};
}

CapturedSound MemoryCapture() {
    return gMemory;
}

void SetSoundCaptureFile(const std::string& path) {
    CloseSoundCapture();
    gPath = path;
    gFileFailed = false;
}

}  // namespace detail
}  // namespace host
