// The depth-sorted draw list: each frame the cars that are in range and in view, linked from the
// nearest to the farthest with their camera-space positions, for the car drawing to walk.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"

// One inside every car record. Object's first field is a FixedMatrix whose translation is the
// object's world position (the car body).
struct DrawNode {
    const FixedMatrix* Object;
    DrawNode* NextNode;
    int16_t ViewX, ViewY, ViewZ;
    int16_t Visible;
};

// The largest distance along any world axis between the camera and an object still considered.
extern int32_t DrawRange;
// Objects nearer than this camera depth are rejected.
constexpr int32_t MinDepth = -4;
// Depths beyond this do not fit ViewZ; such nodes are ordered as if at this depth.
constexpr int32_t MAX_VIEW_DEPTH = 32767;

// Sets DrawRange at the race's graphics set-up (the race passes 32000); the second value is
// kept for the callers' sake and not used by the list.
void InitBillboardList(int32_t range, int32_t unused);

// Offers a node to the list whose head is *head: returns 1 and links it in depth order when the
// object is in range and in view, else 0 (Visible = 0). CurrentMatrix must hold the camera's
// rotation with a zero translation; camera.T is the eye. A node goes in front of nodes of equal
// depth.
int32_t AddBillboard(DrawNode** head, DrawNode& node, const FixedMatrix& camera);

// Clears a node's links and view position.
void ResetDrawNode(DrawNode& node);

// CurrentMatrix = camera rotation x object rotation, translated by the camera rotation applied to
// (position - eye). Returns 0 when a component of that difference exceeds 28000 in magnitude or
// the resulting depth is negative, else 1.
int32_t SetViewedObjectMatrix(const FixedMatrix& camera, const FixedRotation& objectRotation,
                              const LongVector& position);
