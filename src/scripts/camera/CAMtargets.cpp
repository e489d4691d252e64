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
/// True when the reference word names the zone (its own handle, or a main
/// actor word naming it).
bool Names(uint32_t ref, uint32_t zoneRef, OBJ_tdst_GameObject* zone)
{
    return ref == zoneRef || ((ref == 1 || ref == 2) && AI2C_RefToObject(ref) == zone);
}

/// The camera's request words take the zone (its own handle) unless it is
/// the current zone or already requested; true when taken.
bool AddRequest(CameraVars& c, OBJ_tdst_GameObject* zone, uint32_t zoneRef)
{
    if (Names(c.mo_CurrentZone, zoneRef, zone)) return false;
    uint32_t* free = nullptr;
    for (uint32_t& ref : c.mao_ZoneRequests)
    {
        if (Names(ref, zoneRef, zone)) return false;
        if (ref == 0 && !free) free = &ref;
    }
    if (!free) return false;
    *free = zoneRef;
    c.mb_ZoneRequested = 1;
    return true;
}

/// The zone's own handle for a reference word that names it.
uint32_t OwnRef(uint32_t ref, OBJ_tdst_GameObject* zone)
{
    return ref == 1 || ref == 2 ? AI_ObjectToValue(zone) : ref;
}

/// The search's view of the camera: its variables (null without a camera of
/// the layout) and the zone it follows, looked up once per search.
struct SearchCamera
{
    CameraVars* c = nullptr;
    OBJ_tdst_GameObject* follow = nullptr;
};

SearchCamera CameraOfSearch(const ManagerVars& m)
{
    SearchCamera s;
    OBJ_tdst_GameObject* camera = AI2C_RefToObject(m.mo_Camera);
    if (!camera) return s;
    s.c = CameraOf(camera, "CAM_Manager_fnv_FindZonesAfterRewind");
    if (s.c && s.c->mi_CurrentMode == 1) s.follow = AI2C_RefToObject(s.c->mo_CurrentZone);
    return s;
}

bool TryZone(ManagerVars& m, const SearchCamera& cam, int32_t i, OBJ_tdst_GameObject* zone)
{
    const uint32_t zoneRef = OwnRef(m.mao_Zones[i], zone);
    if (m.mi_SelectedZone == -1)
    {
        m.mi_SelectedZone = i;
        return cam.c && AddRequest(*cam.c, zone, zoneRef);
    }
    if (!cam.c) return false;
    if (cam.follow && cam.follow != zone)
    {
        int32_t linked = 0;
        CAM_Zone_fnb_IsLinked(cam.follow, &linked, zone);
        if (linked) return false;
    }
    return AddRequest(*cam.c, zone, zoneRef);
}
}  // namespace

void CAM_Manager_fnv_FindZonesAfterRewind(OBJ_tdst_GameObject* manager, int32_t fallback)
{
    LayoutTarget<ManagerVars> t(manager, ManagerOf(manager, "CAM_Manager_fnv_FindZonesAfterRewind"));
    if (!t) return;
    ManagerVars& m = t.V();
    OBJ_tdst_GameObject* actor = AI2C_RefToObject(m.mo_TrackedActor);
    const int32_t count = std::min(m.mi_ZoneCount, int32_t(std::size(m.mao_Zones)));
    // Requests change neither the camera's mode nor its current zone: the
    // followed zone holds for the whole search.
    const SearchCamera cam = CameraOfSearch(m);
    bool found = false;
    for (int32_t i = 0; actor && i < count; ++i)
    {
        m.mi_ZoneCursor = i;
        OBJ_tdst_GameObject* zone = AI2C_RefToObject(m.mao_Zones[i]);
        if (zone && ActorInside(actor, zone) == Inside::Yes && TryZone(m, cam, i, zone)) found = true;
        m.mi_ZoneCursor = i + 1 < count ? i + 1 : 0;
    }
    if (found || fallback == 0) return;
    // The free camera zone is requested itself (not the zone under the
    // search cursor, which names whatever zone the loop ended on).
    uint32_t freeZone = 0;
    CAM_Manager_fnv_FindFreeCamZone(manager, &freeZone);
    OBJ_tdst_GameObject* free = AI2C_RefToObject(freeZone);
    if (!free)
    {
        ERR_LogPrintf("CAM_Manager_fnv_FindZonesAfterRewind: no free camera zone to return to after a rewind\n");
        return;
    }
    if (cam.c) AddRequest(*cam.c, free, OwnRef(freeZone, free));
}

void Camera_fnb_AddZoneRequest(OBJ_tdst_GameObject* camera, int32_t* out, uint32_t zoneRef)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_AddZoneRequest"};
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(zoneRef);
    if (!t || !zone) return;
    *out = AddRequest(t.C(), zone, OwnRef(zoneRef, zone)) ? 1 : 0;
}

void Camera_fno_GetFollowZone(OBJ_tdst_GameObject* camera, uint32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fno_GetFollowZone"};
    if (t && t.C().mi_CurrentMode == 1) *out = t.C().mo_CurrentZone;
}
