// The actor manager's procedure scope and its searches. Every search walks
// the type's active row from slot 0 while the slot is below the count (read
// again at each step), skips null entries and the asking actor, and keeps a
// candidate only when it is strictly better than the best so far (so the
// lower slot wins a tie); the line of sight, the dearest test, comes last.
// A NaN position fails every comparison and never wins.

#include "scripts/enemies/actors/ActorManagerProcs.h"

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFraycast.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "scripts/enemies/actors/ActorManagerShared.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::actors;

namespace
{
// kNearestStart and kConeStart are distances, but kRadiusStart is compared with a squared
// distance, so its 100 limits that search to 10 units.
constexpr float kSightHeight = 1.2f, kNearestStart = 9999999.0f, kConeStart = 10000.0f, kRadiusStart = 100.0f;
// kTwoPi lies above the widest unsigned angle two vectors can make, so as a limit it lets every
// direction through, and as a start value it loses to the first candidate.
constexpr float kTwoPi = 6.283185f, kThirtyDegrees = 0.5235988f;

// The entries stand in the order of KeyIndex, which is what indexes them; a key added or moved
// here needs the same change in the enum.
auto g_Keys = Keys(KeyRef{'(', kFightManagerKey}, KeyRef{'(', kGameStateKey}, KeyRef{'*', kVeshBirdModelKey});
enum KeyIndex : size_t
{
    kFightManager,
    kGameState,
    kVeshBird,
};

// Recognises the model by the presence of one variable name, so it can be asked of an object of
// another model. A null model, or one without a variable table, answers false.
bool NamesManagerVariables(const AI_tdst_Model* model)
{
    static const uint32_t s_Id = hero::VarNameId("ao_ActiveActors");
    const AI_tdst_Vars* vars = model ? model->pst_VarDes : nullptr;
    for (uint32_t i = 0; vars && vars->pst_VarIds && i < vars->ul_NbVars; ++i)
        if (vars->pst_VarIds[i].ul_Id == s_Id) return true;
    return false;
}

// Squared distance in all three axes, height included. Comparing squares spares the root, but the
// limit has to be squared too: 40 units is 1600.
float SqrDist(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    MATH_tdst_Vector d;
    MATH_SubVector(&d, &a, &b);
    return MATH_f_SqrNormVector(&d);
}

/// The distance, NaN for a NaN position (which then wins no comparison).
float Dist(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b)
{
    return std::sqrt(SqrDist(a, b));
}

/// The context's test of an actor's status (and guard state); false and the
/// report for an unknown context.
bool Available(int32_t context, OBJ_tdst_GameObject* e, int32_t s)
{
    // The contexts differ in the status bits that rule an actor out. 3 and 6 let weak actors
    // through, because the search then weighs them by distance; 1, 2 and 5 use the wider mask.
    switch (context)
    {
    case 1:
    case 2:
    case 5: return !(s & status::kMask46);
    case 3:
    case 6: return !(s & status::kMask44);
    case 4:
    {
        // The status is tested first, so the fight manager is asked for the guard state only when
        // the status has not already settled the answer.
        if (s & status::kMask1C6) return false;
        const int32_t guard = GuardState(e);
        return guard != 2 && guard != 3;
    }
    // An unknown context, say 7, refuses each candidate in turn, so the search ends with null.
    // Context 0 does not get here: the search returns before its loop.
    default:
        Report("Actor_Manager_fno_GetBestActorForMultiTarget",
               "Actor Manager->fno_GetBestActorForMultiTarget() : Unknown MultiAttack Context");
        return false;
    }
}
}  // namespace

// ---------------------------------------------------------------- shared

bool enemy::actors::IsManager(OBJ_tdst_GameObject* object)
{
    AI_tdst_Instance* instance = AI_InstanceOfObject(object);
    // The name test has to come before CheckModelVars, whose mismatch is fatal: an object of
    // another model must be answered with false, not stop the program.
    if (!instance || !NamesManagerVariables(instance->pst_Model)) return false;
    CheckModelVars(instance);
    return Vars(instance).Valid();
}

void enemy::actors::CheckModelVars(const AI_tdst_Instance* instance)
{
    static LayoutCheck s_Check{"Actor_Manager", kVarTable, kBufferSize};
    s_Check.Check(instance);
}

// Both failure paths return before Bind, which leaves the scope false. Callers test it before
// reading any variable. The procedure name is kept as a pointer for later reports, so it must
// outlive the scope; the callers here pass literals.
Manager::Manager(OBJ_tdst_GameObject* object, const char* procedure) : m_Procedure(procedure)
{
    if (!object)
    {
        ReportMissing(procedure, kActorManagerKey);
        return;
    }
    if (!IsManager(object))
    {
        Report(procedure, "not an Actor_Manager object", object);
        return;
    }
    Bind(object, Vars(AI_InstanceOfObject(object)));
}

