// Cost of one preferences write (a committed, synced transaction), of a level's end (coins
// and level, one batch) and of one read, on a store in a fresh temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/prefs/PrefsStore.h"

namespace {

// A store in its own temporary folder, removed afterwards.
class BenchStore {
public:
    BenchStore() {
        std::string pattern = (std::filesystem::temp_directory_path() / "paverun-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) _folder = pattern;
        store.Open(_folder);
    }
    ~BenchStore() {
        store.Close();
        std::error_code ec;
        if (!_folder.empty()) std::filesystem::remove_all(_folder, ec);
    }

    engine::PrefsStore store;

private:
    std::string _folder;
};

void BM_SetInt(benchmark::State& state) {
    BenchStore bench;
    int value = 0;
    for (auto _ : state) benchmark::DoNotOptimize(bench.store.SetInt("Coin", ++value));
}
BENCHMARK(BM_SetInt);

void BM_LevelEndBatch(benchmark::State& state) {
    BenchStore bench;
    int value = 0;
    for (auto _ : state) {
        engine::PrefsStore::Batch batch(bench.store);
        bench.store.SetInt("Coin", ++value);
        bench.store.SetInt("LevelId", value);
    }
}
BENCHMARK(BM_LevelEndBatch);

void BM_GetInt(benchmark::State& state) {
    BenchStore bench;
    bench.store.SetInt("Coin", 300);
    for (auto _ : state) benchmark::DoNotOptimize(bench.store.GetInt("Coin", 0));
}
BENCHMARK(BM_GetInt);

} // namespace

BENCHMARK_MAIN();
