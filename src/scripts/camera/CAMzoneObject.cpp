// A camera zone's own script: its start (reference data, bounds), its
// registration on the camera manager's list, the message handler through
// which other scripts list, unlist, enter and leave it, and the zone
// procedures the camera sequences and the camera call.
//
// Messages: 110 lists the zone, 111 unlists it for good (mb_Registered
// cleared); (7, 5) takes it off around an outside reset and (7, 6) puts it
// back; (2, 206) and (2, 207) force and release it.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "sdk/ERRors/ERRlog.h"

using namespace cam;

namespace
{
// Register and message (7, 5) must name the same event, or the handler would not be taken off
// again.
constexpr int32_t kRemovalEvent = 6;
constexpr int32_t kDetectFlag = 0x4000;
constexpr uint32_t kSequenceLetterbox = 48, kSequenceLetterboxMode = 144;
// While this word of the game state object is zero, CAM_Zone_fnv_OnRemove leaves the manager's
// list alone.
constexpr uint32_t kGameStateManagerAlive = 224;

ZoneVars* Zone(OBJ_tdst_GameObject* zone, const char* caller)
{
    return ZoneOf(zone, caller);
}

OBJ_tdst_GameObject* Manager()
{
    return KeyObject(kManagerKey);
}

/// Runs the registered function of the key now; its status when it does
/// not answer 1000.
int32_t Execute(uint32_t key)
{
    return AI_EvalFunc_AIExecute_C(KeyFunction(key));
}

/// Handles one message; a status other than 1000 ends the frame.
int32_t Handle(OBJ_tdst_GameObject* zone, ZoneVars& z, const AI_tdst_Message& m)
{
    // Unknown ids are ignored and report done. Only the functions run for (7, 5) and (7, 6) can
    // bring back another status.
    switch (m.l_Id)
    {
    case 110: CAM_Manager_fn_AddZone(Manager(), zone); break;
    case 111:
        CAM_Manager_fn_RemoveZone(Manager(), zone);
        // Register, OnRemove and Unregister all test this flag, so once it is cleared a later (7,
        // 6) does not list the zone again.
        z.mb_Registered = 0;
        break;
    case 7:
        if (m.l_Int1 == 3) AI_EvalFunc_MSGClearAll_C(zone);
        if (m.l_Int1 == 5)
        {
            // The event goes first, so that the handler run by hand below is not run a second time
            // by a removal during the reset.
            AI_EvalFunc_AIUnregisterEvent_C(zone, zone, kRemovalEvent, KeyFunction(kZoneOnRemoveKey));
            if (const int32_t s = Execute(kZoneOnRemoveKey); s != AI_Cl_CompiledDone) return s;
            // Recorded only after the removal has completed: an early return above leaves the step
            // as it was.
            z.mi_ReloadStep = 5;
        }
        if (m.l_Int1 == 6)
        {
            // Registration needs a preceding (7, 5). The sequence 5, 6, 6 registers once, since
            // the second 6 finds the step already at 6.
            if (z.mi_ReloadStep == 5)
                if (const int32_t s = Execute(kZoneRegisterKey); s != AI_Cl_CompiledDone) return s;
            z.mi_ReloadStep = 6;
        }
        break;
    case 2:
        if (m.l_Int1 == 206) CAM_Manager_fn_EnterZone(Manager(), zone, 0);
        // The manager is not told which zone is released; only the keep argument is passed, here
        // 0.
        if (m.l_Int1 == 207) CAM_Manager_fn_LeaveZone(Manager(), 0);
        break;
    default: break;
    }
    return AI_Cl_CompiledDone;
}
}  // namespace

// ---------------------------------------------------------------- registered functions
int CAM_Zone_trk_Init()
{
    OBJ_tdst_GameObject* zone = AI_gpst_CurrentGameObject;
    ZoneVars* z = Zone(zone, "CAM_Zone_trk_Init");
    if (!z) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* reference = AI2C_RefToObject(z->mo_Reference);
    // Types 2 and 3 need their reference, whose own position in local space and sight are stored
    // here at the start. Type 4 may do without one; any other case is logged.
    if ((z->mi_ZoneType == 2 || z->mi_ZoneType == 3) && reference)
    {
        const MATH_tdst_Vector at = PosOf(reference);
        z->mv_ReferenceLocalPos = AI_EvalFunc_MATHWorldToLocalVector_C(reference, &at);
        z->mv_ReferenceSight = SightOf(reference);
    }
    else if (z->mi_ZoneType != 4)
    {
        ERR_LogPrintf("CAM_Zone_trk_Init: a zone of type %d without its reference object\n", z->mi_ZoneType);
        AI_EvalFunc_AITrackClear_C(2);
    }
    // Reached after the warning too, so a zone with a missing reference still gets its message
    // handler.
    BindSlot(0, kZoneProcessMessagesKey);
    AI_EvalFunc_AITrackClear_C(2);
    return AI_Cl_CompiledDone;
}

