// Three behaviours of track slot 2 steered by the player: the first-person
// look (the hero stands still and the camera stick turns the view within
// the zone's pitch limits), the manual orbit of camera mode 2 (the camera
// circles the followed point at a distance the stick sets) and the debug
// fly of camera mode 3 (both sticks and buttons move the camera freely).

#include "scripts/camera/CAMcombat.h"

#include <cmath>

#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroProcs.h"

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"

using namespace cam;

namespace
{
constexpr uint32_t kGameStateYNormal = 244;
// The stick value and the frame time are both multiplied by kLookTurnRate, so full deflection
// turns the view 1.25 radians per unit of frame time. kDegrees converts the zone's pitch limits to
// radians: a limit of 45 becomes about 0.785.
constexpr float kLookTurnRate = 1.25f, kDegrees = 0.017453f;

// The dead zone is tested per axis: a stick at (0.5, 0.1) counts on x and rests on y.
bool Counts(float v)
{
    return AI_EvalFunc_MATHNearlyEqual_C(std::fabs(v), 0.0f, 0.3f) == 0;
}

// Rescales the deflection beyond the dead zone so that motion starts from zero instead of jumping:
// 0.3 gives 0, 0.65 gives 0.5, 1 gives 1 and -1 gives -1. Call it after Counts has accepted the
// value, because inside the dead zone the sign flips: 0.1 gives about -0.29.
float Strength(float v)
{
    return (v < 0.0f ? -1.0f : 1.0f) * (std::fabs(v) - 0.3f) / 0.7f;
}

// The global object keeps one vector per pad at the offset, and the camera's mi_PadIndex picks the
// element.
MATH_tdst_Vector StickOf(uint32_t offset, const CameraVars& c)
{
    return VectorElementOf(KeyObject(kGlobalObjectKey), offset, c.mi_PadIndex);
}

// State 4 is the manager's scripted camera. While it is reported, the orbit and the debug fly must
// not move the camera, so both return before they touch it.
bool ManagerHolds()
{
    int32_t state = 0;
    CAM_Manager_fni_GetState(KeyObject(kManagerKey), &state);
    return state == 4;
}

// Tells whether the hero has moved away from the place stored for the look. In sub-state 1092
// height is ignored and x and y are tested separately, so a shift of 0.2 on both axes still keeps
// the look. Otherwise all three axes count, with a tolerance of 0.1.
bool LeavesLook(const CameraVars& c, OBJ_tdst_GameObject* hero)
{
    const MATH_tdst_Vector h = PosOf(hero), at = c.mv_LookHeroPosition;
    if (HeroSubState(hero) == 1092) return std::fabs(h.x - at.x) >= 0.25f || std::fabs(h.y - at.y) >= 0.25f;
    return AI_EvalFunc_MATHEqualVectorEps_C(&h, &at, 0.1f) == 0;
}

/// The tight-follow zone keeps the camera at the hero's eyes, turning with
/// the hero while the stick rests; an unchanged life keeps the look.
void TightFollow(OBJ_tdst_GameObject* camera, CameraVars& c, OBJ_tdst_GameObject* hero, float x, float y,
                 bool& leave)
{
    int32_t life = 0;
    Kaelor_fni_GetLife(hero, &life);
    // This overrides the answer of LeavesLook: in this zone the hero may move without ending the
    // look. Once the life differs from mi_LookLife, the position test decides again.
    if (life == c.mi_LookLife) leave = false;
    if (std::fabs(x) < 0.3f && std::fabs(y) < 0.3f && !AI2C_VectorsEqual(&c.mv_LookAnchorSight, &c.mv_LookRefSight))
    {
        // The angle runs from the present reference sight back to the one of the previous run, so
        // its negative is the turn made since then. Applying that turn to the stored sight keeps
        // the view's bearing relative to the reference.
        const float a = AI_EvalFunc_MATHSignedAngle_C(&c.mv_LookRefSight, &c.mv_LookAnchorSight, &kUp);
        MATH_tdst_Vector s = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&c.mv_Sight, &kUp, -a);
        c.mv_Sight = AI_EvalFunc_MATHNormalizeVector_C(&s);
        AI_EvalFunc_OBJSetSightUp_C(camera, &c.mv_Sight, &kUp);
    }
    // Taken over even while the stick is deflected. Otherwise the turns made during that time
    // would add up and swing the view in one jump when the stick comes to rest.
    c.mv_LookAnchorSight = c.mv_LookRefSight;
    const MATH_tdst_Vector eyes{c.mv_HeroPosition.x, c.mv_HeroPosition.y, c.mv_HeroPosition.z + 1.5f};
    Camera_fnv_SetPosition(camera, &eyes);
}

