// Voices, volume groups and sound banks.
#include "sound/voices.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/bytes.h"
#include "platform/debug.h"
#include "platform/memory_pool.h"
#include "platform/resource_set.h"
#include "sound/commentary.h"
#include "sound/commentary_tick.h"
#include "sound/menu_sounds.h"
#include "sound/sound_driver.h"

// Keeps a bank of voices over the sound driver and turns play, volume, pan and pitch requests into
// driver calls. StartSound brings the driver up and loads a bank, whose voices live in the
// caller's memory pool; StopSound has to run before that pool is reset. The level sent is the
// voice's volume scaled by its group's, so a group change is sent again to the playing voices. The
// driver's end callback shares CommentaryVoice.Channel and SpeechGap with the rest, so both are
// stored atomically.
SoundStateBlock SoundState{};
SoundStateBlock* SoundStatePointer = nullptr;
Voice* Voices = nullptr;
uint16_t BankEntryCount = 0;
uint16_t BankVoiceCount = 0;
Voice CommentaryVoice{};

namespace {

constexpr uint32_t BANK_HEADER_BYTES = 4;
constexpr uint32_t BANK_ENTRY_BYTES = 12;
constexpr uint32_t BANK_NAME_BYTES = 8;
constexpr uint16_t DEFAULT_FALLOFF = 1024;
constexpr uint16_t DEFAULT_PAN_WIDTH = 240;
constexpr uint32_t NO_SAMPLE = 0xFFFFFFFFu;  // a voice no entry filled: never plays

bool On() {
    return SoundOn.load() != 0;
}

// Volume 200 in a group at 128 gives 200 * 128 / 255 = 100. The mask keeps the index inside the
// four groups, since the nibble could hold up to 15.
int32_t Level(const Voice& voice) {
    return voice.Volume * SoundState.GroupVolume[voice.Group() & 3] / 255;
}

uint8_t StartFlags(const Voice& voice) {
    return static_cast<uint8_t>((voice.Priority << 3) | voice.ExtraFlags | voice.Flags());
}

// Leaves out the voice's own play flags, so only ExtraFlags and the priority in bit 3 reach a
// one-shot start.
uint8_t OnceFlags(const Voice& voice) {
    return static_cast<uint8_t>((voice.Priority << 3) | voice.ExtraFlags);
}

void SendLevel(Voice& voice) {
    SetChannelVolume(voice.Channel, Level(voice));
}

// Re-levels the playing voices of a group (every group: -1) that hold a channel.
void ReLevel(int32_t group) {
    auto relevel = [group](Voice& voice) {
        // A failed restart leaves Playing at 1 with a negative channel, so both are tested.
        if (voice.Playing && voice.Channel >= 0 && (group < 0 || voice.Group() == group))
            SendLevel(voice);
    };
    for (uint32_t i = 0; i < BankVoiceCount && Voices; ++i) relevel(Voices[i]);
    relevel(CommentaryVoice);
}

// The box of a bank file that is missing or spoilt: "Cannot load sample NAME" or "Cannot load
// image NAME".
void ErrorBox(const char* what, const char* name) {
    char text[128];
    std::snprintf(text, sizeof text, "Cannot load %s %s", what, name);
    ShowErrorBox(text);
}

// The driver's samples go with it: the commentary voice no longer owns the one it played, so
// nothing unloads that number from the next driver's samples.
void ForgetDriverSamples() {
    CommentaryVoice.OwnsSample = 0;
    CommentaryVoice.Playing = 0;
    // SampleEndCallback masks -1 to 1023, which no signed byte equals, so a late end cannot match
    // it.
    std::atomic_ref<int32_t>(CommentaryVoice.Channel).store(-1);
}

// A file of the bank's set in the pool with its size, or nullptr when it is missing.
uint8_t* LoadBankFile(const char* setName, const char* fileName, uint32_t& bytes) {
    uint8_t* data = LoadResource(setName, fileName, RES_POOL);
    bytes = data ? ResSize : 0;
    return data;
}

}  // namespace

