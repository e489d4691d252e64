// The camera's passage from one zone into another. Camera_bhv_ChangeZone
// decides whether and how: the relation the old zone states toward the new
// one is 1 (a cut: Camera_bhv_CutToZone jumps the camera onto the zone's
// cut position), 2 (the old zone's scripted camera plays) or 3 (a blend
// into the new zone's follow behaviour). Going back into the zone just left
// waits the current zone's enter delay; the hero in a locked action keeps
// the current zone.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <cmath>
#include <cstring>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "ai/functions/AIFworld.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace cam;

namespace
{
constexpr float kCutLetterbox = 0.13964f;
constexpr int32_t kLockedSubState = 1092;

// Working set of one Camera_bhv_ChangeZone call. The member c refers to the camera's own
// variables, so each step sees what earlier steps wrote. Camera_bhv_ChangeZone builds it only once
// manager and actor are known to be non-null, and the steps rely on that.
struct Change
{
    OBJ_tdst_GameObject* camera;
    CameraVars& c;
    ManagerVars* manager;
    OBJ_tdst_GameObject* actor;
};

// Compares representations, not values: 0.0 and -0.0 differ, while a NaN equals a NaN with the
// same bits. The == operator answers the other way in both cases.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A null zone gives -1, which keeps it apart from the 0 that CAM_Zone_fni_GetZoneType uses as its
// default.
int32_t TypeOf(OBJ_tdst_GameObject* zone)
{
    int32_t type = -1;
    if (zone) CAM_Zone_fni_GetZoneType(zone, &type);
    return type;
}

// A key of 0 means there is nothing to follow; callers must test for it before binding or looking
// up a function.
uint32_t ZoneBehaviour(OBJ_tdst_GameObject* camera)
{
    uint32_t key = 0;
    Camera_fno_GetZoneBehaviour(camera, &key);
    return key;
}

/// Binds the follow behaviour of the current zone to the slot (empties it
/// when the camera follows no actor).
void BindZoneBehaviour(OBJ_tdst_GameObject* camera, int32_t slot)
{
    if (const uint32_t key = ZoneBehaviour(camera))
        BindSlot(slot, key);
    else
        AI_EvalFunc_AITrackClear_C(slot);
}

/// Drops the current zone's request; the running slot empties when none is left.
void DropCurrentRequest(Change& f)
{
    // Take calls this after Camera_fnv_SetCurrentZone, so mo_CurrentZone must be read afresh here
    // and not remembered from before the change.
    Camera_fnv_RemoveZoneRequest(f.camera, AI2C_RefToObject(f.c.mo_CurrentZone), 0);
    int32_t left = 0;
    Camera_fni_CountZoneRequests(f.camera, &left);
    if (left != 0) return;
    f.c.mb_ZoneRequested = 0;
    AI_EvalFunc_AITrackCurClear_C();
}

/// Step 2: the candidate zone; false when the frame ends here.
bool Candidate(Change& f, OBJ_tdst_GameObject*& next, bool& fromNone)
{
    OBJ_tdst_GameObject* current = AI2C_RefToObject(f.c.mo_CurrentZone);
    uint32_t ref = 0;
    // Recorded now because later steps replace mo_CurrentZone; Blend needs to know whether the
    // camera started out without a zone.
    fromNone = current == nullptr;
    // While the actor is still inside the current zone, only a request of higher priority may
    // displace it. Once the actor is not inside, or there is no current zone, Camera_fnv_PickZone
    // chooses freely.
    if (current && ActorInside(f.actor, current) == Inside::Yes)
    {
        int32_t priority = 0;
        CAM_Zone_fni_GetPriority(current, &priority);
        Camera_fnv_FindHigherPriorityRequest(f.camera, &ref, priority);
        if (!AI2C_RefToObject(ref))
        {
            // Nothing outranks the current zone. If slot 2 still runs the zone change, it gets the
            // zone's follow behaviour back, except in camera states 1 and 2, where the slot is
            // left alone.
            if (SlotRuns(2, kZoneChangeKey) && f.c.mi_CameraState != 1 && f.c.mi_CameraState != 2)
            {
                BindZoneBehaviour(f.camera, 2);
                AI_EvalFunc_AITrackCurClear_C();
            }
            return false;
        }
    }
    else
        Camera_fnv_PickZone(f.camera, &ref);
    // May be null even though the function returns true; Run deals with that case.
    next = AI2C_RefToObject(ref);
    return true;
}

/// Step 6: the zone is taken.
void Take(Change& f, OBJ_tdst_GameObject* next)
{
    // Must be fetched before Camera_fnv_SetCurrentZone, since the focus objects of the old and new
    // zones are compared below.
    OBJ_tdst_GameObject* before = AI2C_RefToObject(f.c.mo_CurrentZone);
    f.c.mo_PreviousZone = f.c.mo_CurrentZone;
    Camera_fnv_SetCurrentZone(f.camera, next);
    ZoneVars* a = ZoneOf(before, "Camera_bhv_ChangeZone");
    ZoneVars* b = ZoneOf(next, "Camera_bhv_ChangeZone");
    // In camera state 2, two zones with the same focus object need no new behaviour: slot 2 goes
    // to the target camera and mb_ZoneJustChanged is not raised. In the other cases the flag is
    // raised, which lets Run go on to Apply.
    if (before && f.c.mi_CameraState == 2 && a && b && AI2C_RefToObject(a->mo_FocusObject) == AI2C_RefToObject(b->mo_FocusObject))
    {
        if (SlotRuns(2, kTransitionKey))
        {
            // A transition still running is pushed to progress 1 and stepped once more before its
            // slot is bound to something else.
            f.c.mf_TransitionProgress = 1.0f;
            int32_t arrived = 0;
            Camera_fnb_StepTransition(f.camera, &arrived, 2.0f);
        }
        BindSlot(2, kTargetCameraKey);
    }
    else
        f.c.mb_ZoneJustChanged = 1;
    const float now = AI_EvalFunc_TIMEGet_C();
    // Run measures the enter delay for going back from this moment.
    f.c.mf_ZoneChangeTime = now;
    f.c.mf_MoveWindowStart = now;
    f.c.mf_OffsetChangeTime = 0.0f;
    DropCurrentRequest(f);
    Camera_fnv_PruneZoneRequests(f.camera);
}

/// Step 7: after a rewind, the requests of the current zone's linked zones go.
void EndRewind(Change& f)
{
    f.c.mb_AfterRewind = 0;
    OBJ_tdst_GameObject* current = AI2C_RefToObject(f.c.mo_CurrentZone);
    // Iterates by reference so that clearing a request writes into the camera's own list; entries
    // are zeroed in place and the rest keep their positions.
    for (uint32_t& request : f.c.mao_ZoneRequests)
    {
        int32_t linked = 0;
        if (current && request) CAM_Zone_fnb_IsLinked(current, &linked, AI2C_RefToObject(request));
        if (linked) request = 0;
    }
}

/// Relation 3: a blend into the new zone's follow behaviour.
void Blend(Change& f, bool fromNone)
{
    OBJ_tdst_GameObject* current = AI2C_RefToObject(f.c.mo_CurrentZone);
    OBJ_tdst_GameObject* previous = AI2C_RefToObject(f.c.mo_PreviousZone);
    const int32_t type = TypeOf(current), previousType = TypeOf(previous);
    ZoneVars* z = ZoneOf(current, "Camera_bhv_ChangeZone");
    // Entering a type 4 zone forces placement when the old zone had another type, or when the new
    // zone uses default placement. Type 2 to 4 sets the flag; type 4 to 4 with
    // mf_UseDefaultPlacement 0 does not, nor does a camera that had no zone.
    if (current && !fromNone && type == 4 && (previousType != 4 || (z && z->mf_UseDefaultPlacement != 0.0f)))
        f.c.mb_ForcePlace = 1;
    if (previous)
    {
        float start = 0.0f;
        CAM_Zone_fnf_GetTransitionStart(current, &start);
        int32_t share = 0;
        // Type 2 to type 2 starts its transition at 0. Otherwise the new zone's own start value is
        // used, but only if the types differ or the settings do; two type 4 zones sharing their
        // settings start no transition. The comma expression fills share just before it is tested,
        // and only for equal types.
        if (type == 2 && previousType == 2)
            Camera_fnv_StartTransition(f.camera, 0.0f);
        else if (type != previousType || (Camera_fnb_ZonesShareSettings(f.camera, &share), share == 0))
            Camera_fnv_StartTransition(f.camera, start);
    }
    BindZoneBehaviour(f.camera, 2);
    AI_EvalFunc_AITrackClear_C(3);
}

/// Step 8: what the relation asks for.
void Apply(Change& f, int32_t relation, bool fromNone)
{
    Camera_fnv_ResetRayCache(f.camera);
    CAM_Manager_fn_SetSelectedZone(KeyObject(kManagerKey), AI2C_RefToObject(f.c.mo_CurrentZone));
    switch (relation)
    {
    case 1:
        // The cut places the camera outright, so a blend under way is stopped before slot 2 is
        // handed over.
        Camera_fnv_StopTransition(f.camera);
        BindSlot(2, kCutToZoneKey);
        AI_EvalFunc_AITrackClear_C(3);
        break;
    case 2:
    {
        // The scripted camera belongs to the zone being left, which is mo_PreviousZone by now
        // because Take has already run.
        ZoneVars* previous = ZoneOf(AI2C_RefToObject(f.c.mo_PreviousZone), "Camera_bhv_ChangeZone");
        CAM_Manager_fn_RequestScriptedCamera(KeyObject(kManagerKey),
                                             previous ? AI2C_RefToObject(previous->mo_ScriptedCamera) : nullptr);
        Camera_fnv_StopTransition(f.camera);
        BindSlot(2, kHoldKey);
        AI_EvalFunc_AITrackClear_C(3);
        break;
    }
    case 3: Blend(f, fromNone); break;
    // Slots 2 and 3 keep what they hold. The -1 that Run starts relation with would also land
    // here.
    default:
        Camera_fnv_StopTransition(f.camera);
        ERR_LogPrintf("Camera_bhv_ChangeZone: unknown relation type %d, the transition stops\n", relation);
        break;
    }
}

// Order matters: the manager's locks are checked first, then the candidate is found, the relation
// read, the return rule applied, and only then is the zone taken and the relation carried out.
int Run(Change& f)
{
    // A locked look cancels the change and clears the running track, but a pending rewind goes
    // through regardless.
    if (f.c.mb_AfterRewind == 0 && f.manager->mb_LookLocked != 0)
    {
        AI_EvalFunc_AITrackCurClear_C();
        return AI_Cl_CompiledDone;
    }
    if (f.manager->mi_State == 4) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* next = nullptr;
    bool fromNone = false;
    if (!Candidate(f, next, fromNone)) return AI_Cl_CompiledDone;
    if (!next)
    {
        // Having no candidate normally ends the frame; after a rewind the camera falls back to the
        // zone it had before.
        if (f.c.mb_AfterRewind == 0) return AI_Cl_CompiledDone;
        next = AI2C_RefToObject(f.c.mo_PreviousZone);
        // Without a zone to return to there is nothing to change into: the
        // behaviour waits for a request.
        if (!next)
        {
            ERR_LogPrintf("Camera_bhv_ChangeZone: no previous zone to return to after a rewind\n");
            return AI_Cl_CompiledDone;
        }
        Camera_fnv_SetCurrentZone(f.camera, next);
    }
    OBJ_tdst_GameObject* current = AI2C_RefToObject(f.c.mo_CurrentZone);
    int32_t relation = -1;
    // Read before Take, which replaces the current zone. With no current zone the new one is asked
    // about itself.
    if (next) CAM_Zone_fni_GetRelationType(current ? current : next, &relation, next);
    if (next && next == AI2C_RefToObject(f.c.mo_PreviousZone) && f.c.mb_AfterRewind == 0)
    {
        // Going back needs the actor inside the zone left earlier; otherwise a request is dropped
        // and the current zone stays.
        if (ActorInside(f.actor, next) != Inside::Yes)
        {
            DropCurrentRequest(f);
            return AI_Cl_CompiledDone;
        }
        float delay = 0.0f;
        CAM_Zone_fnf_GetEnterDelay(current, &delay);
        // With a change at time 10 and a delay of 2, the way back opens at 12. Until then the
        // function returns without dropping the request, so it can still be honoured later.
        if (current && AI_EvalFunc_TIMEElapsed_C(f.c.mf_ZoneChangeTime, delay) == 0) return AI_Cl_CompiledDone;
    }
    int32_t locked = 0;
    Camera_fnb_IsHeroInLockedAction(f.camera, &locked);
    // The locked action only protects an existing zone; a camera without one takes the new zone
    // even then.
    if (!(locked == 1 && current)) Take(f, next);
    if (f.c.mb_AfterRewind != 0) EndRewind(f);
    // Skipping Apply here preserves the target camera that Take may have bound to slot 2.
    if (f.c.mb_ZoneJustChanged == 0 || !AI2C_RefToObject(f.c.mo_CurrentZone)) return AI_Cl_CompiledDone;
    Apply(f, relation, fromNone);
    return AI_Cl_CompiledDone;
}
}  // namespace

