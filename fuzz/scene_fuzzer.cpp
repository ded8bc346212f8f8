// libFuzzer harness: scene and template files.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::SceneFile(data, size);
    return 0;
}
