// The hero's input track, first of its tracks each frame: test keys and
// refill sequences, the message hub, the time powers, the stick variables
// every behaviour reads, and the debug reset.
//
// Time powers, both on input 4: a short tap (under 0.3 s) starts slow
// motion for 2 power units; the time scale then falls by 2 per real second
// to 0.4 and climbs back the same way once slow motion ends (release of
// input 4, a rewind, or 10 s of real time). A 0.3 s hold asks the VCR
// manager for a rewind for one charge, in or out of slow motion.
//
// The stick: the raw stick (negated, at most length 1) rises at once; the
// smoothed one follows it back at 20 x frame time. Sectors (0 released,
// 1 forward, 2 back, 3 left, 4 right) change only when the angle lies
// strictly inside another sector, so an angle on a border keeps the sector.

#include <algorithm>
#include <cmath>

#include "ai/functions/AIFaction.h"
#include "ai/functions/AIFcolreport.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFdynrecord.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/hero/HeroAliases.h"
#include "scripts/hero/HeroCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWinterface.h"
#include "scripts/flow/FLWmenus.h"

using namespace hero;

namespace
{
// Turns pad input into the hero's shared variables and starts or ends the time powers, driven by
// Kaelor_Trk_Input. The steps talk through Vars: mb_SlowMotion picks the power branch,
// mb_RewindArmed carries a press over the frames until its hold time, and mf_TimeScale is both the
// wanted scale and the switch that keeps TimeScale running. g_Refs has to be refreshed before a
// step asks it for an object. The time scale moves before the powers are read, the raw stick is
// read before it is smoothed, and the debug reset comes last so that its state stands.
constexpr int32_t kPowerInput = 4, kPauseInput = 8, kResetInput = 10;
constexpr float kTapTime = 0.3f, kSlowMotionLimit = 10.0f, kScaleRate = 2.0f, kMinScale = 0.4f;
constexpr int32_t kPowerEffect = 26, kEffectKind = 26100, kEffectVariant = 26101;
constexpr uint32_t kDebugFlagOffset = 216, kLevelKeyOffset = 296;
constexpr uint32_t kNoPowerLevels[] = {0x0f005364u, 0x0f005363u, 0x0b0044c9u, 0x0e00016cu};

// Keeps references rather than object pointers; O() turns one into an object at each use, so no
// pointer is held from frame to frame.
struct TrackRefs
{
    enum Object
    {
        GameState,
        PauseMenu,
        Global,
        VcrManager,
        Interface,
        FightManager,
        Count
    };
    // Indexed by Object, so the keys must stay in the order of the enum; a new entry goes before
    // Count and needs its key at the same place.
    static constexpr uint32_t kKeys[Count] = {kGameStateKey, 0x0e0001f6u, kGlobalKey,
                                              0x0a000411u,   0x0e00027fu, 0x08002717u};
    AI2C_KeyCache cache;
    uint32_t refs[Count] = {};
    uint32_t hub = 0, debugFly = 0;
    void Refresh()
    {
        // While the cache answers false the references already resolved stay in use, which makes a
        // call every frame cheap.
        if (!cache.Refresh()) return;
        for (int i = 0; i < Count; ++i) refs[i] = AI_ResolveKey('(', kKeys[i]);
        hub = AI_ResolveKey('\'', 0xbb000020u);
        debugFly = AI_ResolveKey('\'', 0xbb000021u);
    }
    OBJ_tdst_GameObject* O(Object o) const { return AI2C_RefToObject(refs[o]); }
};
TrackRefs g_Refs;

float InputTrackNow()
{
    return AI_EvalFunc_TIMEGet_C();
}

bool DebugFlag()
{
    return WordOfObject(g_Refs.O(TrackRefs::GameState), kDebugFlagOffset) != 0;
}

int32_t Pressed(OBJ_tdst_GameObject* hero, Vars& v, int32_t action)
{
    // Starts at 0, so a call that writes no answer reads as not pressed.
    int32_t out = 0;
    Kaelor_fn_bInputJustPressed(hero, &out, v.Get(mi_PadIndex), action);
    return out;
}

void Sound(OBJ_tdst_GameObject* hero, uint32_t key, bool forced)
{
    if (forced) AI_EvalFunc_SNDPlayForced_C(hero, 2, int32_t(key));
    else AI_EvalFunc_SNDPlay_C(hero, 2, int32_t(key));
}

void ParamFade(float value, float seconds)
{
    AI_EvalFunc_SNDStartParamFade_C(value, seconds);
}

/// A new power effect on the hero with its two parameters (the effect
/// type's two integers); answers its id.
int32_t PowerEffect(OBJ_tdst_GameObject* hero, int32_t kind, int32_t variant)
{
    const int32_t id = AI_EvalFunc_SFXCreateOnObject_C(hero, kPowerEffect);
    AI_EvalFunc_SFXSetInt_C(hero, id, kEffectKind, kind);
    AI_EvalFunc_SFXSetInt_C(hero, id, kEffectVariant, variant);
    return id;
}

// Sets the variable and the engine's scale together. TimeScale steps from the variable but divides
// by the engine's scale, so the two have to agree.
void ApplyScale(Vars& v, float scale)
{
    v.Set(mf_TimeScale, scale);
    AI_EvalFunc_TIMESetScale_C(scale);
}

// ---------------------------------------------------------------- start of the frame

void SpecialGround(OBJ_tdst_GameObject* hero, Vars& v)
{
    // The flag is renewed every frame, while the time is written only on a match and so keeps the
    // last moment on such ground after the hero has left it.
    v.Set(mb_SpecialGround, 0);
    if (AI_EvalFunc_COLReportExists_C(hero, 64) && AI_EvalFunc_COLGetReportMaterialId_C(hero, 64) == 53)
    {
        v.Set(mb_SpecialGround, 1);
        v.Set(mf_SpecialGroundTime, InputTrackNow());
    }
}

void StillFrames(OBJ_tdst_GameObject* hero, Vars& v)
{
    MATH_tdst_Vector pos;
    AI_EvalFunc_OBJGetPos_C(hero, &pos);
    const MATH_tdst_Vector prev = v.Get(mv_PrevPos);
    // Counts frames in a row within 0.01 of the previous position; one larger move sets the count
    // back to 0.
    v.Set(mi_StillFrames, AI_EvalFunc_MATHEqualVectorEps_C(&pos, &prev, 0.01f) ? v.Get(mi_StillFrames) + 1 : 0);
}

/// The time scale moves toward 0.4 during slow motion and back to 1 after,
/// by 2 per real second.
void TimeScale(Vars& v)
{
    // At a scale of 1 there is nothing to do. StartSlowMotion opens this gate by writing 0.99, and
    // the clamp below closes it again once the climb reaches 1.
    if (!(v.Get(mf_TimeScale) < 1.0f)) return;
    const float scale = AI_EvalFunc_TIMEGetScale_C();
    // Divides the scale out of the frame time to get real seconds: 0.008 at scale 0.5 is 0.016
    // real seconds, a step of 0.032. A scale of 0 gives no step instead of a division by zero.
    const float real = scale > 0.0f ? AI_EvalFunc_TIMEGetFrameTime_C() / scale : 0.0f;
    float target = v.Get(mf_TimeScale);
    if (!v.Get(mb_SlowMotion)) target += kScaleRate * real;
    else
    {
        target -= kScaleRate * real;
        // Capped at exactly the limit, so the "less than" test in PowersInSlowMotion fails as soon
        // as the 10 seconds are used up.
        v.Set(mf_SlowMotionTime, std::min(v.Get(mf_SlowMotionTime) + real, kSlowMotionLimit));
    }
    ApplyScale(v, std::clamp(target, kMinScale, 1.0f));
}

// ---------------------------------------------------------------- powers

bool PowersAllowed(Vars& v)
{
    if (!v.Get(mb_PowerAbility)) return false;
    if (Fight_Manager_fnb_IsSlowMotion(g_Refs.O(TrackRefs::FightManager))) return false;
    const uint32_t level = uint32_t(WordOfObject(g_Refs.O(TrackRefs::GameState), kLevelKeyOffset));
    if (std::find(std::begin(kNoPowerLevels), std::end(kNoPowerLevels), level) != std::end(kNoPowerLevels))
        return false;
    const int32_t sub = v.Get(mi_BhvSubState);
    if (sub == 2103 || sub == 2104 || AI_EvalFunc_EVEPlayerIsActive_C()) return false;
    return AI_EvalFunc_EVEPlayerGetTimeFraction_C() > 0.01f;
}

/// Arms on a press of input 4; once armed, 0.3 s after the press (input 4
/// still held when asked) disarms and answers true.
bool RewindDue(OBJ_tdst_GameObject* hero, Vars& v, bool needHeld)
{
    // The press is remembered because the hold time passes many frames later, when the input no
    // longer counts as just pressed.
    if (Pressed(hero, v, kPowerInput)) v.Set(mb_RewindArmed, 1);
    if (!v.Get(mb_RewindArmed)) return false;
    int32_t held = 1;
    // A short press can leave the flag armed, for instance when there are too few power units for
    // slow motion. The held test keeps such a press from turning into a rewind 0.3 s later.
    if (needHeld) Kaelor_fn_bInputDown(hero, &held, v.Get(mi_PadIndex), kPowerInput);
    float pressed = 0.0f;
    Global_fn_fGetButtonPressTime(g_Refs.O(TrackRefs::Global), &pressed, v.Get(mi_PadIndex), kPowerInput);
    if (!held || !AI_EvalFunc_TIMEElapsed_C(pressed, kTapTime)) return false;
    // Disarmed before the caller acts, so one hold gives one request even if the rewind is
    // refused.
    v.Set(mb_RewindArmed, 0);
    return true;
}

/// Asks for a rewind; on its start a charge is spent.
bool StartRewind(OBJ_tdst_GameObject* hero, Vars& v)
{
    int32_t started = 0;
    VCR_Manager_fnb_StartRewind(g_Refs.O(TrackRefs::VcrManager), &started, 0, 1, 0);
    if (!started) return false;
    v.Set(mi_RewindCharges, v.Get(mi_RewindCharges) - 1);
    GameInterfaceManager_fnv_Update(g_Refs.O(TrackRefs::Interface), 3);
    Sound(hero, 0xf00f0011u, true);
    return true;
}

// Needs at least 2 power units, which PowersIdle checks first.
void StartSlowMotion(OBJ_tdst_GameObject* hero, Vars& v)
{
    // The tap that starts slow motion also armed the rewind. Left armed, it would count as due 0.3
    // s after that press, because in slow motion the input need not be held.
    v.Set(mb_RewindArmed, 0);
    v.Set(mi_PowerUnits, v.Get(mi_PowerUnits) - 2);
    v.Set(mf_SlowMotionStart, InputTrackNow());
    v.Set(mb_SlowMotion, 1);
    // Just below 1, so that TimeScale takes over from the next frame; from here the fall to 0.4
    // takes about 0.3 real seconds.
    v.Set(mf_TimeScale, 0.99f);
    v.Set(mf_SlowMotionTime, 0.0f);
    GameInterfaceManager_fnv_SetDisplayState(g_Refs.O(TrackRefs::Interface), 1);
    Fight_Manager_fnv_SetSlowMotion(g_Refs.O(TrackRefs::FightManager), hero, 1);
    Sound(hero, 0xf0030005u, false);
    Sound(hero, 0xf00e0008u, false);
    ParamFade(0.75f, 0.5f);
    // The id is kept so that EndSlowMotion can reach the same effect.
    v.Set(mi_SlowMotionEffect, PowerEffect(hero, 1, 1));
}

void PowersIdle(OBJ_tdst_GameObject* hero, Vars& v)
{
    const int32_t state = v.Get(mi_BhvState), sub = v.Get(mi_BhvSubState);
    const bool busySub = sub == 1107 || sub == 1103;
    // RewindDue stands last in the condition, so a press made in one of the barred states does not
    // arm the rewind.
    if (!busySub && state != 23 && state != 1 && RewindDue(hero, v, true))
    {
        // No charge left: the effect is the only answer, and it comes once per hold because
        // RewindDue has already disarmed.
        if (v.Get(mi_RewindCharges) < 1) PowerEffect(hero, 5, 0);
        else if (StartRewind(hero, v))
        {
            v.Set(mb_SlowMotion, 0);
            v.Set(mf_TimeScale, 1.0f);
        }
    }
    // State 21 bars slow motion but not the rewind above.
    if (busySub || state == 21 || state == 23 || state == 1) return;
    int32_t released = 0, tap = 0;
    Kaelor_fn_bInputJustReleased(hero, &released, v.Get(mi_PadIndex), kPowerInput);
    // The length of the press is known only on release: let go after 0.2 s it is a tap, after 0.4
    // s it is not, and the rewind was already asked for at 0.3 s.
    if (released) Kaelor_fnb_ActionPressedWithin(hero, &tap, v.Get(mi_PadIndex), kPowerInput, kTapTime);
    if (!tap) return;
    if (v.Get(mi_PowerUnits) < 2) PowerEffect(hero, 5, 1);
    else StartSlowMotion(hero, v);
}

/// Slow motion off: interface and fight manager told, the effect let go.
void EndSlowMotion(OBJ_tdst_GameObject* hero, Vars& v)
{
    v.Set(mb_SlowMotion, 0);
    GameInterfaceManager_fnv_SetDisplayState(g_Refs.O(TrackRefs::Interface), 0);
    Fight_Manager_fnv_SetSlowMotion(g_Refs.O(TrackRefs::FightManager), hero, 0);
    const int32_t effect = v.Get(mi_SlowMotionEffect);
    if (effect != -1) AI_EvalFunc_SFXSetInt_C(hero, effect, kEffectKind, 2);
}

void PowersInSlowMotion(OBJ_tdst_GameObject* hero, Vars& v)
{
    // Arms here as well because without a charge RewindDue is not called at all.
    if (Pressed(hero, v, kPowerInput)) v.Set(mb_RewindArmed, 1);
    if (v.Get(mi_RewindCharges) > 0 && RewindDue(hero, v, false))
    {
        // Past the hold time the release test waits, whether or not the
        // rewind starts.
        if (!StartRewind(hero, v)) return;
        EndSlowMotion(hero, v);
        // A rewind starts at full speed with no climb; with the variable at 1, TimeScale stays
        // idle from the next frame.
        ApplyScale(v, 1.0f);
        ParamFade(1.0f, 0.0f);
        Sound(hero, 0xf00e0009u, true);
        return;
    }
    int32_t released = 0;
    Kaelor_fn_bInputJustReleased(hero, &released, v.Get(mi_PadIndex), kPowerInput);
    // The release that started slow motion was used up in PowersIdle, so it takes the release of a
    // later press to end it. Slow motion thus runs on with the input up.
    if (v.Get(mf_SlowMotionTime) < kSlowMotionLimit && !released) return;
    EndSlowMotion(hero, v);
    // The press that led to this release armed the rewind; cleared here, it cannot carry over into
    // PowersIdle.
    v.Set(mb_RewindArmed, 0);
    ParamFade(1.0f, 0.5f);
    Sound(hero, 0xf00e0009u, false);
    VCR_Manager_fnv_RaiseAvailableTime(g_Refs.O(TrackRefs::VcrManager), 0.65f);
    v.Set(mi_SlowMotionEffect, -1);
}

// ---------------------------------------------------------------- stick

/// Sector of an angle: 1 forward, 2 back, 3 left, 4 right; 0 on a border.
int32_t SectorOf(float angle)
{
    constexpr float kQuarter = 0.785398f, kThreeQuarters = 2.356194f;
    // Angles are in radians with 0 straight ahead and negative to the left: -1.0 gives 3, 1.0
    // gives 4 and 2.5 gives 2. Exactly 0.785398 fails every test and gives 0, as does a NaN.
    const float a = std::fabs(angle);
    if (a < kQuarter) return 1;
    if (a > kThreeQuarters) return 2;
    if (a > kQuarter && a < kThreeQuarters) return angle < 0 ? 3 : 4;
    return 0;
}

// The sector history, its times and mv_StickSmooth are not touched, so they outlast a spell of
// disabled input.
void ClearStick(Vars& v)
{
    v.Set(mv_StickRaw, {0, 0, 0});
    v.Set(mv_Stick, {0, 0, 0});
    for (auto f : {mf_StickMagnitudeRaw, mf_StickMagnitude, mf_StickRelAngle, mf_StickAngle, mf_StickPadAngle})
        v.Set(f, 0.0f);
    v.Set(mi_StickSector, 0);
    v.Set(mi_StickPadSector, 0);
}

/// The pad's first stick negated, at most length 1; a non-finite component
/// reads as rest.
void ReadRawStick(Vars& v)
{
    MATH_tdst_Vector s;
    AI_EvalFunc_INOGetStick0_C(v.Get(mi_PadIndex), &s);
    // Tested before the length is taken, because a NaN length would pass the "greater than 1" test
    // unnoticed and spread into the smoothed stick.
    if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z)) s = {0, 0, 0};
    MATH_NegVector(&s, &s);
    float norm = MATH_f_NormVector(&s);
    // Scales a diagonal back to the unit circle: (1, 1) has length 1.414 and becomes about (0.707,
    // 0.707). The direction is kept.
    if (norm > 1.0f)
    {
        MATH_ScaleEqualVector(&s, 1.0f / norm);
        norm = 1.0f;
    }
    v.Set(mv_StickRaw, s);
    v.Set(mf_StickMagnitudeRaw, norm);
}

