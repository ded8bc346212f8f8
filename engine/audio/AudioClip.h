#pragma once
// A sound loaded by resource path: "audio/brick" is the file audio/brick.wav (else
// audio/brick.ogg) of the assets. The clip keeps the file's bytes for a device backend to
// decode and knows its length from the file's header, which is all that running silent
// needs. Clips are loaded once and shared.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/AssetReader.h"

namespace engine {

struct AudioFormat {
    float length = 0; // seconds
    int sampleRate = 0;
    int channels = 0;
};

class AudioClip {
public:
    std::string resourcePath; // "audio/brick"
    std::string file;         // "audio/brick.wav", inside the assets
    std::string location;     // the file on disk
    std::string bytes;        // the whole file
    AudioFormat format;
    // Whatever a device backend makes of the bytes (a decoded chunk), made on first play.
    mutable std::shared_ptr<void> backendData;

    float Length() const { return format.length; }

    // From the assets of the current world (the shared assets without one). A missing or
    // unreadable file logs an error and gives nullptr.
    static std::shared_ptr<const AudioClip> Load(const std::string& resourcePath);
    static std::shared_ptr<const AudioClip> Load(const AssetReader& assets, const std::string& resourcePath);
    static void ClearCache();

    // The format of a RIFF WAVE file, or nothing with the reason in `error`.
    static std::optional<AudioFormat> ProbeWav(std::string_view bytes, std::string* error = nullptr);
    // The format of an Ogg Vorbis or Ogg Opus file (length from the last page's position).
    static std::optional<AudioFormat> ProbeOgg(std::string_view bytes, std::string* error = nullptr);
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

} // namespace engine
