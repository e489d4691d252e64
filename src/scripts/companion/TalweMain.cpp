// The companion's main behaviour track (slot 2): each frame, in a fixed
// order, she falls, takes a ladder, waits at an order, uses an object,
// follows her path or stands; she picks her locomotion action, calls out
// to the hero, ramps her run, turns her head toward the hero, steers her
// facing, and starts drops, ledge climbs and fights.

#include <algorithm>
#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsound.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/enemies/soldier/TalwePathStep.h"

using namespace talwe;

namespace
{
// The cosine of 135 degrees. For unit vectors a dot product below it means the wanted direction
// lies more than 135 degrees away from her sight, nearly behind her.
constexpr float kTurnCos = -0.707107f;

/// Her frame: what the steps share.
struct Frame
{
    OBJ_tdst_GameObject* c;
    Vars& v;
    // Read once when the frame starts and refreshed by SetAction, so the steps after a change
    // decide on the new action.
    int32_t action;
    // Set when an order's hold time or an obstacle keeps her in place. Locomotion then leaves her
    // action alone, and HeadLook treats her as standing although a path exists.
    bool blocked = false;
};

bool IsFidget(int32_t a)
{
    return a == 91 || a == 92 || a == 93 || a == 94 || a == 105;
}

bool IsHeadTurn(int32_t a)
{
    return a == 102 || a == 103 || a == 107 || a == 108;
}

// Reads the action back instead of assuming the request took effect, so f.action holds what the
// engine reports.
void SetAction(Frame& f, int32_t action)
{
    AI_EvalFunc_ACTSetAction_C(f.c, action);
    f.action = AI_EvalFunc_ACTGetAction_C(f.c);
}

/// Step 4: no ground below her while she moves: she falls. True when the
/// frame ends.
bool Ground(Frame& f)
{
    const int32_t a = f.action;
    const bool moving = a == 5 || a == 3 || a == 4 || a == 95;
    // The four ray casts are spent only when she moves, follows, or has an object to use.
    // Otherwise she is taken to be standing on ground.
    if (!moving && !f.v.Has(move::kFollowHero) && !f.v.Get(o_InteractObject)) return false;
    int32_t none = 0;
    Talwe_fnb_NoGroundBelow(f.c, &none);
    if (!none) return false;
    Talwe_fnv_StartAirborne(f.c, 20, 0, 0, -1, 0, 0);
    return true;
}

/// Step 6b: she has arrived. True when the frame ends.
bool Arrived(Frame& f)
{
    Vars& v = f.v;
    OBJ_tdst_GameObject* order = CurrentOrder(v);
    // The hold lasts one pass: it is cleared here, and the wait time is not counted down in that
    // frame.
    if (v.Get(b_OrderTimerHold) == 1)
    {
        v.Set(b_OrderTimerHold, 0);
    }
    else if (order && OrderInt(order, order::i_OrderKind) == 0 && OrderFloat(order, order::f_WaitTime) != -1.0f)
    {
        const float wait = OrderFloat(order, order::f_WaitTime);
        // A wait time of exactly -1 means no limit and is filtered out above. Otherwise it runs
        // down past zero and the order is released a frame later: 0.01 with frames of 0.02 becomes
        // -0.01, and the next pass sets b_Released.
        if (wait < 0.0f)
            SetOrderInt(order, order::b_Released, 1);
        else
            SetOrderFloat(order, order::f_WaitTime, wait - FrameTime());
    }
    int32_t started = 0;
    Talwe_fnb_TryInteract(f.c, &started);
    // Using an object takes precedence; the ladder is tried only if that did not start.
    if (!started) Talwe_fnb_TryUseLadder(f.c, &started);
    if (started) return true;
    if (!v.Has(move::kFollowHero)) return false;
    OBJ_tdst_GameObject* target = v.Object(o_MoveTarget);
    MATH_tdst_Vector mine = v.Get(v_Pos), theirs = PosOf(target);
    SnapToCell(f.c, mine, &mine);
    SnapToCell(f.c, theirs, &theirs);
    // The factor 1.5 keeps her from setting off and stopping over small moves of the target. With
    // an arrival distance of 1 she stays until the snapped positions are more than 1.5 apart.
    if (!target || Length(Sub(mine, theirs)) <= 1.5f * v.Get(f_ArrivalDistance)) return false;
    v.ClearBits(move::kArrived);
    v.SetBits(move::kFollowHero);
    v.Set(f_ArrivalDistance, 1.0f);
    v.Set(o_InteractObject, 0u);
    const MATH_tdst_Vector at = PosOf(target);
    Talwe_fnv_StartPath(f.c, &at);
    return false;
}

/// Step 6d: on a path. True when the frame ends.
bool OnPath(Frame& f)
{
    Talwe_fnv_FollowPath(f.c, 0);
    if (f.v.Get(o_InteractObject))
    {
        OBJ_tdst_GameObject *toPoint = nullptr, *toTarget = nullptr;
        Talwe_fno_RayToPathPoint(f.c, &toPoint);
        if (RunsModel(toPoint, kObstacleModelKey))
        {
            // An obstacle on the way to the next path point is not enough to stop her. The ray to
            // the move target must hit something too before she counts as blocked.
            Talwe_fno_RayToMoveTarget(f.c, &toTarget);
            if (toTarget)
            {
                f.blocked = true;
                Talwe_fnv_FollowPath(f.c, 1);
                f.v.Set(i_NextAction, StandAction(f.v));
                // A head turn in progress is left to play until its state bit is set; any other
                // action gives way to standing at once.
                if (!(IsHeadTurn(f.action) && !AI_EvalFunc_ACTGetStateBit_C(f.c))) SetAction(f, StandAction(f.v));
            }
        }
    }
    int32_t jumped = 0;
    Talwe_fnb_TryJumpGap(f.c, &jumped);
    return jumped != 0;
}

/// Step 6. True when the frame ends.
bool Movement(Frame& f)
{
    Vars& v = f.v;
    OBJ_tdst_GameObject* order = CurrentOrder(v);
    // The hold comes before the arrival and path tests, so neither advances while it runs.
    // Returning false still lets the later steps turn her head, steer her and look for a fight.
    if (order && OrderFloat(order, order::f_HoldTime) > 0.0f)
    {
        v.Set(i_NextAction, StandAction(v));
        SetAction(f, StandAction(v));
        SetOrderFloat(order, order::f_HoldTime, OrderFloat(order, order::f_HoldTime) - FrameTime());
        f.blocked = true;
        return false;
    }
    if (v.Has(move::kArrived)) return Arrived(f);
    if (v.Get(i_PathIndex) == -1)
    {
        OBJ_tdst_GameObject* target = v.Object(o_MoveTarget);
        // With a target but no path, the search is tried again only on frames where both frame
        // checks pass, not on every frame. The new path is followed at once, so the gait below can
        // already use it.
        if (target && AI_EvalFunc_AIOneFrameIn11_C(f.c) && AI_EvalFunc_AIOneFrameIn5_C(f.c))
        {
            const MATH_tdst_Vector at = PosOf(target);
            Talwe_fnv_StartPath(f.c, &at);
            Talwe_fnv_FollowPath(f.c, 0);
        }
        return false;
    }
    return OnPath(f);
}

/// The call to the hero while she runs far behind him.
void CallCheck(Frame& f, float d, float h)
{
    Vars& v = f.v;
    int32_t recent = 0;
    Talwe_fnb_JustActivated(f.c, &recent);
    // The call is made once per run: d must exceed 20, the height difference must stay below 2,
    // and she must not have been activated within the last five seconds.
    if (!v.Has(move::kFollowHero) || d <= 20.0f || v.Get(b_CalledHero) || h >= 2.0f || recent) return;
    if (AI_EvalFunc_SNDIsVoiceQueueEmpty_C())
    {
        Talwe_fnv_Talk(f.c, 1.5f);
        AI_EvalFunc_SNDPlayVoice_C(f.c, v.Get(i_VoiceBank), 6, 0, 0.0f);
    }
    // Set even when the voice queue was busy, so a call that could not be played is dropped and
    // not made up later. The flag is cleared when she slows to a walk or has no path.
    v.Set(b_CalledHero, 1);
}

/// Step 7 on a path: the gait by the distance left. True when the frame ends.
bool PathGait(Frame& f)
{
    Vars& v = f.v;
    int32_t next = v.Get(i_NextAction);
    // Only a standing or walking companion stops to turn round, with action 7 from 2 or 4 and
    // action 6 otherwise. A running one keeps her run, and Steering bends her facing instead.
    if (Dot(v.Get(v_Sight), v.Get(v_WantedDir)) < kTurnCos)
    {
        if (next == 2 || next == 4)
        {
            SetAction(f, 7);
            return true;
        }
        if (next != 5)
        {
            SetAction(f, 6);
            return true;
        }
        v.Set(f_IdleDelay, 1.0f);
        return false;
    }
    // The straight distance from her cell to path entry 0, not the length along the path. On a
    // winding path she can therefore slow down early.
    const float d = Length(Sub(v.Get(v_Cell), v.Get(av_Path, 0)));
    OBJ_tdst_GameObject* hero = Hero();
    const float h = hero ? std::fabs(PosOf(hero).z - PosOf(f.c).z) : 0.0f;
    if (next == 5)
    {
        CallCheck(f, d, h);
        v.Set(f_IdleDelay, 1.0f);
        // Six is the border between run and walk in both directions: 6.5 makes a walker run, 5.5
        // makes a runner walk, and exactly 6 changes neither.
        if (d < 6.0f)
        {
            OBJ_tdst_GameObject* order = CurrentOrder(v);
            if (!order || OrderInt(order, order::i_OrderKind) || OrderInt(order, order::b_KeepRunning48))
            {
                v.Set(i_NextAction, WalkAction(v));
                v.Set(b_CalledHero, 0);
            }
            else
            {
                SetAction(f, 5);
            }
        }
        return false;
    }
    if (d > 6.0f)
    {
        v.Set(i_NextAction, 5);
        v.Set(f_IdleDelay, 1.0f);
        CallCheck(f, d, h);
        return false;
    }
    v.Set(i_NextAction, WalkAction(v));
    v.Set(b_CalledHero, 0);
    return false;
}

bool ActionAllowsChoice(Frame& f)
{
    // An action with item flag 0x1 must reach its state bit before another may replace it. Fidgets
    // and actions 89 and 104 are exempt and can be cut short.
    return !AI_EvalFunc_ACTTestItemFlags_C(f.c, 0x1) || AI_EvalFunc_ACTGetStateBit_C(f.c) || IsFidget(f.action) ||
           f.action == 89 || f.action == 104;
}

/// Step 7. True when the frame ends.
bool Locomotion(Frame& f)
{
    Vars& v = f.v;
    if (f.blocked || !ActionAllowsChoice(f)) return false;
    if (v.Get(i_PathIndex) == -1)
    {
        v.Set(i_NextAction, StandAction(v));
        v.Set(b_CalledHero, 0);
        if (v.Get(i_NextAction) == 1) Talwe_fnv_IdleReactions(f.c);
        int32_t fidget = -1;
        Talwe_fni_ChooseFidget(f.c, &fidget);
        // A fidget replaces the stand action chosen above. While one is playing,
        // Talwe_fni_ChooseFidget returns that same number, so it is not replaced by standing. The
        // value -1 means there is none.
        if (fidget != -1 && !v.Get(b_HoldFacing)) v.Set(i_NextAction, fidget);
    }
    else if (PathGait(f))
    {
        return true;
    }
    // Action 95, the side step, is not overwritten until its state bit is set.
    if (f.action != 95 || AI_EvalFunc_ACTGetStateBit_C(f.c)) SetAction(f, v.Get(i_NextAction));
    return false;
}

/// Step 8.
void RunFrequency(Frame& f)
{
    Vars& v = f.v;
    if (f.action != 5 || !v.Has(move::kFollowHero))
    {
        v.Set(f_RunFrequency, 15.0f);
        return;
    }
    OBJ_tdst_GameObject* order = CurrentOrder(v);
    int32_t ladder = 0;
    Talwe_fnb_IsLadderSegment(f.c, &ladder);
    // Ladders and orders marked b_SlowRun keep the run at 15. Otherwise it climbs by 5 per second
    // up to 20, so the full ramp takes one second, and any frame without a followed run starts it
    // over.
    if ((order && OrderInt(order, order::b_SlowRun) == 1) || ladder || v.Get(b_LadderOnPath))
        v.Set(f_RunFrequency, 15.0f);
    else
        v.Set(f_RunFrequency, std::clamp(v.Get(f_RunFrequency) + 5.0f * FrameTime(), 15.0f, 20.0f));
    AI_EvalFunc_ANISetFrequency_C(f.c, 0, v.Get(f_RunFrequency));
}

/// Step 9.
void HeadLook(Frame& f)
{
    Vars& v = f.v;
    const int32_t next = v.Get(i_NextAction);
    const bool walking = v.Get(i_PathIndex) != -1 && !f.blocked;
    if ((next != 1 && next != 2) || v.Get(b_HoldFacing) || IsHeadTurn(f.action) || walking || f.action == 95 ||
        f.action == 89)
        return;
    OBJ_tdst_GameObject* hero = Hero();
    if (!hero) return;
    const MATH_tdst_Vector D = Normalised(Sub(PosOf(hero), PosOf(f.c))), L = Flat(D), sight = SightOf(f.c);
    float z = D.z - 0.25f;
    const float angle = Angle(sight, L);
    // The limit is 75 degrees. Beyond it her head alone would not reach the hero, so a turn action
    // is started as well.
    if (angle > 1.308997f)
    {
        // The sign of the cross product gives the side. With her sight along (1, 0) and the hero
        // along (0, 1), z is -1, so he is on her left and action 102 or 107 is chosen, depending
        // on her stance.
        const bool left = Cross(L, sight).z < 0.0f;
        SetAction(f, left ? (next == 1 ? 102 : 107) : (next == 1 ? 103 : 108));
        AI_EvalFunc_ANIResetChannels_C(f.c);
        AI_EvalFunc_ANISetChannelWeight_C(f.c, 1, std::min(1.0f, angle / 3.14159265f));
        AI_EvalFunc_ANIUpdateNow_C(f.c);
    }
    // Limits the look to 45 degrees up or down. For a level unit sight and a hero straight below,
    // z is -1 - 0.25 = -1.25, about 51 degrees, and dividing by the tangent 1.25 brings it back to
    // -1.
    const float a = Angle(sight, {sight.x, sight.y, z});
    if (a > 0.785398f) z = z / std::tan(a);
    // Only the goal is stored here. TurnHead, run from the look track, blends the head toward it.
    v.Set(v_LookAtDir, MATH_tdst_Vector{L.x, L.y, z});
}

/// Step 10.
void Steering(Frame& f)
{
    Vars& v = f.v;
    if (!v.Get(b_HoldFacing) && (AI_EvalFunc_ACTTestItemFlags_C(f.c, 0x2) || f.action == 1 || f.action == 2)) return;
    // Actions 1 to 4 turn slowly, the others four times as fast, and a path index below 3, which
    // includes -1, doubles either rate. Walking at index 2 gives 5, so a frame of 0.02 s blends a
    // tenth of the way.
    float rate = (f.action >= 1 && f.action <= 4) ? 2.5f : 10.0f;
    if (v.Get(i_PathIndex) < 3) rate *= 2.0f;
    const MATH_tdst_Vector wanted = v.Get(v_WantedDir), sight = v.Get(v_Sight);
    if (IsNull(wanted)) return;
    const MATH_tdst_Vector blended = AI_EvalFunc_MATHBlendDirections_C(&sight, &wanted, FrameTime() * rate);
    v.Set(v_Sight, blended);
    Orient(f.c, blended);
}

/// Step 12.
void SideStepFacing(Frame& f)
{
    Vars& v = f.v;
    if (f.action != 95 || !v.Get(b_SideStepping)) return;
    // The turn takes a third of a second: after 0.1665 s t is 0.5, halfway from the stored start
    // sight to the wanted direction. Past 1 she is set exactly to the wanted direction and the
    // flag is dropped.
    const float t = (Now() - v.Get(f_SideStepStartTime)) / 0.333f;
    const MATH_tdst_Vector wanted = v.Get(v_WantedDir), start = v.Get(v_TurnStartSight);
    if (t > 1.0f && !IsNull(wanted))
    {
        Orient(f.c, wanted);
        v.Set(b_SideStepping, 0);
    }
    else if (!IsNull(wanted) && !IsNull(start))
    {
        Orient(f.c, AI_EvalFunc_MATHBlendDirections_C(&start, &wanted, t));
    }
}

/// Step 14.
void CombatEntry(Frame& f)
{
    Vars& v = f.v;
    // The button matters only while b_WaitForButton is set; without that flag she may join a fight
    // unprompted.
    if (!AI_EvalFunc_INOIsActionDown_C(0, 5) && v.Get(b_WaitForButton)) return;
    OBJ_tdst_GameObject* order = CurrentOrder(v);
    if ((order && OrderInt(order, order::i_CombatBlock) >= 200) || v.Get(b_OrderTimerHold) ||
        !v.Get(b_CombatAllowed) || v.Get(b_FarFromHero) || !v.Object(o_Enemy))
        return;
    Talwe_fnv_JoinCombat(f.c, 79);
}

int RunFrame(Frame& f)
{
    Vars& v = f.v;
    HideGroupObject(f.c, 2, true);
    if (OBJ_tdst_GameObject* arrow = ArrowTemplate()) AI_EvalFunc_OBJSetInactive_C(arrow, 1);
    // Skips one frame only, as the flag clears itself. The arrows above are put away even then.
    if (v.Get(b_SkipFrame))
    {
        v.Set(b_SkipFrame, 0);
        return AI_Cl_CompiledDone;
    }
    const MATH_tdst_Vector down{0, 0, -1}, last = AI_EvalFunc_DYNGetVector_C(f.c);
    if (!(last.x == down.x && last.y == down.y && last.z == down.z)) AI_EvalFunc_DYNSetVector_C(f.c, &down);
    if (Ground(f)) return AI_Cl_CompiledDone;
    int32_t started = 0;
    if (v.Get(b_LadderOnPath)) Talwe_fnb_TryUseLadder(f.c, &started);
    // The order carries meaning here: each step runs only if the one before did not end the frame.
    // A started ladder thus prevents any movement, and a turn started in Locomotion prevents the
    // steps below.
    if (started || Movement(f) || Locomotion(f)) return AI_Cl_CompiledDone;
    RunFrequency(f);
    HeadLook(f);
    Steering(f);
    // Drops and ledge climbs come after steering, and either one ends the frame, so no face action
    // is set and no fight is joined while one begins.
    Talwe_fnb_TryDropDown(f.c, &started);
    if (!started) Talwe_fnb_TryClimbLedge(f.c, &started, 0x101);
    if (started) return AI_Cl_CompiledDone;
    SideStepFacing(f);
    Talwe_fnv_SetFaceAction(f.c, f.action == 5 ? 9 : f.action == 4 ? 10 : 0);
    CombatEntry(f);
    return AI_Cl_CompiledDone;
}
}  // namespace

