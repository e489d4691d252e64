// The combat camera's framing: four horizontal wall probes around the hero,
// the turn their flags suggest, the camera's collision reports, where the
// targets stand on the screen, the combat aim lift, and the automatic
// orbit that keeps the camera clear of walls and the enemies in the frame.

#include "scripts/camera/CAMcombat.h"

#include <cmath>
#include <limits>

#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFview.h"

using namespace cam;

namespace
{
// The names count fractions of pi, not of a full turn: kQuarter is pi/4, or 45 degrees, and
// kSevenQuarters is 7 pi/4, or 315 degrees.
constexpr float kQuarter = 0.785398f, kHalf = 1.570796f, kThreeQuarters = 2.356194f, kPi = 3.141593f,
                kFiveQuarters = 3.926991f, kThreeHalves = 4.712389f, kSevenQuarters = 5.497787f;
// Used as the outer bound of spans that touch the 0 / 2 pi seam. InSpans compares strictly, so a
// heading of exactly 0 would fail against a lower bound of 0, but it passes against -kInf.
constexpr float kInf = std::numeric_limits<float>::infinity();

/// The heading of a camera position seen from the hero, in 0 .. 2 pi.
float Heading(const CameraVars& c, const MATH_tdst_Vector& at)
{
    // The vector runs from the position to the hero, so its signed angle is half a turn away from
    // the wanted heading. Adding pi corrects that and also moves the range from -pi .. pi to 0 ..
    // 2 pi. A position on the hero's +x side gives a vector along -x and so a heading at the seam,
    // about 0 or 2 pi; one on the -x side gives pi.
    const MATH_tdst_Vector x{1.0f, 0.0f, 0.0f};
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &c.mv_HeroPosition, &at);
    return AI_EvalFunc_MATHSignedAngle_C(&x, &d, &kUp) + kPi;
}

/// An open interval of headings.
struct Span
{
    float lo, hi;
};
/// The turn of one set of wall flags: -1 inside any of `minus`, +1 inside
/// any of `plus`, else 0.
struct TurnRule
{
    // There are two spans per direction because a range that crosses the 0 / 2 pi seam has to be
    // written as two pieces, as in the row P Q.
    Span minus[2];
    Span plus[2];
};
// Fills the unused places: no number is both above 0 and below 0, so InSpans can't match it.
constexpr Span kNone{0.0f, 0.0f};

/// By the flag set P M N Q = bits 8 4 2 1.
constexpr TurnRule kTurnRules[16] = {
    /* none */ {{kNone, kNone}, {kNone, kNone}},
    /* Q    */ {{{kHalf, kPi}, kNone}, {{-kInf, kHalf}, kNone}},
    /* N    */ {{{kPi, kThreeHalves}, kNone}, {{kHalf, kPi}, kNone}},
    /* N Q  */ {{{kThreeQuarters, kThreeHalves}, kNone}, {{-kInf, kThreeQuarters}, kNone}},
    /* M    */ {{{kThreeHalves, kInf}, kNone}, {{kPi, kThreeHalves}, kNone}},
    /* M Q  */ {{kNone, kNone}, {kNone, kNone}},
    /* M N  */ {{{kFiveQuarters, kInf}, kNone}, {{kHalf, kFiveQuarters}, kNone}},
    /* MNQ  */ {{{kPi, kSevenQuarters}, kNone}, {{kQuarter, kPi}, kNone}},
    /* P    */ {{{-kInf, kHalf}, kNone}, {{kThreeHalves, kInf}, kNone}},
    /* P Q  */ {{{kQuarter, kPi}, kNone}, {{kThreeHalves, kInf}, {-kInf, kQuarter}}},
    /* P N  */ {{{-kInf, kQuarter}, {kPi, kFiveQuarters}}, {{kSevenQuarters, kInf}, {kThreeQuarters, kPi}}},
    /* PNQ  */ {{{kHalf, kFiveQuarters}, kNone}, {{kSevenQuarters, kInf}, {-kInf, kHalf}}},
    /* P M  */ {{{kSevenQuarters, kInf}, {-kInf, kHalf}}, {{kPi, kSevenQuarters}, kNone}},
    /* PMQ  */ {{{-kInf, 2.356195f}, kNone}, {{kFiveQuarters, kInf}, kNone}},
    /* PMN  */ {{{kThreeHalves, kInf}, {-kInf, kQuarter}}, {{kThreeQuarters, kThreeHalves}, kNone}},
    /* PMNQ */ {{kNone, kNone}, {kNone, kNone}},
};

