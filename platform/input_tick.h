// The 33 ms input tick: reads the keyboard and the joystick into the local pad packet and
// appends one slot to the input queue per tick (or the replay's slots, or this machine's half).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/input_published.h"
#include "platform/pad_packet.h"

constexpr uint32_t TICK_PERIOD_MS = 33;
constexpr uint16_t TIMEOUT_TICKS = 8;

extern std::atomic<uint32_t> TickTimer;  // the host timer's id, 0 when no tick runs
extern std::atomic<uint32_t> TickBusy;   // 1 while a tick runs
extern std::atomic<uint32_t> TickCount;  // ticks run since start, never reset
extern uint16_t PadWord;                 // the button word being assembled (tick only)
extern uint16_t PadExtra;                // the extra-button bits being assembled (tick only)
// This machine's latest packet (element 0), published whole every tick; element 1 keeps what
// the last queue reset gave it. The menus and the demo race read element 0.
extern Published<PadPacket> LocalPads[2];
extern PadPacket OutgoingPad;               // the packet queued and sent this tick (tick only)
extern std::atomic<uint32_t> AbortRequest;  // 1: the packet shows SELECT and START alone
extern std::atomic<uint16_t> StartDelay;    // ticks without slots after the link handshake
extern std::atomic<uint16_t> Suspend;       // not 0: no slots are filled; 2 the link is dead
extern std::atomic<uint16_t> CompleteMask;  // the slot state that means complete
extern std::atomic<uint16_t> TimeoutCount;  // ticks left before the peer counts as late
extern std::atomic<uint32_t> LinkErrors;    // time-outs since the peer's last pad packet
// Link.link and MachineNumber as the tick last saw them: when either has changed at its next run
// the tick prints the queue's slot states through the debug output.
extern std::atomic<int32_t> TickSeenLink;
extern std::atomic<uint16_t> TickSeenMachine;

// Starts the tick (unless it runs) and resets the queue and the link's start words. The
// programs start it as they begin; the window procedure when the focus returns.
void TrapVBL();

// Stops the tick, waiting for a tick that is running.
void StopVBL();

// One tick: the timer's callback.
void VBLTick();

// Copies LocalPads element 0.
void GetLocalPad(PadPacket* destination);
