// Object types, volume lines, type levels, per-object volumes, microphones
// and the voice parameters computed from them.

#include "sound/SNDinstprivate.h"

#include "sound/SNDconvert.h"
#include "sound/SNDerror.h"
#include "sound/SNDevent.h"
#include "sound/SNDframe.h"
#include "sound/SNDmaths.h"
#include "sound/SNDthread.h"
#include "sound/SNDtool.h"

#include <algorithm>
#include <memory>
#include <new>

// A decibel level shared by the types registered with it: SND_ComputeVoiceParams adds r_Value to
// the volume of their voices, so one change reaches them together.
struct SND_tdst_VolumeLine
{
    SndReal r_Value = 0;
};

namespace
{
// -2.0 is used because -1.0 is already taken in the roll-off fields, where it disables a distance.
constexpr SndReal kDefault = -2 * SND_C_RealOne;

// One registered type; its index in State::Types is the number callers use, and entry 0 serves as
// the fallback for unknown numbers. The type's level moves from r_StartLevel to r_Level while
// st_Fade has a timer and is simply r_Level otherwise.
struct ObjectType
{
    SND_tdst_ObjectTypeDesc st_Desc;
    SND_tdst_TypedCallbacks st_Typed;
    SND_tdst_VolumeLine* p_Line = nullptr;
    SND_tdpfn_ObjName pfn_Name = nullptr;
    SND_tdpfn_ObjRollOff pfn_RollOff = nullptr;
    // 0 means no event is recorded.
    uint32_t ul_LastEvent = 0;
    SndReal r_StartLevel = 0;
    SndReal r_Level = 0;
    // 0 without a fade, 1 when the fade rises, 2 when it falls or stays level.
    int32_t l_Direction = 0;
    SND_tdst_Fade st_Fade;
    std::vector<SND_tdst_ObjectVolume> Volumes;
};

// The address of this object is what the microphone callbacks receive as their key, while
// p_Renderer is the handle that the listener tools work with.
struct Microphone
{
    void* p_Renderer;
};

// Lines and microphones sit behind unique_ptr, so the raw pointers handed to callers survive
// growth of the vectors. Types are stored by value, so a pointer from Type() lasts only until the
// next registration.
struct State
{
    std::vector<ObjectType> Types;
    std::vector<std::unique_ptr<SND_tdst_VolumeLine>> Lines;
    std::vector<std::unique_ptr<Microphone>> Micros;
    SND_tdst_MicroCallbacks st_Micro = {};
    int32_t l_Doppler = 1;
};

State& S()
{
    // Built on first use, so it does not depend on the order in which static objects of other
    // sources are initialised.
    static State s_State;
    return s_State;
}

// Holds the sound critical section for a scope, early returns included. Functions here call one
// another while holding it, as Sound3D_Init does with Sound3D_RegisterObjectType, so the section
// must let its owner enter again.
struct Lock
{
    Lock() { SND_fn_vEnterCriticalSectionThreadSnd(); }
    ~Lock() { SND_fn_vQuitCriticalSectionThreadSnd(); }
};

void Zero3(SND_tdObject, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
}
// A null pointer marks a value that the caller does not want; DrivenValues passes null for those
// its event does not drive.
void OneEach(SND_tdObject, uint32_t, float* pitch, float* pan, float* volume)
{
    if (pitch) *pitch = 1.0f;
    if (pan) *pan = 1.0f;
    if (volume) *volume = 1.0f;
}
int32_t ZeroValue(SND_tdObject, int32_t)
{
    return 0;
}
int32_t ZeroLayer(SND_tdObject, int32_t, int32_t)
{
    return 0;
}
int32_t Heard(SND_tdObject, void*)
{
    return 1;
}
void TypedZero(SND_tdObject, int32_t, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
}
int32_t Resolved(SND_tdObject, int32_t)
{
    return 1;
}
void MicZero(void*, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
}
void MicAxisA(void*, float* out)
{
    out[0] = 0.0f, out[1] = 0.0f, out[2] = 1.0f;
}
void MicAxisB(void*, float* out)
{
    out[0] = 1.0f, out[1] = 0.0f, out[2] = 0.0f;
}

// Gaps in a registered description are filled from this table, which is why the code below calls
// these callbacks without testing them for null.
const SND_tdst_ObjectTypeDesc kDefaultDesc = {&Zero3, &Zero3, &OneEach, &ZeroValue, &ZeroLayer, &Heard,
                                              {&Zero3, &Zero3, &Zero3}};
// The final 1 is l_UseTyped: the default typed position is taken as final coordinates, not as an
// offset along the object's axes.
const SND_tdst_TypedCallbacks kDefaultTyped = {&TypedZero, &TypedZero, &Resolved, 1};
const SND_tdst_MicroCallbacks kDefaultMicro = {&MicZero, &MicZero, &MicAxisA, &MicAxisB};

// Null for a negative or unregistered number. Callers then either do nothing or fall back to entry
// 0.
ObjectType* Type(int32_t type)
{
    return type >= 0 && size_t(type) < S().Types.size() ? &S().Types[size_t(type)] : nullptr;
}

SndReal Real(float value)
{
    return SND_RealFromFloat(double(value));
}

SND_tdst_Vector RealVector(const float* v)
{
    return {Real(v[0]), Real(v[1]), Real(v[2])};
}

// Takes 64 bits so that several levels can be summed without overflow before the limit is applied.
// Only the lower end is limited; a sum above 0 dB passes through.
SndReal ClampSilence(int64_t level)
{
    return level < SND_C_Silence ? SND_C_Silence : SndReal(level);
}

// Reads a fading value; the fade ends when its time is up.
SndReal ReadFading(SND_tdst_Fade* fade, int32_t* direction, SndReal start, SndReal target)
{
    // Without a timer the value is at rest, so the target is the answer and the start value is
    // ignored.
    if (fade->h_Timer == SND_C_NoTimer) return target;
    const SndReal progress = SND_FadeProgress(*fade);
    if (progress >= SND_C_RealOne)
    {
        // Dropping the timer makes the next read take the short way out above.
        SND_DestroyFade(fade);
        *direction = 0;
        return target;
    }
    return FadeLevel(progress, fade->l_Curve, start, target);
}

// Reading can end the fade and destroy its timer, hence the non-const reference.
SndReal TypeLevel(ObjectType& t)
{
    return ReadFading(&t.st_Fade, &t.l_Direction, t.r_StartLevel, t.r_Level);
}

SND_tdst_ObjectVolume* FindVolume(ObjectType& t, SND_tdObject object)
{
    for (SND_tdst_ObjectVolume& v : t.Volumes)
        if (v.h_Object == object) return &v;
    return nullptr;
}

// Erasing shifts the later entries, so a pointer obtained from FindVolume must not be used after
// this call.
void RemoveVolume(ObjectType& t, SND_tdObject object)
{
    for (auto it = t.Volumes.begin(); it != t.Volumes.end(); ++it)
        if (it->h_Object == object)
        {
            // The entry holds the timer handle, so the timer has to be destroyed before the entry
            // disappears.
            SND_DestroyFade(&it->st_Fade);
            t.Volumes.erase(it);
            return;
        }
}

// An object without an entry is at 0 dB.
SndReal ObjectVolume(ObjectType& t, SND_tdObject object)
{
    SND_tdst_ObjectVolume* v = FindVolume(t, object);
    if (!v) return 0;
    const SndReal value = ReadFading(&v->st_Fade, &v->l_Direction, v->r_Start, v->r_Target);
    // An entry at rest at 0 dB says the same as no entry, so it is removed. After a fade to 0, the
    // first read past its end drops the timer and then the entry, so callers must look the entry
    // up again after reading.
    if (v->st_Fade.h_Timer == SND_C_NoTimer && v->r_Target == 0)
    {
        RemoveVolume(t, object);
        return 0;
    }
    return value;
}

// Starts a fade from the value read now; false when it could not start.
void StartFade(SND_tdst_Fade* fade, int32_t* direction, SndReal now, SndReal target, SndReal seconds, int32_t curve)
{
    // Releases the timer of a fade still running before its handle is overwritten. The caller must
    // have read the current value by now, since that read needs the old timer.
    SND_DestroyFade(fade);
    *direction = now < target ? 1 : 2;
    fade->h_Timer = SND_fn_lCreateTimer();
    fade->r_Duration = seconds;
    fade->r_Offset = 0;
    fade->l_Curve = curve;
}
}  // namespace

