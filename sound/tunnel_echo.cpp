// The tunnel echo of the race.
#include "sound/tunnel_echo.h"

#include "sound/voices.h"

// Ramps the reverb in and out of tunnels, one step a call: entering gives depths 16, 32 and 48,
// leaving gives 32, 16 and then off.
int32_t TunnelEchoLevel = 0;

namespace {

constexpr int32_t TUNNEL_ECHO_TOP = 48;
constexpr int32_t TUNNEL_ECHO_STEP = 16;

}  // namespace

void UpdateTunnelEcho(bool inTunnel) {
    if (inTunnel && TunnelEchoLevel < TUNNEL_ECHO_TOP) {
        // Only the step up from 0 switches the reverb on.
        if (TunnelEchoLevel == 0) TurnReverbOn();
        TunnelEchoLevel += TUNNEL_ECHO_STEP;
        SetReverbDepth(TunnelEchoLevel);
    } else if (!inTunnel && TunnelEchoLevel > 0) {
        TunnelEchoLevel -= TUNNEL_ECHO_STEP;
        if (TunnelEchoLevel == 0) {
            TurnReverbOff();
        } else {
            SetReverbDepth(TunnelEchoLevel);
        }
    }
}
