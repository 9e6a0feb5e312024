// UDP on the local network: sessions found by a query to a fixed port, datagrams between the two
// machines, and a keep-alive so that a machine that went silent counts as gone.
//
// Every datagram starts with the same 40-byte header, little-endian:
//   0  u32 LINK_MAGIC       4  u16 LINK_PROTOCOL_VERSION   6  u8 kind   7  u8 0
//   8  16 bytes: the session's instance (zero in a query)
//  24  16 bytes: the session's secret (zero in QUERY, ANSWER, JOIN and REFUSE)
// then, by kind:
//   QUERY   nothing                      (to the port, broadcast and loopback)
//   ANSWER  u32 players, u32 max players, u32 flags, 64-byte name   (server to the asker)
//   JOIN    16-byte nonce of the joining machine
//   ACCEPT  the nonce, then the server's roster; the header's secret is the one the server drew
//           for this joiner, told to nobody else
//   REFUSE  the nonce, u32 0 (the session is full)
//   ROSTER  the sender's players: u8 count (8 at most), then per player u32 id, 32-byte name.
//           Sent when a player comes or goes and every keep-alive period.
//   DATA    u32 from, u32 to, the message
//   BYE     nothing: the sender left the session
// A datagram of another magic number or version, of a stranger, or of another session is dropped;
// so is a ROSTER, DATA or BYE without the session's secret, even from the peer's own address
// (anyone who asks learns the instance, and a source address is easily forged).
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/link.h"
#include "host/link_internal.h"

