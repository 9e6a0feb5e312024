// The controller replay stream: the recorder (main thread, one call per logic step and player),
// the merge of both players' events into one stream, and the player the tick runs.
#include "platform/replay.h"

#include <cstring>
#include <mutex>

#include "platform/debug.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"

uint8_t* ReplayBuffer = nullptr;
uint32_t ReplayBufferSize = 0;

std::atomic<uint16_t> ReplayMode{REPLAY_OFF};
std::atomic<uint16_t> InputPlayers{1};
uint8_t* ReplayStart = nullptr;
uint32_t ReplaySize = 0;
uint8_t* ReplayPos = nullptr;
uint8_t* ReplayEnd = nullptr;
std::atomic<uint16_t> ReplayEnded{0};
std::atomic<uint16_t> ReplayRecorded{0};
std::atomic<int16_t> ReplaySpeed{1};

PadPacket LastPads[2] = {};
uint8_t LastPacked[2][5] = {};
uint16_t RunCount[2] = {};
uint32_t PendingCode[2] = {};
uint8_t PendingValues[2][4] = {};
uint32_t EventTime[2] = {};
ReplayEventQueue EventQueue[2] = {};

namespace {

// The button each code 1 to 14 toggles; the bits in between have no code.
constexpr uint16_t CODE_BUTTONS[15] = {
    0,        PAD_SELECT,  PAD_START,      PAD_UP,        PAD_RIGHT,
    PAD_DOWN, PAD_LEFT,    PAD_L2,         PAD_R2,        PAD_L1,
    PAD_R1,   PAD_FACE_UP, PAD_FACE_RIGHT, PAD_FACE_DOWN, PAD_FACE_LEFT,
};

// The code of a button bit, 0 when it has none.
uint8_t CodeOfButton(uint16_t bit) {
    for (uint8_t code = 1; code < 15; ++code)
        if (CODE_BUTTONS[code] == bit) return code;
    return 0;
}

int Players() {
    return InputPlayers.load() == 2 ? 2 : 1;
}

bool QueueEmpty(const ReplayEventQueue& queue) {
    return queue.Read == queue.Write;
}

uintptr_t Address(const uint8_t* p) {
    return reinterpret_cast<uintptr_t>(p);
}

// True when one more byte fits in the buffer at ReplayPos.
bool RoomForByte() {
    if (ReplayStart == nullptr || ReplaySize == 0) return false;
    return Address(ReplayPos) >= Address(ReplayStart) &&
           Address(ReplayPos) < Address(ReplayStart) + ReplaySize;
}

// True while there is a recorded byte at ReplayPos: inside the buffer and before the end.
bool StreamHasByte() {
    if (ReplayStart == nullptr || ReplayPos == nullptr || ReplayEnd == nullptr) return false;
    const uintptr_t start = Address(ReplayStart);
    const uintptr_t end = Address(ReplayEnd);
    const uintptr_t pos = Address(ReplayPos);
    return end <= start + ReplaySize && pos >= start && pos < end;
}

PadPacket IdleReplayPad() {
    PadPacket pad;
    std::memset(&pad, 0, sizeof pad);
    pad.Buttons = 0xFFFF;
    SetPadType(pad, PAD_TYPE_DIGITAL);
    return pad;
}

void ClearPlayerState(int player) {
    LastPads[player] = IdleReplayPad();
    std::memset(LastPacked[player], 0, sizeof LastPacked[player]);
    std::memset(PendingValues[player], 0, sizeof PendingValues[player]);
    PendingCode[player] = 0;
    RunCount[player] = 0;
    EventQueue[player].Read = EventQueue[player].Write = 0;
    EventTime[player] = 0;
}

// True when n more bytes fit in the buffer at ReplayPos.
bool RoomFor(uint32_t n) {
    if (!RoomForByte()) return false;
    return Address(ReplayStart) + ReplaySize - Address(ReplayPos) >= n;
}

// Writes one event, its byte and its value bytes; false (and the recording off) when the buffer
// cannot take it whole.
bool WriteEvent(const ReplayEvent& event) {
    if (!RoomFor(1u + event.ValueCount)) {
        DebugPrint("Replay buffer is full!");
        ReplayMode = REPLAY_OFF;
        return false;
    }
    *ReplayPos++ = static_cast<uint8_t>((event.Code << 4) | (event.Count & 0x0F));
    for (uint8_t i = 0; i < event.ValueCount; ++i) *ReplayPos++ = event.Values[i];
    ReplayEnd = ReplayPos;
    return true;
}

// Merges queued events in the order playback reads them: the player whose next event starts
// earliest first, player 1 on equal times. Unless draining, it waits while any queue is empty.
void MergeEvents(bool drain) {
    const int players = Players();
    while (ReplayMode.load() == REPLAY_RECORD) {
        int chosen = -1;
        for (int p = 0; p < players; ++p) {
            if (QueueEmpty(EventQueue[p])) {
                if (!drain) return;
                continue;
            }
            if (chosen < 0 || EventTime[p] < EventTime[chosen]) chosen = p;
        }
        if (chosen < 0) return;
        ReplayEventQueue& queue = EventQueue[chosen];
        const ReplayEvent event = queue.Entries[queue.Read];
        if (!WriteEvent(event)) return;
        if (event.Timed) EventTime[chosen] += event.Count;
        queue.Read = static_cast<uint16_t>((queue.Read + 1) % REPLAY_EVENT_QUEUE);
    }
}

void QueueEvent(int player, uint8_t code, uint8_t count, bool timed,
                const uint8_t* values = nullptr, uint8_t valueCount = 0) {
    ReplayEventQueue& queue = EventQueue[player];
    const uint16_t after = static_cast<uint16_t>((queue.Write + 1) % REPLAY_EVENT_QUEUE);
    if (after == queue.Read) {
        DebugPrint("Replay event queue full");
    } else {
        ReplayEvent event{code, count, timed, valueCount, {}};
        for (uint8_t i = 0; i < valueCount; ++i) event.Values[i] = values[i];
        queue.Entries[queue.Write] = event;
        queue.Write = after;
    }
    if (timed) RunCount[player] = 0;
    FlushReplayEvents();
}

// The end of a recording: each player's steps since its last timed event become a last run, and
// everything still queued is written, so that the last steps play back too.
void FinishRecording() {
    for (int p = 0; p < Players(); ++p) {
        if (RunCount[p] == 0) continue;
        ReplayEventQueue& queue = EventQueue[p];
        const uint16_t after = static_cast<uint16_t>((queue.Write + 1) % REPLAY_EVENT_QUEUE);
        if (after == queue.Read) continue;
        queue.Entries[queue.Write] = {
            REPLAY_CODE_RUN, static_cast<uint8_t>(RunCount[p]), true, 0, {}};
        queue.Write = after;
        RunCount[p] = 0;
    }
    MergeEvents(true);
}

// The packed form a player's packets start from when its type becomes analogue: its buttons,
// the analogue bytes 0. Recording and playback make it alike from the same buttons.
void StartPacked(int player) {
    PadPacket start = LastPads[player];
    SetPadType(start, PAD_TYPE_ANALOGUE);
    for (int i = 0; i < 3; ++i) start.Analogue[i] = 0;
    uint32_t type = 0;
    PackPadPacket(start, LastPacked[player], type);
}

// An analogue packet's changes against the player's packed form, as events.
void RecordAnalogue(const PadPacket& pad, int player) {
    uint8_t packed[5] = {};
    uint32_t type = 0;
    PackPadPacket(pad, packed, type);
    uint8_t* last = LastPacked[player];
    const uint8_t toggled = static_cast<uint8_t>(packed[0] ^ last[0]);
    for (uint8_t bit = 0; bit < 8; ++bit)
        if (toggled & (1u << bit))
            QueueEvent(player, static_cast<uint8_t>(1 + bit),
                       static_cast<uint8_t>(RunCount[player]), true);
    int changed = 0;
    for (int i = 1; i < 5; ++i) changed += packed[i] != last[i];
    if (changed >= 3) {
        QueueEvent(player, REPLAY_ANALOGUE_ALL_BYTES, static_cast<uint8_t>(RunCount[player]), true,
                   packed + 1, 4);
    } else {
        for (uint8_t i = 0; i < 4; ++i)
            if (packed[1 + i] != last[1 + i])
                QueueEvent(player, static_cast<uint8_t>(REPLAY_ANALOGUE_FIRST_BYTE + i),
                           static_cast<uint8_t>(RunCount[player]), true, packed + 1 + i, 1);
    }
    std::memcpy(last, packed, sizeof packed);
}

void RecordLocked(const PadPacket& packet, int player) {
    if (ReplayMode.load() != REPLAY_RECORD) return;
    PadPacket pad = packet;
    pad.Buttons = static_cast<uint16_t>(pad.Buttons | PAD_START);
    PadPacket& last = LastPads[player];
    const uint8_t type = PadType(pad);
    if (type != PadType(last)) {
        if (RunCount[player] != 0)
            QueueEvent(player, REPLAY_CODE_RUN, static_cast<uint8_t>(RunCount[player]), true);
        SetPadType(last, type);
        QueueEvent(player, REPLAY_CODE_TYPE, type, false);
        if (type == PAD_TYPE_ANALOGUE) StartPacked(player);
    }
    if (type == PAD_TYPE_ANALOGUE) {
        RecordAnalogue(pad, player);
        // Kept as playback rebuilds it, so that a later switch back starts alike on both sides.
        UnpackPadPacket(LastPacked[player], PAD_TYPE_ANALOGUE, pad);
    } else if (type == PAD_TYPE_DIGITAL || type == PAD_TYPE_NONE) {
        const uint16_t changed = static_cast<uint16_t>(pad.Buttons ^ last.Buttons);
        for (uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
            if ((changed & bit) == 0) continue;
            const uint8_t code = CodeOfButton(static_cast<uint16_t>(bit));
            if (code != 0) QueueEvent(player, code, static_cast<uint8_t>(RunCount[player]), true);
        }
    }
    last = pad;
    if (++RunCount[player] == REPLAY_MAX_RUN)
        QueueEvent(player, REPLAY_CODE_RUN, REPLAY_MAX_RUN, true);
}

// The number of value bytes that follow an event of this code for this player now.
uint8_t ValueBytes(int player, uint32_t code) {
    if (PadType(LastPads[player]) != PAD_TYPE_ANALOGUE) return 0;
    if (code == REPLAY_ANALOGUE_ALL_BYTES) return 4;
    return code >= REPLAY_ANALOGUE_FIRST_BYTE && code < REPLAY_ANALOGUE_ALL_BYTES ? 1 : 0;
}

void ApplyAnalogueCode(int player, uint32_t code) {
    uint8_t* packed = LastPacked[player];
    if (code >= 1 && code <= 8) {
        packed[0] = static_cast<uint8_t>(packed[0] ^ (1u << (code - 1)));
    } else if (code == REPLAY_ANALOGUE_ALL_BYTES) {
        std::memcpy(packed + 1, PendingValues[player], 4);
    } else if (code >= REPLAY_ANALOGUE_FIRST_BYTE && code < REPLAY_ANALOGUE_ALL_BYTES) {
        packed[1 + code - REPLAY_ANALOGUE_FIRST_BYTE] = PendingValues[player][0];
    } else {
        return;
    }
    UnpackPadPacket(packed, PAD_TYPE_ANALOGUE, LastPads[player]);
}

void ApplyCode(int player, uint32_t code) {
    if (code == REPLAY_CODE_RUN) return;
    PadPacket& last = LastPads[player];
    const uint8_t type = PadType(last);
    if (type == PAD_TYPE_ANALOGUE) {
        ApplyAnalogueCode(player, code);
        return;
    }
    if (type != PAD_TYPE_DIGITAL && type != PAD_TYPE_NONE) {
        DebugPrint("Unknown packed controller");
        return;
    }
    if (code < 15) last.Buttons = static_cast<uint16_t>(last.Buttons ^ CODE_BUTTONS[code]);
}

// Reads the next event of the stream into the player's pending code and count.
bool ReadEvent(int player) {
    if (!StreamHasByte()) return false;
    const uint8_t byte = *ReplayPos++;
    PendingCode[player] = byte >> 4;
    RunCount[player] = byte & 0x0F;
    const uint8_t values = ValueBytes(player, PendingCode[player]);
    for (uint8_t i = 0; i < values; ++i) {
        if (!StreamHasByte()) return false;
        PendingValues[player][i] = *ReplayPos++;
    }
    return true;
}

void EndPlayback() {
    ReplayMode = REPLAY_OFF;
    ReplayEnded = 1;
    if (MachinesLinked()) Suspend = 1;
}

}  // namespace

