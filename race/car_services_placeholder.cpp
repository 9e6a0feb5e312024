// Stand-ins for the damage rules and the race clock's player records until they exist: what the
// stepped car and the surface grip call of them.
#include "race/car_fuel.h"
#include "race/surface_grip.h"

void AddFrontWingDamage(int32_t car, int32_t amount) {
    Cars[car].FrontWingDamage = static_cast<int16_t>(Cars[car].FrontWingDamage + amount);
}

PlayerRaceState PlayerRaceStates[2];
