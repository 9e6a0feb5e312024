// The default commentary's sets: each language's script spoken by espeak-ng, in worker
// processes since the synthesizer keeps its state in globals, and stored with the speech codec.
#include "tools/default_commentary.h"

#include <espeak-ng/speak_lib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "tools/phrase_index_writer.h"
#include "tools/resource_set_writer.h"
#include "tools/speech_encoder.h"

namespace tools {
namespace {

// Turns each language's script into spoken phrases and stores them in two resource sets.
// WriteDefaultCommentary reduces a script to its distinct texts and hands them to SpeakTexts,
// which forks workers that each speak a share and write the results to a temporary file. The
// parent waits for every worker before it reads the files back, and the images return in the order
// of the texts. Inside a worker, StartSynthesizer must succeed before Speak is called, and gSink
// carries the samples from the synthesizer's callback to Speak.
constexpr uint32_t SPEECH_RATE = 11025;
constexpr int SPEAKING_RATE = 185;   // words a minute: a commentator's pace
// About 1 percent of the 16-bit full scale of 32767.
constexpr int16_t SILENCE_LEVEL = 300;  // the ends quieter than this are trimmed

// Points at the buffer of the Speak call in progress and is null between calls, so the callback
// never writes to a buffer that is gone.
std::vector<int16_t>* gSink = nullptr;

// May be called several times for one text, so it appends. Returning 0 tells the synthesizer to
// carry on.
int Collect(short* wave, int samples, espeak_EVENT*) {
    if (wave != nullptr && samples > 0 && gSink != nullptr) gSink->insert(gSink->end(), wave, wave + samples);
    return 0;
}

// The synthesizer's 22,050 Hz halved (a 1-2-1 filter against aliasing), the quiet ends cut.
std::vector<int16_t> Finish(const std::vector<int16_t>& full) {
    std::vector<int16_t> out;
    out.reserve(full.size() / 2 + 1);
    // Each output sample needs three inputs, and neighbouring outputs share one: five inputs give
    // two outputs, from 0 to 2 and from 2 to 4. Fewer than three give none.
    for (size_t i = 0; i + 2 < full.size(); i += 2) {
        const int32_t v = (full[i] + 2 * full[i + 1] + full[i + 2]) / 4;
        out.push_back(static_cast<int16_t>(v));
    }
    auto loud = [](int16_t s) { return s > SILENCE_LEVEL || s < -SILENCE_LEVEL; };
    const auto first = std::find_if(out.begin(), out.end(), loud);
    const auto last = std::find_if(out.rbegin(), out.rend(), loud).base();
    // With no loud sample, `first` is the end and `last` the beginning, and the range below would
    // run backwards.
    if (first >= last) return {};
    // A little air either side of the words.
    const auto margin = static_cast<std::ptrdiff_t>(SPEECH_RATE / 50);
    // The margin is 11025 / 50 = 220 samples, or 20 ms, cut to what exists: if the first loud
    // sample is number 100, the result starts at 0.
    const auto from = first - std::min(margin, first - out.begin());
    const auto to = last + std::min(margin, out.end() - last);
    return std::vector<int16_t>(from, to);
}

bool StartSynthesizer(const char* voice) {
    if (espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0) <= 0) return false;
    espeak_SetSynthCallback(Collect);
    if (espeak_SetVoiceByName(voice) != EE_OK) return false;
    espeak_SetParameter(espeakRATE, SPEAKING_RATE, 0);
    return true;
}

std::vector<int16_t> Speak(const std::string& text) {
    std::vector<int16_t> full;
    gSink = &full;
    espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                 nullptr);
    espeak_Synchronize();
    gSink = nullptr;
    return Finish(full);
}

// A worker's results: for each text it spoke, its number, its sample count and the samples.
bool WriteResults(const std::string& path, const std::vector<std::string>& texts, size_t from,
                  size_t step) {
    std::ofstream out(path, std::ios::binary);
    // Workers take turns through the list: with 3 workers and 8 texts, worker 1 speaks texts 1, 4
    // and 7.
    for (size_t i = from; i < texts.size() && out; i += step) {
        const std::vector<uint8_t> image = CompressedWave(Speak(texts[i]), SPEECH_RATE);
        // The second number is the size of the compressed image in bytes, which ReadResults needs
        // to find the next record.
        const uint32_t head[2] = {static_cast<uint32_t>(i), static_cast<uint32_t>(image.size())};
        out.write(reinterpret_cast<const char*>(head), sizeof head);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
    }
    return static_cast<bool>(out);
}

bool ReadResults(const std::string& path, std::vector<std::vector<uint8_t>>& images) {
    std::ifstream in(path, std::ios::binary);
    uint32_t head[2];
    while (in.read(reinterpret_cast<char*>(head), sizeof head)) {
        // Checked before use, since the first number indexes `images` and the second sets an
        // allocation, at most 661,500 bytes.
        if (head[0] >= images.size() || head[1] > 60 * SPEECH_RATE) return false;
        std::vector<uint8_t>& image = images[head[0]];
        image.resize(head[1]);
        if (!in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size())))
            return false;
    }
    return in.eof();
}