int32_t StartSound(host::WindowHandle window, const char* setName, const char* bankName,
                   int32_t rate, int32_t speakerMode, uint8_t** poolTopAddress) {
    SoundStatePointer = &SoundState;
    // LoadSoundBank reads this address for its pool mark, so it is set before the bank loads.
    SoundState.PoolTopAddress = poolTopAddress;
    ClearMenuSoundRings();
    ForgetDriverSamples();
    if (InitSoundDriver(window, speakerMode, rate) != 0) return 0;
    SetMixVoiceLimit(8);
    for (uint16_t& volume : SoundState.GroupVolume) volume = 255;
    SoundState.EndedCount = 0;
    SoundState.FalloffDistance = DEFAULT_FALLOFF;
    SoundState.PanWidth = DEFAULT_PAN_WIDTH;
    SoundState.CrashSoundDelay = 0;
    SoundState.BumpSoundDelay = 0;
    std::atomic_ref<int8_t>(SoundState.SpeechGap).store(-1);
    StartReverb(3, 0);
    // A failed load returns before the end callback is set and the output started; voices already
    // made stay until StopSound or the next load.
    if (LoadSoundBank(setName, bankName) == 0) return 0;
    SetSampleEndCallback(SampleEndCallback);
    SetOutputVolume(255);
    SetAuxVolume(255);
    StartSoundOutput();
    DisableReverb();
    // 255 lies outside the signed-byte range of an ended channel, so no ending sample starts the
    // speech gap until a real handle is stored.
    std::atomic_ref<int32_t>(CommentaryVoice.Channel).store(255);
    SpeechQueueTickOn.store(0);
    return 1;
}

int32_t StopSound() {
    ClearMenuSoundRings();
    if (!On()) return 0;
    for (uint32_t i = 0; i < BankVoiceCount && Voices; ++i) {
        Voice& voice = Voices[i];
        if (voice.Playing) StopChannel(voice.Channel);
        if (voice.SampleId != NO_SAMPLE) UnloadSample(static_cast<int32_t>(voice.SampleId));
    }
    DisableReverb();
    StopReverb();
    StopSoundOutput();
    ShutdownSoundDriver();
    ForgetDriverSamples();
    // The voices lived in the caller's pool, which is reset next.
    Voices = nullptr;
    BankVoiceCount = 0;
    BankEntryCount = 0;
    return 1;
}

void ReleaseSoundPool() {
    StopSound();
    // StopSound returns early with sound off, so the commentary's blocks are forgotten here in
    // either case.
    ForgetCommentaryPool();
}

// Makes all the voices the header announces, empty at first, then walks the entries, loading each
// one's sample and giving its id to the next voices in order. A missing or unusable sample file
// ends the load with 0; the voices not yet filled stay at NO_SAMPLE.
int32_t LoadSoundBank(const char* setName, const char* bankName) {
    if (!On()) return 0;
    Voices = nullptr;
    BankEntryCount = 0;
    BankVoiceCount = 0;
    char fileName[32];
    std::snprintf(fileName, sizeof fileName, "%s.vhd", bankName);
    uint32_t bankBytes = 0;
    const uint8_t* bank = LoadBankFile(setName, fileName, bankBytes);
    if (bank == nullptr || bankBytes < BANK_HEADER_BYTES) {
        ErrorBox("sample", fileName);
        return 0;
    }
    const uint32_t entries = GetLE16(bank);
    const uint32_t voices = GetLE16(bank + 2);
    // A header that announces more entries than the file holds loads nothing.
    if (bankBytes < BANK_HEADER_BYTES + entries * BANK_ENTRY_BYTES ||
        !PoolHasRoom(voices * static_cast<uint32_t>(sizeof(Voice)))) {
        ErrorBox("sample", fileName);
        return 0;
    }
    Voice* made = reinterpret_cast<Voice*>(AllocMemory(voices * sizeof(Voice)));
    // Filled before Voices is set, so loops over the bank never see raw pool memory.
    for (uint32_t i = 0; i < voices; ++i) {
        made[i] = Voice{};
        made[i].SampleId = NO_SAMPLE;
        made[i].Channel = -1;
    }
    Voices = made;
    BankEntryCount = static_cast<uint16_t>(entries);
    BankVoiceCount = static_cast<uint16_t>(voices);
    // The pool goes back to this mark after each entry, so the files of one make room for the
    // next. It must lie above the bank file and the voices, which are still in use.
    uint8_t* mark = SoundState.PoolTopAddress ? *SoundState.PoolTopAddress : AllocMemory(0);

    uint32_t next = 0;  // the next voice to make
    bool complete = true;
    for (uint32_t e = 0; e < entries; ++e) {
        // Entry 2 starts at 4 + 2 * 12 = 28. Within a row the name takes bytes 0 to 7, the image
        // flag 8, the priority 10 and the voice count 11.
        const uint8_t* row = bank + BANK_HEADER_BYTES + e * BANK_ENTRY_BYTES;
        char name[BANK_NAME_BYTES + 1] = {};
        std::memcpy(name, row, BANK_NAME_BYTES);
        const uint8_t hasImage = row[8];
        const uint8_t priority = row[10];
        const uint32_t count = row[11];

        char sampleName[BANK_NAME_BYTES + 8];
        std::snprintf(sampleName, sizeof sampleName, "%s.wav", name);
        uint32_t imageBytes = 0;
        uint8_t* image = LoadBankFile(setName, sampleName, imageBytes);
        if (image == nullptr) {
            ErrorBox("sample", sampleName);
            SetMemoryTop(mark);
            return 0;
        }
        uint8_t* second = nullptr;
        uint32_t secondBytes = 0;
        if (hasImage) {
            char imageName[BANK_NAME_BYTES + 8];
            std::snprintf(imageName, sizeof imageName, "%s.wiv", name);
            second = LoadBankFile(setName, imageName, secondBytes);
            if (second == nullptr) {
                ErrorBox("image", imageName);
                SetMemoryTop(mark);
                return 0;
            }
        }
        const int32_t id = LoadSample(&image, imageBytes, second, secondBytes, 0);
        SetMemoryTop(mark);
        if (id == -3) {
            // An image whose sizes do not hold together is as good as missing.
            ErrorBox("sample", sampleName);
            return 0;
        }
        // A refused sample leaves its voices empty, so the voices after it keep their numbers.
        if (id < 0) complete = false;
        // With entries of 3 and 2 voices and the first refused, next still moves on by 3 and the
        // second entry fills voices 3 and 4.
        for (uint32_t k = 0; k < count; ++k, ++next) {
            if (next >= voices) {
                complete = false;  // more voices than the header announced: the rest is dropped
                break;
            }
            if (id >= 0)
                InitVoice(made[next], static_cast<uint32_t>(id), PITCH_NORMAL, 255, 15, 15,
                          priority, 0);
        }
    }
    // A header announcing 5 voices over entries that make 4 also answers 0, though those 4 are in
    // place.
    return complete && next == voices ? 1 : 0;
}