// Closes the look and passes slot 2 to the transition behaviour. The state and hand-off fields are
// written before the bind, so they are in place when that behaviour takes over.
void EndLook(OBJ_tdst_GameObject* camera, CameraVars& c, OBJ_tdst_GameObject* hero)
{
    if (OBJ_tdst_GameObject* player = AI_EvalFunc_AIGetMainActor_C(0)) AI_EvalFunc_MSGSendId2_C(player, 2, 234, 1);
    // The hero is aligned to the direction the player was last looking in, so the sight is read
    // before the transition can change it.
    const MATH_tdst_Vector sight = SightOf(camera);
    int32_t aligned = 0;
    Kaelor_fnv_AlignToCameraSight(hero, &aligned, &sight);
    c.mi_CameraState = 0;
    c.mi_HandOffReason = 3;
    c.mb_HandOff = 1;
    BindSlot(2, kTransitionKey);
}

/// The sight turned by the stick: x about the vertical, y in pitch within
/// the zone's limits (none without a zone).
MATH_tdst_Vector Turned(OBJ_tdst_GameObject* camera, const CameraVars& c, float x, float y)
{
    const float dt = UnscaledFrameTime();
    MATH_tdst_Vector d = SightOf(camera);
    if (std::fabs(x) >= 0.3f)
    {
        // Only the horizontal part is rotated and z is kept, so turning left or right does not
        // disturb the pitch.
        const MATH_tdst_Vector flat{d.x, d.y, 0.0f};
        const MATH_tdst_Vector r = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&flat, &kUp, dt * x * kLookTurnRate);
        d.x = r.x, d.y = r.y;
    }
    const ZoneVars* z = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_bhv_FirstPersonLook");
    if (std::fabs(y) >= 0.3f && z)
    {
        // The angle of the sight with its horizontal part; the content tunes
        // the limits to this value.
        const float dot = d.x * d.x + d.y * d.y;
        float p = std::acos(AI_EvalFunc_MATHClamp_C(dot, -1.0f, 1.0f));
        // acos gives no negative angle, so the sign comes from z: looking down makes p negative
        // and comparable with both limits.
        if (d.z < 0.0f) p = -p;
        // The limit gates the step and does not clamp the result. A single step may pass the limit
        // slightly; after that, only the opposite stick direction changes the pitch. The returned
        // vector is not of unit length, and the caller rescales it.
        if ((y < 0.0f && p > z->mf_LookPitchMin * kDegrees) || (y >= 0.0f && p < z->mf_LookPitchMax * kDegrees))
            d.z += dt * y * kLookTurnRate;
    }
    return d;
}
}  // namespace

// Each run first settles whether the look ends, then turns the view. LeavesLook gives the first
// answer, TightFollow may withdraw it, and EndLook rebinds slot 2, so nothing may steer the camera
// after it in the same run.
int Camera_bhv_FirstPersonLook()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_bhv_FirstPersonLook"};
    if (!t) return AI_Cl_CompiledDone;
    CameraVars& c = t.C();
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    const MATH_tdst_Vector s = StickOf(nb::kGlobalCameraStick, c);
    const float x = -s.x;
    float y = s.y;
    bool leave = LeavesLook(c, hero);
    const ZoneVars* z = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_bhv_FirstPersonLook");
    if (z && z->mb_TightFollow != 0) TightFollow(camera, c, hero, x, y, leave);
    if (leave)
    {
        EndLook(camera, c, hero);
        return AI_Cl_CompiledDone;
    }
    // The inversion comes after TightFollow, which uses only the size of y, and before Turned,
    // where the sign chooses the pitch limit to test.
    if (WordOf(KeyObject(kGameStateObjectKey), kGameStateYNormal) == 0) y = -y;
    const MATH_tdst_Vector d = Turned(camera, c, x, y);
    // A null sight leaves the orientation.
    const MATH_tdst_Vector n = ScaledTo(d, 1.0f);
    if (MATH_b_NulVectorWithEpsilon(&n, 0.0f)) return AI_Cl_CompiledDone;
    c.mv_Sight = n;
    AI_EvalFunc_OBJSetSightUp_C(camera, &c.mv_Sight, &kUp);
    return AI_Cl_CompiledDone;
}

