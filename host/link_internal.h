// What the link's two transports share: the queue of received messages and the player lists.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/link.h"

namespace host::detail {

// Messages waiting for Receive, each due from a time on (the pair's delays; UDP: at once).
class LinkInbox {
public:
    // Data messages beyond this many are dropped, as a full socket buffer would; system
    // messages always get in.
    static constexpr size_t LIMIT = 1024;

    // False when the message was dropped.
    bool Push(PlayerId from, PlayerId to, const void* data, uint32_t size, uint64_t dueMs);
    void PushSystem(uint32_t type, PlayerId player, const std::string& shortName, uint64_t dueMs);
    // Receive's work: the earliest due message (in the order they were pushed at equal times).
    uint32_t Take(uint64_t nowMs, PlayerId& from, PlayerId& to, uint32_t flags, void* data,
                  uint32_t& size);
    void Clear();
    size_t Size() const { return messages_.size(); }

private:
    struct Message {
        PlayerId from;
        PlayerId to;
        std::vector<uint8_t> bytes;
        uint64_t dueMs;
        uint64_t order;
    };
    void Insert(Message message);
    std::deque<Message> messages_;  // in the order they fall due
    uint64_t order_ = 0;
};

struct LinkPlayer {
    PlayerId id = 0;
    std::string name;
    bool local = false;
    std::vector<uint8_t> data;
};

// The player id for this machine's n-th player: machine 0 (the server) and 1 (the client) never
// hand out the same ids.
inline PlayerId LocalPlayerId(int machine, uint32_t n) {
    return (static_cast<PlayerId>(machine + 1) << 24) | (n & 0xFFFFFF);
}

// The shared parts of the player calls, on a copy or under the caller's lock.
LinkPlayer* FindPlayer(std::vector<LinkPlayer>& players, PlayerId id);
// Calls the callback for each player the flags ask for; call it on a copy, outside any lock.
uint32_t EnumeratePlayers(const std::vector<LinkPlayer>& players, EnumPlayersCallback callback,
                          void* context, uint32_t flags);
uint32_t GetPlayerData(std::vector<LinkPlayer>& players, PlayerId id, void* data, uint32_t& size);
uint32_t SetPlayerData(std::vector<LinkPlayer>& players, PlayerId id, const void* data,
                       uint32_t size);
// Checks a Send: from must be a local player, to a remote one, the size within the limit.
uint32_t CheckSend(std::vector<LinkPlayer>& players, PlayerId from, PlayerId to, const void* data,
                   uint32_t size);
// Session description with its current player count.
SessionDesc DescWithPlayers(const SessionDesc& desc, const std::vector<LinkPlayer>& players);

}  // namespace host::detail
