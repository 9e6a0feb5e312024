// The link tests' shared helpers.
#include "tests/support/link_support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace testing_support {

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

}  // namespace testing_support
