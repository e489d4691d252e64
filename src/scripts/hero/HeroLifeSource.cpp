// Life sources: the start of a drink (from a source object met by a line
// event of flags 0x200000, or from ground of material 53), the use button's
// start below maximum life, and the behaviour that takes life while the use
// button stays held (key 0x057ccc10).

#include <cmath>

#include "ai/AIhandles.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcoloverlap.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFparticles.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/objects/PowerReservoirProcs.h"
#include "scripts/objects/IOManagerProcs.h"

using namespace hero;

namespace
{
namespace lifesource
{
constexpr uint32_t kUseTrack = 0x057ccc10u, kParticleKey = 0x2e005825u;
constexpr int32_t kSourceFlags = 0x200000, kDrinkMaterial = 53, kEndEvent = 207;
constexpr MATH_tdst_Vector kUp{0, 0, 1};

// Returns a + b * s; with s left out it is a plain sum.
MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float s = 1.0f)
{
    return {a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}

uint32_t UseTrack()
{
    return AI_ResolveKey('\'', kUseTrack);
}

// The start, loop and end actions are consecutive numbers, so one number selects the whole set:
// 378 gives 378, 379 and 380, and 375 gives 375, 376 and 377.
void Actions(Vars& v, int32_t first)
{
    v.Set(mi_LifeUseActions, first);
    v.Set(mi_UseLoopAction, first + 1);
    v.Set(mi_UseEndAction, first + 2);
}

/// Drinking from the ground: 0.4 m ahead, turned round when something
/// stands in a 0.4 m sphere 1 m up there.
void StartOnGround(OBJ_tdst_GameObject* hero, Vars& v)
{
    Actions(v, 378);
    // Any kind other than 0 makes SourceEmpty answer false, so a drink from the ground ends
    // through life or the button and not through an empty reserve.
    v.Set(mi_PickupKind, 1);
    Kaelor_fn_PutSwordAway(hero, 437);
    const MATH_tdst_Vector pos = PosOf(hero);
    MATH_tdst_Vector sight = SightOf(hero);
    // The target is fixed before the sight may be reversed below; only the facing turns round,
    // while the spot stays 0.4 m ahead.
    const MATH_tdst_Vector target = Add(pos, sight, 0.4f);
    const MATH_tdst_Vector probe = Add(target, kUp);
    // The found objects are written into this two-word buffer, but only the count is used: one hit
    // is enough to turn the hero round.
    uint32_t words[2] = {};
    const AI_tdst_ObjectArray found{reinterpret_cast<uint8_t*>(words), 2};
    if (AI_EvalFunc_COLGetObjectsInSphere_C(hero, &found, &probe, 0.4f, -1, 0, 0, 2, 2) != 0)
        sight = {-sight.x, -sight.y, -sight.z};
    // One transition is announced, described in slot 0 and then started. The action passed to it,
    // 378, must match the first one given to Actions above.
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &target, &sight, &kUp, 0.2f, 378, 0, UseTrack(), -2);
    Kaelor_fn_StartBhv_OrientToObject(hero, 0, 0);
}

/// The source entry nearest to the hero (ties within 0.01 go to the entry
/// whose reversed normal lies closer to the sight); -1 for none.
int32_t NearestSource(OBJ_tdst_GameObject* hero)
{
    // Reads the results already held in line event set 0, so StartAtSource has to run its box
    // search first. The index returned is valid only for that set, until the next search fills it.
    const MATH_tdst_Vector pos = PosOf(hero), sight = SightOf(hero);
    int32_t best = -1;
    float bestDistance = 0.0f, bestAngle = 0.0f;
    for (int32_t i = 0, n = AI_EvalFunc_COLGetLineEventCount_C(0); i < n; ++i)
    {
        if (AI_EvalFunc_COLGetLineEventKind_C(0, i) != 1 || AI_EvalFunc_COLGetLineEventFlags_C(0, i) != kSourceFlags)
            continue;
        // The distance is measured to the nearest point of the line and not to its middle or an
        // end, so a long source is not put at a disadvantage.
        const MATH_tdst_Vector c = AI_EvalFunc_COLGetLineEventClosestPoint_C(0, i, &pos);
        const float d = MATH_f_Distance(&c, &pos);
        MATH_tdst_Vector n3 = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
        // The vector points away from the source. Reversed, it gives a small angle to the sight
        // when the hero looks straight at the source.
        n3 = {-n3.x, -n3.y, -n3.z};
        const float angle = AI_EvalFunc_MATHAngle_C(&n3, &sight);
        // With a best of 1.000 and a new distance of 1.005, the gap is within 0.01 and the angle
        // decides: 10 beats 30, even though the new entry is slightly farther. The first accepted
        // entry has no rival, so it can't be a tie.
        const bool tie = best >= 0 && std::fabs(d - bestDistance) <= 0.01f;
        if (best < 0 || (tie ? angle < bestAngle : d < bestDistance)) best = i, bestDistance = d, bestAngle = angle;
    }
    return best;
}

// Answers false, with no movement started, when the search finds no source or when a kind 0 source
// has nothing left.
bool StartAtSource(OBJ_tdst_GameObject* hero, Vars& v)
{
    const MATH_tdst_Vector a{-0.6f, -1.0f, 0.1f}, b{0.6f, 0.0f, 1.5f};
    // This search fills set 0, which NearestSource and the calls below read by index. Another
    // search on that set in between would make i point at something else.
    AI_EvalFunc_COLFindLineEventsBox_C(hero, 0, &a, &b);
    const int32_t i = NearestSource(hero);
    if (i < 0) return false;
    OBJ_tdst_GameObject* source = AI_EvalFunc_COLGetLineEventObject_C(0, i);
    v.Set(mo_HeldObject, AI_ObjectToValue(source));
    v.Set(mi_PickupKind, LifeSource_fni_GetKind(source));
    // Only kind 0 is refused for being empty. The held object was stored just above, so it is
    // cleared again; otherwise a source that was never used would stay recorded as held.
    if (v.Get(mi_PickupKind) == 0 && LifeSource_fnf_GetAmount(source) == 0.0f)
    {
        v.Set(mo_HeldObject, 0u);
        return false;
    }
    const MATH_tdst_Vector pos = PosOf(hero), n3 = AI_EvalFunc_COLGetLineEventPoint_C(0, i);
    const MATH_tdst_Vector a0 = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 0), a1 = AI_EvalFunc_COLGetLineEventEnd_C(0, i, 1);
    MATH_tdst_Vector target = AI_EvalFunc_MATHClosestPointOnSegmentInset_C(&pos, &a0, &a1, 0.5f);
    // The hero's own height replaces that of the line, so the height of the source's edge doesn't
    // lift or lower the target.
    target.z = pos.z;
    // The hero stands half a metre out from the line and faces back at it. With a line point at
    // (2, 3), hero height 1 and n3 (0, -1, 0), the target is (2, 2.5, 1) and the facing is (0, 1,
    // 0).
    target = Add(target, n3, 0.5f);
    const MATH_tdst_Vector facing{-n3.x, -n3.y, -n3.z};
    Actions(v, 375);
    // The source is told 206 at the start; its counterpart 207 goes out when
    // Kaelor_Bhv_UseLifeSource lets the held object go.
    AI_EvalFunc_MSGSendId_C(source, 2, 206);
    Kaelor_fn_PutSwordAway(hero, 437);
    Kaelor_fn_SetNbBhv_OrientToObjectTransitions(hero, 1);
    Kaelor_fn_TransitionToBhv_OrientToObject(hero, 0, &target, &facing, &kUp, 0.2f, 375, 0, UseTrack(), -2);
    Kaelor_fn_StartBhv_OrientToObject(hero, 0, 0);
    return true;
}

