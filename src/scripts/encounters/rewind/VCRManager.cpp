// The time-rewind manager: the start of a rewind, the per-frame steering of
// its speed and the detection of its end, the rewind screen effect, the
// no-rewind window and the model's start-up.
//
// A start first asks whether the recorder could rewind at all (it holds
// stored time and records something): a start it would refuse answers 0
// and leaves the sounds, the effect and the caller's charge alone, since
// only the recorder's own stop resumes the sounds it pauses here.

#include "scripts/SCRmodelTarget.h"
#include "scripts/encounters/rewind/VCRManagerProcs.h"

#include <cmath>
#include "ai/AIcompiled.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFinput.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFrecorder.h"
#include "ai/functions/AIFsfx.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "anim/TIMErecorder.h"
#include "engine/Sound/SNDinterface.h"
#include "scripts/encounters/managers/FightManagerProcs.h"
#include "scripts/encounters/rewind/VCRManagerVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/hero/HeroProcs.h"
#include "scripts/flow/FLWaliases.h"
#include "scripts/flow/FLWinterface.h"

using namespace encounters::vcr;

namespace
{
// Runs a rewind as a start, a per-frame track and an end. VCR_Manager_fnb_StartRewind fills the
// variables, starts effect and recorder, and puts the rewind track in slot 2; that track steers
// until the recorder stops or the player lets go, then calls EndRewind, which undoes the start.
// The no-rewind window runs beside this in slot 4 and touches a rewind only through the recorder's
// stored time. The tracks reach the variables through Running, the procedures through Vcr, and
// both share one block, so mi_EffectId and mf_RewindSpeed carry over between them.
constexpr uint32_t kInterfaceKey = 0x0e00027fu, kEffectObjectKey = 0x2e004d9du;
constexpr uint32_t kRewindTrackKey = 0x0a00040du, kWindowTrackKey = 0x3200582fu, kMessageTrackKey = 0x24020a2au;
constexpr int32_t kStartSound1 = int32_t(0xf0030003u), kStartSound2 = int32_t(0xf0030001u);
constexpr int32_t kEndSound1 = int32_t(0xf0030004u), kEndSound2 = int32_t(0xf0030002u);
constexpr int32_t kVoices = 1, kEffects = 2, kPad = 0, kRewindAction = 4, kAtRest = 0x4000, kOrder = 2;
constexpr uint32_t kRewindManagerWord = 4;
constexpr float kLongest = 10.0f, kRampTime = 1.0f, kStickDead = 0.3f, kSpend = 15.0f, kLocked = 0.2f;

auto g_Keys = enemy::Keys(enemy::KeyRef{'(', kVcrKey}, enemy::KeyRef{'(', enemy::kGameStateKey},
                          enemy::KeyRef{'(', enemy::kHeroObjectKey}, enemy::KeyRef{'(', kInterfaceKey},
                          enemy::KeyRef{'(', enemy::kFightManagerKey}, enemy::KeyRef{'(', kEffectObjectKey},
                          enemy::KeyRef{'\'', kRewindTrackKey}, enemy::KeyRef{'\'', kWindowTrackKey},
                          enemy::KeyRef{'\'', kMessageTrackKey});
// Indices into g_Keys, in the order of its rows: a key added there needs its name at the same
// place here. The first six are read with Object, the last three with Function.
enum KeyIndex : size_t
{
    kSelf,
    kGameState,
    kHero,
    kInterface,
    kFightManager,
    kEffectObject,
    kRewindTrack,
    kWindowTrack,
    kMessageTrack,
};

enemy::LayoutCheck g_Check{"VCR_Manager", kVarTable, kBufferSize};

// For tracks, which already run on their own instance. The result can be invalid, so callers test
// Valid before they use a variable.
Vars Running()
{
    g_Check.Check(AI_gpst_CurrentInstance);
    return Vars(AI_gpst_CurrentInstance);
}

/// The VCR object of a procedure, made the current object; invalid without it.
struct Vcr : scripts::ModelTarget<Vars>
{
    Vcr(OBJ_tdst_GameObject* vcr, const char* procedure)
    {
        AI_tdst_Instance* instance = vcr ? AI_InstanceOfObject(vcr) : nullptr;
        if (!instance)
        {
            enemy::ReportMissing(procedure, kVcrKey);
            return;
        }
        g_Check.Check(instance);
        const Vars vars(instance);
        // Bound only with a valid block; otherwise the target stays false and the procedure
        // returns early.
        if (vars.Valid()) Bind(vcr, vars);
    }
};

/// The recorder would start a rewind: it exists, records something and
/// holds stored time.
bool RecorderCanRewind()
{
    // The no-rewind window acts on a start through this test: StartRewind does not read
    // mf_AvailableTime, but an open window keeps emptying the history asked for here.
    const CTimeRecorder* r = ENG_gpst_TimeRecorder;
    return r && r->GetEntryCount() > 0 && r->GetHistory() > 0;
}

/// Ends the effect the id names (phase 2); nothing for -1.
void EndEffect(OBJ_tdst_GameObject* self, Vars& v)
{
    const int32_t id = v.Get(mi_EffectId);
    if (id != -1) AI_EvalFunc_SFXSetInt_C(self, id, kParamPhase, 2);
    // Forgetting the id makes a second call harmless, as when message 151 comes before the
    // rewind's own end.
    v.Set(mi_EffectId, -1);
}

/// Makes a new effect in phase 1 at the current speed; its id replaces the one held.
void MakeEffect(OBJ_tdst_GameObject* self, Vars& v)
{
    const int32_t id = AI_EvalFunc_SFXCreateOnObject_C(self, kEffectType);
    v.Set(mi_EffectId, id);
    AI_EvalFunc_SFXSetInt_C(self, id, kParamMode, 0);
    AI_EvalFunc_SFXSetInt_C(self, id, kParamPhase, 1);
    // Reads mf_RewindSpeed, so a start must store its speed before it makes the effect.
    AI_EvalFunc_SFXSetFloat_C(self, id, kParamSpeed, v.Get(mf_RewindSpeed));
}

/// The first stick's deflection, capped at 1; a stick that is not finite rests.
float Deflection(const Vars& v)
{
    if (!v.Get(mb_PlayerControlled)) return 0.0f;
    MATH_tdst_Vector stick{0, 0, 0};
    AI_EvalFunc_INOGetStick0_C(kPad, &stick);
    const float m = std::sqrt(stick.x * stick.x + stick.y * stick.y + stick.z * stick.z);
    // Without this an infinite reading would be capped to 1 and count as full deflection.
    if (!std::isfinite(m)) return 0.0f;
    return m > 1.0f ? 1.0f : m;
}

// Moves the speed a fraction of the way to a target each frame. From 0.01 toward 0.7 with a 0.02 s
// frame the fraction is 0.04, giving 0.01 + 0.69 * 0.04 = 0.0376.
void Steer(OBJ_tdst_GameObject* self, Vars& v)
{
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    const float m = Deflection(v);
    float target = kRestSpeed, rate = 5.0f * dt;
    // The first second takes precedence over the stick. After it, the range above the dead zone is
    // stretched over the speeds: a deflection of 0.65 gives 0.5 + 1.5 * 0.35 / 0.7 = 1.25, and 0.3
    // or less gives 0.5.
    if (AI_EvalFunc_TIMEGet_C() - v.Get(mf_RewindStartTime) < kRampTime)
        target = kFirstSpeed, rate = 2.0f * dt;
    else if (m > kStickDead)
        target = kRestSpeed + (kFullSpeed - kRestSpeed) * (m - kStickDead) / (1.0f - kStickDead), rate = 2.0f * dt;
    // A long frame would overshoot the target: 0.3 s at rate 5 gives 1.5, which is cut to 1 and
    // lands exactly on it.
    const float t = rate < 0.0f ? 0.0f : rate > 1.0f ? 1.0f : rate;
    const float speed = v.Get(mf_RewindSpeed) + (target - v.Get(mf_RewindSpeed)) * t;
    v.Set(mf_RewindSpeed, speed);
    // Effect and recorder get the same value, so the picture keeps pace with the playback.
    AI_EvalFunc_SFXSetFloat_C(self, v.Get(mi_EffectId), kParamSpeed, speed);
    AI_EvalFunc_EVEPlayerSetSpeed_C(speed);
}

// Runs inside the rewind track. The recorder stops first, which also resumes the sounds paused at
// the start; its stored time is cleared only after that.
void EndRewind(OBJ_tdst_GameObject* self, Vars& v)
{
    AI_EvalFunc_EVEPlayerEndRewind_C();
    EndEffect(self, v);
    const float now = AI_EvalFunc_TIMEGet_C();
    v.Set(mf_RewindEndTime, now);
    v.Set(mf_LastRewindTime, now);
    AI_EvalFunc_SNDPlayForced_C(self, kEffects, kEndSound1);
    AI_EvalFunc_SNDPlayForced_C(self, kEffects, kEndSound2);
    if (v.Get(mb_ClearRecordAtEnd)) AI_EvalFunc_EVEPlayerClearTime_C();
    GameInterfaceManager_fnv_SetPowerState(g_Keys.Object(kInterface), 0);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest, 0);
    // Comes last because it clears the track this code is running in.
    AI_EvalFunc_AITrackCurClear_C();
}
}  // namespace

