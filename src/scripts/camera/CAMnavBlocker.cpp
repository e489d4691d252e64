// NavBlocker: an object that marks its box in the navigation grids as
// blocked (an amount added to every cell under it) or free (the amount
// taken off again) on its two messages; a message word of 999999 in the
// content makes the object send that message to itself on a timer, so that
// it blocks and unblocks by turns.

#include <cstddef>

#include "ai/AIstack.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFgrid.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/camera/CAMcommon.h"
#include "scripts/camera/CAMsmallModels.h"

namespace
{
struct NavBlockerVars
{
    float mf_LastToggle;
    float mf_BlockDelay;
    float mf_UnblockDelay;
    int32_t mi_BlockMessage;
    uint32_t pad_16;
    int32_t mb_AutoBlock;
    int32_t mi_UnblockMessage;
    int32_t mb_StartBlocked;
    MATH_tdst_Vector mv_BoxMin;
    int32_t mb_AutoUnblock;
    MATH_tdst_Vector mv_BoxMax;
    int32_t mb_Blocked;
    int32_t mi_GridValueKind;
};
static_assert(offsetof(NavBlockerVars, mb_AutoBlock) == 20);
static_assert(offsetof(NavBlockerVars, mv_BoxMin) == 32);
static_assert(offsetof(NavBlockerVars, mv_BoxMax) == 48);
static_assert(offsetof(NavBlockerVars, mi_GridValueKind) == 64);

constexpr uint32_t kRunKey = 0x3200366eu;
constexpr int32_t kAutomatic = 999999, kBlockId = 110, kUnblockId = 111;

NavBlockerVars* Vars()
{
    return AI_VariablesAs<NavBlockerVars>(AI_gpst_CurrentInstance);
}

/// The message's id is the word's low 16 bits and, when the word's high part
/// is not 0, its value 3 is that part.
bool Matches(const AI_tdst_Message& m, int32_t word)
{
    const int32_t value = word >> 16;
    return m.l_Id == (word & 0xFFFF) && (value == 0 || m.l_Int1 == value);
}

int32_t Amount(const NavBlockerVars& v)
{
    return v.mi_GridValueKind == 1 ? 24 : v.mi_GridValueKind == 2 ? 32 : 0;
}

/// Adds the amount (its sign by the direction) under the box; no call for
/// a kind without an amount.
void Mark(OBJ_tdst_GameObject* object, NavBlockerVars& v, int32_t sign)
{
    if (const int32_t amount = Amount(v)) AI_EvalFunc_GRIDAddRectValue_C(object, &v.mv_BoxMin, &v.mv_BoxMax, sign * amount);
}
}  // namespace

int NavBlocker_trk_Init()
{
    OBJ_tdst_GameObject* object = AI_gpst_CurrentGameObject;
    NavBlockerVars* v = Vars();
    if (!object || !v) return AI_Cl_CompiledDone;
    AI_EvalFunc_MSGEnable_C(object);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJGetPos_C(object, &at);
    const MATH_tdst_Vector lo = AI_EvalFunc_COLGetBVMin_C(object), hi = AI_EvalFunc_COLGetBVMax_C(object);
    v->mv_BoxMin = {at.x + lo.x, at.y + lo.y, at.z + lo.z};
    v->mv_BoxMax = {at.x + hi.x, at.y + hi.y, at.z + hi.z};
    v->mf_LastToggle = AI_EvalFunc_TIMEGet_C();
    v->mb_AutoBlock = v->mi_BlockMessage == kAutomatic ? 1 : 0;
    if (v->mb_AutoBlock) v->mi_BlockMessage = kBlockId;
    v->mb_AutoUnblock = v->mi_UnblockMessage == kAutomatic ? 1 : 0;
    if (v->mb_AutoUnblock) v->mi_UnblockMessage = kUnblockId;
    return AI_Cl_CompiledDone;
}

int NavBlocker_trk_Start()
{
    OBJ_tdst_GameObject* object = AI_gpst_CurrentGameObject;
    NavBlockerVars* v = Vars();
    if (!object || !v) return AI_Cl_CompiledDone;
    if (AI_tdst_Function* run = cam::KeyFunction(kRunKey)) AI_EvalFunc_AITrackChange_C(0, run);
    if (v->mb_StartBlocked) AI_EvalFunc_MSGSendId_C(object, kBlockId, 0);
    return AI_Cl_CompiledDone;
}

int NavBlocker_trk_Run()
{
    OBJ_tdst_GameObject* object = AI_gpst_CurrentGameObject;
    NavBlockerVars* v = Vars();
    if (!object || !v) return AI_Cl_CompiledDone;
    if (v->mb_Blocked == 0 && v->mb_AutoBlock && v->mf_BlockDelay > 0.0f &&
        AI_EvalFunc_TIMEElapsed_C(v->mf_LastToggle, v->mf_BlockDelay))
        AI_EvalFunc_MSGSendId_C(object, kBlockId, 0);
    else if (v->mb_Blocked == 1 && v->mb_AutoUnblock && v->mf_UnblockDelay > 0.0f &&
             AI_EvalFunc_TIMEElapsed_C(v->mf_LastToggle, v->mf_UnblockDelay))
        AI_EvalFunc_MSGSendId_C(object, kUnblockId, 0);
    while (AI_EvalFunc_MSGCount_C(object) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(object);
        const bool grids = AI_EvalFunc_GRIDGetAllGridsCount_C() >= 1;
        if (m.l_Id == (v->mi_BlockMessage & 0xFFFF))
        {
            if (!Matches(m, v->mi_BlockMessage) || v->mb_Blocked != 0 || !grids) continue;
            Mark(object, *v, 1);
            v->mb_Blocked = 1;
            v->mf_LastToggle = AI_EvalFunc_TIMEGet_C();
        }
        else if (Matches(m, v->mi_UnblockMessage) && v->mb_Blocked == 1 && grids)
        {
            Mark(object, *v, -1);
            v->mb_Blocked = 0;
            v->mf_LastToggle = AI_EvalFunc_TIMEGet_C();
        }
    }
    return AI_Cl_CompiledDone;
}
