// Whole-screen effects: flashes, colour cycles and post-effect sequences,
// drawn through the recording driver with a recorder in the post-effect slots.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gfx/FXmanager.h"
#include "gfx/FXscreen.h"
#include "gfx/GDIdisplay.h"
#include "gfx/LIGHTcolour.h"
#include "gfx/support/RecordingDriver.h"
#include "pc/TIMframe.h"

namespace
{

// One call captured from the post-effect slots. RecEnable and RecSet append these in call order,
// so g_Post is a log that Last searches from its end and Switched searches as a whole. An enable
// call stores param 0 and its on argument as the value, so "off" is an 'E' entry whose value is 0.
struct PostCall
{
    char op;  // 'E' enable, 'S' set
    uint32_t effect, param;
    float value;
};
std::vector<PostCall> g_Post;
// Values RecGet hands back, keyed by effect and parameter. RecSet does not write here, so a value
// the effect has sent is not read back unless a test plants it.
std::map<std::pair<uint32_t, uint32_t>, float> g_Params;

void RecEnable(uint32_t e, uint32_t on)
{
    g_Post.push_back({'E', e, 0, float(on)});
}
void RecSet(uint32_t e, uint32_t p, float v)
{
    g_Post.push_back({'S', e, p, v});
}
// An absent key reads as 0, and a read leaves no entry in g_Post, so tests that count calls see
// just enables and sets.
float RecGet(uint32_t e, uint32_t p)
{
    auto it = g_Params.find({e, p});
    return it == g_Params.end() ? 0.0f : it->second;
}

/// The last value sent to a parameter in the calls recorded, or NAN.
float Last(uint32_t effect, uint32_t param)
{
    for (auto it = g_Post.rbegin(); it != g_Post.rend(); ++it)
        if (it->op == 'S' && it->effect == effect && it->param == param) return it->value;
    // NAN compares unequal to every number, so an expectation on a parameter that was not sent
    // fails instead of matching a 0.
    return NAN;
}
// True if the log holds such a call anywhere, whatever followed it. An effect switched on and
// later off answers true to both questions; clear g_Post first to ask about a single step.
bool Switched(uint32_t effect, bool on)
{
    for (const PostCall& c : g_Post)
        if (c.op == 'E' && c.effect == effect && (c.value != 0.0f) == on) return true;
    return false;
}

class ScreenEffects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The slots are global state shared with other tests, so the previous set is kept here and
        // put back in TearDown.
        saved = FX_gst_PostEffects;
        FX_gst_PostEffects = {&RecEnable, &RecSet, &RecGet};
        g_Post.clear();
        g_Params.clear();
        GDI_gpst_CurrentDisplay = screen.display;
        // The default step of 0.1 s is what the sample times in the tests are built on. Tests that
        // need other steps set their own after this.
        TIM_gf_FrameTime = 0.1f;
    }
    void TearDown() override
    {
        // The list must go while the recorder is still in the slots, because freeing a sequence
        // sends post-effect calls (see FreeingASequenceSwitchesItsEffectsOff).
        FX_DestroyAll(&list, 0);
        FX_gst_PostEffects = saved;
        TIM_gf_FrameTime = 0.0f;
    }
    // Creates under a fixed id, 5 by default, which is why the setter calls in the tests name 5
    // directly. A test that creates twice has to destroy the first node before it.
    FX_tdst_Effect* Create(int32_t type, int32_t id = 5)
    {
        EXPECT_EQ(FX_CreateEffectWithId(&list, type, id, nullptr), id);
        return FX_FindEffect(&list, id);
    }
    int32_t Render(FX_tdst_Effect* e)
    {
        // Calls the type's render through the table instead of running a manager pass, so the test
        // sees the return value itself: nonzero while running, 0 when finished. The node is not
        // removed here and can be rendered again after it has finished.
        return FX_gapst_TypeOps[e->uc_Type]->pfn_Render(e);
    }
    /// Alpha bytes of the rectangles drawn since the last call.
    std::vector<int> Rectangles()
    {
        std::vector<int> alphas;
        for (const std::string& c : screen.driver.calls)
        {
            float x, y, w, h;
            unsigned colour, blend;
            // Driver calls are recorded as text. A line counts as a rectangle when all six fields
            // convert; other calls are skipped.
            if (std::sscanf(c.c_str(), "DrawRectangle(%g, %g, %g, %g, %x, %u)", &x, &y, &w, &h, &colour, &blend) == 6)
            {
                EXPECT_EQ(x, 0.0f);
                EXPECT_EQ(w, 1.0f);
                EXPECT_EQ(h, 1.0f);
                // Alpha is the top byte, so 0xBF336699 gives 191. The whole colour and the blend
                // of the last rectangle stay in the members for checks made after the call.
                alphas.push_back(int(colour >> 24));
                lastColour = colour;
                lastBlend = blend;
            }
        }
        // Emptying the log makes the next call return just the draws that follow.
        screen.driver.Clear();
        return alphas;
    }
    RecordedDisplay screen;
    FX_tdst_PostEffects saved{};
    FX_tdst_Effect* list = nullptr;
    // 99 differs from the blends 0 and 1 that the tests expect, so a blend check fails if no
    // rectangle was parsed.
    uint32_t lastColour = 0, lastBlend = 99;
};

