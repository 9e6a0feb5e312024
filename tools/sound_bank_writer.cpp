// Sound banks: the bank file and the images of its entries.
#include "tools/sound_bank_writer.h"

#include <algorithm>

#include "tools/wave_writer.h"

namespace tools {

// Turns a list of samples into a bank: a header of two 16-bit counts, low byte first, a 12-byte
// row per sample, and the wave images beside it. SoundBankEntries puts the bank file first and
// names the images after the samples, so rows and images are matched by name.
std::vector<uint8_t> SoundBankFile(const std::vector<SoundBankSample>& samples,
                                   uint16_t announcedVoices) {
    std::vector<uint8_t> out;
    const auto entries = static_cast<uint16_t>(samples.size());
    out.push_back(static_cast<uint8_t>(entries & 0xFF));
    out.push_back(static_cast<uint8_t>(entries >> 8));
    out.push_back(static_cast<uint8_t>(announcedVoices & 0xFF));
    out.push_back(static_cast<uint8_t>(announcedVoices >> 8));
    for (const SoundBankSample& s : samples) {
        uint8_t row[12] = {};
        // Shorter names are padded with zeros; a name of 8 characters fills the field with no zero
        // after it.
        std::copy_n(s.name.begin(), std::min<size_t>(s.name.size(), 8), row);
        // Set under the same condition that makes SoundBankEntries add a .wiv image, so the two
        // must change together.
        row[8] = s.image.empty() ? 0 : 1;
        row[10] = s.priority;
        row[11] = s.voiceCount;
        out.insert(out.end(), row, row + 12);
    }
    return out;
}

std::vector<uint8_t> SoundBankFile(const std::vector<SoundBankSample>& samples) {
    uint32_t voices = 0;
    // The announced count is the sum over the rows: samples with 1, 1 and 2 voices announce 4.
    for (const SoundBankSample& s : samples) voices += s.voiceCount;
    return SoundBankFile(samples, static_cast<uint16_t>(voices));
}

std::vector<ResourceEntry> SoundBankEntries(const std::string& bankName,
                                            const std::vector<SoundBankSample>& samples) {
    std::vector<ResourceEntry> entries;
    entries.push_back({bankName + ".vhd", SoundBankFile(samples)});
    for (const SoundBankSample& s : samples) {
        entries.push_back({s.name + ".wav", WaveImage(s.samples)});
        if (!s.image.empty()) entries.push_back({s.name + ".wiv", WaveImage(s.image)});
    }
    return entries;
}

}  // namespace tools
