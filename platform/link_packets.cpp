// Link messages: the packed pad, the sends, the receive step the tick runs, the handlers of the
// class 50 types and of the session's system messages, and the keyed mailbox of class 51.
#include <cstring>
#include <mutex>

#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"
#include "platform/pad_packet.h"
#include "platform/replay.h"

// Carries link messages between the two machines. The sends built here fill the one shared
// Link.SendPacket under gSendLock, and SendLinkPacket stamps the message class and passes the
// buffer to DPlaySend. ReceiveLinkMessages reads the incoming queue: system messages may abort the
// link, while the peer's messages go by class and size to HandleLinkPacket, whose handlers fill
// input slots, answer resend requests and run the handshake, or to the mailbox. A pad is taken
// only when its sequence number fits the slot. Where locks nest, the order is gReceiveLock,
// InputLock, gSendLock.
std::atomic<uint32_t> LinkSlotsProduced{0};
// Indexed by input slot, so it needs at least INPUT_SLOTS entries. A resend goes out with the
// number kept here; NO_SEQUENCE marks a slot with no pad to repeat.
std::atomic<uint32_t> LinkSlotSequence[16];
std::atomic<uint32_t> StatusNoteCountdown{0};
std::atomic<uint32_t> PeerIdleCountdown{0};

namespace {

constexpr uint32_t STATUS_NOTE_COUNT = 60;
constexpr uint32_t PEER_IDLE_COUNT = 30;
// Messages one receive step takes at most, so that a flood cannot hold the tick.
constexpr int RECEIVE_STEP_LIMIT = 256;

// Link.SendPacket and the sends built in it, from the tick and the main thread.
std::mutex gSendLock;
// Link.ReceiveBuffer and Link.RecvPacket: the receive step and ClearInputQueue.
std::mutex gReceiveLock;
// The mailbox: filled by the tick, taken by the main thread, emptied by queue resets.
std::mutex gMailboxLock;

void (*gReceiveCarStates)() = nullptr;
void (*gSendCarStates)() = nullptr;

// Where a message too large for the receive buffer is read to be dropped.
uint8_t gDiscard[host::LINK_MAX_MESSAGE];

const char* SendErrorText(uint32_t result) {
    switch (result) {
        case host::DPERR_BUSY:
            return "SEND: Network machinery is busy.";
        case host::DPERR_INVALIDOBJECT:
            return "SEND: Invalid object.";
        case host::DPERR_INVALIDPARAMS:
            return "SEND: Invalid parameters.";
        case host::DPERR_INVALIDPLAYER:
            return "SEND: Invalid player.";
        default:
            return nullptr;
    }
}

const char* ReceiveErrorText(uint32_t result) {
    switch (result) {
        case host::DPERR_BUFFERTOOSMALL:
            return "LR: 'Gigantic bit of data' error.";
        case host::DPERR_GENERIC:
            return "LR: Generic Error";
        case host::DPERR_INVALIDOBJECT:
            return "LR: Invalid Error";
        case host::DPERR_INVALIDPARAMS:
            return "LR: Invalid Parameters";
        case host::DPERR_INVALIDPLAYER:
            return "LR: The player is an invalid";
        default:
            return nullptr;
    }
}

// Sends Link.SendPacket as it stands (gSendLock held).
void SendBuiltPacket() {
    SendLinkPacket(&Link.SendPacket, LINK_PACKET_SIZE, LINK_CLASS_QUEUE);
}

// A type that carries nothing but itself.
void SendBare(uint32_t type) {
    std::lock_guard<std::mutex> hold(gSendLock);
    // The other fields keep what the last send left in them, so a handler may read only the fields
    // that its own type sets.
    Link.SendPacket.Type = type;
    SendBuiltPacket();
}

void SendPad(const PadPacket& pad, uint16_t slot, uint32_t sequence) {
    std::lock_guard<std::mutex> hold(gSendLock);
    LinkPacket& p = Link.SendPacket;
    p.Type = LINK_TYPE_PAD;
    p.Slot = slot;
    uint32_t controllerType = 0;
    PackPadPacket(pad, p.Payload, controllerType);
    p.ControllerType = controllerType;
    p.Sequence = sequence;
    SendBuiltPacket();
}

// The sequence number a pad for this slot must carry to be taken, or NO_SEQUENCE when the slot
// takes none (it was consumed, or is not this machine's to fill yet). InputLock held.
uint32_t ExpectedSequence(uint16_t slot, uint16_t me) {
    // The peer may be ahead, and its pad can land before this machine has filled its own half.
    // With LinkSlotsProduced at 7, only a pad numbered 7 fits the write slot.
    if (slot == InputQueue.WriteIndex.load()) return LinkSlotsProduced.load();
    const uint16_t state = InputQueue.SlotState[slot].load(std::memory_order_acquire);
    if (state & (1u << me)) return LinkSlotSequence[slot].load();
    return NO_SEQUENCE;
}

void HandlePad(const LinkPacket& p) {
    if (LinkAborted.load() != 0 || Link.link.load() != 1 || LinkRunning.load() != 1 ||
        Suspend.load() != 0)
        return;
    if (p.Slot >= INPUT_SLOTS) return;
    const uint16_t slot = static_cast<uint16_t>(p.Slot);
    std::lock_guard<std::mutex> hold(InputLock);
    const uint16_t me = MachineNumber.load() & 1;
    const uint16_t peer = static_cast<uint16_t>(1 - me);
    const uint32_t expected = ExpectedSequence(slot, me);
    if (expected == NO_SEQUENCE || p.Sequence != expected) return;
    // Starts from what the slot holds, because a digital pad carries no analogue bytes and
    // UnpackPadPacket leaves those alone. Working on a copy also keeps the slot unchanged when the
    // controller type is unknown.
    PadPacket half = InputQueue.Slots[slot][peer];
    uint8_t payload[5];
    std::memcpy(payload, p.Payload, sizeof payload);
    if (!UnpackPadPacket(payload, p.ControllerType, half)) return;
    InputQueue.Slots[slot][peer] = half;
    // Marked only after the half is written: with release order here, a thread that sees the bit
    // through an acquire load also sees the pad.
    InputQueue.SlotState[slot].fetch_or(static_cast<uint16_t>(1u << peer),
                                        std::memory_order_release);
    TimeoutCount = TIMEOUT_TICKS;
    LinkErrors = 0;
    RestartLinkTimeouts();
}

void HandleResend(const LinkPacket& p) {
    if (Link.link.load() != 1) return;
    DumpQueueStates();
    if (LinkRunning.load() == 0) {
        // Tells the peer that this machine is idle, not silent; its handler then clears
        // LinkErrors.
        SendBare(LINK_TYPE_NOT_RUNNING);
        return;
    }
    if (p.Slot >= INPUT_SLOTS) return;
    const uint16_t slot = static_cast<uint16_t>(p.Slot);
    // Held through SendPad so that the pad and its number belong together. This fixes the order:
    // code that holds gSendLock must not take InputLock.
    std::lock_guard<std::mutex> hold(InputLock);
    // The write slot is not produced yet: nothing to send again.
    if (slot == InputQueue.WriteIndex.load()) return;
    const uint32_t sequence = LinkSlotSequence[slot].load();
    if (sequence == NO_SEQUENCE) return;
    SendPad(InputQueue.Slots[slot][MachineNumber.load() & 1], slot, sequence);
}

bool SameRecords(const LinkPacket& p) {
    return p.RecordChecksum == Link.RecordChecksum.load();
}

// The client takes the server's seed.
void TakeSeed(const LinkPacket& p) {
    if (MachineNumber.load() == 1) Link.Seed = p.Seed;
}

void HandleHandshakeRequest(const LinkPacket& p) {
    if (ReplayMode.load() == REPLAY_PLAYBACK) return;
    const bool same = SameRecords(p);
    // Over already: answered so that the peer can finish, but nothing here starts again.
    if (HandshakeActive.load() != 0 && same) {
        TakeSeed(p);
        // A request does not end this machine's own wait. While the word is HANDSHAKE_WAITING it
        // is left so, until an answer shows that the peer has heard this side.
        if (Link.HandshakeWord.load() != HANDSHAKE_WAITING) Link.HandshakeWord = 0;
        StartDelay = HANDSHAKE_START_DELAY;
    }
    // Answered before a refusal is known here, so that the peer learns of it before this
    // machine closes the link.
    SendHandshake(LINK_TYPE_HANDSHAKE_ANSWER);
    if (!same) HandshakeRefused = 1;
}

void HandleHandshakeAnswer(const LinkPacket& p) {
    // An answer that comes after the handshake is over must not change the seed or the start
    // delay.
    if (HandshakeActive.load() == 0) return;
    if (!SameRecords(p)) {
        HandshakeRefused = 1;
        return;
    }
    TakeSeed(p);
    StartDelay = HANDSHAKE_START_DELAY;
    // Written last, because WaitLinkHandshake leaves its loop on this word and the seed and start
    // delay must be in place by then.
    Link.HandshakeWord = 0;
}

void StoreInMailbox(const uint8_t* message, uint32_t size) {
    const uint32_t key = GetLE32(message + 4);
    // Keeps the low bits of the key, which needs MAILBOX_SLOTS to be a power of two. With 8 slots,
    // keys 3 and 11 would both land in slot 3, and the later message replaces the earlier one even
    // if nobody took it.
    const uint32_t slot = key & (MAILBOX_SLOTS - 1);
    std::lock_guard<std::mutex> hold(gMailboxLock);
    // Bytes 0 to 3 of a slot are not written: the key sits at 4 as in the message.
    std::memcpy(Link.Mailbox[slot] + 4, message + 4, size - 4);
    Link.MailboxFull[slot] = true;
}

// One message from the peer's player in Link.ReceiveBuffer.
void TakeMessageIn(uint32_t size) {
    const uint8_t* message = Link.ReceiveBuffer;
    uint32_t messageClass = 0;  // none in a message too short to name one
    ReadLE32(message, size, 0, messageClass);
    // The queue class needs one exact size. The mailbox class may vary up to the slot size, which
    // StoreInMailbox relies on when it copies without a test of its own.
    if (messageClass == LINK_CLASS_QUEUE && size == LINK_PACKET_SIZE) {
        std::memcpy(&Link.RecvPacket, message, LINK_PACKET_SIZE);
        HandleLinkPacket();
    } else if (messageClass == LINK_CLASS_MAILBOX && size >= MAILBOX_MIN_MESSAGE &&
               size <= MAILBOX_SLOT_SIZE) {
        StoreInMailbox(message, size);
    } else {
        DebugPrint("LR: bad input data.");
    }
}

// Reads a message too large for the receive buffer and drops it.
bool Discard(uint32_t size) {
    // Both callers hold gReceiveLock, which therefore also guards gDiscard. After false the
    // message is still unread and the caller reports a network error.
    if (size > sizeof gDiscard) return false;
    host::PlayerId from = 0, to = 0;
    uint32_t length = sizeof gDiscard;
    return DPlayReceive(from, to, host::DPRECEIVE_ALL, gDiscard, length) == host::DP_OK;
}

}  // namespace

