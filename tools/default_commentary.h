// The default spoken commentary: for each of the six language codes, every phrase the groups
// address, written here as text, spoken by espeak-ng in the language's own voice and stored with
// the speech codec.
//
// Where the sets live: all under INGAME. Language 0 (English) has "CACHE" and "COMMENT", the
// names the front end opens; language n (1 French, 2 German, 3 Spanish, 4 Italian, 5 the sixth
// code, whose groups have their own layout and which speaks English in a second voice) has
// "CACHE<n>" and "COMMENT<n>", which SetupPhraseGroups switches to. Each CACHE set holds the
// language's comment.wnt, LOOKUP.DAT and the phrases common to every race; each COMMENT set the
// per-driver, per-team and per-circuit phrases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

constexpr int COMMENTARY_LANGUAGES = 6;

// One phrase of a language's script: the index entry it fills, its text, and whether it belongs
// in the COMMENT set (else CACHE).
struct ScriptLine {
    uint16_t entry;
    bool perRace;
    std::string text;
};

// Every phrase entry of the language's group layout, in entry order.
std::vector<ScriptLine> CommentaryScript(int language);
// The espeak-ng voice a language speaks in.
const char* CommentaryVoiceName(int language);

// Speaks the texts in the voice, in `workers` processes at once, each text a compressed WAVE
// image of 16-bit mono at 11,025 Hz with the silence at either end trimmed. False, with the
// reason in `error`, when espeak-ng cannot start or speak in that voice.
bool SpeakTexts(const char* voice, const std::vector<std::string>& texts, int workers,
                std::vector<std::vector<uint8_t>>& images, std::string* error);

// The sets of all six languages under dataRoot/INGAME.
bool WriteDefaultCommentary(const std::string& dataRoot, std::string* error);
// The texts of every script (the product's inputs).
std::string CommentaryScriptBytes();

}  // namespace tools
