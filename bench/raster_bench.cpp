// The rasterizer's standard scene: 3,000 textured, Gouraud-shaded, z-buffered, perspective-correct
// triangles with 30-pixel legs in random depth order (overdraw about 4), drawn into the 640 x 480
// frame through the card's Execute with nearest and with bilinear filtering, and the same scene
// through the game's emitters. Counters: frames per CPU-second, CPU nanoseconds per covered pixel
// and, where the kernel lets us count them, CPU cycles per covered pixel.
#include <benchmark/benchmark.h>
#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "engine3d/engine_services.h"
#include "engine3d/geometry.h"
#include "host/display.h"
#include "host/headless/display_controls.h"
#include "host/raster.h"
#include "platform/execute_buffer.h"
#include "platform/graphics_device.h"
#include "platform/polygon_backend.h"
#include "platform/projection_hooks.h"
#include "platform/triangle_emit.h"

namespace {

constexpr int TRIANGLES = 3000;
constexpr float LEG = 30.0f;

struct SceneTriangle {
    host::TLVertex v[3];
};

// The scene, the same every run: positions over the whole screen, depths in random order.
std::vector<SceneTriangle> MakeScene() {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<SceneTriangle> scene(TRIANGLES);
    for (SceneTriangle& t : scene) {
        const float x = unit(random) * (640.0f - LEG), y = unit(random) * (480.0f - LEG);
        const int corner = static_cast<int>(unit(random) * 4.0f) & 3;  // which corner is square
        const float sx = (corner & 1) ? LEG : 0.0f, sy = (corner & 2) ? LEG : 0.0f;
        const float px[3] = {x + sx, x + LEG - sx, x + sx};
        const float py[3] = {y + sy, y + sy, y + LEG - sy};
        const float depth = 1.0f + unit(random) * 9.0f;
        const float u0 = unit(random) * 0.8f, v0 = unit(random) * 0.8f;
        for (int k = 0; k < 3; ++k) {
            host::TLVertex& v = t.v[k];
            const float d = depth + 0.5f * static_cast<float>(k);
            v.sx = px[k];
            v.sy = py[k];
            v.rhw = 1.0f / d;
            v.sz = 1.0f - v.rhw;
            const uint32_t grey = 96u + static_cast<uint32_t>(unit(random) * 159.0f);
            v.colour = 0xFF000000u | grey << 16 | grey << 8 | grey;
            v.specular = 0;
            v.tu = u0 + (px[k] - x) / 256.0f;
            v.tv = v0 + (py[k] - y) / 256.0f;
        }
    }
    return scene;
}

// Pixels the scene's triangles cover (every depth layer counted): each triangle drawn alone, flat
// and untextured, into a scratch frame whose box around the triangle is then counted and cleared.
int64_t CoveredPixels(const std::vector<SceneTriangle>& scene) {
    std::vector<uint16_t> frame(640 * 480, 0);
    host::raster::Target target;
    target.colour = reinterpret_cast<uint8_t*>(frame.data());
    target.colourPitch = 640 * 2;
    target.width = target.clipRight = 640;
    target.height = target.clipBottom = 480;
    host::raster::RenderState flat;
    flat.zEnable = false;
    int64_t covered = 0;
    for (const SceneTriangle& t : scene) {
        host::raster::Vertex v[3];
        float left = 640, top = 480, right = 0, bottom = 0;
        for (int k = 0; k < 3; ++k) {
            v[k] = {t.v[k].sx, t.v[k].sy, 0.5f, 1.0f, 0xFFFFFFFF, 0, 0};
            left = std::min(left, v[k].x);
            right = std::max(right, v[k].x);
            top = std::min(top, v[k].y);
            bottom = std::max(bottom, v[k].y);
        }
        host::raster::DrawTriangle(target, flat, v[0], v[1], v[2]);
        const int x0 = std::max(0, static_cast<int>(left) - 1);
        const int x1 = std::min(640, static_cast<int>(right) + 2);
        const int y0 = std::max(0, static_cast<int>(top) - 1);
        const int y1 = std::min(480, static_cast<int>(bottom) + 2);
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                uint16_t& pixel = frame[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)];
                covered += pixel != 0;
                pixel = 0;
            }
        }
    }
    return covered;
}

