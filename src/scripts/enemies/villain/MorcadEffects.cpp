// The villain's effect track: twelve slots run every frame in a fixed
// order, each started by its trigger. A ramp slot moves glow parameters of
// the type-23 modifiers of an object and the material layer values towards
// their ends at per-second rates (rise, top, hold, fall, end); a one-shot
// slot fires once (particle bursts, a sound, generator flags) and clears its
// trigger on the next frame.

#include <algorithm>
#include <cmath>

#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFsound.h"
#include "ai/functions/AIFtime.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/enemies/villain/MorcadCommon.h"
#include "scripts/enemies/villain/MorcadProcs.h"

using namespace enemy;
using namespace enemy::villain;

namespace
{
using Vector = MATH_tdst_Vector;
using Floats = Words<VarType::F32>;

// The steps of a ramp in order. Any other value, such as kDone, lands in the default case, which
// clears the trigger. The ramps never go back to kStart themselves, so whoever raises a trigger
// must also reset its step.
constexpr int32_t kStart = 0, kRise = 1, kTop = 2, kHold = 3, kFall = 4, kEnd = 5, kDone = 100;
// The emitter flag is set along with the flame-off sound and cleared along with the flame-on
// sound.
constexpr int32_t kGlowType = 23, kEmitOff = 0x40000;
constexpr Vector kZero{0.0f, 0.0f, 0.0f};

/// Indices of a ramp's values: the glow parameters 0, 3, 10, 4, then the
/// progress value of the head glow.
enum Value : int32_t
{
    // These are positions in the ramp arrays, not parameter numbers: kG10 is index 2 but feeds
    // parameter 10. CopyGlow and HitGlow use indices 3 and 4 for layer values or rates instead.
    kG0,
    kG3,
    kG10,
    kG4,
    kProgress,
};

// What each slot needs for one frame. The time is read once so that all slots agree on it, and v
// refers to the track's local variable, so an Fx must not outlive that call.
struct Fx
{
    OBJ_tdst_GameObject* self;
    Vars& v;
    float now;
    float dt;
};

/// One value moved towards its end by rate x frame time, never past it.
float Towards(float value, float end, float rate, float dt)
{
    // The rate must not be negative, as the direction comes from comparing value and end. From 4.9
    // towards 5 at 3.8 per second over 0.05 seconds the step is 0.19, and the result is held to
    // exactly 5. The ramps' equality tests rely on this.
    const float step = rate * dt;
    if (value < end) return std::min(end, value + step);
    return std::max(end, value - step);
}

/// Glow set on the object's type-23 modifiers 0 and 1 (G4 where given).
void Glow(OBJ_tdst_GameObject* o, float g0, float g3, float g10, const float* g4 = nullptr)
{
    if (!o) return;
    for (int32_t id : {0, 1})
    {
        AI_EvalFunc_MDF23SetParam_C(o, id, 0, g0);
        AI_EvalFunc_MDF23SetParam_C(o, id, 3, g3);
        AI_EvalFunc_MDF23SetParam_C(o, id, 10, g10);
        // Without g4, parameter 4 keeps whatever value it had.
        if (g4) AI_EvalFunc_MDF23SetParam_C(o, id, 4, *g4);
    }
}

void GlowOn(OBJ_tdst_GameObject* o)
{
    // The last argument is the disable switch, so 0 enables the modifier.
    if (!o) return;
    AI_EvalFunc_MDFDisable_C(o, kGlowType, 0, 0);
    AI_EvalFunc_MDFDisable_C(o, kGlowType, 1, 0);
}

void GlowOff(OBJ_tdst_GameObject* o)
{
    if (o) AI_EvalFunc_MDFDisable_C(o, kGlowType, -1, 1);
}

/// Layer L of the three material objects' sub-materials = the value as a
/// byte (held to 0..255, truncated).
void Layer(Vars& v, int32_t layer, float value)
{
    // The value is clamped before the conversion, so a value outside the range cannot wrap: 254.9
    // becomes 254 and 300 becomes 255.
    const int32_t b = int32_t(std::clamp(value, 0.0f, 255.0f));
    if (OBJ_tdst_GameObject* a = v.Object(o_MatObjectA)) AI_EvalFunc_MATLayerSetValue_C(a, 0, layer, b);
    // Object B is addressed through sub-material 1, the other two through sub-material 0.
    if (OBJ_tdst_GameObject* o = v.Object(o_MatObjectB)) AI_EvalFunc_MATLayerSetValue_C(o, 1, layer, b);
    if (OBJ_tdst_GameObject* c = v.Object(o_MatObjectC)) AI_EvalFunc_MATLayerSetValue_C(c, 0, layer, b);
}

void Burst(OBJ_tdst_GameObject* fx, const Vector& at)
{
    if (fx) AI_EvalFunc_SFXParticleAddSource_C(fx, &at, &kZero, &kZero, &kZero, nullptr);
}

Vector Between(const Vector& a, const Vector& b, float t, float raise)
{
    // The raise is added to the height only after the blend. Between heights 0 and 2 with t 0.4
    // and raise 1.2 the result is 0.8 + 1.2 = 2.0.
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t + raise};
}

