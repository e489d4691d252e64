// The free camera behaviour (camera mode 1 in free camera zones, zone type
// 4). The camera stands on the zone's trajectory behind the hero at the
// distance 8 + mf_TrajPos: the player turns it with the camera stick's x and
// moves it along the trajectory with its y; it follows the hero's height in
// steps, turns by itself to keep the view free, and eases into place through
// the position transition. Each frame runs in three stages sharing one frame
// context (CAMfree.h): this file holds the entry, the frame start and the
// instant and forced placements.

#include "scripts/camera/CAMfree.h"

#include <cmath>

#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"

namespace cam::freecam
{
namespace
{
constexpr float kDegrees = 0.017453f;
constexpr int32_t kFreeZoneType = 4, kHangState = 7;
constexpr uint32_t kGameStateXInverted = 16;

void ReadZone(Frame& f)
{
    f.max = f.z.mf_TrajMax;
    f.min = f.z.mf_TrajMin;
    f.top = f.max - 0.2f;
    f.useDefault = FloatFlag(f.z.mf_UseDefaultPlacement);
    f.swing = FloatFlag(f.z.mf_SwingToDefault);
    f.defaultTrajOnly = FloatFlag(f.z.mf_UseDefaultTrajOnly);
    f.defaultPos = AI_EvalFunc_MATHClamp_C(f.z.mf_DefaultTrajPos, f.min, f.top);
    const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector axis = AI_EvalFunc_MATHLocalToWorldVector_C(f.zone, &x);
    f.defaultDir = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&axis, &kUp, f.z.mf_DefaultAngle * kDegrees);
    f.inverted = WordOf(KeyObject(kGameStateObjectKey), kGameStateXInverted) != 0;
}

bool TracksMainActor(const CameraVars& c)
{
    // The reference must name main actor 0's object itself: the constant
    // 1, which the language also reads as that actor, does not match.
    OBJ_tdst_GameObject* main = AI_EvalFunc_AIGetMainActor_C(0);
    return c.mo_TrackedActor != 0 && main && c.mo_TrackedActor == AI_ObjectToValue(main);
}

void NoteOffsetChange(Frame& f)
{
    MATH_tdst_Vector t;
    Camera_fnv_GetTargetOffset(f.camera, &t, &f.c.mv_DefaultTargetOffset);
    if (AI2C_VectorsEqual(&t, &f.c.mv_LastTargetOffset)) return;
    f.c.mv_LastTargetOffset = t;
    f.changed = true;
    if (f.c.mf_OffsetChangeTime == 0.0f) f.c.mf_OffsetChangeTime = AI_EvalFunc_TIMEGet_C();
}

/// A new zone's range clamps the position the camera brings from a free
/// camera zone, and forces the placement.
void ClampOnZoneChange(Frame& f)
{
    OBJ_tdst_GameObject* previous = AI2C_RefToObject(f.c.mo_PreviousZone);
    if (!previous || f.c.mb_ZoneJustChanged == 0) return;
    int32_t type = 0;
    CAM_Zone_fni_GetZoneType(previous, &type);
    if (type != kFreeZoneType) return;
    if (f.c.mf_TrajPos > f.top)
        f.c.mf_TrajPos = f.top;
    else if (f.c.mf_TrajPos < f.min)
        f.c.mf_TrajPos = f.min;
    else
        return;
    f.c.mb_ForcePlace = 1;
    f.clamped = true;
}

MATH_tdst_Vector DefaultDirectionPoint(const Frame& f)
{
    const MATH_tdst_Vector d = ScaledTo(f.defaultDir, std::fabs(8.0f + f.c.mf_TrajPos));
    return {f.followed.x + d.x, f.followed.y + d.y, f.followed.z + d.z};
}

void SearchDirection(Frame& f)
{
    for (int32_t i = 0; i < 8; ++i)
    {
        int32_t found = 0;
        Camera_fnb_TryPlacementDirection(f.camera, &found, i, 0, 1);
        if (found == 1) return;
    }
}

/// The point pulled in before a wall between F and it, less the collision
/// radius.
MATH_tdst_Vector KeepOutOfWalls(Frame& f, const MATH_tdst_Vector& p)
{
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &p, &f.followed);
    MATH_tdst_Vector from = ScaledTo(d, 0.1f);
    MATH_AddVector(&from, &f.followed, &from);
    int32_t blocked = 0;
    Camera_fnb_TestObstacleRay(f.camera, &blocked, 14, &from, &d, -1, 0, 0, 0x42);
    if (!blocked) return p;
    MATH_tdst_Vector hit;
    AI_EvalFunc_COLGetRayHitPoint_C(f.camera, &hit);
    const float r = MATH_f_Distance(&f.followed, &hit) - f.c.mf_CurrentCollisionRadius;
    MATH_tdst_Vector out = ScaledTo(d, r);
    MATH_AddVector(&out, &f.followed, &out);
    return out;
}

void InstantPlacement(Frame& f)
{
    CameraVars& c = f.c;
    Camera_fnv_StopTransition(f.camera);
    if (f.useDefault && !f.defaultTrajOnly)
    {
        c.mf_TrajPos = f.defaultPos;
        c.mv_DesiredPosition = DefaultDirectionPoint(f);
    }
    else
    {
        c.mf_TrajPos = f.useDefault ? f.defaultPos : (f.min + f.max) * 0.5f;
        SearchDirection(f);
    }
    MATH_tdst_Vector p = c.mv_DesiredPosition;
    float shift = 0.0f;
    Camera_fnf_ComputeZShift(f.camera, &shift, 0.0f, 0);
    p.z += shift;
    p = KeepOutOfWalls(f, p);
    Camera_fnv_SetPosition(f.camera, &p);
    const MATH_tdst_Vector flat{p.x - f.followed.x, p.y - f.followed.y, 0.0f};
    c.mf_Distance = MATH_f_NormVector(&flat);
    c.mv_PrevFollowPoint = {0.0f, 0.0f, 0.0f};
    c.mb_StartTransition = 0;
    c.mf_StillTime = 0.0f;
    c.mb_ForcePlace = 0;
    c.mb_FromCombat = 0;
}

