// An encounter group: the soldiers a spawner makes for one encounter. While
// the hero stands in one of the group's trigger zones the group recruits
// members up to its quota (2/550 with 1.0; the others get 3.0) and hands
// out waiting spots around the hero; when he leaves every zone it releases
// them all. A member that leaves is forgotten and its spawner told; when
// the group is removed its members die. Recruitment and release run on one
// frame in eleven.

#include "scripts/encounters/groups/ActorGroupProcs.h"

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "scripts/encounters/groups/ActorGroupVars.h"
#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/birds/VeshBirdProcs.h"
#include "scripts/encounters/EncounterAliases.h"

namespace encounters::groups
{
namespace
{
// Runs a group as a two-state machine in track slot 2, idle and engaged, fed by a message track. A
// spawner's notice fills the member list and starts idle; idle recruits once the hero is in a zone
// and hands over to engaged, which tops up the recruits and returns to idle when he leaves. The
// tracks and procedures share the group's variable block: member, recruited and waiting-spot lists
// hold object references, with 0 for an empty entry. Procedures called from other scripts first
// make the group the current target, because the track calls name no object.
constexpr uint32_t kEngagedKey = 0x6c000171u, kIdleKey = 0x6c000172u, kRemoveKey = 0x03089b38u;
// A member in state kDead or kGone is passed over when recruiting; one in kQuiet is counted but
// gets no order.
constexpr int32_t kTrackSlot = 2, kRemovalEvent = 6, kDead = 4, kGone = 6, kQuiet = 3;
constexpr int32_t kNotice = 526, kLeaving = 525, kOrder = 550;
constexpr float kRecruited = 1.0f, kNotRecruited = 3.0f, kMemberLife = 10.0f;

// The order of these entries must match KeyIndex below, whose values are used as positions in this
// set.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kEngagedKey}, enemy::KeyRef{'\'', kIdleKey},
                          enemy::KeyRef{'\'', kRemoveKey}, enemy::KeyRef{'*', enemy::kVeshBirdModelKey},
                          enemy::KeyRef{'(', enemy::kHeroObjectKey});
enum KeyIndex : size_t
{
    kEngaged,
    kIdle,
    kRemove,
    kSoldierModel,
    kHero,
};

OBJ_tdst_GameObject* Obj(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// Clamps the configured capacity to the fixed list size, so loops and appends stay inside the
// ten-entry lists: -3 gives 0 and 25 gives 10.
int32_t Capacity(const Vars& v)
{
    const int32_t n = v.Get(i_Capacity);
    return n < 0 ? 0 : n > kMembers ? kMembers : n;
}

bool IsSoldier(OBJ_tdst_GameObject* o)
{
    const AI_tdst_Model* model = g_Keys.Model(kSoldierModel);
    return o && model && enemy::HasModel(o, model);
}

void Order(OBJ_tdst_GameObject* group, OBJ_tdst_GameObject* member, float mode)
{
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = kOrder;
    m.f_Float1 = mode;
    m.ul_Sender = enemy::RefOf(group);
    AI_EvalFunc_MSGSend_C(member, &m);
}

// Replaces whatever runs in slot 2 of the current target. If the key does not resolve, the slot
// keeps its present function.
void ToSlot(uint32_t which)
{
    if (AI_tdst_Function* f = g_Keys.Function(which)) AI_EvalFunc_AITrackChange_C(kTrackSlot, f);
}

void ClearSpots(Vars& v)
{
    for (int32_t i = 0; i < kSpots; ++i) v.Set(ao_WaitSlots, i, 0u);
}

bool IsNull(const MATH_tdst_Vector& x)
{
    return x.x == 0.0f && x.y == 0.0f && x.z == 0.0f;
}

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}

/// Spot i is empty (it becomes the actor's) or the actor's.
bool Holds(Vars& v, int32_t i, OBJ_tdst_GameObject* actor)
{
    // Asking also claims: an empty spot is written with the actor's reference before the
    // comparison, so the first actor to ask keeps it until the spot is cleared.
    if (!v.Get(ao_WaitSlots, i)) v.Set(ao_WaitSlots, i, enemy::RefOf(actor));
    return Obj(v.Get(ao_WaitSlots, i)) == actor;
}
}  // namespace
}  // namespace encounters::groups

