// The spawner's generation track: one index after another, at most
// i_MaxAlive alive, each index after its delay; each child is a copy of the
// index's template at a spot out of the camera's view and away from the
// hero and the companion, told its spawner, kind, group and rules.

#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/AIstruct.h"
#include "ai/functions/AIFarray.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/spawners/SpawnerCommon.h"
#include "scripts/encounters/spawners/SpawnerProcs.h"
#include "scripts/encounters/spawners/SpawnerVars.h"
#include "scripts/enemies/soldier/VeshManProcs.h"
#include "scripts/enemies/soldier/VeshManVars.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/flow/FLWprocs.h"

namespace encounters::spawners
{
namespace
{
constexpr int32_t kDesignFlag = 0x4000, kAlertRules = 0xc000, kStoppedRules = 0x800000, kRulesBit = 0x2000000;
// A fixed spot keeps kCrowdHero away from both main actors, while an alternate spot keeps the
// wider kCrowdCompanion from the companion.
constexpr float kCrowdHero = 3.0f, kCrowdCompanion = 4.0f, kAltRest = 5.5f, kSuspendedDelay = 3.0f;
constexpr int32_t kMaxCandidates = 10;

float Distance(OBJ_tdst_GameObject* a, const MATH_tdst_Vector& p)
{
    const MATH_tdst_Vector q = enemy::PosOf(a);
    const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

/// The main actor stands within the distance of the point.
bool Near(int32_t slot, const MATH_tdst_Vector& p, float within)
{
    // A slot without an actor counts as far away, so a missing companion rules out no spot.
    OBJ_tdst_GameObject* actor = AI_EvalFunc_AIGetMainActor_C(slot);
    return actor && Distance(actor, p) <= within;
}

void SendToChild(OBJ_tdst_GameObject* child, AI_tdst_Message& m)
{
    // The child can be null here because creation can fail, and the senders below rely on this
    // check instead of testing it themselves.
    if (child) AI_EvalFunc_MSGSend_C(child, &m);
}
}  // namespace
}  // namespace encounters::spawners

using namespace encounters::spawners;

// Each run makes at most one child, or the first batch, and then returns; whatever is carried
// between runs is in the spawner's variables. i_GeneratedCount doubles as the next index to make.
int Spawner_trk_Generate()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* fm = Keys().Object(kFightManager);
    // The per-index tables hold kIndexes entries, so an i_Total of 50 is treated as 40 here.
    const int32_t total = v.Get(i_Total) < kIndexes ? v.Get(i_Total) : kIndexes;

    // Example: total 10, all generated, 2 still alive. The generated count goes back to 2, the
    // killed count to 0, and 8 fighters are added, so indexes 2 to 9 are gone through again. With
    // all 10 alive nothing is left to make and the next test ends the track.
    if (Global_fnb_TestStateBits(Keys().Object(kGlobal), 0x8) && v.Get(i_GeneratedCount) >= total)
    {
        // The encounter starts over with the alive children as its first ones.
        v.Set(i_GeneratedCount, v.Get(i_AliveCount));
        v.Set(i_KilledCount, 0);
        Fight_Manager_fnv_AddFighters(fm, total - v.Get(i_AliveCount));
    }
    if (v.Get(i_GeneratedCount) >= total)
    {
        Spawner_fnv_ReportProgress(self);
        v.Set(b_Generating, 0);
        AI_EvalFunc_AITrackClear_C(kGenerateSlot);
        AI_EvalFunc_OBJSetDesignFlags_C(self, kDesignFlag, 0);
        return AI_Cl_CompiledDone;
    }
    if (v.Get(i_AliveCount) >= v.Get(i_MaxAlive)) return AI_Cl_CompiledDone;

    const float delay = v.Get(af_IndexDelay, v.Get(i_GeneratedCount));
    if (delay > 0.0f)
    {
        // A delayed index also waits for the last living child to go, so its delay counts from the
        // first run with i_AliveCount at 0, not from the previous creation.
        if (v.Get(i_AliveCount) > 0) return AI_Cl_CompiledDone;
        const float now = AI_EvalFunc_TIMEGet_C();
        // A start time of 0 means that no wait is running yet.
        if (v.Get(f_DelayStart) == 0.0f) v.Set(f_DelayStart, now);
        // A suspended fight shortens long waits: a delay of 10 becomes 3 seconds, a delay of 2
        // stays 2.
        const float wait = Fight_Manager_fnb_IsFightSuspended(fm) && delay > kSuspendedDelay ? kSuspendedDelay : delay;
        if (now - v.Get(f_DelayStart) < wait) return AI_Cl_CompiledDone;
        // Back to 0, or the next delayed index would measure from this old time and come early.
        v.Set(f_DelayStart, 0.0f);
    }

