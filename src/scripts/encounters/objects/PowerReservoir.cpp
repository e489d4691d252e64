// The power reservoir's model: start, initialisation and set-up, the float
// and size pulse, the kind-2 fade-in and dissolve with its effect objects,
// the layer cycle of the other kinds, messages, draws and saving.

#include "scripts/encounters/objects/PowerReservoirProcs.h"

#include <algorithm>
#include <cmath>

#include "ai/AIcompiled.h"
#include "ai/AIfactory.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFfactory.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "scripts/camera/CAMprocs.h"
#include "scripts/encounters/objects/MechanismCommon.h"
#include "scripts/encounters/objects/ObjectTarget.h"
#include "scripts/encounters/objects/PowerReservoirVars.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/objects/IOManagerProcs.h"
#include "scripts/objects/IOtrace.h"

using namespace objects::reservoir;
namespace mech = encounters::mechanisms;

namespace
{
// Runs a floating power source from placement to removal, and answers the procedures through which
// other models read and drain it. Slot 0 holds the message track; slot 2 moves from set-up to the
// fade-in and, for kind 2, on through the dissolve to the wait before removal. mf_UsedTime ties
// these together: zero means unused, anything else blocks a second use, serves as the clock of the
// current phase and decides what is saved. Init must run before Start, because it zeroes the
// mf_UsedTime that Start may restore from the saved record.
constexpr const char* kModel = "IO_PowerReservoir";
constexpr uint32_t kMessageTrackKey = 0x320000dau, kWaitRemoveKey = 0x3300012eu, kRemovalKey = 0x32001167u,
                   kFadeKey = 0x330007a0u, kDissolveKey = 0x24017af8u, kCameraManagerKey = 0xb60024edu;
constexpr int32_t kIoType = 12, kAtRest = 0x4000, kUsed = 215, kUsedNotice = 223;
constexpr int32_t kEmittersOn = 1, kBurstPlaced = 2, kStopFlag = 0x40000, kBurstStopFlag = 64;
constexpr int32_t kStrandsKey = -3;
constexpr float kDissolveRate = 0.4f, kFadeSeconds = 3.0f, kLayerStep = 0.5f, kRemoveAfter = 2.0f;

// KeyIndex names these entries by position, so both lists must change together; the last five are
// the effect templates, reached as kFxTemplate0 + 0 to 4.
auto g_Keys = enemy::Keys(enemy::KeyRef{'\'', kMessageTrackKey}, enemy::KeyRef{'\'', kWaitRemoveKey},
                          enemy::KeyRef{'\'', kRemovalKey}, enemy::KeyRef{'\'', kFadeKey},
                          enemy::KeyRef{'\'', kDissolveKey}, enemy::KeyRef{'(', kCameraManagerKey},
                          enemy::KeyRef{'(', 0x2e00520bu}, enemy::KeyRef{'(', 0x2e0069afu},
                          enemy::KeyRef{'(', 0x2e0069aeu}, enemy::KeyRef{'(', 0x2e004bf6u},
                          enemy::KeyRef{'(', 0x24017b06u});
enum KeyIndex : size_t
{
    kMessageTrack,
    kWaitRemove,
    kRemoval,
    kFade,
    kDissolve,
    kCameraManager,
    kFxTemplate0,
};

enemy::LayoutCheck g_Check{kModel, kVarTable, kBufferSize};

/// The reservoir of a procedure, made the current object; invalid without
/// one or for an object of another model.
struct Reservoir : objects::ObjectTarget<Vars>
{
    explicit Reservoir(OBJ_tdst_GameObject* object)
        : ObjectTarget(object, g_Keys.Function(kMessageTrack), g_Check, kModel, "not a power reservoir")
    {
    }
};

OBJ_tdst_GameObject* Fx(const Vars& v, int32_t i)
{
    // A zero reference marks an empty effect slot and answers null, which the callers test before
    // using the object.
    const uint32_t ref = v.Get(mao_Fx, i);
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

void Unregister(OBJ_tdst_GameObject* self, bool onlyWhenOpen)
{
    // With onlyWhenOpen the object is left registered while the registry is not open; message 111
    // and the end of the dissolve pass false and remove it regardless.
    OBJ_tdst_GameObject* registry = mech::Registry();
    if (!registry || (onlyWhenOpen && !mech::RegistryOpen())) return;
    IO_Manager_fnv_RemoveObject(registry, kIoType, self);
}

void SetParam(OBJ_tdst_GameObject* body, int32_t n, float value)
{
    // A missing body is skipped here, so the fade and dissolve code can pass Fx(v, 0) without a
    // test of its own.
    if (body) AI_EvalFunc_MDF23SetParam_C(body, kStrandsKey, n, value);
}

void SetColour(OBJ_tdst_GameObject* body, int32_t n, int32_t value)
{
    if (body) AI_EvalFunc_MDF23SetColor_C(body, kStrandsKey, n, value);
}

/// The colour (r, g, b) with alpha a x 255-scaled: bytes in that order.
int32_t Colour(int32_t r, int32_t g, int32_t b, float alpha)
{
    // The alpha arrives already scaled and is truncated, not rounded: 0.3 x 128 = 38.4 gives 38.
    return AI_EvalFunc_MATColorFromBytes_C(r, g, b, int32_t(alpha));
}

/// Stop flag of emitters [1..3] (0x40000) and of the burst emitter [4] (64).
void EmittersStop(const Vars& v, bool set)
{
    for (int32_t i = 1; i <= 4; ++i)
        if (OBJ_tdst_GameObject* e = Fx(v, i))
        {
            const int32_t flag = i == 4 ? kBurstStopFlag : kStopFlag;
            AI_EvalFunc_SFXParticleSetFlags_C(e, set ? flag : 0, set ? 0 : flag);
        }
}

void DuplicateEffects(OBJ_tdst_GameObject* self, Vars& v)
{
    // Setup must have stored mv_FloatBase before this call, since the copies are created at that
    // point.
    const MATH_tdst_Vector base = v.Get(mv_FloatBase);
    for (int32_t i = 0; i < kEffects; ++i)
    {
        OBJ_tdst_GameObject* copy = nullptr;
        // A missing template is reported and the loop goes on, so the remaining effects are still
        // created.
        if (OBJ_tdst_GameObject* source = g_Keys.Object(kFxTemplate0 + size_t(i)))
            copy = AI_EvalFunc_OBJDuplicate_C(source, &base, self);
        else
            enemy::ReportMissing(kModel, 0);
        if (copy) AI_EvalFunc_OBJResetWorld_C(copy);
        v.Set(mao_Fx, i, enemy::RefOf(copy));
    }
    OBJ_tdst_GameObject* body = Fx(v, 0);
    SetParam(body, 10, 1.0f);
    // The body starts with parameters 0, 3 and 4 and both colours at zero; the fade track raises
    // them from there.
    for (int32_t n : {0, 3, 4}) SetParam(body, n, 0.0f);
    SetColour(body, 2, 0);
    SetColour(body, 0, 0);
    for (int32_t i = 1; i <= 4; ++i)
        if (OBJ_tdst_GameObject* e = Fx(v, i)) AI_EvalFunc_SFXParticleMakeUnique_C(e);
    EmittersStop(v, false);
    if (OBJ_tdst_GameObject* burst = Fx(v, 4))
    {
        AI_EvalFunc_SFXParticleSetSourceObject_C(burst, burst);
        AI_EvalFunc_SFXParticleSetParam_C(burst, 23, base.z - 0.16f);
    }
}

/// The dissolve's last phase: the body fades out and the burst emitter
/// rises once from the reservoir's place.
void DissolveOut(OBJ_tdst_GameObject* self, Vars& v, float c)
{
    OBJ_tdst_GameObject* body = Fx(v, 0);
    // Falls from 1 at c = 0.6 to 0 at c = 0.8, so the body is gone half a second before the
    // dissolve ends. At c = 0.7, e is 0.5: the alphas are 64 and 100, and parameter 1 is 6.
    const float e = 1.0f - (c - 0.6f) * 5.0f;
    if (e > 0.0f)
    {
        SetColour(body, 0, Colour(176, 168, 146, e * 128.0f));
        SetColour(body, 2, Colour(176, 168, 146, e * 200.0f));
        SetParam(body, 0, e * 5.232796f);
        SetParam(body, 1, e * 12.0f);
    }
    else
    {
        SetColour(body, 2, 0);
        SetColour(body, 0, 0);
    }
    OBJ_tdst_GameObject* burst = Fx(v, 4);
    // The bit is set even when there is no burst emitter, so placement is tried once per set-up;
    // Setup clears it.
    if (!(v.Get(mi_FxBits) & kBurstPlaced))
    {
        v.Set(mi_FxBits, v.Get(mi_FxBits) | kBurstPlaced);
        if (burst)
        {
            AI_EvalFunc_SFXParticleSetFlags_C(burst, kStopFlag, 0);
            // Fixed world axes are passed, so the burst takes the reservoir's position but not its
            // rotation.
            const MATH_tdst_Vector at = enemy::PosOf(self), i{1, 0, 0}, j{0, 1, 0}, k{0, 0, 1};
            AI_EvalFunc_SFXParticleSetMatrix_C(burst, &at, &i, &j, &k);
            AI_EvalFunc_SFXParticleSetParam_C(burst, 32, 1.0f);
            AI_EvalFunc_SFXParticleSetParam_C(burst, 33, 0.0f);
            AI_EvalFunc_SFXParticleSetParam_C(burst, 34, 0.2f);
            AI_EvalFunc_SFXParticleUpdateEmitters_C(burst);
        }
    }
    // Grows on every pass from 0 at c = 0.6 towards 1.2 at c = 1 (0.3 at c = 0.7), replacing the
    // starting zero written when the burst was placed.
    if (burst) AI_EvalFunc_SFXParticleSetParam_C(burst, 33, (c - 0.6f) * 3.0f);
}

/// The removal's work (row 817, and row 816 when its wait is over):
/// answers a status other than 1000 when a destruction ended the caller.
int32_t Remove(OBJ_tdst_GameObject* self, Vars& v)
{
    // The state is saved first, while the reservoir's variables are still there to be read.
    IO_PowerReservoir_fnv_SaveState(self);
    Unregister(self, true);
    for (int32_t i = 0; i < kEffects; ++i)
    {
        OBJ_tdst_GameObject* e = Fx(v, i);
        if (!e) continue;
        // The slot is emptied before the destruction, so a later call, such as the removal event
        // after the timed removal, does not find the same object again.
        v.Set(mao_Fx, i, 0u);
        const int32_t status = AI_EvalFunc_OBJ_Destroy_C(e);
        // A status other than done must go straight back to the engine; the remaining effects are
        // then left for another call.
        if (status != AI_Cl_CompiledDone) return status;
    }
    return AI_Cl_CompiledDone;
}

void OnUsed(OBJ_tdst_GameObject* self, Vars& v)
{
    // The caller has checked that this is an unused kind 2. From here the reservoir leaves the
    // registry and slot 2 passes to the dissolve, replacing a fade-in that may still be running.
    Unregister(self, true);
    for (int32_t i = 0; i < kEffects; ++i)
    {
        OBJ_tdst_GameObject* e = Fx(v, i);
        if (e && OBJ_b_TestIdentityFlag(e, OBJ_C_IdentityFlag_ExtendedObject)) AI_EvalFunc_MDFDisable_C(e, 15, -1, 1);
    }
    objects::IO_TraceWord(self, kModel, "mf_UsedTime", v.Get(mf_UsedTime), mech::Now());
    // Set before the track change because the dissolve measures its progress from this time; being
    // non-zero, it also turns away further use messages.
    v.Set(mf_UsedTime, mech::Now());
    if (AI_tdst_Function* f = g_Keys.Function(kDissolve)) AI_EvalFunc_AITrackChange_C(2, f);
    else enemy::ReportMissing(kModel, kDissolveKey);
}

void Relay(OBJ_tdst_GameObject* self, const Vars& v, int32_t code)
{
    // Without a zone object nothing is sent. Otherwise the activate or deactivate code is passed
    // on unchanged, and the camera manager is told of the zone in both cases.
    OBJ_tdst_GameObject* zone = v.Object(mo_ZoneObject);
    if (!zone) return;
    mech::SendTo(kModel, zone, mech::Message(self, mech::kEventId, code));
    CAM_Manager_fnv_SelectZoneObject(g_Keys.Object(kCameraManager), zone, 0);
}
}  // namespace

// ---------------------------------------------------------------- procedures

void IO_PowerReservoir_fnf_GetAmount(OBJ_tdst_GameObject* reservoir, float* out)
{
    // Kind 1 answers -1 until it is drained, so callers must treat -1 as a marker and not as a
    // quantity.
    Reservoir r(reservoir);
    *out = r ? r.V().Get(mf_Amount) : 0.0f;
}

void IO_PowerReservoir_fnf_GetKind(OBJ_tdst_GameObject* reservoir, float* out)
{
    // An object that is not a reservoir answers 0, which cannot be told apart from a real kind 0.
    Reservoir r(reservoir);
    *out = r ? float(r.V().Get(mi_Kind)) : 0.0f;
}

void IO_PowerReservoir_fni_GetClaimed(OBJ_tdst_GameObject* reservoir, int32_t* out)
{
    Reservoir r(reservoir);
    *out = r ? r.V().Get(mb_Claimed) : 0;
}

void IO_PowerReservoir_fnf_Take(OBJ_tdst_GameObject* reservoir, float* out, float wanted)
{
    *out = 0.0f;
    Reservoir r(reservoir);
    // mb_Removed is set before the object is destroyed, so a draw arriving in between gets
    // nothing.
    if (!r || r.V().Get(mb_Removed)) return;
    Vars& v = r.V();
    const float before = v.Get(mf_Amount);
    // The marker is passed on once and then becomes an ordinary 0, so the next draw goes through
    // the other branch and takes nothing.
    if (before == -1.0f)
    {
        *out = -1.0f;
        v.Set(mf_Amount, 0.0f);
    }
    else
    {
        // With 50 held and 30 wanted, the first draw takes 30 and leaves 20; the second takes the
        // remaining 20 and a third takes 0.
        const float after = std::max(before - wanted, 0.0f);
        v.Set(mf_Amount, after);
        *out = before - after;
    }
    objects::IO_TraceWord(reservoir, kModel, "mf_Amount", before, v.Get(mf_Amount));
}

void IO_PowerReservoir_fnv_RestoreState(OBJ_tdst_GameObject* reservoir)
{
    Reservoir r(reservoir);
    if (!r) return;
    Vars& v = r.V();
    const int32_t key = v.Get(mk_owner);
    // The key must be loaded before the flag test, which looks at the loaded record. SaveState can
    // create a record without an integer for the other kinds, hence the test.
    if (key == -1 || !AI_EvalFunc_FACTLoadKey_C(key) || !AI_EvalFunc_FACTHasFlags_C(AI_Cuc_FactoryInteger)) return;
    // The saved value says just whether it was used, not when; the current time serves as a
    // non-zero mark for Start to test.
    if (v.Get(mi_Kind) == 2 && AI_EvalFunc_FACTGetInteger_C() == 1) v.Set(mf_UsedTime, mech::Now());
}

void IO_PowerReservoir_fnv_SaveState(OBJ_tdst_GameObject* reservoir)
{
    Reservoir r(reservoir);
    if (!r) return;
    Vars& v = r.V();
    const int32_t key = v.Get(mk_owner);
    // Objects without an owner key and generated ones are not saved.
    if (key == -1 || OBJ_b_TestIdentityFlag(reservoir, OBJ_C_IdentityFlag_Generated)) return;
    if (!AI_EvalFunc_FACTLoadKey_C(key)) AI_EvalFunc_FACTInitKey_C(key);
    // Any non-zero time is saved as 1, so a reservoir saved in the middle of its dissolve comes
    // back as used.
    if (v.Get(mi_Kind) == 2) AI_EvalFunc_FACTSetInteger_C(v.Get(mf_UsedTime) != 0.0f ? 1 : 0);
}

int32_t LifeSource_fni_GetKind(OBJ_tdst_GameObject* source)
{
    float kind = 0.0f;
    // The kind travels as a float through the out parameter and is turned back into an integer
    // here.
    IO_PowerReservoir_fnf_GetKind(source, &kind);
    return int32_t(kind);
}

float LifeSource_fnf_GetAmount(OBJ_tdst_GameObject* source)
{
    float amount = 0.0f;
    IO_PowerReservoir_fnf_GetAmount(source, &amount);
    return amount;
}

float IO_fnv_TakeReserve(OBJ_tdst_GameObject* object, float amount)
{
    float taken = 0.0f;
    IO_PowerReservoir_fnf_Take(object, &taken, amount);
    return taken;
}

int32_t IO_fni_GetReserve(OBJ_tdst_GameObject* object)
{
    // The -1 of an undrained kind 1 comes through as -1, and an amount of 0.9 becomes 0.
    return int32_t(LifeSource_fnf_GetAmount(object));
}

// ---------------------------------------------------------------- registered functions

int IO_PowerReservoir_Init()
{
    OBJ_tdst_GameObject* self = mech::Self();
    AI_EvalFunc_MSGEnable_C(self);
    Vars v(AI_gpst_CurrentInstance);
    if (!v.Valid()) return AI_Cl_CompiledDone;
    v.Set(mf_UsedTime, 0.0f);
    // Empty slots let the effect loops run harmlessly before Setup has made any copies, and for
    // the kinds that have none.
    for (int32_t i = 0; i < kEffects; ++i) v.Set(mao_Fx, i, 0u);
    if (v.Get(mk_owner) == -1) enemy::Report(kModel, "The owner key is not set for this object", self);
    return AI_Cl_CompiledDone;
}

int IO_PowerReservoir_Start()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Reservoir r(self);
    if (!r) return AI_Cl_CompiledDone;
    Vars& v = r.V();
    // Must come before the test below, which depends on the restored mf_UsedTime.
    IO_PowerReservoir_fnv_RestoreState(self);
    if (v.Get(mf_UsedTime) == 0.0f)
    {
        AI_EvalFunc_OBJSetInactive_C(self, 0);
        if (OBJ_tdst_GameObject* registry = mech::Registry()) IO_Manager_fnv_AddObject(registry, kIoType, self);
    }
    else
    {
        AI_EvalFunc_OBJSetInactive_C(self, 1);
        // Clearing slot 2 keeps a used reservoir from being set up again with new effects.
        AI_EvalFunc_AITrackClear_C(2);
    }
    AI_EvalFunc_AITrackChange_C(0, g_Keys.Function(kMessageTrack));
    if (AI_tdst_Function* removal = g_Keys.Function(kRemoval))
        AI_EvalFunc_AIRegisterEvent_C(self, self, mech::kRemovalEvent, removal);
    else
        enemy::ReportMissing(kModel, kRemovalKey);
    return AI_Cl_CompiledDone;
}

