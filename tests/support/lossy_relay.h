// A bad network between two linked game processes on loopback: a UDP relay that the joining
// machine talks to in place of the creating one. Every datagram, either way, is lost, held back
// (so reordered) or passed on after a delay, as a seeded draw decides.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

namespace testing_support {

struct LossyRelayOptions {
    uint32_t seed = 1;
    uint32_t lossPercent = 10;
    uint32_t delayMs = 20;
    uint32_t reorderPercent = 5;  // held back by reorderDelayMs more
    uint32_t reorderDelayMs = 60;
};

class LossyRelay {
public:
    // Relays to the machine whose link listens on serverPort.
    LossyRelay(uint16_t serverPort, const LossyRelayOptions& options);
    ~LossyRelay();
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;
    // The port the joining machine's link is given.
    uint16_t port() const { return port_; }
    uint64_t lost() const { return lost_; }
    uint64_t passed() const { return passed_; }

private:
    void Run();

    LossyRelayOptions options_;
    uint16_t serverPort_ = 0;
    uint16_t port_ = 0;
    int front_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> lost_{0};
    std::atomic<uint64_t> passed_{0};
    std::thread thread_;
};

// Slows a process's frames: stopped for stopMs in every periodMs, until the object goes (which
// lets it go on). The process must not have been waited for meanwhile.
class ProcessSlower {
public:
    ProcessSlower(int pid, uint32_t stopMs, uint32_t periodMs);
    ~ProcessSlower();
    ProcessSlower(const ProcessSlower&) = delete;
    ProcessSlower& operator=(const ProcessSlower&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace testing_support