    int32_t n = 1, alert = 1;
    // Only index 0 can open with a batch. A spawner not yet alerted makes up to i_MaxAlive
    // children in this run, with b_AlertAtStart deciding whether they are alert; an alerted one
    // makes a single child. With i_MaxAlive 4 that is 4 children against 1.
    if (v.Get(i_GeneratedCount) == 0)
    {
        alert = v.Get(b_Alerted);
        if (!alert)
        {
            n = v.Get(i_MaxAlive);
            alert = v.Get(b_AlertAtStart);
        }
    }
    // Generated minus killed is the number not yet accounted for: with 5 generated, 3 killed and
    // i_MaxAlive 3, the result 2 lets another one in.
    if (v.Get(i_GeneratedCount) - v.Get(i_KilledCount) < v.Get(i_MaxAlive))
    {
        for (int32_t made = 0; made < n; ++made)
        {
            const int32_t i = v.Get(i_GeneratedCount);
            OBJ_tdst_GameObject* source = i < kIndexes ? Obj(v.Get(ao_Templates, i)) : nullptr;
            if (!source)
            {
                // A batch larger than the templates left stops at the first
                // index without one.
                enemy::Report("Spawner_trk_Generate", "no template for the index: the batch stops", self);
                break;
            }
            // An entry that still refers to an object keeps it: that child is not created again,
            // but it gets its rules and messages and is counted like a new one.
            OBJ_tdst_GameObject* child = Obj(v.Get(ao_Children, i));
            if (!child)
            {
                int32_t kind = v.Get(i_SpawnKind);
                // A soldier beyond the opening strength is made as kind 3. With i_MaxAlive 3 and
                // none killed, indexes 0 to 2 keep i_SpawnKind and index 3 gets 3; with one
                // killed, index 2 already does, as 2 + 1 reaches 3.
                if (IsOfModel(source, kSoldierModel) && i + v.Get(i_KilledCount) >= v.Get(i_MaxAlive)) kind = 3;
                OBJ_tdst_GameObject* spot = nullptr;
                Spawner_fno_ChooseSpot(self, &spot, i);
                // CreateChild stamps the alternate spot it uses, so the next index of the same
                // batch passes over it as long as another one qualifies.
                Spawner_fno_CreateChild(self, &child, source, Obj(v.Get(ao_ChildGroup, i)), spot, float(kind));
                v.Set(ao_Children, i, enemy::RefOf(child));
            }
            Spawner_fnv_SetChildRules(self, child, v.Get(ai_ChildRules, i) | (alert == 1 ? kAlertRules : 0));
            Spawner_fnv_SetSoldierParams(self, child, v.Get(i_SoldierParamA), v.Get(i_SoldierParamB));
            Spawner_fnv_SendAlertDelay(self, child, v.Get(af_ChildAlertDelay, i));
            Spawner_fnv_SendSpawnerId(self, child);
            // ai_CineSlot is stored one higher than the slot, so 0 can mean none and 3 asks for
            // slot 2. The index check comes first because the cinematic tables have only
            // kCineIndexes entries.
            if (i < kCineIndexes && v.Get(ai_CineSlot, i) != 0)
                Spawner_fnv_PlayCinematicAnim(self, v.Object(o_Cinematic), child, v.Get(ai_CineSlot, i) - 1,
                                              v.Get(af_CineValue, i), v.Get(ai_CineValue4, i), v.Get(ai_CineAnim, i),
                                              v.Get(af_CineFrequency, i));
            v.Set(i_GeneratedCount, i + 1);
            v.Set(i_AliveCount, v.Get(i_AliveCount) + 1);
            // Stops a batch larger than the encounter: i_MaxAlive 5 with a total of 3 makes 3.
            if (v.Get(i_GeneratedCount) >= total) break;
        }
    }
    if (n >= 1) Spawner_fnv_ReportProgress(self);
    return AI_Cl_CompiledDone;
}

