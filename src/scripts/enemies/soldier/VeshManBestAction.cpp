// The soldier's best-action selection: what to start when a behaviour ends
// or may be left. The target's attack status becomes a combat mode (wait,
// guard, block, attack, flagged attack); the attack modes choose an attack by
// distance, the guard mode a side or front move by the surroundings and the
// layout, the wait mode an idle.

#include "scripts/enemies/soldier/VeshManProcs.h"

#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFmath.h"
#include "scripts/enemies/soldier/VeshManCommon.h"
#include "scripts/enemies/soldier/VeshManVector.h"
#include "scripts/encounters/EncounterAliases.h"

using namespace enemy;
using namespace enemy::soldier;

namespace
{
// Ids of the moves the guard choice returns, turned into entries by EntryOf. kHold is neither a
// side nor a front move, so Moves does not bar it.
constexpr int32_t kFront = 19, kLeft = 20, kRight = 21, kHold = 16;
constexpr int32_t kWait = 210, kGuard = 90, kBlock = 70, kAttack = 50, kFlagged = 51;
// Taken as cosines, the first three are about 34, 24 and 42 degrees. The gap between kSideCos and
// kFacingCos lets a side move go on past the point where the front move would start one.
constexpr float kSideCos = 0.825467f, kFacingCos = 0.912734f, kWideCos = 0.738201f, kWallSine = 0.523599f;

int32_t EntryOf(OBJ_tdst_GameObject* self, int32_t id)
{
    int32_t entry = -1;
    VeshMan_fni_GetRegisteredAction(self, &entry, id);
    return entry;
}

// Turns a call that answers through out into a value. out starts at 0, so a procedure that writes
// nothing counts as no; Get starts at -1 instead, the mark for no entry.
template <typename Proc, typename... A>
bool Ask(Proc proc, OBJ_tdst_GameObject* self, A... args)
{
    int32_t out = 0;
    proc(self, &out, args...);
    return out != 0;
}

template <typename Proc, typename... A>
int32_t Get(Proc proc, OBJ_tdst_GameObject* self, A... args)
{
    int32_t out = -1;
    proc(self, &out, args...);
    return out;
}

Vector UnitTo(const Vector& from, const Vector& to)
{
    return Unit(Sub(to, from));
}

/// The dot product of the directions from the target to the placement
/// point and to the soldier: not below 0 on the soldier's side of the layout.
float LayoutSide(const Vars& v)
{
    // Target (0, 0, 0), placement point (2, 0, 0) and soldier (3, 1, 0) give about 0.95; a soldier
    // at (-3, 1, 0) gives about -0.95.
    const Vector target = v.Get(v_TargetPos);
    return Dot(UnitTo(target, v.Get(v_PlacementPoint)), UnitTo(target, v.Get(v_Pos)));
}

// ------------------------------------------------ the guard move

struct Moves
{
    bool right = true, left = true, front = true;
    bool Allows(int32_t id) const { return id == kRight ? right : id == kLeft ? left : id == kFront ? front : true; }
};

/// Steps 1 and 2: the moves the wall and the cells leave.
Moves Permissions(const Vars& v)
{
    Moves m;
    if (v.Get(i_StateFlags) & 1)
    {
        // Sight (1, 0, 0) and wall normal (0, 1, 0) give z = -1, so right is barred; normal (-1,
        // 0, 0) gives 0, so the wall is ahead and front is barred.
        const float c = Cross(v.Get(v_Sight), Scale(v.Get(v_WallNormal), -1.0f)).z;
        if (c < -kWallSine) m.right = false;
        else if (c > kWallSine) m.left = false;
        else m.front = false;
    }
    if (v.Get(i_CellRight) & 0x20) m.right = false;
    if (v.Get(i_CellLeft) & 0x20) m.left = false;
    if ((v.Get(i_CellFront) & 0x20) && !v.Get(b_ContactSuspended)) m.front = false;
    return m;
}

/// The first allowed move of the list, 0 when none.
int32_t Try(const Moves& m, std::initializer_list<int32_t> ids)
{
    for (int32_t id : ids)
        if (m.Allows(id)) return id;
    return 0;
}

/// Step 5: the move off an ally standing on the soldier's spot; 0 for step 7.
int32_t AllyMove(const Vars& in, Vars& v, const Moves& m)
{
    // At most one answer per half second: until then 0 sends the caller on to BandMove. The time
    // is stamped even when the moves tried are barred.
    if (Now() - in.Get(f_AllyOverlapTime) < 0.5f) return 0;
    v.Set(f_AllyOverlapTime, Now());
    switch (in.Get(b_AllyOverlap))
    {
    case 4: Report("VeshMan_fni_ChooseGuardMove", "AI Error: No Move Back Available"); [[fallthrough]];
    case 1: return Try(m, {kRight, kFront});
    case 2: return Try(m, {kLeft, kFront});
    case 3: return Try(m, {kFront});
    default: return 0;
    }
}

/// Step 6 for the current action a; 0 for step 7.
int32_t LayoutMove(OBJ_tdst_GameObject* self, const Vars& v, const Moves& m)
{
    const int32_t a = AI_EvalFunc_ACTGetAction_C(self);
    // reach sends a soldier that is not side-stepping to the front; reach0 is the one tested
    // before a hold out of a side move or out of another action.
    const bool reach = Ask(VeshMan_fnb_CanReachTarget, self, 1), reach0 = Ask(VeshMan_fnb_CanReachTarget, self, 0);
    const float z = v.Get(v_PlacementCross).z, cos = v.Get(f_PlacementCos), side = LayoutSide(v);
    const float acos = std::fabs(cos);
    if (a != kRight && a != kLeft && !reach) return Try(m, {kFront});
    if (a == kFront)
    {
        if (z == 0.0f) return 0;
        // z = -0.6 with cos = 0.8 gives right, or front when right is barred. With cos = 0.87 the
        // soldier holds if it can reach the target.
        if (acos < kSideCos) return Try(m, {z < 0.0f ? kRight : kLeft, kFront});
        return reach ? kHold : Try(m, {kFront});
    }
    if (a == kRight || a == kLeft)
    {
        const int32_t other = a == kRight ? kLeft : kRight;
        // Across the target from the placement point it keeps its direction whatever the sign of
        // z, so it does not turn back halfway round.
        if (side < 0.0f) return Try(m, {a, kFront});
        // A side move ends only above 0.912734, while from the front move one starts below
        // 0.825467. At 0.87 a running side move goes on but the front move starts none, which
        // keeps the soldier from flipping between them.
        if (acos > kFacingCos) return reach0 ? kHold : Try(m, {kFront});
        const bool turn = a == kRight ? z > 0.0f : z < 0.0f;
        return Try(m, {turn ? other : a, kFront});
    }
    if (acos > kWideCos && side >= 0.0f)
    {
        if (!reach0) return Try(m, {kFront});
        // cos is signed here: -0.9 passes the test on acos but does not hold, and falls through to
        // the side move chosen by z.
        if (cos > kSideCos) return kHold;
    }
    else if (acos > kWideCos)
        return Try(m, {z > 0.0f ? kLeft : kRight, kFront});
    if (z == 0.0f) return 0;
    return Try(m, {z > 0.0f ? kLeft : kRight, kFront});
}

int32_t Idle(OBJ_tdst_GameObject* self, int32_t current, bool retry)
{
    int32_t entry = Get(VeshMan_fni_ChooseIdle, self, current);
    if (entry == -1 && retry) entry = Get(VeshMan_fni_ChooseIdle, self, current);
    return entry;
}

/// Steps 7 and 8: the layout offset, then the radial band; an entry.
int32_t BandMove(OBJ_tdst_GameObject* self, const Vars& v, const Moves& m, int32_t current)
{
    const bool reach = Ask(VeshMan_fnb_CanReachTarget, self, 1);
    int32_t id = 0;
    if (v.Get(i_LayoutIndex) != 0 || reach)
    {
        const float offset = v.Get(f_LayoutOffset);
        if (offset < -0.75f) id = Try(m, {kRight});
        else if (offset > 0.75f) id = Try(m, {kLeft});
    }
    else
        id = Try(m, {kFront});
    // 0 here means either that the offset lies within 0.75 or that the wanted move is barred; both
    // go on to the radial band.
    if (id) return EntryOf(self, id);
    const float b = v.Get(f_RadialBand), u = v.Get(f_LayoutSignedDist);
    // -1 is a mark, not a small band: it skips this error and gets the limit 1.25 below.
    if (b < 0.2f && b != -1.0f)
    {
        Report("VeshMan_fni_ChooseGuardMove", "AI Error");
        return Idle(self, current, false);
    }
    // At band 0.3 the limit is 1.25 and at 0.5 it is 0.75, so with front allowed a distance of 1.0
    // moves there only in the second case.
    const float far = b == -1.0f || b < 0.35f ? 1.25f : 0.75f;
    if (u > far && m.front) return EntryOf(self, kFront);
    return Idle(self, current, b != -1.0f);
}

// ------------------------------------------------ the attack choice

/// The kept candidates (at most three, the lowest scores, earlier first on ties).
struct Kept
{
    int32_t slot[3] = {-1, -1, -1};
    float score[3] = {0, 0, 0};
    int32_t count = 0;
    void Offer(int32_t i, float s)
    {
        if (count < 3)
        {
            slot[count] = i, score[count++] = s;
            return;
        }
        // With scores 2, 5 and 1 kept, a fourth of 3 replaces the 5, while a fourth of 5 replaces
        // nothing, since it must be strictly lower.
        int32_t worst = 0;
        for (int32_t k = 1; k < 3; ++k)
            if (score[k] > score[worst]) worst = k;
        if (s < score[worst]) slot[worst] = i, score[worst] = s;
    }
};

bool Allowed(const Vars& v, int32_t slot, int32_t mask)
{
    const int32_t flags = v.Get(ai_AttackFlags, slot);
    // Every bit of the mask must be set, not just one. With mask 2, flags 34 pass only while
    // global flag 1 is on, because 34 also holds bit 32.
    if ((flags & mask) != mask) return false;
    return !(flags & 32) || GlobalFlag("VeshMan_fni_ChooseAttack", 1);
}

/// Step 5: no candidate at any depth; an entry or -1.
int32_t Fallback(OBJ_tdst_GameObject* self, const Vars& v, int32_t mask)
{
    const int32_t last = v.Get(i_LastAttack), count = v.Get(i_AttackCount);
    int32_t id = -1;
    // With fewer than two attacks the last one is repeated, or slot 0 taken if there is none yet;
    // the mask is not tested on this path. With more, the first slot that fits the mask is taken,
    // even if it is the last attack.
    if (count < 2) id = last == -1 ? v.Get(ai_AttackActions, 0) : last;
    else
        for (int32_t i = 0; i < count && i < 10; ++i)
            if ((v.Get(ai_AttackFlags, i) & mask) == mask)
            {
                id = v.Get(ai_AttackActions, i);
                break;
            }
    // A slot holding 0 holds no attack: its entry would be the idle 0.
    if (id <= 0)
    {
        Report("VeshMan_fni_ChooseAttack", "Action was not registered as a valid action");
        return -1;
    }
    return EntryOf(self, id);
}
}  // namespace