void SmoothStick(Vars& v)
{
    const MATH_tdst_Vector raw = v.Get(mv_StickRaw), prev = v.Get(mv_PrevStickSmooth);
    MATH_tdst_Vector smooth = raw;
    // Only a growing tilt is taken over at once. An equal length counts as not rising, so turning
    // a fully tilted stick is smoothed too.
    if (!(v.Get(mf_StickMagnitudeRaw) > v.Get(mf_PrevStickMagnitudeRaw)))
    {
        const float t = 20.0f * AI_EvalFunc_TIMEGetFrameTime_C();
        // Above the third gait threshold directions are blended, below it the plain vectors. With
        // a frame time of 0.016 the blend factor is 0.32.
        smooth = v.Get(mf_StickMagnitudeRaw) > v.Get(maf_GaitThresholds[2])
                     ? AI_EvalFunc_MATHBlendDirections_C(&prev, &raw, t)
                     : AI_EvalFunc_MATHBlendVector_C(&prev, &raw, t);
    }
    v.Set(mv_StickSmooth, smooth);
    v.Set(mf_StickSmoothMagnitude, MATH_f_NormVector(&smooth));
    v.Set(mv_Stick, smooth);
    v.Set(mf_StickMagnitude, MATH_f_NormVector(&smooth));
}

