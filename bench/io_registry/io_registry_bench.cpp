// The registry's best-object search over 100 registered objects of mixed
// types (plain kit objects in the objects tests' kit world, registered
// through the registry's own procedure as the interactive models' starts
// register them), flags 38 (height band and distance), from 64 askers of
// random places, types, bands and reaches, against the same tests written
// as a plain loop over the same positions and types: only the first 30
// passing objects count, the nearest of them is chosen, the first among
// equals; the loop reads each object's position from its matrix (the
// objects have no father) and its type from a list kept beside. Both sides
// must choose the same object for every asker; the choices are compared
// after every block (untimed). On a machine shared with other work the
// ratio is taken from the CPU time of the thread that runs both sides.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/IOManagerVars.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/BenchSupport.h"
#include "support/ObjectsWorld.h"

namespace
{
using V = MATH_tdst_Vector;
constexpr int kObjects = 100, kAskers = 64, kPasses = 200, kFlags = 38;
/// The IO types of the registered objects, in turn.
constexpr int32_t kTypes[] = {1, 2, 9, 10, 11, 12, 13, 14};

struct Asker
{
    V at, sight;
    int32_t type;
    float reach, lowest, highest;
};

struct Scene
{
    objectstest::ObjectsWorld w;
    std::vector<OBJ_tdst_GameObject*> objects;
    /// What the plain loop reads besides the objects: their types, in registration order.
    std::vector<int32_t> types;
    std::vector<Asker> askers;
    std::vector<OBJ_tdst_GameObject*> chosen[2];

    Scene()
    {
        MATH_Init();
        std::mt19937 rng(211);
        std::uniform_real_distribution<float> flat(-15.0f, 15.0f), height(-3.0f, 3.0f), unit(-1.0f, 1.0f),
            reach(3.0f, 14.0f);
        for (int i = 0; i < kObjects; ++i) w.AddObject({flat(rng), flat(rng), height(rng)});
        w.Load();
        for (int i = 0; i < kObjects; ++i)
        {
            OBJ_tdst_GameObject* o = w.Object(size_t(i));
            const int32_t type = kTypes[size_t(i) % std::size(kTypes)];
            IO_Manager_fnv_AddObject(w.io, type, o);
            objects.push_back(o);
            types.push_back(type);
        }
        if (w.Io().Get(objects::io::mi_ObjectCount) != kObjects)
        {
            std::fprintf(stderr, "bench_io_registry: the registry did not list the objects\n");
            std::exit(1);
        }
        for (int i = 0; i < kAskers; ++i)
        {
            const float low = height(rng), band = 1.0f + 4.0f * (unit(rng) + 1.0f);
            askers.push_back({{flat(rng), flat(rng), height(rng)},
                              {unit(rng), unit(rng), 0.0f},
                              kTypes[size_t(rng()) % std::size(kTypes)],
                              reach(rng),
                              low,
                              low + band});
        }
        for (auto& c : chosen) c.assign(askers.size(), nullptr);
    }
};

Scene& TheScene()
{
    static Scene* s = new Scene;  // lives as long as the process: its world is current
    return *s;
}

void ByManager(Scene& s)
{
    for (int p = 0; p < kPasses; ++p)
        for (size_t i = 0; i < s.askers.size(); ++i)
        {
            const Asker& a = s.askers[i];
            s.chosen[0][i] =
                IO_Manager_fno_FindBestObject(s.w.io, kFlags, a.type, a.at, a.sight, a.reach, 0.0f, a.lowest, a.highest);
        }
}

// ---------------------------------------------------------------- the plain loop

float Distance(const V& a, const V& b)
{
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

const V& Pos(const OBJ_tdst_GameObject* o)
{
    return o->pst_Matrices[0].T;  // the objects have no father
}

OBJ_tdst_GameObject* Best(const Scene& s, const Asker& a)
{
    size_t passing[objects::kMaxCandidates];
    int found = 0;
    for (size_t i = 0; i < s.objects.size() && found < objects::kMaxCandidates; ++i)
    {
        const V& p = Pos(s.objects[i]);
        if (s.types[i] != a.type || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) continue;
        if (p.z < a.lowest || p.z > a.highest || Distance(a.at, p) > a.reach) continue;
        passing[found++] = i;
    }
    OBJ_tdst_GameObject* best = nullptr;
    float nearest = 1e30f;
    for (int k = 0; k < found; ++k)
    {
        const float d = Distance(a.at, Pos(s.objects[passing[k]]));
        if (d < nearest)
        {
            nearest = d;
            best = s.objects[passing[k]];
        }
    }
    return best;
}

void ByLoop(Scene& s)
{
    for (int p = 0; p < kPasses; ++p)
        for (size_t i = 0; i < s.askers.size(); ++i) s.chosen[1][i] = Best(s, s.askers[i]);
}

void BM_Manager(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) ByManager(s);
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
        if (ran[0] && ran[1] && s.chosen[0] != s.chosen[1])
        {
            std::fprintf(stderr, "bench_io_registry: the two sides chose different objects\n");
            std::exit(1);
        }
    };
    bench::Rounds r = bench::Alternate(2, rounds, check, [&](size_t side) {
        side == 0 ? ByManager(s) : ByLoop(s);
        ran[side] = true;
    });
    check(0);
    // The searches must have had work to do: some askers find an object, some none.
    int found = 0;
    for (OBJ_tdst_GameObject* o : s.chosen[0]) found += o != nullptr;
    const int n = int(s.askers.size());
    if (found == 0 || found == n)
    {
        std::fprintf(stderr, "bench_io_registry: %d of %d askers found an object\n", found, n);
        return 1;
    }
    std::printf("searches: %d of %d askers found an object among %d registered\n", found, n, kObjects);
    bench::PrintRatio("io_best_object", r.ThreadCpuRatios(0, 1), 0.5);
    return 0;
}
