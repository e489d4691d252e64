// The small prop models of the levels and the sector's release of all its
// actors (see LVLprops.h). A missing object or bone skips its step.

#include "scripts/levels/LVLprops.h"

#include <algorithm>
#include <cstring>

#include "ai/AIcompiled.h"
#include "ai/AIhandles.h"
#include "ai/AIload.h"
#include "ai/AIstack.h"
#include "ai/functions/AIFanim.h"
#include "ai/functions/AIFcolzones.h"
#include "ai/functions/AIFcontrol.h"
#include "ai/functions/AIFmaterial.h"
#include "ai/functions/AIFmath.h"
#include "ai/functions/AIFmessage.h"
#include "ai/functions/AIFmodifier.h"
#include "ai/functions/AIFobjcreate.h"
#include "ai/functions/AIFobjflags.h"
#include "ai/functions/AIFobjhierarchy.h"
#include "ai/functions/AIFobjorient.h"
#include "ai/functions/AIFobjphysics.h"
#include "ai/functions/AIFobjposition.h"
#include "ai/functions/AIFparticles.h"
#include "ai/functions/AIFtime.h"
#include "engine/OBJects/OBJhierarchy.h"
#include "scripts/enemies/EnemyCommon.h"
#include "scripts/levels/LVLmodels.h"
#include "scripts/encounters/EncounterAliases.h"
#include "scripts/encounters/groups/ActorGroupProcs.h"

