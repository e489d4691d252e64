// The camera's zone requests: zones the tracked actor entered wait in the
// eight request words until the zone choice takes the best one as the
// current zone; every zone taken is appended to a history of ten (oldest
// first), which the choice after a time rewind reads.
//
// The inside test follows the zone's detect mode: 0 the whole objects
// collide, 1 collision zone 2 of both intersect; each procedure says what a
// zone of another mode counts as.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <algorithm>
#include <iterator>

#include "ai/AIhandles.h"
#include "ai/functions/AIFcoloverlap.h"
#include "scripts/enemies/villain/MorcadProcs.h"

using namespace cam;

namespace
{
// A zone whose variables are not found counts as priority 0, which can still win in PickZone,
// where the search starts at -1.
int32_t Priority(OBJ_tdst_GameObject* zone)
{
    int32_t p = 0;
    CAM_Zone_fni_GetPriority(zone, &p);
    return p;
}

OBJ_tdst_GameObject* Actor(const CameraVars& c)
{
    return AI2C_RefToObject(c.mo_TrackedActor);
}

/// Clears the request; mb_ZoneRequested follows when none is left.
void DropRequest(OBJ_tdst_GameObject* camera, CameraVars& c, OBJ_tdst_GameObject* zone)
{
    // The last argument 0 clears just the request word; the camera's current and previous zones
    // keep their references.
    Camera_fnv_RemoveZoneRequest(camera, zone, 0);
    int32_t left = 0;
    Camera_fni_CountZoneRequests(camera, &left);
    if (left == 0) c.mb_ZoneRequested = 0;
}
}  // namespace

namespace cam
{
// Other modes get their own answer instead of No, because the callers differ: UpdateZone and
// PickZone insist on Yes, while PruneZoneRequests removes on No alone.
Inside ActorInside(OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* zone)
{
    // Stays -1 if the call writes nothing, which ends in OtherMode.
    int32_t mode = -1;
    Morcad_fni_GetCombatStatus(zone, &mode);
    if (mode == 0) return AI_EvalFunc_COLObjectsCollide_C(actor, zone) != 0 ? Inside::Yes : Inside::No;
    if (mode == 1) return AI_EvalFunc_COLZonesIntersect_C(actor, zone, 2, 2) != 0 ? Inside::Yes : Inside::No;
    return Inside::OtherMode;
}
}  // namespace cam

void CAM_Zone_fni_GetPriority(OBJ_tdst_GameObject* zone, int32_t* out)
{
    *out = 0;
    if (ZoneVars* z = ZoneOf(zone, "CAM_Zone_fni_GetPriority")) *out = z->mi_Priority;
}

void Camera_fnv_UpdateZone(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_UpdateZone"};
    if (!t) return;
    CameraVars& c = t.C();
    OBJ_tdst_GameObject* current = AI2C_RefToObject(c.mo_CurrentZone);
    uint32_t next = 0;
    // While the actor is inside the current zone, only a request of higher priority may replace
    // it, and without one nothing changes. Once the actor is outside, PickZone chooses among all
    // requests.
    if (current && ActorInside(Actor(c), current) == Inside::Yes)
    {
        Camera_fnv_FindHigherPriorityRequest(camera, &next, Priority(current));
        if (!next) return;
    }
    if (!next) Camera_fnv_PickZone(camera, &next);
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(next);
    if (!zone) return;
    if (zone == AI2C_RefToObject(c.mo_PreviousZone) && ActorInside(Actor(c), zone) != Inside::Yes)
    {
        DropRequest(camera, c, current);
        return;
    }
    ZoneVars* z = ZoneOf(zone, "Camera_fnv_UpdateZone");
    // Returns before any camera state is changed, so the request keeps waiting.
    if (!z || z->mb_CombatOn == 0) return;
    // Must come before SetCurrentZone, which overwrites mo_CurrentZone. Going from A to B leaves A
    // as previous and B as current.
    c.mo_PreviousZone = c.mo_CurrentZone;
    Camera_fnv_SetCurrentZone(camera, zone);
    c.mb_ZoneJustChanged = 1;
    // The request has been served, so its word is freed; the prune then drops the others the actor
    // has left.
    DropRequest(camera, c, zone);
    Camera_fnv_PruneZoneRequests(camera);
}

void Camera_fnv_PickZone(OBJ_tdst_GameObject* camera, uint32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnv_PickZone"};
    if (!t) return;
    CameraVars& c = t.C();
    // After a rewind the history decides first. If it yields no usable zone, the normal choice
    // below runs without the inside test.
    if (c.mb_AfterRewind != 0)
    {
        Camera_fnv_GetZoneAfterRewind(camera, out);
        if (AI2C_RefToObject(*out)) return;
        *out = 0;
    }
    int32_t best = -1;
    for (uint32_t& request : c.mao_ZoneRequests)
    {
        OBJ_tdst_GameObject* zone = AI2C_RefToObject(request);
        if (!zone) continue;
        if (c.mb_AfterRewind == 0 && ActorInside(Actor(c), zone) != Inside::Yes)
        {
            // The loop variable is a reference, so this clears the camera's own request word. A
            // zone of another mode is dropped here too.
            request = 0;
            continue;
        }
        // Strictly greater, so the earlier slot wins a tie: priorities 3, 5, 5 pick the second
        // request. A zone below 0 is not chosen.
        if (Priority(zone) > best)
        {
            best = Priority(zone);
            *out = AI_ObjectToValue(zone);
        }
    }
    if (*out == 0) c.mb_ZoneRequested = 0;
}

