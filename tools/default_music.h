// The game's music in the default data set: seventeen pieces composed in code, the audio tracks
// 2 to 18 of the music directory (track 1 is the disc's data track).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

constexpr const char* MUSIC_DIRECTORY = "MUSIC";
constexpr int MUSIC_PIECES = 17;
constexpr int FIRST_MUSIC_TRACK = 2;
constexpr uint32_t MUSIC_RATE = 22050;

// Music number 0..16 as 22,050 Hz 16-bit stereo, left first.
std::vector<int16_t> ComposeMusic(int music);

// MUSIC/track02.ogg to MUSIC/track18.ogg under the data root.
bool WriteDefaultMusic(const std::string& dataRoot, std::string* error);

}  // namespace tools
