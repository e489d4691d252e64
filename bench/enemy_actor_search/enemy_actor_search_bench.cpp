// The actor manager's searches over 50 type-1 actors in the enemy tests' kit
// world (kit soldiers of a collision box each, listed by their own
// registration, pillars between them, the manager read through the object
// reader and started as a loaded world starts it): from every actor in
// turn, the nearest visible actor (radius 8) and the best actor for a
// multiple target (context 3, radius 8, a cone of 70 degrees around the
// asker's own direction, the next actor excluded), against the same tests
// written as a plain loop over the actors with the collision module's ray
// cast for the sight. Both sides ask the fight manager for each soldier's
// combat status: a mix of free (idle), weak (shattered), busy (in a
// reaction) and out-of-fight soldiers, put in their state by their content
// event, the spawner link and a behaviour change; the questions' recorded
// calls are cleared before each block, untimed. Both sides must find the
// same actors for every asker.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "ai/AIhandles.h"
#include "ai/AIpass.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmath.h"
#include "collision/COLray.h"
#include "contentkit/EnemyWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/WORld/WORworld.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/encounters/EncounterAliases.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/BenchSupport.h"
#include "support/EnemyWorld.h"
#include "enemies/soldier/SoldierScene.h"

namespace
{
constexpr int kActors = 50, kPasses = 40;
constexpr float kRadius = 8.0f, kCone = 1.2217305f, kSightHeight = 1.2f, kTwoPi = 6.283185f,
                kThirtyDegrees = 0.5235988f;
constexpr int32_t kContext = 3, kWeak = 0x02, kMask44 = 0x44;

struct Found
{
    std::vector<OBJ_tdst_GameObject*> nearest, best;
    bool operator!=(const Found& o) const { return nearest != o.nearest || best != o.best; }
};

struct Scene
{
    enemytest::EnemyWorld w;
    std::vector<OBJ_tdst_GameObject*> actors;
    std::vector<MATH_tdst_Vector> directions;
    Found found[2];
    int sightRays = 0, blocked = 0;  ///< of the plain side's last pass