SndReal SND_FadeProgress(const SND_tdst_Fade& fade)
{
    // A zero or negative duration counts as finished, which also keeps the division below away
    // from a zero divisor.
    if (fade.r_Duration <= 0) return SND_C_RealOne;
    const SndReal elapsed = SND_fn_rGetCurrentTime(fade.h_Timer) + fade.r_Offset;
    if (elapsed >= fade.r_Duration) return SND_C_RealOne;
    // With a duration of 2.0 s, a timer at 0.3 s and an offset of 0.2 s, the elapsed time is 0.5 s
    // and the progress 0.25.
    return elapsed <= 0 ? 0 : SND_fn_rDivRealRealSnd(elapsed, fade.r_Duration);
}

void SND_DestroyFade(SND_tdst_Fade* fade)
{
    if (fade->h_Timer != SND_C_NoTimer) SND_fn_vDestroyTimer(fade->h_Timer);
    // Resetting the handle makes a second call do nothing and tells ReadFading that the value is
    // at rest.
    fade->h_Timer = SND_C_NoTimer;
}

// Answers the index of the new type. A null description, or null members within one, take the
// defaults. The line is kept as a plain pointer and may be null, which adds nothing to the volume.
int32_t Sound3D_RegisterObjectType(const SND_tdst_ObjectTypeDesc* desc, SND_tdst_VolumeLine* line)
{
    Lock lock;
    ObjectType t;
    t.st_Desc = kDefaultDesc;
    if (desc)
    {
        auto pick = [](auto given, auto fallback) { return given ? given : fallback; };
        t.st_Desc.pfn_Position = pick(desc->pfn_Position, kDefaultDesc.pfn_Position);
        t.st_Desc.pfn_Velocity = pick(desc->pfn_Velocity, kDefaultDesc.pfn_Velocity);
        t.st_Desc.pfn_GameParams = pick(desc->pfn_GameParams, kDefaultDesc.pfn_GameParams);
        t.st_Desc.pfn_GameValue = pick(desc->pfn_GameValue, kDefaultDesc.pfn_GameValue);
        t.st_Desc.pfn_MultiLayer = pick(desc->pfn_MultiLayer, kDefaultDesc.pfn_MultiLayer);
        t.st_Desc.pfn_Heard = pick(desc->pfn_Heard, kDefaultDesc.pfn_Heard);
        for (int i = 0; i < 3; ++i) t.st_Desc.pfn_Axis[i] = pick(desc->pfn_Axis[i], kDefaultDesc.pfn_Axis[i]);
    }
    t.st_Typed = kDefaultTyped;
    t.p_Line = line;
    S().Types.push_back(std::move(t));
    return int32_t(S().Types.size() - 1);
}

