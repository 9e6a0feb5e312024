// The link service through the in-process pair: sessions, players, system messages, datagrams
// and their checks, the simulated wire's delays and faults, the providers and bounded names.
#include "host/link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/headless/link_controls.h"
#include "tests/support/link_support.h"
#include "tests/support/support.h"

namespace {

using testing_support::ReceiveAll;
using testing_support::Received;
using testing_support::ReceiveOne;

// Runs the link service over an in-process pair, where side 0 creates a session and side 1 finds
// and joins it, and checks what each side then receives. Enumeration callbacks append what they
// are shown to a struct passed as their context, so a test can compare whole lists afterwards. The
// steps build on each other: open, create a player, search, join with the descriptor found, create
// the second player. Time on the wire moves only when a test advances the host clock, which makes
// delays and seeded faults repeatable.
struct Found {
    std::vector<host::SessionDesc> sessions;
    int timeouts = 0;
};

// The timeout flag is tested before desc is read, so a timeout call never touches the descriptor.
// It is answered with false, and one search is expected to count exactly one timeout.
bool KeepSession(const host::SessionDesc* desc, uint32_t*, uint32_t flags, void* context) {
    auto* found = static_cast<Found*>(context);
    if (flags & host::DPESC_TIMEDOUT) {
        ++found->timeouts;
        return false;
    }
    found->sessions.push_back(*desc);
    return true;
}

struct Listed {
    std::vector<host::PlayerId> ids;
    std::vector<std::string> names;
};

// The name is copied into a std::string, so the list does not depend on the caller's buffer after
// the callback returns. Returning true asks for the next player.
bool KeepPlayer(host::PlayerId id, uint32_t type, const char* name, uint32_t, void* context) {
    EXPECT_EQ(type, host::DPPLAYERTYPE_PLAYER);
    auto* listed = static_cast<Listed*>(context);
    listed->ids.push_back(id);
    listed->names.push_back(name);
    return true;
}

// Uses EXPECT because a fatal assertion cannot be used in a function that returns a value. After a
// failed enumeration the caller still gets whatever was gathered.
Listed Players(host::LinkService& service, uint32_t flags) {
    Listed listed;
    EXPECT_EQ(service.EnumPlayers(KeepPlayer, &listed, flags), host::DP_OK);
    return listed;
}

host::SessionDesc NewSession(const char* name) {
    host::SessionDesc desc;
    desc.MaxPlayers = 2;
    desc.Flags = host::DPSESSION_MIGRATEHOST | host::DPSESSION_KEEPALIVE;
    // The bounded copy lets callers pass a name of any length; the test of cut names passes 200
    // characters through here.
    host::CopyLinkName(desc.Name, sizeof desc.Name, name);
    return desc;
}

// Both machines of a pair in one session, each with one player, and the creation message the
// server got taken away.
class LinkPairTest : public ::testing::Test {
protected:
    void SetUp() override { Connect(); }

    // A failed ASSERT returns only from Connect, but a fatal failure during SetUp also makes
    // GoogleTest skip the test body, so the tests can rely on both ids and an open session.
    void Connect() {
        server = pair.Side(0);
        client = pair.Side(1);
        ASSERT_EQ(server->Open(NewSession("KX Zodov Orad"), host::DPOPEN_CREATE), host::DP_OK);
        ASSERT_EQ(server->CreatePlayer(serverId, "Server"), host::DP_OK);
        Found found;
        ASSERT_EQ(client->EnumSessions(0, KeepSession, &found), host::DP_OK);
        ASSERT_EQ(found.sessions.size(), 1u);
        // The join takes the descriptor that the search returned, so side 0 must have opened its
        // session before the search.
        ASSERT_EQ(client->Open(found.sessions[0], host::DPOPEN_JOIN), host::DP_OK);
        ASSERT_EQ(client->CreatePlayer(clientId, "Client"), host::DP_OK);
        // Emptying the server's queue here lets a test treat the next message it receives there as
        // the result of its own action.
        const std::vector<Received> made = ReceiveAll(*server);
        ASSERT_EQ(made.size(), 1u);
        ASSERT_EQ(made[0].SystemType(), host::DPSYS_CREATEPLAYERORGROUP);
    }

    uint32_t SendText(host::LinkService& from, host::PlayerId a, host::PlayerId b,
                      const std::string& text) {
        // Only the characters travel, without a terminator, which is why Text rebuilds the string
        // from the byte count.
        return from.Send(a, b, 0, text.data(), static_cast<uint32_t>(text.size()));
    }