void VeshMan_fni_ChooseAttack(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current, int32_t depth, int32_t mask)
{
    *out = -1;
    Target t(soldier, "VeshMan_fni_ChooseAttack");
    if (!t) return;
    const Vars& v = t.V();
    // Below 1.5 the distance counts as 1.5, so at 0.4 an attack of range 1.5 scores 0 and one of
    // range 3 scores 1.5.
    const float d = std::fmax(Distance(v.Get(v_Pos), v.Get(v_TargetPos)), 1.5f);
    const int32_t last = v.Get(i_LastAttack), count = std::min(v.Get(i_AttackCount), 10);
    Kept kept;
    for (int32_t i = 0; i < count; ++i)
        if (v.Get(ai_AttackActions, i) != last && Allowed(v, i, mask))
            kept.Offer(i, std::fabs(v.Get(af_AttackRanges, i) - d));
    if (kept.count > 0)
    {
        const int32_t pick = kept.count == 1 ? 0 : AI_EvalFunc_MATHRandInt_C(0, kept.count);
        *out = EntryOf(soldier, v.Get(ai_AttackActions, kept.slot[pick]));
        return;
    }
    // Bounds the recursion: with no last attack the fallback is reached at depth 3, with one at
    // depth 5.
    if ((depth < 3 && last == -1) || (depth < 5 && last != -1))
        return VeshMan_fni_ChooseAttack(soldier, out, current, depth + 1, mask);
    *out = Fallback(soldier, v, mask);
}

