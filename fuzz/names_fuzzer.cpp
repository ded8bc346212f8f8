// libFuzzer harness: the robot name table.
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::NameTable(data, size);
    return 0;
}