namespace host {
namespace {

// Finds, joins and runs a two-machine session over UDP. EnumSessions and Join work in the caller's
// thread, each on a socket of its own, and Join can only reach a session whose address the latest
// EnumSessions recorded. Create and Join then hand their socket to StartLocked, whose thread reads
// datagrams, updates the player list and inbox under lock_, and sends the roster as a keep-alive.
// Callers share that state through the same lock. Leave stops the thread before it closes the
// socket, and locks are taken in the order openLock_, lock_, gRunningLock.
enum Kind : uint8_t {
    KIND_QUERY = 1,
    KIND_ANSWER = 2,
    KIND_JOIN = 3,
    KIND_ACCEPT = 4,
    KIND_REFUSE = 5,
    KIND_ROSTER = 6,
    KIND_DATA = 7,
    KIND_BYE = 8,
};

constexpr size_t HEADER_SIZE = 40;
// The largest DATA datagram: the header, two 4-byte player ids and a full message. Receive buffers
// have this size, and ReadDatagram drops what is longer.
constexpr size_t MAX_DATAGRAM = HEADER_SIZE + 8 + LINK_MAX_MESSAGE;
// Queries and joins are repeated because UDP may lose either the request or its answer.
constexpr uint32_t QUERY_REPEAT_MS = 150;
constexpr uint32_t JOIN_REPEAT_MS = 100;

// The secret two machines share for one session, and the joiner's nonce: random bytes from the
// system, never from the game's generator.
struct LinkKey {
    std::array<uint8_t, 16> Bytes{};
    bool IsNull() const {
        uint8_t any = 0;
        for (uint8_t b : Bytes) any |= b;
        return any == 0;
    }
    // Takes the same time wherever the first difference is.
    bool Matches(const LinkKey& other) const {
        // Differences are collected over all 16 bytes with no early exit, which keeps the time
        // independent of the content.
        uint8_t diff = 0;
        for (size_t i = 0; i < Bytes.size(); ++i)
            diff |= static_cast<uint8_t>(Bytes[i] ^ other.Bytes[i]);
        return diff == 0 && !IsNull();
    }
};

// Fills the key from the system's random source; false when it has none to give.
bool DrawLinkKey(LinkKey& key) {
    size_t filled = 0;
    while (filled < key.Bytes.size()) {
        // getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the
        // loop continues from what is already filled.
        const ssize_t n = getrandom(key.Bytes.data() + filled, key.Bytes.size() - filled, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        filled += static_cast<size_t>(n);
    }
    return !key.IsNull();
}

uint64_t NowMs() {
    // The steady clock does not jump when the system time is set, so deadlines and silence are
    // measured correctly. Its values mean nothing on another machine and are never sent.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

sockaddr_in Address(uint32_t hostOrderIp, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(hostOrderIp);
    a.sin_port = htons(port);
    return a;
}

// A non-blocking UDP socket bound to the port (0: any); -1 when it cannot be made.
int OpenSocket(uint16_t port, bool broadcast) {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const int on = 1;
    // Without this option the system refuses to send to a broadcast address.
    if (broadcast) setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    const sockaddr_in any = Address(INADDR_ANY, port);
    // Fails when another socket already holds the port, which Create reports as
    // DPERR_CANTCREATESESSION.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void SendTo(int fd, const std::vector<uint8_t>& bytes, const sockaddr_in& to) {
    // The result is ignored: queries, joins and rosters are sent again anyway, and a lost goodbye
    // is made up for by the peer's timeout. Send calls sendto itself because its caller needs the
    // error.
    sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
}

// Waits up to ms for the descriptor to be readable.
bool WaitReadable(int fd, int64_t ms) {
    pollfd p{fd, POLLIN, 0};
    // A negative wait becomes 0, because poll would take it as waiting without end. An interrupted
    // poll gives false, and the callers' loops then work out the remaining time afresh.
    return poll(&p, 1, static_cast<int>(ms < 0 ? 0 : ms)) > 0 && (p.revents & POLLIN);
}

// Reads one datagram; false when none waits. A datagram longer than the buffer is dropped.
bool ReadDatagram(int fd, std::vector<uint8_t>& buffer, size_t& size, sockaddr_in& from) {
    for (;;) {
        socklen_t length = sizeof from;
        // With MSG_TRUNC the return value is the datagram's real length even when it did not fit,
        // which is how the test below recognises one that was cut.
        const ssize_t n = recvfrom(fd, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr*>(&from), &length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (static_cast<size_t>(n) > buffer.size()) continue;
        size = static_cast<size_t>(n);
        return true;
    }
}

class Writer {
public:
    // Writes 4 + 2 + 1 + 1 + 16 + 16 = 40 bytes, in the order ReadHeader reads them. Leaving out
    // the secret sends zeros, so replies to strangers do not reveal it.
    Writer(Kind kind, const LinkGuid& instance, const LinkKey& secret = {}) {
        U32(LINK_MAGIC);
        U16(LINK_PROTOCOL_VERSION);
        U8(kind);
        U8(0);
        Bytes(instance.Bytes.data(), instance.Bytes.size());
        Bytes(secret.Bytes.data(), secret.Bytes.size());
    }
    void U8(uint8_t v) { bytes.push_back(v); }
    void U16(uint16_t v) {
        // Shifting puts the low byte first whatever the machine's own byte order: 0x1234 goes out
        // as 0x34, 0x12.
        for (int i = 0; i < 2; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void Name(const std::string& text, size_t field) {
        // The whole field starts as zeros, so the bytes after a short name are defined and no
        // leftover memory goes out.
        std::vector<char> f(field, 0);
        CopyLinkName(f.data(), field, text.c_str());
        Bytes(f.data(), field);
    }
    std::vector<uint8_t> bytes;
};

// Reads forward through a datagram without ever passing its end. The first read that does not fit
// fails the reader for good: later reads give 0 or an empty name and left gives 0, so a caller can
// read several fields and check ok once.
class Reader {
public:
    Reader(const uint8_t* p, size_t n) : p_(p), n_(n) {}
    bool ok() const { return ok_; }
    size_t left() const { return ok_ ? n_ - at_ : 0; }
    const uint8_t* here() const { return p_ + at_; }
    uint8_t U8() { return Take(1) ? p_[at_ - 1] : 0; }
    uint16_t U16() {
        if (!Take(2)) return 0;
        return static_cast<uint16_t>(p_[at_ - 2] | p_[at_ - 1] << 8);
    }
    uint32_t U32() {
        if (!Take(4)) return 0;
        uint32_t v = 0;
        // Take has already moved at_ past the field, hence the subtraction. The bytes 78 56 34 12
        // (hex) give 0x12345678.
        for (int i = 0; i < 4; ++i) v |= uint32_t{p_[at_ - 4 + i]} << (8 * i);
        return v;
    }
    void Bytes(void* out, size_t n) {
        // On a short datagram the output is left as it was, so callers must check ok before they
        // use it.
        if (Take(n)) std::memcpy(out, p_ + at_ - n, n);
    }
    // A fixed name field, cut at its first zero and always terminated.
    std::string Name(size_t field) {
        if (!Take(field)) return {};
        const char* text = reinterpret_cast<const char*>(p_ + at_ - field);
        // At most field - 1 characters are taken: a 32-byte field without a zero gives a name of
        // 31.
        return std::string(text, strnlen(text, field - 1));
    }

private:
    bool Take(size_t n) {
        // at_ never exceeds n_, so the subtraction cannot wrap, whereas at_ + n could for a huge
        // n.
        if (!ok_ || n_ - at_ < n) {
            ok_ = false;
            return false;
        }
        at_ += n;
        return true;
    }
    const uint8_t* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

struct Header {
    Kind kind;
    LinkGuid instance;
    LinkKey secret;
};

// The header of a datagram of this game's protocol; false for anything else.
bool ReadHeader(Reader& r, Header& h) {
    const uint32_t magic = r.U32();
    const uint16_t version = r.U16();
    const uint8_t kind = r.U8();
    // The reserved byte is skipped without looking at its value.
    r.U8();
    r.Bytes(h.instance.Bytes.data(), h.instance.Bytes.size());
    r.Bytes(h.secret.Bytes.data(), h.secret.Bytes.size());
    if (!r.ok() || magic != LINK_MAGIC || version != LINK_PROTOCOL_VERSION) return false;
    // Checked before the cast, so h.kind is assigned only values the enum names.
    if (kind < KIND_QUERY || kind > KIND_BYE) return false;
    h.kind = static_cast<Kind>(kind);
    return true;
}

struct RosterEntry {
    PlayerId id;
    std::string name;
};

// A false result can leave entries already read in the roster, so callers drop it whole. A count
// of 0 is valid and means the sender has no players.
bool ReadRoster(Reader& r, std::vector<RosterEntry>& roster) {
    const uint8_t count = r.U8();
    if (count > LINK_MAX_LOCAL_PLAYERS) return false;
    for (uint8_t i = 0; i < count; ++i) {
        const PlayerId id = r.U32();
        std::string name = r.Name(LINK_SHORT_NAME);
        // Player 0 stands for no player, as in the session-lost message, so it cannot be a roster
        // entry.
        if (!r.ok() || id == 0) return false;
        roster.push_back({id, std::move(name)});
    }
    return r.ok();
}

class UdpLinkImpl;

// The links whose thread runs. While there are any, the program's exit ends their sessions (as
// Vanish does) before it destroys anything: a thread still handling datagrams while the
// program's objects are destroyed would use what is gone.
struct RunningLink {
    // Only compared, never followed: it lets Leave find its entry even from the destructor, when
    // the weak pointer has already expired.
    const UdpLinkImpl* link;
    // Weak, so that being listed does not keep a link alive once its users have dropped it.
    std::weak_ptr<UdpLinkImpl> held;
};
std::mutex gRunningLock;
std::vector<RunningLink> gRunning;
std::atomic<int> gRunningThreads{0};

void EndLinksAtExit();

class UdpLinkImpl : public UdpLink, public std::enable_shared_from_this<UdpLinkImpl> {
public:
    explicit UdpLinkImpl(const UdpLinkOptions& options) : options_(options) {}
    // Sends no goodbye, so the peer notices only when its timeout runs out; call Close first to
    // tell it at once.
    ~UdpLinkImpl() override { Leave(false); }

    uint32_t EnumSessions(uint32_t timeoutMs, EnumSessionsCallback callback,
                          void* context) override {
        if (callback == nullptr) return DPERR_INVALIDPARAMS;
        // Held for the whole enumeration, callbacks included, so a callback must not call Open,
        // Close, Vanish or EnumSessions on this link: the mutex is not recursive.
        std::lock_guard<std::mutex> opening(openLock_);
        uint32_t timeout = timeoutMs != 0 ? timeoutMs : options_.enumTimeoutMs;
        // A separate socket on a port the system picks, so searching also works while a session is
        // open and does not mix with its datagrams.
        const int fd = OpenSocket(0, true);
        if (fd < 0) return DPERR_GENERIC;
        LinkGuid own;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Each enumeration starts afresh, so Join accepts only sessions that answered the
            // latest one.
            found_.clear();
            if (open_) own = session_.Instance;
        }
        const std::vector<sockaddr_in> targets = QueryTargets();
        const Writer query(KIND_QUERY, LinkGuid{});
        const uint64_t deadline = NowMs() + timeout;
        // Zero makes the first pass send at once; after that a query goes out about every 150 ms
        // until the deadline.
        uint64_t nextQuery = 0;
        std::vector<uint8_t> buffer(MAX_DATAGRAM);
        bool stopped = false;
        while (!stopped) {
            const uint64_t now = NowMs();
            if (now >= deadline) break;
            if (now >= nextQuery) {
                for (const sockaddr_in& to : targets) SendTo(fd, query.bytes, to);
                nextQuery = now + QUERY_REPEAT_MS;
            }
            const uint64_t until = nextQuery < deadline ? nextQuery : deadline;
            if (!WaitReadable(fd, static_cast<int64_t>(until - now))) continue;
            size_t size = 0;
            sockaddr_in from{};
            while (!stopped && ReadDatagram(fd, buffer, size, from)) {
                SessionDesc desc;
                if (!ReadAnswer(buffer.data(), size, desc) || desc.Instance == own) continue;
                // A session answers each query and may be reached by several target addresses.
                // Only its first answer is reported, and that answer's address is the one Join
                // will use.
                if (!Remember(desc.Instance, from)) continue;
                stopped = !callback(&desc, &timeout, 0, context);
            }
        }
        close(fd);
        // The closing call tells the callback that time ran out; it is left out when the callback
        // itself ended the search.
        if (!stopped) callback(nullptr, &timeout, DPESC_TIMEDOUT, context);
        return DP_OK;
    }

    uint32_t Open(const SessionDesc& desc, uint32_t flags) override {
        std::lock_guard<std::mutex> opening(openLock_);
        {
            std::lock_guard<std::mutex> hold(lock_);
            // lock_ is released again before Create or Join, which take it themselves. openLock_
            // stays held, so no other Open can slip in between.
            if (open_) return DPERR_ALREADYINITIALIZED;
        }
        if (flags & DPOPEN_CREATE) return Create(desc);
        if (flags & DPOPEN_JOIN) return Join(desc);
        return DPERR_INVALIDPARAMS;
    }

    uint32_t Close() override {
        std::lock_guard<std::mutex> opening(openLock_);
        return Leave(true) ? DP_OK : DPERR_NOCONNECTION;
    }

    void Vanish() override {
        std::lock_guard<std::mutex> opening(openLock_);
        Leave(false);
    }

    uint32_t CreatePlayer(PlayerId& id, const char* shortName) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (!open_) return DPERR_INVALIDOBJECT;
        int locals = 0;
        for (const detail::LinkPlayer& p : players_) locals += p.local ? 1 : 0;
        if (locals >= LINK_MAX_LOCAL_PLAYERS) return DPERR_CANTCREATEPLAYER;
        char name[LINK_SHORT_NAME];
        CopyLinkName(name, sizeof name, shortName);
        // The count restarts with each session: the server's first player is 0x01000001, the
        // joiner's 0x02000001.
        id = detail::LocalPlayerId(machine_, ++madePlayers_);
        players_.push_back({id, name, true, {}});
        // The peer learns of the player by comparing this full roster with what it knows. Without
        // a peer nothing is sent, and a later ACCEPT carries the player instead.
        SendRosterLocked();
        return DP_OK;
    }

    uint32_t DestroyPlayer(PlayerId id) override {
        std::lock_guard<std::mutex> hold(lock_);
        const detail::LinkPlayer* p = detail::FindPlayer(players_, id);
        if (p == nullptr || !p->local) return DPERR_INVALIDPLAYER;
        std::erase_if(players_, [&](const detail::LinkPlayer& q) { return q.id == id; });
        SendRosterLocked();
        return DP_OK;
    }

    uint32_t EnumPlayers(EnumPlayersCallback callback, void* context, uint32_t flags) override {
        std::vector<detail::LinkPlayer> players;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!open_) return DPERR_INVALIDOBJECT;
            players = players_;
        }
        return detail::EnumeratePlayers(players, callback, context, flags);
    }

    uint32_t Send(PlayerId from, PlayerId to, uint32_t, const void* data, uint32_t size) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (!open_) return DPERR_INVALIDOBJECT;
        const uint32_t check = detail::CheckSend(players_, from, to, data, size);
        if (check != DP_OK) return check;
        if (!hasPeer_) return DPERR_INVALIDPLAYER;
        Writer w(KIND_DATA, session_.Instance, secret_);
        w.U32(from);
        w.U32(to);
        w.Bytes(data, size);
        const ssize_t n = sendto(socket_, w.bytes.data(), w.bytes.size(), MSG_NOSIGNAL,
                                 reinterpret_cast<const sockaddr*>(&peer_), sizeof peer_);
        // Success means only that the system took the datagram, not that it arrived.
        if (n >= 0) return DP_OK;
        // The socket does not block, so a full send buffer shows up as one of these errors.
        // Nothing was sent, and the caller may try again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS) return DPERR_BUSY;
        return DPERR_GENERIC;
    }

    uint32_t Receive(PlayerId& from, PlayerId& to, uint32_t flags, void* data,
                     uint32_t& size) override {
        std::lock_guard<std::mutex> hold(lock_);
        // Messages are pushed here with a due time of 0, so everything is due and comes out in the
        // order it was queued.
        return inbox_.Take(UINT64_MAX, from, to, flags, data, size);
    }

    uint32_t GetSessionDesc(SessionDesc& desc) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (!open_) return DPERR_INVALIDOBJECT;
        desc = detail::DescWithPlayers(session_, players_);
        return DP_OK;
    }

    uint32_t GetPlayerData(PlayerId id, void* data, uint32_t& size) override {
        std::lock_guard<std::mutex> hold(lock_);
        return detail::GetPlayerData(players_, id, data, size);
    }

    uint32_t SetPlayerData(PlayerId id, const void* data, uint32_t size) override {
        std::lock_guard<std::mutex> hold(lock_);
        return detail::SetPlayerData(players_, id, data, size);
    }

private:
    std::vector<sockaddr_in> QueryTargets() const {
        std::vector<sockaddr_in> targets;
        auto add = [&](const sockaddr_in& a) {
            for (const sockaddr_in& t : targets)
                if (SameAddress(t, a)) return;
            targets.push_back(a);
        };
        // Loopback always comes first, so a session on the same machine is found even without a
        // network.
        add(Address(INADDR_LOOPBACK, options_.port));
        if (options_.loopbackOnly) return targets;
        add(Address(INADDR_BROADCAST, options_.port));
        ifaddrs* list = nullptr;
        if (getifaddrs(&list) == 0) {
            for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
                if (!(i->ifa_flags & IFF_BROADCAST) || i->ifa_broadaddr == nullptr ||
                    i->ifa_broadaddr->sa_family != AF_INET)
                    continue;
                sockaddr_in a;
                // Copied rather than cast, as the list holds generic sockaddr pointers. The port
                // in it is then replaced by the game's.
                std::memcpy(&a, i->ifa_broadaddr, sizeof a);
                a.sin_port = htons(options_.port);
                add(a);
            }
            freeifaddrs(list);
        }
        return targets;
    }

