// The display device: driver choice, screen mode, surfaces, the 3-D device, texture pages, the
// start-up render state and the device settings.
#include "platform/graphics_device.h"

#include <cstring>

#include "host/host.h"
#include "host/window.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/execute_buffer.h"
#include "platform/projection_hooks.h"
#include "platform/triangle_emit.h"

// Brings up a full-screen DirectDraw display and a Direct3D device drawing through execute
// buffers, and takes both down again. InitGraphics runs the steps in a fixed order, since each one
// uses the global objects left by the one before: card, surfaces, 3-D device, texture pages,
// execute buffers, then an open scene. Enumeration callbacks make the choices and hand them back
// through globals or the user pointer. A failed call usually just shows a box and set-up goes on;
// a missing object that drawing depends on ends the program through RequireInterface.
// CloseGraphics undoes the work, with the card released last.
host::DisplayCard* DirectDrawObject = nullptr;
host::DisplayCard* DirectDraw2 = nullptr;
host::Surface* PrimarySurface = nullptr;
host::Surface* BackSurface = nullptr;
host::Surface* ZBufferSurface = nullptr;
host::Card3D* Direct3DObject = nullptr;
host::Guid DeviceGuid{};
// Links two enumerations: EnumDriverCallback sets it when a card qualifies, and EnumDeviceCallback
// accepts no device while it is 0.
uint32_t HardwareDriverChosen = 0;
host::Device* D3DDevice = nullptr;
host::Viewport* D3DViewport = nullptr;
host::Material* BackgroundMaterial = nullptr;
uint32_t BackgroundMaterialHandle = 0;
host::DeviceDesc HardwareDeviceDesc{};
host::DeviceDesc EmulationDeviceDesc{};

// Both flags are filled from the device caps in InitDirect3D. They must be known before
// SetRenderEnvironment, which builds its blend states from the first, and before InitTexturePages,
// which picks the transparency method from the second.
uint32_t AlphaBlendSupported = 0;
uint32_t AlphaTestSupported = 0;
int32_t TextureFormatKind = -1;
uint32_t ColourKeyMode = 1;

// The three arrays share one index, the page number. Pages are created without gaps, so the
// entries below TexturePageCount have a surface, while a texture or handle whose query failed
// stays null or 0.
host::Surface* TexturePageSurface[MAX_TEXTURE_PAGES] = {};
host::Texture* TexturePageTexture[MAX_TEXTURE_PAGES] = {};
uint32_t TexturePageHandle[MAX_TEXTURE_PAGES] = {};
uint32_t TexturePageCount = 0;

host::Surface* SwapSurface = nullptr;
host::Texture* SwapTexture = nullptr;
uint32_t SwapTextureHandle = 0;

ScreenFormatFields ScreenFormat{};
int32_t ScreenPitch = 0;
// These sizes give the z-buffer and the 3-D viewport their dimensions. The start values have to
// agree with the 640 x 480 mode that InitDirectDraw sets with literals, because a z-buffer must
// match the surface it is attached to.
float DisplayWidth = 640.0f, DisplayHeight = 480.0f;

// InitDirect3D assigns these again just before it sends them to the device, so a value stored
// before start-up is overwritten. A later change reaches the device only when the states are sent
// again.
uint32_t AntialiasMode = 0, PerspectiveCorrection = 1, DitherEnable = 1, FogEnable = 0;
uint32_t FillMode = host::FILL_SOLID;
uint32_t ShadeMode = host::SHADE_GOURAUD;

