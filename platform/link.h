// The two-machine link: the session that joins two machines (the first creates it and is the
// server, machine 0; the second joins, machine 1), the start handshake, the class 50 messages
// that keep both input queues identical and the class 51 messages that wait, keyed, in the
// mailbox until the race takes them.
//
// The front end drives the set-up: ListServices once (start-up does it), then Link.link = -1,
// Link.Seed and Link.RecordChecksum filled, OpenLink, PollForMate every frame while Link.link is
// -1, CloseLink when the player cancels. The tick runs ReceiveLinkMessages while Link.link is 1.
//
// What is ours beside the session service's stand-in:
// - The start handshake: each machine that waits in it sends a handshake request (type 6) once
//   per tick. A request is answered with type 7; a waiting machine stays waiting until the
//   answer to its own request arrives; both then reset their queues five ticks later.
// - Every handshake message carries the sender's Link.Seed and Link.RecordChecksum (bytes 25
//   and 29). The client takes the server's seed; machines whose checksums differ refuse to
//   start: both close the link, say why (a message box under the sdl host, the debug output
//   headless) and OpenLink or PollForMate report the failure.
// - Pad data and resend requests carry the slot's sequence number (byte 21): the count of
//   slots this machine had produced since its queue was reset when it produced that one. A pad
//   whose number is not the one its slot waits for (a late duplicate, a copy from before a
//   reset) is dropped, so that it can never complete a later slot.
// - A handshake message after this machine's handshake is over is answered but resets nothing.
// - The waits of the set-up (the server's wait for a mate, the handshake, the client's wait for
//   the first complete slot) end after LinkTimeLimits or when cancelled (LinkCancel raised by
//   anyone, the program quitting, or START pressed on this machine's pad during a wait); the
//   link is then closed and LinkFailure says why.
// - An analogue pad's four analogue bytes are its steering, accelerate and brake values
//   (PadPacket::Analogue) and a zero; a receiver rebuilds those values too.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "host/link.h"

struct PadPacket;
struct GameRecord;

// Message classes, and the types of class 50.
enum : uint32_t { LINK_CLASS_QUEUE = 50, LINK_CLASS_MAILBOX = 51 };
enum : uint32_t {
    LINK_TYPE_RESEND = 3,
    LINK_TYPE_PAD = 4,
    LINK_TYPE_HANDSHAKE = 6,
    LINK_TYPE_HANDSHAKE_ANSWER = 7,
    LINK_TYPE_STATUS = 13,
    LINK_TYPE_NOT_RUNNING = 14,
};

constexpr uint32_t LINK_PACKET_SIZE = 521;
constexpr uint32_t LINK_RECEIVE_SIZE = 2048;
constexpr int MAILBOX_SLOTS = 16;
constexpr uint32_t MAILBOX_SLOT_SIZE = 2048;
constexpr uint32_t MAILBOX_MIN_MESSAGE = 8;  // class and key
constexpr int TAKE_MESSAGE_TRIES = 41;
constexpr uint16_t HANDSHAKE_WAITING = 6;
constexpr uint16_t HANDSHAKE_START_DELAY = 10;
constexpr uint32_t HANDSHAKE_SETTLE_TICKS = 30;
constexpr int32_t POLL_COUNTDOWN_START = 60;
constexpr uint32_t NO_SEQUENCE = 0xFFFFFFFF;
constexpr const char* LINK_SESSION_NAME = "KX Zodov Orad";
// The thin wrappers' result when no session object exists.
constexpr uint32_t DPLAY_NO_OBJECT = 0x80000008;

#pragma pack(push, 1)
// A class 50 message, 521 bytes, little-endian. Built in Link.SendPacket: fields a type does not
// set keep what the message before left in them.
struct LinkPacket {
    uint32_t Class;           // 50
    uint32_t Type;            // LINK_TYPE_*
    uint32_t Slot;            // the input-queue slot, 0 to 15 (types 3 and 4)
    uint8_t Payload[5];       // the packed pad (type 4)
    uint32_t ControllerType;  // the pad's type nibble: 4 digital, 2 analogue, 0 none
    uint32_t Sequence;        // types 3 and 4: the slot's sequence number
    uint32_t Seed;            // types 6 and 7: the sender's Link.Seed
    uint32_t RecordChecksum;  // types 6 and 7: the sender's Link.RecordChecksum
    uint8_t Reserved[488];    // sent as zero, never read
};
#pragma pack(pop)
static_assert(sizeof(LinkPacket) == LINK_PACKET_SIZE);
static_assert(offsetof(LinkPacket, Slot) == 8);
static_assert(offsetof(LinkPacket, Payload) == 12);
static_assert(offsetof(LinkPacket, ControllerType) == 17);
static_assert(offsetof(LinkPacket, Sequence) == 21);
static_assert(offsetof(LinkPacket, Seed) == 25);
static_assert(offsetof(LinkPacket, RecordChecksum) == 29);

