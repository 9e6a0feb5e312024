// The input tick: keyboard and joystick into the local pad packet, then one input slot per tick:
// complete when alone, this machine's half when linked, or the replay's slots in playback.
#include "platform/input_tick.h"

#include <mutex>

#include "host/joystick.h"
#include "host/keyboard.h"
#include "host/timer.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/replay.h"

std::atomic<uint32_t> TickTimer{0};
std::atomic<uint32_t> TickBusy{0};
std::atomic<uint32_t> TickCount{0};
uint16_t PadWord = 0xFFFF;
uint16_t PadExtra = 0;
Published<PadPacket> LocalPads[2];
PadPacket OutgoingPad{};
std::atomic<uint32_t> AbortRequest{0};
std::atomic<uint16_t> StartDelay{0};
std::atomic<uint16_t> Suspend{0};
std::atomic<uint16_t> CompleteMask{SLOT_COMPLETE};
std::atomic<uint16_t> TimeoutCount{TIMEOUT_TICKS};
std::atomic<uint32_t> LinkErrors{0};
std::atomic<int32_t> TickSeenLink{0};
std::atomic<uint16_t> TickSeenMachine{0};

namespace {

constexpr uint16_t QUEUE_RESET_DELAY = 5;  // StartDelay at which the queue starts afresh
constexpr int32_t ANALOGUE_CENTRE = 128;   // the steering value of a wheel held straight

// Buttons pressed in the ticks that filled no slot, as the linked ones that waited for the other
// machine's half or the ones that found the queue full: the next slot carries them, so that a
// press (however short) made while the link stalls or the game falls behind is not lost. Tick
// thread only.
uint16_t gPressedWhileWaiting = 0;

void TickCallback(void*) {
    VBLTick();
}

uint16_t Next(uint16_t index) {
    return static_cast<uint16_t>((index + 1) % INPUT_SLOTS);
}

bool QueueFull() {
    return InputQueue.WriteIndex.load() == InputQueue.ReadIndex.load();
}

// Reads the keyboard for this tick. A keyboard that cannot be read gives no keys this tick, so
// that the joystick still works and the slot is still produced.
void ReadTickKeys(KeyArray& keys) {
    switch (host::ReadKeyboardDevice(keys.Keys)) {
        case host::KeyboardStatus::Ok:
            if (KeyboardAcquired.load() == 0) {
                DebugPrint("tring to reaquire keys");
                if (host::AcquireKeyboard()) {
                    DebugPrint("We got the keyboard back boys and girls");
                    KeyboardAcquired = 1;
                }
            }
            KeyState.Store(keys);
            return;
        case host::KeyboardStatus::InputLost:
            DebugPrint("keyboard input lost");
            KeyboardAcquired = 0;
            if (host::AcquireKeyboard()) {
                DebugPrint("We got it back boys and girls");
                KeyboardAcquired = 1;
            }
            break;
        case host::KeyboardStatus::NotAcquired:
            break;
    }
    keys = KeyArray{};
}

// Keyboard and joystick into the local packet, published in LocalPads element 0.
PadPacket BuildLocalPad() {
    PadWord = 0xFFFF;
    PadExtra = 0;
    KeyArray keys;
    ReadTickKeys(keys);
    ApplyFixedKeys(keys.Keys, PadWord, PadExtra);

    const uint32_t mode = ControlMode.load();
    const uint32_t joyType = JoyType.load();
    const bool menus = MenuInputMode.load() == 1;
    if (mode == CONTROL_KEYBOARD || menus || joyType == JOY_ANALOGUE) {
        if (menus) {
            ApplyMenuKeys(keys.Keys, PadWord);
        } else {
            ApplyKeyBindings(keys.Keys, PadWord);
        }
    }

    PadPacket pad = LocalPads[0].Load();
    bool analogue = false;
    if (mode == CONTROL_JOYSTICK) {
        host::JoystickReading reading{};
        if (host::ReadJoystick(reading)) {
            // A game controller moves through the menus as a digital pad whatever its type: its
            // stick and B work there as on a plain stick's digital pad.
            if (joyType == JOY_ANALOGUE && !(menus && reading.controller)) {
                int32_t values[3];
                ApplyAnalogueJoystick(reading, PadWord, values);
                for (int i = 0; i < 3; ++i) pad.Analogue[i] = values[i];
                analogue = true;
            } else {
                ApplyDigitalJoystick(reading, ProgramPhase.load(), PadWord);
            }
        } else if (joyType == JOY_ANALOGUE) {
            // Pulled out or not answering: no pedal is left held, whatever it read last.
            pad.Analogue[ANALOGUE_STEER] = ANALOGUE_CENTRE;
            pad.Analogue[ANALOGUE_ACCELERATE] = 0;
            pad.Analogue[ANALOGUE_BRAKE] = 0;
        }
    }

    pad.Buttons = PadWord;
    pad.AnalogueBits = PadExtra;
    // A joystick read as an analogue pad says so in a race, so that the peer and the replay see
    // the type the car is driven by. In the menus the packet stays digital: an analogue pad
    // carries only some of the buttons, and every button must reach both machines' menus.
    SetPadType(pad, analogue && !menus ? PAD_TYPE_ANALOGUE : PAD_TYPE_DIGITAL);
    LocalPads[0].Store(pad);
    return pad;
}

// The packet as it enters the queue. An analogue pad's has only the buttons its packed form
// carries (the others read released), so that this machine, the peer and a replay of the race
// all see the same packet.
PadPacket QueuedPad(const PadPacket& local) {
    PadPacket pad = local;
    if (PadType(pad) == PAD_TYPE_ANALOGUE)
        pad.Buttons = static_cast<uint16_t>(pad.Buttons | ~ANALOGUE_PAD_BUTTONS);
    return pad;
}

// A change of the link or of this machine's half since the last tick: the queue as it stands.
void DumpQueueOnLinkChange() {
    const int32_t link = Link.link.load();
    const uint16_t machine = MachineNumber.load();
    if (link == TickSeenLink.load() && machine == TickSeenMachine.load()) return;
    TickSeenLink = link;
    TickSeenMachine = machine;
    DebugPrint("Link %d, machine %u: queue states", static_cast<int>(link), unsigned{machine});
    DumpQueueStates();
}

// Fills whole slots from the replay, up to ReplaySpeed of them.
void PlayReplaySlots() {
    const int16_t speed = ReplaySpeed.load();
    for (int16_t i = 0; i < speed; ++i) {
        if (QueueFull()) return;
        if (!PlayReplayPads(0)) return;
        if (InputPlayers.load() == 2) {
            if (!PlayReplayPads(1)) return;
        } else {
            InputQueue.Slots[InputQueue.WriteIndex.load()][1] = IdlePadPacket();
        }
        const uint16_t write = InputQueue.WriteIndex;
        InputQueue.SlotState[write].store(SLOT_COMPLETE, std::memory_order_release);
        InputQueue.WriteIndex = Next(write);
    }
}

// Linked: this machine's half of the write slot once the peer's half of the one before is in.
// Returns the slot to send, and sets resend to a slot to ask for again (both -1 for none).
int32_t LinkedSlot(int32_t& resend) {
    const uint16_t write = InputQueue.WriteIndex;
    const uint16_t previous = static_cast<uint16_t>((write + INPUT_SLOTS - 1) % INPUT_SLOTS);
    const uint16_t state = InputQueue.SlotState[previous].load(std::memory_order_acquire);
    const uint16_t me = MachineNumber.load() & 1;
    if (state == SLOT_FREE || state == CompleteMask.load()) {
        InputQueue.Slots[write][me] = OutgoingPad;
        LinkSlotSequence[write] = LinkSlotsProduced.fetch_add(1);
        InputQueue.SlotState[write].fetch_or(static_cast<uint16_t>(1u << me),
                                             std::memory_order_release);
        InputQueue.WriteIndex = Next(write);
        RestartLinkTimeouts();
        return write;
    }
    // Each tick due brings the time-out nearer; each time-out reached is a link error.
    uint32_t left = TimeoutCount.load(), errors = 0;
    for (uint32_t due = LinkTimeoutTicksDue(); due > 0; --due) {
        if (left > 0) --left;
        if (left == 0) {
            ++errors;
            left = TIMEOUT_TICKS;
        }
    }
    TimeoutCount = static_cast<uint16_t>(left);
    if (errors == 0) return -1;
    LinkErrors += errors;
    if (state == (1u << (1 - me))) {
        // Our own half of the previous slot is missing: drop the slot.
        InputQueue.SlotState[previous].store(SLOT_FREE, std::memory_order_release);
        DebugPrint("Queue has been Spannered on M%u", unsigned{me});
    } else {
        resend = previous;
    }
    return -1;
}

// True when a slot holds one machine's half alone: what a linked exchange leaves when it ends.
bool HalvesWaiting() {
    for (const auto& state : InputQueue.SlotState) {
        const uint16_t s = state.load(std::memory_order_acquire);
        if (s != SLOT_FREE && s != SLOT_COMPLETE) return true;
    }
    return false;
}

// Alone: this machine's packet and an idle packet make the slot complete at once.
void AloneSlot() {
    const uint16_t write = InputQueue.WriteIndex;
    const uint16_t me = MachineNumber.load() & 1;
    InputQueue.Slots[write][me] = OutgoingPad;
    InputQueue.Slots[write][1 - me] = IdlePadPacket();
    InputQueue.SlotState[write].store(SLOT_COMPLETE, std::memory_order_release);
    InputQueue.WriteIndex = Next(write);
}

}  // namespace

