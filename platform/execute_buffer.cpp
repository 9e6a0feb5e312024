// The execute buffers: creation, preparation of an empty batch, execution and the flushes.
#include "platform/execute_buffer.h"

#include <cstring>

#include "platform/debug.h"
#include "platform/graphics_device.h"

// Keeps one batch per buffer in locked memory, filled in place through the pointers in
// ExecuteBuffer. PrepareBuffer writes an empty instruction stream and sets the pointers;
// ExecutePage ends the stream, unlocks, runs it, locks again and prepares the buffer anew. A
// buffer that cannot be made or locked has null pointers, and ExecutePage passes over it. Numbers
// below TexturePageCount are textured pages, the next is untextured and the one after it solid, so
// that count must not change between CreateExecuteBuffers and the flushes.
ExecuteBufferTables ExecuteBuffer = {};

const char* const OpCodeNames[15] = {
    "INVALID",        "DRAW POINT",       "DRAW LINE",       "DRAW TRIANGLE",
    "MATRIX LOAD",    "MATRIX MULTIPLY",  "STATE TRANSFORM", "STATE LIGHT",
    "STATE RENDER",   "PROCESS VERTICES", "TEXTURE LOAD",    "EXIT",
    "BRANCH FORWARD", "DO SPAN",          "SET STATUS",
};

namespace {

// Offsets inside the instruction area.
constexpr uint32_t PROCESS_HEADER = 0;
// Skips the 4-byte instruction header and the first 8 bytes of the record, which gives offset 12.
constexpr uint32_t PROCESS_COUNT = PROCESS_HEADER + 4 + 8;  // the count of the one record
constexpr uint32_t STATE_HEADER = PROCESS_HEADER + 4 + 16;
// The state header is at 20; with its own 4 bytes and five 8-byte states the triangle header falls
// at 20 + 4 + 40 = 64, and the records start at 68.
constexpr uint32_t TRIANGLE_HEADER = STATE_HEADER + 4 + BATCH_STATES * 8;
constexpr uint32_t TRIANGLE_RECORDS = TRIANGLE_HEADER + 4;
static_assert(VERTEX_AREA_SIZE + TRIANGLE_RECORDS == 17668);
// Behind the triangle header there is room for 283 records of 8 bytes and the 4-byte EXIT: 17668 +
// 2264 + 4 = 19936. A change to any part of the layout has to keep this sum.
static_assert(VERTEX_AREA_SIZE + TRIANGLE_RECORDS + BATCH_TRIANGLES * 8 + 4 == ExecuteBufferSize);

uint32_t BufferCount() {
    return TexturePageCount + 2;
}

template <class T>
void Put(uint8_t* at, const T& record) {
    // Copying the bytes makes no demand on the alignment of the target.
    std::memcpy(at, &record, sizeof record);
}

// Writes the instructions of an empty batch behind the vertex area and resets the write
// positions (steps 2 to 4 of a buffer's preparation).
void PrepareBuffer(uint32_t n, uint8_t* data) {
    ExecuteBuffer.VertexBase[n] = data;
    uint8_t* base = data + VERTEX_AREA_SIZE;
    ExecuteBuffer.InstructionBase[n] = base;

    Put(base + PROCESS_HEADER, host::Instruction{host::OP_PROCESSVERTICES, 16, 1});
    Put(base + PROCESS_HEADER + 4, host::ProcessVertices{host::PROCESSVERTICES_COPY, 0, 0, 0, 0});
    // Points at the count inside the instruction itself, so raising it while appending changes
    // what is executed with no later patching. It starts at 0, as the record was just written with
    // zeros.
    ExecuteBuffer.VertexCount[n] = reinterpret_cast<uint32_t*>(base + PROCESS_COUNT);

    const uint32_t untextured = TexturePageCount, solid = TexturePageCount + 1;
    // These defaults are the untextured buffer's states: no texture, Gouraud shading, no alpha
    // test and no blending. The branches below change them only for texture pages and for the
    // solid buffer.
    uint32_t handle = 0, shade = host::SHADE_GOURAUD, alphaTest = 0, blend = 0, stipple = 0;
    if (n < untextured) {
        handle = TexturePageHandle[n];
        shade = ShadeMode;
        alphaTest = 1;
    } else if (n == solid) {
        shade = host::SHADE_FLAT;
        blend = AlphaBlendSupported;
        // Without blending support the solid buffer falls back to stippled alpha, so exactly one
        // of the two states is on.
        stipple = AlphaBlendSupported ? 0 : 1;
    }
    Put(base + STATE_HEADER, host::Instruction{host::OP_STATERENDER, 8, BATCH_STATES});
    const host::StateRecord states[BATCH_STATES] = {
        {host::RS_TEXTUREHANDLE, handle},      {host::RS_SHADEMODE, shade},
        {host::RS_ALPHATESTENABLE, alphaTest}, {host::RS_BLENDENABLE, blend},
        {host::RS_STIPPLEDALPHA, stipple},
    };
    std::memcpy(base + STATE_HEADER + 4, states, sizeof states);

    Put(base + TRIANGLE_HEADER, host::Instruction{host::OP_TRIANGLE, 8, 0});
    // The count is the 16-bit field behind the op code and size bytes, hence the offset of 2.
    ExecuteBuffer.TriangleCount[n] = reinterpret_cast<uint16_t*>(base + TRIANGLE_HEADER + 2);
    ExecuteBuffer.TriangleWrite[n] =
        reinterpret_cast<host::TriangleRecord*>(base + TRIANGLE_RECORDS);
    ExecuteBuffer.VertexWrite[n] = reinterpret_cast<host::TLVertex*>(data);
}

// A buffer that cannot be written: the emitters drop what would go to it.
void DisableBuffer(uint32_t n) {
    // ExecuteBuffer.Buffer is left alone, so a buffer that exists but cannot be locked is still
    // released later.
    ExecuteBuffer.VertexBase[n] = nullptr;
    ExecuteBuffer.InstructionBase[n] = nullptr;
    ExecuteBuffer.InstructionEnd[n] = nullptr;
    ExecuteBuffer.VertexCount[n] = nullptr;
    ExecuteBuffer.TriangleCount[n] = nullptr;
    ExecuteBuffer.VertexWrite[n] = nullptr;
    ExecuteBuffer.TriangleWrite[n] = nullptr;
}

}  // namespace

