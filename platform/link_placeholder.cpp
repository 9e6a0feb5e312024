// Stand-ins for the link until it exists: never linked, nothing sent or received.
#include "platform/link.h"

LinkRecord Link;
std::atomic<uint32_t> LinkRunning{0};
std::atomic<uint32_t> LinkAborted{0};
std::atomic<uint16_t> MachineNumber{0};

void ReceiveLinkMessages() {}
void SendPadPacket(const PadPacket&, uint16_t) {}
void SendResendRequest(uint16_t) {}
void ReceiveCarStates() {}
void SendCarStates() {}
