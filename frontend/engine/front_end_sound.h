// The sound, music and commentary calls of the front end, in one table. Every entry starts as a
// silent stand-in; the sound layer puts its own functions in as they come, and tests put in
// recorders. The front end calls nothing of the sound layer but through it.
#pragma once

#include <cstdint>

// Voices of the front end's bank that the menus play.
enum : int32_t {
    VOICE_FE_AMBIENT = 0,
    VOICE_FE_BEEP = 17,   // the answer to a choice, the idle warning
    VOICE_FE_SLIDE = 19,  // a screen slides out
    VOICE_FE_WHOOSH = 20  // a screen change
};

struct FrontEndSoundTable {
    // The driver with the front end's bank: 1 when it runs (SoundOn), else the menus are silent.
    int32_t (*StartSound)(const char* setName, const char* bankName, int32_t rate,
                          int32_t speakerMode);
    void (*StopSound)();
    void (*SetReverbDepth)(int32_t depth);
    int32_t (*BankVoiceCount)();
    void (*SetVoiceGroup)(int32_t voice, int32_t group);
    void (*SetVoiceExtraFlags)(int32_t voice, int32_t flags);
    // The menu sounds' two-voice rings: click, move and refusal.
    void (*SetMenuSoundRings)(const int32_t click[2], const int32_t move[2],
                              const int32_t refuse[2]);
    void (*PlayClickSound)(int32_t pan);
    void (*PlayRefuseSound)(int32_t pan);
    void (*PlayMoveSound)(int32_t pan);
    // Voices.
    void (*PlayVoiceOnce)(int32_t voice);
    void (*PlayVoice)(int32_t voice);
    void (*StopVoice)(int32_t voice);
    void (*SetVoicePitch)(int32_t voice, int32_t pitch);
    void (*SetVoicePan)(int32_t voice, int32_t left, int32_t right);
    void (*SetAllGroupVolumes)(int32_t volume);
    void (*SetGroupVolume)(int32_t group, int32_t volume);
    // Once per displayed frame.
    void (*ServiceCommentary)();
    void (*ConvertNextSamplePiece)();
    // The commentary of the sound page's preview: 0 from OpenCommentary when its index does not
    // load.
    void (*ResetCommentary)();
    int32_t (*OpenCommentary)(const char* cacheSet, const char* indexSet);
    void (*SetupPhraseGroups)(int32_t index, int32_t language, int32_t flag);
    void (*SetupCommentaryDecoder)();
    // CD music: a play list of music numbers ended by -1, and the volume 0 to 255.
    void (*SetMusicPlaylist)(const int8_t* list, int32_t startNow, int32_t volume);
    void (*SetCDVolume)(int32_t volume);
    void (*StopCDAudio)();
    // The CD player page: one music number played over and over, pause and resume, and the
    // music that played before the page.
    void (*PlayMusicTrackSingle)(int32_t music);
    void (*PauseCDAudio)();
    void (*ResumeCDAudio)();
    void (*ResumePreservedCDAudio)();
    // The commentary's phrase queue emptied, and its voice and volume group set (0 to 255).
    void (*ClearPhraseQueue)();
    void (*SetCommentaryVolume)(int32_t volume);
    // 1: the end of the music playing starts nothing (the credits play their music once).
    void (*SetMusicSuppressed)(int32_t suppressed);

    // The sound and CD player pages: whether a bank voice plays; the CD music's position kept
    // for ResumePreservedCDAudio.
    int32_t (*VoicePlaying)(int32_t voice);
    void (*PreserveCDPosition)();
    // The commentary preview: entry k (0 to 7) of the preview list from the loaded phrase
    // groups; 1 while nothing is spoken, made, converted or waited for; one phrase queued at a
    // priority (1 when it was queued).
    uint32_t (*PreviewPhrase)(int32_t k);
    int32_t (*CommentaryIdle)();
    int32_t (*SayPhrase)(int32_t priority, uint32_t value);
};

extern FrontEndSoundTable FrontEndSound;

// The table of silent stand-ins (StartSound answers 0); the mixer's deferred conversion and the
// CD player's stop are the sound layer's own.
FrontEndSoundTable SilentFrontEndSound();

// Stops a front-end voice, plays it again and sets its pitch (256 is the sample's own rate).
void RestartVoice(int32_t voice, int32_t pitch);
