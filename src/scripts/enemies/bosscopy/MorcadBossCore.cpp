// The copy's spine: creation, start, initialisation, removal, the target
// reset, the perception track and the message track.

#include "scripts/enemies/bosscopy/MorcadBossProcs.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"
#include "scripts/enemies/bosscopy/MorcadBossCommon.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroVars.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::bosscopy;

namespace
{
constexpr uint32_t kAttachmentKey = 0x1a0030d1u, kWeaponKey = 0x6c0003f6u;
constexpr int32_t kActorCategory = 1, kDynamicsFlags = 0x40021004, kFilterBit = 2048, kAllZones = 0xffff;

// Trk_Init passes positions in this list, 0 for the attachment and 1 for the weapon, so the order
// must not change.
auto g_Objects = Keys(KeyRef{'(', kAttachmentKey}, KeyRef{'(', kWeaponKey});

/// Duplicates the content object at the copy's place and carries it on the bone.
uint32_t Carry(OBJ_tdst_GameObject* self, Vars& v, size_t key, int32_t bone, Var<VarType::Obj> bonevar,
               const MATH_tdst_Vector& side, const MATH_tdst_Vector& sight, const MATH_tdst_Vector& up)
{
    OBJ_tdst_GameObject* source = g_Objects.Object(key);
    if (!source)
    {
        ReportMissing("Morcad_Boss_Trk_Init", g_Objects.Key(key));
        // The zero goes into the caller's object variable, and the bone variable keeps its earlier
        // value because the bone has not been looked up yet.
        return 0;
    }
    const MATH_tdst_Vector at = PosOf(self);
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJDuplicate_C(source, &at, self);
    OBJ_tdst_GameObject* boneObject = AI_EvalFunc_ANIGetBoneObject_C(self, bone);
    // The bone is stored even when the duplication gave nothing.
    v.Set(bonevar, RefOf(boneObject));
    if (copy && boneObject)
    {
        AI_EvalFunc_OBJAttachToFather_C(copy, boneObject);
        const MATH_tdst_Vector zero{0, 0, 0};
        // The matrix is local to the bone, so it is set after the attachment. The zero position
        // puts the object at the bone's origin.
        AI_EvalFunc_OBJSetLocalMatrix_C(copy, &zero, &side, &sight, &up);
    }
    return RefOf(copy);
}

/// Detaches and destroys a carried object; answers the destruction's result.
int Drop(Vars& v, Var<VarType::Obj> var)
{
    OBJ_tdst_GameObject* o = v.Object(var);
    // 1000 stands for finished, so an empty variable counts as already dropped.
    int result = 1000;
    if (o)
    {
        AI_EvalFunc_OBJDetachFromFather_C(o);
        result = AI_EvalFunc_OBJ_Destroy_C(o);
    }
    // The reference is kept for any other result, so that a later call still finds the object and
    // can try the destruction again.
    if (result == 1000) v.Set(var, 0u);
    return result;
}

bool SameObject(uint32_t a, uint32_t b)
{
    // Two empty references, or two that no longer resolve, are not the same object. The resolved
    // objects are compared and not the raw values.
    return a && b && AI2C_RefToObject(a) && AI2C_RefToObject(a) == AI2C_RefToObject(b);
}

void ArmWeapon(Vars& v, bool on)
{
    OBJ_tdst_GameObject* weapon = v.Object(o_Weapon);
    if (weapon)
    {
        // The two masks are the zones to switch on and the zones to switch off, so arming passes
        // all and none, and disarming passes none and all.
        AI_EvalFunc_COLChangeActiveZones_C(weapon, on ? kAllZones : 0, on ? 0 : kAllZones);
        AI_EvalFunc_MDFDisable_C(weapon, 9, 0, on ? 0 : 1);
        AI_EvalFunc_MDFDisable_C(weapon, 9, 1, on ? 0 : 1);
    }
    // The flag follows the request even when no weapon is carried.
    v.Set(b_WeaponActive, on ? 1 : 0);
}

/// A message from another object, or any id 2: handled at once.
void HandleOutside(OBJ_tdst_GameObject* self, Vars& v, const AI_tdst_Message& m)
{
    if (m.l_Id == msg::kStart)
    {
        // This is how a copy created without b_StartActive gets its target, its perception and its
        // dispatcher.
        Morcad_Boss_fnv_ResetTarget(self);
        return;
    }
    if (m.l_Id != msg::kEvent) return;
    switch (m.l_Int1)
    {
    case msg::kWeaponOn: ArmWeapon(v, true); return;
    case msg::kWeaponOff: ArmWeapon(v, false); return;
    // Events 200 and 201 close and open the gate that DecideAttack tests. That procedure also
    // opens it by itself when the last deferral is at least two seconds old.
    case 200: v.Set(b_CanDecide, 0); return;
    case 201: v.Set(b_CanDecide, 1); return;
    default: return;
    }
}
}  // namespace

