// Orient-to-object transitions: one or two steps, each moving and turning
// the hero from its pose at the step's start to a target position, sight and
// up over the step's time (relative to the hero's father, following its
// turn, when it has one), then playing the step's end action and starting
// the next step or binding the next behaviour to track slot 2.
// (100000, 100000, 100000) in a position, sight or up keeps the hero's own.

#include <algorithm>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
constexpr int32_t kMaxSteps = 2;
constexpr uint32_t kOrientKey = 0xbb000014u, kWallingKey = 0xbb00001cu;
constexpr MATH_tdst_Vector kZ{0, 0, 1};

bool Keeps(const MATH_tdst_Vector& v)
{
    return v.x == kNoPoint.x && v.y == kNoPoint.y && v.z == kNoPoint.z;
}

MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

MATH_tdst_Vector Turned(const MATH_tdst_Vector& v, float angle)
{
    return AI_EvalFunc_MATHRotateVectorAroundAxis_C(&v, &kZ, angle);
}

float AngleOf(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to)
{
    return AI_EvalFunc_MATHSignedAngle_C(&from, &to, &kZ);
}

MATH_tdst_Vector Arc(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to, float t)
{
    return AI_EvalFunc_MATHBlendDirections_C(&from, &to, t);
}

/// During a walling entry: a wall of material bit 0x10000 drops the hero;
/// the wall's turn past 30 degrees hands it to the walling behaviour. True
/// when the frame ends (status: its answer).
bool WallingEntry(OBJ_tdst_GameObject* hero, Vars& v, uint32_t i, int* status)
{
    const bool wall = AI_EvalFunc_COLReportExists_C(hero, 0x80) != 0;
    if (wall && (AI_EvalFunc_COLGetReportMaterialFilter_C(hero, 0x80) & 0x10000))
    {
        v.Set(mb_WallingCheck, 0);
        Kaelor_fn_TransitionToAir(hero, 59, 1, 0, -2, 0, 0, 0);
        return true;
    }
    if (v.Get(mi_Action) == 47)
    {
        v.Set(mf_WallingStepTime, AI_EvalFunc_TIMEGet_C());
        return false;
    }
    if (!wall || !AI_EvalFunc_TIMEElapsed_C(v.Get(mf_WallingStepTime), v.Get(maf_TransTime[i]))) return false;
    MATH_tdst_Vector n;
    AI_EvalFunc_COLGetReportAverageNormal_C(hero, 0x80, &n);
    AI_EvalFunc_MATHNormalizeHorizontal_C(&n);
    const MATH_tdst_Vector w = v.Get(mv_WallingNormal);
    const float c = -(n.x * w.x + n.y * w.y + n.z * w.z);
    const bool inside = v.Get(mb_WallingInside) != 0;
    if (!(inside ? c > 0.866025f : c < 0.866025f)) return false;
    *status = AI_EvalFunc_AITrackCurChangeNow_C(FunctionOfKey(kWallingKey));
    return *status != AI_Cl_CompiledDone;
}

/// The step's pose at t: with a father the targets turn with it.
void Pose(OBJ_tdst_GameObject* hero, Vars& v, uint32_t i, float t)
{
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(hero);
    const float turn = father ? AngleOf(v.Get(mv_TransFatherSight), SightOf(father)) : 0.0f;
    MATH_tdst_Vector sight = SightOf(hero), up = UpOf(hero);
    if (!Keeps(v.Get(mav_TransPos[i])))
    {
        if (father)
        {
            v.Set(mv_TransStartPos, Turned(v.Get(mv_TransStartPos), turn));
            v.Set(mav_TransPos[i], Turned(v.Get(mav_TransPos[i]), turn));
        }
        const MATH_tdst_Vector from = v.Get(mv_TransStartPos), to = v.Get(mav_TransPos[i]);
        MATH_tdst_Vector at = AI_EvalFunc_MATHBlendVector_C(&from, &to, t);
        if (father)
        {
            const MATH_tdst_Vector base = PosOf(father);
            MATH_AddVector(&at, &at, &base);
        }
        AI_EvalFunc_OBJSetPos_C(hero, &at);
    }
    if (!Keeps(v.Get(mav_TransSight[i])))
    {
        if (father)
        {
            v.Set(mv_TransStartSight, Turned(v.Get(mv_TransStartSight), turn));
            v.Set(mav_TransSight[i], Turned(v.Get(mav_TransSight[i]), turn));
        }
        sight = Arc(v.Get(mv_TransStartSight), v.Get(mav_TransSight[i]), t);
    }
    if (!Keeps(v.Get(mav_TransUp[i]))) up = Arc(v.Get(mv_TransStartUp), v.Get(mav_TransUp[i]), t);
    if (father) v.Set(mv_TransFatherSight, SightOf(father));
    AI_EvalFunc_OBJSetSightUp_C(hero, &sight, &up);
}