bool InSpans(const Span (&spans)[2], float x)
{
    // A heading exactly on a bound belongs to neither neighbouring span. With a wall on +y only
    // (row Q), a heading of 1.0 gives +1, 2.0 gives -1, and kHalf itself, straight at the wall,
    // gives no turn.
    for (const Span& s : spans)
        if (x > s.lo && x < s.hi) return true;
    return false;
}

int32_t WallBits(const CameraVars& c)
{
    // The sum is the index into kTurnRules, so the weights must match the order of its rows: P is
    // +x, M is -y, N is -x and Q is +y. Walls on +x and -x give 8 + 2 = 10, the row P N.
    return (c.mb_WallPlusX ? 8 : 0) | (c.mb_WallMinusY ? 4 : 0) | (c.mb_WallMinusX ? 2 : 0) | (c.mb_WallPlusY ? 1 : 0);
}

/// Screen position of an object's position on view 0.
MATH_tdst_Vector OnScreen(OBJ_tdst_GameObject* object)
{
    const MATH_tdst_Vector p = PosOf(object);
    MATH_tdst_Vector s{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_VIEWPointToScreen_C(0, &p, &s);
    return s;
}

bool FramingOff(const CameraVars& c)
{
    // Framing is switched off only when the current zone has both flags set; without a zone it
    // stays on.
    const ZoneVars* z = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_fnv_AdjustCombatOrbit");
    return z && z->mb_CombatOn != 0 && z->mb_NoCombatFraming != 0;
}

float Clamp(float v, float lo, float hi)
{
    return AI_EvalFunc_MATHClamp_C(v, lo, hi);
}

MATH_tdst_Vector HeroEye(const CameraVars& c)
{
    return {c.mv_HeroPosition.x, c.mv_HeroPosition.y, c.mv_HeroPosition.z + 2.0f};
}

/// Step 7: each target off the screen moves t or the angle once.
void BringTargetsBack(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    // The automatic framing stops 0.2 short of the trajectory's end. GetCombatAimLift takes the
    // same 0.2 off its range, so the far lift is reached exactly at this limit.
    const float top = c.mf_CombatTrajMax - 0.2f;
    const int32_t sub = HeroSubState(KeyObject(kHeroKey));
    // During these sub-states the hero's jump can push targets over the top or bottom edge, and
    // the camera does not back away for that.
    const bool jumping = InRange(sub, 1601, 1603) || sub == 1042;
    // The angle starts from zero so that it holds only the sum of the steps added below for the
    // single placement at the end.
    c.mf_OrbitAngle = 0.0f;
    for (int32_t i = 0; i < 8; ++i)
    {
        if (c.mao_TargetList[i] == 0 || c.mai_TargetOffscreenSide[i] == 0) continue;
        const int32_t side = c.mai_TargetOffscreenSide[i];
        // Sides 1 and 2 are the left and right edges as set by AreTargetsVisible. Moving out along
        // the trajectory comes first; the camera turns only once it is at the limit. There, one
        // target off each edge adds -0.1 and +0.1, which cancel.
        if (side == 1 || side == 2)
        {
            if (c.mf_TrajPos < top)
                c.mf_TrajPos += 0.1f;
            else
                c.mf_OrbitAngle += side == 1 ? -0.1f : 0.1f;
            c.mf_TrajPos = Clamp(c.mf_TrajPos, c.mf_CombatTrajMin, top);
        }
        else if (!jumping)
            c.mf_TrajPos = Clamp(c.mf_TrajPos + 0.25f, c.mf_CombatTrajMin, top);
    }
    Camera_fnv_PlaceOnCombatOrbit(camera, 1);
}

/// Step 9.2: the answer to the camera's collision reports.
void AnswerCollisions(OBJ_tdst_GameObject* camera, CameraVars& c, int32_t flags)
{
    // Bits 1 and 2 are never set together by GetCollisionState, so testing 2 first hides nothing
    // from the branch for 1.
    const float top = c.mf_CombatTrajMax - 0.2f;
    if (flags & 2)
    {
        // The hit point read after each ray is the world's last one, which an
        // earlier ray left when this one found nothing or was answered from
        // its slot.
        const MATH_tdst_Vector at = PosOf(camera);
        // The distances to the hit points on the camera's own +x and -x sides decide the turn: the
        // angle goes up when the +x side has more room, and down otherwise, also when both are
        // equal.
        float d[2];
        const float along[2] = {50.0f, -50.0f};
        const int32_t slots[2] = {7, 8};
        for (int i = 0; i < 2; ++i)
        {
            const MATH_tdst_Vector local{along[i], 0.0f, 0.0f};
            MATH_tdst_Vector ray = AI_EvalFunc_MATHLocalToWorldVector_C(camera, &local), hit;
            int32_t blocked = 0;
            Camera_fnb_TestObstacleRay(camera, &blocked, slots[i], &at, &ray, -1, 0, 0, 0x61);
            AI_EvalFunc_COLGetRayHitPoint_C(camera, &hit);
            d[i] = MATH_f_Distance(&at, &hit);
        }
        c.mf_OrbitAngle += d[0] > d[1] ? 0.1f : -0.1f;
        Camera_fnv_PlaceOnCombatOrbit(camera, 1);
    }
    else if (flags & 1)
    {
        // Bit 1 is answered by backing out in steps of 0.25. With no trajectory left,
        // mb_WallTurnBlocked is raised instead. This branch does not place the camera, so the new
        // mf_TrajPos is used by the next placement.
        if (c.mf_TrajPos < top)
            c.mf_TrajPos = Clamp(c.mf_TrajPos + 0.25f, c.mf_CombatTrajMin, top);
        else
            c.mb_WallTurnBlocked = 1;
    }
    else if (flags & (4 | 8))
        c.mb_WallTurnBlocked = 1;
}

/// Steps 5 to 9, exclusive in that order.
void Adjust(OBJ_tdst_GameObject* camera, CameraVars& c, int32_t flags, bool blocked, float a)
{
    // Both answers are read before any branch changes the orbit, so they describe the view the
    // camera has now.
    int32_t side = -1, w = 0;
    Camera_fni_GetTargetsScreenSide(camera, &side);
    Camera_fni_GetWallTurnDirection(camera, &w);
    // Wall flags come first, ahead of framing, and use a small step of 0.05. The placement runs
    // with check 0 so that it is not refused for being on a walled side, which is just where the
    // camera may still be while it turns away.
    if (w != 0 && flags == 0)
    {
        c.mf_OrbitAngle += w > 0 ? 0.05f : -0.05f;
        Camera_fnv_PlaceOnCombatOrbit(camera, 0);
        return;
    }
    if (blocked && flags == 0)
    {
        // This angle serves the trial position only. The ray then runs from 1 unit above the
        // followed point toward it, and its result replaces the angle with a fixed step: -0.1 if
        // the way is obstructed, +0.1 if it is clear.
        c.mf_OrbitAngle = 2.0f * UnscaledFrameTime() * c.mf_TurnSpeed;
        MATH_tdst_Vector p;
        Camera_fnv_ComputeIdealPosition(camera, &p);
        const MATH_tdst_Vector f = FollowedPoint(camera, c, true);
        const MATH_tdst_Vector from{f.x, f.y, f.z + 1.0f};
        MATH_tdst_Vector d;
        MATH_SubVector(&d, &p, &f);
        OBJ_tdst_GameObject* hit = nullptr;
        Camera_fnb_CastObstacleRay(camera, &hit, &from, &d, -1, 0, 0, 0x4f);
        c.mf_OrbitAngle = hit ? -0.1f : 0.1f;
        Camera_fnv_PlaceOnCombatOrbit(camera, 1);
        return;
    }
    const bool framingOff = FramingOff(c);
    // Framing moves are made only without collision reports. With any flag set, control passes on
    // to AnswerCollisions below, so framing can't push the camera further into what it touches.
    if (!framingOff && flags == 0)
    {
        int32_t visible = 1;
        Camera_fnb_AreTargetsVisible(camera, &visible);
        if (!visible)
        {
            BringTargetsBack(camera, c);
            return;
        }
        // A single target is held about 0.7 rad to one side of the sight, within 0.5 .. 0.9,
        // instead of straight ahead. Inside that band the orbit is left alone.
        if (c.mi_TargetCount == 1 && !AI_EvalFunc_MATHNearlyEqual_C(std::fabs(a), 0.7f, 0.2f))
        {
            const MATH_tdst_Vector m =
                VectorElementOf(KeyObject(kGlobalObjectKey), nb::kGlobalMoveStick, c.mi_PadIndex);
            // The step brings the angle toward 0.7 on the side it is already on: a = 0.3 gives
            // +0.1 and a = 1.2 gives -0.1, while a = -0.3 gives -0.1 and a = -1.2 gives +0.1. A
            // stick pushed to 0.3 or more on either axis suspends the step but not the placement.
            if (std::fabs(m.x) < 0.3f && std::fabs(m.y) < 0.3f)
                c.mf_OrbitAngle += (a > 0.9f || (a > -0.5f && a < 0.0f)) ? -0.1f : 0.1f;
            Camera_fnv_PlaceOnCombatOrbit(camera, 1);
            return;
        }
        // With three or more targets crowded on one half, the camera turns by the same signs as
        // for targets off that edge: -0.1 for the left half, +0.1 for the right.
        if (c.mi_TargetCount >= 3 && side != -1)
        {
            c.mf_OrbitAngle += side == 0 ? -0.1f : 0.1f;
            Camera_fnv_PlaceOnCombatOrbit(camera, 1);
            return;
        }
    }
    // When nothing needs correcting, the camera creeps back in by 0.25 per call until it reaches
    // the minimum. AreTargetsFramed also answers 1 for an empty list, so without targets the orbit
    // shrinks too.
    if (!framingOff && c.mb_ManualControl == 0)
    {
        int32_t framed = 0;
        Camera_fnb_AreTargetsFramed(camera, &framed);
        if (framed && c.mf_TrajPos > c.mf_CombatTrajMin)
            c.mf_TrajPos = Clamp(c.mf_TrajPos - 0.25f, c.mf_CombatTrajMin, c.mf_CombatTrajMax - 0.2f);
    }
    AnswerCollisions(camera, c, flags);
}
}  // namespace

