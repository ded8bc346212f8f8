/*
 * Hands each object a slot in a shared table and takes it back on deletion. Freed slots are
 * reused, last freed first, and the generation tells the new occupant from the old.
 */
#include "engine/scene/Object.h"

#include <vector>

#include "engine/base/Check.h"

namespace engine {

namespace detail {
constinit SlotSpan g_slotSpan;
}

namespace {

using detail::Slot;

// Slot 0 is never handed out, so a default handle {0, 0} never resolves.
struct SlotTable {
    std::vector<Slot> slots{Slot{}};
    std::vector<std::uint32_t> free;
    std::uint32_t live = 0;
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

} // namespace

Object::Object() {
    SlotTable& t = Table();
    if (!t.free.empty()) {
        _slot = t.free.back();
        t.free.pop_back();
    } else {
        _slot = std::uint32_t(t.slots.size());
        t.slots.emplace_back();
        // Growth may move the array, so the span that handles read must be renewed at once.
        detail::g_slotSpan = {t.slots.data(), std::uint32_t(t.slots.size())};
    }
    Slot& s = t.slots[_slot];
    PAVERUN_CHECK(s.target == nullptr, "a free slot holds no object");
    s.target = this;
    _generation = s.generation;
    ++t.live;
}

Object::~Object() {
    SlotTable& t = Table();
    Slot& s = t.slots[_slot];
    PAVERUN_CHECK(s.target == this && s.generation == _generation, "an object's slot holds it until it is deleted");
    s.target = nullptr;
    // A handle {5, 1} stops resolving here: slot 5 moves to generation 2, which its next object
    // takes over.
    ++s.generation;
    t.free.push_back(_slot);
    --t.live;
}

namespace detail {

std::uint32_t LiveObjectCount() { return Table().live; }

} // namespace detail
} // namespace engine
