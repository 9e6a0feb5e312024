// The .wmf writer: the part chain's layout, the tagged blocks, quads turned to face out, and the
// models it refuses.
#include "tools/wmf_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tools/test_shapes.h"

namespace {

using tools::WmfModel;

// Joins two bytes, low byte first, and sign-extends them through int16_t, so negative coordinates
// compare directly. Reading with at() makes an offset past the end throw instead of returning
// stray memory.
int32_t Get16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int16_t>(b.at(at) | b.at(at + 1) << 8);
}

TEST(WmfWriterTest, PartsTagsAndRecords) {
    WmfModel model = tools::TexturedBoxModel(30);
    model.parts.push_back(tools::CubeModel(5).parts[0]);
    model.parts[1].polygons[0].texture = 2;
    model.parts[1].polygons[0].uv[3] = {7, 100};
    model.textures = {"TESTA", "LONGNAME"};
    const auto built = tools::BuildWmf(model);
    ASSERT_TRUE(built);
    const std::vector<uint8_t>& b = *built;

    // Part 0: header, three vertex records (8 vertices), six polygons and the zero word.
    EXPECT_EQ(Get16(b, 4), 20 + 60);
    // The 28 bytes are six polygons of four corner bytes plus the four-byte zero word, so the link
    // to the next part is 108.
    EXPECT_EQ(Get16(b, 18), 20 + 60 + 28);
    EXPECT_EQ(Get16(b, 20 + 18), 0) << "only the last record is flagged";
    EXPECT_EQ(Get16(b, 20 + 58), 1);
    // Records are 20 bytes, so the third starts at 40 and offset 42 is its second 16-bit value.
    // Vertex 6 landing there shows that each record holds three vertices.
    EXPECT_EQ(Get16(b, 20 + 42), 30) << "vertex 6 (-30, 30, 30) opens the third record";
    const size_t second = 108;
    EXPECT_EQ(Get16(b, second + 18), 0) << "the last part ends the chain";

    // Both parts have eight vertices and six polygons, so each takes 108 bytes and the first tag
    // stands at 216.
    const size_t shade = 2 * second;
    EXPECT_EQ(std::memcmp(&b[shade], "SHADEMAP", 8), 0);
    // After the eight-byte tag comes one four-byte entry for each of the 12 polygons of both
    // parts.
    const size_t textures = shade + 8 + 4 * 12;
    ASSERT_EQ(std::memcmp(&b[textures], "TEXTURES", 8), 0);
    // Texture records are ten bytes and run on across parts, so part 0's six come first.
    const size_t record = textures + 8 + 10 * 6;  // part 1's first polygon
    EXPECT_EQ(b[record], 2);
    EXPECT_EQ(b[record + 8], 7);
    EXPECT_EQ(b[record + 9], 200) << "v stored at twice the texel";
    const size_t names = textures + 8 + 10 * 12 + 2;
    EXPECT_EQ(b[names - 2], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[names]), 5), "TESTA");
    // A name of eight characters fills its slot with no terminator, so the length has to be given
    // here.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[names + 8]), 8), "LONGNAME");
    EXPECT_EQ(b[names + 16], 0) << "a name with a zero first byte ends the list";
    EXPECT_EQ(b.size() % 4, 0u);
}

TEST(WmfWriterTest, QuadsAreTurnedToFaceOut) {
    tools::WmfPart part;
    // The low bit of i picks x and the high bit y: (0, 0), (10, 0), (0, 10), (10, 10).
    for (int i = 0; i < 4; ++i) {
        tools::AddVertex(part, static_cast<int16_t>(10 * (i & 1)),
                         static_cast<int16_t>(10 * (i >> 1)), 0);
    }
    // Around the edge: 0, 1, 3, 2. The corner normal at b0, (b1 - b0) x (b2 - b0), points away
    // from the side that is drawn.
    for (const int16_t out : {int16_t{1}, int16_t{-1}}) {
        const tools::WmfPolygon q = tools::FacingQuad(part, 0, 1, 3, 2, {0, 0, out});
        const auto& v = part.vertices;
        const auto& b0 = v[q.corners[0]];
        const auto& b1 = v[q.corners[1]];
        const auto& b2 = v[q.corners[2]];
        const int32_t z = (b1.x - b0.x) * (b2.y - b0.y) - (b1.y - b0.y) * (b2.x - b0.x);
        // All corners lie at z 0, so only the z component of the normal can differ from zero. Its
        // sign must be opposite to out, for both values of out.
        EXPECT_LT(z * out, 0) << out;
        // The stored corners zigzag across the quad: the one opposite corner 0 is stored last, and
        // EdgeOrder brings it back to third place.
        const auto edge = tools::EdgeOrder(q);
        EXPECT_EQ(edge[0], q.corners[0]);
        EXPECT_EQ(edge[2], q.corners[3]);
    }
    // A triangle is stored as a quad whose last corner is repeated.
    const tools::WmfPolygon t = tools::FacingTriangle(part, 0, 1, 2, {0, 0, -1});
    EXPECT_EQ(t.corners[2], t.corners[3]);
}

TEST(WmfWriterTest, ModelsTheFormatCannotHold) {
    struct Case {
        const char* name;
        void (*damage)(WmfModel&);
    };
    // Each row breaks one rule of a model that is otherwise accepted. The values sit just past a
    // limit: eight vertices make 7 the last index, and v 128 doubled would be 256, too large for a
    // byte.
    const Case cases[] = {
        {"no parts", [](WmfModel& m) { m.parts.clear(); }},
        {"256 vertices", [](WmfModel& m) { m.parts[0].vertices.resize(256); }},
        {"256 polygons", [](WmfModel& m) { m.parts[0].polygons.resize(256); }},
        {"an index outside the part", [](WmfModel& m) { m.parts[0].polygons[0].corners[2] = 8; }},
        {"texture number 0", [](WmfModel& m) { m.parts[0].polygons[0].texture = 0; }},
        {"texture number 3 of 2", [](WmfModel& m) { m.parts[0].polygons[0].texture = 3; }},
        {"v 128", [](WmfModel& m) { m.parts[0].polygons[0].uv[1][1] = 128; }},
        {"a 9-character name", [](WmfModel& m) { m.textures[0] = "NINECHARS"; }},
        {"64 names", [](WmfModel& m) { m.textures.resize(64, "T"); }},
    };
    for (const Case& test : cases) {
        // A fresh model for each case keeps one damage from hiding behind another.
        WmfModel model = tools::TexturedBoxModel(10);
        test.damage(model);
        std::string error;
        EXPECT_FALSE(tools::BuildWmf(model, &error)) << test.name;
        EXPECT_FALSE(error.empty()) << test.name;
    }
    // The undamaged model must build, or the refusals above would prove nothing.
    EXPECT_TRUE(tools::BuildWmf(tools::TexturedBoxModel(10)));
}

}  // namespace
