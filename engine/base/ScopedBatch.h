#pragma once
// Opens a store's batch for a scope and commits it when the scope ends, so every write of
// one moment goes to disk in one transaction. `Store` has BeginBatch() and CommitBatch().
namespace engine {

template <class Store>
class ScopedBatch {
public:
    explicit ScopedBatch(Store& store) : _store(store) { _store.BeginBatch(); }
    ~ScopedBatch() { _store.CommitBatch(); }
    ScopedBatch(const ScopedBatch&) = delete;
    ScopedBatch& operator=(const ScopedBatch&) = delete;

private:
    Store& _store;
};

} // namespace engine
