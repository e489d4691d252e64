// The camera's obstacle rays (flags 0x6f: the camera-only bit of its filter
// mask off during the cast, flagged collision objects, the tracked actor,
// targets and material groups skipped) in a kit room of walls read through
// the object reader with the camera, the hero and their neighbours: 10^5
// casts a block through the camera script's cast, against the same cast and
// filters written directly on the collision module's ray cast. Both sides
// must block on the same object for every ray.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "ai/AIcompiled.h"
#include "collision/COLpasscore.h"
#include "collision/COLray.h"
#include "collision/COLreport.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/camera/CAMvars.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/BenchSupport.h"
#include "support/CameraHost.h"

namespace
{
constexpr int kRays = 1000, kPasses = 100;  // 10^5 casts a block
constexpr int32_t kFlags = 0x6f, kRequired = -1, kForbidden = 0, kSelector = 0;
constexpr uint32_t kOnlyCamera = 0x400, kSeeThrough = 0x20, kGroup = 0xe;

struct Ray
{
    MATH_tdst_Vector origin, segment;
};

struct Scene
{
    camtest::CameraHost host;
    std::vector<Ray> rays;
    std::vector<OBJ_tdst_GameObject*> hits[2];

    Scene()
    {
        MATH_Init();
        host.controlTrack = false;
        host.camera.I(444, 1);  // the tracked actor: main actor 0, the hero
        // A 20 x 20 room: floor, four walls, a pillar, a camera-only wall, a
        // see-through screen and a wall of a material group.
        host.AddWall({0, 0, -0.5f}, {10, 10, 0.5f}, 0);
        host.AddWall({10, 0, 2}, {0.5f, 10, 2}, 0);
        host.AddWall({-10, 0, 2}, {0.5f, 10, 2}, 0);
        host.AddWall({0, 10, 2}, {10, 0.5f, 2}, 0);
        host.AddWall({0, -10, 2}, {10, 0.5f, 2}, 0);
        host.AddWall({3, 3, 2}, {0.5f, 0.5f, 2}, 0);
        host.AddWall({-4, 2, 1}, {2, 0.2f, 1}, kOnlyCamera);
        host.AddWall({2, -4, 1}, {0.2f, 2, 1}, kSeeThrough);
        host.AddWall({-3, -5, 1}, {1, 0.2f, 1}, 0x2);
        host.Load();
        if (!host.cameraObject || host.world.plain.size() != 9)
        {
            std::fprintf(stderr, "bench_camera_rays: the room was not read\n");
            std::exit(1);
        }
        std::mt19937 rng(57);
        std::uniform_real_distribution<float> in(-9.0f, 9.0f), up(0.2f, 3.5f), d(-12.0f, 12.0f), dz(-3.0f, 3.0f);
        for (int i = 0; i < kRays; ++i) rays.push_back({{in(rng), in(rng), up(rng)}, {d(rng), d(rng), dz(rng)}});
        for (auto& h : hits) h.assign(rays.size(), nullptr);
    }
};

Scene& TheScene()
{
    static Scene* s = new Scene;  // lives as long as the process: its world is current
    return *s;
}

void ByScript(Scene& s)
{
    for (int p = 0; p < kPasses; ++p)
        for (size_t i = 0; i < s.rays.size(); ++i)
            Camera_fnb_CastObstacleRay(s.host.cameraObject, &s.hits[0][i], &s.rays[i].origin, &s.rays[i].segment,
                                       kRequired, kForbidden, kSelector, kFlags);
}

/// The same cast and filters on the collision module: the camera-only bit of
/// the camera's filter mask cleared for a type-1 cast (filtered materials and
/// those flagged 0x1000 skipped), then the hit refused for a camera-only
/// material, a flagged first collision object, the tracked actor, a target
/// or a material group. Flags 0x6f ask for no second cast.
OBJ_tdst_GameObject* Direct(OBJ_tdst_GameObject* camera, const cam::CameraVars& c, const Ray& ray)
{
    if (MATH_b_NulVectorWithEpsilon(&ray.segment, 0.0001f)) return nullptr;
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    const float length = MATH_f_NormVector(&ray.segment);
    MATH_tdst_Vector dir;
    MATH_ScaleVector(&dir, &ray.segment, 1.0f / length);
    COL_tdst_ZoneSet* zones = COL_pst_Zones(camera);
    if (zones) zones->uw_FilterMask = uint16_t(zones->uw_FilterMask & ~kOnlyCamera);
    const COL_tdst_RayFilter filter{uint32_t(kSelector), uint32_t(kRequired), uint32_t(kForbidden)};
    OBJ_tdst_GameObject* hit =
        COL_RayCastObjects(world, camera, &ray.origin, &dir, length, &filter, nullptr,
                           COL_Cul_RayRecordPassed | COL_Cul_RaySkipFiltered | COL_Cul_RaySkip1000);
    if (zones) zones->uw_FilterMask = uint16_t(zones->uw_FilterMask | kOnlyCamera);
    if (!hit) return nullptr;
    const uint32_t m = COL_Report_GetMaterialFlags(hit, world, 0xffff);
    if (m & kOnlyCamera) return nullptr;
    const COL_tdst_CobSet* cobs = COL_pst_Cobs(hit);
    if (cobs && cobs->uc_Count && cobs->ppst_Cobs && cobs->ppst_Cobs[0] && (cobs->ppst_Cobs[0]->uc_Flags & 0x2))
        return nullptr;
    if (hit == AI2C_RefToObject(c.mo_TrackedActor)) return nullptr;
    for (uint32_t ref : c.mao_TargetList)
        if (AI2C_RefToObject(ref) == hit) return nullptr;
    return (m & kGroup) ? nullptr : hit;
}

void ByDirect(Scene& s)
{
    const cam::CameraVars& c = s.host.C();
    for (int p = 0; p < kPasses; ++p)
        for (size_t i = 0; i < s.rays.size(); ++i) s.hits[1][i] = Direct(s.host.cameraObject, c, s.rays[i]);
}

void BM_Script(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) ByScript(s);
}
BENCHMARK(BM_Script)->Unit(benchmark::kMillisecond);