// Does nothing on a border or within the current sector, so times and history move only on a real
// entry.
void EnterSector(Vars& v, float angle)
{
    const int32_t sector = SectorOf(angle);
    if (sector == 0 || sector == v.Get(mi_StickSector)) return;
    v.Set(maf_StickSectorTimes[1], v.Get(maf_StickSectorTimes[0]));
    v.Set(maf_StickSectorTimes[0], InputTrackNow());
    // Taken from mi_LastStickSector because mi_StickSector drops to 0 on release. Forward,
    // release, left gives previous 1 and last 3; forward, release, forward counts as a new entry
    // with both at 1.
    v.Set(mi_PrevStickSector, v.Get(mi_LastStickSector));
    v.Set(mi_LastStickSector, sector);
    v.Set(mi_StickSector, sector);
    v.Set(mf_StickSectorAngle, angle);
}

// Expects the previous frame's values in the mf_Prev and mv_Prev variables; they are read here and
// in SmoothStick but not written.
void Stick(OBJ_tdst_GameObject* hero, Vars& v)
{
    if (!v.Get(mb_InputEnabled))
    {
        ClearStick(v);
        return;
    }
    ReadRawStick(v);
    SmoothStick(v);
    float angle = 0.0f;
    Kaelor_fn_GetStickAngle(hero, &angle, 0);
    v.Set(mf_StickRelAngle, angle);
    Kaelor_fn_GetStickAngle(hero, &angle, 1);
    v.Set(mf_StickAngle, angle);
    // A tilt of 0.25 or less counts as released. The release time is stamped only on the frame
    // that crosses the limit, and the stick vectors keep their values.
    if (v.Get(mf_StickMagnitudeRaw) <= 0.25f)
    {
        if (v.Get(mf_PrevStickMagnitudeRaw) > 0.25f) v.Set(mf_StickReleaseTime, InputTrackNow());
        v.Set(mi_StickSector, 0);
        v.Set(mi_StickPadSector, 0);
        return;
    }
    EnterSector(v, v.Get(mf_StickRelAngle));
    // The raw stick is stored negated, so a pad reading of (0, 1, 0) became (0, -1, 0). Measured
    // from that same vector its angle is 0, which is sector 1.
    const MATH_tdst_Vector back{0, -1, 0}, z{0, 0, 1}, raw = v.Get(mv_StickRaw);
    const float padAngle = AI_EvalFunc_MATHSignedAngle_C(&back, &raw, &z);
    v.Set(mf_StickPadAngle, padAngle);
    const int32_t padSector = SectorOf(padAngle);
    if (padSector != 0 && padSector != v.Get(mi_StickPadSector))
    {
        v.Set(mi_StickPadSector, padSector);
        v.Set(mf_StickPadSectorTime, InputTrackNow());
    }
}