int Talwe_trk_Main()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    // The frame holds a reference to v, so it must not outlive this call.
    Frame f{c, v, AI_EvalFunc_ACTGetAction_C(c)};
    return RunFrame(f);
}

void Talwe_fnb_IsStanding(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_IsStanding");
    if (!t) return;
    const int32_t a = AI_EvalFunc_ACTGetAction_C(t.Obj());
    *out = a == 1 || a == 2;
}

void Talwe_fnb_IsWalking(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_IsWalking");
    if (!t) return;
    const int32_t a = AI_EvalFunc_ACTGetAction_C(t.Obj());
    *out = a == 3 || a == 4;
}

void Talwe_fnb_IsFidgetAction(OBJ_tdst_GameObject* companion, int32_t* out, int32_t action)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_IsFidgetAction");
    if (t) *out = IsFidget(action);
}

void Talwe_fni_GetStandAction(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fni_GetStandAction");
    if (t) *out = StandAction(t.V());
}

void Talwe_fni_GetWalkAction(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fni_GetWalkAction");
    if (t) *out = WalkAction(t.V());
}

void Talwe_fnb_JustActivated(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_JustActivated");
    if (t) *out = Now() - t.V().Get(f_ActivationTime) < 5.0f;
}

// Keeps a running fidget until its state bit is set, then answers -1 once more. A new one needs
// more than 20 on the idle time, which is reset with each draw so that the wait begins again.
void Talwe_fni_ChooseFidget(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = -1;
    Target t(companion, "Talwe_fni_ChooseFidget");
    if (!t) return;
    Vars& v = t.V();
    const int32_t a = AI_EvalFunc_ACTGetAction_C(t.Obj());
    if (IsFidget(a))
    {
        *out = AI_EvalFunc_ACTGetStateBit_C(t.Obj()) ? -1 : a;
        return;
    }
    if (v.Get(f_IdleTime) <= 20.0f) return;
    // Five equal shares of 0.2: a draw of 0.65 falls below 0.8 and gives 94.
    const float r = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
    *out = r < 0.2f ? 91 : r < 0.4f ? 92 : r < 0.6f ? 93 : r < 0.8f ? 94 : 105;
    v.Set(f_IdleTime, 0.0f);
}