void CreateExecuteBuffers() {
    const bool video = HardwareDeviceDesc.devCaps & host::DEVCAPS_EXECUTEVIDEOMEMORY;
    for (uint32_t n = 0; n < BufferCount() && n < EXECUTE_BUFFER_COUNT; ++n) {
        // Done before anything can fail, so each early continue below leaves the entry disabled.
        DisableBuffer(n);
        host::ExecuteBufferDesc desc;
        desc.flags = host::DEB_BUFSIZE | host::DEB_CAPS;
        desc.bufferSize = ExecuteBufferSize;
        desc.caps = video ? host::DEBCAPS_VIDEOMEMORY : host::DEBCAPS_SYSTEMMEMORY;
        ExecuteBuffer.Buffer[n] = nullptr;
        host::DisplayResult result = D3DDevice->CreateExecuteBuffer(desc, &ExecuteBuffer.Buffer[n]);
        if (result != host::DD_OK) DeviceErrorBox(result, "create exebuf exe buf");
        if (!ExecuteBuffer.Buffer[n]) continue;
        result = ExecuteBuffer.Buffer[n]->Lock(&desc);
        if (result != host::DD_OK) {
            DeviceErrorBox(result, "lock exebuf exe buf");
            continue;
        }
        // Clears the vertex area once. Later preparations rewrite only the instructions, and old
        // vertices stay behind a count of 0.
        std::memset(desc.data, 0, ExecuteBufferSize);
        PrepareBuffer(n, static_cast<uint8_t*>(desc.data));
    }
}

void ReleaseExecuteBuffers() {
    // Walks the whole table instead of BufferCount(), so the release does not depend on what
    // TexturePageCount holds by now.
    for (uint32_t n = 0; n < EXECUTE_BUFFER_COUNT; ++n) {
        if (ExecuteBuffer.Buffer[n]) ExecuteBuffer.Buffer[n]->Release();
        ExecuteBuffer.Buffer[n] = nullptr;
        DisableBuffer(n);
    }
}

