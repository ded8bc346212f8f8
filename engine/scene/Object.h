#pragma once
// Base of everything a handle can point at (scene objects and components). Each object
// holds a slot in a process-wide table; the slot's generation changes when the object is
// deleted, which is how handles learn that their target is gone.
#include <cstdint>

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t SlotIndex() const { return _slot; }
    std::uint32_t SlotGeneration() const { return _generation; }

private:
    std::uint32_t _slot = 0;
    std::uint32_t _generation = 0;
};

namespace detail {
// The live object in a slot, or nullptr when the slot's generation has moved on.
Object* ResolveSlot(std::uint32_t index, std::uint32_t generation);
// Number of live objects (for leak checks in tests and benchmarks).
std::uint32_t LiveObjectCount();
} // namespace detail

} // namespace engine