// Takes the index's fixed spot when no main actor crowds it; otherwise, among the rested
// alternates that are out of sight and uncrowded, the one nearest the camera. *out stays null for
// invalid variables, an index out of range or when no spot can be found.
void Spawner_fno_ChooseSpot(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject** out, int32_t index)
{
    *out = nullptr;
    Vars v(AI_InstanceOfObject(spawner));
    if (!v.Valid() || index < 0 || index >= kIndexes) return;
    AI2C_ScopedTarget scope(spawner);
    OBJ_tdst_GameObject* fixed =
        index < v.Get(i_FixedSpotCount) ? Obj(v.Get(ao_FixedSpots, index)) : nullptr;
    if (fixed)
    {
        const MATH_tdst_Vector p = enemy::PosOf(fixed);
        if (!Near(0, p, kCrowdHero) && !Near(1, p, kCrowdHero))
        {
            *out = fixed;
            return;
        }
    }
    const int32_t count = v.Get(i_AltSpotCount) < kAltSpots ? v.Get(i_AltSpotCount) : kAltSpots;
    if (count <= 0)
    {
        if (fixed)
            *out = fixed;
        else
            enemy::Report("Spawner_fno_ChooseSpot",
                          "Level Design Error: There is no alternate spot to use for the actor. This actor will be "
                          "too close to the main actor",
                          spawner);
        return;
    }
    OBJ_tdst_GameObject* camera = Keys().Object(kCamera);
    const float now = AI_EvalFunc_TIMEGet_C();
    uint32_t candidates[kMaxCandidates] = {};
    int32_t found = 0;
    for (int32_t k = 0; k < count && found < kMaxCandidates; ++k)
    {
        OBJ_tdst_GameObject* spot = Obj(v.Get(ao_AltSpots, k));
        // A spot used at time 100 is passed over up to 105.5, so children do not pile up in one
        // place.
        if (!spot || now - v.Get(af_AltSpotLastUse, k) <= kAltRest) continue;
        MATH_tdst_Vector p = enemy::PosOf(spot);
        if (camera && AI_EvalFunc_OBJDistInSightCone_C(camera, &p, 0.707107f, 2147483648.0f, 0) != 0.0f) continue;
        if (Near(0, p, kCrowdHero) || Near(1, p, kCrowdCompanion)) continue;
        candidates[found++] = v.Get(ao_AltSpots, k);
    }
    // With no candidate left, the index picks an alternate by remainder: index 7 with 3 spots
    // takes entry 1. That choice is made without the sight, crowd and rest tests.
    if (found > 0)
    {
        const MATH_tdst_Vector c = enemy::PosOf(camera);
        const int32_t best = AI_EvalFunc_ARRGetNearestObject_C(candidates, found, &c);
        *out = Obj(candidates[best < 0 ? 0 : best]);
    }
    else
        *out = Obj(v.Get(ao_AltSpots, index % count));
    if (!*out) enemy::Report("Spawner_fno_ChooseSpot", "AI Error: {Spawner} No WP found where to put the actor", spawner);
}

void Spawner_fno_CreateChild(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject** out, OBJ_tdst_GameObject* source,
                             OBJ_tdst_GameObject* group, OBJ_tdst_GameObject* spot, float kind)
{
    *out = nullptr;
    Vars v(AI_InstanceOfObject(spawner));
    if (!v.Valid()) return;
    AI2C_ScopedTarget scope(spawner);
    if (!spot)
    {
        enemy::Report("Spawner_fno_CreateChild", "Invalid Spawning reference object", spawner);
        return;
    }
    if (!source) enemy::Report("Spawner_fno_CreateChild", "Invalid Template used", spawner);
    const MATH_tdst_Vector at = enemy::PosOf(spot);
    OBJ_tdst_GameObject* child = source ? AI_EvalFunc_OBJDuplicate_C(source, &at, spawner) : nullptr;
    if (!child) enemy::Report("Spawner_fno_CreateChild", "AI Error: Unable to Create a new actor", spot);
    // The time is stamped before the child is tested, so a failed duplication rests the spot too.
    for (int32_t k = 0; k < kAltSpots; ++k)
        if (v.Get(ao_AltSpots, k) && Obj(v.Get(ao_AltSpots, k)) == spot)
            v.Set(af_AltSpotLastUse, k, AI_EvalFunc_TIMEGet_C());
    if (!child) return;
    const MATH_tdst_Vector sight = enemy::SightOf(spot), up{0, 0, 1};
    AI_EvalFunc_OBJSetSightUp_C(child, &sight, &up);
    AI_EvalFunc_OBJCopyWorld_C(child, spawner);
    // Message 2/550 carries the spawner key, the kind and the spot; its sender is the group when
    // there is one, else the spawner.
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = 550;
    m.l_Int2 = v.Get(k_SpawnerKey);
    m.f_Float1 = kind;
    m.ul_Object2 = enemy::RefOf(spot);
    m.ul_Sender = enemy::RefOf(group ? group : spawner);
    SendToChild(child, m);
    Spawner_fnv_DropToGround(spawner, child);
    if (group)
    {
        // The same message goes on to the group as 526. Only the code, the object and the sender
        // change, so the spawner key and the kind travel along.
        m.l_Int1 = 526;
        m.ul_Object2 = enemy::RefOf(child);
        m.ul_Sender = enemy::RefOf(spawner);
        AI_EvalFunc_MSGSend_C(group, &m);
    }
    *out = child;
}