namespace {

// The size of the temporary buffers that set render states.
constexpr uint32_t STATE_BUFFER_SIZE = 252;

constexpr const char* NO_3D_HARDWARE_TEXT =
    "Sorry, you don't have sufficient 3D Hardware to run this game.";
constexpr const char* NO_SCREEN_MODE_TEXT = "Your 3D card doesn't support the required screen mode";
constexpr const char* NO_TEXTURE_MODE_TEXT =
    "Your Direct3D Driver Doesn't support the required texture mode";
constexpr const char* TOO_FEW_PAGES_TEXT =
    "This game requires a 3D Card with 4Mb of texture memory. Check that no display setting "
    "limits the memory available for textures.";
// When a step failed and left the device without something drawing needs.
constexpr const char* DEVICE_INCOMPLETE_TEXT = "Your 3D card could not be set up for this game.";

// Taking the pointer by reference lets the release also clear the caller's variable. A second call
// on the same variable then does nothing, which lets the shut-down steps overlap.
template <class T>
void ReleaseAs(T*& object) {
    if (object) object->Release();
    object = nullptr;
}

[[noreturn]] void EndProgram() {
    host::ExitProgram(FATAL_D3D_EXIT_STATUS);
}

// A step left the device without an interface that drawing cannot do without.
void RequireInterface(const void* object) {
    // Returns only when the object exists. Otherwise it works at whatever stage set-up has
    // reached, because CloseDirect3D and RestoreDisplay each return at once when their own main
    // object is still null. CloseDirect3D has to come first: RestoreDisplay clears the pointers it
    // tests.
    if (object) return;
    host::ShowCursor(true);
    FatalD3DError(DEVICE_INCOMPLETE_TEXT, 1);
    CloseDirect3D();
    RestoreDisplay();
    EndProgram();
}

// Gives the number of bits in a colour mask and drops its position: 0x7C00, the red field of a
// 5-5-5 format, gives 5.
uint32_t MaskWidth(uint32_t mask) {
    uint32_t shift, bits;
    host::MaskField(mask, shift, bits);
    return bits;
}

// A temporary buffer holding one STATERENDER instruction with the given states and EXIT,
// executed at once. The captions name the steps of the caller.
struct StateBufferCaptions {
    const char* create;
    const char* lock;
    const char* unlock;
    const char* execute;
};
// Needs D3DDevice and D3DViewport to exist, and the header, the records and the EXIT instruction
// together must fit in STATE_BUFFER_SIZE. Pass ownScene as true only while no scene is open, since
// scenes do not nest; with false the two scene captions are not used and may be null. If no buffer
// can be created, the device states stay as they were.
void ExecuteStates(const host::StateRecord* states, uint16_t count,
                   const StateBufferCaptions& captions, bool ownScene, const char* beginCaption,
                   const char* endCaption) {
    host::ExecuteBufferDesc desc;
    desc.flags = host::DEB_BUFSIZE;
    desc.bufferSize = STATE_BUFFER_SIZE;
    host::ExecBuffer* buffer = nullptr;
    host::DisplayResult result = D3DDevice->CreateExecuteBuffer(desc, &buffer);
    if (result != host::DD_OK) DeviceErrorBox(result, captions.create);
    if (!buffer) return;

    // Lock fills in desc.data, the address the instructions are written to. The pointer is good
    // only until Unlock, so all writing happens between the two.
    result = buffer->Lock(&desc);
    if (result != host::DD_OK) DeviceErrorBox(result, captions.lock);
    uint32_t length = 0;
    if (result == host::DD_OK) {
        auto* data = static_cast<uint8_t*>(desc.data);
        std::memset(data, 0, STATE_BUFFER_SIZE);
        // One instruction covers the whole run of records: the header carries the size of one
        // record and how many follow, and the device steps through them by that size.
        const host::Instruction header{host::OP_STATERENDER, sizeof(host::StateRecord), count};
        std::memcpy(data, &header, sizeof header);
        length = sizeof header;
        std::memcpy(data + length, states, count * sizeof(host::StateRecord));
        length += count * static_cast<uint32_t>(sizeof(host::StateRecord));
        const host::Instruction exit{host::OP_EXIT, 0, 0};
        std::memcpy(data + length, &exit, sizeof exit);
        length += sizeof exit;
        result = buffer->Unlock();
        if (result != host::DD_OK) DeviceErrorBox(result, captions.unlock);
    }

    host::ExecuteData data;
    // The buffer holds states and no vertices, so the instructions start at offset 0 and their
    // length is the sum built up above.
    data.vertexCount = 0;
    data.instructionOffset = 0;
    data.instructionLength = length;
    result = buffer->SetExecuteData(data);
    if (result != host::DD_OK) DeviceErrorBox(result, captions.execute);
    if (ownScene) {
        result = D3DDevice->BeginScene();
        if (result != host::DD_OK) DeviceErrorBox(result, beginCaption);
    }
    result = D3DDevice->Execute(buffer, D3DViewport, host::EXECUTE_UNCLIPPED);
    if (result != host::DD_OK) DeviceErrorBox(result, captions.execute);
    if (ownScene) {
        result = D3DDevice->EndScene();
        if (result != host::DD_OK) DeviceErrorBox(result, endCaption);
    }
    buffer->Release();
}

// The description of the texture pages (video memory) or of the swap texture (system memory),
// its pixel format chosen by the format enumeration.
host::SurfaceDesc TextureDesc(uint32_t memory) {
    // Each call runs the format enumeration again, with the callback writing the pixel format into
    // this description and setting TextureFormatKind. When no format suits, the pixel format is
    // left unset, so the caller has to check for -1 before creating a surface from it. Pages and
    // swap texture both get their format here, which keeps them alike for loading texels from one
    // to the other.
    host::SurfaceDesc desc;
    desc.flags = host::DDSD_CAPS | host::DDSD_HEIGHT | host::DDSD_WIDTH | host::DDSD_PIXELFORMAT;
    desc.width = TEXTURE_PAGE_SIZE;
    desc.height = TEXTURE_PAGE_SIZE;
    desc.caps = host::DDSCAPS_TEXTURE | memory | host::DDSCAPS_ALLOCONLOAD;
    const host::DisplayResult result =
        D3DDevice->EnumTextureFormats(EnumTextureFormatCallback, &desc);
    if (result != host::DD_OK) DeviceErrorBox(result, "Enum Textures");
    return desc;
}

}  // namespace

