// Two simulated machines in one process: one session between them, and a wire that delays,
// loses, duplicates and reorders their messages from a seed.
#include <mutex>

#include "host/clock.h"
#include "host/headless/link_controls.h"
#include "host/link.h"
#include "host/link_internal.h"

namespace host {

// Carries messages between two in-process machines by changing both machines' state directly under
// one lock. Each PairSide acts for one machine: opening, leaving and player calls edit its own
// list, mirror the change into the other's list and queue a system message there. Send draws loss,
// duplication and delay from one seeded generator and pushes the result into the other machine's
// inbox with a due time, and Receive takes what has fallen due. One side must create the session
// before the other can join it, and callbacks run only after the lock is released.
struct LinkPair::Wire {
    struct Machine {
        bool open = false;
        // Set by Vanish while open stays true: the machine's own calls still work, but nothing it
        // does reaches the other one. The next successful Open clears it.
        bool vanished = false;
        // Counts up for as long as the wire lives and is not reset by Close, so a later session
        // does not hand out an earlier session's ids.
        uint32_t madePlayers = 0;
        detail::LinkInbox inbox;
        std::vector<detail::LinkPlayer> players;  // its own (local) and the other's (remote)
    };

    mutable std::mutex lock;
    LinkPairOptions options;
    // The generator's state. It starts at the seed and moves on with each draw, so the same calls
    // in the same order draw the same values.
    uint64_t random = 0;
    LinkPairStats stats;
    Machine machines[2];
    bool sessionExists = false;
    // Keeps its last value after the session ends, so it means something only together with
    // sessionExists.
    int host = 0;  // the machine that created the session
    SessionDesc session;

    explicit Wire(const LinkPairOptions& o) : options(o), random(o.seed) {}

