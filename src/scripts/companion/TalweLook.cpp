// The companion's head look and the end of her talk (slot 3), the comment
// request and her idle reactions that answer it, and the track that runs
// after her death.

#include <algorithm>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFsound.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWmenus.h"

using namespace talwe;

namespace
{
constexpr int32_t kHeroContactReport = 0x400;

/// The head turned toward the look direction, weighted back to its rest
/// pose when she does not stand still.
void TurnHead(OBJ_tdst_GameObject* head, Vars& v)
{
    const MATH_tdst_Vector S = SightOf(head), U = UpOf(head), up{0, 0, 1};
    MATH_tdst_Vector H = v.Get(v_LookDir);
    H.z = 0.0f;
    const MATH_tdst_Vector side = Cross(H, up), at = v.Get(v_LookAtDir), lookSide = v.Get(v_LookSide);
    const float t = 7.0f * FrameTime(), weight = v.Get(f_LookWeight);
    MATH_tdst_Vector dir = v.Get(v_LookDir);
    dir = AI_EvalFunc_MATHBlendDirections_C(&dir, &at, t);
    MATH_tdst_Vector across = AI_EvalFunc_MATHBlendDirections_C(&lookSide, &side, t);
    const MATH_tdst_Vector rest = Scale(S, -1.0f), restUp = Scale(U, -1.0f);
    dir = AI_EvalFunc_MATHBlendDirections_C(&rest, &dir, weight);
    across = AI_EvalFunc_MATHBlendDirections_C(&restUp, &across, weight);
    v.Set(v_LookDir, dir);
    v.Set(v_LookSide, across);
    if (IsNull(dir) || IsNull(H) || !IsFinite(dir) || !IsFinite(across)) return;
    // With no weight the look has no part in her pose: the head keeps the
    // pose its animation gave it. (The two orientations below would not give
    // it back: the last keeps the up H as near as it can, and a level look
    // lies along H, which leaves the head turned any way at all.)
    if (weight <= 0.0f) return;
    const MATH_tdst_Vector sight = Scale(across, -1.0f), facing = Scale(dir, -1.0f);
    AI_EvalFunc_OBJSetUpSight_C(head, &H, &sight);
    AI_EvalFunc_OBJSetSight_C(head, &facing);
}

/// The comment she was asked for, when it is fresh, she has been quiet 5 s
/// and the hero sees her.
void AnswerComment(OBJ_tdst_GameObject* c, Vars& v)
{
    const float now = Now();
    if (v.Get(b_CommentRequest) == 0.0f || now - v.Get(f_CommentRequestTime) >= 3.0f ||
        now - v.Get(f_LastCommentTime) <= 5.0f)
        return;
    int32_t seen = 0;
    Talwe_fnb_HeroCanSeeMe(c, &seen, 5.0f, 1, 1.5f);
    if (!seen) return;
    if (AI_EvalFunc_SNDIsVoiceQueueEmpty_C())
    {
        Talwe_fnv_Talk(c, 3.0f);
        AI_EvalFunc_SNDPlayVoice_C(c, v.Get(i_VoiceBank), 7, 0, 1.0f);
    }
    v.Set(b_CommentRequest, 0.0f);
    v.Set(f_LastCommentTime, now);
}
}  // namespace

int Talwe_trk_Look()
{
    const char* const name = "Talwe_trk_Look";
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    if (v.Has(move::kTimedOrder) && Now() - v.Get(f_OrderTime) >= 1.5f) v.ClearBits(move::kTimedOrder);
    if (CinematicOn(name)) return AI_Cl_CompiledDone;
    if (AI_EvalFunc_ACTGetAction_C(c) == 1)
        v.Set(f_LookWeight, 1.0f);
    else
        v.Set(f_LookWeight, std::max(0.0f, v.Get(f_LookWeight) - FrameTime()));
    if (OBJ_tdst_GameObject* head = v.Object(o_Head))
        TurnHead(head, v);
    else
        Report(name, "she has no head object: her head does not turn");
    Talwe_fnv_EndTalk(c);
    return AI_Cl_CompiledDone;
}

int Talwe_evt_RequestComment()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(b_CommentRequest, 1.0f);
    v.Set(f_CommentRequestTime, Now());
    return AI_Cl_CompiledDone;
}

int Talwe_trk_Dead()
{
    const char* const name = "Talwe_trk_Dead";
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    Talwe_fnv_SetFaceAction(c, 8);
    AI_EvalFunc_SNDSkipVoice_C();
    if (Now() - v.Get(f_DeathTime) < 5.0f) return AI_Cl_CompiledDone;
    if (OBJ_tdst_GameObject* global = GlobalObject())
        Global_fnv_OpenInGameMenu(global);
    else
        ReportMissing(name, kGlobalKey);
    AI_EvalFunc_AITrackCurChange_C(nullptr);
    return AI_Cl_CompiledDone;
}

void Talwe_fnv_EndTalk(OBJ_tdst_GameObject* companion)
{
    const char* const name = "Talwe_fnv_EndTalk";
    Target t(companion, name);
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* face = v.Object(o_Face);
    if (!face || CinematicOn(name) || AI_EvalFunc_ACTGetAction_C(face) != 22 || Now() < v.Get(f_TalkEndTime))
        return;
    AI_EvalFunc_ACTSetAction_C(face, v.Get(i_FaceActionAfterTalk));
    v.Set(f_TalkEndTime, 0.0f);
}

void Talwe_fnv_IdleReactions(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_IdleReactions");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    OBJ_tdst_GameObject* hero = Hero();
    bool crowded = hero && AI_EvalFunc_COLReportExists_C(c, kHeroContactReport) &&
                   AI_EvalFunc_COLGetReportOtherObject_C(c, kHeroContactReport) == hero;
    if (hero && !crowded)
    {
        const MATH_tdst_Vector d = Sub(PosOf(hero), PosOf(c));
        crowded = Length({d.x, d.y, 0.0f}) < 1.5f && (d.z > 1.75f || d.z < -0.5f);
    }
    if (crowded)
    {
        float unused = 0.0f;
        Talwe_fnv_TrySideStep(c, &unused);
        return;
    }
    Talwe_fnv_UpdateCallOut(c);
    AnswerComment(c, v);
}
