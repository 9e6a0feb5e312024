// The game's two sound banks, made from nothing but oscillators, noise and filters: the front
// end's (set FESOUND, bank FRONTEND) and the race's (set GMSOUND, bank KESTREL5). The code that
// plays them addresses voices by their position in the bank, so the order of the entries and
// their voice counts below are fixed.
//
// Looping sounds hold whole cycles of every partial and are filtered round their loop, so their
// end runs into their start without a click, and they are long enough for the mixer's blocks at
// four times their pitch.
#include "tools/default_sounds.h"

#include <algorithm>
#include <cmath>

#include "tools/sound_synth.h"

namespace tools {
namespace {

using namespace synth;

// --- Building blocks ------------------------------------------------------------------------

Buffer Tone(double seconds, double frequency, int harmonics = 1, double tilt = 1.0) {
    return SweptTone(Frames(seconds), [frequency](double) { return frequency; }, harmonics, tilt);
}

Buffer Noise(double seconds, uint32_t seed) {
    return WhiteNoise(Frames(seconds), seed);
}

Buffer Scaled(Buffer b, double gain) {
    for (double& v : b) v *= gain;
    return b;
}

Buffer Sum(std::initializer_list<Buffer> parts) {
    Buffer out;
    for (const Buffer& p : parts) AddInto(out, p);
    return out;
}

// A click: a short burst of filtered noise over a fast-decaying tone.
Buffer Click(double frequency, double seconds, uint32_t seed) {
    Buffer tone = Tone(seconds, frequency, 3, 1.5);
    Decay(tone, seconds / 6);
    Buffer burst = Noise(seconds, seed);
    HighPass(burst, 2000);
    Decay(burst, seconds / 12);
    return Sum({tone, Scaled(burst, 0.5)});
}

// A swish: noise through a band-pass whose centre sweeps, shaped by a rise and fall.
Buffer Swish(double seconds, double from, double to, uint32_t seed) {
    Buffer out = Noise(seconds, seed);
    double low = 0.0, band = 0.0;
    for (size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(out.size());
        const double f = 2.0 * std::sin(3.14159265 * from * std::pow(to / from, t) / RATE);
        const double high = out[i] - low - 0.5 * band;
        band += f * high;
        low += f * band;
        const double shape = std::sin(3.14159265 * t);
        out[i] = static_cast<double>(band * shape * shape);
    }
    return out;
}

// An engine at a steady speed: the firing fundamental with its harmonics, a nasal formant, and
// a little combustion noise pulsing with the firing. f0 a multiple of 2 Hz keeps 0.5 s loops whole.
Buffer EngineLoop(double f0, double brightness, uint32_t seed) {
    const double seconds = 0.5;
    Buffer body = SweptTone(Frames(seconds), [f0](double) { return f0; }, 40, 1.0 - 0.4 * brightness);
    Buffer formant = body;
    BandPass(formant, 900 + 1400 * brightness, 3.0, true);
    Buffer noise = Noise(seconds, seed);
    BandPass(noise, 1800, 1.5, true);
    for (size_t i = 0; i < noise.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        noise[i] *= static_cast<double>(0.5 + 0.5 * std::sin(TAU * f0 * t));
    }
    return Sum({body, Scaled(formant, 0.8), Scaled(noise, 0.25)});
}

// The engine running through a pitch curve (blips, revs): f(t) over `seconds`.
template <typename F>
Buffer EngineSweep(double seconds, F f, uint32_t seed) {
    Buffer body = SweptTone(Frames(seconds), f, 30, 0.8);
    Buffer noise = Noise(seconds, seed);
    BandPass(noise, 1600, 1.5);
    return Sum({body, Scaled(noise, 0.15)});
}

// A crowd: many voices as band-limited noise, swelling slowly (whole cycles over the loop).
Buffer CrowdLoop(double seconds, uint32_t seed) {
    Buffer b = Noise(seconds, seed);
    BandPass(b, 700, 0.8, true);
    Buffer chatter = Noise(seconds, seed + 1);
    BandPass(chatter, 1800, 2.0, true);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double swell = 0.75 + 0.15 * std::sin(TAU * t / seconds) + 0.1 * std::sin(TAU * 3 * t / seconds + 1.0);
        b[i] = static_cast<double>(b[i] * swell + 0.35 * chatter[i] * (0.6 + 0.4 * std::sin(TAU * 5 * t / seconds)));
    }
    return b;
}

// Wind and rumbles: noise shaped by filters, looped.
Buffer FilteredLoop(double seconds, double low, double high, uint32_t seed) {
    Buffer b = Noise(seconds, seed);
    LowPass(b, high, true);
    HighPass(b, low, true);
    return b;
}

// A pulse train (kerbs, gravel): short knocks `rate` times a second, each a decaying thud.
Buffer Knocks(double seconds, double rate, double pitch, bool jitter, uint32_t seed) {
    Buffer out(Frames(seconds), 0.0);
    synth::Noise random(seed);
    const size_t step = static_cast<size_t>(RATE / rate);
    for (size_t at = 0; at < out.size(); at += step) {
        const double p = pitch * (jitter ? 0.7 + 0.6 * random.Unit() : 1.0);
        Buffer knock = Sum({Tone(0.05, p, 4, 1.2), Scaled(Noise(0.05, seed + static_cast<uint32_t>(at)), 0.6)});
        Decay(knock, 0.012);
        const size_t where = jitter ? at + static_cast<size_t>(random.Unit() * static_cast<double>(step) * 0.5) : at;
        if (where + knock.size() <= out.size())
            AddInto(out, knock, where, jitter ? 0.5 + 0.5 * random.Unit() : 1.0);
    }
    return out;
}

// --- The sounds -----------------------------------------------------------------------------

Buffer Crash() {
    Buffer thump = SweptTone(Frames(1.4), [](double t) { return 70.0 * std::exp(-t * 2.0) + 30.0; }, 6, 1.2);
    Decay(thump, 0.25);
    Buffer crunch = Noise(1.4, 11);
    LowPass(crunch, 5000);
    Decay(crunch, 0.18);
    Buffer metal;
    for (const double f : {523.0, 1187.0, 1931.0, 2741.0}) {
        Buffer ring = Tone(1.4, f);
        Decay(ring, 0.35 * 523.0 / f + 0.05);
        AddInto(metal, ring, 0, 0.2);
    }
    Buffer debris = Knocks(1.4, 14, 900, true, 12);
    Decay(debris, 0.5);
    return Sum({Scaled(thump, 1.0), Scaled(crunch, 0.9), metal, Scaled(debris, 0.4)});
}

Buffer GearClunk() {
    Buffer b = Sum({Tone(0.15, 95, 8, 1.0), Scaled(Click(2500, 0.15, 21), 0.6)});
    Decay(b, 0.04);
    return b;
}

Buffer GearUp() {
    // The cut and the bang of a fast shift: the note drops, a crack, the note comes back lower.
    Buffer b = EngineSweep(0.3, [](double t) { return t < 0.06 ? 300 - 600 * t : 200 + 100 * t; }, 22);
    Buffer crack = Noise(0.3, 23);
    HighPass(crack, 1500);
    for (size_t i = 0; i < crack.size(); ++i) crack[i] *= (i > Frames(0.05) && i < Frames(0.09)) ? 1.0 : 0.0;
    Fade(b, 0.005, 0.1);
    return Sum({b, Scaled(crack, 0.7)});
}

Buffer GridBlip() {
    Buffer b = EngineSweep(0.7, [](double t) {
        const double up = t < 0.12 ? t / 0.12 : std::exp(-(t - 0.12) * 5.0);
        return 90.0 + 260.0 * up;
    }, 31);
    Fade(b, 0.01, 0.3);
    return b;
}

// The ground under the wheels off the track: noise with its highs taken off twice, so that it
// rumbles rather than hisses.
Buffer Rumble() {
    Buffer b = Noise(1.0, 305);
    LowPass(b, 160, true);
    LowPass(b, 160, true);
    HighPass(b, 25, true);
    return b;
}

Buffer Bump() {
    Buffer b = Sum({SweptTone(Frames(0.3), [](double t) { return 110.0 - 150.0 * t; }, 5, 1.2),
                    Scaled(Knocks(0.3, 30, 400, true, 41), 0.5)});
    Decay(b, 0.07);
    return b;
}

Buffer Squeal() {
    // A screech whose pitch wanders (whole cycles over the one-second loop).
    Buffer b = SweptTone(Frames(1.0), [](double t) { return 1420.0 + 60.0 * std::sin(TAU * 3 * t) + 25.0 * std::sin(TAU * 7 * t); }, 3, 1.5);
    Buffer grain = Noise(1.0, 51);
    BandPass(grain, 1450, 6.0, true);
    return Sum({Scaled(b, 0.6), grain});
}

Buffer Skid() {
    Buffer b = Squeal();
    b.resize(Frames(0.7));
    Fade(b, 0.03, 0.4);
    return b;
}

Buffer Scrape() {
    Buffer b = Noise(0.9, 61);
    BandPass(b, 3200, 1.2);
    Buffer grind = Knocks(0.9, 60, 700, true, 62);
    Buffer out = Sum({b, Scaled(grind, 0.6)});
    Fade(out, 0.01, 0.5);
    return out;
}

Buffer Gravel() {
    Buffer b = Knocks(0.6, 90, 1400, true, 71);
    Buffer hiss = Noise(0.6, 72);
    BandPass(hiss, 4000, 1.0);
    Buffer out = Sum({b, Scaled(hiss, 0.3)});
    Fade(out, 0.01, 0.2);
    return out;
}

Buffer AirGun() {
    Buffer whirr = SweptTone(Frames(0.45), [](double t) { return 620.0 + 900.0 * std::min(t * 8, 1.0); }, 6, 0.9);
    Buffer rattle = Knocks(0.45, 80, 2200, false, 81);
    Buffer out = Sum({Scaled(whirr, 0.6), rattle});
    Fade(out, 0.01, 0.12);
    return out;
}

Buffer Jack() {
    Buffer hiss = Noise(0.6, 91);
    HighPass(hiss, 1800);
    Decay(hiss, 0.25);
    Buffer thud = Tone(0.6, 80, 4, 1.2);
    Decay(thud, 0.05);
    return Sum({hiss, thud});
}

Buffer Beeps(std::initializer_list<double> notes, double each, double gap) {
    Buffer out;
    size_t at = 0;
    for (const double f : notes) {
        Buffer b = Tone(each, f, 3, 2.0);
        Fade(b, 0.004, each * 0.5);
        AddInto(out, b, at);
        at += Frames(each + gap);
    }
    return out;
}

Buffer Refusal() {
    Buffer b = Sum({Tone(0.18, 110, 9, 1.0), Tone(0.18, 117, 9, 1.0)});
    LowPass(b, 1800);
    Fade(b, 0.005, 0.06);
    return b;
}

Buffer ChimeUp() {
    return Beeps({988, 1319}, 0.09, 0.0);
}

Buffer VolumeTest() {
    Buffer b = Sum({Tone(0.35, 523), Tone(0.35, 659), Tone(0.35, 784)});
    Fade(b, 0.01, 0.2);
    return b;
}

Buffer PassBy() {
    // A car going past: the note falls through the Doppler shift as the level swells and fades.
    Buffer b = EngineSweep(1.6, [](double t) { return 260.0 - 110.0 * std::tanh((t - 0.8) * 6.0); }, 101);
    for (size_t i = 0; i < b.size(); ++i) {
        const double t = static_cast<double>(i) / RATE - 0.8;
        b[i] *= static_cast<double>(1.0 / (1.0 + 18.0 * t * t));
    }
    return b;
}

Buffer RevUp() {
    Buffer b = EngineSweep(1.3, [](double t) { return t < 0.7 ? 100 + 300 * t / 0.7 : 400 - 260 * (t - 0.7) / 0.6; }, 111);
    Fade(b, 0.05, 0.3);
    return b;
}

// --- The banks ------------------------------------------------------------------------------

struct Entry {
    const char* name;
    Buffer (*make)();
    uint8_t voices;
    uint8_t priority;
    double peak;
};

SoundBankSample Make(const Entry& e) {
    SoundBankSample s;
    s.name = e.name;
    s.samples = ToSamples(e.make(), e.peak);
    s.voiceCount = e.voices;
    s.priority = e.priority;
    return s;
}

std::vector<SoundBankSample> MakeBank(std::initializer_list<Entry> entries) {
    std::vector<SoundBankSample> bank;
    for (const Entry& e : entries) bank.push_back(Make(e));
    return bank;
}

}  // namespace

