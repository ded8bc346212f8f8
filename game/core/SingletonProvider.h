#pragma once
// Base of the process-wide managers: the one T is created on first use and lives until the
// process ends. An SDK callback may ask for an instance from another thread first, so the
// creation is guarded; the managers' own methods take no locks.
#include <atomic>
#include <mutex>

template <class T>
class SingletonProvider {
public:
    SingletonProvider() = default;

    static T& Instance() {
        if (T* existing = _instance.load(std::memory_order_acquire)) return *existing;
        std::lock_guard<std::mutex> lock(_synclock);
        T* instance = _instance.load(std::memory_order_relaxed);
        if (!instance) {
            // A throwing constructor leaves _instance null, so the next call tries again.
            instance = new T();
            _instance.store(instance, std::memory_order_release);
        }
        return *instance;
    }

    // Replaces the stored instance. The provider never deletes one: whoever replaces an
    // instance keeps ownership of both. The game itself never calls this.
    static void SetInstance(T* instance) {
        std::lock_guard<std::mutex> lock(_synclock);
        _instance.store(instance, std::memory_order_release);
    }

private:
    static inline std::atomic<T*> _instance{nullptr};
    static inline std::mutex _synclock;
};
