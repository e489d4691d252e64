// CAM_FreeFly: an object flown by the pad as the camera of a world view.
// Its start makes it the view's camera with the model's focale and hands
// the slot to the fly track, which moves and turns it every frame from the
// two sticks and four buttons, four times faster while action 6 is held
// (unless action 7 is: that also locks the height and roll buttons).

#include <cmath>
#include <cstddef>

#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFview.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMsmallModels.h"

namespace
{
struct FreeFlyVars
{
    float mf_MoveSpeed;
    int32_t mi_PadIndex;
    float mf_TurnSpeed;
    float mf_Focale;
    int32_t mi_ViewIndex;
};
static_assert(offsetof(FreeFlyVars, mi_ViewIndex) == 16);

constexpr uint32_t kFlyKey = 0x0300203du;
constexpr int32_t kFast = 6, kLock = 7, kUp = 12, kDown = 14, kRollLeft = 5, kRollRight = 4;

FreeFlyVars* Vars()
{
    return AI_VariablesAs<FreeFlyVars>(AI_gpst_CurrentInstance);
}

/// A stick component counts from 0.3 on and is then taken whole.
float Counted(float v)
{
    return AI_EvalFunc_MATHNearlyEqual_C(std::fabs(v), 0.0f, 0.3f) ? 0.0f : v;
}
}  // namespace

int CAM_FreeFly_trk_Init()
{
    OBJ_tdst_GameObject* object = AI_gpst_CurrentGameObject;
    const FreeFlyVars* v = Vars();
    if (!object || !v) return AI_Cl_CompiledDone;
    AI_EvalFunc_VIEWSetFocale_C(v->mi_ViewIndex, v->mf_Focale);
    AI_EvalFunc_VIEWSetCamera_C(object, v->mi_ViewIndex);
    if (AI_tdst_Function* fly = cam::KeyFunction(kFlyKey)) AI_EvalFunc_AITrackCurChange_C(fly);
    return AI_Cl_CompiledDone;
}

int CAM_FreeFly_trk_Fly()
{
    OBJ_tdst_GameObject* object = AI_gpst_CurrentGameObject;
    const FreeFlyVars* v = Vars();
    if (!object || !v) return AI_Cl_CompiledDone;
    const int32_t pad = v->mi_PadIndex;
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C(), m = v->mf_MoveSpeed, t = v->mf_TurnSpeed;
    MATH_tdst_Vector s0{}, s1{};
    AI_EvalFunc_INOGetStick0_C(pad, &s0);
    AI_EvalFunc_INOGetStick1_C(pad, &s1);
    const bool locked = AI_EvalFunc_INOIsActionDown_C(pad, kLock) != 0;
    const float f = AI_EvalFunc_INOIsActionDown_C(pad, kFast) && !locked ? 4.0f : 1.0f;
    const float yaw = -Counted(s0.x) * dt * t, pitch = Counted(s0.y) * dt * t;
    const float sideways = -Counted(s1.x) * dt * m, forward = -Counted(s1.y) * dt * m;
    float height = 0.0f, roll = 0.0f;
    if (!locked)
    {
        if (AI_EvalFunc_INOIsActionDown_C(pad, kUp))
            height = dt * m;
        else if (AI_EvalFunc_INOIsActionDown_C(pad, kDown))
            height = -dt * m;
        if (AI_EvalFunc_INOIsActionDown_C(pad, kRollLeft))
            roll = -dt * t;
        else if (AI_EvalFunc_INOIsActionDown_C(pad, kRollRight))
            roll = dt * t;
    }
    if (sideways != 0.0f || forward != 0.0f)
    {
        MATH_tdst_Vector move{sideways * f, forward * f, 0.0f};
        AI_EvalFunc_OBJMoveLocal_C(object, &move);
    }
    if (yaw != 0.0f) AI_EvalFunc_OBJRotateZ_C(object, yaw * f);
    if (pitch != 0.0f) AI_EvalFunc_OBJRotateX_C(object, pitch * f);
    if (roll != 0.0f) AI_EvalFunc_OBJRotateY_C(object, roll * f);
    if (height != 0.0f)
    {
        MATH_tdst_Vector up{0.0f, 0.0f, height * f};
        AI_EvalFunc_OBJMove_C(object, &up);
    }
    return AI_Cl_CompiledDone;
}
