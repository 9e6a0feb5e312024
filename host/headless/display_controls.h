// The card's controls for tests, beside the headless back end's other controls: the adapters
// the machine has, calls made to fail, lost surfaces, a look at the executed instructions, the
// card's counters, and the frames it showed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/display.h"

namespace host {

// ---------------------------------------------------------------------------------------------
// The adapters of this machine. By default there is one good card; tests describe others.

struct DisplayModeInfo {
    uint32_t width = 640, height = 480, bitsPerPixel = 16, refreshRate = 60;
    int32_t pitch = 1280;
    PixelFormat format = Format565();
};

struct AdapterDesc {
    std::string description = "Kestrel 3-D card";
    std::string name = "display";
    bool opens = true;         // the card can be opened
    bool capsReadable = true;  // its capabilities can be read
    bool has3D = true;
    bool textureSurfaces = true;
    bool zBufferSurfaces = true;
    bool hardwareDevice = true;  // its 3-D device has a hardware description
    bool executeFromVideoMemory = true;
    bool alphaBlend = true;
    bool alphaTest = true;
    std::vector<PixelFormat> textureFormats;  // in the order the card lists them
    uint32_t texturePages = 32;  // 256 x 256 16-bit textures that fit in its video memory
    std::vector<DisplayModeInfo> modes;
};

// The default card: 3-D with texture and z-buffer surfaces, texture formats 5-6-5, 5-5-5, 1-5-5-5
// and 4-4-4-4 in that order, room for 32 pages, alpha blending and the alpha test, modes 640 x 480
// in 8 and 16 bits (5:6:5, pitch 1,280) and 800 x 600 in 16 bits.
AdapterDesc DefaultAdapter();

// Replaces the machine's adapters (tests). Cards already open keep what they were made from.
void SetDisplayAdapters(const std::vector<AdapterDesc>& adapters);

// Back to the default adapter, every card object destroyed, no failures armed, no observer,
// the kept frames dropped.
void ResetDisplay();

// Calls a test can make fail: the next `times` calls of that kind answer `result`.
enum class DisplayCall {
    EnumerateDrivers,
    CreateDisplayCard,
    CardGetCaps,
    QueryCard2,
    QueryCard3D,
    SetCooperativeLevel,
    EnumDisplayModes,
    SetDisplayMode,
    CreateSurface,
    GetSurfaceDesc,
    GetAttachedSurface,
    AddAttachedSurface,
    LockSurface,
    UnlockSurface,
    RestoreSurface,
    SetColourKey,
    Flip,
    QueryTexture,
    QueryDevice,
    TextureGetHandle,
    TextureLoad,
    EnumDevices,
    CreateViewport,
    CreateMaterial,
    SetMaterial,
    MaterialGetHandle,
    SetViewport,
    SetBackground,
    Clear,
    DeviceGetCaps,
    AddViewport,
    DeleteViewport,
    EnumTextureFormats,
    CreateExecuteBuffer,
    LockExecuteBuffer,
    UnlockExecuteBuffer,
    SetExecuteData,
    BeginScene,
    EndScene,
    Execute,
};
void FailDisplayCall(DisplayCall call, DisplayResult result, int times = 1);

// Every surface of every open card reports DDERR_SURFACELOST until it is restored.
void LoseAllSurfaces();

// Sees every instruction stream the card executes, before it is carried out (tests).
using ExecuteObserver = void (*)(const uint8_t* instructions, uint32_t length, void* user);
void SetExecuteObserver(ExecuteObserver observer, void* user);

// Counters of the card's work since the last ResetDisplay.
struct DisplayCounters {
    uint64_t executes = 0;
    uint64_t triangles = 0;
    uint64_t clears = 0;
    uint64_t flips = 0;
};
DisplayCounters GetDisplayCounters();

// ---------------------------------------------------------------------------------------------
// The frames shown, whichever back end presents them: the last few are kept.

// A presented frame as it is kept (rows packed, 16-bit pixels).
struct DisplayFrame {
    uint64_t number = 0;  // 1 for the first frame since the last reset
    uint32_t width = 0, height = 0;
    PixelFormat format{};
    std::vector<uint16_t> pixels;
    // The pixel at x, y as 0xRRGGBB with 8-bit channels.
    uint32_t Rgb(uint32_t x, uint32_t y) const;
};

// The frames shown since the last reset and the last few of them (back 0 is the newest); nullptr
// when that frame is no longer kept.
constexpr uint32_t KEPT_FRAMES = 8;
uint64_t PresentedFrameCount();
const DisplayFrame* RecentFrame(uint32_t back = 0);
void ClearRecentFrames();

// A hash of a frame's size and pixels (FNV-1a, 64 bits).
uint64_t FrameHash(const DisplayFrame& frame);

// Writes a frame as a PNG file (8-bit RGB). False when the file cannot be written.
bool WriteFramePng(const DisplayFrame& frame, const std::string& path);

}  // namespace host
