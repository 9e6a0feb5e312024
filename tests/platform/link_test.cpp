// The link protocol of one machine against a peer the test plays through an in-process pair:
// providers and the session object, the set-up of server and client with the handshake, the
// seed and the record check, its failures; the packed pad, pad data and resend requests, the
// mailbox, system messages, and malformed messages that change nothing.
#include "platform/link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/headless/headless.h"
#include "host/headless/joystick_controls.h"
#include "host/headless/link_controls.h"
#include "host/host.h"
#include "host/joystick.h"
#include "host/keyboard.h"
#include "host/keys.h"
#include "host/timer.h"
#include "platform/control_words.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/replay.h"
#include "tests/support/input_state.h"
#include "tests/support/link_support.h"
#include "tests/support/support.h"

namespace {

using testing_support::PeerMachine;
using testing_support::Pressed;
using testing_support::Received;

// Starts from a zeroed packet, so fields not set here (Seed, RecordChecksum, ControllerType,
// Payload) stay 0 until the caller fills them. Tests that need a seed or a checksum set those
// fields on the returned copy.
LinkPacket QueueMessage(uint32_t type, uint32_t slot = 0, uint32_t sequence = 0) {
    LinkPacket p{};
    p.Class = LINK_CLASS_QUEUE;
    p.Type = type;
    p.Slot = slot;
    p.Sequence = sequence;
    return p;
}

// Builds the pad message the way a linked machine would, with the same PackPadPacket the code
// under test uses. The type that comes back has to travel with the payload, because
// UnpackPadPacket picks the payload's layout by it.
LinkPacket PadMessage(uint32_t slot, uint32_t sequence, const PadPacket& pad) {
    LinkPacket p = QueueMessage(LINK_TYPE_PAD, slot, sequence);
    uint32_t type = 0;
    PackPadPacket(pad, p.Payload, type);
    p.ControllerType = type;
    return p;
}

// The class 50 messages among what a machine received.
std::vector<LinkPacket> QueueMessages(const std::vector<Received>& all) {
    std::vector<LinkPacket> out;
    for (const Received& r : all) {
        // The choice is made by sender and by exact size; the Class field is not looked at. System
        // messages carry the sender DPID_SYSMSG and have a layout of their own, so they must not
        // be read as a LinkPacket.
        if (r.from == host::DPID_SYSMSG || r.bytes.size() != sizeof(LinkPacket)) continue;
        LinkPacket p;
        // The bytes are copied into a real LinkPacket rather than cast in place, since a byte
        // vector promises no alignment for the struct. The size check above makes sure the copy
        // fills the packet exactly.
        std::memcpy(&p, r.bytes.data(), sizeof p);
        out.push_back(p);
    }
    return out;
}

// Returns the buttons by value, so that expectations compare a plain number and not a reference
// into a packet. A button bit is 0 while pressed and 1 while released: an idle pad reads 0xFFFF,
// and a pad with UP held reads ~PAD_UP.
uint16_t Buttons(const PadPacket& pad) {
    return pad.Buttons;
}

// Fixture for one machine on side 0 of an in-process pair, with the test playing side 1. Link
// state lives in global words, so SetUp has to bring them to a known state before each test. Debug
// text is gathered in messages, and many tests use those lines as their evidence of which path the
// code took.
class LinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink is attached before the resets so that nothing they print goes elsewhere; the
        // clear at the end of SetUp then drops that text, and a test sees only its own lines.
        host::SetDebugSink(testing_support::CollectDebugText, &messages);
        testing_support::ResetTickInputs();
        testing_support::ResetTickWords();
        testing_support::ResetLinkWords();
        ProgramPhase = PHASE_RACE;
        JoyType = JOY_DIGITAL;
        SelectKeyPreset(0);
        AbortHook = nullptr;
        // No buffer and replay mode off: the replay code must not supply or block input here,
        // since a replay that plays back changes how handshake requests are treated (see
        // HandshakeMessages).
        InitReplayBuffer(nullptr, 0);
        SetReplayMode(REPLAY_OFF, 1);
        ResetInputQueue();
        testing_support::IdleLocalPads();
        messages.clear();
    }
    void TearDown() override {
        // The tick is stopped before the words it works on are reset, so it cannot run on
        // half-reset state.
        StopVBL();
        testing_support::ResetLinkWords();
        Suspend = 0;
        StartDelay = 0;
        // The sink was given the address of messages, which dies with the fixture, so it must be
        // detached before the test object is destroyed.
        host::SetDebugSink(nullptr, nullptr);
        host::ClearKeyState();
    }

    // Linked by hand as the set-up leaves it: this machine the server with its player, the peer
    // joined with its own, the queue empty.
    void LinkByHand() {
        // The order matters: there must be a session before the peer can join it, and the peer's
        // id is known only once it has joined. That id is then passed on as the other player's.
        // The handshake is skipped, so a test can start at slot 0 with sequence 0.
        testing_support::HostByHand(pair.Side(0));
        peer.Join();
        testing_support::LinkedByHand(0, peer.id());
        messages.clear();
    }

    // Puts the packet on the wire only; it has no effect until ReceiveLinkMessages or VBLTick
    // takes it in. A failed ASSERT leaves this helper but not the test that called it.
    void FromPeer(const LinkPacket& p) { ASSERT_EQ(peer.Send(&p, sizeof p), host::DP_OK); }

    // Compares whole lines, not parts of lines: a text with one space missing counts as not
    // printed.
    bool Printed(const std::string& text) const {
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }
    int Count(const std::string& text) const {
        return static_cast<int>(std::count(messages.begin(), messages.end(), text));
    }

    // The declaration order is also the order of construction: peer is built from pair.Side(1), so
    // pair must stay above it.
    std::vector<std::string> messages;
    testing_support::HeadlessHost headless;
    host::LinkPair pair;
    PeerMachine peer{pair.Side(1)};
};

// --- Providers and the session object ---

