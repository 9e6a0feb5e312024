// The link over UDP on the loopback address (each test on a free port of its own): finding the
// session of this game only, joining, players, datagrams, the keep-alive and a full session; and
// sends from two threads at once on both transports.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "host/link.h"
#include "tests/support/link_support.h"
#include "tests/support/support.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ReceiveAll;
using testing_support::Received;
using testing_support::ReceiveOne;

struct Found {
    std::vector<host::SessionDesc> sessions;
};

bool KeepSession(const host::SessionDesc* desc, uint32_t*, uint32_t flags, void* context) {
    if (flags & host::DPESC_TIMEDOUT) return false;
    static_cast<Found*>(context)->sessions.push_back(*desc);
    return true;
}

host::UdpLinkOptions Loopback(uint16_t port) {
    host::UdpLinkOptions options;
    options.port = port;
    options.loopbackOnly = true;
    options.enumTimeoutMs = 300;
    options.keepAliveMs = 50;
    options.peerTimeoutMs = 400;
    return options;
}

host::SessionDesc NewSession() {
    host::SessionDesc desc;
    desc.MaxPlayers = 2;
    host::CopyLinkName(desc.Name, sizeof desc.Name, "KX Zodov Orad");
    return desc;
}

// Waits up to two seconds for a message that is not a keep-alive's doing.
Received Await(host::LinkService& service) {
    const auto end = std::chrono::steady_clock::now() + 2s;
    for (;;) {
        Received r = ReceiveOne(service);
        if (r.result != host::DPERR_NOMESSAGES || std::chrono::steady_clock::now() > end) return r;
        std::this_thread::sleep_for(1ms);
    }
}

class UdpLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        port = testing_support::FreeUdpPort();
        server = host::CreateUdpLink(Loopback(port));
        client = host::CreateUdpLink(Loopback(port));
    }

    // The server's session with its player "Server", found and joined by the client's "Client".
    void Link() {
        ASSERT_EQ(server->Open(NewSession(), host::DPOPEN_CREATE), host::DP_OK);
        ASSERT_EQ(server->CreatePlayer(serverId, "Server"), host::DP_OK);
        Found found;
        ASSERT_EQ(client->EnumSessions(0, KeepSession, &found), host::DP_OK);
        ASSERT_EQ(found.sessions.size(), 1u);
        EXPECT_STREQ(found.sessions[0].Name, "KX Zodov Orad");
        EXPECT_EQ(found.sessions[0].CurrentPlayers, 1u);
        ASSERT_EQ(client->Open(found.sessions[0], host::DPOPEN_JOIN), host::DP_OK);
        ASSERT_EQ(client->CreatePlayer(clientId, "Client"), host::DP_OK);
        const Received made = Await(*server);
        ASSERT_EQ(made.SystemType(), host::DPSYS_CREATEPLAYERORGROUP);
    }

    uint16_t port = 0;
    std::shared_ptr<host::UdpLink> server, client;
    host::PlayerId serverId = 0, clientId = 0;
};

TEST_F(UdpLinkTest, TwoMachinesFindEachOtherJoinAndExchangeDatagrams) {
    Link();
    const char hello[] = "hello over the wire";
    ASSERT_EQ(client->Send(clientId, serverId, 0, hello, sizeof hello), host::DP_OK);
    Received r = Await(*server);
    ASSERT_EQ(r.result, host::DP_OK);
    EXPECT_EQ(r.from, clientId);
    EXPECT_EQ(r.to, serverId);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.bytes.data()), hello);

    const std::vector<uint8_t> big(3000, 0x5A);
    ASSERT_EQ(server->Send(serverId, clientId, 0, big.data(), 3000), host::DP_OK);
    r = Await(*client);
    ASSERT_EQ(r.result, host::DP_OK);
    EXPECT_EQ(r.bytes, big);
    ASSERT_EQ(server->Send(serverId, clientId, 0, big.data(), 3000), host::DP_OK);
    r = ReceiveOne(*client, 2048);
    for (int i = 0; i < 2000 && r.result == host::DPERR_NOMESSAGES; ++i) {
        std::this_thread::sleep_for(1ms);
        r = ReceiveOne(*client, 2048);
    }
    EXPECT_EQ(r.result, host::DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(r.size, 3000u);

    // The session has its two machines: a third is refused, and sees two players listed.
    auto third = host::CreateUdpLink(Loopback(port));
    Found found;
    ASSERT_EQ(third->EnumSessions(0, KeepSession, &found), host::DP_OK);
    ASSERT_EQ(found.sessions.size(), 1u);
    EXPECT_EQ(found.sessions[0].CurrentPlayers, 2u);
    EXPECT_EQ(third->Open(found.sessions[0], host::DPOPEN_JOIN), host::DPERR_SESSIONFULL);

    // The client leaves: the server sees its player go at once.
    ASSERT_EQ(client->Close(), host::DP_OK);
    std::vector<uint32_t> types;
    for (Received m = Await(*server); m.result == host::DP_OK; m = ReceiveOne(*server))
        types.push_back(m.SystemType());
    EXPECT_EQ(types, std::vector<uint32_t>{host::DPSYS_DESTROYPLAYERORGROUP});
}

