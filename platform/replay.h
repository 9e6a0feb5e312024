// The controller replay: every logic step's packets of the human players as a stream of 4-bit
// events, recorded by the frames on the main thread and played back into the queue by the tick.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/pad_packet.h"

enum : uint16_t { REPLAY_RECORD = 0, REPLAY_PLAYBACK = 1, REPLAY_OFF = 2, REPLAY_KEEP = 3 };

// Event codes of a digital (or controller-less) packet; 1 to 14 toggle a button.
enum : uint8_t { REPLAY_CODE_RUN = 0, REPLAY_CODE_TYPE = 15 };
constexpr uint8_t REPLAY_RESET_MARKER = 15;  // count of a type event: the reset marker
constexpr uint8_t REPLAY_MAX_RUN = 15;
constexpr int REPLAY_EVENT_QUEUE = 256;

// The race's buffer for the stream and its size; a pool reset drops the buffer.
extern uint8_t* ReplayBuffer;
extern uint32_t ReplayBufferSize;

extern std::atomic<uint16_t> ReplayMode;
extern std::atomic<uint16_t> InputPlayers;  // players recorded or played back: 1 or 2
extern uint8_t* ReplayStart;
extern uint32_t ReplaySize;
extern uint8_t* ReplayPos;                    // next byte to write (recording) or read (playback)
extern uint8_t* ReplayEnd;                    // one past the last byte written
extern std::atomic<uint16_t> ReplayEnded;     // 1: a playback reached the end of the stream
extern std::atomic<uint16_t> ReplayRecorded;  // 1 once a recording started, 0 when abandoned
extern std::atomic<int16_t> ReplaySpeed;      // slots the tick plays per tick

// Per player.
extern PadPacket LastPads[2];  // as last recorded, or as rebuilt in playback
extern uint16_t RunCount[2];
extern uint32_t PendingCode[2];
extern uint32_t EventTime[2];

// An event waiting to be merged into the stream.
struct ReplayEvent {
    uint8_t Code;
    uint8_t Count;
    bool Timed;  // its count is a run of steps
};
struct ReplayEventQueue {
    ReplayEvent Entries[REPLAY_EVENT_QUEUE];
    uint16_t Write;
    uint16_t Read;
};
extern ReplayEventQueue EventQueue[2];

// The buffer the stream lives in. The stream already there is kept when the buffer is the one
// in use (a race restarted for its replay); a new buffer starts empty. The replay is off after.
void InitReplayBuffer(uint8_t* buffer, uint32_t size);

// REPLAY_RECORD, REPLAY_PLAYBACK, REPLAY_OFF, or REPLAY_KEEP (go on playing back when a playback
// runs, otherwise record) for 1 or 2 players. Ending a recording writes what it still holds.
void SetReplayMode(uint16_t mode, uint16_t players);

// Records one logic step of one player (0 or 1); the frames call it while recording.
void RecordReplayPad(const PadPacket* packet, int player);

// Merges the players' queued events into the stream (InputLock held).
void FlushReplayEvents();

// Produces one step of one player into the queue's write slot (the tick, InputLock held). False
// when the stream has ended: the replay is then off and ReplayEnded is 1.
bool PlayReplayPads(int player);

// Clears the last packets of both players for a queue reset (InputLock held).
void ClearReplayPads();
