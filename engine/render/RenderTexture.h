#pragma once
// A texture that cameras draw into and shaders read: its size and formats only. The renderer
// makes the GPU side on first use and drops it when the last holder lets go.
#include <cstdint>
#include <memory>

namespace engine {

// Colour: RGBA8 colour, read by shaders, with an optional depth buffer. Depth: the depth
// buffer alone, read by shaders as depth from 0 (near) to 1 (far).
enum class RenderTextureFormat { Color, Depth };

class RenderTexture {
public:
    RenderTexture(int width, int height, int depthBits, RenderTextureFormat format = RenderTextureFormat::Color)
        : _width(width), _height(height), _depthBits(depthBits), _format(format) {}

    int Width() const { return _width; }
    int Height() const { return _height; }
    // 0 (no depth buffer), 16 or 24.
    int DepthBits() const { return _depthBits; }
    RenderTextureFormat Format() const { return _format; }

private:
    int _width, _height, _depthBits;
    RenderTextureFormat _format;
};

} // namespace engine
