// Setting and reading actions as scripts do, on 2,000 animated objects whose
// action kit (four actions of one looping item each) is written by the
// content kit and read through the loader: the scripts' set-action and
// get-action functions against the animation module's action setter and a
// direct read of the current action, on a second copy of the objects. Each
// block sets every object's action and reads it back; the sums of the
// actions read must agree, and so must every object's action after a block.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/functions/AIFaction.h"
#include "anim/ACTkit.h"
#include "anim/ANIplayer.h"
#include "contentkit/ActionWriter.h"
#include "contentkit/TrackListWriter.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/WORld/WORobjects.h"
#include "engine/WORld/WORworld.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/AIAssembler.h"
#include "support/BenchContainer.h"

namespace
{
constexpr int kObjects = 2000, kActions = 4;
constexpr uint32_t kKit = 0x3E00A000u, kList = 0x3E00A010u, kFirstAction = 0x3E00A001u;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "bench_ai_actions: %s\n", what);
    std::exit(1);
}

/// The kit: kActions actions of one looping item each.
void WriteKit(contentkit::ContainerWriter& w)
{
    std::vector<uint32_t> actions;
    for (uint32_t a = 0; a < kActions; ++a)
    {
        contentkit::Action action;
        action.loopItem = 0;
        contentkit::ActionItem item;
        item.lists = {kList, 0, 0, 0, 0, 0, 0, 0};
        action.items = {item};
        w.AddFile(kFirstAction + a, contentkit::ActionWriter::Write(action));
        actions.push_back(kFirstAction + a);
    }
    w.AddFile(kKit, contentkit::ActionWriter::Kit(actions));
    w.AddFile(kList, contentkit::MovingTrackList(60, 60.0f));
}

/// kObjects animated objects of one world, all given the kit.
struct Copy
{
    WOR_tdst_World world{};
    std::vector<OBJ_tdst_GameObject*> objects;

    explicit Copy(ACT_tdst_ActionKit* kit)
    {
        WOR_World_Init(&world, kObjects + 16, true);
        for (int i = 0; i < kObjects; ++i)
        {
            OBJ_tdst_GameObject* o =
                OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject);
            WOR_World_AddObject(&world, o, 0);
            o->pst_World = &world;
            OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Anims, 0xFFFFFFFFu);
            ANI_SetActionKit(o, kit);
            if (!ANI_GetAnim(o)) Fail("an object has no animation record");
            objects.push_back(o);
        }
    }
    ~Copy()
    {
        for (OBJ_tdst_GameObject* o : objects)
        {
            WOR_World_RemoveObject(&world, o);
            OBJ_GameObject_Remove(o, false);
        }
        WOR_World_Close(&world);
    }
};

/// The action object i gets in block b.
int32_t ActionFor(int b, size_t i)
{
    return int32_t((size_t(b) + i) % kActions);
}

int64_t ByScripts(Copy& c, int b)
{
    int64_t sum = 0;
    for (size_t i = 0; i < c.objects.size(); ++i) AI_EvalFunc_ACTSetAction_C(c.objects[i], ActionFor(b, i));
    for (OBJ_tdst_GameObject* o : c.objects) sum += AI_EvalFunc_ACTGetAction_C(o);
    return sum;
}

int64_t Direct(Copy& c, int b)
{
    int64_t sum = 0;
    for (size_t i = 0; i < c.objects.size(); ++i) ACT_Action_Set(c.objects[i], ActionFor(b, i), false, nullptr);
    for (OBJ_tdst_GameObject* o : c.objects) sum += ANI_GetAnim(o)->uw_CurrentAction;
    return sum;
}

struct Scene
{
    std::string path;
    void* kit = nullptr;
    Scene()
    {
        MATH_Init();
        kootest::AIPrepare();
        contentkit::ContainerWriter w;
        WriteKit(w);
        path = bench::OpenContainer(w, "bench_ai_actions");
        LOA_AddPendingRef(kKit, &kit, &ACT_ReadActionKit, LOA_C_MustExist);
        LOA_Resolve();
        if (!kit) Fail("the action kit was not read");
        // The scene's own reference keeps the kit while copies of the objects come and go.
        ACT_AddRefActionKit(Kit());
    }
    ACT_tdst_ActionKit* Kit() const { return static_cast<ACT_tdst_ActionKit*>(kit); }
};

Scene& TheScene()
{
    static Scene s;
    return s;
}

void BM_Scripts(benchmark::State& state)
{
    Copy c(TheScene().Kit());
    int b = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ByScripts(c, b++));
}
BENCHMARK(BM_Scripts);

void BM_Direct(benchmark::State& state)
{
    Copy c(TheScene().Kit());
    int b = 0;
    for (auto _ : state) benchmark::DoNotOptimize(Direct(c, b++));
}
BENCHMARK(BM_Direct);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const int rounds = bench::RoundsFromArgs(argc, argv, 21);
    Scene& s = TheScene();
    {
        Copy scripts(s.Kit()), direct(s.Kit());
        Copy* copies[2] = {&scripts, &direct};
        int done[2] = {0, 0};
        int64_t sums[2][64] = {};
        // A block is 10 passes of set and read over the 2,000 objects.
        bench::Rounds r = bench::Alternate(2, rounds, [](size_t) {}, [&](size_t side) {
            int64_t sum = 0;
            for (int p = 0; p < 10; ++p)
                sum += side == 0 ? ByScripts(scripts, done[0] * 10 + p) : Direct(direct, done[1] * 10 + p);
            sums[side][done[side] % 64] = sum;
            ++done[side];
        });
        for (int b = 0; b < done[0] && b < 64; ++b)
            if (sums[0][b] != sums[1][b]) Fail("the sums of the actions read differ");
        for (int i = 0; i < kObjects; ++i)
            if (ANI_GetAnim(copies[0]->objects[size_t(i)])->uw_CurrentAction !=
                ANI_GetAnim(copies[1]->objects[size_t(i)])->uw_CurrentAction)
                Fail("the objects' actions differ");
        if (sums[0][0] == 0) Fail("no action was read");
        bench::PrintRatio("ai_actions", r.Ratios(0, 1), 0.8);
    }
    bench::CloseContainer(s.path);
    return 0;
}