using namespace encounters::groups;

// ---------------------------------------------------------------- registered functions

int Actor_Group_trk_Boot()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    if (AI_tdst_Function* removal = g_Keys.Function(kRemove))
        AI_EvalFunc_AIRegisterEvent_C(self, self, kRemovalEvent, removal);
    return AI_Cl_CompiledDone;
}

int Actor_Group_trk_ReceiveMessages()
{
    AI_EvalFunc_MSGEnable_C(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

int Actor_Group_trk_Idle()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid() || !AI_EvalFunc_AIOneFrameIn11_C(self)) return AI_Cl_CompiledDone;
    if (!v.Get(b_Enabled) || !Actor_Group_fnb_IsHeroInZone(self)) return AI_Cl_CompiledDone;
    int32_t recruited = 0;
    Actor_Group_fni_Recruit(self, &recruited);
    v.Set(i_RecruitedCount, recruited);
    ClearSpots(v);
    // With nobody recruited the slot is emptied, so neither state runs again until a member notice
    // finds it empty and restarts idle.
    if (recruited)
        ToSlot(kEngaged);
    else
        AI_EvalFunc_AITrackClear_C(kTrackSlot);
    return AI_Cl_CompiledDone;
}

int Actor_Group_trk_Engaged()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid() || !AI_EvalFunc_AIOneFrameIn11_C(self) || !v.Get(b_Enabled)) return AI_Cl_CompiledDone;
    // RemoveActor lowers the recruited count, so losing a recruit brings the group below its quota
    // and the whole list is recruited afresh, which lets a spare member take the place.
    if (v.Get(i_RecruitedCount) < v.Get(i_RecruitQuota))
    {
        int32_t recruited = 0;
        Actor_Group_fni_Recruit(self, &recruited);
        v.Set(i_RecruitedCount, recruited);
        if (!recruited) AI_EvalFunc_AITrackClear_C(kTrackSlot);
    }
    if (!Actor_Group_fnb_IsHeroInZone(self))
    {
        Actor_Group_fnv_ReleaseAll(self);
        // ReleaseAll leaves the waiting spots alone, so they are emptied here; otherwise old
        // holders would still block them at the next engagement.
        ClearSpots(v);
        ToSlot(kIdle);
    }
    return AI_Cl_CompiledDone;
}

int Actor_Group_trk_Messages()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v(AI_gpst_CurrentInstance);
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Without a valid variable block the message is still taken off the queue, so the loop
        // ends.
        if (!v.Valid()) continue;
        int32_t taken = 0;
        if (m.l_Id == 2 && m.l_Int1 == kNotice)
            Actor_Group_fnb_HandleNotice(self, &taken, &m);
        else if (m.l_Id == 2 && m.l_Int1 == kLeaving)
            Actor_Group_fnb_RemoveActor(self, &taken, Obj(m.ul_Sender), 1);
        else if (m.l_Id == 107)
            v.Set(b_Enabled, 1);
        else if (m.l_Id == 111)
        {
            Actor_Group_fnv_Dissolve(self);
            AI_EvalFunc_AITrackClear_C(kTrackSlot);
        }
    }
    // Refreshed on each run, even without messages, because the zone test and the waiting spots
    // read the hero from this variable.
    if (v.Valid()) v.Set(o_Hero, enemy::RefOf(AI_EvalFunc_AIGetMainActor_C(0)));
    return AI_Cl_CompiledDone;
}

