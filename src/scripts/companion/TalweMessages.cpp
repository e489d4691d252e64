// The companion's message pump and handlers: game messages (id 2: orders,
// switches, comments and foot contacts), hurts (id 1) with her life count
// and evasions, control messages (id 7: freeze, release, store), her death,
// her reset, and the face services while she talks.

#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/companion/TalweCommon.h"
#include "scripts/companion/TalweProcs.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/sectors/SectorProcs.h"
#include "scripts/flow/FLWaliases.h"

using namespace talwe;

namespace
{
constexpr float kPi = 3.14159265f;

// The bank comes from v, the companion's variables, even when the speaker is the hero, so both
// sides of an exchange are looked up in her bank.
void Voice(OBJ_tdst_GameObject* object, const Vars& v, int32_t line, int32_t mode, float delay)
{
    AI_EvalFunc_SNDPlayVoice_C(object, v.Get(i_VoiceBank), line, mode, delay);
}

// The check takes no object, so it is not tied to her: a line queued for another speaker holds
// hers back too.
bool QueueEmpty()
{
    return AI_EvalFunc_SNDIsVoiceQueueEmpty_C() != 0;
}

// Hearing is decided by a sight test: the hero must be able to see her within the range. The
// result starts at 0, so a test that writes nothing counts as not heard.
bool HeroHears(OBJ_tdst_GameObject* c, float range, float eye)
{
    int32_t seen = 0;
    Talwe_fnb_HeroCanSeeMe(c, &seen, range, 1, eye);
    return seen != 0;
}

bool Elapsed(float since, float seconds)
{
    return AI_EvalFunc_TIMEElapsed_C(since, seconds) != 0;
}

/// She talks d seconds and says the line when the queue is empty and the
/// hero hears her (range 40, eye height 1.5).
void SayHeard(OBJ_tdst_GameObject* c, const Vars& v, int32_t line, int32_t mode, float delay)
{
    // The talking time is fixed at 1 second; the delay goes to the voice call alone. Callers get
    // no result, so they can't tell whether the line was said.
    if (!QueueEmpty() || !HeroHears(c, 40.0f, 1.5f)) return;
    Talwe_fnv_Talk(c, 1.0f);
    Voice(c, v, line, mode, delay);
}

MATH_tdst_Vector V1(const AI_tdst_Message* m)
{
    return {m->af_Vector1[0], m->af_Vector1[1], m->af_Vector1[2]};
}

// In state 3 one effect of type 5 is made at her own position along her sight. In state 1 the
// effect comes from the ground material under the foot that touched, 218 for o_Foot1 and 219 for
// o_Foot2. In other states the contact is ignored.
void FootContact(OBJ_tdst_GameObject* c, Vars& v, int32_t sub)
{
    OBJ_tdst_GameObject* global = GlobalObject();
    if (!global)
    {
        ReportMissing("Talwe_fnv_ProcessGameMessages", kGlobalKey);
        return;
    }
    if (v.Get(i_State) == 3)
    {
        Global_fn_GenerateFootStepParticles(global, 0, 5, PosOf(c), SightOf(c));
        return;
    }
    if (v.Get(i_State) != 1 || !AI_EvalFunc_COLReportExists_C(c, 64)) return;
    const int32_t type = AI_EvalFunc_COLGetReportMaterialType_C(c, 64);
    // -1 means the report names no material, so there is no effect type to pass on.
    if (type == -1) return;
    OBJ_tdst_GameObject* foot = v.Object(sub == 218 ? o_Foot1 : o_Foot2);
    Global_fn_GenerateFootStepParticles(global, 0, type, PosOf(foot), {0, 0, -1});
}

// Takes her out of the world: no enemy, collision, gravity or tracks, inactive, and gone from both
// managers. Reset (message 110) undoes this with the same calls and opposite values, so a step
// added here needs its counterpart there.
void SwitchOff(OBJ_tdst_GameObject* c, Vars& v)
{
    v.Set(o_Enemy, 0u);
    AI_EvalFunc_COLChangeActiveCobs_C(c, 0, 255);
    SetZone0(c, false);
    const MATH_tdst_Vector zero{0, 0, 0};
    AI_EvalFunc_DYNSetGravity_C(c, &zero);
    // The last two arguments are swapped in Reset, which gives this flag back.
    AI_EvalFunc_DYNChangeFlags_C(c, 0, 0x40000000);
    AI_EvalFunc_ACTSetAction_C(c, 1);
    AI_EvalFunc_AITrackChange_C(2, nullptr);
    AI_EvalFunc_AITrackChange_C(3, nullptr);
    AI_EvalFunc_OBJSetInactive_C(c, 1);
    if (OBJ_tdst_GameObject* actors = ActorManager()) Actor_Manager_fnv_RemoveActor(actors, 0, c);
    if (OBJ_tdst_GameObject* sectors = SectorManager()) Sector_Manager_fnv_RemoveIO(sectors, c);
}

/// 2/300: go to the sender and use the second object.
void GoAndUse(OBJ_tdst_GameObject* c, Vars& v, const AI_tdst_Message* m, OBJ_tdst_GameObject* sender)
{
    // An order replaces following. StartPath reads kFollowHero to choose the arrival distance and
    // does not clear kArrived itself, so both bits must be cleared before it is called below.
    v.ClearBits(move::kFollowHero | move::kArrived);
    v.Set(o_MoveTarget, RefOf(sender));
    v.Set(f_ArrivalDistance, 0.5f);
    // The value 1000 marks an order with a time limit, so its start time is stored with the bit.
    if (m->l_Int2 == 1000)
    {
        v.SetBits(move::kTimedOrder);
        v.Set(f_OrderTime, Now());
    }
    // Cleared first, so that an order with no usable second object does not leave her with the
    // object of an earlier one.
    v.Set(o_InteractObject, 0u);
    if (OBJ_tdst_GameObject* other = AI2C_RefToObject(m->ul_Object2))
    {
        if (CanInteract(other)) v.Set(o_InteractObject, RefOf(other));  // else traced: unknown interaction type
    }
    const MATH_tdst_Vector at = PosOf(sender);
    Talwe_fnv_StartPath(c, &at);
}

/// 2/301 and 2/303: she follows the sender.
void Follow(Vars& v, OBJ_tdst_GameObject* sender)
{
    // Used for 303 and 304. Message 301 sets the same fields in its own case, together with an
    // arrival distance. No path is planned here; that is left to the caller.
    v.SetBits(move::kFollowHero);
    v.ClearBits(move::kArrived);
    v.Set(o_MoveTarget, RefOf(sender));
    v.Set(o_InteractObject, 0u);
}

void WaitingComment(OBJ_tdst_GameObject* c, Vars& v)
{
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0);
    if (v.Get(i_State) == 4 || v.Get(o_Enemy) || !hero || v.Object(o_MoveTarget) != hero) return;
    if (!v.Has(move::kFollowHero)) return;
    const float now = Now();
    // A message within 30 seconds of the earlier time clears both times and stays silent. Example:
    // an attempt at 100 stores 100 in both; a message at 110 sets them to 0; one at 120 skips this
    // branch and, as 0 is long past, tries the line again. With the next message at 140 instead,
    // both 30 second waits are over and the line is tried at once.
    if (v.Get(f_PrevLine13Time) != 0.0f && !Elapsed(v.Get(f_PrevLine13Time), 30.0f))
    {
        v.Set(f_PrevLine13Time, 0.0f);
        v.Set(f_LastLine13Time, 0.0f);
        v.Set(f_Message330Time, now);
        return;
    }
    if (!Elapsed(v.Get(f_LastLine13Time), 30.0f)) return;
    SayHeard(c, v, 13, 2, 0.0f);
    // The old last time must be moved before it is overwritten. Both times are stored even if
    // SayHeard stayed silent, so the waits count attempts and not spoken lines.
    v.Set(f_PrevLine13Time, v.Get(f_LastLine13Time) != 0.0f ? v.Get(f_LastLine13Time) : now);
    v.Set(f_LastLine13Time, now);
    v.Set(f_Message330Time, now);
}

