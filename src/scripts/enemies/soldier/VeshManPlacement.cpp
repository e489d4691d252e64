// Where the soldier wants to stand: in a fight its slot of the target's
// attack layout (the slot marker is its placement point, and its place
// relative to the slot is kept in bands), out of a fight the fight
// manager's order or its navigation node, moved off a wall cell; whether
// it faces its target or its way; whether it is close in on an actor; and
// the height band of its node.

#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/soldier/VeshManProcs.h"

#include <cmath>

#include "ai/AIstruct.h"
#include "ai/functions/AIFmath.h"
#include "scripts/enemies/layouts/LayoutProcs.h"
#include "scripts/enemies/soldier/VeshManCells.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/hero/HeroFightManager.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// A node of this model, like one with links, makes VeshMan_fnv_GetBestTargetPosition use
// v_Destination in place of the node's own position.
constexpr uint32_t kCombatNavModelKey = 0x08002881u;
constexpr int32_t kAllResults = 63, kMoveWatchesPath = 0x2, kMoveFacesWay = 0x1;
constexpr float kAwayFactor = 0.0001f, kReplaceGap = 4.5f, kCloseHeightGap = 2.0f;
const char* const kNullBest = "AI Error: Cannot have a NullVector as The Best Target Position";

/// The first of the eight neighbours at one metre whose cell is no wall, in
/// the order north, south, east, west, then the diagonals.
bool OffWall(OBJ_tdst_GameObject* self, Vector* p)
{
    // The first free neighbour wins, so a straight step is preferred to a diagonal one, which
    // moves the point about 1.41 m. The height is kept, and when all eight are walls the point
    // stays unchanged.
    static constexpr float kSteps[8][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {1, 1}, {-1, -1}, {-1, 1}, {1, -1}};
    for (const auto& step : kSteps)
    {
        const Vector n{p->x + step[0], p->y + step[1], p->z};
        if (!(CellValue(self, n) & cell::kWall))
        {
            *p = n;
            return true;
        }
    }
    return false;
}

/// The height band of the node: [node height + floor, node height + ceiling].
bool InZone(const Vars& v)
{
    OBJ_tdst_GameObject* node = v.Object(o_NetNode);
    // No node counts as outside the band, so VeshMan_fnb_IsCloseIn answers 0 for a soldier without
    // one.
    if (!node) return false;
    const float z = v.Get(v_Pos).z, base = PosOf(node).z;
    // Both ends belong to the band: a node at height 10 with floor -1 and ceiling 3 accepts 9 to
    // 13.
    return base + v.Get(f_ZoneFloor) <= z && z <= base + v.Get(f_ZoneCeiling);
}

/// The current behaviour's action is an attack, a hit reaction or an idle.
bool Busy(OBJ_tdst_GameObject* self, const Vars& v)
{
    const int32_t id = v.Get(i_Behavior) & 0xffff;
    int32_t attack = 0, hit = 0, idle = 0;
    VeshMan_fnb_IsAttackAction(self, &attack, id);
    VeshMan_fnb_IsHitReaction(self, &hit, id);
    VeshMan_fnb_IsIdleAction(self, &idle, id);
    return attack || hit || idle;
}
}  // namespace

// MatrixLayout computes the slot and leaves its results with the fight manager, where the getters
// pick them up. The getters name no soldier, so they must follow this soldier's own MatrixLayout
// call before another layout is computed. Without a target the earlier placement values stay.
void VeshMan_fnv_UpdatePlacementPoint(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_UpdatePlacementPoint");
    OBJ_tdst_GameObject* target = t ? t.V().Object(o_Target) : nullptr;
    if (!target) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* fm = FightManager();
    MatrixLayout(fm, target, v.Object(o_Self), kAllResults);
    int32_t ring = -1;
    Fight_Manager_fni_GetSlotRing(fm, &ring);
    v.Set(i_LayoutIndex, ring);
    if (ring == -1)
    {
        // Without a slot the point is practically the soldier's own position: a v_FromTarget 5 m
        // long shifts it by 0.0005 m. The ratio, gaps and bands keep their values from the last
        // slot.
        v.Set(v_PlacementPoint, Add(v.Get(v_Pos), Scale(v.Get(v_FromTarget), kAwayFactor)));
        return;
    }
    Vector pos = kZero, dest = kZero;
    float ratio = 0.0f, radial = 0.0f, offset = 0.0f;
    Fight_Manager_fnv_GetSlotPos(fm, &pos);
    Fight_Manager_fnv_GetSlotDest(fm, &dest);
    Fight_Manager_fnf_GetSlotAngleRatio(fm, &ratio);
    Fight_Manager_fnf_GetSlotRadial(fm, &radial);
    Fight_Manager_fnf_GetSlotOffset(fm, &offset);
    // The placement point is the midpoint of the slot's position and destination: (2, 0, 0) and
    // (4, 0, 0) give (3, 0, 0).
    const Vector place = Scale(Add(pos, dest), 0.5f);
    v.Set(v_PlacementPoint, place);
    v.Set(f_LayoutAngleRatio, ratio);
    // The radial value is centred on 0.5, so a negative gap means below the middle: 0.3 gives
    // -0.2.
    v.Set(f_LayoutRadialGap, radial - 0.5f);
    // The distance to the placement point takes the sign of the radial gap: 2 m away with a radial
    // of 0.3 gives -2, with 0.8 it gives 2.
    v.Set(f_LayoutSignedDist, AI_EvalFunc_MATHSign_C(radial - 0.5f) * Distance(v.Get(v_Pos), place));
    v.Set(f_LayoutOffset, offset);
    // Must come after the ratio and radial gap are stored, since it reads both.
    VeshMan_fnv_ClassifyPlacementGap(soldier);
}