std::vector<SoundBankSample> FrontEndBank() {
    return MakeBank({
        {"AMBIENT", [] { return CrowdLoop(4.0, 201); }, 1, 0, 0.5},                  // 0
        {"FEREV", RevUp, 1, 0, 0.7},                                                  // 1
        {"FEPASS", PassBy, 1, 0, 0.7},                                                // 2
        {"FESKID", Skid, 1, 0, 0.5},                                                  // 3
        {"MOVE", [] { return Click(1250, 0.05, 211); }, 2, 1, 0.45},                  // 4, 5
        {"REFUSE", Refusal, 2, 1, 0.5},                                               // 6, 7
        {"CLICK", [] { return Click(2100, 0.04, 212); }, 2, 1, 0.5},                  // 8, 9
        {"CHIME", ChimeUp, 1, 0, 0.45},                                               // 10
        {"CHIMEDN", [] { return Beeps({1319, 988}, 0.09, 0.0); }, 1, 0, 0.45},        // 11
        {"STAMP", GearClunk, 1, 0, 0.6},                                              // 12
        {"GUN", AirGun, 1, 0, 0.5},                                                   // 13
        {"JACK", Jack, 1, 0, 0.5},                                                    // 14
        {"CROWDUP", [] { Buffer b = CrowdLoop(2.0, 221); Fade(b, 0.6, 1.0); return b; }, 1, 0, 0.6},  // 15
        {"START", [] { return Beeps({660, 660, 660, 1320}, 0.25, 0.75); }, 1, 0, 0.5}, // 16
        {"BEEP", [] { return Beeps({880}, 0.12, 0.0); }, 1, 1, 0.45},                 // 17
        {"TYPE", [] { return Click(3200, 0.03, 231); }, 1, 1, 0.4},                   // 18
        {"SLIDE", [] { return Swish(0.35, 600, 3000, 241); }, 1, 1, 0.45},            // 19
        {"WHOOSH", [] { return Swish(0.5, 2500, 400, 242); }, 1, 1, 0.5},             // 20
        {"TICK", [] { return Click(1600, 0.03, 243); }, 1, 1, 0.4},                   // 21
    });
}

