// Collections scripts ask of the world, over 2,000 objects written with the
// content kit (a box volume and a one-box collision set each, on a 50 x 40
// floor) and read through the object reader: the sphere collection and the
// code-253 collection (objects whose position lies in the asker's volume)
// into script arrays, asked from 10 places, against plain loops over the
// same world table doing the same filter, volume and box tests. After every
// block both sides' collected objects must be the same, in the same order.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFobjectarray.h"
#include "ai/functions/AIFobjflags.h"
#include "collision/COLintersect.h"
#include "collision/COLray.h"
#include "collision/COLstruct.h"
#include "collision/COLvolume.h"
#include "contentkit/CollisionWriter.h"
#include "contentkit/WorldWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJload.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AIAssembler.h"
#include "support/BenchContainer.h"

namespace
{
constexpr int kObjects = 2000, kAskers = 10;
constexpr uint32_t kCapacity = 512;
constexpr int32_t kEveryObject = 10;  // mask selector 10 with no required bit: every object passes
constexpr uint32_t kIdentity = 0x1000 | 0x2000, kColMap = 0x100;
constexpr float kRadius = 3.0f;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bench_ai_collect: %s\n", what);
    std::exit(1);
}

contentkit::Gao Placed(float x, float y, float half)
{
    contentkit::Gao g;
    g.identity = kIdentity;
    g.matrix.t[0] = x, g.matrix.t[1] = y, g.matrix.t[2] = 0.5f;
    g.matrix.type = 2;
    const float box[6] = {-half, -half, -0.5f, half, half, 0.5f};
    std::copy(box, box + 6, g.bv);
    return g;
}

/// The world: kObjects boxes with collision sets, then kAskers askers whose
/// volume spans 10 x 10 cells (no collision set).
struct World
{
    WOR_tdst_World world{};
    std::string path;
    std::vector<OBJ_tdst_GameObject*> objects;
    std::vector<MATH_tdst_Vector> centres;

    World()
    {
        contentkit::ContainerWriter kit;
        uint32_t key = 0x3E00C000u;
        contentkit::CobFile box;
        box.kind = 1;
        box.volumeValue = 1;
        box.shape = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
        const uint32_t cobKey = key++, setKey = key++;
        kit.AddFile(cobKey, contentkit::WriteCobFile(box, {}));
        kit.AddFile(setKey, contentkit::WriteCobSetFile({cobKey}, 0xFF, {}));
        std::vector<uint32_t> keys;
        for (int i = 0; i < kObjects + kAskers; ++i)
        {
            contentkit::Gao g;
            if (i < kObjects)
            {
                g = Placed(float(i % 50) * 1.5f, float(i / 50) * 1.5f, 0.5f);
                g.identity |= kColMap;
                g.collisionSetKey = setKey;
            }
            else
                g = Placed(7.0f * float(i - kObjects), 3.0f * float(i - kObjects), 7.5f);
            keys.push_back(key++);
            kit.AddFile(keys.back(), contentkit::WriteGao(g, false));
        }
        path = bench::OpenContainer(kit, "bench_ai_collect");
        WOR_World_Init(&world, uint32_t(keys.size()) + 16, true);
        WOR_gpst_CurrentWorld = &world;
        objects = bench::LoadObjects(&world, keys, "bench_ai_collect", &OBJ_PrepareCollision);
        OBJ_World_MarkLive(&world);
        for (int a = 0; a < kAskers; ++a)
            centres.push_back({7.0f * float(a) + 0.3f, 3.0f * float(a) - 0.2f, 0.5f});
    }
    ~World()
    {
        for (OBJ_tdst_GameObject* o : objects)
        {
            WOR_World_DeactivateObject(o, &world);
            WOR_World_RemoveObject(&world, o);
            OBJ_GameObject_Remove(o, false);
        }
        WOR_World_Close(&world);
        WOR_gpst_CurrentWorld = nullptr;
        bench::CloseContainer(path);
    }
    OBJ_tdst_GameObject* Asker(int a) const { return objects[size_t(kObjects + a)]; }
};

/// A script array of object words: the dimension word, then the elements.
struct ScriptArray
{
    std::vector<uint32_t> words = std::vector<uint32_t>(kCapacity + 1, 0);
    AI_tdst_ObjectArray array{};
    ScriptArray()
    {
        words[0] = kCapacity;
        array = {reinterpret_cast<uint8_t*>(&words[1]), kCapacity};
    }
};

/// What one side collected: per query, the objects in order.
using Collected = std::vector<std::vector<OBJ_tdst_GameObject*>>;

void Keep(Collected& out, size_t query, const ScriptArray& a, int32_t n)
{
    out[query].clear();
    for (int32_t i = 0; i < n && i < int32_t(kCapacity); ++i) out[query].push_back(AI_WordToObject(a.words[size_t(1 + i)]));
}

void ScriptSphere(const World& w, ScriptArray& a, Collected& out)
{
    for (int q = 0; q < kAskers; ++q)
    {
        const int32_t n = AI_EvalFunc_COLGetObjectsInSphere_C(w.Asker(q), &a.array, &w.centres[size_t(q)], kRadius, 0,
                                                              0, kEveryObject, 0, int32_t(kCapacity));
        Keep(out, size_t(q), a, n);
    }
}

