// The spoken commentary's phrases: the phrase index (comment.wnt) and its groups, the phrase
// cache, the phrase queue and the phrase player on the commentary voice. Everything that speaks
// goes through SayPhrases.
//
// Threads: the sound timer's tick only counts the gap after a phrase down and then flags that the
// next phrase is due; ServiceCommentary, once a frame on the main thread, takes the next phrase
// from the queue and plays it. The hand-off words are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>

constexpr uint32_t PHRASE_QUEUE_SIZE = 8;
constexpr uint32_t PHRASE_CACHED = 0x80000000u;  // an entry value whose phrase is in the cache
constexpr uint32_t SPEECH_CHUNK = 72000;         // compressed bytes expanded per frame
constexpr uint32_t SPEECH_COMPRESSED_BYTES = 93000;
constexpr uint32_t SPEECH_DECODE_BYTES = 330000;
constexpr uint32_t PHRASE_CACHE_LIMIT = 4194304;
constexpr uint32_t PHRASE_INDEX_MAX_ENTRIES = 1024;

// The phrase groups, in the order of their rows.
enum PhraseGroup : uint8_t {
    PG_DRIVER_NAMES,
    PG_DRIVER_FORM_A,
    PG_DRIVER_FORM_D,
    PG_DRIVER_FORM_B,
    PG_DRIVER_FORM_C,
    PG_DRIVER_WINS,
    PG_START_CALL_A,
    PG_START_CALL_B,
    PG_SESSION_PHRASES_A,
    PG_SESSION_PHRASES_B,
    PG_SESSION_PHRASES_C,
    PG_EVENT31,
    PG_EVENT32,
    PG_EVENT33,
    PG_EVENT34,
    PG_EVENT35,
    PG_EVENT1,
    PG_EVENT38,
    PG_EVENT2,
    PG_EVENT3,
    PG_EVENT0,
    PG_EVENT4,
    PG_EVENT7,
    PG_EVENT8,
    PG_EVENT9,
    PG_EVENT10,
    PG_EVENT20,
    PG_EVENT24,
    PG_EVENT21,
    PG_EVENT22,
    PG_EVENT23,
    PG_FAST_TIME,
    PG_EVENT37,
    PG_EVENT29,
    PG_EVENT28,
    PG_EVENT26,
    PG_EVENT27,
    PG_EVENT15,
    PG_EVENT16,
    PG_EVENT25,
    PG_EVENT11,
    PG_EVENT12,
    PG_EVENT13,
    PG_EVENT14,
    PG_WEATHER_REMARKS,
    PG_EVENT36,
    PG_GEARS_A,
    PG_GEARS_B,
    PG_GEARS_DOWN,
    PG_GEARS_UP,
    PG_EVENT6,
    PG_EVENT5,
    PG_POSITION_NAMES,
    PG_RUNNING_ORDER_B,
    PG_RUNNING_ORDER_C,
    PG_RUNNING_ORDER_D,
    PG_CONNECTOR_A,
    PG_CONNECTOR_B,
    PG_ROUND_NAMES,
    PG_CIRCUIT_INTRO_A,
    PG_CIRCUIT_INTRO_B,
    PG_CIRCUIT_INTRO_C,
    PG_TEAM_FORM_B,
    PG_TEAM_FORM_A,
    PG_REMARK1,
    PG_REMARK2,
    PG_REMARK3,
    PG_REMARK4,
    PG_REMARK5,
    PG_REMARK6,
    PG_REMARK7,
    PG_REMARK8,
    PG_REMARK9,
    PG_REMARK10,
    PG_REMARK11,
    PG_REMARK12,
    PG_WINNER_TEAMS,
    PG_RUNNING_ORDER_INTRO,
    PG_EVENT42,
    PG_EVENT43,
    PG_EVENT39,
    PHRASE_GROUP_COUNT
};

