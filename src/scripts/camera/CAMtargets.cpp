// The enemy target list and the combat trajectory copies, and the zone
// search after a time rewind.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcoloverlap.h"
#include "scripts/pending/SCRpending.h"
#include "sdk/ERRors/ERRlog.h"

using namespace cam;

namespace
{
constexpr float kTargetRange = 6.0f;
constexpr int32_t kEnemyCategory = 1;

/// The seven combat values, as the Camera keeps them and a zone gives them.
struct CombatSet
{
    float max, min, exponent, offset, liftNear, liftFar;
    MATH_tdst_Vector target;

    bool operator==(const CombatSet& o) const
    {
        return max == o.max && min == o.min && exponent == o.exponent && offset == o.offset &&
               liftNear == o.liftNear && liftFar == o.liftFar && AI2C_VectorsEqual(&target, &o.target);
    }
};

constexpr CombatSet kDefaultCombat{4.0f, -4.0f, 1.5f, 0.2f, 1.2f, 3.0f, {0.0f, 0.0f, 2.0f}};

CombatSet CopiesOf(const CameraVars& c)
{
    return {c.mf_CombatTrajMax,      c.mf_CombatTrajMin,      c.mf_CombatTrajExponent, c.mf_CombatTrajOffset,
            c.mf_CombatAimLiftNear, c.mf_CombatAimLiftFar, c.mv_CombatTargetOffset};
}

CombatSet ZoneSet(const ZoneVars& z)
{
    return {z.mf_Combat_TrajMax,     z.mf_Combat_TrajMin,     z.mf_CombatTrajExponent, z.mf_CombatTrajOffset,
            z.mf_CombatAimLiftNear, z.mf_CombatAimLiftFar, z.mv_CombatTargetOffset};
}

void StoreCopies(CameraVars& c, CombatSet s)
{
    if (s.max < s.min) std::swap(s.max, s.min);
    c.mf_CombatTrajMax = s.max;
    c.mf_CombatTrajMin = s.min;
    c.mf_CombatTrajExponent = s.exponent;
    c.mf_CombatTrajOffset = s.offset;
    c.mf_CombatAimLiftNear = s.liftNear;
    c.mf_CombatAimLiftFar = s.liftFar;
    c.mv_CombatTargetOffset = s.target;
    c.mb_CombatEntry = 1;
    c.mb_CombatSettingsCopied = 1;
}

/// Sub-states in which the combat copies are left alone (jumps, finishers).
bool CopiesFrozen(int32_t subState)
{
    return subState == 1042 || InRange(subState, 1601, 1603) || InRange(subState, 2201, 2203);
}

void ListEnemies(CameraVars& c)
{
    OBJ_tdst_GameObject* manager = KeyObject(kActorManagerKey);
    if (!manager) ReportMissing("Camera_fnv_UpdateTargetList", kActorManagerKey);
    // The count word is bounded by the array's own dimension.
    const int32_t count = std::min(WordOf(manager, nb::kActorManagerEnemyCount), InnerDimOf(manager, nb::kActorManagerActors));
    for (int32_t i = 0; i < count; ++i)
    {
        OBJ_tdst_GameObject* actor = ObjectElement2DOf(manager, nb::kActorManagerActors, kEnemyCategory, i);
        if (!actor) continue;
        const MATH_tdst_Vector p = PosOf(actor);
        MATH_tdst_Vector flat{p.x - c.mv_HeroPosition.x, p.y - c.mv_HeroPosition.y, 0.0f};
        if (MATH_f_NormVector(&flat) >= kTargetRange || c.mi_TargetCount >= 8) continue;
        c.mao_TargetList[c.mi_TargetCount++] = AI_ObjectToValue(actor);
    }
}
}  // namespace