// Writes the class over the first four bytes of the caller's buffer, so a message must keep those
// free. The result is returned whether or not it was logged.
uint32_t SendLinkPacket(void* buffer, uint32_t size, uint32_t messageClass) {
    if (size < 4) return host::DPERR_INVALIDPARAMS;
    std::memcpy(buffer, &messageClass, sizeof messageClass);
    const uint32_t result = DPlaySend(OurPlayerId.load(), OtherPlayerId.load(), 0, buffer, size);
    if (result == host::DPERR_SENDTOOBIG) {
        DebugPrint("SEND: Cannot send %d bytes in one go.", static_cast<int>(size));
    } else if (const char* text = SendErrorText(result)) {
        DebugPrint("%s", text);
    }
    return result;
}

void SendPadPacket(const PadPacket& pad, uint16_t slot) {
    SendPad(pad, slot, LinkSlotSequence[slot % INPUT_SLOTS].load());
}

void SendResendRequest(uint16_t slot) {
    std::lock_guard<std::mutex> hold(gSendLock);
    LinkPacket& p = Link.SendPacket;
    p.Type = LINK_TYPE_RESEND;
    p.Slot = slot;
    p.Sequence = LinkSlotSequence[slot % INPUT_SLOTS].load();
    SendBuiltPacket();
}