// CPU cycles of this thread, where the kernel exposes the counter (often not in a virtual machine).
class CycleCounter {
public:
    CycleCounter() {
        perf_event_attr attr{};
        attr.type = PERF_TYPE_HARDWARE;
        attr.size = sizeof attr;
        attr.config = PERF_COUNT_HW_CPU_CYCLES;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
    }
    ~CycleCounter() {
        if (fd_ >= 0) close(fd_);
    }
    CycleCounter(const CycleCounter&) = delete;
    CycleCounter& operator=(const CycleCounter&) = delete;
    bool Read(uint64_t& cycles) const {
        return fd_ >= 0 && read(fd_, &cycles, sizeof cycles) == sizeof cycles;
    }

private:
    int fd_ = -1;
};

// A 1-5-5-5 page: a pattern of coloured cells, one texel in 16 transparent.
void FillPage(uint16_t* texels) {
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const uint16_t opaque = ((x & 3) == 0 && (y & 3) == 0) ? 0 : 0x8000;
            texels[y * 256 + x] =
                static_cast<uint16_t>(opaque | ((x >> 3) << 10) | ((y >> 3) << 5) | ((x + y) & 31));
        }
    }
}

// Brings the device up on the default card, with its pages.
void StartDevice() {
    host::ResetDisplay();
    InstallEngineProjection();
    SetProjection(641.0f, 481.0f, 20000.0f, 320.0f, 50.0f);
    InitGraphics();
    host::SurfaceDesc desc;
    if (TexturePageSurface[0]->Lock(&desc, host::DDLOCK_WAIT) == host::DD_OK) {
        FillPage(static_cast<uint16_t*>(desc.surface));
        TexturePageSurface[0]->Unlock(desc.surface);
    }
}

// One execute buffer drawing `count` triangles of the scene on page 0 in the texture pages'
// render state, with the given texture filter.
host::ExecBuffer* MakeBuffer(const SceneTriangle* first, int count, uint32_t filter) {
    const auto vertexBytes = static_cast<uint32_t>(count * 3 * sizeof(host::TLVertex));
    std::vector<uint8_t> stream;
    auto put = [&stream](const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        stream.insert(stream.end(), bytes, bytes + size);
    };
    const host::Instruction pvHeader{host::OP_PROCESSVERTICES, 16, 1};
    const host::ProcessVertices pv{host::PROCESSVERTICES_COPY, 0, 0,
                                   static_cast<uint32_t>(count * 3), 0};
    put(&pvHeader, 4);
    put(&pv, 16);
    const host::StateRecord states[] = {{host::RS_TEXTUREHANDLE, TexturePageHandle[0]},
                                        {host::RS_SHADEMODE, host::SHADE_GOURAUD},
                                        {host::RS_ALPHATESTENABLE, 1},
                                        {host::RS_BLENDENABLE, 0},
                                        {host::RS_STIPPLEDALPHA, 0},
                                        {host::RS_TEXTUREMAG, filter},
                                        {host::RS_TEXTUREMIN, filter}};
    const host::Instruction srHeader{host::OP_STATERENDER, 8, 7};
    put(&srHeader, 4);
    put(states, sizeof states);
    const host::Instruction triHeader{host::OP_TRIANGLE, 8, static_cast<uint16_t>(count)};
    put(&triHeader, 4);
    for (int i = 0; i < count; ++i) {
        const auto n = static_cast<uint16_t>(3 * i);
        const host::TriangleRecord tri{n, static_cast<uint16_t>(n + 1),
                                       static_cast<uint16_t>(n + 2),
                                       host::TRIFLAG_EDGEENABLETRIANGLE};
        put(&tri, 8);
    }
    const host::Instruction exitHeader{host::OP_EXIT, 0, 0};
    put(&exitHeader, 4);

    host::ExecBuffer* buffer = nullptr;
    host::ExecuteBufferDesc bufferDesc;
    bufferDesc.flags = host::DEB_BUFSIZE;
    bufferDesc.bufferSize = vertexBytes + static_cast<uint32_t>(stream.size());
    D3DDevice->CreateExecuteBuffer(bufferDesc, &buffer);
    buffer->Lock(&bufferDesc);
    auto* data = static_cast<uint8_t*>(bufferDesc.data);
    std::memcpy(data, first, vertexBytes);
    std::memcpy(data + vertexBytes, stream.data(), stream.size());
    buffer->Unlock();
    host::ExecuteData executeData;
    executeData.vertexCount = static_cast<uint32_t>(count * 3);
    executeData.instructionOffset = vertexBytes;
    executeData.instructionLength = static_cast<uint32_t>(stream.size());
    buffer->SetExecuteData(executeData);
    return buffer;
}