    Scene()
    {
        MATH_Init();
        std::mt19937 rng(97);
        std::uniform_real_distribution<float> at(-12.0f, 12.0f), turn(0.0f, kTwoPi);
        // Soldiers without a body stay where they are put; the content event
        // arms and engages them.
        w.soldierBodies = false;
        w.soldierModel.OnEvent(soldiertest::kSetEvent, soldiertest::kSetProcedure,
                               {contentkit::Assign(enemy::soldier::b_Engaged, 1),
                                contentkit::Assign(enemy::soldier::b_WeaponsOut, 1)});
        for (int i = 0; i < kActors; ++i) w.AddSoldier(contentkit::SoldierModel(), {at(rng), at(rng), 0});
        const size_t spawner = soldiertest::AddSpawner(w);
        // Pillars 3 m tall between the actors.
        for (int i = 0; i < 12; ++i)
            w.world.room.push_back({{at(rng), at(rng), 0}, {-0.6f, -0.6f, 0, 0.6f, 0.6f, 3}});
        w.Load();
        w.Start();
        if (!w.actorManagerObject || w.soldiers.size() != size_t(kActors))
        {
            std::fprintf(stderr, "bench_enemy_actor_search: the world was not read\n");
            std::exit(1);
        }
        actors = w.soldiers;
        // The behaviour each soldier plays in the fight (idle, shattered, a
        // reaction), or none: it stays out of any fight.
        const int32_t mix[] = {0, 0, 0, 0, 0, 0, 0, 95, 95, 84, -1};
        std::vector<int32_t> plays;
        AI_tdst_Message link{};
        link.l_Id = 2;
        link.l_Int1 = 236;
        link.ul_Object2 = AI_ObjectToValue(w.others.at(spawner));
        for (OBJ_tdst_GameObject* a : actors)
        {
            plays.push_back(mix[rng() % 11]);
            if (plays.back() >= 0)
            {
                AI_TriggerEvent(a, soldiertest::kSetEvent);
                AI_EvalFunc_MSGSend_C(a, &link);
            }
            const float t = turn(rng);
            directions.push_back({std::cos(t), std::sin(t), 0});
        }
        w.Frame();
        for (size_t i = 0; i < actors.size(); ++i)
        {
            if (plays[i] < 0) continue;
            int32_t entry = 0;
            VeshMan_fni_ChangeBehavior(actors[i], &entry, soldiertest::Entry(actors[i], plays[i]));
        }
        // Every status of the mix is there.
        int32_t seen = 0;
        for (OBJ_tdst_GameObject* a : actors)
        {
            int32_t st = 0;
            Fight_Manager_fni_GetActorCombatStatus(w.fightManager, &st, a);
            seen |= st == 8192 ? 1 : st == kWeak ? 2 : st == 0x04 ? 4 : st == 0x40 ? 8 : 16;
        }
        if (seen != 15)
        {
            std::fprintf(stderr, "bench_enemy_actor_search: the soldiers' statuses are not the mix (%d)\n", seen);
            std::exit(1);
        }
        if (enemytest::ListedBy(w.actorManagerObject, 1).size() != size_t(kActors))
        {
            std::fprintf(stderr, "bench_enemy_actor_search: the manager did not list the actors\n");
            std::exit(1);
        }
        for (Found& f : found)
        {
            f.nearest.assign(actors.size(), nullptr);
            f.best.assign(actors.size(), nullptr);
        }
    }
};

Scene& TheScene()
{
    static Scene* s = new Scene;  // lives as long as the process: its world is current
    return *s;
}

OBJ_tdst_GameObject* Excluded(const Scene& s, size_t i)
{
    return s.actors[(i + 1) % s.actors.size()];
}

void ByManager(Scene& s)
{
    OBJ_tdst_GameObject* m = s.w.actorManagerObject;
    for (int p = 0; p < kPasses; ++p)
        for (size_t i = 0; i < s.actors.size(); ++i)
        {
            s.found[0].nearest[i] = Actor_Manager_fno_GetNearestVisibleActor(m, 1, s.actors[i], kRadius);
            s.found[0].best[i] = Actor_Manager_fno_GetBestActorForMultiTarget(m, 1, s.actors[i], Excluded(s, i),
                                                                              s.directions[i], kCone, kRadius, kContext);
        }
}

// ---------------------------------------------------------------- the plain loop

const MATH_tdst_Vector& Pos(const OBJ_tdst_GameObject* o)
{
    return o->pst_Matrices[0].T;  // the actors have no father
}

float SqrDist(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &a, &b);
    return MATH_f_SqrNormVector(&d);
}

bool Sees(Scene& s, OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    const MATH_tdst_Vector &pa = Pos(a), &pb = Pos(b);
    const MATH_tdst_Vector origin{pa.x, pa.y, pa.z + kSightHeight};
    MATH_tdst_Vector ray{pb.x - origin.x, pb.y - origin.y, pb.z + kSightHeight - origin.z};
    const float length = MATH_f_NormVector(&ray);
    if (!(length > 0.0f)) return false;
    MATH_ScaleVector(&ray, &ray, 1.0f / length);
    const COL_tdst_RayFilter filter{0u, 0xFFFFFFFFu, 0u};
    const bool seen = COL_RayCastObjects(WOR_gpst_CurrentWorld, a, &origin, &ray, length, &filter, nullptr,
                                         COL_Cul_RayRecordPassed | COL_Cul_RaySkipFiltered | COL_Cul_RaySkip1000) == b;
    ++s.sightRays;
    s.blocked += !seen;
    return seen;
}

float FlatAngle(const MATH_tdst_Vector& direction, const MATH_tdst_Vector& p, const MATH_tdst_Vector& q)
{
    const MATH_tdst_Vector flat{q.x - p.x, q.y - p.y, 0.0f};
    MATH_tdst_Vector unit;
    MATH_NormalizeVectorOrZero(&unit, &flat);
    return AI_EvalFunc_MATHAngle_C(&direction, &unit);
}