Vector BonePos(OBJ_tdst_GameObject* self, int32_t bone)
{
    return PosOf(AI_EvalFunc_ANIGetBoneObject_C(self, bone));
}

void Sound(OBJ_tdst_GameObject* self, int32_t key)
{
    // A zero key means that no sound is set.
    if (key) AI_EvalFunc_SNDPlay_C(self, 2, key);
}

/// A ramp's values: set, their rates towards the ends over a duration, and
/// one frame's move.
struct Ramp
{
    // The values live in the villain's variables and not in this struct, so a ramp can be rebuilt
    // each frame and still continue where it stopped.
    Vars& v;
    Floats values;
    Floats rates;
    float Get(int32_t i) const { return v.Get(values, i); }
    void Set(int32_t i, float x) { v.Set(values, i, x); }
    // The sign of the span is dropped, since Towards finds the direction itself. Going from 0.4 to
    // 0.15 in 1.25 seconds gives a rate of 0.2 per second.
    void Rate(int32_t i, float span, float seconds) { v.Set(rates, i, std::fabs(span) / seconds); }
    void Move(int32_t i, float end, float dt) { Set(i, Towards(Get(i), end, v.Get(rates, i), dt)); }
};

// ---------------------------------------------------------------- ramps

void HeadGlow(Fx& f)
{
    // Rises for 1.25 seconds, fires bursts at the top, holds for 0.4 seconds and falls for 0.9.
    // The progress value, moving between 0 and the bone span, decides when the rise and the fall
    // end.
    Vars& v = f.v;
    Ramp r{v, af_HeadGlow, af_HeadGlowRate};
    OBJ_tdst_GameObject* head = v.Object(o_HeadBone);
    const float span = v.Get(f_BoneSpan);
    auto apply = [&] {
        const float g4 = r.Get(kG4);
        Glow(head, r.Get(kG0), r.Get(kG3), r.Get(kG10), &g4);
    };
    switch (v.Get(i_FxCommand2Step))
    {
    case kStart:
        r.Set(kG0, 0.25f);
        r.Set(kG3, 1.5f);
        r.Set(kG10, 0.4f);
        r.Set(kG4, 0.6f);
        apply();
        GlowOn(head);
        r.Rate(kG0, 5.0f - 0.25f, 1.25f);
        r.Rate(kG3, 1.75f - 1.5f, 1.25f);
        r.Rate(kG10, 0.15f - 0.4f, 1.25f);
        // A zero span gives a zero rate: parameter 4 stays at 0.6 through the whole ramp.
        r.Rate(kG4, 0.0f, 1.25f);
        // Progress is not set at the start. It goes on from its stored value, which a completed
        // fall leaves at 0.
        r.Rate(kProgress, span, 1.25f);
        v.Set(i_FxCommand2Step, kRise);
        break;
    case kRise:
        r.Move(kG0, 5.0f, f.dt);
        r.Move(kG3, 1.75f, f.dt);
        r.Move(kG10, 0.15f, f.dt);
        r.Move(kProgress, span, f.dt);
        apply();
        // Exact equality is enough here because Towards stops on the end value itself.
        if (r.Get(kProgress) == span) v.Set(i_FxCommand2Step, kTop);
        break;
    case kTop:
    {
        // The ends are written outright, because progress may arrive while another value is still
        // a rounding error short.
        r.Set(kG0, 5.0f);
        r.Set(kG3, 1.75f);
        r.Set(kG10, 0.15f);
        r.Set(kG4, 0.6f);
        apply();
        const Vector at = PosOf(head);
        for (Var<VarType::Obj> fx : {o_FxObject3, o_FxObject4, o_FxObject6}) Burst(v.Object(fx), at);
        v.Set(f_HeadGlowHold, f.now);
        v.Set(i_FxCommand2Step, kHold);
        break;
    }
    case kHold:
        if (f.now - v.Get(f_HeadGlowHold) < 0.4f) break;
        r.Rate(kG0, 5.0f, 0.9f);
        r.Rate(kG3, 1.75f, 0.9f);
        // This parameter climbs during the fall, from 0.15 to 0.3. That is again a distance of
        // 0.15, so the rate still fits the 0.9 seconds.
        r.Rate(kG10, 0.15f, 0.9f);
        r.Rate(kProgress, span, 0.9f);
        v.Set(i_FxCommand2Step, kFall);
        break;
    case kFall:
        r.Move(kG0, 0.0f, f.dt);
        r.Move(kG3, 0.0f, f.dt);
        r.Move(kG10, 0.3f, f.dt);
        r.Move(kProgress, 0.0f, f.dt);
        apply();
        if (r.Get(kProgress) == 0.0f) v.Set(i_FxCommand2Step, kEnd);
        break;
    case kEnd:
        GlowOff(head);
        v.Set(i_FxCommand2Step, kDone);
        break;
    // Reached on the frame after kEnd. From then on the track no longer calls this slot until the
    // trigger is raised again.
    default: v.Set(b_FxCommand2, 0); break;
    }
}

