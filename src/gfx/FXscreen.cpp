// Whole-screen effects: colour cycles, flashes and post-effect sequences.

#include "gfx/FXscreen.h"

#include <cmath>
#include <cstring>

#include "engine/OBJects/OBJmemory.h"
#include "gfx/FXmanager.h"
#include "gfx/GDIdisplay.h"
#include "gfx/LIGHTcolour.h"
#include "pc/TIMframe.h"

// The renderer's post-effect manager.
void PCPostFXMgr_EnableEffect(uint32_t effect, uint32_t on);
void PCPostFXMgr_SetEffectParam(uint32_t effect, uint32_t param, float value);
float PCPostFXMgr_GetEffectParam(uint32_t effect, uint32_t param);

// Enable, Set and Get below call only through this table, so replacing a slot redirects every
// post-effect call the sequences make.
FX_tdst_PostEffects FX_gst_PostEffects = {&PCPostFXMgr_EnableEffect, &PCPostFXMgr_SetEffectParam,
                                          &PCPostFXMgr_GetEffectParam};

namespace
{

constexpr float kTwoPi = 6.2831855f;

// Draws nothing without a current display or a rectangle function in its driver; the callers are
// not told, and their clocks run on.
void WholeScreen(uint32_t colour, uint32_t blend)
{
    GDI_tdst_DisplayData* d = GDI_gpst_CurrentDisplay;
    if (d && d->st_Driver.pfn_DrawRectangle) d->st_Driver.pfn_DrawRectangle(0.0f, 0.0f, 1.0f, 1.0f, colour, blend);
}

template <typename T>
T* Payload(FX_tdst_Effect* e)
{
    return static_cast<T*>(e->p_Data);
}

// Colour cycle.

void* CreateCycle(OBJ_tdst_GameObject*)
{
    // Only 11005 gets a value here. RenderCycle reads f_Elapsed without setting it first, so it
    // counts on the allocator for a zeroed block.
    auto* c = static_cast<FX_tdst_ColourCycle*>(OBJ_p_Alloc(sizeof(FX_tdst_ColourCycle)));
    c->f_Param11005 = 0.055f;
    return c;
}

// Keeps no phase between frames but finds it each time by taking the durations off the elapsed
// time. With durations 1, 2, 1, 2, 1 and 2 elapsed, 1 is left in phase 1, so the factor is 1 / 2 =
// 0.5.
int32_t RenderCycle(FX_tdst_Effect* e)
{
    auto* c = Payload<FX_tdst_ColourCycle>(e);
    float t = c->f_Elapsed;
    int phase = 0;
    // A phase is over once its time has run out, so that zero durations end at once.
    while (t >= c->af_Duration[phase])
    {
        t -= c->af_Duration[phase];
        if (++phase == 5) return 0;
    }
    float factor = 0.0f;
    // The loop stops only with t below the duration of the phase, so the divisor is above 0 here.
    if (phase == 1) factor = t / c->af_Duration[1];
    if (phase == 2) factor = 1.0f;
    if (phase == 3) factor = 1.0f - t / c->af_Duration[3];
    const uint32_t colour = MATH_BlendColor(c->ul_ColourA, c->ul_ColourB, factor);
    c->f_Elapsed += TIM_gf_FrameTime;
    WholeScreen(colour, 0);
    return 1;
}

// Byte offsets into FX_tdst_ColourCycle in parameter order, to be kept in step with its layout.
// Offset 28, f_Elapsed, is left out, so no parameter reaches the clock.
constexpr uint16_t kCycleFloats[6] = {8, 12, 16, 20, 24, 32};
constexpr uint16_t kCycleInts[2] = {0, 4};

// Flash.

void* CreateFlash(OBJ_tdst_GameObject*)
{
    return OBJ_p_Alloc(sizeof(FX_tdst_Flash));
}

int32_t RenderFlash(FX_tdst_Effect* e)
{
    auto* f = Payload<FX_tdst_Flash>(e);
    const float t = f->f_Elapsed, I = f->f_FadeIn, H = f->f_Hold, O = f->f_FadeOut;
    uint32_t opacity;
    if (t < I)
        opacity = uint32_t(t / I * 255.0f);
    else if (t < I + H)
        opacity = 255;
    else if (t < I + H + O)
        opacity = uint32_t((1.0f - (t - I - H) / O) * 255.0f);
    else
        return 0;
    f->ul_Colour = (f->ul_Colour & 0x00FFFFFFu) | (opacity << 24);
    WholeScreen(f->ul_Colour, 1);
    f->f_Elapsed += TIM_gf_FrameTime;
    return 1;
}

constexpr uint16_t kFlashFloats[3] = {4, 8, 12};
constexpr uint16_t kFlashInts[1] = {0};

// Post-effect sequence.

void Enable(uint32_t effect, bool on)
{
    FX_gst_PostEffects.pfn_Enable(effect, on ? 1 : 0);
}
void Set(uint32_t effect, uint32_t param, float value)
{
    FX_gst_PostEffects.pfn_SetParam(effect, param, value);
}
float Get(uint32_t effect, uint32_t param)
{
    return FX_gst_PostEffects.pfn_GetParam(effect, param);
}

// Puts parameters 1 to 5 back to 0, so a caller has to set its own level for parameter 5 after
// this call, not before.
void SetUpEffect17()
{
    Enable(17, true);
    Set(17, 0, 10.0f);
    for (uint32_t p = 1; p <= 5; ++p) Set(17, p, 0.0f);
    Set(17, 6, 0.5f);
    Set(17, 7, 1.0f);
    Set(17, 9, 255.0f);
}

// The curves read f_Time as the time since the state began, so state and clock change together.
void NewState(FX_tdst_PostSequence* s, int32_t state)
{
    s->l_State = state;
    s->f_Time = 0.0f;
}

void Command(FX_tdst_PostSequence* s)
{
    // Cleared before it is acted on, so a command works for one draw. If several are written
    // between two draws, only the last counts.
    const int32_t c = s->l_Command;
    s->l_Command = 0;
    if (!c) return;
    switch (s->l_Kind)
    {
    case 0:
        if (c == 1)
        {
            SetUpEffect17();
            Set(24, 5, 0.0f);
            NewState(s, 0);
        }
        else if (c == 2)
            NewState(s, 2);
        else if (c == 5)
        {
            SetUpEffect17();
            NewState(s, 3);
        }
        break;
    case 1:
        if (c == 1)
        {
            NewState(s, 0);
            Enable(1, true);
        }
        else if (c == 2)
            NewState(s, 2);
        else if (c == 5)
        {
            SetUpEffect17();
            // Glow has no state 3, so the sequence turns into a wave to play the burst, and stays
            // one.
            s->l_Kind = 0;
            NewState(s, 3);
        }
        break;
    case 2:
        if (c == 1)
        {
            NewState(s, 0);
            Enable(5, true);
        }
        else if (c == 2)
            NewState(s, 2);
        else if (c == 3 && !(s->ul_Pulse & 1))
        {
            s->ul_Pulse |= 1;
            s->f_PulseTime = 0.0f;
        }
        else if (c == 4 && !(s->ul_Pulse & 2))
        {
            s->ul_Pulse |= 2;
            s->f_SoftenTime = 0.0f;
        }
        else if (c == 5)
        {
            Enable(5, true);
            NewState(s, 3);
        }
        break;
    default:
        break;
    }
}

// One smooth hump: 0 at time 0, 0.5 at 0.075, 1 at 0.15 and 0 again at 0.3. It would repeat after
// that, so the callers stop at 0.3.
float Burst(float t)
{
    const float c = (1.0f - std::cos(t * kTwoPi / 0.3f)) * 0.5f;
    return c < 0.0f ? 0.0f : c;
}

// Starts where the rise in Wave ends: at time 0 and v = 0 the levels are 0.3 and 45, the same as
// 0.4 * 0.75 and 0.4 * 112.5. They are stored because the fall scales them down from there.
void Holding(FX_tdst_PostSequence* s, float v)
{
    const float t = s->f_Time;
    SetUpEffect17();
    s->f_Angle = std::sin(t * 0.25f) * 6.2832f;
    Set(24, 7, s->f_Angle);
    s->f_LevelA = v * 0.03f + std::sin(t * 5.0f) * 0.15f + 0.3f;
    s->f_LevelB = v * 15.0f + std::sin(t * 3.0f) * 10.0f + 45.0f;
    Set(17, 5, s->f_LevelA);
    Set(21, 5, s->f_LevelB);
}

int32_t Wave(FX_tdst_PostSequence* s)
{
    const float v = s->f_Variation - 0.5f;
    switch (s->l_State)
    {
    case 3:
    {
        const float c = Burst(s->f_Time);
        if (s->f_Time > 0.3f)
        {
            Enable(17, false);
            return 0;
        }
        Set(17, 5, c * 0.3f);
        Set(17, 9, c * 200.0f);
        return 1;
    }
    case 0:
    {
        // While parameter 7 of effect 21 is not 0, each draw writes one less to parameter 8 and
        // the rise waits. The clock restarts at 1, so the wait is not counted as part of the rise.
        const int32_t n = int32_t(Get(21, 7));
        float c = 0.0f;
        bool holding = false;
        if (n != 0)
        {
            Set(21, 8, float(n - 1));
            if (n == 1)
            {
                Set(21, 5, 0.0f);
                s->f_Time = 0.0f;
            }
        }
        else if (s->f_Time < 0.4f)
        {
            const float t = s->f_Time;
            SetUpEffect17();
            Set(21, 0, 0.0f);
            s->f_LevelA = v * 0.03f + t * 0.75f;
            s->f_LevelB = v * 15.0f + t * 112.5f;
            Set(17, 5, s->f_LevelA);
            Set(21, 5, s->f_LevelB);
            c = t * 450.0f;
        }
        else
        {
            // Goes on to Holding in the same draw, so this frame gets its levels too. 180 is also
            // where the ramp ends, 0.4 * 450.
            NewState(s, 1);
            c = 180.0f;
            holding = true;
        }
        Set(24, 3, 351.8592f);
        Set(24, 5, c);
        if (holding) Holding(s, v);
        return 1;
    }
    case 1:
        Holding(s, v);
        return 1;
    case 2:
    {
        SetUpEffect17();
        // Falls from 1 to 0 in 0.4, as 0.4 * 2.5 = 1, and scales the last levels stored by the
        // rise or the hold.
        const float f = 1.0f - s->f_Time * 2.5f;
        const float c = f * s->f_LevelB;
        if (c <= 0.0f || s->f_Time > 0.4f)
        {
            Set(21, 0, 1.0f);
            Set(21, 5, 128.0f);
            Enable(17, false);
            Enable(24, false);
            // The sequence is not over yet: each draw writes one more than it reads, and the end
            // is reported only when parameter 7 reads 4.
            const int32_t n = int32_t(Get(21, 7));
            if (n == 4) return 0;
            Set(21, 8, float(n + 1));
            return 1;
        }
        Set(17, 5, f * s->f_LevelA);
        Set(21, 5, c);
        Set(24, 5, f * 180.0f);
        return 1;
    }
    default:
        return 1;
    }
}

int32_t Glow(FX_tdst_PostSequence* s)
{
    if (s->l_State == 0)
    {
        const float a = s->f_Time / 0.4f;
        if (a < 1.0f)
            Set(1, 0, a * 0.7f);
        else
        {
            Set(1, 0, 0.7f);
            // Set without NewState because the hold uses no clock. State 1 writes nothing, so the
            // effect stays at 0.7.
            s->l_State = 1;
        }
    }
    else if (s->l_State == 2)
    {
        const float a = 1.0f - s->f_Time / 0.4f;
        if (a <= 0.0f)
        {
            Enable(1, false);
            return 0;
        }
        Set(1, 0, a * 0.7f);
    }
    return 1;
}

// The pulse has its own clock and is added to the level of the rise, the hold and the fall, so it
// can run across a state change; the burst ignores it.
int32_t Blur(FX_tdst_PostSequence* s)
{
    float b = 0.0f;
    if (s->ul_Pulse & 1)
    {
        const float p = s->f_PulseTime;
        // A triangle: 0.3 at 0.075, 0.6 at 0.15, 0.3 at 0.225 and 0 at 0.3, after which the bit is
        // cleared.
        if (p < 0.15f)
            b = p / 0.15f * 0.6f;
        else if (p > 0.3f)
            s->ul_Pulse &= ~1u;
        else
            b = (2.0f - p / 0.15f) * 0.6f;
        s->f_PulseTime += TIM_gf_FrameTime;
    }
    if (s->ul_Pulse & 2)
    {
        Set(21, 0, 0.0f);
        Set(21, 7, 2.0f);
        // Cleared at once, so these values last for one draw and the next writes 1 and 4 back.
        s->ul_Pulse &= ~2u;
    }
    else
    {
        Set(21, 0, 1.0f);
        Set(21, 7, 4.0f);
    }
    const float t = s->f_Time;
    switch (s->l_State)
    {
    case 3:
        if (t > 0.3f)
        {
            Enable(5, false);
            return 0;
        }
        Set(5, 0, Burst(t) * 0.1f);
        return 1;
    case 0:
        if (t / 0.4f < 1.0f)
            Set(5, 0, t / 0.4f * 0.1f + b);
        else
        {
            Set(5, 0, b + 0.1f);
            s->l_State = 1;
        }
        return 1;
    case 1:
        Set(5, 0, b + 0.1f);
        return 1;
    case 2:
    {
        const float d = 1.0f - t / 0.4f;
        if (d <= 0.0f)
        {
            Enable(5, false);
            return 0;
        }
        Set(5, 0, d * 0.1f + b);
        return 1;
    }
    default:
        return 1;
    }
}

void* CreateSequence(OBJ_tdst_GameObject*)
{
    return OBJ_p_Alloc(sizeof(FX_tdst_PostSequence));
}

int32_t RenderSequence(FX_tdst_Effect* e)
{
    auto* s = Payload<FX_tdst_PostSequence>(e);
    // Comes first so that a command takes effect in this draw; the clock moves last so that the
    // first draw of a new state sees time 0.
    Command(s);
    int32_t result = 1;
    if (s->l_Kind == 0)
        result = Wave(s);
    else if (s->l_Kind == 1)
        result = Glow(s);
    else if (s->l_Kind == 2)
        result = Blur(s);
    s->f_Time += TIM_gf_FrameTime;
    return result;
}

// The post effects belong to the renderer and outlast the payload, so a sequence removed halfway
// has to switch its own effects off here.
void FreeSequence(FX_tdst_Effect* e)
{
    const auto* s = Payload<FX_tdst_PostSequence>(e);
    if (!s) return;
    if (s->l_Kind == 0)
    {
        Enable(24, false);
        Enable(17, false);
        Set(21, 0, 1.0f);
        Set(21, 5, 128.0f);
        Set(21, 8, 4.0f);
    }
    else if (s->l_Kind == 1)
        Enable(1, false);
    else if (s->l_Kind == 2)
        Enable(5, false);
}

constexpr uint16_t kSequenceFloats[1] = {0};
constexpr uint16_t kSequenceInts[2] = {4, 8};
// Declared on the pulse words, which no sequence reads as objects: a 64-bit
// object pointer written there would overwrite the pulse state, so the
// parameters store nothing.
constexpr uint16_t kSequenceObjects[2] = {FX_Cuw_DescNone, FX_Cuw_DescNone};

}  // namespace

