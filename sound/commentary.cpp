// The commentary's phrase index, cache, queue and player.
#include "sound/commentary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "platform/textures.h"
#include "race/rosters.h"
#include "sound/commentary_tick.h"
#include "sound/mixer.h"
#include "sound/sound_driver.h"
#include "sound/speech_codec.h"
#include "sound/voices.h"

// Speaks queued phrases one at a time through CommentaryVoice, from compressed images held in a
// cache or loaded when needed. OpenCommentary checks the index, SetupPhraseGroups then picks the
// language's sets and group starts, and PreloadCommentary, which relies on both, prepares the
// decoder and fills the cache. SayPhrases queues entry values; TakeNext passes them to PlayPhrase,
// and ServiceCommentary decodes a piece per call before loading and starting the sample.
// CommentaryTick counts down the gap between phrases and raises PhraseDue, which the next
// ServiceCommentary call answers by taking the next phrase.
const PhraseGroupRow PHRASE_GROUP_ROWS[PHRASE_GROUP_COUNT] = {
    {0, 0, 35, 35},     {35, 35, 35, 35},   {70, 70, 35, 35},   {105, 105, 35, 35},
    {140, 140, 35, 35}, {175, 175, 35, 35}, {210, 210, 4, 4},   {214, 214, 4, 4},
    {218, 218, 4, 4},   {222, 222, 4, 4},   {242, 226, 4, 4},   {246, 230, 4, 4},
    {250, 234, 4, 4},   {254, 238, 4, 4},   {258, 242, 4, 4},   {262, 246, 4, 4},
    {266, 250, 4, 4},   {270, 254, 4, 4},   {274, 258, 4, 4},   {282, 262, 4, 4},
    {286, 266, 4, 4},   {290, 270, 4, 4},   {318, 274, 4, 4},   {322, 278, 4, 4},
    {326, 282, 4, 4},   {330, 286, 4, 4},   {334, 290, 4, 4},   {338, 294, 4, 4},
    {342, 298, 4, 4},   {346, 302, 4, 4},   {350, 306, 4, 4},   {358, 310, 1, 1},
    {363, 315, 4, 4},   {367, 319, 4, 4},   {371, 323, 4, 4},   {375, 327, 4, 4},
    {379, 331, 4, 4},   {383, 335, 4, 4},   {387, 339, 4, 4},   {391, 343, 4, 4},
    {395, 347, 4, 4},   {399, 351, 4, 4},   {403, 355, 4, 4},   {407, 359, 4, 4},
    {411, 363, 8, 8},   {419, 367, 4, 4},   {423, 371, 7, 7},   {437, 385, 7, 7},
    {444, 392, 6, 6},   {450, 398, 6, 6},   {456, 404, 4, 4},   {460, 408, 4, 4},
    {464, 412, 26, 26}, {490, 438, 6, 6},   {496, 444, 6, 6},   {502, 450, 6, 6},
    {508, 456, 13, 15}, {521, 471, 13, 15}, {534, 486, 17, 17}, {551, 503, 17, 17},
    {568, 521, 17, 17}, {585, 539, 17, 17}, {615, 570, 13, 13}, {628, 583, 13, 13},
    {645, 596, 1, 1},   {646, 597, 1, 1},   {647, 598, 1, 1},   {648, 599, 1, 1},
    {649, 600, 1, 1},   {650, 601, 1, 1},   {651, 602, 1, 1},   {652, 603, 1, 1},
    {653, 604, 1, 1},   {654, 605, 1, 1},   {655, 606, 1, 1},   {656, 607, 1, 1},
    {657, 608, 13, 13}, {670, 621, 1, 1},   {671, 622, 1, 1},   {672, 623, 1, 1},
    {674, 625, 1, 1},
};

// The first entry number of each group in the current language, filled by SetupPhraseGroups;
// PhraseOf adds the position within the group.
uint16_t PhraseGroups[PHRASE_GROUP_COUNT] = {};
int32_t PhraseLanguage = 0;
// Points into pool memory and is null unless the whole index passed its checks. The byte and entry
// counts are set and cleared together with it.
const uint8_t* CommentaryIndex = nullptr;
uint32_t CommentaryIndexBytes = 0;
uint32_t CommentaryEntryCount = 0;
PhraseQueueBlock PhraseQueue{};
// Raised by CommentaryTick and taken with an exchange in ServiceCommentary, so one elapsed gap
// starts one phrase.
std::atomic<uint8_t> PhraseDue{0};
std::atomic<uint8_t> SpeechQueueTickOn{0};
uint16_t SpeechPitch = 256;
// Counts down through a phrase: above 3 a full piece is decoded, at 3 the remainder, at 2 the
// sample is loaded, at 1 the voice is started, and 0 is idle.
uint32_t PhrasePlayStep = 0;

