// The link over UDP on the loopback address (each test on a free port of its own): finding the
// session of this game only, joining, players, datagrams, the keep-alive and a full session;
// datagrams forged from the peer's address without the session's secret; and sends from two
// threads at once on both transports.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/headless/link_controls.h"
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

// Keeps the first session found and ends the search with it.
bool KeepFirstSession(const host::SessionDesc* desc, uint32_t* timeout, uint32_t flags,
                      void* context) {
    KeepSession(desc, timeout, flags, context);
    return false;
}

// A peer silent for this long has gone, in the tests of that; the others give a silent peer far
// longer than any stall of a busy machine.
constexpr uint32_t SHORT_PEER_TIMEOUT_MS = 400;
constexpr uint32_t LONG_PEER_TIMEOUT_MS = 60000;

host::UdpLinkOptions Loopback(uint16_t port, uint32_t peerTimeoutMs = LONG_PEER_TIMEOUT_MS) {
    host::UdpLinkOptions options;
    options.port = port;
    options.loopbackOnly = true;
    options.enumTimeoutMs = 300;
    options.keepAliveMs = 50;
    options.peerTimeoutMs = peerTimeoutMs;
    return options;
}

// The first session found on the port: the search ends with it, or after a minute without one.
Found FindASession(host::LinkService& service) {
    Found found;
    EXPECT_EQ(service.EnumSessions(60000, KeepFirstSession, &found), host::DP_OK);
    return found;
}

host::SessionDesc NewSession() {
    host::SessionDesc desc;
    desc.MaxPlayers = 2;
    host::CopyLinkName(desc.Name, sizeof desc.Name, "KX Zodov Orad");
    return desc;
}

// Waits for a message that is not a keep-alive's doing: nothing, after a minute.
Received Await(host::LinkService& service) {
    const auto end = std::chrono::steady_clock::now() + 60s;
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
        server = host::CreateUdpLink(Loopback(port, peerTimeoutMs));
        client = host::CreateUdpLink(Loopback(port, peerTimeoutMs));
    }

    // The server's session with its player "Server", found and joined by the client's "Client".
    void Link() {
        ASSERT_EQ(server->Open(NewSession(), host::DPOPEN_CREATE), host::DP_OK);
        ASSERT_EQ(server->CreatePlayer(serverId, "Server"), host::DP_OK);
        const Found found = FindASession(*client);
        ASSERT_EQ(found.sessions.size(), 1u);
        EXPECT_STREQ(found.sessions[0].Name, "KX Zodov Orad");
        EXPECT_EQ(found.sessions[0].CurrentPlayers, 1u);
        ASSERT_EQ(client->Open(found.sessions[0], host::DPOPEN_JOIN), host::DP_OK);
        ASSERT_EQ(client->CreatePlayer(clientId, "Client"), host::DP_OK);
        const Received made = Await(*server);
        ASSERT_EQ(made.SystemType(), host::DPSYS_CREATEPLAYERORGROUP);
    }

    uint32_t peerTimeoutMs = LONG_PEER_TIMEOUT_MS;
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

class UdpLinkTimeOutTest : public UdpLinkTest {
protected:
    UdpLinkTimeOutTest() { peerTimeoutMs = SHORT_PEER_TIMEOUT_MS; }
};