    // splitmix64: the same draws on every platform.
    uint64_t Next() {
        uint64_t z = (random += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // At 25, the remainders 0 to 24 count as a hit. Zero percent returns before drawing, so
    // switching a fault on or off shifts all later draws.
    bool Chance(uint32_t percent) { return percent != 0 && Next() % 100 < percent; }
    uint64_t Delay() {
        const uint32_t low = options.minDelayMs;
        const uint32_t high = options.maxDelayMs > low ? options.maxDelayMs : low;
        // Both ends are included: 20 and 50 give 20 + Next() % 31, so 20 to 50. A maximum below
        // the minimum yields the minimum. The difference is widened before adding 1, since in 32
        // bits the widest range would wrap to a modulus of 0.
        return low + Next() % (uint64_t{high - low} + 1);
    }

    bool Connected() const { return machines[0].open && machines[1].open; }

    // The other machine learns that this one's players are gone (and the session, when this
    // machine had created it).
    void Leave(int side) {
        // The caller holds the lock and must call this while the machine still counts as open,
        // because Connected decides whether the other side is told.
        Machine& me = machines[side];
        Machine& other = machines[1 - side];
        const uint64_t now = TimeMs64();
        if (Connected()) {
            for (const detail::LinkPlayer& p : me.players) {
                if (!p.local) continue;
                if (detail::FindPlayer(other.players, p.id) == nullptr) continue;
                std::erase_if(other.players,
                              [&](const detail::LinkPlayer& q) { return q.id == p.id; });
                // Due at once, without the wire's delay, so it can be received before data
                // messages that were sent earlier and are still delayed.
                other.inbox.PushSystem(DPSYS_DESTROYPLAYERORGROUP, p.id, p.name, now);
            }
            // Pushed after the players' messages with the same due time, so the other machine sees
            // the players go first and then the session.
            if (host == side) other.inbox.PushSystem(DPSYS_SESSIONLOST, 0, "", now);
        }
        if (host == side) sessionExists = false;
    }
};

namespace {

class PairSide : public LinkService {
public:
    PairSide(std::shared_ptr<LinkPair::Wire> wire, int side)
        : wire_(std::move(wire)), side_(side) {}

    uint32_t EnumSessions(uint32_t, EnumSessionsCallback callback, void* context) override {
        if (callback == nullptr) return DPERR_INVALIDPARAMS;
        bool found = false;
        SessionDesc desc;
        {
            std::lock_guard<std::mutex> hold(wire_->lock);
            const LinkPair::Wire::Machine& owner = wire_->machines[wire_->host];
            if (wire_->sessionExists && wire_->host != side_ && !owner.vanished) {
                desc = detail::DescWithPlayers(wire_->session, owner.players);
                found = true;
            }
        }
        uint32_t timeout = 0;
        // The lock is already released and desc is a copy, so the callback may call back into the
        // link, for instance to Open the session. Returning false ends the enumeration without the
        // timed-out call.
        if (found && !callback(&desc, &timeout, 0, context)) return DP_OK;
        callback(nullptr, &timeout, DPESC_TIMEDOUT, context);
        return DP_OK;
    }

    uint32_t Open(const SessionDesc& desc, uint32_t flags) override {
        std::lock_guard<std::mutex> hold(wire_->lock);
        LinkPair::Wire::Machine& me = Me();
        if (me.open) return DPERR_ALREADYINITIALIZED;
        if (flags & DPOPEN_CREATE) {
            if (wire_->sessionExists) return DPERR_CANTCREATESESSION;
            wire_->session = desc;
            CopyLinkName(wire_->session.Name, sizeof wire_->session.Name, desc.Name);
            wire_->session.Instance = NewLinkGuid();
            wire_->sessionExists = true;
            wire_->host = side_;
        } else if (flags & DPOPEN_JOIN) {
            // The instance must be that of the session now running, so a description kept from an
            // earlier one is turned down.
            if (!wire_->sessionExists || wire_->host == side_ ||
                !(wire_->session.Instance == desc.Instance))
                return DPERR_INVALIDPARAMS;
            // The players already there are known at once, without messages.
            for (const detail::LinkPlayer& p : Other().players)
                if (p.local) me.players.push_back({p.id, p.name, false, {}});
        } else {
            return DPERR_INVALIDPARAMS;
        }
        me.open = true;
        me.vanished = false;
        return DP_OK;
    }

    uint32_t Close() override {
        std::lock_guard<std::mutex> hold(wire_->lock);
        LinkPair::Wire::Machine& me = Me();
        if (!me.open) return DPERR_NOCONNECTION;
        if (!me.vanished) wire_->Leave(side_);
        if (wire_->host == side_) wire_->sessionExists = false;
        me.open = false;
        me.players.clear();
        me.inbox.Clear();
        return DP_OK;
    }

    uint32_t CreatePlayer(PlayerId& id, const char* shortName) override {
        std::lock_guard<std::mutex> hold(wire_->lock);
        LinkPair::Wire::Machine& me = Me();
        if (!me.open) return DPERR_INVALIDOBJECT;
        int locals = 0;
        for (const detail::LinkPlayer& p : me.players) locals += p.local ? 1 : 0;
        if (locals >= LINK_MAX_LOCAL_PLAYERS) return DPERR_CANTCREATEPLAYER;
        char name[LINK_SHORT_NAME];
        CopyLinkName(name, sizeof name, shortName);
        // Counting starts at 1: the first player of machine 0 gets 0x01000001 and that of machine
        // 1 gets 0x02000001.
        id = detail::LocalPlayerId(side_, ++me.madePlayers);
        me.players.push_back({id, name, true, {}});
        // Without a connected partner only the own list changes; a machine that joins later copies
        // these players in Open.
        if (wire_->Connected() && !me.vanished) {
            Other().players.push_back({id, name, false, {}});
            Other().inbox.PushSystem(DPSYS_CREATEPLAYERORGROUP, id, name, TimeMs64());
        }
        return DP_OK;
    }

    uint32_t DestroyPlayer(PlayerId id) override {
        std::lock_guard<std::mutex> hold(wire_->lock);
        LinkPair::Wire::Machine& me = Me();
        detail::LinkPlayer* p = detail::FindPlayer(me.players, id);
        if (p == nullptr || !p->local) return DPERR_INVALIDPLAYER;
        // Copied before the erase, which leaves p pointing at a removed element, because the
        // system message still needs the name.
        const std::string name = p->name;
        std::erase_if(me.players, [&](const detail::LinkPlayer& q) { return q.id == id; });
        LinkPair::Wire::Machine& other = Other();
        if (wire_->Connected() && !me.vanished && detail::FindPlayer(other.players, id)) {
            std::erase_if(other.players, [&](const detail::LinkPlayer& q) { return q.id == id; });
            other.inbox.PushSystem(DPSYS_DESTROYPLAYERORGROUP, id, name, TimeMs64());
        }
        return DP_OK;
    }

    uint32_t EnumPlayers(EnumPlayersCallback callback, void* context, uint32_t flags) override {
        std::vector<detail::LinkPlayer> players;
        {
            std::lock_guard<std::mutex> hold(wire_->lock);
            if (!Me().open) return DPERR_INVALIDOBJECT;
            // A copy, so the callback can create or destroy players without disturbing the loop or
            // waiting on a held lock.
            players = Me().players;
        }
        return detail::EnumeratePlayers(players, callback, context, flags);
    }

    uint32_t Send(PlayerId from, PlayerId to, uint32_t, const void* data, uint32_t size) override {
        std::lock_guard<std::mutex> hold(wire_->lock);
        LinkPair::Wire::Machine& me = Me();
        if (!me.open) return DPERR_INVALIDOBJECT;
        const uint32_t check = detail::CheckSend(me.players, from, to, data, size);
        if (check != DP_OK) return check;
        // The sender gets success, as with a lost datagram; nothing is counted and no random
        // number is drawn.
        if (me.vanished) return DP_OK;
        LinkPair::Wire& w = *wire_;
        ++w.stats.sent;
        // The draws in a fixed order, one statement each.
        const bool lost = w.Chance(w.options.lossPercent);
        const bool twice = w.Chance(w.options.duplicatePercent);
        // Loss wins over duplication: a message drawn as both is counted as lost only, and no
        // delay is drawn for it.
        if (lost) {
            ++w.stats.lost;
            return DP_OK;
        }
        if (twice) ++w.stats.duplicated;
        const uint64_t now = TimeMs64();
        for (int copy = 0; copy < (twice ? 2 : 1); ++copy) {
            uint64_t delay = w.Delay();
            // Each copy draws its own delay and its own reordering. With a delay of 20 and a
            // reorderDelayMs of 100 it is due after 120 ms, so a message sent 10 ms later with a
            // delay of 20 overtakes it.
            if (w.Chance(w.options.reorderPercent)) {
                delay += w.options.reorderDelayMs;
                ++w.stats.reordered;
            }
            // A full inbox drops the copy here; the sender still gets DP_OK and the message stays
            // counted as sent.
            Other().inbox.Push(from, to, data, size, now + delay);
        }
        return DP_OK;
    }

    uint32_t Receive(PlayerId& from, PlayerId& to, uint32_t flags, void* data,
                     uint32_t& size) override {
        std::lock_guard<std::mutex> hold(wire_->lock);
        return Me().inbox.Take(TimeMs64(), from, to, flags, data, size);
    }

    uint32_t GetSessionDesc(SessionDesc& desc) override {
        std::lock_guard<std::mutex> hold(wire_->lock);
        if (!Me().open) return DPERR_INVALIDOBJECT;
        desc = detail::DescWithPlayers(wire_->session, Me().players);
        return DP_OK;
    }

    uint32_t GetPlayerData(PlayerId id, void* data, uint32_t& size) override {
        std::lock_guard<std::mutex> hold(wire_->lock);
        return detail::GetPlayerData(Me().players, id, data, size);
    }

    uint32_t SetPlayerData(PlayerId id, const void* data, uint32_t size) override {
        std::lock_guard<std::mutex> hold(wire_->lock);
        return detail::SetPlayerData(Me().players, id, data, size);
    }

private:
    LinkPair::Wire::Machine& Me() { return wire_->machines[side_]; }
    LinkPair::Wire::Machine& Other() { return wire_->machines[1 - side_]; }

    // Shared with the LinkPair and the other side, so a side that a caller still holds keeps
    // working after the LinkPair is gone.
    std::shared_ptr<LinkPair::Wire> wire_;
    int side_;
};

}  // namespace

LinkPair::LinkPair(const LinkPairOptions& options) : wire_(std::make_shared<Wire>(options)) {
    for (int side = 0; side < 2; ++side) sides_[side] = std::make_shared<PairSide>(wire_, side);
}

LinkPair::~LinkPair() = default;

std::shared_ptr<LinkService> LinkPair::Side(int side) const {
    // The lowest bit picks the side, which keeps the index at 0 or 1: 3 gives side 1.
    return sides_[side & 1];
}

void LinkPair::SetOptions(const LinkPairOptions& options) {
    std::lock_guard<std::mutex> hold(wire_->lock);
    // Applies from the next Send on. Messages already queued keep their due times, and the
    // generator goes on from its present state, whatever seed the new options hold.
    wire_->options = options;
}

void LinkPair::Vanish(int side) {
    std::lock_guard<std::mutex> hold(wire_->lock);
    Wire::Machine& me = wire_->machines[side & 1];
    if (!me.open || me.vanished) return;
    // The other machine is told at once, with no silent period first. Unlike Close, this keeps the
    // machine's own players and inbox.
    wire_->Leave(side & 1);
    me.vanished = true;
}

LinkPairStats LinkPair::Stats() const {
    std::lock_guard<std::mutex> hold(wire_->lock);
    return wire_->stats;
}

}  // namespace host
