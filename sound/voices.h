// Voices, volume groups and sound banks: the layer between the sound driver and everything that
// makes a noise. One bank is loaded per program (front end, race, hiscore entry); each bank entry
// becomes one or more voices, addressed by their fixed position in the bank. A channel's level is
// always the voice's volume scaled by its group's volume.
//
// Every operation does nothing (and answers 0) while the driver is off: the game then runs silent.
#pragma once

#include <cstdint>

#include "host/window.h"

// Volume groups.
constexpr uint8_t SOUND_GROUP_AMBIENT = 0;
constexpr uint8_t SOUND_GROUP_CAR = 1;
constexpr uint8_t SOUND_GROUP_MENU = 2;
constexpr uint8_t SOUND_GROUP_SPEECH = 3;
constexpr uint32_t SOUND_GROUP_COUNT = 4;

// Sound-timer ticks between the end of a phrase and the start of the next.
constexpr int8_t SPEECH_GAP_TICKS = 24;

struct Voice {
    uint32_t SampleId;    // shared by every voice of the bank entry
    int32_t Channel;      // the handle of the last PlayVoice; -1 never started or fired once
    uint8_t FlagsGroup;   // bits 0-3 the play flags, bits 4-7 the volume group
    uint8_t Priority;     // 1: always among the channels mixed
    uint8_t Playing;      // 1 after PlayVoice; a sample that ends by itself leaves it at 1
    uint8_t ExtraFlags;   // play flags or'ed into every start
    uint8_t Volume;       // 0..255
    uint8_t Left, Right;  // 0..30 (15/15 centre)
    uint8_t OwnsSample;   // 1: unload the sample before the voice gets another
    uint16_t Pitch;       // 256 the recorded rate; 1..2047

    uint8_t Flags() const { return FlagsGroup & 0x0F; }
    uint8_t Group() const { return static_cast<uint8_t>(FlagsGroup >> 4); }
};

struct SoundStateBlock {
    uint32_t EndedCount;  // samples that ended
    uint16_t GroupVolume[SOUND_GROUP_COUNT];
    uint16_t FalloffDistance;
    uint16_t PanWidth;
    int8_t SpeechGap;  // ticks before the next phrase may start; -1 idle
    uint8_t CrashSoundDelay;
    uint8_t BumpSoundDelay;
    uint8_t** PoolTopAddress;
};

extern SoundStateBlock SoundState;
extern SoundStateBlock* SoundStatePointer;
// The bank's voices in bank order (in the pool), its entry and voice counts; the commentary voice
// outside the bank.
extern Voice* Voices;
extern uint16_t BankEntryCount;
extern uint16_t BankVoiceCount;
extern Voice CommentaryVoice;

// The sound screens' slider values and the like pass volumes as percentages.
constexpr int32_t PercentTo255(int32_t percent) {
    return percent * 255 / 100;
}

// Starts the driver with a bank: 1, or 0 (the driver could not start, or the bank did not load
// completely: the driver then stays up).
int32_t StartSound(host::WindowHandle window, const char* setName, const char* bankName,
                   int32_t rate, int32_t speakerMode, uint8_t** poolTopAddress);
// Every voice stopped and its sample unloaded, the effect removed, the driver shut down; the menu
// sound rings emptied. 1, or 0 with sound off.
int32_t StopSound();
// Before the pool changes hands (each program resets it as it starts, the control loop before
// the credits): the sound stopped as StopSound does, once a mixing pass under way is over, and
// the commentary's blocks forgotten. A program that left without its tear-down (the menus, when
// the credits are chosen) leaves nothing of the sound working in the next program's memory.
void ReleaseSoundPool();
// 1 when every voice the bank's header announces was made.
int32_t LoadSoundBank(const char* setName, const char* bankName);
// The driver's end callback (sound timer's thread).
void SampleEndCallback(int32_t channel);

void InitVoice(Voice& voice, uint32_t sampleId, uint16_t pitch, uint8_t volume, uint8_t left,
               uint8_t right, uint8_t priority, uint8_t extraFlags);
void SetVoiceGroup(Voice& voice, uint8_t group);
void SetAllVoicesGroup(uint8_t group);
void SetVoiceFlags(Voice& voice, uint8_t flags);
void SetAllVoicesFlags(uint8_t flags);

// 1 when the channel started.
int32_t PlayVoice(Voice& voice);
// Fires the sound once (never looping): it cannot be stopped or changed afterwards.
void PlayVoiceOnce(Voice& voice);
// 1 when the voice was playing.
int32_t StopVoice(Voice& voice);
void StopAllVoices();

// Only while the voice plays.
void SetVoiceVolume(Voice& voice, int32_t volume);
void AddVoiceVolume(Voice& voice, int32_t delta);
void SetVoicePan(Voice& voice, int32_t left, int32_t right);
// Stored on idle voices too (for the next PlayVoiceOnce); 1..2047, other pitches keep the old one.
void SetVoicePitch(Voice& voice, int32_t pitch);

void SetGroupVolume(int32_t group, int32_t volume);
void SetAllGroupVolumes(int32_t volume);
void AddGroupVolume(int32_t group, int32_t delta);
// Stores a group's volume without re-levelling its playing voices.
void StoreGroupVolume(int32_t group, int32_t volume);

// The effect switches: the race's tunnel echo and the front end's hall.
void TurnReverbOn();
void TurnReverbOff();
void SetReverbDepth(int32_t depth);

// The bank voice of that number, or nullptr when the bank has none (or sound is off).
Voice* BankVoice(int32_t number);
