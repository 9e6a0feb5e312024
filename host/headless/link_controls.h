// The link's controls for tests: the providers listed, two simulated machines in one
// process on a wire that delays, loses, duplicates and reorders, and the UDP links' threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/link.h"

namespace host {

// A kind of link, as EnumerateLinkProviders lists it and CreateLinkService makes it.
struct LinkProvider {
    LinkGuid Guid;
    std::string Name;
    uint32_t Major = 1;
    uint32_t Minor = 0;
    std::function<std::shared_ptr<LinkService>()> Create;
};

// The UDP links whose thread still runs (a session open, or ending).
int LiveLinkThreads();

// Tests and test programs: the providers listed from now on (none, a pair, a UDP service on a
// port of their own); ResetLinkProviders brings back the default.
void SetLinkProviders(std::vector<LinkProvider> providers);
void ResetLinkProviders();

// Two simulated machines in one process. Messages between them take a delay drawn evenly from
// [minDelayMs, maxDelayMs] of host time (the fast clock moves it too); each may be lost,
// duplicated (the copy has a delay of its own) or held back by reorderDelayMs more, all drawn
// from the seed, so a run repeats exactly.
struct LinkPairOptions {
    uint64_t seed = 1;
    uint32_t minDelayMs = 0;
    uint32_t maxDelayMs = 0;
    uint32_t lossPercent = 0;
    uint32_t duplicatePercent = 0;
    uint32_t reorderPercent = 0;
    uint32_t reorderDelayMs = 100;
};
struct LinkPairStats {
    uint64_t sent = 0;  // Send calls that went on the wire
    uint64_t lost = 0;
    uint64_t duplicated = 0;
    uint64_t reordered = 0;
};
class LinkPair {
public:
    explicit LinkPair(const LinkPairOptions& options = {});
    ~LinkPair();
    LinkPair(const LinkPair&) = delete;
    LinkPair& operator=(const LinkPair&) = delete;
    // Machine 0 or 1.
    std::shared_ptr<LinkService> Side(int side) const;
    void SetOptions(const LinkPairOptions& options);
    // The machine goes silent: the other sees its players destroyed (and the session lost when
    // it had created it), as after a keep-alive time-out.
    void Vanish(int side);
    LinkPairStats Stats() const;

    struct Wire;  // the state both machines share (link_pair.cpp)

private:
    std::shared_ptr<Wire> wire_;
    std::shared_ptr<LinkService> sides_[2];
};

}  // namespace host