int Actor_Group_trk_OnRemove()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    for (int32_t i = 0; i < Capacity(v); ++i)
    {
        OBJ_tdst_GameObject* member = Obj(v.Get(ao_Members, i));
        if (!member) continue;
        // The spawner is told first, while the member is still listed; then the member drops its
        // links to the group and dies.
        if (OBJ_tdst_GameObject* spawner = v.Object(o_Spawner)) Spawner_fnv_ChildKilled(spawner, member);
        if (IsSoldier(member))
        {
            Soldier_fnv_ForgetGroup(member, self);
            Soldier_fnv_Die(member, 0);
        }
        else
            enemy::Report("Actor_Group_trk_OnRemove", "a member of another model", member);
        v.Set(ao_Members, i, 0u);
    }
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- procedures

void Actor_Group_fnb_HandleNotice(OBJ_tdst_GameObject* group, int32_t* out, const AI_tdst_Message* message)
{
    *out = 0;
    Vars v(AI_InstanceOfObject(group));
    if (!v.Valid() || !message || message->l_Id != 2 || message->l_Int1 != kNotice) return;
    // Needed for the track calls at the end, which would otherwise read and change the slot of
    // whichever object is calling.
    AI2C_ScopedTarget scope(group);
    *out = 1;
    if (!v.Get(o_Hero)) v.Set(o_Hero, enemy::RefOf(AI_EvalFunc_AIGetMainActor_C(0)));
    v.Set(o_Spawner, message->ul_Sender);
    OBJ_tdst_GameObject* actor = Obj(message->ul_Object2);
    if (actor && IsSoldier(actor))
    {
        // The count is the next append position, not the number of living members: RemoveActor
        // empties an entry without lowering it, and Dissolve sets it back to 0. With capacity 10,
        // a count of 9 still accepts one soldier and 10 refuses.
        const int32_t n = v.Get(i_MemberCount);
        enemy::bird::Vars m(AI_InstanceOfObject(actor));
        if (n >= 0 && n < Capacity(v) && m.Valid())
        {
            // The member value has no field in the member's block: it stays
            // the group's (ai_MemberValues).
            v.Set(ao_Members, n, enemy::RefOf(actor));
            m.Set(member::b_DissolveOnDeath, v.Get(b_GroupMode));
            m.Set(member::o_Sector, enemy::RefOf(group));
            if (v.Get(b_GroupMode))
            {
                m.Set(member::f_LifeMax, kMemberLife);
                m.Set(member::f_Life, kMemberLife);
            }
            v.Set(i_MemberCount, n + 1);
        }
        else
            // A full group refuses the soldier: its owner and sector go when
            // they are the group.
            Soldier_fnv_ForgetGroup(actor, group);
    }
    // Idle starts only in an empty slot, so a notice that arrives during an engagement does not
    // throw the group back to idle.
    if (!AI_EvalFunc_AITrackGet_C(kTrackSlot)) ToSlot(kIdle);
}

void Actor_Group_fni_Recruit(OBJ_tdst_GameObject* group, int32_t* out)
{
    *out = 0;
    Vars v(AI_InstanceOfObject(group));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(group);
    // The order changes from recruited to not recruited once the quota is met. With quota 2 and
    // members A, B (dead), C and D, A and C get 1.0, the count reaches 2, and D gets 3.0.
    float mode = kRecruited;
    int32_t count = 0;
    for (int32_t i = 0; i < Capacity(v); ++i)
    {
        // Recruits are packed from the front. The write position never exceeds i, so clearing
        // entry i here cannot wipe a recruit stored by an earlier pass.
        v.Set(ao_Recruited, i, 0u);
        OBJ_tdst_GameObject* member = Obj(v.Get(ao_Members, i));
        const enemy::bird::Vars m(member ? AI_InstanceOfObject(member) : nullptr);
        // A member whose variable block is not valid is treated as dead.
        const int32_t state = m.Valid() ? m.Get(member::i_State) : kDead;
        if (!member || state == kDead || state == kGone) continue;
        if (state != kQuiet) Order(group, member, mode);
        if (mode == kRecruited)
        {
            v.Set(ao_Recruited, count, enemy::RefOf(member));
            ++count;
        }
        if (count >= v.Get(i_RecruitQuota)) mode = kNotRecruited;
    }
    *out = count;
}