namespace {

// Wrapping by mask needs PHRASE_QUEUE_SIZE to be a power of two.
constexpr uint8_t QUEUE_MASK = PHRASE_QUEUE_SIZE - 1;
constexpr uint32_t WAVE_HEADER_MIN = 28 + 16;

// The sets now open, which are the base names or those names with a language digit added.
char gCacheSet[32] = "";
char gCommentarySet[32] = "";
// The names given to OpenCommentary, and the language whose sets are open.
char gBaseCacheSet[32] = "";
char gBaseCommentarySet[32] = "";
int32_t gOpenLanguage = 0;
// The cache: the texture work memory (or a pool block where there is none), appended to.
uint8_t* gCache = nullptr;
uint32_t gCacheUsed = 0;
// Which entries are cached, and where their copies start: a side table by entry number.
uint32_t gCachedAt[PHRASE_INDEX_MAX_ENTRIES];
bool gCached[PHRASE_INDEX_MAX_ENTRIES];
// The phrase player.
uint8_t* gCompressed = nullptr;
uint8_t* gDecode = nullptr;
const uint8_t* gSource = nullptr;
uint8_t* gDestination = nullptr;
uint32_t gLastPiece = 0;
// Header plus decoded samples; it bounds what the decoder may write and is the length handed to
// LoadSample.
uint32_t gImageBytes = 0;
int32_t gSampleId = -1;

void Write32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

void ErrorBox(const char* what, const char* name) {
    char text[128];
    std::snprintf(text, sizeof text, "%s - %s", what, name);
    ShowErrorBox(text);
}

// The entry number of an entry value (the entry whose name starts at that offset), or -1.
int32_t EntryOfValue(uint32_t value) {
    const uint32_t offset = value & ~PHRASE_CACHED;
    // If two entries share a name offset, the lower number is returned, and it is that entry's
    // cached flag which PlayPhrase then looks at.
    for (uint32_t e = 0; e < CommentaryEntryCount; ++e)
        if (GetLE32(CommentaryIndex + 4 * e) == offset) return static_cast<int32_t>(e);
    return -1;
}

// A positive gap is counted down, 0 makes the next tick release the queue, and a negative gap is
// idle. The field is a plain byte, so it is reached through atomic_ref both here and in the tick.
void SetGap(int8_t ticks) {
    std::atomic_ref<int8_t>(SoundState.SpeechGap).store(ticks);
}

const uint8_t* OpenSets(const char* cacheSet, const char* commentarySet);

// Dequeues the next phrase and plays it (the voice is known to be free).
void TakeNext() {
    // Head is the slot last taken and Tail the next one to write, so the queue is empty when the
    // slot after Head is Tail.
    const uint8_t next = static_cast<uint8_t>((PhraseQueue.Head.load() + 1) & QUEUE_MASK);
    if (next == PhraseQueue.Tail.load()) return;
    PhraseQueue.Head.store(next);
    // Any value but 0 makes SayPhrases only queue its phrases; the tick sets it back to 0 when the
    // gap has run out.
    PhraseQueue.Busy.store(2);
    const uint32_t value = PhraseQueue.Slots[next].Value;
    PhraseQueue.Slots[next] = PhraseQueueEntry{};
    // An empty entry (a phrase the index does not hold) is one that cannot start: the gap lets
    // the queue go on.
    if (value != 0) {
        PlayPhrase(value);
    } else {
        SetGap(SPEECH_GAP_TICKS);
    }
}

}  // namespace