TEST_F(LinkTest, ListServicesMakesTheObjectOfTheFirstProvider) {
    // Each row gives the number of providers and the state ListServices must leave behind. Only
    // the first provider is asked for an object: in the row where it fails, two are listed but
    // none is created, although the second would have answered.
    struct Case {
        const char* what;
        int providers;
        bool firstFails;
        uint32_t created;
        uint32_t listed;
        const char* printed;
    };
    const Case cases[] = {
        {"no provider: no link", 0, false, 0, 0, nullptr},
        {"one provider", 1, false, 1, 1, "Created service 0"},
        {"the first cannot make its object", 2, true, 0, 2, "DPlay NOT CREATED"},
        {"more than the table holds", 9, false, 1, SERVICE_TABLE_SIZE, "Created service 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::ResetLinkWords();
        messages.clear();
        std::vector<host::LinkProvider> providers;
        for (int i = 0; i < c.providers; ++i) {
            host::LinkProvider p;
            p.Guid = host::NewLinkGuid();
            // The 80 letters are cut to LINK_TABLE_NAME - 1 characters, leaving room for the
            // terminating zero. The letter differs per provider ('a', 'b', ...), so the check of
            // entry 0 also shows that the first provider landed there.
            p.Name = std::string(80, static_cast<char>('a' + i));  // longer than the table's names
            // i is captured by value because the loop variable is gone by the time ListServices
            // calls Create; c and pair outlive the call and may be captured by reference.
            p.Create = [&, i] { return i == 0 && c.firstFails ? nullptr : pair.Side(0); };
            providers.push_back(p);
        }
        host::SetLinkProviders(providers);
        ListServices();
        EXPECT_EQ(messages.at(0), "LIST SERVICES");
        EXPECT_EQ(ServiceCreated.load(), c.created);
        EXPECT_EQ(DPlayExists(), c.created == 1);
        EXPECT_EQ(ServiceCount, c.listed);
        if (c.listed > 0) {
            EXPECT_EQ(std::string(ServiceTable[0].Name), std::string(LINK_TABLE_NAME - 1, 'a'));
            EXPECT_EQ(ServiceTable[0].Guid, providers[0].Guid);
        }
        if (c.printed) {
            EXPECT_TRUE(Printed(c.printed));
        }
        // Without a provider the heading "LIST SERVICES" is the only line, so neither success nor
        // failure of an object is reported.
        if (c.providers == 0) {
            EXPECT_EQ(messages.size(), 1u);
        }
    }
}

// The three enumeration callbacks called as the service calls them: each entry is taken while
// its table has room, and a full table stops the enumeration (the callback answers false).
TEST_F(LinkTest, TheEnumerationCallbacksStopOnceTheirTableIsFull) {
    for (int i = 0; i < SERVICE_TABLE_SIZE; ++i) {
        const host::LinkGuid guid = host::NewLinkGuid();
        EXPECT_TRUE(EnumSP(guid, "serial", 1, 0, nullptr)) << i;
        EXPECT_EQ(ServiceCount, static_cast<uint32_t>(i + 1));
        EXPECT_EQ(ServiceTable[i].Guid, guid);
    }
    // A copy of the last entry is kept so that the refused call can be shown to have left the
    // table alone: returning false is not enough if the entry was overwritten first.
    const LinkTableEntry lastService = ServiceTable[SERVICE_TABLE_SIZE - 1];
    EXPECT_FALSE(EnumSP(host::NewLinkGuid(), "modem", 1, 0, nullptr)) << "a full table stops";
    EXPECT_EQ(ServiceCount, static_cast<uint32_t>(SERVICE_TABLE_SIZE));
    EXPECT_EQ(ServiceTable[SERVICE_TABLE_SIZE - 1].Guid, lastService.Guid);

    host::SessionDesc desc;
    // One player means there is room for a second. A session that already holds two is passed over
    // instead of entered in the table, as AMachineThatFindsASessionOfTwoStartsItsOwn shows.
    desc.CurrentPlayers = 1;
    std::strcpy(desc.Name, "race");
    for (int i = 0; i < SESSION_TABLE_SIZE; ++i) {
        desc.Instance = host::NewLinkGuid();
        EXPECT_TRUE(EnumSession(&desc, nullptr, 0, nullptr)) << i;
        EXPECT_EQ(SessionTable[i].Guid, desc.Instance);
    }
    EXPECT_EQ(SessionsFound, static_cast<uint32_t>(SESSION_TABLE_SIZE));
    // A fresh instance id makes an overwritten last entry visible; with the id of the last
    // accepted session the comparison below could not tell the difference.
    desc.Instance = host::NewLinkGuid();
    EXPECT_FALSE(EnumSession(&desc, nullptr, 0, nullptr)) << "a full table stops";
    EXPECT_EQ(SessionsFound, static_cast<uint32_t>(SESSION_TABLE_SIZE));
    EXPECT_NE(SessionTable[SESSION_TABLE_SIZE - 1].Guid, desc.Instance);
}

// An entry is kept only if it is a player and its id is not ours. RemotePlayers is deliberately
// not reset between the rows: it counts calls, not kept players, so it goes 1, 2, 3, 4 while only
// the first row stores an id and a name.
TEST_F(LinkTest, EnumPlayerKeepsOnlyTheOtherMachinesPlayerAndCountsEveryCall) {
    struct Case {
        const char* what;
        host::PlayerId id;
        uint32_t type;
        bool kept;
    };
    const Case cases[] = {
        {"the other machine's player", 9, host::DPPLAYERTYPE_PLAYER, true},
        {"our own player", 5, host::DPPLAYERTYPE_PLAYER, false},
        {"a group of another id", 9, host::DPPLAYERTYPE_GROUP, false},
        {"a group of our id", 5, host::DPPLAYERTYPE_GROUP, false},
    };
    uint32_t calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OurPlayerId = 5;
        OtherPlayerId = 0;
        OtherPlayerName[0] = '\0';
        EXPECT_TRUE(EnumPlayer(c.id, c.type, "Client", 0, nullptr)) << "it always goes on";
        ++calls;
        EXPECT_EQ(RemotePlayers, calls);
        EXPECT_EQ(OtherPlayerId.load(), c.kept ? c.id : 0u);
        EXPECT_STREQ(OtherPlayerName, c.kept ? "Client" : "");
    }
}

TEST_F(LinkTest, WithoutAnObjectEveryCallFailsQuietly) {
    // With no object, each wrapper must answer DPLAY_NO_OBJECT instead of calling through a null
    // pointer.
    host::PlayerId from = 0, to = 0, id = 0;
    uint8_t buffer[16];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(DPlayReceive(from, to, host::DPRECEIVE_ALL, buffer, size), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlayPeek(from, to, buffer, size), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlaySend(1, 2, 0, buffer, 4), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlayClose(), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlayCreatePlayer(id, "Server"), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlayDestroyPlayer(1), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlayCreateSession("s", 2, 0), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlayJoinSession(host::LinkGuid{}), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlayEnumPlayers(EnumPlayer, nullptr, 0), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlayEnumSessions(0, EnumSession, nullptr), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlayGetPlayerData(1, buffer, size), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlaySetPlayerData(1, buffer, 1), DPLAY_NO_OBJECT);
    EXPECT_EQ(DPlayGetSessionDesc(), DPLAY_NO_OBJECT);
    EXPECT_FALSE(DPlayExists());

    // OpenLink finds no session and "creates" none; the server never finds a mate.
    Link.link = -1;
    // OpenLink returns 1 even though neither session nor player could be made: finding no session
    // sends it down the server's path, where 1 means that waiting for a mate may begin. The
    // failures show only in the printed lines.
    EXPECT_EQ(OpenLink(0), 1);
    EXPECT_TRUE(Printed("creating session"));
    EXPECT_TRUE(Printed("Session NOT CREATED"));
    EXPECT_TRUE(Printed("Player NOT CREATED"));
    // PollForMate looks for players on every 61st call, so 200 calls look at 61, 122 and 183. That
    // is why the failure line is expected exactly three times below. Link.link stays -1, the value
    // for a link still waiting.
    for (int i = 0; i < 200; ++i) EXPECT_EQ(PollForMate(), 0);
    EXPECT_EQ(Link.link.load(), -1);
    EXPECT_EQ(Count("Players NOT Enummed"), 3);

    messages.clear();
    // Closing a link that never got a player must still put Link.link back to 0, and must say that
    // there was no player to destroy rather than try it with id 0.
    CloseLink();
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "XXXXXXXXXXXXXXXXXXXXXX UNINITTING KX NET XXXXXXXXXXXXXXXXXXXXXXX",
                            "Didn't destroy our player."}));
    EXPECT_EQ(Link.link.load(), 0);
}

// --- The set-up with a peer that runs on the fast clock beside this machine's tick ---

// A peer that answers like another machine: its handshake requests until it has an answer,
// answers to this machine's requests, and its own pad for every pad it receives.
struct ScriptedPeer {
    // Must stay the first member: the struct is an aggregate and is made as ScriptedPeer{machine},
    // with the switches below changed afterwards.
    PeerMachine& machine;
    uint32_t seed = 4242;
    uint32_t checksum = 0;
    bool shakesHands = true;
    bool sendsPads = true;
    // Set by the first handshake answer and never cleared. It ends the peer's own requests, but
    // the peer goes on answering requests from this machine.
    bool answered = false;
    int requests = 0;
    uint32_t answerChecksum = 0;  // of the last answer this machine gave
    uint64_t nextMs = 0;

    // One turn of the peer: first it takes in what has arrived, then it asks again if still
    // unanswered. In this order an answer that arrives in this turn already stops the request that
    // would otherwise go out at its end.
    void Step() {
        for (const LinkPacket& p : QueueMessages(machine.Take())) {
            if (p.Type == LINK_TYPE_HANDSHAKE) {
                ++requests;
                if (shakesHands) Send(Handshake(LINK_TYPE_HANDSHAKE_ANSWER));
            } else if (p.Type == LINK_TYPE_HANDSHAKE_ANSWER) {
                answered = true;
                answerChecksum = p.RecordChecksum;
            } else if (p.Type == LINK_TYPE_PAD && sendsPads) {
                // The pad goes back with the slot and sequence of the pad it answers, so it
                // completes just that slot on this machine. With another sequence number it would
                // be ignored as a late packet.
                Send(PadMessage(p.Slot, p.Sequence, Pressed(PAD_UP)));
            }
        }
        if (shakesHands && !answered) Send(Handshake(LINK_TYPE_HANDSHAKE));
    }
    // Requests and answers have the same contents. The seed matters when this machine is the
    // client, the checksum in both roles, as either side may find that the race settings differ.
    LinkPacket Handshake(uint32_t type) const {
        LinkPacket p = QueueMessage(type);
        p.Seed = seed;
        p.RecordChecksum = checksum;
        return p;
    }
    void Send(const LinkPacket& p) { machine.Send(&p, sizeof p); }