void SendHandshake(uint32_t type) {
    std::lock_guard<std::mutex> hold(gSendLock);
    LinkPacket& p = Link.SendPacket;
    p.Type = type;
    p.Seed = Link.Seed.load();
    p.RecordChecksum = Link.RecordChecksum.load();
    SendBuiltPacket();
}

void ReceiveLinkMessages() {
    // Still held while the handlers run, and std::mutex does not nest, so a handler must not call
    // this method or ClearInputQueue.
    std::lock_guard<std::mutex> hold(gReceiveLock);
    for (int n = 0; n < RECEIVE_STEP_LIMIT; ++n) {
        host::PlayerId from = 0, to = 0;
        uint32_t size = sizeof Link.ReceiveBuffer;
        const uint32_t result =
            DPlayReceive(from, to, host::DPRECEIVE_ALL, Link.ReceiveBuffer, size);
        if (result == host::DPERR_NOMESSAGES) return;
        if (result == host::DPERR_BUFFERTOOSMALL) {
            DebugPrint("%s", ReceiveErrorText(result));
            // A message that did not fit stays queued and would block each later step, so it is
            // read into gDiscard. If that fails too, the error path below ends the step.
            if (Discard(size)) continue;
        }
        if (result != host::DP_OK) {
            if (const char* text = ReceiveErrorText(result)) DebugPrint("%s", text);
            DebugPrint("Network error.");
            return;
        }
        if (from == host::DPID_SYSMSG) {
            HandleLinkSystemMessage(Link.ReceiveBuffer, size);
        } else if (from == OtherPlayerId.load()) {
            TakeMessageIn(size);
        }
    }
}