namespace
{
// Gives several small props their behaviour, each working on the variable buffer of the current
// object. Init functions prepare a prop and may start its main track, message loops react to
// chosen ids, and the flash and fade props pass from one track function to the next until they
// destroy themselves. They share one cache of resolved keys, which has to be refreshed before its
// references are used. The last function empties a sector's actor lists through raw offsets.
constexpr uint32_t kHeroObjectKey = 0xcc000431u;
constexpr int32_t kExtendedFlag = 0x2000, kMessagesFlag = 0x8000, kGeneratedFlag = 0x20000;
constexpr int32_t kAllCobs = 0xFF, kPinFlag = 64, kSparkModifierType = 23, kSparkDesignFlag = 0x4000;
constexpr float kFlashLinger = 16.0f;

// References shared by the props. Keys resolved with '(' are used as objects and those with a
// quote as functions, so a new entry needs the right kind.
struct PropRefs
{
    AI2C_KeyCache cache;
    uint32_t hero = 0, toggleMain = 0, sparkMain = 0, shell = 0, second = 0, animate = 0, expire = 0, grow = 0,
             fade = 0;
    void Refresh()
    {
        // Resolves again only when the cache reports a change, which lets the props call this
        // before each use at little cost.
        if (!cache.Refresh()) return;
        hero = AI_ResolveKey('(', kHeroObjectKey);
        toggleMain = AI_ResolveKey('\'', lvl::kToggleObjectMainKey);
        sparkMain = AI_ResolveKey('\'', lvl::kSparkBoneMainKey);
        shell = AI_ResolveKey('(', lvl::kFlashShellTemplate);
        second = AI_ResolveKey('(', lvl::kFlashSecondTemplate);
        animate = AI_ResolveKey('\'', lvl::kFlashAnimateKey);
        expire = AI_ResolveKey('\'', lvl::kFlashExpireKey);
        grow = AI_ResolveKey('\'', lvl::kFadeGrowKey);
        fade = AI_ResolveKey('\'', lvl::kFadeFadeKey);
    }
};
PropRefs g_PropRefs;

template <typename T>
T* VarsOf(OBJ_tdst_GameObject* object)
{
    return AI_VariablesAs<T>(object);
}

template <typename T>
T* OwnVars()
{
    return VarsOf<T>(AI_gpst_CurrentGameObject);
}

OBJ_tdst_GameObject* Named(uint32_t ref)
{
    return ref ? AI2C_RefToObject(ref) : nullptr;
}

// Changes the track that is running now, so it must be called from the track function that is to
// be replaced. An unresolved function leaves the track as it is.
void SwitchTrack(uint32_t functionRef)
{
    if (AI_tdst_Function* f = AI_ValueToFunction(functionRef)) AI_EvalFunc_AITrackCurChange_C(f);
}

void Switch(OBJ_tdst_GameObject* object, int32_t modifiersOff, int32_t active)
{
    const lvl::ToggleObjectVars* v = VarsOf<lvl::ToggleObjectVars>(object);
    if (!v) return;
    // modifiersOff acts on the configured modifier type alone and is independent of active, so an
    // object can be visible with its modifiers off.
    AI_EvalFunc_MDFDisable_C(object, v->i_ModifierType, -1, modifiersOff);
    AI_EvalFunc_OBJSetInactive_C(object, active ? 0 : 1);
    // Collision follows the active state: active turns all zones on and none off, inactive the
    // reverse. Objects without the flag are left out.
    if (AI_EvalFunc_OBJTestIdentityFlags_C(object, kExtendedFlag))
        AI_EvalFunc_COLChangeActiveCobs_C(object, active ? kAllCobs : 0, active ? 0 : kAllCobs);
}

MATH_tdst_Vector Blend(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

/// One step of a key animation: the key index grows by at most one (when
/// the age is past the next key's time); answers the blend factor toward
/// the next key, or a negative value once the age is past the last time.
float KeyStep(int32_t& key, const float* times, int32_t count, float age)
{
    // Keeps key + 1 inside the table: with five keys the index stays between 0 and 3.
    key = std::clamp(key, 0, count - 2);
    if (key + 2 < count && age > times[key + 1]) ++key;
    if (age > times[count - 1]) return -1.0f;
    // Example with the flash scale times: at age 0.25 key 0 moves on to key 1, and (0.25 - 0.1) /
    // 0.3 gives 0.5, halfway to key 2.
    const float span = times[key + 1] - times[key];
    // Two keys with the same time would divide by zero; the answer 1 takes the later key.
    return span > 0.0f ? (age - times[key]) / span : 1.0f;
}
}  // namespace

// ---------------------------------------------------------------- Bone_Holder

int Bone_Holder_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const lvl::BoneHolderVars* v = OwnVars<lvl::BoneHolderVars>();
    if (!v) return AI_Cl_CompiledDone;
    const MATH_tdst_Vector origin{0, 0, 0};
    for (int k = 0; k < 2; ++k)
    {
        OBJ_tdst_GameObject* held = Named(v->ao_Held[k]);
        // Bone value 0 means that nothing is configured, so an object cannot be held at bone 0.
        if (!held || !v->ai_HeldBone[k]) continue;
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIGetBoneObject_C(self, v->ai_HeldBone[k]);
        if (!bone) continue;
        // Attached before the matrix is set, because the local matrix is relative to the new
        // father.
        AI_EvalFunc_OBJAttachToFather_C(held, bone);
        AI_EvalFunc_OBJSetLocalMatrix_C(held, &origin, &v->av_HeldSide[k], &v->av_HeldSight[k], &v->av_HeldUp[k]);
    }
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- Toggle_Object

void Toggle_Object_fnv_SwitchOn(OBJ_tdst_GameObject* object)
{
    if (const lvl::ToggleObjectVars* v = VarsOf<lvl::ToggleObjectVars>(object))
        Switch(object, v->i_OnModifiersOff, v->b_OnActive);
}

void Toggle_Object_fnv_SwitchOff(OBJ_tdst_GameObject* object)
{
    if (const lvl::ToggleObjectVars* v = VarsOf<lvl::ToggleObjectVars>(object))
        Switch(object, v->i_OffModifiersOff, v->b_OffActive);
}

int Toggle_Object_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const lvl::ToggleObjectVars* v = OwnVars<lvl::ToggleObjectVars>();
    if (!v) return AI_Cl_CompiledDone;
    // Puts the prop into its starting state at once, before its message track exists.
    if (v->b_StartOff)
        Toggle_Object_fnv_SwitchOff(self);
    else
        Toggle_Object_fnv_SwitchOn(self);
    g_PropRefs.Refresh();
    if (AI_tdst_Function* main = AI_ValueToFunction(g_PropRefs.toggleMain)) AI_EvalFunc_AITrackChange_C(0, main);
    return AI_Cl_CompiledDone;
}

