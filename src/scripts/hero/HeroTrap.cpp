// Traps hurting the hero (hurt type 1; the trap type in value 3 bits 4-7).
// Each trap type chooses its hurt and death actions, the kind of hurt, the
// follow-up pair, a direction to face and a place to snap to; the behaviour
// state then decides how the hurt is taken. A type-12 trap kills at once and
// may ask the game camera for its special view. A trap type outside the
// table is not handled.
//
//   type | hurt / death | kind | facing
//   2    | 385 / 387    | 2    | none; 1000.0 damage: death 405, follow 406/407
//   3    | 391 / 393    | 3    | by value 4: -v2 (3), v2 (1), else toward v1
//   4    | 391 / 393    | 3    | v2
//   5    | 388, 409, 391 / 390, 393, 393 by value 4 1, 2, 3 (kind 2)
//   6    | 391 / 393    | 2    | against the push (v2 turned 45..135 degrees)
//   7    | 409 / 403    | -    | none
//   8    | 394 / 395    | 2    | v2
//   11   | 391 / 393    | 3    | as 6 with v2 from v1 to the hero
//   13   | 419 / 419    | -    | none

#include <cmath>

#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "sdk/ERRors/ERRlog.h"

using namespace hero;

namespace
{
constexpr uint32_t kCombatKey = 0x057ccb4du, kTrapFightManagerKey = 0x08002717u;
constexpr uint32_t kTrapDeathSound = 0xf00f0010u, kTrapHurtSound = 0xf00f0011u;
constexpr int32_t kRestart = int32_t(0x80000000u);
constexpr float kLethalDamage = 1000.0f, kMinTurn = 0.785398f, kMaxTurn = 2.356194f;
constexpr MATH_tdst_Vector kNull{0, 0, 0};

struct TrapRefs
{
    AI2C_KeyCache cache;
    uint32_t camera = 0, fightManager = 0;
    void Refresh()
    {
        if (!cache.Refresh()) return;
        camera = AI_ResolveKey('(', kCameraKey);
        fightManager = AI_ResolveKey('(', kTrapFightManagerKey);
    }
};
TrapRefs g_TrapRefs;

/// What a trap type chose: the actions, the kind (-1 unchanged), the
/// follow-up pair, the facing and the snap position (null: unchanged).
struct TrapPlan
{
    int32_t hurt = 0, death = 0, kind = -1, follow = 397, followEnd = 398;
    MATH_tdst_Vector face = kNull, snap = kNull;
    bool attach = false;
};

struct Trap
{
    int32_t type, value4;
    float damage;
    MATH_tdst_Vector v1, v2, source;
    OBJ_tdst_GameObject* second;
    bool Lethal() const { return type == 2 && damage == kLethalDamage; }
};

bool IsNull(const MATH_tdst_Vector& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

MATH_tdst_Vector Flat(MATH_tdst_Vector v)
{
    v.z = 0.0f;
    const float n = std::sqrt(v.x * v.x + v.y * v.y);
    return n > 0.0f ? MATH_tdst_Vector{v.x / n, v.y / n, 0.0f} : kNull;
}

MATH_tdst_Vector Neg(const MATH_tdst_Vector& v)
{
    return {-v.x, -v.y, -v.z};
}

/// v2 turned about the vertical toward u (both horizontal) by their signed
/// angle, its size clamped to 45..135 degrees.
MATH_tdst_Vector PushDirection(const MATH_tdst_Vector& v2, const MATH_tdst_Vector& u)
{
    const MATH_tdst_Vector d = Flat(v2);
    float angle = std::atan2(d.x * u.y - d.y * u.x, d.x * u.x + d.y * u.y);
    const float size = std::fmin(std::fmax(std::fabs(angle), kMinTurn), kMaxTurn);
    angle = angle < 0.0f ? -size : size;
    const float c = std::cos(angle), s = std::sin(angle);
    return {d.x * c - d.y * s, d.x * s + d.y * c, 0.0f};
}

/// Caught by the second object: snapped onto the plane through its position
/// with its sight as normal, half a metre along the sight, 1 m below it.
void Caught(OBJ_tdst_GameObject* hero, const Trap& trap, TrapPlan& p)
{
    if (!trap.second) return;
    const MATH_tdst_Vector at = PosOf(trap.second), s = SightOf(trap.second), h = PosOf(hero);
    const float d = (h.x - at.x) * s.x + (h.y - at.y) * s.y + (h.z - at.z) * s.z;
    p.snap = {h.x - d * s.x + s.x * 0.5f, h.y - d * s.y + s.y * 0.5f, at.z - 1.0f};
    const MATH_tdst_Vector own = SightOf(hero);
    p.face = own.x * s.x + own.y * s.y + own.z * s.z > 0.0f ? s : Neg(s);
    p.attach = true;
}

/// The push of types 6 and 11: the hero faces against it unless it hangs
/// (states 7, 8) without facing up.
void Pushed(OBJ_tdst_GameObject* hero, Vars& v, const Trap& trap, bool upFacing, TrapPlan& p)
{
    const MATH_tdst_Vector u = Flat({PosOf(hero).x - trap.v1.x, PosOf(hero).y - trap.v1.y, 0.0f});
    const MATH_tdst_Vector v2 = trap.type == 11 ? u : trap.v2;
    const int32_t state = v.Get(mi_BhvState);
    if ((state == 7 || state == 8) && !upFacing) return;
    p.face = Neg(PushDirection(v2, u));
}

/// The plan of a trap type; false for a type (or type-5 variant) outside
/// the table.
bool Plan(OBJ_tdst_GameObject* hero, Vars& v, const Trap& trap, bool upFacing, TrapPlan& p)
{
    const MATH_tdst_Vector h = PosOf(hero);
    switch (trap.type)
    {
    case 2:
        p = {385, trap.Lethal() ? 405 : 387, 2};
        if (trap.Lethal()) p.follow = 406, p.followEnd = 407;
        v.Set(mav_TransPos[0], trap.Lethal() ? trap.v1 : trap.source);
        v.Set(mb_HurtFall, 0);
        return true;
    case 3:
        p = {391, 393, 3};
        p.face = trap.value4 == 3 ? Neg(trap.v2)
                 : trap.value4 == 1 ? trap.v2
                                    : Flat({trap.v1.x - h.x, trap.v1.y - h.y, 0.0f});
        return true;
    case 4: p = {391, 393, 3}; p.face = trap.v2; return true;
    case 5:
        if (trap.value4 == 1) return p = {388, 390, 2}, Caught(hero, trap, p), true;
        if (trap.value4 == 2) return p = {409, 393, 2}, true;
        if (trap.value4 == 3) return p = {391, 393, 2}, p.face = trap.v2, true;
        return false;
    case 6: p = {391, 393, 2}; Pushed(hero, v, trap, upFacing, p); return true;
    case 7: p = {409, 403}; return true;
    case 8: p = {394, 395, 2}; p.face = trap.v2; return true;
    case 11: p = {391, 393, 3}; Pushed(hero, v, trap, upFacing, p); return true;
    case 13: p = {419, 419}; return true;
    default: return false;
    }
}

bool LetThrough(const Vars& v, const Trap& trap)
{
    const int32_t state = v.Get(mi_BhvState), action = v.Get(mi_Action);
    if (state == 1 || state == 23) return false;
    if (state != 21) return true;
    if (trap.type == 12) return !v.Get(mb_TrapHandled);
    return trap.Lethal() && (action < 405 || action > 407);
}

/// Type 12: the death at once (and the camera's special view when asked).
void LethalAtOnce(OBJ_tdst_GameObject* hero, Vars& v, const Trap& trap)
{
    v.Set(mb_HurtFall, 0);
    v.Set(mb_TrapHandled, 1);
    if (!v.Get(mb_MuteTrapDeath))
    {
        AI_EvalFunc_SNDSkipVoice_C();
        AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(kTrapDeathSound));
    }
    Kaelor_fnv_EndSlowMotion(hero, 0);
    v.Set(mf_DeathTime, AI_EvalFunc_TIMEGet_C());
    v.Set(mf_DeathDelay, 10.0f * AI_EvalFunc_EVEPlayerGetTimeFraction_C());
    if (AI_EvalFunc_EVEPlayerIsStarting_C()) AI_EvalFunc_EVEPlayerStop_C();
    if (v.Get(mi_BhvState) != 21)
    {
        Kaelor_fnv_Die(hero, 59, -2, 0, 0, 0.3f, 1);
        v.Set(mi_BhvSubState, 2101);
        v.Set(mi_HurtKind, 1);
        v.Set(mi_FollowAction, 64);
        v.Set(mi_FollowEndAction, 65);
    }
    if (trap.value4 != 0) Camera_fnv_RequestSpecialView(AI2C_RefToObject(g_TrapRefs.camera), 10);
}

void SnapAndFace(OBJ_tdst_GameObject* hero, const TrapPlan& p)
{
    if (!IsNull(p.snap)) AI_EvalFunc_OBJSetPos_C(hero, &p.snap);
    const MATH_tdst_Vector face = Flat(p.face), up{0, 0, 1};
    if (!IsNull(face)) AI_EvalFunc_OBJSetSightUp_C(hero, &face, &up);
}

void ApplyTrapHurt(OBJ_tdst_GameObject* hero, const Trap& trap, const TrapPlan& p, int32_t hurtAction)
{
    int32_t died = 0;
    Kaelor_fn_bApplyHurt(hero, &died, trap.damage, hurtAction, p.death);
}

/// Fighting and hurt states (10, 16, 18, 19): back to the combat behaviour
/// first where the sub-state asks for it.
void HurtWhileFighting(OBJ_tdst_GameObject* hero, Vars& v, const Trap& trap, const TrapPlan& p)
{
    const int32_t sub = v.Get(mi_BhvSubState);
    AI_tdst_Function* combat = FunctionOfKey(kCombatKey);
    if (sub == 1142) AI_EvalFunc_AITrackChange_C(2, combat);
    if (sub >= 1143 && sub <= 1145)
    {
        const int32_t kind = v.Get(mi_Action) == 591 ? 8 : 5;
        Fight_Manager_fni_DispatchActionInteraction(AI2C_RefToObject(g_TrapRefs.fightManager), hero,
                                                    v.Object(mo_NearEnemy), kind);
        AI_EvalFunc_AITrackChange_C(2, combat);
    }
    if (sub == 1601 || sub == 1602)
    {
        AI_EvalFunc_DYNChangeFlags_C(hero, 0x40000000, 0);
        AI_EvalFunc_AITrackChange_C(2, combat);
    }
    SnapAndFace(hero, p);
    ApplyTrapHurt(hero, trap, p, p.hurt | kRestart);
}

void HurtElsewhere(OBJ_tdst_GameObject* hero, Vars& v, const Trap& trap, const TrapPlan& p, bool upFacing)
{
    const int32_t state = v.Get(mi_BhvState);
    const bool free = (upFacing || state != 8) && !v.Get(mb_JumpUpToHang) && !v.Get(mb_HurtFall) &&
                      v.Get(mi_Action) != v.Get(mi_HangAction);
    if (!free) return Kaelor_fnv_KnockOffHold(hero, trap.damage);
    SnapAndFace(hero, p);
    if (state == 9)
    {
        v.Set(mf_LockTime, AI_EvalFunc_TIMEGet_C());
        const MATH_tdst_Vector f = Flat(p.face), speed{-3.0f * f.x, -3.0f * f.y, -3.0f * f.z};
        AI_EvalFunc_DYNSetSpeed_C(hero, &speed);
        Kaelor_fn_TransitionToAirborne(hero, 396, 0, 0, -2, 0, 0, 0);
        return ApplyTrapHurt(hero, trap, p, -2);
    }
    if (p.death != 405) AI_EvalFunc_DYNSetSpeed_C(hero, &kNull);
    ApplyTrapHurt(hero, trap, p, p.hurt | kRestart);
}

Trap Read(const AI_tdst_Message& m)
{
    Trap t{(m.l_Int1 >> 4) & 0xf, m.l_Int2, m.f_Float1, {}, {}, {}, AI_ValueToObject(m.ul_Object2)};
    t.v1 = {m.af_Vector1[0], m.af_Vector1[1], m.af_Vector1[2]};
    t.v2 = {m.af_Vector2[0], m.af_Vector2[1], m.af_Vector2[2]};
    if (OBJ_tdst_GameObject* sender = AI_ValueToObject(m.ul_Sender)) t.source = PosOf(sender);
    return t;
}

void Prepare(OBJ_tdst_GameObject* hero, const Trap& trap)
{
    Kaelor_fnv_SetDefaultZoneCenters(hero);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0x13, 0);
    if (trap.type != 10) AI_EvalFunc_COLSetFilterMask_C(hero, AI_EvalFunc_COLGetFilterMask_C(hero) & ~0x208);
}
}  // namespace

