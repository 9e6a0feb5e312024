// The menus' two-voice rings and the race's mute and restore.
#include "sound/menu_sounds.h"

#include "race/game_vars_block.h"
#include "platform/game_record.h"
#include "sound/commentary_tick.h"
#include "sound/sound_driver.h"
#include "sound/voices.h"

// Plays short menu sounds from six two-voice rings, and silences and restores the race's sound
// groups. A setup call fills the rings with voices of the loaded bank; each play call takes the
// current voice and turns the ring, so successive sounds alternate. The rings hold plain pointers
// into the bank, so they must be cleared or refilled when it changes. Muting and restoring do
// nothing while SoundOn is 0, and touch the commentary only in commentary mode.
VoiceRing CursorRing{}, SelectRing{}, VolumeTestRing{};
VoiceRing ClickRing{}, RefuseRing{}, MoveRing{};

namespace {

VoiceRing RingOf(const int32_t numbers[2]) {
    return VoiceRing{{BankVoice(numbers[0]), BankVoice(numbers[1])}, 0};
}

// The ring's voice to play now, the ring turned to the other one; nullptr when it is empty.
Voice* Turn(VoiceRing& ring) {
    // With Index 0, slot 0 is returned and 1 is stored for the next call. The ring turns even past
    // an empty slot, so a half-filled ring sounds on every second call.
    const uint8_t index = ring.Index & 1;
    ring.Index = static_cast<uint8_t>(index ^ 1);
    return ring.Voices[index];
}

void FireOnce(VoiceRing& ring) {
    if (Voice* voice = Turn(ring)) PlayVoiceOnce(*voice);
}

// The voice may still be ringing from two calls earlier, so it is stopped before it plays again.
void Restart(VoiceRing& ring, int32_t left) {
    Voice* voice = Turn(ring);
    if (voice == nullptr) return;
    StopVoice(*voice);
    PlayVoice(*voice);
    SetVoicePan(*voice, left, 15);
}

bool CommentaryMode() {
    return GameVars.Sound == RACE_AUDIO_COMMENTARY;
}

}  // namespace

void SetMenuSoundRings(const int32_t click[2], const int32_t move[2], const int32_t refuse[2]) {
    ClickRing = RingOf(click);
    MoveRing = RingOf(move);
    RefuseRing = RingOf(refuse);
}

void SetRaceMenuSoundRings() {
    CursorRing = RingOf(RACE_CURSOR_VOICES);
    SelectRing = RingOf(RACE_SELECT_VOICES);
    VolumeTestRing = RingOf(RACE_VOLUME_TEST_VOICES);
    RefuseRing = RingOf(RACE_REFUSE_VOICES);
    // Emptied rings make PlayClickSound and PlayMoveSound do nothing during the race.
    ClickRing = VoiceRing{};
    MoveRing = VoiceRing{};
    for (const VoiceRing* ring : {&CursorRing, &SelectRing, &VolumeTestRing, &RefuseRing})
        for (Voice* voice : ring->Voices)
            if (voice) SetVoiceGroup(*voice, SOUND_GROUP_MENU);
}

void ClearMenuSoundRings() {
    for (VoiceRing* ring :
         {&CursorRing, &SelectRing, &VolumeTestRing, &ClickRing, &RefuseRing, &MoveRing})
        *ring = VoiceRing{};
}

void PlayCursorSound() {
    FireOnce(CursorRing);
}

void PlaySelectSound() {
    FireOnce(SelectRing);
}

void PlayVolumeTestSound(int32_t volume) {
    Voice* voice = Turn(VolumeTestRing);
    if (voice == nullptr || SoundOn.load() == 0) return;
    // Clamped before the narrowing cast, which would otherwise wrap 256 to 0.
    voice->Volume = static_cast<uint8_t>(volume < 0 ? 0 : (volume > 255 ? 255 : volume));
    PlayVoiceOnce(*voice);
}

void PlayClickSound(int32_t left) {
    Restart(ClickRing, left);
}

void PlayRefuseSound(int32_t left) {
    Restart(RefuseRing, left);
}

void PlayMoveSound(int32_t left) {
    Restart(MoveRing, left);
}

void MuteRaceSound(int32_t clearQueue) {
    if (SoundOn.load() == 0) return;
    SetGroupVolume(SOUND_GROUP_CAR, 0);
    SetGroupVolume(SOUND_GROUP_AMBIENT, 0);
    if (!CommentaryMode()) return;
    if (CommentaryVoice.Playing && clearQueue == 0) SetVoiceVolume(CommentaryVoice, 0);
    SpeechQueueTickOn.store(0);
    StoreGroupVolume(SOUND_GROUP_SPEECH, 0);
    if (clearQueue) ClearPhraseQueue();
}

void RestoreRaceVolumes() {
    if (SoundOn.load() == 0 || Record == nullptr) return;
    // Levels are read from the record, not saved at muting, so a setting changed meanwhile takes
    // effect here.
    SetGroupVolume(SOUND_GROUP_CAR, PercentTo255(Record->InCarVolume));
    SetGroupVolume(SOUND_GROUP_AMBIENT, PercentTo255(Record->AmbientVolume));
    if (!CommentaryMode()) return;
    const int32_t c = PercentTo255(Record->CommentaryVolume);
    // The group first, so that a phrase silenced by the pause comes back at its level.
    StoreGroupVolume(SOUND_GROUP_SPEECH, c);
    if (CommentaryVoice.Playing) {
        SetVoiceVolume(CommentaryVoice, c);
    } else {
        CommentaryVoice.Volume = static_cast<uint8_t>(c);
    }
    // The tick resumes last, once the speech level is back.
    SpeechQueueTickOn.store(1);
}
