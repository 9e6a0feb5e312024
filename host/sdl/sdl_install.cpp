// The sdl back end's parts, handed to the rest of the host.
#include "host/sdl/sdl_install.h"

#include "host/host_internal.h"
#include "host/sdl/sdl_backend.h"
#include "host/sdl/sdl_joystick.h"
#include "host/sound_internal.h"

namespace host {

void InstallSdlBackend() {
    detail::Sdl() = detail::SdlParts{
        .backend = &detail::SdlBackend(),
        .videoWorks = detail::SdlVideoWorks,
        .joystickCount = sdl::JoystickCount,
        .joystickCaps = sdl::JoystickCaps,
        .readJoystick = sdl::ReadJoystick,
        .closeJoystick = sdl::CloseJoystick,
        .syncSound = sdl::SyncSoundOutput,
    };
}

}  // namespace host