/// The desired position at the trajectory's distance on the camera's
/// present bearing from F.
void KeepBearing(Frame& f)
{
    CameraVars& c = f.c;
    c.mf_Distance = std::fabs(8.0f + c.mf_TrajPos);
    c.mv_DesiredPosition.z = f.followed.z;
    const MATH_tdst_Vector at = PosOf(f.camera);
    const MATH_tdst_Vector d = ScaledTo({at.x - f.followed.x, at.y - f.followed.y, 0.0f}, c.mf_Distance);
    c.mv_DesiredPosition.x = f.followed.x + d.x;
    c.mv_DesiredPosition.y = f.followed.y + d.y;
    c.mb_ForcePlace = 0;
}

void ForcedPlacement(Frame& f)
{
    CameraVars& c = f.c;
    c.mb_StartTransition = 0;
    if (c.mb_FromCombat != 0)
    {
        Camera_fnv_StopTransition(f.camera);
        f.clamped = true;
        c.mb_CatchUpHeight = 1;
        c.mb_StartTransition = 1;
        f.zeroStart = true;
        c.mb_ForcePlace = 0;
    }
    if (!f.useDefault)
    {
        if (!f.clamped) c.mf_TrajPos = (f.min + f.max) * 0.5f;
        KeepBearing(f);
    }
    else if (f.defaultTrajOnly && (c.mb_FromCombat == 0 || f.swing))
    {
        c.mf_TrajPos = f.defaultPos;
        c.mb_StartTransition = 1;
        c.mb_CatchUpHeight = 1;
        KeepBearing(f);
    }
    else
    {
        // Stays forced until the camera stands on its final point.
        c.mf_TrajPos = f.defaultPos;
        c.mv_DesiredPosition = DefaultDirectionPoint(f);
        const MATH_tdst_Vector flat{c.mv_DesiredPosition.x - f.followed.x, c.mv_DesiredPosition.y - f.followed.y,
                                    0.0f};
        c.mf_Distance = MATH_f_NormVector(&flat);
        c.mb_StartTransition = 1;
        c.mb_CatchUpHeight = 1;
    }
    c.mv_PrevFollowPoint = {0.0f, 0.0f, 0.0f};
    c.mf_StillTime = 0.0f;
}
}  // namespace

bool Rests(float v)
{
    return AI_EvalFunc_MATHNearlyEqual_C(std::fabs(v), 0.0f, 0.3f) != 0;
}

float Strength(float v)
{
    const float s = v < 0.0f ? -1.0f : 1.0f;
    return s * (std::fabs(v) - 0.3f) / 0.7f;
}

void SetHorizontalDistance(MATH_tdst_Vector& to, const MATH_tdst_Vector& from, float length)
{
    const MATH_tdst_Vector h{to.x - from.x, to.y - from.y, 0.0f};
    if (MATH_b_NulVectorWithEpsilon(&h, 0.0f)) return;
    const MATH_tdst_Vector d = ScaledTo(h, length);
    to.x = from.x + d.x;
    to.y = from.y + d.y;
}

void HandOff(Frame& f, int32_t kind)
{
    f.c.mi_HandOffReason = kind;
    f.c.mb_HandOff = 1;
    if (f.c.mb_ForcePlace == 1) f.c.mb_ForcePlace = 0;
    BindSlot(2, kTransitionKey);
    f.c.mf_BlockedSince = 0.0f;
}

void StartFrame(Frame& f)
{
    ReadZone(f);
    ApplyZoneFocale(f.camera, f.c, f.zone);
    NoteOffsetChange(f);
    f.followed = FollowedPoint(f.camera, f.c, false);
    ClampOnZoneChange(f);
    int32_t clampedNow = 0;
    Camera_fnb_ClampTrajPos(f.camera, &clampedNow, f.min, f.top);
}

void Placements(Frame& f)
{
    if (f.c.mb_InstantPlacement == 1) InstantPlacement(f);
    if (HeroState(f.hero) == kHangState && f.c.mb_SightTestDone != 0) f.c.mb_ForcePlace = 0;
    if (f.c.mb_ForcePlace == 1) ForcedPlacement(f);
}
}  // namespace cam::freecam

int Camera_bhv_FreeCam()
{
    using namespace cam;
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_bhv_FreeCam"};
    if (!t) return AI_Cl_CompiledDone;
    CameraVars& c = t.C();
    TakeZoneRequests(camera);
    OBJ_tdst_GameObject* zone = AI2C_RefToObject(c.mo_CurrentZone);
    const ZoneVars* z = zone ? ZoneOf(zone, "Camera_bhv_FreeCam") : nullptr;
    const ManagerVars* m = ManagerOf(KeyObject(kManagerKey), "Camera_bhv_FreeCam");
    if (!z || AI_EvalFunc_WORGetLetterbox_C() != 0.0f || (m && m->mi_State == 4)) return AI_Cl_CompiledDone;
    if (!freecam::TracksMainActor(c)) return AI_Cl_CompiledDone;
    freecam::Frame f{camera, c, zone, *z, KeyObject(kHeroKey)};
    freecam::StartFrame(f);
    freecam::Placements(f);
    const int answer = freecam::Control(f);
    if (answer != AI_Cl_CompiledDone) return answer;
    freecam::Place(f);
    return AI_Cl_CompiledDone;
}