void ClearInputQueue() {
    std::lock_guard<std::mutex> hold(gReceiveLock);
    // Up to 256 * 16 = 4096 messages, far more than one receive step, since whatever stays queued
    // would be read as part of the new link. System messages are dropped here as well.
    for (int n = 0; n < RECEIVE_STEP_LIMIT * 16; ++n) {
        host::PlayerId from = 0, to = 0;
        uint32_t size = sizeof Link.ReceiveBuffer;
        uint32_t result = DPlayReceive(from, to, host::DPRECEIVE_ALL, Link.ReceiveBuffer, size);
        if (result == host::DPERR_BUFFERTOOSMALL && Discard(size)) result = host::DP_OK;
        if (result == host::DPERR_NOMESSAGES) return;
        if (result != host::DP_OK) {
            DebugPrint("Network error during 'ClearInputQueue'.");
            return;
        }
    }
}

void HandleLinkSystemMessage(const uint8_t* message, uint32_t size) {
    uint32_t type = 0;  // none in a message too short to name one
    ReadLE32(message, size, 0, type);
    switch (type) {
        case host::DPSYS_DESTROYPLAYERORGROUP:
            DebugPrint("Destroy player or group. Aborting link.");
            // Only raises the flag. The waits in StartLink and WaitLinkHandshake see it and close
            // the link, and HandlePad drops pads from then on.
            LinkAborted = 1;
            break;
        case host::DPSYS_DELETEPLAYERFROMGROUP:
            DebugPrint("Delete player from group. Aborting link.");
            LinkAborted = 1;
            break;
        case host::DPSYS_CREATEPLAYERORGROUP:
            DebugPrint("Create player or group.");
            break;
        case host::DPSYS_ADDPLAYERTOGROUP:
            DebugPrint("Add player to group.");
            break;
        case host::DPSYS_SESSIONLOST:
            DebugPrint("Session lost.");
            break;
        case host::DPSYS_HOST:
            DebugPrint("Host.");
            break;
        default:
            DebugPrint("Unknown system message. (Liar.)");
            break;
    }
}

void HandleLinkPacket() {
    const LinkPacket p = Link.RecvPacket;
    switch (p.Type) {
        case LINK_TYPE_PAD:
            HandlePad(p);
            break;
        case LINK_TYPE_RESEND:
            HandleResend(p);
            break;
        case LINK_TYPE_HANDSHAKE:
            HandleHandshakeRequest(p);
            break;
        case LINK_TYPE_HANDSHAKE_ANSWER:
            HandleHandshakeAnswer(p);
            break;
        case LINK_TYPE_STATUS:
            StatusNoteCountdown = STATUS_NOTE_COUNT;
            break;
        case LINK_TYPE_NOT_RUNNING:
            LinkErrors = 0;
            PeerIdleCountdown = PEER_IDLE_COUNT;
            break;
        default:
            break;
    }
}

// The destination must have room for a whole slot, whatever the message's size; its first four
// bytes are not part of the message.
int32_t TakeMessage(uint32_t key, void* destination) {
    for (int attempt = 0; attempt < TAKE_MESSAGE_TRIES; ++attempt) {
        // Taken anew on each try, so that the receive step can store a message between two tries.
        std::lock_guard<std::mutex> hold(gMailboxLock);
        for (int slot = 0; slot < MAILBOX_SLOTS; ++slot) {
            if (!Link.MailboxFull[slot] || GetLE32(Link.Mailbox[slot] + 4) != key) continue;
            std::memcpy(destination, Link.Mailbox[slot], MAILBOX_SLOT_SIZE);
            Link.MailboxFull[slot] = false;
            return 1;
        }
    }
    return 0;
}

// Looks without taking: the slot stays full, and the result points into the mailbox itself, so the
// bytes last only until another message lands in that slot.
const uint8_t* FindMessage(uint32_t key) {
    std::lock_guard<std::mutex> hold(gMailboxLock);
    for (int slot = 0; slot < MAILBOX_SLOTS; ++slot)
        if (Link.MailboxFull[slot] && GetLE32(Link.Mailbox[slot] + 4) == key)
            return Link.Mailbox[slot];
    return nullptr;
}

