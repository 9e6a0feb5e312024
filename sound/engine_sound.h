// The sounds of the race itself: the heard car's engine as three looped layers that cross-fade
// and follow the revs, its revs and sound gear, the tyre squeal, the bump, the gravel rattle and
// the rumble off the track, the crowd, and the engines of the nearest other cars with their
// blips on the grid.
#pragma once

#include <cstdint>

#include "engine3d/geometry.h"
#include "race/car.h"

// Voices of the race bank.
constexpr int32_t GRID_BLIP_VOICE = 2;  // a ring of four: voices 2 to 5
constexpr int32_t GRID_BLIP_RING = 4;
constexpr int32_t CROWD_VOICE = 10;
constexpr int32_t ENGINE_HIGH_VOICE = 19;
constexpr int32_t OPPONENT_VOICE = 20;  // the ring of opponents' engines: voices 20 to 27
constexpr int32_t OPPONENT_VOICE_LIMIT = 2;
constexpr int32_t OFF_TRACK_VOICE = 28;
constexpr int32_t BUMP_VOICE = 30;
constexpr int32_t ENGINE_MIDDLE_VOICE = 33;
constexpr int32_t GRAVEL_VOICE = 40;
constexpr int32_t SQUEAL_VOICE = 45;
constexpr int32_t ENGINE_LOW_VOICE = 48;

constexpr int32_t CROWD_SOURCE_COUNT = 4;
constexpr int32_t ENGINE_BAND_COUNT = 6;

// Surface flag of the surface sounds.
enum : int32_t { SURFACE_ON_TRACK = 0, SURFACE_OFF_TRACK = 1, SURFACE_GRAVEL = 2 };

// The engine of the heard car and its tuning (set for every session by ResetEngineSound).
struct EngineSoundState {
    int32_t L0, L2, L4;  // levels of the low, middle and high layers, 0..255
    int32_t P0, P2, P4;  // their pitches, 256 the recorded rate
    int32_t Master;      // 0..255
    int32_t BandLimits[ENGINE_BAND_COUNT];
    int32_t BandScale;
    int32_t LowTop, MiddleTop;               // the low and middle layers' top pitches
    int32_t HighBaseLow, HighBase, HighTop;  // high layer's base: bands 0-1, 2-5, 6
    int32_t LevelDivisor;                    // K
    uint32_t FrameCounter;                   // +1 per engine or tyre update
};
extern EngineSoundState EngineSound;

// What the race sound keeps of each car beside its revs (Car.EngineRevs).
struct CarEngineSound {
    uint16_t RevsDivisor;  // 32 at the start, down to 2
    uint16_t RevsCounter;  // 2..48
};
extern CarEngineSound CarEngineSounds[MAX_CARS];

// The camera the race is heard from, in world order (x, ground z, height), its yaw (4096 a
// turn) and the camera preset in use (0 the first); in the trackside view also the trackside
// camera itself, from which the other cars are heard. The race program sets it for every step.
struct SoundView {
    LongVector Eye;
    int32_t Yaw;
    int32_t Preset;
    LongVector TrackEye;
};
extern SoundView RaceSoundView;

// Who hears: a position and velocity in world order and a heading (4096 a turn).
struct SoundListener {
    LongVector Position;
    LongVector Velocity;
    int32_t Heading;
};

// What is heard: a position and velocity in world order, a level and a pitch.
struct SoundSource {
    LongVector Position;
    LongVector Velocity;
    int32_t Level;
    int32_t Pitch;
};
extern SoundSource CrowdSources[CROWD_SOURCE_COUNT];

// The sound gear of the heard car; the opponent voices in use; the next voice of the grid blips.
extern int32_t SoundGear;
extern uint16_t OpponentVoiceCount;
extern int32_t GridBlipIndex;

// The tuning values, the master level 0, the frame counter 0 and the blip ring at its start;
// every car's revs divisor 32 and counter 2. Once per session, before the first update.
void ResetEngineSound();
// The crowd sources from the circuit's crowd points, at the level of the session.
void SetupCrowdSources(int32_t session);

// The race sound's own random numbers, 0..n - 1 (never the race's generator: the sound must not
// change the race).
int32_t SoundRandom(int32_t n);

// The distance from the eye to the car in units of 32, at most 512.
int32_t CarSoundDistance(const LongVector& eye, const Car& car);

// The gear of a car going at `speed` by the sound gear's speed limits (1 to 6): the gear heard
// for a computer car, and the one the head-up display shows for it.
int32_t GearFromSpeed(int32_t speed);
// The gear heard for the car: from its speed for a computer car and for a human car before its
// player is released, else its own gear. A change of the gear from the speed sets the car's
// gear-change value.
int32_t ComputeSoundGear(int32_t car);
// The car's revs for gear g, kept in Car.EngineRevs.
int32_t ComputeEngineRevs(int32_t car, int32_t gear);
// The three engine layers, the crowd and (for the watched human car) the surface sounds, for revs
// r, gear-change value n, pedal state p and half the camera's distance e.
void UpdateEngineSound(int32_t car, int32_t revs, int32_t gearChange, int32_t pedal,
                       int32_t halfDistance);
// The master level and the layers' levels and pitches of revs r.
void EngineMix(int32_t revs, int32_t pedal, int32_t halfDistance);
// The layers' levels and pitches by the band of the revs; starts or stops the low layer.
void EngineLayers(int32_t revs);

// The tyre and surface sounds of the watched human car where no engine update runs (the
// trackside cameras): the squeal, the bump and the surface sounds at camera distance d.
void UpdateTyreSounds(int32_t car, int32_t distance, bool touching);
// The squeal, for the watched human car at camera distance d (touching: against another car).
void TyreSqueal(const Car& car, int32_t distance, bool touching);
// The bump of a contact with another car, and its commentary event.
void BumpSound(int32_t car, int32_t distance, bool touching);
// The surface sounds; the flag ends 0 on the track, 1 off it, 2 on gravel.
void GravelSound(const CarBody& body, int32_t distance, int32_t& surfaceFlag);
void OffTrackSound(const CarBody& body, int32_t distance, int32_t& surfaceFlag);
void ClearSurfaceFlag(const CarBody& body, int32_t distance, int32_t& surfaceFlag);

// The Doppler pitch of a source, or `last` when the two close too fast for it (the denominator
// 0 or below).
int32_t DopplerPitch(int32_t sourcePitch, int32_t distance, int64_t dot, int32_t last);
// The crowd voice placed from the nearest of the four sources.
void PlaceCrowdSound(int32_t voice, const SoundListener& listener,
                     const SoundSource sources[CROWD_SOURCE_COUNT]);
// The engines of the nearest other cars heard from a position with the velocity of a body.
void UpdateOpponentSounds(const CarBody* listenerBody, const LongVector& position,
                          int32_t excludedCar, int32_t falloff, int32_t panWidth);
// The OpponentVoiceCount cars nearest to the position, nearest first; -1 in empty slots.
void NearestCars(int32_t excludedCar, int32_t list[OPPONENT_VOICE_LIMIT],
                 const LongVector& position);
// One voice placed from a moving source; before the start it may fire a grid blip.
void PlaceMovingSound(int32_t voice, const SoundListener& listener, const SoundSource& source);
