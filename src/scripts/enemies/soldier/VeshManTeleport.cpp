// The soldier's teleport (content flag b_CanTeleport): the request and its
// cancel, the destination round its target (led by the target's speed),
// the drop onto the ground there (stepped off a wall cell), the short
// history of the target's speed, and the vanish and reappear effect on the
// type-23 modifier 8 of its head bone.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManCells.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// kFade and kShow are parameter numbers of the head bone's modifier, not values.
constexpr int32_t kTeleportAction = 94, kEffectType = 23, kEffectModifier = 8, kFade = 0, kShow = 10;
constexpr float kStay = 1.5f, kDropRange = 15.0f, kDropLift = 3.0f, kFarRing = 2.0f, kSideStep = 1.5f,
                kFreeRows = 25.0f;

/// Step 4 of the teleport with a target: the candidate led by the target's
/// speed, kept out of the target's reach ring and off a taken cell.
Vector AroundTarget(OBJ_tdst_GameObject* self, Vars& v)
{
    // The placement point is preferred; a zero vector there means none is set, and the first path
    // point stands in.
    const Vector base = IsZero(v.Get(v_PlacementPoint)) ? v.Get(av_Path, 0) : v.Get(v_PlacementPoint);
    const Vector speed = v.Get(v_AvgTargetSpeed), t = v.Get(v_TargetPos);
    const float reach = v.Get(f_AttackReachMargin) + v.Get(f_MaxAttackRange);
    // From here on the candidate is an offset from the target, flattened so that height plays no
    // part in the distance; the ground is found later by the drop.
    Vector off{base.x + speed.x - t.x, base.y + speed.y - t.y, 0.0f};
    // With a reach of 3, an offset of length 1 is stretched to 2.5, and one of length 8 is brought
    // to a norm of 2.
    if (Length(off) < reach)
        off = Scale(Unit(off), reach - 0.5f);
    else
        AI_EvalFunc_MATHSetVectorNorm_C(&off, kFarRing);
    // A cell value other than 0 counts as taken. The candidate then moves to the side of the
    // target, and if no side is free the original offset stands.
    if (CellValue(self, Add(t, off)) != 0)
    {
        const Vector side = Cross(off, kUp);
        Vector right = side, left = side;
        AI_EvalFunc_MATHSetVectorNorm_C(&right, kSideStep);
        AI_EvalFunc_MATHSetVectorNorm_C(&left, -kSideStep);
        if (CellValue(self, Add(t, right)) == 0)
            off = right;
        else if (CellValue(self, Add(t, left)) == 0)
            off = left;
        else if (CellValue(self, Sub(t, side)) == 0)
            off = side;
    }
    return Add(t, off);
}

Vector Destination(OBJ_tdst_GameObject* self, Vars& v)
{
    const char* const name = "VeshMan_fnv_Teleport";
    Vector q = kZero;
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    if (!target)
    {
        // With neither a target nor a net node the result stays zero, which Teleport takes as no
        // destination.
        if (v.Object(o_NetNode)) VeshMan_fnv_GetBestTargetPosition(self, &q, v.Object(o_NetNode));
        return q;
    }
    // The soldier gives up its place in the layout before the placement point is worked out again,
    // so its own old claim is no longer held during that update.
    Fight_Manager_fnv_LayoutRelease(FightManager(), target, self);
    VeshMan_fnv_UpdatePlacementPoint(self);
    q = AroundTarget(self, v);
    const Vector t = v.Get(v_TargetPos);
    // Reported but not fatal: the search for a free point below still runs from this position.
    if (AI2C_VectorsEqual(&q, &t)) Report(name, "AI Error: The Teleport Target position is ON the target");
    Vector free = kZero;
    // The point found here is what gets returned, not the candidate q, which is just an input of
    // the search.
    VeshMan_fnv_FindFreePoint(self, &free, kFreeRows, 0.0f, &t, &q);
    if (AI2C_VectorsEqual(&free, &t)) Report(name, "AI Error: The Teleport Target position is ON the target");
    return free;
}

/// The first neighbour cell without a wall, in the order right, left,
/// front, back (the sampled values); false when all four are walls.
bool FreeSide(const Vars& v, Vector* step)
{
    // The cross product with the up vector gives the right side; left and back are the negatives
    // of right and sight, so the four steps share the length of their vectors.
    const Vector sight = v.Get(v_Sight), right = Cross(sight, kUp);
    const struct
    {
        Var<VarType::I32> cell;
        Vector step;
    } sides[4] = {{i_CellRight, right}, {i_CellLeft, Scale(right, -1.0f)}, {i_CellFront, sight},
                  {i_CellBack, Scale(sight, -1.0f)}};
    for (const auto& s : sides)
        if (!(v.Get(s.cell) & cell::kWall))
        {
            *step = s.step;
            return true;
        }
    return false;
}

void PlaceAt(OBJ_tdst_GameObject* object, const Vector& at)
{
    // The object and its collision zones have to move together, or the zones would stay behind at
    // the place it left.
    AI_EvalFunc_OBJSetPos_C(object, &at);
    AI_EvalFunc_COLSetZonesOffset_C(object, &at);
}
}  // namespace

