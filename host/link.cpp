// The link's providers, ids and names, and the queue and player lists both transports use.
#include "host/link.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <random>

#include "host/headless/link_controls.h"
#include "host/host.h"
#include "host/link_internal.h"

namespace host {
namespace {

// The provider list decides which kind of link CreateLinkService makes, and the detail functions
// keep the waiting messages and the players for a link. An inbox holds its messages in order of
// due time: Push and PushSystem insert, and Take hands out the front one once its time has come.
// The provider list and NewLinkGuid have locks of their own. The inbox and player functions take
// none, so callers must keep calls on the same object from overlapping.
std::mutex gProvidersLock;
std::vector<LinkProvider> gProviders;
// Kept apart from the list so that an empty list passed to SetLinkProviders means no providers,
// not the default one.
bool gProvidersSet = false;

std::vector<LinkProvider> DefaultProviders() {
    LinkProvider udp;
    udp.Guid = UDP_LINK_PROVIDER;
    udp.Name = "UDP on the local network";
    // The port is read when a service is created, not when the provider is listed, so a changed
    // setting applies to the next service.
    udp.Create = [] {
        UdpLinkOptions options;
        options.port = CurrentSettings().linkPort;
        return std::shared_ptr<LinkService>(CreateUdpLink(options));
    };
    return {udp};
}

// Returns a copy, so callbacks and Create run without the lock and may themselves change the
// provider list.
std::vector<LinkProvider> Providers() {
    std::lock_guard<std::mutex> hold(gProvidersLock);
    return gProvidersSet ? gProviders : DefaultProviders();
}

}  // namespace

const LinkGuid UDP_LINK_PROVIDER = {{0x4B, 0x65, 0x73, 0x74, 0x72, 0x65, 0x6C, 0x2D, 0x55, 0x44,
                                     0x50, 0x2D, 0x4C, 0x41, 0x4E, 0x31}};

LinkGuid NewLinkGuid() {
    static std::mutex lock;
    static std::random_device device;
    std::lock_guard<std::mutex> hold(lock);
    LinkGuid guid;
    for (size_t i = 0; i < guid.Bytes.size(); i += 4) {
        const uint32_t word = device();
        // Lowest byte first: the word 0x11223344 is stored as 44 33 22 11. Four draws fill the 16
        // bytes.
        for (size_t k = 0; k < 4; ++k) guid.Bytes[i + k] = static_cast<uint8_t>(word >> (8 * k));
    }
    // An id of zeros counts as null, so a draw of that value is changed into a usable one.
    if (guid.IsNull()) guid.Bytes[0] = 1;
    return guid;
}

void CopyLinkName(char* field, size_t size, const char* text) {
    if (field == nullptr || size == 0) return;
    // Clearing the whole field supplies both the terminator and the padding. The text must not lie
    // inside the field, or it is wiped before it is copied.
    std::memset(field, 0, size);
    if (text == nullptr) return;
    const size_t n = strnlen(text, size - 1);
    std::memcpy(field, text, n);
}

void EnumerateLinkProviders(EnumProvidersCallback callback, void* context) {
    if (callback == nullptr) return;
    for (const LinkProvider& p : Providers())
        if (!callback(p.Guid, p.Name.c_str(), p.Major, p.Minor, context)) return;
}

std::shared_ptr<LinkService> CreateLinkService(const LinkGuid& provider) {
    // A listed provider with an empty Create is passed over.
    for (const LinkProvider& p : Providers())
        if (p.Guid == provider && p.Create) return p.Create();
    return nullptr;
}

void SetLinkProviders(std::vector<LinkProvider> providers) {
    std::lock_guard<std::mutex> hold(gProvidersLock);
    gProviders = std::move(providers);
    gProvidersSet = true;
}

void ResetLinkProviders() {
    std::lock_guard<std::mutex> hold(gProvidersLock);
    gProviders.clear();
    gProvidersSet = false;
}

namespace detail {

// Only later due times are stepped over, so equal ones keep their order of arrival. With 10, 20,
// 20 waiting, a new 20 goes last and a 15 goes after the 10.
void LinkInbox::Insert(Message message) {
    // Nearly always the last to fall due: the search from the back is short.
    auto at = messages_.end();
    while (at != messages_.begin() && std::prev(at)->dueMs > message.dueMs) --at;
    messages_.insert(at, std::move(message));
}

bool LinkInbox::Push(PlayerId from, PlayerId to, const void* data, uint32_t size, uint64_t dueMs) {
    // Only Push has this limit; PushSystem inserts even into a full inbox, so player and session
    // news is not lost to a flood of data.
    if (messages_.size() >= LIMIT) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    Insert({from, to, std::vector<uint8_t>(bytes, bytes + size), dueMs, order_++});
    return true;
}

void LinkInbox::PushSystem(uint32_t type, PlayerId player, const std::string& shortName,
                           uint64_t dueMs) {
    SystemMessage message{};
    message.Type = type;
    message.Player = player;
    message.PlayerType = DPPLAYERTYPE_PLAYER;
    CopyLinkName(message.ShortName, sizeof message.ShortName, shortName.c_str());
    const auto* bytes = reinterpret_cast<const uint8_t*>(&message);
    Insert({DPID_SYSMSG, 0, std::vector<uint8_t>(bytes, bytes + sizeof message), dueMs, order_++});
}

uint32_t LinkInbox::Take(uint64_t nowMs, PlayerId& from, PlayerId& to, uint32_t flags, void* data,
                         uint32_t& size) {
    // A null buffer is accepted with size 0, which lets a caller ask for the length of the waiting
    // message.
    if ((flags & DPRECEIVE_ALL) == 0 || (data == nullptr && size != 0)) return DPERR_INVALIDPARAMS;
    // The front message is the earliest, so if it is not due, none is.
    if (messages_.empty() || messages_.front().dueMs > nowMs) return DPERR_NOMESSAGES;
    const auto best = messages_.begin();
    const uint32_t length = static_cast<uint32_t>(best->bytes.size());
    // A 44-byte system message met with size 20 sets size to 44 and stays queued; from and to are
    // not written.
    if (length > size) {
        size = length;
        return DPERR_BUFFERTOOSMALL;
    }
    from = best->from;
    to = best->to;
    size = length;
    if (length != 0) std::memcpy(data, best->bytes.data(), length);
    if ((flags & DPRECEIVE_PEEK) == 0) messages_.erase(best);
    return DP_OK;
}

void LinkInbox::Clear() {
    messages_.clear();
}

// The pointer leads into the vector, so it is good only until players are added or removed.
LinkPlayer* FindPlayer(std::vector<LinkPlayer>& players, PlayerId id) {
    for (LinkPlayer& p : players)
        if (p.id == id) return &p;
    return nullptr;
}

uint32_t EnumeratePlayers(const std::vector<LinkPlayer>& players, EnumPlayersCallback callback,
                          void* context, uint32_t flags) {
    if (callback == nullptr) return DPERR_INVALIDPARAMS;
    for (const LinkPlayer& p : players) {
        // Each flag shuts out the other kind: 0 lists everyone, while both flags together list
        // nobody.
        if ((flags & DPENUMPLAYERS_LOCAL) && !p.local) continue;
        if ((flags & DPENUMPLAYERS_REMOTE) && p.local) continue;
        const uint32_t which = p.local ? DPENUMPLAYERS_LOCAL : DPENUMPLAYERS_REMOTE;
        if (!callback(p.id, DPPLAYERTYPE_PLAYER, p.name.c_str(), which, context)) break;
    }
    return DP_OK;
}

uint32_t GetPlayerData(std::vector<LinkPlayer>& players, PlayerId id, void* data, uint32_t& size) {
    LinkPlayer* p = FindPlayer(players, id);
    if (p == nullptr) return DPERR_INVALIDPLAYER;
    const uint32_t length = static_cast<uint32_t>(p->data.size());
    // Null data gets this answer even when the player has no data; size then comes back as 0.
    if (data == nullptr || size < length) {
        size = length;
        return DPERR_BUFFERTOOSMALL;
    }
    size = length;
    if (length != 0) std::memcpy(data, p->data.data(), length);
    return DP_OK;
}

uint32_t SetPlayerData(std::vector<LinkPlayer>& players, PlayerId id, const void* data,
                       uint32_t size) {
    LinkPlayer* p = FindPlayer(players, id);
    if (p == nullptr) return DPERR_INVALIDPLAYER;
    if (data == nullptr && size != 0) return DPERR_INVALIDPARAMS;
    if (size > LINK_MAX_MESSAGE) return DPERR_INVALIDPARAMS;
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Replaces the earlier data as a whole; size 0 empties it.
    p->data.assign(bytes, bytes + size);
    return DP_OK;
}

uint32_t CheckSend(std::vector<LinkPlayer>& players, PlayerId from, PlayerId to, const void* data,
                   uint32_t size) {
    if (data == nullptr && size != 0) return DPERR_INVALIDPARAMS;
    if (size > LINK_MAX_MESSAGE) return DPERR_SENDTOOBIG;
    const LinkPlayer* sender = FindPlayer(players, from);
    const LinkPlayer* receiver = FindPlayer(players, to);
    // Sending goes from a local player to a remote one; two players on the same machine cannot
    // send to each other here.
    if (sender == nullptr || !sender->local || receiver == nullptr || receiver->local)
        return DPERR_INVALIDPLAYER;
    return DP_OK;
}

SessionDesc DescWithPlayers(const SessionDesc& desc, const std::vector<LinkPlayer>& players) {
    SessionDesc out = desc;
    // Counted from the list at each call, so the number stored in the given description is not
    // relied on.
    out.CurrentPlayers = static_cast<uint32_t>(players.size());
    return out;
}

}  // namespace detail
}  // namespace host