bool CheckPhraseImage(const uint8_t* image, uint32_t bytes, uint32_t& header, uint32_t& riffSize,
                      uint32_t& decodedBytes) {
    if (image == nullptr || bytes < WAVE_HEADER_MIN) return false;
    if (std::memcmp(image + 8, "WAVE", 4) != 0 || std::memcmp(image + 12, "cmp ", 4) != 0)
        return false;
    const uint32_t format = GetLE32(image + 16);
    if (format != 16 && format != 18) return false;
    header = 28 + format;
    // The data-size field ends the header: read only once the file is known to hold it.
    if (bytes < header) return false;
    // This field is taken as the length of the whole image, header included, and it is the number
    // of bytes the callers copy.
    riffSize = GetLE32(image + 4);
    decodedBytes = GetLE32(image + header - 4);
    if (riffSize < header || riffSize > bytes || riffSize > SPEECH_COMPRESSED_BYTES) return false;
    // With an 18-byte format block the stored size is 32 more than the bytes to decode, so 1032
    // becomes 1000. Smaller values are refused first because the unsigned subtraction would wrap.
    if (format == 18) {
        if (decodedBytes < 32) return false;
        decodedBytes -= 32;
    }
    // Added in 64 bits, so a huge size field cannot wrap round and pass the limit.
    return uint64_t{header} + decodedBytes <= SPEECH_DECODE_BYTES;
}

// A value is the entry's name offset with PHRASE_CACHED added if it is cached at this moment; 0
// stands for a phrase the index does not hold.
uint32_t PhraseEntryValue(uint32_t entry) {
    if (CommentaryIndex == nullptr || entry >= CommentaryEntryCount) return 0;
    const uint32_t offset = GetLE32(CommentaryIndex + 4 * entry);
    if (offset == 0) return 0;
    return offset | (entry < PHRASE_INDEX_MAX_ENTRIES && gCached[entry] ? PHRASE_CACHED : 0);
}

// The position k is not checked against the group's count, so one past the end names an entry of
// whatever follows; callers must keep it in range.
uint32_t PhraseOf(PhraseGroup group, uint32_t k) {
    if (group >= PHRASE_GROUP_COUNT) return 0;
    return PhraseEntryValue(PhraseGroups[group] + k);
}

// The text lies inside the index, so it lasts only as long as the index does. OpenSets has already
// made sure that it ends within the file.
const char* PhraseName(uint32_t value) {
    const uint32_t offset = value & ~PHRASE_CACHED;
    if (CommentaryIndex == nullptr || offset == 0 || offset >= CommentaryIndexBytes) return nullptr;
    return reinterpret_cast<const char*>(CommentaryIndex + offset);
}

const uint8_t* OpenCommentary(const char* cacheSet, const char* commentarySet) {
    // The base names are kept because SetupPhraseGroups builds the other languages' names from
    // them and returns to them for language 0.
    std::snprintf(gBaseCacheSet, sizeof gBaseCacheSet, "%s", cacheSet);
    std::snprintf(gBaseCommentarySet, sizeof gBaseCommentarySet, "%s", commentarySet);
    gOpenLanguage = 0;
    return OpenSets(cacheSet, commentarySet);
}

namespace {

const uint8_t* OpenSets(const char* cacheSet, const char* commentarySet) {
    std::snprintf(gCacheSet, sizeof gCacheSet, "%s", cacheSet);
    std::snprintf(gCommentarySet, sizeof gCommentarySet, "%s", commentarySet);
    // The index is withdrawn first and published only after every check, so on a failed open the
    // lookups give 0 or null and SayPhrases queues nothing.
    CommentaryIndex = nullptr;
    CommentaryIndexBytes = 0;
    CommentaryEntryCount = 0;
    std::fill(std::begin(gCached), std::end(gCached), false);
    // The voice gives back the sample of the phrase it last played before it is set up afresh.
    if (CommentaryVoice.OwnsSample) {
        StopVoice(CommentaryVoice);
        UnloadSample(static_cast<int32_t>(CommentaryVoice.SampleId));
    }
    InitVoice(CommentaryVoice, 255, 256, 255, 15, 15, 1, 0);
    CommentaryVoice.OwnsSample = 0;
    CommentaryVoice.FlagsGroup = static_cast<uint8_t>(SOUND_GROUP_SPEECH << 4);
    const uint8_t* index = LoadResource(cacheSet, "comment.wnt", RES_POOL);
    if (index == nullptr) return nullptr;
    const uint32_t bytes = ResSize;
    // The entries run up to the first name: every offset must point past them at a name that
    // ends (NUL) inside the file. A file that breaks the rule is no index.
    uint32_t entries = 0, names = bytes;
    // The lowest name offset seen so far limits the table. If the first entry points at byte 400,
    // at most 100 four-byte entries fit before it; unused entries holding 0 do not move the limit.
    while (4 * entries + 4 <= std::min(names, bytes) && entries < PHRASE_INDEX_MAX_ENTRIES) {
        const uint32_t offset = GetLE32(index + 4 * entries);
        if (offset != 0) names = std::min(names, offset);
        ++entries;
    }
    if (entries == 0) return nullptr;
    for (uint32_t e = 0; e < entries; ++e) {
        const uint32_t offset = GetLE32(index + 4 * e);
        if (offset == 0) continue;  // an unused entry
        if (offset < 4 * entries || offset >= bytes ||
            std::memchr(index + offset, 0, bytes - offset) == nullptr)
            return nullptr;
    }
    CommentaryIndex = index;
    CommentaryIndexBytes = bytes;
    CommentaryEntryCount = entries;
    return index;
}

}  // namespace

