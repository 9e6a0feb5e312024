// The model part drawers: textured parts with texture records, world parts through the UV table,
// far scenery, whole-sprite quads, and the untextured and flat-coloured parts.
#include "engine3d/model_drawers.h"

#include <cstring>

#include "engine3d/uv_table.h"
#include "platform/bytes.h"
#include "platform/polygon_backend.h"
#include "platform/textures.h"

namespace {

constexpr uint32_t UNLIT = 0x80808080;  // code 128 on all four corners

// Selects the device page of a work page; a page outside the work pages selects nothing.
void SelectWorkPage(int32_t page) {
    // On a page out of range the polygon is still drawn, with whichever page was selected before.
    if (page >= 0 && page < TEXTURE_PAGE_COUNT) SetTexturePage(PageHandle[page]);
}

// The common body of the textured drawers: the part's vertices transformed, then each polygon
// with its texture record and light word, the page selected whenever it changes.
void DrawTexturedPolygons(const ModelHeader* part, const TextureRecord* records,
                          const uint8_t* lights) {
    // The vertices fill VertexBuffer from slot 0, so the index bytes of a polygon word address it
    // directly.
    TransformBatch(PartVertices(part), 0, part->VertexCount, PACKED_VERTEX_SIZE);
    const uint32_t* polygons = PartPolygons(part);
    int32_t page = 0;
    for (uint32_t k = 0; polygons[k] != 0; ++k) {
        const TextureRecord& record = records[k];
        // The test on k forces a selection for the first polygon: page starts as 0, which is
        // itself a valid page, while the device still has the page of an earlier draw.
        if (k == 0 || record.Page != page) SelectWorkPage(record.Page);
        page = record.Page;
        CurrentUVRecord = record.UV;
        // Polygon k owns light bytes 4k to 4k + 3, one per corner, so polygon 2 reads bytes 8 to
        // 11.
        DrawPolygon(record.UV, polygons[k], lights ? GetLE32(lights + 4 * k) : UNLIT);
    }
}

// Both addresses are worked out as offsets from the header itself, so the part must be passed
// where it was loaded; a copied header would lead elsewhere.
void DrawLitPart(const ModelHeader* part) {
    DrawTexturedPolygons(part, PartTextures(part), PartLightCodes(part));
}

// A four-vertex model as one quad, corners A to D = vertices 3, 2, 1, 0, with the sprite's
// coordinates for corners A to D given as (left or right, top or bottom) pairs.
void DrawSpriteQuad(const void* vertices, int32_t sprite, uint32_t lights, const bool right[4],
                    const bool bottom[4]) {
    if (sprite < 0 || sprite >= SPRITE_TABLE_SIZE) return;
    const SpriteFrame& frame = SpriteTable[sprite];
    // The half texel puts the coordinates on the centres of the border texels, so filtering does
    // not mix in a neighbouring sprite. With X 64 and W 32, uL is 64.5 / 256 and uR is 95.5 / 256.
    const float uL = (static_cast<float>(frame.X) + 0.5f) / 256.0f;
    const float uR = (static_cast<float>(frame.X + frame.W) - 0.5f) / 256.0f;
    const float vT = (static_cast<float>(frame.Y) + 0.5f) / 256.0f;
    const float vB = (static_cast<float>(frame.Y + frame.H) - 0.5f) / 256.0f;
    TransformBatch(vertices, 0, 4, 8);
    SetTexturePage(frame.Page);
    UVRecord record;
    for (int k = 0; k < 4; ++k) {
        record.UV[2 * k] = right[k] ? uR : uL;
        record.UV[2 * k + 1] = bottom[k] ? vB : vT;
    }
    CurrentUVRecord = record;
    DrawPolygon(record, PolygonWord(3, 2, 1, 0), lights);
}

}  // namespace

void DrawModelPolysFlagged(const ModelHeader* part) {
    // The flag is global and has to be cleared after drawing, since drawers such as DrawFarModel
    // rely on their light codes being taken as they are.
    UseLightTable = 1;
    DrawLitPart(part);
    UseLightTable = 0;
}

void DrawModelChainLit(const ModelHeader* model) {
    DrawModelChainMasked(model, 0);
}

void DrawModelChainMasked(const ModelHeader* model, int32_t mask) {
    UseLightTable = 1;
    // The mask shifts for skipped parts too, so bit and part stay in step: mask 5 leaves out parts
    // 0 and 2. A negative mask keeps its sign bit while shifting, so -1 leaves out the whole
    // chain.
    for (const ModelHeader* part = model; part != nullptr; part = NextPart(part), mask >>= 1) {
        if ((mask & 1) == 0) DrawLitPart(part);
    }
    UseLightTable = 0;
}

void DrawFarModel(const ModelHeader* part) {
    const uint8_t* block = PartLightCodes(part);
    // The texture records are reached through this block and not through TextureOffset, so a part
    // without one has nothing to draw with.
    if (block == nullptr) return;
    const int32_t offset = GetLEI32(block);
    // The offset counts from the block, not from the part.
    const auto* records = reinterpret_cast<const TextureRecord*>(block + offset);
    DrawTexturedPolygons(part, records, block + 4);
}

