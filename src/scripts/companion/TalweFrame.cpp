// The companion's per-frame function (slot 0): her stored position, sight
// and frame time, her world and support, the message pump, the orders, the
// idle timers, continuous damage and regeneration, her enemy, and her
// distance from the hero.

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "ai/functions/AIFworld.h"
#include "ai/functions/AIFobjcreate.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

using namespace talwe;

namespace
{
// Runs one frame of her upkeep in a fixed order. Position, sight and frame time are stored first
// because later steps, such as the idle timers and path following, read the stored values. A
// message function that has not finished ends the frame with its status, and state 4 ends it after
// the orders. The helpers expect an object and variables that Talwe_trk_Frame has already checked,
// while the two procedures at the end check theirs through Target. Talwe_fnv_SetContinuousDamage
// only sets f_DamageTime; LifeSteps does the damage, with -1 meaning off.
void Store(OBJ_tdst_GameObject* c, Vars& v)
{
    v.Set(v_Pos, PosOf(c));
    v.Set(v_Sight, SightOf(c));
    v.Set(f_FrameTime, FrameTime());
}

void WorldAndSupport(OBJ_tdst_GameObject* c)
{
    OBJ_tdst_GameObject* hero = Hero();
    if (hero && !AI_EvalFunc_OBJSameWorld_C(c, hero)) AI_EvalFunc_OBJCopyWorld_C(c, hero);
    if (AI_EvalFunc_COLReportExists_C(c, 64))
    {
        // With a report the decision is left to Talwe_fnv_AttachToSupport, which may also detach
        // her; the return keeps the father test below for frames without one.
        Talwe_fnv_AttachToSupport(c, AI_EvalFunc_COLGetReportOtherObject_C(c, 64));
        return;
    }
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(c);
    // Without a support report she leaves her father, except when it runs one of the two push
    // block models; that link has to outlast such frames.
    if (father && !RunsModel(father, kBlockModelKey) && !RunsModel(father, kBlockModel2Key))
        AI_EvalFunc_OBJDetachFromFather_C(c);
}

void IdleTimers(OBJ_tdst_GameObject* c, Vars& v)
{
    const int32_t a = AI_EvalFunc_ACTGetAction_C(c);
    // Other actions leave both timers as they are, so walking neither uses up the delay nor resets
    // the idle time.
    if (a != 1 && a != 2) return;
    const float dt = v.Get(f_FrameTime);
    // The last step may end slightly below zero, for example 0.01 - 0.03 = -0.02; readers test for
    // greater than 0, so that counts as run out.
    if (v.Get(f_IdleDelay) > 0.0f) v.Set(f_IdleDelay, v.Get(f_IdleDelay) - dt);
    v.Set(f_IdleTime, a == 1 ? v.Get(f_IdleTime) + dt : 0.0f);
}

void LifeSteps(OBJ_tdst_GameObject* c, Vars& v)
{
    const float now = Now();
    if (v.Get(f_DamageTime) != -1.0f && now >= v.Get(f_DamageTime))
    {
        // The next loss is due 5 seconds after this one. Starting from life 5 with no other
        // change, the losses fall at about 0, 5, 10, 15, 20 and 25 seconds, and the sixth takes
        // life to -1 and kills her.
        v.Set(f_DamageTime, now + 5.0f);
        const int32_t life = v.Get(i_Life);
        if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_LastHurtLineTime), 1.0f))
        {
            Talwe_fnv_Talk(c, 1.0f);
            const int32_t line = life == 5 ? 34 : life == 4 ? 35 : (life == 3 || life == 2) ? 36 : -1;
            if (line >= 0) AI_EvalFunc_SNDPlayVoice_C(c, v.Get(i_VoiceBank), line, 0, 1.0f);
            v.Set(f_LastHurtLineTime, now);
        }
        v.Set(i_Life, life - 1);
        v.Set(f_LastLifeChangeTime, now);
        if (v.Get(i_Life) < 0)
        {
            Talwe_fnv_Die(c, 75);
            v.Set(f_DamageTime, -1.0f);
        }
        return;
    }
    // Each loss above also stamps f_LastLifeChangeTime, so damage every 5 seconds keeps the 30
    // seconds from passing. Each point regained, up to 5, also takes one from i_HeroHits, which
    // stops at 0.
    if (AI_EvalFunc_TIMEElapsed_C(v.Get(f_LastLifeChangeTime), 30.0f) && v.Get(i_Life) < 5)
    {
        v.Set(i_Life, v.Get(i_Life) + 1);
        v.Set(i_HeroHits, v.Get(i_HeroHits) > 0 ? v.Get(i_HeroHits) - 1 : 0);
        v.Set(f_LastLifeChangeTime, now);
    }
}