void SetupPhraseGroups(const uint8_t*, int32_t language) {
    // Languages 1 to 5 speak from sets of their own, named as language 0's with the language's
    // digit after them; a language without them speaks from language 0's.
    if (gBaseCacheSet[0] != '\0') {
        const int32_t own = language >= 1 && language <= 5 ? language : 0;
        char cacheSet[32], commentarySet[32];
        // The name is cut to 30 characters so that the digit and the closing NUL still fit in 32
        // bytes.
        std::snprintf(cacheSet, sizeof cacheSet, "%.30s%d", gBaseCacheSet, static_cast<int>(own));
        std::snprintf(commentarySet, sizeof commentarySet, "%.30s%d", gBaseCommentarySet,
                      static_cast<int>(own));
        int32_t wanted = 0;
        if (own != 0) {
            OpenResourceSet(cacheSet);
            if (FindResource("comment.wnt")) wanted = own;
        }
        // The sets are reopened only on a real change, because opening loads another index into
        // the pool and drops the cached flags.
        if (wanted != gOpenLanguage) {
            if (wanted != 0) {
                OpenSets(cacheSet, commentarySet);
            } else {
                OpenSets(gBaseCacheSet, gBaseCommentarySet);
            }
            gOpenLanguage = wanted;
        }
    }
    PhraseLanguage = language;
    for (uint32_t g = 0; g < PHRASE_GROUP_COUNT; ++g)
        PhraseGroups[g] = static_cast<uint16_t>(PHRASE_GROUP_ROWS[g].First(language));
}

void SetupCommentaryDecoder() {
    if (SoundOn.load() == 0) return;
    const uint8_t* table = LoadResource(gCacheSet, "LOOKUP.DAT", RES_POOL);
    SetSpeechDeltaTable(table, table ? ResSize : 0);
    // Both buffers are taken or neither is; without them PlayPhrase cannot start a phrase and only
    // sets the gap.
    if (PoolHasRoom(SPEECH_COMPRESSED_BYTES + SPEECH_DECODE_BYTES + 8)) {
        gCompressed = AllocMemory(SPEECH_COMPRESSED_BYTES);
        gDecode = AllocMemory(SPEECH_DECODE_BYTES);
    } else {
        gCompressed = gDecode = nullptr;
    }
    PhrasePlayStep = 0;
}

int32_t CachePhrase(uint32_t entry, const char* setName) {
    if (CommentaryIndex == nullptr || entry >= CommentaryEntryCount) return 0;
    // Entry numbers are below CommentaryEntryCount, which OpenSets keeps within
    // PHRASE_INDEX_MAX_ENTRIES, so they can index the side tables directly.
    if (gCached[entry]) return 1;
    const char* name = PhraseName(PhraseEntryValue(entry));
    if (name == nullptr || gCache == nullptr) return 0;
    const uint8_t* file = LoadResource(setName, name, RES_SCRATCH);
    if (file == nullptr) {
        ErrorBox("Cannot load from resource", name);
        return 0;
    }
    uint32_t header = 0, riffSize = 0, decoded = 0;
    if (!CheckPhraseImage(file, ResSize, header, riffSize, decoded)) return 0;
    if (gCacheUsed + riffSize > PHRASE_CACHE_LIMIT) {
        ErrorBox("Exceeded 4Mb Cache", name);
        return 0;
    }
    // Copies are packed end to end, and only the length given in the image is kept. The flag is
    // set last, once the copy and its start are in place.
    std::memcpy(gCache + gCacheUsed, file, riffSize);
    gCachedAt[entry] = gCacheUsed;
    gCacheUsed += riffSize;
    gCached[entry] = true;
    return 1;
}

