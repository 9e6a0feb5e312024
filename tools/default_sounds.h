// The game's sound banks in the default data set: the front end's and the race's, every sound
// made in code.
#pragma once

#include <string>
#include <vector>

#include "tools/resource_set_writer.h"
#include "tools/sound_bank_writer.h"

namespace tools {

constexpr const char* FRONT_END_SOUND_SET = "FESOUND";
constexpr const char* FRONT_END_BANK = "FRONTEND";
constexpr const char* RACE_SOUND_SET = "GMSOUND";
constexpr const char* RACE_BANK = "KESTREL5";

// The banks' samples in bank order (voice numbers follow from the voice counts).
std::vector<SoundBankSample> FrontEndBank();
std::vector<SoundBankSample> RaceBank();
std::vector<ResourceEntry> FrontEndSoundEntries();
std::vector<ResourceEntry> RaceSoundEntries();

// FRONTEND/FESOUND and INGAME/GMSOUND under the data root.
bool WriteDefaultSounds(const std::string& dataRoot, std::string* error);

}  // namespace tools