void Comment338(OBJ_tdst_GameObject* c, Vars& v, const AI_tdst_Message* m)
{
    if (RunsModel(AI2C_RefToObject(m->ul_Object2), kCommentModelKey))
    {
        Talwe_fnv_Talk(c, 1.0f);
        if (OBJ_tdst_GameObject* hero = Hero()) Voice(hero, v, 24, 2, 0.1f);
        Voice(c, v, 25, 0, 0.1f);
        return;
    }
    if (AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) < 0.25f) SayHeard(c, v, 5, 2, 0.1f);
    // Keeps the times of the last two comments, oldest first. The shift must come before the new
    // time is written. It happens whether or not the line was tried, but not after the exchange
    // above, which returns early.
    v.Set(af_CommentTimes, 0, v.Get(af_CommentTimes, 1));
    v.Set(af_CommentTimes, 1, Now());
}

void NearHero(OBJ_tdst_GameObject* c, Vars& v, int32_t sub)
{
    OBJ_tdst_GameObject* hero = Hero();
    // Without a hero the distance is huge, so 339 is refused and 340 would take its far branch.
    const float d = hero ? Length(Sub(PosOf(hero), PosOf(c))) : 1e30f;
    if (sub == 339)
    {
        // 339 is for the hero standing in her way: under 2 units, with nobody speaking. She says
        // her line, the hero answers and she tries to step aside.
        if (d >= 2.0f || !QueueEmpty() || !HeroHears(c, 2.0f, 1.5f)) return;
        Talwe_fnv_Talk(c, 1.0f);
        Voice(c, v, 29, 0, 2.0f);
        if (hero) Voice(hero, v, 16, 0, 0.1f);
        // The side step needs somewhere to write its result, which is not used here.
        float unused = 0;
        Talwe_fnv_TrySideStep(c, &unused);
        return;
    }
    if (!QueueEmpty() || !HeroHears(c, 40.0f, 1.5f)) return;
    Talwe_fnv_Talk(c, 1.0f);
    // 340 is an exchange with the hero when he is nearer than 8 units, and a single line of hers
    // from 8 units on.
    if (d < 8.0f)
    {
        Voice(c, v, 10, 2, 2.0f);
        if (hero) Voice(hero, v, 9, 0, 0.1f);
    }
    else
    {
        Voice(c, v, 11, 0, 0.1f);
    }
}

