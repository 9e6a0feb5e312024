// Stand-ins for car-to-car contact, the computer cars' pit-stop requests and the wing debris until
// they exist: nothing touches, no computer car stops, no wing flies.
#include "race/car_contact.h"

int32_t ContactComputerCars(int32_t) {
    return 0;
}

void CollideCarWithCars(CarBody&, CarBody*, int32_t, int32_t, void (*)()) {}

void CarContactCallback() {}

void UpdateComputerPitStops(int32_t) {}

void SpawnFrontWingDebris(int32_t) {}

void SpawnRearWingDebris(int32_t) {}
