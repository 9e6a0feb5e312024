// The link session: providers, the session object and its thin wrappers, the set-up of either
// machine (create and wait for a mate, or join), the start handshake and the take-down.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/clock.h"
#include "host/host.h"
#include "host/window.h"
#include "platform/control_words.h"
#include "platform/debug.h"
#include "platform/game_record.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/link.h"

// Opens, starts and closes a link between two machines through one DirectPlay-style session
// object. ListServices lists the providers and makes the object from the first. OpenLink then
// joins the first open session as machine 1, or creates one as machine 0, for which PollForMate
// must be called until a mate appears. Both ways lead to StartLink, which clears old messages,
// runs WaitLinkHandshake and waits for the first complete input slot. A failed wait goes through
// FailLink, which records the reason in LinkFailure and calls CloseLink. The wrappers fetch the
// object under gObjectLock and return DPLAY_NO_OBJECT when there is none.
LinkRecord Link;
std::atomic<uint32_t> LinkRunning{0};
std::atomic<uint32_t> LinkAborted{0};
std::atomic<uint32_t> LinkPacedBySteps{0};
std::atomic<uint16_t> MachineNumber{0};
std::atomic<uint32_t> ServiceCreated{0};
std::atomic<host::PlayerId> OurPlayerId{0};
std::atomic<host::PlayerId> OtherPlayerId{0};
char OtherPlayerName[host::LINK_SHORT_NAME] = {};
uint32_t IsServer = 0;
uint32_t RemotePlayers = 0;
uint32_t SessionsFound = 0;
int32_t PollCountdown = POLL_COUNTDOWN_START;
LinkTableEntry ServiceTable[SERVICE_TABLE_SIZE] = {};
uint32_t ServiceCount = 0;
LinkTableEntry SessionTable[SESSION_TABLE_SIZE] = {};
host::SessionDesc JoinedSession;
LinkLimits LinkTimeLimits;
std::atomic<uint32_t> LinkCancel{0};
// CloseLink leaves this alone, so the reason can still be read once the link is down; OpenLink
// clears it.
std::atomic<uint32_t> LinkFailure{LINK_FAILED_NONE};
std::atomic<uint32_t> HandshakeActive{0};
std::atomic<uint32_t> HandshakeRefused{0};
uint32_t MateWaitStart = 0;

