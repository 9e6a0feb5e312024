// The link tests' shared helpers.
#include "tests/support/link_support.h"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "host/headless/link_controls.h"
#include "platform/input_queue.h"
#include "platform/link.h"

// Puts the process's own link state into known conditions, plays the second machine in-process
// over a LinkService, and runs whole programs as children whose output is collected. HostByHand
// and LinkedByHand write the global link words, while PeerMachine keeps its ids to itself and
// talks to its service directly. LinkProcess adds to text_ only when Read runs, directly or
// through Status and ReadBothUntil, so Has, Lines and From answer for what has been read so far
// and do not wait.
extern char** environ;

namespace testing_support {

// The release and the provider reset come first, so whatever those calls leave in the words below
// is overwritten by the plain assignments.
void ResetLinkWords() {
    DPlayRelease();
    host::ResetLinkProviders();
    Link.link = 0;
    Link.HandshakeWord = 0;
    Link.Seed = 0;
    Link.RecordChecksum = 0;
    std::memset(&Link.SendPacket, 0, sizeof Link.SendPacket);
    std::memset(&Link.RecvPacket, 0, sizeof Link.RecvPacket);
    for (bool& full : Link.MailboxFull) full = false;
    LinkRunning = 0;
    LinkAborted = 0;
    MachineNumber = 0;
    ServiceCreated = 0;
    OurPlayerId = 0;
    OtherPlayerId = 0;
    // Only the first character is cleared: the name reads as an empty string, though older
    // characters may remain behind it.
    OtherPlayerName[0] = 0;
    IsServer = 0;
    RemotePlayers = 0;
    SessionsFound = 0;
    PollCountdown = POLL_COUNTDOWN_START;
    ServiceCount = 0;
    LinkTimeLimits = LinkLimits{};
    LinkCancel = 0;
    LinkFailure = LINK_FAILED_NONE;
    HandshakeActive = 0;
    HandshakeRefused = 0;
    SetCarStateExchange(nullptr, nullptr);
}

// Binding to port 0 lets the system pick a port, and getsockname then reads back which one it was.
// The socket is closed again so that the caller can bind the number itself.
uint16_t FreeUdpPort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) throw std::runtime_error("no UDP socket");
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = 0;
    socklen_t length = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        close(fd);
        throw std::runtime_error("no free UDP port");
    }
    close(fd);
    return ntohs(a.sin_port);
}

// Copies the first four bytes with memcpy because the byte vector promises no alignment for a
// 32-bit read. A message shorter than that counts as no system message.
uint32_t Received::SystemType() const {
    if (from != host::DPID_SYSMSG || bytes.size() < 4) return 0;
    uint32_t type = 0;
    std::memcpy(&type, bytes.data(), 4);
    return type;
}

Received ReceiveOne(host::LinkService& service, uint32_t bufferSize) {
    Received r;
    r.bytes.resize(bufferSize);
    // Goes in as the buffer's capacity and comes back as the size Receive reports. After a failure
    // bytes is emptied but this size is kept, so a test can still check how much room was needed.
    uint32_t size = bufferSize;
    r.result = service.Receive(r.from, r.to, host::DPRECEIVE_ALL, r.bytes.data(), size);
    r.size = size;
    r.bytes.resize(r.result == host::DP_OK ? size : 0);
    return r;
}

std::vector<Received> ReceiveAll(host::LinkService& service) {
    std::vector<Received> all;
    for (;;) {
        Received r = ReceiveOne(service);
        // Any result but DP_OK ends the loop, an error as well as an empty queue, and that last
        // result is not handed on.
        if (r.result != host::DP_OK) return all;
        all.push_back(std::move(r));
    }
}

host::PlayerId HostByHand(std::shared_ptr<host::LinkService> service) {
    // Must come first: the two DPlay calls below take no service and work on the object set here.
    UseDPlayObject(std::move(service));
    host::PlayerId id = 0;
    if (DPlayCreateSession(LINK_SESSION_NAME, 2, 0) != host::DP_OK ||
        DPlayCreatePlayer(id, "Server") != host::DP_OK)
        throw std::runtime_error("no session by hand");
    OurPlayerId = id;
    return id;
}

// Needs the other player's id, so the peer must have created its player before. ResetInputQueue
// stays last, when the machine number and both link flags already have their linked values.
void LinkedByHand(uint16_t machine, host::PlayerId other) {
    OtherPlayerId = other;
    ClearInputQueue();
    MachineNumber = machine;
    Link.link = 1;
    LinkRunning = 1;
    ResetInputQueue();
}

namespace {

// Copies the description through context into the caller's SessionDesc. A timeout or a null
// description leaves that untouched, which Join notices by its null Instance.
bool FirstSession(const host::SessionDesc* desc, uint32_t*, uint32_t flags, void* context) {
    if ((flags & host::DPESC_TIMEDOUT) || desc == nullptr) return false;
    *static_cast<host::SessionDesc*>(context) = *desc;
    return false;
}

bool RemotePlayer(host::PlayerId id, uint32_t, const char*, uint32_t, void* context) {
    *static_cast<host::PlayerId*>(context) = id;
    return false;
}

}  // namespace

