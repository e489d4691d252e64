// The hero's per-frame tracks around the behaviour: before it, last frame's
// values are kept, timers and regeneration run, and water and external
// pushes are handled; after it, feet, hands, glow and the attached effects
// follow the pose the behaviour produced.

#include <algorithm>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFdynforces.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWmenus.h"

using namespace hero;

namespace
{
constexpr int32_t kWaterMaterial = 53;
// ShowParticle clears this flag to show an object and sets it to hide one, and Kaelor_PostFrame
// tests it before moving the trail.
constexpr int32_t kHiddenParticle = 0x40000;

struct FrameRefs
{
    AI2C_KeyCache cache;
    uint32_t global = 0, running = 0, standing = 0, trail = 0;
    uint32_t pushTracks[4] = {};  ///< behaviours that take an external push; the last is the wall run
    void Refresh()
    {
        // The references stay as they are until the cache asks for new ones, so both per-frame
        // entry points can call this at little cost.
        if (!cache.Refresh()) return;
        global = AI_ResolveKey('(', kGlobalKey);
        running = AI_ResolveKey('(', 0x2e005b8bu);
        standing = AI_ResolveKey('(', 0x2e005b8du);
        trail = AI_ResolveKey('(', 0x2e005825u);
        // The order matters: ExternalPush tells the wall run by its index 3, so a new behaviour
        // must not be added behind it without changing that test.
        const uint32_t keys[4] = {kBhvGroundMovementKey, 0x057ccb4du, kBhvAirKey, kBhvWallRunKey};
        for (int i = 0; i < 4; ++i) pushTracks[i] = AI_ResolveKey('\'', keys[i]);
    }
};
FrameRefs g_Frame;

// Must run before the behaviour and the other pre-frame steps, because they read the values stored
// here, i_Action above all.
void KeepLastFrame(OBJ_tdst_GameObject* hero, Vars& v)
{
    v.Set(i_PrevActionItem, AI_EvalFunc_ACTGetActionItem_C(hero));
    // The stored action moves to i_PrevAction before the next line overwrites it with the live
    // one; swapped, both would hold the same action.
    v.Set(i_PrevAction, v.Get(i_Action));
    v.Set(i_Action, AI_EvalFunc_ACTGetAction_C(hero));
    v.Set(f_StickNormPrev, v.Get(f_StickNorm));
    v.Set(v_StickSmoothPrev, v.Get(v_StickSmooth));
    v.Set(f_StickSmoothNormPrev, v.Get(f_StickSmoothNorm));
    v.Set(v_FrameSpeed, AI_EvalFunc_DYNGetSpeed_C(hero));
    MATH_tdst_Vector pos;
    AI_EvalFunc_OBJGetPos_C(hero, &pos);
    v.Set(v_FramePos, pos);
    v.Set(b_FrameEvent, 0);
}

// Keeps two successive positions of a father that has design flag 1. Without such a father both
// are zeroed, so their difference is zero too and no old movement lingers.
void FollowFather(OBJ_tdst_GameObject* hero, Vars& v)
{
    OBJ_tdst_GameObject* father = AI_EvalFunc_OBJGetFatherOrNull_C(hero);
    if (!father || !AI_EvalFunc_OBJTestDesignFlags_C(father, 1))
    {
        v.Set(v_FatherPosPrev, MATH_tdst_Vector{0, 0, 0});
        v.Set(v_FatherPos, MATH_tdst_Vector{0, 0, 0});
        return;
    }
    v.Set(v_FatherPosPrev, v.Get(v_FatherPos));
    MATH_tdst_Vector pos;
    AI_EvalFunc_OBJGetPos_C(father, &pos);
    v.Set(v_FatherPos, pos);
}

void RunTimers(OBJ_tdst_GameObject* hero, Vars& v)
{
    Kaelor_fnv_ProcessWeaponStrikes(hero);
    Kaelor_fnv_UpdateLayerFlash(hero);
    Kaelor_fnv_UpdateFade(hero);
    Kaelor_fnv_UpdateAlpha(hero);
    Kaelor_fnv_UpdateZoneBlend(hero);
    Kaelor_fnv_RegenerateLife(hero);
    // The reaction timer stands still while i_State is 17; the other timers run in every state.
    if (v.Get(i_State) != 17) Kaelor_fnv_UpdateReactionTimer(hero);
}

/// Input action 5 held since it was pressed; both input tests read false
/// while the controls are off.
void TrackAction5(OBJ_tdst_GameObject* hero, Vars& v)
{
    const bool controls = v.Get(b_ControlsEnabled) != 0;
    int32_t input = 0;
    if (v.Get(b_Action5Held))
    {
        if (controls) Kaelor_fnb_IsActionDown(hero, &input, v.Get(i_Pad), 5);
        // Releasing the button and losing the controls both end the hold here, since input stays 0
        // when the test is skipped. A new press is looked for from the next frame on.
        if (!input) v.Set(b_Action5Held, 0);
    }
    else if (controls && (Kaelor_fnb_IsActionJustPressed(hero, &input, v.Get(i_Pad), 5), input))
        v.Set(b_Action5Held, 1);
}

// Moves the object first when a position is given, then shows or hides it, so that it does not
// appear at its old place. A null position leaves it where it is, and a reference without an
// object is ignored.
void ShowParticle(uint32_t ref, bool shown, const MATH_tdst_Vector* at)
{
    OBJ_tdst_GameObject* o = AI2C_RefToObject(ref);
    if (!o) return;
    if (at) AI_EvalFunc_OBJSetPos_C(o, at);
    AI_EvalFunc_SFXParticleSetFlags_C(o, shown ? 0 : kHiddenParticle, shown ? kHiddenParticle : 0);
}

/// Splashes in shallow water: the running splash above 0.5 m/s, else the
/// standing one; body layers lowered while wet.
void Water(OBJ_tdst_GameObject* hero)
{
    // Both splashes are hidden as soon as the ground report is gone or names another material;
    // otherwise the last one shown would stay behind on dry ground.
    if (!AI_EvalFunc_COLReportExists_C(hero, 64) || AI_EvalFunc_COLGetReportMaterialId_C(hero, 64) != kWaterMaterial)
    {
        ShowParticle(g_Frame.running, false, nullptr);
        ShowParticle(g_Frame.standing, false, nullptr);
        return;
    }
    MATH_tdst_Vector point;
    AI_EvalFunc_OBJGetPos_C(hero, &point);
    point.z += 0.4f;
    const bool running = AI_EvalFunc_DYNGetSpeedNorm_C(hero) > 0.5f;
    ShowParticle(running ? g_Frame.running : g_Frame.standing, true, &point);
    // Hiding the other splash keeps the two exclusive when the speed crosses 0.5.
    ShowParticle(running ? g_Frame.standing : g_Frame.running, false, nullptr);
    for (int32_t layer : {2, 0, 4, 3}) Kaelor_fnv_LowerLayerLevel(hero, layer, 1.0f);
}

/// Index of the behaviour in the push list; -1 when it takes no push.
int PushTrackIndex(uint32_t function)
{
    // The test for a null function matters: a reference that resolved to 0 would otherwise match a
    // track with no function.
    for (int i = 0; i < 4; ++i)
        if (function && function == g_Frame.pushTracks[i]) return i;
    return -1;
}

// What is left of a push that is held in the friction vector, for instance the (3, 3, 0) a fast
// fall sets in HeroGround.cpp. Three units per second are taken off x and y, down to 0, and z is
// dropped: with a frame of 0.02 s, 3 becomes 2.94. The result is only returned, not written back
// to the friction.
MATH_tdst_Vector ResidualPush(OBJ_tdst_GameObject* hero, float ft)
{
    MATH_tdst_Vector r;
    AI_EvalFunc_DYNGetFriction_C(hero, &r);
    if (AI_EvalFunc_MATHIsNullVector_C(&r)) return r;
    return {std::max(r.x - 3.0f * ft, 0.0f), std::max(r.y - 3.0f * ft, 0.0f), 0.0f};
}

// Adds this frame's push to the hero's speed. Kind 0 means no push, 1 takes v_PushVector, 2 takes
// the wind and any other kind keeps the residual push. Nothing changes while the controls are off
// or when the behaviour on track 2 is not in the push list.
void ExternalPush(OBJ_tdst_GameObject* hero, Vars& v)
{
    const float ft = AI_EvalFunc_TIMEGetFrameTime_C();
    const MATH_tdst_Vector residual = ResidualPush(hero, ft);
    const int32_t kind = v.Get(i_PushKind);
    const int track = PushTrackIndex(AI_gpst_CurrentInstance->aul_TrackFunctions[2]);
    if (kind == 0 || !v.Get(b_ControlsEnabled) || track < 0) return;
    MATH_tdst_Vector push = residual;
    if (kind == 1)
        push = v.Get(v_PushVector);
    else if (kind == 2)
        AI_EvalFunc_OBJGetWind_C(hero, &push);
    // On the wall run only the part of the push along the sight counts, so it speeds up or slows
    // the run without pulling the hero sideways off his line.
    if (track == 3)
    {
        MATH_tdst_Vector sight;
        AI_EvalFunc_OBJGetSight_C(hero, &sight);
        push = AI_EvalFunc_MATHProjectVector_C(&push, &sight);
    }
    // With a nonzero player mode the push is scaled by the frame time and the horizontal speed is
    // capped at 10; in mode 0 it is added whole, under a cap too high to matter. For example, push
    // 3 and strength 2 add 0.12 in a frame of 0.02 s, but 6 in mode 0.
    const bool animated = AI_EvalFunc_ANIGetPlayerMode_C(hero, 0) != 0;
    AI_EvalFunc_DYNSetMaxHorizontalSpeed_C(hero, animated ? 10.0f : 2147483648.0f);
    const float k = v.Get(f_PushStrength) * (animated ? ft : 1.0f);
    MATH_tdst_Vector speed = AI_EvalFunc_DYNGetSpeed_C(hero);
    speed = {speed.x + push.x * k, speed.y + push.y * k, speed.z + push.z * k};
    AI_EvalFunc_DYNSetSpeed_C(hero, &speed);
}
}  // namespace