int Toggle_Object_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const lvl::ToggleObjectVars* v = OwnVars<lvl::ToggleObjectVars>();
    if (!v) return AI_Cl_CompiledDone;
    // Empties the queue in one run, so several switches can follow each other within a frame and
    // the last one handled stays.
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // The on trigger is tested first: a message that fits both switches the object on.
        if (lvl::TriggerFires(v->ul_OnMessage, m))
            Toggle_Object_fnv_SwitchOn(self);
        else if (lvl::TriggerFires(v->ul_OffMessage, m))
            Toggle_Object_fnv_SwitchOff(self);
    }
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- Spark_Bone

int Spark_Bone_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::SparkBoneVars* v = OwnVars<lvl::SparkBoneVars>();
    if (!v) return AI_Cl_CompiledDone;
    OBJ_tdst_GameObject* spark = AI_EvalFunc_ANIGetBoneObject_C(self, v->i_SparkBoneIndex);
    // Stored as 0 when the bone is missing, which makes Spark_Bone_Main ignore its requests later.
    v->o_SparkBone = spark ? AI_ObjectToValue(spark) : 0;
    if (!spark)
        enemy::Report("Spark_Bone", "no spark bone: its modifier is not set up", self);
    else
    {
        // Parameter 9 differs from prop to prop, between 0 and 2; the other parameters are the
        // same for all.
        const float random = AI_EvalFunc_MATHRandFloat_C(0.0f, 2.0f);
        const struct
        {
            int32_t n;
            float value;
        } params[] = {{0, 0.5f}, {1, 10.0f}, {7, 1.8f}, {8, 2.7f}, {9, random}, {6, 3.0f},
                      {10, 0.3f}, {11, 2.5f}, {3, 7.7f}, {4, 1.0f}, {2, 1.5f}};
        for (const auto& p : params) AI_EvalFunc_MDF28SetParam_C(spark, 0, p.n, p.value);
        AI_EvalFunc_MDF28SetFlag_C(spark, 0, 0, 1);
        AI_EvalFunc_MATLayerEnable_C(spark, 0, 0, 1);
        AI_EvalFunc_MATMakeUnique_C(spark);
    }
    // These are the other bones of the prop; their modifiers of the spark type are switched off. A
    // 0 entry is unused, and bones without the extended flag are passed over.
    for (int32_t bone : v->ai_Bone)
    {
        if (!bone) continue;
        OBJ_tdst_GameObject* b = AI_EvalFunc_ANIGetBoneObject_C(self, bone);
        if (b && AI_EvalFunc_OBJTestIdentityFlags_C(b, kExtendedFlag))
            AI_EvalFunc_MDFDisable_C(b, kSparkModifierType, -1, 1);
    }
    g_PropRefs.Refresh();
    // Only an object that carries the message flag gets the message track; without it the setup
    // above is all that happens here.
    if (AI_EvalFunc_OBJTestIdentityFlags_C(self, kMessagesFlag))
        if (AI_tdst_Function* main = AI_ValueToFunction(g_PropRefs.sparkMain)) AI_EvalFunc_AITrackChange_C(0, main);
    AI_EvalFunc_OBJSetDesignFlags_C(self, kSparkDesignFlag, 0);
    return AI_Cl_CompiledDone;
}

int Spark_Bone_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const lvl::SparkBoneVars* v = OwnVars<lvl::SparkBoneVars>();
    if (!v) return AI_Cl_CompiledDone;
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        // Only id 8 with value 100 asks for a spark. Other messages are taken from the queue and
        // dropped.
        if (m.l_Id != 8 || m.l_Int1 != 100) continue;
        if (OBJ_tdst_GameObject* spark = Named(v->o_SparkBone)) AI_EvalFunc_MDF28Request_C(spark, 0, 1);
    }
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- Particle_Pins

