// The 3-D card: adapters, cards, surfaces, textures, the device and its execute buffers.
#include "host/display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "host/raster.h"

namespace host {
// Pixel format fields run in the order flags, bit count, then red, green, blue and alpha masks.
// Green's mask 0x07E0 covers bits 5 to 10, one bit more than red and blue have, and the zero alpha
// mask means no alpha field.
PixelFormat Format565() {
    return {PF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0};
}
PixelFormat Format555() {
    return {PF_RGB, 16, 0x7C00, 0x03E0, 0x001F, 0};
}
// The same colour fields as 555, but bit 15 is declared as alpha. Both the flag and the mask are
// needed: SurfaceImpl::Image treats a format as having alpha when it finds both.
PixelFormat Format1555() {
    return {PF_RGB | PF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000};
}
PixelFormat Format4444() {
    return {PF_RGB | PF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000};
}

// Finds the lowest run of set bits in a mask: first its position, then its length. For 0x07E0 this
// gives shift 5 and bits 6. The zero test comes first because the search for the first set bit
// would otherwise have no end; a zero mask yields 0 and 0. Bits above a gap in the mask are
// ignored.
void MaskField(uint32_t mask, uint32_t& shift, uint32_t& bits) {
    shift = 0;
    bits = 0;
    if (mask == 0) return;
    while (!(mask & (1u << shift))) ++shift;
    while (shift + bits < 32 && (mask & (1u << (shift + bits)))) ++bits;
}

// Describes the card used until SetDisplayAdapters replaces it. The order of the modes matters:
// the first is in force until SetDisplayMode succeeds, and here it is the 8-bit palette mode. A
// primary surface made before that therefore has 8-bit pixels, and QueryDevice turns it down as a
// render target.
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

namespace {

// One page is 131072 bytes, a 256 by 256 texture at 16 bits a pixel. An adapter's texture memory
// is its page count times this.
constexpr uint32_t PAGE_BYTES = 256 * 256 * 2;
// The largest execute buffer, 1048576 bytes. Both device descriptions report this limit and
// CreateExecuteBuffer enforces it, so the two stay in step.
constexpr uint32_t MAX_EXECUTE_BUFFER = 1u << 20;
constexpr uint32_t GUID_MARK = 0x4B455354;  // our own guids carry this in their first word
// EnumDevices hands out these two ids and QueryDevice compares against them. Their second word
// differs from the one AdapterGuid uses, so a device id can't match an adapter id.
const Guid EMULATION_DEVICE = {{GUID_MARK, 0x3D, 1, 0}};
const Guid HARDWARE_DEVICE = {{GUID_MARK, 0x3D, 2, 0}};
// Sizes the failure tables in Globals, which are indexed by the call's value. Execute has to stay
// the last enumerator; a call added after it would index past the tables.
constexpr int CALL_COUNT = static_cast<int>(DisplayCall::Execute) + 1;

// Memory a game may write through any type: taken from malloc, zeroed.
class Block {
public:
    Block() = default;
    // A size of 0 still allocates one byte, while size() goes on reporting 0. calloc both clears
    // the memory and aligns it for the 16-bit pixels and structures that are read from it.
    explicit Block(size_t size)
        : data_(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1))), size_(size) {}
    ~Block() { std::free(data_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    // Exchanges the two allocations without copying a byte, which is how Flip swaps the front and
    // back pictures. Pointers taken earlier from data() stay valid but belong to the other Block
    // afterwards.
    void Swap(Block& other) {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
    }
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    void Zero() {
        if (data_) std::memset(data_, 0, size_);
    }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

class CardImpl;

// What every object of a card shares: its card, its references and its clean-up.
class CardObject {
public:
    explicit CardObject(CardImpl* card) : card_(card) {}
    virtual ~CardObject() = default;
    CardObject(const CardObject&) = delete;
    CardObject& operator=(const CardObject&) = delete;
    // Drops the references this object holds on others (not while its card is dying).
    virtual void Detach() {}
    CardImpl* card_;
    // A new object starts with one reference, which belongs to whoever receives it from the
    // creating call. That is why creators hand out the pointer without calling AddRef.
    uint32_t refs_ = 1;
};

// Joins a public interface to the shared reference count. Release is defined below CardImpl
// because it calls the card's methods and so needs the complete class.
template <class Interface>
class Object : public Interface, public CardObject {
public:
    explicit Object(CardImpl* card) : CardObject(card) {}
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override;
};

class SurfaceImpl;
class TextureImpl;
class MaterialImpl;
class DeviceImpl;
class Card3DImpl;

// State shared by all cards. The cards listed here are not counted references: CreateDisplayCard
// adds a card and the card's destructor takes it out again.
struct Globals {
    std::vector<AdapterDesc> adapters = {DefaultAdapter()};
    std::vector<CardImpl*> cards;
    // For each call, how many more times it must fail and with what result. Injected reads the
    // result only while its count is above zero, so clearing the counts is enough to switch the
    // failures off.
    int failTimes[CALL_COUNT] = {};
    DisplayResult failResult[CALL_COUNT] = {};
    ExecuteObserver observer = nullptr;
    void* observerUser = nullptr;
    DisplayCounters counters;
};
// Never destroyed, so that objects the game still holds at exit stay reachable.
Globals& G() {
    static Globals* globals = new Globals;
    return *globals;
}

// Uses up one planned failure of the call, or returns DD_OK, which is zero and lets the callers
// write "if (auto r = ...)". Callers test this before their arguments, so a planned failure is
// spent even by a call whose arguments are bad, and it leaves the object unchanged.
DisplayResult Injected(DisplayCall call) {
    Globals& g = G();
    const int i = static_cast<int>(call);
    if (g.failTimes[i] > 0) {
        --g.failTimes[i];
        return g.failResult[i];
    }
    return DD_OK;
}

bool IsPowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}
// Rounds up: 256 gives 8 and 300 would give 9. Image uses it on texture sides, which CreateSurface
// limits to powers of two up to 1024, so there the result is exact.
uint32_t Log2(uint32_t v) {
    uint32_t n = 0;
    while ((1u << n) < v) ++n;
    return n;
}

// A field of a pixel scaled to 5 bits.
uint32_t FieldTo5(uint32_t pixel, uint32_t shift, uint32_t bits) {
    if (bits == 0) return 0;
    const uint32_t c = (pixel >> shift) & ((1u << bits) - 1);
    // Wide fields lose their low bits: a 6-bit green of 63 becomes 31.
    if (bits >= 5) return c >> (bits - 5);
    uint32_t out = c << (5 - bits);
    // Narrow fields are filled by repeating their own bits, so that full intensity stays full. A
    // 4-bit 15 becomes 30 and then 31; a 4-bit 10 becomes 20 (10100) and then 21 (10101). A plain
    // shift would leave white slightly grey.
    for (uint32_t filled = bits; filled < 5; filled += bits) out |= out >> bits;
    return out & 31;
}

// The card is itself a counted object and passes itself as its own card, which is how Release
// recognises it. It keeps its own copy of the adapter description, so a later SetDisplayAdapters
// doesn't alter a card already open.
class CardImpl final : public Object<DisplayCard> {
public:
    CardImpl(const AdapterDesc& adapter, Guid guid)
        : Object<DisplayCard>(this), adapter_(adapter), guid_(guid) {}
    ~CardImpl() override;

    DisplayResult GetCaps(CardCaps* hardware, CardCaps* emulation) override;
    DisplayResult QueryCard2(DisplayCard** out) override;
    DisplayResult QueryCard3D(Card3D** out) override;
    DisplayResult SetCooperativeLevel(WindowHandle window, uint32_t flags) override;
    DisplayResult EnumDisplayModes(uint32_t flags, ModeCallback callback, void* user) override;
    DisplayResult SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                 uint32_t refreshRate, uint32_t flags) override;
    DisplayResult RestoreDisplayMode() override;
    DisplayResult CreateSurface(const SurfaceDesc& desc, Surface** out) override;

    // Bookkeeping of the objects made from this card.
    void Adopt(CardObject* object) { objects_.push_back(object); }
    void Destroy(CardObject* object);
    void Kill();  // the card and everything made from it, whatever their references
    // Textures and materials draw from the same counter, which starts at 1. Handle 0 can therefore
    // stand for "none given yet" in both classes and for "no texture" in the render state.
    uint32_t NewHandle() { return nextHandle_++; }

    AdapterDesc adapter_;
    Guid guid_;
    uint32_t cooperative_ = DDSCL_NORMAL;
    int mode_ = -1;  // index into adapter_.modes, -1: the desktop's (the first mode)
    // Bytes taken by textures in video memory. CreateSurface adds to it and the surface's
    // destructor subtracts the same amount through videoBytes_.
    uint32_t textureBytes_ = 0;
    // Set by Kill before it deletes anything. Destructors check it before touching another object,
    // which may already be gone at that point.
    bool dying_ = false;
    SurfaceImpl* primary_ = nullptr;
    Card3DImpl* card3D_ = nullptr;
    // Owns everything made from the card, in order of creation. The surface list and handle maps
    // below are plain lookups into the same objects, and the objects' destructors remove their own
    // entries.
    std::vector<CardObject*> objects_;
    std::vector<SurfaceImpl*> surfaces_;
    std::unordered_map<uint32_t, TextureImpl*> textures_;
    std::unordered_map<uint32_t, MaterialImpl*> materials_;

private:
    uint32_t nextHandle_ = 1;
};

// Drops one reference and returns what is left. At zero an ordinary object is removed through
// Destroy, while the card takes down everything made from it, even objects that still have
// references. While the card is dying nothing is deleted here, because Kill's loop does that and a
// second delete would follow.
template <class Interface>
uint32_t Object<Interface>::Release() {
    if (refs_ == 0) return 0;
    if (--refs_ > 0) return refs_;
    // Both sides are converted to CardObject because the object is reached through different base
    // classes, and the comparison needs addresses of the same subobject.
    if (static_cast<CardObject*>(this) == static_cast<CardObject*>(card_)) {
        card_->Kill();
    } else if (!card_->dying_) {
        card_->Destroy(this);
    }
    return 0;
}

// The kind decides what a surface may do: Primary can flip, Texture can give a texture interface,
// ZBuffer can be attached to a target and is blanked to far. Back and Plain have no special case
// beyond what their caps allow.
enum class SurfaceKind { Primary, Back, ZBuffer, Texture, Plain };

class SurfaceImpl final : public Object<Surface> {
public:
    SurfaceImpl(CardImpl* card, SurfaceKind kind, uint32_t width, uint32_t height, int32_t pitch,
                const PixelFormat& format, uint32_t caps)
        : Object<Surface>(card),
          kind_(kind),
          width_(width),
          height_(height),
          pitch_(pitch),
          format_(format),
          caps_(caps),
          memory_(static_cast<size_t>(pitch) * height) {
        // Puts the surface where SetDisplayMode and LoseAllSurfaces find it to mark it lost. This
        // is separate from Adopt, which the creator must still call to give the card ownership.
        card->surfaces_.push_back(this);
        Blank();
    }
    // New or restored memory: black, or the far value in a z-buffer.
    void Blank() {
        if (kind_ == SurfaceKind::ZBuffer) {
            // Filling with 0xFF bytes makes each 16-bit depth 0xFFFF, the same value Clear writes,
            // so a fresh z-buffer behaves like a cleared one.
            std::memset(memory_.data(), 0xFF, memory_.size());
        } else {
            memory_.Zero();
        }
    }
    ~SurfaceImpl() override;
    void Detach() override;