namespace {

std::mutex gObjectLock;
std::shared_ptr<host::LinkService> gObject;

// Hands out a shared copy, so the object lives through a call even if another thread replaces or
// releases gObject meanwhile, and the lock is not held during that call.
std::shared_ptr<host::LinkService> Object() {
    std::lock_guard<std::mutex> hold(gObjectLock);
    return gObject;
}

// True when the session object speaks over a network (its messages come in real time).
bool OverNetwork() {
    const auto object = Object();
    return dynamic_cast<const host::UdpLink*>(object.get()) != nullptr;
}

// On a fast clock, the real time (milliseconds) the time-out ticks are counted from: when the
// count last moved or the exchange last went on.
std::atomic<uint64_t> gLastTimeoutTick{0};

// START pressed on this machine's own pad, newly (not held since the wait began).
class StartPress {
public:
    // A button already down counts as old. START held from the beginning is not seen; once
    // released and pressed again it is seen once, at the change.
    StartPress() : held_(Pressed()) {}
    bool Seen() {
        const bool now = Pressed();
        const bool fresh = now && !held_;
        held_ = now;
        return fresh;
    }

private:
    // Button bits read 0 when pressed.
    static bool Pressed() { return (LocalPads[0].Load().Buttons & PAD_START) == 0; }
    bool held_;
};

// Why a wait of the set-up should end now, or LINK_FAILED_NONE.
uint32_t WaitOver(uint32_t startMs, uint32_t limitMs, uint32_t timeout, StartPress* start) {
    // Cancelling is looked for before the time limit, so it wins when both hold at once.
    if (Quit.load() == 1 || LinkCancel.load() != 0) return LINK_FAILED_CANCELLED;
    if (start != nullptr && start->Seen()) return LINK_FAILED_CANCELLED;
    if (host::TimeMs() - startMs >= limitMs) return timeout;
    return LINK_FAILED_NONE;
}

// The set-up failed: the link is closed and the caller told why. A refused start is shown to
// the player (a message box when there is a window).
void FailLink(uint32_t failure) {
    LinkFailure = failure;
    const char* text = LinkFailureText(failure);
    DebugPrint("%s", text);
    if (failure == LINK_FAILED_RECORD_DIFFERS && host::CurrentBackend() == host::Backend::Sdl)
        host::MessageBox(MainWindow, text, "Link", host::MB_OK | host::MB_ICONEXCLAMATION);
    CloseLink();
}

// Both machines' start of the link (step 5 of the client's set-up; the server's as it finds its
// mate). Suspend stays raised from here to the handshake's end, so that the tick fills no slot
// and sends no pad before both queues start afresh.
int32_t StartLink(uint16_t machine, const char* doubleStartText, bool clearAfterRunning) {
    Suspend = 1;
    MachineNumber = machine;
    if (Link.link.load() > 0) DebugPrint("%s", doubleStartText);
    if (!clearAfterRunning) ClearInputQueue();
    // An abort left over from the last link would otherwise end this one's waits at their first
    // check.
    LinkAborted = 0;
    Link.link = 1;
    LinkRunning = 1;
    // Handshake requests the mate has already sent may be thrown away here. That is no loss,
    // because WaitLinkHandshake repeats its request on each pass.
    if (clearAfterRunning) ClearInputQueue();
    const int32_t shaken = WaitLinkHandshake();
    // Lowered after a failed handshake too, since a raised Suspend would go on keeping the tick
    // from filling slots.
    Suspend = 0;
    DebugPrint("G G G GO! Suspend is %d", int{Suspend.load()});
    // WaitLinkHandshake has already called FailLink in this case.
    if (!shaken) return 0;

    // The first slot both machines filled.
    StartPress start;
    const uint32_t began = host::TimeMs();
    while (!NextSlotComplete()) {
        if (Link.link.load() != 1 || LinkAborted.load() != 0) {
            FailLink(LINK_FAILED_PEER_LEFT);
            return 0;
        }
        const uint32_t over =
            WaitOver(began, LinkTimeLimits.FirstSlotMs, LINK_FAILED_FIRST_SLOT, &start);
        if (over != LINK_FAILED_NONE) {
            FailLink(over);
            return 0;
        }
        host::SleepMs(1);
    }
    return 1;
}

// FNV-1a with 32 bits: exclusive-or first, then multiply, wrapping at 2^32. Even a zero byte
// changes the hash: the start value 0x811C9DC5 becomes 0x050C5D1F. The hash runs on from call to
// call, so the order of the fields counts.
void Fnv(uint32_t& hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 16777619u;
    }
}

}  // namespace

const char* LinkFailureText(uint32_t failure) {
    switch (failure) {
        case LINK_FAILED_NONE:
            return "";
        case LINK_FAILED_NO_MATE:
            return "No other machine joined the link.";
        case LINK_FAILED_HANDSHAKE:
            return "The other machine did not answer the start of the link.";
        case LINK_FAILED_FIRST_SLOT:
            return "The other machine stopped answering.";
        case LINK_FAILED_CANCELLED:
            return "The link was cancelled.";
        case LINK_FAILED_PEER_LEFT:
            return "The other machine left the link.";
        case LINK_FAILED_RECORD_DIFFERS:
            return "The two machines' race settings differ: the link is closed.";
        default:
            return "The link failed.";
    }
}

