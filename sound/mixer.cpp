// The software mixer: its samples and channels, the deferred conversion, and the timer's pass
// that fills the stream buffer one block at a time.
#include "sound/mixer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/bytes.h"
#include "platform/memory_pool.h"
#include "sound/mix_blocks.h"
#include "sound/mix_effect.h"
#include "sound/mix_loops.h"
#include "sound/sound_driver.h"

// Samples become one-byte codes in slots, and channels play them through one looping stream buffer
// that a timer refills block by block. Starting a channel makes a record with its own copies of
// the slot's pointers and posts a request; the pass links the record into the active list, has the
// block driver sum the list into the accumulators, runs the effect if it is on and converts the
// sums into the stream. A stop is also a request, so data still held by a channel outlives its
// slot until the pass has freed the holders. InitMixer must come first, since it sets the format,
// tables and drivers the rest relies on.
SampleSlot MixSlots[MIX_SLOT_COUNT];
MixChannelEntry MixChannels[MIX_CHANNEL_COUNT];
MixChannel* MixActiveList = nullptr;
int32_t* MixAccumulators = nullptr;
uint32_t MixPosition = 0;
uint32_t MixBlockBytes = 0;
uint32_t MixVoiceLimit = MIX_DEFAULT_VOICE_LIMIT;
std::atomic<uint8_t> MixDeferConversion{0};
std::atomic<uint32_t> MixPendingPieces{0};
std::atomic<uint8_t> MixerOn{0};
host::SoundBuffer* MixStreamBuffer = nullptr;

namespace {

// One block of left and right 32-bit sums: 1024 x 2 x 4 = 8192 bytes, whatever the output's width
// or channel count.
constexpr uint32_t ACCUMULATOR_BYTES = MIX_BLOCK_FRAMES * 2 * sizeof(int32_t);

// Recursive because the end callback runs while the pass holds it and may itself call operations
// that lock.
std::recursive_mutex gLock;
MixEndCallback gEndCallback = nullptr;
MixBlockFn gBlockDriver = nullptr;
MixConvertFn gConverter = nullptr;
int32_t gMode = SPEAKER_STEREO;
uint32_t gBits = 16;
uint32_t gRate = 22050;
std::atomic<uint32_t> gFailAllocations{0};

// The deferred sample: its slot, the mixer's own copy of the 16-bit source (the caller may give
// its image back at once), the next source and destination offsets and the last piece's size.
struct PendingConversion {
    // -1 means that nothing is pending. At most one sample is pending at a time, which is why
    // CreateMixSample finishes the old one first.
    int32_t slot = -1;
    uint8_t* source = nullptr;
    uint32_t sourceAt = 0;
    uint32_t destAt = 0;
    uint32_t lastPiece = 0;
};
PendingConversion gPending;

// Sample data freed while channels still held it: given back by the pass once it has carried out
// their stop requests.
std::vector<uint8_t*> gRetired;

// Uses up one of the failures asked for by FailMixAllocations. A failed exchange reloads `left`,
// so the loop tries again with the current count and stops at 0; a count of 2 fails exactly the
// next two allocations.
bool AllocationFails() {
    uint32_t left = gFailAllocations.load();
    while (left > 0) {
        if (gFailAllocations.compare_exchange_weak(left, left - 1)) return true;
    }
    return false;
}

uint8_t* AllocData(uint32_t bytes) {
    if (AllocationFails()) return nullptr;
    // At least one byte is asked for, so nullptr means failure even for an empty sample.
    return static_cast<uint8_t*>(std::malloc(bytes ? bytes : 1));
}

// A slot's stored codes, with the read head's slack behind them.
uint8_t* AllocCodes(uint32_t length) {
    // With length 1000 and pitch 1024 a read head at 999 steps 4 codes to 1003, the last of the
    // four slack bytes. They are zeroed so that such a read never meets uninitialised memory.
    uint8_t* codes = AllocData(length + MIX_READ_SLACK);
    if (codes != nullptr) std::memset(codes + length, 0, MIX_READ_SLACK);
    return codes;
}

MixChannel* AllocChannel() {
    if (AllocationFails()) return nullptr;
    // Value-initialised: positions, fractions and links start at zero and `linked` at false, which
    // StartChannel relies on because it does not set them.
    return new (std::nothrow) MixChannel{};
}

// A checked image's samples and their size in bytes.
uint8_t* ImageSamples(uint8_t* image, uint32_t& dataBytes) {
    // The data chunk must follow the format chunk directly. With a format size of 16 the data size
    // is read at byte 40 and the samples start at byte 44. Nothing is checked here, so the image
    // must have been checked before.
    const uint32_t formatSize = GetLE32(image + 16);
    dataBytes = GetLE32(image + 24 + formatSize);
    return image + 28 + formatSize;
}

bool ValidChannel(int32_t channel) {
    return channel >= 0 && channel < static_cast<int32_t>(MIX_CHANNEL_COUNT);
}

bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < static_cast<int32_t>(MIX_SLOT_COUNT);
}