void DrawWorldPart(const ModelHeader* part) {
    if (UVTable == nullptr) return;
    TransformBatchOffset(PartVertices(part), 0, part->VertexCount, PACKED_VERTEX_SIZE);
    const uint32_t* polygons = PartPolygons(part);
    const auto* textures = reinterpret_cast<const uint16_t*>(PartTextureData(part));
    if (const uint8_t* lights = PartLightCodes(part)) {
        DrawPolygonList(polygons, textures, reinterpret_cast<const uint32_t*>(lights));
        return;
    }
    uint32_t page = 0;
    for (uint32_t k = 0; polygons[k] != 0; ++k) {
        const uint32_t index = textures[k] & UV_INDEX_MASK;
        // The UV table gives the page to select directly, unlike a TextureRecord, whose Page is an
        // index into PageHandle.
        if (k == 0 || UVTable[index].Page != page) SetTexturePage(UVTable[index].Page);
        page = UVTable[index].Page;
        CurrentUVRecord = UVRecords[index];
        DrawPolygon(CurrentUVRecord, polygons[k], UNLIT);
    }
}

void DrawSpriteModel(const void* vertices, int32_t sprite, uint32_t lights) {
    // Vertex 3 gets the top left of the sprite, 2 the top right, 1 the bottom left and 0 the
    // bottom right.
    static constexpr bool RIGHT[4] = {false, true, false, true};
    static constexpr bool BOTTOM[4] = {false, false, true, true};
    DrawSpriteQuad(vertices, sprite, lights, RIGHT, BOTTOM);
}

void DrawSpriteModelTurned(const void* vertices, int32_t sprite, uint32_t lights) {
    // Compared with DrawSpriteModel, corners B and C swap coordinates, which flips the image about
    // the diagonal from A to D.
    static constexpr bool RIGHT[4] = {false, false, true, true};
    static constexpr bool BOTTOM[4] = {false, true, false, true};
    DrawSpriteQuad(vertices, sprite, lights, RIGHT, BOTTOM);
}

void DrawUntexturedPart(const ModelHeader* part) {
    const uint32_t vertices = part->VertexCount;
    if (WetShading != 0) {
        for (uint32_t v = 0; v < vertices; ++v) {
            // Moves each light a quarter of the way to 128: 0 becomes 32, 128 stays and 255
            // becomes 223.25. It works on the caller's values in place, so they must be written
            // afresh for each draw.
            VertexBuffer[v].Light = (3.0f * VertexBuffer[v].Light + 128.0f) / 4.0f;
        }
    }
    TransformBatch(PartVertices(part), 0, vertices, PACKED_VERTEX_SIZE);
    SetUntexturedTriangles();
    const uint32_t* polygons = PartPolygons(part);
    for (uint32_t k = 0; polygons[k] != 0; ++k) {
        const uint32_t p = polygons[k];
        DrawTriangleClipped(&VertexBuffer[WordByte(p, 0)], &VertexBuffer[WordByte(p, 1)],
                            &VertexBuffer[WordByte(p, 2)], &VertexBuffer[WordByte(p, 3)]);
    }
    // Restores the textured mode that the other drawers expect to find.
    SetTexturedTriangles();
}

void DrawModelChain(const ModelHeader* model) {
    for (const ModelHeader* part = model; part != nullptr; part = NextPart(part)) {
        DrawFlatColourPart(part);
    }
}

void DrawFlatColourPart(const ModelHeader* part) {
    TransformBatch(PartVertices(part), 0, part->VertexCount, PACKED_VERTEX_SIZE);
    SetUntexturedTriangles();
    const uint32_t* polygons = PartPolygons(part);
    const uint8_t* colours = PartTextureData(part);
    for (uint32_t k = 0; polygons[k] != 0; ++k) {
        const uint32_t p = polygons[k];
        ScreenVertex* a = &VertexBuffer[WordByte(p, 0)];
        ScreenVertex* b = &VertexBuffer[WordByte(p, 1)];
        ScreenVertex* c = &VertexBuffer[WordByte(p, 2)];
        ScreenVertex* d = &VertexBuffer[WordByte(p, 3)];
        const uint32_t colour = GetLE32(colours + 4 * k);
        // Polygons share vertices, so the light is written again just before each polygon and
        // holds for that one alone.
        a->Light = b->Light = c->Light = d->Light = static_cast<float>(colour & 0xFF);
        SetColourMode(colour | 0xFF000000u);
        // Each bit of a Code marks a limit the vertex lies beyond; the OR tells whether any corner
        // is outside, the AND whether all four are outside the same limit.
        const uint32_t any = a->Code | b->Code | c->Code | d->Code;
        if (any == 0) {
            // The quad is split along B to C, and both halves keep the same winding.
            DrawTriangle2D(a, b, c);
            DrawTriangle2D(b, d, c);
        } else if ((a->Code & b->Code & c->Code & d->Code) != 0) {
            // All corners lie beyond one common limit, so no piece of the polygon can be visible.
            continue;
        } else if ((any & (CLIP_NEAR | CLIP_FAR | CLIP_FAR_WHOLE)) == 0) {
            // Just the screen edges are crossed, so clipping the projected triangles is enough; a
            // polygon crossing a depth limit takes the full clipper below.
            DrawTriangleScreenClipped(a, b, c);
            DrawTriangleScreenClipped(b, d, c);
        } else {
            DrawTriangleClipped(a, b, c, d);
        }
    }
    SetTexturedTriangles();
}