/// The sub-ids that only speak.
bool Speak(OBJ_tdst_GameObject* c, Vars& v, int32_t sub, const AI_tdst_Message* m)
{
    // Cases 331, 353 and 354 use this to keep her silent after death. Message 330 makes the same
    // check inside WaitingComment.
    const bool dead = v.Get(i_State) == 4;
    switch (sub)
    {
    case 330: WaitingComment(c, v); return true;
    case 331:
        if (dead) return true;
        // The arrival distance is set even when the hero can't hear her; the hearing test governs
        // the line alone.
        v.Set(f_ArrivalDistance, 0.5f);
        if (HeroHears(c, 40.0f, 1.5f))
        {
            Talwe_fnv_Talk(c, 1.0f);
            Voice(c, v, 8, 2, 1.0f);
        }
        return true;
    // Accepted without any effect, so that the caller reports it as handled.
    case 333: return true;
    case 336:
        // The time is stored only when the line is really said, so a refused attempt does not
        // start the 15 second wait again. Messages 341, 353 and 354 work the same way with 45 and
        // 25 seconds.
        if (QueueEmpty() && Elapsed(v.Get(f_LastFightLineTime), 15.0f) && HeroHears(c, 40.0f, 1.5f))
        {
            Talwe_fnv_Talk(c, 1.0f);
            Voice(c, v, 31, 2, 0.1f);
            v.Set(f_LastFightLineTime, Now());
        }
        return true;
    case 337:
        // Unlike its neighbours this line needs no hearing test and has no waiting time; an empty
        // queue is enough.
        if (QueueEmpty())
        {
            Talwe_fnv_Talk(c, 1.0f);
            Voice(c, v, 15, 0, 0.1f);
        }
        return true;
    case 338: Comment338(c, v, m); return true;
    case 339:
    case 340: NearHero(c, v, sub); return true;
    case 341:
        if (QueueEmpty() && Elapsed(v.Get(f_LastTiredLineTime), 45.0f) && HeroHears(c, 40.0f, 1.5f))
        {
            Talwe_fnv_Talk(c, 1.0f);
            Voice(c, v, 32, 0, 1.5f);
            v.Set(f_LastTiredLineTime, Now());
        }
        return true;
    case 353:
    case 354:
        // A shorter range of 20 and a higher eye of 3.0 are used here, in place of the 40 and 1.5
        // of the other lines.
        if (!dead && Elapsed(v.Get(f_LastSwordLineTime), 25.0f) && QueueEmpty() && HeroHears(c, 20.0f, 3.0f))
        {
            Talwe_fnv_Talk(c, 1.0f);
            Voice(c, v, 5, 0, 0.5f);
            v.Set(f_LastSwordLineTime, Now());
        }
        return true;
    default: return false;
    }
}

/// The hurt line of her life (none at 1).
int32_t HurtLine(int32_t life)
{
    return life == 5 ? 34 : life == 4 ? 35 : (life == 3 || life == 2) ? 36 : -1;
}