// Works on the object whose AI is currently running. Without camera variables, a tracked actor or
// a manager it reports done and changes nothing.
int Camera_bhv_ChangeZone()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_bhv_ChangeZone"};
    if (!t) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* actor = AI2C_RefToObject(t.C().mo_TrackedActor);
    ManagerVars* manager = ManagerOf(KeyObject(kManagerKey), "Camera_bhv_ChangeZone");
    if (!actor || !manager) return AI_Cl_CompiledDone;
    Change f{camera, t.C(), manager, actor};
    return Run(f);
}

int Camera_bhv_CutToZone()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_bhv_CutToZone"};
    ManagerVars* manager = ManagerOf(KeyObject(kManagerKey), "Camera_bhv_CutToZone");
    // Manager state 4 holds the cut back, but a missing manager does not, unlike in
    // Camera_bhv_ChangeZone.
    if (!t || (manager && manager->mi_State == 4)) return AI_Cl_CompiledDone;
    CameraVars& c = t.C();
    // A one-time request: the flag is cleared once served. A missing source zone, or one without
    // letterbox, sets the letterbox to 0.
    if (c.mb_CutLetterbox != 0)
    {
        const ZoneVars* source = ZoneOf(AI2C_RefToObject(c.mo_LetterboxSource), "Camera_bhv_CutToZone");
        AI_EvalFunc_WORSetLetterbox_C(source && source->mb_Letterbox != 0 ? kCutLetterbox : 0.0f);
        c.mb_CutLetterbox = 0;
    }
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    MATH_tdst_Vector p{0.0f, 0.0f, 0.0f};
    CAM_Zone_fnv_GetCutPosition(zone, &p);
    Camera_fnv_SetPosition(camera, &p);
    Camera_fnv_ResetRayCache(camera);
    // Speed and settled position are reset along with the position, so no motion from before the
    // cut carries over.
    c.mv_Null944 = c.mv_Null956 = c.mv_AxisSpeed = {0.0f, 0.0f, 0.0f};
    c.mv_SettledPosition = p;
    MATH_tdst_Vector look{1.0f, 1.0f, 1.0f};
    CAM_Zone_fnv_GetLookAtPoint(zone, &look);
    MATH_tdst_Vector d{look.x - p.x, look.y - p.y, look.z - p.z};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // If the look-at point coincides with the position there is no direction to normalise, and the
    // previous sight stays. A difference of (3, 4, 0) has length 5 and gives (0.6, 0.8, 0).
    if (length > 0.0f)
    {
        d = {d.x / length, d.y / length, d.z / length};
        AI_EvalFunc_OBJSetSightUp_C(camera, &d, &kUp);
        c.mv_Sight = d;
    }
    float focale = 0.0f;
    CAM_Zone_fnf_GetFocale(zone, &focale);
    AI_EvalFunc_VIEWSetFocale_C(0, focale);
    Kaelor_fn_ResetMovementState(KeyObject(kHeroKey));
    c.mb_InstantPlacement = 1;
    // Hands over to the zone's follow behaviour at once and returns its result. Without a tracked
    // actor the key is 0 and the cut simply ends.
    const uint32_t key = ZoneBehaviour(camera);
    AI_tdst_Function* follow = key ? KeyFunction(key) : nullptr;
    return follow ? AI_EvalFunc_AITrackCurChangeNow_C(follow) : AI_Cl_CompiledDone;
}