// The scene in prepared buffers of `batch` triangles each: the card's work alone.
void ExecuteScene(benchmark::State& state, int batch, uint32_t filter) {
    StartDevice();
    const std::vector<SceneTriangle> scene = MakeScene();
    std::vector<host::ExecBuffer*> buffers;
    for (int first = 0; first < TRIANGLES; first += batch) {
        buffers.push_back(MakeBuffer(&scene[static_cast<size_t>(first)],
                                     std::min(batch, TRIANGLES - first), filter));
    }
    const host::ClearRect all{0, 0, 640, 480};
    const CycleCounter counter;
    uint64_t cyclesBefore = 0, cyclesAfter = 0;
    const bool cycles = counter.Read(cyclesBefore);
    for (auto _ : state) {
        D3DViewport->Clear(1, &all, host::CLEAR_TARGET | host::CLEAR_ZBUFFER);
        for (host::ExecBuffer* buffer : buffers) {
            D3DDevice->Execute(buffer, D3DViewport, host::EXECUTE_UNCLIPPED);
        }
    }
    const double frames = static_cast<double>(state.iterations());
    const double pixels = frames * static_cast<double>(CoveredPixels(scene));
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["ns/px"] = benchmark::Counter(
        pixels * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (cycles && counter.Read(cyclesAfter)) {
        state.counters["cycles/px"] = static_cast<double>(cyclesAfter - cyclesBefore) / pixels;
    }
    for (host::ExecBuffer* buffer : buffers) buffer->Release();
    CloseGraphics();
}

// The whole scene in one buffer, and in the batches of 180 triangles the emitters make.
void BM_ExecuteScene(benchmark::State& state) {
    ExecuteScene(state, static_cast<int>(state.range(0)), host::FILTER_NEAREST);
}
BENCHMARK(BM_ExecuteScene)->Arg(TRIANGLES)->Arg(180)->Unit(benchmark::kMillisecond);

void BM_ExecuteSceneBilinear(benchmark::State& state) {
    ExecuteScene(state, static_cast<int>(state.range(0)), host::FILTER_LINEAR);
}
BENCHMARK(BM_ExecuteSceneBilinear)->Arg(TRIANGLES)->Unit(benchmark::kMillisecond);

// Both scenes through the baseline span loops (SSE2 on x86-64), for comparison with the loops
// the processor gets by default: argument 0 nearest, 1 bilinear.
void BM_ExecuteSceneSse2(benchmark::State& state) {
    host::raster::UseInstructionSet(host::raster::InstructionSet::SSE2);
    ExecuteScene(state, TRIANGLES,
                 state.range(0) != 0 ? host::FILTER_LINEAR : host::FILTER_NEAREST);
    host::raster::UseBestInstructionSet();
}
BENCHMARK(BM_ExecuteSceneSse2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same scene as the 3-D engine hands it over: screen vertices through the back end into the
// page's execute buffer (executed each time it fills), then the flush of all buffers. Against
// the card's work in batches of 180 this shows what building the buffers costs.
void BM_EmitScene(benchmark::State& state) {
    StartDevice();
    const float nearRatio = ProjectionNearRatio();
    std::vector<ScreenVertex> vertices;
    for (const SceneTriangle& t : MakeScene()) {
        ScreenVertex s[3] = {};
        for (int k = 0; k < 3; ++k) {
            const host::TLVertex& v = t.v[k];
            s[k].X = v.sx;
            s[k].Y = v.sy;
            s[k].Scale = v.rhw / nearRatio;
            s[k].Light = static_cast<float>(v.colour & 0xFF);
            s[k].U = v.tu * 256.0f * s[k].Scale;
            s[k].V = v.tv * 256.0f * s[k].Scale;
        }
        // Facing the viewer, as the engine's triangles that reach the back end do.
        if ((s[1].X - s[0].X) * (s[2].Y - s[0].Y) - (s[1].Y - s[0].Y) * (s[2].X - s[0].X) < 0) {
            std::swap(s[1], s[2]);
        }
        vertices.insert(vertices.end(), s, s + 3);
    }
    const host::ClearRect all{0, 0, 640, 480};
    for (auto _ : state) {
        D3DViewport->Clear(1, &all, host::CLEAR_TARGET | host::CLEAR_ZBUFFER);
        SetTexturePage(0);
        for (size_t i = 0; i < vertices.size(); i += 3) {
            DrawTriangle2D(&vertices[i], &vertices[i + 1], &vertices[i + 2]);
        }
        FlushAllExecuteBuffers();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    CloseGraphics();
}
BENCHMARK(BM_EmitScene)->Unit(benchmark::kMillisecond);

}  // namespace