void ScriptCode253(const World& w, ScriptArray& a, Collected& out)
{
    for (int q = 0; q < kAskers; ++q)
    {
        const int32_t n = AI_EvalFunc_COLGetCollidingObjects_C(w.Asker(q), &a.array, 0, 253, 0, 0, kEveryObject);
        Keep(out, size_t(q), a, n);
    }
}

/// The plain loops' walk: live, active objects of the table other than the
/// asker that pass the script filter.
template <typename Test>
void Walk(const World& w, OBJ_tdst_GameObject* asker, std::vector<OBJ_tdst_GameObject*>& out, Test test)
{
    out.clear();
    const ARR_tdst_PtrValueTable& t = w.world.st_ActiveObjects;
    for (ARR_tdst_PtrValueEntry* e = t.p_Base; e < t.p_End; ++e)
    {
        if (ARR_IsFreeEntry(e->p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p);
        if (o == asker || !(o->ul_ControlFlags & OBJ_C_ControlFlag_Live) ||
            !AI_ObjectMaskTest(o, kEveryObject, 0, 0))
            continue;
        test(o);
    }
}

void PlainSphere(const World& w, Collected& out)
{
    for (int q = 0; q < kAskers; ++q)
    {
        const MATH_tdst_Vector& centre = w.centres[size_t(q)];
        Walk(w, w.Asker(q), out[size_t(q)], [&](OBJ_tdst_GameObject* o) {
            if (!COL_SphereHitsVolume(&centre, kRadius, o) || !(o->ul_IdentityFlags & kColMap)) return;
            const COL_tdst_CobSet* set = o->pst_Extended->pst_Collision->pst_CollisionSet;
            MATH_tdst_Vector local;
            MATH_InverseTransformPoint(&local, OBJ_pst_GetAbsoluteMatrix(o), &centre);
            for (uint32_t k = 0; set && k < set->uc_Count; ++k)
            {
                const COL_tdst_Cob* cob = set->ppst_Cobs[k];
                if (!((set->uc_ActiveMask >> k) & 1u) || cob->uc_Kind != COL_C_Kind_Box) continue;
                const auto* b = static_cast<const COL_tdst_Box*>(static_cast<const COL_tdst_Volume*>(cob->p_KindData)->p_Shape);
                if (COL_SphereHitsBox(&local, kRadius, &b->st_Min, &b->st_Max)) out[size_t(q)].push_back(o);
            }
        });
    }
}

void PlainCode253(const World& w, Collected& out)
{
    for (int q = 0; q < kAskers; ++q)
    {
        OBJ_tdst_GameObject* asker = w.Asker(q);
        Walk(w, asker, out[size_t(q)], [&](OBJ_tdst_GameObject* o) {
            if (COL_IntersectBVs(asker, o, 0)) out[size_t(q)].push_back(o);
        });
    }
}

struct Scene
{
    World world;
    ScriptArray array;
    Collected sides[4] = {Collected(kAskers), Collected(kAskers), Collected(kAskers), Collected(kAskers)};
    Scene()
    {
        for (Collected& c : sides)
            for (auto& v : c) v.reserve(kCapacity);
    }
    void Run(size_t side)
    {
        switch (side)
        {
        case 0: ScriptSphere(world, array, sides[0]); break;
        case 1: PlainSphere(world, sides[1]); break;
        case 2: ScriptCode253(world, array, sides[2]); break;
        default: PlainCode253(world, sides[3]); break;
        }
    }
};

Scene& TheScene()
{
    static Scene* s = [] {
        MATH_Init();
        kootest::AIPrepare();
        return new Scene;  // lives as long as the process: its world is current
    }();
    return *s;
}

void BM_Side(benchmark::State& state, size_t side)
{
    Scene& s = TheScene();
    for (auto _ : state) s.Run(side);
}
BENCHMARK_CAPTURE(BM_Side, script_sphere, 0);
BENCHMARK_CAPTURE(BM_Side, plain_sphere, 1);
BENCHMARK_CAPTURE(BM_Side, script_code253, 2);
BENCHMARK_CAPTURE(BM_Side, plain_code253, 3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 21);
    Scene& s = TheScene();
    size_t found[2] = {0, 0};
    bool ran[4] = {false, false, false, false};
    // Both pairs' sets are compared before every block (untimed) once both
    // sides of the pair have run, and at the end.
    auto check = [&](size_t) {
        for (size_t pair = 0; pair < 2; ++pair)
            if (ran[2 * pair] && ran[2 * pair + 1] && s.sides[2 * pair] != s.sides[2 * pair + 1])
                Fail(pair ? "the code-253 sets differ" : "the sphere sets differ");
    };
    // A block is 20 runs of a side's 10 collections.
    bench::Rounds r = bench::Alternate(4, rounds, check, [&](size_t side) {
        for (int i = 0; i < 20; ++i) s.Run(side);
        ran[side] = true;
    });
    check(0);
    for (size_t pair = 0; pair < 2; ++pair)
    {
        for (const auto& v : s.sides[2 * pair]) found[pair] += v.size();
        if (!found[pair]) Fail("a collection found nothing");
    }
    std::printf("collected: sphere %zu, code 253 %zu objects over %d queries\n", found[0], found[1], kAskers);
    bench::PrintRatio("ai_collect_sphere", r.Ratios(0, 1), 0.5);
    bench::PrintRatio("ai_collect_code253", r.Ratios(2, 3), 0.5);
    return 0;
}
