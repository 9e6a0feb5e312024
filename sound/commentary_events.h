// Commentary events: what the race notices worth a remark, raised by number for a car, waiting in
// a short pending list and spoken once a frame as a connecting phrase, the car's name and the
// event's own remark, by priority.
#pragma once

#include <cstdint>

#include "sound/commentary.h"

constexpr uint32_t COMMENTARY_EVENT_COUNT = 44;
constexpr uint32_t PENDING_EVENT_LIMIT = 64;
constexpr int16_t EXCITEMENT_LIMIT = 4095;

// Event flags.
constexpr uint8_t EVENT_SUSTAINED = 0x01;
constexpr uint8_t EVENT_WIDE_NAMING = 0x02;
constexpr uint8_t EVENT_CONNECTOR = 0x04;
constexpr uint8_t EVENT_NAMED = 0x08;
constexpr uint8_t EVENT_REMARK = 0x10;
constexpr uint8_t EVENT_EXCITING = 0x20;
constexpr uint8_t EVENT_CALMING = 0x40;
constexpr uint8_t EVENT_IN_SEQUENCE = 0x80;

// Where an event's remarks come from: a phrase group or one of the lists FillSessionEvents makes.
enum class EventSource : uint8_t { None, Group, StartList, FirstLapList };

struct CommentaryEvent {
    uint8_t Flags;
    uint8_t Priority;
    uint16_t Lifetime;
    uint16_t Reload;
    uint16_t Cooldown;
    EventSource Source;
    PhraseGroup Group;  // for EventSource::Group
};

struct PendingEvent {
    uint8_t Event;
    uint8_t Priority;
    uint16_t Lifetime;
    uint16_t Car;
    uint16_t VariantMask;
};

extern CommentaryEvent CommentaryEvents[COMMENTARY_EVENT_COUNT];
extern PendingEvent PendingEvents[PENDING_EVENT_LIMIT];
extern uint32_t PendingEventCount;
extern int16_t Excitement;
extern uint8_t CommentaryRaceOver;  // 1 once the race is over: only the finish events
extern uint32_t CommentaryFrames;   // the handler's frame counter
extern const uint8_t PhraseVariantOrder[32];
extern uint8_t PhraseVariantCursor;
extern uint8_t CarNamingCounter[26];

// The lists of the session, as entry values: the naming forms' group starts, the start and
// first-lap lists, the remark list and the weather pair.
extern uint16_t NameForms[6];
extern uint32_t StartList[4], FirstLapList[4], RemarkList[12], WeatherPair[2];

// The commentary's own random numbers (never the race's), from a seed.
void SeedCommentaryRandom(uint32_t seed);
uint32_t CommentaryRandom();

void InitEventTable();
void FillSessionEvents();
void InitEventHandler();
void ResetEventState();
void ClearPendingEvents();
// 1 when the event was put in the pending list.
int32_t RaiseCommentaryEvent(int32_t event, int32_t car, int32_t variantMask);
void UpdateEventHandler();
int32_t PlayCommentaryEvent(const CommentaryEvent& event, const PendingEvent& pending);
uint8_t NextPhraseVariant();

// What the per-frame commentary of the race adds after the events (nothing until it is set).
extern void (*UpdateCommentaryHook)();
