// The depth-sorted draw list of the cars.
#include "engine3d/draw_list.h"

#include <algorithm>

// Collects the visible cars of a frame in a linked list sorted by depth. AddBillboard rejects by
// world distance, then depth, then view wedge, and links what is left; SetViewedObjectMatrix later
// prepares the current matrix for one object. The nodes belong to the caller, and the head must be
// emptied before nodes are offered again, since relinking a listed node would cut the list.
int32_t DrawRange = 32000;

void InitBillboardList(int32_t range, int32_t /*unused*/) {
    DrawRange = range;
}

namespace {
bool WithinRange(int32_t v) {
    return v >= -DrawRange && v <= DrawRange;
}
}  // namespace

int32_t AddBillboard(DrawNode** head, DrawNode& node, const FixedMatrix& camera) {
    node.Visible = 0;
    LongVector d;
    SubVector(node.Object->T, camera.T, d);
    if (!WithinRange(d.x) || !WithinRange(d.y) || !WithinRange(d.z)) return 0;

    LongVector v;
    TransformXYZ(d.x, d.y, d.z, v);
    if (v.z == 0) v.z = 2;
    if (v.z < MinDepth) return 0;
    if (!InsideViewWedge(v.x, v.z + 10, 512)) return 0;
    // Height is scaled by 4/3 so that the horizontal wedge can test it too: 240 up counts as 320
    // sideways.
    if (!InsideViewWedge(WrapMul(320, v.y) / 240, v.z + 10, 512)) return 0;

    const int16_t depth = static_cast<int16_t>(std::min(v.z, MAX_VIEW_DEPTH));
    node.Visible = 1;
    node.NextNode = nullptr;
    node.ViewX = Low16(v.x);
    node.ViewY = Low16(v.y);
    node.ViewZ = depth;

    // Walking the links rather than the nodes lets an insertion at the head need no special case.
    DrawNode** link = head;
    while (*link != nullptr && (*link)->ViewZ < depth) link = &(*link)->NextNode;
    node.NextNode = *link;
    *link = &node;
    return 1;
}

void ResetDrawNode(DrawNode& node) {
    node.NextNode = nullptr;
    node.ViewX = node.ViewY = node.ViewZ = 0;
    node.Visible = 0;
}

int32_t SetViewedObjectMatrix(const FixedMatrix& camera, const FixedRotation& objectRotation,
                              const LongVector& position) {
    LongVector d;
    SubVector(position, camera.T, d);
    FixedMatrix m{};
    MultiplyMatrix(camera.M, objectRotation, m.M);
    FixedMatrix rotation{};
    // A copy without translation, so that the offset is only rotated.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rotation.M[r][c] = camera.M[r][c];
    TransformByMatrix(m.T, rotation, d);
    // Set before the range test, so CurrentMatrix changes even when 0 is returned.
    SetMatrix(m);
    const int32_t limit = 28000;
    if (WrapAbs(d.x) > limit || WrapAbs(d.y) > limit || WrapAbs(d.z) > limit) return 0;
    return m.T.z < 0 ? 0 : 1;
}