/// The end of step i: its end action, then the next step or the next
/// behaviour.
void EndStep(OBJ_tdst_GameObject* hero, Vars& v, uint32_t i)
{
    const int32_t end = v.Get(mai_TransEndAction[i]);
    if (end == -1)
    {
        int32_t gait = 0;
        Kaelor_fn_iGetMovementActionBasedOnJoy(hero, &gait, v.Get(mf_StickMagnitudeRaw));
        AI_EvalFunc_ACTSetAction_C(hero, gait);
    }
    else if (end != -2) AI_EvalFunc_ACTSetAction_C(hero, end);
    v.Set(mi_TransIndex, int32_t(i) + 1);
    if (int32_t(i) + 1 != v.Get(mi_TransCount) && int32_t(i) + 1 < kMaxSteps)
    {
        Kaelor_fnv_StartBhv_OrientToObject(hero, 0, v.Get(mb_TransZeroSpeed));
        return;
    }
    AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(v.Get(mafn_TransNext[i])));
}
}  // namespace

void Kaelor_fn_SetNbBhv_OrientToObjectTransitions(OBJ_tdst_GameObject* obj, int32_t n)
{
    Target t(obj, "Kaelor_fn_SetNbBhv_OrientToObjectTransitions");
    if (!t) return;
    if (n <= 0 || n > kMaxSteps)
        ERR_LogPrintf("Kaelor->fn_SetNbBhv_OrientToObjectTransitions : i_NbTransitions > 0 && i_NbTransitions <= "
                      "C_MaxTransitionSteps\n");
    t.V().Set(mi_TransCount, n);
    t.V().Set(mi_TransIndex, 0);
}

void Kaelor_fn_TransitionToBhv_OrientToObject(OBJ_tdst_GameObject* obj, int32_t index, const MATH_tdst_Vector* pos,
                                              const MATH_tdst_Vector* sight, const MATH_tdst_Vector* up, float time,
                                              int32_t action, int32_t fitDuration, uint32_t track, int32_t value)
{
    Target t(obj, "Kaelor_fn_TransitionToBhv_OrientToObject");
    if (!t) return;
    if (index < 0 || index >= kMaxSteps)
    {
        ERR_LogPrintf("Kaelor->fn_TransitionToBhv_OrientToObject : step %d outside the table\n", index);
        return;
    }
    if (!(time > 0.0f)) ERR_LogPrintf("Kaelor->fn_TransitionToBhv_OrientToObject : f_Time <= 0.0.\n");
    Vars& v = t.V();
    const uint32_t i = uint32_t(index);
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(obj);
    v.Set(mav_TransPos[i], father && !Keeps(*pos) ? Sub(*pos, PosOf(father)) : *pos);
    v.Set(mav_TransSight[i], *sight);
    v.Set(mav_TransUp[i], *up);
    v.Set(maf_TransTime[i], time);
    v.Set(mai_TransStartAction[i], action);
    if (i == 0) v.Set(ab_TransFitDuration, fitDuration);
    v.Set(mafn_TransNext[i], track);
    v.Set(mai_TransEndAction[i], value);
}

void Kaelor_fnv_StartBhv_OrientToObject(OBJ_tdst_GameObject* obj, int32_t stop, int32_t value)
{
    Target t(obj, "Kaelor_fnv_StartBhv_OrientToObject");
    if (!t) return;
    Vars& v = t.V();
    const int32_t i = v.Get(mi_TransIndex);
    if (i < 0 || i >= kMaxSteps) return;
    v.Set(mf_TransStartTime, AI_EvalFunc_TIMEGet_C());
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(obj);
    v.Set(mv_TransStartPos, father ? Sub(PosOf(obj), PosOf(father)) : PosOf(obj));
    if (father) v.Set(mv_TransFatherSight, SightOf(father));
    v.Set(mv_TransStartSight, SightOf(obj));
    v.Set(mv_TransStartUp, UpOf(obj));
    const int32_t action = v.Get(mai_TransStartAction[uint32_t(i)]);
    if (action != -2) AI_EvalFunc_ACTSetAction_C(obj, action);
    if (i == 0 && v.Get(ab_TransFitDuration)) Kaelor_fnv_FitActionDuration(obj, 0, v.Get(maf_TransTime[0]));
    const MATH_tdst_Vector none{0, 0, 0};
    if (stop) AI_EvalFunc_DYNSetSpeed_C(obj, &none);
    v.Set(mb_TransZeroSpeed, value);
    AI_EvalFunc_AITrackChange_C(2, FunctionOfKey(kOrientKey));
}

int Kaelor_Bhv_OrientToObject()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    const int32_t index = v.Get(mi_TransIndex);
    if (index < 0 || index >= kMaxSteps) return AI_Cl_CompiledDone;
    const uint32_t i = uint32_t(index);
    int status = AI_Cl_CompiledDone;
    if (v.Get(mi_BhvSubState) == 1051 && WallingEntry(hero, v, i, &status)) return status;
    const float time = v.Get(maf_TransTime[i]);
    // A step of no time is over at once.
    const float t = time > 0.0f ? std::clamp((AI_EvalFunc_TIMEGet_C() - v.Get(mf_TransStartTime)) / time, 0.0f, 1.0f)
                                : 1.0f;
    Pose(hero, v, i, t);
    if (v.Get(mb_TransZeroSpeed))
    {
        const MATH_tdst_Vector none{0, 0, 0};
        AI_EvalFunc_DYNSetSpeed_C(hero, &none);
    }
    if (t >= 1.0f || AI_EvalFunc_TIMEElapsed_C(v.Get(mf_TransStartTime), time)) EndStep(hero, v, i);
    return AI_Cl_CompiledDone;
}
