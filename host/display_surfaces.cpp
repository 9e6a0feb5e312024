// The card's surfaces: pixel formats, the surfaces a card creates (the flipping primary with its
// back buffer, z-buffers, textures, plain surfaces), their locks, flips and colour keys, and
// textures in the rasterizer's form.
#include <algorithm>
#include <cstring>

#include "host/display_frames.h"
#include "host/display_internal.h"

namespace host {

PixelFormat Format565() {
    return {PF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
}
PixelFormat Format555() {
    return {PF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
}
PixelFormat Format1555() {
    return {PF_RGB | PF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
}
// Image() keeps only the top alpha bit, so in this format alpha 8 to 15 becomes opaque and 0 to 7
// transparent.
PixelFormat Format4444() {
    return {PF_RGB | PF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
}

// Splits a channel mask into the position of its lowest set bit and the length of the run of ones
// from there: 0x07E0 gives shift 5 and bits 6. Bits above a gap in the mask are not counted.
void MaskField(uint32_t mask, uint32_t& shift, uint32_t& bits) {
    shift = 0;
    bits = 0;
    // An absent channel comes out as 0 and 0. Without this return the first loop would find no set
    // bit and shift past the width of the word.
    if (mask == 0) return;
    while (!(mask & (1u << shift))) ++shift;
    while (shift + bits < 32 && (mask & (1u << (shift + bits)))) ++bits;
}

namespace card {
namespace {

// Clearing the lowest set bit leaves nothing only when there was just one: 8 & 7 is 0, while 6 & 5
// is 4.
bool IsPowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}
// Exact for powers of two, the only sizes CreateSurface accepts for textures: 256 gives 8, 1 gives
// 0. Other values round up.
uint32_t Log2(uint32_t v) {
    uint32_t n = 0;
    while ((1u << n) < v) ++n;
    return n;
}

// A field of a pixel scaled to 5 bits.
uint32_t FieldTo5(uint32_t pixel, uint32_t shift, uint32_t bits) {
    // A format without this channel reads as 0. The return also keeps the filling loop below from
    // stepping by zero and never ending.
    if (bits == 0) return 0;
    const uint32_t c = (pixel >> shift) & ((1u << bits) - 1);
    // Wide fields lose their low bits: a 6-bit green of 63 becomes 31.
    if (bits >= 5) return c >> (bits - 5);
    // Narrow fields move to the top and their bits are repeated below, so full stays full: a 4-bit
    // 15 becomes 30, then 30 | (30 >> 4) = 31, and a 4-bit 8 becomes 17.
    uint32_t out = c << (5 - bits);
    for (uint32_t filled = bits; filled < 5; filled += bits) out |= out >> bits;
    return out & 31;
}

}  // namespace

// The first matching capability decides the kind, in the order primary, z-buffer, texture, plain.
// A surface starts with one reference, which goes to the caller, and the card also keeps it in its
// object list through Adopt.
DisplayResult CardImpl::CreateSurface(const SurfaceDesc& desc, Surface** out) {
    // The armed failure is taken before the arguments are looked at, so even a call with bad
    // arguments uses one up. The other methods here keep the same order.
    if (auto r = Injected(DisplayCall::CreateSurface)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Capabilities count only when their flag is set; without it the request ends up as a plain
    // surface.
    const uint32_t caps = (desc.flags & DDSD_CAPS) ? desc.caps : 0;
    const bool sized = (desc.flags & DDSD_WIDTH) && (desc.flags & DDSD_HEIGHT);

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        if (primary_) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        if (adapter_.modes.empty()) return DDERR_INVALIDMODE;
        const DisplayModeInfo& mode = adapter_.modes[mode_ < 0 ? 0 : static_cast<size_t>(mode_)];
        const bool flipping = caps & DDSCAPS_FLIP;
        const uint32_t backCount = (desc.flags & DDSD_BACKBUFFERCOUNT) ? desc.backBufferCount : 0;
        // The flip capability and a back buffer count must come together, and the count can only
        // be 1: flipping with a count of 0, or a count of 1 without flipping, is refused.
        if (flipping != (backCount > 0) || backCount > 1) return DDERR_INVALIDPARAMS;
        if (flipping && !(caps & DDSCAPS_COMPLEX)) return DDERR_INVALIDCAPS;
        // The size, pitch and format come from the display mode; any size in the description is
        // ignored.
        auto* primary = new SurfaceImpl(this, SurfaceKind::Primary, mode.width, mode.height,
                                        mode.pitch, mode.format, caps | DDSCAPS_FRONTBUFFER);
        Adopt(primary);
        primary_ = primary;
        if (flipping) {
            // Same size, pitch and format as the primary, because Flip swaps the two memory blocks
            // and leaves these fields alone. The 3-D capability is passed on so that QueryDevice
            // accepts the back buffer as a render target.
            auto* back = new SurfaceImpl(this, SurfaceKind::Back, mode.width, mode.height,
                                         mode.pitch, mode.format,
                                         DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                             (caps & DDSCAPS_3DDEVICE) | DDSCAPS_VIDEOMEMORY);
            Adopt(back);
            // The back buffer's first reference belongs to the primary, which drops it in Detach.
            primary->back_ = back;
        }
        *out = primary;
        return DD_OK;
    }

    if (caps & DDSCAPS_ZBUFFER) {
        if (!adapter_.zBufferSurfaces) return DDERR_NOZBUFFERHW;
        if (!sized || desc.width == 0 || desc.height == 0 || desc.width > 4096 ||
            desc.height > 4096) {
            return DDERR_INVALIDPARAMS;
        }
        if (!(desc.flags & DDSD_ZBUFFERBITDEPTH) || desc.zBufferBitDepth != 16) {
            return DDERR_INVALIDPIXELFORMAT;
        }
        // Depths take two bytes each, hence the pitch; the surface has no colour format.
        auto* z = new SurfaceImpl(this, SurfaceKind::ZBuffer, desc.width, desc.height,
                                  static_cast<int32_t>(desc.width * 2), PixelFormat{}, caps);
        Adopt(z);
        *out = z;
        return DD_OK;
    }

    if (caps & DDSCAPS_TEXTURE) {
        if (!adapter_.textureSurfaces) return DDERR_NOTEXTUREHW;
        if (!sized || !IsPowerOfTwo(desc.width) || !IsPowerOfTwo(desc.height) ||
            desc.width > 1024 || desc.height > 1024) {
            return DDERR_INVALIDPARAMS;
        }
        if (!(desc.flags & DDSD_PIXELFORMAT)) return DDERR_INVALIDPIXELFORMAT;
        const auto& formats = adapter_.textureFormats;
        if (std::find(formats.begin(), formats.end(), desc.pixelFormat) == formats.end() ||
            desc.pixelFormat.bitCount != 16) {
            return DDERR_INVALIDPIXELFORMAT;
        }
        // Cannot overflow, as both sides are at most 1024. A 256 by 256 texture takes 131072
        // bytes, exactly one page.
        const uint32_t bytes = desc.width * desc.height * 2;
        bool video = !(caps & DDSCAPS_SYSTEMMEMORY);
        // Only the total counts, not how textures would lie within pages: four 128 by 128 textures
        // of 32768 bytes fill one page.
        const bool fits = textureBytes_ + bytes <= adapter_.texturePages * PAGE_BYTES;
        // A texture that does not fit moves to system memory, unless the caller insisted on video
        // memory.
        if (video && !fits) {
            if (caps & DDSCAPS_VIDEOMEMORY) return DDERR_OUTOFVIDEOMEMORY;
            video = false;
        }
        // Exactly one of the two memory flags is stored, so the surface's description tells where
        // the texture really went.
        const uint32_t where = video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
        auto* texture =
            new SurfaceImpl(this, SurfaceKind::Texture, desc.width, desc.height,
                            static_cast<int32_t>(desc.width * 2), desc.pixelFormat,
                            (caps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY)) | where);
        if (video) {
            // Remembered so that the destructor gives back the same amount; it stays 0 for
            // surfaces that were not charged.
            texture->videoBytes_ = bytes;
            textureBytes_ += bytes;
        }
        Adopt(texture);
        *out = texture;
        return DD_OK;
    }

    // A plain off-screen surface, in the display's format unless one is given.
    if (!sized || desc.width == 0 || desc.height == 0 || desc.width > 4096 || desc.height > 4096) {
        return DDERR_INVALIDPARAMS;
    }
    PixelFormat format = desc.pixelFormat;
    if (!(desc.flags & DDSD_PIXELFORMAT)) {
        format = adapter_.modes.empty()
                     ? Format565()
                     : adapter_.modes[mode_ < 0 ? 0 : static_cast<size_t>(mode_)].format;
    }
    if (format.bitCount != 16) return DDERR_INVALIDPIXELFORMAT;
    auto* plain = new SurfaceImpl(this, SurfaceKind::Plain, desc.width, desc.height,
                                  static_cast<int32_t>(desc.width * 2), format, caps);
    Adopt(plain);
    *out = plain;
    return DD_OK;
}

// --- SurfaceImpl ------------------------------------------------------------------------------

SurfaceImpl::~SurfaceImpl() {
    auto& list = card_->surfaces_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Needs no test of the kind, since uncharged surfaces hold 0 here.
    card_->textureBytes_ -= videoBytes_;
    if (card_->primary_ == this) card_->primary_ = nullptr;
}

// Gives up the references taken in CreateSurface and AddAttachedSurface. The pointers are cleared
// so that a second call releases nothing.
void SurfaceImpl::Detach() {
    if (back_) back_->Release();
    if (attachedZ_) attachedZ_->Release();
    back_ = nullptr;
    attachedZ_ = nullptr;
}

DisplayResult SurfaceImpl::GetSurfaceDesc(SurfaceDesc* desc) {
    if (auto r = Injected(DisplayCall::GetSurfaceDesc)) return r;
    if (!desc) return DDERR_INVALIDPARAMS;
    FillDesc(desc);
    return DD_OK;
}

// Starts from an empty description, so Lock must set the memory pointer after calling this.
void SurfaceImpl::FillDesc(SurfaceDesc* desc) const {
    *desc = {};
    desc->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->width = width_;
    desc->height = height_;
    desc->pitch = pitch_;
    desc->pixelFormat = format_;
    desc->caps = caps_;
    if (kind_ == SurfaceKind::Primary && back_) {
        desc->flags |= DDSD_BACKBUFFERCOUNT;
        desc->backBufferCount = 1;
    }
    if (kind_ == SurfaceKind::ZBuffer) {
        desc->flags |= DDSD_ZBUFFERBITDEPTH;
        desc->zBufferBitDepth = 16;
    }
}

DisplayResult SurfaceImpl::GetAttachedSurface(uint32_t caps, Surface** out) {
    if (auto r = Injected(DisplayCall::GetAttachedSurface)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    SurfaceImpl* found = nullptr;
    if ((caps & DDSCAPS_BACKBUFFER) && back_) found = back_;
    // When both kinds are asked for and present, the z-buffer wins.
    if ((caps & DDSCAPS_ZBUFFER) && attachedZ_) found = attachedZ_;
    if (!found) return DDERR_NOTFOUND;
    // The caller gets a reference of its own and must release it.
    found->AddRef();
    *out = found;
    return DD_OK;
}

DisplayResult SurfaceImpl::AddAttachedSurface(Surface* surface) {
    if (auto r = Injected(DisplayCall::AddAttachedSurface)) return r;
    // A null pointer or an object of another class gives null here and is refused below.
    auto* z = dynamic_cast<SurfaceImpl*>(surface);
    if (!z || z->card_ != card_) return DDERR_INVALIDPARAMS;
    if (attachedZ_) return DDERR_SURFACEALREADYATTACHED;
    // The z-buffer must match the surface's size exactly, and neither textures nor other z-buffers
    // can carry one.
    if (z->kind_ != SurfaceKind::ZBuffer || kind_ == SurfaceKind::ZBuffer ||
        kind_ == SurfaceKind::Texture || z->width_ != width_ || z->height_ != height_) {
        return DDERR_CANNOTATTACHSURFACE;
    }
    z->AddRef();
    attachedZ_ = z;
    return DD_OK;
}

DisplayResult SurfaceImpl::Lock(SurfaceDesc* desc, uint32_t flags) {
    if (auto r = Injected(DisplayCall::LockSurface)) return r;
    if (!desc) return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    if (locked_) return DDERR_SURFACEBUSY;
    FillDesc(desc);
    desc->surface = memory_.data();
    locked_ = true;
    // Kept for Unlock, which has the texels rebuilt only after a lock that allowed writing.
    lockWrites_ = !(flags & DDLOCK_READONLY);
    return DD_OK;
}

DisplayResult SurfaceImpl::Unlock(void* bits) {
    if (auto r = Injected(DisplayCall::UnlockSurface)) return r;
    if (!locked_) return DDERR_NOTLOCKED;
    // Null is accepted; any other pointer must be the one Lock gave out. On a mismatch the surface
    // stays locked.
    if (bits && bits != memory_.data()) return DDERR_INVALIDPARAMS;
    locked_ = false;
    if (lockWrites_) dirty_ = true;
    return DD_OK;
}

// A surface that was not lost keeps its contents. Only this surface is restored: the back buffer
// has its own lost flag, which Flip checks as well.
DisplayResult SurfaceImpl::Restore() {
    if (auto r = Injected(DisplayCall::RestoreSurface)) return r;
    if (lost_) {
        lost_ = false;
        Blank();  // what a lost surface held is gone
        dirty_ = true;
    }
    return DD_OK;
}

DisplayResult SurfaceImpl::SetColourKey(uint32_t flags, const ColourKey& key) {
    if (auto r = Injected(DisplayCall::SetColourKey)) return r;
    if (!(flags & DDCKEY_SRCBLT)) return DDERR_INVALIDPARAMS;
    hasKey_ = true;
    key_ = key;
    // The key is worked into the converted texels, so a new key means converting them again.
    dirty_ = true;
    return DD_OK;
}

// Both arguments are ignored, as there is only one back buffer to flip to.
DisplayResult SurfaceImpl::Flip(Surface*, uint32_t) {
    if (auto r = Injected(DisplayCall::Flip)) return r;
    if (kind_ != SurfaceKind::Primary || !back_) return DDERR_NOTFLIPPABLE;
    if (lost_ || back_->lost_) return DDERR_SURFACELOST;
    if (locked_ || back_->locked_) return DDERR_SURFACEBUSY;
    // No pixels are copied: the surfaces trade blocks, and the back buffer now holds the previous
    // front picture. The lock test must come first, since a pointer handed out by Lock would
    // otherwise belong to the other surface after the swap.
    memory_.Swap(back_->memory_);
    ++G().counters.flips;
    FrameView view;
    view.pixels = memory_.data();
    view.pitch = pitch_;
    view.width = width_;
    view.height = height_;
    view.format = format_;
    // The frame store copies two bytes a pixel, so other depths are not presented.
    if (format_.bitCount == 16) PresentDisplayFrame(view);
    return DD_OK;
}

DisplayResult SurfaceImpl::QueryTexture(Texture** out) {
    if (auto r = Injected(DisplayCall::QueryTexture)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    if (kind_ != SurfaceKind::Texture) return DDERR_INVALIDOBJECT;
    // A surface has one texture interface, and asking again adds a reference to it. The interface
    // holds a reference on the surface, while texture_ holds none in return, so the two do not
    // keep each other alive.
    if (texture_) {
        texture_->AddRef();
    } else {
        texture_ = new TextureImpl(card_, this);
        card_->Adopt(texture_);
    }
    *out = texture_;
    return DD_OK;
}

DisplayResult SurfaceImpl::QueryDevice(const Guid& device, Device** out) {
    if (auto r = Injected(DisplayCall::QueryDevice)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // Asking for the hardware device on an adapter without one fails the next test too, just like
    // an unknown guid.
    const bool hardware = device == HARDWARE_DEVICE && card_->adapter_.hardwareDevice;
    if (!hardware && !(device == EMULATION_DEVICE)) return DDERR_INVALIDDIRECTDRAWGUID;
    if (!(caps_ & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
    if (format_.bitCount != 16 || !(format_.flags & PF_RGB)) return DDERR_INVALIDPIXELFORMAT;
    auto* impl = new DeviceImpl(card_, this, hardware);
    card_->Adopt(impl);
    *out = impl;
    return DD_OK;
}

// Converts the texels to one alpha bit and three 5-bit channels, and keeps the result until
// something sets dirty_. The returned image points into canonical_, so a later rebuild changes
// what it shows.
const raster::TextureImage& SurfaceImpl::Image() {
    if (!dirty_) return image_;
    dirty_ = false;
    const size_t count = static_cast<size_t>(width_) * height_;
    canonical_.resize(count);
    uint32_t rs, rb, gs, gb, bs, bb, as, ab;
    MaskField(format_.redMask, rs, rb);
    MaskField(format_.greenMask, gs, gb);
    MaskField(format_.blueMask, bs, bb);
    MaskField(format_.alphaMask, as, ab);
    const bool hasAlpha = (format_.flags & PF_ALPHAPIXELS) && ab > 0;
    // Bits outside the channels must not affect the key: in a 555 format, texel 0xFC1F is compared
    // as 0x7C1F.
    const uint32_t used =
        format_.redMask | format_.greenMask | format_.blueMask | (hasAlpha ? format_.alphaMask : 0);
    const uint32_t keyLow = key_.low & used, keyHigh = key_.high & used;
    const uint16_t* src = Pixels();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t texel = src[i];
        if (hasKey_) {
            const uint32_t masked = texel & used;
            // The range is tested on the whole pixel value, not channel by channel; equal ends key
            // out a single colour.
            if (masked >= keyLow && masked <= keyHigh) {
                canonical_[i] = raster::TEXEL_KEY;
                continue;
            }
        }
        // The top bit of the alpha field decides: a 4-bit alpha of 7 gives 0, 8 gives 1. Formats
        // without alpha are opaque.
        const uint32_t alpha = hasAlpha ? ((texel >> (as + ab - 1)) & 1) : 1;
        // A 565 texel of 0xF800 has red 31 and no alpha, so it becomes 0x8000 | 0x7C00 = 0xFC00.
        uint32_t c = (alpha << 15) | (FieldTo5(texel, rs, rb) << 10) |
                     (FieldTo5(texel, gs, gb) << 5) | FieldTo5(texel, bs, bb);
        if (hasKey_ && c == raster::TEXEL_KEY) c ^= 1;  // keeps the key value unambiguous
        canonical_[i] = static_cast<uint16_t>(c);
    }
    // Set again on each rebuild, because the resize above may have moved the storage.
    image_.texels = canonical_.data();
    image_.widthLog2 = Log2(width_);
    image_.heightLog2 = Log2(height_);
    image_.keyed = hasKey_;
    image_.hasAlpha = hasAlpha;
    return image_;
}

// --- TextureImpl ------------------------------------------------------------------------------

TextureImpl::~TextureImpl() {
    if (handle_) card_->textures_.erase(handle_);
    if (!card_->dying_ && surface_->texture_ == this) surface_->texture_ = nullptr;
}

void TextureImpl::Detach() {
    // Cleared before the release, which may destroy the surface.
    if (surface_->texture_ == this) surface_->texture_ = nullptr;
    surface_->Release();
}

DisplayResult TextureImpl::GetHandle(Device* device, uint32_t* handle) {
    if (auto r = Injected(DisplayCall::TextureGetHandle)) return r;
    if (!device || !handle) return DDERR_INVALIDPARAMS;
    // The handle is made on first request and stays the same afterwards. The card's counter starts
    // at 1, so 0 can mean that none was given out.
    if (!handle_) {
        handle_ = card_->NewHandle();
        card_->textures_[handle_] = this;
    }
    *handle = handle_;
    return DD_OK;
}

DisplayResult TextureImpl::Load(Texture* source) {
    if (auto r = Injected(DisplayCall::TextureLoad)) return r;
    auto* from = dynamic_cast<TextureImpl*>(source);
    if (!from || from->card_ != card_) return DDERR_INVALIDPARAMS;
    SurfaceImpl* src = from->surface_;
    SurfaceImpl* dst = surface_;
    // Nothing is scaled or converted, so size and format must agree. Texture pitches are twice the
    // width, which makes the two blocks equally long for the single copy below.
    if (src->width_ != dst->width_ || src->height_ != dst->height_ ||
        !(src->format_ == dst->format_)) {
        return D3DERR_TEXTURE_LOAD_FAILED;
    }
    if (src->lost_ || dst->lost_) return DDERR_SURFACELOST;
    if (src->locked_ || dst->locked_) return D3DERR_TEXTURE_LOCKED;
    std::memcpy(dst->memory_.data(), src->memory_.data(), dst->memory_.size());
    // Only the pixels are copied; the destination keeps its own colour key, and its converted
    // texels are rebuilt with that.
    dst->dirty_ = true;
    return DD_OK;
}

}  // namespace card
}  // namespace host
