// The music device: command strings over the Ogg Vorbis tracks of the music directory, decoded as
// the sound device's music line asks for them.
//
// Locks: the music line's source runs under the sound device's lock and takes this module's lock;
// a command takes only this module's lock and calls the sound device before or after it, never
// while holding it.
#include "host/cdaudio.h"

#include <ogg/ogg.h>
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "host/files.h"
#include "host/headless/sound_controls.h"
#include "host/host.h"
#include "host/sound.h"

namespace host {
namespace {

constexpr uint32_t FIRST_AUDIO_TRACK = 2;
constexpr uint32_t LAST_TRACK_NUMBER = 99;
constexpr int DECODE_BYTES = 8192;

struct Track {
    std::string path;
    uint32_t rate = 0;
    uint64_t frames = 0;
};

// A place on the disc: a track and a frame of it at the track's own rate.
struct Position {
    uint32_t track = FIRST_AUDIO_TRACK;
    uint64_t frame = 0;
    bool operator<(const Position& o) const {
        return track != o.track ? track < o.track : frame < o.frame;
    }
};

enum class Mode { Stopped, Playing, Paused };

// The open track's decoder and the frames decoded from it, as stereo pairs.
struct Decoder {
    OggVorbis_File file{};
    bool open = false;
    uint32_t track = 0;
    int channels = 0;
    std::vector<int16_t> pcm;
    size_t index = 0;  // the next pair of pcm to play
};

std::mutex gMutex;
std::string gDirectory = "music";
bool gOpen = false;
std::string gAlias;
std::vector<Track> gTracks;  // index 0 is track 2
Mode gMode = Mode::Stopped;
Position gPosition;
Position gEnd;
bool gNotify = false;
WindowHandle gNotifyWindow = 0;
uint64_t gPhase = 0;  // output rate steps toward the next track frame
Decoder gDecoder;

// What a decoder's error code says of a track file.
const char* DecodeFault(long code) {
    switch (code) {
        case OV_ENOTVORBIS:
            return "it is not an Ogg Vorbis file";
        case OV_EBADHEADER:
            return "its Vorbis headers are damaged";
        case OV_EVERSION:
            return "its Vorbis version is not one the game plays";
        case OV_ENOTAUDIO:
            return "it holds no sound";
        case OV_EREAD:
        case -1:  // the file itself would not open
            return "it cannot be read";
        default:
            return "its sound data is damaged";
    }
}

// Walks a track's Ogg pages from its first byte: the file is good for the decoder when they follow
// one another to its very end and each holds the checksum of its bytes. The decoder searches a
// file's tail backwards for its last page, and a seek within a track bisects it, each stepping
// back over whatever is no page one block at a time and reading on to the end every time; so a
// file that ends in anything else (a track padded with a gigabyte of zeros, or with pages whose
// checksums are wrong) would keep the start or the music waiting for minutes. Here it costs one
// reading of the pages before the damage. Returns why the file cannot be used, or "".
std::string CheckOggPages(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return "it cannot be read";
    const off_t length = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
    std::string fault = length < 0 || fseeko(file, 0, SEEK_SET) != 0 ? "it cannot be read" : "";
    const uint64_t size = length > 0 ? static_cast<uint64_t>(length) : 0;
    constexpr size_t HEADER_BYTES = 27;  // capture pattern to segment count
    constexpr size_t CHECKSUM_AT = 22;
    std::vector<uint8_t> page(HEADER_BYTES + 255 + 255 * 255);
    uint64_t at = 0;
    while (fault.empty() && at < size) {
        uint8_t* header = page.data();
        const size_t got = std::fread(header, 1, HEADER_BYTES, file);
        const size_t segments = got == HEADER_BYTES ? header[26] : 0;
        bool whole =
            got == HEADER_BYTES && std::fread(header + HEADER_BYTES, 1, segments, file) == segments;
        size_t body = 0;
        for (size_t i = 0; whole && i < segments; ++i) body += header[HEADER_BYTES + i];
        const size_t headerBytes = HEADER_BYTES + segments;
        const uint64_t end = at + headerBytes + body;
        whole = whole && end <= size &&
                std::fread(header + headerBytes, 1, body, file) == body;
        bool checked = false;
        if (whole) {
            uint8_t stored[4];
            std::memcpy(stored, header + CHECKSUM_AT, 4);
            ogg_page sum{header, static_cast<long>(headerBytes), header + headerBytes,
                         static_cast<long>(body)};
            ogg_page_checksum_set(&sum);
            checked = std::memcmp(stored, header + CHECKSUM_AT, 4) == 0;
        }
        if (std::ferror(file)) {
            fault = "it cannot be read";
        } else if (got < 5 || std::memcmp(header, "OggS", 4) != 0 || header[4] != 0) {
            fault = at == 0 ? "it is not an Ogg Vorbis file"
                            : "it is not Ogg Vorbis from byte " + std::to_string(at) + " on";
        } else if (!whole) {
            fault = "its Ogg page at byte " + std::to_string(at) + " runs past its end";
        } else if (!checked) {
            fault = "its Ogg page at byte " + std::to_string(at) + " is damaged";
        }
        at = end;
    }
    if (size == 0 && fault.empty()) fault = "it is not an Ogg Vorbis file";
    std::fclose(file);
    return fault;
}

void SayTrackFault(const std::string& gamePath, const char* why, const char* after) {
    const std::string text = gamePath + " cannot be used: " + why + after;
    ReportFault(text.c_str());
}

uint32_t LastTrack() {
    return FIRST_AUDIO_TRACK + static_cast<uint32_t>(gTracks.size()) - 1;
}

const Track* TrackOf(uint32_t number) {
    if (number < FIRST_AUDIO_TRACK || number > LastTrack()) return nullptr;
    return &gTracks[number - FIRST_AUDIO_TRACK];
}

Position DiscEnd() {
    return Position{LastTrack() + 1, 0};
}

void CloseDecoder() {
    if (gDecoder.open) ov_clear(&gDecoder.file);
    gDecoder.open = false;
    gDecoder.pcm.clear();
    gDecoder.index = 0;
}

// The decoder at the position's frame of its track; false when the track cannot be read.
bool OpenDecoder(const Position& at) {
    CloseDecoder();
    const Track* track = TrackOf(at.track);
    if (track == nullptr || ov_fopen(track->path.c_str(), &gDecoder.file) != 0) return false;
    gDecoder.open = true;
    gDecoder.track = at.track;
    const vorbis_info* info = ov_info(&gDecoder.file, -1);
    gDecoder.channels = info ? info->channels : 0;
    if (gDecoder.channels < 1 ||
        (at.frame > 0 && ov_pcm_seek(&gDecoder.file, static_cast<ogg_int64_t>(at.frame)) != 0)) {
        CloseDecoder();
        return false;
    }
    return true;
}

// More frames into the decoder's buffer; false at the end of the track or on a read error.
bool Refill() {
    char bytes[DECODE_BYTES];
    for (int attempt = 0; attempt < 8; ++attempt) {
        int stream = 0;
        const long got = ov_read(&gDecoder.file, bytes, DECODE_BYTES, 0, 2, 1, &stream);
        if (got == OV_HOLE) continue;  // a gap in the data: read on
        if (got <= 0) return false;
        const int channels = ov_info(&gDecoder.file, stream)
                                 ? ov_info(&gDecoder.file, stream)->channels
                                 : gDecoder.channels;
        const size_t frames = static_cast<size_t>(got) / (2 * static_cast<size_t>(channels));
        gDecoder.pcm.assign(2 * frames, 0);
        for (size_t i = 0; i < frames; ++i) {
            int16_t left, right;
            std::memcpy(&left, bytes + 2 * channels * i, 2);
            if (channels >= 2) {
                std::memcpy(&right, bytes + 2 * channels * i + 2, 2);
            } else {
                right = left;
            }
            gDecoder.pcm[2 * i] = left;
            gDecoder.pcm[2 * i + 1] = right;
        }
        gDecoder.index = 0;
        if (frames > 0) return true;
    }
    return false;
}

// The play reached its end: stopped, and the notice posted when one was asked for.
void Finish() {
    gMode = Mode::Stopped;
    CloseDecoder();
    if (gNotify) PostMessage(gNotifyWindow, MM_MCINOTIFY, MCI_NOTIFY_SUCCESSFUL, 0);
    gNotify = false;
}

void NextTrack() {
    CloseDecoder();
    gPosition = Position{gPosition.track + 1, 0};
}

// The music line's source.
void PlayMusicLine(int16_t* frames, uint32_t count, uint32_t rate, void*) {
    std::fill(frames, frames + 2 * static_cast<size_t>(count), 0);
    std::lock_guard<std::mutex> lock(gMutex);
    uint32_t i = 0;
    while (i < count && gMode == Mode::Playing && rate > 0) {
        if (!(gPosition < gEnd) || gPosition.track > LastTrack()) {
            Finish();
            break;
        }
        if (!gDecoder.open || gDecoder.track != gPosition.track) {
            if (!OpenDecoder(gPosition)) {
                NextTrack();
                continue;
            }
        }
        if (gDecoder.index * 2 >= gDecoder.pcm.size() && !Refill()) {
            NextTrack();
            continue;
        }
        const Track* track = TrackOf(gPosition.track);
        if (track == nullptr) break;
        frames[2 * i] = gDecoder.pcm[2 * gDecoder.index];
        frames[2 * i + 1] = gDecoder.pcm[2 * gDecoder.index + 1];
        ++i;
        gPhase += track->rate;
        while (gPhase >= rate && gDecoder.index * 2 < gDecoder.pcm.size()) {
            gPhase -= rate;
            ++gDecoder.index;
            ++gPosition.frame;
        }
    }
}

std::vector<std::string> Words(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    std::string word;
    while (in >> word) {
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        words.push_back(word);
    }
    return words;
}

std::optional<uint32_t> Number(const std::string& text) {
    if (text.empty() || text.size() > 6) return std::nullopt;
    uint32_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint32_t>(c - '0');
    }
    return v;
}

// "tt[:mm[:ss[:ff]]]" as a position; a track past the last one is the disc's end when allowed.
std::optional<Position> ParsePosition(const std::string& text, bool endAllowed) {
    uint32_t parts[4] = {0, 0, 0, 0};
    size_t count = 0, start = 0;
    while (count < 4) {
        const size_t colon = text.find(':', start);
        const auto value =
            Number(text.substr(start, colon == std::string::npos ? colon : colon - start));
        if (!value) return std::nullopt;
        parts[count++] = *value;
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    if (count == 4 && text.find(':', start) != std::string::npos) return std::nullopt;
    if (parts[0] > LastTrack()) {
        if (!endAllowed) return std::nullopt;
        return DiscEnd();
    }
    const Track* track = TrackOf(parts[0]);
    if (track == nullptr || parts[2] > 59 || parts[3] >= CD_FRAMES_PER_SECOND) return std::nullopt;
    const uint64_t frame = (static_cast<uint64_t>(parts[1]) * 60 + parts[2]) * track->rate +
                           static_cast<uint64_t>(parts[3]) * track->rate / CD_FRAMES_PER_SECOND;
    if (frame > track->frames) return std::nullopt;
    return Position{parts[0], frame};
}

std::string PositionText(const Position& p) {
    const Track* track = TrackOf(p.track);
    const uint64_t rate = track ? track->rate : 1;
    const uint64_t seconds = track ? p.frame / rate : 0;
    const uint64_t fraction = track ? (p.frame % rate) * CD_FRAMES_PER_SECOND / rate : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", p.track,
                  static_cast<unsigned>(std::min<uint64_t>(seconds / 60, 99)),
                  static_cast<unsigned>(seconds % 60), static_cast<unsigned>(fraction));
    return text;
}

void Answer(const std::string& text, char* out, uint32_t bytes) {
    if (out == nullptr || bytes == 0) return;
    const size_t n = std::min<size_t>(text.size(), bytes - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// The tracks of the music directory, from track 2 up to the first one missing.
std::vector<Track> ScanTracks() {
    std::vector<Track> tracks;
    for (uint32_t n = FIRST_AUDIO_TRACK; n <= LAST_TRACK_NUMBER; ++n) {
        const auto path = ResolveGamePath(gDirectory + "/" + MusicTrackFileName(n));
        if (!path ||
            GameFileKindOf(gDirectory + "/" + MusicTrackFileName(n)) != GameFileKind::Regular)
            break;
        // A track that cannot be played ends the disc there, as a missing one does, and says so.
        const std::string gamePath = gDirectory + "/" + MusicTrackFileName(n);
        const std::string after = n == FIRST_AUDIO_TRACK
                                      ? "; the game has no music"
                                      : "; the music ends with track " + std::to_string(n - 1);
        if (const std::string fault = CheckOggPages(*path); !fault.empty()) {
            SayTrackFault(gamePath, fault.c_str(), after.c_str());
            break;
        }
        OggVorbis_File file;
        const int opened = ov_fopen(path->c_str(), &file);
        if (opened != 0) {
            SayTrackFault(gamePath, DecodeFault(opened), after.c_str());
            break;
        }
        const vorbis_info* info = ov_info(&file, -1);
        const ogg_int64_t total = ov_pcm_total(&file, -1);
        Track track{*path, info ? static_cast<uint32_t>(info->rate) : 0,
                    total > 0 ? static_cast<uint64_t>(total) : 0};
        ov_clear(&file);
        if (track.rate == 0) {
            SayTrackFault(gamePath, "it declares no sample rate", after.c_str());
            break;
        }
        tracks.push_back(track);
    }
    return tracks;
}

uint32_t Open(const std::vector<std::string>& w) {
    // open cdaudio [alias NAME]
    if (w.size() != 2 && !(w.size() == 4 && w[2] == "alias")) return MUSIC_ERR_BAD_ARGUMENT;
    if (w[1] != "cdaudio") return MUSIC_ERR_NOT_OPEN;
    std::vector<Track> tracks;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (gOpen) return MUSIC_ERR_ALREADY_OPEN;
    }
    tracks = ScanTracks();
    if (tracks.empty()) return MUSIC_ERR_NO_DISC;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        gTracks = std::move(tracks);
        gAlias = w.size() == 4 ? w[3] : "cdaudio";
        gOpen = true;
        gMode = Mode::Stopped;
        gPosition = Position{};
        gEnd = DiscEnd();
        gNotify = false;
        CloseDecoder();
    }
    SetAuxSource(PlayMusicLine, nullptr);
    return MUSIC_OK;
}

void CloseLocked() {
    gOpen = false;
    gMode = Mode::Stopped;
    gNotify = false;
    CloseDecoder();
    gTracks.clear();
}

// Every command but open, on the open device (gMutex held).
uint32_t Command(const std::vector<std::string>& w, char* out, uint32_t outBytes,
                 WindowHandle window) {
    const std::string& verb = w[0];
    if (verb == "set") {
        if (w.size() == 5 && w[2] == "time" && w[3] == "format" && w[4] == "tmsf") return MUSIC_OK;
        return MUSIC_ERR_BAD_ARGUMENT;
    }
    if (verb == "play") {
        Position from = gPosition;
        Position to = DiscEnd();
        bool notify = false;
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i] == "notify") {
                notify = true;
            } else if ((w[i] == "from" || w[i] == "to") && i + 1 < w.size()) {
                const auto p = ParsePosition(w[i + 1], w[i] == "to");
                if (!p) return MUSIC_ERR_OUT_OF_RANGE;
                (w[i] == "from" ? from : to) = *p;
                ++i;
            } else {
                return MUSIC_ERR_BAD_ARGUMENT;
            }
        }
        if (TrackOf(from.track) == nullptr || !(from < to)) return MUSIC_ERR_OUT_OF_RANGE;
        // A play under way is cut short: its notice is never posted.
        if (gDecoder.open && (gDecoder.track != from.track || from.frame != gPosition.frame))
            CloseDecoder();
        gPosition = from;
        gEnd = to;
        gPhase = 0;
        gMode = Mode::Playing;
        gNotify = notify;
        gNotifyWindow = window;
        return MUSIC_OK;
    }
    if (verb == "stop" || verb == "pause") {
        if (w.size() != 2) return MUSIC_ERR_BAD_ARGUMENT;
        gMode = verb == "stop" ? Mode::Stopped : (gMode == Mode::Playing ? Mode::Paused : gMode);
        gNotify = false;
        return MUSIC_OK;
    }
    if (verb == "seek") {
        if (w.size() != 4 || w[2] != "to") return MUSIC_ERR_BAD_ARGUMENT;
        const auto p = ParsePosition(w[3], false);
        if (!p) return MUSIC_ERR_OUT_OF_RANGE;
        CloseDecoder();
        gPosition = *p;
        gMode = Mode::Stopped;
        gNotify = false;
        return MUSIC_OK;
    }
    if (verb == "status") {
        const std::string what = w.size() >= 3 ? w[2] : "";
        if (what == "position" && w.size() == 3) {
            Answer(PositionText(gPosition), out, outBytes);
        } else if (what == "mode" && w.size() == 3) {
            Answer(gMode == Mode::Playing  ? "playing"
                   : gMode == Mode::Paused ? "paused"
                                           : "stopped",
                   out, outBytes);
        } else if (what == "number" && w.size() == 5 && w[3] == "of" && w[4] == "tracks") {
            Answer(std::to_string(LastTrack()), out, outBytes);
        } else {
            return MUSIC_ERR_BAD_ARGUMENT;
        }
        return MUSIC_OK;
    }
    return MUSIC_ERR_UNKNOWN_COMMAND;
}

}  // namespace