/// The evasion's action (71 back, 72 aside, 73 the other side), 0 when every
/// way is blocked.
int32_t Evasion(OBJ_tdst_GameObject* c)
{
    const MATH_tdst_Vector pos = PosOf(c), sight = SightOf(c), up{0, 0, 1};
    // Up crossed with sight gives a horizontal side: sight (1, 0, 0) gives (0, 1, 0). It is
    // normalised because a tilted sight would make it shorter than 1.
    const MATH_tdst_Vector side = Normalised(Cross(up, sight));
    const MATH_tdst_Vector dirs[3] = {Scale(sight, -1.0f), side, Scale(side, -1.0f)};
    for (int32_t k = 0; k < 3; ++k)
    {
        // Each ray starts 0.5 away from her and 1 up, then runs 2 units, so the way is tested out
        // to 2.5 units. The first clear direction wins, which makes back the preferred one; k is
        // its place in dirs, so the first side gives 71 + 1 = 72.
        const MATH_tdst_Vector from = Add(Add(pos, Scale(dirs[k], 0.5f)), {0, 0, 1.0f});
        const MATH_tdst_Vector ray = Scale(dirs[k], 2.0f);
        if (!AI_EvalFunc_COLRayCast_C(c, &from, &ray, -1, 0, 0, 1)) return 71 + k;
    }
    return 0;
}

// Speaks about being hit by the hero. The caller must already have counted this hit and set
// o_Enemy, since both are read here.
void HitLine(OBJ_tdst_GameObject* c, Vars& v, OBJ_tdst_GameObject* hero)
{
    if (!Elapsed(v.Get(f_LastHurtLineTime), 2.0f)) return;
    const int32_t hits = v.Get(i_HeroHits);
    const int32_t line = hits == 2 ? 19 : hits == 3 ? 20 : (hits == 4 || hits == 5) ? 21 : 18;
    OBJ_tdst_GameObject* enemy = v.Object(o_Enemy);
    // While she fights someone other than the hero she makes no remark, but the time below is
    // still stored and starts the 2 second wait.
    if (!enemy || enemy == hero)
    {
        if (AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) < 0.25f)
        {
            Talwe_fnv_Talk(c, 1.5f);
            Voice(c, v, 23, 2, 0.0f);
            Voice(c, v, line, 0, 0.1f);
        }
        else
        {
            Talwe_fnv_Talk(c, 1.0f);
            Voice(c, v, line, 2, 0.1f);
        }
    }
    v.Set(f_LastHurtLineTime, Now());
}

void KilledFacing(OBJ_tdst_GameObject* c, const AI_tdst_Message* m, OBJ_tdst_GameObject* sender)
{
    // A float of 2000 marks a message that carries its own point to face; otherwise she faces the
    // sender.
    const MATH_tdst_Vector point = m->f_Float1 == 2000.0f ? V1(m) : PosOf(sender);
    // Her main track is stopped before the turn is set up, so that it can't go on driving her
    // meanwhile. Die then puts the death track in its place.
    AI_EvalFunc_AITrackChange_C(2, nullptr);
    Talwe_fn_SetNbBhv_OrientToObjectTransitions(c, 1);
    const MATH_tdst_Vector sight = SightOf(c), up{0, 0, 1};
    Talwe_fn_TransitionToBhv_OrientToObject(c, 0, &point, &sight, &up, 0.1f, 125, 0, 0, 126);
    Talwe_fnv_StartOrientToObject(c, 1, 0);
    // -1 makes Die leave her action alone, so it does not replace the turn just started.
    Talwe_fnv_Die(c, -1);
}

// Holds her in place: with gravity and speed at zero nothing moves her on, and state 6 with no
// main track stops her own behaviour.
void ControlFreeze(OBJ_tdst_GameObject* c, Vars& v)
{
    SetZone0(c, false);
    const MATH_tdst_Vector zero{0, 0, 0};
    AI_EvalFunc_DYNSetGravity_C(c, &zero);
    AI_EvalFunc_DYNSetSpeed_C(c, &zero);
    v.Set(i_State, 6);
    v.Set(i_BehaviourState, 6000);
    AI_EvalFunc_AITrackChange_C(2, nullptr);
    if (OBJ_tdst_GameObject* face = v.Object(o_Face)) AI_EvalFunc_ACTSetAction_C(face, 0);
}