void Camera_fnv_FindHigherPriorityRequest(OBJ_tdst_GameObject* camera, uint32_t* out, int32_t priority)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnv_FindHigherPriorityRequest"};
    if (!t) return;
    for (uint32_t request : t.C().mao_ZoneRequests)
    {
        OBJ_tdst_GameObject* zone = AI2C_RefToObject(request);
        // Takes the first request above the limit, not the highest: with limit 3 and requests 4
        // and 9 the result is the 4. Whether the actor is inside is not tested here.
        if (zone && Priority(zone) > priority)
        {
            *out = AI_ObjectToValue(zone);
            return;
        }
    }
}

void Camera_fnv_GetZoneAfterRewind(OBJ_tdst_GameObject* camera, uint32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnv_GetZoneAfterRewind"};
    if (!t) return;
    CameraVars& c = t.C();
    int32_t latest = -1;
    for (uint32_t request : c.mao_ZoneRequests)
    {
        OBJ_tdst_GameObject* zone = AI2C_RefToObject(request);
        // Searches from the newest entry down to the best index so far; a match raises latest to
        // h, which also ends this inner loop. With history A, B, A, C and requests B and A, B
        // matches at 1, then A at 2, so A is taken.
        for (int32_t h = int32_t(std::size(c.mao_ZoneHistory)) - 1; zone && h > latest; --h)
            if (AI2C_RefToObject(c.mao_ZoneHistory[h]) == zone)
            {
                latest = h;
                *out = AI_ObjectToValue(zone);
            }
    }
    if (*out) return;
    // No requested zone was in the history: take the newest entry of type 4, and failing that ask
    // the manager for a free camera zone.
    for (int32_t h = int32_t(std::size(c.mao_ZoneHistory)) - 1; h >= 0; --h)
    {
        OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mao_ZoneHistory[h]);
        int32_t type = 0;
        if (zone) CAM_Zone_fni_GetZoneType(zone, &type);
        if (zone && type == 4)
        {
            *out = AI_ObjectToValue(zone);
            return;
        }
    }
    if (OBJ_tdst_GameObject* manager = KeyObject(kManagerKey)) CAM_Manager_fnv_FindFreeCamZone(manager, out);
}

void Camera_fnv_SetCurrentZone(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* zone)
{
    CameraTarget t{camera, "Camera_fnv_SetCurrentZone"};
    if (!t) return;
    // A null zone clears the current zone, and the push below ignores it, so the history gets no
    // empty entry.
    t.C().mo_CurrentZone = zone ? AI_ObjectToValue(zone) : 0;
    Camera_fnv_PushZoneHistory(camera, zone);
}

void Camera_fnv_PushZoneHistory(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* zone)
{
    CameraTarget t{camera, "Camera_fnv_PushZoneHistory"};
    if (!t || !zone) return;
    uint32_t* history = t.C().mao_ZoneHistory;
    uint32_t* end = history + std::size(t.C().mao_ZoneHistory);
    // Zero marks a free slot, and the first free one follows the newest entry.
    uint32_t* free = std::find(history, end, 0u);
    if (free == end)
    {
        // Full: everything moves down one slot, which drops the oldest entry and frees the last.
        // The order must hold, as GetZoneAfterRewind treats a higher index as more recent.
        std::copy(history + 1, end, history);
        free = end - 1;
    }
    *free = AI_ObjectToValue(zone);
}

void Camera_fnv_RemoveZoneRequest(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* zone, int32_t forget)
{
    CameraTarget t{camera, "Camera_fnv_RemoveZoneRequest"};
    if (!t) return;
    CameraVars& c = t.C();
    // With forget set, the zone is also wiped from the camera's other references, so none of the
    // three still points to it.
    if (forget != 0 && zone)
        for (uint32_t* ref : {&c.mo_CurrentZone, &c.mo_PreviousZone, &c.mo_LetterboxSource})
            if (AI2C_RefToObject(*ref) == zone) *ref = 0;
    for (uint32_t& request : c.mao_ZoneRequests)
        if (zone && AI2C_RefToObject(request) == zone)
        {
            request = 0;
            // One call clears one word, even if the zone was requested twice.
            return;
        }
}

void Camera_fni_CountZoneRequests(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fni_CountZoneRequests"};
    // Counts non-zero words without resolving them, so a reference that no longer leads to an
    // object is still counted.
    if (t) *out = int32_t(std::count_if(std::begin(t.C().mao_ZoneRequests), std::end(t.C().mao_ZoneRequests),
                                        [](uint32_t ref) { return ref != 0; }));
}

void Camera_fnv_PruneZoneRequests(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_PruneZoneRequests"};
    if (!t) return;
    for (uint32_t& request : t.C().mao_ZoneRequests)
    {
        OBJ_tdst_GameObject* zone = AI2C_RefToObject(request);
        // Unlike PickZone, this keeps requests of another detect mode; words that resolve to no
        // object stay as well.
        if (zone && ActorInside(Actor(t.C()), zone) == Inside::No) request = 0;
    }
}