// ---------------------------------------------------------------- debug reset

void ResetHeroBody(OBJ_tdst_GameObject* hero)
{
    const MATH_tdst_Vector none{0, 0, 0};
    Kaelor_fn_SetCameraFocusPoint(hero, &none);
    Kaelor_SetupZde(hero, 0);
    Kaelor_fn_SnapSword(hero, 0, 3);
    Kaelor_fn_SetWeaponActivation(hero, -1, 0);
    Kaelor_fn_SetWeaponModifierActivation(hero, -1, 0);
    Kaelor_fnv_SetDefaultZoneCenters(hero);
    Kaelor_fnv_SetFootIK(hero, 0, -1.0, 0);
    Kaelor_fnv_StartHandTargets(hero, 0, -1.0);
    AI_EvalFunc_OBJDetachFromFather_C(hero);
    AI_EvalFunc_COLChangeActiveZones_C(hero, 0, int32_t(0xffffffffu));
    AI_EvalFunc_COLChangeActiveCobs_C(hero, 0, int32_t(0xffffffffu));
    AI_EvalFunc_DYNChangeFlags_C(hero, 0, 0x40000000);
}

void RefillForDebug(OBJ_tdst_GameObject* hero, Vars& v)
{
    int32_t held = 0;
    Kaelor_fn_bInputDown(hero, &held, v.Get(mi_PadIndex), 0);
    // Raises the maximum before life is filled from it; without input 0 held, life is filled to
    // the present maximum.
    if (held) v.Set(mi_MaxLife, 250);
    v.Set(mi_Life, v.Get(mi_MaxLife));
    if (!v.Get(mb_PowerAbility)) return;
    Kaelor_fn_bInputDown(hero, &held, v.Get(mi_PadIndex), 1);
    if (held) v.Set(mi_MaxRewindCharges, 10);
    v.Set(mi_RewindCharges, v.Get(mi_MaxRewindCharges));
    // Two units for each charge, so 10 charges give 20 units, enough for ten starts of slow
    // motion.
    v.Set(mi_MaxPowerUnits, 2 * v.Get(mi_MaxRewindCharges));
    v.Set(mi_PowerUnits, v.Get(mi_MaxPowerUnits));
    v.Set(mi_PowerGauge, 0);
}