// ------------------------------------------------------------------- flash

TEST_F(ScreenEffects, FlashFadesInHoldsAndFadesOut)
{
    FX_Flash(&list, 0x00336699, 0.5f, 0.2f, 0.4f);
    FX_tdst_Effect* e = FX_FindEffect(&list, 1023);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->uc_Type, 25);
    EXPECT_EQ(e->uw_Flags, FX_Cuw_Visible | FX_Cuw_AutoDelete);
    std::vector<int> want;
    float t = 0;
    // t grows by repeated addition, as a clock fed with frame times does. Thirteen steps carry it
    // from 0 to about 1.2 s, past the end at 0.5 + 0.2 + 0.4 = 1.1 s.
    for (int frame = 0; frame < 13; ++frame, t += 0.1f)
    {
        if (t < 0.5f)
            want.push_back(int(t / 0.5f * 255.0f));
        else if (t < 0.7f)
            want.push_back(255);
        else if (t < 1.1f)
            want.push_back(int((1.0f - (t - 0.5f - 0.2f) / 0.4f) * 255.0f));
        // Frames past the end add nothing to want, so they must return 0 and also draw nothing for
        // the list comparison to hold.
        const int32_t r = Render(e);
        EXPECT_EQ(r, t < 1.1f ? 1 : 0) << "frame " << frame;
    }
    EXPECT_EQ(want[1], 51);
    EXPECT_EQ(want[5], 255);
    // Has to run before the next two checks, since it is what fills lastColour and lastBlend.
    EXPECT_EQ(Rectangles(), want);
    EXPECT_EQ(lastColour & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(lastBlend, 1u);
}

TEST_F(ScreenEffects, FlashEdgeTimes)
{
    struct Case
    {
        float in, hold, out;
        std::vector<int> alphas;  // of the first three draws
    };
    // Draws fall at t = 0, 0.1 and 0.2. In the first case t = 0.2 is 0.05 s into the fade-out: (1
    // - 0.05 / 0.2) x 255 = 191. In the last, t = 0.1 is half way, giving 127, and t = 0.2 is the
    // end, so there is no third draw.
    const Case cases[] = {
        {0, 0.15f, 0.2f, {255, 255, 191}},  // no fade-in: full at once
        {0, 0, 0, {}},                      // everything 0: finished at the first draw
        {0, 0, 0.2f, {255, 127}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.in << " " << c.hold << " " << c.out);
        FX_Flash(&list, 0xFFFFFFFF, c.in, c.hold, c.out);
        FX_tdst_Effect* e = FX_FindEffect(&list, 1023);
        for (int i = 0; i < 3; ++i) Render(e);
        EXPECT_EQ(Rectangles(), c.alphas);
    }
    // Each flash replaced the last: one node.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pst_Next, nullptr);
}

// ------------------------------------------------------------ colour cycle

