// The wave attack around the hero: when his layout is crowded and one of
// its soldiers is ready to lead, the soldiers of the layout attack him one
// after another in slot order, starting after the leader's slot, each once;
// no other attack opens on him meanwhile.

#include "scripts/encounters/managers/FightManagerProcs.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFobjflags.h"
#include "scripts/encounters/managers/FightManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/layouts/LayoutCommon.h"
#include "scripts/enemies/soldier/VeshManAliases.h"

using namespace encounters::fight;
using enemy::layouts::Manager;

namespace
{
constexpr int32_t kRunsAi = 0x40000, kWaveMoveA = 220, kWaveMoveB = 230;
constexpr int32_t kIdle = 0, kChoose = 1, kRunning = 2, kClosing = 3;
constexpr int32_t kFlagHeroWaveMove = 64, kFlagOther = 32;

auto g_Keys = enemy::Keys(enemy::KeyRef{'*', enemy::kVeshManModelKey});

bool RunsAi(OBJ_tdst_GameObject* actor)
{
    return actor && (AI_EvalFunc_OBJGetControlFlags_C(actor) & kRunsAi) != 0;
}

bool IsSoldier(OBJ_tdst_GameObject* actor)
{
    return actor && enemy::HasModel(actor, g_Keys.Model(0));
}

template <typename Proc>
bool Ask(Proc proc, OBJ_tdst_GameObject* soldier)
{
    int32_t out = 0;
    proc(soldier, &out);
    return out != 0;
}

OBJ_tdst_GameObject* Hero()
{
    return AI2C_RefToObject(1);
}

/// The occupant of slot s of layout t; none for a slot outside the layout.
OBJ_tdst_GameObject* At(const Manager& m, int32_t t, int32_t s)
{
    return s >= 0 && s < m.SlotCount(t) ? AI2C_RefToObject(m.Occupant(t, s)) : nullptr;
}

/// The first slot of layout t whose occupant is a soldier running AI and
/// ready to lead a wave; -1 when none.
int32_t WaveSoldier(const Manager& m, int32_t t)
{
    for (int32_t s = 0; s < kSlots; ++s)
    {
        const uint32_t o = m.Occupant(t, s);
        if (o == 0 || m.IsBlocked(o)) continue;
        OBJ_tdst_GameObject* a = AI2C_RefToObject(o);
        if (RunsAi(a) && IsSoldier(a) && Ask(VeshMan_fnb_IsWaveReady, a)) return s;
    }
    return -1;
}

/// The slot after s in a layout of n slots.
int32_t After(int32_t s, int32_t n)
{
    return ((s + 1) % n + n) % n;
}

/// State 0: whether a wave can start on layout t of n slots.
bool CanStart(const Manager& m, int32_t t, int32_t n)
{
    int32_t near = 0;
    Fight_Manager_fni_CountNearOccupants(m.Obj(), &near, Hero());
    if (near <= m.V().Get(i_LayoutCapacity) - 1 || WaveSoldier(m, t) < 0) return false;
    for (int32_t s = 0; s < n; ++s)
    {
        const uint32_t o = m.Occupant(t, s);
        OBJ_tdst_GameObject* a = AI2C_RefToObject(o);
        if (o == 0 || m.IsBlocked(o) || !RunsAi(a)) return false;
        if (!IsSoldier(a))
        {
            enemy::Report("Fight_Manager_Trk_Update", "AI Error: object not supported in a wave Attack", a);
            return false;
        }
        if (!Ask(VeshMan_fnb_MayJoinWave, a)) return false;
    }
    return true;
}

/// State 1: the next slot's soldier attacks with the flag of the hero's move.
void SendNext(Manager& m, int32_t t, int32_t n)
{
    Vars& v = m.V();
    if (v.Get(i_WaveSlot) == -1) v.Set(i_WaveSlot, WaveSoldier(m, t));
    const int32_t slot = After(v.Get(i_WaveSlot), n);
    v.Set(i_WaveSlot, slot);
    int32_t move = 0;
    Fight_Manager_fni_GetActorCombatMove(m.Obj(), &move, Hero());
    const int32_t flag = move == kWaveMoveA || move == kWaveMoveB ? kFlagHeroWaveMove : kFlagOther;
    OBJ_tdst_GameObject* a = At(m, t, slot);
    if (IsSoldier(a) && RunsAi(a))
    {
        VeshMan_fnv_PrepareWaveAttack(a);
        VeshMan_fnv_WaveAttack(a, flag);
    }
    else
    {
        enemy::Report("Fight_Manager_Trk_Update", "NOT supported", a);
        enemy::Report("Fight_Manager_Trk_Update", "AI Error: Actor Type NOT supported");
    }
    v.Set(i_WaveSent, v.Get(i_WaveSent) + 1);
    v.Set(i_WaveState, kRunning);
}

/// The wave is over: the attack timers step and the wave starts over.
void End(Manager& m)
{
    Fight_Manager_fnv_StepAttackTimers(m.Obj());
    Fight_Manager_fnv_ResetWave(m.Obj());
}
}  // namespace

void Fight_Manager_fni_FindWaveSoldier(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = -1;
    Manager m(manager, "Fight_Manager_fni_FindWaveSoldier");
    if (!m) return;
    const int32_t t = m.IndexOf(Hero());
    if (t >= 0) *out = WaveSoldier(m, t);
}

void Fight_Manager_fnv_StepWave(OBJ_tdst_GameObject* manager)
{
    Manager m(manager, "Fight_Manager_fnv_StepWave");
    if (!m) return;
    Vars& v = m.V();
    const int32_t t = m.IndexOf(Hero());
    if (t < 0) return;
    const int32_t n = m.SlotCount(t);
    if (v.Get(i_WaveState) == kIdle && CanStart(m, t, n)) v.Set(i_WaveState, kChoose);
    // States 1, 2 and 3 follow each other within the frame; each pass
    // through state 1 sends one more soldier, so this ends within n passes.
    while (v.Get(i_WaveState) != kIdle)
    {
        const int32_t state = v.Get(i_WaveState);
        // Without slots there is nobody to send: the wave waits in state 0.
        if (n < 1)
        {
            Fight_Manager_fnv_ResetWave(manager);
            return;
        }
        if (state == kChoose)
        {
            SendNext(m, t, n);
            continue;
        }
        if (state == kRunning)
        {
            v.Set(ab_AttackOpen, t, 0);
            OBJ_tdst_GameObject* a = At(m, t, v.Get(i_WaveSlot));
            const bool soldier = IsSoldier(a) && RunsAi(a);
            if (soldier && Ask(VeshMan_fnb_IsAttacking, a)) return;
            // A soldier that finished its attack and still runs AI says
            // whether the wave goes on; none, or one that lost its AI, ends it.
            if (!soldier || !Ask(VeshMan_fnb_WaveGoesOn, a))
            {
                End(m);
                return;
            }
            v.Set(i_WaveState, v.Get(i_WaveSent) < n ? kChoose : kClosing);
            continue;
        }
        if (state == kClosing)
        {
            const int32_t slot = After(v.Get(i_WaveSlot), n);
            v.Set(i_WaveSlot, slot);
            OBJ_tdst_GameObject* a = At(m, t, slot);
            if (IsSoldier(a) && RunsAi(a)) VeshMan_fnv_EndWave(a);
        }
        // State 3, or a value no state has: the wave is over.
        End(m);
        return;
    }
}