TEST_F(UdpLinkTest, APeerThatGoesSilentIsDestroyedByTheKeepAlive) {
    Link();
    client->Vanish();
    const auto start = std::chrono::steady_clock::now();
    Received gone = Await(*server);
    EXPECT_EQ(gone.SystemType(), host::DPSYS_DESTROYPLAYERORGROUP);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);

    // And the other way round: the client loses its session.
    auto again = host::CreateUdpLink(Loopback(port));
    Found found;
    ASSERT_EQ(again->EnumSessions(0, KeepSession, &found), host::DP_OK);
    ASSERT_EQ(found.sessions.size(), 1u);
    ASSERT_EQ(again->Open(found.sessions[0], host::DPOPEN_JOIN), host::DP_OK);
    server->Vanish();
    std::vector<uint32_t> types;
    for (Received m = Await(*again); m.result == host::DP_OK && types.size() < 2;
         m = types.size() < 2 ? Await(*again) : Received{})
        types.push_back(m.SystemType());
    EXPECT_EQ(types,
              (std::vector<uint32_t>{host::DPSYS_DESTROYPLAYERORGROUP, host::DPSYS_SESSIONLOST}));
}

TEST_F(UdpLinkTest, NoSessionAndATakenPort) {
    Found found;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(client->EnumSessions(0, KeepSession, &found), host::DP_OK);
    EXPECT_TRUE(found.sessions.empty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 290ms);

    ASSERT_EQ(server->Open(NewSession(), host::DPOPEN_CREATE), host::DP_OK);
    auto second = host::CreateUdpLink(Loopback(port));
    EXPECT_EQ(second->Open(NewSession(), host::DPOPEN_CREATE), host::DPERR_CANTCREATESESSION);
    EXPECT_EQ(server->Open(NewSession(), host::DPOPEN_CREATE), host::DPERR_ALREADYINITIALIZED);
    host::SessionDesc unknown = NewSession();
    unknown.Instance = host::NewLinkGuid();
    EXPECT_EQ(client->Open(unknown, host::DPOPEN_JOIN), host::DPERR_INVALIDPARAMS);
}

// Answers every query on the port with the datagrams given, as another program might.
void AnswerQueries(int fd, const std::vector<std::vector<uint8_t>>& answers,
                   std::atomic<bool>& stop) {
    std::vector<uint8_t> buffer(2048);
    while (!stop.load()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0) continue;
        sockaddr_in from{};
        socklen_t length = sizeof from;
        if (recvfrom(fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from),
                     &length) < 0)
            continue;
        for (const std::vector<uint8_t>& a : answers)
            sendto(fd, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
    }
}

std::vector<uint8_t> Answer(uint32_t magic, uint16_t version, uint8_t instanceByte,
                            const char* name) {
    std::vector<uint8_t> a(24 + 12 + host::LINK_SESSION_NAME, 0);
    std::memcpy(&a[0], &magic, 4);
    std::memcpy(&a[4], &version, 2);
    a[6] = 2;  // an answer
    a[8] = instanceByte;
    const uint32_t players = 1, max = 2;
    std::memcpy(&a[24], &players, 4);
    std::memcpy(&a[28], &max, 4);
    std::memset(&a[36], 'n', host::LINK_SESSION_NAME);  // no terminator: cut on reading
    std::memcpy(&a[36], name, std::strlen(name));
    return a;
}