// Flattens and normalizes a and b in place, so callers should pass copies. Without a Target they
// stay untouched and the answer is 1.
void VeshMan_fni_GetDirectionSector(OBJ_tdst_GameObject* soldier, int32_t* out, MATH_tdst_Vector* a,
                                    MATH_tdst_Vector* b)
{
    *out = 1;
    Target t(soldier, "VeshMan_fni_GetDirectionSector");
    if (!t) return;
    *a = Unit(Flat(*a));
    *b = Unit(Flat(*b));
    // For unit vectors a dot of 0.707107 is 45 degrees: (1, 0, 0) with (2, 1, 0) gives 0.894 and
    // so 3; with (0, -1, 0) the cross is -1 and so 1.
    const float d = Dot(*a, *b), c = Cross(*a, *b).z;
    if (d >= 0.707107f && c >= -0.785398f && c <= 0.785398f) *out = 3;
    else *out = c < 0.0f ? 1 : 2;
}

void VeshMan_fni_ChooseGuardMove(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current)
{
    *out = -1;
    Target t(soldier, "VeshMan_fni_ChooseGuardMove");
    if (!t) return;
    Vars& v = t.V();
    // Each later step runs only while no id is chosen: the sole move left, the look-at sector,
    // then the ally or the layout, and last BandMove. A barred choice leaves id at 0 and passes
    // on.
    const Moves m = Permissions(v);
    int32_t id = 0;
    if (!m.right && !m.left && m.front) id = kFront;
    else if (!m.right && !m.front && m.left) id = kLeft;
    else if (!m.left && !m.front && m.right) id = kRight;
    if (!id && v.Get(i_LookAtMode) != 0)
    {
        Vector sight = v.Get(v_Sight), to = Sub(v.Get(v_LookAtPoint), v.Get(v_Pos));
        int32_t sector = 0;
        VeshMan_fni_GetDirectionSector(soldier, &sector, &sight, &to);
        if (sector == 3 && m.front) id = kFront;
        else if (sector == 1 && m.left) id = kLeft;
        else if (sector == 2 && m.right) id = kRight;
    }
    if (!id) id = v.Get(b_AllyOverlap) != 0 ? AllyMove(v, v, m) : LayoutMove(soldier, v, m);
    *out = id ? EntryOf(soldier, id) : BandMove(soldier, v, m, current);
}