    // Runs every 11 ms of host time from now on.
    void Start() {
        // The first step is due at once. After each one the listener moves nextMs 11 ms on, which
        // is what the second function reports to the clock. The clock is handed this struct's
        // address, so the struct must not move or go away while the listener is registered.
        nextMs = host::TimeMs64();
        host::AddClockListener({[](uint64_t now, void* self) {
                                    auto* peer = static_cast<ScriptedPeer*>(self);
                                    peer->Step();
                                    peer->nextMs = now + 11;
                                },
                                [](void* self) { return static_cast<ScriptedPeer*>(self)->nextMs; },
                                this});
    }
};

// Fixture for the real set-up through OpenLink and PollForMate, where both wait for time to pass.
// Host time is clocked and the scripted peer hangs on the same clock, so its messages arrive
// during those waits and no second thread is needed.
class LinkSetUpTest : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        host::SetTimerMode(host::TimerMode::Clocked);
        // The providers must be in place before ListServices, which makes the link object from the
        // first of them. Its Create hands out side 0, so the object under test sits opposite the
        // peer.
        host::SetLinkProviders(
            {{host::NewLinkGuid(), "pair", 1, 0, [this] { return pair.Side(0); }}});
        ListServices();
        GameRecord record{};
        record.Laps = 50;
        // The peer gets the same checksum, so the handshake succeeds unless a test changes one of
        // them.
        Link.RecordChecksum = RaceRecordChecksum(record);
        scripted.checksum = Link.RecordChecksum;
        // Differs from the scripted peer's 4242, so a test can tell whose seed the link ended up
        // with.
        Link.Seed = 7;
        // The tick runs from here on; the handshake and the wait for the first slot both depend on
        // it.
        TrapVBL();
        messages.clear();
    }

    ScriptedPeer scripted{peer};
};

TEST_F(LinkSetUpTest, TheServerLooksForItsMateOnEvery61stPollAndStartsTheLink) {
    Link.link = -1;
    ASSERT_EQ(OpenLink(0), 1);
    EXPECT_TRUE(Printed("XXXXXXXXXXXXXXXXXXXXXX INITTING NET XXXXXXXXXXXXXXXXXXXXX"));
    EXPECT_TRUE(Printed("Timeout in 'EnumSession'"));
    EXPECT_TRUE(Printed("creating session"));
    EXPECT_EQ(IsServer, 1u);
    EXPECT_NE(OurPlayerId.load(), 0u);
    peer.Join();
    scripted.Start();
    // Sixty polls find nothing although the peer has already joined: the players are enumerated on
    // the 61st call only. That call then does the rest itself, handshake, start and the wait for
    // the first slot, so it returns 1 with the exchange already running.
    for (int call = 1; call <= 60; ++call) ASSERT_EQ(PollForMate(), 0) << call;
    EXPECT_FALSE(Printed("Server has found a mate ..."));
    EXPECT_EQ(PollForMate(), 1);
    EXPECT_TRUE(Printed("Server has found a mate ..."));
    EXPECT_TRUE(Printed("found the other machine."));
    EXPECT_TRUE(Printed("G G G GO! Suspend is 0"));
    EXPECT_EQ(Link.link.load(), 1);
    EXPECT_EQ(LinkRunning.load(), 1u);
    EXPECT_EQ(MachineNumber.load(), 0);
    EXPECT_EQ(OtherPlayerId.load(), peer.id());
    EXPECT_STREQ(OtherPlayerName, "Client");
    EXPECT_EQ(Link.HandshakeWord.load(), 0);
    EXPECT_EQ(Link.Seed.load(), 7u);  // the server keeps its own seed
    // The server must not return before a slot is there to read, otherwise the first frame of the
    // race would have no input.
    EXPECT_TRUE(NextSlotComplete());
    EXPECT_GE(scripted.requests, 1);
}

TEST_F(LinkSetUpTest, TheClientJoinsTakesTheServersSeedAndWaitsForTheFirstSlot) {
    // The peer hosts before OpenLink runs, so a session is found and this machine becomes the
    // client, machine number 1. Unlike the server, the client finishes the whole set-up inside
    // OpenLink and needs no polling.
    peer.Host();
    scripted.Start();
    Link.link = -1;
    const uint32_t start = host::TimeMs();
    EXPECT_EQ(OpenLink(0), 1);
    EXPECT_TRUE(Printed("Found session : KX Zodov Orad"));
    EXPECT_TRUE(Printed("joining session"));
    EXPECT_EQ(IsServer, 0u);
    EXPECT_EQ(MachineNumber.load(), 1);
    EXPECT_EQ(Link.link.load(), 1);
    EXPECT_EQ(Link.Seed.load(), 4242u);
    EXPECT_EQ(JoinedSession.CurrentPlayers, 2u);
    EXPECT_STREQ(OtherPlayerName, "Server");
    EXPECT_EQ(LinkFailure.load(), LINK_FAILED_NONE);
    // The first complete slot holds both machines' packets: ours in half 1, the peer's in 0.
    ASSERT_TRUE(NextSlotComplete());
    // The slot to be read next is the one after ReadIndex, wrapped at INPUT_SLOTS. Half 0 belongs
    // to the server, here the peer, whose scripted pad holds UP; so the check also proves that the
    // halves were not swapped.
    const uint16_t first = static_cast<uint16_t>((InputQueue.ReadIndex + 1) % INPUT_SLOTS);
    EXPECT_EQ(Buttons(InputQueue.Slots[first][0]), static_cast<uint16_t>(~PAD_UP));
    // Handshake, 30 ticks, the start delay: about a second and a half, well inside the limits.
    EXPECT_LT(host::TimeMs() - start, 3000u);
}

TEST_F(LinkSetUpTest, AMachineThatFindsASessionOfTwoStartsItsOwn) {
    // Both players are made on the far side, so the session is at its limit of two when this
    // machine looks. It is reported as locked out and not counted in SessionsFound, and OpenLink
    // goes on as if it had found none, becoming the server.
    auto side = pair.Side(1);
    host::SessionDesc desc;
    desc.MaxPlayers = 2;
    host::CopyLinkName(desc.Name, sizeof desc.Name, "full");
    ASSERT_EQ(side->Open(desc, host::DPOPEN_CREATE), host::DP_OK);
    host::PlayerId a = 0, b = 0;
    side->CreatePlayer(a, "Server");
    side->CreatePlayer(b, "Second");
    Link.link = -1;
    EXPECT_EQ(OpenLink(0), 1);
    EXPECT_TRUE(Printed("Locked out from session : full"));
    EXPECT_EQ(SessionsFound, 0u);
    EXPECT_EQ(IsServer, 1u);
}

