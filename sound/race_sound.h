// The race's sound: the race bank brought up with a role and a volume group for every voice, the
// sound of each session set up, and the per-step update that drives the heard car's engine, its
// tyres and surfaces, the crowd and the other cars from the car-relative view or the trackside
// cameras; the CD music of the circuit.
#pragma once

#include <cstdint>

struct Voice;

constexpr const char* RACE_BANK_SET = "GMSOUND";
constexpr const char* RACE_BANK_NAME = "KESTREL5";
constexpr int32_t RACE_SOUND_RATE = 22050;
constexpr int32_t RACE_RING_VOICES = 8;
// The commentary waits this long after the start before it says anything of the race; the
// engines and the crowd stay silent for the race clock's first second.
constexpr uint32_t COMMENTARY_HOLD_MS = 2000;

// One row of the race bank's voice roles: voices first..last, their volume group and the play
// flags or'ed into every start.
struct RaceVoiceRole {
    int32_t First, Last;
    uint8_t Group;
    uint8_t ExtraFlags;
};
constexpr uint32_t RACE_VOICE_ROLE_COUNT = 15;
extern const RaceVoiceRole RaceVoiceRoles[RACE_VOICE_ROLE_COUNT];

// The rings of the race bank: grid blips (voices 2 to 9), crowd (10 to 17, only the first is
// used) and opponents' engines (20 to 27, the first OpponentVoiceCount used).
extern Voice* GridBlipRing[RACE_RING_VOICES];
extern Voice* CrowdRing[RACE_RING_VOICES];
extern Voice* OpponentRing[RACE_RING_VOICES];

// What runs of the race's looped voices.
struct RaceSoundBlock {
    uint8_t EngineStarted;  // the three engine layers play
    uint8_t CrowdStarted;   // the crowd and the opponents' engines play
};
extern RaceSoundBlock RaceSound;

// Makes UpdateRaceSound the race step's sound of the listener car.
void InstallRaceSound();
// Once per race, by the race display's set-up: the driver with the race bank at the record's
// effect mode, the voices' roles, groups and rings, and in the commentary mode the commentary
// opened with the phrase groups of the race's language. With sound off only the state is set.
void InitRaceSound();
// At each session's start, once the cars stand on the grid: everything stopped, the groups at the
// record's volumes, the engine's tuning, the engine layers, crowd and opponents started silent,
// the crowd points of the circuit at the session's level, the commentary memory primed from the
// watched car.
void SetupCarSound();
// Every game step for the local player's car c with its pedal state (1 throttle, 2 brake): the
// commentary's triggers, then the engine, tyres, surfaces, crowd and other cars as the view
// hears them. With sound off it still works out the heard car's gear and revs for the rev
// counter (GameVars.EngineRevs).
void UpdateRaceSound(int32_t car, int32_t pedal);
// When the circuit is loaded, in the music mode: the record's play list from the race program's
// music position (musicIndex) and its track played.
void SetupRaceMusic(int32_t musicIndex);
// The music number of the race: the round - 1 for circuits in the record's order, else the
// circuit's number, -1 for none.
int32_t RaceMusicNumber();
