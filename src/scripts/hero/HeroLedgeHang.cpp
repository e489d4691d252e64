// The ledge hang (track slot 2, key 0x057cc9cb): the hero hangs by the
// hands and climbs along the hold with the actions 348 to 355 and 152,
// following its body object; the climb button steps the climb, the stick
// turns to the side hang or round, the jump button lets go or jumps off.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace ledgehang
{
constexpr uint32_t kHangTrack = 0xbb000019u;
constexpr float kStickRest = 0.25f, kSideLo = 0.785398f, kSideHi = 2.356194f;

bool Item(OBJ_tdst_GameObject* hero, int32_t flag)
{
    return AI_EvalFunc_ACTTestItemFlags_C(hero, flag) != 0;
}

bool Ended(OBJ_tdst_GameObject* hero)
{
    return AI_EvalFunc_ACTGetStateBit_C(hero) != 0;
}

void SetAction(OBJ_tdst_GameObject* hero, int32_t action)
{
    AI_EvalFunc_ACTSetAction_C(hero, action);
}

/// Step 1: a jump asked earlier leaves when 348 or 351 reaches the asked item.
void PendingJump(OBJ_tdst_GameObject* hero, Vars& v, int32_t d)
{
    const int32_t request = v.Get(i_HangJumpRequest);
    if ((d == 348 || d == 351) && AI_EvalFunc_ACTGetActionItem_C(hero) == request)
    {
        v.Set(i_HangJumpRequest, -1);
        Kaelor_fn_TransitionToAir(hero, request == 1 ? 356 : 357, 0, 0, -2, 0, 0, 0);
    }
    else if (Item(hero, 4) && Ended(hero))
        SetAction(hero, 348);
}

/// Step 2 (a jump pressed within 0.3 s): the jump asked for the item, or
/// the hands let go with the body's last motion as speed. False when the
/// item keeps the hold.
bool JumpPressed(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& body)
{
    if (Item(hero, 4)) return v.Set(i_HangJumpRequest, 1), true;
    if (Item(hero, 16)) return v.Set(i_HangJumpRequest, 2), true;
    if (Item(hero, 0x20 | 0x40)) return false;
    const MATH_tdst_Vector prev = v.Get(v_HangBodyPrev);
    const MATH_tdst_Vector moved{body.x - prev.x, body.y - prev.y, body.z - prev.z};
    AI_EvalFunc_DYNSetSpeed_C(hero, &moved);
    const float norm = AI_EvalFunc_TIMEGetFrameTime_C() * 1000.0f * MATH_f_NormVector(&moved);
    if (!AI_EvalFunc_MATHIsNearlyZero_C(norm)) AI_EvalFunc_DYNSetSpeedNorm_C(hero, norm);
    Kaelor_fn_TransitionToAir(hero, 59, 0, 0, -2, 0, 0, 0);
    return true;
}

/// Step 5 with the climb button held during the step.
void ClimbHeld(OBJ_tdst_GameObject* hero, Vars& v, int32_t d)
{
    if (d == 152 || d == 352 || d == 353) SetAction(hero, 349);
    else if (d == 349 || d == 351) SetAction(hero, 350);
    else if (d == 350 || d == 348 || d == 355) SetAction(hero, 348), v.Set(b_ClimbHeld, 0);
}

/// Step 5 without it: back down to the plain hang.
void ClimbReleased(OBJ_tdst_GameObject* hero, Vars& v, int32_t d)
{
    if (d == 348) SetAction(hero, 351);
    else if (d == 349) SetAction(hero, 350);
    else if (d == 351) SetAction(hero, 352);
    else if (d == 352 || d == 354) SetAction(hero, 152);
    else if (d == 350 || d == 355) SetAction(hero, 348), v.Set(b_ClimbHeld, 0);
}

/// Step 5: the next climb step once the item lets it; false when the pass
/// ends here.
bool NextStep(OBJ_tdst_GameObject* hero, Vars& v, int32_t d, float n)
{
    if (!Ended(hero) && Item(hero, 1)) return true;
    if (n > kStickRest && (d == 152 || d == 353))
    {
        float angle = 0.0f;
        Kaelor_fn_fGetStickCameraAngle(hero, &angle, 0);
        angle = std::fabs(angle);
        if (angle > kSideLo && angle < kSideHi)
        {
            Kaelor_fn_SetActionAndState(hero, FunctionOfKey(kHangTrack), 152, 7, 1073);
            v.Set(mi_HangSideDir, 0);
            v.Set(mb_Hanging, 0);
            return false;
        }
        if (angle > kSideHi) return SetAction(hero, 354), false;
    }
    if (Item(hero, 32)) return false;
    if (v.Get(b_ClimbHeld)) ClimbHeld(hero, v, d);
    else ClimbReleased(hero, v, d);
    return true;
}

int Frame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    const float n = v.Get(mf_StickMagnitudeRaw);
    const int32_t d = AI_EvalFunc_ACTGetAction_C(hero);
    OBJ_tdst_GameObject* bodyObject = v.Object(gao_Body);
    const MATH_tdst_Vector body = bodyObject ? PosOf(bodyObject) : PosOf(hero);
    if (v.Get(i_HangJumpRequest) != -1) return PendingJump(hero, v, d), AI_Cl_CompiledDone;
    if (PressedWithin(hero, v, 0, 0.3f) && JumpPressed(hero, v, body)) return AI_Cl_CompiledDone;
    if (Item(hero, 32) && n > kStickRest) return SetAction(hero, 355), AI_Cl_CompiledDone;
    if (Held(hero, v, 3)) v.Set(b_ClimbHeld, 1);
    if (NextStep(hero, v, d, n)) v.Set(v_HangBodyPrev, body);
    return AI_Cl_CompiledDone;
}
}  // namespace ledgehang
}  // namespace

int Kaelor_Bhv_LedgeHang()
{
    return ledgehang::Frame();
}