// Both machines must hash the same fields, at the same sizes and in the same order, or the
// handshake would refuse equal settings. Going field by field keeps padding bytes, whose content
// is not defined, out of the result.
uint32_t RaceRecordChecksum(const GameRecord& r) {
    uint32_t hash = 2166136261u;
    // Field by field, each in its own statement, in the record's order.
    Fnv(hash, &r.DemoMode, sizeof r.DemoMode);
    Fnv(hash, r.Gears, sizeof r.Gears);
    Fnv(hash, r.Steer, sizeof r.Steer);
    Fnv(hash, r.Brakes, sizeof r.Brakes);
    Fnv(hash, r.Downforce, sizeof r.Downforce);
    Fnv(hash, r.Fuel, sizeof r.Fuel);
    Fnv(hash, &r.Weather, sizeof r.Weather);
    Fnv(hash, &r.Tyres, sizeof r.Tyres);
    Fnv(hash, &r.Damage, sizeof r.Damage);
    Fnv(hash, &r.Laps, sizeof r.Laps);
    Fnv(hash, &r.Order, sizeof r.Order);
    Fnv(hash, &r.Boost, sizeof r.Boost);
    Fnv(hash, &r.TwoPlayer, sizeof r.TwoPlayer);
    Fnv(hash, &r.ArcadeMode, sizeof r.ArcadeMode);
    Fnv(hash, &r.GameType, sizeof r.GameType);
    Fnv(hash, &r.Difficulty, sizeof r.Difficulty);
    Fnv(hash, &r.Rounds, sizeof r.Rounds);
    Fnv(hash, &r.Duel, sizeof r.Duel);
    Fnv(hash, &r.SeasonRounds, sizeof r.SeasonRounds);
    Fnv(hash, &r.Team1, sizeof r.Team1);
    Fnv(hash, &r.Team2, sizeof r.Team2);
    Fnv(hash, &r.Driver1, sizeof r.Driver1);
    Fnv(hash, &r.Driver2, sizeof r.Driver2);
    Fnv(hash, &r.Track, sizeof r.Track);
    Fnv(hash, &r.Session, sizeof r.Session);
    Fnv(hash, &r.Round, sizeof r.Round);
    Fnv(hash, r.DriverPoints, sizeof r.DriverPoints);
    Fnv(hash, r.WetRounds, sizeof r.WetRounds);
    Fnv(hash, r.CircuitOrder, sizeof r.CircuitOrder);
    Fnv(hash, &r.LadderChances, sizeof r.LadderChances);
    Fnv(hash, &r.CheatMode, sizeof r.CheatMode);
    return hash;
}

void ListServices() {
    DebugPrint("LIST SERVICES");
    // Cleared first, because EnumSP appends to the table and an empty list returns early with no
    // service created.
    ServiceCreated = 0;
    ServiceCount = 0;
    host::EnumerateLinkProviders(EnumSP, &MainWindow);
    if (ServiceCount == 0) return;
    if (DPlayCreate(ServiceTable[0].Guid) == host::DP_OK) {
        DebugPrint("Created service 0");
        ServiceCreated = 1;
    } else {
        DebugPrint("DPlay NOT CREATED");
    }
}

bool EnumSP(const host::LinkGuid& guid, const char* name, uint32_t, uint32_t, void*) {
    // False asks for the listing to stop; providers past the table's size are left out.
    if (ServiceCount >= SERVICE_TABLE_SIZE) return false;
    LinkTableEntry& entry = ServiceTable[ServiceCount];
    host::CopyLinkName(entry.Name, sizeof entry.Name, name);
    entry.Guid = guid;
    ++ServiceCount;
    return true;
}

uint32_t DPlayCreate(const host::LinkGuid& service) {
    std::shared_ptr<host::LinkService> object = host::CreateLinkService(service);
    if (object == nullptr) {
        DebugPrint("Cannot create DPlay thang.");
        return host::DPERR_GENERIC;
    }
    std::lock_guard<std::mutex> hold(gObjectLock);
    gObject = std::move(object);
    return host::DP_OK;
}

int32_t OpenLink(int32_t) {
    DebugPrint("XXXXXXXXXXXXXXXXXXXXXX INITTING NET XXXXXXXXXXXXXXXXXXXXX");
    LinkFailure = LINK_FAILED_NONE;
    LinkCancel = 0;
    SessionsFound = 0;
    // EnumSession fills SessionTable and SessionsFound during this call, and the count decides the
    // role: 0 makes this machine the server, anything else makes it join entry 0.
    DPlayEnumSessions(0, EnumSession, &MainWindow);
    host::PlayerId id = 0;
    if (SessionsFound == 0) {
        MachineNumber = 0;
        DebugPrint("creating session");
        if (DPlayCreateSession(LINK_SESSION_NAME, 2,
                               host::DPSESSION_MIGRATEHOST | host::DPSESSION_KEEPALIVE) !=
            host::DP_OK)
            DebugPrint("Session NOT CREATED");
        if (DPlayCreatePlayer(id, "Server") == host::DP_OK) {
            OurPlayerId = id;
        } else {
            DebugPrint("Player NOT CREATED");
        }
        IsServer = 1;
        DebugPrint("Our ID is :%x", unsigned{OurPlayerId.load()});
        MateWaitStart = host::TimeMs();
        // Here 1 means only that the wait has begun. PollForMate still has to find the mate, and
        // its time limit runs from MateWaitStart.
        return 1;
    }

    DebugPrint("joining session");
    if (DPlayJoinSession(SessionTable[0].Guid) != host::DP_OK) DebugPrint("Session NOT JOINED");
    if (DPlayCreatePlayer(id, "Client") == host::DP_OK) {
        // Must be known before EnumPlayer runs, which compares against it to tell the other player
        // from our own.
        OurPlayerId = id;
    } else {
        DebugPrint("Player NOT CREATED");
    }
    IsServer = 0;
    if (DPlayGetSessionDesc() != host::DP_OK) DebugPrint("SessionDesc NOT Found");
    if (DPlayEnumPlayers(EnumPlayer, &MainWindow, host::DPENUMPLAYERS_REMOTE) != host::DP_OK)
        DebugPrint("Players NOT Enummed spanner");
    DebugPrint("%u other players, the other is %s", unsigned{RemotePlayers}, OtherPlayerName);
    return StartLink(1, "Link.link error on client", false);
}

