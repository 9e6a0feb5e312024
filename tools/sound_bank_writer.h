// Sound banks as the voice layer loads them: the bank file NAME.vhd (entry count, voice count,
// then one 12-byte row per entry) beside one WAVE image per entry (NAME.wav, 16-bit mono
// 22,050 Hz) and, for entries that have one, a second image of the same length (NAME.wiv).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/resource_set_writer.h"

namespace tools {

struct SoundBankSample {
    std::string name;                // at most 8 characters
    std::vector<int16_t> samples;    // 22,050 Hz mono
    std::vector<int16_t> image;      // the second image, or empty
    uint8_t priority = 0;            // nonzero: the entry's voices always mix
    uint8_t voiceCount = 1;          // voices made from the entry
};

// The bank file's bytes; voiceCount of the header is the sum of the entries' (or the one given).
std::vector<uint8_t> SoundBankFile(const std::vector<SoundBankSample>& samples);
std::vector<uint8_t> SoundBankFile(const std::vector<SoundBankSample>& samples,
                                   uint16_t announcedVoices);

// The set's entries: "BANK.vhd", then each sample's "NAME.wav" and "NAME.wiv".
std::vector<ResourceEntry> SoundBankEntries(const std::string& bankName,
                                            const std::vector<SoundBankSample>& samples);

}  // namespace tools
