// The engine's sound start-up and shutdown, the listener placement and the
// four object types through which the sound engine sees game objects.

#include "engine/Sound/SNDinterface.h"

#include "anim/TIMErecorder.h"
#include "collision/COLpasscore.h"
#include "collision/COLreport.h"
#include "engine/ENGine/ENGunheard.h"
#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJsubrecords.h"
#include "engine/Sound/SNDlanguage.h"
#include "engine/Sound/SNDmusic.h"
#include "engine/Sound/SNDvoice.h"
#include "engine/Text/TEXT.h"
#include "engine/VIDeo/VIDEO.h"
#include "engine/WORld/WORlist.h"
#include "engine/WORld/WORworld.h"
#include "modifier/MDFcloth.h"
#include "modifier/MDFinstance.h"
#include "modifier/MDFmodifier.h"
#include "modifier/MDFsoundzone.h"
#include "sdk/MATHs/MATHmatrix.h"
#include "sound/SNDdirectory.h"
#include "sound/SNDframe.h"
#include "sound/SNDobject.h"
#include "sound/SNDproject.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

namespace
{
// Where the listener sits: on A, or between B (blend 0) and A (blend 1).
struct MicrophonePlacement
{
    OBJ_tdst_GameObject* p_A = nullptr;
    OBJ_tdst_GameObject* p_B = nullptr;
    OBJ_tdst_GameObject* p_Orientation = nullptr;
    float f_Blend = 0.0f;
};

// State shared by the callbacks, the category functions and the microphone setters. The type ids
// are -1 and the lines null until RegisterObjectTypes fills them; SND_CloseSound assigns a fresh
// Startup to get back to that.
struct Startup
{
    MicrophonePlacement st_Micro;
    int32_t l_MusicType = -1, l_VoiceType = -1, l_Music2Type = -1, l_EffectsType = -1;
    SND_tdst_VolumeLine* p_VoiceLine = nullptr;
    SND_tdst_VolumeLine* p_EffectsLine = nullptr;
    SND_tdst_VolumeLine* p_MusicLine = nullptr;
};

Startup& St()
{
    static Startup s_Startup;
    return s_Startup;
}

// The handle is the object's address itself, so converting it is a cast; SND_C_NoObject becomes
// null, which callers test for.
OBJ_tdst_GameObject* Game(SND_tdObject object)
{
    return object == SND_C_NoObject ? nullptr : reinterpret_cast<OBJ_tdst_GameObject*>(object);
}

void Put(float* out, const MATH_tdst_Vector& v)
{
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

// An object for which COL_pst_Dyn gives no dynamics counts as standing still.
MATH_tdst_Vector Velocity(const OBJ_tdst_GameObject* o)
{
    const DYN_tdst_Dynamics* d = COL_pst_Dyn(o);
    return d ? COL_Speed(d) : MATH_tdst_Vector{0, 0, 0};
}

// ------------------------------------------------------------ object callbacks

void ObjectPosition(SND_tdObject object, float* out)
{
    OBJ_tdst_GameObject* o = Game(object);
    Put(out, o && o->pst_Matrices ? OBJ_pst_GetAbsoluteMatrix(o)->T : MATH_tdst_Vector{0, 0, 0});
}

void ObjectVelocity(SND_tdObject object, float* out)
{
    Put(out, Velocity(Game(object)));
}

// Row picks the axis at compile time (0 for I, 1 for J, otherwise K), which gives Register three
// plain functions to put in the pfn_Axis slots.
template <int Row>
void ObjectAxis(SND_tdObject object, float* out)
{
    OBJ_tdst_GameObject* o = Game(object);
    if (!o || !o->pst_Matrices) return Put(out, {0, 0, 0});
    const MATH_tdst_Matrix* m = OBJ_pst_GetAbsoluteMatrix(o);
    Put(out, Row == 0 ? m->I : Row == 1 ? m->J : m->K);
}

// Gives the same answer for every object and parameter: pitch follows the global fade value, pan
// and volume stay at 1. Each output pointer may be null.
void ParameterFade(SND_tdObject, uint32_t, float* pitch, float* pan, float* volume)
{
    if (pitch) *pitch = SND_GetParamFadeValue();
    if (pan) *pan = 1.0f;
    if (volume) *volume = 1.0f;
}

// Game value 0: the sound material of what the object touches, from its
// floor, wall and then 0x100000 reports in the running world.
int32_t SurfaceMaterial(OBJ_tdst_GameObject* o)
{
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    if (!o || !world) return 0;
    // The order of the masks is the priority: the first non-zero material wins. With 0 from the
    // first mask and 7 from the second the answer is 7, and the third is not asked.
    for (uint32_t mask : {0x40u, 0x80u, 0x100000u})
        if (const uint8_t value = COL_Report_GetMaterialValue(o, world, mask)) return value;
    return 0;
}

int32_t ObjectGameValue(SND_tdObject object, int32_t id)
{
    if (object == SND_C_NoObject) return 0;
    // Answered before the sound parameters are looked up, so an object without them still reports
    // its surface.
    if (id == 0) return SurfaceMaterial(Game(object));
    const SND_tdst_SoundParam* p = SND_GetSoundParam(Game(object));
    return id == 1 && p ? int32_t(p->ul_Last) : 0;
}

// Measure 2, the time recorder's rewind speed x 50 (0..100), needs no
// object: music follows it too. Measure 3, the share of the object's
// instance copies (type-31 records) that are enabled, in percent.
int32_t ObjectMeasure(SND_tdObject object, int32_t id, int32_t)
{
    // This test comes before the measure is chosen: a zero handle gets 0 even for measure 2, while
    // other handles reach that measure without being turned into an object.
    if (object == 0) return 0;
    if (id == 2)
    {
        if (!ENG_gpst_TimeRecorder) return 0;
        const float speed = ENG_gpst_TimeRecorder->GetRewindSpeed() * 50.0f;
        // The negated test sends NaN to 0 along with zero and negative speeds, and the upper bound
        // is checked before the cast. A rewind speed of 1.5 gives 75; 2 and above give 100.
        return !(speed > 0.0f) ? 0 : speed >= 100.0f ? 100 : int32_t(speed);
    }
    OBJ_tdst_GameObject* o = Game(object);
    if (!o || id < 0 || id > 3) return 0;
    if (id == 3)
    {
        MDF_tdst_Modifier* copies = MDF_FindType31(o);
        const auto* d = copies ? static_cast<const MDF_tdst_Instances*>(copies->p_Data) : nullptr;
        if (!d || d->l_Count <= 0) return 0;
        // Multiplying before dividing keeps the fraction, and the 64-bit product cannot overflow:
        // 3 enabled of 8 gives 300 / 8 = 37.
        return std::clamp(int32_t(int64_t(MDF_Type31_CountEnabled(copies)) * 100 / d->l_Count), 0, 100);
    }
    int32_t value = 0;
    if (id == 0)
    {
        const float motion = MDF_Type18_GetMeanMotion(o);
        // NaN, infinity and large values become 100 before the conversion to an integer, which is
        // undefined for a float out of range. This measure truncates while the speed below is
        // rounded: 4.6 gives 4 here and 5 there.
        value = std::isfinite(motion) && motion < 100.0f ? int32_t(motion) : 100;
    }
    else
    {
        const MATH_tdst_Vector v = Velocity(o);
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        value = std::isfinite(length) && length < 100.0f ? int32_t(std::nearbyint(length)) : 100;
    }
    return value < 0 ? 0 : value > 20 ? 20 : value;
}

// Sub key 1: where the object's sound modifier sits, the centre of its
// first sound zone in the object's frame (the engine's object types place
// typed positions along the object's axes); zero without one.
MATH_tdst_Vector SoundModifierPosition(OBJ_tdst_GameObject* o)
{
    MDF_tdst_Modifier* m = MDF_FindModifier(o, 15, true, 0);
    const auto* zone = m ? static_cast<const MDF_tdst_SoundZone*>(m->p_Data) : nullptr;
    MATH_tdst_Vector centre = {0, 0, 0};
    if (zone) MDF_SoundZone_GetCentre(&zone->st_Zone, &centre);
    return centre;
}

void TypedPosition(SND_tdObject object, int32_t subKey, float* out)
{
    // Starting from zero gives a defined answer for sub keys other than 1 and 2.
    MATH_tdst_Vector v = {0, 0, 0};
    if (subKey == 1) v = SoundModifierPosition(Game(object));
    if (subKey == 2) SND_GetLocatedSoundPosition(Game(object), &v);
    Put(out, v);
}

// The main actors are always heard; another object unless the engine's
// table of unheard objects holds it.
int32_t ObjectHeard(SND_tdObject object, void*)
{
    const OBJ_tdst_GameObject* o = Game(object);
    if (!o || o == AI_gpst_MainActors[0] || o == AI_gpst_MainActors[1]) return 1;
    return ENG_IsObjectUnheard(o) ? 0 : 1;
}

void TypedZero(SND_tdObject, int32_t, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
}

// Returns 1 with four values written, or 0 with out untouched when the object has no sound
// parameters or bit 1 of the key is set. Bit 2 replaces the second value by -1.
int32_t ObjectRollOff(SND_tdObject object, float* out)
{
    const SND_tdst_SoundParam* p = object == SND_C_NoObject ? nullptr : SND_GetSoundParam(Game(object));
    if (!p || (p->ul_Key & 1)) return 0;
    // The words hold the bit patterns of floats, so they are reinterpreted and not converted:
    // 0x3F800000 reads as 1.0.
    out[0] = std::bit_cast<float>(p->aul_Words[0]);
    out[1] = (p->ul_Key & 2) ? -1.0f : std::bit_cast<float>(p->aul_Words[1]);
    out[2] = p->af_Floats[0];
    out[3] = p->af_Floats[1];
    return 1;
}

// Voice chooses the label at compile time. The text is a fixed label that does not identify the
// object, and snprintf cuts it to size.
template <int Voice>
void ObjectName(SND_tdObject object, char* text, uint32_t size)
{
    std::snprintf(text, size, "%s", object == SND_C_NoObject ? "Ghost Object" : Voice ? "Lips:" : "Perso:");
}

void MusicName(SND_tdObject, char* text, uint32_t size)
{
    std::snprintf(text, size, "music ???");
}

// ------------------------------------------------------------ microphone callbacks

MATH_tdst_Vector PositionOf(const OBJ_tdst_GameObject* o)
{
    return o && o->pst_Matrices ? o->pst_Matrices->T : MATH_tdst_Vector{0, 0, 0};
}

// Goes through the public query, so the sound engine and the game get the same listener point.
void MicPosition(void*, float* out)
{
    MATH_tdst_Vector v;
    SND_GetMicrophonePosition(&v);
    Put(out, v);
}

// Between two objects the velocity is their plain average; f_Blend weighs the position alone.
// Speeds of 4 and 0 along an axis give 2 at any blend.
void MicVelocity(void*, float* out)
{
    const MicrophonePlacement& m = St().st_Micro;
    MATH_tdst_Vector v = {0, 0, 0};
    if (m.p_A && m.p_B)
    {
        const MATH_tdst_Vector a = Velocity(m.p_A), b = Velocity(m.p_B);
        v = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    }
    else if (m.p_A)
        v = Velocity(m.p_A);
    Put(out, v);
}

// The axis is the orientation object's J reversed. The fallback (0, 1, 0) is thus what an object
// with J = (0, -1, 0) would give.
void MicAxisA(void*, float* out)
{
    const OBJ_tdst_GameObject* o = St().st_Micro.p_Orientation;
    if (!o || !o->pst_Matrices) return Put(out, {0, 1, 0});
    const MATH_tdst_Vector& j = o->pst_Matrices->J;
    Put(out, {-j.x, -j.y, -j.z});
}

void MicAxisB(void*, float* out)
{
    const OBJ_tdst_GameObject* o = St().st_Micro.p_Orientation;
    if (!o || !o->pst_Matrices) return Put(out, {1, 0, 0});
    const MATH_tdst_Vector& i = o->pst_Matrices->I;
    Put(out, {-i.x, -i.y, -i.z});
}

// ------------------------------------------------------------ start-up steps

void CreateMicrophone()
{
    // The first main actor gives both place and orientation until a setter changes them. The
    // pointer is copied here, so a later change of AI_gpst_MainActors is not followed. The
    // placement is filled before the callbacks that read it are handed over.
    St().st_Micro = {AI_gpst_MainActors[0], nullptr, AI_gpst_MainActors[0], 0.0f};
    const SND_tdst_MicroCallbacks callbacks = {&MicPosition, &MicVelocity, &MicAxisA, &MicAxisB};
    Sound3D_SetDefaultCallbacks(&callbacks);
    Sound3D_CreateMicrophone();
}

// Builds one object type from two flags. Placed types get position, velocity, axes, game values
// and roll-off; the others, used for music, go without. A voice type differs from a placed effects
// type in its name and in having no heard test, so the table of unheard objects does not apply to
// speech.
int32_t Register(bool placed, bool voice, SND_tdst_VolumeLine* line)
{
    SND_tdst_ObjectTypeDesc desc = {};
    desc.pfn_GameParams = &ParameterFade;
    if (placed && !voice) desc.pfn_Heard = &ObjectHeard;
    if (placed)
    {
        desc.pfn_Position = &ObjectPosition;
        desc.pfn_Velocity = &ObjectVelocity;
        desc.pfn_GameValue = &ObjectGameValue;
        desc.pfn_Axis[0] = &ObjectAxis<0>;
        desc.pfn_Axis[1] = &ObjectAxis<1>;
        desc.pfn_Axis[2] = &ObjectAxis<2>;
    }
    desc.pfn_MultiLayer = &ObjectMeasure;
    // The extra callbacks below are attached by type id, so the registration has to come first.
    const int32_t type = Sound3D_RegisterObjectType(&desc, line);
    const SND_tdst_TypedCallbacks typed = {&TypedPosition, &TypedZero, nullptr, 0};
    Sound3D_SetTypeExtraCallbacks(type, &typed);
    Sound3D_SetTypeNameCallback(type, placed ? (voice ? &ObjectName<1> : &ObjectName<0>) : &MusicName);
    if (placed) Sound3D_SetTypeRollOffCallback(type, &ObjectRollOff);
    return type;
}

// The lines are created first because each type is bound to its line when registered. The second
// music type sits on the effects line, so its volume follows the effects category and not the
// music one.
void RegisterObjectTypes()
{
    Startup& s = St();
    s.p_VoiceLine = Sound3D_CreateVolumeLine();
    s.p_EffectsLine = Sound3D_CreateVolumeLine();
    s.p_MusicLine = Sound3D_CreateVolumeLine();
    s.l_MusicType = Register(false, false, s.p_MusicLine);
    s.l_VoiceType = Register(true, true, s.p_VoiceLine);
    s.l_Music2Type = Register(false, false, s.p_EffectsLine);
    s.l_EffectsType = Register(true, false, s.p_EffectsLine);
}
}  // namespace

// Category 0 is music, 1 voice, and any other number effects. The answer is -1 while no types are
// registered.
int32_t SND_CategoryType(int category)
{
    const Startup& s = St();
    return category == 0 ? s.l_MusicType : category == 1 ? s.l_VoiceType : s.l_EffectsType;
}

// Picks the line by the same rule as SND_CategoryType, so type and volume of a category stay
// matched. Keep the three functions in step when adding a category.
float SND_GetCategoryVolume(int category)
{
    if (!SND_IsSoundOn()) return 0.0f;
    const Startup& s = St();
    return Sound3D_GetVolumeLineValue(category == 0 ? s.p_MusicLine : category == 1 ? s.p_VoiceLine : s.p_EffectsLine);
}

// With the sound off the value is dropped and not remembered, so the caller has to set it again
// later.
void SND_SetCategoryVolume(int category, float decibels)
{
    if (!SND_IsSoundOn()) return;
    const Startup& s = St();
    Sound3D_SetVolumeLineValue(category == 0 ? s.p_MusicLine : category == 1 ? s.p_VoiceLine : s.p_EffectsLine,
                               decibels);
}

// Moves from B towards A by the blend: with B at 0, A at 10 and a blend of 0.25 the result is 2.5.
// The blend is not clamped. Unless both objects are set A alone counts, and a null A gives the
// origin.
void SND_GetMicrophonePosition(MATH_tdst_Vector* out)
{
    const MicrophonePlacement& m = St().st_Micro;
    const MATH_tdst_Vector a = PositionOf(m.p_A), b = PositionOf(m.p_B);
    if (m.p_A && m.p_B)
        *out = {b.x + m.f_Blend * (a.x - b.x), b.y + m.f_Blend * (a.y - b.y), b.z + m.f_Blend * (a.z - b.z)};
    else
        *out = a;
}

void SND_SetMicrophoneObject(OBJ_tdst_GameObject* object)
{
    if (!SND_IsSoundOn()) return;
    St().st_Micro.p_A = object;
    // Clearing B is what ends a placement between two objects; the blend left behind has no effect
    // without it.
    St().st_Micro.p_B = nullptr;
}

void SND_SetMicrophoneBetween(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, float blend)
{
    if (!SND_IsSoundOn()) return;
    St().st_Micro.p_A = a;
    St().st_Micro.p_B = b;
    St().st_Micro.f_Blend = blend;
}

// Independent of the two placement setters, which leave the orientation alone. Null selects the
// fixed axes of MicAxisA and MicAxisB.
void SND_SetMicrophoneOrientation(OBJ_tdst_GameObject* object)
{
    if (SND_IsSoundOn()) St().st_Micro.p_Orientation = object;
}

void SND_InitSound()
{
    // A second call while the engine runs changes nothing.
    if (SND_gb_SoundOff || SND_gi_EngineRunning) return;
    const SND_tdst_InitParameters parameters = {nullptr, nullptr, "Sound/"};
    if (InitSoundEngine(&parameters) != 1)
    {
        SND_gi_EngineRunning = 0;
        return;
    }
    SND_gi_EngineRunning = 1;
    // Movie sound tracks play on the engine's output.
    VIDEO_gpst_SoundDevice = GetDirectSoundObject();
    // Both managers start empty, before the object types and the sound project exist.
    CMusicManager::GetInstance()->Reset();
    CVoiceManager::GetInstance()->Reset();
    CreateMicrophone();
    RegisterObjectTypes();
    SND_fn_vSetMasterDirectory("sound/");
    SND_SetLanguage(TEXT_GetLanguage());
    if (!LoadSoundProject("gamesnd")) SND_gi_EngineRunning = 0;
    SND_ResetLocatedSounds();
    SND_gi_InterfaceReady = 1;
    SND_gi_EditorIdFlag = 1;
}

void SND_CloseSound()
{
    CMusicManager::GetInstance()->Reset();
    CVoiceManager::GetInstance()->Reset();
    // Compared before the engine is closed, while its output can still be asked for. A device that
    // is not the engine's is left in place.
    if (VIDEO_gpst_SoundDevice == GetDirectSoundObject()) VIDEO_gpst_SoundDevice = nullptr;
    DesInitSoundEngine();
    // Drops the type ids, the volume lines and the microphone's object pointers together, so none
    // is used after the engine has gone.
    St() = Startup();
    SND_ResetLocatedSounds();
    SND_gi_EngineRunning = 0;
    SND_gi_InterfaceReady = 0;
    SND_gi_EditorIdFlag = 0;
    // The world list's bank set went with the engine: a later start loads it again.
    SND_gul_BankSetKey = 0xFFFFFFFFu;
}