int IO_PowerReservoir_Setup()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Reservoir r(self);
    if (!r) return AI_Cl_CompiledDone;
    Vars& v = r.V();
    v.Set(mv_FloatBase, enemy::PosOf(self));
    v.Set(mf_PulseScaleA, 0.8f);
    v.Set(mf_PulseScaleB, 1.2f);
    // Starting at 1 makes the first float pass finish a pulse at once: it shows scale B, 1.2, then
    // swaps the ends, so the visible pulse begins by shrinking towards 0.8.
    v.Set(mf_PulseT, 1.0f);
    v.Set(mi_FxBits, 0);
    const int32_t kind = v.Get(mi_Kind);
    if (kind == 2)
    {
        DuplicateEffects(self, v);
        v.Set(mf_Amount, 1.0f);
        v.Set(mi_Clear52, 0);
        // The fade track counts its three seconds from this moment, so the time is stored before
        // the track is changed.
        v.Set(mf_FadeTime, mech::Now());
        AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(kFade));
        return AI_Cl_CompiledDone;
    }
    if (kind == 0) v.Set(mf_Amount, 50.0f);
    if (kind == 1) v.Set(mf_Amount, -1.0f);
    if (kind == 3)
    {
        v.Set(mf_Amount, 1.0f);
        v.Set(mi_Clear52, 0);
    }
    AI_EvalFunc_OBJSetDesignFlags_C(self, kAtRest, 0);
    // The other kinds need no further work in this slot once their amount is set.
    AI_EvalFunc_AITrackClear_C(2);
    return AI_Cl_CompiledDone;
}

