// The card: adapters, the cards opened from them with their modes and cooperative levels, the
// 3-D interface and its device list, and the tests' controls of all of it.
#include <algorithm>
#include <vector>

#include "host/display_internal.h"

namespace host {

// Builds the one adapter that ResetDisplay installs. Fields not set here keep the defaults of
// their structs, and the middle mode is wholly the default one. A pitch counts bytes, so the
// 800-pixel mode with two bytes a pixel gets 1600.
AdapterDesc DefaultAdapter() {
    AdapterDesc adapter;
    adapter.textureFormats = {Format565(), Format555(), Format1555(), Format4444()};
    DisplayModeInfo palette;
    palette.bitsPerPixel = 8;
    palette.pitch = 640;
    palette.format = {PF_RGB | PF_PALETTEINDEXED8, 8, 0, 0, 0, 0};
    DisplayModeInfo large;
    large.width = 800;
    large.height = 600;
    large.pitch = 1600;
    adapter.modes = {palette, DisplayModeInfo{}, large};
    return adapter;
}

namespace card {

// Never destroyed, so that objects the game still holds at exit stay reachable.
Globals& G() {
    static Globals* globals = new Globals;
    return *globals;
}

// Takes one armed failure for this call, or returns DD_OK when none is left. Callers test the
// result as a condition, which relies on DD_OK being zero. They ask before checking their
// arguments, so a call with bad arguments uses up a failure too. Armed with 2 times, the first two
// calls fail and the third goes on.
DisplayResult Injected(DisplayCall call) {
    Globals& g = G();
    const int i = static_cast<int>(call);
    if (g.failTimes[i] > 0) {
        --g.failTimes[i];
        return g.failResult[i];
    }
    return DD_OK;
}

// Both EnumDevices and DeviceImpl::GetCaps report the hardware device through this function, so
// the two answers agree for the same adapter.
DeviceDesc HardwareDesc(const AdapterDesc& adapter) {
    DeviceDesc desc;
    desc.flags = 0xFFFFFFFFu;
    desc.devCaps = DEVCAPS_EXECUTESYSTEMMEMORY;
    if (adapter.executeFromVideoMemory) desc.devCaps |= DEVCAPS_EXECUTEVIDEOMEMORY;
    if (adapter.alphaBlend) {
        desc.triCaps.shadeCaps = PSHADECAPS_ALPHAFLATBLEND | PSHADECAPS_ALPHAGOURAUDBLEND;
    }
    // An adapter without alpha testing reports just the comparison that passes everything,
    // matching MakeRenderState, which keeps the test off for it.
    desc.triCaps.alphaCmpCaps = adapter.alphaTest ? 0xFFu : PCMPCAPS_ALWAYS;
    desc.triCaps.zCmpCaps = 0xFFu;
    desc.maxBufferSize = MAX_EXECUTE_BUFFER;
    return desc;
}

// Takes no adapter because emulation is the same on every card. It claims no alpha shading, in
// line with MakeRenderState, which blends on a hardware device alone.
DeviceDesc EmulationDesc() {
    DeviceDesc desc;
    desc.flags = 0xFFFFFFFFu;
    desc.devCaps = DEVCAPS_EXECUTESYSTEMMEMORY;
    desc.triCaps.alphaCmpCaps = PCMPCAPS_ALWAYS;
    desc.triCaps.zCmpCaps = 0xFFu;
    desc.maxBufferSize = MAX_EXECUTE_BUFFER;
    return desc;
}

// --- CardImpl ---------------------------------------------------------------------------------

CardImpl::~CardImpl() {
    // ResetDisplay kills the last card in this list until the list is empty, so a card that did
    // not remove itself here would be killed twice.
    Globals& g = G();
    g.cards.erase(std::remove(g.cards.begin(), g.cards.end(), this), g.cards.end());
}

// Ends one object while the card lives on. It leaves the list first, so Kill cannot delete it
// again, and Detach then lets go of what it holds, such as a device's target surface.
void CardImpl::Destroy(CardObject* object) {
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
    object->Detach();
    delete object;
}

// Ends the card and all its objects whatever references are still out, so no pointer to any of
// them may be used afterwards. Detach is not called here.
void CardImpl::Kill() {
    // Must be set before the first delete: the viewport and device destructors read it and then
    // leave each other alone, as the other may already be gone.
    dying_ = true;
    // Objects made last go first; none of them releases another while the card is dying.
    while (!objects_.empty()) {
        CardObject* object = objects_.back();
        objects_.pop_back();
        delete object;
    }
    delete this;
}

// Either pointer may be null, and that half is then skipped. The adapter's switches are read one
// by one, so a test can describe a 3-D card that has no texture or depth surfaces.
DisplayResult CardImpl::GetCaps(CardCaps* hardware, CardCaps* emulation) {
    if (auto r = Injected(DisplayCall::CardGetCaps)) return r;
    if (!adapter_.capsReadable) return DDERR_GENERIC;
    if (hardware) {
        *hardware = {};
        hardware->caps = DDCAPS_COLORKEY | (adapter_.has3D ? uint32_t{DDCAPS_3D} : 0u);
        hardware->surfaceCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_BACKBUFFER |
                                DDSCAPS_COMPLEX | DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY;
        if (adapter_.has3D) hardware->surfaceCaps |= DDSCAPS_3DDEVICE;
        if (adapter_.textureSurfaces) hardware->surfaceCaps |= DDSCAPS_TEXTURE;
        if (adapter_.zBufferSurfaces) hardware->surfaceCaps |= DDSCAPS_ZBUFFER;
        hardware->videoMemory = adapter_.texturePages * PAGE_BYTES;
    }
    if (emulation) {
        *emulation = {};
        emulation->caps = DDCAPS_COLORKEY;
        emulation->surfaceCaps = DDSCAPS_SYSTEMMEMORY;
    }
    return DD_OK;
}

// The second interface is this same object with one more reference, which the caller must release.
DisplayResult CardImpl::QueryCard2(DisplayCard** out) {
    if (auto r = Injected(DisplayCall::QueryCard2)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    AddRef();
    *out = this;
    return DD_OK;
}

DisplayResult CardImpl::QueryCard3D(Card3D** out) {
    if (auto r = Injected(DisplayCall::QueryCard3D)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    if (!adapter_.has3D) return DDERR_NO3D;
    // One 3-D interface is shared: a later query adds a reference to the existing object instead
    // of making another.
    if (card3D_) {
        card3D_->AddRef();
    } else {
        card3D_ = new Card3DImpl(this);
        Adopt(card3D_);
    }
    *out = card3D_;
    return DD_OK;
}

// Exclusive and full screen must be given together or not at all, and normal excludes exclusive.
// Full screen alone is refused, while normal alone is accepted. A refused call keeps the former
// level.
DisplayResult CardImpl::SetCooperativeLevel(WindowHandle, uint32_t flags) {
    if (auto r = Injected(DisplayCall::SetCooperativeLevel)) return r;
    const bool exclusive = flags & DDSCL_EXCLUSIVE, fullScreen = flags & DDSCL_FULLSCREEN;
    if (exclusive != fullScreen) return DDERR_INVALIDPARAMS;
    if ((flags & DDSCL_NORMAL) && exclusive) return DDERR_INVALIDPARAMS;
    cooperative_ = flags;
    return DD_OK;
}

namespace {

// The flags name exactly the fields filled in below, so a field added here needs its flag as well.
SurfaceDesc ModeDesc(const DisplayModeInfo& mode) {
    SurfaceDesc desc;
    desc.flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc.width = mode.width;
    desc.height = mode.height;
    desc.pitch = mode.pitch;
    desc.refreshRate = mode.refreshRate;
    desc.pixelFormat = mode.format;
    return desc;
}

}  // namespace

DisplayResult CardImpl::EnumDisplayModes(uint32_t, ModeCallback callback, void* user) {
    if (auto r = Injected(DisplayCall::EnumDisplayModes)) return r;
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const DisplayModeInfo& mode : adapter_.modes) {
        // Cancelling ends the list early but still counts as success. The description is a
        // temporary, so a callback that wants to keep it must copy it.
        if (callback(ModeDesc(mode), user) == ENUMRET_CANCEL) break;
    }
    return DD_OK;
}

// Takes the first mode in the adapter's order that fits, with a refresh rate of 0 accepting any
// rate. When nothing fits, the current mode and the surfaces stay as they were.
DisplayResult CardImpl::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                       uint32_t refreshRate, uint32_t) {
    if (auto r = Injected(DisplayCall::SetDisplayMode)) return r;
    for (size_t i = 0; i < adapter_.modes.size(); ++i) {
        const DisplayModeInfo& mode = adapter_.modes[i];
        if (mode.width == width && mode.height == height && mode.bitsPerPixel == bitsPerPixel &&
            (refreshRate == 0 || mode.refreshRate == refreshRate)) {
            // Setting the mode already in force loses nothing; a real change marks every surface
            // of the card lost.
            if (mode_ != static_cast<int>(i)) {
                for (SurfaceImpl* surface : surfaces_) surface->lost_ = true;
            }
            mode_ = static_cast<int>(i);
            return DD_OK;
        }
    }
    return DDERR_INVALIDMODE;
}

DisplayResult CardImpl::RestoreDisplayMode() {
    // No list index equals -1, so the next successful SetDisplayMode counts as a change and loses
    // the surfaces, even when it picks the earlier mode again.
    mode_ = -1;
    return DD_OK;
}

// --- Card3DImpl -------------------------------------------------------------------------------

DisplayResult Card3DImpl::EnumDevices(DeviceCallback callback, void* user) {
    if (auto r = Injected(DisplayCall::EnumDevices)) return r;
    if (!callback) return DDERR_INVALIDPARAMS;
    // Each device fills one of the two descriptions and gets this empty one for the other, which
    // lets a callback tell hardware from emulation.
    const DeviceDesc none{};
    if (callback(&EMULATION_DEVICE, "Kestrel software emulation", "emulation", none,
                 EmulationDesc(), user) == ENUMRET_CANCEL) {
        return DD_OK;
    }
    if (card_->adapter_.hardwareDevice) {
        // The result is ignored because no device follows this one.
        callback(&HARDWARE_DEVICE, "Kestrel 3-D device", "hardware", HardwareDesc(card_->adapter_),
                 none, user);
    }
    return DD_OK;
}

namespace {

// The guid of the adapter at this index of the list.
Guid AdapterGuid(size_t index) {
    // The guid depends on nothing but the position, so after SetDisplayAdapters the same guid
    // names whatever adapter now stands there.
    return Guid{{GUID_MARK, 0x44, static_cast<uint32_t>(index), 0}};
}

}  // namespace

}  // namespace card

// --- Opening a card and the tests' controls ---------------------------------------------------

DisplayResult EnumerateDrivers(DriverCallback callback, void* user) {
    if (auto r = card::Injected(DisplayCall::EnumerateDrivers)) return r;
    if (!callback) return DDERR_INVALIDPARAMS;
    const auto& adapters = card::G().adapters;
    for (size_t i = 0; i < adapters.size(); ++i) {
        const Guid guid = card::AdapterGuid(i);
        // The first adapter is announced with a null guid, which CreateDisplayCard maps back to
        // index 0. The other guids live for one pass of the loop, so a callback must copy the
        // value, not the pointer.
        if (callback(i == 0 ? nullptr : &guid, adapters[i].description.c_str(),
                     adapters[i].name.c_str(), user) == ENUMRET_CANCEL) {
            break;
        }
    }
    return DD_OK;
}

DisplayResult CreateDisplayCard(const Guid* driver, DisplayCard** out) {
    if (auto r = card::Injected(DisplayCall::CreateDisplayCard)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    card::Globals& g = card::G();
    // Starting one past the end means not found, so an unknown guid and an empty adapter list both
    // fail at the one range check below.
    size_t index = g.adapters.size();
    if (!driver) {
        index = 0;
    } else {
        for (size_t i = 0; i < g.adapters.size(); ++i) {
            if (card::AdapterGuid(i) == *driver) index = i;
        }
    }
    if (index >= g.adapters.size()) return DDERR_INVALIDDIRECTDRAWGUID;
    const AdapterDesc& adapter = g.adapters[index];
    if (!adapter.opens) return DDERR_NODIRECTDRAWHW;
    auto* opened = new card::CardImpl(adapter, card::AdapterGuid(index));
    // The list lets ResetDisplay and LoseAllSurfaces reach every open card; it adds no reference.
    g.cards.push_back(opened);
    *out = opened;
    return DD_OK;
}

void SetDisplayAdapters(const std::vector<AdapterDesc>& adapters) {
    card::G().adapters = adapters;
}

void ResetDisplay() {
    // Each Kill below shortens the list through the card's destructor, which is what ends the
    // loop.
    card::Globals& g = card::G();
    while (!g.cards.empty()) g.cards.back()->Kill();
    g.adapters = {DefaultAdapter()};
    // Clearing the counts is enough, since Injected reads a stored result only while its count is
    // above zero.
    std::fill(std::begin(g.failTimes), std::end(g.failTimes), 0);
    g.observer = nullptr;
    g.observerUser = nullptr;
    g.counters = {};
    ClearRecentFrames();
}

// Each call has one slot, so arming it again replaces the earlier failure, and 0 times disarms it.
void FailDisplayCall(DisplayCall call, DisplayResult result, int times) {
    card::Globals& g = card::G();
    g.failTimes[static_cast<int>(call)] = times;
    g.failResult[static_cast<int>(call)] = result;
}

// Sets the flag and leaves the pixels alone. Clear and Execute then report a lost surface when
// their target is among them.
void LoseAllSurfaces() {
    for (card::CardImpl* open : card::G().cards) {
        for (card::SurfaceImpl* surface : open->surfaces_) surface->lost_ = true;
    }
}

// There is one observer at a time, and null removes it. Execute calls it before walking the
// instructions.
void SetExecuteObserver(ExecuteObserver observer, void* user) {
    card::G().observer = observer;
    card::G().observerUser = user;
}

DisplayCounters GetDisplayCounters() {
    return card::G().counters;
}

}  // namespace host
