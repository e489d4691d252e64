// Play-parameter conversion, microphones, the pan table and result checks.

#include "sound/SNDconvert.h"
#include "sound/SNDerror.h"
#include "sound/SNDmaths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Converts to 16.16 fixed point, where 65536 stands for one: R(-3) is -196608.
SndReal R(double v)
{
    return SndReal(v * 65536.0);
}

// The fields left at zero matter: no flag makes the source positional, its own volume is 0, and it
// has no microphone link until Linked adds one.
SndPar At(double x, double y, double z)
{
    SndPar par = {};
    par.r_Pitch = SND_C_RealOne;
    par.ul_Pan = 64;
    par.st_Position = {R(x), R(y), R(z)};
    return par;
}

// The microphone list and the default roll-off are global, so each test gets one fresh microphone
// at the origin and the old roll-off is put back afterwards.
class SoundConvert : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SND_InitMicrophoneList();
        // Must come before the set call below, or the fixture would save its own roll-off and
        // restore that.
        SND_fn_vGetDefaultRollOff(&m_Saved);
        const SND_tdst_RollOff def = {R(1), SND_C_MinusOne, SND_C_MinusOne, SND_C_MinusOne};
        SND_fn_vSetDefaultRollOff(&def);
        // Seen from this microphone, a source on +x is at 0 degrees and one on +y at 90, on the
        // side that pans to 128.
        const SND_tdst_MicroPlacement p = {{0, 0, 0}, {0, 0, 0}, {R(1), 0, 0}, {0, R(1), 0}};
        m_Micro = SND_CreateMicrophoneNode(&p);
    }
    void TearDown() override
    {
        SND_InitMicrophoneList();
        SND_fn_vSetDefaultRollOff(&m_Saved);
    }
    SndPar Linked(double x, double y, double z)
    {
        SndPar par = At(x, y, z);
        par.ul_NbMicroLinks = 1;
        par.ast_Links[0] = {m_Micro, 1};
        return par;
    }
    SND_tdst_MicroNode* m_Micro = nullptr;
    SND_tdst_RollOff m_Saved;
};
}  // namespace

TEST(SoundPanTable, HundredthsOfDecibels)
{
    struct Case
    {
        uint32_t pan;
        int32_t entry;
    };
    // The entries follow 2000 * log10(pan / 64) below the centre: 32 gives -602 and 1 gives -3612.
    // Above it they mirror with the sign turned, so 96, which is 32 from the end, gives 602. The
    // ends stop at 10000 either way, and 200 is held at the last entry.
    const Case cases[] = {{0, -10000}, {1, -3612}, {2, -3010}, {32, -602}, {64, 0},
                          {96, 602},   {124, 2408}, {128, 10000}, {200, 10000}};
    for (const Case& c : cases) EXPECT_EQ(c.entry, SND_GetPanTableEntry(c.pan)) << c.pan;
}

TEST_F(SoundConvert, AnglesFromTheFirstMicrophone)
{
    struct Case
    {
        double x, y;
        int32_t degrees;
    };
    // The last case lies at about -1.1 degrees, which must wrap to 358 and not come out negative.
    const Case cases[] = {{5, 0, 0}, {0, 5, 90}, {-5, 0, 180}, {0, -5, 270}, {5, 5, 45}, {-5, 5, 135}, {5, -0.1, 358}};
    for (const Case& c : cases)
    {
        SndPar par = Linked(c.x, c.y, 0);
        PrivSndPar out = {};
        SND_fn_vSndParToPrivSndPar(&par, &out, 2);
        EXPECT_EQ(2u, out.ul_Kind);
        EXPECT_NEAR(c.degrees, out.l_Angle, 2) << c.x << "," << c.y << " (one-degree table steps, truncated)";
    }
}

