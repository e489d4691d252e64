// Queuing and flushing 512 blended objects through the depth-sorted lists,
// against the plain way: the same records (object, matrix copy, draw mask)
// kept in a vector, std::sort by depth, far to near, then drawn the same way
// (push the matrix, hand it to the driver, render, restore). Both sides draw
// the same 512 objects and their orders are checked (exact for the sort,
// bucket by bucket for the lists); a wrong draw ends the program. The sides
// run in alternating blocks of 200 frames (bench/README.md).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/OBJects/OBJgameobject.h"
#include "gfx/GDIdepthlist.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GFXobject.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/BenchSupport.h"

namespace
{

// Check demands exactly this many draws per frame, and the record vectors reserve this many
// entries, so refilling them in the timed loops does not reallocate.
constexpr int kObjects = 512;

// Tally of one frame's draws, shared by Render, which updates it, and Check, which judges and
// clears it. lastKey means something only once count is above zero.
struct Drawn
{
    int count = 0;
    float lastKey = -1.0f;
    bool ordered = true;
    bool bucketed = true;
};
Drawn g_Drawn;

// Keeps the sign, the exponent and the top 5 mantissa bits, giving 32 buckets per power of two.
// For positive floats the bit patterns sort like the values: 0.5 falls in bucket 4032, 1.0 in 4064
// and 1.03125 in 4065.
uint32_t Bucket(float key)
{
    uint32_t bits;
    std::memcpy(&bits, &key, sizeof bits);
    return bits >> 18;
}

void Render(OBJ_tdst_GameObject*)
{
    // Far to near means the reciprocal depth must not fall: z = 100 then 50 gives 0.01 then 0.02.
    // Equal keys pass both tests. The matrix being drawn must be on top of the stack by now.
    const float key = 1.0f / GDI_gpst_CurrentDisplay->st_MatrixStack.pst_Top->T.z;
    if (g_Drawn.count && key < g_Drawn.lastKey) g_Drawn.ordered = false;
    if (g_Drawn.count && Bucket(key) < Bucket(g_Drawn.lastKey)) g_Drawn.bucketed = false;
    g_Drawn.lastKey = key;
    ++g_Drawn.count;
}

// Holds the matrix by value, because the stack slot it comes from is reused by the next push.
struct Record
{
    OBJ_tdst_GameObject* object;
    MATH_tdst_Matrix matrix;
    uint32_t drawMask;
    float depth;
};

struct Scene
{
    GDI_tdst_DisplayData* display;
    std::vector<OBJ_tdst_GameObject*> objects;
    std::vector<MATH_tdst_Matrix> views;  // each object's view matrix

    Scene()
    {
        MATH_Init();
        GFX_Init();
        // Both sides end in this hook, so Render sees their draws alike.
        GFX_gast_ObjectTypes[GFX_C_Type_Geometry].pfn_Render = &Render;
        display = GDI_CreateDisplayData();
        GDI_InstallPCDriver(display);
        GDI_gpst_CurrentDisplay = display;
        uint32_t seed = 12345;
        for (int i = 0; i < kObjects; ++i)
        {
            OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visu);
            auto* v = static_cast<OBJ_tdst_Visual*>(o->pst_Base->p_VisualOrAnim);
            v->pst_GO = GFX_Retain(GFX_Object_Create(GFX_C_Type_Geometry));
            GFX_Object_Init(v->pst_GO, GFX_C_Type_Geometry);
            v->pst_GO->l_RefCount = 1;
            objects.push_back(o);
            // A fixed seed gives the same depths in each run. They lie between 1.0 and 1000.99, so
            // the reciprocal in Render never divides by zero.
            seed = seed * 1103515245u + 12345u;
            MATH_tdst_Matrix m = {};
            MATH_SetIdentityMatrix(&m);
            m.T = {float(i % 7), float(i % 5), 1.0f + float((seed >> 8) % 100000) / 100.0f};
            m.lType = MATH_Cul_TypeTranslation;
            views.push_back(m);
        }
    }
};