void VeshMan_fnv_RequestTeleport(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_RequestTeleport";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    // A request already pending is kept with its first time stamp, so asking again does not
    // restart the wait.
    if (!v.Get(b_CanTeleport) || CinematicOn(name) || v.Get(i_ActivityState) != 2 || v.Get(b_TeleportRequested)) return;
    v.Set(f_TeleportRequestTime, Now());
    v.Set(b_TeleportRequested, 1);
}

void VeshMan_fnv_CancelTeleport(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_CancelTeleport");
    if (!t) return;
    // The time is cleared in activity state 2 alone, the state a request needs; the flag below is
    // dropped in any state.
    if (t.V().Get(i_ActivityState) == 2) t.V().Set(f_TeleportRequestTime, 0.0f);
    t.V().Set(b_TeleportRequested, 0);
}

void VeshMan_fnv_SpawnAppear(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_SpawnAppear");
    if (!t) return;
    // A soldier with a desintegration value appears through the teleport action, forced and looked
    // up by id; the others are simply made active.
    if (t.V().Get(f_DesintegrateOnDeath) > 0.0f)
        VeshMan_fnv_StartRegisteredAction(soldier, kTeleportAction, 1, 1);
    else
        AI_EvalFunc_OBJSetInactive_C(soldier, 0);
}

void VeshMan_fnv_Teleport(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_Teleport";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    // Paired with RemarkGridCell at the end: the grid cell is given back before the search and the
    // move, and marked again wherever the soldier ends up. An early return between the two would
    // break the pair.
    VeshMan_fnv_RestoreGridCell(soldier);
    // A soldier without a path but with a placement point gets a path of one point, so that the
    // distance test below has something to measure against.
    if (v.Get(i_PathIndex) == -1 && !IsZero(v.Get(v_PlacementPoint)))
    {
        v.Set(i_PathIndex, 0);
        v.Set(av_Path, 0, Add(v.Get(v_PlacementPoint), {0.0f, 0.00001f, 0.0f}));
    }
    // Within kStay of the first path point the soldier counts as arrived and does not teleport.
    if (v.Get(i_PathIndex) != -1 && !Near(v.Get(v_Pos), v.Get(av_Path, 0), kStay))
    {
        const Vector q = Destination(soldier, v);
        v.Set(i_PathIndex, 0);
        v.Set(av_Path, 0, q);
        // A destination of none is no place to drop to: the soldier stays.
        if (IsZero(q)) Report(name, "AI Error: Bad Path Destination");
        int32_t dropped = 0;
        if (!IsZero(q)) VeshMan_fnb_DropToGround(soldier, &dropped, soldier, &q, kDropRange);
        OBJ_tdst_GameObject* face = v.Object(o_Target) ? v.Object(o_Target) : v.Object(o_NetNode);
        // The soldier turns to its target, or else to the net node, but not when the drop failed
        // and it stayed where it was.
        if (dropped) VeshMan_fnv_SetSight(soldier, face, 1.0f, 0);
    }
    VeshMan_fnv_RemarkGridCell(soldier);
}

void VeshMan_fnb_DropToGround(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* object,
                              const Vector* position, float range)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_DropToGround");
    if (!t || !object || !position) return;
    Vars& v = t.V();
    // The ray starts 3 above the position, so ground slightly higher than the point is still hit.
    // With a range of 15 and a position at height 10 it runs from 13 down to -2.
    const Vector from = Add(*position, {0.0f, 0.0f, kDropLift}), ray{0.0f, 0.0f, -range};
    // Without ground under the point nothing is moved, and the caller sees the 0 set on entry.
    if (!AI_EvalFunc_COLRayCast_C(soldier, &from, &ray, -1, 0, 0, 1)) return;
    Vector hit = kZero;
    AI_EvalFunc_COLGetRayHitPoint_C(soldier, &hit);
    PlaceAt(object, hit);
    // Sampled after the move, because the wall test and FreeSide read the stored cell values.
    VeshMan_fnv_SampleCells(soldier);
    Vector step = kZero;
    // One step at most, with no second try. When all four neighbours are walls the object stays on
    // the hit point, and the drop still counts as done.
    if ((v.Get(i_CellHere) & cell::kWall) && FreeSide(v, &step))
    {
        PlaceAt(object, Add(v.Get(v_Pos), step));
        VeshMan_fnv_SampleCells(soldier);
    }
    *out = 1;
}

void VeshMan_fnv_ResetTargetSpeedHistory(OBJ_tdst_GameObject* soldier, const Vector* speed)
{
    Target t(soldier, "VeshMan_fnv_ResetTargetSpeedHistory");
    if (!t || !speed) return;
    // Every slot takes the same speed, so the average is right from the first moment and does not
    // climb from old or empty entries.
    for (int32_t i = 0; i < 5; ++i) t.V().Set(av_TargetSpeedHistory, i, *speed);
    t.V().Set(v_AvgTargetSpeed, *speed);
}