TEST_F(LinkSetUpTest, SetUpsThatFailCloseTheLinkAndSayWhy) {
    // Each row switches off one thing the set-up needs, or makes one event happen during it, and
    // names the failure that must be recorded. Whatever the cause, the same clean-up is expected:
    // link 0, exchange stopped, no player, Suspend back at 0.
    struct Case {
        const char* what;
        bool shakesHands;
        bool sendsPads;
        uint32_t peerChecksumDelta;
        int cancelAfterMs;  // -1: never
        bool pressStart;
        bool peerLeaves;
        uint32_t failure;
    };
    const Case cases[] = {
        {"a silent peer", false, false, 0, -1, false, false, LINK_FAILED_HANDSHAKE},
        {"records that differ", true, true, 1, -1, false, false, LINK_FAILED_RECORD_DIFFERS},
        {"no first slot", true, false, 0, -1, false, false, LINK_FAILED_FIRST_SLOT},
        {"cancelled", false, false, 0, 500, false, false, LINK_FAILED_CANCELLED},
        {"START pressed", false, false, 0, -1, true, false, LINK_FAILED_CANCELLED},
        {"the peer leaves", false, false, 0, -1, false, true, LINK_FAILED_PEER_LEFT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a pair of its own, because the row before it closed its session or let one
        // side vanish. UseDPlayObject puts the new side in the place of the old object.
        host::LinkPair wire;
        PeerMachine machine(wire.Side(1));
        UseDPlayObject(wire.Side(0));
        machine.Host();
        ScriptedPeer other{machine};
        other.shakesHands = c.shakesHands;
        other.sendsPads = c.sendsPads;
        // The difference is 0 or 1: a checksum that is off by one must be refused like any other.
        other.checksum = Link.RecordChecksum + c.peerChecksumDelta;
        other.Start();
        // Short limits keep the two rows that run into a timeout under the 4000 ms checked below.
        // They also leave time for the events at 300 and 500 ms, so these end the set-up before
        // the handshake limit does.
        LinkTimeLimits.HandshakeMs = 2000;
        LinkTimeLimits.FirstSlotMs = 2000;
        // An event that happens once, from the clock, while OpenLink is still waiting: after
        // cancelAfterMs if that is given, otherwise after 300 ms. In rows that ask for no event it
        // goes off as well but changes nothing.
        struct Event {
            uint64_t at;
            bool done;
            const Case* c;
            host::LinkPair* wire;
        } event{host::TimeMs64() + (c.cancelAfterMs >= 0 ? c.cancelAfterMs : 300), false, &c,
                &wire};
        host::AddClockListener({[](uint64_t, void* self) {
                                    auto* e = static_cast<Event*>(self);
                                    e->done = true;
                                    if (e->c->cancelAfterMs >= 0) LinkCancel = 1;
                                    if (e->c->pressStart) host::SetKeyDown(KEY_ESCAPE, true);
                                    if (e->c->peerLeaves) e->wire->Vanish(1);
                                },
                                [](void* self) {
                                    auto* e = static_cast<Event*>(self);
                                    // Once done, the event reports a time that is never reached;
                                    // if it kept its old time it would stay due.
                                    return e->done ? UINT64_MAX : e->at;
                                },
                                &event});
        messages.clear();
        host::headless::ClearMessageBoxes();
        Link.link = -1;
        const uint32_t start = host::TimeMs();
        EXPECT_EQ(OpenLink(0), 0);
        EXPECT_LT(host::TimeMs() - start, 4000u);
        EXPECT_EQ(LinkFailure.load(), c.failure);
        EXPECT_TRUE(Printed(LinkFailureText(c.failure)));
        EXPECT_EQ(Link.link.load(), 0);
        EXPECT_EQ(LinkRunning.load(), 0u);
        EXPECT_EQ(OurPlayerId.load(), 0u);
        EXPECT_EQ(Suspend.load(), 0);
        EXPECT_TRUE(host::headless::MessageBoxes().empty());  // headless: the debug output only
        if (c.peerChecksumDelta != 0) {
            // The peer was answered with this machine's checksum, so it refuses too; and it
            // saw this machine leave.
            bool answeredWithOurs = other.answerChecksum == Link.RecordChecksum.load();
            bool sawUsLeave = false;
            // Take empties the peer's inbox, so it is called once and the result is searched
            // twice, for the leave notice and for an answer the scripted peer had not read before
            // OpenLink returned. answerChecksum covers the answers it did read.
            const std::vector<Received> left = machine.Take();
            for (const Received& r : left)
                sawUsLeave = sawUsLeave || r.SystemType() == host::DPSYS_DESTROYPLAYERORGROUP;
            for (const LinkPacket& p : QueueMessages(left))
                answeredWithOurs = answeredWithOurs || (p.Type == LINK_TYPE_HANDSHAKE_ANSWER &&
                                                        p.RecordChecksum == Link.RecordChecksum);
            EXPECT_TRUE(answeredWithOurs);
            EXPECT_TRUE(sawUsLeave);
        }
        // The key and the cancel word are global and would cancel the next row at once. The
        // listeners hold pointers to event and other, which end with this pass of the loop, so
        // they have to be removed here.
        host::SetKeyDown(KEY_ESCAPE, false);
        LinkCancel = 0;
        host::ClearClockListeners();
    }
}

TEST_F(LinkSetUpTest, TheServerGivesUpWaitingForAMate) {
    // At 16 ms a frame, 1000 ms are used up after about 63 frames, hence the bounds 60 and 70.
    // Players are looked up on the 61st and then the 122nd poll, so the limit has to be checked on
    // the polls between as well.
    LinkTimeLimits.MateMs = 1000;
    Link.link = -1;
    ASSERT_EQ(OpenLink(0), 1);
    int32_t result = 0;
    int frames = 0;
    // The bound of 1000 frames makes a time limit that never strikes show up as a failed
    // expectation instead of an endless loop.
    while (result == 0 && frames < 1000) {
        result = PollForMate();
        host::SleepMs(16);
        ++frames;
    }
    EXPECT_EQ(result, -1);
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 70);
    EXPECT_EQ(LinkFailure.load(), LINK_FAILED_NO_MATE);
    EXPECT_EQ(Link.link.load(), 0);
    EXPECT_TRUE(Printed("No other machine joined the link."));
}

TEST(RaceRecordChecksum, EveryRaceFieldCountsAndTheOthersDoNot) {
    // From a zeroed record each row changes one field to a value other than 0 and compares the
    // checksum with the unchanged one. Fields that shape the race must count, or two machines
    // could start different races; personal ones such as volume and hiscores must not, or they
    // would prevent a link for no reason. The seed is left out because the handshake passes it
    // over separately.
    GameRecord base{};
    const uint32_t plain = RaceRecordChecksum(base);
    struct Case {
        const char* what;
        void (*change)(GameRecord&);
        bool counts;
    };
    const Case cases[] = {
        {"difficulty", [](GameRecord& r) { r.Difficulty = 2; }, true},
        {"laps", [](GameRecord& r) { r.Laps = 60; }, true},
        {"weather", [](GameRecord& r) { r.Weather = 1; }, true},
        {"tyres", [](GameRecord& r) { r.Tyres = 1; }, true},
        {"damage", [](GameRecord& r) { r.Damage = 1; }, true},
        {"rules", [](GameRecord& r) { r.ArcadeMode = 1; }, true},
        {"circuit order", [](GameRecord& r) { r.CircuitOrder[17] = 3; }, true},
        {"session", [](GameRecord& r) { r.Session = 2; }, true},
        {"player 2's downforce", [](GameRecord& r) { r.Downforce[1] = 4; }, true},
        {"player 2's driver", [](GameRecord& r) { r.Driver2 = 7; }, true},
        {"round", [](GameRecord& r) { r.Round = 3; }, true},
        {"points", [](GameRecord& r) { r.DriverPoints[34] = 10; }, true},
        {"hidden modes", [](GameRecord& r) { r.CheatMode = 4; }, true},
        {"the seed itself", [](GameRecord& r) { r.RandomSeed = 99; }, false},
        {"music volume", [](GameRecord& r) { r.MusicVolume = 10; }, false},
        {"a hiscore", [](GameRecord& r) { r.Hiscores.ArcadeLaps[0][0].LapTime = 1; }, false},
    };
    for (const Case& c : cases) {
        GameRecord changed = base;
        c.change(changed);
        EXPECT_EQ(RaceRecordChecksum(changed) != plain, c.counts) << c.what;
    }
}

// --- Messages, on a link made by hand ---