void DrawWithLists(Scene& s)
{
    GDI_tdst_DisplayData* d = s.display;
    GDI_gpst_CurrentDepthList = &GDI_gast_DepthLists[4];
    for (int i = 0; i < kObjects; ++i)
    {
        GDI_PushMatrix(&d->st_MatrixStack, &s.views[i]);
        d->ul_ObjectFlags = 0;
        // The element is added while its matrix is on top; the restore below removes it long
        // before the flush draws.
        GDI_DepthList_AddElement(d, s.objects[i]);
        GDI_RestoreMatrix(&d->st_MatrixStack);
    }
    GDI_DepthLists_Flush();
}

void DrawWithSort(Scene& s, std::vector<Record>& records)
{
    GDI_tdst_DisplayData* d = s.display;
    records.clear();
    for (int i = 0; i < kObjects; ++i)
    {
        GDI_PushMatrix(&d->st_MatrixStack, &s.views[i]);
        const MATH_tdst_Matrix& top = *d->st_MatrixStack.pst_Top;
        records.push_back({s.objects[i], top, d->ul_CurrentDrawMask, top.T.z});
        GDI_RestoreMatrix(&d->st_MatrixStack);
    }
    // Objects of equal depth may come out in either order, which Check accepts.
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.depth > b.depth; });
    // The bottom matrix is copied before the reset replaces it and put back after the drawing, so
    // the next frame's pushes start from the same base.
    const MATH_tdst_Matrix base = d->st_MatrixStack.ast_Matrices[0];
    GDI_ResetMatrixStack(&d->st_MatrixStack, nullptr);
    for (const Record& r : records)
    {
        d->ul_CurrentDrawMask = r.drawMask;
        GDI_PushMatrix(&d->st_MatrixStack, &r.matrix);
        GDI_SetCurrentMatrixToTop(d);
        auto* v = static_cast<OBJ_tdst_Visual*>(r.object->pst_Base->p_VisualOrAnim);
        v->pst_GO->pst_Type->pfn_Render(r.object);
        GDI_RestoreMatrix(&d->st_MatrixStack);
    }
    GDI_ResetMatrixStack(&d->st_MatrixStack, &base);
}

Scene& TheScene()
{
    static Scene s;
    return s;
}

// Must run once after each frame: without the reset the next frame would count to 1024 and fail.
// The lists are held only to bucket order, the sort to exact order.
bool Check(bool lists)
{
    const bool ok = g_Drawn.count == kObjects && (lists ? g_Drawn.bucketed : g_Drawn.ordered);
    g_Drawn = {};
    return ok;
}

void BM_DepthLists(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state)
    {
        DrawWithLists(s);
        if (!Check(true)) state.SkipWithError("wrong draws");
    }
}

void BM_StdSort(benchmark::State& state)
{
    Scene& s = TheScene();
    std::vector<Record> records;
    records.reserve(kObjects);
    for (auto _ : state)
    {
        DrawWithSort(s, records);
        if (!Check(false)) state.SkipWithError("wrong draws");
    }
}

BENCHMARK(BM_DepthLists)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSort)->Unit(benchmark::kMicrosecond);

}  // namespace

bool RunLightingAndSkinningBench(int rounds);

int main(int argc, char** argv)
{
    // Runs before the rounds are read, as it takes the benchmark library's own flags out of argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 21);
    Scene& s = TheScene();
    std::vector<Record> records;
    records.reserve(kObjects);
    bool ok = true;
    // Side 0: the depth lists; side 1: std::sort. 200 frames a block.
    bench::Rounds r = bench::Alternate(
        2, rounds, [](size_t) {},
        [&](size_t side) {
            for (int frame = 0; frame < 200; ++frame)
            {
                if (side == 0)
                    DrawWithLists(s);
                else
                    DrawWithSort(s, records);
                // Check stands on the left so that it still runs, and clears the tally, after an
                // earlier frame has failed.
                ok = Check(side == 0) && ok;
            }
        });
    if (!ok)
    {
        std::fprintf(stderr, "bench_gfx: wrong draws (count or order)\n");
        return 1;
    }
    bench::PrintRatio("std::sort / depth lists, 512 objects queued and drawn", r.Ratios(0, 1), 1.0);
    if (!RunLightingAndSkinningBench(rounds))
    {
        std::fprintf(stderr, "bench_gfx: lighting or skinning differs from the Eigen side\n");
        return 1;
    }
    return 0;
}