void SampleEndCallback(int32_t channel) {
    std::atomic_ref<uint32_t>(SoundState.EndedCount).fetch_add(1);
    // An end on channel 5 matches a commentary handle whose low ten bits are 5. A negative channel
    // matches nothing, as the masked handle is never below 0.
    const int32_t ended = static_cast<int8_t>(channel & 0xFF);
    if (ended == (std::atomic_ref<int32_t>(CommentaryVoice.Channel).load() & 0x3FF))
        std::atomic_ref<int8_t>(SoundState.SpeechGap).store(SPEECH_GAP_TICKS);
}

// Resets the voice to group 0 with no play flags, without stopping a channel it may hold. Levels
// and pitch are stored unchecked, so the caller has to keep them in range.
void InitVoice(Voice& voice, uint32_t sampleId, uint16_t pitch, uint8_t volume, uint8_t left,
               uint8_t right, uint8_t priority, uint8_t extraFlags) {
    voice.SampleId = sampleId;
    std::atomic_ref<int32_t>(voice.Channel).store(-1);  // the end callback reads it
    voice.FlagsGroup = 0;
    // Reduced to 0 or 1 so that StartFlags shifts it into bit 3 alone.
    voice.Priority = priority ? 1 : 0;
    voice.Playing = 0;
    voice.ExtraFlags = extraFlags;
    voice.Volume = volume;
    voice.Left = left;
    voice.Right = right;
    voice.OwnsSample = 1;
    voice.Pitch = pitch;
}

// Changes only the high nibble: 0x12 put in group 3 becomes 0x32. No level is sent, so a playing
// voice takes up its new group's volume at the next volume change.
void SetVoiceGroup(Voice& voice, uint8_t group) {
    if (!On() || group >= SOUND_GROUP_COUNT) return;
    voice.FlagsGroup = static_cast<uint8_t>((voice.FlagsGroup & 0x0F) | (group << 4));
}

void SetAllVoicesGroup(uint8_t group) {
    for (uint32_t i = 0; i < BankVoiceCount && Voices; ++i) SetVoiceGroup(Voices[i], group);
}

// PlayVoice reads these flags when it starts a sample, so a change here does not touch a channel
// already started.
void SetVoiceFlags(Voice& voice, uint8_t flags) {
    if (!On()) return;
    voice.FlagsGroup = static_cast<uint8_t>((voice.FlagsGroup & 0xF0) | (flags & 0x0F));
}

void SetAllVoicesFlags(uint8_t flags) {
    for (uint32_t i = 0; i < BankVoiceCount && Voices; ++i) SetVoiceFlags(Voices[i], flags);
}

// Keeps the handle so that the voice can be changed or stopped later. A channel from an earlier
// start is not stopped here, and its handle is overwritten.
int32_t PlayVoice(Voice& voice) {
    if (!On()) return 0;
    const int32_t handle = PlaySample(static_cast<int32_t>(voice.SampleId), Level(voice),
                                      voice.Left, voice.Right, voice.Pitch, StartFlags(voice));
    std::atomic_ref<int32_t>(voice.Channel).store(handle);
    if (handle < 0) return 0;
    voice.Playing = 1;
    return 1;
}