int IO_PowerReservoir_FloatTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Reservoir r(self);
    if (!r) return AI_Cl_CompiledDone;
    Vars& v = r.V();
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    // Time adds up from frame times, and the position is always worked out from the base, so
    // rounding does not make the reservoir drift.
    v.Set(mf_FloatTime, v.Get(mf_FloatTime) + dt);
    const float t = v.Get(mf_FloatTime), divisor = v.Get(mf_FloatDivisor);
    // A zero divisor would send the reservoir to infinity: it then stays at its base.
    MATH_tdst_Vector offset{0, 0, 0};
    // With a divisor of 4 the offset stays within 0.25 on each axis. X and y trace a circle about
    // every 21 seconds, while z rises and falls about every 12.6.
    if (divisor != 0.0f) offset = {std::sin(0.3f * t) / divisor, std::cos(0.3f * t) / divisor, std::sin(0.5f * t) / divisor};
    const MATH_tdst_Vector base = v.Get(mv_FloatBase);
    const MATH_tdst_Vector at{base.x + offset.x, base.y + offset.y, base.z + offset.z};
    // A zero pulse time would divide by zero: the pulse then completes at once.
    const float period = v.Get(mf_PulseTime);
    float p = period != 0.0f ? v.Get(mf_PulseT) + dt / period : 1.0f;
    p = std::min(p, 1.0f);
    const float u = std::clamp(p, 0.0f, 1.0f);
    // Blends from A to B: halfway between 0.8 and 1.2 gives 1.0.
    const float s = (1.0f - u) * v.Get(mf_PulseScaleA) + u * v.Get(mf_PulseScaleB);
    // The ends are swapped after s is computed, so this frame still shows the full end size and
    // the next pulse starts from that same size without a jump.
    if (p >= 1.0f)
    {
        const float a = v.Get(mf_PulseScaleA);
        v.Set(mf_PulseScaleA, v.Get(mf_PulseScaleB));
        v.Set(mf_PulseScaleB, a);
        p = 0.0f;
    }
    v.Set(mf_PulseT, p);
    const MATH_tdst_Vector scale{s, s, s};
    AI_EvalFunc_OBJSetPos_C(self, &at);
    OBJ_SetScale(self, &scale);
    // The effects get the same position and scale as the reservoir, which keeps them together as
    // it moves.
    for (int32_t i = 0; i < kEffects; ++i)
        if (OBJ_tdst_GameObject* e = Fx(v, i))
        {
            AI_EvalFunc_OBJSetPos_C(e, &at);
            OBJ_SetScale(e, &scale);
        }
    return AI_Cl_CompiledDone;
}

