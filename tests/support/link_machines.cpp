// Two machines in one process: their words saved and put back around each machine's turn.
#include "tests/support/link_machines.h"

#include <cstring>
#include <memory>

#include "host/headless/link_controls.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"

namespace testing_support {

// Lets two linked machines share one process although the program keeps its state in globals. Each
// Machine owns a copy of the input, queue and link words: Enter writes the copy into the globals,
// the program code then runs as that machine, and Leave takes the changed words back before the
// other machine enters. RoughWire describes a bad connection to run them over. The swap takes no
// lock, so nothing else may change these globals while it runs.
host::LinkPairOptions RoughWire(uint32_t seed) {
    host::LinkPairOptions wire;
    wire.seed = seed;
    wire.minDelayMs = 2;
    wire.maxDelayMs = 45;
    wire.lossPercent = 10;
    wire.duplicatePercent = 10;
    wire.reorderPercent = 10;
    // Longer than the largest normal delay, so a held-back packet can arrive after later ones: one
    // sent at 0 and held for 70 ms comes after one sent at 10, which needs 45 at most.
    wire.reorderDelayMs = 70;
    return wire;
}

// One machine's globals while the other has its turn. A word added here must be added to both
// Leave and Enter; a global that is left out keeps the other machine's value and leaks between the
// two.
struct MachineWords {
    // The tick.
    uint32_t tickBusy;
    uint16_t padWord, padExtra;
    PadPacket localPads[2];
    PadPacket outgoingPad;
    uint32_t abortRequest;
    uint16_t startDelay, suspend, completeMask, timeoutCount;
    uint32_t linkErrors;
    // The queue and its consumer.
    PadPacket slots[INPUT_SLOTS][2];
    uint16_t slotState[INPUT_SLOTS];
    uint16_t readIndex, writeIndex;
    PadPacket currentPads[2];
    uint16_t pauseState, pauseButtons[2], pausePrevButtons[2], pauseDisabled, pitMenuShown;
    uint32_t stepCount, tickMark;
    // The hook belongs to the machine that set it, so an abort during the other's turn does not
    // call it.
    void (*abortHook)();
    uint16_t menuPads[2];
    // The link.
    int32_t link;
    uint16_t handshakeWord;
    uint32_t seed, recordChecksum;
    LinkPacket recvPacket, sendPacket;
    uint8_t receiveBuffer[LINK_RECEIVE_SIZE];
    uint8_t mailbox[MAILBOX_SLOTS][MAILBOX_SLOT_SIZE];
    bool mailboxFull[MAILBOX_SLOTS];
    uint32_t linkRunning, linkAborted;
    uint16_t machineNumber;
    uint32_t serviceCreated;
    host::PlayerId ourPlayerId, otherPlayerId;
    char otherPlayerName[host::LINK_SHORT_NAME];
    uint32_t isServer, remotePlayers, sessionsFound;
    int32_t pollCountdown;
    LinkTableEntry serviceTable[SERVICE_TABLE_SIZE];
    uint32_t serviceCount;
    LinkTableEntry sessionTable[SESSION_TABLE_SIZE];
    host::SessionDesc joinedSession;
    uint32_t slotsProduced, slotSequence[16];
    uint32_t linkCancel, linkFailure, handshakeActive, handshakeRefused, mateWaitStart;
    uint32_t statusNoteCountdown, peerIdleCountdown;
    // Shared ownership keeps this machine's link service alive while the other machine's object is
    // installed.
    std::shared_ptr<host::LinkService> object;
};

// make_unique zeroes the words, so a machine entered before its first Leave starts with zeros, a
// null hook and no link object, not with the values of a fresh program start.
Machine::Machine() : words_(std::make_unique<MachineWords>()) {}
// Defined here because the unique_ptr can only delete MachineWords where the type is complete.
Machine::~Machine() = default;

void Machine::Leave() {
    TakeQueueReset();  // the consumer's part of a reset is done before the words are kept
    // Leave only copies. The globals keep this machine's values until an Enter overwrites them, so
    // words set up directly in the globals become a machine's starting state by calling Leave on
    // it.
    MachineWords& w = *words_;
    w.tickBusy = TickBusy;
    w.padWord = PadWord;
    w.padExtra = PadExtra;
    // Pads go through Load here and Store in Enter, a whole packet at a time.
    for (int i = 0; i < 2; ++i) w.localPads[i] = LocalPads[i].Load();
    w.outgoingPad = OutgoingPad;
    w.abortRequest = AbortRequest;
    w.startDelay = StartDelay;
    w.suspend = Suspend;
    w.completeMask = CompleteMask;
    w.timeoutCount = TimeoutCount;
    w.linkErrors = LinkErrors;
    // The sizes in these block copies are those of the saved arrays, so their dimensions must
    // match the globals'.
    std::memcpy(w.slots, InputQueue.Slots, sizeof w.slots);
    for (int i = 0; i < INPUT_SLOTS; ++i) w.slotState[i] = InputQueue.SlotState[i];
    w.readIndex = InputQueue.ReadIndex;
    w.writeIndex = InputQueue.WriteIndex;
    std::memcpy(w.currentPads, CurrentPads, sizeof w.currentPads);
    w.pauseState = PauseState;
    std::memcpy(w.pauseButtons, PauseButtons, sizeof w.pauseButtons);
    std::memcpy(w.pausePrevButtons, PausePrevButtons, sizeof w.pausePrevButtons);
    w.pauseDisabled = PauseDisabled;
    w.pitMenuShown = PitMenuShown;
    w.stepCount = StepCount;
    w.tickMark = TickMark;
    w.abortHook = AbortHook;
    std::memcpy(w.menuPads, MenuPads, sizeof w.menuPads);
    w.link = Link.link;
    w.handshakeWord = Link.HandshakeWord;
    w.seed = Link.Seed;
    w.recordChecksum = Link.RecordChecksum;
    w.recvPacket = Link.RecvPacket;
    w.sendPacket = Link.SendPacket;
    std::memcpy(w.receiveBuffer, Link.ReceiveBuffer, sizeof w.receiveBuffer);
    // The mailbox contents and their full flags are kept as a pair; flags from the other machine
    // would not fit these slots.
    std::memcpy(w.mailbox, Link.Mailbox, sizeof w.mailbox);
    std::memcpy(w.mailboxFull, Link.MailboxFull, sizeof w.mailboxFull);
    w.linkRunning = LinkRunning;
    w.linkAborted = LinkAborted;
    w.machineNumber = MachineNumber;
    w.serviceCreated = ServiceCreated;
    w.ourPlayerId = OurPlayerId;
    w.otherPlayerId = OtherPlayerId;
    std::memcpy(w.otherPlayerName, OtherPlayerName, sizeof w.otherPlayerName);
    w.isServer = IsServer;
    w.remotePlayers = RemotePlayers;
    w.sessionsFound = SessionsFound;
    w.pollCountdown = PollCountdown;
    // Copies the whole table, not just the entries in use, so the count saved next to it holds
    // without further checks.
    std::memcpy(w.serviceTable, ServiceTable, sizeof w.serviceTable);
    w.serviceCount = ServiceCount;
    std::memcpy(w.sessionTable, SessionTable, sizeof w.sessionTable);
    w.joinedSession = JoinedSession;
    w.slotsProduced = LinkSlotsProduced;
    // The 16 matches slotSequence in MachineWords; change both, and the loop in Enter, together.
    for (int i = 0; i < 16; ++i) w.slotSequence[i] = LinkSlotSequence[i];
    w.linkCancel = LinkCancel;
    w.linkFailure = LinkFailure;
    w.handshakeActive = HandshakeActive;
    w.handshakeRefused = HandshakeRefused;
    w.mateWaitStart = MateWaitStart;
    w.statusNoteCountdown = StatusNoteCountdown;
    w.peerIdleCountdown = PeerIdleCountdown;
    // Takes a reference to the installed object without uninstalling it.
    w.object = DPlayObject();
}

// Const, so the saved words survive: entering again without a Leave returns to the same state and
// drops whatever the turn changed.
void Machine::Enter() const {
    const MachineWords& w = *words_;
    TickBusy = w.tickBusy;
    PadWord = w.padWord;
    PadExtra = w.padExtra;
    for (int i = 0; i < 2; ++i) LocalPads[i].Store(w.localPads[i]);
    OutgoingPad = w.outgoingPad;
    AbortRequest = w.abortRequest;
    StartDelay = w.startDelay;
    Suspend = w.suspend;
    CompleteMask = w.completeMask;
    TimeoutCount = w.timeoutCount;
    LinkErrors = w.linkErrors;
    std::memcpy(InputQueue.Slots, w.slots, sizeof w.slots);
    // Slot states are copied one by one, unlike the slots, which go as a block.
    for (int i = 0; i < INPUT_SLOTS; ++i) InputQueue.SlotState[i] = w.slotState[i];
    InputQueue.ReadIndex = w.readIndex;
    InputQueue.WriteIndex = w.writeIndex;
    std::memcpy(CurrentPads, w.currentPads, sizeof w.currentPads);
    PauseState = w.pauseState;
    std::memcpy(PauseButtons, w.pauseButtons, sizeof w.pauseButtons);
    std::memcpy(PausePrevButtons, w.pausePrevButtons, sizeof w.pausePrevButtons);
    PauseDisabled = w.pauseDisabled;
    PitMenuShown = w.pitMenuShown;
    StepCount = w.stepCount;
    TickMark = w.tickMark;
    AbortHook = w.abortHook;
    std::memcpy(MenuPads, w.menuPads, sizeof w.menuPads);
    Link.link = w.link;
    Link.HandshakeWord = w.handshakeWord;
    Link.Seed = w.seed;
    Link.RecordChecksum = w.recordChecksum;
    Link.RecvPacket = w.recvPacket;
    Link.SendPacket = w.sendPacket;
    std::memcpy(Link.ReceiveBuffer, w.receiveBuffer, sizeof w.receiveBuffer);
    std::memcpy(Link.Mailbox, w.mailbox, sizeof w.mailbox);
    std::memcpy(Link.MailboxFull, w.mailboxFull, sizeof w.mailboxFull);
    LinkRunning = w.linkRunning;
    // The link's running and aborted words and the machine number are global too, so code run
    // after this takes itself for this machine.
    LinkAborted = w.linkAborted;
    MachineNumber = w.machineNumber;
    ServiceCreated = w.serviceCreated;
    OurPlayerId = w.ourPlayerId;
    OtherPlayerId = w.otherPlayerId;
    std::memcpy(OtherPlayerName, w.otherPlayerName, sizeof w.otherPlayerName);
    IsServer = w.isServer;
    RemotePlayers = w.remotePlayers;
    SessionsFound = w.sessionsFound;
    PollCountdown = w.pollCountdown;
    std::memcpy(ServiceTable, w.serviceTable, sizeof w.serviceTable);
    ServiceCount = w.serviceCount;
    std::memcpy(SessionTable, w.sessionTable, sizeof w.sessionTable);
    JoinedSession = w.joinedSession;
    LinkSlotsProduced = w.slotsProduced;
    for (int i = 0; i < 16; ++i) LinkSlotSequence[i] = w.slotSequence[i];
    LinkCancel = w.linkCancel;
    LinkFailure = w.linkFailure;
    HandshakeActive = w.handshakeActive;
    HandshakeRefused = w.handshakeRefused;
    MateWaitStart = w.mateWaitStart;
    StatusNoteCountdown = w.statusNoteCountdown;
    PeerIdleCountdown = w.peerIdleCountdown;
    // Installs this machine's link object, which is null if none was set when it left.
    UseDPlayObject(w.object);
    // Written a second time after the object is installed, so that the saved value stands whatever
    // that call does to the word.
    ServiceCreated = w.serviceCreated;
}

}  // namespace testing_support
