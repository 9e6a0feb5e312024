// Car-to-car contact: the computer cars' pass over the track order, which pushes close pairs of
// drivers apart, and the human cars' test against every other body with a two-level tree of
// bounding circles, with the effects of a blow and the response that moves the bodies apart.
#pragma once

#include <cstdint>

#include "race/car.h"
#include "race/debug_lines.h"
#include "race/wing_damage.h"  // the wing and pit-stop routines the race step calls

struct CarAI;

// One entry of a circle list. X across the car, Y along its up axis, Z along it; after
// TransformCircles the first two words hold the world x and z offsets. W is radius x 32 plus the
// child offset (low 5 bits: entries from here to the first child, 0 for a leaf); 0 ends a list.
struct ContactCircle {
    int16_t X, Y, Z;
    uint16_t W;
};
static_assert(sizeof(ContactCircle) == 8);

constexpr int32_t CAR_CIRCLE_COUNT = 14;
// The same tree for every car: a front and a rear half, each over its wheels and body circles.
extern const ContactCircle CarCircleTree[CAR_CIRCLE_COUNT];

// Rounds of crash sound still held back after a crash sound (shared by both linked machines, so
// that the pitch draws come alike whether or not a machine plays sound).
extern uint8_t CrashSoundPause;
// Where the sound plays the crash: the other car of the contact and the pitch drawn (256 plays
// the sample at its recorded rate). Null while the sound does not run.
extern void (*CrashSoundHook)(int32_t car, int32_t pitch);

// The computer-car pass over the first n cars of the track order, after the line speed caps.
int32_t ContactComputerCars(int32_t n);
// Pushes two computer drivers apart (a the car ahead in track order) and caps the speed of the
// one behind.
int32_t PushApartComputerCars(CarAI& a, CarAI& b);

// Tests one body against count bodies laid out stride bytes apart from the first one, calling
// callback for each other body it touches (Contact holds the other body, its index, the push and
// the number of circle contacts).
void CollideCarWithCars(CarBody& body, CarBody* first, int32_t count, int32_t stride,
                        void (*callback)());
// The response to a human car's contact (the tested car is CurrentCar).
void CarContactCallback();
// Damage, tyre wear, contact counters, commentary and the crash sound of car a hitting car b.
void CarContactEffects(int32_t a, int32_t b);
// Where a blow lands by the bearing of the other car (0 ahead, 2048 behind): on the tested car
// the front, the rear or the sides (the tyres); on the other car only the front or the rear half.
// A bearing of exactly 3696 lands nowhere.
enum ContactZone : int32_t { ZONE_NONE, ZONE_FRONT, ZONE_REAR, ZONE_SIDE };
ContactZone TestedCarZone(int32_t bearing);
ContactZone OtherCarZone(int32_t bearing);
// Moves Contact.BodyA and Contact.BodyB apart by strength each along the line between them.
void SeparateCars(int32_t strength);

// The circle-tree routines. TransformCircles turns count entries through the current matrix into
// world offsets (x into X, z into Y, W copied).
void TransformCircles(const ContactCircle* source, ContactCircle* destination, int32_t count);
int32_t CirclesOverlap(const ContactCircle& p, const ContactCircle& q, int32_t r);
// 1, and adds to push, when c and b are within r.
int32_t CirclePush(const ContactCircle& c, const ContactCircle& b, int32_t r, LongVector& push);
void CollideCircleTrees(const ContactCircle* circle, const ContactCircle* list);
void CollideListWithCircle(const ContactCircle* list, const ContactCircle* circle);

// Routines the race does not call. A computer car's two end points `length` ahead of and behind
// its position along its heading (front in out[0], rear in out[1]; x in .x, z in .y).
void CarEndPoints(const CarAI& ai, LongVector out[2], int32_t length);
// The push-apart of one pair of end points p and q closer than r: a push along q - p that is
// 4096 r / (r + 1) at no distance and falls to 0 at r, summed in 16 bits with a count. 1 when
// the points touch.
struct EndPushSum {
    int16_t X = 0, Z = 0;
    int32_t Count = 0;
};
int32_t AccumulateEndPush(const LongVector& p, const LongVector& q, int32_t r, EndPushSum& sum);
// Contact.Push and Contact.Count for two transformed lists: every circle of a against every
// circle of b, descending into children.
void CollideCircleLists(const ContactCircle* a, const ContactCircle* b);
// The three coordinates of count entries multiplied by factor >> 12 (4096 keeps the size).
void ScaleCircleList(ContactCircle* list, int32_t count, int32_t factor);
// A response that throws the bodies apart: Contact.BodyB moved by twice and Contact.BodyA back by
// once Contact.Push, the two set Contact.Separation apart when closer, the velocities blended by
// Contact.VelocityBlend towards their mean (the vertical ones towards 0), and the part of their
// relative velocity that closes along the push turned round.
void ElasticContactResponse();
// A circle as a diamond on the screen at (320 + x / 4, 240 + z / 4), a quarter of its radius
// across: the four lines, and the drawing of them.
void CircleDebugDiamond(const ContactCircle& circle, ScreenLineRecord out[4]);
void DrawCircleDebug(const ContactCircle& circle);
// The older computer-car pass over the first n cars of the track order: each pair of computer
// cars of which one moves, within 512 along and 256 across, is pushed apart by ((dx, dz) f >> 12) /
// 64 with f = 2682880 / max(100, (dx^2 + dz^2) >> 8), and a free car of the pair races again.
int32_t RepelComputerCars(int32_t n);
// The driver's heading turned to the bearing of (x, z) moved on by its speed along the heading.
void HeadingTowardsMove(CarAI& ai, int32_t x, int32_t z);
