// The CD music: music numbers played as tracks of the disc through the music device's command
// strings, a play list stepped as tracks end, pause and resume at a kept position, and the music
// line's volume. Everything runs on the main thread; the end of a track arrives as a window
// message.
#pragma once

#include <cstdint>

constexpr int32_t CD_STATE_PLAYING = 1;
constexpr int32_t CD_STATE_PAUSED = 2;
constexpr int32_t CD_STATE_STOPPED = 3;
constexpr int32_t MUSIC_TRACK_OFFSET = 2;  // music n is track n + 2
constexpr int32_t MUSIC_DEFAULT = 2;
constexpr int32_t MUSIC_NUMBERS = 17;
constexpr uint32_t CD_POSITION_BYTES = 32;

struct MusicPlaylistBlock {
    const int8_t* List;  // music numbers ended by -1
    int32_t Index;       // the entry playing
    int32_t Current;     // the music number playing
    uint8_t Single;      // 1: the current music again at every end
    uint16_t Suppressed; // 1: an end starts nothing
};

extern int32_t CDState;
extern MusicPlaylistBlock MusicPlaylist;
extern char CDPausePosition[CD_POSITION_BYTES];
extern char CDPreservedPosition[CD_POSITION_BYTES];
extern int32_t CDAuxDevice;  // the music line; 0 when no line carries CD audio

// Opens the music device; called once at start-up. Failures reach the debug output only.
void OpenCDAudio();
void CloseCDAudio();
void PlayCDTrackSpan(int32_t fromTrack, int32_t toTrack);
// Stops the music; the first step of the shut-down.
void StopCDAudio();
void PauseCDAudio();
void PreserveCDPosition();
void ResumeCDAudio();
void ResumePreservedCDAudio();
// 0..255 (a menu percentage x 255 / 100): this game's music level only.
void SetCDVolume(int32_t volume);
// A new play list; start -1 plays its first entry now, any other start only sets it up.
void SetMusicPlaylist(const int8_t* list, int32_t start);
// Music 0..16 (any other number plays MUSIC_DEFAULT); 0.
int32_t PlayMusicTrack(int32_t music);
// Plays the music and repeats it at every end.
void PlayMusicTrackSingle(int32_t music);
// A music track has played to its end: the next music of the play list.
void MusicNotifyCallback();

// The command strings go through this sender (tests put a recorder in): the result, 0 success.
using MusicCommandSender = uint32_t (*)(const char* command, char* answer, uint32_t answerBytes);
void SetMusicCommandSender(MusicCommandSender sender);
// The music device of the host.
uint32_t SendToMusicDevice(const char* command, char* answer, uint32_t answerBytes);
