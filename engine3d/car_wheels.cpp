// The wheel meshes and their spin lighting.
#include "engine3d/car_wheels.h"

#include <algorithm>
#include <cstring>

#include "engine3d/car_models.h"
#include "engine3d/geometry.h"
#include "engine3d/model_drawers.h"
#include "engine3d/pipeline.h"
#include "platform/memory_pool.h"

// Turns small profiles into four wheel meshes and fakes their rotation by rewriting vertex lights
// before each draw. LatheMesh lays vertices out ring by ring, profile point by profile point, and
// the LightWheel functions address VertexBuffer by that same layout, so the two must change
// together. BuildWheelMeshes appends the meshes in the order of WHEEL_MESHES, and DrawWheel finds
// them again from WheelMeshBase, which must therefore hold the table count from just before the
// build.
const WheelProfilePoint WheelProfileA[6] = {{-18, -17}, {-23, -30}, {-16, -36},
                                            {16, -36},  {23, -30},  {18, -17}};
const WheelProfilePoint WheelProfileB[4] = {{-23, -17}, {-23, -36}, {23, -36}, {23, -17}};
const WheelProfilePoint WheelProfileC[2] = {{-23, -36}, {23, -36}};

namespace {

// The fixed highlights by ring: a bright ring at 0 and (for the rim) half a turn away.
const int32_t HIGHLIGHT_10[21] = {80, 32, 0, 0, 0, 0, 0, 0, 0,  32, 80,
                                  32, 0,  0, 0, 0, 0, 0, 0, 32, 80};
const int32_t HIGHLIGHT_8[17] = {64, 16, 0, 0, 0, 0, 0, 16, 64, 16, 0, 0, 0, 0, 0, 16, 64};
// LightRings reads up to index segments + segments / 2, which for 6 segments is 9, the last entry
// here.
const int32_t HIGHLIGHT_6[10] = {64, 0, 0, 0, 0, 0, 64, 0, 0, 0};

struct MeshSpec {
    const WheelProfilePoint* profile;
    int32_t points, segments;
};
// The index is the detail level: the switch in DrawWheel repeats these segment counts and picks
// the lighting by points per ring, so both must agree.
const MeshSpec WHEEL_MESHES[WHEEL_MESH_COUNT] = {
    {WheelProfileA, 6, 10}, {WheelProfileB, 4, 8}, {WheelProfileB, 4, 6}, {WheelProfileC, 2, 6}};

// Counts the quads that close one end disc, 4 for 10 segments, 3 for 8 and 2 for 6. It sizes the
// block, so its loop must stay the same as the two cap loops in LatheMesh.
int32_t CapQuads(int32_t segments) {
    int32_t count = 0;
    for (int32_t i = 0, j = segments - 1; j - 1 > i + 1; ++i, --j) ++count;
    return count;
}

// Truncates toward zero, so only magnitudes of 30 and more grow: 36 becomes 37, while 23 stays 23.
int16_t Enlarged(int32_t v) {
    return static_cast<int16_t>(v * 31 / 30);
}

const int32_t* Highlights(int32_t segments) {
    if (segments == 10) return HIGHLIGHT_10;
    if (segments == 8) return HIGHLIGHT_8;
    return HIGHLIGHT_6;
}

// Walks the band over the rings and hands each ring's band value and table to `write`.
template <typename Write>
void LightRings(int32_t spin, int32_t segments, int32_t threshold, int32_t foldAbove, Write write) {
    // Spin is reduced to an eighth, so a full turn is 512 and a ring step is 51, 64 or 85 for 10,
    // 8 or 6 segments.
    int32_t step = (4096 / segments) >> 3;
    int32_t w = spin >> 3;
    // The second half of the turn is mirrored and walked backwards, making the band a triangle
    // wave: spin 3000 gives 375, which becomes 136 with a negative step.
    if (w > foldAbove) {
        w = 511 - w;
        step = -step;
    }
    w &= 255;
    const int32_t* table = Highlights(segments);
    for (int32_t r = 0; r <= segments; ++r) {
        w += step;
        // Reflects at the ends of 0..255, so 270 becomes 240. A step is at most 85, so one
        // reflection is always enough.
        if (w > 255) {
            w = 510 - w;
            step = -step;
        } else if (w < 0) {
            w = -w;
            step = -step;
        }
        // Only the top of the wave is visible: a threshold of 194 leaves a band of 0 to 61.
        write(r, std::max(0, w - threshold), table[r], table[r + segments / 2]);
    }
}

void SetLight(int32_t vertex, int32_t value) {
    VertexBuffer[vertex].Light = static_cast<float>(value);
}

}  // namespace

