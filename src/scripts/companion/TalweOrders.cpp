// The companion's orders: the choice among her five order objects, the
// start of the chosen order by its kind, and the track that plays an
// order's action with its time-scale effect.

#include <algorithm>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFtime.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"

using namespace talwe;

namespace
{
// Picks one order object from the companion's slots and turns it into movement variables, an
// immediate placement or an action track. The update first clears released orders, then takes the
// slot of highest priority and starts it by kind, or sends her to the hero when none is left. The
// current index and the released flag in her variables stop a running order from being started
// again on the next update. Kind 7 hands track slot 2 to the order action track, which changes the
// game-wide time scale and gives the slot back when the action is over.
OBJ_tdst_GameObject* OrderAt(const Vars& v, int32_t index)
{
    if (index < 0 || index >= int32_t(ao_Orders.count)) return nullptr;
    return v.Object(At(ao_Orders, uint32_t(index)));
}

/// Set while the order track holds the game-wide time scale off 1.0.
bool g_ScaleHeld = false;

// Scale changes in this file go through here, so the held flag matches the last scale set; exactly
// 1.0 counts as not held.
void SetScale(float scale)
{
    AI_EvalFunc_TIMESetScale_C(scale);
    g_ScaleHeld = scale != 1.0f;
}

/// The game-wide time scale of the order's action at the fraction u of it.
float TimeScale(OBJ_tdst_GameObject* order, float u, float duration)
{
    const float s = float(OrderInt(order, order::i_TimeScalePercent)) / 100.0f;
    switch (OrderInt(order, order::i_TimeScaleMode))
    {
    case 1: return s;
    // Blends from normal speed to s: with 50 percent, u = 0 gives 1.0, u = 0.5 gives 0.75 and u =
    // 1 gives 0.5.
    case 2: return u * s + (1.0f - u);
    case 3:
    {
        const float h = std::clamp(OrderFloat(order, order::f_RampPeak), 0.01f, 0.99f);
        const float e = OrderFloat(order, order::f_RampEnd);
        // Without a duration, or with an end at or before the peak, the
        // ramp has no shape: the scale is s.
        if (duration == 0.0f || e <= h) return s;
        // The weight f of s rises from 0 to 1 at the peak h and falls back to 0 at the end e. With
        // h = 0.4, e = 0.8 and s = 0.5, u = 0.2 and u = 0.6 both give f = 0.5 and a scale of 0.75;
        // past 0.8 the scale is 1.0.
        const float f = u < h ? u / h : u == h ? 1.0f : u > e ? 0.0f : 1.0f - (u - h) / (e - h);
        return f * s + (1.0f - f);
    }
    default: return 1.0f;
    }
}
}  // namespace

// Restores normal speed when slot 2 has left the order track before the track could do so itself.
// While that track still runs, the scale is left to it.
void talwe::ReleaseOrderTimeScale(OBJ_tdst_GameObject* companion)
{
    if (g_ScaleHeld && SlotKey(companion, 2) != track::kOrderAction) SetScale(1.0f);
}

void Talwe_fnv_UpdateOrders(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_UpdateOrders");
    if (!t) return;
    int32_t cleared = 0, rounds = 0;
    // At least two passes run, and from the second on the loop goes on until a pass leaves the
    // cleared result at 0.
    do
    {
        Talwe_fnb_ClearReleasedOrders(t.Obj(), &cleared);
    } while (++rounds < 2 || cleared);
    int32_t index = -1;
    Talwe_fni_ChooseOrder(t.Obj(), &index);
    Talwe_fnv_StartOrder(t.Obj(), index);
}

