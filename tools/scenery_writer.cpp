// The scenery writers: world parts, object sets and far scenery.
#include "tools/scenery_writer.h"

#include <cstring>

#include "platform/bytes.h"

namespace tools {
namespace {

// Serialises scenery geometry into the binary parts shared by world files, object sets and far
// scenery. AppendPart lays down the common block (header, vertex records, polygon list) and
// reserves room for texture data, which the caller fills in afterwards through the offset stored
// at +8 of the header. CheckCounts has to pass before AppendPart runs, since the header and the
// corners have only a byte for counts and indices. The three builders differ in how a part is
// found: grid offsets and chained steps, a list of relative offsets, or plain succession after a
// count. Models with their own textures pass through AsStored first.
constexpr uint32_t HEADER = 20;
constexpr uint32_t RECORD = 20;

void Pad4(std::vector<uint8_t>& out) {
    while (out.size() % 4 != 0) out.push_back(0);
}
bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

// The header and vertex records of a part at the end of `out`, its polygon list after them;
// returns the part's start. `after` bytes per polygon follow the list (its TextureOffset).
size_t AppendPart(std::vector<uint8_t>& out, const std::vector<WmfVertex>& vertices,
                  const std::vector<std::array<uint8_t, 4>>& polygons,
                  const std::array<int16_t, 3>& centre, uint32_t after) {
    // Parts start on a multiple of 4; the padding belongs to no part, so the start is taken after
    // it.
    Pad4(out);
    const size_t start = out.size();
    // Three vertices share a record, rounded up: 4 vertices take 2 records, which puts the polygon
    // list at 20 + 40 = 60.
    const size_t records = vertices.empty() ? 1 : (vertices.size() + 2) / 3;
    const auto list = static_cast<uint32_t>(HEADER + RECORD * records);
    // The extra word stays 0 and ends the polygon list. With the list at 60 and 2 polygons, the
    // texture data starts at 60 + 4 * 3 = 72. At the limit of 255 vertices and polygons it starts
    // at 2744, well within 16 bits.
    const auto textures = static_cast<uint32_t>(list + 4 * (polygons.size() + 1));
    // The zero fill supplies the list's end word, the unused vertex places and the header fields
    // not set below. Resizing may move the buffer, so element addresses are taken only after it.
    out.resize(start + textures + after * polygons.size(), 0);
    PutLE16(&out[start + 4], list);
    out[start + 6] = static_cast<uint8_t>(polygons.size());
    PutLE16(&out[start + 8], textures);
    for (int i = 0; i < 3; ++i) PutLE16(&out[start + 12 + 2 * i], static_cast<uint16_t>(centre[i]));
    for (size_t i = 0; i < vertices.size(); ++i) {
        // Each record holds three 6-byte vertices and a 2-byte flag: vertex 4 lands at 20 + 20 + 6
        // = 46 from the part's start.
        const size_t at = start + HEADER + RECORD * (i / 3) + 6 * (i % 3);
        PutLE16(&out[at], static_cast<uint16_t>(vertices[i].x));
        PutLE16(&out[at + 2], static_cast<uint16_t>(vertices[i].y));
        PutLE16(&out[at + 4], static_cast<uint16_t>(vertices[i].z));
    }
    PutLE16(&out[start + list - 2], 1);  // the end flag of the last record
    for (size_t k = 0; k < polygons.size(); ++k)
        std::memcpy(&out[start + list + 4 * k], polygons[k].data(), 4);
    return start;
}

bool CheckCounts(size_t vertices, const std::vector<std::array<uint8_t, 4>>& polygons,
                 std::string* error) {
    if (vertices == 0 || vertices > 255 || polygons.empty() || polygons.size() > 255)
        return Fail(error, "a part needs 1 to 255 vertices and polygons");
    for (const auto& p : polygons) {
        for (uint8_t c : p)
            if (c >= vertices) return Fail(error, "a polygon names a vertex its part lacks");
        // Four corners of 0 would read as the zero word that closes the list and cut off the
        // polygons after it.
        if ((p[0] | p[1] | p[2] | p[3]) == 0) return Fail(error, "a polygon word of 0 ends a list");
    }
    return true;
}

// The 10-byte texture records of a model's polygons, at `at`.
void PutTextureRecords(std::vector<uint8_t>& out, size_t at, const SceneryModel& model) {
    // A record is the texture number, a byte left at 0, then u and v for each of the four corners.
    for (const WmfPolygon& p : model.polygons) {
        out[at] = p.texture;
        for (int c = 0; c < 4; ++c) {
            out[at + 2 + 2 * c] = p.uv[c][0];
            // v is stored doubled, so 100 becomes 200; 127 is the largest value whose double fits
            // the byte.
            out[at + 3 + 2 * c] = static_cast<uint8_t>(2 * p.uv[c][1]);
        }
        at += 10;
    }
}

// Corners b0/b1 and b2/b3 of every polygon swapped with their texture corners: what the loaders
// undo. (A set model's mirror at load is undone again by the mirrored axis it is drawn with.)
SceneryModel AsStored(const SceneryModel& model) {
    SceneryModel out = model;
    // Corners 0, 1, 2, 3 become 1, 0, 3, 2, so the outline b0, b1, b3, b2 runs the other way
    // round. The texture corners move along to keep the picture in place, and a second pass would
    // restore the original.
    for (WmfPolygon& p : out.polygons) {
        std::swap(p.corners[0], p.corners[1]);
        std::swap(p.corners[2], p.corners[3]);
        std::swap(p.uv[0], p.uv[1]);
        std::swap(p.uv[2], p.uv[3]);
    }
    return out;
}

std::vector<std::array<uint8_t, 4>> CornersOf(const SceneryModel& model) {
    std::vector<std::array<uint8_t, 4>> corners;
    for (const WmfPolygon& p : model.polygons) corners.push_back(p.corners);
    return corners;
}

}  // namespace

bool AddSceneryCells(std::vector<uint8_t>& worldFile,
                     const std::vector<std::vector<WorldPart>>& cells, std::string* error) {
    if (worldFile.size() < 4) return Fail(error, "no scenery grid");
    const size_t gridCells = size_t{worldFile[2]} * worldFile[3];
    if (cells.size() > gridCells) return Fail(error, "more cells than the scenery grid holds");
    for (size_t k = 0; k < cells.size(); ++k) {
        size_t previous = 0;
        for (size_t i = 0; i < cells[k].size(); ++i) {
            const WorldPart& part = cells[k][i];
            std::vector<std::array<uint8_t, 4>> corners;
            for (const WorldPolygon& p : part.polygons) corners.push_back(p.corners);
            if (!CheckCounts(part.vertices.size(), corners, error)) return false;
            const size_t start = AppendPart(worldFile, part.vertices, corners, part.centre, 2);
            // The texture offset in the header counts from the part's start, so it is read back
            // and added to it.
            const size_t words = start + (worldFile[start + 8] | worldFile[start + 9] << 8);
            // The UV entry fills the low 12 bits and the shade the top 4: entry 5 with shade 7
            // gives 0x7005.
            for (size_t p = 0; p < part.polygons.size(); ++p)
                PutLE16(&worldFile[words + 2 * p],
                        static_cast<uint32_t>((part.polygons[p].uvEntry & 0xFFF) |
                                              (part.polygons[p].shade & 15) << 12));
            // The grid word takes the first part's offset from the start of the file. A later part
            // is reached by a step stored in the header of the one before, and the last part's
            // step stays 0. A cell without parts leaves its grid word as it was.
            if (i == 0) {
                PutLE32(&worldFile[4 + 4 * k], static_cast<uint32_t>(start));
            } else {
                const size_t step = start - previous;
                if (step > 32767) return Fail(error, "a part lies too far from the one before");
                PutLE16(&worldFile[previous + 18], static_cast<uint32_t>(step));
            }
            previous = start;
        }
    }
    Pad4(worldFile);
    return true;
}

bool BuildObjectSetFile(const std::vector<PlacedObject>& objects,
                        const std::vector<SceneryModel>& models, std::vector<uint8_t>& out,
                        std::string* error) {
    out.clear();
    // Without objects the models are neither checked nor written.
    if (objects.empty()) {
        out.assign(4, 0);  // an empty set
        return true;
    }
    for (const PlacedObject& o : objects)
        if (o.model >= models.size()) return Fail(error, "an object names a missing model");
    for (const PlacedObject& o : objects) {
        const size_t at = out.size();
        out.resize(at + 24, 0);
        // The coordinate keeps its low 24 bits above the scale byte: x = -1 with scale 128 gives
        // 0xFFFFFF80. The order in the record is x, z, y.
        PutLE32(&out[at], static_cast<uint32_t>(o.x) << 8 | o.scaleX);
        PutLE32(&out[at + 4], static_cast<uint32_t>(o.z) << 8 | o.scaleZ);
        PutLE32(&out[at + 8], static_cast<uint32_t>(o.y) << 8 | o.scaleY);
        out[at + 20] = o.model;
        out[at + 21] = o.heading;
        out[at + 23] = o.firstCell ? 1 : 0;
    }
    out.resize(out.size() + 4, 0);  // the end of the records
    const size_t list = out.size();
    // One word per model and a closing 0, reserved before the models because their offsets are
    // known only once they are appended.
    out.resize(list + 4 * (models.size() + 1), 0);
    for (size_t k = 0; k < models.size(); ++k) {
        const SceneryModel stored = AsStored(models[k]);
        const auto corners = CornersOf(stored);
        if (!CheckCounts(stored.vertices.size(), corners, error)) return false;
        const size_t start = AppendPart(out, stored.vertices, corners, stored.centre, 10);
        PutTextureRecords(out, start + (out[start + 8] | out[start + 9] << 8), stored);
        // The offset counts from the list word itself. With one object and one model the list is
        // at 28 and the model at 36, so the word holds 8.
        PutLE32(&out[list + 4 * k], static_cast<uint32_t>(start - (list + 4 * k)));
    }
    Pad4(out);
    return true;
}

bool BuildFarSceneryFile(const std::vector<SceneryModel>& models, std::vector<uint8_t>& out,
                         std::string* error) {
    // No offset list follows the count; the parts simply stand one after another, each aligned to
    // 4 bytes.
    out.assign(4, 0);
    PutLE32(&out[0], static_cast<uint32_t>(models.size()));
    for (const SceneryModel& model : models) {
        const SceneryModel stored = AsStored(model);
        const auto corners = CornersOf(stored);
        if (!CheckCounts(stored.vertices.size(), corners, error)) return false;
        const size_t start = AppendPart(out, stored.vertices, corners, stored.centre, 10);
        PutTextureRecords(out, start + (out[start + 8] | out[start + 9] << 8), stored);
    }
    Pad4(out);
    return true;
}

}  // namespace tools