void DeviceErrorBox(host::DisplayResult result, const char* caption) {
    host::MessageBox(MainWindow, DDErrorText(result), caption, host::MB_OK);
}

void FatalD3DError(const char* text, int32_t show) {
    if (show == 1) host::MessageBox(MainWindow, text, "Fatal D3D Error", host::MB_ICONHAND);
}

// Opens each driver in turn and keeps the first whose hardware has 3-D, texture surfaces and
// z-buffers. The chosen card keeps the reference made here, and RestoreDisplay gives it back; a
// rejected card is released before the next is tried. A driver that cannot be opened or queried is
// passed over, so one bad driver does not stop the search.
int32_t EnumDriverCallback(const host::Guid* guid, const char*, const char*, void*) {
    host::DisplayCard* card = nullptr;
    if (host::CreateDisplayCard(guid, &card) != host::DD_OK || !card) return host::ENUMRET_OK;
    host::CardCaps hardware, emulation;
    const host::DisplayResult result = card->GetCaps(&hardware, &emulation);
    if (result != host::DD_OK) {
        DeviceErrorBox(result, "Enum GetCaps");
        card->Release();
        return host::ENUMRET_OK;
    }
    if ((hardware.caps & host::DDCAPS_3D) && (hardware.surfaceCaps & host::DDSCAPS_TEXTURE) &&
        (hardware.surfaceCaps & host::DDSCAPS_ZBUFFER)) {
        DirectDrawObject = card;
        HardwareDriverChosen = 1;
        return host::ENUMRET_CANCEL;
    }
    card->Release();
    DirectDrawObject = nullptr;
    return host::ENUMRET_OK;
}

// Only logs the modes and has no part in the choice, which is fixed at 640 x 480 in 16 bits. It
// answers that the enumeration goes on, so the whole list is printed.
int32_t EnumModeCallback(const host::SurfaceDesc& mode, void*) {
    DebugPrint("Mode %u x %u x %u, %u Hz", mode.width, mode.height, mode.pixelFormat.bitCount,
               mode.refreshRate);
    return host::ENUMRET_OK;
}

// Takes the first device with a non-empty hardware description, which passes over devices that
// work in software alone. The GUID is copied because the pointer belongs to the enumeration. If
// none qualifies, DeviceGuid stays as InitDirect3D cleared it, and RequireInterface then judges
// what QueryDevice made of it.
int32_t EnumDeviceCallback(const host::Guid* guid, const char*, const char*,
                           const host::DeviceDesc& hardware, const host::DeviceDesc&, void*) {
    if (HardwareDriverChosen && hardware.flags != 0 && guid) {
        DeviceGuid = *guid;
        return host::ENUMRET_CANCEL;
    }
    return host::ENUMRET_OK;
}