    DisplayResult GetSurfaceDesc(SurfaceDesc* desc) override;
    DisplayResult GetAttachedSurface(uint32_t caps, Surface** out) override;
    DisplayResult AddAttachedSurface(Surface* surface) override;
    DisplayResult Lock(SurfaceDesc* desc, uint32_t flags) override;
    DisplayResult Unlock(void* bits) override;
    DisplayResult IsLost() override { return lost_ ? DDERR_SURFACELOST : DD_OK; }
    DisplayResult Restore() override;
    DisplayResult SetColourKey(uint32_t flags, const ColourKey& key) override;
    DisplayResult Flip(Surface* target, uint32_t flags) override;
    DisplayResult QueryTexture(Texture** out) override;
    DisplayResult QueryDevice(const Guid& device, Device** out) override;

    void FillDesc(SurfaceDesc* desc) const;
    // The texels in the rasterizer's form, rebuilt when the surface changed.
    const raster::TextureImage& Image();
    uint16_t* Pixels() const { return reinterpret_cast<uint16_t*>(memory_.data()); }

    SurfaceKind kind_;
    uint32_t width_, height_;
    int32_t pitch_;
    PixelFormat format_;
    uint32_t caps_;
    Block memory_;
    // Stays 0 for surfaces in system memory, so the destructor can subtract it without asking
    // where the surface was.
    uint32_t videoBytes_ = 0;  // texture memory this surface takes from its card
    bool lost_ = false;
    bool locked_ = false;
    // Remembers whether the current lock allows writing, so that Unlock can skip the texel rebuild
    // after a read-only lock.
    bool lockWrites_ = false;
    bool hasKey_ = false;
    ColourKey key_{};
    SurfaceImpl* back_ = nullptr;       // a primary's back buffer
    SurfaceImpl* attachedZ_ = nullptr;  // a render target's z-buffer
    // Not a counted reference. The texture counts its surface, and a count in the other direction
    // would keep the pair alive for ever.
    TextureImpl* texture_ = nullptr;    // the texture interface, once asked for
    // Starts true so that the first Image call builds the texels. Whatever changes the pixels or
    // the colour key of a texture has to set it again, or drawing goes on with the old texels.
    bool dirty_ = true;
    // Holds the texels that image_.texels points at, so it must live as long as image_ and be
    // resized only before that pointer is taken.
    std::vector<uint16_t> canonical_;
    raster::TextureImage image_{};
};

class TextureImpl final : public Object<Texture> {
public:
    TextureImpl(CardImpl* card, SurfaceImpl* surface) : Object<Texture>(card), surface_(surface) {
        // The texture keeps its surface alive, so the game may release the surface and go on using
        // the texture.
        surface->AddRef();
    }
    ~TextureImpl() override;
    void Detach() override;
    DisplayResult GetHandle(Device* device, uint32_t* handle) override;
    DisplayResult Load(Texture* source) override;
    SurfaceImpl* surface_;
    uint32_t handle_ = 0;
};

class MaterialImpl final : public Object<Material> {
public:
    explicit MaterialImpl(CardImpl* card) : Object<Material>(card) {}
    ~MaterialImpl() override {
        // Takes the handle out of the map so that a viewport still naming this material finds
        // nothing and clears to the default colour, not through a dangling pointer.
        if (handle_) card_->materials_.erase(handle_);
    }
    DisplayResult SetMaterial(const MaterialDesc& desc) override {
        if (auto r = Injected(DisplayCall::SetMaterial)) return r;
        desc_ = desc;
        return DD_OK;
    }
    DisplayResult GetHandle(Device* device, uint32_t* handle) override {
        if (auto r = Injected(DisplayCall::MaterialGetHandle)) return r;
        if (!device || !handle) return DDERR_INVALIDPARAMS;
        // The handle is made on the first request and stays the same afterwards. The device
        // argument must be given but plays no part in the handle, which belongs to the whole card.
        if (!handle_) {
            handle_ = card_->NewHandle();
            card_->materials_[handle_] = this;
        }
        *handle = handle_;
        return DD_OK;
    }
    MaterialDesc desc_{};
    uint32_t handle_ = 0;
};

// A viewport is bound to at most one device, through DeviceImpl::AddViewport. Neither side counts
// the other; their destructors clear the link instead. Clear needs both a device and a successful
// SetViewport.
class ViewportImpl final : public Object<Viewport> {
public:
    explicit ViewportImpl(CardImpl* card) : Object<Viewport>(card) {}
    ~ViewportImpl() override;
    DisplayResult SetViewport(const ViewportDesc& desc) override {
        if (auto r = Injected(DisplayCall::SetViewport)) return r;
        if (desc.width == 0 || desc.height == 0) return DDERR_INVALIDPARAMS;
        desc_ = desc;
        set_ = true;
        return DD_OK;
    }
    DisplayResult SetBackground(uint32_t materialHandle) override {
        if (auto r = Injected(DisplayCall::SetBackground)) return r;
        // The material must exist now, but only its handle is stored. Clear looks it up again, so
        // later SetMaterial calls change the background without another SetBackground.
        if (!card_->materials_.count(materialHandle)) return DDERR_INVALIDPARAMS;
        background_ = materialHandle;
        return DD_OK;
    }
    DisplayResult Clear(uint32_t count, const ClearRect* rects, uint32_t flags) override;
    DeviceImpl* device_ = nullptr;
    ViewportDesc desc_{};
    bool set_ = false;
    uint32_t background_ = 0;
};

// Memory the game fills with vertices and instructions, plus the ExecuteData that says where they
// lie. The usual order is Lock, write, Unlock, SetExecuteData, Execute. SetExecuteData stores its
// offsets unchecked; Execute compares them with the buffer size.
class ExecBufferImpl final : public Object<ExecBuffer> {
public:
    ExecBufferImpl(CardImpl* card, uint32_t size) : Object<ExecBuffer>(card), memory_(size) {}
    DisplayResult Lock(ExecuteBufferDesc* desc) override {
        if (auto r = Injected(DisplayCall::LockExecuteBuffer)) return r;
        if (!desc) return DDERR_INVALIDPARAMS;
        // One lock at a time. The lock also blocks SetExecuteData, GetExecuteData and Execute, so
        // a stream is not run while the game may still be writing it.
        if (locked_) return D3DERR_EXECUTE_LOCKED;
        locked_ = true;
        desc->flags = DEB_BUFSIZE;
        desc->bufferSize = static_cast<uint32_t>(memory_.size());
        desc->data = memory_.data();
        return DD_OK;
    }
    DisplayResult Unlock() override {
        if (auto r = Injected(DisplayCall::UnlockExecuteBuffer)) return r;
        if (!locked_) return D3DERR_EXECUTE_NOT_LOCKED;
        locked_ = false;
        return DD_OK;
    }
    DisplayResult SetExecuteData(const ExecuteData& data) override {
        if (auto r = Injected(DisplayCall::SetExecuteData)) return r;
        if (locked_) return D3DERR_EXECUTE_LOCKED;
        data_ = data;
        return DD_OK;
    }
    DisplayResult GetExecuteData(ExecuteData* data) override {
        if (!data) return DDERR_INVALIDPARAMS;
        if (locked_) return D3DERR_EXECUTE_LOCKED;
        *data = data_;
        return DD_OK;
    }
    Block memory_;
    bool locked_ = false;
    ExecuteData data_{};
};

// Draws execute buffers into one surface, which it keeps alive by a reference. Render states live
// here and not in the buffer, so what one Execute sets is still in force for the next. A hardware
// and an emulation device share this class; the flag turns alpha test and blending off for
// emulation.
class DeviceImpl final : public Object<Device> {
public:
    DeviceImpl(CardImpl* card, SurfaceImpl* target, bool hardware)
        : Object<Device>(card), target_(target), hardware_(hardware) {
        target->AddRef();
        // Everything not named below starts at zero, which leaves texturing, alpha testing and
        // blending off. Depth testing and depth writing start switched on, and take effect when
        // the target has a z-buffer attached.
        std::fill(std::begin(states_), std::end(states_), 0u);
        states_[RS_SHADEMODE] = SHADE_GOURAUD;
        states_[RS_TEXTUREMAG] = FILTER_NEAREST;
        states_[RS_TEXTUREMIN] = FILTER_NEAREST;
        states_[RS_TEXTUREMAPBLEND] = TBLEND_MODULATE;
        states_[RS_ZENABLE] = 1;
        states_[RS_ZWRITEENABLE] = 1;
        states_[RS_ZFUNC] = CMP_LESSEQUAL;
        states_[RS_ALPHAFUNC] = CMP_ALWAYS;
        states_[RS_SRCBLEND] = BLEND_ONE;
        states_[RS_DESTBLEND] = BLEND_ZERO;
        states_[RS_CULLMODE] = CULL_NONE;
        states_[RS_FILLMODE] = FILL_SOLID;
    }
    ~DeviceImpl() override;
    void Detach() override;

