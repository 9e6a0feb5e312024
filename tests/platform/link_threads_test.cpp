// The link with the real 33 ms tick on its own thread and a peer machine on a third: the set-up
// and its handshake (the main thread and the tick both send), then pads, mailbox messages and a
// queue reset while both threads use the link.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "host/clock.h"
#include "host/headless/link_controls.h"
#include "host/keyboard.h"
#include "host/link.h"
#include "host/timer.h"
#include "platform/control_words.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/replay.h"
#include "tests/support/input_state.h"
#include "tests/support/link_support.h"
#include "tests/support/support.h"

namespace {

using namespace std::chrono_literals;

host::Settings RealTime() {
    host::Settings settings = testing_support::HeadlessSettings();
    settings.fastClock = false;
    return settings;
}

int gSteps = 0;
void CountStep() {
    ++gSteps;
}

// The other machine, on a thread of its own: it hosts, shakes hands, answers every pad with its
// own, and once the other machine's mail comes, sends a mailbox message now and then.
class PeerThread {
public:
    explicit PeerThread(std::shared_ptr<host::LinkService> side) : machine_(std::move(side)) {
        machine_.Host();
    }
    ~PeerThread() { Stop(); }
    void Start() {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int mailReceived() const { return mail_.load(); }

private:
    void Send(const LinkPacket& p) { machine_.Send(&p, sizeof p); }
    void Run() {
        bool answered = false;
        uint32_t key = 0;
        while (!stop_.load()) {
            for (const testing_support::Received& r : machine_.Take()) {
                if (r.from == host::DPID_SYSMSG || r.bytes.size() < 8) continue;
                uint32_t messageClass = 0;
                std::memcpy(&messageClass, r.bytes.data(), 4);
                if (messageClass == LINK_CLASS_MAILBOX) {
                    ++mail_;
                    continue;
                }
                if (r.bytes.size() != sizeof(LinkPacket)) continue;
                LinkPacket p;
                std::memcpy(&p, r.bytes.data(), sizeof p);
                LinkPacket answer = p;
                if (p.Type == LINK_TYPE_HANDSHAKE) {
                    // The peer is the server: its answer carries its own seed, whichever of the
                    // two requests crossed the wire first.
                    answer.Type = LINK_TYPE_HANDSHAKE_ANSWER;
                    answer.Seed = 31;
                    Send(answer);
                } else if (p.Type == LINK_TYPE_HANDSHAKE_ANSWER) {
                    answered = true;
                } else if (p.Type == LINK_TYPE_PAD) {
                    answer.Payload[0] = static_cast<uint8_t>(~(key & 0xF0));  // some buttons
                    Send(answer);
                }
            }
            if (!answered) {
                LinkPacket request{};
                request.Class = LINK_CLASS_QUEUE;
                request.Type = LINK_TYPE_HANDSHAKE;
                request.Seed = 31;
                Send(request);
            } else if (mail_.load() > 0 && ++key % 8 == 0) {
                uint8_t mail[64] = {};
                const uint32_t c = LINK_CLASS_MAILBOX;
                const uint32_t k = key / 8;
                std::memcpy(mail, &c, 4);
                std::memcpy(mail + 4, &k, 4);
                machine_.Send(mail, sizeof mail);
            }
            std::this_thread::sleep_for(2ms);
        }
    }

    testing_support::PeerMachine machine_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> mail_{0};
};

TEST(LinkThreads, TheSetUpAndTheExchangeWithTheTickOnItsOwnThread) {
    testing_support::HeadlessHost headless(RealTime());
    testing_support::ResetTickInputs();
    testing_support::ResetTickWords();
    testing_support::ResetLinkWords();
    ProgramPhase = PHASE_FRONT_END;
    MenuInputMode = 1;
    InitReplayBuffer(nullptr, 0);
    SetReplayMode(REPLAY_OFF, 1);
    PauseDisabled = 1;

    host::LinkPair pair;
    host::SetLinkProviders({{host::NewLinkGuid(), "pair", 1, 0, [&] { return pair.Side(0); }}});
    ListServices();
    ASSERT_EQ(ServiceCreated.load(), 1u);
    PeerThread peer(pair.Side(1));
    peer.Start();
    TrapVBL();

    Link.link = -1;
    ASSERT_EQ(OpenLink(0), 1) << LinkFailureText(LinkFailure.load());
    EXPECT_EQ(MachineNumber.load(), 1);
    EXPECT_EQ(Link.Seed.load(), 31u);

    // Frames on the main thread, mail both ways, a queue reset halfway.
    gSteps = 0;
    int taken = 0;
    uint32_t nextKey = 1;
    std::vector<uint8_t> slot(MAILBOX_SLOT_SIZE);
    // Frames for 1.2 s of real time, and on until the mail has gone both ways (a busy machine may
    // stall the threads for seconds; a minute is the limit).
    const auto end = std::chrono::steady_clock::now() + 1200ms;
    const auto limit = std::chrono::steady_clock::now() + 60s;
    bool reset = false;
    auto enough = [&] { return reset && gSteps > 10 && taken > 0 && peer.mailReceived() > 10; };
    while (std::chrono::steady_clock::now() < limit &&
           (std::chrono::steady_clock::now() < end || !enough())) {
        RunInputFrames(CountStep);
        uint8_t mail[32] = {};
        const uint32_t k = static_cast<uint32_t>(gSteps);
        std::memcpy(mail + 4, &k, 4);
        SendLinkPacket(mail, sizeof mail, LINK_CLASS_MAILBOX);
        while (TakeMessage(nextKey, slot.data())) {
            ++taken;
            ++nextKey;
        }
        // One lost to the queue reset: go on with the next.
        if (FindMessage(nextKey + 1) != nullptr) ++nextKey;
        if (!reset && gSteps > 10) {
            ResetInputQueue();
            reset = true;
        }
        host::SleepMs(5);
    }
    StopVBL();
    peer.Stop();
    EXPECT_TRUE(reset);
    EXPECT_GT(gSteps, 10);
    EXPECT_GT(taken, 0);
    EXPECT_GT(peer.mailReceived(), 10);
    EXPECT_LT(LinkErrors.load(), LINK_DEAD_ERRORS);
    CloseLink();
    testing_support::ResetLinkWords();
}

}  // namespace