// ---------------------------------------------------------------- registered functions

int VCR_Manager_AvailableTimeTrack()
{
    VCR_Manager_fnv_UpdateAvailableTime(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

int VCR_Manager_RewindTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Running();
    if (!v.Valid() || v.Get(mb_RewindDone)) return AI_Cl_CompiledDone;
    Steer(self, v);
    // Only a player-controlled rewind ends on release; the others run until the recorder stops by
    // itself.
    const bool released = v.Get(mb_PlayerControlled) && !AI_EvalFunc_INOIsActionDown_C(kPad, kRewindAction);
    if (AI_EvalFunc_EVEPlayerIsActive_C() && !released) return AI_Cl_CompiledDone;
    // Set before the end runs, so that another call of this track cannot end the rewind twice.
    v.Set(mb_RewindDone, 1);
    EndRewind(self, v);
    return AI_Cl_CompiledDone;
}

int VCR_Manager_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGEnable_C(self);
    AI_EvalFunc_AISetOrder_C(self, kOrder);
    // Only reported: the set-up goes on with the object it was given.
    if (self != g_Keys.Object(kSelf)) enemy::Report("VCR_Manager_Init", "runs on another object than 0x0a000411", self);
    OBJ_tdst_GameObject* state = g_Keys.Object(kGameState);
    if (!state) enemy::ReportMissing("VCR_Manager_Init", enemy::kGameStateKey);
    enemy::SetWordOf(state, kRewindManagerWord, 1);
    // Slot 2 is left alone here; StartRewind fills it.
    if (AI_tdst_Function* f = g_Keys.Function(kWindowTrack)) AI_EvalFunc_AITrackChange_C(4, f);
    if (AI_tdst_Function* f = g_Keys.Function(kMessageTrack)) AI_EvalFunc_AITrackChange_C(0, f);
    return AI_Cl_CompiledDone;
}

