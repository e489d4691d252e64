// Steps the zone follow behaviours share: the speed set of the frame, the
// target offset's blend and the zone's look offset.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <algorithm>

#include "ai/AIhandles.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"

namespace cam
{
namespace
{
// Makes the per-frame choices that the follow behaviours have in common, with their state held in
// CameraVars. NoteTargetOffset starts the offset timer and BlendTargetOffset reads and clears it,
// so a behaviour calls them in that order each frame. ChooseFollowSpeeds likewise both reads and
// closes the moving-speed window, whose length is the 5 s below.
constexpr float kMoveWindow = 5.0f;

bool Same(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
}  // namespace

FollowSpeeds ChooseFollowSpeeds(CameraVars& c, OBJ_tdst_GameObject* zone, bool targetMoved)
{
    const bool inWindow = AI_EvalFunc_TIMEElapsed_C(c.mf_MoveWindowStart, kMoveWindow) == 0;
    FollowSpeeds s{};
    if (targetMoved && inWindow)
    {
        CAM_Zone_fnv_GetMoveSpeed(zone, &s.limits);
        CAM_Zone_fnf_GetMoveAccel(zone, &s.accel);
    }
    else
    {
        // Moving the start back by the window's length closes the window early: a start of 100 at
        // time 102 becomes 95, already 7 s old. Later movement gets the still speeds until the
        // start is set anew.
        if (!targetMoved && inWindow) c.mf_MoveWindowStart -= kMoveWindow;
        CAM_Zone_fnv_GetStillSpeed(zone, &s.limits);
        CAM_Zone_fnf_GetStillAccel(zone, &s.accel);
    }
    c.mv_ZoneAxisSpeedLimits = s.limits;
    return s;
}

void NoteTargetOffset(CameraVars& c, const MATH_tdst_Vector& offset, bool store)
{
    if (Same(offset, c.mv_LastTargetOffset)) return;
    if (store) c.mv_LastTargetOffset = offset;
    // A time of 0 means that no blend is being timed; keeping an earlier time stops repeated calls
    // from restarting the blend.
    if (c.mf_OffsetChangeTime == 0.0f) c.mf_OffsetChangeTime = AI_EvalFunc_TIMEGet_C();
}

MATH_tdst_Vector BlendTargetOffset(CameraVars& c, OBJ_tdst_GameObject* zone, const MATH_tdst_Vector& offset)
{
    float b = 1.0f;
    if (c.mb_InstantPlacement == 0)
    {
        float time = 0.0f;
        CAM_Zone_fnf_GetOffsetBlendTime(zone, &time, c.mf_DefaultOffsetBlendTime);
        // A blend time of 0 or less completes the blend at once.
        b = time > 0.0f ? std::clamp((AI_EvalFunc_TIMEGet_C() - c.mf_OffsetChangeTime) / time, 0.0f, 1.0f) : 1.0f;
    }
    const MATH_tdst_Vector& last = c.mv_LastTargetOffset;
    // With a blend time of 2 s, 0.5 s after the change, an x going from 0 to 1 stands at 0.25.
    const MATH_tdst_Vector now{last.x + (offset.x - last.x) * b, last.y + (offset.y - last.y) * b,
                               last.z + (offset.z - last.z) * b};
    if (b == 1.0f && !Same(last, offset))
    {
        // Until here the last offset stayed the blend's starting point; clearing the time lets the
        // next change start its own blend.
        c.mv_LastTargetOffset = offset;
        c.mf_OffsetChangeTime = 0.0f;
    }
    return now;
}

MATH_tdst_Vector LookOffset(CameraVars& c, OBJ_tdst_GameObject* zone, MATH_tdst_Vector offset)
{
    const ZoneVars* z = ZoneOf(zone, "LookOffset");
    if (z && z->mb_AimOffsetLocal != 0)
        offset = AI_EvalFunc_MATHLocalToWorldVector_C(AI2C_RefToObject(c.mo_TrackedActor), &offset);
    return offset;
}

MATH_tdst_Vector CameraStick(const CameraVars& c)
{
    return VectorElementOf(KeyObject(kGlobalObjectKey), nb::kGlobalCameraStick, c.mi_PadIndex);
}

void ApplyZoneFocale(OBJ_tdst_GameObject* camera, const CameraVars& c, OBJ_tdst_GameObject* zone)
{
    if (c.mb_InstantPlacement != 1) return Camera_fnv_UpdateFocale(camera);
    float focale = 0.0f;
    CAM_Zone_fnf_GetFocale(zone, &focale);
    AI_EvalFunc_VIEWSetFocale_C(0, focale);
}

void TakeZoneRequests(OBJ_tdst_GameObject* camera)
{
    int32_t requested = 0;
    Camera_fnb_HasZoneRequest(camera, &requested);
    if (requested == 1) BindSlot(3, kZoneChangeKey);
}
}  // namespace cam
