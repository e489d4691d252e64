// Sweep and prune against a physics library's two broad phases on the same
// scene: 500 boxes and spheres moving coherently for 600 frames. Each block
// builds the broad phase from the first frame's boxes and then, per frame,
// moves every object and brings the pairs up to date: ours sorts its three
// axes (overlap lists follow), the references take every box with setAabb
// and run calculateOverlappingPairs. The pairs after the last frame are
// checked: every pair we list must be one the references list (their boxes
// are quantised or fattened outwards, so they may list more).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include <BulletCollision/BroadphaseCollision/btAxisSweep3.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include "collision/COLobject.h"
#include "collision/COLsap.h"
#include "engine/OBJects/OBJBoundingvolume.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "support/BenchSupport.h"

namespace
{
typedef MATH_tdst_Vector V;
constexpr int kObjects = 500;
constexpr int kFrames = 600;
using Pairs = std::set<std::pair<int, int>>;

/// Per object its shape and per frame its position.
struct Scene
{
    // Every third object is a sphere, starting with 0, which gives 167 spheres and 333 boxes.
    std::vector<bool> sphere;
    // Radius of a sphere, or the half extent in x and z of a box, whose half extent in y is half
    // of this.
    std::vector<float> size;
    std::vector<V> path;  ///< frame * kObjects + object
    // World box of an object in one frame, worked out here for the references only. It must
    // describe the same shapes that the constructor of Ours sets up: a sphere's centre lies 0.25
    // along x from the object's position and a box is half as high in y. With size 2 at the
    // origin, a sphere spans -1.75 to 2.25 in x, and a box spans -2 to 2 in x and -1 to 1 in y.
    V Min(int frame, int i) const
    {
        const V& p = path[size_t(frame) * kObjects + size_t(i)];
        const float s = size[size_t(i)];
        return sphere[size_t(i)] ? V{p.x + 0.25f - s, p.y - s, p.z - s} : V{p.x - s, p.y - s * 0.5f, p.z - s};
    }
    V Max(int frame, int i) const
    {
        const V& p = path[size_t(frame) * kObjects + size_t(i)];
        const float s = size[size_t(i)];
        return sphere[size_t(i)] ? V{p.x + 0.25f + s, p.y + s, p.z + s} : V{p.x + s, p.y + s * 0.5f, p.z + s};
    }
};

// Builds the scene on the first call and returns that same one afterwards. The fixed seed and the
// shared instance give both sides identical shapes and paths.
const Scene& Data()
{
    static Scene s = [] {
        Scene k;
        std::mt19937 rng(27);
        std::uniform_real_distribution<float> pos(-25, 25), size(0.3f, 2.5f), speed(-0.08f, 0.08f);
        std::vector<V> p(kObjects), v(kObjects);
        for (int i = 0; i < kObjects; ++i)
        {
            k.sphere.push_back(i % 3 == 0);
            k.size.push_back(size(rng));
            p[size_t(i)] = {pos(rng), pos(rng), pos(rng)};
            v[size_t(i)] = {speed(rng), speed(rng), speed(rng)};
        }
        for (int f = 0; f < kFrames; ++f)
            for (int i = 0; i < kObjects; ++i)
            {
                V& q = p[size_t(i)];
                V& w = v[size_t(i)];
                // The step comes before the position is recorded, so frame 0 already lies one step
                // away from the drawn start.
                MATH_AddVector(&q, &q, &w);
                // The velocity turns once the position has passed the limit, and the position is
                // not clamped. From 24.95 at speed 0.08 an object reaches 25.03, turns, and is
                // back at about 24.95 in the next frame.
                if (std::fabs(q.x) > 25) w.x = -w.x;
                if (std::fabs(q.y) > 25) w.y = -w.y;
                if (std::fabs(q.z) > 25) w.z = -w.z;
                k.path.push_back(q);
            }
        return k;
    }();
    return s;
}

// ------------------------------------------------------------ ours

struct Ours
{
    WOR_tdst_World world{};
    std::vector<OBJ_tdst_GameObject*> objects;
    Ours()
    {
        const Scene& s = Data();
        COL_SAP_CreateTables(&world);
        for (int i = 0; i < kObjects; ++i)
        {
            OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
            const float h = s.size[size_t(i)];
            if (s.sphere[size_t(i)])
            {
                uint32_t bits;
                // The radius is handed over as the raw bits of the float, not as a converted
                // integer: 1.0f goes in as 0x3F800000.
                __builtin_memcpy(&bits, &h, 4);
                const V centre = {0.25f, 0, 0};
                OBJ_BV_InitSphere(o->pst_BV, &centre, bits, nullptr);
            }
            else
            {
                // The bounds are centred on the object's own origin; Run places them in the world
                // by writing the translation alone.
                o->pst_BV->st_GMin = {-h, -h * 0.5f, -h};
                o->pst_BV->st_GMax = {h, h * 0.5f, h};
            }
            COL_CreateReportBuffer(o);
            o->ul_ControlFlags |= OBJ_C_ControlFlag_ReportBuffer | OBJ_C_ControlFlag_HasCobs;
            objects.push_back(o);
        }
    }
    ~Ours()
    {
        // The objects go first, while the tables they were added to still exist.
        for (OBJ_tdst_GameObject* o : objects) OBJ_GameObject_Remove(o, false);
        COL_SAP_FreeTables(&world);
    }
    void Run()
    {
        const Scene& s = Data();
        // Each run starts over from reset tables, so the result does not depend on how many runs
        // came before. The objects are kept, which leaves their creation out of the measured work.
        COL_SAP_ResetTables(&world);
        for (int i = 0; i < kObjects; ++i)
        {
            OBJ_tdst_GameObject* o = objects[size_t(i)];
            // Slot and overlap count still hold the values of the previous run and have to be
            // cleared before the object is added again.
            o->w_SweepSlot = -1;
            o->pst_Extended->pst_Collision->pst_Report->ul_Count = 0;
            // The object is added at its frame 0 position. The loop below sets frame 0 once more,
            // as the reference does, so both sides perform 600 updates after the build.
            o->pst_Matrices->T = s.path[size_t(i)];
            COL_SAP_AddObject(o, world.pst_BroadPhase);
        }
        for (int f = 0; f < kFrames; ++f)
        {
            for (int i = 0; i < kObjects; ++i) objects[size_t(i)]->pst_Matrices->T = s.path[size_t(f) * kObjects + size_t(i)];
            COL_SAP_SortAxes(world.pst_BroadPhase, 0);
        }
    }
    // Pairs left by the last frame of the latest Run. The partner's sweep slot is taken as its
    // scene index, which relies on slots being numbered from 0 in the order Run adds the objects.
    Pairs Get() const
    {
        Pairs p;
        for (int i = 0; i < kObjects; ++i)
        {
            const COL_tdst_OverlapList* l = objects[size_t(i)]->pst_Extended->pst_Collision->pst_Report;
            for (uint32_t k = 0; k < l->ul_Count; ++k)
            {
                const int j = int(l->ppst_Objects[k]->w_SweepSlot);
                // With the smaller index first, a pair found from either object becomes one entry:
                // 7 meeting 3 and 3 meeting 7 both give (3, 7).
                p.insert({std::min(i, j), std::max(i, j)});
            }
        }
        return p;
    }
};

// ------------------------------------------------------------ references

struct Reference
{
    // Declared before the dispatcher, which is constructed from its address and is destroyed
    // before it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::vector<btBroadphaseProxy*> proxies;
    bool sweep;
    explicit Reference(bool axisSweep) : sweep(axisSweep) {}
    void Run()
    {
        const Scene& s = Data();
        // The sweep needs fixed world bounds and a handle limit. Positions stay within about
        // 25.08, and the offset of 0.25 and the largest size of 2.5 bring a box to 27.83 at most,
        // inside the 40 given here.
        if (sweep)
            broadphase = std::make_unique<btAxisSweep3>(btVector3(-40, -40, -40), btVector3(40, 40, 40), 1024);
        else
            broadphase = std::make_unique<btDbvtBroadphase>();
        proxies.clear();
        for (int i = 0; i < kObjects; ++i)
        {
            const V lo = s.Min(0, i), hi = s.Max(0, i);
            // The scene index travels as the client pointer, and Get casts it back. Group 1 with
            // mask -1 lets every object pair with every other.
            proxies.push_back(broadphase->createProxy(btVector3(lo.x, lo.y, lo.z), btVector3(hi.x, hi.y, hi.z), 0,
                                                      reinterpret_cast<void*>(intptr_t(i)), 1, -1, &dispatcher));
        }
        for (int f = 0; f < kFrames; ++f)
        {
            for (int i = 0; i < kObjects; ++i)
            {
                const V lo = s.Min(f, i), hi = s.Max(f, i);
                broadphase->setAabb(proxies[size_t(i)], btVector3(lo.x, lo.y, lo.z), btVector3(hi.x, hi.y, hi.z),
                                    &dispatcher);
            }
            broadphase->calculateOverlappingPairs(&dispatcher);
        }
    }
    // Needs a Run before it, since the broad phase is created there. Pairs are ordered as in
    // Ours::Get so that the two sets can be compared directly.
    Pairs Get()
    {
        Pairs p;
        btBroadphasePairArray& a = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
        for (int k = 0; k < a.size(); ++k)
        {
            const int i = int(intptr_t(a[k].m_pProxy0->m_clientObject));
            const int j = int(intptr_t(a[k].m_pProxy1->m_clientObject));
            p.insert({std::min(i, j), std::max(i, j)});
        }
        return p;
    }
    ~Reference()
    {
        // If Run was never called, the list is empty and the null broad phase is not touched.
        for (btBroadphaseProxy* proxy : proxies) broadphase->destroyProxy(proxy, &dispatcher);
    }
};

// Times both sides in alternation, side 0 being ours, then compares the pairs of their last runs.
// The ratio is printed only if the check passes.
bool Compare(const char* name, bool axisSweep, int rounds)
{
    Ours ours;
    Reference ref(axisSweep);
    const bench::Rounds r = bench::Alternate(
        2, rounds, [](size_t) {},
        [&](size_t side) {
            if (side == 0)
                ours.Run();
            else
                ref.Run();
        });
    const Pairs mine = ours.Get(), theirs = ref.Get();
    size_t missing = 0;
    // Counts in one direction only; extra pairs of the reference are accepted.
    for (const auto& pair : mine) missing += theirs.count(pair) == 0;
    std::printf("%s: %zu pairs listed by us, %zu by the reference, %zu of ours missing there\n", name, mine.size(),
                theirs.size(), missing);
    // An empty list would have nothing missing and pass unnoticed, so it counts as a failure.
    if (missing || mine.empty())
    {
        std::fprintf(stderr, "bench_broadphase: %s pairs differ from the reference\n", name);
        return false;
    }
    bench::PrintRatio(name, r.Ratios(0, 1), axisSweep ? 1.0 : 0.0);
    return true;
}

void BM_Ours(benchmark::State& state)
{
    Ours ours;
    for (auto _ : state) ours.Run();
}
void BM_AxisSweep(benchmark::State& state)
{
    Reference ref(true);
    for (auto _ : state) ref.Run();
}
void BM_Dbvt(benchmark::State& state)
{
    Reference ref(false);
    for (auto _ : state) ref.Run();
}
BENCHMARK(BM_Ours)->Name("ours/sweep_and_prune_600_frames")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AxisSweep)->Name("reference/axis_sweep_600_frames")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dbvt)->Name("reference/dbvt_600_frames")->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    // Builds the scene up front; otherwise the first Run of a reference could include that work in
    // its time.
    Data();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Read after Initialize, which has removed the benchmark library's own flags from the
    // arguments by then.
    const int rounds = bench::RoundsFromArgs(argc, argv, 7);
    bool ok = Compare("broadphase_vs_axis_sweep", true, rounds);
    // Compare stands on the left of the && so that the second comparison runs even when the first
    // has failed.
    ok = Compare("broadphase_vs_dbvt", false, rounds) && ok;
    return ok ? 0 : 1;
}