// The link's record; link is 1 while two machines are linked (-1 while being set up).
struct LinkRecord {
    std::atomic<int32_t> link{0};
    std::atomic<uint16_t> HandshakeWord{0};  // HANDSHAKE_WAITING while this machine waits in it
    // The game record's seed across the link start: the front end fills it before OpenLink and
    // writes it back into the record once the link is up (the client's is then the server's).
    std::atomic<uint32_t> Seed{0};
    // RaceRecordChecksum of the record the linked race will start from; filled by the front end
    // before OpenLink, like Seed.
    std::atomic<uint32_t> RecordChecksum{0};
    LinkPacket RecvPacket{};                     // the last class 50 message received (tick)
    LinkPacket SendPacket{};                     // where class 50 messages are built
    uint8_t ReceiveBuffer[LINK_RECEIVE_SIZE]{};  // the message being received
    uint8_t Mailbox[MAILBOX_SLOTS][MAILBOX_SLOT_SIZE]{};
    bool MailboxFull[MAILBOX_SLOTS]{};  // a message waits in the slot (TakeMessage clears it)
};
extern LinkRecord Link;

// 1 while the linked queue exchange runs; cleared by TrapVBL and by a replay playback.
extern std::atomic<uint32_t> LinkRunning;
// 1 once the link has been given up (the peer's player left): the machine carries on alone.
extern std::atomic<uint32_t> LinkAborted;
// This machine's half of each input slot: 0 server, 1 client.
extern std::atomic<uint16_t> MachineNumber;
// 1 once a session object exists; the front end offers the link only then.
extern std::atomic<uint32_t> ServiceCreated;
extern std::atomic<host::PlayerId> OurPlayerId;
extern std::atomic<host::PlayerId> OtherPlayerId;  // only its messages are taken in
extern char OtherPlayerName[host::LINK_SHORT_NAME];
extern uint32_t IsServer;
extern uint32_t RemotePlayers;  // counted by EnumPlayer
extern uint32_t SessionsFound;  // counted by EnumSession
extern int32_t PollCountdown;   // PollForMate looks at the players when it goes below 0

// The provider and session tables: names cut to fit and terminated.
constexpr int LINK_TABLE_NAME = 50;
constexpr int SERVICE_TABLE_SIZE = 6;
constexpr int SESSION_TABLE_SIZE = 10;
struct LinkTableEntry {
    char Name[LINK_TABLE_NAME];
    host::LinkGuid Guid;
};
extern LinkTableEntry ServiceTable[SERVICE_TABLE_SIZE];
extern uint32_t ServiceCount;
extern LinkTableEntry SessionTable[SESSION_TABLE_SIZE];
extern host::SessionDesc JoinedSession;  // the joined session's description (client)

// The sequence numbers of the input slots (InputLock held to change them): how many halves this
// machine has produced since its queue was reset, and the number of the half in each slot.
extern std::atomic<uint32_t> LinkSlotsProduced;
extern std::atomic<uint32_t> LinkSlotSequence[16];

