// Commentary events: the table, the pending list and the handler that speaks them.
#include "sound/commentary_events.h"

#include <algorithm>

#include "race/game_vars_block.h"
#include "platform/debug.h"
#include "race/car.h"
#include "race/race_clock.h"
#include "race/rosters.h"
#include "sound/sound_driver.h"

// Filters raised events into the pending list, then on each update speaks at most one of them
// through SayPhrases. ROWS supplies the fixed settings that InitEventTable copies into
// CommentaryEvents, where only Cooldown changes during play. RaiseCommentaryEvent adds entries and
// starts cool-downs; UpdateEventHandler ages the entries, picks one and passes it to
// PlayCommentaryEvent, which builds the sentence from rotating variants, name forms and
// connectors. PhraseGroups must be set up before FillSessionEvents runs, because the lists hold
// values resolved at that moment.
CommentaryEvent CommentaryEvents[COMMENTARY_EVENT_COUNT] = {};
PendingEvent PendingEvents[PENDING_EVENT_LIMIT] = {};
uint32_t PendingEventCount = 0;
int16_t Excitement = 0;
uint8_t CommentaryRaceOver = 0;
uint32_t CommentaryFrames = 0;
// Eight orderings of 0 to 3 laid end to end, so every variant turns up in each block of four. The
// mask loop in PlayCommentaryEvent relies on this to reach an allowed variant quickly.
const uint8_t PhraseVariantOrder[32] = {0, 1, 2, 3, 1, 0, 3, 2, 0, 3, 2, 1, 3, 2, 0, 1,
                                        2, 3, 0, 1, 2, 0, 3, 1, 0, 2, 1, 3, 1, 0, 3, 2};
uint8_t PhraseVariantCursor = 0;
// The next naming form, 0 to 5, for each car; Name advances it so that repeated mentions vary.
uint8_t CarNamingCounter[26] = {};
uint16_t NameForms[6] = {};
uint32_t StartList[4] = {}, FirstLapList[4] = {}, RemarkList[12] = {}, WeatherPair[2] = {};
void (*UpdateCommentaryHook)() = nullptr;