    DisplayResult GetCaps(DeviceDesc* hardware, DeviceDesc* emulation) override;
    DisplayResult AddViewport(Viewport* viewport) override;
    DisplayResult DeleteViewport(Viewport* viewport) override;
    DisplayResult EnumTextureFormats(TextureFormatCallback callback, void* user) override;
    DisplayResult CreateExecuteBuffer(const ExecuteBufferDesc& desc, ExecBuffer** out) override;
    DisplayResult BeginScene() override {
        if (auto r = Injected(DisplayCall::BeginScene)) return r;
        inScene_ = true;
        return DD_OK;
    }
    DisplayResult EndScene() override {
        if (auto r = Injected(DisplayCall::EndScene)) return r;
        inScene_ = false;
        return DD_OK;
    }
    DisplayResult Execute(ExecBuffer* buffer, Viewport* viewport, uint32_t flags) override;

    // The render target and its z-buffer, clipped to a viewport.
    bool MakeTarget(const ViewportImpl* viewport, raster::Target& target);

    SurfaceImpl* target_;
    bool hardware_;
    bool inScene_ = false;
    uint32_t states_[RS_COUNT];
    std::vector<ViewportImpl*> viewports_;
    // Vertices as the triangles see them. Execute resets the array for every buffer, and triangles
    // index into it, not into the buffer's own vertex data.
    std::vector<TLVertex> vertices_;

private:
    void ApplyState(uint32_t state, uint32_t value);
    raster::RenderState MakeRenderState();
    // Lets triangles drawn under unchanged states share one translated RenderState. ApplyState
    // sets it; the next triangle clears it after MakeRenderState.
    bool renderStateDirty_ = true;
    raster::RenderState renderState_{};
};

class Card3DImpl final : public Object<Card3D> {
public:
    explicit Card3DImpl(CardImpl* card) : Object<Card3D>(card) {}
    ~Card3DImpl() override {
        // QueryCard3D hands out this same object while it exists; clearing the pointer makes the
        // next query create a new one.
        if (card_->card3D_ == this) card_->card3D_ = nullptr;
    }
    DisplayResult EnumDevices(DeviceCallback callback, void* user) override;
    DisplayResult CreateViewport(Viewport** out) override {
        if (auto r = Injected(DisplayCall::CreateViewport)) return r;
        if (!out) return DDERR_INVALIDPARAMS;
        auto* viewport = new ViewportImpl(card_);
        card_->Adopt(viewport);
        *out = viewport;
        return DD_OK;
    }
    DisplayResult CreateMaterial(Material** out) override {
        if (auto r = Injected(DisplayCall::CreateMaterial)) return r;
        if (!out) return DDERR_INVALIDPARAMS;
        auto* material = new MaterialImpl(card_);
        card_->Adopt(material);
        *out = material;
        return DD_OK;
    }
};

// Turns the adapter's switches into the capability bits a game tests. Without alphaBlend the blend
// bits stay clear, and without alphaTest the only comparison reported is "always". MakeRenderState
// checks the same two switches, so the device does not do what it says it lacks.
DeviceDesc HardwareDesc(const AdapterDesc& adapter) {
    DeviceDesc desc;
    desc.flags = 0xFFFFFFFFu;
    desc.devCaps = DEVCAPS_EXECUTESYSTEMMEMORY;
    if (adapter.executeFromVideoMemory) desc.devCaps |= DEVCAPS_EXECUTEVIDEOMEMORY;
    if (adapter.alphaBlend) {
        desc.triCaps.shadeCaps = PSHADECAPS_ALPHAFLATBLEND | PSHADECAPS_ALPHAGOURAUDBLEND;
    }
    desc.triCaps.alphaCmpCaps = adapter.alphaTest ? 0xFFu : PCMPCAPS_ALWAYS;
    desc.triCaps.zCmpCaps = 0xFFu;
    desc.maxBufferSize = MAX_EXECUTE_BUFFER;
    return desc;
}

// The emulation device reports neither blending nor a real alpha test, whatever the adapter has,
// matching the hardware_ checks in MakeRenderState.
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
    Globals& g = G();
    // ResetDisplay depends on this: it kills the last card in the list until the list is empty.
    g.cards.erase(std::remove(g.cards.begin(), g.cards.end(), this), g.cards.end());
}