void Sound3D_SetTypeNameCallback(int32_t type, SND_tdpfn_ObjName callback)
{
    // Type 0, the shared fallback, is refused and keeps no name callback.
    if (type > 0 && Type(type)) Type(type)->pfn_Name = callback;
}

void Sound3D_SetTypeRollOffCallback(int32_t type, SND_tdpfn_ObjRollOff callback)
{
    if (type > 0 && Type(type)) Type(type)->pfn_RollOff = callback;
}

void Sound3D_SetTypeExtraCallbacks(int32_t type, const SND_tdst_TypedCallbacks* block)
{
    Lock lock;
    ObjectType* t = Type(type);
    if (!t || !block) return;
    t->st_Typed.pfn_Position = block->pfn_Position ? block->pfn_Position : kDefaultTyped.pfn_Position;
    t->st_Typed.pfn_Velocity = block->pfn_Velocity ? block->pfn_Velocity : kDefaultTyped.pfn_Velocity;
    t->st_Typed.pfn_Resolve = block->pfn_Resolve ? block->pfn_Resolve : kDefaultTyped.pfn_Resolve;
    t->st_Typed.l_UseTyped = block->l_UseTyped;
}

int32_t Sound3D_GetTypeCount()
{
    return int32_t(S().Types.size());
}

uint32_t Sound3D_GetTypeEvent(int32_t type)
{
    return Type(type) ? Type(type)->ul_LastEvent : 0;
}

SND_tdst_ObjectTypeDesc* SND_TypeDesc(int32_t type)
{
    // An unknown number gets the description of type 0. at(0) throws when no type is registered,
    // so Sound3D_Init has to come first.
    return Type(type) ? &Type(type)->st_Desc : &S().Types.at(0).st_Desc;
}

const SND_tdst_TypedCallbacks* SND_TypeTyped(int32_t type)
{
    return Type(type) ? &Type(type)->st_Typed : &kDefaultTyped;
}

void SND_SetTypeEvent(int32_t type, uint32_t event)
{
    if (type > 0 && Type(type)) Type(type)->ul_LastEvent = event;
}

void SND_ForgetTypeEvent(uint32_t event)
{
    // Several types may have recorded the same event, so the search does not stop at the first
    // match.
    for (ObjectType& t : S().Types)
        if (t.ul_LastEvent == event) t.ul_LastEvent = 0;
}

// Puts the level of each type back to 0 dB and ends its fade. The volumes kept per object are left
// alone.
void SND_ResetTypeLevels()
{
    for (ObjectType& t : S().Types)
    {
        SND_DestroyFade(&t.st_Fade);
        t.l_Direction = 0;
        t.r_StartLevel = t.r_Level = 0;
    }
}

SND_tdst_VolumeLine* Sound3D_CreateVolumeLine()
{
    Lock lock;
    S().Lines.push_back(std::make_unique<SND_tdst_VolumeLine>());
    // State owns the line, and the pointer stays valid until Sound3D_Close clears the list.
    return S().Lines.back().get();
}

float Sound3D_GetVolumeLineValue(const SND_tdst_VolumeLine* line)
{
    return line ? float(SND_RealToDouble(line->r_Value)) : 0.0f;
}

void Sound3D_SetVolumeLineValue(SND_tdst_VolumeLine* line, float decibels)
{
    if (!line) return;
    Lock lock;
    line->r_Value = Real(decibels);
    SynchroSound();
}

float Sound3D_GetTypeLevel(int32_t type)
{
    Lock lock;
    ObjectType* t = Type(type);
    return t ? float(SND_RealToDouble(TypeLevel(*t))) : 0.0f;
}

void Sound3D_SetTypeLevel(int32_t type, float decibels)
{
    Lock lock;
    ObjectType* t = Type(type);
    if (!t) return;
    // A fade left running would keep ReadFading interpolating, so it is ended before both ends are
    // set to the new level.
    SND_DestroyFade(&t->st_Fade);
    t->l_Direction = 0;
    t->r_StartLevel = t->r_Level = Real(decibels);
    SynchroSound();
}

void Sound3D_StartTypeFade(int32_t type, float target, float seconds, int32_t curve)
{
    Lock lock;
    ObjectType* t = Type(type);
    if (!t) return;
    // With no duration there is nothing to interpolate, so the target becomes the level at once
    // and no timer is created.
    if (seconds <= 0.0f)
    {
        SND_DestroyFade(&t->st_Fade);
        t->l_Direction = 0;
        t->r_StartLevel = t->r_Level = Real(target);
        return;
    }
    // Read before StartFade replaces the timer and before the ends change, so a fade begun in the
    // middle of another carries on from the level reached, without a jump.
    const SndReal now = TypeLevel(*t);
    StartFade(&t->st_Fade, &t->l_Direction, now, Real(target), Real(seconds), curve);
    t->r_StartLevel = now;
    t->r_Level = Real(target);
}

float Sound3D_GetObjectVolume(int32_t type, SND_tdObject object)
{
    Lock lock;
    ObjectType* t = Type(type);
    return t ? float(SND_RealToDouble(ObjectVolume(*t, object))) : 0.0f;
}