namespace {

struct Row {
    uint8_t flags, priority;
    uint16_t lifetime, reload;
    EventSource source;
    PhraseGroup group;
};

constexpr EventSource G = EventSource::Group;
// The position in the table is the event number, so rows cannot be reordered. Ageing comes before
// choosing, so a lifetime of 10 gives nine updates in which to be spoken, and a lifetime of 1
// would give none.
const Row ROWS[COMMENTARY_EVENT_COUNT] = {
    {0x54, 127, 10, 400, G, PG_EVENT0},     {0x5D, 63, 2, 5, G, PG_EVENT1},
    {0x5D, 63, 5, 100, G, PG_EVENT2},       {0x5C, 127, 10, 300, G, PG_EVENT3},
    {0x36, 127, 2, 10, G, PG_EVENT4},       {0x33, 63, 5, 400, G, PG_EVENT5},
    {0x13, 63, 5, 40, G, PG_EVENT6},        {0x5C, 200, 10, 4000, G, PG_EVENT7},
    {0x5C, 127, 5, 30, G, PG_EVENT8},       {0x5C, 127, 5, 30, G, PG_EVENT9},
    {0x5C, 200, 10, 4000, G, PG_EVENT10},   {0x32, 255, 5, 30, G, PG_EVENT11},
    {0x32, 255, 5, 30, G, PG_EVENT12},      {0x32, 255, 5, 30, G, PG_EVENT13},
    {0x50, 255, 5, 30, G, PG_EVENT14},      {0x10, 255, 5, 30, G, PG_EVENT15},
    {0x10, 255, 5, 30, G, PG_EVENT16},      {0x08, 63, 10, 400, G, PG_CONNECTOR_A},
    {0x36, 127, 5, 30, EventSource::StartList, PG_EVENT0},
    {0x10, 127, 5, 30, EventSource::FirstLapList, PG_EVENT0},
    {0x16, 96, 5, 300, G, PG_EVENT20},      {0x14, 96, 5, 300, G, PG_EVENT21},
    {0x36, 127, 5, 30, G, PG_EVENT22},      {0x36, 127, 5, 30, G, PG_EVENT23},
    {0x36, 127, 5, 30, G, PG_EVENT24},      {0x36, 255, 5, 30, G, PG_EVENT25},
    {0x10, 255, 5, 30, G, PG_EVENT26},      {0x10, 255, 5, 30, G, PG_EVENT27},
    {0x50, 160, 5, 30, G, PG_EVENT28},      {0x30, 160, 5, 30, G, PG_EVENT29},
    {0x5D, 127, 3, 800, G, PG_SESSION_PHRASES_B},
    {0x18, 208, 5, 30, G, PG_EVENT31},      {0x10, 208, 5, 30, G, PG_EVENT32},
    {0x10, 208, 5, 30, G, PG_EVENT33},      {0x36, 208, 5, 30, G, PG_EVENT34},
    {0x54, 208, 5, 30, G, PG_EVENT35},      {0x10, 212, 5, 30, G, PG_EVENT36},
    {0x36, 250, 5, 30, G, PG_EVENT37},      {0x55, 63, 2, 60, G, PG_EVENT38},
    {0x59, 224, 5, 120, G, PG_EVENT39},     {0xC4, 254, 20, 40, EventSource::None, PG_EVENT0},
    {0xA6, 63, 20, 100, EventSource::None, PG_EVENT0},
    {0x32, 254, 20, 100, G, PG_EVENT42},    {0x50, 254, 10, 30000, G, PG_EVENT43},
};

uint32_t gRandom = 1;
// Counted separately for narrow [0] and wide [1] events, while gConnectorSequence is shared by
// both kinds.
uint32_t gConnectorCounter[2] = {0, 0};
uint32_t gConnectorSequence = 0;

bool CommentaryOn() {
    return GameVars.Sound == RACE_AUDIO_COMMENTARY && SoundOn.load() != 0;
}

bool Practice() {
    return GameVars.Session == SESSION_PRACTICE;
}

// A car outside the table yields driver 0, and the clamp keeps the result within 0 to 34 for the
// roster lookup in Name.
int32_t DriverOf(uint32_t car) {
    return car < static_cast<uint32_t>(MAX_CARS) ? std::clamp<int32_t>(Cars[car].Driver, 0, 34) : 0;
}

// Entry v of the event's remarks. A group of fewer than four entries gives its own phrases in
// turn, never the next group's.
uint32_t Remark(const CommentaryEvent& e, uint32_t v) {
    switch (e.Source) {
        case EventSource::StartList:
            return StartList[v & 3];
        case EventSource::FirstLapList:
            return FirstLapList[v & 3];
        case EventSource::Group: {
            // With two entries, variant 3 becomes entry 1. Variants stop at 3, so a larger group
            // only ever gives its first four entries here.
            const uint32_t count = PHRASE_GROUP_ROWS[e.Group].Count(PhraseLanguage);
            return PhraseOf(e.Group, count ? v % count : 0);
        }
        case EventSource::None:
            break;
    }
    return 0;
}

// The connector of the event's kind, when one is due (0 when not).
uint32_t Connector(bool wide, bool inSequence) {
    uint32_t& counter = gConnectorCounter[wide ? 1 : 0];
    // The first call of each kind is due, then every fourth one after it.
    const bool due = counter % 4 == 0;
    ++counter;
    if (!due) return 0;
    const bool five = PhraseLanguage == 5;
    uint32_t k;
    if (inSequence) {
        const uint32_t s = gConnectorSequence++;
        if (wide) {
            // Outside language 5 the wide sequence runs through entries 1 to 12 and leaves out
            // entry 0, which the random choice below can still give.
            k = five ? s % 15 : s % 12 + 1;
        } else {
            k = five ? s % 14 : s % 10;
            // Entry 8 is passed over in this sequence, so 9 comes up twice in each round of 14.
            if (five && k == 8) k = 9;
        }
    } else {
        k = CommentaryRandom() % (five ? 15u : 13u);
    }
    return PhraseOf(wide ? PG_CONNECTOR_A : PG_CONNECTOR_B, k);
}

uint32_t Name(uint32_t car, bool wide) {
    uint8_t& f = CarNamingCounter[car % 26];
    // Narrow naming uses only forms 3 to 5, while wide naming walks through all six. A narrow call
    // with the counter at 1 uses form 4 and leaves 5 for the next mention.
    if (!wide && f < 3) f = static_cast<uint8_t>(f + 3);
    const int32_t driver = DriverOf(car);
    // Forms 2 and 5 are the team groups in NameForms, so they are indexed by the driver's team,
    // capped at 12; the others are indexed by driver.
    const uint32_t at = (f == 2 || f == 5) ? std::min<uint32_t>(DriverRoster[driver].Team, 12)
                                           : static_cast<uint32_t>(driver);
    const uint32_t value = PhraseEntryValue(NameForms[f] + at);
    f = static_cast<uint8_t>(f >= 5 ? 0 : f + 1);
    return value;
}

bool SomeoneRightBehindTheViewedCar() {
    for (int32_t c = 0; c < GameVars.NumCars && c < MAX_CARS; ++c)
        if (c != GameVars.ViewedCar && Cars[c].AheadCar == GameVars.ViewedCar) return true;
    return false;
}

}  // namespace

