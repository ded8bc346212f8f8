// Cost of one frame of the scene graph's per-frame dispatch: 10,000 live components, each
// with an Update and a LateUpdate that do almost nothing, so the figure is the engine's
// own overhead (walking the dispatch list, the state checks, the virtual calls).
#include <benchmark/benchmark.h>

#include "engine/base/Log.h"
#include "engine/scene/World.h"

namespace {

struct Ticker : engine::Component {
    static inline long long ticks = 0;
    void Update() override { ++ticks; }
    void LateUpdate() override { ++ticks; }
};

void BM_FrameDispatch(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    engine::AssetReader assets("/nonexistent");
    engine::ComponentRegistry registry;
    engine::World world(assets, registry);
    const int components = int(state.range(0));
    const int perObject = int(state.range(1));
    for (int i = 0; i < components / perObject; ++i) {
        engine::GameObject* o = world.CreateObject("ticker");
        for (int k = 0; k < perObject; ++k) o->AddComponent<Ticker>();
    }
    world.Step(1 / 60.0f); // runs the first-frame set-ups
    for (auto _ : state) world.Step(1 / 60.0f);
    state.counters["components"] = components;
    state.SetItemsProcessed(state.iterations() * components);
}
BENCHMARK(BM_FrameDispatch)->Args({10000, 1})->Args({10000, 10})->Unit(benchmark::kMicrosecond);

void BM_CreateAndDestroy(benchmark::State& state) {
    engine::Log::SetStderrEnabled(false);
    engine::AssetReader assets("/nonexistent");
    engine::ComponentRegistry registry;
    engine::World world(assets, registry);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            engine::GameObject* o = world.CreateObject("brick");
            o->AddComponent<Ticker>();
            world.Destroy(o);
        }
        world.Step(1 / 60.0f);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_CreateAndDestroy)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