    static std::string Text(const Received& r) {
        return std::string(r.bytes.begin(), r.bytes.end());
    }

    testing_support::HeadlessHost headless;  // the fast clock that the wire's delays follow
    // Members are built in this order and destroyed in reverse, so the headless host is there
    // before the pair and outlives it.
    host::LinkPair pair;
    std::shared_ptr<host::LinkService> server, client;
    host::PlayerId serverId = 0, clientId = 0;
};

TEST_F(LinkPairTest, SessionsPlayersAndSystemMessages) {
    // The client found the session with its one player, by the name it was given.
    Found found;
    // The fixture's session already has two players, so a second pair is needed to see a session
    // with just one.
    host::LinkPair other;
    ASSERT_EQ(other.Side(0)->Open(NewSession("KX Zodov Orad"), host::DPOPEN_CREATE), host::DP_OK);
    host::PlayerId lone = 0;
    ASSERT_EQ(other.Side(0)->CreatePlayer(lone, "Server"), host::DP_OK);
    ASSERT_EQ(other.Side(1)->EnumSessions(0, KeepSession, &found), host::DP_OK);
    ASSERT_EQ(found.sessions.size(), 1u);
    EXPECT_STREQ(found.sessions[0].Name, "KX Zodov Orad");
    EXPECT_EQ(found.sessions[0].CurrentPlayers, 1u);
    EXPECT_EQ(found.sessions[0].MaxPlayers, 2u);
    EXPECT_EQ(found.timeouts, 1);

    // Linked: two players, and each machine tells its own from the other's.
    EXPECT_NE(serverId, clientId);
    EXPECT_EQ(Players(*server, host::DPENUMPLAYERS_REMOTE).names,
              std::vector<std::string>{"Client"});
    EXPECT_EQ(Players(*client, host::DPENUMPLAYERS_REMOTE).ids,
              std::vector<host::PlayerId>{serverId});
    EXPECT_EQ(Players(*client, host::DPENUMPLAYERS_LOCAL).ids,
              std::vector<host::PlayerId>{clientId});
    EXPECT_EQ(Players(*client, host::DPENUMPLAYERS_ALL).ids.size(), 2u);
    host::SessionDesc desc;
    ASSERT_EQ(client->GetSessionDesc(desc), host::DP_OK);
    EXPECT_EQ(desc.CurrentPlayers, 2u);
    // KeepSession appends, so without this reset the session found earlier would still be in the
    // list and the size would be 2.
    found = {};
    ASSERT_EQ(client->EnumSessions(0, KeepSession, &found), host::DP_OK);
    ASSERT_EQ(found.sessions.size(), 1u);
    EXPECT_EQ(found.sessions[0].CurrentPlayers, 2u);

    // A player that leaves is a system message for the other machine.
    ASSERT_EQ(client->DestroyPlayer(clientId), host::DP_OK);
    Received gone = ReceiveOne(*server);
    ASSERT_EQ(gone.result, host::DP_OK);
    EXPECT_EQ(gone.from, host::DPID_SYSMSG);
    EXPECT_EQ(gone.SystemType(), host::DPSYS_DESTROYPLAYERORGROUP);
    host::SystemMessage message;
    // The size must match before the copy, which reads a whole SystemMessage out of the received
    // bytes.
    ASSERT_EQ(gone.bytes.size(), sizeof message);
    std::memcpy(&message, gone.bytes.data(), sizeof message);
    EXPECT_EQ(message.Player, clientId);
    EXPECT_STREQ(message.ShortName, "Client");

    // The server closing ends the session for the client.
    ASSERT_EQ(client->CreatePlayer(clientId, "Client"), host::DP_OK);
    ASSERT_EQ(server->Close(), host::DP_OK);
    std::vector<uint32_t> types;
    // Keeps the order of arrival: the server's player has to go first and the loss of the session
    // has to follow.
    for (const Received& r : ReceiveAll(*client)) types.push_back(r.SystemType());
    EXPECT_EQ(types,
              (std::vector<uint32_t>{host::DPSYS_DESTROYPLAYERORGROUP, host::DPSYS_SESSIONLOST}));
    EXPECT_EQ(server->Close(), host::DPERR_NOCONNECTION);
}

TEST_F(LinkPairTest, MessagesCarryTheirSenderAndAreCheckedBeforeTheyGo) {
    ASSERT_EQ(SendText(*client, clientId, serverId, "hello"), host::DP_OK);
    Received r = ReceiveOne(*server);
    ASSERT_EQ(r.result, host::DP_OK);
    EXPECT_EQ(r.from, clientId);
    EXPECT_EQ(r.to, serverId);
    EXPECT_EQ(Text(r), "hello");
    EXPECT_EQ(ReceiveOne(*server).result, host::DPERR_NOMESSAGES);

    // Too large for the caller's buffer: the size it needs, and the message still waits; a peek
    // leaves it there too.
    ASSERT_EQ(SendText(*server, serverId, clientId, std::string(3000, 'x')), host::DP_OK);
    // 2048 bytes cannot hold the 3000 sent. The call must report 3000 and leave the message
    // queued, or the peek below would find nothing.
    r = ReceiveOne(*client, 2048);
    EXPECT_EQ(r.result, host::DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(r.size, 3000u);
    std::vector<uint8_t> buffer(4096);
    host::PlayerId from = 0, to = 0;
    // Size goes in as the buffer's capacity, 4096, and comes back as the message's length, 3000.
    uint32_t size = 4096;
    ASSERT_EQ(
        client->Receive(from, to, host::DPRECEIVE_ALL | host::DPRECEIVE_PEEK, buffer.data(), size),
        host::DP_OK);
    EXPECT_EQ(size, 3000u);
    EXPECT_EQ(ReceiveOne(*client).size, 3000u);

    struct Case {
        const char* what;
        host::LinkService* service;
        host::PlayerId from, to;
        uint32_t size;
        uint32_t result;
    };
    const Case cases[] = {
        {"from a player of the other machine", client.get(), serverId, serverId, 4,
         host::DPERR_INVALIDPLAYER},
        {"to a player of its own", client.get(), clientId, clientId, 4, host::DPERR_INVALIDPLAYER},
        {"to nobody", client.get(), clientId, 0, 4, host::DPERR_INVALIDPLAYER},
        {"too large", client.get(), clientId, serverId, host::LINK_MAX_MESSAGE + 1,
         host::DPERR_SENDTOOBIG},
        {"the largest", client.get(), clientId, serverId, host::LINK_MAX_MESSAGE, host::DP_OK},
    };
    // One byte longer than the limit, so even the send that must be refused names a size that lies
    // within this buffer.
    const std::vector<uint8_t> payload(host::LINK_MAX_MESSAGE + 1, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.service->Send(c.from, c.to, 0, payload.data(), c.size), c.result);
    }
    // Four of the five sends are refused and must leave nothing behind, so only the largest
    // allowed message arrives.
    EXPECT_EQ(ReceiveAll(*server).size(), 1u);

    ASSERT_EQ(client->Close(), host::DP_OK);
    // The ids are the ones that worked before. After the close the service itself is refused, with
    // a different error from that for a wrong player.
    EXPECT_EQ(SendText(*client, clientId, serverId, "late"), host::DPERR_INVALIDOBJECT);
}

TEST_F(LinkPairTest, TheWireDelaysMessagesOnTheHostClock) {
    host::LinkPairOptions options;
    // Equal bounds leave no room for chance: nothing may arrive at 39 ms, and the message must be
    // there at exactly 40.
    options.minDelayMs = 40;
    options.maxDelayMs = 40;
    pair.SetOptions(options);
    ASSERT_EQ(SendText(*client, clientId, serverId, "a"), host::DP_OK);
    host::AdvanceClock(39);
    EXPECT_EQ(ReceiveOne(*server).result, host::DPERR_NOMESSAGES);
    host::AdvanceClock(1);
    EXPECT_EQ(Text(ReceiveOne(*server)), "a");
}

// What the server receives of 2,000 numbered messages over a wire of the given faults.
std::vector<uint32_t> Deliveries(const host::LinkPairOptions& options, host::LinkPairStats& stats) {
    // Each call builds its own pair, so a run starts with fresh random state and fresh counters,
    // and equal seeds can be compared.
    host::LinkPair pair(options);
    auto server = pair.Side(0);
    auto client = pair.Side(1);
    host::PlayerId s = 0, c = 0;
    server->Open(NewSession("faults"), host::DPOPEN_CREATE);
    server->CreatePlayer(s, "Server");
    Found found;
    client->EnumSessions(0, KeepSession, &found);
    // at() throws if the search found nothing, so a failed setup ends the test instead of reading
    // past an empty vector.
    client->Open(found.sessions.at(0), host::DPOPEN_JOIN);
    client->CreatePlayer(c, "Client");
    // The creation message has to go first, or its leading four bytes would be recorded as a
    // message number.
    ReceiveAll(*server);
    std::vector<uint32_t> got;
    for (uint32_t i = 0; i < 2000; ++i) {
        client->Send(c, s, 0, &i, sizeof i);
        // With a 5 ms step, a 10 ms delay has passed after two rounds and a 30 ms delay after six,
        // so several messages are under way at once.
        host::AdvanceClock(5);
        for (const Received& r : ReceiveAll(*server)) {
            uint32_t n = 0;
            std::memcpy(&n, r.bytes.data(), sizeof n);
            got.push_back(n);
        }
    }
    // The last messages may still be on the wire when the loop ends. Letting them arrive is what
    // makes the sum of sent, lost and duplicated come out exactly.
    host::AdvanceClock(1000);
    for (const Received& r : ReceiveAll(*server)) {
        uint32_t n = 0;
        std::memcpy(&n, r.bytes.data(), sizeof n);
        got.push_back(n);
    }
    stats = pair.Stats();
    return got;
}

TEST(LinkPair, FaultsFollowTheSeedAndTheirRates) {
    testing_support::HeadlessHost headless;
    host::LinkPairOptions options;
    options.seed = 77;
    options.minDelayMs = 10;
    options.maxDelayMs = 30;
    options.lossPercent = 10;
    options.duplicatePercent = 10;
    options.reorderPercent = 10;
    host::LinkPairStats stats, again;
    const std::vector<uint32_t> first = Deliveries(options, stats);
    // The clock is not set back between the two runs, so the match also shows that the faults do
    // not depend on the absolute time.
    EXPECT_EQ(Deliveries(options, again), first);  // the same seed, the same run
    EXPECT_EQ(stats.sent, 2000u);
    // Ten percent of 2000 is 200; the bounds leave 80 on either side for the luck of the seed.
    EXPECT_GT(stats.lost, 120u);
    EXPECT_LT(stats.lost, 280u);
    EXPECT_GT(stats.duplicated, 120u);
    EXPECT_GT(stats.reordered, 120u);
    // A loss takes away one delivery and a duplicate adds one: 200 lost and 190 duplicated would
    // give 1990.
    EXPECT_EQ(first.size(), stats.sent - stats.lost + stats.duplicated);
    EXPECT_FALSE(std::is_sorted(first.begin(), first.end()));
    std::vector<uint32_t> counts(2000, 0);
    // at() rejects a number outside 0 to 1999, so a damaged payload cannot pass unnoticed.
    for (uint32_t n : first) ++counts.at(n);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0u),
              static_cast<std::ptrdiff_t>(stats.lost));
    // A message seen twice must match one counted duplicate, so a duplicate means exactly one
    // extra copy and both copies arrive.
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 2u),
              static_cast<std::ptrdiff_t>(stats.duplicated));

    options.seed = 78;
    EXPECT_NE(Deliveries(options, again), first);

    // Default options are expected to give a faultless wire, with all 2000 messages delivered in
    // order.
    host::LinkPairOptions clean;
    const std::vector<uint32_t> all = Deliveries(clean, stats);
    ASSERT_EQ(all.size(), 2000u);
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
}