void VeshMan_fni_ChooseIdle(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current)
{
    *out = -1;
    Target t(soldier, "VeshMan_fni_ChooseIdle");
    if (!t) return;
    Vars& v = t.V();
    if (!Fight_Manager_fnb_IsFightOn(FightManager()) && !Ask(VeshMan_fnb_IsNetLinkWaiting, soldier))
    {
        *out = EntryOf(soldier, 0);
        return;
    }
    const int32_t behaviour = current & 0xffff;
    int32_t id = behaviour;
    if (!Ask(VeshMan_fnb_IsIdleAction, soldier, behaviour))
    {
        // Coming from another behaviour, slot 0 is the default. Slot 2 is drawn for only when slot
        // 1 is empty (-1) or missed its draw.
        id = v.Get(ai_IdleActions, 0);
        if (AI_EvalFunc_MATHRandInt_C(0, 4) == 1)
            for (int32_t slot = 1; slot <= 2; ++slot)
            {
                const int32_t candidate = v.Get(ai_IdleActions, slot);
                if (candidate != -1 && AI_EvalFunc_MATHRandInt_C(0, 3) == 1)
                {
                    id = candidate;
                    break;
                }
            }
        // The stamp may lie up to 10 seconds ahead, which delays the next change: at time 100 with
        // a draw of 4, another idle is considered from 119 on.
        v.Set(f_IdleChangeTime, Now() + AI_EvalFunc_MATHRandFloat_C(0.0f, 10.0f));
    }
    else if (Now() - v.Get(f_IdleChangeTime) >= 15.0f)
    {
        for (int32_t slot = 1; slot <= 2; ++slot)
        {
            const int32_t candidate = v.Get(ai_IdleActions, slot);
            if (candidate != -1 && AI_EvalFunc_MATHRandInt_C(0, 2) != 0 && candidate != behaviour)
            {
                id = candidate;
                break;
            }
        }
        v.Set(f_IdleChangeTime, Now() + AI_EvalFunc_MATHRandFloat_C(0.0f, 15.0f));
    }
    *out = EntryOf(soldier, id);
}

