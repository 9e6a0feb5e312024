// The front end's sound calls on the sound layer: voices by their number in the loaded bank (a
// number the bank does not hold does nothing), the menu rings, the groups and the CD music.
#include "program/front_end_sound_wiring.h"

#include <atomic>

#include "platform/control_words.h"
#include "platform/memory_pool.h"
#include "sound/cd_audio.h"
#include "sound/commentary.h"
#include "sound/commentary_tick.h"
#include "sound/menu_sounds.h"
#include "sound/mixer.h"
#include "sound/voices.h"

namespace {

// Fits the sound layer's functions to the signatures in the front end's sound table. The voice
// wrappers look a number up with BankVoice and act only on a non-null result, while others supply
// shared state such as MainWindow and Pool.PoolTop, drop arguments or reduce a result to 0 or 1.
// SoundLayerFrontEndSound starts from the silent table and replaces its entries, so the front end
// reaches these wrappers through the table it returns.
int32_t Start(const char* setName, const char* bankName, int32_t rate, int32_t speakerMode) {
    return StartSound(MainWindow, setName, bankName, rate, speakerMode, &Pool.PoolTop);
}

void Stop() {
    StopSound();
}

// The count is read at the time of the call, so a later call sees a changed value.
int32_t VoiceCount() {
    return BankVoiceCount;
}

void GroupOf(int32_t voice, int32_t group) {
    // A negative group is refused, as the cast to a byte would turn -1 into 255.
    if (Voice* v = BankVoice(voice); v && group >= 0)
        SetVoiceGroup(*v, static_cast<uint8_t>(group));
}

void ExtraFlagsOf(int32_t voice, int32_t flags) {
    // Only the low four bits are kept: 0x13 is stored as 3.
    if (Voice* v = BankVoice(voice)) v->ExtraFlags = static_cast<uint8_t>(flags & 0x0F);
}

void Once(int32_t voice) {
    if (Voice* v = BankVoice(voice)) PlayVoiceOnce(*v);
}

void Play(int32_t voice) {
    if (Voice* v = BankVoice(voice)) PlayVoice(*v);
}

void StopOne(int32_t voice) {
    if (Voice* v = BankVoice(voice)) StopVoice(*v);
}

void Pitch(int32_t voice, int32_t pitch) {
    if (Voice* v = BankVoice(voice)) SetVoicePitch(*v, pitch);
}

void Pan(int32_t voice, int32_t left, int32_t right) {
    if (Voice* v = BankVoice(voice)) SetVoicePan(*v, left, right);
}

int32_t Commentary(const char* cacheSet, const char* indexSet) {
    return OpenCommentary(cacheSet, indexSet) != nullptr ? 1 : 0;
}

// The first and third arguments are ignored; the groups are set up on the shared CommentaryIndex.
void Groups(int32_t, int32_t language, int32_t) {
    SetupPhraseGroups(CommentaryIndex, language);
}

// The front end asks for its list to start at once with a nonzero flag.
void Playlist(const int8_t* list, int32_t startNow, int32_t) {
    SetMusicPlaylist(list, startNow ? -1 : 0);
}

void Suppressed(int32_t suppressed) {
    MusicPlaylist.Suppressed = static_cast<uint16_t>(suppressed);
}

int32_t Playing(int32_t voice) {
    // A number without a voice answers 0, the same as a voice that is not playing.
    const Voice* v = BankVoice(voice);
    return v != nullptr && v->Playing != 0 ? 1 : 0;
}

// The sound page's preview list: two start calls of the first kind, one of the second, two
// session phrases, a connecting phrase and two event phrases.
uint32_t Preview(int32_t k) {
    struct Entry {
        PhraseGroup group;
        uint32_t k;
    };
    static constexpr Entry LIST[] = {
        {PG_START_CALL_A, 1},
        {PG_START_CALL_A, 2},
        {PG_START_CALL_B, 0},
        {PG_SESSION_PHRASES_A, 2},
        {PG_SESSION_PHRASES_A, 0},
        {PG_CONNECTOR_B, 3},
        {PG_EVENT0, 2},
        {PG_EVENT2, 2},
    };
    // k counts from 0, so 0 to 7 are valid and other values give 0. k = 5 asks PhraseOf for phrase
    // 3 of PG_CONNECTOR_B.
    if (k < 0 || k >= static_cast<int32_t>(sizeof LIST / sizeof LIST[0])) return 0;
    return PhraseOf(LIST[k].group, LIST[k].k);
}

int32_t Idle() {
    // Idle needs four things at once: no phrase step under way, no pending pieces, SpeechGap at -1
    // and the commentary voice stopped. A SpeechGap of 0 still counts as busy. It is a plain byte,
    // so atomic_ref makes this one read atomic.
    return PhrasePlayStep == 0 && MixPendingPieces.load() == 0 &&
                   std::atomic_ref<int8_t>(SoundState.SpeechGap).load() == -1 &&
                   CommentaryVoice.Playing == 0
               ? 1
               : 0;
}

int32_t Say(int32_t priority, uint32_t value) {
    return SayPhrases(priority, {value});
}

}  // namespace

FrontEndSoundTable SoundLayerFrontEndSound() {
    // An entry not assigned below keeps what SilentFrontEndSound put there.
    FrontEndSoundTable table = SilentFrontEndSound();
    table.StartSound = Start;
    table.StopSound = Stop;
    table.SetReverbDepth = SetReverbDepth;
    table.BankVoiceCount = VoiceCount;
    table.SetVoiceGroup = GroupOf;
    table.SetVoiceExtraFlags = ExtraFlagsOf;
    table.SetMenuSoundRings = SetMenuSoundRings;
    table.PlayClickSound = PlayClickSound;
    table.PlayRefuseSound = PlayRefuseSound;
    table.PlayMoveSound = PlayMoveSound;
    table.PlayVoiceOnce = Once;
    table.PlayVoice = Play;
    table.StopVoice = StopOne;
    table.SetVoicePitch = Pitch;
    table.SetVoicePan = Pan;
    table.SetAllGroupVolumes = SetAllGroupVolumes;
    table.SetGroupVolume = SetGroupVolume;
    table.ConvertNextSamplePiece = ConvertNextSamplePiece;
    table.ServiceCommentary = ServiceCommentary;
    table.ResetCommentary = ResetCommentary;
    table.OpenCommentary = Commentary;
    table.SetupPhraseGroups = Groups;
    table.SetupCommentaryDecoder = SetupCommentaryDecoder;
    table.SetCommentaryVolume = SetCommentaryVolume;
    table.SetMusicPlaylist = Playlist;
    table.SetCDVolume = SetCDVolume;
    table.StopCDAudio = StopCDAudio;
    table.PlayMusicTrackSingle = PlayMusicTrackSingle;
    table.PauseCDAudio = PauseCDAudio;
    table.ResumeCDAudio = ResumeCDAudio;
    table.ResumePreservedCDAudio = ResumePreservedCDAudio;
    table.ClearPhraseQueue = ClearPhraseQueue;
    table.SetMusicSuppressed = Suppressed;
    table.VoicePlaying = Playing;
    table.PreserveCDPosition = PreserveCDPosition;
    table.PreviewPhrase = Preview;
    table.CommentaryIdle = Idle;
    table.SayPhrase = Say;
    return table;
}