int IO_PowerReservoir_FadeTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Reservoir r(self);
    if (!r) return AI_Cl_CompiledDone;
    Vars& v = r.V();
    const float now = mech::Now();
    if (v.Get(mi_Kind) == 2)
    {
        // After 1.5 seconds d is 0.5, giving alphas of 64 and 50. The cap yields exactly 1, so the
        // equality test below is reliable and the final values are written before the track ends.
        const float d = std::min((now - v.Get(mf_FadeTime)) / kFadeSeconds, 1.0f);
        OBJ_tdst_GameObject* body = Fx(v, 0);
        SetParam(body, 0, d * 5.232796f);
        SetParam(body, 3, d * 0.2f);
        SetParam(body, 4, d * 0.1f);
        SetColour(body, 0, Colour(176, 168, 146, d * 128.0f));
        SetColour(body, 2, Colour(176, 169, 146, d * 100.0f));
        if (d == 1.0f) AI_EvalFunc_AITrackClear_C(2);
        return AI_Cl_CompiledDone;
    }
    if (now - v.Get(mf_FadeTime) < kLayerStep) return AI_Cl_CompiledDone;
    // The old layer is switched off before mi_Layer moves on, since its number is lost afterwards;
    // the order is 0, 1, 2, 3, then 0 again.
    AI_EvalFunc_MATLayerEnable_C(self, 0, v.Get(mi_Layer), 0);
    v.Set(mf_FadeTime, now);
    v.Set(mi_Layer, v.Get(mi_Layer) >= 3 ? 0 : v.Get(mi_Layer) + 1);
    AI_EvalFunc_MATLayerEnable_C(self, 0, v.Get(mi_Layer), 1);
    return AI_Cl_CompiledDone;
}

