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
struct Slot {
    Object* target = nullptr;
    std::uint32_t generation = 1;
};
// Where the slot table keeps its slots now, so that handles resolve without a call.
struct SlotSpan {
    const Slot* slots = nullptr;
    std::uint32_t count = 0;
};
extern constinit SlotSpan g_slotSpan;

// The live object in a slot, or nullptr when the slot's generation has moved on. Slot 0
// holds nothing, so a default handle {0, 0} never resolves.
inline Object* ResolveSlot(std::uint32_t index, std::uint32_t generation) {
    if (index >= g_slotSpan.count) return nullptr;
    const Slot& s = g_slotSpan.slots[index];
    return s.generation == generation ? s.target : nullptr;
}
// Number of live objects (for leak checks in tests and benchmarks).
std::uint32_t LiveObjectCount();
} // namespace detail

} // namespace engine