void Camera_fnv_ProbeWalls(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_ProbeWalls"};
    if (!t) return;
    CameraVars& c = t.C();
    const MATH_tdst_Vector o = HeroEye(c);
    // This is the orbit radius at the lowest trajectory position, because PlaceOnCombatOrbit uses
    // 8 + mf_TrajPos. A flag therefore means that even the tightest orbit meets an obstacle on
    // that side. The rays follow the world axes, not the hero's facing, as the headings do.
    const float l = c.mf_CombatTrajMin + 8.0f;
    const struct
    {
        MATH_tdst_Vector d;
        int32_t slot;
        int32_t* flag;
    } probes[] = {{{l, 0.0f, 0.0f}, 3, &c.mb_WallPlusX},
                  {{0.0f, -l, 0.0f}, 2, &c.mb_WallMinusY},
                  {{-l, 0.0f, 0.0f}, 4, &c.mb_WallMinusX},
                  {{0.0f, l, 0.0f}, 1, &c.mb_WallPlusY}};
    for (const auto& p : probes) *p.flag = 0;
    for (const auto& p : probes)
    {
        int32_t blocked = 0;
        // The ray tests in this file use slot numbers that differ from one another, 1 to 4 being
        // these probes. A ray can be answered from its slot, so a new test needs a number of its
        // own.
        Camera_fnb_TestObstacleRay(camera, &blocked, p.slot, &o, &p.d, -1, 0, 0, 0x6f);
        *p.flag = blocked ? 1 : 0;
    }
}