void SeedCommentaryRandom(uint32_t seed) {
    gRandom = seed ? seed : 1;
}

// A linear congruential step that relies on 32-bit wrap-around. The result is bits 16 to 30, so 0
// to 32767; seed 1 gives 16838 first.
uint32_t CommentaryRandom() {
    gRandom = gRandom * 1103515245u + 12345u;
    return (gRandom >> 16) & 0x7FFF;
}

void InitEventTable() {
    for (uint32_t e = 0; e < COMMENTARY_EVENT_COUNT; ++e) {
        const Row& r = ROWS[e];
        CommentaryEvents[e] = CommentaryEvent{r.flags, r.priority, r.lifetime, r.reload, 0, r.source, r.group};
    }
}

void FillSessionEvents() {
    const PhraseGroup forms[6] = {PG_DRIVER_FORM_A, PG_DRIVER_FORM_B, PG_TEAM_FORM_A,
                                  PG_DRIVER_FORM_C, PG_DRIVER_FORM_D, PG_TEAM_FORM_B};
    // These are raw group starts, not entry values, because Name adds a driver or team number
    // before looking the entry up.
    for (int f = 0; f < 6; ++f) NameForms[f] = PhraseGroups[forms[f]];
    StartList[0] = PhraseOf(PG_SESSION_PHRASES_A, 2);
    StartList[1] = PhraseOf(PG_SESSION_PHRASES_A, 3);
    StartList[2] = PhraseOf(PG_SESSION_PHRASES_B, 0);
    StartList[3] = PhraseOf(PG_SESSION_PHRASES_B, 1);
    FirstLapList[0] = PhraseOf(PG_SESSION_PHRASES_A, 0);
    FirstLapList[1] = PhraseOf(PG_SESSION_PHRASES_A, 1);
    FirstLapList[2] = PhraseOf(PG_SESSION_PHRASES_C, 0);
    FirstLapList[3] = PhraseOf(PG_SESSION_PHRASES_C, 3);
    static const int RACE[12] = {1, 2, 4, 8, 7, 12, 10, 11, 9, 5, 6, 3};
    static const int PRACTICE[12] = {4, 1, 4, 8, 7, 12, 7, 12, 9, 5, 6, 3};
    // The numbers are remark groups counted from 1, which requires PG_REMARK1 to PG_REMARK12 to
    // stay consecutive. Practice repeats 4, 7 and 12 in place of 2, 10 and 11.
    const int* remarks = GameVars.Session == SESSION_RACE ? RACE : PRACTICE;
    for (int i = 0; i < 12; ++i)
        RemarkList[i] = PhraseOf(static_cast<PhraseGroup>(PG_REMARK1 + remarks[i] - 1), 0);
    // The wet pair starts at entry 4, or at 2 in language 5, so wet weather in language 5 gives
    // entries 2 and 3.
    const uint32_t wet = PhraseLanguage == 5 ? 2 : 4;
    const uint32_t from = GameVars.Weather ? wet : 0;
    WeatherPair[0] = PhraseOf(PG_WEATHER_REMARKS, from);
    WeatherPair[1] = PhraseOf(PG_WEATHER_REMARKS, from + 1);
}

