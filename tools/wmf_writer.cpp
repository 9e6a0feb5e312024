// Writer of .wmf model files and the helpers that build models in code.
#include "tools/wmf_writer.h"

#include <cstring>

#include "platform/bytes.h"

namespace tools {
namespace {

constexpr uint32_t HEADER = 20;
// Three vertices of 6 bytes each, then a 16-bit word that is set to 1 in a part's last record and
// stays 0 in the others.
constexpr uint32_t RECORD = 20;
// Compared with the offset at which a block's tag would start, not with the finished file's size.
constexpr uint32_t TAG_LIMIT = 81920;

// Copies exactly 8 bytes and no terminator, so the tag must be at least 8 characters long.
void AppendTag(std::vector<uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 8);
}

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
}

// Runs before a single byte is written; BuildWmf relies on these limits when it narrows counts,
// copies names and doubles v.
bool CheckModel(const WmfModel& model, std::string* error) {
    if (model.parts.empty()) return Fail(error, "a model needs a part");
    if (model.textures.size() > 63) return Fail(error, "more than 63 texture names");
    for (const std::string& name : model.textures) {
        if (name.empty() || name.size() > 8) return Fail(error, "texture name \"" + name + "\"");
    }
    for (size_t p = 0; p < model.parts.size(); ++p) {
        const WmfPart& part = model.parts[p];
        const std::string where = "part " + std::to_string(p) + ": ";
        if (part.vertices.size() > 255) return Fail(error, where + "more than 255 vertices");
        if (part.polygons.size() > 255) return Fail(error, where + "more than 255 polygons");
        for (const WmfPolygon& polygon : part.polygons) {
            for (uint8_t c : polygon.corners) {
                // A part without vertices can therefore hold no polygons, since even index 0 is
                // outside it.
                if (c >= part.vertices.size()) return Fail(error, where + "index outside it");
            }
            // Texture numbers matter only when their records are written; a model without the
            // TEXTURES block may carry any value here.
            if (model.textureBlock &&
                (polygon.texture == 0 || polygon.texture > model.textures.size())) {
                return Fail(error, where + "a texture number without a name");
            }
            for (const auto& uv : polygon.uv) {
                if (uv[1] > 127) return Fail(error, where + "v over 127");
            }
        }
    }
    return true;
}

int64_t Dot(const WmfVertex& a, int64_t x, int64_t y, int64_t z) {
    return a.x * x + a.y * y + a.z * z;
}

// (b - a) x (c - d) . outward, for the orientation tests.
int64_t Facing(const WmfVertex& a, const WmfVertex& b, const WmfVertex& c, const WmfVertex& d,
               const WmfVertex& outward) {
    // The differences reach 65535 and a cross product component about 8.6 billion, so the sums
    // need 64 bits.
    const int64_t ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const int64_t vx = c.x - d.x, vy = c.y - d.y, vz = c.z - d.z;
    return Dot(outward, uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx);
}

}  // namespace