void Kaelor_fn_bProcessTrapMessages(OBJ_tdst_GameObject* obj, int32_t* handled, const AI_tdst_Message* message)
{
    *handled = 0;
    Target t(obj, "Kaelor_fn_bProcessTrapMessages");
    if (!t || !message) return;
    g_TrapRefs.Refresh();
    OBJ_tdst_GameObject* hero = t.Obj();
    Vars& v = t.V();
    const Trap trap = Read(*message);
    if (!LetThrough(v, trap)) return;
    const int32_t action = v.Get(mi_Action);
    const bool upFacing = action >= 202 && action <= 205;
    TrapPlan p;
    if (trap.type != 12 && !Plan(hero, v, trap, upFacing, p))
    {
        ERR_LogPrintf("Kaelor->fn_bProcessTrapMessages() : Unhandled trap type\n");
        return;
    }
    Prepare(hero, trap);
    *handled = 1;
    if (trap.type == 12) return LethalAtOnce(hero, v, trap);
    if (p.kind >= 0) v.Set(mi_HurtKind, p.kind);
    v.Set(mi_FollowAction, p.follow);
    v.Set(mi_FollowEndAction, p.followEnd);
    if (p.attach) AI_EvalFunc_OBJAttachToFather_C(hero, trap.second);
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(kTrapHurtSound));
    const int32_t state = v.Get(mi_BhvState);
    if (state == 10 || state == 16 || state == 18 || state == 19) return HurtWhileFighting(hero, v, trap, p);
    if (state == 7) return Kaelor_fnv_KnockOffHold(hero, trap.damage);
    HurtElsewhere(hero, v, trap, p, upFacing);
}
