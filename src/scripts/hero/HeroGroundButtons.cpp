// The ground movement behaviour's buttons: walling entry, use, the jump
// (to a hang point, a long jump, a run-off, a dash to a wall or a jump in
// place), and drawing and sheathing the sword (one 0.2 s lockout for both).
// Input 0 jump, 1 sheathe, 2 draw, 3 draw or object power, 5 use.

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFlineevent.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFraycast.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroGround.h"
#include "scripts/hero/HeroLever.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/enemies/actors/ActorManagerProcs.h"

using namespace hero;

namespace
{
constexpr uint32_t kNoDrawLevel = 0x0b0044c9u, kLevelWordOffset = 272;
constexpr int32_t kLaunchNone = -2;

struct ButtonRefs
{
    AI2C_KeyCache cache;
    uint32_t marker = 0, caster = 0, self = 0, copied = 0, gameState = 0, actorManager = 0, landing = 0, dash = 0;
    void Refresh()
    {
        if (!cache.Refresh()) return;
        marker = AI_ResolveKey('(', 0xbb0000ddu);
        caster = AI_ResolveKey('(', kCasterKey);
        self = AI_ResolveKey('(', kHeroObjectKey);
        copied = AI_ResolveKey('(', 0x33000d47u);
        gameState = AI_ResolveKey('(', kGameStateKey);
        actorManager = AI_ResolveKey('(', 0x080003b6u);
        landing = AI_ResolveKey('\'', 0x0a00077du);
        dash = AI_ResolveKey('\'', 0x33000f20u);
    }
};
ButtonRefs g_Refs;

bool IsNoPoint(const MATH_tdst_Vector& p)
{
    return p.x == kNoPoint.x && p.y == kNoPoint.y && p.z == kNoPoint.z;
}

bool Pressed(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    int32_t out = 0;
    Kaelor_fn_bInputJustPressed(hero, &out, v.Get(mi_PadIndex), action);
    return out != 0;
}

/// The weight of a long jump's blend channel: 0 at the shortest distance,
/// 1 from 5/6 of the range; a range of no width gives 1.
float LongJumpWeight(Vars& v, float distance)
{
    const float lo = v.Get(mf_LongJumpMin), hi = v.Get(mf_LongJumpMax);
    if (!(hi > lo)) return 1.0f;
    return std::min(1.0f, 1.2f * (std::clamp(distance, lo, hi) - lo) / (hi - lo));
}

/// A hang point in reach: the jump to it and its action (121 or 150).
int32_t JumpToHang(OBJ_tdst_GameObject* hero, Vars& v, const MATH_tdst_Vector& target)
{
    v.Set(mb_JumpToHang, 1);
    v.Set(mb_HangJump, 1);
    v.Set(mv_HangOffset, MATH_tdst_Vector{0, -0.5f, 1.4f});
    v.Set(mv_HangPoint, target);
    v.Set(mv_MoveDir, MATH_tdst_Vector{0, 0, 0});
    Kaelor_fnv_SetHangType(hero, v.Get(mi_HangType));
    const int32_t action = (v.Get(mi_HangType) & (2 | 4)) ? 121 : 150;
    if (OBJ_tdst_GameObject* marker = AI2C_RefToObject(g_Refs.marker)) AI_EvalFunc_OBJSetPos_C(marker, &target);
    const MATH_tdst_Vector n = v.Get(mv_HangNormal), off = v.Get(mv_HangOffset);
    v.Set(mv_JumpTarget, MATH_tdst_Vector{target.x - n.x * off.y, target.y - n.y * off.y, target.z - off.z});
    return action;
}

/// No hang point: in place when standing, else a long jump toward an
/// auto-orient object or the landing search's point. kLaunchNone with
/// *status set when the landing search ends the frame.
int32_t JumpWithoutHang(OBJ_tdst_GameObject* hero, Vars& v, float* distance, int* status)
{
    if (v.Get(mi_Gait) == 0) return 48;
    const MATH_tdst_Vector sight = SightOf(hero);
    MATH_tdst_Vector dir;
    Kaelor_fn_vScanForNearbyAutoOrientObject(hero, &dir, &sight, 1.0f, 6.0f, 0.5236f, 624);
    if (dir.x == 0 && dir.y == 0 && dir.z == 0)
        Kaelor_fn_vScanForNearbyAutoOrientObject(hero, &dir, &sight, 2.0f, 8.0f, 0.5236f, 64);
    if (dir.x == 0 && dir.y == 0 && dir.z == 0)
    {
        const int32_t r = AI_EvalFunc_AIExecute_C(AI_ValueToFunction(g_Refs.landing));
        if (r != AI_Cl_CompiledDone) return *status = r, kLaunchNone;
    }
    else
    {
        const MATH_tdst_Vector p = PosOf(hero);
        v.Set(mv_JumpTarget, MATH_tdst_Vector{p.x + 6 * dir.x, p.y + 6 * dir.y, p.z + 6 * dir.z});
        v.Set(mv_MoveDir, dir);
    }
    const MATH_tdst_Vector target = v.Get(mv_JumpTarget);
    if (IsNoPoint(target)) return kLaunchNone;
    v.Set(mf_JumpRunUp, v.Get(mf_JumpRunUpInit));
    const MATH_tdst_Vector p = PosOf(hero);
    *distance = std::hypot(target.x - p.x, target.y - p.y);
    return 54;
}

void Launch(OBJ_tdst_GameObject* hero, Vars& v, int32_t action, float distance)
{
    const int32_t toHang = v.Get(mb_JumpToHang);
    Kaelor_fn_TransitionToAir(hero, action, 1, toHang, -2, 0, 0, 2);
    Kaelor_fn_PutSwordAway(hero, toHang ? 438 : 437);
    if (action != 54) return;
    AI_EvalFunc_ANISetChannelFlags_C(hero, 1, 1, 0);
    AI_EvalFunc_ANISetChannelWeight_C(hero, 1, LongJumpWeight(v, distance));
}

/// Walking or running with nowhere to jump to: a run-off when nothing (or a
/// free-jump object) is ahead, else the dash to a wall's line event or a jump
/// in place.
void LookAhead(OBJ_tdst_GameObject* hero, Vars& v)
{
    const MATH_tdst_Vector p = PosOf(hero), s = SightOf(hero);
    const MATH_tdst_Vector from{p.x, p.y, p.z + 0.9f}, ray{1.5f * s.x, 1.5f * s.y, 1.5f * s.z};
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCastEx_C(AI2C_RefToObject(g_Refs.caster), &from, &ray, -1, 0, 0, 1,
                                                          AI_EvalFunc_COLGetFilterMask_C(hero),
                                                          AI2C_RefToObject(g_Refs.self));
    if (!hit || AI_EvalFunc_OBJTestDesignFlags_C(hit, 4))
    {
        AI_EvalFunc_COLChangeActiveZones_C(hero, 1, 18);
        Kaelor_SetupZde(hero, 4);
        if (v.Get(mb_SpecialGround))
        {
            const MATH_tdst_Vector at{p.x + s.x, p.y + s.y, p.z + s.z + 0.25f};
            if (OBJ_tdst_GameObject* source = AI2C_RefToObject(g_Refs.copied)) AI_EvalFunc_OBJDuplicate_C(source, &at, hero);
            for (int32_t layer : {2, 0, 1, 4, 3, 5}) Kaelor_fnv_LowerLayerLevel(hero, layer, 50.0f);
        }
        else Kaelor_fnv_ShiftLayers(hero, 1);
        v.Set(mi_PrevGait, -2);
        v.Set(mi_Gait, 2);
        AI_EvalFunc_ACTSetAction_C(hero, 42);
        return;
    }
    const MATH_tdst_Vector centre{0, 0, 0};
    AI_EvalFunc_COLFindLineEventsRect_C(hero, 0, &centre, 2.0f, 2.5f);
    if (AI_EvalFunc_COLFindNearestLineEvent_C(0, &p, 1, 0x40101) < 0)
    {
        Kaelor_fn_TransitionToAir(hero, 48, 1, 0, -2, 0, 0, 2);
        Kaelor_fn_PutSwordAway(hero, 437);
        return;
    }
    v.Set(mf_MoveStartTime, AI_EvalFunc_TIMEGet_C());
    v.Set(mv_MoveDir, s);
    AI_EvalFunc_AITrackCurChange_C(AI_ValueToFunction(g_Refs.dash));
}

/// The jump button; answers whether the frame ends (status: its answer).
bool Jump(OBJ_tdst_GameObject* hero, Vars& v, int* status)
{
    v.Set(mb_JumpToHang, 0);
    v.Set(mf_JumpRunUp, 0.0f);
    // A target of an earlier jump is not this one's.
    v.Set(mv_JumpTarget, kNoPoint);
    float distance = 0.0f;
    int32_t vaulted = 0;
    if (v.Get(mb_SwordDrawn) && v.Get(mf_StickMagnitude) > 0.25f) Kaelor_fn_bTryWallVault(hero, &vaulted);
    if (vaulted) return true;
    MATH_tdst_Vector target;
    Kaelor_fn_FindHangPoint(hero, &target, -0.5f, 1.5f, 2.5f, 3.2f);
    const bool found = !(target.x == 0 && target.y == 0 && target.z == 0) && !IsNoPoint(target);
    const int32_t action = found ? JumpToHang(hero, v, target) : JumpWithoutHang(hero, v, &distance, status);
    if (*status != AI_Cl_CompiledDone) return true;
    if (action != kLaunchNone) Launch(hero, v, action, distance);
    else LookAhead(hero, v);
    return true;
}

/// Step A, with mb_Active: walling, use, jump.
bool ActiveButtons(OBJ_tdst_GameObject* hero, Vars& v, int* status)
{
    int32_t walling = 0;
    if (v.Get(mb_WallingCheck)) Kaelor_fn_GotoWallingEntry(hero, &walling);
    if (walling)
    {
        Kaelor_fn_PutSwordAway(hero, 437);
        v.Set(mv_MoveDir, MATH_tdst_Vector{0, 0, 0});
        return true;
    }
    if (Pressed(hero, v, 5))
    {
        int32_t started = 0;
        Kaelor_fnb_StartPushPull(hero, &started);
        if (started) return Kaelor_fn_PutSwordAway(hero, 437), true;
        if (Kaelor_fn_TryUseLifeSource(hero, &started), started) return true;
    }
    return Pressed(hero, v, 0) && Jump(hero, v, status);
}

void SetStanceAction(OBJ_tdst_GameObject* hero, Vars& v, int32_t sheathedStance)
{
    v.Set(mi_Stance, v.Get(mb_SpecialGround) ? 2 : sheathedStance);
    const int32_t gait = std::clamp(v.Get(mi_Gait), 0, 2), stance = v.Get(mi_Stance);
    const bool drawnStand = stance == 2 && v.Get(mb_SwordDrawn) && gait == 0;
    AI_EvalFunc_ACTSetAction_C(hero, drawnStand ? 2 : v.GetI(mai_MoveActions, gait, stance));
}

/// Step B: drawing (or, drawn, the combat entry or the object power).
bool Draw(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (WordOfObject(AI2C_RefToObject(g_Refs.gameState), kLevelWordOffset) == int32_t(kNoDrawLevel)) return false;
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(mf_SwordToggleTime), 0.2f) || !v.Get(mb_Active)) return false;
    const bool power = v.Get(mb_PowerAbility) && Pressed(hero, v, 3);
    if (!(v.Get(mb_SwordAbility) && Pressed(hero, v, 2)) && !power) return false;
    if (v.Get(mb_SwordDrawn))
    {
        OBJ_tdst_GameObject* enemy = Actor_Manager_fno_GetBestActorForMultiTarget(
            AI2C_RefToObject(g_Refs.actorManager), 1, hero, nullptr, SightOf(hero), 3.141593f, 6.0f, 1);
        if (!enemy && power && UseObject(hero)) return true;
        Kaelor_fn_EnterCombat(hero, 450);
        return true;
    }
    Kaelor_fn_TellCompanion(hero, 330, nullptr);
    AI_EvalFunc_ANISetSecondaryAction_C(hero, 440);
    v.Set(mb_SwordDrawn, 1);
    v.Set(mf_SwordToggleTime, AI_EvalFunc_TIMEGet_C());
    Kaelor_fn_ResetIdle(hero);
    SetStanceAction(hero, v, 1);
    return power && UseObject(hero);
}

