// The racing-line ribbon.
#include "race/racing_line_aid.h"

#include <cmath>
#include <cstring>

#include "engine3d/car_models.h"
#include "engine3d/light_table.h"
#include "engine3d/model_drawers.h"
#include "platform/polygon_backend.h"

namespace {

constexpr uint32_t RIBBON_LIGHT = 0x58585858;  // code 88 on every corner

// A node without a previous link counts as its own predecessor, so Repeat can run past an open end
// without meeting null.
const LineNode* StepBack(const LineNode* node) {
    const LineNode* back = PrevLaneNode(node);
    return back != nullptr ? back : node;
}

int32_t SquaredNear(const LineNode* node, const FixedMatrix& camera) {
    // Both differences are in units of 128, and Z goes with T.y because these vectors are ordered
    // x, z, y. A node 9984 units away along x gives 78, squared 6084, which is just within
    // RIBBON_START_RANGE.
    const int32_t dx = Low16(WrapSub(camera.T.x, node->X) >> 7);
    const int32_t dz = Low16(WrapSub(camera.T.y, node->Z) >> 7);
    return dx * dx + dz * dz;
}

bool Near(const LineNode* node, const FixedMatrix& camera) {
    return SquaredNear(node, camera) <= RIBBON_NEAR_RANGE;
}

// Whether the node projects onto the 320 x 240 area, seen at half scale from the eye.
bool OnScreen(const LineNode* node, const FixedMatrix& camera) {
    // Halving all three components leaves the projected point where it was and lets 16 bits cover
    // twice the distance. RibbonPoints must have set the camera's rotation without a translation,
    // since the eye is already subtracted here.
    const ShortVector half{Low16(WrapSub(node->X, camera.T.x) / 2),
                           Low16(WrapSub(node->Z, camera.T.y) / 2),
                           Low16(WrapSub(node->Y, camera.T.z) / 2)};
    int16_t screen[2];
    if (TransformPointPersp(half, screen) == 0) return false;
    return screen[0] >= 0 && screen[0] <= 320 && screen[1] >= 0 && screen[1] <= 240;
}

template <typename Move>
const LineNode* Repeat(const LineNode* node, int32_t times, Move move) {
    for (int32_t k = 0; k < times; ++k) node = move(node);
    return node;
}

// The point midway between b and c, bent by the outer neighbours with weights of -1, 9, 9 and -1
// sixteenths: 0, 16, 32, 48 gives (9 * 48 - 48) >> 4 = 24.
int16_t Subdivide(int32_t a, int32_t b, int32_t c, int32_t d) {
    return Low16((9 * (b + c) - (a + d)) >> 4);
}
ShortVector Subdivide(const ShortVector& a, const ShortVector& b, const ShortVector& c,
                      const ShortVector& d) {
    return {Subdivide(a.x, b.x, c.x, d.x), Subdivide(a.y, b.y, c.y, d.y),
            Subdivide(a.z, b.z, c.z, d.z)};
}

}  // namespace

const LineNode* RacingSuccessor(const LineNode* node) {
    for (LineLink link : {node->Next, node->Alt1, node->Alt2}) {
        const LineNode* next = LineNodeAt(link);
        if (next != nullptr && next->Cost == 0) return next;
    }
    return node;
}