void UnpackPeerPad(PadPacket* packet) {
    uint8_t payload[5];
    std::memcpy(payload, Link.RecvPacket.Payload, sizeof payload);
    UnpackPadPacket(payload, Link.RecvPacket.ControllerType, *packet);
}

void CopyBytes(void* destination, const void* source, uint32_t count) {
    std::memcpy(destination, source, count);
}

void PackPadPacket(const PadPacket& pad, uint8_t payload[5], uint32_t& controllerType) {
    controllerType = pad.Status == PAD_STATUS_NONE ? uint32_t{PAD_TYPE_NONE} : PadType(pad);
    const uint16_t buttons = pad.Buttons;
    if (controllerType == PAD_TYPE_DIGITAL) {
        payload[0] = static_cast<uint8_t>(buttons);
        payload[1] = static_cast<uint8_t>(buttons >> 8);
    } else if (controllerType == PAD_TYPE_ANALOGUE) {
        // Eight button bits share this byte: bits 3 to 7 go to the low five places, bits 11 to 13
        // to the top three. A pressed button reads 0, so 0xFFF7, with only bit 3 pressed, gives
        // 0x1E | 0xE0 = 0xFE.
        payload[0] =
            static_cast<uint8_t>(((buttons >> 3) & 0x1F) | (((buttons >> 11) & 0x07) << 5));
        uint8_t analogue[4];
        AnalogueBytes(pad, analogue);
        payload[1] = analogue[0];
        payload[2] = analogue[1];
        payload[3] = analogue[2];
        // The last analogue byte gives its two low bits to button bits 9 and 8. A value of 0x83
        // with bit 8 pressed and bit 9 not becomes 0x80 | 1 = 0x81, and is unpacked as 0x80.
        payload[4] = static_cast<uint8_t>((analogue[3] & ~3u) | ((buttons >> 9) & 1) |
                                          (((buttons >> 8) & 1) << 1));
    }
}

bool UnpackPadPacket(const uint8_t payload[5], uint32_t controllerType, PadPacket& pad) {
    switch (controllerType) {
        case PAD_TYPE_NONE:
            // Fills the whole pad, so that no press or analogue value from an earlier pad stays
            // behind.
            std::memset(&pad, 0xFF, sizeof pad);
            pad.Buttons = 0xFFFF;
            SetPadType(pad, PAD_TYPE_NONE);
            return true;
        case PAD_TYPE_DIGITAL:
            pad.Status = PAD_STATUS_PRESENT;
            SetPadType(pad, PAD_TYPE_DIGITAL);
            pad.Buttons = GetLE16(payload);
            return true;
        case PAD_TYPE_ANALOGUE: {
            pad.Status = PAD_STATUS_PRESENT;
            SetPadType(pad, PAD_TYPE_ANALOGUE);
            // Reverses the packing: 0xFE gives 0xF0 | 0x3800 | 0xC707 = 0xFFF7. The constant sets
            // the bits that were not sent (0 to 2, 10, 14 and 15) to not pressed, and also 8 and
            // 9, whose values travel in payload[4].
            uint16_t buttons =
                static_cast<uint16_t>((payload[0] & 0x1F) << 3 | (payload[0] & 0xE0) << 6 | 0xC707);
            buttons = static_cast<uint16_t>(buttons & ~(PAD_L2 | PAD_R2));
            if (payload[4] & 2) buttons |= PAD_L2;
            if (payload[4] & 1) buttons |= PAD_R2;
            pad.Buttons = buttons;
            const uint8_t analogue[4] = {payload[1], payload[2], payload[3],
                                         static_cast<uint8_t>(payload[4] & ~3u)};
            SetAnalogueBytes(pad, analogue);
            return true;
        }
        default:
            return false;
    }
}

// Afterwards no slot has a pad to repeat, and the write slot expects number 0. Both machines must
// start from this state, or their numbers will not match.
void ResetLinkQueue() {
    LinkSlotsProduced = 0;
    for (auto& sequence : LinkSlotSequence) sequence = NO_SEQUENCE;
    std::lock_guard<std::mutex> hold(gMailboxLock);
    for (bool& full : Link.MailboxFull) full = false;
}

void ReceiveCarStates() {
    if (gReceiveCarStates != nullptr) gReceiveCarStates();
}

void SendCarStates() {
    if (gSendCarStates != nullptr) gSendCarStates();
}

// Null for either hook turns that direction off: its caller above then does nothing.
void SetCarStateExchange(void (*receive)(), void (*send)()) {
    gReceiveCarStates = receive;
    gSendCarStates = send;
}