void Talwe_fni_ChooseOrder(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = -1;
    Target t(companion, "Talwe_fni_ChooseOrder");
    if (!t) return;
    int32_t best = 0;
    for (int32_t k = 0; k < int32_t(ao_Orders.count); ++k)
    {
        OBJ_tdst_GameObject* order = OrderAt(t.V(), k);
        if (!order) continue;
        const int32_t priority = OrderInt(order, order::i_CombatBlock);
        // The first order found is taken whatever its priority, even a negative one. The strict
        // comparison lets the lower slot win a tie: priorities 10, 30, 30 choose slot 1.
        if (*out == -1 || priority > best)
        {
            *out = k;
            best = priority;
        }
    }
}

void Talwe_fnv_StartOrder(OBJ_tdst_GameObject* companion, int32_t index)
{
    Target t(companion, "Talwe_fnv_StartOrder");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    // An unchanged choice returns here, -1 included, so her path and action are not restarted; a
    // set released flag forces a new start even for the same index.
    if (index == v.Get(i_CurrentOrder) && !v.Get(b_OrderReleased)) return;
    v.Set(b_OrderReleased, 0);
    OBJ_tdst_GameObject* order = OrderAt(v, index);
    if (index == -1 || !order)
    {
        Talwe_fnv_GoToHero(c);
    }
    else
    {
        // An empty slot 2 gets the main track first; kind 7 then replaces it with the order track.
        if (SlotKey(c, 2) == 0) AI_EvalFunc_AITrackChange_C(2, Function(track::kMain));
        switch (OrderInt(order, order::i_OrderKind))
        {
        case 0: Talwe_fnv_OrderGoTo(c, index); break;
        case 1: Talwe_fnv_OrderInteract(c, index); break;
        case 2: Talwe_fnv_OrderFollow(c, index); break;
        case 5: Talwe_fnv_OrderPlaceAt(c, index); break;
        case 6: Talwe_fnv_ReleaseObjects(c); break;
        case 7: Talwe_fnv_OrderPlayAction(c); break;
        default: break;
        }
    }
    // Stored for an unlisted kind and for -1 as well, so the same choice is not started again on
    // the next update.
    v.Set(i_CurrentOrder, index);
}

void Talwe_fnv_OrderGoTo(OBJ_tdst_GameObject* companion, int32_t index)
{
    Target t(companion, "Talwe_fnv_OrderGoTo");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* target = OrderObject(OrderAt(v, index), order::o_OrderTarget);
    v.ClearBits(move::kFollowHero | move::kArrived);
    v.Set(f_ArrivalDistance, 0.5f);
    v.Set(o_MoveTarget, RefOf(target));
    v.Set(o_InteractObject, 0u);
    if (target) PathTo(t.Obj(), target);
}

void Talwe_fnv_OrderInteract(OBJ_tdst_GameObject* companion, int32_t index)
{
    Target t(companion, "Talwe_fnv_OrderInteract");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* order = OrderAt(v, index);
    OBJ_tdst_GameObject* target = OrderObject(order, order::o_OrderTarget);
    v.ClearBits(move::kFollowHero | move::kArrived);
    v.Set(o_MoveTarget, RefOf(target));
    v.Set(f_ArrivalDistance, 0.5f);
    v.Set(o_InteractObject, 0u);
    if (OBJ_tdst_GameObject* use = OrderObject(order, order::o_OrderObject))
    {
        if (CanInteract(use)) v.Set(o_InteractObject, RefOf(use));  // else traced: unknown interaction type
    }
    // Without a target of its own, the order makes the object to use her move target as well.
    if (!target) v.Set(o_MoveTarget, v.Get(o_InteractObject));
    if (OBJ_tdst_GameObject* use = v.Object(o_InteractObject)) PathTo(t.Obj(), use);
    v.Set(i_CurrentOrder, index);
}

void Talwe_fnv_OrderFollow(OBJ_tdst_GameObject* companion, int32_t index)
{
    Target t(companion, "Talwe_fnv_OrderFollow");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* target = OrderObject(OrderAt(v, index), order::o_OrderTarget);
    v.SetBits(move::kFollowHero);
    v.ClearBits(move::kArrived);
    // Following stops at twice the arrival distance of the go-to and use orders, 1.0 instead of
    // 0.5.
    v.Set(f_ArrivalDistance, 1.0f);
    v.Set(o_MoveTarget, RefOf(target));
    v.Set(o_InteractObject, 0u);
    if (target) PathTo(t.Obj(), target);
}