// ---------------------------------------------------------------- registered functions

int Morcad_Boss_Create()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    // Life starts from the configured value here, and later only the hurt procedure lowers it.
    v.Set(i_Life, v.Get(i_StartLife));
    // Both message slots and their flags are emptied, so that the dispatcher finds nothing pending
    // on its first run.
    AI_EvalFunc_MSGClear_C(v.Message(m_ManagerMessage));
    AI_EvalFunc_MSGClear_C(v.Message(m_SelfMessage));
    v.Set(i_WaypointIndex, -1);
    v.Set(f_WaypointDistSq, 1.0e9f);
    v.Set(b_ManagerMessageIn, 0);
    v.Set(b_SelfMessageIn, 0);
    v.Set(b_Engaged, 0);
    AI_EvalFunc_DYNSetActiveFlag_C(self);
    AI_EvalFunc_DYNChangeFlags_C(self, kDynamicsFlags, 0);
    const MATH_tdst_Vector gravity{0, 0, -25}, zero{0, 0, 0}, down{0, 0, -1};
    // Gravity acts along negative z, the axis that the flat distances leave out.
    AI_EvalFunc_DYNSetGravity_C(self, &gravity);
    AI_EvalFunc_DYNSetFriction_C(self, &zero);
    AI_EvalFunc_DYNSetSubRecordValue_C(self, 1.0f);
    AI_EvalFunc_DYNSetFactor_C(self, 0.3f);
    AI_EvalFunc_DYNSetVector_C(self, &down);
    AI_EvalFunc_COLChangeFilterMask_C(self, kFilterBit, 0);
    Morcad_Boss_fnv_SetupHeadBone(self);
    return 1000;
}

int Morcad_Boss_Start()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    // The combat manager is optional and its absence is not reported, unlike that of the actor
    // manager below.
    if (OBJ_tdst_GameObject* manager = v.Object(o_CombatManager))
        Morcad_Combat_Manager_fnv_RegisterDrone(manager, self);
    if (OBJ_tdst_GameObject* actors = ActorManager())
        Actor_Manager_fnv_AddActor(actors, kActorCategory, self);
    else
        ReportMissing("Morcad_Boss_Start", kActorManagerKey);
    // This adds one to the fighter count, which Morcad_Boss_Remove takes back.
    Fight_Manager_fnv_AddFighters(FightManager(), 1);
    // Slot 4 serves the initialisation alone. The other slots are 0 for perception, 1 for
    // messages, 2 for the dispatcher and 3 for the current behaviour.
    AI_EvalFunc_AITrackChange_C(4, CopyFunction(track::kInit));
    return 1000;
}

int Morcad_Boss_Trk_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    // The three axes must stay perpendicular and right-handed: side (0,0,1) crossed with sight
    // (0,-1,0) gives up (1,0,0). They turn the attachment against its bone.
    v.Set(o_Attachment, Carry(self, v, 0, 30, o_AttachmentBone, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}));
    // These are the unit axes, so the weapon takes the bone's own orientation.
    v.Set(o_Weapon, Carry(self, v, 1, 10, o_WeaponBone, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}));
    if (OBJ_tdst_GameObject* weapon = v.Object(o_Weapon))
    {
        // Both modifiers start disabled, the state ArmWeapon gives them when it switches the
        // weapon off, until a weapon-on event arrives.
        AI_EvalFunc_MDFDisable_C(weapon, 9, 0, 1);
        AI_EvalFunc_MDFDisable_C(weapon, 9, 1, 1);
    }
    // Without b_StartActive neither perception nor dispatcher runs yet. The message track started
    // below is what lets a later start message wake the copy.
    if (v.Get(b_StartActive)) Morcad_Boss_fnv_ResetTarget(self);
    AI_EvalFunc_AITrackChange_C(1, CopyFunction(track::kMessages));
    AI_EvalFunc_MSGEnable_C(self);
    // The track clears its own slot, since another run would duplicate the attachment and the
    // weapon again.
    AI_EvalFunc_AITrackClear_C(4);
    return 1000;
}

