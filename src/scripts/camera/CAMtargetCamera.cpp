// The target camera: the current zone names a focus zone, and the camera
// stands at the focus zone (when it holds the camera tight) looking at its
// look-at object. The camera stick's y zooms; zooming out past the focale
// kept on entry turns the view back toward the hero.

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFview.h"

using namespace cam;

namespace
{
// The hero state in which ZoomOutTurn aims 1.0 above the hero's position instead of 1.45.
constexpr int32_t kHangState = 7;
constexpr float kMinFocale = 0.1f, kHeadLift = 1.85f, kHeadScreenLimit = 0.05f;

// The bound is strict: 0.29 is idle, 0.3 is not. Zoom subtracts the same 0.3, so the two values
// must change together.
bool Idle(float v)
{
    return std::fabs(v) < 0.3f;
}

// Holds references into the camera's and the focus zone's variables, so it is valid for one run of
// the behaviour only. The member t belongs to focus, not to the camera's current zone.
struct TargetFrame
{
    OBJ_tdst_GameObject* camera;
    CameraVars& c;
    OBJ_tdst_GameObject* focus;  ///< T
    const ZoneVars& t;
};

/// A negative stick zooms out only while the hero's head is seen above the
/// screen's bottom edge.
void Zoom(TargetFrame& f, float cy)
{
    if (Idle(cy)) return;
    const float dt = UnscaledFrameTime();
    float focale = AI_EvalFunc_VIEWGetFocale_C(0);
    // Taking the dead zone off the stick makes the zoom start from speed zero at its edge. A stick
    // of 0.8 over 0.1 s adds 0.05 to the focale, and -0.8 takes 0.05 away.
    if (cy > 0.0f)
        focale += (cy - 0.3f) * dt;
    else
    {
        const MATH_tdst_Vector head{f.c.mv_HeroPosition.x, f.c.mv_HeroPosition.y, f.c.mv_HeroPosition.z + kHeadLift};
        MATH_tdst_Vector screen{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_VIEWPointToScreen_C(0, &head, &screen);
        if (screen.y > kHeadScreenLimit) focale += (cy + 0.3f) * dt;
    }
    // The focus zone's own focale is the upper limit, and it is tested before the lower one. The
    // clamped value is written even when the head test held the zoom back.
    float most = 0.0f;
    CAM_Zone_fnf_GetFocale(f.focus, &most);
    AI_EvalFunc_VIEWSetFocale_C(0, focale > most ? most : focale < kMinFocale ? kMinFocale : focale);
}

// Adds up a base point, its target offset and the aim offset. The base is the focus zone's look-at
// object if it has one, otherwise the hero's position with the offset from
// Camera_fnv_GetTargetOffset.
MATH_tdst_Vector LookAtPoint(TargetFrame& f)
{
    MATH_tdst_Vector aim{0.0f, 0.0f, 0.0f}, l;
    CAM_Zone_fnv_GetAimOffset(f.focus, &aim);
    aim = LookOffset(f.c, f.focus, aim);
    if (OBJ_tdst_GameObject* r = AI2C_RefToObject(f.t.mo_LookAtObject))
    {
        MATH_tdst_Vector offset{0.0f, 0.0f, 0.0f};
        CAM_Zone_fnv_GetTargetOffset(f.focus, &offset);
        l = PosOf(r);
        MATH_AddVector(&l, &l, &offset);
    }
    else
    {
        MATH_tdst_Vector offset;
        Camera_fnv_GetTargetOffset(f.camera, &offset, &f.c.mv_DefaultTargetOffset);
        MATH_AddVector(&l, &f.c.mv_HeroPosition, &offset);
    }
    MATH_AddVector(&l, &l, &aim);
    return l;
}

void Aim(TargetFrame& f)
{
    f.c.mv_TurnTarget = PosOf(f.focus);
    MATH_tdst_Vector reached = f.c.mv_TurnTarget;
    Camera_fnv_MoveTowards(f.camera, &reached, &f.c.mv_TurnTarget);
    const MATH_tdst_Vector l = LookAtPoint(f);
    MATH_tdst_Vector d;
    // The sight is measured from mv_TurnTarget, not from where the camera stands at the moment.
    MATH_SubVector(&d, &l, &f.c.mv_TurnTarget);
    f.c.mv_Sight = f.c.mv_TargetSight = ScaledTo(d, 1.0f);
    // When the look-at point coincides with the target position, ScaledTo gives a zero vector. The
    // camera then keeps its orientation and the old anchor sight.
    if (MATH_b_NulVectorWithEpsilon(&f.c.mv_Sight, 0.0f)) return;
    AI_EvalFunc_OBJSetSightUp_C(f.camera, &f.c.mv_Sight, &kUp);
    // ZoomOutTurn runs after this and blends from the anchor, so it starts from this frame's
    // sight.
    f.c.mv_LookAnchorSight = f.c.mv_Sight;
}

/// Between the head focale and the kept one the view blends from the hero
/// back to the anchor sight.
void ZoomOutTurn(TargetFrame& f)
{
    int32_t state = 0;
    CAM_Manager_fni_GetState(KeyObject(kManagerKey), &state);
    // A head focale of -1 is the mark EnterTargetCamera sets before computing the real one; until
    // it is replaced there is no range to blend over. A transition progress below 1 also keeps the
    // turn off.
    if (state == 4 || f.c.mf_HeadFocal == -1.0f || f.c.mf_TransitionProgress < 1.0f) return;
    const float focale = AI_EvalFunc_VIEWGetFocale_C(0);
    int32_t atHero = 0;
    CAM_Zone_fnb_LooksAtHero(f.focus, &atHero);
    if (focale > f.c.mf_SavedFocal && !atHero) return;
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    const float lift = HeroState(hero) == kHangState ? 1.0f : 1.45f;
    const MATH_tdst_Vector p{f.c.mv_HeroPosition.x, f.c.mv_HeroPosition.y, f.c.mv_HeroPosition.z + lift},
        at = PosOf(f.camera);
    const MATH_tdst_Vector d = ScaledTo({p.x - at.x, p.y - at.y, p.z - at.z}, 1.0f);
    float w = 1.0f;
    // With a saved focale of 1.0 and a head focale of 0.6, a focale of 0.9 gives weight 0.25 and
    // 0.6 gives 1, fully toward the hero. At the saved focale the weight is 0, so the turn begins
    // without a jump. Equal focales would divide by zero, so they keep weight 1, as does a zone
    // that looks at the hero.
    if (!atHero && f.c.mf_SavedFocal != f.c.mf_HeadFocal)
        w = 1.0f - (focale - f.c.mf_HeadFocal) / (f.c.mf_SavedFocal - f.c.mf_HeadFocal);
    const MATH_tdst_Vector sight = AI_EvalFunc_MATHBlendVector_C(&f.c.mv_LookAnchorSight, &d, w);
    // Opposite sights half blended cancel out (to rounding): the
    // orientation stays.
    if (MATH_b_NulVectorWithEpsilon(&sight, 0.0001f)) return;
    AI_EvalFunc_OBJSetSightUp_C(f.camera, &sight, &kUp);
}
}  // namespace

int Camera_bhv_TargetCamera()
{
    OBJ_tdst_GameObject* camera = AI_gpst_CurrentGameObject;
    CameraTarget target{camera, "Camera_bhv_TargetCamera"};
    if (!target) return AI_Cl_CompiledDone;
    CameraVars& c = target.C();
    TakeZoneRequests(camera);
    OBJ_tdst_GameObject* global = KeyObject(kGlobalObjectKey);
    const MATH_tdst_Vector s = VectorElementOf(global, nb::kGlobalCameraStick, c.mi_PadIndex),
                           m = VectorElementOf(global, nb::kGlobalMoveStick, c.mi_PadIndex);
    int32_t action = 0;
    Camera_fnb_AnyActionPressed(camera, &action);
    // Both sticks must rest on both axes and no action may be pressed; any one of them sets the
    // idle time back to 0.
    const bool idle = Idle(s.x) && Idle(s.y) && Idle(m.x) && Idle(m.y) && action == 0;
    c.mf_TargetCamTime = idle ? c.mf_TargetCamTime + UnscaledFrameTime() : 0.0f;
    const ZoneVars* zone = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_bhv_TargetCamera");
    OBJ_tdst_GameObject* focus = zone ? AI2C_RefToObject(zone->mo_FocusObject) : nullptr;
    const ZoneVars* t = ZoneOf(focus, "Camera_bhv_TargetCamera");
    // Without a current zone or a focus zone the run ends here, with the zone requests taken and
    // the idle time already updated.
    if (!t) return AI_Cl_CompiledDone;
    TargetFrame f{camera, c, focus, *t};
    // Zoom goes first because ZoomOutTurn reads the view's new focale. Aim goes before ZoomOutTurn
    // because the latter may replace the orientation that Aim has just set.
    Zoom(f, s.y);
    if (t->mb_TightFollow != 0) Aim(f);
    ZoomOutTurn(f);
    return AI_Cl_CompiledDone;
}

void CAM_Manager_fni_GetState(OBJ_tdst_GameObject* manager, int32_t* out)
{
    *out = WordOf(manager, 12);
}