void Camera_fnv_UpdateTargetList(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_UpdateTargetList"};
    if (!t) return;
    CameraVars& c = t.C();
    for (uint32_t& ref : c.mao_TargetList) ref = 0;
    c.mi_TargetCount = 0;
    ListEnemies(c);
    ZoneVars* z = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_fnv_UpdateTargetList");
    if (c.mi_TargetCount == 0 || !z) return;
    const bool frozen = CopiesFrozen(HeroSubState(KeyObject(kHeroKey)));
    if (z->mb_CombatOn != 0 && z->mb_CombatUsable != 0)
    {
        if ((!(CopiesOf(c) == ZoneSet(*z)) || c.mb_ZoneJustChanged != 0) && !frozen)
        {
            StoreCopies(c, ZoneSet(*z));
            c.mb_ZoneJustChanged = 0;
        }
    }
    else if (!(CopiesOf(c) == kDefaultCombat) && !frozen)
        StoreCopies(c, kDefaultCombat);
}

namespace
{
/// Asks the camera for the zone; true when it took it.
bool Request(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* zone)
{
    int32_t taken = 0;
    if (camera) Camera_fnb_AddZoneRequest(camera, &taken, AI_ObjectToValue(zone));
    return taken != 0;
}

bool TryZone(ManagerVars& m, int32_t i, OBJ_tdst_GameObject* zone)
{
    OBJ_tdst_GameObject* camera = AI2C_RefToObject(m.mo_Camera);
    if (m.mi_SelectedZone == -1)
    {
        m.mi_SelectedZone = i;
        return Request(camera, zone);
    }
    if (!camera) return false;
    uint32_t followRef = 0;
    Camera_fno_GetFollowZone(camera, &followRef);
    OBJ_tdst_GameObject* follow = AI2C_RefToObject(followRef);
    if (follow && follow != zone)
    {
        int32_t linked = 0;
        CAM_Zone_fnb_IsLinked(follow, &linked, zone);
        if (linked) return false;
    }
    return Request(camera, zone);
}
}  // namespace

void CAM_Manager_fnv_FindZonesAfterRewind(OBJ_tdst_GameObject* manager, int32_t fallback)
{
    LayoutTarget<ManagerVars> t(manager, ManagerOf(manager, "CAM_Manager_fnv_FindZonesAfterRewind"));
    if (!t) return;
    ManagerVars& m = t.V();
    OBJ_tdst_GameObject* actor = AI2C_RefToObject(m.mo_TrackedActor);
    const int32_t count = std::min(m.mi_ZoneCount, int32_t(std::size(m.mao_Zones)));
    bool found = false;
    for (int32_t i = 0; actor && i < count; ++i)
    {
        m.mi_ZoneCursor = i;
        OBJ_tdst_GameObject* zone = AI2C_RefToObject(m.mao_Zones[i]);
        if (zone && ActorInside(actor, zone) == Inside::Yes && TryZone(m, i, zone)) found = true;
        m.mi_ZoneCursor = (i + 1) % count;
    }
    if (found || fallback == 0) return;
    // The free camera zone is requested itself (not the zone under the
    // search cursor, which names whatever zone the loop ended on).
    uint32_t freeZone = 0;
    CAM_Manager_fnv_FindFreeCamZone(manager, &freeZone);
    if (!AI2C_RefToObject(freeZone))
    {
        ERR_LogPrintf("CAM_Manager_fnv_FindZonesAfterRewind: no free camera zone to return to after a rewind\n");
        return;
    }
    Request(AI2C_RefToObject(m.mo_Camera), AI2C_RefToObject(freeZone));
}

void Camera_fnb_AddZoneRequest(OBJ_tdst_GameObject* camera, int32_t* out, uint32_t zoneRef)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_AddZoneRequest"};
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(zoneRef);
    if (!t || !zone) return;
    CameraVars& c = t.C();
    if (AI2C_RefToObject(c.mo_CurrentZone) == zone) return;
    uint32_t* free = nullptr;
    for (uint32_t& ref : c.mao_ZoneRequests)
    {
        if (AI2C_RefToObject(ref) == zone) return;
        if (ref == 0 && !free) free = &ref;
    }
    if (!free) return;
    *free = AI_ObjectToValue(zone);
    c.mb_ZoneRequested = 1;
    *out = 1;
}

void Camera_fno_GetFollowZone(OBJ_tdst_GameObject* camera, uint32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fno_GetFollowZone"};
    if (t && t.C().mi_CurrentMode == 1) *out = t.C().mo_CurrentZone;
}