// Accepts only 16-bit formats with five bits for each colour. A 5-6-5 format fails on its green
// width of 6, and a 4-4-4-4 format on its red width of 4.
int32_t EnumTextureFormatCallback(const host::SurfaceDesc& format, void* user) {
    const host::PixelFormat& pf = format.pixelFormat;
    if (!(pf.flags & host::PF_RGB) || pf.redMask == 0) return host::ENUMRET_OK;
    const uint32_t red = MaskWidth(pf.redMask), green = MaskWidth(pf.greenMask);
    const uint32_t blue = MaskWidth(pf.blueMask);
    const uint32_t alpha = (pf.flags & host::PF_ALPHAPIXELS) ? MaskWidth(pf.alphaMask) : 0;
    if (pf.bitCount != 16 || red != 5 || green != 5 || blue != 5) return host::ENUMRET_OK;
    auto* desc = static_cast<host::SurfaceDesc*>(user);
    // A 1-bit alpha is the preferred format, so it overwrites any earlier find and ends the
    // search.
    if (alpha == 1) {
        desc->pixelFormat = pf;
        TextureFormatKind = 1;
        return host::ENUMRET_CANCEL;
    }
    // A format without alpha is kept as a fallback while the search goes on. If the driver lists
    // 5-5-5 first and 1-5-5-5 later, the later one replaces it and the kind goes from 0 to 1.
    if (alpha == 0) {
        desc->pixelFormat = pf;
        TextureFormatKind = 0;
    }
    return host::ENUMRET_OK;
}

void InitDirectDraw() {
    HardwareDriverChosen = 0;
    host::DisplayResult result = host::EnumerateDrivers(EnumDriverCallback, nullptr);
    if (result != host::DD_OK) DeviceErrorBox(result, "DD Enum");
    if (!DirectDrawObject) {
        FatalD3DError(NO_3D_HARDWARE_TEXT, 1);
        EndProgram();
    }

    // Exclusive full-screen access has to be granted before the mode change and the flipping
    // surface below, both of which DirectDraw refuses to a program without it.
    result = DirectDrawObject->SetCooperativeLevel(
        MainWindow, host::DDSCL_FULLSCREEN | host::DDSCL_EXCLUSIVE | host::DDSCL_ALLOWREBOOT |
                        host::DDSCL_NOWINDOWCHANGES);
    if (result != host::DD_OK) DeviceErrorBox(result, "On set Coop");
    result = DirectDrawObject->QueryCard2(&DirectDraw2);
    if (result != host::DD_OK) DeviceErrorBox(result, "On Create DD2 Object");
    RequireInterface(DirectDraw2);

    result = DirectDraw2->EnumDisplayModes(host::DDEDM_REFRESHRATES, EnumModeCallback, nullptr);
    if (result != host::DD_OK) DeviceErrorBox(result, "Enum Display Modes");
    // The mode is set before the primary surface is made, so that the pitch and colour masks read
    // from that surface describe the mode the game runs in.
    if (DirectDraw2->SetDisplayMode(640, 480, 16, 0, 0) != host::DD_OK) {
        FatalD3DError(NO_SCREEN_MODE_TEXT, 1);
        EndProgram();
    }

    host::SurfaceDesc desc;
    // Asks for one back buffer in the same call, so front and back form a single flipping chain.
    // The back surface is therefore fetched from the primary further down and not created on its
    // own.
    desc.flags = host::DDSD_CAPS | host::DDSD_BACKBUFFERCOUNT;
    desc.backBufferCount = 1;
    desc.caps = host::DDSCAPS_PRIMARYSURFACE | host::DDSCAPS_FLIP | host::DDSCAPS_COMPLEX |
                host::DDSCAPS_3DDEVICE;
    result = DirectDraw2->CreateSurface(desc, &PrimarySurface);
    if (result != host::DD_OK) DeviceErrorBox(result, "On Create Primary");
    RequireInterface(PrimarySurface);

    host::SurfaceDesc screen;
    screen.flags = host::DDSD_PIXELFORMAT | host::DDSD_PITCH;
    result = PrimarySurface->GetSurfaceDesc(&screen);
    if (result != host::DD_OK) DeviceErrorBox(result, "get surface description");
    ScreenPitch = screen.pitch;
    // Splits each mask into shift and width, since 16-bit modes differ between cards. On a 5-6-5
    // display the red mask 0xF800 gives shift 11 and 5 bits, and green 0x07E0 gives shift 5 and 6
    // bits; on 5-5-5 green has only 5.
    host::MaskField(screen.pixelFormat.redMask, ScreenFormat.RedShift, ScreenFormat.RedBits);
    host::MaskField(screen.pixelFormat.greenMask, ScreenFormat.GreenShift, ScreenFormat.GreenBits);
    host::MaskField(screen.pixelFormat.blueMask, ScreenFormat.BlueShift, ScreenFormat.BlueBits);

    result = PrimarySurface->GetAttachedSurface(host::DDSCAPS_BACKBUFFER, &BackSurface);
    if (result != host::DD_OK) DeviceErrorBox(result, "On Create BackBuff");
    RequireInterface(BackSurface);

    host::SurfaceDesc z;
    z.flags = host::DDSD_CAPS | host::DDSD_WIDTH | host::DDSD_HEIGHT | host::DDSD_ZBUFFERBITDEPTH;
    z.width = static_cast<uint32_t>(DisplayWidth);
    z.height = static_cast<uint32_t>(DisplayHeight);
    z.zBufferBitDepth = 16;
    z.caps = host::DDSCAPS_ZBUFFER | host::DDSCAPS_VIDEOMEMORY;
    result = DirectDraw2->CreateSurface(z, &ZBufferSurface);
    if (result != host::DD_OK) DeviceErrorBox(result, "Create ZBuffer surface");
    if (ZBufferSurface) {
        // The z-buffer is attached to the back surface because that is where the 3-D device draws.
        // It has to be in place before InitDirect3D makes the device from that surface.
        result = BackSurface->AddAttachedSurface(ZBufferSurface);
        if (result != host::DD_OK) DeviceErrorBox(result, "Attach ZBuffer surface");
    }
}

