#pragma once
// A fresh folder under the system's temporary folder, removed with its contents at scope end.
#include "engine/base/ScratchFolder.h"

namespace testsupport {

class TempDir : public engine::ScratchFolder {
public:
    TempDir() : ScratchFolder("paverun-test-") {}
};

} // namespace testsupport