uint8_t Level(int32_t level) {
    // 15 is the centre and 30 the far end, so a level above 30 is held at 30 rather than wrapping
    // in the byte.
    return static_cast<uint8_t>(std::clamp(level, 0, 30));
}

uint8_t VolumeLevel(int32_t volume) {
    // Clamped before the shift, so the result stays within the 32 levels of the tables: 255 gives
    // 31, 100 gives 12, and anything below 8 gives 0.
    return static_cast<uint8_t>(std::clamp(volume, 0, 255) >> 3);
}

uint16_t Pitch(int32_t pitch) {
    return static_cast<uint16_t>(std::clamp(pitch, 16, 1024));
}

// The record of a channel the setters may change: started by StartMixChannel and still playing.
MixChannel* KeptChannel(int32_t channel) {
    if (!MixerOn.load() || !ValidChannel(channel)) return nullptr;
    MixChannel* record = MixChannels[channel].record;
    if (record == nullptr) return nullptr;
    // Both bits are needed: a one-shot channel has no number its caller knows, and a kept channel
    // that has ended keeps its record but must no longer be changed.
    const uint16_t need = MIXCH_KEPT | MIXCH_PLAYING;
    return (record->flags & need) == need ? record : nullptr;
}

// Walking from the head, before the first channel without MIXCH_PRIORITY (or at the end).
void LinkMixChannel(MixChannel* channel) {
    MixChannel* previous = nullptr;
    MixChannel* at = MixActiveList;
    while (at != nullptr && (at->flags & MIXCH_PRIORITY)) {
        previous = at;
        at = at->next;
    }
    channel->previous = previous;
    channel->next = at;
    if (at) at->previous = channel;
    if (previous) {
        previous->next = channel;
    } else {
        MixActiveList = channel;
    }
    channel->linked = true;
}

void UnlinkMixChannel(MixChannel* channel) {
    // A record whose start request has not been carried out has no links. Without this test its
    // empty `previous` would make it look like the head, and the whole active list would be lost.
    if (!channel->linked) return;
    if (channel->previous) {
        channel->previous->next = channel->next;
    } else {
        MixActiveList = channel->next;
    }
    if (channel->next) channel->next->previous = channel->previous;
    channel->next = channel->previous = nullptr;
    channel->linked = false;
}

// Takes the record out of the list before deleting it, so no neighbour keeps a pointer to it. The
// request is cleared too, so that a later record in this entry does not inherit an old start or
// stop.
void FreeEntry(MixChannelEntry& entry) {
    if (entry.record) {
        UnlinkMixChannel(entry.record);
        delete entry.record;
        entry.record = nullptr;
    }
    entry.request.store(MIX_REQ_NONE);
}

void FreeRetired() {
    for (uint8_t* data : gRetired) std::free(data);
    gRetired.clear();
}

// True while some channel record still points at the data.
bool ChannelsHold(const uint8_t* data) {
    for (const MixChannelEntry& entry : MixChannels)
        if (entry.record && entry.record->data == data) return true;
    return false;
}

