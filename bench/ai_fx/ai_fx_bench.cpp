// The effect parameter functions scripts call by id (list routing and
// lookup in the current world) against the graphics library's setters and
// getters called on the list directly: 1,000 effects, each given a float
// and read back per block. Both sides must read back the same values.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "ai/functions/AIFsfx.h"
#include "engine/WORld/WORworld.h"
#include "gfx/FXmanager.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/BenchSupport.h"

namespace
{
constexpr int kEffects = 1000;
constexpr int32_t kWidth = 1000;  // a beam's first float parameter

struct Scene
{
    WOR_tdst_World* world = nullptr;
    FX_tdst_Effect** list = nullptr;
};

Scene& TheScene()
{
    static Scene s = [] {
        Scene s;
        MATH_Init();
        s.world = WOR_World_Alloc();
        WOR_World_Init(s.world, 16, false);
        WOR_gpst_CurrentWorld = s.world;
        s.list = &s.world->apst_EffectLists[FX_l_ListOfId(0)];
        for (int32_t id = 0; id < kEffects; ++id)
            if (FX_CreateEffectWithId(s.list, 1, id, nullptr) != id) std::fprintf(stderr, "effect %d not made\n", id);
        return s;
    }();
    return s;
}

/// One block: every effect gets a float, then every one is read back.
float ByScript(float base)
{
    for (int32_t id = 0; id < kEffects; ++id) AI_EvalFunc_SFXSetFloat_C(nullptr, id, kWidth, base + float(id));
    float sum = 0.0f;
    for (int32_t id = 0; id < kEffects; ++id) sum += AI_EvalFunc_SFXGetFloat_C(nullptr, id, kWidth);
    return sum;
}

float ByLibrary(FX_tdst_Effect** list, float base)
{
    for (int32_t id = 0; id < kEffects; ++id) FX_SetEffectFloat(*list, id, kWidth, base + float(id));
    float sum = 0.0f;
    for (int32_t id = 0; id < kEffects; ++id) sum += FX_GetEffectFloat(*list, id, kWidth);
    return sum;
}

void BM_ScriptSetGetFloat(benchmark::State& state)
{
    TheScene();
    for (auto _ : state) benchmark::DoNotOptimize(ByScript(1.0f));
}
BENCHMARK(BM_ScriptSetGetFloat);

void BM_LibrarySetGetFloat(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) benchmark::DoNotOptimize(ByLibrary(s.list, 1.0f));
}
BENCHMARK(BM_LibrarySetGetFloat);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 21);
    Scene& s = TheScene();
    float sums[2] = {0, 0};
    bench::Rounds r = bench::Alternate(2, rounds < 5 ? 5 : rounds, [](size_t) {}, [&](size_t side) {
        sums[side] = side == 0 ? ByScript(2.0f) : ByLibrary(s.list, 2.0f);
    });
    if (sums[0] != sums[1] || sums[0] == 0.0f)
    {
        std::fprintf(stderr, "bench_ai_fx: the two sides read back %g and %g\n", double(sums[0]), double(sums[1]));
        return 1;
    }
    bench::PrintRatio("ai_fx", r.Ratios(0, 1), 0.5);
    FX_DestroyAll(s.list, 0);
    WOR_gpst_CurrentWorld = nullptr;
    WOR_World_Free(s.world);
    return 0;
}