// The set-up's waits and why the last set-up failed.
enum : uint32_t {
    LINK_FAILED_NONE = 0,
    LINK_FAILED_NO_MATE = 1,         // nobody joined the server in time
    LINK_FAILED_HANDSHAKE = 2,       // the other machine did not answer the start in time
    LINK_FAILED_FIRST_SLOT = 3,      // the first slot never completed
    LINK_FAILED_CANCELLED = 4,       // LinkCancel, quitting, or START during a wait
    LINK_FAILED_PEER_LEFT = 5,       // the other machine left during the set-up
    LINK_FAILED_RECORD_DIFFERS = 6,  // the two machines' race settings differ
};
struct LinkLimits {
    uint32_t MateMs = 120000;
    uint32_t HandshakeMs = 10000;
    uint32_t FirstSlotMs = 10000;
};
extern LinkLimits LinkTimeLimits;
extern std::atomic<uint32_t> LinkCancel;        // raise it (any thread) to give the set-up up
extern std::atomic<uint32_t> LinkFailure;       // LINK_FAILED_*, of the last set-up
extern std::atomic<uint32_t> HandshakeActive;   // 1 from the handshake's start until it returns
extern std::atomic<uint32_t> HandshakeRefused;  // the peer's checksum differed
extern uint32_t MateWaitStart;                  // when the server began to wait for a mate
// What the status notes set; nothing reads them.
extern std::atomic<uint32_t> StatusNoteCountdown;
extern std::atomic<uint32_t> PeerIdleCountdown;

// The text for a failure, for the front end and the debug output.
const char* LinkFailureText(uint32_t failure);

// A checksum of every record field a race reads (rules, game type, difficulty, laps, weather,
// tyres, damage, the circuit and its order, session, both players' teams, drivers and car
// settings, round, points, ladder chances, hidden modes). Two machines start a linked race only
// from records with the same checksum.
uint32_t RaceRecordChecksum(const GameRecord& record);

// True while the linked exchange of pad packets and car states runs.
inline bool LinkExchangeRunning() {
    return Link.link.load() == 1 && LinkAborted.load() == 0 && LinkRunning.load() == 1;
}

// True while the machines are linked and the link has not been given up.
inline bool MachinesLinked() {
    return Link.link.load() == 1 && LinkAborted.load() == 0;
}

// --- The session ---

// Start-up: lists the providers and creates the session object of the first one
// (ServiceCreated 1); without a provider there is no object and the link cannot start.
void ListServices();
// The provider callback: the next ServiceTable entry; false when the table is full.
bool EnumSP(const host::LinkGuid& guid, const char* name, uint32_t major, uint32_t minor,
            void* context);
// Creates the session object of a provider.
uint32_t DPlayCreate(const host::LinkGuid& service);
// Sets this machine's side up: creates a session and returns 1 at once (the server waits in
// PollForMate), or joins the session found and runs the link start: 1 when linked, 0 when the
// set-up failed (LinkFailure says why; the link is closed).
int32_t OpenLink(int32_t service);
// The server's per-frame wait while Link.link is -1: 0 still waiting, 1 linked, -1 given up
// (time limit or LinkCancel; the link is closed).
int32_t PollForMate();
// Ends the link; the session object stays for a further attempt.
void CloseLink();
// The input queue's waits call it: a fast-clock run keeps real time while the linked exchange
// runs over a network link, and runs fast again once it stops (host::HoldRealTime). A race that
// steps the exchange (LinkPacedBySteps) keeps its fast clock: it steps as fast as both machines
// fill their slots, and the tick counts the link's time-outs on the real clock.
void KeepLinkTime();
// 1 while a race steps the linked exchange between its link waits (the race program sets it).
extern std::atomic<uint32_t> LinkPacedBySteps;
// The tick, before it counts time-out ticks of the linked exchange: how many this tick counts.
// Every tick counts one, but on a fast clock over a network link the count is the whole tick
// periods of real time since the count last moved or the exchange last went on (none before the
// first has passed, and every one that has when a slow frame held the clock back), so that the
// time-outs last as long as in a real-time game however fast or slowly the clock runs.
uint32_t LinkTimeoutTicksDue();
// The exchange went on (this machine's half went out, or the peer's came in): the real time a
// time-out waits on starts again.
void RestartLinkTimeouts();
// The session callback: the next SessionTable entry for a session with exactly one player.
bool EnumSession(const host::SessionDesc* desc, uint32_t* timeoutMs, uint32_t flags, void* context);
// The player callback: the other machine's player into OtherPlayerId and OtherPlayerName.
bool EnumPlayer(host::PlayerId id, uint32_t playerType, const char* shortName, uint32_t flags,
                void* context);