void PreloadCommentary(int32_t driver, int32_t, int32_t language, int32_t pitchMode) {
    switch (pitchMode) {
        // 256 is normal pitch, so the modes play at 3/4, 7/8, 3/2 and 2 times it. The pitch is set
        // even when sound is off.
        case 1:
            SpeechPitch = 192;
            break;
        case 2:
            SpeechPitch = 224;
            break;
        case 3:
            SpeechPitch = 384;
            break;
        case 4:
            SpeechPitch = 512;
            break;
        default:
            SpeechPitch = 256;
            break;
    }
    if (SoundOn.load() == 0) return;
    SetupCommentaryDecoder();
    gCache = TextureMemory();
    // With neither texture memory nor pool room gCache stays null, CachePhrase stores nothing, and
    // PlayPhrase loads each phrase from its set instead.
    if (gCache == nullptr && PoolHasRoom(PHRASE_CACHE_LIMIT))
        gCache = AllocMemory(PHRASE_CACHE_LIMIT);
    gCacheUsed = 0;
    std::fill(std::begin(gCached), std::end(gCached), false);
    const bool five = language == 5;
    auto group = [&](PhraseGroup g, uint32_t n, const char* set) {
        for (uint32_t k = 0; k < n; ++k) CachePhrase(PhraseGroups[g] + k, set);
    };
    auto whole = [&](PhraseGroup g) { group(g, PHRASE_GROUP_ROWS[g].count, gCacheSet); };
    // The driver groups hold 35 entries each, so the clamp keeps the index inside them.
    const uint32_t d = static_cast<uint32_t>(std::clamp(driver, 0, 34));
    whole(PG_DRIVER_NAMES);
    // Only the chosen driver's entry of each form is cached, to save room; another driver's is
    // loaded when it is spoken.
    for (const PhraseGroup g :
         {PG_DRIVER_FORM_A, PG_DRIVER_FORM_D, PG_DRIVER_FORM_B, PG_DRIVER_FORM_C})
        CachePhrase(PhraseGroups[g] + d, gCommentarySet);
    for (const PhraseGroup g : {PG_SESSION_PHRASES_A, PG_SESSION_PHRASES_B, PG_SESSION_PHRASES_C,
                                PG_EVENT2, PG_EVENT3, PG_EVENT0, PG_EVENT4, PG_EVENT20, PG_EVENT24,
                                PG_EVENT21, PG_FAST_TIME, PG_EVENT28, PG_EVENT29, PG_GEARS_A})
        whole(g);
    for (uint32_t k = 0; k < 7; ++k)
        CachePhrase((five ? GEARS_SPARE_FIRST_LANGUAGE5 : GEARS_SPARE_FIRST) + k, gCacheSet);
    for (const PhraseGroup g :
         {PG_GEARS_B, PG_GEARS_DOWN, PG_GEARS_UP, PG_EVENT6, PG_EVENT5, PG_POSITION_NAMES,
          PG_RUNNING_ORDER_B, PG_RUNNING_ORDER_C, PG_RUNNING_ORDER_D})
        whole(g);
    group(PG_CONNECTOR_A, 13, gCacheSet);
    group(PG_CONNECTOR_B, 13, gCacheSet);
    // A team number of 13 or more falls back to 0, which keeps the entry inside the thirteen
    // cached per team form.
    const uint32_t team = DriverRoster[d].Team < 13 ? DriverRoster[d].Team : 0;
    CachePhrase(PhraseGroups[PG_TEAM_FORM_B] + team, gCommentarySet);
    CachePhrase(PhraseGroups[PG_TEAM_FORM_A] + team, gCommentarySet);
    // For language 3 the remarks stay out of the cache, so PlayPhrase loads them when they are
    // said.
    if (language != 3)
        for (int g = PG_REMARK1; g <= PG_REMARK12; ++g) whole(static_cast<PhraseGroup>(g));
    whole(PG_RUNNING_ORDER_INTRO);
    whole(PG_EVENT42);
    whole(PG_EVENT43);
    CachePhrase(five ? SPARE_SINGLE_LANGUAGE5 : SPARE_SINGLE, gCacheSet);
    whole(PG_EVENT39);
}