void Sound3D_SetObjectVolume(int32_t type, SND_tdObject object, float decibels)
{
    Lock lock;
    ObjectType* t = Type(type);
    if (!t) return;
    // 0 dB is the level of an object without an entry, so setting it removes the entry and any
    // fade in it.
    if (decibels == 0.0f)
        RemoveVolume(*t, object);
    else if (SND_tdst_ObjectVolume* v = FindVolume(*t, object))
    {
        SND_DestroyFade(&v->st_Fade);
        v->l_Direction = 0;
        v->r_Start = v->r_Target = Real(decibels);
    }
    else
        t->Volumes.push_back({object, Real(decibels), Real(decibels), 0, {}});
    SynchroSound();
}

// Fades the object's own volume from its present value, or from 0 dB when it has no entry. For a
// new object and a target of -6 dB in 2 s, an entry is added at 0, then start becomes 0, target -6
// and direction 2.
void ChangeVolumeForObjectWithFade(int32_t type, SND_tdObject object, float target, float seconds, int32_t curve)
{
    Lock lock;
    ObjectType* t = Type(type);
    if (!t) return;
    const SndReal goal = Real(target);
    SND_tdst_ObjectVolume* v = FindVolume(*t, object);
    const SndReal now = v ? ObjectVolume(*t, object) : 0;
    v = FindVolume(*t, object);  // the read may have removed a finished node
    // Either the change is immediate or the entry already rests at the goal; neither needs a
    // timer.
    if (seconds <= 0.0f || (v && v->r_Target == goal && v->st_Fade.h_Timer == SND_C_NoTimer))
    {
        if (goal == 0)
            RemoveVolume(*t, object);
        else if (v)
            v->r_Start = v->r_Target = goal;
        else
            t->Volumes.push_back({object, goal, goal, 0, {}});
        return;
    }
    if (!v)
    {
        t->Volumes.push_back({object, 0, 0, 0, {}});
        // Taken after push_back, which may move the entries to new storage.
        v = &t->Volumes.back();
    }
    StartFade(&v->st_Fade, &v->l_Direction, now, goal, Real(seconds), curve);
    v->r_Start = now;
    v->r_Target = goal;
}

void Sound3D_StopType(int32_t type, float fade, int32_t curve)
{
    Lock lock;
    const std::vector<SND_tdst_Instance*> list = SND_InstanceList();
    // Ids are gathered first and looked up again one by one, so an instance that disappears while
    // another is being stopped is skipped instead of being reached through a stale pointer.
    std::vector<int32_t> ids;
    for (SND_tdst_Instance* i : list)
        if (i->l_Type == type) ids.push_back(i->l_Id);
    for (int32_t id : ids)
        if (SND_tdst_Instance* i = SND_FindInstance(id)) SND_StopRuleOne(i, Real(fade), curve);
    // Later voices of the type start from 0 dB again; the volumes of single objects are kept.
    if (ObjectType* t = Type(type))
    {
        SND_DestroyFade(&t->st_Fade);
        t->l_Direction = 0;
        t->r_StartLevel = t->r_Level = 0;
    }
}

void Sound3D_StopObjectInType(SND_tdObject object, int32_t type)
{
    Lock lock;
    SND_StopObjectRule(object, type, -2, 0, 0);
    // Forgets the object's volume as well, so it is back at 0 dB when it next plays in this type.
    if (ObjectType* t = Type(type)) RemoveVolume(*t, object);
}

void Sound3D_DetachObject(int32_t subKey, SND_tdObject object, int32_t type)
{
    // -1 stands for a voice placed by the object itself, as SND_ComputeSharedParams reads it, so
    // it has no sub-key to detach from.
    if (subKey == -1) return;
    for (SND_tdst_Instance* i : SND_InstanceList())
        if (i->l_SubKey == subKey && i->h_Object == object && i->l_Type == type)
        {
            // One call detaches one instance, the first match in the list.
            i->l_Attached = 0;
            return;
        }
}

void* Sound3D_CreateMicrophone()
{
    Lock lock;
    // The limit of two matches the two links that SND_ComputeSharedParams fills for each voice.
    if (S().Micros.size() >= 2)
    {
        SND_fn_vDisplayError(8, "Too many microphone");
        return nullptr;
    }
    // A starting placement at the origin, at rest, with two perpendicular unit axes; it holds
    // until SND_PlaceMicrophones supplies the real one.
    const SND_tdst_MicroPlacement placement = {{0, 0, 0}, {0, 0, 0}, {SND_C_RealOne, 0, 0}, {0, SND_C_RealOne, 0}};
    auto micro = std::make_unique<Microphone>();
    micro->p_Renderer = AttachListenerTool(&placement);
    S().Micros.push_back(std::move(micro));
    return S().Micros.back().get();
}

void Sound3D_DestroyMicrophones()
{
    Lock lock;
    // The renderer handles are stored in the microphones, so they must be detached before the list
    // is cleared.
    for (auto& m : S().Micros) DetachListenerTool(m->p_Renderer);
    S().Micros.clear();
}

uint32_t Sound3D_GetMicrophoneCount()
{
    return uint32_t(S().Micros.size());
}

void Sound3D_SetDefaultCallbacks(const SND_tdst_MicroCallbacks* callbacks)
{
    Lock lock;
    // Null restores the four defaults, and a partly filled block gets a default for each gap, so
    // SND_PlaceMicrophones can call them without tests.
    const SND_tdst_MicroCallbacks& c = callbacks ? *callbacks : kDefaultMicro;
    S().st_Micro = {c.pfn_Position ? c.pfn_Position : kDefaultMicro.pfn_Position,
                    c.pfn_Velocity ? c.pfn_Velocity : kDefaultMicro.pfn_Velocity,
                    c.pfn_AxisA ? c.pfn_AxisA : kDefaultMicro.pfn_AxisA,
                    c.pfn_AxisB ? c.pfn_AxisB : kDefaultMicro.pfn_AxisB};
}