TEST_F(SoundConvert, VolumePanAndKinds)
{
    SndPar par = Linked(0, 2, 0);
    par.r_Volume = R(-3);
    PrivSndPar out = {};
    SND_fn_vSndParToPrivSndPar(&par, &out, 0);
    // Distance 2 costs 20 * log10(2), about 6 dB, and the source's own -3 adds to it. The norm
    // checked below holds the distance part alone.
    EXPECT_NEAR(-9.0, out.r_Volume / 65536.0, 0.15) << "distance law plus the own level";
    EXPECT_EQ(128, out.uc_Pan) << "on the side axis";
    EXPECT_NEAR(-6.0, SND_fn_rGetNormeSxd(&par) / 65536.0, 0.15);

    // The same output struct is reused, so the -9 dB and the pan of 128 left by the linked source
    // have to be overwritten.
    SndPar unlinked = At(0, 2, 0);
    SND_fn_vSndParToPrivSndPar(&unlinked, &out, 0);
    EXPECT_EQ(0, out.r_Volume);
    EXPECT_EQ(64, out.uc_Pan);
    EXPECT_EQ(SND_C_Silence, SND_fn_rGetNormeSxd(&unlinked));

    SndPar flat = At(0, 0, 0);
    flat.ul_Flags = SND_C_SndParNotPositional;
    flat.ul_Pan = 20;
    EXPECT_EQ(0, SND_fn_rGetNormeSxd(&flat));
    SND_fn_vBestConvertionForSndParToPrivSndPar(&flat, &out, 2, 1, true);
    EXPECT_EQ(0u, out.ul_Kind) << "kind 2 on a source that is not positional";
    EXPECT_EQ(20, out.uc_Pan);
    // The microphone would pan this source to 128, so the last argument alone decides between 64
    // here and 128 in the next call.
    SND_fn_vBestConvertionForSndParToPrivSndPar(&par, &out, 2, 2, false);
    EXPECT_EQ(0u, out.ul_Kind) << "a stereo sample is panned";
    EXPECT_EQ(64, out.uc_Pan) << "centred without its pan flag";
    SND_fn_vBestConvertionForSndParToPrivSndPar(&par, &out, 2, 2, true);
    EXPECT_EQ(128, out.uc_Pan);
}

TEST(SoundConvertNoMicro, PositionalSourceWithoutMicrophone)
{
    SND_InitMicrophoneList();
    std::vector<std::string> texts;
    // A lambda without captures can still reach a static, which is how the hook finds the local
    // vector. The hook is removed before that vector is destroyed.
    static std::vector<std::string>* s_Texts;
    s_Texts = &texts;
    SND_SetErrorHook([](int32_t, const char* t) { s_Texts->push_back(t); });
    SndPar par = At(3, 0, 0);
    par.r_Volume = R(-10);
    PrivSndPar out = {};
    SND_fn_vSndParToPrivSndPar(&par, &out, 1);
    SND_fn_vSndParToPrivSndPar(&par, &out, 1);
    SND_SetErrorHook(nullptr);
    EXPECT_EQ(0, out.r_Volume);
    EXPECT_EQ(64, out.uc_Pan);
    EXPECT_EQ(SND_C_Silence, SND_fn_rGetNormeSxd(&par));
    // Zero messages also pass, because an earlier test in the same run may have used up the single
    // one.
    EXPECT_LE(texts.size(), 1u) << "the message is given once a run";
}

TEST(SoundResultCheck, MessagesCarryTheCall)
{
    std::vector<std::string> texts;
    static std::vector<std::string>* s_Texts;
    s_Texts = &texts;
    SND_SetErrorHook([](int32_t, const char* t) { s_Texts->push_back(t); });
    EXPECT_TRUE(SND_CheckDSResult(0, "a"));
    // A result with its top bit clear is a success even when it is not zero. The exact list
    // compared at the end shows that both successes stay silent.
    EXPECT_TRUE(SND_CheckDSResult(0x0878000A, "b"));
    EXPECT_FALSE(SND_CheckDSResult(int32_t(0x88780096u), "Lock()"));
    EXPECT_FALSE(SND_CheckDSResult(-7, "Play()"));
    SND_SetErrorHook(nullptr);
    EXPECT_EQ((std::vector<std::string>{"Direct Sound : Buffer lost and must be restored\non calling\nLock()",
                                        "Direct Sound : Undetermined error (-7)\non calling\nPlay()"}),
              texts);
}