int Morcad_Boss_Remove()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    // Any result other than 1000 is passed on before the managers are told, so the copy stays
    // registered until both carried objects are gone. A repeated call skips an object already
    // dropped, because its variable is 0.
    if (const int r = Drop(v, o_Attachment); r != 1000) return r;
    if (const int r = Drop(v, o_Weapon); r != 1000) return r;
    if (OBJ_tdst_GameObject* manager = v.Object(o_CombatManager))
        Morcad_Combat_Manager_fnv_UnregisterDrone(manager, self);
    if (OBJ_tdst_GameObject* actors = ActorManager()) Actor_Manager_fnv_RemoveActor(actors, kActorCategory, self);
    OBJ_tdst_GameObject* fight = FightManager();
    // The count is tested first, so that it is not taken below zero.
    if (Fight_Manager_fni_GetFighterCount(fight) > 0) Fight_Manager_fnv_RemoveFighters(fight, 1);
    return 1000;
}

int Morcad_Boss_Trk_Perception()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    // The positions and the sight are stored before the calls below, because the perception
    // update, the attack decision and the hurt procedure read these variables and not the objects.
    v.Set(v_Pos, PosOf(self));
    v.Set(v_TargetPos, PosOf(v.Object(o_Target)));
    v.Set(v_Sight, SightOf(self));
    Fight_Manager_fnv_CountHit(FightManager(), v.Object(o_Target));
    Morcad_Boss_fnv_UpdatePerception(self);
    Morcad_Boss_fnv_CheckWaitTimeout(self);
    // A hit taken sets this flag to keep the dispatcher from deciding. Clearing it here limits the
    // block to the time until the next perception run.
    Morcad_Boss_fnv_ClearHoldDecision(self);
    return 1000;
}

int Morcad_Boss_Trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    if (!v.Valid()) return 1000;
    const uint32_t selfRef = RefOf(self);
    // The queue is drained in one run, but each kind has a single slot: when two messages of one
    // kind arrive together, the one taken later overwrites the other.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        // In status 64 the remaining messages stay in the queue.
        if (v.Get(i_Status) == 64) return 1000;
        const AI_tdst_Message* taken = AI_EvalFunc_MSGTakeLast_C(self);
        if (!taken) return 1000;
        const AI_tdst_Message m = *taken;
        // The combat manager is tested first, so even a start or event message from it goes to its
        // slot and not to HandleOutside.
        if (SameObject(m.ul_Sender, v.Get(o_CombatManager)))
        {
            *v.Message(m_ManagerMessage) = m;
            // The message is only marked as pending. HandleBehavior reads it on the dispatcher's
            // next run, when the behaviour code is known.
            v.Set(b_ManagerMessageIn, 1);
        }
        else if (!SameObject(m.ul_Sender, selfRef) || m.l_Id == msg::kEvent)
            HandleOutside(self, v, m);
        else
        {
            *v.Message(m_SelfMessage) = m;
            v.Set(b_SelfMessageIn, 1);
        }
    }
    return 1000;
}

// ---------------------------------------------------------------- procedures

void Morcad_Boss_fnv_SetMaster(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject* master)
{
    Target t(copy, "Morcad_Boss_fnv_SetMaster");
    if (t) t.V().Set(o_Master, RefOf(master));
}

void Morcad_Boss_fnv_SetCopyIndex(OBJ_tdst_GameObject* copy, int32_t index)
{
    Target t(copy, "Morcad_Boss_fnv_SetCopyIndex");
    if (t) t.V().Set(i_CopyIndex, index);
}

