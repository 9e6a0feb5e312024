// The relay of a bad network and the slowed process.
#include "tests/support/lossy_relay.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <queue>
#include <random>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// Takes the port in host order and stores it in network order, as the socket calls expect.
sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// A UDP socket bound to the port (0: any); its port in `port`.
int OpenBound(uint16_t& port, bool anyAddress) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) throw std::runtime_error("no UDP socket");
    sockaddr_in a = Loopback(port);
    if (anyAddress) a.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        close(fd);
        throw std::runtime_error("cannot bind the relay's socket");
    }
    // For port 0 this is the number the system chose, handed back in host order.
    port = ntohs(a.sin_port);
    return fd;
}

// One datagram waiting for its time. With std::greater the queue has the earliest due on top, and
// order settles equal times by arrival, so messages with the same due time are not swapped.
struct Held {
    Clock::time_point due;
    uint64_t order;
    int fd;
    sockaddr_in to;
    std::vector<uint8_t> bytes;
    bool operator>(const Held& other) const {
        return due != other.due ? due > other.due : order > other.order;
    }
};

// Puts the 32 address bits above the 16 port bits, so two different senders never share a key.
uint64_t Key(const sockaddr_in& a) {
    return (uint64_t{a.sin_addr.s_addr} << 16) | a.sin_port;
}

}  // namespace

LossyRelay::LossyRelay(uint16_t serverPort, const LossyRelayOptions& options)
    : options_(options), serverPort_(serverPort) {
    // Any address: the joining machine's queries also go to the broadcast address.
    front_ = OpenBound(port_, true);
    // Started last: the socket is already bound, so port() is valid when the constructor returns
    // and a bind failure reaches the caller.
    thread_ = std::thread([this] { Run(); });
}

// The thread polls front_, so it has to be joined before the socket is closed.
LossyRelay::~LossyRelay() {
    stop_ = true;
    thread_.join();
    close(front_);
}

// Each round sends what is due, waits for input, then drops or queues what arrived. The socket a
// message came in on tells its direction: front_ means from the joining machine, any other means
// from the server. Replies leave through front_, so they come from the port the joining machine
// wrote to.
void LossyRelay::Run() {
    std::mt19937 random(options_.seed);
    std::uniform_int_distribution<uint32_t> percent(0, 99);
    // One socket towards the server for each address of the joining machine (its queries and
    // its session come from sockets of their own), and the way back.
    std::map<uint64_t, int> towardsServer;
    std::map<int, sockaddr_in> backTo;
    std::priority_queue<Held, std::vector<Held>, std::greater<>> held;
    uint64_t order = 0;
    std::vector<uint8_t> buffer(65536);
    while (!stop_) {
        const Clock::time_point now = Clock::now();
        while (!held.empty() && held.top().due <= now) {
            const Held& h = held.top();
            sendto(h.fd, h.bytes.data(), h.bytes.size(), MSG_NOSIGNAL,
                   reinterpret_cast<const sockaddr*>(&h.to), sizeof h.to);
            // h refers into the queue, so the entry may go only after it is sent.
            held.pop();
        }
        std::vector<pollfd> fds{{front_, POLLIN, 0}};
        for (const auto& [fd, to] : backTo) fds.push_back({fd, POLLIN, 0});
        int wait = 10;
        if (!held.empty()) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(held.top().due - now);
            // At most 10 ms, so that stop_ is noticed soon, and less when a message is due
            // earlier: with 3.7 ms left it waits 3.
            wait = std::max<int>(0, std::min<int>(wait, static_cast<int>(left.count())));
        }
        if (poll(fds.data(), fds.size(), wait) <= 0) continue;
        for (const pollfd& p : fds) {
            if ((p.revents & POLLIN) == 0) continue;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = recvfrom(p.fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0) continue;
            int out = front_;
            sockaddr_in to{};
            if (p.fd == front_) {
                auto it = towardsServer.find(Key(from));
                if (it == towardsServer.end()) {
                    uint16_t any = 0;
                    // A port of its own for each sender lets the server tell them apart. The new
                    // socket joins the poll in the next round.
                    const int fd = OpenBound(any, false);
                    it = towardsServer.emplace(Key(from), fd).first;
                    backTo[fd] = from;
                }
                out = it->second;
                to = Loopback(serverPort_);
            } else {
                to = backTo[p.fd];
            }
            // percent gives 0 to 99, so 0 loses nothing, 10 loses about a tenth and 100 loses
            // everything.
            if (percent(random) < options_.lossPercent) {
                ++lost_;
                continue;
            }
            uint32_t delay = options_.delayMs;
            // With a delay of 20 and 70 more, a message from time 0 is due at 90 and one from time
            // 10 at 30, which overtakes it.
            if (percent(random) < options_.reorderPercent) delay += options_.reorderDelayMs;
            ++passed_;
            held.push({Clock::now() + std::chrono::milliseconds(delay), order++, out, to,
                       std::vector<uint8_t>(buffer.begin(), buffer.begin() + n)});
        }
    }
    // Messages still held at this point are discarded unsent.
    for (const auto& [fd, to] : backTo) close(fd);
}

// periodMs is the whole cycle: 30 of 40 leaves 10 ms running. stopMs must not exceed it, or the
// unsigned difference wraps to a very long sleep.
ProcessSlower::ProcessSlower(int pid, uint32_t stopMs, uint32_t periodMs) {
    thread_ = std::thread([this, pid, stopMs, periodMs] {
        while (!stop_) {
            kill(pid, SIGSTOP);
            std::this_thread::sleep_for(std::chrono::milliseconds(stopMs));
            kill(pid, SIGCONT);
            std::this_thread::sleep_for(std::chrono::milliseconds(periodMs - stopMs));
        }
    });
}

// The loop tests stop_ only after SIGCONT and the second sleep, so the process is left running;
// the join can take a whole period.
ProcessSlower::~ProcessSlower() {
    stop_ = true;
    thread_.join();
}

}  // namespace testing_support
