// The sector manager's test of 75 sectors against two tracked actors (the
// hero and a kit actor standing in for the companion, main actor 1) in the
// encounter tests' kit world, against the same volume tests written as a
// plain loop over the sectors with the collision module's test. Each pass
// moves the two actors through a fixed walk of positions (some inside a
// sector, most outside), so that entries and exits happen; both sides
// walk the same positions and end with the same inside flags, which are
// compared after every block (untimed).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "collision/COLvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/BenchSupport.h"
#include "support/EncounterWorld.h"

namespace
{
constexpr int kSectors = 75, kSteps = 64, kPasses = 20;
namespace sm = encounters::sectormanager;

struct Scene
{
    encountertest::EncounterWorld w;
    OBJ_tdst_GameObject* companion = nullptr;
    std::vector<MATH_tdst_Vector> walk[2];
    std::vector<int32_t> flags[2];
    int entries = 0;

    Scene()
    {
        MATH_Init();
        std::mt19937 rng(31);
        std::uniform_real_distribution<float> at(-20.0f, 20.0f);
        std::vector<MATH_tdst_Vector> centres;
        for (int i = 0; i < kSectors; ++i)
        {
            contentkit::EnemyModel m = contentkit::SectorModel();
            m.Set(encounters::sectors::b_Armed, 1);
            centres.push_back({at(rng), at(rng), 0});
            w.AddSector(m, centres.back());
        }
        const size_t other = w.e.AddActor({30, 30, 0});
        w.Load();
        companion = w.e.actors[other];
        AI_EvalFunc_AISetMainActor_C(companion, 1);
        Sector_Manager_fnv_AddIO(w.manager, companion);
        if (w.Listed().size() != size_t(kSectors) || w.M().Get(sm::i_ActorCount) != 2)
        {
            std::fprintf(stderr, "bench_sector_test: the sectors or the actors were not listed\n");
            std::exit(1);
        }
        // Every third step stands in a sector (its centre, 0.5 up), the others anywhere.
        for (auto& path : walk)
            for (int k = 0; k < kSteps; ++k)
            {
                const MATH_tdst_Vector& c = centres[rng() % centres.size()];
                path.push_back(k % 3 == 0 ? MATH_tdst_Vector{c.x, c.y, 0.5f} : MATH_tdst_Vector{at(rng), at(rng), 0});
            }
        for (auto& f : flags) f.assign(kSectors, 0);
    }
    void Step(int k)
    {
        AI_EvalFunc_OBJSetPos_C(w.Hero(), &walk[0][size_t(k)]);
        AI_EvalFunc_OBJSetPos_C(companion, &walk[1][size_t(k)]);
    }
    void DrainSectors()
    {
        for (size_t i = 0; i < kSectors; ++i)
            while (AI_EvalFunc_MSGCount_C(w.Sector(i)) > 0) AI_EvalFunc_MSGTakeLast_C(w.Sector(i));
    }
};

Scene& TheScene()
{
    static Scene* s = new Scene;  // lives as long as the process: its world is current
    return *s;
}

void ByManager(Scene& s)
{
    AI2C_ScopedTarget scope(s.w.manager);
    for (int p = 0; p < kPasses; ++p)
        for (int k = 0; k < kSteps; ++k)
        {
            s.Step(k);
            Sector_Manager_trk_TestSectors();
        }
    const auto v = s.w.M();
    for (int i = 0; i < kSectors; ++i)
        s.flags[0][size_t(i)] = v.Get(sm::ab_Inside, i);
}

void ByLoop(Scene& s)
{
    OBJ_tdst_GameObject* actors[2] = {s.w.Hero(), s.companion};
    for (int p = 0; p < kPasses; ++p)
        for (int k = 0; k < kSteps; ++k)
        {
            s.Step(k);
            for (int i = 0; i < kSectors; ++i)
            {
                OBJ_tdst_GameObject* sector = s.w.Sector(size_t(i));
                int32_t inside = 0;
                for (OBJ_tdst_GameObject* a : actors)
                    if (COL_IntersectBVs(sector, a, 0))
                    {
                        inside = 1;
                        break;
                    }
                s.entries += inside && !s.flags[1][size_t(i)];
                s.flags[1][size_t(i)] = inside;
            }
        }
}

void BM_Manager(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state)
    {
        ByManager(s);
        state.PauseTiming();
        s.DrainSectors();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Manager)->Unit(benchmark::kMillisecond);

void BM_Loop(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) ByLoop(s);
}
BENCHMARK(BM_Loop)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 11);
    Scene& s = TheScene();
    bool ran[2] = {false, false};
    auto check = [&](size_t) {
        s.DrainSectors();
        if (ran[0] && ran[1] && s.flags[0] != s.flags[1])
        {
            std::fprintf(stderr, "bench_sector_test: the two sides ended with different inside flags\n");
            std::exit(1);
        }
    };
    bench::Rounds r = bench::Alternate(2, rounds < 5 ? 5 : rounds, check, [&](size_t side) {
        side == 0 ? ByManager(s) : ByLoop(s);
        ran[side] = true;
    });
    check(0);
    if (s.entries == 0)
    {
        std::fprintf(stderr, "bench_sector_test: no actor ever entered a sector\n");
        return 1;
    }
    std::printf("sector test: %d sectors, 2 actors, %d entries seen by the plain loop\n", kSectors, s.entries);
    bench::PrintRatio("sector_test", r.Ratios(0, 1), 0.5);
    return 0;
}