void SND_PlaceMicrophones()
{
    const SND_tdst_MicroCallbacks& c = S().st_Micro;
    for (auto& m : S().Micros)
    {
        float v[4][3];
        c.pfn_Position(m.get(), v[0]);
        c.pfn_Velocity(m.get(), v[1]);
        c.pfn_AxisA(m.get(), v[2]);
        c.pfn_AxisB(m.get(), v[3]);
        SND_tdst_MicroPlacement p = {RealVector(v[0]), RealVector(v[1]), RealVector(v[2]), RealVector(v[3])};
        // A zero vector gives no direction, so a default unit axis replaces it. The test runs
        // after conversion to fixed point, so components too small to be represented count as zero
        // too.
        if (!p.st_AxisA.x && !p.st_AxisA.y && !p.st_AxisA.z) p.st_AxisA = {SND_C_RealOne, 0, 0};
        if (!p.st_AxisB.x && !p.st_AxisB.y && !p.st_AxisB.z) p.st_AxisB = {0, SND_C_RealOne, 0};
        SetListenerTool(m->p_Renderer, &p);
    }
}

void Sound3D_SetRollOffParameters(float saturation, float clamp, float transition, float inaudible)
{
    if (saturation <= 0.0f)
    {
        SND_fn_vDisplayError(8, "DistSatur must be greater than 0.");
        return;
    }
    // The order is checked only when both distances are in use: 50 with 40 is refused, while 50
    // with -1 is passed on.
    if (transition != -1.0f && inaudible != -1.0f && inaudible < transition)
    {
        SND_fn_vDisplayError(8, "DistInaudible must be greater than TransitLinear.");
        return;
    }
    // -1 is mapped to the exact constant that stands for a disabled distance instead of going
    // through the conversion.
    auto real = [](float v) { return v == -1.0f ? SND_C_MinusOne : Real(v); };
    const SND_tdst_RollOff r = {real(saturation), real(clamp), real(transition), real(inaudible)};
    // The defaults are stored twice, here for SND_fn_vGetDefaultRollOff and below for the
    // renderer's side, so both must be set together.
    SND_fn_vSetDefaultRollOff(&r);
    SetDefaultRollOffTool(&r);
}

void Sound3D_SetDopplerFactor(float factor)
{
    // Remembered because a factor of 0 makes SND_ComputeSharedParams flag object voices with
    // SND_C_SndParWithListener.
    S().l_Doppler = factor != 0.0f;
    SND_fn_vSetDopplerFactor(Real(factor));
    SetDopplerFactorTool(Real(factor));
}

int32_t Sound3D_SetOutputMode(uint32_t mode)
{
    return SetOutputModeTool(mode);
}

uint32_t Sound3D_GetOutputMode()
{
    return GetOutputModeTool();
}

namespace
{
// The object's own roll-off through the type's callback; -2 fields mean
// "take the default".
void ObjectRollOff(int32_t type, SND_tdObject object, SndPar* par)
{
    SND_tdst_RollOff& r = par->st_RollOff;
    // Start with each field marked as missing, so that without a callback, or when it answers 0,
    // the defaults at the end fill the whole structure and the own roll-off flag stays clear.
    r = {kDefault, kDefault, kDefault, kDefault};
    par->ul_Flags &= ~uint32_t(SND_C_SndParOwnRollOff);
    ObjectType* t = Type(type);
    float f[4];
    // The callback fills four floats in the order saturation, clamp, transition, inaudible.
    if (t && t->pfn_RollOff && t->pfn_RollOff(object, f))
    {
        if (f[0] == -1.0f)
        {
            SND_fn_vDisplayError(8, "Invalid RollOff parameter received: fDistSatur cannot be disabled.");
            r.r_DistSatur = 0;
        }
        else
            r.r_DistSatur = Real(f[0]);
        r.r_DistClamp = f[1] == -1.0f ? SND_C_MinusOne : Real(f[1]);
        // The last two distances work only as a pair. 50 and 60 are kept; 50 and -1, or 60 and 50,
        // are reported and both become disabled.
        if (f[2] == -1.0f && f[3] == -1.0f)
            r.r_TransitLinear = r.r_DistInaudible = SND_C_MinusOne;
        else if (f[2] == -1.0f || f[3] == -1.0f)
        {
            SND_fn_vDisplayError(8, "Invalid RollOff parameter received: Transition and inaudible distances are not in phase.");
            r.r_TransitLinear = r.r_DistInaudible = SND_C_MinusOne;
        }
        else if (f[3] <= f[2])
        {
            SND_fn_vDisplayError(8, "Invalid RollOff parameter received: Inaudible distance must be greater than transition distance.");
            r.r_TransitLinear = r.r_DistInaudible = SND_C_MinusOne;
        }
        else
            r.r_TransitLinear = Real(f[2]), r.r_DistInaudible = Real(f[3]);
        par->ul_Flags |= SND_C_SndParOwnRollOff;
    }
    SND_tdst_RollOff def;
    SND_fn_vGetDefaultRollOff(&def);
    if (r.r_DistSatur == kDefault) r.r_DistSatur = def.r_DistSatur;
    if (r.r_DistClamp == kDefault) r.r_DistClamp = def.r_DistClamp;
    if (r.r_TransitLinear == kDefault) r.r_TransitLinear = def.r_TransitLinear;
    if (r.r_DistInaudible == kDefault) r.r_DistInaudible = def.r_DistInaudible;
}

// Places a voice that has a sub-key. The typed callbacks give either final coordinates, when
// l_UseTyped is set, or values relative to the object, which its three axes turn into the final
// ones.
void TypedPlacement(const ObjectType& t, int32_t subKey, SND_tdObject object, SndPar* par)
{
    float tp[3], tv[3];
    t.st_Typed.pfn_Position(object, subKey, tp);
    t.st_Typed.pfn_Velocity(object, subKey, tv);
    if (t.st_Typed.l_UseTyped)
    {
        par->st_Position = RealVector(tp);
        par->st_Velocity = RealVector(tv);
        return;
    }
    float base[3], axis[3][3];
    t.st_Desc.pfn_Position(object, base);
    for (int i = 0; i < 3; ++i) t.st_Desc.pfn_Axis[i](object, axis[i]);
    float p[3], v[3];
    for (int k = 0; k < 3; ++k)
    {
        // An offset of (2, 0, 0) with a first axis of (0, 1, 0) and an object at (10, 0, 0) gives
        // (10, 2, 0).
        p[k] = tp[0] * axis[0][k] + tp[1] * axis[1][k] + tp[2] * axis[2][k] + base[k];
        v[k] = tv[0] * axis[0][k] + tv[1] * axis[1][k] + tv[2] * axis[2][k] + tv[k];
    }
    par->st_Position = RealVector(p);
    par->st_Velocity = RealVector(v);
}
}  // namespace

