// Typical library calls of a script, 1,000 a block (dot product, signed
// angle, action test, projection to the screen, grid cell value, 200 each on
// varied arguments): through their handlers of the dispatch table, the
// arguments pushed on the value stack and the result taken off it as the
// node loop does, against the same C implementations called directly on the
// same arguments. Both sides must give the same sum of results.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ai/AIeval.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFview.h"
#include "collision/GridTestSupport.h"
#include "engine/WORld/WORworld.h"
#include "gfx/CAMcamera.h"
#include "gfx/GDIdisplay.h"
#include "gfx/GDIdriver.h"
#include "sdk/INOut/INOjoystick.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AIAssembler.h"
#include "support/BenchSupport.h"

namespace
{
constexpr int kKinds = 5, kEach = 200;
constexpr uint16_t kIds[kKinds] = {0x17d7, 0x17f2, 0x1b5c, 0x30df, 0x316c};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bench_ai_calls: %s\n", what);
    std::exit(1);
}

/// The arguments of one call of each kind.
struct Args
{
    MATH_tdst_Vector a, b, axis, point, cell;
    int32_t action;
};

struct Scene
{
    GDI_tdst_DisplayData* display = nullptr;
    WOR_tdst_World* world = nullptr;
    GRID_tdst_Grid* grid = nullptr;
    std::vector<Args> args;
    AI_tdpfn_Eval handlers[kKinds] = {};

    Scene()
    {
        MATH_Init();
        kootest::AIPrepare();
        LOA_InitAddressTables();
        display = GDI_CreateDisplayData();
        GDI_tdst_Driver driver = GDI_gst_NullDriver;
        if (GDI_InstallDriver(display, &driver, GDI_Cul_DriverVersion) != 1) Fail("no display driver");
        display->l_ScreenWidth = 640;
        display->l_ScreenHeight = 480;
        display->st_Camera.f_ViewportFractionX = display->st_Camera.f_ViewportFractionY = 1.0f;
        CAM_SetupViewport(&display->st_ViewSettings, &display->st_Camera, 640, 480);
        MATH_tdst_Matrix identity;
        MATH_SetIdentityMatrix(&identity);
        CAM_SetFromObjectMatrix(display, &identity);
        CAM_ComputeViewMatrix(&display->st_Camera);
        WOR_gpst_MainDisplay = display;
        world = WOR_World_Alloc();
        WOR_World_Init(world, 16, false);
        WOR_gpst_CurrentWorld = world;
        // A 32 x 32 grid at (0, 0), height 2, its cells numbered.
        std::vector<uint8_t> cells(32 * 32);
        for (size_t i = 0; i < cells.size(); ++i) cells[i] = uint8_t(i % 31);
        grid = gridtest::MakeGrid({4, 4, 4, 4, 8, 0.0f, 0.0f, 2.0f}, cells);
        GRID_tdst_AllGrids group{&grid, 1, nullptr, nullptr};
        GRID_AddGrids(&group);
        // Pad 0 holds every other action.
        INO_gul_ActionMask = 0x55555555u;
        for (int i = 0; i < kEach; ++i)
        {
            const float f = float(i);
            Args x;
            x.a = {1.0f + f * 0.01f, 2.0f - f * 0.02f, 0.5f};
            x.b = {-0.5f, 1.0f + f * 0.03f, 2.0f};
            x.axis = {0.0f, 0.0f, 1.0f};
            x.point = {f * 0.01f - 1.0f, 0.5f - f * 0.005f, 2.0f + f * 0.05f};
            x.cell = {0.5f + float(i % 32), 0.5f + float(i / 32 % 32), 2.0f};
            x.action = i % 32;
            args.push_back(x);
        }
        // Rows found once, as the node fix-up does for a list.
        for (int k = 0; k < kKinds; ++k)
            handlers[k] = AI_gapst_EvalParts[AI_Cl_PartFunctions][AI_IdToRow(kIds[k])].pfn_Eval;
    }
};

Scene& TheScene()
{
    static Scene s;
    return s;
}

/// Our side: arguments pushed, the handler run, the result taken.
double ByHandlers(const Scene& s)
{
    AI_tdst_Node node{};
    double sum = 0;
    MATH_tdst_Vector v;
    for (const Args& x : s.args)
    {
        AI_PushVector(&x.a.x);
        AI_PushVector(&x.b.x);
        s.handlers[0](&node);
        sum += AI_TakeFloat();
        AI_PushVector(&x.a.x);
        AI_PushVector(&x.b.x);
        AI_PushVector(&x.axis.x);
        s.handlers[1](&node);
        sum += AI_TakeFloat();
        AI_PushInt(0);
        AI_PushInt(x.action);
        s.handlers[2](&node);
        sum += AI_TakeInt();
        AI_PushInt(0);
        AI_PushVector(&x.point.x);
        s.handlers[3](&node);
        AI_TakeVector(&v.x);
        sum += v.x + v.y + v.z;
        AI_PushVector(&x.cell.x);
        s.handlers[4](&node);
        sum += AI_TakeInt();
    }
    return sum;
}

/// The baseline: the same C implementations on the same arguments.
double Direct(const Scene& s)
{
    double sum = 0;
    MATH_tdst_Vector v;
    for (const Args& x : s.args)
    {
        sum += MATH_f_DotProduct(&x.a, &x.b);
        sum += AI_EvalFunc_MATHSignedAngle_C(&x.a, &x.b, &x.axis);
        sum += AI_EvalFunc_INOIsActionDown_C(0, x.action);
        v = {};
        AI_EvalFunc_VIEWPointToScreen_C(0, &x.point, &v);
        sum += v.x + v.y + v.z;
        sum += AI_EvalFunc_GRIDGetCellValue_C(nullptr, &x.cell);
    }
    return sum;
}

void BM_Handlers(benchmark::State& state)
{
    const Scene& s = TheScene();
    for (auto _ : state) benchmark::DoNotOptimize(ByHandlers(s));
}
BENCHMARK(BM_Handlers);

void BM_Direct(benchmark::State& state)
{
    const Scene& s = TheScene();
    for (auto _ : state) benchmark::DoNotOptimize(Direct(s));
}
BENCHMARK(BM_Direct);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 21);
    const Scene& s = TheScene();
    double sums[2] = {0, 0};
    bool same = true;
    // Each side's block runs the 1,000 calls 20 times; every block's sum is compared.
    bench::Rounds r = bench::Alternate(2, rounds, [](size_t) {}, [&](size_t side) {
        double sum = 0;
        for (int i = 0; i < 20; ++i) sum += side == 0 ? ByHandlers(s) : Direct(s);
        if (sums[side] != 0 && sums[side] != sum) same = false;
        sums[side] = sum;
    });
    if (!same || sums[0] != sums[1] || sums[0] == 0 || AI_gi_StackDepth != 0)
    {
        std::fprintf(stderr, "bench_ai_calls: sums %.9g and %.9g, stack depth %d\n", sums[0], sums[1],
                     AI_gi_StackDepth);
        return 1;
    }
    bench::PrintRatio("ai_calls_handlers", r.Ratios(0, 1), 0.33);
    return 0;
}
