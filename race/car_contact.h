// Car-to-car contact: the computer cars' pass over the track order, which pushes close pairs of
// drivers apart, and the human cars' test against every other body with a two-level tree of
// bounding circles, with the effects of a blow and the response that moves the bodies apart.
#pragma once

#include <cstdint>

#include "race/car.h"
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