// Computes the part of the parameters that depends only on object, type and sub-key. It resets the
// whole output, so it must run before SND_ComputeVoiceParams, which adds the event's and the
// instance's share to it.
void SND_ComputeSharedParams(int32_t subKey, SND_tdObject object, int32_t type, SND_tdst_VoiceParams* out)
{
    *out = {};
    SndPar& par = out->st_Par;
    par.r_Pitch = SND_C_RealOne;
    // The middle of the 0 to 128 pan range that DrivenValues uses.
    par.ul_Pan = 64;
    const ObjectType& t = Type(type) ? *Type(type) : S().Types.at(0);
    // With neither object nor sub-key there is no position to ask for, so the voice is played
    // unplaced.
    if (subKey == -1 && object == SND_C_NoObject)
        par.ul_Flags = SND_C_SndParNotPositional | SND_C_SndParWithListener;
    else if (subKey == -1)
    {
        float p[3], v[3];
        t.st_Desc.pfn_Position(object, p);
        t.st_Desc.pfn_Velocity(object, v);
        par.st_Position = RealVector(p);
        par.st_Velocity = RealVector(v);
        if (!S().l_Doppler) par.ul_Flags |= SND_C_SndParWithListener;
    }
    else
        TypedPlacement(t, subKey, object, &par);
    if (object != SND_C_NoObject)
        ObjectRollOff(type, object, &par);
    else
        SND_fn_vGetDefaultRollOff(&par.st_RollOff);
    // A clear flag makes SwitchAndLayers ask the game for the switch values; it then sets the
    // flag, and they are not asked again while it stays set.
    par.ul_SwitchFlag = 0;
    for (auto& m : S().Micros)
    {
        if (par.ul_NbMicroLinks >= 2) break;
        // Without an object there is nobody to ask, so the voice counts as heard by each
        // microphone. Other answers are reduced to 0 or 1.
        const uint32_t heard = object == SND_C_NoObject ? 1u : uint32_t(t.st_Desc.pfn_Heard(object, m.get()) != 0);
        par.ast_Links[par.ul_NbMicroLinks++] = {m->p_Renderer, heard};
    }
}