// Keeps the camera's present bearing around the followed point, changes the radius and the bearing
// from the stick, and lets the shared transition carry the camera to the result.
int Camera_bhv_ManualOrbit()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_bhv_ManualOrbit"};
    if (!t) return AI_Cl_CompiledDone;
    CameraVars& c = t.C();
    int32_t requested = 0;
    Camera_fnb_HasZoneRequest(camera, &requested);
    // Handled ahead of the early returns below, so a zone change can start even with no tracked
    // actor or while the manager holds the camera.
    if (requested)
    {
        c.mi_CameraState = 0;
        BindSlot(3, kZoneChangeKey);
    }
    if (c.mo_TrackedActor == 0 || !AI2C_RefToObject(c.mo_TrackedActor) || ManagerHolds()) return AI_Cl_CompiledDone;
    const MATH_tdst_Vector s = StickOf(nb::kGlobalCameraStick, c);
    MATH_tdst_Vector f, offset;
    Camera_fnv_GetActorPosition(camera, &f, c.mo_TrackedActor);
    Camera_fnv_GetTargetOffset(camera, &offset, &c.mv_DefaultTargetOffset);
    MATH_AddVector(&f, &f, &offset);
    // The first run after entry takes the else branch: it sets up the orbit and ignores the stick.
    if (c.mb_OrbitEntry == 0)
    {
        const float dt = UnscaledFrameTime();
        c.mf_OrbitAngle = 0.0f;
        // This is the turn of one run, not a running total, hence the reset to 0 just before. With
        // a frame time of 0.02, mf_TurnSpeed 1 and full stick, it is -0.04 radians.
        if (Counts(s.x)) c.mf_OrbitAngle = -2.0f * dt * c.mf_TurnSpeed * Strength(s.x);
        OBJ_tdst_GameObject* actor = AI2C_RefToObject(c.mo_TrackedActor);
        AI_tdst_Model* heroModel = KeyModel(kHeroModelKey);
        const AI_tdst_Instance* instance = AI_InstanceOfObject(actor);
        // The hero's state is read only from an actor that runs the hero's model. In state 1 the
        // stick cannot change the distance, though it still turns the orbit.
        const bool heroWalking = heroModel && instance && instance->pst_Model == heroModel && HeroState(actor) == 1;
        // mf_TrajPos is added to a base distance of 8, so the clamp to -7.5 .. 2 keeps the radius
        // between 0.5 and 10 and the camera never reaches the followed point through the stick.
        if (!heroWalking && Counts(s.y))
            c.mf_TrajPos = AI_EvalFunc_MATHClamp_C(c.mf_TrajPos + dt * 5.0f * Strength(s.y), -7.5f, 2.0f);
    }
    else
    {
        // Without a zone the orbit opens at radius 3, that is 8 - 5; with one, the stored
        // mf_TrajPos is kept.
        if (c.mo_CurrentZone == 0) c.mf_TrajPos = -5.0f;
        c.mb_OrbitEntry = 0;
        c.mf_OrbitAngle = 0.0f;
        Camera_fnv_StopTransition(camera);
    }
    const MATH_tdst_Vector p{f.x, f.y + 8.0f + c.mf_TrajPos, f.z};
    c.mv_DesiredPosition.z = c.mo_CurrentZone == 0 ? (p.z + MATH_f_Distance(&p, &f)) * 0.5f : p.z;
    c.mf_Distance = std::fabs(8.0f + c.mf_TrajPos);
    const MATH_tdst_Vector at = PosOf(camera);
    MATH_tdst_Vector d{at.x - f.x, at.y - f.y, 0.0f};
    // A camera straight above or below the point has no bearing to keep; d then stays null and the
    // desired position falls on the point's own x and y.
    if (!MATH_b_NulVectorWithEpsilon(&d, 0.0f)) d = ScaledTo(d, c.mf_Distance);
    c.mv_DesiredPosition.x = f.x + d.x;
    c.mv_DesiredPosition.y = f.y + d.y;
    // Turning follows the scaling, so the rotation moves the camera along the circle and leaves
    // the radius as set.
    if (c.mf_OrbitAngle != 0.0f)
    {
        const MATH_tdst_Vector h{c.mv_DesiredPosition.x - f.x, c.mv_DesiredPosition.y - f.y, 0.0f};
        const MATH_tdst_Vector r = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&h, &kUp, c.mf_OrbitAngle);
        c.mv_DesiredPosition.x = f.x + r.x;
        c.mv_DesiredPosition.y = f.y + r.y;
    }
    c.mv_TransitionEnd = c.mv_DesiredPosition;
    int32_t arrived = 0;
    Camera_fnv_UpdateTransition(camera, &arrived);
    MATH_tdst_Vector sight;
    // The sight runs from the transition's end point, not from where the camera is now, so the
    // view direction does not swing while the camera is still travelling.
    MATH_SubVector(&sight, &f, &c.mv_TransitionEnd);
    sight = ScaledTo(sight, 1.0f);
    if (!MATH_b_NulVectorWithEpsilon(&sight, 0.0f)) AI_EvalFunc_OBJSetSightUp_C(camera, &sight, &kUp);
    Camera_fnv_ApplyMode(camera, 2);
    return AI_Cl_CompiledDone;
}