void InitEventHandler() {
    if (SoundOn.load() == 0) return;
    ClearPendingEvents();
    FillSessionEvents();
    InitEventTable();
}

void ResetEventState() {
    PendingEventCount = 0;
    Excitement = 0;
    std::fill(std::begin(CarNamingCounter), std::end(CarNamingCounter), 0);
    gConnectorCounter[0] = gConnectorCounter[1] = 0;
    gConnectorSequence = 0;
    // Starting at 20 puts the first excitement step on the twelfth update, when the count reaches
    // 32. Cool-downs are left alone here; ClearPendingEvents zeroes them.
    CommentaryFrames = 20;
    PhraseVariantCursor = static_cast<uint8_t>(CommentaryRandom() % 32);
}

void ClearPendingEvents() {
    PendingEventCount = 0;
    for (CommentaryEvent& e : CommentaryEvents) e.Cooldown = 0;
}

int32_t RaiseCommentaryEvent(int32_t event, int32_t car, int32_t variantMask) {
    if (!CommentaryOn() || event < 0 || event >= static_cast<int32_t>(COMMENTARY_EVENT_COUNT))
        return 0;
    if (CommentaryRaceOver && (event < 11 || event > 14)) return 0;
    if (GameVars.ArcadeMode && !Practice() && ArcadeTimer == 0 && event != 43) return 0;
    // This test precedes the duplicate search, so a full list also stops sustained entries from
    // being prolonged.
    if (PendingEventCount >= PENDING_EVENT_LIMIT) {
        DebugPrint(" FULL ");
        return 0;
    }
    CommentaryEvent& e = CommentaryEvents[event];
    for (uint32_t i = 0; i < PendingEventCount; ++i) {
        PendingEvent& p = PendingEvents[i];
        if (p.Event == event && p.Car == car) {
            // The extra frame offsets one update's ageing, so a sustained entry lives on while its
            // event is raised every frame.
            if (e.Flags & EVENT_SUSTAINED) ++p.Lifetime;
            return 0;
        }
    }
    // The cool-down belongs to the event, not the car: raising it for one car blocks it for the
    // others too.
    if (e.Cooldown != 0) return 0;
    if (GameVars.StartStage > 3) {
        // The limit is tested before the step, so the value can pass it by less than one step,
        // which still fits in 16 bits.
        if (e.Flags & EVENT_EXCITING) {
            if (Excitement < EXCITEMENT_LIMIT) Excitement = static_cast<int16_t>(Excitement + 64);
        } else if (e.Flags & EVENT_CALMING) {
            if (Excitement > -EXCITEMENT_LIMIT) Excitement = static_cast<int16_t>(Excitement - 128);
        }
    }
    e.Cooldown = e.Reload;
    PendingEvents[PendingEventCount++] =
        PendingEvent{static_cast<uint8_t>(event), e.Priority, e.Lifetime, static_cast<uint16_t>(car),
                     static_cast<uint16_t>(variantMask)};
    return 1;
}

uint8_t NextPhraseVariant() {
    const uint8_t v = PhraseVariantOrder[PhraseVariantCursor & 31];
    PhraseVariantCursor = static_cast<uint8_t>((PhraseVariantCursor + 1) & 31);
    return v;
}