void RequestStops(const uint8_t* data) {
    // The stop replaces whatever request was waiting, so a channel that was started but not yet
    // linked is freed by the pass without being heard.
    for (MixChannelEntry& entry : MixChannels)
        if (entry.record && entry.record->data == data) entry.request.store(MIX_REQ_STOP);
}

// Converts the next piece of the pending sample. The count tells full pieces from the last one:
// above 1, a full piece is converted and both offsets move on (24576 source bytes, 12288 codes);
// at 1, the remainder is converted and the slot becomes ready. The caller must make sure that
// something is pending.
void ConvertPiece() {
    SampleSlot& slot = MixSlots[gPending.slot];
    const uint32_t pieces = MixPendingPieces.load();
    if (pieces > 1) {
        gPending.destAt += ConvertSamplePiece(slot.data + gPending.destAt,
                                              gPending.source + gPending.sourceAt, MIX_PIECE_BYTES);
        gPending.sourceAt += MIX_PIECE_BYTES;
    } else {
        ConvertSamplePiece(slot.data + gPending.destAt, gPending.source + gPending.sourceAt,
                           gPending.lastPiece);
        // Or-ed in, because CreateMixSample may already have set SLOT_HAS_IMAGE while the main
        // sample was still waiting.
        slot.flags |= SLOT_IN_USE | SLOT_READY;
        std::free(gPending.source);
        gPending = {};
    }
    MixPendingPieces.store(pieces - 1);
}

// A new sample must not leave the pending one half converted: it is finished at once.
void FinishPendingConversion() {
    while (MixPendingPieces.load() > 0) ConvertPiece();
}

void DropPendingConversion() {
    if (gPending.slot >= 0) {
        SampleSlot& slot = MixSlots[gPending.slot];
        // Only a half-converted slot is freed here. It is then reset, so the sweep over the slots
        // in FreeEverything does not free the same blocks again.
        if (slot.data && !(slot.flags & SLOT_READY)) {
            std::free(slot.data);
            std::free(slot.imageData);
            slot = {};
        }
    }
    std::free(gPending.source);
    gPending = {};
    MixPendingPieces.store(0);
}

// Channels go before the slots because their records point into the slots' data. With no record
// left, the retired data has no holder either and can be freed at once.
void FreeEverything() {
    DropPendingConversion();
    for (MixChannelEntry& entry : MixChannels) FreeEntry(entry);
    MixActiveList = nullptr;
    for (SampleSlot& slot : MixSlots) {
        std::free(slot.data);
        std::free(slot.imageData);
        slot = {};
    }
    FreeRetired();
}

int32_t StartChannel(int32_t slotNumber, int32_t volume, int32_t left, int32_t right, int32_t pitch,
                     uint8_t playFlags, bool kept) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (!MixerOn.load() || !ValidSlot(slotNumber)) return -1;
    const SampleSlot& slot = MixSlots[slotNumber];
    if (slot.data == nullptr) return -3;
    int32_t number = -1;
    // An entry counts as taken while it has a record, even if its channel has ended. A kept
    // channel therefore occupies its number until it is stopped.
    for (uint32_t i = 0; i < MIX_CHANNEL_COUNT; ++i) {
        if (MixChannels[i].record == nullptr) {
            number = static_cast<int32_t>(i);
            break;
        }
    }
    if (number < 0) return -2;
    MixChannel* record = AllocChannel();
    if (record == nullptr) return -10;
    uint16_t flags = MIXCH_PLAYING;
    if (kept) {
        flags |= MIXCH_KEPT;
        // Looping is ignored for one-shot channels: their caller gets no number with which to stop
        // them or clear the loop.
        if (playFlags & PLAY_LOOP) flags |= MIXCH_LOOP;
    }
    if (playFlags & PLAY_ANTIPHASE) flags |= MIXCH_ANTIPHASE;
    if (playFlags & PLAY_REAR_COPY) flags |= MIXCH_REAR;
    if (playFlags & PLAY_PRIORITY) flags |= MIXCH_PRIORITY;
    // Without a second image the channel still plays, just without MIXCH_IMAGE.
    if ((slot.flags & SLOT_HAS_IMAGE) && slot.imageData) {
        flags |= MIXCH_IMAGE;
        record->imageData = slot.imageData;
    }
    record->flags = flags;
    record->data = slot.data;
    record->length = slot.length;
    record->rate = slot.rate;
    record->channelNumber = static_cast<uint16_t>(number);
    record->volume = VolumeLevel(volume);
    record->left = Level(left);
    record->right = Level(right);
    record->pitch = Pitch(pitch);
    MixChannels[number].record = record;
    // Posted last, when the record is complete; the release pairs with the pass's acquire. The
    // channel joins the active list only when the pass carries this out.
    MixChannels[number].request.store(MIX_REQ_START, std::memory_order_release);
    return number;
}

}  // namespace