OBJ_tdst_GameObject* Nearest(Scene& s, OBJ_tdst_GameObject* fm, size_t asker)
{
    OBJ_tdst_GameObject* self = s.actors[asker];
    const MATH_tdst_Vector& from = Pos(self);
    float best = 100.0f;
    int32_t bestStatus = kMask44;
    OBJ_tdst_GameObject* found = nullptr;
    for (OBJ_tdst_GameObject* e : s.actors)
    {
        if (e == self) continue;
        const int32_t st = Fight_Manager_fni_GetActorCombatStatus(fm, e);
        if (st & kMask44) continue;
        const float q = SqrDist(from, Pos(e));
        if ((st & kWeak) && !(bestStatus & 0x46)) continue;
        if (!(q < kRadius * kRadius && q < best) || !Sees(s, self, e)) continue;
        best = q;
        bestStatus = st;
        found = e;
    }
    return found;
}

OBJ_tdst_GameObject* Best(Scene& s, OBJ_tdst_GameObject* fm, size_t asker)
{
    OBJ_tdst_GameObject *self = s.actors[asker], *excluded = Excluded(s, asker);
    const MATH_tdst_Vector& p = Pos(self);
    const float r2 = kRadius * kRadius;
    float bestAngle = kTwoPi;
    int32_t bestStatus = 0;
    OBJ_tdst_GameObject* found = nullptr;
    for (OBJ_tdst_GameObject* e : s.actors)
    {
        if (e == self || e == excluded) continue;
        const int32_t st = Fight_Manager_fni_GetActorCombatStatus(fm, e);
        const float q = SqrDist(p, Pos(e));
        if ((st & kMask44) || !(q < r2)) continue;
        float a = FlatAngle(s.directions[asker], p, Pos(e));
        const float k = q / r2;
        if (st & kWeak)
            a = a - k * kThirtyDegrees < 0.0f ? 0.0f : a - k * kThirtyDegrees;
        else if (bestStatus & kWeak)
            a = a + k * kThirtyDegrees > kTwoPi ? kTwoPi : a + k * kThirtyDegrees;
        if (!(a < kCone && a < bestAngle) || !Sees(s, self, e)) continue;
        bestAngle = a;
        bestStatus = st;
        found = e;
    }
    return found;
}

void ByLoop(Scene& s)
{
    OBJ_tdst_GameObject* fm = s.w.fightManager;
    for (int p = 0; p < kPasses; ++p)
    {
        s.sightRays = s.blocked = 0;
        for (size_t i = 0; i < s.actors.size(); ++i)
        {
            s.found[1].nearest[i] = Nearest(s, fm, i);
            s.found[1].best[i] = Best(s, fm, i);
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
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Manager)->Unit(benchmark::kMillisecond);

void BM_Loop(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state)
    {
        ByLoop(s);
        state.PauseTiming();
        state.ResumeTiming();
    }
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
    // The actors found are compared before each block (untimed) once both
    // sides have run, and at the end.
    auto check = [&](size_t) {
        if (ran[0] && ran[1] && s.found[0] != s.found[1])
        {
            std::fprintf(stderr, "bench_enemy_actor_search: the two sides found different actors\n");
            std::exit(1);
        }
    };
    bench::Rounds r = bench::Alternate(2, rounds, check, [&](size_t side) {
        side == 0 ? ByManager(s) : ByLoop(s);
        ran[side] = true;
    });
    check(0);
    // The searches must have had work to do: actors found, sight rays cast
    // and some of them blocked.
    int nearest = 0, best = 0;
    for (size_t i = 0; i < s.actors.size(); ++i)
    {
        nearest += s.found[0].nearest[i] != nullptr;
        best += s.found[0].best[i] != nullptr;
    }
    const int n = int(s.actors.size());
    if (!nearest || !best || !s.blocked || s.blocked == s.sightRays)
    {
        std::fprintf(stderr, "bench_enemy_actor_search: %d nearest and %d best found of %d, %d of %d rays blocked\n",
                     nearest, best, n, s.blocked, s.sightRays);
        return 1;
    }
    std::printf("searches: %d of %d askers found a nearest visible actor, %d a best one; %d of %d sight rays blocked\n",
                nearest, n, best, s.blocked, s.sightRays);
    bench::PrintRatio("enemy_actor_search", r.Ratios(0, 1), 0.5);
    return 0;
}