void VeshMan_fnv_PushTargetSpeed(OBJ_tdst_GameObject* soldier, const Vector* speed)
{
    Target t(soldier, "VeshMan_fnv_PushTargetSpeed");
    if (!t || !speed) return;
    Vars& v = t.V();
    // The sum starts with the new speed and gathers the four that are kept, so the oldest one
    // drops out of it.
    Vector sum = *speed;
    for (int32_t i = 0; i < 4; ++i)
    {
        // Each slot takes its right neighbour's value and is then read for the sum. A history of
        // 1, 2, 3, 4, 5 with 6 pushed becomes 2, 3, 4, 5, 6, whose sum of 20 gives an average of
        // 4.
        v.Set(av_TargetSpeedHistory, i, v.Get(av_TargetSpeedHistory, i + 1));
        sum = Add(sum, v.Get(av_TargetSpeedHistory, i));
    }
    v.Set(av_TargetSpeedHistory, 4, *speed);
    v.Set(v_AvgTargetSpeed, Scale(sum, 0.2f));
}

void VeshMan_fnv_GetAvgTargetSpeed(OBJ_tdst_GameObject* soldier, Vector* out)
{
    *out = kZero;
    Target t(soldier, "VeshMan_fnv_GetAvgTargetSpeed");
    if (t) *out = t.V().Get(v_AvgTargetSpeed);
}

namespace
{
/// The fraction of the phase passed (1 for a phase of no length).
float Passed(const Vars& v, float seconds)
{
    // Half a second into a phase of 2 seconds gives 0.25. The value is not capped and runs past 1
    // when the phase is overdue.
    return seconds > 0.0f ? (Now() - v.Get(f_TeleportFxTime)) / seconds : 1.0f;
}

/// The marker 5 m ahead of the head along the sight.
void PlaceMarker(const Vars& v, OBJ_tdst_GameObject* head)
{
    OBJ_tdst_GameObject* marker = v.Object(o_TeleportFxMarker);
    const Vector at = Add(PosOf(head), Scale(v.Get(v_Sight), 5.0f));
    if (marker) AI_EvalFunc_OBJSetPos_C(marker, &at);
}

void Param(OBJ_tdst_GameObject* head, int32_t n, float value)
{
    AI_EvalFunc_MDF23SetParam_C(head, kEffectModifier, n, value);
}

void Switch(OBJ_tdst_GameObject* head, bool on)
{
    // The engine call takes a disable flag, hence the inverted value.
    AI_EvalFunc_MDFDisable_C(head, kEffectType, kEffectModifier, on ? 0 : 1);
}
}  // namespace

void VeshMan_fnv_UpdateTeleportEffect(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_UpdateTeleportEffect";
    Target t(soldier, name);
    if (!t || !t.V().Get(b_TeleportFxOn)) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* head = v.Object(o_HeadBone);
    if (!head)
    {
        Report(name, "Graphic object (Pelvis) is invalid");
        return;
    }
    // The tests below are separate ifs on this local copy, so one call can run through several
    // states: 1 goes straight on into 2, and 4 into 5.
    int32_t state = v.Get(i_TeleportFxState);
    if (state == 1)
    {
        Switch(head, true);
        v.Set(f_TeleportFxTime, Now());
        Param(head, kShow, 0.0f);
        PlaceMarker(v, head);
        state = 2;
    }
    if (state == 2)
    {
        Param(head, kFade, 5.0f);
        Param(head, kShow, 0.5f);
        // The clock restarts as the phase ends, and state 3 is then entered within the same call.
        if (Passed(v, v.Get(f_VanishDuration)) >= 1.0f) v.Set(f_TeleportFxTime, Now()), state = 3;
    }
    // The vanished state holds: each call repeats the values, restarts the clock and returns.
    // Nothing in this procedure leads from 3 to 4, so the reappearing has to be started by setting
    // i_TeleportFxState from outside.
    if (state == 3)
    {
        Param(head, kShow, 0.5f);
        Param(head, kFade, 5.0f);
        v.Set(f_TeleportFxTime, Now());
        v.Set(i_TeleportFxState, 3);
        return;
    }
    if (state == 4)
    {
        v.Set(f_TeleportFxTime, Now());
        state = 5;
        Switch(head, true);
        PlaceMarker(v, head);
        Param(head, kShow, 1.0f);
    }
    if (state == 5)
    {
        // g falls from 1 to 0 over the reappearing and is floored at 0, which makes the exact
        // comparison with zero below reliable.
        const float left = 1.0f - Passed(v, v.Get(f_ReappearDuration)), g = left > 0.0f ? left : 0.0f;
        Param(head, kFade, 5.0f * g);
        // kShow stays at the 1 set in state 4 until the last fifth and then falls without a jump,
        // since 5 times 0.2 is 1. With a duration of 2, after 1.8 seconds g is about 0.1 and both
        // parameters are about 0.5.
        if (g < 0.2f) Param(head, kShow, 5.0f * g);
        if (g == 0.0f) v.Set(f_TeleportFxTime, Now()), state = 6;
    }
    if (state == 6)
    {
        Param(head, kShow, 0.0f);
        Switch(head, false);
        // No test handles 7, so the effect rests there with the modifier off until the state is
        // set anew.
        state = 7;
    }
    v.Set(i_TeleportFxState, state);
}