// The counts are stored in bytes, so points * (segments + 1) and the polygon count must stay below
// 256; the largest wheel has 66 vertices and 58 polygons.
ModelHeader* LatheMesh(const WheelProfilePoint* profile, int32_t points, int32_t segments) {
    const int32_t caps = CapQuads(segments);
    const int32_t polygons = (points - 1) * segments + 2 * caps;
    const int32_t vertices = points * (segments + 1);
    const uint32_t vertexEnd = MODEL_HEADER_SIZE + PACKED_VERTEX_SIZE * vertices;
    // Rounded up to a multiple of four because the polygon list is written as 32-bit words; the
    // extra word in the size is the zero that ends it.
    const uint32_t polygonsAt = (vertexEnd + 3) & ~3u;
    const uint32_t bytes = polygonsAt + 4 * (polygons + 1);
    uint8_t* block = AllocMemory(bytes);
    std::memset(block, 0, bytes);
    auto* part = reinterpret_cast<ModelHeader*>(block);
    part->VertexCount = static_cast<uint8_t>(vertices);
    part->PolygonCount = static_cast<uint8_t>(polygons);
    part->PolygonsOffset = static_cast<int16_t>(polygonsAt);

    // Rounded up past the exact share, so the last ring lands slightly beyond the first: 10
    // segments step by 410 and ring 10 comes to 4100, which wraps to 4.
    const int32_t angleStep = (segments + 4096) / segments;
    auto* v = reinterpret_cast<int16_t*>(block + MODEL_HEADER_SIZE);
    for (int32_t r = 0; r <= segments; ++r) {
        const int32_t angle = (r * angleStep) % 4096;
        const int32_t c = FixedCos(angle);
        const int32_t s = FixedSin(angle);
        for (int32_t k = 0; k < points; ++k) {
            const int32_t q = profile[k].Radius;
            *v++ = Enlarged(profile[k].Lateral);
            *v++ = Enlarged((q * c) >> 12);
            *v++ = Enlarged((q * s) >> 12);
        }
    }

    auto* list = reinterpret_cast<uint32_t*>(block + polygonsAt);
    const int32_t p = points;
    for (int32_t r = 0; r < segments; ++r) {
        // The last band joins back to ring 0, so the extra final ring is lit but used by no
        // polygon.
        const int32_t next = (r + 1) % segments;
        for (int32_t k = 0; k + 1 < p; ++k)
            *list++ = PolygonWord(r * p + k, r * p + k + 1, next * p + k, next * p + k + 1);
    }
    // Each cap is a strip of quads between rings counted from both ends: for 10 segments rings 0,
    // 1, 9, 8, then 1, 2, 8, 7 and so on.
    for (int32_t i = 0, j = segments - 1; j - 1 > i + 1; ++i, --j)
        *list++ = PolygonWord(i * p, (i + 1) * p, j * p, (j - 1) * p);
    // The far cap lists the j side first, which reverses its winding so that it faces the other
    // way.
    for (int32_t i = 0, j = segments - 1; j - 1 > i + 1; ++i, --j)
        *list++ =
            PolygonWord(j * p + p - 1, (j - 1) * p + p - 1, i * p + p - 1, (i + 1) * p + p - 1);
    *list = 0;
    // The untextured drawer reads no light codes; the field points just past the list.
    SetPartLightCodes(part, reinterpret_cast<const uint8_t*>(list + 1));
    return part;
}

bool BuildWheelMeshes() {
    // Checked before any allocation, so a refusal leaves both the table and the pool as they were.
    if (ModelTable.Count + WHEEL_MESH_COUNT > MODEL_TABLE_SIZE) return false;
    for (const MeshSpec& mesh : WHEEL_MESHES) {
        ModelTable.Models[ModelTable.Count++] = LatheMesh(mesh.profile, mesh.points, mesh.segments);
    }
    return true;
}

void LightWheel6(int32_t spin, int32_t segments) {
    LightRings(spin, segments, 194, 256, [](int32_t r, int32_t b, int32_t h, int32_t e) {
        // In profile order: the end points take the highlight from half a turn on, the two widest
        // points take band plus highlight, and the points between stay at 16.
        const int32_t values[6] = {e, 16, b + h + 16, b + h, 16, e};
        for (int32_t k = 0; k < 6; ++k) SetLight(r * 6 + k, values[k]);
    });
}

void LightWheel4(int32_t spin, int32_t segments) {
    LightRings(spin, segments, 222, 256, [](int32_t r, int32_t b, int32_t h, int32_t e) {
        const int32_t values[4] = {e, b + h + 16, b + h, e};
        for (int32_t k = 0; k < 4; ++k) SetLight(r * 4 + k, values[k]);
    });
}

void LightWheel2(int32_t spin, int32_t segments) {
    LightRings(spin, segments, 204, 255, [](int32_t r, int32_t b, int32_t, int32_t) {
        SetLight(r * 2, b);
        SetLight(r * 2 + 1, b);
    });
}

void DrawWheel(int32_t spin, int32_t level) {
    // Negative levels draw mesh 0. The lights must be written after any other use of VertexBuffer
    // and right before the draw.
    int32_t mesh = std::clamp(level, 0, 3);
    switch (mesh) {
        case 0:
            LightWheel6(spin, 10);
            break;
        case 1:
            LightWheel4(spin, 8);
            break;
        case 2:
            LightWheel4(spin, 6);
            break;
        default:
            LightWheel2(spin, 6);
            break;
    }
    DrawUntexturedPart(ModelTable.Models[WheelMeshBase + mesh]);
}