void Camera_fnb_IsOrbitPositionFree(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 1;
    CameraTarget t{camera, "Camera_fnb_IsOrbitPositionFree"};
    if (!t || WallBits(t.C()) == 0) return;
    const CameraVars& c = t.C();
    // The heading is that of mv_TransitionEnd, so the caller must have written the candidate there
    // first.
    const float x = Heading(c, c.mv_TransitionEnd);
    // Each wall rules out the half circle around it: with a wall on +y, any heading below pi is
    // refused. Walls on both +y and -y leave only a heading of exactly pi.
    if (c.mb_WallPlusX && (x < kHalf || x > kThreeHalves))
        *out = 0;
    else if ((c.mb_WallMinusY && x > kPi) || (c.mb_WallMinusX && x > kHalf && x < kThreeHalves) ||
             (c.mb_WallPlusY && x < kPi))
        *out = 0;
}

void Camera_fni_GetWallTurnDirection(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fni_GetWallTurnDirection"};
    if (!t) return;
    const int32_t bits = WallBits(t.C());
    if (bits == 0) return;
    // This takes the camera's actual position, unlike IsOrbitPositionFree, which judges the place
    // it is going to.
    const float x = Heading(t.C(), PosOf(camera));
    const TurnRule& r = kTurnRules[bits];
    *out = InSpans(r.minus, x) ? -1 : InSpans(r.plus, x) ? 1 : 0;
}

