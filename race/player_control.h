// Human car control: a player's pad (digital pad or keyboard, or an analogue joystick) turned
// into steering, throttle and brake with the driving aids, the car moved one step, the gears
// changed, the tyres worn, and a hard hit on a wall taken by a wing.
#pragma once

#include <cstdint>

#include "platform/pad_packet.h"
#include "race/car.h"

// The angle of the last wall scrape, for the scrape sound.
extern int32_t ScrapeAngle;

// One step of a player's car.
void ControlPlayerCar(int32_t car);
// The two control routines: digital pads and keys, and the analogue joystick.
void PadCarControl(int32_t car);
void JoystickCarControl(int32_t car);

// The steering correction toward the racing line the steering assist adds; sets the player's
// AidMode (2, and no correction, on the pit side of the pit-lane stretch).
int32_t SteerAssist(int32_t car);
// The same kind of correction with the easy level's constants, from the body's own position.
int32_t LineSteerCorrection(int32_t car);

// Automatic gears and the gear buttons, then first gear after a wall hit.
void ChangeGear(int32_t car, int32_t throttle);

// A raw analogue packet mapped through a player's calibration (steering maximum and dead zone,
// the pedals' maxima).
void AnalogueCalibrate(PadPacket& packet, int32_t player);

// The buttons a car's player holds this step (bit set while pressed), from CurrentPads; with
// SELECT held the four face buttons do nothing.
uint16_t PlayerCarButtons(const Car& car);