// Ends one object of a living card. It leaves the owner list first, then Detach gives up its
// references, which may destroy other objects through this same method, and the delete comes last.
void CardImpl::Destroy(CardObject* object) {
    objects_.erase(std::remove(objects_.begin(), objects_.end(), object), objects_.end());
    object->Detach();
    delete object;
}

// Objects are deleted without Detach, since the loop reaches each of them anyway. The card itself
// must outlive the loop because their destructors still edit its lists and maps. Pointers the game
// holds to the card or its objects are dangling afterwards.
void CardImpl::Kill() {
    dying_ = true;
    // Objects made last go first; none of them releases another while the card is dying.
    while (!objects_.empty()) {
        CardObject* object = objects_.back();
        objects_.pop_back();
        delete object;
    }
    delete this;
}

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
        // Total texture memory, not what is left: an adapter with 2 pages reports 262144 bytes
        // however many textures exist.
        hardware->videoMemory = adapter_.texturePages * PAGE_BYTES;
    }
    if (emulation) {
        *emulation = {};
        emulation->caps = DDCAPS_COLORKEY;
        emulation->surfaceCaps = DDSCAPS_SYSTEMMEMORY;
    }
    return DD_OK;
}

DisplayResult CardImpl::QueryCard2(DisplayCard** out) {
    if (auto r = Injected(DisplayCall::QueryCard2)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    // The second interface is the same object, so the caller gets one more reference and must
    // release it separately.
    AddRef();
    *out = this;
    return DD_OK;
}

DisplayResult CardImpl::QueryCard3D(Card3D** out) {
    if (auto r = Injected(DisplayCall::QueryCard3D)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    if (!adapter_.has3D) return DDERR_NO3D;
    // One 3-D interface per card: asking again returns the same object with another reference.
    if (card3D_) {
        card3D_->AddRef();
    } else {
        card3D_ = new Card3DImpl(this);
        Adopt(card3D_);
    }
    *out = card3D_;
    return DD_OK;
}

DisplayResult CardImpl::SetCooperativeLevel(WindowHandle, uint32_t flags) {
    if (auto r = Injected(DisplayCall::SetCooperativeLevel)) return r;
    const bool exclusive = flags & DDSCL_EXCLUSIVE, fullScreen = flags & DDSCL_FULLSCREEN;
    // Exclusive and full-screen must be asked for together or not at all. The next test refuses
    // the pair when it is combined with the normal level.
    if (exclusive != fullScreen) return DDERR_INVALIDPARAMS;
    if ((flags & DDSCL_NORMAL) && exclusive) return DDERR_INVALIDPARAMS;
    cooperative_ = flags;
    return DD_OK;
}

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

DisplayResult CardImpl::EnumDisplayModes(uint32_t, ModeCallback callback, void* user) {
    if (auto r = Injected(DisplayCall::EnumDisplayModes)) return r;
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const DisplayModeInfo& mode : adapter_.modes) {
        // The description is a temporary that lives for the duration of the callback; a callback
        // that wants to keep it has to copy it.
        if (callback(ModeDesc(mode), user) == ENUMRET_CANCEL) break;
    }
    return DD_OK;
}

DisplayResult CardImpl::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                       uint32_t refreshRate, uint32_t) {
    if (auto r = Injected(DisplayCall::SetDisplayMode)) return r;
    for (size_t i = 0; i < adapter_.modes.size(); ++i) {
        const DisplayModeInfo& mode = adapter_.modes[i];
        // Size and depth must match exactly, while a refresh rate of 0 accepts whatever the mode
        // has. With several matches the first in the adapter's list wins.
        if (mode.width == width && mode.height == height && mode.bitsPerPixel == bitsPerPixel &&
            (refreshRate == 0 || mode.refreshRate == refreshRate)) {
            // A real change of mode loses the card's surfaces, and the game must Restore them.
            // Choosing the current mode again loses nothing. The initial -1 differs from every
            // index, so the first successful call counts as a change even when it picks mode 0.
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
    mode_ = -1;
    return DD_OK;
}

// Makes one of four kinds, tested in the order primary, z-buffer, texture, plain, so a primary
// request wins over the other caps. On success the card owns the surface and the caller holds its
// first reference; on failure after the pointer check the caller's pointer is null.
DisplayResult CardImpl::CreateSurface(const SurfaceDesc& desc, Surface** out) {
    if (auto r = Injected(DisplayCall::CreateSurface)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    const uint32_t caps = (desc.flags & DDSD_CAPS) ? desc.caps : 0;
    const bool sized = (desc.flags & DDSD_WIDTH) && (desc.flags & DDSD_HEIGHT);

    if (caps & DDSCAPS_PRIMARYSURFACE) {
        if (primary_) return DDERR_PRIMARYSURFACEALREADYEXISTS;
        if (adapter_.modes.empty()) return DDERR_INVALIDMODE;
        // The primary takes its size, pitch and format from the current mode; any size in the
        // request is ignored.
        const DisplayModeInfo& mode = adapter_.modes[mode_ < 0 ? 0 : static_cast<size_t>(mode_)];
        const bool flipping = caps & DDSCAPS_FLIP;
        const uint32_t backCount = (desc.flags & DDSD_BACKBUFFERCOUNT) ? desc.backBufferCount : 0;
        // Flipping and back buffers go together: the flip cap with a count of 0, or a count of 1
        // without the cap, is refused, and so is more than one back buffer.
        if (flipping != (backCount > 0) || backCount > 1) return DDERR_INVALIDPARAMS;
        if (flipping && !(caps & DDSCAPS_COMPLEX)) return DDERR_INVALIDCAPS;
        auto* primary = new SurfaceImpl(this, SurfaceKind::Primary, mode.width, mode.height,
                                        mode.pitch, mode.format, caps | DDSCAPS_FRONTBUFFER);
        Adopt(primary);
        primary_ = primary;
        if (flipping) {
            // The back buffer copies the primary's size, pitch and format exactly, because Flip
            // exchanges their memory and nothing else. It inherits the 3-D cap, without which
            // QueryDevice would refuse it as a render target.
            auto* back = new SurfaceImpl(this, SurfaceKind::Back, mode.width, mode.height,
                                         mode.pitch, mode.format,
                                         DDSCAPS_BACKBUFFER | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                                             (caps & DDSCAPS_3DDEVICE) | DDSCAPS_VIDEOMEMORY);
            Adopt(back);
            // Passes the back buffer's first reference to the primary, which gives it up in
            // Detach. The game gets its own through GetAttachedSurface.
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
        // Depth is 16 bits throughout, as the row size of two bytes a pixel below and the 0xFFFF
        // far value assume.
        if (!(desc.flags & DDSD_ZBUFFERBITDEPTH) || desc.zBufferBitDepth != 16) {
            return DDERR_INVALIDPIXELFORMAT;
        }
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
        // The format has to equal one of those listed by EnumTextureFormats, and must also be
        // 16-bit, since Image reads the texels as 16-bit words.
        if (std::find(formats.begin(), formats.end(), desc.pixelFormat) == formats.end() ||
            desc.pixelFormat.bitCount != 16) {
            return DDERR_INVALIDPIXELFORMAT;
        }
        const uint32_t bytes = desc.width * desc.height * 2;
        bool video = !(caps & DDSCAPS_SYSTEMMEMORY);
        const bool fits = textureBytes_ + bytes <= adapter_.texturePages * PAGE_BYTES;
        // A full card is an error only if video memory was demanded by name; otherwise the texture
        // moves to system memory. With 2 pages, two 256 by 256 textures of 131072 bytes fill the
        // card and a third takes the second path.
        if (video && !fits) {
            if (caps & DDSCAPS_VIDEOMEMORY) return DDERR_OUTOFVIDEOMEMORY;
            video = false;
        }
        const uint32_t where = video ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY;
        // The stored caps name the place actually used, so a game that left the choice open can
        // read it back with GetSurfaceDesc.
        auto* texture =
            new SurfaceImpl(this, SurfaceKind::Texture, desc.width, desc.height,
                            static_cast<int32_t>(desc.width * 2), desc.pixelFormat,
                            (caps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_SYSTEMMEMORY)) | where);
        if (video) {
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
    // With no mode list at all the format falls back to 565. If the current mode is the 8-bit one,
    // a request without a format ends at the next test, as plain surfaces must be 16-bit.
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
    card_->textureBytes_ -= videoBytes_;
    // Allows a new primary to be created; until then CreateSurface reports that one exists.
    if (card_->primary_ == this) card_->primary_ = nullptr;
}

// Gives back the references this surface holds on its back buffer and z-buffer. Either lives on if
// the game has a reference of its own.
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

void SurfaceImpl::FillDesc(SurfaceDesc* desc) const {
    *desc = {};
    desc->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->width = width_;
    desc->height = height_;
    desc->pitch = pitch_;
    desc->pixelFormat = format_;
    desc->caps = caps_;
    // A back buffer count is reported by a primary that can flip, so a plain primary shows none.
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
    // If both caps are asked for and both surfaces exist, the z-buffer replaces the back buffer as
    // the answer.
    if ((caps & DDSCAPS_ZBUFFER) && attachedZ_) found = attachedZ_;
    if (!found) return DDERR_NOTFOUND;
    found->AddRef();
    *out = found;
    return DD_OK;
}

// Attaches a z-buffer to a surface that can be drawn to. Both must come from the same card and
// have equal width and height, since the rasterizer is given one size for the two. The reference
// taken here is dropped in Detach.
DisplayResult SurfaceImpl::AddAttachedSurface(Surface* surface) {
    if (auto r = Injected(DisplayCall::AddAttachedSurface)) return r;
    auto* z = dynamic_cast<SurfaceImpl*>(surface);
    if (!z || z->card_ != card_) return DDERR_INVALIDPARAMS;
    if (attachedZ_) return DDERR_SURFACEALREADYATTACHED;
    if (z->kind_ != SurfaceKind::ZBuffer || kind_ == SurfaceKind::ZBuffer ||
        kind_ == SurfaceKind::Texture || z->width_ != width_ || z->height_ != height_) {
        return DDERR_CANNOTATTACHSURFACE;
    }
    z->AddRef();
    attachedZ_ = z;
    return DD_OK;
}

// Gives direct access to the pixels and marks the surface busy until Unlock. Meanwhile Flip and
// texture Load are refused, so the memory behind the pointer is neither exchanged nor overwritten
// by them.
DisplayResult SurfaceImpl::Lock(SurfaceDesc* desc, uint32_t flags) {
    if (auto r = Injected(DisplayCall::LockSurface)) return r;
    if (!desc) return DDERR_INVALIDPARAMS;
    if (lost_) return DDERR_SURFACELOST;
    if (locked_) return DDERR_SURFACEBUSY;
    FillDesc(desc);
    desc->surface = memory_.data();
    locked_ = true;
    lockWrites_ = !(flags & DDLOCK_READONLY);
    return DD_OK;
}

// A null pointer is accepted; any other must be the start of the surface, not an address inside
// it. A wrong pointer leaves the surface locked. Loss isn't tested, so a lock held when the
// surface was lost can still be ended.
DisplayResult SurfaceImpl::Unlock(void* bits) {
    if (auto r = Injected(DisplayCall::UnlockSurface)) return r;
    if (!locked_) return DDERR_NOTLOCKED;
    if (bits && bits != memory_.data()) return DDERR_INVALIDPARAMS;
    locked_ = false;
    if (lockWrites_) dirty_ = true;
    return DD_OK;
}

// Does nothing to a surface that isn't lost. A lost one comes back blank with the size and format
// it was created with, even if the display mode has changed since.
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
    // The key is baked into the texels by Image, so a new key means rebuilding them although no
    // pixel changed.
    dirty_ = true;
    return DD_OK;
}

// Shows the back buffer by exchanging memory with it, then passes the new front picture on. The
// surface objects keep their identity: a device drawing to the back surface goes on doing so,
// because MakeTarget fetches the memory pointer for each Execute. The old front picture becomes
// the back buffer's content.
DisplayResult SurfaceImpl::Flip(Surface*, uint32_t) {
    if (auto r = Injected(DisplayCall::Flip)) return r;
    if (kind_ != SurfaceKind::Primary || !back_) return DDERR_NOTFLIPPABLE;
    if (lost_ || back_->lost_) return DDERR_SURFACELOST;
    if (locked_ || back_->locked_) return DDERR_SURFACEBUSY;
    memory_.Swap(back_->memory_);
    ++G().counters.flips;
    FrameView view;
    view.pixels = memory_.data();
    view.pitch = pitch_;
    view.width = width_;
    view.height = height_;
    view.format = format_;
    // An 8-bit frame still flips and counts but isn't presented.
    if (format_.bitCount == 16) PresentDisplayFrame(view);
    return DD_OK;
}

DisplayResult SurfaceImpl::QueryTexture(Texture** out) {
    if (auto r = Injected(DisplayCall::QueryTexture)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    if (kind_ != SurfaceKind::Texture) return DDERR_INVALIDOBJECT;
    // A surface has one texture interface at a time; asking again returns it with another
    // reference, and its handle with it.
    if (texture_) {
        texture_->AddRef();
    } else {
        texture_ = new TextureImpl(card_, this);
        card_->Adopt(texture_);
    }
    *out = texture_;
    return DD_OK;
}

// Makes a device that renders into this surface. The hardware id is honoured only if the adapter
// has that device. The surface must carry the 3-D cap and hold 16-bit RGB pixels, which the
// default 8-bit palette mode doesn't give. Each successful call makes a new device.
DisplayResult SurfaceImpl::QueryDevice(const Guid& device, Device** out) {
    if (auto r = Injected(DisplayCall::QueryDevice)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    const bool hardware = device == HARDWARE_DEVICE && card_->adapter_.hardwareDevice;
    if (!hardware && !(device == EMULATION_DEVICE)) return DDERR_INVALIDDIRECTDRAWGUID;
    if (!(caps_ & DDSCAPS_3DDEVICE)) return DDERR_INVALIDCAPS;
    if (format_.bitCount != 16 || !(format_.flags & PF_RGB)) return DDERR_INVALIDPIXELFORMAT;
    auto* impl = new DeviceImpl(card_, this, hardware);
    card_->Adopt(impl);
    *out = impl;
    return DD_OK;
}

// Converts the pixels once into the rasterizer's 16-bit layout: alpha in bit 15, then red, green
// and blue with 5 bits each. The returned reference is to a member, so it stays good while the
// surface lives, but its contents change at the next rebuild.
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
    const uint32_t used =
        format_.redMask | format_.greenMask | format_.blueMask | (hasAlpha ? format_.alphaMask : 0);
    // Bits that belong to no field are left out of the key test. In a 555 texture the used bits
    // are 0x7FFF, so a texel of 0x8000 counts as 0 and matches a key of 0. The range is compared
    // on the whole pixel value, not field by field.
    const uint32_t keyLow = key_.low & used, keyHigh = key_.high & used;
    const uint16_t* src = Pixels();
    for (size_t i = 0; i < count; ++i) {
        const uint32_t texel = src[i];
        if (hasKey_) {
            const uint32_t masked = texel & used;
            if (masked >= keyLow && masked <= keyHigh) {
                canonical_[i] = raster::TEXEL_KEY;
                continue;
            }
        }
        // Alpha shrinks to its top bit. In 4444 the field starts at bit 12 with 4 bits, so bit 15
        // decides: alpha 8 to 15 becomes 1 and 0 to 7 becomes 0. Formats without alpha count as
        // opaque.
        const uint32_t alpha = hasAlpha ? ((texel >> (as + ab - 1)) & 1) : 1;
        // Pure green in 565, 0x07E0, has a green field of 63, which becomes 31; shifted by 5 and
        // joined with the opaque bit it gives 0x83E0.
        uint32_t c = (alpha << 15) | (FieldTo5(texel, rs, rb) << 10) |
                     (FieldTo5(texel, gs, gb) << 5) | FieldTo5(texel, bs, bb);
        // An ordinary colour that happens to equal the key marker would vanish, so it is moved by
        // the lowest blue bit, which is hardly visible.
        if (hasKey_ && c == raster::TEXEL_KEY) c ^= 1;  // keeps the key value unambiguous
        canonical_[i] = static_cast<uint16_t>(c);
    }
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
    if (surface_->texture_ == this) surface_->texture_ = nullptr;
    surface_->Release();
}

DisplayResult TextureImpl::GetHandle(Device* device, uint32_t* handle) {
    if (auto r = Injected(DisplayCall::TextureGetHandle)) return r;
    if (!device || !handle) return DDERR_INVALIDPARAMS;
    // Enters the texture in the card's map on the first request. A texture whose handle was never
    // asked for can't be chosen by a render state.
    if (!handle_) {
        handle_ = card_->NewHandle();
        card_->textures_[handle_] = this;
    }
    *handle = handle_;
    return DD_OK;
}

// Copies all pixels from another texture of the same card. Size and format must be identical, as
// nothing is converted or scaled; rows of textures are exactly two bytes a pixel, so equal sizes
// also mean equal byte counts. The colour key isn't copied.
DisplayResult TextureImpl::Load(Texture* source) {
    if (auto r = Injected(DisplayCall::TextureLoad)) return r;
    auto* from = dynamic_cast<TextureImpl*>(source);
    if (!from || from->card_ != card_) return DDERR_INVALIDPARAMS;
    SurfaceImpl* src = from->surface_;
    SurfaceImpl* dst = surface_;
    if (src->width_ != dst->width_ || src->height_ != dst->height_ ||
        !(src->format_ == dst->format_)) {
        return D3DERR_TEXTURE_LOAD_FAILED;
    }
    if (src->lost_ || dst->lost_) return DDERR_SURFACELOST;
    if (src->locked_ || dst->locked_) return D3DERR_TEXTURE_LOCKED;
    std::memcpy(dst->memory_.data(), src->memory_.data(), dst->memory_.size());
    dst->dirty_ = true;
    return DD_OK;
}

// --- ViewportImpl -----------------------------------------------------------------------------

ViewportImpl::~ViewportImpl() {
    if (device_ && !card_->dying_) {
        auto& list = device_->viewports_;
        // The device keeps bare pointers to its viewports, so a viewport that goes first must
        // remove itself from the list.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

// Fills the given rectangles with the background material's diffuse colour, far depth or both, as
// the flags ask. The viewport must be bound to a device and set. With a count of 0 nothing is
// filled, yet the call succeeds and is counted.
DisplayResult ViewportImpl::Clear(uint32_t count, const ClearRect* rects, uint32_t flags) {
    if (auto r = Injected(DisplayCall::Clear)) return r;
    if (!device_ || !set_) return DDERR_INVALIDOBJECT;
    if (count > 0 && !rects) return DDERR_INVALIDPARAMS;
    raster::Target target;
    if (!device_->MakeTarget(this, target)) return DDERR_SURFACELOST;
    ColourValue colour{};
    auto found = card_->materials_.find(background_);
    // If no background was set, or its material has since been released, the value-initialised
    // colour is used.
    if (found != card_->materials_.end()) colour = found->second->desc_.diffuse;
    auto to8 = [](float c) {
        const float scaled = c * 255.0f + 0.5f;
        // Written as a negated test so that NaN also ends up as 0. Otherwise values are rounded
        // and capped: 0.5 gives 128, and 1.0 or more gives 255. Converting an out-of-range float
        // to an integer would be undefined.
        if (!(scaled >= 0.0f)) return 0u;
        return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
    };
    const uint16_t pixel =
        raster::PackColour(target.layout, to8(colour.r), to8(colour.g), to8(colour.b));
    for (uint32_t i = 0; i < count; ++i) {
        raster::FillRect(target, rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2,
                         flags & CLEAR_TARGET, pixel, flags & CLEAR_ZBUFFER, 0xFFFF);
    }
    ++G().counters.clears;
    return DD_OK;
}

// --- DeviceImpl -------------------------------------------------------------------------------

DeviceImpl::~DeviceImpl() {
    if (!card_->dying_) {
        // Viewports may outlive the device. Unbinding them makes their Clear fail cleanly and lets
        // them be added to another device. A dying card skips this because the viewports may
        // already be deleted.
        for (ViewportImpl* viewport : viewports_) viewport->device_ = nullptr;
    }
}

void DeviceImpl::Detach() {
    target_->Release();
}

DisplayResult DeviceImpl::GetCaps(DeviceDesc* hardware, DeviceDesc* emulation) {
    if (auto r = Injected(DisplayCall::DeviceGetCaps)) return r;
    // Only the description of this device's own kind is filled in; the other is left at its
    // defaults.
    if (hardware) *hardware = hardware_ ? HardwareDesc(card_->adapter_) : DeviceDesc{};
    if (emulation) *emulation = hardware_ ? DeviceDesc{} : EmulationDesc();
    return DD_OK;
}

DisplayResult DeviceImpl::AddViewport(Viewport* viewport) {
    if (auto r = Injected(DisplayCall::AddViewport)) return r;
    auto* impl = dynamic_cast<ViewportImpl*>(viewport);
    if (!impl || impl->card_ != card_) return DDERR_INVALIDPARAMS;
    // A viewport bound to any device, this one included, must be deleted from it before it can be
    // added again.
    if (impl->device_) return DDERR_INVALIDPARAMS;
    impl->device_ = this;
    viewports_.push_back(impl);
    return DD_OK;
}

DisplayResult DeviceImpl::DeleteViewport(Viewport* viewport) {
    if (auto r = Injected(DisplayCall::DeleteViewport)) return r;
    auto* impl = dynamic_cast<ViewportImpl*>(viewport);
    auto found = std::find(viewports_.begin(), viewports_.end(), impl);
    if (!impl || found == viewports_.end()) return DDERR_INVALIDPARAMS;
    viewports_.erase(found);
    impl->device_ = nullptr;
    return DD_OK;
}

DisplayResult DeviceImpl::EnumTextureFormats(TextureFormatCallback callback, void* user) {
    if (auto r = Injected(DisplayCall::EnumTextureFormats)) return r;
    if (!callback) return DDERR_INVALIDPARAMS;
    for (const PixelFormat& format : card_->adapter_.textureFormats) {
        SurfaceDesc desc;
        desc.flags = DDSD_PIXELFORMAT | DDSD_CAPS;
        desc.caps = DDSCAPS_TEXTURE;
        desc.pixelFormat = format;
        if (callback(desc, user) == ENUMRET_CANCEL) break;
    }
    return DD_OK;
}

DisplayResult DeviceImpl::CreateExecuteBuffer(const ExecuteBufferDesc& desc, ExecBuffer** out) {
    if (auto r = Injected(DisplayCall::CreateExecuteBuffer)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (!(desc.flags & DEB_BUFSIZE) || desc.bufferSize == 0 ||
        desc.bufferSize > MAX_EXECUTE_BUFFER) {
        return DDERR_INVALIDPARAMS;
    }
    // Placing the buffer in video memory needs a hardware device whose adapter allows it, the same
    // switch that HardwareDesc reports.
    if ((desc.flags & DEB_CAPS) && (desc.caps & DEBCAPS_VIDEOMEMORY) &&
        !(hardware_ && card_->adapter_.executeFromVideoMemory)) {
        return D3DERR_EXECUTE_CREATE_FAILED;
    }
    auto* buffer = new ExecBufferImpl(card_, desc.bufferSize);
    card_->Adopt(buffer);
    *out = buffer;
    return DD_OK;
}

// Collects what the rasterizer needs from the target surface and the viewport. It returns false
// when the target is lost or not 16-bit, which the callers report as a lost surface. It is built
// afresh for each Clear and Execute because Flip moves the memory.
bool DeviceImpl::MakeTarget(const ViewportImpl* viewport, raster::Target& target) {
    SurfaceImpl* surface = target_;
    if (surface->lost_ || surface->format_.bitCount != 16) return false;
    target.colour = surface->memory_.data();
    target.colourPitch = surface->pitch_;
    target.width = static_cast<int32_t>(surface->width_);
    target.height = static_cast<int32_t>(surface->height_);
    MaskField(surface->format_.redMask, target.layout.redShift, target.layout.redBits);
    MaskField(surface->format_.greenMask, target.layout.greenShift, target.layout.greenBits);
    MaskField(surface->format_.blueMask, target.layout.blueShift, target.layout.blueBits);
    SurfaceImpl* z = surface->attachedZ_;
    // A lost z-buffer doesn't stop the drawing; the target just gets no depth memory.
    if (z && !z->lost_) {
        target.depth = z->memory_.data();
        target.depthPitch = z->pitch_;
    }
    const ViewportDesc& v = viewport->desc_;
    // Added in 64 bits so that a huge width can't wrap round. On a 640-wide target, x 600 with
    // width 100 gives 700, clamped to 640. A viewport wholly outside, say x 700, ends with left
    // and right both 640, which is an empty clip area.
    const int64_t right = static_cast<int64_t>(v.x) + v.width;
    const int64_t bottom = static_cast<int64_t>(v.y) + v.height;
    target.clipLeft = std::clamp<int32_t>(v.x, 0, target.width);
    target.clipTop = std::clamp<int32_t>(v.y, 0, target.height);
    target.clipRight = static_cast<int32_t>(std::clamp<int64_t>(right, 0, target.width));
    target.clipBottom = static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, target.height));
    return true;
}

void DeviceImpl::ApplyState(uint32_t state, uint32_t value) {
    // State numbers come straight from the game's buffer, so unknown ones are skipped before they
    // can index past the array. The rest of the buffer still runs.
    if (state >= RS_COUNT) return;
    states_[state] = value;
    renderStateDirty_ = true;
}

// Translates the raw state values into the rasterizer's form. The texture is left null here
// because Execute fills it in for each triangle. Alpha test and blending need a hardware device,
// the adapter's support and the game's own switch together.
raster::RenderState DeviceImpl::MakeRenderState() {
    const AdapterDesc& adapter = card_->adapter_;
    raster::RenderState s;
    s.texture = nullptr;
    s.gouraud = states_[RS_SHADEMODE] != SHADE_FLAT;
    s.perspective = states_[RS_TEXTUREPERSPECTIVE] != 0;
    s.bilinearMag = states_[RS_TEXTUREMAG] == FILTER_LINEAR;
    s.bilinearMin = states_[RS_TEXTUREMIN] == FILTER_LINEAR;
    s.zEnable = states_[RS_ZENABLE] != 0;
    s.zWrite = states_[RS_ZWRITEENABLE] != 0;
    s.zFunc = states_[RS_ZFUNC];
    s.alphaTest = hardware_ && adapter.alphaTest && states_[RS_ALPHATESTENABLE] != 0;
    s.alphaFunc = states_[RS_ALPHAFUNC];
    s.alphaRef = states_[RS_ALPHAREF] & 255;
    s.blend = hardware_ && adapter.alphaBlend && states_[RS_BLENDENABLE] != 0;
    s.srcBlend = states_[RS_SRCBLEND];
    s.destBlend = states_[RS_DESTBLEND];
    s.stippledAlpha = states_[RS_STIPPLEDALPHA] != 0;
    s.cull = states_[RS_CULLMODE];
    return s;
}

// Runs one buffer: checks the arguments and ranges, then walks the instructions in order up to
// EXIT. An error part way doesn't undo anything, so states already set and triangles already drawn
// remain. The viewport needs to have been set but needn't be bound to this device.
DisplayResult DeviceImpl::Execute(ExecBuffer* buffer, Viewport* viewport, uint32_t) {
    if (auto r = Injected(DisplayCall::Execute)) return r;
    auto* exec = dynamic_cast<ExecBufferImpl*>(buffer);
    auto* view = dynamic_cast<ViewportImpl*>(viewport);
    if (!exec || !view || exec->card_ != card_ || !view->set_) return DDERR_INVALIDPARAMS;
    if (exec->locked_) return D3DERR_EXECUTE_LOCKED;
    raster::Target target;
    if (!MakeTarget(view, target)) return DDERR_SURFACELOST;

    const ExecuteData& data = exec->data_;
    const uint64_t size = exec->memory_.size();
    const uint8_t* base = exec->memory_.data();
    // Offsets are in bytes and a vertex takes 32, so 3 vertices at offset 64 need a buffer of at
    // least 160 bytes. The sums are done in 64 bits, since 32-bit ones could wrap and pass the
    // test.
    if (static_cast<uint64_t>(data.vertexOffset) + uint64_t{data.vertexCount} * 32 > size ||
        static_cast<uint64_t>(data.instructionOffset) + data.instructionLength > size) {
        return D3DERR_EXECUTE_FAILED;
    }
    Globals& g = G();
    ++g.counters.executes;
    if (g.observer)
        g.observer(base + data.instructionOffset, data.instructionLength, g.observerUser);

    // All vertices start as zeros. A triangle that uses one before a PROCESSVERTICES instruction
    // has copied it in draws with zeros, not with the buffer's data.
    vertices_.assign(data.vertexCount, TLVertex{});
    const uint8_t* source = base + data.vertexOffset;

    bool bound = false;
    uint32_t boundHandle = 0;
    SurfaceImpl* boundTexture = nullptr;
    uint64_t pos = data.instructionOffset;
    const uint64_t end = pos + data.instructionLength;
    while (pos + sizeof(Instruction) <= end) {
        Instruction ins;
        // Instructions and records are copied out with memcpy because the game may place them at
        // addresses that don't suit their types.
        std::memcpy(&ins, base + pos, sizeof ins);
        pos += sizeof ins;
        const uint64_t bytes = uint64_t{ins.size} * ins.count;
        // Checks the whole block of records at once, so the cases below can read ins.count records
        // without further bounds tests. They do have to check that the record size is the one they
        // expect.
        if (pos + bytes > end) return D3DERR_EXECUTE_FAILED;
        const uint8_t* records = base + pos;
        pos += bytes;
        switch (ins.opcode) {
            case OP_EXIT:
                return DD_OK;
            case OP_PROCESSVERTICES:
                if (ins.size != sizeof(ProcessVertices)) return D3DERR_EXECUTE_FAILED;
                for (uint32_t i = 0; i < ins.count; ++i) {
                    ProcessVertices pv;
                    std::memcpy(&pv, records + i * sizeof pv, sizeof pv);
                    // Only plain copying is supported, for vertices that are already transformed
                    // and lit; other operations end the buffer with an error.
                    if ((pv.flags & 7) != PROCESSVERTICES_COPY) return DDERR_UNSUPPORTED;
                    // Start and dest count vertices, not bytes. With 10 vertices, start 8 and
                    // count 2 is accepted, while count 3 is refused.
                    if (uint64_t{pv.start} + pv.count > data.vertexCount ||
                        uint64_t{pv.dest} + pv.count > data.vertexCount) {
                        return D3DERR_EXECUTE_FAILED;
                    }
                    // A count of 0 may come with dest equal to the vertex count, and indexing the
                    // array there would be out of bounds.
                    if (pv.count > 0) {
                        std::memcpy(&vertices_[pv.dest], source + size_t{pv.start} * 32,
                                    size_t{pv.count} * sizeof(TLVertex));
                    }
                }
                break;
            case OP_STATERENDER:
                if (ins.size != sizeof(StateRecord)) return D3DERR_EXECUTE_FAILED;
                for (uint32_t i = 0; i < ins.count; ++i) {
                    StateRecord state;
                    std::memcpy(&state, records + i * sizeof state, sizeof state);
                    ApplyState(state.state, state.value);
                }
                break;
            case OP_TRIANGLE:
                if (ins.size != sizeof(TriangleRecord)) return D3DERR_EXECUTE_FAILED;
                for (uint32_t i = 0; i < ins.count; ++i) {
                    TriangleRecord tri;
                    std::memcpy(&tri, records + i * sizeof tri, sizeof tri);
                    if (tri.v1 >= data.vertexCount || tri.v2 >= data.vertexCount ||
                        tri.v3 >= data.vertexCount) {
                        return D3DERR_EXECUTE_FAILED;
                    }
                    // Translated at the first triangle after a change, so a run of state records
                    // costs one translation.
                    if (renderStateDirty_) {
                        renderState_ = MakeRenderState();
                        renderStateDirty_ = false;
                    }
                    // The handle is looked up when it differs from the last one used in this
                    // buffer. The bound flag forces the first lookup, since handle 0 is a valid
                    // state value. An unknown handle means drawing without a texture.
                    if (!bound || states_[RS_TEXTUREHANDLE] != boundHandle) {
                        bound = true;
                        boundHandle = states_[RS_TEXTUREHANDLE];
                        auto found = card_->textures_.find(boundHandle);
                        boundTexture =
                            found != card_->textures_.end() ? found->second->surface_ : nullptr;
                    }
                    // Set for every triangle because MakeRenderState clears the pointer. Image is
                    // cheap unless the surface has changed since it was last converted.
                    renderState_.texture = boundTexture ? &boundTexture->Image() : nullptr;
                    auto convert = [](const TLVertex& t) {
                        return raster::Vertex{t.sx, t.sy, t.sz, t.rhw, t.colour, t.tu, t.tv};
                    };
                    ++g.counters.triangles;
                    raster::DrawTriangle(target, renderState_, convert(vertices_[tri.v1]),
                                         convert(vertices_[tri.v2]), convert(vertices_[tri.v3]));
                }
                break;
            default:
                return DDERR_UNSUPPORTED;
        }
    }
    return D3DERR_EXECUTE_FAILED;  // the stream ended without EXIT
}

// --- Card3DImpl -------------------------------------------------------------------------------

DisplayResult Card3DImpl::EnumDevices(DeviceCallback callback, void* user) {
    if (auto r = Injected(DisplayCall::EnumDevices)) return r;
    if (!callback) return DDERR_INVALIDPARAMS;
    const DeviceDesc none{};
    // The emulation device comes first and exists on every adapter. A callback that cancels here
    // isn't told about the hardware device.
    if (callback(&EMULATION_DEVICE, "Kestrel software emulation", "emulation", none,
                 EmulationDesc(), user) == ENUMRET_CANCEL) {
        return DD_OK;
    }
    if (card_->adapter_.hardwareDevice) {
        callback(&HARDWARE_DEVICE, "Kestrel 3-D device", "hardware", HardwareDesc(card_->adapter_),
                 none, user);
    }
    return DD_OK;
}

// Derives an id from the adapter's place in the list, so ids given out before SetDisplayAdapters
// may name a different adapter after it.
Guid AdapterGuid(size_t index) {
    return Guid{{GUID_MARK, 0x44, static_cast<uint32_t>(index), 0}};
}

}  // namespace

// --- Free functions ---------------------------------------------------------------------------

DisplayResult EnumerateDrivers(DriverCallback callback, void* user) {
    if (auto r = Injected(DisplayCall::EnumerateDrivers)) return r;
    if (!callback) return DDERR_INVALIDPARAMS;
    const auto& adapters = G().adapters;
    for (size_t i = 0; i < adapters.size(); ++i) {
        const Guid guid = AdapterGuid(i);
        // The first adapter is announced with a null id, the usual way to name the primary
        // display; passing that null on to CreateDisplayCard opens the same adapter.
        if (callback(i == 0 ? nullptr : &guid, adapters[i].description.c_str(),
                     adapters[i].name.c_str(), user) == ENUMRET_CANCEL) {
            break;
        }
    }
    return DD_OK;
}

DisplayResult CreateDisplayCard(const Guid* driver, DisplayCard** out) {
    if (auto r = Injected(DisplayCall::CreateDisplayCard)) return r;
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    Globals& g = G();
    // Starts one past the end, meaning "not found"; an id that matches no adapter leaves it there
    // and is refused below. Null selects adapter 0, which can also be opened by its own id.
    size_t index = g.adapters.size();
    if (!driver) {
        index = 0;
    } else {
        for (size_t i = 0; i < g.adapters.size(); ++i) {
            if (AdapterGuid(i) == *driver) index = i;
        }
    }
    if (index >= g.adapters.size()) return DDERR_INVALIDDIRECTDRAWGUID;
    const AdapterDesc& adapter = g.adapters[index];
    if (!adapter.opens) return DDERR_NODIRECTDRAWHW;
    auto* card = new CardImpl(adapter, AdapterGuid(index));
    g.cards.push_back(card);
    *out = card;
    return DD_OK;
}

void SetDisplayAdapters(const std::vector<AdapterDesc>& adapters) {
    G().adapters = adapters;
}

// Returns the module to its starting state. Open cards go first, together with their objects,
// whatever references the game still has; then the default adapter, the failure counts, the
// observer and the counters are put back.
void ResetDisplay() {
    Globals& g = G();
    while (!g.cards.empty()) g.cards.back()->Kill();
    g.adapters = {DefaultAdapter()};
    std::fill(std::begin(g.failTimes), std::end(g.failTimes), 0);
    g.observer = nullptr;
    g.observerUser = nullptr;
    g.counters = {};
    ClearRecentFrames();
}

// Makes the next given number of uses of a call fail with this result. A later request for the
// same call replaces the earlier one, and a count of 0 cancels it.
void FailDisplayCall(DisplayCall call, DisplayResult result, int times) {
    Globals& g = G();
    g.failTimes[static_cast<int>(call)] = times;
    g.failResult[static_cast<int>(call)] = result;
}

// Simulates losing the display memory. Contents aren't touched until Restore blanks them; until
// then Lock, Flip, Load and drawing to these surfaces report the loss.
void LoseAllSurfaces() {
    for (CardImpl* card : G().cards) {
        for (SurfaceImpl* surface : card->surfaces_) surface->lost_ = true;
    }
}

// The observer sees an execute buffer's instruction bytes after the range checks and before the
// first one runs, so it also gets streams that fail later. The pointer leads into the buffer
// itself. Null switches observing off.
void SetExecuteObserver(ExecuteObserver observer, void* user) {
    G().observer = observer;
    G().observerUser = user;
}

DisplayCounters GetDisplayCounters() {
    return G().counters;
}

}  // namespace host
