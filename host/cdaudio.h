// The music device: the game's CD-audio commands, as text, played over the tracks of a music
// directory under the data root. Track n is the file "trackNN.ogg" there (an Ogg Vorbis file);
// track 1 is the disc's data track and has none. The music plays on the sound device's music line
// (auxiliary line 0), so its volume is that line's and no other sound's.
//
// The music directory is the game path "music" (tests may move it:
// host/headless/sound_controls.h).
//
// Commands (a device is named by its alias once opened; words are case-insensitive):
//   open cdaudio alias NAME          the device; fails when the directory holds no track 2
//   set NAME time format tmsf        positions are tt:mm:ss:ff (ff in 75ths of a second)
//   play NAME [from P] [to P] [notify]
//                                    from P (default: where it stands) up to P (default: the end);
//                                    "to" a track past the last one plays to the end. With notify,
//                                    a play that reaches its end posts MM_MCINOTIFY with
//                                    MCI_NOTIFY_SUCCESSFUL to the window given; a play cut short
//                                    by another command posts nothing
//   stop NAME, pause NAME            stopped or paused where it stands
//   seek NAME to P                   moved there, stopped
//   status NAME position | mode | number of tracks
//   close NAME
// A position is a track number, optionally followed by :mm, :ss and :ff within the track.
#pragma once

#include <cstdint>
#include <string>

#include "host/window.h"

namespace host {

// Results of SendMusicCommand: 0 success, else an error code.
enum : uint32_t {
    MUSIC_OK = 0,
    MUSIC_ERR_UNKNOWN_COMMAND = 1,
    MUSIC_ERR_NOT_OPEN = 2,     // no device of that name is open
    MUSIC_ERR_NO_DISC = 3,      // no track to play (no music directory or no track 2)
    MUSIC_ERR_OUT_OF_RANGE = 4, // a position outside the audio tracks
    MUSIC_ERR_BAD_ARGUMENT = 5,
    MUSIC_ERR_ALREADY_OPEN = 6,
};

constexpr uint32_t CD_FRAMES_PER_SECOND = 75;

// Carries out one command. The answer of a status command goes into returnText (cut to fit,
// always terminated; may be null when no answer is wanted); notifyWindow receives the end notice
// of a play with notify.
uint32_t SendMusicCommand(const std::string& command, char* returnText, uint32_t returnBytes,
                          WindowHandle notifyWindow);

// The file name of a track's music ("track02.ogg").
std::string MusicTrackFileName(uint32_t track);

// Closes the device whatever its state (the host's stop).
void CloseMusicDevice();

}  // namespace host