TEST_F(LinkTest, PackedPadsInBothForms) {
    // A digital pad with FACE DOWN and LEFT held.
    uint8_t payload[5] = {0xAA, 0xAA, 0x11, 0x22, 0x33};
    // Starts at a value that is no controller type, so the check below passes only if
    // PackPadPacket writes it.
    uint32_t type = 99;
    PackPadPacket(Pressed(PAD_FACE_DOWN | PAD_LEFT), payload, type);
    EXPECT_EQ(type, PAD_TYPE_DIGITAL);
    // LEFT and FACE DOWN together clear the bits 0x4080, which leaves 0xBF7F; the low byte 0x7F
    // travels first, then 0xBF. A digital pad uses two bytes only, and the rest of the payload
    // keeps what the caller had in it.
    EXPECT_EQ(payload[0], 0x7F);
    EXPECT_EQ(payload[1], 0xBF);
    EXPECT_EQ(payload[2], 0x11);  // left as they were
    EXPECT_EQ(payload[4], 0x33);

    // Analogue: eight buttons in byte 0, the values, L2 and R2 in the last byte's low bits.
    PadPacket analogue = Pressed(PAD_UP | PAD_FACE_RIGHT | PAD_R2);
    SetPadType(analogue, PAD_TYPE_ANALOGUE);
    analogue.Analogue[ANALOGUE_STEER] = 200;
    analogue.Analogue[ANALOGUE_ACCELERATE] = 300;  // held to 255
    analogue.Analogue[ANALOGUE_BRAKE] = 9;
    PackPadPacket(analogue, payload, type);
    EXPECT_EQ(type, PAD_TYPE_ANALOGUE);
    // Eight buttons from two places share this byte: the direction bits are shifted down by 3, the
    // face buttons down by 11 and then up by 5. The whole is inverted, as a pressed button is a 0
    // bit here too.
    EXPECT_EQ(payload[0], static_cast<uint8_t>(~((PAD_UP >> 3) | ((PAD_FACE_RIGHT >> 11) << 5))));
    EXPECT_EQ(payload[1], 200);
    EXPECT_EQ(payload[2], 255);
    EXPECT_EQ(payload[3], 9);
    EXPECT_EQ(payload[4], 0x02);  // R2 pressed (0), L2 released (1)

    PadPacket rebuilt{};
    ASSERT_TRUE(UnpackPadPacket(payload, type, rebuilt));
    EXPECT_EQ(PadType(rebuilt), PAD_TYPE_ANALOGUE);
    EXPECT_EQ(rebuilt.Status, PAD_STATUS_PRESENT);
    EXPECT_EQ(Buttons(rebuilt), static_cast<uint16_t>(~(PAD_UP | PAD_FACE_RIGHT | PAD_R2)));
    EXPECT_EQ(int32_t{rebuilt.Analogue[ANALOGUE_STEER]}, 200);
    EXPECT_EQ(int32_t{rebuilt.Analogue[ANALOGUE_ACCELERATE]}, 255);
    EXPECT_EQ(int32_t{rebuilt.Analogue[ANALOGUE_BRAKE]}, 9);
    // The first two analogue values read as one 16-bit word: steering 200 in the low byte and
    // accelerate 255 in the high byte, 0xFFC8.
    EXPECT_EQ(uint16_t{rebuilt.AnalogueBits}, 200 | 255 << 8);

    // Every analogue-pad button survives the round trip; the others read released.
    for (uint32_t bit = 1; bit <= 0x8000; bit <<= 1) {
        // bit is 32 bits wide so that the loop can end: after 0x8000 it becomes 0x10000. In 16
        // bits it would wrap to 0 and run forever.
        PadPacket one = Pressed(static_cast<uint16_t>(bit));
        SetPadType(one, PAD_TYPE_ANALOGUE);
        PackPadPacket(one, payload, type);
        ASSERT_TRUE(UnpackPadPacket(payload, type, rebuilt));
        const uint16_t expected =
            (bit & ANALOGUE_PAD_BUTTONS) ? static_cast<uint16_t>(~bit) : 0xFFFF;
        EXPECT_EQ(Buttons(rebuilt), expected) << bit;
    }

    // No controller: ControllerType 0 and an all-0xFF packet.
    PadPacket none = IdlePadPacket();
    none.Status = PAD_STATUS_NONE;
    PackPadPacket(none, payload, type);
    EXPECT_EQ(type, PAD_TYPE_NONE);
    // Type 0 is a valid message, not an error: a machine without a controller still has to fill
    // its half of each slot. The rebuilt pad has Status 0xFF and no button pressed.
    ASSERT_TRUE(UnpackPadPacket(payload, type, rebuilt));
    EXPECT_EQ(rebuilt.Status, 0xFF);
    EXPECT_EQ(PadType(rebuilt), PAD_TYPE_NONE);
    EXPECT_EQ(Buttons(rebuilt), 0xFFFF);

    // A type of controller nobody sends.
    EXPECT_FALSE(UnpackPadPacket(payload, 7, rebuilt));
}

TEST_F(LinkTest, APadFromThePeerFillsItsHalfOfTheSlot) {
    LinkByHand();
    // Sent before this machine has filled slot 0 itself: the peer may be ahead, and its half must
    // be kept until ours arrives.
    FromPeer(PadMessage(0, 0, Pressed(PAD_FACE_DOWN | PAD_LEFT)));
    // Set to values that a good pad must change: it clears the error count and starts the timeout
    // again at TIMEOUT_TICKS.
    LinkErrors = 3;
    TimeoutCount = 2;
    ReceiveLinkMessages();
    // The slot state is made of two bits, 1 for this machine's half and 2 for the peer's; a slot
    // with both is SLOT_COMPLETE. Here only the peer's half is in.
    EXPECT_EQ(InputQueue.SlotState[0].load(), 2);
    EXPECT_EQ(Buttons(InputQueue.Slots[0][1]), static_cast<uint16_t>(~(PAD_FACE_DOWN | PAD_LEFT)));
    EXPECT_EQ(LinkErrors.load(), 0u);
    EXPECT_EQ(TimeoutCount.load(), TIMEOUT_TICKS);

    // Our tick completes it and sends our half, with the slot's sequence number.
    VBLTick();
    EXPECT_EQ(InputQueue.SlotState[0].load(), SLOT_COMPLETE);
    const std::vector<LinkPacket> sent = QueueMessages(peer.Take());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(uint32_t{sent[0].Type}, LINK_TYPE_PAD);
    EXPECT_EQ(uint32_t{sent[0].Slot}, 0u);
    EXPECT_EQ(uint32_t{sent[0].Sequence}, 0u);
    EXPECT_EQ(uint32_t{sent[0].ControllerType}, PAD_TYPE_DIGITAL);

    struct Case {
        const char* what;
        void (*before)();
    };
    const Case ignored[] = {
        {"while Suspend is set", [] { Suspend = 1; }},
        {"after the link was given up", [] { LinkAborted = 1; }},
        {"while the exchange does not run", [] { LinkRunning = 0; }},
    };
    for (const Case& c : ignored) {
        SCOPED_TRACE(c.what);
        c.before();
        FromPeer(PadMessage(1, 1, Pressed(PAD_UP)));
        ReceiveLinkMessages();
        EXPECT_EQ(InputQueue.SlotState[1].load(), SLOT_FREE);
        // All three words are put back after each row, so a row tests its own condition and not
        // one left by the row before.
        Suspend = 0;
        LinkAborted = 0;
        LinkRunning = 1;
    }
}

TEST_F(LinkTest, AStickReadAsAnAnaloguePadTravelsWithItsValues) {
    LinkByHand();
    host::ScriptJoystick(host::StandardJoystickCaps());
    InitDirectInput();
    JoyType = JOY_ANALOGUE;
    host::SetJoystickAxis(host::JOY_AXIS_X, 65535);  // full right
    host::SetJoystickAxis(host::JOY_AXIS_Y, 0);      // full forward: FACE DOWN locally
    host::SetJoystickButtons(0x01);                  // R2
    // One tick reads the stick, fills our half of slot 0 and sends it.
    VBLTick();
    // Locally the stick presses FACE DOWN; in the queue the pad has only its own buttons.
    EXPECT_EQ(Buttons(LocalPads[0].Load()) & PAD_FACE_DOWN, 0);
    const PadPacket own = InputQueue.Slots[0][0];
    EXPECT_EQ(PadType(own), PAD_TYPE_ANALOGUE);
    EXPECT_EQ(Buttons(own), static_cast<uint16_t>(~PAD_R2));
    const std::vector<LinkPacket> sent = QueueMessages(peer.Take());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(uint32_t{sent[0].ControllerType}, PAD_TYPE_ANALOGUE);
    EXPECT_EQ(sent[0].Payload[1], 255);  // steering
    EXPECT_EQ(sent[0].Payload[2], 255);  // accelerate
    EXPECT_EQ(sent[0].Payload[3], 0);    // brake
    // What the peer rebuilds from it is what this machine has in its own half.
    PadPacket rebuilt = IdlePadPacket();
    uint8_t payload[5];
    std::memcpy(payload, sent[0].Payload, sizeof payload);
    ASSERT_TRUE(UnpackPadPacket(payload, sent[0].ControllerType, rebuilt));
    EXPECT_EQ(Buttons(rebuilt), Buttons(own));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(int32_t{rebuilt.Analogue[i]}, int32_t{own.Analogue[i]});

    // In the menus the same stick makes a digital packet: every button reaches both machines.
    MenuInputMode = 1;
    // The peer's half completes slot 0 and RunInputFrames consumes it; only then can the next tick
    // fill slot 1, now with the menu's digital packet.
    FromPeer(PadMessage(0, 0, Pressed(0)));
    ReceiveLinkMessages();
    RunInputFrames(nullptr);
    VBLTick();
    const std::vector<LinkPacket> menu = QueueMessages(peer.Take());
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(uint32_t{menu[0].ControllerType}, PAD_TYPE_DIGITAL);
    MenuInputMode = 0;
    // The second InitDirectInput makes the input code notice that the stick is gone, so later
    // tests do not start with an analogue controller.
    host::RemoveScriptedJoystick();
    InitDirectInput();
}

