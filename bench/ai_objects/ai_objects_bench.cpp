// Placing and turning attached objects as scripts do: the position set and a
// turn about the world's vertical on 10,000 objects, each attached to one of
// 100 turned fathers, through the scripts' functions (which bring the global
// matrix up from the father, change it and keep the link), against the same
// hierarchy and matrix calls made directly on a copy of the objects. After
// every block both copies' global and local matrices must be the same bits.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AIAssembler.h"
#include "support/BenchSupport.h"

namespace
{
constexpr int kFathers = 100, kChildren = 10000;

/// One copy of the objects: fathers at spread places turned about z, each
/// with 100 children attached through the scripts' attach function.
struct Copy
{
    WOR_tdst_World world{};
    std::vector<OBJ_tdst_GameObject*> fathers, children;

    Copy()
    {
        WOR_World_Init(&world, kFathers + kChildren + 16, true);
        for (int f = 0; f < kFathers; ++f)
        {
            OBJ_tdst_GameObject* o = Add();
            o->pst_Matrices->T = {float(f % 10) * 3.0f, float(f / 10) * 3.0f, 1.0f};
            MATH_RotateMatrixZ(o->pst_Matrices, 0.1f * float(f));
            fathers.push_back(o);
        }
        for (int c = 0; c < kChildren; ++c)
        {
            OBJ_tdst_GameObject* o = Add();
            OBJ_tdst_GameObject* father = fathers[size_t(c % kFathers)];
            o->pst_Matrices->T = {father->pst_Matrices->T.x + 1.0f, father->pst_Matrices->T.y, 2.0f};
            AI_EvalFunc_OBJAttachToFather_C(o, father);
            if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy))
            {
                std::fprintf(stderr, "bench_ai_objects: an object was not attached\n");
                std::exit(1);
            }
            children.push_back(o);
        }
    }
    ~Copy()
    {
        for (auto* list : {&children, &fathers})
            for (OBJ_tdst_GameObject* o : *list)
            {
                WOR_World_RemoveObject(&world, o);
                OBJ_GameObject_Remove(o, false);
            }
        WOR_World_Close(&world);
    }
    OBJ_tdst_GameObject* Add()
    {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
        WOR_World_AddObject(&world, o, 0);
        o->pst_World = &world;
        return o;
    }
};

/// The place and turn of child i in block b.
MATH_tdst_Vector Place(int b, int i)
{
    return {float(i % 100) * 0.25f, float(i / 100) * 0.25f, float(b % 7)};
}
float Turn(int b, int i)
{
    return 0.001f * float(i % 13 + 1) * (b % 2 ? -1.0f : 1.0f);
}

void ByScripts(Copy& c, int b)
{
    for (size_t i = 0; i < c.children.size(); ++i)
    {
        const MATH_tdst_Vector p = Place(b, int(i));
        AI_EvalFunc_OBJSetPos_C(c.children[i], &p);
        AI_EvalFunc_OBJRotateZ_C(c.children[i], Turn(b, int(i)));
    }
}

/// The same calls written out: global matrix from the father, the change,
/// the local matrix from the global one.
void Direct(Copy& c, int b)
{
    for (size_t i = 0; i < c.children.size(); ++i)
    {
        OBJ_tdst_GameObject* o = c.children[i];
        const MATH_tdst_Vector p = Place(b, int(i));
        OBJ_ComputeGlobalMatrix(o);
        OBJ_SetPosition(o, &p);
        OBJ_ComputeLocalMatrix(o);
        OBJ_ComputeGlobalMatrix(o);
        MATH_RotateMatrixZ(o->pst_Matrices, Turn(b, int(i)));
        OBJ_ComputeLocalMatrix(o);
    }
}

bool Same(Copy& a, Copy& b)
{
    for (size_t i = 0; i < a.children.size(); ++i)
    {
        OBJ_tdst_GameObject *x = a.children[i], *y = b.children[i];
        if (std::memcmp(x->pst_Matrices, y->pst_Matrices, sizeof(MATH_tdst_Matrix)) != 0 ||
            std::memcmp(OBJ_GetLocalMatrix(x), OBJ_GetLocalMatrix(y), sizeof(MATH_tdst_Matrix)) != 0)
            return false;
    }
    return true;
}

void Prepare()
{
    static const bool s_Done = [] {
        MATH_Init();
        kootest::AIPrepare();
        return true;
    }();
    (void)s_Done;
}

void BM_Scripts(benchmark::State& state)
{
    Prepare();
    Copy c;
    int b = 0;
    for (auto _ : state) ByScripts(c, b++);
}
BENCHMARK(BM_Scripts);

void BM_Direct(benchmark::State& state)
{
    Prepare();
    Copy c;
    int b = 0;
    for (auto _ : state) Direct(c, b++);
}
BENCHMARK(BM_Direct);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 21);
    Prepare();
    Copy scripts, direct;
    int done[2] = {0, 0};
    // A block is 5 passes over the 10,000 objects. The sides' matrices are
    // compared whenever both have run the same blocks (before each block,
    // untimed), and at the end.
    bench::Rounds r = bench::Alternate(
        2, rounds,
        [&](size_t) {
            if (done[0] == done[1] && !Same(scripts, direct))
            {
                std::fprintf(stderr, "bench_ai_objects: the matrices differ after %d blocks\n", done[0]);
                std::exit(1);
            }
        },
        [&](size_t side) {
            for (int p = 0; p < 5; ++p)
            {
                if (side == 0) ByScripts(scripts, done[0] * 5 + p);
                if (side == 1) Direct(direct, done[1] * 5 + p);
            }
            ++done[side];
        });
    if (!Same(scripts, direct))
    {
        std::fprintf(stderr, "bench_ai_objects: the matrices differ at the end\n");
        return 1;
    }
    bench::PrintRatio("ai_objects", r.Ratios(0, 1), 0.6);
    return 0;
}
