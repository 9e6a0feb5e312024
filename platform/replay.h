// The controller replay: every logic step's packets of the human players as a stream of 4-bit
// events, recorded by the frames on the main thread and played back into the queue by the tick.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/pad_packet.h"

enum : uint16_t { REPLAY_RECORD = 0, REPLAY_PLAYBACK = 1, REPLAY_OFF = 2, REPLAY_KEEP = 3 };

// The stream: one byte per event, high nibble the code, low nibble the count: let count more
// steps pass with the player's packet unchanged, then apply the code. The two players' events
// are merged in the order they take effect. Codes of every type: 0 nothing (a run of count
// steps); 15 with count 0 to 14: the controller type becomes count at once (no step passes);
// 15 with count 15: the reset marker.
//
// Codes 1 to 14 of a digital or controller-less packet toggle SELECT, START, UP, RIGHT, DOWN,
// LEFT, L2, R2, L1, R1, FACE UP, FACE RIGHT, FACE DOWN, FACE LEFT.
//
// An analogue packet is recorded in its packed form, five bytes as the link carries it: byte 0
// the eight buttons START, UP, RIGHT, DOWN, LEFT, R1, FACE UP, FACE RIGHT (bits 0 to 7, a clear
// bit pressed), bytes 1 to 4 its analogue bytes: steering, accelerate, brake, and a fourth whose
// bit 0 is R2 and bit 1 L2 (clear when pressed). Its codes:
//   1 to 8    toggle bit 0 to 7 of byte 0
//   9 to 12   set analogue byte 0 to 3: the event byte is followed by one value byte
//   13        set all four analogue bytes: followed by four value bytes, in order
// (13 is written when three or more of them change in one step.) When a player's type becomes
// analogue, its packed form starts from its buttons with the analogue bytes 0.
enum : uint8_t { REPLAY_CODE_RUN = 0, REPLAY_CODE_TYPE = 15 };
enum : uint8_t {
    REPLAY_ANALOGUE_FIRST_BYTE = 9,  // 9 + i sets analogue byte i
    REPLAY_ANALOGUE_ALL_BYTES = 13,  // all four at once
};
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
extern PadPacket LastPads[2];     // as last recorded, or as rebuilt in playback
extern uint8_t LastPacked[2][5];  // an analogue packet's packed form, as last recorded or rebuilt
extern uint16_t RunCount[2];
extern uint32_t PendingCode[2];
extern uint8_t PendingValues[2][4];  // playback: the value bytes of the pending code
extern uint32_t EventTime[2];

// An event waiting to be merged into the stream.
struct ReplayEvent {
    uint8_t Code;
    uint8_t Count;
    bool Timed;          // its count is a run of steps
    uint8_t ValueCount;  // value bytes written after the event byte
    uint8_t Values[4];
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