TEST_F(UdpLinkTest, OnlySessionsOfThisGameAndVersionAreListed) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(port);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    std::vector<std::vector<uint8_t>> answers = {
        Answer(0x12345678, host::LINK_PROTOCOL_VERSION, 1, "another game"),
        Answer(host::LINK_MAGIC, host::LINK_PROTOCOL_VERSION + 1, 2, "a newer version"),
        Answer(host::LINK_MAGIC, host::LINK_PROTOCOL_VERSION, 3, "ours"),
        std::vector<uint8_t>(10, 0),  // too short to be anything
    };
    answers[2].resize(answers[2].size() - 1);  // a cut answer is not listed either
    answers.push_back(Answer(host::LINK_MAGIC, host::LINK_PROTOCOL_VERSION, 4, "ours"));
    std::atomic<bool> stop{false};
    std::thread responder(AnswerQueries, fd, answers, std::ref(stop));
    Found found;
    EXPECT_EQ(client->EnumSessions(0, KeepSession, &found), host::DP_OK);
    stop = true;
    responder.join();
    close(fd);
    ASSERT_EQ(found.sessions.size(), 1u);  // each session once, though it answered every query
    EXPECT_EQ(found.sessions[0].Instance.Bytes[0], 4);
    EXPECT_EQ(std::string(found.sessions[0].Name),
              "ours" + std::string(host::LINK_SESSION_NAME - 5, 'n'));
}

// Both machines send from two threads each while the other side receives.
void SendsFromTwoThreads(host::LinkService& a, host::PlayerId aId, host::LinkService& b,
                         host::PlayerId bId, int perThread, bool lossless) {
    std::atomic<int> receivedByA{0}, receivedByB{0};
    std::atomic<bool> done{false};
    auto send = [&](host::LinkService& from, host::PlayerId f, host::PlayerId t) {
        for (int i = 0; i < perThread; ++i) {
            uint32_t n = static_cast<uint32_t>(i);
            while (from.Send(f, t, 0, &n, sizeof n) == host::DPERR_BUSY) std::this_thread::yield();
            if (i % 10 == 9) std::this_thread::sleep_for(1ms);
        }
    };
    auto receive = [&](host::LinkService& at, std::atomic<int>& count) {
        while (!done.load()) {
            const Received r = ReceiveOne(at);
            if (r.result == host::DP_OK && r.from != host::DPID_SYSMSG) ++count;
            if (r.result == host::DPERR_NOMESSAGES) std::this_thread::sleep_for(100us);
        }
    };
    std::thread ra(receive, std::ref(a), std::ref(receivedByA));
    std::thread rb(receive, std::ref(b), std::ref(receivedByB));
    std::thread s1(send, std::ref(a), aId, bId), s2(send, std::ref(a), aId, bId);
    std::thread s3(send, std::ref(b), bId, aId), s4(send, std::ref(b), bId, aId);
    s1.join();
    s2.join();
    s3.join();
    s4.join();
    const auto end = std::chrono::steady_clock::now() + 2s;
    while ((receivedByA < 2 * perThread || receivedByB < 2 * perThread) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    done = true;
    ra.join();
    rb.join();
    if (lossless) {
        EXPECT_EQ(receivedByA.load(), 2 * perThread);
        EXPECT_EQ(receivedByB.load(), 2 * perThread);
    } else {
        // The loopback may drop a datagram when its buffer is full; nearly all arrive.
        EXPECT_GT(receivedByA.load(), perThread);
        EXPECT_GT(receivedByB.load(), perThread);
    }
}

TEST_F(UdpLinkTest, SendsFromTwoThreadsAtOnce) {
    Link();
    SendsFromTwoThreads(*server, serverId, *client, clientId, 300, false);
}

TEST(PairLinkThreads, SendsFromTwoThreadsAtOnce) {
    testing_support::HeadlessHost headless;
    host::LinkPair pair;
    auto server = pair.Side(0);
    auto client = pair.Side(1);
    host::SessionDesc desc = NewSession();
    ASSERT_EQ(server->Open(desc, host::DPOPEN_CREATE), host::DP_OK);
    host::PlayerId s = 0, c = 0;
    ASSERT_EQ(server->CreatePlayer(s, "Server"), host::DP_OK);
    Found found;
    ASSERT_EQ(client->EnumSessions(0, KeepSession, &found), host::DP_OK);
    ASSERT_EQ(client->Open(found.sessions.at(0), host::DPOPEN_JOIN), host::DP_OK);
    ASSERT_EQ(client->CreatePlayer(c, "Client"), host::DP_OK);
    SendsFromTwoThreads(*server, s, *client, c, 300, true);
}

}  // namespace
