// Random steps on a kit flock and a kit swarm. Each input loads one world
// with a flock manager of 25 bats (the bat tests' template) and a swarm
// manager of 15 under one ceiling, the hero and his sword, and runs up to
// 600 frames, reading before each a few steps: the hero put anywhere (now
// and then at a position that is no number), his sword striking or at
// rest, his behaviour state (those the managers test and any other), and
// messages to either manager: start and stop by id or as events, the save
// broadcast, the owner's release order with the kill-all word or another,
// any id and values; hurts of any kind and strength to a flock bat. After
// every frame the flock holds 0 to 25 bats, each listed one live; the swarm
// 0 to 15 bats and records, and every swarm bat, the swarm manager and
// every flock bat stands at a finite position. The fatal report is an
// accepted end of an input; the world goes after each input.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "enemies/bats/FlockScene.h"
#include "enemies/bats/SwarmScene.h"
#include "scripts/enemies/bats/FlockManagerVars.h"
#include "scripts/enemies/bats/SwarmManagerVars.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "sdk/MATHs/MATHinit.h"

namespace
{
using V = MATH_tdst_Vector;
namespace fl = enemy::flock;
namespace sw = enemy::swarm;

constexpr int kFrames = 600;
constexpr size_t kMaxStepsAFrame = 3;
/// The managers by handle: a destroyed one reads null.
uint32_t g_Flock = 0, g_Swarm = 0;

bool Finite(const V& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void CheckPosition(OBJ_tdst_GameObject* o, const char* what)
{
    V p{};
    AI_EvalFunc_OBJGetPos_C(o, &p);
    if (!Finite(p)) FUZZ_Fail(what, p.x + p.y + p.z);
}

void CheckFlock(OBJ_tdst_GameObject* m)
{
    const fl::Vars v(AI_InstanceOfObject(m));
    if (!v.Valid()) return;
    const int32_t count = v.Get(fl::i_BatCount);
    if (count < 0 || count > fl::kMaxBats) FUZZ_Fail("the flock's bat count", count);
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t ref = v.Get(fl::ao_Bats, i);
        OBJ_tdst_GameObject* bat = AI_ValueToObject(ref);
        if (!bat) FUZZ_Fail("the flock lists a dead bat", i);
        CheckPosition(bat, "a flock bat's position is not finite");
    }
}

void CheckSwarm(OBJ_tdst_GameObject* m)
{
    CheckPosition(m, "the swarm manager's position is not finite");
    const sw::Vars v(AI_InstanceOfObject(m));
    if (!v.Valid()) return;
    const int32_t count = v.Get(sw::i_BatCount);
    if (count < 0 || count > sw::kMaxBats) FUZZ_Fail("the swarm's bat count", count);
    const int32_t generated = v.Get(sw::i_Generated);
    if (generated < 0 || generated > sw::kMaxBats) FUZZ_Fail("the swarm's generated count", generated);
    const MDF_tdst_Modifier* mdf = MDF_FindType31(m);
    const int32_t records = mdf && mdf->p_Data ? static_cast<const MDF_tdst_Instances*>(mdf->p_Data)->l_Count : 0;
    if (records < 0 || records > sw::kMaxBats) FUZZ_Fail("the swarm's record count", records);
    for (int32_t i = 0; i < count; ++i)
    {
        if (!Finite(v.Get(sw::av_Positions, i))) FUZZ_Fail("a swarm bat's position is not finite", i);
        if (!Finite(v.Get(sw::av_Velocities, i))) FUZZ_Fail("a swarm bat's velocity is not finite", i);
    }
}

void Check()
{
    if (OBJ_tdst_GameObject* f = AI_ValueToObject(g_Flock)) CheckFlock(f);
    if (OBJ_tdst_GameObject* s = AI_ValueToObject(g_Swarm)) CheckSwarm(s);
}

/// Mostly small values in quarter steps; now and then 0, a large value, an
/// infinity or a NaN.
float AnyFloat(FuzzReader& in)
{
    const uint8_t pick = in.Byte();
    if (pick == 255) return std::numeric_limits<float>::quiet_NaN();
    if (pick == 254) return std::numeric_limits<float>::infinity();
    if (pick == 252) return 0.0f;
    if (pick >= 240) return float(pick - 240) * 1000.0f;
    return float(int8_t(in.Byte())) * 0.25f;
}

void HeroStep(FuzzReader& in, OBJ_tdst_GameObject* hero)
{
    const uint8_t what = in.Byte() % 3;
    if (what == 0)
    {
        const V at{AnyFloat(in), AnyFloat(in), AnyFloat(in)};
        AI_EvalFunc_OBJSetPos_C(hero, &at);
        return;
    }
    if (what == 1)
    {
        Kaelor_fn_SetWeaponActivation(hero, 0, in.Byte() % 2);
        return;
    }
    hero::Vars h(AI_InstanceOfObject(hero));
    if (!h.Valid()) return;
    const int32_t states[] = {0, 1, 7, 8, 9, 15, 21};
    const uint8_t pick = in.Byte();
    h.Set(hero::mi_BhvState, pick < 240 ? states[pick % std::size(states)] : int32_t(in.Byte()));
}

void MessageStep(FuzzReader& in, OBJ_tdst_GameObject* to)
{
    if (!to) return;
    AI_tdst_Message m{};
    const uint8_t pick = in.Byte() % 9;
    const int32_t ids[] = {110, 111, 2, 2, 7, 2, 2};
    const int32_t values[] = {0, 0, 206, 207, 1, 527, 550};
    if (pick < std::size(ids))
    {
        m.l_Id = ids[pick];
        m.l_Int1 = values[pick];
        m.l_Int2 = pick == 5 && in.Byte() % 2 ? 0x32000000 : int32_t(in.Byte() % 6);
    }
    else
    {
        m.l_Id = int32_t(in.Byte());
        m.l_Int1 = in.Word();
        m.l_Int2 = in.Word();
    }
    m.f_Float1 = AnyFloat(in);
    AI_EvalFunc_MSGSend_C(to, &m);
}

void HurtStep(FuzzReader& in, OBJ_tdst_GameObject* flock)
{
    const fl::Vars v(AI_InstanceOfObject(flock));
    if (!v.Valid() || v.Get(fl::i_BatCount) <= 0) return;
    OBJ_tdst_GameObject* bat = AI_ValueToObject(v.Get(fl::ao_Bats, in.Byte() % v.Get(fl::i_BatCount)));
    if (!bat) return;
    AI_tdst_Message m{};
    m.l_Id = 1;
    m.l_Int1 = 0x4010 | (in.Byte() % 8);
    m.f_Float1 = AnyFloat(in);
    AI_EvalFunc_MSGSend_C(bat, &m);
}

void Step(FuzzReader& in, enemytest::EnemyWorld& w)
{
    const uint8_t what = in.Byte() % 4;
    if (what == 0) return HeroStep(in, w.world.hero);
    if (what == 1) return MessageStep(in, AI_ValueToObject(g_Flock));
    if (what == 2) return MessageStep(in, AI_ValueToObject(g_Swarm));
    if (OBJ_tdst_GameObject* f = AI_ValueToObject(g_Flock)) HurtStep(in, f);
}

int OneInput(const uint8_t* data, size_t size)
{
    FUZZ_RunScene([&] {
        FuzzReader in(data, size);
        enemytest::EnemyWorld w;
        w.world.room.push_back(bats_test::CeilingSlab(1.6f));
        bats_test::FlockOptions flock;
        flock.total = 25;
        flock.at = {float(int8_t(in.Byte()) % 8), float(int8_t(in.Byte()) % 8), 0.5f};
        const size_t f = bats_test::AddFlock(w, flock);
        swarm_test::SwarmOptions swarm;
        swarm.total = 15 + in.Byte() % 8;
        swarm.atOnce = 15;
        swarm.mode = in.Byte() % 2;
        swarm.trigger = float(in.Byte() % 12);
        swarm.at = {float(int8_t(in.Byte()) % 8), float(int8_t(in.Byte()) % 8), 0.5f};
        const size_t s = swarm_test::AddSwarm(w, swarm);
        w.world.wordObjects.push_back(bats_test::SwordObject({0, 0, 1.0f}));
        w.Load();
        g_Flock = AI_ObjectToValue(w.others.at(f));
        g_Swarm = AI_ObjectToValue(w.others.at(s));
        w.Frame();
        Check();
        for (int frame = 0; frame < kFrames; ++frame)
        {
            const size_t steps = in.More() ? in.Byte() % (kMaxStepsAFrame + 1) : 0;
            for (size_t n = 0; n < steps; ++n) Step(in, w);
            w.Frame();
            Check();
        }
    });
    g_Flock = g_Swarm = 0;
    return 0;
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
