// The menus' short sounds (selection moves, choices, refusals, volume tries), each from a ring of
// two bank voices used in turn so that a new sound can start while the last one still rings; and
// the race sound silenced for the pause menu and brought back afterwards.
#pragma once

#include <cstdint>

struct Voice;

// Two voices of the current bank and the one to play next (0 or 1).
struct VoiceRing {
    Voice* Voices[2];
    uint8_t Index;
};

extern VoiceRing CursorRing, SelectRing, VolumeTestRing;  // the race's
extern VoiceRing ClickRing, RefuseRing, MoveRing;          // the front end's, or the race's refusal

// Voices of the race bank in the race's rings.
constexpr int32_t RACE_CURSOR_VOICES[2] = {34, 35};
constexpr int32_t RACE_SELECT_VOICES[2] = {43, 44};
constexpr int32_t RACE_VOLUME_TEST_VOICES[2] = {49, 50};
constexpr int32_t RACE_REFUSE_VOICES[2] = {36, 37};

// The front end's and the hiscore entry's rings, from voice numbers of the loaded bank (a number
// the bank does not hold leaves that side of the ring silent); indices back to 0.
void SetMenuSoundRings(const int32_t click[2], const int32_t move[2], const int32_t refuse[2]);
// The race's rings, its refusal ring among them, from the race bank, with their voices in the
// menu group (call it after the race has given its voices their groups).
void SetRaceMenuSoundRings();
// Every ring empty: their voices lived in a bank that is gone.
void ClearMenuSoundRings();

void PlayCursorSound();
void PlaySelectSound();
void PlayVolumeTestSound(int32_t volume);
// left: the pan level, 7 for a step to the left, 23 to the right, 15 centred.
void PlayClickSound(int32_t left);
void PlayRefuseSound(int32_t left);
void PlayMoveSound(int32_t left);

// clearQueue 0 (the pause menu) keeps the commentary's waiting phrases; 1 (a session's end)
// empties the queue and lets a phrase already playing finish.
void MuteRaceSound(int32_t clearQueue);
void RestoreRaceVolumes();