int Camera_bhv_DebugFly()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget t{camera, "Camera_bhv_DebugFly"};
    if (!t) return AI_Cl_CompiledDone;
    CameraVars& c = t.C();
    if (ManagerHolds()) return AI_Cl_CompiledDone;
    const int32_t pad = c.mi_PadIndex;
    // Action 1 brings a lost camera back: it is placed at (6, 3, 4.5) from the tracked actor,
    // looking at it. The sticks are skipped for this run so they cannot shift the new placement.
    if (AI_EvalFunc_INOIsActionJustPressed_C(pad, 1))
    {
        MATH_tdst_Vector actor;
        Camera_fnv_GetActorPosition(camera, &actor, c.mo_TrackedActor);
        MATH_tdst_Vector at{actor.x + 6.0f, actor.y + 3.0f, actor.z + 4.5f}, sight;
        AI_EvalFunc_OBJSetPos_C(camera, &at);
        MATH_SubVector(&sight, &actor, &at);
        sight = ScaledTo(sight, 1.0f);
        AI_EvalFunc_OBJSetSightUp_C(camera, &sight, &kUp);
        return AI_Cl_CompiledDone;
    }
    const MATH_tdst_Vector s = StickOf(nb::kGlobalCameraStick, c), m = StickOf(nb::kGlobalMoveStick, c);
    const float k = c.mf_FlySpeedScale, turn = k * c.mf_TurnSpeed, move = k * c.mf_FlyMoveSpeed;
    // The amounts take v - 0.3 for both signs of v.
    const float yaw = Counts(m.x) ? (m.x - 0.3f) * turn : 0.0f;
    const float pitch = Counts(m.y) ? -turn * (m.y - 0.3f) : 0.0f;
    const float forward = Counts(s.y) ? move * (s.y - 0.3f) : 0.0f;
    const float sideways = Counts(s.x) ? (s.x - 0.3f) * move : 0.0f;
    float height = 0.0f, roll = 0.0f;
    // Holding action 7 blocks both height and roll. Of each pair the first test wins: 12 beats 14,
    // and 5 beats 4.
    if (!AI_EvalFunc_INOIsActionDown_C(pad, 7))
    {
        if (AI_EvalFunc_INOIsActionDown_C(pad, 12))
            height = move;
        else if (AI_EvalFunc_INOIsActionDown_C(pad, 14))
            height = -move;
        if (AI_EvalFunc_INOIsActionDown_C(pad, 5))
            roll = -turn;
        else if (AI_EvalFunc_INOIsActionDown_C(pad, 4))
            roll = turn;
    }
    MATH_tdst_Vector local{sideways, forward, 0.0f};
    // Translation comes before the rotations, so it follows the axes the camera had at the start
    // of the run.
    if (!MATH_b_NulVectorWithEpsilon(&local, 0.0f)) AI_EvalFunc_OBJMoveLocal_C(camera, &local);
    if (yaw != 0.0f) AI_EvalFunc_OBJRotateZ_C(camera, yaw);
    if (pitch != 0.0f) AI_EvalFunc_OBJRotateX_C(camera, pitch);
    if (roll != 0.0f) AI_EvalFunc_OBJRotateY_C(camera, roll);
    if (height != 0.0f)
    {
        // Height uses the plain move instead of the local one, so a pitched or rolled camera still
        // rises along z.
        MATH_tdst_Vector up{0.0f, 0.0f, height};
        AI_EvalFunc_OBJMove_C(camera, &up);
    }
    Camera_fnv_ApplyMode(camera, 2);
    return AI_Cl_CompiledDone;
}