// Needs DirectDraw2 and BackSurface from InitDirectDraw. It leaves a device with one viewport, a
// black background and the start-up states.
void InitDirect3D() {
    host::DisplayResult result = DirectDraw2->QueryCard3D(&Direct3DObject);
    if (result != host::DD_OK) DeviceErrorBox(result, "On Create D3D object");
    RequireInterface(Direct3DObject);

    DeviceGuid = host::Guid{};
    result = Direct3DObject->EnumDevices(EnumDeviceCallback, nullptr);
    if (result != host::DD_OK) DeviceErrorBox(result, "On Enumming Devices");
    // The device is obtained from the back surface, which makes that surface its render target.
    result = BackSurface->QueryDevice(DeviceGuid, &D3DDevice);
    if (result != host::DD_OK) DeviceErrorBox(result, "On Create D3D Device");
    RequireInterface(D3DDevice);

    result = Direct3DObject->CreateViewport(&D3DViewport);
    if (result != host::DD_OK) DeviceErrorBox(result, "On Create D3D Viewport");
    RequireInterface(D3DViewport);
    result = D3DDevice->AddViewport(D3DViewport);
    if (result != host::DD_OK) DeviceErrorBox(result, "On Add Viewport");
    host::ViewportDesc view;
    view.x = 0;
    view.y = 0;
    view.width = static_cast<uint32_t>(DisplayWidth);
    view.height = static_cast<uint32_t>(DisplayHeight);
    // The scales are half of 640 and 480, so with limits of 1.0 the range -1 to 1 spans the
    // screen: 2 x 320 = 640 pixels across and 2 x 240 = 480 down. They are literals, while the
    // size above comes from DisplayWidth and DisplayHeight, so another start-up size needs both
    // changed.
    view.scaleX = 320.0f;
    view.scaleY = 240.0f;
    view.maxX = 1.0f;
    view.maxY = 1.0f;
    view.minZ = 0.0f;
    view.maxZ = 1.0f;
    result = D3DViewport->SetViewport(view);
    if (result != host::DD_OK) DeviceErrorBox(result, "On set d3d viewport");

    result = Direct3DObject->CreateMaterial(&BackgroundMaterial);
    if (result != host::DD_OK) DeviceErrorBox(result, "create material");
    if (BackgroundMaterial) {
        // A zeroed description is black. The viewport keeps the material's handle, so
        // SetBackgroundColour can later change the colour by altering the material alone, without
        // binding it again.
        const host::MaterialDesc black{};
        result = BackgroundMaterial->SetMaterial(black);
        if (result != host::DD_OK) DeviceErrorBox(result, "Set Material");
        result = BackgroundMaterial->GetHandle(D3DDevice, &BackgroundMaterialHandle);
        if (result != host::DD_OK) DeviceErrorBox(result, "Get Material Handle");
        result = D3DViewport->SetBackground(BackgroundMaterialHandle);
        if (result != host::DD_OK) DeviceErrorBox(result, "Set Background Material");
    }

    result = D3DDevice->GetCaps(&HardwareDeviceDesc, &EmulationDeviceDesc);
    if (result != host::DD_OK) DeviceErrorBox(result, "get 3d dev caps");
    AlphaBlendSupported =
        (HardwareDeviceDesc.triCaps.shadeCaps & host::PSHADECAPS_ALPHAFLATBLEND) ? 1 : 0;
    AlphaTestSupported =
        (HardwareDeviceDesc.triCaps.alphaCmpCaps & host::PCMPCAPS_GREATEREQUAL) ? 1 : 0;

    AntialiasMode = 0;
    PerspectiveCorrection = 1;
    DitherEnable = 1;
    FogEnable = 0;
    FillMode = host::FILL_SOLID;
    ShadeMode = host::SHADE_GOURAUD;
    SetRenderEnvironment();
}