// Turns the two gaps into bands named by their upper limit: 0.2, 0.35 or 9999, with -1 for no
// band. The radial band is settled first because the angle band depends on it, and partly on a
// random draw, so equal gaps can give different angle bands.
void VeshMan_fnv_ClassifyPlacementGap(OBJ_tdst_GameObject* soldier)
{
    Target t(soldier, "VeshMan_fnv_ClassifyPlacementGap");
    if (!t) return;
    Vars& v = t.V();
    v.Set(f_AngleBand, -1.0f);
    v.Set(f_RadialBand, -1.0f);
    const float r = std::fabs(v.Get(f_LayoutRadialGap)), a = std::fabs(v.Get(f_LayoutAngleRatio));
    if (r < 0.2f)
        v.Set(f_RadialBand, 0.2f);
    else if (r < 0.35f)
        v.Set(f_RadialBand, 0.35f);
    else if (r < 9999.0f)
        v.Set(f_RadialBand, 9999.0f);
    // The exact float comparisons below hold because the same literals were stored just above.
    const float band = v.Get(f_RadialBand);
    if (a < 0.2f)
    {
        // With both gaps at 0.1 the angle band becomes 0.2 only on a draw of 1; otherwise it stays
        // -1.
        if (band == 0.2f && AI_EvalFunc_MATHRandInt_C(0, 2) == 1) v.Set(f_AngleBand, 0.2f);
    }
    else if (a < 0.35f)
    {
        // An angle gap of 0.3 gives 0.35 at once in radial band 0.2, needs a draw of 1 in band
        // 0.35, and leaves -1 in band 9999.
        if ((band == 0.35f && AI_EvalFunc_MATHRandInt_C(0, 2) == 1) || band == 0.2f) v.Set(f_AngleBand, 0.35f);
    }
    else if (a < 9999.0f)
        v.Set(f_AngleBand, 9999.0f);
}

// The history runs from the oldest at 0 to the newest at 4. The caller's vector is flattened in
// place, so the caller sees z at 0 afterwards.
void VeshMan_fnv_PushToTargetHistory(OBJ_tdst_GameObject* soldier, Vector* vector)
{
    Target t(soldier, "VeshMan_fnv_PushToTargetHistory");
    if (!t || !vector) return;
    Vars& v = t.V();
    vector->z = 0.0f;
    Vector sum = *vector;
    for (int32_t i = 0; i < 4; ++i)
    {
        // Each entry takes its successor before being summed, so the sum holds the new vector and
        // the four latest old ones; the oldest drops out. Entry 4 is read here and may be
        // overwritten only after the loop.
        v.Set(av_ToTargetHistory, i, v.Get(av_ToTargetHistory, i + 1));
        sum = Add(sum, v.Get(av_ToTargetHistory, i));
    }
    v.Set(av_ToTargetHistory, 4, *vector);
    // The factor 0.2 is one fifth, for five vectors. Lengths 5, 4, 3, 2 and 1 in one direction sum
    // to 15 and give a mean of 3.
    const Vector mean = Scale(sum, 0.2f);
    v.Set(v_AvgToTarget, mean);
    // This is the length of the mean vector, not the mean of the lengths: vectors in opposite
    // directions cancel out.
    v.Set(f_AvgTargetDist, Length(mean));
}