int Particle_Pins_Main()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const lvl::ParticlePinsVars* v = OwnVars<lvl::ParticlePinsVars>();
    if (!v) return AI_Cl_CompiledDone;
    g_PropRefs.Refresh();
    while (AI_EvalFunc_MSGCount_C(self) > 0)
    {
        const AI_tdst_Message m = *AI_EvalFunc_MSGTakeLast_C(self);
        if (m.l_Id != 2 || m.l_Int1 != 248) continue;
        OBJ_tdst_GameObject* hero = Named(g_PropRefs.hero);
        // The message is already consumed at this point, so the pins wait for a new one and not
        // for the hero to appear.
        if (!hero)
        {
            enemy::Report("Particle_Pins", "no hero: the pins stay", self);
            continue;
        }
        MATH_tdst_Vector at{0, 0, 0};
        AI_EvalFunc_OBJGetPos_C(hero, &at);
        for (uint32_t pin : v->ao_Pins)
            if (OBJ_tdst_GameObject* g = Named(pin))
            {
                AI_EvalFunc_OBJSetPos_C(g, &at);
                // The last two arguments are the flags to set and the flags to clear;
                // Particle_Pins_Off passes them the other way round to undo this.
                AI_EvalFunc_SFXParticleSetFlags_C(g, kPinFlag, 0);
            }
    }
    return AI_Cl_CompiledDone;
}

int Particle_Pins_Off()
{
    if (const lvl::ParticlePinsVars* v = OwnVars<lvl::ParticlePinsVars>())
        for (uint32_t pin : v->ao_Pins)
            if (OBJ_tdst_GameObject* g = Named(pin)) AI_EvalFunc_SFXParticleSetFlags_C(g, 0, kPinFlag);
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- Flash_Effect

int Flash_Effect_Init()
{
    lvl::FlashEffectVars* v = OwnVars<lvl::FlashEffectVars>();
    if (!v) return AI_Cl_CompiledDone;
    // Scale keys and times go in pairs by index: the flash grows wide, then flattens to 0.1 in z
    // at 0.9 seconds.
    constexpr MATH_tdst_Vector kScales[lvl::kFlashScaleKeys] = {
        {0.336f, 0.336f, 0.336f}, {2.11f, 2.11f, 3.0f}, {3.5f, 3.5f, 5.0f}, {4.43f, 4.43f, 2.5f}, {5.0f, 5.0f, 0.1f}};
    constexpr float kScaleTimes[lvl::kFlashScaleKeys] = {0.0f, 0.1f, 0.4f, 0.65f, 0.9f};
    constexpr int32_t kFades[lvl::kFlashFadeKeys] = {255, 255, 0};
    // Full value until 0.73, then down to 0 at 1.0. The fade ends after the scale, so it decides
    // when the flash is over.
    constexpr float kFadeTimes[lvl::kFlashFadeKeys] = {0.0f, 0.73f, 1.0f};
    std::copy(std::begin(kScales), std::end(kScales), v->av_ScaleKey);
    std::copy(std::begin(kScaleTimes), std::end(kScaleTimes), v->af_ScaleTime);
    std::copy(std::begin(kFades), std::end(kFades), v->ai_FadeValue);
    std::copy(std::begin(kFadeTimes), std::end(kFadeTimes), v->af_FadeTime);
    // The animation restarts from its first keys. The age is reset in Spawn, so Init has to run
    // before Spawn for a full flash.
    v->i_FadeKey = v->i_ScaleKey = 0;
    v->b_ScaleDone = v->b_FadeDone = 0;
    return AI_Cl_CompiledDone;
}

void Flash_Effect_fnv_ScaleKeys(OBJ_tdst_GameObject* object, float factor)
{
    lvl::FlashEffectVars* v = VarsOf<lvl::FlashEffectVars>(object);
    if (!v) return;
    // Multiplies the keys in place, so calls add up: a factor of 2 applied twice gives 4. It must
    // follow Init, which writes the original sizes again.
    for (MATH_tdst_Vector& key : v->av_ScaleKey) key = {key.x * factor, key.y * factor, key.z * factor};
}

int Flash_Effect_Spawn()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    lvl::FlashEffectVars* v = OwnVars<lvl::FlashEffectVars>();
    if (!v) return AI_Cl_CompiledDone;
    g_PropRefs.Refresh();
    MATH_tdst_Vector at{0, 0, 0};
    AI_EvalFunc_OBJGetPos_C(self, &at);
    // Copies a template to this object's position. A template that cannot be found gives null, and
    // the caller goes on without that part.
    const auto spawn = [&](uint32_t templateRef) -> OBJ_tdst_GameObject* {
        OBJ_tdst_GameObject* source = Named(templateRef);
        OBJ_tdst_GameObject* copy = source ? AI_EvalFunc_OBJDuplicate_C(source, &at, self) : nullptr;
        if (copy) AI_EvalFunc_OBJResetWorld_C(copy);
        return copy;
    };
    OBJ_tdst_GameObject* shell = spawn(g_PropRefs.shell);
    if (shell)
    {
        // Made unique before the layer value is changed, since Animate will keep changing it on
        // this copy. The value starts at 0, so the shell first shows when the animation sets it.
        AI_EvalFunc_MATMakeUnique_C(shell);
        AI_EvalFunc_MATLayerSetMode_C(shell, 0, 0, 0);
    }
    else
        enemy::Report("Flash_Effect", "no shell template: the flash shows nothing", self);
    OBJ_tdst_GameObject* second = spawn(g_PropRefs.second);
    v->o_Shell = shell ? AI_ObjectToValue(shell) : 0;
    // The second copy is not animated here; its reference is kept so that Expire can destroy it.
    v->o_Second = second ? AI_ObjectToValue(second) : 0;
    v->f_Age = 0.0f;
    SwitchTrack(g_PropRefs.animate);
    return AI_Cl_CompiledDone;
}