// Sends the whole start-up state set in one buffer. It opens and closes its own scene because
// InitDirect3D calls it before InitGraphics opens the lasting one; calling it while that scene is
// open would try to nest scenes. The alpha test is off here, but its reference is already set:
// once enabled with greater-or-equal, alpha 120 passes and 119 is dropped.
void SetRenderEnvironment() {
    const host::StateRecord states[] = {
        {host::RS_ALPHAREF, 120},
        {host::RS_ALPHAFUNC, host::CMP_GREATEREQUAL},
        {host::RS_ALPHATESTENABLE, 0},
        {host::RS_ANTIALIAS, AntialiasMode},
        {host::RS_CULLMODE, host::CULL_NONE},
        {host::RS_TEXTUREPERSPECTIVE, PerspectiveCorrection},
        {host::RS_TEXTUREMAPBLEND, host::TBLEND_MODULATE},
        {host::RS_ZENABLE, 1},
        {host::RS_ZWRITEENABLE, 1},
        {host::RS_ZFUNC, host::CMP_LESS},
        {host::RS_DITHERENABLE, DitherEnable},
        {host::RS_BLENDENABLE, AlphaBlendSupported},
        {host::RS_SRCBLEND, AlphaBlendSupported ? uint32_t{host::BLEND_ONE} : host::BLEND_SRCALPHA},
        {host::RS_DESTBLEND, host::BLEND_INVSRCALPHA},
        {host::RS_SPECULARENABLE, 0},
        {host::RS_FOGENABLE, FogEnable},
        {host::RS_FILLMODE, FillMode},
        {host::RS_SHADEMODE, ShadeMode},
        {host::RS_TEXTUREMAG, host::FILTER_NEAREST},
        {host::RS_TEXTUREMIN, host::FILTER_NEAREST},
        {host::RS_STIPPLEPATTERN00, 1},
    };
    // The count goes to ExecuteStates as a literal, so a row added to or taken from the table must
    // be matched both here and in the call; this stops the build when they differ.
    static_assert(sizeof states / sizeof states[0] == 21);
    ExecuteStates(states, 21,
                  {"create setenv exe buf", "lock setenv exe buf", "unlock setenv exe buf",
                   "set env execute"},
                  true, "setenv begin scene", "setenv end scene");
}