std::recursive_mutex& MixerLock() {
    return gLock;
}

int32_t InitMixer(host::SoundDevice* device, int32_t speakerMode) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    // Switched off first and on again only at the very end, so after any failure in between the
    // other operations refuse to work.
    MixerOn.store(0);
    FreeEverything();
    if (MixStreamBuffer) {
        MixStreamBuffer->Release();
        MixStreamBuffer = nullptr;
    }
    if (device == nullptr) return 1;
    host::SoundBufferDesc desc;
    desc.flags = host::SOUNDBUF_CTRL_VOLUME;
    desc.bytes = MIX_BUFFER_BYTES;
    desc.format = &PrimaryFormat;
    if (device->CreateSoundBuffer(desc, &MixStreamBuffer) != host::SOUND_OK) {
        MixStreamBuffer = nullptr;
        return 1;
    }
    gMode = speakerMode;
    gBits = PrimaryFormat.bitsPerSample;
    gRate = PrimaryFormat.sampleRate;
    // For 16-bit stereo this is 1024 x 4 = 4096 bytes, two blocks in the ring; for 8-bit mono it
    // is 1024 bytes, eight blocks.
    MixBlockBytes = MIX_BLOCK_FRAMES * PrimaryFormat.blockAlign;

    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    // Silence goes in before Play, so nothing left in the buffer's memory is heard before the
    // first mixed block.
    if (MixStreamBuffer->Lock(0, MIX_BUFFER_BYTES, &first, &firstBytes, &second, &secondBytes,
                              host::SOUND_LOCK_ENTIRE_BUFFER) == host::SOUND_OK) {
        FillSilence(static_cast<uint8_t*>(first), firstBytes, gBits);
        MixStreamBuffer->Unlock(first, firstBytes, second, secondBytes);
    }

    MixAccumulators = reinterpret_cast<int32_t*>(AllocMemory(ACCUMULATOR_BYTES));
    MixActiveList = nullptr;
    MixVoiceLimit = MIX_DEFAULT_VOICE_LIMIT;
    gBlockDriver = ChooseBlockDriver(speakerMode);
    if (MixAccumulators == nullptr || BuildMixTables(speakerMode) != 0) {
        MixStreamBuffer->Release();
        MixStreamBuffer = nullptr;
        return 1;
    }
    gConverter = ChooseOutputConverter(gBits, PrimaryFormat.channels);
    MixStreamBuffer->SetCurrentPosition(0);
    MixStreamBuffer->Play(host::SOUND_PLAY_LOOPING);
    MixPosition = 0;
    // Any callback is forgotten here, so it has to be set again after each InitMixer.
    gEndCallback = nullptr;
    MixDeferConversion.store(0);
    MixerOn.store(1);
    return 0;
}

