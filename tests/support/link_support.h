// What the link tests share: a free UDP port, and receiving from a link service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/link.h"

namespace testing_support {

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

}  // namespace testing_support
