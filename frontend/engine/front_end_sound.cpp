// The front end's table of sound calls, silent until the sound layer fills it in.
#include "frontend/engine/front_end_sound.h"

#include "sound/cd_audio.h"
#include "sound/mixer.h"

namespace {

int32_t NoSound(const char*, const char*, int32_t, int32_t) {
    return 0;
}
int32_t NoVoices() {
    return 0;
}
// Without the sound layer there is no commentary to load, and none that failed to: the menus
// tell of a spoilt commentary index only when one was read.
int32_t NoCommentary(const char*, const char*) {
    return 1;
}
void Nothing() {}
void NothingFor(int32_t) {}
void NothingFor2(int32_t, int32_t) {}
void NothingFor3(int32_t, int32_t, int32_t) {}
void NoRings(const int32_t*, const int32_t*, const int32_t*) {}
void NoPlaylist(const int8_t*, int32_t, int32_t) {}
int32_t NotPlaying(int32_t) {
    return 0;
}
uint32_t NoPhrase(int32_t) {
    return 0;
}
// The answer is busy, not idle, so a caller that waits for 1 before it speaks queues nothing.
int32_t NotIdle() {
    return 0;
}
int32_t NotQueued(int32_t, uint32_t) {
    return 0;
}

}  // namespace

// Gives each entry a function, so callers need no null test. A field added to the struct needs a
// line here too, or the {} leaves it null.
FrontEndSoundTable SilentFrontEndSound() {
    FrontEndSoundTable table{};
    table.StartSound = NoSound;
    table.StopSound = Nothing;
    table.SetReverbDepth = NothingFor;
    table.BankVoiceCount = NoVoices;
    table.SetVoiceGroup = NothingFor2;
    table.SetVoiceExtraFlags = NothingFor2;
    table.SetMenuSoundRings = NoRings;
    table.PlayClickSound = NothingFor;
    table.PlayRefuseSound = NothingFor;
    table.PlayMoveSound = NothingFor;
    table.PlayVoiceOnce = NothingFor;
    table.PlayVoice = NothingFor;
    table.StopVoice = NothingFor;
    table.SetVoicePitch = NothingFor2;
    table.SetVoicePan = NothingFor3;
    table.SetAllGroupVolumes = NothingFor;
    table.SetGroupVolume = NothingFor2;
    table.ServiceCommentary = Nothing;
    // The mixer's own function: converting sample pieces goes on even with the rest of the table
    // silent.
    table.ConvertNextSamplePiece = ConvertNextSamplePiece;
    table.ResetCommentary = Nothing;
    table.OpenCommentary = NoCommentary;
    table.SetupPhraseGroups = NothingFor3;
    table.SetupCommentaryDecoder = Nothing;
    table.SetMusicPlaylist = NoPlaylist;
    table.SetCDVolume = NothingFor;
    table.StopCDAudio = StopCDAudio;
    table.PlayMusicTrackSingle = NothingFor;
    table.PauseCDAudio = Nothing;
    table.ResumeCDAudio = Nothing;
    table.ResumePreservedCDAudio = Nothing;
    table.ClearPhraseQueue = Nothing;
    table.SetCommentaryVolume = NothingFor;
    table.SetMusicSuppressed = NothingFor;

    table.VoicePlaying = NotPlaying;
    table.PreserveCDPosition = Nothing;
    table.PreviewPhrase = NoPhrase;
    table.CommentaryIdle = NotIdle;
    table.SayPhrase = NotQueued;
    return table;
}

FrontEndSoundTable FrontEndSound = SilentFrontEndSound();

// The pitch is set after the voice has started, so it applies to the new playing and not to the
// one just stopped.
void RestartVoice(int32_t voice, int32_t pitch) {
    FrontEndSound.StopVoice(voice);
    FrontEndSound.PlayVoice(voice);
    FrontEndSound.SetVoicePitch(voice, pitch);
}
