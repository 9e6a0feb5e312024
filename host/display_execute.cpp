// The card's execute buffers: viewports and their clears, the 3-D device with its render state,
// and Execute, which walks a buffer's instructions and draws its triangles.
#include <algorithm>
#include <cstring>

#include "host/display_internal.h"

namespace host::card {

// --- ViewportImpl -----------------------------------------------------------------------------

ViewportImpl::~ViewportImpl() {
    // The device keeps plain pointers to its viewports, so a viewport must take itself off the
    // list. While the card is dying the device may already be deleted and must not be touched.
    if (device_ && !card_->dying_) {
        auto& list = device_->viewports_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

// Fills the given rectangles of the device's target, its depth buffer or both, as the flags say.
// The viewport must be attached to a device and have been set. A count of 0 fills nothing but
// still succeeds and is counted.
DisplayResult ViewportImpl::Clear(uint32_t count, const ClearRect* rects, uint32_t flags) {
    if (auto r = Injected(DisplayCall::Clear)) return r;
    if (!device_ || !set_) return DDERR_INVALIDOBJECT;
    if (count > 0 && !rects) return DDERR_INVALIDPARAMS;
    raster::Target target;
    if (!device_->MakeTarget(this, target)) return DDERR_SURFACELOST;
    // Stays all zero when the background handle names no material, so the clear then uses black.
    ColourValue colour{};
    auto found = card_->materials_.find(background_);
    if (found != card_->materials_.end()) colour = found->second->desc_.diffuse;
    // Scales to 0 to 255 with rounding: 0.5 becomes 127.5, plus 0.5 is 128.
    auto to8 = [](float c) {
        const float scaled = c * 255.0f + 0.5f;
        // Written as a negated comparison so that NaN, which fails every comparison, also gives 0.
        // Converting NaN or a negative number to unsigned below would be undefined.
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
        // Viewports may outlive their device. Without the pointer their Clear returns an error,
        // and they can be added to another device.
        for (ViewportImpl* viewport : viewports_) viewport->device_ = nullptr;
    }
}

// Gives back the device's reference on its target. This is kept out of the destructor because Kill
// deletes objects without calling Detach, at a time when the target may already be gone.
void DeviceImpl::Detach() {
    target_->Release();
}

DisplayResult DeviceImpl::GetCaps(DeviceDesc* hardware, DeviceDesc* emulation) {
    if (auto r = Injected(DisplayCall::DeviceGetCaps)) return r;
    // The description for the other kind of device is left empty, the same split that EnumDevices
    // makes.
    if (hardware) *hardware = hardware_ ? HardwareDesc(card_->adapter_) : DeviceDesc{};
    if (emulation) *emulation = hardware_ ? DeviceDesc{} : EmulationDesc();
    return DD_OK;
}

// Accepts a viewport of the same card that is attached to no device, not even this one. The cast
// turns null or a foreign implementation into null, which is refused. No reference is taken; the
// viewport's destructor keeps the list valid.
DisplayResult DeviceImpl::AddViewport(Viewport* viewport) {
    if (auto r = Injected(DisplayCall::AddViewport)) return r;
    auto* impl = dynamic_cast<ViewportImpl*>(viewport);
    if (!impl || impl->card_ != card_) return DDERR_INVALIDPARAMS;
    if (impl->device_) return DDERR_INVALIDPARAMS;
    impl->device_ = this;
    viewports_.push_back(impl);
    return DD_OK;
}

// Detaches the viewport without releasing or deleting it. One that belongs to another device is
// not in the list and is refused.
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
    // The size must be flagged as present and lie between 1 and MAX_EXECUTE_BUFFER.
    if (!(desc.flags & DEB_BUFSIZE) || desc.bufferSize == 0 ||
        desc.bufferSize > MAX_EXECUTE_BUFFER) {
        return DDERR_INVALIDPARAMS;
    }
    // Video memory needs both a hardware device and an adapter that allows it. Without DEB_CAPS
    // the caps field is not looked at.
    if ((desc.flags & DEB_CAPS) && (desc.caps & DEBCAPS_VIDEOMEMORY) &&
        !(hardware_ && card_->adapter_.executeFromVideoMemory)) {
        return D3DERR_EXECUTE_CREATE_FAILED;
    }
    auto* buffer = new ExecBufferImpl(card_, desc.bufferSize);
    card_->Adopt(buffer);
    *out = buffer;
    return DD_OK;
}

// Describes the device's surface, its depth buffer and the viewport's clip rectangle for the
// rasteriser. It returns false for a lost surface or one that is not 16-bit, and both callers
// report either case as a lost surface.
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
    // A missing or lost depth surface does not fail the target; its depth fields are simply left
    // as they were.
    if (z && !z->lost_) {
        target.depth = z->memory_.data();
        target.depthPitch = z->pitch_;
    }
    const ViewportDesc& v = viewport->desc_;
    // Added in 64 bits so that a huge width cannot wrap. With x 100 and width 0xFFFFFFFF the sum
    // is 4294967395, which is clamped to the target's width.
    const int64_t right = static_cast<int64_t>(v.x) + v.width;
    const int64_t bottom = static_cast<int64_t>(v.y) + v.height;
    // All four edges are clamped to the surface, so a viewport wholly outside gets an empty clip.
    // On a 640-wide target, x 700 and width 100 give 640 for both left and right.
    target.clipLeft = std::clamp<int32_t>(v.x, 0, target.width);
    target.clipTop = std::clamp<int32_t>(v.y, 0, target.height);
    target.clipRight = static_cast<int32_t>(std::clamp<int64_t>(right, 0, target.width));
    target.clipBottom = static_cast<int32_t>(std::clamp<int64_t>(bottom, 0, target.height));
    return true;
}

// State numbers out of range are ignored without an error. The values belong to the device, so
// they last from one Execute to the next, and the flag makes DrawTriangles rebuild its translated
// copy.
void DeviceImpl::ApplyState(uint32_t state, uint32_t value) {
    if (state >= RS_COUNT) return;
    states_[state] = value;
    renderStateDirty_ = true;
}

raster::RenderState DeviceImpl::MakeRenderState() {
    const AdapterDesc& adapter = card_->adapter_;
    raster::RenderState s;
    // The texture is filled in by DrawTriangles, which looks up the handle for each run.
    s.texture = nullptr;
    s.gouraud = states_[RS_SHADEMODE] != SHADE_FLAT;
    s.perspective = states_[RS_TEXTUREPERSPECTIVE] != 0;
    s.bilinearMag = states_[RS_TEXTUREMAG] == FILTER_LINEAR;
    s.bilinearMin = states_[RS_TEXTUREMIN] == FILTER_LINEAR;
    s.zEnable = states_[RS_ZENABLE] != 0;
    s.zWrite = states_[RS_ZWRITEENABLE] != 0;
    s.zFunc = states_[RS_ZFUNC];
    // Alpha testing, like blending below, takes effect on a hardware device whose adapter has it;
    // elsewhere the state is stored but has no effect.
    s.alphaTest = hardware_ && adapter.alphaTest && states_[RS_ALPHATESTENABLE] != 0;
    s.alphaFunc = states_[RS_ALPHAFUNC];
    // The low eight bits count, so 0x1FF acts as 255.
    s.alphaRef = states_[RS_ALPHAREF] & 255;
    s.blend = hardware_ && adapter.alphaBlend && states_[RS_BLENDENABLE] != 0;
    s.srcBlend = states_[RS_SRCBLEND];
    s.destBlend = states_[RS_DESTBLEND];
    s.stippledAlpha = states_[RS_STIPPLEDALPHA] != 0;
    s.cull = states_[RS_CULLMODE];
    return s;
}

namespace {

// Calls each(record) for every record of an instruction whose records are of this type; any other
// record size fails the execute. Stops at the first result that is not DD_OK.
template <class Record, class Each>
DisplayResult ForEachRecord(const InstructionRecords& records, Each each) {
    // Checked before the count, so a wrong record size fails even when there are no records.
    if (records.size != sizeof(Record)) return D3DERR_EXECUTE_FAILED;
    for (uint32_t i = 0; i < records.count; ++i) {
        Record record;
        // Copied out because records sit at any byte offset in the buffer and may not be aligned
        // for their type.
        std::memcpy(&record, records.data + size_t{i} * sizeof record, sizeof record);
        if (const DisplayResult r = each(record)) return r;
    }
    return DD_OK;
}

raster::Vertex RasterVertex(const TLVertex& t) {
    return raster::Vertex{t.sx, t.sy, t.sz, t.rhw, t.colour, t.tu, t.tv};
}

}  // namespace

// Checks everything that concerns the whole buffer first, then walks the instructions in order. A
// failure on the way undoes nothing: triangles already drawn and states already set remain.
DisplayResult DeviceImpl::Execute(ExecBuffer* buffer, Viewport* viewport, uint32_t) {
    if (auto r = Injected(DisplayCall::Execute)) return r;
    auto* exec = dynamic_cast<ExecBufferImpl*>(buffer);
    auto* view = dynamic_cast<ViewportImpl*>(viewport);
    if (!exec || !view || exec->card_ != card_ || !view->set_) return DDERR_INVALIDPARAMS;
    if (exec->locked_) return D3DERR_EXECUTE_LOCKED;
    ExecuteRun run{exec->data_, nullptr, {}};
    if (!MakeTarget(view, run.target)) return DDERR_SURFACELOST;

    const ExecuteData& data = exec->data_;
    const uint64_t size = exec->memory_.size();
    const uint8_t* base = exec->memory_.data();
    // Summed in 64 bits, as an offset of 0xFFFFFFFF and a length of 1 would wrap to 0 in 32 bits
    // and pass.
    if (data.vertexOffset + uint64_t{data.vertexCount} * sizeof(TLVertex) > size ||
        uint64_t{data.instructionOffset} + data.instructionLength > size) {
        return D3DERR_EXECUTE_FAILED;
    }
    Globals& g = G();
    ++g.counters.executes;
    // The observer sees the raw instruction bytes before any is checked, so it also gets streams
    // that fail later.
    if (g.observer)
        g.observer(base + data.instructionOffset, data.instructionLength, g.observerUser);

    // Vertices no copy reaches read as zero; the clear waits until something reads them, as a
    // batch usually copies all of its vertices first.
    vertices_.resize(data.vertexCount);
    run.vertices = base + data.vertexOffset;

    uint64_t pos = data.instructionOffset;
    const uint64_t end = pos + data.instructionLength;
    // Goes on while a whole instruction header fits. Fewer bytes left over end the loop and fail
    // the execute.
    while (pos + sizeof(Instruction) <= end) {
        Instruction ins;
        std::memcpy(&ins, base + pos, sizeof ins);
        pos += sizeof ins;
        const uint64_t bytes = uint64_t{ins.size} * ins.count;
        // Records must end within the instruction range, not merely within the buffer. A size of 8
        // and a count of 3 need 24 more bytes after the header.
        if (pos + bytes > end) return D3DERR_EXECUTE_FAILED;
        const InstructionRecords records{base + pos, ins.size, ins.count};
        // Moved past the records before they are handled, so the next header is found the same way
        // whatever the opcode does.
        pos += bytes;
        DisplayResult result = DD_OK;
        switch (ins.opcode) {
            case OP_EXIT:
                // EXIT is the one successful end, and bytes after it are not read.
                return DD_OK;
            case OP_PROCESSVERTICES:
                result = CopyVertices(run, records);
                break;
            case OP_STATERENDER:
                result = SetRenderStates(records);
                break;
            case OP_TRIANGLE:
                result = DrawTriangles(run, records);
                break;
            default:
                return DDERR_UNSUPPORTED;
        }
        if (result != DD_OK) return result;
    }
    return D3DERR_EXECUTE_FAILED;  // the stream ended without EXIT
}

// Runs at most once per execute, since a second fill would wipe vertices copied in between. It is
// needed because the array is kept between executes and may still hold an earlier buffer's
// vertices.
void DeviceImpl::ClearVertices(ExecuteRun& run) {
    if (run.verticesCleared) return;
    run.verticesCleared = true;
    std::fill(vertices_.begin(), vertices_.end(), TLVertex{});
}

// Copies ranges of vertices from the buffer into the device's own array, from which triangles are
// drawn. The buffer is not changed, so the same source range can be copied again.
DisplayResult DeviceImpl::CopyVertices(ExecuteRun& run, const InstructionRecords& records) {
    const uint32_t vertexCount = run.data.vertexCount;
    return ForEachRecord<ProcessVertices>(records, [&](const ProcessVertices& pv) -> DisplayResult {
        if ((pv.flags & 7) != PROCESSVERTICES_COPY) return DDERR_UNSUPPORTED;
        // Both ranges must lie within the vertex count. With 4 vertices, start 2 and count 3 reach
        // 5 and fail.
        if (uint64_t{pv.start} + pv.count > vertexCount ||
            uint64_t{pv.dest} + pv.count > vertexCount) {
            return D3DERR_EXECUTE_FAILED;
        }
        // A copy over every vertex leaves nothing to clear.
        if (pv.dest == 0 && pv.count == vertexCount) {
            // With 4 vertices, a copy of 4 to position 0 skips the clear. A copy of 2 to position
            // 0 first zeroes all four, so the last two read as zero.
            run.verticesCleared = true;
        } else {
            ClearVertices(run);
        }
        // An empty copy may pass the range check with dest equal to the vertex count, where
        // indexing the array would be out of bounds.
        if (pv.count > 0) {
            std::memcpy(&vertices_[pv.dest], run.vertices + size_t{pv.start} * sizeof(TLVertex),
                        size_t{pv.count} * sizeof(TLVertex));
        }
        return DD_OK;
    });
}

DisplayResult DeviceImpl::SetRenderStates(const InstructionRecords& records) {
    return ForEachRecord<StateRecord>(records, [&](const StateRecord& state) -> DisplayResult {
        // A state set here applies to the triangle instructions after it, not to those already
        // drawn.
        ApplyState(state.state, state.value);
        return DD_OK;
    });
}

DisplayResult DeviceImpl::DrawTriangles(ExecuteRun& run, const InstructionRecords& records) {
    if (records.size != sizeof(TriangleRecord)) return D3DERR_EXECUTE_FAILED;
    // An empty instruction returns before the clear and the state rebuild, so it costs nothing.
    if (records.count == 0) return DD_OK;
    // Triangles may come before any copy, or use vertices no copy reached, and those must read as
    // zero.
    ClearVertices(run);
    // Nothing inside one triangle instruction changes the render state or the bound texture, so
    // both are settled once for all its triangles.
    if (renderStateDirty_) {
        renderState_ = MakeRenderState();
        renderStateDirty_ = false;
    }
    // The lookup is repeated when the handle changes, and once at the start of every run even for
    // the same handle, since the texture behind it may have changed between executes.
    if (!run.textureBound || states_[RS_TEXTUREHANDLE] != run.boundHandle) {
        run.textureBound = true;
        run.boundHandle = states_[RS_TEXTUREHANDLE];
        auto found = card_->textures_.find(run.boundHandle);
        // A handle that names no texture is not an error; the triangles are drawn without one.
        run.boundTexture = found != card_->textures_.end() ? found->second->surface_ : nullptr;
    }
    // Set for every instruction because a rebuilt render state starts with no texture.
    renderState_.texture = run.boundTexture ? &run.boundTexture->Image() : nullptr;

    const uint32_t vertexCount = run.data.vertexCount;
    const TLVertex* const vertices = vertices_.data();
    uint32_t drawn = 0;
    DisplayResult result = DD_OK;
    raster::TriangleList list(run.target, renderState_);
    for (uint32_t i = 0; i < records.count; ++i) {
        TriangleRecord tri;
        std::memcpy(&tri, records.data + size_t{i} * sizeof tri, sizeof tri);
        // An index equal to the vertex count is already out of range. Triangles before the bad one
        // stay drawn: if the third of five is bad, two are drawn and the execute fails.
        if (tri.v1 >= vertexCount || tri.v2 >= vertexCount || tri.v3 >= vertexCount) {
            result = D3DERR_EXECUTE_FAILED;
            break;
        }
        list.Draw(RasterVertex(vertices[tri.v1]), RasterVertex(vertices[tri.v2]),
                  RasterVertex(vertices[tri.v3]));
        ++drawn;
    }
    // Added once after the loop, and on failure too, so the counter matches what was passed to the
    // rasteriser.
    G().counters.triangles += drawn;
    return result;
}

}  // namespace host::card