void Actor_Group_fnv_ReleaseAll(OBJ_tdst_GameObject* group)
{
    Vars v(AI_InstanceOfObject(group));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(group);
    v.Set(i_RecruitedCount, 0);
    // Both loops cover all ten entries rather than the capacity. Members stay in their list, so
    // the next recruitment can call them again.
    for (int32_t i = 0; i < kMembers; ++i) v.Set(ao_Recruited, i, 0u);
    for (int32_t i = 0; i < kMembers; ++i)
        if (OBJ_tdst_GameObject* member = Obj(v.Get(ao_Members, i))) Order(group, member, kNotRecruited);
}

int32_t Actor_Group_fnb_IsHeroInZone(OBJ_tdst_GameObject* group)
{
    const Vars v(AI_InstanceOfObject(group));
    if (!v.Valid() || !v.Get(b_Enabled)) return 0;
    // With no hero stored the loop is skipped and the answer is 0. Empty zone entries are passed
    // over, and the first overlap is enough.
    OBJ_tdst_GameObject* hero = v.Object(o_Hero);
    for (int32_t i = 0; i < kZones && hero; ++i)
        if (OBJ_tdst_GameObject* zone = Obj(v.Get(ao_TriggerZones, i)))
            if (AI_EvalFunc_COLBVIntersectOther_C(zone, hero)) return 1;
    return 0;
}

void Actor_Group_fnb_RemoveActor(OBJ_tdst_GameObject* group, int32_t* out, OBJ_tdst_GameObject* actor, int32_t flag)
{
    *out = 0;
    Vars v(AI_InstanceOfObject(group));
    if (!v.Valid() || !actor) return;
    AI2C_ScopedTarget scope(group);
    for (int32_t i = 0; i < Capacity(v); ++i)
    {
        if (Obj(v.Get(ao_Recruited, i)) == actor)
        {
            v.Set(ao_Recruited, i, 0u);
            // Keeps the count in step with the list, which is what makes the engaged state notice
            // a shortfall.
            v.Set(i_RecruitedCount, v.Get(i_RecruitedCount) - 1);
            *out = 1;
        }
        if (Obj(v.Get(ao_Members, i)) == actor)
        {
            v.Set(ao_Members, i, 0u);
            *out = 1;
        }
    }
    for (int32_t i = 0; i < kSpots; ++i)
        if (Obj(v.Get(ao_WaitSlots, i)) == actor)
        {
            v.Set(ao_WaitSlots, i, 0u);
            *out = 1;
        }
    // This and the steps below run even when the actor was in none of the lists; the out value
    // alone tells the two cases apart.
    if (OBJ_tdst_GameObject* spawner = v.Object(o_Spawner)) Spawner_fnv_ChildKilled(spawner, actor);
    if (IsSoldier(actor))
    {
        Soldier_fnv_ForgetGroup(actor, group);
        Soldier_fnv_Die(actor, flag);
    }
}

void Actor_Group_fnv_ForgetSpawner(OBJ_tdst_GameObject* group)
{
    Vars v(AI_InstanceOfObject(group));
    if (v.Valid()) v.Set(o_Spawner, 0u);
}

void Actor_Group_fnv_GetWaitSpot(OBJ_tdst_GameObject* group, MATH_tdst_Vector* out, OBJ_tdst_GameObject* actor)
{
    *out = MATH_tdst_Vector{0, 0, 0};
    Vars v(AI_InstanceOfObject(group));
    // The offset is tested before Holds, so a group without an offset returns zeros and claims no
    // spot for the actor.
    if (!v.Valid() || IsNull(v.Get(v_WaitOffset)) || !Holds(v, 0, actor)) return;
    // An offset of (1, 0, 0) gives (4, 0, 2) relative to the hero.
    const MATH_tdst_Vector offset = Add(Scale(v.Get(v_WaitOffset), 4.0f), {0, 0, 2.0f});
    *out = Add(enemy::PosOf(v.Object(o_Hero)), offset);
}