int32_t PlayCommentaryEvent(const CommentaryEvent& e, const PendingEvent& p) {
    const bool wide = e.Flags & EVENT_WIDE_NAMING;
    const bool connector = e.Flags & EVENT_CONNECTOR;
    const bool named = (e.Flags & EVENT_NAMED) && !Practice();
    const bool remark = e.Flags & EVENT_REMARK;
    // Leaves before any variant, name form or connector is used up. A name-only event ends here in
    // practice.
    if (!connector && !named && !remark) return 0;

    uint32_t v = NextPhraseVariant();
    uint32_t mask = p.VariantMask;
    // Mask 0 allows every variant. Mask 16 usually becomes 7, which bars variant 3, and one time
    // in 32 becomes 0. Any other mask needs at least one of bits 0 to 3, since the loop below ends
    // only on an allowed variant.
    if (mask == 16) mask = CommentaryRandom() % 32 == 0 ? 0 : 7;
    while (mask != 0 && !(mask & (1u << v))) v = NextPhraseVariant();
    const uint32_t said = remark ? Remark(e, v) : 0;
    const uint32_t name = named ? Name(p.Car, wide) : 0;
    // Called even for events without the connector flag, so that they count towards the spacing of
    // one in four.
    uint32_t link = Connector(wide, e.Flags & EVENT_IN_SEQUENCE);
    if (!connector) link = 0;
    const bool linkFirst = CommentaryRandom() % 2 == 0;
    const int32_t priority = p.Priority;
    if (named && remark) {
        if (link) return linkFirst ? SayPhrases(priority, {link, name, said}) : SayPhrases(priority, {name, link, said});
        return SayPhrases(priority, {name, said});
    }
    if (named) {
        if (link) return linkFirst ? SayPhrases(priority, {link, name}) : SayPhrases(priority, {name, link});
        return SayPhrases(priority, {name});
    }
    if (remark) return link ? SayPhrases(priority, {link, said}) : SayPhrases(priority, {said});
    // A connector on its own is queued at priority 8, not the event's. When none is due the 0
    // keeps the event pending, and later tries move the counter on until one is.
    return link ? SayPhrases(8, {link}) : 0;
}

void UpdateEventHandler() {
    // While commentary is off, lifetimes and cool-downs stand still.
    if (!CommentaryOn()) return;
    // 1. Age the list.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < PendingEventCount; ++i) {
        PendingEvent p = PendingEvents[i];
        if (--p.Lifetime == 0) continue;
        PendingEvents[kept++] = p;
    }
    PendingEventCount = kept;
    // 2. The most important one ready, a later one winning a tie.
    int32_t chosen = -1;
    for (uint32_t i = 0; i < PendingEventCount; ++i) {
        const CommentaryEvent& e = CommentaryEvents[PendingEvents[i].Event];
        // Raising starts the cool-down, so a sustained event must keep being raised until it runs
        // out. With reload 5 and lifetime 2, raised before every update, it is first ready on the
        // sixth.
        if ((e.Flags & EVENT_SUSTAINED) && e.Cooldown != 0) continue;
        if (chosen < 0 || PendingEvents[i].Priority >= PendingEvents[chosen].Priority)
            chosen = static_cast<int32_t>(i);
    }
    // 3. Speak it.
    if (chosen >= 0) {
        // A copy, because removing the entry shifts later ones over its slot.
        const PendingEvent p = PendingEvents[chosen];
        CommentaryEvent& e = CommentaryEvents[p.Event];
        const int32_t queued = PlayCommentaryEvent(e, p);
        // Applied even when nothing was queued, so a refused sustained event waits too. Reload 100
        // gives 400; the cap keeps the product within 16 bits.
        if (e.Flags & EVENT_SUSTAINED) e.Cooldown = static_cast<uint16_t>(std::min(4 * e.Reload, 65535));
        // A refused entry stays in the list and can be tried again until its lifetime ends.
        if (queued) {
            std::copy(PendingEvents + chosen + 1, PendingEvents + PendingEventCount, PendingEvents + chosen);
            --PendingEventCount;
        }
    }
    // 4. The cool-downs run down.
    for (CommentaryEvent& e : CommentaryEvents)
        if (e.Cooldown) --e.Cooldown;
    // 5. Excitement settles.
    if (++CommentaryFrames % 16 == 0) {
        if (Excitement > 0) --Excitement;
        if (Excitement < 0) ++Excitement;
        // With nobody behind, the value sinks below zero and then hovers: -96 first settles to
        // -95, drops to -103, and climbs by one per step back to -96.
        if (!SomeoneRightBehindTheViewedCar() && Excitement > -96) Excitement = static_cast<int16_t>(Excitement - 8);
    }
    // 6. The per-frame commentary.
    if (UpdateCommentaryHook) UpdateCommentaryHook();
}
