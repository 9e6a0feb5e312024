// The track-section map debug view.
#include "race/section_map.h"

#include "platform/prim_buffers.h"
#include "platform/triangle_emit.h"
#include "race/track_sections.h"

// Puts each loaded section's origin on screen as a small right-angled triangle, dividing world
// coordinates by 512 with truncation toward zero; the page selected before the loop is undone by
// the restore after it.
void DrawSectionMap() {
    constexpr int32_t SIDE = 5;
    SelectWhitePage();
    for (int32_t i = 0; i < TrackSections.Count; ++i) {
        const TrackSection& section = TrackSections.Sections[i];
        const int32_t x = section.X / 512, y = section.Z / 512;
        const ScreenVertex a = FlatScreenVertex(x, y, 0, 0);
        const ScreenVertex b = FlatScreenVertex(x + SIDE, y, 0, 0);
        const ScreenVertex c = FlatScreenVertex(x, y + SIDE, 0, 0);
        DrawTriPrim(&a, &b, &c);
    }
    RestoreTexturePage();
}