    static bool ReadAnswer(const uint8_t* bytes, size_t size, SessionDesc& desc) {
        Reader r(bytes, size);
        Header h;
        // An answer without an instance is dropped, as Join would have nothing to identify the
        // session by.
        if (!ReadHeader(r, h) || h.kind != KIND_ANSWER || h.instance.IsNull()) return false;
        desc.Instance = h.instance;
        desc.CurrentPlayers = r.U32();
        desc.MaxPlayers = r.U32();
        desc.Flags = r.U32();
        const std::string name = r.Name(LINK_SESSION_NAME);
        if (!r.ok()) return false;
        CopyLinkName(desc.Name, sizeof desc.Name, name.c_str());
        return true;
    }

    // Keeps where a session answered from; false when it had answered already.
    bool Remember(const LinkGuid& instance, const sockaddr_in& from) {
        std::lock_guard<std::mutex> hold(lock_);
        for (const auto& [guid, address] : found_)
            if (guid == instance) return false;
        found_.emplace_back(instance, from);
        return true;
    }

    uint32_t Create(const SessionDesc& desc) {
        // Opened before any state changes, so a failure leaves the link closed as it was. It must
        // be the fixed port, since that is where queries are sent.
        const int fd = OpenSocket(options_.port, false);
        if (fd < 0) return DPERR_CANTCREATESESSION;
        std::lock_guard<std::mutex> hold(lock_);
        session_ = desc;
        CopyLinkName(session_.Name, sizeof session_.Name, desc.Name);
        session_.Instance = NewLinkGuid();
        session_.Flags |= DPSESSION_KEEPALIVE;
        machine_ = 0;
        hosting_ = true;
        StartLocked(fd);
        return DP_OK;
    }