void Morcad_Boss_fno_GetSecondObject(OBJ_tdst_GameObject* copy, OBJ_tdst_GameObject** out)
{
    *out = nullptr;
    // The answer was set to null before this test, so an object that is no copy still gives the
    // caller a defined result.
    Target t(copy, "Morcad_Boss_fno_GetSecondObject");
    if (t) *out = t.V().Object(o_SecondObject);
}

void Morcad_Boss_fnv_RestartStep(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_RestartStep");
    // The behaviour code and its track stay as they are, so the same behaviour begins again at
    // step 1.
    if (t) t.V().Set(i_Step, 1);
}

void Morcad_Boss_fnv_AllowDecision(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_AllowDecision");
    if (t) t.V().Set(b_CanDecide, 1);
}

void fnf_GetSquaredDistanceXY(OBJ_tdst_GameObject* object, float* out, const MATH_tdst_Vector& a,
                              const MATH_tdst_Vector& b)
{
    AI2C_ScopedTarget scope(object);
    *out = FlatDistSq(a, b);
}

void fnf_GetDistanceXY(OBJ_tdst_GameObject* object, float* out, const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    // The squared value is written to the caller's variable and then replaced by its root, for
    // example 25 and then 5.
    fnf_GetSquaredDistanceXY(object, out, a, b);
    *out = std::sqrt(*out);
}

void Morcad_Boss_fnv_ResetTarget(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_ResetTarget");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIGetMainActor_C(0);
    v.Set(o_Target, RefOf(hero));
    // Code 0 means that no behaviour is chosen, and the dispatcher answers it with an approach,
    // code 13, on its next run.
    v.Set(i_Behavior, 0);
    AI_EvalFunc_AITrackChange_C(0, CopyFunction(track::kPerception));
    AI_EvalFunc_AITrackChange_C(2, CopyFunction(track::kDispatcher));
    // The previous position starts at the hero's place, so that the first motion sample does not
    // measure from an old or empty point.
    v.Set(v_PrevTargetPos, PosOf(hero));
    // Sight and position are filled at once, so that they are valid before the perception track
    // has run.
    v.Set(v_Sight, SightOf(copy));
    v.Set(v_Pos, PosOf(copy));
}

namespace
{
/// Step 3 of the perception: how the hero engages this copy.
void UpdateEngagement(OBJ_tdst_GameObject* copy, Vars& v, OBJ_tdst_GameObject* heroEnemy)
{
    // Once the hero's near enemy is someone else, any engagement this copy had is dropped at once.
    if (heroEnemy != copy)
    {
        v.Set(b_IsHeroEnemy, 0);
        v.Set(b_Engaged, 0);
        v.Set(i_Engagement, 0);
        return;
    }
    v.Set(b_IsHeroEnemy, 1);
    const int32_t action = v.Get(i_HeroAction), engagement = v.Get(i_Engagement);
    // With these two hero actions the engagement becomes 1, which DecideAttack sends to its
    // ordinary or code 6 choice.
    if (action == 50 || action == 131)
    {
        v.Set(i_Engagement, 1);
        v.Set(b_Engaged, 1);
    }
    else if (v.Get(b_AttackStarted) == 1)
    {
        // The copy has already answered with an attack, so the engagement is used up. The
        // procedures that set a new engagement clear b_AttackStarted first, or it would be erased
        // here.
        v.Set(b_Engaged, 0);
        v.Set(i_Engagement, 0);
    }
    else if (engagement >= 2 && engagement <= 5)
        v.Set(b_Engaged, 1);
    else
    {
        v.Set(b_Engaged, 0);
        v.Set(i_Engagement, 0);
        // With no engagement left the flag is raised, so the next run takes the branch above until
        // an interaction clears it.
        v.Set(b_AttackStarted, 1);
    }
}
}  // namespace

