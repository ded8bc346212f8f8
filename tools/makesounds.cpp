// Synthesises the game's short sound effects as 16-bit mono WAV files:
//   makesounds <assets/audio folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Builds a fixed set of sound effects in memory and saves each as a WAV file in the folder given
// on the command line. Lists of timed pitch glides are mixed into one sample buffer per effect,
// which is then written behind a hand-built header. The sample rate here drives both the synthesis
// and the header, so the two stay in step.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979;

// Times are in seconds from the start of the effect; the pitch slides linearly between the two
// frequencies.
struct Note {
    double start, length, fromHz, toHz, volume;
};

std::vector<std::int16_t> Render(const std::vector<Note>& notes, double seconds, bool noise = false) {
    std::vector<double> mix(std::size_t(seconds * kRate), 0.0);
    // A constant seed makes the noise identical on every run.
    std::uint32_t seed = 12345;
    for (const Note& n : notes) {
        double phase = 0;
        const std::size_t first = std::size_t(n.start * kRate), count = std::size_t(n.length * kRate);
        // The second test cuts off a note that would run past the buffer.
        for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const double t = double(i) / double(count);
            const double hz = n.fromHz + (n.toHz - n.fromHz) * t;
            // Summing phase step by step keeps the wave continuous while the pitch changes.
            phase += 2 * kPi * hz / kRate;
            // Fades in over the first 1/40 of the note, then decays to near zero, avoiding clicks
            // at both ends.
            const double envelope = std::min(1.0, t * 40) * (1 - t) * (1 - t);
            double v = std::sin(phase) + 0.3 * std::sin(2 * phase);
            if (noise) {
                seed = seed * 1664525u + 1013904223u;
                // The top 16 bits, 0 to 65535, map to -1 up to just under 1.
                v = 0.5 * v + double(int(seed >> 16) - 32768) / 32768.0;
            }
            mix[first + i] += v * envelope * n.volume;
        }
    }
    std::vector<std::int16_t> out(mix.size());
    // Overlapping notes add up and can pass 1, so clamping comes before the narrowing cast.
    for (std::size_t i = 0; i < mix.size(); ++i) out[i] = std::int16_t(std::clamp(mix[i], -1.0, 1.0) * 30000);
    return out;
}

void Put32(std::ofstream& f, std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); }
void Put16(std::ofstream& f, std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); }

bool WriteWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    const std::uint32_t bytes = std::uint32_t(samples.size() * 2);
    f.write("RIFF", 4);
    // The RIFF size leaves out the first 8 bytes: 11025 samples give 22050 data bytes and 22086
    // here.
    Put32(f, 36 + bytes);
    f.write("WAVEfmt ", 8);
    Put32(f, 16);
    Put16(f, 1);
    Put16(f, 1);
    Put32(f, kRate);
    Put32(f, kRate * 2);
    Put16(f, 2);
    Put16(f, 16);
    f.write("data", 4);
    Put32(f, bytes);
    f.write(reinterpret_cast<const char*>(samples.data()), bytes);
    return bool(f);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: makesounds <audio folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    struct Effect {
        const char* name;
        std::vector<std::int16_t> samples;
    };
    const Effect effects[] = {
        {"click", Render({{0, 0.05, 1400, 1100, 0.6}}, 0.06)},
        {"get_skin", Render({{0, 0.12, 660, 660, 0.5}, {0.1, 0.12, 880, 880, 0.5}, {0.2, 0.3, 1320, 1320, 0.5}}, 0.5)},
        {"brick", Render({{0, 0.07, 520, 380, 0.7}}, 0.08, true)},
        {"forbid", Render({{0, 0.25, 220, 140, 0.8}}, 0.26, true)},
        {"drop", Render({{0, 0.5, 700, 150, 0.7}}, 0.5)},
        {"die", Render({{0, 0.25, 392, 392, 0.5}, {0.25, 0.25, 330, 330, 0.5}, {0.5, 0.5, 262, 200, 0.5}}, 1.0)},
        {"win", Render({{0, 0.15, 523, 523, 0.5}, {0.15, 0.15, 659, 659, 0.5}, {0.3, 0.15, 784, 784, 0.5},
                        {0.45, 0.45, 1047, 1047, 0.5}}, 0.9)},
    };
    // Stops at the first failure, leaving files already written in place.
    for (const Effect& e : effects)
        if (!WriteWav(dir + "/" + e.name + ".wav", e.samples)) {
            std::fprintf(stderr, "cannot write %s/%s.wav\n", dir.c_str(), e.name);
            return 1;
        }
    return 0;
}