void VeshMan_fnv_GetBestTargetPosition(OBJ_tdst_GameObject* soldier, Vector* out, OBJ_tdst_GameObject* node)
{
    const char* const name = "VeshMan_fnv_GetBestTargetPosition";
    *out = kZero;
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    static auto keys = Keys(KeyRef{'*', kCombatNavModelKey});
    Vector p = kZero;
    if (OBJ_tdst_GameObject* target = v.Object(o_Target))
    {
        int32_t holds = 0;
        Fight_Manager_fnb_LayoutHoldsPosition(FightManager(), &holds, target);
        // A zero placement point counts as not set, and the target's position stands in. The wall
        // correction below applies only to the branch without a target.
        p = IsZero(v.Get(v_PlacementPoint)) ? v.Get(v_TargetPos) : v.Get(v_PlacementPoint);
    }
    else if (node)
    {
        const bool links = FirstLinkSet(node) != nullptr;
        if (links || HasModel(node, keys.Model(0)))
        {
            p = v.Get(v_Destination);
            if (IsZero(p)) Report(name, kNullBest);
        }
        else
            p = PosOf(node);
        // OffWall changes p only when it finds a free cell. If it fails, the point on the wall is
        // reported and still returned.
        if ((CellValue(soldier, p) & cell::kWall) && !OffWall(soldier, &p))
            Report(name, "AI Error: Cannot find anyplace Where to place the actor");
    }
    // Also reached with neither target nor node, where p was never set; the zero vector is then
    // the result.
    if (IsZero(p)) Report(name, kNullBest, soldier);
    *out = p;
}

void VeshMan_fnv_MakeManagerOrder(OBJ_tdst_GameObject* soldier, AI_tdst_Message* out, int32_t selector)
{
    const char* const name = "VeshMan_fnv_MakeManagerOrder";
    *out = AI_tdst_Message{};
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    int32_t kind = 0;
    // The accepted kind, not the selector, picks the builder. If it is none of 1 to 3, out stays
    // cleared and both "Error" and the invalid-message report follow.
    VeshMan_fni_GetAcceptableOrderKind(soldier, &kind, selector);
    OBJ_tdst_GameObject* fm = FightManager();
    if (kind == 1 || kind == 3)
        Fight_Manager_fnv_MakeOrder(fm, out, v.Object(o_Self), v.Object(o_NetNode), v.Get(i_ActorType), kind,
                                    kind == 3 ? v.Get(f_OrderWeight) : 0.0f);
    else if (kind == 2)
    {
        if (!v.Object(o_Target)) Report(name, "Invalid Target Actor");
        Fight_Manager_fnv_MakeOrderKind2(fm, out, v.Object(o_Target));
    }
    else
        Report(name, "Error");
    if (out->l_Id != msg::kCombatOrder || out->l_Int1 == 0) Report(name, "Error: Invalid Message");
}

void VeshMan_fnv_UpdateDestination(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_UpdateDestination";
    Target t(soldier, name);
    if (!t) return;
    Vars& v = t.V();
    if (!v.Object(o_Target))
    {
        AI_tdst_Message order{};
        // The order is built only for its first vector, which becomes the destination; it is not
        // posted to the queue.
        VeshMan_fnv_MakeManagerOrder(soldier, &order, 1);
        const Vector to{order.af_Vector1[0], order.af_Vector1[1], order.af_Vector1[2]};
        v.Set(v_Destination, to);
        if (IsZero(to))
            Report(name, "AI Error: Bad Destination for actor. Check if the WP is not on a Grid Wall (32)",
                   v.Object(o_NetNode));
        return;
    }
    const Vector place = v.Get(v_PlacementPoint);
    // Without a placement point neither the destination nor the facing is updated.
    if (IsZero(place)) return;
    const int32_t moves = v.Get(i_MoveFlags);
    // The destination follows the placement point only once they are 4.5 apart, so small slot
    // shifts cause no new path: a shift of 3 is ignored, one of 5 is taken.
    if (!Near(v.Get(v_Destination), place, kReplaceGap))
    {
        v.Set(v_Destination, place);
        int32_t idle = 0;
        Fight_Manager_fnb_IsIdle(FightManager(), &idle);
        // The destination is already stored here; only the path waits on these conditions, so an
        // attack, hit reaction or idle is not given a new path.
        if ((moves & kMoveWatchesPath) && !Busy(soldier, v) && idle)
        {
            Vector best = kZero;
            VeshMan_fnv_GetBestTargetPosition(soldier, &best, v.Object(o_NetNode));
            VeshMan_fnv_ComputePath(soldier, &best);
        }
    }
    // Only flag 0x2 without 0x1 turns the soldier by its way ahead. The other combinations face
    // along the averaged to-target vector, which is steadier than the latest one.
    if ((moves & kMoveWatchesPath) && !(moves & kMoveFacesWay))
    {
        int32_t clear = 0;
        VeshMan_fnb_IsWayAheadClear(soldier, &clear);
        const Vector at = v.Get(v_TargetPos);
        // A soldier following no path (a direct move, or none) turns to its
        // target as well: nothing else steers it, and it would walk on along
        // its last leg past the target.
        if (!clear || v.Get(i_PathIndex) < 0) VeshMan_fnv_LookAtPosition(soldier, &at);
    }
    else if (!IsZero(v.Get(v_AvgToTarget)))
    {
        const Vector face = Flat(v.Get(v_AvgToTarget));
        v.Set(v_FaceDir, face);
        VeshMan_fnv_SetWantedSight(soldier, &face, 1);
    }
}

