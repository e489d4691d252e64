// The timed power: for at most 15 s from its start the hero stands in the
// power stance (action 528); input 1 ends it early, input 2 dashes at an
// enemy and strikes it (the power strike). The dash lands the hero 1.25 m in
// front of the target and lights the power glow with the dash's length; the
// glow fades by twice the frame time.

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroFight.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWinterface.h"

using namespace hero;

namespace
{
constexpr uint32_t kVcrManagerKey = 0x0a000411u, kDashEffectKey = 0x13006c13u;
constexpr uint32_t kPowerEndSound = 0xf00e0009u, kPowerStrikeSound = 0xf0030109u;
// kLanding is used twice: the strike scales its offset from the target to this length, then
// divides by it to hand LightGlow a unit direction.
constexpr float kPowerSeconds = 15.0f, kLanding = 1.25f;
constexpr int32_t kGlowModifier = 23;

/// The four objects that carry the power glow's modifier.
void GlowObjects(Vars& v, OBJ_tdst_GameObject* out[4])
{
    // An entry may be null, so the caller tests each before use.
    out[0] = v.Object(mo_Bone3), out[1] = v.Object(mo_Bone21);
    out[2] = v.Object(mo_Bone16), out[3] = v.Object(mo_Bone17);
}

void SetGlowParam(OBJ_tdst_GameObject* o, int32_t param, float value)
{
    // This call addresses modifier type 23, so it must stay in step with kGlowModifier.
    AI_EvalFunc_MDF23SetParam_C(o, 0, param, value);
}

void EndPower(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (v.Get(mi_PowerCompanionLevel) > 2) Kaelor_fn_TellCompanion(hero, 345, nullptr);
    Fight_Manager_fnv_SetPowerActive(FightManager(), 0);
    VCR_Manager_fnv_RaiseAvailableTime(ObjectOfKey(kVcrManagerKey), 1.0f);
    GameInterfaceManager_fnv_SetDisplayState(AI2C_RefToObject(Fight().interfaceManager), 0);
    AI_EvalFunc_SFXSetFloat_C(hero, v.Get(mi_PowerEffectHandle), 26100, 2.0f);
    PlaySound(hero, kPowerEndSound);
    Kaelor_fnv_EndPowerEffects(hero);
    Kaelor_fn_EnterCombat(hero, 527);
}

/// Step 1 of the strike: the target aimed with the stick (within 45 degrees
/// and 15 m), else the opponent when closer than 2 m.
OBJ_tdst_GameObject* StrikeTarget(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (v.Get(mf_StickMagnitudeRaw) > 0.25f)
    {
        const MATH_tdst_Vector dir = RotatedAboutUp(SightOf(hero), -v.Get(mf_StickRelAngle));
        // Bit 512 is added to the hero's filter for the search alone; had remembers whether it was
        // already set, so that the mask is left as it was found.
        const bool had = (AI_EvalFunc_COLGetFilterMask_C(hero) & 512) != 0;
        AI_EvalFunc_COLChangeFilterMask_C(hero, 512, 0);
        // With the stick pushed this answer is final: a null one refuses the strike even if the
        // opponent stands within 2 m.
        OBJ_tdst_GameObject* t = Actor_Manager_fno_GetBestActorForMultiTarget(ActorManager(), 1, hero, nullptr, dir,
                                                                              0.785398f, 15.0f, 1);
        if (!had) AI_EvalFunc_COLChangeFilterMask_C(hero, 0, 512);
        return t;
    }
    OBJ_tdst_GameObject* enemy = v.Object(mo_NearEnemy);
    return enemy && Distance(hero, enemy) < 2.0f ? enemy : nullptr;
}

/// Step 6: the dash effect placed behind the landing and the glow lit by
/// the dash's length.
void LightGlow(Vars& v, const MATH_tdst_Vector& l, const MATH_tdst_Vector& d, float dash)
{
    if (OBJ_tdst_GameObject* effect = ObjectOfKey(kDashEffectKey))
    {
        // d points from the target back to the start, so the effect lies beyond the target: target
        // at x 0, landing at 1.25, effect at -8.75.
        const MATH_tdst_Vector at{l.x - 10.0f * d.x, l.y - 10.0f * d.y, l.z - 10.0f * d.z + 0.75f};
        AI_EvalFunc_OBJSetPos_C(effect, &at);
    }
    OBJ_tdst_GameObject* glow[4];
    GlowObjects(v, glow);
    v.Set(mf_PowerGlow, 1.0f);
    for (OBJ_tdst_GameObject* o : glow)
    {
        if (!o) continue;
        AI_EvalFunc_MDFDisable_C(o, kGlowModifier, 0, 0);
        SetGlowParam(o, 10, 1.0f);
        SetGlowParam(o, 0, 1.3f * dash);
    }
}

void SendStrike(OBJ_tdst_GameObject* hero, Vars& v, OBJ_tdst_GameObject* target, bool weakened)
{
    AI_tdst_Message m = HeroHitMessage(hero);
    m.f_Float1 = 20.0f;
    // Gives 0x5614, or 0x5714 for a weakened target.
    m.l_Int1 = 0x14 + (weakened ? 7 : 6) * 0x100 + 5 * 0x1000;
    // StrikeTarget reads this word when the stick is at rest, so after a weakened strike it finds
    // no opponent until the word is set again.
    v.Set(mo_NearEnemy, weakened ? 0u : AI_ObjectToValue(target));
    AI_EvalFunc_SFXSetFloat_C(hero, v.Get(mi_PowerEffectHandle), 26100, weakened ? 4.0f : 3.0f);
    Fight_Manager_fni_DeliverHit(FightManager(), target, m);
    PlaySound(hero, kPowerStrikeSound);
    StartAction(hero, v, (weakened ? 532 : 531) | int32_t(0x80000000u));
}
}  // namespace

