// The landing of a drop (track slot 2, key 0x330008c2) and the death watch
// a trap leaves on its own object after touching the hero (key 0x33001303).

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"

using namespace hero;

namespace
{
namespace droplanding
{
constexpr MATH_tdst_Vector kNull{0, 0, 0};

bool OnGround(OBJ_tdst_GameObject* hero)
{
    return AI_EvalFunc_COLReportExists_C(hero, 64) != 0;
}

bool OntoLedge(OBJ_tdst_GameObject* hero)
{
    int32_t out = 0;
    Kaelor_fn_LandOnLedgeEdge(hero, &out);
    return out != 0;
}

void Fall(OBJ_tdst_GameObject* hero, Vars& v)
{
    Kaelor_fn_TransitionToAirborne(hero, 59, 0, 0, 59, 16, 4, 1);
    v.Set(mv_MoveDir, kNull);
}

/// The drop's first part: at the landing frame, the landing action of the
/// drop's action (or the same) on ground, else the fall.
void Dropping(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (OnGround(hero) && OntoLedge(hero)) return;
    const float landAt = float(AI_EvalFunc_ANIGetFrameCount_C(hero, 0)) * v.Get(mf_LandFrameFraction);
    if (AI_EvalFunc_ACTGetActionItem_C(hero) != 1 || AI_EvalFunc_ANIGetFrame_C(hero, 0) < landAt) return;
    if (!OnGround(hero)) return Fall(hero, v);
    const int32_t action = AI_EvalFunc_ACTGetAction_C(hero);
    if (action == 409 || action == 411 || action == 413 || action == 415) AI_EvalFunc_ACTSetAction_C(hero, action + 1);
    v.Set(mi_BhvSubState, 1802);
}

/// The landing: back to the fight or to movement once it has played.
void Landing(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!OnGround(hero)) return Fall(hero, v);
    if (OntoLedge(hero) || !AI_EvalFunc_ACTGetStateBit_C(hero)) return;
    if (v.Get(mb_SwordDrawn)) Kaelor_fn_EnterCombat(hero, 450);
    else Kaelor_fn_TransitionToMovement(hero, 0, -2, 0, 0);
}
}  // namespace droplanding
}  // namespace

int Kaelor_Bhv_DropLanding()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    const int32_t sub = v.Get(mi_BhvSubState);
    if (sub == 1801) droplanding::Dropping(hero, v);
    else if (sub == 1802) droplanding::Landing(hero, v);
    return AI_Cl_CompiledDone;
}

int Kaelor_fn_DeathWatch()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    int32_t dead = 0;
    Kaelor_fnb_IsDead(ObjectOfKey(kHeroObjectKey), &dead);
    if (!dead || !self) return AI_Cl_CompiledDone;
    AI_tdst_Message m{};
    m.ul_Sender = AI_ObjectToValue(self);
    m.l_Id = 110;
    if (OBJ_tdst_GameObject* told = AI2C_RefToObject(uint32_t(WordOfObject(self, 4)))) AI_EvalFunc_MSGSend_C(told, &m);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}