// A group's row: its first entry in the layout of languages 0 to 4 and in that of language 5,
// and its entries (language 5's count where it differs).
struct PhraseGroupRow {
    uint16_t first;
    uint16_t firstLanguage5;
    uint16_t count;
    uint16_t countLanguage5;
    // The first entry and the count in the language's layout.
    uint32_t First(int32_t language) const { return language == 5 ? firstLanguage5 : first; }
    uint32_t Count(int32_t language) const { return language == 5 ? countLanguage5 : count; }
};
extern const PhraseGroupRow PHRASE_GROUP_ROWS[PHRASE_GROUP_COUNT];
// Entries the preload list reads that no group names: the seven-entry group between the gear
// tables, and one single entry.
constexpr uint16_t GEARS_SPARE_FIRST = 430, GEARS_SPARE_FIRST_LANGUAGE5 = 378;
constexpr uint16_t SPARE_SINGLE = 673, SPARE_SINGLE_LANGUAGE5 = 624;

// The first entry of each group in the loaded index (SetupPhraseGroups).
extern uint16_t PhraseGroups[PHRASE_GROUP_COUNT];
extern int32_t PhraseLanguage;

// The loaded index, its size and entry count (0 when none is loaded).
extern const uint8_t* CommentaryIndex;
extern uint32_t CommentaryIndexBytes;
extern uint32_t CommentaryEntryCount;

struct PhraseQueueEntry {
    uint32_t Value;  // an entry value (PHRASE_CACHED for a cached phrase); 0 empty
    uint8_t Priority;
};
struct PhraseQueueBlock {
    PhraseQueueEntry Slots[PHRASE_QUEUE_SIZE];
    std::atomic<uint8_t> Head;  // the slot last taken for playing; 7 when empty
    std::atomic<uint8_t> Tail;  // the next free slot
    std::atomic<uint8_t> Busy;  // 2 while a phrase plays, 0 once the gap after it has run out
};
extern PhraseQueueBlock PhraseQueue;
// Set by the timer's tick when the gap after a phrase has run out.
extern std::atomic<uint8_t> PhraseDue;

extern uint16_t SpeechPitch;
extern uint32_t PhrasePlayStep;  // 0 idle, 1 start the voice, 2 make the sample, 3+ decode

// The value of index entry n (its name's offset, with PHRASE_CACHED when cached); 0 for an entry
// the index does not hold or whose name is not inside the file.
uint32_t PhraseEntryValue(uint32_t entry);
// The value of entry k of a group.
uint32_t PhraseOf(PhraseGroup group, uint32_t k);
// The phrase's resource name for an entry value; nullptr when there is none.
const char* PhraseName(uint32_t value);

// The header of a compressed phrase image of `bytes` bytes, checked against the file's length
// and the player's two buffers: its length, its RIFF size and the decoded image's data size;
// false for an image that cannot start.
bool CheckPhraseImage(const uint8_t* image, uint32_t bytes, uint32_t& header, uint32_t& riffSize,
                      uint32_t& decodedBytes);

// Reads comment.wnt from the cache set (every offset checked against the file) and prepares the
// commentary voice. The index, or nullptr.
const uint8_t* OpenCommentary(const char* cacheSet, const char* commentarySet);
// The group starts of the language's layout. Languages 1 to 5 have sets of their own, named as
// the ones OpenCommentary was given followed by the language's digit ("CACHE2", "COMMENT2"):
// when the language's cache set holds an index, the commentary switches to them (reading their
// index as OpenCommentary does); otherwise it stays with language 0's.
void SetupPhraseGroups(const uint8_t* index, int32_t language);
// LOOKUP.DAT from the cache set and the two phrase buffers from the pool (the front end's set-up;
// PreloadCommentary does it too).
void SetupCommentaryDecoder();
void PreloadCommentary(int32_t driver, int32_t team, int32_t language, int32_t pitchMode);
// 1 when the phrase of that index entry is cached (or already was).
int32_t CachePhrase(uint32_t entry, const char* setName);

void ResetCommentary();
// Before the pool is reset: the index, the cache, the player's buffers and the delta table lived
// there, so the commentary lets go of them, empties its queue and falls silent until it is
// opened again.
void ForgetCommentaryPool();
// Entries queued, or 0 when refused.
int32_t SayPhrases(int32_t priority, std::initializer_list<uint32_t> values);
void PlayNextPhrase();
void PlayPhrase(uint32_t value);
// Once a frame on the main thread.
void ServiceCommentary();
// The sound page's preview level: the commentary voice's volume and the speech group's, 0..255.
void SetCommentaryVolume(int32_t volume);