void ResetBones(OBJ_tdst_GameObject* c)
{
    Talwe_fnv_ResetBone8Matrix(c);
    Talwe_fnv_ResetBone7Matrix(c);
}

void BoneMatrix(OBJ_tdst_GameObject* c, int32_t n, const MATH_tdst_Vector (&m)[4])
{
    // A companion without this group object is left as she is.
    if (OBJ_tdst_GameObject* bone = GroupObject(c, n)) AI_EvalFunc_OBJSetLocalMatrix_C(bone, &m[0], &m[1], &m[2], &m[3]);
}
}  // namespace

// Empties her queue on each run. Messages of other ids are taken out and dropped, and the handled
// result is not read here.
int Talwe_trk_ProcessMessages()
{
    OBJ_tdst_GameObject* c = AI_gpst_CurrentGameObject;
    if (!IsCompanion(c)) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(c) > 0)
    {
        const AI_tdst_Message* taken = AI_EvalFunc_MSGTakeLast_C(c);
        if (!taken) break;
        // The message is copied before it is handled, because handlers search the queue and can
        // set off further messages; they must not depend on the queue's own storage.
        const AI_tdst_Message m = *taken;
        int32_t handled = 0;
        if (m.l_Id == 7)
            Talwe_fnv_ProcessControlMessages(c, &handled, &m);
        else if (m.l_Id == 1)
            Talwe_ProcessHurtMessages(c, &handled, &m);
        else if (m.l_Id == 2)
            Talwe_fnv_ProcessGameMessages(c, &handled, &m);
    }
    return AI_Cl_CompiledDone;
}

// Handled is 1 for each sub-id known here, even if its conditions fail and nothing happens. It is
// 0 for a bad companion, a null message or a sub-id that Speak doesn't know either.
void Talwe_fnv_ProcessGameMessages(OBJ_tdst_GameObject* companion, int32_t* handled, const AI_tdst_Message* m)
{
    *handled = 0;
    Target t(companion, "Talwe_fnv_ProcessGameMessages");
    if (!t || !m) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    OBJ_tdst_GameObject* sender = AI2C_RefToObject(m->ul_Sender);  // null: traced, handled on
    const int32_t sub = m->l_Int1;
    *handled = 1;
    // Foot contacts are taken before the switch and do not touch her orders.
    if (sub == 218 || sub == 219) return FootContact(c, v, sub);
    switch (sub)
    {
    case 110: Talwe_fnv_Reset(c); return;
    case 111: SwitchOff(c, v); return;
    case 300:
        // Without a sender there is nowhere to go: nothing moves.
        if (sender) GoAndUse(c, v, m, sender);
        return;
    case 301:
        v.SetBits(move::kFollowHero);
        v.ClearBits(move::kArrived);
        v.Set(o_MoveTarget, RefOf(sender));
        // This value lasts only when there is no sender: otherwise StartPath below replaces it
        // with 0.5 or 2.5.
        v.Set(f_ArrivalDistance, 1.0f);
        v.Set(o_InteractObject, 0u);
        if (sender)
        {
            const MATH_tdst_Vector at = PosOf(sender);
            Talwe_fnv_StartPath(c, &at);
        }
        return;
    case 303:
    case 304:
        if (!sender) return;  // a jump to nothing moves nothing
        // The reset must come before Follow, because it clears the follow bit and the move target
        // that Follow sets.
        if (sub == 304) Talwe_fnv_Reset(c);
        Follow(v, sender);
        // She is moved before the path is planned, since StartPath takes her current position as
        // its start. Message 303 moves her but plans no path.
        PutAt(c, PosOf(sender));
        if (sub == 304)
        {
            const MATH_tdst_Vector at = PosOf(sender);
            Talwe_fnv_StartPath(c, &at);
        }
        return;
    case 320:
        // Group object 2 is made active here; the next hurt makes it inactive again in
        // ReactToHurt.
        if (OBJ_tdst_GameObject* arrow = GroupObject(c, 2)) AI_EvalFunc_OBJSetInactive_C(arrow, 0);
        return;
    default: *handled = Speak(c, v, sub, m) ? 1 : 0;
    }
}