int32_t CreateMixSample(uint8_t* image, uint8_t* secondImage) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (!MixerOn.load()) return -1;
    // The pending slot is not marked SLOT_IN_USE until its last piece, so the search below could
    // hand it out again if it were left unfinished.
    FinishPendingConversion();
    int32_t number = -1;
    for (uint32_t i = 0; i < MIX_SLOT_COUNT; ++i) {
        if (!(MixSlots[i].flags & SLOT_IN_USE)) {
            number = static_cast<int32_t>(i);
            break;
        }
    }
    if (number < 0) return -5;
    SampleSlot& slot = MixSlots[number];

    uint32_t dataBytes = 0;
    uint8_t* samples = ImageSamples(image, dataBytes);
    const bool halve = gRate == 11025;
    // Each code comes from one 16-bit sample, or from a pair when the output runs at 11,025 Hz:
    // 8000 data bytes give 4000 codes, or 2000 when halved.
    const uint32_t length = halve ? dataBytes / 4 : dataBytes / 2;
    const uint32_t kind =
        (gBits == 8 ? CONVERT_OFFSET8 : CONVERT_CODES) | (halve ? CONVERT_HALVE : 0);
    uint8_t* data = AllocCodes(length);
    if (data == nullptr) return -6;
    slot.data = data;
    slot.imageData = nullptr;
    slot.length = length;
    slot.rate = static_cast<uint16_t>(gRate);
    slot.flags = 0;

    uint8_t* copy = nullptr;
    // Only the plain 16-bit case can wait, as ConvertSamplePiece makes companded codes and does
    // not halve. If the copy cannot be allocated, the sample is simply converted at once below.
    if (MixDeferConversion.load() && gBits == 16 && !halve) copy = AllocData(dataBytes);
    if (copy) {
        std::memcpy(copy, samples, dataBytes);
        gPending.slot = number;
        gPending.source = copy;
        gPending.sourceAt = 0;
        gPending.destAt = 0;
        gPending.lastPiece = dataBytes % MIX_PIECE_BYTES;
        // There is always one final piece, even an empty one, because it marks the slot ready and
        // frees the copy. 60000 bytes give 2 full pieces and a last one of 10848, so 3; 49152
        // bytes also give 3, the last of 0 bytes.
        MixPendingPieces.store(dataBytes / MIX_PIECE_BYTES + 1);
    } else {
        ConvertSampleData(data, samples, dataBytes, kind);
        slot.flags = SLOT_IN_USE | SLOT_READY;
    }

    if (gMode == SPEAKER_QSOUND && secondImage != nullptr) {
        uint32_t imageBytes = 0;
        uint8_t* imageSamples = ImageSamples(secondImage, imageBytes);
        // The second image is optional: if its memory cannot be had, the sample is kept without
        // it. It is converted here even when the main sample is deferred.
        slot.imageData = AllocCodes(length);
        if (slot.imageData) {
            // Limited to the main sample's size, since the destination holds only `length` codes.
            ConvertSampleData(slot.imageData, imageSamples, std::min(imageBytes, dataBytes), kind);
            slot.flags |= SLOT_HAS_IMAGE;
        }
    }
    return number;
}

void ConvertNextSamplePiece() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (MixPendingPieces.load() > 0 && gPending.slot >= 0) ConvertPiece();
}

int32_t FreeMixSample(int32_t slotNumber) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (!MixerOn.load() || !ValidSlot(slotNumber)) return 1;
    SampleSlot& slot = MixSlots[slotNumber];
    const uint16_t need = SLOT_IN_USE | SLOT_READY;
    if ((slot.flags & need) != need || slot.data == nullptr) return 1;
    RequestStops(slot.data);
    // Testing the main data covers the second image too, because a record takes both pointers from
    // the same slot.
    const bool held = ChannelsHold(slot.data);
    for (uint8_t* data : {slot.data, slot.imageData}) {
        if (data == nullptr) continue;
        if (held) {
            gRetired.push_back(data);
        } else {
            std::free(data);
        }
    }
    // The slot can be reused at once. Channels still playing the old data work from their own
    // pointers and length, and the retired blocks stay allocated until the pass has freed those
    // channels.
    slot = {};
    return 0;
}

void SetMixEndCallback(MixEndCallback callback) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    gEndCallback = callback;
}

void StartMixChannelOnce(int32_t slot, int32_t volume, int32_t left, int32_t right, int32_t pitch,
                         uint8_t playFlags) {
    StartChannel(slot, volume, left, right, pitch, playFlags, false);
}

