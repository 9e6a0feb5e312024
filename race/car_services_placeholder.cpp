// Stand-in for the damage rules until they exist: what the surface grip calls of them.
#include "race/car_fuel.h"
#include "race/surface_grip.h"

void AddFrontWingDamage(int32_t car, int32_t amount) {
    Cars[car].FrontWingDamage = static_cast<int16_t>(Cars[car].FrontWingDamage + amount);
}

void AddRearWingDamage(int32_t car, int32_t amount) {
    Cars[car].RearWingDamage = static_cast<int16_t>(Cars[car].RearWingDamage + amount);
}