void VeshMan_fnb_ShouldPlay7(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_ShouldPlay7");
    if (!t || !t.V().Get(b_FallMovesAllowed)) return;
    const int32_t id = t.V().Get(i_BehaviorId);
    // State 13 belongs to code 4 and state 14 to code 7. With the flag, 7 is wanted in any state
    // but 13; without it, only in state 14 while the current action is not 6.
    if (t.V().Get(i_StateFlags) & 0x800000) *out = id != 13;
    else *out = id == 14 && AI_EvalFunc_ACTGetAction_C(soldier) != 6;
}

void VeshMan_fnb_ShouldPlay4(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_ShouldPlay4");
    if (!t) return;
    const Vars& v = t.V();
    const int32_t id = v.Get(i_BehaviorId);
    if (!v.Get(b_FallMovesAllowed) || !(v.Get(i_StateFlags) & 0x400000) || id == 150 || id == 14 ||
        v.Get(i_ReactionKind) != 0)
        return;
    *out = v.Get(b_OnNetLink) || (v.Get(i_CellFront) == 0 && !Ask(VeshMan_fnb_IsUnavailable, soldier));
}

void VeshMan_fnb_ShouldGuard(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_ShouldGuard");
    if (!t) return;
    const Vars& v = t.V();
    const Vector p = v.Get(v_PlacementPoint);
    if (Ask(VeshMan_fnb_IsUnavailable, soldier) || v.Get(i_LayoutIndex) == -1 || (p.x == 0 && p.y == 0 && p.z == 0))
        return;
    const bool placed = v.Get(i_LookAtMode) == 0 && v.Get(f_PlacementCos) >= kSideCos &&
                        Ask(VeshMan_fnb_CanReachTarget, soldier, 1) && LayoutSide(v) >= 0.0f;
    *out = !placed;
}