uint32_t SendMusicCommand(const std::string& command, char* returnText, uint32_t returnBytes,
                          WindowHandle notifyWindow) {
    Answer("", returnText, returnBytes);
    const std::vector<std::string> w = Words(command);
    if (w.size() < 2) return MUSIC_ERR_UNKNOWN_COMMAND;
    // The headless output first plays on to the present, so the command takes effect from now.
    SoundFramesPlayed();
    if (w[0] == "open") return Open(w);
    if (w[0] == "close") {
        {
            std::lock_guard<std::mutex> lock(gMutex);
            if (!gOpen || w[1] != gAlias) return MUSIC_ERR_NOT_OPEN;
        }
        SetAuxSource(nullptr, nullptr);
        std::lock_guard<std::mutex> lock(gMutex);
        CloseLocked();
        return MUSIC_OK;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gOpen || w[1] != gAlias) return MUSIC_ERR_NOT_OPEN;
    return Command(w, returnText, returnBytes, notifyWindow);
}

void SetMusicDirectory(const std::string& gamePath) {
    std::lock_guard<std::mutex> lock(gMutex);
    gDirectory = gamePath;
}

std::string MusicTrackFileName(uint32_t track) {
    char name[16];
    std::snprintf(name, sizeof name, "track%02u.ogg", track % 100);
    return name;
}

void CloseMusicDevice() {
    bool open;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        open = gOpen;
    }
    if (open) SetAuxSource(nullptr, nullptr);
    std::lock_guard<std::mutex> lock(gMutex);
    CloseLocked();
}

}  // namespace host