void PeerMachine::Host() {
    host::SessionDesc desc;
    desc.MaxPlayers = 2;
    host::CopyLinkName(desc.Name, sizeof desc.Name, "KX Zodov Orad");
    if (service_->Open(desc, host::DPOPEN_CREATE) != host::DP_OK)
        throw std::runtime_error("the peer cannot create its session");
    if (service_->CreatePlayer(id_, "Server") != host::DP_OK)
        throw std::runtime_error("the peer cannot create its player");
}

// The session found supplies the Instance that Open joins. If the host has no player yet, other_
// stays 0 and the first Send looks again.
void PeerMachine::Join() {
    host::SessionDesc desc;
    service_->EnumSessions(0, FirstSession, &desc);
    if (desc.Instance.IsNull()) throw std::runtime_error("the peer finds no session");
    if (service_->Open(desc, host::DPOPEN_JOIN) != host::DP_OK)
        throw std::runtime_error("the peer cannot join");
    if (service_->CreatePlayer(id_, "Client") != host::DP_OK)
        throw std::runtime_error("the peer cannot create its player");
    FindOther();
}

void PeerMachine::FindOther() {
    // Cleared first, so that a search without a result leaves 0 and not the id of an earlier
    // player.
    other_ = 0;
    service_->EnumPlayers(RemotePlayer, &other_, host::DPENUMPLAYERS_REMOTE);
}

uint32_t PeerMachine::Send(const void* data, uint32_t size) {
    if (other_ == 0) FindOther();
    return service_->Send(id_, other_, 0, data, size);
}

// If the pipe fails, pid_ and out_ keep their -1, so started() is false and the other methods have
// nothing to act on.
LinkProcess::LinkProcess(const std::string& program, const std::vector<std::string>& args,
                         uint16_t port) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: both outputs are put on the pipe's write end
    // before its original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("KESTREL_", 0) != 0) env.emplace_back(*e);
    env.push_back("KESTREL_LINK_PORT=" + std::to_string(port));
    // The pointers refer into the strings of env, so env must be complete before they are taken: a
    // later push_back could move the strings.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go, or Read would never see the end of the output
    // after the child exits.
    close(fds[1]);
    out_ = fds[0];
}

LinkProcess::~LinkProcess() {
    // The check matters: kill with -1 would signal every process this user may signal. waitpid
    // then collects the child so that no zombie stays.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
}

bool LinkProcess::Read(int ms) {
    if (out_ < 0) return false;
    pollfd p{out_, POLLIN, 0};
    // A timeout counts as still open, so true does not mean that text arrived.
    if (poll(&p, 1, ms) <= 0) return true;
    char buffer[4096];
    const ssize_t n = read(out_, buffer, sizeof buffer);
    if (n <= 0) return false;
    text_.append(buffer, static_cast<size_t>(n));
    return true;
}

// The closing newline keeps a half-written line from matching. The first line is tested apart, as
// no newline precedes it: in "a\nbc\n", "a" and "bc" are found but "b" is not.
bool LinkProcess::Has(const std::string& line) const {
    return text_.rfind(line + "\n", 0) == 0 || text_.find("\n" + line + "\n") != std::string::npos;
}

bool LinkProcess::HasLineStarting(const std::string& prefix) const {
    return text_.rfind(prefix, 0) == 0 || text_.find("\n" + prefix) != std::string::npos;
}

int LinkProcess::Status(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        int status = 0;
        if (pid_ <= 0) return -1;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            // Forgotten once collected, since the system may reuse the number. A second call
            // therefore returns -1.
            pid_ = -1;
            // Takes what the process wrote before it ended, up to the end of the pipe.
            while (Read(0)) {
            }
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        if (std::chrono::steady_clock::now() > end) return -1;
        Read(10);
    }
}

bool LinkProcess::Signal(int signal) {
    return pid_ > 0 && kill(pid_, signal) == 0;
}

std::vector<std::string> LinkProcess::Lines(const std::string& prefix) const {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text_.size()) {
        const size_t end = text_.find('\n', at);
        // Without a final newline the length wraps to a huge value and substr takes the rest, so
        // an unfinished last line is included too.
        const std::string line = text_.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return lines;
}

std::string LinkProcess::From(const std::string& prefix) const {
    if (text_.rfind(prefix, 0) == 0) return text_;
    const size_t at = text_.find("\n" + prefix);
    return at == std::string::npos ? std::string() : text_.substr(at + 1);
}

bool ReadBothUntil(LinkProcess& a, LinkProcess& b, int seconds,
                   bool (*done)(const LinkProcess& process)) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool aOpen = true, bOpen = true;
    while (std::chrono::steady_clock::now() < end) {
        const bool aDone = done(a), bDone = done(b);
        if (aDone && bDone) return true;
        // A closed output fails only after done has been asked again, so text from the last read
        // still counts.
        if ((!aOpen && !aDone) || (!bOpen && !bDone)) return false;
        if (aOpen && !aDone) aOpen = a.Read(10);
        if (bOpen && !bDone) bOpen = b.Read(10);
        // A process that is done still has its output drained, so that it never blocks on it.
        if (aDone) a.Read(0);
        if (bDone) b.Read(0);
    }
    return done(a) && done(b);
}

}  // namespace testing_support