void DebugReset(OBJ_tdst_GameObject* hero, Vars& v)
{
    // State 1 is the one entered below, so a further press while in it does not reset again.
    if (!DebugFlag() || !v.Get(mb_Active) || v.Get(mi_BhvState) == 1 || !Pressed(hero, v, kResetInput)) return;
    ResetHeroBody(hero);
    RefillForDebug(hero, v);
    v.Set(mb_TrapHandled, 0);
    v.Set(mo_HeldObject, 0u);
    GameInterfaceManager_fnv_Refresh(g_Refs.O(TrackRefs::Interface), 1);
    ApplyScale(v, 1.0f);
    v.Set(mi_BhvState, 1);
    v.Set(mi_BhvSubState, 1050);
    v.Set(mb_DebugFlyEntered, 1);
    if (!AI_EvalFunc_EVEPlayerIsStarting_C())
    {
        VCR_Manager_fnv_RaiseAvailableTime(g_Refs.O(TrackRefs::VcrManager), 0.25f);
        AI_EvalFunc_EVEPlayerStart_C();
    }
    AI_EvalFunc_ACTSetAction_C(hero, 21);
    // Track 2 is handed over last, after state, action and time scale are in place for the new
    // function.
    AI_EvalFunc_AITrackChange_C(2, AI_ValueToFunction(g_Refs.debugFly));
}
}  // namespace