// The type picks the row in the lists and counts, so it has to be checked before any of the row
// accessors is used; 3 is already refused.
bool Manager::TypeOk(int32_t type) const
{
    if (type >= 0 && type < kTypes) return true;
    Report(m_Procedure, "Type Out of Bound");
    return false;
}

bool Manager::ActorOk(OBJ_tdst_GameObject* actor) const
{
    if (actor) return true;
    Report(m_Procedure, "Cannot check for a NULL actor");
    return false;
}

// Clamps the stored count to the row, so that a bad value cannot lead a loop past its slots: -2
// reads as 0 and 70 as 50.
int32_t Manager::ActiveCount(int32_t type) const
{
    const int32_t n = V().Get(ai_ActiveCount, type);
    return n < 0 ? 0 : n > kSlots ? kSlots : n;
}

// The reference is turned into an object at each call and may give null even for a slot below the
// count, so each walk tests the result.
OBJ_tdst_GameObject* Manager::Active(int32_t type, int32_t slot) const
{
    return AI2C_RefToObject(ActiveRef(type, slot));
}

int32_t enemy::actors::CombatStatus(OBJ_tdst_GameObject* actor)
{
    return Fight_Manager_fni_GetActorCombatStatus(g_Keys.Object(kFightManager), actor);
}

int32_t enemy::actors::GuardState(OBJ_tdst_GameObject* actor)
{
    return Fight_Manager_fni_GetActorGuardState(g_Keys.Object(kFightManager), actor);
}

int32_t enemy::actors::Life(OBJ_tdst_GameObject* actor)
{
    return Fight_Manager_fni_GetActorLife(g_Keys.Object(kFightManager), actor);
}

// Both ends are raised by the same height, so the ray's slope is that of the line between the two
// positions: with a at z 0 and b at z 2 it starts at 1.2 and rises by 2. The object hit must be b
// itself; anything else in between, another actor included, blocks the sight.
bool enemy::actors::InSight(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b)
{
    const MATH_tdst_Vector pa = PosOf(a), pb = PosOf(b);
    const MATH_tdst_Vector origin{pa.x, pa.y, pa.z + kSightHeight};
    const MATH_tdst_Vector ray{pb.x - origin.x, pb.y - origin.y, pb.z + kSightHeight - origin.z};
    return AI_EvalFunc_COLRayCast_C(a, &origin, &ray, -1, 0, 0, 1) == b;
}

// Only the line from p to q is flattened, not the direction. A direction tilted 45 degrees up
// therefore measures 45 degrees even to a target straight ahead. When q is right above or below p,
// the line normalises to the zero vector.
float enemy::actors::FlatAngle(const MATH_tdst_Vector& direction, const MATH_tdst_Vector& p,
                               const MATH_tdst_Vector& q)
{
    const MATH_tdst_Vector flat{q.x - p.x, q.y - p.y, 0.0f};
    MATH_tdst_Vector unit;
    MATH_NormalizeVectorOrZero(&unit, &flat);
    return AI_EvalFunc_MATHAngle_C(&direction, &unit);
}

// ---------------------------------------------------------------- searches

OBJ_tdst_GameObject* Actor_Manager_fno_GetNearestActor(OBJ_tdst_GameObject* manager, int32_t type,
                                                       OBJ_tdst_GameObject* actor, float range)
{
    Manager m(manager, "Actor_Manager_fno_GetNearestActor");
    // The tests stop at the first failure, so a bad call gets one report, and the type is not
    // looked at for an unusable manager.
    if (!m || !m.ActorOk(actor) || !m.TypeOk(type)) return nullptr;
    // The caller's range bounds the search besides the start distance.
    float best = range < kNearestStart ? range : kNearestStart;
    OBJ_tdst_GameObject* found = nullptr;
    const uint32_t self = RefOf(actor);
    const MATH_tdst_Vector from = PosOf(actor);
    for (int32_t s = 0; s < m.ActiveCount(type); ++s)
    {
        OBJ_tdst_GameObject* e = m.Active(type, s);
        if (!e || m.ActiveRef(type, s) == self) continue;
        // Only enemies have their status asked here; the two visible searches below apply the same
        // mask to actors of whatever type.
        if (type == 1 && (CombatStatus(e) & status::kMask44)) continue;
        const float d = Dist(from, PosOf(e));
        if (!(d < best)) continue;
        best = d;
        found = e;
    }
    return found;
}