void Camera_fni_GetCollisionState(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fni_GetCollisionState"};
    if (!t) return;
    int32_t bits = 0;
    // The report alone is not enough for bit 1; it must also name another object.
    if (AI_EvalFunc_COLReportExists_C(camera, 0x400) && AI_EvalFunc_COLGetReportOtherObject_C(camera, 0x400))
        bits |= 1;
    // Bit 2 is given up in favour of bit 1, while bits 4 and 8 are added independently.
    if (AI_EvalFunc_COLReportExists_C(camera, 0x80) && !(bits & 1)) bits |= 2;
    if (AI_EvalFunc_COLReportExists_C(camera, 0x40)) bits |= 4;
    if (AI_EvalFunc_COLReportExists_C(camera, 0x100000)) bits |= 8;
    *out = bits;
}

void Camera_fni_GetTargetsScreenSide(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = -1;
    CameraTarget t{camera, "Camera_fni_GetTargetsScreenSide"};
    if (!t) return;
    bool first = true;
    for (uint32_t ref : t.C().mao_TargetList)
    {
        OBJ_tdst_GameObject* target = AI2C_RefToObject(ref);
        if (!target) continue;
        const float x = OnScreen(target).x;
        // The first target sets the answer and later ones can only contradict it: 0.6 followed by
        // 0.3 gives -1. A later target beyond the left or right edge contradicts nothing.
        if (first)
        {
            *out = x >= 0.5f || x <= 0.0f ? 1 : 0;
            first = false;
        }
        else if ((*out == 1 && x > 0.0f && x < 0.5f) || (*out == 0 && x > 0.5f && x < 1.0f))
        {
            *out = -1;
            return;
        }
    }
}

void Camera_fnb_AreTargetsFramed(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_AreTargetsFramed"};
    if (!t) return;
    for (uint32_t ref : t.C().mao_TargetList)
    {
        OBJ_tdst_GameObject* target = AI2C_RefToObject(ref);
        if (!target) continue;
        const MATH_tdst_Vector s = OnScreen(target);
        if (s.x < 0.1f || s.x > 0.9f || s.y < 0.1f || s.y > 0.9f) return;
    }
    *out = 1;
}