void CopyGlow(Fx& f)
{
    // Brightens object A while layer 1 drops, switches layer 0 to full at the top, then takes both
    // layers back. The layer values are kept in f_LayerV0 and f_LayerV1, which other slots also
    // write.
    Vars& v = f.v;
    Ramp r{v, af_CopyGlow, af_CopyGlowRate};
    OBJ_tdst_GameObject* a = v.Object(o_MatObjectA);
    auto apply = [&] { Glow(a, r.Get(kG0), r.Get(kG3), r.Get(kG10)); };
    // Index 3: layer value V1 (its end among the values, its rate among the
    // rates); index 4: V0's rate.
    constexpr int32_t kV1Rate = 3, kV0Rate = 4;
    switch (v.Get(i_FxShowCopyStep))
    {
    case kStart:
        r.Set(kG0, 1.0f);
        r.Set(kG3, 0.0f);
        r.Set(kG10, 0.0f);
        apply();
        GlowOn(a);
        r.Rate(kG0, 1.0f, 1.5f);
        r.Rate(kG3, 1.5f, 1.5f);
        r.Rate(kG10, 0.25f, 1.5f);
        r.Rate(kV1Rate, 155.0f, 1.5f);
        // The end for layer 1 depends on where it starts: from 255 it is 100, and from 80 it is
        // held at 0. The rate of 155 in 1.5 seconds is about 103 per second.
        r.Set(kV1Rate, std::max(0.0f, v.Get(f_LayerV1) - 155.0f));
        v.Set(i_FxShowCopyStep, kRise);
        break;
    case kRise:
        r.Move(kG0, 2.0f, f.dt);
        r.Move(kG3, 1.5f, f.dt);
        r.Move(kG10, 0.25f, f.dt);
        v.Set(f_LayerV1, Towards(v.Get(f_LayerV1), r.Get(kV1Rate), v.Get(af_CopyGlowRate, kV1Rate), f.dt));
        apply();
        Layer(v, 1, v.Get(f_LayerV1));
        // Parameter 0 times the ramp, going from 1 to 2 in the rise and from 2 to 0 in the fall.
        if (r.Get(kG0) == 2.0f) v.Set(i_FxShowCopyStep, kTop);
        break;
    case kTop:
        r.Set(kG0, 2.0f);
        r.Set(kG3, 1.5f);
        r.Set(kG10, 0.25f);
        v.Set(f_LayerV0, 255.0f);
        // The fall counts on these fixed values: layer 1 has 155 to climb from 100 to 255, and
        // layer 0 has 255 to drop to 0, both in 1.5 seconds.
        v.Set(f_LayerV1, 100.0f);
        apply();
        Layer(v, 0, 255.0f);
        Layer(v, 1, 100.0f);
        v.Set(f_CopyGlowHold, f.now);
        v.Set(i_FxShowCopyStep, kHold);
        break;
    case kHold:
        r.Rate(kG0, 2.0f, 1.5f);
        r.Rate(kG3, 1.5f, 1.5f);
        r.Rate(kG10, 0.25f, 1.5f);
        r.Rate(kV1Rate, 155.0f, 1.5f);
        r.Rate(kV0Rate, 255.0f, 1.5f);
        v.Set(i_FxShowCopyStep, kFall);
        break;
    case kFall:
        r.Move(kG0, 0.0f, f.dt);
        r.Move(kG3, 0.0f, f.dt);
        r.Move(kG10, 0.0f, f.dt);
        v.Set(f_LayerV1, Towards(v.Get(f_LayerV1), 255.0f, v.Get(af_CopyGlowRate, kV1Rate), f.dt));
        v.Set(f_LayerV0, Towards(v.Get(f_LayerV0), 0.0f, v.Get(af_CopyGlowRate, kV0Rate), f.dt));
        apply();
        Layer(v, 0, v.Get(f_LayerV0));
        Layer(v, 1, v.Get(f_LayerV1));
        if (r.Get(kG0) == 0.0f) v.Set(i_FxShowCopyStep, kEnd);
        break;
    case kEnd:
        GlowOff(a);
        // Layer 0 at 0 and layer 1 at 255 are the resting values, written outright in case the
        // layers lag behind parameter 0.
        v.Set(f_LayerV0, 0.0f);
        v.Set(f_LayerV1, 255.0f);
        Layer(v, 0, 0.0f);
        Layer(v, 1, 255.0f);
        v.Set(i_FxShowCopyStep, kDone);
        break;
    default: v.Set(b_FxShowCopy, 0); break;
    }
}

