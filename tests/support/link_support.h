// What the link tests share: a free UDP port, receiving from a link service, and a program of a
// link run as a process of its own.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/link.h"

namespace testing_support {

// The link's words as at a fresh start: no link, no session object, no players, no failure,
// the default time limits, the poll countdown full, the mailbox empty, no car-state exchange.
void ResetLinkWords();

// This machine as the set-up leaves a server, by hand: the service is its session object, it has
// created the session and its player "Server" (OurPlayerId); the player's id is returned.
host::PlayerId HostByHand(std::shared_ptr<host::LinkService> service);

// The words the link start leaves, by hand: the other machine's player, this machine's number,
// linked and running, messages waiting dropped, the queue empty.
void LinkedByHand(uint16_t machine, host::PlayerId other);

// A UDP port that nothing on this machine uses at the moment (the system's choice), so that
// tests running at once never meet on one port.
uint16_t FreeUdpPort();

// One message taken from a service.
struct Received {
    uint32_t result = 0;
    host::PlayerId from = 0;
    host::PlayerId to = 0;
    std::vector<uint8_t> bytes;
    uint32_t size = 0;  // as Receive reported it (the size needed on DPERR_BUFFERTOOSMALL)
    // The system message's type, when it is one (0 otherwise).
    uint32_t SystemType() const;
};
Received ReceiveOne(host::LinkService& service, uint32_t bufferSize = host::LINK_MAX_MESSAGE);

// Every message waiting now.
std::vector<Received> ReceiveAll(host::LinkService& service);

// The other machine of a link test, played by the test through one side of a pair (or any
// service): it hosts or joins, has one player, and sends and takes raw messages.
class PeerMachine {
public:
    explicit PeerMachine(std::shared_ptr<host::LinkService> service)
        : service_(std::move(service)) {}
    // Creates the session with its player "Server".
    void Host();
    // Finds and joins the session, with its player "Client".
    void Join();
    host::PlayerId id() const { return id_; }
    host::LinkService& service() { return *service_; }
    // A message from its player to the other machine's (the one player it knows there).
    uint32_t Send(const void* data, uint32_t size);
    // Every message waiting, system messages included.
    std::vector<Received> Take() { return ReceiveAll(*service_); }
    host::PlayerId other() const { return other_; }
    // Looks up the other machine's player (after it was created).
    void FindOther();

private:
    std::shared_ptr<host::LinkService> service_;
    host::PlayerId id_ = 0;
    host::PlayerId other_ = 0;
};

// One machine of a link as a process of its own: the program with its arguments, the link port in
// KESTREL_LINK_PORT (and no other KESTREL_ setting of the test's environment), its standard output
// and error on one pipe. Killed when the object goes.
class LinkProcess {
public:
    LinkProcess(const std::string& program, const std::vector<std::string>& args, uint16_t port);
    ~LinkProcess();
    LinkProcess(const LinkProcess&) = delete;
    LinkProcess& operator=(const LinkProcess&) = delete;
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads what is there, waiting up to ms; false at the end of its output.
    bool Read(int ms);
    // True when the output has this line, whole.
    bool Has(const std::string& line) const;
    // True when the output has a line that starts with prefix.
    bool HasLineStarting(const std::string& prefix) const;
    // Its exit status once it has ended (waits up to ms, reading), 128 when a signal ended it, or
    // -1 when it still runs.
    int Status(int ms);
    // Sends it a signal (SIGSTOP, SIGCONT, SIGKILL); false when it has ended.
    bool Signal(int signal);
    // The lines of its output that start with prefix.
    std::vector<std::string> Lines(const std::string& prefix) const;
    // Its output from the first line that starts with prefix to the end (empty without one).
    std::string From(const std::string& prefix) const;
    const std::string& text() const { return text_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

// Reads both processes until each one's output passes the test or the time runs out (either one
// ending counts as its last word); true when both passed.
bool ReadBothUntil(LinkProcess& a, LinkProcess& b, int seconds,
                   bool (*done)(const LinkProcess& process));

}  // namespace testing_support