TEST_F(UdpLinkTimeOutTest, APeerThatGoesSilentIsDestroyedByTheKeepAlive) {
    Link();
    client->Vanish();
    Received gone = Await(*server);
    EXPECT_EQ(gone.SystemType(), host::DPSYS_DESTROYPLAYERORGROUP);

    // And the other way round: the client loses its session.
    auto again = host::CreateUdpLink(Loopback(port, SHORT_PEER_TIMEOUT_MS));
    const Found found = FindASession(*again);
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

// The program's exit with a session still open (nobody closed it, nobody destroyed the link):
// objects the program built before the link's thread started are destroyed only after it has
// ended.
struct LinkExitWatch {
    ~LinkExitWatch() {
        if (host::LiveLinkThreads() != 0) _exit(3);
    }
};

void ExitWithASessionOpen() {
    static LinkExitWatch watch;
    // Held to the end and never destroyed.
    static auto* kept = new std::shared_ptr<host::UdpLink>(
        host::CreateUdpLink(Loopback(testing_support::FreeUdpPort())));
    ASSERT_EQ((*kept)->Open(NewSession(), host::DPOPEN_CREATE), host::DP_OK);
    ASSERT_EQ(host::LiveLinkThreads(), 1);
    std::exit(0);
}

TEST(UdpLinkDeathTest, NoLinkThreadOutlivesTheProgramsExit) {
    // A fresh process, so that its watch is built before its link's thread starts.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWithASessionOpen(), testing::ExitedWithCode(0), "");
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
    std::vector<uint8_t> a(40 + 12 + host::LINK_SESSION_NAME, 0);
    std::memcpy(&a[0], &magic, 4);
    std::memcpy(&a[4], &version, 2);
    a[6] = 2;  // an answer
    a[8] = instanceByte;
    const uint32_t players = 1, max = 2;
    std::memcpy(&a[40], &players, 4);
    std::memcpy(&a[44], &max, 4);
    std::memset(&a[52], 'n', host::LINK_SESSION_NAME);  // no terminator: cut on reading
    std::memcpy(&a[52], name, std::strlen(name));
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

// The datagram kinds and header of the wire, as another program would write them: 40 bytes of
// magic, version, kind, the session's instance at 8 and its secret at 24.
enum : uint8_t { QUERY = 1, ANSWER = 2, JOIN = 3, REFUSE = 5, ROSTER = 6, DATA = 7, BYE = 8 };
using Key = std::array<uint8_t, 16>;

std::vector<uint8_t> Datagram(uint8_t kind, const Key& instance, const Key& secret,
                              const std::vector<uint8_t>& body = {}) {
    std::vector<uint8_t> d(40, 0);
    const uint32_t magic = host::LINK_MAGIC;
    const uint16_t version = host::LINK_PROTOCOL_VERSION;
    std::memcpy(&d[0], &magic, 4);
    std::memcpy(&d[4], &version, 2);
    d[6] = kind;
    std::copy(instance.begin(), instance.end(), d.begin() + 8);
    std::copy(secret.begin(), secret.end(), d.begin() + 24);
    d.insert(d.end(), body.begin(), body.end());
    return d;
}

Key HeaderField(const std::vector<uint8_t>& d, size_t at) {
    Key k{};
    std::copy(d.begin() + static_cast<std::ptrdiff_t>(at),
              d.begin() + static_cast<std::ptrdiff_t>(at + k.size()), k.begin());
    return k;
}

bool Contains(const std::vector<uint8_t>& bytes, const Key& key) {
    return std::search(bytes.begin(), bytes.end(), key.begin(), key.end()) != bytes.end();
}

void PutU32(std::vector<uint8_t>& bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The loopback as another program on this machine sees it: a raw socket reads every UDP datagram
// and sends datagrams with whatever source port it likes. It needs CAP_NET_RAW.
class RawWire {
public:
    struct Seen {
        uint16_t fromPort = 0;
        uint16_t toPort = 0;
        std::vector<uint8_t> payload;
    };
    RawWire() : fd_(socket(AF_INET, SOCK_RAW, IPPROTO_UDP)) {}
    ~RawWire() {
        if (fd_ >= 0) close(fd_);
    }
    RawWire(const RawWire&) = delete;
    RawWire& operator=(const RawWire&) = delete;
    bool ok() const { return fd_ >= 0; }

    // The next datagram of this game's wire of the kind to toPort (the socket keeps all it saw
    // since it was made or drained). Half a minute only guards against a hang: a busy machine
    // may hold the link's thread for seconds.
    std::optional<Seen> Next(uint8_t kind, uint16_t toPort) {
        std::vector<uint8_t> buffer(65536);
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = recv(fd_, buffer.data(), buffer.size(), 0);
            if (n < 20) continue;
            const size_t ip = static_cast<size_t>(buffer[0] & 0x0F) * 4;
            if (static_cast<size_t>(n) < ip + 8 + 40) continue;
            Seen seen;
            seen.fromPort = static_cast<uint16_t>(buffer[ip] << 8 | buffer[ip + 1]);
            seen.toPort = static_cast<uint16_t>(buffer[ip + 2] << 8 | buffer[ip + 3]);
            seen.payload.assign(buffer.begin() + static_cast<std::ptrdiff_t>(ip + 8),
                                buffer.begin() + n);
            uint32_t magic = 0;
            std::memcpy(&magic, seen.payload.data(), 4);
            if (seen.toPort == toPort && magic == host::LINK_MAGIC && seen.payload[6] == kind)
                return seen;
        }
        return std::nullopt;
    }

    // Forgets what it saw so far.
    void Drain() {
        uint8_t byte = 0;
        while (recv(fd_, &byte, 1, MSG_DONTWAIT) >= 0) {
        }
    }

    // Sends the payload to 127.0.0.1:toPort as if from 127.0.0.1:fromPort.
    void Forge(uint16_t fromPort, uint16_t toPort, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> d(8);
        udphdr header{};
        header.source = htons(fromPort);
        header.dest = htons(toPort);
        header.len = htons(static_cast<uint16_t>(8 + payload.size()));
        header.check = 0;  // none: allowed over IPv4
        std::memcpy(d.data(), &header, 8);
        d.insert(d.end(), payload.begin(), payload.end());
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(d.size()));
    }

private:
    int fd_;
};

// A linked pair over UDP, and what a program on the same machine learns by looking at the wire:
// the client's port, the session's instance and (for the control case only) its secret.
class UdpLinkForgeryTest : public UdpLinkTest {
protected:
    void SetUp() override {
        if (!wire.ok()) GTEST_SKIP() << "no raw socket here (needs CAP_NET_RAW)";
        UdpLinkTest::SetUp();
        Link();
        const std::optional<RawWire::Seen> keepAlive = wire.Next(ROSTER, port);
        ASSERT_TRUE(keepAlive.has_value());
        clientPort = keepAlive->fromPort;
        instance = HeaderField(keepAlive->payload, 8);
        secret = HeaderField(keepAlive->payload, 24);
        // Machine 0's players have ids 1 << 24 on, machine 1's 2 << 24 on.
        ASSERT_EQ(serverId >> 24, 1u);
        ASSERT_EQ(clientId >> 24, 2u);
    }

    // A genuine message through the machine's real peer, which must be the first thing the
    // machine receives after what was forged before it.
    void ExpectOnlyTheGenuineMessage(host::LinkService& at, host::LinkService& peer,
                                     host::PlayerId from, host::PlayerId to, const char* what) {
        const char genuine[] = "genuine";
        ASSERT_EQ(peer.Send(from, to, 0, genuine, sizeof genuine), host::DP_OK);
        const Received r = Await(at);
        ASSERT_EQ(r.result, host::DP_OK) << what;
        EXPECT_EQ(r.from, from) << what;
        EXPECT_STREQ(reinterpret_cast<const char*>(r.bytes.data()), genuine) << what;
        EXPECT_TRUE(ReceiveAll(at).empty()) << what;
    }

    RawWire wire;
    uint16_t clientPort = 0;
    Key instance{}, secret{};
};

TEST_F(UdpLinkForgeryTest, DatagramsFromThePeersAddressWithoutTheSecretAreDropped) {
    Key wrong = secret;
    wrong[15] ^= 1;
    Key random{};
    ASSERT_EQ(getrandom(random.data(), random.size(), 0), 16);
    const struct Case {
        const char* what;
        uint8_t kind;
        Key key;
    } cases[] = {
        {"a goodbye without a secret", BYE, Key{}},
        {"a goodbye with a random secret", BYE, random},
        {"a goodbye one bit off the secret", BYE, wrong},
        {"data without a secret", DATA, Key{}},
        {"data one bit off the secret", DATA, wrong},
        {"a roster without the peer's players", ROSTER, random},
    };
    for (const Case& c : cases) {
        for (const bool toServer : {true, false}) {
            const std::string what =
                std::string(c.what) + (toServer ? " to the server" : " to the client");
            const host::PlayerId from = toServer ? clientId : serverId;
            const host::PlayerId to = toServer ? serverId : clientId;
            std::vector<uint8_t> body;
            if (c.kind == DATA) {
                PutU32(body, from);
                PutU32(body, to);
                for (const char ch : std::string("forged"))
                    body.push_back(static_cast<uint8_t>(ch));
            } else if (c.kind == ROSTER) {
                body.push_back(0);  // no players: the peer's would be destroyed
            }
            wire.Forge(toServer ? clientPort : port, toServer ? port : clientPort,
                       Datagram(c.kind, instance, c.key, body));
            if (toServer)
                ExpectOnlyTheGenuineMessage(*server, *client, clientId, serverId, what.c_str());
            else
                ExpectOnlyTheGenuineMessage(*client, *server, serverId, clientId, what.c_str());
            if (HasFatalFailure()) return;
        }
    }

    // The same goodbye with the secret (which only a machine on the path could have seen) does
    // end the session: the forger's datagrams do reach the machine as from its peer.
    wire.Forge(clientPort, port, Datagram(BYE, instance, secret));
    const Received gone = Await(*server);
    EXPECT_EQ(gone.SystemType(), host::DPSYS_DESTROYPLAYERORGROUP);
}

class UdpLinkForgeryTimeOutTest : public UdpLinkForgeryTest {
protected:
    UdpLinkForgeryTimeOutTest() { peerTimeoutMs = SHORT_PEER_TIMEOUT_MS; }
};

TEST_F(UdpLinkForgeryTimeOutTest, ForgedKeepAlivesDoNotKeepASilentPeer) {
    // The client's own keep-alive, its player "Client" listed, but without the secret.
    std::vector<uint8_t> roster = {1};
    PutU32(roster, clientId);
    const std::string name = "Client";
    roster.insert(roster.end(), name.begin(), name.end());
    roster.resize(roster.size() + host::LINK_SHORT_NAME - name.size(), 0);
    client->Vanish();
    const auto start = std::chrono::steady_clock::now();
    Received gone;
    gone.result = host::DPERR_NOMESSAGES;
    while (gone.result != host::DP_OK && std::chrono::steady_clock::now() - start < 60s) {
        wire.Forge(clientPort, port, Datagram(ROSTER, instance, Key{}, roster));
        std::this_thread::sleep_for(10ms);
        gone = ReceiveOne(*server);
    }
    EXPECT_EQ(gone.SystemType(), host::DPSYS_DESTROYPLAYERORGROUP);
}

TEST_F(UdpLinkForgeryTest, TheSecretIsSharedByTheTwoMachinesAndToldToNoOneElse) {
    EXPECT_NE(secret, Key{});
    const std::optional<RawWire::Seen> serverKeepAlive = wire.Next(ROSTER, clientPort);
    ASSERT_TRUE(serverKeepAlive.has_value());
    EXPECT_EQ(HeaderField(serverKeepAlive->payload, 24), secret);

    // A stranger asks for sessions and to join: the answer and the refusal carry the instance,
    // never the secret.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(port);
    Key nonce{};
    nonce[0] = 7;
    const std::vector<uint8_t> asks[] = {
        Datagram(QUERY, Key{}, Key{}),
        Datagram(JOIN, instance, Key{}, std::vector<uint8_t>(nonce.begin(), nonce.end())),
    };
    const uint8_t answers[] = {ANSWER, REFUSE};
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_GE(sendto(fd, asks[i].data(), asks[i].size(), 0, reinterpret_cast<sockaddr*>(&to),
                         sizeof to),
                  0);
        pollfd p{fd, POLLIN, 0};
        ASSERT_GT(poll(&p, 1, 2000), 0);
        std::vector<uint8_t> answer(2048);
        const ssize_t n = recv(fd, answer.data(), answer.size(), 0);
        ASSERT_GE(n, 40);
        answer.resize(static_cast<size_t>(n));
        EXPECT_EQ(answer[6], answers[i]);
        EXPECT_EQ(HeaderField(answer, 8), instance);
        EXPECT_EQ(HeaderField(answer, 24), Key{});
        EXPECT_FALSE(Contains(answer, secret));
    }
    close(fd);

    // The next machine to join gets a secret of its own.
    ASSERT_EQ(client->Close(), host::DP_OK);
    ASSERT_EQ(Await(*server).SystemType(), host::DPSYS_DESTROYPLAYERORGROUP);
    wire.Drain();
    auto next = host::CreateUdpLink(Loopback(port));
    const Found found = FindASession(*next);
    ASSERT_EQ(found.sessions.size(), 1u);
    ASSERT_EQ(next->Open(found.sessions[0], host::DPOPEN_JOIN), host::DP_OK);
    const std::optional<RawWire::Seen> nextKeepAlive = wire.Next(ROSTER, port);
    ASSERT_TRUE(nextKeepAlive.has_value());
    const Key nextSecret = HeaderField(nextKeepAlive->payload, 24);
    EXPECT_NE(nextSecret, Key{});
    EXPECT_NE(nextSecret, secret);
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
    const auto end = std::chrono::steady_clock::now() + 60s;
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