TEST_F(ScreenEffects, ColourCycleRunsItsFivePhases)
{
    FX_tdst_Effect* e = Create(11);
    FX_SetEffectInt(list, 5, 11100, int32_t(0xFF0000FF));
    FX_SetEffectInt(list, 5, 11101, int32_t(0xFFFF0000));
    for (int p = 0; p < 5; ++p) FX_SetEffectFloat(list, 5, 11000 + p, 0.25f);
    EXPECT_FLOAT_EQ(FX_GetEffectFloat(list, 5, 11005), 0.055f);
    // Two frames per phase: five phases of 0.25 s last 1.25 s, or 10 frames. Both numbers are
    // exact in binary, so phase boundaries fall exactly on a frame.
    TIM_gf_FrameTime = 0.125f;
    std::vector<uint32_t> colours;
    int frames = 0;
    // The bound of 20 stops the loop if the cycle fails to end.
    while (Render(e) && frames < 20)
    {
        ++frames;
        Rectangles();
        colours.push_back(lastColour);
        EXPECT_EQ(lastBlend, 0u);
    }
    EXPECT_EQ(frames, 10);
    ASSERT_EQ(colours.size(), 10u);
    EXPECT_EQ(colours[0], 0xFF0000FFu);
    // Frame 3 is t = 0.375, the middle of the phase that spans 0.25 to 0.5.
    EXPECT_EQ(colours[3], MATH_BlendColor(0xFF0000FF, 0xFFFF0000, 0.5f));  // phase 1, half way
    EXPECT_EQ(colours[4], 0xFFFF0000u);
    EXPECT_EQ(colours[9], 0xFF0000FFu);
}

TEST_F(ScreenEffects, ColourCycleWithoutDurationsFinishesWithoutDrawing)
{
    FX_tdst_Effect* e = Create(11);
    EXPECT_EQ(Render(e), 0);
    EXPECT_TRUE(Rectangles().empty());
}

// -------------------------------------------------------------- sequences

TEST_F(ScreenEffects, GlowGivenCommandFiveBecomesAWaveBurst)
{
    FX_tdst_Effect* e = Create(26);
    FX_SetEffectInt(list, 5, 26101, 1);
    // Given after the kind, so the command meets a glow. The checks below expect the render to
    // turn it into kind 0, state 3, and to clear the command.
    FX_SetEffectInt(list, 5, 26100, 5);
    EXPECT_EQ(Render(e), 1);
    const auto* s = static_cast<FX_tdst_PostSequence*>(e->p_Data);
    EXPECT_EQ(s->l_Kind, 0);
    EXPECT_EQ(s->l_State, 3);
    EXPECT_EQ(s->l_Command, 0);
    EXPECT_TRUE(Switched(17, true));
    EXPECT_FLOAT_EQ(Last(17, 0), 10.0f);
    EXPECT_FLOAT_EQ(Last(17, 9), 0.0f);  // the burst's curve at t = 0
    // The burst ends once its time passes 0.3 s.
    int frames = 1;
    while (Render(e) && frames < 10) ++frames;
    // The render above counts as frame 1. Draws at about 0, 0.1, 0.2 and 0.3 s return 1, and the
    // fifth render returns 0.
    EXPECT_EQ(frames, 4);
    EXPECT_TRUE(Switched(17, false));
}

TEST_F(ScreenEffects, CommandsAreConsumedWhateverTheKind)
{
    // Kind 7 and command 9 are used by no other test here; a command has to be cleared for them as
    // well.
    for (int32_t kind : {0, 1, 2, 7})
        for (int32_t command : {1, 2, 3, 4, 5, 9})
        {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " command " << command);
            FX_tdst_Effect* e = Create(26);
            FX_SetEffectInt(list, 5, 26101, kind);
            FX_SetEffectInt(list, 5, 26100, command);
            Render(e);
            EXPECT_EQ(FX_GetEffectInt(list, 5, 26100), 0);
            FX_DestroyEffect(&list, 5);
        }
}

