// Writers of the racing-line file, the circuit data files and the world file.
#include "tools/circuit_files_writer.h"

#include <cstring>

#include "platform/bytes.h"

namespace tools {
namespace {

// Each builder assembles one circuit file in memory by appending fields in file order, and returns
// the bytes without touching the disk. PutLine and PutNode supply the two repeated records, and
// the builders put counts or masks in front of them. The order of the appends is the file layout,
// so moving one call shifts everything behind it. The world file starts as a sized, zeroed grid;
// the UV table is appended to it and the same vector then goes to the track builder for the rest.
void PutLine(std::vector<uint8_t>& out, const GroundLine& line) {
    AppendLE32(out, line.x1);
    AppendLE32(out, line.z1);
    AppendLE32(out, line.x2);
    AppendLE32(out, line.z2);
}
void PutNode(std::vector<uint8_t>& out, const LineNode& node) {
    // The record's layout is the file's (little-endian, packed).
    const auto* bytes = reinterpret_cast<const uint8_t*>(&node);
    // Copying the raw record ties the file to LineNode's size and field order, so a change to that
    // struct changes the file as well.
    out.insert(out.end(), bytes, bytes + sizeof node);
}

}  // namespace

std::vector<uint8_t> BuildLineFile(const LineFileSpec& spec) {
    std::vector<uint8_t> out;
    AppendLE32(out, static_cast<uint32_t>(spec.sections.size()));
    for (const auto& section : spec.sections)
        for (const LineNode& node : section) PutNode(out, node);
    // The pit node count comes ahead of the boxes, although the nodes themselves are written after
    // them.
    AppendLE32(out, static_cast<uint32_t>(spec.pitNodes.size()));
    AppendLE32(out, spec.pitLane);
    AppendLE32(out, spec.pitEntrySection);
    AppendLE32(out, spec.pitExitSection);
    for (const LineNode& box : spec.boxes) PutNode(out, box);
    for (const LineNode& node : spec.pitNodes) PutNode(out, node);
    return out;
}

std::vector<uint8_t> BuildSplitsFile(const GroundLine& start, const GroundLine& split1,
                                     const GroundLine& split2, const GroundLine& finish) {
    std::vector<uint8_t> out;
    for (const GroundLine* line : {&start, &split1, &split2, &finish}) PutLine(out, *line);
    return out;
}

std::vector<uint8_t> BuildGridFile(uint32_t mask, const std::array<GroundLine, 32>& lines) {
    std::vector<uint8_t> out;
    AppendLE32(out, mask);
    for (int32_t slot = 0; slot < 32; ++slot) {
        // The mask keeps bits 26 to 29 as given, but no line follows for them. Mask 0x04000001
        // gives 4 + 16 = 20 bytes, with slot 0 alone.
        if (slot >= 26 && slot <= 29) continue;
        if (mask & (1u << slot)) PutLine(out, lines[static_cast<size_t>(slot)]);
    }
    return out;
}

std::vector<uint8_t> BuildPitsFile(const GroundLine& entry, const GroundLine& exit, int32_t y) {
    std::vector<uint8_t> out;
    AppendLE32(out, 2);
    for (const GroundLine* line : {&entry, &exit}) {
        AppendLE32(out, line->x1);
        AppendLE32(out, y);
        AppendLE32(out, line->z1);
        AppendLE32(out, line->x2);
        AppendLE32(out, y);
        AppendLE32(out, line->z2);
    }
    return out;
}

std::vector<uint8_t> BuildTunnelsFile(const std::vector<std::array<GroundLine, 2>>& tunnels,
                                      int32_t count) {
    std::vector<uint8_t> out;
    AppendLE32(out, count);
    for (const auto& tunnel : tunnels) {
        PutLine(out, tunnel[0]);
        PutLine(out, tunnel[1]);
    }
    return out;
}

std::vector<uint8_t> BuildCrowdFile(const std::vector<GroundPoint>& points, int32_t count) {
    std::vector<uint8_t> out;
    AppendLE32(out, count);
    for (const GroundPoint& p : points) {
        AppendLE32(out, p.x);
        AppendLE32(out, p.z);
    }
    return out;
}

std::vector<uint8_t> BuildWorldFile(uint8_t columns, uint8_t rows,
                                    const std::vector<UVEntry>& uvEntries,
                                    const std::vector<std::string>& textureNames,
                                    const TrackDataBuilder& track) {
    // The grid header, every scenery cell empty.
    std::vector<uint8_t> out(4 + 4u * columns * rows, 0);
    // The cells start at byte 4, so a grid of 3 x 2 takes 4 + 4 * 6 = 28 bytes before the tag.
    out[2] = columns;
    out[3] = rows;
    const char* uvTag = "UV_TABLE";
    // Eight characters without the terminating null, so the entries follow the tag directly.
    out.insert(out.end(), uvTag, uvTag + 8);
    for (const UVEntry& e : uvEntries) {
        // u takes the low byte: u0 = 63 and v0 = 126 give 0x7E3F. An entry is six such 16-bit
        // values, 12 bytes.
        AppendLE16(out, static_cast<uint16_t>(e.u0 | e.v0 << 8));
        AppendLE16(out, e.texture);
        AppendLE16(out, static_cast<uint16_t>(e.u1 | e.v1 << 8));
        AppendLE16(out, 0);
        AppendLE16(out, static_cast<uint16_t>(e.u2 | e.v2 << 8));
        AppendLE16(out, 0);
    }
    out.insert(out.end(), 12, 0);  // the entry that ends the table
    // A failure discards what was built, so the caller gets an empty vector and not a partial
    // file.
    if (track.AppendTo(out, textureNames) < 0) return {};
    return out;
}

}  // namespace tools
