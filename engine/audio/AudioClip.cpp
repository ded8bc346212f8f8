/*
 * Loads sound files whole into memory and works out channels, sample rate and length from their
 * headers, without decoding any sound. Load looks for a .wav, then a .ogg, answers from the cache
 * by file location, and otherwise passes the bytes to the matching probe. A failure is logged and
 * gives null, and is not cached, so a later call tries again.
 */
#include "engine/audio/AudioClip.h"

#include <map>

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

// Starts at the highest byte: 0x44 0xAC becomes 0xAC44, which is 44100. The caller must have
// checked that the bytes exist. The cast to uint8_t keeps a signed char from filling the upper
// bits.
std::uint64_t ReadLE(std::string_view b, std::size_t at, int size) {
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = (v << 8) | std::uint8_t(b[at + std::size_t(i)]);
    return v;
}

// Lets a probe record its reason and return in one statement; `error` may be null.
std::optional<AudioFormat> Refuse(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

// Clips by file location, so two asset folders never share an entry.
std::map<std::string, AudioClipRef>& Cache() {
    static std::map<std::string, AudioClipRef> cache;
    return cache;
}

} // namespace

std::optional<AudioFormat> AudioClip::ProbeWav(std::string_view b, std::string* error) {
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return Refuse(error, "not a RIFF WAVE file");
    std::optional<AudioFormat> format;
    std::uint64_t bytesPerSecond = 0;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string_view id = b.substr(at, 4);
        const std::uint64_t size = ReadLE(b, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt ") {
            if (size < 16 || body + 16 > b.size()) return Refuse(error, "the fmt chunk is cut short");
            AudioFormat f;
            f.channels = int(ReadLE(b, body + 2, 2));
            f.sampleRate = int(ReadLE(b, body + 4, 4));
            const auto blockAlign = ReadLE(b, body + 12, 2);
            // 44100 samples a second with 4-byte blocks make 176400. The zero check below protects
            // the division that gives the length.
            bytesPerSecond = std::uint64_t(f.sampleRate) * blockAlign;
            if (f.channels <= 0 || bytesPerSecond == 0) return Refuse(error, "the fmt chunk describes no samples");
            format = f;
        } else if (id == "data") {
            if (!format) return Refuse(error, "the data chunk comes before the fmt chunk");
            // Streamed files may claim more than they hold; only what is there plays.
            const std::uint64_t held = std::min<std::uint64_t>(size, b.size() - body);
            format->length = float(double(held) / double(bytesPerSecond));
            return format;
        }
        // Chunks are padded to an even size, so one of 5 bytes takes up 6. A size running past the
        // end simply ends the loop.
        at = body + std::size_t(size) + (size & 1);
    }
    return Refuse(error, format ? "no data chunk" : "no fmt chunk");
}

std::optional<AudioFormat> AudioClip::ProbeOgg(std::string_view b, std::string* error) {
    if (b.size() < 28 || b.substr(0, 4) != "OggS") return Refuse(error, "not an Ogg file");
    // Byte 26 counts the entries of the segment table that starts at 27. With one entry the first
    // packet begins at 28.
    const std::size_t segments = std::uint8_t(b[26]);
    const std::size_t packet = 27 + segments;
    if (packet + 19 > b.size()) return Refuse(error, "the first Ogg page is cut short");
    AudioFormat f;
    std::uint64_t granuleRate = 0, skip = 0;
    if (b.substr(packet, 7) == "\x01vorbis") {
        f.channels = std::uint8_t(b[packet + 11]);
        f.sampleRate = int(ReadLE(b, packet + 12, 4));
        granuleRate = std::uint64_t(f.sampleRate);
    } else if (b.substr(packet, 8) == "OpusHead") {
        f.channels = std::uint8_t(b[packet + 9]);
        // Opus counts these leading samples in its positions but they are not played, so they come
        // off the length.
        skip = ReadLE(b, packet + 10, 2);
        f.sampleRate = 48000; // Opus positions always count 48 kHz samples
        granuleRate = 48000;
    } else {
        return Refuse(error, "an Ogg stream of neither Vorbis nor Opus");
    }
    if (f.channels <= 0 || granuleRate == 0) return Refuse(error, "the Ogg stream describes no samples");
    const std::size_t last = b.rfind("OggS");
    if (last == std::string_view::npos || last + 14 > b.size()) return Refuse(error, "the last Ogg page is cut short");
    const std::uint64_t granule = ReadLE(b, last + 6, 8);
    // A last position of 96312 with 312 skipped leaves 96000 samples, 2 seconds at 48 kHz. The
    // comparison keeps the unsigned subtraction from wrapping.
    f.length = granule > skip ? float(double(granule - skip) / double(granuleRate)) : 0.0f;
    return f;
}

AudioClipRef AudioClip::Load(const std::string& resourcePath) {
    const World* world = World::Current();
    return Load(world ? world->Assets() : AssetReader::Shared(), resourcePath);
}

AudioClipRef AudioClip::Load(const AssetReader& assets, const std::string& resourcePath) {
    for (const char* extension : {".wav", ".ogg"}) {
        const std::string file = resourcePath + extension;
        if (!assets.Exists(file)) continue;
        const std::string location = *assets.Locate(file);
        if (auto it = Cache().find(location); it != Cache().end()) return it->second;
        std::string error;
        auto bytes = assets.ReadText(file, &error);
        std::optional<AudioFormat> format;
        // A failed read leaves `format` empty, so it shares the branch below with a failed probe,
        // and `error` carries the reason.
        if (bytes) format = extension[1] == 'w' ? ProbeWav(*bytes, &error) : ProbeOgg(*bytes, &error);
        if (!format) {
            Log::Error(Cat("Cannot load audio clip \"", resourcePath, "\": ", file, ": ", error));
            // A .wav that exists but cannot be used ends the search; the .ogg is not tried.
            return nullptr;
        }
        auto clip = std::make_shared<AudioClip>();
        clip->resourcePath = resourcePath;
        clip->file = file;
        clip->location = location;
        clip->bytes = std::move(*bytes);
        clip->format = *format;
        Cache()[location] = clip;
        return clip;
    }
    Log::Error(Cat("Cannot load audio clip \"", resourcePath, "\": neither ", resourcePath, ".wav nor ", resourcePath,
                   ".ogg is in the assets"));
    return nullptr;
}

// Clips still referenced elsewhere live on; the next Load reads the file again.
void AudioClip::ClearCache() { Cache().clear(); }

} // namespace engine