// Sorts hurts by kind and detail: two of them kill at once, and the ordinary ones go on to
// ReactToHurt. Other combinations come back with handled 0.
void Talwe_ProcessHurtMessages(OBJ_tdst_GameObject* companion, int32_t* handled, const AI_tdst_Message* m)
{
    *handled = 0;
    Target t(companion, "Talwe_ProcessHurtMessages");
    if (!t || !m) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    *handled = 1;
    // She can't be hurt once dead, but the message still counts as handled.
    if (v.Get(i_State) == 4) return;
    // The lowest four bits are the kind and the next four the detail. Example: 0xC1 is kind 1 with
    // detail 12, and 0x14 is kind 4 with detail 1.
    const int32_t kind = m->l_Int1 & 0xf, detail = (m->l_Int1 >> 4) & 0xf;
    OBJ_tdst_GameObject* sender = AI2C_RefToObject(m->ul_Sender);
    if (kind == 1 && detail == 12)
    {
        // -2 sets no death action and puts a 1 in the message to the camera.
        Talwe_fnv_Die(c, -2);
        AI_EvalFunc_DYNClearActiveFlag_C(c);
        return;
    }
    if (kind == 1 && detail == 2)
    {
        if (sender) KilledFacing(c, m, sender);
        return;
    }
    if ((kind == 4 || kind == 6) && detail == 1)
    {
        v.Set(f_IdleDelay, 1.0f);
        OBJ_tdst_GameObject* hero = Hero();
        // The sender is tested first, so that a missing sender and a missing hero do not compare
        // as equal.
        if (sender && sender == hero)
        {
            v.Set(i_HeroHits, v.Get(i_HeroHits) + 1);
            // She puts up with two hits from the hero; the third makes him her enemy and starts
            // the fight. The enemy is set before JoinCombat is called.
            if (v.Get(i_HeroHits) > 2)
            {
                v.Set(o_Enemy, RefOf(hero));
                Talwe_fnv_JoinCombat(c, 79);
            }
            HitLine(c, v, hero);
        }
        // Hits by the hero cost her life like any others; the count above only adds the quarrel.
        Talwe_fnv_ReactToHurt(c, m);
        return;
    }
    *handled = 0;
}

void Talwe_fnv_ReactToHurt(OBJ_tdst_GameObject* companion, const AI_tdst_Message* m)
{
    Target t(companion, "Talwe_fnv_ReactToHurt");
    if (!t || !m) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    if (OBJ_tdst_GameObject* arrow = GroupObject(c, 2)) AI_EvalFunc_OBJSetInactive_C(arrow, 1);
    if (v.Get(i_State) == 4) return;
    OBJ_tdst_GameObject* sender = AI2C_RefToObject(m->ul_Sender);
    const bool fromHero = sender && sender == Hero();
    // Without a sender her own position is used, so the direction is still taken from an object
    // that exists.
    const MATH_tdst_Vector dir = Flat(Sub(PosOf(sender ? sender : c), PosOf(c))), sight = Flat(SightOf(c));
    // The signed angle on the ground from her sight to the sender: 0 is in front, positive is
    // counterclockwise seen from above. Sight (1, 0) and direction (0, 1) give +pi/2.
    const float a = std::atan2(Cross(sight, dir).z, Dot(sight, dir));
    if (v.Get(i_Life) > 0)
    {
        const int32_t life = v.Get(i_Life);
        // Hits by the hero are left out because HitLine speaks for them. Both share the same time,
        // so her hurt lines don't follow each other too closely.
        if (!fromHero && Elapsed(v.Get(f_LastHurtLineTime), 1.0f))
        {
            Talwe_fnv_Talk(c, 1.0f);
            if (HurtLine(life) >= 0) Voice(c, v, HurtLine(life), 2, 1.0f);
            v.Set(f_LastHurtLineTime, Now());
        }
        int32_t evade = 0;
        // She may evade from life 3 down, half the time, if it is allowed and the hero did not
        // strike. Evasion can still give 0 when each way is blocked, and then the hit counts.
        if (life <= 3 && AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) > 0.5f && v.Get(b_EvasiveAllowed) && !fromHero)
            evade = Evasion(c);
        // An evaded hit costs no life and leaves f_LastLifeChangeTime as it was.
        if (evade)
        {
            AI_EvalFunc_ACTSetAction_C(c, evade);
            v.Set(i_BehaviourState, 5006);
        }
        else
        {
            v.Set(i_Life, life - 1);
            v.Set(f_LastLifeChangeTime, Now());
            const float fa = std::fabs(a);
            // Within 45 degrees of straight ahead or straight behind gives action 33; otherwise
            // the sign picks the side. An angle of 2.0 is in neither band, since 2.0 + 0.785 is
            // below pi, so it gives 34; -2.0 gives 35, and 3.0 counts as behind and gives 33.
            AI_EvalFunc_ACTSetAction_C(c, (fa < kPi / 4 || fa + kPi / 4 > kPi) ? 33 : a > 0 ? 34 : 35);
            v.Set(f_IdleDelay, 1.0f);
            v.Set(i_BehaviourState, 5006);
        }
    }
    else
    {
        // A hurt at life 0 kills her: the sixth unevaded hit.
        if (fromHero) Voice(sender, v, 26, 2, 3.0f);
        Talwe_fnv_Die(c, 75);
    }
}

