#pragma once
// What each fuzzing harness feeds its bytes to: one entry per reader of outside data. Any
// input must return normally, refused with an error in the log at worst; a broken promise
// of the reader (checked here) aborts like a crash would. The test suite replays saved
// inputs through the same entries.
#include <cstddef>
#include <cstdint>

namespace fuzz {

// A scene or template file (templates it names come from the checkout's assets), built and
// written back.
void SceneFile(const std::uint8_t* data, std::size_t size);
// The robot name table "NameConfig.json", loaded as at boot.
void NameTable(const std::uint8_t* data, std::size_t size);
// A stored list of owned ids ("0|5|12").
void IdList(const std::uint8_t* data, std::size_t size);

} // namespace fuzz