void Camera_fnb_AreTargetsVisible(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 1;
    CameraTarget t{camera, "Camera_fnb_AreTargetsVisible"};
    if (!t) return;
    CameraVars& c = t.C();
    for (int32_t i = 0; i < 8; ++i)
    {
        OBJ_tdst_GameObject* target = AI2C_RefToObject(c.mao_TargetList[i]);
        if (!target) continue;
        const MATH_tdst_Vector s = OnScreen(target);
        // The horizontal edges are tested before the vertical ones, so a target off a corner is
        // reported as 1 or 2 and never as 3.
        const int32_t side = s.x < 0.0f ? 1 : s.x > 1.0f ? 2 : (s.y < 0.0f || s.y > 1.0f) ? 3 : 0;
        if (side == 0) continue;
        c.mai_TargetOffscreenSide[i] = side;
        *out = 0;
    }
}

void Camera_fnb_HasTargets(OBJ_tdst_GameObject* camera, int32_t* out)
{
    CameraTarget t{camera, "Camera_fnb_HasTargets"};
    *out = t && t.C().mi_TargetCount != 0 ? 1 : 0;
}

void Camera_fnf_GetCombatAimLift(OBJ_tdst_GameObject* camera, float* out, const MATH_tdst_Vector* point)
{
    *out = 0.0f;
    CameraTarget t{camera, "Camera_fnf_GetCombatAimLift"};
    if (!t) return;
    const CameraVars& c = t.C();
    MATH_tdst_Vector p = point ? *point : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
    if (MATH_b_NulVectorWithEpsilon(&p, 0.0f)) p = PosOf(camera);
    MATH_tdst_Vector actor;
    Camera_fnv_GetActorPosition(camera, &actor, c.mo_TrackedActor);
    const float d = std::hypot(p.x - actor.x, p.y - actor.y);
    // The fraction f is 0 at the tightest orbit and 1 at the limit used for framing. With a
    // minimum of 0 and a maximum of 4.2 the range is 4, so a distance of 10 gives (10 - 8 - 0) / 4
    // = 0.5, the mean of both lifts. f is not clamped, so distances outside the range extend the
    // line.
    const float range = c.mf_CombatTrajMax - c.mf_CombatTrajMin - 0.2f;
    // A range of no usable length (to rounding) gives the near lift.
    const float f = std::fabs(range) >= 1e-4f ? ((d - 8.0f) - c.mf_CombatTrajMin) / range : 0.0f;
    const float lift = c.mf_CombatAimLiftFar + (c.mf_CombatAimLiftNear - c.mf_CombatAimLiftFar) * (1.0f - f);
    *out = std::isfinite(lift) ? lift : 0.0f;
}