// Casts a ray from 1 above the child, 50 down, and puts the child on the hit point; on a miss it
// stays where it was made. Soldier and heavy models are left as placed.
void Spawner_fnv_DropToGround(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child)
{
    if (!child || IsOfModel(child, kSoldierModel) || IsOfModel(child, kHeavyModel)) return;
    AI2C_ScopedTarget scope(spawner);
    const int32_t mask = AI_EvalFunc_COLGetFilterMask_C(child);
    // Bit 32 is added for this ray only; the old mask is restored below on a hit and on a miss
    // alike.
    AI_EvalFunc_COLSetFilterMask_C(child, mask | 32);
    MATH_tdst_Vector from = enemy::PosOf(child);
    from.z += 1.0f;
    const MATH_tdst_Vector down{0, 0, -50.0f};
    if (AI_EvalFunc_COLRayCast_C(child, &from, &down, -1, 0, 0, 1))
    {
        MATH_tdst_Vector hit{};
        AI_EvalFunc_COLGetRayHitPoint_C(child, &hit);
        AI_EvalFunc_OBJSetPos_C(child, &hit);
        AI_EvalFunc_COLSetZonesOffset_C(child, &hit);
    }
    AI_EvalFunc_COLSetFilterMask_C(child, mask);
}

void Spawner_fnv_SetChildRules(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child, int32_t flags)
{
    const Vars v(AI_InstanceOfObject(spawner));
    if (!child)
    {
        enemy::Report("Spawner_fnv_SetChildRules", "Actor is NULL, Cannnot Set the Rules of Engagement", spawner);
        return;
    }
    // A stopped spawner adds kStoppedRules only to words that carry kRulesBit; other words pass
    // unchanged.
    if (v.Valid() && v.Get(b_Stopped) && (flags & kRulesBit)) flags |= kStoppedRules;
    // A VeshMan child keeps its rules of engagement as its spawn option word,
    // which its spawn start reads (0x4000 hidden, 0x8000 appearing, ...).
    if (IsOfModel(child, kVeshManModel))
    {
        enemy::soldier::Vars soldier(AI_InstanceOfObject(child));
        if (soldier.Valid()) soldier.Set(enemy::soldier::i_CombatOptions2, flags);
    }
}

void Spawner_fnv_SetSoldierParams(OBJ_tdst_GameObject*, OBJ_tdst_GameObject* child, int32_t a, int32_t b)
{
    if (IsOfModel(child, kVeshManModel)) VeshMan_fnv_SetSpawnParams(child, a, b);
}

void Spawner_fnv_SendAlertDelay(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child, float seconds)
{
    if (seconds <= 0.0f) return;
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = 556;
    m.f_Float1 = seconds;
    m.ul_Sender = enemy::RefOf(spawner);
    SendToChild(child, m);
}

void Spawner_fnv_SendSpawnerId(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* child)
{
    const Vars v(AI_InstanceOfObject(spawner));
    AI_tdst_Message m{};
    m.l_Id = 2;
    m.l_Int1 = 551;
    m.l_Int2 = v.Valid() ? v.Get(k_SpawnerKey) : -1;
    m.ul_Object2 = enemy::RefOf(spawner);
    m.ul_Sender = enemy::RefOf(spawner);
    SendToChild(child, m);
}

void Spawner_fnv_PlayCinematicAnim(OBJ_tdst_GameObject* spawner, OBJ_tdst_GameObject* cinematic,
                                   OBJ_tdst_GameObject* child, int32_t slot, float value1, int32_t value4,
                                   int32_t animation, float frequency)
{
    if (!cinematic) return;
    AI2C_ScopedTarget scope(spawner);
    if (!IsOfModel(cinematic, kCinematicModel))
        enemy::Report("Spawner_fnv_PlayCinematicAnim", "AI Error: Bad Cinematic Model used", cinematic);
    Cinematic_fnv_AssignSlot(cinematic, slot, child);
    MATH_tdst_Vector at{};
    Cinematic_fnv_GetSlotPos(cinematic, &at, slot);
    if (frequency == 0.0f)
        enemy::Report("Spawner_fnv_PlayCinematicAnim", "AI Error: The Animation Frequency should be greater than 0.0",
                      spawner);
    // Message 7/9 holds value1 and the frequency in its two floats, value4 in l_Int2, the
    // animation number as a float in af_Vector1[0] and the slot's position in af_Vector2.
    AI_tdst_Message m{};
    m.l_Id = 7;
    m.l_Int1 = 9;
    m.f_Float1 = value1;
    m.f_Float2 = frequency;
    m.l_Int2 = value4;
    m.af_Vector1[0] = float(animation);
    m.af_Vector2[0] = at.x;
    m.af_Vector2[1] = at.y;
    m.af_Vector2[2] = at.z;
    m.ul_Sender = enemy::RefOf(spawner);
    SendToChild(child, m);
}