TEST_F(ScreenEffects, WaveCurvesAtSampleTimes)
{
    FX_tdst_Effect* e = Create(26);
    FX_SetEffectFloat(list, 5, 26000, 0.7f);
    FX_SetEffectInt(list, 5, 26100, 1);
    // The setting acts as an offset from 0.5. With 0.7, v is 0.2, which adds 0.006 to parameter 5
    // of effect 17 and 3 to that of effect 21.
    const float v = 0.7f - 0.5f;
    // Rising: t = 0, 0.1, 0.2, 0.3.
    for (int i = 0; i < 4; ++i)
    {
        const float t = 0.1f * float(i);
        g_Post.clear();
        Render(e);
        SCOPED_TRACE(testing::Message() << "rising t " << t);
        // The slopes meet the holding levels at t = 0.4: 0.4 x 0.75 = 0.3 and 0.4 x 112.5 = 45.
        // Likewise 0.4 x 450 = 180, where the falling curve of effect 24 starts.
        EXPECT_NEAR(Last(17, 5), v * 0.03f + t * 0.75f, 1e-5f);
        EXPECT_NEAR(Last(21, 5), v * 15.0f + t * 112.5f, 1e-4f);
        EXPECT_NEAR(Last(24, 5), t * 450.0f, 1e-3f);
        EXPECT_FLOAT_EQ(Last(24, 3), 351.8592f);
        EXPECT_FLOAT_EQ(Last(21, 0), 0.0f);
    }
    // t reaches 0.4: holding starts in the same draw with t = 0.
    g_Post.clear();
    Render(e);
    const auto* s = static_cast<FX_tdst_PostSequence*>(e->p_Data);
    EXPECT_EQ(s->l_State, 1);
    EXPECT_FLOAT_EQ(Last(24, 7), 0.0f);
    EXPECT_NEAR(Last(17, 5), v * 0.03f + 0.3f, 1e-6f);
    EXPECT_NEAR(Last(21, 5), v * 15.0f + 45.0f, 1e-5f);
    // Holding at t = 0.1 and 0.2.
    for (int i = 1; i <= 2; ++i)
    {
        const float t = 0.1f * float(i);
        g_Post.clear();
        Render(e);
        SCOPED_TRACE(testing::Message() << "holding t " << t);
        EXPECT_NEAR(Last(24, 7), std::sin(t * 0.25f) * 6.2832f, 1e-4f);
        EXPECT_NEAR(Last(17, 5), v * 0.03f + std::sin(t * 5.0f) * 0.15f + 0.3f, 1e-5f);
        EXPECT_NEAR(Last(21, 5), v * 15.0f + std::sin(t * 3.0f) * 10.0f + 45.0f, 1e-4f);
    }
    // Copied by value, so the falling samples are scaled from the levels left by the last holding
    // draw.
    const float levelA = s->f_LevelA, levelB = s->f_LevelB;
    // Falling: f = 1 - t x 2.5.
    FX_SetEffectInt(list, 5, 26100, 2);
    for (int i = 0; i < 4; ++i)
    {
        // f runs 1, 0.75, 0.5, 0.25 over the four draws and reaches 0 at t = 0.4.
        const float t = 0.1f * float(i), f = 1.0f - t * 2.5f;
        g_Post.clear();
        EXPECT_EQ(Render(e), 1);
        SCOPED_TRACE(testing::Message() << "falling t " << t);
        EXPECT_NEAR(Last(17, 5), f * levelA, 1e-5f);
        EXPECT_NEAR(Last(21, 5), f * levelB, 1e-4f);
        EXPECT_NEAR(Last(24, 5), f * 180.0f, 1e-3f);
    }
    // At t = 0.4 the level is gone: with the counter at 4 the sequence ends.
    g_Params[{21, 7}] = 4.0f;
    g_Post.clear();
    EXPECT_EQ(Render(e), 0);
    EXPECT_FLOAT_EQ(Last(21, 5), 128.0f);
    EXPECT_TRUE(Switched(17, false));
    EXPECT_TRUE(Switched(24, false));
}