void HitGlow(Fx& f)
{
    Vars& v = f.v;
    Ramp r{v, af_HitGlow, af_HitGlowRate};
    OBJ_tdst_GameObject* a = v.Object(o_MatObjectA);
    // While the ramp runs, the layer 1 value is kept in the ramp's own array. f_LayerV1 is written
    // only at the end.
    constexpr int32_t kV1 = 3;
    auto apply = [&] {
        Glow(a, r.Get(kG0), r.Get(kG3), r.Get(kG10));
        Layer(v, 1, r.Get(kV1));
    };
    // The rise and the fall cover the same distances, so one set of spans serves both, with 0.1
    // seconds going up and 0.2 coming down.
    auto rates = [&](float seconds) {
        r.Rate(kG0, 1.0f, seconds);
        r.Rate(kG3, 0.5f, seconds);
        r.Rate(kG10, 0.2f, seconds);
        r.Rate(kV1, 155.0f, seconds);
    };
    switch (v.Get(i_FxHitGlowStep))
    {
    case kStart:
        r.Set(kG0, 0.0f);
        r.Set(kG3, 0.0f);
        r.Set(kG10, 0.0f);
        r.Set(kV1, 255.0f);
        apply();
        GlowOn(a);
        rates(0.1f);
        v.Set(i_FxHitGlowStep, kRise);
        break;
    case kRise:
        r.Move(kG0, 1.0f, f.dt);
        r.Move(kG3, 0.5f, f.dt);
        r.Move(kG10, 0.2f, f.dt);
        // At 1550 per second, a frame of 0.016 seconds takes the layer from 255 to 230.2, which is
        // sent as 230.
        r.Move(kV1, 100.0f, f.dt);
        apply();
        if (r.Get(kG0) == 1.0f) v.Set(i_FxHitGlowStep, kTop);
        break;
    case kTop:
        r.Set(kG0, 1.0f);
        r.Set(kG3, 0.5f);
        r.Set(kG10, 0.2f);
        r.Set(kV1, 100.0f);
        apply();
        v.Set(f_HitGlowHold, f.now);
        v.Set(i_FxHitGlowStep, kHold);
        break;
    case kHold:
        if (f.now - v.Get(f_HitGlowHold) < 0.1f) break;
        rates(0.2f);
        v.Set(i_FxHitGlowStep, kFall);
        break;
    case kFall:
        r.Move(kG0, 0.0f, f.dt);
        r.Move(kG3, 0.0f, f.dt);
        r.Move(kG10, 0.0f, f.dt);
        r.Move(kV1, 255.0f, f.dt);
        apply();
        if (r.Get(kG0) == 0.0f) v.Set(i_FxHitGlowStep, kEnd);
        break;
    case kEnd:
        r.Set(kV1, 255.0f);
        // The shared value is brought in line with the layer, so that CopyGlow next starts from
        // what is really shown.
        v.Set(f_LayerV1, 255.0f);
        Layer(v, 1, 255.0f);
        GlowOff(a);
        v.Set(i_FxHitGlowStep, kDone);
        break;
    default: v.Set(b_FxHitGlow, 0); break;
    }
}

