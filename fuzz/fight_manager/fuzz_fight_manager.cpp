// Random fights on the fight manager of the enemy tests' kit world. Each
// input gives the manager's content (layout capacity 0 to 7, attack limit
// 0 to 5), six kit actors' places, then a list of operations: actors
// registered and unregistered as targets, attackers or another type, slots
// claimed and released, hits, attacks started and blocked, turns added,
// declared and taken, fighters added and removed, actors' AI switched off
// and on, fullness questions with any indexes, and frames of the fight
// update. After every operation every slot's occupant is none, the manager
// or an actor of the world, every list holds each actor once, the wave
// state lies in 0 to 3 and every timer and stamp is a number. The fatal
// report is an accepted end of an input; the world goes after each input.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "FuzzScene.h"
#include "FuzzSupport.h"
#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "sdk/MATHs/MATHinit.h"
#include "support/EnemyWorld.h"

namespace
{
using namespace encounters::fight;
using enemytest::EnemyWorld;

constexpr size_t kMaxOperations = 128;
// OneInput adds exactly this many actors, and every index taken modulo this value relies on that.
constexpr int kActors = 6;

// NaN and both infinities fail here. A bad time would otherwise go unnoticed, since comparisons
// with NaN are simply false.
void Finite(float f, const char* what)
{
    if (!std::isfinite(f)) FUZZ_Fail(what, 0);
}

// Zero counts as known because it stands for no object. The manager is not accepted here, so
// callers that allow it test for it themselves.
bool Known(const EnemyWorld& w, uint32_t o)
{
    if (o == 0 || o == AI_ObjectToValue(w.world.hero)) return true;
    for (OBJ_tdst_GameObject* a : w.actors)
        if (o == AI_ObjectToValue(a)) return true;
    return false;
}

// The number given with a failure depends on the rule broken: the object's value for an unknown
// entry, its index for a repeated one.
void CheckList(const EnemyWorld& w, const Vars& v, Words<VarType::Obj> list, const char* what)
{
    std::set<uint32_t> seen;
    for (int32_t i = 0; i < int32_t(list.count); ++i)
    {
        const uint32_t o = v.Get(list, i);
        if (!Known(w, o) && o != AI_ObjectToValue(w.fightManager)) FUZZ_Fail(what, int32_t(o));
        // Empty entries may repeat, others may not: A, 0, 0, B passes, while A, B, A fails with
        // index 2.
        if (o && !seen.insert(o).second) FUZZ_Fail(what, i);
    }
}

// Only reads the manager's variables, so it can run between any two operations without changing
// what the next one sees.
void Check(const EnemyWorld& w)
{
    const Vars v = w.Fight();
    const uint32_t self = v.Get(o_Self);
    for (int32_t t = 0; t < kLayouts; ++t)
    {
        for (int32_t s = 0; s < kSlots; ++s)
        {
            // The layout is the last index and the slot the first; the timers below also take the
            // layout last.
            const uint32_t o = v.Get(ao_SlotOccupant, s, 0, t);
            if (o != self && !Known(w, o)) FUZZ_Fail("a slot's occupant", int32_t(o));
            Finite(v.Get(af_SlotTime, s, 0, t), "af_SlotTime");
            Finite(v.Get(af_SlotReadyTime, s, 0, t), "af_SlotReadyTime");
        }
        for (int32_t k = 0; k < kAttackTimers; ++k) Finite(v.Get(af_AttackTimers, k, t), "af_AttackTimers");
        const int32_t open = v.Get(ab_AttackOpen, t);
        if (open != 0 && open != 1) FUZZ_Fail("ab_AttackOpen", open);
        Finite(v.Get(af_TargetCooldown, t), "af_TargetCooldown");
    }
    CheckList(w, v, ao_Targets, "ao_Targets");
    CheckList(w, v, ao_Attackers, "ao_Attackers");
    const int32_t wave = v.Get(i_WaveState);
    if (wave < 0 || wave > 3) FUZZ_Fail("i_WaveState", wave);
    Finite(v.Get(f_AttackRecovery), "f_AttackRecovery");
    Finite(v.Get(f_HitSeriesStart), "f_HitSeriesStart");
}

// The byte modulo 9 gives an actor for 0 to 5, the hero for 6, the manager for 7 and null for 8. A
// byte of 16 gives 7, the manager.
OBJ_tdst_GameObject* AnyObject(FuzzReader& in, const EnemyWorld& w)
{
    const uint8_t pick = in.Byte() % (kActors + 3);
    if (pick < kActors) return w.actors[pick];
    if (pick == kActors) return w.world.hero;
    if (pick == kActors + 1) return w.fightManager;
    return nullptr;
}

// Signed bytes in sixteenths give -8 to 7.9375 on each axis, so 0xF0 (-16) becomes -1.0. Braces
// evaluate left to right, which makes the first byte x.
MATH_tdst_Vector AnyPlace(FuzzReader& in)
{
    return {float(int8_t(in.Byte())) / 16.0f, float(int8_t(in.Byte())) / 16.0f, 0.0f};
}

// Gives 0 to 7.96875 in steps of 1/32, so a zero duration occurs but a negative one does not; 48
// gives 1.5.
float AnyDuration(FuzzReader& in)
{
    return float(in.Byte()) / 32.0f;
}

// The world's frame runs first, then the manager's update. The scope object is named so that it
// lives until the update has returned.
void Update(EnemyWorld& w)
{
    w.Frame();
    AI2C_ScopedTarget scope(w.fightManager);
    Fight_Manager_Trk_Update();
}

// Results written to out and f are dropped: an operation is judged only by the state that Check
// finds afterwards.
void Operation(FuzzReader& in, EnemyWorld& w)
{
    OBJ_tdst_GameObject* fm = w.fightManager;
    int32_t out = 0;
    float f = 0.0f;
    switch (in.Byte() % 12)
    {
    case 0:
    {
        // Held in a local so that its byte is read before the object's. C++ leaves the order of
        // evaluating call arguments open, and the same input must always give the same fight.
        const int32_t type = in.Byte() % 4;
        Fight_Manager_fnb_AddActor(fm, &out, type, AnyObject(in, w));
        return;
    }
    case 1:
    {
        const int32_t type = in.Byte() % 4;
        Fight_Manager_fnv_RemoveActor(fm, type, AnyObject(in, w));
        return;
    }
    case 2:
    {
        OBJ_tdst_GameObject* target = AnyObject(in, w);
        MatrixLayout(fm, target, w.actors[in.Byte() % kActors], in.Byte() % 64);
        return;
    }
    case 3: Fight_Manager_fnv_ReleaseActorSlots(fm, AnyObject(in, w)); return;
    case 4:
        // The two calls draw separate objects, so the hit counted and the hero hit noted may
        // concern different ones.
        Fight_Manager_fnv_CountHit(fm, AnyObject(in, w));
        Fight_Manager_fnv_NoteHeroHit(fm, AnyObject(in, w));
        return;
    case 5:
    {
        OBJ_tdst_GameObject* target = AnyObject(in, w);
        if (in.Byte() & 1)
            Fight_Manager_fnv_StartAttack(fm, target, AnyDuration(in));
        else
            Fight_Manager_fnv_BlockAttacks(fm, target, AnyDuration(in));
        return;
    }
    case 6:
    {
        // Declarators initialise in order, so the target's byte comes first. The calls below
        // differ in order: AddTurn takes the target before the actor, the other two the actor
        // before the target.
        OBJ_tdst_GameObject *target = AnyObject(in, w), *actor = AnyObject(in, w);
        switch (in.Byte() % 3)
        {
        case 0: Fight_Manager_fnv_AddTurn(fm, target, actor); return;
        case 1: Fight_Manager_fnv_DeclareReady(fm, actor, target); return;
        default: Fight_Manager_fnb_TakeAttackTurn(fm, &out, actor, target); return;
        }
    }
    case 7:
    {
        // Gives 0 to 4, so adding or removing no fighters is tried too.
        const int32_t count = int32_t(in.Byte() % 5);
        if (in.Byte() & 1)
            Fight_Manager_fnv_AddFighters(fm, count);
        else
            Fight_Manager_fnv_RemoveFighters(fm, count);
        return;
    }
    case 8:
    {
        // Picks from the actors alone, so this call never gets the hero, the manager or null.
        OBJ_tdst_GameObject* a = w.actors[in.Byte() % kActors];
        if (in.Byte() & 1)
            AI_EvalFunc_OBJSetControlFlags_C(a, 0, 0x40000);
        else
            AI_EvalFunc_OBJSetControlFlags_C(a, 0x40000, 0);
        return;
    }
    case 9:
    {
        // t runs from -2 to 5 and layout from -1 to 1, so the questions also get negative indexes.
        // A byte of 1 gives t = -1.
        const int32_t t = int32_t(in.Byte() % 8) - 2, layout = int32_t(in.Byte() % 3) - 1;
        LayoutMatrix_IsFull(fm, &out, t, layout, AnyObject(in, w));
        Fight_Manager_fnb_IsLayoutFull(fm, &out, t, layout);
        GetBestLayoutFromActor(fm, &out, t, AnyObject(in, w));
        Fight_Manager_fnf_GetNearestOccupantDistance(fm, &f, t, AnyObject(in, w));
        Fight_Manager_fnf_GetCrowding(fm, &f, AnyObject(in, w), in.Byte() & 1 ? 220 : 0);
        return;
    }
    case 10:
    {
        OBJ_tdst_GameObject* a = w.actors[in.Byte() % kActors];
        const MATH_tdst_Vector to = AnyPlace(in);
        AI_EvalFunc_OBJSetPos_C(a, &to);
        return;
    }
    default:
        // Runs one to twelve updates, since n counts down through zero: a byte of 0 still gives
        // one. Check runs only after the last of them.
        for (int n = in.Byte() % 12; n >= 0; --n) Update(w);
        return;
    }
}

int OneInput(const uint8_t* data, size_t size)
{
    return FUZZ_RunScene([&] {
        FuzzReader in(data, size);
        EnemyWorld w;
        // The setup takes 14 bytes in a fixed order: capacity, attack limit, then two for each
        // actor's place. Changing that order gives stored inputs another meaning.
        w.fightManagerModel.Set(i_LayoutCapacity, int32_t(in.Byte() % 8));
        w.fightManagerModel.Set(i_DefaultMaxAttacks, int32_t(in.Byte() % 6));
        w.Grid(std::vector<std::string>(12, std::string(12, '.')), -6, -6);
        for (int i = 0; i < kActors; ++i) w.AddActor(AnyPlace(in));
        w.Load();
        w.Frame();
        FUZZ_NoteReadDone();
        // Checks the starting state too, so a failure here comes from the setup and not from an
        // operation.
        Check(w);
        FUZZ_Steps(
            in, kMaxOperations,
            [&] {
                Operation(in, w);
                // Checking after each operation ties a broken rule to the operation that has just
                // run.
                Check(w);
            },
            [] {});
    });
}
}  // namespace

FUZZ_MATH_TARGET(OneInput)