void InitReplayBuffer(uint8_t* buffer, uint32_t size) {
    std::lock_guard<std::mutex> hold(InputLock);
    if (buffer != ReplayStart) ReplayEnd = buffer;
    ReplayStart = buffer;
    ReplayPos = buffer;
    ReplaySize = buffer != nullptr ? size : 0;
    ReplayEnded = 0;
    ReplayMode = REPLAY_OFF;
}

void SetReplayMode(uint16_t mode, uint16_t players) {
    {
        std::lock_guard<std::mutex> hold(InputLock);
        const uint16_t kept = Suspend.exchange(1);
        if (ReplayMode.load() == REPLAY_RECORD) FinishRecording();
        InputPlayers = players;
        if (!MachinesLinked()) ResetInputQueueLocked();
        uint16_t next = mode;
        if (mode == REPLAY_KEEP)
            next = ReplayMode.load() == REPLAY_PLAYBACK ? REPLAY_PLAYBACK : REPLAY_RECORD;
        if (next != REPLAY_RECORD && next != REPLAY_PLAYBACK) next = REPLAY_OFF;
        ReplayMode = next;
        if (next != REPLAY_OFF) {
            if (next == REPLAY_PLAYBACK) LinkRunning = 0;
            if (next == REPLAY_RECORD) ReplayRecorded = 1;
            if (mode != REPLAY_KEEP) {
                ReplayPos = ReplayStart;
                // A new recording starts an empty stream.
                if (next == REPLAY_RECORD) ReplayEnd = ReplayStart;
            }
            ClearPlayerState(0);
            ClearPlayerState(1);
        }
        Suspend = kept;
    }
    // The queue reset's consumer part at once: this is the consumer's thread.
    TakeQueueReset();
}