TEST_F(ScreenEffects, RisingWaveCountsDownEffect21First)
{
    FX_tdst_Effect* e = Create(26);
    FX_SetEffectInt(list, 5, 26100, 1);
    // The sequence reads parameter 7 through RecGet and answers on parameter 8: 3 goes in and 2
    // comes out, while the state stays 0.
    g_Params[{21, 7}] = 3.0f;
    Render(e);
    EXPECT_FLOAT_EQ(Last(21, 8), 2.0f);
    EXPECT_EQ(static_cast<FX_tdst_PostSequence*>(e->p_Data)->l_State, 0);
}

TEST_F(ScreenEffects, BlurPulseFollowsItsCurve)
{
    FX_tdst_Effect* e = Create(26);
    FX_SetEffectInt(list, 5, 26101, 2);
    FX_SetEffectInt(list, 5, 26100, 1);
    TIM_gf_FrameTime = 0.5f;
    Render(e);  // t = 0
    Render(e);  // t = 0.5: held at 0.1 from now on
    EXPECT_FLOAT_EQ(Last(5, 0), 0.1f);
    TIM_gf_FrameTime = 0.05f;
    FX_SetEffectInt(list, 5, 26100, 3);
    const float samples[] = {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f, 0.35f};
    for (float p : samples)
    {
        Render(e);
        // A triangle: up to 0.6 at 0.15 s and back to 0 at 0.3 s, on top of the held 0.1. At p =
        // 0.05 the sum is 0.3, at p = 0.2 it is 0.5. The pieces agree at both joins, so rounding
        // of p there does not matter.
        const float b = p < 0.15f ? p / 0.15f * 0.6f : (p > 0.3f ? 0.0f : (2.0f - p / 0.15f) * 0.6f);
        EXPECT_NEAR(Last(5, 0), b + 0.1f, 1e-5f) << "pulse time " << p;
        EXPECT_FLOAT_EQ(Last(21, 7), 4.0f);
    }
    FX_SetEffectInt(list, 5, 26100, 4);
    Render(e);
    EXPECT_FLOAT_EQ(Last(21, 7), 2.0f);
    EXPECT_FLOAT_EQ(Last(21, 0), 0.0f);
    // The 2 sent for command 4 lasts a single draw; the next sends 4 again.
    Render(e);
    EXPECT_FLOAT_EQ(Last(21, 7), 4.0f);
}

TEST_F(ScreenEffects, FreeingASequenceSwitchesItsEffectsOff)
{
    Create(26);
    FX_DestroyEffect(&list, 5);
    EXPECT_TRUE(Switched(24, false));
    EXPECT_TRUE(Switched(17, false));
    EXPECT_FLOAT_EQ(Last(21, 8), 4.0f);
    // Cleared so that the size check below counts the second sequence alone. Its one call is the
    // switch-off, so creating it and setting its kind send nothing.
    g_Post.clear();
    Create(26);
    FX_SetEffectInt(list, 5, 26101, 1);
    FX_DestroyEffect(&list, 5);
    EXPECT_TRUE(Switched(1, false));
    EXPECT_EQ(g_Post.size(), 1u);
}

TEST_F(ScreenEffects, ObjectParametersOfASequenceLeaveThePulseAlone)
{
    FX_tdst_Effect* e = Create(26);
    auto* s = static_cast<FX_tdst_PostSequence*>(e->p_Data);
    // Both fields start nonzero, so a stray write of zeros would show too. The object value has
    // bits above the low 32 (0x1234 above 0x56789ABC) where pointers are 64 bits wide.
    s->ul_Pulse = 1;
    s->f_PulseTime = 0.25f;
    FX_SetEffectObject(list, 5, 26300, reinterpret_cast<OBJ_tdst_GameObject*>(uintptr_t(0x123456789ABCull)));
    FX_SetEffectObject(list, 5, 26301, reinterpret_cast<OBJ_tdst_GameObject*>(uintptr_t(0x123456789ABCull)));
    EXPECT_EQ(s->ul_Pulse, 1u);
    EXPECT_FLOAT_EQ(s->f_PulseTime, 0.25f);
}

}  // namespace
