// Camera slow motion, hero visibility and view obstruction, and the two
// requests other models make of the camera (slow-motion triggers, special
// views).

#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMinternal.h"
#include "scripts/camera/CAMprocs.h"

#include "ai/AIhandles.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/EncounterAliases.h"

#include <vector>

using namespace cam;

namespace
{
constexpr uint32_t kGlowObjectKey = 0x130033fdu, kShownKeyA = 0x330005ecu, kShownKeyB = 0x3f000e2fu;

bool HeroActionHangs(int32_t action)
{
    return InRange(action, 149, 177);
}

/// The obstacle cast from the hero's eye to the camera (filter 96).
OBJ_tdst_GameObject* CastFromEye(OBJ_tdst_GameObject* camera, CameraVars& c)
{
    MATH_tdst_Vector eye = c.mv_HeroPosition, d;
    // The ray starts above the hero's position, higher for the hanging actions: with the hero at
    // height 10 it starts at 12.5 instead of 11.5.
    eye.z += HeroActionHangs(c.mi_HeroAction) ? 2.5f : 1.5f;
    const MATH_tdst_Vector at = PosOf(camera);
    MATH_SubVector(&d, &at, &eye);
    return CastFromHero(camera, eye, d, 96);
}

// One report among the three masks is enough. IsViewBlocked asks this first and casts its ray only
// when there is one.
bool HasBlockingReport(OBJ_tdst_GameObject* camera)
{
    for (int32_t mask : {0x80, 0x100000, 0x40})
        if (AI_EvalFunc_COLReportExists_C(camera, mask)) return true;
    return false;
}
}  // namespace

// Going from 1.0 to 0.3 tells the fight manager and sets the scale here. Going from 0.3 back to
// 1.0 tells the manager and leaves the scale to the hero, and only this path uses flag. A scale
// equal to the current one does nothing.
void Camera_fnv_SetTimeScale(OBJ_tdst_GameObject* camera, float scale, int32_t flag)
{
    CameraTarget t{camera, "Camera_fnv_SetTimeScale"};
    const float now = AI_EvalFunc_TIMEGetScale_C();
    if (!t || now == scale) return;
    OBJ_tdst_GameObject* fightManager = KeyObject(kFightManagerKey);
    if (scale < 1.0f) Fight_Manager_fnv_SetSlowMotion(fightManager, camera, 1);
    if (scale != 1.0f || now >= 1.0f)
    {
        AI_EvalFunc_TIMESetScale_C(scale);
        return;
    }
    Fight_Manager_fnv_SetSlowMotion(fightManager, camera, 0);
    // The hero puts the scale back itself.
    Kaelor_fnv_EndSlowMotion(KeyObject(kHeroKey), flag);
}

void Camera_fnv_StopSlowMotion(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_StopSlowMotion"};
    if (!t) return;
    t.C().mb_SlowMotionStopped = 1;
    t.C().mf_SlowMotionDuration = 0.0f;
    Camera_fnv_SetTimeScale(camera, 1.0f, 0);
}

void Camera_fnv_ShowHero(OBJ_tdst_GameObject* camera, int32_t shown)
{
    CameraTarget t{camera, "Camera_fnv_ShowHero"};
    if (!t) return;
    // Cleared before the hero is looked up, so it takes effect even when the hero is missing.
    t.C().mb_CheckHeroDistance = 0;
    OBJ_tdst_GameObject* hero = KeyObject(kHeroKey);
    if (!hero)
    {
        ReportMissing("Camera_fnv_ShowHero", kHeroKey);
        return;
    }
    Kaelor_fnv_SetCameraShown(hero, shown);
    // The engine call takes the opposite sense: shown 1 gives inactive 0.
    const int32_t inactive = shown == 0 ? 1 : 0;
    std::vector<OBJ_tdst_GameObject*> objects{hero};
    // The glow and the two weapons join the list only while the hero's variables say they are in
    // use; otherwise their state is left as it is. Lookups may add null entries, which the loop
    // skips.
    if (WordOf(hero, hero::mi_GlowShowCount.offset) > 0) objects.push_back(KeyObject(kGlowObjectKey));
    if (WordOf(hero, hero::mb_PowerAbility.offset) != 0)
        objects.push_back(AI2C_RefToObject(uint32_t(WordOf(hero, hero::mo_SecondWeapon.offset))));
    if (WordOf(hero, hero::mb_SwordAbility.offset) != 0)
        objects.push_back(AI2C_RefToObject(uint32_t(WordOf(hero, hero::mo_EquippedWeapon.offset))));
    objects.push_back(KeyObject(kShownKeyA));
    objects.push_back(KeyObject(kShownKeyB));
    for (OBJ_tdst_GameObject* o : objects)
        if (o) AI_EvalFunc_OBJSetInactive_C(o, inactive);
}