std::string ResultsPath(size_t worker) {
    char name[64];
    std::snprintf(name, sizeof name, "/tmp/kestrel-speech-%ld-%zu", static_cast<long>(getpid()),
                  worker);
    return name;
}

}  // namespace

bool SpeakTexts(const char* voice, const std::vector<std::string>& texts, int workers,
                std::vector<std::vector<uint8_t>>& images, std::string* error) {
    images.assign(texts.size(), {});
    // Must come before the clamp below, whose upper bound would be 0 and so less than its lower
    // bound.
    if (texts.empty()) return true;
    const size_t n = std::clamp<size_t>(static_cast<size_t>(std::max(workers, 1)), 1, texts.size());
    std::vector<std::string> paths;
    for (size_t k = 0; k < n; ++k) paths.push_back(ResultsPath(k));
    std::vector<pid_t> children;
    bool ok = true;
    // Otherwise each child would inherit a copy of any output still buffered.
    std::fflush(nullptr);
    for (size_t k = 0; k < n; ++k) {
        const pid_t pid = fork();
        if (pid == 0) {
            const bool done = StartSynthesizer(voice) && WriteResults(paths[k], texts, k, n);
            // Ends the child without running the parent's exit handlers; the results file was
            // already closed when WriteResults returned.
            _exit(done ? 0 : 1);
        }
        if (pid < 0) {
            ok = false;
            break;
        }
        children.push_back(pid);
    }
    // Waits for every child started, even after a failed fork, so that none is left behind and no
    // file is read half written.
    for (const pid_t pid : children) {
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ok = false;
    }
    // Child k wrote paths[k], as the loop above stops at the first failed fork. After a failure
    // the files are still removed, just not read.
    for (size_t k = 0; k < children.size(); ++k) {
        if (ok && !ReadResults(paths[k], images)) ok = false;
        std::remove(paths[k].c_str());
    }
    if (!ok && error) *error = std::string("espeak-ng cannot speak in the voice ") + voice;
    return ok;
}

bool WriteDefaultCommentary(const std::string& dataRoot, std::string* error) {
    const std::string dir = dataRoot + "/INGAME";
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    // A failed sysconf gives -1, which becomes one worker.
    const int workers = static_cast<int>(std::clamp(cores, 1L, 6L));
    const std::vector<uint8_t> table = SpeechDeltaTableFile();
    for (int language = 0; language < COMMENTARY_LANGUAGES; ++language) {
        const std::vector<ScriptLine> script = CommentaryScript(language);
        // One file for each distinct text of a set: entries saying the same share it.
        std::vector<std::string> texts;
        std::map<std::pair<bool, std::string>, std::string> fileOf;
        // Relies on the script being in entry order: if the last entry is 120, there are 121
        // names, and entries the script skips stay empty.
        std::vector<std::string> names(script.empty() ? 0 : script.back().entry + 1u);
        struct File {
            bool perRace;
            std::string name;
        };
        std::vector<File> files;  // by text number
        for (const ScriptLine& line : script) {
            // The set is part of the key, so a text used in both sets gets a file in each.
            auto [it, fresh] = fileOf.try_emplace({line.perRace, line.text});
            if (fresh) {
                char name[16];
                // Named after the first entry that uses the text: entry 7 gives P007, and later
                // entries with the same text point to it too.
                std::snprintf(name, sizeof name, "P%03u", static_cast<unsigned>(line.entry));
                it->second = name;
                files.push_back({line.perRace, name});
                // Added together with `files`, so that images[t] belongs to files[t].
                texts.push_back(line.text);
            }
            names[line.entry] = it->second;
        }
        std::vector<std::vector<uint8_t>> images;
        if (!SpeakTexts(CommentaryVoiceName(language), texts, workers, images, error)) return false;
        std::vector<ResourceEntry> cache = {{"comment.wnt", PhraseIndexFile(names)},
                                            {"LOOKUP.DAT", table}};
        std::vector<ResourceEntry> comment;
        for (size_t t = 0; t < files.size(); ++t)
            (files[t].perRace ? comment : cache)
                .push_back({files[t].name, std::move(images[t])});
        const std::string suffix = language == 0 ? "" : std::to_string(language);
        if (!WriteResourceSet(dir, "CACHE" + suffix, cache, error) ||
            !WriteResourceSet(dir, "COMMENT" + suffix, comment, error))
            return false;
    }
    return true;
}

// Feeds the product key. The plus sign or space after the entry number makes the key change when a
// phrase moves between the sets.
std::string CommentaryScriptBytes() {
    std::string bytes;
    for (int language = 0; language < COMMENTARY_LANGUAGES; ++language) {
        bytes += CommentaryVoiceName(language);
        bytes += '\n';
        for (const ScriptLine& line : CommentaryScript(language))
            bytes += std::to_string(line.entry) + (line.perRace ? "+" : " ") + line.text + '\n';
    }
    // The synthesizer's own version joins the key: another build of it speaks differently.
    bytes += espeak_Info(nullptr) ? espeak_Info(nullptr) : "";
    return bytes;
}

}  // namespace tools
