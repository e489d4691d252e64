// Morph targets (modifier type 4).

#include "modifier/MDFmorph.h"

#include <cmath>
#include <cstring>

#include "engine/OBJects/OBJgameobject.h"
#include "engine/OBJects/OBJmemory.h"
#include "modifier/MDFnoise.h"
#include "pc/TIMframe.h"

namespace
{
// Adds weighted vertex offsets to an object's draw points. MorphCreate or MorphLoad fills the
// targets and the channels, whose keys are indices into the target array. MorphApply first lets
// Wave or the noise-driven rate move channel positions, then blends the two neighbouring keys of a
// channel through AddTarget. MorphFreeArrays serves both destruction and reloading, and timer and
// rate persist in the modifier data between applies.
constexpr float kMaxStep = 0.0333f;

template <typename T>
T* NewArray(uint32_t n)
{
    return n ? static_cast<T*>(OBJ_p_Alloc(n * uint32_t(sizeof(T)))) : nullptr;
}

// Zero elements give null and skip the memcpy, which must not be handed a null pointer even for no
// bytes.
template <typename T>
T* MorphCopyArray(const T* src, uint32_t n)
{
    T* a = NewArray<T>(n);
    if (n) std::memcpy(a, src, n * sizeof(T));
    return a;
}

// Inner arrays go before the arrays that point to them. Resetting pointers and counts lets
// MorphLoad refill the same structure.
void MorphFreeArrays(MDF_tdst_Morph* d)
{
    for (uint32_t i = 0; d->pst_Targets && i < d->ul_TargetCount; ++i)
    {
        OBJ_Free(d->pst_Targets[i].pul_Indices);
        OBJ_Free(d->pst_Targets[i].pst_Offsets);
    }
    OBJ_Free(d->pst_Targets);
    for (uint32_t i = 0; d->pst_Channels && i < d->ul_ChannelCount; ++i) OBJ_Free(d->pst_Channels[i].pul_Keys);
    OBJ_Free(d->pst_Channels);
    d->pst_Targets = nullptr;
    d->pst_Channels = nullptr;
    d->ul_TargetCount = d->ul_ChannelCount = 0;
}

void MorphCreate(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, const void* source)
{
    auto* d = static_cast<MDF_tdst_Morph*>(MDF_AllocData(m, sizeof(MDF_tdst_Morph), source));
    if (!source)
    {
        MDF_tdst_GeometryView g{};
        auto* go = static_cast<GFX_tdst_Object*>(OBJ_GetGraphicObject(owner));
        if (go && MDF_gpfn_GetGeometry(go, &g)) d->ul_VertexCount = uint32_t(g.l_PointCount);
        return;
    }
    // The counts are not set here, so they must come from MDF_AllocData; the arrays are rebuilt so
    // that copy and source own separate memory.
    const auto* s = static_cast<const MDF_tdst_Morph*>(source);
    d->pst_Targets = NewArray<MDF_tdst_MorphTarget>(s->ul_TargetCount);
    for (uint32_t i = 0; i < s->ul_TargetCount; ++i)
    {
        const MDF_tdst_MorphTarget& t = s->pst_Targets[i];
        d->pst_Targets[i].ul_Count = t.ul_Count;
        d->pst_Targets[i].pul_Indices = MorphCopyArray(t.pul_Indices, t.ul_Count);
        d->pst_Targets[i].pst_Offsets = MorphCopyArray(t.pst_Offsets, t.ul_Count);
    }
    d->pst_Channels = NewArray<MDF_tdst_MorphChannel>(s->ul_ChannelCount);
    for (uint32_t i = 0; i < s->ul_ChannelCount; ++i)
    {
        // The structure copy brings the source's key pointer along; the next line replaces it, or
        // both modifiers would free one array.
        d->pst_Channels[i] = s->pst_Channels[i];
        d->pst_Channels[i].pul_Keys = MorphCopyArray(s->pst_Channels[i].pul_Keys, s->pst_Channels[i].ul_KeyCount);
    }
}

void MorphDestroy(MDF_tdst_Modifier* m)
{
    if (auto* d = static_cast<MDF_tdst_Morph*>(m->p_Data)) MorphFreeArrays(d);
    MDF_FreeData(m);
}

// Limits a long frame: 0.1 s counts as 0.033 s, while 0.02 s passes unchanged.
float FrameStep()
{
    float dt = TIM_gf_FrameTime;
    return dt > kMaxStep ? 0.033f : dt;
}

// Half a sine wave easing from 0 at t = -u to 1 at t = 1.
float Ramp(float t, float u) { return (std::sin(MDF_Cf_Pi * (t + u) / (u + 1.0f) - MDF_Cf_Pi / 2.0f) + 1.0f) * 0.5f; }

// Raises the channels one after another in the first half of the cycle and lowers them in the same
// order in the second. With 4 channels, softness 0.5, cycle 8 and timer 2, m is 2: channels 0 and
// 1 stand at 1, channel 2 at 0.25, channel 3 at 0.
void Wave(MDF_tdst_Morph* d, float dt)
{
    d->f_Timer += dt;
    if (d->f_Timer > d->f_Cycle) d->f_Timer -= d->f_Cycle;
    int32_t L = int32_t(d->ul_ChannelCount);
    float u = d->f_Softness;
    float m = 2.0f * float(L) * d->f_Timer / d->f_Cycle;
    MDF_tdst_MorphChannel* c = d->pst_Channels;
    if (m <= float(L))
        for (int32_t i = 0; i < L; ++i)
        {
            float t = m - float(i);
            c[i].f_Position = t >= 1.0f ? 1.0f : (t <= -u ? 0.0f : Ramp(t, u));
        }
    m -= float(L);
    // The fall starts u before the half cycle, so it overwrites positions the rise has just set.
    if (m >= -u)
    {
        float start = m;
        for (int32_t i = 0; i < L; ++i)
        {
            float t = start - float(i);
            if (t >= 1.0f)
                c[i].f_Position = 0.0f;
            else if (t <= -u)
            {
                // Channels from here on keep their position, as the fall has not reached them.
                m = t;
                break;
            }
            else
                c[i].f_Position = 1.0f - Ramp(t, u);
            m = t - 1.0f;
        }
    }
    // Near the cycle's end channel 0 already rises again, which joins smoothly with the wrapped
    // timer. A single channel is excluded because it is still falling.
    if (L > 1 && m >= -u) c[0].f_Position = Ramp(m, u);
}

void AddTarget(const MDF_tdst_MorphTarget& t, float k, MATH_tdst_Vector* p, int32_t points)
{
    for (uint32_t i = 0; i < t.ul_Count; ++i)
    {
        // The file's vertex count is not trusted: indices beyond the geometry are skipped.
        if (t.pul_Indices[i] >= uint32_t(points)) continue;
        MATH_AddScaleVector(&p[t.pul_Indices[i]], &p[t.pul_Indices[i]], &t.pst_Offsets[i], k);
    }
}

void MorphApply(MDF_tdst_Modifier* m, GFX_tdst_Object* go)
{
    auto* d = static_cast<MDF_tdst_Morph*>(m->p_Data);
    MDF_tdst_GeometryView g{};
    if (!d || !d->ul_ChannelCount || !d->ul_VertexCount || !go || !MDF_gpfn_GetGeometry(go, &g)) return;
    MATH_tdst_Vector* p = MDF_DrawPoints(&g, true);
    if (!p) return;
    float dt = FrameStep();
    if (d->f_Cycle > 0.0f) Wave(d, dt);
    for (uint32_t ci = 0; ci < d->ul_ChannelCount; ++ci)
    {
        MDF_tdst_MorphChannel& c = d->pst_Channels[ci];
        if (!c.ul_KeyCount || c.f_Weight == 0.0f) continue;
        // f_Rate is the time for one pass over the first channel's keys: 3 keys, rate 2 and timer
        // 0.5 give position 0.75.
        if (ci == 0 && d->f_MinRate > 0.0f)
        {
            d->f_Timer += dt;
            if (d->f_Rate == 0.0f) d->f_Rate = d->f_MinRate;
            c.f_Position = float(c.ul_KeyCount) * d->f_Timer / d->f_Rate;
            if (c.f_Position > float(c.ul_KeyCount))
            {
                // The old rate must leave the timer before a new one is drawn. The new rate is the
                // old one plus noise, clamped: limits 2 and 4, amount 0.5, rate 3 and noise 0.4
                // give 3.4.
                d->f_Timer -= d->f_Rate;
                float r = MDF_Noise1(&MATH_gst_Noise, MDF_f_AITime() * d->f_NoiseSpeed) *
                              (d->f_MaxRate - d->f_MinRate) * d->f_NoiseAmount +
                          d->f_Rate;
                d->f_Rate = r < d->f_MinRate ? d->f_MinRate : (r > d->f_MaxRate ? d->f_MaxRate : r);
                c.f_Position -= float(c.ul_KeyCount);
            }
        }
        // No key lies at a position that is not a number or beyond any key count.
        if (c.f_Position == 0.0f || !(std::fabs(c.f_Position) < 1e9f)) continue;
        auto usable = [&](int32_t k) { return c.pul_Keys[k] < d->ul_TargetCount; };
        int32_t keys = int32_t(c.ul_KeyCount);
        int32_t j = int32_t(c.f_Position);
        int32_t o = -1;
        for (int32_t k = j < 0 ? 0 : j; k < keys; ++k)
            if (usable(k))
            {
                o = k;
                break;
            }
        float t;
        if (o >= 0)
        {
            j = -1;
            for (int32_t k = o - 1; k >= 0; --k)
                if (usable(k))
                {
                    j = k;
                    break;
                }
            // Whole position n means key n - 1 in full, and 0 the plain shape. Position 2.25 gives
            // key 2 a share of 0.25 and key 1 the other 0.75. Unusable keys are bridged: between
            // keys 0 and 2, position 1.5 gives t = 0.25.
            t = (c.f_Position - float(j) - 1.0f) / float(o - j);
        }
        else
        {
            // Past the last key, the last usable one applies in full.
            for (int32_t k = keys - 1; k >= 0 && o < 0; --k)
                if (usable(k)) o = k;
            if (o < 0) continue;  // no key names an existing target: nothing to add
            j = -1;
            t = 1.0f;
        }
        if (t > 0.0f) AddTarget(d->pst_Targets[c.pul_Keys[o]], t * c.f_Weight, p, g.l_PointCount);
        if (j >= 0 && 1.0f - t > 0.0f)
            AddTarget(d->pst_Targets[c.pul_Keys[j]], (1.0f - t) * c.f_Weight, p, g.l_PointCount);
    }
}

uint32_t MorphLoad(MDF_tdst_Modifier* m, MDF_tdst_LoadContext* ctx)
{
    auto* d = static_cast<MDF_tdst_Morph*>(m->p_Data);
    OBJ_tdst_LoadCursor* c = &ctx->c;
    const uint8_t* start = c->pc;
    MorphFreeArrays(d);
    d->ul_Mode = OBJ_Cursor_U32(c);
    d->ul_Value = OBJ_Cursor_U32(c);
    d->ul_VertexCount = OBJ_Cursor_U32(c);
    uint32_t targets = OBJ_Cursor_U32(c);
    uint32_t channels = OBJ_Cursor_U32(c);
    // Cleared first because a positive f_Cycle or f_MinRate switches its motion on in MorphApply,
    // whatever the mode.
    d->f_Cycle = d->f_Softness = d->f_MinRate = d->f_MaxRate = d->f_NoiseSpeed = d->f_NoiseAmount = 0.0f;
    if (d->ul_Mode == 2 || d->ul_Mode == 3)
    {
        d->f_Cycle = OBJ_Cursor_Float(c);
        d->f_Softness = OBJ_Cursor_Float(c);
    }
    if (d->ul_Mode == 3)
    {
        d->f_MinRate = OBJ_Cursor_Float(c);
        d->f_MaxRate = OBJ_Cursor_Float(c);
        d->f_NoiseSpeed = OBJ_Cursor_Float(c);
        d->f_NoiseAmount = OBJ_Cursor_Float(c);
    }
    uint32_t name = OBJ_Cursor_Absent(LOA_C_StreamAbsent) ? 0 : 64;
    // Checks the counts against the smallest possible records before allocating: 10 targets with
    // 64-byte blocks need 680 bytes.
    if (c->b_Bad || !OBJ_Cursor_Fits(c, targets, 4 + name) || !OBJ_Cursor_Fits(c, channels, 12 + name))
    {
        c->b_Bad = true;
        return 0;
    }
    d->pst_Targets = NewArray<MDF_tdst_MorphTarget>(targets);
    d->ul_TargetCount = targets;
    for (uint32_t i = 0; i < targets && !c->b_Bad; ++i)
    {
        MDF_tdst_MorphTarget& t = d->pst_Targets[i];
        uint32_t k = OBJ_Cursor_U32(c);
        OBJ_Cursor_Skip(c, 64, LOA_C_StreamAbsent);
        if (c->b_Bad || !OBJ_Cursor_Fits(c, k, 16))
        {
            c->b_Bad = true;
            break;
        }
        t.ul_Count = k;
        t.pul_Indices = NewArray<uint32_t>(k);
        t.pst_Offsets = NewArray<MATH_tdst_Vector>(k);
        // The indices come first as one block, then the offsets.
        for (uint32_t n = 0; n < k; ++n) t.pul_Indices[n] = OBJ_Cursor_U32(c);
        for (uint32_t n = 0; n < k; ++n) OBJ_Cursor_Vector(c, &t.pst_Offsets[n]);
    }
    if (c->b_Bad) return 0;
    d->pst_Channels = NewArray<MDF_tdst_MorphChannel>(channels);
    d->ul_ChannelCount = channels;
    for (uint32_t i = 0; i < channels && !c->b_Bad; ++i)
    {
        MDF_tdst_MorphChannel& ch = d->pst_Channels[i];
        uint32_t k = OBJ_Cursor_U32(c);
        ch.f_Weight = OBJ_Cursor_Float(c);
        ch.f_Position = OBJ_Cursor_Float(c);
        OBJ_Cursor_Skip(c, 64, LOA_C_StreamAbsent);
        if (c->b_Bad || !OBJ_Cursor_Fits(c, k, 4))
        {
            c->b_Bad = true;
            break;
        }
        ch.ul_KeyCount = k;
        ch.pul_Keys = NewArray<uint32_t>(k);
        // Keys are stored unchecked; MorphApply skips those that name no target.
        for (uint32_t n = 0; n < k; ++n) ch.pul_Keys[n] = OBJ_Cursor_U32(c);
    }
    return uint32_t(c->pc - start);
}
}  // namespace

MDF_tdst_Morph* MDF_FindType4(OBJ_tdst_GameObject* object)
{
    MDF_tdst_Modifier* m = MDF_FindModifier(object, 4, true, 0);
    return m ? static_cast<MDF_tdst_Morph*>(m->p_Data) : nullptr;
}

const MDF_tdst_Desc MDF_gst_Desc_Morph = {4, MorphCreate, MorphDestroy, MorphApply, MDF_EmptyOperation,
                                          MorphLoad, nullptr, nullptr};