void Camera_fno_GetZoneBehaviour(OBJ_tdst_GameObject* camera, uint32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fno_GetZoneBehaviour"};
    if (!t || !AI2C_RefToObject(t.C().mo_TrackedActor)) return;
    // Types other than 3 and 4, including the -1 of a missing zone, get kFollowZoneKey. Only a
    // missing camera or tracked actor leaves the key at 0.
    const int32_t type = TypeOf(AI2C_RefToObject(t.C().mo_CurrentZone));
    *out = type == 3 ? kFollowFromReferenceKey : type == 4 ? kFreeCamKey : kFollowZoneKey;
}

// Answers 0 when either zone is missing, which Blend treats as a difference.
void Camera_fnb_ZonesShareSettings(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_ZonesShareSettings"};
    if (!t) return;
    const ZoneVars* a = ZoneOf(AI2C_RefToObject(t.C().mo_CurrentZone), "Camera_fnb_ZonesShareSettings");
    const ZoneVars* b = ZoneOf(AI2C_RefToObject(t.C().mo_PreviousZone), "Camera_fnb_ZonesShareSettings");
    if (!a || !b) return;
    float exponent[2], offset[2];
    CAM_Zone_fnf_GetTrajExponent(AI2C_RefToObject(t.C().mo_CurrentZone), &exponent[0]);
    CAM_Zone_fnf_GetTrajExponent(AI2C_RefToObject(t.C().mo_PreviousZone), &exponent[1]);
    CAM_Zone_fnf_GetTrajOffset(AI2C_RefToObject(t.C().mo_CurrentZone), &offset[0]);
    CAM_Zone_fnf_GetTrajOffset(AI2C_RefToObject(t.C().mo_PreviousZone), &offset[1]);
    const bool same = a->mf_TrajMax == b->mf_TrajMax && a->mf_TrajMin == b->mf_TrajMin &&
                      exponent[0] == exponent[1] && offset[0] == offset[1] &&
                      SameBits(a->mf_UseDefaultPlacement, b->mf_UseDefaultPlacement) &&
                      SameBits(a->mf_SwingToDefault, b->mf_SwingToDefault) &&
                      SameBits(a->mf_UseDefaultTrajOnly, b->mf_UseDefaultTrajOnly);
    // The default angle matters only with default placement on and the trajectory-only option off.
    // Testing zone a is enough, because same already requires both fields to match in b. With
    // placement 0, angles 30 and 90 still count as shared.
    const bool angleCounts = a->mf_UseDefaultPlacement != 0.0f && a->mf_UseDefaultTrajOnly == 0.0f;
    *out = same && (!angleCounts || a->mf_DefaultAngle == b->mf_DefaultAngle) ? 1 : 0;
}

void Camera_fnb_IsHeroInLockedAction(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_IsHeroInLockedAction"};
    if (!t) return;
    const int32_t action = t.C().mi_HeroAction;
    *out = HeroSubState(KeyObject(kHeroKey)) == kLockedSubState &&
                   (InRange(action, 253, 255) || InRange(action, 261, 267))
               ? 1
               : 0;
}