int CAM_Zone_trk_ProcessMessages()
{
    OBJ_tdst_GameObject* zone = AI_gpst_CurrentGameObject;
    ZoneVars* z = Zone(zone, "CAM_Zone_trk_ProcessMessages");
    if (!z) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(zone) > 0)
    {
        // Copied by value, because message (7, 3) clears the queue while Handle is still testing
        // the fields of this message.
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(zone);
        // An early return leaves the remaining messages queued for a later call and skips the flag
        // update after the loop.
        if (const int32_t s = Handle(zone, *z, m); s != AI_Cl_CompiledDone) return s;
    }
    AI_EvalFunc_OBJSetDesignFlags_C(zone, kDetectFlag, 0);
    return AI_Cl_CompiledDone;
}

int CAM_Zone_trk_ComputeBounds()
{
    OBJ_tdst_GameObject* zone = AI_gpst_CurrentGameObject;
    // Done before the variables are looked up, so messages and order are set even if the lookup
    // fails.
    AI_EvalFunc_MSGEnable_C(zone);
    AI_EvalFunc_AISetOrder_C(zone, 32);
    ZoneVars* z = Zone(zone, "CAM_Zone_trk_ComputeBounds");
    if (!z) return AI_Cl_CompiledDone;
    const MATH_tdst_Vector at = PosOf(zone), lo = AI_EvalFunc_COLGetBVMin_C(zone),
                           hi = AI_EvalFunc_COLGetBVMax_C(zone);
    // The bounding volume's corners are offsets from the zone's position: at x = 100 with corners
    // -5 and 5 the box runs from 95 to 105. The result is stored in world space, so it does not
    // follow a zone that moves later. ClampToBox adds the margin itself.
    z->mv_BoxMin = {at.x + lo.x, at.y + lo.y, at.z + lo.z};
    z->mv_BoxMax = {at.x + hi.x, at.y + hi.y, at.z + hi.z};
    // Collision zone 2 is the one ActorInside intersects for mode 1.
    if (z->mi_DetectMode == 1) AI_EvalFunc_COLSetZoneTag_C(zone, 2, 32);
    return AI_Cl_CompiledDone;
}

int CAM_Zone_fnv_Register()
{
    OBJ_tdst_GameObject* zone = AI_gpst_CurrentGameObject;
    ZoneVars* z = Zone(zone, "CAM_Zone_fnv_Register");
    if (!z) return AI_Cl_CompiledDone;
    if (z->mb_Registered != 0) CAM_Manager_fn_AddZone(Manager(), zone);
    // Registered whether or not the zone was listed, since OnRemove checks mb_Registered itself.
    if (AI_tdst_Function* onRemove = KeyFunction(kZoneOnRemoveKey))
        AI_EvalFunc_AIRegisterEvent_C(zone, zone, kRemovalEvent, onRemove);
    return AI_Cl_CompiledDone;
}

int CAM_Zone_fnv_OnRemove()
{
    OBJ_tdst_GameObject* zone = AI_gpst_CurrentGameObject;
    ZoneVars* z = Zone(zone, "CAM_Zone_fnv_OnRemove");
    // Unregister makes the same removal without asking the game state object.
    if (z && z->mb_Registered != 0 && WordOf(KeyObject(kGameStateObjectKey), kGameStateManagerAlive) != 0)
        CAM_Manager_fn_RemoveZone(Manager(), zone);
    return AI_Cl_CompiledDone;
}