const FX_tdst_TypeOps FX_gst_ColourCycleOps = {&CreateCycle, nullptr,   &RenderCycle, nullptr, nullptr,
                                               nullptr,      nullptr,   nullptr,      nullptr, kCycleFloats,
                                               kCycleInts,   nullptr,   nullptr};
const FX_tdst_TypeOps FX_gst_FlashOps = {&CreateFlash, nullptr,    &RenderFlash, nullptr, nullptr, nullptr, nullptr,
                                         nullptr,      nullptr,    kFlashFloats, kFlashInts, nullptr, nullptr};
const FX_tdst_TypeOps FX_gst_PostSequenceOps = {&CreateSequence, &FreeSequence,  &RenderSequence, nullptr, nullptr,
                                                nullptr,         nullptr,        nullptr,         nullptr, kSequenceFloats,
                                                kSequenceInts,   nullptr,        kSequenceObjects};

void FX_Flash(FX_tdst_Effect** list, uint32_t colour, float fadeIn, float hold, float fadeOut)
{
    if (!list) return;
    FX_KillEffect(list, FX_FindEffect(list, 1023));
    if (FX_CreateEffectWithId(list, 25, 1023, nullptr) < 0) return;
    // The list head is read again after the creation, which may have changed it.
    FX_SetEffectInt(*list, 1023, 25100, int32_t(colour));
    FX_SetEffectFloat(*list, 1023, 25000, fadeIn);
    FX_SetEffectFloat(*list, 1023, 25002, fadeOut);
    FX_SetEffectFloat(*list, 1023, 25001, hold);
}