TEST_F(LinkPairTest, AMachineThatVanishesLeavesTheSession) {
    // Side 0 is the server. The client must get the same two messages, in the same order, as when
    // the server closes properly.
    pair.Vanish(0);
    std::vector<uint32_t> types;
    for (const Received& r : ReceiveAll(*client)) types.push_back(r.SystemType());
    EXPECT_EQ(types,
              (std::vector<uint32_t>{host::DPSYS_DESTROYPLAYERORGROUP, host::DPSYS_SESSIONLOST}));
    EXPECT_TRUE(Players(*client, host::DPENUMPLAYERS_REMOTE).ids.empty());
    // What the vanished machine still sends goes nowhere.
    EXPECT_EQ(SendText(*server, serverId, clientId, "anyone?"), host::DP_OK);
    EXPECT_TRUE(ReceiveAll(*client).empty());
}

TEST_F(LinkPairTest, PlayerDataStaysWithThePlayer) {
    const uint8_t data[3] = {1, 2, 3};
    ASSERT_EQ(server->SetPlayerData(serverId, data, sizeof data), host::DP_OK);
    uint8_t out[8] = {};
    // A capacity of 1 is too small for the three bytes stored, so the call fails and puts the
    // needed size, 3, here.
    uint32_t size = 1;
    EXPECT_EQ(server->GetPlayerData(serverId, out, size), host::DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(size, 3u);
    // The failed call overwrote size, so it is set back to the real capacity of 8 before the next
    // attempt.
    size = sizeof out;
    ASSERT_EQ(server->GetPlayerData(serverId, out, size), host::DP_OK);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(server->GetPlayerData(12345, out, size), host::DPERR_INVALIDPLAYER);
}

TEST(LinkNames, NamesAreCutToTheirFieldAndTerminated) {
    char field[8];
    // The filler leaves no zero byte in the field, so a missing terminator could not go unnoticed
    // by luck.
    std::memset(field, 'z', sizeof field);
    host::CopyLinkName(field, sizeof field, "a name far too long");
    // Eight bytes hold seven characters and the terminator, so the cut falls just after the space.
    EXPECT_STREQ(field, "a name ");
    host::CopyLinkName(field, sizeof field, nullptr);
    EXPECT_STREQ(field, "");

    testing_support::HeadlessHost headless;
    host::LinkPair pair;
    const std::string longName(200, 'n');
    ASSERT_EQ(pair.Side(0)->Open(NewSession(longName.c_str()), host::DPOPEN_CREATE), host::DP_OK);
    host::PlayerId id = 0;
    ASSERT_EQ(pair.Side(0)->CreatePlayer(id, longName.c_str()), host::DP_OK);
    Found found;
    pair.Side(1)->EnumSessions(0, KeepSession, &found);
    ASSERT_EQ(found.sessions.size(), 1u);
    // The last byte of the field belongs to the terminator, which leaves one character less than
    // its size.
    EXPECT_EQ(std::string(found.sessions[0].Name), std::string(host::LINK_SESSION_NAME - 1, 'n'));
    ASSERT_EQ(pair.Side(1)->Open(found.sessions[0], host::DPOPEN_JOIN), host::DP_OK);
    EXPECT_EQ(Players(*pair.Side(1), host::DPENUMPLAYERS_REMOTE).names[0],
              std::string(host::LINK_SHORT_NAME - 1, 'n'));
}

// Both vectors grow together in KeepProvider, so the same index refers to the same provider.
struct ProviderList {
    std::vector<std::string> names;
    std::vector<host::LinkGuid> guids;
};

bool KeepProvider(const host::LinkGuid& guid, const char* name, uint32_t, uint32_t, void* context) {
    auto* list = static_cast<ProviderList*>(context);
    list->names.push_back(name);
    list->guids.push_back(guid);
    return true;
}

TEST(LinkProviders, UdpByDefaultOrWhatATestSets) {
    ProviderList list;
    host::EnumerateLinkProviders(KeepProvider, &list);
    ASSERT_EQ(list.names.size(), 1u);
    EXPECT_EQ(list.names[0], "UDP on the local network");
    EXPECT_EQ(list.guids[0], host::UDP_LINK_PROVIDER);
    EXPECT_NE(host::CreateLinkService(host::UDP_LINK_PROVIDER), nullptr);

    // An empty list replaces the default altogether: UDP can then no longer be created even by its
    // own guid.
    host::SetLinkProviders({});
    list = {};
    host::EnumerateLinkProviders(KeepProvider, &list);
    EXPECT_TRUE(list.names.empty());
    EXPECT_EQ(host::CreateLinkService(host::UDP_LINK_PROVIDER), nullptr);

    host::LinkPair pair;
    host::LinkProvider side;
    side.Guid = host::NewLinkGuid();
    side.Name = "pair";
    // The lambda holds a reference to the local pair, so the providers must be reset before this
    // test returns. The checks up to that reset are EXPECTs, which do not return early and skip
    // it.
    side.Create = [&] { return pair.Side(1); };
    host::SetLinkProviders({side});
    // Compares pointers, so the provider must hand out the very object that Side(1) returns.
    EXPECT_EQ(host::CreateLinkService(side.Guid), pair.Side(1));
    host::ResetLinkProviders();
    list = {};
    host::EnumerateLinkProviders(KeepProvider, &list);
    EXPECT_EQ(list.names.size(), 1u);
}

}  // namespace