int IO_PowerReservoir_MessageTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Reservoir r(self);
    if (!r) return AI_Cl_CompiledDone;
    Vars& v = r.V();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id == 111)
        {
            // Raised first, so Take refuses draws while the object is being destroyed.
            v.Set(mb_Removed, 1);
            Unregister(self, false);
            const int32_t status = AI_EvalFunc_OBJ_Destroy_C(self);
            // When the destruction ends the caller the loop must stop here, without touching the
            // queue or variables again.
            if (status != AI_Cl_CompiledDone) return status;
        }
        else if (m.l_Id == mech::kEventId && m.l_Int1 == kUsed)
        {
            // Other kinds, and a kind 2 already used or restored as used, ignore the message.
            if (v.Get(mf_UsedTime) == 0.0f && v.Get(mi_Kind) == 2) OnUsed(self, v);
        }
        else if (m.l_Id == mech::kEventId && (m.l_Int1 == mech::kActivate || m.l_Int1 == mech::kDeactivate))
            Relay(self, v, m.l_Int1);
        else if (m.l_Id == 7 && m.l_Int1 == 1)
            IO_PowerReservoir_fnv_SaveState(self);
    }
    return AI_Cl_CompiledDone;
}

int IO_PowerReservoir_DissolveTrack()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Reservoir r(self);
    if (!r) return AI_Cl_CompiledDone;
    Vars& v = r.V();
    // Progress is 0.4 per second: the first phase lasts until 0.75 s (c = 0.3), the second until
    // 1.5 s (c = 0.6), and the fade-out until 2.5 s (c = 1).
    const float c = (mech::Now() - v.Get(mf_UsedTime)) * kDissolveRate;
    if (c >= 1.0f)
    {
        AI_EvalFunc_OBJSetInactive_C(self, 1);
        Unregister(self, false);
        if (OBJ_tdst_GameObject* target = v.Object(mo_UseTarget))
            mech::SendTo(kModel, target, mech::Message(self, mech::kEventId, kUsedNotice));
        // The clock is restarted so the wait track counts from the end of the dissolve; the value
        // stays non-zero, so the reservoir still saves as used.
        v.Set(mf_UsedTime, mech::Now());
        AI_EvalFunc_AITrackChange_C(2, g_Keys.Function(kWaitRemove));
        return AI_Cl_CompiledDone;
    }
    if (c < 0.3f)
    {
        // The bit limits the flag change to a single pass, although this phase runs over many
        // frames.
        if (!(v.Get(mi_FxBits) & kEmittersOn))
        {
            v.Set(mi_FxBits, v.Get(mi_FxBits) | kEmittersOn);
            EmittersStop(v, true);
        }
    }
    else if (c < 0.6f)
    {
        SetParam(Fx(v, 0), 2, 20.0f);
        // DissolveOut starts lowering parameter 1 from this same 12, so the change of phase does
        // not jump.
        SetParam(Fx(v, 0), 1, 12.0f);
    }
    else
        DissolveOut(self, v, c);
    return AI_Cl_CompiledDone;
}

int IO_PowerReservoir_WaitRemove()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Reservoir r(self);
    if (!r) return AI_Cl_CompiledDone;
    if (!AI_EvalFunc_TIMEElapsed_C(r.V().Get(mf_UsedTime), kRemoveAfter)) return AI_Cl_CompiledDone;
    const int32_t status = Remove(self, r.V());
    // A status other than done goes back as it is, and the track is then not cleared here.
    if (status != AI_Cl_CompiledDone) return status;
    AI_EvalFunc_AITrackCurClear_C();
    return AI_Cl_CompiledDone;
}

int IO_PowerReservoir_OnRemove()
{
    OBJ_tdst_GameObject* self = mech::Self();
    Reservoir r(self);
    if (!r) return AI_Cl_CompiledDone;
    return Remove(self, r.V());
}

int IO_PowerReservoir_Save()
{
    IO_PowerReservoir_fnv_SaveState(mech::Self());
    return AI_Cl_CompiledDone;
}