// Two sources report a block: the mark left by Camera_fnb_PassedThroughWall, which is used up
// here, and an obstacle between hero and camera. Both toggle the idle turn.
void Camera_fnb_IsViewBlocked(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_IsViewBlocked"};
    if (!t) return;
    CameraVars& c = t.C();
    if (c.mb_WallTurnBlocked != 0)
    {
        c.mb_WallTurnBlocked = 0;
        Camera_fnv_ToggleIdleTurn(camera);
        *out = 1;
        return;
    }
    // Leaves mf_BlockTime as it is, whereas the failed conditions below set it back to 0.
    if (c.mi_ShotType != 0 || SlotRuns(2, kTransitionKey)) return;
    ZoneVars* z = ZoneOf(AI2C_RefToObject(c.mo_CurrentZone), "Camera_fnb_IsViewBlocked");
    if (!z || z->mi_ZoneType != 4 || c.mi_CameraState != 0 || !HasBlockingReport(camera))
    {
        c.mf_BlockTime = 0.0f;
        return;
    }
    OBJ_tdst_GameObject* hit = CastFromEye(camera, c);
    if (!hit) c.mf_BlockTime = 0.0f;
    RecordLastHit(c, hit);
    if (!hit) return;
    // Unscaled time keeps slow motion from stretching the count. From 0 the first frame with a hit
    // already reports a block; a negative time holds it back until it has climbed to 0.
    c.mf_BlockTime += UnscaledFrameTime();
    if (c.mf_BlockTime < 0.0f) return;
    Camera_fnv_ToggleIdleTurn(camera);
    *out = 1;
}

void Camera_fnv_ResetBlockTime(OBJ_tdst_GameObject* camera)
{
    CameraTarget t{camera, "Camera_fnv_ResetBlockTime"};
    if (t) t.C().mf_BlockTime = 0.0f;
}

void Camera_fnb_PassedThroughWall(OBJ_tdst_GameObject* camera, int32_t* out)
{
    *out = 0;
    CameraTarget t{camera, "Camera_fnb_PassedThroughWall"};
    if (!t) return;
    CameraVars& c = t.C();
    // Once set, the mark answers 1 without a new cast until Camera_fnb_IsViewBlocked clears it.
    if (c.mb_WallTurnBlocked != 0)
    {
        *out = 1;
        return;
    }
    const MATH_tdst_Vector at = PosOf(camera);
    MATH_tdst_Vector move;
    // The ray follows the step from the stored position to the present one, so a wall between the
    // two is found even if the camera is already past it.
    MATH_SubVector(&move, &at, &c.mv_Position);
    if (HeroAction(KeyObject(kHeroKey)) == 21 || c.mi_ShotType != 0 ||
        (move.x == 0.0f && move.y == 0.0f && move.z == 0.0f))
        return;
    OBJ_tdst_GameObject* hit = nullptr;
    Camera_fnb_CastObstacleRay(camera, &hit, &c.mv_Position, &move, -1, 0, 0, 67);
    RecordLastHit(c, hit);
    // A hit with bit 0x10 in either the cob byte or the material does not count as a wall.
    if (hit && (c.mi_LastRayCobByte & 0x10) == 0 && (c.mi_LastRayMaterial & 0x10) == 0)
    {
        c.mb_WallTurnBlocked = 1;
        *out = 1;
    }
}

void Camera_fnv_SetSlowMoTrigger(OBJ_tdst_GameObject* camera, int32_t which)
{
    CameraTarget t{camera, "Camera_fnv_SetSlowMoTrigger"};
    if (!t) return;
    // Values other than 0 and 1 set nothing.
    if (which == 0) t.C().mb_SlowMoTriggerA = 1;
    if (which == 1) t.C().mb_SlowMoTriggerB = 1;
}

void Camera_fnv_RequestSpecialView(OBJ_tdst_GameObject* camera, int32_t view)
{
    CameraTarget t{camera, "Camera_fnv_RequestSpecialView"};
    // Only view 10 is accepted. Marking the view active at once makes further requests drop out
    // here until the mark is cleared.
    if (!t || view != 10 || t.C().mb_SpecialViewActive != 0 || SlotRuns(2, kHoldKey)) return;
    t.C().mb_SpecialViewActive = 1;
    t.C().mi_SpecialViewRequest = 10;
}