void Kaelor_fn_FrameCounter(OBJ_tdst_GameObject* obj)
{
    Target t(obj, "Kaelor_fn_FrameCounter");
    if (t) t.V().Set(mi_FrameCounter, t.V().Get(mi_FrameCounter) + 1);
}

int Kaelor_Trk_Input()
{
    OBJ_tdst_GameObject* hero = AI_gpst_CurrentGameObject;
    if (!IsHero(hero)) return AI_Cl_CompiledDone;
    Vars v = CurrentVars();
    g_Refs.Refresh();
    Kaelor_fn_FrameCounter(hero);
    int32_t acted = 0;
    Kaelor_fn_DebugKeys(hero, &acted);
    Kaelor_fn_CheckCodeSequences(hero);
    if (DebugFlag() && AI_EvalFunc_INOIsActionJustPressed_C(v.Get(mi_PadIndex), kPauseInput))
        InGameMenu_fnv_Pause(g_Refs.O(TrackRefs::PauseMenu));
    SpecialGround(hero, v);
    StillFrames(hero, v);
    // Cleared before the hub runs, so bits raised during the hub are not wiped.
    v.Set(mi_ContactEventBits, 0);
    const int32_t hub = AI_EvalFunc_AIExecute_C(AI_ValueToFunction(g_Refs.hub));
    // Another result than done is passed on at once; time scale, powers, stick and debug reset are
    // then skipped for this call.
    if (hub != AI_Cl_CompiledDone) return hub;
    // Runs before the powers, so the limit test sees this frame's slow motion time, and slow
    // motion started below first lowers the scale on the next frame.
    TimeScale(v);
    if (!v.Get(mb_SlowMotion))
    {
        if (PowersAllowed(v)) PowersIdle(hero, v);
    }
    else PowersInSlowMotion(hero, v);
    // Written every frame, so the variable falls back to 0 when the action gives no such key.
    int32_t notified = 0;
    if (AI_EvalFunc_ACTTestNextItemKey_C(hero, 0x800)) Kaelor_fn_NotifyNearbyObjects(hero, &notified, 0xc0, 0);
    v.Set(mi_NearbyNotified, notified);
    Stick(hero, v);
    AI_EvalFunc_DYNChangeFlags_C(hero, 0x800000, 0);
    DebugReset(hero, v);
    return AI_Cl_CompiledDone;
}