// Casts four rays around her, 0.2 out from her position, and one near hit is enough to count as
// ground, so she can stand on an edge without falling.
void Talwe_fnb_NoGroundBelow(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_NoGroundBelow");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    MATH_tdst_Vector side{0, 0, 0};
    AI_EvalFunc_OBJGetSide_C(c, &side);
    const MATH_tdst_Vector pos = PosOf(c), sight = SightOf(c);
    const MATH_tdst_Vector offsets[4] = {Scale(sight, 0.2f), Scale(side, 0.2f), Scale(side, -0.2f),
                                         Scale(sight, -0.2f)};
    const MATH_tdst_Vector ray{0, 0, -2.0f};
    for (const MATH_tdst_Vector& o : offsets)
    {
        const MATH_tdst_Vector from = Add(Add(pos, o), {0, 0, 0.5f});
        if (!AI_EvalFunc_COLRayCast_C(c, &from, &ray, -1, 0, 0, 1)) continue;
        MATH_tdst_Vector hit{0, 0, 0};
        AI_EvalFunc_COLGetRayHitPoint_C(c, &hit);
        // Each ray runs from 0.5 above her position to 1.5 below it, but only a hit less than 0.75
        // below counts. At height 10, ground at 9.4 holds her, while ground at 9 does not.
        if (pos.z - hit.z < 0.75f) return;
    }
    *out = 1;
}