// Action 0 or above is played as the death action. A negative value leaves her action alone, and
// -2 also marks the message to the camera.
void Talwe_fnv_Die(OBJ_tdst_GameObject* companion, int32_t action)
{
    Target t(companion, "Talwe_fnv_Die");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    // A second death is ignored, so the camera message is sent and the death time stored once per
    // death.
    if (v.Get(i_State) == 4) return;
    if (OBJ_tdst_GameObject* camera = CameraObject())
    {
        const MATH_tdst_Vector pos = PosOf(c), sight = SightOf(c);
        AI_EvalFunc_MSGSendFull_C(camera, 120, c, nullptr, &pos, &sight, 0.0f, 0.0f, action == -2 ? 1 : 0, 0);
    }
    else
    {
        ReportMissing("Talwe_fnv_Die", kCameraKey);
    }
    if (GameStateWord("Talwe_fnv_Die", gamestate::kFightManager))
        if (OBJ_tdst_GameObject* fights = FightManager()) Fight_Manager_fnv_RemoveActor(fights, 2, c);
    v.Set(f_DeathTime, Now());
    // State 4 is what the other handlers and IsDead test; from here on hurts are ignored until
    // Reset sets state 1.
    v.Set(i_State, 4);
    v.Set(i_DeathFlag, 0);
    if (action >= 0) AI_EvalFunc_ACTSetAction_C(c, action);
    // The death track replaces whatever ran in slot 2, the main track included.
    AI_EvalFunc_AITrackChange_C(2, Function(track::kDead));
    AI_EvalFunc_SNDSkipVoice_C();
}

// Brings her back to a fresh start from any state, death and SwitchOff included: no orders, no
// path, full life, collision, gravity and both tracks on, active, and a member of both managers
// again.
void Talwe_fnv_Reset(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_Reset");
    if (!t) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    v.ClearBits(move::kFollowHero | move::kArrived);
    v.Set(o_MoveTarget, 0u);
    v.Set(o_InteractObject, 0u);
    v.Set(o_Enemy, 0u);
    v.Set(f_ArrivalDistance, 0.5f);
    // -1 means no path; the moves and path questions test this index before they read a point.
    v.Set(i_PathIndex, -1);
    v.Set(b_NoPath, 0);
    v.Set(i_State, 1);
    v.Set(i_BehaviourState, 1000);
    AI_EvalFunc_COLChangeActiveCobs_C(c, 255, 0);
    SetZone0(c, true);
    const MATH_tdst_Vector gravity{0, 0, -25};
    AI_EvalFunc_DYNSetGravity_C(c, &gravity);
    AI_EvalFunc_DYNChangeFlags_C(c, 0x40000000, 0);
    AI_EvalFunc_ACTSetAction_C(c, 1);
    AI_EvalFunc_AITrackChange_C(2, Function(track::kMain));
    AI_EvalFunc_AITrackChange_C(3, Function(track::kLook));
    AI_EvalFunc_OBJSetInactive_C(c, 0);
    JoinActorManager(c, "Talwe_fnv_Reset");
    JoinSectorManager(c, "Talwe_fnv_Reset");
    v.Set(i_Life, 5);
}

void Talwe_fnb_IsDead(OBJ_tdst_GameObject* companion, int32_t* out)
{
    *out = 0;
    Target t(companion, "Talwe_fnb_IsDead");
    // A companion that can't be resolved counts as not dead.
    if (t) *out = t.V().Get(i_State) == 4;
}