// Every refusal returns before the hero is moved, with the answer still 0.
void Kaelor_fn_bPowerStrike(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_bPowerStrike");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    OBJ_tdst_GameObject* target = StrikeTarget(hero, v);
    if (!target) return;
    const int32_t status = Fight_Manager_fni_GetActorCombatStatus(FightManager(), target);
    if (status & 0xc0) return;
    const MATH_tdst_Vector start = PosOf(hero), at = PosOf(target);
    // Stored before the ground test, so a strike refused there has already changed it.
    v.Set(mv_PowerStartPos, start);
    MATH_tdst_Vector d{start.x - at.x, start.y - at.y, 0.0f};
    const float dl = Length(d);
    // With the start at x 10 and the target at x 4, dl is 6, d is 1.25 and the landing x is 5.25.
    // A hero closer than 1.25 m is moved back to that distance. The zero case avoids a division by
    // zero.
    d = dl > 0.0f ? MATH_tdst_Vector{d.x / dl * kLanding, d.y / dl * kLanding, 0.0f} : MATH_tdst_Vector{0, 0, 0};
    MATH_tdst_Vector l{at.x + d.x, at.y + d.y, at.z};
    // The ray covers heights from 1.5 m above the target's position to 1 m below it; without a hit
    // there the strike is refused.
    const MATH_tdst_Vector from{l.x, l.y, l.z + 1.5f}, down{0, 0, -2.5f};
    if (!AI_EvalFunc_COLRayCast_C(hero, &from, &down, -1, 0, 0, 1)) return;
    l.z = RayHitPoint().z + 0.2f;
    IO_Manager_fnv_StrikeObjectsOnSegment(AI2C_RefToObject(Fight().ioManager), start, l);
    AI_EvalFunc_OBJSetPos_C(hero, &l);
    if (dl > 0.0f) FaceAlong(hero, {-d.x, -d.y, 0.0f});
    // Measured to the target and in height too, not to the landing: a target 5 m away on level
    // ground gives 5, hence a glow parameter of 6.5, though the hero moves 3.75 m.
    const MATH_tdst_Vector gap{at.x - start.x, at.y - start.y, at.z - start.z};
    LightGlow(v, l, {d.x / kLanding, d.y / kLanding, 0.0f}, Length(gap));
    // Kaelor_Bhv_TimedPower tests this time and allows the next strike only 0.3 s later.
    v.Set(mf_GaitChangeTime, Now());
    // An exact comparison: 256 together with another bit counts as not weakened.
    SendStrike(hero, v, target, status == 256);
    *out = 1;
}

int Kaelor_Bhv_TimedPower()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_Bhv_TimedPower");
    if (!t) return AI_Cl_CompiledDone;
    Vars& v = t.V();
    // Running out of time ends the power only in the branch below; until that is entered it merely
    // bars new strikes, so a strike begun at 14.9 s can play past 15 s.
    const bool over = AI_EvalFunc_TIMEElapsed_C(float(v.Get(mi_PowerStartTime)), kPowerSeconds) != 0;
    if (!AI_EvalFunc_ACTTestItemFlags_C(hero, 1) || AI_EvalFunc_ACTGetStateBit_C(hero))
    {
        if (over) return EndPower(hero, v), AI_Cl_CompiledDone;
        StartAction(hero, v, 528);
    }
    if (JustPressed(hero, v, 1)) return EndPower(hero, v), AI_Cl_CompiledDone;
    Kaelor_fnv_FadePowerGlow(hero);
    if (!over && AI_EvalFunc_TIMEElapsed_C(v.Get(mf_GaitChangeTime), 0.3f) && JustPressed(hero, v, 2))
    {
        // The answer is not used: after a refused strike the behaviour simply carries on next
        // frame.
        int32_t struck = 0;
        Kaelor_fn_bPowerStrike(hero, &struck);
    }
    return AI_Cl_CompiledDone;
}