int32_t StartMixChannel(int32_t slot, int32_t volume, int32_t left, int32_t right, int32_t pitch,
                        uint8_t playFlags) {
    return StartChannel(slot, volume, left, right, pitch, playFlags, true);
}

void StopMixChannel(int32_t channel) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (!ValidChannel(channel)) return;
    // This is also how a kept channel that has ended gives back its number: the pass frees its
    // record even though it is no longer in the list.
    if (MixChannels[channel].record) MixChannels[channel].request.store(MIX_REQ_STOP);
}

void StopSampleChannels(int32_t slot) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (!MixerOn.load() || !ValidSlot(slot) || MixSlots[slot].data == nullptr) return;
    RequestStops(MixSlots[slot].data);
}

void SetMixChannelVolume(int32_t channel, int32_t volume) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (MixChannel* record = KeptChannel(channel)) record->volume = VolumeLevel(volume);
}

void SetMixChannelPitch(int32_t channel, int32_t pitch) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (MixChannel* record = KeptChannel(channel)) record->pitch = Pitch(pitch);
}

void SetMixChannelLeft(int32_t channel, int32_t level) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (MixChannel* record = KeptChannel(channel)) record->left = Level(level);
}

void SetMixChannelRight(int32_t channel, int32_t level) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (MixChannel* record = KeptChannel(channel)) record->right = Level(level);
}

void SetMixChannelFlag(int32_t channel, int32_t flag, int32_t on) {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    MixChannel* record = KeptChannel(channel);
    if (record == nullptr) return;
    uint16_t bits = 0;
    // Takes one flag per call; any value other than these four leaves the channel unchanged.
    switch (flag) {
        case PLAY_LOOP:
            bits = MIXCH_LOOP;
            break;
        case PLAY_ANTIPHASE:
            bits = MIXCH_ANTIPHASE;
            break;
        case PLAY_REAR_COPY:
            bits = MIXCH_REAR;
            // Cleared whether the copy is switched on or off, so that switching it on later does
            // not find it marked as already started.
            record->flags &= static_cast<uint16_t>(~MIXCH_REAR_STARTED);
            break;
        case PLAY_PRIORITY:
            // Only the bit changes. The channel keeps the place in the active list that it was
            // given when it was linked.
            bits = MIXCH_PRIORITY;
            break;
        default:
            return;
    }
    if (on) {
        record->flags |= bits;
    } else {
        record->flags &= static_cast<uint16_t>(~bits);
    }
}

void FreeAllMixChannels() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    for (MixChannelEntry& entry : MixChannels) FreeEntry(entry);
    MixActiveList = nullptr;
    // No record is left to hold retired data, so it need not wait for the next pass.
    FreeRetired();
}