int32_t PollForMate() {
    const int32_t link = Link.link.load();
    // A link word of -1 marks a server still waiting. Otherwise the outcome is settled and nothing
    // is polled: 1 for a running link, -1 for any other state.
    if (link != -1) return link == 1 ? 1 : -1;
    --PollCountdown;
    RemotePlayers = 0;
    // Players are listed only when the countdown drops below 0. From a start value of 2, the calls
    // would see 1, 0 and -1, so every third call asks. RemotePlayers was zeroed above, so the
    // calls between find no mate.
    if (PollCountdown < 0) {
        if (DPlayEnumPlayers(EnumPlayer, &MainWindow, host::DPENUMPLAYERS_REMOTE) != host::DP_OK)
            DebugPrint("Players NOT Enummed");
        PollCountdown = POLL_COUNTDOWN_START;
    }
    if (RemotePlayers == 1) {
        DebugPrint("Server has found a mate ...");
        DPlayEnumPlayers(EnumPlayer, &MainWindow, host::DPENUMPLAYERS_REMOTE);
        DebugPrint("found the other machine.");
        return StartLink(0, "Link.link error on server", true) ? 1 : -1;
    }
    const uint32_t over =
        WaitOver(MateWaitStart, LinkTimeLimits.MateMs, LINK_FAILED_NO_MATE, nullptr);
    if (over != LINK_FAILED_NONE) {
        FailLink(over);
        return -1;
    }
    return 0;
}

void CloseLink() {
    DebugPrint("XXXXXXXXXXXXXXXXXXXXXX UNINITTING KX NET XXXXXXXXXXXXXXXXXXXXXXX");
    {
        std::lock_guard<std::mutex> hold(InputLock);
        // These words change together under InputLock, because HandlePad and HandleResend pick a
        // pad by MachineNumber while holding it. Suspend gets its former value back, so a caller
        // that raised it still finds it raised.
        const uint16_t kept = Suspend.exchange(1);
        Link.link = 0;
        LinkRunning = 0;
        MachineNumber = 0;
        Suspend = kept;
    }
    Link.HandshakeWord = 0;
    // The exchange makes a second call find 0, so the same player is not destroyed twice. This
    // comes before DPlayClose, while the session is still open.
    const host::PlayerId ours = OurPlayerId.exchange(0);
    if (ours != 0) {
        DebugPrint("Destroying player ...");
        if (DPlayDestroyPlayer(ours) == host::DP_OK) {
            DebugPrint("DESTROYED!");
        } else {
            DebugPrint("Cannot destroy our player.");
        }
    } else {
        DebugPrint("Didn't destroy our player.");
    }
    OtherPlayerId = 0;
    // Closes the session but keeps the object, which OpenLink can use again; DPlayRelease lets go
    // of it.
    DPlayClose();
}

void KeepLinkTime() {
    host::HoldRealTime(LinkExchangeRunning() && LinkPacedBySteps.load() == 0 && OverNetwork());
}