void ExecutePage(uint32_t n) {
    if (n >= EXECUTE_BUFFER_COUNT || !ExecuteBuffer.VertexCount[n]) return;
    const uint32_t vertices = *ExecuteBuffer.VertexCount[n];
    // An empty batch stays locked and prepared, which makes repeated flushes cheap.
    if (vertices == 0) return;
    host::ExecBuffer* buffer = ExecuteBuffer.Buffer[n];

    // EXIT goes directly behind the last triangle record. With two triangles that is offset 68 +
    // 16 = 84, and the length comes to 88 bytes.
    auto* exit = reinterpret_cast<uint8_t*>(ExecuteBuffer.TriangleWrite[n]);
    Put(exit, host::Instruction{host::OP_EXIT, 0, 0});
    ExecuteBuffer.InstructionEnd[n] = exit + sizeof(host::Instruction);
    const auto length =
        static_cast<uint32_t>(ExecuteBuffer.InstructionEnd[n] - ExecuteBuffer.InstructionBase[n]);

    // The buffer has to be unlocked before the device may execute it; from here to the next Lock
    // the table's pointers must not be used.
    host::DisplayResult result = buffer->Unlock();
    if (result != host::DD_OK) DeviceErrorBox(result, "unlock exebuff exe buf");
    host::ExecuteData data;
    data.vertexOffset = 0;
    data.vertexCount = vertices;
    data.instructionOffset = VERTEX_AREA_SIZE;
    data.instructionLength = length;
    result = buffer->SetExecuteData(data);
    if (result != host::DD_OK) DeviceErrorBox(result, "set exebuf set exe data");
    result = D3DDevice->Execute(buffer, D3DViewport, host::EXECUTE_UNCLIPPED);
    if (result != host::DD_OK) DeviceErrorBox(result, "exebuf execute");

    host::ExecuteBufferDesc desc;
    result = buffer->Lock(&desc);
    if (result != host::DD_OK) {
        DeviceErrorBox(result, "lock exebuff exe buf");
        // The batch has already been submitted; the buffer only stops accepting new ones until
        // CreateExecuteBuffers runs again.
        DisableBuffer(n);
        return;
    }
    // The new lock may give another address, so all pointers are rebuilt from it along with the
    // empty batch.
    PrepareBuffer(n, static_cast<uint8_t*>(desc.data));
}

void FlushExecuteBuffer(uint32_t n) {
    // The floating-point unit keeps its default mode throughout, so there is nothing to reset.
    ExecutePage(n);
}

void FlushAllExecuteBuffers() {
    if (!D3DDevice) return;
    for (uint32_t page = 0; page < TexturePageCount && page < MAX_TEXTURE_PAGES; ++page) {
        host::Surface* surface = TexturePageSurface[page];
        // A lost surface is restored before its page's batch runs, because that batch draws with
        // it.
        if (surface && surface->IsLost() == host::DDERR_SURFACELOST) surface->Restore();
        ExecutePage(page);
    }
    ExecutePage(TexturePageCount);
    // The solid page comes last so that its translucent polygons blend over what the other pages
    // have drawn.
    ExecutePage(TexturePageCount + 1);
}

void SetShadeMode(int32_t mode) {
    // Only PrepareBuffer reads ShadeMode, so a batch already prepared keeps its old mode until it
    // has been executed.
    if (mode == 0) ShadeMode = host::SHADE_FLAT;
    if (mode == 1) ShadeMode = host::SHADE_GOURAUD;
}

void DumpExecuteBuffer(const uint8_t* instructions, uint32_t length) {
    uint32_t pos = 0;
    // Stops when less than a whole instruction header is left.
    while (pos + sizeof(host::Instruction) <= length) {
        host::Instruction ins;
        std::memcpy(&ins, instructions + pos, sizeof ins);
        const char* name = ins.opcode < 15 ? OpCodeNames[ins.opcode] : OpCodeNames[0];
        DebugPrint("Op Code - %s Data Count - %d", name, ins.count);
        if (ins.opcode == host::OP_EXIT) return;
        // Steps over the header and its records: the render-state instruction takes 4 + 8 * 5 = 44
        // bytes.
        pos += static_cast<uint32_t>(sizeof ins) + uint32_t{ins.size} * ins.count;
    }
}