void ChooseEnemy(OBJ_tdst_GameObject* c, Vars& v)
{
    // Both tests must pass, which is one frame in 22 (11 x 2), so the enemy and the aim offset can
    // be some frames old.
    if (!AI_EvalFunc_AIOneFrameIn11_C(c) || !AI_EvalFunc_AIOneFrameIn2_C(c)) return;
    OBJ_tdst_GameObject* hero = Hero();
    // If the hero is her enemy he is kept and no new target is chosen; otherwise the stored enemy
    // is replaced, even by none.
    if (!hero || v.Object(o_Enemy) != hero)
    {
        OBJ_tdst_GameObject* target = nullptr;
        if (OBJ_tdst_GameObject* actors = ActorManager())
            Actor_Manager_fno_ChooseCompanionTarget(actors, &target);
        else
            ReportMissing("Talwe_trk_Frame", kActorManagerKey);
        v.Set(o_Enemy, RefOf(target));
    }
    if (OBJ_tdst_GameObject* enemy = v.Object(o_Enemy))
    {
        MATH_tdst_Vector offset{0, 0, 1};
        Talwe_fnv_GetEnemyAimOffset(c, &offset, enemy);
        v.Set(v_EnemyAimOffset, offset);
    }
}

void FarFromHero(OBJ_tdst_GameObject* c, Vars& v)
{
    // Squared distances: she becomes far beyond 15 units and stops being far at 10. At 12 units
    // (144) the flag keeps its earlier value, so it does not flicker near one limit. The old flag
    // must be read before the next line clears it.
    const float limit = v.Get(b_FarFromHero) ? 100.0f : 225.0f;
    v.Set(b_FarFromHero, 0);
    OBJ_tdst_GameObject* hero = Hero();
    if (!hero || !v.Has(move::kFollowHero)) return;
    const MATH_tdst_Vector d = Sub(PosOf(hero), PosOf(c));
    if (Dot(d, d) > limit) v.Set(b_FarFromHero, 1);
}
}  // namespace

int Talwe_trk_Frame()
{
    Vars v = CurrentVars();
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    Store(c, v);
    // Placed before the early returns, so neither an unfinished message function nor state 4 can
    // hold back the release.
    ReleaseOrderTimeScale(c);
    WorldAndSupport(c);
    if (AI_tdst_Function* messages = Function(track::kMessages))
    {
        const int status = AI_EvalFunc_AIExecute_C(messages);
        // An unfinished status is passed on to the caller, and the orders, timers and life steps
        // are skipped for this frame.
        if (status != AI_Cl_CompiledDone) return status;
    }
    else
    {
        Talwe_trk_ProcessMessages();
    }
    if (v.Get(i_State) != 6) Talwe_fnv_UpdateOrders(c);
    // The state is read again because the messages and orders just handled may have changed it.
    if (v.Get(i_State) == 4) return AI_Cl_CompiledDone;
    IdleTimers(c, v);
    LifeSteps(c, v);
    ChooseEnemy(c, v);
    FarFromHero(c, v);
    return AI_Cl_CompiledDone;
}

void Talwe_fnv_AttachToSupport(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object)
{
    Target t(companion, "Talwe_fnv_AttachToSupport");
    if (!t) return;
    // Only an object with design flag 1 can carry her. A null object or one without the flag falls
    // through to the detach, so null serves to release her.
    if (object && AI_EvalFunc_OBJTestDesignFlags_C(object, 1))
        AI_EvalFunc_OBJAttachToFather_C(t.Obj(), object);
    else if (AI_EvalFunc_OBJGetFatherOrNull_C(t.Obj()))
        AI_EvalFunc_OBJDetachFromFather_C(t.Obj());
}

int32_t Talwe_fnv_SetContinuousDamage(OBJ_tdst_GameObject* companion, int32_t on)
{
    Target t(companion, "Talwe_fnv_SetContinuousDamage");
    if (!t) return on;
    // Switching on sets the time to now, so the first loss comes at the next life step. If it is
    // already on, the pending time stays: with a loss due at 15, a call at 12 leaves it at 15.
    if (!on)
        t.V().Set(f_DamageTime, -1.0f);
    else if (t.V().Get(f_DamageTime) == -1.0f)
        t.V().Set(f_DamageTime, Now());
    return on;
}