/// The use ends: the drink's particles stop, the end action plays and the
/// camera hears event 207.
void StopUse(OBJ_tdst_GameObject* hero, Vars& v)
{
    // This only starts the end action. The held object and the return to movement are handled by
    // the flag 8 branch of the behaviour.
    if (OBJ_tdst_GameObject* particles = ObjectOfKey(kParticleKey))
        AI_EvalFunc_SFXParticleSetFlags_C(particles, 0x40000, 0);
    AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_UseEndAction));
    if (OBJ_tdst_GameObject* camera = ObjectOfKey(kCameraKey)) AI_EvalFunc_MSGSendId_C(camera, 2, kEndEvent);
}

/// Life may still be taken: the source holds some, life is below the
/// maximum and the use button is held.
bool KeepsDrinking(OBJ_tdst_GameObject* hero, Vars& v, bool sourceEmpty)
{
    return !sourceEmpty && v.Get(mi_Life) < v.Get(mi_MaxLife) && Held(hero, v, 5);
}

// Looks at the reserve without taking from it. Only kind 0 can run dry, and a kind 0 source whose
// object is gone counts as empty.
bool SourceEmpty(Vars& v)
{
    if (v.Get(mi_PickupKind) != 0) return false;
    OBJ_tdst_GameObject* source = v.Object(mo_HeldObject);
    return !source || IO_fni_GetReserve(source) == 0;
}
}  // namespace lifesource
}  // namespace

