// The camera manager's zone list: the camera zones of the loaded worlds,
// packed from index 0 of mao_Zones, with the selected index and the actor
// the zones make the camera follow. Zones list and unlist themselves; scripts
// force a zone (EnterZone) and release it (LeaveZone). The list holds handles
// only and owns nothing. Also the manager's start and removal functions.
//
// The count word is kept within the array: a full list drops further zones,
// and an entry read outside 0 .. count - 1 names no zone.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <algorithm>
#include <iterator>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "sdk/ERRors/ERRlog.h"

using namespace cam;

namespace
{
// The capacity is taken from the array's own declaration, so resizing mao_Zones moves every bound
// in this file with it.
constexpr int32_t kZoneCapacity = int32_t(std::size(ManagerVars{}.mao_Zones));
constexpr uint32_t kGameStateManagerAlive = 224;
constexpr int32_t kRemovalEvent = 6;

ManagerVars* Manager(OBJ_tdst_GameObject* manager, const char* caller)
{
    return ManagerOf(manager, caller);
}

// Returns -1 for a null zone as well as for an unlisted one. Without the null test, a null zone
// would match an entry whose handle no longer resolves.
int32_t IndexOf(const ManagerVars& m, OBJ_tdst_GameObject* zone)
{
    for (int32_t i = 0; zone && i < ListedZoneCount(m); ++i)
        if (AI2C_RefToObject(m.mao_Zones[i]) == zone) return i;
    return -1;
}

/// Restores the followed actor after a forced zone; the actor stays when
/// none was saved.
void RestoreActor(ManagerVars& m)
{
    if (AI2C_RefToObject(m.mo_PreviousTrackedActor)) m.mo_TrackedActor = m.mo_PreviousTrackedActor;
    // The camera holds its own copy of the tracked actor, so it has to be told each time the
    // manager's value changes.
    if (OBJ_tdst_GameObject* camera = AI2C_RefToObject(m.mo_Camera))
        Camera_fnv_SetTrackedActor(camera, AI2C_RefToObject(m.mo_TrackedActor));
    // Releases the lock set by EnterZone, after which the zone-following behaviour searches for
    // zones again.
    m.mb_LookLocked = 0;
}
}  // namespace

namespace cam
{
int32_t ListedZoneCount(const ManagerVars& m)
{
    return std::clamp(m.mi_ZoneCount, 0, kZoneCapacity);
}

OBJ_tdst_GameObject* ListedZone(const ManagerVars& m, int32_t index)
{
    // Even a valid index can give null, when the stored handle no longer resolves to an object, so
    // callers test the result.
    return index >= 0 && index < ListedZoneCount(m) ? AI2C_RefToObject(m.mao_Zones[index]) : nullptr;
}
}  // namespace cam

// Entries stay unique, which CAM_Manager_fn_RemoveZone relies on, as it takes out one entry per
// call. A zone used as 2 is not listed.
void CAM_Manager_fn_AddZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone)
{
    LayoutTarget<ManagerVars> t(manager, Manager(manager, "CAM_Manager_fn_AddZone"));
    if (!t || !zone) return;
    int32_t usedAs = 0;
    CAM_Zone_fni_GetUsedAs(zone, &usedAs);
    ManagerVars& m = t.V();
    if (usedAs == 2 || IndexOf(m, zone) >= 0) return;
    if (ListedZoneCount(m) >= kZoneCapacity)
    {
        ERR_LogPrintf("CAM_Manager_fn_AddZone: the zone list is full (%d zones), a zone is not listed\n",
                      kZoneCapacity);
        return;
    }
    const int32_t at = ListedZoneCount(m);
    // The new entry goes right behind the last one: with three zones listed it lands at index 3
    // and the count becomes 4.
    m.mao_Zones[at] = AI_ObjectToValue(zone);
    m.mi_ZoneCount = at + 1;
}

void CAM_Manager_fn_RemoveZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone)
{
    LayoutTarget<ManagerVars> t(manager, Manager(manager, "CAM_Manager_fn_RemoveZone"));
    if (!t || !zone) return;
    ManagerVars& m = t.V();
    // Done before the list lookup because EnterZone can store a return zone without checking that
    // it is listed. A zone going away must not stay as the place to return to.
    if (AI2C_RefToObject(m.mo_ReturnZone) == zone) m.mo_ReturnZone = 0;
    const int32_t i = IndexOf(m, zone);
    if (i < 0) return;
    // The camera drops its request and its history entry for the zone while the zone is still
    // listed.
    if (OBJ_tdst_GameObject* camera = AI2C_RefToObject(m.mo_Camera))
    {
        Camera_fnv_RemoveZoneRequest(camera, zone, 1);
        Camera_fnv_ForgetZone(camera, zone);
    }
    const int32_t last = ListedZoneCount(m) - 1;
    // The last entry fills the gap, so the list stays packed but its order changes: removing B
    // from A B C D leaves A D C. If the removed zone is itself last, its slot is just zeroed.
    m.mao_Zones[i] = i < last ? m.mao_Zones[last] : 0;
    m.mao_Zones[last] = 0;
    m.mi_ZoneCount = last;
}