OBJ_tdst_GameObject* Actor_Manager_fno_GetNearestVisibleActorInCone(OBJ_tdst_GameObject* manager, int32_t type,
                                                                    OBJ_tdst_GameObject* actor,
                                                                    const MATH_tdst_Vector& direction, float maxAngle,
                                                                    float radius)
{
    Manager m(manager, "Actor_Manager_fno_GetNearestVisibleActorInCone");
    if (!m || !m.ActorOk(actor) || !m.TypeOk(type)) return nullptr;
    float best = kConeStart;
    OBJ_tdst_GameObject* found = nullptr;
    const uint32_t self = RefOf(actor);
    const MATH_tdst_Vector from = PosOf(actor);
    for (int32_t s = 0; s < m.ActiveCount(type); ++s)
    {
        OBJ_tdst_GameObject* e = m.Active(type, s);
        if (!e || m.ActiveRef(type, s) == self) continue;
        const MATH_tdst_Vector at = PosOf(e);
        const float d = Dist(from, at);
        // The cheap distance test runs before the status query, and the angle before the ray, so a
        // ray is cast only for a candidate that would become the new best.
        if (!(d < radius && d < best) || (CombatStatus(e) & status::kMask44)) continue;
        if (!(FlatAngle(direction, from, at) < maxAngle) || !InSight(actor, e)) continue;
        best = d;
        found = e;
    }
    return found;
}

OBJ_tdst_GameObject* Actor_Manager_fno_GetNearestVisibleActor(OBJ_tdst_GameObject* manager, int32_t type,
                                                              OBJ_tdst_GameObject* actor, float radius)
{
    Manager m(manager, "Actor_Manager_fno_GetNearestVisibleActor");
    if (!m || !m.ActorOk(actor) || !m.TypeOk(type)) return nullptr;
    float best = kRadiusStart;
    // Starts as a status that is not a strong one, so that the first weak actor met can still be
    // taken while nothing has been found.
    int32_t bestStatus = status::kMask44;
    OBJ_tdst_GameObject* found = nullptr;
    const uint32_t self = RefOf(actor);
    const MATH_tdst_Vector from = PosOf(actor);
    for (int32_t s = 0; s < m.ActiveCount(type); ++s)
    {
        OBJ_tdst_GameObject* e = m.Active(type, s);
        if (!e || m.ActiveRef(type, s) == self) continue;
        const int32_t st = CombatStatus(e);
        if (st & status::kMask44) continue;
        const float q = SqrDist(from, PosOf(e));
        // Works in one direction only. With a strong actor at 8 units as the best, a later weak
        // one at 3 is skipped; with the weak one first, the strong one at 8 loses on distance. The
        // slot order thus matters.
        if ((st & status::kWeak) && !(bestStatus & status::kMask46)) continue;
        // Both limits are squares: a radius of 15 gives 225, but the start value of 100 is the
        // tighter one and holds the search to 10 units.
        if (!(q < radius * radius && q < best) || !InSight(actor, e)) continue;
        best = q;
        bestStatus = st;
        found = e;
    }
    return found;
}

OBJ_tdst_GameObject* Actor_Manager_fno_GetBestActorForMultiTarget(OBJ_tdst_GameObject* manager, int32_t type,
                                                                  OBJ_tdst_GameObject* attacker,
                                                                  OBJ_tdst_GameObject* excluded,
                                                                  const MATH_tdst_Vector& direction, float maxAngle,
                                                                  float radius, int32_t context)
{
    Manager m(manager, "Actor_Manager_fno_GetBestActorForMultiTarget");
    // Context 0 is tested last, so a bad manager, attacker or type is still reported for it.
    if (!m || !m.ActorOk(attacker) || !m.TypeOk(type) || context == 0) return nullptr;
    float bestAngle = kTwoPi;
    int32_t bestStatus = 0;
    OBJ_tdst_GameObject* found = nullptr;
    const float r2 = radius * radius;
    const uint32_t self = RefOf(attacker), other = RefOf(excluded);
    const MATH_tdst_Vector p = PosOf(attacker);
    for (int32_t s = 0; s < m.ActiveCount(type); ++s)
    {
        OBJ_tdst_GameObject* e = m.Active(type, s);
        const uint32_t ref = m.ActiveRef(type, s);
        // The excluded actor is optional; testing the pointer first keeps a null one from being
        // matched by its reference.
        if (!e || ref == self || (excluded && ref == other)) continue;
        const int32_t st = CombatStatus(e);
        const MATH_tdst_Vector at = PosOf(e);
        const float q = SqrDist(p, at);
        // Passing q < r2 also proves r2 is above zero, so the division by r2 below cannot be by
        // zero and its result stays under 1.
        if (!Available(context, e, st) || !(q < r2)) continue;
        float a = FlatAngle(direction, p, at);
        if (context == 3 || context == 6)
        {
            // Weak actors gain up to 30 degrees, more the farther they stand;
            // while one is the best the others lose as much.
            const float k = q / r2;
            // With a radius of 10 and a weak actor at 8 units, k is 0.64 and the gain 0.335
            // radians, about 19 degrees: it competes at 40 degrees as if at 21. The clamps keep
            // the result between 0 and a full turn.
            if (st & status::kWeak)
                a = a - k * kThirtyDegrees < 0.0f ? 0.0f : a - k * kThirtyDegrees;
            else if (bestStatus & status::kWeak)
                a = a + k * kThirtyDegrees > kTwoPi ? kTwoPi : a + k * kThirtyDegrees;
        }
        // The shifted angle is what meets maxAngle, so in contexts 3 and 6 a weak actor somewhat
        // outside the cone can get in, and another somewhat inside can drop out.
        if (!(a < maxAngle && a < bestAngle) || !InSight(attacker, e)) continue;
        bestAngle = a;
        bestStatus = st;
        found = e;
    }
    return found;
}