void Fade(Fx& f)
{
    Vars& v = f.v;
    switch (v.Get(i_FadeStep))
    {
    case kStart:
        // In units per second, so a fade from 0 takes one second, and one starting at 100 takes
        // about 0.6.
        v.Set(f_FadeRate, 255.0f);
        v.Set(i_FadeStep, kRise);
        [[fallthrough]];
    case kRise:
        v.Set(f_LayerV0, Towards(v.Get(f_LayerV0), 255.0f, v.Get(f_FadeRate), f.dt));
        Layer(v, 0, v.Get(f_LayerV0));
        if (v.Get(f_LayerV0) >= 255.0f) v.Set(i_FadeStep, kTop);
        break;
    case kTop:
        Layer(v, 0, 255.0f);
        v.Set(i_FadeStep, kDone);
        break;
    default:
        // The copy is made inactive only on the frame after layer 0 has been sent its full value.
        // Clearing o_Copy then makes it unavailable to whatever reads it later.
        if (OBJ_tdst_GameObject* copy = v.Object(o_Copy))
        {
            Report("Morcad_Trk_Effects", "", f.self);
            AI_EvalFunc_OBJSetInactive_C(copy, 1);
            v.Set(o_Copy, 0);
        }
        v.Set(b_FadeTrigger, 0);
        break;
    }
}

// ---------------------------------------------------------------- one-shots

/// Fires once while armed; a trigger found fired (guard 100) is cleared.
template <typename Fire>
void OneShot(Vars& v, Var<VarType::I32> trigger, Var<VarType::I32> guard, Fire fire)
{
    if (!v.Get(trigger)) return;
    // The guard stays at 100 after firing, so raising the trigger alone fires nothing and is
    // cleared on the next run. To fire again, the guard must be back at 0 as well.
    if (v.Get(guard) == 0)
    {
        fire();
        v.Set(guard, kDone);
    }
    else
        v.Set(trigger, 0);
}

