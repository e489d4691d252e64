// Animated textures: frame lists whose current frame the per-frame step
// advances in sixtieths of a second, rewriting the texture's link.

#include <cstring>

#include "base/memory/Allocator.h"
#include "gfx/TEXfile.h"
#include "gfx/TEXlist.h"
#include "pc/TIMframe.h"

namespace
{

constexpr uint32_t kGrowth = 16;
// Slots below s_Count are live or free; a free one has w_Texture -1 and waits for reuse, so
// s_Count does not drop until TEX_Anim_Close.
TEX_tdst_AnimTex* s_Records = nullptr;
uint32_t s_Count = 0;
uint32_t s_Capacity = 0;
float s_Accumulator = 0.0f;

}  // namespace

// The record takes over the frame list, which TEX_Anim_Remove or TEX_Anim_Close later gives to
// MEM_Free. A later add may move the array, so the returned pointer should not be kept.
TEX_tdst_AnimTex* TEX_Anim_Add(int32_t texture, uint8_t frameCount, int16_t value, TEX_tdst_AnimFrame* frames)
{
    TEX_tdst_AnimTex* r = nullptr;
    for (uint32_t i = 0; i < s_Count && !r; ++i)
        if (s_Records[i].w_Texture == -1) r = &s_Records[i];
    if (!r)
    {
        if (s_Count == s_Capacity)
        {
            s_Capacity += kGrowth;
            s_Records = static_cast<TEX_tdst_AnimTex*>(MEM_GetAllocator(MEM_ALLOCATOR_DEFAULT)
                                                           ->ReallocOrThrow(s_Records, s_Capacity * sizeof(TEX_tdst_AnimTex)));
        }
        r = &s_Records[s_Count++];
    }
    r->w_Texture = int16_t(texture);
    r->w_Value = value;
    r->uc_FrameCount = frames ? frameCount : 0;
    r->pst_Frames = frames;
    if (r->uc_FrameCount)
    {
        r->uc_Current = 0;
        r->w_TicksLeft = frames[0].w_Duration;
        // Links the first frame at once, since the update writes a link only when a frame runs
        // out.
        if (TEX_tdst_Texture* t = TEX_List_GetTexture(texture)) t->w_Link = frames[0].w_Texture;
    }
    else
    {
        r->uc_Current = 255;
        r->w_TicksLeft = 0;
    }
    return r;
}

TEX_tdst_AnimTex* TEX_Anim_Find(int32_t texture)
{
    for (uint32_t i = 0; i < s_Count; ++i)
        if (s_Records[i].w_Texture == int16_t(texture)) return &s_Records[i];
    return nullptr;
}

void TEX_Anim_Remove(int32_t texture)
{
    TEX_tdst_AnimTex* r = TEX_Anim_Find(texture);
    // Searching for -1 would match a free slot, hence the second test.
    if (!r || texture == -1) return;
    r->w_Texture = -1;
    TEX_tdst_AnimFrame* frames = r->pst_Frames;
    const uint8_t count = r->uc_FrameCount;
    r->pst_Frames = nullptr;
    r->uc_FrameCount = 0;
    for (uint8_t i = 0; i < count; ++i) TEX_List_RemoveTexture(frames[i].w_Texture);
    MEM_Free(frames);
}

void TEX_Anim_Update()
{
    s_Accumulator += TIM_gf_FrameTime;
    // Whole ticks are taken and the rest is kept: 0.04 s gives 2.4, so 2 ticks pass and about
    // 0.0067 s waits for the next call.
    const int32_t ticks = int32_t(s_Accumulator * 60.0f);
    s_Accumulator -= float(ticks) * 0.016666668f;
    for (uint32_t i = 0; i < s_Count; ++i)
    {
        TEX_tdst_AnimTex& r = s_Records[i];
        if (r.w_Texture == -1 || !r.uc_FrameCount || !r.pst_Frames) continue;
        const int32_t left = int32_t(r.w_TicksLeft) - ticks;
        // A count of exactly 0 still holds the frame; with 1 tick left, a 2-tick step gives -1 and
        // moves on by one frame.
        if (left >= 0)
        {
            r.w_TicksLeft = int16_t(left);
            continue;
        }
        // The modulo closes the loop: with 4 frames, 3 is followed by 0.
        r.uc_Current = uint8_t((r.uc_Current + 1) % r.uc_FrameCount);
        r.w_TicksLeft = r.pst_Frames[r.uc_Current].w_Duration;
        if (TEX_tdst_Texture* t = TEX_List_GetTexture(r.w_Texture)) t->w_Link = r.pst_Frames[r.uc_Current].w_Texture;
    }
}

void TEX_Anim_Close()
{
    for (uint32_t i = 0; i < s_Count; ++i) MEM_Free(s_Records[i].pst_Frames);
    MEM_Free(s_Records);
    s_Records = nullptr;
    s_Count = s_Capacity = 0;
    s_Accumulator = 0.0f;
}

float TEX_Anim_GetAccumulator()
{
    return s_Accumulator;
}

void TEX_Anim_SetAccumulator(float value)
{
    s_Accumulator = value;
}
