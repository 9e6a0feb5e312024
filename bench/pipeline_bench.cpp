// A field of 26 default car bodies (270 polygons each) from 5 to 200 metres ahead, each lit by its
// light fade, transformed, clipped and submitted by the 3-D pipeline and rasterized into the
// 640 x 480 frame; and the same frame's execute buffers replayed through the card alone, which
// gives the pipeline's share of the frame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <vector>

#include "engine3d/engine_services.h"
#include "engine3d/geometry.h"
#include "engine3d/light_table.h"
#include "engine3d/model_drawers.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/memory_pool.h"
#include "platform/textures.h"
#include "tools/default_car.h"
#include "tools/wmf_writer.h"

namespace {

constexpr int CARS = 26;
constexpr int32_t NEAREST = 5 * 128, FURTHEST = 200 * 128;
constexpr uint32_t POOL_KB = 1024;
constexpr int32_t LIVERY_SPRITE = 1;

std::vector<uint8_t> pool;
std::vector<uint8_t> bodyFile;

uint8_t* BodyFile(const char*, uint32_t* size) {
    uint8_t* block = AllocMemory(static_cast<uint32_t>(bodyFile.size()));
    std::memcpy(block, bodyFile.data(), bodyFile.size());
    *size = static_cast<uint32_t>(bodyFile.size());
    return block;
}

int32_t Livery(const char*) {
    return LIVERY_SPRITE;
}

// The device up, the livery on page 0 and the car body loaded.
const ModelHeader* Start() {
    host::ResetDisplay();
    InstallEngineProjection();
    InitGraphics();
    SetProjection(641.0f, 481.0f, 20000.0f, 320.0f, 50.0f);
    const tools::SprImage livery = tools::DrawCarLivery();
    host::SurfaceDesc desc;
    if (TexturePageSurface[0]->Lock(&desc, host::DDLOCK_WAIT) == host::DD_OK) {
        auto* texels = static_cast<uint16_t*>(desc.surface);
        for (int y = 0; y < livery.height; ++y) {
            for (int x = 0; x < livery.width; ++x) {
                const uint16_t c = livery.pixels[static_cast<size_t>(y * livery.width + x)];
                // File order (red low) to the page's (blue low).
                texels[y * 256 + x] =
                    static_cast<uint16_t>((c & 0x83E0) | (c & 31) << 10 | (c >> 10 & 31));
            }
        }
        TexturePageSurface[0]->Unlock(desc.surface);
    }
    pool.assign(POOL_KB * 1024, 0);
    InitMemoryPool(pool.data(), POOL_KB);
    SpriteTable[LIVERY_SPRITE] = {};
    SpriteTable[LIVERY_SPRITE].W = 255;
    SpriteTable[LIVERY_SPRITE].H = 128;
    PageHandle[0] = 0;
    bodyFile = *tools::BuildWmf(tools::DefaultCarBody());
    ModelLoaderHooks = {BodyFile, AllocMemory, Livery};
    ResetModelTable();
    return LoadModel("body");
}

void Stop() {
    ModelLoaderHooks = {};
    ResetModelTable();
    CloseGraphics();
    host::ResetDisplay();
    InitMemoryPool(nullptr, 0);
    ForgetMemoryPool();
}

// The field: car i at 5 m + i x 7.8 m, on alternate sides of the line ahead and turned a little
// each, seen from 1.2 m above the ground.
void DrawField(const ModelHeader* body) {
    for (int i = 0; i < CARS; ++i) {
        const int32_t depth = NEAREST + i * (FURTHEST - NEAREST) / (CARS - 1);
        FixedMatrix car{};
        for (int k = 0; k < 3; ++k) car.M[k][k] = 4096;
        RotateMatrixY(400 + 700 * i, car.M);
        car.T = {(i % 2 ? 1 : -1) * (160 + depth / 12), 150, depth};
        SetLightFade(car, 128);
        SetMatrix(car);
        DrawModelChainLit(body);
    }
    InitLightTable();
}

void ClearFrame() {
    const host::ClearRect all{0, 0, 640, 480};
    D3DViewport->Clear(1, &all, host::CLEAR_TARGET | host::CLEAR_ZBUFFER);
}

// One executed batch as the card saw it: the vertex area and the instructions behind it.
struct Batch {
    std::vector<uint8_t> bytes;
    uint32_t vertices;
    uint32_t length;
};

void Record(const uint8_t* instructions, uint32_t length, void* user) {
    for (uint32_t n = 0; n < EXECUTE_BUFFER_COUNT; ++n) {
        if (ExecuteBuffer.InstructionBase[n] != instructions) continue;
        const uint8_t* base = ExecuteBuffer.VertexBase[n];
        static_cast<std::vector<Batch>*>(user)->push_back(
            {std::vector<uint8_t>(base, base + VERTEX_AREA_SIZE + length),
             *ExecuteBuffer.VertexCount[n], length});
    }
}

// One frame of the field drawn, its batches kept in buffers of the card's own.
std::vector<host::ExecBuffer*> RecordField(const ModelHeader* body) {
    std::vector<Batch> batches;
    host::SetExecuteObserver(Record, &batches);
    ClearFrame();
    DrawField(body);
    FlushAllExecuteBuffers();
    host::SetExecuteObserver(nullptr, nullptr);
    std::vector<host::ExecBuffer*> buffers;
    for (const Batch& batch : batches) {
        host::ExecuteBufferDesc desc;
        desc.flags = host::DEB_BUFSIZE;
        desc.bufferSize = static_cast<uint32_t>(batch.bytes.size());
        host::ExecBuffer* buffer = nullptr;
        D3DDevice->CreateExecuteBuffer(desc, &buffer);
        buffer->Lock(&desc);
        std::memcpy(desc.data, batch.bytes.data(), batch.bytes.size());
        buffer->Unlock();
        host::ExecuteData data;
        data.vertexCount = batch.vertices;
        data.instructionOffset = VERTEX_AREA_SIZE;
        data.instructionLength = batch.length;
        buffer->SetExecuteData(data);
        buffers.push_back(buffer);
    }
    return buffers;
}

void Replay(const std::vector<host::ExecBuffer*>& buffers) {
    ClearFrame();
    for (host::ExecBuffer* buffer : buffers) {
        D3DDevice->Execute(buffer, D3DViewport, host::EXECUTE_UNCLIPPED);
    }
}

// Processor time in seconds.
double Seconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

// The whole frame: clear, the 26 cars through the pipeline and the back end (the card executing
// each page's buffer as it fills), then the flush of every buffer. pipeline_share is the part of
// the frame's processor time spent before the card: 1 - (the same batches executed alone) /
// (the whole frame).
void BM_CarField(benchmark::State& state) {
    const ModelHeader* body = Start();
    if (body == nullptr) {
        state.SkipWithError("the car body did not load");
        return;
    }
    const uint64_t before = host::GetDisplayCounters().triangles;
    const double start = Seconds();
    for (auto _ : state) {
        ClearFrame();
        DrawField(body);
        FlushAllExecuteBuffers();
    }
    const double frames = Seconds() - start;
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(iterations, benchmark::Counter::kIsRate);
    state.counters["triangles"] =
        static_cast<double>(host::GetDisplayCounters().triangles - before) / iterations;

    // The card's part: the same frame's batches executed as many times on their own.
    const std::vector<host::ExecBuffer*> buffers = RecordField(body);
    const double replayStart = Seconds();
    for (int64_t i = 0; i < state.iterations(); ++i) Replay(buffers);
    const double raster = Seconds() - replayStart;
    state.counters["pipeline_share"] = frames > 0.0 ? 1.0 - raster / frames : 0.0;
    for (host::ExecBuffer* buffer : buffers) buffer->Release();
    Stop();
}
BENCHMARK(BM_CarField)->Unit(benchmark::kMillisecond);

// The same frame's batches executed by the card alone: the rasterizer's part of BM_CarField.
void BM_CarFieldRasterOnly(benchmark::State& state) {
    const ModelHeader* body = Start();
    if (body == nullptr) {
        state.SkipWithError("the car body did not load");
        return;
    }
    const std::vector<host::ExecBuffer*> buffers = RecordField(body);
    for (auto _ : state) Replay(buffers);
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["batches"] = static_cast<double>(buffers.size());
    for (host::ExecBuffer* buffer : buffers) buffer->Release();
    Stop();
}
BENCHMARK(BM_CarFieldRasterOnly)->Unit(benchmark::kMillisecond);

}  // namespace