// A press made and let go while the link stalls (the other machine's half of the previous slot
// is late, so no slot is filled) reaches the next slot, and so both machines; a press that ended
// before the slot before it does not come again.
TEST_F(LinkTest, APressMadeWhileTheLinkStallsReachesTheNextSlot) {
    LinkByHand();
    // From here WriteIndex stays at 1: the ticks go on, but no further slot is filled until the
    // peer's half of slot 0 is in. The key goes down and up again entirely within that stall.
    VBLTick();  // our half of slot 0; the peer's is late
    ASSERT_EQ(InputQueue.WriteIndex.load(), 1);
    host::SetKeyDown(KEY_ESCAPE, true);
    for (int i = 0; i < 3; ++i) VBLTick();
    host::SetKeyDown(KEY_ESCAPE, false);
    VBLTick();
    ASSERT_EQ(InputQueue.WriteIndex.load(), 1);
    // Drops what was sent during the stall, so that the single packet counted below is the one for
    // slot 1.
    peer.Take();
    FromPeer(PadMessage(0, 0, Pressed(0)));
    VBLTick();
    ASSERT_EQ(InputQueue.WriteIndex.load(), 2);
    EXPECT_EQ(Buttons(InputQueue.Slots[1][0]), static_cast<uint16_t>(~PAD_START));
    const std::vector<LinkPacket> sent = QueueMessages(peer.Take());
    ASSERT_EQ(sent.size(), 1u);
    // The payload carries the buttons low byte first; put together again they must equal what our
    // own half of slot 1 holds.
    EXPECT_EQ(sent[0].Payload[0] | sent[0].Payload[1] << 8, static_cast<uint16_t>(~PAD_START));
    FromPeer(PadMessage(1, 1, Pressed(0)));
    VBLTick();
    ASSERT_EQ(InputQueue.WriteIndex.load(), 3);
    // The remembered press was used up by slot 1. If it stayed, both machines would see START
    // pressed a second time.
    EXPECT_EQ(Buttons(InputQueue.Slots[2][0]), 0xFFFF);
}

TEST_F(LinkTest, LatePadsNeverCompleteALaterSlot) {
    LinkByHand();
    const LinkPacket first = PadMessage(0, 0, Pressed(PAD_FACE_UP));
    FromPeer(first);
    ReceiveLinkMessages();
    VBLTick();
    // Consuming the slot frees it for its next use, sixteen slots later, which is where a late
    // copy could do harm.
    ASSERT_EQ(RunInputFrames(nullptr), 1);  // slot 0 consumed and freed
    EXPECT_EQ(InputQueue.SlotState[0].load(), SLOT_FREE);

    // The same message again (the wire doubled it): the free slot stays free, and sixteen
    // slots later our half of slot 0 waits for the peer's real packet.
    FromPeer(first);
    ReceiveLinkMessages();
    EXPECT_EQ(InputQueue.SlotState[0].load(), SLOT_FREE);
    // Runs slots 1 to 15 through fill, complete and consume, so that the ring comes round to slot
    // 0. There the number it waits for is now 16, not 0.
    for (uint32_t n = 1; n < INPUT_SLOTS; ++n) {
        FromPeer(PadMessage(n, n, Pressed(PAD_UP)));
        ReceiveLinkMessages();
        VBLTick();
        ASSERT_EQ(RunInputFrames(nullptr), 1) << n;
    }
    FromPeer(first);                              // a copy from sixteen slots ago
    FromPeer(PadMessage(0, 3, Pressed(PAD_UP)));  // a number this slot does not wait for
    ReceiveLinkMessages();
    VBLTick();
    // Only our own half is in: the copies with sequence 0 and 3 name the right slot but the wrong
    // round. Had one been taken, this machine would have stepped on old input while the peer used
    // its new pad.
    EXPECT_EQ(InputQueue.SlotState[0].load(), 1);
    EXPECT_EQ(LinkSlotSequence[0].load(), 16u);
    FromPeer(PadMessage(0, 16, Pressed(PAD_R1)));
    ReceiveLinkMessages();
    EXPECT_EQ(InputQueue.SlotState[0].load(), SLOT_COMPLETE);
    EXPECT_EQ(Buttons(InputQueue.Slots[0][1]), static_cast<uint16_t>(~PAD_R1));
}

TEST_F(LinkTest, ResendRequests) {
    LinkByHand();
    VBLTick();  // our half of slot 0 goes out
    (void)peer.Take();

    // For the slot we have not produced yet: ignored. For slot 0: our half again.
    FromPeer(QueueMessage(LINK_TYPE_RESEND, 1, 1));
    FromPeer(QueueMessage(LINK_TYPE_RESEND, 0, 0));
    ReceiveLinkMessages();
    std::vector<LinkPacket> answers = QueueMessages(peer.Take());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(uint32_t{answers[0].Type}, LINK_TYPE_PAD);
    EXPECT_EQ(uint32_t{answers[0].Slot}, 0u);
    EXPECT_EQ(uint32_t{answers[0].Sequence}, 0u);
    EXPECT_EQ(Count(" 0: 1"), 2);  // the queue states, printed for each request
    EXPECT_EQ(Count(" 1: 0 > "), 2);

    // The exchange not running: the answer says so, and the peer's errors end.
    LinkRunning = 0;
    FromPeer(QueueMessage(LINK_TYPE_RESEND, 0, 0));
    ReceiveLinkMessages();
    answers = QueueMessages(peer.Take());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(uint32_t{answers[0].Type}, LINK_TYPE_NOT_RUNNING);
    // The peer is there but not exchanging, so its silence must not count towards a dead link. The
    // message clears the errors and sets a countdown of 30.
    LinkErrors = 4;
    FromPeer(answers[0]);
    ReceiveLinkMessages();
    EXPECT_EQ(LinkErrors.load(), 0u);
    EXPECT_EQ(PeerIdleCountdown.load(), 30u);
    LinkRunning = 1;

    // A late peer is asked for slot 0 again every eighth tick; ten errors and the link is dead.
    std::vector<int> asked;
    // The error count was cleared above, so 80 ticks with a request at every eighth make ten
    // errors, just enough to reach LINK_DEAD_ERRORS. Nothing the peer sends in between resets it.
    for (int tick = 1; tick <= 80; ++tick) {
        VBLTick();
        for (const LinkPacket& p : QueueMessages(peer.Take()))
            if (p.Type == LINK_TYPE_RESEND && p.Slot == 0 && p.Sequence == 0) asked.push_back(tick);
    }
    EXPECT_EQ(asked, (std::vector<int>{8, 16, 24, 32, 40, 48, 56, 64, 72, 80}));
    EXPECT_EQ(LinkErrors.load(), LINK_DEAD_ERRORS);
}