bool RibbonPoints(const LineNode* start, const FixedMatrix& camera,
                  ShortVector points[RIBBON_POINTS]) {
    if (SquaredNear(start, camera) > RIBBON_START_RANGE) return false;
    FixedMatrix view{};
    std::memcpy(view.M, camera.M, sizeof view.M);
    SetMatrix(view);
    const LineNode* p = PrevNode(start);
    if (p == nullptr) p = start;
    const LineNode* after = NextNode(p);
    if (after == nullptr) after = p;
    float lx = static_cast<float>(WrapSub(after->X, p->X) >> 4);
    float lz = static_cast<float>(WrapSub(after->Z, p->Z) >> 4);
    float vx = camera.M[2][0], vz = camera.M[2][1];
    const float ll = std::sqrt(lx * lx + lz * lz), vl = std::sqrt(vx * vx + vz * vz);
    if (ll > 0) lx /= ll, lz /= ll;
    if (vl > 0) vx /= vl, vz /= vl;
    // The cosine between the line and the view on the ground; 0.6 is about 53 degrees. Coincident
    // nodes leave the line's direction at 0, so c is 0 and the side-on case is taken.
    const float c = lx * vx + lz * vz;

    const LineNode* node = p;
    if (c > 0.6f || c < -0.6f) {
        const bool along = c > 0.6f;
        for (int32_t counter = 3; counter > 0 && OnScreen(node, camera);) {
            const LineNode* step = along ? StepBack(node) : RacingSuccessor(node);
            if (!Near(step, camera)) break;
            node = step;
            --counter;
        }
        if (along) {
            node = Repeat(node, 3, StepBack);
        } else {
            node = Repeat(node, 3, RacingSuccessor);
            // The points run in driving direction even when the view is against it, so the start
            // has to lie behind p: three steps ahead in the loop, three more and eleven back begin
            // five nodes behind.
            node = Repeat(node, 11, StepBack);
        }
    } else {
        node = Repeat(p, 5, StepBack);
    }
    // StepBack keeps to one lane, which need not be the racing lane back there; this step returns
    // to the racing line before the first point is taken.
    node = RacingSuccessor(node);
    for (int32_t k = 0; k < RIBBON_POINTS; ++k) {
        points[k] = {Low16(WrapSub(node->X, camera.T.x)), Low16(WrapSub(node->Z, camera.T.y)),
                     Low16(WrapSub(node->Y, camera.T.z))};
        node = RacingSuccessor(node);
    }
    return true;
}

void SmoothRibbon(const ShortVector points[RIBBON_POINTS], ShortVector r[32]) {
    ShortVector q[22] = {};
    for (int32_t k = 0; k <= 10; ++k) q[2 * k] = points[k];
    // Odd entries lie midway between two control points. The twelfth point, points[11], serves
    // only as the outer neighbour for k = 9.
    for (int32_t k = 1; k <= 9; ++k)
        q[2 * k + 1] = Subdivide(points[k - 1], points[k], points[k + 1], points[k + 2]);
    for (int32_t i = 0; i < 32; ++i) r[i] = ShortVector{};
    for (int32_t j = 1; j <= 15; ++j) {
        r[2 * j] = q[2 + j];
        r[2 * j + 1] = Subdivide(q[1 + j], q[2 + j], q[3 + j], q[4 + j]);
    }
}

ShortVector RibbonOffset(const ShortVector& here, const ShortVector& next) {
    const int32_t dx = Low16(next.x - here.x), dz = Low16(next.y - here.y);
    const int32_t length = SquareRoot(dx * dx + dz * dz);
    // 262144 is 64 * 4096, so the shift by 12 leaves a quarter turn of the direction, 64 long: a
    // step of (0, 128) has f = -2048 and gives (-64, 0).
    const int32_t f = length == 0 ? 0 : -262144 / length;
    return {Low16((dz * f) >> 12), Low16((-dx * f) >> 12), 0};
}

void DrawRacingLine(const LineNode* start, const FixedMatrix& camera) {
    if (start == nullptr) return;
    SetDepthBias(-0.008f);
    InitLightTable();
    ShortVector points[RIBBON_POINTS];
    if (RibbonPoints(start, camera, points)) {
        ShortVector r[32];
        SmoothRibbon(points, r);
        ShortVector offsets[32] = {};
        for (int32_t m = 2; m <= 30; ++m) offsets[m] = RibbonOffset(r[m], r[m + 1]);
        // Each quad ends on the same two corners the next one starts from, so the ribbon has no
        // gaps. The offset at r[30] is the reason r[31] is worked out.
        for (int32_t m = 2; m <= 29; ++m) {
            const ShortVector& a = r[m];
            const ShortVector& b = r[m + 1];
            const ShortVector& oa = offsets[m];
            const ShortVector& ob = offsets[m + 1];
            const int16_t quad[4][4] = {
                {Low16(a.x - oa.x), Low16(a.y - oa.y), a.z, 0},
                {Low16(b.x - ob.x), Low16(b.y - ob.y), b.z, 0},
                {Low16(a.x + oa.x), Low16(a.y + oa.y), a.z, 0},
                {Low16(b.x + ob.x), Low16(b.y + ob.y), b.z, 0},
            };
            DrawSpriteModelTurned(quad, RacelineSprite, RIBBON_LIGHT);
        }
    }
    SetDepthBias(0.0f);
}
