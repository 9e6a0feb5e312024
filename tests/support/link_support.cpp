// The link tests' shared helpers.
#include "tests/support/link_support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "platform/input_queue.h"
#include "platform/link.h"

namespace testing_support {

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

uint32_t Received::SystemType() const {
    if (from != host::DPID_SYSMSG || bytes.size() < 4) return 0;
    uint32_t type = 0;
    std::memcpy(&type, bytes.data(), 4);
    return type;
}

Received ReceiveOne(host::LinkService& service, uint32_t bufferSize) {
    Received r;
    r.bytes.resize(bufferSize);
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
        if (r.result != host::DP_OK) return all;
        all.push_back(std::move(r));
    }
}

host::PlayerId HostByHand(std::shared_ptr<host::LinkService> service) {
    UseDPlayObject(std::move(service));
    host::PlayerId id = 0;
    if (DPlayCreateSession(LINK_SESSION_NAME, 2, 0) != host::DP_OK ||
        DPlayCreatePlayer(id, "Server") != host::DP_OK)
        throw std::runtime_error("no session by hand");
    OurPlayerId = id;
    return id;
}

void LinkedByHand(uint16_t machine, host::PlayerId other) {
    OtherPlayerId = other;
    ClearInputQueue();
    MachineNumber = machine;
    Link.link = 1;
    LinkRunning = 1;
    ResetInputQueue();
}

namespace {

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
    other_ = 0;
    service_->EnumPlayers(RemotePlayer, &other_, host::DPENUMPLAYERS_REMOTE);
}

uint32_t PeerMachine::Send(const void* data, uint32_t size) {
    if (other_ == 0) FindOther();
    return service_->Send(id_, other_, 0, data, size);
}

}  // namespace testing_support