namespace
{
// Field offsets of the voice event types.
struct VoiceFields
{
    // Byte offsets into the event record.
    uint32_t ul_Random, ul_RollOff;
};
VoiceFields Fields(uint32_t type)
{
    // The four roll-off words take bytes 28 to 43 in a type 1 record and 24 to 39 in the others.
    return type == 1 ? VoiceFields{12, 28} : VoiceFields{20, 24};
}

void EventRollOff(const uint8_t* record, SndPar* par)
{
    const uint32_t at = Fields(SND_RecordWord(record, 4)).ul_RollOff;
    SND_tdst_RollOff e = {SndReal(SND_RecordWord(record, at)), SndReal(SND_RecordWord(record, at + 4)),
                          SndReal(SND_RecordWord(record, at + 8)), SndReal(SND_RecordWord(record, at + 12))};
    // An event with no distance of its own leaves the roll-off found for the object in place.
    if (e.r_DistSatur == kDefault && e.r_DistClamp == kDefault && e.r_TransitLinear == kDefault &&
        e.r_DistInaudible == kDefault)
        return;
    // As soon as one distance is given, the whole roll-off is replaced: the missing ones come from
    // the global default, not from the object's own values.
    SND_tdst_RollOff def;
    SND_fn_vGetDefaultRollOff(&def);
    if (e.r_DistSatur == kDefault) e.r_DistSatur = def.r_DistSatur;
    if (e.r_DistClamp == kDefault) e.r_DistClamp = def.r_DistClamp;
    if (e.r_TransitLinear == kDefault) e.r_TransitLinear = def.r_TransitLinear;
    if (e.r_DistInaudible == kDefault) e.r_DistInaudible = def.r_DistInaudible;
    par->st_RollOff = e;
    par->ul_Flags |= SND_C_SndParOwnRollOff;
}

// The coefficients of driven value k (0 pitch, 1 volume, 2 pan); false when
// the value is not driven.
bool Coefficients(const uint8_t* record, int32_t k, SndReal* a, SndReal* b)
{
    const uint32_t type = SND_RecordWord(record, 4);
    // Type 9 can drive all three values, with one packed word each at offsets 12, 16 and 20; a
    // zero word means that value is not driven.
    if (type == 9)
    {
        const uint32_t twin = SND_RecordWord(record, 12 + 4 * uint32_t(k));
        if (twin == 0) return false;
        SND_fn_vSndRealTwinToSndReal(twin, a, b);
        return true;
    }
    // Types 5, 6 and 7 drive one value each, so type 6 answers only for k = 1, the volume. Their
    // two coefficients are stored unpacked.
    if (int32_t(type) - 5 != k) return false;
    *a = SndReal(SND_RecordWord(record, 12));
    *b = SndReal(SND_RecordWord(record, 16));
    return true;
}

void DrivenValues(const SND_tdst_Instance* instance, SndPar* par)
{
    const uint8_t* record = instance->p_Event;
    SndReal a[3], b[3];
    bool driven[3];
    for (int32_t k = 0; k < 3; ++k) driven[k] = Coefficients(record, k, &a[k], &b[k]);
    if (!driven[0] && !driven[1] && !driven[2]) return;
    float value[3] = {1.0f, 1.0f, 1.0f};
    // Mind the order: the callback takes pitch, pan, volume, while the arrays here hold pitch,
    // volume, pan. Values that are not driven are passed as null.
    SND_TypeDesc(instance->l_Type)
        ->pfn_GameParams(instance->h_Object, SND_GetEventHandle(instance->p_Event), driven[0] ? &value[0] : nullptr,
                         driven[2] ? &value[2] : nullptr, driven[1] ? &value[1] : nullptr);
    for (int32_t k = 0; k < 3; ++k)
    {
        if (!driven[k]) continue;
        // The game's value goes through y = a * value + b. With a = 20 and b = -20, a value of 0.5
        // gives -10.
        const SndReal y = SndReal(SND_fn_rMulRealRealSnd(Real(value[k]), a[k]) + int64_t(b[k]));
        if (k == 0)
        {
            par->r_Pitch = SND_fn_rMulRealRealSnd(par->r_Pitch, y);
            // A pitch of 0 or less cannot be played; it is reported and replaced by 1.0, which
            // discards the random pitch as well.
            if (par->r_Pitch <= 0)
            {
                SND_fn_vDisplayError(8, "The resulting pitch of the Extra_Pitch event callback was below 0. Verify "
                                        "Coefficient A and B of the Extra Pitch (or Extra All) event");
                par->r_Pitch = SND_C_RealOne;
            }
        }
        else if (k == 1)
            par->r_Volume = y < SND_C_Silence ? SND_C_Silence : y > 0 ? 0 : ClampSilence(int64_t(par->r_Volume) + y);
        else
        {
            // The fraction is dropped and the result limited: 64.75 gives 64 and 200 gives 128. A
            // driven pan also takes the voice out of positional placement.
            par->ul_Pan = uint32_t(std::clamp(y >> 16, 0, 128));
            par->ul_Flags |= SND_C_SndParNotPositional;
        }
    }
}

void SwitchAndLayers(SND_tdst_Instance* instance, SND_tdst_VoiceParams* params)
{
    const uint8_t* record = instance->p_Event;
    SND_tdst_ObjectTypeDesc* d = SND_TypeDesc(instance->l_Type);
    if (SND_RecordWord(record, 60) && !params->st_Par.ul_SwitchFlag)
    {
        // Bits 0 and 1 of the mask choose which of the two switches to ask for, and the first
        // update has a mask of its own. A mask of 2 asks only for switch 1.
        const uint32_t mask = SND_RecordWord(record, instance->b_FirstUpdateDone ? 96 : 92);
        for (int32_t i = 0; i < 2; ++i)
            if (mask & (1u << i)) params->st_Par.al_Switch[i] = d->pfn_GameValue(instance->h_Object, i);
        params->st_Par.ul_SwitchFlag = 1;
    }
    // Two masks with one bit per layer. If both are empty, al_Layer is left untouched.
    const uint32_t values = SND_RecordWord(record, 84), switches = SND_RecordWord(record, 88);
    if (!values && !switches) return;
    auto ask = [&](int32_t i, int32_t kind) {
        // kind is 0 for a layer's value and 1 for its on/off switch.
        int32_t v = d->pfn_MultiLayer(instance->h_Object, i, kind);
        if (v == -1)
        {
            SND_fn_vDisplayError(29, "The parameter returned for this MultiLayer resource is invalid (default value was returned).");
            v = 0;
        }
        return v;
    };
    uint32_t word = 0;
    for (int32_t i = 0; i < 32; ++i)
    {
        params->al_Layer[i] = (values >> i & 1) ? ask(i, 0) : 0;
        // Switch answers are packed into one word stored after the 32 values. With a mask of 5, a
        // non-zero answer for layer 0 and 0 for layer 2, the word is 1.
        if ((switches >> i & 1) && ask(i, 1)) word |= 1u << i;
    }
    params->al_Layer[32] = int32_t(word);
}
}  // namespace