void BM_Direct(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) ByDirect(s);
}
BENCHMARK(BM_Direct)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 11);
    Scene& s = TheScene();
    bool ran[2] = {false, false};
    // The hits of every ray are compared before each block (untimed) once both
    // sides have run, and at the end.
    auto check = [&](size_t) {
        if (ran[0] && ran[1] && s.hits[0] != s.hits[1])
        {
            std::fprintf(stderr, "bench_camera_rays: the two sides block on different objects\n");
            std::exit(1);
        }
    };
    bench::Rounds r = bench::Alternate(2, rounds, check, [&](size_t side) {
        side == 0 ? ByScript(s) : ByDirect(s);
        ran[side] = true;
    });
    check(0);
    // Rays whose cast met something that the filters refused: the filters
    // must have had work to do.
    int blocked = 0, refused = 0;
    for (size_t i = 0; i < s.rays.size(); ++i)
    {
        blocked += s.hits[0][i] != nullptr;
        if (!s.hits[0][i] && !MATH_b_NulVectorWithEpsilon(&s.rays[i].segment, 0.0001f))
        {
            const float length = MATH_f_NormVector(&s.rays[i].segment);
            MATH_tdst_Vector dir;
            MATH_ScaleVector(&dir, &s.rays[i].segment, 1.0f / length);
            const COL_tdst_RayFilter filter{uint32_t(kSelector), uint32_t(kRequired), uint32_t(kForbidden)};
            refused += COL_RayCastObjects(WOR_gpst_CurrentWorld, s.host.cameraObject, &s.rays[i].origin, &dir, length,
                                          &filter, nullptr, COL_Cul_RayRecordPassed | COL_Cul_RaySkip1000) != nullptr;
        }
    }
    if (!blocked || blocked == kRays || !refused)
    {
        std::fprintf(stderr, "bench_camera_rays: %d of %d rays blocked, %d refused\n", blocked, kRays, refused);
        return 1;
    }
    std::printf("rays: %d of %d blocked, %d met an object the filters refused\n", blocked, kRays, refused);
    bench::PrintRatio("camera_rays", r.Ratios(0, 1), 0.8);
    return 0;
}
