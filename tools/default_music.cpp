// The game's music: seventeen pieces of about two minutes, composed here from a seed per piece in
// one of four styles (menus, race, results, credits) and written as Ogg Vorbis tracks 2 to 18 of
// the music directory.
//
// A piece is a key, a tempo and two chord progressions laid out in sections (intro, verse, chorus,
// breakdown, verse, outro). Drums, bass, pads, an arpeggio and a lead melody are rendered note by
// note from wavetable oscillators, mixed in stereo with an echo on the lead, and softly limited.
#include "tools/default_music.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tools/ogg_vorbis_writer.h"
#include "tools/resource_set_writer.h"
#include "tools/sound_synth.h"

namespace tools {
namespace {

using synth::RATE;
using synth::TAU;

// Composes each piece from its number alone and turns it into a stereo Ogg Vorbis file.
// ComposeMusic picks the style, key, tempo and progressions, Render walks the sections bar by bar
// and adds every note and drum hit to a Mix, and Master applies the echo, limits the sum and makes
// 16-bit samples. The random numbers are drawn in a fixed order, so an added or moved draw changes
// the music that follows from it. WriteDefaultMusic runs the pieces on several threads, which
// share the wavetables and otherwise keep their own data.
constexpr size_t TABLE_SIZE = 2048;
// A target, not the exact length: pieces are sized in whole bars. At 105 beats a minute a bar
// lasts 2.286 seconds, 52.5 bars would fit, and 52 are counted.
constexpr double PIECE_SECONDS = 120.0;
constexpr float VORBIS_QUALITY = 0.0f;
constexpr unsigned MAX_THREADS = 6;

enum class Style { Menu, Race, Results, Credits };

// Which style each music number is written in: the front end plays 7, 9 and 10, the credits 1.
Style StyleOf(int music) {
    // These are music numbers counted from 0, not track numbers: a file's track is
    // FIRST_MUSIC_TRACK higher. A number not listed here is a race piece.
    switch (music) {
        case 7:
        case 9:
        case 10:
            return Style::Menu;
        case 1:
            return Style::Credits;
        case 5:
        case 12:
            return Style::Results;
        default:
            return Style::Race;
    }
}

// A xorshift generator kept here so that a seed gives the same sequence with every standard
// library.
class Random {
public:
    // The multiplication spreads neighbouring seeds apart. The added constant keeps seed 0 from
    // giving state 0, which the shifts in Next() could never leave.
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 12345u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Gives 0 to n - 1; n must be above zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    double Unit() { return (Next() & 0xFFFFFF) / 16777216.0; }

private:
    uint32_t state_;
};

// --- Oscillators ------------------------------------------------------------------------------

struct Table {
    // One cycle of a waveform, read by Lookup with a phase from 0 to 1.
    std::array<double, TABLE_SIZE> v{};
};

// Adds up sine harmonics, the h-th at strength 1 / h^tilt, and scales the sum to a peak of 1 so
// that all waveforms are equally strong. At least one harmonic is needed, or the peak would be
// zero. Ending at a fixed harmonic bounds the pitch content: with 18 of them an 880 Hz note
// reaches up to 15840 Hz.
Table MakeTable(int harmonics, bool oddOnly, double tilt) {
    Table t;
    double peak = 0.0;
    for (size_t i = 0; i < TABLE_SIZE; ++i) {
        double s = 0.0;
        for (int h = 1; h <= harmonics; ++h) {
            if (oddOnly && h % 2 == 0) continue;
            s += std::sin(TAU * static_cast<double>(h * i) / TABLE_SIZE) / std::pow(h, tilt);
        }
        t.v[i] = s;
        peak = std::max(peak, std::fabs(s));
    }
    for (double& s : t.v) s /= peak;
    return t;
}

// Built on the first call and kept for the whole run, so a Voice can hold its address.
// Initialising a local static is thread-safe, which matters because several pieces are rendered at
// once.
const Table& Saw() {
    static const Table t = MakeTable(18, false, 1.0);
    return t;
}
// Duller than Saw: fewer harmonics that also fall off faster, the seventh at about 0.08 of the
// first instead of 0.14.
const Table& SoftSaw() {
    static const Table t = MakeTable(7, false, 1.3);
    return t;
}
const Table& Square() {
    static const Table t = MakeTable(11, true, 1.0);
    return t;
}
const Table& Sine() {
    static const Table t = MakeTable(1, false, 1.0);
    return t;
}

// Blends the two nearest entries by the fraction between them. The mask wraps from the last entry
// to the first, which works only while TABLE_SIZE is a power of two: phase 0.9998 is position
// 2047.59 and mixes entry 2047 at 0.41 with entry 0 at 0.59.
double Lookup(const Table& t, double phase) {
    const double x = phase * TABLE_SIZE;
    const auto i = static_cast<size_t>(x);
    const double f = x - static_cast<double>(i);
    return t.v[i & (TABLE_SIZE - 1)] * (1.0 - f) + t.v[(i + 1) & (TABLE_SIZE - 1)] * f;
}

// Note 69 is 440 Hz and twelve notes double the frequency, so 57 gives 220 Hz and 33 gives 55 Hz.
double NoteFrequency(int midi) {
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// --- The mix ----------------------------------------------------------------------------------

struct Mix {
    std::vector<double> left, right, echo;  // echo: the send of the lead and arpeggio (mono)
    explicit Mix(size_t frames) : left(frames, 0.0), right(frames, 0.0), echo(frames, 0.0) {}
    size_t Frames() const { return left.size(); }
    // Adds a mono note at `at`, panned (-1 left .. 1 right), with a share sent to the echo.
    void Add(const std::vector<double>& note, size_t at, double pan, double send = 0.0) {
        // The squares of the two gains add up to 1, so a note keeps its power wherever it is
        // panned: 0.707 on both sides in the centre, 0.447 and 0.894 at pan 0.6.
        const double l = std::sqrt(0.5 * (1.0 - pan)), r = std::sqrt(0.5 * (1.0 + pan));
        // Cuts a note at the end of the mix and drops one that starts beyond it. The comparison
        // comes first because Frames() - at would wrap around for a later start.
        const size_t n = std::min(note.size(), at < Frames() ? Frames() - at : 0);
        for (size_t i = 0; i < n; ++i) {
            left[at + i] += note[i] * l;
            right[at + i] += note[i] * r;
            echo[at + i] += note[i] * send;
        }
    }
};

// A pitched note of a wavetable through a low-pass whose cutoff falls from `bright` to `dark` Hz,
// with an attack, a decay towards `sustain` and a release at its end.
struct Voice {
    // Settings fills these fields by position, so their order is part of every voice defined
    // there. Times are in seconds.
    const Table* table;
    double attack, decay, sustain, release;
    double bright, dark, filterTime;
    double detune = 0.0;  // a second oscillator this many cents away (0: none)
    // Depth as a share of the frequency: 0.006 swings the pitch by 0.6 percent, about 10 cents,
    // each way.
    double vibrato = 0.0;
};

std::vector<double> RenderNote(const Voice& v, double frequency, double seconds, double velocity) {
    // The release comes on top of the requested length, so the result is longer than `seconds` and
    // its tail overlaps the next note.
    const size_t held = synth::Frames(seconds);
    const size_t frames = held + synth::Frames(v.release);
    const size_t attack = std::max<size_t>(synth::Frames(v.attack), 1);
    std::vector<double> out(frames);
    // The second oscillator starts a quarter of a cycle away, so the pair does not begin in step.
    double phase = 0.0, phase2 = 0.25, vibratoPhase = 0.0, y = 0.0, a = 0.0;
    // 9 cents make a factor of 1.0052: a 440 Hz note gets a partner at 442.3 Hz, and the two beat
    // a little over twice a second.
    const double step = frequency / RATE, step2 = step * std::pow(2.0, v.detune / 1200.0);
    // The envelope's decay and the filter's fall, as factors per sample and per 32 samples.
    const double decayFactor = std::exp(-1.0 / (v.decay * RATE));
    // The 32 must match the interval in the loop below, or the filter would fall at another speed
    // than filterTime asks for.
    const double filterFactor = std::exp(-32.0 / (v.filterTime * RATE));
    double decay = 1.0, filter = 1.0;
    for (size_t i = 0; i < frames; ++i) {
        if (i % 32 == 0) {
            // The cutoff starts at `bright` and nears `dark`: from 1800 towards 300 Hz it stands
            // at about 852 Hz after one filterTime. The form w / (1 + w) stays below 1, which
            // keeps the filter stable.
            const double w = TAU * std::min(v.dark + (v.bright - v.dark) * filter, 9000.0) / RATE;
            a = w / (1.0 + w);
            filter *= filterFactor;
        }
        double wobble = 1.0;
        if (v.vibrato > 0.0) {
            vibratoPhase += 5.5 / RATE;
            // The vibrato grows to its full depth over the first half second, so short notes stay
            // almost steady.
            wobble += v.vibrato * Lookup(Sine(), vibratoPhase - std::floor(vibratoPhase)) *
                      std::min(static_cast<double>(i) / RATE * 2.0, 1.0);
        }
        // A single subtraction is enough because a step is far below one cycle for the notes
        // played here.
        phase += step * wobble;
        if (phase >= 1.0) phase -= 1.0;
        double sample = Lookup(*v.table, phase);
        if (v.detune != 0.0) {
            phase2 += step2 * wobble;
            if (phase2 >= 1.0) phase2 -= 1.0;
            sample = 0.5 * (sample + Lookup(*v.table, phase2));
        }
        y += a * (sample - y);
        double env;
        if (i < attack) {
            env = static_cast<double>(i) / static_cast<double>(attack);
        } else {
            // The decay begins only when the attack is over and starts from 1, so the two join
            // without a jump. Voices with a sustain of 0 die away even while the note is held.
            env = v.sustain + (1.0 - v.sustain) * decay;
            decay *= decayFactor;
        }
        // A straight ramp over whatever level the decay has reached, down to almost nothing at the
        // last sample, so that the note does not end in a click.
        if (i >= held) env *= 1.0 - static_cast<double>(i - held) / static_cast<double>(frames - held);
        out[i] = y * env * velocity;
    }
    return out;
}

std::vector<double> Kick(double velocity) {
    const size_t n = synth::Frames(0.35);
    std::vector<double> out(n);
    const double pitchFactor = std::exp(-28.0 / RATE), levelFactor = std::exp(-9.0 / RATE);
    double phase = 0.0, sweep = 1.0, level = velocity;
    for (size_t i = 0; i < n; ++i) {
        // The pitch starts near 158 Hz and drops quickly towards 48 Hz; after 0.05 seconds it is
        // at about 75 Hz.
        phase += (48.0 + 110.0 * sweep) / RATE;
        if (phase >= 1.0) phase -= 1.0;
        out[i] = Lookup(Sine(), phase) * level;
        sweep *= pitchFactor;
        level *= levelFactor;
    }
    return out;
}

// The base of snare, clap and hi-hats: noise kept roughly between `low` and `high` Hz. Callers
// pass a new seed for each hit so that repeated hits do not sound identical.
std::vector<double> NoiseHit(uint32_t seed, double seconds, double decay, double low, double high,
                             double velocity) {
    synth::Buffer b = synth::WhiteNoise(synth::Frames(seconds), seed);
    synth::LowPass(b, high);
    synth::HighPass(b, low);
    synth::Decay(b, decay);
    for (double& s : b) s *= velocity * 2.0;
    return b;
}

std::vector<double> Snare(uint32_t seed, double velocity) {
    std::vector<double> hit = NoiseHit(seed, 0.25, 0.07, 900, 7000, velocity);
    // Adds a 185 Hz tone, the drum's body, which fades with a time constant of a thirtieth of a
    // second.
    for (size_t i = 0; i < hit.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        hit[i] += 0.5 * velocity * std::sin(TAU * 185.0 * t) * std::exp(-t * 30.0);
    }
    return hit;
}

// Three bursts 11 ms apart: two very short ones and a third that rings on.
std::vector<double> Clap(uint32_t seed, double velocity) {
    std::vector<double> out(synth::Frames(0.25), 0.0);
    for (int k = 0; k < 3; ++k) {
        const std::vector<double> burst =
            NoiseHit(seed + static_cast<uint32_t>(k), 0.2, k == 2 ? 0.06 : 0.01, 1000, 5000, velocity);
        const size_t at = synth::Frames(0.011 * k);
        for (size_t i = 0; i + at < out.size() && i < burst.size(); ++i) out[at + i] += burst[i];
    }
    return out;
}

// --- Composition ------------------------------------------------------------------------------

struct StyleSettings {
    double bpm;
    bool minor;
    // Degrees count from 0, so {0, 4, 5, 3} in a major key is the tonic, the fifth, the sixth and
    // the fourth. Piece::verse and Piece::chorus choose among the four rows.
    int progressions[4][4];  // scale degrees of the chords, one chord a bar
    Voice bass, pad, lead, arp;
    bool fourOnFloor, clap, sixteenthHats, bassEighths, arpeggio;
    double drumLevel, padLevel, leadLevel, bassLevel, arpLevel;
};

// The initialisers go by position, and the runs of bools and doubles would accept a wrong order
// without complaint: a field added to or moved in StyleSettings or Voice needs every row here
// changed with it.
StyleSettings Settings(Style style) {
    const Voice pluckBass{&SoftSaw(), 0.005, 0.18, 0.5, 0.05, 1800, 300, 0.12, 0, 0};
    const Voice sawBass{&Saw(), 0.004, 0.12, 0.6, 0.04, 2600, 420, 0.08, 7, 0};
    const Voice warmPad{&Saw(), 0.35, 1.2, 0.8, 0.6, 1600, 900, 1.5, 9, 0};
    const Voice brightPad{&Saw(), 0.08, 0.6, 0.7, 0.3, 3500, 1300, 0.6, 12, 0};
    const Voice squareLead{&Square(), 0.01, 0.3, 0.7, 0.12, 4200, 1800, 0.25, 0, 0.006};
    const Voice sawLead{&Saw(), 0.01, 0.25, 0.75, 0.1, 5000, 2200, 0.2, 6, 0.008};
    const Voice bell{&Sine(), 0.002, 0.25, 0.0, 0.2, 9000, 9000, 1.0, 0, 0};
    const Voice pluck{&SoftSaw(), 0.002, 0.12, 0.0, 0.08, 4500, 900, 0.08, 0, 0};
    switch (style) {
        case Style::Menu:
            return {104, false, {{0, 4, 5, 3}, {5, 3, 0, 4}, {0, 5, 3, 4}, {3, 4, 0, 0}},
                    pluckBass, warmPad, squareLead, pluck,
                    true, true, false, false, true, 0.8, 0.35, 0.3, 0.55, 0.25};
        case Style::Race:
            return {148, true, {{0, 5, 2, 6}, {0, 3, 5, 4}, {5, 6, 0, 0}, {3, 5, 6, 4}},
                    sawBass, brightPad, sawLead, pluck,
                    true, false, true, true, true, 1.0, 0.3, 0.32, 0.6, 0.18};
        case Style::Results:
            return {88, false, {{0, 3, 4, 0}, {5, 3, 0, 4}, {0, 5, 1, 4}, {3, 0, 4, 4}},
                    pluckBass, warmPad, bell, bell,
                    false, false, false, false, true, 0.6, 0.45, 0.3, 0.5, 0.3};
        case Style::Credits:
            return {122, false, {{0, 4, 5, 3}, {3, 0, 4, 5}, {5, 3, 0, 4}, {0, 3, 4, 4}},
                    sawBass, brightPad, sawLead, bell,
                    true, false, true, false, true, 0.9, 0.38, 0.34, 0.55, 0.22};
    }
    return {};
}

// Semitones above the root for the seven steps of the scale; MINOR is the natural minor.
constexpr int MAJOR[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int MINOR[7] = {0, 2, 3, 5, 7, 8, 10};

struct Piece {
    StyleSettings s;
    int root;  // MIDI note of the key's root in the bass octave
    int verse, chorus;  // progressions
    uint32_t seed;
};

// The MIDI note of a scale degree (any integer) above the root.
int Degree(const Piece& p, int degree) {
    const int* scale = p.s.minor ? MINOR : MAJOR;
    // Rounds down for negative degrees too, which keeps the scale index within 0 to 6. In major,
    // degree 8 is an octave plus step 1, 14 semitones up; degree -1 is octave -1 plus step 6, one
    // semitone below the root.
    const int octave = (degree >= 0 ? degree / 7 : (degree - 6) / 7);
    return p.root + 12 * octave + scale[degree - 7 * octave];
}

// The sections of a piece, in bars: what plays in each.
struct Section {
    // The rows in Layout follow this field order. `chorus` selects the progression and the motif
    // and adds a fourth pad note.
    int bars;
    bool drums, bass, lead, arp, kick;
    bool chorus;
};

std::vector<Section> Layout(int totalBars) {
    std::vector<Section> layout = {
        {4, false, false, false, true, false, false},  // intro: pads and the arpeggio
        {4, true, true, false, true, false, false},    // the groove comes in, no kick yet
        {16, true, true, true, false, true, false},    // verse
        {16, true, true, true, true, true, true},      // chorus
        {8, false, true, false, true, false, false},   // breakdown
        {16, true, true, true, true, true, true},      // chorus again
    };
    int used = 0;
    for (const Section& s : layout) used += s.bars;
    // The fixed sections take 64 bars, so a piece of 74 bars gets an outro of 10. The outro never
    // gets fewer than four bars, and notes that would start after the end of the mix are dropped
    // by Mix::Add.
    layout.push_back({std::max(totalBars - used, 4), true, true, false, true, true, false});  // outro
    return layout;
}

// A motif of eight eighth notes: scale steps from the chord's root (99 a rest), repeated with a
// variation on every second statement.
std::array<int, 8> Motif(Random& r) {
    static const std::array<std::array<bool, 8>, 5> rhythms = {{
        {true, false, true, true, false, true, false, true},
        {true, true, false, true, true, false, true, false},
        {true, false, false, true, false, false, true, false},
        {true, true, true, false, true, false, true, true},
        {false, true, true, false, true, true, false, true},
    }};
    const auto& rhythm = rhythms[static_cast<size_t>(r.Below(5))];
    std::array<int, 8> notes{};
    int at = r.Below(3) * 2;  // start on the root, the third or the fifth
    for (size_t i = 0; i < 8; ++i) {
        // 99 can mark a rest because the notes themselves stay between -2 and 9. A rest draws no
        // random number and leaves the melody where it was.
        if (!rhythm[i]) {
            notes[i] = 99;
            continue;
        }
        notes[i] = at;
        const int step = r.Below(5) - 2;
        // Moves one or two steps up or down; a drawn 0 becomes a step up, so the line stands still
        // only where the clamp holds it.
        at = std::clamp(at + (step == 0 ? 1 : step), -2, 9);
    }
    return notes;
}

void Render(const Piece& p, Mix& mix) {
    const double beat = 60.0 / p.s.bpm;
    const double bar = 4 * beat;
    // Starts again from the piece's seed, so the motifs do not depend on how many numbers
    // ComposeMusic has drawn.
    Random r(p.seed);
    const int totalBars = static_cast<int>(PIECE_SECONDS / bar);
    const std::vector<Section> layout = Layout(totalBars);
    // Drawn one after the other from the same generator; swapping them would change the melodies.
    const std::array<int, 8> verseMotif = Motif(r), chorusMotif = Motif(r), answer = Motif(r);
    auto at = [](double seconds) { return synth::Frames(seconds); };

    // Counts bars over the whole piece and gives the time, while `b` starts at 0 in each section
    // and gives the place in the progression.
    int barIndex = 0;
    uint32_t drumSeed = p.seed * 977u;
    for (const Section& section : layout) {
        for (int b = 0; b < section.bars; ++b, ++barIndex) {
            const double start = barIndex * bar;
            const int* progression = p.s.progressions[section.chorus ? p.chorus : p.verse];
            const int chord = progression[b % 4];
            const double fadeIn = barIndex == 0 ? 0.6 : 1.0;

            // Pads: the chord's root, third and fifth (and the seventh in the chorus).
            for (int k = 0; k < (section.chorus ? 4 : 3); ++k) {
                // Steps of two degrees stack thirds. Chord 4 in major takes degrees 4, 6 and 8,
                // which are 7, 11 and 14 semitones above the root, here raised by one octave over
                // the bass.
                const int note = Degree(p, chord + 2 * k) + 12;
                const std::vector<double> pad =
                    RenderNote(p.s.pad, NoteFrequency(note), bar * 0.98, p.s.padLevel * 0.3 * fadeIn);
                mix.Add(pad, at(start), k % 2 ? 0.45 : -0.45);
            }
            // Bass: eighths or a beat pattern on the root, an octave jump on the offbeats.
            if (section.bass) {
                const int steps = p.s.bassEighths ? 8 : 4;
                for (int k = 0; k < steps; ++k) {
                    const double len = bar / steps;
                    // With eighths the fourth and the eighth note of the bar jump up an octave;
                    // the four-note pattern stays on the root.
                    const int note = Degree(p, chord) + ((k % 4 == 3 && p.s.bassEighths) ? 12 : 0);
                    mix.Add(RenderNote(p.s.bass, NoteFrequency(note), len * 0.8, p.s.bassLevel),
                            at(start + k * len), 0.0);
                }
            }
            // The arpeggio: sixteenths over the chord, rising and falling.
            if (section.arp && p.s.arpeggio) {
                // Scale steps over the chord's root, where 7 is the octave and 9 the third above
                // it. A bar runs through the shape twice.
                static const int shape[8] = {0, 2, 4, 7, 9, 7, 4, 2};
                for (int k = 0; k < 16; ++k) {
                    const int note = Degree(p, chord + shape[k % 8]) + 24;
                    mix.Add(RenderNote(p.s.arp, NoteFrequency(note), beat / 4 * 0.7,
                                       p.s.arpLevel * (k % 4 == 0 ? 1.0 : 0.7) * fadeIn),
                            at(start + k * beat / 4), k % 2 ? 0.6 : -0.6, 0.3);
                }
            }
            // The lead: the section's motif in two-bar phrases, answered every fourth bar.
            if (section.lead) {
                // Every fourth bar of a section plays the answer in place of the section's own
                // motif.
                const std::array<int, 8>& motif =
                    (b % 4 == 3) ? answer : (section.chorus ? chorusMotif : verseMotif);
                for (int k = 0; k < 8; ++k) {
                    if (motif[static_cast<size_t>(k)] == 99) continue;
                    // A note is held through the rests that follow it, up to three eighths: a
                    // rhythm with notes on 0, 3 and 6 gives lengths of 3, 3 and 2.
                    int len = 1;
                    while (k + len < 8 && motif[static_cast<size_t>(k + len)] == 99 && len < 3) ++len;
                    const int note = Degree(p, chord + motif[static_cast<size_t>(k)]) + 24;
                    mix.Add(RenderNote(p.s.lead, NoteFrequency(note), len * beat / 2 * 0.9,
                                       p.s.leadLevel * (k % 2 ? 0.85 : 1.0)),
                            at(start + k * beat / 2), 0.1, 0.35);
                }
            }
            // Drums.
            if (section.drums) {
                const double d = p.s.drumLevel;
                for (int k = 0; k < 4; ++k) {
                    const double t = start + k * beat;
                    // Without fourOnFloor the kick falls on the first and third beat only. The
                    // snare or clap below takes the second and fourth.
                    if (section.kick && (p.s.fourOnFloor || k % 2 == 0)) mix.Add(Kick(d), at(t), 0.0);
                    if (k % 2 == 1) {
                        mix.Add(p.s.clap ? Clap(drumSeed++, d * 0.5) : Snare(drumSeed++, d * 0.55),
                                at(t), 0.05);
                    }
                }
                const int hats = p.s.sixteenthHats ? 16 : 8;
                for (int k = 0; k < hats; ++k) {
                    // Only the eighth-note pattern has open hats, on its offbeats; they ring
                    // longer than the closed ones.
                    const bool open = !p.s.sixteenthHats && k % 2 == 1;
                    if (p.s.sixteenthHats || open || k % 2 == 0)
                        mix.Add(NoiseHit(drumSeed++, open ? 0.15 : 0.05, open ? 0.05 : 0.012, 7000, 10000,
                                         d * (k % 4 == 2 ? 0.3 : 0.18)),
                                at(start + k * bar / hats), 0.35);
                }
                // Four sixteenths on the last beat of the section, growing from 0.25 to 0.55 of
                // the drum level.
                if (b == section.bars - 1)  // a fill into the next section
                    for (int k = 0; k < 4; ++k)
                        mix.Add(Snare(drumSeed++, d * (0.25 + 0.1 * k)), at(start + 3 * beat + k * beat / 4),
                                -0.1);
            }
        }
    }
}

// The echo of the send (a dotted eighth, fed back), the two sides softly limited and faded out,
// interleaved into 16-bit stereo.
std::vector<int16_t> Master(Mix& mix, double bpm) {
    const size_t delay = synth::Frames(60.0 / bpm * 0.75);
    // Works in place and forwards, so each sample already holds the repeats before it: a note
    // comes back at 0.38, then 0.144 and so on. At 120 beats a minute the delay is 0.375 seconds.
    for (size_t i = delay; i < mix.Frames(); ++i) mix.echo[i] += mix.echo[i - delay] * 0.38;
    double peak = 0.0;
    for (size_t i = 0; i < mix.Frames(); ++i) {
        // Reads one delay back, so the echo is first heard after the note and does not double it.
        const double e = i >= delay ? mix.echo[i - delay] * 0.5 : 0.0;
        mix.left[i] = std::tanh(1.2 * (mix.left[i] + e * (i % 2 ? 0.8 : 1.0)));
        mix.right[i] = std::tanh(1.2 * (mix.right[i] + e));
        peak = std::max({peak, std::fabs(mix.left[i]), std::fabs(mix.right[i])});
    }
    // Brings the loudest sample to 85 percent of full scale, about 27852, so the rounding below
    // stays within 16 bits. A silent mix gets 0 instead of a division by zero.
    const double scale = peak > 0.0 ? 0.85 * 32767.0 / peak : 0.0;
    const size_t fade = synth::Frames(6.0);
    std::vector<int16_t> out(2 * mix.Frames());
    for (size_t i = 0; i < mix.Frames(); ++i) {
        const size_t left = mix.Frames() - i;
        const double g = scale * (left < fade ? static_cast<double>(left) / static_cast<double>(fade) : 1.0);
        out[2 * i] = static_cast<int16_t>(std::lround(mix.left[i] * g));
        out[2 * i + 1] = static_cast<int16_t>(std::lround(mix.right[i] * g));
    }
    return out;
}

}  // namespace

std::vector<int16_t> ComposeMusic(int music) {
    Piece p;
    p.s = Settings(StyleOf(music));
    // Adding 1 gives music 0 a seed other than zero.
    p.seed = 7919u * static_cast<uint32_t>(music + 1);
    Random r(p.seed);
    p.root = 33 + r.Below(12);  // A1 to G#2
    p.verse = r.Below(4);
    // The offset of 1 to 3 never leads back to the verse's row: verse 2 with a draw of 1 gives (2
    // + 1 + 1) % 4 = 0.
    p.chorus = (p.verse + 1 + r.Below(3)) % 4;
    // Shifts the tempo by up to 4 either way. It must come before the bar length is worked out, as
    // the mix size, Render and Master all rest on the same tempo.
    p.s.bpm += r.Below(9) - 4;
    const double bar = 240.0 / p.s.bpm;
    const int totalBars = static_cast<int>(PIECE_SECONDS / bar);
    // Two seconds more than the bars take, for the releases and echoes of the last notes.
    Mix mix(synth::Frames(totalBars * bar + 2.0));
    Render(p, mix);
    return Master(mix, p.s.bpm);
}

bool WriteDefaultMusic(const std::string& dataRoot, std::string* error) {
    const std::string directory = dataRoot + "/" + MUSIC_DIRECTORY;
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    // Each thread takes the next number from this counter, so every piece is made by one thread
    // and quick threads go on to further pieces.
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    auto work = [&] {
        // After a failure no thread starts another piece, but one already under way is finished.
        for (int music = next++; music < MUSIC_PIECES && ok; music = next++) {
            const std::vector<uint8_t> file =
                EncodeOggVorbis(ComposeMusic(music), MUSIC_RATE, 2, VORBIS_QUALITY);
            char name[32];
            std::snprintf(name, sizeof name, "/track%02d.ogg", music + FIRST_MUSIC_TRACK);
            if (file.empty() || !WriteBytes(directory + name, file)) ok = false;
        }
    };
    // hardware_concurrency() may return 0 when the count is not known; the clamp then still leaves
    // one worker.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, MAX_THREADS);
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
    // The workers hold references to the locals above, so all must end before the function
    // returns. Joining first also means that `error` is written by this thread alone.
    for (std::thread& t : pool) t.join();
    if (!ok && error) *error = "cannot write the music under " + directory;
    return ok;
}

}  // namespace tools