    uint32_t Join(const SessionDesc& desc) {
        sockaddr_in server{};
        bool known = false;
        {
            std::lock_guard<std::mutex> hold(lock_);
            for (const auto& [guid, address] : found_) {
                if (guid == desc.Instance) {
                    server = address;
                    known = true;
                }
            }
        }
        // The description carries no address, so a session that EnumSessions has not found cannot
        // be joined.
        if (!known) return DPERR_INVALIDPARAMS;
        // A fresh nonce for each attempt: the server echoes it, so a late reply to an earlier
        // attempt is not taken for this one's.
        LinkKey nonce;
        if (!DrawLinkKey(nonce)) return DPERR_GENERIC;
        // This socket later becomes the session's own. The server knows its peer by address and
        // port, so the session has to go on from the same one.
        const int fd = OpenSocket(0, false);
        if (fd < 0) return DPERR_GENERIC;
        Writer join(KIND_JOIN, desc.Instance);
        join.Bytes(nonce.Bytes.data(), nonce.Bytes.size());
        const uint64_t deadline = NowMs() + options_.joinTimeoutMs;
        uint64_t nextJoin = 0;
        std::vector<uint8_t> buffer(MAX_DATAGRAM);
        for (;;) {
            const uint64_t now = NowMs();
            if (now >= deadline) break;
            if (now >= nextJoin) {
                // Each repeat carries the same nonce, by which the server recognises it and
                // answers with the same secret again.
                SendTo(fd, join.bytes, server);
                nextJoin = now + JOIN_REPEAT_MS;
            }
            const uint64_t until = nextJoin < deadline ? nextJoin : deadline;
            if (!WaitReadable(fd, static_cast<int64_t>(until - now))) continue;
            size_t size = 0;
            sockaddr_in from{};
            while (ReadDatagram(fd, buffer, size, from)) {
                if (!SameAddress(from, server)) continue;
                Reader r(buffer.data(), size);
                Header h;
                if (!ReadHeader(r, h) || !(h.instance == desc.Instance)) continue;
                LinkKey echoed;
                r.Bytes(echoed.Bytes.data(), echoed.Bytes.size());
                // The nonce precedes the rest in both ACCEPT and REFUSE, so it is checked before
                // the kind and a refusal without it is ignored too.
                if (!r.ok() || !echoed.Matches(nonce)) continue;
                if (h.kind == KIND_REFUSE) {
                    close(fd);
                    return DPERR_SESSIONFULL;
                }
                std::vector<RosterEntry> roster;
                if (h.kind != KIND_ACCEPT || h.secret.IsNull() || !ReadRoster(r, roster)) continue;
                // Until here only local variables changed, so a refusal or timeout leaves no trace
                // in the link. lock_ stays held through StartLocked, which needs it.
                std::lock_guard<std::mutex> hold(lock_);
                session_ = desc;
                secret_ = h.secret;
                CopyLinkName(session_.Name, sizeof session_.Name, desc.Name);
                // Set before the roster is taken over, because PeerIdOk works out the peer's id
                // range from it.
                machine_ = 1;
                hosting_ = false;
                peer_ = server;
                hasPeer_ = true;
                // Must be set before the thread starts: counted from 0, the silence would exceed
                // the timeout on the first pass and the peer would be declared gone.
                lastHeard_ = NowMs();
                // The players already there are known at once, without messages.
                for (const RosterEntry& e : roster)
                    if (PeerIdOk(e.id)) players_.push_back({e.id, e.name, false, {}});
                StartLocked(fd);
                return DP_OK;
            }
        }
        close(fd);
        return DPERR_TIMEOUT;
    }