int Kaelor_PreFrame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_PreFrame");
    if (!t) return AI_Cl_CompiledDone;
    g_Frame.Refresh();
    // Comes first because the idle test below reads the i_Action it stores.
    KeepLastFrame(hero, t.V());
    FollowFather(hero, t.V());
    const float now = AI_EvalFunc_TIMEGet_C();
    const int32_t action = t.V().Get(i_Action);
    // Actions 59 and 399 count as idle; any other action restarts the 15 seconds. If the last
    // other action was seen at time 100, the menu opens at 115.
    if (action != 59 && action != 399) t.V().Set(f_LastActiveTime, now);
    if (now - t.V().Get(f_LastActiveTime) >= 15.0f)
    {
        // The frame ends here, so timers, water and pushes are left out in a frame that opens the
        // menu.
        Global_fnv_OpenInGameMenu(AI2C_RefToObject(g_Frame.global));
        return AI_Cl_CompiledDone;
    }
    RunTimers(hero, t.V());
    TrackAction5(hero, t.V());
    Water(hero);
    // A factor of 2 gives a frequency of 30 and 3 gives 45; 0 and 1 leave the frequency alone.
    if (const int32_t factor = t.V().Get(i_AnimSpeedFactor); factor > 1)
        AI_EvalFunc_ANISetFrequency_C(hero, 0, 15.0f * float(factor));
    // Runs after KeepLastFrame, so v_FrameSpeed holds the speed without this frame's push.
    ExternalPush(hero, t.V());
    return AI_Cl_CompiledDone;
}

int Kaelor_PostFrame()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    Target t(hero, "Kaelor_PostFrame");
    if (!t) return AI_Cl_CompiledDone;
    g_Frame.Refresh();
    if (t.V().Get(b_FootIK)) Kaelor_fnv_UpdateFeetIK(hero);
    if (t.V().Get(b_HandIK)) Kaelor_fnv_UpdateHandTargets(hero);
    Kaelor_fnv_UpdateGlow(hero);
    OBJ_tdst_GameObject* trail = AI2C_RefToObject(g_Frame.trail);
    // The trail follows bone 4 only while it is visible. This has to come after the behaviour, or
    // the trail would sit on the previous pose; without the bone it stays where it is.
    if (trail && !(AI_EvalFunc_SFXParticleGetFlags_C(trail) & kHiddenParticle))
    {
        if (OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(hero, 4))
        {
            MATH_tdst_Vector pos;
            AI_EvalFunc_OBJGetPos_C(bone, &pos);
            AI_EvalFunc_OBJSetPos_C(trail, &pos);
        }
    }
    Kaelor_fnv_EmitFootParticles(hero);
    Kaelor_fnv_EmitAltFormParticles(hero);
    return AI_Cl_CompiledDone;
}