void Actor_Group_fnv_GetWaitSpotAroundHero(OBJ_tdst_GameObject* group, MATH_tdst_Vector* out,
                                           OBJ_tdst_GameObject* actor)
{
    *out = MATH_tdst_Vector{0, 0, 0};
    Vars v(AI_InstanceOfObject(group));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(group);
    OBJ_tdst_GameObject* heroObject = g_Keys.Object(kHero);
    const int32_t state = enemy::WordOf(heroObject, 1208);
    const MATH_tdst_Vector sight = enemy::SightOf(heroObject);
    // An eighth and a quarter of a full turn in radians, that is 45 and 90 degrees.
    constexpr float kEighth = 0.785398f, kQuarter = 1.5708f;
    MATH_tdst_Vector offset{0, 0, 0};
    int32_t spots = 1;
    float step = 0.0f;
    // The comma operators keep all three assignments under the one condition. States 7, 8 and 9
    // start 4 units behind the hero's sight and spread three spots over 90 degrees; state 15
    // starts in front and puts four spots all round him.
    if (state == 7 || state == 8)
        offset = Add(Scale(sight, -4.0f), {0, 0, 0.8f}), spots = 3, step = kEighth;
    else if (state == 9)
        offset = Add(Scale(sight, -4.0f), {0, 0, 1.5f}), spots = 3, step = kEighth;
    else if (state == 15)
        offset = Add(Scale(sight, 4.0f), {0, 0, 1.2f}), spots = 4, step = kQuarter;
    else
    {
        if (IsNull(v.Get(v_WaitOffset))) return;
        offset = Add(Scale(v.Get(v_WaitOffset), 4.0f), {0, 0, 1.5f});
    }
    const MATH_tdst_Vector up{0, 0, 1};
    // The offset turns once per rejected spot, so spot i lies at i times the step. Turning about
    // the vertical axis keeps the height: with 45-degree steps, spot 2 is 90 degrees from spot 0
    // at the same level.
    for (int32_t i = 0; i < spots; ++i)
    {
        if (Holds(v, i, actor))
        {
            *out = Add(enemy::PosOf(v.Object(o_Hero)), offset);
            return;
        }
        offset = AI_EvalFunc_MATHRotateVectorAroundAxis_C(&offset, &up, step);
    }
}

void Actor_Group_fnv_Dissolve(OBJ_tdst_GameObject* group)
{
    Vars v(AI_InstanceOfObject(group));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(group);
    v.Set(i_RecruitedCount, 0);
    v.Set(i_MemberCount, 0);
    int32_t found = 0;
    for (int32_t i = 0; i < kMembers; ++i)
    {
        // Each list is read again after a removal, because RemoveActor also clears the same actor
        // from the other lists within the capacity.
        if (OBJ_tdst_GameObject* m = Obj(v.Get(ao_Members, i))) Actor_Group_fnb_RemoveActor(group, &found, m, 0);
        if (OBJ_tdst_GameObject* r = Obj(v.Get(ao_Recruited, i))) Actor_Group_fnb_RemoveActor(group, &found, r, 0);
    }
    for (int32_t i = 0; i < kSpots; ++i)
        if (OBJ_tdst_GameObject* s = Obj(v.Get(ao_WaitSlots, i))) Actor_Group_fnb_RemoveActor(group, &found, s, 0);
    // RemoveActor took one off the count for each recruited entry it cleared, so three recruits
    // would leave -3 after the reset above; this sets it back to 0.
    v.Set(i_RecruitedCount, 0);
}
