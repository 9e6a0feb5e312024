// The 3-D card as the game uses it: display adapters, cooperative level and display mode,
// surfaces (the flipping primary with its back buffer, the z-buffer, textures), the 3-D device
// with its viewport, material and execute buffers. The card draws with the software rasterizer of
// host/raster.h; every flip shows the new front buffer through the window back end. Every call
// answers with a result code of host/display_results.h. Tests describe the adapters, make calls
// fail and read the frames shown through host/headless/display_controls.h.
//
// Objects are counted references: AddRef and Release as usual; a card that loses its last
// reference takes every object made from it along.
#pragma once

#include <cstdint>

#include "host/display_results.h"
#include "host/render_values.h"
#include "host/window.h"

namespace host {

// ---------------------------------------------------------------------------------------------
// Execute-buffer records: the game writes them byte for byte, the card reads them.

#pragma pack(push, 1)
// A transformed-and-lit vertex: screen x and y in pixels, z 0..1, reciprocal w, colour and
// specular 0xAARRGGBB, texture u and v in fractions of the texture.
struct TLVertex {
    float sx, sy, sz, rhw;
    uint32_t colour, specular;
    float tu, tv;
};
static_assert(sizeof(TLVertex) == 32);

// The header of every instruction: its op code, the size of one data record, the record count.
struct Instruction {
    uint8_t opcode;
    uint8_t size;
    uint16_t count;
};
static_assert(sizeof(Instruction) == 4);

struct ProcessVertices {
    uint32_t flags;
    uint16_t start;  // first source vertex
    uint16_t dest;   // first destination slot
    uint32_t count;
    uint32_t reserved;
};
static_assert(sizeof(ProcessVertices) == 16);

struct StateRecord {
    uint32_t state;
    uint32_t value;
};
static_assert(sizeof(StateRecord) == 8);

struct TriangleRecord {
    uint16_t v1, v2, v3;
    uint16_t flags;
};
static_assert(sizeof(TriangleRecord) == 8);
#pragma pack(pop)

// Op codes. The card carries out PROCESSVERTICES, STATERENDER, TRIANGLE and EXIT; any other op code
// ends the execute with DDERR_UNSUPPORTED.
enum : uint8_t {
    OP_POINT = 1,
    OP_LINE,
    OP_TRIANGLE,
    OP_MATRIXLOAD,
    OP_MATRIXMULTIPLY,
    OP_STATETRANSFORM,
    OP_STATELIGHT,
    OP_STATERENDER,
    OP_PROCESSVERTICES,
    OP_TEXTURELOAD,
    OP_EXIT,
    OP_BRANCHFORWARD,
    OP_SPAN,
    OP_SETSTATUS,
};
constexpr uint32_t PROCESSVERTICES_COPY = 2;  // the vertices are already transformed and lit
constexpr uint16_t TRIFLAG_EDGEENABLETRIANGLE = 0x700;

// Render states (numbers of our own) and their values.
enum : uint32_t {
    RS_TEXTUREHANDLE = 1,  // 0: untextured
    RS_SHADEMODE = 2,
    RS_TEXTUREPERSPECTIVE = 3,
    RS_TEXTUREMAPBLEND = 4,  // the card modulates whatever is set
    RS_TEXTUREMAG = 5,
    RS_TEXTUREMIN = 6,
    RS_ZENABLE = 10,
    RS_ZWRITEENABLE = 11,
    RS_ZFUNC = 12,
    RS_ALPHATESTENABLE = 16,  // honoured when the adapter has the alpha test
    RS_ALPHAREF = 17,
    RS_ALPHAFUNC = 18,
    RS_BLENDENABLE = 20,  // honoured when the adapter can blend
    RS_SRCBLEND = 21,
    RS_DESTBLEND = 22,
    RS_STIPPLEDALPHA = 23,
    RS_CULLMODE = 30,
    RS_FILLMODE = 31,  // the card fills solid whatever is set
    RS_ANTIALIAS = 32,
    RS_DITHERENABLE = 33,  // the card does not dither
    RS_FOGENABLE = 34,
    RS_SPECULARENABLE = 35,    // specular colour is never drawn
    RS_STIPPLEPATTERN00 = 64,  // 32 pattern rows, accepted and not used
    RS_COUNT = 128,            // states at or above this number are ignored
};
enum : uint32_t { SHADE_FLAT = 1, SHADE_GOURAUD = 2 };
enum : uint32_t { FILTER_NEAREST = 1, FILTER_LINEAR = 2 };
enum : uint32_t { TBLEND_MODULATE = 2 };
enum : uint32_t { FILL_SOLID = 3 };
// Compare functions, blend factors and cull modes: see host/render_values.h.

// ---------------------------------------------------------------------------------------------
// Descriptions.

struct Guid {
    uint32_t data[4] = {0, 0, 0, 0};
    bool operator==(const Guid&) const = default;
};

// Pixel formats.
enum : uint32_t { PF_ALPHAPIXELS = 0x1, PF_PALETTEINDEXED8 = 0x20, PF_RGB = 0x40 };
struct PixelFormat {
    uint32_t flags = 0;
    uint32_t bitCount = 0;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
    bool operator==(const PixelFormat&) const = default;
};
// The position of a mask's lowest set bit and the number of consecutive set bits from there.
void MaskField(uint32_t mask, uint32_t& shift, uint32_t& bits);

PixelFormat Format565();
PixelFormat Format555();
PixelFormat Format1555();
PixelFormat Format4444();

// Surface capabilities.
enum : uint32_t {
    DDSCAPS_3DDEVICE = 1u << 0,
    DDSCAPS_ALLOCONLOAD = 1u << 1,
    DDSCAPS_BACKBUFFER = 1u << 2,
    DDSCAPS_COMPLEX = 1u << 3,
    DDSCAPS_FLIP = 1u << 4,
    DDSCAPS_FRONTBUFFER = 1u << 5,
    DDSCAPS_PRIMARYSURFACE = 1u << 6,
    DDSCAPS_SYSTEMMEMORY = 1u << 7,
    DDSCAPS_TEXTURE = 1u << 8,
    DDSCAPS_VIDEOMEMORY = 1u << 9,
    DDSCAPS_ZBUFFER = 1u << 10,
};
// Which fields of a SurfaceDesc are set.
enum : uint32_t {
    DDSD_CAPS = 1u << 0,
    DDSD_HEIGHT = 1u << 1,
    DDSD_WIDTH = 1u << 2,
    DDSD_PITCH = 1u << 3,
    DDSD_BACKBUFFERCOUNT = 1u << 4,
    DDSD_ZBUFFERBITDEPTH = 1u << 5,
    DDSD_PIXELFORMAT = 1u << 6,
    DDSD_REFRESHRATE = 1u << 7,
};
struct SurfaceDesc {
    uint32_t flags = 0;
    uint32_t width = 0, height = 0;
    int32_t pitch = 0;  // bytes per row
    uint32_t backBufferCount = 0;
    uint32_t zBufferBitDepth = 0;
    uint32_t refreshRate = 0;
    PixelFormat pixelFormat{};
    uint32_t caps = 0;
    void* surface = nullptr;  // the memory, after Lock
};

// Card capabilities.
enum : uint32_t { DDCAPS_3D = 1u << 0, DDCAPS_COLORKEY = 1u << 1 };
struct CardCaps {
    uint32_t caps = 0;
    uint32_t surfaceCaps = 0;  // DDSCAPS_ flags the card can make
    uint32_t videoMemory = 0;  // bytes for textures
};

// Cooperative levels, mode enumeration, locks, flips, colour keys, clears.
enum : uint32_t {
    DDSCL_NORMAL = 1u << 0,
    DDSCL_FULLSCREEN = 1u << 1,
    DDSCL_EXCLUSIVE = 1u << 2,
    DDSCL_ALLOWREBOOT = 1u << 3,
    DDSCL_NOWINDOWCHANGES = 1u << 4,
};
enum : uint32_t { DDEDM_REFRESHRATES = 1 };
enum : uint32_t { DDLOCK_WAIT = 1u << 0, DDLOCK_READONLY = 1u << 1, DDLOCK_WRITEONLY = 1u << 2 };
enum : uint32_t { DDFLIP_WAIT = 1 };
enum : uint32_t { DDCKEY_SRCBLT = 1 };
struct ColourKey {
    uint32_t low = 0, high = 0;
};
enum : uint32_t { CLEAR_TARGET = 1, CLEAR_ZBUFFER = 2 };
struct ClearRect {
    int32_t x1, y1, x2, y2;  // right and bottom exclusive
};

// Enumeration callbacks answer ENUMRET_OK to go on or ENUMRET_CANCEL to stop.
enum : int32_t { ENUMRET_CANCEL = 0, ENUMRET_OK = 1 };

// The 3-D device's description.
enum : uint32_t { DEVCAPS_EXECUTESYSTEMMEMORY = 1u << 0, DEVCAPS_EXECUTEVIDEOMEMORY = 1u << 1 };
enum : uint32_t { PSHADECAPS_ALPHAFLATBLEND = 1u << 0, PSHADECAPS_ALPHAGOURAUDBLEND = 1u << 1 };
enum : uint32_t {
    PCMPCAPS_NEVER = 1u << 0,
    PCMPCAPS_LESS = 1u << 1,
    PCMPCAPS_EQUAL = 1u << 2,
    PCMPCAPS_LESSEQUAL = 1u << 3,
    PCMPCAPS_GREATER = 1u << 4,
    PCMPCAPS_NOTEQUAL = 1u << 5,
    PCMPCAPS_GREATEREQUAL = 1u << 6,
    PCMPCAPS_ALWAYS = 1u << 7,
};
struct PrimitiveCaps {
    uint32_t shadeCaps = 0;
    uint32_t alphaCmpCaps = 0;
    uint32_t zCmpCaps = 0;
};
struct DeviceDesc {
    uint32_t flags = 0;  // 0: no description (the device does not exist in this form)
    uint32_t devCaps = 0;
    PrimitiveCaps triCaps{};
    uint32_t maxBufferSize = 0;
};

// Execute buffers.
enum : uint32_t { DEB_BUFSIZE = 1u << 0, DEB_CAPS = 1u << 1 };
enum : uint32_t { DEBCAPS_SYSTEMMEMORY = 1u << 0, DEBCAPS_VIDEOMEMORY = 1u << 1 };
struct ExecuteBufferDesc {
    uint32_t flags = 0;
    uint32_t caps = 0;
    uint32_t bufferSize = 0;
    void* data = nullptr;  // after Lock
};
struct ExecuteData {
    uint32_t vertexOffset = 0, vertexCount = 0;
    uint32_t instructionOffset = 0, instructionLength = 0;
    uint32_t hVertexOffset = 0;
    uint32_t status = 0;
};
enum : uint32_t { EXECUTE_CLIPPED = 1, EXECUTE_UNCLIPPED = 2 };

struct ViewportDesc {
    int32_t x = 0, y = 0;
    uint32_t width = 0, height = 0;
    float scaleX = 0, scaleY = 0, maxX = 0, maxY = 0, minZ = 0, maxZ = 0;
};
struct ColourValue {
    float r = 0, g = 0, b = 0, a = 0;
};
struct MaterialDesc {
    ColourValue diffuse{}, ambient{}, specular{}, emissive{};
    float power = 0;
    uint32_t textureHandle = 0;
    uint32_t rampSize = 0;
};

// ---------------------------------------------------------------------------------------------
// Objects.

class Device;
class Texture;

class DisplayObject {
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    virtual ~DisplayObject() = default;
};

class Surface : public DisplayObject {
public:
    virtual DisplayResult GetSurfaceDesc(SurfaceDesc* desc) = 0;
    // The surface attached with these caps (the back buffer of a primary, a back buffer's
    // z-buffer), with a reference added.
    virtual DisplayResult GetAttachedSurface(uint32_t caps, Surface** out) = 0;
    virtual DisplayResult AddAttachedSurface(Surface* surface) = 0;
    // The whole surface: desc->surface and desc->pitch say where it lies until Unlock.
    virtual DisplayResult Lock(SurfaceDesc* desc, uint32_t flags) = 0;
    virtual DisplayResult Unlock(void* bits) = 0;
    // DD_OK, or DDERR_SURFACELOST until Restore.
    virtual DisplayResult IsLost() = 0;
    virtual DisplayResult Restore() = 0;
    virtual DisplayResult SetColourKey(uint32_t flags, const ColourKey& key) = 0;
    // On the primary surface: shows the back buffer; the old front becomes the back buffer.
    virtual DisplayResult Flip(Surface* target, uint32_t flags) = 0;
    // The texture interface of a texture surface.
    virtual DisplayResult QueryTexture(Texture** out) = 0;
    // The 3-D device drawing into this surface (a back buffer).
    virtual DisplayResult QueryDevice(const Guid& device, Device** out) = 0;
};

class Texture : public DisplayObject {
public:
    virtual DisplayResult GetHandle(Device* device, uint32_t* handle) = 0;
    // Copies the texels of another texture of the same size and format into this one.
    virtual DisplayResult Load(Texture* source) = 0;
};

class Material : public DisplayObject {
public:
    virtual DisplayResult SetMaterial(const MaterialDesc& desc) = 0;
    virtual DisplayResult GetHandle(Device* device, uint32_t* handle) = 0;
};

class Viewport : public DisplayObject {
public:
    virtual DisplayResult SetViewport(const ViewportDesc& desc) = 0;
    // The material whose diffuse colour clears the target.
    virtual DisplayResult SetBackground(uint32_t materialHandle) = 0;
    virtual DisplayResult Clear(uint32_t count, const ClearRect* rects, uint32_t flags) = 0;
};

class ExecBuffer : public DisplayObject {
public:
    virtual DisplayResult Lock(ExecuteBufferDesc* desc) = 0;
    virtual DisplayResult Unlock() = 0;
    virtual DisplayResult SetExecuteData(const ExecuteData& data) = 0;
    virtual DisplayResult GetExecuteData(ExecuteData* data) = 0;
};

using TextureFormatCallback = int32_t (*)(const SurfaceDesc& format, void* user);

class Device : public DisplayObject {
public:
    virtual DisplayResult GetCaps(DeviceDesc* hardware, DeviceDesc* emulation) = 0;
    virtual DisplayResult AddViewport(Viewport* viewport) = 0;
    virtual DisplayResult DeleteViewport(Viewport* viewport) = 0;
    virtual DisplayResult EnumTextureFormats(TextureFormatCallback callback, void* user) = 0;
    virtual DisplayResult CreateExecuteBuffer(const ExecuteBufferDesc& desc, ExecBuffer** out) = 0;
    virtual DisplayResult BeginScene() = 0;
    virtual DisplayResult EndScene() = 0;
    // Walks the buffer's instructions and draws every triangle into the render target. The
    // viewport clips; the flags are accepted and change nothing.
    virtual DisplayResult Execute(ExecBuffer* buffer, Viewport* viewport, uint32_t flags) = 0;
};

using DeviceCallback = int32_t (*)(const Guid* guid, const char* description, const char* name,
                                   const DeviceDesc& hardware, const DeviceDesc& emulation,
                                   void* user);

class Card3D : public DisplayObject {
public:
    virtual DisplayResult EnumDevices(DeviceCallback callback, void* user) = 0;
    virtual DisplayResult CreateViewport(Viewport** out) = 0;
    virtual DisplayResult CreateMaterial(Material** out) = 0;
};

using ModeCallback = int32_t (*)(const SurfaceDesc& mode, void* user);

class DisplayCard : public DisplayObject {
public:
    virtual DisplayResult GetCaps(CardCaps* hardware, CardCaps* emulation) = 0;
    // The card's second interface (the same card, a reference added).
    virtual DisplayResult QueryCard2(DisplayCard** out) = 0;
    virtual DisplayResult QueryCard3D(Card3D** out) = 0;
    virtual DisplayResult SetCooperativeLevel(WindowHandle window, uint32_t flags) = 0;
    virtual DisplayResult EnumDisplayModes(uint32_t flags, ModeCallback callback, void* user) = 0;
    virtual DisplayResult SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                         uint32_t refreshRate, uint32_t flags) = 0;
    virtual DisplayResult RestoreDisplayMode() = 0;
    virtual DisplayResult CreateSurface(const SurfaceDesc& desc, Surface** out) = 0;
};

using DriverCallback = int32_t (*)(const Guid* guid, const char* description, const char* name,
                                   void* user);

// Lists the adapters, the primary display's first (its guid is null).
DisplayResult EnumerateDrivers(DriverCallback callback, void* user);
// Opens the adapter with this guid (null: the primary display's).
DisplayResult CreateDisplayCard(const Guid* driver, DisplayCard** out);

// The picture's place on the monitor: every frame shown from now on is moved right by x and down
// by y pixels (at most the frame's size), the edge it uncovers black. 0, 0 until set.
void SetPicturePosition(uint32_t x, uint32_t y);

}  // namespace host