int CAM_Zone_fnv_Unregister()
{
    OBJ_tdst_GameObject* zone = AI_gpst_CurrentGameObject;
    ZoneVars* z = Zone(zone, "CAM_Zone_fnv_Unregister");
    if (z && z->mb_Registered != 0) CAM_Manager_fn_RemoveZone(Manager(), zone);
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- procedures
void CAM_Zone_fnv_Enter(OBJ_tdst_GameObject* zone, OBJ_tdst_GameObject* caller, int32_t flag)
{
    LayoutTarget<ZoneVars> t(zone, Zone(zone, "CAM_Zone_fnv_Enter"));
    if (!t) return;
    const int32_t mode = WordOf(caller, kSequenceLetterboxMode);
    // Set before the manager is called, so whatever reads the flag during the entry sees it. Modes
    // 1 and 3 set the letterbox here, while Leave clears it for modes with bit 2: mode 1 only
    // sets, mode 2 only clears, mode 3 does both.
    if (caller && (mode == 1 || mode == 3)) t.V().mb_Letterbox = 1;
    CAM_Manager_fn_EnterZone(Manager(), zone, flag);
}

void CAM_Zone_fnv_Leave(OBJ_tdst_GameObject* zone, OBJ_tdst_GameObject* caller, int32_t set, int32_t keep)
{
    LayoutTarget<ZoneVars> t(zone, Zone(zone, "CAM_Zone_fnv_Leave"));
    if (!t) return;
    // With set non-zero the zone takes over the caller's letterbox state, reduced to 0 or 1. With
    // set zero the flag can only be cleared, and only if the caller's mode asks for it. Without a
    // caller it stays as it is.
    if (caller && set != 0) t.V().mb_Letterbox = WordOf(caller, kSequenceLetterbox) != 0 ? 1 : 0;
    if (caller && set == 0 && (WordOf(caller, kSequenceLetterboxMode) & 2) != 0) t.V().mb_Letterbox = 0;
    CAM_Manager_fn_LeaveZone(Manager(), keep);
}

void CAM_Zone_fni_GetRelationType(OBJ_tdst_GameObject* zone, int32_t* out, OBJ_tdst_GameObject* other)
{
    *out = 0;
    LayoutTarget<ZoneVars> t(zone, Zone(zone, "CAM_Zone_fni_GetRelationType"));
    if (!t) return;
    const ZoneVars& z = t.V();
    *out = z.mi_DefaultRelation;
    // The two arrays run in parallel: slot i of mai_Relation belongs to slot i of
    // mao_RelatedZones, and the first match wins. A null or unlisted zone gets the default
    // relation.
    for (size_t i = 0; other && i < std::size(z.mao_RelatedZones); ++i)
        if (AI2C_RefToObject(z.mao_RelatedZones[i]) == other)
        {
            *out = z.mai_Relation[i];
            // The unknown value is logged but still returned, so callers must cope with 4 and
            // above.
            if (*out >= 4) ERR_LogPrintf("CAM_Zone_fni_GetRelationType: unknown relation type %d\n", *out);
            return;
        }
}

void CAM_Zone_fno_GetActor(OBJ_tdst_GameObject* zone, uint32_t* out)
{
    *out = 0;
    if (ZoneVars* z = Zone(zone, "CAM_Zone_fno_GetActor")) *out = z->mo_Actor;
}

void CAM_Zone_fni_GetUsedAs(OBJ_tdst_GameObject* zone, int32_t* out)
{
    *out = 0;
    if (ZoneVars* z = Zone(zone, "CAM_Zone_fni_GetUsedAs")) *out = z->mi_ZoneUsedAs;
}

void CAM_Zone_fnf_GetEnterDelay(OBJ_tdst_GameObject* zone, float* out)
{
    *out = 0.0f;
    if (ZoneVars* z = Zone(zone, "CAM_Zone_fnf_GetEnterDelay")) *out = z->mf_EnterDelay;
}

void CAM_Zone_fnv_GetCutPosition(OBJ_tdst_GameObject* zone, MATH_tdst_Vector* out)
{
    *out = {0.0f, 0.0f, 0.0f};
    ZoneVars* z = Zone(zone, "CAM_Zone_fnv_GetCutPosition");
    // Types outside this range leave the zero vector in place.
    if (z && InRange(z->mi_ZoneType, 2, 4)) *out = PosOf(AI2C_RefToObject(z->mo_Reference));
}

void CAM_Zone_fnv_DebugDisplay(OBJ_tdst_GameObject* /*zone*/)
{
    // Debug lines of the relations: nothing is drawn.
}

void CAM_Zone_fni_GetRelationColour(OBJ_tdst_GameObject* /*zone*/, int32_t* out, int32_t relation)
{
    // The default covers relation 0 as well as unknown values that GetRelationType lets through.
    switch (relation)
    {
    case 1: *out = AI_EvalFunc_MATColorFromBytes_C(255, 0, 255, 0); break;
    case 2: *out = AI_EvalFunc_MATColorFromBytes_C(64, 64, 0, 0); break;
    case 3: *out = AI_EvalFunc_MATColorFromBytes_C(0, 255, 64, 0); break;
    default: *out = AI_EvalFunc_MATColorFromBytes_C(255, 255, 255, 0); break;
    }
}
