// The two-machine link as the input tick and the input queue see it: its state words and the
// messages they send and take in.
#pragma once

#include <atomic>
#include <cstdint>

struct PadPacket;

// The link's record; link is 1 while two machines are linked (-1 while a server waits).
struct LinkRecord {
    std::atomic<int32_t> link{0};
};
extern LinkRecord Link;

// 1 while the linked queue exchange runs; cleared by TrapVBL and by a replay playback.
extern std::atomic<uint32_t> LinkRunning;
// 1 once the link has been given up: the machine then carries on as if alone.
extern std::atomic<uint32_t> LinkAborted;
// This machine's half of each input slot: 0 or 1.
extern std::atomic<uint16_t> MachineNumber;

// True while the linked exchange of pad packets and car states runs.
inline bool LinkExchangeRunning() {
    return Link.link.load() == 1 && LinkAborted.load() == 0 && LinkRunning.load() == 1;
}

// True while the machines are linked and the link has not been given up.
inline bool MachinesLinked() {
    return Link.link.load() == 1 && LinkAborted.load() == 0;
}

// The tick, every tick while linked, before it looks at the queue: takes in every message the
// peer sent (its pad packets fill the peer's half of their slots under InputLock).
void ReceiveLinkMessages();

// The tick: this machine's packet for the given slot, to the peer.
void SendPadPacket(const PadPacket& pad, uint16_t slot);

// The tick: asks the peer to send its packet for the given slot again.
void SendResendRequest(uint16_t slot);

// The race's car-state exchange, driven by RunInputFrames while the exchange runs: the states
// the peer sent after each step, and this machine's states once per call.
void ReceiveCarStates();
void SendCarStates();