// ---------------------------------------------------------------- the companion's target

namespace
{
/// Step 6 of the companion's choice: among the enemies she sees within 40
/// units, the one farthest in angle from the line to the hero that is
/// alive and not the hero's own enemy (a bird may be both); *seen when she
/// saw any.
OBJ_tdst_GameObject* FarthestFromHeroLine(Manager& m, OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* companion,
                                          bool* seen)
{
    // Stays null when the first main actor does not run the hero's model; a null matches no
    // candidate, so every living enemy is then eligible.
    OBJ_tdst_GameObject* heroEnemy = nullptr;
    if (hero::IsHero(hero)) heroEnemy = hero::Vars(AI_InstanceOfObject(hero)).Object(hero::mo_NearEnemy);
    const MATH_tdst_Vector c = PosOf(companion), h = PosOf(hero);
    const MATH_tdst_Vector toHero{h.x - c.x, h.y - c.y, h.z - c.z};
    const uint32_t self = RefOf(companion);
    // An enemy exactly on the line to the hero has angle 0 and is not strictly above this start,
    // so it is neither chosen nor counted as seen.
    float best = 0.0f;
    OBJ_tdst_GameObject* found = nullptr;
    for (int32_t s = 0; s < m.ActiveCount(1); ++s)
    {
        OBJ_tdst_GameObject* e = m.Active(1, s);
        if (!e || m.ActiveRef(1, s) == self) continue;
        const MATH_tdst_Vector at = PosOf(e), toE{at.x - c.x, at.y - c.y, at.z - c.z};
        if (!(SqrDist(c, at) < 1600.0f)) continue;
        const float a = AI_EvalFunc_MATHAngle_C(&toE, &toHero);
        // Once an enemy is chosen, narrower ones are passed over before the ray. This does not
        // spoil *seen, which matters to the caller only when nothing was chosen.
        if (!(a > best) || !InSight(companion, e)) continue;
        *seen = true;
        const bool bird = HasModel(e, g_Keys.Model(kVeshBird));
        // The hero's own enemy is left to him unless it is a bird, and a bird taken this way is
        // not tested for life.
        if ((Life(e) != 0 && e != heroEnemy) || (e == heroEnemy && bird))
        {
            best = a;
            found = e;
        }
    }
    return found;
}
}  // namespace

void Actor_Manager_fno_GetCompanionTarget(OBJ_tdst_GameObject* manager, OBJ_tdst_GameObject** out)
{
    *out = nullptr;
    Manager m(manager, "Actor_Manager_fno_GetCompanionTarget");
    OBJ_tdst_GameObject* hero = AI_gpst_MainActors[0];
    OBJ_tdst_GameObject* companion = AI_gpst_MainActors[1];
    if (!m || !hero || !companion) return;
    OBJ_tdst_GameObject* fm = g_Keys.Object(kFightManager);
    const int32_t fighters = Fight_Manager_fni_GetFighterCount(fm);
    // With nobody fighting the answer stays null, which the caller can tell from the companion
    // herself, given below when there is a fight but nothing to aim at.
    if (fighters == 0) return;
    if ((WordOf(g_Keys.Object(kGameState), gamestate::kCompanionMode) == 7 && fighters == 1) ||
        Fight_Manager_fnb_IsFightSuspended(fm))
    {
        *out = companion;
        return;
    }
    const MATH_tdst_Vector sight = SightOf(companion);
    bool seen = false;
    // The full-turn limit switches the cone off: this asks for the nearest visible enemy within 3
    // units on any side, and a living one goes before the wider choice below, even if it is the
    // hero's own enemy.
    if (OBJ_tdst_GameObject* n = Actor_Manager_fno_GetNearestVisibleActorInCone(manager, 1, companion, sight, kTwoPi, 3.0f))
    {
        if (Life(n) != 0)
        {
            *out = n;
            return;
        }
        // A lifeless enemy close by is no target, but it counts as seen, so the final answer falls
        // back to the companion instead of null.
        seen = true;
    }
    OBJ_tdst_GameObject* best = FarthestFromHeroLine(m, hero, companion, &seen);
    *out = best ? best : seen ? companion : nullptr;
}