void Morcad_Boss_fnv_UpdatePerception(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_UpdatePerception");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* hero = HeroObject();
    OBJ_tdst_GameObject* heroEnemy = nullptr;
    // These defaults hold when the hero object is not valid, so the copy then sees life 0 and
    // treats the hero as dead.
    int32_t life = 0, action = 0;
    if (hero::IsHero(hero))
    {
        Kaelor_fni_GetLife(hero, &life);
        Kaelor_fni_GetCombatAction(hero, &action);
        heroEnemy = hero::Vars(AI_InstanceOfObject(hero)).Object(hero::mo_NearEnemy);
    }
    v.Set(b_HeroDead, life < 1 ? 1 : 0);
    v.Set(i_HeroAction, action);
    // This must come before the attack test below, which may clear b_Engaged again. With
    // engagement 2 and action 70 it sets the flag to 1 and the test then takes it back to 0, so no
    // decision is made.
    UpdateEngagement(copy, v, heroEnemy);
    if (action == 70 || action == 190 || action == 230)
    {
        v.Set(b_HeroAttacking, 1);
        // Action 190 counts as an attack too but leaves the engagement standing.
        if (action != 190) v.Set(b_Engaged, 0);
        // Zero means that no attack is running, so the time is taken once at its beginning and
        // kept until the action ends.
        if (v.Get(f_HeroAttackStart) == 0.0f) v.Set(f_HeroAttackStart, Now());
    }
    else
    {
        v.Set(b_HeroAttacking, 0);
        v.Set(f_HeroAttackStart, 0.0f);
    }
    // The motion is sampled on one frame in five, so it is the way covered between two samples and
    // not a speed. A target going from (10, 4) to (10.5, 4) gives (0.5, 0, 0).
    if (AI_EvalFunc_AIOneFrameIn5_C(copy))
    {
        const MATH_tdst_Vector now = v.Get(v_TargetPos), before = v.Get(v_PrevTargetPos);
        v.Set(v_TargetMotion, MATH_tdst_Vector{now.x - before.x, now.y - before.y, 0.0f});
        v.Set(v_PrevTargetPos, now);
    }
}

void Morcad_Boss_fnv_CheckWaitTimeout(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_CheckWaitTimeout");
    if (!t) return;
    Vars& v = t.V();
    const int32_t b = v.Get(i_Behavior);
    // Only these three waiting behaviours have a time limit, and they are the ones for which
    // HandleBehavior obeys a go message.
    if (b != 11 && b != 12 && b != 16) return;
    // The wait ends strictly after its time: with a start of 12 and a wait of 3 it lasts until the
    // clock is above 15.
    if (!(Now() > v.Get(f_BehaviorStart) + v.Get(f_WaitTime))) return;
    // The go message is written straight into the manager's slot and not sent, so the dispatcher
    // treats it like a real order. It replaces a manager message still pending there.
    AI_tdst_Message* m = v.Message(m_ManagerMessage);
    AI_EvalFunc_MSGClear_C(m);
    m->ul_Sender = RefOf(copy);
    m->l_Id = self::kGo;
    m->l_Int1 = self::kGo;
    v.Set(b_ManagerMessageIn, 1);
}

void Morcad_Boss_fnv_ClearHoldDecision(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_ClearHoldDecision");
    if (t) t.V().Set(b_HoldDecision, 0);
}

void Morcad_Boss_fnv_SetupHeadBone(OBJ_tdst_GameObject* copy)
{
    Target t(copy, "Morcad_Boss_fnv_SetupHeadBone");
    if (!t) return;
    OBJ_tdst_GameObject* head = AI_EvalFunc_ANIGetBoneObject_C(copy, 3);
    t.V().Set(o_HeadBone, RefOf(head));
    // The modifier is touched only when the bone exists, while the stored reference is updated
    // either way.
    if (head) AI_EvalFunc_MDFDisable_C(head, 23, -1, 1);
}

void Morcad_Boss_fnb_IsHeroEnemy(OBJ_tdst_GameObject* copy, int32_t* out)
{
    *out = 0;
    Target t(copy, "Morcad_Boss_fnb_IsHeroEnemy");
    if (t) *out = t.V().Get(b_IsHeroEnemy);
}

// The flag is read by its offset without a Target, so the registers are not switched and an object
// of another model is not reported. A null drone answers 0.
void Morcad_Drone_fnb_IsMarked(OBJ_tdst_GameObject* drone, int32_t* out)
{
    *out = drone ? enemy::WordOf(drone, b_IsHeroEnemy.offset) : 0;
}

void Morcad_Drone_fnf_PlanarDistSq(OBJ_tdst_GameObject*, float* out, const MATH_tdst_Vector& a,
                                   const MATH_tdst_Vector& b)
{
    *out = enemy::bosscopy::FlatDistSq(a, b);
}
