// The display device: the whole screen at 640 x 480 in 16-bit colour with a back buffer and a
// z-buffer, the 3-D device drawing from execute buffers, 15 to 20 texture pages and the swap
// texture, the start-up render state, and the background colour and texture filter settings.
#pragma once

#include <cstdint>

#include "host/display.h"

// The device objects, made once by InitGraphics and kept until CloseGraphics.
extern host::DisplayCard* DirectDrawObject;  // the chosen card
extern host::DisplayCard* DirectDraw2;       // its second interface; every later call uses it
extern host::Surface* PrimarySurface;        // the flipping chain
extern host::Surface* BackSurface;
extern host::Surface* ZBufferSurface;
extern host::Card3D* Direct3DObject;
extern host::Guid DeviceGuid;          // the chosen 3-D device
extern uint32_t HardwareDriverChosen;  // 1 when the driver choice found a 3-D card
extern host::Device* D3DDevice;
extern host::Viewport* D3DViewport;
extern host::Material* BackgroundMaterial;
extern uint32_t BackgroundMaterialHandle;
extern host::DeviceDesc HardwareDeviceDesc;  // read once after the device is made
extern host::DeviceDesc EmulationDeviceDesc;

extern uint32_t AlphaBlendSupported;  // the device blends flat polygons by their alpha
extern uint32_t AlphaTestSupported;   // the device has the greater-or-equal alpha test
// The texture format chosen: -1 none, 0 5-5-5 without alpha, 1 5-5-5 with a 1-bit alpha.
extern int32_t TextureFormatKind;
// 1: the pages carry the colour key 0x7C1F; 0: transparency from the alpha bit and alpha test.
extern uint32_t ColourKeyMode;

constexpr uint32_t MAX_TEXTURE_PAGES = 20;
constexpr uint32_t MIN_TEXTURE_PAGES = 15;
constexpr uint32_t TEXTURE_PAGE_SIZE = 256;
constexpr uint32_t TEXTURE_COLOUR_KEY = 0x7C1F;

// The texture pages by page number; TexturePageCount of them exist (15 to 20). Page numbers
// TexturePageCount and TexturePageCount + 1 name the untextured and the solid execute buffers.
extern host::Surface* TexturePageSurface[MAX_TEXTURE_PAGES];
extern host::Texture* TexturePageTexture[MAX_TEXTURE_PAGES];
extern uint32_t TexturePageHandle[MAX_TEXTURE_PAGES];
extern uint32_t TexturePageCount;

// The system-memory texture through which texels are loaded into the pages.
extern host::Surface* SwapSurface;
extern host::Texture* SwapTexture;
extern uint32_t SwapTextureHandle;

// The display's pixel format: shift and width of each colour field.
struct ScreenFormatFields {
    uint32_t RedShift, RedBits, GreenShift, GreenBits, BlueShift, BlueBits;
};
extern ScreenFormatFields ScreenFormat;
extern int32_t ScreenPitch;  // bytes per row of the primary surface
extern float DisplayWidth, DisplayHeight;

// The render-environment values set at start-up. ShadeMode (1 flat, 2 Gouraud) is also the shade
// state of every texture page's execute buffer.
extern uint32_t AntialiasMode, PerspectiveCorrection, DitherEnable, FogEnable, FillMode;
extern uint32_t ShadeMode;

// Brings the device up and opens the first scene; returns with the device ready or ends the
// program after a "Fatal D3D Error" box. Called once at start-up, after the main window exists.
void InitGraphics();
// Closes the scene and releases the device; called once at exit.
void CloseGraphics();

// The set-up steps, in the order InitGraphics calls them.
void InitDirectDraw();
void InitDirect3D();
void InitTexturePages();
void SetRenderEnvironment();

// The release steps.
void RestoreDisplay();
void CloseDirect3D();
void FreeTexturePages();

// The enumeration callbacks; each answers whether the enumeration goes on.
int32_t EnumDriverCallback(const host::Guid* guid, const char* description, const char* name,
                           void* user);
int32_t EnumModeCallback(const host::SurfaceDesc& mode, void* user);
int32_t EnumDeviceCallback(const host::Guid* guid, const char* description, const char* name,
                           const host::DeviceDesc& hardware, const host::DeviceDesc& emulation,
                           void* user);
int32_t EnumTextureFormatCallback(const host::SurfaceDesc& format, void* user);

// The "Fatal D3D Error" box on the main window when show is 1; the caller then ends the program.
void FatalD3DError(const char* text, int32_t show);

// The exit status of a program ended by a fatal device error.
constexpr int FATAL_D3D_EXIT_STATUS = 1;

// The message box of a failed device call: DDErrorText of the result, the step's caption, OK.
void DeviceErrorBox(host::DisplayResult result, const char* caption);

// The text of a device result code for message boxes (each ends with a line feed). An unknown
// code's text lives in one buffer until the next unknown code.
const char* DDErrorText(host::DisplayResult code);

// The colour each frame clear fills the back buffer with; red, green, blue 0.0 to 255.0.
void SetBackgroundColour(float red, float green, float blue);

// 0 nearest-texel magnification, 1 bilinear; minification stays nearest.
void SetTextureFilter(int32_t mode);

// Sets the display mode to width x height in 16 bits and keeps the sizes; nothing in the game
// calls it.
void SetScreenMode(int32_t width, int32_t height);
