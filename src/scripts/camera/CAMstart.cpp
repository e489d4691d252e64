// The Camera's small registered functions: its start (view 0, microphone,
// removal handler), the removal handler, the track clear, the behaviour that
// runs while time is rewound, the hold of camera mode 4, and two debug
// tracks whose output is not displayed.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFview.h"
#include "engine/WORld/WORworld.h"
#include "sdk/ERRors/ERRlog.h"

using namespace cam;

namespace
{
constexpr uint32_t kRemovedKey = 0x5500003cu;
constexpr int32_t kCameraRemovalEvent = 6;
constexpr int32_t kSelfMessage = 110;

// Both the table pointer and the count are tested, so a world with an empty view table is refused
// just like no world at all.
bool HasView0()
{
    const WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    return world && world->pst_Views && world->ul_NbViews > 0;
}

/// The four corner directions of the view; the debug drawing takes them
/// and draws nothing.
void FrustumCorners(OBJ_tdst_GameObject* camera, MATH_tdst_Vector corners[4])
{
    const MATH_tdst_Vector sight = SightOf(camera);
    const float focale = AI_EvalFunc_VIEWGetFocale_C(0);
    const MATH_tdst_Vector axes[4] = {{1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};
    for (int i = 0; i < 4; ++i) corners[i] = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&sight, &axes[i], focale);
}
}  // namespace

int Camera_trk_Start()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_trk_Start"};
    if (!t) return AI_Cl_CompiledDone;
    // The test comes before the first call that changes anything, so a refused start leaves the
    // message, view, microphone and removal event untouched.
    if (!HasView0())
    {
        ERR_LogPrintf("Camera_trk_Start: the world has no view 0; the camera is not started\n");
        return AI_Cl_CompiledDone;
    }
    AI_EvalFunc_MSGSendId_C(camera, kSelfMessage, 0);
    AI_EvalFunc_VIEWSetFocale_C(0, t.C().mf_DefaultFocale);
    AI_EvalFunc_VIEWSetCamera_C(camera, 0);
    AI_EvalFunc_SNDSetMicrophoneObject_C(camera);
    AI_EvalFunc_SNDSetMicrophoneOrientation_C(camera);
    // The removal event is registered only when the key resolves to a function. Without one the
    // start still completes, but no handler is set here to release the microphone.
    if (AI_tdst_Function* removed = KeyFunction(kRemovedKey))
        AI_EvalFunc_AIRegisterEvent_C(camera, camera, kCameraRemovalEvent, removed);
    return AI_Cl_CompiledDone;
}

// Releases both microphone links that Camera_trk_Start set, by passing null. The view's camera and
// focale are left as they are.
int Camera_evt_Removed()
{
    AI_EvalFunc_SNDSetMicrophoneObject_C(nullptr);
    AI_EvalFunc_SNDSetMicrophoneOrientation_C(nullptr);
    return AI_Cl_CompiledDone;
}

int Camera_trk_ClearBehaviours()
{
    AI_EvalFunc_AITrackClear_C(2);
    AI_EvalFunc_AITrackClear_C(3);
    return AI_Cl_CompiledDone;
}

int Camera_bhv_Rewind()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_bhv_Rewind"};
    if (!t) return AI_Cl_CompiledDone;
    CameraVars& c = t.C();
    c.mb_AfterRewind = 1;
    MATH_tdst_Vector head = PosOf(KeyObject(kHeroKey));
    // The hero is measured at a point 1.5 above its position. A camera within 0.2 of that point
    // passes 0 to Camera_fnv_ShowHero, and one further away passes 1.
    head.z += 1.5f;
    const MATH_tdst_Vector at = PosOf(camera);
    Camera_fnv_ShowHero(camera, MATH_f_Distance(&at, &head) > 0.2f ? 1 : 0);
    if (c.mf_FocalCopy != c.mf_Focal)
    {
        // The weight grows with unscaled time while the copy is itself moved each frame, so the
        // approach speeds up. From 1.0 toward 2.0 with frames of 0.1 s, the weights 0.1, 0.2 and
        // 0.3 give 1.1, 1.28 and 1.496.
        c.mf_FocalBlend += UnscaledFrameTime();
        // A weight above 1 would carry the lerp past mf_Focal.
        if (c.mf_FocalBlend > 1.0f) c.mf_FocalBlend = 1.0f;
        c.mf_FocalCopy = AI_EvalFunc_MATHLerp_C(c.mf_FocalCopy, c.mf_Focal, c.mf_FocalBlend);
    }
    else
        c.mf_FocalBlend = 0.0f;
    AI_EvalFunc_VIEWSetFocale_C(0, c.mf_FocalCopy);
    return AI_Cl_CompiledDone;
}

// Clearing mb_ZoneJustChanged also means that Camera_fnv_UpdateTargetList no longer takes a zone
// change as a reason to copy the combat values again. Both writes come before the mode is applied.
int Camera_bhv_Hold()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_bhv_Hold"};
    if (!t) return AI_Cl_CompiledDone;
    t.C().mv_Sight = {0.0f, 0.0f, 0.0f};
    t.C().mb_ZoneJustChanged = 0;
    Camera_fnv_ApplyMode(camera, 2);
    return AI_Cl_CompiledDone;
}

void Camera_fnb_IsDebugSeen(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_IsDebugSeen"};
    if (t) *out = t.C().mb_DebugSeen != 0 ? 1 : 0;
}

void Camera_fnv_DrawFrustum(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_DrawFrustum"};
    if (!t) return;
    MATH_tdst_Vector corners[4];
    FrustumCorners(camera, corners);
}

int Camera_trk_DebugFrustum()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_trk_DebugFrustum"};
    // Only the value 1 draws; other non-zero values do not.
    if (t && t.C().mb_DrawFrustum == 1) Camera_fnv_DrawFrustum(camera);
    return AI_Cl_CompiledDone;
}

int Camera_trk_DebugChecks()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_trk_DebugChecks"};
    if (!t) return AI_Cl_CompiledDone;
    if (t.C().mb_DrawFrustum == 1) Camera_fnv_DrawFrustum(camera);
    int32_t seen = 0;
    Camera_fnb_IsDebugSeen(camera, &seen);
    // This is a latch: the first request sets mb_DebugSeen, and dropping the request does not
    // clear it here.
    if (t.C().mb_DebugRequest != 0 && !seen) t.C().mb_DebugSeen = 1;
    return AI_Cl_CompiledDone;
}