std::vector<SoundBankSample> RaceBank() {
    return MakeBank({
        {"CRASH", Crash, 1, 1, 0.9},                                                       // 0
        {"GEAR", GearClunk, 1, 0, 0.6},                                                    // 1
        {"BLIP", GridBlip, 8, 0, 0.7},                                                     // 2-9
        {"CROWD", [] { return CrowdLoop(4.0, 301); }, 8, 0, 0.6},                          // 10-17
        {"WIND", [] { return FilteredLoop(3.0, 60, 700, 302); }, 1, 0, 0.5},               // 18
        {"ENGHIGH", [] { return EngineLoop(240, 1.0, 303); }, 1, 1, 0.7},                  // 19
        {"OPPONENT", [] { return EngineLoop(160, 0.4, 304); }, 8, 0, 0.6},                 // 20-27
        {"RUMBLE", Rumble, 1, 0, 0.8},                                                     // 28
        {"GRASS", [] { return FilteredLoop(1.0, 1500, 6000, 306); }, 1, 0, 0.4},           // 29
        {"BUMP", Bump, 1, 0, 0.8},                                                         // 30
        {"AIRGUN", AirGun, 1, 0, 0.6},                                                     // 31
        {"LIMITER", [] { return Beeps({1760, 1760, 1760, 1760}, 0.06, 0.06); }, 1, 0, 0.4}, // 32
        {"ENGMID", [] { return EngineLoop(150, 0.6, 307); }, 1, 1, 0.7},                   // 33
        {"CURSOR", [] { return Click(1250, 0.05, 311); }, 2, 1, 0.45},                     // 34, 35
        {"REFUSE", Refusal, 2, 1, 0.5},                                                    // 36, 37
        {"GEARUP", GearUp, 1, 0, 0.7},                                                     // 38
        {"KERB", [] { return Knocks(1.0, 24, 180, false, 312); }, 1, 0, 0.7},              // 39
        {"GRAVEL", Gravel, 1, 0, 0.6},                                                     // 40
        {"JACK", Jack, 1, 0, 0.5},                                                         // 41
        {"RADIO", [] { return Beeps({1175, 1568}, 0.07, 0.03); }, 1, 0, 0.4},              // 42
        {"SELECT", ChimeUp, 2, 1, 0.45},                                                   // 43, 44
        {"SQUEAL", Squeal, 1, 0, 0.5},                                                     // 45
        {"SKID", Skid, 1, 0, 0.5},                                                         // 46
        {"SCRAPE", Scrape, 1, 0, 0.6},                                                     // 47
        {"ENGLOW", [] { return EngineLoop(90, 0.2, 308); }, 1, 1, 0.7},                    // 48
        {"VOLTEST", VolumeTest, 2, 1, 0.45},                                               // 49, 50
    });
}

std::vector<ResourceEntry> FrontEndSoundEntries() {
    return SoundBankEntries(FRONT_END_BANK, FrontEndBank());
}

std::vector<ResourceEntry> RaceSoundEntries() {
    return SoundBankEntries(RACE_BANK, RaceBank());
}

bool WriteDefaultSounds(const std::string& dataRoot, std::string* error) {
    return WriteResourceSet(dataRoot + "/FRONTEND", FRONT_END_SOUND_SET, FrontEndSoundEntries(), error) &&
           WriteResourceSet(dataRoot + "/INGAME", RACE_SOUND_SET, RaceSoundEntries(), error);
}

}  // namespace tools