void VeshMan_fnb_CanAttackAt(OBJ_tdst_GameObject* soldier, int32_t* out, float d, float dz, float r)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_CanAttackAt");
    if (!t) return;
    const Vars& v = t.V();
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    // These refusals come before Fight_Manager_fnb_TakeAttackTurn, so a soldier refused here does
    // not ask for a turn.
    if (!target || v.Get(b_Recalled) || !v.Get(b_CounterReady) || dz < v.Get(f_AttackMinDz) ||
        dz > v.Get(f_AttackMaxDz) || Dot(v.Get(v_Sight), v.Get(v_UnitFromTarget)) > 0.0f)
        return;
    for (int32_t i = 0; i < 10; ++i)
    {
        if (v.Get(ai_AttackActions, i) == 0 || v.Get(af_AttackRanges, i) < d) continue;
        int32_t turn = 0;
        // Asked at most once, for the first filled slot whose range covers d. The tests on r and d
        // count only after it: with a chance of 40, a draw of 39 passes and 40 does not.
        Fight_Manager_fnb_TakeAttackTurn(FightManager(), &turn, soldier, target);
        *out = turn && r < v.Get(f_AttackChance) && d < v.Get(f_MaxAttackRange);
        return;
    }
}

void VeshMan_fnb_CanAttackFlagged(OBJ_tdst_GameObject* soldier, int32_t* out, float d, float dz, float r)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_CanAttackFlagged");
    // The order matters: the global flag is tested first, and VeshMan_fnb_CanAttackAt, which may
    // ask for an attack turn, only after it.
    if (!t || !GlobalFlag("VeshMan_fnb_CanAttackFlagged", 1) || !Ask(VeshMan_fnb_CanAttackAt, soldier, d, dz, r)) return;
    for (int32_t i = 0; i < 10; ++i)
        if (t.V().Get(ai_AttackActions, i) != 0 && (t.V().Get(ai_AttackFlags, i) & 1)) *out = 1;
}

void VeshMan_fnb_FacesTargetAfterBlock(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 0;
    Target t(soldier, "VeshMan_fnb_FacesTargetAfterBlock");
    if (t)
        *out = t.V().Get(b_GuardReady) && !t.V().Get(b_HasSecondActionSet) &&
               Dot(t.V().Get(v_Sight), t.V().Get(v_TargetSight)) < 0.0f;
}

// The mask is the bit that Allowed requires in ai_AttackFlags: 2 normally, 16 while the second set
// is in use.
void VeshMan_fni_GetAttackMask(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = 2;
    Target t(soldier, "VeshMan_fni_GetAttackMask");
    if (t && t.V().Get(b_SecondActionSet) == 1) *out = 16;
}

void VeshMan_fni_KeepEntry(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t entry)
{
    (void)soldier;
    *out = entry;
}

void VeshMan_fnb_MayWait(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    (void)soldier;
    *out = 1;
}

void VeshMan_fni_GetCombatMode(OBJ_tdst_GameObject* soldier, int32_t* out, int32_t current, int32_t random)
{
    (void)current;
    *out = kWait;
    Target t(soldier, "VeshMan_fni_GetCombatMode");
    if (!t) return;
    Vars& v = t.V();
    OBJ_tdst_GameObject* target = v.Object(o_Target);
    if (!target) return;
    const int32_t s = Fight_Manager_fni_GetActorAttackStatus(FightManager(), target);
    v.Set(i_TargetAttackStatus, s);
    const Vector pos = v.Get(v_Pos), to = v.Get(v_TargetPos);
    const float d = Length(Flat(Sub(to, pos))), dz = to.z - pos.z, r = float(random);
    // Kept as lambdas so that each is asked only when needed: attack may ask the manager for a
    // turn, which must not happen when the soldier is to guard.
    const auto guard = [&] { return Ask(VeshMan_fnb_ShouldGuard, soldier); };
    const auto attack = [&] { return Ask(VeshMan_fnb_CanAttackAt, soldier, d, dz, r); };
    switch (s)
    {
    case 50:
    {
        const bool f = Ask(VeshMan_fnb_FacesTargetAfterBlock, soldier);
        // With the key and opposed sights, blocking goes before guarding; without the key the
        // block comes only when no guard move is needed.
        if (AI_EvalFunc_ACTTestNextItemKey_C(soldier, 0x8000) && f) *out = kBlock;
        else if (guard()) *out = kGuard;
        else if (f) *out = kBlock;
        else if (attack()) *out = kAttack;
        return;
    }
    case 190: case 156: case 211: *out = guard() ? kGuard : kWait; return;
    case 0: case 20: case 70: case 110: *out = guard() ? kGuard : attack() ? kAttack : kWait; return;
    case 220: case 230:
        *out = guard() ? kGuard : Ask(VeshMan_fnb_CanAttackFlagged, soldier, d, dz, r) ? kFlagged : kWait;
        return;
    // 0 is none of the named modes; EntryForMode sends it to its default, a guard move without the
    // attack test.
    default: *out = 0;
    }
}

