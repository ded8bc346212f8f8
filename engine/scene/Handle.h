#pragma once
// A reference to a scene object or component that knows when its target is gone: once the
// target has been destroyed (at the end of the frame it was destroyed in) the handle
// compares equal to nullptr and Get() returns nullptr. Copying is free of bookkeeping.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "engine/base/Check.h"
#include "engine/scene/Object.h"

namespace engine {

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) {
        if (target) {
            const Object* o = target;
            _index = o->SlotIndex();
            _generation = o->SlotGeneration();
            PAVERUN_CHECK(detail::ResolveSlot(_index, _generation) == o, "a live object's slot holds it");
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Handle(const Handle<U>& other) : Handle(static_cast<T*>(other.Get())) {}

    T* Get() const {
        Object* o = detail::ResolveSlot(_index, _generation);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }

    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    template <class U>
    bool operator==(const Handle<U>& other) const {
        return static_cast<const void*>(Get()) == static_cast<const void*>(other.Get());
    }
    bool operator==(const T* other) const { return Get() == other; }

    void Reset() { _index = _generation = 0; }

private:
    std::uint32_t _index = 0;
    std::uint32_t _generation = 0;
};

} // namespace engine