uint32_t LinkTimeoutTicksDue() {
    // In these cases each call stands for one tick, so one time-out tick is due.
    if (!host::FastClock() || !OverNetwork()) return 1;
    const uint64_t now = host::RealTimeMs();
    const uint64_t last = gLastTimeoutTick.load();
    if (last == 0 || now < last) {  // no wait begun yet
        gLastTimeoutTick = now;
        return 1;
    }
    const uint64_t periods = (now - last) / TICK_PERIOD_MS;
    // Past the whole dead link's worth the rest counts for nothing.
    constexpr uint64_t MOST = uint64_t{TIMEOUT_TICKS} * LINK_DEAD_ERRORS;
    // The base moves by whole periods so that the remainder is not lost. If a period were 20 ms, a
    // base of 1000 and a time of 1050 would give 2 ticks and a base of 1040, leaving 10 ms for the
    // next call. Past MOST the base jumps to now and the excess is dropped.
    gLastTimeoutTick = periods > MOST ? now : last + periods * TICK_PERIOD_MS;
    return static_cast<uint32_t>(std::min(periods, MOST));
}

void RestartLinkTimeouts() {
    gLastTimeoutTick = host::RealTimeMs();
}

bool EnumSession(const host::SessionDesc* desc, uint32_t*, uint32_t flags, void*) {
    if ((flags & host::DPESC_TIMEDOUT) || desc == nullptr) {
        DebugPrint("Timeout in 'EnumSession'");
        return false;
    }
    char name[LINK_TABLE_NAME];
    host::CopyLinkName(name, sizeof name, desc->Name);
    // One player means a server still waiting for its mate; sessions created by OpenLink hold two.
    if (desc->CurrentPlayers != 1) {
        DebugPrint("Locked out from session : %s", name);
        return false;
    }
    if (SessionsFound >= SESSION_TABLE_SIZE) return false;
    LinkTableEntry& entry = SessionTable[SessionsFound];
    std::memcpy(entry.Name, name, sizeof name);
    entry.Guid = desc->Instance;
    DebugPrint("Found session : %s", name);
    ++SessionsFound;
    return true;
}

bool EnumPlayer(host::PlayerId id, uint32_t playerType, const char* shortName, uint32_t, void*) {
    if (playerType == host::DPPLAYERTYPE_PLAYER && id != OurPlayerId.load()) {
        OtherPlayerId = id;
        host::CopyLinkName(OtherPlayerName, sizeof OtherPlayerName, shortName);
    }
    // Each call counts, whatever the player, so callers ask for remote players only; otherwise our
    // own would pass for a mate.
    ++RemotePlayers;
    return true;
}

int32_t WaitLinkHandshake() {
    const uint16_t kept = Suspend.exchange(1);
    StartDelay = 0;
    HandshakeRefused = 0;
    Link.HandshakeWord = HANDSHAKE_WAITING;
    // Raised only after the words above are set, since the handlers act on it. Setting
    // HANDSHAKE_WAITING later could wipe out an answer that had just come in.
    HandshakeActive = 1;
    StartPress start;
    const uint32_t began = host::TimeMs();
    uint32_t failure = LINK_FAILED_NONE;
    for (;;) {
        // Sent on each pass, because the peer may not be listening yet or may have cleared an
        // earlier request from its queue.
        SendHandshake(LINK_TYPE_HANDSHAKE);
        WaitTicks(0);
        // Checked before the word, so that differing settings end the start even if an answer has
        // come in too.
        if (HandshakeRefused.load() != 0) {
            failure = LINK_FAILED_RECORD_DIFFERS;
        } else if (Link.HandshakeWord.load() != HANDSHAKE_WAITING) {
            break;
        } else if (Link.link.load() != 1 || LinkAborted.load() != 0) {
            failure = LINK_FAILED_PEER_LEFT;
        } else {
            failure = WaitOver(began, LinkTimeLimits.HandshakeMs, LINK_FAILED_HANDSHAKE, &start);
        }
        if (failure != LINK_FAILED_NONE) break;
    }
    // HandshakeActive stays up during these ticks, so a matching request from a peer that is still
    // asking can renew the seed and the start delay.
    if (failure == LINK_FAILED_NONE) WaitTicks(HANDSHAKE_SETTLE_TICKS);
    Suspend = kept;
    HandshakeActive = 0;
    if (failure == LINK_FAILED_NONE) return 1;
    Link.HandshakeWord = 0;
    FailLink(failure);
    return 0;
}