// Drops every pointer into pool memory without freeing anything, for use when the pool's contents
// are about to go. OpenCommentary has to run again before anything can be said.
void ForgetCommentaryPool() {
    ClearPhraseQueue();
    PhraseQueue.Busy.store(0);
    PhraseDue.store(0);
    SetGap(-1);
    SpeechQueueTickOn.store(0);
    CommentaryIndex = nullptr;
    CommentaryIndexBytes = 0;
    CommentaryEntryCount = 0;
    std::fill(std::begin(gCached), std::end(gCached), false);
    gCache = nullptr;
    gCacheUsed = 0;
    gCompressed = gDecode = nullptr;
    gSource = nullptr;
    gDestination = nullptr;
    gImageBytes = 0;
    gLastPiece = 0;
    gSampleId = -1;
    PhrasePlayStep = 0;
    SetSpeechDeltaTable(nullptr, 0);
    ResetSpeechDecoder();
    gOpenLanguage = 0;
    gBaseCacheSet[0] = gBaseCommentarySet[0] = '\0';
}

void ResetCommentary() {
    ClearPhraseQueue();
    PhraseQueue.Busy.store(0);
    PhraseDue.store(0);
    SetGap(-1);
    SpeechQueueTickOn.store(1);
}

void ClearPhraseQueue() {
    // Head just behind Tail means empty: the slot after QUEUE_MASK is 0. Old slot contents may
    // stay, since SayPhrases stops its search at Tail.
    PhraseQueue.Head.store(QUEUE_MASK);
    PhraseQueue.Tail.store(0);
}

int32_t SayPhrases(int32_t priority, std::initializer_list<uint32_t> values) {
    if (CommentaryIndex == nullptr) return 0;
    const uint8_t head = PhraseQueue.Head.load();
    const uint8_t tail = PhraseQueue.Tail.load();
    uint8_t i = head;
    do {
        // Steps over waiting phrases of the same priority and stops at the first other one or at
        // Tail. If 5, 5, 2 are waiting, a new 5 takes the place of the 2, a new 7 replaces all
        // three, and a new 2 is refused.
        i = static_cast<uint8_t>((i + 1) & QUEUE_MASK);
    } while (PhraseQueue.Slots[i].Priority == priority && i != tail);
    if (i != tail && PhraseQueue.Slots[i].Priority >= priority) return 0;
    PhraseQueue.Tail.store(i);
    const auto n = static_cast<uint32_t>(values.size());
    // The list is queued whole or not at all. One slot always stays unused, so an empty queue
    // takes QUEUE_MASK phrases.
    if (n > static_cast<uint32_t>((head - i) & QUEUE_MASK)) return 0;
    for (const uint32_t value : values) {
        const uint8_t t = PhraseQueue.Tail.load();
        // The slot is filled before Tail moves past it, so a reader does not see an entry that is
        // not yet written.
        PhraseQueue.Slots[t] = PhraseQueueEntry{value, static_cast<uint8_t>(priority)};
        PhraseQueue.Tail.store(static_cast<uint8_t>((t + 1) & QUEUE_MASK));
        // When nothing is being spoken the first phrase starts at once; taking it sets Busy, and
        // the rest wait in the queue.
        if (PhraseQueue.Busy.load() == 0) PlayNextPhrase();
    }
    return static_cast<int32_t>(n);
}

void PlayNextPhrase() {
    if (CommentaryVoice.Playing) return;
    TakeNext();
}

