// What the card's three parts share (the card, its surfaces, its execute buffers): the object
// classes behind the interfaces of host/display.h and the card's global state. Inside the host
// only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/raster.h"

namespace host::card {

constexpr uint32_t PAGE_BYTES = 256 * 256 * 2;
constexpr uint32_t MAX_EXECUTE_BUFFER = 1u << 20;
constexpr uint32_t GUID_MARK = 0x4B455354;  // our own guids carry this in their first word
constexpr Guid EMULATION_DEVICE = {{GUID_MARK, 0x3D, 1, 0}};
constexpr Guid HARDWARE_DEVICE = {{GUID_MARK, 0x3D, 2, 0}};
constexpr int CALL_COUNT = static_cast<int>(DisplayCall::Execute) + 1;

// Memory a game may write through any type: taken from malloc, zeroed.
class Block {
public:
    Block() = default;
    explicit Block(size_t size)
        : data_(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1))), size_(size) {}
    ~Block() { std::free(data_); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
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
    uint32_t refs_ = 1;
};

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

// The card's global state: the adapters, the open cards, the armed failures, the observer and
// the counters.
struct Globals {
    std::vector<AdapterDesc> adapters = {DefaultAdapter()};
    std::vector<CardImpl*> cards;
    int failTimes[CALL_COUNT] = {};
    DisplayResult failResult[CALL_COUNT] = {};
    ExecuteObserver observer = nullptr;
    void* observerUser = nullptr;
    DisplayCounters counters;
};
// Never destroyed, so that objects the game still holds at exit stay reachable.
Globals& G();

// The armed failure of this call, used up by one; DD_OK when none is armed.
DisplayResult Injected(DisplayCall call);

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
    uint32_t NewHandle() { return nextHandle_++; }

    AdapterDesc adapter_;
    Guid guid_;
    uint32_t cooperative_ = DDSCL_NORMAL;
    int mode_ = -1;  // index into adapter_.modes, -1: the desktop's (the first mode)
    uint32_t textureBytes_ = 0;
    bool dying_ = false;
    SurfaceImpl* primary_ = nullptr;
    Card3DImpl* card3D_ = nullptr;
    std::vector<CardObject*> objects_;
    std::vector<SurfaceImpl*> surfaces_;
    std::unordered_map<uint32_t, TextureImpl*> textures_;
    std::unordered_map<uint32_t, MaterialImpl*> materials_;

private:
    uint32_t nextHandle_ = 1;
};

template <class Interface>
uint32_t Object<Interface>::Release() {
    if (refs_ == 0) return 0;
    if (--refs_ > 0) return refs_;
    if (static_cast<CardObject*>(this) == static_cast<CardObject*>(card_)) {
        card_->Kill();
    } else if (!card_->dying_) {
        card_->Destroy(this);
    }
    return 0;
}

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
        card->surfaces_.push_back(this);
        Blank();
    }
    // New or restored memory: black, or the far value in a z-buffer.
    void Blank() {
        if (kind_ == SurfaceKind::ZBuffer) {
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
    uint32_t videoBytes_ = 0;  // texture memory this surface takes from its card
    bool lost_ = false;
    bool locked_ = false;
    bool lockWrites_ = false;
    bool hasKey_ = false;
    ColourKey key_{};
    SurfaceImpl* back_ = nullptr;       // a primary's back buffer
    SurfaceImpl* attachedZ_ = nullptr;  // a render target's z-buffer
    TextureImpl* texture_ = nullptr;    // the texture interface, once asked for
    bool dirty_ = true;
    std::vector<uint16_t> canonical_;
    raster::TextureImage image_{};
};

class TextureImpl final : public Object<Texture> {
public:
    TextureImpl(CardImpl* card, SurfaceImpl* surface) : Object<Texture>(card), surface_(surface) {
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

class ExecBufferImpl final : public Object<ExecBuffer> {
public:
    ExecBufferImpl(CardImpl* card, uint32_t size) : Object<ExecBuffer>(card), memory_(size) {}
    DisplayResult Lock(ExecuteBufferDesc* desc) override {
        if (auto r = Injected(DisplayCall::LockExecuteBuffer)) return r;
        if (!desc) return DDERR_INVALIDPARAMS;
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

// The records of one instruction of an execute buffer: where they lie, the size of one, how many.
struct InstructionRecords {
    const uint8_t* data;
    uint32_t size;
    uint32_t count;
};

class DeviceImpl final : public Object<Device> {
public:
    DeviceImpl(CardImpl* card, SurfaceImpl* target, bool hardware)
        : Object<Device>(card), target_(target), hardware_(hardware) {
        target->AddRef();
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
    std::vector<TLVertex> vertices_;

private:
    // What one Execute works with: the buffer's execute data and vertex records, the target and
    // the texture bound last.
    struct ExecuteRun {
        const ExecuteData& data;
        const uint8_t* vertices;
        raster::Target target;
        bool textureBound = false;
        uint32_t boundHandle = 0;
        SurfaceImpl* boundTexture = nullptr;
        bool verticesCleared = false;  // every vertex no copy has reached is zero
    };
    // One function per instruction the card carries out: PROCESSVERTICES, STATERENDER, TRIANGLE.
    DisplayResult CopyVertices(ExecuteRun& run, const InstructionRecords& records);
    // Zeroes the vertices, once a run, before anything reads one that no copy may have reached.
    void ClearVertices(ExecuteRun& run);
    DisplayResult SetRenderStates(const InstructionRecords& records);
    DisplayResult DrawTriangles(ExecuteRun& run, const InstructionRecords& records);

    void ApplyState(uint32_t state, uint32_t value);
    raster::RenderState MakeRenderState();
    bool renderStateDirty_ = true;
    raster::RenderState renderState_{};
};

class Card3DImpl final : public Object<Card3D> {
public:
    explicit Card3DImpl(CardImpl* card) : Object<Card3D>(card) {}
    ~Card3DImpl() override {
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

// The 3-D device's descriptions: the hardware device of an adapter, and the emulation device.
DeviceDesc HardwareDesc(const AdapterDesc& adapter);
DeviceDesc EmulationDesc();

}  // namespace host::card