// Needs the device and AlphaTestSupported from InitDirect3D. It returns with at least
// MIN_TEXTURE_PAGES pages or ends the program.
void InitTexturePages() {
    // The reset makes the check after the enumeration reliable, since the callback writes this
    // variable only when it finds a usable format.
    TextureFormatKind = -1;
    host::SurfaceDesc desc = TextureDesc(host::DDSCAPS_VIDEOMEMORY);
    if (TextureFormatKind == -1) {
        host::ShowCursor(true);
        FatalD3DError(NO_TEXTURE_MODE_TEXT, 1);
        CloseDirect3D();
        RestoreDisplay();
        EndProgram();
    }
    // The alpha bit is used only when the format has one and the device can test it. With kind 1
    // but no alpha test, or with kind 0, the mode is 1 and each page gets the colour key.
    ColourKeyMode = (AlphaTestSupported && TextureFormatKind == 1) ? 0 : 1;

    TexturePageCount = 0;
    for (uint32_t page = 0; page < MAX_TEXTURE_PAGES; ++page) {
        // A failed creation is the expected way to find out how much video memory there is, so it
        // ends the loop without an error box. A page of 256 x 256 texels at 2 bytes takes 131,072
        // bytes, so 15 pages need 1,966,080 and the full 20 need 2,621,440.
        if (DirectDraw2->CreateSurface(desc, &TexturePageSurface[page]) != host::DD_OK ||
            !TexturePageSurface[page]) {
            TexturePageSurface[page] = nullptr;
            break;
        }
        host::DisplayResult result;
        if (ColourKeyMode) {
            const host::ColourKey key{TEXTURE_COLOUR_KEY, TEXTURE_COLOUR_KEY};
            result = TexturePageSurface[page]->SetColourKey(host::DDCKEY_SRCBLT, key);
            if (result != host::DD_OK) DeviceErrorBox(result, "Set Colour Key");
        }
        result = TexturePageSurface[page]->QueryTexture(&TexturePageTexture[page]);
        if (result != host::DD_OK) DeviceErrorBox(result, "Create vid d3d texture");
        if (TexturePageTexture[page]) {
            result = TexturePageTexture[page]->GetHandle(D3DDevice, &TexturePageHandle[page]);
            if (result != host::DD_OK) DeviceErrorBox(result, "Get Texture Handle");
        }
        // Counts the page once its surface exists, even if its texture or handle failed and was
        // reported. If creation fails at index 17, pages 0 to 16 exist and the count is 17.
        TexturePageCount = page + 1;
    }
    if (TexturePageCount < MIN_TEXTURE_PAGES) {
        host::ShowCursor(true);
        FatalD3DError(TOO_FEW_PAGES_TEXT, 1);
        CloseDirect3D();
        RestoreDisplay();
        FreeTexturePages();
        EndProgram();
    }

    // The swap texture differs from the pages only in its memory type and gets no colour key.
    // Failing to make it is reported but does not end the program.
    host::SurfaceDesc swap = TextureDesc(host::DDSCAPS_SYSTEMMEMORY);
    host::DisplayResult result = DirectDraw2->CreateSurface(swap, &SwapSurface);
    if (result != host::DD_OK) DeviceErrorBox(result, "DD Create Swap Surface TXT");
    if (SwapSurface) {
        result = SwapSurface->QueryTexture(&SwapTexture);
        if (result != host::DD_OK) DeviceErrorBox(result, "Create swap d3d texture");
    }
    if (SwapTexture) {
        result = SwapTexture->GetHandle(D3DDevice, &SwapTextureHandle);
        if (result != host::DD_OK) DeviceErrorBox(result, "Get swap Texture Handle");
    }
}

void InitGraphics() {
    InitDirectDraw();
    InitDirect3D();
    InitTexturePages();
    // Execute buffers come after the pages because the numbers TexturePageCount and
    // TexturePageCount + 1 name the two buffers without a texture, so the count has to be final.
    CreateExecuteBuffers();
    // This scene is left open on return, and CloseGraphics ends it. SetTextureFilter relies on
    // that when it executes its states without a scene of its own.
    const host::DisplayResult result = D3DDevice->BeginScene();
    if (result != host::DD_OK) DeviceErrorBox(result, "execute buffs begin scene");

    ViewportScaleX = 1.0f;
    ViewportScaleY = 1.0f;
    ClipRect = {0.0f, 0.0f, 640.0f, 480.0f};
    ProjectionHooks.FitToScreen(641.0f, 481.0f);
    ViewportWidth = 640;
    ViewportHeight = 480;
}

// Walks the whole array and not just TexturePageCount entries, which is harmless because ReleaseAs
// skips null and lets it run after a partly finished set-up. It must run before RestoreDisplay,
// which clears the same surface pointers without releasing them.
void FreeTexturePages() {
    for (uint32_t page = 0; page < MAX_TEXTURE_PAGES; ++page) {
        ReleaseAs(TexturePageSurface[page]);
        TexturePageTexture[page] = nullptr;  // they go with their card
        TexturePageHandle[page] = 0;
    }
    ReleaseAs(SwapSurface);
    SwapTexture = nullptr;
    SwapTextureHandle = 0;
}