void VeshMan_fnb_IsWayAheadClear(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsWayAheadClear");
    if (!t) return;
    const Vars& v = t.V();
    // A navigation link counts as clear before availability or cells are looked at.
    if (v.Get(b_OnNetLink))
    {
        *out = 1;
        return;
    }
    int32_t blocked = 0;
    VeshMan_fnb_IsUnavailable(soldier, &blocked);
    if (blocked) return;
    // A wall in front does not block a soldier on a path whose path cell is usable. That cell must
    // be no wall and must not carry both kNoStandPair bits; one of them alone is accepted.
    const int32_t path = v.Get(i_PathCell);
    *out = v.Get(b_ContactSuspended) || !(v.Get(i_CellFront) & cell::kWall) ||
           (v.Get(b_FollowingPath) && v.Get(i_PathIndex) != -1 && !(path & cell::kWall) &&
            (path & cell::kNoStandPair) != cell::kNoStandPair);
}

void VeshMan_fnb_IsCloseIn(OBJ_tdst_GameObject* soldier, int32_t* out, OBJ_tdst_GameObject* actor, int32_t layoutIndex)
{
    const char* const name = "VeshMan_fnb_IsCloseIn";
    *out = 0;
    Target t(soldier, name);
    if (!t) return;
    const Vars& v = t.V();
    if (!actor || v.Get(b_Dead)) return;
    OBJ_tdst_GameObject* spawner = v.Object(o_Spawner);
    // Distance matters only for a soldier whose spawner is not alerted; without a spawner, or with
    // an alerted one, it passes at any range.
    if (!(Distance(v.Get(v_Pos), PosOf(actor)) <= v.Get(f_CloseRange) || !spawner || Spawner_fnb_IsAlerted(spawner)))
        return;
    // Only layout index 0 can be close in; -1, stored when there is no slot, fails here as well.
    if (layoutIndex != 0 || CinematicOn(name) || v.Get(b_OnNetLink) || v.Get(b_Recalled)) return;
    int32_t blocked = 0;
    Fight_Manager_fnb_IsTargetCellBlocked(FightManager(), &blocked, actor);
    if (blocked) return;
    // The height limit applies only while f_DesintegrateOnDeath is 0: a gap of 2.5 then refuses,
    // while a non-zero value skips the test.
    if (v.Object(o_Target) && v.Get(f_DesintegrateOnDeath) == 0.0f && v.Get(f_TargetHeightGap) > kCloseHeightGap)
        return;
    *out = InZone(v);
}

void VeshMan_fnb_IsCloseInOnTarget(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsCloseInOnTarget");
    // The index is the ring stored by the last VeshMan_fnv_UpdatePlacementPoint, so that update
    // should run first. Without a target the null actor leaves out at 0.
    if (t && !t.V().Get(b_Dead)) VeshMan_fnb_IsCloseIn(soldier, out, t.V().Object(o_Target), t.V().Get(i_LayoutIndex));
}

void VeshMan_fnv_CheckAllowedZone(OBJ_tdst_GameObject* soldier)
{
    const char* const name = "VeshMan_fnv_CheckAllowedZone";
    Target t(soldier, name);
    // The node is tested first because InZone also answers false without one, which would report a
    // soldier that has no band.
    if (t && t.V().Object(o_NetNode) && !InZone(t.V())) Report(name, "AI Error: Actor is outside of allowed zone");
}

void VeshMan_fnb_IsSpawnLinkOpen(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_IsSpawnLinkOpen");
    OBJ_tdst_GameObject* spawner = t ? t.V().Object(o_Spawner) : nullptr;
    // Open needs both a link and that link not being closed; no spawner leaves out at 0.
    if (spawner) *out = Spawner_fnb_HasLink(spawner) && !Spawner_fnb_IsLinkClosed(spawner);
}