// Takes back the mark that VCR_Manager_Init sets in the same word.
int VCR_ClearGameStateFlag()
{
    enemy::SetWordOf(g_Keys.Object(kGameState), kRewindManagerWord, 0);
    return AI_Cl_CompiledDone;
}

int VCR_Manager_MessageTrack()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = Running();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message* m = AI_EvalFunc_MSGTakeLast_C(self);
        // Leaving the loop on a null message keeps it from spinning on a count that does not fall.
        if (!m || !v.Valid()) break;
        const int32_t id = m->l_Id;
        // Ends the picture only; a running rewind goes on.
        if (id == 3 || id == 151) EndEffect(self, v);
        if (id == 150)
        {
            // An effect held is ended first: its id would be lost otherwise
            // and the effect left running.
            EndEffect(self, v);
            MakeEffect(self, v);
        }
    }
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- procedures

void VCR_Manager_fnb_StartRewind(OBJ_tdst_GameObject* vcr, int32_t* out, float seconds, int32_t playerControlled,
                                 int32_t clearAtEnd)
{
    *out = 0;
    Vcr c(vcr, "VCR_Manager_fnb_StartRewind");
    if (!c || AI_EvalFunc_EVEPlayerIsActive_C() || !RecorderCanRewind()) return;
    OBJ_tdst_GameObject* self = c.Obj();
    Vars& v = c.V();
    // A length above 10 is reported but still stored; 0 is stored as 10.
    if (seconds > kLongest) enemy::Report("VCR_Manager_fnb_StartRewind", "VCR_Manager : Invalid rewind time.");
    v.Set(mf_RewindLength, seconds == 0.0f ? kLongest : seconds);
    v.Set(mb_PlayerControlled, playerControlled);
    v.Set(mb_ClearRecordAtEnd, clearAtEnd);
    // Must be 0 before the track is installed, or the track would return at once and never end the
    // rewind.
    v.Set(mb_RewindDone, 0);
    SND_StopCategory(kVoices);
    // The start sounds belong to a category this pauses, so they are played after it.
    SND_PauseAllButCategory(kVoices);
    AI_EvalFunc_SNDPlay_C(self, kEffects, kStartSound1);
    AI_EvalFunc_SNDPlay_C(self, kEffects, kStartSound2);
    v.Set(mf_RewindSpeed, kStartSpeed);
    // Steer measures its first second from here.
    v.Set(mf_RewindStartTime, AI_EvalFunc_TIMEGet_C());
    AI_EvalFunc_EVEPlayerSetSpeed_C(kStartSpeed);
    VCR_Manager_fnv_StartRewindEffect(self);
    AI_EvalFunc_EVEPlayerStartRewind_C();
    if (AI_tdst_Function* f = g_Keys.Function(kRewindTrack)) AI_EvalFunc_AITrackChange_C(2, f);
    AI_EvalFunc_OBJSetDesignFlags_C(self, 0, kAtRest);
    *out = 1;
}

