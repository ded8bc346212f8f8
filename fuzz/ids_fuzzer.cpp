// libFuzzer harness: stored lists of owned ids.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::IdList(data, size);
    return 0;
}