std::optional<std::vector<uint8_t>> BuildWmf(const WmfModel& model, std::string* error) {
    if (!CheckModel(model, error)) return std::nullopt;
    std::vector<uint8_t> out;
    uint32_t polygons = 0;
    for (size_t p = 0; p < model.parts.size(); ++p) {
        const WmfPart& part = model.parts[p];
        const auto start = static_cast<uint32_t>(out.size());
        // Rounds up to whole records and keeps one even for an empty part, because the end flag
        // needs a record to sit in.
        const size_t records = part.vertices.empty() ? 1 : (part.vertices.size() + 2) / 3;
        const auto listOffset = static_cast<uint32_t>(HEADER + RECORD * records);
        // The extra list entry stays zero and closes the polygon list. With 4 vertices and 2
        // polygons there are 2 records, the list starts at 60 and the part takes 72 bytes.
        const auto size = static_cast<uint32_t>(listOffset + 4 * (part.polygons.size() + 1));
        if (size > 32767) {
            Fail(error, "part " + std::to_string(p) + " over 32 KB");
            return std::nullopt;
        }
        // Growing with zeros fills every field not set below, including unused vertex slots and
        // the closing list entry.
        out.resize(start + size, 0);
        PutLE16(&out[start + 4], listOffset);
        PutLE16(&out[start + 12], static_cast<uint16_t>(part.centre[0]));
        PutLE16(&out[start + 14], static_cast<uint16_t>(part.centre[1]));
        PutLE16(&out[start + 16], static_cast<uint16_t>(part.centre[2]));
        // Parts lie back to back, so a part's own size is also the distance to the next one; 0
        // ends the chain.
        PutLE16(&out[start + 18], p + 1 < model.parts.size() ? size : 0);
        for (size_t i = 0; i < part.vertices.size(); ++i) {
            // Vertex 4 is slot 1 of record 1, which puts it at 20 + 20 + 6 = 46 bytes from the
            // part's start.
            const uint32_t at =
                start + HEADER + static_cast<uint32_t>(RECORD * (i / 3) + 6 * (i % 3));
            PutLE16(&out[at], static_cast<uint16_t>(part.vertices[i].x));
            PutLE16(&out[at + 2], static_cast<uint16_t>(part.vertices[i].y));
            PutLE16(&out[at + 4], static_cast<uint16_t>(part.vertices[i].z));
        }
        PutLE16(&out[start + listOffset - 2], 1);  // the end flag of the last record
        for (size_t k = 0; k < part.polygons.size(); ++k) {
            std::memcpy(&out[start + listOffset + 4 * k], part.polygons[k].corners.data(), 4);
        }
        polygons += static_cast<uint32_t>(part.polygons.size());
    }
    if (model.shadeMap) {
        if (out.size() > TAG_LIMIT) {
            Fail(error, "SHADEMAP beyond 80 KB");
            return std::nullopt;
        }
        AppendTag(out, "SHADEMAP");
        // One zeroed 4-byte entry per polygon, counted over all the parts.
        out.resize(out.size() + 4 * polygons, 0);
    }
    if (model.textureBlock) {
        if (out.size() > TAG_LIMIT) {
            Fail(error, "TEXTURES beyond 80 KB");
            return std::nullopt;
        }
        AppendTag(out, "TEXTURES");
        // Each record takes 10 bytes, in the same part and polygon order as the lists above.
        // CheckModel refuses texture number 0, so a record cannot be mistaken for the zero that
        // ends them.
        for (const WmfPart& part : model.parts) {
            for (const WmfPolygon& polygon : part.polygons) {
                out.push_back(polygon.texture);
                out.push_back(0);
                for (const auto& uv : polygon.uv) {
                    out.push_back(uv[0]);
                    // The limit of 127 on v keeps the doubled value within a byte, at 254 or less.
                    out.push_back(static_cast<uint8_t>(2 * uv[1]));
                }
            }
        }
        AppendLE16(out, 0);  // the terminating record byte and the one after it
        for (const std::string& name : model.textures) {
            // Shorter names are padded with zeros; one of 8 characters fills the slot and has no
            // terminator.
            char field[8] = {};
            std::memcpy(field, name.data(), name.size());
            out.insert(out.end(), field, field + 8);
        }
        // A zero slot follows the names and cannot be confused with one, as empty names are
        // refused.
        out.resize(out.size() + 8, 0);
    }
    while (out.size() % 4 != 0) out.push_back(0);
    return out;
}

// The index is a byte: a 257th vertex would get 0 again, and BuildWmf refuses a part that large.
uint8_t AddVertex(WmfPart& part, int16_t x, int16_t y, int16_t z) {
    part.vertices.push_back({x, y, z});
    return static_cast<uint8_t>(part.vertices.size() - 1);
}

// Tests the cross product of the two diagonals against `outward` and reverses the winding when
// they agree. For the corners (0,0,0), (1,0,0), (1,1,0), (0,1,0) and outward (0,0,1) the product
// is 2, so i1 and i3 change places. A result of 0, as from a flat `outward` or a collapsed quad,
// keeps the given order. Texture and uv keep their defaults for the caller to fill.
WmfPolygon FacingQuad(const WmfPart& part, uint8_t i0, uint8_t i1, uint8_t i2, uint8_t i3,
                      const WmfVertex& outward) {
    const auto& v = part.vertices;
    // The drawn side is the one the corner normals (next - corner) x (previous - corner) point
    // away from.
    if (Facing(v[i0], v[i2], v[i3], v[i1], outward) > 0) std::swap(i1, i3);
    WmfPolygon polygon;
    // The last two go in crossed because the stored order is b0, b1, b2, b3 while the edge runs
    // b0, b1, b3, b2.
    polygon.corners = {i0, i1, i3, i2};
    return polygon;
}

WmfPolygon FacingTriangle(const WmfPart& part, uint8_t i0, uint8_t i1, uint8_t i2,
                          const WmfVertex& outward) {
    const auto& v = part.vertices;
    // Passing i0 twice makes this the product of the two sides leaving that corner; swapping the
    // other two reverses the winding.
    if (Facing(v[i0], v[i1], v[i2], v[i0], outward) > 0) std::swap(i1, i2);
    WmfPolygon polygon;
    polygon.corners = {i0, i1, i2, i2};
    return polygon;
}

// Undoes the crossing made by FacingQuad; for a triangle the third corner comes out twice.
std::array<uint8_t, 4> EdgeOrder(const WmfPolygon& polygon) {
    const auto& c = polygon.corners;
    return {c[0], c[1], c[3], c[2]};
}

}  // namespace tools