void TrapVBL() {
    LinkRunning = 0;
    ResetInputQueue();
    {
        std::lock_guard<std::mutex> hold(InputLock);
        StartDelay = 0;
        CompleteMask = SLOT_COMPLETE;
    }
    if (TickTimer.load() != 0) return;
    const host::TimerId id = host::StartTimer(TICK_PERIOD_MS, TickCallback, nullptr);
    if (id == 0) {
        ShowErrorBox("Timer setup error");
        return;
    }
    TickTimer = id;
}

void StopVBL() {
    const uint32_t id = TickTimer.exchange(0);
    if (id != 0) host::StopTimer(id);
}

void VBLTick() {
    if (VBLPaused.load() == 1) return;
    if (TickBusy.exchange(1) != 0) return;
    ++TickCount;
    DumpQueueOnLinkChange();

    const PadPacket pad = BuildLocalPad();
    const uint16_t pressed = static_cast<uint16_t>(~pad.Buttons);
    AbortRequest = pad.Status == PAD_STATUS_PRESENT && PadType(pad) == PAD_TYPE_DIGITAL &&
                           pressed == (PAD_SELECT | PAD_START)
                       ? 1
                       : 0;

    if (Link.link.load() == 1) ReceiveLinkMessages();

    int32_t send = -1;
    int32_t resend = -1;
    {
        std::lock_guard<std::mutex> hold(InputLock);
        const uint16_t waited = gPressedWhileWaiting;
        gPressedWhileWaiting = 0;
        if (StartDelay.load() != 0) {
            const uint16_t left = static_cast<uint16_t>(StartDelay.load() - 1);
            StartDelay = left;
            if (left == QUEUE_RESET_DELAY) ResetInputQueueLocked();
        } else if (Suspend.load() != 0) {
            if (Suspend.load() == 2) LinkErrors = LINK_DEAD_ERRORS;
        } else if (QueueFull()) {
            // The game is a whole queue behind (a busy machine): what is pressed meanwhile waits
            // for the next slot, as in a link's stall.
            gPressedWhileWaiting = static_cast<uint16_t>(waited | ~QueuedPad(pad).Buttons);
        } else if (ReplayMode.load() == REPLAY_PLAYBACK) {
            PlayReplaySlots();
        } else {
            OutgoingPad = QueuedPad(pad);
            const uint16_t pressedNow = static_cast<uint16_t>(~OutgoingPad.Buttons);
            OutgoingPad.Buttons = static_cast<uint16_t>(OutgoingPad.Buttons & ~waited);
            if (LinkExchangeRunning()) {
                send = LinkedSlot(resend);
                if (send < 0) gPressedWhileWaiting = static_cast<uint16_t>(waited | pressedNow);
            } else {
                // The exchange has ended (given up, the other machine gone or the link closed)
                // with slots still waiting for the other machine's half, which will never come:
                // the queue starts again, this machine alone, so that the game goes on. A pause
                // stays: nobody pressed START.
                if (HalvesWaiting()) {
                    RestartInputQueueAloneLocked();
                    DebugPrint("The link has ended: the input queue starts again alone");
                }
                AloneSlot();
            }
        }
    }
    if (send >= 0) SendPadPacket(OutgoingPad, static_cast<uint16_t>(send));
    if (resend >= 0) SendResendRequest(static_cast<uint16_t>(resend));
    TickBusy = 0;
}

void GetLocalPad(PadPacket* destination) {
    *destination = LocalPads[0].Load();
}