void VCR_Manager_fnv_StartRewindEffect(OBJ_tdst_GameObject* vcr)
{
    Vcr c(vcr, "VCR_Manager_fnv_StartRewindEffect");
    if (!c) return;
    MakeEffect(c.Obj(), c.V());
    // Set only on this path; an effect made by message 150 gets no object.
    AI_EvalFunc_SFXSetObject_C(c.Obj(), c.V().Get(mi_EffectId), kParamObject, g_Keys.Object(kEffectObject));
}

// Can shorten the window as well as widen it. The stored time is not emptied here but by the next
// update. A negative value behaves as a closed window.
void VCR_Manager_fnv_SetAvailableTime(OBJ_tdst_GameObject* vcr, float seconds)
{
    Vcr c(vcr, "VCR_Manager_fnv_SetAvailableTime");
    if (!c) return;
    Kaelor_fnv_EndSlowMotion(g_Keys.Object(kHero), 0);
    if (seconds < 0.0f) enemy::Report("VCR_Manager_fnv_SetAvailableTime", "AI VCR Error: NO Negative time available");
    c.V().Set(mf_AvailableTime, seconds);
}

void VCR_Manager_fnv_RaiseAvailableTime(OBJ_tdst_GameObject* vcr, float seconds)
{
    Vcr c(vcr, "VCR_Manager_fnv_RaiseAvailableTime");
    if (!c) return;
    Kaelor_fnv_EndSlowMotion(g_Keys.Object(kHero), 0);
    // With 3 s left, a request for 2 changes nothing and one for 5 makes it 5. The negated test
    // also turns away a value that is not a number.
    if (seconds == 0.0f || !(seconds > c.V().Get(mf_AvailableTime))) return;
    c.V().Set(mf_AvailableTime, seconds);
    AI_EvalFunc_EVEPlayerUseTime_C(kSpend);
}

// With 0.15 s left this already answers 0 unless the fight is suspended, though the update still
// empties the stored time.
void VCR_Manager_fnb_IsTimeLocked(OBJ_tdst_GameObject* vcr, int32_t* out)
{
    *out = 0;
    Vcr c(vcr, "VCR_Manager_fnb_IsTimeLocked");
    if (!c) return;
    *out = c.V().Get(mf_AvailableTime) > kLocked || Fight_Manager_fnb_IsFightSuspended(g_Keys.Object(kFightManager))
               ? 1
               : 0;
}

void VCR_Manager_fnv_UpdateAvailableTime(OBJ_tdst_GameObject* vcr)
{
    Vcr c(vcr, "VCR_Manager_fnv_UpdateAvailableTime");
    if (!c) return;
    Vars& v = c.V();
    if (!(v.Get(mf_AvailableTime) > 0.0f)) return;
    const float left = v.Get(mf_AvailableTime) - AI_EvalFunc_TIMEGetFrameTime_C();
    v.Set(mf_AvailableTime, left > 0.0f ? left : 0.0f);
    // Skipped in the frame that closes the window: 0.01 s left less a 0.02 s frame is stored as 0,
    // and recorded time may build up again.
    if (left > 0.0f) AI_EvalFunc_EVEPlayerUseTime_C(kSpend);
}
