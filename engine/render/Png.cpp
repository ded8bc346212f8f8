/*
 * Writes RGBA pixels, four bytes each, to a PNG file, logging a failure and returning false.
 */
#include <stb/stb_image_write.h>

#include "engine/base/Log.h"
#include "engine/render/Renderer.h"

namespace engine {

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    // A longer buffer passes, and its extra bytes are not written. The cast widens the product
    // before it can overflow int.
    if (width <= 0 || height <= 0 || rgba.size() < std::size_t(width) * height * 4) {
        Log::Error("screenshot " + path + ": nothing drawn to write");
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::Error("screenshot " + path + ": cannot write the file");
        return false;
    }
    return true;
}

} // namespace engine
