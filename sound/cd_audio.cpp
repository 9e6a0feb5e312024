// The CD music player over the host's music device.
#include "sound/cd_audio.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/cdaudio.h"
#include "host/sound.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/game_record.h"

int32_t CDState = CD_STATE_STOPPED;
MusicPlaylistBlock MusicPlaylist{};
char CDPausePosition[CD_POSITION_BYTES] = {};
char CDPreservedPosition[CD_POSITION_BYTES] = {};
int32_t CDAuxDevice = 0;

namespace {

MusicCommandSender gSender = SendToMusicDevice;

bool Send(const char* command, char* answer = nullptr, uint32_t answerBytes = 0) {
    const uint32_t result = gSender(command, answer, answerBytes);
    if (result != 0) DebugPrint("CD: \"%s\" failed (%u)", command, result);
    return result == 0;
}

// The position text into `into` when the status command succeeds; the old text stays otherwise.
void ReadPosition(char* into) {
    char answer[CD_POSITION_BYTES];
    if (Send("status cdmusic position", answer, sizeof answer))
        std::memcpy(into, answer, sizeof answer);
}

// Seeks to a kept position and plays to the start of the track after its own; without a kept
// position there is nothing to resume.
void ResumeFrom(const char* position) {
    if (position[0] == '\0') return;  // no place was kept: nothing to go back to
    char command[96];
    std::snprintf(command, sizeof command, "seek cdmusic to %.31s", position);
    Send(command);
    int track = 0;
    if (std::sscanf(position, "%d", &track) != 1) track = 0;
    std::snprintf(command, sizeof command, "play cdmusic to %d notify", track + 1);
    if (Send(command)) CDState = CD_STATE_PLAYING;
}

}  // namespace

uint32_t SendToMusicDevice(const char* command, char* answer, uint32_t answerBytes) {
    return host::SendMusicCommand(command, answer, answerBytes, MainWindow);
}

void SetMusicCommandSender(MusicCommandSender sender) {
    gSender = sender ? sender : SendToMusicDevice;
}

void OpenCDAudio() {
    Send("open cdaudio alias cdmusic");
    Send("set cdmusic time format tmsf");
    CDAuxDevice = 0;
    const uint32_t lines = host::AuxDeviceCount();
    for (uint32_t i = 0; i < lines; ++i) {
        host::AuxCaps caps;
        if (host::GetAuxCaps(i, caps) && caps.technology == host::AUXCAPS_CDAUDIO)
            CDAuxDevice = static_cast<int32_t>(i);
    }
}

void CloseCDAudio() {
    Send("close cdmusic");
}

void PlayCDTrackSpan(int32_t fromTrack, int32_t toTrack) {
    char command[64];
    std::snprintf(command, sizeof command, "play cdmusic from %d to %d notify", fromTrack, toTrack);
    if (Send(command)) CDState = CD_STATE_PLAYING;
}

void StopCDAudio() {
    MusicPlaylist.Single = 0;
    if (Send("stop cdmusic")) CDState = CD_STATE_STOPPED;
}

void PauseCDAudio() {
    if (CDState != CD_STATE_PLAYING) return;
    ReadPosition(CDPausePosition);
    if (Send("pause cdmusic")) CDState = CD_STATE_PAUSED;
}

void PreserveCDPosition() {
    ReadPosition(CDPreservedPosition);
}

void ResumeCDAudio() {
    if (CDState != CD_STATE_PAUSED) return;
    ResumeFrom(CDPausePosition);
}

void ResumePreservedCDAudio() {
    ResumeFrom(CDPreservedPosition);
}

void SetCDVolume(int32_t volume) {
    const auto level = static_cast<uint32_t>(std::clamp(volume, 0, 255)) * 256;
    host::SetAuxVolume(static_cast<uint32_t>(CDAuxDevice), level | (level << 16));
}

void SetMusicPlaylist(const int8_t* list, int32_t start) {
    MusicPlaylist.List = list;
    MusicPlaylist.Suppressed = 0;
    MusicPlaylist.Current = list ? list[0] : -1;
    MusicPlaylist.Index = 0;
    MusicPlaylist.Single = 0;
    if (start == -1 && list) PlayMusicTrack(list[0]);
}

int32_t PlayMusicTrack(int32_t music) {
    if (music < 0 || music >= MUSIC_NUMBERS) music = MUSIC_DEFAULT;
    MusicPlaylist.Current = music;
    PlayCDTrackSpan(music + MUSIC_TRACK_OFFSET, music + MUSIC_TRACK_OFFSET + 1);
    return 0;
}

void PlayMusicTrackSingle(int32_t music) {
    PlayMusicTrack(music);
    MusicPlaylist.Single = 1;
}

void MusicNotifyCallback() {
    if (MusicPlaylist.Suppressed) return;
    if (MusicPlaylist.Single) {
        PlayMusicTrack(MusicPlaylist.Current);
        return;
    }
    if (MusicPlaylist.List == nullptr) return;
    // A list is at most as long as the record's; one without its -1 is taken to end there, and
    // an index from outside it (the race sets it) starts the list again.
    const int8_t* list = MusicPlaylist.List;
    int32_t index = MusicPlaylist.Index;
    if (index < 0 || index >= CD_PLAY_LIST_LENGTH) index = 0;
    int32_t next = index + 1;
    if (list[index] == PLAY_LIST_END || next >= CD_PLAY_LIST_LENGTH || list[next] == PLAY_LIST_END)
        next = 0;
    MusicPlaylist.Index = next;
    PlayMusicTrack(list[next]);
}