void Talwe_fnv_ProcessControlMessages(OBJ_tdst_GameObject* companion, int32_t* handled, const AI_tdst_Message* m)
{
    *handled = 0;
    Target t(companion, "Talwe_fnv_ProcessControlMessages");
    if (!t || !m) return;
    OBJ_tdst_GameObject* c = t.Obj();
    Vars& v = t.V();
    *handled = 1;
    switch (m->l_Int1)
    {
    case 2:
        // A freeze needs both 2 and 8. Whichever is taken first finds the other still waiting and
        // freezes her; the second no longer finds its partner and does just its own part. A 2
        // alone raises the count and resets the bones.
        if (AI_EvalFunc_MSGFind_C(c, 7, 8) != -1) ControlFreeze(c, v);
        v.Set(i_FreezeCount, v.Get(i_FreezeCount) + 1);
        ResetBones(c);
        return;
    case 3:
        // Zone, track and face are given back only under these conditions, but the bones and the
        // count are dealt with either way, so each 3 balances a 2.
        if (SlotKey(c, 2) == 0 && v.Get(b_ReleaseAllowed))
        {
            SetZone0(c, true);
            Talwe_fnv_ResumeMainTrack(c, 1);
            Talwe_fnv_SetFaceAction(c, 0);
        }
        ResetBones(c);
        v.Set(i_FreezeCount, v.Get(i_FreezeCount) - 1);
        return;
    case 8:
        if (AI_EvalFunc_MSGFind_C(c, 7, 2) != -1)
        {
            ControlFreeze(c, v);
            Talwe_fnv_SetFaceAction(c, 0);
        }
        ResetBones(c);
        return;
    case 1: Talwe_fnv_SaveToFactory(c); return;
    default: *handled = 0;
    }
}

void Talwe_fnv_ResetBone8Matrix(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_ResetBone8Matrix");
    if (!t) return;
    // Fixed local pose for group object 8. It is static, so it is built once and shared by later
    // calls.
    static const MATH_tdst_Vector m[4] = {{-0.037798f, 0.007401f, 0.005474f},
                                          {0.97604f, 0.072798f, 0.205054f},
                                          {0.075725f, -0.997108f, -0.00645f},
                                          {0.203991f, 0.021823f, -0.978729f}};
    BoneMatrix(t.Obj(), 8, m);
}

void Talwe_fnv_ResetBone7Matrix(OBJ_tdst_GameObject* companion)
{
    Target t(companion, "Talwe_fnv_ResetBone7Matrix");
    if (!t) return;
    static const MATH_tdst_Vector m[4] = {
        {0.034144f, 0.001292f, 0.006549f}, {0.984806f, 0, -0.17366f}, {0, 1, 0}, {0.17366f, 0, 0.984806f}};
    BoneMatrix(t.Obj(), 7, m);
}

// Plays the talking action, 22, on her face object and notes when it should end. The action to
// return to is kept in i_FaceActionAfterTalk. Nothing happens without a face or during a
// cinematic.
void Talwe_fnv_Talk(OBJ_tdst_GameObject* companion, float duration)
{
    Target t(companion, "Talwe_fnv_Talk");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* face = v.Object(o_Face);
    if (!face || CinematicOn("Talwe_fnv_Talk")) return;
    // While she is talking a new call changes nothing. Otherwise 22 would be saved as the action
    // to return to. The end time is not extended either: a 1 second talk begun at 10 still ends at
    // 11 after a call at 10.5.
    if (AI_EvalFunc_ACTGetAction_C(face) == 22) return;
    v.Set(i_FaceActionAfterTalk, AI_EvalFunc_ACTGetAction_C(face));
    AI_EvalFunc_ACTSetAction_C(face, 22);
    v.Set(f_TalkEndTime, Now() + duration);
}

void Talwe_fnv_SetFaceAction(OBJ_tdst_GameObject* companion, int32_t action)
{
    Target t(companion, "Talwe_fnv_SetFaceAction");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* face = v.Object(o_Face);
    if (!face || CinematicOn("Talwe_fnv_SetFaceAction")) return;
    // A talking face is not interrupted: the action is kept for when the talk ends, replacing the
    // one that Talk saved.
    if (AI_EvalFunc_ACTGetAction_C(face) == 22)
        v.Set(i_FaceActionAfterTalk, action);
    else
        AI_EvalFunc_ACTSetAction_C(face, action);
}

// Makes her forget an object as move target and as object to use. Her path and enemy are left as
// they are.
void Talwe_fnv_ClearObjectRefs(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* object)
{
    Target t(companion, "Talwe_fnv_ClearObjectRefs");
    if (!t || !object) return;
    Vars& v = t.V();
    const uint32_t ref = RefOf(object);
    if (v.Get(o_MoveTarget) && SameObject(v.Get(o_MoveTarget), ref)) v.Set(o_MoveTarget, 0u);
    if (v.Get(o_InteractObject) && SameObject(v.Get(o_InteractObject), ref)) v.Set(o_InteractObject, 0u);
}
