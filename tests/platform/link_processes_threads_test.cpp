// Two processes, a server and a client, find each other over loopback UDP on a free port, link,
// and take the same few hundred input slots; two whose race settings differ refuse to start.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/link_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// One kestrel-link-peer process.
class Peer : public testing_support::LinkProcess {
public:
    Peer(const std::vector<std::string>& args, uint16_t port)
        : LinkProcess(KESTREL_LINK_PEER, args, port) {}
};

// Starts the server, waits for it to host, then starts the client; reads both to their end.
void RunPair(Peer& server, std::unique_ptr<Peer>& client,
             const std::vector<std::string>& clientArgs, uint16_t port) {
    ASSERT_TRUE(server.started());
    const auto hosting = Clock::now() + std::chrono::seconds(10);
    while (!server.Has("hosting") && Clock::now() < hosting) server.Read(20);
    ASSERT_TRUE(server.Has("hosting")) << server.text();
    client = std::make_unique<Peer>(clientArgs, port);
    ASSERT_TRUE(client->started());
    const auto end = Clock::now() + std::chrono::seconds(40);
    bool a = true, b = true;
    while ((a || b) && Clock::now() < end) {
        if (a) a = server.Read(10);
        if (b) b = client->Read(10);
    }
}

TEST(LinkProcesses, TwoProcessesLinkAndTakeTheSameSlots) {
    const uint16_t port = testing_support::FreeUdpPort();
    constexpr int SLOTS = 200;
    Peer server({"server", std::to_string(SLOTS)}, port);
    std::unique_ptr<Peer> client;
    RunPair(server, client, {"client", std::to_string(SLOTS)}, port);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(server.Status(5000), 0) << server.text();
    EXPECT_EQ(client->Status(5000), 0) << client->text();
    EXPECT_TRUE(server.Has("linked 0 1111")) << server.text();
    EXPECT_TRUE(client->Has("linked 1 1111")) << client->text();  // the server's seed
    const std::vector<std::string> slots = server.Lines("slot ");
    ASSERT_EQ(slots.size(), static_cast<size_t>(SLOTS));
    EXPECT_EQ(client->Lines("slot "), slots);
    // Both players pressed keys: the slots are not all alike.
    std::vector<std::string> distinct = slots;
    for (std::string& s : distinct) s = s.substr(s.find(' ', 5));
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_GT(distinct.size(), 4u);
}

TEST(LinkProcesses, TwoProcessesWhoseRaceSettingsDifferRefuseToStart) {
    const uint16_t port = testing_support::FreeUdpPort();
    Peer server({"server", "10", "50"}, port);
    std::unique_ptr<Peer> client;
    RunPair(server, client, {"client", "10", "60"}, port);
    ASSERT_NE(client, nullptr);
    const std::string refused =
        "failed: The two machines' race settings differ: the link is closed.";
    EXPECT_EQ(client->Status(5000), 2) << client->text();
    EXPECT_TRUE(client->Has(refused)) << client->text();
    EXPECT_EQ(server.Status(5000), 2) << server.text();
    EXPECT_TRUE(server.Has(refused)) << server.text();
}

}  // namespace