void RecordReplayPad(const PadPacket* packet, int player) {
    if (player < 0 || player > 1) return;
    std::lock_guard<std::mutex> hold(InputLock);
    RecordLocked(*packet, player);
}

void FlushReplayEvents() {
    MergeEvents(false);
}

bool PlayReplayPads(int player) {
    if (ReplayMode.load() != REPLAY_PLAYBACK) return false;
    for (;;) {
        while (RunCount[player] == 0 && PendingCode[player] != REPLAY_CODE_TYPE) {
            ApplyCode(player, PendingCode[player]);
            if (!ReadEvent(player)) {
                EndPlayback();
                return false;
            }
        }
        if (PendingCode[player] != REPLAY_CODE_TYPE) break;
        if (RunCount[player] == REPLAY_RESET_MARKER) {
            for (int p = 0; p < 2; ++p) {
                EventQueue[p].Read = EventQueue[p].Write = 0;
                EventTime[p] = 0;
            }
            ResetInputQueueLocked();
        } else {
            SetPadType(LastPads[player], static_cast<uint8_t>(RunCount[player]));
            if (RunCount[player] == PAD_TYPE_ANALOGUE) {
                StartPacked(player);
                UnpackPadPacket(LastPacked[player], PAD_TYPE_ANALOGUE, LastPads[player]);
            }
        }
        if (!ReadEvent(player)) {
            EndPlayback();
            return false;
        }
    }
    --RunCount[player];
    InputQueue.Slots[InputQueue.WriteIndex.load()][player] = LastPads[player];
    return true;
}

void ClearReplayPads() {
    // A recording or a playback keeps its packets: both sides of the stream must agree on them.
    if (ReplayMode.load() != REPLAY_OFF) return;
    for (auto& pad : LastPads) {
        std::memset(&pad, 0, sizeof pad);
        pad.Buttons = 0xFFFF;
    }
}
