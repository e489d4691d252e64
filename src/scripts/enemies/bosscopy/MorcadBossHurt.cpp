// What the fight manager asks of a copy: its hurt procedure (the only place
// a copy loses life), its answer to the hero's special moves and its combat
// status.

#include "scripts/enemies/bosscopy/MorcadBossProcs.h"

#include <cmath>

#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/enemies/bosscopy/MorcadBossCommon.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"

using namespace enemy;
using namespace enemy::bosscopy;

namespace
{
// The angles are in radians, about 35 and 135 degrees to either side of the sight.
constexpr float kFront = 0.610865f, kSide = 2.356194f;
constexpr int32_t kWeaponHit = 4, kAnswered = 64;

/// The hit reaction by the angle from the sight to the attacker and the
/// attack's direction; the bounds count as from behind.
int32_t PoseFor(float a, int32_t direction)
{
    // The attack's direction counts only in front. There 0.2 with direction 1 gives 42, whereas
    // 1.0 gives 41 and -1.0 gives 42 for any direction, and 3.0 gives 40.
    if (a > -kFront && a < kFront) return direction == 1 ? 42 : direction == 2 ? 41 : 39;
    if (a > kFront && a < kSide) return 41;
    if (a > -kSide && a < -kFront) return 42;
    return 40;
}

/// The weapon hit that the copy takes: life, hold sequence or death.
void TakeHit(OBJ_tdst_GameObject* copy, Vars& v, float strength)
{
    const int32_t life = v.Get(i_Life);
    if (float(life) - strength > 0.0f)
    {
        // Life is whole while the strength is not, so the rest is rounded: 10 less 2.6 is 7.4 and
        // is stored as 7.
        v.Set(i_Life, int32_t(std::lround(float(life) - strength)));
        ChangeBehavior(copy, v, 9);
        // This keeps the dispatcher from replacing the hit reaction with an attack before
        // perception has run again.
        v.Set(b_HoldDecision, 1);
        return;
    }
    // A first deadly hit does not kill. It leaves life 1 and starts the hold sequence, and a hit
    // of strength 1 or more during that sequence brings the death.
    if (v.Get(i_Behavior) != 10)
    {
        v.Set(i_Life, 1);
        ChangeBehavior(copy, v, 10);
        return;
    }
    OBJ_tdst_GameObject* fight = FightManager();
    if (!fight) ReportMissing("Morcad_Boss_fni_ProcessHurtMessage", kFightManagerKey);
    // The extra rewind time is given only while the fight is not suspended, but the death follows
    // in both cases.
    if (!Fight_Manager_fnb_IsFightSuspended(fight))
    {
        if (OBJ_tdst_GameObject* vcr = VcrManager())
            VCR_Manager_fnv_RaiseAvailableTime(vcr, 2.0f);
        else
            ReportMissing("Morcad_Boss_fni_ProcessHurtMessage", kVcrManagerKey);
    }
    ChangeBehavior(copy, v, 7);
}
}  // namespace

void Morcad_Boss_fni_ProcessHurtMessage(OBJ_tdst_GameObject* copy, int32_t* out, const AI_tdst_Message* message)
{
    *out = hurt::kNotTaken;
    Target t(copy, "Morcad_Boss_fni_ProcessHurtMessage");
    if (!t || !message) return;
    Vars& v = t.V();
    // A copy in status 64, or one that has no target yet, leaves the hit untaken.
    if (v.Get(i_Status) == 64 || v.Get(o_Target) == 0) return;
    // One integer packs several values: the low 4 bits are the kind, and 3 bits from bit 12 are
    // the direction. The value 4100 is 4 + 4096, so kind 4 and direction 1.
    const int32_t kind = AI_EvalFunc_MATHGetBitField_C(message->l_Int1, 0, 4);
    const int32_t direction = AI_EvalFunc_MATHGetBitField_C(message->l_Int1, 12, 3);
    const MATH_tdst_Vector from = PosOf(AI2C_RefToObject(message->ul_Sender)), at = v.Get(v_Pos);
    const MATH_tdst_Vector toAttacker{from.x - at.x, from.y - at.y, from.z - at.z};
    // Other kinds cost no life and send the copy into its guarded strike, whatever it was doing.
    if (kind != kWeaponHit)
    {
        ChangeBehavior(copy, v, 6);
        *out = hurt::kBlocked;
        return;
    }
    const MATH_tdst_Vector sight = v.Get(v_Sight), up{0, 0, 1};
    // The pose is chosen before the outcome is known, so it is also updated by hits that are
    // answered or blocked.
    v.Set(i_PoseAction, PoseFor(AI_EvalFunc_MATHSignedAngle_C(&sight, &toAttacker, &up), direction));
    // A hit with this mark is answered even when the copy had not decided on a reaction.
    if (message->l_Int2 == kAnswered) v.Set(b_ReactPending, 1);
    if (v.Get(b_ReactPending))
    {
        // The flag is spent here, so one decision answers one hit.
        v.Set(b_ReactPending, 0);
        ChangeBehavior(copy, v, 6);
        *out = hurt::kRiposte;
        return;
    }
    // A deferral opens the guard: in status 512 the hit is blocked only while i_DeferCount is 0.
    if (v.Get(i_Status) == 512 && v.Get(i_DeferCount) == 0)
    {
        // The slot serves as the buffer for the message, so anything left in it is overwritten.
        // The sent message returns through the message track, which sets the pending flag, and
        // only then does code 8 change to recovery.
        AI_tdst_Message* m = v.Message(m_SelfMessage);
        AI_EvalFunc_MSGClear_C(m);
        m->ul_Sender = RefOf(copy);
        m->l_Id = self::kGuard;
        m->l_Int1 = self::kSubClash;
        AI_EvalFunc_MSGSend_C(copy, m);
        *out = hurt::kBlocked;
        return;
    }
    TakeHit(copy, v, message->f_Float1);
    *out = hurt::kHit;
}

void Morcad_Boss_fni_Action_ActionInterraction(OBJ_tdst_GameObject* copy, int32_t* out, int32_t interaction)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fni_Action_ActionInterraction");
    if (!t) return;
    Vars& v = t.V();
    int32_t engagement = 0;
    switch (interaction)
    {
    case interaction::kCounter: engagement = 5; break;
    case interaction::kWallingAttack: engagement = 2; break;
    case 9: engagement = 3; break;
    // This interaction is accepted silently, with answer 0 and no change to the engagement.
    case interaction::kFrozenStatus: return;
    case interaction::kRetrieveStanding:
        // Engagement 4 also prepares a riposte: the pending reaction answers the next weapon hit,
        // and the closed gate holds back other decisions. The answer stays 0.
        v.Set(i_Engagement, 4);
        v.Set(b_ReactPending, 1);
        v.Set(b_CanDecide, 0);
        v.Set(b_AttackStarted, 0);
        return;
    default:
        Report("Morcad_Boss : library_External_Call : fni_Action_ActionInterraction(...) ",
               "Unsupported interraction type");
        return;
    }
    v.Set(i_Engagement, engagement);
    // Without this UpdateEngagement would find the attack already started and erase the new
    // engagement on its next run.
    v.Set(b_AttackStarted, 0);
    *out = 1;
}

void Morcad_Boss_fni_GetCombatStatus(OBJ_tdst_GameObject* copy, int32_t* out)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fni_GetCombatStatus");
    if (t) *out = t.V().Get(i_Status);
}