    void StartLocked(int fd) {
        socket_ = fd;
        // Without a pipe the link still works: the thread then notices stop_ only when its poll
        // times out or a datagram arrives, so leaving can take up to half a keep-alive period.
        if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
        open_ = true;
        stop_ = false;
        madePlayers_ = 0;
        // Zero counts as long overdue, so the first pass that has a peer sends the roster without
        // waiting a full period.
        lastRoster_ = 0;
        {
            std::lock_guard<std::mutex> running(gRunningLock);
            // Registered once gRunning exists, so at exit it runs before gRunning is destroyed.
            // The list can empty and fill again, which registers it again; a further run ends
            // whatever is still listed.
            if (gRunning.empty()) std::atexit(EndLinksAtExit);
            gRunning.push_back({this, weak_from_this()});
        }
        // Counted before the thread starts, so LiveLinkThreads never reads too low while one is
        // running.
        gRunningThreads.fetch_add(1);
        // The thread holds a plain this, which stays valid because Leave, also called by the
        // destructor, joins it before the object goes.
        io_ = std::thread([this] {
            Run();
            gRunningThreads.fetch_sub(1);
        });
    }

    // Ends the session: a goodbye to the peer when asked, the thread stopped, everything
    // forgotten. False when nothing was open.
    bool Leave(bool goodbye) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (!open_) return false;
            // Sent first, while the socket, the peer's address and the secret are still in place.
            if (goodbye && hasPeer_)
                SendTo(socket_, Writer(KIND_BYE, session_.Instance, secret_).bytes, peer_);
            stop_ = true;
        }
        if (wake_[1] >= 0) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t n = write(wake_[1], &byte, 1);
        }
        // lock_ must not be held here: the thread takes it in Handle and Run, and both would wait
        // for each other for ever.
        if (io_.joinable()) io_.join();
        {
            std::lock_guard<std::mutex> running(gRunningLock);
            std::erase_if(gRunning, [this](const RunningLink& r) { return r.link == this; });
        }
        std::lock_guard<std::mutex> hold(lock_);
        // Closed only after the thread has ended, as the number could otherwise be given to
        // another file while the thread still reads from it.
        close(socket_);
        for (int& fd : wake_) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
        socket_ = -1;
        open_ = false;
        hasPeer_ = false;
        hosting_ = false;
        secret_ = {};
        peerNonce_ = {};
        players_.clear();
        inbox_.Clear();
        return true;
    }

    // An id the peer may use: one of its machine's, never one of ours.
    bool PeerIdOk(PlayerId id) const { return (id >> 24) == static_cast<PlayerId>(2 - machine_); }

    void SendRosterLocked() {
        // Callers need not check for a peer: a link without one just has nobody to tell.
        if (!hasPeer_) return;
        // The whole list goes out each time rather than the change, so a lost roster is made good
        // by the next one.
        SendTo(socket_, Roster(KIND_ROSTER), peer_);
        lastRoster_ = NowMs();
    }

    std::vector<uint8_t> Roster(Kind kind, const LinkKey* nonce = nullptr) const {
        // The secret goes into the header for ROSTER and ACCEPT alike; the ACCEPT is how the
        // joiner learns it.
        Writer w(kind, session_.Instance, secret_);
        if (nonce != nullptr) w.Bytes(nonce->Bytes.data(), nonce->Bytes.size());
        std::vector<const detail::LinkPlayer*> locals;
        for (const detail::LinkPlayer& p : players_)
            if (p.local) locals.push_back(&p);
        // CreatePlayer keeps the number of local players within LINK_MAX_LOCAL_PLAYERS, so the
        // count fits its byte and passes the check in ReadRoster.
        w.U8(static_cast<uint8_t>(locals.size()));
        for (const detail::LinkPlayer* p : locals) {
            w.U32(p->id);
            w.Name(p->name, LINK_SHORT_NAME);
        }
        return w.bytes;
    }

    // The peer's players as its roster lists them: newcomers and leavers become system messages.
    void TakeRosterLocked(const std::vector<RosterEntry>& roster) {
        // If A and B are known and the roster lists B and C, C is added and announced first, then
        // A is removed and announced, and B stays untouched.
        for (const RosterEntry& e : roster) {
            // On the server the top byte must be 2 - 0 = 2, on the joiner 2 - 1 = 1, so the peer
            // cannot bring in an id from this machine's range.
            if (!PeerIdOk(e.id) || detail::FindPlayer(players_, e.id) != nullptr) continue;
            players_.push_back({e.id, e.name, false, {}});
            inbox_.PushSystem(DPSYS_CREATEPLAYERORGROUP, e.id, e.name, 0);
        }
        for (size_t i = 0; i < players_.size();) {
            const detail::LinkPlayer& p = players_[i];
            // Local players count as listed, since the peer's roster never names them and they
            // would otherwise be removed.
            bool listed = p.local;
            for (const RosterEntry& e : roster) listed = listed || e.id == p.id;
            if (listed) {
                ++i;
                continue;
            }
            // Queued before the erase, because p refers to the element being removed. The index
            // then stays put, as the next player has moved into its place.
            inbox_.PushSystem(DPSYS_DESTROYPLAYERORGROUP, p.id, p.name, 0);
            players_.erase(players_.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }

    // The peer left or went silent: its players are destroyed; a client has lost its session.
    void PeerGoneLocked() {
        // An empty roster lists nobody, so each remote player is removed and announced.
        TakeRosterLocked({});
        if (!hosting_) inbox_.PushSystem(DPSYS_SESSIONLOST, 0, "", 0);
        // The server stays open and can now accept another joiner. A client stays open without a
        // peer until it is closed.
        hasPeer_ = false;
        secret_ = {};
    }

    void Handle(const uint8_t* bytes, size_t size, const sockaddr_in& from) {
        Reader r(bytes, size);
        Header h;
        if (!ReadHeader(r, h)) return;
        std::lock_guard<std::mutex> hold(lock_);
        // Answered before the instance test below, because the asker does not know any instance
        // yet.
        if (h.kind == KIND_QUERY) {
            if (!hosting_) return;
            Writer w(KIND_ANSWER, session_.Instance);
            w.U32(static_cast<uint32_t>(players_.size()));
            w.U32(session_.MaxPlayers);
            w.U32(session_.Flags);
            w.Name(session_.Name, LINK_SESSION_NAME);
            SendTo(socket_, w.bytes, from);
            return;
        }
        // From here on each datagram must name this session, so those left over from an earlier
        // one on the same port are dropped.
        if (!(h.instance == session_.Instance)) return;
        if (h.kind == KIND_JOIN) {
            if (!hosting_) return;
            LinkKey nonce;
            r.Bytes(nonce.Bytes.data(), nonce.Bytes.size());
            if (!r.ok() || nonce.IsNull()) return;
            // Each joiner gets a secret of its own, so a machine that was here before cannot
            // speak for the next one.
            if (!hasPeer_ && DrawLinkKey(secret_)) {
                // The first joiner takes the only place and keeps it until it says goodbye or
                // times out.
                hasPeer_ = true;
                peer_ = from;
                peerNonce_ = nonce;
                lastHeard_ = NowMs();
            }
            // A repeated JOIN gets its ACCEPT again, since the first may have been lost. Another
            // machine, or the same address with a new nonce, is refused while the place is taken.
            if (hasPeer_ && SameAddress(from, peer_) && nonce.Matches(peerNonce_)) {
                SendTo(socket_, Roster(KIND_ACCEPT, &nonce), from);
            } else {
                Writer refuse(KIND_REFUSE, session_.Instance);
                refuse.Bytes(nonce.Bytes.data(), nonce.Bytes.size());
                refuse.U32(0);
                SendTo(socket_, refuse.bytes, from);
            }
            return;
        }
        if (!hasPeer_ || !SameAddress(from, peer_) || !h.secret.Matches(secret_)) return;
        // Each datagram that passes the test above counts as a sign of life, so a peer that sends
        // data is not timed out for want of rosters.
        lastHeard_ = NowMs();
        switch (h.kind) {
            case KIND_ROSTER: {
                std::vector<RosterEntry> roster;
                if (ReadRoster(r, roster)) TakeRosterLocked(roster);
                break;
            }
            case KIND_DATA: {
                const PlayerId sender = r.U32();
                const PlayerId receiver = r.U32();
                if (!r.ok()) break;
                const detail::LinkPlayer* s = detail::FindPlayer(players_, sender);
                const detail::LinkPlayer* t = detail::FindPlayer(players_, receiver);
                // The sender must be one of the peer's players and the receiver one of ours. Data
                // from a new player that overtakes the roster naming it is dropped here.
                if (s == nullptr || s->local || t == nullptr || !t->local) break;
                // The message has no length field: what is left of the datagram is the message.
                inbox_.Push(sender, receiver, r.here(), static_cast<uint32_t>(r.left()), 0);
                break;
            }
            case KIND_BYE:
                PeerGoneLocked();
                break;
            default:
                break;
        }
    }

    void Run() {
        std::vector<uint8_t> buffer(MAX_DATAGRAM);
        while (!stop_.load()) {
            // socket_ and wake_ are read without lock_: they are set before this thread starts and
            // change only after it has been joined.
            pollfd fds[2] = {{socket_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            // Waking at least every half period keeps the timers below going without traffic: with
            // keepAliveMs at 1000 the wait is at most 501 ms, so a roster goes out after roughly
            // 1.5 s at the latest.
            poll(fds, wake_[0] >= 0 ? 2 : 1, static_cast<int>(options_.keepAliveMs / 2 + 1));
            if (stop_.load()) break;
            size_t size = 0;
            sockaddr_in from{};
            while (ReadDatagram(socket_, buffer, size, from)) Handle(buffer.data(), size, from);
            // Taken only after the waiting datagrams are handled, since Handle locks for itself
            // and what they say should count before the silence is judged.
            std::lock_guard<std::mutex> hold(lock_);
            if (!hasPeer_) continue;
            const uint64_t now = NowMs();
            // lastHeard_ is written under the same lock and from the same steady clock, so it is
            // never later than now and the unsigned difference cannot wrap.
            if (now - lastHeard_ > options_.peerTimeoutMs) {
                PeerGoneLocked();
            } else if (now - lastRoster_ >= options_.keepAliveMs) {
                SendRosterLocked();
            }
        }
    }

    // Constant, so both the thread and the callers read it without a lock.
    const UdpLinkOptions options_;
    std::mutex openLock_;  // Open, Close and EnumSessions one at a time
    std::mutex lock_;      // everything below
    std::vector<std::pair<LinkGuid, sockaddr_in>> found_;
    bool open_ = false;
    bool hosting_ = false;
    // 0 for the server and 1 for the joiner; it decides both the ids handed out here and those
    // accepted from the peer.
    int machine_ = 0;
    SessionDesc session_;
    int socket_ = -1;
    // The read end and the write end of a pipe; Leave writes a byte to end the thread's poll
    // early.
    int wake_[2] = {-1, -1};
    std::thread io_;
    // Atomic because Run tests it without holding lock_.
    std::atomic<bool> stop_{false};
    bool hasPeer_ = false;
    // Meaningful only while hasPeer_ is true; it is not cleared when the peer goes.
    sockaddr_in peer_{};
    LinkKey peerNonce_;  // the joiner's nonce, which its ACCEPT echoes
    LinkKey secret_;     // the session's secret, agreed at the join; zero without a peer
    uint64_t lastHeard_ = 0;
    uint64_t lastRoster_ = 0;  // the keep-alive: the roster goes out this often
    uint32_t madePlayers_ = 0;
    std::vector<detail::LinkPlayer> players_;
    detail::LinkInbox inbox_;
};

void EndLinksAtExit() {
    // The links are gathered first and ended after gRunningLock is released, because Leave takes
    // that lock to remove its entry. The shared pointers keep each link alive until its Vanish
    // returns.
    std::vector<std::shared_ptr<UdpLinkImpl>> links;
    {
        std::lock_guard<std::mutex> running(gRunningLock);
        for (const RunningLink& r : gRunning)
            if (std::shared_ptr<UdpLinkImpl> held = r.held.lock()) links.push_back(std::move(held));
    }
    for (const std::shared_ptr<UdpLinkImpl>& link : links) link->Vanish();
}

}  // namespace

int LiveLinkThreads() {
    return gRunningThreads.load();
}

std::shared_ptr<UdpLink> CreateUdpLink(const UdpLinkOptions& options) {
    // The object must be owned by a shared_ptr: otherwise weak_from_this in StartLocked would give
    // an empty pointer and the exit handler would pass the link over.
    return std::make_shared<UdpLinkImpl>(options);
}

}  // namespace host