// The selection is stored as an index, so only a listed zone can be selected; any other leaves the
// selection unchanged.
void CAM_Manager_fn_SetSelectedZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone)
{
    LayoutTarget<ManagerVars> t(manager, Manager(manager, "CAM_Manager_fn_SetSelectedZone"));
    if (!t || !zone) return;
    const int32_t i = IndexOf(t.V(), zone);
    if (i >= 0) t.V().mi_SelectedZone = i;
}

// Forces a zone while the manager follows zones (state 1) and ignores the call in any other state.
// What it saves here, the return zone and the previous actor, is what CAM_Manager_fn_LeaveZone
// uses to undo it.
void CAM_Manager_fn_EnterZone(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject* zone, int32_t /*unused*/)
{
    LayoutTarget<ManagerVars> t(manager, Manager(manager, "CAM_Manager_fn_EnterZone"));
    if (!t || !zone || t.V().mi_State != 1) return;
    ManagerVars& m = t.V();
    ZoneVars* z = ZoneOf(zone, "CAM_Manager_fn_EnterZone");
    // Must run before the new zone is selected; afterwards the selected index would name the
    // forced zone and the old one would be lost.
    m.mo_ReturnZone = z && z->mb_IsReturnZone != 0 ? AI_ObjectToValue(zone)
                                                     : AI_ObjectToValue(ListedZone(m, m.mi_SelectedZone));
    CAM_Manager_fn_SetSelectedZone(manager, zone);
    m.mo_PreviousTrackedActor = m.mo_TrackedActor;
    uint32_t actor = 0;
    CAM_Zone_fno_GetActor(zone, &actor);
    m.mo_TrackedActor = actor;
    OBJ_tdst_GameObject* camera = AI2C_RefToObject(m.mo_Camera);
    // A zone with its own actor steers the camera by changing whom it follows, so neither the lock
    // nor a direct zone change is needed.
    if (AI2C_RefToObject(actor))
    {
        if (camera) Camera_fnv_SetTrackedActor(camera, AI2C_RefToObject(actor));
        return;
    }
    m.mo_TrackedActor = m.mo_PreviousTrackedActor;
    // With no actor to follow, the forced zone itself must hold the camera. The lock stops the
    // zone search in CAM_Manager_bhv_FollowZones, which would otherwise choose another zone.
    m.mb_LookLocked = 1;
    OBJ_tdst_GameObject* selected = ListedZone(m, m.mi_SelectedZone);
    // The selected zone is passed as both target and source because Camera_fnv_ChangeZone cuts
    // only when it has a source.
    if (camera && selected) Camera_fnv_ChangeZone(camera, selected, selected, 1);
}

// Undoes EnterZone. A nonzero keep restores the selection and the actor but does not order the
// camera to change zone.
void CAM_Manager_fn_LeaveZone(OBJ_tdst_GameObject* manager, int32_t keep)
{
    LayoutTarget<ManagerVars> t(manager, Manager(manager, "CAM_Manager_fn_LeaveZone"));
    if (!t) return;
    ManagerVars& m = t.V();
    OBJ_tdst_GameObject* back = AI2C_RefToObject(m.mo_ReturnZone);
    if (!back)
    {
        RestoreActor(m);
        return;
    }
    // Read before the selection moves back, since it becomes the source zone of the change below.
    OBJ_tdst_GameObject* old = ListedZone(m, m.mi_SelectedZone);
    CAM_Manager_fn_SetSelectedZone(manager, back);
    RestoreActor(m);
    OBJ_tdst_GameObject* camera = AI2C_RefToObject(m.mo_Camera);
    OBJ_tdst_GameObject* selected = ListedZone(m, m.mi_SelectedZone);
    // No cut is forced here: the change cuts if the old zone's relation to the selected one is 1
    // and otherwise goes through the zone-change behaviour.
    if (keep == 0 && camera && selected) Camera_fnv_ChangeZone(camera, selected, old, 0);
}

// Gives the first listed zone of type 4, or 0 when there is none or the manager has no layout.
void CAM_Manager_fnv_FindFreeCamZone(OBJ_tdst_GameObject* manager, uint32_t* out)
{
    *out = 0;
    LayoutTarget<ManagerVars> t(manager, Manager(manager, "CAM_Manager_fnv_FindFreeCamZone"));
    for (int32_t i = 0; t && i < ListedZoneCount(t.V()); ++i)
    {
        OBJ_tdst_GameObject* zone = ListedZone(t.V(), i);
        int32_t type = 0;
        if (zone) CAM_Zone_fni_GetZoneType(zone, &type);
        if (zone && type == 4)
        {
            *out = AI_ObjectToValue(zone);
            return;
        }
    }
}