void Kaelor_fn_StartLifeSource(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_StartLifeSource");
    if (!t) return;
    OBJ_tdst_GameObject* hero = t.Obj();
    // The report must exist before its material is asked for. Ground of material 53 takes
    // precedence: the search for a source object is not made at all when the hero stands on it.
    if (AI_EvalFunc_COLReportExists_C(hero, 64) &&
        AI_EvalFunc_COLGetReportMaterialId_C(hero, 64) == lifesource::kDrinkMaterial)
    {
        lifesource::StartOnGround(hero, t.V());
        *out = 1;
        return;
    }
    *out = lifesource::StartAtSource(hero, t.V()) ? 1 : 0;
}

// At maximum life nothing starts and out stays 0; below it, the answer is that of
// Kaelor_fn_StartLifeSource.
void Kaelor_fn_TryUseLifeSource(OBJ_tdst_GameObject* obj, int32_t* out)
{
    *out = 0;
    Target t(obj, "Kaelor_fn_TryUseLifeSource");
    if (!t || t.V().Get(mi_Life) >= t.V().Get(mi_MaxLife)) return;
    Kaelor_fn_StartLifeSource(t.Obj(), out);
}

// Driven by the flags of the current action item: 1 takes life and then decides, 2 ends the use, 4
// decides without taking, and 8 leaves the behaviour. They are tested in that order, and flags 1
// and 2 return at once, so a later flag set together with them is not handled in that call.
int Kaelor_Bhv_UseLifeSource()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero) || !AI_EvalFunc_ACTGetStateBit_C(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    const int32_t flags = AI_EvalFunc_ACTGetItemFlags_C(hero);
    if (flags & 1)
    {
        int32_t empty = 0;
        // Life is taken before the decision, so the test sees the new value: 80 of 100 plus 30
        // becomes 100, which is no longer below the maximum, and the use ends.
        Kaelor_fnb_TakeLifeFromObject(hero, &empty);
        if (lifesource::KeepsDrinking(hero, v, empty != 0))
            return AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_UseLoopAction)), AI_Cl_CompiledDone;
        return lifesource::StopUse(hero, v), AI_Cl_CompiledDone;
    }
    if (flags & 2) return lifesource::StopUse(hero, v), AI_Cl_CompiledDone;
    if (flags & 4)
    {
        // The reserve is asked for afresh here, since no life was taken in this call to report it.
        if (!lifesource::KeepsDrinking(hero, v, lifesource::SourceEmpty(v))) return lifesource::StopUse(hero, v), AI_Cl_CompiledDone;
        AI_EvalFunc_ACTSetAction_C(hero, v.Get(mi_UseLoopAction));
    }
    if (flags & 8)
    {
        // Clearing the held object after the message keeps 207 from being sent to it twice.
        if (OBJ_tdst_GameObject* held = v.Object(mo_HeldObject))
        {
            AI_EvalFunc_MSGSendId_C(held, 2, lifesource::kEndEvent);
            v.Set(mo_HeldObject, 0u);
        }
        Kaelor_fn_TransitionToMovement(hero, 0, -2, 0, 0);
    }
    return AI_Cl_CompiledDone;
}