int Flash_Effect_Animate()
{
    lvl::FlashEffectVars* v = OwnVars<lvl::FlashEffectVars>();
    if (!v) return AI_Cl_CompiledDone;
    g_PropRefs.Refresh();
    OBJ_tdst_GameObject* shell = Named(v->o_Shell);
    // The age runs on even without a shell, so a flash with nothing to show still reaches its end
    // and is removed.
    v->f_Age += AI_EvalFunc_TIMEGetFrameTime_C();
    if (!v->b_ScaleDone)
    {
        const float t = KeyStep(v->i_ScaleKey, v->af_ScaleTime, lvl::kFlashScaleKeys, v->f_Age);
        if (t < 0.0f)
            v->b_ScaleDone = 1;
        else if (shell)
        {
            // KeyStep may have moved the key just now, so the blend uses the updated index; its
            // clamp keeps the + 1 inside the array.
            const MATH_tdst_Vector s = Blend(v->av_ScaleKey[v->i_ScaleKey], v->av_ScaleKey[v->i_ScaleKey + 1], t);
            OBJ_SetScale(shell, &s);
        }
    }
    if (!v->b_FadeDone)
    {
        const float t = KeyStep(v->i_FadeKey, v->af_FadeTime, lvl::kFlashFadeKeys, v->f_Age);
        if (t < 0.0f)
            v->b_FadeDone = 1;
        else if (shell)
        {
            const float a = float(v->ai_FadeValue[v->i_FadeKey]), b = float(v->ai_FadeValue[v->i_FadeKey + 1]);
            // Blends between the two fade keys: at age 0.865 the factor is (0.865 - 0.73) / 0.27,
            // or 0.5, half of 255.
            AI_EvalFunc_MATLayerSetMode_C(shell, 0, 0, AI_FloatToInt(a + (b - a) * t));
        }
    }
    // Both parts have to finish. The shell's layer is then switched off, but the objects stay
    // until Expire.
    if (v->b_ScaleDone && v->b_FadeDone)
    {
        if (shell)
        {
            AI_EvalFunc_MATLayerSetMode_C(shell, 0, 0, 0);
            AI_EvalFunc_MATLayerEnable_C(shell, 0, 0, 0);
        }
        // Expire counts its 16 seconds from this time, so it must be stored before the track
        // changes.
        v->f_DoneTime = AI_EvalFunc_TIMEGet_C();
        SwitchTrack(g_PropRefs.expire);
    }
    return AI_Cl_CompiledDone;
}

int Flash_Effect_Expire()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    const lvl::FlashEffectVars* v = OwnVars<lvl::FlashEffectVars>();
    if (!v || AI_EvalFunc_TIMEGet_C() - v->f_DoneTime < kFlashLinger) return AI_Cl_CompiledDone;
    // The copies go first and this object last, because its variables hold their references. The
    // test against self prevents destroying it twice.
    for (uint32_t ref : {v->o_Shell, v->o_Second})
        if (OBJ_tdst_GameObject* o = Named(ref); o && o != self) AI_EvalFunc_OBJ_Destroy_C(o);
    return AI_EvalFunc_OBJ_Destroy_C(self);
}

// ---------------------------------------------------------------- Fade_Object