// The viewport is detached from the device before it is released, so the device does not go on
// listing it. D3DDevice itself stays set until RestoreDisplay clears it.
void CloseDirect3D() {
    if (!Direct3DObject) return;
    if (D3DDevice && D3DViewport) {
        const host::DisplayResult result = D3DDevice->DeleteViewport(D3DViewport);
        if (result != host::DD_OK) DeviceErrorBox(result, "Delete D3D viewport");
    }
    ReleaseAs(D3DViewport);
    ReleaseAs(Direct3DObject);
}

void RestoreDisplay() {
    if (!DirectDraw2) return;
    ReleaseAs(PrimarySurface);
    // Exclusive mode is given up while DirectDraw2 still exists, as the call goes through it; this
    // hands the screen back to the desktop. The primary surface goes first because it belongs to
    // the full-screen mode being left.
    const host::DisplayResult result =
        DirectDraw2->SetCooperativeLevel(MainWindow, host::DDSCL_NORMAL);
    if (result != host::DD_OK) DeviceErrorBox(result, "Restore coop");
    ReleaseAs(DirectDraw2);
    // The card itself goes last, and with it whatever was made from it.
    ReleaseAs(DirectDrawObject);
    // These pointers are only cleared, so that later tests such as the one for D3DDevice in
    // SetTextureFilter see no device instead of a stale address.
    BackSurface = nullptr;
    ZBufferSurface = nullptr;
    D3DDevice = nullptr;
    D3DViewport = nullptr;
    Direct3DObject = nullptr;
    BackgroundMaterial = nullptr;
    BackgroundMaterialHandle = 0;
    for (uint32_t page = 0; page < MAX_TEXTURE_PAGES; ++page) {
        TexturePageSurface[page] = nullptr;
        TexturePageTexture[page] = nullptr;
        TexturePageHandle[page] = 0;
    }
    SwapSurface = nullptr;
    SwapTexture = nullptr;
    SwapTextureHandle = 0;
}

// Runs in reverse order of set-up: the scene ends while the device exists, then buffers and pages
// go, then the 3-D objects, and last the card. Each step tolerates missing objects.
void CloseGraphics() {
    if (D3DDevice) {
        const host::DisplayResult result = D3DDevice->EndScene();
        if (result != host::DD_OK) DeviceErrorBox(result, "exebuffs end scene");
    }
    ReleaseExecuteBuffers();
    FreeTexturePages();
    CloseDirect3D();
    RestoreDisplay();
    TexturePageCount = 0;
}

void SetBackgroundColour(float red, float green, float blue) {
    if (!BackgroundMaterial) return;
    host::MaterialDesc desc{};
    // Scales 0 to 255 down to the material's 0 to 1: 255 gives 1.0 and 51 gives 0.2. Values are
    // not clamped. Without a background material the call does nothing.
    desc.diffuse.r = red / 255.0f;
    desc.diffuse.g = green / 255.0f;
    desc.diffuse.b = blue / 255.0f;
    desc.diffuse.a = 0.0f;
    const host::DisplayResult result = BackgroundMaterial->SetMaterial(desc);
    if (result != host::DD_OK) DeviceErrorBox(result, "Set Material");
}

// Only mode 1 selects linear magnification; any other value counts as nearest. It does nothing
// before the device and viewport exist. The states are executed at once, so they affect what the
// device is given afterwards.
void SetTextureFilter(int32_t mode) {
    if (!D3DDevice || !D3DViewport) return;
    const host::StateRecord states[] = {
        {host::RS_TEXTUREMAG,
         mode == 1 ? uint32_t{host::FILTER_LINEAR} : uint32_t{host::FILTER_NEAREST}},
        {host::RS_TEXTUREMIN, host::FILTER_NEAREST},
    };
    ExecuteStates(states, 2,
                  {"create setfilter exe buf", "lock setfilter exe buf", "unlock setenv exe buf",
                   "filter execute"},
                  false, nullptr, nullptr);
}

void SetScreenMode(int32_t width, int32_t height) {
    if (!DirectDraw2) return;
    const host::DisplayResult result = DirectDraw2->SetDisplayMode(
        static_cast<uint32_t>(width), static_cast<uint32_t>(height), 16, 0, 0);
    if (result != host::DD_OK) DeviceErrorBox(result, "On Set Screen Mode");
    DisplayWidth = static_cast<float>(width);
    DisplayHeight = static_cast<float>(height);
}