namespace
{
/// Step 7: the entry of the combat mode.
int32_t EntryForMode(OBJ_tdst_GameObject* self, const Vars& v, int32_t mode, int32_t current)
{
    switch (mode)
    {
    case kBlock: return Get(VeshMan_fni_GetBlockEntry, self);
    case kAttack: return Get(VeshMan_fni_ChooseAttack, self, current, 0, Get(VeshMan_fni_GetAttackMask, self));
    case kFlagged: return Get(VeshMan_fni_ChooseAttack, self, current, 0, 1);
    case kWait: return Get(VeshMan_fni_ChooseIdle, self, current);
    case kGuard:
    {
        const int32_t g = Get(VeshMan_fni_ChooseGuardMove, self, current);
        // A guard move that turns out to be an idle may become an attack. r is 100, so the chance
        // test passes only for f_AttackChance above 100. The recursion is one level deep, as the
        // kAttack case does not recurse.
        if (g != -1 && Ask(VeshMan_fnb_IsIdleAction, self, g & 0xffff) &&
            Ask(VeshMan_fnb_CanAttackAt, self, v.Get(f_TargetDist), v.Get(f_TargetHeightGap), 100.0f))
            return EntryForMode(self, v, kAttack, current);
        return g;
    }
    default: return Get(VeshMan_fni_ChooseGuardMove, self, current);
    }
}
}  // namespace

void VeshMan_fni_GetBestAction(OBJ_tdst_GameObject* soldier, int32_t* out)
{
    *out = -1;
    Target t(soldier, "VeshMan_fni_GetBestAction");
    if (!t) return;
    Vars& v = t.V();
    const float r = AI_EvalFunc_MATHRandFloat_C(0.0f, 99.0f);
    const int32_t current = v.Get(i_Behavior), behaviour = current & 0xffff;
    // While the state bit is clear, a running hit or held reaction is kept: its own entry is
    // handed back.
    if (!AI_EvalFunc_ACTGetStateBit_C(soldier) &&
        (Ask(VeshMan_fnb_IsHitReaction, soldier, behaviour) || Ask(VeshMan_fnb_IsHeldReaction, soldier, behaviour)))
    {
        *out = current;
        return;
    }
    int32_t entry = -1;
    // The first case that applies wins. Only the last branch updates i_CombatMode, so after the
    // others it still holds an earlier mode.
    if (v.Get(i_StateFlags) & 0x6000) entry = Get(VeshMan_fni_GetAction39, soldier);
    else if (Ask(VeshMan_fnb_ShouldPlay7, soldier)) entry = EntryOf(soldier, 7);
    else if (Ask(VeshMan_fnb_ShouldPlay4, soldier)) entry = EntryOf(soldier, 4);
    else if (v.Get(b_ContactSuspended))
        entry = EntryOf(soldier, v.Get(b_EscapeLeft) ? kLeft : v.Get(b_EscapeRight) ? kRight : kFront);
    else
    {
        const int32_t mode = Get(VeshMan_fni_GetCombatMode, soldier, current, AI_FloatToInt(r));
        v.Set(i_CombatMode, mode);
        entry = EntryForMode(soldier, v, mode, current);
    }
    if (entry == -1) Report("VeshMan_fni_GetBestAction", "AI Error: Undefine Action needed");
    *out = entry;
}