void Camera_fnv_PlaceOnCombatOrbit(OBJ_tdst_GameObject* camera, int32_t check)
{
    CameraTarget t{camera, "Camera_fnv_PlaceOnCombatOrbit"};
    if (!t) return;
    CameraVars& c = t.C();
    // Kept so that a refused placement can be undone completely; both fields are overwritten
    // before the tests because the tests read them.
    const MATH_tdst_Vector oldDesired = c.mv_DesiredPosition, oldEnd = c.mv_TransitionEnd;
    const MATH_tdst_Vector f = FollowedPoint(camera, c, true);
    // Only the horizontal part is scaled, and the old height is put back afterwards. At mf_TrajPos
    // 2 the radius becomes 10. The direction comes from the present mv_DesiredPosition, so each
    // call turns on from the last result by mf_OrbitAngle.
    MATH_tdst_Vector h = ScaledTo({c.mv_DesiredPosition.x - f.x, c.mv_DesiredPosition.y - f.y, 0.0f},
                                  std::fabs(8.0f + c.mf_TrajPos));
    h.z = c.mv_DesiredPosition.z - f.z;
    h = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&h, &kUp, -c.mf_OrbitAngle);
    MATH_AddVector(&c.mv_DesiredPosition, &f, &h);
    float shift = 0.0f;
    Camera_fnf_ComputeZShift(camera, &shift, 0.0f, 1);
    // The height shift goes only into the final position. Adding it to mv_DesiredPosition as well
    // would make it pile up, since the next call starts from that field.
    c.mv_TransitionEnd = c.mv_DesiredPosition;
    c.mv_TransitionEnd.z += shift;
    bool refused = false;
    if (check == 1)
    {
        int32_t free = 1;
        Camera_fnb_IsOrbitPositionFree(camera, &free);
        refused = free == 0;
    }
    if (!refused)
    {
        const MATH_tdst_Vector eye = HeroEye(c), at = PosOf(camera);
        MATH_tdst_Vector toEnd;
        MATH_SubVector(&toEnd, &c.mv_TransitionEnd, &eye);
        // Besides the view from the hero's eye to the new position, 0.25 on both sides of the
        // camera's present place must be clear, or the move is refused.
        const MATH_tdst_Vector right{0.25f, 0.0f, 0.0f}, left{-0.25f, 0.0f, 0.0f};
        const MATH_tdst_Vector r = AI_EvalFunc_MATHLocalToWorldVector_C(camera, &right),
                               l = AI_EvalFunc_MATHLocalToWorldVector_C(camera, &left);
        int32_t blocked = 0;
        Camera_fnb_TestObstacleRay(camera, &blocked, 9, &eye, &toEnd, -1, 0, 0, 0x6f);
        if (!blocked) Camera_fnb_TestObstacleRay(camera, &blocked, 10, &at, &r, -1, 0, 0, 0x4f);
        if (!blocked) Camera_fnb_TestObstacleRay(camera, &blocked, 11, &at, &l, -1, 0, 0, 0x4f);
        refused = blocked != 0;
    }
    if (refused)
    {
        c.mv_DesiredPosition = oldDesired;
        c.mv_TransitionEnd = oldEnd;
    }
    // A refused position has just been restored to oldEnd, so no transition starts for it, nor for
    // a placement that changes nothing.
    if (check == 1 && !AI2C_VectorsEqual(&c.mv_TransitionEnd, &oldEnd)) Camera_fnv_StartTransition(camera, 0.1f);
}

void Camera_fnv_AdjustCombatOrbit(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_AdjustCombatOrbit"};
    if (!t) return;
    CameraVars& c = t.C();
    const float t0 = c.mf_TrajPos;
    // Refreshes the orbit for the current followed point before anything is judged. It must come
    // before Adjust, whose own placements build on mv_DesiredPosition.
    Camera_fnv_PlaceOnCombatOrbit(camera, 0);
    int32_t flags = 0;
    Camera_fni_GetCollisionState(camera, &flags);
    const MATH_tdst_Vector eye = HeroEye(c), at = PosOf(camera);
    MATH_tdst_Vector toCamera;
    MATH_SubVector(&toCamera, &at, &eye);
    int32_t blocked = 0;
    Camera_fnb_TestObstacleRay(camera, &blocked, 6, &eye, &toCamera, -1, 0, 0, 0x4f);
    float a = 0.0f;
    if (OBJ_tdst_GameObject* first = AI2C_RefToObject(c.mao_TargetList[0]))
    {
        // While a transition runs the camera's actual sight is still on its way, so the angle is
        // measured against the sight it is heading for.
        const MATH_tdst_Vector s = c.mb_TransitionActive != 0 ? c.mv_DesiredSight : SightOf(camera),
                               p = PosOf(first);
        MATH_tdst_Vector d;
        MATH_SubVector(&d, &p, &c.mv_HeroPosition);
        a = AI_EvalFunc_MATHSignedAngle_C(&s, &d, &kUp);
    }
    Adjust(camera, c, flags, blocked != 0, a);
    // mf_Distance takes over the same change as the trajectory position: a step from 1.0 to 1.25
    // adds 0.25.
    if (c.mf_TrajPos != t0) c.mf_Distance += c.mf_TrajPos - t0;
    // Placement turns the position reached so far, so an angle left here would be applied again on
    // the next call.
    c.mf_OrbitAngle = 0.0f;
}