void MixNextBlock() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    if (!MixerOn.load() || MixStreamBuffer == nullptr) return;
    host::SoundBuffer& stream = *MixStreamBuffer;

    // 1. A lost or stopped stream plays again.
    uint32_t status = 0;
    if (stream.GetStatus(&status) != host::SOUND_OK || !(status & host::SOUND_STATUS_PLAYING)) {
        stream.Restore();
        stream.Play(host::SOUND_PLAY_LOOPING);
    }

    // 2. Due only while the next block starts less than a block ahead of the write cursor. (A
    // block exactly one block ahead waits for the cursor to move: with two blocks in the ring a
    // second pass at the same cursor would otherwise fill the block after it too, over the one
    // still to play.)
    uint32_t play = 0, write = 0;
    if (stream.GetCurrentPosition(&play, &write) != host::SOUND_OK) return;
    // Distance from the write cursor forward to the next block, around the ring. With 4096-byte
    // blocks, position 4096 and cursor 100 give 3996, so the block is due; position 0 and cursor
    // 100 give 8092, so it is not.
    const uint32_t ahead = (MixPosition + MIX_BUFFER_BYTES - write) % MIX_BUFFER_BYTES;
    if (ahead >= MixBlockBytes) return;

    // 3. The requests of the main thread.
    for (MixChannelEntry& entry : MixChannels) {
        const uint16_t request = entry.request.load(std::memory_order_acquire);
        if (request == MIX_REQ_START) {
            // Starts are carried out in entry order, so of two plain channels started for the same
            // block the one with the higher number ends up nearer the head.
            if (entry.record && !entry.record->linked) LinkMixChannel(entry.record);
            entry.request.store(MIX_REQ_NONE);
        } else if (request == MIX_REQ_STOP) {
            FreeEntry(entry);
        }
    }
    // Must follow the loop above: the records that held this data had stop requests and have just
    // been freed.
    FreeRetired();

    // 4.-7. The block.
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    if (stream.Lock(MixPosition, MixBlockBytes, &first, &firstBytes, &second, &secondBytes, 0) !=
            host::SOUND_OK ||
        firstBytes != MixBlockBytes)
        return;
    auto* block = static_cast<uint8_t*>(first);
    uint32_t ended = 0;
    if (MixActiveList == nullptr) {
        if (MixEffectOn.load()) {
            // No channel overwrites the sums in this branch, so without clearing them the effect
            // would work on those of an earlier block.
            ClearMixAccumulators();
            RunMixEffect();
            gConverter(block, MixBlockBytes, MixAccumulators);
        } else {
            FillSilence(block, MixBlockBytes, gBits);
        }
    } else {
        MixChannel* cursor = MixActiveList;
        // The number of channels that ended in this block, which tells step 9 how many it has to
        // find.
        ended = gBlockDriver(cursor);
        if (MixEffectOn.load()) RunMixEffect();
        gConverter(block, MixBlockBytes, MixAccumulators);
    }
    // Moves on only once the block has been filled. The earlier returns leave it alone, so the
    // next pass tries the same block again.
    MixPosition += MixBlockBytes;
    if (MixPosition >= MIX_BUFFER_BYTES) MixPosition = 0;
    stream.Unlock(first, firstBytes, second, secondBytes);

    // 8. Ends, reported in list order (gathered first: a callback may change the list).
    if (gEndCallback) {
        int32_t reports[MIX_CHANNEL_COUNT];
        uint32_t count = 0;
        for (MixChannel* ch = MixActiveList; ch != nullptr && count < MIX_CHANNEL_COUNT;
             ch = ch->next) {
            if (!(ch->flags & MIXCH_END_REPORT)) continue;
            // Cleared before the callback runs, so one end is reported once.
            ch->flags &= static_cast<uint16_t>(~MIXCH_END_REPORT);
            reports[count++] = ch->channelNumber;
        }
        // Copied, so a callback that sets another one does not change who receives the rest of
        // this block's reports.
        const MixEndCallback callback = gEndCallback;
        for (uint32_t i = 0; i < count; ++i) callback(reports[i]);
    }

    // 9. Channels that ended leave the list; one-shot ones are freed.
    for (MixChannel* ch = MixActiveList; ch != nullptr && ended > 0;) {
        // Read first, because unlinking clears the channel's links and FreeEntry deletes the
        // record.
        MixChannel* next = ch->next;
        if (!(ch->flags & MIXCH_PLAYING)) {
            UnlinkMixChannel(ch);
            --ended;
            // A kept channel leaves the list but keeps its record and number until it is stopped,
            // so its number cannot pass to another sound while its owner may still use it.
            if (!(ch->flags & MIXCH_KEPT)) FreeEntry(MixChannels[ch->channelNumber]);
        }
        ch = next;
    }
}

void ShutdownMixer() {
    std::lock_guard<std::recursive_mutex> lock(gLock);
    // Taking the lock has waited for any running pass to finish, and the next one returns at once
    // when it sees this.
    MixerOn.store(0);
    FreeEverything();
    StopMixReverb();
    gEndCallback = nullptr;
    if (MixStreamBuffer) {
        MixStreamBuffer->Stop();
        MixStreamBuffer->Release();
        MixStreamBuffer = nullptr;
    }
    // Only the pointer is dropped: the sums came from the memory pool, not from the C heap as the
    // sample data did.
    MixAccumulators = nullptr;
}

void FailMixAllocations(uint32_t count) {
    gFailAllocations.store(count);
}