// Adds the event's and the instance's share to parameters prepared by SND_ComputeSharedParams.
// Volumes are summed in decibels and flags are added to those already set, but the pitch is
// replaced.
void SND_ComputeVoiceParams(SND_tdst_Instance* instance, SND_tdst_VoiceParams* params)
{
    const uint8_t* record = instance->p_Event;
    SndPar& par = params->st_Par;
    EventRollOff(record, &par);
    // These two record words enable a feature while the flags disable it, so a zero word sets the
    // flag. A non-zero word does not clear a flag set earlier.
    if (!SND_RecordWord(record, 68)) par.ul_Flags |= SND_C_SndParWithListener;
    if (!SND_RecordWord(record, 76)) par.ul_Flags |= SND_C_SndParNotPositional;
    ObjectType& t = Type(instance->l_Type) ? *Type(instance->l_Type) : S().Types.at(0);
    par.r_Volume = ClampSilence(int64_t(par.r_Volume) + (t.p_Line ? t.p_Line->r_Value : 0));
    // Both reads may end a finished fade, and the second may remove the object's entry.
    const SndReal level = TypeLevel(t), own = ObjectVolume(t, instance->h_Object);
    if (level || own) par.r_Volume = ClampSilence(int64_t(par.r_Volume) + level + own);
    // An assignment, so it must come before the ratio and DrivenValues, which multiply the pitch.
    par.r_Pitch = instance->r_RandomPitch;
    // Offset 16 holds a pitch ratio only in type 1 records; in types 5 to 7 it is coefficient b,
    // hence the type test below.
    const SndReal ratio = SndReal(SND_RecordWord(record, 16));
    if (SND_RecordWord(record, 4) == 1 && ratio != SND_C_RealOne) par.r_Pitch = SND_fn_rMulRealRealSnd(par.r_Pitch, ratio);
    DrivenValues(instance, &par);
    SwitchAndLayers(instance, params);
}

namespace
{
// Attenuation of a fade: by the elapsed fraction (fade-in) or the remaining
// one (stop).
void Attenuate(SndPar* par, SndReal progress, int32_t curve)
{
    par->r_Volume = ClampSilence(int64_t(par->r_Volume) + GetFadeCurveLevel(progress, curve));
}
}  // namespace

void SND_ApplyResumeFade(SND_tdst_Instance* instance, SND_tdst_VoiceParams* params)
{
    // Only state 1 is a resume in progress; other values leave the parameters alone.
    if (instance->l_PauseFade != 1) return;
    const SndReal progress = SND_FadeProgress(instance->st_Resume);
    if (progress >= SND_C_RealOne)
    {
        SND_DestroyFade(&instance->st_Resume);
        instance->l_PauseFade = 0;
        return;
    }
    Attenuate(&params->st_Par, progress, instance->st_Resume.l_Curve);
}

// Applies the stop, start and resume fades, whose attenuations add up when they overlap. False
// means the stop fade has run out: the other fades are then not applied, and the caller has to end
// the instance.
bool SND_ApplyInstanceFades(SND_tdst_Instance* instance, SND_tdst_VoiceParams* params)
{
    if (instance->st_Stop.h_Timer != SND_C_NoTimer)
    {
        const SndReal progress = SND_FadeProgress(instance->st_Stop);
        if (progress >= SND_C_RealOne) return false;
        // A stop reads the curve backwards: a quarter of the way through, it takes the level at
        // 0.75.
        Attenuate(&params->st_Par, SND_C_RealOne - progress, instance->st_Stop.l_Curve);
    }
    if (instance->st_FadeIn.h_Timer != SND_C_NoTimer)
    {
        if (instance->b_WaitingVoice)
        {
            const SndReal position = GetPlayHandlePosition(instance->h_Voice);
            // The fade-in clock is released once the voice has moved past 0, so the fade is not
            // used up before sound comes out. A position of -1, meaning none is known, releases it
            // too.
            if (position == SND_C_MinusOne || position > 0)
            {
                SND_fn_vResumeTimer(instance->st_FadeIn.h_Timer);
                instance->b_WaitingVoice = false;
            }
        }
        const SndReal progress = SND_FadeProgress(instance->st_FadeIn);
        if (progress >= SND_C_RealOne)
            SND_DestroyFade(&instance->st_FadeIn);
        else
            Attenuate(&params->st_Par, progress, instance->st_FadeIn.l_Curve);
    }
    SND_ApplyResumeFade(instance, params);
    return true;
}

void Sound3D_Init()
{
    Lock lock;
    S().Types.clear();
    // Must be the first registration after the clear, so that it becomes type 0, the fallback that
    // the lookups rely on.
    Sound3D_RegisterObjectType(nullptr, nullptr);
    S().st_Micro = kDefaultMicro;
    S().l_Doppler = 1;
    SND_SetSynchroPass(&SND_InstancesPass);
}

void Sound3D_Close()
{
    Lock lock;
    // Instances go first, while the types and microphones they refer to still exist.
    SND_FreeAllInstances();
    Sound3D_DestroyMicrophones();
    for (ObjectType& t : S().Types)
    {
        // The type and object entries hold the timer handles, so the timers are destroyed before
        // the list is cleared.
        SND_DestroyFade(&t.st_Fade);
        for (SND_tdst_ObjectVolume& v : t.Volumes) SND_DestroyFade(&v.st_Fade);
    }
    S().Types.clear();
    // Cleared after the types, which point at these lines. Line pointers held by callers end here.
    S().Lines.clear();
    SND_SetSynchroPass(nullptr);
}
