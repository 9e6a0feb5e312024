// The session service between two machines: providers, sessions, players and datagrams, over
// UDP on the local network, or over an in-process pair with a simulated wire for tests
// (host/headless/link_controls.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/settings.h"  // DEFAULT_LINK_PORT

namespace host {

// Results of the service calls. The numbers are our own.
enum : uint32_t {
    DP_OK = 0,
    DPERR_GENERIC = 0x8A4B0001,
    DPERR_NOMESSAGES = 0x8A4B0002,          // nothing waiting
    DPERR_BUFFERTOOSMALL = 0x8A4B0003,      // the waiting message is larger: size says how large
    DPERR_BUSY = 0x8A4B0004,                // the system cannot take the datagram now
    DPERR_INVALIDOBJECT = 0x8A4B0005,       // no session is open
    DPERR_INVALIDPARAMS = 0x8A4B0006,       // a null buffer, a bad flag, an unknown session
    DPERR_INVALIDPLAYER = 0x8A4B0007,       // not a player of ours (from) or of the peer (to)
    DPERR_SENDTOOBIG = 0x8A4B0008,          // more than LINK_MAX_MESSAGE bytes
    DPERR_ALREADYINITIALIZED = 0x8A4B0009,  // a session is open already
    DPERR_CANTCREATESESSION = 0x8A4B000A,   // the session's port is taken or cannot be opened
    DPERR_CANTCREATEPLAYER = 0x8A4B000B,    // too many players on this machine
    DPERR_SESSIONFULL = 0x8A4B000C,         // the session has its two machines already
    DPERR_TIMEOUT = 0x8A4B000D,             // the server did not answer the join
    DPERR_NOCONNECTION = 0x8A4B000E,        // Close with nothing open
};

// Flags. Receive: DPRECEIVE_ALL takes any message; with DPRECEIVE_PEEK it stays waiting.
enum : uint32_t { DPRECEIVE_ALL = 0x1, DPRECEIVE_PEEK = 0x8 };
// Open: create a session or join the one named by the description's instance.
enum : uint32_t { DPOPEN_JOIN = 0x1, DPOPEN_CREATE = 0x2 };
// Session flags, kept in the description. Keep-alive is always on; the host does not migrate.
enum : uint32_t { DPSESSION_MIGRATEHOST = 0x4, DPSESSION_KEEPALIVE = 0x20 };
// EnumPlayers: which players to list (0: all).
enum : uint32_t { DPENUMPLAYERS_ALL = 0x0, DPENUMPLAYERS_LOCAL = 0x8, DPENUMPLAYERS_REMOTE = 0x10 };
// EnumSessions callback flag: the enumeration's time is up (the description is null).
enum : uint32_t { DPESC_TIMEDOUT = 0x1 };
enum : uint32_t { DPPLAYERTYPE_GROUP = 0, DPPLAYERTYPE_PLAYER = 1 };

using PlayerId = uint32_t;
constexpr PlayerId DPID_SYSMSG = 0;  // the sender of system messages

// System message types: the first u32 of a message from DPID_SYSMSG.
enum : uint32_t {
    DPSYS_CREATEPLAYERORGROUP = 0x0003,   // a player of the peer appeared
    DPSYS_DESTROYPLAYERORGROUP = 0x0005,  // a player of the peer left or the peer went silent
    DPSYS_ADDPLAYERTOGROUP = 0x0007,
    DPSYS_DELETEPLAYERFROMGROUP = 0x0021,
    DPSYS_SESSIONLOST = 0x0031,  // the server went away
    DPSYS_HOST = 0x0101,
};

constexpr uint32_t LINK_MAX_MESSAGE = 8192;  // the largest message Send takes
constexpr int LINK_SESSION_NAME = 64;        // session names, terminated
constexpr int LINK_SHORT_NAME = 32;          // player names, terminated
constexpr int LINK_MAX_LOCAL_PLAYERS = 8;

struct LinkGuid {
    std::array<uint8_t, 16> Bytes{};
    bool operator==(const LinkGuid&) const = default;
    bool IsNull() const { return *this == LinkGuid{}; }
};

// A fresh random id (sessions).
LinkGuid NewLinkGuid();

// Copies text into a fixed field of `size` bytes: cut to fit, always terminated, the rest zero.
void CopyLinkName(char* field, size_t size, const char* text);

struct SessionDesc {
    LinkGuid Instance;     // the session's own id, made by the service that created it
    LinkGuid Application;  // left zero
    uint32_t Flags = 0;    // DPSESSION_*
    uint32_t MaxPlayers = 0;
    uint32_t CurrentPlayers = 0;  // players of both machines
    char Name[LINK_SESSION_NAME] = {};
};

#pragma pack(push, 1)
// A system message as Receive hands it over (sender DPID_SYSMSG), little-endian.
struct SystemMessage {
    uint32_t Type;        // DPSYS_*
    PlayerId Player;      // the player it is about (0 for DPSYS_SESSIONLOST and DPSYS_HOST)
    uint32_t PlayerType;  // DPPLAYERTYPE_PLAYER
    char ShortName[LINK_SHORT_NAME];
};
#pragma pack(pop)
static_assert(sizeof(SystemMessage) == 44);

// Called for each session found (desc set, flags 0), then once with DPESC_TIMEDOUT and a null
// desc. Returning false ends the enumeration at once; the time-out call ends it whatever it says.
using EnumSessionsCallback = bool (*)(const SessionDesc* desc, uint32_t* timeoutMs, uint32_t flags,
                                      void* context);
// Called for each player; returning false ends the enumeration.
using EnumPlayersCallback = bool (*)(PlayerId id, uint32_t playerType, const char* shortName,
                                     uint32_t flags, void* context);

// One machine's end of the service. Every call is safe from any thread; Receive never blocks.
// Messages between the machines have no delivery guarantee; system messages (players coming and
// going, the session lost) always arrive, from DPID_SYSMSG.
class LinkService {
public:
    virtual ~LinkService() = default;
    // Looks for sessions for up to timeoutMs (0: the service's own time); see the callback.
    virtual uint32_t EnumSessions(uint32_t timeoutMs, EnumSessionsCallback callback,
                                  void* context) = 0;
    // DPOPEN_CREATE: a new session of desc's name, flags and player limit. DPOPEN_JOIN: the
    // session with desc's instance, as the last enumeration found it.
    virtual uint32_t Open(const SessionDesc& desc, uint32_t flags) = 0;
    // Leaves the session: the peer sees this machine's players destroyed (the session lost, when
    // this machine created it). Waiting messages are dropped.
    virtual uint32_t Close() = 0;
    virtual uint32_t CreatePlayer(PlayerId& id, const char* shortName) = 0;
    virtual uint32_t DestroyPlayer(PlayerId id) = 0;
    virtual uint32_t EnumPlayers(EnumPlayersCallback callback, void* context, uint32_t flags) = 0;
    // From one of this machine's players to one of the peer's; no delivery guarantee.
    virtual uint32_t Send(PlayerId from, PlayerId to, uint32_t flags, const void* data,
                          uint32_t size) = 0;
    // The oldest message due: DP_OK with from, to and size set; DPERR_NOMESSAGES; or
    // DPERR_BUFFERTOOSMALL with size set to the message's size (the message stays waiting).
    virtual uint32_t Receive(PlayerId& from, PlayerId& to, uint32_t flags, void* data,
                             uint32_t& size) = 0;
    virtual uint32_t GetSessionDesc(SessionDesc& desc) = 0;
    // A player's data, kept by this machine only (it does not travel).
    virtual uint32_t GetPlayerData(PlayerId id, void* data, uint32_t& size) = 0;
    virtual uint32_t SetPlayerData(PlayerId id, const void* data, uint32_t size) = 0;
};

// Service providers: the kinds of link this machine offers. By default one: UDP on the local
// network, on the port of the host's link-port setting (tests list others:
// host/headless/link_controls.h).
extern const LinkGuid UDP_LINK_PROVIDER;

// Lists the providers; the callback returns false to stop.
using EnumProvidersCallback = bool (*)(const LinkGuid& guid, const char* name, uint32_t major,
                                       uint32_t minor, void* context);
void EnumerateLinkProviders(EnumProvidersCallback callback, void* context);

// A new service object of a listed provider; null for a provider that is not listed.
std::shared_ptr<LinkService> CreateLinkService(const LinkGuid& provider);

// UDP on the local network. A created session listens on the port; a machine looking for
// sessions sends a query there (to the broadcast address of every interface and to the loopback
// address) and lists the answers of this game's version only. Two machines at most. At the join
// the server draws a secret for the joiner; every datagram of the session carries it, and one
// without it is dropped, whatever address it claims to come from.
struct UdpLinkOptions {
    uint16_t port = DEFAULT_LINK_PORT;
    bool loopbackOnly = false;      // queries to 127.0.0.1 only
    uint32_t enumTimeoutMs = 400;   // EnumSessions' own time
    uint32_t joinTimeoutMs = 2000;  // Open(join) waits this long for the server's answer
    uint32_t keepAliveMs = 200;     // each machine tells the other it is there this often
    uint32_t peerTimeoutMs = 5000;  // a peer silent this long has gone
};
class UdpLink : public LinkService {
public:
    // Tests: this machine goes silent at once, as if it had lost its power (no goodbye).
    virtual void Vanish() = 0;
};
std::shared_ptr<UdpLink> CreateUdpLink(const UdpLinkOptions& options);

// The wire's magic number and protocol version: only sessions that answer with both are listed.
constexpr uint32_t LINK_MAGIC = 0x4B4E4C4B;  // "KLNK" little-endian
constexpr uint16_t LINK_PROTOCOL_VERSION = 2;

}  // namespace host