void Talwe_fnv_OrderPlaceAt(OBJ_tdst_GameObject* companion, int32_t index)
{
    Target t(companion, "Talwe_fnv_OrderPlaceAt");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    OBJ_tdst_GameObject* order = OrderAt(v, index);
    OBJ_tdst_GameObject* target = OrderObject(order, order::o_OrderTarget);
    v.SetBits(move::kFollowHero);
    v.ClearBits(move::kArrived);
    v.Set(o_MoveTarget, RefOf(target));
    v.Set(o_InteractObject, 0u);
    v.Set(i_PathIndex, -1);
    v.Set(f_IdleDelay, 0.0f);
    AI_EvalFunc_ACTSetActionEx_C(c, 1, 1, 80, 0);
    if (target)
    {
        PutAt(c, PosOf(target));
        Orient(c, SightOf(target));
    }
    // Read back after the move, so that her stored position agrees with where the object now
    // stands.
    v.Set(v_Pos, PosOf(c));
    // Placement is complete within this call, so the order asks for its own release at once, with
    // or without a target.
    SetOrderInt(order, order::b_Released, 1);
    v.Set(b_SkipFrame, 1);
}

void Talwe_fnv_OrderPlayAction(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_OrderPlayAction");
    if (t) AI_EvalFunc_AITrackChange_C(2, Function(track::kOrderAction));
}

int Talwe_trk_OrderAction()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    OBJ_tdst_GameObject* order = CurrentOrder(v);
    // Holds her standing until the time runs out, before the action starts. A hold of 0.05 with
    // frames of 0.02 lasts three frames: 0.03, 0.01, -0.01.
    if (order && OrderFloat(order, order::f_HoldTime) > 0.0f)
    {
        v.Set(i_NextAction, StandAction(v));
        AI_EvalFunc_ACTSetAction_C(c, StandAction(v));
        SetOrderFloat(order, order::f_HoldTime, OrderFloat(order, order::f_HoldTime) - FrameTime());
        return AI_Cl_CompiledDone;
    }
    if (order && OrderFloat(order, order::f_WaitTime) != -1.0f)
    {
        const int32_t action = int32_t(OrderFloat(order, order::f_WaitTime));
        AI_EvalFunc_ACTSetAction_C(c, action);
        v.Set(f_OrderActionStartTime, Now());
        v.Set(f_OrderActionDuration, AI_EvalFunc_ACTGetActionDuration_C(c, action));
        // Marks the action as started; otherwise the next frame would start it again and reset its
        // start time.
        SetOrderFloat(order, order::f_WaitTime, -1.0f);
    }
    if (order && OrderInt(order, order::i_TimeScaleMode) != 0)
    {
        const float duration = v.Get(f_OrderActionDuration);
        // Started at 10 with a duration of 2, the action is at u = 0.5 when the time is 11. A
        // duration of 0 counts as finished, which also avoids the division.
        const float u = duration > 0.0f ? std::clamp((Now() - v.Get(f_OrderActionStartTime)) / duration, 0.0f, 1.0f)
                                        : 1.0f;
        const bool ramp = OrderInt(order, order::i_TimeScaleMode) == 2;
        // A mode 2 ramp without a duration leaves the scale alone, since u = 1 would jump straight
        // to s.
        if (!ramp || duration != 0.0f) SetScale(TimeScale(order, u, duration));
    }
    if (order && AI_EvalFunc_ACTGetStateBit_C(c))
    {
        SetOrderInt(order, order::b_Released, 1);
        // Must follow the effect step above, which may have set this frame's scale just before.
        SetScale(1.0f);
        Talwe_fnv_ResumeMainTrack(c, 1);
    }
    return AI_Cl_CompiledDone;
}