// ---------------------------------------------------------------- start and removal
int CAM_Manager_trk_Start()
{
    OBJ_tdst_GameObject* manager = AI_gpst_CurrentGameObject;
    ManagerVars* m = Manager(manager, "CAM_Manager_trk_Start");
    AI_EvalFunc_MSGEnable_C(manager);
    AI_EvalFunc_AISetOrder_C(manager, 30);
    if (!m) return AI_Cl_CompiledDone;
    // A restart empties the list: the count goes with the entries.
    std::fill(std::begin(m->mao_Zones), std::end(m->mao_Zones), 0u);
    m->mi_ZoneCount = 0;
    m->mi_ZoneCursor = 0;
    if (manager != KeyObject(kManagerKey))
        ERR_LogPrintf("CAM_Manager_trk_Start: a camera manager other than 0x%08x started\n", kManagerKey);
    // This word marks the manager as present; CAM_Manager_evt_Removed sets it back to 0.
    SetWordOf(KeyObject(kGameStateObjectKey), kGameStateManagerAlive, 1);
    return AI_Cl_CompiledDone;
}

int CAM_Manager_trk_StartCamera()
{
    OBJ_tdst_GameObject* manager = AI_gpst_CurrentGameObject;
    ManagerVars* m = Manager(manager, "CAM_Manager_trk_StartCamera");
    if (!m) return AI_Cl_CompiledDone;
    if (OBJ_tdst_GameObject* camera = AI2C_RefToObject(m->mo_Camera))
        Camera_fnv_SetTrackedActor(camera, AI2C_RefToObject(m->mo_TrackedActor));
    // The manager registers the event on itself, so its removal runs the function that clears the
    // alive word.
    if (AI_tdst_Function* removed = KeyFunction(kManagerRemovedKey))
        AI_EvalFunc_AIRegisterEvent_C(manager, manager, kRemovalEvent, removed);
    // Slot 0 takes in state requests while slot 2 runs the behaviour of the current state,
    // beginning with the wait.
    BindSlot(0, kManagerStateRequestsKey);
    BindSlot(2, kManagerWaitKey);
    return AI_Cl_CompiledDone;
}

int CAM_Manager_evt_Removed()
{
    SetWordOf(KeyObject(kGameStateObjectKey), kGameStateManagerAlive, 0);
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- camera side
void Camera_fnv_SetTrackedActor(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* actor)
{
    CameraTarget t{camera, "Camera_fnv_SetTrackedActor"};
    if (!t) return;
    // Objects are compared, not handles, so a value that already names the actor is left
    // untouched. A null actor is stored as 0.
    if (AI2C_RefToObject(t.C().mo_TrackedActor) != actor) t.C().mo_TrackedActor = actor ? AI_ObjectToValue(actor) : 0;
}

void Camera_fnv_ForgetZone(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* zone)
{
    CameraTarget t{camera, "Camera_fnv_ForgetZone"};
    if (!t || !zone) return;
    uint32_t* history = t.C().mao_ZoneHistory;
    uint32_t* end = history + std::size(t.C().mao_ZoneHistory);
    uint32_t* at = std::find_if(history, end, [&](uint32_t ref) { return AI2C_RefToObject(ref) == zone; });
    if (at == end) return;
    // Closes the gap and keeps the order, so A B C D without B becomes A C D 0. The forward copy
    // is valid for the overlapping ranges because the destination lies before the source.
    std::copy(at + 1, end, at);
    end[-1] = 0;
}

void Camera_fnv_ChangeZone(OBJ_tdst_GameObject* camera, OBJ_tdst_GameObject* to, OBJ_tdst_GameObject* from,
                           int32_t forceCut)
{
    CameraTarget t{camera, "Camera_fnv_ChangeZone"};
    if (!t) return;
    // Without a source zone the relation is not asked for, and the change goes through the
    // zone-change behaviour even when forceCut is set.
    int32_t relation = 0;
    if (from) CAM_Zone_fni_GetRelationType(from, &relation, to);
    if (from && (relation == 1 || forceCut != 0))
    {
        // On a cut the new zone becomes current at once, and the manager's selection is moved
        // along so that both name the same zone.
        Camera_fnv_SetCurrentZone(camera, to);
        t.C().mo_LetterboxSource = AI_ObjectToValue(from);
        CAM_Manager_fn_SetSelectedZone(KeyObject(kManagerKey), to);
        t.C().mb_CutLetterbox = 1;
        BindSlot(2, kCombatHandOverKey);
    }
    else
        BindSlot(2, kZoneChangeKey);
    // Slot 3 is where a pending request binds its own zone change; clearing it keeps a second
    // change from running beside the one just put on slot 2.
    AI_EvalFunc_AITrackClear_C(3);
}
