// The camera manager's zone search of state 1 over 300 listed camera zones
// (half of them holding the hero, detected by their collision sets) in the
// camera tests' kit world, against a plain loop of the same collision tests
// and the same selection and requests over the same zones. Both sides must
// request the same zones in the same words and select the same one; the
// search's requests to the camera are cleared before each search so that
// every search does the same work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "collision/COLvolume.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/camera/CAMvars.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/BenchSupport.h"
#include "support/CameraHost.h"

namespace
{
constexpr int kZones = 300, kPasses = 100;

struct Scene
{
    camtest::CameraHost host;
    int found[2] = {0, 0};
    std::vector<OBJ_tdst_GameObject*> inside;
    /// The loop's requests and selected zone, compared with the camera's.
    uint32_t requests[8] = {};
    int32_t selected = -1;

    Scene()
    {
        MATH_Init();
        host.controlTrack = false;
        for (int i = 0; i < kZones; ++i)
        {
            const MATH_tdst_Vector at = i % 2 ? MATH_tdst_Vector{0, 0, 0} : MATH_tdst_Vector{float(40 + i), 0, 0};
            host.AddZone(0x3d010000u + uint32_t(i), camtest::Words().I(offsetof(cam::ZoneVars, mi_DetectMode), 0), at);
        }
        host.Load();
        for (OBJ_tdst_GameObject* zone : host.zones) CAM_Manager_fn_AddZone(host.managerObject, zone);
        if (int32_t(host.zones.size()) != kZones || host.M().mi_ZoneCount != kZones)
        {
            std::fprintf(stderr, "bench_camera_zones: %d zones listed of %d\n", host.M().mi_ZoneCount, kZones);
            std::exit(1);
        }
    }
};

Scene& TheScene()
{
    static Scene* s = new Scene;  // lives as long as the process: its world is current
    return *s;
}

void ClearRequests(Scene& s)
{
    for (uint32_t& r : s.host.C().mao_ZoneRequests) r = 0;
    s.host.M().mi_SelectedZone = -1;
}

void BySearch(Scene& s)
{
    for (int p = 0; p < kPasses; ++p)
    {
        ClearRequests(s);
        CAM_Manager_fnv_FindZonesAfterRewind(s.host.managerObject, 0);
    }
    int n = 0;
    for (uint32_t r : s.host.C().mao_ZoneRequests) n += r != 0;
    s.found[0] = n;
}

/// The camera's side of a request written directly on a copy of its
/// request words: not the current zone, not twice, into the first free word.
bool AddRequest(uint32_t (&requests)[8], uint32_t current, uint32_t zone)
{
    if (zone == current) return false;
    uint32_t* free = nullptr;
    for (uint32_t& r : requests)
    {
        if (r == zone) return false;
        if (r == 0 && !free) free = &r;
    }
    if (!free) return false;
    *free = zone;
    return true;
}

/// The same search written directly: the detect mode read from the zone's
/// variables, the collision sets or the collision zones 2 tested, then, for
/// a zone that holds the actor, the first one selected and each one
/// requested unless it is linked to the zone the camera follows.
void ByLoop(Scene& s)
{
    const cam::ManagerVars& m = s.host.M();
    const cam::CameraVars& c = s.host.C();
    OBJ_tdst_GameObject* actor = AI2C_RefToObject(m.mo_TrackedActor);
    int inside = 0;
    for (int p = 0; p < kPasses; ++p)
    {
        inside = 0;
        s.inside.clear();
        std::fill(std::begin(s.requests), std::end(s.requests), 0u);
        s.selected = -1;
        for (int32_t i = 0; i < m.mi_ZoneCount; ++i)
        {
            OBJ_tdst_GameObject* zone = AI2C_RefToObject(m.mao_Zones[i]);
            const auto* z = reinterpret_cast<const cam::ZoneVars*>(AI_InstanceOfObject(zone)->puc_Variables);
            const bool in = z->mi_DetectMode == 0   ? COL_ObjectsCollide(actor, zone, 1, 1, 1) != 0
                            : z->mi_DetectMode == 1 ? COL_ZonesIntersect(actor, 2, 2, zone) != 0
                                                    : false;
            if (!in) continue;
            ++inside;
            s.inside.push_back(zone);
            const uint32_t ref = m.mao_Zones[i];
            if (s.selected == -1)
            {
                s.selected = i;
                AddRequest(s.requests, c.mo_CurrentZone, ref);
                continue;
            }
            const uint32_t follow = c.mi_CurrentMode == 1 ? c.mo_CurrentZone : 0;
            if (OBJ_tdst_GameObject* f = AI2C_RefToObject(follow); f && f != zone)
            {
                const auto* fz = reinterpret_cast<const cam::ZoneVars*>(AI_InstanceOfObject(f)->puc_Variables);
                if (std::find(std::begin(fz->mao_LinkedZones), std::end(fz->mao_LinkedZones), ref) !=
                    std::end(fz->mao_LinkedZones))
                    continue;
            }
            AddRequest(s.requests, c.mo_CurrentZone, ref);
        }
    }
    s.found[1] = inside;
}

void BM_Search(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) BySearch(s);
}
BENCHMARK(BM_Search)->Unit(benchmark::kMillisecond);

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
    bench::Rounds r = bench::Alternate(2, rounds, [](size_t) {}, [&](size_t side) {
        side == 0 ? BySearch(s) : ByLoop(s);
    });
    // The loop finds the 150 zones that hold the hero; both sides request
    // the same first eight of them (the camera holds eight requests) and
    // select the same zone.
    const auto& requests = s.host.C().mao_ZoneRequests;
    const bool same = std::equal(std::begin(requests), std::end(requests), std::begin(s.requests)) &&
                      s.selected == s.host.M().mi_SelectedZone &&
                      std::all_of(std::begin(requests), std::end(requests), [&](uint32_t ref) {
                          return std::find(s.inside.begin(), s.inside.end(), AI2C_RefToObject(ref)) != s.inside.end();
                      });
    if (s.found[1] != kZones / 2 || s.found[0] != 8 || !same)
    {
        std::fprintf(stderr,
                     "bench_camera_zones: the loop found %d zones, the search requested %d (same requests and "
                     "selection: %d)\n",
                     s.found[1], s.found[0], int(same));
        return 1;
    }
    std::printf("zones: %d listed, %d hold the hero, %d requested by the search\n", kZones, s.found[1], s.found[0]);
    bench::PrintRatio("camera_zones", r.Ratios(0, 1), 0.8);
    return 0;
}
