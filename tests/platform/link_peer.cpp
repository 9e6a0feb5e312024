// kestrel-link-peer: one machine of a link, on the platform layer and the headless host, for the
// test that starts two of them. It links over UDP on the loopback address (the port of the host's
// link-port setting), takes SLOTS input slots as the front end does, printing each one, and ends.
//
//   kestrel-link-peer server|client SLOTS [LAPS]
//
// Prints "hosting" once a server waits for its mate, "linked M SEED" once linked, one line per
// slot ("slot N TYPE0 BUTTONS0 TYPE1 BUTTONS1", hexadecimal), then "done". A set-up that fails
// prints "failed: REASON" and ends with status 2; bad arguments end with status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/clock.h"
#include "host/headless/link_controls.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "host/link.h"
#include "platform/control_words.h"
#include "platform/game_record.h"
#include "platform/input.h"
#include "platform/input_queue.h"
#include "platform/input_tick.h"
#include "platform/key_presets.h"
#include "platform/link.h"
#include "platform/replay.h"

namespace {

int gSlots = 0;
bool gServer = false;

void PrintSlot() {
    std::printf("slot %d %x %04x %x %04x\n", gSlots, unsigned{PadType(CurrentPads[0])},
                unsigned{CurrentPads[0].Buttons}, unsigned{PadType(CurrentPads[1])},
                unsigned{CurrentPads[1].Buttons});
    ++gSlots;
}

// This machine's player: keys held and let go in a pattern of its own.
void Play(int slot) {
    static const uint8_t keys[] = {KEY_UP,     KEY_DOWN,  KEY_LEFT, KEY_RIGHT,
                                   KEY_RETURN, KEY_PRIOR, KEY_NEXT};
    const int period = gServer ? 5 : 7;
    for (size_t k = 0; k < sizeof keys; ++k)
        host::SetKeyDown(keys[k], ((slot / period + static_cast<int>(k)) % 3) == 0);
}

int Fail() {
    std::printf("failed: %s\n", LinkFailureText(LinkFailure.load()));
    std::fflush(stdout);
    StopVBL();
    DPlayRelease();
    host::Stop();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "server") != 0 && std::strcmp(argv[1], "client") != 0)) {
        std::fprintf(stderr, "usage: kestrel-link-peer server|client SLOTS [LAPS]\n");
        return 1;
    }
    gServer = std::strcmp(argv[1], "server") == 0;
    const int slots = std::atoi(argv[2]);
    const int laps = argc > 3 ? std::atoi(argv[3]) : 50;

    // The host's settings from the environment (the link port above all), headless on the real
    // clock.
    const char* programName[] = {argv[0]};
    host::Settings settings;
    std::string error;
    if (host::ParseSettings(1, programName, settings, error) != host::ParseResult::Run) {
        std::fprintf(stderr, "kestrel-link-peer: %s\n", error.c_str());
        return 1;
    }
    settings.backend = host::Backend::Headless;
    settings.backendChosen = true;
    settings.fastClock = false;
    settings.endIdleHeadlessRun = false;
    if (!host::Start(settings)) return 1;
    host::SetLinkProviders({{host::UDP_LINK_PROVIDER, "UDP on the loopback address", 1, 0, [] {
                                 host::UdpLinkOptions options;
                                 options.port = host::CurrentSettings().linkPort;
                                 options.loopbackOnly = true;
                                 return std::shared_ptr<host::LinkService>(
                                     host::CreateUdpLink(options));
                             }}});

    // The tick's inputs: the keyboard as the menus read it.
    InitDirectInput();
    host::AcquireKeyboard();
    KeyboardAcquired = 1;
    ControlMode = CONTROL_KEYBOARD;
    MenuInputMode = 1;
    ProgramPhase = PHASE_FRONT_END;
    SetReplayMode(REPLAY_OFF, 1);

    GameRecord record{};
    Record = &record;
    record.RandomSeed = gServer ? 1111 : 2222;
    record.Laps = static_cast<uint8_t>(laps);

    ListServices();
    if (ServiceCreated.load() != 1) return 1;
    Link.Seed = record.RandomSeed;
    Link.RecordChecksum = RaceRecordChecksum(record);
    TrapVBL();

    Link.link = -1;
    if (OpenLink(0) != 1) return Fail();
    if (Link.link.load() == -1) {
        std::printf("hosting\n");
        std::fflush(stdout);
        int32_t result = 0;
        while ((result = PollForMate()) == 0) host::SleepMs(16);
        if (result != 1) return Fail();
    }
    record.RandomSeed = static_cast<uint16_t>(Link.Seed.load());
    std::printf("linked %u %u\n", unsigned{MachineNumber.load()}, unsigned{record.RandomSeed});
    std::fflush(stdout);

    // The front end's frames: one slot each.
    int stalls = 0;
    while (gSlots < slots && Link.link.load() == 1 && LinkAborted.load() == 0 && stalls < 3) {
        Play(gSlots);
        if (WaitNextInputSlot() != 1) {
            ++stalls;
            continue;
        }
        WaitInputFrame(PrintSlot);
    }
    std::printf("done\n");
    std::fflush(stdout);
    // A little longer, so that the other machine's last requests are answered.
    const uint32_t until = host::TimeMs() + 300;
    while (host::TimeMs() < until && LinkAborted.load() == 0) host::SleepMs(10);
    CloseLink();
    StopVBL();
    DPlayRelease();
    host::Stop();
    return gSlots >= slots ? 0 : 3;
}