// The start handshake (main thread, Link.link 1): 1 when both machines are in step, 0 when it
// failed (time limit, cancel, the peer left or its record differs; the link is then closed).
int32_t WaitLinkHandshake();
// Receives and discards every message waiting.
void ClearInputQueue();

// Thin wrappers over the session object; DPLAY_NO_OBJECT when none exists.
uint32_t DPlayReceive(host::PlayerId& from, host::PlayerId& to, uint32_t flags, void* data,
                      uint32_t& size);
uint32_t DPlayPeek(host::PlayerId& from, host::PlayerId& to, void* data, uint32_t& size);
uint32_t DPlaySend(host::PlayerId from, host::PlayerId to, uint32_t flags, const void* data,
                   uint32_t size);
uint32_t DPlayClose();
uint32_t DPlayCreatePlayer(host::PlayerId& id, const char* shortName);
uint32_t DPlayDestroyPlayer(host::PlayerId id);
uint32_t DPlayCreateSession(const char* name, uint32_t maxPlayers, uint32_t flags);
uint32_t DPlayJoinSession(const host::LinkGuid& instance);
uint32_t DPlayEnumPlayers(host::EnumPlayersCallback callback, void* context, uint32_t flags);
uint32_t DPlayEnumSessions(uint32_t timeoutMs, host::EnumSessionsCallback callback, void* context);
uint32_t DPlayGetPlayerData(host::PlayerId id, void* data, uint32_t& size);
uint32_t DPlaySetPlayerData(host::PlayerId id, const void* data, uint32_t size);
uint32_t DPlayGetSessionDesc();  // into JoinedSession
bool DPlayExists();
void DPlayRelease();
// Tests and test programs: a session object made elsewhere becomes this machine's, and the
// object in use (null when none).
void UseDPlayObject(std::shared_ptr<host::LinkService> object);
std::shared_ptr<host::LinkService> DPlayObject();

// --- The messages ---

// Sends size bytes of buffer, its first word set to the class, to the other machine's player
// without delivery guarantee. Safe from any thread.
uint32_t SendLinkPacket(void* buffer, uint32_t size, uint32_t messageClass);
// The tick: this machine's packet for the given slot, to the peer (type 4).
void SendPadPacket(const PadPacket& pad, uint16_t slot);
// The tick: asks the peer to send its packet for the given slot again (type 3).
void SendResendRequest(uint16_t slot);
// A handshake request (type 6) or answer (type 7) with this machine's seed and checksum.
void SendHandshake(uint32_t type);

// The tick, every tick while linked, before it looks at the queue: takes in every message the
// peer sent. A message larger than the receive buffer is read and dropped.
void ReceiveLinkMessages();
// One system message (from the session service).
void HandleLinkSystemMessage(const uint8_t* message, uint32_t size);
// The class 50 message in Link.RecvPacket.
void HandleLinkPacket();

// Takes the mailbox message with this key: copies the whole 2,048-byte slot to destination
// (which must hold that much), marks the slot taken and returns 1; 0 when it has not arrived.
int32_t TakeMessage(uint32_t key, void* destination);
// The slot holding a message with this key, or null.
const uint8_t* FindMessage(uint32_t key);
// Rebuilds a packet from Link.RecvPacket as the pad-data handler does.
void UnpackPeerPad(PadPacket* packet);
void CopyBytes(void* destination, const void* source, uint32_t count);

// The packed pad of a pad-data message: payload bytes (digital: the button word; analogue: the
// eight buttons of its byte 0, the analogue bytes, L2 and R2 in the last byte's two low bits)
// and the controller type. Bytes a type does not use keep what they held.
void PackPadPacket(const PadPacket& pad, uint8_t payload[5], uint32_t& controllerType);
// Rebuilds the travelling part of a packet from a packed pad; false for an unknown type.
bool UnpackPadPacket(const uint8_t payload[5], uint32_t controllerType, PadPacket& pad);

// The queue reset's part of the link (InputLock held): the sequence numbers start again and
// the mailbox is emptied.
void ResetLinkQueue();

// The race's car-state exchange, driven by RunInputFrames while the exchange runs: the states
// the peer sent after each step, and this machine's states once per call. The race puts its
// routines in place; until then nothing is exchanged.
void ReceiveCarStates();
void SendCarStates();
void SetCarStateExchange(void (*receive)(), void (*send)());