int Fade_Object_Init()
{
    OBJ_tdst_GameObject* self = AI_gpst_CurrentGameObject;
    g_PropRefs.Refresh();
    // An object with the generated flag begins to grow in track slot 2. One without it is put to
    // sleep, with its AI disabled, so it never reaches Grow from here.
    if (AI_EvalFunc_OBJTestIdentityFlags_C(self, kGeneratedFlag))
    {
        if (AI_tdst_Function* grow = AI_ValueToFunction(g_PropRefs.grow)) AI_EvalFunc_AITrackChange_C(2, grow);
        return AI_Cl_CompiledDone;
    }
    AI_EvalFunc_OBJSetAIDisabled_C(self, 1);
    AI_EvalFunc_OBJSetInactive_C(self, 1);
    return AI_Cl_CompiledDone;
}

int Fade_Object_Grow()
{
    lvl::FadeObjectVars* v = OwnVars<lvl::FadeObjectVars>();
    if (!v) return AI_Cl_CompiledDone;
    // Four units per second: starting from 0, the value passes 1 after about a quarter of a second
    // and the fade takes over.
    v->f_Grow += 4.0f * AI_EvalFunc_TIMEGetFrameTime_C();
    if (v->f_Grow > 1.0f)
    {
        g_PropRefs.Refresh();
        SwitchTrack(g_PropRefs.fade);
    }
    return AI_Cl_CompiledDone;
}

int Fade_Object_Fade()
{
    lvl::FadeObjectVars* v = OwnVars<lvl::FadeObjectVars>();
    if (!v) return AI_Cl_CompiledDone;
    const float dt = AI_EvalFunc_TIMEGetFrameTime_C();
    v->f_Grow += 3.0f * dt;
    // Life drops by 5 per second, so a life of 1 lasts 0.2 seconds. The growth goes on meanwhile,
    // a little slower than before.
    v->f_Life -= 5.0f * dt;
    // Returns at once, as the variables belong to the object that is being destroyed.
    if (v->f_Life <= 0.0f) return AI_EvalFunc_OBJ_Destroy_C(AI_gpst_CurrentGameObject);
    return AI_Cl_CompiledDone;
}

// ---------------------------------------------------------------- the sector's actors

void Sector_fnv_RemoveAllActors(OBJ_tdst_GameObject* sector)
{
    namespace s = lvl::sector_actors;
    AI_tdst_Instance* instance = AI_InstanceOfObject(sector);
    // The size test covers the fixed offsets used below; a buffer of another, smaller model is
    // refused before it is read or written.
    if (!instance || !instance->puc_Variables || instance->ul_VariableSize < s::kBufferSize)
    {
        enemy::Report("Sector_fnv_RemoveAllActors", "not a sector: nothing removed", sector);
        return;
    }
    uint8_t* words = instance->puc_Variables;
    // Words are copied out byte by byte, so the raw buffer needs no particular alignment or type.
    const auto word = [&](uint32_t offset) {
        uint32_t w;
        std::memcpy(&w, words + offset, 4);
        return w;
    };
    const auto clear = [&](uint32_t offset) { std::memset(words + offset, 0, 4); };
    clear(s::kClearedA);
    clear(s::kClearedB);
    // A negative count becomes 0 before it turns unsigned; -1 would otherwise run the loop about
    // four billion times. It is read once, so removals cannot change the bound.
    const uint32_t count = uint32_t(std::max<int32_t>(int32_t(word(s::kCount)), 0));
    const auto release = [&](uint32_t offset) {
        const uint32_t ref = word(offset);
        if (!ref) return;
        int32_t found = 0;
        if (OBJ_tdst_GameObject* actor = AI_ValueToObject(ref)) Sector_fnb_RemoveActor(sector, &found, actor, 0);
        // The entry is cleared even when its actor no longer exists, so no dead reference stays in
        // the list.
        clear(offset);
    };
    for (uint32_t i = 0; i < count; ++i)
    {
        // One count drives three lists of their own sizes. Each index is checked against each
        // list, so a count larger than one list still empties the others without running past its
        // end.
        if (i < s::kListBEntries) release(s::kListB + 4 * i);
        if (i < s::kListAEntries) release(s::kListA + 4 * i);
        if (i < s::kSlotEntries) release(s::kSlots + 4 * i);
    }
}