void Talwe_fnv_TrySideStep(OBJ_tdst_GameObject* companion, float* out)
{
    *out = 0.0f;
    Target t(companion, "Talwe_fnv_TrySideStep");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    const int32_t a = AI_EvalFunc_ACTGetAction_C(c);
    OBJ_tdst_GameObject* hero = Hero();
    if (v.Get(i_State) == 4 || !v.Get(b_EvasiveAllowed) || a == 2 || a == 89 || a == 95 || !hero) return;
    const MATH_tdst_Vector dir = Flat(Sub(PosOf(hero), PosOf(c)));
    const MATH_tdst_Vector side = Normalised(Cross({0, 0, 1}, dir));
    // Tried in this order: straight back from the hero, then to either side. The first direction
    // that passes both ray tests is taken.
    const MATH_tdst_Vector candidates[3] = {Scale(dir, -1.0f), side, Scale(side, -1.0f)};
    for (const MATH_tdst_Vector& k : candidates)
    {
        const MATH_tdst_Vector p = Add(Add(PosOf(c), Scale(k, 0.41f)), {0, 0, 0.75f});
        const MATH_tdst_Vector along = Scale(k, 1.5f), down{0, 0, -1.5f}, end = Add(p, along);
        if (AI_EvalFunc_COLRayCast_C(c, &p, &along, -1, 0, 0, 1)) continue;
        // The way must be clear for 1.5, and there must be ground at its end. The downward ray
        // starts 0.75 above her position and is 1.5 long, so it accepts a floor at most 0.75 lower
        // than hers.
        if (!AI_EvalFunc_COLRayCast_C(c, &end, &down, -1, 0, 0, 1)) continue;
        v.Set(v_TurnStartSight, SightOf(c));
        // She faces against the step: moving back she looks at the hero. SideStepFacing turns her
        // there from the sight stored above, timed from f_SideStepStartTime.
        v.Set(v_WantedDir, Scale(k, -1.0f));
        AI_EvalFunc_ACTSetAction_C(c, 95);
        v.Set(f_SideStepStartTime, Now());
        v.Set(b_SideStepping, 1);
        return;
    }
}