uint32_t DPlayReceive(host::PlayerId& from, host::PlayerId& to, uint32_t flags, void* data,
                      uint32_t& size) {
    const auto object = Object();
    return object ? object->Receive(from, to, flags, data, size) : DPLAY_NO_OBJECT;
}

uint32_t DPlayPeek(host::PlayerId& from, host::PlayerId& to, void* data, uint32_t& size) {
    // The message stays queued for the next receive.
    return DPlayReceive(from, to, host::DPRECEIVE_ALL | host::DPRECEIVE_PEEK, data, size);
}

uint32_t DPlaySend(host::PlayerId from, host::PlayerId to, uint32_t flags, const void* data,
                   uint32_t size) {
    const auto object = Object();
    return object ? object->Send(from, to, flags, data, size) : DPLAY_NO_OBJECT;
}

uint32_t DPlayClose() {
    const auto object = Object();
    if (!object) return DPLAY_NO_OBJECT;
    const uint32_t result = object->Close();
    DebugPrint("Direct Play Close directive %d", static_cast<int32_t>(result));
    return result;
}

uint32_t DPlayCreatePlayer(host::PlayerId& id, const char* shortName) {
    const auto object = Object();
    return object ? object->CreatePlayer(id, shortName) : DPLAY_NO_OBJECT;
}

uint32_t DPlayDestroyPlayer(host::PlayerId id) {
    const auto object = Object();
    return object ? object->DestroyPlayer(id) : DPLAY_NO_OBJECT;
}

uint32_t DPlayCreateSession(const char* name, uint32_t maxPlayers, uint32_t flags) {
    const auto object = Object();
    if (!object) return DPLAY_NO_OBJECT;
    host::SessionDesc desc;
    host::CopyLinkName(desc.Name, sizeof desc.Name, name);
    desc.MaxPlayers = maxPlayers;
    desc.Flags = flags;
    return object->Open(desc, host::DPOPEN_CREATE);
}

uint32_t DPlayJoinSession(const host::LinkGuid& instance) {
    const auto object = Object();
    if (!object) return DPLAY_NO_OBJECT;
    host::SessionDesc desc;
    desc.Instance = instance;
    return object->Open(desc, host::DPOPEN_JOIN);
}

uint32_t DPlayEnumPlayers(host::EnumPlayersCallback callback, void* context, uint32_t flags) {
    // Zeroed before the object is looked up, so that without one the count does not keep an old
    // value.
    RemotePlayers = 0;
    const auto object = Object();
    return object ? object->EnumPlayers(callback, context, flags) : DPLAY_NO_OBJECT;
}

uint32_t DPlayEnumSessions(uint32_t timeoutMs, host::EnumSessionsCallback callback, void* context) {
    SessionsFound = 0;
    const auto object = Object();
    return object ? object->EnumSessions(timeoutMs, callback, context) : DPLAY_NO_OBJECT;
}

uint32_t DPlayGetPlayerData(host::PlayerId id, void* data, uint32_t& size) {
    const auto object = Object();
    return object ? object->GetPlayerData(id, data, size) : DPLAY_NO_OBJECT;
}

uint32_t DPlaySetPlayerData(host::PlayerId id, const void* data, uint32_t size) {
    const auto object = Object();
    return object ? object->SetPlayerData(id, data, size) : DPLAY_NO_OBJECT;
}

uint32_t DPlayGetSessionDesc() {
    const auto object = Object();
    return object ? object->GetSessionDesc(JoinedSession) : DPLAY_NO_OBJECT;
}

bool DPlayExists() {
    return Object() != nullptr;
}

void DPlayRelease() {
    std::shared_ptr<host::LinkService> object;
    {
        std::lock_guard<std::mutex> hold(gObjectLock);
        // Moved out under the lock but let go only at the end of the method, after the lock is
        // released, so that tearing the object down does not hold up other threads in Object().
        object = std::move(gObject);
    }
    JoinedSession = {};
    ServiceCreated = 0;
}

void UseDPlayObject(std::shared_ptr<host::LinkService> object) {
    std::lock_guard<std::mutex> hold(gObjectLock);
    gObject = std::move(object);
    // Null is allowed and takes the object away.
    ServiceCreated = gObject ? 1 : 0;
}

std::shared_ptr<host::LinkService> DPlayObject() {
    return Object();
}