void PlayPhrase(uint32_t value) {
    // The voice is stopped before its sample is unloaded, so the sample is not freed while it is
    // being played.
    StopVoice(CommentaryVoice);
    if (CommentaryVoice.OwnsSample) {
        UnloadSample(static_cast<int32_t>(CommentaryVoice.SampleId));
        CommentaryVoice.OwnsSample = 0;
    }
    ResetSpeechDecoder();
    gSampleId = -1;
    const uint8_t* image = nullptr;
    uint32_t bytes = 0;
    const int32_t entry = EntryOfValue(value);
    // The bit in the value dates from when it was queued, so the flag is checked again in case the
    // cache has been emptied since.
    if ((value & PHRASE_CACHED) && entry >= 0 && gCached[entry]) {
        image = gCache + gCachedAt[entry];
        // This is the room left to the end of the cache, not the phrase's length; CheckPhraseImage
        // reads the real length from the image.
        bytes = PHRASE_CACHE_LIMIT - gCachedAt[entry];
    } else if (const char* name = PhraseName(value);
               name && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        image = LoadResource(gCommentarySet, name, RES_SCRATCH);
        if (image == nullptr) image = LoadResource(gCacheSet, name, RES_SCRATCH);
        bytes = image ? ResSize : 0;
    }
    uint32_t header = 0, riffSize = 0, decoded = 0;
    // A step other than 0 means another phrase is still using the two work buffers, which the
    // copies below would overwrite.
    const bool startable = image && gCompressed && gDecode && PhrasePlayStep == 0 &&
                           MixPendingPieces.load() == 0 &&
                           CheckPhraseImage(image, bytes, header, riffSize, decoded);
    if (!startable) {
        SetGap(SPEECH_GAP_TICKS);
        return;
    }
    std::memcpy(gDecode, image, header);
    std::memcpy(gCompressed, image, riffSize);
    // The decode buffer becomes an ordinary wave image: the compressed format's tag is replaced
    // and the data size is set to the decoded length.
    std::memcpy(gDecode + 12, "fmt ", 4);
    Write32(gDecode + header - 4, decoded);
    const uint32_t n = riffSize - header;
    // With two and a half chunks the count starts at 5: steps 5 and 4 decode full chunks, step 3
    // the half. An exact multiple leaves an empty last piece.
    PhrasePlayStep = n / SPEECH_CHUNK + 3;
    gLastPiece = n % SPEECH_CHUNK;
    gSource = gCompressed + header;
    gDestination = gDecode + header;
    gImageBytes = header + decoded;
}

void ServiceCommentary() {
    if (PhraseDue.exchange(0)) {
        // The finished phrase's voice is marked free first, because TakeNext expects it to be.
        CommentaryVoice.Playing = 0;
        TakeNext();
    }
    const uint32_t s = PhrasePlayStep;
    if (s >= 3) {
        const uint32_t piece = s > 3 ? SPEECH_CHUNK : gLastPiece;
        const auto room = static_cast<uint32_t>(gDecode + gImageBytes - gDestination);
        const uint32_t samples = DecodeSpeechBounded(gSource, gDestination, piece, room);
        // The decoder returns 16-bit samples, so the write position moves two bytes for each.
        gDestination += 2 * samples;
        gSource += piece;
        PhrasePlayStep = s - 1;
    } else if (s == 2) {
        // The back ends keep copies of their own, so the 22,050 Hz image an 11,025 Hz phrase is
        // upsampled into goes straight back to the pool: a championship's phrases fit in it.
        uint8_t* const mark = Pool.PoolTop;
        uint8_t* image = gDecode;
        gSampleId = LoadSample(&image, gImageBytes, nullptr, 0, 0);
        if (Pool.PoolTop != mark) SetMemoryTop(mark);
        PhrasePlayStep = 1;
    } else if (s == 1 && MixPendingPieces.load() == 0) {
        if (gSampleId >= 0) {
            InitVoice(CommentaryVoice, static_cast<uint32_t>(gSampleId), SpeechPitch,
                      CommentaryVoice.Volume, 15, 15, 255, 0);
            SetVoiceGroup(CommentaryVoice, SOUND_GROUP_SPEECH);
            // A phrase that cannot start still sets the gap; otherwise Busy would stay set and the
            // queue would stand still.
            if (PlayVoice(CommentaryVoice) == 0) SetGap(SPEECH_GAP_TICKS);
        } else {
            SetGap(SPEECH_GAP_TICKS);
        }
        gSampleId = -1;
        PhrasePlayStep = 0;
    }
}

// A gap of 3 takes three ticks to reach 0 and fires on the fourth, then goes to -1 so that it
// fires once. The tick only raises PhraseDue and leaves the loading and decoding to
// ServiceCommentary.
void CommentaryTick() {
    auto gap = std::atomic_ref<int8_t>(SoundState.SpeechGap);
    const int8_t g = gap.load();
    if (g > 0) {
        gap.store(static_cast<int8_t>(g - 1));
    } else if (g == 0) {
        PhraseQueue.Busy.store(0);
        gap.store(-1);
        PhraseDue.store(1);
    }
}

void SetCommentaryVolume(int32_t volume) {
    volume = std::clamp(volume, 0, 255);
    if (CommentaryVoice.Playing) {
        SetVoiceVolume(CommentaryVoice, volume);
    } else {
        // Between phrases the level is just stored; ServiceCommentary hands it to InitVoice when
        // the next phrase starts.
        CommentaryVoice.Volume = static_cast<uint8_t>(volume);
    }
    SetGroupVolume(SOUND_GROUP_SPEECH, volume);
}