TEST_F(LinkTest, MalformedMessagesChangeNothing) {
    LinkByHand();
    host::PlayerId stranger = 0;
    // A second player on the peer's side: its messages are delivered like the others, but its id
    // is not OtherPlayerId. The two receives that follow clear the notices of its creation, so
    // they do not mix with the rows below.
    ASSERT_EQ(peer.service().CreatePlayer(stranger, "Stranger"), host::DP_OK);
    (void)QueueMessages(peer.Take());
    ReceiveLinkMessages();  // the stranger's creation
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        host::PlayerId from;  // 0: the peer's player
    };
    auto bytesOf = [](const LinkPacket& p) {
        const auto* b = reinterpret_cast<const uint8_t*>(&p);
        return std::vector<uint8_t>(b, b + sizeof p);
    };
    const LinkPacket pad = PadMessage(0, 0, Pressed(PAD_UP));
    std::vector<uint8_t> shortPad = bytesOf(pad);
    shortPad.pop_back();
    std::vector<uint8_t> longPad = bytesOf(pad);
    longPad.push_back(0);
    std::vector<uint8_t> otherClass = bytesOf(pad);
    // Changes the low byte of Class, which comes first, to a number that is neither the queue's
    // nor the mailbox's. Size and sender stay right, so only the class can cause the refusal.
    otherClass[0] = 52;
    LinkPacket slot16 = pad;
    slot16.Slot = 16;
    LinkPacket slotHuge = pad;
    // The largest value a slot can have: a check made on a signed number would see -1 and let it
    // pass as smaller than 16.
    slotHuge.Slot = 0xFFFFFFFF;
    LinkPacket resend16 = QueueMessage(LINK_TYPE_RESEND, 16, 0);
    LinkPacket strangeType = pad;
    strangeType.ControllerType = 7;
    std::vector<uint8_t> oversized(3000, 0);
    oversized[0] = LINK_CLASS_MAILBOX;
    // Class and key take four bytes each, so 8 is the shortest mailbox message; with 7 the key
    // would be read past its end.
    std::vector<uint8_t> shortMail(7, 0);
    shortMail[0] = LINK_CLASS_MAILBOX;
    const Case cases[] = {
        {"short", shortPad, 0},
        {"long", longPad, 0},
        {"wrong class", otherClass, 0},
        {"wrong sender", bytesOf(pad), stranger},
        {"slot 16", bytesOf(slot16), 0},
        {"slot 0xFFFFFFFF", bytesOf(slotHuge), 0},
        {"resend of slot 16", bytesOf(resend16), 0},
        {"unknown controller", bytesOf(strangeType), 0},
        {"oversized", oversized, 0},
        {"a mailbox message without its key", shortMail, 0},
        {"nothing at all", {}, 0},
        {"a class alone", {50, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::PlayerId from = c.from ? c.from : peer.id();
        ASSERT_EQ(peer.service().Send(from, OurPlayerId.load(), 0, c.bytes.data(),
                                      static_cast<uint32_t>(c.bytes.size())),
                  host::DP_OK);
        // A good message behind it is still taken in: nothing stalls the receive step.
        const LinkPacket note = QueueMessage(LINK_TYPE_STATUS);
        // The note that follows sets this countdown to 60, so starting from 0 shows that it really
        // was reached behind the malformed message.
        StatusNoteCountdown = 0;
        FromPeer(note);
        // Only a good pad or a not-running message clears the errors. If the count is still 5
        // afterwards, the malformed message was not mistaken for a sign of life.
        LinkErrors = 5;
        ReceiveLinkMessages();
        for (const auto& state : InputQueue.SlotState) EXPECT_EQ(state.load(), SLOT_FREE);
        for (bool full : Link.MailboxFull) EXPECT_FALSE(full);
        EXPECT_EQ(LinkErrors.load(), 5u);
        EXPECT_EQ(StatusNoteCountdown.load(), 60u);
        EXPECT_TRUE(QueueMessages(peer.Take()).empty());  // nothing answered
        EXPECT_EQ(Link.link.load(), 1);
        EXPECT_EQ(LinkAborted.load(), 0u);
    }
    EXPECT_TRUE(Printed("LR: 'Gigantic bit of data' error."));
    EXPECT_TRUE(Printed("LR: bad input data."));
}

TEST_F(LinkTest, TheMailboxKeepsTheNewestMessageOfEachSlot) {
    LinkByHand();
    // Layout of a mailbox message: the class in bytes 0 to 3, the key in bytes 4 to 7, then the
    // contents, here a fill byte by which the message can be recognised. size must be at least 8
    // for the two copies to fit.
    auto mail = [&](uint32_t key, uint8_t fill, uint32_t size) {
        std::vector<uint8_t> m(size, fill);
        const uint32_t mailboxClass = LINK_CLASS_MAILBOX;
        std::memcpy(&m[0], &mailboxClass, 4);
        std::memcpy(&m[4], &key, 4);
        ASSERT_EQ(peer.Send(m.data(), size), host::DP_OK);
    };
    std::vector<uint8_t> taken(MAILBOX_SLOT_SIZE);
    auto key = [&] {
        uint32_t k;
        std::memcpy(&k, &taken[4], 4);
        return k;
    };

    // Keys 5 and 21 share a slot: the later replaces the earlier.
    mail(5, 0x55, 100);
    mail(21, 0x21, 2048);
    ReceiveLinkMessages();
    // The message for key 5 is gone although nobody took it, and asking for it must not return the
    // one for key 21. So the stored key is compared, not only the slot it leads to.
    EXPECT_EQ(TakeMessage(5, taken.data()), 0);
    EXPECT_NE(FindMessage(21), nullptr);
    ASSERT_EQ(TakeMessage(21, taken.data()), 1);
    EXPECT_EQ(key(), 21u);
    EXPECT_EQ(taken[2047], 0x21);
    EXPECT_EQ(TakeMessage(21, taken.data()), 0);  // taken once only
    EXPECT_EQ(FindMessage(21), nullptr);

    // Key 256 taken: its slot does not hold key 256 (nor 0) afterwards.
    mail(256, 0x01, 8);
    ReceiveLinkMessages();
    // Taking a message must mark its slot empty, not merely change the stored key: key 0 is a key
    // one can ask for too, and must not match a slot that has been emptied.
    ASSERT_EQ(TakeMessage(256, taken.data()), 1);
    EXPECT_EQ(TakeMessage(256, taken.data()), 0);
    EXPECT_EQ(TakeMessage(0, taken.data()), 0);

    // A new message with the key again can be taken again; a queue reset empties the mailbox.
    mail(5, 0x66, 64);
    ReceiveLinkMessages();
    ResetInputQueue();
    EXPECT_EQ(TakeMessage(5, taken.data()), 0);
    mail(5, 0x66, 64);
    ReceiveLinkMessages();
    ASSERT_EQ(TakeMessage(5, taken.data()), 1);
    EXPECT_EQ(taken[63], 0x66);
    // 0x21 is the fill byte of the earlier message for key 21. Bytes behind the length of a
    // message are therefore left-overs, and a reader must not take them as part of it.
    EXPECT_EQ(taken[64], 0x21);  // what the slot held behind the message stays
}

TEST_F(LinkTest, SystemMessages) {
    LinkByHand();
    struct Case {
        const char* what;
        uint32_t type;
        const char* printed;
        uint32_t aborted;
    };
    const Case cases[] = {
        {"player destroyed", host::DPSYS_DESTROYPLAYERORGROUP,
         "Destroy player or group. Aborting link.", 1},
        {"player deleted from a group", host::DPSYS_DELETEPLAYERFROMGROUP,
         "Delete player from group. Aborting link.", 1},
        {"player created", host::DPSYS_CREATEPLAYERORGROUP, "Create player or group.", 0},
        {"player added to a group", host::DPSYS_ADDPLAYERTOGROUP, "Add player to group.", 0},
        {"session lost", host::DPSYS_SESSIONLOST, "Session lost.", 0},
        {"host", host::DPSYS_HOST, "Host.", 0},
        {"something else", 0x777, "Unknown system message. (Liar.)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LinkAborted = 0;
        messages.clear();
        host::SystemMessage m{};
        m.Type = c.type;
        HandleLinkSystemMessage(reinterpret_cast<const uint8_t*>(&m), sizeof m);
        // Compares the whole list, so each system message prints exactly one line. Only the two
        // that mean a player has gone set LinkAborted; a lost session on its own does not.
        EXPECT_EQ(messages, std::vector<std::string>{c.printed});
        EXPECT_EQ(LinkAborted.load(), c.aborted);
    }
    // No data at all: the length must be checked before the type is read. Nothing is expected
    // afterwards except that the call returns.
    HandleLinkSystemMessage(nullptr, 0);

    // Through the session: the peer leaving gives the link up, and the machine goes on alone.
    LinkAborted = 0;
    peer.service().Close();
    ReceiveLinkMessages();
    EXPECT_EQ(LinkAborted.load(), 1u);
    // With the link given up, our tick completes the slot without the peer's half, so the game
    // does not wait for a machine that has left.
    VBLTick();
    EXPECT_EQ(InputQueue.SlotState[0].load(), SLOT_COMPLETE);
}

// However the exchange ends while this machine's halves wait for the peer's, which will never
// come (the peer reported gone, the link given up, the link closed), the queue starts again and
// the game steps on alone, the other machine's half an idle pad.
struct LinkEnd {
    // Also becomes the last part of the test's name, where GoogleTest allows letters, digits and
    // underscores only; hence no spaces.
    const char* what;
    void (*end)();
};
const LinkEnd LINK_ENDS[] = {
    {"ThePeerReportedGone",
     [] {
         host::SystemMessage m{};
         m.Type = host::DPSYS_DESTROYPLAYERORGROUP;
         HandleLinkSystemMessage(reinterpret_cast<const uint8_t*>(&m), sizeof m);
     }},
    {"GivenUp", [] { LinkAborted = 1; }},
    {"TheLinkClosed", [] { Link.link = 0; }},
};

// GoogleTest finds this by its name and argument type, and then shows the readable name of a
// parameter instead of its raw bytes.
void PrintTo(const LinkEnd& end, std::ostream* os) {
    *os << end.what;
}

class LinkEndTest : public LinkTest, public ::testing::WithParamInterface<LinkEnd> {};

TEST_P(LinkEndTest, AnExchangeThatEndsWithHalvesWaitingGoesOnAlone) {
    LinkByHand();
    // The first tick fills our half of slot 0, the next two find it still waiting and fill
    // nothing; the state is then 1 with WriteIndex at 1.
    for (int i = 0; i < 3; ++i) VBLTick();  // our half of slot 0; the peer is silent
    ASSERT_EQ(InputQueue.SlotState[0].load(), 1);
    ASSERT_EQ(InputQueue.WriteIndex.load(), 1);
    GetParam().end();
    for (int i = 0; i < 3; ++i) VBLTick();
    // Static so that the lambda can count without a capture. It keeps its value from one parameter
    // to the next, so it is set to 0 each time.
    static int steps;
    steps = 0;
    // Three ticks after the end give three complete slots. The half that was waiting does not add
    // a fourth, because the queue was started again.
    EXPECT_EQ(RunInputFrames([] { ++steps; }), 3);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(Buttons(CurrentPads[1]), 0xFFFF);
    EXPECT_TRUE(Printed("The link has ended: the input queue starts again alone"));
}

// Player 1 paused; then the exchange ends without anyone pressing a key: the race stays paused
// through the queue's restart, and this machine's own START still resumes it.
TEST_P(LinkEndTest, APauseOutlivesTheEndOfTheExchange) {
    LinkByHand();
    for (int i = 0; i < 3; ++i) VBLTick();
    ASSERT_EQ(InputQueue.SlotState[0].load(), 1);
    // Set directly, as a pause made by player 1 would leave it. The queue's restart clears the
    // input slots, but must not touch this word.
    PauseState = 1;
    GetParam().end();
    for (int i = 0; i < 3; ++i) VBLTick();
    ASSERT_TRUE(Printed("The link has ended: the input queue starts again alone"));
    RunInputFrames(nullptr);
    EXPECT_EQ(PauseState, 1);
    // A whole press, down for one tick and up for the next, so that the slots hold both changes.
    // START held or bouncing over more ticks could toggle the pause twice.
    host::SetKeyDown(KEY_ESCAPE, true);
    VBLTick();
    host::SetKeyDown(KEY_ESCAPE, false);
    VBLTick();
    VBLTick();
    RunInputFrames(nullptr);
    EXPECT_EQ(PauseState, 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, LinkEndTest, ::testing::ValuesIn(LINK_ENDS),
                         [](const ::testing::TestParamInfo<LinkEnd>& end) {
                             return std::string(end.param.what);
                         });

TEST_F(LinkTest, HandshakeMessages) {
    LinkByHand();
    Link.RecordChecksum = 1234;
    Link.Seed = 1;
    // Each row sets the role, whether the handshake is active and the handshake word, then
    // receives one message with seed 99. A word of 6 means still waiting for the answer; the
    // answer, type 7, brings it to 0, while a request leaves it as it was. A request is answered
    // even after the start, in case the peer missed the first answer, but then neither seed nor
    // start delay may change.
    struct Case {
        const char* what;
        uint16_t machine;
        uint32_t active;
        uint16_t word;
        uint32_t type;
        uint32_t checksum;
        uint16_t startDelay;  // after
        uint16_t wordAfter;
        uint32_t answers;  // type 7 messages sent
        uint32_t refused;
        uint32_t seed;
    };
    const Case cases[] = {
        {"a request while waiting", 1, 1, 6, 6, 1234, 10, 6, 1, 0, 99},
        {"a request while settling", 1, 1, 0, 6, 1234, 10, 0, 1, 0, 99},
        {"a request after the start", 1, 0, 0, 6, 1234, 0, 0, 1, 0, 1},
        {"the answer while waiting", 1, 1, 6, 7, 1234, 10, 0, 0, 0, 99},
        {"an answer after the start", 1, 0, 0, 7, 1234, 0, 0, 0, 0, 1},
        {"the server keeps its seed", 0, 1, 6, 7, 1234, 10, 0, 0, 0, 1},
        {"a request of other records", 1, 1, 6, 6, 999, 0, 6, 1, 1, 1},
        {"an answer of other records", 1, 1, 6, 7, 999, 0, 6, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MachineNumber = c.machine;
        HandshakeActive = c.active;
        // The words the message may change are set again for each row, since the row before may
        // have taken the seed 99 or a start delay of 10.
        HandshakeRefused = 0;
        Link.HandshakeWord = c.word;
        Link.Seed = 1;
        StartDelay = 0;
        LinkPacket p = QueueMessage(c.type);
        p.Seed = 99;
        p.RecordChecksum = c.checksum;
        FromPeer(p);
        ReceiveLinkMessages();
        EXPECT_EQ(StartDelay.load(), c.startDelay);
        EXPECT_EQ(Link.HandshakeWord.load(), c.wordAfter);
        EXPECT_EQ(HandshakeRefused.load(), c.refused);
        EXPECT_EQ(Link.Seed.load(), c.seed);
        const std::vector<LinkPacket> sent = QueueMessages(peer.Take());
        // A request with another checksum is answered as well, and with our own checksum: that is
        // how the peer learns of the difference and refuses too, instead of waiting for its time
        // limit.
        ASSERT_EQ(sent.size(), c.answers);
        for (const LinkPacket& a : sent) {
            EXPECT_EQ(uint32_t{a.Type}, LINK_TYPE_HANDSHAKE_ANSWER);
            EXPECT_EQ(uint32_t{a.RecordChecksum}, 1234u);
        }
    }
    // A replay playing back answers no request.
    std::vector<uint8_t> buffer(64);
    InitReplayBuffer(buffer.data(), 64);
    ReplayMode = REPLAY_PLAYBACK;
    HandshakeActive = 1;
    FromPeer(QueueMessage(LINK_TYPE_HANDSHAKE));
    ReceiveLinkMessages();
    EXPECT_TRUE(QueueMessages(peer.Take()).empty());
    // The replay is switched off and its buffer taken away before the local vector is destroyed,
    // so no pointer into it remains.
    ReplayMode = REPLAY_OFF;
    InitReplayBuffer(nullptr, 0);
    StartDelay = 0;
}

TEST_F(LinkTest, CloseLinkDestroysOurPlayer) {
    LinkByHand();
    CloseLink();
    EXPECT_TRUE(Printed("Destroying player ..."));
    EXPECT_TRUE(Printed("DESTROYED!"));
    EXPECT_EQ(Link.link.load(), 0);
    EXPECT_EQ(OurPlayerId.load(), 0u);
    bool gone = false;
    // The peer must be told that our player is gone; it is this notice that makes a real machine
    // on the other side set LinkAborted and go on alone.
    for (const Received& r : peer.Take())
        gone = gone || r.SystemType() == host::DPSYS_DESTROYPLAYERORGROUP;
    EXPECT_TRUE(gone);
    EXPECT_TRUE(DPlayExists());  // the object stays for a further attempt
}

TEST_F(LinkTest, SendFailuresAreReported) {
    LinkByHand();
    // One byte over the limit: 8192 is the largest message, and the printed line names the size
    // that was asked for, 8193.
    std::vector<uint8_t> big(host::LINK_MAX_MESSAGE + 1, 0);
    EXPECT_EQ(SendLinkPacket(big.data(), static_cast<uint32_t>(big.size()), LINK_CLASS_MAILBOX),
              host::DPERR_SENDTOOBIG);
    EXPECT_TRUE(Printed("SEND: Cannot send 8193 bytes in one go."));
    // An id of 0 stands for no player, so there is nobody to send to.
    OtherPlayerId = 0;
    EXPECT_EQ(SendLinkPacket(big.data(), 8, LINK_CLASS_MAILBOX), host::DPERR_INVALIDPLAYER);
    EXPECT_TRUE(Printed("SEND: Invalid player."));
    // OtherPlayerId is still 0, yet the error changes from invalid player to invalid object: after
    // CloseLink the closed link is reported ahead of the missing player.
    CloseLink();
    EXPECT_EQ(SendLinkPacket(big.data(), 8, LINK_CLASS_MAILBOX), host::DPERR_INVALIDOBJECT);
    EXPECT_TRUE(Printed("SEND: Invalid object."));
}

// The peer reads the classes and types by their numbers.
TEST(LinkNumbers, TheClassesAndTypesAreThoseThePeerReads) {
    // These numbers go over the wire, so the peer's side is written out as plain figures.
    // Renumbering a constant would still compile and the other tests would still agree with
    // themselves, but a machine with the old numbers would no longer understand this one.
    const struct {
        uint32_t ours, peers;
    } numbers[] = {
        {LINK_CLASS_QUEUE, 50},    {LINK_CLASS_MAILBOX, 51},        {LINK_TYPE_RESEND, 3},
        {LINK_TYPE_PAD, 4},        {LINK_TYPE_HANDSHAKE, 6},        {LINK_TYPE_HANDSHAKE_ANSWER, 7},
        {LINK_TYPE_STATUS, 13},    {LINK_TYPE_NOT_RUNNING, 14},
    };
    for (const auto& n : numbers) EXPECT_EQ(n.ours, n.peers);
}

}  // namespace