void PlayVoiceOnce(Voice& voice) {
    if (!On()) return;
    PlaySampleOnce(static_cast<int32_t>(voice.SampleId), Level(voice), voice.Left, voice.Right,
                   voice.Pitch, OnceFlags(voice));
    // This forgets the channel of an earlier PlayVoice as well, so that sound can no longer be
    // reached through the voice.
    std::atomic_ref<int32_t>(voice.Channel).store(-1);
    voice.Playing = 0;
}

int32_t StopVoice(Voice& voice) {
    if (!On() || !voice.Playing) return 0;
    StopChannel(voice.Channel);
    voice.Playing = 0;
    return 1;
}

void StopAllVoices() {
    for (uint32_t i = 0; i < BankVoiceCount && Voices; ++i) StopVoice(Voices[i]);
}

void SetVoiceVolume(Voice& voice, int32_t volume) {
    if (!On() || !voice.Playing) return;
    // A volume out of range is ignored, not clamped, yet the current level is sent again.
    if (volume >= 0 && volume <= 255) voice.Volume = static_cast<uint8_t>(volume);
    SendLevel(voice);
}

void AddVoiceVolume(Voice& voice, int32_t delta) {
    if (!On() || !voice.Playing) return;
    // The sum is refused whole when out of range: 250 plus 10 leaves 250.
    const int32_t volume = voice.Volume + delta;
    if (volume >= 0 && volume <= 255) voice.Volume = static_cast<uint8_t>(volume);
    SendLevel(voice);
}

void SetVoicePan(Voice& voice, int32_t left, int32_t right) {
    if (!On() || !voice.Playing) return;
    voice.Left = static_cast<uint8_t>(std::clamp(left, 0, LEVEL_MAX));
    voice.Right = static_cast<uint8_t>(std::clamp(right, 0, LEVEL_MAX));
    // With the hardware bit set, the left value alone gives the pan, held one below LEVEL_MAX;
    // other channels get left and right separately. The sign test is needed because -1 has every
    // bit set.
    if (voice.Channel >= 0 && (voice.Channel & HARDWARE_SOUND_BIT)) {
        SetChannelPan(voice.Channel, std::min<int32_t>(voice.Left, LEVEL_MAX - 1));
    } else {
        SetChannelPan(voice.Channel, voice.Left);
        SetChannelRight(voice.Channel, voice.Right);
    }
}

void SetVoicePitch(Voice& voice, int32_t pitch) {
    if (!On()) return;
    if (pitch >= 1 && pitch <= 2047) voice.Pitch = static_cast<uint16_t>(pitch);
    SetChannelPitch(voice.Channel, voice.Pitch);
}

void StoreGroupVolume(int32_t group, int32_t volume) {
    if (!On() || group < 0 || group >= static_cast<int32_t>(SOUND_GROUP_COUNT)) return;
    SoundState.GroupVolume[group] = static_cast<uint16_t>(std::clamp(volume, 0, 255));
}

void SetGroupVolume(int32_t group, int32_t volume) {
    if (!On() || group < 0 || group >= static_cast<int32_t>(SOUND_GROUP_COUNT)) return;
    StoreGroupVolume(group, volume);
    ReLevel(group);
}

void SetAllGroupVolumes(int32_t volume) {
    if (!On()) return;
    // All groups are stored before the one ReLevel, so each playing voice is sent its level once,
    // from the new volumes.
    for (int32_t group = 0; group < static_cast<int32_t>(SOUND_GROUP_COUNT); ++group)
        StoreGroupVolume(group, volume);
    ReLevel(-1);
}

void AddGroupVolume(int32_t group, int32_t delta) {
    if (!On() || group < 0 || group >= static_cast<int32_t>(SOUND_GROUP_COUNT)) return;
    // SetGroupVolume clamps 260 to 255, but here a step of 10 from 250 is dropped and the group
    // stays at 250.
    const int32_t volume = SoundState.GroupVolume[group] + delta;
    if (volume >= 0 && volume <= 255) SoundState.GroupVolume[group] = static_cast<uint16_t>(volume);
    ReLevel(group);
}

void TurnReverbOn() {
    if (On()) EnableReverb();
}

void TurnReverbOff() {
    if (On()) DisableReverb();
}

void SetReverbDepth(int32_t depth) {
    // Clamped, then halved: a depth of 48 sends 24, and the top of 255 sends 127.
    if (On()) SetReverbLevel(static_cast<uint8_t>(std::clamp(depth, 0, 255) / 2));
}

// The pointer goes stale once the bank is unloaded or another is loaded, so it has to be fetched
// again after either.
Voice* BankVoice(int32_t number) {
    if (!On() || Voices == nullptr || number < 0 || number >= BankVoiceCount) return nullptr;
    return &Voices[number];
}