void Flames(Fx& f)
{
    Vars& v = f.v;
    switch (v.Get(i_FxCommand3Step))
    {
    case 0: v.Set(i_FxCommand3Step, 1); break;
    case 1:
    {
        // The sources get a zero position and the bone itself, unlike Burst, which passes a point
        // and no object.
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(f.self, 70);
        const Vector i{1, 0, 0}, j{0, 1, 0}, k{0, 0, 1};
        for (Var<VarType::Obj> fx : {o_FxObject5, o_FxObject7})
            if (OBJ_tdst_GameObject* o = v.Object(fx)) AI_EvalFunc_SFXParticleAddSource_C(o, &kZero, &i, &j, &k, bone);
        v.Set(i_FxCommand3Step, 2);
        break;
    }
    case 2: v.Set(i_FxCommand3Step, kDone); break;
    default: v.Set(b_FxCommand3, 0); break;
    }
}

// The first mask is raised and the second lowered on both generators. A missing generator is
// skipped.
void Emitters(Vars& v, int32_t set, int32_t clear)
{
    for (Var<VarType::Obj> fx : {o_FxObject13, o_FxObject16})
        if (OBJ_tdst_GameObject* o = v.Object(fx)) AI_EvalFunc_SFXParticleSetFlags_C(o, set, clear);
}
}  // namespace

int Morcad_Trk_Effects()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    Vars v = CurrentVars();
    // The running object may not be the villain, and then no slot may touch the variables. Both
    // ways out return the same value.
    if (!v.Valid()) return 1000;
    Fx f{self, v, AI_EvalFunc_TIMEGet_C(), AI_EvalFunc_TIMEGetFrameTime_C()};

    // The order matters where slots share a layer. Fade comes after CopyGlow, so its layer 0 value
    // is the one that stays when both run in a frame.
    if (v.Get(b_FxCommand2)) HeadGlow(f);
    if (v.Get(b_FxShowCopy)) CopyGlow(f);
    if (v.Get(b_FxCommand3)) Flames(f);
    OneShot(v, b_FxCommand6, i_FxCommand6Guard, [&] {
        const Vector at = BonePos(self, 60);
        Burst(v.Object(o_FxObject2), at);
        Burst(v.Object(o_FxObject10), at);
    });
    OneShot(v, b_FxCommand1, i_FxCommand1Guard, [&] { Burst(v.Object(o_FxObject12), BonePos(self, 60)); });
    if (v.Get(b_FadeTrigger)) Fade(f);
    OneShot(v, b_ClashSparkTrigger, b_ClashSparkGuard, [&] {
        Sound(self, v.Get(k_ClashSound));
        // The burst lies 40 percent of the way from the hero to the copy, raised by 1.2.
        Burst(v.Object(o_FxObject1), Between(PosOf(v.Object(o_Hero)), PosOf(v.Object(o_Copy)), 0.4f, 1.2f));
    });
    OneShot(v, b_FxSpeaker, i_FxSpeakerGuard, [&] {
        const Vector at = PosOf(v.Object(o_BurstAnchor));
        Burst(v.Object(o_FxObject14), at);
        Burst(v.Object(o_FxObject15), at);
    });
    OneShot(v, b_FxPhase, i_FxPhaseGuard, [&] {
        Sound(self, v.Get(k_FlameOnSound));
        Emitters(v, 0, kEmitOff);
    });
    OneShot(v, b_FxVulnerable, i_FxVulnerableGuard, [&] {
        Sound(self, v.Get(k_FlameOffSound));
        Emitters(v, kEmitOff, 0);
    });
    OneShot(v, b_FxShield, i_FxShieldGuard, [&] {
        // This point lies 70 percent of the way from the villain to the hero, so nearer the hero,
        // and is raised by 1.2.
        const Vector at = Between(PosOf(self), PosOf(v.Object(o_Hero)), 0.7f, 1.2f);
        Burst(v.Object(o_FxObject9), at);
        Burst(v.Object(o_FxObject11), at);
    });
    // Runs last, so its glow on object A and its layer 1 value replace those CopyGlow set in the
    // same frame.
    if (v.Get(b_FxHitGlow)) HitGlow(f);
    return 1000;
}