/// Step C, sword drawn: the enemy check one frame in five, the sheathe.
bool Drawn(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!v.Get(mb_SwordDrawn)) return false;
    if (AI_EvalFunc_AIOneFrameIn5_C(hero))
    {
        OBJ_tdst_GameObject* enemy =
            Actor_Manager_fno_GetNearestActor(AI2C_RefToObject(g_Refs.actorManager), 1, hero, 6.0f);
        v.Set(mo_NearEnemy, enemy ? AI_ObjectToValue(enemy) : 0u);
        if (enemy) return Kaelor_fn_EnterCombat(hero, 450), true;
    }
    // Without an enemy the sheathe is read in the check's frame too: a press
    // there is not lost.
    if (!AI_EvalFunc_TIMEElapsed_C(v.Get(mf_SwordToggleTime), 0.2f) || !Pressed(hero, v, 1)) return false;
    AI_EvalFunc_ANISetSecondaryAction_C(hero, 437);
    v.Set(mb_SwordDrawn, 0);
    const float now = AI_EvalFunc_TIMEGet_C();
    v.Set(mf_SwordToggleTime, now);
    for (auto i : {mi_IdleStep, mi_IdleStepCount, mb_IdleStarted}) v.Set(i, 0);
    v.Set(mf_IdleTime, now - v.Get(mf_IdleDelay));
    SetStanceAction(hero, v, 0);
    return false;
}
}  // namespace

bool hero::GroundButtons(OBJ_tdst_GameObject* hero, Vars& v, int* status)
{
    g_Refs.Refresh();
    *status = AI_Cl_CompiledDone;
    if (v.Get(mb_Active) && ActiveButtons(hero, v, status)) return true;
    if (Draw(hero, v)) return true;
    return Drawn(hero, v);
}
